// The class's small questions: how a produced unit leaves its producer, which
// prey may be finished, whether a detector stands near, the full name.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/unitclasses/tests/CombatFixture.h"

namespace {

class ClassQuery : public CombatFixture {
protected:
    // Power 44 names the unit set of the detectors.
    static void SetDetectorSet(int32_t set)
    {
        std::vector<ZVTableRecord> rows(60, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        for (size_t i = 0; i < rows.size(); ++i) rows[i].SetInt(4, int32_t(38 + i));
        rows[44 - 38].SetInt(12, set);
        ZVGetTable(34)->Assign(rows);
    }
};

TEST_F(ClassQuery, TheLaunchKindFollowsKindUnitTypeAndProducer)
{
    struct Case {
        int32_t mKind, mUnitType;
        bool mFlag32;
        int32_t mProducedKind, mProducerId;
        int32_t mExpected;
    };
    const Case cases[] = {
        {3, 5, false, 5, 400, 1},   {3, 20, true, 5, 401, 4}, {3, 20, false, 5, 402, 2},
        {3, 7, false, 5, 403, 3},   {5, 16, false, 5, 404, 2}, {5, 16, false, 9, 405, 1}, // a projectile
        {5, 16, false, 20, 406, 1}, {5, 16, false, 5, 65, 1},  {5, 16, false, 5, 938, 1},
        {5, 4, false, 5, 407, 1},
    };
    ZVUnitClass* produced[32] = {};
    for (const Case& k : cases) {
        ZVUnitClass* c = MakeClass(k.mProducerId, k.mKind);
        c->mUnitType = k.mUnitType;
        c->mClassFlags.Assign(32, k.mFlag32);
        ZVUnitClass*& p = produced[k.mProducedKind];
        if (p == nullptr) p = MakeClass(500 + k.mProducedKind, k.mProducedKind);
        ZVComplexUnit* producer = Make(c, 1.0f, 1.0f, 0);
        EXPECT_EQ(c->GetLaunchKind(*producer, *p), k.mExpected) << k.mProducerId;
    }
}

TEST_F(ClassQuery, OnlyPreyOfTheNamedSetAtOrBelowTheThresholdMayBeFinished)
{
    ZVUnitClass* hunter = MakeClass(40, 5);
    hunter->mFinishingThreshold = 0.25f;
    SetAbility(*hunter, 1, 1.0f, 0.0f, 77);
    ZVUnitClass* prey = MakeClass(41, 5);
    prey->mUnitSetBits.Set(77);
    ZVUnitClass* other = MakeClass(42, 5);
    ZVComplexUnit* attacker = Make(hunter, 0.0f, 0.0f, 0);
    struct Case {
        ZVUnitClass* mTarget;
        int32_t mHitPoints;
        bool mExpected;
    };
    const Case cases[] = {{prey, 25, true}, {prey, 1, true}, {prey, 26, false}, {prey, 100, false}, {other, 10, false}};
    for (const Case& k : cases) {
        ZVComplexUnit* target = Make(k.mTarget, 2.0f, 0.0f, 1);
        target->mHitPoints = k.mHitPoints;
        EXPECT_EQ(hunter->IsWeakenedPreyOf(*attacker, *target), k.mExpected) << k.mHitPoints;
    }
    // No threshold, or no ability naming a set: nothing is prey.
    ZVComplexUnit* weak = Make(prey, 3.0f, 0.0f, 1);
    weak->mHitPoints = 5;
    hunter->mFinishingThreshold = 0.0f;
    EXPECT_FALSE(hunter->IsWeakenedPreyOf(*attacker, *weak));
    hunter->mFinishingThreshold = 0.25f;
    hunter->mSpecialAbility.reset();
    EXPECT_FALSE(hunter->IsWeakenedPreyOf(*attacker, *weak));
}

TEST_F(ClassQuery, ADetectorNearCountsOnlyForOthersInReachAndAlive)
{
    ZVUnitClass* scout = MakeClass(50, 5);
    ZVUnitClass* watcher = MakeClass(51, 5);
    watcher->mUnitSetBits.Set(90);
    ZVComplexUnit* unit = Make(scout, 0.0f, 0.0f, 0);
    ZVComplexUnit* detector = Make(watcher, 3.0f, 0.0f, 1);
    // Without the power's set nothing detects.
    EXPECT_FALSE(scout->IsDetectorNear(*unit, 4.0f, true));
    SetDetectorSet(90);
    struct Case {
        float mRadius;
        bool mCountEnemies;
        int32_t mDetectorHitPoints;
        bool mExpected;
    };
    // The players of the fixture are not allied: at war with each other.
    const Case cases[] = {
        {3.0f, true, 100, true},  {2.6f, true, 100, true}, // reach is radius + 0.5
        {2.4f, true, 100, false}, {3.0f, false, 100, false}, {3.0f, true, 0, false},
    };
    for (const Case& k : cases) {
        detector->mHitPoints = k.mDetectorHitPoints;
        EXPECT_EQ(scout->IsDetectorNear(*unit, k.mRadius, k.mCountEnemies), k.mExpected)
            << k.mRadius << " " << k.mCountEnemies << " " << k.mDetectorHitPoints;
    }
    detector->mHitPoints = 100;
    // The unit's own detectors do not count.
    ZVComplexUnit* own = Make(watcher, 0.0f, 1.0f, 0);
    EXPECT_FALSE(watcher->IsDetectorNear(*own, 0.6f, true));
    // A radius that is no number finds nothing.
    EXPECT_FALSE(scout->IsDetectorNear(*unit, NAN, true));
}

TEST_F(ClassQuery, TheFullNameIsTheNameWithoutASuffixToAdd)
{
    ZVUnitClass* c = MakeClass(60, 5);
    UWideString name;
    c->GetFullName(name);
    EXPECT_TRUE(name == c->mName);
    // A suffix id with no strings to read it from leaves the name alone.
    c->mNameSuffixTextId = 31000;
    c->GetFullName(name);
    EXPECT_TRUE(name == c->mName);
}

TEST_F(ClassQuery, WaypointsAlongALineFollowTheEnginesInterpolationAfterTheStart)
{
    ZVPhysicsModel model;
    ZVUnitClass* c = MakeClass(70, 5);
    c->mMovementModel = &model;
    c->mCruiseHeight = 3.0f;
    Stats(c).mMaxVelocity = 1.5f;
    // Alone, the unit's top speed is the model's: a step of 2, whose
    // interpolated points lie 4 apart.
    ZVComplexUnit* u = Make(c, -4.0f, 0.0f, 0);
    const float x0 = kOrigin - 4.0f, y0 = kOrigin;
    c->AddWaypointsAlongLine(*u, x0, y0, GE3DPoint(x0 + 8.0f, y0, 1.0f), false, false);
    ASSERT_EQ(u->mWaypoints.size(), 2u);
    EXPECT_NEAR(u->mWaypoints[0].mPoint.GetX(), x0 + 4.0f, 1e-4f);
    EXPECT_NEAR(u->mWaypoints[1].mPoint.GetX(), x0 + 8.0f, 1e-4f);
    const float cruising = u->mWaypoints[1].mPoint.GetZ();
    // Keeping the line's height puts the same points 2 lower (1 against 3).
    u->ClearWaypoints();
    c->AddWaypointsAlongLine(*u, x0, y0, GE3DPoint(x0 + 8.0f, y0, 1.0f), false, true);
    ASSERT_EQ(u->mWaypoints.size(), 2u);
    EXPECT_NEAR(cruising - u->mWaypoints[1].mPoint.GetZ(), 2.0f, 1e-4f);
    // A line too short for a step, or a class without a model: the end point
    // alone, at its own height.
    for (ZVPhysicsModel* m : {&model, static_cast<ZVPhysicsModel*>(nullptr)}) {
        c->mMovementModel = m;
        u->ClearWaypoints();
        const float length = m != nullptr ? 0.005f : 4.0f;
        c->AddWaypointsAlongLine(*u, x0, y0, GE3DPoint(x0 + length, y0, 1.0f), false, false);
        ASSERT_EQ(u->mWaypoints.size(), 1u);
        EXPECT_NEAR(u->mWaypoints[0].mPoint.GetX(), x0 + length, 1e-4f);
        EXPECT_NEAR(cruising - u->mWaypoints[0].mPoint.GetZ(), 2.0f, 1e-4f);
    }
}

} // namespace
