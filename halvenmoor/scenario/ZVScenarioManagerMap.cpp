// The scenario manager's view of the map and the units: regions and towns
// for the areas, the unit tests the objects filter with.

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVSMMarkers.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// The scenario code keeps tiles as 32-bit pairs while the map code takes points of long; this and
// TileOf convert at that border.
U2DPoint<long> PointOf(ZVSMTile t) { return U2DPoint<long>(long(t.x), long(t.y)); }
ZVSMTile TileOf(const U2DPoint<long>& p) { return {int32_t(p.x), int32_t(p.y)}; }

uint16_t RegionAt(ZVSMTile t)
{
    // Negative coordinates are answered here with 0, the value the callers take as no region.
    if (t.x < 0 || t.y < 0) return 0;
    return gAIContinentManager.GetRegionIDAt(long(t.x), long(t.y));
}

// The unit that stands for this one on the map: its carrier, else itself.
const ZVComplexUnit* HolderOf(const ZVUnit& unit)
{
    const ZVComplexUnit* full = unit.GetComplexUnit();
    // A unit may return no complex unit and still be one itself, so the cast is tried before
    // giving up.
    if (full == nullptr) full = dynamic_cast<const ZVComplexUnit*>(&unit);
    if (full == nullptr) return nullptr;
    const ZVComplexUnit* carrier = full->mHolder.Get();
    // One step is followed: if the carrier is itself carried, the result is still the direct
    // carrier.
    return carrier != nullptr ? carrier : full;
}

} // namespace

bool ZVScenarioManager::AreInOneRegion(ZVSMTile a, ZVSMTile b) const
{
    // Region 0 is no region (off the map, or no analysis yet): it holds
    // no tile.
    const uint16_t id = RegionAt(a);
    // The test against 0 is needed because two tiles that both lie off the map would otherwise
    // compare as equal.
    return id != 0 && id == RegionAt(b);
}

void ZVScenarioManager::GetRegionTiles(ZVSMTile anchor, std::vector<ZVSMTile>& out) const
{
    const uint16_t id = RegionAt(anchor);
    // An anchor without a region adds nothing, and what the caller already has in the list stays.
    if (id == 0) return;
    std::vector<U2DPoint<long>> tiles;
    gAIContinentManager.GetRegionTiles(id, tiles);
    out.reserve(out.size() + tiles.size());
    for (const U2DPoint<long>& p : tiles) out.push_back(TileOf(p));
}

void ZVScenarioManager::GetRegionCenter(ZVSMTile anchor, ZVSMTile& out) const
{
    U2DPoint<long> centre;
    gAIContinentManager.GetRegionCenter(RegionAt(anchor), centre);
    out = TileOf(centre);
}

// Collects the towns whose hull contains the anchor, from the highest player number down and from
// each player's last town to the first. The order matters to GetTownCenter, which uses the first
// entry. The pointers refer to towns owned by the players.
std::vector<const ZVTown*> ZVScenarioManager::TownsAt(ZVSMTile anchor) const
{
    std::vector<const ZVTown*> towns;
    const ZVWorld& world = GetWorld();
    // The test is made before the decrement, so four players are visited as 3, 2, 1 and player 0
    // is left out. With a count of 0 or 1 the loop does not run.
    for (uint32_t p = world.GetPlayerCount(); p-- > 1;) {
        const auto* player = dynamic_cast<const ZVPlayer*>(world.GetPlayer(p));
        if (player == nullptr) continue;
        for (size_t i = player->mTowns.size(); i-- > 0;) {
            const ZVTown* town = player->mTowns[i].get();
            if (town != nullptr && town->GetHull().Contains(PointOf(anchor))) towns.push_back(town);
        }
    }
    return towns;
}

// True if one town holds both tiles. Where towns overlap at the anchor, a match with any of them
// is enough.
bool ZVScenarioManager::IsInTownOf(ZVSMTile anchor, ZVSMTile tile) const
{
    const std::vector<const ZVTown*> towns = TownsAt(anchor);
    for (size_t i = towns.size(); i-- > 0;)
        if (towns[i]->GetHull().Contains(PointOf(tile))) return true;
    return false;
}

