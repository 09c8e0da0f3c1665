/*
 * Checks the answers that graphics code gets about quality, detail and movie mode, first from the
 * plain base class and then from the game's own object. The base gives fixed answers, while the
 * game's object reads gRegistrySettings at each question, except for the effect quality, which it
 * notes and keeps until a refresh. Creation and deletion go through free functions that may be
 * called twice.
 */
#include "halvenmoor/render/ZVGraphicsPreferences.h"

#include <gtest/gtest.h>

#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// The settings are global, so the whole record is saved and put back. The object and the scenario
// hook go as well, or a later test would start with them.
class GraphicsPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { mSaved = gRegistrySettings; }
    void TearDown() override
    {
        ZVDeleteGraphicsPreferences();
        ZVGraphicsPreferences::sScenarioSequenceRunning = nullptr;
        gRegistrySettings = mSaved;
    }
    ZVRegistrySettings mSaved;
};

TEST_F(GraphicsPreferencesTest, TheBaseAnswersAsAProgramWithoutSettings)
{
    RTSPreferences base;
    EXPECT_EQ(base.GetGraphicsQualityLevel(), 0);
    EXPECT_EQ(base.GetGraphicsQuality(), 0);
    EXPECT_FALSE(base.GetScenarioSequenceFlag());
    EXPECT_EQ(base.GetModelDetail(), 0);
    EXPECT_TRUE(base.GetMovieMode());
    EXPECT_EQ(base.GetEffectQuality(), 0);
    EXPECT_EQ(base.RefreshGraphicsQuality(), 0);
}

TEST_F(GraphicsPreferencesTest, TheGameAnswersFromItsSettingsAndKeepsTheQualityItNoted)
{
    gRegistrySettings.mGraphicsQuality = 66;
    gRegistrySettings.mGraphicsQualityLevel = 2;
    gRegistrySettings.mModelDetail = 1;
    gRegistrySettings.mMovieMode = false;
    ZVCreateGraphicsPreferences();
    ASSERT_NE(gGraphicsPreferences, nullptr);
    RTSPreferences* first = gGraphicsPreferences;
    // A second creation keeps the first object, so pointers taken earlier stay good.
    ZVCreateGraphicsPreferences();
    EXPECT_EQ(gGraphicsPreferences, first) << "made once";
    EXPECT_EQ(gGraphicsPreferences->GetGraphicsQualityLevel(), 2);
    EXPECT_EQ(gGraphicsPreferences->GetModelDetail(), 1);
    EXPECT_FALSE(gGraphicsPreferences->GetMovieMode());
    EXPECT_FALSE(gGraphicsPreferences->GetScenarioSequenceFlag());

    // The options screen changes the setting: the noted quality stays until
    // a refresh notes the new one.
    gRegistrySettings.mGraphicsQuality = 33;
    // The plain quality is read live and is 33 at once; the effect quality is still the 66 noted
    // at creation.
    EXPECT_EQ(gGraphicsPreferences->GetGraphicsQuality(), 33);
    EXPECT_EQ(gGraphicsPreferences->GetEffectQuality(), 66);
    EXPECT_EQ(gGraphicsPreferences->RefreshGraphicsQuality(), 33);
    EXPECT_EQ(gGraphicsPreferences->GetEffectQuality(), 33);

    // Without a hook the flag was false above; with one, the hook's answer is passed on.
    ZVGraphicsPreferences::sScenarioSequenceRunning = [] { return true; };
    EXPECT_TRUE(gGraphicsPreferences->GetScenarioSequenceFlag());
    ZVDeleteGraphicsPreferences();
    EXPECT_EQ(gGraphicsPreferences, nullptr);
    ZVDeleteGraphicsPreferences(); // twice: nothing
}

} // namespace
