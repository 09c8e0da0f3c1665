// How a sub-group member picks its target from the sub-group's two lists:
// every candidate is rated, the best is checked for range, line of fire
// and reach, and a current target close enough to the best stays. What is
// found out of reach is remembered by the unit for a while, and a path
// sub-sector found unreachable is not searched toward again in the same
// choice, so the searches one choice asks for stay few.

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupHelpers.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUMapQueries.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvcpsg;

namespace {

// Class flags: walls, and shooters that need no clear line of fire.
constexpr uint32_t kWallFlag = 26, kNoLineOfFireFlag = 33;
// The family that scans its secondary targets first.
constexpr uint32_t kCasterFamily = 20;
// Sub-sector kinds a unit may have to cross into: another player's
// ground, a wall, a gate.
constexpr int32_t kForeignKind = 12, kWallKind = 13, kGateKind = 14;
// The behaviour state of an attack.
constexpr int32_t kAttackState = 2016;
// How far a current target's score may lie below the best and still stay.
constexpr float kKeepMargin = 28.0f;

ZVComplexUnit* RecordUnit(const ZVCPASTargetUnit& record)
{
    return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(record.mUnitID));
}

// A building that neither moves nor fights.
bool IsHarmless(const ZVComplexUnit* unit)
{
    const ZVUnitClass* c = unit != nullptr ? unit->GetClass() : nullptr;
    return c != nullptr && c->IsBuilding() && c->mMaxVelocity == 0.0f && c->mAttack == 0;
}

bool HasFlag(const ZVComplexUnit* unit, uint32_t flag)
{
    return unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->mClassFlags.Test(flag);
}

uint16_t SubSectorAt(long x, long y) { return gAIContinentManager.GetPathSubSectorIDAt(x, y); }

// A wall reached at once within the unit's range (2 at least); farther,
// when a bounded search finds a tile to shoot from.
bool CanReachBuildingTarget(ZVComplexUnit& unit, const ZVComplexUnit& target, int32_t& x, int32_t& y)
{
    const float range = std::max(unit.GetRange(), 2.0f);
    if (SquaredDistance2D(unit, target) <= range * range) return true;
    return ZVUUCanReachFiringPosition(unit, target, x, y);
}

// The unit's current goal when it attacks a unit, else the last goal of
// its first queue.
const ZVUnitGoal* AttackGoalOf(const ZVComplexUnit& unit)
{
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal != nullptr && goal->GetType() == kzvGoalAttackUnit) return goal;
    const ZVGoalQueueContainer* queue = const_cast<ZVComplexUnit&>(unit).GetGoalQueue(0);
    if (queue == nullptr || queue->IsEmpty()) return nullptr;
    return queue->GetGoals().back();
}

} // namespace

bool ZVCPAttackSubGroupUnit::IsTargetWorthKeeping() const
{
    if (mTarget == nullptr) return true;
    if (mTarget->mHitPoints <= 0) return false;
    const ZVPlayer* player = mSubGroup != nullptr ? mSubGroup->GetPlayer() : nullptr;
    const RTSPlayer* owner = mTarget->GetOwner();
    if (player == nullptr || owner == nullptr || owner == player) return false;
    if (player->GetStance(owner->GetPlayerNumber()) == 0) return false;
    if (mTarget->GetTileX() == krtsNoTile || mUnit == nullptr || mUnit->GetCurrentGoal() == nullptr) return false;
    const ZVUnitGoal* goal = AttackGoalOf(*mUnit);
    return goal != nullptr && goal->GetType() == kzvGoalAttackUnit;
}

