// The attack sub-group's measures: how fit, wounded, assembled, settled,
// seen and far from home it is, and the flags its members give it.

#include <algorithm>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"

using namespace zvcpsg;

namespace {

// Unit sets the combat ratios read: support units, their other list, and
// the units that make a sub-group unfit for the line.
constexpr uint32_t kSupportSet = 96;
// A unit in this set and in set 96 counts once in ComputeCombatRatio, because both are tested in a
// single condition. ComputeSimpleCombatRatio reads only set 96.
constexpr uint32_t kSecondSupportSet = 97;
// One ground member of this set is enough to bring the whole sub-group's combat ratio to zero.
constexpr uint32_t kUnfitSet = 98;
constexpr int32_t kIdleState = 5000;
// Tech-tree record kind of a splash attack.
constexpr int32_t kSplashNodeKind = 5;
// Squared tiles, so no root is needed: home reaches 6 tiles, the limit included. An offset of (3,
// 5) gives 34 and is near; (4, 5) gives 41 and is not.
constexpr long kNearHomeSquared = 36;

// The special single-player mode: none until the scenarios name one.
bool ZVIsSpecialSinglePlayerMode() { return false; }


// The count is checked first, so a set number beyond the loaded sets answers false and never
// reaches the lookup.
bool InSet(const ZVUnitClass& c, uint32_t set)
{
    return set < gUnitSetManager.GetUnitSetCount() && gUnitSetManager.IsUnitInUnitSet(uint32_t(c.mId), set);
}

bool Flies(const ZVUnitClass& c) { return (c.mMovementDomain & kzvDomainAir) != 0; }

// A unit standing still counts as settled (the units keep no count of
// the steps they stood).
bool Settled(const ZVComplexUnit& unit) { return unit.mVelocity == 0.0f; }

// Whether the point is at home by the town: inside it or beside it.
bool NearTown(const ZVPlayer& player, const U2DPoint<long>& p)
{
    U2DPoint<long> nearest;
    const ZVTown* town = player.FindTownForPoint(p, nearest);
    return town != nullptr && (town->ContainsTile(p) || DistanceSquared(p, nearest) <= kNearHomeSquared);
}

// The ratio's last steps: without support units a draw below the
// threshold keeps it, else a value from 0.15 to 1.0 is drawn; each support
// unit takes 0.15 off, down to 0.01.
float DrawnRatio(float ratio, float support, float threshold)
{
    // The number of draws differs by path: none with support units, one when the ratio is kept,
    // two when a new one is drawn. All come from the lock-step generator, so adding, dropping or
    // reordering a draw here changes every later draw in the simulation.
    if (support == 0.0f) {
        if (Draw() < threshold) return ratio;
        return Draw() * 0.85f + 0.15f;
    }
    // With four members of which one is support, the ratio 0.75 becomes 0.60. With three support
    // units 0.25 - 0.45 is negative, so 0.01 is returned.
    return std::max(ratio - 0.15f * support, 0.01f);
}

} // namespace

int32_t ZVCPAttackSubGroup::CountFlaggedMembers() const
{
    int32_t count = 0;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* unit = m->GetUnit();
        if (unit != nullptr && unit->mModes.mSpecialMode != 0 && unit->GetClass() != nullptr &&
            !unit->GetClass()->IsBuilding())
            ++count;
    }
    return count;
}

// Flying members count against the ratio just as support units do, and both are passed on as the
// support count. A member without unit or class stays in the divisor but adds nothing to c, so it
// counts as fit.
float ZVCPAttackSubGroup::ComputeCombatRatio()
{
    if (mMembers.empty()) return 1.0f;
    float c = 0.0f;
    const float count = float(mMembers.size());
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        const ZVUnitClass& k = *unit->GetClass();
        // Fliers skip the set tests, so a flying member of set 98 costs one share and does not
        // zero the ratio.
        if (Flies(k)) {
            c += 1.0f;
            continue;
        }
        if (InSet(k, kSecondSupportSet) || InSet(k, kSupportSet)) c += 1.0f;
        if (InSet(k, kUnfitSet)) {
            // Setting c to the full count makes the ratio exactly 0, whatever was summed before,
            // so the remaining members need no look.
            c = count;
            break;
        }
    }
    const float ratio = (count - c) / count;
    if (mTask.mValid) {
        // These tasks take the plain share and leave before any draw is made.
        if (mTask.mSubCode == 3 || mTask.mCode == 10) return ratio;
        // With a valid task a zero stays zero. Without one it goes on to DrawnRatio, whose floor
        // lifts it to 0.01.
        if (ratio == 0.0f) return ratio;
    }
    return DrawnRatio(ratio, c, 0.65f);
}

