/*
 * Checks a game's set-up options: the setters that clamp, the assignment that validates, saving
 * and loading through a memory file, and the reset to defaults. The options take their limits,
 * default values and map names from global tables and the global map type list, so the fixture
 * fills these before each test and empties them afterwards. A test that needs other limits or
 * further tables assigns them before the call that reads them. The reset test also changes the
 * global registry settings, which the fixture does not restore, and puts them back itself.
 */
#include <gtest/gtest.h>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameOptions.h"

namespace {

// World constants with entry 26 (unit limit and its bound), 27 (the default
// unit limit) and 77 (most wonders) set.
void LoadWorldTable(int32_t unitLimit, int32_t unitLimitBound, int32_t defaultLimit, int32_t mostWonders)
{
    // Eighty records make 77, the highest index set here, a valid one.
    std::vector<ZVTableRecord> records(80, ZVTableRecord(ZVTableLayout{0, 32}));
    records[26].SetInt(20, unitLimit);
    records[26].SetInt(24, unitLimitBound);
    records[27].SetInt(20, defaultLimit);
    records[77].SetInt(20, mostWonders);
    ZVGetTable(15)->Assign(records);
}

// With these constants a unit limit may go up to 1000, a bad one becomes 200, a reset gives 150,
// and at most 7 wonders can be asked for.
class GameOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadWorldTable(200, 1000, 150, 7);
        // The order matters: an unknown map name is replaced by the first type in the list, here
        // "Continents".
        ZVRandomMap::SetMapTypes({{"Continents", 27101, true}, {"Islands", 27102, true}});
    }
    void TearDown() override
    {
        // This also empties the tables that single tests fill, such as 30 and 39.
        ZVClearAllTables();
        ZVRandomMap::SetMapTypes({});
    }
};

// The starting epoch is held to 5 to 10 and the ending epoch to 5 to 9. The ending epoch is also
// raised to the starting one, so 7 with 4 gives 7 and 7. A starting epoch of 10 is the exception:
// 10 with 3 gives 10 and 5, an ending epoch below the start.
TEST_F(GameOptionsTest, EpochSettersClamp)
{
    struct Case {
        int32_t starting;
        int32_t ending;
        int32_t wantStarting;
        int32_t wantEnding;
    };
    const Case cases[] = {
        {3, 9, 5, 9}, {12, 9, 10, 9}, {7, 4, 7, 7}, {7, 12, 7, 9}, {10, 3, 10, 5}, {6, 8, 6, 8},
    };
    for (const Case& c : cases) {
        ZVGameOptions options;
        // The starting epoch is set first because the ending epoch's lower bound depends on it.
        options.SetStartingEpoch(c.starting, false);
        options.SetEndingEpoch(c.ending);
        EXPECT_EQ(options.mStartingEpoch, c.wantStarting) << c.starting;
        EXPECT_EQ(options.mEndingEpoch, c.wantEnding) << c.starting << " " << c.ending;
    }
}

TEST_F(GameOptionsTest, TheLastEpochClearsEveryCivilization)
{
    ZVGameOptions options;
    // A civilization other than 0 beforehand makes the clearing visible.
    for (auto& player : options.mPlayerOptions) player.mCivilization = 4;
    // The 12 is clamped to 10, the last epoch. The players are cleared even though the second
    // argument is false, so this does not depend on the adjustment that argument asks for.
    options.SetStartingEpoch(12, false);
    for (const auto& player : options.mPlayerOptions) EXPECT_EQ(player.mCivilization, 0);
}

