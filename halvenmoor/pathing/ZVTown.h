#pragma once
// A player's town: a map region (kind 5) made of the placement tiles of its
// buildings, the ids of those buildings and the counters the computer
// players read (cost, walls, military buildings, naval producers, airports),
// and whether it lies at the coast. The owner adds every finished building
// to a town, merges the towns one building connects and removes buildings
// as they go.
//
// Towns lay roads: each finished building that joins asks the path manager
// for a road from itself to the town's hub (the first such building), and
// the path, when it arrives, is painted as road terrain.
//
// The saved record (Visit) keeps the town's id, its buildings, counters and
// tiles, and its roads waiting and under way, so that a loaded game has the
// towns of the unbroken one.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/pathing/ZVPathManager.h"

class ZVArchive;
class ZVComplexUnit;
class ZVPlayer;
class ZVUnitGoal;

// The unit sets of naval producers (class ids) and airports (class kinds).
inline constexpr uint32_t kzvNavalProducerSet = 354;
inline constexpr uint32_t kzvAirportKindSet = 355;

// The unit set of buildings that get no road (class ids).
inline constexpr uint32_t kzvNoRoadBuildingSet = 283;

// A road asked for: where the building stood and where the hub was, when
// it was asked, and the building's id (-1 in a default package). A copy
// holds its own reference to the request. Packages are the same package
// when their building ids are.
struct ZVTRoadConstructionPackage {
    ZVTRoadConstructionPackage() = default;
    ZVTRoadConstructionPackage(const ZVTRoadConstructionPackage& other);
    ZVTRoadConstructionPackage& operator=(const ZVTRoadConstructionPackage& other);
    ~ZVTRoadConstructionPackage();
    void SetRequest(ZVPathRequest* request);
    bool operator==(const ZVTRoadConstructionPackage& other) const { return mBuildingID == other.mBuildingID; }

    float mBuildingPosition[3] = {0.0f, 0.0f, 0.0f};
    float mHubPosition[3] = {0.0f, 0.0f, 0.0f};
    ZVPathRequest* mRequest = nullptr;  // counted
    uint32_t mRequestTime = 0;
    uint32_t mBuildingID = 0xFFFFFFFFu;
};

// Travels with a road's path request and hands the path to the town that
// asked, when that town still exists.
class ZVPRRoadPathCompletedCallback : public ZVPathRequestInformationBase {
public:
    ZVPRRoadPathCompletedCallback(const ZVTRoadConstructionPackage& package, int32_t townID, uint32_t playerNumber)
        : mPackage(package), mTownID(townID), mPlayerNumber(playerNumber)
    {
    }
    void OnPathCompleted(ZVPathRequest* request) override;
    const ZVTRoadConstructionPackage& GetPackage() const { return mPackage; }
    int32_t GetTownID() const { return mTownID; }
    uint32_t GetPlayerNumber() const { return mPlayerNumber; }

protected:
    ~ZVPRRoadPathCompletedCallback() override = default;

private:
    ZVTRoadConstructionPackage mPackage;
    int32_t mTownID;
    uint32_t mPlayerNumber;
};

class ZVTown : public ZVAIArea {
public:
    ZVTown(ZVPlayer* player, int32_t townID);
    ~ZVTown() override;

    void ResetCounters();

    // A building that may be part of a town: on the map, not excluded by
    // its class, a building (or kind 19), a wall only when the owner keeps
    // walls in towns, standing on land the analysis knows.
    static bool IsTownBuilding(const ZVComplexUnit& unit);
    // The owner's finished town building, in or near the town's hull (and
    // in its region once the town knows it).
    bool CanBuildingJoin(const ZVComplexUnit& building) const;
    // False for a building with no id or one already listed (nothing
    // changes), and for a first building that may not join.
    bool AddBuilding(const ZVComplexUnit& building);
    // A listed building leaves with its tile (unless its flag 4 keeps the
    // tile); its counters are taken back, never below 0. True when the tile
    // went or stayed by the flag, and for a building not listed.
    bool RemoveBuilding(const ZVComplexUnit& building);
    bool AddTile(const Point& tile);
    bool RemoveTile(const Point& tile) override;
    // Whether a water continent next to the town's region comes within a
    // squared distance of 100 of a town tile.
    uint8_t UpdateCoastal();
    // The town takes everything of the other, which its owner then deletes.
    void MergeTown(ZVTown& other);

