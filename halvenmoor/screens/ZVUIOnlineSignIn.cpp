/*
 * Carries the player from log-on through the nickname choice to the welcome form, and draws the
 * messages and chat lines met on the way. An open event binds the form's other events and fills
 * its controls; the log-on, nickname and welcome forms also get an activate event that clears the
 * joining flag and enables the buttons an action had disabled. Nickname and room lists keep the
 * order of the online object's records, so a selected line number serves as the record's index.
 * Log-on writes the account settings that the next opening of its form reads back. The chat
 * functions at the end pick their target from the form visible at that moment.
 */
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/screens/ZVUIOnlineStaging.h"

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineAccounts.h"
#include "halvenmoor/screens/ZVUIOnlineGames.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

#include <mutex>
#include <vector>

namespace {

constexpr long kTextAccountEmpty = 34637;
constexpr long kTextConnecting = 32873;
constexpr long kTextNoNickChosen = 34638;
constexpr unsigned long kEscapeKey = 1;
constexpr unsigned long kReturnKey = 28;
constexpr unsigned long kPadEnterKey = 156;
// Fills the key slots of AddHotKey that a single-key binding leaves unused.
constexpr unsigned long kNoKey = 0x7FFF;
constexpr unsigned long kFormCreateAccount = 66;
constexpr unsigned long kFormEditAccount = 67;
// Fired on an edit box as the tab order reaches it; the log-on form binds it for both of its
// boxes.
constexpr unsigned long kTriggerTabbedTo = 1016;

// A null form falls back to the global manager, which can itself be null.
UIManager* ManagerOf(UIForm* form) { return form != nullptr ? form->GetManager() : gUIManager; }

void AddKey(UIForm* form, unsigned long key, UIEvent* event)
{
    // The event runs as the key is let go.
    form->AddHotKey(key, kNoKey, kNoKey, kNoKey, nullptr, nullptr, event, nullptr, 0, true);
}

// A null form or an absent control is passed over, so callers need no check of their own.
void Enable(UIForm* form, unsigned long index, bool enabled)
{
    if (UIControl* control = form != nullptr ? form->GetControl(index) : nullptr) control->SetEnabled(enabled);
}

// An absent box reads as empty text, so a log-on form without its account box ends in the
// empty-account message.
UWideString BoxText(UIForm* form, unsigned long index)
{
    UWideString text;
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr)) box->GetAllText(text);
    return text;
}

// Clears the flag of a join under way (the activate events' step).
void ClearJoining()
{
    ZVWithOnline([&](ZVGameSpy* online) { online->SetEnteringGroupRoom(false); });
}

// The progress box: its Cancel ends the online session.
void CancelSignIn(void*)
{
    if (gUserInterface != nullptr) gUserInterface->PostCloseOnlineService(ZVGetForm(kzvFormMultiplayer));
}

// Callers open this box before they reach for the online object, so its lock is not held while a
// form is pushed.
void ShowProgress()
{
    if (gUIManager != nullptr) gUIManager->OpenErrorFormCancelOnly(ZVScreenText(kTextConnecting), 2, nullptr, &CancelSignIn, nullptr);
}

} // namespace

// Blanks and tabs alone do not count: " \t" and "" are refused, while " a" passes because a
// character other than those two is found at position 1.
bool ZVOnlineAccountUsable(const UWideString& account)
{
    const std::string text = static_cast<const char*>(account);
    return text.find_first_not_of(" \t") != std::string::npos;
}

// Only the first "%s" is replaced, and a text without one comes back with the argument left out.
// With "Hi %s" and "Ann", the mark is found at 3, two characters go, and "Hi Ann" results.
UWideString ZVOnlineMessageText(uint32_t textId, const std::string& argument)
{
    std::string text = static_cast<const char*>(ZVScreenText(static_cast<long>(textId)));
    const size_t mark = text.find("%s");
    if (mark != std::string::npos) text.replace(mark, 2, argument);
    // Made literal after the filling, so that formatting codes inside the argument are shown as
    // characters too.
    return ZVLiteralText(UWideString(text.c_str()));
}

