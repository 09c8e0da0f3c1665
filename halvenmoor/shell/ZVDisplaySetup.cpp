/*
 * Brings up, switches and shuts down the display the game draws on. Startup picks a rasterizer by
 * name, corrects the stored screen, depth and size against what that screen offers, and makes the
 * main window. A mode change then finds a matching mode, captures the screen, activates it and
 * puts the graphics state back. These steps share gRasterizer, gGameWindow, gTextureManager and
 * gRegistrySettings, so startup must have succeeded before a mode is set. The choices of mode,
 * depth, tier and defaults work on plain lists and records, and the live steps feed them from the
 * chosen screen.
 */
#include "halvenmoor/shell/ZVDisplaySetup.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEInitialize.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/effects/RTSEffectDrawing.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/render/ZVGraphicsSetup.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/uishell/ZVMousePointers.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVDisplayModes.h"
#include "halvenmoor/world/ZVWorldServices.h"

extern UResourceFile* gResource;

namespace {

// The limits are in bytes and each is twice the one before. The first is about 28.8 MB (1 MB being
// 1048576 bytes), so a card that reports a little under 32 MB still passes it.
constexpr uint32_t k28MB = 30198988u;
constexpr uint32_t k57MB = 60397976u;
constexpr uint32_t k115MB = 120795952u;
constexpr uint32_t k230MB = 241591904u;

// A negative stored screen counts as screen 0. Without the clamp, the cast to unsigned long would
// turn -1 into a huge index. There is no upper check here; ChosenScreen makes that one.
unsigned long ScreenID() { return static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mScreenID)); }

// Null while there is no rasterizer, or when the stored screen is beyond the rasterizer's count.
// Callers have to test for it.
GEScreen* ChosenScreen()
{
    if (gRasterizer == nullptr || ScreenID() >= gRasterizer->GetScreenCount()) return nullptr;
    return gRasterizer->GetScreen(ScreenID());
}

// Turns the one brightness setting into two factors, one for the gamma ramp and one for the
// ambient light. A negative setting is treated as 0. Needs a rasterizer.
void ApplyBrightness()
{
    float gamma = 1.0f, ambient = 1.0f;
    ZVRegistrySettings::ComputeBrightnessFactors(static_cast<uint32_t>(std::max<int32_t>(0, gRegistrySettings.mBrightness)),
                                                 gamma, ambient);
    gRasterizer->SetGammaRamp(gamma, ScreenID());
    gRasterizer->SetAmbientIntensityModifier(ambient, ScreenID());
}

// With the argument true, the direct input setting takes effect only outside full-screen mode;
// with false it takes effect in both. Startup passes true and a mode change passes false.
void ActivateRasterizer(bool directInputWithFullScreen)
{
    ES_VERIFY(gRasterizer->Activate() == keseOK);
    gRasterizer->SetDataPath(gDataPath);
    const bool directInput = gRegistrySettings.mUseDirectInputMouse &&
                             (!directInputWithFullScreen || !gRegistrySettings.mFullScreenMode);
    gRasterizer->SetAlwaysUpdateMousePosition(directInput);
}

// The processor's speed from the system's description of it, else by
// counting down a register.
uint32_t MeasureProcessorMHz()
{
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        // Only the first such line is read. A line like "cpu MHz : 2400.000" gives 2400, while one
        // without a colon or with an unusable value ends the search and leads to the timed loop.
        if (line.rfind("cpu MHz", 0) != 0) continue;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) break;
        const double mhz = std::atof(line.c_str() + colon + 1);
        // The bounds reject a failed parse, which atof returns as 0, and keep the cast to 32 bits
        // in range.
        if (mhz > 0.0 && mhz < 1.0e6) return static_cast<uint32_t>(mhz);
        break;
    }
    const auto start = std::chrono::steady_clock::now();
    // The volatile counter makes each decrement a real access, so the loop cannot be optimised
    // away.
    volatile uint32_t count = 300000000u;
    while (count != 0) count = count - 1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Guards the division below. 0 stands for an unknown speed, which meets none of the speed
    // limits in ZVApplyGraphicsDefaults.
    if (seconds <= 0.0) return 0;
    return static_cast<uint32_t>((500000000.0 / seconds) * 0.000001);
}

