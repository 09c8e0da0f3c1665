/*
 * Turns the event names of a key table into event objects and runs them when their key fires.
 * ZVMakeInGameDialogKeyEvent checks the two numbers that come with a name and fixes them in the
 * new event; whatever else an event needs it looks up when it runs, from the shared hooks of
 * ZVInGameKeyServices, the menu event services or the form it is handed. The effect then leaves as
 * a hook call, as a game message or queued action, or as a direct change to the form. ProcessEvent
 * answers 0 whether it acted or gave up, so the result does not tell a skipped key from one that
 * worked.
 */
#include "halvenmoor/hud/ZVUIMainGameKeyEvents.h"

#include <cstring>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUICMainScreenOutput.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/screens/ZVUIHotKeys.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "halvenmoor/uishell/ZVUIEMGMenuEvents.h"

namespace {

// The sound-object entry of an accepted command.
constexpr uint32_t kOkSound = 1158;

// An unset hook reads as false. Callers choose the sense of each test with that in mind: without
// hasLocalPlayer a key does nothing, while without hostPlayingBack nothing is held back.
bool Ask(const std::function<bool()>& f) { return f && f(); }

} // namespace

ZVInGameKeyServices& ZVGetInGameKeyServices()
{
    // Built on the first call and shared from then on, so a hook set through the returned
    // reference is seen by the next event that runs.
    static ZVInGameKeyServices services;
    return services;
}

long ZVUIEMGDisplayChat::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVInGameKeyServices& s = ZVGetInGameKeyServices();
    if (!Ask(s.hasLocalPlayer)) return 0;
    if (s.openChat) s.openChat(mKind);
    return 0;
}

long ZVUIEMGDisplayOptions::ProcessEvent(UIForm*, UIEntity*)
{
    if (const auto& open = ZVGetMenuEventServices().openOptions) open();
    return 0;
}

long ZVUIEMGShowPreviousMessages::ProcessEvent(UIForm*, UIEntity*)
{
    if (const auto& push = ZVGetInGameKeyServices().pushForm) push(kzvMessageHistoryForm);
    return 0;
}

long ZVUIEMGDisplayDiplomacy::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVInGameKeyServices& s = ZVGetInGameKeyServices();
    // Two hooks have to say yes and the third must not, so with no hooks installed the screen
    // stays closed.
    if (!Ask(s.hasLocalPlayer) || !Ask(s.diplomacyAllowed) || Ask(s.hostPlayingBack)) return 0;
    if (s.pushForm) s.pushForm(kzvDiplomacyForm);
    return 0;
}

long ZVUIEMGToggleCivTechTree::ProcessEvent(UIForm*, UIEntity*)
{
    // The sound comes before the hook is looked up, so it is heard even when no toggle is
    // installed.
    ZVHUDPlaySound(kOkSound);
    if (const auto& toggle = ZVGetInGameKeyServices().toggleTechTreePanel) toggle();
    return 0;
}

long ZVUIEMGToggleGameClock::ProcessEvent(UIForm* form, UIEntity*)
{
    // The cast gives null for a null form as well as for a form of another type; both end the
    // event quietly.
    auto* game = dynamic_cast<ZVUIFMainGame*>(form);
    if (game == nullptr) return 0;
    game->SetShowGameClock(!game->GetShowGameClock());
    // Reads the flag back from the form after the flip, so the stored setting matches what the
    // form now holds.
    if (const auto& store = ZVGetInGameKeyServices().storeClockSetting) store(game->GetShowGameClock());
    game->Invalidate();
    return 0;
}

long ZVUIEMGToggleObjectives::ProcessEvent(UIForm* form, UIEntity*)
{
    if (auto* game = dynamic_cast<ZVUIFMainGame*>(form)) game->ToggleObjectives();
    return 0;
}

long ZVUIEMGKillUnits::ProcessEvent(UIForm*, UIEntity*)
{
    // The message carries the mode alone and no unit IDs.
    ZVHUDSend(new ZVMKillUnit(mMode));
    return 0;
}

