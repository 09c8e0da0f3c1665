// The random-map driver's terrain painting: land and water from the
// script's fractal regions and height bands, the ground above and below
// cliffs, and the beaches along the coast. Every painted point is recorded
// in the driver's terrain-type grid, which decides where decorations grow.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/util/U2DFractal.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr uint32_t kKindDeep = 1;
constexpr uint32_t kKindCliff = 9;
constexpr uint32_t kKindShallow = 10;
// A bit of mMapCharacteristics, tested with & in PaintShores, unlike the three values above, which
// are compared whole with a tile's terrain kind.
constexpr uint32_t kWaterlessMap = 2;

// The integer point order: y ascending, then x descending.
struct PointLess {
    bool operator()(const ZVTilePoint& a, const ZVTilePoint& b) const
    {
        // For example (5, 2) comes before (3, 2), and both come before (0, 3). Points with equal
        // coordinates are equivalent, so a PointSet holds a point once and walks its points in an
        // order that does not depend on how they were found.
        return a.y != b.y ? a.y < b.y : a.x > b.x;
    }
};
using PointSet = std::set<ZVTilePoint, PointLess>;

bool IsWaterOrCliff(uint32_t kind) { return kind == kKindDeep || kind == kKindShallow || kind == kKindCliff; }

// smallest + (largest - smallest) x f for a width pair. The widths come
// from the script: one that is not a number paints one tile, none reaches
// further than kMaxPaintWidth.
constexpr float kMaxPaintWidth = 32.0f;
float Width(const float pair[2], double f)
{
    // The pair {2, 6} with f = 0.25 gives 3. A pair given in falling order works too: f then moves
    // from the larger width down.
    const float w = static_cast<float>(pair[0] + (pair[1] - pair[0]) * f);
    // The finite test has to come first, because std::clamp passes a NaN through. An infinite
    // width also becomes 0 here, not kMaxPaintWidth.
    return std::isfinite(w) ? std::clamp(w, 0.0f, kMaxPaintWidth) : 0.0f;
}

// Each call advances the generator by one draw. The number and order of the calls therefore shape
// the map, and an added or skipped call shifts the widths drawn after it.
double NextFraction(URandom& generator)
{
    return static_cast<double>(generator.NextInSeries()) / static_cast<double>(URandom::kModulus);
}

} // namespace

int32_t ZVRandomMapDriver::GetHeightBand(float h)
{
    // Band 10 is also the band of heights from 0 up to 1, so a height that is not finite is
    // treated as ground just above the water line.
    if (!std::isfinite(h)) return 10;
    const double b = std::floor(static_cast<double>(h));
    // Height -1 gives band 9, 0.4 gives 10, -12.5 gives |-13 + 10| = 3, and 25 gives 35, cut to
    // 30. The cut is made in double, before the cast, so a huge height cannot overflow the
    // integer. ChooseTerrain uses the result as an index.
    return static_cast<int32_t>(std::min(30.0, std::fabs(b + 10.0)));
}

void ZVRandomMapDriver::RecordTerrainType(uint32_t x, uint32_t y, int32_t terrain)
{
    if (x >= mTerrainGrid.GetFirstDimension() || y >= mTerrainGrid.GetSecondDimension()) return;
    int32_t& cell = mTerrainGrid(x, y);
    ZVTerrainEntry entry;
    // A negative terrain, or one the table does not know, counts as having no decorations.
    const bool decorated =
        terrain >= 0 && ZVTerrainTable::GetTerrain(size_t(terrain), entry) && !entry.mDecorations.empty();
    // The result depends on what was recorded before. Starting from -1, a first undecorated
    // terrain 7 is stored as 7, a second undecorated paint turns the cell back to -1, and a third
    // would be stored again. Callers therefore take care to paint a point once per pass.
    cell = (cell != -1 && !decorated) ? -1 : terrain;
}

