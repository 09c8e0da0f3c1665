/*
 * Turns the device's buffered events and whole state into per-frame axis values and button edges.
 * Axis objects read straight from the current record, and button objects compare the mouse's
 * mCounters with mPrevious, so both show what the last Refresh left there. Refresh has to run once
 * per frame before they are asked: it first ages the old edges, then takes in new events. Resume
 * acquires the device and rebuilds the buttons from the whole state, as Refresh also does after a
 * buffer overflow; Suspend releases the device and clears the state.
 */
#include "corvane/input/ISMouse.h"

#include <cstring>

#include "corvane/error/ESError.h"
#include "corvane/input/ISInput.h"

namespace pi = platform::input;

ISMouseAxis::ISMouseAxis(const UWideString& name, const int32_t* value, int32_t divisor)
    : mName(name), mValue(value), mDivisor(divisor != 0 ? divisor : 1)
{
}

// Integer division drops the remainder: with a divisor of 120, a value of 240 gives 2 and 100
// gives 0. The constructor turns a divisor of 0 into 1.
long ISMouseAxis::GetNormalizedValue() const { return *mValue / mDivisor; }

ISMouseButton::ISMouseButton(const UWideString& name, ISMouse* mouse, uint32_t index)
    : mName(name), mMouse(mouse), mIndex(index)
{
}

// An odd count means the button is down. Refresh adds one for a press and one for a release, so
// after press, release, press the count is 3.
long ISMouseButton::GetValue() const { return mMouse->mCounters[mIndex] & 1; }

// An even previous count means the button had been up. With a previous count of 0 and a current
// count of 2, a whole click in one frame, this is true although GetValue already gives 0.
bool ISMouseButton::JustPressed()
{
    const uint8_t c = mMouse->mCounters[mIndex], p = mMouse->mPrevious[mIndex];
    return c != p && (p & 1) == 0;
}

bool ISMouseButton::JustUnpressed()
{
    const uint8_t c = mMouse->mCounters[mIndex], p = mMouse->mPrevious[mIndex];
    return c != p && (p & 1) != 0;
}

bool ISMouseButton::JustDoublePressed() { return mDoublePress && JustPressed(); }

void ISMouseButton::CheckForDoublePress(uint32_t time)
{
    // Unsigned subtraction keeps the gap right when the timestamp wraps: from 0xFFFFFFF0 to 0x10
    // it is 32.
    mDoublePress = time - mLastPressTime < gDoublePressTimeDelta;
    mLastPressTime = time;
}

namespace {
struct EntityRow {
    uint32_t offset;
    bool axis;
    const char* name;
};
// The row order fixes the entity indexes: 0 to 2 are axes and 3 to 6 are buttons, which the
// constructor, Refresh and GetFirstDigitalEntity rely on.
const EntityRow kRows[7] = {
    {pi::kMouseX, true, "X Axis"},           {pi::kMouseY, true, "Y Axis"},
    {pi::kMouseWheel, true, "Z Axis"},       {pi::kMouseButton0, false, "Left button"},
    {pi::kMouseButton0 + 1, false, "Right button"}, {pi::kMouseButton0 + 2, false, "Middle button"},
    {pi::kMouseButton0 + 3, false, "Other button"},
};
} // namespace

ISMouse::ISMouse(pi::Device* device, platform::window::WindowHandle window, const UWideString& name)
    : ISDevice(name), mDevice(device), mWindow(window)
{
    Resume();
    for (unsigned i = 0; i < 7; ++i) {
        pi::ObjectInfo info;
        if (mDevice->GetObjectInfo(info, kRows[i].offset, pi::kHowByOffset) == pi::kErrObjectNotFound) continue;
        if (kRows[i].axis) {
            pi::PropertyDword granularity;
            granularity.object = kRows[i].offset;
            granularity.how = pi::kHowByOffset;
            // An axis that reports no granularity moves in whole units.
            if (mDevice->GetProperty(pi::Property::Granularity, granularity) != 0 || granularity.data == 0)
                granularity.data = 1;
            // The axis keeps a pointer into this record, so the record must be refilled in place
            // and not swapped with mLast; Refresh copies it instead.
            const int32_t* value = i == 0 ? &mCurrent->x : i == 1 ? &mCurrent->y : &mCurrent->z;
            mEntities[i] = new ISMouseAxis(kRows[i].name, value, static_cast<int32_t>(granularity.data));
        } else {
            mEntities[i] = new ISMouseButton(kRows[i].name, this, i - 3);
        }
    }
    Suspend();
}

ISMouse::~ISMouse()
{
    for (ISEntity*& e : mEntities) {
        delete e;
        e = nullptr;
    }
}

long ISMouse::GetEntity(unsigned long index, ISEntity*& entity)
{
    entity = nullptr;
    if (index >= 7) return kisIndexOutOfRange;
    entity = mEntities[index];
    return entity ? kisOK : kisNoEntity;
}

long ISMouse::SetMode(uint32_t mode)
{
    if (mode > 1) return kisNotSupported;
    pi::PropertyDword p;
    p.data = mode;
    mDevice->SetProperty(pi::Property::AxisMode, p);
    return kisOK;
}

bool ISMouse::GetShouldUpdate() const
{
    if (mMoved) return true;
    for (int i = 0; i < 4; ++i)
        if (mCounters[i] != mPrevious[i]) return true;
    return mCurrent->x != 0 || mCurrent->y != 0 || mCurrent->z != 0;
}

