#pragma once
// The game's simulation object: it executes the game messages that the
// lock-step communications deliver and advances, step by step and in one
// fixed order, game time, the world, the environment, pathfinding, zones,
// calamities, units, effects, computer players and scenario triggers; it
// checks and dumps the lock-step state for out-of-sync detection and keeps
// the load and save requests that run between communications ticks.
//
// The order of a step is part of the lock-step contract: every machine runs
// the same calls in the same order. What each call does belongs to the
// subsystem behind ZVPhysicsServices; the simulation fixes when it runs.

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/simulation/RTSPhysics.h"

class NEMPhysicsTick;
class RTSUnit;

// Thread messages of the game's simulation (beside those of RTSPhysics).
inline constexpr uint32_t kphToggleDayNight = 1282;
inline constexpr uint32_t kphResetTimeOfDay = 1283;
inline constexpr uint32_t kphScenarioDialogFlag = 1288;
inline constexpr uint32_t kphReset = 1289;
inline constexpr uint32_t kphAutosave = 1290;
inline constexpr uint32_t kphLoadOrSave = 1291;
inline constexpr uint32_t kphSynchronize = 1292;

// The whole saved block: the base's 31 bytes and the game's 82.
inline constexpr uint32_t kphSaveSize = 113;

// Checksum mask bits (values).
inline constexpr uint32_t kphMaskMap = 4;
inline constexpr uint32_t kphMaskCalamities = 16;
inline constexpr uint32_t kphMaskContinents = 256;
inline constexpr uint32_t kphMaskZones = 1024;

// What the step calls in the rest of the game. Every operation does nothing
// here; the game's binding (and a test's fake) overrides what it has.
class ZVPhysicsServices {
public:
    virtual ~ZVPhysicsServices() = default;

    // The world's write lock.
    virtual void LockWorld() {}
    virtual void UnlockWorld() {}

    // World and session state the step reads.
    virtual bool GetIsCinematic() const { return false; }
    virtual bool GetIsGamePaused() const { return false; }
    virtual bool GetIsMultiplayerSession() const { return false; }
    virtual bool GetIsHost() const { return true; }
    virtual bool GetIsPlaybackPaused() const { return false; }
    virtual bool GetIsRemovedFromGame() const { return false; }
    virtual bool GetCameraFollowsUnit() const { return false; }
    virtual float GetGameSpeedFactor() const { return 1.0f; }
    virtual float GetTimeOfDay() const { return 0.0f; }
    virtual void SetTimeOfDay(float) {}
    virtual uint32_t GetUnitCount() const { return 0; }
    virtual uint32_t GetUnitsPerPushScaleStep() const { return 2000; }
    virtual uint8_t GetLocalPlayerSlot() const { return 0; }
    virtual bool GetIsCitizen(const RTSUnit*) const { return false; }

