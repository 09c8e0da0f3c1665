#pragma once
// The game's world: the engine world with everything a game needs besides
// players, map and units: the options of the game in progress and of the one
// being set up, the camera control, the voting, the teams, the world-level
// managers (effects, terrain effects, scenario, environment, zones,
// calamities, wind), the per-game bookkeeping maps (the paint record is the
// map's), the active-unit list, a
// deferred-deletion queue and the game-wide flags. The one instance is
// gWorld.
//
// Locks, in order: the user-interface manager's, the world lock (RTSWorld),
// then mDeletionLock, the minimap's or the camera's. Clear and
// ResetForEditing run with the world write lock held by their callers; the
// deletion queue is touched only under mDeletionLock (recursive). The flags
// are single bytes written by one thread and read by others outside the
// locks, so each is an atomic byte.
//
// Determinism: the bookkeeping maps are ordered by key; nothing here that the
// simulation reads depends on pointers, clocks or threads.

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVGameSummary.h"
#include "halvenmoor/world/ZVOwner.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVVoting.h"

class ESChecksum;
class FSFileSpec;
class GE2DPoint;
class GERectangle;
class RTSWindSystem;
class ZVAIMapTerrainView;
class TSCriticalSection;
class ZVContagionManager;
class ZVAITerrainView;
class ZVEffectManager;
class ZVEnvironmentManager;
class ZVGameStartState;
class ZVGhostList;
class ZVFXManager;
class ZVInfluenceTable;
class ZVMap;
struct ZVMediaUsage;
class ZVPCalamityHelper;
class ZVScenarioManager;
class ZVTerrainEffectManager;
class ZVZoneManager;

class ZVWorld : public RTSWorld {
public:
    ZVWorld();
    ZVWorld(const ZVWorld&) = delete;
    ZVWorld& operator=(const ZVWorld&) = delete;
    ~ZVWorld() override;

    // Empties the world after a game (see the .cpp for the steps).
    void Clear() override;
    // The engine world's entries, then "ZVWorld" with the game's random seed.
    using RTSWorld::GetChecksum;
    void GetChecksum(ESChecksum& checksum, uint32_t slots) override;
    // Restores the sorted place of a unit whose tile x changed, walking from
    // its old neighbours.
    void RelinkUnit(RTSUnit& unit) override;
    void SetCameraTransformation(const GETransformation& transformation) override
    {
        SetCameraTransformationEx(transformation, false);
    }
    bool SetPlayerCount(uint32_t count) override;
    // The per-player unit share only: the game's players take their per-tick
    // update from the simulation step alone (a new or loaded game that set
    // its player count would otherwise run one tick of research, messages
    // and grants before its first step).
    void UpdatePlayers(bool) override { RTSWorld::UpdatePlayers(false); }
    void SetGameUnitLimit(uint32_t limit) override;
    void OnCameraTransformationChanged(const GETransformation&) override {}
    // Links every queued new unit that has a world link at its sorted place.
    // With a saved unit order waiting (a loaded game's) and no unit listed
    // yet, the queued units named by it are listed in that order first (a
    // unit's place among those of its column decides when it is updated).
    void LinkNewUnits() override;
    // The ids of the world's units in list order, as a saved game keeps them.
    std::vector<uint32_t> CollectUnitOrder() const;
    // The order the next LinkNewUnits lists a loaded game's units in.
    void SetSavedUnitOrder(std::vector<uint32_t> ids) { mSavedUnitOrder = std::move(ids); }
    // The simulation's tick timing follows mGameSpeed.
    void ApplyGameSpeed() override;
    // Before the scenario editor builds a new map: effects, calamities and
    // units go, the environment and zone managers (and with deleteScenario
    // the scenario manager) are destroyed, the players drop their game
    // objects and the map goes. The players stay.
    virtual void ResetForEditing(bool deleteScenario);
    // After the scenario editor put a new map in place: the map view of the
    // path searches, the terrain's analysis and then the full one, and the
    // influence table for the map (all of them gone without a map).
    void AnalyzeMapForEditing();
    // The map's analysis made again as a game started on this map makes it
    // (the terrain's, the full one, the forests, the players' herds and
    // towns joining it, the path searches over it). The scenario editor's
    // map changes under an analysis made when the map was new; its saves
    // take the analysis of the map they hold, the one its load finds again.
    void AnalyzeMapAsAtStart();
    // A new map view of the path searches, kept by the world, and the
    // terrain's analysis and then the full one over it.
    ZVAIMapTerrainView* AnalyzeMap(ZVMap& map);
    // The scenario editor's world, which does not run: the units its
    // classes made since (edits, a load) join their owners and the map,
    // and the units queued for removal go. For editing, and before a test
    // play is written, so that the test file holds the world as shown.
    void RefreshForEditor();
    // The same, and the placement previews go.
    void PrepareForTestPlay();

