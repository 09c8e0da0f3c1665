/*
 * Ties a path goal to the unit it moves: holds the unit's reference, derives continent and attack
 * target facts from its position and order, and picks the distance estimate. Two file-local
 * predicates decide whether a unit qualifies for the rounded distance, once when the unit is set
 * and again for each trip, when start and destination are known too.
 */
#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"

#include <cmath>

#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The goal types the estimate rules know.
constexpr std::uint8_t kExploreGoal = 10;
// Status bit of a unit that holds its place.
constexpr std::uint32_t kHoldingPlaceBit = 9;
// Tick rates above this search with the rounded-distance estimate.
constexpr float kFastTickRate = 22.0f;

// A human player's unit other than player 0's.
bool HasHumanOwner(const ZVComplexUnit& unit)
{
    // The cast gives null both for a missing owner and for one that is no ZVPlayer, so both count
    // as not human.
    const auto* owner = dynamic_cast<const ZVPlayer*>(unit.GetOwner());
    return owner != nullptr && owner->IsHuman() && owner->GetPlayerNumber() != 0;
}

// The first real goal is the current one, it explores nothing and the
// simulation ticks fast.
bool FollowsItsOwnOrder(const ZVComplexUnit& unit)
{
    const ZVUnitGoal* goal = unit.GetFirstRealGoal();
    return goal != nullptr && goal->GetType() != kExploreGoal && ZVGetSimulationClock().mStepRate > kFastTickRate &&
           goal == unit.GetCurrentGoal();
}

} // namespace

void ZVAIAStarPathfindingGoalBase::SetUnit(ZVComplexUnit* unit)
{
    if (unit == mUnit) return;
    // The new reference is taken before the old one is dropped, so a release that destroys the old
    // unit cannot take the new one with it.
    if (unit != nullptr) unit->Reference();
    if (mUnit != nullptr) mUnit->ReleaseReference();
    mUnit = unit;
    if (unit == nullptr) return;
    mPointOffsetX = mPointOffsetY = 0.0f;
    mContinentID = gAIContinentManager.GetRegionIDAt(unit->GetTileX(), unit->GetTileY());
    if (const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(unit->GetFirstRealGoal())) {
        GE3DPoint target;
        if (const ZVComplexUnit* t = attack->GetTarget()) {
            target = t->GetPosition3D();
        } else {
            attack->GetTargetPoint(target);
        }
        const GE3DPoint& at = unit->GetPosition3D();
        const float dx = at.GetX() - target.GetX(), dy = at.GetY() - target.GetY();
        // Compares squares and so needs no root: an offset of (8, 0) gives 64 and is near, (6, 6)
        // gives 72 and is not.
        if (dx * dx + dy * dy <= 64.0f) {
            mNearTarget = true;
            // Adding 0.5 and flooring rounds to the nearest tile, below zero as well: 12.5 becomes
            // 13 and -0.6 becomes -1, where a bare cast would give 0.
            mTargetRect = U2DRectangle<long>(U2DPoint<long>(static_cast<long>(std::floor(target.GetX() + 0.5f)),
                                                            static_cast<long>(std::floor(target.GetY() + 0.5f))));
            mTargetRect.Inflate(7, true);
        }
        if (attack->GetTarget() != nullptr) mIgnoredUnitID = static_cast<std::int32_t>(attack->GetTarget()->GetID());
    }
    // Replaces a mode that SetModifier took over from the modifier.
    mEstimateMode = ChooseInitialEstimateMode(unit);
    if (mModifier != nullptr) mModifier->PrepareForUnit(unit);
}

long ZVAIAStarPathfindingGoalBase::ChooseInitialEstimateMode(const ZVComplexUnit* unit)
{
    return unit != nullptr && HasHumanOwner(*unit) && FollowsItsOwnOrder(*unit) ? 2 : 0;
}

long ZVAIAStarPathfindingGoalBase::ChooseEstimateMode(const ZVComplexUnit* unit, const U2DPoint<long>& start,
                                                      const U2DPoint<long>& destination)
{
    mDiagonalCost = kDiagonalCost;
    mStraightCost = kStraightCost;
    mEstimateFactor = 10;
    if (unit == nullptr || !HasHumanOwner(*unit) || !FollowsItsOwnOrder(*unit)) return 0;
    const long dx = destination.x - start.x, dy = destination.y - start.y;
    // An offset of (12, 10) gives 244 and goes on, (16, 3) gives 265 and stays with Manhattan. For
    // (4, 3) the length is 5, so factor 15 makes the estimate 75 where Manhattan has 70.
    if (dx * dx + dy * dy > 256) return 0;
    const long ax = std::labs(dx), ay = std::labs(dy);
    if (ax < 3 || ay < 3 || ax + ay < 6) return 0;
    mEstimateFactor = 15;
    return 2;
}

bool ZVAIAStarPathfindingGoalBase::IsUnitStationaryForPaths(const ZVComplexUnit* unit)
{
    if (unit == nullptr) return false;
    const ZVUnitGoal* goal = unit->GetFirstRealGoal();
    if (goal == nullptr || !goal->IsAttack()) return false;
    auto standing = [](std::int32_t code) { return code == 0 || code == 14 || code == 15; };
    if (standing(unit->mCurrentPhysicsAction) || standing(unit->mCurrentPhysicsOrder)) return true;
    // Bit 9 exists only in a set of at least ten bits, so the size is checked before the bit is
    // read.
    return unit->mFlags.GetBitCount() > kHoldingPlaceBit && unit->mFlags.Test(kHoldingPlaceBit);
}
