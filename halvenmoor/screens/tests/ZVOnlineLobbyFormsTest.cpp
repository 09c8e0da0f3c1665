// The online chat lobby and the hosting and automatch forms as the built
// data set makes them, with the online object alone (no server answers):
// the chat commands and the reply target, the game list's sort buttons,
// the player list's pop-up menu, the create-game and password forms and
// the automatch preferences.
#include <gtest/gtest.h>

#include "OnlineFormsFixture.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/screens/ZVUIOnlineBuddies.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

namespace {

// Brings up the online object and the forms named in SetUp, then gives the tests short ways to
// read buttons, combo boxes and game lines. A test reaches the online object through WithOnline,
// hands it events such as OnListedGame or OnBuddyMessage directly, fires control triggers and
// reads the forms back. What passes through the interface's messages is checked after Cycles has
// run. Tests that install the play wiring remove it before they end. The map types and
// gRegistrySettings are shared by all tests, so a test sets the values it depends on.
class OnlineLobbyForms : public OnlineFormsFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside StartOnline returns from that function alone; the macro makes
        // SetUp return too, so the nick is not set on an online object that did not start.
        ASSERT_NO_FATAL_FAILURE(StartOnline("/tmp/online-lobby-forms-XXXXXX",
                                            {kzvFormMultiplayer, kzvFormOnlineWelcome, kzvFormOnlineLobby,
                                             kzvFormOnlineCreateGame, kzvFormOnlineGamePassword,
                                             kzvFormOnlineAutomatchWait, kzvFormOnlineMessage,
                                             kzvFormOnlineSendMessage, kzvFormOnlineFindUser,
                                             kzvFormOnlineReverseBuddies, kzvFormOnlineUserInfo}));
        // The pop-up menu test depends on this nick: the room member called Ann is the player's
        // own line there.
        WithOnline([](ZVGameSpy& online) { online.SetNick("Ann"); });
    }
    void TearDown() override
    {
        StopOnline();
        // The map types are static and would otherwise carry over from a test that sets them into
        // the next one.
        ZVRandomMap::ClearMapTypes();
    }
    // Returns the button's text with its markup still in it, so a test can look for an arrow image
    // by name. A control that is no button, or has no text object, leaves the text as constructed.
    // The characters are copied into the std::string before the local wide string goes.
    static std::string ButtonText(UIForm* form, unsigned long index)
    {
        auto* button = dynamic_cast<UIButton*>(form->GetControl(index));
        UWideString text;
        if (button != nullptr && button->GetTextObject() != nullptr) button->GetTextObject()->GetUnparsedText(text);
        return static_cast<const char*>(text);
    }
    // Gives the chosen position of a combo box. The index must name a combo box, since the result
    // of the cast is used at once.
    static unsigned long Selected(UIForm* form, unsigned long index)
    {
        unsigned long position = 99;
        dynamic_cast<UIComboBox*>(form->GetControl(index))->GetCurrentSelection(position);
        return position;
    }
    // Builds a listed game with the keys the list reads. Game(3, "locked", "1") has channel
    // "#vs-1-3", shows 1 of 8 players and has a ping of 0. The player count is given as text
    // because the keys hold text.
    static ZVGameSpyListedGame Game(int64_t id, const char* name, const char* players, const char* ping = "0")
    {
        ZVGameSpyListedGame game;
        game.id = id;
        game.channel = "#vs-1-" + std::to_string(id);
        game.address = "127.0.0.1:3000";
        game.direct = true;
        game.keys = {{"hostname", name}, {"numplayers", players}, {"maxplayers", "8"}, {"zvgameping", ping}};
        // The host lists its players in the tool-tip, one a line.
        std::string tip = "Ann  0";
        // Counting starts at 1 because Ann's line already stands for the first player: "3" gives
        // Ann and two more lines, "1" gives Ann alone. The tip and the numplayers key therefore
        // agree on the count.
        for (int i = 1; i < std::atoi(players); ++i) tip += "\nplayer  0";
        game.keys["zvtooltip"] = tip;
        return game;
    }
    // A game line's name and players ("name n/m").
    static std::string Shown(const std::string& line)
    {
        // These are the column marks in front of the name, the players and the ping. In
        // "/co0#/al/cw34#beta/co34#/al/cw11#2/8/co45#" the name starts at 14 and the second mark
        // at 18, which leaves "beta"; the players run from 33 to 36, which leaves "2/8", so the
        // result is "beta 2/8".
        const std::string first = "/co0#/al/cw34#", second = "/co34#/al/cw11#", third = "/co45#";
        const size_t name = line.find(first), players = line.find(second), end = line.find(third);
        // A line without its marks comes back whole behind "bad line: ", so the failed comparison
        // prints it and substr is not called with a position that was not found.
        if (name != 0 || players == std::string::npos || end == std::string::npos) return "bad line: " + line;
        return line.substr(first.size(), players - first.size()) + " " +
               line.substr(players + second.size(), end - players - second.size());
    }
};

