#include "platform/rmap/TWGenerator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <tuple>

#include "corvane/util/U2DFractal.h"

#include "halvenmoor/randommap/RMUOutput.h"
#include "halvenmoor/randommap/RMUScript.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kMaxShrinkSteps = 24;
constexpr int kDefaultLoopCount = 2000;

// A draw in [0, 1) from the record's real generator.
float Unit(ZVRMAttributes& record)
{
    const unsigned long r = record.mRandom.NextInSeries();
    return static_cast<float>(static_cast<double>(r) / static_cast<double>(record.mRandom.GetM()));
}

bool IsValid(const ZVRMAttributes& record, int32_t x, int32_t y)
{
    const ZVRMGrid<uint8_t>& valid = record.mValidMap;
    if (x < 0 || y < 0 || uint32_t(x) >= valid.GetFirstDimension() || uint32_t(y) >= valid.GetSecondDimension())
        return false;
    return valid(uint32_t(x), uint32_t(y)) != 0;
}

// Whether the tiles of the start area around a start point lie on valid
// points.
bool StartAreaFits(const ZVRMAttributes& record, int32_t x, int32_t y)
{
    const int32_t top = std::clamp(record.mStartArea[0], -16, 16), left = std::clamp(record.mStartArea[1], -16, 16);
    const int32_t right = std::clamp(record.mStartArea[2], -16, 16), bottom = std::clamp(record.mStartArea[3], -16, 16);
    // A tile needs the points around it; the map's edge points carry no
    // tiles: one point more on every side.
    for (int32_t dx = -std::abs(left) - 1; dx <= std::abs(right) + 1; ++dx)
        for (int32_t dy = -std::abs(top) - 1; dy <= std::abs(bottom) + 1; ++dy)
            if (!IsValid(record, x + dx, y + dy)) return false;
    return true;
}

// The player order around the circle: the members of each team side by
// side, then those in no team, each once.
std::vector<uint32_t> CircleOrder(const ZVRMAttributes& record, uint32_t count)
{
    std::vector<uint32_t> order;
    std::vector<bool> taken(count, false);
    for (const ZVRMTeam& team : record.mTeams) {
        for (uint32_t member : team.mMembers) {
            if (member >= 1 && member <= count && !taken[member - 1]) {
                taken[member - 1] = true;
                order.push_back(member);
            }
        }
    }
    for (uint32_t p = 1; p <= count; ++p)
        if (!taken[p - 1]) order.push_back(p);
    return order;
}

// A script's real limited to low .. high; what is not a number becomes
// the fallback.
float Bounded(float value, float low, float high, float fallback)
{
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

// Elevations and normalised heights of the record.
float Range(const ZVRMAttributes& record)
{
    return static_cast<float>(std::max(1, record.mMaxIntElevation - record.mMinIntElevation));
}

float Normalised(const ZVRMAttributes& record, float elevation)
{
    return Bounded((elevation - static_cast<float>(record.mMinIntElevation)) / Range(record), 0.0f, 1.0f, 0.0f);
}

float Elevation(const ZVRMAttributes& record, float height)
{
    return static_cast<float>(record.mMinIntElevation) + height * Range(record);
}

// The radius of the land kept around every start
// (at least as far as the corners of the start area, and a margin).
float PlayerRadius(const ZVRMAttributes& record)
{
    const float across = static_cast<float>(std::max(std::abs(std::clamp(record.mStartArea[1], -16, 16)),
                                                     std::abs(std::clamp(record.mStartArea[2], -16, 16))));
    const float along = static_cast<float>(std::max(std::abs(std::clamp(record.mStartArea[0], -16, 16)),
                                                    std::abs(std::clamp(record.mStartArea[3], -16, 16))));
    // Three points more, so that the driver's smoothing of the coast never
    // reaches into the start area.
    const float area = std::sqrt(across * across + along * along) + 3.0f;
    return Bounded(record.mPlayerDisk.mInnerRadius * 0.5f, std::max(kTWMinimumStartDistance, area), 64.0f,
                   std::max(kTWMinimumStartDistance, area));
}

// The squared distance from a point to the nearest start (a large number
// without players).
float NearestStartSquared(const ZVRMAttributes& record, float x, float y)
{
    float nearest = 1.0e9f;
    for (const ZVRMPlayer& p : record.mPlayers) {
        const float dx = x - p.mStartX, dy = y - p.mStartY;
        nearest = std::min(nearest, dx * dx + dy * dy);
    }
    return nearest;
}

// Whether the grids the generator writes all have the valid map's size.
bool GridsAgree(const ZVRMAttributes& record)
{
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    auto same = [&](const auto& grid) { return grid.GetFirstDimension() == a && grid.GetSecondDimension() == b; };
    return a > 0 && b > 0 && same(record.mHeightMap) && same(record.mAreaMap) && same(record.mGeneratorGrid1) &&
           same(record.mGeneratorGrid2);
}

// The record's fractal: one grid from the attempt's seed, read at different
// offsets for the different uses.
U2DFractal RecordFractal(const ZVRMAttributes& record, float roughness)
{
    const uint32_t n = record.mGridSize >= 2 && record.mGridSize <= 1024 ? record.mGridSize : 64;
    return U2DFractal(n, 0.5f, Bounded(roughness, 0.05f, 1.0f, 0.5f), record.mSeed);
}

// The number of steps from each valid point to the nearest point off the
// valid map (4 neighbours), up to a cap; 0 for invalid points.
std::vector<int32_t> EdgeDistances(const ZVRMAttributes& record, int32_t cap)
{
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    std::vector<int32_t> distance(size_t(a) * b, cap);
    std::queue<std::pair<int32_t, int32_t>> open;
    const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y) {
            if (record.mValidMap(x, y) == 0) {
                distance[size_t(x) * b + y] = 0;
                continue;
            }
            bool edge = false;
            for (const auto& s : steps) edge = edge || !IsValid(record, int32_t(x) + s[0], int32_t(y) + s[1]);
            if (edge) {
                distance[size_t(x) * b + y] = 1;
                open.push({int32_t(x), int32_t(y)});
            }
        }
    while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop();
        const int32_t next = distance[size_t(x) * b + size_t(y)] + 1;
        if (next >= cap) continue;
        for (const auto& s : steps) {
            const int32_t nx = x + s[0], ny = y + s[1];
            if (!IsValid(record, nx, ny) || distance[size_t(nx) * b + size_t(ny)] <= next) continue;
            distance[size_t(nx) * b + size_t(ny)] = next;
            open.push({nx, ny});
        }
    }
    return distance;
}

bool IsLandHeight(const ZVRMAttributes& record, float height) { return Elevation(record, height) >= 0.0f; }

// The height of a shallow point: "ShallowsElevation", but never deeper than
// half a level, as the map takes a tile lower than three quarters of a
// level below the water line for deep water, which no one wades.
float ShallowHeight(const ZVRMAttributes& record)
{
    return Normalised(record, Bounded(record.mShallowsElevation, -0.5f, -0.25f, -0.5f));
}

} // namespace

