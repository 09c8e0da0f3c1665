// The options screen: 4:3 display modes, sound channels, brightness applied
// while the slider moves, volumes undone by Cancel, OK written to the
// registry and read back.
#include <gtest/gtest.h>

#include "ScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/screens/ZVUIOptionsScreen.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

// The input covers the ways a mode can drop out: 1280x720 and 1280x1024 are not 4:3. 0x0 meets a
// bare ratio check, since 0 x 3 equals 0 x 4, so it has to be refused separately.
TEST(OptionsScreen, OnlyFourThreeModesLargestFirst)
{
    const std::vector<ZVDisplayMode> modes = {
        {800, 600, 16, 60}, {1280, 720, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 16, 60},
        {1280, 1024, 32, 60}, {1600, 1200, 32, 75}, {1600, 1200, 32, 60}, {0, 0, 32, 0},
    };
    // Size decides first. At 1600x1200 the 75 entry precedes the 60 one, and at 1024x768 the
    // 32-bit entry precedes the 16-bit one.
    const std::vector<ZVDisplayMode> expected = {
        {1600, 1200, 32, 75}, {1600, 1200, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 16, 60}, {800, 600, 16, 60},
    };
    EXPECT_EQ(ZVFourThreeModes(modes), expected);
}

TEST(OptionsScreen, SoundChannelsNeverFallBelowEight)
{
    // The product is cut down, then raised to eight: 33 x 0.5 = 16.5 gives 16, and 32 x 0.1 = 3.2
    // gives 8. A mixer count of 0 also gives 8, so the result can exceed what the mixer reports.
    const struct {
        uint32_t mixer;
        float fraction;
        uint32_t channels;
    } cases[] = {{32, 1.0f, 32}, {32, 0.5f, 16}, {32, 0.1f, 8}, {32, 0.0f, 8}, {0, 1.0f, 8}, {33, 0.5f, 16}};
    for (const auto& c : cases) EXPECT_EQ(ZVSoundChannels(c.mixer, c.fraction), c.channels);
}

// Stands in for the sound and display services with lambdas that read and write the fixture's own
// members, so a test can see what the form applied without any device.
class OptionsScreenTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        // The settings are one global object that the form changes, so a copy is kept for TearDown
        // to put back.
        saved = gRegistrySettings;
        ZVOptionsServices& services = ZVGetOptionsServices();
        services.musicVolume = [this] { return music; };
        services.setMusicVolume = [this](float v) { music = v; };
        services.soundVolume = [this] { return sound; };
        services.setSoundVolume = [this](float v) { sound = v; };
        services.setBrightness = [this](float g, float a) {
            gamma = g;
            ambient = a;
        };
        services.mixerChannels = [] { return 32u; };
        services.setMaxChannels = [this](uint32_t n) { channels = n; };
        menu = AddForm(kzvFormInGameMenu, 1);
        form = AddForm(kzvFormOptions, 50);
        AddButton(form, kzvOptionsOK);
        AddButton(form, kzvOptionsCancel);
        // The ranges fix the units the tests use: 0 to 20 for auto-save, 0 to 5000 for side scroll
        // and 0 to 100 for the rest.
        for (unsigned long index : {kzvOptionsBrightness, kzvOptionsMusicVolume, kzvOptionsSoundVolume,
                                    kzvOptionsSoundCount, kzvOptionsSideScroll, kzvOptionsAutoSave}) {
            auto* slider = Put(form, index, new UISlider(index, GERectangle(0L, 0L, 100L, 10L), 0, form, index, 0, 0));
            slider->SetRange(0, index == kzvOptionsAutoSave ? 20 : index == kzvOptionsSideScroll ? 5000 : 100);
        }
        Put(form, 0, new UICheckBox(kzvOptionsFormation, GERectangle(0L, 0L, 10L, 10L), form, kzvOptionsFormation, 0, 0,
                                    false, 0));
        // The menu goes on first so that it lies under the options form and is current again once
        // OK or Cancel closes that form.
        manager->Push(menu, false);
        // Bound before the push, because the tests expect the sliders to show the current settings
        // by the time SetUp returns.
        ZVBindFormOpenEvent(form, new ZVUIEGSEOpen(false));
        manager->Push(form, false);
        Cycles(2);
    }
    void TearDown() override
    {
        gRegistrySettings = saved;
        // The lambdas hold this fixture's address, so they must be dropped before the fixture is
        // destroyed.
        ZVGetOptionsServices() = ZVOptionsServices();
        ScreenFixture::TearDown();
    }
    UISlider* Slider(unsigned long index) { return static_cast<UISlider*>(form->GetControl(index)); }
    void Move(unsigned long index, long value)
    {
        // The position is set before the event runs, since the event receives just the form and
        // the slider and has to find the new value there.
        Slider(index)->SetCurrentRangeValue(value);
        Slider(index)->GetTriggerEvent(kzvTriggerSliderMoved)->ProcessEvent(form, Slider(index));
    }
    void Press(unsigned long index)
    {
        UIControl* control = form->GetControl(index);
        // The event is queued here, not run on the spot, so the cycles must follow before a test
        // looks at the outcome.
        manager->AddEventToTrigger(control->GetTriggerEvent(kzvTriggerReleased), form, control);
        Cycles(3);
    }

    ZVRegistrySettings saved;
    UIForm* menu = nullptr;
    UIForm* form = nullptr;
    float music = 0.5f;
    float sound = 0.8f;
    // Values no slider position produces, so a service that was not called shows up in the checks.
    float gamma = -1.0f;
    float ambient = -1.0f;
    uint32_t channels = 0;
};

