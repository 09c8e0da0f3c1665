/*
 * Runs one display adapter: it lists the video modes the hardware accepts, probes formats against
 * them, and makes the device and its surfaces. The constructor builds the mode list first, since
 * the format probes walk it. Capture then turns a mode or a window into presentation parameters
 * and resets or creates the device, which CreateSurface needs before it can make anything. Formats
 * travel as row numbers of one shared table. Results are 0 for success, 1 for a recorded native or
 * window failure, 9 for a refused request and 13 for a missing stencil format.
 */
#include "DX8Screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "DX8Rasterizer.h"
#include "DX8Surface.h"
#include "corvane/error/ESError.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "platform/d3d/DisplayDriver.h"

using d3d::Format;

// The row order is the meaning: 0 to 11 are colour, compressed and bump formats, 12 to 17 depth
// formats, and 18 and 19 name no format but ask Capture to choose a depth. D24S8 fills rows 13 and
// 15, so the search direction decides which number a lookup gives.
const DX8PixelFormatRow kDX8PixelFormats[20] = {
    {Format::A8R8G8B8, 32}, {Format::X8R8G8B8, 32}, {Format::A4R4G4B4, 16}, {Format::A1R5G5B5, 16},
    {Format::X1R5G5B5, 16}, {Format::R5G6B5, 16},   {Format::DXT1, 16},     {Format::DXT2, 16},
    {Format::DXT3, 16},     {Format::DXT4, 16},     {Format::DXT5, 16},     {Format::V8U8, 16},
    {Format::D32, 32},      {Format::D24S8, 32},    {Format::D24X8, 32},    {Format::D24S8, 32},
    {Format::D16, 16},      {Format::D15S1, 16},    {Format::Unknown, 0},   {Format::Unknown, 0},
};

long DX8FirstPixelFormatRow(Format format)
{
    for (long i = 0; i < 20; ++i)
        if (kDX8PixelFormats[i].format == format) return i;
    return -1;
}

// Differs from the forward search only for a format held twice: D24S8 gives 15 here and 13 there,
// Unknown gives 19 here and 18 there.
long DX8LastPixelFormatRow(Format format)
{
    for (long i = 19; i >= 0; --i)
        if (kDX8PixelFormats[i].format == format) return i;
    return -1;
}

namespace {
// Records the layer's code and folds it into the engine's plain 1, so a caller can record and fail
// in one return statement.
long Native(d3d::Result r)
{
    ESRecordNativeError(static_cast<unsigned long>(r));
    return 1;
}

// Fills everything but the size, which differs between a desktop and a window. A format outside
// the table leaves pixel format 0, which is also the row of A8R8G8B8, so a bit depth of 0 is what
// tells the two apart.
void FillModeFromDisplay(GEVideoMode& mode, const d3d::DisplayMode& display)
{
    const long row = DX8LastPixelFormatRow(display.format);
    mode.mRefreshRate = row >= 0 ? display.refreshRate : 0;
    mode.mBitsPerPixel = row >= 0 ? kDX8PixelFormats[row].bits : 0;
    mode.mPixelFormat = row >= 0 ? static_cast<unsigned long>(row) : 0;
}
} // namespace

std::vector<DX8Screen*> DX8Screen::sScreens;

