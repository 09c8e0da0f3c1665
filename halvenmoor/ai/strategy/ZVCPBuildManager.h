#pragma once
// A computer player's builder: other managers queue building types (with or
// without a tile), one list per epoch; every three seconds of game time one
// request is served: builders and a site are found, the unfinished building
// is placed and the builders are sent to it. Periodic passes send builders
// to unfinished buildings, clear builders stuck on blocked sites and forget
// the sites where building failed.
//
// What it asks of the resource and civilisation managers (their demand,
// their resource centres, their tower and wonder types, the wall plans) goes
// through ZVCPBuildManagerPeers; unset, those asks answer none and a site
// for a town building is sought around the starting position instead.

#include <array>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

class ESChecksum;
class ZVArchive;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVTechTreeNode;
class ZVUnitClass;

// A queued building: the type and a tile ((0, 0): no tile given).
struct ZVCPBuildRequest {
    uint32_t mObjectType = 0;
    int32_t mX = 0;
    int32_t mY = 0;
    bool operator==(const ZVCPBuildRequest& o) const
    {
        return mObjectType == o.mObjectType && mX == o.mX && mY == o.mY;
    }
};

struct ZVCPSite {
    int32_t mX = 0;
    int32_t mY = 0;
    bool operator==(const ZVCPSite& o) const { return mX == o.mX && mY == o.mY; }
};

struct ZVCPBuildManagerPeers {
    // The resource manager's demand, grown or lowered by the node's costs.
    std::function<void(const ZVTechTreeNode& node, int32_t count)> mAddResourceDemand;
    std::function<void(const ZVTechTreeNode& node, int32_t count)> mReduceResourceDemand;
    // The resource centres, in their order: how many there are, whether one
    // is active, on hold or has a building, its centre point, and a site
    // for a type that the centre finds.
    std::function<int32_t()> mResourceCenterCount;
    std::function<bool(int32_t index)> mIsResourceCenterActive;
    std::function<bool(int32_t index)> mResourceCenterHasBuilding;
    std::function<bool(int32_t index)> mIsResourceCenterOnHold;
    std::function<bool(int32_t index, int32_t& x, int32_t& y)> mResourceCenterPoint;
    std::function<bool(int32_t index, uint32_t type, int32_t& x, int32_t& y)> mFindResourceCenterSite;
    // The resource manager's farm plots not built yet.
    std::function<void(std::vector<ZVCPSite>& plots)> mCollectUnbuiltFarms;
    // The civilisation manager's tower type (0: the player's tower define)
    // and the wonder it can build now (0: none).
    std::function<uint32_t()> mTowerType;
    std::function<uint32_t()> mAvailableWonderType;
    // The wall manager: a wall of the type from tile to tile; whether both
    // of its wall plans are set (unset: they are).
    std::function<void(uint32_t type, int32_t x0, int32_t y0, int32_t x1, int32_t y1)> mBuildWallSegment;
    std::function<bool()> mWallPlansSet;
};

class ZVCPBuildManager {
public:
    static constexpr size_t kEpochQueues = 14;
    static constexpr int32_t kUnknown = -10000;
    // A saved queue or list longer than this is refused.
    static constexpr uint32_t kMaxSavedRequests = 4096;

    explicit ZVCPBuildManager(ZVComputerPlayer& player);
    virtual ~ZVCPBuildManager();
    ZVCPBuildManager(const ZVCPBuildManager&) = delete;
    ZVCPBuildManager& operator=(const ZVCPBuildManager&) = delete;

    ZVCPBuildManagerPeers& GetPeers() { return mPeers; }

    // ---- requests ----
    // Queues a building type: unless `evenWhenQueued`, not when its list
    // holds one already or (for a type not raised from a standing unit) an
    // unfinished one stands; `atFront` puts it first in its list.
    void RequestBuilding(uint32_t type, bool evenWhenQueued, bool atFront);
    // Queues a building type at a tile (not twice the same).
    void QueueBuildAt(uint32_t type, int32_t x, int32_t y);
    bool IsClassQueued(uint32_t type) const;
    bool HasRequestsBeyondCurrentEpoch() const;
    // Requests in lists before the epoch whose type ends before it go.
    void DropOutdatedRequests(int32_t epoch);
    const std::deque<ZVCPBuildRequest>& GetQueue(size_t epoch) const { return mBuildQueues[epoch]; }