TEST(OnlineLobbyChat, TheChatCommandsAskForWhatTheLineSays)
{
    using K = ZVLobbyChatCommand;
    // One typed line with the reply target at that moment, a nick or a buddy's profile, and the
    // command expected from it.
    struct Case {
        const char* line;
        const char* replyNick;
        uint32_t replyProfile;
        K::Kind kind;
        const char* nick;
        uint32_t profile;
        const char* text;
    };
    // Commands match in either case and must begin the line. "/w" needs both a nick and a text:
    // the double space leaves the nick empty and "/w nick" has no text, so both ask for nothing.
    // "/r" with no target is said aloud as typed. When nick and profile are both given, as with
    // Bob and 7, the profile wins and the reply becomes a buddy message.
    const Case cases[] = {
        {"/w nick two words", "", 0, K::kWhisper, "nick", 0, "two words"},
        {"/W Bob x", "", 0, K::kWhisper, "Bob", 0, "x"},
        {"/w  x", "", 0, K::kNothing, "", 0, ""},
        {"/w nick", "", 0, K::kNothing, "", 0, ""},
        {"/r word", "", 0, K::kSay, "", 0, "/r word"},
        {"/r word", "Bob", 0, K::kWhisper, "Bob", 0, "word"},
        {"/R word", "Bob", 7, K::kBuddyMessage, "", 7, "word"},
        {"hello /w there", "", 0, K::kSay, "", 0, "hello /w there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const K command = ZVParseLobbyChat(c.line, c.replyNick, c.replyProfile);
        EXPECT_EQ(command.kind, c.kind);
        // For a line that asks for nothing the other fields carry no promise, so the empty values
        // in the table are not compared.
        if (c.kind == K::kNothing) continue;
        EXPECT_EQ(command.nick, c.nick);
        EXPECT_EQ(command.profile, c.profile);
        EXPECT_EQ(command.text, c.text);
    }
}

TEST_F(OnlineLobbyForms, TheReplyTargetIsFixedAsTheReplyPrefixIsTyped)
{
    // The lobby's visible chat box takes the buddy's message.
    ZVInstallPlayWiringOnline(*ui);
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    WithOnline([](ZVGameSpy& g) { g.OnBuddyStatus(7, 1, "Online", ""); });
    WithOnline([](ZVGameSpy& g) { g.OnBuddyMessage(7, 0, "hello", false); });
    // Buddy 7 wrote last, so the bare prefix takes profile 7 as the target. The shortcut event is
    // run by hand because Type is used here just to fill the box.
    Type(lobby, kzvLobbyChatLine, "/r ");
    ZVUIEGSCLSECheckForChatShortcut().ProcessEvent(lobby, nullptr);
    // A whisper after that does not move the target until "/r " again.
    WithOnline([](ZVGameSpy& g) { g.OnPrivateMessage("Bob", "psst"); });
    WithOnline([](ZVGameSpy& g) {
        // Bob's whisper came after the prefix was typed. If it moved the target, a reply begun for
        // the buddy would go to Bob on Enter.
        EXPECT_EQ(g.ChatTargetProfile(), 7u);
        EXPECT_EQ(ZVParseLobbyChat("/r hi", g.ChatTarget(), g.ChatTargetProfile()).kind, ZVLobbyChatCommand::kBuddyMessage);
    });
    // With text after the prefix the line no longer equals "/r ", so the check leaves the target
    // at 7 although Bob wrote last.
    Type(lobby, kzvLobbyChatLine, "/r x");
    ZVUIEGSCLSECheckForChatShortcut().ProcessEvent(lobby, nullptr);
    WithOnline([](ZVGameSpy& g) { EXPECT_EQ(g.ChatTargetProfile(), 7u) << "only the bare prefix takes the target"; });
    Type(lobby, kzvLobbyChatLine, "/R ");
    ZVUIEGSCLSECheckForChatShortcut().ProcessEvent(lobby, nullptr);
    WithOnline([](ZVGameSpy& g) {
        // Profile 0 means the target is a nick and not a buddy. Both values have to change
        // together, because the parser prefers a profile that is not 0.
        EXPECT_EQ(g.ChatTargetProfile(), 0u);
        EXPECT_EQ(g.ChatTarget(), "Bob");
    });
    // Enter empties the line whatever it asked for.
    Type(lobby, kzvLobbyChatLine, "/w nick");
    // This line has a nick but no text, so it parses to kNothing; the box must be emptied even so.
    Trigger(lobby, kzvLobbyChatLine, kzvTriggerEnterKey);
    EXPECT_EQ(BoxText(lobby, kzvLobbyChatLine), "");
    ZVRemovePlayWiringOnline();
}

TEST_F(OnlineLobbyForms, ANewSortColumnSortsDescendingFirstWithTheDownArrowAndTiesGoByName)
{
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    // Before the first click the heading is its bare text with no arrow. Column numbers count from
    // the first sort button, so + 1 is the players column.
    EXPECT_EQ(ButtonText(lobby, kzvLobbyFirstSortButton + 1), static_cast<const char*>(ZVScreenText(34310)));
    // Alpha and beta both have 2 players, which makes the tie; the capital A checks that names are
    // compared without regard to case.
    WithOnline([](ZVGameSpy& g) {
        g.OnListedGame(0, Game(1, "beta", "2"));
        g.OnListedGame(0, Game(2, "Alpha", "2"));
        g.OnListedGame(0, Game(3, "gamma", "5"));
        g.OnListedGame(0, Game(4, "delta", "1"));
    });
    const unsigned long players = kzvLobbyFirstSortButton + 1;
    // The first click sorts by players, most first: 5, 2, 2, 1. The tie is settled by name in the
    // same descending direction, so beta comes before Alpha.
    Trigger(lobby, players, kzvTriggerReleased);
    std::vector<std::string> lines = Lines(lobby, kzvLobbyGameList);
    ASSERT_EQ(lines.size(), 4u);
    // Shown gives "gamma 5/8"; the first letters are enough here because the test is about the
    // order.
    EXPECT_EQ(Shown(lines[0]).substr(0, 5), "gamma");
    EXPECT_EQ(Shown(lines[1]).substr(0, 4), "beta") << "equal keys: names, the order reversed";
    EXPECT_EQ(Shown(lines[2]).substr(0, 5), "Alpha");
    EXPECT_EQ(Shown(lines[3]).substr(0, 5), "delta");
    EXPECT_NE(ButtonText(lobby, players).find("gsgarrowdown"), std::string::npos);
    // A second click on the same column turns the direction round, and the whole list comes out
    // mirrored, the tied pair included.
    Trigger(lobby, players, kzvTriggerReleased);
    lines = Lines(lobby, kzvLobbyGameList);
    EXPECT_EQ(Shown(lines[0]).substr(0, 5), "delta");
    EXPECT_EQ(Shown(lines[1]).substr(0, 5), "Alpha");
    EXPECT_EQ(Shown(lines[2]).substr(0, 4), "beta");
    EXPECT_EQ(Shown(lines[3]).substr(0, 5), "gamma");
    EXPECT_NE(ButtonText(lobby, players).find("gsgarrowup"), std::string::npos);
    // Another column starts descending again; the first button keeps its arrow.
    Trigger(lobby, kzvLobbyFirstSortButton, kzvTriggerReleased);
    // By name descending the list is gamma, delta, beta, Alpha. The ascending direction of the
    // players column is not carried over to the new column.
    lines = Lines(lobby, kzvLobbyGameList);
    EXPECT_EQ(Shown(lines[0]).substr(0, 5), "gamma");
    EXPECT_EQ(Shown(lines[3]).substr(0, 5), "Alpha");
    // A game that comes later takes its place in the chosen order.
    WithOnline([](ZVGameSpy& g) { g.OnListedGame(0, Game(5, "epsilon", "3")); });
    // Sorting the name column again makes it ascending: Alpha, beta, delta, epsilon, gamma.
    // Epsilon at index 3 proves the direction, since descending order would put it at 1.
    ZVUIEGSCLSESort(kzvLobbyFirstSortButton).ProcessEvent(lobby, nullptr);
    WithOnline([](ZVGameSpy& g) {
        // The size is asserted before the indexing below. The assertion leaves the lambda alone,
        // which is enough as nothing follows it in the test.
        ASSERT_EQ(g.GameList().size(), 5u);
        EXPECT_EQ(g.GameList()[2].Key("hostname"), "delta");
        EXPECT_EQ(g.GameList()[3].Key("hostname"), "epsilon");
    });
}

// The listing reports a room's games one by one; the glue draws the list
// once for all the reports that came before the interface's turn, the
// player's place in a long list stays, and the selection stays on the game
// the player chose whatever the order.
TEST_F(OnlineLobbyForms, TheListingsReportsAreDrawnOnceAndKeepThePlayersPlaceAndChoice)
{
    ZVInstallPlayWiringOnline(*ui);
    int posted = 0;
    // This handler both counts and delivers the redraws. The message parameters carry the event
    // and its data as pointers; the event is processed first and its reference dropped afterwards,
    // because it may not outlive that.
    ui->RegisterHandler(kzvuiExecuteEvent, [&posted](ZVUserInterface&, const ZVUIMessage& message) {
        auto* event = reinterpret_cast<UIEvent*>(message.mParameter1);
        // A message without an event is neither counted nor run.
        if (event == nullptr) return;
        ++posted;
        event->ProcessEvent(nullptr, reinterpret_cast<UIEntity*>(message.mParameter2));
        event->Dereference();
    });
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    auto* games = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyGameList));
    ASSERT_NE(games, nullptr);
    // Whatever opening the lobby has posted must not count towards the redraws measured below.
    posted = 0;
    constexpr int kGames = 300; // more than the list shows at once
    WithOnline([](ZVGameSpy& g) {
        // Adding 100 keeps each name at three digits, so text order equals number order: "game
        // 101" to "game 400". Game i stands on row i - 1, which the row numbers below rely on.
        for (int i = 1; i <= kGames; ++i) g.OnListedGame(0, Game(i, ("game " + std::to_string(100 + i)).c_str(), "1"));
    });
    Cycles(2);
    EXPECT_EQ(posted, 1) << "one redraw for the reports before the interface's turn";
    ASSERT_EQ(games->GetLineCount(), unsigned(kGames));
    ASSERT_GT(games->GetLineCount(), games->GetNumberLinesDisplayed());
    // Later reports are drawn again.
    WithOnline([](ZVGameSpy& g) { g.OnListedGame(1, Game(3, "game 103", "4")); });
    Cycles(2);
    EXPECT_EQ(posted, 2);
    // The report with 1 as its first argument changed the game already listed under id 3, on row
    // 2, and added no line.
    EXPECT_EQ(Shown(Lines(lobby, kzvLobbyGameList)[2]), "game 103 4/8");

    // Scrolled down to the 30th game, which is selected: a report about
    // another game leaves both where they are.
    games->SetStartingDisplayLine(29);
    // Row 29 is the game with id 30, "game 130". It has one player, so the later sort by players
    // has to move it.
    games->ChangeSelectionIndex(29, false, false);
    WithOnline([](ZVGameSpy& g) { g.OnListedGame(1, Game(50, "game 150", "6")); });
    Cycles(2);
    EXPECT_EQ(games->GetDisplayLine(), 29u);
    unsigned long row = 0;
    // GetCurrentSelection returns 0 when there is a selection and something else when there is
    // none, as the end of this test shows.
    ASSERT_EQ(games->GetCurrentSelection(row), 0);
    EXPECT_EQ(row, 29u);
    // The changed game has id 50 and so stands on row 49. Its new count shows that the list really
    // was redrawn while the scroll position and selection held.
    EXPECT_EQ(Shown(Lines(lobby, kzvLobbyGameList)[49]), "game 150 6/8");

    // Sorted by players, most first: the chosen game (one player) moves
    // down past the two with more, and the selection with it; the player
    // joins what was chosen.
    Trigger(lobby, kzvLobbyFirstSortButton + 1, kzvTriggerReleased);
    std::vector<std::string> lines = Lines(lobby, kzvLobbyGameList);
    ASSERT_EQ(lines.size(), size_t(kGames));
    EXPECT_EQ(Shown(lines[0]), "game 150 6/8");
    EXPECT_EQ(Shown(lines[1]), "game 103 4/8");
    ASSERT_EQ(games->GetCurrentSelection(row), 0);
    // With 6 and 4 players on top, the 298 games with one player follow in reversed name order. Of
    // these, 269 have names above "game 130", so it lands on row 2 + 269 = 271. The test takes the
    // row from the list box and checks the game there.
    EXPECT_EQ(Shown(lines[row]), "game 130 1/8");
    // Rows of the list box and entries of GameList must match one for one, because joining takes
    // the game by its row.
    WithOnline([row](ZVGameSpy& g) { EXPECT_EQ(g.GameList()[row].id, 30); });
    // The chosen game goes from the listing: so does the selection.
    WithOnline([](ZVGameSpy& g) { g.OnListedGame(2, Game(30, "game 130", "1")); });
    Cycles(2);
    EXPECT_EQ(games->GetLineCount(), unsigned(kGames - 1));
    // With its game gone, the selection must not fall to the game that moved up into the row, or
    // the player would join one that was not chosen.
    EXPECT_NE(games->GetCurrentSelection(row), 0);
    ZVRemovePlayWiringOnline();
}

