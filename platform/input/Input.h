#pragma once
// Buffered keyboard and mouse devices fed from the window layer's SDL events.
//
// A device is created from an input system object, given its data format and
// co-operative level, and then acquired. While acquired it keeps the whole
// state (256 key bytes, 0x80 = down; or the mouse's X, Y, wheel and four
// button bytes) and a buffer of 16-byte records (object offset, data, time
// stamp in milliseconds, sequence number). Keys are numbered with the
// classic PC scan codes (ScanCodes.h). A foreground device loses its
// acquisition when its window loses the focus: the next read answers
// kErrInputLost, later reads kErrNotAcquired, until it is acquired again.

#include <cstdint>

#include "platform/window/EventPump.h"

namespace platform::input {

using Result = long;

constexpr Result Code(uint32_t value) { return static_cast<int32_t>(value); }

inline constexpr Result kOk = 0;
// A harmless "nothing changed" (acquire when acquired, unacquire when not).
inline constexpr Result kNoEffect = 1;
// Buffered records were lost since the last read.
inline constexpr Result kBufferOverflow = 1;
inline constexpr Result kErrObjectNotFound = Code(0x80070002);
inline constexpr Result kErrOtherAppHasPriority = Code(0x80070005);
inline constexpr Result kErrNotAcquired = Code(0x8007000C);
inline constexpr Result kErrNotInitialized = Code(0x80070015);
inline constexpr Result kErrInputLost = Code(0x8007001E);
inline constexpr Result kErrInvalidParam = Code(0x80070057);
inline constexpr Result kErrAcquired = Code(0x800700AA);
inline constexpr Result kErrUnsupported = Code(0x80004001);
inline constexpr Result kErrNotBuffered = Code(0x80040207);
inline constexpr Result kErrDeviceNotRegistered = Code(0x80040154);
inline constexpr Result kErrOldVersion = Code(0x8007047E);

inline constexpr uint32_t kVersion = 0x0700;

// Co-operative level bits.
inline constexpr uint32_t kExclusive = 1;
inline constexpr uint32_t kNonExclusive = 2;
inline constexpr uint32_t kForeground = 4;
inline constexpr uint32_t kBackground = 8;

// How a property or object is named.
inline constexpr uint32_t kHowDevice = 0;
inline constexpr uint32_t kHowByOffset = 1;

// Reads: an unlimited count, and a read that leaves the records in place.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
inline constexpr uint32_t kPeek = 1;

// Mouse object offsets.
inline constexpr uint32_t kMouseX = 0;
inline constexpr uint32_t kMouseY = 4;
inline constexpr uint32_t kMouseWheel = 8;
inline constexpr uint32_t kMouseButton0 = 12;

// Wheel units per notch.
inline constexpr int32_t kWheelGranularity = 120;

inline constexpr uint32_t kObjectInfoSize = 316;
inline constexpr uint32_t kKeyboardStateSize = 256;
inline constexpr uint32_t kMouseStateSize = 16;
inline constexpr uint32_t kMaxBufferSize = 65536;

enum class DeviceKind { Keyboard, Mouse };
enum class DataFormat { None, Keyboard, Mouse };
enum class Property { BufferSize, AxisMode, Granularity };

struct DeviceObjectData {
    uint32_t offset;
    uint32_t data;
    uint32_t timeStamp;
    uint32_t sequence;
};
static_assert(sizeof(DeviceObjectData) == 16);

struct MouseState {
    int32_t x;
    int32_t y;
    int32_t z;
    uint8_t buttons[4];
};
static_assert(sizeof(MouseState) == kMouseStateSize);

// A DWORD property: header sizes 20 and 16, the object (an offset or 0) and
// how it is named, then the value.
struct PropertyDword {
    uint32_t size = 20;
    uint32_t headerSize = 16;
    uint32_t object = 0;
    uint32_t how = kHowDevice;
    uint32_t data = 0;
};

struct ObjectInfo {
    uint32_t size = kObjectInfoSize;
    uint32_t offset = 0;
    bool isAxis = false;
    char name[64] = {};
};

class Device {
public:
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    DeviceKind GetKind() const;

    Result SetDataFormat(DataFormat format);
    Result SetCooperativeLevel(platform::window::WindowHandle window, uint32_t flags);
    Result SetProperty(Property property, const PropertyDword& value);
    Result GetProperty(Property property, PropertyDword& value) const;
    Result GetObjectInfo(ObjectInfo& info, uint32_t object, uint32_t how) const;
    Result Acquire();
    Result Unacquire();
    // The whole state: 256 bytes for the keyboard, a MouseState for the
    // mouse. The mouse's relative X, Y and wheel are what moved since the
    // previous state read.
    Result GetDeviceState(uint32_t size, void* state);
    // Up to `count` buffered records, oldest first; `count` becomes the
    // number given. With no record buffer the records are discarded.
    Result GetDeviceData(uint32_t recordSize, DeviceObjectData* records, uint32_t& count, uint32_t flags);

    bool IsAcquired() const;
    uint32_t GetCooperativeLevel() const;
    // Ends the device.
    void Release();

private:
    friend class InputSystem;
    struct Impl;
    explicit Device(DeviceKind kind);
    ~Device();
    Impl* mImpl;
};

class InputSystem {
public:
    // The input system object for interface version `version` (0x0700 or
    // older).
    static Result Create(uint32_t version, InputSystem** out);
    Result CreateDevice(DeviceKind kind, Device** out);
    void Release();

private:
    InputSystem() = default;
    ~InputSystem() = default;
};

// Test control: the next CreateDevice of that kind fails with `result`
// (kOk: no failure); the mouse's objects (wheel, number of buttons 0 to 4)
// for devices created from now on.
void FailNextCreateDevice(DeviceKind kind, Result result);
void SetMouseObjects(bool hasWheel, unsigned buttons);
void ResetTestControl();

// Whether Num Lock is on: the keyboard's toggle state as the window layer
// last saw it, unless a test set one (SetNumLockForTest: 0 off, 1 on, any
// other value the keyboard's own state again; ResetTestControl clears it).
bool GetNumLockOn();
void SetNumLockForTest(int state);

} // namespace platform::input