    // ---- the think step ----
    void Update(uint32_t now);
    // Serves a request: true when it is settled (built or dropped), false
    // to try again later; `started`, when given, tells whether it was built
    // (a building begun, or a wall handed on) rather than dropped.
    bool StartBuilding(const ZVCPBuildRequest& request, bool* started = nullptr);
    void CheckUnfinishedBuildings();
    void ClearStuckBuilders();

    // ---- notifications ----
    void OnCitizenRemoved(ZVComplexUnit& citizen);
    void MarkBadBuildLocationAt(const ZVComplexUnit& unit);
    void OnBuildingCompleted(const ZVComplexUnit& unit);
    void OnConstructionAbandoned(ZVComplexUnit& building);

    // ---- sites ----
    void AddBadBuildLocation(ZVCPSite p);
    bool IsBadBuildLocation(ZVCPSite p) const;
    const std::vector<ZVCPSite>& GetBadBuildLocations() const { return mBadBuildLocations; }
    // A site for the type; false when there is none. A town whose
    // starting position stands on a hill may, when no site off the hills
    // is found and some site was refused for lying on that hill, build on
    // it: the search is made again taking the sites of the town's own hill
    // (never another hill's).
    bool FindBuildLocation(uint32_t type, ZVCPSite& site);
    // The shared site test of a square of the size at p: the path-area
    // group g, a margin of a tile around it, the strict tests; a reference
    // tile (-1, -1 for none).
    bool IsGoodBuildSite(uint16_t group, uint32_t type, ZVCPSite p, int32_t size, bool margin, bool strict,
                         ZVCPSite reference);
    // Whether the blocked tiles of the ring around the square form one run
    // (the building does not cut the ground around it in two). A dock, whose
    // reference is the boat, also stands at the shore: at least three tiles
    // of its ring are blocked for the boat or, with a walker (the citizen),
    // open to the walker (the shallows the citizens wade to it).
    static bool KeepsGroundConnected(ZVCPSite p, int32_t size, const ZVUnitClass& reference, bool dock,
                                     const ZVUnitClass* walker = nullptr);
    // A tile off the map, or whose terrain the class may not stand on.
    static bool IsTileBlockedForClass(ZVCPSite p, const ZVUnitClass& unitClass);
    // Whether the player has a town centre (standing, falling or pending).
    bool HasTownCenter() const;
    // An armed unit of another player near the tile.
    bool IsEnemyNear(int32_t x, int32_t y) const;
    bool IsNearSettlementOrTownCenter(int32_t x, int32_t y, float r) const;
    bool IsNearOwnUnitOfClass(uint32_t type, int32_t x, int32_t y, float r) const;
    void CreateShoreTiles();
    const std::vector<ZVCPSite>& GetShoreTiles() const { return mShoreTiles; }

    // The available builder nearest to the tile for the type (a citizen,
    // or a unit of the engineers' class for the type they raise); null for
    // a type without a class or when there is none.
    ZVComplexUnit* FindBuilderNear(int32_t x, int32_t y, uint32_t type) const;

    // ---- the base ----
    ZVCPSite GetStartingPosition() const { return mStartingPosition; }
    void SetStartingPosition(ZVCPSite p) { mStartingPosition = p; }
    bool HasStartingPosition() const { return mStartingPosition.mX != kUnknown || mStartingPosition.mY != kUnknown; }

