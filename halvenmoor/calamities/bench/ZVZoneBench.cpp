// Zones over a map of moving units: a simulation step of 500 zones of the
// three shapes carried among 1,000 units that all move (alone, and with 50
// running calamities), a point query of the immunity zones, and saving and
// loading 500 saved zones.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "halvenmoor/calamities/ZVAreaEffectQueries.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/calamities/tests/ZonePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

ZVUnitClassUpgrade* gStats = nullptr;
ZVUnitClassUpgrade* StatsOf(RTSPlayer*, int32_t) { return gStats; }

using zoneplace::kOrigin;
constexpr float kReach = 38.0f;
constexpr int32_t kSquare = 1, kCircle = 2, kImmunity = 3;

class Draws {
public:
    explicit Draws(uint64_t seed) : mState(seed) {}
    float Between(float a, float b)
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return a + (b - a) * float(uint32_t(mState >> 33) % 10001) / 10000.0f;
    }

private:
    uint64_t mState;
};

ZVAreaEffectTemplate Template(int32_t id, int32_t kind, int32_t shape, float radius)
{
    ZVAreaEffectTemplate t;
    t.mID = id;
    t.mKind = kind;
    t.mShape = shape;
    t.mRadius = radius;
    t.mRelation = 4;
    t.mUnitSet = -1;
    return t;
}

// A world of 1,000 units, the first 500 carrying a zone each.
class ZoneWorld {
public:
    ZoneWorld()
    {
        maptest::InstallTables();
        ZVSightBuildRings();
        mMap = std::make_unique<ZVMap>(48, 48, 3, maptest::kMeadow);
        ZVGetUnitServices().mMap = mMap.get();
        ZVGetUnitServices().mGetUpgrade = &StatsOf;
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        mOther = std::make_unique<ZVPlayer>(UWideString("other"), 2);
        ZVTableRecord record = MakeClassRecord(40, 5, "walker");
        mClass = ZVCreateUnitClass(record, mSources);
        mClass->mMaxHitPoints = 50;
        mClass->mClassFlags.Set(25);
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        mStats->mMaxHitPoints = 50;
        gStats = mStats.get();
        mZones = new ZVZoneManager();
        gWorld.SetZoneManager(mZones);
        mZones->CreateRegionTable(mMap->GetWidth(), 3);
        mZones->Start();
        mZones->AddAreaEffectTemplate(Template(kSquare, 8, 1, 2.0f));
        mZones->AddAreaEffectTemplate(Template(kCircle, 8, 2, 3.0f));
        mZones->AddAreaEffectTemplate(Template(kImmunity, 3, 2, 2.5f));
        Draws d(7);
        for (int i = 0; i < 1000; ++i) {
            float x, y;
            Point(d, x, y);
            ZVComplexUnit* u = Place(i % 3 == 0 ? *mOther : *mOwner, uint32_t(i + 1), x, y);
            if (i >= 500) continue;
            ZVZoneBase* zone = mZones->CreateAreaEffectZone(i % 3 == 0 ? kSquare : i % 3 == 1 ? kCircle : kImmunity, u,
                                                            u->GetOwner()->GetPlayerNumber());
            u->AddAreaEffect(zone);
            mZones->AddZone(zone, true);
            zone->Dereference();
        }
    }
    ~ZoneWorld()
    {
        gWorld.SetZoneManager(nullptr);
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mClass->Dereference();
        gStats = nullptr;
        ZVGetUnitServices() = ZVUnitServices();
        mMap.reset();
        ZVClearAllTables();
    }

    static void Point(Draws& d, float& x, float& y)
    {
        do {
            x = d.Between(-kReach, kReach);
            y = d.Between(-kReach, kReach);
        } while (std::fabs(x) + std::fabs(y) > kReach);
    }
    ZVComplexUnit* Place(ZVPlayer& owner, uint32_t id, float x, float y)
    {
        return zoneplace::Place(mClass, owner, id, x, y, mUnits);
    }
    static void Move(ZVComplexUnit* u, float x, float y) { zoneplace::Move(u, x, y); }
    // Every unit takes a step of up to half a tile.
    void Step(Draws& d, uint32_t nowMs)
    {
        for (ZVComplexUnit* u : mUnits) {
            float x, y;
            u->GetModelPosition2D(x, y);
            x += d.Between(-0.5f, 0.5f) - kOrigin;
            y += d.Between(-0.5f, 0.5f) - kOrigin;
            if (std::fabs(x) + std::fabs(y) > kReach) x = y = 0.0f;
            Move(u, x, y);
        }
        mZones->Update(nowMs);
    }

    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mOwner, mOther;
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    ZVZoneManager* mZones = nullptr;
    std::vector<ZVComplexUnit*> mUnits;
};

