#pragma once
// The economic half of a computer player: it drives the resource manager,
// decides when the player advances to its next epoch, keeps the building
// demand maps and schedules the repair and settlement passes. It runs inside
// the player's think step, alike on every machine; its draws come from the
// lock-step generator.
//
// The census belongs to the player; the build and research managers are
// reached through ZVCPCivilizationManagerPeers (unset: nothing queued,
// nothing held, nothing researched).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class ZVArchive;
class ZVCPResourceManager;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVPlayer;

inline constexpr uint32_t kzvcpNoUnitId = 0xFFFFFFFFu;
// The building kinds (civilisation-specific defines) of missile bases and
// booby traps in the building maps.
inline constexpr int32_t kzvcpMissileBaseKind = 32;
inline constexpr int32_t kzvcpBoobyTrapKind = 33;

struct ZVCPCivilizationManagerPeers {
    // The build manager: its update, whether it holds buildings queued for
    // a later epoch than the current one, dropping what the new epoch makes
    // obsolete, and queueing a class.
    std::function<void(uint32_t now)> mUpdateBuildManager;
    std::function<bool()> mHasBuildingsBeyondCurrentEpoch;
    std::function<void(int32_t epoch)> mDropObsoleteBuildings;
    std::function<void(uint32_t classId)> mQueueBuilding;
    // The research manager: its update, whether it holds technologies of a
    // later epoch, and taking on a technology.
    std::function<void(uint32_t now)> mUpdateResearchManager;
    std::function<bool()> mHasTechnologiesBeyondCurrentEpoch;
    std::function<void(int32_t technology)> mResearchTechnology;
    // The building, repair and settlement passes and the wonder on offer.
    std::function<void()> mCheckBuildingCounts;
    std::function<void()> mUpdateRepairs;
    std::function<void()> mChooseSettlementToUpgrade;
    std::function<void()> mPlaceResourceCenterBuilding;
    std::function<uint32_t()> mGetAvailableWonderClassID;
};

class ZVCPCivilizationManager {
public:
    // The saved fields (times are game times).
    struct Record {
        uint8_t mInitializationDone = 0;
        uint8_t mMeetingSOLRequirements = 0;
        uint8_t mEpochAdvanceFlag = 0;
        uint8_t mMeetingResourceRequirements = 0;
        uint32_t mNextEpochAdvanceTime = 0;
        uint8_t mSetNextEpochAdvanceTime = 1;
        uint32_t mLastBuildingCheckTime = 0;
        uint8_t mBuildingCheckDone = 0;
        uint8_t mCanSpendForEpochAdvancement = 0;
        uint8_t mCanSpendForCivBuildingMaintenance = 0;
        uint32_t mSettlementUpgradingId = kzvcpNoUnitId;
        uint32_t mNextSettlementUpgradeCheckTime = 0;
        uint32_t mNextMoraleCheckTime = 0;
        uint32_t mTownCenterUpgradingId = kzvcpNoUnitId;
        uint32_t mNextTownCenterUpgradeCheckTime = 0;
        uint8_t mCanSpendForMorale = 0;
        // Checksummed, so saved as well: a loaded game goes on as the
        // unbroken one.
        uint32_t mNextRepairCheckTime = 0;
        uint32_t mNextAirportSearchForTransportTime = 0;
    };

    explicit ZVCPCivilizationManager(ZVComputerPlayer& owner);
    virtual ~ZVCPCivilizationManager();
    ZVCPCivilizationManager(const ZVCPCivilizationManager&) = delete;
    ZVCPCivilizationManager& operator=(const ZVCPCivilizationManager&) = delete;

    ZVCPCivilizationManagerPeers& GetPeers() { return mPeers; }
    ZVComputerPlayer& GetComputerPlayer() const { return mOwner; }
    ZVCPResourceManager& GetResourceManager() const { return *mResourceManager; }

    void Update(uint32_t now);
    void AttemptEpochAdvance(uint32_t now);
    void SetNextEpochAdvanceTime(uint32_t time, bool actual);
    void SetNextSettlementUpgradeCheckTime(uint32_t time, bool actual);
    // The highest epoch of a human player with a tech tree (slots from 1;
    // ties keep the first) and that player; 0 without one.
    int32_t GetHighestHumanEpoch(ZVPlayer** leader) const;
    bool IsBehindHumanPlayer(ZVPlayer** leader) const;
    // The wonder the player may build: only in epoch 9, by the tree's
    // civilisation index (6, 7, 8, 9 and 11 have one), when that class
    // exists and its node is available; 0 otherwise.
    uint32_t GetAvailableWonderClassID() const;
    // The catch-up rule: another player researched something.
    void OnOtherPlayerResearched(uint32_t now);
    void Reset();

