#pragma once
// Every user setting that survives between runs, kept in the registry under
// "Software\Tavik\Velmora" (and its "Game Options" subkey) of the current
// user. gRegistrySettings holds the live settings and the registry accessor
// all reads and writes go through; the defaults record
// (ZVGetDefaultRegistrySettings) holds the values a missing registry value
// falls back to.
//
// Every numeric and flag value is a 32-bit number in the registry, every text
// a text value; fractions are stored as whole percentages. A value of the
// wrong type reads as missing (its default), and out-of-range values are
// clamped as each value's rule says.

#include <cstdint>

#include "corvane/util/URegistry.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVGameOptions.h"

class UResourceFile;

inline constexpr const char* kzvSettingsKey = "Software\\Tavik\\Velmora";
inline constexpr const char* kzvGameOptionsKey = "Software\\Tavik\\Velmora\\Game Options";
inline constexpr const char* kzvVersionText = "2003.09.17.v1.0";
// Ids of the default texts in the program's string table.
inline constexpr long kzvDefaultNameString = 30491;
inline constexpr long kzvDefaultGameTitleString = 34506;

class ZVRegistrySettings {
public:
    ZVRegistrySettings();
    ZVRegistrySettings(const ZVRegistrySettings& other);
    ZVRegistrySettings& operator=(const ZVRegistrySettings& other);
    virtual ~ZVRegistrySettings();

    // Sets the default names of the defaults record from the program's
    // string table (fixed texts when there is none or it lacks them).
    static void SetDefaultNames(const UResourceFile* resources);
    // Reads every value into gRegistrySettings, writing back the defaults of
    // missing ones; the result of the last write.
    static long ReadAll();
    static long ReadGameOptions();
    static long WriteAll();
    static long WriteGameOptions();
    static long SetGameOptionsAndWriteAll(const ZVGameOptions& options);

    static void ComputeBrightnessFactors(uint32_t brightness, float& gamma, float& ambientModifier);
    void SetBrightness(uint32_t brightness);
    void UpdateGraphicsQualityLevel();
    // The shadow quality, at most 1 when the display cannot use a stencil
    // buffer (canStencil false).
    int32_t GetEffectiveShadowQuality(bool canStencil) const;

    // The install volume and directory taken from a current directory in the
    // Windows form: found tells whether a separator gave each.
    static bool GetVolumeFromDirectory(const char* current, UWideString& volume);
    static bool GetInstallDirectoryFromDirectory(const char* current, UWideString& directory);