bool ZVRandomMapDriver::ChooseTerrain(const U2DFractal& fractal, uint32_t x, uint32_t y, float height,
                                      int32_t& terrain) const
{
    const ZVRMAttributes& record = *mRecord;
    // Rounds to hundredths: 0.347 becomes 0.35. Unrounded, it would fall into the gap between a
    // region ending at 0.34 and one starting at 0.35.
    const double v = std::floor(fractal.GetValue(x, y) * 100.0 + 0.5) * 0.01;
    // The list's size stands for "no region matched". The first region that holds the value wins,
    // so the order of overlapping regions matters.
    size_t index = record.mTerrains.size();
    for (const ZVRMTerrainRegion& region : record.mTerrainRegions) {
        if (region.mMinimum <= v && v <= region.mMaximum) {
            index = size_t(std::max(0, region.mTerrain));
            break;
        }
    }
    // A value outside every region uses the first region's terrain. With no regions at all the
    // index stays at the list's size, and the test below returns false with terrain untouched.
    if (index == record.mTerrains.size() && !record.mTerrainRegions.empty())
        index = size_t(std::max(0, record.mTerrainRegions.front().mTerrain));
    // Region indices come from the script: one past the list paints nothing.
    if (index >= record.mTerrains.size()) return false;
    terrain = record.mTerrains[index].mTerrainAtElevation[GetHeightBand(height)];
    return true;
}

void ZVRandomMapDriver::Paint(uint32_t x, uint32_t y, int32_t terrain)
{
    // The map and the terrain grid are both left alone here, so callers may pass the -1 that
    // stands for no terrain.
    if (terrain < 0 || !ZVTerrainTable::Exists(size_t(terrain))) return;
    mMap->PaintTerrainAt(x, y, static_cast<uint32_t>(terrain), true, 0);
    RecordTerrainType(x, y, terrain);
}

void ZVRandomMapDriver::PaintTiles()
{
    ZVRMAttributes& record = *mRecord;
    const GETerrainMesh& mesh = *mMap->GetTerrainMesh();
    const float unit = mMap->GetHeightUnit();
    // The smallest of the four sizes bounds both passes, so the unchecked access to mPointFlags
    // below stays inside the grid.
    const uint32_t n = std::min({record.mGridSize, record.mPointFlags.GetFirstDimension(),
                                 record.mPointFlags.GetSecondDimension(), mMap->GetWidth()});
    // Both passes read this one fractal, which is built from the record's seed and not from draws
    // of mRandom.
    const U2DFractal fractal(record.mGridSize, 0.0f, record.mTerrainChaos, record.mSeed);
    // The list is rebuilt by the water pass below. PaintShores starts from it and does nothing
    // when it is empty, so it has to run after this method.
    record.mOpenPoints.clear();
    auto height = [&](uint32_t x, uint32_t y, bool& exists) {
        exists = mesh.GetIsValidPoint(x, y);
        return exists ? mesh.GetZ(x, y) : 0.0f;
    };

    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            const RTSTile* tile = mMap->GetTileAt(x, y);
            float h;
            if (tile != nullptr) {
                if (tile->GetElevation() < 0.0f || tile->GetTerrainKind() == kKindCliff) continue;
                // The bands count in height units, so the elevation is divided by the unit:
                // elevation 6 with unit 2 is height 3, band 13.
                h = unit != 0.0f ? tile->GetElevation() / unit : 0.0f;
            } else {
                bool exists = false;
                // The call on the left sets exists, so it must stay ahead of the !exists test.
                if (height(x, y, exists) < 0.0f || !exists) continue;
                // A mesh point at or above 0 that has no tile is painted with height -1, band 9,
                // whatever its real height.
                h = -1.0f;
            }
            int32_t terrain = -1;
            if (ChooseTerrain(fractal, x, y, h, terrain)) Paint(x, y, terrain);
        }
    }

    const std::set<std::pair<int32_t, int32_t>> shallows = [&] {
        std::set<std::pair<int32_t, int32_t>> points;
        for (const auto& p : record.mShallowPoints) points.emplace(p.x, p.y);
        return points;
    }();
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            const RTSTile* tile = mMap->GetTileAt(x, y);
            if (tile != nullptr) {
                if (tile->GetElevation() >= 0.0f || tile->GetTerrainKind() == kKindCliff) continue;
            } else {
                bool exists = false;
                if (height(x, y, exists) >= 0.0f || !exists) continue;
            }
            if (shallows.count({int32_t(x), int32_t(y)}) == 0) {
                // A water point takes the band of its highest valid corner. With unit 2 and
                // corners at -6, -5, -4 and -4 the height is -4 / 2 = -2, band 8.
                float highest = -INFINITY;
                for (const auto& [dx, dy] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}}) {
                    bool exists = false;
                    const float z = height(x + dx, y + dy, exists);
                    if (exists) highest = std::max(highest, z);
                }
                // A corner at or above 0 would select a land band, and with no valid corner the
                // value is still -infinity. Both cases are painted as water one unit deep, band 9.
                if (highest >= 0.0f || !std::isfinite(highest)) highest = -unit;
                int32_t terrain = -1;
                if (ChooseTerrain(fractal, x, y, unit != 0.0f ? highest / unit : -1.0f, terrain)) Paint(x, y, terrain);
            } else {
                Paint(x, y, record.mShallowTerrain);
            }
            // The point is listed and flagged even when no terrain was painted on it, since later
            // work needs the water point and not its paint.
            record.mOpenPoints.push_back({int32_t(x), int32_t(y)});
            record.mPointFlags(x, y) |= 8;
        }
    }
}

