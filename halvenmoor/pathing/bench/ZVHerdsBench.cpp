// Forty herds of the nature player on a 160-tile field with a lake, ticked
// as the player's update ticks them (every 100 ms of game time): twenty herds
// of four deer that wander and breed, ten of three goats, and ten packs of
// three wolves that find, stalk and attack the deer (whose death never
// comes, so the packs keep at it). The time is per tick of the owner's herds;
// "stalking" counts the packs that stalk or attack at the end, "animals" the
// members of all herds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr long kSide = 160;
constexpr int32_t kDeer = 42, kGoat = 43, kWolf = 44;
constexpr int32_t kIdle = 5000, kPrepareToMove = 8000; // behaviour states

// The field, its tiles, the nature player and its animals; all of it given
// back at the end.
class HerdWorld {
public:
    HerdWorld() : mField(kSide), mGenerator(4242)
    {
        for (int32_t id : {kDeer, kGoat, kWolf}) {
            ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 5, "c" + std::to_string(id)), mSources);
            c->mClassFlags.Resize(64, false);
            c->mMaxHitPoints = 100;
            c->mTypeCode = 17;
            ZVRegisterUnitClass(c);
            c->Dereference();
        }
        ZVHerdAnimalRecord deer;
        deer.mUnitClassId = kDeer;
        deer.mHerdSize = {4, 6};
        deer.mAcceptableDistance = 6;
        deer.mMovementMargin = {2, 4};
        deer.mReproduces = 1;
        deer.mReproductionInterval = {15000, 40000};
        deer.mPopulationLimit = 100;
        deer.mWanderInterval = {5000, 20000};
        deer.mGrowthInterval = 10000;
        deer.mGrowthStep = 0.25f;
        ZVHerdAnimalRecord goat = deer;
        goat.mUnitClassId = kGoat;
        goat.mHerdSize = {3, 3};
        goat.mReproduces = 0;
        ZVHerdAnimalRecord wolf = goat;
        wolf.mUnitClassId = kWolf;
        wolf.mHunter = 1;
        wolf.mHuntSearchInterval = {3000, 9000};
        wolf.mHuntRest = {15000, 30000};
        ZVHerdAnimalTable::Set({deer, goat, wolf});
        gPlayerServices.mRandomBetween = [this](int32_t low, int32_t high) {
            return int32_t(mGenerator.Generate(long(low), long(high)));
        };
        gPlayerServices.mGameTime = [this] { return mNow; };
        ZVGetUnitServices().mRandom = &mGenerator;
        for (long i = 0; i < kSide * kSide; ++i) mTiles.push_back(std::make_unique<ZVTile>());
        for (auto& t : mTiles) mTilePointers.push_back(t.get());
        for (long x = 60; x < 100; ++x)
            for (long y = 60; y < 100; ++y) mField.Water(x, y);
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gWorld.SetPlayerCount(1);
        mNature = new ZVPlayer(UWideString("nature"), 0); // the world's
        gWorld.SetPlayer(0, mNature);
        // Herds on a grid of places round the lake, 16 tiles apart: deer,
        // goats and wolves in turn.
        int32_t herd = 0;
        for (long gx = 8; gx < kSide - 8 && herd < 40; gx += 16)
            for (long gy = 8; gy < kSide - 8 && herd < 40; gy += 16) {
                if (gx >= 52 && gx < 108 && gy >= 52 && gy < 108) continue;
                const int32_t kind = herd % 4 == 3 ? kWolf : herd % 4 == 2 ? kGoat : kDeer;
                const long members = kind == kDeer ? 4 : 3;
                for (long m = 0; m < members; ++m) mNature->AddAnimalToHerd(*Add(kind, gx + m, gy));
                ++herd;
            }
    }
    ~HerdWorld()
    {
        for (const auto& herd : mNature->GetHerds())
            for (ZVComplexUnit* m : herd->GetAnimals()) {
                m->StopAllGoals();
                m->ReleaseFamily();
            }
        mNature->ClearHerds();
        gWorld.SetPlayer(0, nullptr);
        gWorld.SetPlayerCount(0);
        gAIContinentManager.Clear();
        ZVHerdAnimalTable::Clear();
        ZVGetUnitServices().mRandom = nullptr;
        gPlayerServices = ZVPlayerServices{};
        ZVReleaseUnitClasses();
    }

    // One tick of the owner's herds, 100 ms of game time on. Once a second
    // every animal sent somewhere has arrived and stands idle again (the
    // movement's stand-in, counted with the herds).
    void Tick()
    {
        mNow += 100;
        mNature->UpdateHerds(mNow);
        if (mNow % 1000 != 0) return;
        for (const auto& herd : mNature->GetHerds())
            for (ZVComplexUnit* m : herd->GetAnimals())
                if (m->GetStateCode() == kPrepareToMove) {
                    m->StopAllGoals();
                    m->SetState(kIdle);
                }
    }
    size_t HerdCount() const { return mNature->GetHerds().size(); }
    size_t AnimalCount() const
    {
        size_t n = 0;
        for (const auto& herd : mNature->GetHerds()) n += herd->GetAnimals().size();
        return n;
    }
    size_t Hunting() const
    {
        size_t n = 0;
        for (const auto& herd : mNature->GetHerds()) n += herd->GetState() == 2 || herd->GetState() == 3;
        return n;
    }

private:
    ZVComplexUnit* Add(int32_t classId, long x, long y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(classId), at, mNature, 1);
        unit->SetTilePosition(int32_t(x), int32_t(y));
        unit->RepairTilePointer(uint32_t(kSide), mTilePointers.data());
        unit->mHitPoints = 50;
        unit->SetState(kIdle);
        mNature->AddUnit(*unit, false);
        unit->ReleaseReference();
        return unit;
    }

    FixtureSources mSources;
    pathtest::Field mField;
    URandomIntegers mGenerator;
    std::vector<std::unique_ptr<ZVTile>> mTiles;
    std::vector<RTSTile*> mTilePointers;
    ZVPlayer* mNature = nullptr;
    uint32_t mNow = 0;
};

void BM_FortyHerdsTick(benchmark::State& state)
{
    auto world = std::make_unique<HerdWorld>();
    // Two minutes of game time first: the packs have found their prey.
    for (int i = 0; i < 1200; ++i) world->Tick();
    for (auto _ : state) world->Tick();
    state.counters["herds"] = double(world->HerdCount());
    state.counters["stalking"] = double(world->Hunting());
    state.counters["animals"] = double(world->AnimalCount());
}
BENCHMARK(BM_FortyHerdsTick)->Unit(benchmark::kMicrosecond);

} // namespace
