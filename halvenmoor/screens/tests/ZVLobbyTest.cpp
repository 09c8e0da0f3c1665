// The lobby's frame: start validation, the start with and without the
// countdown, a start that fails at the countdown's end, cancel, and the
// lobby's chat lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScreenFixture.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "platform/online/Automatch.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVUIFError.h"

namespace {

// Two players: slot 0 a human, slot 1 as given; the rest open.
ZVGameOptions Options(uint32_t second)
{
    ZVGameOptions options;
    for (auto& slot : options.mPlayerOptions) slot = ZVPlayerOptions();
    options.mGameKind = 0;
    options.mPlayerOptions[0].mPlayerType = 1;
    // The two players get different colours, so the colour rule stays quiet until a case sets them
    // equal.
    options.mPlayerOptions[0].mColor = 0;
    options.mPlayerOptions[1].mPlayerType = second;
    options.mPlayerOptions[1].mColor = 1;
    return options;
}

// Each case changes one valid setup and lists the string ids it expects. An empty list means that
// the game may start.
TEST(LobbyValidation, EachRuleRefusesWithItsString)
{
    struct Case {
        const char* label;
        std::function<void(ZVGameOptions&)> change;
        std::vector<long> refused;
    };
    const Case cases[] = {
        {"a human and a computer", [](ZVGameOptions&) {}, {}},
        {"alone in a network game",
         [](ZVGameOptions& o) {
             // Type 3 leaves the slot without a player, and mMultiplayer picks the network game's
             // reason, 10009. The next case is alone without the flag and gets 10063.
             o.mPlayerOptions[1].mPlayerType = 3;
             o.mMultiplayer = true;
         },
         {10009}},
        {"alone", [](ZVGameOptions& o) { o.mPlayerOptions[1].mPlayerType = 4; }, {10063}},
        {"computers only", [](ZVGameOptions& o) { o.mPlayerOptions[0].mPlayerType = 0; }, {10058}},
        {"two humans of one colour",
         [](ZVGameOptions& o) {
             // Equal colours are refused between humans. The case after this one gives a computer
             // the human's colour and passes.
             o.mPlayerOptions[1].mPlayerType = 1;
             o.mPlayerOptions[1].mColor = 0;
         },
         {10016}},
        {"a computer of the human's colour", [](ZVGameOptions& o) { o.mPlayerOptions[1].mColor = 0; }, {}},
        {"everyone on team 3",
         [](ZVGameOptions& o) {
             o.mPlayerOptions[0].mTeam = 3;
             o.mPlayerOptions[1].mTeam = 3;
             // Were this row counted, there would be two teams, 3 and 1, and the start would be
             // allowed.
             o.mPlayerOptions[2].mTeam = 1; // open: not counted
         },
         {30411}},
        {"everyone on team 5",
         [](ZVGameOptions& o) {
             // Sharing team 5 is not a common side, unlike sharing team 3, so this setup passes.
             o.mPlayerOptions[0].mTeam = 5;
             o.mPlayerOptions[1].mTeam = 5;
         },
         {}},
        {"teams 2 and 3",
         [](ZVGameOptions& o) {
             o.mPlayerOptions[0].mTeam = 2;
             o.mPlayerOptions[1].mTeam = 3;
         },
         {}},
        {"a human still receiving the file",
         [](ZVGameOptions& o) {
             // Type 2 counts as a human here, and its nonzero mTransientValue marks a transfer
             // under way. The later case with the same value on a computer is not refused.
             o.mPlayerOptions[1].mPlayerType = 2;
             o.mPlayerOptions[1].mTransientValue = 7;
             o.mPlayerOptions[2].mPlayerType = 0;
         },
         {10052}},
        {"a computer with a transfer handle", [](ZVGameOptions& o) { o.mPlayerOptions[1].mTransientValue = 7; }, {}},
    };
    for (const Case& c : cases) {
        // Adds the label to a failure's output, since the cases share one check.
        SCOPED_TRACE(c.label);
        // A fresh copy for each case, so that no change leaks into the next one.
        ZVGameOptions options = Options(0);
        c.change(options);
        // Compares the whole list, so a second, unexpected reason fails as well as a missing one.
        EXPECT_EQ(ZVLobbyCheckStart(options), c.refused);
    }
}

// For game kind 2 the decision comes from the checkLoadedGame service. Its result 0 means no
// objection, and another result is handed on as the reason, here -1.
TEST(LobbyValidation, LoadedGamesAreCheckedByTheirFile)
{
    ZVGameOptions options = Options(1);
    options.mGameKind = 2;
    options.mMapType = "t1.zvs";
    ZVGetLobbyServices().checkLoadedGame = [](int32_t kind, const UWideString& file, std::vector<UWideString>& why) {
        EXPECT_EQ(kind, 2);
        if (file == "t1.zvs") return 0L;
        why = {UWideString("Anna"), UWideString("Bert")};
        return -1L;
    };
    // The list of names is optional. This call leaves it out, and the one below passes it and gets
    // the two names back.
    EXPECT_TRUE(ZVLobbyCheckStart(options).empty());
    options.mMapType = "other.zvs";
    std::vector<UWideString> why;
    EXPECT_EQ(ZVLobbyCheckStart(options, &why), (std::vector<long>{-1}));
    EXPECT_EQ(why.size(), 2u);
    // A plain TEST has no TearDown, so the global services are put back here.
    ZVGetLobbyServices() = ZVLobbyServices();
}

// Runs the lobby form with a clock the test moves itself and with services that write into log.
// Lobby functions, messages and the form thus work together without a network, and a test reads
// the order of events from log.
class LobbyTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        // Each line holds an id, a tab and the text. The %d of 30534 takes the seconds, so a tick
        // of 5 becomes the chat line "Starting in 5".
        Start("language\t9\ncodepage\t65001\n30534\tStarting in %d\n30535\tStopped\n10016\tSame colour\n");
        // Has to agree with the initial value of now, from which Advance counts on.
        TMFixTimeForTesting(true, 1000);
        ZVLobbyClearChat();
        saved = gGameOptions;
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = Options(0);
            gGameOptions.mMultiplayer = true;
        }
        ZVLobbyServices& services = ZVGetLobbyServices();
        // Reads the member at each call, so a test can turn itself into a client after SetUp by
        // clearing host.
        services.isHost = [this] { return host; };
        // Both ways of sending end in Record, so log does not tell which one was used.
        services.send = [this](const ZVMessage& m) { Record(m); };
        services.sendGuaranteed = [this](const ZVMessage& m) { Record(m); };
        // A fixed seed, which makes the logged start predictable: "start 2 1234".
        services.drawSeed = [] { return 1234u; };
        services.hostLeaves = [this] { log.push_back("host leaves"); };
        services.clientLeaves = [this] { log.push_back("client leaves"); };
        menu = AddForm(kzvFormMultiplayer, 1);
        lobby = AddForm(kzvFormLobby, 280);
        for (unsigned long i : {1ul, 6ul, 8ul, kzvLobbyStart, kzvLobbyCancel}) AddButton(lobby, i);
        AddEditBox(lobby, kzvLobbyChatEdit);
        // The menu lies under the lobby, so leaving the lobby makes it the current form again. The
        // tests for Cancel tell staying from leaving by that.
        manager->Push(menu, false);
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        {
            ZVWriteHold hold(gGameOptions.GetLock());
            gGameOptions = saved;
        }
        // The service lambdas hold this fixture, so they go before it does.
        ZVGetLobbyServices() = ZVLobbyServices();
        // The countdown and the chat lines are kept outside the fixture. A test that ends in the
        // middle of a count would otherwise hand it to the next one.
        ZVLobbyStopCountdown();
        ZVLobbyClearChat();
        ScreenFixture::TearDown();
    }
    // Opens the lobby in the given role. The open event must be bound before the push, because
    // opening the form is what runs it.
    void Open(ZVUIELEActivate::Role role)
    {
        ZVBindFormOpenEvent(lobby, new ZVUIELEActivate(role));
        manager->Push(lobby, false);
        Cycles(2);
    }
    // Stands in for the network. It logs ticks, cancels and starts, and feeds a tick back into the
    // lobby as if it had been received. A cancel is just logged, so a test that needs its arrival
    // calls ZVLobbyCountdownCancelled itself.
    void Record(const ZVMessage& message)
    {
        if (auto* tick = dynamic_cast<const ZVMUpdateCountdownTimer*>(&message)) {
            log.push_back("tick " + std::to_string(tick->mSecondsLeft) + (tick->mFlag ? " first" : ""));
            // Every machine runs the tick, the host too.
            ZVLobbyCountdownTick(tick->mSecondsLeft, tick->mFlag != 0);
        } else if (dynamic_cast<const ZVMCancelCountdownTimer*>(&message) != nullptr) {
            log.push_back("cancel");
            cancels.push_back(true);
        } else if (auto* start = dynamic_cast<const ZVMStartLoading*>(&message)) {
            log.push_back("start " + std::to_string(start->mHumanPlayers) + " " + std::to_string(start->mRandomSeed));
        }
    }
    // Runs updates every 250 ms of the test clock.
    void Advance(uint32_t milliseconds)
    {
        // The clock moves before each cycle, so the update sees the new time. 6000 ms make 24
        // updates, and a length that is no multiple of 250 is rounded up: 300 would make two.
        for (uint32_t t = 0; t < milliseconds; t += 250) {
            now += 250;
            TMFixTimeForTesting(true, now);
            Cycles(1);
        }
    }
    // Presses a control of the lobby as the toolkit does.
    void Press(unsigned long index)
    {
        UIControl* control = lobby->GetControl(index);
        // These assertions leave Press but not the test that called it. The test goes on and then
        // fails at its own checks.
        ASSERT_NE(control, nullptr);
        UIEvent* event = control->GetTriggerEvent(kzvTriggerReleased);
        ASSERT_NE(event, nullptr) << index;
        // The event is queued with the manager and runs in the cycle that follows, not inside this
        // call.
        manager->AddEventToTrigger(event, lobby, control);
        Cycles(1);
    }
    int ErrorBoxes()
    {
        int boxes = 0;
        // Goes through the whole stack, because several boxes could lie on top of each other and
        // the current form would show just one of them.
        for (UIForm* form : manager->GetFormStack()) boxes += dynamic_cast<ZVUIFError*>(form) != nullptr ? 1 : 0;
        return boxes;
    }
    void CloseErrorBoxes()
    {
        while (auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm())) {
            box->GetOkButton()->ButtonUp();
            // The closed box needs these cycles to leave the stack. Without them the loop would
            // find the same box again.
            Cycles(3);
        }
    }

    ZVGameOptions saved;
    bool host = true;
    uint32_t now = 1000;
    UIForm* menu = nullptr;
    UIForm* lobby = nullptr;
    std::vector<std::string> log;
    // Gets one entry per cancel message. The tests use its size, not its values.
    std::vector<bool> cancels;
};

