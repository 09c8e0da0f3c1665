#pragma once
// A computer player's explorers: it asks the personnel for scouting units of
// the land, sea and air kinds until the behaviour parameters' counts are
// reached, takes over the units the requests deliver, retires explorers of
// past epochs and keeps every idle explorer exploring, once every 30 s of
// game time while the player spends on explorers. Its record (explorer ids,
// two flags, open request ids) is part of the computer player's; loaded
// ids wait until the repair, which keeps only this player's living units.
//
// The diplomacy manager holds its player and does nothing yet.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVUnitClass;

// What the explorers ask of the personnel, by the personnel's own
// operation names; unset, no explorer is ever requested and every open
// request counts as gone.
struct ZVCPExplorationPeers {
    // RequestUnits: one unit of the class (on the continent, 0 for any); the
    // request's id, 0 when refused.
    std::function<uint32_t(int32_t classId, uint16_t continent)> mRequestUnits;
    // Whether the personnel still holds the request.
    std::function<bool(uint32_t request)> mHasRequest;
    // The class of the request's first entry, null when it has none.
    std::function<const ZVUnitClass*(uint32_t request)> mFirstEntryClass;
    // The request's progress (1.0: fulfilled) and the unit its last entry
    // holds.
    std::function<float(uint32_t request)> mProgress;
    std::function<ZVComplexUnit*(uint32_t request)> mDeliveredUnit;
    // RemoveRequest, ReturnUnit and HandOverUnit.
    std::function<void(uint32_t request)> mRemoveRequest;
    std::function<void(ZVComplexUnit& unit)> mReturnUnit;
    std::function<void(ZVComplexUnit& unit)> mHandOverUnit;
    // The explorer classes the player may use (the explorer screen, by
    // AI family), in the order their costs are compared.
    std::function<void(std::vector<const ZVUnitClass*>& out)> mCollectExplorerClasses;
    // The largest water continent, for sea explorers.
    std::function<uint16_t()> mLargestWaterContinent;
};

// The personnel's assignment code of an explorer.
inline constexpr int32_t kzvcpAssignedExplorer = 290001;
inline constexpr uint32_t kzvcpExplorationInterval = 30000;
inline constexpr uint32_t kzvcpMaxExplorers = 256;
inline constexpr uint32_t kzvcpMaxExplorerRequests = 256;

struct ZVCPExplorationRecord {
    std::vector<uint32_t> mExplorers;
    uint8_t mSavedFlag = 0;
    uint8_t mExplorersAllowed = 0;
    std::vector<uint32_t> mExplorerRequests;
    // When the next update is due (appended to the record, so that a
    // reloaded game repeats the unbroken one).
    uint32_t mNextUpdateTime = 0;

    void Visit(ZVArchive& a);
};

class ZVCPExplorationManager {
public:
    explicit ZVCPExplorationManager(ZVComputerPlayer& player) : mComputerPlayer(player) {}
    ZVCPExplorationManager(const ZVCPExplorationManager&) = delete;
    ZVCPExplorationManager& operator=(const ZVCPExplorationManager&) = delete;
    virtual ~ZVCPExplorationManager();

    virtual bool IsExplorer(uint32_t unitID) const;
    virtual void Update(uint32_t t);
    // Explorer kinds: 0 land, 1 sea, 2 air, 3 air with class flag 38.
    void RequestExplorer(int32_t kind);
    // A unit left the player (not the old side of a replacement).
    void OnUnitRemoved(const ZVComplexUnit& unit, bool duringReplacement);
    // Old and new unit pairs; an explorer's id follows its new unit when
    // that unit is ours.
    void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    void SetExplorersAllowed(bool allowed) { mRecord.mExplorersAllowed = allowed ? 1 : 0; }

    void VisitRecord(ZVArchive& a) { mRecord.Visit(a); }
    void TakeLoadedRecord(ZVCPExplorationRecord&& record) { mRecord = std::move(record); }
    // Drops the requests the personnel no longer holds and the explorers
    // that are not this player's living units; marks the others. Always 0.
    virtual long RepairPointers();
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out);

    const ZVCPExplorationRecord& GetRecord() const { return mRecord; }
    ZVCPExplorationRecord& GetRecord() { return mRecord; }
    ZVCPExplorationPeers& GetPeers() { return mPeers; }

private:
    // The unit of an explorer id, when it is this player's.
    ZVComplexUnit* FindOwnUnit(uint32_t id) const;
    // Explorers of the domain (of the epoch before the current one or
    // later, or of flag 38 for air) plus the open requests of that domain;
    // vanished explorers and empty requests are dropped on the way.
    int32_t CountExplorers(int domain);
    void TakeDeliveredExplorers();
    void KeepExplorersExploring();
    void DropRequest(std::size_t index);

    ZVComputerPlayer& mComputerPlayer;
    ZVCPExplorationRecord mRecord;
    ZVCPExplorationPeers mPeers;
};

class ZVCPDiplomacyManager {
public:
    explicit ZVCPDiplomacyManager(ZVComputerPlayer& player) : mComputerPlayer(&player) {}
    virtual ~ZVCPDiplomacyManager() = default;
    void Update(uint32_t) {}
    ZVComputerPlayer* GetComputerPlayer() const { return mComputerPlayer; }

private:
    ZVComputerPlayer* mComputerPlayer;
};
