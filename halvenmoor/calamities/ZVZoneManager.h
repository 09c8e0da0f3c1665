#pragma once
// The manager of area-effect zones, owned by the world during a game. It
// holds every zone (one reference each, in the order they were added),
// hands out zone ids, makes zones of a type or from an area effect, routes
// the moves of units to the zones they stand in and the zones they carry,
// times the zones out, and keeps the units that wait to be placed in zones
// until it runs. Its zones are saved with the game (without their members:
// the units find their zones again when they are placed after the load).

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneRegionTable.h"

class ESChecksum;
class FSFile;
class RTSUnit;
class ZVArchive;
class ZVComplexUnit;

class ZVZoneManager {
public:
    ZVZoneManager() = default;
    ZVZoneManager(const ZVZoneManager&) = delete;
    ZVZoneManager& operator=(const ZVZoneManager&) = delete;
    virtual ~ZVZoneManager();

    // Ends the start-up phase of a game: the units that asked for their
    // zones meanwhile are placed in them at once.
    void Start();
    // Releases every zone the manager holds and the units waiting for it.
    void ReleaseZones();
    // Empties the manager for a new world: no zones, no region table, ids
    // from 1 again, the next timed update at 30 s. Whether it runs stays.
    void Reset();
    bool IsActive() const { return mActive != 0; }
    unsigned GetZoneCount() const { return unsigned(mZones.size()); }
    const std::vector<ZVZoneBase*>& GetZones() const { return mZones; }
    bool HoldsZone(const ZVZoneBase* zone) const;

    // ---- area effects ----
    // Templates of this game over those of the area-effect table.
    void AddAreaEffectTemplate(const ZVAreaEffectTemplate& areaEffect) { mTemplates[areaEffect.mID] = areaEffect; }
    // The template of an id (its place in the table); false when none.
    bool GetAreaEffectTemplate(int32_t id, ZVAreaEffectTemplate& out) const;
    // The zone type of an area-effect kind (0: the kind makes no zone).
    static uint32_t GetZoneTypeForAreaEffect(int32_t kind);
    // How long a timed status of a type lasts (milliseconds).
    void SetTimerDuration(uint32_t type, uint32_t durationMs) { mTimerDurations[type] = durationMs; }
    uint32_t GetTimerDuration(uint32_t type) const;

    // ---- making zones ----
    // A new zone of the type for the unit, with one reference for the
    // caller, or null (a type that needs an area effect, or no unit). A
    // timer's argument, when above 0, is its duration.
    ZVZoneBase* CreateZoneOfType(unsigned type, RTSUnit* unit, unsigned playerNumber, unsigned, unsigned argument);
    // A new zone of an area effect carried by the unit (one reference for
    // the caller), or null when the area effect is unknown or makes none.
    ZVZoneBase* CreateAreaEffectZone(int32_t areaEffectID, ZVComplexUnit* unit, uint32_t playerNumber);
    // The zones the unit's class values list that it does not carry yet
    // are made, carried by it and added.
    void ApplyClassZones(ZVComplexUnit& unit);

    // ---- the zones held ----
    // Inserts the zone (the manager takes its own reference); with
    // updateNow the zone takes its place and its members at once.
    void AddZone(ZVZoneBase* zone, bool updateNow);
    // Takes the zone out: it lets its members go and the manager's
    // reference is released. A zone it does not hold is left alone.
    void DeleteZone(ZVZoneBase* zone);
    // The zone no longer has the unit as its source.
    void UnbindZoneSource(ZVZoneBase* zone, ZVComplexUnit* unit);