// With a single human there is nobody to wait for: the start is logged with no tick before it. The
// single-player role also hides the chat box and leaves the form without an update event.
TEST_F(LobbyTest, OneHumanAndAComputerStartAtOnce)
{
    Open(ZVUIELEActivate::kSinglePlayer);
    EXPECT_EQ(lobby->GetControl(kzvLobbyChatEdit)->GetDisplayMode(), 0u);
    EXPECT_EQ(lobby->GetFormUpdateEvent(), nullptr);
    Press(kzvLobbyStart);
    EXPECT_EQ(log, (std::vector<std::string>{"start 1 1234"}));
    EXPECT_FALSE(ZVLobbyIsCountdownRunning());
    // After the start has gone out, the lobby cannot start again, and Cancel can no longer be
    // pressed.
    EXPECT_EQ(lobby->GetControl(kzvLobbyStart)->GetDisplayMode(), 0u);
    EXPECT_FALSE(lobby->GetControl(kzvLobbyCancel)->GetEnabled());
}

TEST_F(LobbyTest, TwoHumansCountFiveSecondsDownThenStart)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mPlayerType = 2; // an observer counts as a human
        // The computer in slot 2 does not add to the human players, so the start below reports 2
        // for slots 0 and 1.
        gGameOptions.mPlayerOptions[2].mPlayerType = 0;
    }
    Open(ZVUIELEActivate::kHost);
    Press(kzvLobbyStart);
    EXPECT_TRUE(ZVLobbyIsCountdownRunning());
    // One second more than the count, so that the start after the last tick falls within it.
    Advance(6000);
    EXPECT_EQ(log, (std::vector<std::string>{"tick 5 first", "tick 4", "tick 3", "tick 2", "tick 1", "start 2 1234"}));
    EXPECT_FALSE(ZVLobbyIsCountdownRunning());
    const std::vector<std::string> lines = ZVLobbyGetChatLines();
    // The lines come from the ticks that Record feeds back, one for each second from 5 to 1.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "Starting in 5");
    EXPECT_EQ(lines.back(), "Starting in 1");
}

