// The command words: matching, arguments, the pre-check's switches, and
// which action applying the line takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/shell/ZVCommandLine.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "TestFiles.h"

namespace {

// The word has to be a prefix of the piece, not the reverse. So "pass" also accepts "password" and
// "passwd", and the tests below use both "-pass" and "-passwd" for the same field.
TEST(CommandLineTest, WordsMatchByCaseFreePrefix)
{
    struct Case {
        const char* piece;
        const char* word;
        bool matches;
    } const cases[] = {
        {"loadgame \"a\"", "loadgame", true},
        {"LoadGame", "loadgame", true},
        {"ScenarioEDITOR ", "scenarioeditor", true},
        {"password \"x\"", "pass", true},   // a longer piece that begins with the word
        {"loadgam", "loadgame", false},     // shorter than the word
        {" loadgame", "loadgame", false},   // the prefix is byte-exact
        {"update_saved_games", "update_saved_games", true},
        {"update saved games", "update_saved_games", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVCommandLineWordMatches(UWideString(c.piece), c.word), c.matches) << c.piece;
}

TEST(CommandLineTest, ParsingCountsCommandsWithTheirArguments)
{
    // A command counts only once its argument is accepted, so a bare "-loadgame" leaves the count
    // at 0. The editor word sets its own flag and isn't counted, while the convert word needs no
    // argument. With two commands the kind and name come from the later one, and the count of 2 is
    // what tells the caller that the line was ambiguous.
    struct Case {
        const char* line;
        int32_t count;
        int32_t kind;
        const char* fileName;
        bool editor;
    } const cases[] = {
        {"", 0, kzvCommandNone, "", false},
        {"-loadgame \"My Game\"", 1, kzvCommandLoad, "My Game", false},
        {"-loadgame", 0, kzvCommandNone, "", false},                        // no quoted name: ignored
        {"-loadgame \"\"", 0, kzvCommandNone, "", false},                   // empty quotes: no argument
        {"-hostgame \"g\" -loadgame \"s\"", 2, kzvCommandLoad, "s", false}, // two commands
        {"-update_saved_games", 1, kzvCommandConvert, "", false},
        {"-SCENARIOEDITOR", 0, kzvCommandNone, "", true},
        {"-loadgame \"a\" -loadgame \"b\"", 2, kzvCommandLoad, "b", false}, // the last value wins
        {"-loadgame \"..\\x\"", 0, kzvCommandNone, "", false},              // not a plain name
        {"-loadgame \"c:x\"", 0, kzvCommandNone, "", false},
        {"-loadgame \"sub/x\"", 0, kzvCommandNone, "", false},
    };
    for (const Case& c : cases) {
        const ZVCommandLineWords words = ZVParseCommandLine(UWideString(c.line));
        EXPECT_EQ(words.mCommandCount, c.count) << c.line;
        EXPECT_EQ(words.mCommandKind, c.kind) << c.line;
        EXPECT_STREQ(static_cast<const char*>(words.mFileName), c.fileName) << c.line;
        EXPECT_EQ(words.mScenarioEditor, c.editor) << c.line;
    }
    // The player name, account and password words only fill fields; the host word alone decides
    // the kind, whatever follows it.
    const ZVCommandLineWords host =
        ZVParseCommandLine(UWideString("-hostgame \"Game\" -playername \"Ann\" -pid \"7\" -passwd \"pw\""));
    EXPECT_EQ(host.mCommandKind, kzvCommandHost);
    EXPECT_STREQ(static_cast<const char*>(host.mGameName), "Game");
    EXPECT_STREQ(static_cast<const char*>(host.mPlayerName), "Ann");
    EXPECT_STREQ(static_cast<const char*>(host.mAccountId), "7");
    EXPECT_STREQ(static_cast<const char*>(host.mPassword), "pw");
}

TEST(CommandLineTest, ThePreCheckSetsTheIntroAndTheSwitches)
{
    // The pre-check looks at words less strictly than the parser. A bare "-loadgame" already turns
    // the intro off but doesn't set the load switch, which needs the quoted name. "-hostgame" sets
    // the network start even without a name.
    struct Case {
        const char* line;
        bool intro;
        bool loadSwitch;
        bool networkStart;
    } const cases[] = {
        {"", true, false, false},
        {"-playername \"x\"", true, false, false},
        {"-loadgame", false, false, false},
        {"-loadgame \"a\"", false, true, false},
        {"-scenarioeditor", false, false, false},
        {"-hostgame", false, false, true},
        {"-JoinByIp \"1.2.3.4\"", false, false, true},
    };
    for (const Case& c : cases) {
        // Both switches outlive a call, so they are cleared before each line; otherwise a true
        // from an earlier case would hide a missing one here.
        ZVSetLoadGameSwitch(false);
        ZVSetCommandLineNetworkStart(false);
        bool intro = false;
        EXPECT_TRUE(ZVCheckCommandLine(UWideString(c.line), intro));
        EXPECT_EQ(intro, c.intro) << c.line;
        EXPECT_EQ(ZVGetLoadGameSwitch(), c.loadSwitch) << c.line;
        EXPECT_EQ(ZVGetCommandLineNetworkStart(), c.networkStart) << c.line;
    }
    ZVSetLoadGameSwitch(false);
    ZVSetCommandLineNetworkStart(false);
}

// Replaces the actions of the command line with recorders, so a test can read in mTaken which one
// ran without starting a game. The registry is sent to a fresh temporary folder for the length of
// a test.
class CommandLineActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's real name over the X characters, so this has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/command-line-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mRegistry = pattern;
        setenv("CORVANE_REGISTRY_DIR", mRegistry.c_str(), 1);
        // A reference to the shared set of actions, not a copy. The functions stored in it capture
        // this fixture.
        ZVCommandLineActions& actions = ZVGetCommandLineActions();
        actions.hostGame = [this](const ZVCommandLineWords& w) { mTaken = "host " + std::string(w.mGameName); };
        actions.joinGame = [this](const ZVCommandLineWords& w) { mTaken = "join " + std::string(w.mAddress); };
        actions.convertSavedGames = [this] { mTaken = "convert"; };
        actions.loadGame = [this](const UWideString& name) { mTaken = "load " + std::string(name); };
        actions.showMainMenu = [this](bool editor) { mTaken = editor ? "menu+editor" : "menu"; };
    }
    void TearDown() override
    {
        // Drops the recorders before the fixture they point to is destroyed.
        ZVGetCommandLineActions() = ZVCommandLineActions();
        gStartupManager.SetRunImmediately(false);
        ZVGameSpy::Destroy();
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(mRegistry);
    }
    std::string mTaken;
    std::string mRegistry;
};