// Differs from ComputeCombatRatio in three ways: sets 97 and 98 are ignored, the draw that keeps
// the ratio must be below 0.5, and a zero ratio under a valid task is still raised to 0.01 unless
// the task is one of those exempt from draws.
float ZVCPAttackSubGroup::ComputeSimpleCombatRatio()
{
    if (mMembers.empty()) return 1.0f;
    float c = 0.0f;
    const float count = float(mMembers.size());
    for (size_t i = mMembers.size(); i-- > 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        if (Flies(*unit->GetClass()) || InSet(*unit->GetClass(), kSupportSet)) c += 1.0f;
    }
    const float ratio = (count - c) / count;
    if (mTask.mValid && (mTask.mSubCode == 3 || mTask.mCode == 10)) return ratio;
    return DrawnRatio(ratio, c, 0.5f);
}

float ZVCPAttackSubGroup::GetWoundedFraction() const
{
    if (mMembers.empty()) return 0.0f;
    size_t wounded = 0;
    for (const ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->IsWoundedUnderAttack(0.25f)) ++wounded;
    // The divisor is all members, including any without a unit: 2 wounded of 8 give 0.25.
    return wounded == 0 ? 0.0f : float(wounded) / float(mMembers.size());
}

int32_t ZVCPAttackSubGroup::GetTotalMemberCost() const
{
    int32_t total = 0;
    for (const ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr && m->GetUnit()->GetClass() != nullptr)
            total += ZVCPIClassFacts::CostValue(*m->GetUnit()->GetClass());
    return total;
}

bool ZVCPAttackSubGroup::HasAssembled() const
{
    // Null when the assembly point has no path sector. Then no member can pass by place, only by
    // being idle or standing still, or by the deadline.
    const ZVAIPathSector* s =
        gAIContinentManager.GetPathSectorAt(mAssemblyPoint.mPoint.x, mAssemblyPoint.mPoint.y);
    bool all = true;
    for (size_t i = mMembers.size(); i-- > 0 && all;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr) continue;
        // A loaded unit is placed by its carrier's tile, while the idle and standstill tests below
        // still read the unit itself.
        const ZVComplexUnit& at = ZVCPICarrierOf(*unit);
        const bool inSector = s != nullptr && gAIContinentManager.GetPathSectorAt(at.GetTileX(), at.GetTileY()) == s;
        all = inSector || unit->GetStateCode() == kIdleState || Settled(*unit);
    }
    return all || Now() > mAssemblyDeadline;
}

// Units in states 9001 to 9005 pass even while moving, which HasAssembled does not allow. Without
// members the answer is true.
bool ZVCPAttackSubGroup::AreMembersSettled() const
{
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* unit = m->GetUnit();
        if (unit == nullptr) continue;
        const int32_t state = unit->GetStateCode();
        if (!(Settled(*unit) || state == kIdleState || (state >= 9001 && state <= 9005))) return false;
    }
    return true;
}

bool ZVCPAttackSubGroup::IsUnseenByTargetPlayer() const
{
    // Without a target player, or with one that is gone or defeated, the answer is false, so true
    // means a live opponent was checked against each member's unit. A sub-group without members is
    // then unseen.
    if (mTask.mTargetPlayer == 0) return false;
    const auto* target = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(mTask.mTargetPlayer));
    if (target == nullptr || target->IsDefeated()) return false;
    for (const ZVCPAttackSubGroupUnit* m : mMembers)
        if (m->GetUnit() != nullptr && ZVUUIsUnitVisibleToPlayer(*m->GetUnit(), target, 1)) return false;
    return true;
}

// A ratio of squared distances, so it falls faster than the way left: starting 20 tiles off and
// now 10 away gives 100 / 400 = 0.25. It exceeds 1 when the sub-group is farther off than its
// assembly point, and is 0 when that point is the task location itself.
float ZVCPAttackSubGroup::GetApproachRatio()
{
    const long d0 = DistanceSquared(mAssemblyPoint.mPoint, mTask.mLocation.mPoint);
    U2DPoint<long> p;
    GetPositionPoint(p);
    const long d = DistanceSquared(p, mTask.mLocation.mPoint);
    return d0 > 0 ? float(d) / float(d0) : 0.0f;
}

