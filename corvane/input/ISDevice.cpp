#include "corvane/input/ISDevice.h"

#include <algorithm>

std::vector<ISDevice*> ISDevice::sDevices;

long ISEntity::GetDirectionNames(UWideString&, UWideString&) const { return kisNotSupported; }
long ISEntity::SetCalibration(const ISCalibration&) { return kisNotSupported; }
long ISEntity::SetMode(uint32_t) { return kisNotSupported; }
void ISEntity::CheckForDoublePress(uint32_t) {}
ISEntity::~ISEntity() = default;

ISDevice::ISDevice(const UWideString& name) : mName(name)
{
    sDevices.push_back(this);
}

// A destroyed device leaves the registry, so that it never hands out a
// pointer to a device that is gone.
ISDevice::~ISDevice()
{
    sDevices.erase(std::remove(sDevices.begin(), sDevices.end(), this), sDevices.end());
}

unsigned long ISDevice::GetCount() { return sDevices.size(); }

long ISDevice::GetDevice(unsigned long index, ISDevice*& device)
{
    if (index >= sDevices.size()) return kisIndexOutOfRange;
    device = sDevices[index];
    return kisOK;
}
