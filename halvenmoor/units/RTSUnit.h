#pragma once
// The engine-level part of every unit: its id, its owner, its tile, its place
// in the owner's unit list and in the world's x-ordered unit list, its
// validity, its reference count and its saved form. The game's units derive
// from it.
//
// Unit ids: the owner's index in the world's player table in bits 24-31, a
// per-player counter in bits 0-23 (the owner hands them out). Texts for
// people print only the counter.
//
// References: the one the unit is born with belongs to its owner (dropped by
// the owner's removal pass); other holders add their own. ReleaseReference
// drops one; the last one goes to OnLastReference, so each kind of unit
// decides what happens then (the engine unit deletes itself).

#include <cstdint>

#include "corvane/util/UReferenceCounter.h"
#include "corvane/util/UWideString.h"

class FSFile;
class RTSMap;
class RTSPlayer;
class RTSTile;
class RTSUnit;

// Tile coordinate of a unit that is not on the map.
inline constexpr int32_t krtsNoTile = -10000;
// Id of a unit that has none yet.
inline constexpr uint32_t krtsNoUnitID = 0xFFFFFFFFu;

// The front of a list of T: one virtual slot, one data member (the first
// element, null when the list is empty).
template <class T>
class RTSDummyHeader {
public:
    RTSDummyHeader() = default;
    RTSDummyHeader(const RTSDummyHeader&) = delete;
    RTSDummyHeader& operator=(const RTSDummyHeader&) = delete;
    virtual ~RTSDummyHeader() = default;

    T* mFirst = nullptr;
};

// The header of the world's unit list.
class RTSDummyUnit : public RTSDummyHeader<RTSUnit> {
};

// A unit's node in the world's unit list: the next unit, and the previous
// element, which is either a unit (mPreviousUnit) or, for the first unit,
// the list header (mHeader). Both previous fields are null while unlinked.
struct RTSUnitWorldLink {
    RTSUnit* mNext = nullptr;
    RTSUnit* mPreviousUnit = nullptr;
    RTSDummyUnit* mHeader = nullptr;
};

class RTSUnit : public UReferenceCounter {
public:
    // One reference, reset, not valid, blank.
    RTSUnit();
    RTSUnit(const RTSUnit&) = delete;
    RTSUnit& operator=(const RTSUnit&) = delete;
    // The unit must not be valid any more; frees the world link.
    ~RTSUnit() override;