TEST_F(LobbyTest, AStartThatFailsAtTheCountdownsEndIsTriedOnce)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mPlayerType = 1;
    }
    Open(ZVUIELEActivate::kHost);
    Press(kzvLobbyStart);
    Advance(2000);
    {
        // A player takes the host's colour during the countdown.
        ZVWriteHold hold(gGameOptions.GetLock());
        // The start was valid when the button was pressed. Equal colours of two humans now make it
        // fail when it is checked again at the end of the count.
        gGameOptions.mPlayerOptions[1].mColor = 0;
    }
    // Runs far past the end of the count. If the failed start were tried again at each update,
    // more than one cancel or box would turn up.
    Advance(8000);
    EXPECT_EQ(cancels.size(), 1u);
    EXPECT_EQ(ErrorBoxes(), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start 2 1234"), 0);
    // The cancel reaches every machine: the host too shows it and may start again.
    ZVLobbyCountdownCancelled();
    // The line appears once the cancel has been handled, which also brings the Start button back.
    EXPECT_EQ(ZVLobbyGetChatLines().back(), "Stopped");
    EXPECT_EQ(lobby->GetControl(kzvLobbyStart)->GetDisplayMode(), 1u);
    CloseErrorBoxes();
}

// An automatch game whose seats are all taken starts by itself: once the
// online game's match key is known (or after five seconds without it) and
// nothing forbids the start, through the countdown every machine shows. A
// reason not to start shows no box: the start waits for it to go. Without
// the match it is forgotten.
TEST_F(LobbyTest, AFullAutomatchGameStartsByItselfOnceItMay)
{
    char folder[] = "/tmp/lobby-automatch-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    setenv("CORVANE_REGISTRY_DIR", folder, 1);
    ZVGameSpySettings settings;
    settings.ignoreListKey = "Software\\Test\\Lobby Ignorees";
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mPlayerType = 1;
        // Gives the start a reason to wait, which the test takes away later by setting colour 1.
        gGameOptions.mPlayerOptions[1].mColor = 0;  // the host's colour
    }
    Open(ZVUIELEActivate::kHost);
    // No match: the start is dropped.
    ZVLobbyStartWhenReady();
    // Longer than the five seconds a start waits for the match key, so the wait cannot be what
    // keeps log empty.
    Advance(6000);
    EXPECT_FALSE(ZVLobbyStartsWhenReady());
    EXPECT_TRUE(log.empty());

    {
        // The access is kept inside this block and ends before the clock moves on, while the
        // service itself stays until Destroy.
        ZVGameSpy::Access online = ZVGameSpy::Create(settings);
        ASSERT_TRUE(online);
        online->OnAutomatchStatus(platform::online::kAutomatchReady);
    }
    ZVLobbyStartWhenReady();
    // The five seconds without a key are over after this, so the shared colour alone holds the
    // start back. Pressing Start in this state would bring up a box, but here none may appear.
    Advance(6000);
    EXPECT_TRUE(ZVLobbyStartsWhenReady()) << "two of one colour: it waits";
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ErrorBoxes(), 0);
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mColor = 1;
    }
    // Leaves room for the five ticks and the start that follows them. The order in log shows that
    // the automatic start takes the same way as the button.
    Advance(7000);
    EXPECT_FALSE(ZVLobbyStartsWhenReady());
    EXPECT_EQ(log, (std::vector<std::string>{"tick 5 first", "tick 4", "tick 3", "tick 2", "tick 1", "start 2 1234"}));
    EXPECT_EQ(lobby->GetControl(kzvLobbyStart)->GetDisplayMode(), 0u);
    // The service goes before its folder and the variable that names it.
    ZVGameSpy::Destroy();
    unsetenv("CORVANE_REGISTRY_DIR");
    std::filesystem::remove_all(folder);
}