DX8Screen::DX8Screen(d3d::Display* display, uint32_t adapter) : mDisplay(display), mAdapter(adapter)
{
    mDisplay->AddRef();
    // Name: the adapter's description and its monitor's device name without
    // the leading punctuation.
    std::string device = "?";
    d3d::MonitorInfo info;
    d3d::MonitorHandle monitor = mDisplay->GetAdapterMonitor(adapter);
    if (monitor == 0) monitor = DX8Rasterizer::sPrimaryMonitor;
    if (d3d::GetMonitorInfo(monitor, info)) {
        // Skips to the first letter or digit, so \\.\DISPLAY1 becomes DISPLAY1. A name without
        // either is kept whole, as substr would otherwise leave it empty.
        size_t first = 0;
        while (first < info.deviceName.size() && !std::isalnum(static_cast<unsigned char>(info.deviceName[first])))
            ++first;
        device = first < info.deviceName.size() ? info.deviceName.substr(first) : info.deviceName;
    }
    std::string description = "?";
    d3d::AdapterIdentifier id;
    if (d3d::Succeeded(mDisplay->GetAdapterIdentifier(adapter, 0, id))) description = id.description;
    mName = UWideString((description + " (" + device + ")").c_str());

    const uint32_t count = mDisplay->GetAdapterModeCount(adapter);
    for (uint32_t i = 0; i < count; ++i) {
        d3d::DisplayMode m;
        // Skipped modes leave no gap, so an index into mModes is not the adapter's own mode
        // number. Capture and GetMode both take the index into mModes.
        if (d3d::Failed(mDisplay->EnumAdapterModes(adapter, i, m))) continue;
        const long row = DX8FirstPixelFormatRow(m.format);
        if (row < 0) continue;
        // The last argument asks about full-screen use, with the same format for display and back
        // buffer, which is how Capture later sets up such a mode.
        if (d3d::Failed(mDisplay->CheckDeviceType(adapter, d3d::DeviceType::Hardware, m.format, m.format, false)))
            continue;
        mModes.push_back({m.width, m.height, m.refreshRate, kDX8PixelFormats[row].bits, static_cast<unsigned long>(row)});
        if (kDX8PixelFormats[row].bits == 32) m32BitDevice = true;
    }
    // Has to follow the loop above, because each probe asks about the display formats of the modes
    // collected there.
    VerifyPixelFormatSupport();
    sScreens.push_back(this);
}

DX8Screen::~DX8Screen()
{
    sScreens.erase(std::remove(sScreens.begin(), sScreens.end(), this), sScreens.end());
    // The device goes before the display that created it. It is null when the screen was never
    // captured or has been released.
    if (mDevice != nullptr) mDevice->Release();
    mDisplay->Release();
}

bool DX8Screen::GetIsValidTextureFormat(Format format, Format adapterFormat) const
{
    return d3d::Succeeded(mDisplay->CheckDeviceFormat(mAdapter, d3d::DeviceType::Hardware, adapterFormat, 0,
                                                       d3d::ResourceType::Texture, format));
}

// Two questions have to succeed: whether the format exists as a depth-stencil surface on this
// display format, and whether it can be paired with a render target of that format.
bool DX8Screen::GetIsValidStencilBufferFormat(Format format, Format adapterFormat) const
{
    return d3d::Succeeded(mDisplay->CheckDeviceFormat(mAdapter, d3d::DeviceType::Hardware, adapterFormat,
                                                       d3d::Usage::DepthStencil, d3d::ResourceType::Surface, format)) &&
           d3d::Succeeded(mDisplay->CheckDepthStencilMatch(mAdapter, d3d::DeviceType::Hardware, adapterFormat,
                                                           adapterFormat, format));
}

// A format counts as supported only if every listed mode takes it, so the flags hold whichever
// mode is captured later. With an empty mode list nothing refuses and the flags stay true.
void DX8Screen::VerifyPixelFormatSupport()
{
    m32BitTexture = true;
    for (const GEVideoMode& m : mModes) {
        if (!m32BitTexture) break;
        const Format f = kDX8PixelFormats[m.mPixelFormat].format;
        m32BitTexture = GetIsValidTextureFormat(Format::X8R8G8B8, f) && GetIsValidTextureFormat(Format::A8R8G8B8, f);
    }
    CheckStencilBufferFormat(Format::D24S8);
    for (Format f : {Format::V8U8, Format::V16U16, Format::X8L8V8U8, Format::L6V5U5, Format::Q8W8V8U8,
                     Format::W11V11U11})
        CheckEMBMFormat(f);
}

// Settles 16-bit and 32-bit modes separately, as one depth may accept the candidate while the
// other refuses it. Modes of another depth have no say in a flag.
void DX8Screen::CheckStencilBufferFormat(Format candidate)
{
    for (unsigned long bits : {16ul, 32ul}) {
        bool& flag = bits == 16 ? mHas16BitStencil : mHas32BitStencil;
        // The first candidate accepted for a depth is kept, and later calls pass over it.
        if (flag) continue;
        flag = true;
        for (const GEVideoMode& m : mModes) {
            if (!flag) break;
            if (m.mBitsPerPixel == bits) flag = GetIsValidStencilBufferFormat(candidate, kDX8PixelFormats[m.mPixelFormat].format);
        }
        if (flag) (bits == 16 ? m16BitStencil : m32BitStencil) = candidate;
    }
}

