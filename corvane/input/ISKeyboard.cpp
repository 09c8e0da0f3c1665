/*
 * Turns the buffered records and the state snapshot of a raw keyboard device into one state byte
 * per key and an ordered event queue. Refresh overwrites mState with the snapshot, marks the keys
 * that changed and queues each change with its modifiers. Key entities read mState live through
 * their owner, while ProcessHotKeyEvents drains the queue and tracks in mHeld the keys whose hot
 * keys repeat. Refresh does nothing until Resume has acquired the device, and Suspend wipes keys,
 * queue and modifiers.
 */
#include "corvane/input/ISKeyboard.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIInput.h"
#include "corvane/util/UResourceFile.h"
#include "platform/input/Input.h"

namespace pi = platform::input;

// Fallback entry: an event that finds no hot key of its own is looked up again under this key.
const ISInputKey ISKeyboard::sAnyKey{0, 0, 255};

// clang-format off
const ISKeyboard::KeyName ISKeyboard::kKeyNames[ISKeyboard::kKeyCount] = {
    {1, "ESCAPE key"}, {2, "1 key"}, {3, "2 key"}, {4, "3 key"}, {5, "4 key"}, {6, "5 key"},
    {7, "6 key"}, {8, "7 key"}, {9, "8 key"}, {10, "9 key"}, {11, "0 key"}, {12, "MINUS key"},
    {13, "EQUALS key"}, {14, "BACK key"}, {15, "TAB key"}, {16, "Q key"}, {17, "W key"},
    {18, "E key"}, {19, "R key"}, {20, "T key"}, {21, "Y key"}, {22, "U key"}, {23, "I key"},
    {24, "O key"}, {25, "P key"}, {26, "LBRACKET key"}, {27, "RBRACKET key"}, {28, "RETURN key"},
    {29, "CONTROL key (left)"}, {30, "A key"}, {31, "S key"}, {32, "D key"}, {33, "F key"},
    {34, "G key"}, {35, "H key"}, {36, "J key"}, {37, "K key"}, {38, "L key"},
    {39, "SEMICOLON key"}, {40, "APOSTROPHE key"}, {41, "GRAVE key"}, {42, "SHIFT key (left)"},
    {43, "BACKSLASH key"}, {44, "Z key"}, {45, "X key"}, {46, "C key"}, {47, "V key"},
    {48, "B key"}, {49, "N key"}, {50, "M key"}, {51, "COMMA key"}, {52, "PERIOD key"},
    {53, "SLASH key"}, {54, "SHIFT key (right)"}, {55, "MULTIPLY key"}, {56, "ALT key (left)"},
    {57, "SPACE key"}, {58, "CAPITAL key"}, {59, "F1 key"}, {60, "F2 key"}, {61, "F3 key"},
    {62, "F4 key"}, {63, "F5 key"}, {64, "F6 key"}, {65, "F7 key"}, {66, "F8 key"},
    {67, "F9 key"}, {68, "F10 key"}, {69, "NUMLOCK key"}, {70, "SCROLL key"},
    {71, "NUMPAD7 key"}, {72, "NUMPAD8 key"}, {73, "NUMPAD9 key"}, {74, "SUBTRACT key"},
    {75, "NUMPAD4 key"}, {76, "NUMPAD5 key"}, {77, "NUMPAD6 key"}, {78, "ADD key"},
    {79, "NUMPAD1 key"}, {80, "NUMPAD2 key"}, {81, "NUMPAD3 key"}, {82, "NUMPAD0 key"},
    {83, "DECIMAL key"}, {87, "F11 key"}, {88, "F12 key"}, {100, "F13 key"}, {101, "F14 key"},
    {102, "F15 key"}, {112, "KANA key"}, {121, "CONVERT key"}, {123, "NOCONVERT key"},
    {125, "YEN key"}, {141, "NUMPADEQUALS key"}, {144, "CIRCUMFLEX key"}, {145, "AT key"},
    {146, "COLON key"}, {147, "UNDERLINE key"}, {148, "KANJI key"}, {149, "STOP key"},
    {150, "AX key"}, {151, "UNLABELED key"}, {156, "NUMPADENTER key"},
    {157, "CONTROL key (right)"}, {179, "NUMPADCOMMA key"}, {181, "DIVIDE key"},
    {183, "SYSRQ key"}, {184, "ALT key (right)"}, {197, "Pause key"}, {199, "HOME key"},
    {200, "UP key"}, {201, "PRIOR key"}, {203, "LEFT key"}, {205, "RIGHT key"}, {207, "END key"},
    {208, "DOWN key"}, {209, "NEXT key"}, {210, "INSERT key"}, {211, "DELETE key"},
    {219, "LWIN key"}, {220, "RWIN key"}, {221, "APPS key"}, {86, "OEM102 key"},
    {115, "ABNT C1 key"}, {126, "ABNT C2 key"},
};
// clang-format on

