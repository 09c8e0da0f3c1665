/*
 * Each test gets a fresh world: SetUp resets the simulation clock, builds the scene and levels its
 * mesh. A test then makes a class with Class, places units of it with Unit, and may flood part of
 * the map with Sea. The fixture records each class, unit and upgrade it hands out, and TearDown
 * releases them in order of dependence, so tests free nothing themselves.
 */
#pragma once
// The movement models' test scene: a flat walk scene at height 0, classes
// of any kind made on demand, units with their own upgrade, and a goal
// with a fixed target.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

// An attack-ground (or attack-unit) goal with a fixed target.
class AimGoal : public ZVUnitGoal {
public:
    // The target is a plain pointer that the goal doesn't own, and it may be null. The point is
    // stored apart from it, so it stays put when the target moves.
    AimGoal(uint8_t type, const GE3DPoint& point, ZVComplexUnit* target = nullptr)
        : ZVUnitGoal(type, true), mPoint(point), mTarget(target) {}
    ZVUnitGoal* Clone() const override { return new AimGoal(*this); }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal*) const override { return false; }
    void GetTargetPoint(GE3DPoint& point) const override { point = mPoint; }
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit*) override { return true; }
    ZVComplexUnit* GetWorkTarget() const override { return mTarget; }
    GE3DPoint mPoint;
    ZVComplexUnit* mTarget;
};

class ModelScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is shared by the whole process; without this, time advanced by one test would
        // carry over into the next.
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{32, 0, false});
        // Halfway across the 32-tile side in x and near the low edge in y, which leaves room to
        // move toward higher y.
        mX = float(mScene->GetOrigin() + 16);
        mY = float(mScene->GetOrigin() + 4);
        // Flat ground at height 0.
        GETerrainMesh& mesh = *mScene->GetMap().GetTerrainMesh();
        // The row count bounds both axes, and GetIsValidPoint skips the points the mesh doesn't
        // have.
        const unsigned long rows = mesh.GetNumberOfPointRows();
        for (unsigned long y = 0; y < rows; ++y)
            for (unsigned long x = 0; x < rows; ++x)
                if (mesh.GetIsValidPoint(x, y)) mesh.SetZ(x, y, 0.0f);
    }
    void TearDown() override
    {
        // Units are released before the upgrades and classes they point at, and the scene with its
        // tiles goes last.
        for (ZVComplexUnit* u : mUnits) {
            if (u->GetClass() != nullptr && u->GetTile() != nullptr) u->GetClass()->RemoveFromTile(*u);
            u->ReleaseUnitReferences();
            u->ReleaseReference();
        }
        mUpgrades.clear();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        mScene.reset();
    }
    ZVUnitClass* Class(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "Model"), mSources);
        c->mMaxHitPoints = 1;
        mClasses.push_back(c);
        return c;
    }
    // A unit with the next id (or the one given).
    ZVComplexUnit* Unit(ZVUnitClass* c, const GE3DPoint& at, float yaw = 0.0f, float pitch = 0.0f, uint32_t id = 0)
    {
        GETransformation t;
        t.SetOrientationYPR(yaw, pitch, 0.0f);
        t.SetPosition(at);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mScene->GetPlayer(0), 1);
        // An id of 0 means the next running number, from 1000 up. A given id doesn't advance the
        // counter, so it should keep clear of the numbers handed out in the same test.
        u->SetID(id != 0 ? id : mNextId++);
        u->mHitPoints = 1;
        u->SetOrientation(GEOrientation(yaw, pitch, 0.0f), false);
        // Allocated on its own, so the pointer the unit keeps survives growth of the vector.
        mUpgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        u->SetStats(mUpgrades.back().get());
        mUnits.push_back(u);
        return u;
    }
    // Turns the tiles of a rectangle into deep water, with the sea bed at z.
    void Sea(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float z)
    {
        ZVMap& map = mScene->GetMap();
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                map.GetTileAt((unsigned long)x, (unsigned long)y)->SetTerrainKind(krtsKindDeepWater, x, y, &map);
        GETerrainMesh& mesh = *map.GetTerrainMesh();
        // Both corners are inclusive, and a row of tiles has one more point than tiles: tiles 10
        // to 12 need points 10 to 13. The far edge therefore sinks too, and x1 + 1 and y1 + 1 must
        // still lie on the mesh.
        for (int32_t y = y0; y <= y1 + 1; ++y)
            for (int32_t x = x0; x <= x1 + 1; ++x) mesh.SetZ((unsigned long)x, (unsigned long)y, z);
    }
    static float Distance2D(const GE3DPoint& a, const GE3DPoint& b)
    {
        return std::hypot(a.GetX() - b.GetX(), a.GetY() - b.GetY());
    }

    FixtureSources mSources;
    std::unique_ptr<ZVWalkScene> mScene;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    std::vector<std::unique_ptr<ZVUnitClassUpgrade>> mUpgrades;
    float mX = 0, mY = 0;
    uint32_t mNextId = 1000;
};

