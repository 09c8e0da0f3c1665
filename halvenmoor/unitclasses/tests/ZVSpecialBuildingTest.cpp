// Mines, mobile and naval buildings: the mine's work cycle and batches, a
// deposit held back by the world, a drained deposit, the carrier's launch
// choice and a naval building's start.
#include <gtest/gtest.h>

#include <limits>

#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

std::vector<std::pair<int32_t, int32_t>> gDelivered; // (type, amount)
std::map<const ZVComplexUnit*, int32_t> gEntries;

class SpecialBuildings : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gDelivered.clear();
        gEntries.clear();
        ZVMiningServices& m = ZVGetMiningServices();
        m.mAddResource = [](RTSPlayer*, int32_t type, int32_t amount) { gDelivered.emplace_back(type, amount); };
        m.mGetUnitEntry = [](const ZVComplexUnit& d) { return gEntries[&d]; };
        m.mSetUnitEntry = [](ZVComplexUnit& d, int32_t v) { gEntries[&d] = v; };
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->mWorkTarget.Set(nullptr);
            while (!u->mCargo.empty()) u->RemoveCargo(u->mCargo.back());
        }
        ZVGetMiningServices() = ZVMiningServices();
        EconomyFixture::TearDown();
    }
    ZVComplexUnit* Mine(int32_t id, int32_t batch, int32_t rateIndex, int32_t rate)
    {
        ZVUnitClass* c = MakeClass(id, 24);
        c->mResourceAmount = batch;
        Stats(c).mResourceValues[size_t(rateIndex)] = rate;
        return Make(c, 0, 0, 1);
    }
    // Ticks until the mine has produced n units in all (or a limit).
    static int32_t TicksToProduce(ZVComplexUnit& mine, int32_t n, int32_t limit = 200)
    {
        int32_t made = 0;
        for (int32_t t = 1; t <= limit; ++t) {
            const int32_t before = mine.mResourceAmount;
            mine.GetClass()->Update(mine, 100);
            if (mine.mResourceAmount != before) ++made;
            if (made == n) return t;
        }
        return -1;
    }
};

TEST_F(SpecialBuildings, AMineProducesOnTheTickAfterItsTimerRunsOut)
{
    ZVComplexUnit* mine = Mine(1558, 100, 6, 300);
    ZVUCMiningBuilding::StartWork(*mine);
    EXPECT_EQ(mine->GetStateCode(), 4004);
    EXPECT_EQ(mine->mCombat.mWorkPauseTimer, 300);
    EXPECT_EQ(mine->mResourceType, 2);
    // 300 ms at 100 ms a tick: the timer runs out on the third tick, the
    // unit comes on the fourth; then every fourth tick.
    EXPECT_EQ(TicksToProduce(*mine, 1), 4);
    EXPECT_EQ(TicksToProduce(*mine, 1), 4);
}

TEST_F(SpecialBuildings, WorkTimesFromTheVariantTableStayInRange)
{
    static float sFactor;
    ZVGetMiningServices().mTimeFactor = [](int32_t) { return sFactor; };
    ZVComplexUnit* mine = Mine(1558, 5, 6, 300);
    const auto* c = static_cast<const ZVUCMiningBuilding*>(mine->GetClass());
    const ZVUCMiningBuilding::Yield y = c->GetYield(*mine);
    struct Case {
        float factor;
        int32_t time;
    } cases[] = {{1.5f, 450}, {-2.0f, 600}, {1.0e30f, 2000000000}, {std::numeric_limits<float>::infinity(), 2000000000},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& k : cases) {
        sFactor = k.factor;
        EXPECT_EQ(c->GetWorkTime(*mine, y), k.time) << k.factor;
    }
}

TEST_F(SpecialBuildings, FullBatchesGoToTheOwner)
{
    ZVComplexUnit* mine = Mine(1559, 5, 6, 0);
    ZVUCMiningBuilding::StartWork(*mine);
    for (int t = 0; t < 12; ++t) mine->GetClass()->Update(*mine, 100);
    ASSERT_EQ(gDelivered.size(), 2u);
    EXPECT_EQ(gDelivered[0], std::make_pair(2, 5));
    EXPECT_EQ(gDelivered[1], std::make_pair(2, 5));
    EXPECT_EQ(mine->mResourceAmount, 2);
    EXPECT_TRUE(gCombatLog.Shown(mine, 145));
}

