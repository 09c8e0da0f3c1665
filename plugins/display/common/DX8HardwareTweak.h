#pragma once
// Per-adapter restrictions on what the device reports, keyed by PCI vendor
// and device id, and the one road by which the plug-in reads an adapter's
// capabilities: GetAdjustedDeviceCaps applies the restrictions, so that a
// restricted adapter looks to the whole renderer like one without the
// feature.

#include <cstdint>
#include <map>

#include "platform/d3d/Display.h"

class DX8HardwareTweakSettings {
public:
    virtual ~DX8HardwareTweakSettings() = default;
    bool mAllowHardwareTransformAndLight = true;
    bool mAllowShaders = true;
    bool mAllowManyStreams = true;   // false: at most 3 streams
    bool mAllowWaitForVSync = true;  // false: full screen presents immediately when it can

    bool operator==(const DX8HardwareTweakSettings& o) const
    {
        return mAllowHardwareTransformAndLight == o.mAllowHardwareTransformAndLight &&
               mAllowShaders == o.mAllowShaders && mAllowManyStreams == o.mAllowManyStreams &&
               mAllowWaitForVSync == o.mAllowWaitForVSync;
    }
};

// Vendor -> device -> restrictions, and vendor -> restrictions for all of
// its devices. A key looked up that is not present gets a default record.
extern std::map<uint32_t, std::map<uint32_t, DX8HardwareTweakSettings>> sHardwareTweakTable;
extern std::map<uint32_t, DX8HardwareTweakSettings> sVendorTweakTable;

void BuildHardwareTweakTable();

// Fills caps for the adapter with the restrictions applied and copies the
// flags into settings; returns the result of the caps query.
d3d::Result GetAdjustedDeviceCaps(d3d::Display* display, uint32_t adapter, DX8HardwareTweakSettings& settings,
                                  d3d::Caps& caps);
