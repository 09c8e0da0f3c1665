#pragma once
// What the toolkit needs of the keyboard and the mouse. The program installs
// its devices (UISetKeyboard, UISetMouse); with none installed the toolkit
// sees no input at all. UIHotKeyQueue is the hot-key matching a keyboard
// device runs over its queued key events.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

class UIHotKey;

// A key with its modifier state (1 Shift, 2 Control, 4 Alt). Ordered by
// modifier state * 256 + key code; the first word takes no part.
struct UIInputKey {
    uint32_t mFirst = 0;
    uint32_t mModifierState = 0;
    uint8_t mKeyCode = 0;

    UIInputKey() = default;
    UIInputKey(uint32_t first, uint32_t modifiers, uint8_t code) : mFirst(first), mModifierState(modifiers), mKeyCode(code) {}
    uint64_t GetOrder() const { return static_cast<uint64_t>(mModifierState) * 256u + mKeyCode; }
    bool operator<(const UIInputKey& other) const { return GetOrder() < other.GetOrder(); }
    bool operator==(const UIInputKey& other) const { return GetOrder() == other.GetOrder(); }
    // The wildcard that stands for any key in a hot-key map.
    static UIInputKey AnyKey() { return UIInputKey(0, 0xFFFFFFu, 0xFF); }
};

using UIHotKeyMap = std::map<UIInputKey, UIHotKey*>;
using UIHotKeyMapList = std::vector<UIHotKeyMap*>;

// One input of a device as seen in the current input frame.
class UIInputEntity {
public:
    virtual ~UIInputEntity() = default;
    virtual long GetValue() const = 0;
    virtual bool JustPressed() const = 0;
    virtual bool JustUnpressed() const = 0;
    virtual bool JustDoublePressed() const = 0;
};

class UIKeyboardDevice {
public:
    virtual ~UIKeyboardDevice() = default;
    // The key of a scan code (224, 225, 226: either Control, Shift, Alt), or null.
    virtual UIInputEntity* GetEntity(unsigned long code) = 0;
    // Runs the queued key events against the maps: 0 when a hot key fired,
    // 9 when nothing fired.
    virtual long ProcessHotKeyEvents(const UIHotKeyMapList& maps, bool keyboardCaptured) = 0;
    virtual bool GetFiredHotKeyEvent() const = 0;
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual void SetRecomputeCurrentKeyState() {}

    // 1 for the Shift codes, 2 for the Control codes, 4 for the Alt codes.
    static uint32_t ComputeModifierState(unsigned long code);
};

class UIMouseDevice {
public:
    virtual ~UIMouseDevice() = default;
    // 0, 1 the axes, 2 the wheel, 3 left, 4 right, 5 middle; null when absent.
    virtual UIInputEntity* GetEntity(unsigned long index) = 0;
    virtual bool GetShouldUpdate() const = 0;
};

void UISetKeyboard(UIKeyboardDevice* keyboard);
UIKeyboardDevice* UIGetKeyboard();
void UISetMouse(UIMouseDevice* mouse);
UIMouseDevice* UIGetMouse();

// A key the controls query by scan code, looked up in the keyboard the
// toolkit reads at the moment of the query, so that a keyboard replaced
// later is never read through a stale entity. With no keyboard, or a key the
// keyboard lacks, the key reads as up.
class UIControlKey {
public:
    explicit constexpr UIControlKey(unsigned long code) : mCode(code) {}
    unsigned long GetCode() const { return mCode; }
    // The key's entity; never null.
    const UIInputEntity* operator->() const;
    bool GetIsHeld() const { return (*this)->GetValue() != 0; }

private:
    unsigned long mCode;
};

// The hot-key matching over a queue of key events, oldest first.
class UIHotKeyQueue {
public:
    enum : uint32_t { kPress = 1, kDoublePress = 2, kRelease = 4 };

    void Push(const UIInputKey& key, uint32_t state) { mEvents.push_back({key, state}); }
    // Presses come as kPress; a press of the same key within the double-press
    // time of the previous one is turned into kDoublePress by the caller.
    long Process(const UIHotKeyMapList& maps, bool keyboardCaptured);
    bool GetFiredHotKeyEvent() const { return mFired; }
    const std::vector<UIInputKey>& GetHeldKeys() const { return mHeld; }
    size_t GetQueuedCount() const { return mEvents.size(); }
    void Clear()
    {
        mEvents.clear();
        mHeld.clear();
    }

private:
    struct Event {
        UIInputKey key;
        uint32_t state;
    };
    std::deque<Event> mEvents;
    std::vector<UIInputKey> mHeld;
    bool mFired = false;
};