const ZVCPASTargetUnit* ZVCPAttackSubGroupUnit::ChooseTarget(bool stopEarly, U2DPoint<long>& tile, bool& convert)
{
    mChooseResult = -1;
    tile = U2DPoint<long>(0, 0);
    if (mTarget != nullptr && !IsTargetWorthKeeping()) ClearTarget();
    if (mUnit == nullptr || mSubGroup == nullptr || mUnit->GetClass() == nullptr) return nullptr;
    ZVComplexUnit& u = *mUnit;
    const ZVUnitClass& uc = *u.GetClass();
    const float range = u.GetRange();
    const float r2 = range * range, m2 = uc.mMinRange * uc.mMinRange;
    const bool closeCombat = uc.mContactWeapon != 0;
    const bool needsLineOfFire = !uc.mClassFlags.Test(kNoLineOfFireFlag);
    const ZVComplexUnit& from = ZVCPICarrierOf(u);
    const uint16_t own = SubSectorAt(from.GetTileX(), from.GetTileY());
    const ZVPathTerrainRules rules = PassabilityOf(u);

    const std::vector<ZVCPASTargetUnit>* lists[2] = {&mSubGroup->mPrimaryTargets, &mSubGroup->mSecondaryTargets};
    if (ZVCPIClassFacts::AIFamily(uc) == kCasterFamily) std::swap(lists[0], lists[1]);
    std::set<uint16_t> unreachable;
    const ZVCPASTargetUnit* chosen = nullptr;
    bool decided = false;
    for (const std::vector<ZVCPASTargetUnit>* list : lists) {
        if (decided) break;
        // Highest score first; equal scores keep their order of insertion.
        std::multimap<float, const ZVCPASTargetUnit*, std::greater<float>> scores;
        const ZVCPASTargetUnit* current = nullptr;
        float currentScore = 0.0f;
        for (size_t i = list->size(); i-- > 0;) {
            const ZVCPASTargetUnit& record = (*list)[i];
            const ZVComplexUnit* t = RecordUnit(record);
            if (t == nullptr || u.IsRememberedUnreachable(*t, false)) continue;
            const float s = ScoreTarget(record, convert);
            if (s == 0.0f) continue;
            if (t == mTarget) {
                current = &record;
                currentScore = s;
            }
            scores.emplace(s, &record);
            if (stopEarly) break;
        }
        while (!scores.empty() && !decided) {
            const ZVCPASTargetUnit* c = scores.begin()->second;
            const float best = scores.begin()->first;
            const ZVComplexUnit* currentUnit = current != nullptr ? RecordUnit(*current) : nullptr;
            if (IsHarmless(RecordUnit(*c))) {
                if (current != nullptr && IsHarmless(currentUnit)) {
                    if (HasFlag(RecordUnit(*c), kWallFlag))
                        c = current;
                    else if (HasFlag(currentUnit, kWallFlag)) {
                        if (currentScore + kKeepMargin > best) c = current;
                    } else {
                        c = current;
                    }
                } else {
                    for (const auto& [score, record] : scores)
                        if (!IsHarmless(RecordUnit(*record))) {
                            c = record;
                            break;
                        }
                }
            }
            if (!IsHarmless(RecordUnit(*c)) && current != nullptr && !IsHarmless(currentUnit) &&
                currentScore + kKeepMargin > best)
                c = current;
            tile = U2DPoint<long>(0, 0);
            decided = true;
            ZVComplexUnit* t = RecordUnit(*c);
            if (c != current) decided = CheckCandidate(*t, unreachable, own, r2, m2, closeCombat, needsLineOfFire,
                                                       rules, tile);
            if (decided) {
                mChooseResult = 1;
                chosen = c;
            } else {
                // The candidate tested goes, whatever entry is on top.
                for (auto i = scores.begin(); i != scores.end(); ++i)
                    if (i->second == c) {
                        scores.erase(i);
                        break;
                    }
            }
        }
    }
    return chosen;
}