TEST(OnlineLobbyGames, EachColumnComparesItsKindOfKey)
{
    // This runs the static sort on plain records, with no forms or online object. The ping values
    // are chosen so that number order and text order differ.
    std::vector<ZVGameSpyListedGame> games(3);
    const char* names[] = {"b", "A", "c"};
    const char* pings[] = {"-5", "10", "3"};
    for (int i = 0; i < 3; ++i) games[size_t(i)].keys = {{"hostname", names[i]}, {"zvgameping", pings[i]}, {"numplayers", "1"}};
    // The last argument asks for ascending order. Signed numbers give -5, 3, 10, which is b, c, A.
    // Compared as text, "10" would come before "3" and c would be last; as unsigned numbers, -5
    // would not be first.
    ZVGameSpy::SortListedGames(games, 2, true);
    EXPECT_EQ(games[0].Key("hostname"), "b") << "the ping is signed";
    EXPECT_EQ(games[2].Key("hostname"), "A");
    ZVGameSpy::SortListedGames(games, 0, true);
    EXPECT_EQ(games[0].Key("hostname"), "A") << "names in lower case";
    EXPECT_EQ(games[1].Key("hostname"), "b");
}

TEST_F(OnlineLobbyForms, ThePopUpMenuFollowsTheModeAndTheLineUnderTheMouse)
{
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    auto* players = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyPlayerList));
    ASSERT_NE(players, nullptr);
    const GERectangle& area = players->GetRectangle();
    // Ann is the player's own nick. Bob's nick contains what looks like colour markup, so a mix-up
    // between the nick as stored and the nick as drawn becomes visible.
    WithOnline([](ZVGameSpy& g) {
        g.SetGroupRoom(1, "#vg-1");
        g.SetRoomMembers({{"Ann", 1, false}, {"Bob/r255#", 2, false}});
        g.SetShowingBuddyList(true);
    });
    // Buddy mode below the last line: the first three lines grey.
    ZVUIEGSCLSEShowMode(true).ProcessEvent(lobby, nullptr);
    // No buddies have been reported, so a point just above the list's bottom edge lies on no line.
    // The menu event takes the line from the mouse position set here.
    lobby->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 5, area.GetBottom() - 3));
    ZVUIEGSCLSEBuddyListOpenEvent().ProcessEvent(lobby, nullptr);
    std::vector<std::string> menu = Lines(lobby, kzvLobbyPlayerMenu);
    ASSERT_EQ(menu.size(), 5u);
    // rfind with position 0 tests whether the line begins with the grey colour. These three lines
    // need a player under the mouse, while the last two work without one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menu[size_t(i)].rfind("/r75/g75/b75#", 0), 0u) << i;
    EXPECT_EQ(menu[3], static_cast<const char*>(ZVScreenText(34394)));
    EXPECT_EQ(ZVLobbyMenuName(), UWideString());
    auto* list = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyPlayerMenu));
    // Picking the grey first line must leave the lobby as the current form, since there is no
    // player to act on.
    list->ChangeSelectionIndex(0, false, false);
    Trigger(lobby, kzvLobbyPlayerMenu, kzvTriggerReleased);
    EXPECT_EQ(Current(), kzvFormOnlineLobby) << "a grey line does nothing";
    list->ChangeSelectionIndex(3, false, false);
    Trigger(lobby, kzvLobbyPlayerMenu, kzvTriggerReleased);
    // The form change takes effect on the interface's cycles, so the current form is read after
    // they have run.
    Cycles(4);
    EXPECT_EQ(Current(), kzvFormOnlineFindUser);
    manager->PopTo(lobby, false);
    Cycles(4);
    // The menu is opened again because the earlier pick went off to another form; the mouse is
    // still below the last line.
    ZVUIEGSCLSEBuddyListOpenEvent().ProcessEvent(lobby, nullptr);
    list->ChangeSelectionIndex(4, false, false);
    Trigger(lobby, kzvLobbyPlayerMenu, kzvTriggerReleased);
    Cycles(4);
    EXPECT_EQ(Current(), kzvFormOnlineReverseBuddies);
    manager->PopTo(lobby, false);
    Cycles(4);

    // Channel mode: one's own line has no menu; another's names the
    // record, not the line's markup.
    ZVUIEGSCLSEShowMode(false).ProcessEvent(lobby, nullptr);
    ASSERT_EQ(players->GetLineCount(), 2u);
    const float lineHeight = float(area.GetHeight()) / 20.0f;
    (void)lineHeight;
    // 99 is no row of this list, so the assertion after the search fails if no line is found.
    unsigned long line = 99;
    // Goes down the list one unit at a time until a point falls on row 0. The test thus needs no
    // row height of its own, and the mouse is left where the menu event will look.
    for (float y = area.GetTop() + 1; y < area.GetBottom(); y += 1.0f) {
        lobby->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 5, y));
        if (players->ComputeSelectionIndexFromYScreenPos(y, line) && line == 0) break;
    }
    ASSERT_EQ(line, 0u);
    ZVUIEGSCLSEBuddyListOpenEvent().ProcessEvent(lobby, nullptr);
    EXPECT_TRUE(Lines(lobby, kzvLobbyPlayerMenu).empty()) << "one's own line";
    // The same search for row 1, Bob's line. The variable still holds 0 from before, so a search
    // that finds nothing cannot pass the assertion below.
    for (float y = area.GetTop() + 1; y < area.GetBottom(); y += 1.0f) {
        lobby->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 5, y));
        if (players->ComputeSelectionIndexFromYScreenPos(y, line) && line == 1) break;
    }
    ASSERT_EQ(line, 1u);
    ZVUIEGSCLSEBuddyListOpenEvent().ProcessEvent(lobby, nullptr);
    // Another member's line offers two entries in channel mode, against five in buddy mode.
    EXPECT_EQ(Lines(lobby, kzvLobbyPlayerMenu).size(), 2u);
    EXPECT_EQ(std::string(static_cast<const char*>(ZVLobbyMenuName())), "Bob/r255#");
    // The double click opens the send form for the record's nick.
    players->ChangeSelectionIndex(1, false, false);
    Trigger(lobby, kzvLobbyPlayerList, kzvTriggerDoubleClick);
    Cycles(4);
    ASSERT_EQ(Current(), kzvFormOnlineSendMessage);
    // The title holds the nick with its slash doubled, so that it shows as "/r255#" and does not
    // turn the text red. The stored nick checked above keeps the single slash.
    EXPECT_NE(Text(manager->GetCurrentForm()->GetControl(kzvSendMessageTitle)).find("Bob//r255#"), std::string::npos);
}

