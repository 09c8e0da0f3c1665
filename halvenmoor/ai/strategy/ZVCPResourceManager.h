#pragma once
// A computer player's economy: per resource type how much is still to be
// gathered (the needs), how many citizens should gather it (the
// distribution) and which do (the gatherer queues; queue 0 holds the
// citizens with no assignment), with the forests, huntable animals and fish
// of the map and the classes that store each resource. Every ten seconds
// the gatherer check moves citizens towards the distribution: surplus
// gatherers are released, free citizens sent to forage, game, trees and
// mines.
//
// What it asks of the build manager (the start position, threatened tiles,
// queued buildings) goes through ZVCPResourceManagerPeers; unset, there is
// no start position, no tile is threatened and nothing is queued.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPResourceCenter.h"

class ESChecksum;
class ZVArchive;
class ZVCPCivilizationManager;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVTechTreeNode;
class ZVUnit;

inline constexpr size_t kzvcpResourceTypes = 7;
// A saved storage list with more classes than this refuses the record.
inline constexpr uint32_t kzvcpMaxStorageTypes = 2049;
// A saved unit list longer than this refuses the record.
inline constexpr uint32_t kzvcpMaxListedUnits = 100000;

struct ZVCPResourceManagerPeers {
    // The build manager's starting position ((-10000, -10000) while unset).
    std::function<ZVCPTile()> mStartingPosition;
    // Whether the build manager knows the tile to be under threat.
    std::function<bool(int32_t x, int32_t y)> mIsTileThreatened;
    // The build manager queues a building of the class.
    std::function<void(uint32_t classId)> mQueueBuilding;
    // Whether the build manager holds the class in one of its queues.
    std::function<bool(uint32_t classId)> mIsBuildingQueued;
    // The build manager's site tests: a good site for the class of the
    // footprint size in the path-area group (with the margin and strict
    // tests, and the reference tile, (-1, -1) for none); an own tower
    // within the squared radius; an own unit of the class within the radius.
    std::function<bool(uint16_t group, uint32_t classId, ZVCPTile tile, int32_t size, bool margin, bool strict,
                       ZVCPTile reference)>
        mIsGoodBuildSite;
    std::function<bool(ZVCPTile tile, float squaredRadius)> mIsNearOwnTower;
    std::function<bool(uint32_t classId, ZVCPTile tile, float radius)> mIsNearOwnUnitOfClass;
};

class ZVCPResourceManager {
public:
    // What the saved game holds of the manager, in its order.
    struct Record {
        std::array<std::vector<uint32_t>, kzvcpResourceTypes> mStorageUnitType;
        std::array<int32_t, kzvcpResourceTypes> mResourceNeeds{};
        std::array<uint32_t, kzvcpResourceTypes> mGathererDistribution{};
        std::array<uint8_t, kzvcpResourceTypes> mSearchFailed{};
        uint8_t mInitializationDone = 0;
        uint8_t mCanSpendForCloserDropoffs = 0;
        uint32_t mNextDropoffCheckTime = 0;
        uint32_t mNextUpdateDistributionTime = 0;
        uint32_t mNextGathererCheckTime = 0;
        uint32_t mNextNewResourceSearchTime = 0;
        uint32_t mNextFishingBoatUpdateTime = 0;
        // The unit ids of the gatherer queues (front first), the animals and
        // the fish, so that a loaded game goes on with the same lists in the
        // same order as the unbroken one. Filled for a save, read raw from
        // one.
        std::array<std::vector<uint32_t>, kzvcpResourceTypes> mGathererIds;
        std::vector<uint32_t> mAnimalIds;
        std::vector<uint32_t> mFishIds;
        // The forests as last listed (a fresh listing after a load would
        // see the forests felled since).
        std::vector<uint32_t> mForestIds;
    };

    explicit ZVCPResourceManager(ZVCPCivilizationManager& owner);
    virtual ~ZVCPResourceManager();
    ZVCPResourceManager(const ZVCPResourceManager&) = delete;
    ZVCPResourceManager& operator=(const ZVCPResourceManager&) = delete;

