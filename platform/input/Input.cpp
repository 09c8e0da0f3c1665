/*
 * Turns SDL events into the current state and the buffered records of keyboard and mouse devices.
 * InputSystem creates a Device, whose Impl registers as a window event listener; OnEvent then
 * tracks the hardware all the time but queues records only while acquired. GetDeviceState reads
 * the snapshot and GetDeviceData drains the queue. The data format must be set before Acquire, and
 * settings can change only while the device is not acquired. Each device guards its state with its
 * own mutex, while gControlMutex guards the test settings that device creation reads.
 */
#include "platform/input/Input.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/input/ScanCodes.h"

namespace platform::input {
namespace {

std::mutex gControlMutex;
// One-shot failures: CreateDevice returns the stored result once and puts it back to kOk.
Result gFailKeyboard = kOk;
Result gFailMouse = kOk;
// Copied into each mouse or keyboard device at construction, so a later change does not affect
// devices that already exist.
bool gMouseWheel = true;
unsigned gMouseButtons = 4;

// Shared by all devices so that records of different devices can be put in
// the order they happened.
std::atomic<uint32_t> gSequence{1};

bool IsForeground(uint32_t flags) { return (flags & kForeground) != 0; }

} // namespace

// State of one device and its event listener. The public methods and OnEvent take the mutex; the
// other helpers here expect it to be held already, and since std::mutex is not recursive, locking
// it again inside them would deadlock.
struct Device::Impl final : platform::window::EventListener {
    mutable std::mutex mutex;
    DeviceKind kind;
    DataFormat format = DataFormat::None;
    platform::window::WindowHandle window = nullptr;
    uint32_t level = kNonExclusive | kBackground;
    // 0 means unbuffered: Push keeps nothing and GetDeviceData answers kErrNotBuffered.
    uint32_t bufferSize = 0;
    bool absoluteAxes = false;
    bool acquired = false;
    // Set when the focus took the acquisition away. The first valid read uses it up; Acquire
    // clears it too.
    bool lost = false;
    // Stays set after a record was dropped until a read without kPeek reports it, or the
    // acquisition ends or restarts.
    bool overflow = false;
    bool hasWheel = true;
    unsigned buttonCount = 4;
    std::deque<DeviceObjectData> buffer;

    // What the hardware is doing, followed whether acquired or not.
    uint8_t keys[256] = {};
    uint8_t buttons[4] = {};
    int32_t absX = 0, absY = 0, absZ = 0;
    // Movement since the last state read (acquired only).
    int32_t relX = 0, relY = 0, relZ = 0;

    explicit Impl(DeviceKind k) : kind(k) {}

    // A device without a window accepts events from every window, and an event with window id 0 is
    // accepted by every device.
    bool ForThisWindow(uint32_t windowId) const
    {
        return window == nullptr || windowId == 0 || SDL_GetWindowID(window) == windowId;
    }

    // When the buffer is full the new record is dropped and the older ones stay. Callers draw the
    // sequence number beforehand, so dropped records leave gaps in the numbering.
    void Push(uint32_t offset, uint32_t data, uint32_t time, uint32_t sequence)
    {
        if (!acquired || bufferSize == 0) return;
        if (buffer.size() >= bufferSize) {
            overflow = true;
            return;
        }
        buffer.push_back({offset, data, time, sequence});
    }

    // Ends the acquisition without the caller's doing. Unread records and pending motion go, but
    // the key and button states stay, because they follow the hardware.
    void Lose()
    {
        acquired = false;
        lost = true;
        buffer.clear();
        overflow = false;
        relX = relY = relZ = 0;
        if (kind == DeviceKind::Mouse && (level & kExclusive)) SDL_SetRelativeMouseMode(SDL_FALSE);
    }