// Works on a new copy of the form for each message, with the text travelling in the copy's open
// event. Without a manager, or when no copy can be made, the message is dropped silently.
void ZVShowOnlineMessage(const UWideString& text)
{
    if (gUIManager == nullptr) return;
    // A second message over the message form is dropped.
    if (UIForm* current = gUIManager->GetCurrentForm(); current != nullptr && current->GetFormID() == kzvFormOnlineMessage)
        return;
    UIForm* form = gUIManager->CreateNewFormFromID(kzvFormOnlineMessage);
    if (form == nullptr) return;
    // Each copy moves as the loaded form does.
    if (const UIForm* pattern = gUIManager->GetFormByID(kzvFormOnlineMessage)) {
        form->SetSkipTransition(pattern->GetSkipTransition());
        form->SetSkipTransitionAfterTransitioningOnce(pattern->GetSkipTransitionAfterTransitioningOnce());
    }
    // Bound before the push, so the event that fills in the text is already in place when the form
    // opens.
    ZVBindFormOpenEvent(form, new ZVUIEGSGIPSEOpen(text));
    gUIManager->Push(form, true);
}

// Runs once per message form with the text its own event holds, so a later message cannot change
// an earlier one.
long ZVUIEGSGIPSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindControlTrigger(form, kzvOnlineMessageClose, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    if (auto* label = dynamic_cast<UITextLabel*>(form->GetControl(kzvOnlineMessageText))) {
        label->DeleteArray();
        label->AppendText(mText, true);
    }
    return 0;
}

// The form serves only to find the manager; what goes is the top of the stack, whichever form
// raised the event.
long ZVUIEGSOnlineClose::ProcessEvent(UIForm* form, UIEntity*)
{
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}

// Binds the buttons and keys first, then fills the boxes from the saved settings. Each box is
// looked up on its own, so one that is absent does not stop the others from being filled.
long ZVUIEGSLSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSLSEActivate);
    ZVBindControlTrigger(form, kzvLogonCancelButton, kzvTriggerReleased, new ZVUIEGSLSECancel);
    AddKey(form, kEscapeKey, new ZVUIEGSLSECancel);
    ZVBindControlTrigger(form, kzvLogonCreateAccountButton, kzvTriggerReleased, new ZVUIEGSLSECreateAccount);
    ZVBindControlTrigger(form, kzvLogonButton, kzvTriggerReleased, new ZVUIEGSLSELogon);
    // Both Enter keys run the same log-on as the button.
    AddKey(form, kReturnKey, new ZVUIEGSLSELogon);
    AddKey(form, kPadEnterKey, new ZVUIEGSLSELogon);
    ZVBindControlTrigger(form, kzvLogonAccountBox, kTriggerTabbedTo, new ZVUIEGSLSETabbedTo);
    ZVBindControlTrigger(form, kzvLogonPasswordBox, kTriggerTabbedTo, new ZVUIEGSLSETabbedTo);
    if (auto* account = dynamic_cast<UIEditBox*>(form->GetControl(kzvLogonAccountBox))) {
        account->SetText(gRegistrySettings.mOnlineAccountName);
        // Focus goes to the account box and its text is selected, so that typing replaces the
        // remembered name.
        form->SetTabStop(kzvLogonAccountBox);
        account->SelectText();
    }
    // The box is set even when nothing is remembered, which clears any text left from before.
    if (auto* password = dynamic_cast<UIEditBox*>(form->GetControl(kzvLogonPasswordBox)))
        password->SetText(gRegistrySettings.mOnlineRememberPassword ? gRegistrySettings.mOnlinePassword : UWideString());
    // Set without its trigger, because this only mirrors the saved setting and is not a click by
    // the player.
    if (auto* remember = dynamic_cast<UICheckBox*>(form->GetControl(kzvLogonRememberCheck)))
        remember->SetCheckedWithoutEventTrigger(gRegistrySettings.mOnlineRememberPassword);
    return 0;
}

long ZVUIEGSLSETabbedTo::ProcessEvent(UIForm*, UIEntity* entity)
{
    auto* box = dynamic_cast<UIEditBox*>(entity);
    if (box == nullptr) return 0;
    UWideString text;
    box->GetAllText(text);
    std::string first = static_cast<const char*>(text);
    const size_t end = first.find_first_of("\r\n");
    if (end != std::string::npos) first.resize(end);
    box->SetCaretLocation(static_cast<unsigned long>(first.size()), 0);
    box->SelectText();
    box->ReleaseCapturedMouse();
    return 0;
}

// Log-on disables its button before connecting; coming back to the form makes another attempt
// possible.
long ZVUIEGSLSEActivate::ProcessEvent(UIForm* form, UIEntity*)
{
    ClearJoining();
    Enable(form, kzvLogonButton, true);
    return 0;
}