// --- keys -------------------------------------------------------------------

ISKey::ISKey(ISKeyboard* owner, uint32_t index, const UWideString& name) : mName(name), mOwner(owner), mIndex(index) {}

// The copy keeps the owner and index, so it reads the same live state byte as the original.
ISKey::ISKey(const ISKey& other)
    : ISEntity(other), mName(other.GetName()), mOwner(other.mOwner), mIndex(other.mIndex)
{
}

uint8_t ISKey::State() const { return mOwner->GetCurrentStatus()[mIndex & 0xFF]; }
// The mask drops the released bit: 1, 2 and 0x80 count as down, while 4 (just released) and 0
// count as up.
long ISKey::GetValue() const { return (State() & 0xFB) != 0 ? 1 : 0; }
long ISKey::GetNormalizedValue() const { return GetValue() ? 0x7FFF : 0; }
// Bits 1 and 2 together, so a double press also counts as a press. A key that is merely held
// (0x80) does not.
bool ISKey::JustPressed() { return (State() & 3) != 0; }
bool ISKey::JustDoublePressed() { return (State() & 2) != 0; }
bool ISKey::JustUnpressed() { return (State() & 4) != 0; }

// Holds copies of both keys rather than pointers, so it does not depend on the lifetime of the
// originals, only on that of the keyboard.
ISExtendedKey::ISExtendedKey(const ISKey& first, const ISKey& second, uint32_t index)
    : mName(first.GetName()), mFirst(first), mSecond(second), mIndex(index)
{
    mName += " and ";
    mName += second.GetName();
}

long ISExtendedKey::GetValue() const { return mFirst.GetValue() | mSecond.GetValue(); }
long ISExtendedKey::GetNormalizedValue() const { return mFirst.GetNormalizedValue() | mSecond.GetNormalizedValue(); }
bool ISExtendedKey::JustPressed() { return mFirst.JustPressed() || mSecond.JustPressed(); }
bool ISExtendedKey::JustDoublePressed() { return mFirst.JustDoublePressed() || mSecond.JustDoublePressed(); }
// True as soon as one of the two keys goes up, even while GetValue still gives 1 for the other.
bool ISExtendedKey::JustUnpressed() { return mFirst.JustUnpressed() || mSecond.JustUnpressed(); }

// --- keyboard ---------------------------------------------------------------

bool ISKeyboard::ReadNamesFromFile(std::vector<UWideString>& names)
{
    FSFileSpec file(gStartupVolume + gStartupDirectory + "keyboard.txt");
    if (file.Open(1) != 0) return false;
    std::string text;
    char piece[255];
    for (;;) {
        unsigned long got = 0;
        // A failed read ends the loop but keeps the text gathered so far; only a file that can't
        // be opened makes this method return false.
        if (file.Read(piece, sizeof piece, got) != 0 || got == 0) break;
        text.append(piece, got);
        if (got < sizeof piece) break;
    }
    file.Close();
    UWideString(text.c_str()).Tokenize("\n\r", names);
    return true;
}

