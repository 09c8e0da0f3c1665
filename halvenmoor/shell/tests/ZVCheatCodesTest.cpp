// Cheat words: parsing of the typed text, the multiplayer refusal, bounds,
// and the resource effects on the executing player.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/world/ZVWorld.h"

// The tests run against this one shared world. The fixture fills it with fresh players before each
// test and empties it afterwards, so resources and flags don't carry over from one test to the
// next.
extern ZVWorld gWorld;

namespace {

// Words of our own for the string ids the table is built from.
const std::map<long, std::string> kStrings = {
    {30622, "killall"}, {30623, "winnow"}, {30641, "specialist"}, {30625, "seeall"}, {30626, "goldrush"},
    {30635, "harvest"}, {30627, "timber"}, {30628, "quarry"}, {30631, "plenty"}, {30633, "quickbuild"},
    {30636, "nogold"}, {30637, "nowood"}, {30638, "nofood"}, {30639, "nostone"}, {30642, "poverty"},
    {30643, "godmode"}, {30644, "nothing"}, {30645, "HelpMe"}, {30667, "recharge"}, {30668, "healall"},
    {30669, "surrender"}, {30670, "refill"}, {30901, "quake"}, {30671, "Cheats:"},
};

// Gives each test its own ZVCheatCodes whose hooks write into mCalls and mLines instead of acting
// on a game. A test compares those records with the text it expects, and an empty mCalls means the
// cheat was refused.
class CheatCodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An id outside kStrings answers false and leaves the text alone, so the table under test
        // must cope with words that have no string.
        mCheats = std::make_unique<ZVCheatCodes>([](long id, UWideString& text) {
            const auto found = kStrings.find(id);
            if (found == kStrings.end()) return false;
            text = UWideString(found->second.c_str());
            return true;
        });
        mCheats->SetWorld(&gWorld);
        // Reads the member at every call, so a test can switch between multiplayer and single
        // player after the cheats object is made.
        mCheats->GetHooks().isMultiplayer = [this] { return mMultiplayer; };
        mCheats->GetHooks().isLocalPlayer = [](uint32_t player) { return player == 0; };
        mCheats->GetHooks().destroyUnits = [this](uint32_t player, uint32_t, bool spare) {
            mCalls.push_back("destroy " + std::to_string(player) + (spare ? " sparing" : ""));
        };
        mCheats->GetHooks().endGame = [this](uint32_t player, bool won) {
            mCalls.push_back("end " + std::to_string(player) + (won ? " won" : " lost"));
        };
        mCheats->GetHooks().postSystemChatLine = [this](const UWideString& line) { mLines.emplace_back(line); };
        mCheats->GetHooks().lookAtPoint = [this](float x, float y) {
            mCalls.push_back("point " + std::to_string(x) + " " + std::to_string(y));
        };
        mCheats->GetHooks().lookAtUnit = [this](uint32_t id) { mCalls.push_back("unit " + std::to_string(id)); };
        ASSERT_TRUE(gWorld.SetPlayerCount(3));
        // Players 0, 1 and 2 exist. The bounds in the tests below follow from this count: 3 is the
        // first number refused.
        for (uint32_t i = 0; i < 3; ++i) ASSERT_TRUE(gWorld.SetPlayer(i, new ZVPlayer("p", i)));
        gWorld.mCheatCodesAllowed = 1;
    }
    void TearDown() override
    {
        // The slots are emptied while the count still covers them; only then does the count go to
        // zero.
        for (uint32_t i = 0; i < 3; ++i) gWorld.SetPlayer(i, nullptr);
        gWorld.SetPlayerCount(0);
        gWorld.mCheatCodesAllowed = 1;
    }
    ZVPlayer* Player(uint32_t i) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i)); }

    std::unique_ptr<ZVCheatCodes> mCheats;
    bool mMultiplayer = false;
    std::vector<std::string> mCalls;
    std::vector<std::string> mLines;
};

