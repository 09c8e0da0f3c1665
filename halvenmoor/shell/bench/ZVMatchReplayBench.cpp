// The simulated speed of a match: a headless game on the staged sample data
// of two or eight players, each with a finished town centre, six villagers
// and six soldiers, played from a recording of its orders. The recording is
// made once: a seeded script sends each player's soldiers towards the middle
// of the map and its villagers about its town, as game messages from the
// player's slot, and keeps every communications tick (twelve steps at 120
// steps a second) with its messages. Each iteration loads the recording's
// starting saved game into a fresh simulation (untimed) and plays the
// recorded ticks back, with no per-step checksum taken. The figure is the
// game time played per second of the wall clock ("x_real_time").
//
// The program folder comes from CORVANE_GAME_DIR, as the tests find it;
// without it, or when the game cannot be set up, the benchmark reports an
// error.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "halvenmoor/shell/bench/HeadlessBenchGame.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20, kArcherClass = 21;
constexpr uint8_t kStepsPerTick = 12, kStepsPerSecond = 120;
constexpr uint32_t kTicks = 600;      // a minute of game time
constexpr uint32_t kOrderEvery = 20;  // ticks between one player's orders

// One recorded order: at the tick, the units of the player sent to a point.
struct RecordedOrder {
    uint32_t mTick;
    uint32_t mPlayer;
    std::vector<uint32_t> mUnits;
    float mX, mY;
};

class Match : public HeadlessBenchGame {
public:
    // Empty, or what went wrong.
    std::string Begin(uint32_t players)
    {
        std::string error = Open();
        if (error.empty()) error = StartTowns(players);
        if (!error.empty()) return error;
        Record(players);
        return Save();
    }
    // The recording's starting state in a fresh simulation.
    std::string LoadStart()
    {
        Reattach();
        return Load();
    }
    // The recorded ticks, played back.
    void Play()
    {
        size_t next = 0;
        for (uint32_t tick = 0; tick < kTicks; ++tick) {
            size_t end = next;
            while (end < mOrders.size() && mOrders[end].mTick == tick) ++end;
            mPhysics->QueueMessageLocked(
                new NEMPhysicsTick(kStepsPerTick, uint32_t(2 * (end - next)), kStepsPerSecond, false, false));
            for (; next < end; ++next) {
                const RecordedOrder& order = mOrders[next];
                auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(order.mPlayer));
                if (player == nullptr) continue;
                ZVMessage* messages[2] = {new ZVMSelectUnits(order.mUnits, uint8_t(order.mPlayer), 0),
                                          new ZVMPathTo(order.mX, order.mY, 0, 0, 0, 1)};
                for (ZVMessage* m : messages) {
                    m->SetOriginatingSlot(player->GetControllingSlot());
                    mPhysics->QueueMessageLocked(m);
                }
            }
            mPhysics->RunReleasedSteps();
        }
    }
    size_t GetOrderCount() const { return mOrders.size(); }

