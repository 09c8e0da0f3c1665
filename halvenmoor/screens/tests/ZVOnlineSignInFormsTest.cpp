// The online sign-in forms as the built data set makes them: the log-on
// form's account rule and remembered password, the nickname form's choice,
// and the online message form (one at a time on top).
#include <gtest/gtest.h>

#include "BuiltFormsFixture.h"

#include <filesystem>
#include <string>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"

namespace {

// Drives the built sign-in forms with no lobby to answer, so the tests see what the forms and the
// online object do on this side alone. A test opens a form, sets texts, fires a button's trigger
// and runs some interface cycles, then looks at the current form, gRegistrySettings and the online
// object. That object is reached through static calls and outlives a form, so a test that signs in
// repeatedly destroys it and empties the form stack before each round. It is read and changed only
// under its own lock. The last test checks the account rule by itself, without any form.
class OnlineSignInForms : public BuiltFormsFixture {
protected:
    void SetUp() override
    {
        // mkdtemp writes the name it made over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/online-forms-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setenv("CORVANE_REGISTRY_DIR", folder.c_str(), 1);
        // A fatal assertion in a called function ends only that function. Without the wrapper
        // SetUp would go on after a failed load.
        ASSERT_NO_FATAL_FAILURE(LoadBuiltForms(
            {kzvFormMultiplayer, kzvFormOnlineLogon, kzvFormOnlineNickname, kzvFormOnlineMessage}, false, true));
        // No lobby answers there.
        gRegistrySettings.mOnlineLobbyAddress = "127.0.0.1:1";
    }
    void TearDown() override
    {
        ZVGameSpy::Destroy();
        // Closed message boxes go on the next cycles.
        manager->PopAll();
        Cycles(4);
        UnloadBuiltForms();
        unsetenv("CORVANE_REGISTRY_DIR");
        std::filesystem::remove_all(folder);
    }
    // The log-on form over the multiplayer screen, through its button.
    UIForm* OpenLogon()
    {
        UIForm* multiplayer = manager->GetFormByID(kzvFormMultiplayer);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_NE(multiplayer, nullptr);
        if (manager->GetCurrentForm() != multiplayer) {
            manager->Push(multiplayer, false);
            Cycles(2);
        }
        // Runs the event itself with no control as its source. The current form is read only after
        // the cycles, once the form change has had time to happen.
        ZVUIEMSOnlineService().ProcessEvent(multiplayer, nullptr);
        Cycles(4);
        return manager->GetCurrentForm();
    }
    static void Type(UIForm* form, unsigned long index, const char* text)
    {
        // The cast is not tested for null, so the index must name an edit box of the form. The
        // same holds for BoxText.
        dynamic_cast<UIEditBox*>(form->GetControl(index))->SetText(UWideString(text));
    }
    static std::string BoxText(UIForm* form, unsigned long index)
    {
        UWideString text;
        dynamic_cast<UIEditBox*>(form->GetControl(index))->GetAllText(text);
        return static_cast<const char*>(text);
    }
    std::string CurrentMessage()
    {
        // Gives an empty string when the top form is not a message box, so comparing with a screen
        // text also tells whether a box is up at all.
        auto* box = dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
        return box != nullptr ? std::string(static_cast<const char*>(box->GetMessage())) : std::string();
    }
    std::string folder;
};

TEST_F(OnlineSignInForms, AnAccountOfBlanksIsRefusedAndOneWithALetterGoesAsTyped)
{
    struct Case {
        const char* account;
        bool accepted;
    };
    const Case cases[] = {{"", false}, {"   \t", false}, {" a", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.account + "\"");
        // Each case starts without an online object. Otherwise the Acquire check of a refused
        // account could find the one an earlier case had made.
        ZVGameSpy::Destroy();
        manager->PopAll();
        UIForm* logon = OpenLogon();
        ASSERT_NE(logon, nullptr);
        ASSERT_EQ(logon->GetFormID(), kzvFormOnlineLogon);
        Type(logon, kzvLogonAccountBox, c.account);
        Type(logon, kzvLogonPasswordBox, " pw ");
        Trigger(logon, kzvLogonButton, kzvTriggerReleased);
        Cycles(4);
        if (!c.accepted) {
            EXPECT_EQ(CurrentMessage(), static_cast<const char*>(ZVScreenText(34637)));
            // Acquire yields a false access when there is no object, which shows that the refusal
            // comes before one is created.
            EXPECT_FALSE(ZVGameSpy::Acquire()) << "nothing is sent";
            EXPECT_TRUE(logon->GetControl(kzvLogonButton)->GetEnabled());
            continue;
        }
        EXPECT_EQ(CurrentMessage(), static_cast<const char*>(ZVScreenText(32873))) << "the progress box";
        EXPECT_FALSE(logon->GetControl(kzvLogonButton)->GetEnabled());
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        ASSERT_TRUE(online);
        // Declared after the access, so it is destroyed first and the mutex is released while the
        // access still holds the object.
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        EXPECT_EQ(online->LogonEmail(), " a");
        // The leading blank survives in the online object and in the settings: blanks alone are
        // refused, but nothing is trimmed.
        EXPECT_EQ(std::string(static_cast<const char*>(gRegistrySettings.mOnlineAccountName)), " a");
    }
}

TEST_F(OnlineSignInForms, ThePasswordIsRememberedOnlyWhenTheBoxIsChecked)
{
    // Checked comes first so that the unchecked round has a stored password to clear. The other
    // way round, an empty password could simply be one that was never set.
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "checked" : "unchecked");
        ZVGameSpy::Destroy();
        manager->PopAll();
        UIForm* logon = OpenLogon();
        ASSERT_NE(logon, nullptr);
        Type(logon, kzvLogonAccountBox, "ann@example.org");
        Type(logon, kzvLogonPasswordBox, "Secret 1");
        // Sets the box without running its event, so what is kept depends on what the log-on
        // button reads from it.
        dynamic_cast<UICheckBox*>(logon->GetControl(kzvLogonRememberCheck))->SetCheckedWithoutEventTrigger(remember);
        Trigger(logon, kzvLogonButton, kzvTriggerReleased);
        EXPECT_EQ(gRegistrySettings.mOnlineRememberPassword, remember);
        EXPECT_EQ(std::string(static_cast<const char*>(gRegistrySettings.mOnlinePassword)), remember ? "Secret 1" : "");
        // The form opened again shows what was kept.
        manager->PopAll();
        logon = OpenLogon();
        EXPECT_EQ(BoxText(logon, kzvLogonAccountBox), "ann@example.org");
        EXPECT_EQ(BoxText(logon, kzvLogonPasswordBox), remember ? "Secret 1" : "");
        EXPECT_EQ(dynamic_cast<UICheckBox*>(logon->GetControl(kzvLogonRememberCheck))->GetIsChecked(), remember);
    }
}