    // The calls of a step, in the order the step makes them.
    virtual void UpdateCamera(float) {}
    virtual void ProcessUnitRemovals() {}
    virtual void RunPlayersPendingChanges() {}
    virtual void ReceiveUnitReplacements(const std::vector<std::pair<RTSUnit*, RTSUnit*>>&) {}
    virtual void ReplaceUnitReferences(RTSUnit*, RTSUnit*) {}
    virtual void RemovePlayersQueuedUnits() {}
    virtual void UpdateWorld() {}
    virtual void UpdateWind(float) {}
    virtual void UpdateStorms(uint32_t) {}
    virtual void UpdatePathManager() {}
    virtual void UpdateZones(uint32_t) {}
    // Every 4000 ms of simulation time (the remainder carried over), with
    // the step count: the local player's shift mode may end.
    virtual void OnShiftModeInterval(uint32_t) {}
    virtual void UpdateCalamities(float) {}
    virtual void RunPlayersPreUpdate() {}
    // Every unit of the world's list, in list order: its behaviour script
    // and its class's update (which runs its movement model).
    virtual void UpdateUnits(uint32_t) {}
    virtual void RunPlayersPostUpdate() {}
    virtual void UpdateEffects(float, uint32_t) {}
    virtual void UpdateComputerPlayers() {}
    virtual uint32_t GetScenarioGameOverCode() const { return 0; }
    virtual void SetScenarioGameOverCode(uint32_t) {}
    virtual void UpdateScenario() {}
    // While the scenario editor is open and no game steps: the scenario's
    // animations advance by the real milliseconds given (its previews).
    virtual void IdleScenario(uint32_t) {}
    virtual void SetEventEffectsEnabled(bool) {}
    virtual uint32_t TestVictory() { return 0; }
    virtual void OnEndGame(bool) {}
    // Autosaves (the host's): the interval setting in real milliseconds (0:
    // none), whether the scenario holds them back (its end dialog open or
    // its no-autosave option), and the save itself: a named save request
    // sent to every machine.
    // The local player's statistics 20 and 21 (false: no local player), and
    // their report to every machine.
    virtual bool GetLocalStatistics(uint32_t&, uint32_t&) const { return false; }
    virtual void SendStatisticsReport(uint32_t, uint32_t) {}
    virtual uint32_t GetAutosaveInterval() const { return 0; }
    virtual bool GetAutosaveHeld() const { return false; }
    virtual void Autosave() {}

    // Message execution (by type, with the guard of the game's messages).
    virtual void ExecuteMessage(NEMessage&) {}
    virtual void PerformLoadOrSave(NEMessage&, long& result) { result = 0; }
    virtual void SendLoadOrSaveResponse(long) {}

    // The communications object.
    virtual void IncrementCommunicationTicksProcessed() {}
    virtual uint32_t GetCommunicationTicksProcessed() const { return 0; }
    virtual uint32_t GetCurrentCommunicationTick() const { return 0; }
    virtual void PublishStepTimes(uint32_t, uint32_t) {}
    // A client sends the report to all; the host logs it.
    virtual void ReportChecksum(uint32_t, uint32_t) {}
    virtual void OnOutOfSync(uint32_t) {}

    // The lock-step state's contributors, in the dump's and the sum's order.
    virtual uint32_t GetChecksumListSum(uint32_t) const { return 0; }
    virtual uint32_t GetPlayersChecksum(uint32_t) const { return 0; }
    virtual uint32_t GetMapChecksum() const { return 0; }
    virtual uint32_t GetWorldChecksum(uint32_t) const { return 0; }
    virtual uint32_t GetContinentChecksum() const { return 0; }
    virtual uint32_t GetZoneChecksum() const { return 0; }
    virtual uint32_t GetCalamityChecksum() const { return 0; }
    virtual float GetNightFall() const { return 0.0f; }
    virtual bool GetComputerPlayersActive() const { return false; }
    // The display settings the dump reports (they never reach the state).
    struct DisplaySettings {
        int32_t mHiResAnimations = 0;
        int32_t mModelDetail = 0;
        int32_t mShowBlood = 0;
    };
    virtual DisplaySettings GetDisplaySettings() const { return {}; }
    // The world's, players', path manager's, map's, calamity and contagion
    // managers' and checksum list's lines (in the order of the dump).
    virtual void DumpWorld(std::FILE*, uint32_t) const {}
    virtual uint32_t GetPlayerCount() const { return 0; }
    virtual int32_t GetPlayerNumber(uint32_t index) const { return static_cast<int32_t>(index); }
    virtual void DumpPlayer(std::FILE*, uint32_t, uint32_t) const {}
    virtual void DumpPathManager(std::FILE*) const {}
    virtual void DumpMap(std::FILE*) const {}
    virtual void DumpCalamities(std::FILE*) const {}
    virtual void DumpChecksumList(std::FILE*, uint32_t) const {}
};

class ZVPhysics : public RTSPhysics {
public:
    // The services are not owned; null means none (every call does nothing).
    ZVPhysics(ZVPhysicsServices* services, RTSPhysicsRenderTarget* renderThread, TMTimer* timer,
              bool startThread = true);
    ~ZVPhysics() override;

