#pragma once
// Where a computer player's walls go and when they are built. The manager
// keeps a queue of (own building, opponent) pairs; for the pair taken next
// it searches the route the opponent's units would take from its main
// building to the own building, plans a wall line across the narrowest gap
// of that route (between forests, water or the map's edge), has builders
// build it through the wall order, and once every section stands puts a
// gate into it.
//
// Everything here is simulation state: saved in the computer player's
// record, summed into the checksum and dumped. The search table is shared
// by all computer players and emptied by the world's clear.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"

class ZVArchive;
class ZVAutoPathRequest;
class ZVComplexUnit;
class ZVComputerPlayer;
class ZVPlayer;

struct ZVCPWallSearchParameters {
    float mMinWallDistance = 0.0f;
    float mMaxWallDistance = 0.0f;
    int32_t mWallSearchLength = 0;
};
inline constexpr size_t kzvcpWallSearchEntries = 9;
// The civilisation-specific unit define of a player's main building.
inline constexpr int32_t kzvcpMainBuildingDefine = 4;
extern std::array<ZVCPWallSearchParameters, kzvcpWallSearchEntries> gWallSearchParameters;

// The two orders of a wall line, run at once on this machine's simulation
// (never sent: every machine runs the same computer player). Installed
// once by the program over the message handlers; unset, nothing is built.
struct ZVCPWallOrders {
    // The wall order for the player's selected builders, from tile to tile.
    std::function<void(ZVComputerPlayer& player, float x0, float y0, float x1, float y1, uint32_t nodeID)> mBuildWall;
    // The gate order at a tile with the orientation (1 to 4).
    std::function<void(ZVComputerPlayer& player, float x, float y, uint32_t nodeID, uint32_t orientation)> mBuildGate;
};
ZVCPWallOrders& ZVGetWallOrders();

// What the manager asks of the managers beside it; unset, the defaults
// below serve (a walk over the player's units).
struct ZVCPWallPeers {
    // A builder of the class near the tile that is not selected yet.
    std::function<ZVComplexUnit*(uint32_t wallClass, const U2DPoint<long>& near)> mFindBuilderNear;
    // The resource manager's need for a resource kind (2 to 6) grows.
    std::function<void(int32_t kind, int32_t amount)> mAddResourceNeed;
    // The build manager queues a unit of the class at the tile.
    std::function<void(uint32_t unitClass, int32_t x, int32_t y)> mQueueBuildAt;
};

class ZVCPWallManager {
public:
    using Tile = U2DPoint<long>;
    struct Pending {
        ZVComplexUnit* mBuilding = nullptr;
        ZVPlayer* mPlayer = nullptr;
    };
    // Caps of the saved lists (a longer list in a saved game is refused).
    static constexpr uint32_t kMaxEntries = 4096;

    explicit ZVCPWallManager(ZVComputerPlayer& player);
    ZVCPWallManager(const ZVCPWallManager&) = delete;
    ZVCPWallManager& operator=(const ZVCPWallManager&) = delete;
    virtual ~ZVCPWallManager();

    void Update(uint32_t now);
    void Clear();
    void Reset() { Clear(); }
    void AddBuildingToCheck(ZVComplexUnit& building);
    void StartNextPath();
    void EndPath();
    bool IsPathDone() const;
    ZVComplexUnit* FindMainBuilding(ZVPlayer& player) const;
    static void ResetSearchParameters();
    // Fills the shared table when it is empty (the first update after the
    // world was cleared).
    void FillSearchParameters() const;

    // ---- events ----
    void OnUnitAdded(ZVComplexUnit& unit);
    void OnUnitRemoved(ZVComplexUnit& unit, bool removal);
    void OnUnitsReplaced(const std::vector<std::pair<ZVComplexUnit*, ZVComplexUnit*>>& pairs);
    void OnConstructionCompleted(ZVComplexUnit& unit);
    // Lets go of the units that have left the game (in the step they
    // leave) as a game loaded from a save, which cannot find them, holds
    // them: a pair whose building left goes from the queue, a section from
    // the new line, and a route under way between two buildings one of
    // which left ends (the one that stays is still held).
    void LetGoOfUnitsOutOfGame();

    // ---- planning ----
    bool IsPathUsable() const;
    bool PlanWalls();
    bool IsStationBlocked(const std::vector<Tile>& line) const;
    bool IsWallAcceptable(const Tile& a, const Tile& b, bool skipCentreTest, bool skipPathTest) const;
    bool ChooseIdealWall(std::vector<std::pair<Tile, Tile>>& candidates, Tile& start, Tile& end);
    bool ChooseNonIdealWall(const std::vector<std::pair<Tile, Tile>>& candidates, Tile& start, Tile& end);
    // The gaps of a probe line: runs of open tiles with an obstacle on both
    // sides, as (first index, last index).
    std::vector<std::pair<size_t, size_t>> FindGaps(const std::vector<Tile>& line) const
    {
        return FindGaps(line, IsObstacle);
    }
    static std::vector<std::pair<size_t, size_t>> FindGaps(const std::vector<Tile>& line,
                                                           const std::function<bool(const Tile&)>& isObstacle);
    static bool IsObstacle(const Tile& t);

