#pragma once
// The simulation's services over the game's world: the world's write lock,
// its game speed and time of day, its wind, the path manager's per-step
// update, and the world's, players' and continent manager's checksums. What
// later subsystems add to the step (zones, calamities, effects, computer
// players, the scenario) joins here as they arrive.

#include <functional>

#include "corvane/util/UWideString.h"

#include "halvenmoor/simulation/ZVPhysics.h"

class NESynchronousCommunications;
class ZVExecutionContext;
class ZVWorld;

class ZVWorldPhysicsServices : public ZVPhysicsServices {
public:
    explicit ZVWorldPhysicsServices(ZVWorld& world) : mWorld(world) {}

    void LockWorld() override;
    void UnlockWorld() override;
    float GetGameSpeedFactor() const override;
    float GetTimeOfDay() const override;
    void SetTimeOfDay(float time) override;
    void UpdateWind(float seconds) override;
    void UpdatePathManager() override;
    // The world's zones: units waiting for them are placed, timed zones run
    // out; their sum joins the checksum.
    void UpdateZones(uint32_t nowMs) override;
    uint32_t GetZoneChecksum() const override;
    // The running calamities advance with the step (ms); their sum joins
    // the checksum and they are dumped with the night fall level.
    void UpdateCalamities(float stepMs) override;
    uint32_t GetCalamityChecksum() const override;
    float GetNightFall() const override;
    void DumpCalamities(std::FILE* file) const override;
    // The world's running effects advance with the step (they read nothing
    // of the simulation and nothing of it reads them).
    void UpdateEffects(float elapsedMs, uint32_t nowMs) override;
    // The scheduler's turn: at most one computer player thinks.
    void UpdateComputerPlayers() override;
    uint32_t GetPlayersChecksum(uint32_t mask) const override;
    uint32_t GetWorldChecksum(uint32_t mask) const override;
    uint32_t GetContinentChecksum() const override;
    uint32_t GetPlayerCount() const override;
    // The world's camera moves on by the step's length.
    void UpdateCamera(float seconds) override;
    // The running game's step (ZVWorldPhysicsUnits.cpp): the pause byte,
    // the unit count, deferred deletions and active-list changes, every
    // unit's behaviour and class update in world-list order, the players'
    // removal queues and the victory test.
    bool GetIsGamePaused() const override;
    uint32_t GetUnitCount() const override;
    void UpdateWorld() override;
    void UpdateUnits(uint32_t nowMs) override;
    void RunPlayersPendingChanges() override;
    // Before the units' step: every player's per-tick update (research,
    // events, watched units, improvements, regeneration, messages, grants,
    // herds), in player-number order (nature first; equal numbers in table
    // order).
    void RunPlayersPreUpdate() override;
    // The step's unit replacements: every player but nature learns of the
    // whole list, in table order; then, pair by pair, the camera and the
    // world's zones let go of the old unit object for the new one.
    void ReceiveUnitReplacements(const std::vector<std::pair<RTSUnit*, RTSUnit*>>& pairs) override;
    void ReplaceUnitReferences(RTSUnit* oldUnit, RTSUnit* newUnit) override;
    // The units' event effects are switched off around the step's last
    // pending-changes pass (display only).
    void SetEventEffectsEnabled(bool enabled) override;
    // Whether the world's camera follows a unit (it then moves with the
    // steps only while the game is paused or steps run).
    bool GetCameraFollowsUnit() const override;
    void RemovePlayersQueuedUnits() override;
    uint32_t TestVictory() override;
    // The scenario: its step with the simulation's tick, its game-over state
    // and its cinematic.
    void UpdateScenario() override;
    void IdleScenario(uint32_t milliseconds) override;
    uint32_t GetScenarioGameOverCode() const override;
    void SetScenarioGameOverCode(uint32_t code) override;
    bool GetIsCinematic() const override;
    // The game is over: every player still playing (quit state 0) that has
    // not left takes the end's outcome, 1 when won, else 2. Players the
    // victory test already gave a result keep it, so a winning team stays
    // the winner. Then the hook sees the end (the in-game form's menu
    // button; it must not touch the simulation).
    void OnEndGame(bool won) override;
    std::function<void(bool won)> mGameEnded;
    // Game messages run through the two execution wrappers against the
    // execution the communications object gives (none: nothing runs).
    void ExecuteMessage(NEMessage& message) override;
    // A load-or-save request between ticks, through the hook (none: nothing
    // is saved and the result is 0). The request's id is kept for the
    // answer, which goes to the host: a joining machine sends it as a
    // guaranteed input, the host logs its own among the answers it waits for.
    void PerformLoadOrSave(NEMessage& message, long& result) override;
    void SendLoadOrSaveResponse(long result) override;
    std::function<long(NEMessage& request, bool isHost)> mLoadOrSave;
    // Every machine's result after its answer went out (for the screen's
    // error form; it must not touch the simulation).
    std::function<void(long result)> mLoadOrSaveDone;
    void SetMessageExecution(ZVExecutionContext* execution) { mExecution = execution; }
    // A player's removal as it runs in the tick (every machine, in order):
    // the host's ZVServer::PlayerRemoved, the player dropped from the world.
    // Unset: the removal changes nothing here.
    std::function<void(uint8_t playerIndex, bool unregistered, bool outOfSync, bool leftVoluntarily)>
        mPlayerRemoved;
    // After the units' step: every player, in number order, applies the
    // unit state changes queued during the step; then the session keeps the
    // players' selections and moving groups free of dead units.
    void RunPlayersPostUpdate() override;
    std::function<void()> mAfterPlayersUpdate;
    // The session ends the local player's shift mode once its key is let
    // go (ZVMakeShiftModeExit), sending the message to every machine.
    void OnShiftModeInterval(uint32_t tick) override
    {
        if (mShiftModeInterval) mShiftModeInterval(tick);
    }
    std::function<void(uint32_t tick)> mShiftModeInterval;
    // The host's autosaves, as the program sets them: the interval in real
    // milliseconds (unset or 0: none), whether the scenario holds them back,
    // and the save request itself (unset: nothing is saved).
    uint32_t GetAutosaveInterval() const override { return mAutosaveInterval ? mAutosaveInterval() : 0; }
    bool GetAutosaveHeld() const override { return mAutosaveHeld && mAutosaveHeld(); }
    void Autosave() override
    {
        if (mAutosave) mAutosave();
    }
    // The local player's statistics 20 and 21 (none without a local
    // player), and their report, which the program sends to every machine
    // (unset: nothing is sent).
    bool GetLocalStatistics(uint32_t& statistic20, uint32_t& statistic21) const override;
    void SendStatisticsReport(uint32_t statistic20, uint32_t statistic21) override
    {
        if (mSendStatistics) mSendStatistics(statistic20, statistic21);
    }
    std::function<void(uint32_t statistic20, uint32_t statistic21)> mSendStatistics;
    std::function<uint32_t()> mAutosaveInterval;
    std::function<bool()> mAutosaveHeld;
    std::function<void()> mAutosave;
    // The world's units are its checksum list: every unit in world-list
    // order adds its own checksum for the mask, and a line of its state to
    // the out-of-synch dump (ZVWorldPhysicsChecksums.cpp).
    uint32_t GetChecksumListSum(uint32_t mask) const override;
    void DumpChecksumList(std::FILE* file, uint32_t mask) const override;