// Assignment does not clamp as the setters do: a number out of range is replaced by a fixed
// fallback. A starting epoch of 11 becomes 5 here, where SetStartingEpoch would give 10.
TEST_F(GameOptionsTest, AssignmentValidatesEveryMember)
{
    ZVGameOptions source;
    source.mStartingEpoch = 11;
    source.mEndingEpoch = 8;
    source.mMapSize = 5;
    source.mMapType = "Nowhere";
    source.mDifficultyLevel = 3;
    source.mDifficultySlider = 11;
    source.mGameSpeed = 4;
    // One more than the 7 wonders of the world table, so the target gets 0.
    source.mWondersForVictory = 8;
    // One above the bound of 1000, so the target gets 200 from entry 26, not the default limit of
    // 150 from entry 27.
    source.mUnitLimit = 1001;
    // With both flags set in the source, only mRuleFlag18 arrives in the target.
    source.mRuleFlag15 = true;
    source.mRuleFlag18 = true;
    source.mSavedMapType = "lobby";

    ZVGameOptions target;
    target = source;
    EXPECT_EQ(target.mStartingEpoch, 5);
    EXPECT_EQ(target.mEndingEpoch, 8);
    EXPECT_EQ(target.mMapSize, 1);
    EXPECT_STREQ(target.mMapType, "Continents");
    // The fallback name comes without its string id; a valid name such as "Islands" brings its id
    // along.
    EXPECT_EQ(target.mMapTypeStringID, 0);
    EXPECT_EQ(target.mDifficultyLevel, 0);
    EXPECT_EQ(target.mDifficultySlider, 0);
    EXPECT_EQ(target.mGameSpeed, 1);
    EXPECT_EQ(target.mWondersForVictory, 0);
    EXPECT_EQ(target.mUnitLimit, 200);
    EXPECT_FALSE(target.mRuleFlag15);
    EXPECT_TRUE(target.mRuleFlag18);
    EXPECT_STREQ(target.mSavedMapType, "lobby");
    // The lock belongs to each object and is not taken over by assignment.
    EXPECT_NE(target.GetLock(), source.GetLock());

    // Kind 7 is not valid and becomes 0 in the target, yet the map name is copied unchecked: that
    // rule goes by the source's kind, not by the 0 the target ends up with.
    source.mGameKind = 7;
    target = source;
    EXPECT_EQ(target.mGameKind, 0);
    EXPECT_STREQ(target.mMapType, "Nowhere") << "a kind other than 0 keeps its map name";
}

TEST_F(GameOptionsTest, AssignmentKeepsValidValuesAndTheNoLimitMark)
{
    // The bound is lowered to 100 so that ordinary limits are tight; the no-limit mark still
    // passes.
    LoadWorldTable(200, 100, 150, 7);
    ZVGameOptions source;
    source.mMapType = "Islands";
    source.mUnitLimit = kzvNoUnitLimit;
    // 7 wonders and a slider of 10 are the highest values accepted; the test above shows 8 and 11
    // being replaced by 0.
    source.mWondersForVictory = 7;
    source.mDifficultySlider = 10;
    ZVGameOptions target;
    target = source;
    EXPECT_EQ(target.mUnitLimit, kzvNoUnitLimit);
    EXPECT_EQ(target.mWondersForVictory, 7);
    EXPECT_STREQ(target.mMapType, "Islands");
    EXPECT_EQ(target.mMapTypeStringID, 27102);
    EXPECT_EQ(target.mDifficultySlider, 10);

    // A scenario's map name is copied as it is.
    source.mGameKind = 1;
    source.mMapType = "My Scenario";
    target = source;
    EXPECT_STREQ(target.mMapType, "My Scenario");
    // The 27102 left by the earlier assignment is cleared, so the id does not outlive the name it
    // belonged to.
    EXPECT_EQ(target.mMapTypeStringID, 0);

    // With an empty list there is no first type to fall back to, so a random map's unknown name
    // becomes empty.
    ZVRandomMap::SetMapTypes({});
    source.mGameKind = 0;
    target = source;
    EXPECT_STREQ(target.mMapType, "");
}

TEST_F(GameOptionsTest, MapSizes)
{
    // Sizes 0 to 4 have a side length, and a size on either side of that range gives 0.
    const std::pair<int32_t, int32_t> cases[] = {{0, 48}, {1, 58}, {2, 76}, {3, 106}, {4, 160}, {5, 0}, {-1, 0}};
    for (const auto& [size, side] : cases) {
        ZVGameOptions options;
        options.mMapSize = size;
        // Starting at -1 shows that both outputs are written, even for a size that is not valid.
        int32_t width = -1, height = -1;
        options.GetMapSizeInTiles(width, height);
        EXPECT_EQ(width, side) << size;
        EXPECT_EQ(height, side) << size;
    }
}

