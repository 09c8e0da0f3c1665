#pragma once
// One key of a form bound to up to four events: single press, double press,
// release and held. Firing queues the event on the form's UI manager.
#include "corvane/ui/UIEntity.h"

class TMPoll;
class UIEvent;
class UIForm;

class UIHotKey : public UIEntity {
public:
    UIHotKey();
    // The copy a form keeps: its own reference and initialisation of each event.
    UIHotKey(UIForm* form, const UIHotKey& other);
    UIHotKey(const UIHotKey&) = delete;
    UIHotKey& operator=(const UIHotKey&) = delete;
    ~UIHotKey() override;

    void SetDoublePressedEvent(UIEvent* event);
    void SetJustPressedEvent(UIEvent* event);
    void SetJustUnpressedEvent(UIEvent* event);
    void SetPressedEvent(UIEvent* event);
    UIEvent* GetDoublePressedEvent() const { return mDoublePressedEvent; }
    UIEvent* GetJustPressedEvent() const { return mJustPressedEvent; }
    UIEvent* GetJustUnpressedEvent() const { return mJustUnpressedEvent; }
    UIEvent* GetPressedEvent() const { return mPressedEvent; }

    // 0 when an event was queued, 9 when there is none for this occurrence.
    long FireDoublePressedEvent();
    long FireJustPressedEvent();
    long FireJustUnpressedEvent();
    long FirePressedEvent();

    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool GetEnabled() const { return mEnabled; }
    void SetAllowedWithKeyboardCapture(bool allowed) { mAllowedWithKeyboardCapture = allowed; }
    bool GetAllowedWithKeyboardCapture() const { return mAllowedWithKeyboardCapture; }
    void SetForm(UIForm* form) { mForm = form; }
    UIForm* GetForm() const { return mForm; }

    static void UpdatePressedPollAmount();
    static unsigned long GetPressedPollAmount() { return sPressedPollAmount; }
    static TMPoll& GetPressedPoll();

private:
    long Fire(UIEvent* event);

    UIEvent* mDoublePressedEvent = nullptr;
    UIEvent* mJustPressedEvent = nullptr;
    UIEvent* mJustUnpressedEvent = nullptr;
    UIEvent* mPressedEvent = nullptr;
    UIForm* mForm = nullptr;
    bool mEnabled = true;
    bool mAllowedWithKeyboardCapture = true;

    static unsigned long sPressedPollAmount;
};