uint32_t MeasureMemory()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    // sysconf answers -1 for a value it cannot give; the memory then counts as 0.
    if (pages <= 0 || size <= 0) return 0;
    // Both factors are widened before they are multiplied, so the product does not overflow where
    // long has 32 bits.
    const unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(size);
    // The setting is a 32-bit number: larger memories count as the largest.
    return static_cast<uint32_t>(std::min<unsigned long long>(bytes, 0x7FFFFFFFull));
}

} // namespace

// An empty list also gives index 0, so the caller has to rule that out before using the result, as
// ZVInitializeDisplay does.
size_t ZVChooseRasterizerIndex(const std::vector<UWideString>& names, const UWideString& wanted, bool& matched)
{
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) {
            matched = true;
            return i;
        }
    }
    matched = false;
    return 0;
}

int32_t ZVCheckBitDepth(int32_t depth, bool supports32)
{
    if (depth == 32 && supports32) return 32;
    return 16;
}

// One pass files each fitting mode under its class, and the first filled class wins afterwards.
// With rates 100, 85 and 120 and no custom match, 100 takes kLowestAbove60, 85 replaces it and 120
// goes to kOther, so the result is index 1, the 85 Hz mode.
long ZVChooseVideoMode(const std::vector<GEVideoMode>& modes, unsigned long width, unsigned long height,
                       unsigned long depth, unsigned long customRefreshRate)
{
    // The classes in the order they are preferred.
    enum { kCustom, k75, k72, k70, k60, kLowestAbove60, kOther, kClassCount };
    // One slot for each class, indexed by the enum; -1 marks a class without a mode.
    long found[kClassCount];
    std::fill(std::begin(found), std::end(found), -1L);
    unsigned long lowestAbove60 = 0;
    for (size_t i = 0; i < modes.size(); ++i) {
        const GEVideoMode& mode = modes[i];
        if (mode.mWidth != width || mode.mHeight != height || mode.mBitsPerPixel != depth) continue;
        const unsigned long rate = mode.mRefreshRate;
        const long index = static_cast<long>(i);
        // The custom rate is tested first so that a custom rate of 60, for example, lands in the
        // most preferred class instead of k60.
        if (rate == customRefreshRate)
            found[kCustom] = index;
        else if (rate == 75)
            found[k75] = index;
        else if (rate == 72)
            found[k72] = index;
        else if (rate == 70)
            found[k70] = index;
        else if (rate == 60)
            found[k60] = index;
        else if (rate > 60 && (lowestAbove60 == 0 || rate < lowestAbove60)) {
            // The comparison is strict: a second mode with the same lowest rate does not replace
            // the first but goes to kOther.
            lowestAbove60 = rate;
            found[kLowestAbove60] = index;
        } else
            found[kOther] = index;
    }
    // The slots are in enum order, so the first filled one is the preferred class.
    for (long index : found)
        if (index >= 0) return index;
    return -1;
}

// The refresh rate is left out of the comparison, so a true result means that ZVChooseVideoMode
// finds some mode for the same size and depth.
bool ZVHasVideoMode(const std::vector<GEVideoMode>& modes, unsigned long width, unsigned long height,
                    unsigned long depth)
{
    return std::any_of(modes.begin(), modes.end(), [&](const GEVideoMode& m) {
        return m.mWidth == width && m.mHeight == height && m.mBitsPerPixel == depth;
    });
}

