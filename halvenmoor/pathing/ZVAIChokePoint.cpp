/*
 * Finds narrow open ground between obstacles, and draws and counts tiles of scenario rectangles.
 * DetectChokePoints marks the obstacles, spreads their labels over open tiles in repeated passes,
 * then floods the flagged tiles into areas that the manager takes over. One Grids object carries
 * labels and flags from pass to pass, while two value buffers serve as input and output. After
 * each flood AssignRegion must run before FinishRegion, which moves on to the next choke number.
 */
#include "halvenmoor/pathing/ZVAIChokePoint.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUUDirections.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"

bool ZVAIChokePoint::GetTileLabel(const ZVAIContinentManager& manager, const ZVAITerrainView& map, long x, long y,
                                  std::uint32_t& label)
{
    label = 0;
    const ZVAIContinent* continent = manager.GetContinentAt(x, y);
    if (continent == nullptr) return false;
    const std::uint8_t kind = continent->GetContinentKind();
    if (kind != kzvContinentLand && kind != kzvContinentNine) {
        label = continent->GetSerial();
        return true;
    }
    const std::uint32_t forestKind = map.GetForestKind(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    if (forestKind < 1 || forestKind > 3) return false;
    if (const ZVAIForest* forest = manager.GetForestAt(x, y))
        label = forest->GetTileCount() >= kLargeForestTiles ? forest->GetSerial() : 0;
    else
        label = continent->GetSerial();
    return true;
}

void ZVAIChokePoint::LabelTiles(const ZVAIContinentManager& manager, const ZVAITerrainView& map, Grids& grids,
                                std::vector<std::uint32_t>& buffer)
{
    const long w = grids.mWidth;
    // An empty mMarks tells the first call of a detection, so the tiles are labelled once and
    // later calls only copy the marks. mLabels must already hold w * w entries, as it is written
    // by index here.
    if (grids.mMarks.empty()) {
        grids.mMarks.assign(static_cast<std::size_t>(w * w), 0);
        for (long x = w; x-- > 0;)
            for (long y = w; y-- > 0;) {
                std::uint32_t label = 0;
                const bool labelled = GetTileLabel(manager, map, x, y, label);
                grids.mMarks[grids.At(x, y)] = labelled ? kChokeMark : 0;
                grids.mLabels[grids.At(x, y)] = labelled ? label : 0;
            }
    }
    buffer = grids.mMarks;
}

// Integer averages make the influence fade: one obstacle beside an open tile gives 54 / 9 = 6 in
// the first pass, and a later sum of 6 over nine tiles gives 0. An open tile's own 0 is part of
// its first average, so it reaches at most 8 * 54 / 9 = 48 and is never mistaken for an obstacle.
void ZVAIChokePoint::DiffusePass(Grids& grids, const std::vector<std::uint32_t>& a, std::vector<std::uint32_t>& b, bool first)
{
    const long w = grids.mWidth;
    // Flags go into a copy, so that a flag set in this pass cannot spread further within it,
    // whatever the scan order.
    std::vector<std::uint8_t> flags = grids.mFlags;
    for (long x = 1; x <= w - 2; ++x)
        for (long y = 1; y <= w - 2; ++y) {
            const std::size_t here = grids.At(x, y);
            if (b[here] == kChokeMark) continue;
            std::uint32_t sum = 0;
            std::uint32_t count = 0;
            std::uint32_t remembered = 0;
            for (long nx = x - 1; nx <= x + 1; ++nx)
                for (long ny = y - 1; ny <= y + 1; ++ny) {
                    const std::size_t n = grids.At(nx, ny);
                    // After the first pass obstacles leave both sum and count, so a tile beside
                    // three obstacles averages its other six cells only.
                    if (a[n] == kChokeMark && !first) continue;
                    sum += a[n];
                    ++count;
                    if (a[n] == 0) continue;
                    remembered = grids.mLabels[n];
                    const std::uint32_t own = grids.mLabels[here];
                    if (remembered != 0 && own != 0 && (grids.mFlags[n] != 0 || remembered != own)) flags[here] = 1;
                }
            // An open tile takes its label only after its neighbours were compared, so the first
            // pass can flag nothing. With iterations at 3, the first of the two passes hands out
            // labels and the second may flag. A label other than 0 is kept from then on.
            if (sum != 0 && grids.mLabels[here] == 0) grids.mLabels[here] = remembered;
            b[here] = count == 0 ? 0 : sum / count;
        }
    grids.mFlags.swap(flags);
}

void ZVAIChokePoint::DetectChokePoints(ZVAIContinentManager& manager, const ZVAITerrainView& map, int iterations,
                                       Grids* kept)
{
    Grids grids;
    grids.mWidth = map.GetWidth();
    if (grids.mWidth <= 0) return;
    const std::size_t cells = static_cast<std::size_t>(grids.mWidth * grids.mWidth);
    std::vector<std::uint32_t> a(cells, 0);
    std::vector<std::uint32_t> b(cells, 0);
    grids.mLabels.assign(cells, 0);
    grids.mFlags.assign(cells, 0);
    LabelTiles(manager, map, grids, a);
    for (int i = 0; i < iterations - 1; ++i) {
        // b starts each pass as a fresh copy of the marks, so obstacles and the border tiles that
        // DiffusePass skips hold 54 or 0 and no old average.
        LabelTiles(manager, map, grids, b);
        DiffusePass(grids, a, b, i == 0);
        a = b;
    }
    FloodChokePoints(manager, map, grids);
    if (kept != nullptr) *kept = std::move(grids);
}

void ZVAIChokePoint::FloodChokePoints(ZVAIContinentManager& manager, const ZVAITerrainView& map, const Grids& grids)
{
    const long w = grids.mWidth;
    const std::uint32_t uw = static_cast<std::uint32_t>(w);
    ZVAIAStarChokePointMachine machine(9, &map);
    ZVAIAStarChokePointGoal& goal = machine.GetGoal();
    goal.SetDetection(&manager, &grids);
    static_cast<ZVAIAStarStorage&>(machine).Reset(uw, uw);
    machine.SetNoCornerCutting(false);
    for (long x = w; x-- > 0;)
        for (long y = w; y-- > 0;) {
            const std::size_t i = grids.At(x, y);
            if (grids.mFlags[i] == 0 || grids.mMarks[i] == kChokeMark) continue;
            if (machine.RegionAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) != 0) continue;
            machine.SetStart(x, y);
            machine.SetDestination(w, w);
            machine.FindPath();
            goal.AssignRegion();
            goal.FinishRegion();
        }
    // Numbers start at 1, so three choke points leave the next number at 4, one above the highest
    // in use.
    manager.ResizeChokePoints(goal.GetNextChokeNumber());
    for (auto& [number, choke] : goal.GetChokePoints()) {
        choke->SetSerial(manager.TakeNextAreaSerial());
        manager.RegisterChokePoint(std::move(choke));
    }
}

