#pragma once
// The options screen (form 5): video, audio and interface pages, opened from
// the main screen or from the in-game menu. Volumes and brightness apply at
// once while their sliders move; OK reads every control into the settings
// and writes them; Cancel puts the live changes back (not the brightness).

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"

// Controls of form 5.
enum : unsigned long {
    kzvOptionsOK = 1,
    kzvOptionsCancel = 2,
    kzvOptionsVideoTab = 6,
    kzvOptionsAudioTab = 7,
    kzvOptionsInterfaceTab = 8,
    kzvOptionsReflections = 16,
    kzvOptionsBlood = 18,
    kzvOptionsBrightness = 19,
    kzvOptionsMusicVolume = 20,
    kzvOptionsSoundVolume = 22,
    kzvOptionsSoundCount = 23,
    kzvOptionsAmbient = 25,
    kzvOptionsSideScroll = 30,
    kzvOptionsGrabScroll = 31,
    kzvOptionsMouseSensitivity = 32,
    kzvOptionsAutoSave = 35,
    kzvOptionsAutoSaveCount = 37,
    kzvOptionsAdvancedHelp = 39,
    kzvOptionsFormation = 42,
};
// The page groups: video, audio, interface.
inline constexpr unsigned long kzvOptionsFirstPageGroup = 1;
// The slider's moving trigger.
inline constexpr unsigned long kzvTriggerSliderMoved = 1000;
inline constexpr uint32_t kzvMinimumSoundChannels = 8;

// A display mode of a screen.
struct ZVDisplayMode {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    uint32_t mBitDepth = 0;
    uint32_t mRefresh = 0;
    bool operator==(const ZVDisplayMode&) const = default;
};
// The modes whose height is exactly three quarters of their width, largest
// first (width, height, bit depth, then the last field, each descending).
std::vector<ZVDisplayMode> ZVFourThreeModes(const std::vector<ZVDisplayMode>& modes);
// The mixer channels the sound manager may use for a fraction of them.
uint32_t ZVSoundChannels(uint32_t mixerChannels, float fraction);

// What the screen needs of the sound and display (set by the program).
struct ZVOptionsServices {
    std::function<float()> musicVolume;
    std::function<void(float)> setMusicVolume;
    std::function<float()> soundVolume;
    std::function<void(float)> setSoundVolume;
    std::function<void(float gamma, float ambient)> setBrightness;
    std::function<uint32_t()> mixerChannels;
    std::function<void(uint32_t)> setMaxChannels;
    std::function<void(float)> setMouseSensitivity;
};
ZVOptionsServices& ZVGetOptionsServices();

// The options screen's open event; inGame tells whether a game runs behind it.
class ZVUIEGSEOpen : public UIEvent {
public:
    explicit ZVUIEGSEOpen(bool inGame) : mInGame(inGame) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    bool GetInGame() const { return mInGame; }

private:
    bool mInGame;
};
// The brightness slider moving.
class ZVBrightnessSliderEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSEVolumeSlider : public UIEvent {
public:
    explicit ZVUIEGSEVolumeSlider(bool music) : mMusic(music) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mMusic;
};
class ZVUIEGSEOk : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Shows one page (0 video, 1 audio, 2 interface) and hides the others.
class ZVUIEGSETab : public UIEvent {
public:
    explicit ZVUIEGSETab(unsigned long page) : mPage(page) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    unsigned long mPage;
};

void ZVEnterOptionsRows();
