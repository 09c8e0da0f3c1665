/*
 * Runs the multiplayer screen. The open event binds the other events to the form's controls,
 * replaces a host by a client and starts the search for games. The events of the three radio
 * buttons switch between listed, hosted and by-address play, each setting the search, the enabled
 * group, the start button's text and the list refresh together. The start event reads which radio
 * is checked and queues a join-or-host action, while the form's update event queues ZVAFindGames,
 * which fills the list from the games the client has detected. Closing stops the search and stores
 * the names.
 */
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"

#include <string>
#include <vector>

#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr unsigned long kEscapeKey = 1;
constexpr unsigned long kNoModifier = 32767;
// The games list is read again at most this often (the search itself runs
// on the protocol's thread).
constexpr uint32_t kListRefreshMs = 250;

// Null while hosting or without a communications object, which is how ZVAFindGames knows to leave
// the list alone.
NESynchronousClient* Client()
{
    ZVCommunications& c = ZVGetCommunications();
    return c.IsClient() ? dynamic_cast<NESynchronousClient*>(c.mObject) : nullptr;
}

void Search(bool start)
{
    if (NESynchronousCommunications* c = ZVGetCommunications().mObject) c->SearchForGame(start);
}

// A client when none exists, or in place of a host.
void EnsureClient()
{
    ZVCommunications& c = ZVGetCommunications();
    // Whatever exists and is not a host is kept, so calling this at every change of mode does not
    // drop a client.
    if (c.mObject != nullptr && !c.IsHost()) return;
    // The old object is taken out before makeClient runs. With no makeClient installed, no
    // communications object is left, and Search then does nothing.
    c.Replace(nullptr);
    if (c.makeClient) c.Replace(c.makeClient());
}

// A missing form or control is passed over, here and in Enable, so callers can name indices
// without checking them.
void Show(UIForm* form, unsigned long index, bool shown)
{
    if (UIControl* control = form != nullptr ? form->GetControl(index) : nullptr) control->SetDisplayMode(shown ? 1 : 0);
}

void Enable(UIForm* form, unsigned long index, bool enabled)
{
    if (UIControl* control = form != nullptr ? form->GetControl(index) : nullptr) control->SetEnabled(enabled);
}

// Groups 1 (host), 2 (by address), 3 (matchmaking), 4 (online): only the
// one given is enabled (0: none).
void EnableOnlyGroup(UIForm* form, unsigned long group)
{
    if (form == nullptr) return;
    for (unsigned long g = 1; g <= 4; ++g)
        if (UIEntityGroup* entities = form->GetEntityGroup(g)) {
            if (g == group)
                entities->Enable();
            else
                entities->Disable();
        }
}

void SetStartText(UIForm* form, long id)
{
    // The button keeps its own style (font, colour, alignment); a button
    // without one is given none and keeps what it shows.
    auto* button = dynamic_cast<UIButton*>(form != nullptr ? form->GetControl(kzvMPStartButton) : nullptr);
    if (button != nullptr && button->GetGEText() != nullptr) button->SetText(ZVScreenText(id), button->GetGEText());
}

bool IsChecked(UIForm* form, unsigned long index)
{
    auto* radio = dynamic_cast<UISelectionButton*>(form != nullptr ? form->GetControl(index) : nullptr);
    return radio != nullptr && radio->GetIsChecked();
}

UWideString FirstLine(UIForm* form, unsigned long index)
{
    auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr);
    if (box == nullptr) return UWideString();
    UWideString all;
    box->GetAllText(all);
    const std::string text = static_cast<const char*>(all);
    // Only the text before the first line end counts: "Ann\r\nBob" gives "Ann". Without a line end
    // the search gives npos and the whole text is kept.
    return UWideString(text.substr(0, text.find_first_of("\r\n")).c_str());
}

void SetBoxText(UIForm* form, unsigned long index, const UWideString& text)
{
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(index) : nullptr)) box->SetText(text);
}

UILBString* GamesList(UIForm* form)
{
    return dynamic_cast<UILBString*>(form != nullptr ? form->GetControl(kzvMPGamesList) : nullptr);
}

void QueueFindGames(UIForm* form)
{
    if (gUserInterface == nullptr || GamesList(form) == nullptr) return;
    ZVAction* action = new ZVAFindGames(GamesList(form));
    gUserInterface->AddAction(action);
    // The queue holds its own reference, so the one from new is given up here.
    action->Dereference();
}

// The refresh switch lives in the update event that the open event bound to the form, and is
// reached through the form; with no such event the switch does nothing.
ZVUIEMSFormUpdate* UpdateOf(UIForm* form)
{
    return form != nullptr ? dynamic_cast<ZVUIEMSFormUpdate*>(form->GetFormUpdateEvent()) : nullptr;
}