    // The communications object (the host's or a joining machine's): the
    // count of communications ticks the simulation has taken, and the step
    // checksum reports, which a joining machine sends to the host and the
    // host counts as its own vote. None: nothing is counted or reported.
    void SetCommunications(NESynchronousCommunications* communications) { mCommunications = communications; }
    NESynchronousCommunications* GetCommunications() const { return mCommunications; }
    void IncrementCommunicationTicksProcessed() override;
    uint32_t GetCommunicationTicksProcessed() const override;
    uint32_t GetCurrentCommunicationTick() const override;
    void ReportChecksum(uint32_t communicationsTick, uint32_t sum) override;
    // Sees every step checksum this machine reports (a trace of the game;
    // it must not touch the simulation).
    std::function<void(uint32_t communicationsTick, uint32_t sum)> mChecksumObserver;

    // The session as the communications object tells it: without one this
    // machine is the host of a game of its own. A joining machine the host
    // removed from the game neither computes nor reports checksums.
    bool GetIsHost() const override;
    bool GetIsMultiplayerSession() const override;
    bool GetIsRemovedFromGame() const override;

    // Out of synch: a joining machine's game ends with the host (no
    // migration); with mDropPlayersOnOutOfSync every player but nature
    // leaves the game and the minimap redraws; then the text 31712 with
    // this machine's checksum goes to the chat lines and the out-of-synch
    // sound plays (through mOutOfSyncNotice when it is set). The game goes
    // on.
    void OnOutOfSync(uint32_t sum) override;
    bool mDropPlayersOnOutOfSync = false;
    std::function<void(const UWideString& text, uint32_t displayMs, const char* soundFile)> mOutOfSyncNotice;
    // The program's settings the dump reports.
    bool GetComputerPlayersActive() const override { return mComputerPlayersActive; }
    DisplaySettings GetDisplaySettings() const override { return mDisplaySettings; }
    bool mComputerPlayersActive = true;
    DisplaySettings mDisplaySettings;
    // The out-of-synch dump's parts: the world's and every player's named
    // checksum contributions, the path manager's requests.
    void DumpWorld(std::FILE* file, uint32_t mask) const override;
    int32_t GetPlayerNumber(uint32_t index) const override;
    void DumpPlayer(std::FILE* file, uint32_t index, uint32_t mask) const override;
    void DumpPathManager(std::FILE* file) const override;

private:
    ZVWorld& mWorld;
    // Drops the goals that need a unit out of the game (see below).
    void DropGoalsNeedingUnitsOutOfGame();
    // The players' count of units taken out of the game, and the goals' count
    // of attacks come to name no target, when goals were last checked for
    // units gone (no simulation state: a check more changes nothing).
    uint32_t mUnitsTakenOutSeen = 0;
    uint32_t mUnitsLetGoSeen = 0;
    NESynchronousCommunications* mCommunications = nullptr;
    ZVExecutionContext* mExecution = nullptr;
    uint32_t mLoadOrSaveRequest = 0;
};
