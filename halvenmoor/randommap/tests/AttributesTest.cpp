/*
 * Feeds short map scripts to the fixture's Check and compares the error text it returns, then
 * inspects the record the script filled. Most tests are tables of cases run in order by RunCases
 * over the fixture's one record_. That record outlives each case: RunCases empties only some of
 * its lists, so other values carry over and the order of rows matters. An empty expected text
 * means the script must be accepted. The rows also pin down whether a reported value is stored,
 * capped or dropped, which differs from attribute to attribute.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "halvenmoor/randommap/tests/ScriptFixture.h"

namespace {

using AttributesTest = ScriptFixture;
using R = ZVRMAttributes;

// One row of a table: a script, the exact error text it must give, and an optional look at the
// record afterwards. A nullptr check makes an empty std::function, for rows where only the text
// matters.
struct AttributeCase {
    const char* script;
    const char* expected;
    std::function<void(const R&)> check;
};

// The checking function is passed in because this free function serves all the table tests. The
// record must be the same one that function fills, or the clearing and the field checks would look
// at the wrong object.
void RunCases(ScriptFixture& fixture, ZVRMAttributes& record, const std::vector<AttributeCase>& cases,
              const std::function<std::string(const std::string&)>& check)
{
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(c.script);
        // Definitions add up in these lists, so without the clearing a later row could meet a
        // duplicate ID or a wrong size. Scalars, resource limits and the random herd and animal
        // sets are not cleared here and keep what earlier rows left.
        record.mForests.clear();
        record.mAvailableForests.clear();
        record.mHerds.clear();
        record.mHerdInstances.clear();
        record.mTerrains.clear();
        record.mTerrainRegions.clear();
        record.mInitialUnits.clear();
        record.mWalls.clear();
        record.mResourceRings.clear();
        // This call fills the record, so it must come before the field check. EXPECT_EQ does not
        // stop the row: the fields are still examined when the text differs.
        EXPECT_EQ(check(c.script), c.expected);
        // Calling an empty std::function would throw, hence the test first. An ASSERT inside a
        // check returns from that lambda only, so the remaining rows still run.
        if (c.check) c.check(record);
    }
    (void)fixture;
}

// The number in parentheses is the script line that gave the error: a mistake on a script's second
// line is expected as "@ (2)".
const char* const kMax21 = "@ (1) : ERROR, the max elevation set to 21, but must be in range -10 to 20.\n";

TEST_F(AttributesTest, ElevationLandAndWater)
{
    // Both ends of a range are tried along with a value just past it, such as 20 and 21, or 1.0
    // and 1.0001. A reported value may still be stored: 21 ends up in mMaxIntElevation.
    // RiverLandFill 5 is reported, while -3 quietly reads as false.
    const std::vector<AttributeCase> cases = {
        {"MaxIntElevation 20\nMinIntElevation -10\n", "", nullptr},
        {"MaxIntElevation 21\n", kMax21, [](const R& r) { EXPECT_EQ(r.mMaxIntElevation, 21); }},
        {"InitialElevation 5\n", "", [](const R& r) { EXPECT_EQ(r.mInitialElevation, 5.0f); }},
        {"InitialElevation 25\n", "@ (1) : ERROR, the initial elevation set to 25, but must be in range -10 to 20.\n", nullptr},
        {"PercentLand 1.0\nPercentLand 0.0\n", "", nullptr},
        {"PercentLand 1.0001\n", "@ (1) : ERROR, percent land is 1.000100, but valid range is from 0.0 to 1.0\n", nullptr},
        {"ShallowsWidth 0\nWaterBorder 0\n", "@ (1) : ERROR, shallows width set to 0, must be value greater than zero.\n", nullptr},
        {"GenerateShallows 2\nTeamGrowth 2\n", "", [](const R& r) {
             // The same written 2 gives false here and true for mTeamGrowth, so the two flags do
             // not share one rule for turning numbers into booleans.
             EXPECT_FALSE(r.mGenerateShallows);
             EXPECT_TRUE(r.mTeamGrowth);
         }},
        {"LandfillPercentage 0.5\nLandfillPercentage (1, 2)\n", "@ (2) : ERROR, LandfillPercentage must take 1 argument.\n",
         [](const R& r) { EXPECT_EQ(r.mLandfillPercentage, 0.5f); }},
        {"LandfillPercentage -1\n", "@ (1) : ERROR, LandfillPercentage set to -1.000000. Must be value greater than or equal to zero.\n", nullptr},
        {"RiverLandFill 5\n", "@ (1) : ERROR, the River Land Fill set to 5, but must be (0,1).\n",
         [](const R& r) { EXPECT_FALSE(r.mRiverLandFill); }},
        {"RiverLandFill -3\n", "", [](const R& r) { EXPECT_FALSE(r.mRiverLandFill); }},
        {"RiverLandFill 1\n", "", [](const R& r) { EXPECT_TRUE(r.mRiverLandFill); }},
        {"TileDistanceBetweenShallows 4\nLandBorder 7\n", "", [](const R& r) {
             EXPECT_EQ(r.mTileDistanceBetweenShallows, 4);
             EXPECT_EQ(r.mLandBorder, 7);
         }},
        {"MaxNumLandClumps -1\n", "@ (1) : ERROR, max num land clumpms set to -1, but must be in >= 0.\n", nullptr},
    };
    RunCases(*this, record_, cases, [this](const std::string& s) { return Check(s); });
}

TEST_F(AttributesTest, PeninsulaKillerStoresTheScaledValueAndTestsTheWrittenOne)
{
    // A real map's size scales the value far past 1: that is no error.
    record_.mDoubleSizeX = 152;
    EXPECT_EQ(Check("PeninsulaKiller 0.1\n"), "");
    // The written value is multiplied by mDoubleSizeX twice: 0.1 * 152 * 152 is about 2310.4, and
    // still no error is expected.
    EXPECT_FLOAT_EQ(record_.mPeninsulaKiller, 0.1f * 152.0f * 152.0f);
    record_.mDoubleSizeX = 2;
    EXPECT_EQ(Check("PeninsulaKiller 0.3\n"), "");
    // 0.3 * 2 * 2 = 1.2. A range test on the scaled value would reject this, so the test has to
    // use the written 0.3.
    EXPECT_FLOAT_EQ(record_.mPeninsulaKiller, 1.2f);
    EXPECT_EQ(Check("PeninsulaKiller 1.5\n"), "@ (1) : ERROR, Max Tile To Player Position set to 1.500000, but must be (0.0 - 1.0).\n");
}

TEST_F(AttributesTest, PlayersAndNeutrals)
{
    // Angles are written in degrees and kept in radians: 180 becomes pi, compared with a tolerance
    // because of float rounding. 200 is out of range and reported, yet is stored converted, as
    // about 3.49.
    const std::vector<AttributeCase> cases = {
        {"MaxAngleBetweenTeamMembers 180\n", "", [](const R& r) { EXPECT_NEAR(r.mMaxAngleBetweenTeamMembers, M_PI, 1e-6); }},
        {"MaxAngleBetweenTeamMembers 0\n", "@ (1) : ERROR, maximum angle between players set to 0.000000, but valid range is 0.0F < angle <= 180.0\n", nullptr},
        {"MaxAngleBetweenTeamMembers 200\n", "@ (1) : ERROR, maximum angle between players set to 200.000000, but valid range is 0.0F < angle <= 180.0\n",
         [](const R& r) { EXPECT_FLOAT_EQ(r.mMaxAngleBetweenTeamMembers, 200 * 0.0174532924f); }},
        {"NumOuterNeutrals 3\nNumInnerNeutrals 150\n", "@ (2) : ERROR, number of inner neutrals set to 150, must be <= 100.\n", [](const R& r) {
             // Too large a count is reported and capped, 150 to 100, whereas the next row's -1 is
             // reported but stored unchanged.
             EXPECT_EQ(r.mNumInnerNeutrals, 100);
             EXPECT_EQ(r.mNumOuterNeutrals, 3);
         }},
        {"NumInnerNeutrals -1\n", "@ (1) : ERROR, number of inner neutrals set to -1, must be value greater than or equal to zero.\n",
         [](const R& r) { EXPECT_EQ(r.mNumInnerNeutrals, -1); }},
        {"TileDistanceBetweenPlayers 0.0\nTileDistanceBetweenPlayers 0.001\n",
         "@ (1) : ERROR, maximum tile distance between players set to 0.000000, but valid range is > 0.0F\n", nullptr},
        {"PlayerFlatClumps 0\nMinimumStartPositionToMapEdge 0\nOuterPushFromMapCenter -77\n",
         "@ (1) : ERROR, player flat clumps set to 0, must be value greater than zero.\n", nullptr},
        {"NeutralOuterRadius 2\n", "@ (1) : ERROR, inner neutral outer radius set to 2.000000, but must be in range of 0.0 to 1.0\n", nullptr},
    };
    RunCases(*this, record_, cases, [this](const std::string& s) { return Check(s); });
}

TEST_F(AttributesTest, Forests)
{
    // AvailableForests may name a forest defined further down, as the row with forest 7 shows, so
    // IDs are resolved only after the script has been read. The error for the unknown ID 9
    // accordingly carries the script's name instead of a line number.
    const std::vector<AttributeCase> cases = {
        {"DefineForest (5, 0, Oak, Pine)\nAvailableForests (5)\n", "", [](const R& r) {
             ASSERT_EQ(r.mForests.size(), 1u);
             EXPECT_EQ(r.mForests[0].mUnits, (std::vector<uint32_t>{1, 2}));
             // The list holds positions in mForests, not script IDs: forest 5 was defined first
             // and is therefore 0.
             EXPECT_EQ(r.mAvailableForests, (std::vector<uint32_t>{0}));
         }},
        {"DefineForest (5, 0)\n", "@ (1) : ERROR, DefineForest must take more than 1 argument.\n",
         [](const R& r) { EXPECT_TRUE(r.mForests.empty()); }},
        {"DefineForest (4, 0, Oak)\nDefineForest (5, 0, Oak)\nDefineForest (5, 1, Pine)\nAvailableForests (5)\n",
         "@ (3) : ERROR, duplicate forest ID, 5, detected.\n", [](const R& r) {
             // The duplicate is reported but still appended, giving three forests. ID 5 then
             // resolves to the first match, at position 1, not to the later one at 2.
             EXPECT_EQ(r.mForests.size(), 3u);
             EXPECT_EQ(r.mAvailableForests, (std::vector<uint32_t>{1}));
         }},
        {"DefineForest (6, 0, 9999)\n", "@ (1) : ERROR, unknown forest unit specified in DefineForest.\n",
         [](const R& r) { EXPECT_EQ(r.mForests.at(0).mUnits, (std::vector<uint32_t>{9999})); }},
        {"DefineForest (5, 0, Oak)\nAvailableForests (5, 9)\n", "test.rmv : ERROR, forest id 9 is unknown, unable to use as an available forest.\n",
         [](const R& r) { EXPECT_EQ(r.mAvailableForests, (std::vector<uint32_t>{0})); }},
        {"AvailableForests (7)\nDefineForest (7, 0, Oak)\n", "", nullptr},
        {"AvailableForests\n", "@ (1) : ERROR, AvailableForests must take at least 1 argument.\n", nullptr},
        {"ForestToForestDistance 0\n", "@ (1) : ERROR, forest to forest distance set to 0, must be value greater than zero.\n", nullptr},
        {"TreeFloodFill 1\nForestOuterRadiusMultiplier -1\n",
         "@ (2) : ERROR, forest outer radius mulitplier set to -1.000000, must be value greater than or equal to zero.\n",
         [](const R& r) { EXPECT_TRUE(r.mTreeFloodFill); }},
    };
    RunCases(*this, record_, cases, [this](const std::string& s) { return Check(s); });
}

TEST_F(AttributesTest, ResourcesAndHerds)
{
    // Order matters in this table. The rejected limit (5, 3) expects an untouched maximum of 0, so
    // it must precede the accepted (2, 3). ResourceSeperation 4.0 is stored squared as 16, and the
    // following row relies on that 16 to show that a rejected -1.0 is not stored.
    const std::vector<AttributeCase> cases = {
        {"ResourcePerPlayer (Gold, 200)\nResourcePerPlayer (Stone)\n", "", [](const R& r) {
             EXPECT_EQ(r.mResourcePerPlayer[1], 200);
             EXPECT_EQ(r.mResourcePerPlayer[0], 0);
         }},
        {"ResourcePerPlayer (7, 10)\nResourcePerPlayer (-1, 10)\n",
         "@ (1) : ERROR, unknown player resource, 7, specified.\n@ (2) : ERROR, unknown player resource, -1, specified.\n", nullptr},
        {"ResourcePerNeutralLand (Fish, -4)\n", "@ (1) : ERROR, neutral resource amount specified, -4, must be greater than or equal to zero.\n", nullptr},
        {"ResourcePlacementLimit (Tree, 5, 3)\n",
         "@ (1) : ERROR, ResourcePlacementLimit min (5) and max (3) invalid. min value must be >= 0 and <= max\n",
         [](const R& r) { EXPECT_EQ(r.mResourcePlacementLimit[2].mMaximum, 0); }},
        {"ResourcePlacementLimit (Tree, 2, 3)\n", "", [](const R& r) {
             // Limits are also kept squared: 2 and 3 give 4 and 9.
             EXPECT_EQ(r.mResourcePlacementLimit[2].mMinimumSquared, 4);
             EXPECT_EQ(r.mResourcePlacementLimit[2].mMaximumSquared, 9);
         }},
        {"ResourceSeperation 4.0\n", "", [](const R& r) { EXPECT_EQ(r.mResourceSeperation, 16.0f); }},
        {"ResourceSeperation -1.0\n", "@ (1) : ERROR, ResourceSeperation set to -1.000000, but must be value >= 0.0F.\n",
         [](const R& r) { EXPECT_EQ(r.mResourceSeperation, 16.0f); }},
        {"PlaceResourceInRing (Gold, 9, 2, 5, 8)\n", "@ (1) : ERROR, PlaceResourceInRing, min (9) is greater than max (2).\n", [](const R& r) {
             // A minimum above the maximum is reported, but the ring is still added, with its last
             // two numbers squared: 5 to 25 and 8 to 64.
             ASSERT_EQ(r.mResourceRings.size(), 1u);
             EXPECT_EQ(r.mResourceRings[0].mValue4Squared, 25);
             EXPECT_EQ(r.mResourceRings[0].mValue5Squared, 64);
         }},
        {"PlaceResourceInRing (Gold, 9, 2)\n", "", [](const R& r) {
             ASSERT_EQ(r.mResourceRings.size(), 1u);
             // With the last two numbers left out, the stored defaults are 1 and -1. The negative
             // one cannot be the square of a written number.
             EXPECT_EQ(r.mResourceRings[0].mValue4Squared, 1);
             EXPECT_EQ(r.mResourceRings[0].mValue5Squared, -1);
         }},
        {"PlaceResourceInRing (Gold, 9)\n", "@ (1) : ERROR, PlaceResourceInRing, must take 3 or 4 arguments.\n", nullptr},
        {"DefineHerd (3, 1, 1, 2, 2)\nHerdPerPlayer (3, 4)\nHerdPerNeutral (3, 0)\n", "",
         [](const R& r) { EXPECT_EQ(r.mHerdInstances.size(), 4u); }},
        {"HerdPerPlayer (3, 4)\n", "@ (1) : ERROR, HerdPerPlayer 3 is an unknown herd ID.\n", nullptr},
        {"DefineHerd (1, 1, 1, 2, 2)\nDefineRandomHerdSet (1, 2)\n", "@ (2) : ERROR, DefineRandomHerdSet 2 is an unknown herd ID.\n",
         [](const R& r) { EXPECT_EQ(r.mRandomHerdSet, (std::vector<uint32_t>{1})); }},
        {"DefineWaterHerd (8, 1, 1)\nDefineRandomWaterHerdSet (8)\n", "", [](const R& r) {
             // This script sets only the water herds. The 1 is left over from the row before,
             // since RunCases does not clear this set, so moving or removing that row breaks this
             // check.
             EXPECT_EQ(r.mRandomHerdSet, (std::vector<uint32_t>{1}));
             // Herd sets hold the script's own IDs, here 8, unlike mAvailableForests, which holds
             // positions.
             EXPECT_EQ(r.mRandomWaterHerdSet, (std::vector<uint32_t>{8}));
         }},
        {"AvailableAnimals (Deer, 9999)\n", "@ (1) : ERROR, unknown animal specified as the 1 animal of AvailableAnimals attribute.\n",
         [](const R& r) { EXPECT_EQ(r.mRandomResourceUnits, (std::vector<uint32_t>{3, 9999})); }},
        // A huge count is capped instead of exhausting memory.
        {"DefineHerd (3, 1, 1, 2, 2)\nHerdPerPlayer (3, 2000000000)\n",
         "@ (2) : ERROR, HerdPerPlayer count 2000000000 is too large, at most 1000 herd instances are kept.\n",
         [](const R& r) { EXPECT_EQ(r.mHerdInstances.size(), 1000u); }},
    };
    RunCases(*this, record_, cases, [this](const std::string& s) { return Check(s); });
}

TEST_F(AttributesTest, UnitsTerrainsAndGeneratorControls)
{
    // Wrong argument counts are not all treated alike: PlaceUnit with one number too many is
    // reported and still adds its unit, while with one too few it adds none. An error does not end
    // the reading either, as the last but one row expects three messages from three lines.
    const std::vector<AttributeCase> cases = {
        {"PlaceUnit (Villager, 10.5, 20.5)\n", "", [](const R& r) {
             ASSERT_EQ(r.mInitialUnits.size(), 1u);
             // A unit placed without an angle faces pi radians. A written angle is in degrees, so
             // 90 in the next row becomes about 1.5708.
             EXPECT_EQ(r.mInitialUnits[0].mAngle, 3.14159274f);
             EXPECT_EQ(r.mInitialUnits[0].mValue2, 10.5f);
         }},
        {"PlaceUnit (Villager, 10, 20, 90)\n", "", [](const R& r) { EXPECT_FLOAT_EQ(r.mInitialUnits.at(0).mAngle, 1.5707964f); }},
        {"PlaceUnit (Villager, 1, 2, 3, 4)\n", "@ (1) : ERROR, wrong number of arguments specified for PlaceUnit attribute.\n",
         [](const R& r) { EXPECT_EQ(r.mInitialUnits.size(), 1u); }},
        {"PlaceUnit (Villager, 1)\n", "@ (1) : ERROR, wrong number of arguments specified for PlaceUnit attribute.\n",
         [](const R& r) { EXPECT_TRUE(r.mInitialUnits.empty()); }},
        {"PlaceWorldUnitInRing (2.9, 1, 1)\n", "", [](const R& r) {
             // A unit given as a number with a fraction is cut, not rounded: 2.9 becomes 2.
             EXPECT_EQ(r.mInitialUnits.at(0).mUnit, 2);
             EXPECT_TRUE(r.mInitialUnits.at(0).mWorldUnit);
             EXPECT_TRUE(r.mInitialUnits.at(0).mInRing);
         }},
        {"PlaceUnitInRing (77, 1, 1)\n", "@ (1) : ERROR, unknown unit specified for PlaceUnitInRing attribute.\n", nullptr},
        {"PlaceWall (Wall, 1, 2, 3, 4)\nPlaceWall (Wall, 1, 2, 3)\n",
         "@ (2) : ERROR, wrong number of arguments specified for PlaceWall attribute.\n", [](const R& r) {
             // Only the complete wall is kept; the one with too few arguments is reported and
             // dropped.
             ASSERT_EQ(r.mWalls.size(), 1u);
             // This 4 is what the name Wall resolves to, while the 4 in mValue5 is the last number
             // written in the script.
             EXPECT_EQ(r.mWalls[0].mUnit, 4);
             EXPECT_EQ(r.mWalls[0].mValue5, 4);
         }},
        {"DeclareRandomMapTerrain (1, Meadow)\nDeclareRandomMapTerrain (1, Sand)\n", "@ (2) : ERROR, terrain id 1 already declared.\n",
         [](const R& r) { EXPECT_EQ(r.mTerrains.at(0).mTerrainAtElevation[30], 0); }},
        {"DeclareRandomMapTerrain (1, Meadow)\nRandomMapTerrainRange (1, -10, 20, Sand)\n", "", [](const R& r) {
             // The range includes both ends: -10 to 20 covers 31 elevations and replaces the
             // declared terrain in each entry, so index 0 stands for elevation -10 and index 30
             // for 20.
             for (int32_t t : r.mTerrains.at(0).mTerrainAtElevation) EXPECT_EQ(t, 2);
         }},
        {"DeclareRandomMapTerrain (1, Meadow)\nRandomMapTerrainRange (1, 5, 3, Sand)\n",
         "@ (2) : ERROR, starting value is greater than ending value.\n", nullptr},
        {"DeclareRandomMapTerrain (1, Meadow)\nRandomMapTerrainRange (1, -11, 25, Sand)\n",
         "@ (2) : ERROR, starting value is not in range of -10 to 20.\n@ (2) : ERROR, ending value is not in range of -10 to 20.\n"
         "@ (2) : ERROR, starting value is greater than ending value.\n",
         [](const R& r) { EXPECT_EQ(r.mTerrains.at(0).mTerrainAtElevation[0], 0); }},
        {"RandomMapTerrainRange (4, 1, 2, Sand)\n", "@ (1) : ERROR, terrain id 4 not found.\n", nullptr},
        {"DeclareRandomMapTerrain (1, Meadow)\nTerrainRegion (50, 40, 1)\n",
         "@ (2) : ERROR, minimum value, 0.500000, is larger than maximum value, 0.400000, for terrain region.\n",
         [](const R& r) { EXPECT_EQ(r.mTerrainRegions.size(), 1u); }},
        {"TerrainRegion (10, 40, 9)\n", "@ (1) : ERROR, unknown terrain id, 9, specified.\n", nullptr},
        {"BeachTransitionWidth (0.5, -1.0)\n", "", nullptr},
        {"BeachWidth (2, -1.0)\n", "@ (  2.00,  -1.00) : ERROR, range must be >= 0.0f\n",
         [](const R& r) { EXPECT_EQ(r.mBeachWidth[1], -1.0f); }},
        {"EnvironmentName Temperate\n", "", [](const R& r) { EXPECT_STREQ(r.mEnvironmentName, "Temperate"); }},
        {"ConvergentSampleSize 0.5\nMaxLoopCount 0\nMaxIterationsClumpGrowth 0\n",
         "@ (1) : ERROR, convergent sample size set to 0.500000, must be a value greater than or equal to 1.0\n"
         "@ (2) : ERROR, max loop count set to 0, must be value greater than zero.\n"
         "@ (3) : ERROR, max iteration clump growth must be greater than zero.\n",
         nullptr},
        {"FilterHeightMap 3\nTestingLandDistribution 0\n", "", [](const R& r) {
             // Here a written 3 counts as true, as 2 does for TeamGrowth but not for
             // GenerateShallows.
             EXPECT_TRUE(r.mFilterHeightMap);
             EXPECT_FALSE(r.mTestingLandDistribution);
         }},
    };
    RunCases(*this, record_, cases, [this](const std::string& s) { return Check(s); });
}

} // namespace
