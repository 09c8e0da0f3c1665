// Units made by their class: a simple or full unit for a player, placed on
// the terrain and turned by the class's rules, its site levelled, its strip
// units made, queued for the world or kept detached, and its first values.

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVTerrainChangeHooks.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/RTSUnitOrder.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr float kPi = 3.14159265f;
// Radians in one degree; the class's yaw ranges are whole degrees.
constexpr float kDegree = 0.017453292f;
constexpr int32_t kStripClass = 240;
constexpr int32_t kUnlevelledBuilding = 359;
constexpr int32_t kStateIdle = 5000;
constexpr uint32_t kUnitTimerZone = 24;

ZVMap* WorldMap() { return ZVGetUnitServices().mMap; }

// Nearest tile, with whole coordinates at tile centres: 2.4 gives 2, 2.5 gives 3 and -0.6 gives
// -1.
int32_t TileOf(float c) { return int32_t(std::floor(c + 0.5f)); }

// The terrain's tilt under a placement, for classes that follow it.
void TerrainTilt(const ZVUnitClass& c, const ZVMap* map, const GETransformation& t, float& pitch, float& roll)
{
    // Level is the answer without a map and for each axis the class does not follow. The placement
    // must already hold its position and yaw when it is passed in.
    pitch = roll = 0.0f;
    if (map == nullptr) return;
    if (c.mFollowsTerrainPitch != 0) pitch = map->GetTerrainRollAt(t, 0.65f);
    if (c.mFollowsTerrainRoll != 0) roll = map->GetTerrainPitchAt(t, 0.65f);
}

float RandomYaw(int32_t range) { return float(ZVUnitClass::RandomBetween(-range, range)) * kDegree; }

// Null for an owner that is not a game player; callers then leave out the preload checks.
ZVPlayer* AsGamePlayer(RTSPlayer* p) { return dynamic_cast<ZVPlayer*>(p); }

// The first unit of the map tile under a point belongs to this class and to
// another player: the new building shares a site and levels nothing.
bool SiteHeldByOther(const ZVUnitClass& c, const ZVMap* map, int32_t tileX, int32_t tileY, uint32_t playerIndex)
{
    const RTSTile* tile = map != nullptr ? map->GetTileAt((unsigned long)tileX, (unsigned long)tileY) : nullptr;
    const RTSTUnitList* first = tile != nullptr ? tile->GetUnitList() : nullptr;
    const auto* unit = first != nullptr ? dynamic_cast<const ZVUnit*>(first->mUnit) : nullptr;
    // Classes are compared by address, so it must be the very same class object.
    if (unit == nullptr || unit->GetClass() != &c) return false;
    const RTSPlayer* owner = unit->GetOwner();
    // A unit without an owner, or one of the same player, does not make the site shared.
    return owner != nullptr && owner->GetPlayerIndex() != playerIndex;
}

void CreationEffects(ZVUnit& unit, uint32_t event, bool ownerOnly, bool keep)
{
    // Without the hook units are made just the same, only with no effects.
    auto create = ZVGetCombatServices().mCreateEvent;
    if (create == nullptr) return;
    ZVEventCall call;
    call.mEvent = event;
    call.mOwnerOnlySound = ownerOnly;
    call.mKeep = keep;
    create(unit, call);
}

// The owner's pending list takes a reference of its own.
void KeepPending(RTSPlayer& owner, ZVUnit& unit)
{
    // This reference keeps the unit alive after its maker drops its own, which is why the create
    // functions can return a plain pointer.
    unit.Reference();
    owner.AppendPendingUnit(unit);
}

