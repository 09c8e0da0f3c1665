/*
 * Checks how the program's settings travel between the registry and the global gRegistrySettings:
 * defaults, the rules for bad values, percentages, the scrambled password and a full round trip.
 * The fixture points the registry at a scratch folder of its own for each test, so stored values
 * do not pass from one test to the next. Tests plant values with Store and StoreText, run ReadAll
 * or WriteAll, then look at the members or at the stored values through Number and Text. The
 * global record itself is not reset by the fixture, so a test must call ReadAll or set a member
 * before relying on it. The remaining tests cover the brightness curve, splitting an install path
 * and what assignment copies.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>

#include "corvane/util/UEEncryptUWideString.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "platform/registry/Registry.h"

namespace {

namespace reg = platform::registry;
// Store and StoreText write under this root while Number and Text read through
// reg::Root::CurrentUser; both must mean the same place.
constexpr long kUser = kuRegistryCurrentUser;

class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This has to be set before the first registry call of the test; the final 1 replaces a
        // value already in the environment.
        setenv("CORVANE_REGISTRY_DIR", mFolder.Path().c_str(), 1);
        ZVRegistrySettings::SetDefaultNames(nullptr);
    }
    void TearDown() override { unsetenv("CORVANE_REGISTRY_DIR"); }

    // Reads the stored value directly, not through the class under test. It gives false when the
    // value is absent or is not a Dword, and leaves out as it was, so a caller's marker value
    // survives a failure.
    bool Number(const char* key, const char* name, int32_t& out)
    {
        reg::Type type{};
        uint32_t value = 0;
        // The size goes in as the room available and is updated by the query.
        size_t size = sizeof value;
        if (reg::QueryValue(reg::Root::CurrentUser, key, name, &type, &value, &size) != 0) return false;
        if (type != reg::Type::Dword) return false;
        out = static_cast<int32_t>(value);
        return true;
    }
    // The counterpart of Number for strings: an absent value and one of another type both give
    // false.
    bool Text(const char* key, const char* name, std::string& out)
    {
        reg::Type type{};
        char buffer[1100];
        size_t size = sizeof buffer;
        if (reg::QueryValue(reg::Root::CurrentUser, key, name, &type, buffer, &size) != 0) return false;
        if (type != reg::Type::String) return false;
        out.assign(buffer, size);
        // A string may be stored with its terminating zero; one is dropped so that the text
        // compares equal to a plain literal.
        if (!out.empty() && out.back() == '\0') out.pop_back();
        return true;
    }
    // Plants a number as if an earlier run had left it. The key is created first because in a
    // fresh folder it does not exist yet. Values of the game options need kzvGameOptionsKey passed
    // in, since they live under a key of their own.
    void Store(const char* name, int32_t value, const char* key = kzvSettingsKey)
    {
        URegistry registry;
        registry.CreateRegistryKey(kUser, key);
        // The cast to long selects the overload that stores a number, as opposed to the one
        // StoreText uses.
        ASSERT_EQ(registry.CreateRegistryValue(kUser, key, name, static_cast<long>(value)), 0);
    }
    void StoreText(const char* name, const char* value, const char* key = kzvSettingsKey)
    {
        URegistry registry;
        registry.CreateRegistryKey(kUser, key);
        ASSERT_EQ(registry.CreateRegistryValue(kUser, key, name, UWideString(value)), 0);
    }

    // As a member the folder exists before SetUp reads its path and is still there when TearDown
    // runs.
    ScratchFolder mFolder{true};
};

// Nothing is stored yet, so ReadAll has to supply each default and write it to the registry, not
// only to the members.
TEST_F(RegistrySettingsTest, AFreshProfileGetsEveryDefaultWrittenBack)
{
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    // These are the numbers as stored. Fractions are kept in hundredths: a music volume of 75 here
    // is the 0.75 checked at the end.
    const std::pair<const char*, int32_t> numbers[] = {
        {"Side Scroll Speed", 2000}, {"Grab Scroll Speed", 20}, {"Brightness", 75}, {"Game Bit Depth", 32},
        {"Game Window Width", 1024}, {"Game Window Height", 768}, {"Texture Bit Depth", 16},
        {"Use Advanced Help", 1}, {"GameSpy Automatch Map Pref", 99}, {"GameSpy Last Max Players", 8},
        {"Music Volume", 75}, {"Sound Volume", 100}, {"AutoSave In Milliseconds", 600000},
        {"Number Of AutoSaves", 10}, {"Unit Default Behavior", 5}, {"Shadow Quality", 2},
        {"Unit Icon Bar Seperator Index", 21}, {"Max Number Of Sounds (percent)", 100},
        {"Movie Mode Clip Plane Modifier", 100}, {"Wait for VSync", 1}, {"UseCandidateWindow", 0},
    };
    for (const auto& [name, value] : numbers) {
        // A marker no default has, so a value that was not found cannot match by accident.
        int32_t stored = -12345;
        EXPECT_TRUE(Number(kzvSettingsKey, name, stored)) << name;
        EXPECT_EQ(stored, value) << name;
    }
    // The options are stored under their own key, and their defaults here are not those of
    // ResetToDefaults: the unit limit is 500, for one.
    const std::pair<const char*, int32_t> options[] = {
        {"Map Size", 1}, {"Starting Resources", 5}, {"Starting Epoch", 5}, {"Ending Epoch", 9},
        {"Game Unit Limit", 500}, {"Wonders For Victory", 3}, {"Game Variant", 2}, {"Difficulty Slider", 3},
        {"Allow Custom Civs", 1}, {"Cheat Codes", 1}, {"Formation Movement", 0},
    };
    for (const auto& [name, value] : options) {
        int32_t stored = -12345;
        EXPECT_TRUE(Number(kzvGameOptionsKey, name, stored)) << name;
        EXPECT_EQ(stored, value) << name;
    }
    std::string text;
    EXPECT_TRUE(Text(kzvSettingsKey, "Rasterizer Name", text));
    EXPECT_EQ(text, "DX8 Direct3D");
    EXPECT_TRUE(Text(kzvSettingsKey, "Last Scenario File", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(Text(kzvSettingsKey, "Player Name", text));
    EXPECT_EQ(text, "Player");
    EXPECT_TRUE(Text(kzvSettingsKey, "Version Number", text));
    EXPECT_EQ(text, kzvVersionText);
    EXPECT_TRUE(Text(kzvGameOptionsKey, "Map Type", text));
    EXPECT_EQ(text, "Random");
    // These names have no default that is written back, so after a first read they must still be
    // absent both as number and as text.
    for (const char* absent : {"Full Screen Mode", "Screen ID", "Installed From Volume", "Load Game Name",
                               "Starting Keyboard Layout", "Profile Scenarios"}) {
        int32_t n;
        EXPECT_FALSE(Number(kzvSettingsKey, absent, n) || Text(kzvSettingsKey, absent, text)) << absent;
    }

    // Reading again gives the same members.
    const ZVRegistrySettings first = gRegistrySettings;
    // This time the values come from the registry, where the first read put them, and must give
    // the same members.
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    EXPECT_EQ(gRegistrySettings.mSideScrollSpeed, first.mSideScrollSpeed);
    EXPECT_EQ(gRegistrySettings.mGameOptions.mEndingEpoch, 9);
    EXPECT_EQ(gRegistrySettings.mDifficultySlider, 3);
    EXPECT_TRUE(gRegistrySettings.mGameOptions.mVictoryAllowed);
    EXPECT_STREQ(gRegistrySettings.mPlayerName, "Player");
    EXPECT_FLOAT_EQ(gRegistrySettings.mMusicVolume, 0.75f);
}

TEST_F(RegistrySettingsTest, StoredValuesFollowTheirReadRules)
{
    struct Case {
        const char* name;
        int32_t stored;
        // A function, not a value, because the member has to be looked at after ReadAll has run.
        std::function<int32_t()> member;
        int32_t expected;
    };
    // The functions below capture this reference, so each call sees the global record as it is
    // then.
    auto& s = gRegistrySettings;
    // Three kinds of rule show here. Some values are clamped to the nearer end: Brightness 250
    // gives 100 and -5 gives 0. Others fall back to a default: Unit Default Behavior 3 gives 5.
    // ClockDisplay is checked only upwards: 7 gives 0, but -2 stays. Graphics Quality also sets a
    // level: 4 gives 0, 74 gives 1 and 75 gives 2. A switch stored as 2 takes a fixed value of its
    // own, 1 for Use Advanced Help and 0 for Show Blood.
    const Case cases[] = {
        {"Brightness", 250, [&] { return s.mBrightness; }, 100},
        {"Brightness", -5, [&] { return s.mBrightness; }, 0},
        {"Unit Default Behavior", 3, [&] { return s.mUnitDefaultBehavior; }, 5},
        {"Unit Default Behavior", -1, [&] { return s.mUnitDefaultBehavior; }, 5},
        {"Unit Default Behavior", 2, [&] { return s.mUnitDefaultBehavior; }, 2},
        {"Graphics Quality", -1, [&] { return s.mGraphicsQuality; }, 100},
        {"Graphics Quality", 74, [&] { return s.mGraphicsQualityLevel; }, 1},
        {"Graphics Quality", 75, [&] { return s.mGraphicsQualityLevel; }, 2},
        {"Graphics Quality", 4, [&] { return s.mGraphicsQualityLevel; }, 0},
        {"ClockDisplay", 7, [&] { return s.mClockDisplay; }, 0},
        {"ClockDisplay", -2, [&] { return s.mClockDisplay; }, -2},
        {"Model Detail", 9, [&] { return s.mModelDetail; }, 1},
        {"Shadow Quality", -3, [&] { return s.mShadowQuality; }, 0},
        {"Shadow Quality", 6, [&] { return s.mShadowQuality; }, 4},
        {"Use Advanced Help", 2, [&] { return int32_t(s.mUseAdvancedHelp); }, 1},
        {"Show Blood", 2, [&] { return int32_t(s.mShowBlood); }, 0},
        {"Full Screen Mode", 0, [&] { return int32_t(s.mFullScreenMode); }, 0},
        {"Screen ID", 3, [&] { return s.mScreenID; }, 3},
        // Values with no rule of their own that no display or count can have.
        {"Game Window Width", -40, [&] { return s.mGameWindowWidth; }, 1024},
        {"Game Window Height", 100000, [&] { return s.mGameWindowHeight; }, 768},
        {"Game Bit Depth", 7, [&] { return s.mGameBitDepth; }, 32},
        {"Number Of AutoSaves", -1, [&] { return s.mNumberOfAutoSaves; }, 10},
        {"Game Window Width", 640, [&] { return s.mGameWindowWidth; }, 640},
    };
    // Rounds of cases with distinct names, one read per round.
    std::vector<bool> done(std::size(cases), false);
    // A name can hold only one stored value at a time, so cases sharing a name need separate
    // reads. Each round takes at least one open case, so the loop ends; Graphics Quality, with
    // four cases, makes it four rounds.
    for (size_t left = std::size(cases); left > 0;) {
        std::vector<size_t> round;
        std::set<std::string> names;
        for (size_t i = 0; i < std::size(cases); ++i) {
            // The order of the two tests matters: a finished case must not claim its name, or the
            // next case with that name would never get its turn. Insert reports false when the
            // name is already taken in this round, and the case then waits.
            if (done[i] || !names.insert(cases[i].name).second) continue;
            Store(cases[i].name, cases[i].stored);
            round.push_back(i);
        }
        ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
        // Only the cases stored in this round are checked, as the others have not had their value
        // read yet.
        for (size_t i : round) {
            EXPECT_EQ(cases[i].member(), cases[i].expected) << cases[i].name << " = " << cases[i].stored;
            done[i] = true;
            --left;
        }
    }
    // The slider of 14 and the starting epoch of 12 are clamped, both to 10. The map size, game
    // speed and difficulty level are out of range too, but fall back to 1.
    Store("Difficulty Slider", 14, kzvGameOptionsKey);
    Store("Starting Epoch", 12, kzvGameOptionsKey);
    Store("Map Size", 9, kzvGameOptionsKey);
    Store("Game Speed", -1, kzvGameOptionsKey);
    Store("Difficulty Level", 3, kzvGameOptionsKey);
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    EXPECT_EQ(s.mGameOptions.mMapSize, 1);
    EXPECT_EQ(s.mGameOptions.mGameSpeed, 1);
    EXPECT_EQ(s.mGameOptions.mDifficultyLevel, 1);
    EXPECT_EQ(s.mGameOptions.mDifficultySlider, 10);
    // The slider is held twice, in the record and in its game options, and one read must set both.
    EXPECT_EQ(s.mDifficultySlider, 10);
    EXPECT_EQ(s.mGameOptions.mStartingEpoch, 10);
}

TEST_F(RegistrySettingsTest, AValueOfTheWrongTypeReadsAsItsDefault)
{
    // One number stored as text and two texts stored as numbers, to cover both directions.
    StoreText("Brightness", "bright");
    Store("Rasterizer Name", 7);
    Store("Map Type", 3, kzvGameOptionsKey);
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    EXPECT_EQ(gRegistrySettings.mBrightness, 75);
    EXPECT_STREQ(gRegistrySettings.mRasterizerName, "DX8 Direct3D");
    EXPECT_STREQ(gRegistrySettings.mGameOptions.mMapType, "Random");
    int32_t brightness = 0;
    // Number accepts only a Dword, so this also shows that the text was replaced by a value of the
    // right type.
    EXPECT_TRUE(Number(kzvSettingsKey, "Brightness", brightness)) << "the default replaces the bad value";
    EXPECT_EQ(brightness, 75);
}

// A stored percentage is read as a fraction and written back at the next
// exit: it comes back the same, so it stays put start after start, for whole
// values
// that floats hold a little below, and a fraction between two
// percentages is still written truncated.
TEST_F(RegistrySettingsTest, StoredPercentagesDoNotDriftFromStartToStart)
{
    const char* const names[] = {"Sound Volume", "Music Volume", "Grab Scroll Speed", "Side Scroll Speed"};
    // A case such as 29 shows the risk: 0.29 as a float is about 0.28999999, and a hundred times
    // that, simply truncated, would be 28. Each start and exit would then lose one more. 2000 and
    // 12345 cover values far above 100 percent.
    for (int32_t stored : {7, 20, 29, 57, 87, 89, 90, 2000, 12345}) {
        for (const char* name : names) Store(name, stored);
        ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
        ASSERT_EQ(ZVRegistrySettings::WriteAll(), 0);
        for (const char* name : names) {
            int32_t now = 0;
            ASSERT_TRUE(Number(kzvSettingsKey, name, now));
            EXPECT_EQ(now, stored) << name;
        }
    }
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    // 0.905 is 90.5 percent and is written as 90, and 0.4299 is 42.99 percent and is written as
    // 42. So the allowance made for floats just under a whole number must stay too small to lift
    // 42.99 to 43.
    gRegistrySettings.mSoundVolume = 0.905f;
    gRegistrySettings.mMusicVolume = 0.4299f;
    ASSERT_EQ(ZVRegistrySettings::WriteAll(), 0);
    int32_t sound = 0, music = 0;
    ASSERT_TRUE(Number(kzvSettingsKey, "Sound Volume", sound));
    ASSERT_TRUE(Number(kzvSettingsKey, "Music Volume", music));
    EXPECT_EQ(sound, 90);
    EXPECT_EQ(music, 42);
}

// Sets the members, writes them, overwrites the record with other values and reads it back, so
// that a member left out of either direction or stored under a mismatched name shows up. A new
// stored setting needs a line in both halves.
TEST_F(RegistrySettingsTest, EveryWrittenValueRoundTrips)
{
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    auto& s = gRegistrySettings;
    // Distinct values for every stored member.
    s.mRasterizerName = "Soft";
    s.mSideScrollSpeed = 0.0f; // written as 1
    s.mBrightness = 40;
    s.mClockDisplay = 3;
    // Stored as the whole number 55, so a fraction used here must be an exact number of hundredths
    // to come back equal.
    s.mGrabScrollSpeed = 0.55f;
    s.mGameBitDepth = 16;
    s.mNetworkAdapter = 2;
    s.mGameWindowHeight = 600;
    s.mGameWindowWidth = 800;
    s.mCustomRefreshRate = 60;
    s.mTextureBitDepth = 32;
    s.mUseAdvancedHelp = false;
    s.mHighResolutionAnimations = true;
    s.mUseDirectInputMouse = true;
    s.mPlayerName = "Odile";
    s.mHostGameName = "Odile's game";
    s.mOnlineAccountName = "odile";
    s.mAutomatchMiddleAgeCiv = 3;
    s.mAutomatchWorldWarCiv = 4;
    s.mAutomatchGameVariant = 1;
    s.mAutomatchMapPref = 2;
    s.mAutomatchEpochPref = 6;
    s.mOnlineLastGameCreated = "Rematch";
    s.mOnlineLastMaxPlayers = 4;
    // This one is scrambled on its way to the registry; the checks below look at both the stored
    // text and the value read back.
    s.mOnlinePassword = "hunter2";
    s.mOnlineRememberPassword = true;
    s.mOnlineAllowBuddyChat = true;
    s.mMatchMakingGameName = "Ladder";
    s.mLastQuickSave = "quick1";
    s.mLastAutoSave = "auto9";
    s.mMusicVolume = 0.5f;
    s.mSoundVolume = 0.25f;
    s.mReverbEnabled = true;
    s.mAutoSaveInterval = 120000;
    s.mAmbientSounds = false;
    s.mNumberOfAutoSaves = 3;
    s.mUseAreaEffectOverlays = false;
    s.mLastGameFile = "game7";
    s.mLastScenarioFile = "ford";
    s.mShowBlood = false;
    s.mIntroMoviesSeen = true;
    s.mIntroMoviesEveryStart = true;
    s.mNeedToAutoDetectSettings = true;
    s.mGraphicsDeviceID = 5;
    s.mSystemRAMSize = 2048;
    s.mAllowScreenshots = false;
    s.mRightHandMouseOrientation = false;
    s.mMusicEnabled = false;
    s.mMaxSoundsFraction = 0.5f;
    s.mZoomStyle = 1;
    s.mCameraView = 2;
    s.mUnitDefaultBehavior = 1;
    s.mModelDetail = 1;
    s.mZoomLock = 0.75f;
    s.mShadowQuality = 3;
    s.mRenderReflections = true;
    s.mTakeJPGScreenshots = true;
    s.mPlayUnitCommandSounds = false;
    s.mPlayUnitSelectionSounds = false;
    s.mLastPostGameStatsPage = 4;
    // The quality level is not set here, because ReadAll derives it from this number.
    s.mGraphicsQuality = 80;
    s.mUseHighQualitySounds = true;
    s.mMovieModeClipPlaneModifier = 1.5f;
    s.mUnitIconBarSeparatorIndex = 12;
    s.mFormationMovement = true;
    // These options have to be valid ones, since ReadAll replaces or clamps what is out of range:
    // the ending epoch of 8, for example, is not below the start of 6.
    s.mGameOptions.mMapSize = 4;
    s.mGameOptions.mMapType = "Islands";
    s.mGameOptions.mStartingResources = 2;
    s.mGameOptions.mStartingEpoch = 6;
    s.mGameOptions.mEndingEpoch = 8;
    s.mGameOptions.mUnitLimit = 300;
    s.mGameOptions.mWondersForVictory = 5;
    s.mGameOptions.mGameVariant = 1;
    s.mGameOptions.mDifficultyLevel = 2;
    s.mGameOptions.mDifficultySlider = 9;
    s.mGameOptions.mGameSpeed = 3;
    s.mGameOptions.mRecordGame = true;
    s.mGameOptions.mRevealMap = true;
    s.mGameOptions.mAllowCustomCivs = false;
    s.mGameOptions.mLockTeams = true;
    s.mGameOptions.mLockSpeed = true;
    s.mGameOptions.mCheatCodes = false;
    ASSERT_EQ(ZVRegistrySettings::WriteAll(), 0);

    std::string stored;
    ASSERT_TRUE(Text(kzvSettingsKey, "GameSpy Password", stored));
    // The stored text must differ from the password and must not be empty; an empty one would pass
    // the first check although nothing had been saved.
    EXPECT_NE(stored, "hunter2");
    EXPECT_FALSE(stored.empty());

    // Scramble the record and read it all back.
    const ZVRegistrySettings defaults;
    static_cast<ZVRegistrySettings&>(s) = defaults;
    // The record's own assignment leaves mGameOptions alone, so the options are replaced
    // separately.
    s.mGameOptions = ZVGameOptions();
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    EXPECT_STREQ(s.mRasterizerName, "Soft");
    // The 0 was stored as 1, and one hundredth is what comes back: a scroll speed of 0 does not
    // survive a save.
    EXPECT_FLOAT_EQ(s.mSideScrollSpeed, 0.01f);
    EXPECT_EQ(s.mBrightness, 40);
    EXPECT_EQ(s.mClockDisplay, 3);
    EXPECT_FLOAT_EQ(s.mGrabScrollSpeed, 0.55f);
    EXPECT_EQ(s.mGameBitDepth, 16);
    EXPECT_EQ(s.mNetworkAdapter, 2);
    EXPECT_EQ(s.mGameWindowHeight, 600);
    EXPECT_EQ(s.mGameWindowWidth, 800);
    EXPECT_EQ(s.mCustomRefreshRate, 60);
    EXPECT_EQ(s.mTextureBitDepth, 32);
    EXPECT_FALSE(s.mUseAdvancedHelp);
    EXPECT_TRUE(s.mHighResolutionAnimations);
    EXPECT_TRUE(s.mUseDirectInputMouse);
    EXPECT_STREQ(s.mPlayerName, "Odile");
    EXPECT_STREQ(s.mHostGameName, "Odile's game");
    EXPECT_STREQ(s.mOnlineAccountName, "odile");
    EXPECT_EQ(s.mAutomatchMiddleAgeCiv, 3);
    EXPECT_EQ(s.mAutomatchWorldWarCiv, 4);
    EXPECT_EQ(s.mAutomatchGameVariant, 1);
    EXPECT_EQ(s.mAutomatchMapPref, 2);
    EXPECT_EQ(s.mAutomatchEpochPref, 6);
    EXPECT_STREQ(s.mOnlineLastGameCreated, "Rematch");
    EXPECT_EQ(s.mOnlineLastMaxPlayers, 4);
    // The read undoes the scrambling and gives the password as it was set.
    EXPECT_STREQ(s.mOnlinePassword, "hunter2");
    EXPECT_TRUE(s.mOnlineRememberPassword);
    EXPECT_TRUE(s.mOnlineAllowBuddyChat);
    EXPECT_STREQ(s.mMatchMakingGameName, "Ladder");
    EXPECT_STREQ(s.mLastQuickSave, "quick1");
    EXPECT_STREQ(s.mLastAutoSave, "auto9");
    EXPECT_FLOAT_EQ(s.mMusicVolume, 0.5f);
    EXPECT_FLOAT_EQ(s.mSoundVolume, 0.25f);
    EXPECT_TRUE(s.mReverbEnabled);
    EXPECT_EQ(s.mAutoSaveInterval, 120000);
    EXPECT_FALSE(s.mAmbientSounds);
    EXPECT_EQ(s.mNumberOfAutoSaves, 3);
    EXPECT_FALSE(s.mUseAreaEffectOverlays);
    EXPECT_STREQ(s.mLastGameFile, "game7");
    EXPECT_STREQ(s.mLastScenarioFile, "ford");
    EXPECT_FALSE(s.mShowBlood);
    EXPECT_TRUE(s.mIntroMoviesSeen);
    EXPECT_TRUE(s.mIntroMoviesEveryStart);
    EXPECT_TRUE(s.mNeedToAutoDetectSettings);
    EXPECT_EQ(s.mGraphicsDeviceID, 5);
    EXPECT_EQ(s.mSystemRAMSize, 2048);
    EXPECT_FALSE(s.mAllowScreenshots);
    EXPECT_FALSE(s.mRightHandMouseOrientation);
    EXPECT_FALSE(s.mMusicEnabled);
    EXPECT_FLOAT_EQ(s.mMaxSoundsFraction, 0.5f);
    EXPECT_EQ(s.mZoomStyle, 1);
    EXPECT_EQ(s.mCameraView, 2);
    EXPECT_EQ(s.mUnitDefaultBehavior, 1);
    EXPECT_EQ(s.mModelDetail, 1);
    EXPECT_FLOAT_EQ(s.mZoomLock, 0.75f);
    EXPECT_EQ(s.mShadowQuality, 3);
    EXPECT_TRUE(s.mRenderReflections);
    EXPECT_TRUE(s.mTakeJPGScreenshots);
    EXPECT_FALSE(s.mPlayUnitCommandSounds);
    EXPECT_FALSE(s.mPlayUnitSelectionSounds);
    EXPECT_EQ(s.mLastPostGameStatsPage, 4);
    EXPECT_EQ(s.mGraphicsQuality, 80);
    // 80 is at or above 75, where the highest level, 2, begins.
    EXPECT_EQ(s.mGraphicsQualityLevel, 2);
    EXPECT_TRUE(s.mUseHighQualitySounds);
    EXPECT_FLOAT_EQ(s.mMovieModeClipPlaneModifier, 1.5f);
    EXPECT_EQ(s.mUnitIconBarSeparatorIndex, 12);
    EXPECT_TRUE(s.mFormationMovement);
    const ZVGameOptions& o = s.mGameOptions;
    EXPECT_EQ(o.mMapSize, 4);
    EXPECT_STREQ(o.mMapType, "Islands");
    EXPECT_EQ(o.mStartingResources, 2);
    EXPECT_EQ(o.mStartingEpoch, 6);
    EXPECT_EQ(o.mEndingEpoch, 8);
    EXPECT_EQ(o.mUnitLimit, 300);
    EXPECT_EQ(o.mWondersForVictory, 5);
    EXPECT_EQ(o.mGameVariant, 1);
    EXPECT_EQ(o.mDifficultyLevel, 2);
    // Only the level in the game options was set above; reading it gives the record's own copy the
    // same value.
    EXPECT_EQ(s.mDifficultyLevel, 2);
    EXPECT_EQ(o.mDifficultySlider, 9);
    EXPECT_EQ(o.mGameSpeed, 3);
    EXPECT_TRUE(o.mRecordGame);
    EXPECT_TRUE(o.mRevealMap);
    EXPECT_FALSE(o.mAllowCustomCivs);
    EXPECT_TRUE(o.mLockTeams);
    EXPECT_TRUE(o.mLockSpeed);
    EXPECT_FALSE(o.mCheatCodes);
}

// A stored password that cannot be unscrambled is no error for the whole read: ReadAll still
// returns 0 and skips that one member.
TEST_F(RegistrySettingsTest, APasswordThatDoesNotUnscrambleLeavesTheMemberAlone)
{
    StoreText("GameSpy Password", "not a scrambled text");
    // The record is global and may still hold a password from another test, so it is emptied
    // before the read.
    gRegistrySettings.mOnlinePassword = "";
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    EXPECT_STREQ(gRegistrySettings.mOnlinePassword, "");
}

TEST_F(RegistrySettingsTest, BrightnessCurve)
{
    struct Case {
        uint32_t brightness;
        float gamma;
        float ambient;
    };
    // Gamma rises evenly by 0.002 a step from 1.0 at 0 to 1.2 at 100, so 25 gives 1.05. Ambient
    // climbs from 0.654321 at 0 to 1.0 at 50 and stays there: 25 lies halfway, at 0.8271605. A
    // brightness above 100 counts as 100, so 400 gives the same as 100.
    const Case cases[] = {{50, 1.1f, 1.0f}, {0, 1.0f, 0.654321f}, {100, 1.2f, 1.0f}, {25, 1.05f, 0.8271605f},
                          {75, 1.15f, 1.0f}, {400, 1.2f, 1.0f}};
    for (const Case& c : cases) {
        float gamma = 0, ambient = 0;
        ZVRegistrySettings::ComputeBrightnessFactors(c.brightness, gamma, ambient);
        EXPECT_NEAR(gamma, c.gamma, 1e-5) << c.brightness;
        EXPECT_NEAR(ambient, c.ambient, 1e-5) << c.brightness;
    }
    ZVRegistrySettings settings;
    // The largest unsigned number must be taken as too high and become 100; read as signed it
    // would be -1 and end at the other side of the range.
    settings.SetBrightness(0xFFFFFFFFu);
    EXPECT_EQ(settings.mBrightness, 100);
    // SetBrightness brings the gamma up to date along with the brightness.
    EXPECT_NEAR(settings.mGamma, 1.2f, 1e-5);
}

TEST_F(RegistrySettingsTest, InstallFoldersFromTheCurrentDirectory)
{
    struct Case {
        const char* current;
        bool found;
        const char* volume;
        const char* directory;
    };
    // The path is split at the first backslash after the drive or server name, so the two leading
    // ones of a server path do not count. The directory gets a backslash appended even if it ends
    // in one, which turns "D:\" into a directory of two. Without any backslash, as in "D" and
    // "D:", there is nothing to split.
    const Case cases[] = {
        {"C:\\Games\\X", true, "C:", "\\Games\\X\\"},
        {"\\\\server\\share\\x", true, "\\\\server", "\\share\\x\\"},
        {"D:\\", true, "D:", "\\\\"},
        {"D", false, "", ""},
        {"D:", false, "", ""},
    };
    for (const Case& c : cases) {
        // Both strings start with a text of their own, to show that a failed split leaves its
        // output untouched.
        UWideString volume("kept"), directory("kept");
        EXPECT_EQ(ZVRegistrySettings::GetVolumeFromDirectory(c.current, volume), c.found) << c.current;
        EXPECT_EQ(ZVRegistrySettings::GetInstallDirectoryFromDirectory(c.current, directory), c.found);
        EXPECT_STREQ(volume, c.found ? c.volume : "kept") << c.current;
        EXPECT_STREQ(directory, c.found ? c.directory : "kept") << c.current;
    }
}

// Assignment copies only some of the members. The player name and brightness are taken over, while
// the last quick save, the clock display and the game options stay as the target had them.
TEST_F(RegistrySettingsTest, AssignmentKeepsTheDestinationsOwnMembers)
{
    ZVRegistrySettings source;
    // Set directly, not through SetBrightness, so the source's gamma is not brought up to date.
    // The target's gamma of 1.0 is the one that belongs to brightness 0.
    source.mBrightness = 0;
    source.mPlayerName = "Copy";
    source.mLastQuickSave = "from source";
    source.mClockDisplay = 4;
    source.mGameOptions.mMapSize = 3;
    ZVRegistrySettings target;
    target.mLastQuickSave = "mine";
    target = source;
    EXPECT_STREQ(target.mPlayerName, "Copy");
    EXPECT_EQ(target.mBrightness, 0);
    EXPECT_NEAR(target.mGamma, 1.0f, 1e-5);
    EXPECT_STREQ(target.mLastQuickSave, "mine");
    EXPECT_EQ(target.mClockDisplay, 0);
    EXPECT_EQ(target.mGameOptions.mMapSize, 1);
}

TEST_F(RegistrySettingsTest, OnlyNewRandomMapGamesBecomeTheLastUsedOptions)
{
    // Reading first puts known options into the global record, with a map size of 1 from the
    // defaults.
    ASSERT_EQ(ZVRegistrySettings::ReadAll(), 0);
    ZVGameOptions scenario;
    // Kind 1 is a scenario. The call still succeeds, but its map size of 4 must not reach the
    // remembered options.
    scenario.mGameKind = 1;
    scenario.mMapSize = 4;
    ASSERT_EQ(ZVRegistrySettings::SetGameOptionsAndWriteAll(scenario), 0);
    EXPECT_NE(gRegistrySettings.mGameOptions.mMapSize, 4);
    // The kind is left as constructed, and this time the options are taken over.
    ZVGameOptions randomMap;
    randomMap.mMapSize = 4;
    ASSERT_EQ(ZVRegistrySettings::SetGameOptionsAndWriteAll(randomMap), 0);
    EXPECT_EQ(gRegistrySettings.mGameOptions.mMapSize, 4);
    int32_t stored = 0;
    // The same call also writes them, so the new size is in the registry without a separate
    // WriteAll.
    EXPECT_TRUE(Number(kzvGameOptionsKey, "Map Size", stored));
    EXPECT_EQ(stored, 4);
}

} // namespace
