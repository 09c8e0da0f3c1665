#pragma once
// The strategy layer's world: it owns the player table (17 entries, 0 is
// nature), the map, the x-ordered list of every unit in the game and the
// world lock that separates the simulation thread from readers. It knows no
// game rules; the game world derives from it.
//
// The unit list starts at one header (mUnitListHead) and ends in null. It is
// kept in ascending tile x; walks tell the header from a unit by the unit's
// link record (RTSUnit::IsFirstInWorld).
//
// Locking: the simulation thread holds mLock for writing while it ticks; the
// graphics and user-interface threads take it for reading. Lock order: the
// user-interface manager's lock, then this one, then the world's deletion
// lock, the minimap's or the camera's. Nothing else here is synchronised.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GETransformation.h"
#include "halvenmoor/units/RTSUnit.h"

class ESChecksum;
class RTSMap;
class RTSPlayer;
class TSReadWriteLock;

// Entries of the player table: nature and at most 16 playing players.
inline constexpr uint32_t krtsPlayerTableSize = 17;

class RTSWorld {
public:
    struct NewUnit {
        RTSUnit* mUnit;
        RTSUnit* mHint;  // a listed unit near which the unit should go, or null
    };

    RTSWorld();
    RTSWorld(const RTSWorld&) = delete;
    RTSWorld& operator=(const RTSWorld&) = delete;
    // Destroys the lock and the map; the players must have been cleared.
    virtual ~RTSWorld();

    // Refreshes the per-player unit limit from the players still playing;
    // with callPlayers (and at least two entries) runs every player's Update.
    virtual void UpdatePlayers(bool callPlayers);
    // Destroys every player and the map; count and limits 0.
    virtual void Clear();
    // Every player's checksum, the map's, then "RTSWorld" = the player count.
    void GetChecksum(ESChecksum& checksum) { GetChecksum(checksum, mPlayerCount); }
    // The checksum a world of the first slots alone would give (at most the
    // world's count): a file that holds fewer players than the world (the
    // scenario editor's world holds every slot) sums what it holds.
    virtual void GetChecksum(ESChecksum& checksum, uint32_t slots);
    // Every player drops its game objects (the players stay); the map goes.
    virtual void ResetPlayersAndMap();
    // Restores the sorted order for a unit whose tile x changed.
    virtual void RelinkUnit(RTSUnit& unit) = 0;
    virtual void SetCameraTransformation(const GETransformation& transformation);
    // Refused (false, nothing changes) above 17 entries.
    virtual bool SetPlayerCount(uint32_t count);
    virtual void SetGameUnitLimit(uint32_t limit) { mGameUnitLimit = limit; }
    virtual void OnCameraTransformationChanged(const GETransformation& transformation) = 0;
    // Links every queued new unit at its sorted place; leaves the queue.
    virtual void LinkNewUnits() = 0;
    virtual void ApplyGameSpeed() = 0;

    // The unit with that id, or null. Adds no reference; the caller holds
    // the world lock or runs on the simulation thread.
    RTSUnit* GetUnit(uint32_t id) const;
    // Queues a new unit with a reference of the queue's own.
    void QueueNewUnit(RTSUnit& unit, RTSUnit* hint);
    // LinkNewUnits, then drops the queue's references and empties it.
    void ProcessNewUnits();
    // The last index holding the player, or 0xFFFFFFFF.
    uint32_t FindPlayerIndex(const RTSPlayer* player) const;
    // Stores a player (the world takes it over) and gives it its table index;
    // a different previous entry is destroyed. Refused (false, the caller
    // keeps the player) for an index outside the table.
    bool SetPlayer(uint32_t index, RTSPlayer* player);
    RTSPlayer* GetPlayer(uint32_t index) const { return index < krtsPlayerTableSize ? mPlayers[index] : nullptr; }
    uint32_t GetPlayerCount() const { return mPlayerCount; }

    RTSMap* GetMap() const { return mMap; }
    TSReadWriteLock* GetLock() const { return mLock; }
    RTSUnit* GetFirstUnit() const { return mUnitListHead.mFirst; }
    RTSDummyUnit& GetUnitListHead() { return mUnitListHead; }
    const std::vector<NewUnit>& GetNewUnits() const { return mNewUnits; }
    uint32_t GetGameUnitLimit() const { return mGameUnitLimit; }
    uint32_t GetUnitLimitPerPlayer() const { return mUnitLimitPerPlayer; }
    float GetGameSpeed() const { return mGameSpeed; }
    void SetGameSpeed(float speed) { mGameSpeed = speed; }
    const GETransformation& GetCameraTransformation() const { return mCameraTransformation; }
    const GE3DLine& GetCameraLine() const { return mCameraLine; }
    float GetCameraYaw() const { return mCameraYaw; }
    float GetCameraPitch() const { return mCameraPitch; }

protected:
    // Links a unit (with a world link, not listed) at its sorted place,
    // starting from the hint when there is one.
    void LinkUnitSorted(RTSUnit& unit, RTSUnit* hint);
    // Destroys the map and nulls it.
    void DestroyMap();
    void SetMap(RTSMap* map) { mMap = map; }

    std::vector<NewUnit> mNewUnits;
    RTSDummyUnit mUnitListHead;
    GETransformation mCameraTransformation;
    GE3DLine mCameraLine;
    RTSPlayer* mPlayers[krtsPlayerTableSize] = {};
    TSReadWriteLock* mLock = nullptr;
    RTSMap* mMap = nullptr;
    float mGameSpeed = 1.0f;
    float mCameraYaw = 0.0f;
    float mCameraPitch = 0.0f;
    uint32_t mPlayerCount = 0;
    uint32_t mGameUnitLimit = 0;
    uint32_t mUnitLimitPerPlayer = 0;
};