// A building's site: levelled under it (its placement takes the level's
// height) unless the tile already holds another player's unit of the class.
// True when the new building has a site of its own.
bool LevelSite(ZVUnitClass& c, ZVMap* map, GETransformation& where, GE3DPoint& at, uint32_t playerIndex)
{
    // False means there is no site to care for: not a building, class 359, or a tile already
    // shared. True does not promise that the ground was changed, since it is also the answer
    // without a map or when the levelling declines.
    if (!c.IsBuilding() || c.mId == kUnlevelledBuilding) return false;
    const int32_t tx = TileOf(at.GetX()), ty = TileOf(at.GetY());
    if (SiteHeldByOther(c, map, tx, ty, playerIndex)) return false;
    float height = 0.0f;
    if (map != nullptr && c.LevelGroundUnderBuilding(*map, where, tx, ty, height)) {
        // The new height goes into both the point and the placement, so the caller's two copies
        // stay in step.
        at.SetZ(height);
        where.SetPosition(at);
    }
    return true;
}

// A full unit of the class at the placement, made and initialised, facing
// as given; null when none could be made.
ZVComplexUnit* MakeFullUnit(ZVUnitClass& c, const GETransformation& where, RTSPlayer* owner, bool deferMedia,
                            const GEOrientation& facing)
{
    // The number of goal queues depends on the class and is settled at creation.
    ZVComplexUnit* full = ZVComplexUnit::Create(&c, where, owner, ZVComplexUnit::GetGoalQueueCountFor(&c));
    if (full == nullptr) return nullptr;
    full->AcquireClassMedia(deferMedia);
    c.InitializeNewUnit(*full);
    // Classes with flag 53 have the terrain fitted to them, which needs the finished and
    // initialised unit.
    if (c.mClassFlags.Test(53)) c.FitTerrainToUnit(*full, true);
    full->SetOrientation(facing, true);
    // Counted only once the unit exists, so a failed creation leaves the count alone. Simple units
    // are counted by CreateSimpleUnit instead.
    c.AddMediaUse();
    return full;
}

} // namespace

// Makes a unit on a tile and queues it for the world. Null means there is no such player or the
// unit could not be made, and then nothing was queued. The caller gets no reference of its own
// with the pointer.
ZVUnit* ZVUnitClass::CreateUnit(int32_t tileX, int32_t tileY, uint32_t playerIndex, bool deferMedia, ZVUnit* hint,
                                float yaw)
{
    RTSPlayer* owner = gWorld.GetPlayer(playerIndex);
    if (owner == nullptr) return nullptr;
    ZVMap* map = WorldMap();
    ZVPlayer* player = AsGamePlayer(owner);
    float x = float(tileX), y = float(tileY);
    const bool editor = ZVGetUnitServices().mEditorMode;
    if (!IsBuilding() && !editor && player != nullptr) player->CheckUnitClassButtonsPreloaded(mId);

    ZVUnit* unit = nullptr;
    bool site = false;
    if (mHasMovementModel == 0) {
        // A large simple object of player 0 placed on a building is moved to the middle of its own
        // footprint: at tile 10, size 2 gives 10.5 and size 3 gives 11. Sizes above 3 all move by
        // 1.5.
        if (mKind == 0 && playerIndex == 0 && mTileSize > 1 && map != nullptr) {
            const RTSTile* tile = map->GetTileAt((unsigned long)tileX, (unsigned long)tileY);
            const RTSTUnitList* first = tile != nullptr ? tile->GetUnitList() : nullptr;
            const auto* there = first != nullptr ? dynamic_cast<const ZVUnit*>(first->mUnit) : nullptr;
            if (there != nullptr && there->GetClass() != nullptr && there->GetClass()->IsBuilding()) {
                const float shift = mTileSize == 2 ? 0.5f : mTileSize == 3 ? 1.0f : 1.5f;
                x += shift;
                y += shift;
            }
        }
        unit = ZVUnit::CreateSimpleUnit(this, x, y, owner); // counts the media use
        if (unit == nullptr) return nullptr;
        unit->AcquireClassMedia(deferMedia);
        InitializeNewSimpleUnit(*unit);
    } else {
        GETransformation where;
        GE3DPoint at(x, y, 0.0f);
        if (map != nullptr) map->SnapPointToTerrain(at);
        where.SetPosition(at);
        float pitch = 0.0f, roll = 0.0f;
        // Movable units all start with the same facing, while a building takes the yaw it was
        // given plus its class's random turn.
        if (!IsBuilding())
            yaw = kPi; // the argument is not used
        else if (mRandomYawRange != 0)
            yaw += RandomYaw(mRandomYawRange);
        // The ground's tilt along the unit's own axes.
        where.SetOrientationYPR(yaw, 0.0f, 0.0f);
        where.SetPosition(at);
        // The tilt depends on the facing, so the yaw is set alone first, the ground is sampled,
        // and only then is the full orientation built.
        TerrainTilt(*this, map, where, pitch, roll);
        where.SetOrientationYPR(yaw, pitch, roll);
        where.SetPosition(at);
        // Levelled before the unit is made, so that it is created at the final height.
        site = LevelSite(*this, map, where, at, playerIndex);
        ZVComplexUnit* full = MakeFullUnit(*this, where, owner, deferMedia, GEOrientation(yaw, pitch, roll));
        if (full == nullptr) return nullptr;
        unit = full;
    }
    if (!deferMedia && player != nullptr) player->CheckUnitClassPreloaded(mId);
    // Has to come before the release at the end, or that release could drop the last reference.
    KeepPending(*owner, *unit);
    gWorld.QueueNewUnit(*unit, hint);
    ZVComplexUnit* full = unit->GetComplexUnit();
    // Strip units go with full units of category 1 buildings only, at the height the building
    // finally stands on.
    if (IsBuildingOfCategory1() && full != nullptr)
        CreateStripUnits(*full, owner, full->mLocation.GetZ(), deferMedia, site);
    if (!deferMedia) {
        CreationEffects(*unit, 6, false, true);
        if (map != nullptr) CreationEffects(*unit, 29, false, true);
    }
    // The timer starts only for a class with a duration and a unit whose construction is complete.
    if (full != nullptr && mTimerDurationMs > 0 && full->mConstructionComplete != 0) CreateUnitTimerZone(*full);
    unit->ReleaseReference();
    return unit;
}