void ZVScenarioManager::GetTownTiles(ZVSMTile anchor, std::vector<ZVSMTile>& out) const
{
    const std::vector<const ZVTown*> towns = TownsAt(anchor);
    // Walking the result backwards undoes the order of TownsAt, so tiles come out by rising player
    // number. Nothing here removes duplicates, so a tile listed by two towns is added twice.
    for (size_t i = towns.size(); i-- > 0;) {
        std::vector<U2DPoint<long>> tiles;
        towns[i]->GetTiles().BuildPointList(tiles, 1);
        for (const U2DPoint<long>& p : tiles) out.push_back(TileOf(p));
    }
}

void ZVScenarioManager::GetTownCenter(ZVSMTile anchor, ZVSMTile& out) const
{
    const std::vector<const ZVTown*> towns = TownsAt(anchor);
    // Without a town the anchor itself is the answer, so the output is set in either case.
    out = towns.empty() ? anchor : TileOf(towns.front()->GetHull().GetCenter());
}

// A unit that is not carried is its own holder and passes at once. The result is false only when a
// carrier stands on a different tile. A unit with no holder to compare counts as being in place.
bool ZVScenarioManager::IsUnitOnItsHolder(const RTSUnit& unit) const
{
    const auto* u = dynamic_cast<const ZVUnit*>(&unit);
    const ZVComplexUnit* holder = u != nullptr ? HolderOf(*u) : nullptr;
    if (holder == nullptr) return true;
    return unit.GetTileX() == holder->GetTileX() && unit.GetTileY() == holder->GetTileY();
}

bool ZVScenarioManager::CountsDeadUnit(const ZVUnit& unit) const
{
    const ZVUnitClass* c = unit.GetClass();
    // A unit without a class is not counted; otherwise both the class category and the unit's
    // resource type must fit.
    return c != nullptr && c->mCategory == 1 && unit.mResourceType != 0;
}

// Asks about the carrier for a carried unit, so cargo counts as being removed as soon as its
// carrier is queued.
bool ZVScenarioManager::IsHolderBeingRemoved(const ZVUnit& unit) const
{
    const ZVComplexUnit* holder = HolderOf(unit);
    return holder != nullptr && holder->GetIsQueuedForRemoval();
}

bool ZVScenarioManager::GetHolderState(const ZVUnit& unit, int32_t& state) const
{
    const ZVComplexUnit* holder = HolderOf(unit);
    // The state is written on failure too, as 0, so callers must go by the return value.
    state = holder != nullptr ? int32_t(ZVSMStateCodeOf(*holder)) : 0;
    return holder != nullptr;
}

bool ZVScenarioManager::IsSelectedBy(const ZVUnit& unit, int32_t number) const
{
    // The sign is tested before the conversion, since -1 would turn into a very large player
    // number.
    const auto* player = number < 0 ? nullptr : dynamic_cast<const ZVPlayer*>(GetWorld().GetPlayer(uint32_t(number)));
    if (player == nullptr) return false;
    // The selected object is compared with the unit itself, while the selection below is searched
    // for its holder. A carried unit therefore counts as selected when its carrier is.
    if (player->GetSelectedObject() == &unit) return true;
    const ZVComplexUnit* holder = HolderOf(unit);
    // HasOrders is asked first, so GetOrders is not called on a player without them.
    return holder != nullptr && player->HasOrders() && player->GetOrders().GetSelection().ContainsUnit(holder);
}

bool ZVScenarioManager::IsVisibleTo(const ZVUnit& unit, int32_t number) const
{
    const RTSPlayer* player = number < 0 ? nullptr : GetWorld().GetPlayer(uint32_t(number));
    // Visibility is judged on the unit itself and not on its carrier, unlike the selection and
    // state tests.
    const ZVComplexUnit* full = unit.GetComplexUnit();
    if (full == nullptr) full = dynamic_cast<const ZVComplexUnit*>(&unit);
    return player != nullptr && full != nullptr && ZVUUIsUnitVisibleToPlayer(*full, player, 0);
}

// ---------------------------------------------------------------------------
// Unit classes the scenario creates

void ZVScenarioManager::AcquireClassMedia(int32_t number, int32_t classId)
{
    if (auto* player = number < 0 ? nullptr : dynamic_cast<ZVPlayer*>(GetWorld().GetPlayer(uint32_t(number))))
        player->AcquireUnitClassMedia(classId);
}

void ZVScenarioManager::ReleaseClassMedia(int32_t number, int32_t classId)
{
    if (auto* player = number < 0 ? nullptr : dynamic_cast<ZVPlayer*>(GetWorld().GetPlayer(uint32_t(number))))
        player->ReleaseUnitClassMedia(classId);
}

