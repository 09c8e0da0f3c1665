// The sample data's ground and food: land units wade the shallows that
// join a map's land masses (and keep off deep water), the town centre
// replants farms around itself for its owner's wood, and a villager sent to
// a finished farm brings its food home.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <vector>

#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/shell/tests/SentOrders.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kFood = 2, kWood = 3;
constexpr uint32_t kFarmPlotDefine = 21;
constexpr int32_t kShallowKind = 10, kDeepKind = 1;

class HeadlessFarms : public HeadlessSampleGame {
protected:
    ZVComplexUnit* Centre() const
    {
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        return centres.empty() ? nullptr : centres.front();
    }
};

} // namespace

TEST_F(HeadlessFarms, LandUnitsWadeShallowsShipsSailBoth)
{
    struct Case {
        int32_t classId;
        bool shallow, deep;
    } cases[] = {
        {1, true, false},  {2, true, false},  {10, true, false}, {20, true, false}, {21, true, false},
        {22, true, false}, {23, true, false}, {36, true, false}, {19, true, true},  {24, true, true},
        {25, true, true},
    };
    for (const Case& c : cases) {
        const ZVUnitClass* unitClass = ZVGetUnitClass(c.classId);
        ASSERT_NE(unitClass, nullptr) << c.classId;
        EXPECT_EQ(unitClass->CanTraverseTerrainType(nullptr, kShallowKind), c.shallow) << c.classId;
        EXPECT_EQ(unitClass->CanTraverseTerrainType(nullptr, kDeepKind), c.deep) << c.classId;
    }
}

TEST_F(HeadlessFarms, TheTownCentreReplantsFarmsForItsOwnersWood)
{
    BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->GetClass()->mClassFlags.Test(55));
    const int32_t farmId = mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
    const ZVUnitClass* farmClass = ZVGetUnitClass(farmId);
    ASSERT_NE(farmClass, nullptr);
    EXPECT_TRUE(farmClass->mClassFlags.Test(53));
    EXPECT_EQ(farmClass->mResourceType, kFood);

    // Without the wood for one farm nothing is planted.
    mPlayer->SetResource(kWood, 0);
    Send({new ZVMReplantFarms(centre->GetID())});
    EXPECT_TRUE(Units(mPlayer, farmId).empty());

    // With it, the free places around the centre get farms of the owner,
    // each paid for.
    mPlayer->SetResource(kWood, 1000);
    Send({new ZVMReplantFarms(centre->GetID())});
    const size_t planted = Units(mPlayer, farmId).size();
    EXPECT_GT(planted, 0u);
    EXPECT_LE(planted, 8u);
    EXPECT_LT(mPlayer->GetResource(kWood), 1000);
    for (ZVComplexUnit* farm : Units(mPlayer, farmId)) EXPECT_EQ(farm->GetOwner(), mPlayer);
}

// A town centre begun where its owner sees it asks for its farms: the
// order leaves this machine only for this machine's own player, and once
// it has run the farms stand around the new site.
TEST_F(HeadlessFarms, ANewTownCentreSiteAsksForItsFarmsFromItsOwnersMachine)
{
    BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    gWorld.mLocalPlayer = 1;
    SentOrders sent;
    mSession->GetServices().SetCommunications(&sent);
    ZVComplexUnit* ours =
        ZVUUCreateUnit(mPlayer, kTownCentreClass, centre->GetTileX() + 8, centre->GetTileY(), true, 0.0f);
    ASSERT_NE(ours, nullptr);
    ZVComplexUnit* theirs = ZVUUCreateUnit(mEnemy, kTownCentreClass, 62, 68, true, 0.0f);
    ASSERT_NE(theirs, nullptr);
    mSession->GetServices().SetCommunications(nullptr);
    ASSERT_EQ(sent.mReplants, std::vector<uint32_t>{ours->GetID()});

    const int32_t farmId = mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
    const size_t before = Units(mPlayer, farmId).size();
    mPlayer->SetResource(kWood, 1000);
    Send({new ZVMReplantFarms(sent.mReplants[0])});
    EXPECT_GT(Units(mPlayer, farmId).size(), before);
}

