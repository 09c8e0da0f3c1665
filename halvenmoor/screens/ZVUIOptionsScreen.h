#pragma once
// The options screen (form 5): video, audio and interface pages, opened from
// the main screen or from the in-game menu. Volumes and brightness apply at
// once while their sliders move; OK reads every control into the settings
// and writes them; Cancel puts the live changes back (not the brightness).

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class ZVRegistrySettings;

// Controls of form 5.
enum : unsigned long {
    kzvOptionsOK = 1,
    kzvOptionsCancel = 2,
    kzvOptionsRestoreDefaults = 3,
    kzvOptionsCustomHotKeys = 4,
    kzvOptionsCredits = 5,
    kzvOptionsVideoTab = 6,
    kzvOptionsAudioTab = 7,
    kzvOptionsInterfaceTab = 8,
    kzvOptionsRenderingSystems = 10,
    kzvOptionsVideoCard = 11,
    kzvOptionsDisplayModes = 12,
    kzvOptionsGraphicsQuality = 13,
    kzvOptionsModelDetail = 14,
    kzvOptionsShadows = 15,
    kzvOptionsReflections = 16,
    kzvOptionsHighResolutionAnimations = 17,
    kzvOptionsBlood = 18,
    kzvOptionsBrightness = 19,
    kzvOptionsMusicVolume = 20,
    kzvOptionsMusic = 21,
    kzvOptionsSoundVolume = 22,
    kzvOptionsSoundCount = 23,
    kzvOptionsSoundQuality = 24,
    kzvOptionsAmbient = 25,
    kzvOptionsSideScroll = 30,
    kzvOptionsGrabScroll = 31,
    kzvOptionsMouseSensitivity = 32,
    kzvOptionsMouseHand = 33,
    kzvOptionsNetworkAdapter = 34,
    kzvOptionsAutoSave = 35,
    kzvOptionsAutoSaveText = 36,
    kzvOptionsAutoSaveCount = 37,
    kzvOptionsAutoSaveCountText = 38,
    kzvOptionsAdvancedHelp = 39,
    kzvOptionsCameraView = 40,
    kzvOptionsUnitBehavior = 41,
    kzvOptionsFormation = 42,
    kzvOptionsGraphicsQualityNotice = 43,
    kzvOptionsGraphicsQualityLabel = 53,
};
// In a game from this graphics quality on, the quality stays as it is.
inline constexpr int32_t kzvFixedInGameGraphicsQuality = 90;
// The music combo's lines: music with reverb, music, no music.
inline constexpr unsigned long kzvMusicWithReverb = 0;
inline constexpr unsigned long kzvMusicOff = 2;
// The unit behaviour each line of the default-behaviour combo stands for.
inline constexpr int32_t kzvBehaviorOfLine[4] = {5, 1, 2, 0};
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

// What OK does to the display: nothing, the same screen at another size or
// depth (re-made once the form has gone), or another rendering system or
// screen (switched to first). Names compare without regard to case.
enum class ZVDisplayChange { None, Mode, Rasterizer };
struct ZVDisplayChoice {
    UWideString mRasterizer;
    int32_t mScreen = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mBitDepth = 0;
};
ZVDisplayChoice ZVDisplayChoiceOf(const ZVRegistrySettings& settings);
ZVDisplayChange ZVCompareDisplay(const ZVDisplayChoice& before, const ZVDisplayChoice& after);
// The flag of the options' closing message that asks for the display to be
// re-made before the form goes.
inline constexpr uint32_t kzvOptionsDisplayChanged = 1;
// The closing of the options screen after OK, once the media work queued
// before it is done (the data pre-loading thread runs it): with the flag the
// display takes the configured mode as the form goes.
void ZVOptionsFormChange(uint32_t flags, uint32_t form);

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
    // Music on or off at once (the conductor, and the game's music in game).
    std::function<void(bool)> setMusicOn;
    // The rendering systems by name, the screens of one, and a screen's
    // display modes. Without them the screen lists the one system the
    // settings name, its one screen and the configured mode.
    std::function<std::vector<UWideString>()> rasterizers;
    std::function<std::vector<UWideString>(unsigned long rasterizer)> screens;
    std::function<std::vector<ZVDisplayMode>(unsigned long rasterizer, unsigned long screen)> displayModes;
    // The mode the chosen screen runs now (false: none); the mode list
    // selects it when the settings' mode is not offered.
    std::function<bool(ZVDisplayMode&)> currentMode;
    // The network protocol's adapter names (after the combo's first line,
    // "any adapter").
    std::function<std::vector<UWideString>()> networkAdapters;
    // Whether the chosen screen offers the better shadows (four lines of
    // shadow quality instead of two).
    std::function<bool()> betterShadows;
    // Switches to another rendering system (its line in the list) and
    // screen; the switch itself runs on the interface thread later.
    std::function<void(unsigned long rasterizer, unsigned long screen)> changeRasterizer;
    // Plays a sound-table entry once.
    std::function<void(uint32_t entry)> playSound;
    // A new graphics quality: the rendering techniques are chosen again for
    // it and prepared again.
    std::function<void(int32_t quality)> applyGraphicsQuality;
    // The data and sound search paths are made again (the sound folders'
    // order follows "Use High Quality Sounds"), the current scenario
    // archive kept in front.
    std::function<void()> rebuildSearchPaths;
    // The camera's view (0 to 2), a new one for it, and the camera's
    // default view taken again.
    std::function<uint32_t()> cameraView;
    std::function<void(uint32_t view)> setCameraView;
    std::function<void()> resetCameraView;
    // The display settings guessed from the machine, written into a record
    // (restore defaults).
    std::function<void(ZVRegistrySettings& settings)> detectHardware;
    // The ambient sounds on or off (in a game, at OK), only their base loop.
    std::function<void(bool enabled, bool baseLoopOnly)> setAmbient;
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
// Music with reverb, music, or none, at once.
class ZVUIEGSEMusicQualityRadio : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The sound quality takes effect only at OK.
class ZVUIEGSESoundQualityRadio : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};
// One of four sounds, chosen at random, played once.
class ZVUIEGSETestSoundVolume : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Asks, then fills the pages with the defaults (stored only at OK).
class ZVUIEGSERestoreDefault : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The chosen rendering system's screens, the chosen screen's modes.
class ZVUIEGSERenderingSystemListBox : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSEVideoCardComboBox : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The sound entries the test button chooses from.
inline constexpr uint32_t kzvTestSounds[4] = {1180, 600, 1126, 1178};
// The effects manager learns of a new graphics quality (the previous
// quality and detail level given): its unit effects are made again under
// the world's write lock, so the change is queued as an interface action
// (the options' events run under the world's read lock, which must not
// wait for the write lock).
void ZVOptionsQueueEffectQuality(int32_t previousQuality, uint32_t previousDetailLevel);
// Fills the pages from a settings record (the open and restore defaults).
void ZVOptionsFill(UIForm& form, const ZVRegistrySettings& settings, bool inGame);
class ZVUIEGSEOk : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEGSECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Opens the custom hot-keys form over the live hot-key table.
class ZVUIEGSECustomHotKeysEvent : public UIEvent {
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