// Has each known player acquire the media of the unit classes that the triggers' effects may
// create for it. It can be called again, because it first gives back what the previous call
// acquired.
void ZVScenarioManager::PreloadUnitClasses()
{
    // With the editor open nothing is released or acquired, and the record stays as it was.
    if (sIsEditorOpen != nullptr && sIsEditorOpen()) return;
    for (const auto& [player, classId] : mLoadedUnitClasses) ReleaseClassMedia(int32_t(player), int32_t(classId));
    mLoadedUnitClasses.clear();
    for (const auto& trigger : mTriggers) {
        if (trigger == nullptr) continue;
        for (uint32_t i = 0; i < trigger->GetEffectCount(); ++i) {
            const ZVSMEffect* e = GetEffect(trigger->GetEffectWrapper(i)->mEffect);
            // Of the effects, just those of the object family with object kind 0 are considered
            // here.
            if (e == nullptr || e->mFamily != ZVSMEffect::kObject || e->mObjectKind != 0) continue;
            const ZVSMObject* o = GetObject(e->mTargetObject);
            // An object already resolved, or one that names no class, gives nothing to load.
            if (o == nullptr || o->mResolved != 0 || o->mUnitClass == 0) continue;
            if (ZVGetUnitClass(int32_t(o->mUnitClass)) == nullptr) continue;
            // A selector that picks a player at random names no known player
            // before play, and preloading draws nothing from the game's
            // generator (a loaded game starts again without changing it).
            if (o->mOwners == 1 || o->mOwners == 2 || o->mOwners == 5 || o->mOwners == 6) continue;
            std::vector<int32_t> players;
            GetPlayersOfSelector(o->mOwners, &players, false);
            // The media is acquired per player, so a selector that yields no player or several is
            // passed over.
            if (players.size() != 1 || players.front() < 0) continue;
            AcquireClassMedia(players.front(), int32_t(o->mUnitClass));
            // Recorded even if the same pair is there already: two acquisitions leave two entries,
            // and the next call releases both.
            mLoadedUnitClasses.emplace_back(uint32_t(players.front()), o->mUnitClass);
        }
    }
}

// ---------------------------------------------------------------------------
// Placement

void ZVScenarioManager::GetMapDiamond(int32_t& w, int32_t& h) const
{
    const RTSMap* map = GetWorld().GetMap();
    w = map != nullptr ? int32_t(map->GetSizeX()) : 0;
    h = map != nullptr ? int32_t(map->GetSizeY()) : 0;
}

bool ZVScenarioManager::IsPlaceable(int32_t classId, int32_t x, int32_t y, int32_t side) const
{
    // The single side is passed as both width and height, so the tested area is a square. Without
    // a map nothing is placeable.
    return GetWorld().GetMap() != nullptr && ZVUUIsRectPlaceable(nullptr, classId, x, y, side, side, true, 0, false);
}

int32_t ZVScenarioManager::GetTerrainKind(int32_t x, int32_t y) const
{
    const RTSMap* map = GetWorld().GetMap();
    // Negative coordinates must be caught before the cast to unsigned, where -1 would become a
    // huge index. The result -1 stands for no map or no tile.
    const RTSTile* tile = map != nullptr && x >= 0 && y >= 0 ? map->GetTileAt((unsigned long)x, (unsigned long)y) : nullptr;
    return tile != nullptr ? int32_t(tile->GetTerrainKind()) : -1;
}

// Tiles are added behind those already in the output, so a caller wanting just this circle passes
// an empty list.
void ZVScenarioManager::GetTilesInRadius(float x, float y, float radius, std::vector<ZVSMTile>& out) const
{
    ZVTileList list;
    ZVUUCollectTilesInRadius(x, y, radius, list);
    for (const ZVTilePoint& p : list) out.push_back({p.x, p.y});
}

void ZVScenarioManager::GetTilesAroundSquare(int32_t x, int32_t y, int32_t side, std::vector<ZVSMTile>& out) const
{
    ZVTileList list;
    ZVUUCollectTilesAroundSquare(x, y, side, list);
    // Works on the same list as the call before it, and the output is filled once both have run.
    ZVUUListTilesAroundSquareWithCorners(true, x, y, side, list);
    for (const ZVTilePoint& p : list) out.push_back({p.x, p.y});
}
