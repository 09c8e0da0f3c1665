// A headless game on the built data with the session's work-order tables:
// a wall laid for a player is paid piece by piece and only where a piece
// may stand, its sites join the player's walls laid, and a load delivered
// under the shared-delivery power is split as the power's record says.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUWalls.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kVillagerClass = 2, kWallClass = 469;
constexpr uint32_t kBuildWall = 6114;
constexpr int32_t kWood = 3, kGold = 5;
constexpr int32_t kSharedDeliveryPower = 97;

class HeadlessWorkHooks : public HeadlessSampleGameGivingUnitsBack {
protected:
    // The program's start lays out the sight circles: the player's units see
    // the ground a wall must stand on.
    void Begin()
    {
        ZVSightBuildRings();
        BeginTwoTowns(7, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    }

    int32_t Wealth() const
    {
        int32_t sum = 0;
        for (int32_t r = 2; r <= 6; ++r) sum += mPlayer->GetResource(r);
        return sum;
    }
    bool InWallsLaid(const ZVComplexUnit* site) const
    {
        for (const RTSUnit* u : mPlayer->mUnitsB)
            if (u == site) return true;
        return false;
    }
};

} // namespace

// Each piece that stands is paid for once and, as a site, joins the
// player's walls laid; a piece that may not stand (on the town centre)
// costs nothing, and without the means nothing is laid.
TEST_F(HeadlessWorkHooks, AWallIsPaidOnlyForThePiecesThatStand)
{
    struct Case {
        const char* what;
        bool acrossTheCentre;
        int32_t funds;
        bool laid;
    } cases[] = {
        {"open ground", false, 5000, true},
        {"across the town centre", true, 5000, true},
        {"nothing to pay with", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        ZVUnitClass* wallClass = ZVGetUnitClass(kWallClass);
        ASSERT_NE(wallClass, nullptr);
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        const int32_t cx = centre->GetTileX(), cy = centre->GetTileY();
        // Ground the player has seen, beside the centre.
        const int32_t x = cx - 5, y = cy - 3;
        ASSERT_NE(Place(mPlayer, kVillagerClass, x - 1, y), nullptr);
        RunUntil([] { return false; }, 2);
        for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, 5000);

        // The price of one piece.
        std::vector<ZVComplexUnit*> one;
        ZVUUPlaceWall(GE3DPoint(float(x), float(y - 3), 0.0f), GE3DPoint(float(x), float(y - 3), 0.0f), *wallClass,
                      mPlayer, true, 0, true, true, one);
        ASSERT_EQ(one.size(), 1u);
        const int32_t price = 5 * 5000 - Wealth();
        ASSERT_GT(price, 0);

        for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, c.funds);
        const int32_t before = Wealth();
        const GE3DPoint first = c.acrossTheCentre ? GE3DPoint(float(x), float(cy), 0.0f)
                                                  : GE3DPoint(float(x), float(y), 0.0f);
        const GE3DPoint second = c.acrossTheCentre ? GE3DPoint(float(cx + 6), float(cy), 0.0f)
                                                   : GE3DPoint(float(x), float(y + 4), 0.0f);
        std::vector<ZVComplexUnit*> pieces;
        ZVUUPlaceWall(first, second, *wallClass, mPlayer, true, 0, true, true, pieces);
        EXPECT_EQ(before - Wealth(), int32_t(pieces.size()) * price);
        EXPECT_EQ(!pieces.empty(), c.laid);
        for (const ZVComplexUnit* piece : pieces) {
            EXPECT_TRUE(InWallsLaid(piece));
            EXPECT_EQ(piece->mConstructionComplete, 0);
            EXPECT_FALSE(piece->GetTileX() == cx && piece->GetTileY() == cy) << "a piece on the centre";
        }
        if (c.acrossTheCentre) {
            EXPECT_LT(pieces.size(), size_t(cx + 6 - x + 1)) << "the centre's tiles take no piece";
        }
        End();
    }
}