    long Load(FSFile& stream) override;
    void QueueMessage(NEMessage* message) override;
    long Save(FSFile& stream) override;
    // The record of a new simulation, without its wall-clock times: what a
    // file written where no simulation runs holds.
    static long SaveInitialRecord(FSFile& stream);
    void OnTickLengthChanged() override;
    void LockWorld() override;
    void HandleThreadMessage(uint32_t id, void* parameter1, void* parameter2) override;
    void Idle() override;
    void Tick() override;
    void CreateTimer() override {}
    void UnlockWorld() override;

    uint32_t GetCommunicationTicksProcessed() const override;
    uint32_t GetCurrentCommunicationTick() const override;
    int64_t GetReleasedStepBound() const override { return mStepsToProcess; }

    // Queues under the queue lock (the communications object's entry).
    void QueueMessageLocked(NEMessage* message);
    // Executes queued messages while no step is released (the only place
    // where game messages change the simulation).
    void ExecuteQueuedMessages();
    void ProcessLoadOrSaveRequests();
    // Host migration: every step already released runs now, without the timer.
    void RunReleasedSteps();
    // Host migration: the messages queued and not yet run are dropped.
    void ClearQueue() { ClearMessageQueue(); }
    void ApplyPendingChanges();
    void QueueUnitReplacement(RTSUnit* oldUnit, RTSUnit* newUnit);
    // 0 when the unit is in no pair; see the .cpp for 1 to 8.
    uint32_t GetUnitReplacementState(const RTSUnit* unit, std::pair<RTSUnit*, RTSUnit*>* outPair = nullptr) const;
    void Reset();
    void EndGame(bool won);
    // Posting to the simulation thread: an autosave, a reset.
    void PostAutosave() { Post(kphAutosave); }
    void PostReset() { Post(kphReset); }
    void PostScenarioDialogFlag(bool open) { Post(kphScenarioDialogFlag, reinterpret_cast<void*>(uintptr_t(open ? 1 : 0))); }
    // The simulation takes a reference of its own: the caller keeps its one.
    void PostLoadOrSave(NEMessage* message);
    uint32_t GetAutosaveAccumulator() const { return mAutosaveAccumulator; }
    // Before every step (also one with nothing released): now and then, the
    // local player's statistics 20 and 21 go to every machine when they
    // changed. The interval (2500 to 4999 ms) is drawn once from a generator
    // of its own, never the lock-step one. `now` is the real time in ms.
    void ReportStatistics(uint32_t now);
    uint32_t GetStatisticsInterval() const { return mStatisticsInterval; }

    void CheckOutOfSync(const NEMPhysicsTick& tick);
    uint32_t GenerateChecksum(bool writeDump, uint32_t mask);
    // False when the file cannot be opened (nothing is written then).
    bool DumpOOSInformation(const std::string& fileName, uint32_t mask);
    // The dump's name for a local time.
    static std::string FormatDumpName(int year, int month, int day, int hour, int minute, int second);
    // Where dumps go (the current folder when empty).
    void SetDumpFolder(const std::string& folder) { mDumpFolder = folder; }

    // The standard shuffle (i = 1..n-1 swaps with a draw from 0..i) from a
    // generator of its own seeded with `seed`: the lock-step sequence is not
    // touched. Callers in a step pass the step count.
    template <class T>
    static void PermuteList(std::vector<T>& list, uint32_t seed)
    {
        URandomIntegers local(seed);
        for (size_t i = 1; i < list.size(); ++i) {
            const size_t j = static_cast<size_t>(local.Generate(0L, static_cast<long>(i)));
            std::swap(list[i], list[j]);
        }
    }

    double GenerateRandom() { return mRandomNumberGenerator.URandom::Generate(); }
    double GenerateRandomInRange(float low, float high) { return mRandomNumberGenerator.URandom::Generate(low, high); }