    // The player among indices 1..count-1 with that number; never nature.
    RTSPlayer* FindPlayerByNumber(int8_t number) const;
    ZVContagionManager* GetContagionManager() const;
    // Unless forced, nothing while the scenario manager holds the camera.
    void SetCameraTransformationEx(const GETransformation& transformation, bool force);

    // Installers: the world owns what it holds; another object destroys the
    // one held.
    void SetMap(RTSMap* map);
    // The map as the game's map (the world holds only game maps).
    ZVMap* GetGameMap() const;
    template <class T>
    void SetEffectManager(T* manager) { mEffectManager.Set(manager); }
    void SetEffectManager(std::nullptr_t) { mEffectManager.Reset(); }
    template <class T>
    void SetTerrainEffectManager(T* manager) { mTerrainEffectManager.Set(manager); }
    void SetTerrainEffectManager(std::nullptr_t) { mTerrainEffectManager.Reset(); }
    template <class T>
    void SetFXManager(T* manager) { mFXManager.Set(manager); }
    void SetFXManager(std::nullptr_t) { mFXManager.Reset(); }
    // The influence table is also the one published in gInfluenceTable.
    template <class T>
    void SetInfluenceTable(T* table)
    {
        mInfluenceTable.Set(table);
        PublishInfluenceTable();
    }
    void SetInfluenceTable(std::nullptr_t)
    {
        mInfluenceTable.Reset();
        PublishInfluenceTable();
    }
    template <class T>
    void SetScenarioManager(T* manager) { mScenarioManager.Set(manager); }
    void SetScenarioManager(std::nullptr_t) { mScenarioManager.Reset(); }
    template <class T>
    void SetEnvironmentManager(T* manager) { mEnvironmentManager.Set(manager); }
    void SetEnvironmentManager(std::nullptr_t) { mEnvironmentManager.Reset(); }
    template <class T>
    void SetCalamityHelper(T* helper) { mCalamityHelper.Set(helper); }
    void SetCalamityHelper(std::nullptr_t) { mCalamityHelper.Reset(); }
    template <class T>
    void SetZoneManager(T* manager) { mZoneManager.Set(manager); }
    void SetZoneManager(std::nullptr_t) { mZoneManager.Reset(); }
    template <class T>
    void SetWindSystem(T* system) { mWindSystem.Set(system); }
    void SetWindSystem(std::nullptr_t) { mWindSystem.Reset(); }
    ZVEffectManager* GetEffectManager() const { return mEffectManager.Get(); }
    ZVTerrainEffectManager* GetTerrainEffectManager() const { return mTerrainEffectManager.Get(); }
    ZVFXManager* GetFXManager() const { return mFXManager.Get(); }
    ZVInfluenceTable* GetInfluenceTable() const { return mInfluenceTable.Get(); }
    ZVScenarioManager* GetScenarioManager() const { return mScenarioManager.Get(); }
    ZVEnvironmentManager* GetEnvironmentManager() const { return mEnvironmentManager.Get(); }
    ZVPCalamityHelper* GetCalamityHelper() const { return mCalamityHelper.Get(); }
    ZVZoneManager* GetZoneManager() const { return mZoneManager.Get(); }
    RTSWindSystem* GetWindSystem() const { return mWindSystem.Get(); }