bool ZVAIAStarChokePointGoal::TestTile(std::uint32_t x, std::uint32_t y, int)
{
    if (mGrids == nullptr) return false;
    const long lx = static_cast<long>(x);
    const long ly = static_cast<long>(y);
    // A neighbour at -1 arrives as 4294967295: with a 64-bit long the upper bound refuses it, with
    // a 32-bit long the test against 0 does.
    if (lx < 0 || ly < 0 || lx >= mWidth || ly >= mHeight) return false;
    const std::size_t i = mGrids->At(lx, ly);
    if (mGrids->mFlags[i] == 0 || mGrids->mMarks[i] == ZVAIChokePoint::kChokeMark) return false;
    ++mTileCount;
    mLabelList.push_back(mGrids->mLabels[i]);
    return true;
}

void ZVAIAStarChokePointGoal::AssignRegion()
{
    mTileList.reserve(mTileCount);
    auto visit = [&](std::uint32_t i) {
        const ZVAIAStarNode& n = ZVAIAStarNode::At(i);
        mStorage->RegionAt(n.x, n.y) = mNextChokeNumber;
        mTileList.emplace_back(static_cast<long>(n.x), static_cast<long>(n.y));
    };
    // Index 0 ends a list. The closed list and the open stack are both numbered, so that
    // FloodChokePoints does not start again on a tile left in either.
    for (std::uint32_t i = mStorage->GetClosedList(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
    for (std::uint32_t i = mStorage->GetOpenStack(); i != 0; i = ZVAIAStarNode::At(i).mNext) visit(i);
}

void ZVAIAStarChokePointGoal::FinishRegion()
{
    auto choke = std::make_unique<ZVAIChokePoint>();
    choke->mChokeNumber = mNextChokeNumber;
    choke->SetTiles(mTileList);
    std::sort(mLabelList.begin(), mLabelList.end());
    // unique drops only neighbouring repeats, hence the sort before it: 12, 7, 12 becomes 7, 12.
    mLabelList.erase(std::unique(mLabelList.begin(), mLabelList.end()), mLabelList.end());
    choke->mLabels = mLabelList;
    if (!mTileList.empty() && mManager != nullptr)
        choke->mContinentID = mManager->GetRegionIDAt(mTileList.front().x, mTileList.front().y);
    mStorage->SetClearRect(choke->GetBounds());
    mTileCount = 0;
    mTileList.clear();
    mLabelList.clear();
    mChokePoints[mNextChokeNumber] = std::move(choke);
    ++mNextChokeNumber;
}

namespace {

URandom* SimulationGenerator() { return ZVGetSimulationClock().mRandom; }

long IndexBelow(long n, URandom* generator)
{
    const long high = std::max(n - 1, 0L);
    return generator != nullptr ? ZVUURandomIntegerBetween(0, static_cast<std::int32_t>(high), *generator) : 0;
}

} // namespace

long ZVRandomIndexBelow(long n) { return IndexBelow(n, SimulationGenerator()); }

ZVAIArea::Point ZVAIRectangleArea::GetRandomTile(URandom& generator) const
{
    Point t = ZVAIArea::GetRandomTile(generator);
    auto onMap = [this](const Point& p) { return p.x >= 0 && p.y >= 0 && p.x < mMapWidth && p.y < mMapWidth; };
    if (mMapWidth <= 0 || onMap(t)) return t;
    std::vector<Point> tiles;
    mTiles.BuildPointList(tiles, 1);
    // The fallback makes one draw fewer than there are kept tiles, so how far the generator
    // advances depends on where the first draw fell.
    std::vector<Point> kept;
    for (std::size_t i = tiles.size(); i-- > 0;)
        if (onMap(tiles[i])) kept.push_back(tiles[i]);
    // With no tile on the map the first draw is returned although it lies off the map, so callers
    // still have to expect such a point.
    if (kept.empty()) return t;
    // The standard shuffle: element i changes places with one of 0 to i.
    for (std::size_t i = 1; i < kept.size(); ++i)
        std::swap(kept[i], kept[static_cast<std::size_t>(IndexBelow(static_cast<long>(i) + 1, &generator))]);
    return kept.front();
}

// Calls the base version by name and so skips the on-map test of GetRandomTile. Without a
// generator the result is a default point.
ZVAIArea::Point ZVAIRectangleArea::GetRandomTileFor(long, long) const
{
    URandom* generator = SimulationGenerator();
    return generator == nullptr ? Point() : ZVAIArea::GetRandomTile(*generator);
}

// Both ends of the rectangle are included. Terrain 9 and edge tiles count for their continent but
// for neither total, so land and water together can be fewer than the tiles counted. The result is
// 0 when no tile has a continent.
std::uint16_t ZVAIRectangleArea::CountContinents(const ZVAIContinentManager& manager)
{
    mLandTiles = mWaterTiles = 0;
    std::map<std::uint16_t, std::uint32_t> counts;
    const long w = manager.GetWidth();
    for (long x = mRectangle.left; x <= mRectangle.right; ++x)
        for (long y = mRectangle.bottom; y <= mRectangle.top; ++y) {
            if (x < 0 || y < 0 || x >= w || y >= w) continue;
            const std::uint16_t id = manager.GetRegionIDAt(x, y);
            const ZVAIContinent* c = id == 0 ? nullptr : manager.GetContinent(id);
            if (c == nullptr) continue;
            if (c->GetContinentKind() == kzvContinentLand) ++mLandTiles;
            if (c->GetContinentKind() == kzvContinentWater) ++mWaterTiles;
            ++counts[c->GetContinentID()];
        }
    // The continent of most tiles; the ascending walk keeps the lower id on
    // equal counts.
    mContinentID = 0;
    std::uint32_t best = 0;
    for (const auto& [id, count] : counts)
        if (count > best) {
            best = count;
            mContinentID = id;
        }
    return mContinentID;
}