long TWSetRandomMapValues(ZVRMAttributes& record, const UWideString& name, std::vector<std::string>* messages)
{
    record.mMaxNumLandClumps = -1;
    record.mMaxLoopCount = kDefaultLoopCount;
    record.mMaxTreeLoopCount = kDefaultLoopCount;
    record.mPercentLand = 1.0f;
    record.mMaxIntElevation = 10;
    record.mMinIntElevation = -10;
    record.mPlayerOuterRadius = 1.0f;
    record.mPlayerInnerRadius = 0.5f;

    FSFileSpec script(record.mScriptFolder);
    script.SetFile(name + ".rmv");
    std::vector<std::string> local;
    std::vector<std::string>* const before = gRMUMessageList;
    gRMUMessageList = messages != nullptr ? messages : &local;
    const size_t count = RMUApplyScript(script, record);
    gRMUMessageList = before;
    // No limit is written as 0 as well as -1.
    if (record.mMaxNumLandClumps == 0) record.mMaxNumLandClumps = -1;
    if (record.mMaxLoopCount <= 0) record.mMaxLoopCount = kDefaultLoopCount;
    if (record.mMaxTreeLoopCount <= 0) record.mMaxTreeLoopCount = kDefaultLoopCount;
    return count == 0 ? 0 : 3;
}

void TWSetStartArea(ZVRMAttributes& record)
{
    // What the record holds already stays inside the area.
    int32_t top = -std::abs(std::clamp(record.mStartArea[0], -16, 16));
    int32_t left = -std::abs(std::clamp(record.mStartArea[1], -16, 16));
    int32_t right = std::abs(std::clamp(record.mStartArea[2], -16, 16));
    int32_t bottom = std::abs(std::clamp(record.mStartArea[3], -16, 16));
    for (const ZVRMInitialUnit& e : record.mInitialUnits) {
        if (e.mInRing || e.mThirdFlag || e.mUnit < 0 || size_t(e.mUnit) >= record.mUnitData.size()) continue;
        if (std::isnan(e.mValue2) || std::isnan(e.mValue3)) continue;
        const int32_t f = static_cast<int32_t>(std::clamp<uint32_t>(record.mUnitData[size_t(e.mUnit)].mFootprint, 1, 8));
        const int32_t dx = static_cast<int32_t>(std::lround(std::clamp(e.mValue2, -8.0f, 8.0f)));
        const int32_t dy = static_cast<int32_t>(std::lround(std::clamp(e.mValue3, -8.0f, 8.0f)));
        left = std::min(left, dx - f / 2);
        right = std::max(right, dx + f / 2);
        top = std::min(top, dy - f / 2);
        bottom = std::max(bottom, dy + f / 2);
    }
    record.mStartArea[0] = top;
    record.mStartArea[1] = left;
    record.mStartArea[2] = right;
    record.mStartArea[3] = bottom;
}

namespace {

// The radius of the circle the starts stand on when nothing limits them:
// neighbours the script's distance apart, else the player disk's own.
float WantedRadius(const ZVRMAttributes& record, uint32_t count)
{
    const float fallback = record.mPlayerDisk.mOuterRadius > 0.0f ? record.mPlayerDisk.mOuterRadius
                                                                  : static_cast<float>(record.mGridSize) * 0.3f;
    const float distance = record.mTileDistanceBetweenPlayers;
    if (count < 2 || !(distance > 0.0f)) return fallback;
    // Neighbours on a circle of radius r stand 2 r sin(pi / n) apart; no
    // radius beyond the grid is wanted.
    const float radius = std::min(distance, 4096.0f) / (2.0f * std::sin(kPi / static_cast<float>(count)));
    return std::min(radius, static_cast<float>(record.mValidMap.GetFirstDimension()));
}

// The start of a player at a radius and angle around the centre, on its
// tile.
ZVRMPlayer StartAt(float cx, float cy, float radius, float angle, uint32_t index)
{
    ZVRMPlayer p;
    p.mStartTileX = static_cast<int32_t>(std::lround(cx + radius * std::cos(angle)));
    p.mStartTileY = static_cast<int32_t>(std::lround(cy + radius * std::sin(angle)));
    p.mStartX = static_cast<float>(p.mStartTileX);
    p.mStartY = static_cast<float>(p.mStartTileY);
    p.mPlayerIndex = index;
    return p;
}

bool StartsApart(const std::vector<ZVRMPlayer>& players)
{
    for (size_t i = 0; i < players.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const float dx = players[i].mStartX - players[j].mStartX, dy = players[i].mStartY - players[j].mStartY;
            if (dx * dx + dy * dy < kTWMinimumStartDistance * kTWMinimumStartDistance) return false;
        }
    return true;
}

void KeepStarts(ZVRMAttributes& record, std::vector<ZVRMPlayer>&& players)
{
    std::stable_sort(players.begin(), players.end(),
                     [](const ZVRMPlayer& a, const ZVRMPlayer& b) { return a.mPlayerIndex < b.mPlayerIndex; });
    record.mPlayers = std::move(players);
}

// Each start on its own ray from the centre, as far out as the wanted
// radius and the map allow: its start area on the map and the start at
// least `margin` steps from the map's edge (`edge` holds each point's
// steps to the edge). Fails when a start fits not even at the centre or
// two starts come too close.
bool PlaceStartsOnRays(ZVRMAttributes& record, uint32_t count, const std::vector<uint32_t>& order, float offset,
                       const std::vector<int32_t>& edge, int32_t margin)
{
    const float cx = record.mPlayerDisk.mCenterX, cy = record.mPlayerDisk.mCenterY;
    // A single start stays in the middle.
    const float wanted = count == 1 ? 0.0f : WantedRadius(record, count);
    const uint32_t b = record.mValidMap.GetSecondDimension();
    auto fits = [&](const ZVRMPlayer& p) {
        if (!StartAreaFits(record, p.mStartTileX, p.mStartTileY)) return false;
        return edge[size_t(p.mStartTileX) * b + size_t(p.mStartTileY)] >= margin;
    };
    const float step = 2.0f * kPi / static_cast<float>(count);
    std::vector<ZVRMPlayer> players;
    for (uint32_t i = 0; i < count; ++i) {
        const float angle = offset + step * static_cast<float>(i);
        ZVRMPlayer best = StartAt(cx, cy, 0.0f, angle, order[i]);
        if (!fits(best)) return false;
        const ZVRMPlayer far = StartAt(cx, cy, wanted, angle, order[i]);
        if (fits(far)) {
            best = far;
        } else {
            // The map is convex: along the ray the starts fit up to a
            // radius and no further.
            float low = 0.0f, high = wanted;
            for (int halving = 0; halving < 16 && high - low > 0.25f; ++halving) {
                const float middle = 0.5f * (low + high);
                const ZVRMPlayer at = StartAt(cx, cy, middle, angle, order[i]);
                if (fits(at)) {
                    low = middle;
                    best = at;
                } else {
                    high = middle;
                }
            }
        }
        players.push_back(best);
    }
    if (count > 1 && !StartsApart(players)) return false;
    KeepStarts(record, std::move(players));
    return true;
}

// The starts for the record's start area as it stands: as far apart as the
// script asks and the map allows, each at the wanted edge distance; else on
// a circle that shrinks until they fit; else on a lattice. 0 when every
// start fits.
long PlaceStarts(ZVRMAttributes& record, uint32_t count, const std::vector<uint32_t>& order, float offset,
                 const std::vector<int32_t>& edge)
{
    const int32_t margin = std::clamp(record.mMinimumStartPositionToMapEdge, 0, 64);
    // The edge distance is kept when it can be, and given up before the
    // distance between the starts is.
    if (PlaceStartsOnRays(record, count, order, offset, edge, margin)) return 0;
    if (margin > 0 && PlaceStartsOnRays(record, count, order, offset, edge, 0)) return 0;

    const float cx = record.mPlayerDisk.mCenterX, cy = record.mPlayerDisk.mCenterY;
    float radius = WantedRadius(record, count);
    const float step = 2.0f * kPi / static_cast<float>(count);

    // The distance is a target: it shrinks until every start fits.
    for (int attempt = 0; attempt < kMaxShrinkSteps; ++attempt, radius *= 0.9f) {
        std::vector<ZVRMPlayer> players;
        bool fits = true;
        for (uint32_t i = 0; i < count && fits; ++i) {
            players.push_back(StartAt(cx, cy, count == 1 ? 0.0f : radius, offset + step * static_cast<float>(i), order[i]));
            fits = StartAreaFits(record, players.back().mStartTileX, players.back().mStartTileY);
        }
        if (fits && StartsApart(players)) {
            KeepStarts(record, std::move(players));
            return 0;
        }
    }

    // Too many players for one circle: points of a lattice as wide as the
    // shortest start distance, in order of their angle around the centre,
    // taken evenly.
    std::vector<std::pair<float, std::pair<int32_t, int32_t>>> candidates;
    const int32_t spacing = static_cast<int32_t>(kTWMinimumStartDistance);
    const int32_t side = static_cast<int32_t>(record.mValidMap.GetFirstDimension());
    const int32_t ox = static_cast<int32_t>(cx) % spacing, oy = static_cast<int32_t>(cy) % spacing;
    for (int32_t x = ox; x < side; x += spacing)
        for (int32_t y = oy; y < side; y += spacing)
            if (StartAreaFits(record, x, y))
                candidates.push_back({std::atan2(static_cast<float>(y) - cy, static_cast<float>(x) - cx), {x, y}});
    if (candidates.size() < count) return 3;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t shift = static_cast<size_t>(offset / (2.0f * kPi) * static_cast<float>(candidates.size()));
    std::vector<ZVRMPlayer> players(count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::pair<int32_t, int32_t>& at = candidates[(shift + size_t(i) * candidates.size() / count) % candidates.size()].second;
        players[i].mStartTileX = at.first;
        players[i].mStartTileY = at.second;
        players[i].mStartX = static_cast<float>(at.first);
        players[i].mStartY = static_cast<float>(at.second);
        players[i].mPlayerIndex = order[i];
    }
    KeepStarts(record, std::move(players));
    return 0;
}

} // namespace

