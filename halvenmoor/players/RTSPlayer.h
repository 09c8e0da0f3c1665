#pragma once
// The strategy layer's player: it owns its units (one reference each) in one
// intrusive list, finds them by id through 128 buckets, hands out their ids,
// holds the units created during a tick until they are added and the units
// queued for removal until the removal pass, and keeps its name, number,
// colours and flags. It saves, loads and checksums that state. Abstract: the
// game's player supplies the per-unit records and the removal callbacks.
//
// A player has a table index (its entry in the world's player table, 0 for
// nature) and a player number. Unit ids carry the table index in their top
// byte; tables kept "by player number" use the number. Both are equal unless
// the world places a player elsewhere.
//
// Only the simulation thread changes a player, under the world's write lock.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/util/UWideString.h"

class ESChecksum;
class FSFile;
class RTSUnit;

// The highest table index a player can have (entries 0..16).
inline constexpr uint32_t krtsMaxPlayerIndex = 16;
// Load result: the record names a player or unit of another table index.
inline constexpr long krtsPlayerRecordMismatch = 30;

class RTSPlayer {
public:
    struct Bucket {
        RTSUnit* mFirst = nullptr;
        uint32_t mCount = 0;
    };
    struct LoadIndexEntry {
        uint32_t mID;
        RTSUnit* mUnit;
    };

    RTSPlayer();
    // Table index and number both `number` until the world places the player.
    RTSPlayer(const UWideString& name, uint32_t number);
    RTSPlayer(const RTSPlayer&) = delete;
    RTSPlayer& operator=(const RTSPlayer&) = delete;
    virtual ~RTSPlayer();

    // Adds every pending unit in order (AddUnit with keepIDs); then, when
    // release is set, ReleasePendingUnits.
    virtual void AddPendingUnits(bool keepIDs, bool release);
    virtual uint32_t RecountPopulation() = 0;
    // Drops the reference of every pending unit and empties the list.
    virtual void ReleasePendingUnits();
    // Takes every listed unit out of the game (the list's references go);
    // the id counter stays.
    void ReleaseUnits();
    virtual void GetChecksum(ESChecksum& checksum);
    virtual bool IsTakingPart() = 0;
    // Reads the saved form into the player placed at its table index: the
    // record's number must be that index, and every loaded unit's id must
    // carry it (krtsPlayerRecordMismatch otherwise).
    virtual long Load(uint32_t major, uint32_t minor, FSFile& file);
    // Releases the player's game objects, keeping the player.
    virtual void ClearGameObjects() {}
    // Every listed unit's RepairPointers, first to last; always 0.
    virtual long RepairPointers(uint32_t major, uint32_t minor);
    virtual long Save(uint32_t major, uint32_t minor, FSFile& file);
    virtual void SetRevealMap(bool reveal) { mRevealMap = reveal; }
    virtual void AddUnit(RTSUnit& unit, bool keepID);
    virtual void OnUnitRemoved(RTSUnit& unit) = 0;
    // Reads one unit record; the unit goes to the pending units.
    virtual long LoadUnit(uint32_t major, uint32_t minor, FSFile& file) = 0;
    virtual void OnUnitsRemoved() = 0;
    virtual void OnUnitRemoving(RTSUnit& unit) = 0;
    // A listed unit died, was deleted or is changing owner: the player's
    // bookkeeping lets go of it (removed and replaced as the unit says; the
    // killer's id, or krtsNoUnitID... as 0xFFFFFFFF when none).
    virtual void OnUnitDeparted(RTSUnit& unit, uint8_t removed, uint8_t replaced, uint32_t killerId)
    {
        (void)unit;
        (void)removed;
        (void)replaced;
        (void)killerId;
    }
    virtual long SaveUnit(RTSUnit& unit, uint32_t major, uint32_t minor, FSFile& file) = 0;

    // The world's view of the game player: the per-update step and whether
    // the player is still in the game (not defeated, or quit).
    virtual void Update() {}
    virtual bool IsStillPlaying() { return true; }

