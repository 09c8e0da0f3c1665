#include "halvenmoor/screens/ZVUIOptionsScreen.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UISlider.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIMainScreen.h"
#include "halvenmoor/shell/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Slider positions are hundredths: divided (not multiplied by 0.01) so that
// the stored whole percentage reads back as the position chosen.
UISlider* Slider(UIForm& form, unsigned long index) { return dynamic_cast<UISlider*>(form.GetControl(index)); }
UICheckBox* Check(UIForm& form, unsigned long index) { return dynamic_cast<UICheckBox*>(form.GetControl(index)); }

void SetSlider(UIForm& form, unsigned long index, long value)
{
    if (UISlider* slider = Slider(form, index)) slider->SetCurrentRangeValue(value);
}

long SliderValue(UIForm& form, unsigned long index, long otherwise)
{
    UISlider* slider = Slider(form, index);
    return slider != nullptr ? slider->GetCurrentRangeValue() : otherwise;
}

void SetChecked(UIForm& form, unsigned long index, bool checked)
{
    if (UICheckBox* box = Check(form, index)) box->SetCheckedWithoutEventTrigger(checked);
}

bool Checked(UIForm& form, unsigned long index, bool otherwise)
{
    UICheckBox* box = Check(form, index);
    return box != nullptr ? box->GetIsChecked() : otherwise;
}

float MusicVolume()
{
    const auto& services = ZVGetOptionsServices();
    return services.musicVolume ? services.musicVolume() : gRegistrySettings.mMusicVolume;
}

float SoundVolume()
{
    const auto& services = ZVGetOptionsServices();
    return services.soundVolume ? services.soundVolume() : gRegistrySettings.mSoundVolume;
}

void ApplyBrightness(UIForm& form)
{
    UISlider* slider = Slider(form, kzvOptionsBrightness);
    if (slider == nullptr || slider->GetMaxRange() <= 0) return;
    const auto b = static_cast<int32_t>(
        std::trunc(static_cast<double>(slider->GetCurrentRangeValue()) / slider->GetMaxRange() * 100.0));
    if (b == gRegistrySettings.mBrightness) return;
    gRegistrySettings.SetBrightness(static_cast<uint32_t>(std::clamp(b, 0, 100)));
    if (ZVGetOptionsServices().setBrightness)
        ZVGetOptionsServices().setBrightness(gRegistrySettings.mGamma, gRegistrySettings.mAmbientIntensityModifier);
}

void Fill(UIForm& form)
{
    const ZVRegistrySettings& s = gRegistrySettings;
    SetSlider(form, kzvOptionsBrightness, s.mBrightness);
    SetSlider(form, kzvOptionsMusicVolume, std::lround(MusicVolume() * 100.0f));
    SetSlider(form, kzvOptionsSoundVolume, std::lround(SoundVolume() * 100.0f));
    if (UISlider* count = Slider(form, kzvOptionsSoundCount))
        count->SetCurrentRangeValue(std::lround(count->GetMaxRange() * s.mMaxSoundsFraction));
    SetSlider(form, kzvOptionsSideScroll, std::lround(s.mSideScrollSpeed * 100.0f));
    SetSlider(form, kzvOptionsGrabScroll, std::lround(s.mGrabScrollSpeed * 100.0f));
    SetSlider(form, kzvOptionsMouseSensitivity, std::lround(s.mMouseSensitivity * 100.0f));
    SetSlider(form, kzvOptionsAutoSave, s.mAutoSaveInterval / 60000);
    SetSlider(form, kzvOptionsAutoSaveCount, s.mNumberOfAutoSaves);
    SetChecked(form, kzvOptionsAmbient, s.mAmbientSounds);
    SetChecked(form, kzvOptionsFormation, s.mFormationMovement);
}

} // namespace

std::vector<ZVDisplayMode> ZVFourThreeModes(const std::vector<ZVDisplayMode>& modes)
{
    std::vector<ZVDisplayMode> kept;
    for (const ZVDisplayMode& mode : modes)
        if (mode.mWidth != 0 && static_cast<uint64_t>(mode.mHeight) * 4 == static_cast<uint64_t>(mode.mWidth) * 3)
            kept.push_back(mode);
    std::stable_sort(kept.begin(), kept.end(), [](const ZVDisplayMode& a, const ZVDisplayMode& b) {
        return std::tie(a.mWidth, a.mHeight, a.mBitDepth, a.mRefresh) > std::tie(b.mWidth, b.mHeight, b.mBitDepth, b.mRefresh);
    });
    return kept;
}

uint32_t ZVSoundChannels(uint32_t mixerChannels, float fraction)
{
    const auto channels = static_cast<uint32_t>(std::trunc(static_cast<double>(mixerChannels) * fraction));
    return std::max(channels, kzvMinimumSoundChannels);
}

ZVOptionsServices& ZVGetOptionsServices()
{
    static ZVOptionsServices services;
    return services;
}

