/*
 * Prepares the in-game menu when it opens and carries out its buttons. The open event pauses, then
 * shows, hides and binds buttons according to what the session services answer. Resign, restart
 * and exit go through a question whose callback does the work, while changes of form are posted to
 * the user interface instead of being made inside the running event. Session access goes through
 * optional callbacks, so each is tested before its call.
 */
#include "halvenmoor/screens/ZVUIInGameMenu.h"

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/screens/ZVUISaveLoad.h"
#include "halvenmoor/screens/ZVUIScenarioLoad.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr long kPausedString = 30666;
inline constexpr long kResignQuestion = 10044;
inline constexpr long kRestartQuestion = 10045;
inline constexpr long kExitQuestionSetup = 10043;
inline constexpr long kExitQuestion = 10095;
inline constexpr unsigned long kEscapeKey = 1;

// An unset query counts as no. So without hasMigrated resigning is allowed, while without isHost
// the save button is hidden and no scenario can be loaded.
bool Ask(const std::function<bool()>& query)
{
    return query && query();
}

void Show(UIForm& form, unsigned long index, bool shown)
{
    if (UIControl* control = form.GetControl(index)) control->SetDisplayMode(shown ? 1 : 0);
}

void ReturnToGame()
{
    // The pop names the in-game form as its target, or null when there is no manager.
    if (gUserInterface != nullptr)
        gUserInterface->PostPopForm(gUIManager != nullptr ? gUIManager->mInGameForm : nullptr, true);
}

void ConfirmResign(void*)
{
    ZVInGameMenuServices& services = ZVGetInGameMenuServices();
    // Asked again although the button asked already, because the host may have migrated while the
    // question was open. The menu goes back to the game either way.
    if (!Ask(services.hasMigrated) && services.send) services.send(ZVMResign());
    ReturnToGame();
}

void ConfirmRestart(void*)
{
    if (ZVGetInGameMenuServices().restart) ZVGetInGameMenuServices().restart();
}

void ConfirmExit(void*)
{
    if (ZVGetInGameMenuServices().leaveGame) ZVGetInGameMenuServices().leaveGame();
}

void Question(long text, void (*yes)(void*))
{
    // The callback is a plain function pointer, so the answers are functions without captures that
    // ignore their argument. Without a manager no question opens and the action does not run.
    if (gUIManager != nullptr) gUIManager->OpenErrorFormEx(ZVScreenText(text), 2, nullptr, yes, nullptr, nullptr, nullptr);
}

// The save and load buttons: the file screen runs after this event.
class ZVUIEMGOEFileScreen : public UIEvent {
public:
    // The extension and folder are copied into the event's own strings, so it does not depend on
    // the caller's pointers.
    ZVUIEMGOEFileScreen(bool save, const char* extension, const char* folder)
        : mSave(save), mExtension(extension), mFolder(folder)
    {
    }
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        if (gUserInterface == nullptr) return 0;
        auto* screen = new ZVUIESLScreen(mSave, mExtension, mFolder);
        gUserInterface->PostExecuteAction(screen, nullptr);
        // Gives up this function's own reference once the action is posted, so screen must not be
        // used after this line.
        screen->Dereference();
        return 0;
    }

private:
    bool mSave;
    UWideString mExtension;
    UWideString mFolder;
};

// Gives the scenario load screen its music back once it shows.
class ZVUIEMGOERestoreMusic : public UIEvent {
public:
    explicit ZVUIEMGOERestoreMusic(const UWideString& music) : mMusic(music) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        // The form is looked up when the event runs, not when it is made, and a missing form is
        // skipped.
        if (UIForm* load = ZVGetForm(kzvFormScenarioLoad)) load->SetMusicFileName(mMusic);
        return 0;
    }

private:
    UWideString mMusic;
};

// The menu's close event: nothing to do.
class ZVUIEMGOECloseOptions : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};

} // namespace

ZVInGameMenuServices& ZVGetInGameMenuServices()
{
    static ZVInGameMenuServices services;
    return services;
}