// The first candidate that every mode accepts wins, so the order of the calls is the order of
// preference, with V8U8 first. After a refusal the flag is false again and the next candidate gets
// its turn.
void DX8Screen::CheckEMBMFormat(Format candidate)
{
    if (mHasBumpFormat) return;
    mHasBumpFormat = true;
    for (const GEVideoMode& m : mModes) {
        if (!mHasBumpFormat) break;
        mHasBumpFormat = GetIsValidTextureFormat(candidate, kDX8PixelFormats[m.mPixelFormat].format);
    }
    if (mHasBumpFormat) {
        mBumpFormat = candidate;
        mBumpBits = candidate == Format::V8U8 || candidate == Format::L6V5U5 ? 16 : 32;
    }
}

// Answers for the display format of the captured mode alone, so mCapturedMode must be set before
// the call. Row 11 is tested as V8U8 here, whichever bump format was chosen.
void DX8Screen::CheckSupportedTextureFormats()
{
    const Format adapterFormat = kDX8PixelFormats[mCapturedMode.mPixelFormat].format;
    for (int i = 0; i < 20; ++i) mTextureSupport[i] = GetIsValidTextureFormat(kDX8PixelFormats[i].format, adapterFormat);
}

bool DX8Screen::GetDesktopVideoMode(GEVideoMode& mode)
{
    d3d::DisplayMode display;
    if (d3d::Failed(mDisplay->GetAdapterDisplayMode(mAdapter, display))) return false;
    mode.mWidth = display.width;
    mode.mHeight = display.height;
    FillModeFromDisplay(mode, display);
    return true;
}

// In a window the size and the desktop format can change after the capture, so they are read again
// on each call; this is why mCapturedMode is mutable. In full screen, or with no window, the
// stored mode is returned as it is.
const GEVideoMode& DX8Screen::GetCapturedVideoMode() const
{
    if (!mFullScreen && mWindow != nullptr) {
        mCapturedMode.mWidth = mWindow->GetWidth();
        mCapturedMode.mHeight = mWindow->GetHeight();
        d3d::DisplayMode display;
        if (d3d::Succeeded(mDisplay->GetAdapterDisplayMode(mAdapter, display)))
            FillModeFromDisplay(mCapturedMode, display);
    }
    return mCapturedMode;
}

// Monitor coordinates come first because they place the adapter on the whole desktop. Without them
// the rectangle starts at 0, 0 with the display mode's size, or 1 by 1 when that is unknown too,
// so it is not empty.
const GERectangle& DX8Screen::GetDesktopRectangle()
{
    d3d::MonitorInfo info;
    if (d3d::GetMonitorInfo(mDisplay->GetAdapterMonitor(mAdapter), info)) {
        mDesktop = GERectangle(GE2DPoint(static_cast<float>(info.monitor.left), static_cast<float>(info.monitor.top)),
                               GE2DPoint(static_cast<float>(info.monitor.right), static_cast<float>(info.monitor.bottom)));
        return mDesktop;
    }
    d3d::DisplayMode display;
    const bool known = d3d::Succeeded(mDisplay->GetAdapterDisplayMode(mAdapter, display));
    mDesktop = GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(known ? static_cast<float>(display.width) : 1.0f,
                                                            known ? static_cast<float>(display.height) : 1.0f));
    return mDesktop;
}

uint32_t DX8Screen::GetBehaviorFlags(const d3d::Caps&) const
{
    return d3d::Create::SoftwareVertexProcessing | d3d::Create::Multithreaded;
}

