/*
 * Answers whether a unit class may occupy a tile, a rectangle or a building's footprint, and asks
 * units standing on a footprint to leave. Outside free placement the questions end in
 * ZVUUCheckTilePlacement, an ordered chain of tests that stops at the first refusal; the wrappers
 * around it fix its builder, slope tolerance or exploration argument. A process-wide mode byte
 * sends the mode-aware callers to a looser free test instead. While a search scope lives, a table
 * local to its thread remembers answers given without a builder, so map and units must stay
 * unchanged until the scope ends.
 */
#include "halvenmoor/orders/ZVUUTilePlacement.h"

#include <cstdint>

#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "halvenmoor/orders/ZVUUPlacement.h"
#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUUnitCollectors.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVFootprintIndex.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kGateKind = 25;
constexpr int32_t kWallFlag = 26;
// Classes the editor's free placement puts anywhere, and one that ignores
// the units already there.
constexpr int32_t kAnywhereClasses[] = {359, 1781};
constexpr int32_t kIgnoresOccupantsClass = 719;
// Free placement spaces the units of a mobile building as other units.
constexpr int32_t kMobileBuildingKind = 31;
// Two classes that both carry this bit keep no spacing between them.
constexpr uint32_t kSharedSpacingExemption = 421;
// The class that goes only where its player has looked.
constexpr int32_t kSeesWhereItGoesClass = 366;
// Units of this category are always asked to make room.
constexpr int32_t kAlwaysAskedCategory = 17;
// Behaviour states in which a unit may be asked to make room.
constexpr int32_t kAboutToIdleStates[] = {4026, 4004};

// Compared with 1 wherever it is read, so any other value means ordinary placement. Unlike the
// kept answers, it is shared by all threads.
uint8_t gFreePlacementMode = 0;
ZVMoveAwayHandler gMoveAway = nullptr;

ZVMap* Map() { return ZVGetUnitServices().mMap; }

// Negative coordinates are refused before the casts, because -1 turned into an unsigned long would
// be a huge index. The upper bound is left to the map.
RTSTile* TileAt(int32_t x, int32_t y)
{
    ZVMap* map = Map();
    if (map == nullptr || x < 0 || y < 0) return nullptr;
    return map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
}

// Refuses the outermost tiles of the map: for (0, 5) the left neighbour is (-1, 5), which TileAt
// answers with null. Diagonal neighbours are not asked for.
bool NeighboursExist(int32_t x, int32_t y)
{
    return TileAt(x + 1, y) != nullptr && TileAt(x - 1, y) != nullptr && TileAt(x, y - 1) != nullptr &&
           TileAt(x, y + 1) != nullptr;
}

bool MayStandOn(const ZVUnitClass& c, const RTSTile& tile)
{
    return c.CanTraverseTerrainType(nullptr, static_cast<int32_t>(tile.GetTerrainKind()));
}

// Uses the map without a null test and casts the coordinates unchecked, so callers must first have
// got a tile from TileAt for the same x and y.
bool IsFlat(int32_t x, int32_t y, float tolerance)
{
    return Map()->IsFlatOrOneStep(static_cast<unsigned long>(x), static_cast<unsigned long>(y), tolerance);
}

// A unit on the tile blocks the class, or a wider one whose footprint
// covers the tile from a corner elsewhere (the tile does not list it).
bool Blocked(const RTSPlayer* player, int32_t classId, const RTSTile& tile, int32_t x, int32_t y, int32_t option)
{
    std::vector<ZVComplexUnit*> blocking;
    if (ZVUUCollectBlockingUnitsOnTile(player, classId, tile, option != 0, blocking, false)) return true;
    // Reached when the tile's own units do not block. Verdict 2 is the one that refuses; other
    // verdicts let the class in.
    for (const ZVFootprintIndex::Entry& e : Map()->GetFootprintIndex().At(x, y))
        if (e.mUnit != nullptr && ZVUUGetPlacementBlockVerdict(*e.mUnit, player, classId, option != 0, false) == 2)
            return true;
    return false;
}

// The builder reaches the tile: its continent and its second path-area
// group.
bool BuilderReaches(const ZVComplexUnit& builder, const ZVUnitClass& c, int32_t x, int32_t y)
{
    // The continent test is an installed function and may be absent; the comparison of path area
    // groups then decides alone.
    const ZVContinentTest reach = ZVUUGetContinentTest();
    if (reach != nullptr && !reach(builder.GetTileX(), builder.GetTileY(), x, y, c, false)) return false;
    return gAIContinentManager.GetPathAreaGroupAt(builder.GetTileX(), builder.GetTileY(), 2) ==
           gAIContinentManager.GetPathAreaGroupAt(x, y, 2);
}