// Goes in a fixed order: check the account, disable the button, save the settings, open the
// progress box, then create the online object and log on. Only the account is checked; an empty
// password is passed on as it is.
long ZVUIEGSLSELogon::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const UWideString account = BoxText(form, kzvLogonAccountBox);
    const UWideString password = BoxText(form, kzvLogonPasswordBox);
    // Tested before anything changes, so a refused account leaves the button enabled and the saved
    // settings as they were.
    if (!ZVOnlineAccountUsable(account)) {
        ZVShowMessage(ZVScreenText(kTextAccountEmpty));
        return 0;
    }
    Enable(form, kzvLogonButton, false);
    const auto* remember = dynamic_cast<UICheckBox*>(form->GetControl(kzvLogonRememberCheck));
    const bool keep = remember != nullptr && remember->GetIsChecked();
    // Stored before the connection is tried, so the name is there next time even if the log-on
    // fails.
    gRegistrySettings.mOnlineAccountName = account;
    // Unticking the check box also wipes a password saved earlier.
    gRegistrySettings.mOnlinePassword = keep ? password : UWideString();
    gRegistrySettings.mOnlineRememberPassword = keep;
    ZVRegistrySettings::WriteAll();
    ShowProgress();
    // The account and the password go as typed.
    ZVGameSpy::Access online = ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings));
    // Declared after the access handle and therefore destroyed before it, so the lock is released
    // while the handle still exists.
    std::lock_guard<std::recursive_mutex> own(online->Lock());
    online->Logon(static_cast<const char*>(account), static_cast<const char*>(password));
    return 0;
}

// Ends the session by the same call as the progress box's Cancel.
long ZVUIEGSLSECancel::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface != nullptr) gUserInterface->PostCloseOnlineService(ZVGetForm(kzvFormMultiplayer));
    return 0;
}

long ZVUIEGSLSECreateAccount::ProcessEvent(UIForm* form, UIEntity*)
{
    // The account forms come with their own screens; without them nothing.
    UIForm* create = ZVGetForm(ManagerOf(form), kFormCreateAccount);
    // Left before the online object is created, so an absent form has no side effect.
    if (create == nullptr) return 0;
    // The returned handle is dropped at the end of this statement, so it is not held across the
    // push below.
    ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings));
    ZVBindFormOpenEvent(create, new ZVUIEGSGAAEOpen);
    ManagerOf(form)->Push(create, true);
    return 0;
}

// Lists the nicknames in the order of the online object's records; ChooseNick relies on that order
// to turn a line number back into a nickname.
long ZVUIEGSNSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSNSEActivate);
    ZVBindControlTrigger(form, kzvNicknameCancelButton, kzvTriggerReleased, new ZVUIEGSOnlineClose);
    AddKey(form, kEscapeKey, new ZVUIEGSOnlineClose);
    ZVBindControlTrigger(form, kzvNicknameChooseButton, kzvTriggerReleased, new ZVUIEGSNSEChooseNick);
    ZVBindControlTrigger(form, kzvNicknameList, kzvTriggerDoubleClick, new ZVUIEGSNSEChooseNick);
    ZVBindControlTrigger(form, kzvNicknameList, kzvTriggerEnter, new ZVUIEGSNSEChooseNick);
    auto* list = dynamic_cast<UILBString*>(form->GetControl(kzvNicknameList));
    // Emptied first, so that opening the form again does not list the nicknames twice.
    if (list != nullptr) list->DeleteAllEntries();
    ZVWithOnline([&](ZVGameSpy* online) {
        if (list != nullptr)
            for (const std::string& nick : online->Nicknames()) list->AppendLine(ZVLiteralText(UWideString(nick.c_str())));
        online->ClearBuddies();
    });
    return 0;
}

// Enables again the two buttons that ChooseNick turns off.
long ZVUIEGSNSEActivate::ProcessEvent(UIForm* form, UIEntity*)
{
    ClearJoining();
    Enable(form, kzvNicknameChooseButton, true);
    Enable(form, kzvNicknameCancelButton, true);
    return 0;
}