// Checks the request first, then builds the presentation parameters, gets a device and only at the
// end stores the new state. An early 9 or 13 therefore leaves an existing capture untouched,
// whereas a failed reset gives the device up.
long DX8Screen::Capture(GETextureManager* manager, const GEWindow* window, const GEScreenParameters& parameters)
{
    GEVideoMode mode;
    if (parameters.mFullScreen) {
        if (parameters.mModeIndex >= mModes.size()) return 9;
        mode = mModes[parameters.mModeIndex];
    } else {
        GetDesktopVideoMode(mode);
    }
    // The stencil format depends on the depth of the mode. A mode of any other depth, such as the
    // 0 of an unknown format, has none.
    bool hasStencil = false;
    Format stencilFormat = Format::Unknown;
    if (mode.mBitsPerPixel == 16) {
        hasStencil = mHas16BitStencil;
        stencilFormat = m16BitStencil;
    } else if (mode.mBitsPerPixel == 32) {
        hasStencil = mHas32BitStencil;
        stencilFormat = m32BitStencil;
    }
    if (parameters.mRequireStencil && !hasStencil) return 13;
    // Depth formats 18 and 19 are requests to try rows in turn: 18 goes 16, 14, 12 (D16, D24X8,
    // D32) from shallow to deep, and 19 goes the other way. Each attempt carries a real row, so
    // the inner call does not come back into this branch. The first success ends the search;
    // otherwise the last failure is returned.
    if (parameters.mAutomaticDepth && (parameters.mDepthFormat == 18 || parameters.mDepthFormat == 19)) {
        const unsigned long order18[3] = {16, 14, 12};
        const unsigned long order19[3] = {12, 14, 16};
        const unsigned long* order = parameters.mDepthFormat == 18 ? order18 : order19;
        long result = 0;
        for (int i = 0; i < 3; ++i) {
            GEScreenParameters attempt(parameters);
            attempt.mDepthFormat = order[i];
            result = Capture(manager, window, attempt);
            if (result == 0) return 0;
        }
        return result;
    }
    // Rows 18 and 19 can get this far only without automatic depth. They then read an Unknown
    // format, which goes unused because enableAutoDepthStencil is false.
    if (parameters.mDepthFormat >= 20 || window == nullptr) return 9;

    d3d::DisplayMode display;
    mDisplay->GetAdapterDisplayMode(mAdapter, display);
    d3d::Caps caps;
    GetAdjustedDeviceCaps(mDisplay, mAdapter, mTweaks, caps);
    const bool immediate = (caps.presentationIntervals & d3d::Interval::Immediate) != 0;
    const bool useStencil = parameters.mRequireStencil && hasStencil;

    d3d::PresentParameters pp;
    pp.deviceWindow = reinterpret_cast<d3d::WindowHandle>(window->GetOSRepresentation());
    pp.enableAutoDepthStencil = parameters.mAutomaticDepth;
    // A required stencil overrides the depth row that was asked for, because depth and stencil
    // share one buffer.
    pp.autoDepthStencilFormat = useStencil ? stencilFormat : kDX8PixelFormats[parameters.mDepthFormat].format;
    pp.flags = parameters.mLockableBackBuffer ? static_cast<uint32_t>(d3d::PresentFlag::LockableBackBuffer) : 0u;
    if (parameters.mFullScreen) {
        bool vsync = parameters.mWaitForVSync;
        // Waiting is given up only if the device can present at once and the tweak forbids
        // waiting. If vsync is asked for, immediate presentation exists and mAllowWaitForVSync is
        // false, the interval becomes Immediate; without immediate support it is One whatever was
        // asked.
        if (vsync && immediate && !mTweaks.mAllowWaitForVSync) vsync = false;
        pp.backBufferWidth = mode.mWidth;
        pp.backBufferHeight = mode.mHeight;
        pp.backBufferFormat = kDX8PixelFormats[mode.mPixelFormat].format;
        pp.backBufferCount = parameters.mBackBufferCount;
        pp.swapEffect = d3d::SwapEffect::Flip;
        pp.windowed = false;
        pp.fullScreenRefreshRate = mode.mRefreshRate;
        pp.presentationInterval = vsync || !immediate ? d3d::Interval::One : d3d::Interval::Immediate;
    } else {
        // The client size of the window (the layer would take it from the
        // window, which an off-screen stand-in does not have).
        pp.backBufferWidth = window->GetWidth();
        pp.backBufferHeight = window->GetHeight();
        // Direct3D 8 ties a windowed back buffer to the desktop's format, and its copy swap effect
        // to a single back buffer. A refresh rate of 0 and the default interval are likewise what
        // it expects of a window.
        pp.backBufferFormat = display.format;
        pp.backBufferCount = 1;
        pp.swapEffect = d3d::SwapEffect::Copy;
        pp.windowed = true;
        pp.fullScreenRefreshRate = 0;
        pp.presentationInterval = d3d::Interval::Default;
    }

    d3d::Result r = d3d::kOk;
    bool madeDevice = false;
    if (mDevice != nullptr) {
        r = mDevice->Reset(pp);
        if (d3d::Failed(r)) {
            // A device whose reset failed is of no further use: let it go.
            // A refused reset (resources of the device still hold memory of
            // its own) gets a new device at once, and the textures move onto
            // it below; any other failure is reported.
            mDevice->Release();
            mDevice = nullptr;
            if (r != d3d::kErrInvalidCall) return Native(r);
        }
    }
    if (mDevice == nullptr) {
        r = mDisplay->CreateDevice(mAdapter, d3d::DeviceType::Hardware, pp.deviceWindow, GetBehaviorFlags(caps), pp,
                                   &mDevice);
        if (d3d::Failed(r)) {
            mDevice = nullptr;
            return Native(r);
        }
        madeDevice = true;
    }
    // Kept so that RestoreAllSurfaces can reset the device later with the same parameters.
    mPresent = pp;
    if (parameters.mFullScreen) {
        mCapturedMode = mode;
    } else {
        mCapturedMode.mWidth = window->GetWidth();
        mCapturedMode.mHeight = window->GetHeight();
        FillModeFromDisplay(mCapturedMode, display);
    }
    // Reads mCapturedMode, so it comes after both branches above have filled it.
    CheckSupportedTextureFormats();
    mWindow = const_cast<GEWindow*>(window);
    mFullScreen = parameters.mFullScreen;
    mCanLockBackBuffer = parameters.mLockableBackBuffer;
    SetTextureManager(manager);
    if (manager != nullptr) manager->SetScreen(this);
    // A reset keeps the device and the managed textures on it, so only a new device calls for the
    // move. It runs last because CreateSurface needs mDevice in place.
    if (madeDevice) MoveTexturesOntoTheDevice(manager);
    return 0;
}

