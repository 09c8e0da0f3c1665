/*
 * Decides which tiles a unit's search may enter, what a step costs and, for an attack, when the
 * target is in range. The attached goal asks through TestTile and GetStepCost; apart from the road
 * modifier, the tile tests combine shared checks for edge and terrain, standing units and shore
 * value. Units and shore values are read afresh on each call, so nothing here caches the map. The
 * attack modifier is the one that changes its goal while searching, by moving the reference point
 * and destination.
 */
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"

#include <cstdlib>

#include "halvenmoor/pathing/ZVAIAStarPathfindingGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// The class flag of wall pieces.
constexpr std::uint32_t kWallClassFlag = 26;

} // namespace

ZVAIPathGoalModifierBase::ZVAIPathGoalModifierBase(const ZVAITerrainView* map, const ZVAIContinentManager* analysis)
    : mMap(map), mAnalysis(analysis)
{
}

ZVAIPathGoalModifierBase::~ZVAIPathGoalModifierBase() { SetUnit(nullptr); }

// The new unit is referenced before the old one is released, so setting the same unit again never
// lets its count drop to zero in between. Null just lets go of the held unit, which is how the
// destructor uses it.
void ZVAIPathGoalModifierBase::SetUnit(ZVComplexUnit* unit)
{
    if (unit != nullptr) unit->Reference();
    if (mUnit != nullptr) mUnit->ReleaseReference();
    mUnit = unit;
}

bool ZVAIPathGoalModifierBase::PassesEdgeAndTerrain(std::uint32_t x, std::uint32_t y) const
{
    // The existence test comes first, so the edge and terrain queries are asked only about tiles
    // the map has.
    if (mMap == nullptr || !mMap->HasTile(x, y) || mMap->IsEdgeTile(x, y)) return false;
    const std::uint32_t terrain = mMap->GetTerrainType(x, y);
    // Only the modifier's own unit counts here, not the goal's as in GetMover. Without SetUnit the
    // virtual DefaultTerrain decides: water and shallows for the sea modifiers, land for those
    // that don't override it.
    if (mUnit != nullptr && mUnit->GetClass() != nullptr)
        return mUnit->GetClass()->CanTraverseTerrainType(mUnit, static_cast<std::int32_t>(terrain));
    return DefaultTerrain(terrain);
}

const ZVComplexUnit* ZVAIPathGoalModifierBase::GetMover() const
{
    if (mUnit != nullptr) return mUnit;
    return mGoal != nullptr ? mGoal->GetUnit() : nullptr;
}

bool ZVAIPathGoalModifierBase::PassesUnits(std::uint32_t x, std::uint32_t y, bool skipWalls) const
{
    if (mMap == nullptr) return true;
    const ZVComplexUnit* mover = GetMover();
    if (!skipWalls) return mMap->UnitsLetPass(x, y, mover);
    // Returning true goes on to the next unit, false ends the walk and fails the tile. The mover
    // itself is let through, since it may be standing on the tile under test.
    return mMap->ForEachUnitOnTile(x, y, [mover](const ZVComplexUnit& unit) {
        const ZVUnitClass* c = unit.GetClass();
        if (&unit == mover || (c != nullptr && c->mClassFlags.Test(kWallClassFlag))) return true;
        return unit.IsPassableFor(mover);
    });
}

long ZVAIPathGoalModifierBase::ShoreValue(std::uint32_t x, std::uint32_t y) const
{
    // Without an analysis the value is 0, which passes in any shore mode and adds no sea cost.
    return mAnalysis != nullptr ? mAnalysis->GetTerrainByteAt(static_cast<long>(x), static_cast<long>(y)) : 0;
}

bool ZVAIPathGoalModifierBase::PassesShoreMode(std::uint32_t x, std::uint32_t y) const
{
    const long v = ShoreValue(x, y);
    if (v == 0) return true;
    // With value -3, modes 2 and 3 both refuse the tile; with value 3, mode 2 lets it pass and
    // mode 3 still refuses. Other modes accept both.
    if (mShoreMode == 2) return v >= 0;
    return mShoreMode != 3;
}

// ---------------------------------------------------------------- sea

ZVAIPathGoalModifierSea::ZVAIPathGoalModifierSea(const ZVAITerrainView* map, const ZVAIContinentManager* analysis)
    : ZVAIPathGoalModifierBase(map, analysis)
{
}

bool ZVAIPathGoalModifierSea::TestTile(std::uint32_t x, std::uint32_t y, int) { return TestSeaTile(*this, x, y); }

