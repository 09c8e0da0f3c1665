#pragma once
// A computer player's census and training desk. It lists the player's units
// by object type (rebuilt from the player's units, never saved), keeps the
// player's pending training requests (one list per epoch, at most one
// request per type) and hands them to producing buildings when there is
// room and money, topping the citizens up to the player's target.
//
// What it asks of the build and resource managers goes through
// ZVCPUnitManagerPeers; unset, those asks do nothing.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "halvenmoor/ai/strategy/ZVAIFunctionObjects.h"

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVTechTreeNode;
class ZVUnitClass;

inline constexpr size_t kzvcpEpochLists = 14;
// A saved request for more units than this is dropped on load.
inline constexpr uint32_t kzvcpMaxRequestCount = 300;

struct ZVCPUnitManagerPeers {
    // The build manager: a building of the type (at the front of its list
    // with `urgent`).
    std::function<void(uint32_t type, uint32_t count, bool urgent)> mRequestBuilding;
    // The resource manager's demand, grown or lowered by the node's costs
    // for the count of units.
    std::function<void(const ZVTechTreeNode& node, int32_t count)> mAddResourceDemand;
    std::function<void(const ZVTechTreeNode& node, int32_t count)> mReduceResourceDemand;
    // Whether the player can pay for the count of units of the node now.
    std::function<bool(const ZVTechTreeNode& node, uint32_t type, int32_t count)> mCanAfford;
    // What the player keeps of a resource (2 food to 6 iron) for a plan
    // under way that has not been paid yet (an epoch advance saved for):
    // ordinary training leaves it in stock. Without it nothing is kept.
    std::function<int32_t(int32_t resource)> mReservedResource;
    // The build manager's base location ((-10000, -10000) while unset):
    // buildings are listed nearest to it first.
    std::function<void(int32_t& x, int32_t& y)> mBaseLocation;
    std::function<void(int32_t x, int32_t y)> mSetBaseLocation;
};

class ZVCPUnitManager {
public:
    // The saved part: requests by epoch, counters of what was requested
    // and not yet handed on, the citizen top-up permission and the units
    // handed to buildings that have not arrived yet (saved as well, so that
    // a loaded game goes on as the unbroken one).
    struct Requests {
        std::array<std::deque<ZVCPStorageUnitType>, kzvcpEpochLists> mStorageUnitTypes;
        std::map<uint32_t, int32_t> mQueuedUnitCounters;
        int32_t mTotalUnitsQueued = 0;
        uint8_t mCanSpendForCitizenMaintenance = 1;
        int32_t mTotalUnitsInTraining = 0;
    };

    explicit ZVCPUnitManager(ZVComputerPlayer& player);
    ~ZVCPUnitManager();
    ZVCPUnitManager(const ZVCPUnitManager&) = delete;
    ZVCPUnitManager& operator=(const ZVCPUnitManager&) = delete;

    ZVCPUnitManagerPeers& GetPeers() { return mPeers; }

    // ---- requests and training ----
    // Queues units of a type (merged into the type's request when it has
    // one). A type whose producer the player lacks orders the producer
    // instead and queues nothing.
    void RequestUnits(uint32_t type, uint32_t count, uint32_t townID, uint16_t continentID);
    // Withdraws units from the requests of the type, town and continent,
    // then from the producers' queues; true when all were withdrawn.
    bool CancelUnits(uint32_t type, uint32_t count, uint32_t townID, uint16_t continentID);
    // The training pass of one think step.
    void Update(uint32_t gameTime);
    // Hands the request's units to the producing buildings; trained gets
    // how many went.
    bool TrainStorageUnitType(const ZVCPStorageUnitType& request, uint32_t& trained);
    // Requests that belong to epochs before the new one and end before it go.
    void DropObsoleteStorageUnitTypes(int32_t epoch);
    bool HasStorageUnitTypesBeyondCurrentEpoch() const;
    void SetCanSpendForCitizenMaintenance(bool can) { mRequests.mCanSpendForCitizenMaintenance = can ? 1 : 0; }

    // ---- units ----
    // A unit that arrives (not one listed again) ends a unit's training.
    void AddUnit(ZVComplexUnit& unit, bool arrived = true);
    void RemoveUnit(ZVComplexUnit& unit);
    // Every unit of the player again, in the order of their ids (the order
    // they joined the player in; the units in training stay as they are).
    void RebuildUnitLists();
    // Lets every listed unit go.
    void ClearUnits();
    // ClearUnits and every request and counter.
    void Clear();

    // ---- queries ----
    const ZVCPUnitList* GetUnits(uint32_t type) const;
    uint32_t GetUnitCount(uint32_t type) const;
    void GetCitizens(std::vector<ZVComplexUnit*>& out) const;
    void GetAvailableCitizens(std::vector<ZVComplexUnit*>& out) const;
    static bool IsUnitAvailable(const ZVComplexUnit& unit);
    int32_t GetCitizenCount() const;
    int32_t GetDesiredCitizenCount() const;
    int32_t CountCitizensOrdered();
    int32_t CountMilitaryUnits(bool existing, bool pending);
    bool IsStorageUnitType(uint32_t type) const;
    bool IsInProduction(uint32_t type) const;
    bool FindUnfinishedUnit(uint32_t type, ZVComplexUnit*& unit) const;
    // A citizen building a site that is not finished and that can be sent
    // elsewhere, or null.
    ZVComplexUnit* FindReassignableBuilder() const;
    // Shows the screen what it asks for: the listed units by type, then the
    // requests and what the player's buildings are producing.
    void ForEachUnit(ZVCPUMGatherUnitsScreenBase& screen) const;

    // The epoch list of a type's requests; -1 for a type without a node.
    int32_t GetEpochIndex(uint32_t type) const;
    uint32_t GetCitizenType() const;

    // ---- saved state ----
    // The requests as saved; a read refuses counts beyond their caps and
    // drops requests of types without a node or of too many units.
    static void VisitRequests(ZVArchive& a, Requests& requests);
    Requests& GetRequests() { return mRequests; }
    const Requests& GetRequests() const { return mRequests; }
    int32_t GetTotalUnitsInTraining() const { return mTotalUnitsInTraining; }
    void SetTotalUnitsInTraining(int32_t n) { mTotalUnitsInTraining = n; }
    void GetChecksum(ESChecksum& checksum);
    void WriteOutOfSynchDump(std::FILE* out) const;

private:
    const ZVTechTreeNode* NodeOf(uint32_t type) const;
    const ZVUnitClass* ClassOf(uint32_t type) const;
    void AddDemand(const ZVTechTreeNode& node, int32_t count) const;
    bool CanAfford(const ZVTechTreeNode& node, uint32_t type, int32_t count) const;
    // CanAfford, and the price leaves the reserved resources in stock.
    bool CanAffordLeavingReserve(const ZVTechTreeNode& node, uint32_t type, int32_t count) const;
    // Trains one unit of the request; its count drops by what went.
    bool TrainOne(ZVCPStorageUnitType& request, uint32_t& trained);
    void RequeueLostOrders(ZVComplexUnit& building);
    uint32_t TownOf(const ZVComplexUnit& unit) const;

    ZVComputerPlayer& mComputerPlayer;
    ZVCPUnitManagerPeers mPeers;
    std::map<uint32_t, ZVCPUnitList> mUnits; // one reference on each unit
    Requests mRequests;
    int32_t& mTotalUnitsInTraining = mRequests.mTotalUnitsInTraining;
};
