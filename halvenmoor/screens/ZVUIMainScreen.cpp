/*
 * Answers the main menu's buttons and its opening. A button's handler typically finds the form
 * manager, looks up the next form by its id, binds that form's open event and pushes it on the
 * stack, and returns 0 without pushing when the manager or form is not there. Several handlers
 * also end the online session, as leaving the main menu for another part of the game should not
 * keep it open. ZVEnterMainScreenRows enters the factories that create these events in the event
 * table, so it has to run before the lookups that need them.
 */
#include "halvenmoor/screens/ZVUIMainScreen.h"

#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/screens/ZVUISinglePlayer.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

// The session is ended through a hook in the screen services; with no hook set the call does
// nothing.
void ZVEndOnlineSession()
{
    if (ZVGetScreenServices().endOnlineSession) ZVGetScreenServices().endOnlineSession();
}

long ZVUIEMSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // A form without this control, or without the credits button below, just skips that step.
    if (UIControl* extra = form->GetControl(kzvMainExtraButton)) extra->SetDisplayMode(1);
    if (UIControl* credits = form->GetControl(kzvMainCreditsButton)) {
        credits->SetDisplayMode(1);
        ZVBindTrigger(credits, kzvTriggerReleased, new ZVUIEMSEInGameCredits);
    }
    // The program's version text, the one joining machines are compared by.
    if (auto* version = dynamic_cast<UITextLabel*>(form->GetControl(kzvMainVersionLabel)))
        version->SetText(ZVServer::GetVersionText());
    // Ctrl+key appends the detailed list; Ctrl+Shift+key starts a new file.
    form->AddHotKey(kzvDumpMediaKey, kzvModifierControl, kzvNoModifier, kzvNoModifier, nullptr, nullptr,
                    new ZVUIEMGDumpLoadedMedia(false, true), nullptr, 0, true);
    // Same key as above with Shift as the second modifier; only the first constructor argument
    // differs, which asks for a new file.
    form->AddHotKey(kzvDumpMediaKey, kzvModifierControl, kzvModifierShift, kzvNoModifier, nullptr, nullptr,
                    new ZVUIEMGDumpLoadedMedia(true, true), nullptr, 0, true);
    // The next editor session builds a fresh form.
    if (auto* manager = dynamic_cast<ZVUIManager*>(form->GetManager()); manager != nullptr)
        manager->DeleteEditorForm();
    return 0;
}

long ZVUIEMSESinglePlayer::ProcessEvent(UIForm* form, UIEntity*)
{
    // Comes before the lookups, so the session is ended even if the form turns out to be missing.
    ZVEndOnlineSession();
    // Without a form the global manager is used; a form whose manager is of another type gives
    // null here.
    auto* manager = form != nullptr ? dynamic_cast<ZVUIManager*>(form->GetManager()) : gUIManager;
    if (manager == nullptr) return 0;
    manager->mInEditor = false;
    UIForm* target = manager->GetFormByID(kzvFormSinglePlayer);
    if (target == nullptr) return 0;
    // Bound before the push, so the form already has its open event when it goes on the stack.
    ZVBindFormOpenEvent(target, new ZVUIESPEOpen);
    manager->Push(target, true);
    return 0;
}

long ZVUIEMSEMultiPlayer::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVEndOnlineSession();
    auto* manager = form != nullptr ? dynamic_cast<ZVUIManager*>(form->GetManager()) : gUIManager;
    if (manager == nullptr) return 0;
    manager->mInEditor = false;
    UIForm* target = manager->GetFormByID(kzvFormMultiplayer);
    if (target == nullptr) return 0;
    // The open event comes from a hook; without one the form is pushed with whatever it has bound.
    if (ZVGetScreenServices().makeMultiplayerOpen)
        ZVBindFormOpenEvent(target, ZVGetScreenServices().makeMultiplayerOpen());
    manager->Push(target, true);
    return 0;
}

long ZVUIEMSEExitGame::ProcessEvent(UIForm*, UIEntity*)
{
    // The quit is requested first, and the session is ended in the same call whether or not there
    // is a user interface.
    if (gUserInterface != nullptr) gUserInterface->PostQuit();
    ZVEndOnlineSession();
    return 0;
}