// No class of the sample data but the rubble a fallen building leaves is
// kept from being a target by the sets of untargetable units.
TEST_F(HeadlessFarms, TheSampleClassesMayAllBeTargeted)
{
    constexpr int32_t kRubbleClass = 34;
    int32_t classes = 0;
    for (int32_t id = 0; id < 4096; ++id) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr) continue;
        ++classes;
        EXPECT_EQ(c->IsInUnitSet(357), id == kRubbleClass) << id;
        EXPECT_FALSE(c->IsInUnitSet(464)) << id;
        EXPECT_TRUE(c->IsInUnitSet(2)) << id;
    }
    EXPECT_GT(classes, 20);
}

TEST_F(HeadlessFarms, AVillagerBringsAFinishedFarmsFoodHome)
{
    BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    ZVComplexUnit* centre = Centre();
    ASSERT_NE(centre, nullptr);
    const int32_t farmId = mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
    ZVComplexUnit* farm = Place(mPlayer, farmId, centre->GetTileX() + 5, centre->GetTileY());
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, centre->GetTileX() + 5, centre->GetTileY() + 2);
    ASSERT_NE(farm, nullptr);
    ASSERT_NE(villager, nullptr);
    const int32_t held = farm->mResourceAmount;
    ASSERT_GT(held, 0);
    mPlayer->SetResource(kFood, 0);
    Send({new ZVMSelectUnits({villager->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
          new ZVMGatherResource(farm->GetID(), 0)});
    RunUntil([&] { return mPlayer->GetResource(kFood) > 0; }, 6000);
    EXPECT_GT(mPlayer->GetResource(kFood), 0);
    EXPECT_LT(farm->mResourceAmount, held);
}

// The gather goal asks the session whether its target can be reached at all:
// the answer is the map analysis's, and it goes with the session.
TEST_F(HeadlessFarms, TheGatherGoalAsksTheAnalysisForTheWayToItsTarget)
{
    BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    const ZVGatherServices& gather = ZVGetGatherServices();
    ASSERT_NE(gather.mCanReach, nullptr);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, 30, 34);
    ASSERT_NE(villager, nullptr);
    EXPECT_TRUE(gather.mCanReach(*villager, villager->GetTileX(), villager->GetTileY()));
    EXPECT_FALSE(gather.mCanReach(*villager, -1, villager->GetTileY()));
    End();
    mSession.reset();
    EXPECT_EQ(ZVGetGatherServices().mCanReach, nullptr);
}