    // Roads. Whether the building gets one (not for set 283, nor while its
    // owner's ability flags 53 or 4 keep its related classes from one).
    static bool NeedsRoad(const ZVComplexUnit& building);
    // The first building sets the hub (true); a later one asks for a path
    // from itself to the hub, or waits while the analysis knows only the
    // terrain (false).
    bool RequestRoad(ZVComplexUnit* building);
    // Once the full analysis exists, the waiting buildings still standing
    // in the town ask for their roads; the list empties either way.
    void RetryPendingRoads();
    // Paints the path (destination end first) as road from the building's
    // end, leaving water and shallows, and stopping at an existing road
    // unless the path ends beside the hub. The package goes once answered.
    void LayRoad(const ZVTRoadConstructionPackage& package, const std::vector<GE3DPoint>& path);
    // A loaded road under way whose search did not come back with the game:
    // its building waits with the others and asks again. False when no
    // road of that building is under way.
    bool RequeueRoad(uint32_t buildingID);
    const std::vector<uint32_t>& GetPendingRoadBuildings() const { return mPendingRoadBuildings; }
    const std::vector<ZVTRoadConstructionPackage>& GetRoadPackages() const { return mRoadPackages; }
    GE3DPoint GetRoadHub() const { return GE3DPoint(mRoadHub[0], mRoadHub[1], mRoadHub[2]); }

    void SetTiles(const std::vector<Point>& tiles) override { ZVAIArea::SetTiles(tiles); }
    Point GetRandomTile(URandom& generator) const override;

    // The saved record; 9 for a malformed one. RepairPointers gives a
    // loaded town its owner and rebuilds its region from the saved tiles.
    template <class A>
    void Visit(A& a, uint32_t major, uint32_t minor);
    long Save(uint32_t major, uint32_t minor, ZVArchive& a);
    long Load(uint32_t major, uint32_t minor, ZVArchive& a);
    long RepairPointers(ZVPlayer* owner);

    uint32_t GetChecksum() const;
    void DumpOutOfSynch(std::FILE* out) const;

    int32_t GetTownID() const { return mTownID; }
    ZVPlayer* GetPlayer() const { return mPlayer; }
    const std::vector<uint32_t>& GetBuildings() const { return mBuildings; }
    uint32_t GetBuildingCount() const { return uint32_t(mBuildings.size()); }
    bool HasBuilding(uint32_t id) const;
    uint32_t GetCost() const { return mCost; }
    int32_t GetWallCount() const { return mWallCount; }
    int32_t GetMilitaryBuildingCount() const { return mMilitaryBuildingCount; }
    int32_t GetNodeKind4Count() const { return mNodeKind4Count; }
    int32_t GetNavalProducingCount() const { return mNavalProducingCount; }
    int32_t GetAirportCount() const { return mAirportCount; }
    int32_t GetAreaEffectCount() const { return mAreaEffectCount; }
    int32_t GetAcceptableDistance() const { return mAcceptableDistanceToTown; }
    uint16_t GetRegionID() const { return mRegionID; }
    bool IsCoastal() const { return mCoastal == 1; }
    std::vector<ZVUnitGoal*>& GetPatrolGoals() { return mPatrolGoals; }

    // What a building costs a town (the class's price as one number) and
    // whether its tech-tree node is of kind 4; unset, 0 and false.
    static std::function<uint32_t(const ZVComplexUnit&)> sBuildingCost;
    static std::function<bool(const ZVComplexUnit&)> sNodeKind4;

private:
    // Which counters a building raises.
    struct Shares {
        uint32_t mCost = 0;
        bool mWall = false, mNaval = false, mAirport = false, mKind4 = false, mMilitary = false;
    };
    static Shares SharesOf(const ZVComplexUnit& building);
    static bool IsUnset(const GE3DPoint& hub);
    ZVComplexUnit* BuildingAtHub(const GE3DPoint& hub) const;
    void ConnectHubs(const ZVTown& other);

    std::vector<uint32_t> mPendingRoadBuildings;
    std::vector<ZVTRoadConstructionPackage> mRoadPackages;
    std::vector<uint32_t> mBuildings;
    std::vector<ZVUnitGoal*> mPatrolGoals;
    float mRoadHub[3] = {0.0f, 0.0f, 0.0f};
    ZVPlayer* mPlayer = nullptr;
    uint16_t mRegionID = 0;
    int32_t mTownID = 0;
    uint32_t mCost = 0;
    int32_t mWallCount = 0;
    int32_t mMilitaryBuildingCount = 0;
    int32_t mNodeKind4Count = 0;
    int32_t mNavalProducingCount = 0;
    int32_t mAirportCount = 0;
    int32_t mAreaEffectCount = 0;
    int32_t mAcceptableDistanceToTown = 256;
    uint8_t mCoastal = 0;
    // Between Load and RepairPointers.
    std::vector<Point> mLoadedTiles;
};

// The most towns a player's saved record may list, buildings and tiles a
// town's.
inline constexpr uint32_t kzvMaxSavedTowns = 1000;
inline constexpr uint32_t kzvMaxTownBuildings = 10000;
inline constexpr uint32_t kzvMaxTownTiles = 1u << 20;
// The most roads a town's saved record may list waiting or under way.
inline constexpr uint32_t kzvMaxTownRoads = 4096;
// The first minor version whose towns keep their roads under way as such
// (their searches saved with the path manager's queue).
inline constexpr uint32_t kzvRoadsUnderWayMinor = 72;
