/*
 * Binds a key to its events and queues them on the form's UI manager. The event setters go through
 * UISetHeldEvent, and the firing methods end in Fire, whose 9 tells the caller that nothing was
 * queued. The poll amount for held keys is one static value shared by all hot keys.
 */
#include "corvane/ui/UIHotKey.h"

#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"

unsigned long UIHotKey::sPressedPollAmount = 0;

TMPoll& UIHotKey::GetPressedPoll()
{
    static TMPoll poll(50, 0, true);
    return poll;
}

UIHotKey::UIHotKey() : UIEntity(0) {}

UIHotKey::UIHotKey(UIForm* form, const UIHotKey& other)
    : UIEntity(0), mForm(form), mEnabled(other.mEnabled), mAllowedWithKeyboardCapture(other.mAllowedWithKeyboardCapture)
{
    // The event members start out null and are filled through the setters, so the copy takes its
    // own hold on each event.
    SetDoublePressedEvent(other.mDoublePressedEvent);
    SetJustPressedEvent(other.mJustPressedEvent);
    SetJustUnpressedEvent(other.mJustUnpressedEvent);
    SetPressedEvent(other.mPressedEvent);
}

UIHotKey::~UIHotKey()
{
    SetDoublePressedEvent(nullptr);
    SetJustPressedEvent(nullptr);
    SetJustUnpressedEvent(nullptr);
    SetPressedEvent(nullptr);
}

void UIHotKey::SetDoublePressedEvent(UIEvent* event) { UISetHeldEvent(mDoublePressedEvent, event); }
void UIHotKey::SetJustPressedEvent(UIEvent* event) { UISetHeldEvent(mJustPressedEvent, event); }
void UIHotKey::SetJustUnpressedEvent(UIEvent* event) { UISetHeldEvent(mJustUnpressedEvent, event); }
void UIHotKey::SetPressedEvent(UIEvent* event) { UISetHeldEvent(mPressedEvent, event); }

long UIHotKey::Fire(UIEvent* event)
{
    if (event == nullptr) return 9;
    // A hot key without a form, or whose form has no manager, has nowhere to queue and reports 9
    // like a missing event.
    UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr;
    if (manager == nullptr) return 9;
    manager->AddEventToTrigger(event, mForm, this);
    return 0;
}

long UIHotKey::FireDoublePressedEvent()
{
    // Without a double-press event, a double press counts as another single press.
    if (mDoublePressedEvent == nullptr) return FireJustPressedEvent();
    return Fire(mDoublePressedEvent);
}
long UIHotKey::FireJustPressedEvent() { return Fire(mJustPressedEvent); }
long UIHotKey::FireJustUnpressedEvent() { return Fire(mJustUnpressedEvent); }
long UIHotKey::FirePressedEvent() { return Fire(mPressedEvent); }

void UIHotKey::UpdatePressedPollAmount() { sPressedPollAmount = GetPressedPoll().Poll(); }