// A piece stands only where the per-tile building test lets the wall
// class stand: on land the player has explored, clear of other buildings'
// footprints (the town centre's inner tiles too), not in the water nor on
// a cliff.
TEST_F(HeadlessWorkHooks, AWallPieceStandsOnlyWhereTheTileTestLetsIt)
{
    for (const SpotCase& c : kSpotCases) {
        SCOPED_TRACE(c.what);
        Begin();
        ZVUnitClass* wallClass = ZVGetUnitClass(kWallClass);
        ASSERT_NE(wallClass, nullptr);
        int32_t x = 0, y = 0;
        PrepareSpot(c.spot, x, y);
        if (HasFatalFailure()) return;
        std::vector<ZVComplexUnit*> pieces;
        const GE3DPoint at(float(x), float(y), 0.0f);
        ZVUUPlaceWall(at, at, *wallClass, mPlayer, false, 0, false, false, pieces);
        EXPECT_EQ(pieces.size(), c.standable ? 1u : 0u);
        End();
    }
}

// The build-wall order of the player's villager lays paid sites that join
// the player's walls laid and the villager's build list.
TEST_F(HeadlessWorkHooks, TheBuildWallOrderLaysPaidSitesForItsBuilder)
{
    Begin();
    const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() - 5, y = centre->GetTileY() - 3;
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x - 1, y);
    ASSERT_NE(villager, nullptr);
    RunUntil([] { return false; }, 2);
    for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, 5000);
    const size_t laid = mPlayer->mUnitsB.size();
    Send({new ZVMSelectUnits({villager->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
          new ZVMBuildWall(float(x), float(y), float(x), float(y + 4), kBuildWall, mPlayer->GetPlayerNumber())});
    const std::vector<ZVComplexUnit*> sites = Units(mPlayer, kWallClass);
    ASSERT_EQ(sites.size(), 5u);
    EXPECT_EQ(mPlayer->mUnitsB.size(), laid + 5);
    EXPECT_LT(Wealth(), 5 * 5000) << "the pieces are paid for";
    for (const ZVComplexUnit* site : sites) {
        EXPECT_TRUE(InWallsLaid(site));
        EXPECT_EQ(site->mConstructionComplete, 0);
        const bool listed = villager->mWorkTarget.Get() == site ||
                            std::find(villager->mBuilderQueue.begin(), villager->mBuilderQueue.end(), site) !=
                                villager->mBuilderQueue.end();
        EXPECT_TRUE(listed) << "the villager builds every piece";
    }
}

// A load of wood delivered by a player who holds the shared-delivery power
// is split between wood and gold by the power's first share; without the
// power all of it is wood.
TEST_F(HeadlessWorkHooks, TheSharedDeliveryPowerSplitsALoad)
{
    ZVCivPowerRecord power;
    ASSERT_TRUE(ZVCivPowersManager::GetPower(kSharedDeliveryPower, power)) << "the built data lacks the power";
    for (const bool holds : {false, true}) {
        SCOPED_TRACE(holds);
        Begin();
        ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, centre->GetTileX() - 2, centre->GetTileY() - 2);
        ASSERT_NE(villager, nullptr);
        mPlayer->mAbilityFlags.Assign(uint32_t(kSharedDeliveryPower - ZVCivPowersManager::kFirstPower), holds);
        mPlayer->SetResource(kWood, 0);
        mPlayer->SetResource(kGold, 0);
        villager->mResourceType = kWood;
        villager->mResourceAmount = 10;
        ASSERT_TRUE(ZVUUIsDropOffForLoad(*centre, *villager));
        ZVUUDropOffResources(*villager, *centre);
        const int32_t gold = holds ? int32_t(std::floor(10.0 * double(power.mFactor1))) : 0;
        EXPECT_EQ(mPlayer->GetResource(kWood), 10 - gold);
        EXPECT_EQ(mPlayer->GetResource(kGold), gold);
        EXPECT_EQ(villager->mResourceAmount, 0);
        End();
    }
}
