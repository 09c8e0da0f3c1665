// The main and single-player screens driven through the interface loop:
// the main screen's open, the single-player screen and the start of a
// random-map game against the computer.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/screens/ZVUISinglePlayer.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/screens/ZVScreenEvents.h"

namespace {

// Builds bare main, single-player and lobby forms that hold just the controls these tests touch,
// then fires events by form and id and runs the loop with Cycles so that queued work is done
// before the checks. Tests replace callbacks in the shared screen services to see a game hosted or
// a session ended, and read the other results from the registry settings, the game options and the
// manager's current form. The player name is global, so it is copied before each test and put back
// afterwards.
class FrontEndTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        savedName = gRegistrySettings.mPlayerName;
        main = AddForm(kzvFormCommandLineStart);
        AddLabel(main, kzvMainVersionLabel);
        credits = AddButton(main, kzvMainCreditsButton);
        AddButton(main, kzvMainExtraButton);
        single = AddForm(kzvFormSinglePlayer);
        nameBox = AddEditBox(single, kzvSinglePlayerNameBox);
        AddButton(single, 2);
        lobby = AddForm(kzvFormLobby);
        // The main form has to be on the stack before a test begins: going back from the
        // single-player screen is expected to end on it.
        manager->Push(main, false);
        Cycles(1);
    }
    void TearDown() override
    {
        gRegistrySettings.mPlayerName = savedName;
        ScreenFixture::TearDown();
    }

    UWideString savedName;
    UIForm* main = nullptr;
    UIForm* single = nullptr;
    UIForm* lobby = nullptr;
    UIButton* credits = nullptr;
    UIEditBox* nameBox = nullptr;
};

TEST_F(FrontEndTest, MainScreenOpenShowsTheVersionBindsCreditsAddsDumpKeysAndFreesTheEditorForm)
{
    // Planted so that the open event has an editor form to release. The test does not delete it
    // itself and only checks that the manager's pointer is null afterwards.
    manager->mEditorForm = new UIForm(1, 1, manager, 24, false);
    ZVServer::SetVersionText("2.5 test");
    // Starts at 0 so that the 1 read below can only come from the open event.
    credits->SetDisplayMode(0);
    UIEvent* open = manager->CreateFormEvent(1);
    ASSERT_NE(open, nullptr);
    open->ProcessEvent(main, nullptr);
    // The test holds a reference to the created event and gives it up once the event has been
    // processed directly, without the loop.
    open->Dereference();
    EXPECT_EQ(credits->GetDisplayMode(), 1u);
    ASSERT_NE(credits->GetTriggerEvent(kzvTriggerReleased), nullptr);
    EXPECT_NE(dynamic_cast<ZVUIEMSEInGameCredits*>(credits->GetTriggerEvent(kzvTriggerReleased)), nullptr);
    EXPECT_EQ(LabelText(main->GetControl(kzvMainVersionLabel)), "2.5 test");
    // The version text is static, so it is set again here to keep "2.5 test" from reaching later
    // tests.
    ZVServer::SetVersionText("v1.0");
    EXPECT_EQ(main->GetHotKeyCount(0), 2u);
    EXPECT_EQ(manager->mEditorForm, nullptr);
}

TEST_F(FrontEndTest, ExitPostsTheQuitEvenWithAnOnlineSessionWhichEndsAfterwards)
{
    std::vector<std::string> order;
    // GetQuit is read at the moment the session ends. The expected "ended" means that the flag was
    // still false then, and the quit handler adds its own entry second, when the loop delivers the
    // message.
    ZVGetScreenServices().endOnlineSession = [&] {
        // The quit is already queued when the session ends.
        order.push_back(ui->GetQuit() ? "ended after quit" : "ended");
    };
    ui->RegisterHandler(kzvuiQuit, [&](ZVUserInterface&, const ZVUIMessage&) { order.push_back("quit"); });
    Fire(main, 31);
    Cycles(3);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "ended");
    EXPECT_EQ(order[1], "quit");
}

TEST_F(FrontEndTest, SinglePlayerOpensWithTheSavedNameAndBackReturnsToTheMainScreen)
{
    gRegistrySettings.mPlayerName = "Anna";
    // Set to true so that the false checked below proves that opening the single-player screen
    // clears it.
    manager->mInEditor = true;
    int ended = 0;
    ZVGetScreenServices().endOnlineSession = [&] { ++ended; };
    Fire(main, 28);
    Cycles(3);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(manager->mInEditor);
    EXPECT_EQ(manager->GetCurrentForm(), single);
    UWideString name;
    nameBox->GetAllText(name);
    EXPECT_EQ(std::string(name), "Anna");
    // The name typed is kept when the screen closes.
    nameBox->SetText(UWideString("Bert"));
    // Nothing has stored "Bert" yet at this point. The name reaches the registry settings through
    // the back event and the cycles that follow it.
    Fire(single, 39);
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), main);
    EXPECT_EQ(std::string(gRegistrySettings.mPlayerName), "Bert");
}

