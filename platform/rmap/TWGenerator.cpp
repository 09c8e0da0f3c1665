#include "platform/rmap/TWGenerator.h"

#include <algorithm>
#include <cmath>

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

// Whether the square of the start area around a start point lies on valid
// points.
bool StartAreaFits(const ZVRMAttributes& record, int32_t x, int32_t y)
{
    const int32_t top = std::clamp(record.mStartArea[0], -16, 16), left = std::clamp(record.mStartArea[1], -16, 16);
    const int32_t right = std::clamp(record.mStartArea[2], -16, 16), bottom = std::clamp(record.mStartArea[3], -16, 16);
    for (int32_t dx = -std::abs(left); dx <= std::abs(right); ++dx)
        for (int32_t dy = -std::abs(top); dy <= std::abs(bottom); ++dy)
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

long TWGeneratePlayerPositions(ZVRMAttributes& record)
{
    const uint32_t count = record.mPlayerCount;
    if (count < 1 || count > 16 || record.mValidMap.IsEmpty()) return 3;
    const float cx = record.mPlayerDisk.mCenterX, cy = record.mPlayerDisk.mCenterY;
    float radius = record.mPlayerDisk.mOuterRadius > 0.0f ? record.mPlayerDisk.mOuterRadius
                                                          : static_cast<float>(record.mGridSize) * 0.3f;
    const std::vector<uint32_t> order = CircleOrder(record, count);
    // Neighbouring seeds give neighbouring first draws: the third decides.
    Unit(record);
    Unit(record);
    const float offset = Unit(record) * 2.0f * kPi;
    const float step = 2.0f * kPi / static_cast<float>(count);

    // The distance is a target: it shrinks until every start fits.
    for (int attempt = 0; attempt < kMaxShrinkSteps; ++attempt, radius *= 0.9f) {
        std::vector<ZVRMPlayer> players(count);
        bool fits = true;
        for (uint32_t i = 0; i < count && fits; ++i) {
            const float angle = offset + step * static_cast<float>(i);
            const float r = count == 1 ? 0.0f : radius;
            ZVRMPlayer& p = players[i];
            p.mStartTileX = static_cast<int32_t>(std::lround(cx + r * std::cos(angle)));
            p.mStartTileY = static_cast<int32_t>(std::lround(cy + r * std::sin(angle)));
            p.mStartX = static_cast<float>(p.mStartTileX);
            p.mStartY = static_cast<float>(p.mStartTileY);
            p.mPlayerIndex = order[i];
            fits = StartAreaFits(record, p.mStartTileX, p.mStartTileY);
            for (uint32_t j = 0; j < i && fits; ++j) {
                const float dx = p.mStartX - players[j].mStartX, dy = p.mStartY - players[j].mStartY;
                fits = dx * dx + dy * dy >= kTWMinimumStartDistance * kTWMinimumStartDistance;
            }
        }
        if (fits) {
            std::stable_sort(players.begin(), players.end(),
                             [](const ZVRMPlayer& a, const ZVRMPlayer& b) { return a.mPlayerIndex < b.mPlayerIndex; });
            record.mPlayers = std::move(players);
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
    std::stable_sort(players.begin(), players.end(),
                     [](const ZVRMPlayer& a, const ZVRMPlayer& b) { return a.mPlayerIndex < b.mPlayerIndex; });
    record.mPlayers = std::move(players);
    return 0;
}

long TWGenerateNeutralPositions(ZVRMAttributes&)
{
    return 0;
}

long TWCreateLandWaterMap(ZVRMAttributes& record)
{
    ZVRMGrid<float>& height = record.mHeightMap;
    if (height.IsEmpty() || record.mValidMap.GetFirstDimension() != height.GetFirstDimension() ||
        record.mAreaMap.GetFirstDimension() != height.GetFirstDimension() ||
        record.mValidMap.GetSecondDimension() != height.GetSecondDimension() ||
        record.mAreaMap.GetSecondDimension() != height.GetSecondDimension())
        return 3;
    const float range = static_cast<float>(std::max(1, record.mMaxIntElevation - record.mMinIntElevation));
    const float land = std::clamp((1.0f - static_cast<float>(record.mMinIntElevation)) / range, 0.0f, 1.0f);
    const float water = std::clamp((-1.0f - static_cast<float>(record.mMinIntElevation)) / range, 0.0f, 1.0f);
    const float share = std::clamp(record.mPercentLand, 0.0f, 1.0f);
    const float cx = record.mPlayerDisk.mCenterX, cy = record.mPlayerDisk.mCenterY;
    // The map reaches half its width from the centre (the grid is larger).
    const float half = cx > 0.0f ? cx : static_cast<float>(record.mGridSize) * 0.5f;
    const float playerRadius = std::max(kTWMinimumStartDistance, record.mPlayerDisk.mInnerRadius * 0.5f);

    for (uint32_t x = 0; x < height.GetFirstDimension(); ++x) {
        for (uint32_t y = 0; y < height.GetSecondDimension(); ++y) {
            if (record.mValidMap(x, y) == 0) continue;
            // Land reaches out from the middle as far as the land share asks.
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            const float distance = std::sqrt(dx * dx + dy * dy);
            bool isLand = distance <= half * std::sqrt(share) * 1.2f;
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

long TWFilterHeightMap(ZVRMAttributes&)
{
    return 0;
}

long TWGenerateResources(ZVRMAttributes& record)
{
    // Resources of each kind around every start point, on land, clear of
    // occupied points and of the start area.
    const int32_t loops = std::clamp(record.mMaxLoopCount, 1, 100000);
    for (const ZVRMPlayer& p : record.mPlayers) {
        for (uint32_t kind = 0; kind < kRMResourceKinds; ++kind) {
            if (kind == kRMResourceTree) continue;
            const int32_t wanted = std::clamp(record.mResourcePerPlayer[kind], 0, 64);
            int32_t placed = 0;
            for (int32_t loop = 0; loop < loops && placed < wanted; ++loop) {
                const float angle = Unit(record) * 2.0f * kPi;
                const float r = 6.0f + Unit(record) * 8.0f;
                const int32_t x = static_cast<int32_t>(std::lround(p.mStartX + r * std::cos(angle)));
                const int32_t y = static_cast<int32_t>(std::lround(p.mStartY + r * std::sin(angle)));
                if (!IsValid(record, x, y) || record.mAreaMap.IsEmpty() || record.mAreaMap(uint32_t(x), uint32_t(y)) == 0)
                    continue;
                if (!record.mOccupiedMap.IsEmpty() && record.mOccupiedMap(uint32_t(x), uint32_t(y)) != 0) continue;
                if (!record.mOccupiedMap.IsEmpty()) record.mOccupiedMap(uint32_t(x), uint32_t(y)) = 1;
                record.mResources.push_back({static_cast<float>(x), static_cast<float>(y), kind, 0});
                ++placed;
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