    ZVCPResourceManagerPeers& GetPeers() { return mPeers; }
    // The build manager's starting position; without one, the census's
    // base location, else the tile of the player's first town centre.
    ZVCPTile GetStartingPosition() const;
    void Update(uint32_t now);

    // ---- needs ----
    void AddNeed(int32_t type, int32_t amount);
    // Down by the amount, never below 0.
    void ReduceNeed(int32_t type, int32_t amount);
    // The node's costs (after the player's discounts) for the count of
    // units, added to or taken from the needs.
    void AddResourceDemand(const ZVTechTreeNode& node, int32_t multiplier);
    void SubtractCostFromNeeds(const ZVTechTreeNode& node, int32_t multiplier);
    // Recomputes the wanted gatherers per type; true when one changed.
    bool UpdateGathererDistribution();
    void ResetDistribution();

    // ---- gatherer queues ----
    void AddGatherer(ZVComplexUnit& citizen, int32_t type);
    void RemoveGatherer(ZVComplexUnit& citizen);
    void RegisterCitizen(ZVComplexUnit& citizen);
    void RegisterIdleCitizens();
    // A citizen lost: out of the queues, and its replacement's cost needed
    // (not for one that goes into a building).
    void OnCitizenRemoved(ZVComplexUnit& citizen);
    void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    void OnUnitCreated(ZVComplexUnit& unit);
    bool IsSettlementQueued() const;

    // ---- gatherer assignment ----
    // Sends the citizen to gather the resource (its queue follows); nothing
    // for a citizen that cannot reach it or is busy with other work.
    bool AssignGatherer(ZVComplexUnit& citizen, ZVUnit& resource, ZVComplexUnit* dropoff);
    void CheckGatherers();
    void RebuildResourceLists();
    // Lets go of the listed animals and fish that have left the game (in
    // the step they leave), as a game loaded from a save, which cannot
    // find them, lists none of them.
    void LetGoOfUnitsOutOfGame();
    ZVUnit* FindForageSite(bool buildingOnly, bool nearStart, const ZVComplexUnit* near);
    ZVUnit* FindMineSite(int32_t type, const ZVComplexUnit* near, bool fromLast, bool byWorldCount);
    ZVUnit* FindTree(int32_t wanted, const ZVComplexUnit* near);
    // ---- citizens carried over water ----
    // A transport of the player's class asked of the personnel; given at
    // once, it carries the citizens to the mine (ShipGatherers); else a
    // transport is trained (while the player has fewer than four) and the
    // citizens stay. Whether a transport took them.
    bool SendGatherersOverseas(const std::vector<ZVComplexUnit*>& citizens, ZVUnit& mine);
    // The transport loads as many of the citizens as it has room for, sails
    // to the mine's tile and puts them down; they gather at the mine. False
    // when the transport cannot unload there (nothing changes).
    bool ShipGatherers(const std::vector<ZVComplexUnit*>& citizens, ZVComplexUnit& transport, ZVUnit& mine);
    // The player's transport finished a goal: citizens a load goal still
    // waits for are let go (the transport stops), and one that still
    // carries its cargo after an unload goal tries the same landing again.
    void OnTransportIdle(ZVComplexUnit& transport);
    std::vector<ZVComplexUnit*> CollectHuntableAnimals(int32_t count, bool nearStart);
    ZVComplexUnit* FindNearestFoodDropoff(const ZVUnit& unit) const;
    ZVComplexUnit* FindNearestDock(const ZVUnit& unit) const;
    // A fish with room and no dock within 8 tiles, else any fish with room;
    // the fish are left sorted nearest the dock first.
    ZVComplexUnit* FindFishForDock(const ZVComplexUnit& dock);