bool HoldsOwnWallOfClass(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y)
{
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(x, y, units, true);
    for (const ZVComplexUnit* u : units) {
        const ZVUnitClass* c = u->GetClass();
        // A gate is left out even when it carries the wall flag, and a wall with less than 1 hit
        // point no longer counts.
        if (c != nullptr && c->mId == classId && c->mClassFlags.Test(kWallFlag) && c->mKind != kGateKind &&
            u->GetOwner() == player && u->mHitPoints >= 1)
            return true;
    }
    return false;
}

// The answers of a search in progress: by player, class and flags, each
// tile's 0 (not asked yet), 1 (refused) or 2 (placeable).
struct KeptAnswers {
    using Key = std::tuple<const RTSPlayer*, int32_t, bool, int32_t, bool>;
    // The key holds each argument of ZVUUIsTilePlaceable except the tile, which is the index into
    // the vector. The slope tolerance needs no place in it, since that function passes a constant.
    // A new argument that can change the answer must join the key, or searches would mix up
    // answers.
    std::map<Key, std::vector<uint8_t>> mByArguments;
};

// Null means no search is in progress on this thread and nothing is remembered. Being per thread,
// the table needs no lock.
thread_local KeptAnswers* tKeptAnswers = nullptr;

} // namespace

ZVUUPlacementSearchScope::ZVUUPlacementSearchScope()
{
    // An inner scope finds the table already there and leaves mOwnsAnswers false, so its
    // destructor does not take the answers from the outer scope.
    if (tKeptAnswers != nullptr) return;
    tKeptAnswers = new KeptAnswers;
    mOwnsAnswers = true;
}

ZVUUPlacementSearchScope::~ZVUUPlacementSearchScope()
{
    if (!mOwnsAnswers) return;
    delete tKeptAnswers;
    tKeptAnswers = nullptr;
}

uint8_t& ZVUUFreePlacementMode() { return gFreePlacementMode; }

bool ZVUUCheckTilePlacement(const RTSPlayer* player, const ZVComplexUnit* builder, int32_t classId, int32_t x,
                            int32_t y, bool skipPlayerChecks, int32_t occupancyOption, uint8_t* occupied,
                            bool checkExploration, float slopeTolerance)
{
    // Class and tile are resolved first because the later steps dereference both.
    const ZVUnitClass* c = ZVGetUnitClass(classId);
    RTSTile* tile = TileAt(x, y);
    if (c == nullptr || tile == nullptr) return false;
    if (builder != nullptr && !BuilderReaches(*builder, *c, x, y)) return false;
    // A null player or one with the whole map revealed passes here without a look at the tile's
    // visibility count.
    if (!skipPlayerChecks && checkExploration && player != nullptr && !player->GetRevealMap() &&
        tile->GetVisibilityCount(RTSPlayerSlot(player)) == 0)
        return false;
    if (!NeighboursExist(x, y) || !MayStandOn(*c, *tile)) return false;
    if (!c->IgnoresSlope() && !IsFlat(x, y, slopeTolerance)) return false;
    if (Blocked(player, classId, *tile, x, y, occupancyOption)) return false;
    // Applies even when skipPlayerChecks is set. A null player, or one that is not a ZVPlayer, has
    // no zones to test.
    if (const auto* own = dynamic_cast<const ZVPlayer*>(player); own != nullptr && own->IsInNoBuildZone(nullptr, x, y))
        return false;
    // Written only once every test has passed; on a refusal the caller's value stays as it was.
    if (occupied != nullptr) {
        std::vector<ZVComplexUnit*> movable;
        *occupied = ZVUUCollectMovableUnitsOnTile(player, classId, *tile, occupancyOption != 0, movable) ? 1 : 0;
    }
    return true;
}

