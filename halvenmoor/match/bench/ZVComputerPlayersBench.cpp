// Computer players alone in a game on the largest map (160 x 160), with 4
// and with 8 of them, each alone on its side, the victory test left out:
// one process, no network and no clock, the simulation stepped as fast as
// it goes for 30 game minutes from the game's own start (the start-up tasks
// over the staged program folder, a Continental random map, the whole
// game's starting epoch and stock). It reports the game time played per
// second of the wall clock ("x_real_time") and the computer players' share
// of the step time ("cp_share": their think steps over the whole step),
// their mean think time a simulation step a player ("think_ms_step_player")
// and their longest turn in one step ("longest_turn_ms").
//
// The program folder comes from CORVANE_GAME_DIR; without it, or when the
// game cannot be set up, the benchmark reports an error. BENCH_CP_SECONDS
// plays fewer game seconds, for a look. BENCH_CP_CHECKSUMS names a folder
// where each case writes the world's checksum of every game second
// ("cp<N>.log", one "<tick> <sum>" line each): two builds of the computer
// players that decide alike write the same files (the sums cost time, so
// figures are taken without them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/bench/ProgramBenchStart.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint8_t kStepsPerTick = 12, kStepsPerSecond = 120;
constexpr uint32_t kGameSeconds = 30 * 60;
// The whole game's start, as the match tests set it up.
constexpr int32_t kStartingEpoch = 5, kEndingEpoch = 9, kPlentiful = 3, kLargestMap = 4;

// The session's services, every call passed on, the computer players' turn
// timed on the wall clock (which nothing of the game reads).
class TimedServices : public ZVPhysicsServices {
public:
    explicit TimedServices(ZVPhysicsServices& inner) : mInner(inner) {}
    std::chrono::steady_clock::duration mComputerPlayers{};
    // The computer players' turns (one a simulation step) and the longest.
    uint64_t mTurns = 0;
    std::chrono::steady_clock::duration mLongestTurn{};

