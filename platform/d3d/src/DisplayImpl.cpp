// The display system over adapter profiles, the process-wide options, the
// window resolver, the shader translator slot and the driver enumeration.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/d3d/DisplayDriver.h"
#include "platform/d3d/Formats.h"
#include "platform/d3d/ShaderTranslator.h"
#include "platform/d3d/src/DeviceImpl.h"

namespace d3d {

namespace {

// Guards the four variables below it. The functions here hold it just long enough to copy a value
// in or out, never while probing adapters or calling a resolver.
std::mutex sGlobalMutex;
// While false, GetDefaultDisplayOptions ignores sDefaultOptions and builds a fresh set from the
// environment.
bool sHaveDefaultOptions = false;
DisplayOptions sDefaultOptions;
WindowResolver sResolver;
// Held as a plain pointer: nothing here deletes it, so whoever sets it must keep the object alive
// while it can still be fetched.
ShaderTranslator* sTranslator = nullptr;

// Reads the environment on each call, so a change of the variable shows up in the next default
// options. Just the exact text "fake" switches the backend; another value leaves the default of
// DisplayOptions.
DisplayOptions BuiltInOptions()
{
    DisplayOptions o;
    const char* backend = std::getenv("CORVANE_D3D_BACKEND");
    if (backend && std::strcmp(backend, "fake") == 0) o.backend = BackendKind::Fake;
    return o;
}

// The adapters the options describe: given ones, or the backend's own, with
// the environment on top.
bool ResolveAdapters(const DisplayOptions& o, std::vector<AdapterProfile>& out, std::string& error)
{
    // Adapters given in the options win outright; the backend is probed only when that list is
    // empty.
    out = o.adapters;
    if (out.empty()) {
        if (o.backend == BackendKind::Gl) {
            if (!detail::ProbeGlAdapters(out, error)) return false;
        } else {
            // Without real hardware to ask, the fake backend gets one default profile with its own
            // names.
            AdapterProfile p = DefaultAdapterProfile();
            p.identifier.description = "Fake Adapter";
            p.identifier.driver = "corvane-fake";
            out.push_back(p);
        }
    }
    // Applied last, so that the environment can alter given, probed and fake profiles alike. When
    // it fails, out may already be filled, but callers must go by the false result.
    if (o.useEnvironment && !ApplyProfileEnvironment(out, error)) return false;
    return true;
}

}  // namespace

// Null switches back to the built-in options; the copy from an earlier call stays in
// sDefaultOptions but is no longer looked at.
void SetDefaultDisplayOptions(const DisplayOptions* options)
{
    std::lock_guard lock(sGlobalMutex);
    sHaveDefaultOptions = options != nullptr;
    if (options) sDefaultOptions = *options;
}

// Returns a copy made under the lock, so a caller can work on it while another thread sets new
// defaults.
DisplayOptions GetDefaultDisplayOptions()
{
    std::lock_guard lock(sGlobalMutex);
    return sHaveDefaultOptions ? sDefaultOptions : BuiltInOptions();
}

void SetWindowResolver(WindowResolver resolver)
{
    std::lock_guard lock(sGlobalMutex);
    sResolver = std::move(resolver);
}

void SetShaderTranslator(ShaderTranslator* translator)
{
    std::lock_guard lock(sGlobalMutex);
    sTranslator = translator;
}

ShaderTranslator* GetShaderTranslator()
{
    std::lock_guard lock(sGlobalMutex);
    return sTranslator;
}

// The defaults are fetched before the two-argument form runs, so the global lock is already free
// again when adapters are probed.
Display* CreateDisplay(uint32_t sdkVersion) { return CreateDisplay(sdkVersion, GetDefaultDisplayOptions()); }

// Gives nullptr when the version differs from kSdkVersion or the adapters cannot be resolved; only
// the second case prints a reason. The adapter list is fixed from here on: later changes to the
// default options do not reach a display that exists.
Display* CreateDisplay(uint32_t sdkVersion, const DisplayOptions& options)
{
    if (sdkVersion != kSdkVersion) return nullptr;
    std::vector<AdapterProfile> adapters;
    std::string error;
    if (!ResolveAdapters(options, adapters, error)) {
        std::fprintf(stderr, "display: %s\n", error.c_str());
        return nullptr;
    }
    return new detail::DisplayImpl(options.backend, std::move(adapters), options.backendFactory);
}

namespace detail {

// Turns a window handle into the pointer the backend works with. A null handle, a missing resolver
// and a resolver that finds nothing give the same nullptr.
void* ResolveWindow(WindowHandle handle)
{
    if (!handle) return nullptr;
    WindowResolver r;
    {
        // The resolver is copied and then called with the lock released; calling it under the lock
        // would deadlock if it used one of the setters above, as the mutex is not recursive.
        std::lock_guard lock(sGlobalMutex);
        r = sResolver;
    }
    return r ? r(handle) : nullptr;
}

// Resolves the adapters afresh from the current defaults for the free functions at the end of the
// file. They have no display object, so their numbering matches a display's only while both come
// from the same options.
bool DefaultAdapters(std::vector<AdapterProfile>& out, BackendKind& backend)
{
    DisplayOptions o = GetDefaultDisplayOptions();
    backend = o.backend;
    std::string error;
    if (!ResolveAdapters(o, out, error)) {
        std::fprintf(stderr, "display: %s\n", error.c_str());
        return false;
    }
    return true;
}

DisplayImpl::DisplayImpl(BackendKind backend, std::vector<AdapterProfile> adapters, BackendFactory factory)
    : mBackend(backend), mAdapters(std::move(adapters)), mFactory(std::move(factory))
{
}

Result DisplayImpl::GetAdapterIdentifier(uint32_t adapter, uint32_t flags, AdapterIdentifier& id)
{
    // The range test must come first, since the second operand indexes the vector. failIdentifier
    // lets a profile play an adapter whose identification fails.
    if (adapter >= mAdapters.size() || mAdapters[adapter].failIdentifier) return kErrInvalidCall;
    id = mAdapters[adapter].identifier;
    // Set after the copy, because the copy would overwrite it with the profile's value.
    id.whqlLevel = (flags & Enum::NoWhqlLevel) ? 0 : 1;
    return kOk;
}

// An unknown adapter has 0 modes, so a loop up to this count simply does not run.
uint32_t DisplayImpl::GetAdapterModeCount(uint32_t adapter)
{
    return adapter < mAdapters.size() ? uint32_t(mAdapters[adapter].modes.size()) : 0;
}

Result DisplayImpl::EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode& out)
{
    if (adapter >= mAdapters.size() || mode >= mAdapters[adapter].modes.size()) return kErrInvalidCall;
    out = mAdapters[adapter].modes[mode];
    return kOk;
}

Result DisplayImpl::GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out)
{
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    out = mAdapters[adapter].desktop;
    return kOk;
}