    void OnEvent(const SDL_Event& e) override
    {
        std::lock_guard lock(mutex);
        switch (e.type) {
        case SDL_WINDOWEVENT:
            // Only a foreground device that is acquired can lose its input; a background one keeps
            // running when the focus goes elsewhere.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && acquired && IsForeground(level) &&
                ForThisWindow(e.window.windowID))
                Lose();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is ignored, so holding a key down gives one record for the press and one
            // for the release.
            if (kind != DeviceKind::Keyboard || e.key.repeat || !ForThisWindow(e.key.windowID)) break;
            const uint8_t code = ScanCodeFromSdl(e.key.keysym.scancode);
            if (code == 0) break;
            const uint8_t data = e.type == SDL_KEYDOWN ? 0x80 : 0;
            // A key already in this state makes no record and uses no sequence number.
            if (keys[code] == data) break;
            keys[code] = data;
            Push(code, data, e.key.timestamp, gSequence++);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (kind != DeviceKind::Mouse || !ForThisWindow(e.motion.windowID)) break;
            // The position is kept current even when not acquired, so absolute reads are right
            // from the first one after Acquire.
            absX = e.motion.x;
            absY = e.motion.y;
            if (!acquired) break;
            relX += e.motion.xrel;
            relY += e.motion.yrel;
            // Both axes of one move share a number, which lets a reader pair the X record with the
            // Y record.
            const uint32_t seq = gSequence++;
            // Signed movement travels in an unsigned field: -2 is stored as 0xFFFFFFFE and becomes
            // -2 again when cast to int32_t.
            const uint32_t dx = static_cast<uint32_t>(absoluteAxes ? e.motion.x : e.motion.xrel);
            const uint32_t dy = static_cast<uint32_t>(absoluteAxes ? e.motion.y : e.motion.yrel);
            // The relative movement decides in absolute mode too, so an axis that did not move
            // gives no record.
            if (e.motion.xrel) Push(kMouseX, dx, e.motion.timestamp, seq);
            if (e.motion.yrel) Push(kMouseY, dy, e.motion.timestamp, seq);
            break;
        }
        case SDL_MOUSEWHEEL: {
            if (kind != DeviceKind::Mouse || !hasWheel || !ForThisWindow(e.wheel.windowID)) break;
            int32_t notches = e.wheel.y;
            // SDL reports the opposite sign for a flipped wheel; negating it gives the same
            // direction on every system.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches == 0) break;
            // Two notches become 2 * 120 = 240.
            const int32_t delta = notches * kWheelGranularity;
            absZ += delta;
            if (!acquired) break;
            relZ += delta;
            // In absolute mode the record carries the running total, otherwise only this turn.
            Push(kMouseWheel, static_cast<uint32_t>(absoluteAxes ? absZ : delta), e.wheel.timestamp, gSequence++);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (kind != DeviceKind::Mouse || !ForThisWindow(e.button.windowID)) break;
            int index = -1;
            // SDL numbers the middle button before the right one, while here right is 1 and middle
            // is 2, so the value cannot be used as an index directly.
            switch (e.button.button) {
            case SDL_BUTTON_LEFT: index = 0; break;
            case SDL_BUTTON_RIGHT: index = 1; break;
            case SDL_BUTTON_MIDDLE: index = 2; break;
            case SDL_BUTTON_X1: index = 3; break;
            default: break;
            }
            // Drops buttons the device does not have. buttonCount is at most 4, which also keeps
            // the index inside the buttons array.
            if (index < 0 || static_cast<unsigned>(index) >= buttonCount) break;
            const uint8_t data = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0;
            buttons[index] = data;
            Push(kMouseButton0 + static_cast<uint32_t>(index), data, e.button.timestamp, gSequence++);
            break;
        }
        default:
            break;
        }
    }

    // Tells a lost acquisition from one that was never made or was given up. Clearing the flag
    // makes kErrInputLost appear once and kErrNotAcquired after that.
    Result NotAcquiredAnswer()
    {
        if (lost) {
            lost = false;
            return kErrInputLost;
        }
        return kErrNotAcquired;
    }

    bool HasObject(uint32_t offset) const
    {
        // The range test must come before the cast, which would otherwise wrap 286 round to 30 and
        // find a key.
        if (kind == DeviceKind::Keyboard) return offset < 256 && SdlFromScanCode(static_cast<uint8_t>(offset)) != 0;
        if (offset == kMouseX || offset == kMouseY) return true;
        if (offset == kMouseWheel) return hasWheel;
        // Buttons lie one byte apart: with two buttons, offsets 12 and 13 exist and 14 does not.
        return offset >= kMouseButton0 && offset < kMouseButton0 + buttonCount;
    }
};