TEST_F(OnlineSignInForms, ChoosingWithoutANicknameSaysSoOnceAndLeavesTheButtonsUsable)
{
    {
        // The block ends the lock and the access before any form opens or any cycle runs.
        ZVGameSpy::Access online = ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings));
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        online->SetNicknames({"Ann", "Ann/r255#"});
    }
    UIForm* nicks = manager->GetFormByID(kzvFormOnlineNickname);
    ASSERT_NE(nicks, nullptr);
    ZVBindFormOpenEvent(nicks, new ZVUIEGSNSEOpen);
    manager->Push(nicks, false);
    Cycles(4);
    auto* list = dynamic_cast<UILBString*>(nicks->GetControl(kzvNicknameList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetLineCount(), 2u);
    list->ClearSelection();
    Trigger(nicks, kzvNicknameChooseButton, kzvTriggerReleased);
    Cycles(4);
    UIForm* message = manager->GetCurrentForm();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->GetFormID(), kzvFormOnlineMessage);
    EXPECT_EQ(Text(message->GetControl(kzvOnlineMessageText)), static_cast<const char*>(ZVScreenText(34638)));
    // A second message while one is on top is dropped.
    ZVShowOnlineMessage(UWideString("second"));
    // If the second message were stacked on the first, it would be the current form after these
    // cycles.
    Cycles(4);
    EXPECT_EQ(manager->GetCurrentForm(), message);
    Trigger(message, kzvOnlineMessageClose, kzvTriggerReleased);
    Cycles(4);
    // One Close leads straight to the nickname form, so the dropped message was not kept back for
    // later either.
    ASSERT_EQ(manager->GetCurrentForm(), nicks);
    EXPECT_TRUE(nicks->GetControl(kzvNicknameChooseButton)->GetEnabled());
    EXPECT_TRUE(nicks->GetControl(kzvNicknameCancelButton)->GetEnabled());
}

TEST_F(OnlineSignInForms, TheWelcomeFormJoinsOnlyASelectedRoomOnceTheRoomsAreListed)
{
    {
        ZVGameSpy::Access online = ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings));
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        online->SetGroupRooms({{1, "One", "#vg-1"}, {3, "/r255#Three", "#vg-3"}});
    }
    UIForm* welcome = manager->GetFormByID(kzvFormOnlineWelcome);
    ASSERT_NE(welcome, nullptr);
    welcome->SetSkipTransition(true);
    ZVBindFormOpenEvent(welcome, new ZVUIEGSWSEOpen);
    manager->Push(welcome, false);
    Cycles(4);
    auto* rooms = dynamic_cast<UILBString*>(welcome->GetControl(kzvWelcomeRoomList));
    ASSERT_NE(rooms, nullptr);
    // The object already holds two rooms, yet the list has one line: the rooms appear only through
    // ZVFillWelcomeRooms.
    ASSERT_EQ(rooms->GetLineCount(), 1u) << "the waiting line";
    // Takes the lock anew for each question and lets it go on return, so the test does not hold it
    // while a button's event runs.
    auto index = [] {
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        return online->GroupRoomIndex();
    };
    // Join while hidden: nothing.
    ZVUIEGSWSEJoin().ProcessEvent(welcome, nullptr);
    EXPECT_EQ(index(), -1);

    ZVFillWelcomeRooms(welcome);
    ASSERT_EQ(rooms->GetLineCount(), 2u);
    EXPECT_EQ(welcome->GetControl(kzvWelcomeJoinButton)->GetDisplayMode(), 1u);
    rooms->ClearSelection();
    Trigger(welcome, kzvWelcomeJoinButton, kzvTriggerReleased);
    EXPECT_EQ(index(), -1) << "no line selected";
    rooms->ChangeSelectionIndex(1, false, true);
    Trigger(welcome, kzvWelcomeJoinButton, kzvTriggerReleased);
    // The result is the place in the list, not the room's own number: the second line is index 1,
    // though that room was given number 3.
    EXPECT_EQ(index(), 1);
}

TEST(OnlineSignIn, AnAccountNeedsMoreThanBlanksAndTabs)
{
    // The last case is one accented letter in UTF-8, two bytes outside ASCII, and it counts as a
    // usable account.
    const std::pair<const char*, bool> cases[] = {{"", false}, {" ", false}, {"\t\t", false}, {"   \t", false},
                                                  {" a", true},  {"a", true}, {"\xC3\xA9", true}};
    for (const auto& [text, usable] : cases) EXPECT_EQ(ZVOnlineAccountUsable(UWideString(text)), usable) << text;
}

}  // namespace
