#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/ZVRandomMap.h"

namespace {

std::vector<std::vector<uint32_t>> Members(const ZVRMAttributes& record)
{
    std::vector<std::vector<uint32_t>> out;
    for (const ZVRMTeam& team : record.mTeams) {
        out.push_back(team.mMembers);
        EXPECT_EQ(team.mPositions.size(), team.mMembers.size());
    }
    return out;
}

TEST(DriverTeams, AlliesOfTheFirstUnassignedPlayerFormATeamAndSurplusTeamsMerge)
{
    using Teams = std::vector<std::vector<uint32_t>>;
    // Player 1 allies with 3; player 2 with 4 and 5; 4 names 6 as ally, but
    // 6 is taken by 2's team only if 2 names it: it does not.
    const auto allied = [](uint32_t a, uint32_t b) {
        return (a == 1 && b == 3) || (a == 2 && (b == 4 || b == 5)) || (a == 4 && b == 6) || (a == 3 && b == 1);
    };
    struct Row {
        int32_t limit;
        Teams expected;
    };
    const Row rows[] = {
        {-1, {{1, 3}, {2, 4, 5}, {6}, {7}, {8}}},
        {0, {{1, 3}, {2, 4, 5}, {6}, {7}, {8}}}, // 0 is no limit as well
        {5, {{1, 3}, {2, 4, 5}, {6}, {7}, {8}}},
        {3, {{1, 3, 8}, {2, 4, 5}, {6, 7}}}, // ties go to the first kept team
        {2, {{1, 3, 6, 7}, {2, 4, 5, 8}}},
        {1, {{1, 3, 2, 4, 5, 6, 7, 8}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.limit);
        ZVRMAttributes record;
        record.mMaxNumLandClumps = row.limit;
        ZVRandomMap::BuildTeams(record, 8, allied);
        EXPECT_EQ(Members(record), row.expected);
    }
}

TEST(DriverTeams, MergingTakesTheLargestSurplusIntoTheSmallestKeptTeam)
{
    ZVRMAttributes record;
    record.mTeams = {{{1}, {{0, 0}}}, {{2, 3}, {{0, 0}, {0, 0}}}, {{4}, {{0, 0}}}, {{5, 6, 7}, {{0, 0}, {0, 0}, {0, 0}}}};
    ZVRandomMap::MergeTeams(record, 2);
    // 5-7 (largest surplus) joins team 1 (smallest), then 4 joins 2-3.
    EXPECT_EQ(Members(record), (std::vector<std::vector<uint32_t>>{{1, 5, 6, 7}, {2, 3, 4}}));
}

TEST(DriverPlayable, StartAreasOnLandAndStartsApart)
{
    // A 20 x 20 map of land with water at x = 15.
    const auto elevation = [](int32_t x, int32_t y, float& h) {
        if (x < 0 || y < 0 || x >= 20 || y >= 20) return false;
        h = x == 15 ? -0.5f : 1.0f;
        return true;
    };
    struct Row {
        const char* what;
        float secondX;
        int32_t right;
        uint8_t skip;
        bool playable;
    };
    const Row rows[] = {
        {"6 points apart", 11, 2, 0, true},
        {"5 points apart", 10, 2, 0, false},
        {"5 apart but skipped", 10, 2, 1, true},
        {"one tile into water", 13, 2, 0, false},
        {"one tile off the map", 17, 3, 0, false},
        {"reaching the last tile", 17, 2, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZVRMAttributes record;
        record.mStartArea[0] = -1;
        record.mStartArea[1] = -1;
        record.mStartArea[2] = row.right;
        record.mStartArea[3] = 1;
        record.mPlayers.resize(2);
        record.mPlayers[0].mStartX = 5;
        record.mPlayers[0].mStartTileX = 5;
        record.mPlayers[0].mStartY = record.mPlayers[1].mStartY = 5;
        record.mPlayers[0].mStartTileY = record.mPlayers[1].mStartTileY = 5;
        record.mPlayers[1].mStartX = row.secondX;
        record.mPlayers[1].mStartTileX = int32_t(row.secondX);
        record.mPlayers[1].mSkip = row.skip;
        EXPECT_EQ(ZVRandomMap::IsPlayable(record, elevation), row.playable);
    }
    // Start tiles and areas a plug-in wrote out of all range.
    ZVRMAttributes hostile;
    hostile.mPlayers.resize(1);
    hostile.mPlayers[0].mStartTileX = INT32_MAX;
    hostile.mStartArea[2] = 5;
    EXPECT_FALSE(ZVRandomMap::IsPlayable(hostile, elevation));
    hostile.mPlayers[0].mStartTileX = 5;
    hostile.mStartArea[1] = INT32_MIN;
    EXPECT_FALSE(ZVRandomMap::IsPlayable(hostile, elevation));
}

} // namespace

namespace {

TEST(DriverSetup, TheRecordTakesSizesPlayersAndNameLists)
{
    ZVRMSetup setup;
    setup.mSeed = 77;
    setup.mSizeX = 76;
    setup.mSizeY = 76;
    setup.mMeshTileCount = 5776;
    setup.mPlayerListSize = 5;
    setup.mStartEpoch = 3;
    setup.mUnits = {
        {2048, UWideString("Last Class"), 0, true},        // the last slot still counts
        {2049, UWideString("Beyond"), 1, true},            // out of range
        {12, UWideString("Heavy Tank (Early)"), 3, true},  // split at blanks and parentheses
        {13, UWideString("Not Placed"), 1, false},         // no random-map flag
        {14, UWideString(" ( ) "), 1, true},               // nothing left of the name
    };
    setup.mTerrains = {{UWideString("Dry Grass"), 4}};
    setup.mCliffs = {{UWideString("(Granite)"), 2}};
    ZVRMAttributes record;
    ASSERT_EQ(ZVRandomMap::InitializeAttributes(record, setup), 0);
    EXPECT_EQ(record.mSeed, 77u);
    EXPECT_EQ(record.mDoubleSizeY, 152u);
    EXPECT_EQ(record.mPlayerCount, 4u);
    EXPECT_EQ(record.mMapSizeClass, 2u);
    EXPECT_EQ(record.mMeshTileCount, 5776u);
    ASSERT_EQ(record.mUnitData.size(), 2u);
    EXPECT_EQ(record.mUnitData[0].mName, UWideString("HeavyTankEarly"));
    EXPECT_EQ(record.mUnitData[0].mFootprint, 3u);
    EXPECT_EQ(record.mUnitData[1].mUnitClass, 2048u);
    EXPECT_EQ(record.mUnitData[1].mFootprint, 1u); // at least one tile
    ASSERT_EQ(record.mTerrainInfos.size(), 1u);
    EXPECT_EQ(record.mTerrainInfos[0].mName, UWideString("DryGrass"));
    EXPECT_EQ(record.mCliffInfos[0].mName, UWideString("Granite"));

    // The size classes, and a map too large for a random map.
    const std::pair<uint32_t, uint32_t> classes[] = {{48, 0}, {49, 1}, {58, 1}, {59, 2}, {76, 2}, {106, 3}, {107, 4}, {160, 4}};
    for (const auto& [size, expected] : classes) {
        setup.mSizeY = size;
        ASSERT_EQ(ZVRandomMap::InitializeAttributes(record, setup), 0);
        EXPECT_EQ(record.mMapSizeClass, expected) << size;
    }
    setup.mSizeY = 161;
    EXPECT_EQ(ZVRandomMap::InitializeAttributes(record, setup), 3);
}

} // namespace

namespace {

// A 4 x 4 grid (N = 4, cells 5 x 5), elevations -10 to 10 (h0 = 0.5), unit 1.
ZVRMAttributes SmoothingRecord(float smoothness)
{
    ZVRMAttributes record;
    record.mGridSize = 4;
    record.mMinIntElevation = -10;
    record.mMaxIntElevation = 10;
    record.mHeightMapSmoothness = smoothness;
    record.mHeightMap.Resize(5, 5, 0.75f);
    record.mValidMap.Resize(5, 5, 1);
    return record;
}

TEST(DriverSmoothing, PointsFarFromTheirNeighboursOrLowTakeTheAverage)
{
    const auto none = [](uint32_t, uint32_t) { return false; };
    // A peak 5 units above its neighbours: smoothed at smoothness 5, kept at 6.
    for (const auto& [smoothness, expected] : {std::pair{5.0f, 0.75f}, std::pair{6.0f, 1.0f}}) {
        ZVRMAttributes record = SmoothingRecord(smoothness);
        record.mHeightMap(0, 0) = 1.0f;
        ZVRandomMap::SmoothHeightMap(record, 1.0f, none);
        EXPECT_FLOAT_EQ(record.mHeightMap(0, 0), expected) << smoothness;
    }
    // Row 4 and column 4 lie outside N and are neither read nor written.
    ZVRMAttributes record = SmoothingRecord(100.0f);
    record.mHeightMap(4, 4) = -3.0f;
    record.mHeightMap(1, 1) = 0.25f; // elevation -5: below elevation 0, so smoothed
    ZVRandomMap::SmoothHeightMap(record, 1.0f, none);
    EXPECT_FLOAT_EQ(record.mHeightMap(1, 1), 0.75f);
    EXPECT_FLOAT_EQ(record.mHeightMap(4, 4), -3.0f);
}

TEST(DriverSmoothing, AnIsolatedPointKeepsItsHeightAndMeshPointsRiseToZero)
{
    ZVRMAttributes record = SmoothingRecord(0.0f);
    record.mValidMap.Resize(5, 5, 0);
    record.mValidMap(2, 2) = 1;
    record.mHeightMap(2, 2) = 0.1f;
    record.mHeightMap(3, 3) = 0.2f;
    ZVRandomMap::SmoothHeightMap(record, 1.0f, [](uint32_t x, uint32_t y) { return x == 3 && y == 3; });
    EXPECT_FLOAT_EQ(record.mHeightMap(2, 2), 0.1f);
    EXPECT_FLOAT_EQ(record.mHeightMap(3, 3), 0.5f);
    // Grids a plug-in shrank are walked only as far as they reach.
    record.mHeightMap.Resize(2, 2, 0.0f);
    ZVRandomMap::SmoothHeightMap(record, 1.0f, [](uint32_t, uint32_t) { return true; });
    EXPECT_FLOAT_EQ(record.mHeightMap(1, 1), 0.5f);
}

} // namespace
