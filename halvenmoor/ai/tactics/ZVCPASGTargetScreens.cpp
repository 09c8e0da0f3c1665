/*
 * Decides unit by unit what a sub-group may attack. Collect has the units of a tile rectangle put
 * to the virtual Accepts of the kind at hand, which starts with the shared checks, goes on to its
 * own rules for buildings and walls, and then asks the combat and visibility tests. Helicopters
 * and land troops also apply the filter on the task's target unit. A screen keeps a pointer to its
 * sub-group, which must outlive it, and the kind's switches have to be set before collecting.
 */
#include "halvenmoor/ai/tactics/ZVCPASGTargetScreens.h"

#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kGateClassKind = 25;
constexpr uint32_t kWallClassFlag = 26;
// The node kind whose target lets a task of sub-kind 3 keep to its friends.
constexpr int32_t kGuardedNodeKind = 4;
constexpr int32_t kTargetFilterSubKind = 3;

long TileDistanceSquared(const ZVComplexUnit& a, const U2DPoint<long>& b)
{
    // Tile distances stay squared, so the limits are squares too: 36 means six tiles.
    const long dx = long(a.GetTileX()) - b.x, dy = long(a.GetTileY()) - b.y;
    return dx * dx + dy * dy;
}

const ZVPlayer* PlayerOf(const ZVComplexUnit& unit) { return dynamic_cast<const ZVPlayer*>(unit.GetOwner()); }

// The unit's owner differs from the target's owner and is at war with it.
bool IsHostileToOwnerOf(const ZVComplexUnit& unit, const ZVComplexUnit& target)
{
    // Asks the stance of the unit's own player, whereas IsAtWarWith asks that of the screen's
    // player. Two units of one owner are not hostile, nor is a unit whose owner is missing or not
    // a ZVPlayer.
    const ZVPlayer* owner = PlayerOf(unit);
    const RTSPlayer* other = target.GetOwner();
    if (owner == nullptr || other == nullptr || owner == other) return false;
    return owner->GetStance(other->GetPlayerNumber()) != 0;
}

bool IsBuilding(const ZVComplexUnit& unit) { return unit.GetClass() != nullptr && unit.GetClass()->IsBuilding(); }

} // namespace

// ---- shared ----

ZVCPASGTargetScreen::ZVCPASGTargetScreen(const ZVCPAttackSubGroup& subGroup)
    : mSubGroup(&subGroup), mPlayer(subGroup.GetPlayer())
{
    // The number is copied here once, while FilterByTaskTarget reads the task at each call. A
    // target player of 0 leaves -1 standing, which matches no ordinary player number, so units
    // then need mAllPlayers to pass.
    if (subGroup.mTask.mValid != 0 && subGroup.mTask.mTargetPlayer != 0)
        mTargetPlayer = int32_t(subGroup.mTask.mTargetPlayer);
}

bool ZVCPASGTargetScreen::IsWall(const ZVUnitClass& c)
{
    return c.mClassFlags.GetBitCount() > kWallClassFlag && c.mClassFlags.Test(kWallClassFlag);
}

bool ZVCPASGTargetScreen::IsGate(const ZVUnitClass& c) { return c.mKind == kGateClassKind; }

bool ZVCPASGTargetScreen::IsUnderConstruction(const ZVComplexUnit& unit) { return unit.mConstructionComplete == 0; }

// The class records carry no always-attackable-wall, targetable-only-while-
// attacking, needs-sight or protected bytes: every class and unit reads 0.
bool ZVCPASGTargetScreen::IsAlwaysAttackableWall(const ZVUnitClass&) { return false; }
bool ZVCPASGTargetScreen::IsTargetableOnlyWhileAttacking(const ZVUnitClass&) { return false; }
bool ZVCPASGTargetScreen::NeedsSight(const ZVComplexUnit&) { return false; }
bool ZVCPASGTargetScreen::IsProtected(const ZVComplexUnit&) { return false; }

bool ZVCPASGTargetScreen::IsAtWarWith(const ZVComplexUnit& unit) const
{
    const RTSPlayer* owner = unit.GetOwner();
    return mPlayer != nullptr && owner != nullptr && mPlayer->GetStance(owner->GetPlayerNumber()) != 0;
}

bool ZVCPASGTargetScreen::PassesSharedChecks(const ZVComplexUnit& unit) const
{
    if (unit.GetIsQueuedForRemoval() || unit.GetID() == 0xFFFFFFFFu) return false;
    const RTSPlayer* owner = unit.GetOwner();
    if (owner == nullptr) return false;
    // Units of the target player pass without a war test here. With target player 3, a unit of
    // player 5 needs mAllPlayers and the screen's player at war with player 5.
    if (int32_t(owner->GetPlayerNumber()) != mTargetPlayer) {
        const RTSPlayer* own = static_cast<const RTSPlayer*>(mPlayer);
        if (!mAllPlayers || owner == own || !IsAtWarWith(unit)) return false;
    }
    return ZVUUIsValidTargetClass(nullptr, unit.GetClass());
}

