#pragma once
// What a game starts from, before the world takes it over: the options it
// starts with, the players, the map and the managers of one game. A saved
// game is read into it too (the loaded-game slots below); the world then
// adopts what it holds and the state lets go of it (ReleaseManagers). The
// shell's game state (ZVGameState) is the one made; callers hold its write
// lock while they fill it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/thread/TSLockable.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/pathing/ZVAIForest.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVVoting.h"

class FSRestorable;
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

class ZVGameStartState : public TSLockable {
public:
    struct PendingAction {
        FSRestorable* mObject;
        bool mOwned;
    };

    ZVGameStartState();
    ~ZVGameStartState() override;
    ZVGameStartState(const ZVGameStartState&) = delete;
    ZVGameStartState& operator=(const ZVGameStartState&) = delete;

    // The loaded-game slots back to their defaults (the objects held are
    // neither deleted nor released: Clear does that).
    void ResetValues();
    // Deletes the map, every manager, the players and the owned pending
    // actions, then ResetValues and ReleaseManagers.
    void Clear();
    // Forgets the map, the managers and the players without deleting them:
    // the world holds them now. The extra players (never installed) are
    // deleted.
    void ReleaseManagers();
    // Each pending object's RepairPointers with the saved version, the owned
    // ones deleted afterwards; the list is emptied. The first failing
    // repair's result (the rest still run).
    long RunPendingActions();

    // Each replaces (and deletes) the object held before, unless the same.
    void SetMap(ZVMap* map);
    void SetScenarioManager(ZVScenarioManager* manager);
    // The effect managers are the effects layer's objects: the state deletes
    // them as the type its setter was given.
    template <class T>
    void SetEffectManager(T* manager) { ReplaceEffects(mEffectManager, mDeleteEffectManager, manager); }
    void SetEffectManager(std::nullptr_t) { DropEffects(mEffectManager, mDeleteEffectManager); }
    void SetEnvironmentManager(ZVEnvironmentManager* manager);
    void SetZoneManager(ZVZoneManager* manager);
    template <class T>
    void SetTerrainEffectManager(T* manager) { ReplaceEffects(mTerrainEffectManager, mDeleteTerrainEffectManager, manager); }
    void SetTerrainEffectManager(std::nullptr_t) { DropEffects(mTerrainEffectManager, mDeleteTerrainEffectManager); }
    template <class T>
    void SetFXManager(T* manager) { ReplaceEffects(mFXManager, mDeleteFXManager, manager); }
    void SetFXManager(std::nullptr_t) { DropEffects(mFXManager, mDeleteFXManager); }
    void SetCalamityHelper(ZVPCalamityHelper* helper);
    void AddPendingAction(FSRestorable* object, bool owned) { mPendingActions.push_back({object, owned}); }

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
    // The path sub-sectors as the saved game had numbered and linked them.
    bool mSubSectorsSaved = false;
    ZVAISubSectorState mSubSectorState;
    // Whether it also held the path manager's request history (in
    // mSubSectorState).
    bool mPathHistorySaved = false;
    // The forests as felled trees left them, when it saved them (else the
    // analysis finds them anew from the trees).
    bool mForestsSaved = false;
    ZVAIForestState mForestState;
    // A loaded game's gatherer counts and rubble amounts by unit id, when
    // it saved them (else the units count themselves again).
    bool mResourceMapsSaved = false;
    std::map<uint32_t, int32_t> mGatherCounts;
    std::map<uint32_t, int32_t> mRubbleAmounts;
    // A loaded game's wind, when it saved one (else the wind starts anew).
    bool mWindSaved = false;
    RTSWindState mWindState;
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

private:
    template <class Slot, class T>
    static void ReplaceEffects(Slot*& slot, void (*&deleter)(Slot*), T* object)
    {
        if (slot == object) return;
        DropEffects(slot, deleter);
        slot = object;
        deleter = [](Slot* held) { delete static_cast<T*>(held); };
    }
    template <class Slot>
    static void DropEffects(Slot*& slot, void (*&deleter)(Slot*))
    {
        if (slot != nullptr && deleter != nullptr) deleter(slot);
        slot = nullptr;
    }
    void DeleteEffectManagers();

    void (*mDeleteEffectManager)(ZVEffectManager*) = nullptr;
    void (*mDeleteTerrainEffectManager)(ZVTerrainEffectManager*) = nullptr;
    void (*mDeleteFXManager)(ZVFXManager*) = nullptr;
};