    // ---- orders ----
    void BuildWall(const Tile& start, const Tile& end, uint32_t unitClass, bool acquire);
    bool FindGateSite(const std::vector<Tile>& tiles, uint32_t& orientation, size_t& index) const;

    // The wall and gate classes of the player's current epoch (0: none).
    uint32_t GetWallClass() const;
    uint32_t GetGateClass() const;
    static uint32_t WallClassOfEpoch(int32_t epoch);
    static uint32_t GateClassOfEpoch(int32_t epoch);
    // The tile line from a to b (a alone when they are one tile).
    static std::vector<Tile> TileLine(const Tile& a, const Tile& b);

    // ---- saved state ----
    // The record in one field list: on reading, ids wait for RepairPointers.
    void Visit(ZVArchive& a);
    void RepairPointers();
    uint32_t GetChecksum() const;
    void DumpOOSInformation(std::FILE* out) const;

    ZVCPWallPeers& GetPeers() { return mPeers; }
    const std::vector<Pending>& GetBuildingsToCheck() const { return mBuildingsToCheck; }
    const std::vector<ZVComplexUnit*>& GetNewWallSections() const { return mNewWallSections; }
    const std::vector<std::pair<Tile, Tile>>& GetNonIdealWalls() const { return mNonIdealWalls; }
    const std::vector<Tile>& GetFinalPath() const { return mFinalPath; }
    std::vector<Tile>& GetFinalPath() { return mFinalPath; }
    Tile GetGateTile() const { return mGateTile; }
    Tile GetCurrentWallStart() const { return mCurrentWallStart; }
    Tile GetCurrentWallEnd() const { return mCurrentWallEnd; }
    void SetCurrentWall(const Tile& start, const Tile& end)
    {
        mCurrentWallStart = start;
        mCurrentWallEnd = end;
    }
    uint32_t GetNextWallCheckTime() const { return mNextWallCheckTime; }
    void SetNextWallCheckTime(uint32_t t) { mNextWallCheckTime = t; }
    uint32_t GetSearchParamsIndex() const { return mSearchParamsIndex; }
    bool IsPathStarted() const { return mPathStarted != 0; }
    ZVComplexUnit* GetSourceBuilding() const { return mSourceBuilding; }
    ZVComplexUnit* GetDestinationBuilding() const { return mDestinationBuilding; }
    ZVAutoPathRequest* GetPathRequest() const { return mPathRequest; }

private:
    ZVComplexUnit* FindBuilderNear(uint32_t wallClass, const Tile& near) const;
    bool IsOwnUnitOfKindNear(const Tile& at, int32_t radiusSquared, bool gates, uint32_t wallClass) const;
    void QueueBuildAt(uint32_t unitClass, int32_t x, int32_t y);
    void RequeueCurrentPair();
    void RemoveBuilding(const ZVComplexUnit& building);
    const ZVCPWallSearchParameters& Entry() const { return gWallSearchParameters[mSearchParamsIndex % kzvcpWallSearchEntries]; }
    static uint32_t NodeOfClass(uint32_t unitClass);
    Tile TileOf(const ZVComplexUnit& unit) const;

    ZVComputerPlayer& mPlayer;
    ZVCPWallPeers mPeers;
    std::vector<Pending> mBuildingsToCheck;
    std::vector<ZVComplexUnit*> mNewWallSections;
    std::vector<std::pair<Tile, Tile>> mNonIdealWalls;
    std::vector<Tile> mFinalPath;
    Tile mGateTile{0, 0};
    ZVAutoPathRequest* mPathRequest = nullptr;
    ZVComplexUnit* mSourceBuilding = nullptr;
    ZVComplexUnit* mDestinationBuilding = nullptr;
    Tile mCurrentWallStart{0, 0};
    Tile mCurrentWallEnd{0, 0};
    float mMinWallDistance = 0.0f;
    float mMaxWallDistance = 0.0f;
    uint32_t mNextWallCheckTime = 0;
    int32_t mWallSearchLength = 0;
    uint32_t mSearchParamsIndex = 0;
    uint8_t mAcquireNewWalls = 0;
    uint8_t mPathStarted = 0;
    // Wall units added while a wall order runs, before they were marked as
    // sites (the game adds a new unit to its player first): taken into
    // NewWallSections at the order's end when they are sites then. Empty
    // outside BuildWall, so never saved.
    std::vector<ZVComplexUnit*> mAddedDuringOrder; // one reference each

    // Loaded ids waiting for RepairPointers (unit id, player number).
    std::vector<std::pair<uint32_t, uint32_t>> mLoadedPending;
    std::vector<uint32_t> mLoadedSections;
    uint32_t mLoadedSource = 0xFFFFFFFFu, mLoadedDestination = 0xFFFFFFFFu;
    // A pair whose route search a save cut: queued again at the next update.
    uint8_t mRequeueAfterLoad = 0;
};
