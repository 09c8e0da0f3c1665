// A step of the weapon, ship and aircraft models: 200 shells in flight, 100
// ships sailing their waypoints, 50 missiles homing on a point and 50
// airplanes circling at their cruise altitude, each moved once by its model
// (one core, as the simulation runs).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A goal that aims at one fixed point held by value. IsSameAs returns false for every pair, so no
// two of these goals count as equal, and the empty ReplaceUnit is enough because no unit is
// referred to.
class PointGoal : public ZVUnitGoal {
public:
    explicit PointGoal(const GE3DPoint& p) : ZVUnitGoal(kzvGoalAttackGround, true), mPoint(p) {}
    ZVUnitGoal* Clone() const override { return new PointGoal(*this); }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal*) const override { return false; }
    void GetTargetPoint(GE3DPoint& point) const override { point = mPoint; }
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit*) override { return true; }
    GE3DPoint mPoint;
};

// Holds everything the benchmark moves. Units and classes are raw pointers given back in the
// destructor, while each unit's upgrade belongs to stats and must outlive the unit that points at
// it.
struct Fleet {
    FixtureSources sources;
    std::unique_ptr<ZVWalkScene> scene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{96, 0, false});
    std::vector<ZVUnitClass*> classes;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> stats;
    std::vector<ZVComplexUnit*> units;
    float x0 = 0, y0 = 0;

    Fleet()
    {
        const int32_t o = scene->GetOrigin();
        x0 = float(o + 4);
        y0 = float(o + 4);
        ZVMap& map = scene->GetMap();
        // Ships may only enter deep water, so the tiles from o + 2 to o + 89 are turned into it.
        // Every start position and ship waypoint falls inside: the furthest shell stands at x = o
        // + 4 + 78 = o + 82.
        for (int32_t y = o + 2; y < o + 90; ++y)
            for (int32_t x = o + 2; x < o + 90; ++x)
                map.GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y, &map);
        ZVUnitClass* shell = Make(960, 9);
        shell->mAcceleration = 9.8f;
        ZVUnitClass* ship = Make(961, 4);
        ship->mMaxVelocity = 2.0f;
        ship->mAcceleration = 2.0f;
        ship->mAngularAcceleration = 4.0f;
        ship->mMaxAngularVelocity = 1.5f;
        ship->mInnerRadius = 0.8f;
        ship->mRockingAngle = 0.05f;
        ship->mBobbingDepth = 0.1f;
        ship->mMovementDomain = kzvDomainWater;
        // Clear the whole table first, so that deep water is the one terrain left passable.
        ship->mTerrainPassable.fill(0);
        ship->mTerrainPassable[krtsKindDeepWater] = 1;
        ZVUnitClass* missile = Make(962, 12);
        ZVUnitClass* airplane = Make(963, 3);
        airplane->mCruiseHeight = 4.0f;
        airplane->mRockingAngle = 0.02f;
        airplane->mMaxBankAngle = 0.5f;
        for (int32_t i = 0; i < 200; ++i) {
            // Five rows of 40 shells, two apart: shell 85 is in column 5 of row 2, at x0 + 10, y0
            // + 4.
            ZVComplexUnit* p = Add(shell, x0 + float(i % 40) * 2.0f, y0 + float(i / 40) * 2.0f, 1.0f, 0.1f * i, 0.6f);
            p->mProjectileStart = p->mLocation.GetPosition();
            p->mWordL = 8.0f;
            // Spreads the shells over their flight, so one step meets many different moments of
            // it: shell 100 starts at 3700 % 2000 = 1700.
            p->mFlightTime = (i * 37) % 2000;
            p->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        }
        for (int32_t i = 0; i < 100; ++i) {
            ZVComplexUnit* s = Add(ship, x0 + float(i % 10) * 8.0f, y0 + 20.0f + float(i / 10) * 6.0f, 0.0f, 0.0f, 0.0f);
            s->mInnerCollisionRadius = 0.8f;
            // Only the ships are put on a tile here, which is why the destructor asks for a tile
            // before removing a unit from one.
            ship->AddToTile(*s);
            s->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        }
        for (int32_t i = 0; i < 50; ++i) {
            ZVComplexUnit* m = Add(missile, x0 + float(i) * 1.5f, y0 + 2.0f, 3.0f, 0.3f * i, 0.0f);
            m->AssignGoal(new PointGoal(GE3DPoint(x0 + 40.0f, y0 + 40.0f, 0.0f)), false, 0);
            // These limits go on the missile's own stats, so they must follow Add, which attaches
            // them. The ship's are set on the class instead, before Add builds an upgrade from it.
            m->GetStats()->mMaxVelocity = 3.0f;
            m->GetStats()->mAcceleration = 2.0f;
            m->GetStats()->mMaxAngularVelocity = 1.0f;
            m->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        }
        for (int32_t i = 0; i < 50; ++i) {
            ZVComplexUnit* a = Add(airplane, x0 + float(i % 10) * 8.0f, y0 + 70.0f + float(i / 10) * 3.0f, 4.0f,
                                   0.2f * float(i), 0.0f);
            a->GetStats()->mMaxVelocity = 3.0f;
            a->GetStats()->mAcceleration = 2.0f;
            a->GetStats()->mAngularAcceleration = 1.5f;
            a->GetStats()->mMaxAngularVelocity = 0.8f;
            a->mCruiseAltitude = 4.0f;
            a->mCurrentPhysicsOrder = i % 2;
            a->mCurrentPhysicsAction = kzvPhysicsFollowPath;
        }
    }
    // Units go first, since they still point at their stats, class and player; then the upgrades,
    // the classes, and last the scene that holds the map and players.
    ~Fleet()
    {
        for (ZVComplexUnit* u : units) {
            if (u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
            u->ClearGoalQueue(0);
            u->ReleaseUnitReferences();
            u->ReleaseReference();
        }
        stats.clear();
        for (ZVUnitClass* c : classes) c->Dereference();
        scene.reset();
    }
    ZVUnitClass* Make(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "Bench"), sources);
        c->mMaxHitPoints = 10;
        classes.push_back(c);
        return c;
    }
    // Creates a unit and attaches an upgrade of its own. Ids run from 5000 in order of creation,
    // taken from the size of units before the new one is appended. The upgrades are allocated
    // singly, so the pointers given to SetStats stay good when the vector grows.
    ZVComplexUnit* Add(ZVUnitClass* c, float x, float y, float z, float yaw, float pitch)
    {
        GETransformation t;
        t.SetOrientationYPR(yaw, pitch, 0.0f);
        t.SetPosition(x, y, z);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, scene->GetPlayer(0), 1);
        u->SetID(5000 + uint32_t(units.size()));
        u->mHitPoints = 10;
        u->SetOrientation(GEOrientation(yaw, pitch, 0.0f), false);
        stats.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        u->SetStats(stats.back().get());
        units.push_back(u);
        return u;
    }
    void Step()
    {
        for (ZVComplexUnit* u : units) {
            const int32_t kind = u->GetClass()->mKind;
            // The flight time wraps from 2450 to 0, so a shell repeats its flight every 50 steps
            // and the load stays the same however long the benchmark runs.
            if (kind == 9) u->mFlightTime = (u->mFlightTime + 50) % 2500;
            // A ship with no waypoint left is sent to the other side along its own y. From x0 + 8
            // it heads for x0 + 70; once there it is past x0 + 40 and is sent back to x0 + 5.
            if (kind == 4 && u->mWaypoints.empty()) {
                const float tx = u->mLocation.GetX() < x0 + 40.0f ? x0 + 70.0f : x0 + 5.0f;
                u->AddWaypoint(GE3DPoint(tx, u->mLocation.GetY(), 0.0f), true);
            }
            u->GetClass()->mMovementModel->Update(*u);
            // The reached waypoint is dropped after the update, so the queue can run empty and the
            // next step picks the opposite side.
            if (u->mReachedWaypoint != 0 && !u->mWaypoints.empty()) u->PopWaypoint();
        }
    }
};

void BM_FleetStep(benchmark::State& state)
{
    // Built once, outside the timed loop; each iteration goes on from where the last one left the
    // units.
    Fleet fleet;
    for (auto _ : state) fleet.Step();
    state.SetItemsProcessed(state.iterations() * int64_t(fleet.units.size()));
}
BENCHMARK(BM_FleetStep)->Unit(benchmark::kMicrosecond);

} // namespace