ISKeyboard::ISKeyboard(pi::Device* device, const UWideString& name, UResourceFile* names, uint32_t nameBase)
    : ISDevice(name), mDevice(device)
{
    mSuspended = true;
    std::vector<UWideString> tokens;
    if (ReadNamesFromFile(tokens)) {
        // Token 0 is skipped, and names go by table row, not scan code: row 83 is code 87 (F11)
        // and takes token 84. Naming all 124 keys needs 125 tokens; with fewer, the remaining
        // slots stay null.
        for (unsigned i = 0; i < kKeyCount && i + 1 < tokens.size(); ++i)
            mEntities[kKeyNames[i].mCode] = new ISKey(this, kKeyNames[i].mCode, tokens[i + 1]);
    } else if (names != nullptr) {
        for (unsigned i = 0; i < kKeyCount; ++i) {
            UWideString text;
            names->GetString(static_cast<long>(nameBase + i), text);
            mEntities[kKeyNames[i].mCode] = new ISKey(this, kKeyNames[i].mCode, text);
        }
    } else {
        for (unsigned i = 0; i < kKeyCount; ++i)
            mEntities[kKeyNames[i].mCode] = new ISKey(this, kKeyNames[i].mCode, kKeyNames[i].mName);
    }
    Resume();
    // Each row is the slot of the combined key, then its two members: slot 224 answers for control
    // keys 29 and 157. The casts hold because member slots are only ever filled with ISKey
    // objects. If either member is missing, the combined slot stays null.
    static const uint32_t kPairs[3][3] = {{224, 29, 157}, {225, 42, 54}, {226, 56, 184}};
    for (const auto& p : kPairs) {
        auto* a = static_cast<ISKey*>(mEntities[p[1]]);
        auto* b = static_cast<ISKey*>(mEntities[p[2]]);
        if (a && b) mEntities[p[0]] = new ISExtendedKey(*a, *b, p[0]);
    }
    // Whatever Resume did above, a new keyboard starts suspended with no keys down.
    Suspend();
}

ISKeyboard::~ISKeyboard()
{
    // The raw device is not released here; ISShutdown does that after the delete.
    for (ISEntity*& e : mEntities) {
        delete e;
        e = nullptr;
    }
}

long ISKeyboard::GetEntity(unsigned long index, ISEntity*& entity)
{
    if (index > 255) {
        entity = nullptr;
        return kisIndexOutOfRange;
    }
    // A slot without a key still gives kisOK, with a null entity, so callers must check the
    // pointer as well as the result.
    entity = mEntities[index];
    return kisOK;
}

uint32_t ISKeyboard::ComputeModifierState(uint32_t code)
{
    switch (code) {
    case 42: case 54: case 225: return 1;
    case 29: case 157: case 224: return 2;
    case 56: case 184: case 226: return 4;
    default: return 0;
    }
}

static bool IsLostOrUnacquired(long r) { return r == pi::kErrInputLost || r == pi::kErrNotAcquired; }

// Rebuilds the held keys and the modifiers from what is physically down now, without queueing any
// events.
void ISKeyboard::RecomputeCurrentKeyState()
{
    uint32_t count = 256;
    mDevice->GetDeviceData(sizeof(pi::DeviceObjectData), nullptr, count, 0);
    std::memset(mState, 0, sizeof mState);
    if (mDevice->GetDeviceState(sizeof mState, mState) < 0) std::memset(mState, 0, sizeof mState);
    mHeld.clear();
    mModifierState = 0;
    for (uint32_t code = 0; code < 256; ++code) {
        if (mState[code] & 0x80) {
            // Time and modifiers are stored as 0, so these entries match only hot keys stored
            // without modifiers. The modifiers go to mModifierState instead.
            mHeld.emplace_back(0, 0, static_cast<uint8_t>(code));
            mModifierState |= ComputeModifierState(code);
        }
    }
}