    // ---- saved state ----
    // Locations of requests forgotten, no starting position, the queue
    // checked at the next update.
    void Reset();
    // Every request, list and time emptied; the starting position unknown.
    void Clear();
    // The saved fields; a read refuses counts beyond their caps and drops
    // requests of types without a class or node.
    void VisitRecord(ZVArchive& a);
    // The shore tiles as found when the game began, in their order: a game
    // loaded with them keeps them (the continents around the town may have
    // changed since, so finding them again could give others).
    void VisitShoreTiles(ZVArchive& a);
    // After the whole game is loaded: the shore tiles are built again.
    void RepairAfterLoad();
    // A loaded game's shore tiles built again once the map analysis they
    // come from is in place (the repair runs before the start analyses the
    // loaded map); nothing when none had been made.
    void RebuildShoreTiles();
    uint32_t GetChecksum() const;
    void WriteOutOfSynchDump(std::FILE* out) const;

    // The epoch list of a type; -1 for one without a class or node.
    static int32_t GetEpochIndex(uint32_t type);
    uint32_t NextTimeToCheckBuildQueue() const { return mNextTimeToCheckBuildQueue; }
    uint32_t NextTimeToCheckUnfinishedBuildings() const { return mNextTimeToCheckUnfinishedBuildings; }
    uint32_t NextTimeToClearBadBuildLocations() const { return mNextTimeToClearBadBuildLocations; }
    uint32_t NextTimeToClearStuckBuilders() const { return mNextTimeToClearStuckBuilders; }

private:
    const ZVTechTreeNode* NodeOf(uint32_t type) const;
    uint32_t Define(uint32_t define) const;
    uint32_t TowerType() const;
    bool IsDroppedOnFailure(uint32_t type) const;
    void AddDemand(uint32_t type, int32_t count) const;
    void Refund(const ZVTechTreeNode& node);
    void SendToWork(ZVComplexUnit& builder, ZVComplexUnit& building, int32_t state);
    // Searches that end at the first site.
    bool FindLargeBuildingSite(uint32_t type, int32_t extra, ZVCPSite& site);
    bool FindDockSite(uint32_t type, int32_t size, ZVCPSite& site);
    bool FindResourceCenterSite(uint32_t type, ZVCPSite& site);
    bool FindSiteRoundRobin(uint32_t type, ZVCPSite& site);
    bool FindMiningCampSite(uint32_t type, ZVCPSite& site);
    bool FindFarmBuildingSite(ZVCPSite& site);
    bool FindTowerSite(uint32_t type, int32_t size, ZVCPSite& site);
    // Without the resource manager: the nearest good site around the
    // starting position.
    bool FindSiteAroundStart(uint32_t type, ZVCPSite& site);
    bool HasResourceCenters() const;

    ZVComputerPlayer& mPlayer;
    ZVCPBuildManagerPeers mPeers;
    std::array<std::deque<ZVCPBuildRequest>, kEpochQueues> mBuildQueues;
    std::vector<ZVCPSite> mShoreTiles;
    std::vector<ZVCPSite> mBadBuildLocations;
    ZVCPSite mStartingPosition{kUnknown, kUnknown};
    uint32_t mResourceCenterIndex = 0;
    uint32_t mNextTimeToCheckUnfinishedBuildings = 0;
    uint32_t mNextTimeToCheckBuildQueue = 0;
    uint32_t mNextTimeToClearBadBuildLocations = 0;
    uint32_t mNextTimeToClearStuckBuilders = 0;
    uint8_t mShoreTilesCreated = 0;
    // The shore tiles came with the loaded record (not saved itself).
    bool mShoreTilesLoaded = false;
    // While a site search runs, the class ids of the defines it asked for
    // (nothing a search does changes them), define first.
    mutable std::vector<std::pair<uint32_t, uint32_t>> mSearchDefines;
    mutable bool mKeepsSearchDefines = false;
    // Within one placement search of a town whose starting position stands
    // on a hill: that hill's id, whether the strict hill test refused one of
    // its sites, and whether the search made again takes its sites. Cleared
    // when the search is over, never saved; outside a search (id 0) the hill
    // test refuses every hill.
    struct HomeHill {
        uint16_t mID = 0;
        bool mRefused = false;
        bool mTaken = false;
    };
    HomeHill mHomeHill;

    bool FindBuildLocationOnce(uint32_t type, ZVCPSite& site);
};