long TWGeneratePlayerPositions(ZVRMAttributes& record)
{
    const uint32_t count = record.mPlayerCount;
    if (count < 1 || count > 16 || record.mValidMap.IsEmpty()) return 3;
    TWSetStartArea(record);
    const std::vector<uint32_t> order = CircleOrder(record, count);
    // Neighbouring seeds give neighbouring first draws: the third decides.
    Unit(record);
    Unit(record);
    const float offset = Unit(record) * 2.0f * kPi;
    // Each point's steps to the map's edge, as far as the script's edge
    // distance reaches.
    const std::vector<int32_t> edge = EdgeDistances(record, std::clamp(record.mMinimumStartPositionToMapEdge, 0, 64) + 1);
    // The start area is a target too: on a crowded map it shrinks a point
    // on every side until the starts fit.
    for (int shrink = 0; shrink <= 16; ++shrink) {
        if (PlaceStarts(record, count, order, offset, edge) == 0) return 0;
        bool empty = true;
        for (int32_t& side : record.mStartArea) {
            side = side > 0 ? side - 1 : side < 0 ? side + 1 : 0;
            empty = empty && side == 0;
        }
        if (empty && shrink > 0) break;
    }
    return PlaceStarts(record, count, order, offset, edge);
}

long TWGenerateNeutralPositions(ZVRMAttributes&)
{
    return 0;
}

long TWCreateLandWaterMap(ZVRMAttributes& record)
{
    ZVRMGrid<float>& height = record.mHeightMap;
    if (!GridsAgree(record)) return 3;
    const float land = Normalised(record, 1.0f);
    const float water = Normalised(record, -1.0f);
    const float share = Bounded(record.mPercentLand, 0.0f, 1.0f, 1.0f);
    const float cx = record.mPlayerDisk.mCenterX, cy = record.mPlayerDisk.mCenterY;
    // The map reaches half its width from the centre (the grid is larger).
    const float half = cx > 0.0f ? cx : static_cast<float>(record.mGridSize) * 0.5f;
    const float playerRadius = PlayerRadius(record);
    const float centreWater = static_cast<float>(std::clamp(record.mWaterInCenterWidth, 0, 512));
    const int32_t border = std::clamp(record.mWaterBorder, 0, 64);
    const std::vector<int32_t> edge = EdgeDistances(record, border + 1);
    const U2DFractal fractal = RecordFractal(record, record.mHeightMapChaos);
    const uint32_t n = fractal.GetSquareDimension();
    const uint32_t b = height.GetSecondDimension();

    for (uint32_t x = 0; x < height.GetFirstDimension(); ++x) {
        for (uint32_t y = 0; y < b; ++y) {
            record.mGeneratorGrid1(x, y) = 0;
            record.mGeneratorGrid2(x, y) = 0;
            if (record.mValidMap(x, y) == 0) continue;
            // Land reaches out from the middle as far as the land share asks;
            // the fractal makes the coast ragged.
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            const float distance = std::sqrt(dx * dx + dy * dy);
            const float ragged = 0.8f + 0.4f * fractal.GetValue(x + n / 2, y + n / 2);
            bool isLand = distance <= half * std::sqrt(share) * 1.2f * ragged && distance >= centreWater &&
                          edge[size_t(x) * b + y] > border;
            uint32_t area = isLand ? 99 : 0;
            // The land of the nearest start within reach (the first of equals).
            float nearest = playerRadius * playerRadius;
            for (const ZVRMPlayer& p : record.mPlayers) {
                const float px = static_cast<float>(x) - p.mStartX, py = static_cast<float>(y) - p.mStartY;
                const float d = px * px + py * py;
                if (d <= nearest && p.mPlayerIndex >= 1 && p.mPlayerIndex <= 16 && (area == 99 || area == 0 || d < nearest)) {
                    nearest = d;
                    isLand = true;
                    area = p.mPlayerIndex;
                }
            }
            height(x, y) = isLand ? land : water;
            record.mAreaMap(x, y) = area == 0 ? 0 : area + 1;
        }
    }
    return 0;
}