TEST_F(GameOptionsTest, OptionIdsSetTheirMembers)
{
    ZVGameOptions options;
    options.SetOption(6, 321);
    // Any number other than 0 turns a switch on, so 2 counts as true.
    options.SetOption(13, 2);
    options.SetOption(17, 0);
    options.SetOption(20, 0);
    // The epoch passes the same lower bound as in SetStartingEpoch: 3 becomes 5.
    options.SetOption(4, 3);
    EXPECT_EQ(options.mUnitLimit, 321);
    EXPECT_TRUE(options.mRevealMap);
    EXPECT_FALSE(options.mVictoryAllowed);
    EXPECT_TRUE(options.mRuleFlag14);
    EXPECT_EQ(options.mStartingEpoch, 5);
    // Set beforehand so that its clearing by option 21 can be seen.
    options.mRuleFlag15 = true;
    options.SetOption(21, 1);
    EXPECT_FALSE(options.mRuleFlag15);
}

TEST_F(GameOptionsTest, CampaignScenarioFileNeedsAllThree)
{
    ZVGameOptions options;
    // The old text shows that a failed call empties the string instead of leaving it.
    UWideString file("stale");
    EXPECT_FALSE(options.GetCampaignScenarioFile(file));
    EXPECT_STREQ(file, "");
    options.mCampaignName = "North";
    options.mCampaignScenarioNumber = 2;
    options.mCampaignScenarioFile = "north2";
    EXPECT_TRUE(options.GetCampaignScenarioFile(file));
    EXPECT_STREQ(file, "north2");
}

// Options with many members set, shared by the two file tests. Player 3 is the one changed, so
// players read in the wrong order would show up.
ZVGameOptions Distinct()
{
    ZVGameOptions options;
    options.mPlayerOptions[3].mPlayerType = 1;
    options.mPlayerOptions[3].mPlayerName = "Ansel";
    options.mPlayerOptions[3].mTeam = 2;
    options.mPlayerOptions[3].mCivilization = 6;
    options.mGameSpeed = 2;
    options.mGameKind = 4;
    options.mMapSize = 3;
    options.mStartingEpoch = 6;
    options.mEndingEpoch = 8;
    options.mUnitLimit = 400;
    options.mWondersForVictory = 2;
    options.mDifficultyLevel = 2;
    options.mRevealMap = true;
    options.mMultiplayer = true;
    options.mCampaignName = "North";
    options.mCampaignScenarioName = "The Ford";
    options.mCampaignScenarioNumber = 3;
    options.mScenarioGame = true;
    options.mCampaignScenarioFile = "ford";
    options.mDifficultySlider = 7;
    options.mEditorFlag17 = true;
    options.mMapType = "Islands";
    options.mCampaignPassword = "open sesame";
    return options;
}

