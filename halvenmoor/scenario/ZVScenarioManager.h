#pragma once
// The scenario manager: everything a scenario adds to a game. It holds the
// triggers, conditions, effects, objects and areas (each list starting with
// its built-in elements), camera paths and camera units, objectives given to
// each player, dialogue messages waiting to be shown, effects waiting for
// their time, the scenario texts, one game counter and the scripted
// animations, with the run-time state of play. The world owns one.
//
// Elements refer to each other by their position in the lists; every
// change of a list is announced to the elements that hold such positions
// (Replace: the swap of a and b, or the deletion of a when b is kzvSMNone;
// Remap: old-to-new positions after an insertion or a sort).
//
// The simulation reaches the game only through the virtual services below;
// the scenario draws every random number from the simulation's generator.

#include <array>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMCounter.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMMediaStrings.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"

class ESChecksum;
class FSFile;
class RTSUnit;
class ZVSMAnimationManager;
class ZVTown;
class ZVUnit;
class ZVWorld;

// A text of the string resources, or its number when there is none.
UWideString ZVSMString(long id);

// The largest scenario text file read (bytes): far above what the texts of
// any scenario need, so that a damaged file cannot take the memory.
inline constexpr size_t kzvSMTextFileLimit = size_t(8) << 20;

// The scenario's timer as the in-game display shows it.
struct ZVScenarioTimer {
    UWideString mLabel;
    bool mTextOnly = false;
    bool mCountsDown = false;
    uint32_t mElapsedMs = 0;
    uint32_t mLimitMs = 0;
};

struct ZVSMPendingEffect {
    uint32_t mEffect = 0;
    uint32_t mFireTime = 0;  // ms of scenario time
    uint8_t mCinematic = 0;
    uint8_t mFired = 0;
};

struct ZVSMObjectiveState {
    int32_t mObjective = -1;
    uint8_t mCompleted = 0;
    uint8_t mUnread = 0;
};

struct ZVSMQuestion {
    uint32_t mPlayer = 0;
    uint32_t mSerial = 0;
};

struct ZVSMViewEffectState {
    uint32_t mEffect = 0;
    int32_t mViewEffect = -1;
};

class ZVScenarioManager {
public:
    static constexpr uint32_t kPlayerSlots = 17;
    static constexpr uint32_t kBuiltInConditions = 3, kBuiltInEffects = 1, kBuiltInObjects = 1, kBuiltInAreas = 2;
    // The chunk holds the texts from 2.32 and every element from 2.47.
    static constexpr uint32_t kMediaSinceMajor = 2;
    static constexpr uint32_t kMediaSinceMinor = 32;
    static bool HoldsMediaStrings(uint32_t major, uint32_t minor)
    {
        return major > kMediaSinceMajor || (major == kMediaSinceMajor && minor >= kMediaSinceMinor);
    }
    // The first minor of major 2 whose saves hold mGameOverState.
    static constexpr uint32_t kGameOverSinceMinor = 50;
    static bool HoldsElements(uint32_t major, uint32_t minor) { return ZVSMMediaStrings::StoresRecord(major, minor); }

    ZVScenarioManager();
    ZVScenarioManager(const ZVScenarioManager&) = delete;
    ZVScenarioManager& operator=(const ZVScenarioManager&) = delete;
    virtual ~ZVScenarioManager();

    void Reset();

