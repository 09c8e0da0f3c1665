#pragma once
// Region goals: each floods one region of a kind over the region form of the
// tile machine, then writes the region's number into the storage's region
// grid (AssignRegion) and builds the region object (FinishRegion).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIAStarMachine.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIHill.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class ZVAIContinentManager;

// The continent flood's record of a tile.
struct ZVAIContinentCell {
    std::uint8_t mKind = 0;
    std::uint16_t mContinentID = 0;
};

class ZVAIAStarContinentStorage : public ZVAIAStarRegionStorage<ZVAIContinentCell> {};

class ZVAIAStarContinentGoal : public ZVAIAStarGoalBase<ZVAIAStarContinentStorage, ZVAITerrainView> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kRegionFlood;
    // Ids are 16-bit: the flood past the last is refused.
    static constexpr std::uint32_t kLastContinentID = 65535;

    void ResetGoal() { ResetGoalBase(); }

    // The first tile decides the kind; later tiles must match it, and every
    // tile is an edge tile exactly when the kind is the edge band.
    bool TestTile(std::uint32_t x, std::uint32_t y, int flag);

    // Writes (kind, id) for every flooded tile and lists the tiles. False when
    // the ids are used up: the tiles keep id 0.
    // Writes (kind, id) for every flooded tile and lists the tiles. False when
    // the ids are used up: the tiles get the kind and id 0.
    bool AssignRegion();
    // The continent of the last flood, filed under its id.
    void FinishRegion();

    // Kind of a flood that starts on this tile.
    static std::uint8_t KindOfTile(const ZVAITerrainView& map, std::uint32_t x, std::uint32_t y);

    std::map<std::uint16_t, std::unique_ptr<ZVAIContinent>>& GetContinents() { return mContinents; }
    std::uint32_t GetNextContinentID() const { return mNextContinentID; }
    std::uint8_t GetFloodKind() const { return mFloodKind; }

private:
    std::map<std::uint16_t, std::unique_ptr<ZVAIContinent>> mContinents;
    std::vector<U2DPoint<long>> mTileList;
    std::uint32_t mTileCount = 0;
    std::uint8_t mFloodKind = 0;
    std::uint32_t mNextContinentID = 1;
    bool mAssigned = false;
};

using ZVAIAStarContinentMachine =
    ZVAIAStarMachine<ZVAIAStarContinentStorage, ZVAIAStarContinentGoal, ZVAITerrainView>;

// The hill flood's record of a tile.
struct ZVAIHillCell {
    std::uint16_t mContinentID = 0;
    std::uint16_t mHillID = 0;
};

class ZVAIAStarHillStorage : public ZVAIAStarRegionStorage<ZVAIHillCell> {};

class ZVAIAStarHillGoal : public ZVAIAStarGoalBase<ZVAIAStarHillStorage, ZVAITerrainView> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kRegionFlood;
    static constexpr std::uint32_t kLastHillID = 65535;
    // Tiles of this height level and up are high ground.
    static constexpr long kHillLevel = 4;

    void ResetGoal() { ResetGoalBase(); }
    void SetManager(const ZVAIContinentManager* manager) { mManager = manager; }

    // Height level of a tile: floor(height / (tile size / 2) + 0.00001), the
    // quotient taken in double and rounded to float.
    static long LevelOf(const ZVAITerrainView& map, std::uint32_t x, std::uint32_t y);

    bool TestTile(std::uint32_t x, std::uint32_t y, int flag);
    bool AssignRegion();
    void FinishRegion();

    std::map<std::uint16_t, std::unique_ptr<ZVAIHill>>& GetHills() { return mHills; }
    std::uint32_t GetNextHillID() const { return mNextHillID; }

private:
    const ZVAIContinentManager* mManager = nullptr;
    std::map<std::uint16_t, std::unique_ptr<ZVAIHill>> mHills;
    std::vector<U2DPoint<long>> mTileList;
    std::uint32_t mTileCount = 0;
    long mLevelSum = 0;
    std::uint32_t mNextHillID = 1;
    std::uint16_t mContinentID = 0;
    bool mAssigned = false;
};

using ZVAIAStarHillMachine = ZVAIAStarMachine<ZVAIAStarHillStorage, ZVAIAStarHillGoal, ZVAITerrainView>;

class ZVAIPathArea;
class ZVAIForest;

class ZVAIAStarPathAreaStorage : public ZVAIAStarRegionStorage<std::uint16_t> {};