// Settings are copied before the listener is registered, so no event meets a device that is half
// set up. The inner block ends the lock before the window layer is called.
Device::Device(DeviceKind kind) : mImpl(new Impl(kind))
{
    {
        std::lock_guard lock(gControlMutex);
        mImpl->hasWheel = gMouseWheel;
        mImpl->buttonCount = gMouseButtons;
    }
    platform::window::AddEventListener(mImpl);
}

Device::~Device()
{
    // Must come before the delete, or the window layer would keep a pointer to a destroyed
    // listener.
    platform::window::RemoveEventListener(mImpl);
    delete mImpl;
}

// Unacquire first, so that an exclusive mouse turns relative mode off again. The device deletes
// itself, and the caller's pointer is invalid afterwards.
void Device::Release()
{
    Unacquire();
    delete this;
}

DeviceKind Device::GetKind() const { return mImpl->kind; }

bool Device::IsAcquired() const
{
    std::lock_guard lock(mImpl->mutex);
    return mImpl->acquired;
}

uint32_t Device::GetCooperativeLevel() const
{
    std::lock_guard lock(mImpl->mutex);
    return mImpl->level;
}

Result Device::SetDataFormat(DataFormat format)
{
    std::lock_guard lock(mImpl->mutex);
    if (mImpl->acquired) return kErrAcquired;
    const DataFormat own = mImpl->kind == DeviceKind::Keyboard ? DataFormat::Keyboard : DataFormat::Mouse;
    if (format != own) return kErrInvalidParam;
    mImpl->format = format;
    return kOk;
}

Result Device::SetCooperativeLevel(platform::window::WindowHandle window, uint32_t flags)
{
    std::lock_guard lock(mImpl->mutex);
    const uint32_t exclusivity = flags & (kExclusive | kNonExclusive);
    const uint32_t ground = flags & (kForeground | kBackground);
    // Allows only the four known bits, with exactly one from each pair. kForeground alone fails
    // because it names no exclusivity.
    if ((flags & ~0xFu) != 0 || exclusivity == 0 || exclusivity == (kExclusive | kNonExclusive) || ground == 0 ||
        ground == (kForeground | kBackground))
        return kErrInvalidParam;
    if (IsForeground(flags) && window == nullptr) return kErrInvalidParam;
    // A keyboard held exclusively in the background would take it from every
    // other program.
    if (mImpl->kind == DeviceKind::Keyboard && flags == (kExclusive | kBackground)) return kErrUnsupported;
    // Tested last, so bad flags are reported as such even while the device is acquired.
    if (mImpl->acquired) return kErrAcquired;
    mImpl->window = window;
    mImpl->level = flags;
    return kOk;
}

static bool HeaderOk(const PropertyDword& p) { return p.size == 20 && p.headerSize == 16; }

Result Device::SetProperty(Property property, const PropertyDword& value)
{
    std::lock_guard lock(mImpl->mutex);
    if (!HeaderOk(value)) return kErrInvalidParam;
    switch (property) {
    case Property::BufferSize:
        if (value.how != kHowDevice || value.object != 0 || value.data > kMaxBufferSize) return kErrInvalidParam;
        if (mImpl->acquired) return kErrAcquired;
        mImpl->bufferSize = value.data;
        while (mImpl->buffer.size() > mImpl->bufferSize) mImpl->buffer.pop_back();
        return kOk;
    case Property::AxisMode:
        if (mImpl->kind != DeviceKind::Mouse) return kErrUnsupported;
        if (value.how != kHowDevice || value.object != 0 || value.data > 1) return kErrInvalidParam;
        if (mImpl->acquired) return kErrAcquired;
        mImpl->absoluteAxes = value.data == 1;
        return kOk;
    // Granularity can be read but not set.
    case Property::Granularity:
        return kErrUnsupported;
    }
    return kErrInvalidParam;
}

