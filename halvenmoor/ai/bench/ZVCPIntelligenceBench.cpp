// The computer player's intelligence: one forced update of the 16 player
// files of a full game (the computer player's own among them), each player
// with 200 units in groups of soldiers, ships and citizens spread over a map
// of 160 x 160 tiles, the armies built again each time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"

namespace {

constexpr uint32_t kPlayers = 16, kUnitsEach = 200;
constexpr int32_t kSide = 160;

class IntelligenceScene : public military::Military {
public:
    bool Start()
    {
        SetUp();
        if (HasFatalFailure()) return false;
        gWorld.SetPlayerCount(kPlayers + 1);
        for (uint32_t n = 1; n <= kPlayers; ++n) {
            if (n == 2 || n == 3) continue;
            auto* other = new ZVPlayer(UWideString("other"), n);
            gWorld.SetPlayer(n, other);
            mOthers.push_back(other);
        }
        std::vector<ZVPlayer*> players = mOthers;
        players.push_back(mPlayer.get());
        players.push_back(mEnemy.get());
        for (ZVPlayer* p : players) {
            // A town corner of its own, its army in clumps of ten nearby.
            const int32_t n = int32_t(p->GetPlayerNumber());
            const int32_t x0 = (n % 4) * 40 + 5, y0 = (n / 4) * 40 + 5;
            for (uint32_t i = 0; i < kUnitsEach; ++i) {
                const int32_t kind = i % 4 == 0 ? census::kCitizen : i % 9 == 0 ? military::kShip : census::kSoldier;
                const int32_t clump = int32_t(i / 10);
                Place(*p, kind, (x0 + (clump % 5) * 6 + int32_t(i % 3)) % kSide,
                      (y0 + (clump / 5) * 6 + int32_t(i % 5)) % kSide);
            }
        }
        return true;
    }
    void Stop()
    {
        for (ZVPlayer* p : mOthers) {
            p->AddPendingUnits(false, true);
            for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) p->QueueUnitRemoval(*u, false);
            p->RemoveQueuedUnits();
            gWorld.SetPlayer(p->GetPlayerNumber(), nullptr);
        }
        mOthers.clear();
        TearDown();
    }
    // One forced update of every file, armies included.
    void UpdateAll(ZVCPIntelligence& intelligence)
    {
        for (uint32_t n = 1; n <= kPlayers; ++n) {
            auto* p = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(n));
            ZVCPIntelligencePlayerFile* file = intelligence.GetPlayerFile(p);
            if (file != nullptr) file->Update(mPlayer.get(), true, true);
        }
    }
    ZVComputerPlayer& Player() { return *mPlayer; }
    void TestBody() override {}

private:
    static void Place(ZVPlayer& owner, int32_t classId, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, &owner, 1);
        unit->mHitPoints = 100;
        unit->SetTilePosition(x, y);
        owner.AddUnit(*unit, false);
        unit->ReleaseReference();
    }

    std::vector<ZVPlayer*> mOthers; // the world's table owns them
};

void BM_IntelligenceUpdateOfSixteenFiles(benchmark::State& state)
{
    IntelligenceScene scene;
    if (!scene.Start()) {
        state.SkipWithError("the scene did not start");
        return;
    }
    ZVCPIntelligence intelligence(&scene.Player());
    scene.UpdateAll(intelligence);
    if (intelligence.GetFileCount() != kPlayers) state.SkipWithError("not every player has a file");
    for (auto _ : state) scene.UpdateAll(intelligence);
    scene.Stop();
}
BENCHMARK(BM_IntelligenceUpdateOfSixteenFiles)->Unit(benchmark::kMicrosecond);

} // namespace
