#pragma once
// The system mouse: three axes (X, Y, wheel) and four buttons. Button edges
// come from the buffered events through a per-button transition counter, so
// a click within one frame is never lost; movement comes from the whole
// state, the wheel from the buffered events.
#include <cstdint>

#include "corvane/input/ISDevice.h"
#include "platform/input/Input.h"

class ISMouse;

class ISMouseAxis : public ISEntity {
public:
    ISMouseAxis(const UWideString& name, const int32_t* value, int32_t divisor);

    const UWideString& GetName() const override { return mName; }
    long GetNormalizedValue() const override;
    long GetValue() const override { return *mValue; }
    bool IsAnalog() const override { return true; }
    bool IsCalibrated() const override { return true; }
    virtual long JustPressedAmount() { return 0; }
    virtual long JustUnpressedAmount() { return 0; }

private:
    UWideString mName;
    const int32_t* mValue;
    int32_t mDivisor;
};

class ISMouseButton : public ISEntity {
public:
    ISMouseButton(const UWideString& name, ISMouse* mouse, uint32_t index);

    const UWideString& GetName() const override { return mName; }
    long GetNormalizedValue() const override { return GetValue() ? 0x7FFF : 0; }
    long GetValue() const override;
    bool JustDoublePressed() override;
    bool JustPressed() override;
    bool JustUnpressed() override;

protected:
    void CheckForDoublePress(uint32_t time) override;

private:
    UWideString mName;
    ISMouse* mMouse;
    uint32_t mIndex;
    uint32_t mLastPressTime = 0;
    bool mDoublePress = false;
};

class ISMouse : public ISDevice {
public:
    ISMouse(platform::input::Device* device, platform::window::WindowHandle window, const UWideString& name);
    ~ISMouse() override;

    // kisIndexOutOfRange from 7 on; kisNoEntity for an object the mouse lacks.
    long GetEntity(unsigned long index, ISEntity*& entity) override;
    uint32_t GetEntityCount() override { return 7; }
    uint32_t GetFirstDigitalEntity() override { return 3; }
    void Refresh() override;
    // Re-reads only X and Y from the whole state.
    void RefreshXY();
    void Resume() override;
    // 0 relative axes, 1 absolute axes; anything else kisNotSupported.
    long SetMode(uint32_t mode) override;
    void Suspend() override;

    bool GetShouldUpdate() const;
    bool GetButtonTrueValue(uint32_t button) const;
    void SetUseBufferedMovement(bool use) { mUseBufferedMovement = use; }
    void LockMouseMovement() { mMovementLocked = true; }
    void UnlockMouseMovement() { mMovementLocked = false; }
    bool GetMoved() const { return mMoved; }
    platform::input::Device* GetInputDevice() const { return mDevice; }

private:
    friend class ISMouseButton;
    const platform::input::MouseState* GetCurrentStatus() const { return mCurrent; }
    const platform::input::MouseState* GetLastStatus() const { return mLast; }
    void RecomputeCurrentButtonState();

    uint8_t mCounters[4] = {};
    uint8_t mPrevious[4] = {};
    platform::input::MouseState mRecordA{};
    platform::input::MouseState mRecordB{};
    ISEntity* mEntities[7] = {};
    platform::input::Device* mDevice;
    platform::input::MouseState* mCurrent = &mRecordA;
    platform::input::MouseState* mLast = &mRecordB;
    platform::window::WindowHandle mWindow;
    bool mMoved = false;
    bool mUseBufferedMovement = true;
    bool mMovementLocked = false;
};
