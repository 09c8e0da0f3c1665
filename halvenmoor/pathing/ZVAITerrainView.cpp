/*
 * Answers what stands on a map tile for the map analysis and the path searches: forest, trees, a
 * blocking building or gate, a dock, or a unit that bars a mover. Questions about full units go
 * through ForEachUnitOnTile, whose callbacks return true to go on and false to stop; the map view
 * feeds them from the tile's own list first and the footprint index after. Tree questions read the
 * listed units alone. No answer is kept, so each follows the map as it stands at the call.
 */
#include "halvenmoor/pathing/ZVAITerrainView.h"

#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr std::int32_t kResourceKind = 1;
constexpr std::int32_t kGateKind = 25;
constexpr std::uint32_t kWallClassFlag = 26;
constexpr std::uint32_t kPineForestSet = 431;
constexpr std::uint32_t kBroadleafForestSet = 430;

std::int32_t OwnerNumber(const ZVComplexUnit& unit)
{
    return unit.GetOwner() != nullptr ? static_cast<std::int32_t>(unit.GetOwner()->GetPlayerNumber()) : 0;
}

} // namespace

bool ZVAIClassBlocksMovement(const ZVUnitClass* unitClass)
{
    // Farms (class flag 53) are walked on: their farmers stand on them.
    return unitClass != nullptr && ((unitClass->IsBuilding() && !unitClass->mClassFlags.Test(53)) ||
                                    unitClass->mKind == kGateKind);
}

// The order of the tests decides: a tree in both sets gives 3, and one in neither gives 2. A
// negative id skips both set lookups and also ends as 2.
std::uint32_t ZVAIGetClassForestKind(const ZVUnitClass* unitClass)
{
    if (unitClass == nullptr || unitClass->mIsWood == 0) return 0;
    const auto id = static_cast<std::uint32_t>(unitClass->mId);
    if (unitClass->mId >= 0 && ZVIsUnitInUnitSet(id, kPineForestSet)) return 3;
    if (unitClass->mId >= 0 && ZVIsUnitInUnitSet(id, kBroadleafForestSet)) return 1;
    return 2;
}

// The mover is compared first, so IsPassableFor is never asked about the mover itself. An empty or
// missing tile lets everything pass, so existence needs its own test.
bool ZVAITerrainView::UnitsLetPass(std::uint32_t x, std::uint32_t y, const ZVComplexUnit* mover) const
{
    return ForEachUnitOnTile(x, y, [mover](const ZVComplexUnit& unit) { return &unit == mover || unit.IsPassableFor(mover); });
}

// The callback stops at the first living ship-passable unit, which makes the walk answer false;
// the negation turns that into true.
bool ZVAITerrainView::HasShipPassableUnit(std::uint32_t x, std::uint32_t y) const
{
    return !ForEachUnitOnTile(x, y, [](const ZVComplexUnit& unit) {
        const ZVUnitClass* c = unit.GetClass();
        return !(unit.mHitPoints >= 1 && c != nullptr && c->mClassFlags.Test(kzvClassFlagShipPassable));
    });
}

namespace {

bool Listed(const RTSTile& tile, const RTSUnit* unit)
{
    for (RTSTUnitList* node = tile.GetUnitList(); node != nullptr; node = node->mNext)
        if (node->mUnit == unit) return true;
    return false;
}

} // namespace

ZVAIMapTerrainView::ZVAIMapTerrainView(const RTSMap& map, Movement movement) : mMap(map), mMovement(movement)
{
    // Only a ZVMap brings a footprint index, and the view keeps a pointer to it, so the map must
    // outlive the view.
    if (const auto* game = dynamic_cast<const ZVMap*>(&map)) mFootprints = &game->GetFootprintIndex();
}

void ZVAIMapTerrainView::CollectPlacedAreas(std::vector<ZVAIPlacedArea>& areas) const
{
    // The areas belong to the running world's scenario, so a view of another map adds none.
    if (static_cast<const RTSMap*>(gWorld.GetMap()) != &mMap) return;
    if (const ZVScenarioManager* scenario = gWorld.GetScenarioManager()) scenario->CollectPlacedAreas(areas);
}