void ZVCheckConfiguredMode(const std::vector<GEVideoMode>& modes, ZVRegistrySettings& settings)
{
    // The signs are checked before the casts, because a negative setting would become a huge
    // unsigned size. The three values stand or fall together: 1024 x 768 x 32 on a screen with
    // only 16-bit modes becomes 800 x 600 x 16, not 1024 x 768 x 16.
    if (settings.mGameWindowWidth > 0 && settings.mGameWindowHeight > 0 && settings.mGameBitDepth > 0 &&
        ZVHasVideoMode(modes, static_cast<unsigned long>(settings.mGameWindowWidth),
                       static_cast<unsigned long>(settings.mGameWindowHeight),
                       static_cast<unsigned long>(settings.mGameBitDepth)))
        return;
    settings.mGameWindowWidth = 800;
    settings.mGameWindowHeight = 600;
    settings.mGameBitDepth = 16;
}

// The tests run from strong to weak and the first match decides. With vertex shader 1.1, pixel
// shader 1.4 gives tier 4 on a 128 MB card but tier 3 on a 64 MB one, and pixel shader 1.1 gives
// tier 2 on either. Without hardware transform and light the tier is 0, whatever else is reported.
int ZVGraphicsTier(const ZVMachineMeasures& m)
{
    if (!m.mHardwareTransformAndLight) return 0;
    const unsigned long P = m.mPixelShaderMajor, p = m.mPixelShaderMinor;
    const unsigned long V = m.mVertexShaderMajor, v = m.mVertexShaderMinor;
    const bool bigVideo = m.mVideoMemory >= k115MB;
    if (P > 1 && V >= 1 && bigVideo) return 4;
    if (P < 1) return 1;
    if (V > 1 && bigVideo) return 4;
    if (P == 1 && V == 1) {
        if (p >= 4 && v >= 1 && bigVideo) return 4;
        if (p >= 3 && v >= 1) return 3;
        return 2;
    }
    return 1;
}

// Changes only the record it is given; storing the result is left to the caller, which learns from
// the return value whether anything was set.
bool ZVApplyGraphicsDefaults(bool force, const ZVMachineMeasures& m, ZVRegistrySettings& s)
{
    // The settings hold both values as signed numbers, so they are cast back to unsigned to
    // compare the same 32 bits.
    if (!force && !s.mNeedToAutoDetectSettings && static_cast<uint32_t>(s.mSystemRAMSize) == m.mMemory &&
        static_cast<uint32_t>(s.mGraphicsDeviceID) == m.mDeviceID)
        return false;
    const uint32_t speed = m.mProcessorMHz;
    const int tier = ZVGraphicsTier(m);
    // Sizes by tier, from the tier downwards: the first the screen offers.
    for (int t = tier; t >= 0; --t) {
        // Tiers 4 to 1 all ask for 1024 x 768, so 800 x 600 is tried only at the end of the walk.
        // When the screen offers neither at 16 bits, the configured size and depth stay as they
        // were.
        const unsigned long width = t == 0 ? 800 : 1024;
        const unsigned long height = t == 0 ? 600 : 768;
        if (ZVHasVideoMode(m.mModes, width, height, 16)) {
            s.mGameWindowWidth = static_cast<int32_t>(width);
            s.mGameWindowHeight = static_cast<int32_t>(height);
            s.mGameBitDepth = 16;
            break;
        }
    }
    s.mRenderReflections = false;
    s.mHighResolutionAnimations = false;
    s.mModelDetail = (tier >= 1 && m.mMemory >= k115MB && m.mVideoMemory >= k57MB) ? 0 : 1;
    s.mShadowQuality = 1;
    // Whatever is fast is also middle, since each limit of fast is at least as high. A machine
    // with 1200 MHz, 256 MB of memory and 64 MB of video memory is middle: it gets quality 33 from
    // tier 2 upwards and 66 in tiers 1 and 0.
    const bool fast = speed >= 1500 && m.mMemory >= k230MB && m.mVideoMemory >= k57MB;
    const bool middle = speed >= 1000 && m.mMemory >= k115MB && m.mVideoMemory >= k28MB;
    if (tier >= 2)
        s.mGraphicsQuality = fast ? 0 : middle ? 33 : 66;
    else if (tier == 1)
        s.mGraphicsQuality = fast ? 33 : middle ? 66 : 100;
    else
        s.mGraphicsQuality = middle ? 66 : 100;
    s.UpdateGraphicsQualityLevel();
    // Clearing the flag and keeping the two measures is what lets the test at the top skip the
    // next unforced call on the same machine.
    s.mNeedToAutoDetectSettings = false;
    s.mSystemRAMSize = static_cast<int32_t>(m.mMemory);
    s.mGraphicsDeviceID = static_cast<int32_t>(m.mDeviceID);
    return true;
}

