#pragma once
// An input device: a fixed array of entities, refreshed once per frame by its
// owner. Every device registers itself in creation order.
#include <cstdint>
#include <vector>

#include "corvane/input/ISEntity.h"
#include "corvane/util/UWideString.h"

class ISDevice {
public:
    explicit ISDevice(const UWideString& name);
    ISDevice(const ISDevice&) = delete;
    ISDevice& operator=(const ISDevice&) = delete;

    // 0 and the entity; kisIndexOutOfRange past the last slot; the device's
    // own answer for an empty slot.
    virtual long GetEntity(unsigned long index, ISEntity*& entity) = 0;
    virtual uint32_t GetEntityCount() = 0;
    virtual uint32_t GetFirstDigitalEntity() = 0;
    // Reads everything that happened since the last call.
    virtual void Refresh() = 0;
    virtual void Resume() = 0;
    virtual long SetMode(uint32_t mode) = 0;
    // Releases the device and forgets its state.
    virtual void Suspend() = 0;
    virtual ~ISDevice();

    const UWideString& GetName() const { return mName; }
    bool IsSuspended() const { return mSuspended; }
    // 1 co-operate with other programs, 0 take the device exclusively (the
    // mouse only); used at the next Resume.
    void SetCaptureMode(uint32_t mode) { mCaptureMode = mode; }
    uint32_t GetCaptureMode() const { return mCaptureMode; }

    static unsigned long GetCount();
    // kisIndexOutOfRange unless index < GetCount().
    static long GetDevice(unsigned long index, ISDevice*& device);

protected:
    uint32_t mCaptureMode = 0;
    bool mSuspended = false;
    UWideString mName;

private:
    static std::vector<ISDevice*> sDevices;
};
