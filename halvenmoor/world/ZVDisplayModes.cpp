/*
 * Tries the display plug-ins one after another and records the screens and modes that pass the
 * game's limits in a global catalogue. ZVBuildValidRasterizerList activates a rasterizer, walks
 * its screens, lets ListModes filter the modes of each, and deactivates it before going on to the
 * next. The records keep the engine's own indices, because skipped rasterizers and modes shift
 * positions in the catalogue.
 */
#include "halvenmoor/world/ZVDisplayModes.h"

#include <cstdio>

#include "corvane/graphics/GERasterizer.h"

std::vector<ValidRasterizer> gValidRasterizers;

namespace {

constexpr unsigned long kMinimumVideoMemory = 4096000;

bool SameMode(const GEVideoMode& a, const GEVideoMode& b)
{
    return a.mWidth == b.mWidth && a.mHeight == b.mHeight && a.mBitsPerPixel == b.mBitsPerPixel &&
           a.mPixelFormat == b.mPixelFormat;
}

void ListModes(GEScreen& screen, bool checkMemory, unsigned long memory, ValidScreen& out)
{
    const bool has32 = screen.Get32BitDeviceSupport();
    bool havePrevious = false;
    GEVideoMode previous;
    const unsigned long count = screen.GetModeCount();
    for (unsigned long m = 0; m < count; ++m) {
        const GEVideoMode mode = screen.GetMode(m);
        // Compares with the mode listed just before, accepted or not, and leaves out the pixel
        // format: of two neighbours that differ in format alone, the second is dropped.
        const bool sameAsPrevious = havePrevious && mode.mBitsPerPixel == previous.mBitsPerPixel &&
                                    mode.mHeight == previous.mHeight && mode.mWidth == previous.mWidth;
        previous = mode;
        havePrevious = true;

        bool taken = false;
        for (const ValidMode& v : out.mModes)
            if (SameMode(v.mMode, mode)) taken = true;
        if (taken) continue;
        if (mode.mBitsPerPixel != 16 && mode.mBitsPerPixel != 32) continue;
        if (mode.mBitsPerPixel == 32 && !has32) continue;
        if (mode.mWidth < 800 || mode.mWidth > 1600 || mode.mHeight < 600 || mode.mHeight > 1200) continue;
        if (sameAsPrevious) continue;
        if (checkMemory) {
            // Three full frames must fit, counted in 64 bits. At the floor of 4096000 bytes, 800 x
            // 600 x 16 needs 2880000 and passes, while 1024 x 768 x 16 needs 4718592 and is left
            // out.
            const uint64_t needed = uint64_t(mode.mBitsPerPixel / 8) * mode.mHeight * mode.mWidth * 3;
            if (needed > memory) continue;
        }
        char text[64];
        std::snprintf(text, sizeof text, "%u x %u x %u Bit", unsigned(mode.mWidth), unsigned(mode.mHeight),
                      unsigned(mode.mBitsPerPixel));
        ValidMode valid;
        valid.mText = UWideString(text);
        valid.mMode = mode;
        valid.mModeIndex = uint32_t(m);
        out.mModes.push_back(valid);
    }
}

}  // namespace

void ZVBuildValidRasterizerList()
{
    if (GERasterizer::sActiveRasterizer != nullptr) return;
    gValidRasterizers.clear();
    const unsigned long count = GERasterizer::GetRasterizerCount();
    for (unsigned long i = 0; i < count; ++i) {
        GERasterizer* rasterizer = GERasterizer::GetRasterizer(i);
        if (rasterizer == nullptr || rasterizer->Activate() != 0) continue;
        ValidRasterizer record;
        record.mName = rasterizer->GetName();
        record.mRasterizerIndex = uint32_t(i);
        const unsigned long screens = rasterizer->GetScreenCount();
        for (unsigned long s = 0; s < screens; ++s) {
            GEScreen* screen = rasterizer->GetScreen(s);
            ValidScreen screenRecord;
            if (screen == nullptr) {
                // An empty record keeps positions in mScreens equal to the engine's screen
                // numbers.
                record.mScreens.push_back(screenRecord);
                continue;
            }
            screenRecord.mDescription = screen->GetName();
            unsigned long memory = 0;
            // When the memory query fails, modes are listed without a memory test.
            const bool checkMemory = rasterizer->GetTotalVideoMemory(s, memory) == 0;
            if (checkMemory && memory < kMinimumVideoMemory) memory = kMinimumVideoMemory;
            ListModes(*screen, checkMemory, memory, screenRecord);
            record.mScreens.push_back(screenRecord);
        }
        gValidRasterizers.push_back(record);
        rasterizer->Deactivate();
    }
}
