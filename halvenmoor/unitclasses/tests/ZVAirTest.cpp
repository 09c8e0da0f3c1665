// Aircraft: the cargo a bomber draws, landing requests that are refused,
// and the airport's launch choice, clearance and launch.
#include <gtest/gtest.h>

#include <numeric>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

struct AirLog {
    int mLandingRequests = 0;
    int mCancelled = 0;
    ZVComplexUnit* mAirport = nullptr;
    ZVComplexUnit* mLookedUp = nullptr;
};
AirLog gAir;

class AirTest : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gAir = AirLog();
        mPlane = MakeRegistered(50, 3, 80);
        mPlane->mOccupancy = 1;
        mField = MakeRegistered(51, 2, 600);
        ZVEconomyServices& es = ZVGetEconomyServices();
        es.mRequestLanding = [](ZVComplexUnit&) -> long {
            ++gAir.mLandingRequests;
            return 7;
        };
        es.mFindAirportWithRoom = [](ZVComplexUnit&) { return gAir.mAirport; };
        es.mGetUnit = [](uint32_t id) -> ZVComplexUnit* {
            if (gAir.mLookedUp == nullptr || gAir.mLookedUp->GetID() != id) return nullptr;
            gAir.mLookedUp->Reference();
            return gAir.mLookedUp;
        };
        es.mCancelRequests = [](RTSPlayer*, int32_t, ZVComplexUnit&) { ++gAir.mCancelled; };
    }
    ZVUnitClass* mPlane = nullptr;
    ZVUnitClass* mField = nullptr;
};

TEST_F(AirTest, CargoChoiceFillsTheHoldAndEndsOnWeightlessOrEndlessCandidates)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> candidates;
        int32_t capacity;
        size_t most; // the longest list the draw may give
    };
    const Case cases[] = {
        {"two weights", {{1, 3}, {2, 5}}, 10, 3},
        {"a weightless candidate", {{1, 3}, {2, 0}}, 10, 0},
        {"a negative weight", {{1, -2}}, 10, 0},
        {"nothing fits", {{1, 30}}, 10, 0},
        {"no candidates", {}, 10, 0},
    };
    for (const Case& c : cases) {
        const std::vector<int32_t> cargo = ZVUCAirplane::ChooseCargo(c.candidates, c.capacity);
        EXPECT_LE(cargo.size(), c.most) << c.name;
        int32_t used = 0;
        for (int32_t id : cargo)
            for (const auto& [cid, w] : c.candidates)
                if (cid == id) used += w;
        EXPECT_LE(used, c.capacity) << c.name;
        if (c.most > 0) {
            EXPECT_GE(used + 3, c.capacity) << c.name;
        }
    }
    // A hold that a light candidate never fills stops after 1,000 draws.
    EXPECT_EQ(ZVUCAirplane::ChooseCargo({{1, 1}}, 1 << 30).size(), size_t(ZVUCAirplane::kMaxCargoDraws));
    // The same generator state gives the same cargo.
    mRandom.SetSeed(77);
    const auto first = ZVUCAirplane::ChooseCargo({{1, 3}, {2, 5}, {3, 2}}, 40);
    mRandom.SetSeed(77);
    EXPECT_EQ(ZVUCAirplane::ChooseCargo({{1, 3}, {2, 5}, {3, 2}}, 40), first);
}

TEST_F(AirTest, ARefusedLandingRetriesThroughTheOwnerOnceATick)
{
    ZVComplexUnit* plane = Make(mPlane, 0, 0, 0);
    gAir.mAirport = Make(mField, 5, 5, 0);
    plane->SetState(1021);
    mPlane->EnterState(*plane);
    EXPECT_EQ(gAir.mLandingRequests, 1);
    EXPECT_EQ(gCombatLog.mDeferred, std::vector<int32_t>{1021});
    EXPECT_GT(plane->mHitPoints, 0);
    // No airport with room: the aircraft is lost.
    gAir.mAirport = nullptr;
    mPlane->EnterState(*plane);
    EXPECT_EQ(gAir.mLandingRequests, 2);
    EXPECT_EQ(gCombatLog.mDeferred.size(), 1u);
    EXPECT_TRUE(gCombatLog.Shown(plane, 148));
}

TEST_F(AirTest, TheClearanceCheckHandsBackTheReferenceOfAGoneAircraft)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    ZVComplexUnit* gone = Make(mPlane, 4, 0, 0);
    gAir.mLookedUp = gone;
    field->mEconomy.mNextLaunchId = gone->GetID();
    const unsigned long before = gone->GetReferenceCount();
    const auto granted = ZVUCBuilding::GetBuildingConditionTest(13001);
    EXPECT_FALSE(granted(field, nullptr));
    EXPECT_EQ(gone->GetReferenceCount(), before);
    EXPECT_EQ(gAir.mCancelled, 1);
    EXPECT_EQ(field->mEconomy.mNextLaunchId, 0xFFFFFFFFu);
}

TEST_F(AirTest, TheAirportLaunchesACommandedUndamagedAircraft)
{
    ZVComplexUnit* field = Make(mField, 0, 0, 0);
    field->mFreeCapacity = 4;
    // Made off the map, as production makes them.
    ZVComplexUnit* damaged = Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0);
    ZVComplexUnit* ready = Make(mPlane, -10000.0f - kOrigin, -10000.0f - kOrigin, 0);
    ASSERT_EQ(field->LoadUnit(damaged, false, false), 0);
    ASSERT_EQ(field->LoadUnit(ready, false, false), 0);
    damaged->SetHitPoints(40, false);
    // Standing orders of the role: a fighter (type 5) takes queue 1.
    mPlane->mUnitType = 5;
    EXPECT_EQ(ZVUCBuilding::RoleQueue(*ready), 1u);
    mPlane->mUnitType = 20;
    EXPECT_EQ(ZVUCBuilding::RoleQueue(*ready), 2u);
    mPlane->mClassFlags.Set(32);
    EXPECT_EQ(ZVUCBuilding::RoleQueue(*ready), 4u);
    const auto available = ZVUCBuilding::GetBuildingConditionTest(13000);
    EXPECT_FALSE(available(field, nullptr));
    damaged->AppendGoal(new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 1);
    ready->AppendGoal(new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 1);
    EXPECT_TRUE(available(field, nullptr));
    EXPECT_EQ(field->mEconomy.mNextLaunchId, ready->GetID());

    ready->mClearanceGranted = 1;
    EXPECT_TRUE(ZVUCBuilding::GetBuildingConditionTest(13001)(field, nullptr));
    field->SetState(13002);
    mField->EnterState(*field);
    EXPECT_EQ(field->GetCargoUnitById(ready->GetID()), nullptr);
    EXPECT_EQ(ready->GetStateCode(), 1000u);
    EXPECT_EQ(field->mEconomy.mNextLaunchId, 0xFFFFFFFFu);
    EXPECT_NE(field->GetCargoUnitById(damaged->GetID()), nullptr);
}

} // namespace