    // Queues an object to destroy later (callers hold mDeletionLock).
    template <class T>
    void QueueDeletion(T* object)
    {
        if (object != nullptr) mDeletionQueue.push_back({object, [](void* held) { delete static_cast<T*>(held); }});
    }
    // Destroys the queued objects, last first, then clears the global
    // pending-deletion flag. Takes mDeletionLock.
    void DeletePendingObjects();
    uint32_t GetDeletionQueueSize() const { return static_cast<uint32_t>(mDeletionQueue.size()); }
    TSCriticalSection* GetDeletionLock() const { return mDeletionLock; }
    // The placement previews the interface shows while a player places:
    // edited by the interface and copied by the frame under the deletion
    // lock; emptied when the world is cleared.
    ZVGhostList& GetGhosts() const { return *mGhosts; }

    void SetTimeOfDay(float time) { mTimeOfDay = time; }
    float GetTimeOfDay() const { return mTimeOfDay; }

    // Of the units the ids name, the one nearest to the screen point on the
    // main viewport (the first unit that exists starts the search; ids that
    // name no placed unit are passed over). Null when none exists.
    RTSUnit* FindNearestUnitOnScreen(const GE2DPoint& point, const std::vector<uint32_t>& ids) const;


    // The report of loaded media into an open text file: every player's
    // media list (two line breaks after each), the media tables', the
    // texture and model managers'; with leaks also the unit pool's counts
    // and the references still held. The player and table writers are the
    // game's to install (nothing is written for them without).
    void DumpLoadedMedia(FSFileSpec& file, bool leaks) const;
    static std::function<void(RTSPlayer& player, std::FILE* out)> sWritePlayerMedia;
    static std::function<void(std::FILE* out)> sWriteMediaTables;

    // After a saved game has loaded: every player drops its load index.
    void ReleasePlayerLoadIndexes();

    // Every unit dies and leaves its player; the new-unit queue is dropped
    // and the unit list emptied.
    void ReleaseAllUnits();
    // Resizes the array to the scenario's player count and copies that many
    // player-table entries into it.
    void CopyScenarioPlayers(std::vector<RTSPlayer*>& players) const;

    // Pending changes of the active-unit list, applied once a tick: a unit
    // queued for addition (with a reference) unless already queued; see the
    // .cpp for how additions and removals cancel.
    void QueueActiveUnitAdd(RTSUnit* unit, bool keepPendingRemoval);
    void QueueActiveUnitRemoval(RTSUnit* unit, bool cancelPending);
    // Additions first, then removals: a unit queued for both ends removed.
    // An active unit holds two references (list and index).
    void ApplyActiveUnitChanges();