bool ZVCPAttackSubGroup::ShouldAbandonTask(uint32_t now)
{
    if (!mTask.mValid) return false;
    // A living target unit decides alone, by lying more than 10 from the centre of the members'
    // bounding box; the wander time is read only when there is none.
    if (const ZVComplexUnit* target = mTask.GetTargetUnit()) {
        U2DPoint<long> c;
        GetCentreOfMembers(c, mMembers);
        float x = 0.0f, y = 0.0f;
        target->GetPosition2D(x, y);
        const float dx = x - float(c.x), dy = y - float(c.y);
        return dx * dx + dy * dy > 100.0f;
    }
    return mTask.mSubCode == 2 && mNextWanderTime < now;
}

// True only when the sub-group has primary targets, none of the exempting settings or tasks
// applies, and it stands near no town of its own player or of an ally.
bool ZVCPAttackSubGroup::ShouldReturnHome()
{
    if (mPlayer == nullptr) return false;
    const ZVCPParameters& parameters = mPlayer->GetParameters();
    if (parameters.mFirstAttackComplete != 0 || mKindFlagE != 0 || mPrimaryTargets.empty() ||
        parameters.mDifficultyLevel == 2 || ZVIsSpecialSinglePlayerMode() || parameters.mIgnoreHumanPlayers != 0)
        return false;
    if (mTask.mValid && (mTask.mSubCode == 3 || mTask.mCode == 10 || mTask.mCode == 11 || mTask.mCode == 12))
        return false;
    U2DPoint<long> p;
    // Not forced, so the position may be the one kept from a few seconds ago.
    GetPosition(p, true, false);
    if (NearTown(*mPlayer, p)) return false;
    bool result = true;
    for (uint32_t i = gWorld.GetPlayerCount(); i-- > 0 && result;) {
        const auto* other = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(i));
        if (other == nullptr || other == mPlayer || !mPlayer->IsAlliedWith(other)) continue;
        U2DPoint<long> nearest;
        const ZVTown* town = other->FindTownForPoint(p, nearest);
        if (town == nullptr) continue;
        // The same test as NearTown, negated: one allied town close by clears the result and ends
        // the loop.
        result = !town->ContainsTile(p) && DistanceSquared(p, nearest) > kNearHomeSquared;
    }
    return result;
}

bool ZVCPAttackSubGroup::TestTaskSubSector()
{
    if (!mTask.mValid) return false;
    ZVCPILocation here;
    GetLocation(here);
    const ZVAIPathSubSector* a = gAIContinentManager.GetPathSubSectorAt(here.mPoint.x, here.mPoint.y);
    const ZVAIPathSubSector* b =
        gAIContinentManager.GetPathSubSectorAt(mTask.mLocation.mPoint.x, mTask.mLocation.mPoint.y);
    return a != nullptr || b != nullptr;
}

void ZVCPAttackSubGroup::UpdateSplashFlag()
{
    mHasSplashAttackers = 0;
    for (size_t i = mMembers.size(); i-- > 0 && mHasSplashAttackers == 0;) {
        const ZVComplexUnit* unit = mMembers[i]->GetUnit();
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        const ZVUnitClass& c = *unit->GetClass();
        // Without a player or tech tree no node can be found, and only the class's area effect
        // above 1.0 can set the flag.
        const ZVTechTree* tree = mPlayer != nullptr ? mPlayer->GetTechTree() : nullptr;
        for (size_t n = 0; n < c.GetNumberOfTechTreeNodeIDs() && mHasSplashAttackers == 0; ++n) {
            const ZVTechTreeNode* node = tree != nullptr ? tree->GetNode(c.GetTechTreeNodeID(n)) : nullptr;
            if (node != nullptr && node->mData != nullptr && node->Data().mKind == kSplashNodeKind)
                mHasSplashAttackers = 1;
        }
        if (mHasSplashAttackers == 0 && c.mAreaEffect > 1.0f) mHasSplashAttackers = 1;
    }
}

void ZVCPAttackSubGroup::UpdateCommonAbilities()
{
    mCommonAbilities.clear();
    // Both start true and members can only clear them, so a sub-group without usable members gets
    // both codes.
    bool flag4 = true, flag3 = true;
    for (const ZVCPAttackSubGroupUnit* m : mMembers) {
        const ZVComplexUnit* unit = m->GetUnit();
        // A unit without class is skipped because its empty rules would otherwise clear both flags
        // for the whole sub-group.
        if (unit == nullptr || unit->GetClass() == nullptr) continue;
        const ZVPathTerrainRules rules = PassabilityOf(*unit);
        flag4 = flag4 && rules.mFlags[4] != 0;
        flag3 = flag3 && rules.mFlags[3] != 0;
    }
    if (flag4) mCommonAbilities.push_back(4);
    if (flag3) mCommonAbilities.push_back(3);
}
