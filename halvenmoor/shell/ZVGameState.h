#pragma once
// The staging object in which a game is assembled before the world takes it
// over: the options it starts with, the players, the map and the managers of
// one game. A saved game is read into it too (the loaded-game slots below);
// the world then adopts what it holds and the state lets go of it
// (ReleaseManagers). The one instance is gGameState. Callers hold its write
// lock while they fill it.

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/thread/TSLockable.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/shell/ZVGameOptions.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVVoting.h"

class FSFileSpec;
class FSRestorable;
class URandomIntegers;
class RTSPlayer;
class ZVEffectManager;
class ZVEnvironmentManager;
class ZVFXManager;
class ZVMap;
class ZVPCalamityHelper;
class ZVScenarioManager;
class ZVTerrainEffectManager;
class ZVZoneManager;

// The loose world values a saved game carries (their meaning is the
// world's; the save keeps their order and widths).
struct ZVSavedWorldValues {
    uint32_t mValueA = 0;
    float mFloatB = 0.0f;
    float mFloatC = 0.0f;
    uint8_t mFlagD = 0;
    float mFloatE = 0.0f;
    uint32_t mValueF = 0;
    float mFloatG = 0.0f;
    uint8_t mOptionBytes[5] = {1, 1, 1, 1, 1};
    uint8_t mCheatsEnabled = 1;
    uint32_t mValueH = 0;
    uint16_t mValueI = 0;
    float mFloatL = 1.0f;
};

// One entry of the world's point map: a value and a list of pairs.
struct ZVPointMapEntry {
    uint32_t mValue = 0;
    std::vector<std::pair<uint32_t, uint32_t>> mPairs;
};
using ZVPointMap = std::map<std::pair<int32_t, int32_t>, ZVPointMapEntry>;

class ZVGameState : public TSLockable {
public:
    struct PendingAction {
        FSRestorable* mObject;
        bool mOwned;
    };

    ZVGameState();
    ~ZVGameState() override;

    // The loaded-game slots back to their defaults (the objects held are
    // neither deleted nor released: Clear does that).
    void ResetValues();
    // Deletes the map, every manager, the players and the owned pending
    // actions, then ResetValues and ReleaseManagers.
    void Clear();
    // Forgets the map, the managers and the players without deleting them:
    // the world holds them now.
    void ReleaseManagers();
    // Each pending object's RepairPointers with the saved version, the owned
    // ones deleted afterwards; the list is emptied. The first failing
    // repair's result (the rest still run).
    long RunPendingActions();

    // Each replaces (and deletes) the object held before, unless the same.
    void SetMap(ZVMap* map);
    void SetScenarioManager(ZVScenarioManager* manager);
    void SetEffectManager(ZVEffectManager* manager);
    void SetEnvironmentManager(ZVEnvironmentManager* manager);
    void SetZoneManager(ZVZoneManager* manager);
    void SetTerrainEffectManager(ZVTerrainEffectManager* manager);
    void SetFXManager(ZVFXManager* manager);
    void SetCalamityHelper(ZVPCalamityHelper* helper);
    void AddPendingAction(FSRestorable* object, bool owned) { mPendingActions.push_back({object, owned}); }

    // Assembles a game from the options (see the .cpp): true, or false with
    // the text to show in error (what was made so far stays for Clear).
    bool StartGame(const ZVGameOptions& options, UWideString& error);
    // A recorded game's start: its starting state, its players controlled
    // from the recorded slots (false with the text when it cannot start).
    bool StartRecordedGame(FSFileSpec& file, UWideString& error);
    // Gives every entry on team 5 (random) a team 1 to 4.
    static void AssignRandomTeams(ZVGameOptions& options, URandomIntegers& random);
    // Gives random civilisations for the epoch; false when the epoch offers
    // none to draw from.
    static bool AssignRandomCivilizations(int32_t epoch, URandomIntegers& random, ZVGameOptions& options);