void DX8Screen::MoveTexturesOntoTheDevice(GETextureManager* manager)
{
    if (manager == nullptr || mDevice == nullptr) return;
    unsigned long failed = 0;
    manager->VisitTextures([&](GETexture* texture) {
        // A texture without frames is handled as its own single frame: the loop still runs once
        // and takes the texture itself. One with frames is moved through them, and null frames are
        // passed over.
        for (unsigned long f = 0; f < std::max(1ul, texture->GetFrameCount()); ++f) {
            GETexture* frame = texture->GetFrameCount() == 0 ? texture : texture->GetFrameTexture(f);
            if (frame != nullptr && !MoveTextureOntoTheDevice(frame)) ++failed;
        }
    });
    if (failed != 0) ESReportMessage("%lu textures could not be made again on the new display device", failed);
}

// True also means there was nothing to move: no texture surface, no native texture, or an owner
// that still lives. False comes only from a failed remake; a level that cannot be read ends the
// copying but still counts as moved.
bool DX8Screen::MoveTextureOntoTheDevice(GETexture* texture)
{
    auto* old = dynamic_cast<DX8TextureSurface*>(texture->GetSurface());
    if (old == nullptr || old->GetD3DTexture() == nullptr) return true;
    d3d::Texture* from = old->GetD3DTexture();
    // A resource gives the device it lives on while that device lives; one
    // whose device is gone gives none.
    d3d::Device* owner = nullptr;
    if (d3d::Succeeded(from->GetDevice(&owner)) && owner != nullptr) {
        // GetDevice hands out a reference of its own, which has to be given back or the device
        // would outlive its release.
        owner->Release();
        return true;
    }
    GESurfaceDescription description = old->GetSurfaceDescription();
    GESurface* made = nullptr;
    if (CreateSurface(description, made) != 0 || made == nullptr) return false;
    auto* moved = static_cast<DX8TextureSurface*>(made);
    d3d::Texture* to = moved->GetD3DTexture();
    // The pixels come over level by level from the old texture's memory (a
    // render target's are not readable and are drawn again by its users).
    const uint32_t levels = std::min(from->GetLevelCount(), to->GetLevelCount());
    for (uint32_t level = 0; level < levels; ++level) {
        d3d::SurfaceDesc desc;
        if (d3d::Failed(from->GetLevelDesc(level, desc))) break;
        d3d::LockedRect source, target;
        if (d3d::Failed(from->LockRect(level, source, nullptr, d3d::Lock::ReadOnly))) break;
        if (d3d::Failed(to->LockRect(level, target, nullptr, 0))) {
            from->UnlockRect(level);
            break;
        }
        if (source.pitch > 0 && target.pitch > 0) {
            // The two textures may pad their rows differently, so each side steps by its own pitch
            // and only the shorter length is copied.
            const size_t rowBytes = static_cast<size_t>(std::min(source.pitch, target.pitch));
            // Rows are counted from bytes and not from the height, because a row of a DXT level is
            // a row of 4 by 4 blocks. A 16 by 16 DXT1 level of 128 bytes with a pitch of 32 gives
            // 4 rows, not 16.
            const size_t rows = desc.size / static_cast<size_t>(source.pitch);
            for (size_t row = 0; row < rows; ++row)
                std::memcpy(static_cast<unsigned char*>(target.bits) + row * static_cast<size_t>(target.pitch),
                            static_cast<const unsigned char*>(source.bits) + row * static_cast<size_t>(source.pitch),
                            rowBytes);
        }
        to->UnlockRect(level);
        from->UnlockRect(level);
    }
    texture->SetSurface(made);
    // Gives up the reference that came from CreateSurface, after the texture has been handed the
    // surface.
    made->Dereference();
    return true;
}

