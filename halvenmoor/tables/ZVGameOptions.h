#pragma once
// The set-up of one game: per-player entries, the kind of game, the map, the
// epoch range, resources, limits, difficulty, speed and the rule switches.
// Several live at once (the last used ones in the settings, the game in
// progress and the copy it started with). Callers hold mLock's write lock
// around changes of a shared instance and its read lock around reads.

#include <array>
#include <cstdint>

#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVPlayerOptions.h"

class FSFile;
class TSReadWriteLock;

inline constexpr int32_t kzvNoUnitLimit = 80000;
inline constexpr size_t kzvMaxPlayers = 16;

class ZVGameOptions {
public:
    ZVGameOptions();
    ZVGameOptions(const ZVGameOptions& other);
    ~ZVGameOptions();
    // Assignment with validation (see the .cpp); the lock is never copied.
    ZVGameOptions& operator=(const ZVGameOptions& other);

    void ResetToDefaults();
    void SetStartingEpoch(int32_t epoch, bool adjustCivilizations);
    void SetEndingEpoch(int32_t epoch);
    void SetMapType(const UWideString& name);
    void GetMapSizeInTiles(int32_t& width, int32_t& height) const;
    bool GetCampaignScenarioFile(UWideString& file) const;
    // Sets one member by its game-option id (the game-options message).
    void SetOption(int32_t id, int32_t value);

    static size_t GetGameVariantCount();
    static size_t GetStartingResourcesCount();

    long Save(FSFile& file) const;
    long Load(int32_t value1, int32_t value2, FSFile& file);

    TSReadWriteLock* GetLock() const { return mLock; }

    std::array<ZVPlayerOptions, kzvMaxPlayers> mPlayerOptions;
    UWideString mCampaignName;
    UWideString mCampaignScenarioName;
    // The random-map type of the saved game loaded into the lobby (its map
    // type text is the file's name then); empty for any other game. Neither
    // saved nor sent: the host's lobby shows it.
    UWideString mSavedMapType;
    UWideString mMapType;
    UWideString mCampaignScenarioFile;
    UWideString mCampaignPassword;
    TSReadWriteLock* mLock = nullptr;
    int32_t mGameSpeed = 1;
    int32_t mGameKind = 0;
    int32_t mMapSize = 1;
    int32_t mStartingEpoch = 14;
    int32_t mEndingEpoch = 13;
    int32_t mGameVariant = 0;
    int32_t mStartingResources = 0;
    int32_t mUnitLimit = 50;
    int32_t mWondersForVictory = 1;
    int32_t mDifficultyLevel = 0;
    int32_t mDifficultySlider = 0;
    int32_t mCampaignScenarioNumber = 0;
    int32_t mMapTypeStringID = 0;
    bool mVictoryAllowed = true;
    bool mLockTeams = false;
    bool mLockSpeed = false;
    bool mRevealMap = false;
    bool mCheatCodes = false;
    bool mRecordGame = false;
    bool mAllowCustomCivs = false;
    bool mMultiplayer = false;
    bool mScenarioGame = false;
    bool mRuleFlag14 = false;
    bool mRuleFlag15 = false;
    bool mEditorFlag16 = false;
    bool mEditorFlag17 = false;
    bool mRuleFlag18 = false;

private:
    void Construct();
};

// The game options being set up for the next game (the lobby's and the
// single-player screen's), under their own lock.
extern ZVGameOptions gGameOptions;