TEST_F(OnlineLobbyForms, MovingAlongOneGameRowAsksForItsToolTipOnce)
{
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    WithOnline([](ZVGameSpy& g) {
        ZVGameSpyListedGame game = Game(1, "one", "1");
        // Replaces the tip from the helper with one whose player text, "...", is easy to recognise
        // in the help string.
        game.keys["zvtooltip"] = "Ann  ...";
        g.OnListedGame(0, game);
    });
    // No play wiring is installed here, so the sort event is what brings the new game into the
    // list box.
    ZVUIEGSCLSESort(kzvLobbyFirstSortButton).ProcessEvent(lobby, nullptr);
    auto* games = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyGameList));
    const GERectangle& area = games->GetRectangle();
    unsigned long row = 99;
    float y = area.GetTop() + 1;
    // y is declared outside the loop because the second mouse move uses the same height again.
    for (; y < area.GetBottom(); y += 1.0f) {
        lobby->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 5, y));
        if (games->ComputeSelectionIndexFromYScreenPos(y, row) && row == 0) break;
    }
    ASSERT_EQ(row, 0u);
    // The list's help string takes the part after the name, "...", while the full tip stays with
    // the online object.
    ZVUIEGSCLSEMouseMove().ProcessEvent(lobby, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(games->GetHelpString())), "...");
    // Without the game's texts at hand the first two lines are empty.
    WithOnline([](ZVGameSpy& g) { EXPECT_EQ(g.GameToolTip(), "\n\nAnn  ..."); });
    // A second move on the row asks nothing again.
    games->SetHelpString(UWideString("kept"));
    // Four units to the right on the same row. The marker "kept" would be overwritten if the event
    // asked for the tip again.
    lobby->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 9, y));
    ZVUIEGSCLSEMouseMove().ProcessEvent(lobby, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(games->GetHelpString())), "kept");
    // Below the rows: the tool-tip goes.
    lobby->UpdateMouseLocation(GE2DPoint(area.GetLeft() + 5, area.GetBottom() - 2));
    ZVUIEGSCLSEMouseMove().ProcessEvent(lobby, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(games->GetHelpString())), "");
    // The online object's tip is dropped together with the help string, so the next move onto a
    // row has to ask anew.
    WithOnline([](ZVGameSpy& g) { EXPECT_EQ(g.GameToolTip(), ""); });
}

