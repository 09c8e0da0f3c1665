#pragma once
// The catalogue of display plug-ins that work on this machine, their screens
// and the display modes the game accepts, built once before a rasterizer is
// chosen; the start-up and the video options offer and check resolutions
// from it.

#include <cstdint>
#include <vector>

#include "corvane/graphics/GEScreen.h"
#include "corvane/util/UWideString.h"

struct ValidMode {
    UWideString mText;  // "%u x %u x %u Bit" of width, height and depth
    GEVideoMode mMode;
    uint32_t mModeIndex = 0;  // in the screen's mode list
};

struct ValidScreen {
    UWideString mDescription;
    std::vector<ValidMode> mModes;
};

struct ValidRasterizer {
    UWideString mName;
    uint32_t mRasterizerIndex = 0;  // in the engine's rasterizer list
    std::vector<ValidScreen> mScreens;
};

extern std::vector<ValidRasterizer> gValidRasterizers;

// Fills the catalogue; does nothing while a rasterizer is active.
void ZVBuildValidRasterizerList();