    // ---- unit events ----
    void OnUnitAdded(ZVComplexUnit& unit);
    void OnUnitRemoved(ZVComplexUnit& unit);
    virtual void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);

    // ---- building maps ----
    std::map<int32_t, int32_t>& GetBuildingMap() { return mBuildingMap; }
    std::map<int32_t, int32_t>& GetMaximumBuildingMap() { return mMaximumBuildingMap; }
    const std::map<int32_t, int32_t>& GetMaximumBuildingMap() const { return mMaximumBuildingMap; }
    std::map<int32_t, int32_t>& GetUnitToBuildingMap() { return mUnitToBuildingMap; }
    std::vector<ZVComplexUnit*>& GetPriorityRepairList() { return mPriorityRepairList; }
    ZVComplexUnit* GetSettlementUpgrading() const { return mSettlementUpgrading; }
    void SetSettlementUpgrading(ZVComplexUnit* unit);
    ZVComplexUnit* GetTownCenterUpgrading() const { return mTownCenterUpgrading; }

    // ---- repairs ----
    // The damaged buildings (the priority list first, then the player's
    // units below 80 % of their hit points) each get the nearest available
    // citizen that can reach them, one building a citizen.
    void UpdateRepairs();
    // A building of the player that the repair pass mends: valid, below
    // 80 % of its hit points, no part of another, not on a bad or
    // threatened site and of a class that may be repaired.
    bool IsRepairCandidate(const ZVComplexUnit& unit) const;

    // ---- settlement upgrades ----
    // Picks one of the player's settlements (the buildings of its resource
    // centres of the settlement class) to fill with citizens, unless one is
    // being filled, citizens are queued for training or the player has no
    // settlement; a destroyed one is let go first.
    void ChooseSettlementToUpgrade();
    // Sends idle citizens (working ones too when the population is tight)
    // into the settlement's garrison, then trains or queues the rest.
    void FillSettlement(ZVComplexUnit& settlement);
    // The citizens on their way stop and the settlement is let go.
    void AbandonSettlementUpgrade();
    void AbandonTownCenterUpgrade();

    // ---- state ----
    Record& GetRecord() { return mRecord; }
    const Record& GetRecord() const { return mRecord; }
    uint32_t GetNextRepairCheckTime() const { return mRecord.mNextRepairCheckTime; }
    bool IsMeetingSOLRequirements() const { return mRecord.mMeetingSOLRequirements != 0; }
    void SetCanSpendForEpochAdvancement(bool can) { mRecord.mCanSpendForEpochAdvancement = can ? 1 : 0; }
    // The research manager reports the epoch advance done (or given up).
    void SetMeetingResourceRequirements(bool meeting) { mRecord.mMeetingResourceRequirements = meeting ? 1 : 0; }

    // ---- saved state ----
    static void VisitRecord(ZVArchive& a, Record& record);
    // Takes a record read from a saved game (times relative, unit ids raw)
    // to be repaired by RepairPointers.
    void AdoptLoadedRecord(const Record& record);
    // After the whole game is loaded: the resource manager repairs, the
    // times become absolute again and the unit ids find their units (the
    // player's own, with a reference).
    void RepairPointers();
    uint32_t GetChecksum() const;
    void DumpOutOfSync(std::FILE* out) const;
    // Lets go of every unit reference (the player leaves or is cleared).
    void ReleaseUnits();

private:
    float GetEpochCatchUpFactor() const;
    // The citizen joins the settlement's garrison goal (made when the
    // settlement has none) with a copy of its own.
    void SendToSettlement(ZVComplexUnit& citizen, ZVComplexUnit& settlement);
    void AbandonUpgrade(ZVComplexUnit*& target);
    // A new land citizen walks to the settlement being filled.
    void SendNewCitizenToUpgrade(ZVComplexUnit& unit);
    // A replaced settlement (it became a town) is let go at once.
    void ReleaseReplacedUpgrade(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);

    ZVComputerPlayer& mOwner;
    ZVCPCivilizationManagerPeers mPeers;
    std::map<int32_t, int32_t> mBuildingMap;
    std::map<int32_t, int32_t> mMaximumBuildingMap;
    std::map<int32_t, int32_t> mUnitToBuildingMap;
    std::vector<ZVComplexUnit*> mPriorityRepairList; // no references
    std::unique_ptr<ZVCPResourceManager> mResourceManager;
    ZVComplexUnit* mSettlementUpgrading = nullptr; // one reference
    ZVComplexUnit* mTownCenterUpgrading = nullptr; // one reference
    Record mRecord;
    // The ids were read from a saved game and wait for RepairPointers.
    bool mLoaded = false;
};
