// The settlement pass: a computer player fills one settlement at a time with
// its citizens, trains or queues the ones it lacks, sends new citizens there
// and lets the settlement go once it is destroyed or replaced.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/tests/EconomyFixture.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"

namespace economy {
namespace {

// The built-in settlement define's class.
constexpr int32_t kSettlement = 43;
constexpr int32_t kIdle = 5000, kFood = 2, kGold = 5;

class Settlements : public Economy {
protected:
    void SetUp() override
    {
        Economy::SetUp();
        if (HasFatalFailure()) return;
        ZVUnitClass* c = ZVGetUnitClass(kSettlement);
        ASSERT_NE(c, nullptr);
        c->mKind = 2;
        c->mGarrisonCapacity = 3;
        ZVCPServices& services = ZVGetComputerPlayerServices();
        services.mRandomBetween = [this](int32_t low, int32_t high) {
            ++mDraws;
            return mPickLast ? high : low;
        };
        services.mRandomUnit = [] { return 0.25; };
        mPlayer->GetBuildManager().SetStartingPosition({10, 10});
    }

    // A settlement of the player as a resource centre's building.
    ZVComplexUnit* Settlement(int32_t x)
    {
        ZVComplexUnit* s = Add(kSettlement, float(x), 12.0f);
        auto center = std::make_unique<ZVCPResourceCenter>(*mPlayer, Site(kMine, kGold, 500, x + 3, 12));
        center->SetBuilding(s);
        mPlayer->GetResourceCenters().push_back(std::move(center));
        return s;
    }
    std::vector<ZVComplexUnit*> IdleCitizens(int32_t n)
    {
        std::vector<ZVComplexUnit*> out;
        for (int32_t i = 0; i < n; ++i) {
            ZVComplexUnit* c = Add(census::kCitizen, 8.0f + float(i), 8.0f);
            c->SetState(kIdle);
            out.push_back(c);
        }
        return out;
    }
    static const ZVComplexUnit* GarrisonTargetOf(const ZVComplexUnit& unit)
    {
        const ZVUnitGoal* goal = unit.GetCurrentGoal();
        if (goal == nullptr || goal->GetType() != kzvGoalLoadGarrison) return nullptr;
        return static_cast<const ZVUGLoadGarrison*>(goal)->GetContainer();
    }
    uint32_t QueuedCitizens() const
    {
        uint32_t n = 0;
        for (const auto& queue : mPlayer->GetUnitManager().GetRequests().mStorageUnitTypes)
            for (const ZVCPStorageUnitType& r : queue)
                if (r.mObjectType == uint32_t(census::kCitizen)) n += r.mCount;
        return n;
    }
    ZVCPCivilizationManager& Civ() { return Civilization(); }