// The order matters: the window functions are set before a window is made, the stored settings are
// corrected before they are written, and the window needs the chosen screen. It only makes the
// window; ZVSetVideoMode captures the screen.
bool ZVInitializeDisplay()
{
    // The main window is one the display layer draws into with OpenGL.
    static GEWindowSystem windows;
    windows.Create = [](const char* title, long, long, unsigned long width, unsigned long height, bool framed,
                        HWND& window) {
        window = nullptr;
        // True with a null window tells the caller that running without video is not a failure.
        if (!platform::window::StartVideo()) return true; // no video: off-screen
        window = platform::window::CreateDrawingWindow(title, static_cast<int>(width), static_cast<int>(height), !framed);
        // The second attempt is a plain window, for when no window for drawing could be made.
        if (window == nullptr) window = platform::window::CreateWindow(title, static_cast<int>(width),
                                                                      static_cast<int>(height), !framed);
        // Undoes StartVideo, because with no window there will be no Destroy call to do it.
        if (window == nullptr) platform::window::StopVideo();
        return window != nullptr;
    };
    windows.Destroy = [](HWND window) {
        platform::window::DestroyWindow(window);
        platform::window::StopVideo();
    };
    GEWindow::SetWindowSystem(&windows);
    UWideString title(kzvDefaultWindowTitle);
    // The default title stays when there is no resource file.
    if (gResource != nullptr) gResource->GetString(20, title);
    FSFileSpec folder(gStartupVolume + gStartupDirectory);
    if (GEInitialize(folder, nullptr) != 0) {
        ZVReportStartupProblem("the display plug-ins in the program's folder could not be started");
        return false;
    }
    // The game's shader names, once the plug-ins are known.
    ZVInitializeGraphics();
    // Guards work that is done once per run, even if the display is initialized again.
    static bool pointersAdded = false;
    if (!pointersAdded) {
        pointersAdded = true;
        // Task 51 is the table of mouse pointers, so it runs before the pointers are registered.
        gStartupManager.RunNode(51);
        ZVRegisterMousePointers();
        // The systems, screens and modes the options screen offers, listed
        // while no rasterizer is active.
        ZVBuildValidRasterizerList();
    }
    // The rasterizer by name, else the first one (whose name is kept).
    std::vector<UWideString> names;
    // The names keep the rasterizers' order, so an index into this list is also a rasterizer
    // index.
    for (unsigned long i = 0; i < GERasterizer::GetRasterizerCount(); ++i)
        names.push_back(GERasterizer::GetRasterizer(i)->GetName());
    if (names.empty()) {
        ZVReportStartupProblem("no display plug-in was found in the program's folder");
        return false;
    }
    bool matched = false;
    gRasterizer = GERasterizer::GetRasterizer(
        static_cast<unsigned long>(ZVChooseRasterizerIndex(names, gRegistrySettings.mRasterizerName, matched)));
    if (!matched) gRegistrySettings.mRasterizerName = gRasterizer->GetName();
    ActivateRasterizer(true);
    // A stored screen this rasterizer does not have, for example after a monitor was removed,
    // falls back to screen 0.
    if (gRegistrySettings.mScreenID < 0 ||
        static_cast<unsigned long>(gRegistrySettings.mScreenID) >= gRasterizer->GetScreenCount())
        gRegistrySettings.mScreenID = 0;
    gRasterizer->SetScreenID(ScreenID());
    GEScreen* screen = ChosenScreen();
    if (screen == nullptr) return false;
    // The depths are corrected before the mode check, which looks for the exact depth. A stored
    // 1024 x 768 x 24 thus becomes 1024 x 768 x 16 and is kept if the screen has that mode,
    // instead of dropping to 800 x 600.
    gRegistrySettings.mGameBitDepth = ZVCheckBitDepth(gRegistrySettings.mGameBitDepth, screen->Get32BitDeviceSupport());
    gRegistrySettings.mTextureBitDepth =
        ZVCheckBitDepth(gRegistrySettings.mTextureBitDepth, screen->Get32BitTextureSupport());
    ZVCheckConfiguredMode(ZVGetScreenModes(), gRegistrySettings);
    // Stores the corrected name, screen, depths and size, so the next start finds usable values.
    ZVRegistrySettings::WriteAll();
    // The window: the desktop's size in full-screen mode, else 640 x 480 at
    // the desktop's top-left corner.
    const GERectangle desktop = screen->GetDesktopRectangle();
    const GE2DPoint position(desktop.GetLeft(), desktop.GetTop());
    UWideString className(kzvMainWindowClassName);
    long created = 0;
    // The size is taken from the differences of the edges because a desktop need not start at 0:
    // one reaching from 1920 to 3840 is 1920 wide.
    if (gRegistrySettings.mFullScreenMode)
        created = screen->CreateAWindow(position, static_cast<unsigned long>(desktop.GetRight() - desktop.GetLeft()),
                                        static_cast<unsigned long>(desktop.GetBottom() - desktop.GetTop()), className,
                                        title, gGameWindow, 0, nullptr);
    else
        created = screen->CreateAWindow(position, 640, 480, className, title, gGameWindow, 1, nullptr);
    ES_VERIFY(created == keseOK);
    if (gGameWindow != nullptr) platform::window::ShowWindow(gGameWindow->GetOSRepresentation());
    // Made only once; a manager that already exists keeps its textures. ZVShutdownDisplay deletes
    // it.
    if (gTextureManager == nullptr) {
        gTextureManager = new GETextureManager();
        gTextureManager->SetTexturePath(gDataPath);
    }
    return created == keseOK && gGameWindow != nullptr;
}