TEST_F(SpecialBuildings, DepositMinesDrainTheirDepositUnlessTheWorldHoldsItBack)
{
    ZVUnitClass* goldClass = MakeClass(50, 1);
    goldClass->mResourceType = 5;
    ZVComplexUnit* gold = Make(goldClass, 0, 0, 0);
    gold->mResourceAmount = 3;
    ZVComplexUnit* mine = Mine(264, 10, 2, 0);
    static_cast<ZVUCMiningBuilding*>(mine->GetClass())->AttachDeposit(*mine);
    ASSERT_EQ(mine->mWorkTarget.Get(), gold);
    ZVUCMiningBuilding::StartWork(*mine);
    EXPECT_EQ(mine->mResourceType, 5);
    gEntries[gold] = 2;
    mine->GetClass()->Update(*mine, 100);
    mine->GetClass()->Update(*mine, 100);
    EXPECT_EQ(gold->mResourceAmount, 3) << "held back twice";
    EXPECT_EQ(mine->mResourceAmount, 0);
    EXPECT_EQ(gEntries[gold], 0);
    mine->GetClass()->Update(*mine, 100);
    mine->GetClass()->Update(*mine, 100);
    EXPECT_EQ(gold->mResourceAmount, 1);
    EXPECT_EQ(mine->mResourceAmount, 2);
    // Not depleted while the deposit lasts; once drained, the partial batch
    // is handed over.
    const auto depleted = ZVUCMiningBuilding::GetMiningConditionTest(4008);
    EXPECT_FALSE(depleted(mine, nullptr));
    mine->GetClass()->Update(*mine, 100);
    EXPECT_EQ(gold->mResourceAmount, 0);
    EXPECT_TRUE(depleted(mine, nullptr));
    ASSERT_EQ(gDelivered.size(), 1u);
    EXPECT_EQ(gDelivered[0], std::make_pair(5, 3));
    EXPECT_EQ(mine->mResourceAmount, 0);
}

namespace {

// Whether a unit is in the game is the world's to change; the test reaches
// it through a pointer to the member.
struct ValidAccess : RTSUnit {
    using RTSUnit::SetIsValid;
};
void SetInGame(ZVComplexUnit& u, bool valid)
{
    void (RTSUnit::*set)(bool) = &ValidAccess::SetIsValid;
    (u.*set)(valid);
}

} // namespace

// A deposit mine whose deposit has left the game (worked out and gone) reads
// it as none, as a game loaded from a save, which cannot find it, does: it
// yields and times its work as a mine on no deposit, not by the departed
// deposit's kind.
TEST_F(SpecialBuildings, ADepositGoneFromTheGameYieldsAsNoDeposit)
{
    ZVUnitClass* stoneClass = MakeClass(38, 1);
    stoneClass->mResourceType = 4;
    ZVComplexUnit* stone = Make(stoneClass, 0, 0, 0);
    stone->mResourceAmount = 3;
    ZVComplexUnit* mine = Mine(264, 10, 1, 700);
    Stats(mine->GetClass()).mResourceValues[2] = 300;
    const auto* c = static_cast<const ZVUCMiningBuilding*>(mine->GetClass());
    c->AttachDeposit(*mine);
    ASSERT_EQ(mine->mWorkTarget.Get(), stone);
    ZVUCMiningBuilding::StartWork(*mine);
    EXPECT_EQ(mine->mResourceType, 4) << "a stone deposit yields stone";
    EXPECT_EQ(mine->mCombat.mWorkPauseTimer, 700) << "at the stone rate";
    // The deposit leaves the game; the mine still names it.
    SetInGame(*stone, false);
    const ZVUCMiningBuilding::Yield gone = c->GetYield(*mine);
    const int32_t goneTime = c->GetWorkTime(*mine, gone);
    mine->mWorkTarget.Set(nullptr); // as the loaded game finds it
    const ZVUCMiningBuilding::Yield none = c->GetYield(*mine);
    EXPECT_EQ(gone.mType, none.mType);
    EXPECT_EQ(gone.mRateIndex, none.mRateIndex);
    EXPECT_EQ(goneTime, c->GetWorkTime(*mine, none));
    EXPECT_EQ(goneTime, 300);
    SetInGame(*stone, true);
}

