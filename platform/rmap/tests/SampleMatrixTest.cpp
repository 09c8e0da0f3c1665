/*
 * Runs whole generation attempts over the two sample scripts and inspects the finished maps. The
 * fixture loads the name tables once from the folder in CORVANE_GAME_DIR; each attempt copies them
 * into a record, runs the script and all the generator's steps through TWSampleAttempt, and
 * returns a digest that is 0 on failure. Tests that look inside a map also take back the record,
 * the starts or the ramps. Most of them then build on two helpers: Level turns a stored height
 * into the script's elevation, where 0 and up counts as land, and Parts numbers the connected
 * regions of points that pass a condition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/rmap/TWGenerator.h"
#include "platform/rmap/tests/SampleAttempt.h"
#include "tools/brindle/RMULoad.h"

namespace {

// The sample scripts of the program folder over every map size and player
// count, with the names the sample tables give.
class SampleMatrix : public ::testing::Test {
protected:
    // Runs once for the whole suite. The file system is started with the game folder first,
    // because the three loads after it take their tables from there.
    static void SetUpTestSuite()
    {
        const char* game = std::getenv("CORVANE_GAME_DIR");
        ASSERT_NE(game, nullptr);
        FSInitialize(UWideString(game));
        names_ = new ZVRMAttributes;
        RMULoadUnitNames(*names_);
        RMULoadTerrainNames(*names_);
        RMULoadCliffTerrainNames(*names_);
    }
    static void TearDownTestSuite() { delete names_; }

    // Reports a failure itself only when there is a message, which is the case when the script
    // fails. A later step that fails gives digest 0 with an empty message, so callers have to
    // check the digest as well.
    static uint64_t Attempt(const char* script, uint32_t tiles, uint32_t players, uint32_t seed,
                            const std::vector<std::vector<uint32_t>>& teams = {}, TWSampleStarts* starts = nullptr,
                            ZVRMAttributes* made = nullptr, std::vector<TWRamp>* ramps = nullptr)
    {
        std::string message;
        const uint64_t digest = TWSampleAttempt(*names_, script, tiles, players, seed, message, teams, starts, made, ramps);
        if (!message.empty()) ADD_FAILURE() << script << ": " << message;
        return digest;
    }

    static ZVRMAttributes* names_;
};

ZVRMAttributes* SampleMatrix::names_ = nullptr;

TEST_F(SampleMatrix, EveryScriptSizeAndPlayerCountGivesAMap)
{
    // Two scripts, five sizes and 16 player counts make 160 cases. Each runs twice with the same
    // seed, and equal digests show that the result depends on the inputs alone and not on state
    // left by an earlier attempt.
    for (const char* script : {"Continental", "Islands"}) {
        for (uint32_t tiles : {48u, 58u, 76u, 106u, 160u}) {
            for (uint32_t players = 1; players <= 16; ++players) {
                SCOPED_TRACE(std::string(script) + " " + std::to_string(tiles) + " " + std::to_string(players));
                const uint64_t first = Attempt(script, tiles, players, 1000 + players);
                EXPECT_NE(first, 0u);
                EXPECT_EQ(Attempt(script, tiles, players, 1000 + players), first);
            }
        }
    }
}

TEST_F(SampleMatrix, DigestsArePinned)
{
    struct Row {
        const char* script;
        uint32_t tiles, players, seed;
        uint64_t digest;
    };
    // A digest folds in the starts, the raw bits of every height, the shallow points and the
    // resources, so even a different rounding in one height changes it. The ramps count only
    // through the heights they alter. A deliberate change to what the generator makes needs new
    // values here.
    const Row rows[] = {
        {"Continental", 76, 4, 1, 0x58d1145e8d3363d8ull},
        {"Islands", 160, 16, 2, 0xf0cc285ad36413c4ull},
        {"Continental", 48, 2, 3, 0xd59a1ecae878d4faull},
        {"Islands", 106, 8, 4, 0x4da8e3df5d6f4e7aull},
    };
    for (const Row& row : rows) {
        const uint64_t digest = Attempt(row.script, row.tiles, row.players, row.seed);
        SCOPED_TRACE(std::string(row.script) + " " + std::to_string(row.tiles) + " " + std::to_string(row.players));
        EXPECT_EQ(digest, row.digest);
    }
}

// Whether every team's members stand side by side around the centre: in the
// order of their angles, each team is one unbroken run (the circle closes).
bool TeamsSideBySide(const TWSampleStarts& starts, const std::vector<std::vector<uint32_t>>& teams)
{
    // Pairs of angle and player number. Sorted by angle they give the order around the centre, and
    // the stable sort keeps players with equal angles in the order of the list.
    std::vector<std::pair<float, uint32_t>> around;
    for (const ZVRMPlayer& p : starts.mPlayers)
        around.push_back({std::atan2(p.mStartY - starts.mCenterY, p.mStartX - starts.mCenterX), p.mPlayerIndex});
    std::stable_sort(around.begin(), around.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t n = around.size();
    for (const std::vector<uint32_t>& team : teams) {
        // A team of one is trivially unbroken, and a team of all players has no non-member before
        // it, so it would count 0 runs and wrongly fail.
        if (team.size() < 2 || team.size() >= n) continue;
        auto member = [&](size_t i) {
            return std::find(team.begin(), team.end(), around[i % n].second) != team.end();
        };
        // The runs of members: entering a run is a member after a non-member.
        size_t runs = 0;
        // Adding n - 1 steps back by one without going below zero at i = 0, where the last player
        // is the one before the first. For team {1, 3}, the order 1, 2, 3, 4 gives two runs and
        // fails; 3, 2, 4, 1 gives one, because 1 and 3 meet where the circle closes.
        for (size_t i = 0; i < n; ++i) runs += member(i) && !member(i + n - 1) ? 1 : 0;
        if (runs != 1) return false;
    }
    return true;
}

TEST_F(SampleMatrix, TeamLayoutsGiveMapsWithTeamsSideBySide)
{
    using Teams = std::vector<std::vector<uint32_t>>;
    struct Layout {
        uint32_t players;
        Teams teams;
    };
    // In most layouts the members' numbers are interleaved: {1, 3} and {2, 4} placed simply by
    // number would alternate around the circle. Such a layout passes only if the placement takes
    // the teams into account.
    const Layout layouts[] = {
        {4, {{1, 3}, {2, 4}}},
        {6, {{1, 2, 3}, {4, 5, 6}}},
        {7, {{1, 4, 7}, {2, 5}, {3, 6}}},
        {8, {{1, 3, 5, 7}, {2, 4, 6, 8}}},
        {16, {{1, 9}, {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 15}, {8, 16}}},
        {5, {{2, 5}}}, // three players in no team
    };
    for (const char* script : {"Continental", "Islands"}) {
        for (uint32_t tiles : {48u, 76u, 160u}) {
            for (const Layout& layout : layouts) {
                SCOPED_TRACE(std::string(script) + " " + std::to_string(tiles) + " " + std::to_string(layout.players));
                TWSampleStarts starts;
                const uint64_t first = Attempt(script, tiles, layout.players, 77 + tiles, layout.teams, &starts);
                ASSERT_NE(first, 0u);
                // The second attempt asks for no starts, so equal digests also show that
                // collecting them does not alter the map.
                EXPECT_EQ(Attempt(script, tiles, layout.players, 77 + tiles, layout.teams), first);
                ASSERT_EQ(starts.mPlayers.size(), layout.players);
                EXPECT_TRUE(TeamsSideBySide(starts, layout.teams));
                for (size_t i = 0; i < starts.mPlayers.size(); ++i)
                    for (size_t j = i + 1; j < starts.mPlayers.size(); ++j) {
                        const float dx = starts.mPlayers[i].mStartX - starts.mPlayers[j].mStartX;
                        const float dy = starts.mPlayers[i].mStartY - starts.mPlayers[j].mStartY;
                        EXPECT_GE(dx * dx + dy * dy, kTWMinimumStartDistance * kTWMinimumStartDistance);
                    }
            }
        }
    }
}

// The 4-connected parts of the valid points that pass: each point's part
// number (0 for points that do not pass).
std::vector<uint32_t> Parts(const ZVRMAttributes& record, const std::function<bool(uint32_t, uint32_t)>& passes)
{
    const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    std::vector<uint32_t> part(size_t(a) * b, 0);
    // Part numbers begin at 1, which leaves 0 free to mean both "not visited yet" during the fill
    // and "does not pass" in the result.
    uint32_t next = 0;
    for (uint32_t x = 0; x < a; ++x)
        for (uint32_t y = 0; y < b; ++y) {
            if (part[size_t(x) * b + y] != 0 || record.mValidMap(x, y) == 0 || !passes(x, y)) continue;
            ++next;
            std::vector<std::pair<uint32_t, uint32_t>> open{{x, y}};
            // A point is numbered when it is put on the stack, not when it is taken off, so it can
            // never be put there twice.
            part[size_t(x) * b + y] = next;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                const int32_t steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& st : steps) {
                    // Signed 64-bit values keep a step left of column 0 at -1, where the range
                    // check catches it; in unsigned arithmetic it would wrap to a huge number.
                    const int64_t nx = int64_t(px) + st[0], ny = int64_t(py) + st[1];
                    if (nx < 0 || ny < 0 || nx >= a || ny >= b) continue;
                    const size_t at = size_t(nx) * b + size_t(ny);
                    if (part[at] != 0 || record.mValidMap(uint32_t(nx), uint32_t(ny)) == 0 || !passes(uint32_t(nx), uint32_t(ny)))
                        continue;
                    part[at] = next;
                    open.push_back({uint32_t(nx), uint32_t(ny)});
                }
            }
        }
    return part;
}

// Tells whether a point has a neighbour off the grid or outside the valid map. The valid points
// form a diamond, so the grid's own border is not enough: at 49 points per side (12, 12) is valid
// and (11, 12) is not, which puts (12, 12) on the edge.
bool OnEdge(const ZVRMAttributes& record, int64_t x, int64_t y)
{
    const int64_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
    for (const auto& st : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        const int64_t nx = x + st.first, ny = y + st.second;
        if (nx < 0 || ny < 0 || nx >= a || ny >= b || record.mValidMap(uint32_t(nx), uint32_t(ny)) == 0) return true;
    }
    return false;
}

// Maps a stored height of 0 to 1 linearly onto the script's elevations. With a range of -10 to 20,
// height 0.5 is level 5 and height 0.2 is level -4, which the tests count as water.
float Level(const ZVRMAttributes& record, float height)
{
    return float(record.mMinIntElevation) + height * float(record.mMaxIntElevation - record.mMinIntElevation);
}

// Four players in two teams on the smallest continental map: over dry land
// and the shallows, which land units wade, every start reaches every other.
TEST_F(SampleMatrix, ContinentalStartsMeetOverLandAndShallows)
{
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ZVRMAttributes record;
        ASSERT_NE(Attempt("Continental", 48, 4, seed, {{1, 3}, {2, 4}}, nullptr, &record), 0u);
        const uint32_t b = record.mValidMap.GetSecondDimension();
        const std::vector<uint32_t> wading = Parts(record, [&](uint32_t x, uint32_t y) {
            return Level(record, record.mHeightMap(x, y)) >= 0.0f || (record.mGeneratorGrid2(x, y) & kTWShallow) != 0;
        });
        // Holds the part each start lies in. One entry means that all starts are connected, but
        // four starts in deep water would also give the single entry 0, so that case is ruled out
        // separately.
        std::set<uint32_t> parts;
        for (const ZVRMPlayer& p : record.mPlayers)
            parts.insert(wading[size_t(uint32_t(p.mStartTileX)) * b + uint32_t(p.mStartTileY)]);
        ASSERT_EQ(record.mPlayers.size(), 4u);
        EXPECT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts.count(0u), 0u);
    }
}

// The continental script's rivers run unbroken from one edge of the map to
// the far one, and each has shallows that join land the river parts.
TEST_F(SampleMatrix, RiversCrossTheMapAndShallowsJoinTheLandTheyPart)
{
    struct Case {
        uint32_t tiles, players, seed, rivers;
    };
    // The last number is how many rivers the map must have: one at 48 and 76 tiles, two at 106 and
    // 160, whatever the number of players.
    const Case cases[] = {{48, 2, 5, 1}, {76, 4, 6, 1}, {106, 3, 7, 2}, {106, 6, 8, 2}, {160, 12, 9, 2}, {160, 1, 10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tiles) + " tiles, " + std::to_string(c.players) + " players");
        ZVRMAttributes record;
        ASSERT_NE(Attempt("Continental", c.tiles, c.players, c.seed, {}, nullptr, &record), 0u);
        const uint32_t a = record.mValidMap.GetFirstDimension(), b = record.mValidMap.GetSecondDimension();
        auto land = [&](uint32_t x, uint32_t y) { return Level(record, record.mHeightMap(x, y)) >= 0.0f; };
        auto shallow = [&](uint32_t x, uint32_t y) { return (record.mGeneratorGrid2(x, y) & kTWShallow) != 0; };
        // Two numberings of the same map: dry joins points over land only, wading over land and
        // shallows. Land that a river splits has different dry numbers, and shares a wading number
        // where shallows link it.
        const std::vector<uint32_t> dry = Parts(record, land);
        const std::vector<uint32_t> wading = Parts(record, [&](uint32_t x, uint32_t y) { return land(x, y) || shallow(x, y); });
        for (uint32_t river = 0; river < c.rivers; ++river) {
            SCOPED_TRACE("river " + std::to_string(river));
            // Each river marks its middle line with a bit of its own in the first grid:
            // kTWRiverMiddle for river 0, the next higher bit for river 1.
            const uint8_t middle = uint8_t(kTWRiverMiddle << river);
            // The middle line: one part, with ends on the edge far apart.
            const std::vector<uint32_t> line = Parts(record, [&](uint32_t x, uint32_t y) { return (record.mGeneratorGrid1(x, y) & middle) != 0; });
            std::set<uint32_t> lines;
            std::vector<std::pair<float, float>> ends;
            for (uint32_t x = 0; x < a; ++x)
                for (uint32_t y = 0; y < b; ++y) {
                    if (line[size_t(x) * b + y] == 0) continue;
                    lines.insert(line[size_t(x) * b + y]);
                    if (OnEdge(record, x, y)) ends.push_back({float(x), float(y)});
                }
            // Steps go along the axes only, so a line with a gap, or one that continues only
            // diagonally, splits into several parts and fails.
            ASSERT_EQ(lines.size(), 1u);
            // The largest distance between two points where the river meets the edge. At 76 tiles
            // it must reach 38, so a river that only clips a corner fails, as does one that never
            // reaches the edge and leaves this at 0.
            float farthest = 0.0f;
            for (const auto& p : ends)
                for (const auto& q : ends) farthest = std::max(farthest, std::hypot(p.first - q.first, p.second - q.second));
            EXPECT_GE(farthest, float(c.tiles) * 0.5f);
            // No start's land is cut: the river keeps off the start areas.
            for (const ZVRMPlayer& p : record.mPlayers)
                EXPECT_EQ(record.mGeneratorGrid1(uint32_t(p.mStartTileX), uint32_t(p.mStartTileY)), 0);
            bool joined = false;
            // A crossing of this river (shallows on its middle line) touches
            // dry land of two parts or more, which the shallows make one.
            std::map<uint32_t, std::set<uint32_t>> dryByCrossing;
            const std::vector<uint32_t> crossings = Parts(record, shallow);
            // Leaves out the outermost rows and columns, so that the four neighbours read below
            // are on the grid without a range check.
            for (uint32_t x = 1; x + 1 < a; ++x)
                for (uint32_t y = 1; y + 1 < b; ++y) {
                    const uint32_t crossing = crossings[size_t(x) * b + y];
                    if (crossing == 0) continue;
                    for (const auto& st : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                        const size_t at = size_t(int64_t(x) + st.first) * b + size_t(int64_t(y) + st.second);
                        if (dry[at] != 0) dryByCrossing[crossing].insert(dry[at]);
                    }
                }
            for (const auto& [crossing, parts] : dryByCrossing) {
                // The crossings cover every shallow region on the map, so those of another river
                // or away from any river must be dropped: only one with a point on this river's
                // middle line counts.
                bool onRiver = false;
                for (uint32_t x = 0; x < a && !onRiver; ++x)
                    for (uint32_t y = 0; y < b && !onRiver; ++y)
                        onRiver = crossings[size_t(x) * b + y] == crossing && (record.mGeneratorGrid1(x, y) & middle) != 0;
                if (!onRiver || parts.size() < 2) continue;
                // Collects the wading numbers of all points in the dry parts this crossing
                // touches. If it touches dry parts 2 and 5 and both lie in wading part 1, the set
                // is {1} and the crossing joins them; two numbers would mean they are still apart.
                // One joining crossing per river is enough.
                std::set<uint32_t> wadingParts;
                for (uint32_t x = 0; x < a; ++x)
                    for (uint32_t y = 0; y < b; ++y)
                        if (dry[size_t(x) * b + y] != 0 && parts.count(dry[size_t(x) * b + y]) != 0)
                            wadingParts.insert(wading[size_t(x) * b + y]);
                joined = joined || wadingParts.size() == 1;
            }
            EXPECT_TRUE(joined);
        }
        // Every shallow point is listed once, on valid water.
        std::set<std::pair<int32_t, int32_t>> listed;
        // insert reports false for a point already in the set, which is how a point listed twice
        // is found.
        for (const U2DPoint<int32_t>& p : record.mShallowPoints) {
            EXPECT_TRUE(listed.insert({p.x, p.y}).second);
            EXPECT_TRUE(shallow(uint32_t(p.x), uint32_t(p.y)));
            EXPECT_LT(Level(record, record.mHeightMap(uint32_t(p.x), uint32_t(p.y))), 0.0f);
        }
        EXPECT_FALSE(listed.empty());
    }
}

// Heights stay within the script's elevations; the land has more than one
// level beyond the starts, and each start stands on flat land.
TEST_F(SampleMatrix, HeightsStayInTheScriptsRangeAndStartsAreFlat)
{
    for (const char* script : {"Continental", "Islands"}) {
        for (uint32_t tiles : {48u, 76u, 160u}) {
            for (uint32_t players : {1u, 4u, 16u}) {
                SCOPED_TRACE(std::string(script) + " " + std::to_string(tiles) + " " + std::to_string(players));
                ZVRMAttributes record;
                ASSERT_NE(Attempt(script, tiles, players, 300 + tiles + players, {}, nullptr, &record), 0u);
                // Land elevations rounded to whole levels, so small differences within one level
                // do not count as a second one.
                std::set<float> landLevels;
                for (uint32_t x = 0; x < record.mHeightMap.GetFirstDimension(); ++x)
                    for (uint32_t y = 0; y < record.mHeightMap.GetSecondDimension(); ++y) {
                        if (record.mValidMap(x, y) == 0) continue;
                        const float h = record.mHeightMap(x, y);
                        ASSERT_TRUE(h >= 0.0f && h <= 1.0f) << x << " " << y;
                        const float e = Level(record, h);
                        EXPECT_GE(e, float(record.mMinIntElevation) - 1.0e-3f);
                        EXPECT_LE(e, float(record.mMaxIntElevation) + 1.0e-3f);
                        if (e >= 0.0f) landLevels.insert(std::round(e));
                    }
                // Beyond the flat land of a few starts the land rises.
                if (tiles >= 76 && players <= 4) {
                    EXPECT_GE(landLevels.size(), 2u);
                }
                // The flat elevation is given in levels, not as a stored height of 0 to 1, so the
                // height is converted before the two are compared.
                for (const ZVRMPlayer& p : record.mPlayers)
                    EXPECT_NEAR(Level(record, record.mHeightMap(uint32_t(p.mStartTileX), uint32_t(p.mStartTileY))),
                                record.mFlatElevation, 1.0e-3f);
            }
        }
    }
}

// The continental script's ramps lead from one land level up to a higher
// one: the heights along each ramp rise evenly from its low end to its high
// end, at least two levels apart.
TEST_F(SampleMatrix, RampsJoinHeightLevels)
{
    // A single map may end up without ramps, but if none of the nine had one, the loop over the
    // ramps would pass without checking anything.
    size_t total = 0;
    for (uint32_t tiles : {76u, 106u, 160u}) {
        for (uint32_t players : {2u, 4u, 8u}) {
            SCOPED_TRACE(std::to_string(tiles) + " " + std::to_string(players));
            ZVRMAttributes record;
            std::vector<TWRamp> ramps;
            ASSERT_NE(Attempt("Continental", tiles, players, 40 + tiles + players, {}, nullptr, &record, &ramps), 0u);
            EXPECT_LE(ramps.size(), size_t(players) * size_t(record.mMaxRampsPerPlayer));
            for (const TWRamp& ramp : ramps) {
                EXPECT_GE(Level(record, ramp.mHigh) - Level(record, ramp.mLow), 2.0f - 1.0e-3f);
                EXPECT_GE(Level(record, ramp.mLow), 0.0f);
                const int32_t length = std::abs(ramp.mHighX - ramp.mLowX) + std::abs(ramp.mHighY - ramp.mLowY);
                ASSERT_EQ(length, record.mRampLength);
                // The sign of the way from the low end to the high one: 1, 0 or -1. From x = 10 up
                // to x = 5 it is 0 - 1 = -1, and the walk below goes left.
                const int32_t sx = (ramp.mHighX > ramp.mLowX) - (ramp.mHighX < ramp.mLowX);
                const int32_t sy = (ramp.mHighY > ramp.mLowY) - (ramp.mHighY < ramp.mLowY);
                const float rise = (ramp.mHigh - ramp.mLow) / float(length);
                for (int32_t t = 0; t <= length; ++t) {
                    const float h = record.mHeightMap(uint32_t(ramp.mLowX + sx * t), uint32_t(ramp.mLowY + sy * t));
                    EXPECT_GE(h, ramp.mLow - 1.0e-5f);
                    EXPECT_LE(h, ramp.mHigh + 1.0e-5f);
                    if (t > 0) {
                        const float before = record.mHeightMap(uint32_t(ramp.mLowX + sx * (t - 1)), uint32_t(ramp.mLowY + sy * (t - 1)));
                        // Allows twice the average rise for each step. A ramp from 0.4 to 0.6 over
                        // 5 points rises 0.04 a point on average, so no step may exceed 0.08, and
                        // a cliff in the middle of the ramp is caught.
                        EXPECT_LE(std::fabs(h - before), rise * 2.0f + 1.0e-5f);
                    }
                }
            }
            total += ramps.size();
        }
    }
    EXPECT_GT(total, 0u);
}

// Resources keep to their ground, one to a point: animals and mines on
// land, fish on water; each start gets its gold within the script's
// placement limit, neutral land its own share, and the herds are made.
TEST_F(SampleMatrix, ResourcesHerdsAndFishKeepToTheirGround)
{
    struct Case {
        const char* script;
        uint32_t tiles, players;
        bool fish;
    };
    for (const Case& c : {Case{"Continental", 106, 4, false}, Case{"Continental", 76, 2, false},
                          Case{"Islands", 106, 4, true}, Case{"Islands", 160, 8, true}}) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.tiles) + " " + std::to_string(c.players));
        ZVRMAttributes record;
        ASSERT_NE(Attempt(c.script, c.tiles, c.players, 60 + c.tiles, {}, nullptr, &record), 0u);
        std::set<std::pair<int32_t, int32_t>> taken;
        std::map<uint32_t, size_t> kinds;
        size_t neutralGold = 0;
        for (const ZVRMResource& r : record.mResources) {
            // Cutting off the fraction gives the tile, so two resources at different places within
            // one tile still count as a clash in taken.
            const int32_t x = int32_t(r.mX), y = int32_t(r.mY);
            ASSERT_TRUE(x >= 0 && y >= 0 && uint32_t(x) < record.mValidMap.GetFirstDimension() &&
                        uint32_t(y) < record.mValidMap.GetSecondDimension());
            EXPECT_NE(record.mValidMap(uint32_t(x), uint32_t(y)), 0);
            EXPECT_TRUE(taken.insert({x, y}).second) << x << ", " << y;
            const bool land = Level(record, record.mHeightMap(uint32_t(x), uint32_t(y))) >= 0.0f;
            // One comparison covers both directions: fish must not lie on land, and nothing but
            // fish may lie on water.
            EXPECT_EQ(land, r.mKind != kRMResourceFish) << r.mKind;
            ++kinds[r.mKind];
            // Area 100 is counted as neutral land. The players' areas are their index plus one, 2
            // to 17 at most, so the two cannot be confused.
            neutralGold += r.mKind == kRMResourceGold && record.mAreaMap(uint32_t(x), uint32_t(y)) == 100 ? 1 : 0;
        }
        EXPECT_GT(kinds[kRMResourceAnimal], 0u);
        EXPECT_EQ(kinds[kRMResourceFish] > 0, c.fish);
        for (const ZVRMPlayer& p : record.mPlayers) {
            size_t gold = 0;
            for (const ZVRMResource& r : record.mResources) {
                const float d = std::hypot(r.mX - p.mStartX, r.mY - p.mStartY);
                // Counts gold in a ring around the start without asking whose it is. Where starts
                // are close a neighbour's gold can fall into the ring too, so the check is for at
                // least 3 and not for an exact number.
                gold += r.mKind == kRMResourceGold && d >= 11.5f && d <= 30.5f ? 1 : 0;
            }
            EXPECT_GE(gold, 3u) << p.mPlayerIndex;
        }
        if (!c.fish) {
            EXPECT_GT(neutralGold, 0u);
        }
    }
}

// The start area holds the start units placed at fixed offsets (the
// villagers 4 points out, 2 aside), shrinking only on crowded maps; every
// start's area lies on land of the start's own area number.
TEST_F(SampleMatrix, StartAreasHoldTheStartUnitsAndLieOnLand)
{
    struct Case {
        const char* script;
        uint32_t tiles, players;
        bool whole;
    };
    for (const Case& c : {Case{"Continental", 76, 4, true}, Case{"Islands", 160, 16, true}, Case{"Islands", 106, 2, true},
                          Case{"Continental", 48, 16, false}}) {
        SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.tiles) + " " + std::to_string(c.players));
        ZVRMAttributes record;
        ASSERT_NE(Attempt(c.script, c.tiles, c.players, 5 + c.tiles, {}, nullptr, &record), 0u);
        // The area is stored as offsets from the start tile in the order top, left, right, bottom.
        // Top and bottom apply to y, left and right to x, so a whole area with left -4 and right 4
        // is at least 9 points wide.
        const int32_t top = record.mStartArea[0], left = record.mStartArea[1];
        const int32_t right = record.mStartArea[2], bottom = record.mStartArea[3];
        if (c.whole) {
            EXPECT_LE(left, -4);
            EXPECT_GE(right, 4);
            EXPECT_LE(top, -2);
            EXPECT_GE(bottom, 2);
        }
        // Even an area that had to shrink on a crowded map still contains the start tile itself,
        // at offset 0.
        EXPECT_TRUE(top <= 0 && left <= 0 && right >= 0 && bottom >= 0);
        for (const ZVRMPlayer& p : record.mPlayers)
            for (int32_t x = p.mStartTileX + left; x <= p.mStartTileX + right; ++x)
                for (int32_t y = p.mStartTileY + top; y <= p.mStartTileY + bottom; ++y) {
                    ASSERT_NE(record.mValidMap(uint32_t(x), uint32_t(y)), 0);
                    EXPECT_GE(Level(record, record.mHeightMap(uint32_t(x), uint32_t(y))), 0.0f) << x << ", " << y;
                    EXPECT_NE(record.mAreaMap(uint32_t(x), uint32_t(y)), 0u);
                }
    }
}

} // namespace

// Shallows can be waded: every shallow point, of a river crossing or of a
// passage between starts, lies under water but no deeper than half a level
// (the map takes a tile three quarters of a level down for deep water),
// whatever deeper "ShallowsElevation" the script asks. Between two
// neighbouring starts the heights along the straight line never step by a
// cliff's rise from one point to the next.
TEST_F(SampleMatrix, ShallowsCanBeWadedAndNeighbouringStartsAreJoinedGently)
{
    struct Case {
        const char* script;
        uint32_t tiles, players;
    };
    const Case cases[] = {{"Continental", 48, 2}, {"Continental", 76, 4}, {"Continental", 106, 4},
                          {"Continental", 160, 8}, {"Islands", 106, 8}};
    size_t shallows = 0;
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE(std::string(c.script) + " " + std::to_string(c.tiles) + " " + std::to_string(c.players) +
                         " seed " + std::to_string(seed));
            ZVRMAttributes record;
            TWSampleStarts starts;
            ASSERT_NE(Attempt(c.script, c.tiles, c.players, seed, {}, &starts, &record), 0u);
            for (const U2DPoint<int32_t>& p : record.mShallowPoints) {
                const float level = Level(record, record.mHeightMap(uint32_t(p.x), uint32_t(p.y)));
                EXPECT_LT(level, 0.0f) << p.x << "," << p.y;
                // The lower limit is half a level below water, with a small allowance for rounding
                // in the conversion.
                EXPECT_GE(level, -0.5f - 1.0e-3f) << p.x << "," << p.y;
            }
            shallows += record.mShallowPoints.size();
            if (std::string(c.script) != "Continental") continue;
            // Neighbours around the centre: the next by angle.
            std::vector<std::pair<float, size_t>> around;
            for (size_t i = 0; i < starts.mPlayers.size(); ++i)
                around.push_back({std::atan2(starts.mPlayers[i].mStartY - starts.mCenterY,
                                             starts.mPlayers[i].mStartX - starts.mCenterX),
                                  i});
            std::stable_sort(around.begin(), around.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
            // Stops before the pair that would close the circle, from the last angle back to the
            // first, so with two starts the one pair is walked once.
            for (size_t k = 0; k + 1 < around.size(); ++k) {
                const ZVRMPlayer& from = starts.mPlayers[around[k].second];
                const ZVRMPlayer& to = starts.mPlayers[around[k + 1].second];
                // Takes four samples for each point of distance: starts 20 apart give 80, a
                // quarter of a point each. Rounded to the nearest point, two samples in a row are
                // the same point or direct neighbours, so no point in between is skipped and a
                // cliff cannot go unseen.
                const int32_t samples = 4 * static_cast<int32_t>(std::hypot(to.mStartX - from.mStartX, to.mStartY - from.mStartY));
                float before = Level(record, record.mHeightMap(uint32_t(from.mStartTileX), uint32_t(from.mStartTileY)));
                for (int32_t t = 1; t <= samples; ++t) {
                    const float f = float(t) / float(samples);
                    const uint32_t x = uint32_t(std::lround(from.mStartX + (to.mStartX - from.mStartX) * f));
                    const uint32_t y = uint32_t(std::lround(from.mStartY + (to.mStartY - from.mStartY) * f));
                    const float level = Level(record, record.mHeightMap(x, y));
                    EXPECT_LE(std::fabs(level - before), 1.0f + 1.0e-3f) << x << "," << y;
                    before = level;
                }
            }
        }
    }
    // Makes sure the depth checks above had shallow points to work on, since an empty list passes
    // them all.
    EXPECT_GT(shallows, 0u);
}