TEST_F(GameOptionsTest, SaveAndLoadRoundTrip)
{
    const ZVGameOptions saved = Distinct();
    FSMemoryFile file;
    ASSERT_EQ(saved.Save(file), 0);
    // Writing leaves the position at the end of the file, so it goes back to the start before
    // Load.
    ASSERT_EQ(file.SetPosition(0, 0, false), 0);
    ZVGameOptions loaded;
    ASSERT_EQ(loaded.Load(0, 0, file), 0);
    EXPECT_EQ(loaded.mPlayerOptions[3].mPlayerType, 1u);
    // Distinct does not set this member; loading gives it the player type just read.
    EXPECT_EQ(loaded.mPlayerOptions[3].mSavedPlayerType, 1u);
    EXPECT_STREQ(loaded.mPlayerOptions[3].mPlayerName, "Ansel");
    EXPECT_EQ(loaded.mPlayerOptions[3].mTeam, 2u);
    EXPECT_EQ(loaded.mPlayerOptions[3].mCivilization, 6u);
    EXPECT_EQ(loaded.mGameSpeed, 2);
    EXPECT_EQ(loaded.mGameKind, 4);
    EXPECT_EQ(loaded.mMapSize, 3);
    EXPECT_EQ(loaded.mStartingEpoch, 6);
    EXPECT_EQ(loaded.mEndingEpoch, 8);
    EXPECT_EQ(loaded.mUnitLimit, 400);
    EXPECT_EQ(loaded.mWondersForVictory, 2);
    EXPECT_EQ(loaded.mDifficultyLevel, 2);
    EXPECT_TRUE(loaded.mRevealMap);
    EXPECT_TRUE(loaded.mMultiplayer);
    EXPECT_STREQ(loaded.mCampaignName, "North");
    EXPECT_STREQ(loaded.mCampaignScenarioName, "The Ford");
    EXPECT_EQ(loaded.mCampaignScenarioNumber, 3);
    EXPECT_TRUE(loaded.mScenarioGame);
    EXPECT_STREQ(loaded.mCampaignScenarioFile, "ford");
    EXPECT_EQ(loaded.mDifficultySlider, 7);
    EXPECT_TRUE(loaded.mEditorFlag17);
    EXPECT_STREQ(loaded.mMapType, "Islands");
    EXPECT_STREQ(loaded.mCampaignPassword, "open sesame");

    // The password is not stored as plain text.
    uint32_t length = 0;
    file.GetLength(length);
    std::string bytes(length, '\0');
    file.SetPosition(0, 0, false);
    unsigned long got = 0;
    file.Read(bytes.data(), length, got);
    EXPECT_EQ(bytes.find("open sesame"), std::string::npos);
}

// Load reports the short file but undoes nothing: members read before the end keep their new
// values, and those after it keep what they had.
TEST_F(GameOptionsTest, ATruncatedLoadFailsAndLeavesLaterMembers)
{
    FSMemoryFile file;
    ASSERT_EQ(Distinct().Save(file), 0);
    uint32_t length = 0;
    file.GetLength(length);
    // Keep the players and the first two numbers only.
    std::vector<char> bytes(length);
    file.SetPosition(0, 0, false);
    unsigned long got = 0;
    file.Read(bytes.data(), length, got);
    FSMemoryFile cut;
    size_t players = 0;
    {
        // The players come first in the file, and their size is measured by saving them alone.
        // They must be the same players as in the full file, as it is used to find the cut.
        FSMemoryFile probe;
        for (const auto& player : Distinct().mPlayerOptions) player.Save(probe);
        uint32_t size = 0;
        probe.GetLength(size);
        players = size;
    }
    // The 8 bytes after the players are two 32-bit numbers, the game speed 2 and the game kind 4;
    // the map size would be read after them.
    cut.Write(bytes.data(), static_cast<unsigned long>(players + 8));
    cut.SetPosition(0, 0, false);

    ZVGameOptions loaded;
    // 4 and 77 differ from the saved 3 and 400, so a member wrongly loaded would be noticed.
    loaded.mMapSize = 4;
    loaded.mUnitLimit = 77;
    EXPECT_NE(loaded.Load(0, 0, cut), 0);
    EXPECT_EQ(loaded.mGameSpeed, 2);
    EXPECT_EQ(loaded.mGameKind, 4);
    EXPECT_EQ(loaded.mMapSize, 4);
    EXPECT_EQ(loaded.mUnitLimit, 77);
}

} // namespace

#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