// Uses two separate accesses: the first copies the nickname out, the second chooses it. The
// progress box opens between them, when the lock is free.
long ZVUIEGSNSEChooseNick::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // Both buttons are off while the choice is under way, so it can be neither repeated nor left
    // halfway through these buttons.
    Enable(form, kzvNicknameCancelButton, false);
    Enable(form, kzvNicknameChooseButton, false);
    unsigned long index = 0;
    const auto* list = dynamic_cast<UILBString*>(form->GetControl(kzvNicknameList));
    // GetCurrentSelection returns 0 when a line is selected and then sets index; otherwise index
    // means nothing and must not be used.
    const bool selected = list != nullptr && list->GetCurrentSelection(index) == 0;
    std::string nick;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            // The nickname is the account's record at the line, never the
            // line's text.
            if (selected && index < online->Nicknames().size()) nick = online->Nicknames()[index];
            }))
            return 0;
    }
    // Covers an absent list, no selected line and a line past the records: with two nicknames,
    // index 1 is taken but index 2 leaves nick empty.
    if (nick.empty()) {
        ZVShowOnlineMessage(ZVScreenText(kTextNoNickChosen));
        return 0;
    }
    ShowProgress();
    ZVWithOnline([&](ZVGameSpy* online) { online->ChooseNick(nick); });
    return 0;
}

namespace {
constexpr long kTextLookingForRooms = 34204;

void SetShown(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form != nullptr ? form->GetControl(index) : nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

// The chosen mode's button white, the other grey.
void ShowWelcomeModes(UIForm* form, bool buddies)
{
    const GEColor grey(0.29f, 0.29f, 0.29f);
    ZVSetButtonTextColour(form, kzvWelcomeBuddiesMode, buddies ? kzvOnlineChosenColour : grey);
    ZVSetButtonTextColour(form, kzvWelcomeRoomsMode, buddies ? grey : kzvOnlineChosenColour);
}

// Only display mode 1 counts as shown; an absent control or a null form counts as hidden.
bool Shown(UIForm* form, unsigned long index)
{
    const UIControl* control = form != nullptr ? form->GetControl(index) : nullptr;
    return control != nullptr && control->GetDisplayMode() == 1;
}
} // namespace

// Starts with Join hidden and a placeholder line in the room list; ZVFillWelcomeRooms later
// replaces the line and shows Join. When the online object cannot be reached, the mode colours and
// automatch preferences are not set.
long ZVUIEGSWSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEGSWSEActivate);
    ZVBindControlTrigger(form, kzvWelcomeCancelButton, kzvTriggerReleased, new ZVUIEGSWSECancel);
    AddKey(form, kEscapeKey, new ZVUIEGSWSECancel);
    ZVBindControlTrigger(form, kzvWelcomeJoinButton, kzvTriggerReleased, new ZVUIEGSWSEJoin);
    ZVBindControlTrigger(form, kzvWelcomeRoomList, kzvTriggerDoubleClick, new ZVUIEGSWSEJoin);
    ZVBindControlTrigger(form, kzvWelcomeRoomList, kzvTriggerEnter, new ZVUIEGSWSEJoin);
    ZVBindControlTrigger(form, kzvWelcomeChatLine, kzvTriggerEnter, new ZVUIEGSWSESendChat);
    ZVBindControlTrigger(form, kzvWelcomeBuddiesMode, kzvTriggerReleased, new ZVUIEGSWSEShowMode(true));
    ZVBindControlTrigger(form, kzvWelcomeRoomsMode, kzvTriggerReleased, new ZVUIEGSWSEShowMode(false));
    ZVBindControlTrigger(form, kzvWelcomeEditAccount, kzvTriggerReleased, new ZVUIEGSWSEEditAccount);
    // This also blocks a double click or Enter on the placeholder line, since the join event does
    // nothing while the button is hidden.
    SetShown(form, kzvWelcomeJoinButton, false);
    if (auto* rooms = dynamic_cast<UILBString*>(form->GetControl(kzvWelcomeRoomList))) {
        rooms->DeleteAllEntries();
        rooms->AppendLine(ZVScreenText(kTextLookingForRooms));
    }
    bool buddies = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            // Copied out, so that the buttons are coloured after the access has ended.
            buddies = online->ShowingBuddyList();
            online->EnterTitleRoom();
            }))
            return 0;
    }
    ShowWelcomeModes(form, buddies);
    ZVFillAutomatchPreferences(form);
    ZVWithOnline([&](ZVGameSpy* online) { online->ClearHosting(); });
    return 0;
}

