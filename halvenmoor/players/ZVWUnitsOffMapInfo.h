#pragma once
// A record of one of the player's units that left the map: the tile it
// stood on, the game time it left and why (0 at creation; the code that
// handles the departure sets 2, 3 or 4). The record holds one reference of
// the unit; after a load it holds the unit's id until RepairPointers.
//
// Saved form (little-endian): u32 unit id (0xFFFFFFFF for none), i32 tile
// x, i32 tile y, u32 time, u32 reason.

#include <cstdint>

class FSFile;
class RTSUnit;

class ZVWUnitsOffMapInfo {
public:
    ZVWUnitsOffMapInfo() = default;
    ZVWUnitsOffMapInfo(RTSUnit* unit, int32_t tileX, int32_t tileY, uint32_t time);
    ZVWUnitsOffMapInfo(const ZVWUnitsOffMapInfo&) = delete;
    ZVWUnitsOffMapInfo& operator=(const ZVWUnitsOffMapInfo&) = delete;
    virtual ~ZVWUnitsOffMapInfo();

    long Save(FSFile& file) const;
    // Any failed read fails the load (the stream would be out of step).
    long Load(FSFile& file);
    // The saved id back to a unit of the world, or none; always 0.
    long RepairPointers(uint32_t major, uint32_t minor);

    RTSUnit* GetUnit() const { return mUnit; }
    void SetUnit(RTSUnit* unit);

    int32_t mTileX = 0;
    int32_t mTileY = 0;
    uint32_t mTime = 0;
    uint32_t mReason = 0;
    uint32_t mSavedId = 0xFFFFFFFFu;

private:
    RTSUnit* mUnit = nullptr;
};

// Bytes of one saved record.
inline constexpr uint32_t kzvOffMapRecordBytes = 20;