// Unlike CreateUnit it takes the placement as it comes: the point is not snapped to the terrain
// and no tilt is sampled.
ZVUnit* ZVUnitClass::CreateUnitAtTransformation(const GETransformation& where, uint32_t playerIndex, bool deferMedia,
                                                ZVUnit* hint)
{
    RTSPlayer* owner = gWorld.GetPlayer(playerIndex);
    if (owner == nullptr) return nullptr;
    ZVMap* map = WorldMap();
    ZVPlayer* player = AsGamePlayer(owner);
    GE3DPoint at = where.GetPosition();
    float yaw = where.GetYaw();
    GETransformation placed = where;
    const bool editor = ZVGetUnitServices().mEditorMode;
    // Buildings, and all units in the editor, are set upright with an optional random turn.
    // Classes 359 and 1781 keep the given placement.
    if ((IsBuilding() || editor) && mId != kUnlevelledBuilding && mId != 1781) {
        if (mRandomYawRange != 0) yaw += RandomYaw(mRandomYawRange);
        placed.SetOrientationYPR(yaw, 0.0f, 0.0f);
        placed.SetPosition(at);
    } else if (player != nullptr) {
        player->CheckUnitClassButtonsPreloaded(mId);
    }

    ZVUnit* unit = nullptr;
    bool site = false;
    if (mHasMovementModel == 0) {
        unit = ZVUnit::CreateSimpleUnit(this, at.GetX(), at.GetY(), owner);
        if (unit == nullptr) return nullptr;
        unit->AcquireClassMedia(deferMedia);
        InitializeNewSimpleUnit(*unit);
        // A simple unit has no orientation set here, only this heading.
        unit->mHeading = yaw;
    } else {
        site = LevelSite(*this, map, placed, at, playerIndex);
        // Only the yaw goes into the final facing, so any pitch or roll in the given placement
        // does not last.
        ZVComplexUnit* full = MakeFullUnit(*this, placed, owner, deferMedia, GEOrientation(yaw, 0.0f, 0.0f));
        if (full == nullptr) return nullptr;
        unit = full;
    }
    if (!deferMedia && player != nullptr) player->CheckUnitClassPreloaded(mId);
    KeepPending(*owner, *unit);
    gWorld.QueueNewUnit(*unit, hint);
    ZVComplexUnit* full = unit->GetComplexUnit();
    if (IsBuildingOfCategory1() && full != nullptr) {
        const float height = full->mLocation.GetZ();
        CreateStripUnits(*full, owner, height, deferMedia, site);
        // Only a building with a site of its own passes its height on to adjoining strips; on a
        // shared site the ground is left alone.
        if (site) {
            std::vector<ZVComplexUnit*> done;
            LevelAdjoiningStripBuildings(*full, height, done);
        }
    }
    if (!deferMedia) {
        CreationEffects(*unit, 6, false, true);
        if (map != nullptr) CreationEffects(*unit, 29, false, true);
        // The placing sound is limited to the owner when that owner is the local player.
        const bool local = player != nullptr && player->IsLocalPlayer();
        CreationEffects(*unit, 122, local, mHasMovementModel != 0);
    }
    if (full != nullptr && mTimerDurationMs > 0 && full->mConstructionComplete != 0) CreateUnitTimerZone(*full);
    unit->ReleaseReference();
    return unit;
}