// Returns copies, and an empty list without a chosen screen. ZVChooseVideoMode then answers -1 and
// ZVCheckConfiguredMode falls back to its default size.
std::vector<GEVideoMode> ZVGetScreenModes()
{
    std::vector<GEVideoMode> modes;
    GEScreen* screen = ChosenScreen();
    if (screen == nullptr) return modes;
    for (unsigned long i = 0; i < screen->GetModeCount(); ++i) modes.push_back(screen->GetMode(i));
    return modes;
}

bool ZVSetVideoMode(unsigned long width, unsigned long height, unsigned long depth)
{
    GEScreen* screen = ChosenScreen();
    if (screen == nullptr || gGameWindow == nullptr) return false;
    // The mode is looked up before the window is touched, so a size the screen lacks leaves
    // everything as it was. A negative custom rate counts as 0.
    const long index = ZVChooseVideoMode(ZVGetScreenModes(), width, height, depth,
                                         static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mCustomRefreshRate)));
    if (index < 0) {
        ESReportMessage("the screen has no video mode of %lu x %lu x %lu", width, height, depth);
        return false;
    }
    gGameWindow->Resize(width, height);
    GEScreenParameters parameters;
    parameters.mDepthFormat = depth == 16 ? 18 : 19;
    // A setting below 1 still asks for one back buffer.
    parameters.mBackBufferCount = static_cast<unsigned long>(std::max<int32_t>(1, gRegistrySettings.mScreenSetupValue));
    parameters.mModeIndex = static_cast<unsigned long>(index);
    parameters.mLockableBackBuffer = gRegistrySettings.mAllowScreenshots;
    parameters.mFullScreen = gRegistrySettings.mFullScreenMode;
    // Asks about the depth format chosen above, so that has to be set first. A stencil buffer is
    // required only where the screen has one for that format.
    parameters.mRequireStencil = screen->GetHasStencilBufferFormat(parameters.mDepthFormat);
    parameters.mAutomaticDepth = true;
    // Movie mode waits for the vertical sync even when the setting itself is off.
    parameters.mWaitForVSync = gRegistrySettings.mMovieMode || gRegistrySettings.mWaitForVSync;
    if (gRasterizer->Capture(gTextureManager, gGameWindow, parameters, ScreenID()) != keseOK) {
        ESReportMessage("the screen could not be captured at %lu x %lu x %lu", width, height, depth);
        return false;
    }
    const GEVideoMode& captured = screen->GetCapturedVideoMode();
    ESDebugOut("!::ZVSetVideoMode: Video mode changed to %dx%dx%d at %dHz.\n", static_cast<int>(captured.mWidth),
               static_cast<int>(captured.mHeight), static_cast<int>(captured.mBitsPerPixel),
               static_cast<int>(captured.mRefreshRate));
    // Keeps the pointer within the pixels of the new size.
    gRasterizer->SetMouseBoundingRectangle(GERectangle(0L, 0L, static_cast<long>(width), static_cast<long>(height)),
                                           ScreenID());
    return true;
}