TEST_F(LobbyTest, CancelDuringTheCountdownStopsItAndKeepsTheLobby)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[1].mPlayerType = 1;
    }
    Open(ZVUIELEActivate::kHost);
    Press(kzvLobbyStart);
    // Stops in the middle of the count, with about four seconds still to run.
    Advance(1000);
    Press(kzvLobbyCancel);
    EXPECT_FALSE(ZVLobbyIsCountdownRunning());
    EXPECT_EQ(cancels.size(), 1u);
    EXPECT_EQ(ZVLobbyGetChatLines().back(), "Stopped");
    // Longer than what was left of the count, so a start that was still pending would show up in
    // log.
    Advance(6000);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start 2 1234"), 0);
    EXPECT_EQ(manager->GetCurrentForm(), lobby);
}

TEST_F(LobbyTest, AClientFreezesOnTheFirstTickAndLeavesOnCancel)
{
    // Cleared before Open, because the activation may already ask isHost.
    host = false;
    Open(ZVUIELEActivate::kClient);
    EXPECT_EQ(lobby->GetControl(kzvLobbyStart)->GetDisplayMode(), 0u);
    // The first tick arrives from the host. Here the call stands in for the message, and the flag
    // marks it as the one that begins the count.
    ZVLobbyCountdownTick(5, true);
    EXPECT_TRUE(ZVLobbyIsCountdownRunning());
    // The cancel message reaches the interface thread as a post.
    ZVRegisterLobbyHandlers(*ui);
    // The post carries the seconds left, 4, and a 0 because it is not the first tick.
    ui->Post(kzvuiLobbyCountdownTick, 4, 0);
    Cycles(1);
    EXPECT_EQ(ZVLobbyGetChatLines().back(), "Starting in 4");
    // Its Cancel stops the countdown for everyone and stays.
    Press(kzvLobbyCancel);
    EXPECT_FALSE(ZVLobbyIsCountdownRunning());
    // The client sends the cancel message itself, and its own count has already stopped without
    // waiting for an answer.
    EXPECT_EQ(cancels.size(), 1u);
    EXPECT_EQ(manager->GetCurrentForm(), lobby);
    // Without a countdown it leaves the session and the lobby.
    Press(kzvLobbyCancel);
    Cycles(2);
    EXPECT_EQ(log.back(), "client leaves");
    // The same button leaves the lobby this time, since no countdown is running any more.
    EXPECT_EQ(manager->GetCurrentForm(), menu);
}