    // ---- what the world asks ----
    bool GetHoldsCamera() const { return mCameraLock != 0; }
    void SetHoldsCamera(bool holds) { mCameraLock = holds ? 1 : 0; }
    virtual void OnPlayerRemoved(uint32_t) {}
    // Every area of the scenario, in list order, for the map analysis to
    // make rectangle areas of: its serial number, whether it is placed on
    // the map and its rectangle (the analysis keeps those that count).
    virtual void CollectPlacedAreas(std::vector<ZVAIPlacedArea>& out) const;
    // Asks the running cinematic to end: it finishes 3 s of scenario time
    // later, on every machine alike.
    virtual void EndCinematic();
    void StartCinematic();
    void FinishCinematic();
    // The scenario ends with the outcome (1 won): the game's end handler
    // is asked through the scenario's game services.
    void EndScenario(int32_t outcome);
    // A loaded game saved after its scenario was won: the end is offered
    // again through the scenario's game services.
    void OfferLoadedEnd() const;
    // The game has ended (the simulation's end of the game): an end the
    // scenario did not announce itself (an ordinary victory or defeat) is
    // told once through the scenario's game services, 1 when won, else 2.
    void GameEnded(bool won);
    // Executes the effect of an index; false (nothing happens) past the list.
    virtual bool FireEffect(uint32_t index);
    // A game starts: the unit classes the scenario creates are prepared and
    // the effects a saved game recorded are applied again.
    virtual void Start()
    {
        PreloadUnitClasses();
        FireReplayEffects();
    }
    // A new game of a scenario with triggers (the world's start calls it
    // for a new game or a scenario file, never for a saved game): every
    // full unit standing in the world was placed by the scenario, so its
    // effects may order it.
    void MarkPlacedUnits();
    virtual void ResetCameraPath() { mPathPlaysUntil = 0.0f; }
    // A new game of a cinematic scenario opens with its cinematic.
    virtual void StartOpeningSequence()
    {
        if (IsCinematicScenario()) StartCinematic();
    }
    virtual void PlaceObjects() { EvaluateAtStart(); }
    // Every unit class a Create effect of a trigger makes for one known
    // player (an unresolved object of a single owner) is loaded for that
    // player before play; a second call first lets the earlier ones go.
    virtual void PreloadUnitClasses();
    // True while the scenario editor is open (the game installs it): a
    // game started there preloads nothing.
    static inline bool (*sIsEditorOpen)() = nullptr;
    // A player's media of a class are taken or given back (the players' own
    // counting); tests watch it.
    virtual void AcquireClassMedia(int32_t player, int32_t classId);
    virtual void ReleaseClassMedia(int32_t player, int32_t classId);
    // The game counter as the in-game display shows it (none: null).
    virtual const ZVScenarioTimer* GetTimer() const;
    virtual bool GetShowScores() const { return false; }

    // ---- play ----
    // One simulation step of tickMs milliseconds.
    void Update(float tickMs);
    void EvaluateAtStart();
    void FireReplayEffects();
    // While the recorded effects are applied again (a loaded game starts).
    bool IsReplaying() const { return mReplaying; }
    void RemovePendingEffect(uint32_t i);
    void RemovePendingEntriesOf(uint32_t effect);
    void RearmPendingEffect(uint32_t effect, uint8_t fired);
    void StartEnvironmentTransition(const UWideString& name, uint32_t durationMs);
    // Forgets the areas' built tiles (after a load or save is answered).
    void ResetAreaTimers();
    // Shows the next dialogue message that may be shown now.
    void ShowNextDialogMessage(float tickMs);
    // The local message box closes; the simulation's state is untouched.
    void CloseDialogBox();
    // The world's environment and its blend toward it (the map's business).
    virtual void ApplyEnvironment(const UWideString&, double) {}
    virtual void SetEnvironmentBlend(double) {}
    virtual float GetGameSpeed() const;
    bool IsHumanInPlay() const;

    // ---- element access (null past a list's end) ----
    ZVSMTrigger* GetTrigger(uint32_t i) const { return i < mTriggers.size() ? mTriggers[i].get() : nullptr; }
    ZVSMCondition* GetCondition(uint32_t i) const { return i < mConditions.size() ? mConditions[i].get() : nullptr; }
    ZVSMEffect* GetEffect(uint32_t i) const { return i < mEffects.size() ? mEffects[i].get() : nullptr; }
    ZVSMObject* GetObject(uint32_t i) const { return i < mObjects.size() ? mObjects[i].get() : nullptr; }
    ZVSMArea* GetArea(uint32_t i) const { return i < mAreas.size() ? mAreas[i].get() : nullptr; }
    ZVSMCameraPath* GetCameraPath(uint32_t i) const { return i < mCameraPaths.size() ? mCameraPaths[i].get() : nullptr; }
    ZVSMEffect* GetPendingEffect(uint32_t i) const
    {
        return i < mPendingEffects.size() ? GetEffect(mPendingEffects[i].mEffect) : nullptr;
    }
    ZVSMCondition* GetConditionBySerial(uint32_t serial) const;
    ZVSMEffect* GetEffectBySerial(uint32_t serial) const;
    ZVSMObject* GetObjectBySerial(uint32_t serial) const;
    uint32_t GetAreaIndex(const ZVSMArea* area) const;
    uint32_t GetObjectIndex(const ZVSMObject* object) const;
    uint32_t GetConditionIndex(const ZVSMCondition* condition) const;
    uint32_t GetEffectIndex(const ZVSMEffect* effect) const;
    uint32_t GetObjectConditionBlockStart() const;
    uint32_t GetCameraEffectBlockStart() const;