long TWCreateHeightMap(ZVRMAttributes& record)
{
    ZVRMGrid<float>& height = record.mHeightMap;
    if (!GridsAgree(record)) return 3;
    const int32_t top = std::max(record.mMinIntElevation, record.mMaxIntElevation);
    const float flat = Bounded(record.mFlatElevation, 1.0f, static_cast<float>(std::max(1, top)), 1.0f);
    const float flatRadius = PlayerRadius(record) * (1.0f + Bounded(record.mPlayerPercentFlat, 0.0f, 1.0f, 0.0f));
    const float scale = Bounded(record.mElevationScale, 0.0f, 2.0f, 1.0f);
    // Land rises in terraces of this many levels.
    constexpr int32_t kStep = 3;
    const float highest = static_cast<float>(std::max(1, top - 1));
    const U2DFractal fractal = RecordFractal(record, record.mHeightMapChaos);
    for (uint32_t x = 0; x < height.GetFirstDimension(); ++x) {
        for (uint32_t y = 0; y < height.GetSecondDimension(); ++y) {
            if (record.mValidMap(x, y) == 0) continue;
            const float f = fractal.GetValue(x, y);
            float elevation;
            if (IsLandHeight(record, height(x, y))) {
                if (NearestStartSquared(record, float(x), float(y)) <= flatRadius * flatRadius) {
                    elevation = flat;
                } else {
                    // The fractal's upper half raises the land, its lower half stays low.
                    const float rise = std::max(0.0f, f - 0.5f) * 2.0f * (highest - 1.0f) * scale;
                    elevation = 1.0f + static_cast<float>(static_cast<int32_t>(rise) / kStep * kStep);
                    elevation = std::min(elevation, highest);
                }
            } else {
                elevation = -1.0f - std::floor(f * 4.0f);
            }
            height(x, y) = Normalised(record, elevation);
        }
    }
    return 0;
}

long TWFilterHeightMap(ZVRMAttributes&)
{
    return 0;
}

namespace {

// Where resources go: every draw bounded by the record's loop count.
class ResourcePlacer {
public:
    explicit ResourcePlacer(ZVRMAttributes& record)
        : mRecord(record), mLoops(std::clamp(record.mMaxLoopCount, 1, 100000)),
          mSide(static_cast<int32_t>(record.mValidMap.GetFirstDimension()))
    {
    }

    int32_t Loops() const { return mLoops; }

    // Whether a resource may stand on (x, y): a valid point of the wanted
    // ground (land with an area, or water), not yet taken.
    bool Free(int32_t x, int32_t y, bool water) const
    {
        const ZVRMAttributes& r = mRecord;
        if (!IsValid(r, x, y) || r.mAreaMap.IsEmpty() || r.mHeightMap.IsEmpty()) return false;
        if (uint32_t(x) >= r.mHeightMap.GetFirstDimension() || uint32_t(y) >= r.mHeightMap.GetSecondDimension() ||
            uint32_t(x) >= r.mAreaMap.GetFirstDimension() || uint32_t(y) >= r.mAreaMap.GetSecondDimension())
            return false;
        const bool land = IsLandHeight(r, r.mHeightMap(uint32_t(x), uint32_t(y)));
        if (water ? land : !land || r.mAreaMap(uint32_t(x), uint32_t(y)) == 0) return false;
        if (!r.mOccupiedMap.IsEmpty() && (uint32_t(x) >= r.mOccupiedMap.GetFirstDimension() ||
                                          uint32_t(y) >= r.mOccupiedMap.GetSecondDimension() ||
                                          r.mOccupiedMap(uint32_t(x), uint32_t(y)) != 0))
            return false;
        return true;
    }

    void Place(int32_t x, int32_t y, uint32_t kind)
    {
        if (!mRecord.mOccupiedMap.IsEmpty()) mRecord.mOccupiedMap(uint32_t(x), uint32_t(y)) = 1;
        mRecord.mResources.push_back({static_cast<float>(x), static_cast<float>(y), kind, 0});
    }

    // A point at a distance from low to high around (cx, cy).
    std::pair<int32_t, int32_t> Around(float cx, float cy, float low, float high)
    {
        const float angle = Unit(mRecord) * 2.0f * kPi;
        const float r = low + Unit(mRecord) * (high - low);
        return {static_cast<int32_t>(std::lround(cx + r * std::cos(angle))),
                static_cast<int32_t>(std::lround(cy + r * std::sin(angle)))};
    }

    // Any point of the grid.
    std::pair<int32_t, int32_t> Anywhere()
    {
        const int32_t x = std::min(mSide - 1, static_cast<int32_t>(Unit(mRecord) * float(mSide)));
        const int32_t y = std::min(mSide - 1, static_cast<int32_t>(Unit(mRecord) * float(mSide)));
        return {x, y};
    }

    // Neutral land: land of area 99, away from every start.
    bool Neutral(int32_t x, int32_t y) const
    {
        return Free(x, y, false) && mRecord.mAreaMap(uint32_t(x), uint32_t(y)) == 100 &&
               NearestStartSquared(mRecord, float(x), float(y)) > 4.0f * PlayerRadius(mRecord) * PlayerRadius(mRecord);
    }

    // A herd of size animals within spread of (cx, cy): on land (kind 4)
    // or on water (kind 5).
    void Herd(float cx, float cy, int32_t size, int32_t spread, bool water)
    {
        const uint32_t kind = water ? kRMResourceFish : kRMResourceAnimal;
        for (int32_t animal = 0; animal < size; ++animal)
            for (int32_t tries = 0; tries < 16; ++tries) {
                const auto [x, y] = Around(cx, cy, 0.0f, static_cast<float>(spread));
                if (!Free(x, y, water)) continue;
                Place(x, y, kind);
                break;
            }
    }

private:
    ZVRMAttributes& mRecord;
    int32_t mLoops;
    int32_t mSide;
};

// The herd an instance stands for: its own, or one of the random set; null
// when there is none.
const ZVRMHerd* InstanceHerd(ZVRMAttributes& record, const ZVRMHerdInstance& instance, const std::vector<ZVRMHerd>& herds,
                             const std::vector<uint32_t>& randomSet)
{
    uint32_t id = instance.mHerdID;
    if (instance.mRandomHerd) {
        if (randomSet.empty()) return nullptr;
        id = randomSet[std::min(randomSet.size() - 1, static_cast<size_t>(Unit(record) * float(randomSet.size())))];
    }
    for (const ZVRMHerd& herd : herds)
        if (herd.mID == static_cast<int32_t>(id)) return &herd;
    return nullptr;
}

} // namespace

