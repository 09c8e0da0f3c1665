// Builders at their sites in a running game: the units standing on a site
// are asked to leave before the work begins, a site that something
// immovable stands on is given up with its price back, work the player
// cannot pay for waits for the price, and a builder whose building went
// (destroyed, or finished by another builder) stops.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cstdlib>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/ZVPlayer.h"

namespace {

constexpr int32_t kVillagerClass = 2, kWatchTowerClass = 4, kHouseClass = 26, kOakClass = 6;
constexpr int32_t kFood = 2, kWood = 3, kStone = 4;

class HeadlessBuildSite : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        mSavedServices = ZVGetBuildRepairServices();
    }
    void TearDown() override
    {
        ZVGetBuildRepairServices() = mSavedServices;
        HeadlessSampleGame::TearDown();
    }
    // A game with the player's villager a few tiles from an unfinished
    // site of the class (a house unless named) at (x, y) beside the town
    // centre.
    void BeginWithSite(ZVComplexUnit*& villager, ZVComplexUnit*& site, int32_t& x, int32_t& y,
                       int32_t siteClass = kHouseClass)
    {
        BeginTwoTowns(31, {{40.0f, 44.0f}, {60.0f, 60.0f}});
        mPlayer->SetResource(kWood, 500);
        mPlayer->SetResource(kFood, 500);
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        x = centre->GetTileX() - 8;
        y = centre->GetTileY() - 6;
        villager = Place(mPlayer, kVillagerClass, x + 3, y + 3);
        site = ZVUUCreateUnit(mPlayer, siteClass, x, y, true, 0.0f);
        ASSERT_TRUE(villager != nullptr && site != nullptr);
        ASSERT_EQ(site->mConstructionComplete, 0);
        RunUntil([] { return false; }, 2);
    }
    void OrderToBuild(ZVComplexUnit& villager, const ZVComplexUnit& site)
    {
        Send({new ZVMSelectUnits({villager.GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
              new ZVMRepairUnit(site.GetID(), 0)});
    }
    // Whether the unit stands on the site's footprint.
    static bool OnFootprint(const ZVComplexUnit& u, int32_t x, int32_t y, int32_t side)
    {
        return u.GetTileX() >= x && u.GetTileX() < x + side && u.GetTileY() >= y && u.GetTileY() < y + side;
    }
    // The events of the player's list of a kind.
    size_t EventsOfKind(int32_t kind) const
    {
        size_t n = 0;
        for (const ZVPPlayerEvent* e : mPlayer->mEvents.mEvents)
            if (e->mType == kind) ++n;
        return n;
    }

    ZVBuildRepairServices mSavedServices;
};

} // namespace

// What stands on the site decides: an idle villager of the player walks off
// it and the house is built; a tree cannot leave, so the site is given up:
// the unbegun house goes, its price comes back and the builder walks to the
// place and rests there.
TEST_F(HeadlessBuildSite, WhatStandsOnTheSiteLeavesOrTheSiteIsGivenUp)
{
    enum class OnSite { Nothing, IdleVillager, Tree };
    struct Case {
        const char* name;
        OnSite standing;
        bool built;
    } cases[] = {
        {"nothing", OnSite::Nothing, true},
        {"an idle villager of the player", OnSite::IdleVillager, true},
        {"a tree", OnSite::Tree, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* villager = nullptr;
        ZVComplexUnit* site = nullptr;
        int32_t x = 0, y = 0;
        BeginWithSite(villager, site, x, y);
        const int32_t side = site->GetClass()->mTileSize > 0 ? site->GetClass()->mTileSize : 1;
        const uint32_t siteId = site->GetID();
        ZVComplexUnit* standing = nullptr;
        if (c.standing == OnSite::IdleVillager) standing = Place(mPlayer, kVillagerClass, x + side - 1, y);
        if (c.standing == OnSite::Tree) standing = Place(gWorld.GetPlayer(0), kOakClass, x + side - 1, y);
        ASSERT_EQ(standing != nullptr, c.standing != OnSite::Nothing);
        RunUntil([] { return false; }, 2);
        const int32_t wood = mPlayer->GetResource(kWood);
        OrderToBuild(*villager, *site);
        RunUntil([&] { return !Standing(siteId) || site->mConstructionComplete != 0; }, 6000);
        EXPECT_EQ(Standing(siteId) && site->mConstructionComplete != 0, c.built)
            << "builder state " << villager->GetStateCode() << ", site hit points " << site->mHitPoints;
        if (c.built) {
            EXPECT_EQ(mPlayer->GetResource(kWood), wood);
            if (standing != nullptr) {
                EXPECT_FALSE(OnFootprint(*standing, x, y, side)) << "the villager left the site";
            }
        } else {
            EXPECT_FALSE(Standing(siteId)) << "the site was taken down";
            EXPECT_EQ(mPlayer->GetResource(kWood), wood + 30) << "the house's price came back";
            RunUntil([&] { return villager->GetStateCode() == int32_t(kzvStateIdle); }, 2000);
            EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateIdle));
            EXPECT_LE(std::abs(villager->GetTileX() - x) + std::abs(villager->GetTileY() - y), 3)
                << "the builder walked to the place";
            EXPECT_TRUE(Standing(standing->GetID())) << "the tree stays";
        }
        End();
    }
}