TEST_F(OnlineLobbyForms, TheCreateGameFormOffersTheLastLimitAndSendsTheLowerCasePassword)
{
    struct Case {
        int32_t stored;
        const char* shown;
    };
    // 2 and 4 come back as stored; 0, 1 and 9 are no limits the form offers and fall back to 8.
    for (const Case& c : {Case{0, "8"}, Case{4, "4"}, Case{9, "8"}, Case{1, "8"}, Case{2, "2"}}) {
        SCOPED_TRACE(c.stored);
        // Must be set before the form opens, because the open event picks the line from it. PopAll
        // then makes each round a fresh opening.
        gRegistrySettings.mOnlineLastMaxPlayers = c.stored;
        manager->PopAll();
        UIForm* form = Open(kzvFormOnlineCreateGame, new ZVUIEGSCGPSEOpen);
        ASSERT_NE(form, nullptr);
        auto* combo = dynamic_cast<UIComboBox*>(form->GetControl(kzvCreateGameMaxPlayers));
        EXPECT_EQ(std::string(static_cast<const char*>(combo->GetShownText())), c.shown);
    }
    // The form from the last round is still open and is used for the rest of the test.
    UIForm* form = manager->GetCurrentForm();
    auto* check = dynamic_cast<UICheckBox*>(form->GetControl(kzvCreateGamePasswordCheck));
    // Check, type, uncheck, check: empty.
    check->SetChecked(true);
    // The box follows the check mark after the interface's cycles: display mode 1 while checked, 0
    // while not.
    Cycles(3);
    EXPECT_EQ(form->GetControl(kzvCreateGamePassword)->GetDisplayMode(), 1u);
    Type(form, kzvCreateGamePassword, "typed");
    check->SetChecked(false);
    Cycles(3);
    EXPECT_EQ(form->GetControl(kzvCreateGamePassword)->GetDisplayMode(), 0u);
    check->SetChecked(true);
    Cycles(3);
    // Unchecking has thrown the text away. If "typed" were still there, the next step would not
    // meet an empty password.
    EXPECT_EQ(BoxText(form, kzvCreateGamePassword), "");
    // Checked and empty: refused with its text.
    Type(form, kzvCreateGameName, "Game one");
    // A checked box with no password stops the game from being created, and the message form comes
    // up in its place.
    Trigger(form, kzvCreateGameCreate, kzvTriggerReleased);
    ASSERT_EQ(Current(), kzvFormOnlineMessage);
    EXPECT_EQ(Text(manager->GetCurrentForm()->GetControl(kzvOnlineMessageText)), static_cast<const char*>(ZVScreenText(34511)));
    manager->PopTo(form, false);
    Cycles(4);
    // Position 4 of the box gives a limit of 4 players. It differs from the 2 left by the last
    // round, so the values read below must come from this choice.
    dynamic_cast<UIComboBox*>(form->GetControl(kzvCreateGameMaxPlayers))->SetCurrentSelection(4);
    Type(form, kzvCreateGamePassword, "AbC");
    Trigger(form, kzvCreateGameCreate, kzvTriggerReleased);
    // Creating the game stores the limit, which the next opening of the form then offers.
    EXPECT_EQ(gRegistrySettings.mOnlineLastMaxPlayers, 4);
    WithOnline([](ZVGameSpy& g) {
        // Both this form and the password form turn the password to lower case, so "AbC" set by
        // the host and "ABC" typed by a player match.
        EXPECT_EQ(g.GamePassword(), "abc");
        EXPECT_EQ(g.MaxPlayers(), 4);
    });
}

TEST_F(OnlineLobbyForms, ThePasswordFormJoinsWithTheLowerCasePassword)
{
    // The form joins the selected server, so that has to be set before it opens.
    WithOnline([](ZVGameSpy& g) { g.SetSelectedServer(Game(3, "locked", "1")); });
    UIForm* form = Open(kzvFormOnlineGamePassword, new ZVUIEGSGPPSEOpen);
    ASSERT_NE(form, nullptr);
    // Only the first line counts: the text after the line break is dropped and the rest becomes
    // "abc".
    Type(form, kzvGamePasswordBox, "ABC\nsecond line");
    Trigger(form, kzvGamePasswordJoin, kzvTriggerReleased);
    WithOnline([](ZVGameSpy& g) { EXPECT_EQ(g.GamePassword(), "abc"); });
}

TEST(OnlineAutomatchPreferences, PositionsAndStoredValuesMatch)
{
    struct Case {
        int preference;
        int32_t value;
        unsigned long position;
    };
    // Each row is a preference number, a stored value and the box position it selects. A value
    // with no line of its own, such as 6 for preference 0, selects position 0. For preference 2
    // the values 2 and 3 both select position 2.
    const Case cases[] = {{0, 0, 0}, {0, 5, 3}, {0, 10, 4}, {0, 6, 0}, {1, 11, 5}, {1, 3, 0},
                          {2, 1, 1}, {2, 2, 2}, {2, 3, 2}, {2, 7, 0}, {4, 1, 1}, {4, 5, 0}};
    for (const Case& c : cases) EXPECT_EQ(ZVAutomatchPosition(c.preference, c.value), c.position) << c.preference << " " << c.value;
    // The way back is not an exact mirror: position 2 stores 3, although a stored 2 is also read
    // as position 2. A position past the end, such as 9, stores 0.
    EXPECT_EQ(ZVAutomatchValue(2, 2), 3);
    EXPECT_EQ(ZVAutomatchValue(1, 4), 9);
    EXPECT_EQ(ZVAutomatchValue(0, 9), 0);
    // Only the letters A to Z change; the bytes of the accented letter pass through as they are.
    EXPECT_EQ(ZVLowerPassword("AbC-Z9é"), "abc-z9é");
}