long TWGenerateResources(ZVRMAttributes& record)
{
    ResourcePlacer placer(record);
    const int32_t loops = placer.Loops();
    // Around every start point, of each kind.
    for (const ZVRMPlayer& p : record.mPlayers) {
        for (uint32_t kind = 0; kind < kRMResourceKinds; ++kind) {
            if (kind == kRMResourceTree) continue;
            const int32_t wanted = std::clamp(record.mResourcePerPlayer[kind], 0, 64);
            const ZVRMPlacementLimit& limit = record.mResourcePlacementLimit[kind];
            float low = 6.0f, high = 14.0f;
            if (limit.mMaximum > 0) {
                low = static_cast<float>(std::clamp(limit.mMinimum, 0, 64));
                high = std::max(low, static_cast<float>(std::clamp(limit.mMaximum, 0, 64)));
            }
            int32_t placed = 0;
            for (int32_t loop = 0; loop < loops && placed < wanted; ++loop) {
                const auto [x, y] = placer.Around(p.mStartX, p.mStartY, low, high);
                if (!placer.Free(x, y, false)) continue;
                placer.Place(x, y, kind);
                ++placed;
            }
        }
    }

    // On neutral land, for each neutral area the script asks for.
    const int32_t neutrals = std::clamp(record.mNumOuterNeutrals + record.mNumInnerNeutrals, 1, 16);
    for (uint32_t kind = 0; kind < kRMResourceKinds; ++kind) {
        if (kind == kRMResourceTree) continue;
        const int32_t wanted = std::clamp(record.mResourcePerNeutralLand[kind], 0, 64) * neutrals;
        int32_t placed = 0;
        for (int32_t loop = 0; loop < loops && placed < wanted; ++loop) {
            const auto [x, y] = placer.Anywhere();
            if (!placer.Neutral(x, y)) continue;
            placer.Place(x, y, kind);
            ++placed;
        }
    }

    // Herds: around each start within the herd's distances, or on neutral
    // land; herds of fish on the water near each start, or anywhere at sea.
    for (bool water : {false, true}) {
        const std::vector<ZVRMHerdInstance>& instances = water ? record.mWaterHerdInstances : record.mHerdInstances;
        const std::vector<ZVRMHerd>& herds = water ? record.mWaterHerds : record.mHerds;
        const std::vector<uint32_t>& randomSet = water ? record.mRandomWaterHerdSet : record.mRandomHerdSet;
        for (size_t i = 0; i < instances.size() && i < 1000; ++i) {
            const ZVRMHerdInstance instance = instances[i];
            const size_t rounds = instance.mPerPlayer ? record.mPlayers.size() : 1;
            for (size_t round = 0; round < rounds; ++round) {
                const ZVRMHerd* herd = InstanceHerd(record, instance, herds, randomSet);
                if (herd == nullptr) continue;
                const int32_t size = std::clamp(herd->mValue2, 1, 32), spread = std::clamp(herd->mValue3, 0, 16);
                float low = water ? 8.0f : static_cast<float>(std::clamp(herd->mValue4, 0, 64));
                float high = water ? 24.0f : static_cast<float>(std::clamp(herd->mValue5, 0, 64));
                if (high < low) std::swap(low, high);
                for (int32_t loop = 0; loop < loops; ++loop) {
                    std::pair<int32_t, int32_t> at;
                    if (instance.mPerPlayer) {
                        const ZVRMPlayer& p = record.mPlayers[round];
                        at = placer.Around(p.mStartX, p.mStartY, low, high);
                    } else {
                        at = placer.Anywhere();
                    }
                    const bool fits = water ? placer.Free(at.first, at.second, true)
                                            : (instance.mPerPlayer ? placer.Free(at.first, at.second, false)
                                                                   : placer.Neutral(at.first, at.second));
                    if (!fits) continue;
                    placer.Herd(static_cast<float>(at.first), static_cast<float>(at.second), size, spread, water);
                    break;
                }
            }
        }
    }
    return 0;
}

long TWCreateTrees(ZVRMAttributes& record)
{
    if (record.mAvailableForests.empty()) return 0;
    const int32_t loops = std::clamp(record.mMaxTreeLoopCount, 1, 100000);
    const int32_t perPlayer = std::clamp(record.mForestsPerPlayer, 0, 16) * 6;
    for (const ZVRMPlayer& p : record.mPlayers) {
        int32_t placed = 0;
        for (int32_t loop = 0; loop < loops && placed < perPlayer; ++loop) {
            const float angle = Unit(record) * 2.0f * kPi;
            const float r = 9.0f + Unit(record) * 10.0f;
            const int32_t x = static_cast<int32_t>(std::lround(p.mStartX + r * std::cos(angle)));
            const int32_t y = static_cast<int32_t>(std::lround(p.mStartY + r * std::sin(angle)));
            if (!IsValid(record, x, y) || record.mAreaMap.IsEmpty() || record.mAreaMap(uint32_t(x), uint32_t(y)) == 0)
                continue;
            if (!record.mOccupiedMap.IsEmpty() && record.mOccupiedMap(uint32_t(x), uint32_t(y)) != 0) continue;
            if (!record.mOccupiedMap.IsEmpty()) record.mOccupiedMap(uint32_t(x), uint32_t(y)) = 1;
            const uint32_t forest = record.mAvailableForests[size_t(placed) % record.mAvailableForests.size()];
            record.mResources.push_back({static_cast<float>(x), static_cast<float>(y), kRMResourceTree, forest});
            ++placed;
        }
    }
    return 0;
}

namespace {

// A path over valid points from one point to another by the cheapest sum
// of the costs of the points entered (4 neighbours), avoiding the points
// whose cost is 0. Ties go to the lower point index, so the path is the
// same on every machine. Empty when there is none.
std::vector<std::pair<int32_t, int32_t>> CheapestPath(const ZVRMAttributes& record, const std::vector<uint32_t>& cost,
                                                      std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to)
{
    const int32_t a = int32_t(record.mValidMap.GetFirstDimension()), b = int32_t(record.mValidMap.GetSecondDimension());
    auto index = [b](int32_t x, int32_t y) { return size_t(x) * size_t(b) + size_t(y); };
    std::vector<uint64_t> best(size_t(a) * size_t(b), UINT64_MAX);
    std::vector<size_t> previous(best.size(), SIZE_MAX);
    using Entry = std::pair<uint64_t, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    best[index(from.first, from.second)] = 0;
    open.push({0, index(from.first, from.second)});
    const size_t goal = index(to.first, to.second);
    const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (!open.empty()) {
        const auto [sum, at] = open.top();
        open.pop();
        if (sum != best[at]) continue;
        if (at == goal) break;
        const int32_t x = int32_t(at / size_t(b)), y = int32_t(at % size_t(b));
        for (const auto& s : steps) {
            const int32_t nx = x + s[0], ny = y + s[1];
            if (!IsValid(record, nx, ny)) continue;
            const size_t next = index(nx, ny);
            if (cost[next] == 0) continue;
            const uint64_t total = sum + cost[next];
            if (total < best[next]) {
                best[next] = total;
                previous[next] = at;
                open.push({total, next});
            }
        }
    }
    std::vector<std::pair<int32_t, int32_t>> path;
    if (best[goal] == UINT64_MAX) return path;
    for (size_t at = goal; at != SIZE_MAX && path.size() <= best.size(); at = previous[at])
        path.push_back({int32_t(at / size_t(b)), int32_t(at % size_t(b))});
    std::reverse(path.begin(), path.end());
    return path;
}

// The point of the map's edge farthest from the centre in a direction,
// among those the cost allows (the first of equals in grid order), or
// (-1, -1).
std::pair<int32_t, int32_t> EdgePoint(const ZVRMAttributes& record, const std::vector<uint32_t>& cost, float angle)
{
    const float cx = record.mPlayerDisk.mCenterX, cy = record.mPlayerDisk.mCenterY;
    const float ux = std::cos(angle), uy = std::sin(angle);
    const uint32_t b = record.mValidMap.GetSecondDimension();
    std::pair<int32_t, int32_t> found{-1, -1};
    float farthest = -1.0e9f;
    for (uint32_t x = 0; x < record.mValidMap.GetFirstDimension(); ++x)
        for (uint32_t y = 0; y < b; ++y) {
            if (record.mValidMap(x, y) == 0 || cost[size_t(x) * b + y] == 0) continue;
            if (IsValid(record, int32_t(x) + 1, int32_t(y)) && IsValid(record, int32_t(x) - 1, int32_t(y)) &&
                IsValid(record, int32_t(x), int32_t(y) + 1) && IsValid(record, int32_t(x), int32_t(y) - 1))
                continue; // not on the edge
            const float dx = float(x) - cx, dy = float(y) - cy;
            // Along the direction, and not far off its line.
            const float along = dx * ux + dy * uy, across = std::fabs(dx * uy - dy * ux);
            const float score = along - 2.0f * across;
            if (score > farthest) {
                farthest = score;
                found = {int32_t(x), int32_t(y)};
            }
        }
    return found;
}

} // namespace

