#pragma once
// The system keyboard: one state byte per scan code, rewritten by every
// refresh, and a queue of key events that the toolkit matches against the
// hot keys of the active form.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "corvane/input/ISDevice.h"

namespace platform::input {
class Device;
}
class ISKeyboard;
class UIHotKey;
class UResourceFile;

// A key with the modifier state (1 shift, 2 control, 4 alt) it came with.
// Ordered by modifiers * 256 + key; the time takes no part.
struct ISInputKey {
    uint32_t mTime = 0;
    uint32_t mModifiers = 0;
    uint8_t mKey = 0;

    ISInputKey() = default;
    ISInputKey(uint32_t time, uint32_t modifiers, uint8_t key) : mTime(time), mModifiers(modifiers), mKey(key) {}
    uint64_t GetOrder() const { return uint64_t(mModifiers) * 256u + mKey; }
    bool operator<(const ISInputKey& o) const { return GetOrder() < o.GetOrder(); }
    bool operator==(const ISInputKey& o) const { return mModifiers == o.mModifiers && mKey == o.mKey; }
};

using ISHotKeyTable = std::map<ISInputKey, UIHotKey*>;
using ISHotKeyTableList = std::vector<ISHotKeyTable*>;

class ISKey : public ISEntity {
public:
    ISKey(ISKeyboard* owner, uint32_t index, const UWideString& name);
    ISKey(const ISKey& other);
    ISKey& operator=(const ISKey&) = delete;

    const UWideString& GetName() const override { return mName; }
    long GetNormalizedValue() const override;
    long GetValue() const override;
    bool JustDoublePressed() override;
    bool JustPressed() override;
    bool JustUnpressed() override;
    virtual uint32_t GetIndex() const { return mIndex; }
    long JustPressedAmount() { return JustPressed() ? 1 : 0; }
    long JustUnpressedAmount() { return JustUnpressed() ? 1 : 0; }

private:
    uint8_t State() const;

    UWideString mName;
    ISKeyboard* mOwner;
    uint32_t mIndex;
    uint32_t mLastPressTime = 0;
    bool mDoublePress = false;
};

// Either of two keys (both control keys, both shift keys, both alt keys).
class ISExtendedKey : public ISEntity {
public:
    ISExtendedKey(const ISKey& first, const ISKey& second, uint32_t index);

    const UWideString& GetName() const override { return mName; }
    long GetNormalizedValue() const override;
    long GetValue() const override;
    bool JustDoublePressed() override;
    bool JustPressed() override;
    bool JustUnpressed() override;
    virtual uint32_t GetIndex() const { return mIndex; }

private:
    UWideString mName;
    ISKey mFirst;
    ISKey mSecond;
    uint32_t mIndex;
};

class ISKeyboard : public ISDevice {
public:
    // State byte values.
    enum : uint8_t { kUp = 0, kPressed = 1, kDoublePressed = 2, kReleased = 4, kHeld = 0x80 };

    struct KeyEvent {
        uint8_t mFlag;
        ISInputKey mKey;
    };

    // Builds the keys, named from "keyboard.txt" in the start-up folder, else
    // from the strings base .. base + 123 of `names`, else the built-in names.
    ISKeyboard(platform::input::Device* device, const UWideString& name, UResourceFile* names, uint32_t nameBase);
    ~ISKeyboard() override;

    long GetEntity(unsigned long index, ISEntity*& entity) override;
    uint32_t GetEntityCount() override { return 256; }
    uint32_t GetFirstDigitalEntity() override { return 0; }
    void Refresh() override;
    void Resume() override;
    long SetMode(uint32_t) override { return kisNotSupported; }
    void Suspend() override;
    // Hands queued key events to the first matching hot key of the tables:
    // 0 when one took an event, else 9.
    virtual long ProcessHotKeyEvents(const ISHotKeyTableList& tables, bool keyboardCaptured);
    // The same over the toolkit's own hot-key maps.
    template <class Map>
    long ProcessHotKeyEventsIn(const std::vector<Map*>& tables, bool keyboardCaptured,
                               const typename Map::key_type& anyKey);

    static uint32_t ComputeModifierState(uint32_t code);
    static const ISInputKey& GetAnyKeyInputKey() { return sAnyKey; }
    static const ISInputKey sAnyKey;

    uint32_t GetModifierState() const { return mModifierState; }
    bool GetFiredHotKeyEvent() const { return mFiredHotKeyEvent; }
    const ISInputKey& GetLastKeyProcessedForEvent() const { return mLastKeyProcessed; }
    void SetDoublePressMsTime(uint32_t ms) { mDoublePressTime = ms; }
    uint32_t GetDoublePressMsTime() const { return mDoublePressTime; }
    void SetRecomputeCurrentKeyState() { mRecompute = true; }
    bool GetHadEvents() const { return mHadEvents; }

    // Read-only views for tests and tools.
    const std::deque<KeyEvent>& GetEventQueue() const { return mQueue; }
    const std::vector<ISInputKey>& GetHeldKeys() const { return mHeld; }
    platform::input::Device* GetInputDevice() const { return mDevice; }

    // The built-in table: scan code and name of each of the 124 keys.
    struct KeyName {
        uint8_t mCode;
        const char* mName;
    };
    static constexpr unsigned kKeyCount = 124;
    static const KeyName kKeyNames[kKeyCount];

private:
    friend class ISKey;
    const uint8_t* GetCurrentStatus() const { return mState; }
    void RecomputeCurrentKeyState();
    void PopFrontKey();
    bool ReadNamesFromFile(std::vector<UWideString>& names);

    platform::input::Device* mDevice;
    ISEntity* mEntities[256] = {};
    uint8_t mState[256] = {};
    std::deque<KeyEvent> mQueue;
    std::vector<ISInputKey> mHeld;
    std::map<uint32_t, uint32_t> mLastPressTimes;
    ISInputKey mLastKeyProcessed;
    uint32_t mModifierState = 0;
    uint32_t mDoublePressTime = 300;
    uint32_t mQueueLengthAfterRefresh = 0;
    bool mHadEvents = false;
    bool mFiredHotKeyEvent = false;
    bool mRecompute = true;
};