    uint32_t GetPlayerCount() const { return static_cast<uint32_t>(mPlayers.size()); }
    RTSPlayer* GetPlayer(uint32_t index) const { return index < mPlayers.size() ? mPlayers[index] : nullptr; }

    ZVGameOptions mGameOptions;
    GE3DPoint mMapCentre;
    ESChecksum mFileChecksum{true};
    std::vector<RTSPlayer*> mPlayers;           // owned until released
    std::vector<RTSPlayer*> mExtraPlayers;      // owned until released
    std::vector<PendingAction> mPendingActions;
    ZVMap* mMap = nullptr;
    ZVScenarioManager* mScenarioManager = nullptr;
    ZVEnvironmentManager* mEnvironmentManager = nullptr;
    ZVZoneManager* mZoneManager = nullptr;
    ZVTerrainEffectManager* mTerrainEffectManager = nullptr;
    ZVEffectManager* mEffectManager = nullptr;
    ZVFXManager* mFXManager = nullptr;
    ZVPCalamityHelper* mCalamityHelper = nullptr;
    uint32_t mLocalPlayer = 0;
    uint32_t mPlayerCount = 3;
    float mGameSpeedFactor = 1.0f;

    // What a saved game put here.
    uint32_t mSavedMajor = 0;
    uint32_t mSavedMinor = 0;
    // The game's random seed (a new game's, or the saved one).
    uint32_t mRandomMapSeed = 0;
    GE3DPoint mCameraPoint;
    std::vector<ZVTeam> mTeams;
    ZVVoting mVoting;
    ZVSavedWorldValues mWorldValues;
    std::set<std::pair<uint32_t, uint32_t>> mPairSet;
    ZVPointMap mPointMap;
    // The world's units in list order (ids; empty from older saves).
    std::vector<uint32_t> mWorldUnitOrder;
    // A loaded game's forests' next times for creatures.
    std::vector<ZVAIForestTime> mForestTimes;
    std::vector<uint32_t> mChunkIds;
    uint8_t mSharedLoad = 0;
    uint8_t mLoadSucceeded = 0;
    uint8_t mWorldValuesApplied = 0;
    // The civilisation each player of mPlayers was given (by index).
    std::vector<int32_t> mPlayerCivilizations;
    int32_t mStartEpoch = 0;
    uint8_t mRevealMapFlag = 0;
    uint8_t mRuleFlag14Copy = 0;
    // A scenario or random map whose unused slots take computer players.
    uint8_t mFillEmptySlots = 0;
    // Every tile's texture is applied again once the game is in the world.
    uint8_t mRebuildTileTextures = 0;
    // The time of day the game starts at (a loaded game: its saved one).
    float mTimeOfDay = 0.35f;
};

// Named seams of a game start for subsystems that come later.
struct ZVGameStartSeams {
    // The random map for the players (not flagged), the local player's place
    // among them, the type's name and the seed: 0 and the start position
    // the map reports, or an error. Unset: the map stays flat.
    long (*generateRandomMap)(ZVGameState&, const UWideString& mapType, uint32_t seed, GE3DPoint& start) = nullptr;
    // The random seed held by the user interface (unset: the world's).
    uint32_t (*getRandomSeed)() = nullptr;
    // The campaign code: given "Campaigns\" + a campaign's name + ".vkd", 0
    // and the name on the data path of the archive that holds the campaign's
    // scenarios. Unset: no campaign can be played.
    long (*openCampaignScenario)(const UWideString& campaignFile, UWideString& archiveName) = nullptr;
    // Empties the in-game form's message line (line 0), which still holds
    // what the last game wrote there. Unset: there is no in-game form.
    void (*clearMessageLine)() = nullptr;
};
ZVGameStartSeams& ZVGetGameStartSeams();

extern ZVGameState gGameState;
// The game variant of the game that starts or was loaded last.
extern int32_t gGameVariant;