    // Gatherers and rubble by unit id (a null unit counts under 0xFFFFFFFF).
    void AddGatherer(const RTSUnit* unit);
    void RemoveGatherer(const RTSUnit* unit);
    // The same by id, for a simple unit that is held by its id alone.
    void AddGathererById(uint32_t id) { ++mGatherCounts[id]; }
    void RemoveGathererById(uint32_t id);
    int32_t GetGathererCount(const RTSUnit* unit);
    int32_t GetRubbleAmount(const RTSUnit* unit);
    // Setting an existing amount to 0 removes the unit's rubble status (76).
    void SetRubbleAmount(const RTSUnit* unit, int32_t amount);
    // The two maps whole (entries whose count fell to 0 stay), as a saved
    // game keeps them: their history (a builder's site is held without a
    // count, a count never falls below 0) is not rebuilt from the units.
    const std::map<uint32_t, int32_t>& GetGatherCounts() const { return mGatherCounts; }
    const std::map<uint32_t, int32_t>& GetRubbleAmounts() const { return mRubbleAmounts; }
    void RestoreResourceMaps(const std::map<uint32_t, int32_t>& gatherers, const std::map<uint32_t, int32_t>& rubble)
    {
        mGatherCounts = gatherers;
        mRubbleAmounts = rubble;
    }
    // The active list from the unit list: every full unit on the map with no
    // linked upper unit that is not a finished, living static building.
    void RebuildActiveUnits();
    // Drops the references of the active-unit structures and empties them.
    void ReleaseActiveUnits();
    const std::deque<RTSUnit*>& GetActiveUnits() const { return mActiveUnits; }
    // Every unit adds (withdraws) its sight around its tile, then the
    // active calamities do (nothing while sight is not counted).
    void ApplyAllSight();
    void RemoveAllSight();
    // Whether units, calamities and held scenario sight count on the map's
    // tiles. The scenario editor counts none: it shows the whole map, and a
    // file it opens and saves again keeps the counts it held. The switch
    // alone (for a world about to be replaced), or with the world's sight:
    // withdrawn before counting stops, counted anew (as a loaded game's)
    // once it starts again.
    static void SetSightSwitch(bool on);
    // The scenario editor is open: the world is edited, not played. The
    // editor's own flag, the units' editor switch and the economy's follow
    // it together: a new unit takes no random heading and stands level, the
    // whole terrain shows, render copies are made afresh, a gate replaces
    // its wall at once and a new priest joins no contagion. Set when the
    // editor's form opens, cleared when it closes and when the editor is
    // left for a game or for the menus.
    static void SetScenarioEditorMode(bool on);
    static bool IsSightCounted();
    void SetSightCounted(bool on);
    // Every tile a player sees now goes back to explored (1); one never
    // seen stays 0 (the other bits of each cell stay). Before every sight
    // source is counted again.
    void ExploreSeenTiles();
    // 0 unless flags holds bit value 2; else the sum of amount × 11 + id over
    // the rubble entries with an amount, and count × 13 + id over every
    // gatherer entry, wrapping at 32 bits.
    uint32_t GetResourceCheckValue(uint32_t flags) const;
    // The two maps as out-of-synch dump lines.
    void DumpResourceMaps(std::FILE* file) const;

    // The summary of the game that ends (the players' records join it with
    // the player statistics).
    void ComputeGameSummary();
    void ResetGameSummary() { mGameSummary.Reset(); }

    // Alliances and victory. Team members are player-table indices; stances
    // are read by player number. All with the world write lock held.
    //
    // Player a takes the stance toward player b and the teams follow: a
    // mutual alliance made joins a team, one broken splits the teams.
    void SetDiplomaticStance(uint32_t a, uint32_t b, int32_t stance);
    void MakeAlliance(uint32_t a, uint32_t b);
    void BreakAlliance(uint32_t a, uint32_t b);
    // A team of the members that absorbs every team allied with all of them.
    void AddMergedTeam(const std::vector<uint32_t>& members);
    void RemovePlayerFromTeams(uint32_t p);
    // How many teams the list holds, readable from any thread (the host's
    // tick sender asks whether the game is over).
    uint32_t GetTeamCount() const { return mTeamCount.load(); }
    // Game start without saved teams: one team per playing player, merged
    // along alliances; nature and everyone else become enemies.
    void BuildDefaultTeams();
    // The shared-population power (kind 4): bonuses for holders and their
    // allies, a malus for those facing a holder. Remove before and apply
    // after changing powers or stances: a remove then an apply over the same
    // stances leaves every bonus as it was.
    void ApplyUnitLimitBonuses() { ChangeUnitLimitBonuses(1); }
    void RemoveUnitLimitBonuses() { ChangeUnitLimitBonuses(-1); }
    void MarkPlayerDefeated(uint32_t p);
    void RemovePlayer(uint32_t p);
    // A player's machine left a networked game.
    void PlayerLeft(uint32_t p);
    // 0 while undecided; else the status given to the players still in the
    // game: 2, or 1 when no human is left and nobody has won.
    uint32_t EvaluateVictory();
    // Reads the shared-population factors from the world constants (record
    // 36: the first float the bonus, the second the malus factor).
    void LoadRuleFactors();
    float mSharedPopulationBonusFactor = 0.0f;
    float mSharedPopulationMalusFactor = 0.0f;
    // Set when the local player was removed from the game.
    std::atomic<uint8_t> mLocalPlayerDefeated{0};