    // ---- services to conditions and effects ----
    int32_t GetPlayersOfSelector(uint32_t selector, std::vector<int32_t>* list, bool reduce);
    int32_t GetPlayersOfSelectorForDefeat(uint32_t selector, std::vector<int32_t>* list, bool reduce);
    ZVSMCounter* StartCounter(const UWideString& text, uint32_t seconds, bool countsDown, bool captionOnly);
    void RemoveCounter() { mCounter.reset(); }
    void AddReplayEffect(const ZVSMEffect& effect);
    void AddDialogMessage(const ZVSMDialogMessage& message) { mDialogMessages.push_back(message); }
    uint32_t GetDialogMessageCount() const { return uint32_t(mDialogMessages.size()); }
    // A Question effect: shown to the local player (by serial), and asked
    // of its player on every machine until answered.
    void AddQuestion(uint32_t serial);
    void AskQuestion(uint32_t player, uint32_t serial);
    // Whether the effect answers a question asked of the player and not yet
    // answered; a true answer closes the question.
    bool TakeAnswer(uint32_t player, uint32_t effect);
    // Queues an effect for its time, after the entries due no later.
    void AddPendingEffect(uint32_t effect, uint32_t fireTime, uint8_t cinematic);
    // "<" name " " (text 13003) ">": the name of an object's condition.
    static UWideString ObjectConditionName(const UWideString& objectName);
    // The text with its object and player markers replaced by live values.
    virtual UWideString ExpandMarkers(const UWideString& text);

    // ---- text file ----
    // Writes the texts (0, or 9 after a failed write).
    long ExportText(FILE* file);
    // Reads a text file and applies it; with checkFirst a file with problems
    // (listed in mImportProblems) changes nothing, without it every entry
    // that applies is applied and the others are skipped. Lines are read
    // whole, however long. 0, or 9 (also for a file above the size limit).
    long ImportText(FILE* file, uint32_t version, bool checkFirst);
    // The same for a body held in memory.
    long ImportText(const std::string& body, uint32_t version, bool checkFirst);
    long CheckImport(const std::vector<UWideString>& keys, const std::vector<UWideString>& texts);
    long ApplyImport(const std::vector<UWideString>& keys, const std::vector<UWideString>& texts, bool keepGoing);
    static bool IsImportKey(const UWideString& key);
    static long ParseEffectKey(const UWideString& key, uint32_t& serial, uint32_t& number, UWideString& name);
    static long ParseConditionKey(const UWideString& key, uint32_t& serial, uint32_t& number, UWideString& name);
    static long ParsePlayerKey(const UWideString& key, uint32_t& player, UWideString& name);

    // ---- objectives ----
    // During play: a player's given objectives (a single one given later
    // is unread; all at once none is).
    void AddPlayerObjective(uint32_t player, int32_t objective, bool all);
    void CompletePlayerObjective(uint32_t player, int32_t objective);
    void RemovePlayerObjective(uint32_t player, int32_t objective);
    // The help text was shown: true when an entry changed (the panel then
    // refreshes).
    bool MarkObjectiveRead(uint32_t player, int32_t objective);
    // Editing the definitions; the effects naming them follow.
    void AddObjective(const ZVSMObjective& objective);
    void ChangeObjective(const ZVSMObjective& objective, uint32_t i);
    void RemoveObjective(uint32_t i);
    void MoveObjectiveDown(uint32_t i);
    void MoveObjectiveUp(uint32_t i);

    // ---- renumbering ----
    virtual void RemapAreas(const ZVSMIndexTable& table);
    virtual void ReplaceAreaReference(uint32_t a, uint32_t b);
    virtual void RemapCameraPaths(const ZVSMIndexTable& table);
    virtual void ReplaceCameraPathReference(uint32_t a, uint32_t b);
    virtual void RemapConditions(const ZVSMIndexTable& table);
    virtual void ReplaceConditionReference(uint32_t a, uint32_t b);
    virtual void RemapEffects(const ZVSMIndexTable& table);
    virtual void ReplaceEffectReference(uint32_t a, uint32_t b);
    virtual void RemapObjects(const ZVSMIndexTable& table);
    virtual void ReplaceObjectReference(uint32_t a, uint32_t b);
    virtual void RemapTriggers(const ZVSMIndexTable& table);
    virtual void ReplaceTriggerReference(uint32_t a, uint32_t b);
    virtual void ReplaceUnit(uint32_t oldId, uint32_t newId);