long ZVUIEMSEGameSettings::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVEndOnlineSession();
    // A plain UIManager is enough here, since mInEditor is not touched.
    UIManager* manager = form != nullptr ? form->GetManager() : gUIManager;
    UIForm* target = ZVGetForm(manager, kzvFormOptions);
    if (target == nullptr) return 0;
    ZVBindFormOpenEvent(target, new ZVUIEGSEOpen(false));
    manager->Push(target, true);
    return 0;
}

long ZVUIEMSETestButton::ProcessEvent(UIForm*, UIEntity*)
{
    ZVEndOnlineSession();
    return 0;
}

long ZVUIEMSEInGameCredits::ProcessEvent(UIForm* form, UIEntity*)
{
    UIForm* target = ZVGetForm(form != nullptr ? form->GetManager() : gUIManager, kzvFormCredits);
    if (target == nullptr) return 0;
    if (ZVGetScreenServices().makeCreditsOpen) ZVBindFormOpenEvent(target, ZVGetScreenServices().makeCreditsOpen());
    // Pushed through the user interface, not the manager; without one the open event is bound but
    // nothing is shown. The online session is left alone.
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(target, true);
    return 0;
}

long ZVUIEMGDumpLoadedMedia::ProcessEvent(UIForm*, UIEntity*)
{
    if (ZVGetScreenServices().dumpLoadedMedia) ZVGetScreenServices().dumpLoadedMedia(mNewFile, mDetailed);
    return 0;
}

namespace {

// Null when the form's manager is missing or of another type, so callers check the result.
ZVUIManager* ManagerOf(UIForm* form)
{
    return form != nullptr ? dynamic_cast<ZVUIManager*>(form->GetManager()) : gUIManager;
}

} // namespace

// Here the session is ended only once a manager is found, and the editors menu is pushed without
// binding an open event.
long ZVUIEEEESubMenuOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVUIManager* manager = ManagerOf(form);
    if (manager == nullptr) return 0;
    manager->mInEditor = false;
    ZVEndOnlineSession();
    if (UIForm* target = manager->GetFormByID(kzvFormEditorsMenu)) manager->Push(target, true);
    return 0;
}

long ZVUIEEEEEditor::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVUIManager* manager = ManagerOf(form);
    if (manager == nullptr) return 0;
    manager->mInEditor = false;
    if (UIForm* target = manager->GetFormByID(kzvFormCampaignEditor)) manager->Push(target, true);
    return 0;
}

long ZVUIEEEEScenarioEditor::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVUIManager* manager = ManagerOf(form);
    if (manager == nullptr) return 0;
    // Opening the main screen deletes the editor's form, so it is created again before the editor
    // game starts.
    manager->CreateEditorForm();
    manager->StartEditorGame();
    return 0;
}

namespace {

// The event type is a template argument, so the lambda captures nothing and makes a new event at
// each call.
template <class Event>
void EnterMain(uint32_t id)
{
    ZVEnterControlEvent(ZVUIEventTable::MainScreen, id, [](UIForm*, unsigned long) -> UIEvent* { return new Event; });
}

} // namespace

// The numbers are event ids, not control indexes: the credits button is control 7 but event 34.
// Ids 29 and 187 both start the scenario editor.
void ZVEnterMainScreenRows()
{
    ZVEnterFormEvent(1, [](UIManager*, unsigned long) -> UIEvent* { return new ZVUIEMSEOpen; });
    EnterMain<ZVUIEMSESinglePlayer>(28);
    EnterMain<ZVUIEMSEMultiPlayer>(30);
    EnterMain<ZVUIEMSEExitGame>(31);
    EnterMain<ZVUIEMSEGameSettings>(32);
    EnterMain<ZVUIEMSETestButton>(33);
    EnterMain<ZVUIEMSEInGameCredits>(34);
    EnterMain<ZVUIEEEEScenarioEditor>(29);
    EnterMain<ZVUIEGSECustomHotKeysEvent>(185);
    EnterMain<ZVUIEEEESubMenuOpen>(186);
    EnterMain<ZVUIEEEEScenarioEditor>(187);
    EnterMain<ZVUIEEEEEditor>(189);
}