void ISKeyboard::Refresh()
{
    if (mDevice == nullptr || mSuspended) return;
    pi::DeviceObjectData records[256];
    uint32_t count = 256;
    long r = mDevice->GetDeviceData(sizeof(pi::DeviceObjectData), records, count, 0);
    if (r >= 0) {
        // Replaces the edge flags of the previous refresh, so these last one frame. A key pressed
        // and kept down reads 1, then 0x80; on release it reads 4, then 0.
        const long stateResult = mDevice->GetDeviceState(sizeof mState, mState);
        if (stateResult < 0) {
            std::memset(mState, 0, sizeof mState);
            mHeld.clear();
            r = stateResult;
        } else {
            if (stateResult == 1 || mRecompute) {
                RecomputeCurrentKeyState();
                mRecompute = false;
            }
            // If nobody took events since the last refresh, the oldest one is dropped. With 3
            // queued then and 3 now, one goes; with 1 left of 3, none does. PopFrontKey is used so
            // that a dropped release still clears its held key.
            if (!mQueue.empty() && mQueue.size() >= mQueueLengthAfterRefresh) PopFrontKey();
            for (uint32_t i = 0; i < count; ++i) {
                const pi::DeviceObjectData& d = records[i];
                const uint32_t t = d.timeStamp;
                const uint8_t k = static_cast<uint8_t>(d.offset);
                const uint32_t m = ComputeModifierState(k);
                // An event carries the modifiers without the effect of its own key. Pressing
                // control and then C queues control with 0 and C with 2.
                uint32_t mods = mModifierState;
                uint8_t flag;
                if (d.data & 0x80) {
                    mModifierState |= m;
                    auto it = mLastPressTimes.find(k);
                    // The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to
                    // 0x10 is 32 ms. Each press restarts the interval, so with a limit of 300,
                    // presses at 1000, 1250 and 1500 give one press and two double presses.
                    flag = (it != mLastPressTimes.end() && t - it->second <= mDoublePressTime) ? kDoublePressed : kPressed;
                    mLastPressTimes[k] = t;
                } else {
                    // Clears only bits that are set, so a release whose press was never seen can't
                    // switch a modifier on.
                    mModifierState ^= m & mModifierState;
                    mods ^= m & mods;
                    flag = kReleased;
                }
                // When one batch has several records for a key, the last decides its byte, while
                // the queue keeps them all in order.
                mState[k] = flag;
                mQueue.push_back({flag, ISInputKey(t, mods, k)});
            }
            mHadEvents = count > 0;
            mQueueLengthAfterRefresh = static_cast<uint32_t>(mQueue.size());
            return;
        }
    }
    // The device is only reacquired here; reading waits for the next refresh.
    if (IsLostOrUnacquired(r)) {
        const long a = mDevice->Acquire();
        if (a < 0) ESRecordNativeError(static_cast<unsigned long>(a));
    }
    mHadEvents = false;
}

void ISKeyboard::Resume()
{
    if (mDevice == nullptr) return;
    const long r = mDevice->Acquire();
    if (r == 0) {
        mSuspended = false;
        // Keys already down at this point become held keys instead of fresh presses.
        RecomputeCurrentKeyState();
    } else if (r < 0) {
        ESRecordNativeError(static_cast<unsigned long>(r));
    }
}

void ISKeyboard::Suspend()
{
    if (mDevice) mDevice->Unacquire();
    mSuspended = true;
    std::memset(mState, 0, sizeof mState);
    mQueue.clear();
    // Forgetting the press times keeps a press before the suspension from pairing with one after
    // it.
    mLastPressTimes.clear();
    mHeld.clear();
    mModifierState = 0;
    mQueueLengthAfterRefresh = 0;
}

