/*
 * Loads the program's settings from the registry into one global record, gRegistrySettings, and
 * writes them back. ReadAll goes through small helpers that fetch a value by name, check its type,
 * apply a rule or range and otherwise take the value from a second, default record, often storing
 * that default at once. WriteAll stores the record under the same names, so a name changed on one
 * side has to change on the other. The game options have a registry key of their own and are
 * handled by ReadGameOptions and WriteGameOptions, which the two main methods call.
 * SetDefaultNames has to run before ReadAll for its names to be used.
 */
#include "halvenmoor/tables/ZVRegistrySettings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UEEncryptUWideString.h"
#include "corvane/util/UResourceFile.h"
#include "platform/registry/Registry.h"

// The live record. The helpers below, ReadAll and WriteAll work on this object directly, and its
// mRegistry member carries their reads and writes apart from the type query in HasType.
ZVLiveRegistrySettings gRegistrySettings;

// The reference is not const because SetDefaultNames changes the record. ReadAll takes missing
// values from it, so a change made after ReadAll no longer reaches the values already filled in.
ZVRegistrySettings& ZVGetDefaultRegistrySettings()
{
    // Built on first use: no object of static storage elsewhere depends on
    // the order in which the files' objects are built.
    static ZVRegistrySettings gDefaultRegistrySettings;
    return gDefaultRegistrySettings;
}