    // ---- editing the lists (positions from 0) ----
    ZVSMTrigger* NewTrigger(uint32_t p);
    ZVSMCondition* NewCondition(uint32_t p);
    ZVSMEffect* NewEffect(uint32_t p);
    ZVSMObject* NewObject(uint32_t p);
    ZVSMArea* NewArea(uint32_t p);
    ZVSMCameraPath* NewCameraPath(uint32_t p);
    ZVSMTrigger* DuplicateTrigger(uint32_t i);
    ZVSMCondition* DuplicateCondition(uint32_t i);
    ZVSMEffect* DuplicateEffect(uint32_t i);
    ZVSMObject* DuplicateObject(uint32_t i);
    ZVSMArea* DuplicateArea(uint32_t i);
    bool DeleteTrigger(uint32_t i);
    bool DeleteCondition(uint32_t i);
    bool DeleteEffect(uint32_t i);
    bool DeleteObject(uint32_t i);
    bool DeleteArea(uint32_t i);
    bool DeleteCameraPath(uint32_t i);
    void MoveTriggerUp(uint32_t i);
    void MoveTriggerDown(uint32_t i);
    void MoveConditionUp(uint32_t i);
    void MoveConditionDown(uint32_t i);
    void MoveEffectUp(uint32_t i);
    void MoveEffectDown(uint32_t i);
    void MoveObjectUp(uint32_t i);
    void MoveObjectDown(uint32_t i);
    void MoveAreaUp(uint32_t i);
    void MoveAreaDown(uint32_t i);
    void MoveCameraPathUp(uint32_t i);
    void MoveCameraPathDown(uint32_t i);
    void SortTriggers();
    void SortConditions();
    void SortEffects();
    void SortObjects();
    void SortAreas();
    void SortCameraPaths();
    std::vector<UWideString> GetTriggerNames() const;
    std::vector<UWideString> GetConditionNames() const;
    std::vector<UWideString> GetAllConditionNames() const;
    std::vector<UWideString> GetEffectNames() const;
    std::vector<UWideString> GetAllEffectNames() const;
    std::vector<UWideString> GetViewEffectNames() const;
    std::vector<UWideString> GetObjectNames() const;
    std::vector<UWideString> GetAllObjectNames() const;
    std::vector<UWideString> GetAreaNames() const;
    std::vector<UWideString> GetAllAreaNames() const;
    std::vector<UWideString> GetCameraPathNames() const;
    uint32_t CountViewEffectsBefore(uint32_t n) const;
    uint32_t GetNthViewEffectIndex(uint32_t k) const;

    // ---- camera units (the editor) ----
    // The editor's maker of a camera unit at the current view (the unit's
    // id, or -1); none installed: no camera unit can be made.
    static inline std::function<int32_t()> sCreateCameraUnit;
    // A new camera unit, named "<Camera%d>", inserted at the position (or
    // appended past the end): its id, or -1.
    int32_t CreateGlobalCamera(uint32_t position);
    // Camera unit i leaves the map and the list; the paths drop it.
    void RemoveGlobalCamera(uint32_t i);
    void MoveGlobalCameraUp(uint32_t i);
    void MoveGlobalCameraDown(uint32_t i);
    // By the units' display names, byte by byte.
    void SortGlobalCameras();
    std::vector<UWideString> GetGlobalCameraNames() const;
    // No stored element names a camera unit by its place in the list: these
    // tell an editor that keeps such places.
    virtual void ReplaceGlobalCameraReference(uint32_t, uint32_t) {}
    virtual void RemapGlobalCameras(const ZVSMIndexTable&) {}

    // ---- saved form ----
    long Save(uint32_t major, uint32_t minor, FSFile& file);
    long Load(uint32_t major, uint32_t minor, FSFile& file);
    long RepairPointers(uint32_t major, uint32_t minor);
    // The run-time state a game's checksum covers, once there is a trigger.
    void GetChecksum(ESChecksum& checksum) const;
    // Every reference a stored element holds lies inside its list.
    bool CheckReferences() const;
    // The whole chunk body (items and tail) over one visit.
    long Visit(ZVArchive& a, uint32_t major, uint32_t minor);