long ZVUIEMGAttackPlayer::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVInGameKeyServices& s = ZVGetInGameKeyServices();
    // The index has no default, so without its hook nothing is sent.
    if (Ask(s.multiplayerSession) || !s.localPlayerIndex) return 0;
    ZVHUDSend(new ZVMAttackPlayers(s.localPlayerIndex(), mAlliesToo));
    return 0;
}

long ZVUIEMGToggleWorldVisible::ProcessEvent(UIForm*, UIEntity*)
{
    ZVHUDSend(new ZVMMakeWorldVisible);
    return 0;
}

long ZVUIEMGInGameLoadAndSave::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVInGameKeyServices& s = ZVGetInGameKeyServices();
    // The kind is unsigned, so this one comparison covers the whole range 0 to 3.
    if (mKind > 3 || !Ask(s.sessionStarted)) return 0;
    auto text = [&s](int32_t id) { return s.text ? s.text(id) : UWideString(); };
    // Asked before the kinds are told apart, so a client that tries to load gets the same line as
    // one that tries to save.
    if (!Ask(s.isHost)) {
        ZVHUDPostSystemChatLine(text(kzvOnlyTheHostSavesText));
        return 0;
    }
    // Both kinds write a file by the same steps. They differ in the name's prefix, in the ending,
    // and in whether the name is remembered.
    if (mKind == 0 || mKind == 3) {
        const bool recording = mKind == 3;
        const std::tm now = s.localTime ? s.localTime() : std::tm{};
        const UWideString prefix = text(recording ? kzvQuickRecordingPrefixText : kzvQuickSavePrefixText);
        const UWideString file(
            ZVQuickSaveName(static_cast<const char*>(prefix), now, recording ? ".zvr" : ".zvs").c_str());
        // A recording's name is kept out of the settings, so it does not replace the name that
        // kind 1 loads later.
        if (!recording && s.rememberQuickSave) s.rememberQuickSave(file);
        if (s.saveGame) s.saveGame(file);
        return 0;
    }
    // Kinds 1 and 2 are the ones left here, and both replace the running game.
    if (Ask(s.multiplayerSession)) {
        ZVHUDPostSystemChatLine(text(kzvNoQuickLoadInNetworkGameText));
        return 0;
    }
    const UWideString file = s.rememberedName ? s.rememberedName(mKind) : UWideString();
    // An empty name, an unset hook and a failed load all give false, so they share one error text
    // below.
    const bool loading = file.GetLength() > 0 && s.loadGame && s.loadGame(file);
    if (!loading && s.showError) s.showError(kzvQuickSaveNotFoundText);
    return 0;
}

long ZVUIEMGReturnToHomeRotation::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* game = dynamic_cast<ZVUIFMainGame*>(form);
    if (game != nullptr && game->GetHooks().returnToHomeRotation) game->GetHooks().returnToHomeRotation();
    return 0;
}

long ZVUIEMGEnterScenarioEditor::ProcessEvent(UIForm*, UIEntity*)
{
    if (const auto& enter = ZVGetInGameKeyServices().enterScenarioEditor) enter();
    return 0;
}

long ZVUIEMGToggleMainScreenOutput::ProcessEvent(UIForm* form, UIEntity*)
{
    auto* game = dynamic_cast<ZVUIFMainGame*>(form);
    ZVUICMainScreenOutput* output = game != nullptr ? game->GetMainScreenOutput() : nullptr;
    if (output == nullptr) return 0;
    if (mForward != 0)
        output->NextPage();
    else
        output->PreviousPage();
    return 0;
}

long ZVUIEMGToggleTerrainLabels::ProcessEvent(UIForm*, UIEntity*)
{
    if (const auto& step = ZVGetInGameKeyServices().stepTerrainDebugMode) step(mForward != 0);
    return 0;
}