// Unlike Capture, this keeps the device when the reset fails, so the call can be repeated. Both no
// device and a failed reset give 9, and the native code recorded is 0.
long DX8Screen::RestoreAllSurfaces()
{
    if (mDevice == nullptr) return 9;
    // Resets from a copy, so the parameters stored by the capture stay as they were.
    d3d::PresentParameters pp = mPresent;
    const d3d::Result r = mDevice->Reset(pp);
    if (d3d::Failed(r)) {
        ESRecordNativeError(0);
        return 9;
    }
    return 0;
}

// Ends the capture but not the screen: the display reference, the mode list and the place in
// sScreens remain, so Capture can make a device again. The window is only forgotten, not
// destroyed.
long DX8Screen::Release()
{
    SetTextureManager(nullptr);
    mWindow = nullptr;
    mFullScreen = false;
    mCanLockBackBuffer = false;
    if (mDevice != nullptr) mDevice->Release();
    mDevice = nullptr;
    return 0;
}

// The class name and the parent are ignored. The position is rounded to the nearest pixel, halves
// away from zero, so -0.5 becomes -1. On failure the window pointer is left unwritten.
long DX8Screen::CreateAWindow(const GE2DPoint& position, unsigned long width, unsigned long height, UWideString&,
                              UWideString& title, GEWindow*& window, unsigned long mode, GEWindow*)
{
    const long x = std::lround(position.GetX());
    const long y = std::lround(position.GetY());
    HWND handle = nullptr;
    if (!GEWindow::CreateOSWindow(static_cast<const char*>(title), x, y, width, height, mode == 1, handle)) {
        ESRecordNativeError(0);
        return 1;
    }
    window = new GEWindow(handle, width, height, mode, true);
    return 0;
}

// Writes the real bit depth back into the description before the wrapper gets it. A kind other
// than 0 or 1 returns 0 with a null surface, so callers have to test the pointer as well as the
// result.
long DX8Screen::CreateSurface(GESurfaceDescription& description, GESurface*& surface)
{
    surface = nullptr;
    if (description.mPixelFormat > 17) return 9;
    Format format = kDX8PixelFormats[description.mPixelFormat].format;
    unsigned long bits = kDX8PixelFormats[description.mPixelFormat].bits;
    // Row 11 stands for whichever bump format the probes chose. If that is Q8W8V8U8, the depth
    // becomes 32 and not the 16 of the table.
    if (description.mPixelFormat == 11) {
        if (!mHasBumpFormat) return 9;
        format = mBumpFormat;
        bits = mBumpBits;
    }
    description.mPixelDepth = bits;
    if (mDevice == nullptr || description.mWidth == 0 || description.mHeight == 0) return 9;
    if (description.mKind == 0) {
        d3d::Surface* s = nullptr;
        const d3d::Result r = mDevice->CreateImageSurface(description.mWidth, description.mHeight, format, &s);
        if (d3d::Failed(r)) return Native(r);
        surface = new DX8Surface(s, description, this);
        // The create call returned one reference, which is released once the wrapper has been
        // built around the surface. The texture branch below does the same.
        s->Release();
        return 0;
    }
    if (description.mKind == 1) {
        d3d::Texture* t = nullptr;
        // Direct3D allows render targets only in the default pool. Other textures go to the
        // managed pool, which keeps a system memory copy and so survives a device reset.
        const d3d::Result r =
            mDevice->CreateTexture(description.mWidth, description.mHeight, description.mMipLevelCount,
                                   description.mRenderTarget ? static_cast<uint32_t>(d3d::Usage::RenderTarget) : 0u, format,
                                   description.mRenderTarget ? d3d::Pool::Default : d3d::Pool::Managed, &t);
        if (d3d::Failed(r)) return Native(r);
        surface = new DX8TextureSurface(t, description, this);
        t->Release();
        return 0;
    }
    return 0;
}