// Classifies path areas (mode 0) or floods connectivity groups (mode 1:
// shallow water counts as water, mode 2: as land).
class ZVAIAStarPathAreaGoal : public ZVAIAStarGoalBase<ZVAIAStarPathAreaStorage, ZVAITerrainView> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kRegionFlood;
    static constexpr std::uint32_t kLastPathAreaID = 65535;

    void ResetGoal() { ResetGoalBase(); }
    void SetManager(const ZVAIContinentManager* manager) { mManager = manager; }
    void SetMode(int mode) { mMode = mode; }
    int GetMode() const { return mMode; }

    bool TestTile(std::uint32_t x, std::uint32_t y, int flag);
    // Classify mode: writes the next path-area id for the flooded tiles and
    // lists them; false when the ids are used up (the tiles keep 0).
    bool AssignRegion();
    // Classify mode: the path area of the last flood. Group mode: the next
    // group id for every area the flood met.
    void FinishRegion(const std::vector<ZVAIPathArea*>* areaTable, std::vector<std::unique_ptr<ZVAIContinent>>* continents);

    std::map<std::uint16_t, std::unique_ptr<ZVAIPathArea>>& GetPathAreas() { return mPathAreas; }
    std::map<std::uint16_t, std::unique_ptr<ZVAIForest>>& GetForests() { return mForests; }
    std::uint32_t GetNextForestID() const { return mNextForestID; }
    std::uint32_t GetNextPathAreaID() const { return mNextPathAreaID; }
    std::uint16_t GetGroupID() const { return mGroupID; }
    std::int32_t GetFloodKind() const { return mFloodKind; }

private:
    bool Member(std::uint32_t x, std::uint32_t y, std::uint32_t terrain, long shore) const;
    void StampGroup(const std::vector<ZVAIPathArea*>& areaTable, std::vector<std::unique_ptr<ZVAIContinent>>* continents);

    const ZVAIContinentManager* mManager = nullptr;
    std::map<std::uint16_t, std::unique_ptr<ZVAIPathArea>> mPathAreas;
    std::map<std::uint16_t, std::unique_ptr<ZVAIForest>> mForests;
    std::uint32_t mNextForestID = 1;
    std::vector<U2DPoint<long>> mTileList;
    U2DRectangle<long> mFloodRect;
    std::uint32_t mTileCount = 0;
    std::int32_t mRecordedUnitID = -1;
    std::int32_t mRecordedOwner = 0;
    std::uint32_t mTreeCounts[3] = {0, 0, 0};
    std::uint16_t mFloodContinentID = 0;
    std::uint8_t mFloodContinentKind = 0;
    std::uint32_t mNextPathAreaID = 1;
    std::int32_t mFloodKind = 0;
    int mMode = 0;
    int mGroupClass = 0;
    std::uint16_t mGroupID = 0;
    bool mAssigned = false;
};

using ZVAIAStarPathAreaMachine = ZVAIAStarMachine<ZVAIAStarPathAreaStorage, ZVAIAStarPathAreaGoal, ZVAITerrainView>;

class ZVAIPathSector;
class ZVAIPathSubSector;

class ZVAIAStarPathSectorStorage : public ZVAIAStarRegionStorage<std::uint16_t> {};

// Floods one sub-sector: connected tiles of one path area inside one sector.
class ZVAIAStarPathSectorGoal : public ZVAIAStarGoalBase<ZVAIAStarPathSectorStorage, ZVAITerrainView> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kRegionFlood;

    void ResetGoal() { ResetGoalBase(); }
    void SetManager(ZVAIContinentManager* manager) { mManager = manager; }
    void SetPathAreaGrid(const ZVAIAStarPathAreaStorage* storage) { mPathAreaStorage = storage; }
    void SetSector(ZVAIPathSector* sector);
    // The repair during play classifies tiles afresh instead of reading the
    // path areas, and lists the tiles whose area no longer fits.
    void SetUpdateMode(bool on) { mUpdateMode = on; }
    std::vector<U2DPoint<long>>& GetChangedTiles() { return mChangedTiles; }

    bool TestTile(std::uint32_t x, std::uint32_t y, int flag);
    // Takes a sub-sector id, stamps the flooded tiles and lists them; false
    // when no id is left.
    bool AssignRegion();
    // The sub-sector of the last flood, filed in its sector; null without an id.
    ZVAIPathSubSector* FinishRegion();

private:
    ZVAIContinentManager* mManager = nullptr;
    const ZVAIAStarPathAreaStorage* mPathAreaStorage = nullptr;
    ZVAIPathSector* mSector = nullptr;
    U2DRectangle<long> mSectorRect;
    U2DRectangle<long> mFloodRect;
    std::vector<U2DPoint<long>> mTileList;
    std::uint32_t mTileCount = 0;
    std::uint16_t mPathAreaID = 0;
    std::uint16_t mContinentID = 0;
    std::int32_t mKind = 0;
    std::uint16_t mSubSectorID = 0;
    std::uint8_t mContinentKind = 0;
    std::int32_t mBlockingUnitID = -1;
    std::int32_t mBlockingOwner = 0;
    std::vector<U2DPoint<long>> mChangedTiles;
    bool mStarted = false;
    bool mUpdateMode = false;
};

using ZVAIAStarPathSectorMachine = ZVAIAStarMachine<ZVAIAStarPathSectorStorage, ZVAIAStarPathSectorGoal, ZVAITerrainView>;