// The short form: a full unit exactly where asked, queued, but without levelling, strip units,
// creation effects or timer zone.
ZVComplexUnit* ZVUnitClass::CreateFullUnitAtTransformation(const GETransformation& where, uint32_t playerIndex)
{
    RTSPlayer* owner = gWorld.GetPlayer(playerIndex);
    if (owner == nullptr) return nullptr;
    ZVComplexUnit* full = MakeFullUnit(*this, where, owner, false, GEOrientation(where.GetYaw(), 0.0f, 0.0f));
    if (full == nullptr) return nullptr;
    KeepPending(*owner, *full);
    gWorld.QueueNewUnit(*full, nullptr);
    full->ReleaseReference();
    return full;
}

namespace {

// The shared body of the two detached forms: tile (tx, ty) for the
// levelling and a simple unit's tile, (x, y) for the unit.
ZVUnit* CreateDetached(ZVUnitClass& c, RTSPlayer* owner, float x, float y, int32_t tx, int32_t ty, ZVMap* map,
                       float yaw, bool alwaysRandomYaw)
{
    // The unit is not queued for the world. The caller receives the maker's reference and must
    // release it; the pending list holds another.
    if (owner == nullptr) return nullptr;
    ZVUnit* unit = nullptr;
    if (c.mHasMovementModel == 0) {
        unit = ZVUnit::CreateSimpleUnit(&c, x, y, owner); // counts the media use
        if (unit == nullptr) return nullptr;
        // Without a map the unit is left without its first values, and the full form below follows
        // the same rule.
        if (map != nullptr) {
            c.InitializeNewSimpleUnit(*unit);
            // On a map other than the world's, the simple unit is moved there explicitly, at the
            // height of that map's ground.
            if (map != WorldMap()) {
                GE3DPoint at(x, y, 0.0f);
                map->SnapPointToTerrain(at);
                unit->MoveOnMap(tx, ty, at.GetX(), at.GetY(), at.GetZ(), false);
            }
        }
    } else {
        GE3DPoint at(x, y, 0.0f);
        GETransformation where;
        float pitch = 0.0f, roll = 0.0f;
        if (map != nullptr) {
            map->SnapPointToTerrain(at);
            where.SetPosition(at);
            if (!c.IsBuilding()) {
                where.SetOrientationYPR(yaw, 0.0f, 0.0f);
                where.SetPosition(at);
                TerrainTilt(c, map, where, pitch, roll);
            } else if (c.mRandomYawRange != 0 && (alwaysRandomYaw || yaw == 0.0f)) {
                // The random turn replaces the yaw instead of adding to it. The tile form draws
                // one only for a yaw of 0, so a chosen facing is kept; the point form always
                // draws.
                yaw = RandomYaw(c.mRandomYawRange);
                where.SetOrientationYPR(yaw, 0.0f, 0.0f);
                where.SetPosition(at);
                TerrainTilt(c, map, where, pitch, roll);
            }
            where.SetOrientationYPR(yaw, pitch, roll);
            where.SetPosition(at);
            float height = 0.0f;
            // The return value alone decides whether the height is taken over; the test for a
            // shared site belongs to LevelSite and is not made here.
            if (c.LevelGroundUnderBuilding(*map, where, tx, ty, height)) {
                at.SetZ(height);
                where.SetPosition(at);
            }
        } else {
            where.SetOrientationYPR(yaw, 0.0f, 0.0f);
            where.SetPosition(at);
        }
        ZVComplexUnit* full = ZVComplexUnit::Create(&c, where, owner, ZVComplexUnit::GetGoalQueueCountFor(&c));
        if (full == nullptr) return nullptr;
        // The orientation is in place before the first values are set and the initial state is
        // entered.
        full->SetOrientation(GEOrientation(yaw, pitch, roll), true);
        if (map != nullptr) c.InitializeNewUnit(*full);
        c.AddMediaUse();
        unit = full;
    }
    KeepPending(*owner, *unit);
    return unit;
}

} // namespace

