/*
 * Runs ZVBuildValidRasterizerList over one stub rasterizer with one stub screen and checks which
 * display modes it lists. The builder reads the rasterizers from a global list and leaves its
 * result in gValidRasterizers, so the fixture swaps in its own list first and puts the globals
 * back afterwards. Each test sets modes, memory or activation result on the stubs and then builds,
 * mostly through Texts(), which turns the listed modes into plain strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/world/ZVDisplayModes.h"

namespace {

GEVideoMode Mode(unsigned long w, unsigned long h, unsigned long depth, unsigned long refresh = 60,
                 unsigned long format = 1)
{
    GEVideoMode m;
    m.mWidth = w;
    m.mHeight = h;
    m.mBitsPerPixel = depth;
    m.mRefreshRate = refresh;
    m.mPixelFormat = format;
    return m;
}

class ModeScreen : public GEStubScreen {
public:
    std::vector<GEVideoMode> modes;
    bool has32 = true;
    UWideString name{"Adapter"};
    bool Get32BitDeviceSupport() override { return has32; }
    // The reference points into the vector and the index is not checked, so it must be below
    // GetModeCount(), and changing modes invalidates it.
    const GEVideoMode& GetMode(unsigned long index) const override { return modes[index]; }
    unsigned long GetModeCount() const override { return (unsigned long)modes.size(); }
    const UWideString& GetName() const override { return name; }
};

class ModeRasterizer : public GEStubRasterizer {
public:
    explicit ModeRasterizer(ModeScreen* screen) : GEStubRasterizer(UWideString("Modes")), mScreen(screen) {}
    long memoryResult = 0;
    unsigned long memory = 64u << 20;
    long ActivateRasterizer(unsigned long) override
    {
        // A failed activation returns before the screen is added, so the rasterizer then has
        // nothing to list.
        if (activateResult != 0) return activateResult;
        AddValidScreen(mScreen);
        return 0;
    }
    long GetTotalVideoMemory(unsigned long, unsigned long& bytes) override
    {
        bytes = memory;
        return memoryResult;
    }
    ModeScreen* mScreen;
};

// Installs one rasterizer over one screen as the engine's list for a test.
class DisplayModesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSaved = GERasterizer::sRasterizers;
        GERasterizer::sRasterizers = {&mRasterizer};
    }
    void TearDown() override
    {
        GERasterizer::sRasterizers = mSaved;
        // One test points this at a local object, so it has to be cleared before the next test
        // starts.
        GERasterizer::sActiveRasterizer = nullptr;
        gValidRasterizers.clear();
    }
    std::vector<std::string> Texts()
    {
        ZVBuildValidRasterizerList();
        std::vector<std::string> texts;
        // An unexpected number of rasterizers or screens gives an empty list, which then fails the
        // caller's comparison instead of indexing out of range.
        if (gValidRasterizers.size() != 1 || gValidRasterizers[0].mScreens.size() != 1) return texts;
        for (const ValidMode& m : gValidRasterizers[0].mScreens[0].mModes) {
            std::string text;
            for (size_t i = 0; i < m.mText.GetLength(); ++i) text += char(m.mText[i]);
            texts.push_back(text);
        }
        return texts;
    }
    ModeScreen mScreen;
    ModeRasterizer mRasterizer{&mScreen};
    std::vector<GERasterizer*> mSaved;
};

}  // namespace

TEST_F(DisplayModesTest, AcceptedModesWithTextAndIndex)
{
    // Accepted are the entries at 1, 4 and 5; 640 x 480, 1920 x 1200 and the 24 bit mode drop out.
    // The stored index counts the screen's own modes, not the accepted ones.
    mScreen.modes = {Mode(640, 480, 32), Mode(1024, 768, 32), Mode(1920, 1200, 32), Mode(1024, 768, 24),
                     Mode(800, 600, 16), Mode(1600, 1200, 16)};
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1024 x 768 x 32 Bit", "800 x 600 x 16 Bit", "1600 x 1200 x 16 Bit"}));
    const ValidRasterizer& r = gValidRasterizers[0];
    EXPECT_EQ(r.mRasterizerIndex, 0u);
    EXPECT_EQ(r.mScreens[0].mModes[0].mModeIndex, 1u);
    EXPECT_EQ(r.mScreens[0].mModes[2].mModeIndex, 5u);
    EXPECT_EQ(GERasterizer::sActiveRasterizer, nullptr);  // released after the screens

    mScreen.has32 = false;
    EXPECT_EQ(Texts(), (std::vector<std::string>{"800 x 600 x 16 Bit", "1600 x 1200 x 16 Bit"}));
}

TEST_F(DisplayModesTest, RefreshRateVariantsAppearOnce)
{
    // Entries with equal size and depth count as one mode even if refresh rate or pixel format
    // differs, and the first one met is kept, here the one with 85.
    mScreen.modes = {Mode(1024, 768, 32, 85), Mode(1024, 768, 32, 60), Mode(800, 600, 16, 60),
                     Mode(1024, 768, 32, 75), Mode(1024, 768, 32, 60, 2)};
    EXPECT_EQ(Texts(), (std::vector<std::string>{"1024 x 768 x 32 Bit", "800 x 600 x 16 Bit"}));
    EXPECT_EQ(gValidRasterizers[0].mScreens[0].mModes[0].mMode.mRefreshRate, 85u);
}

TEST_F(DisplayModesTest, VideoMemoryLimitsModesOnlyWhenKnown)
{
    mScreen.modes = {Mode(800, 600, 16), Mode(1024, 768, 16), Mode(1024, 768, 32, 60, 3)};
    struct Case {
        long result;
        unsigned long memory;
        size_t listed;
    };
    // 2 MB counts as 4 096 000: 800x600x16 needs 2 880 000, 1024x768x16 4 718 592,
    // 1024x768x32 9 437 184.
    const Case cases[] = {{0, 2u << 20, 1}, {0, 9437183, 2}, {0, 9437184, 3}, {1, 0, 3}};
    for (const Case& c : cases) {
        mRasterizer.memoryResult = c.result;
        mRasterizer.memory = c.memory;
        EXPECT_EQ(Texts().size(), c.listed) << c.memory;
    }
}

TEST_F(DisplayModesTest, SkipsFailingRasterizersAndDoesNothingWhileOneIsActive)
{
    mScreen.modes = {Mode(800, 600, 16)};
    mRasterizer.activateResult = 3;
    ZVBuildValidRasterizerList();
    EXPECT_TRUE(gValidRasterizers.empty());
    mRasterizer.activateResult = 0;
    ZVBuildValidRasterizerList();
    ASSERT_EQ(gValidRasterizers.size(), 1u);
    GEStubRasterizer other;
    GERasterizer::sActiveRasterizer = &other;
    // With the screen's modes gone, a rebuild would list none; the one mode still found below
    // shows that the old list was left untouched.
    mScreen.modes.clear();
    ZVBuildValidRasterizerList();
    EXPECT_EQ(gValidRasterizers.size(), 1u);
    EXPECT_EQ(gValidRasterizers[0].mScreens[0].mModes.size(), 1u);
}
