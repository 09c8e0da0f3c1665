// Fights: a splash of radius 3 among 100 units (budget 50 us), and 1,000
// units on a 128-tile map stepping their animations, firing on their frames
// and scanning for targets (budget 5 ms a tick).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

class BenchPlayer : public RTSPlayer {
public:
    BenchPlayer(uint32_t number) : RTSPlayer(UWideString("p"), number) {}
    uint32_t RecountPopulation() override { return 0; }
    bool IsTakingPart() override { return true; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 9; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit&, uint32_t, uint32_t, FSFile&) override { return 9; }
};

class QuietSources : public ZVUnitClassSources {
public:
    void Report(const std::string&) const override {}
};

ZVUnitClassUpgrade* gStats = nullptr;
// mGetDescriptor is a plain function pointer, so its lambda can capture nothing and reaches the
// descriptor through this global.
RTSUnitDescriptor* gDescriptor = nullptr;

// Fills the global services and combat tables on construction and resets them on destruction, so
// only one World may exist at a time.
struct World {
    World(uint32_t mapSize)
    {
        map = std::make_unique<ZVMap>(mapSize, mapSize, 2, 0);
        ZVUnitServices& us = ZVGetUnitServices();
        us.mMap = map.get();
        us.mRandom = &random;
        // Every class ID and player gets the same upgrade record, so both sides fight with equal
        // figures.
        us.mGetUpgrade = [](RTSPlayer*, int32_t) { return gStats; };
        std::vector<ZVTableRecord> family(81, ZVTableRecord(ZVFindTableInfo(9)->mLayout));
        // Each of the 81 records gets 76 four-byte percentages, at offsets 108 to 408, all set to
        // 100.
        for (auto& r : family)
            for (uint32_t c = 0; c < 76; ++c) r.SetInt(108 + 4 * c, 100);
        ZVGetTable(9)->Assign(family);
        std::vector<ZVTableRecord> hits(6, ZVTableRecord(ZVFindTableInfo(20)->mLayout));
        for (auto& r : hits)
            for (uint32_t c = 0; c < 6; ++c) r.SetInt(108 + 4 * c, 100);
        ZVGetTable(20)->Assign(hits);
        ZVTableRecord record(ZVTableLayout{0, 1936});
        record.SetText(0, 104, "Fighter");
        record.SetInt(116, 100);
        record.SetInt(292, 5);
        record.SetByte(232, 1);
        fighter = ZVCreateUnitClass(record, sources);
        // A billion hit points still fits an int32_t and dwarfs the attack of 5 and the splash of
        // 20, so units outlast the iterations and the amount of work stays the same.
        fighter->mMaxHitPoints = 1000000000;
        fighter->mTargetScanIntervalMs = 500;
        stats = std::make_unique<ZVUnitClassUpgrade>(*fighter);
        stats->mMaxHitPoints = 1000000000;
        stats->mAttack = 5.0f;
        stats->mLineOfSight = 5.0f;
        stats->mReloadTime = 1000;
        gStats = stats.get();
        for (uint32_t p = 0; p < 2; ++p) players.push_back(std::make_unique<BenchPlayer>(p + 1));
    }
    ~World()
    {
        // The units go first, while their class, the map and the services are still there. The
        // members themselves are destroyed only after this body has run.
        for (ZVComplexUnit* u : units) {
            u->RemoveFromWorld(0);
            u->ReleaseReference();
        }
        units.clear();
        fighter->Dereference();
        // The services hold raw pointers to the map and the random generator, so they are cleared
        // before those members are destroyed.
        ZVGetUnitServices() = ZVUnitServices();
        ZVGetWeaponServices() = ZVWeaponServices();
        ZVGetCombatServices() = ZVCombatServices();
        ZVClearAllTables();
        gStats = nullptr;
    }
    ZVComplexUnit* Make(float x, float y, uint32_t player)
    {
        GETransformation t;
        t.SetPosition(x, y, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(fighter, t, players[player].get(), 1);
        // The player's number fills the top byte and a running count the lower 24 bits: the third
        // unit made, for player index 1, gets 2 << 24 | 3 = 33554435.
        u->SetID((player + 1) << 24 | uint32_t(units.size() + 1));
        u->mPosition = GE3DPoint(x, y, 0.0f);
        u->mHitPoints = 1000000000;
        if (u->GetTile() != nullptr) fighter->AddToTile(*u);
        units.push_back(u);
        return u;
    }

    QuietSources sources;
    URandom random{7};
    std::unique_ptr<ZVMap> map;
    ZVUnitClass* fighter = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> stats;
    std::vector<std::unique_ptr<BenchPlayer>> players;
    std::vector<ZVComplexUnit*> units;
};

void SplashRadius3Over100Units(benchmark::State& state)
{
    World world(32);
    ZVComplexUnit* attacker = world.Make(32.0f, 32.0f, 0);
    // The 10 by 10 block runs from 30.0 to 34.05 on both axes. Its farthest corner is about 2.9
    // from the attacker at (32, 32), so all 100 units lie within the radius of 3.
    for (int i = 0; i < 100; ++i) world.Make(30.0f + float(i % 10) * 0.45f, 30.0f + float(i / 10) * 0.45f, 1);
    for (auto _ : state) world.fighter->ApplySplashDamage(*attacker, 3.0f, 20.0f, 0, 0, nullptr);
}
BENCHMARK(SplashRadius3Over100Units)->Unit(benchmark::kMicrosecond);

void ThousandUnitsFightingOneTick(benchmark::State& state)
{
    World world(64);
    gDescriptor = new RTSUnitDescriptor();
    gDescriptor->mAnimationTiming[0] = RTSUnitDescriptor::AnimationTiming{0, 9, 100, 0, 300, 1, 1, 0, 1};
    RTSUnitDescriptor::EffectAttachment fire;
    // Filter 0 matches the animation given to the units below, and the attachment sits on frame 5.
    fire.mAnimationFilter = 0;
    fire.mFrame = 5;
    gDescriptor->mEffectAttachments.push_back(fire);
    ZVGetWeaponServices().mGetDescriptor = [](const ZVComplexUnit&) -> const RTSUnitDescriptor* { return gDescriptor; };
    // Each unit fights the unit facing it across the front line.
    static std::map<const ZVComplexUnit*, ZVComplexUnit*> opponent;
    // The lambda needs no capture because opponent is static. A unit without an entry has no
    // target.
    ZVGetWeaponServices().mGetShotTarget = [](const ZVComplexUnit& u) {
        auto it = opponent.find(&u);
        return it != opponent.end() ? it->second : nullptr;
    };
    for (int i = 0; i < 500; ++i) {
        // Each side has 10 rows of 50, 0.8 apart. The first covers y 56 to 63.2 and the second 65
        // to 72.2, so the front rows are 1.8 apart, inside the line of sight of 5, though paired
        // opponents stand 9 apart.
        const float x = 44.0f + float(i % 50) * 0.8f, y = 56.0f + float(i / 50) * 0.8f;
        ZVComplexUnit* a = world.Make(x, y, 0);
        ZVComplexUnit* b = world.Make(x, y + 9.0f, 1);
        opponent[a] = b;
        opponent[b] = a;
    }
    for (ZVComplexUnit* u : world.units) {
        u->mAnimation = u->mAnimationRecordKind = 0;
        // Staggered starting frames keep the units from reaching frame 5 all in the same tick. The
        // first unit, ID 16777217, starts on frame 7 and its opponent, 33554434, on frame 4.
        u->mGraphicsFrame = uint32_t(u->GetID() % 10);
        u->SetState(2001);
    }
    uint32_t now = 0;
    for (auto _ : state) {
        // The clock moves by the same 100 ms that AdvanceAnimation is given, so reload and scan
        // times keep pace with the animations.
        now += 100;
        ZVGetSimulationClock().mNowMs = now;
        for (ZVComplexUnit* u : world.units) {
            // The frame has to be read before AdvanceAnimation changes it, because the firing call
            // takes the starting frame together with the number of steps.
            const uint32_t before = u->mGraphicsFrame;
            const uint32_t steps = world.fighter->AdvanceAnimation(*u, 100);
            world.fighter->FireAttackAtAnimationFrame(*u, steps, before);
            world.fighter->AcquireTarget(*u, nullptr);
        }
    }
    // The map is static and outlives this World, so its pointers must go before the units do; the
    // benchmark library may call this function more than once.
    opponent.clear();
    gDescriptor->Dereference();
    // The hook stays installed until World is destroyed and returns null from here on, which it
    // may do for a unit without a descriptor.
    gDescriptor = nullptr;
}
BENCHMARK(ThousandUnitsFightingOneTick)->Unit(benchmark::kMillisecond);

} // namespace
