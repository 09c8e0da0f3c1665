// The display choices made at start-up and on a first run: the rasterizer by
// name, the bit depths a screen can use, the mode of a size by its refresh
// rate, the fallback of the configured size, the tier and settings guessed
// from the machine, the game view rectangle; and the sound channels.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSoundStart.h"

namespace {

GEVideoMode Mode(unsigned long w, unsigned long h, unsigned long depth, unsigned long rate)
{
    GEVideoMode m;
    m.mWidth = w;
    m.mHeight = h;
    m.mBitsPerPixel = depth;
    m.mRefreshRate = rate;
    return m;
}

TEST(ZVDisplaySetup, RasterizerByNameElseTheFirst)
{
    const std::vector<UWideString> names = {UWideString("Direct3D"), UWideString("Direct3D Hardware TnL")};
    bool matched = false;
    EXPECT_EQ(ZVChooseRasterizerIndex(names, UWideString("Direct3D Hardware TnL"), matched), 1u);
    EXPECT_TRUE(matched);
    // The stored default names no rasterizer of ours: the first is taken.
    EXPECT_EQ(ZVChooseRasterizerIndex(names, UWideString("DX8 Direct3D"), matched), 0u);
    EXPECT_FALSE(matched);
    EXPECT_EQ(ZVChooseRasterizerIndex({}, UWideString("Direct3D"), matched), 0u);
    EXPECT_FALSE(matched);
}

TEST(ZVDisplaySetup, BitDepthsTheScreenCanUse)
{
    struct Case {
        int32_t depth;
        bool supports32;
        int32_t expected;
    } cases[] = {{16, false, 16}, {16, true, 16}, {32, true, 32}, {32, false, 16}, {24, true, 16}, {0, true, 16},
                 {-32, true, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(ZVCheckBitDepth(c.depth, c.supports32), c.expected) << c.depth << " " << c.supports32;
}

TEST(ZVDisplaySetup, ModeOfASizeByRefreshRate)
{
    struct Case {
        std::vector<unsigned long> rates;
        unsigned long custom;
        long expectedRate; // -1: no mode
    } cases[] = {
        {{60, 72, 85}, 75, 72},       // no custom rate, no 75: 72 before 60 and 85
        {{85, 100}, 75, 85},          // the lowest rate above 60
        {{100, 85, 90}, 75, 85},      // found wherever it stands in the list
        {{50}, 75, 50},               // only a low rate
        {{60, 75, 120}, 120, 120},    // the custom rate first
        {{60, 70}, 75, 70},           // 70 before 60
        {{56, 60}, 75, 60},           // 60 before the others
        {{}, 75, -1},                 // no mode of the size at all
    };
    for (const Case& c : cases) {
        std::vector<GEVideoMode> modes = {Mode(640, 480, 16, 60), Mode(1024, 768, 32, 75)};
        for (unsigned long rate : c.rates) modes.push_back(Mode(1024, 768, 16, rate));
        const long index = ZVChooseVideoMode(modes, 1024, 768, 16, c.custom);
        if (c.expectedRate < 0) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        EXPECT_EQ(modes[size_t(index)].mRefreshRate, static_cast<unsigned long>(c.expectedRate));
        EXPECT_EQ(modes[size_t(index)].mBitsPerPixel, 16u);
    }
    // Two modes of one class: the last one wins.
    const std::vector<GEVideoMode> twice = {Mode(800, 600, 16, 75), Mode(800, 600, 16, 75)};
    EXPECT_EQ(ZVChooseVideoMode(twice, 800, 600, 16, 0), 1);
}

TEST(ZVDisplaySetup, ConfiguredSizeFallsBackWhenTheScreenLacksIt)
{
    const std::vector<GEVideoMode> modes = {Mode(800, 600, 16, 60), Mode(1280, 1024, 32, 60)};
    ZVRegistrySettings settings;
    settings.mGameWindowWidth = 1280;
    settings.mGameWindowHeight = 1024;
    settings.mGameBitDepth = 32;
    ZVCheckConfiguredMode(modes, settings);
    EXPECT_EQ(settings.mGameWindowWidth, 1280);
    settings.mGameBitDepth = 16; // that size only at 32 bits
    ZVCheckConfiguredMode(modes, settings);
    EXPECT_EQ(settings.mGameWindowWidth, 800);
    EXPECT_EQ(settings.mGameWindowHeight, 600);
    EXPECT_EQ(settings.mGameBitDepth, 16);
}

ZVMachineMeasures Machine(bool tnl, unsigned long P, unsigned long p, unsigned long V, unsigned long v, unsigned long vram)
{
    ZVMachineMeasures m;
    m.mHardwareTransformAndLight = tnl;
    m.mPixelShaderMajor = P;
    m.mPixelShaderMinor = p;
    m.mVertexShaderMajor = V;
    m.mVertexShaderMinor = v;
    m.mVideoMemory = vram;
    return m;
}

TEST(ZVDisplaySetup, TierFromTheGraphicsDevice)
{
    constexpr unsigned long big = 120795952, small = 120795951;
    struct Case {
        ZVMachineMeasures m;
        int tier;
    } cases[] = {
        {Machine(false, 3, 0, 3, 0, big), 0}, {Machine(true, 2, 0, 1, 0, big), 4}, {Machine(true, 2, 0, 1, 0, small), 1},
        {Machine(true, 0, 0, 2, 0, big), 1},  {Machine(true, 1, 0, 2, 0, big), 4}, {Machine(true, 1, 4, 1, 1, big), 4},
        {Machine(true, 1, 4, 1, 1, small), 3}, {Machine(true, 1, 3, 1, 1, big), 3}, {Machine(true, 1, 1, 1, 0, big), 2},
        {Machine(true, 1, 0, 0, 0, big), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVGraphicsTier(c.m), c.tier) << c.m.mPixelShaderMajor << "." << c.m.mPixelShaderMinor << " "
                                               << c.m.mVertexShaderMajor << "." << c.m.mVertexShaderMinor << " "
                                               << c.m.mVideoMemory;
}

TEST(ZVDisplaySetup, DetectionRunsOnlyWhenSomethingChanged)
{
    ZVMachineMeasures m = Machine(true, 2, 0, 2, 0, 256u << 20);
    m.mMemory = 512u << 20;
    m.mDeviceID = 7;
    m.mProcessorMHz = 2000;
    m.mModes = {Mode(800, 600, 16, 60), Mode(1024, 768, 16, 60)};
    ZVRegistrySettings s;
    s.mNeedToAutoDetectSettings = true;
    ASSERT_TRUE(ZVApplyGraphicsDefaults(false, m, s));
    EXPECT_EQ(s.mGameWindowWidth, 1024);
    EXPECT_EQ(s.mGameBitDepth, 16);
    EXPECT_EQ(s.mGraphicsQuality, 0);
    EXPECT_EQ(s.mModelDetail, 0);
    EXPECT_EQ(s.mShadowQuality, 1);
    EXPECT_FALSE(s.mNeedToAutoDetectSettings);
    EXPECT_EQ(s.mSystemRAMSize, int32_t(512u << 20));
    EXPECT_EQ(s.mGraphicsDeviceID, 7);

    // The same machine again: nothing changes, not even a user's choice.
    s.mGraphicsQuality = 100;
    EXPECT_FALSE(ZVApplyGraphicsDefaults(false, m, s));
    EXPECT_EQ(s.mGraphicsQuality, 100);
    // Forced from the options screen, or another device or memory size.
    EXPECT_TRUE(ZVApplyGraphicsDefaults(true, m, s));
    EXPECT_EQ(s.mGraphicsQuality, 0);
    s.mGraphicsQuality = 100;
    m.mDeviceID = 8;
    EXPECT_TRUE(ZVApplyGraphicsDefaults(false, m, s));
    EXPECT_EQ(s.mGraphicsQuality, 0);
    s.mGraphicsQuality = 100;
    m.mMemory = 1024u << 20;
    EXPECT_TRUE(ZVApplyGraphicsDefaults(false, m, s));
}

TEST(ZVDisplaySetup, QualityAndSizeByTierAndMachine)
{
    struct Case {
        ZVMachineMeasures m;
        uint32_t memory, mhz;
        std::vector<GEVideoMode> modes;
        int32_t quality, detail, width;
    } cases[] = {
        // Tier 4, fast: best quality at 1024 x 768.
        {Machine(true, 2, 0, 2, 0, 256u << 20), 512u << 20, 2000, {Mode(1024, 768, 16, 60)}, 0, 0, 1024},
        // Tier 4 but a slow processor: the middle quality.
        {Machine(true, 2, 0, 2, 0, 256u << 20), 512u << 20, 1200, {Mode(1024, 768, 16, 60)}, 33, 0, 1024},
        // Tier 1 (no pixel shaders), fast: one step lower.
        {Machine(true, 0, 0, 1, 0, 256u << 20), 512u << 20, 2000, {Mode(1024, 768, 16, 60)}, 33, 0, 1024},
        // Tier 0: 800 x 600, low detail with little memory.
        {Machine(false, 0, 0, 0, 0, 16u << 20), 64u << 20, 500, {Mode(800, 600, 16, 60), Mode(1024, 768, 16, 60)}, 100,
         1, 800},
        // A tier whose size the screen lacks takes the next lower one's.
        {Machine(true, 2, 0, 2, 0, 256u << 20), 512u << 20, 2000, {Mode(800, 600, 16, 60)}, 0, 0, 800},
        // No size at 16 bits at all: the size stays.
        {Machine(true, 2, 0, 2, 0, 256u << 20), 512u << 20, 2000, {Mode(1024, 768, 32, 60)}, 0, 0, 640},
    };
    for (const Case& c : cases) {
        ZVMachineMeasures m = c.m;
        m.mMemory = c.memory;
        m.mProcessorMHz = c.mhz;
        m.mModes = c.modes;
        ZVRegistrySettings s;
        s.mGameWindowWidth = 640;
        ASSERT_TRUE(ZVApplyGraphicsDefaults(true, m, s));
        EXPECT_EQ(s.mGraphicsQuality, c.quality) << c.mhz;
        EXPECT_EQ(s.mModelDetail, c.detail);
        EXPECT_EQ(s.mGameWindowWidth, c.width);
        EXPECT_FALSE(s.mRenderReflections);
    }
}

TEST(ZVDisplaySetup, GameViewRectangleScaledToTheGameSize)
{
    const GERectangle play = ZVPlayViewRectangle();
    EXPECT_EQ(play, GERectangle(0L, 0L, 1600L, 1085L));
    EXPECT_EQ(ZVScaleGameViewRectangle(play, 1600, 1200), play);
    EXPECT_EQ(ZVScaleGameViewRectangle(play, 800, 600), GERectangle(0L, 0L, 800L, 543L));
    EXPECT_EQ(ZVScaleGameViewRectangle(play, 1024, 768), GERectangle(0L, 0L, 1024L, 694L));
}

TEST(ZVSoundStart, ChannelsAtLeastEight)
{
    struct Case {
        uint32_t maximum;
        float fraction;
        uint32_t expected;
    } cases[] = {{64, 1.0f, 64}, {64, 0.5f, 32}, {64, 0.1f, 8}, {0, 1.0f, 8}, {31, 0.5f, 16}, {64, 0.0f, 8},
                 {64, -0.5f, 32}};
    for (const Case& c : cases) EXPECT_EQ(ZVSoundChannelCount(c.maximum, c.fraction), c.expected) << c.fraction;
}

TEST(ZVFonts, TableOfFortyTwoInFaceOrder)
{
    int perFace[5] = {};
    for (size_t i = 0; i < kzvFontCount; ++i) ++perFace[static_cast<int>(ZVGetFontEntry(i).mFace)];
    EXPECT_EQ(perFace[1], 18); // plain and bold sans-serif
    EXPECT_EQ(perFace[2], 8);
    EXPECT_EQ(perFace[3], 4);
    EXPECT_EQ(perFace[4], 12);
    // No entry twice: each lookup names one font.
    for (size_t i = 0; i < kzvFontCount; ++i)
        for (size_t j = i + 1; j < kzvFontCount; ++j) {
            const ZVFontEntry &a = ZVGetFontEntry(i), &b = ZVGetFontEntry(j);
            EXPECT_FALSE(a.mFace == b.mFace && a.mBold == b.mBold && a.mPointSize == b.mPointSize) << i << " " << j;
        }
    // Without a font service nothing is made, and the table says so.
    EXPECT_FALSE(ZVInitFonts(nullptr));
    EXPECT_EQ(ZVGetFont(ZVFontFace::Sans, false, 12), nullptr);
    ZVReleaseFonts();
}

} // namespace
