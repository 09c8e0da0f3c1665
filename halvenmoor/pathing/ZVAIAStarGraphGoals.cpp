/*
 * Answers the questions a graph search asks while routing over path sub-sectors: which neighbours
 * exist, whether one may be entered, what a step costs and when to stop. Prepare has to run first,
 * because it caches the destination's sector, which the goal test and the final verdict compare
 * with node keys. An attached modifier takes over the entry test and step cost, while the goal
 * test stays here.
 */
#include "halvenmoor/pathing/ZVAIAStarGraphGoals.h"

#include <algorithm>
#include <cstdlib>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathArea.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

// Shared by all goals. When it is null, Prepare leaves the allowed kinds as they were set.
ZVAIAStarPathGraphGoal::KindFiller ZVAIAStarPathGraphGoal::sFillAllowedKinds = &ZVAIAStarPathGraphGoal::FillDefaultKinds;

void ZVAIAStarPathGraphGoal::FillDefaultKinds(const ZVComplexUnit& unit, std::uint8_t kinds[kKindCount])
{
    for (int k = 0; k < kKindCount; ++k) kinds[k] = 0;
    const ZVUnitClass* c = unit.GetClass();
    // A unit without a class counts as walking on land and not sailing.
    const bool land = c == nullptr || c->CanTraverseTerrainType(&unit, 0);
    const bool water = c != nullptr && c->CanTraverseTerrainType(&unit, 1);
    if (land) kinds[kzvPathOpenLand] = 1;
    if (water) kinds[kzvPathOpenWater] = kinds[kzvPathWaterShore] = kinds[kzvPathWaterNearShore] = 1;
    kinds[kzvPathShallow] = kinds[kzvPathShallowShore] = kinds[kzvPathShallowNearShore] = 1;
}

void ZVAIAStarPathGraphGoal::SetUnit(ZVComplexUnit* unit)
{
    // The new unit is referenced before the old one is released, so setting the same unit again
    // cannot drop its last reference in between.
    if (unit != nullptr) unit->Reference();
    if (mUnit != nullptr) mUnit->ReleaseReference();
    mUnit = unit;
}

const ZVAIPathSubSector* ZVAIAStarPathGraphGoal::Get(std::int32_t index) const
{
    return mManager == nullptr || index < 0 ? nullptr : mManager->GetPathSubSector(static_cast<std::uint32_t>(index));
}

bool ZVAIAStarPathGraphGoal::Prepare()
{
    // With a unit, the filler's result replaces kinds given through SetAllowedKinds; without one,
    // those stay in force.
    if (mUnit != nullptr && sFillAllowedKinds != nullptr) sFillAllowedKinds(*mUnit, mAllowedKinds);
    const ZVAIPathSubSector* d = Get(mDestinationIndex);
    mDestinationSector = d != nullptr && d->mSector != nullptr ? U2DPoint<long>(d->mSector->mXIndex, d->mSector->mYIndex)
                                                               : U2DPoint<long>();
    return true;
}

std::size_t ZVAIAStarPathGraphGoal::GetNeighbourCount(std::int32_t index) const
{
    const ZVAIPathSubSector* s = Get(index);
    return s == nullptr ? 0 : s->mNeighbours.size();
}

std::int32_t ZVAIAStarPathGraphGoal::GetNeighbour(std::int32_t index, std::size_t k) const
{
    // Nothing is checked here: index must resolve to a sub-sector and k must be below
    // GetNeighbourCount(index).
    return Get(index)->mNeighbours[k]->mID;
}

U2DPoint<long> ZVAIAStarPathGraphGoal::GetKey(std::int32_t index) const
{
    const ZVAIPathSubSector* s = Get(index);
    if (s == nullptr || s->mSector == nullptr) return U2DPoint<long>();
    return U2DPoint<long>(s->mSector->mXIndex, s->mSector->mYIndex);
}

bool ZVAIAStarPathGraphGoal::CanEnterByKinds(const ZVAIPathSubSector* s, const ZVAIPathSubSector* from) const
{
    if (s == nullptr || !Allowed(s->mKind)) return false;
    if (from == nullptr || from == s) return true;
    // Met only across a corner: one of the two sub-sectors flanking it must
    // be of an allowed kind.
    std::vector<ZVAIPathSubSector::Pair> pairs;
    s->GetLinks(from->mID, pairs);
    // No pairs means no corner lies between the two, so the kind test above is enough.
    if (pairs.empty()) return true;
    for (const ZVAIPathSubSector::Pair& p : pairs)
        if ((p.first != nullptr && Allowed(p.first->mKind)) || (p.second != nullptr && Allowed(p.second->mKind))) return true;
    return false;
}