ZVUnit* ZVUnitClass::CreateDetachedUnit(RTSPlayer* owner, int32_t tileX, int32_t tileY, ZVMap* map, float yaw)
{
    ZVUnit* unit = CreateDetached(*this, owner, float(tileX), float(tileY), tileX, tileY, map, yaw, false);
    // The pending list's reference keeps the unit alive, so the returned pointer is not the
    // caller's to release.
    if (unit != nullptr) unit->ReleaseReference();
    return unit;
}

ZVUnit* ZVUnitClass::CreateDetachedUnitAtPoint(RTSPlayer* owner, float x, float y, ZVMap* map, float yaw)
{
    // Signed coordinates would put a point left of the map on it: the tile
    // is that of the distance from the edge.
    const int32_t tx = int32_t(std::floor(std::fabs(x) + 0.5f)), ty = int32_t(std::floor(std::fabs(y) + 0.5f));
    // The unit itself gets the signed point; only the tile is mirrored. An x of -3.2 gives tile 3.
    ZVUnit* unit = CreateDetached(*this, owner, x, y, tx, ty, map, yaw, true);
    if (unit == nullptr) return nullptr;
    // Full units of kinds 10 and 27 are put at height 0, whatever the ground gave them.
    if (ZVComplexUnit* full = unit->GetComplexUnit(); full != nullptr && (mKind == 10 || mKind == 27)) {
        GE3DPoint at = full->mLocation.GetPosition();
        at.SetZ(0.0f);
        full->SetPosition(at, false);
    }
    unit->ReleaseReference();
    return unit;
}

// Gives a unit its starting values and puts it in its first state. Several fields are written only
// when they differ from the wanted value.
void ZVUnitClass::InitializeNewUnit(ZVComplexUnit& unit)
{
    if (unit.mCombat.mHealSearchCountdown != mHealSearchInterval) unit.mCombat.mHealSearchCountdown = mHealSearchInterval;
    const int32_t most = unit.GetMaxHitPoints();
    if (unit.mHitPoints != most) unit.SetHitPoints(most, true);
    // Kept equal to the hit points, or condition 5000 would report a loss on a unit that was never
    // hit.
    if (unit.mPreviousHitPoints != most) unit.mPreviousHitPoints = most;
    unit.SetVelocity(0.0f);
    const ZVUnitClassUpgrade* stats = unit.GetStats();
    // The unit's upgraded stats take precedence over the class's figure.
    const int32_t maxMana = stats != nullptr ? stats->mMaxMana : mMaxMana;
    // Rounded down: a share of 0.25 of 150 gives 37.
    const int32_t mana = int32_t(std::floor(mStartingManaShare * float(maxMana)));
    if (unit.mAbilityPoints != mana) unit.mAbilityPoints = mana;
    // Class 797 starts empty whatever its class figure says.
    const int32_t ammunition = mId == 797 ? 0 : mAmmunition;
    if (unit.mAmmunition != ammunition) unit.mAmmunition = ammunition;
    // A pointer to the class's record and not a copy: units share it, and a change made through
    // one would show in all of them.
    if (unit.mBehavior != &mBehaviour) unit.mBehavior = &mBehaviour;
    // The state is set first, because EnterState then acts on the unit in that state.
    unit.SetState(kStateIdle);
    EnterState(unit);
    // A new building starts with its class's resource (a farm's food).
    if (IsBuilding()) {
        unit.mResourceType = mResourceType;
        // With resource type 0 the amount is left as it was.
        if (mResourceType != 0) unit.mResourceAmount = mResourceAmount;
    }
}