std::uint32_t ZVAIPathGoalModifierSea::GetStepCost(std::uint32_t fromX, std::uint32_t fromY, std::uint32_t toX,
                                                   std::uint32_t toY)
{
    return SeaStepCost(*this, fromX, fromY, toX, toY);
}

// Static and written against the common base because the two sea modifiers sit on different
// branches of the class tree. The terrain default still comes from the modifier passed in, through
// its virtual DefaultTerrain.
bool ZVAIPathGoalModifierSea::TestSeaTile(const ZVAIPathGoalModifierBase& modifier, std::uint32_t x, std::uint32_t y)
{
    return modifier.PassesEdgeAndTerrain(x, y) && modifier.PassesUnits(x, y) && modifier.PassesShoreMode(x, y);
}

std::uint32_t ZVAIPathGoalModifierSea::SeaStepCost(const ZVAIPathGoalModifierBase& modifier, std::uint32_t fromX,
                                                   std::uint32_t fromY, std::uint32_t toX, std::uint32_t toY)
{
    std::uint32_t c = (fromX != toX && fromY != toY) ? 14 : 10;
    // The tile entered sets the charge, not the tile left. Both signs make the step dearer: a
    // diagonal step onto value -6 costs 14 + 6 = 20, or 14 inside the destination rectangle.
    // Without a goal there is no rectangle and the charge always applies.
    const long v = modifier.ShoreValue(toX, toY);
    const ZVAIAStarPathfindingGoalBase* goal = modifier.GetGoal();
    const bool inside = goal != nullptr && goal->GetDestinationRect().Contains(static_cast<long>(toX), static_cast<long>(toY));
    // Units without a footprint reach and without a group pay the shore
    // value outside the destination rectangle.
    if (v != 0 && !inside) c += static_cast<std::uint32_t>(std::labs(v));
    return c;
}

std::int32_t ZVAIPathGoalModifierSea::ChooseProbeRadius(const ZVComplexUnit* unit,
                                                       const ZVAIAStarPathfindingGoalBase* goal)
{
    constexpr std::int32_t kWideEpoch = 9;
    if (unit == nullptr) return 1;
    auto* owner = dynamic_cast<ZVPlayer*>(unit->GetOwner());
    // Owner and unit are tested separately: an owner in epoch 10 still gets radius 1 for a unit
    // whose tech tree node belongs to epoch 8. An owner that is no ZVPlayer fails the cast and
    // also ends here.
    if (owner == nullptr || owner->GetTechTree() == nullptr || owner->GetTechTree()->mCurrentEpoch < kWideEpoch)
        return 1;
    if (goal != nullptr && goal->mInBoxSearch) return 1;
    const ZVTechTreeNode* node = unit->FindOwnerNode(unit->mTechTreeNodeId);
    if (node == nullptr || node->mEpoch < kWideEpoch) return 1;
    if (unit->mIsCitizen != 0 && !owner->IsHuman()) return 1;
    return 2;
}

ZVAIBPGModifierSea::ZVAIBPGModifierSea(const ZVAITerrainView* map, const ZVAIContinentManager* analysis)
    : ZVAIBoundedPathGoalModifierBase(map, analysis)
{
    // The tile search's sea modifier sets no tag and keeps the base's 0.
    mTag = kzvModifierTagSea;
}

// ---------------------------------------------------------------- attack range

ZVAIBPGModifierEnemyIsAttackableByUnit::ZVAIBPGModifierEnemyIsAttackableByUnit(const ZVAITerrainView* map,
                                                                               const ZVAIContinentManager* analysis,
                                                                               ZVComplexUnit* attacker,
                                                                               ZVComplexUnit* target, float range)
    : ZVAIBoundedPathGoalModifierBase(map, analysis), mAttackRangeSquared(range * range)
{
    mTag = kzvModifierTagEnemyIsAttackable;
    SetUnit(attacker);
    // The target is counted here and released in this class's destructor; the attacker's reference
    // belongs to SetUnit and is released by the base destructor.
    if (target != nullptr) target->Reference();
    mTarget = target;
}

ZVAIBPGModifierEnemyIsAttackableByUnit::~ZVAIBPGModifierEnemyIsAttackableByUnit()
{
    if (mTarget != nullptr) mTarget->ReleaseReference();
}

bool ZVAIBPGModifierEnemyIsAttackableByUnit::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    return PassesEdgeAndTerrain(x, y) && PassesUnits(x, y) && PassesShoreMode(x, y);
}