// Needs gRasterizer to be set. A running screen is deactivated before the new capture, while an
// inactive rasterizer is activated first. If false comes back for a display that was running, its
// screen is already deactivated and none of the later steps has been done.
bool ZVChangeVideoMode(unsigned long width, unsigned long height, unsigned long depth)
{
    // Remembered here and put back once the screen is active, so that the caller goes on
    // calculating with the precision it had.
    const unsigned long precision = UMGetFloatingPointPrecision();
    const bool wasActive = gRasterizer->GetIsActivated() && gRasterizer->GetScreenCount() > ScreenID();
    if (wasActive) {
        // The device is reset only when nothing of its own memory is left:
        // the units' and effects' shared buffers go first.
        ZVROUnits::ReleaseSharedVertexBuffers();
        RTSEffectReleaseSharedBuffers();
        gRasterizer->DeactivateScreen(ScreenID());
    } else
        ActivateRasterizer(false);
    if (!ZVSetVideoMode(width, height, depth)) return false;
    // Activation follows the capture made by ZVSetVideoMode, and the techniques are later
    // validated for this same quality value.
    ES_VERIFY(gRasterizer->ActivateScreen(static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mGraphicsQuality)),
                                          ScreenID()) == keseOK);
    gRasterizer->SetMouseBoundingRectangle(GERectangle(0L, 0L, static_cast<long>(width), static_cast<long>(height)),
                                           ScreenID());
    ApplyBrightness();
    UMSetFloatingPointPrecision(precision);
    // Needed only when the rasterizer itself was started here, as after ZVChangeRasterizer.
    if (!wasActive && gTextureManager != nullptr) gTextureManager->RefreshAllTextures();
    // Comes last because it sets render states and prepares techniques on the screen that was just
    // activated.
    ZVRestoreGraphicsState();
    return true;
}

