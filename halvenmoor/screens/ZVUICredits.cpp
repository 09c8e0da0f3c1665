/*
 * Rolls the credits text and handles the form shown while a client waits for its host. Opening the
 * credits binds the end of the roll and two keys to the same exit event, which pops the form if it
 * is still the current one. The waiting form is pushed with its open event already bound, and that
 * event binds the cancel button. Cancel works through callbacks that may be unset.
 */
#include "halvenmoor/screens/ZVUICredits.h"

#include <cstdlib>
#include <string>

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

inline constexpr unsigned long kNoModifier = 32767;

UIManager* ManagerOf(UIForm* form) { return form != nullptr ? form->GetManager() : gUIManager; }

} // namespace

long ZVUIEOpenInGameCredits::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    auto* text = dynamic_cast<UITextLabel*>(form->GetControl(kzvCreditsText));
    if (text != nullptr) {
        // Bound before the roll starts, because a roll of no time ends at once.
        ZVBindTrigger(text, kzvTriggerScrollDone, new ZVUIEExitInGameCredits);
        text->SetText(UWideString());
        // A number the table does not have rolls for no time: the roll ends
        // at once and closes the form.
        const UWideString scroll = ZVScreenText(kzvCreditsScrollString);
        // Text without a leading number gives 0, and a negative number is raised to 0 below;
        // "60000" rolls for one minute.
        const long duration = std::strtol(static_cast<const char*>(scroll), nullptr, 10);
        bool first = true;
        for (long id = kzvCreditsFirstLine; id <= kzvCreditsLastLine; ++id) {
            bool found = false;
            const UWideString line = ZVScreenText(id, &found);
            if (!found) continue;
            // The flag follows the lines found, not the id: if 14013 is missing and 14014 exists,
            // 14014 is still appended as the first line.
            text->AppendText(ZVLiteralText(line), !first);
            first = false;
        }
        // A label of another type keeps its lines standing still, and the form then closes by key.
        if (auto* rolling = dynamic_cast<UITLScrolling*>(text))
            rolling->ScrollText(static_cast<unsigned long>(duration > 0 ? duration : 0), 0);
    }
    for (unsigned long key : {kzvCreditsEscapeKey, kzvCreditsSpaceKey})
        form->AddHotKey(key, kNoModifier, kNoModifier, kNoModifier, new ZVUIEExitInGameCredits, nullptr, nullptr, nullptr,
                        0, false);
    return 0;
}

long ZVUIEExitInGameCredits::ProcessEvent(UIForm* form, UIEntity*)
{
    // Once: the roll's end after Escape closes nothing else.
    UIForm* credits = form != nullptr ? form : ZVGetForm(kzvFormCredits);
    UIManager* manager = ManagerOf(credits);
    if (manager != nullptr && credits != nullptr && manager->GetCurrentForm() == credits) manager->Pop(true);
    return 0;
}

ZVWaitForHostServices& ZVGetWaitForHostServices()
{
    static ZVWaitForHostServices services;
    return services;
}

long ZVUIELEWaitForServerOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    ZVBindControlTrigger(form, kzvWaitForHostCancel, kzvTriggerReleased, new ZVUIELEWFSOCancel);
    return 0;
}

long ZVUIELEWFSOCancel::ProcessEvent(UIForm* form, UIEntity*)
{
    const ZVWaitForHostServices& services = ZVGetWaitForHostServices();
    // Without the callback, or on a machine that is not a client, cancel does nothing.
    if (!services.isClient || !services.isClient()) return 0;
    if (services.isWaiting && services.isWaiting()) {
        if (gUserInterface != nullptr) gUserInterface->PostOptionsProgress(100);
        if (services.stopWaiting) services.stopWaiting();
        // The form stays open on this path; a cancel after the wait has ended pops it.
        return 0;
    }
    if (UIManager* manager = ManagerOf(form)) manager->Pop(true);
    return 0;
}

bool ZVOpenWaitForHost(UIManager* manager)
{
    UIForm* form = ZVGetForm(manager, kzvFormWaitForHost);
    if (form == nullptr) return false;
    if (gUserInterface != nullptr) gUserInterface->PostOptionsProgress(100);
    // Bound before the push, so that the cancel button gets its event when the form opens.
    ZVBindFormOpenEvent(form, new ZVUIELEWaitForServerOpen);
    manager->Push(form, true);
    return true;
}

void ZVEnterCreditsRows()
{
    // The main screen's credits button binds the credits' open event.
    ZVGetScreenServices().makeCreditsOpen = []() -> UIEvent* { return new ZVUIEOpenInGameCredits; };
}