// Checks the chat connection each time the form becomes active, and enables the buttons only when
// it still stands.
long ZVUIEGSWSEActivate::ProcessEvent(UIForm* form, UIEntity*)
{
    bool connected = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) {
            online->SetEnteringGroupRoom(false);
            connected = online->ChatConnected();
            }))
            return 0;
    }
    if (!connected && gUserInterface != nullptr) {
        // The guard: back to the multiplayer screen, the online object gone.
        UIForm* multiplayer = ZVGetForm(ManagerOf(form), kzvFormMultiplayer);
        gUserInterface->PostReturnFromOnlineService(multiplayer, 0);
        gUserInterface->PostCloseOnlineService(multiplayer);
        return 0;
    }
    Enable(form, kzvWelcomeStartAutomatch, true);
    Enable(form, kzvWelcomeJoinButton, true);
    Enable(form, kzvWelcomeCancelButton, true);
    return 0;
}

long ZVUIEGSWSEJoin::ProcessEvent(UIForm* form, UIEntity*)
{
    // A null form also counts as hidden, so the lines below can use form without a test.
    if (!Shown(form, kzvWelcomeJoinButton)) return 0;
    unsigned long index = 0;
    const auto* rooms = dynamic_cast<UILBString*>(form->GetControl(kzvWelcomeRoomList));
    // Without a selected line nothing is joined.
    if (rooms == nullptr || rooms->GetCurrentSelection(index) != 0) return 0;
    // Cancel stays off while the room is being entered; the activate event turns it on again.
    Enable(form, kzvWelcomeCancelButton, false);
    // The line number is the room's index because ZVFillWelcomeRooms adds the rooms in the order
    // of GroupRooms.
    ZVWithOnline([&](ZVGameSpy* online) { online->EnterGroupRoom(static_cast<int32_t>(index)); });
    return 0;
}

long ZVUIEGSWSESendChat::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* line = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvWelcomeChatLine) : nullptr);
    if (line == nullptr) return 0;
    UWideString text;
    line->GetAllText(text);
    {
        ZVWithOnline([&](ZVGameSpy* online) { online->SendRoomMessage(0, static_cast<const char*>(text)); });
    }
    // Emptied whether or not the online object could be reached, so an unsent line is not kept.
    line->DeleteText();
    return 0;
}

// The mode is stored in the online object before the list is filled, because ZVFillWelcomePlayers
// reads it back from there.
long ZVUIEGSWSEShowMode::ProcessEvent(UIForm* form, UIEntity*)
{
    ShowWelcomeModes(form, mBuddies);
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { online->SetShowingBuddyList(mBuddies); }))
            return 0;
    }
    ZVFillWelcomePlayers(form);
    return 0;
}

long ZVUIEGSWSEEditAccount::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* edit = ZVGetForm(ManagerOf(form), kFormEditAccount);
    if (edit == nullptr) return 0;
    ZVBindFormOpenEvent(edit, new ZVUIEGSGEAEOpen);
    ManagerOf(form)->Push(edit, true);
    return 0;
}

// Reads the mode in a short access and lets go before drawing; if the access fails, the list keeps
// its old lines.
void ZVFillWelcomePlayers(UIForm* welcome)
{
    auto* list = dynamic_cast<UILBString*>(welcome != nullptr ? welcome->GetControl(kzvWelcomePlayerList) : nullptr);
    if (list == nullptr) return;
    bool buddies = false;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { buddies = online->ShowingBuddyList(); }))
            return;
    }
    ZVFillOnlinePlayerList(list, buddies, 0);
}

long ZVUIEGSWSECancel::ProcessEvent(UIForm* form, UIEntity*)
{
    {
        // Set before the return is posted, while the online object can still be reached from here.
        ZVWithOnline([&](ZVGameSpy* online) { online->SetPresenceStatus(0); });
    }
    if (gUserInterface != nullptr)
        gUserInterface->PostReturnFromOnlineService(ZVGetForm(ManagerOf(form), kzvFormOnlineNickname), 0);
    return 0;
}

// Copies the names out under the lock and touches the list afterwards. A failed access leaves the
// list as it was, while a successful one with no rooms empties it and leaves Join unchanged.
void ZVFillWelcomeRooms(UIForm* welcome)
{
    auto* rooms = dynamic_cast<UILBString*>(welcome != nullptr ? welcome->GetControl(kzvWelcomeRoomList) : nullptr);
    if (rooms == nullptr) return;
    std::vector<std::string> names;
    {
        if (!ZVWithOnline([&](ZVGameSpy* online) { for (const ZVGameSpyGroupRoom& room : online->GroupRooms()) names.push_back(room.name); }))
            return;
    }
    rooms->DeleteAllEntries();
    for (const std::string& name : names) rooms->AppendLine(ZVLiteralText(UWideString(name.c_str())));
    if (names.empty()) return;
    // The first line is selected before Join appears, so the button has a room to enter from the
    // start.
    rooms->ChangeSelectionIndex(0, false, true);
    SetShown(welcome, kzvWelcomeJoinButton, true);
    Enable(welcome, kzvWelcomeJoinButton, true);
}