TEST_F(SpecialBuildings, ACarrierLaunchesNoDamagedAircraft)
{
    ZVUnitClass* carrierClass = MakeClass(960, 21);
    ZVUnitClass* plane = MakeClass(961, 3);
    ZVComplexUnit* carrier = Make(carrierClass, 0, 0, 1);
    ZVComplexUnit* hurt = Make(plane, 1, 0, 1);
    ZVComplexUnit* sound = Make(plane, 2, 0, 1);
    for (ZVComplexUnit* p : {hurt, sound}) {
        p->GetClass()->RemoveFromTile(*p);
        ASSERT_EQ(carrier->LoadUnit(p, true, false), 0);
        p->AppendGoal(new ZVUGLocation(30.0f, 30.0f, 0.0f, true, false, false, 0.0f, false, 0, false, false, false), 1);
    }
    hurt->mHitPoints = hurt->GetMaxHitPoints() - 1;
    ASSERT_TRUE(ZVUCNavalBuilding::SelectNextAirplaneToLaunch(*carrier));
    EXPECT_EQ(carrier->mEconomy.mNextLaunchId, sound->GetID());
    sound->mHitPoints = 1;
    carrier->mEconomy.mNextLaunchId = 0xFFFFFFFFu;
    EXPECT_FALSE(ZVUCNavalBuilding::SelectNextAirplaneToLaunch(*carrier));
    for (ZVComplexUnit* p : {hurt, sound}) p->ClearGoalQueue(1);
}

TEST_F(SpecialBuildings, ANavalBuildingStartsCompleteAtWaterLevel)
{
    ZVUnitClass* c = MakeClass(962, 21);
    ZVComplexUnit* u = Make(c, 0, 0, 1, 3.5f);
    u->mConstructionComplete = 0;
    c->InitializeNewUnit(*u);
    EXPECT_EQ(u->mConstructionComplete, 1);
    EXPECT_EQ(u->mLocation.GetZ(), 0.0f);
    EXPECT_EQ(u->mHitPoints, u->GetMaxHitPoints());
    // Waypoints: arrived within 0.05 or on the waypoint's tile.
    u->AddWaypoint(GE3DPoint(u->mLocation.GetX() + 0.3f, u->mLocation.GetY(), 0.0f), true);
    EXPECT_EQ(c->HasReachedWaypoint(*u, 0.05f), 1);
    EXPECT_EQ(c->HasReachedWaypoint(*u, 0.3f), 1);
    u->ClearWaypoints();
    u->AddWaypoint(GE3DPoint(u->mLocation.GetX() + 3.0f, u->mLocation.GetY(), 0.0f), true);
    EXPECT_EQ(c->HasReachedWaypoint(*u, 3.0f), 0);
}

TEST_F(SpecialBuildings, MobileAndNavalBuildingsSinkingConditions)
{
    ZVUnitClass* c = MakeClass(963, 31);
    c->mOuterRadius = 1.0f;
    ZVComplexUnit* u = Make(c, 0, 0, 1, -1.5f);
    EXPECT_TRUE(ZVUCMobileBuilding::GetMobileConditionTest(6000)(u, nullptr)) << "a mobile building is always done";
    const auto sunk = ZVUCNavalBuilding::GetNavalBuildingConditionTest(6000);
    EXPECT_FALSE(sunk(u, nullptr)) << "the top still shows";
    GETransformation t = u->mLocation;
    t.SetPosition(u->mLocation.GetX(), u->mLocation.GetY(), -2.5f);
    u->mLocation = t;
    EXPECT_TRUE(sunk(u, nullptr));
}

// A settled mobile building is on every tile of its footprint; moving it
// relinks the whole footprint, and leaving the world unlinks every tile.
TEST_F(SpecialBuildings, AMobileBuildingStandsOnItsWholeFootprint)
{
    ZVUnitClass* c = MakeClass(964, 31);
    c->mTileSize = 3;
    ZVComplexUnit* u = Make(c, 0, 0, 1);
    const int32_t x0 = u->GetTileX(), y0 = u->GetTileY();
    auto holds = [&](int32_t x, int32_t y) {
        const RTSTile* tile = mMap->GetTileAt((unsigned long)x, (unsigned long)y);
        return tile != nullptr && tile->ContainsUnit(u);
    };
    auto count = [&](int32_t left, int32_t bottom) {
        int n = 0;
        for (int32_t x = left - 1; x <= left + 3; ++x)
            for (int32_t y = bottom - 1; y <= bottom + 3; ++y) n += holds(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(x0, y0), 9);
    for (int32_t x = x0; x < x0 + 3; ++x)
        for (int32_t y = y0; y < y0 + 3; ++y) EXPECT_TRUE(holds(x, y)) << x << " " << y;
    u->MoveOnMap(x0 + 4, y0, float(x0 + 4), float(y0), 0.0f, true);
    EXPECT_EQ(count(x0, y0), 0) << "the old footprint is left";
    EXPECT_EQ(count(x0 + 4, y0), 9);
    u->RemoveFromWorld(0);
    EXPECT_EQ(count(x0 + 4, y0), 0);
}

} // namespace