void SetListRefresh(UIForm* form, bool running)
{
    if (ZVUIEMSFormUpdate* update = UpdateOf(form)) update->mRunning = running;
}

// A profile that remembers no names offers the default ones.
UWideString Remembered(const UWideString& name, const UWideString& fallback)
{
    // The order is the stored name, the default settings, the screen text and at last "Player", so
    // the result is never empty.
    if (name.GetLength() != 0) return name;
    if (fallback.GetLength() != 0) return fallback;
    const UWideString text = ZVScreenText(kzvMPDefaultNameText);
    return text.GetLength() != 0 ? text : UWideString("Player");
}

// A name box left empty stands for the name it offered.
UWideString NameIn(UIForm* form, unsigned long index, const UWideString& name, const UWideString& fallback)
{
    const UWideString typed = FirstLine(form, index);
    return typed.GetLength() != 0 ? typed : Remembered(name, fallback);
}

void DisableOnlineButton(UIForm* form) { Enable(form, kzvMPOnlineButton, false); }

} // namespace

// What target means depends on mode: 0 hosts a game of that name, 1 joins the listed game of that
// name, 2 joins the game at that address.
void ZVQueueJoinOrHost(uint32_t mode, const UWideString& playerName, const UWideString& target)
{
    if (gUserInterface == nullptr) return;
    ZVAction* action = new ZVAJoinOrHostAGame(mode, playerName, target, UWideString(), true);
    gUserInterface->AddAction(action);
    action->Dereference();
}

long ZVAFindGames::Execute()
{
    UIForm* form = ZVGetForm(kzvFormMultiplayer);
    NESynchronousClient* client = Client();
    // The action runs some time after it was queued, so the form may be hidden or the client
    // replaced by now; the list then stays as it is.
    if (form == nullptr || gUIManager == nullptr || !gUIManager->IsFormVisible(form) || client == nullptr ||
        mListBox == nullptr)
        return 0;
    std::vector<UWideString> found;
    const uint32_t count = client->GetDetectedGameCount();
    for (uint32_t i = 0; i < count; ++i) {
        NEAddress address{};
        UWideString service, name;
        // Only a result of 0 means the game was read; an index that gives anything else is left
        // out of the list.
        if (client->GetDetectedGame(i, address, service, name) == 0) found.push_back(name);
    }
    // The selection is remembered by its text and not its index, because games may come and go
    // between two passes and shift the lines.
    UWideString selected;
    unsigned long index = 0;
    const bool hadSelection = mListBox->GetCurrentSelection(index) == 0;
    if (hadSelection) mListBox->GetData(selected, index);
    const ZVGamesList list = ZVOrderGamesList(found, hadSelection ? &selected : nullptr);
    // An unchanged list is left alone (its selection and its scrolling).
    std::vector<UWideString> shown;
    mListBox->GetDataArray(shown);
    if (shown == list.mLines) return 0;
    mListBox->DeleteAllEntries();
    for (const UWideString& line : list.mLines) mListBox->AppendLine(line);
    // The selection is set last, since its index refers to the refilled list; a negative one means
    // there is no line to select.
    if (list.mSelected >= 0) mListBox->ChangeSelectionIndex(static_cast<unsigned long>(list.mSelected), false, true);
    return 0;
}