TEST_F(OnlineLobbyForms, TheThirdVariantLineStoresThreeAndShowsOnTheWaitingAndTheNextWelcomeForm)
{
    ZVRandomMap::SetMapTypes({ZVRandomMapType(UWideString("Plain"), 27000), ZVRandomMapType(UWideString("Hidden"), 0),
                              ZVRandomMapType(UWideString("Isles"), 27003)});
    // Set before the form opens, so that the epoch box starts on 1 and choosing 0 later is a real
    // change.
    WithOnline([](ZVGameSpy& g) { g.SetAutomatchPreference(4, 1); });
    UIForm* welcome = Open(kzvFormOnlineWelcome, new ZVUIEGSWSEOpen);
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(Selected(welcome, kzvWelcomeEpoch), 1u);
    auto* maps = dynamic_cast<UIComboBox*>(welcome->GetControl(kzvWelcomeMap));
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(maps->GetListBox()->GetLineCount(), 2u) << "only named types";
    // Position 2 of the variant box stores 3. The positions chosen next store other numbers as
    // well: 3 becomes 5 for the middle age box and 5 becomes 11 for the world war box.
    dynamic_cast<UIComboBox*>(welcome->GetControl(kzvWelcomeGameVariant))->SetCurrentSelection(2);
    dynamic_cast<UIComboBox*>(welcome->GetControl(kzvWelcomeMiddleAgeCiv))->SetCurrentSelection(3);
    dynamic_cast<UIComboBox*>(welcome->GetControl(kzvWelcomeWorldWarCiv))->SetCurrentSelection(5);
    maps->SetCurrentSelection(1);
    dynamic_cast<UIComboBox*>(welcome->GetControl(kzvWelcomeEpoch))->SetCurrentSelection(0);
    Trigger(welcome, kzvWelcomeStartAutomatch, kzvTriggerReleased);
    Cycles(4);
    ASSERT_EQ(Current(), kzvFormOnlineAutomatchWait);
    // The welcome form stays beneath the waiting form with its join button off, so the player
    // cannot join a room while a match is being sought.
    EXPECT_FALSE(welcome->GetControl(kzvWelcomeJoinButton)->GetEnabled());
    WithOnline([](ZVGameSpy& g) {
        EXPECT_EQ(g.AutomatchPreference(0), 5);
        EXPECT_EQ(g.AutomatchPreference(1), 11);
        EXPECT_EQ(g.AutomatchPreference(2), 3);
        EXPECT_EQ(g.AutomatchPreference(3), 2) << "the line's type, by its index among all types";
        EXPECT_EQ(g.AutomatchPreference(4), 0) << "exactly the epoch box's position";
    });
    UIForm* waiting = manager->GetCurrentForm();
    // The waiting labels are indexed by preference number, so label 2 is the variant and label 3
    // the map.
    EXPECT_EQ(Text(waiting->GetControl(kzvAutomatchWaitLabels[2])), static_cast<const char*>(ZVScreenText(34752)));
    EXPECT_EQ(Text(waiting->GetControl(kzvAutomatchWaitLabels[3])), "Isles");
    EXPECT_EQ(Text(waiting->GetControl(kzvAutomatchWaitLabels[0])), static_cast<const char*>(ZVScreenText(34676)));
    // Cancelling has to give the buttons back, or the welcome form would stay locked.
    Trigger(waiting, kzvAutomatchWaitCancel, kzvTriggerReleased);
    Cycles(4);
    ASSERT_EQ(Current(), kzvFormOnlineWelcome);
    EXPECT_TRUE(welcome->GetControl(kzvWelcomeJoinButton)->GetEnabled());
    EXPECT_TRUE(welcome->GetControl(kzvWelcomeStartAutomatch)->GetEnabled());
    manager->PopAll();
    Cycles(4);
    welcome = Open(kzvFormOnlineWelcome, new ZVUIEGSWSEOpen);
    EXPECT_EQ(Selected(welcome, kzvWelcomeGameVariant), 2u);
    EXPECT_EQ(Selected(welcome, kzvWelcomeMap), 1u);
    EXPECT_EQ(Selected(welcome, kzvWelcomeWorldWarCiv), 5u);

    // The map line of the stored type: a type without a name, one beyond
    // the types or a text id selects the first line.
    struct StoredMap {
        int32_t stored;
        unsigned long line;
    };
    const StoredMap storedMaps[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0}, {27003, 0}, {-1, 0}};
    for (const StoredMap& m : storedMaps) {
        manager->PopAll();
        Cycles(4);
        // The preference is written while no form is open, so the selection can come only from the
        // opening that follows.
        WithOnline([&](ZVGameSpy& g) { g.SetAutomatchPreference(3, m.stored); });
        welcome = Open(kzvFormOnlineWelcome, new ZVUIEGSWSEOpen);
        EXPECT_EQ(Selected(welcome, kzvWelcomeMap), m.line) << m.stored;
    }
}

TEST_F(OnlineLobbyForms, TheModeButtonsShowTheChosenModeWhite)
{
    UIForm* welcome = Open(kzvFormOnlineWelcome, new ZVUIEGSWSEOpen);
    ASSERT_NE(welcome, nullptr);
    // Reads the colour of the button's default text. The index must name a button with a text
    // object, as nothing is checked on the way.
    auto colour = [](UIForm* form, unsigned long index) {
        return dynamic_cast<UIButton*>(form->GetControl(index))->GetTextObject()->GetDefaultText()->GetFgColor();
    };
    // A new online object starts in rooms mode, so that button is the white one at first.
    EXPECT_EQ(colour(welcome, kzvWelcomeRoomsMode), kzvOnlineChosenColour);
    EXPECT_EQ(colour(welcome, kzvWelcomeBuddiesMode), GEColor(0.29f, 0.29f, 0.29f));
    Trigger(welcome, kzvWelcomeBuddiesMode, kzvTriggerReleased);
    EXPECT_EQ(colour(welcome, kzvWelcomeBuddiesMode), kzvOnlineChosenColour);
    // The mode lives in the online object and not in the form, which is how it outlasts the PopAll
    // below and reaches the lobby.
    WithOnline([](ZVGameSpy& g) { EXPECT_TRUE(g.ShowingBuddyList()); });
    manager->PopAll();
    Cycles(4);
    // The chat lobby opens in the mode the player chose.
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    EXPECT_EQ(colour(lobby, kzvLobbyBuddiesMode), kzvOnlineChosenColour);
    EXPECT_EQ(colour(lobby, kzvLobbyRoomsMode), kzvOnlineOtherColour);
}

TEST_F(OnlineLobbyForms, AGuardedFormActivatedWithTheChatDownLeavesForTheMultiplayerScreen)
{
    UIForm* multiplayer = manager->GetFormByID(kzvFormMultiplayer);
    ASSERT_NE(multiplayer, nullptr);
    // Marks the chat as down while the online object still exists, which is the state the guard
    // looks for.
    WithOnline([](ZVGameSpy& g) { g.SetChatConnected(false); });
    bool closed = false;
    // Answers the close message by destroying the online object, so the test can tell both that
    // the message came and that the session is gone.
    ui->RegisterHandler(kzvuiCloseOnlineService, [&closed](ZVUserInterface&, const ZVUIMessage&) {
        closed = true;
        ZVGameSpy::Destroy();
    });
    // The guard is run directly on a form that was made in SetUp but not opened, so nothing except
    // the guard can have asked for the close.
    ZVUIEGSOnlineGuard().ProcessEvent(manager->GetFormByID(kzvFormOnlineCreateGame), nullptr);
    Cycles(4);
    EXPECT_TRUE(closed);
    // Acquire yields something false once the object is destroyed.
    EXPECT_FALSE(ZVGameSpy::Acquire());
}

} // namespace

namespace {

TEST_F(OnlineLobbyForms, TheGameChatsReplyAndSwitchCommands)
{
    std::string message;
    EXPECT_FALSE(ZVSendOnlineReply("/r hello", &message)) << "no one to reply to";
    // A buddy's message during a game, private messages shown there.
    ZVInstallPlayWiringOnline(*ui);
    // With a game running and buddy chat allowed, the buddy's message goes to the game's chat and
    // makes buddy 7 the one to reply to. Both settings must stand before the message arrives.
    ui->mGameRunning = true;
    gRegistrySettings.mOnlineAllowBuddyChat = true;
    WithOnline([](ZVGameSpy& g) {
        g.OnBuddyStatus(7, 1, "Online", "");
        g.OnBuddyMessage(7, 0, "hi", false);
    });
    // Put back before the reply commands are tried; the target has already been taken.
    ui->mGameRunning = false;
    ZVRemovePlayWiringOnline();
    // The prefix needs its space: "/rhello" is not a reply. With the space, either case is
    // accepted and the text after it is handed back for the chat to show.
    EXPECT_FALSE(ZVSendOnlineReply("/rhello", &message));
    EXPECT_TRUE(ZVSendOnlineReply("/R hello there", &message));
    EXPECT_EQ(message, "hello there");
    WithOnline([](ZVGameSpy& g) { EXPECT_EQ(g.ChatTargetProfile(), 7u); });

    // Start from a known setting, so each switch below can be checked by its result.
    gRegistrySettings.mOnlineAllowBuddyChat = false;
    // The switch has to be the whole line. Text after "/i" makes it ordinary chat, and the setting
    // stays as it was.
    EXPECT_FALSE(ZVToggleOnlineBuddyChat("/i word"));
    EXPECT_FALSE(gRegistrySettings.mOnlineAllowBuddyChat);
    EXPECT_TRUE(ZVToggleOnlineBuddyChat("/I"));
    EXPECT_TRUE(gRegistrySettings.mOnlineAllowBuddyChat);
    EXPECT_TRUE(ZVToggleOnlineBuddyChat("/i"));
    EXPECT_FALSE(gRegistrySettings.mOnlineAllowBuddyChat);
    ZVGameSpy::Destroy();
    // Without an online object the command is not taken, so the caller can send the line as chat.
    EXPECT_FALSE(ZVToggleOnlineBuddyChat("/i")) << "offline it is an ordinary line";
}

} // namespace