    ZVGameOptions mGameOptions;
    UWideString mHostGameName;
    UWideString mOnlineAccountName;
    UWideString mOnlineLastGameCreated;
    UWideString mOnlinePassword;
    // The online service: the lobby's "host:port", the authority file its
    // certificate is checked against (empty: the local lobby's when there
    // is one, else the system's store) and the title's key (never logged).
    UWideString mOnlineLobbyAddress{"127.0.0.1:29900"};
    UWideString mOnlineLobbyAuthority;
    UWideString mOnlineTitleKey{"vLm4rQ"};
    // The page the multiplayer screen's install button opens as the
    // program ends (the local lobby's own page unless set).
    UWideString mOnlineLauncherAddress{"http://127.0.0.1:29904/"};
    UWideString mLoadGameName;
    UWideString mLastQuickSave;
    UWideString mLastAutoSave;
    UWideString mPlayerName;
    UWideString mMatchMakingGameName;
    UWideString mRasterizerName;
    UWideString mInstalledFromVolume;
    UWideString mInstallDirectory;
    UWideString mLastGameFile;
    UWideString mLastScenarioFile;
    float mMouseSensitivity = 0.3125f;
    float mSideScrollSpeed = 20.0f;
    float mGrabScrollSpeed = 0.2f;
    float mSoundVolume = 1.0f;
    float mMusicVolume = 0.75f;
    float mMaxSoundsFraction = 1.0f;
    float mZoomLock = 1.0f;
    float mGamma = 1.0f;
    float mAmbientIntensityModifier = 1.0f;
    float mMovieModeClipPlaneModifier = 1.0f;
    int32_t mZoomStyle = 0;
    int32_t mCameraView = 0;
    int32_t mModelDetail = 0;
    int32_t mShadowQuality = 2;
    int32_t mGraphicsQualityLevel = 0;
    int32_t mScreenSetupValue = 1;
    int32_t mBrightness = 75;
    int32_t mDifficultyLevel = 1;
    int32_t mDifficultySlider = 0;
    int32_t mProcessorMHz = 0;
    int32_t mCustomRefreshRate = 75;
    int32_t mGameBitDepth = 32;
    int32_t mGameWindowHeight = 768;
    int32_t mAutomatchMiddleAgeCiv = 0;
    int32_t mAutomatchWorldWarCiv = 0;
    int32_t mAutomatchGameVariant = 0;
    int32_t mAutomatchMapPref = 0;
    int32_t mAutomatchEpochPref = 0;
    int32_t mOnlineLastMaxPlayers = 0;
    int32_t mGameWindowWidth = 1024;
    int32_t mGraphicsDeviceID = 0;
    int32_t mGraphicsQuality = 0;
    int32_t mHostSendIntervalMargin = 125;
    int32_t mHostIntervalStep = 10;
    int32_t mHostMaxTicksPerSecond = 125;
    int32_t mHostMinTicksPerSecond = 15;
    int32_t mHostMaxSendInterval = 2250;
    int32_t mNetworkAdapter = 0;
    int32_t mPhysicsTimeThreshold = 30;
    int32_t mScreenID = 0;
    int32_t mStartingKeyboardLayout = 0;
    int32_t mSystemRAMSize = 0;
    int32_t mTextureBitDepth = 16;
    int32_t mNumberOfAutoSaves = 10;
    int32_t mAutoSaveInterval = 600000;
    int32_t mLastPostGameStatsPage = 1;
    int32_t mUnitIconBarSeparatorIndex = 0;
    int32_t mClockDisplay = 0;
    int32_t mUnitDefaultBehavior = 5;
    int32_t mRandomSeed = 0;
    bool mMovieMode = false;
    bool mAmbientSounds = true;
    bool mComputerPlayerActive = true;
    bool mAllowScreenshots = true;
    bool mCameraControlFlag = false;
    bool mOnlineRememberPassword = false;
    bool mOnlineAllowBuddyChat = false;
    bool mFullScreenMode = true;
    bool mReverbEnabled = false;
    bool mShowBlood = true;
    bool mMusicEnabled = true;
    bool mRightHandMouseOrientation = true;
    bool mUseAreaEffectOverlays = true;
    bool mUseCandidateWindow = false;
    bool mWorldStartFlag = false;
    bool mSimulationFlag = true;
    bool mTakeJPGScreenshots = false;
    bool mFormBackgroundFlag = false;
    bool mPlayUnitCommandSounds = true;
    bool mPlayUnitSelectionSounds = true;
    bool mRasterizerStartFlag = false;
    bool mGameStateFlag = false;
    bool mUseAdvancedHelp = true;
    bool mUseHighQualitySounds = false;
    bool mFormationMovement = false;
    bool mRenderReflections = false;
    bool mUIManagerFlag = false;
    bool mHUDFlag = true;
    bool mHighResolutionAnimations = false;
    bool mUseDirectInputMouse = false;
    bool mNeedToAutoDetectSettings = false;
    bool mChecksumStartFlag = false;
    bool mUseFixedRandomSeed = false;
    bool mProfileScenarios = false;
    bool mIsBloodAllowed = true;
    bool mWaitForVSync = true;
    // The intro movies play at the first start; later starts skip them
    // unless the player asks for them every time.
    bool mIntroMoviesSeen = false;
    bool mIntroMoviesEveryStart = false;
};

// The live settings: the registry accessor and the record.
class ZVLiveRegistrySettings : public ZVRegistrySettings {
public:
    using ZVRegistrySettings::operator=;
    URegistry mRegistry;
};

// The defaults record (built on its first use).
ZVRegistrySettings& ZVGetDefaultRegistrySettings();
extern ZVLiveRegistrySettings gRegistrySettings;