    int32_t mDraws = 0;
    bool mPickLast = false;
};

TEST_F(Settlements, IdleCitizensFillTheDrawnSettlementAndTheRestAreQueued)
{
    // Three places free in each settlement, two idle citizens and a busy one.
    Settlement(20);
    ZVComplexUnit* second = Settlement(30);
    std::vector<ZVComplexUnit*> citizens = IdleCitizens(3);
    citizens[2]->SetState(8000);
    mPlayer->SetResource(kFood, 1000);
    mPickLast = true;
    Civ().ChooseSettlementToUpgrade();
    EXPECT_EQ(mDraws, 1);
    ASSERT_EQ(Civ().GetSettlementUpgrading(), second);
    EXPECT_EQ(GarrisonTargetOf(*second), second) << "the settlement waits for its garrison";
    EXPECT_EQ(GarrisonTargetOf(*citizens[0]), second);
    EXPECT_EQ(GarrisonTargetOf(*citizens[1]), second);
    EXPECT_EQ(GarrisonTargetOf(*citizens[2]), nullptr) << "a citizen that is neither idle nor waiting stays";
    // The third place: no producer trains it now, so the census queues it.
    EXPECT_EQ(QueuedCitizens(), 1u);

    // One at a time: the next pass chooses nothing, whatever is free, and
    // queued citizens hold every choice back.
    Civ().ChooseSettlementToUpgrade();
    EXPECT_EQ(mDraws, 1);
    EXPECT_EQ(Civ().GetSettlementUpgrading(), second);
}

TEST_F(Settlements, NoSettlementIsChosenWhileCitizensAreQueuedOrWithoutOneOrItsPrice)
{
    struct Case {
        const char* what;
        bool settlement, queued, base;
        int32_t citizens, food;
        bool chosen;
        int32_t draws;
    } cases[] = {
        {"chosen", true, false, true, 3, 1000, true, 1},
        {"citizens queued for training", true, true, true, 3, 1000, false, 0},
        {"no settlement", false, false, true, 3, 1000, false, 0},
        {"no base tile", true, false, false, 3, 1000, false, 0},
        // 3 places need 8 citizens at hand (2.5 a place) or the price of 3
        // (50 food each); the settlement is drawn first.
        {"too few citizens and no price", true, false, true, 3, 149, false, 1},
        {"too few citizens, the price at hand", true, false, true, 0, 150, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewPlayer();
        if (c.settlement) Settlement(20);
        IdleCitizens(c.citizens);
        mPlayer->GetBuildManager().SetStartingPosition(c.base ? ZVCPSite{10, 10} : ZVCPSite{-10000, -10000});
        if (c.queued) mPlayer->GetUnitManager().GetRequests().mStorageUnitTypes[3].push_back({census::kCitizen, 1, 0, 0});
        mPlayer->SetResource(kFood, c.food);
        mDraws = 0;
        Civ().ChooseSettlementToUpgrade();
        EXPECT_EQ(Civ().GetSettlementUpgrading() != nullptr, c.chosen);
        EXPECT_EQ(mDraws, c.draws);
    }
}

TEST_F(Settlements, ANewCitizenWalksToTheSettlementBeingFilled)
{
    ZVComplexUnit* s = Settlement(20);
    IdleCitizens(1);
    mPlayer->SetResource(kFood, 1000);
    Civ().ChooseSettlementToUpgrade();
    ASSERT_EQ(Civ().GetSettlementUpgrading(), s);
    ZVComplexUnit* made = Add(census::kCitizen, 9.0f, 9.0f);
    EXPECT_EQ(GarrisonTargetOf(*made), s);
    // A soldier goes its own way.
    ZVComplexUnit* soldier = Add(census::kSoldier, 9.0f, 9.0f);
    EXPECT_EQ(GarrisonTargetOf(*soldier), nullptr);
}

TEST_F(Settlements, ADestroyedSettlementGoesAtTheNextChoiceAndAReplacedOneAtOnce)
{
    // Destroyed: its citizens stop and another settlement may be chosen.
    ZVComplexUnit* s = Settlement(20);
    std::vector<ZVComplexUnit*> citizens = IdleCitizens(3);
    mPlayer->SetResource(kFood, 1000);
    Civ().ChooseSettlementToUpgrade();
    ASSERT_EQ(Civ().GetSettlementUpgrading(), s);
    ASSERT_EQ(GarrisonTargetOf(*citizens[0]), s);
    s->mHitPoints = 0;
    for (ZVComplexUnit* c : citizens) c->SetState(kIdle);
    mPlayer->GetResourceCenters().clear();
    Civ().ChooseSettlementToUpgrade();
    EXPECT_EQ(Civ().GetSettlementUpgrading(), nullptr);
    for (ZVComplexUnit* c : citizens) EXPECT_EQ(GarrisonTargetOf(*c), nullptr);

    // Replaced (it became a town): let go at once, its citizens stopped.
    ZVComplexUnit* next = Settlement(30);
    Civ().ChooseSettlementToUpgrade();
    ASSERT_EQ(Civ().GetSettlementUpgrading(), next);
    ASSERT_EQ(GarrisonTargetOf(*citizens[1]), next);
    ZVComplexUnit* town = Add(kStore, 30.0f, 12.0f);
    Civ().OnUnitsReplaced({{citizens[0], town}, {next, town}});
    EXPECT_EQ(Civ().GetSettlementUpgrading(), nullptr);
    for (ZVComplexUnit* c : citizens) EXPECT_EQ(GarrisonTargetOf(*c), nullptr);
    EXPECT_EQ(citizens[1]->GetStateCode(), kIdle);
}

} // namespace
} // namespace economy