// A farmer whose farm is spent goes on to a free farm of its player near by,
// one of those its town centre planted around itself, whichever side of the
// centre its own farm lay on, and passes by the nearer farms that others
// work. Only when every other farm is worked does it take the next food the
// resource search gives (the nearest farm).
TEST_F(HeadlessFarms, AFarmerWhoseFarmIsSpentTakesAFreeFarmNearByBeforeTheNearestFood)
{
    struct Case {
        const char* what;
        int32_t dx, dy;      // the spent farm's place from the centre's tile, in the centre's sides
        bool everyOneWorked; // else only the farms next to the spent one (within its side) are
    } cases[] = {
        {"a farm beside the centre", 1, 0, false},
        {"a farm off the centre's far corner", -1, -1, false},
        {"every other farm worked", -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        ZVComplexUnit* centre = Centre();
        ASSERT_NE(centre, nullptr);
        const int32_t farmId = mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
        mPlayer->SetResource(kWood, 1000);
        Send({new ZVMReplantFarms(centre->GetID())});
        const int32_t side = centre->GetClass()->mTileSize;
        const int32_t fx = centre->GetTileX() + c.dx * side, fy = centre->GetTileY() + c.dy * side;
        const auto squared = [&](const ZVUnit& u) {
            const int32_t dx = u.GetTileX() - fx, dy = u.GetTileY() - fy;
            return dx * dx + dy * dy;
        };
        ZVComplexUnit* spent = nullptr;
        std::vector<ZVComplexUnit*> free, worked;
        for (ZVComplexUnit* farm : Units(mPlayer, farmId)) {
            farm->mConstructionComplete = 1;
            farm->SetHitPoints(farm->GetMaxHitPoints(), true);
            if (squared(*farm) == 0)
                spent = farm;
            else if (c.everyOneWorked || squared(*farm) <= side * side)
                worked.push_back(farm);
            else
                free.push_back(farm);
        }
        ASSERT_NE(spent, nullptr) << "no farm planted at " << fx << ", " << fy;
        ASSERT_FALSE(worked.empty());
        ASSERT_EQ(free.empty(), c.everyOneWorked);
        // Each has a farmer of its own.
        for (ZVComplexUnit* farm : worked) gWorld.AddGatherer(farm);
        spent->mResourceAmount = 3;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, fx, fy + (c.dy < 0 ? -1 : 1));
        ASSERT_NE(villager, nullptr);
        Send({new ZVMSelectUnits({villager->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
              new ZVMGatherResource(spent->GetID(), 0)});
        const auto resource = [&]() -> const ZVUnit* {
            const auto* gather = dynamic_cast<const ZVUGGather*>(villager->GetCurrentGoal());
            return gather != nullptr ? gather->GetResource() : nullptr;
        };
        RunUntil([&] { return spent->mResourceAmount == 0 && resource() != spent; }, 6000);
        ASSERT_EQ(spent->mResourceAmount, 0);
        const ZVUnit* next = resource();
        ASSERT_NE(next, nullptr) << "villager state " << villager->GetStateCode();
        const auto in = [&](const std::vector<ZVComplexUnit*>& farms) {
            return std::find(farms.begin(), farms.end(), next) != farms.end();
        };
        if (c.everyOneWorked) {
            EXPECT_TRUE(in(worked));
            for (const ZVComplexUnit* farm : worked) EXPECT_LE(squared(*next), squared(*farm)) << "the nearest";
        } else {
            EXPECT_TRUE(in(free)) << "a free farm, not the " << (in(worked) ? "worked" : "other") << " one at "
                                  << next->GetTileX() << ", " << next->GetTileY();
            // It works there: the farmer brings that farm's food home.
            const int32_t food = mPlayer->GetResource(kFood);
            RunUntil([&] { return mPlayer->GetResource(kFood) > food + 3; }, 6000);
            EXPECT_GT(mPlayer->GetResource(kFood), food + 3) << "villager state " << villager->GetStateCode();
        }
        for (ZVComplexUnit* farm : worked) gWorld.RemoveGatherer(farm);
        End();
    }
}

// The smart-farmers order on the town centre: a villager working one of the
// farms the centre planted around itself (on any side of it) brings its
// load to the centre and goes back to its farm; one working a farm another
// centre of its player planted keeps that farm; one working a farm of no
// building is sent to a free farm of the centre.
TEST_F(HeadlessFarms, SmartFarmersBringTheCentresFarmersHomeAndLeaveOthersAtTheirFarms)
{
    enum class Farm { OfTheCentre, OfAnotherCentre, OfNoBuilding };
    struct Case {
        const char* what;
        Farm farm;
        int32_t dx, dy; // the farm's place from its centre's tile, in the centre's sides
    } cases[] = {
        {"beside the centre's far side", Farm::OfTheCentre, 1, 0},
        {"off the centre's corner tile", Farm::OfTheCentre, -1, -1},
        {"beside the centre's near side", Farm::OfTheCentre, -1, 0},
        {"a farm of another centre", Farm::OfAnotherCentre, 0, 0},
        {"a farm of no building", Farm::OfNoBuilding, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        ZVComplexUnit* centre = Centre();
        ASSERT_NE(centre, nullptr);
        const int32_t farmId = mPlayer->GetCivSpecificUnitClassID(kFarmPlotDefine);
        const int32_t side = centre->GetClass()->mTileSize;
        mPlayer->SetResource(kWood, 1000);
        Send({new ZVMReplantFarms(centre->GetID())});
        const std::vector<ZVComplexUnit*> centreFarms = Units(mPlayer, farmId);
        ASSERT_FALSE(centreFarms.empty());
        // Another centre of the player, far beyond the first one's farms.
        ZVComplexUnit* grower = centre;
        if (c.farm == Farm::OfAnotherCentre) {
            grower = ZVUUCreateUnit(mPlayer, kTownCentreClass, centre->GetTileX() + 24, centre->GetTileY(), true, 0.0f);
            ASSERT_NE(grower, nullptr);
            // Its farms go on ground the player has seen.
            mPlayer->SetRevealMap(true);
            mPlayer->SetResource(kWood, 1000);
            Send({new ZVMReplantFarms(grower->GetID())});
        }
        ZVComplexUnit* own = nullptr;
        const int32_t fx = grower->GetTileX() + c.dx * side, fy = grower->GetTileY() + c.dy * side;
        if (c.farm == Farm::OfNoBuilding) {
            own = Place(mPlayer, farmId, centre->GetTileX() - 12, centre->GetTileY());
        } else if (c.farm == Farm::OfAnotherCentre) {
            // Any farm the other centre planted.
            for (ZVComplexUnit* farm : Units(mPlayer, farmId))
                if (std::find(centreFarms.begin(), centreFarms.end(), farm) == centreFarms.end()) own = farm;
        } else {
            for (ZVComplexUnit* farm : Units(mPlayer, farmId))
                if (farm->GetTileX() == fx && farm->GetTileY() == fy) own = farm;
        }
        ASSERT_NE(own, nullptr) << "no farm at " << fx << ", " << fy;
        for (ZVComplexUnit* farm : Units(mPlayer, farmId)) {
            farm->mConstructionComplete = 1;
            farm->SetHitPoints(farm->GetMaxHitPoints(), true);
        }
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, own->GetTileX(), own->GetTileY() + 1);
        ASSERT_NE(villager, nullptr);
        Send({new ZVMSelectUnits({villager->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
              new ZVMGatherResource(own->GetID(), 0)});
        villager->mResourceType = kFood;
        villager->mResourceAmount = 5;
        mPlayer->SetResource(kFood, 0);
        Send({new ZVMSmartFarmers(centre->GetID(), 0)});
        const auto* gather = dynamic_cast<const ZVUGGather*>(villager->GetFirstRealGoal());
        ASSERT_NE(gather, nullptr) << "villager state " << villager->GetStateCode();
        switch (c.farm) {
        case Farm::OfTheCentre: {
            EXPECT_EQ(gather->GetResource(), own);
            EXPECT_EQ(gather->GetStorage(), centre);
            // On its way home, or there already beside the centre.
            EXPECT_TRUE(villager->GetStateCode() == int32_t(kzvStateMoveToStorage) ||
                        villager->GetStateCode() == int32_t(kzvStateAddResourceToStorage))
                << villager->GetStateCode();
            // Home with the load, then back to the farm.
            RunUntil([&] { return mPlayer->GetResource(kFood) > 0 && villager->GetStateCode() == int32_t(kzvStateMoveToResource); },
                     6000);
            EXPECT_GT(mPlayer->GetResource(kFood), 0);
            const auto* after = dynamic_cast<const ZVUGGather*>(villager->GetFirstRealGoal());
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->GetResource(), own);
            break;
        }
        case Farm::OfAnotherCentre:
            EXPECT_EQ(gather->GetResource(), own) << "its own farm kept";
            EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateMoveToResource));
            break;
        case Farm::OfNoBuilding:
            EXPECT_NE(std::find(centreFarms.begin(), centreFarms.end(), gather->GetResource()), centreFarms.end())
                << "a free farm of the centre";
            break;
        }
    }
}
