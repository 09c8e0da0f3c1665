#pragma once
// The command object of the user interface. Forms, controls and hot keys hold
// events and queue them on the UI manager when something happens; the
// manager runs the queue in its next update.
#include <cstdint>
#include <memory>
#include <vector>

#include "corvane/util/UReferenceCounter.h"

class FSFileSpec;
class TMPoll;
class UIEntity;
class UIForm;
class UIManager;

// (event id handed to the event factories, trigger kind or form-event code)
struct UIEventData {
    uint32_t mEventID = 0;
    uint32_t mEventKind = 0;
    bool operator==(const UIEventData& o) const { return mEventID == o.mEventID && mEventKind == o.mEventKind; }
};

class UIEvent : public UReferenceCounter {
public:
    UIEvent() = default;
    UIEvent(const UIEvent& other) = default;

    virtual long ProcessEvent(UIForm* form, UIEntity* entity) = 0;

    long Initialize();
    long Uninitialize();
    bool GetIsInitialized() const { return mInitializeCount != 0; }
    uint32_t GetInitializeCount() const { return mInitializeCount; }

    // The two event tables (116-byte records). Control events go to the
    // controls-table entry of the owner index (none for an empty or missing
    // record); form events to the form of the owner id.
    static long CreateControlEvents(FSFileSpec& file);
    static long CreateFormEvents(FSFileSpec& file, UIManager* manager);

    static constexpr uint32_t kRecordSize = 116;

protected:
    ~UIEvent() override = default;
    virtual long InitializeEvent() { return 0; }
    virtual long UninitializeEvent() { return 0; }

private:
    uint32_t mInitializeCount = 0;
};

// An event whose action runs only when its timer has counted a period.
class UIEPolledEvent : public UIEvent {
public:
    explicit UIEPolledEvent(unsigned long delay);
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    virtual long ProcessPolledEvent(UIForm* form, UIEntity* entity) = 0;
    TMPoll* GetTimer() const { return mTimer.get(); }

protected:
    ~UIEPolledEvent() override;

private:
    std::unique_ptr<TMPoll> mTimer;
};

// Turns the wheel on the control under the mouse.
class UIEMouseWheelScroll : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The holder rule: release the held event, store the new one with a
// reference of the holder's own, initialised once on its behalf.
void UISetHeldEvent(UIEvent*& place, UIEvent* event);