private:
    // A human player and computer opponents, each with a town centre on a
    // ring about the middle of a map of a size for their number, every unit
    // finished and whole, then each player's villagers and soldiers beside
    // its town centre.
    std::string StartTowns(uint32_t players)
    {
        ClearWorld();
        gWorld.SetRandomSeed(97531);
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 3;
        options.mMapSize = players > 2 ? 3 : 1;
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 13;
        for (uint32_t i = 0; i < players; ++i) {
            options.mPlayerOptions[i].mPlayerType = i == 0 ? 1 : 0;
            options.mPlayerOptions[i].mPlayerName = UWideString(("Player " + std::to_string(i + 1)).c_str());
        }
        options.mPlayerOptions[0].mLocalFlag = 1;
        UWideString error;
        if (!gGameState.StartGame(options, error)) return static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        ZVUnitClass* centre = ZVGetUnitClass(kTownCentreClass);
        if (centre == nullptr) return "the sample data has no town centre";
        mMiddle = float(gGameState.mMap->GetWidth()) / 2.0f;
        mRing = float(gGameState.mMap->GetWidth()) / 5.0f;
        for (uint32_t i = 0; i < players; ++i) {
            const float a = 6.2831853f * float(i) / float(players);
            AddPendingTownCentre(*centre, gGameState.GetPlayer(i + 1), mMiddle + mRing * std::cos(a),
                                 mMiddle + mRing * std::sin(a));
        }
        AdoptTheGame();
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit)) {
                u->mConstructionComplete = 1;
                u->SetHitPoints(u->GetMaxHitPoints(), true);
            }
        mVillagers.assign(players, {});
        mSoldiers.assign(players, {});
        for (uint32_t i = 0; i < players; ++i) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(i + 1));
            if (player == nullptr) return "the game has no player " + std::to_string(i + 1);
            const std::vector<ZVComplexUnit*> centres = Units(player, kTownCentreClass);
            if (centres.empty()) return "player " + std::to_string(i + 1) + " has no town centre";
            // Towards the middle from the town centre, clear of its walls.
            const int32_t cx = centres.front()->GetTileX(), cy = centres.front()->GetTileY();
            const int32_t sx = cx < int32_t(mMiddle) ? 1 : -1, sy = cy < int32_t(mMiddle) ? 1 : -1;
            for (int32_t k = 0; k < 6; ++k) {
                if (ZVComplexUnit* u = Place(player, kVillagerClass, cx + sx * (5 + k), cy + sy * 5))
                    mVillagers[i].push_back(u->GetID());
                if (ZVComplexUnit* u =
                        Place(player, k % 2 == 0 ? kSpearmanClass : kArcherClass, cx + sx * (5 + k), cy + sy * 7))
                    mSoldiers[i].push_back(u->GetID());
            }
            if (mVillagers[i].size() != 6 || mSoldiers[i].size() != 6)
                return "player " + std::to_string(i + 1) + "'s units found no room";
        }
        RunUntil([] { return false; }, 1);
        return "";
    }
    // The seeded script: in turn, one player's soldiers towards the middle
    // and its villagers about its town.
    void Record(uint32_t players)
    {
        uint32_t seed = 2024;
        auto draw = [&seed](float span) {
            seed = seed * 1664525u + 1013904223u;
            return (float((seed >> 8) % 1000u) / 1000.0f - 0.5f) * span;
        };
        for (uint32_t tick = 1, turn = 0; tick < kTicks; tick += kOrderEvery / players + 1, ++turn) {
            const uint32_t p = turn % players;
            const float a = 6.2831853f * float(p) / float(players);
            const float tx = mMiddle + mRing * std::cos(a), ty = mMiddle + mRing * std::sin(a);
            mOrders.push_back({tick, p + 1, mSoldiers[p], mMiddle + draw(8.0f), mMiddle + draw(8.0f)});
            mOrders.push_back({tick, p + 1, mVillagers[p], tx + draw(12.0f), ty + draw(12.0f)});
        }
    }

    std::vector<std::vector<uint32_t>> mVillagers, mSoldiers;
    std::vector<RecordedOrder> mOrders;
    float mMiddle = 0.0f, mRing = 0.0f;
};

void BM_MatchReplay(benchmark::State& state)
{
    Match match;
    std::string error = match.Begin(uint32_t(state.range(0)));
    double wall = 0.0;
    for (auto _ : state) {
        if (!error.empty()) break;
        state.PauseTiming();
        error = match.LoadStart();
        state.ResumeTiming();
        if (!error.empty()) break;
        const auto start = std::chrono::steady_clock::now();
        match.Play();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double gameSeconds = double(kTicks) * kStepsPerTick / kStepsPerSecond * double(state.iterations());
    state.counters["x_real_time"] = wall > 0.0 ? gameSeconds / wall : 0.0;
    state.counters["units"] = double(Match::CountUnits());
    state.counters["orders"] = double(match.GetOrderCount());
}
BENCHMARK(BM_MatchReplay)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