long TWGenerateRiverLandFill(ZVRMAttributes& record)
{
    if (record.mRiverWidth <= 0) return 0;
    if (!GridsAgree(record) || record.mPlayerDisk.mCenterX <= 0.0f) return 3;
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    const int32_t width = std::clamp(record.mRiverWidth, 1, 16);
    const float radius = std::max(1.0f, static_cast<float>(width) * 0.5f);
    // Rivers never touch the players' land and pass near it only where
    // there is no other way.
    const float keep = PlayerRadius(record) + radius + 1.0f;
    const float wide = keep + 6.0f;
    const U2DFractal fractal = RecordFractal(record, record.mHeightMapChaos);
    const uint32_t n = fractal.GetSquareDimension();
    std::vector<uint32_t> cost(size_t(a) * b, 0);
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y)
            if (record.mValidMap(x, y) != 0) {
                const float nearest = NearestStartSquared(record, float(x), float(y));
                if (nearest > keep * keep)
                    cost[size_t(x) * b + y] = (nearest > wide * wide ? 10 : 400) +
                                              static_cast<uint32_t>(fractal.GetValue(x + n / 3, y + n / 5) * 60.0f);
            }

    const float riverLevel = Normalised(record, -2.0f);
    const uint32_t rivers = record.mMapSizeClass >= 3 ? 2 : 1;
    const float first = Unit(record) * 2.0f * kPi;
    for (uint32_t river = 0; river < rivers; ++river) {
        const float angle = first + static_cast<float>(river) * kPi / static_cast<float>(rivers);
        const std::pair<int32_t, int32_t> from = EdgePoint(record, cost, angle);
        const std::pair<int32_t, int32_t> to = EdgePoint(record, cost, angle + kPi);
        if (from.first < 0 || to.first < 0 || from == to) continue;
        const std::vector<std::pair<int32_t, int32_t>> path = CheapestPath(record, cost, from, to);
        const int32_t reach = static_cast<int32_t>(std::ceil(radius));
        for (const auto& [px, py] : path) {
            for (int32_t dx = -reach; dx <= reach; ++dx)
                for (int32_t dy = -reach; dy <= reach; ++dy) {
                    const int32_t x = px + dx, y = py + dy;
                    if (float(dx * dx + dy * dy) > radius * radius || !IsValid(record, x, y) ||
                        cost[size_t(x) * b + size_t(y)] == 0)
                        continue;
                    record.mHeightMap(uint32_t(x), uint32_t(y)) = riverLevel;
                    record.mAreaMap(uint32_t(x), uint32_t(y)) = 0;
                    record.mGeneratorGrid1(uint32_t(x), uint32_t(y)) |= kTWRiverWater;
                }
        }
        for (const auto& [px, py] : path)
            record.mGeneratorGrid1(uint32_t(px), uint32_t(py)) |= static_cast<uint8_t>(kTWRiverMiddle << river);
    }

    // Land fill: the other water beside a river becomes low land.
    if (record.mRiverLandFill && record.mRiverLandFillWidth > 0) {
        const int32_t fill = std::clamp(record.mRiverLandFillWidth, 1, 16);
        const float low = Normalised(record, 1.0f);
        std::vector<std::pair<int32_t, int32_t>> banks;
        for (uint32_t x = 0; x < a; ++x)
            for (uint32_t y = 0; y < b; ++y)
                if (record.mGeneratorGrid1(x, y) == 0 && record.mValidMap(x, y) != 0 &&
                    !IsLandHeight(record, record.mHeightMap(x, y))) {
                    bool near = false;
                    for (int32_t dx = -fill; dx <= fill && !near; ++dx)
                        for (int32_t dy = -fill; dy <= fill && !near; ++dy) {
                            const int32_t nx = int32_t(x) + dx, ny = int32_t(y) + dy;
                            near = IsValid(record, nx, ny) && record.mGeneratorGrid1(uint32_t(nx), uint32_t(ny)) != 0;
                        }
                    if (near) banks.push_back({int32_t(x), int32_t(y)});
                }
        for (const auto& [x, y] : banks) record.mHeightMap(uint32_t(x), uint32_t(y)) = low;
    }
    return 0;
}