// Binds the events and fills the name boxes first, then settles the session, and starts the search
// and the list last, because they need the client that EnsureClient leaves in place.
long ZVUIEMSOpenMultiplayerScreen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIEMSActivate);
    form->AddHotKey(kEscapeKey, kNoModifier, kNoModifier, kNoModifier, new ZVUIEMSMainMenu, nullptr, nullptr, nullptr,
                    0, true);
    ZVBindControlTrigger(form, kzvMPMainMenuButton, kzvTriggerReleased, new ZVUIEMSMainMenu);
    ZVBindControlTrigger(form, kzvMPHostRadio, kzvTriggerChecked, new ZVUIEMSHostGame);
    ZVBindControlTrigger(form, kzvMPJoinListedRadio, kzvTriggerChecked, new ZVUIEMSJoinGame);
    ZVBindControlTrigger(form, kzvMPJoinAddressRadio, kzvTriggerChecked, new ZVUIEMSJoinByIP);
    // One start event for every way of starting: its guard counts them all.
    auto* start = new ZVUIEMSStartGame;
    for (auto [index, trigger] : {std::pair{kzvMPStartButton, kzvTriggerReleased},
                                  std::pair{kzvMPGamesList, kzvTriggerDoubleClick},
                                  std::pair{kzvMPGameNameBox, kzvTriggerEnter}}) {
        // Each binding is given a reference of its own, and the creator's is dropped after the
        // loop, so the shared event lives as long as a control holds it.
        start->Reference();
        ZVBindControlTrigger(form, index, trigger, start);
    }
    start->Dereference();
    // The online service opens from its button, the launcher's page from
    // the other; matchmaking is not offered.
    for (unsigned long index : {kzvMPMatchmakingRadio, kzvMPMatchmakingBox}) Show(form, index, false);
    Show(form, kzvMPOnlineButton, true);
    Show(form, kzvMPInstallOnlineButton, true);
    ZVBindControlTrigger(form, kzvMPOnlineButton, kzvTriggerReleased, new ZVUIEMSOnlineService);
    ZVBindControlTrigger(form, kzvMPInstallOnlineButton, kzvTriggerReleased, new ZVUIEMSInstallGameSpy);
    ZVBindFormCloseEvent(form, new ZVUIEMSCloseMultiplayerScreen);
    ZVBindFormUpdateEvent(form, new ZVUIEMSFormUpdate);
    SetBoxText(form, kzvMPPlayerNameBox, Remembered(gRegistrySettings.mPlayerName, ZVGetDefaultRegistrySettings().mPlayerName));
    SetBoxText(form, kzvMPGameNameBox,
               Remembered(gRegistrySettings.mHostGameName, ZVGetDefaultRegistrySettings().mHostGameName));

    // A session left from before is quietened; a host gives way to a client.
    ZVCommunications& c = ZVGetCommunications();
    if (c.mObject != nullptr) {
        if (auto* client = dynamic_cast<NESynchronousClient*>(c.mObject); client != nullptr && c.IsClient())
            client->Disconnect();
        else if (auto* host = dynamic_cast<NESynchronousServer*>(c.mObject))
            host->AllowNewPlayers(false);
    }
    SetStartText(form, kzvMPJoinText);
    EnsureClient();
    // The screen opens in join mode.
    if (auto* radio = dynamic_cast<UIRadioButton*>(form->GetControl(kzvMPJoinListedRadio)); radio != nullptr && !radio->GetIsChecked())
        radio->Check();
    // These steps repeat what ZVUIEMSJoinGame does, because a radio that was already checked is
    // not checked again above and so would not start them.
    Search(true);
    QueueFindGames(form);
    SetListRefresh(form, true);
    return 0;
}

long ZVUIEMSJoinGame::ProcessEvent(UIForm* form, UIEntity*)
{
    // A host has to be replaced before the search starts, because Search acts on whatever object
    // is current.
    EnsureClient();
    Search(true);
    // Listed games have no group of their own: 0 matches none of the four, so all are disabled.
    EnableOnlyGroup(form, 0);
    for (unsigned long index : {kzvMPPlayerNameLabel, kzvMPPlayerNameBox, kzvMPStartButton, kzvMPGamesList, kzvMPListCaption})
        Show(form, index, true);
    SetStartText(form, kzvMPJoinText);
    SetListRefresh(form, true);
    // Queued at once, so the list does not have to wait for the form's next update event.
    QueueFindGames(form);
    if (form != nullptr) form->SetTabStop(kzvMPGamesList);
    return 0;
}

long ZVUIEMSHostGame::ProcessEvent(UIForm* form, UIEntity*)
{
    // Unlike the two join modes this leaves the communications object as it is and only stops its
    // search; hosting itself begins with the action that the start event queues.
    Search(false);
    EnableOnlyGroup(form, 1);
    for (unsigned long index : {kzvMPPlayerNameLabel, kzvMPPlayerNameBox, kzvMPStartButton, kzvMPGamesList, kzvMPListCaption})
        Show(form, index, true);
    SetStartText(form, kzvMPHostText);
    // The list stays in view in this mode but is no longer read again.
    SetListRefresh(form, false);
    if (form != nullptr) form->SetTabStop(kzvMPGameNameBox);
    return 0;
}

long ZVUIEMSJoinByIP::ProcessEvent(UIForm* form, UIEntity*)
{
    EnsureClient();
    // The list is hidden in this mode, so both the search and the refresh are switched off; the
    // client is still put in place above.
    Search(false);
    EnableOnlyGroup(form, 2);
    for (unsigned long index : {kzvMPStartButton, kzvMPPlayerNameLabel, kzvMPPlayerNameBox}) Show(form, index, true);
    for (unsigned long index : {kzvMPGamesList, kzvMPListCaption}) Show(form, index, false);
    SetStartText(form, kzvMPJoinText);
    SetListRefresh(form, false);
    if (form != nullptr) form->SetTabStop(kzvMPAddressBox);
    return 0;
}