// Lists a unit in the map's regions, grid and influence, and remembers where in its entry. That
// entry is what ZVLeaveUnitRegions works from, so the two must stay in step.
void ZVEnterUnitRegions(ZVComplexUnit& root, ZVMap& map, int32_t x, int32_t y, int32_t side)
{
    // A side of 0 would make the last tile lie before the first.
    side = std::max(side, 1);
    ZVComplexUnit::RegionEntry& entry = root.mRegionEntry;
    // Nothing moved, so the regions and the grid are left alone and only the influence is
    // refreshed.
    if (entry.map == &map && entry.x == x && entry.y == y && entry.side == side) {
        // Still where it was listed; its owner or class may have changed.
        ZVEnterInfluence(root, x, y);
        return;
    }
    // The old listing has to go before the entry is overwritten, since only the entry knows where
    // it was.
    ZVLeaveUnitRegions(root);
    if (RTSRegionTable<ZVComplexUnit*>* regions = map.GetUnitRegions()) {
        // Every region the footprint meets lists the unit once, in rising id
        // order (not the order of entry, which a loaded game does not repeat).
        const int32_t size = regions->GetRegionSize();
        // Whole division gives the first and last region met: with regions of 16, a footprint of 4
        // from x 30 covers tiles 30 to 33 and so regions 1 and 2.
        for (int32_t rx = x / size; rx <= (x + side - 1) / size; ++rx)
            for (int32_t ry = y / size; ry <= (y + side - 1) / size; ++ry)
                if (RTSRegion<ZVComplexUnit*>* cell = regions->GetRegionAt(U2DPoint<long>(rx, ry));
                    cell != nullptr && std::find(cell->begin(), cell->end(), &root) == cell->end())
                    RTSInsertInIDOrder(*cell, &root);
    }
    map.GetUnitGrid().AddUnitAt(root, x, y, side);
    // Recorded only after the listing is done, with the same side that the removal will need.
    entry.map = &map;
    entry.x = x;
    entry.y = y;
    entry.side = side;
    // A unit listed on the map weighs in its influence cell.
    ZVEnterInfluence(root, x, y);
}

// Undoes the listing from the remembered entry, not from the unit's present tile, which may have
// changed since.
void ZVLeaveUnitRegions(ZVComplexUnit& root)
{
    ZVLeaveInfluence(root);
    ZVComplexUnit::RegionEntry& entry = root.mRegionEntry;
    const ZVMap* was = entry.map;
    // Cleared before the map is checked, so a second call finds nothing left to remove.
    entry.map = nullptr;
    // A map that is no longer the units' map took its tables with it.
    ZVMap* map = WorldMap();
    if (was == nullptr || was != map) return;
    if (RTSRegionTable<ZVComplexUnit*>* regions = map->GetUnitRegions()) {
        const int32_t size = regions->GetRegionSize();
        // The same range of regions as on entry, so no region keeps a pointer to the unit.
        for (int32_t rx = entry.x / size; rx <= (entry.x + entry.side - 1) / size; ++rx)
            for (int32_t ry = entry.y / size; ry <= (entry.y + entry.side - 1) / size; ++ry)
                if (RTSRegion<ZVComplexUnit*>* cell = regions->GetRegionAt(U2DPoint<long>(rx, ry)))
                    cell->erase(std::remove(cell->begin(), cell->end(), &root), cell->end());
    }
    map->GetUnitGrid().RemoveUnitAt(root, entry.x, entry.y, entry.side);
}