long ZVUIEGSEOpen::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    Fill(*form);
    ZVBindControlTrigger(form, kzvOptionsOK, kzvTriggerReleased, new ZVUIEGSEOk);
    ZVBindControlTrigger(form, kzvOptionsCancel, kzvTriggerReleased, new ZVUIEGSECancel);
    ZVBindControlTrigger(form, kzvOptionsBrightness, kzvTriggerSliderMoved, new ZVBrightnessSliderEvent);
    ZVBindControlTrigger(form, kzvOptionsMusicVolume, kzvTriggerSliderMoved, new ZVUIEGSEVolumeSlider(true));
    ZVBindControlTrigger(form, kzvOptionsSoundVolume, kzvTriggerSliderMoved, new ZVUIEGSEVolumeSlider(false));
    for (unsigned long page = 0; page < 3; ++page)
        ZVBindControlTrigger(form, kzvOptionsVideoTab + page, kzvTriggerReleased, new ZVUIEGSETab(page));
    ZVUIEGSETab video(0);
    video.ProcessEvent(form, nullptr);
    return 0;
}

long ZVBrightnessSliderEvent::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form != nullptr) ApplyBrightness(*form);
    return 0;
}

long ZVUIEGSEVolumeSlider::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    const ZVOptionsServices& services = ZVGetOptionsServices();
    const float value = static_cast<float>(SliderValue(*form, mMusic ? kzvOptionsMusicVolume : kzvOptionsSoundVolume, 0)) / 100.0f;
    if (mMusic && services.setMusicVolume) services.setMusicVolume(value);
    if (!mMusic && services.setSoundVolume) services.setSoundVolume(value);
    return 0;
}

long ZVUIEGSETab::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    for (unsigned long page = 0; page < 3; ++page) {
        if (UIEntityGroup* group = form->GetEntityGroup(kzvOptionsFirstPageGroup + page)) {
            if (page == mPage) {
                group->Enable();
            } else {
                group->Disable();
            }
        }
    }
    return 0;
}

long ZVUIEGSEOk::ProcessEvent(UIForm* form, UIEntity*)
{
    if (form == nullptr) return 0;
    ZVRegistrySettings& s = gRegistrySettings;
    ApplyBrightness(*form);
    s.mAmbientSounds = Checked(*form, kzvOptionsAmbient, s.mAmbientSounds);
    s.mSoundVolume = SoundVolume();
    s.mMusicVolume = MusicVolume();
    if (UISlider* count = Slider(*form, kzvOptionsSoundCount); count != nullptr && count->GetMaxRange() > 0) {
        s.mMaxSoundsFraction = static_cast<float>(count->GetCurrentRangeValue()) / static_cast<float>(count->GetMaxRange());
        const ZVOptionsServices& services = ZVGetOptionsServices();
        if (services.setMaxChannels)
            services.setMaxChannels(ZVSoundChannels(services.mixerChannels ? services.mixerChannels() : 0,
                                                    s.mMaxSoundsFraction));
    }
    s.mMouseSensitivity =
        std::max(static_cast<float>(SliderValue(*form, kzvOptionsMouseSensitivity, std::lround(s.mMouseSensitivity * 100))) / 100.0f,
                 0.01f);
    if (ZVGetOptionsServices().setMouseSensitivity) ZVGetOptionsServices().setMouseSensitivity(s.mMouseSensitivity);
    s.mSideScrollSpeed = static_cast<float>(SliderValue(*form, kzvOptionsSideScroll, std::lround(s.mSideScrollSpeed * 100))) / 100.0f;
    s.mGrabScrollSpeed = static_cast<float>(SliderValue(*form, kzvOptionsGrabScroll, std::lround(s.mGrabScrollSpeed * 100))) / 100.0f;
    s.mAutoSaveInterval = static_cast<int32_t>(SliderValue(*form, kzvOptionsAutoSave, s.mAutoSaveInterval / 60000) * 60000);
    s.mNumberOfAutoSaves = static_cast<int32_t>(SliderValue(*form, kzvOptionsAutoSaveCount, s.mNumberOfAutoSaves));
    s.mFormationMovement = Checked(*form, kzvOptionsFormation, s.mFormationMovement);
    ZVRegistrySettings::WriteAll();
    if (UIControl* ok = form->GetControl(kzvOptionsOK)) ok->SetEnabled(false);
    if (UIControl* cancel = form->GetControl(kzvOptionsCancel)) cancel->SetEnabled(false);
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

long ZVUIEGSECancel::ProcessEvent(UIForm*, UIEntity*)
{
    const ZVOptionsServices& services = ZVGetOptionsServices();
    if (services.setMusicVolume) services.setMusicVolume(gRegistrySettings.mMusicVolume);
    if (services.setSoundVolume) services.setSoundVolume(gRegistrySettings.mSoundVolume);
    if (services.setMouseSensitivity) services.setMouseSensitivity(gRegistrySettings.mMouseSensitivity);
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(nullptr, true);
    return 0;
}

void ZVEnterOptionsRows()
{
    ZVEnterControlEvent(ZVUIEventTable::Options, 46, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSECancel; });
    ZVEnterControlEvent(ZVUIEventTable::Options, 48, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETab(0); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 49, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETab(1); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 50, [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSETab(2); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 74,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSEVolumeSlider(true); });
    ZVEnterControlEvent(ZVUIEventTable::Options, 75,
                        [](UIForm*, unsigned long) -> UIEvent* { return new ZVUIEGSEVolumeSlider(false); });
}