bool ZVUUIsTilePlaceable(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y, bool skipPlayerChecks,
                         int32_t occupancyOption, bool checkExploration)
{
    const ZVMap* map = Map();
    // The grid is square, its side the map's width.
    if (tKeptAnswers != nullptr && map != nullptr && x >= 0 && y >= 0 && uint64_t(x) < map->GetWidth() &&
        uint64_t(y) < map->GetWidth()) {
        std::vector<uint8_t>& answers =
            tKeptAnswers->mByArguments[{player, classId, skipPlayerChecks, occupancyOption, checkExploration}];
        // The first use of a key fills the vector with 0, not asked yet. Later calls resize to the
        // same length and change nothing.
        answers.resize(size_t(map->GetWidth()) * size_t(map->GetWidth()));
        // Row by row: on a map 256 wide, tile (3, 2) is entry 2 * 256 + 3 = 515.
        uint8_t& answer = answers[size_t(y) * size_t(map->GetWidth()) + size_t(x)];
        if (answer == 0)
            answer = ZVUUCheckTilePlacement(player, nullptr, classId, x, y, skipPlayerChecks, occupancyOption, nullptr,
                                            checkExploration, kzvPlacementSlopeTolerance)
                         ? 2
                         : 1;
        return answer == 2;
    }
    // Taken without a search scope, and for coordinates off the grid, which have no entry in the
    // table.
    return ZVUUCheckTilePlacement(player, nullptr, classId, x, y, skipPlayerChecks, occupancyOption, nullptr,
                                  checkExploration, kzvPlacementSlopeTolerance);
}

bool ZVUUIsTilePlaceableForPlayer(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y,
                                  bool skipPlayerChecks)
{
    if (ZVUUIsTilePlaceable(player, classId, x, y, skipPlayerChecks, 0, gFreePlacementMode != 1)) return true;
    // The wall is looked for whatever the refusal's reason was, be it slope, exploration or a
    // no-build zone.
    return HoldsOwnWallOfClass(player, classId, x, y);
}

bool ZVUUCheckTilePlacementFree(const RTSPlayer* player, int32_t classId, const GE3DPoint& point, int32_t x,
                                int32_t y)
{
    bool anywhere = false;
    for (int32_t id : kAnywhereClasses) anywhere = anywhere || id == classId;
    if (!anywhere) {
        const ZVUnitClass* c = ZVGetUnitClass(classId);
        RTSTile* tile = TileAt(x, y);
        if (c == nullptr || tile == nullptr || !MayStandOn(*c, *tile)) return false;
        // Tolerance 0 here, against kzvPlacementSlopeTolerance in the full test, so a slope that
        // ordinary placement accepts may be refused.
        if (!c->IgnoresSlope() && !IsFlat(x, y, 0.0f)) return false;
        if (classId != kIgnoresOccupantsClass && Blocked(player, classId, *tile, x, y, 0)) return false;
        const ZVUUClassSpacing* spacing = ZVUUGetClassSpacing(classId);
        if (c->mTileSize <= 1 && (!c->IsBuilding() || c->mKind == kMobileBuildingKind) && spacing != nullptr &&
            spacing->mMode == 1 && !ZVUUIsClearOfSameClass(*c, point, x, y))
            return false;
    }
    // The classes that go anywhere are bound by this as well; it is the one test they undergo.
    return NeighboursExist(x, y);
}

ZVUUClassSpacing* ZVUUGetClassSpacing(int32_t classId)
{
    // One entry for each id from 0 to kzvMaxUnitClassId, hence the + 1. The vector is never
    // resized, so pointers handed out stay valid, and a change made through one is seen by all
    // later spacing tests.
    static std::vector<ZVUUClassSpacing> spacings(size_t(kzvMaxUnitClassId) + 1);
    return classId >= 0 && classId <= kzvMaxUnitClassId ? &spacings[size_t(classId)] : nullptr;
}

// Measures units of every class, not just the same one. Only the cell of (x, y) and the eight
// around it are searched, so a unit farther off goes unnoticed however large its radius. An empty
// grid counts as clear.
bool ZVUUIsClearOfSameClass(const ZVUnitClass& unitClass, const GE3DPoint& point, int32_t x, int32_t y)
{
    const ZVUUClassSpacing* spacing = ZVUUGetClassSpacing(unitClass.mId);
    const int32_t admitted = spacing != nullptr ? spacing->mNeighbourSet : -1;
    const ZVUnitGrid& grid = ZVGetUnitGrid();
    if (grid.GetRows() <= 0 || grid.GetColumns() <= 0) return true;
    int32_t row = 0, column = 0;
    grid.CellOf(x, y, row, column);
    const bool exempt = unitClass.IsInUnitSet(kSharedSpacingExemption);
    for (int32_t r = row - 1; r <= row + 1; ++r)
        for (int32_t k = column - 1; k <= column + 1; ++k) {
            const ZVUnitList* units = grid.GetCell(r, k);
            if (units == nullptr) continue;
            for (const ZVComplexUnit* u : *units) {
                const ZVUnitClass* other = u != nullptr ? u->GetClass() : nullptr;
                if (other == nullptr) continue;
                if (exempt && other->IsInUnitSet(kSharedSpacingExemption)) continue;
                const float dx = u->GetPosition3D().GetX() - point.GetX();
                const float dy = u->GetPosition3D().GetY() - point.GetY();
                // Radii 1 and 3 give a reach of 2. A unit off by (1, 1) has squared distance 2,
                // within 4, and is too near; one off by (2, 1) has 5 and is clear. A distance
                // equal to the reach is still too near.
                const float reach = (unitClass.GetRadius() + other->GetRadius()) * 0.5f;
                if (dx * dx + dy * dy > reach * reach) continue;
                // The sign test keeps -1, no admitted set, from being cast to a huge set number.
                if (admitted >= 0 && other->IsInUnitSet(uint32_t(admitted))) continue;
                return false;
            }
        }
    return true;
}