TEST_F(LobbyTest, ACommandLineGameQuitsOnCancel)
{
    // With this flag, Cancel ends in the kzvuiQuit message instead of just going back to the menu.
    manager->mStartedFromCommandLine = true;
    bool quit = false;
    ui->RegisterHandler(kzvuiQuit, [&](ZVUserInterface&, const ZVUIMessage&) { quit = true; });
    Open(ZVUIELEActivate::kHost);
    Press(kzvLobbyCancel);
    Cycles(2);
    EXPECT_TRUE(quit);
    // The session is still left first-hand by the host's service, exactly once, although the
    // program is about to quit.
    EXPECT_EQ(log, (std::vector<std::string>{"host leaves"}));
}

TEST_F(LobbyTest, ChatLinesShowSlashesLiterallyAndKeepTheNewestForty)
{
    const float white[3] = {1.0f, 1.0f, 1.0f};
    // The label contains markup for its colour, so it cannot be escaped as a whole. The name is
    // made literal before it goes in, and the text after it is escaped by ZVLobbyAddChatLine.
    ZVLobbyAddChatLine(ZVLobbyChatLabel(ZVLiteralText("An/na"), white).c_str(), "/t[x] hello");
    EXPECT_EQ(ZVLobbyGetChatLines().back(), "/r255/g255/b255#An//na: //t[x] hello");
    // With the greeting above there are 42 lines for 40 places. The two oldest, the greeting and
    // "0", drop out, which leaves 1 to 40.
    for (int i = 0; i < 41; ++i) ZVLobbyAddChatLine("", std::to_string(i).c_str());
    const std::vector<std::string> lines = ZVLobbyGetChatLines();
    ASSERT_EQ(lines.size(), kzvLobbyChatLimit);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), "40");
}

} // namespace

