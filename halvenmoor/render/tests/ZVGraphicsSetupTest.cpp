/*
 * Checks that techniques are registered once, that validation picks one per slot for a given
 * quality, and that a quality change picks again and has the graphics thread reload its shaders.
 */
#include "halvenmoor/render/ZVGraphicsSetup.h"

#include <gtest/gtest.h>

#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/tests/RenderTestSupport.h"

namespace {

TEST(GraphicsSetupTest, ValidationChoosesTheEngineTechniquesAndAQualityChangeReloadsShaders)
{
    EXPECT_EQ(ZVRegisterTechniques(), 55u);
    EXPECT_EQ(ZVRegisterTechniques(), 0u) << "registered once";
    GERecordingRasterizer rasterizer;
    ZVValidateTechniques(&rasterizer, 0, 60);
    ASSERT_NE(ZVGetEngineTechnique(0), nullptr);
    EXPECT_EQ(ZVGetEngineTechnique(0)->GetQuality(), 75u);
    EXPECT_EQ(ZVGetEngineTechnique(1)->GetQuality(), 80u);
    // A slot can stay empty after validation, so users of the lookup must expect null.
    EXPECT_EQ(ZVGetEngineTechnique(6), nullptr);
    ASSERT_NE(RTSGetUnitTechnique(64), nullptr);
    EXPECT_EQ(RTSGetUnitTechnique(64)->GetQuality(), 75u);

    FrameLog log;
    FrameRasterizer frames(log);
    RTSGraphics graphics(&frames, 0, nullptr, false, 0);
    ZVApplyGraphicsQuality(90, &rasterizer, 0, &graphics);
    // The same slot had 75 when validated at 60; asking for 90 moves it to 100.
    EXPECT_EQ(RTSGetUnitTechnique(64)->GetQuality(), 100u);
    EXPECT_EQ(ZVGetEngineTechnique(2)->GetQuality(), 90u);
    // The message is handled on the graphics thread, so the flag is polled rather than read once.
    ASSERT_TRUE(WaitFor([&] { return graphics.GetIsShaderReloadPending(); })) << "message 1042 reached the thread";
    graphics.StopThread();
}

} // namespace
