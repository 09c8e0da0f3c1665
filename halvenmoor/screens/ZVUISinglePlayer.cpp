/*
 * Runs the single-player screen: its button events move to other forms or start a random-map game
 * against the computer. ZVEnterSinglePlayerRows registers those events by id, while the open event
 * binds the activate and close events to the form itself. The player's name travels from
 * gRegistrySettings into the name box and back when the form closes or a game starts. A random-map
 * start fills the shared gGameOptions under its write lock, then asks the host service for a game,
 * whose answer brings up the lobby.
 */
#include "halvenmoor/screens/ZVUISinglePlayer.h"

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/screens/ZVUICampaign.h"
#include "halvenmoor/screens/ZVUILobby.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

namespace {

inline constexpr long kDefaultPlayerNameString = 20552;
inline constexpr long kComputerNameString = 30241;

// Falls back to the global manager when an event arrives without a form; the result can still be
// null if that one is unset.
UIManager* ManagerOf(UIForm* form) { return form != nullptr ? form->GetManager() : gUIManager; }

void PushForm(UIForm* from, unsigned long id)
{
    UIManager* manager = ManagerOf(from);
    if (UIForm* target = ZVGetForm(manager, id)) manager->Push(target, true);
}

// Gives an empty text for a null form, a missing control or one that is not an edit box, so
// callers cannot tell these from an emptied box.
UWideString NameBoxText(UIForm* form)
{
    UWideString text;
    if (auto* box = dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSinglePlayerNameBox) : nullptr))
        box->GetAllText(text);
    return text;
}

} // namespace

void ZVPrepareSinglePlayerOptions(ZVGameOptions& options, const ZVGameOptions& saved, const UWideString& playerName,
                                  const UWideString& computerName)
{
    // Must come first: this copies the whole object, so any field set before it would be lost.
    options = saved;
    options.mCheatCodes = true;
    ZVPlayerOptions& local = options.mPlayerOptions[0];
    // Clears what the saved options held for this slot, so only the fields set below differ from
    // the defaults.
    local = ZVPlayerOptions();
    local.mPlayerType = 1;
    local.mPlayerName = playerName;
    local.mEntryValue = 0;
    local.mColor = 0;
    local.mLocalFlag = 1;
    local.mKind5Flag = 1;
    ZVPlayerOptions& computer = options.mPlayerOptions[1];
    computer = ZVPlayerOptions();
    computer.mPlayerType = 0;
    computer.mPlayerName = computerName;
    computer.mEntryValue = 1;
    computer.mColor = 1;
    computer.mLocalFlag = 0;
    computer.mKind5Flag = 1;
    for (size_t slot = 2; slot < kzvMaxPlayers; ++slot) {
        ZVPlayerOptions& open = options.mPlayerOptions[slot];
        open = ZVPlayerOptions();
        // Each open slot is copied into the entry of its own number.
        open.mEntryValue = static_cast<uint32_t>(slot);
    }
    options.mMultiplayer = false;
}

long ZVUIESPEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVBindFormActivateEvent(form, new ZVUIESPEActivateEvent);
    if (auto* box = dynamic_cast<UIEditBox*>(form->GetControl(kzvSinglePlayerNameBox)))
        box->SetText(gRegistrySettings.mPlayerName);
    ZVBindSinglePlayerCampaignButtons(form);
    ZVBindFormCloseEvent(form, new ZVUIESPECloseForm);
    // A scenario started from here begins with an empty briefing.
    if (ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager()) briefing->Reset();
    return 0;
}

long ZVUIESPEActivateEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    // Undoes the disabling done by a random-map start, which leaves the controls off when the host
    // accepts.
    if (form != nullptr) form->SetAllControlsEnabled();
    return 0;
}

long ZVUIESPECloseForm::ProcessEvent(UIForm* form, UIEntity*)
{
    // The box is checked here because NameBoxText would return an empty text without one, and that
    // would wipe the stored name.
    if (dynamic_cast<UIEditBox*>(form != nullptr ? form->GetControl(kzvSinglePlayerNameBox) : nullptr) != nullptr)
        gRegistrySettings.mPlayerName = NameBoxText(form);
    return 0;
}

long ZVUIESPECivCampaign::ProcessEvent(UIForm* form, UIEntity*)
{
    // With no return form set, the load screen's cancel pops back to this screen instead of going
    // to a form another caller had set.
    ZVSetScenarioLoadReturnForm(nullptr);
    PushForm(form, kzvFormScenarioLoad);
    return 0;
}

long ZVUIESPELoadGame::ProcessEvent(UIForm* form, UIEntity*)
{
    PushForm(form, kzvFormSavedGameLoad);
    return 0;
}

long ZVUIESPEMainMenu::ProcessEvent(UIForm* form, UIEntity*)
{
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}

long ZVUIESPEReplayRecordedGame::ProcessEvent(UIForm* form, UIEntity*)
{
    PushForm(form, kzvFormRecordedGameLoad);
    return 0;
}

long ZVUIESPERandomMap::ProcessEvent(UIForm* form, UIEntity*)
{
    UWideString name;
    {
        // Held from reading the name until the options are filled; the block ends before the host
        // is called, so hosting starts without this hold.
        ZVWriteHold hold(gGameOptions.GetLock());
        name = NameBoxText(form);
        if (name.GetLength() == 0) {
            name = ZVScreenText(kDefaultPlayerNameString);
        } else {
            gRegistrySettings.mPlayerName = name;
        }
        UWideString error;
        if (!ZVValidateName(name, true, error)) {
            // Let go before the message shows. The game options and the controls are still
            // untouched here, so the player can correct the name and try again.
            hold.Release();
            ZVShowMessage(error);
            return 0;
        }
        // Keeps a second click from starting another game while the host is being asked.
        if (form != nullptr) form->SetAllControlsDisabled();
        ZVPrepareSinglePlayerOptions(gGameOptions, gRegistrySettings.mGameOptions, name,
                                     ZVScreenText(kComputerNameString));
    }
    ZVScreenServices& services = ZVGetScreenServices();
    // Bound before the host is asked, since its answer opens the lobby and the single-player open
    // event must be in place by then.
    if (UIForm* lobby = ZVGetForm(ManagerOf(form), kzvFormLobby))
        ZVBindFormOpenEvent(lobby, new ZVUIELEActivate(ZVUIELEActivate::kSinglePlayer));
    // The host's answer to the local player's request brings up the lobby.
    if (!services.hostLocalGame || !services.hostLocalGame(name)) {
        if (form != nullptr) form->SetAllControlsEnabled();
        // Said, not left to a silent screen: the port may be another
        // program's.
        if (services.hostLocalGame) ZVShowMessage(ZVScreenText(kzvHostNotStartedText));
    }
    return 0;
}

namespace {

template <class Event>
void EnterSinglePlayer(uint32_t id)
{
    // The lambda captures nothing and makes a new Event on each call, so Event needs a default
    // constructor.
    ZVEnterControlEvent(ZVUIEventTable::SinglePlayer, id,
                        [](UIForm*, unsigned long) -> UIEvent* { return new Event; });
}

} // namespace

void ZVEnterSinglePlayerRows()
{
    EnterSinglePlayer<ZVUIESPECivCampaign>(36);
    EnterSinglePlayer<ZVUIESPELearningScenarios>(37);
    EnterSinglePlayer<ZVUIESPELoadGame>(38);
    EnterSinglePlayer<ZVUIESPEMainMenu>(39);
    EnterSinglePlayer<ZVUIESPERandomMap>(40);
    EnterSinglePlayer<ZVUIESPEReplayRecordedGame>(252);
}
