#pragma once
// The display system: the adapters, what each can do, and device creation.
//
// CreateDisplay gives the root object. Adapters come from the backend: `gl`
// probes an OpenGL context (one adapter per SDL display) and applies the
// profile environment (AdapterProfile.h); `fake` uses scripted profiles only.
// Every answer below comes from the adapter's profile.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/d3d/AdapterProfile.h"
#include "platform/d3d/Device.h"
#include "platform/d3d/Types.h"
#include "platform/d3d/Unknown.h"

namespace d3d {

class Display : public Unknown {
public:
    virtual uint32_t GetAdapterCount() = 0;
    // kErrInvalidCall for an adapter that does not exist.
    virtual Result GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& id) = 0;
    // Full-screen modes of every format, in the profile's order.
    virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
    virtual Result EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out) = 0;
    // The desktop's current mode.
    virtual Result GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) = 0;
    // Whether a device can show `display` with back buffers of `backBuffer`:
    // windowed, the display format must be the desktop's; full screen, a mode of
    // that format must exist. kErrNotAvailable otherwise.
    virtual Result CheckDeviceType(uint32_t adapter, DeviceType type, Format display,
                                   Format backBuffer, bool windowed) = 0;
    // Whether `format` can be used as a resource of `resourceType` with `usage`
    // (Usage::DepthStencil asks about depth formats, Usage::RenderTarget about
    // render targets) while the display shows `adapterFormat`.
    virtual Result CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                                     uint32_t usage, ResourceType resourceType, Format format) = 0;
    // Only MultiSample::None is available.
    virtual Result CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format format,
                                              bool windowed, MultiSample samples) = 0;
    // Whether a depth-stencil format works with a render-target format: any
    // accepted depth format works with any accepted colour format.
    virtual Result CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                          Format renderTarget, Format depthStencil) = 0;
    // Only DeviceType::Hardware exists; other types give kErrNotAvailable.
    virtual Result GetDeviceCaps(uint32_t adapter, DeviceType type, Caps& caps) = 0;
    virtual MonitorHandle GetAdapterMonitor(uint32_t adapter) = 0;
    // Creates a device for the adapter. behaviorFlags must hold exactly one of
    // the Create:: vertex-processing flags (hardware and pure need the
    // adapter's hardware transform and lighting). The presentation parameters
    // are completed (back-buffer size and format in windowed mode).
    virtual Result CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                                uint32_t behaviorFlags, PresentParameters& params, Device** device) = 0;
};

enum class BackendKind { Gl, Fake };

namespace detail {
class Backend;
}

struct DisplayOptions {
    BackendKind backend = BackendKind::Gl;
    // Adapters to present. Empty: the backend's own (gl: probed; fake: one
    // default adapter), then the profile environment on top.
    std::vector<AdapterProfile> adapters;
    // Whether the profile environment variables are read.
    bool useEnvironment = true;
    // A backend of the caller's own for each device, in place of the kind's
    // (tests: a CPU reference of the pixel pipeline); the kind still chooses
    // the adapters.
    std::function<std::unique_ptr<detail::Backend>(uint32_t adapter)> backendFactory;
};

// The root object, or null when the version is not kSdkVersion or the backend
// cannot start (gl: no display server or no usable OpenGL context; the reason
// goes to stderr). Without options it uses the process-wide defaults.
Display* CreateDisplay(uint32_t sdkVersion);
Display* CreateDisplay(uint32_t sdkVersion, const DisplayOptions& options);
// Process-wide default options for CreateDisplay and the DirectDraw enumeration
// (tests script adapters this way); null restores the built-in defaults
// (backend from CORVANE_D3D_BACKEND, adapters from the backend).
void SetDefaultDisplayOptions(const DisplayOptions* options);
DisplayOptions GetDefaultDisplayOptions();

// How the layer finds the SDL window (an SDL_Window*) of a window handle. The
// window layer installs it; without it, or when it answers null, the `gl`
// backend draws into a hidden window of its own (offscreen drawing for tests).
using WindowResolver = std::function<void*(WindowHandle)>;
void SetWindowResolver(WindowResolver resolver);

}  // namespace d3d