void ZVUnitClass::AddToRegionTable(ZVUnit& unit)
{
    ZVMap* map = WorldMap();
    ZVComplexUnit* root = unit.GetComplexUnit();
    // Only a valid full unit that stands on a tile is listed; class 260 is kept out here and in
    // the removal alike.
    if (map == nullptr || root == nullptr || !unit.GetIsValid() || mId == 260 || unit.GetTile() == nullptr) return;
    // Division rounds toward zero, so a tile of -1 would otherwise land in region 0.
    if (unit.GetTileX() < 0 || unit.GetTileY() < 0) return;
    // A building stands in every region its footprint meets; any other unit
    // in the region of its tile.
    ZVEnterUnitRegions(*root, *map, unit.GetTileX(), unit.GetTileY(), IsBuilding() ? mTileSize : 1);
}

// Asks for less than the listing does, so that a unit that is no longer valid or has lost its tile
// can still be taken out.
void ZVUnitClass::RemoveFromRegionTable(ZVUnit& unit)
{
    ZVComplexUnit* root = unit.GetComplexUnit();
    if (root == nullptr || mId == 260) return;
    ZVLeaveUnitRegions(*root);
}

// Adds up to three units of class 240 in a row and links them into a chain that starts at the
// building.
void ZVUnitClass::CreateStripUnits(ZVComplexUnit& building, RTSPlayer* owner, float height, bool deferMedia, bool site)
{
    // The whole footprint is levelled before the strip units are placed, and only on a site of the
    // building's own.
    if (site) LevelFootprint(building, height, building.GetTileX(), building.GetTileY());
    ZVUnitClass* strip = ZVGetUnitClass(kStripClass);
    if (strip == nullptr || owner == nullptr) return;
    ZVComplexUnit* leader = &building;
    for (int k = 1; k <= 3; ++k) {
        GE3DPoint p;
        // Steps along the building's own y axis, turned with it: a tile size of 3 puts the units
        // 3, 6 and 9 away.
        building.mLocation.Apply(GE3DPoint(0.0f, float(k * mTileSize), 0.0f), p);
        ZVUnit* made = strip->CreateUnit(int32_t(std::floor(p.GetX())), int32_t(std::floor(p.GetY())),
                                         owner->GetPlayerIndex(), deferMedia, &building, 0.0f);
        ZVComplexUnit* follower = made != nullptr ? made->GetComplexUnit() : nullptr;
        // A unit that could not be made is passed over, and the next one links to the last that
        // was.
        if (follower == nullptr) continue;
        // Linked both ways, so the chain can be walked from either end.
        follower->mLinkedParent.Set(leader);
        leader->mLinkedChild.Set(follower);
        leader = follower;
    }
    // Told once after the whole strip, not after each unit.
    if (const auto& changed = ZVGetTerrainChangeHooks().mTerrainChanged) changed();
}

// Attaches a zone that lasts for the class's timer duration; without a zone manager or an owner
// there is none.
void ZVUnitClass::CreateUnitTimerZone(ZVComplexUnit& unit) const
{
    ZVZoneManager* zones = gWorld.GetZoneManager();
    const RTSPlayer* owner = unit.GetOwner();
    if (zones == nullptr || owner == nullptr) return;
    ZVZoneBase* zone = zones->CreateZoneOfType(kUnitTimerZone, &unit, owner->GetPlayerNumber(), 0,
                                               uint32_t(std::max(mTimerDurationMs, 0)));
    if (zone == nullptr) return;
    unit.AddAreaEffect(zone);
    zones->AddZone(zone, true);
    // The creating reference is dropped only after the unit and the manager have both been given
    // the zone.
    zone->Dereference();
}