TEST_F(GameOptionsTest, ResetToDefaultsStartsANewSinglePlayerSetUp)
{
    std::vector<ZVTableRecord> resources(4, ZVTableRecord(ZVTableLayout{0, 136}));
    // Table 30 gets four records; the starting resources expected below are 3, the index of the
    // last one.
    ZVGetTable(30)->Assign(resources);
    // The reset does not follow this speed and gives 1. It does take the difficulty level 2 from
    // the registry settings, while the slider of 12, above the highest value 10, becomes 0.
    gRegistrySettings.mGameOptions.mGameSpeed = 3;
    gRegistrySettings.mDifficultyLevel = 2;
    gRegistrySettings.mDifficultySlider = 12;

    ZVGameOptions options;
    options.mGameKind = 2;
    options.mMapSize = 4;
    options.mCampaignName = "North";
    options.mSavedMapType = "hello";
    options.mRevealMap = true;
    options.mPlayerOptions[2].mPlayerType = 1;
    options.ResetToDefaults();
    EXPECT_EQ(options.mGameKind, 0);
    EXPECT_EQ(options.mStartingResources, 3);
    // Starting 10 with ending 9 is a valid pair, as the last epoch is exempt from the rule that
    // the end may not lie before the start.
    EXPECT_EQ(options.mStartingEpoch, 10);
    EXPECT_EQ(options.mEndingEpoch, 9);
    EXPECT_STREQ(options.mMapType, "Continents");
    EXPECT_STREQ(options.mCampaignName, "");
    EXPECT_STREQ(options.mSavedMapType, "");
    EXPECT_EQ(options.mMapSize, 1);
    // The default limit of entry 27, not the 200 of entry 26 that replaces a bad value.
    EXPECT_EQ(options.mUnitLimit, 150);
    EXPECT_EQ(options.mGameSpeed, 1);
    EXPECT_FALSE(options.mRevealMap);
    EXPECT_FALSE(options.mVictoryAllowed);
    EXPECT_TRUE(options.mCheatCodes);
    EXPECT_EQ(options.mDifficultyLevel, 2);
    EXPECT_EQ(options.mDifficultySlider, 0);
    EXPECT_EQ(options.mPlayerOptions[2].mPlayerType, 3u);

    // These settings are global and would otherwise carry over into tests that run later in the
    // same process.
    gRegistrySettings.mGameOptions = ZVGameOptions();
    gRegistrySettings.mDifficultyLevel = 1;
    gRegistrySettings.mDifficultySlider = 0;
}

} // namespace

namespace {

TEST_F(GameOptionsTest, StartingEpochMovesPlayersToAChoiceOfThatEpoch)
{
    // Choices: 0 random (5 to 9), 1 offered 5 to 6, 2 offered 7 to 9.
    std::vector<ZVTableRecord> choices(3, ZVTableRecord(ZVTableLayout{0, 344}));
    const std::pair<int32_t, int32_t> epochs[] = {{5, 9}, {5, 6}, {7, 9}};
    for (size_t i = 0; i < 3; ++i) {
        // A choice's own number is at 4, and the first and last epochs it is offered in, both
        // included, are at 212 and 216.
        choices[i].SetInt(4, int32_t(i));
        choices[i].SetInt(212, epochs[i].first);
        choices[i].SetInt(216, epochs[i].second);
    }
    ZVGetTable(39)->Assign(choices);
    ZVGameOptions options;
    options.mPlayerOptions[0].mCivilization = 1;
    options.mPlayerOptions[1].mCivilization = 2;
    options.mPlayerOptions[2].mCivilization = 0;
    // Choice 1 ends at epoch 6, so at epoch 8 player 0 must move. Choices 0 and 2 both cover 8,
    // and the lower number, 0, is taken. Player 1 keeps 2, since 7 to 9 includes 8.
    options.SetStartingEpoch(8, true);
    EXPECT_EQ(options.mPlayerOptions[0].mCivilization, 0u); // 1 is not offered: the lowest that is
    EXPECT_EQ(options.mPlayerOptions[1].mCivilization, 2u);
    EXPECT_EQ(options.mPlayerOptions[2].mCivilization, 0u);
    // Epoch 6 lies outside the 7 to 9 of choice 2, so only the false argument keeps player 1 where
    // it is.
    options.SetStartingEpoch(6, false);
    EXPECT_EQ(options.mPlayerOptions[1].mCivilization, 2u) << "no adjustment asked";
}

} // namespace