namespace {

TEST_F(OnlineLobbyForms, TheMenusEndTheOnlineSessionThroughTheUserInterface)
{
    ZVInstallPlayWiringOnline(*ui);
    ZVEndOnlineSession();
    // The session may be ended from a form's event that still uses the object, so the call asks
    // for the end and the next cycles carry it out.
    EXPECT_TRUE(ZVGameSpy::Acquire()) << "deleted on the interface's cycle, not inside the event";
    Cycles(4);
    EXPECT_FALSE(ZVGameSpy::Acquire());
    // A second request, with the session already gone, must pass without harm.
    ZVEndOnlineSession();
    Cycles(4);
    ZVRemovePlayWiringOnline();
}

} // namespace

namespace {

// A listed game's line: its columns, the ping's colours, the marks of its
// epoch and kind, the map's name.
TEST_F(OnlineLobbyForms, AGameLineShowsItsColumnsPingColoursMarksAndMap)
{
    // Type 0 carries text id 30151, so its name in the list must equal the screen text read into
    // plain below. Type 1 has no name.
    ZVRandomMap::SetMapTypes({ZVRandomMapType(UWideString("Plain"), 30151), ZVRandomMapType(UWideString("Hidden"), 0)});
    const std::string unknown = static_cast<const char*>(ZVScreenText(34338));
    const std::string plain = static_cast<const char*>(ZVScreenText(30151));
    // If this text were empty, the rows that expect an unknown map would match a line with no map
    // at all.
    ASSERT_FALSE(unknown.empty());
    struct Case {
        std::map<std::string, std::string> keys;
        const char* ping;  // the ping column from its colour on
        const char* marks; // the epoch's and the kind's mark names
        std::string map;
    };
    // The ping is green below 200, yellow from 200, orange from 400 and red from 600; each limit
    // is tried on both sides. -1 shows as "..." but -2 as a number. A missing epoch or kind counts
    // as the first one, and a value too high shows the Random mark. A missing map counts as type
    // 0; 1 has no name and 2 and -1 are no types, so they show the unknown text, while 30151 is
    // accepted as a text id.
    const Case cases[] = {
        {{}, "/r0/g255/b0#0", "Medieval Action", plain},  // map type 0
        {{{"zvgameping", "-1"}}, "/r0/g255/b0#...", "Medieval Action", plain},
        {{{"zvgameping", "199"}, {"zvgameepoch", "4"}, {"zvgametype", "3"}}, "/r0/g255/b0#199", "WWII DominionDeathmatch", plain},
        {{{"zvgameping", "200"}, {"zvgameepoch", "7"}, {"zvgametype", "9"}}, "/r255/g255/b0#200", "Random Random", plain},
        {{{"zvgameping", "399"}, {"zvgamemap", "0"}}, "/r255/g255/b0#399", "Medieval Action", plain},
        {{{"zvgameping", "400"}, {"zvgamemap", "1"}}, "/r255/g190/b0#400", "Medieval Action", unknown},
        {{{"zvgameping", "599"}, {"zvgamemap", "2"}}, "/r255/g190/b0#599", "Medieval Action", unknown},
        {{{"zvgameping", "600"}, {"zvgamemap", "30151"}}, "/r255/g0/b0#600", "Medieval Action", plain},
        {{{"zvgameping", "-2"}, {"zvgamemap", "-1"}}, "/r0/g255/b0#-2", "Medieval Action", unknown},
    };
    for (const Case& c : cases) {
        ZVGameSpyListedGame game;
        game.keys = c.keys;
        const std::string line = static_cast<const char*>(ZVOnlineGameLine(game));
        SCOPED_TRACE(line);
        const std::string marks = c.marks;
        // The two mark names are split at the space, as in "WWII DominionDeathmatch", and set into
        // the texture names below.
        const std::string epoch = marks.substr(0, marks.find(' ')), kind = marks.substr(marks.find(' ') + 1);
        // The whole line is compared, so a change to a column's position or width fails here.
        // These games have no name and no player keys, which gives an empty first column and
        // "1/0".
        EXPECT_EQ(line, "/co0#/al/cw34#/co34#/al/cw11#1/0/co45#/al/cw11#" + std::string(c.ping) +
                            "/fd/co56#/al/cw12#/t[textures\\but_xGamespy_" + epoch + "T]/co68#/al/cw10#/t[textures\\but_xGamespy_" +
                            kind + "T]/co78#/al/cw22#" + c.map);
    }
    // No map types known: no map has a name.
    ZVRandomMap::ClearMapTypes();
    const std::string none = static_cast<const char*>(ZVOnlineGameLine(ZVGameSpyListedGame()));
    // 15 is the length of the mark "/co78#/al/cw22#" that stands before the map's name.
    EXPECT_EQ(none.substr(none.size() - unknown.size() - 15), "/co78#/al/cw22#" + unknown) << none;
    // A protected game's lock, the name literally, the players its host lists.
    ZVGameSpyListedGame game = Game(1, "a/r255#b", "3");
    game.keys["password"] = "1";
    const std::string line = static_cast<const char*>(ZVOnlineGameLine(game));
    // The lock picture and two spaces come before the name. The slash in the name is doubled, so
    // its "/r255#" is shown and not obeyed.
    EXPECT_EQ(line.rfind("/co0#/al/cw34#/t[textures\\Password]  a//r255#b/co34#/al/cw11#3/8/co45#", 0), 0u) << line;
}

// The player lists: room members with buddies first and marked, buddies
// playing, online and offline with their marks and colours.
TEST_F(OnlineLobbyForms, ThePlayerListsMarkBuddiesAndTheirStates)
{
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    WithOnline([](ZVGameSpy& g) {
        // The members are given out of name order, and the buddies' states arrive in another order
        // again, so the lists below must do their own sorting.
        g.SetGroupRoom(1, "#vg-1");
        g.SetRoomMembers({{"Cy", 3, false}, {"Bo", 2, false}, {"Al", 1, false}});
        g.OnBuddyStatus(3, 2, "Playing", "");
        g.OnBuddyStatus(4, 0, "Offline", "");
        g.OnBuddyStatus(2, 1, "Online", "");
    });
    auto* players = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyPlayerList));
    // In room mode Bo and Cy come first as buddies, in name order, and Al follows without a mark.
    // Cy is playing but still gets the online mark, because this list tells buddies from others
    // and not their states.
    ZVFillOnlinePlayerList(players, false, 1);
    EXPECT_EQ(Lines(lobby, kzvLobbyPlayerList),
              (std::vector<std::string>{"/t[textures\\but_xGamespy_OnlineT]/r255/g255/b255#Bo",
                                        "/t[textures\\but_xGamespy_OnlineT]/r255/g255/b255#Cy", "/r255/g255/b255#Al"}));
    // Without a lobby the nicks are not known: "..." stands for each.
    ZVFillOnlinePlayerList(players, true, 1);
    // In buddy mode the order is by state: profile 3 playing, 2 online, 4 offline. The offline
    // line is also drawn in grey.
    EXPECT_EQ(Lines(lobby, kzvLobbyPlayerList),
              (std::vector<std::string>{"/t[textures\\but_xGamespy_ActionT]/r255/g255/b255#...",
                                        "/t[textures\\but_xGamespy_OnlineT]/r255/g255/b255#...",
                                        "/t[textures\\but_xGamespy_OfflineT]/r102/g102/b102#..."}));
}