void ISKeyboard::PopFrontKey()
{
    if (mQueue.empty()) return;
    const KeyEvent& front = mQueue.front();
    if (front.mFlag == kReleased) {
        const uint32_t m = ComputeModifierState(front.mKey.mKey);
        const uint8_t key = front.mKey.mKey;
        // Releasing a modifier also drops the held keys recorded with it: when control goes up, a
        // C held with modifiers 2 stops repeating. For an ordinary key m is 0, so only the key
        // itself matches.
        mHeld.erase(std::remove_if(mHeld.begin(), mHeld.end(),
                                   [&](const ISInputKey& h) { return (h.mModifiers & m) != 0 || h.mKey == key; }),
                    mHeld.end());
    }
    mQueue.pop_front();
}

template <class Map>
long ISKeyboard::ProcessHotKeyEventsIn(const std::vector<Map*>& tables, bool keyboardCaptured,
                                       const typename Map::key_type& anyKey)
{
    using Key = typename Map::key_type;
    // Tables are searched in order and the first usable hot key wins. Under capture, one that is
    // not allowed is passed over and later tables still get their chance.
    auto find = [&](const Key& key, bool checkCapture) -> UIHotKey* {
        for (Map* table : tables) {
            if (table == nullptr) continue;
            auto it = table->find(key);
            if (it == table->end() || it->second == nullptr) continue;
            if (checkCapture && keyboardCaptured && !it->second->GetAllowedWithKeyboardCapture()) continue;
            return it->second;
        }
        return nullptr;
    };

    long result = kisNotSupported;
    bool queueSearched = false;
    bool queueFound = false;
    // Events without a taker are discarded one by one. The first result other than kisNotSupported
    // ends the loop and leaves later events for the next call.
    while (!mQueue.empty() && result == kisNotSupported) {
        // A copy, because firing a hot key may run code that empties the queue, as Suspend does.
        const KeyEvent r = mQueue.front();
        UIHotKey* hotKey = find(Key(r.mKey.mTime, r.mKey.mModifiers, r.mKey.mKey), true);
        if (hotKey == nullptr) hotKey = find(anyKey, false);
        queueSearched = true;
        queueFound = hotKey != nullptr;
        if (hotKey != nullptr) {
            if (r.mFlag == kReleased) {
                result = hotKey->FireJustUnpressedEvent();
            } else {
                // Only a press that found a hot key becomes held here, and only once per key and
                // modifier pair.
                if (std::find(mHeld.begin(), mHeld.end(), r.mKey) == mHeld.end()) mHeld.push_back(r.mKey);
                result = r.mFlag == kDoublePressed ? hotKey->FireDoublePressedEvent() : hotKey->FireJustPressedEvent();
            }
            if (result == 0) mLastKeyProcessed = r.mKey;
        }
        // Popped after firing, so a released key has left mHeld before the loop below fires the
        // held keys.
        PopFrontKey();
    }

    bool pressedFound = false;
    for (const ISInputKey& held : mHeld) {
        UIHotKey* hotKey = find(Key(held.mTime, held.mModifiers, held.mKey), false);
        pressedFound = hotKey != nullptr;
        if (hotKey != nullptr) hotKey->FirePressedEvent();
    }
    // With nothing held, the last event examined decides, so a release that found its hot key
    // still counts.
    mFiredHotKeyEvent = !mHeld.empty() ? pressedFound : (queueSearched && queueFound);
    return result;
}

// The template body lives in this file, so each map type used elsewhere needs an instantiation
// here to link.
template long ISKeyboard::ProcessHotKeyEventsIn<ISHotKeyTable>(const std::vector<ISHotKeyTable*>&, bool,
                                                               const ISInputKey&);
template long ISKeyboard::ProcessHotKeyEventsIn<UIHotKeyMap>(const std::vector<UIHotKeyMap*>&, bool,
                                                             const UIInputKey&);

long ISKeyboard::ProcessHotKeyEvents(const ISHotKeyTableList& tables, bool keyboardCaptured)
{
    return ProcessHotKeyEventsIn(tables, keyboardCaptured, sAnyKey);
}