long ZVUIEMGOEOpenOptionsScreen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVInGameMenuServices& services = ZVGetInGameMenuServices();
    // Comes before the isPaused query, so that a pause made here can already show on the pause
    // button.
    if (services.pauseForMenu) services.pauseForMenu();
    if (Ask(services.isPaused)) {
        if (auto* pause = dynamic_cast<UIButton*>(form->GetControl(kzvMenuPause))) {
            static const UIStyledText plain;
            // The button keeps its own text style. The plain one stands in when there is no text
            // object or no default style, so SetText does not get a null style.
            const UIStyledText* style = pause->GetTextObject() != nullptr ? pause->GetTextObject()->GetDefaultText() : &plain;
            pause->SetText(ZVScreenText(kPausedString), style != nullptr ? style : &plain);
        }
    }
    ZVBindFormCloseEvent(form, new ZVUIEMGOECloseOptions);
    ZVBindControlTrigger(form, kzvMenuReturn, kzvTriggerReleased, new ZVUIEMGOEReturnToGame);
    ZVBindControlTrigger(form, kzvMenuResign, kzvTriggerReleased, new ZVUIEMGOEResign);
    ZVBindControlTrigger(form, kzvMenuPause, kzvTriggerReleased, new ZVUIEMGOEPauseGame);
    ZVBindControlTrigger(form, kzvMenuMessages, kzvTriggerReleased, new ZVUIEMGOEPreviousMessages);
    ZVBindControlTrigger(form, kzvMenuSettings, kzvTriggerReleased, new ZVUIEMGOEGameSettings);
    ZVBindControlTrigger(form, kzvMenuLeave, kzvTriggerReleased, new ZVUIEMGOEExitGame);
    const bool host = Ask(services.isHost);
    Show(*form, kzvMenuSave, host);
    const bool editor = gUIManager != nullptr && gUIManager->mInEditor;
    // In the editor the button saves a .scn under Scenarios, in a game a .zvs under Saved Games.
    // The load button below uses .zvs in both cases.
    if (host)
        ZVBindControlTrigger(form, kzvMenuSave, kzvTriggerReleased,
                             new ZVUIEMGOEFileScreen(true, editor ? ".scn" : ".zvs",
                                                     editor ? "data\\Scenarios\\" : "data\\Saved Games\\"));
    const bool network = Ask(services.isNetworkSession);
    // Set both ways at each opening: a network session hides these three, and any other shows them
    // again.
    for (unsigned long index : {kzvMenuRestart, kzvMenuLoadSaved, kzvMenuLoadScenario}) Show(*form, index, !network);
    ZVBindControlTrigger(form, kzvMenuBriefing, kzvTriggerReleased, new ZVUIEMGOEGameBriefing);
    if (!network) {
        ZVBindControlTrigger(form, kzvMenuLoadScenario, kzvTriggerReleased, new ZVUIEMGOELoadScenario);
        ZVBindControlTrigger(form, kzvMenuRestart, kzvTriggerReleased, new ZVUIEMGOERestartGame);
        ZVBindControlTrigger(form, kzvMenuLoadSaved, kzvTriggerReleased,
                             new ZVUIEMGOEFileScreen(false, ".zvs", "data\\Saved Games\\"));
    }
    bool left = false;
    {
        // The block limits the read lock to the look at the local player, so it is released before
        // the form is changed. A missing player, or one of another type, fails the cast and counts
        // as not having left.
        ZVReadHold hold(gWorld.GetLock());
        auto* local = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
        left = local != nullptr && local->mLeftGame != 0;
    }
    if (left) Show(*form, kzvMenuResign, false);
    // Must stay after the save button was shown for the host above, since it hides that button
    // again.
    if (host && Ask(services.loadedHeaderValue))
        for (unsigned long index : {kzvMenuResign, kzvMenuPause, kzvMenuSave}) Show(*form, index, false);
    // On the press, as the in-game form's Escape opens the menu: the release
    // of the key that opened it leaves the menu open.
    form->AddHotKey(kEscapeKey, 32767, 32767, 32767, new ZVUIEMGOEReturnToGame, nullptr, nullptr, nullptr, 0, true);
    return 0;
}