// One simulation step: every unit moves and the manager runs.
void BM_ZoneStepOf1000MovingUnits(benchmark::State& state)
{
    ZoneWorld world;
    Draws d(11);
    uint32_t now = 0;
    const uint64_t testedBefore = world.mZones->GetZonesTestedForUnits();
    const uint64_t changesBefore = ZVZoneBase::GetListChangeCount();
    for (auto _ : state) {
        now += 100;
        world.Step(d, now);
    }
    state.counters["zones"] = double(world.mZones->GetZoneCount());
    // How many zones the units' moves re-test in one step (the work the
    // step's time goes with).
    if (state.iterations() > 0)
        state.counters["tests/step"] =
            double(world.mZones->GetZonesTestedForUnits() - testedBefore) / double(state.iterations());
    // How many units enter or leave a zone's inside or near list in one
    // step (each change edits the zone's list and the unit's own records).
    if (state.iterations() > 0)
        state.counters["changes/step"] =
            double(ZVZoneBase::GetListChangeCount() - changesBefore) / double(state.iterations());
}
// A fixed number of steps: the units that leave the diamond start again at
// its middle, so the map's middle grows denser step by step and a step's
// work grows with the steps taken. A count that followed the code's speed
// would measure faster code at a denser map.
constexpr int kSteps = 600;
BENCHMARK(BM_ZoneStepOf1000MovingUnits)->Unit(benchmark::kMillisecond)->Iterations(kSteps);

// A location calamity that runs until the benchmark ends: each update asks
// whether an immunity zone shields its point, as the area calamities do for
// their ground, and advances its time.
class LongCalamity : public ZVLocationCalamityClass {
public:
    static constexpr uint32_t kType = 5;
    LongCalamity()
    {
        mType = kType;
        mKind = 16;
        mDurationMs = 1.0e9f;
    }
    ZVCalamityClass* Clone() const override { return new LongCalamity(*this); }
    bool Start(ZVCalamity&) override { return true; }
    int32_t Update(ZVCalamity& c, float dt) override
    {
        const GE3DPoint& at = c.GetTargetLocation();
        if (ZVIsActiveAreaEffectOfTypeAtPoint(3, at.GetX(), at.GetY(), 1, false, nullptr)) ++mShielded;
        return AdvanceTime(c, dt, -1);
    }
    mutable uint64_t mShielded = 0;
};

// One simulation step as above with 50 calamities running.
void BM_ZoneStepWith50RunningCalamities(benchmark::State& state)
{
    ZoneWorld world;
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    calamities.ClearCalamityClasses();
    calamities.SetCalamityClass(LongCalamity());
    Draws d(17);
    for (int i = 0; i < 50; ++i) {
        float x, y;
        ZoneWorld::Point(d, x, y);
        calamities.CastLocationCalamity(LongCalamity::kType, 0xFFFFFFFFu, GE3DPoint(x + kOrigin, y + kOrigin, 0.0f), 1);
    }
    if (calamities.GetActiveCalamityCount() != 50) state.SkipWithError("the calamities did not start");
    uint32_t now = 0;
    for (auto _ : state) {
        now += 100;
        world.Step(d, now);
        calamities.Update(100.0f);
    }
    state.counters["calamities"] = double(calamities.GetActiveCalamityCount());
    calamities.DeleteActiveCalamities();
    calamities.ClearCalamityClasses();
}
BENCHMARK(BM_ZoneStepWith50RunningCalamities)->Unit(benchmark::kMillisecond)->Iterations(kSteps);

// Whether an immunity zone acts at a point, over the region table.
void BM_ImmunityPointQuery(benchmark::State& state)
{
    ZoneWorld world;
    Draws d(13);
    std::vector<std::pair<float, float>> points(1024);
    for (auto& [x, y] : points) {
        ZoneWorld::Point(d, x, y);
        x += kOrigin;
        y += kOrigin;
    }
    size_t i = 0, found = 0;
    for (auto _ : state) {
        const auto& [x, y] = points[i++ & 1023];
        found += ZVIsActiveAreaEffectOfTypeAtPoint(3, x, y, 1, false, nullptr) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_ImmunityPointQuery)->Unit(benchmark::kNanosecond);

// The 500 zones written and read back by a manager of their own.
void BM_SaveAndLoad500Zones(benchmark::State& state)
{
    ZoneWorld world;
    size_t bytesSaved = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        if (world.mZones->VisitZones(w) != 0) {
            state.SkipWithError("the zones were not saved");
            break;
        }
        ZVZoneManager loader;
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        if (loader.VisitZones(r) != 0) {
            state.SkipWithError("the zones were not loaded");
            break;
        }
        bytesSaved = bytes.size();
    }
    state.counters["bytes"] = double(bytesSaved);
}
BENCHMARK(BM_SaveAndLoad500Zones)->Unit(benchmark::kMillisecond);

} // namespace