// The point itself counts as well as its eight neighbours. The answer is kept in mPointFlags, bit
// 2 for yes and bit 4 for no, and is not worked out again, so the cliffs must be final before the
// first call. Points outside the grids give false and store nothing.
bool ZVRandomMapDriver::IsNextToCliff(int32_t x, int32_t y)
{
    ZVRMAttributes& record = *mRecord;
    const uint32_t first = std::min(record.mPointFlags.GetFirstDimension(), record.mValidMap.GetFirstDimension());
    const uint32_t second = std::min(record.mPointFlags.GetSecondDimension(), record.mValidMap.GetSecondDimension());
    if (x < 0 || y < 0 || uint32_t(x) >= first || uint32_t(y) >= second) return false;
    uint8_t& flags = record.mPointFlags(uint32_t(x), uint32_t(y));
    if ((flags & 2) != 0) return true;
    if ((flags & 4) != 0) return false;
    bool next = false;
    for (int dx = -1; dx <= 1 && !next; ++dx) {
        for (int dy = -1; dy <= 1 && !next; ++dy) {
            // Signed 64-bit sums let the test below catch -1 before the conversion to unsigned,
            // which would turn it into a huge index.
            const int64_t a = int64_t(x) + dx, b = int64_t(y) + dy;
            if (a < 0 || b < 0 || a >= first || b >= second || record.mValidMap(uint32_t(a), uint32_t(b)) == 0) continue;
            const RTSTile* tile = mMap->GetTileAt(static_cast<unsigned long>(a), static_cast<unsigned long>(b));
            next = tile != nullptr && tile->GetTerrainKind() == kKindCliff;
        }
    }
    flags |= next ? 2 : 4;
    return next;
}