long TWGenerateShallows(ZVRMAttributes& record)
{
    if (!record.mGenerateShallows || record.mMaxShallowConnectionsPerPlayer <= 0) return 0;
    if (!GridsAgree(record)) return 3;
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    const int32_t width = std::clamp(record.mShallowsWidth, 1, 16);
    const float shallow = ShallowHeight(record);
    const uint32_t perPlayer = static_cast<uint32_t>(std::clamp(record.mMaxShallowConnectionsPerPlayer, 0, 16));
    const uint32_t allowed = perPlayer * std::max<uint32_t>(1, static_cast<uint32_t>(record.mPlayers.size()));
    uint32_t made = 0;

    // Every water point within r of (cx, cy) becomes shallow.
    auto cross = [&](float cx, float cy, float r) {
        const int32_t reach = static_cast<int32_t>(std::ceil(r));
        const int32_t ix = static_cast<int32_t>(std::lround(cx)), iy = static_cast<int32_t>(std::lround(cy));
        for (int32_t dx = -reach; dx <= reach; ++dx)
            for (int32_t dy = -reach; dy <= reach; ++dy) {
                const int32_t x = ix + dx, y = iy + dy;
                const float ox = float(x) - cx, oy = float(y) - cy;
                if (ox * ox + oy * oy > r * r || !IsValid(record, x, y)) continue;
                if (IsLandHeight(record, record.mHeightMap(uint32_t(x), uint32_t(y)))) continue;
                record.mHeightMap(uint32_t(x), uint32_t(y)) = shallow;
                uint8_t& mark = record.mGeneratorGrid2(uint32_t(x), uint32_t(y));
                if ((mark & kTWShallow) == 0) record.mShallowPoints.push_back({x, y});
                mark |= kTWShallow;
            }
    };

    // Along each river: sites on its middle line, spaced apart; a river
    // gets its share of the crossings, and at least one.
    const float riverRadius = static_cast<float>(std::clamp(record.mRiverWidth, 0, 16)) * 0.5f + 1.5f;
    const float spacing = static_cast<float>(std::max(std::clamp(record.mTileDistanceBetweenShallows, 0, 512), width * 2));
    for (uint32_t river = 0; river < 2; ++river) {
        const uint8_t middle = static_cast<uint8_t>(kTWRiverMiddle << river);
        std::vector<std::pair<int32_t, int32_t>> sites;
        const uint32_t share = std::max<uint32_t>(1, allowed / 2);
        for (uint32_t x = 0; x < a && sites.size() < share; ++x)
            for (uint32_t y = 0; y < b && sites.size() < share; ++y) {
                if ((record.mGeneratorGrid1(x, y) & middle) == 0) continue;
                bool apart = true;
                for (const auto& [sx, sy] : sites) {
                    const float dx = float(sx) - float(x), dy = float(sy) - float(y);
                    apart = apart && dx * dx + dy * dy >= spacing * spacing;
                }
                if (apart) sites.push_back({int32_t(x), int32_t(y)});
            }
        for (const auto& [sx, sy] : sites) cross(float(sx), float(sy), std::max(riverRadius, float(width) * 0.5f));
        made += static_cast<uint32_t>(sites.size());
    }

    // Between neighbouring starts with water between them: a band of
    // shallows along the straight line, each start to its nearest others.
    const size_t count = record.mPlayers.size();
    std::vector<uint8_t> joined(count * count, 0);
    for (size_t i = 0; i < count && made < allowed; ++i) {
        std::vector<std::pair<float, size_t>> others;
        for (size_t j = 0; j < count; ++j) {
            if (j == i) continue;
            const float dx = record.mPlayers[j].mStartX - record.mPlayers[i].mStartX;
            const float dy = record.mPlayers[j].mStartY - record.mPlayers[i].mStartY;
            others.push_back({dx * dx + dy * dy, j});
        }
        std::stable_sort(others.begin(), others.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (size_t k = 0; k < others.size() && k < perPlayer && made < allowed; ++k) {
            const size_t j = others[k].second;
            if (joined[i * count + j] != 0) continue;
            joined[i * count + j] = joined[j * count + i] = 1;
            const ZVRMPlayer& from = record.mPlayers[i];
            const ZVRMPlayer& to = record.mPlayers[j];
            const float length = std::sqrt(others[k].first);
            const int32_t samples = std::clamp(static_cast<int32_t>(length * 2.0f), 1, 4096);
            bool water = false;
            for (int32_t t = 0; t <= samples && !water; ++t) {
                const float f = float(t) / float(samples);
                const int32_t x = static_cast<int32_t>(std::lround(from.mStartX + (to.mStartX - from.mStartX) * f));
                const int32_t y = static_cast<int32_t>(std::lround(from.mStartY + (to.mStartY - from.mStartY) * f));
                water = IsValid(record, x, y) && !IsLandHeight(record, record.mHeightMap(uint32_t(x), uint32_t(y)));
            }
            if (!water) continue;
            for (int32_t t = 0; t <= samples; ++t) {
                const float f = float(t) / float(samples);
                cross(from.mStartX + (to.mStartX - from.mStartX) * f, from.mStartY + (to.mStartY - from.mStartY) * f,
                      std::max(1.0f, float(width) * 0.5f));
            }
            ++made;
        }
    }
    return 0;
}

namespace {

// The pairs of starts that stand side by side around the player disk's
// centre: each start with the next one by angle (the first of equal angles
// by player order), and the last with the first when there are three or
// more.
std::vector<std::pair<size_t, size_t>> NeighbouringStarts(const ZVRMAttributes& record)
{
    const size_t count = record.mPlayers.size();
    std::vector<std::pair<float, size_t>> around;
    for (size_t i = 0; i < count; ++i)
        around.push_back({std::atan2(record.mPlayers[i].mStartY - record.mPlayerDisk.mCenterY,
                                     record.mPlayers[i].mStartX - record.mPlayerDisk.mCenterX),
                          i});
    std::stable_sort(around.begin(), around.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    std::vector<std::pair<size_t, size_t>> links;
    for (size_t i = 0; i + 1 < count; ++i) links.push_back({around[i].second, around[i + 1].second});
    if (count > 2) links.push_back({around[count - 1].second, around[0].second});
    return links;
}

// Bounds spread from seeds over the valid points (8 neighbours): the least
// of seed + slope x steps (a diagonal step counts sqrt 2) when lower is
// false, else the greatest of seed - slope x steps. Spreading stops past
// the normalised range. Ties are taken in point order, so the result does
// not depend on the queue.
std::vector<float> SpreadBounds(const ZVRMAttributes& record, const std::vector<float>& seeds, float slope, bool lower)
{
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    const float sign = lower ? -1.0f : 1.0f;
    const float none = 1.0e9f;
    // Costs in the direction of spreading: the least first.
    std::vector<float> cost(size_t(a) * b, none);
    using Item = std::tuple<float, uint32_t, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y)
            if (seeds[size_t(x) * b + y] < none) {
                cost[size_t(x) * b + y] = sign * seeds[size_t(x) * b + y];
                open.push({cost[size_t(x) * b + y], x, y});
            }
    const float diagonal = slope * 1.41421356f;
    const float limit = lower ? 1.0e-3f : 1.0f + 1.0e-3f;
    while (!open.empty()) {
        const auto [c, x, y] = open.top();
        open.pop();
        if (c > cost[size_t(x) * b + y]) continue;
        for (int32_t dx = -1; dx <= 1; ++dx)
            for (int32_t dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0) continue;
                const int32_t nx = int32_t(x) + dx, ny = int32_t(y) + dy;
                if (!IsValid(record, nx, ny)) continue;
                const float next = c + (dx != 0 && dy != 0 ? diagonal : slope);
                // Beyond the whole range a bound holds nothing back.
                if (next > limit) continue;
                float& there = cost[size_t(nx) * b + size_t(ny)];
                if (next >= there) continue;
                there = next;
                open.push({next, uint32_t(nx), uint32_t(ny)});
            }
    }
    for (float& c : cost)
        if (c < none) c *= sign;
    return cost;
}

// A passage of gentle ground between each pair of neighbouring starts, so
// that no cliff parts them: along the straight line between the two starts
// a band of land at "FlatElevation" (sloping down to the water where it
// meets any), the land beside it rising or falling no steeper than a cliff
// would, and, when the script makes shallows, the water it crosses made
// shallow. Only land keeps its place; rivers and lakes away from the band
// stay as they are.
void JoinNeighbouringStarts(ZVRMAttributes& record, int32_t rampWidth)
{
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    const std::vector<std::pair<size_t, size_t>> links = NeighbouringStarts(record);
    if (links.empty()) return;
    const float range = Range(record);
    // Half a level a point at most (a cliff begins at one and a half levels
    // over two points); less where the elevation scale stretches heights.
    const float slope = 0.5f / range / std::max(1.0f, Bounded(record.mElevationScale, 0.0f, 2.0f, 1.0f));
    const int32_t top = std::max(record.mMinIntElevation, record.mMaxIntElevation);
    const float flat = Normalised(record, Bounded(record.mFlatElevation, 1.0f, static_cast<float>(std::max(1, top)), 1.0f));
    const float ground = Normalised(record, 0.0f);
    const float shallow = ShallowHeight(record);
    const float half = static_cast<float>(std::max(2, (rampWidth + 1) / 2 + 1));
    const float none = 1.0e9f;

    // The band's points: land to be levelled, water to be crossed.
    std::vector<uint8_t> band(size_t(a) * b, 0);
    for (const auto& [i, j] : links) {
        const float ax = record.mPlayers[i].mStartX, ay = record.mPlayers[i].mStartY;
        const float bx = record.mPlayers[j].mStartX, by = record.mPlayers[j].mStartY;
        const float lx = bx - ax, ly = by - ay, length2 = lx * lx + ly * ly;
        const int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min(ax, bx) - half)));
        const int32_t x1 = std::min(int32_t(a) - 1, static_cast<int32_t>(std::ceil(std::max(ax, bx) + half)));
        const int32_t y0 = std::max(0, static_cast<int32_t>(std::floor(std::min(ay, by) - half)));
        const int32_t y1 = std::min(int32_t(b) - 1, static_cast<int32_t>(std::ceil(std::max(ay, by) + half)));
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t y = y0; y <= y1; ++y) {
                if (!IsValid(record, x, y)) continue;
                const float px = float(x) - ax, py = float(y) - ay;
                const float t = length2 > 0.0f ? std::clamp((px * lx + py * ly) / length2, 0.0f, 1.0f) : 0.0f;
                const float ox = px - t * lx, oy = py - t * ly;
                if (ox * ox + oy * oy <= half * half) band[size_t(x) * b + size_t(y)] = 1;
            }
    }

    // Water in the band: crossed by shallows when the script makes them
    // (each listed, so that it is painted as shallow whatever the smoothing
    // of the water does to its height).
    std::vector<float> waterSeeds(size_t(a) * b, none);
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y) {
            if (band[size_t(x) * b + y] == 0 || IsLandHeight(record, record.mHeightMap(x, y))) continue;
            if (record.mGenerateShallows) {
                record.mHeightMap(x, y) = std::max(record.mHeightMap(x, y), shallow);
                uint8_t& mark = record.mGeneratorGrid2(x, y);
                if ((mark & kTWShallow) == 0) record.mShallowPoints.push_back({int32_t(x), int32_t(y)});
                mark |= kTWShallow;
            }
            waterSeeds[size_t(x) * b + y] = record.mHeightMap(x, y);
        }
    // Land in the band: flat, sloping gently down to the water it meets.
    const std::vector<float> fromWater = SpreadBounds(record, waterSeeds, slope, false);
    std::vector<float> seeds = waterSeeds;
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y) {
            if (band[size_t(x) * b + y] == 0 || waterSeeds[size_t(x) * b + y] < none) continue;
            seeds[size_t(x) * b + y] = std::max(ground, std::min(flat, fromWater[size_t(x) * b + y]));
        }
    // Every land point within the slopes that rise and fall from the band.
    const std::vector<float> upper = SpreadBounds(record, seeds, slope, false);
    const std::vector<float> lower = SpreadBounds(record, seeds, slope, true);
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y) {
            const size_t at = size_t(x) * b + y;
            if (record.mValidMap(x, y) == 0 || waterSeeds[at] < none || !IsLandHeight(record, record.mHeightMap(x, y)))
                continue;
            float h = seeds[at] < none ? seeds[at] : record.mHeightMap(x, y);
            if (upper[at] < none) h = std::min(h, upper[at]);
            if (lower[at] < none) h = std::max(h, lower[at]);
            record.mHeightMap(x, y) = std::max(ground, h);
        }
}

} // namespace