// Turns a height map into slopes between neighbouring pixels. The output stays null until all has
// succeeded, and the caller then owns the reference to the new surface. Each early exit undoes
// just the locks and references taken so far.
long DX8Screen::ConvertIntoEMBMSurface(GESurface* source, GESurface*& bumpMap)
{
    bumpMap = nullptr;
    // The height lookup below steps 4 bytes per pixel, so a source of any other depth is refused.
    if (source == nullptr || source->GetPixelDepth() != 32) return 9;
    GESurfaceDescription d;
    d.mKind = 1;
    d.mPixelFormat = 11;
    d.mWidth = source->GetWidth();
    d.mHeight = source->GetHeight();
    d.mMipLevelCount = 1;
    GESurface* target = nullptr;
    if (CreateSurface(d, target) != 0 || target == nullptr) return 9;
    long result = source->Lock();
    if (result != 0) {
        target->Dereference();
        return result;
    }
    result = target->Lock();
    if (result != 0) {
        source->Unlock();
        target->Dereference();
        return result;
    }
    // Signed copies keep the neighbour arithmetic signed. Both are at least 1, since CreateSurface
    // refuses a zero size, so the remainders below are defined.
    const long w = static_cast<long>(d.mWidth), h = static_cast<long>(d.mHeight);
    const unsigned char* src = source->GetMemoryAddress();
    unsigned char* dst = target->GetMemoryAddress();
    const unsigned long spitch = source->GetBytesPerRow(), dpitch = target->GetBytesPerRow();
    // The height is the first byte of the pixel, which is blue in the 8888 formats; the other
    // three bytes are not read.
    auto height = [&](long x, long y) { return static_cast<int>(src[static_cast<unsigned long>(y) * spitch + 4 * x]); };
    for (long y = 0; y < h; ++y) {
        for (long x = 0; x < w; ++x) {
            const int c = height(x, y);
            // Neighbours wrap round the edges, so the map tiles without a seam. Adding w - 1
            // instead of subtracting 1 avoids a negative remainder: with w = 256, x = 0 gives 255.
            const int l = height((x + w - 1) % w, y), r = height((x + 1) % w, y);
            const int u = height(x, (y + h - 1) % h), dn = height(x, (y + 1) % h);
            // The slope is normally left minus right, but a pixel lower than both neighbours is
            // measured against the left one. With l = 30 and r = 50, c = 40 gives -20 while c = 10
            // gives 20.
            const int du = (c < l && c < r) ? l - c : l - r;
            const int dv = u - dn;
            unsigned char* out = dst + static_cast<unsigned long>(y) * dpitch;
            switch (mBumpFormat) {
            case Format::V8U8:
                // The format reads the byte as signed, so a slope of -20 is stored as 236 and read
                // back as -20.
                out[2 * x] = static_cast<unsigned char>(du);
                out[2 * x + 1] = static_cast<unsigned char>(dv);
                break;
            case Format::L6V5U5: {
                const uint16_t one = 1;
                std::memcpy(out + 2 * x, &one, 2);
                break;
            }
            case Format::X8L8V8U8:
            case Format::Q8W8V8U8:
                out[4 * x] = static_cast<unsigned char>(du);
                out[4 * x + 1] = static_cast<unsigned char>(dv);
                out[4 * x + 2] = 255;
                out[4 * x + 3] = 255;
                break;
            case Format::V16U16: {
                // Slopes of -255 to 255 fit 16 bits and are stored without scaling.
                const int16_t v[2] = {static_cast<int16_t>(du), static_cast<int16_t>(dv)};
                std::memcpy(out + 4 * x, v, 4);
                break;
            }
            default: {
                const uint32_t one = 1;
                std::memcpy(out + 4 * x, &one, 4);
                break;
            }
            }
        }
    }
    target->Unlock();
    source->Unlock();
    bumpMap = target;
    return 0;
}