    // Marks and queues a unit; an already queued unit only with force.
    void QueueUnitRemoval(RTSUnit& unit, bool force);
    // The removal pass: every queued unit, including those queued meanwhile.
    void RemoveQueuedUnits();
    // How many units the removal passes of every player have taken out of
    // the game so far (it only grows; a change tells that some unit left).
    static uint32_t GetUnitsTakenOutCount();
    // The unit with that id, or null.
    RTSUnit* FindUnit(uint32_t id) const;
    // Appends a unit created for this player; the list takes over the one
    // reference the caller holds.
    void AppendPendingUnit(RTSUnit& unit) { mPendingUnits.push_back(&unit); }
    uint32_t GetPendingUnitCount() const { return static_cast<uint32_t>(mPendingUnits.size()); }
    RTSUnit* GetPendingUnit(uint32_t index) const
    {
        return index < mPendingUnits.size() ? mPendingUnits[index] : nullptr;
    }
    uint32_t GetRemovalQueueSize() const { return static_cast<uint32_t>(mRemovalQueue.size()); }
    void PackColors();
    void ReleaseLoadIndex();

    const UWideString& GetName() const { return mName; }
    void SetName(const UWideString& name) { mName = name; }
    uint32_t GetPlayerNumber() const { return mPlayerNumber; }
    uint32_t GetPlayerIndex() const { return mPlayerIndex; }
    // A player whose machine left the game keeps its entry with number 0xFF.
    void SetPlayerNumber(uint32_t number) { mPlayerNumber = number; }
    void SetPlayerIndex(uint32_t index) { mPlayerIndex = index; }
    uint32_t GetNextUnitID() const { return mNextUnitID; }
    void SetNextUnitID(uint32_t counter) { mNextUnitID = counter & 0xFFFFFFu; }
    uint32_t GetUnitCount() const { return mUnitCount; }
    RTSUnit* GetFirstUnit() const { return mFirstUnit; }
    RTSUnit* GetLastUnit() const { return mLastUnit; }
    const Bucket& GetBucket(uint32_t b) const { return mBuckets[b & 127u]; }
    const GEColor& GetColor() const { return mColor; }
    // Sets the colour; the shade colour becomes 0.6 of it; both are packed.
    void SetColor(const GEColor& color);
    const GEColor& GetShadeColor() const { return mShadeColor; }
    uint32_t GetPackedColor() const { return mPackedColor; }
    uint32_t GetPackedShadeColor() const { return mPackedShadeColor; }
    uint8_t GetControllingSlot() const { return mControllingSlot; }
    void SetControllingSlot(uint8_t slot) { mControllingSlot = slot; }
    bool GetRevealMap() const { return mRevealMap; }
    bool GetIsActive() const { return mIsActive; }
    void SetIsActive(bool active) { mIsActive = active; }
    bool GetIsObserver() const { return mIsObserver; }
    void SetIsObserver(bool observer) { mIsObserver = observer; }
    bool GetLoadIndexKept() const { return mLoadIndexKept; }
    uint32_t GetLoadIndexSize() const;
    // The player's citizens standing idle (never below 0; the citizens
    // count themselves as they change state).
    int32_t mIdleCitizenCount = 0;

private:
    void ResetFields();
    // Items 1 to 6 of the saved form.
    template <class Archive>
    void VisitHead(Archive& a);

    std::vector<RTSUnit*> mRemovalQueue;
    std::vector<RTSUnit*> mPendingUnits;
    UWideString mName;
    Bucket mBuckets[128];
    GEColor mColor{1.0f, 1.0f, 1.0f};
    GEColor mShadeColor{1.0f, 1.0f, 1.0f};
    std::vector<LoadIndexEntry>* mLoadIndex = nullptr;  // 128 vectors, or null
    RTSUnit* mFirstUnit = nullptr;
    RTSUnit* mLastUnit = nullptr;
    uint32_t mPackedColor = 0;
    uint32_t mPackedShadeColor = 0;
    uint32_t mNextUnitID = 0;
    uint32_t mPlayerNumber = 0;
    uint32_t mPlayerIndex = 0;
    uint32_t mUnitCount = 0;
    uint8_t mControllingSlot = 255;
    bool mRevealMap = false;
    bool mIsActive = false;
    bool mIsObserver = false;
    bool mLoadIndexKept = false;
};