    uint32_t GetStepsReleased() const { return mStepsReleased; }
    uint32_t GetStepsToProcess() const { return mStepsToProcess; }
    uint32_t GetStepCount() const { return mStepCount; }
    float GetStepRate() const { return mStepRate; }
    float GetStepSeconds() const { return mStepSeconds; }
    float GetStepMilliseconds() const { return mStepMilliseconds; }
    uint32_t GetStepMillisecondsRounded() const { return mStepMillisecondsRounded; }
    float GetGameTime() const { return mGameTime; }
    uint32_t GetGameTimeMs() const { return mGameTimeMs; }
    bool GetGameOver() const { return mGameOver; }
    bool GetDayNightCycle() const { return mDayNightCycle; }
    float GetDayLengthSeconds() const { return mDayLengthSeconds; }
    uint32_t GetUserInputsProcessed() const { return mUserInputsProcessed; }
    uint32_t GetLastChecksum() const { return mLastChecksum; }
    float GetCollisionPushScale() const { return mCollisionPushScale; }
    size_t GetLoadOrSaveRequestCount() const { return mLoadOrSaveRequests.size(); }
    void SetGameStarted(bool started)
    {
        mGameStarted = started;
        PublishClock();
    }
    // "speed hh:mm:ss" of the game clock for the in-game form.
    std::string GetGameClockText() const;
    void GetGameTimeMinutesSeconds(uint32_t& outMinutes, uint32_t& outSeconds, uint32_t timeMs = 0) const;

    // The game's fields in order (the whole block is the base's, then these).
    template <class A>
    void VisitGame(A& archive);

    // The real time of the last idle step (the editor's previews).
    uint32_t mLastIdleTime = 0;

private:
    void PublishClock();
    void UpdateEnvironment();
    void UpdateUnits();
    void RunUnitReplacements();
    void AccumulateStepTimes();
    // The host's autosave clock after a step (real time at normal speed).
    void CountTowardsAutosave();

    ZVPhysicsServices* mServices;
    ZVPhysicsServices mNoServices;
    std::vector<NEMessage*> mLoadOrSaveRequests;
    TSCriticalSection* mSaveGameLock = nullptr;
    uint32_t mStepsReleased = 0;
    float mReservedFloat1 = 0.0f;
    float mStepRate = 0.0f;
    float mStepSeconds = 0.0f;
    float mTimeOfDayCarry = 0.0f;
    float mGameTime = 0.0f;
    float mStepMilliseconds = 0.0f;
    float mReservedFloat2 = 0.0f;
    float mShiftModeCarry = 0.0f;
    float mDayLengthSeconds = 600.0f;
    uint32_t mStepMillisecondsRounded = 0;
    uint32_t mLastStepStart = 0;
    uint32_t mPreviousStepStart = 0;
    uint32_t mStepCount = 0;
    uint32_t mStepsToProcess = 0;
    uint32_t mIntervalSum = 0;
    uint32_t mIntervalCount = 0;
    uint32_t mWorkSum = 0;
    uint32_t mWorkCount = 0;
    uint32_t mAutosaveAccumulator = 0;
    // The statistics report's clock and the values last sent (real time and
    // local values: no simulation state).
    uint32_t mStatisticsInterval = 0;
    uint32_t mLastStatisticsReport = 0;
    uint32_t mReportedStatistic20 = 0;
    uint32_t mReportedStatistic21 = 0;
    uint32_t mGameTimeMs = 0;
    uint32_t mAverageStepTime = 0;
    uint32_t mAverageStepInterval = 0;
    bool mDayNightCycle = false;
    bool mGameStarted = false;
    bool mGameOver = false;
    std::vector<std::pair<RTSUnit*, RTSUnit*>> mUnitReplacements;
    uint32_t mUserInputsProcessed = 0;
    uint32_t mLastChecksum = 0;
    float mCollisionPushScale = 1.0f;
    std::string mDumpFolder;
};

// The program's one simulation object (null until start-up makes it).
extern ZVPhysics* gPhysicsThread;