namespace {
// The chat box of the shown online form with one: the chat lobby's or
// the welcome form's.
UITextLabel* VisibleWelcomeChatBox()
{
    // The order decides when several forms are visible: the chat lobby, then the welcome form,
    // then the staging form. A visible form without a text label at its chat box index gives null,
    // and the later forms are not tried.
    if (gUIManager == nullptr) return nullptr;
    UIForm* lobby = ZVGetForm(kzvFormOnlineLobby);
    if (lobby != nullptr && gUIManager->IsFormVisible(lobby))
        return dynamic_cast<UITextLabel*>(lobby->GetControl(kzvLobbyChatBox));
    UIForm* welcome = ZVGetForm(kzvFormOnlineWelcome);
    if (welcome != nullptr && gUIManager->IsFormVisible(welcome))
        return dynamic_cast<UITextLabel*>(welcome->GetControl(kzvWelcomeChatBox));
    UIForm* staging = ZVGetForm(kzvFormOnlineStaging);
    if (staging == nullptr || !gUIManager->IsFormVisible(staging)) return nullptr;
    return dynamic_cast<UITextLabel*>(staging->GetControl(kzvStagingChatBox));
}
constexpr long kTextPrivateFrom = 34545;
constexpr long kTextPrivateTo = 34546;
// The chat box of the welcome form, when that is the visible one.
bool OnWelcomeBox(const UITextLabel* box)
{
    UIForm* welcome = ZVGetForm(kzvFormOnlineWelcome);
    return box != nullptr && welcome != nullptr && welcome->GetControl(kzvWelcomeChatBox) == box;
}
} // namespace

void ZVShowWelcomeChatLine(const std::string& nick, const std::string& text)
{
    UITextLabel* box = VisibleWelcomeChatBox();
    if (box == nullptr) return;
    // The colour codes stand outside ZVLiteralText and so take effect, while nick and text pass
    // through it: a typed "/r255" appears as those characters and cannot recolour the line.
    const UWideString line = UWideString("/r255/g255/b0#") + ZVLiteralText(UWideString(nick.c_str())) +
                             UWideString(": /r255/g255/b255#") + ZVLiteralText(UWideString(text.c_str()));
    box->AppendText(line, true);
}

// Builds one of three lines. A nick gives the yellow name with the private-from text; no nick away
// from the welcome form gives the private-to text; no nick on the welcome form gives no prefix at
// all. The message follows in red in each case.
void ZVShowWelcomePrivateLine(const std::string& nick, const std::string& text)
{
    UITextLabel* box = VisibleWelcomeChatBox();
    if (box == nullptr) return;
    UWideString line;
    if (!nick.empty())
        line = UWideString("/r255/g255/b0#") + ZVLiteralText(UWideString(nick.c_str())) +
               ZVLiteralText(ZVScreenText(kTextPrivateFrom));
    else if (!OnWelcomeBox(box))
        line = UWideString("/r255/g255/b0#") + ZVLiteralText(ZVScreenText(kTextPrivateTo));
    // Appended to whatever prefix was built, even an empty one; the closing code sets the colour
    // back to white.
    line += UWideString("/r255/g0/b0#") + ZVLiteralText(UWideString(text.c_str())) + UWideString("/r255/g255/b255#");
    box->AppendText(line, true);
}

void ZVShowWelcomeDatedLine(const std::string& nick, const std::string& date, const std::string& text)
{
    UITextLabel* box = VisibleWelcomeChatBox();
    if (box == nullptr) return;
    // The brackets and colon are joined to the date before it is made literal: "May 1" becomes "
    // [May 1]: ".
    const UWideString line = UWideString("/r255/g255/b255#") + ZVLiteralText(UWideString(nick.c_str())) +
                             ZVLiteralText(UWideString((" [" + date + "]: ").c_str())) + UWideString("/r255/g0/b0#") +
                             ZVLiteralText(UWideString(text.c_str())) + UWideString("/r255/g255/b255#");
    box->AppendText(line, true);
}