// The player's own private line carries its mark off the welcome form; a
// buddy's dated line there shows the nick and date literally.
TEST_F(OnlineLobbyForms, OwnPrivateLinesAreMarkedOffTheWelcomeFormAndBuddyLinesDatedOnIt)
{
    const std::string mark = static_cast<const char*>(ZVLiteralText(ZVScreenText(34546)));
    // Searching for an empty text succeeds at position 0, so the check for the mark in the lobby
    // would pass without proving anything.
    ASSERT_FALSE(mark.empty());
    UIForm* lobby = Open(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
    ASSERT_NE(lobby, nullptr);
    // With the lobby open the line goes to the lobby's chat box, marked as the player's own.
    ZVShowWelcomePrivateLine({}, "to you");
    EXPECT_NE(Text(lobby->GetControl(kzvLobbyChatBox)).find(mark), std::string::npos);
    manager->PopAll();
    Cycles(4);
    UIForm* welcome = Open(kzvFormOnlineWelcome, new ZVUIEGSWSEOpen);
    ASSERT_NE(welcome, nullptr);
    ZVShowWelcomePrivateLine({}, "mine");
    ZVShowWelcomeDatedLine("Bo/b0#", "Sun Jan  3 21:46:05 2027", "hi /r0#");
    const std::string box = Text(welcome->GetControl(kzvWelcomeChatBox));
    EXPECT_EQ(box.find(mark), std::string::npos) << box;
    EXPECT_NE(box.find("mine"), std::string::npos) << box;
    // The slashes in the nick and the message are doubled, while the colours the line itself sets
    // keep a single slash. A buddy can therefore not recolour the chat box.
    EXPECT_NE(box.find("/r255/g255/b255#Bo//b0# [Sun Jan  3 21:46:05 2027]: /r255/g0/b0#hi //r0#"), std::string::npos) << box;
}

// With the game's texts, the tool-tip names the epoch and the kind.
TEST_F(OnlineLobbyForms, AGamesToolTipNamesItsEpochAndKindThenItsPlayers)
{
    ZVInstallPlayWiringOnline(*ui);
    auto text = [](long id) { return std::string(static_cast<const char*>(ZVScreenText(id))); };
    struct Case {
        const char* epoch;
        const char* type;
        const char* tip;
        std::string expected;
    };
    // Epochs 0, 1 and 4 take the text at 30150 plus the epoch; 5 and 9 share 30159. Kinds 2 and 3
    // are kinds 0 and 1 with the text 34752 added, and 4 shows "...". A tip that is missing or
    // empty becomes ".....".
    const Case cases[] = {
        {"0", "0", "Ann  0", text(30150) + "\n" + text(34750) + "\nAnn  0"},
        {"4", "1", nullptr, text(30154) + "\n" + text(34751) + "\n....."},
        {"5", "2", "", text(30159) + "\n" + text(34750) + " " + text(34752) + "\n....."},
        {"9", "3", "x", text(30159) + "\n" + text(34751) + " " + text(34752) + "\nx"},
        {"1", "4", "x", text(30151) + "\n...\nx"},
    };
    for (const Case& c : cases) {
        WithOnline([&](ZVGameSpy& g) {
            ZVGameSpyListedGame game;
            // Each round lists a game under the same id and builds the tip for row 0, so the new
            // keys must replace those of the round before.
            game.id = 1;
            game.keys = {{"zvgameepoch", c.epoch}, {"zvgametype", c.type}};
            // A null tip leaves the key out altogether, which is a different case from a key with
            // an empty text.
            if (c.tip != nullptr) game.keys["zvtooltip"] = c.tip;
            g.OnListedGame(0, game);
            g.BuildGameToolTip(0);
            EXPECT_EQ(g.GameToolTip(), c.expected) << c.epoch << " " << c.type;
        });
    }
    ZVRemovePlayWiringOnline();
}

} // namespace

#include "halvenmoor/shell/ZVCommandLine.h"

namespace {

// Hosting online keeps the nick as the player's name and leaves the
// command line's game behind; joining keeps the name only.
TEST_F(OnlineLobbyForms, AnOnlineGameKeepsTheNickAndAHostedOneIsNoLongerTheCommandLines)
{
    ZVInstallPlayWiringOnline(*ui);
    // Kept for the end of the test, since the settings outlive it. The checks in between are
    // EXPECTs, which do not end the test early, so the name is put back even when one fails.
    const UWideString name = gRegistrySettings.mPlayerName;
    EXPECT_EQ(ZVGetOnlineServices().Text(34379), static_cast<const char*>(ZVScreenText(34379)));
    // Both marks of a game started from the command line are set, so the test can see which of the
    // two calls below clears them.
    ZVSetCommandLineNetworkStart(true);
    manager->mStartedFromCommandLine = true;
    // The second argument tells a hosted game from a joined one. Joining changes the player's
    // name, braces included, and leaves both marks alone.
    ZVGetOnlineServices().OnOnlineGameStarting("Bob{2}", false);
    Cycles(4);
    EXPECT_EQ(std::string(static_cast<const char*>(gRegistrySettings.mPlayerName)), "Bob{2}");
    EXPECT_TRUE(ZVGetCommandLineNetworkStart()) << "a joined game";
    EXPECT_TRUE(manager->mStartedFromCommandLine);
    // Hosting replaces the command line's game, so both marks go; if they stayed, the hosted game
    // would still be taken for the one from the command line.
    ZVGetOnlineServices().OnOnlineGameStarting("Ann", true);
    Cycles(4);
    EXPECT_EQ(std::string(static_cast<const char*>(gRegistrySettings.mPlayerName)), "Ann");
    EXPECT_FALSE(ZVGetCommandLineNetworkStart());
    EXPECT_FALSE(manager->mStartedFromCommandLine);
    gRegistrySettings.mPlayerName = name;
    ZVRemovePlayWiringOnline();
}

} // namespace