long ZVUIEMSStartGame::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // While the guard is running and Poll gives 0, a further start is dropped, so a double click
    // on the list followed at once by the start button queues one action.
    if (mRepeatGuard.GetIsRunning() && mRepeatGuard.Poll() == 0) return 0;
    // The guard starts before the input is checked, so an attempt that ends at a missing selection
    // or a bad address also holds off the next one.
    mRepeatGuard.Start();
    const UWideString player =
        NameIn(form, kzvMPPlayerNameBox, gRegistrySettings.mPlayerName, ZVGetDefaultRegistrySettings().mPlayerName);
    if (IsChecked(form, kzvMPHostRadio)) {
        DisableOnlineButton(form);
        ZVQueueJoinOrHost(0, player,
                          NameIn(form, kzvMPGameNameBox, gRegistrySettings.mHostGameName,
                                 ZVGetDefaultRegistrySettings().mHostGameName));
    } else if (IsChecked(form, kzvMPJoinListedRadio)) {
        // The list shows names only: the game is found again by its name.
        UILBString* list = GamesList(form);
        unsigned long index = 0;
        // Any result but 0 means that no line is selected, and there is nothing to join.
        if (list == nullptr || list->GetCurrentSelection(index) != 0) return 0;
        UWideString name;
        list->GetData(name, index);
        // Reached only when a join is about to be queued: the early return above leaves the online
        // button enabled, as does a bad address below.
        DisableOnlineButton(form);
        ZVQueueJoinOrHost(1, player, name);
    } else if (IsChecked(form, kzvMPJoinAddressRadio)) {
        const UWideString address = FirstLine(form, kzvMPAddressBox);
        // The parsed value serves only as a check; the action is given the text as typed.
        if (address.GetLength() == 0 || ZVParseDottedAddress(static_cast<const char*>(address)) == kzvNoAddress) {
            if (gUIManager != nullptr) gUIManager->OpenErrorForm(ZVScreenText(kzvMPBadAddressText), 2, nullptr, nullptr, true, nullptr);
            return 0;
        }
        DisableOnlineButton(form);
        ZVQueueJoinOrHost(2, player, address);
    }
    return 0;
}

long ZVUIEMSMainMenu::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long ZVUIEMSActivate::ProcessEvent(UIForm*, UIEntity*) { return 0; }

long ZVUIEMSOnlineService::ProcessEvent(UIForm* form, UIEntity*)
{
    UIManager* manager = form != nullptr ? form->GetManager() : gUIManager;
    UIForm* logon = ZVGetForm(manager, kzvFormOnlineLogon);
    if (logon == nullptr) return 0;
    // Bound before the push, so the event is in place when the form opens.
    ZVBindFormOpenEvent(logon, new ZVUIEGSLSEOpen);
    manager->Push(logon, true);
    return 0;
}

// The string is built on the first call and lives until the program ends. It is returned by
// reference, so callers read and write the same one.
std::string& ZVAddressToOpenAtExit()
{
    static std::string address;
    return address;
}

long ZVUIEMSInstallGameSpy::ProcessEvent(UIForm*, UIEntity*)
{
    // Stored before the quit is posted, so the address is already there when the quit is acted on.
    ZVAddressToOpenAtExit() = static_cast<const char*>(gRegistrySettings.mOnlineLauncherAddress);
    if (gUserInterface != nullptr) gUserInterface->PostQuit();
    return 0;
}

long ZVUIEMSCloseMultiplayerScreen::ProcessEvent(UIForm* form, UIEntity*)
{
    SetListRefresh(form, false);
    if (ZVGetCommunications().mObject != nullptr) Search(false);
    // A box left empty keeps the name it offered (the screen is closed
    // again when a network game ends, its boxes emptied by then).
    gRegistrySettings.mPlayerName =
        NameIn(form, kzvMPPlayerNameBox, gRegistrySettings.mPlayerName, ZVGetDefaultRegistrySettings().mPlayerName);
    gRegistrySettings.mHostGameName =
        NameIn(form, kzvMPGameNameBox, gRegistrySettings.mHostGameName, ZVGetDefaultRegistrySettings().mHostGameName);
    EnableOnlyGroup(form, 0);
    auto* keep = dynamic_cast<UISelectionButton*>(form != nullptr ? form->GetControl(kzvMPKeepSettingsCheck) : nullptr);
    // The names are in gRegistrySettings by now either way. The check box decides only whether
    // WriteAll runs: it is skipped when the box is checked, and a missing box counts as unchecked.
    if (keep == nullptr || !keep->GetIsChecked()) ZVRegistrySettings::WriteAll();
    return 0;
}

long ZVUIEMSFormUpdate::ProcessEvent(UIForm* form, UIEntity*)
{
    if (!mRunning) return 0;
    const uint32_t now = TMGetTime();
    // With the last queueing at 1000, a call at 1200 returns and one at 1250 queues again.
    // mLastQueued moves only when something is queued, so frequent updates cannot keep putting it
    // off.
    if (now - mLastQueued < kListRefreshMs) return 0;
    mLastQueued = now;
    QueueFindGames(form);
    return 0;
}