    // ---- the game as the scenario sees it ----
    ZVWorld& GetWorld() const;
    void SetWorld(ZVWorld* world) { mWorld = world; }
    // A draw in [low, high] from the simulation's generator.
    int32_t DrawBetween(int32_t low, int32_t high);
    void Shuffle(std::vector<uint32_t>& ids);
    void Shuffle(std::vector<int32_t>& ids);
    // Tests give the scenario a generator of their own.
    std::function<int32_t(int32_t, int32_t)> mDraw;
    virtual bool IsCinematicPlaying() const { return mCinematicPlaying != 0; }
    virtual bool IsCinematicScenario() const { return mCinematicScenario != 0; }
    virtual uint32_t GetDifficultyLevel() const;
    virtual uint32_t GetSimulationTimeMs() const;
    virtual void GetMapSize(uint32_t& width, uint32_t& height) const;
    virtual bool HasTile(int32_t x, int32_t y) const;
    virtual bool IsPlayerInPlay(int32_t player) const;
    virtual bool IsPlayerHuman(int32_t player) const;
    virtual bool IsUnitOnItsHolder(const RTSUnit& unit) const;
    // The map region of a tile (the analysis's continents): both tiles in
    // one region, its tiles and its centre ((0, 0) without a region).
    virtual bool AreInOneRegion(ZVSMTile a, ZVSMTile b) const;
    virtual void GetRegionTiles(ZVSMTile anchor, std::vector<ZVSMTile>& out) const;
    virtual void GetRegionCenter(ZVSMTile anchor, ZVSMTile& out) const;
    // The towns whose territory holds the anchor (players from the highest
    // down to 1, each player's towns from the last): whether one of them
    // holds the tile, their tiles, and the first one's centre (the anchor
    // when none).
    virtual bool IsInTownOf(ZVSMTile anchor, ZVSMTile tile) const;
    virtual void GetTownTiles(ZVSMTile anchor, std::vector<ZVSMTile>& out) const;
    virtual void GetTownCenter(ZVSMTile anchor, ZVSMTile& out) const;
    // A dead unit an object keeps: its class counts dead units, or it is a
    // category-1 unit still holding a resource.
    virtual bool CountsDeadUnit(const ZVUnit& unit) const;
    // The unit's holder (itself, or the unit carrying it) is on its way out.
    virtual bool IsHolderBeingRemoved(const ZVUnit& unit) const;
    // The state code of the holder's state record; false without a holder.
    virtual bool GetHolderState(const ZVUnit& unit, int32_t& state) const;
    virtual uint32_t GetUnitAttribute(uint32_t code, bool asPercent, const ZVUnit& unit) const;
    // The player's lock-step selection holds the unit's holder, or the unit
    // is the player's selected object.
    virtual bool IsSelectedBy(const ZVUnit& unit, int32_t player) const;
    virtual bool IsVisibleTo(const ZVUnit& unit, int32_t player) const;
    // The map's two diamond dimensions: its tiles are (a + b, W - a + b) for
    // a below H and b below W.
    virtual void GetMapDiamond(int32_t& w, int32_t& h) const;
    // A footprint of side s at (x, y) may take a unit of the class.
    virtual bool IsPlaceable(int32_t classId, int32_t x, int32_t y, int32_t side) const;
    // The terrain kind of a map tile (-1 off the map).
    virtual int32_t GetTerrainKind(int32_t x, int32_t y) const;
    // The tiles within a radius of a point, around a footprint.
    virtual void GetTilesInRadius(float x, float y, float radius, std::vector<ZVSMTile>& out) const;
    virtual void GetTilesAroundSquare(int32_t x, int32_t y, int32_t side, std::vector<ZVSMTile>& out) const;
    virtual bool IsNearObject(ZVSMObject& object, const ZVUnit& unit, uint32_t mode)
    {
        return object.IsNearUnit(*this, unit, mode, false);
    }

    // ---- lists ----
    UWideString mTextFileName;
    UWideString mEnvironmentName;
    std::array<std::vector<UWideString>, kPlayerSlots> mChatLines;
    std::vector<std::pair<uint32_t, uint32_t>> mLoadedUnitClasses;
    std::vector<std::unique_ptr<ZVSMTrigger>> mTriggers;
    std::vector<std::unique_ptr<ZVSMCondition>> mConditions;
    std::vector<std::unique_ptr<ZVSMEffect>> mEffects;
    std::vector<std::unique_ptr<ZVSMObject>> mObjects;
    std::vector<std::unique_ptr<ZVSMArea>> mAreas;
    std::vector<std::unique_ptr<ZVSMEffect>> mReplayEffects;
    std::vector<ZVSMDialogMessage> mDialogMessages;
    std::vector<UWideString> mImportProblems;
    std::vector<ZVSMPendingEffect> mPendingEffects;
    std::array<std::vector<ZVSMObjectiveState>, kPlayerSlots> mObjectiveStates;
    std::vector<uint32_t> mGlobalCameras;
    std::vector<std::unique_ptr<ZVSMCameraPath>> mCameraPaths;
    std::vector<uint32_t> mQuestions;
    std::vector<ZVSMQuestion> mAskedQuestions;
    ZVSMMediaStrings mMediaStrings;
    std::unique_ptr<ZVSMCounter> mCounter;
    std::unique_ptr<ZVSMAnimationManager> mAnimationManager;