TEST_F(CommandLineActionsTest, OneCompleteCommandRunsElseTheMainMenuShows)
{
    // A host or join line is complete only with player name, account and password; without them
    // the main menu shows. Two commands on one line also end at the menu, even if each has its
    // argument. The result is false only for the conversion, in which case no menu is shown.
    struct Case {
        const char* line;
        const char* taken;
        bool result;
    } const cases[] = {
        {"", "menu", true},
        {"-loadgame \"Save 1\"", "load Save 1", true},
        {"-loadgame", "menu", true},
        {"-hostgame \"g\" -loadgame \"s\"", "menu", true},
        {"-hostgame \"g\"", "menu", true}, // no player name, account or password
        {"-hostgame \"g\" -playername \"p\" -pid \"1\" -pass \"w\"", "host g", true},
        {"-joinbyip \"10.0.0.1\" -playername \"p\" -pid \"1\" -pass \"w\"", "join 10.0.0.1", true},
        {"-update_saved_games", "convert", false},
        {"-ScenarioEditor", "menu+editor", true},
        {"-scenarioeditor -loadgame \"s\"", "load s", true}, // the command runs, no editor
    };
    for (const Case& c : cases) {
        mTaken.clear();
        // Removes the online object of the previous case, so one found after the call was made by
        // this line.
        ZVGameSpy::Destroy();
        EXPECT_EQ(ZVProcessCommandLine(UWideString(c.line)), c.result) << c.line;
        EXPECT_EQ(mTaken, c.taken) << c.line;
        // A host or join start makes the online object with its account.
        const bool online = mTaken.starts_with("host") || mTaken.starts_with("join");
        // Converts to false when there is no online object. The access ends with the loop body,
        // before the next pass calls Destroy.
        ZVGameSpy::Access made = ZVGameSpy::Acquire();
        EXPECT_EQ(bool(made), online) << c.line;
        if (made) {
            // The account is the value given with "-pid", which is "1" in both the host and the
            // join line.
            EXPECT_EQ(made->LogonEmail(), "1");
        }
    }
}

// The load word's saved game: only a plain name of an existing file in the
// saved-games folder sets the game up and is hosted; the main menu shows
// every time.
TEST_F(CommandLineActionsTest, TheLoadWordHostsOnlyAPlainNameOfASavedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    std::ofstream(folder.Path() + "/data/Saved Games/Save 1.zvs") << "saved";
    // This file really exists one level above the saved games. The "../" and "..\\" cases are thus
    // refused for their names and not because nothing is there.
    std::ofstream(folder.Path() + "/data/outside.zvs") << "outside";
    struct Case {
        const char* name;
        bool found;
    } const cases[] = {
        {"Save 1.zvs", true},
        {"Save 2.zvs", false},
        {"../outside.zvs", false},
        {"..\\outside.zvs", false},
        {"", false},
    };
    for (const Case& c : cases) {
        mTaken.clear();
        // Starts each case from the defaults, so a refused name can be seen to have left the
        // options alone.
        gGameOptions.ResetToDefaults();
        // Stays empty unless the callback runs, which is how a refused name is told from a hosted
        // one.
        std::string hosted;
        EXPECT_EQ(ZVLoadGameFromCommandLine(UWideString(c.name), [&](const UWideString& f) { hosted = std::string(f); }),
                  c.found)
            << c.name;
        EXPECT_EQ(hosted, c.found ? c.name : "") << c.name;
        // A found game sets kind 2 and puts its file name into mMapType; ZVDataPreLoadingTest sets
        // the same pair by hand to start a saved game.
        EXPECT_EQ(gGameOptions.mGameKind, c.found ? 2 : ZVGameOptions().mGameKind) << c.name;
        if (c.found) {
            EXPECT_STREQ(static_cast<const char*>(gGameOptions.mMapType), c.name);
        }
        EXPECT_EQ(mTaken, "menu") << c.name;
    }
    gGameOptions.ResetToDefaults();
    FSInitialize(UWideString());
}

TEST(CommandLineTest, OutsideNamesAreOnePlainComponent)
{
    // Blanks and a single dot are allowed. The length limit is 64 characters: 64 pass and 65 fail.
    // Two dots in a row are refused wherever they stand, as in "x..y".
    EXPECT_TRUE(ZVIsPlainOutsideName(UWideString("Game 1.zvs")));
    EXPECT_TRUE(ZVIsPlainOutsideName(UWideString(std::string(64, 'a').c_str())));
    for (const std::string& bad : {std::string(), std::string(65, 'a'), std::string("a\\b"), std::string("a/b"),
                                  std::string("c:"), std::string(".."), std::string("x..y")})
        EXPECT_FALSE(ZVIsPlainOutsideName(UWideString(bad.c_str()))) << bad;
}

} // namespace