// Windowed, the display format must be the desktop's own. Full screen, some mode must have the
// display format, and the back buffer must have as many bits per pixel: X8R8G8B8 with A8R8G8B8
// passes at 32 and 32, R5G6B5 with X8R8G8B8 fails at 16 and 32.
Result DisplayImpl::CheckDeviceType(uint32_t adapter, DeviceType type, Format display, Format backBuffer,
                                    bool windowed)
{
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    if (type != DeviceType::Hardware) return kErrNotAvailable;
    const AdapterProfile& p = mAdapters[adapter];
    if (!p.renderTargetFormats.count(backBuffer)) return kErrNotAvailable;
    if (windowed) return display == p.desktop.format ? kOk : kErrNotAvailable;
    // The first mode with the format settles the answer, as the comparison depends on the two
    // formats and not on the mode's size.
    for (const DisplayMode& m : p.modes)
        if (m.format == display) return GetFormatInfo(display).bitsPerPixel == GetFormatInfo(backBuffer).bitsPerPixel
                                            ? kOk
                                            : kErrNotAvailable;
    return kErrNotAvailable;
}

// The tests go from the adapter format to the usage and only then to the resource type. A depth or
// render target usage therefore returns before the switch, and the texture list is not consulted
// for it.
Result DisplayImpl::CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat, uint32_t usage,
                                      ResourceType resourceType, Format format)
{
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    if (type != DeviceType::Hardware) return kErrNotAvailable;
    const AdapterProfile& p = mAdapters[adapter];
    // The desktop format counts as known even if no listed mode has it.
    bool adapterKnown = adapterFormat == p.desktop.format;
    for (const DisplayMode& m : p.modes) adapterKnown = adapterKnown || m.format == adapterFormat;
    if (!adapterKnown) return kErrNotAvailable;
    if (usage & Usage::DepthStencil) {
        if (resourceType != ResourceType::Surface && resourceType != ResourceType::Texture) return kErrNotAvailable;
        // Depth formats are offered for surfaces only; a texture is refused even when its format
        // is in the list.
        return p.depthFormats.count(format) && resourceType == ResourceType::Surface ? kOk : kErrNotAvailable;
    }
    if (usage & Usage::RenderTarget) return p.renderTargetFormats.count(format) ? kOk : kErrNotAvailable;
    switch (resourceType) {
    case ResourceType::Texture:
    case ResourceType::Surface: return p.textureFormats.count(format) ? kOk : kErrNotAvailable;
    case ResourceType::VertexBuffer: return format == Format::Unknown ? kOk : kErrNotAvailable;
    case ResourceType::IndexBuffer:
        // 32-bit indices are offered only if the adapter can address more vertices than 16 bits
        // reach: a maxVertexIndex of 65535 refuses Index32, 65536 allows it.
        return format == Format::Index16 || (format == Format::Index32 && p.caps.maxVertexIndex > 0xFFFF)
                   ? kOk
                   : kErrNotAvailable;
    default: return kErrNotAvailable;
    }
}