TEST_F(OptionsScreenTest, BrightnessSetsTheGammaRampWhileTheSliderMoves)
{
    EXPECT_EQ(Slider(kzvOptionsBrightness)->GetCurrentRangeValue(), gRegistrySettings.mBrightness);
    // Gamma rises by 0.002 for each step: 1.0 + 50 x 0.002 = 1.1. Ambient has already reached 1.0
    // at 50 and stays there at 100.
    const struct {
        long position;
        float gamma, ambient;
    } cases[] = {{0, 1.0f, 0.654321f}, {50, 1.1f, 1.0f}, {100, 1.2f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Move(kzvOptionsBrightness, c.position);
        EXPECT_NEAR(gamma, c.gamma, 1e-5);
        EXPECT_NEAR(ambient, c.ambient, 1e-5);
        // The raw position is stored during the move, without waiting for OK.
        EXPECT_EQ(gRegistrySettings.mBrightness, c.position);
    }
}

TEST_F(OptionsScreenTest, VolumesApplyAtOnceAndCancelPutsThemBack)
{
    EXPECT_EQ(Slider(kzvOptionsMusicVolume)->GetCurrentRangeValue(), 50);
    // The stored volumes are made equal to the live ones at opening, so both sources agree on what
    // Cancel should bring back.
    gRegistrySettings.mMusicVolume = 0.5f;
    gRegistrySettings.mSoundVolume = 0.8f;
    Move(kzvOptionsMusicVolume, 20);
    Move(kzvOptionsSoundVolume, 10);
    EXPECT_FLOAT_EQ(music, 0.2f);
    EXPECT_FLOAT_EQ(sound, 0.1f);
    Press(kzvOptionsCancel);
    EXPECT_FLOAT_EQ(music, 0.5f);
    EXPECT_FLOAT_EQ(sound, 0.8f);
    EXPECT_EQ(manager->GetCurrentForm(), menu);
}

TEST_F(OptionsScreenTest, OkWritesTheSettingsThatReadBackTheSame)
{
    Move(kzvOptionsMusicVolume, 30);
    // No moved event is fired by hand for these controls, so pressing OK has to collect their
    // positions itself.
    Slider(kzvOptionsSoundCount)->SetCurrentRangeValue(10);
    Slider(kzvOptionsSideScroll)->SetCurrentRangeValue(3500);
    Slider(kzvOptionsAutoSave)->SetCurrentRangeValue(5);
    static_cast<UICheckBox*>(form->GetControl(kzvOptionsFormation))->SetCheckedWithoutEventTrigger(true);
    Press(kzvOptionsOK);
    EXPECT_EQ(manager->GetCurrentForm(), menu);
    EXPECT_EQ(channels, 8u); // a tenth of 32 is fewer than eight
    // Forget the live values and read them back from the registry.
    gRegistrySettings.mMusicVolume = 1.0f;
    gRegistrySettings.mMaxSoundsFraction = 1.0f;
    gRegistrySettings.mSideScrollSpeed = 1.0f;
    gRegistrySettings.mAutoSaveInterval = 0;
    gRegistrySettings.mFormationMovement = false;
    // Each value set just above differs from the one expected below, so a field that was not
    // written or not read back fails its check.
    ZVRegistrySettings::ReadAll();
    EXPECT_FLOAT_EQ(gRegistrySettings.mMusicVolume, 0.3f);
    EXPECT_FLOAT_EQ(gRegistrySettings.mMaxSoundsFraction, 0.1f);
    // The slider holds hundredths: 3500 / 100 = 35.
    EXPECT_FLOAT_EQ(gRegistrySettings.mSideScrollSpeed, 35.0f);
    // The slider counts minutes and the setting milliseconds: 5 x 60000 = 300000.
    EXPECT_EQ(gRegistrySettings.mAutoSaveInterval, 300000);
    EXPECT_TRUE(gRegistrySettings.mFormationMovement);
}

} // namespace