long ZVUIEMGOEReturnToGame::ProcessEvent(UIForm*, UIEntity*)
{
    ReturnToGame();
    return 0;
}

long ZVUIEMGOEResign::ProcessEvent(UIForm*, UIEntity*)
{
    // After a migration the press does nothing, and the menu stays open.
    if (Ask(ZVGetInGameMenuServices().hasMigrated)) return 0;
    Question(kResignQuestion, ConfirmResign);
    return 0;
}

long ZVUIEMGOEPauseGame::ProcessEvent(UIForm*, UIEntity*)
{
    // The request goes out before the pop is posted. Unlike the return button, the pop names no
    // target form.
    if (ZVGetInGameMenuServices().requestPause) ZVGetInGameMenuServices().requestPause();
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long ZVUIEMGOERestartGame::ProcessEvent(UIForm*, UIEntity*)
{
    Question(kRestartQuestion, ConfirmRestart);
    return 0;
}

long ZVUIEMGOEPreviousMessages::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface != nullptr) gUserInterface->PostSwapForm(ZVGetForm(kzvFormChatLog), true);
    return 0;
}

long ZVUIEMGOEGameSettings::ProcessEvent(UIForm*, UIEntity*)
{
    UIForm* options = ZVGetForm(kzvFormOptions);
    if (options == nullptr) return 0;
    // Bound before the swap is posted, so the options form already has this open event when it
    // opens.
    ZVBindFormOpenEvent(options, new ZVUIEGSEOpen(true));
    if (gUserInterface != nullptr) gUserInterface->PostSwapForm(options, true);
    return 0;
}

long ZVUIEMGOELoadScenario::ProcessEvent(UIForm*, UIEntity*)
{
    if (gUserInterface == nullptr) return 0;
    // The first run only marks and posts the event. The second clears the mark, so the same event
    // object goes through both runs again at the next click.
    if (!mPosted) {
        mPosted = true;
        gUserInterface->PostExecuteAction(this, nullptr);
        return 0;
    }
    mPosted = false;
    ZVInGameMenuServices& services = ZVGetInGameMenuServices();
    // Checked in the second run, against the session as it is by then. Any refusal returns before
    // a form or the music is touched.
    if (!Ask(services.isHost) || !Ask(services.hasPlayers) || Ask(services.isNetworkSession)) return 0;
    UIForm* load = ZVGetForm(kzvFormScenarioLoad);
    ZVUISCIFormManager* briefing = ZVGetScenarioBriefingManager();
    if (load == nullptr || briefing == nullptr) return 0;
    // The load screen's music does not start over the game's.
    auto* restore = new ZVUIEMGOERestoreMusic(load->GetMusicFileName());
    // The name is already copied into the restoring event, so clearing it here loses nothing. That
    // event is posted after the swap: put before it, the name would be back when the form opens.
    load->SetMusicFileName(UWideString());
    gUserInterface->PostPopForm(nullptr, true);
    gUserInterface->PostSwapForm(load, true);
    gUserInterface->PostExecuteAction(restore, nullptr);
    restore->Dereference();
    if (services.pauseSession) services.pauseSession();
    gUserInterface->PostSetGamePaused(true);
    // The posted pop and swap run after this event, so these flags and the return form are set
    // before the load screen is used.
    briefing->mViewedDuringGame = false;
    briefing->mRestartInPlace = true;
    ZVSetScenarioLoadReturnForm(gUIManager != nullptr ? gUIManager->mInGameForm : nullptr);
    return 0;
}

long ZVUIEMGOEExitGame::ProcessEvent(UIForm*, UIEntity*)
{
    // The flag changes only the wording, 10043 when set and 10095 otherwise. Both questions lead
    // to the same callback.
    Question(Ask(ZVGetInGameMenuServices().setupFlag) ? kExitQuestionSetup : kExitQuestion, ConfirmExit);
    return 0;
}