// Distances are compared squared, and a tile exactly at range is accepted. With range 5 and
// reference point (10, 10), tile (13, 14) gives 9 + 16 = 25 and passes; the reference point then
// becomes (13, 14), so the next tile is measured from there. OnEndTest calls this too and drops
// the answer, so an end test alone can move the goal.
bool ZVAIBPGModifierEnemyIsAttackableByUnit::AcceptNode(bool hasNode, std::uint32_t x, std::uint32_t y)
{
    if (!hasNode) return true;
    if (mGoal == nullptr) return false;
    const U2DPoint<long> p(static_cast<long>(x), static_cast<long>(y));
    const double dx = double(p.x - mGoal->mReferencePoint.x), dy = double(p.y - mGoal->mReferencePoint.y);
    if (dx * dx + dy * dy > double(mAttackRangeSquared)) return false;
    mGoal->mReferencePoint = p;
    mGoal->MoveDestination(p);
    return true;
}

// ---------------------------------------------------------------- walls

ZVAIBPGModifierWallsDoNotBlock::ZVAIBPGModifierWallsDoNotBlock(const ZVAITerrainView* map,
                                                               const ZVAIContinentManager* analysis)
    : ZVAIBoundedPathGoalModifierBase(map, analysis)
{
    // Setting a shore mode has no effect on this modifier, as its tile test leaves that check out.
    mTag = kzvModifierTagWallsDoNotBlock;
}

// ---------------------------------------------------------------- roads

namespace {

// Units that must not stand on a road: a class whose flag 53 is set.
constexpr std::uint32_t kNoRoadClassFlag = 53;

} // namespace

// The class is kept as a bare pointer, so it must outlive the modifier. With a null class TestTile
// refuses every tile.
ZVAIPathGoalBuildRoadway::ZVAIPathGoalBuildRoadway(const ZVAITerrainView* map, const ZVAIContinentManager* analysis,
                                                   const ZVUnitClassUpgrade* unitClass)
    : ZVAIBoundedPathGoalModifierBase(map, analysis), mUnitClass(unitClass)
{
    mTag = kzvModifierTagBuildRoadway;
}

bool ZVAIPathGoalBuildRoadway::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (mMap == nullptr || !mMap->HasTile(x, y) || mMap->IsEdgeTile(x, y)) return false;
    const std::uint32_t t = mMap->GetTerrainType(x, y);
    // The road builder's class decides the terrain, not the mover's. Bit t of its mask stands for
    // terrain t, and the limit of 32 keeps the shift within a 32-bit value.
    if (mUnitClass == nullptr || t >= 32 || ((mUnitClass->mMovementMask >> t) & 1u) == 0) return false;
    // Refused even when the class's mask allows them.
    if (t == kzvTerrainNine || t == kzvTerrainWater || t == kzvTerrainShallow) return false;
    const ZVComplexUnit* mover = GetMover();
    return mMap->ForEachUnitOnTile(x, y, [mover](const ZVComplexUnit& unit) {
        if (&unit == mover) return true;
        const ZVUnitClass* c = unit.GetClass();
        if (!unit.IsPassableFor(mover)) return false;
        // Letting the mover pass is not enough: a tree or a unit with the flag still refuses the
        // road.
        return c == nullptr || (c->mIsWood == 0 && !c->mClassFlags.Test(kNoRoadClassFlag));
    });
}

std::uint32_t ZVAIPathGoalBuildRoadway::GetStepCost(std::uint32_t fromX, std::uint32_t fromY, std::uint32_t toX,
                                                    std::uint32_t toY)
{
    const bool diagonal = fromX != toX && fromY != toY;
    if (mMap == nullptr) return diagonal ? 70 : 50;
    std::uint32_t c;
    // Existing road is priced before height is looked at, so climbing along it still costs 3 or 4.
    if (mMap->GetTerrainType(toX, toY) == kzvTerrainRoad) {
        c = diagonal ? 4 : 3;
    } else {
        c = diagonal ? 70 : 50;
        // Only a strictly higher tile counts as a climb; level and falling ground cost the same.
        if (mMap->HasTile(fromX, fromY) && mMap->GetTileHeight(toX, toY) > mMap->GetTileHeight(fromX, fromY))
            c = diagonal ? 140 : 100;
    }
    const ZVComplexUnit* mover = GetMover();
    // The visitor always returns true so that all blockers count: a diagonal climb onto a tile
    // with two of them costs 140 * 5 * 5 = 3500.
    mMap->ForEachUnitOnTile(toX, toY, [mover, &c](const ZVComplexUnit& unit) {
        if (&unit != mover && !unit.IsPassableFor(mover)) c *= 5;
        return true;
    });
    return c;
}