namespace {

namespace reg = platform::registry;
using S = ZVRegistrySettings;

constexpr long kUser = kuRegistryCurrentUser;
constexpr long kMachine = kuRegistryLocalMachine;
// Read from the local machine root, unlike the settings, which belong to the current user. ReadAll
// takes the processor speed from it and does not write there.
const char* const kProcessorKey = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// What a missing value does.
enum class Missing { WriteDefault, UseDefault, Keep };

// The stored type of a value, or nothing when it is missing.
bool HasType(long root, const char* key, const char* name, reg::Type wanted)
{
    reg::Type type{};
    size_t size = 0;
    // No buffer is passed, so this asks just for the type and the size. EOVERFLOW therefore still
    // counts as a value that exists; other errors count as missing.
    const int error = reg::QueryValue(static_cast<reg::Root>(static_cast<uint32_t>(root)), key, name, &type,
                                      nullptr, &size);
    if (error != 0 && error != EOVERFLOW) return false;
    if (type != wanted) return false;
    // A number must be exactly four bytes long. For text the size does not matter, so text of zero
    // length is present too.
    return wanted != reg::Type::Dword || size == 4;
}

// A number value: only a 32-bit number counts; anything else is missing.
bool GetNumber(long root, const char* key, const char* name, int32_t& out)
{
    // The type is checked before the value is fetched, so text stored under a number's name is
    // treated as missing. On false, out is left untouched; callers pass uninitialised variables
    // and may read them only after true.
    if (!HasType(root, key, name, reg::Type::Dword)) return false;
    long value = 0;
    if (gRegistrySettings.mRegistry.GetRegistryValue(root, key, name, value) != 0) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Looks under the current user only, with the same contract as GetNumber: a value of another type
// counts as missing, and out changes only on success.
bool GetText(const char* key, const char* name, UWideString& out)
{
    if (!HasType(kUser, key, name, reg::Type::String)) return false;
    UWideString value;
    if (gRegistrySettings.mRegistry.GetRegistryValue(kUser, key, name, value) != 0) return false;
    out = value;
    return true;
}

// Writes under the current user whatever root a value was read from. The returned code is zero on
// success, but most callers here drop it, so one failed write does not stop the rest.
long PutNumber(const char* key, const char* name, int32_t value)
{
    return gRegistrySettings.mRegistry.CreateRegistryValue(kUser, key, name, static_cast<long>(value));
}

long PutText(const char* key, const char* name, const UWideString& value)
{
    return gRegistrySettings.mRegistry.CreateRegistryValue(kUser, key, name, value);
}

// The member times 100, truncated toward zero; a member read from a whole
// percentage (the stored value times 0.01, which a float holds only to its
// nearest) writes that percentage back, so settings do not drift down by one
// at every start.
int32_t ToPercent(float value)
{
    // Worked in double so that the error seen is that of the stored float. A stored 29 is read as
    // 0.29f, which is slightly below 0.29 and gives about 28.9999992 here; plain truncation would
    // write 28.
    const double exact = double(value) * 100.0;
    const double nearest = std::round(exact);
    // The fixed part of the tolerance rules up to 1000 percent and the relative part takes over
    // above that, where a float's own error grows with its size.
    const double tolerance = std::max(1e-3, std::fabs(exact) * 1e-6);
    // 28.9999992 lies within 0.001 of 29 and becomes 29, while 0.297 gives 29.7, which is too far
    // from 30 and is cut to 29.
    const double scaled = std::fabs(exact - nearest) <= tolerance ? nearest : std::trunc(exact);
    // True only for NaN, which compares unequal to itself. It has to be caught before the limits
    // below, since both comparisons are false for NaN and the cast would then be undefined.
    if (!(scaled == scaled)) return 0;
    // The limits come before the cast because converting a double that does not fit an int32_t is
    // undefined. Infinity ends up here as well.
    if (scaled >= double(INT32_MAX)) return INT32_MAX;
    if (scaled <= double(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

// The read helpers: apply the value's rule when it exists, else the default
// (and write the default back in the value's own form when asked).

// A stored value outside low to high reads as the default (and is left as
// it is in the registry).
void ReadInt(const char* name, int32_t S::*member, Missing missing = Missing::WriteDefault,
             int32_t (*rule)(int32_t) = nullptr, const int32_t* fallback = nullptr, int32_t low = INT32_MIN,
             int32_t high = INT32_MAX)
{
    int32_t value;
    if (GetNumber(kUser, kzvSettingsKey, name, value)) {
        // The rule runs before the range test, so a rule can pull a value into range. With
        // ClampBrightness a stored 130 becomes 100 and is accepted.
        if (rule != nullptr) value = rule(value);
        // Out of range means the default and not the nearest limit: a Game Bit Depth of 64 with
        // limits 8 and 32 gives the default depth, not 32. A fallback passed by the caller goes
        // before the default record.
        gRegistrySettings.*member = value >= low && value <= high ? value
                                    : fallback != nullptr        ? *fallback
                                                                 : ZVGetDefaultRegistrySettings().*member;
        return;
    }
    // Keep leaves the member as it was before the call, so its value then comes from construction
    // or from an earlier read.
    if (missing == Missing::Keep) return;
    gRegistrySettings.*member = fallback != nullptr ? *fallback : ZVGetDefaultRegistrySettings().*member;
    // Storing the default makes the value exist from now on. A later change to the default record
    // has no effect on it, because the next read finds the stored number.
    if (missing == Missing::WriteDefault) PutNumber(kzvSettingsKey, name, gRegistrySettings.*member);
}

void ReadPercent(const char* name, float S::*member)
{
    int32_t value;
    if (GetNumber(kUser, kzvSettingsKey, name, value)) {
        // A stored 35 becomes 0.35f. There is no range check, so 250 gives 2.5 and a negative
        // percentage stays negative.
        gRegistrySettings.*member = float(value) * 0.01f;
        return;
    }
    gRegistrySettings.*member = ZVGetDefaultRegistrySettings().*member;
    // Goes through ToPercent so that the registry holds a whole percentage, the same form WriteAll
    // uses and the branch above expects.
    PutNumber(kzvSettingsKey, name, ToPercent(gRegistrySettings.*member));
}

// Flags: the first test is value > 0, the second value = 1.
void ReadFlag(const char* name, bool S::*member, bool positiveTest, Missing missing = Missing::WriteDefault)
{
    int32_t value;
    if (GetNumber(kUser, kzvSettingsKey, name, value)) {
        // The two tests differ for numbers above 1: a stored 2 is true under the positive test and
        // false under the other. Negative numbers are false in both.
        gRegistrySettings.*member = positiveTest ? value > 0 : value == 1;
        return;
    }
    if (missing == Missing::Keep) return;
    gRegistrySettings.*member = ZVGetDefaultRegistrySettings().*member;
    // Written as 1 or 0, which both tests read back as the same flag.
    if (missing == Missing::WriteDefault) PutNumber(kzvSettingsKey, name, gRegistrySettings.*member ? 1 : 0);
}

void ReadString(const char* name, UWideString S::*member, Missing missing = Missing::WriteDefault)
{
    UWideString value;
    // Stored text is taken as it is, without a check of its length or content.
    if (GetText(kzvSettingsKey, name, value)) {
        gRegistrySettings.*member = value;
        return;
    }
    if (missing == Missing::Keep) return;
    gRegistrySettings.*member = ZVGetDefaultRegistrySettings().*member;
    if (missing == Missing::WriteDefault) PutText(kzvSettingsKey, name, gRegistrySettings.*member);
}

void UpperCase(UWideString& text)
{
    std::string bytes = static_cast<const char*>(text);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 are where char is signed. The change is made byte by byte on the narrow form
    // of the text.
    for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    text = bytes.c_str();
}

// The current folder in the program's Windows form ("C:\GAMES\X").
std::string CurrentDirectory()
{
    char buffer[4096];
    // A failure gives an empty path. VolumeEnd then finds nothing, and ReadAll leaves the volume
    // and the install directory as they were.
    if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
    FSFileSpec spec{UWideString(buffer)};
    std::string path = std::string(static_cast<const char*>(spec.GetVolume())) +
                       static_cast<const char*>(spec.GetDirectory()) + static_cast<const char*>(spec.GetFile());
    // A final backslash is dropped from a longer path but kept for a root such as "C:\", three
    // characters long. VolumeEnd searches for that backslash, and without it a root would have no
    // volume part.
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    // Longer paths are cut at 498 characters, without regard to where a folder name ends.
    return path.substr(0, 498);
}

// Index of the backslash that ends the volume part, or npos.
size_t VolumeEnd(const std::string& current)
{
    // A path this short has no volume part followed by a backslash.
    if (current.size() <= 1) return std::string::npos;
    // A path that starts with a backslash is searched from its third character, so the two leading
    // ones of a network path are passed over. "\\SERVER\SHARE" gives 8, the backslash after
    // SERVER, and "C:\GAMES\X" gives 2.
    const size_t start = current[0] == '\\' ? 2 : 0;
    return current.find('\\', start);
}

int32_t ClampBrightness(int32_t v) { return v < 0 ? 0 : v > 100 ? 100 : v; }
// Falls back to 0 instead of the nearest limit: 4 stays 4 and 7 becomes 0.
int32_t ClockRule(int32_t v) { return v < 5 ? v : 0; }
// The accepted numbers are not contiguous, so a range in ReadInt could not express this. A stored
// 3 or 4 becomes 5, as does a negative number.
int32_t BehaviorRule(int32_t v) { return v == 0 || v == 1 || v == 2 || v == 5 ? v : 5; }
int32_t ModelDetailRule(int32_t v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
int32_t ShadowRule(int32_t v) { return v < 0 ? 0 : v > 4 ? 4 : v; }
// The unsigned comparison catches both ends at once: -1 turns into 4294967295, is greater than 100
// and reads as 100, not as 0.
int32_t QualityRule(int32_t v) { return static_cast<uint32_t>(v) > 100u ? 100 : v; }

// These three are passed to ReadInt by address, where a null pointer means the default record's
// value. They therefore have to be objects and not plain literals in the calls.
const int32_t kAutomatchMapPref = 99;
const int32_t kLastMaxPlayers = 8;
const int32_t kUnitIconBarSeparator = 21;

} // namespace

// ---------------------------------------------------------------------------
// The record

ZVRegistrySettings::ZVRegistrySettings() : mRasterizerName("DX8 Direct3D")
{
    // The two factors are derived from a brightness and not set on their own. For 75 the step is
    // 0.5, which gives a gamma of 1.15 and an ambient modifier of 1.
    ComputeBrightnessFactors(75, mGamma, mAmbientIntensityModifier);
}

// Runs the default constructor first because the assignment leaves some members out. Those get
// their default values here and not the source's, so a copy can differ from its source.
ZVRegistrySettings::ZVRegistrySettings(const ZVRegistrySettings& other) : ZVRegistrySettings() { *this = other; }

ZVRegistrySettings::~ZVRegistrySettings() = default;

// Copies member by member, so a new member stays behind until it is added here or named in the
// list of exceptions below.
ZVRegistrySettings& ZVRegistrySettings::operator=(const ZVRegistrySettings& other)
{
    if (this == &other) return *this;
    // Not copied (the destination keeps them): the game options, the three
    // save names, the zoom lock, the last maximum of players, the icon bar
    // separator, the clock display, the rasterizer start flag and the blood
    // and vertical-sync switches.
    mHostGameName = other.mHostGameName;
    mOnlineAccountName = other.mOnlineAccountName;
    mOnlineLastGameCreated = other.mOnlineLastGameCreated;
    mOnlinePassword = other.mOnlinePassword;
    mOnlineLobbyAddress = other.mOnlineLobbyAddress;
    mOnlineLobbyAuthority = other.mOnlineLobbyAuthority;
    mOnlineTitleKey = other.mOnlineTitleKey;
    mOnlineLauncherAddress = other.mOnlineLauncherAddress;
    mPlayerName = other.mPlayerName;
    mMatchMakingGameName = other.mMatchMakingGameName;
    mRasterizerName = other.mRasterizerName;
    mInstalledFromVolume = other.mInstalledFromVolume;
    mInstallDirectory = other.mInstallDirectory;
    mLastGameFile = other.mLastGameFile;
    mLastScenarioFile = other.mLastScenarioFile;
    mMouseSensitivity = other.mMouseSensitivity;
    mSideScrollSpeed = other.mSideScrollSpeed;
    mGrabScrollSpeed = other.mGrabScrollSpeed;
    mSoundVolume = other.mSoundVolume;
    mMusicVolume = other.mMusicVolume;
    mMaxSoundsFraction = other.mMaxSoundsFraction;
    mMovieModeClipPlaneModifier = other.mMovieModeClipPlaneModifier;
    mZoomStyle = other.mZoomStyle;
    mCameraView = other.mCameraView;
    mModelDetail = other.mModelDetail;
    mShadowQuality = other.mShadowQuality;
    mGraphicsQualityLevel = other.mGraphicsQualityLevel;
    mScreenSetupValue = other.mScreenSetupValue;
    mBrightness = other.mBrightness;
    mDifficultyLevel = other.mDifficultyLevel;
    mDifficultySlider = other.mDifficultySlider;
    mProcessorMHz = other.mProcessorMHz;
    mCustomRefreshRate = other.mCustomRefreshRate;
    mGameBitDepth = other.mGameBitDepth;
    mGameWindowHeight = other.mGameWindowHeight;
    mAutomatchMiddleAgeCiv = other.mAutomatchMiddleAgeCiv;
    mAutomatchWorldWarCiv = other.mAutomatchWorldWarCiv;
    mAutomatchGameVariant = other.mAutomatchGameVariant;
    mAutomatchMapPref = other.mAutomatchMapPref;
    mAutomatchEpochPref = other.mAutomatchEpochPref;
    mGameWindowWidth = other.mGameWindowWidth;
    mGraphicsDeviceID = other.mGraphicsDeviceID;
    mGraphicsQuality = other.mGraphicsQuality;
    mHostSendIntervalMargin = other.mHostSendIntervalMargin;
    mHostIntervalStep = other.mHostIntervalStep;
    mHostMaxTicksPerSecond = other.mHostMaxTicksPerSecond;
    mHostMinTicksPerSecond = other.mHostMinTicksPerSecond;
    mHostMaxSendInterval = other.mHostMaxSendInterval;
    mNetworkAdapter = other.mNetworkAdapter;
    mPhysicsTimeThreshold = other.mPhysicsTimeThreshold;
    mScreenID = other.mScreenID;
    mStartingKeyboardLayout = other.mStartingKeyboardLayout;
    mSystemRAMSize = other.mSystemRAMSize;
    mTextureBitDepth = other.mTextureBitDepth;
    mNumberOfAutoSaves = other.mNumberOfAutoSaves;
    mAutoSaveInterval = other.mAutoSaveInterval;
    mLastPostGameStatsPage = other.mLastPostGameStatsPage;
    mUnitDefaultBehavior = other.mUnitDefaultBehavior;
    mRandomSeed = other.mRandomSeed;
    mMovieMode = other.mMovieMode;
    mAmbientSounds = other.mAmbientSounds;
    mComputerPlayerActive = other.mComputerPlayerActive;
    mAllowScreenshots = other.mAllowScreenshots;
    mCameraControlFlag = other.mCameraControlFlag;
    mOnlineRememberPassword = other.mOnlineRememberPassword;
    mOnlineAllowBuddyChat = other.mOnlineAllowBuddyChat;
    mFullScreenMode = other.mFullScreenMode;
    mReverbEnabled = other.mReverbEnabled;
    mShowBlood = other.mShowBlood;
    mIntroMoviesSeen = other.mIntroMoviesSeen;
    mIntroMoviesEveryStart = other.mIntroMoviesEveryStart;
    mMusicEnabled = other.mMusicEnabled;
    mRightHandMouseOrientation = other.mRightHandMouseOrientation;
    mUseAreaEffectOverlays = other.mUseAreaEffectOverlays;
    mUseCandidateWindow = other.mUseCandidateWindow;
    mWorldStartFlag = other.mWorldStartFlag;
    mSimulationFlag = other.mSimulationFlag;
    mTakeJPGScreenshots = other.mTakeJPGScreenshots;
    mFormBackgroundFlag = other.mFormBackgroundFlag;
    mPlayUnitCommandSounds = other.mPlayUnitCommandSounds;
    mPlayUnitSelectionSounds = other.mPlayUnitSelectionSounds;
    mGameStateFlag = other.mGameStateFlag;
    mUseAdvancedHelp = other.mUseAdvancedHelp;
    mUseHighQualitySounds = other.mUseHighQualitySounds;
    mFormationMovement = other.mFormationMovement;
    mRenderReflections = other.mRenderReflections;
    mUIManagerFlag = other.mUIManagerFlag;
    mHUDFlag = other.mHUDFlag;
    mHighResolutionAnimations = other.mHighResolutionAnimations;
    mUseDirectInputMouse = other.mUseDirectInputMouse;
    mNeedToAutoDetectSettings = other.mNeedToAutoDetectSettings;
    mChecksumStartFlag = other.mChecksumStartFlag;
    mUseFixedRandomSeed = other.mUseFixedRandomSeed;
    mProfileScenarios = other.mProfileScenarios;
    // The factors are worked out again from the brightness just copied, so this has to follow the
    // assignments. The cast turns a negative brightness into a very large number, which counts as
    // 100.
    ComputeBrightnessFactors(static_cast<uint32_t>(mBrightness), mGamma, mAmbientIntensityModifier);
    return *this;
}

// Two straight lines that meet at 50, where gamma is 1.1 and the ambient modifier 1. Below 50 both
// fall, down to 1.0 and 0.654321 at brightness 0; above 50 only gamma changes, up to 1.2 at 100.
void ZVRegistrySettings::ComputeBrightnessFactors(uint32_t brightness, float& gamma, float& ambientModifier)
{
    const int32_t b = brightness > 100 ? 100 : static_cast<int32_t>(brightness);
    if (b <= 50) {
        // Here t runs from 1 at brightness 0 to 0 at 50. Brightness 25 gives t = 0.5, a gamma of
        // 1.05 and an ambient modifier of about 0.827.
        const float t = float(b - 50) * -0.02f;
        gamma = 1.1f * (1.0f - t) + 1.0f * t;
        ambientModifier = 1.0f * (1.0f - t) + 0.654321f * t;
    } else {
        const float t = float(b - 50) * 0.02f;
        gamma = 1.1f * (1.0f - t) + 1.2f * t;
        ambientModifier = 1.0f;
    }
}

// Keeps the brightness and its two factors in step; setting mBrightness directly leaves the
// factors at their old values. The parameter is unsigned, so a negative argument arrives as a
// large number and gives 100.
void ZVRegistrySettings::SetBrightness(uint32_t brightness)
{
    mBrightness = brightness > 100 ? 100 : static_cast<int32_t>(brightness);
    ComputeBrightnessFactors(static_cast<uint32_t>(mBrightness), mGamma, mAmbientIntensityModifier);
}

// Derives the level from mGraphicsQuality and has to be called again after that changes: 0 to 4
// gives level 0, 5 to 74 level 1, and 75 or more level 2.
void ZVRegistrySettings::UpdateGraphicsQualityLevel()
{
    mGraphicsQualityLevel = mGraphicsQuality < 5 ? 0 : mGraphicsQuality < 75 ? 1 : 2;
}

// Without stencil support, qualities 2 to 4 come out as 1, while 0 and 1 stay. The stored setting
// is not changed, so the chosen quality returns once stencil support is there.
int32_t ZVRegistrySettings::GetEffectiveShadowQuality(bool canStencil) const
{
    return !canStencil && mShadowQuality > 1 ? 1 : mShadowQuality;
}

// "C:\GAMES\X" gives "C:", without the backslash. A null pointer is handled as an empty path, and
// on false the output text keeps its earlier content.
bool ZVRegistrySettings::GetVolumeFromDirectory(const char* current, UWideString& volume)
{
    const std::string path = current != nullptr ? current : "";
    const size_t end = VolumeEnd(path);
    if (end == std::string::npos) return false;
    volume = path.substr(0, end).c_str();
    return true;
}

// Returns the rest of the path from the backslash that GetVolumeFromDirectory leaves out, with one
// added at the end: "C:\GAMES\X" gives "\GAMES\X\". Volume and directory can therefore be joined
// without a separator.
bool ZVRegistrySettings::GetInstallDirectoryFromDirectory(const char* current, UWideString& directory)
{
    const std::string path = current != nullptr ? current : "";
    const size_t end = VolumeEnd(path);
    if (end == std::string::npos) return false;
    directory = (path.substr(end) + "\\").c_str();
    return true;
}

// Puts the names into the default record, not the live one, and so affects only values ReadAll
// finds missing. One resource string serves four name fields, and another the title of the last
// created game.
void ZVRegistrySettings::SetDefaultNames(const UResourceFile* resources)
{
    UWideString name("Player");
    UWideString title("Velmora Game");
    UWideString text;
    // GetString returns zero on success. Without resources, or when a string cannot be fetched,
    // the built-in English text stays.
    if (resources != nullptr && resources->GetString(kzvDefaultNameString, text) == 0) name = text;
    if (resources != nullptr && resources->GetString(kzvDefaultGameTitleString, text) == 0) title = text;
    ZVGetDefaultRegistrySettings().mHostGameName = name;
    ZVGetDefaultRegistrySettings().mPlayerName = name;
    ZVGetDefaultRegistrySettings().mOnlineAccountName = name;
    ZVGetDefaultRegistrySettings().mMatchMakingGameName = name;
    ZVGetDefaultRegistrySettings().mOnlineLastGameCreated = title;
    ZVGetDefaultRegistrySettings().mOnlinePassword = "";
}

// Fills gRegistrySettings, whatever object it is called for. Values that are missing are mostly
// written back at once with their defaults, so after a first run the registry holds a nearly full
// set.
long ZVRegistrySettings::ReadAll()
{
    ZVLiveRegistrySettings& s = gRegistrySettings;
    const ZVRegistrySettings& d = ZVGetDefaultRegistrySettings();
    URegistry& registry = s.mRegistry;

    // The install markers of the machine.
    registry.CreateRegistryKey(kMachine, kzvSettingsKey);
    int32_t marker;
    // Only the presence of the number counts; its value is not used. Results for the machine root
    // are ignored, so a user who may not write there still gets the settings.
    if (!GetNumber(kMachine, kzvSettingsKey, "Velmora", marker))
        registry.CreateRegistryValue(kMachine, kzvSettingsKey, "Velmora", 1L);
    if (!HasType(kMachine, kzvSettingsKey, "Velmora XQJR Install", reg::Type::String))
        registry.CreateRegistryValue(kMachine, kzvSettingsKey, "Velmora XQJR Install", UWideString(""));

    // Both user keys are created before the reads, since the helpers write defaults below them
    // while reading.
    registry.CreateRegistryKey(kUser, kzvSettingsKey);
    registry.CreateRegistryKey(kUser, kzvGameOptionsKey);

    ReadString("Rasterizer Name", &S::mRasterizerName);
    ReadPercent("Side Scroll Speed", &S::mSideScrollSpeed);
    ReadInt("Brightness", &S::mBrightness, Missing::WriteDefault, ClampBrightness);
    // Has to follow the brightness read. The rule has already brought the number into 0 to 100, so
    // a stored -5 counts as 0 here and does not turn into 100 through the unsigned cast.
    ComputeBrightnessFactors(static_cast<uint32_t>(s.mBrightness), s.mGamma, s.mAmbientIntensityModifier);
    ReadInt("ClockDisplay", &S::mClockDisplay, Missing::WriteDefault, ClockRule);
    ReadPercent("Grab Scroll Speed", &S::mGrabScrollSpeed);
    // Not a registry value: each read sets it back to the default, and WriteAll does not store it.
    s.mScreenSetupValue = d.mScreenSetupValue;
    ReadInt("Game Bit Depth", &S::mGameBitDepth, Missing::WriteDefault, nullptr, nullptr, 8, 32);
    ReadInt("Network Adapter", &S::mNetworkAdapter);
    ReadInt("Game Window Height", &S::mGameWindowHeight, Missing::WriteDefault, nullptr, nullptr, 1, 16384);
    ReadInt("Game Window Width", &S::mGameWindowWidth, Missing::WriteDefault, nullptr, nullptr, 1, 16384);
    ReadInt("Custom Refresh Rate", &S::mCustomRefreshRate, Missing::WriteDefault, nullptr, nullptr, 0, 1000);
    // A missing Screen ID changes nothing and is not created. WriteAll does not write it either,
    // so an existing value stays as it is in the registry.
    ReadInt("Screen ID", &S::mScreenID, Missing::Keep);
    ReadInt("Texture Bit Depth", &S::mTextureBitDepth, Missing::WriteDefault, nullptr, nullptr, 8, 32);
    ReadFlag("Use Advanced Help", &S::mUseAdvancedHelp, true);
    ReadFlag("High Resolution Animations", &S::mHighResolutionAnimations, true);
    ReadFlag("Use Direct Input To Update Mouse", &S::mUseDirectInputMouse, true);
    // With UseDefault a missing value is taken from the default record but not stored, and
    // WriteAll has no entry for this flag.
    ReadFlag("Full Screen Mode", &S::mFullScreenMode, false, Missing::UseDefault);

    // Fetched once and used as the source for both the volume and the directory when those are
    // missing.
    const std::string current = CurrentDirectory();
    {
        UWideString value;
        if (GetText(kzvSettingsKey, "Installed From Volume", value))
            s.mInstalledFromVolume = value;
        else
            GetVolumeFromDirectory(current.c_str(), s.mInstalledFromVolume);
        // Applies to stored and derived text alike. The volume is not written back, so when it is
        // missing it is worked out again from the current folder at the next read.
        UpperCase(s.mInstalledFromVolume);
        if (GetText(kzvSettingsKey, "Install Directory", value))
            s.mInstallDirectory = value;
        else
            GetInstallDirectoryFromDirectory(current.c_str(), s.mInstallDirectory);
        UpperCase(s.mInstallDirectory);
        // Written back in every case, so the registry holds the upper-case form even when the
        // value was there in another case.
        PutText(kzvSettingsKey, "Install Directory", s.mInstallDirectory);
    }

    ReadString("Player Name", &S::mPlayerName);
    ReadString("Host Game Name", &S::mHostGameName);
    ReadString("GameSpy Account Name", &S::mOnlineAccountName);
    ReadString("Online Lobby Address", &S::mOnlineLobbyAddress);
    ReadString("Online Lobby Authority", &S::mOnlineLobbyAuthority);
    ReadString("Online Title Key", &S::mOnlineTitleKey);
    ReadString("Online Launcher Address", &S::mOnlineLauncherAddress);
    ReadInt("GameSpy Automatch Middle Age Civ", &S::mAutomatchMiddleAgeCiv);
    ReadInt("GameSpy Automatch World War Civ", &S::mAutomatchWorldWarCiv);
    ReadInt("GameSpy Automatch Game Variant", &S::mAutomatchGameVariant);
    // A missing preference becomes 99 and not the default record's value. The maximum of players
    // below gets its 8 in the same way.
    ReadInt("GameSpy Automatch Map Pref", &S::mAutomatchMapPref, Missing::WriteDefault, nullptr, &kAutomatchMapPref);
    ReadInt("GameSpy Automatch Epoch Pref", &S::mAutomatchEpochPref);
    ReadString("GameSpy Last Game Created", &S::mOnlineLastGameCreated);
    ReadInt("GameSpy Last Max Players", &S::mOnlineLastMaxPlayers, Missing::WriteDefault, nullptr, &kLastMaxPlayers);
    {
        UWideString scrambled;
        // The password is stored scrambled. Missing and empty text are handled alike, by the
        // default password and an empty stored value.
        if (GetText(kzvSettingsKey, "GameSpy Password", scrambled) && scrambled.GetLength() > 0) {
            UWideString plain;
            // When the text cannot be turned back, the live password keeps its earlier value and
            // the stored text is left alone.
            if (UEDecryptUWideString(scrambled, plain)) s.mOnlinePassword = plain;
        } else {
            s.mOnlinePassword = d.mOnlinePassword;
            PutText(kzvSettingsKey, "GameSpy Password", UWideString(""));
        }
    }
    ReadFlag("GameSpy Remember Password", &S::mOnlineRememberPassword, false);
    ReadFlag("GameSpy Allow Buddy Chat", &S::mOnlineAllowBuddyChat, false);
    ReadString("Match Making Game Name", &S::mMatchMakingGameName);
    ReadString("Last Quick Save", &S::mLastQuickSave);
    ReadString("Last Auto Save", &S::mLastAutoSave);
    ReadString("Load Game Name", &S::mLoadGameName, Missing::Keep);
    ReadPercent("Music Volume", &S::mMusicVolume);
    ReadPercent("Sound Volume", &S::mSoundVolume);
    ReadFlag("Reverb Enabled", &S::mReverbEnabled, false);
    s.mComputerPlayerActive = true;
    // Only a lower limit is given, so a negative interval reads as the default and there is no
    // upper bound short of INT32_MAX.
    ReadInt("AutoSave In Milliseconds", &S::mAutoSaveInterval, Missing::WriteDefault, nullptr, nullptr, 0);
    ReadFlag("Ambient Sounds", &S::mAmbientSounds, false);
    ReadInt("Number Of AutoSaves", &S::mNumberOfAutoSaves, Missing::WriteDefault, nullptr, nullptr, 0, 1000);
    // The host timing values and the physics threshold come from the default record at each read;
    // the registry has no say in them.
    s.mHostSendIntervalMargin = d.mHostSendIntervalMargin;
    s.mHostIntervalStep = d.mHostIntervalStep;
    s.mHostMaxTicksPerSecond = d.mHostMaxTicksPerSecond;
    s.mHostMinTicksPerSecond = d.mHostMinTicksPerSecond;
    s.mHostMaxSendInterval = d.mHostMaxSendInterval;
    s.mPhysicsTimeThreshold = d.mPhysicsTimeThreshold;
    ReadFlag("UseAreaEffectOverlays", &S::mUseAreaEffectOverlays, false);
    s.mWorldStartFlag = false;
    ReadFlag("UseCandidateWindow", &S::mUseCandidateWindow, false);
    ReadString("Last Game File", &S::mLastGameFile);
    ReadString("Last Scenario File", &S::mLastScenarioFile);
    ReadFlag("Show Blood", &S::mShowBlood, false);
    ReadFlag("Intro Movies Seen", &S::mIntroMoviesSeen, false);
    ReadFlag("Intro Movies Every Start", &S::mIntroMoviesEveryStart, false);
    ReadFlag("Need To Auto-Detect Settings", &S::mNeedToAutoDetectSettings, false);
    ReadInt("Graphics Device ID", &S::mGraphicsDeviceID);
    ReadInt("System RAM Size", &S::mSystemRAMSize);
    {
        int32_t mhz;
        // Measured by the system and kept under the machine root, so it is read afresh each time
        // and never written back. When it is missing, the default speed is used.
        s.mProcessorMHz = GetNumber(kMachine, kProcessorKey, "~MHz", mhz) ? mhz : d.mProcessorMHz;
    }
    ReadFlag("Allow Screenshots", &S::mAllowScreenshots, false);
    ReadFlag("Right Hand Mouse Orientation", &S::mRightHandMouseOrientation, false);
    ReadFlag("Music Enabled", &S::mMusicEnabled, false);
    ReadPercent("Max Number Of Sounds (percent)", &S::mMaxSoundsFraction);
    ReadInt("ZoomStyle", &S::mZoomStyle);
    ReadInt("Camera View", &S::mCameraView);
    ReadInt("Unit Default Behavior", &S::mUnitDefaultBehavior, Missing::WriteDefault, BehaviorRule);
    ReadInt("Starting Keyboard Layout", &S::mStartingKeyboardLayout, Missing::UseDefault);
    ReadInt("Model Detail", &S::mModelDetail, Missing::WriteDefault, ModelDetailRule);
    ReadPercent("Zoom Lock", &S::mZoomLock);
    ReadInt("Shadow Quality", &S::mShadowQuality, Missing::WriteDefault, ShadowRule);
    ReadFlag("Render Reflections", &S::mRenderReflections, false);
    s.mCameraControlFlag = false;
    s.mSimulationFlag = false;
    ReadFlag("Profile Scenarios", &S::mProfileScenarios, false, Missing::UseDefault);
    ReadFlag("Take JPG Screenshots", &S::mTakeJPGScreenshots, false);
    ReadFlag("Play Unit Command Sounds", &S::mPlayUnitCommandSounds, false);
    ReadFlag("Play Unit Selection Sounds", &S::mPlayUnitSelectionSounds, false);
    ReadInt("Last Open Post Game Stats Page", &S::mLastPostGameStatsPage);
    // Also sets members outside the game options: the difficulty level and slider and the
    // formation movement flag of the live record.
    ReadGameOptions();
    ReadInt("Graphics Quality", &S::mGraphicsQuality, Missing::WriteDefault, QualityRule);
    // Must come after the quality has been read, because the level is derived from it.
    s.UpdateGraphicsQualityLevel();
    // These start from fixed values at each read, so whatever was set during an earlier run or
    // before this call is lost.
    s.mUIManagerFlag = false;
    s.mUseFixedRandomSeed = false;
    s.mGameStateFlag = false;
    s.mRandomSeed = 0;
    // The spelling of this name is part of the stored form. WriteGameOptions uses the same one,
    // and correcting only one of the two would lose the stored index.
    ReadInt("Unit Icon Bar Seperator Index", &S::mUnitIconBarSeparatorIndex, Missing::WriteDefault, nullptr,
            &kUnitIconBarSeparator);
    ReadFlag("Use High Quality Sounds", &S::mUseHighQualitySounds, false);
    ReadFlag("Movie Mode", &S::mMovieMode, false);
    ReadPercent("Movie Mode Clip Plane Modifier", &S::mMovieModeClipPlaneModifier);
    ReadFlag("Is Blood Allowed", &S::mIsBloodAllowed, false);
    ReadFlag("Wait for VSync", &S::mWaitForVSync, false);

    // The version text is removed and written anew at each read. The code of that last write is
    // all the caller gets; failures of the reads and writes above do not show in it.
    registry.DeleteRegistryValue(kUser, kzvSettingsKey, "Version Number");
    return PutText(kzvSettingsKey, "Version Number", UWideString(kzvVersionText));
}

// Works like ReadAll but on the game options key, with the defaults given in the calls instead of
// taken from the default record. It returns 0 even when a write has failed.
long ZVRegistrySettings::ReadGameOptions()
{
    ZVLiveRegistrySettings& s = gRegistrySettings;
    ZVGameOptions& o = s.mGameOptions;
    const char* key = kzvGameOptionsKey;
    // A stored value outside low to high reads as the default.
    auto number = [key](const char* name, int32_t fallback, int32_t low = INT32_MIN, int32_t high = INT32_MAX) {
        int32_t value;
        // A Map Size of 7 lies outside 0 to 4 and reads as 1, while the registry keeps the 7 until
        // WriteGameOptions next stores the option.
        if (GetNumber(kUser, key, name, value)) return value >= low && value <= high ? value : fallback;
        PutNumber(key, name, fallback);
        return fallback;
    };
    // Reads through number, so a missing flag is stored as 1 or 0. Only exactly 1 is true; a
    // stored 2 is false whatever the fallback.
    auto flag = [&number](const char* name, bool fallback) { return number(name, fallback ? 1 : 0) == 1; };

    o.mMapSize = number("Map Size", 1, 0, 4);
    {
        UWideString type;
        if (!GetText(key, "Map Type", type)) {
            type = "Random";
            PutText(key, "Map Type", type);
        }
        o.SetMapType(type);
    }
    o.mStartingResources = number("Starting Resources", 5, 0);
    // The epochs are given no range here, so the two setters receive the stored numbers unchanged.
    o.SetStartingEpoch(number("Starting Epoch", 5), false);
    o.SetEndingEpoch(number("Ending Epoch", 9));
    // A limit of 0 or less, or one above kzvNoUnitLimit, becomes 500.
    o.mUnitLimit = number("Game Unit Limit", 500, 1, kzvNoUnitLimit);
    o.mWondersForVictory = number("Wonders For Victory", 3, 0);
    o.mGameVariant = number("Game Variant", 2, 0);
    o.mDifficultyLevel = number("Difficulty Level", 1, 0, 2);
    // The difficulty is held twice, in the options and in the settings record. WriteGameOptions
    // stores the options' copy, so a change made only to the other one does not reach the
    // registry.
    s.mDifficultyLevel = o.mDifficultyLevel;
    {
        int32_t slider = number("Difficulty Slider", 3);
        // Clamped to the nearest end, unlike the ranges above: a stored 15 becomes 10 and not the
        // fallback of 3.
        slider = slider < 0 ? 0 : slider > 10 ? 10 : slider;
        o.mDifficultySlider = slider;
        s.mDifficultySlider = slider;
    }
    o.mGameSpeed = number("Game Speed", 1, 0, 3);
    o.mRecordGame = flag("Record Game", false);
    o.mRevealMap = flag("Reveal Map", false);
    // Stored beside the game options but held in the settings record, which is why
    // WriteGameOptions takes it from there too.
    s.mFormationMovement = flag("Formation Movement", false);
    o.mAllowCustomCivs = flag("Allow Custom Civs", true);
    o.mLockTeams = flag("Lock Teams", false);
    o.mLockSpeed = flag("Lock Speed", false);
    o.mCheatCodes = flag("Cheat Codes", true);
    // Has no registry value and is switched on at each read.
    o.mVictoryAllowed = true;
    return 0;
}

// Stores gRegistrySettings as it stands, without the rules and ranges ReadAll applies, so a number
// out of range is written and only replaced when read again. Screen ID, Full Screen Mode, Movie
// Mode and a few other values that ReadAll reads are not written.
long ZVRegistrySettings::WriteAll()
{
    ZVLiveRegistrySettings& s = gRegistrySettings;
    s.mRegistry.CreateRegistryKey(kUser, kzvSettingsKey);
    const char* key = kzvSettingsKey;
    auto flag = [key](const char* name, bool value) { PutNumber(key, name, value ? 1 : 0); };
    // The last argument is a lower limit in percent. INT32_MIN, used for the volumes among others,
    // means no limit.
    auto percent = [key](const char* name, float value, int32_t atLeast) {
        const int32_t stored = ToPercent(value);
        PutNumber(key, name, stored < atLeast ? atLeast : stored);
    };

    PutText(key, "Rasterizer Name", s.mRasterizerName);
    // The limit of 1 keeps the scroll speeds from being stored as zero or less: a speed of 0.004
    // gives 0 in ToPercent and is written as 1.
    percent("Side Scroll Speed", s.mSideScrollSpeed, 1);
    PutNumber(key, "Brightness", s.mBrightness);
    PutNumber(key, "ClockDisplay", s.mClockDisplay);
    percent("Grab Scroll Speed", s.mGrabScrollSpeed, 1);
    PutNumber(key, "Game Bit Depth", s.mGameBitDepth);
    PutNumber(key, "Network Adapter", s.mNetworkAdapter);
    PutNumber(key, "Game Window Height", s.mGameWindowHeight);
    PutNumber(key, "Game Window Width", s.mGameWindowWidth);
    PutNumber(key, "Custom Refresh Rate", s.mCustomRefreshRate);
    PutNumber(key, "Texture Bit Depth", s.mTextureBitDepth);
    flag("Use Advanced Help", s.mUseAdvancedHelp);
    flag("High Resolution Animations", s.mHighResolutionAnimations);
    flag("Use Direct Input To Update Mouse", s.mUseDirectInputMouse);
    PutText(key, "Install Directory", s.mInstallDirectory);
    PutText(key, "Player Name", s.mPlayerName);
    PutText(key, "Host Game Name", s.mHostGameName);
    PutText(key, "GameSpy Account Name", s.mOnlineAccountName);
    PutText(key, "Online Lobby Address", s.mOnlineLobbyAddress);
    PutText(key, "Online Lobby Authority", s.mOnlineLobbyAuthority);
    PutText(key, "Online Title Key", s.mOnlineTitleKey);
    PutText(key, "Online Launcher Address", s.mOnlineLauncherAddress);
    PutNumber(key, "GameSpy Automatch Middle Age Civ", s.mAutomatchMiddleAgeCiv);
    PutNumber(key, "GameSpy Automatch World War Civ", s.mAutomatchWorldWarCiv);
    PutNumber(key, "GameSpy Automatch Game Variant", s.mAutomatchGameVariant);
    PutNumber(key, "GameSpy Automatch Map Pref", s.mAutomatchMapPref);
    PutNumber(key, "GameSpy Automatch Epoch Pref", s.mAutomatchEpochPref);
    PutText(key, "GameSpy Last Game Created", s.mOnlineLastGameCreated);
    PutNumber(key, "GameSpy Last Max Players", s.mOnlineLastMaxPlayers);
    {
        UWideString scrambled;
        // An empty password is not scrambled but written as empty text, which ReadAll takes to
        // mean that there is none.
        if (s.mOnlinePassword.GetLength() > 0) UEEncryptUWideString(s.mOnlinePassword, scrambled);
        PutText(key, "GameSpy Password", scrambled);
    }
    flag("GameSpy Remember Password", s.mOnlineRememberPassword);
    flag("GameSpy Allow Buddy Chat", s.mOnlineAllowBuddyChat);
    PutText(key, "Match Making Game Name", s.mMatchMakingGameName);
    PutText(key, "Last Quick Save", s.mLastQuickSave);
    PutText(key, "Last Auto Save", s.mLastAutoSave);
    percent("Music Volume", s.mMusicVolume, INT32_MIN);
    percent("Sound Volume", s.mSoundVolume, INT32_MIN);
    flag("Reverb Enabled", s.mReverbEnabled);
    PutNumber(key, "AutoSave In Milliseconds", s.mAutoSaveInterval);
    flag("Ambient Sounds", s.mAmbientSounds);
    PutNumber(key, "Number Of AutoSaves", s.mNumberOfAutoSaves);
    flag("UseAreaEffectOverlays", s.mUseAreaEffectOverlays);
    PutText(key, "Last Game File", s.mLastGameFile);
    PutText(key, "Last Scenario File", s.mLastScenarioFile);
    flag("Show Blood", s.mShowBlood);
    flag("Intro Movies Seen", s.mIntroMoviesSeen);
    flag("Intro Movies Every Start", s.mIntroMoviesEveryStart);
    flag("Need To Auto-Detect Settings", s.mNeedToAutoDetectSettings);
    PutNumber(key, "Graphics Device ID", s.mGraphicsDeviceID);
    PutNumber(key, "System RAM Size", s.mSystemRAMSize);
    flag("Allow Screenshots", s.mAllowScreenshots);
    flag("Right Hand Mouse Orientation", s.mRightHandMouseOrientation);
    flag("Music Enabled", s.mMusicEnabled);
    percent("Max Number Of Sounds (percent)", s.mMaxSoundsFraction, INT32_MIN);
    PutNumber(key, "ZoomStyle", s.mZoomStyle);
    PutNumber(key, "Camera View", s.mCameraView);
    PutNumber(key, "Unit Default Behavior", s.mUnitDefaultBehavior);
    PutNumber(key, "Model Detail", s.mModelDetail);
    percent("Zoom Lock", s.mZoomLock, INT32_MIN);
    PutNumber(key, "Shadow Quality", s.mShadowQuality);
    flag("Render Reflections", s.mRenderReflections);
    flag("Take JPG Screenshots", s.mTakeJPGScreenshots);
    flag("Play Unit Command Sounds", s.mPlayUnitCommandSounds);
    flag("Play Unit Selection Sounds", s.mPlayUnitSelectionSounds);
    PutNumber(key, "Last Open Post Game Stats Page", s.mLastPostGameStatsPage);
    PutNumber(key, "Graphics Quality", s.mGraphicsQuality);
    flag("Use High Quality Sounds", s.mUseHighQualitySounds);
    percent("Movie Mode Clip Plane Modifier", s.mMovieModeClipPlaneModifier, INT32_MIN);
    // Cleared in the live record as well as in ReadAll; it is not a stored value.
    s.mWorldStartFlag = false;
    // The game options go last, and their result is the only one returned, so a failed write
    // further up goes unreported.
    return WriteGameOptions();
}

// Writes the live game options under their own key, with the names ReadGameOptions looks for, and
// creates the key first so that it also works when called alone.
long ZVRegistrySettings::WriteGameOptions()
{
    ZVLiveRegistrySettings& s = gRegistrySettings;
    const ZVGameOptions& o = s.mGameOptions;
    const char* key = kzvGameOptionsKey;
    s.mRegistry.CreateRegistryKey(kUser, key);
    PutNumber(key, "Map Size", o.mMapSize);
    PutText(key, "Map Type", o.mMapType);
    PutNumber(key, "Starting Resources", o.mStartingResources);
    PutNumber(key, "Starting Epoch", o.mStartingEpoch);
    PutNumber(key, "Ending Epoch", o.mEndingEpoch);
    PutNumber(key, "Game Unit Limit", o.mUnitLimit);
    PutNumber(key, "Wonders For Victory", o.mWondersForVictory);
    PutNumber(key, "Game Variant", o.mGameVariant);
    PutNumber(key, "Difficulty Level", o.mDifficultyLevel);
    PutNumber(key, "Difficulty Slider", o.mDifficultySlider);
    PutNumber(key, "Game Speed", o.mGameSpeed);
    // Flags are stored as exactly 1 or 0, because the reading side accepts only 1 as true.
    PutNumber(key, "Record Game", o.mRecordGame ? 1 : 0);
    PutNumber(key, "Reveal Map", o.mRevealMap ? 1 : 0);
    PutNumber(key, "Allow Custom Civs", o.mAllowCustomCivs ? 1 : 0);
    PutNumber(key, "Lock Teams", o.mLockTeams ? 1 : 0);
    PutNumber(key, "Lock Speed", o.mLockSpeed ? 1 : 0);
    PutNumber(key, "Cheat Codes", o.mCheatCodes ? 1 : 0);
    PutNumber(key, "Formation Movement", s.mFormationMovement ? 1 : 0);
    // This one goes to the general settings key, where ReadAll looks for it. Being the last write,
    // its code becomes the result of WriteAll and SetGameOptionsAndWriteAll too.
    return PutNumber(kzvSettingsKey, "Unit Icon Bar Seperator Index", s.mUnitIconBarSeparatorIndex);
}

long ZVRegistrySettings::SetGameOptionsAndWriteAll(const ZVGameOptions& options)
{
    // Options of any other kind do not replace the live ones, but the write below still takes
    // place and then stores the options already held.
    if (options.mGameKind == 0) gRegistrySettings.mGameOptions = options;
    return WriteAll();
}