long TWGenerateRamps(ZVRMAttributes& record, std::vector<TWRamp>* ramps)
{
    if (record.mMaxRampsPerPlayer <= 0) return 0;
    if (!GridsAgree(record)) return 3;
    const int32_t length = std::clamp(record.mRampLength, 2, 32);
    const int32_t width = std::clamp(record.mRampWidth, 1, 16);
    const int32_t perPlayer = std::clamp(record.mMaxRampsPerPlayer, 0, 16);
    // A rise of two levels or more between neighbours is a cliff.
    const float cliff = 2.0f / Range(record) - 1.0e-4f;
    const float inner = PlayerRadius(record);
    const float outer = inner * 2.0f + 16.0f;
    const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    auto height = [&](int32_t x, int32_t y) { return record.mHeightMap(uint32_t(x), uint32_t(y)); };
    auto land = [&](int32_t x, int32_t y) { return IsValid(record, x, y) && IsLandHeight(record, height(x, y)); };
    // First the passages that make sure the starts reach each other on foot,
    // then the ramps up the cliffs that are left near the starts.
    JoinNeighbouringStarts(record, width);

    for (const ZVRMPlayer& p : record.mPlayers) {
        // Cliff foot points near the start: a land point whose neighbour in
        // one direction lies a cliff higher, with land at both ramp ends.
        struct Candidate {
            int32_t x, y, dx, dy;
        };
        std::vector<Candidate> candidates;
        const int32_t reach = static_cast<int32_t>(outer);
        const int32_t px = static_cast<int32_t>(std::lround(p.mStartX)), py = static_cast<int32_t>(std::lround(p.mStartY));
        for (int32_t x = px - reach; x <= px + reach; ++x)
            for (int32_t y = py - reach; y <= py + reach; ++y) {
                const float dx = float(x) - p.mStartX, dy = float(y) - p.mStartY;
                const float d2 = dx * dx + dy * dy;
                if (d2 < inner * inner || d2 > outer * outer || !land(x, y)) continue;
                for (const auto& s : steps) {
                    const int32_t lx = x - s[0] * (length / 2), ly = y - s[1] * (length / 2);
                    const int32_t hx = lx + s[0] * length, hy = ly + s[1] * length;
                    if (!land(x + s[0], y + s[1]) || height(x + s[0], y + s[1]) - height(x, y) < cliff) continue;
                    if (!land(lx, ly) || !land(hx, hy) || height(hx, hy) - height(lx, ly) < cliff) continue;
                    candidates.push_back({x, y, s[0], s[1]});
                }
            }
        std::vector<TWRamp> made;
        for (int32_t r = 0; r < perPlayer && !candidates.empty(); ++r) {
            const size_t pick = std::min(candidates.size() - 1, static_cast<size_t>(Unit(record) * float(candidates.size())));
            const Candidate c = candidates[pick];
            candidates.erase(candidates.begin() + std::ptrdiff_t(pick));
            TWRamp ramp;
            ramp.mLowX = c.x - c.dx * (length / 2);
            ramp.mLowY = c.y - c.dy * (length / 2);
            ramp.mHighX = ramp.mLowX + c.dx * length;
            ramp.mHighY = ramp.mLowY + c.dy * length;
            // Across the ramp: width points, centred on its middle line; its
            // middle line lies on land clear of other ramps, and no ramp
            // touches another.
            auto each = [&](int32_t grow, const auto& visit) {
                for (int32_t t = -grow; t <= length + grow; ++t)
                    for (int32_t w = -(width / 2) - grow; w < width - width / 2 + grow; ++w)
                        visit(t, ramp.mLowX + c.dx * t + c.dy * w, ramp.mLowY + c.dy * t + c.dx * w, w);
            };
            bool clear = true;
            each(1, [&](int32_t, int32_t x, int32_t y, int32_t) {
                clear = clear && (!IsValid(record, x, y) || (record.mGeneratorGrid2(uint32_t(x), uint32_t(y)) & kTWRamp) == 0);
            });
            for (int32_t t = 0; t <= length && clear; ++t) clear = land(ramp.mLowX + c.dx * t, ramp.mLowY + c.dy * t);
            if (!clear) {
                --r;
                continue;
            }
            ramp.mLow = height(ramp.mLowX, ramp.mLowY);
            ramp.mHigh = height(ramp.mHighX, ramp.mHighY);
            each(0, [&](int32_t t, int32_t x, int32_t y, int32_t) {
                if (!land(x, y)) return;
                record.mHeightMap(uint32_t(x), uint32_t(y)) = ramp.mLow + (ramp.mHigh - ramp.mLow) * float(t) / float(length);
                record.mGeneratorGrid2(uint32_t(x), uint32_t(y)) |= kTWRamp;
            });
            made.push_back(ramp);
        }
        if (ramps != nullptr) ramps->insert(ramps->end(), made.begin(), made.end());
    }
    return 0;
}