    // Ids handed out by towns, herds and areas: each is increased, then used.
    uint32_t TakeNextTownId() { return ++mNextTownId; }
    uint16_t TakeNextHerdId() { return ++mNextHerdId; }
    uint32_t TakeNextAreaSerial() { return ++mNextAreaSerial; }

    // Sets mSaveLoadInProgress for its lifetime (saves and loads of a game).
    class SaveLoadScope {
    public:
        explicit SaveLoadScope(ZVWorld& world) : mWorld(world), mWasSet(world.mSaveLoadInProgress.exchange(1)) {}
        SaveLoadScope(const SaveLoadScope&) = delete;
        SaveLoadScope& operator=(const SaveLoadScope&) = delete;
        ~SaveLoadScope() { mWorld.mSaveLoadInProgress = mWasSet; }

    private:
        ZVWorld& mWorld;
        uint8_t mWasSet;
    };

    // ---- the media the current game uses (ZVWorldMedia.cpp) ----
    // Marks the world as collecting and appends one entry per player of
    // the current game (0 up to the player count; an empty slot gives an
    // empty entry): the graphic effects and buttons of its units' classes,
    // then whatever sPlayerMediaUsage adds.
    void CollectMediaUsage(std::vector<ZVMediaUsage>& usage);
    // Lets go of what CollectMediaUsage gathered (a usage held gives its
    // media back, ZVMediaUsage::Release) and clears the mark.
    void ReleaseMediaUsage(std::vector<ZVMediaUsage>& usage);
    bool GetIsCollectingMedia() const { return mCollectingMedia.load() != 0; }
    // The media layer's part of one player's usage (area effects, effect
    // classes, sound objects, graphic objects); it may load what the usage
    // lists and mark it held until the release. Unset adds nothing.
    static inline void (*sPlayerMediaUsage)(const RTSPlayer& player, ZVMediaUsage& usage) = nullptr;