long ZVUIEHKPlayerEvent::ProcessEvent(UIForm*, UIEntity*)
{
    ZVHUDQueueAction(new ZVAPlayerEvent);
    return 0;
}

UIEvent* ZVMakeInGameDialogKeyEvent(const char* name, int32_t parameter, int32_t secondParameter)
{
    // strcmp needs a real string, so a null name is turned away first.
    if (name == nullptr) return nullptr;
    auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    // The range is tested while the number is still signed. After the cast a -1 would be
    // 4294967295.
    if (is("ZVUIEMGDisplayChat"))
        return parameter >= 0 && parameter <= 4 ? new ZVUIEMGDisplayChat(static_cast<uint32_t>(parameter)) : nullptr;
    if (is("ZVUIEMGDisplayOptions")) return new ZVUIEMGDisplayOptions;
    if (is("ZVUIEMGShowPreviousMessages")) return new ZVUIEMGShowPreviousMessages;
    if (is("ZVUIEMGDisplayDiplomacy")) return new ZVUIEMGDisplayDiplomacy;
    if (is("ZVUIEMGToggleCivTechTree")) return new ZVUIEMGToggleCivTechTree;
    if (is("ZVUIEMGToggleGameClock")) return new ZVUIEMGToggleGameClock;
    if (is("ZVUIEMGToggleObjectives")) return new ZVUIEMGToggleObjectives;
    // A nonzero parameter becomes 1, so a table value of 5 means the same as 1.
    if (is("ZVUIEMGKillUnits")) return new ZVUIEMGKillUnits(parameter != 0 ? 1 : 0);
    if (is("ZVUIEMGAttackPlayer"))
        return new ZVUIEMGAttackPlayer(static_cast<uint32_t>(parameter), secondParameter != 0 ? 1 : 0);
    if (is("ZVUIEMGToggleWorldVisible")) return new ZVUIEMGToggleWorldVisible;
    if (is("ZVUIEHKPlayerEvent")) return new ZVUIEHKPlayerEvent;
    if (is("ZVUIEMGReturnToHomeRotation")) return new ZVUIEMGReturnToHomeRotation;
    if (is("ZVUIEMGEnterScenarioEditor")) return new ZVUIEMGEnterScenarioEditor;
    if (is("ZVUIEMGToggleMainScreenOutput")) return new ZVUIEMGToggleMainScreenOutput(parameter != 0 ? 1 : 0);
    if (is("ZVUIEMGToggleTerrainLabels")) return new ZVUIEMGToggleTerrainLabels(parameter != 0 ? 1 : 0);
    if (is("ZVUIEMGInGameLoadAndSave"))
        return parameter >= 0 && parameter <= 3 ? new ZVUIEMGInGameLoadAndSave(static_cast<uint32_t>(parameter)) : nullptr;
    if (is("ZVUIESelectClosestAircraft"))
        return parameter >= 0 && uint32_t(parameter) < kzvAircraftKinds
                   ? new ZVUIESelectClosestAircraft(static_cast<uint32_t>(parameter), secondParameter != 0)
                   : nullptr;
    if (is("ZVUIEHKUnitSelection")) {
        // The table's second value: citizens 1, military 2, all 4, the
        // unit set above the low byte.
        ZVHKUnitFilter filter;
        filter.mKind = static_cast<uint32_t>(parameter);
        filter.mIdleCitizens = (secondParameter & 1) != 0;
        filter.mIdleMilitary = (secondParameter & 2) != 0;
        filter.mSelectAll = (secondParameter & 4) != 0;
        // For 0x305 the low byte 5 sets the idle citizens and select-all flags, and the shift
        // leaves unit set 3. The cast comes first so that a negative value shifts in zeros.
        filter.mUnitSet = static_cast<uint32_t>(secondParameter) >> 8;
        return new ZVUIEHKUnitSelection(filter);
    }
    // Null also comes back for a known name whose parameter is out of range.
    return nullptr;
}