bool ZVCPASGTargetScreen::PassesCombatTest(const ZVComplexUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    if (c == nullptr || !IsTargetableOnlyWhileAttacking(*c)) return true;
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    return c->mAttack != 0 && goal != nullptr && goal->GetType() == kzvGoalAttackUnit;
}

bool ZVCPASGTargetScreen::PassesVisibilityTest(const ZVComplexUnit& unit) const
{
    if (!NeedsSight(unit) && mPlayer != nullptr && mPlayer->GetParameters().mDifficultyLevel == 2) return true;
    return ZVUUIsUnitVisibleToPlayer(unit, static_cast<const RTSPlayer*>(mPlayer), 1);
}

uint32_t ZVCPASGTargetScreen::Collect(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                                      bool removeDuplicates) const
{
    const uint32_t own = mPlayer != nullptr ? static_cast<const RTSPlayer*>(mPlayer)->GetPlayerNumber() : 0xFFFFFFFFu;
    return ZVCPCollectTargetsInRectangle(
        rectangle, out, own, [this](const ZVComplexUnit& unit) { return Accepts(unit); }, removeDuplicates);
}

ZVCPASGTargetScreen::TargetUnitAnswer ZVCPASGTargetScreen::FilterByTaskTarget(const ZVComplexUnit& unit,
                                                                              const ZVComplexUnit*& target) const
{
    // The out pointer is set just for kKindDecides, so callers may follow it after that answer
    // alone.
    target = nullptr;
    if (mSubGroup->mTask.mSubCode != kTargetFilterSubKind) return TargetUnitAnswer::kPass;
    const ZVComplexUnit* t = mSubGroup->mTask.GetTargetUnit();
    if (t == nullptr || t == &unit) return TargetUnitAnswer::kPass;
    const ZVTechTreeNode* node = t->GetClass() != nullptr ? t->FindOwnerNode(t->GetClass()->mTechNodeId) : nullptr;
    if (node == nullptr || node->mData == nullptr) return TargetUnitAnswer::kRefuse;
    if (node->mData->mKind != kGuardedNodeKind) return TargetUnitAnswer::kPass;
    target = t;
    return TargetUnitAnswer::kKindDecides;
}

// ---- air and helicopter ----

bool ZVCPASGAirTargetScreen::AcceptsAsAircraft(const ZVComplexUnit& unit) const
{
    if (!PassesSharedChecks(unit)) return false;
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && c->IsBuilding()) {
        // Walls are told by a flag and gates by their kind. Aircraft ask about walls alone, so a
        // gate without the wall flag is judged as an ordinary building.
        if (IsWall(*c) && !IsAlwaysAttackableWall(*c)) return false;
        if (c->mId == kzvcpUntargetedBuildingClass || IsUnderConstruction(unit)) return false;
    }
    return PassesCombatTest(unit) && PassesVisibilityTest(unit);
}

bool ZVCPASGAirTargetScreen::Accepts(const ZVComplexUnit& unit) const { return AcceptsAsAircraft(unit); }

bool ZVCPASGHelicopterTargetScreen::Accepts(const ZVComplexUnit& unit) const
{
    if (!AcceptsAsAircraft(unit)) return false;
    const ZVComplexUnit* target = nullptr;
    switch (FilterByTaskTarget(unit, target)) {
    case TargetUnitAnswer::kPass: return true;
    case TargetUnitAnswer::kRefuse: return false;
    case TargetUnitAnswer::kKindDecides: break;
    }
    // Refuses buildings, and units whose owner is at war with the target's owner, at any distance.
    // Land troops apply a like rule, but only beyond six tiles.
    return !IsHostileToOwnerOf(unit, *target) && !IsBuilding(unit);
}

// ---- sea and submarine ----