// Multisampling is not offered, so the two unnamed parameters, format and windowed mode, cannot
// change the answer.
Result DisplayImpl::CheckDeviceMultiSampleType(uint32_t adapter, DeviceType type, Format, bool, MultiSample samples)
{
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    if (type != DeviceType::Hardware) return kErrNotAvailable;
    return samples == MultiSample::None ? kOk : kErrNotAvailable;
}

// Depth and colour formats are checked separately against the profile; a 16-bit depth format with
// a 32-bit target passes if both are listed.
Result DisplayImpl::CheckDepthStencilMatch(uint32_t adapter, DeviceType type, Format adapterFormat,
                                           Format renderTarget, Format depthStencil)
{
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    if (type != DeviceType::Hardware) return kErrNotAvailable;
    const AdapterProfile& p = mAdapters[adapter];
    (void)adapterFormat;
    if (!p.depthFormats.count(depthStencil) || !p.renderTargetFormats.count(renderTarget)) return kErrNotAvailable;
    return kOk;
}

// The ordinal and type are written after the copy, so the caller sees the adapter that was asked
// for and not what the profile happened to hold.
Result DisplayImpl::GetDeviceCaps(uint32_t adapter, DeviceType type, Caps& caps)
{
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    if (type != DeviceType::Hardware || mAdapters[adapter].failCaps) return kErrNotAvailable;
    caps = mAdapters[adapter].caps;
    caps.adapterOrdinal = adapter;
    caps.deviceType = type;
    return kOk;
}

// Handles are the index plus one, leaving 0 to mean no monitor. EnumerateMonitors and
// GetMonitorInfo count the same way, so adapter 0 has handle 1 in all three.
MonitorHandle DisplayImpl::GetAdapterMonitor(uint32_t adapter)
{
    return adapter < mAdapters.size() ? MonitorHandle(adapter + 1) : 0;
}

