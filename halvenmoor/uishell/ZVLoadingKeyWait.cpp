/*
 * Ties one shared event to a form's any-key and mouse release slots; when it fires, it unties
 * itself and asks for the main screen.
 */
#include "halvenmoor/uishell/ZVLoadingKeyWait.h"

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

extern ZVUserInterface* gUserInterface;

long ZVUIESSEWaitForKeyPress::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    // The form's references to this event go while it runs.
    Reference();
    // All bindings go before the message is posted, so a second key or release cannot ask again.
    form->RemoveHotKey(UIInputKey::AnyKey(), 0);
    form->SetMouseLeftButtonUnpressedEvent(nullptr);
    form->SetMouseRightButtonUnpressedEvent(nullptr);
    form->SetMouseMiddleButtonUnpressedEvent(nullptr);
    if (gUserInterface != nullptr) gUserInterface->Post(kzvuiShowMainScreenNow, 0, 0);
    Dereference();
    return 0;
}

void ZVBindLoadingKeyWait(UIForm& form)
{
    auto* wait = new ZVUIESSEWaitForKeyPress;
    UIHotKey key;
    key.SetJustPressedEvent(wait);
    form.AddHotKey(UIInputKey::AnyKey(), key, 0);
    form.SetMouseLeftButtonUnpressedEvent(wait);
    form.SetMouseRightButtonUnpressedEvent(wait);
    form.SetMouseMiddleButtonUnpressedEvent(wait);
    // Gives up the reference from new; the bindings now keep the event.
    wait->Dereference();
}