    // Unlinks the unit from its owner's list and (with a world link) from the
    // world list, then marks it invalid. The unit must be valid.
    virtual void Remove();
    virtual void CopyStateFrom(RTSUnit& other, uint32_t argument);
    virtual void OnAddedToPlayer() = 0;
    // "uid %d, at %d,%d:" with the id's counter and the tile.
    virtual void AppendShortDescription(UWideString& text) const;
    // "UnitID:%d\nTile:(%d,%d)\n" with the same values.
    virtual void AppendDescription(UWideString& text) const;
    // ((id × 16 + tile y) × 16) + tile x, wrapping at 32 bits.
    virtual uint32_t GetHashKey() const;
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    // Reset, then invalid.
    virtual void ResetToBlank();
    virtual void OnRemovedFromPlayer() = 0;
    virtual long RepairPointers(uint32_t major, uint32_t minor);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);
    // The unit must not be valid; frees the world link and marks the unit
    // blank.
    virtual void ReleaseWorldLink();
    // What the last release does: here, delete the unit.
    virtual void OnLastReference();

    // Units that a map tile lists (the game's full units) register there under
    // their id; the owner calls these when it gives an id and when it removes
    // the unit. Engine units are on no tile list.
    virtual bool IsOnTileList() const { return false; }
    virtual void RegisterOnTile() {}
    virtual void UnregisterFromTile() {}

    // Every field reset: no id, no links, no owner, off the map, flags clear.
    // The world link is not freed.
    void Reset();
    // Reset, valid, not blank; a new unlinked world node when asked.
    void Initialize(bool withWorldLink);

    // Owner's list. InsertIntoPlayerListAfter first unlinks the unit, then
    // links it after the given unit (none: the unit stays unlinked, with no
    // predecessor).
    void InsertIntoPlayerListAfter(RTSUnit* previous);
    void RemoveFromPlayerList();
    RTSUnit* GetNextInPlayer() const { return mNextInPlayer; }
    RTSUnit* GetPreviousInPlayer() const { return mPreviousInPlayer; }

    // World list (the unit must have a world link). Each insert first unlinks
    // the unit; after the header the unit becomes the first unit.
    void InsertIntoWorldListAfter(RTSDummyUnit& header);
    void InsertIntoWorldListAfter(RTSUnit& previous);
    void RemoveFromWorldList();
    RTSUnitWorldLink* GetWorldLink() const { return mWorldLink; }
    // The next unit of the world list (null at the end or without a link).
    RTSUnit* GetNextInWorld() const { return mWorldLink != nullptr ? mWorldLink->mNext : nullptr; }
    // The previous unit (null when the previous element is the header).
    RTSUnit* GetPreviousInWorld() const { return mWorldLink != nullptr ? mWorldLink->mPreviousUnit : nullptr; }
    // True when the unit is the first one of a world list.
    bool IsFirstInWorld() const { return mWorldLink != nullptr && mWorldLink->mHeader != nullptr; }
    bool IsInWorldList() const
    {
        return mWorldLink != nullptr && (mWorldLink->mHeader != nullptr || mWorldLink->mPreviousUnit != nullptr);
    }

    // Restores the tile pointer from the coordinates on a map of `side` tiles
    // a side whose tiles are `tiles` (row-major, null where there is none).
    // Coordinates outside the map or on a missing tile become -10000 with no
    // tile; -10000 gives no tile.
    void RepairTilePointer(uint32_t side, RTSTile* const* tiles);
    // The same on the map's tiles.
    void RepairTilePointer(const RTSMap& map);

    // Drops one reference; the last one goes to OnLastReference.
    void ReleaseReference();

    // The saved fields, in their saved order (19 bytes).
    template <class Archive>
    void VisitFields(Archive& a)
    {
        a(mTileX);
        a(mTileY);
        a(mID);
        a(mIsQueuedForRemoval);
        bool transient = false;  // never survives a save
        a(transient);
        a(mIsValid);
        a(mSavedValue);
    }

    uint32_t GetID() const { return mID; }
    void SetID(uint32_t id) { mID = id; }
    RTSPlayer* GetOwner() const { return mOwner; }
    void SetOwner(RTSPlayer* owner) { mOwner = owner; }
    RTSTile* GetTile() const { return mTile; }
    void SetTile(RTSTile* tile) { mTile = tile; }
    int32_t GetTileX() const { return mTileX; }
    int32_t GetTileY() const { return mTileY; }
    void SetTilePosition(int32_t x, int32_t y)
    {
        mTileX = x;
        mTileY = y;
    }
    bool GetIsQueuedForRemoval() const { return mIsQueuedForRemoval; }
    void SetIsQueuedForRemoval(bool queued) { mIsQueuedForRemoval = queued; }
    bool GetTransientFlag() const { return mTransientFlag; }
    void SetTransientFlag(bool flag) { mTransientFlag = flag; }
    bool GetIsBlank() const { return mIsBlank; }
    uint32_t GetSavedValue() const { return mSavedValue; }
    void SetSavedValue(uint32_t value) { mSavedValue = value; }
    bool GetIsValid() const { return mIsValid; }

protected:
    void SetIsValid(bool valid) { mIsValid = valid; }
    void SetIsBlank(bool blank) { mIsBlank = blank; }

private:
    void LinkIntoWorld(RTSUnit* nextUnit);

    RTSUnitWorldLink* mWorldLink = nullptr;
    RTSUnit* mNextInPlayer = nullptr;
    RTSUnit* mPreviousInPlayer = nullptr;
    RTSTile* mTile = nullptr;
    RTSPlayer* mOwner = nullptr;
    int32_t mTileX = krtsNoTile;
    int32_t mTileY = krtsNoTile;
    uint32_t mID = krtsNoUnitID;
    bool mIsQueuedForRemoval = false;
    bool mTransientFlag = false;
    bool mIsBlank = true;
    uint32_t mSavedValue = 0;
    bool mIsValid = false;
};