    // ---- starting and loading a game (ZVWorldStart.cpp) ----
    // Fills the empty world (after Clear) from the game state: a new game
    // or a loaded one, then a running world. Without skipLock the world
    // write lock and the state's read lock are taken here; with it the
    // caller (a load, which holds the state's write lock) runs alone.
    void StartGame(ZVGameStartState& state, bool skipLock);
    // Installs the state's players 0..16 (null entries skipped) with their
    // units; computerTakenOver is set for a loaded computer player that a
    // human took over.
    void InstallPlayers(ZVGameStartState& state, bool& computerTakenOver);
    // Every empty slot from the state's player count up to 16 gets a
    // computer player with an unused colour and 999999 of each resource.
    void AddComputerPlayers(ZVGameStartState& state);
    // The player at the index becomes a human player with the same saved
    // state and units (its old units leave quietly: they spawn nothing).
    void ReplaceWithHumanPlayer(uint32_t index, uint32_t major, uint32_t minor, ZVMap* map);
    // A new influence table for the map and the player count.
    void CreateInfluenceTable(ZVMap* map);
    // Every unit listed on the map enters the influence table anew.
    void FillInfluenceTable();
    // No minimap without a rasterizer screen (headless: none is made).
    void CreateMiniMap(ZVGameStartState& state);
    void LoadGameMedia();
    void UnloadGameMedia();
    void CallPlayersLoadFixup(uint32_t major, uint32_t minor);
    // Nature's units of resource kinds 4 to 6 take the rules' scale and
    // spread: amount x scale rounded, plus a draw of the simulation's
    // generator from -spread to spread (none for a spread of 0), never
    // below 0. The rules are those of the game options' variant with
    // newUnitsOnly (then only nature's units waiting in the new-unit queue
    // change), else of the setup options' variant.
    void ScaleResourceAmounts(bool newUnitsOnly);
    // Around a new game or a load: the players' state that carries over into
    // the next game. A new game of a campaign's scenario gives its human
    // player the campaign variables of the player's progress file; the
    // capture runs with mSavingPlayers set.
    void CapturePlayerState();
    void RestorePlayerState();
    // The upgrades of the unit classes every player shares, switched on
    // (one media reference each) or off for the player at the index;
    // nothing for nature or an empty slot.
    void SetSharedClassUpgrades(uint32_t index, bool on);
    // ---- a running game (ZVWorldSession.cpp) ----
    // Only the running host pauses and resumes, and only into the other
    // state: 0, else 9 with nothing changed.
    long PauseGame();
    long UnpauseGame();
    // A menu or dialog over a game of this machine alone pauses it as
    // PauseGame does (9: a network game, not hosted here, or paused).
    long PauseGameForMenu();
    // A player leaves the running game: no machine controls it any more
    // (its communication slot becomes 255). Nature and indices past the
    // count change nothing. Every machine runs it at the tick's removal.
    void DropPlayer(uint32_t index);
    // The local player becomes the one at newIndex (nothing for an index
    // past the count); with renumber the target takes newNumber meanwhile
    // and the player that had it gets its own back; the target takes the
    // name and the player that had the local number gets the target's.
    void SwitchLocalPlayer(int8_t number, int8_t newNumber, uint32_t newIndex, const UWideString& name,
                           bool renumber);
    // The full unit of every queued new unit that has a world link, by id.
    void CollectNewFullUnits(std::map<uint32_t, class ZVComplexUnit*>& units) const;

    // The map view the path searches and the map analysis read (null
    // without a map).
    const ZVAITerrainView* GetTerrainView() const { return mTerrainView.Get(); }

    // The game's random seed (restored from the game state at start).
    uint32_t GetRandomSeed() const { return mRandomSeed; }
    void SetRandomSeed(uint32_t seed) { mRandomSeed = seed; }