// Checks the request against the profile, picks a backend and starts the device. On failure the
// device pointer is null and params is as the caller left it, so a caller may change its request
// and try again.
Result DisplayImpl::CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                                 PresentParameters& params, Device** device)
{
    if (!device) return kErrInvalidCall;
    *device = nullptr;
    if (adapter >= mAdapters.size()) return kErrInvalidCall;
    if (type != DeviceType::Hardware || mAdapters[adapter].failCaps) return kErrNotAvailable;
    const AdapterProfile& p = mAdapters[adapter];
    const uint32_t vp = behaviorFlags & (Create::SoftwareVertexProcessing | Create::HardwareVertexProcessing |
                                         Create::MixedVertexProcessing);
    // Comparing the masked value with the single flags demands exactly one of them: none gives 0,
    // two give a sum, and neither equals a flag.
    if (vp != Create::SoftwareVertexProcessing && vp != Create::HardwareVertexProcessing &&
        vp != Create::MixedVertexProcessing)
        return kErrInvalidCall;
    // A flag outside this set fails the call rather than being ignored. vp is part of the mask
    // because it has already been checked.
    if (behaviorFlags & ~uint32_t(Create::FpuPreserve | Create::Multithreaded | Create::PureDevice | vp))
        return kErrInvalidCall;
    // Hardware and mixed processing both need an adapter with hardware transform and lighting.
    if (vp != Create::SoftwareVertexProcessing && !(p.caps.devCaps & DevCaps::HwTransformAndLight))
        return kErrInvalidCall;
    // A pure device needs two things at once, hardware vertex processing and the adapter's own
    // capability bit.
    if ((behaviorFlags & Create::PureDevice) &&
        (vp != Create::HardwareVertexProcessing || !(p.caps.devCaps & DevCaps::PureDevice)))
        return kErrInvalidCall;
    // A given factory goes before the backend kind. It may return null, which is reported as a
    // driver failure.
    std::unique_ptr<Backend> backend = mFactory                     ? mFactory(adapter)
                                       : mBackend == BackendKind::Gl ? CreateGlBackend(adapter)
                                                                     : CreateFakeBackend();
    if (!backend) return kErrDriverFailure;
    CreationParameters creation{adapter, type, focusWindow, behaviorFlags};
    // The last argument is true only for the built-in fake backend; a fake kind whose backend came
    // from a factory passes false.
    auto* d = new DeviceImpl(this, adapter, p, creation, std::move(backend), mBackend == BackendKind::Fake && !mFactory);
    // Start works on a copy that it may complete; the copy goes back to the caller only after
    // success.
    PresentParameters completed = params;
    Result r = d->Start(completed);
    if (Failed(r)) {
        // The device is dropped through its reference count, which also takes the backend it was
        // given with it.
        d->Release();
        return r;
    }
    params = completed;
    *device = d;
    return kOk;
}

// ---------------------------------------------------------------- display drivers