    // ---- the region table ----
    // The spatial index for a map of the width (the world uses 3-tile
    // cells); the zones held are listed in it at once. Without a table a
    // moving unit tries every zone and a point query finds nothing.
    void CreateRegionTable(uint32_t mapWidthTiles, int32_t cellSize);
    void DeleteRegionTable();
    ZVZoneRegionTable* GetRegionTable() const { return mRegionTable.get(); }
    // The zones of the tile's cell the gatherer accepts (see the table).
    size_t GatherZonesAtPoint(int32_t tileX, int32_t tileY, ZVZFOZoneGathererBase& gatherer,
                              std::vector<ZVZoneBase*>& result, bool sortAndUnique, bool stopAtFirst) const;

    // ---- units ----
    // A unit object replaced by another: every zone, in ascending id order,
    // names the new one where it named the old.
    void ReplaceUnit(ZVComplexUnit* oldUnit, ZVComplexUnit* newUnit);
    // The zones the unit carries move with it (or leave the map with it).
    void UpdateGeneratedZones(ZVComplexUnit& unit, float x, float y, bool tileChanged);
    // The unit enters the zones it now stands in and leaves the others.
    void UpdateUnitZones(ZVComplexUnit& unit, float x, float y, bool tileChanged);
    // How many zones the units' moves have re-tested so far.
    uint64_t GetZonesTestedForUnits() const { return mZonesTestedForUnits; }
    // The unit (one reference) waits to be placed in zones until the
    // manager runs.
    void QueueUnitForZones(ZVComplexUnit* unit);
    size_t GetQueuedUnitCount() const { return mQueuedUnits.size(); }
    // Every zone the unit carries is taken from it and deleted.
    void DeleteGeneratedZones(ZVComplexUnit& unit);
    // Every zone that acts or might act on the unit drops it, then every
    // zone it carries is deleted.
    void DetachUnitFromZones(ZVComplexUnit& unit, bool followReplacement);

    // ---- the simulation's step ----
    // Places the waiting units; then, once the time has reached the next
    // update time, walks the update list from its last entry to its first:
    // every zone whose time has come updates, and a zone that ends is taken
    // from its source and deleted in place. The next update time becomes
    // the earliest time a remaining zone asks for, at most 30 s on.
    // Removals asked for during the walk wait until it ends.
    void Update(uint32_t nowMs);
    uint32_t GetTime() const { return mNowMs; }
    // The game's current time: the simulation's while it runs (so that a
    // zone made between a load and the manager's next update starts as in
    // the unbroken game), else the time of the manager's last update.
    uint32_t GetGameTime() const;
    uint32_t GetNextUpdateTime() const { return mNextUpdateTime; }
    // The zones that get timed updates (one reference each).
    const std::vector<ZVZoneBase*>& GetUpdateList() const { return mUpdateList; }
    // A held zone asks for an update at t: the manager's next update time
    // comes no later.
    void NoteUpdateTime(uint32_t t)
    {
        if (t < mNextUpdateTime) mNextUpdateTime = t;
    }
    // A zone that starts asking for timed updates; nothing when listed.
    void AddToUpdateList(ZVZoneBase* zone);
    // A zone that stops asking for them (after the walk, during one).
    void RemoveFromUpdateList(ZVZoneBase* zone, bool unordered);

    // ---- saved game ----
    long Save(uint32_t major, uint32_t minor, FSFile& file);
    long Load(uint32_t major, uint32_t minor, FSFile& file);
    // The loaded zones go back to the units that carry them; a zone whose
    // unit has gone is dropped.
    long RepairPointers(uint32_t major, uint32_t minor);
    void GetChecksum(ESChecksum& checksum) const;
    // The number of zones, plus the number in the update list, plus every
    // zone's checksum in ascending id order (wrapping).
    uint32_t GetChecksum() const;
    void OutOfSynchDump(std::FILE* out) const;
    // The zones' saved bytes (Save/Load use them inside the chunk, after a
    // 4-byte length): the last zone id handed out, the count, per zone its
    // type and its saved form, in ascending id order, then an end word. The
    // older form (before 2.48) held the next id, the manager's time, and per
    // zone a class code and the zone's older form.
    // minor: the saved game's minor version (major 2), for the kinds' fields.
    long VisitZones(ZVArchive& a, bool olderForm = false, uint32_t minor = ZVZoneBase::kKindFieldsMinor);
    static bool IsOlderForm(uint32_t major, uint32_t minor)
    {
        return major < kNewFormMajor || (major == kNewFormMajor && minor < kNewFormMinor);
    }
    // Whether a zone has a saved form (radar zones are made again by their
    // units and are never saved).
    static bool IsSavedZone(const ZVZoneBase& zone);