    ZVGameSummary mGameSummary;
    ZVGameOptions mGameOptions;
    ZVGameOptions mSetupOptions;
    std::map<uint32_t, int32_t> mGatherCounts;
    std::map<uint32_t, int32_t> mRubbleAmounts;
    std::vector<ZVTeam> mTeams;
    std::atomic<uint32_t> mTeamCount{0};
    void NoteTeamCount() { mTeamCount.store(static_cast<uint32_t>(mTeams.size())); }
    ZVCameraControl mCameraControl;
    // The active-unit list: each unit held with a reference per entry.
    std::map<uint32_t, RTSUnit*> mActiveUnitIndex;
    std::deque<RTSUnit*> mActiveUnits;
    std::deque<RTSUnit*> mActiveUnitAdds;
    std::deque<RTSUnit*> mActiveUnitRemovals;
    ZVVoting mVoting;
    uint16_t mNextHerdId = 0;
    uint32_t mNextTownId = 0;
    uint32_t mNextAreaSerial = 0;
    float mSpeedBeforeCinematic = 0.0f;
    float mTimeOfDay = 0.35f;
    float mDifficultyFactor = 1.0f;
    uint32_t mCollisionDetectionMode = 15;
    // The simulation's tuning interval in milliseconds (2000 at each start).
    uint32_t mTuningInterval = 2000;
    uint32_t mLocalPlayer = 0;
    uint32_t mWondersForVictory = 0;
    uint32_t mScenarioPlayerCount = 3;
    uint32_t mNetworkStartValue = 0;
    uint16_t mLagStatus = 0;
    std::atomic<uint8_t> mVictoryAllowed{0};
    std::atomic<uint8_t> mInGame{0};
    std::atomic<uint8_t> mSavingPlayers{0};
    std::atomic<uint8_t> mClearing{0};
    std::atomic<uint8_t> mCheatCodesAllowed{1};
    std::atomic<uint8_t> mUpgradesEnabled{1};
    std::atomic<uint8_t> mLeaveGameFlag{1};
    std::atomic<uint8_t> mDiplomacyEnabled{1};
    std::atomic<uint8_t> mPlayerOperationFlag{0};
    std::atomic<uint8_t> mLockTeams{0};
    std::atomic<uint8_t> mCinematicMode{0};
    std::atomic<uint8_t> mGameMediaLoaded{0};
    std::atomic<uint8_t> mPausedByPlayer{0};
    // A player asked for the pause (the menus' pauses leave it clear).
    std::atomic<uint8_t> mPausedByUser{0};
    std::atomic<uint8_t> mInitialisingPlayers{0};
    std::atomic<uint8_t> mSimulationStopping{0};
    std::atomic<uint8_t> mReplacingPlayer{0};
    std::atomic<uint8_t> mGameRunning{0};
    std::atomic<uint8_t> mSaveLoadInProgress{0};
    std::atomic<uint8_t> mCollectingMedia{0};

private:
    void PublishInfluenceTable();
    void ChangeUnitLimitBonuses(int32_t sign);
    // Every player's bonus to 0, then the alliance share again.
    void ResetUnitLimitBonuses();
    void AppendMergedTeam(ZVTeam&& team, const std::function<bool(uint32_t member)>& fits);
    void SplitTeams(const std::function<bool(const ZVTeam&)>& affected, std::initializer_list<uint32_t> leaving);

    struct PendingDeletion {
        void* mObject;
        void (*mDestroy)(void*);
    };

    std::vector<PendingDeletion> mDeletionQueue;
    std::vector<uint32_t> mSavedUnitOrder;  // emptied by the LinkNewUnits that uses it
    TSCriticalSection* mDeletionLock = nullptr;
    std::unique_ptr<ZVGhostList> mGhosts;
    ZVOwner<ZVEffectManager> mEffectManager;
    ZVOwner<ZVTerrainEffectManager> mTerrainEffectManager;
    ZVOwner<ZVFXManager> mFXManager;
    ZVOwner<ZVInfluenceTable> mInfluenceTable;
    ZVOwner<ZVScenarioManager> mScenarioManager;
    ZVOwner<ZVEnvironmentManager> mEnvironmentManager;
    ZVOwner<ZVPCalamityHelper> mCalamityHelper;
    ZVOwner<ZVZoneManager> mZoneManager;
    ZVOwner<RTSWindSystem> mWindSystem;
    ZVOwner<ZVAITerrainView> mTerrainView;
    uint32_t mRandomSeed = 0;
};

// The game's world.
extern ZVWorld gWorld;

// Set while objects wait in the world's deletion queue.
extern std::atomic<uint8_t> gPendingDeletion;

// Builds the game-state checksum report line: the prefix; with an expected
// checksum, " Game state checksum: %u " with the world's total and the
// comparison's verdict (the differences go to the debug output). takeLock:
// the world read lock is taken around the computation. The world's sum is
// that of its first slots alone (a file loaded into the scenario editor's
// world, which fills every slot, summed the players it holds).
UWideString ZVReportGameStateChecksum(const UWideString& prefix, bool takeLock, const ESChecksum* expected,
                                      uint32_t slots = krtsPlayerTableSize);