Result Device::GetProperty(Property property, PropertyDword& value) const
{
    std::lock_guard lock(mImpl->mutex);
    if (!HeaderOk(value)) return kErrInvalidParam;
    switch (property) {
    case Property::BufferSize:
        value.data = mImpl->bufferSize;
        return kOk;
    case Property::AxisMode:
        if (mImpl->kind != DeviceKind::Mouse) return kErrUnsupported;
        value.data = mImpl->absoluteAxes ? 1 : 0;
        return kOk;
    case Property::Granularity:
        if (value.how != kHowByOffset) return kErrInvalidParam;
        // Buttons lie above kMouseWheel and have no granularity. An offset in between, such as 5,
        // or a missing wheel, fails the object test that follows.
        if (mImpl->kind != DeviceKind::Mouse || value.object > kMouseWheel) return kErrUnsupported;
        if (!mImpl->HasObject(value.object)) return kErrObjectNotFound;
        value.data = value.object == kMouseWheel ? kWheelGranularity : 1;
        return kOk;
    }
    return kErrInvalidParam;
}

Result Device::GetObjectInfo(ObjectInfo& info, uint32_t object, uint32_t how) const
{
    std::lock_guard lock(mImpl->mutex);
    if (info.size != kObjectInfoSize || how != kHowByOffset) return kErrInvalidParam;
    if (!mImpl->HasObject(object)) return kErrObjectNotFound;
    info.offset = object;
    info.isAxis = mImpl->kind == DeviceKind::Mouse && object <= kMouseWheel;
    static const char* const kMouseNames[] = {"X", "Y", "Wheel", "Button 0", "Button 1", "Button 2", "Button 3"};
    if (mImpl->kind == DeviceKind::Mouse) {
        // Axis offsets 0, 4 and 8 give names 0 to 2, and buttons follow from 3: offset 13 gives 3
        // + 1 = 4, "Button 1". HasObject above keeps the index within the table.
        const unsigned i = object < kMouseButton0 ? object / 4 : 3 + (object - kMouseButton0);
        std::snprintf(info.name, sizeof info.name, "%s", kMouseNames[i]);
    } else {
        std::snprintf(info.name, sizeof info.name, "%s",
                      SDL_GetScancodeName(static_cast<SDL_Scancode>(SdlFromScanCode(static_cast<uint8_t>(object)))));
    }
    return kOk;
}

// Starts with an empty buffer and no pending motion. Keys and buttons are not reset, so one that
// is already held reads as held.
Result Device::Acquire()
{
    std::lock_guard lock(mImpl->mutex);
    if (mImpl->format == DataFormat::None) return kErrInvalidParam;
    if (mImpl->acquired) return kNoEffect;
    if (IsForeground(mImpl->level) && !platform::window::HasInputFocus(mImpl->window)) return kErrOtherAppHasPriority;
    mImpl->acquired = true;
    mImpl->lost = false;
    mImpl->buffer.clear();
    mImpl->overflow = false;
    mImpl->relX = mImpl->relY = mImpl->relZ = 0;
    if (mImpl->kind == DeviceKind::Mouse && (mImpl->level & kExclusive)) SDL_SetRelativeMouseMode(SDL_TRUE);
    return kOk;
}

Result Device::Unacquire()
{
    std::lock_guard lock(mImpl->mutex);
    // After a focus loss the device is no longer acquired, so this returns before clearing the
    // lost flag and the next read still answers kErrInputLost.
    if (!mImpl->acquired) return kNoEffect;
    mImpl->acquired = false;
    mImpl->lost = false;
    mImpl->buffer.clear();
    mImpl->overflow = false;
    if (mImpl->kind == DeviceKind::Mouse && (mImpl->level & kExclusive)) SDL_SetRelativeMouseMode(SDL_FALSE);
    return kOk;
}

// Parameters are checked before the acquisition, so a malformed call does not use up the single
// kErrInputLost answer.
Result Device::GetDeviceState(uint32_t size, void* state)
{
    std::lock_guard lock(mImpl->mutex);
    if (state == nullptr) return kErrInvalidParam;
    const uint32_t want = mImpl->kind == DeviceKind::Keyboard ? kKeyboardStateSize : kMouseStateSize;
    if (size != want) return kErrInvalidParam;
    if (!mImpl->acquired) return mImpl->NotAcquiredAnswer();
    if (mImpl->kind == DeviceKind::Keyboard) {
        std::memcpy(state, mImpl->keys, kKeyboardStateSize);
        return kOk;
    }
    MouseState m{};
    if (mImpl->absoluteAxes) {
        m.x = mImpl->absX;
        m.y = mImpl->absY;
        m.z = mImpl->absZ;
    } else {
        m.x = mImpl->relX;
        m.y = mImpl->relY;
        m.z = mImpl->relZ;
    }
    // Motion is handed out once, while buttons keep their state from read to read. Buffered
    // records are not touched.
    mImpl->relX = mImpl->relY = mImpl->relZ = 0;
    std::memcpy(m.buttons, mImpl->buttons, 4);
    std::memcpy(state, &m, sizeof m);
    return kOk;
}

