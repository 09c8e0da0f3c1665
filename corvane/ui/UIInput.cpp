/*
 * Holds the current keyboard and mouse devices and turns queued key events into fired hot keys.
 * Process takes events until one of them queues something, updates the list of held keys as it
 * goes, then fires the held event for keys still down. Among maps that bind the same key, the
 * earlier one in the list wins.
 */
#include "corvane/ui/UIInput.h"

#include <algorithm>

#include "corvane/ui/UIHotKey.h"

namespace {
UIKeyboardDevice* gUIKeyboard = nullptr;
UIMouseDevice* gUIMouse = nullptr;

UIHotKey* FindHotKey(const UIHotKeyMapList& maps, const UIInputKey& key, bool captured)
{
    for (UIHotKeyMap* map : maps) {
        if (map == nullptr) continue;
        auto it = map->find(key);
        if (it == map->end() || it->second == nullptr) continue;
        // A hot key barred during keyboard capture is passed over, and the search goes on in the
        // later maps.
        if (captured && !it->second->GetAllowedWithKeyboardCapture()) continue;
        return it->second;
    }
    // The any-key binding is tried only after no map had a usable entry for the key itself.
    for (UIHotKeyMap* map : maps) {
        if (map == nullptr) continue;
        auto it = map->find(UIInputKey::AnyKey());
        if (it != map->end() && it->second != nullptr) return it->second;
    }
    return nullptr;
}
} // namespace

void UISetKeyboard(UIKeyboardDevice* keyboard) { gUIKeyboard = keyboard; }
UIKeyboardDevice* UIGetKeyboard() { return gUIKeyboard; }

namespace {
struct UpKey : UIInputEntity {
    long GetValue() const override { return 0; }
    bool JustPressed() const override { return false; }
    bool JustUnpressed() const override { return false; }
    bool JustDoublePressed() const override { return false; }
};
const UpKey kUpKey;
} // namespace

const UIInputEntity* UIControlKey::operator->() const
{
    UIInputEntity* e = gUIKeyboard != nullptr ? gUIKeyboard->GetEntity(mCode) : nullptr;
    // The shared key that is never down stands in for a missing keyboard or entity, so the result
    // is never null.
    return e != nullptr ? e : &kUpKey;
}
void UISetMouse(UIMouseDevice* mouse) { gUIMouse = mouse; }
UIMouseDevice* UIGetMouse() { return gUIMouse; }

uint32_t UIKeyboardDevice::ComputeModifierState(unsigned long code)
{
    switch (code) {
    case 42:
    case 54:
    case 225:
        return 1;
    case 29:
    case 157:
    case 224:
        return 2;
    case 56:
    case 184:
    case 226:
        return 4;
    default:
        return 0;
    }
}

long UIHotKeyQueue::Process(const UIHotKeyMapList& maps, bool keyboardCaptured)
{
    long result = 9;
    bool foundForLastEvent = false;
    // A result other than 9 ends the loop and leaves later events queued for the next call.
    while (!mEvents.empty() && result == 9) {
        Event event = mEvents.front();
        mEvents.pop_front();
        UIHotKey* hotKey = FindHotKey(maps, event.key, keyboardCaptured);
        foundForLastEvent = hotKey != nullptr;
        if (event.state == kRelease) {
            if (hotKey != nullptr) result = hotKey->FireJustUnpressedEvent();
            const uint32_t released = UIKeyboardDevice::ComputeModifierState(event.key.mKeyCode);
            mHeld.erase(std::remove_if(mHeld.begin(), mHeld.end(),
                                       [&](const UIInputKey& held) {
                                           // Releasing a modifier also drops the held combinations
                                           // that use it: a held key with modifier state 3 goes
                                           // when code 42, bit 1, is released.
                                           return held == event.key ||
                                                  (released != 0 && (held.mModifierState & released) != 0);
                                       }),
                        mHeld.end());
        } else {
            // A repeated press does not add the key twice, so its held event fires once per call.
            if (std::find(mHeld.begin(), mHeld.end(), event.key) == mHeld.end()) mHeld.push_back(event.key);
            if (hotKey != nullptr)
                result = event.state == kDoublePress ? hotKey->FireDoublePressedEvent() : hotKey->FireJustPressedEvent();
        }
    }
    bool foundForHeld = false;
    for (const UIInputKey& held : mHeld) {
        foundForHeld = false;
        for (UIHotKeyMap* map : maps) {
            if (map == nullptr) continue;
            auto it = map->find(held);
            if (it != map->end() && it->second != nullptr) {
                it->second->FirePressedEvent();
                foundForHeld = true;
                break;
            }
        }
    }
    // With no key held, this tells whether the last event taken found a hot key, even if firing it
    // returned 9.
    mFired = mHeld.empty() ? foundForLastEvent : foundForHeld;
    return result;
}