bool ZVUUIsTilePlaceableInMode(const RTSPlayer* player, int32_t classId, const GE3DPoint& point, int32_t x, int32_t y,
                               bool skipPlayerChecks, int32_t occupancyOption, bool checkExploration)
{
    // Free placement ignores the last three arguments and keeps no answers, as its result also
    // depends on the exact point.
    if (gFreePlacementMode == 1) return ZVUUCheckTilePlacementFree(player, classId, point, x, y);
    return ZVUUIsTilePlaceable(player, classId, x, y, skipPlayerChecks, occupancyOption, checkExploration);
}

bool ZVUUAreTileUnitsPassable(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y)
{
    RTSTile* tile = TileAt(x, y);
    if (tile == nullptr) return false;
    // For this class a null player is refused, and a revealed map makes no exception as it does in
    // the full test.
    if (classId == kSeesWhereItGoesClass &&
        (player == nullptr || tile->GetVisibilityCount(RTSPlayerSlot(player)) == 0))
        return false;
    ZVUnitList units;
    ZVUUCollectUnitsOnTile(x, y, units, true);
    for (const ZVComplexUnit* u : units)
        if (ZVUUGetPlacementBlockVerdict(*u, player, classId, false, false) == 2) return false;
    return true;
}

bool ZVUUIsBuildingPlaceable(const ZVUnitClass& unitClass, const RTSPlayer* player, int32_t x, int32_t y)
{
    const int32_t side = unitClass.mTileSize > 0 ? unitClass.mTileSize : 1;
    // The same corner serves every tile. The point matters only to the spacing test, which is
    // limited to footprints of at most 1, where the corner is the only tile.
    const GE3DPoint corner(float(x), float(y), 0.0f);
    for (int32_t tx = x; tx < x + side; ++tx)
        for (int32_t ty = y; ty < y + side; ++ty)
            if (TileAt(tx, ty) == nullptr ||
                !ZVUUIsTilePlaceableInMode(player, unitClass.mId, corner, tx, ty, false, 1, true))
                return false;
    return ZVUUIsOnShore(unitClass, x, y);
}

int32_t ZVUUCountLandTilesOnBorder(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (x1 < x0 || y1 < y0) return 0;
    int32_t land = 0;
    // A tile off the map adds nothing, so a border partly outside can still reach the needed count
    // with the tiles that exist.
    const auto count = [&](int32_t x, int32_t y) {
        const RTSTile* tile = TileAt(x, y);
        if (tile == nullptr) return;
        const uint32_t kind = tile->GetTerrainKind();
        if (kind != krtsKindDeepWater && kind != krtsKindShallowWater && kind != krtsKindCliff) ++land;
    };
    // Wide loop bounds: a rectangle reaching the top of the 32-bit range
    // ends there.
    for (int64_t x = x0; x <= x1; ++x) {
        count(int32_t(x), y0);
        // Skipped for a rectangle one row high, whose tiles would otherwise be counted twice.
        if (y1 != y0) count(int32_t(x), y1);
    }
    // The corners were counted with the rows, so the sides leave out y0 and y1. For 0 to 3 both
    // ways, the rows give 8 tiles and the sides 4, 12 in all.
    for (int64_t y = int64_t(y0) + 1; y < y1; ++y) {
        count(x0, int32_t(y));
        if (x1 != x0) count(x1, int32_t(y));
    }
    return land;
}

bool ZVUUIsOnShore(const ZVUnitClass& unitClass, int32_t x, int32_t y)
{
    constexpr uint32_t kShoreBuildingFlag = 44;
    if (!unitClass.mClassFlags.Test(kShoreBuildingFlag)) return true;
    const int64_t side = unitClass.mTileSize > 0 ? unitClass.mTileSize : 1;
    // The far corner must fit 32 bits before it is narrowed below.
    if (int64_t(x) + side > INT32_MAX || int64_t(y) + side > INT32_MAX) return false;
    // The far corner is x + side, not x + side - 1. A side of 4 at (10, 10) tests the border of 10
    // to 14 both ways, 16 tiles: the footprint's own first row and column, and those just past its
    // end.
    return ZVUUCountLandTilesOnBorder(x, y, x + int32_t(side), y + int32_t(side)) >= kzvShoreLandTiles;
}