bool ISMouse::GetButtonTrueValue(uint32_t button) const
{
    return button < 4 && (mCurrent->buttons[button] & 0x80) != 0;
}

void ISMouse::Refresh()
{
    // The old edges are judged before mPrevious changes, since JustPressed and JustUnpressed read
    // it. A click within one frame leaves counts 2 and 0; the -1 makes mPrevious 1, so the coming
    // frame reports the release.
    int adjust[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto* button = static_cast<ISMouseButton*>(mEntities[3 + i]);
        if (!button) continue;
        if ((mCounters[i] & 1) == 0)
            adjust[i] = button->JustPressed() ? -1 : 0;
        else
            adjust[i] = button->JustUnpressed() ? -1 : 0;
    }
    *mLast = *mCurrent;
    // The cast wraps at 256, an even number, so parity survives: a counter that wrapped to 0, with
    // -1 added, gives 255, still odd.
    for (int i = 0; i < 4; ++i) mPrevious[i] = static_cast<uint8_t>(mCounters[i] + adjust[i]);

    pi::DeviceObjectData records[256];
    uint32_t count = 256;
    const long r = mDevice->GetDeviceData(sizeof(pi::DeviceObjectData), records, count, 0);
    mCurrent->x = mCurrent->y = mCurrent->z = 0;
    mMoved = false;
    if (r < 0) {
        if (r == pi::kErrInputLost || r == pi::kErrNotAcquired) Resume();
        return;
    }
    if (count == 0) return;
    mMoved = true;
    if (r == pi::kBufferOverflow) {
        RecomputeCurrentButtonState();
        return;
    }
    pi::MouseState whole{};
    if (mDevice->GetDeviceState(sizeof whole, &whole) == 0) {
        std::memcpy(mCurrent->buttons, whole.buttons, 4);
        if (!mMovementLocked) {
            mCurrent->x = whole.x;
            mCurrent->y = whole.y;
        }
    }
    for (uint32_t n = 0; n < count; ++n) {
        const pi::DeviceObjectData& d = records[n];
        if (d.offset == pi::kMouseWheel) {
            mCurrent->z += static_cast<int32_t>(d.data);
        } else if (d.offset >= pi::kMouseButton0 && d.offset < pi::kMouseButton0 + 4) {
            const uint32_t i = d.offset - pi::kMouseButton0;
            mCurrent->buttons[i] = static_cast<uint8_t>(d.data);
            const bool odd = (mCounters[i] & 1) != 0;
            // An event counts when it changes the parity, so a second press event for a button
            // already down neither moves the counter nor starts a double-press check.
            const bool press = (d.data & 0x80) != 0 && !odd;
            const bool release = d.data == 0 && odd;
            if (press || release) {
                ++mCounters[i];
                if (press && mEntities[3 + i]) mEntities[3 + i]->CheckForDoublePress(d.timeStamp);
            }
        }
    }
    if (!mUseBufferedMovement) mCurrent->x = mCurrent->y = mCurrent->z = 0;
}

void ISMouse::RecomputeCurrentButtonState()
{
    mCurrent = &mRecordA;
    mLast = &mRecordB;
    mRecordA = {};
    mRecordB = {};
    if (mDevice->GetDeviceState(sizeof mRecordA, &mRecordA) != 0) return;
    uint32_t all = pi::kInfinite;
    mDevice->GetDeviceData(sizeof(pi::DeviceObjectData), nullptr, all, 0);
    for (int i = 0; i < 4; ++i) {
        const bool odd = (mCounters[i] & 1) != 0;
        if (mRecordA.buttons[i] & 0x80) {
            mPrevious[i] = odd ? 1 : 0;
            mCounters[i] = 1;
        } else if (odd) {
            mPrevious[i] = 1;
            mCounters[i] = 2;
        } else {
            mPrevious[i] = mCounters[i] = 0;
        }
    }
    if (!mUseBufferedMovement) mRecordA.x = mRecordA.y = mRecordA.z = 0;
    std::memcpy(mPrevious, mCounters, 4);
    mRecordB = mRecordA;
}

void ISMouse::RefreshXY()
{
    pi::MouseState whole{};
    if (mDevice->GetDeviceState(sizeof whole, &whole) == 0) {
        mCurrent->x = whole.x;
        mCurrent->y = whole.y;
    }
    if (!mUseBufferedMovement) mCurrent->x = mCurrent->y = 0;
}

void ISMouse::Resume()
{
    const uint32_t level = mCaptureMode == 1 ? (pi::kNonExclusive | pi::kForeground) : (pi::kExclusive | pi::kForeground);
    long r = mDevice->SetCooperativeLevel(mWindow, level);
    if (r != 0) {
        ESRecordNativeError(static_cast<unsigned long>(r));
        return;
    }
    r = mDevice->Acquire();
    if (r == 0 || r == 1) {
        mSuspended = false;
        RecomputeCurrentButtonState();
    } else {
        ESRecordNativeError(static_cast<unsigned long>(r));
    }
}

void ISMouse::Suspend()
{
    mDevice->Unacquire();
    mSuspended = true;
    const long r = mDevice->SetCooperativeLevel(mWindow, pi::kNonExclusive | pi::kForeground);
    if (r != 0) ESRecordNativeError(static_cast<unsigned long>(r));
    mRecordA = {};
    mRecordB = {};
    // With both arrays at zero, the buttons read as up and no release edge is reported for one
    // that was held.
    std::memset(mCounters, 0, 4);
    std::memset(mPrevious, 0, 4);
}
