#pragma once
// The engine-level map tile: a terrain kind, the units standing on it (a
// singly linked list in falling unit-id order, each node holding one
// reference on its unit), a copy of its point's height and the per-player visibility cells of
// the fog of war.
//
// Visibility cells: one 16-bit cell per player slot, two per u32 word (slot p
// in word p / 2, low half for even p). The low 12 bits are the counter: 0
// never seen, 1 explored but not seen now, n >= 2 seen now by n - 1 sight
// sources. Counter operations leave the top 4 bits alone. The cell storage
// belongs to the map, not to the tile.

#include <cstdint>

class FSFile;
class RTSMap;
class RTSPlayer;
class RTSUnit;

// Terrain kind codes that the map itself gives meaning to.
inline constexpr uint32_t krtsKindDeepWater = 1;
inline constexpr uint32_t krtsKindKeptTerrain = 2;
inline constexpr uint32_t krtsKindCliff = 9;
inline constexpr uint32_t krtsKindShallowWater = 10;

// The tile coordinate of a unit that is not on the map.
inline constexpr int32_t krtsOffMap = -10000;

class RTSTUnitList {
public:
    RTSTUnitList() = default;
    RTSTUnitList(RTSUnit* unit, RTSTUnitList* next) : mUnit(unit), mNext(next) {}
    virtual ~RTSTUnitList() = default;

    RTSUnit* mUnit = nullptr;
    RTSTUnitList* mNext = nullptr;
};

class RTSTile {
public:
    static constexpr uint16_t kCounterMask = 0x0fff;

    explicit RTSTile(float elevation) : mElevation(elevation) {}
    RTSTile(const RTSTile&) = delete;
    RTSTile& operator=(const RTSTile&) = delete;
    virtual ~RTSTile() = default;

    // mTerrainKind plus the first playerCount counters.
    virtual uint32_t GetChecksum(uint32_t playerCount) const;
    // The engine part of the record: u32 kind, ceil(playerCount / 2) words of cells.
    virtual long Load(uint32_t version, uint32_t subversion, FSFile& file, uint32_t playerCount);
    virtual long Dump(FSFile& file, uint32_t playerCount) const;
    // The record Load reads: the cells of the first playerCount slots (an
    // odd count's last word holds no slot past them).
    virtual long Save(FSFile& file, uint32_t playerCount) const;
    virtual void SetTerrainKind(uint32_t kind, int32_t x, int32_t y, RTSMap* map);
    virtual RTSTUnitList* NewListNode(RTSUnit* unit, RTSTUnitList* next) = 0;
    virtual void FreeListNode(RTSTUnitList* node);

    uint32_t GetTerrainKind() const { return mTerrainKind; }
    float GetElevation() const { return mElevation; }
    void SetElevation(float elevation) { mElevation = elevation; }
    uint32_t GetSpareWord() const { return mSpare; }
    void SetSpareWord(uint32_t value) { mSpare = value; }

    // Unit list.
    RTSTUnitList* GetUnitList() const { return mUnitList; }
    // Links the unit into the list (a new node of NewListNode) before the
    // first unit of a lower or equal id. The order depends on the ids alone,
    // not on the order of arrival, so a loaded game, which lists its units
    // in another order, walks every tile's list as the unbroken game does;
    // a unit newer than the others on its tile still comes first.
    void AddUnit(RTSUnit* unit);
    void RemoveUnit(RTSUnit* unit);
    void ClearUnits();
    bool ContainsUnit(const RTSUnit* unit) const;

    // Visibility cells of a player slot.
    uint32_t* GetVisibilityCounts() const { return mVisibilityCounts; }
    void SetVisibilityCounts(uint32_t* cells) { mVisibilityCounts = cells; }
    uint16_t GetCell(uint32_t slot) const;
    void SetCell(uint32_t slot, uint16_t cell);
    uint16_t GetVisibilityCount(uint32_t slot) const { return GetCell(slot) & kCounterMask; }
    void SetVisibilityCount(uint16_t value, uint32_t slot);
    void AddSight(uint32_t slot);
    void RemoveSight(uint32_t slot);
    // The same for a player object (its index field names the slot).
    void AddSight(const RTSPlayer* player);
    void RemoveSight(const RTSPlayer* player);
    void SetVisibilityCount(uint16_t value, const RTSPlayer* player);

protected:
    uint32_t mTerrainKind = 0;
    RTSTUnitList* mUnitList = nullptr;
    uint32_t* mVisibilityCounts = nullptr;
    float mElevation;
    // Spare word, 0 until a user gives it a meaning (the signed water byte).
    uint32_t mSpare = 0;
};

// The slot a player object's cells are kept in (its index field).
uint32_t RTSPlayerSlot(const RTSPlayer* player);