TEST_F(FrontEndTest, RandomMapFillsTheTableAndAsksTheHostForTheLocalPlayersPlace)
{
    struct Case {
        const char* typed;
        const char* player;
        const char* stored; // the settings' name afterwards
    };
    // The second case separates the name played from the name stored: with nothing typed, the host
    // and slot 0 get "text 20552" while the settings keep "Saved".
    const Case cases[] = {
        {"Anna", "Anna", "Anna"},
        {"", "text 20552", "Saved"}, // an empty box plays under the default name, not stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset for each case, as the first one leaves "Anna" in the settings and the second must
        // find "Saved" untouched.
        gRegistrySettings.mPlayerName = "Saved";
        std::vector<std::string> hosted;
        // Returning true reports a started host. The name is copied into a std::string, so the
        // checks do not depend on the argument after the call.
        ZVGetScreenServices().hostLocalGame = [&](const UWideString& name) {
            hosted.push_back(static_cast<const char*>(name));
            return true;
        };
        // Both options start as the opposite of what the start must leave, so neither check can
        // pass on an old value.
        gGameOptions.mMultiplayer = true;
        gGameOptions.mCheatCodes = false;
        manager->Push(single, false);
        Cycles(1);
        nameBox->SetText(UWideString(c.typed));
        Fire(single, 40);
        Cycles(2);
        ASSERT_EQ(hosted.size(), 1u);
        EXPECT_EQ(hosted[0], c.player);
        // Starting also changes the lobby form's open event, which decides what the lobby does
        // when it is shown.
        EXPECT_NE(dynamic_cast<ZVUIELEActivate*>(lobby->GetFormOpenEvent()), nullptr);
        EXPECT_EQ(std::string(gRegistrySettings.mPlayerName), c.stored);
        EXPECT_FALSE(single->GetControl(2)->GetEnabled());
        {
            // The options are read under their lock, and the block ends the hold before the forms
            // are popped and the loop runs again.
            ZVReadHold hold(gGameOptions.GetLock());
            EXPECT_FALSE(gGameOptions.mMultiplayer);
            EXPECT_TRUE(gGameOptions.mCheatCodes);
            const auto& players = gGameOptions.mPlayerOptions;
            EXPECT_EQ(players[0].mPlayerType, 1u);
            EXPECT_EQ(std::string(players[0].mPlayerName), c.player);
            EXPECT_EQ(players[0].mLocalFlag, 1);
            EXPECT_EQ(players[0].mKind5Flag, 1);
            EXPECT_EQ(players[1].mPlayerType, 0u);
            EXPECT_EQ(std::string(players[1].mPlayerName), "text 30241");
            EXPECT_EQ(players[1].mColor, 1u);
            EXPECT_EQ(players[1].mLocalFlag, 0);
            // Every slot is copied into the entry of its own number.
            for (uint32_t slot = 0; slot < kzvMaxPlayers; ++slot) {
                // The slots end up as type 1 for the local player, type 0 for slot 1 and type 3
                // from slot 2 on, each with its own number as its entry value.
                EXPECT_EQ(players[slot].mEntryValue, slot);
                if (slot >= 2) {
                    EXPECT_EQ(players[slot].mPlayerType, 3u);
                }
            }
        }
        // Empties the stack so that the next case pushes the single-player form afresh.
        manager->PopAll();
        Cycles(1);
    }
}

TEST_F(FrontEndTest, AnInvalidNameIsShownAndNothingStarts)
{
    bool hosted = false;
    ZVGetScreenServices().hostLocalGame = [&](const UWideString&) { return hosted = true; };
    // A start would write 0 into slot 1, as the random-map test shows, so a remaining 4 proves
    // that the table was not filled.
    gGameOptions.mPlayerOptions[1].mPlayerType = 4;
    manager->Push(single, false);
    Cycles(1);
    // The leading space is what makes this name invalid; "Anna" without it starts a game in the
    // test above.
    nameBox->SetText(UWideString(" Anna"));
    Fire(single, 40);
    Cycles(3);
    EXPECT_FALSE(hosted);
    EXPECT_EQ(gGameOptions.mPlayerOptions[1].mPlayerType, 4u);
    EXPECT_TRUE(single->GetControl(2)->GetEnabled());
    // The message box is up with the reason.
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), single);
}

// A local host that could not open its port (another program holds it)
// is said in a box, and the screen stays usable to try again.
TEST_F(FrontEndTest, AHostThatCouldNotStartIsSaidAndTheScreenStaysUsable)
{
    int tries = 0;
    ZVGetScreenServices().hostLocalGame = [&](const UWideString&) {
        ++tries;
        // False is the host's report of failure. Control 2 must then be enabled, whereas after a
        // successful start it stays disabled.
        return false;
    };
    manager->Push(single, false);
    Cycles(1);
    nameBox->SetText(UWideString("Anna"));
    Fire(single, 40);
    Cycles(3);
    // One press makes one attempt: further cycles of the loop do not try again.
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(single->GetControl(2)->GetEnabled());
    auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(box->GetMessage())),
              std::string(static_cast<const char*>(ZVScreenText(kzvHostNotStartedText))));
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_EQ(manager->GetCurrentForm(), single);
}

} // namespace