// count goes in as the caller's limit and comes out as the number of records taken. A null records
// pointer without kPeek flushes them.
Result Device::GetDeviceData(uint32_t recordSize, DeviceObjectData* records, uint32_t& count, uint32_t flags)
{
    std::lock_guard lock(mImpl->mutex);
    if (recordSize != sizeof(DeviceObjectData) || (flags & ~kPeek) != 0) return kErrInvalidParam;
    if (!mImpl->acquired) return mImpl->NotAcquiredAnswer();
    if (mImpl->bufferSize == 0) return kErrNotBuffered;
    const bool peek = (flags & kPeek) != 0;
    // Limits the count to what is there, so kInfinite works as a count.
    const size_t n = std::min<size_t>(count, mImpl->buffer.size());
    if (records != nullptr)
        for (size_t i = 0; i < n; ++i) records[i] = mImpl->buffer[i];
    if (!peek) mImpl->buffer.erase(mImpl->buffer.begin(), mImpl->buffer.begin() + static_cast<std::ptrdiff_t>(n));
    count = static_cast<uint32_t>(n);
    // Saved before the flag is cleared. An overflow is still a successful read: the records and
    // count are valid along with it.
    const bool overflowed = mImpl->overflow;
    if (!peek) mImpl->overflow = false;
    return overflowed ? kBufferOverflow : kOk;
}

// Clears the output before looking at the version, so a refused version leaves the caller with
// null. Any version from 1 to kVersion is accepted.
Result InputSystem::Create(uint32_t version, InputSystem** out)
{
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    if (version == 0) return kErrNotInitialized;
    if (version > kVersion) return kErrOldVersion;
    *out = new InputSystem();
    return kOk;
}

Result InputSystem::CreateDevice(DeviceKind kind, Device** out)
{
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    {
        std::lock_guard lock(gControlMutex);
        // A reference, so that the reset below changes the stored setting and the following call
        // succeeds.
        Result& fail = kind == DeviceKind::Keyboard ? gFailKeyboard : gFailMouse;
        if (fail != kOk) {
            const Result r = fail;
            fail = kOk;
            return r;
        }
    }
    *out = new Device(kind);
    return kOk;
}

void InputSystem::Release() { delete this; }

void FailNextCreateDevice(DeviceKind kind, Result result)
{
    std::lock_guard lock(gControlMutex);
    (kind == DeviceKind::Keyboard ? gFailKeyboard : gFailMouse) = result;
}

void SetMouseObjects(bool hasWheel, unsigned buttons)
{
    std::lock_guard lock(gControlMutex);
    gMouseWheel = hasWheel;
    // Capped at 4 because a device stores four button states.
    gMouseButtons = buttons > 4 ? 4 : buttons;
}

namespace {
// -1 means no override. It is atomic because GetNumLockOn reads it without taking gControlMutex.
std::atomic<int> gNumLockForTest{-1};
} // namespace

bool GetNumLockOn()
{
    const int forced = gNumLockForTest.load();
    if (forced == 0 || forced == 1) return forced == 1;
    return (SDL_GetModState() & KMOD_NUM) != 0;
}

// Every value except 0 and 1 becomes -1, which hands the answer back to SDL.
void SetNumLockForTest(int state) { gNumLockForTest.store(state == 0 || state == 1 ? state : -1); }

void ResetTestControl()
{
    std::lock_guard lock(gControlMutex);
    gFailKeyboard = gFailMouse = kOk;
    gMouseWheel = true;
    gMouseButtons = 4;
    gNumLockForTest.store(-1);
}

} // namespace platform::input