namespace {

// Every tile of the rectangle passes; sides below 1 give none. The corner
// far from (x, y) is computed wide: a side near the limit of 32 bits cannot
// wrap round.
template <class Test>
bool EveryTileOf(int32_t x, int32_t y, int32_t width, int32_t height, Test test)
{
    if (width < 1 || height < 1) return false;
    const int64_t right = int64_t(x) + width, top = int64_t(y) + height;
    for (int64_t tx = x; tx < right; ++tx)
        for (int64_t ty = y; ty < top; ++ty) {
            // With x = 2147483640 and width 10, eight columns fit in 32 bits; the ninth refuses
            // the whole rectangle instead of wrapping to a negative tile.
            if (tx > INT32_MAX || ty > INT32_MAX || !test(int32_t(tx), int32_t(ty))) return false;
        }
    return true;
}

} // namespace

bool ZVUUIsRectPlaceable(const RTSPlayer* player, int32_t classId, int32_t x, int32_t y, int32_t width,
                         int32_t height, bool skipPlayerChecks, int32_t occupancyOption, bool checkExploration)
{
    return EveryTileOf(x, y, width, height, [&](int32_t tx, int32_t ty) {
        return ZVUUIsTilePlaceable(player, classId, tx, ty, skipPlayerChecks, occupancyOption, checkExploration);
    });
}

bool ZVUUArePointsPlaceable(const ZVComplexUnit& unit, int32_t classId, int32_t x, int32_t y, int32_t width,
                            int32_t height, bool skipPlayerChecks, int32_t occupancyOption, bool checkExploration)
{
    return EveryTileOf(x, y, width, height, [&](int32_t tx, int32_t ty) {
        // Asks the full test directly: the kept answers have no builder in their key, and reach
        // depends on where this unit stands.
        return ZVUUCheckTilePlacement(unit.GetOwner(), &unit, classId, tx, ty, skipPlayerChecks, occupancyOption,
                                      nullptr, checkExploration, kzvPlacementSlopeTolerance);
    });
}

void ZVUUSetMoveAwayHandler(ZVMoveAwayHandler handler) { gMoveAway = handler; }

void ZVUUClearFootprint(ZVComplexUnit* unit, const ZVUnitClass& unitClass, const RTSPlayer* player, int32_t x,
                        int32_t y, bool strict)
{
    ZVTileList tiles;
    // With a unit given, its own footprint and tile are used and x and y are ignored.
    if (unit != nullptr) {
        ZVUUCollectUnitFootprintTiles(*unit, tiles, true, false);
    } else {
        const int32_t side = unitClass.mTileSize > 0 ? unitClass.mTileSize : 1;
        // Integer halving sets the corner: around (10, 10) a side of 3 starts at 9 and a side of 4
        // at 8, so an even square reaches one tile farther toward the lower coordinates.
        ZVUUCollectClassSquareTiles(unitClass, x - side / 2, y - side / 2, true, tiles);
    }
    const int32_t tileX = unit != nullptr ? unit->GetTileX() : x, tileY = unit != nullptr ? unit->GetTileY() : y;
    ZVUnitList standing;
    ZVUUCollectUnitsOnTiles(tiles, standing);
    for (ZVComplexUnit* other : standing) {
        const ZVUnitClass* c = other->GetClass();
        if (other == unit || c == nullptr) continue;
        const bool alwaysAsked = c->mCategory == kAlwaysAskedCategory;
        if (!strict && !alwaysAsked) {
            // Units of other owners are passed over unless the stance toward them is 0.
            if (other->GetOwner() != player && ZVGetStance(player, other->GetOwner()) != 0) continue;
            const int32_t state = other->GetStateCode();
            if (state != kzvStateIdle && state != kAboutToIdleStates[0] && state != kAboutToIdleStates[1]) continue;
        }
        // Stands outside the block above so that it also holds for strict clearing and for the
        // category that is always asked.
        if (c->mKind == 3 && other->mPosition.GetZ() > 0.0f) continue; // an aircraft in the air
        if (gMoveAway != nullptr) gMoveAway(*other, player, unitClass, tileX, tileY, strict);
    }
}
