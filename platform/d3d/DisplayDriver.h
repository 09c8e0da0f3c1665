#pragma once
// Display-driver enumeration in the older style: one driver object per adapter
// with its identity, its 3D capability and its video memory, and the monitors
// that the adapters show on. The answers come from the same adapter profiles
// as the Display (the process-wide default options).

#include <cstdint>
#include <functional>
#include <string>

#include "platform/d3d/Types.h"
#include "platform/d3d/Unknown.h"

namespace d3d {

// Flags of EnumerateDisplayDrivers (the plug-ins pass 7: all three).
namespace DriverEnum {
enum : uint32_t { AttachedSecondary = 1, DetachedSecondary = 2, NonDisplay = 4 };
}

// Surface capability masks for GetAvailableVidMem.
namespace SurfaceCaps {
enum : uint32_t {
    OffscreenPlain = 0x40,
    Texture = 0x1000,
    Device3D = 0x2000,
    VideoMemory = 0x4000,
    LocalVideoMemory = 0x10000000,
};
}

// DriverCaps::caps bits.
namespace DriverCap {
enum : uint32_t { Has3D = 0x1 };
}

struct DriverCaps {
    uint32_t caps = 0;
    uint32_t videoMemoryTotal = 0;
    uint32_t videoMemoryFree = 0;
};

struct DriverIdentifier {
    std::string driver;
    std::string description;
    uint32_t vendorId = 0, deviceId = 0, subSysId = 0, revision = 0;
};

class DisplayDriver : public Unknown {
public:
    virtual Result GetCaps(DriverCaps& caps) = 0;
    virtual Result GetDeviceIdentifier(DriverIdentifier& id, uint32_t flags) = 0;
    // Memory of the kind the mask describes: total and free, in bytes.
    // Texture (with or without Device3D) answers the texture memory, OffscreenPlain
    // the video memory; LocalVideoMemory/VideoMemory alone, the local memory.
    // kErrInvalidCall for a mask naming none of these.
    virtual Result GetAvailableVidMem(uint32_t surfaceCaps, uint32_t& total, uint32_t& free) = 0;
};

// The callback gets the driver's guid (its adapter number plus one), its
// description, its name and its monitor; returning false ends the enumeration.
using DriverCallback = std::function<bool(uint32_t guid, const std::string& description,
                                          const std::string& name, MonitorHandle monitor)>;
Result EnumerateDisplayDrivers(const DriverCallback& callback, uint32_t flags);
Result CreateDisplayDriver(uint32_t guid, DisplayDriver** driver);

// ---------------------------------------------------------------- monitors
namespace MonitorFlag {
enum : uint32_t { Primary = 1 };
}
struct MonitorInfo {
    Rect monitor;
    Rect work;
    uint32_t flags = 0;
    std::string deviceName;  // "\\.\DISPLAY1" style
};
// Calls back once per monitor, in adapter order; false ends the enumeration.
Result EnumerateMonitors(const std::function<bool(MonitorHandle)>& callback);
// False for an unknown handle.
bool GetMonitorInfo(MonitorHandle monitor, MonitorInfo& info);

}  // namespace d3d