    // ---- state ----
    const Record& GetRecord() const { return mRecord; }
    Record& GetRecord() { return mRecord; }
    const std::deque<ZVComplexUnit*>& GetGatherers(int32_t type) const { return mGatherer[size_t(type)]; }
    const std::vector<uint16_t>& GetForests() const { return mForests; }
    const std::vector<ZVComplexUnit*>& GetAnimals() const { return mAnimals; }
    const std::vector<ZVComplexUnit*>& GetFish() const { return mFish; }
    int32_t GetNeed(int32_t type) const { return mRecord.mResourceNeeds[size_t(type)]; }
    uint32_t GetDistribution(int32_t type) const { return mRecord.mGathererDistribution[size_t(type)]; }
    void SetCanSpendForCloserDropoffs(bool can) { mRecord.mCanSpendForCloserDropoffs = can ? 1 : 0; }

    // ---- saved state ----
    // The record with its times relative to now; a read refuses storage
    // lists beyond their cap and class ids outside 0 to 2048. Read into a
    // Record of its own, so that a refused record changes nothing.
    static void VisitRecord(ZVArchive& a, Record& record);
    // The ids of the queues and lists into the record, for a save.
    void CaptureUnitIds();
    // After loading (every unit exists again): the queues and lists find
    // their units again (a gatherer must be the player's, an animal or fish
    // nature's; the rest is dropped), the forests are listed again and the
    // times made absolute.
    void RepairAfterLoad();
    uint32_t GetChecksum() const;
    void DumpOutOfSync(std::FILE* out) const;
    void ReleaseUnits();

private:
    ZVComputerPlayer& Player() const;
    // The map analysis's forests, nearest the start first.
    void ListForests();
    ZVCPTile StartingPosition() const { return GetStartingPosition(); }
    bool IsThreatened(const ZVUnit& unit) const;
    int32_t GatherersPerResource() const;
    int32_t CitizenClass() const;
    void CollectCitizens(std::vector<ZVComplexUnit*>& out) const;
    void AssignForage(std::deque<ZVComplexUnit*>& idle, int32_t& w, bool buildingOnly, bool nearStart,
                      bool skipFlag53);
    void AssignHunting(std::deque<ZVComplexUnit*>& idle, int32_t& w, bool nearStart);
    // The mine step's crossing: the citizens on the start's land (all the
    // type's gatherers when none is free) are sent over to a mine off it.
    void SendOverseas(int32_t type, std::deque<ZVComplexUnit*>& idle, bool late);
    // After a load: the transports carrying the player's citizens are
    // known by their assignment code again.
    void MarkCitizenTransports();
    // The farm plots around the player's finished farm-growing buildings, in
    // the census group's order and each building's plot order: the finished
    // ones nobody works (idle) or the unfinished ones, at most k.
    std::vector<ZVComplexUnit*> CollectFarms(int32_t k, bool idle) const;
    // The farms of the player on the building's eight farm places: idle,
    // unbuilt or spent (finished, no food left, nobody at work) by `which`.
    std::vector<ZVComplexUnit*> CollectFarmsAround(const ZVComplexUnit& building, int32_t which) const;
    // At most `most` spent farms on the building's places are replanted,
    // each paid for, while the player can pay: unbuilt again, with a farm's
    // food. The number replanted is returned.
    int32_t ReplantSpentFarms(const ZVComplexUnit& building, int32_t most);
    // The idle farms get a farmer each, then the unbuilt ones a builder each
    // (planting new ones around the farm-growing buildings when none is left
    // and the player has fewer than its farm limit).
    void AssignFarms(std::deque<ZVComplexUnit*>& idle, int32_t& w);
    void AssignLeftoverCitizens(std::deque<ZVComplexUnit*>& idle);
    void AssignFishingBoats(std::deque<ZVComplexUnit*>& boats);
    // The player's units of the defines' classes, nearest the unit first.
    std::vector<ZVComplexUnit*> UnitsOfDefinesNearest(std::initializer_list<uint32_t> defines, const ZVUnit& unit) const;

    ZVCPCivilizationManager& mCivilizationManager;
    ZVCPResourceManagerPeers mPeers;
    Record mRecord;
    std::vector<uint16_t> mForests;
    std::vector<ZVComplexUnit*> mAnimals; // one reference each
    std::vector<ZVComplexUnit*> mFish;    // one reference each
    std::array<std::deque<ZVComplexUnit*>, kzvcpResourceTypes> mGatherer; // one reference each
};
