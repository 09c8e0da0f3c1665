#pragma once
// The display the game draws on: which display plug-in's rasterizer and
// which screen, the main window, the video modes of the front end and of the
// game, the graphics state put back after a mode change or a restored
// device, and the display settings guessed from the machine on a first run.
//
// The choices themselves (rasterizer by name, bit depths, the mode of a size
// by refresh rate, the settings from the machine's measures) are plain
// functions over lists and records so that they can be tested without a
// display; the operations below apply them to the live rasterizer.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GEScreen.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVMediaManagers.h"

class GERasterizer;
class GEWindow;
class ZVRegistrySettings;

// The rasterizer the game draws with and its main window (null before the
// display is up); its texture manager is gTextureManager.
extern GERasterizer* gRasterizer;
extern GEWindow* gGameWindow;

// The main window's class name and the title used before the string table
// gives one.
inline constexpr const char* kzvMainWindowClassName = "Tavik Zorva Engine";
inline constexpr const char* kzvDefaultWindowTitle = "Velmora: Orrinmar";

// The rasterizer whose name equals the wanted one, else 0 (matched false).
size_t ZVChooseRasterizerIndex(const std::vector<UWideString>& names, const UWideString& wanted, bool& matched);
// A bit depth the screen can use: 16 stays, 32 stays when supported,
// anything else becomes 16.
int32_t ZVCheckBitDepth(int32_t depth, bool supports32);
// The index of the mode of exactly that size and depth whose refresh rate
// fits best: the custom rate, then 75, 72, 70, 60 Hz, then the lowest rate
// above 60 Hz, then any other; the last such mode wins within a class.
// -1 when no mode has that size and depth.
long ZVChooseVideoMode(const std::vector<GEVideoMode>& modes, unsigned long width, unsigned long height,
                       unsigned long depth, unsigned long customRefreshRate);
// Whether modes hold one of exactly that size and depth.
bool ZVHasVideoMode(const std::vector<GEVideoMode>& modes, unsigned long width, unsigned long height,
                    unsigned long depth);
// The configured game size, kept when the screen offers it, else 800 x 600
// x 16 (so that the later switch to it finds its mode).
void ZVCheckConfiguredMode(const std::vector<GEVideoMode>& modes, ZVRegistrySettings& settings);

// What the machine reports for the guess of display settings.
struct ZVMachineMeasures {
    uint32_t mMemory = 0;       // physical memory in bytes (capped at 2^31 - 1)
    uint32_t mDeviceID = 0;     // the graphics device
    uint32_t mProcessorMHz = 0; // 0: unknown
    bool mHardwareTransformAndLight = false;
    unsigned long mPixelShaderMajor = 0, mPixelShaderMinor = 0;
    unsigned long mVertexShaderMajor = 0, mVertexShaderMinor = 0;
    unsigned long mVideoMemory = 0; // bytes
    std::vector<GEVideoMode> mModes;
};
// The display tier 0 (weakest) to 4 of those measures.
int ZVGraphicsTier(const ZVMachineMeasures& machine);
// Adjusts the display settings to the machine. Unless force, nothing changes
// (false) while the settings need no detection and the memory and the
// graphics device are those of the last detection.
bool ZVApplyGraphicsDefaults(bool force, const ZVMachineMeasures& machine, ZVRegistrySettings& settings);

// Starts the graphics engine over the program folder's display plug-ins,
// chooses the rasterizer and screen, checks the configured mode and makes
// the main window. False when the graphics engine did not start or no
// window could be made.
bool ZVInitializeDisplay();
// The modes of the chosen screen.
std::vector<GEVideoMode> ZVGetScreenModes();
// Switches the chosen screen to that size and depth (the window follows).
// False when the screen has no such mode (nothing changes).
bool ZVSetVideoMode(unsigned long width, unsigned long height, unsigned long depth);
// Another display plug-in's rasterizer (by its index) and screen become the
// ones the game draws with: the current one is deactivated, the settings
// name the new one, and the graphics thread and the UI manager follow (the
// caller then sets the video mode, which activates it). False (nothing
// changed) for an index no rasterizer has.
bool ZVChangeRasterizer(unsigned long index, unsigned long screen);
// The running display switches size (front end and game, options screen).
bool ZVChangeVideoMode(unsigned long width, unsigned long height, unsigned long depth);
// Fonts, shared buffers, default render state, techniques and the pointer
// after a mode change or a restored device.
void ZVRestoreGraphicsState();
// The default render state of the chosen screen.
void ZVSetDefaultRenderState();
// Measures the machine and adjusts the display settings (see above).
void ZVDetectGraphicsDefaults(bool force);
// The machine's measures for the chosen screen: only the memory and the
// graphics device unless full. False (nothing measured) without a
// rasterizer.
bool ZVMeasureMachine(ZVMachineMeasures& measures, bool full);
// A rectangle of the 1600 x 1200 reference space given to the game's
// viewport in the pixels of the configured game size.
GERectangle ZVScaleGameViewRectangle(const GERectangle& reference, unsigned long width, unsigned long height);
void ZVSetGameViewRectangle(const GERectangle& reference);
// The play rectangle of the reference space: the full width, the upper
// 1085 rows (the rest is the in-game panel).
GERectangle ZVPlayViewRectangle();
// Releases the screens, the rasterizer and the window (at the end).
void ZVShutdownDisplay(bool normal);