namespace {

// Answers driver queries from a copy of one profile. It keeps no link to the display or to the
// list it was made from, so it outlives both.
class DisplayDriverImpl final : public DisplayDriver, public RefCounted {
public:
    explicit DisplayDriverImpl(const AdapterProfile& p) : mProfile(p) {}
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    Result GetCaps(DriverCaps& caps) override
    {
        caps.caps = (mProfile.caps.devCaps & DevCaps::HwRasterization) ? uint32_t(DriverCap::Has3D) : 0;
        // Total and free get the same number, since nothing here tracks what is in use.
        caps.videoMemoryTotal = caps.videoMemoryFree = Clamp(mProfile.videoMemory);
        return kOk;
    }
    Result GetDeviceIdentifier(DriverIdentifier& id, uint32_t) override
    {
        if (mProfile.failIdentifier) return kErrInvalidCall;
        id.driver = mProfile.identifier.driver;
        id.description = mProfile.identifier.description;
        id.vendorId = mProfile.identifier.vendorId;
        id.deviceId = mProfile.identifier.deviceId;
        id.subSysId = mProfile.identifier.subSysId;
        id.revision = mProfile.identifier.revision;
        return kOk;
    }
    Result GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) override
    {
        uint64_t bytes;
        // The order of tests decides when several bits are set: Texture together with VideoMemory
        // reports textureMemory, not localMemory. Without a known bit the call fails and leaves
        // both results untouched.
        if (caps & SurfaceCaps::Texture) bytes = mProfile.textureMemory;
        else if (caps & SurfaceCaps::OffscreenPlain) bytes = mProfile.videoMemory;
        else if (caps & (SurfaceCaps::LocalVideoMemory | SurfaceCaps::VideoMemory)) bytes = mProfile.localMemory;
        else return kErrInvalidCall;
        total = free = Clamp(bytes);
        return kOk;
    }

private:
    // Sizes are 64-bit in the profile but 32-bit in the interface. A plain cast would turn 4 GiB
    // into 0; this gives 4294967295 instead.
    static uint32_t Clamp(uint64_t v) { return uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu)); }
    AdapterProfile mProfile;
};

}  // namespace

}  // namespace detail

// Passes index plus one as the driver's number, the value CreateDisplayDriver expects back. A
// callback that returns false ends the walk early, and the result is still kOk.
Result EnumerateDisplayDrivers(const DriverCallback& callback, uint32_t flags)
{
    (void)flags;
    std::vector<AdapterProfile> adapters;
    BackendKind backend;
    // An empty callback is refused before the adapters are resolved, which spares a probe.
    if (!callback || !detail::DefaultAdapters(adapters, backend)) return kErrNotAvailable;
    for (uint32_t i = 0; i < adapters.size(); ++i)
        if (!callback(i + 1, adapters[i].identifier.description, adapters[i].identifier.driver, MonitorHandle(i + 1)))
            break;
    return kOk;
}

// The adapters are resolved again here, so a number from EnumerateDisplayDrivers stays right only
// while the default options and environment are unchanged.
Result CreateDisplayDriver(uint32_t guid, DisplayDriver** driver)
{
    if (!driver) return kErrInvalidCall;
    *driver = nullptr;
    std::vector<AdapterProfile> adapters;
    BackendKind backend;
    if (!detail::DefaultAdapters(adapters, backend)) return kErrNotAvailable;
    // Numbers run from 1 to the adapter count. Testing for 0 matters because guid - 1 would wrap
    // to the largest index.
    if (guid == 0 || guid > adapters.size()) return kErrInvalidCall;
    *driver = new detail::DisplayDriverImpl(adapters[guid - 1]);
    return kOk;
}

// Reports one monitor per adapter; as with the drivers, stopping early is not an error.
Result EnumerateMonitors(const std::function<bool(MonitorHandle)>& callback)
{
    std::vector<AdapterProfile> adapters;
    BackendKind backend;
    if (!callback || !detail::DefaultAdapters(adapters, backend)) return kErrNotAvailable;
    for (uint32_t i = 0; i < adapters.size(); ++i)
        if (!callback(MonitorHandle(i + 1))) break;
    return kOk;
}

bool GetMonitorInfo(MonitorHandle monitor, MonitorInfo& info)
{
    std::vector<AdapterProfile> adapters;
    BackendKind backend;
    // The order matters: the upper bound can be tested only after DefaultAdapters has filled the
    // list. On false, info is left untouched.
    if (monitor == 0 || !detail::DefaultAdapters(adapters, backend) || monitor > adapters.size()) return false;
    const AdapterProfile& p = adapters[monitor - 1];
    info.monitor = p.monitor;
    info.work = p.workArea;
    info.flags = p.primary ? uint32_t(MonitorFlag::Primary) : 0;
    info.deviceName = p.monitorName;
    return true;
}

}  // namespace d3d