void ZVRandomMapDriver::PaintCliffSurroundings()
{
    ZVRMAttributes& record = *mRecord;
    if (!record.mPaintAboveCliffs && !record.mPaintBelowCliffs) return;
    const uint32_t n = std::min({record.mGridSize, record.mPointFlags.GetFirstDimension(),
                                 record.mPointFlags.GetSecondDimension(), mMap->GetWidth()});
    std::vector<ZVTilePoint> cliffs;
    // Stays at 0 when no cliff rises above it. Both height limits below are fractions of this
    // highest cliff elevation.
    float maxE = 0.0f;
    for (uint32_t x = 0; x < n; ++x) {
        for (uint32_t y = 0; y < n; ++y) {
            const RTSTile* tile = mMap->GetTileAt(x, y);
            if (tile == nullptr || tile->GetTerrainKind() != kKindCliff) continue;
            cliffs.push_back({int32_t(x), int32_t(y)});
            maxE = std::max(maxE, tile->GetElevation());
        }
    }
    // Flag bit 1 exempts a point from both cliff paints. A point outside the grid has no flag and
    // is not exempt.
    auto keepsGround = [&](const ZVTilePoint& p) {
        return p.x >= 0 && p.y >= 0 && uint32_t(p.x) < n && uint32_t(p.y) < n &&
               (record.mPointFlags(uint32_t(p.x), uint32_t(p.y)) & 1) != 0;
    };
    PointSet above;
    if (record.mPaintAboveCliffs) {
        ZVTileList around;
        for (const ZVTilePoint& p : cliffs) {
            // One draw per cliff tile, in the order the tiles were collected. With both paints
            // switched on, these draws also decide which numbers the lower pass gets.
            const float r = Width(record.mPaintAboveCliffsWidth, NextFraction(record.mRandom));
            around.clear();
            ZVUUCollectTilesInRadius(float(p.x), float(p.y), r, around);
            for (const ZVTilePoint& q : around) {
                if (q.x < 0 || q.y < 0) continue;
                const RTSTile* tile = mMap->GetTileAt(unsigned(q.x), unsigned(q.y));
                if (tile == nullptr || IsWaterOrCliff(tile->GetTerrainKind())) continue;
                const float e = tile->GetElevation();
                // With the highest cliff at 10, ground from 7 to 10 counts as above. Tiles
                // touching a cliff keep their ground.
                if (e < 0.7f * maxE || e > maxE || IsNextToCliff(q.x, q.y)) continue;
                // Discs of neighbouring cliffs overlap. The set makes each point painted once,
                // where a second paint with an undecorated terrain would reset its grid cell to
                // -1.
                above.insert(q);
            }
        }
        for (const ZVTilePoint& q : above)
            if (!keepsGround(q)) Paint(uint32_t(q.x), uint32_t(q.y), record.mPaintAboveCliffsTerrain);
    }
    if (record.mPaintBelowCliffs) {
        PointSet below;
        ZVTileList around;
        for (const ZVTilePoint& p : cliffs) {
            // No null test is needed, as cliffs holds points whose tile was found above.
            const float cliffElevation = mMap->GetTileAt(unsigned(p.x), unsigned(p.y))->GetElevation();
            const float r = Width(record.mPaintBelowCliffsWidth, record.mRandom.Generate());
            around.clear();
            ZVUUCollectTilesInRadius(float(p.x), float(p.y), r, around);
            for (const ZVTilePoint& q : around) {
                if (q.x < 0 || q.y < 0) continue;
                const RTSTile* tile = mMap->GetTileAt(unsigned(q.x), unsigned(q.y));
                if (tile == nullptr || IsWaterOrCliff(tile->GetTerrainKind())) continue;
                const float e = tile->GetElevation();
                // The ground must lie lower than this very cliff too. With maxE 10, a cliff at 6
                // reaches tiles from 0 to just under 6, and a cliff at 9 reaches tiles up to 7.
                if (e >= cliffElevation || e > 0.7f * maxE || e < 0.0f || IsNextToCliff(q.x, q.y)) continue;
                // A tile at exactly 0.7 x maxE passes both height tests; the upper paint keeps it.
                if (above.count(q) != 0) continue;
                below.insert(q);
            }
        }
        for (const ZVTilePoint& q : below)
            if (!keepsGround(q)) Paint(uint32_t(q.x), uint32_t(q.y), record.mPaintBelowCliffsTerrain);
    }
}

// Water is shore water when one of its eight neighbours has a tile at or above 0. The neighbour's
// kind is not asked, so a cliff rising from the water counts as well.
bool ZVRandomMapDriver::IsShoreWater(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0) return false;
    const RTSTile* tile = mMap->GetTileAt(unsigned(x), unsigned(y));
    if (tile == nullptr || tile->GetElevation() >= 0.0f) return false;
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (int64_t(x) + dx < 0 || int64_t(y) + dy < 0) continue;
            const RTSTile* other = mMap->GetTileAt(unsigned(x + dx), unsigned(y + dy));
            if (other != nullptr && other->GetElevation() >= 0.0f) return true;
        }
    }
    return false;
}