bool ZVCPAttackSubGroupUnit::CheckCandidate(ZVComplexUnit& t, std::set<uint16_t>& unreachable, uint16_t own,
                                            float r2, float m2, bool closeCombat,
                                            bool needsLineOfFire, const ZVPathTerrainRules& rules,
                                            U2DPoint<long>& tile)
{
    ZVComplexUnit& u = *mUnit;
    const uint16_t at = SubSectorAt(t.GetTileX(), t.GetTileY());
    if (at != 0 && unreachable.count(at) != 0) {
        u.RememberUnreachable(t);
        return false;
    }
    // Range and line of fire from where the unit stands. A target that
    // stands still a little beyond the range is not refused for it: the
    // reach test below sends the unit up to it (refused, it would be
    // remembered and refused again from the same place, and a shooter
    // whose only targets stand so would never fire again).
    const float d = SquaredDistance2D(u, t);
    if (d < 2.0f * r2) {
        bool rejected = d < m2;
        if (!rejected && needsLineOfFire) {
            ZVUnit* blocker = nullptr;
            int32_t bx = 0, by = 0;
            if (ZVUUFindLineOfFireBlock(u, t, blocker, bx, by) && blocker != &t) rejected = true;
        }
        if (rejected) {
            u.RememberUnreachable(t);
            return false;
        }
    }
    // Reach: one bounded search, counted against the commander's budget.
    if (ZVCPAttackGroup* group = mSubGroup->GetGroup()) ++group->GetCommander().mPathRequestsThisUpdate;
    int32_t ax = 0, ay = 0;
    bool reach = ZVUUCanReachTargetBySubSectors(u, t, ax, ay, false, 0);
    bool buildingTest = false;
    if (reach && HasFlag(&t, kWallFlag)) {
        buildingTest = true;
        reach = CanReachBuildingTarget(u, t, ax, ay);
    }
    if (!reach) {
        u.RememberUnreachable(t);
        if (at != 0 && !buildingTest) unreachable.insert(at);
        return false;
    }
    const ZVAIPathSubSector* target = gAIContinentManager.GetPathSubSector(at);
    if (at == 0 || target == nullptr) {
        u.RememberUnreachable(t);
        return false;
    }
    const uint16_t approachID = SubSectorAt(ax, ay);
    if (at == own || (ax == 0 && ay == 0) || approachID == 0 || approachID == at) return true;
    if (target->mKind == kForeignKind || target->mKind == kWallKind || target->mKind == kGateKind) {
        const ZVAIPathSubSector* approach = gAIContinentManager.GetPathSubSector(approachID);
        return approach != nullptr && approach->IsNeighbour(target) && size_t(target->mKind) < rules.mFlags.size() &&
               rules.mFlags[size_t(target->mKind)] != 0;
    }
    if (closeCombat) {
        u.RememberUnreachable(t);
        return false;
    }
    const float fx = float(ax - t.GetTileX()), fy = float(ay - t.GetTileY());
    if (fx * fx + fy * fy >= 2.0f * r2) {
        u.RememberUnreachable(t);
        return false;
    }
    ZVUnit* blocker = nullptr;
    int32_t bx = 0, by = 0;
    if (!needsLineOfFire || !ZVUUFindWallBetweenTiles(ax, ay, t.GetTileX(), t.GetTileY(), blocker, bx, by)) {
        tile = U2DPoint<long>(ax, ay);
        return true;
    }
    u.RememberUnreachable(t);
    if (blocker != &t) unreachable.insert(at);
    return false;
}

void ZVCPAttackSubGroupUnit::AttackBestTarget(uint32_t)
{
    bool convert = false;
    U2DPoint<long> tile(0, 0);
    const ZVCPASTargetUnit* r = ChooseTarget(false, tile, convert);
    if (r == nullptr || mUnit == nullptr || mUnit->GetClass() == nullptr ||
        mUnit->GetClass()->GetStateByCode(kAttackState) == nullptr)
        return;
    ZVComplexUnit* t = RecordUnit(*r);
    if (t == nullptr) return;
    if (t == mTarget) {
        // Still at it: a target that moved needs no new order.
        const auto* goal = dynamic_cast<const ZVUGAttackUnit*>(AttackGoalOf(*mUnit));
        if (goal != nullptr && goal->GetTarget() == t) return;
    }
    ClearTarget();
    SetTarget(t);
    UpdateEngageMode(true, false);
    UpdateSuperSiege(true, false);
    // The unit an attached part belongs to takes the attack.
    ZVComplexUnit* whole = t->mAttachedTo.Get() != nullptr ? t->mAttachedTo.Get() : t;
    mSubGroup->AttackTarget(*this, whole, tile, convert);
}
