/*
 * Exercises the generator steps one at a time on hand-made records, and at the end loads the built
 * plug-in to look up its entry points. A step returns 0 on success and 3 on refusal, and both
 * outcomes are checked. The script tests write .rmv files to a temporary folder and read back the
 * record's fields; the others apply no script, so Prepare and the test bodies fill in the values
 * themselves. The steps share one record: starts come first, then the land, and each later step
 * works on the grids and lists left by the earlier ones.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "platform/rmap/TWGenerator.h"

namespace fs = std::filesystem;

namespace {

// A record prepared as the driver prepares it: a diamond mesh of w points
// per side, grids and disks allocated, the valid points marked.
void Prepare(ZVRMAttributes& record, uint32_t w, uint32_t players, uint32_t seed)
{
    record.SeedGenerators(seed);
    record.mPlayerCount = players;
    record.mPlayerOuterRadius = 1.0f;
    record.mPlayerInnerRadius = 0.5f;
    ZVRMAllocateGrids(record, w, nullptr);
    // With w = 49, half is 24: the middle of a side, such as (0, 24), is valid, while the corner
    // (0, 0) sums to 48 and is not. The widths used here are odd, so the diamond has a true centre
    // point.
    const int half = int(w) / 2;
    ZVRMCreateValidMap(record, w, [&](uint32_t x, uint32_t y) { return std::abs(int(x) - half) + std::abs(int(y) - half) <= half; });
}

// Gives each test a temporary folder of its own as the record's script folder, so a script is
// found by its bare name ("Land" for Land.rmv) and no test sees another's files.
class GeneratorScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tillwright-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable copy of the
        // pattern, closed by the NUL added below.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        folder_ = buffer.data();
        record_.mScriptFolder = FSFileSpec(UWideString((folder_.string() + "/").c_str()));
    }
    void TearDown() override { fs::remove_all(folder_); }
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before a test asks for the script. Binary mode keeps the newlines as given.
    void Write(const std::string& name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }

    fs::path folder_;
    ZVRMAttributes record_;
};

TEST_F(GeneratorScriptTest, TheScriptIsAppliedOverTheDefaults)
{
    // Six players satisfy GT($PlayerCount, 4) and take 18; two players fall to the #else branch
    // and take 12. The count decides the branch, so it must be set before the script is applied.
    Write("Land.rmv", "#if GT($PlayerCount, 4)\nMaxIntElevation 18\n#else\nMaxIntElevation 12\n#endif\nMaxNumLandClumps 0\n");
    record_.mPlayerCount = 6;
    std::vector<std::string> messages;
    EXPECT_EQ(TWSetRandomMapValues(record_, "Land", &messages), 0);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(record_.mMaxIntElevation, 18);
    EXPECT_EQ(record_.mMinIntElevation, -10);    // a default the script keeps
    EXPECT_EQ(record_.mMaxNumLandClumps, -1);    // 0 means no limit
    EXPECT_GT(record_.mMaxLoopCount, 0);

    // Applying the script to the same record again must replace the earlier 18, and a null message
    // list is allowed.
    record_.mPlayerCount = 2;
    EXPECT_EQ(TWSetRandomMapValues(record_, "Land", nullptr), 0);
    EXPECT_EQ(record_.mMaxIntElevation, 12);
}

TEST_F(GeneratorScriptTest, AnyMessageMakesTheScriptFail)
{
    // The first line is valid, so the failure comes from the second alone: one bad line fails the
    // whole script.
    Write("Bad.rmv", "MaxIntElevation 12\nNoSuchKeyword 4\n");
    std::vector<std::string> messages;
    EXPECT_EQ(TWSetRandomMapValues(record_, "Bad", &messages), 3);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("unknown attribute \"NoSuchKeyword\""), std::string::npos);
    messages.clear();
    EXPECT_EQ(TWSetRandomMapValues(record_, "Absent", &messages), 3);
    EXPECT_EQ(messages.size(), 1u);
}

TEST(GeneratorPositions, EverySizeAndPlayerCountGetsStartsApartOnTheMap)
{
    // These are points per side, one more than the tiles: 49 points for 48 tiles. With 16 player
    // counts each, they make 80 records.
    for (uint32_t w : {49u, 59u, 77u, 107u, 161u}) {
        for (uint32_t players = 1; players <= 16; ++players) {
            SCOPED_TRACE(std::to_string(w) + " points, " + std::to_string(players) + " players");
            ZVRMAttributes record;
            Prepare(record, w, players, 7 + players);
            record.mStartArea[0] = record.mStartArea[1] = record.mStartArea[2] = record.mStartArea[3] = 2;
            ASSERT_EQ(TWGeneratePlayerPositions(record), 0);
            ASSERT_EQ(record.mPlayers.size(), players);
            for (uint32_t i = 0; i < players; ++i) {
                const ZVRMPlayer& p = record.mPlayers[i];
                EXPECT_EQ(p.mPlayerIndex, i + 1);
                EXPECT_EQ(record.mValidMap(uint32_t(p.mStartTileX + 2), uint32_t(p.mStartTileY - 2)), 1);
                // With j below i each pair is compared once. The limit is 6 points, squared: dx 5
                // and dy 4 give 41 and pass, 4 and 4 give 32 and fail.
                for (uint32_t j = 0; j < i; ++j) {
                    const float dx = p.mStartX - record.mPlayers[j].mStartX, dy = p.mStartY - record.mPlayers[j].mStartY;
                    EXPECT_GE(dx * dx + dy * dy, 36.0f);
                }
            }
            ASSERT_EQ(TWCreateLandWaterMap(record), 0);
            // An area number is the player's index plus one, so the start of player 1 must lie in
            // area 2.
            for (const ZVRMPlayer& p : record.mPlayers)
                EXPECT_EQ(record.mAreaMap(uint32_t(p.mStartTileX), uint32_t(p.mStartTileY)), p.mPlayerIndex + 1);
        }
    }
}

TEST(GeneratorPositions, TeamMembersAreNeighboursAndTheSeedDecides)
{
    // Each call builds a fresh record, so only the seed can make two runs differ. The starts come
    // back as a flat list of x and y, which the comparisons below match exactly.
    auto run = [](uint32_t seed) {
        ZVRMAttributes record;
        Prepare(record, 107, 6, seed);
        record.mTeams.push_back({{1, 4, 6}, {}});
        record.mTeams.push_back({{2, 3, 5}, {}});
        EXPECT_EQ(TWGeneratePlayerPositions(record), 0);
        std::vector<float> out;
        for (const ZVRMPlayer& p : record.mPlayers) {
            out.push_back(p.mStartX);
            out.push_back(p.mStartY);
        }
        // Players 1, 4 and 6 lie closer to each other than to the others'
        // centre of the circle side.
        const auto distance = [&](uint32_t a, uint32_t b) {
            const ZVRMPlayer& p = record.mPlayers[a - 1];
            const ZVRMPlayer& q = record.mPlayers[b - 1];
            return std::hypot(p.mStartX - q.mStartX, p.mStartY - q.mStartY);
        };
        // The slack lets a tie pass: on an evenly spaced circle, a team mate on one side and a
        // stranger on the other are equally far away.
        EXPECT_LT(distance(1, 4), distance(1, 3) + 0.01f);
        EXPECT_LT(distance(4, 6), distance(4, 2) + 0.01f);
        return out;
    };
    EXPECT_EQ(run(11), run(11));
    EXPECT_NE(run(11), run(12));
}

TEST(GeneratorPositions, BadCountsAndGridsFailWithoutHarm)
{
    // The allowed player counts are 1 to 16, so 0 and 17 are the nearest values that must be
    // refused.
    ZVRMAttributes record;
    Prepare(record, 59, 0, 1);
    EXPECT_EQ(TWGeneratePlayerPositions(record), 3);
    record.mPlayerCount = 17;
    EXPECT_EQ(TWGeneratePlayerPositions(record), 3);
    record.mPlayerCount = 2;
    record.mAreaMap.Resize(3, 3, 0); // a grid of another size
    EXPECT_EQ(TWCreateLandWaterMap(record), 3);
    ZVRMAttributes empty;
    empty.mPlayerCount = 2;
    EXPECT_EQ(TWGeneratePlayerPositions(empty), 3);
}

// Out-of-range script values in every field the land-form steps read, and
// grids of the wrong size: the steps stay on the map, within the record's
// elevations, and refuse grids that disagree.
TEST(GeneratorLandForms, HostileValuesStayBoundedAndWrongGridsAreRefused)
{
    struct Values {
        int32_t riverWidth, shallowsWidth, spacing, connections, ramps, rampLength, rampWidth, fill;
        float shallowsElevation, flat, scale, chaos, percentFlat;
        int32_t minimum, maximum, border, centre;
    };
    // The rows hold, in turn: huge values; negative ones with the elevation range turned round
    // (minimum 20, maximum -10); integer limits and NaN over an empty range of 0 to 0; and
    // ordinary values for comparison.
    const Values rows[] = {
        {1000000, 1000000, -5, 1000000, 1000000, 1000000, 1000000, 1000000, 1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f, 1.0e9f, -10, 20, 1000000, 1000000},
        {-3, -3, -3, -3, -3, -3, -3, -3, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, -1.0e9f, 20, -10, -5, -5},
        {INT32_MAX, INT32_MIN, INT32_MAX, 16, 16, 2, 1, 1, std::nanf(""), std::nanf(""), std::nanf(""), 0.0f, 0.5f, 0, 0, 0, 0},
        {3, 4, 0, 2, 3, 5, 3, 1, -1.0f, 3.0f, 1.0f, 0.45f, 0.6f, -6, 16, 2, 0},
    };
    for (const Values& v : rows) {
        SCOPED_TRACE(v.riverWidth);
        ZVRMAttributes record;
        Prepare(record, 107, 4, 9);
        record.mMapSizeClass = 3;
        record.mRiverWidth = v.riverWidth;
        record.mShallowsWidth = v.shallowsWidth;
        record.mTileDistanceBetweenShallows = v.spacing;
        record.mMaxShallowConnectionsPerPlayer = v.connections;
        record.mGenerateShallows = true;
        record.mMaxRampsPerPlayer = v.ramps;
        record.mRampLength = v.rampLength;
        record.mRampWidth = v.rampWidth;
        record.mRiverLandFill = true;
        record.mRiverLandFillWidth = v.fill;
        record.mShallowsElevation = v.shallowsElevation;
        record.mFlatElevation = v.flat;
        record.mElevationScale = v.scale;
        record.mHeightMapChaos = v.chaos;
        record.mPlayerPercentFlat = v.percentFlat;
        record.mMinIntElevation = v.minimum;
        record.mMaxIntElevation = v.maximum;
        record.mWaterBorder = v.border;
        record.mWaterInCenterWidth = v.centre;
        record.mPercentLand = 0.6f;
        ASSERT_EQ(TWGeneratePlayerPositions(record), 0);
        ASSERT_EQ(TWCreateLandWaterMap(record), 0);
        ASSERT_EQ(TWCreateHeightMap(record), 0);
        EXPECT_EQ(TWGenerateRiverLandFill(record), 0);
        EXPECT_EQ(TWGenerateShallows(record), 0);
        std::vector<TWRamp> ramps;
        EXPECT_EQ(TWGenerateRamps(record, &ramps), 0);
        EXPECT_LE(ramps.size(), 4u * 16u);
        for (uint32_t x = 0; x < record.mHeightMap.GetFirstDimension(); ++x)
            for (uint32_t y = 0; y < record.mHeightMap.GetSecondDimension(); ++y) {
                if (record.mValidMap(x, y) == 0) continue;
                const float h = record.mHeightMap(x, y);
                // Both comparisons are false for NaN, so a NaN carried over from the script values
                // into a height fails here too.
                ASSERT_TRUE(h >= 0.0f && h <= 1.0f) << x << " " << y << " " << h;
            }
        for (const U2DPoint<int32_t>& p : record.mShallowPoints) {
            ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < 108 && p.y < 108);
            EXPECT_NE(record.mValidMap(uint32_t(p.x), uint32_t(p.y)), 0);
        }
    }

    // A grid of another size: every land-form step refuses the record.
    ZVRMAttributes record;
    Prepare(record, 59, 2, 1);
    // The starts are placed while all grids still agree. Only then is one grid shrunk, so the
    // refusals below come from that grid and not from missing starts.
    ASSERT_EQ(TWGeneratePlayerPositions(record), 0);
    record.mRiverWidth = 3;
    record.mGenerateShallows = true;
    record.mMaxShallowConnectionsPerPlayer = 1;
    record.mMaxRampsPerPlayer = 2;
    record.mGeneratorGrid1.Resize(5, 5, 0);
    EXPECT_EQ(TWCreateLandWaterMap(record), 3);
    EXPECT_EQ(TWCreateHeightMap(record), 3);
    EXPECT_EQ(TWGenerateRiverLandFill(record), 3);
    EXPECT_EQ(TWGenerateShallows(record), 3);
    EXPECT_EQ(TWGenerateRamps(record), 3);
    EXPECT_TRUE(record.mShallowPoints.empty());
}

TEST(GeneratorResources, ResourcesAndTreesLieOnLandAndApart)
{
    ZVRMAttributes record;
    Prepare(record, 107, 4, 3);
    // The amounts are per player: 3 gold for 4 players make the 12 counted below, and 2 stone make
    // the 8.
    record.mResourcePerPlayer[kRMResourceGold] = 3;
    record.mResourcePerPlayer[kRMResourceStone] = 2;
    record.mResourcePerPlayer[kRMResourceTree] = 50; // trees come from the forests
    record.mForestsPerPlayer = 2;
    record.mAvailableForests = {0, 1};
    record.mMaxLoopCount = record.mMaxTreeLoopCount = 500;
    ASSERT_EQ(TWGeneratePlayerPositions(record), 0);
    ASSERT_EQ(TWCreateLandWaterMap(record), 0);
    ASSERT_EQ(TWGenerateResources(record), 0);
    size_t gold = 0, stone = 0;
    for (const ZVRMResource& r : record.mResources) {
        gold += r.mKind == kRMResourceGold;
        stone += r.mKind == kRMResourceStone;
        EXPECT_NE(r.mKind, uint32_t(kRMResourceTree));
    }
    EXPECT_EQ(gold, 12u);
    EXPECT_EQ(stone, 8u);
    // Trees join the same list as the other resources, so the loop below compares them with the
    // mines as well as with each other.
    ASSERT_EQ(TWCreateTrees(record), 0);
    size_t trees = 0;
    for (size_t i = 0; i < record.mResources.size(); ++i) {
        const ZVRMResource& r = record.mResources[i];
        EXPECT_NE(record.mAreaMap(uint32_t(r.mX), uint32_t(r.mY)), 0u);
        if (r.mKind == kRMResourceTree) {
            ++trees;
            EXPECT_LT(r.mVariant, 2u);
        }
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(r.mX == record.mResources[j].mX && r.mY == record.mResources[j].mY);
    }
    EXPECT_GT(trees, 0u);
}

} // namespace

#include "corvane/util/PIMModule.h"
#include "halvenmoor/randommap/ZVRandomMap.h"

namespace {

TEST(GeneratorPlugin, TheProgramFolderHoldsTheGeneratorWithEveryEntryPoint)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(game, nullptr);
    PIMModule* module = nullptr;
    ASSERT_EQ(PIMModule::GetFirstModule(FSFileSpec(UWideString((std::string(game) + "/").c_str())), kpimTypeRandomMap, module), 0);
    EXPECT_EQ(module->GetName(), UWideString("Tillwright"));
    // The names come from the game's own list, so an entry the plug-in no longer exports is
    // reported here by name.
    for (const char* name : kRMGeneratorEntryNames) EXPECT_NE(module->GetEntry(name), nullptr) << name;
    module->Unload();
}

} // namespace