bool ZVAIAStarPathGraphGoal::CanEnter(std::int32_t neighbour, std::int32_t from) const
{
    const ZVAIPathSubSector* s = Get(neighbour);
    // A start node is passed as its own predecessor; it becomes null here, which both entry tests
    // take as having no previous sub-sector.
    const ZVAIPathSubSector* f = from == neighbour ? nullptr : Get(from);
    // The modifier's answer is final, so allowed kinds count only if it calls CanEnterByKinds
    // itself.
    if (mModifier != nullptr) return mModifier->IsSubSectorAllowed(s, f);
    return CanEnterByKinds(s, f);
}

void ZVAIAStarPathGraphGoal::SetModifier(ZVAIGraphPathGoalModifierBase* modifier)
{
    if (modifier != nullptr) {
        modifier->Reference();
        modifier->SetGoal(this);
    }
    if (mModifier != nullptr) {
        // The modifier's pointer to its goal is not counted and others may keep the modifier
        // alive, so it is cleared before the release.
        mModifier->SetGoal(nullptr);
        mModifier->Dereference();
    }
    mModifier = modifier;
}

std::uint32_t ZVAIGraphPathGoalModifierBase::GetEdgeCost(const ZVAIPathSubSector*, const ZVAIPathSubSector*) { return 1; }

bool ZVAIGraphPathGoalModifierBase::IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector*)
{
    return to != nullptr;
}

std::uint32_t ZVAIAStarPathGraphGoal::SectorStepCost(const ZVAIPathSubSector& from, const ZVAIPathSubSector& to)
{
    const ZVAIPathSector* a = from.mSector;
    const ZVAIPathSector* b = to.mSector;
    // Indices are only compared for equality, so the result fits adjacent sectors: (4,7) to (4,8)
    // costs 10, and (4,7) to (5,8) costs 14, about 10 times the square root of 2.
    if (a == b) return 1;
    if (a == nullptr || b == nullptr) return 10;
    if (a->mXIndex == b->mXIndex) return 10;
    return a->mYIndex != b->mYIndex ? 14 : 10;
}

std::uint32_t ZVAIAStarPathGraphGoal::GetStepCost(std::int32_t from, std::int32_t to) const
{
    const ZVAIPathSubSector* a = Get(from);
    const ZVAIPathSubSector* b = Get(to);
    // A modifier cost of 0 is raised to 1, so no step is free.
    if (mModifier != nullptr) return std::max<std::uint32_t>(mModifier->GetEdgeCost(a, b), 1);
    return a == nullptr || b == nullptr ? 10 : SectorStepCost(*a, *b);
}

bool ZVAIAStarPathGraphGoal::IsGoal(std::uint32_t node) const
{
    // Index 0 means no node, so there is nothing left to expand and the search ends.
    if (node == 0) return true;
    const ZVAIAStarGraphNode& n = ZVAIAStarGraphNode::At(node);
    if (n.mIndex == mDestinationIndex) return true;
    // Cheap rejection before neighbour lists are read: with the destination in sector (10,4), a
    // node in (12,4) is 2 away and fails.
    if (std::labs(n.mKeyX - mDestinationSector.x) > 1 || std::labs(n.mKeyY - mDestinationSector.y) > 1) return false;
    const ZVAIPathSubSector* s = Get(n.mIndex);
    const ZVAIPathSubSector* d = Get(mDestinationIndex);
    if (s == nullptr || d == nullptr || !s->IsNeighbour(d)) return false;
    // Standing beside the destination is enough only when its kind is barred; otherwise the search
    // goes on until it enters the destination itself.
    return !Allowed(d->mKind);
}

void ZVAIAStarPathGraphGoal::OnSearchFinished(ZVAIAStarGraphMachineBase& machine)
{
    const std::uint32_t e = mStorage->GetCurrentNode();
    bool arrived = false;
    if (e != 0) {
        const ZVAIAStarGraphNode& n = ZVAIAStarGraphNode::At(e);
        if (std::labs(n.mKeyX - mDestinationSector.x) <= 1 && std::labs(n.mKeyY - mDestinationSector.y) <= 1) {
            mUseNearest = false;
            mPartialPath = mNearestWithoutTest;
            // Stopping in or next to the destination's sector is not yet arrival. Unless the node
            // is the destination itself, the cap test below can still switch to the nearest node,
            // for example after 200 revs with a cap of 200.
            arrived = n.mIndex == mDestinationIndex;
        }
    } else if (mStorage->IsOpenSetEmpty()) {
        // The search ran dry without a current node, so the route falls back to the nearest node
        // found.
        mUseNearest = true;
        mPartialPath = mNearestWithoutTest;
    }
    // A search without a cap never counts as having reached one.
    if (!arrived && !mUseNearest && mTileCap != -1) mUseNearest = machine.GetRevsCompleted() >= mTileCap;
}