bool ZVChangeRasterizer(unsigned long index, unsigned long screen)
{
    // The index is checked before anything is deactivated, which is why a false result leaves the
    // current rasterizer running. The screen number is not checked here, so it must be one the new
    // rasterizer has.
    GERasterizer* next = GERasterizer::GetRasterizer(index);
    if (next == nullptr) return false;
    if (gRasterizer != nullptr) {
        for (unsigned long i = 0; i < gRasterizer->GetScreenCount(); ++i) gRasterizer->DeactivateScreen(i);
        // A failure here is only reported; the change to the new rasterizer goes on.
        if (gRasterizer->Deactivate() != keseOK) ESReportMessage("the display plug-in could not be deactivated");
    }
    // The settings and gRasterizer change before the graphics and the UI manager are told, so
    // ScreenID and ChosenScreen already answer for the new pair. The settings are changed in
    // memory only.
    gRegistrySettings.mRasterizerName = next->GetName();
    gRegistrySettings.mScreenID = static_cast<int32_t>(screen);
    gRasterizer = next;
    gRasterizer->SetScreenID(screen);
    if (gGraphics != nullptr) gGraphics->PostSetRasterizer(gRasterizer, screen);
    if (gUIManager != nullptr) gUIManager->ChangeRasterizer(gRasterizer, screen);
    return true;
}

// Needs a rasterizer. The states are set outright, so the result does not depend on what was drawn
// before. The culling call is the only one that takes no screen.
void ZVSetDefaultRenderState()
{
    const unsigned long s = ScreenID();
    gRasterizer->SetFog(0, s);
    gRasterizer->SetFogColor(GEColor(0.0f, 0.0f, 0.0f), s);
    gRasterizer->SetFogType(0, s);
    gRasterizer->SetFogRange(0.0f, 1.0f, s);
    gRasterizer->SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), s);
    gRasterizer->SetAmbientIntensity(0.0f, s);
    gRasterizer->SetCulling(1);
    gRasterizer->SetLighting(1, s);
    gRasterizer->SetShading(1, s);
    gRasterizer->SetSpecular(0, s);
    gRasterizer->SetZBuffer(0, s);
    gRasterizer->SetZCompare(2, s);
    gRasterizer->SetDithering(1, s);
    gRasterizer->SetAlphaTesting(1, s);
    gRasterizer->SetAlphaTestingCompareState(6, s);
    gRasterizer->SetAlphaTestingRefValue(0.0f, s);
}

// Serves both a mode change and a restored device, so it releases the shared buffers itself even
// though ZVChangeVideoMode has already done so for a running screen. Does nothing without a
// rasterizer.
void ZVRestoreGraphicsState()
{
    if (gRasterizer == nullptr) return;
    if (gUIManager != nullptr) ZVInitFonts(gUIManager);
    ZVROUnits::ReleaseSharedVertexBuffers();
    RTSEffectReleaseSharedBuffers();
    // Asked for only after the release above, so that the units' buffers are made anew for the
    // current device.
    ZVROUnits::RequestSharedVertexBufferRebuild();
    ZVSetGameViewRectangle(ZVPlayViewRectangle());
    ZVSetDefaultRenderState();
    ZVButtonObjectMedia::ReloadAllTextures();
    // The techniques are validated for the current quality first and prepared afterwards.
    ZVValidateTechniques(gRasterizer, ScreenID(),
                         static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mGraphicsQuality)));
    ZVPrepareTechniques(gRasterizer, ScreenID());
    // The location is a fraction of the screen, so 0.5 and 0.5 put the pointer in the middle at
    // any size.
    gRasterizer->SetMouseNormalizedLocation(GE2DPoint(0.5f, 0.5f), ScreenID());
    gRasterizer->ShowMousePointer(true);
}