namespace {

TEST_F(LobbyTest, TheChatLineGoesToEveryMachineAndShowsHereLiterally)
{
    {
        ZVWriteHold hold(gGameOptions.GetLock());
        gGameOptions.mPlayerOptions[0].mPlayerName = "A/nna";
        // Marks slot 0 as the row of this machine, whose name goes out as the sender.
        gGameOptions.mPlayerOptions[0].mLocalFlag = 1;
    }
    std::vector<std::string> chats;
    ZVGetLobbyServices().sendGuaranteed = [&](const ZVMessage& m) {
        if (auto* chat = dynamic_cast<const ZVMChat*>(&m))
            chats.push_back(std::string(chat->mSenderName) + "|" + std::string(chat->mText));
    };
    Open(ZVUIELEActivate::kHost);
    auto* box = static_cast<UIEditBox*>(lobby->GetControl(kzvLobbyChatEdit));
    box->SetText(UWideString("/t[x] hi"));
    // Put there by the activation in Open. The test binds no event to the box itself.
    UIEvent* chat = box->GetTriggerEvent(kzvTriggerEnter);
    ASSERT_NE(chat, nullptr);
    chat->ProcessEvent(lobby, box);
    ASSERT_EQ(chats.size(), 1u);
    // The message carries name and text unescaped, and the slashes are doubled when a line is
    // shown. Escaping before sending as well would double them twice.
    EXPECT_EQ(chats[0], "A/nna|/t[x] hi") << "the name as it is, no label";
    EXPECT_EQ(ZVLobbyGetChatLines().back(), "/r255/g255/b255#A//nna: //t[x] hi");
    EXPECT_EQ(std::string(box->GetText(0)), "");
    // The box was emptied by the first send, so running the same event again covers the empty
    // line.
    chat->ProcessEvent(lobby, box); // an empty line sends nothing
    EXPECT_EQ(chats.size(), 1u);
}

} // namespace

#include "halvenmoor/screens/ZVUILobbyOptions.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"

namespace {

// The lobby's map-type button opens the random-map type form over it, with
// the form's open event that lays the types out.
class LobbyMapTypeTest : public ScreenFixture {};

TEST_F(LobbyMapTypeTest, TheMapTypeButtonOpensTheRandomMapTypeForm)
{
    UIForm* lobby = AddForm(kzvFormLobby, 200);
    UIForm* picker = AddForm(kzvFormRandomMapType, 40);
    AddButton(lobby, 179);
    manager->Push(lobby, false);
    Cycles(1);
    // Binds the option controls directly, without running an activation event first.
    ZVLobbyBindOptionEvents(lobby);
    UIEvent* open = lobby->GetControl(179)->GetTriggerEvent(kzvTriggerReleased);
    ASSERT_NE(open, nullptr);
    open->ProcessEvent(lobby, lobby->GetControl(179));
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), picker);
    // The test gives the picker no open event, so finding one shows that the button's event has
    // installed it.
    EXPECT_NE(dynamic_cast<ZVUIERMEOpenRandomMapForm*>(picker->GetFormOpenEvent()), nullptr);
}

} // namespace