// The building goes from under its builder on the way: destroyed, or
// finished by another builder. The builder stops work there and rests.
TEST_F(HeadlessBuildSite, ABuilderWhoseBuildingWentStopsThere)
{
    struct Case {
        const char* name;
        bool destroyed; // else finished by another
    } cases[] = {{"destroyed", true}, {"finished by another builder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* villager = nullptr;
        ZVComplexUnit* site = nullptr;
        int32_t x = 0, y = 0;
        BeginWithSite(villager, site, x, y);
        // The builder starts from afar, so that the building goes first.
        villager->SetPosition2D(float(x + 14), float(y + 10), true);
        RunUntil([] { return false; }, 1);
        OrderToBuild(*villager, *site);
        RunUntil([] { return false; }, 10);
        ASSERT_EQ(villager->GetStateCode() == int32_t(kzvStateIdle), false) << "the builder is on its way";
        if (c.destroyed) {
            site->TakeDamage(nullptr, site->mHitPoints + 10, 0, false, false);
        } else {
            site->SetHitPoints(site->GetMaxHitPoints(), true);
            site->SetConstructionComplete();
        }
        RunUntil([&] { return villager->GetStateCode() == int32_t(kzvStateIdle); }, 3000);
        // It stays at rest: its list lets the building go.
        RunUntil([] { return false; }, 100);
        EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateIdle));
        EXPECT_EQ(villager->GetCurrentGoal(), nullptr);
        EXPECT_TRUE(villager->mBuilderQueue.empty());
        if (!c.destroyed) {
            EXPECT_EQ(site->mHitPoints, site->GetMaxHitPoints());
        }
        End();
    }
}

// Work the player cannot pay for waits with its worker, and the player is
// told once which resource is short (or that several are): a site whose
// price was never taken, and the repair of a damaged house. Given the
// resources, the work goes on to the end.
TEST_F(HeadlessBuildSite, WorkThePlayerCannotPayForWaitsForThePrice)
{
    static uint32_t sUnpaid = 0;
    struct Case {
        const char* name;
        int32_t siteClass;
        bool repair;
        int32_t wood, stone;
        int32_t eventKind;
    } cases[] = {
        {"an unpaid house without wood", kHouseClass, false, 0, 500, 13},
        {"an unpaid watch tower without stone", kWatchTowerClass, false, 500, 0, 12},
        {"an unpaid watch tower without wood or stone", kWatchTowerClass, false, 0, 0, 8},
        {"the repair of a house without wood", kHouseClass, true, 0, 500, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* villager = nullptr;
        ZVComplexUnit* site = nullptr;
        int32_t x = 0, y = 0;
        BeginWithSite(villager, site, x, y, c.siteClass);
        if (c.repair) {
            site->mConstructionComplete = 1;
            site->SetHitPoints(site->GetMaxHitPoints() / 2, true);
            ZVGetBuildRepairServices().mIsPaidFor = nullptr;
        } else {
            sUnpaid = site->GetID();
            ZVGetBuildRepairServices().mIsPaidFor = [](const ZVComplexUnit& b) { return b.GetID() != sUnpaid; };
        }
        const int32_t hitPoints = site->mHitPoints;
        mPlayer->SetResource(kWood, c.wood);
        mPlayer->SetResource(kStone, c.stone);
        const size_t told = EventsOfKind(c.eventKind);
        OrderToBuild(*villager, *site);
        RunUntil([&] { return villager->GetStateCode() == int32_t(kzvStateInsufficientResources); }, 2000);
        ASSERT_EQ(villager->GetStateCode(), int32_t(kzvStateInsufficientResources));
        RunUntil([] { return false; }, 200);
        EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateInsufficientResources)) << "it waits";
        EXPECT_EQ(site->mHitPoints, hitPoints) << "no work was done";
        EXPECT_EQ(EventsOfKind(c.eventKind), told + 1) << "told once";
        mPlayer->SetResource(kWood, 500);
        mPlayer->SetResource(kStone, 500);
        RunUntil([&] { return site->mHitPoints == site->GetMaxHitPoints() && site->mConstructionComplete != 0; },
                 9000);
        EXPECT_EQ(site->mHitPoints, site->GetMaxHitPoints()) << "builder state " << villager->GetStateCode();
        EXPECT_EQ(site->mConstructionComplete, 1);
        End();
    }
}