// A unit wider than a tile is listed only on its own tile (a mobile
// building on all of them): the others come from the footprint index, those
// the tile lists already passed over.
bool ZVAIMapTerrainView::VisitUnitsOnTile(std::uint32_t x, std::uint32_t y, UnitVisitor& visitor) const
{
    const RTSTile* tile = mMap.GetTileAt(x, y);
    if (tile == nullptr) return true;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext) {
        auto* unit = dynamic_cast<ZVComplexUnit*>(node->mUnit);
        if (unit != nullptr && !visitor.Visit(*unit)) return false;
    }
    if (mFootprints == nullptr) return true;
    for (const ZVFootprintIndex::Entry& e : mFootprints->At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
        if (Listed(*tile, e.mUnit)) continue;
        if (!visitor.Visit(*e.mUnit)) return false;
    }
    return true;
}

bool ZVAIMapTerrainView::ListsUnitOnTile(std::uint32_t x, std::uint32_t y, const ZVComplexUnit& unit) const
{
    const RTSTile* tile = mMap.GetTileAt(x, y);
    return tile != nullptr && Listed(*tile, &unit);
}

// The index counts down over the visited units: with 2, two are passed over and the third is
// returned. This relies on the VisitUnitsOnTile override above, because the base class's walk
// calls GetUnitOnTile and the two would recurse without end.
ZVComplexUnit* ZVAIMapTerrainView::GetUnitOnTile(std::uint32_t x, std::uint32_t y, std::size_t index) const
{
    ZVComplexUnit* found = nullptr;
    ForEachUnitOnTile(x, y, [&](ZVComplexUnit& unit) {
        if (index-- != 0) return true;
        found = &unit;
        return false;
    });
    return found;
}

// Trees stand on one tile and are listed there, simple ones (a random
// map's) as well as full units.
std::uint32_t ZVAIMapTerrainView::GetForestKind(std::uint32_t x, std::uint32_t y) const
{
    const RTSTile* tile = mMap.GetTileAt(x, y);
    if (tile == nullptr || tile->GetTerrainKind() == kzvTerrainWater) return 0;
    std::uint32_t kind = 0;
    ZVAIVisitListedUnits(&mMap, long(x), long(y), [&kind](const ZVUnit& unit) {
        kind = ZVAIGetClassForestKind(unit.GetClass());
        return kind == 0;
    });
    return kind;
}

std::uint32_t ZVAIMapTerrainView::GetTreeCount(std::uint32_t x, std::uint32_t y) const
{
    std::uint32_t trees = 0;
    ZVAIVisitListedUnits(&mMap, long(x), long(y), [&trees](const ZVUnit& unit) {
        // Trees with nothing left to gather are not counted, though GetForestKind goes by class
        // alone and still reports them.
        if (unit.GetClass() != nullptr && unit.GetClass()->mIsWood != 0 && unit.mResourceAmount > 0) ++trees;
        return true;
    });
    return trees;
}

bool ZVAIMapTerrainView::GetBlockingUnit(std::uint32_t x, std::uint32_t y, BlockingUnit& out) const
{
    return !ForEachUnitOnTile(x, y, [&out](const ZVComplexUnit& unit) {
        const ZVUnitClass* c = unit.GetClass();
        // The class test also refuses a null class, so c is safe to read after it. Units without
        // hit points no longer block, except those of the resource kind. When nothing blocks, out
        // is left untouched.
        if (!ZVAIClassBlocksMovement(c) || (unit.mHitPoints <= 0 && c->mKind != kResourceKind)) return true;
        out.mUnitID = static_cast<std::int32_t>(unit.GetID());
        out.mOwner = OwnerNumber(unit);
        out.mGate = c->mKind == kGateKind;
        out.mWall = c->mClassFlags.Test(kWallClassFlag);
        return false;
    });
}