    // ---- run-time state ----
    uint32_t mGameOverState = 0;
    float mPanTargetX = 0.0f, mPanTargetY = 0.0f;
    float mScenarioTime = 0.0f;
    float mTimeSinceEvaluation = 0.0f;
    float mCinematicStartTime = 0.0f;
    uint32_t mNextTriggerSerial = 0, mNextConditionSerial = 0, mNextEffectSerial = 0, mNextObjectSerial = 0,
             mNextAreaSerial = 0;
    uint32_t mNextGlobalCameraNumber = 0;
    uint32_t mNextCameraPathNumber = 1;
    uint32_t mEnvironmentTransitionTime = 0;
    uint32_t mEnvironmentTransitionLeft = 0;
    uint32_t mCinematicViewArea = 0;
    uint8_t mBeforeStart = 1;
    bool mReplaying = false;
    uint8_t mPanActive = 0;
    uint8_t mShowSerialNumbers = 0;
    uint8_t mDialogShowing = 0;
    uint8_t mCinematicEnding = 0;
    // The editor draws the camera paths on the map (display only: never
    // saved; a reset shows them).
    uint8_t mShowCameraPaths = 1;
    uint8_t mCinematicUnitsActive = 0;
    // The cinematic (saved with the game): playing, the game speed before
    // it, its start, whether it is ending and when the ending finishes.
    uint8_t mCinematicPlaying = 0;
    float mSavedGameSpeed = 0.0f;
    uint8_t mCinematicFinishing = 0;
    float mCinematicFinishTime = 0.0f;
    // The end of the game has been told to the game services (by
    // EndScenario or by GameEnded); not saved: a loaded ended game offers
    // its end through OfferLoadedEnd.
    uint8_t mEndAnnounced = 0;
    // Dialogue: the message on screen is shown until this time, to these
    // players.
    float mDialogShownUntil = 0.0f;
    uint32_t mDialogShownRecipients = 0;
    // The time until which a camera path plays, on every machine.
    float mPathPlaysUntil = 0.0f;
    // The views a dialogue effect named, by effect (not part of the effect's
    // stored form).
    std::vector<ZVSMViewEffectState> mViewEffects;
    // True while a scenario file (not a saved game) is being read; the game
    // installs it, none means a saved game.
    static inline bool (*sIsLoadingScenarioFile)() = nullptr;
    // The world's cinematic-scenario option as the game set it up.
    uint8_t mCinematicScenario = 0;

private:
    void AddBuiltIns();
    // Old-to-new positions of a list after a change, by identity.
    template <class T>
    static ZVSMIndexTable TableOf(const std::vector<T*>& before, const std::vector<std::unique_ptr<T>>& after);
    template <class T>
    static std::vector<T*> Snapshot(const std::vector<std::unique_ptr<T>>& list);
    void RenameCameraEffect(ZVSMEffect& effect);
    std::vector<ZVSMObjectiveState>* ObjectivesOf(uint32_t player);
    // One entry of a text import: checked (problems listed) or applied.
    long ApplyEntry(const UWideString& key, const UWideString& text, bool apply, std::vector<UWideString>* problems);
    void SwapObjectiveReferences(uint32_t i, uint32_t j);
    void FireDueEffects(const std::function<bool(const ZVSMPendingEffect&)>& due);
    void AdvanceEnvironmentTransition(uint32_t ms);
    void AddObjectCondition(const ZVSMObject& object);
    void EraseCondition(uint32_t i);
    void EraseEffect(uint32_t i);
    std::vector<const ZVTown*> TownsAt(ZVSMTile anchor) const;

    ZVWorld* mWorld = nullptr;
    mutable ZVScenarioTimer mTimer;
    unsigned char mCameraLock = 0;
};