TEST_F(CheatCodesTest, ParsingSplitsTheTrailingNumber)
{
    // The argument is reported even when the word isn't found: "goldrush12" loses one letter too
    // many and gives id 0, but still argument 12. A caller must therefore test the id, not the
    // argument.
    struct Case {
        const char* text;
        uint32_t id;
        uint32_t argument;
    } const cases[] = {
        {"goldrush", 5, 0},
        {"GoldRush", 5, 0},
        {"killall 7", 1, 7},
        {"killall 12", 1, 12},
        {"killall 0", 1, 0},
        {"killall 15", 1, 15},
        {"goldrush05", 5, 5},   // two digits straight after: cut before them
        {"goldrusha1", 0, 0},   // a letter and a digit: not cut, not found
        {"goldrush12", 0, 12},  // cut one early: the word loses its last letter
        {"unknown", 0, 0},
        {"g", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        // Both start at 99, so an expected 0 passes only if Parse writes it.
        uint32_t id = 99;
        uint32_t argument = 99;
        mCheats->Parse(UWideString(c.text), id, argument);
        EXPECT_EQ(id, c.id) << c.text;
        EXPECT_EQ(argument, c.argument) << c.text;
    }
}

TEST_F(CheatCodesTest, CameraCommandsActLocallyAndGiveNoCheat)
{
    // "goto" needs exactly two values, and one that is not a number counts as 0. "find" with two
    // numbers puts the first above the low 24 bits: 1 * 16777216 + 42 = 16777258.
    struct Case {
        const char* text;
        const char* call; // empty: nothing
    } const cases[] = {
        {"goto 12.5 7", "point 12.500000 7.000000"},
        {"goto 12.5", ""},
        {"goto 1 2 3", ""},
        {"goto abc 2", "point 0.000000 2.000000"},
        {"find 42", "unit 42"},
        {"find 1 42", "unit 16777258"},
        {"find -1", ""},
        {"find", ""},
    };
    for (const Case& c : cases) {
        mCalls.clear();
        uint32_t id = 99;
        uint32_t argument = 99;
        mCheats->Parse(UWideString(c.text), id, argument);
        // The camera has already moved inside Parse; id 0 leaves the caller no cheat to carry out.
        EXPECT_EQ(id, 0u) << c.text;
        if (c.call[0] == 0)
            EXPECT_TRUE(mCalls.empty()) << c.text;
        else
            EXPECT_EQ(mCalls, std::vector<std::string>{c.call}) << c.text;
    }
}

TEST_F(CheatCodesTest, MultiplayerRefusesTheSinglePlayerCheatsEvenFromAPeer)
{
    mMultiplayer = true;
    EXPECT_EQ(mCheats->Lookup(UWideString("killall")), 0u);
    EXPECT_EQ(mCheats->Lookup(UWideString("winnow")), 0u);
    EXPECT_EQ(mCheats->Lookup(UWideString("specialist")), 0u); // the first registration's flag stays
    EXPECT_EQ(mCheats->Lookup(UWideString("goldrush")), 5u);
    // A message from a machine that let the word through still does nothing.
    mCheats->Execute(1, 0, 1);
    mCheats->Execute(2, 0, 0);
    EXPECT_TRUE(mCalls.empty());
    // The same call now ends the game, which shows that the silence above came from the
    // multiplayer check and not from a bad id or player.
    mMultiplayer = false;
    mCheats->Execute(2, 0, 0);
    EXPECT_EQ(mCalls, std::vector<std::string>{"end 0 won"});
}

TEST_F(CheatCodesTest, DestroyAcceptsOnlyPlayersOfTheGame)
{
    // Arguments 0 to 2 name a player directly, and 10 more than that also spares something: 12
    // gives player 2, while 13 would be player 3 and is refused.
    struct Case {
        uint32_t argument;
        const char* call;
    } const cases[] = {
        {2, "destroy 2"}, {3, ""}, {9, ""}, {10, "destroy 0 sparing"}, {12, "destroy 2 sparing"},
        {13, ""},         {0xFFFFFFFFu, ""}, // "-1" typed: refused, not wrapped
    };
    for (const Case& c : cases) {
        mCalls.clear();
        mCheats->Execute(1, 0, c.argument);
        if (c.call[0] == 0)
            EXPECT_TRUE(mCalls.empty()) << c.argument;
        else
            EXPECT_EQ(mCalls, std::vector<std::string>{c.call}) << c.argument;
    }
}

TEST_F(CheatCodesTest, ResourceCheatsChangeOnlyTheExecutingPlayer)
{
    // Each of the four ids adds 1000 to a different one of the types 2 to 5, with player 1
    // executing. Player 0 must stay at zero.
    mCheats->Execute(5, 1, 0);
    mCheats->Execute(6, 1, 0);
    mCheats->Execute(7, 1, 0);
    mCheats->Execute(8, 1, 0);
    for (int32_t type : {2, 3, 4, 5}) {
        EXPECT_EQ(Player(1)->GetResource(type), 1000) << type;
        EXPECT_EQ(Player(0)->GetResource(type), 0) << type;
    }
    // Adds 100000 to what is already there: 1000 + 100000 = 101000.
    mCheats->Execute(11, 1, 0);
    EXPECT_EQ(Player(1)->GetResource(4), 101000);
    // Empties type 5 alone; type 3 keeps its 101000. Id 20 below then empties all four.
    mCheats->Execute(14, 1, 0);
    EXPECT_EQ(Player(1)->GetResource(5), 0);
    EXPECT_EQ(Player(1)->GetResource(3), 101000);
    mCheats->Execute(20, 1, 0);
    for (int32_t type : {2, 3, 4, 5}) EXPECT_EQ(Player(1)->GetResource(type), 0) << type;
}

TEST_F(CheatCodesTest, NothingRunsWhenCheatsAreOffOrOutOfRange)
{
    gWorld.mCheatCodesAllowed = 0;
    mCheats->Execute(5, 0, 0);
    EXPECT_EQ(Player(0)->GetResource(5), 0);
    // Cheats are allowed again, so the refusals that follow can come only from the id and player
    // bounds.
    gWorld.mCheatCodesAllowed = 1;
    for (uint32_t id : {0u, 32u, 1000u}) mCheats->Execute(id, 0, 0);
    mCheats->Execute(5, 3, 0); // no such player
    mCheats->Execute(2, 17, 0);
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(Player(0)->GetResource(5), 0);
}

TEST_F(CheatCodesTest, TheListShowsSixLinesOfFiveEntries)
{
    mCheats->Execute(23, 0, 0);
    ASSERT_EQ(mLines.size(), 6u);
    // Five blanks separate the entries. The third entry of this line is empty, so ten blanks stand
    // between "winnow" and "seeall"; in the fifth line the empty entry comes last and leaves
    // blanks at the end.
    EXPECT_EQ(mLines[0], "Cheats:killall     winnow          seeall     goldrush");
    EXPECT_EQ(mLines[4], "Cheats:poverty     godmode     nothing     HelpMe     ");
}

} // namespace