bool ZVCPASGSeaTargetScreen::Accepts(const ZVComplexUnit& unit) const
{
    if (!PassesSharedChecks(unit)) return false;
    const ZVUnitClass* c = unit.GetClass();
    if (c != nullptr && c->IsBuilding()) {
        // In submarine mode a wall is treated like any other building; the wall rules further down
        // are for surface ships.
        if (mSubmarineMode) {
            if (c->mId == kzvcpUntargetedBuildingClass || IsUnderConstruction(unit) || !mCanHitSurface) return false;
        } else if (IsUnderConstruction(unit)) {
            return false;
        } else if (!IsWall(*c)) {
            if (c->mId == kzvcpUntargetedBuildingClass) return false;
        } else if (!(IsAlwaysAttackableWall(*c) && mRow44)) {
            // For a surface ship to take a wall, mRow44 must be set, the difficulty must not be 0
            // and the wall's continent must contain the wall's own tile. Without a player the wall
            // is refused.
            if (!mRow44 || mPlayer == nullptr || mPlayer->GetParameters().mDifficultyLevel == 0) return false;
            const ZVAIContinent* continent = gAIContinentManager.GetContinentOfUnit(unit);
            if (continent == nullptr || !continent->ContainsTile(U2DPoint<long>(unit.GetTileX(), unit.GetTileY())))
                return false;
        }
    }
    return PassesCombatTest(unit) && PassesVisibilityTest(unit);
}

// ---- land ----

long ZVCPASGLandTargetScreen::DistanceSquaredToReference(const ZVComplexUnit& unit) const
{
    return TileDistanceSquared(unit, mReference);
}

bool ZVCPASGLandTargetScreen::SameSubSectorAsReference(const ZVComplexUnit& unit) const
{
    const ZVAIPathSubSector* here = gAIContinentManager.GetPathSubSectorAt(unit.GetTileX(), unit.GetTileY());
    // The null test comes first because two tiles without a sub-sector would otherwise compare as
    // equal.
    return here != nullptr && here == gAIContinentManager.GetPathSubSectorAt(mReference.x, mReference.y);
}

bool ZVCPASGLandTargetScreen::AcceptsWallPiece(const ZVComplexUnit& unit, const ZVUnitClass& c) const
{
    if (!(IsGate(c) ? mGatesAllowed : mWallsAllowed)) return false;
    // While the reference point is unseen, the switch for gates or walls decides alone.
    if (!mPointSeen) return true;
    // Gates reach three tiles and walls a little less: a piece three tiles straight off gives 9,
    // which fits a gate and not a wall, while two by two gives 8 and fits both. Farther pieces
    // must lie in the reference's sub-sector.
    const long limit = IsGate(c) ? 9 : 8;
    return DistanceSquaredToReference(unit) <= limit || SameSubSectorAsReference(unit);
}

bool ZVCPASGLandTargetScreen::Accepts(const ZVComplexUnit& unit) const
{
    if (!PassesSharedChecks(unit)) return false;
    const ZVUnitClass* c = unit.GetClass();
    // When this is true c is not null, and the later uses of *c rest on that.
    const bool wallPiece = c != nullptr && (IsWall(*c) || IsGate(*c)) && !IsAlwaysAttackableWall(*c);
    if (c != nullptr && c->IsBuilding()) {
        if (c->mId == kzvcpUntargetedBuildingClass || IsUnderConstruction(unit)) return false;
        if (wallPiece && !AcceptsWallPiece(unit, *c)) return false;
    }
    if (!PassesCombatTest(unit) || !PassesVisibilityTest(unit)) return false;
    // With a maximum of 200 hit points, a unit at 30 can still be a target and one at 31 is
    // refused.
    if (mLoadingNearTransport && float(unit.mHitPoints) > 0.15f * float(unit.GetMaxHitPoints())) return false;

    const ZVComplexUnit* target = nullptr;
    switch (FilterByTaskTarget(unit, target)) {
    case TargetUnitAnswer::kPass: return true;
    case TargetUnitAnswer::kRefuse: return false;
    case TargetUnitAnswer::kKindDecides: break;
    }
    // Far means more than six tiles from the task's target: offsets of 6 and 0 give 36 and go on,
    // offsets of 6 and 1 give 37 and fall under the rule below.
    if ((IsHostileToOwnerOf(unit, *target) || IsBuilding(unit)) &&
        TileDistanceSquared(unit, U2DPoint<long>(target->GetTileX(), target->GetTileY())) > 36) {
        // A far wall or gate is measured against the reference again, and this time sharing its
        // sub-sector does not help. Distances are whole numbers, so below 9 is the same limit as
        // the 8 in AcceptsWallPiece.
        if (!wallPiece || !(IsGate(*c) ? mGatesAllowed : mWallsAllowed)) return false;
        if (!mPointSeen) return true;
        const long d = DistanceSquaredToReference(unit);
        return IsGate(*c) ? d <= 9 : d < 9;
    }
    if (IsProtected(unit)) {
        const ZVUnitGoal* goal = unit.GetCurrentGoal();
        return goal != nullptr && goal->GetType() == kzvGoalBuildRepair;
    }
    return true;
}