    void LockWorld() override { mInner.LockWorld(); }
    void UnlockWorld() override { mInner.UnlockWorld(); }
    bool GetIsCinematic() const override { return mInner.GetIsCinematic(); }
    bool GetIsGamePaused() const override { return mInner.GetIsGamePaused(); }
    bool GetIsMultiplayerSession() const override { return mInner.GetIsMultiplayerSession(); }
    bool GetIsHost() const override { return mInner.GetIsHost(); }
    bool GetIsPlaybackPaused() const override { return mInner.GetIsPlaybackPaused(); }
    bool GetIsRemovedFromGame() const override { return mInner.GetIsRemovedFromGame(); }
    bool GetCameraFollowsUnit() const override { return mInner.GetCameraFollowsUnit(); }
    float GetGameSpeedFactor() const override { return mInner.GetGameSpeedFactor(); }
    float GetTimeOfDay() const override { return mInner.GetTimeOfDay(); }
    void SetTimeOfDay(float a0) override { mInner.SetTimeOfDay(a0); }
    uint32_t GetUnitCount() const override { return mInner.GetUnitCount(); }
    uint32_t GetUnitsPerPushScaleStep() const override { return mInner.GetUnitsPerPushScaleStep(); }
    uint8_t GetLocalPlayerSlot() const override { return mInner.GetLocalPlayerSlot(); }
    bool GetIsCitizen(const RTSUnit* a0) const override { return mInner.GetIsCitizen(a0); }
    void UpdateCamera(float a0) override { mInner.UpdateCamera(a0); }
    void ProcessUnitRemovals() override { mInner.ProcessUnitRemovals(); }
    void RunPlayersPendingChanges() override { mInner.RunPlayersPendingChanges(); }
    void ReceiveUnitReplacements(const std::vector<std::pair<RTSUnit*, RTSUnit*>>& a0) override { mInner.ReceiveUnitReplacements(a0); }
    void ReplaceUnitReferences(RTSUnit* a0, RTSUnit* a1) override { mInner.ReplaceUnitReferences(a0, a1); }
    void RemovePlayersQueuedUnits() override { mInner.RemovePlayersQueuedUnits(); }
    void UpdateWorld() override { mInner.UpdateWorld(); }
    void UpdateWind(float a0) override { mInner.UpdateWind(a0); }
    void UpdateStorms(uint32_t a0) override { mInner.UpdateStorms(a0); }
    void UpdatePathManager() override { mInner.UpdatePathManager(); }
    void UpdateZones(uint32_t a0) override { mInner.UpdateZones(a0); }
    void OnShiftModeInterval(uint32_t a0) override { mInner.OnShiftModeInterval(a0); }
    void UpdateCalamities(float a0) override { mInner.UpdateCalamities(a0); }
    void RunPlayersPreUpdate() override { mInner.RunPlayersPreUpdate(); }
    void UpdateUnits(uint32_t a0) override { mInner.UpdateUnits(a0); }
    void RunPlayersPostUpdate() override { mInner.RunPlayersPostUpdate(); }
    void UpdateEffects(float a0, uint32_t a1) override { mInner.UpdateEffects(a0, a1); }
    void UpdateComputerPlayers() override
    {
        const auto start = std::chrono::steady_clock::now();
        mInner.UpdateComputerPlayers();
        const auto took = std::chrono::steady_clock::now() - start;
        mComputerPlayers += took;
        ++mTurns;
        if (took > mLongestTurn) mLongestTurn = took;
    }
    uint32_t GetScenarioGameOverCode() const override { return mInner.GetScenarioGameOverCode(); }
    void SetScenarioGameOverCode(uint32_t a0) override { mInner.SetScenarioGameOverCode(a0); }
    void UpdateScenario() override { mInner.UpdateScenario(); }
    void IdleScenario(uint32_t a0) override { mInner.IdleScenario(a0); }
    void SetEventEffectsEnabled(bool a0) override { mInner.SetEventEffectsEnabled(a0); }
    // No victory test: eight computer players fill every start position,
    // leaving none for an observer, and a game without a human ends at its
    // first test. The benchmark plays the whole half hour.
    uint32_t TestVictory() override { return 0; }
    void OnEndGame(bool a0) override { mInner.OnEndGame(a0); }
    bool GetLocalStatistics(uint32_t& a0, uint32_t& a1) const override { return mInner.GetLocalStatistics(a0, a1); }
    void SendStatisticsReport(uint32_t a0, uint32_t a1) override { mInner.SendStatisticsReport(a0, a1); }
    uint32_t GetAutosaveInterval() const override { return mInner.GetAutosaveInterval(); }
    bool GetAutosaveHeld() const override { return mInner.GetAutosaveHeld(); }
    void Autosave() override { mInner.Autosave(); }
    void ExecuteMessage(NEMessage& a0) override { mInner.ExecuteMessage(a0); }
    void PerformLoadOrSave(NEMessage& a0, long& a1) override { mInner.PerformLoadOrSave(a0, a1); }
    void SendLoadOrSaveResponse(long a0) override { mInner.SendLoadOrSaveResponse(a0); }
    void IncrementCommunicationTicksProcessed() override { mInner.IncrementCommunicationTicksProcessed(); }
    uint32_t GetCommunicationTicksProcessed() const override { return mInner.GetCommunicationTicksProcessed(); }
    uint32_t GetCurrentCommunicationTick() const override { return mInner.GetCurrentCommunicationTick(); }
    void PublishStepTimes(uint32_t a0, uint32_t a1) override { mInner.PublishStepTimes(a0, a1); }
    void ReportChecksum(uint32_t a0, uint32_t a1) override
    {
        if (mChecksums != nullptr) std::fprintf(mChecksums, "%u %08x\n", a0, a1);
        mInner.ReportChecksum(a0, a1);
    }
    std::FILE* mChecksums = nullptr;
    void OnOutOfSync(uint32_t a0) override { mInner.OnOutOfSync(a0); }
    uint32_t GetChecksumListSum(uint32_t a0) const override { return mInner.GetChecksumListSum(a0); }
    uint32_t GetPlayersChecksum(uint32_t a0) const override { return mInner.GetPlayersChecksum(a0); }
    uint32_t GetMapChecksum() const override { return mInner.GetMapChecksum(); }
    uint32_t GetWorldChecksum(uint32_t a0) const override { return mInner.GetWorldChecksum(a0); }
    uint32_t GetContinentChecksum() const override { return mInner.GetContinentChecksum(); }
    uint32_t GetZoneChecksum() const override { return mInner.GetZoneChecksum(); }
    uint32_t GetCalamityChecksum() const override { return mInner.GetCalamityChecksum(); }
    float GetNightFall() const override { return mInner.GetNightFall(); }
    bool GetComputerPlayersActive() const override { return mInner.GetComputerPlayersActive(); }
    DisplaySettings GetDisplaySettings() const override { return mInner.GetDisplaySettings(); }
    void DumpWorld(std::FILE* a0, uint32_t a1) const override { mInner.DumpWorld(a0, a1); }
    uint32_t GetPlayerCount() const override { return mInner.GetPlayerCount(); }
    int32_t GetPlayerNumber(uint32_t a0) const override { return mInner.GetPlayerNumber(a0); }
    void DumpPlayer(std::FILE* a0, uint32_t a1, uint32_t a2) const override { mInner.DumpPlayer(a0, a1, a2); }
    void DumpPathManager(std::FILE* a0) const override { mInner.DumpPathManager(a0); }
    void DumpMap(std::FILE* a0) const override { mInner.DumpMap(a0); }
    void DumpCalamities(std::FILE* a0) const override { mInner.DumpCalamities(a0); }
    void DumpChecksumList(std::FILE* a0, uint32_t a1) const override { mInner.DumpChecksumList(a0, a1); }
private:
    ZVPhysicsServices& mInner;
};