void ZVRandomMapDriver::PaintShores()
{
    ZVRMAttributes& record = *mRecord;
    if (!record.mPaintBeaches || record.mOpenPoints.empty() || (record.mMapCharacteristics & kWaterlessMap) != 0)
        return;
    auto land = [&](const ZVTilePoint& p) -> const RTSTile* {
        if (p.x < 0 || p.y < 0) return nullptr;
        const RTSTile* tile = mMap->GetTileAt(unsigned(p.x), unsigned(p.y));
        return tile != nullptr && tile->GetElevation() >= 0.0f ? tile : nullptr;
    };
    // The shore land: the land around every shore-water point, y descending
    // then x ascending, without repeats.
    std::vector<ZVTilePoint> shore;
    for (const auto& p : record.mOpenPoints) {
        if (!IsShoreWater(p.x, p.y)) continue;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (land({p.x + dx, p.y + dy}) != nullptr) shore.push_back({p.x + dx, p.y + dy});
    }
    // Swapping the arguments reverses PointLess. The sort must precede std::unique, which drops
    // only adjacent repeats, and its order decides which shore tile gets which random width.
    std::stable_sort(shore.begin(), shore.end(), [](const ZVTilePoint& a, const ZVTilePoint& b) { return PointLess()(b, a); });
    shore.erase(std::unique(shore.begin(), shore.end(),
                            [](const ZVTilePoint& a, const ZVTilePoint& b) { return a.x == b.x && a.y == b.y; }),
                shore.end());

    PointSet beach, border;
    std::vector<ZVTilePoint> transition;
    // Accepts land that is neither water nor cliff by kind, not yet beach or border, and not shore
    // water. border stops repeats, while transition keeps the order of discovery.
    auto considerTransition = [&](const ZVTilePoint& w) {
        const RTSTile* tile = land(w);
        if (tile == nullptr || IsWaterOrCliff(tile->GetTerrainKind())) return;
        if (border.count(w) != 0 || beach.count(w) != 0 || IsShoreWater(w.x, w.y)) return;
        border.insert(w);
        transition.push_back(w);
    };
    // Taken before the loop because shore grows inside it. Beach tiles found on the way are
    // appended for painting but do not spread further, which keeps the beach within one drawn
    // width of the original shore.
    const size_t count = shore.size();
    ZVTileList first, second;
    for (size_t i = 0; i < count; ++i) {
        // A copy, since the push_back calls below may move the vector's storage.
        const ZVTilePoint p = shore[i];
        if (beach.insert(p).second) shore.push_back(p);
        first.clear();
        ZVUUCollectTilesInRadius(float(p.x), float(p.y), Width(record.mBeachWidth, NextFraction(record.mRandom)), first);
        for (const ZVTilePoint& q : first) {
            if (q.x < 0 || q.y < 0) continue;
            const RTSTile* tile = mMap->GetTileAt(unsigned(q.x), unsigned(q.y));
            if (tile == nullptr || tile->GetTerrainKind() == kKindCliff || beach.count(q) != 0) continue;
            beach.insert(q);
            // Entering the border set keeps a beach tile from being taken as transition later. The
            // reverse can happen: a transition tile may still become beach.
            border.insert(q);
            shore.push_back(q);
            second.clear();
            ZVUUCollectTilesInRadius(float(q.x), float(q.y),
                                     Width(record.mBeachTransitionWidth, NextFraction(record.mRandom)), second);
            for (const ZVTilePoint& w : second) considerTransition(w);
        }
        // A zero width normally collects just p, which the loop above skipped because it is
        // already beach. Without this branch such a narrow beach would get no transition around
        // it.
        if (first.size() == 1) {
            second.clear();
            ZVUUCollectTilesInRadius(float(first[0].x), float(first[0].y),
                                     Width(record.mBeachTransitionWidth, NextFraction(record.mRandom)), second);
            for (const ZVTilePoint& w : second) considerTransition(w);
        }
    }
    PointSet paintedBorder, paintedBeach;
    // Transition goes first, so that a tile that is in both groups ends up as beach on the map.
    for (const ZVTilePoint& w : transition) {
        const RTSTile* tile = land(w);
        if (tile == nullptr || IsWaterOrCliff(tile->GetTerrainKind()) || border.count(w) == 0) continue;
        if (!paintedBorder.insert(w).second) continue;
        Paint(uint32_t(w.x), uint32_t(w.y), record.mBeachTransitionTerrain);
    }
    for (const ZVTilePoint& p : shore) {
        if (p.x < 0 || p.y < 0 || beach.count(p) == 0) continue;
        const RTSTile* tile = mMap->GetTileAt(unsigned(p.x), unsigned(p.y));
        if (tile == nullptr || tile->GetTerrainKind() == kKindCliff) continue;
        // The original shore tiles can stand in the list twice, once from the search and once from
        // the append in the loop. Painting one twice with an undecorated beach terrain would turn
        // its grid cell back to -1.
        if (!paintedBeach.insert(p).second) continue;
        Paint(uint32_t(p.x), uint32_t(p.y), record.mBeachTerrain);
    }
}