    // How a loaded zone finds its unit (the world's lookup unless set).
    using UnitLookup = ZVComplexUnit* (*)(uint32_t id, void* context);
    void SetUnitLookup(UnitLookup lookup, void* context)
    {
        mLookup = lookup;
        mLookupContext = context;
    }

    // The version from which the saved game holds the manager's zones.
    static constexpr uint32_t kSavedSinceMajor = 2;
    static constexpr uint32_t kSavedSinceMinor = 27;
    // The version from which zones are saved with their shapes.
    static constexpr uint32_t kNewFormMajor = 2;
    static constexpr uint32_t kNewFormMinor = 48;

private:
    // The map's width in tiles a load measures saved shapes against (the
    // region table's, else the map's; 0 when neither is there).
    uint32_t GetMapWidthForLoading() const;
    // Whether a loaded zone's shape lies on the map, as far as its size lets
    // it reach past the edge.
    bool ShapeFitsTheMap(const ZVZoneBase& zone) const;
    void RemoveHeld(ZVZoneBase* zone);
    bool UpdateListHolds(const ZVZoneBase* zone) const;
    // The zones held, in ascending id order (ties in the order added).
    std::vector<ZVZoneBase*> ZonesByID() const;
    void PlaceQueuedUnits();
    // The held zones a unit at the tile may enter or leave: those of the
    // tile's cell and those that list it, in ascending id order.
    // Without withInside the zones the unit is inside are left out.
    void GatherZonesForUnit(const ZVComplexUnit& unit, bool offMap, int32_t tileX, int32_t tileY,
                            std::vector<ZVZoneBase*>& out, bool withInside = true) const;
    // The same for a unit within its tile, where only the zones of its own
    // lists count: those the cell of its tile lists, read in the cell's id
    // order. False (out empty) when some of them are not in the cell or
    // two of them share an id: the general gathering decides then.
    bool GatherOwnZonesFromCell(const ZVComplexUnit& unit, int32_t tileX, int32_t tileY, std::vector<ZVZoneBase*>& out,
                                bool withInside) const;

    std::vector<ZVZoneBase*> mZones;         // one reference each
    std::vector<ZVZoneBase*> mUpdateList;    // one reference each
    std::vector<ZVZoneBase*> mDeferredRemovals; // one reference each, during Update
    std::vector<ZVComplexUnit*> mQueuedUnits; // one reference each
    std::vector<ZVZoneBase*> mLoaded;         // one reference each, until repaired
    std::map<int32_t, ZVAreaEffectTemplate> mTemplates;
    std::map<uint32_t, uint32_t> mTimerDurations;
    std::unique_ptr<ZVZoneRegionTable> mRegionTable;
    uint32_t mNextZoneID = 1;
    uint32_t mNowMs = 0;
    uint32_t mNextUpdateTime = 0;
    unsigned char mIsUpdating = 0;
    UnitLookup mLookup = nullptr;
    void* mLookupContext = nullptr;
    unsigned char mActive = 0;
    uint64_t mZonesTestedForUnits = 0;
    // The stamps of the walks over a unit's zones, one count for every
    // manager (a zone never meets a stale stamp equal to a new one): scratch
    // of one walk, never saved.
    static inline uint64_t sVisitStamps = 0;
};

// The world's zone manager, or null outside a game.
ZVZoneManager* ZVGetZoneManager();