ZVGameOptions Options(uint32_t computerPlayers)
{
    ZVGameOptions options = programbench::ComputerPlayersOnContinental(kLargestMap, computerPlayers);
    options.mStartingEpoch = kStartingEpoch;
    options.mEndingEpoch = kEndingEpoch;
    options.mStartingResources = kPlentiful;
    options.mVictoryAllowed = true;
    options.mDifficultySlider = 6;
    options.mDifficultyLevel = 1;
    return options;
}

void BM_ComputerPlayersOnTheLargestMap(benchmark::State& state)
{
    const std::string problem = programbench::StartTheProgram("cpbench");
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    const uint32_t computerPlayers = static_cast<uint32_t>(state.range(0));
    uint32_t seconds = kGameSeconds;
    if (const char* text = std::getenv("BENCH_CP_SECONDS")) seconds = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
    double gameSeconds = 0.0, stepSeconds = 0.0, thinkSeconds = 0.0, longestTurn = 0.0;
    uint64_t turns = 0;
    uint32_t units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ZVSelectionSequence sequence;
        auto session = std::make_unique<ZVGameSession>(gWorld, sequence);
        TimedServices services(session->GetServices());
        const char* checksums = std::getenv("BENCH_CP_CHECKSUMS");
        if (checksums != nullptr && *checksums != 0) {
            const std::string name = std::string(checksums) + "/cp" + std::to_string(computerPlayers) + ".log";
            services.mChecksums = std::fopen(name.c_str(), "w");
            if (services.mChecksums == nullptr) {
                state.SkipWithError(("cannot write " + name).c_str());
                return;
            }
        }
        auto physics = std::make_unique<ZVPhysics>(&services, nullptr, nullptr, false);
        session->AttachSimulation(physics.get());
        gWorld.SetRandomSeed(4242);
        UWideString error;
        if (!gGameState.StartGame(Options(computerPlayers), error)) {
            state.SkipWithError(("the game did not start: " + std::string(static_cast<const char*>(error))).c_str());
            session->AttachSimulation(nullptr);
            return;
        }
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (uint32_t tick = 0; physics->GetGameTimeMs() < seconds * 1000u && !physics->GetGameOver(); ++tick) {
            // A checksum closes every tenth tick (one game second) when they are logged.
            const bool sum = services.mChecksums != nullptr && tick % 10 == 9;
            physics->QueueMessageLocked(new NEMPhysicsTick(kStepsPerTick, 0, kStepsPerSecond, sum, false));
            physics->RunReleasedSteps();
        }
        const auto played = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        gameSeconds += physics->GetGameTimeMs() / 1000.0;
        units = 0;
        for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) ++units;
        stepSeconds += std::chrono::duration<double>(played).count();
        thinkSeconds += std::chrono::duration<double>(services.mComputerPlayers).count();
        turns += services.mTurns;
        longestTurn = std::max(longestTurn, std::chrono::duration<double>(services.mLongestTurn).count());
        if (services.mChecksums != nullptr) std::fclose(services.mChecksums);
        gWorld.GetLock()->WriteLock();
        gWorld.Clear();
        gWorld.GetLock()->WriteUnlock();
        session->AttachSimulation(nullptr);
        physics.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["x_real_time"] = stepSeconds > 0.0 ? gameSeconds / stepSeconds : 0.0;
    state.counters["cp_share"] = stepSeconds > 0.0 ? thinkSeconds / stepSeconds : 0.0;
    state.counters["game_s"] = gameSeconds / double(state.iterations());
    state.counters["units_at_end"] = units;
    // The mean think time a simulation step a player, and the longest turn
    // of all the players together, in milliseconds.
    state.counters["think_ms_step_player"] =
        turns > 0 ? thinkSeconds * 1000.0 / (double(turns) * double(computerPlayers)) : 0.0;
    state.counters["longest_turn_ms"] = longestTurn * 1000.0;
}

BENCHMARK(BM_ComputerPlayersOnTheLargestMap)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

// The benchmarks, then the program's own end before the static objects go.
int main(int argc, char** argv) { return programbench::RunTheBenchmarks(argc, argv); }