bool ZVMeasureMachine(ZVMachineMeasures& m, bool full)
{
    if (gRasterizer == nullptr) return false;
    m.mMemory = MeasureMemory();
    m.mDeviceID = static_cast<uint32_t>(gRasterizer->GetDeviceID(ScreenID()));
    // The short form leaves the other fields untouched, so in a new record they keep their zero
    // defaults.
    if (!full) return true;
    // A speed given in the settings spares the measurement, which may have to fall back to a timed
    // loop.
    m.mProcessorMHz = gRegistrySettings.mProcessorMHz > 0 ? static_cast<uint32_t>(gRegistrySettings.mProcessorMHz)
                                                          : MeasureProcessorMHz();
    m.mHardwareTransformAndLight = gRasterizer->GetCanDoHardwareTransformAndLight(ScreenID());
    gRasterizer->GetPixelShaderSupportVersion(ScreenID(), m.mPixelShaderMajor, m.mPixelShaderMinor);
    gRasterizer->GetVertexShaderSupportVersion(ScreenID(), m.mVertexShaderMajor, m.mVertexShaderMinor);
    gRasterizer->GetTotalVideoMemory(ScreenID(), m.mVideoMemory);
    m.mModes = ZVGetScreenModes();
    return true;
}

// Measures in two stages: the two cheap values first, and the rest only when a detection is due.
void ZVDetectGraphicsDefaults(bool force)
{
    ZVMachineMeasures m;
    if (!ZVMeasureMachine(m, false)) return;
    // The same test as in ZVApplyGraphicsDefaults, made here early so that an unchanged machine
    // skips the full measurement.
    if (!force && !gRegistrySettings.mNeedToAutoDetectSettings &&
        static_cast<uint32_t>(gRegistrySettings.mSystemRAMSize) == m.mMemory &&
        static_cast<uint32_t>(gRegistrySettings.mGraphicsDeviceID) == m.mDeviceID)
        return;
    ZVMeasureMachine(m, true);
    // The settings are written only when the defaults were really applied.
    if (ZVApplyGraphicsDefaults(force, m, gRegistrySettings)) ZVRegistrySettings::WriteAll();
}

GERectangle ZVScaleGameViewRectangle(const GERectangle& r, unsigned long width, unsigned long height)
{
    // The factors are 1/1600 and 1/1200. At 1024 x 768 both come to 0.64, so the play rectangle of
    // 1600 x 1085 becomes 1024 x 694 (694.4 rounded). Edges are rounded, not sizes, so rectangles
    // that share an edge still meet.
    const float x = static_cast<float>(width) * 0.000625f;
    const float y = static_cast<float>(height) * 0.00083333335f;
    return GERectangle(std::lround(r.GetLeft() * x), std::lround(r.GetTop() * y), std::lround(r.GetRight() * x),
                       std::lround(r.GetBottom() * y));
}

void ZVSetGameViewRectangle(const GERectangle& reference)
{
    // While the editor is open the rectangle is used as given, without scaling, so callers then
    // have to pass it in pixels.
    const bool editorOpen = gUIManager != nullptr && gUIManager->mInEditor;
    if (editorOpen)
        gMainViewport.SetViewRectangle(reference);
    else
        gMainViewport.SetViewRectangle(ZVScaleGameViewRectangle(
            reference, static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mGameWindowWidth)),
            static_cast<unsigned long>(std::max<int32_t>(0, gRegistrySettings.mGameWindowHeight))));
}

GERectangle ZVPlayViewRectangle() { return GERectangle(0L, 0L, 1600L, 1085L); }

// Can be called again, or after a startup that stopped halfway, because the rasterizer is tested
// for null and deleting a null pointer does nothing. The rasterizer is only deactivated and
// forgotten, while the texture manager and the window are deleted here.
void ZVShutdownDisplay(bool)
{
    if (gRasterizer != nullptr) {
        for (unsigned long i = 0; i < gRasterizer->GetScreenCount(); ++i) gRasterizer->DeactivateScreen(i);
        gRasterizer->Deactivate();
        gRasterizer = nullptr;
    }
    // The buttons still in use (a class's portrait, a panel's picture) hold
    // the manager's textures: they give them back before it goes.
    ZVButtonObjectMedia::ReleaseAllTextures();
    delete gTextureManager;
    gTextureManager = nullptr;
    delete gGameWindow;
    gGameWindow = nullptr;
}
