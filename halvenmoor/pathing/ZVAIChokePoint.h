#pragma once
// Choke points: stretches of open land squeezed between two different
// obstacles (water, the edge band, large forests). Obstacle tiles carry the
// serial of their region as a label; a few passes of 3 x 3 averaging carry the
// obstacles' influence and labels into the open land, and open tiles where two
// labels meet are flagged. Each 8-connected group of flagged tiles becomes one
// choke point recording the labels it touches.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/pathing/ZVAIAStarMachine.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"

class ZVAIContinentManager;

class ZVAIChokePoint : public ZVAIArea {
public:
    // The mark of a labelled (obstacle) tile in the diffusion grids.
    static constexpr std::uint32_t kChokeMark = 54;
    // Forests of fewer tiles block the diffusion but separate nothing.
    static constexpr std::uint32_t kLargeForestTiles = 7;

    ZVAIChokePoint() { mKind = kzvAreaChokePoint; }
    ~ZVAIChokePoint() override = default;

    // The grids of one detection, x-major (x * width + y).
    struct Grids {
        long mWidth = 0;
        std::vector<std::uint32_t> mMarks;
        std::vector<std::uint32_t> mLabels;
        std::vector<std::uint8_t> mFlags;
        std::size_t At(long x, long y) const { return static_cast<std::size_t>(x * mWidth + y); }
    };

    // The whole detection over the manager's continents and forests;
    // iterations below 1 count as 1. The choke points found are numbered from
    // 1, given the manager's next area serials and registered with it. With
    // kept given, the grids of the detection are handed back there.
    static void DetectChokePoints(ZVAIContinentManager& manager, const ZVAITerrainView& map, int iterations,
                                  Grids* kept = nullptr);
    // Whether the tile is an obstacle, and its label: the continent's serial
    // off the land (water, the edge band); on land and terrain 9 only a tree
    // tile is one, labelled with its forest's serial when that forest is
    // large, 0 when it is small, the continent's serial without a forest. A
    // tile without a continent is none.
    static bool GetTileLabel(const ZVAIContinentManager& manager, const ZVAITerrainView& map, long x, long y,
                             std::uint32_t& label);
    // The marks into the buffer; the first call of a detection labels the map.
    static void LabelTiles(const ZVAIContinentManager& manager, const ZVAITerrainView& map, Grids& grids,
                           std::vector<std::uint32_t>& buffer);
    // One averaging pass over the inner tiles from a (the last pass) into b
    // (the marks); flags set here count from the next pass on.
    static void DiffusePass(Grids& grids, const std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b, bool first);
    // Floods every group of flagged open tiles into a choke point.
    static void FloodChokePoints(ZVAIContinentManager& manager, const ZVAITerrainView& map, const Grids& grids);

    // The distinct labels its tiles carry, ascending.
    std::vector<std::uint32_t> mLabels;
    std::uint32_t mChokeNumber = 0;
    // The continent of its first tile.
    std::uint16_t mContinentID = 0;
};

// The choke-point flood's storage: the number of the choke point owning each
// tile, kept across the floods of one detection.
class ZVAIAStarChokePointStorage : public ZVAIAStarRegionStorage<std::uint32_t> {};

class ZVAIAStarChokePointGoal : public ZVAIAStarGoalBase<ZVAIAStarChokePointStorage, ZVAITerrainView> {
public:
    static constexpr ZVAIAStarSearchKind kSearchKind = ZVAIAStarSearchKind::kRegionFlood;

    void ResetGoal() { ResetGoalBase(); }
    void Attach(const ZVAITerrainView* map, ZVAIAStarChokePointStorage* storage, ZVAIAStarMachineBase* machine) override
    {
        ZVAIAStarGoalBase::Attach(map, storage, machine);
        mWidth = mHeight = map == nullptr ? 0 : map->GetWidth();
    }
    void SetDetection(const ZVAIContinentManager* manager, const ZVAIChokePoint::Grids* grids)
    {
        mManager = manager;
        mGrids = grids;
    }

    // A flagged tile that is no obstacle; each one counts and lists its label.
    bool TestTile(std::uint32_t x, std::uint32_t y, int flag);
    // The next choke number for every flooded tile, which are listed.
    void AssignRegion();
    // The choke point of the last flood, filed under its number.
    void FinishRegion();

    std::map<std::uint32_t, std::unique_ptr<ZVAIChokePoint>>& GetChokePoints() { return mChokePoints; }
    std::uint32_t GetNextChokeNumber() const { return mNextChokeNumber; }

private:
    const ZVAIContinentManager* mManager = nullptr;
    const ZVAIChokePoint::Grids* mGrids = nullptr;
    std::map<std::uint32_t, std::unique_ptr<ZVAIChokePoint>> mChokePoints;
    std::vector<U2DPoint<long>> mTileList;
    long mWidth = 0;
    long mHeight = 0;
    std::vector<std::uint32_t> mLabelList;
    std::uint32_t mTileCount = 0;
    std::uint32_t mNextChokeNumber = 1;
};

using ZVAIAStarChokePointMachine =
    ZVAIAStarMachine<ZVAIAStarChokePointStorage, ZVAIAStarChokePointGoal, ZVAITerrainView>;

// A region made from one placed scenario rectangle.
class ZVAIRectangleArea : public ZVAIArea {
public:
    ZVAIRectangleArea() { mKind = kzvAreaRectangle; }

    // The base draw; when that tile is off the map, one of the area's tiles
    // on the map (drawn by a shuffle), if any.
    Point GetRandomTile(URandom& generator) const override;
    // The base draw whatever the arguments.
    virtual Point GetRandomTileFor(long, long) const;
    // Land and water tiles and the continent of most tiles (the lower id on
    // equal counts), which is also the answer.
    std::uint16_t CountContinents(const ZVAIContinentManager& manager);

    // The map the draws check tiles against (its width), set by the analysis.
    long mMapWidth = 0;
    U2DRectangle<long> mRectangle;
    std::uint32_t mScenarioAreaID = 0;
    std::uint32_t mLandTiles = 0;
    std::uint32_t mWaterTiles = 0;
    std::uint16_t mContinentID = 0;
    std::uint16_t mID = 0;
};

// An index from 0 to n - 1 drawn from the simulation's generator (0 for n
// below 2): the index generator of the shuffles of the map analysis.
long ZVRandomIndexBelow(long n);
