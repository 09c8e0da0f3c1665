/*
 * Runs build and repair goals by hand on a small scene and checks the hit points, worker counts
 * and condition tests that result. SetUp swaps entries in two shared service tables for lambdas
 * that read the variables at file scope, and TearDown puts the saved entries back. A typical case
 * makes a house and its builders, hands each builder a goal through AssignGoal, calls DoWork in
 * place of the simulation loop and then asks static tests such as BuildingRepaired how things
 * stand. The number of workers on the house sets the size of each builder's step, so the order of
 * the DoWork calls decides the numbers expected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/orders/tests/GoalBodyRoundTrip.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

// These live at file scope because the service lambdas capture nothing; a test changes an answer
// by writing the variable. SetUp resets them, so a build time of 0 left by one test does not reach
// the next.
int32_t gBuildTime = 10;
// Ids in the order they were sent, so a test can check both the receiver and the number of
// messages.
std::vector<uint32_t> gReplants;
bool gControlled = true;
// Points at the fixture's unit list between SetUp and TearDown. The lookup lambda dereferences it
// without a null check.
std::vector<ZVComplexUnit*>* gKnown = nullptr;

class BuildRepair : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        // Equal to the 20.0f the increment test passes by hand; the totals expected from DoWork
        // rest on the same steps of 10, 8 and 6.
        ZVGetSimulationClock().mStepRate = 20.0f;
        gBuildTime = 10;
        gReplants.clear();
        gControlled = true;
        ZVBuildRepairServices& s = ZVGetBuildRepairServices();
        // s refers to the shared table itself, so the copy has to be taken before its members are
        // replaced below.
        mSaved = s;
        s.mBuildTimeSeconds = [](const ZVComplexUnit&) { return gBuildTime; };
        s.mControlsPlayer = [](const RTSPlayer*) { return gControlled; };
        s.mSendReplantFarms = [](uint32_t id) { gReplants.push_back(id); };
        gKnown = &mUnits;
        mSavedFind = ZVGetGroupPathServices().mFindUnit;
        // mFindUnit is a plain function pointer, which a capturing lambda cannot convert to; hence
        // the detour through gKnown. An unknown id gives null.
        ZVGetGroupPathServices().mFindUnit = [](uint32_t id) -> ZVComplexUnit* {
            for (ZVComplexUnit* u : *gKnown)
                if (u->GetID() == id) return u;
            return nullptr;
        };
        mCitizen = Class(990, 6);
        mHouse = Class(991, 2);
        mHouse->mMaxHitPoints = 2000;
        mHouse->mTechNodeId = 77;
        mHouse->mTileSize = 2;
    }
    void TearDown() override
    {
        // Goals go first, while the units, the replaced services and gKnown are all still in place
        // for whatever a goal does when it lets go.
        for (ZVComplexUnit* u : mUnits) u->ClearGoalQueue(0);
        ZVGetBuildRepairServices() = mSaved;
        // Restored before gKnown becomes null, so that the lambda reading gKnown is no longer
        // installed by then.
        ZVGetGroupPathServices().mFindUnit = mSavedFind;
        gKnown = nullptr;
        ModelScene::TearDown();
    }
    // The completion flag decides what a goal made for this building becomes: false leads to a
    // build goal, true to a repair goal. It must be right before the goal is constructed.
    ZVComplexUnit* Building(int32_t hp, bool complete)
    {
        ZVComplexUnit* b = Unit(mHouse, GE3DPoint(mX, mY, 0.0f));
        b->GetStats()->mMaxHitPoints = mHouse->mMaxHitPoints;
        b->mHitPoints = hp;
        b->mConstructionComplete = complete ? 1 : 0;
        return b;
    }
    ZVComplexUnit* Builder(float dx)
    {
        ZVComplexUnit* u = Unit(mCitizen, GE3DPoint(mX + dx, mY - 2.0f, 0.0f));
        u->GetStats()->mWorkRate = 1;
        u->GetStats()->mRepairRate = 10;
        return u;
    }

    ZVBuildRepairServices mSaved;
    ZVComplexUnit* (*mSavedFind)(uint32_t) = nullptr;
    ZVUnitClass* mCitizen = nullptr;
    ZVUnitClass* mHouse = nullptr;
};

} // namespace

// The share is the lone step times 3 / (n + 2), in whole points with the halves here going up: 2
// workers give 10 x 3 / 4 = 7.5, so 8, and 10 workers give 10 x 3 / 12 = 2.5, so 3. A count of 0
// is treated like 1 and does not give 15.
TEST_F(BuildRepair, EachOfNBuildersAddsThreeOverNPlusTwo)
{
    ZVComplexUnit* house = Building(1, false);
    ZVComplexUnit* builder = Builder(0.0f);
    // A lone builder adds 2000 / (20 steps x 10 s) = 10 a step.
    const struct {
        uint32_t workers;
        int32_t each;
    } cases[] = {{0, 10}, {1, 10}, {2, 8}, {3, 6}, {4, 5}, {10, 3}};
    for (const auto& c : cases) {
        // The count is written directly, with no goal running, so ten workers need no ten
        // builders.
        house->mWorkersAtWork = c.workers;
        EXPECT_EQ(ZVUUComputeBuildIncrement(*builder, *house, 20.0f, false), c.each) << c.workers;
    }
    // Never more than is missing, at least 1, and one step without a build
    // time.
    house->mWorkersAtWork = 1;
    house->mHitPoints = 1995;
    EXPECT_EQ(ZVUUComputeBuildIncrement(*builder, *house, 20.0f, false), 5);
    // Back to 1999 missing points, so that the cap just tested cannot hide the lower bound. A work
    // rate of 0 would otherwise give a step of 0 and a site that never rises.
    house->mHitPoints = 1;
    builder->GetStats()->mWorkRate = 0;
    EXPECT_EQ(ZVUUComputeBuildIncrement(*builder, *house, 20.0f, false), 1);
    // The work rate is still 0 here, yet the whole missing amount, 2000 - 1, comes back: without a
    // build time neither the rate nor the number of workers matters.
    gBuildTime = 0;
    EXPECT_EQ(ZVUUComputeBuildIncrement(*builder, *house, 20.0f, false), 1999);
}

// The expected rounds are a plain division rounded up, for two builders 1999 / 16 = 124.9, so 125.
// A first builder who starts alone at 10 does not upset this: 10 + 8 in one round and 6 + 8 in the
// next make 32, again 2 x 16.
TEST_F(BuildRepair, FoundationIsBuiltToCompletionByOneTwoAndThreeBuilders)
{
    for (const uint32_t n : {1u, 2u, 3u}) {
        ZVComplexUnit* house = Building(1, false);
        std::vector<ZVComplexUnit*> crew;
        std::vector<ZVUGBuildRepair*> goals;
        for (uint32_t i = 0; i < n; ++i) {
            crew.push_back(Builder(float(i)));
            goals.push_back(new ZVUGBuildRepair(mScene->GetPlayer(0), house, true));
            EXPECT_FALSE(goals.back()->IsRepair());
            crew.back()->AssignGoal(goals.back(), false, 0);
            ASSERT_EQ(crew.back()->GetCurrentGoal(), goals.back());
        }
        int32_t steps = 0;
        bool done = false;
        // The limit of 1000 ends the loop if the house never gets finished. The finishing round is
        // counted too, since steps goes up before done is looked at.
        for (; steps < 1000 && !done; ++steps)
            for (uint32_t i = 0; i < n; ++i) {
                // Builders later in the round still work after the house is finished, so the exact
                // 2000 below also shows that their steps add nothing beyond the maximum.
                goals[i]->DoWork(crew[i]);
                done = done || ZVUGBuildRepair::BuildingRepaired(crew[i], goals[i]);
            }
        EXPECT_TRUE(done) << n;
        EXPECT_EQ(house->mHitPoints, 2000) << n;
        EXPECT_EQ(house->mConstructionComplete, 1) << n;
        // 1999 hit points at 10, 8 and 6 a builder: 200, 125 and 112 rounds.
        const int32_t each = n == 1 ? 10 : (n == 2 ? 8 : 6);
        EXPECT_EQ(steps, (1999 + int32_t(n) * each - 1) / (int32_t(n) * each)) << n;
        // Clearing the queues must give back each worker counted on the house, or later builders
        // would get too small a share.
        for (ZVComplexUnit* u : crew) u->ClearGoalQueue(0);
        EXPECT_EQ(house->mWorkersAtWork, 0u) << n;
    }
}

// A goal's second step makes up for a first step taken at another crew size, so that both together
// equal two steps at the present size: 10 + 6 = 2 x 8.
TEST_F(BuildRepair, FirstTwoCountedStepsAddTwiceTheStep)
{
    ZVComplexUnit* house = Building(1, false);
    ZVComplexUnit* a = Builder(0.0f);
    ZVComplexUnit* b = Builder(1.0f);
    auto* first = new ZVUGBuildRepair(mScene->GetPlayer(0), house, true);
    a->AssignGoal(first, false, 0);
    first->DoWork(a);                 // alone: 10
    auto* second = new ZVUGBuildRepair(mScene->GetPlayer(0), house, true);
    b->AssignGoal(second, false, 0);
    second->DoWork(b);                // two at work: 8
    const int32_t before = house->mHitPoints;
    first->DoWork(a);                 // the adjustment: 2 x 8 - 10
    EXPECT_EQ(house->mHitPoints - before, 6);
    EXPECT_EQ(house->mHitPoints, 1 + 10 + 8 + 6);
    // A probe changes nothing.
    EXPECT_EQ(first->ComputeWork(*a, true), 8);
    EXPECT_EQ(first->ComputeWork(*a, true), 8);
}

TEST_F(BuildRepair, RepairStopsAtFullHitPoints)
{
    ZVComplexUnit* house = Building(1450, true);
    ZVComplexUnit* u = Builder(0.0f);
    auto* goal = new ZVUGBuildRepair(mScene->GetPlayer(0), house, true);
    EXPECT_TRUE(goal->IsRepair());
    u->AssignGoal(goal, false, 0);
    int32_t steps = 0;
    // The test comes before each step, so steps holds just the steps that were needed. The last
    // one is cut from 200 to the 150 points missing.
    while (!ZVUGBuildRepair::BuildingRepaired(u, goal) && steps < 100) {
        goal->DoWork(u);
        ++steps;
        EXPECT_LE(house->mHitPoints, 2000);
    }
    EXPECT_EQ(house->mHitPoints, 2000);
    EXPECT_EQ(steps, 3); // 200 a step: 1650, 1850, 2000
    // One step too many on a full building adds nothing, and afterwards the goal no longer holds a
    // place in the worker count.
    goal->DoWork(u);
    EXPECT_EQ(house->mHitPoints, 2000);
    EXPECT_FALSE(goal->IsWorkerCounted());
}

TEST_F(BuildRepair, ReplantMessageIsSentOnlyByTheMachineGivingTheOrders)
{
    // The class flag must be set for the farm to ask for replanting; the message goes out as a
    // side effect of the visibility test.
    mHouse->mClassFlags.Set(55);
    ZVComplexUnit* farm = Building(1, false);
    ZVComplexUnit* u = Builder(0.0f);
    u->GetStats()->mLineOfSight = 6.0f;
    auto* goal = new ZVUGBuildRepair(mScene->GetPlayer(0), farm, true);
    u->AssignGoal(goal, false, 0);
    // Two machines run the same test; only the one controlling the player
    // sends.
    gControlled = false;
    // The answer is the same with and without control of the player, so the goal takes the same
    // path on both machines. The single id expected below proves that this call sent nothing.
    EXPECT_TRUE(ZVUGBuildRepair::BuildSiteVisible(u, goal));
    gControlled = true;
    EXPECT_TRUE(ZVUGBuildRepair::BuildSiteVisible(u, goal));
    EXPECT_EQ(gReplants, std::vector<uint32_t>{farm->GetID()});
    // A site being built is no longer replanted.
    farm->mHitPoints = 50;
    EXPECT_TRUE(ZVUGBuildRepair::BuildSiteVisible(u, goal));
    EXPECT_EQ(gReplants.size(), 1u);
}

TEST_F(BuildRepair, SiteVisibleAtExactlyTheSightPlusScale)
{
    ZVComplexUnit* house = Building(1, false);
    ZVComplexUnit* u = Builder(0.0f);
    auto* goal = new ZVUGBuildRepair(mScene->GetPlayer(0), house, true);
    u->AssignGoal(goal, false, 0);
    u->GetStats()->mLineOfSight = 3.0f;
    // Centre at +1, +1 (scale 2); 9 + 2 = 11 = 1^2 + (sqrt 10)^2.
    const GE3DPoint c = goal->GetCenter();
    // Adding the root to the centre rounds in float, so the unit may land a hair inside or outside
    // the limit. The expected answer is therefore worked out from the stored location.
    u->SetPosition(GE3DPoint(c.GetX() + 1.0f, c.GetY() + std::sqrt(10.0f), 0.0f), false);
    const float dy = u->mLocation.GetY() - c.GetY();
    const bool within = 1.0f + dy * dy <= 11.0f;
    EXPECT_EQ(ZVUGBuildRepair::BuildSiteVisible(u, goal), within);
    // Clearly outside: 1 + 3.2 x 3.2 = 11.24, above 11.
    u->SetPosition(GE3DPoint(c.GetX() + 1.0f, c.GetY() + 3.2f, 0.0f), false);
    EXPECT_FALSE(ZVUGBuildRepair::BuildSiteVisible(u, goal));
}

TEST_F(BuildRepair, BetterSiteIsLookedForFourTimes)
{
    ZVComplexUnit* house = Building(1, false);
    ZVComplexUnit* u = Builder(0.0f);
    auto* goal = new ZVUGBuildRepair(mScene->GetPlayer(0), house, true);
    u->AssignGoal(goal, false, 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(ZVUGBuildRepair::BetterRepairSiteFound(u, goal)) << i;
    // The fifth call is turned down and leaves the counter at 4, so a builder cannot go on looking
    // forever.
    EXPECT_FALSE(ZVUGBuildRepair::BetterRepairSiteFound(u, goal));
    EXPECT_EQ(goal->GetSiteAttempts(), 4u);
}

TEST_F(BuildRepair, SavedBodyRoundTripsAndBadBodiesFail)
{
    ZVComplexUnit* house = Building(1, false);
    ZVComplexUnit* u = Builder(0.0f);
    auto* goal = new ZVUGBuildRepair(mScene->GetPlayer(0), house, true);
    u->AssignGoal(goal, false, 0);
    // One step first, so that the saved goal has a counted worker and the flag checked after
    // loading is not just the default.
    goal->DoWork(u);
    const auto loaded = RoundTripGoalBody(*goal);
    EXPECT_EQ(loaded->GetWorkTarget(), house);
    EXPECT_TRUE(loaded->IsWorkerCounted());
    // A goal without a building saves the no-unit id and resolves with 3.
    ZVUGBuildRepair none;
    std::vector<uint8_t> empty;
    ZVArchive we = ZVArchive::Writer(empty);
    ASSERT_EQ(none.VisitFields(we, 2, 23), 0);
    ZVUGBuildRepair back;
    ZVArchive re = ZVArchive::Reader(empty.data(), empty.size());
    // Reading succeeds even without a building; the failure shows when the ids are turned into
    // units.
    ASSERT_EQ(back.VisitFields(re, 2, 23), 0);
    EXPECT_EQ(back.ResolveUnitReferences(2, 23), 3);
}

TEST_F(BuildRepair, BuildingGoesOnAlikeAfterASaveAndReloadMidWay)
{
    // Two builders raise a house twice; the second time their goals are
    // saved and read back a third of the way up. Every round's hit points
    // and the finishing round must match.
    std::vector<int32_t> rises[2];
    for (int run = 0; run < 2; ++run) {
        ZVComplexUnit* house = Building(1, false);
        std::vector<ZVComplexUnit*> crew;
        std::vector<ZVUGBuildRepair*> goals;
        std::vector<std::unique_ptr<ZVUGBuildRepair>> reloaded;
        for (uint32_t i = 0; i < 2; ++i) {
            crew.push_back(Builder(float(i)));
            goals.push_back(new ZVUGBuildRepair(mScene->GetPlayer(0), house, true));
            crew.back()->AssignGoal(goals.back(), false, 0);
        }
        bool done = false;
        for (int32_t round = 0; round < 1000 && !done; ++round) {
            // The empty list makes this happen once. At 16 points a round the house first passes
            // 666 after 42 rounds, with 1 + 42 x 16 = 673.
            if (run == 1 && reloaded.empty() && house->mHitPoints > 666) {
                // Taken by reference, so the rounds that follow run the read-back goals. The
                // originals stay in the builders' queues until these are cleared, and reloaded
                // owns the copies.
                for (ZVUGBuildRepair*& g : goals) {
                    reloaded.push_back(RoundTripGoalBody(*g));
                    g = reloaded.back().get();
                }
            }
            for (uint32_t i = 0; i < 2; ++i) {
                goals[i]->DoWork(crew[i]);
                done = done || ZVUGBuildRepair::BuildingRepaired(crew[i], goals[i]);
            }
            rises[run].push_back(house->mHitPoints);
        }
        EXPECT_TRUE(done) << run;
        EXPECT_EQ(house->mConstructionComplete, 1) << run;
        EXPECT_EQ(reloaded.size(), run == 1 ? 2u : 0u);
        for (ZVComplexUnit* u : crew) u->ClearGoalQueue(0);
        // The read-back goals count their workers too: they let go as well.
        reloaded.clear();
        EXPECT_EQ(house->mWorkersAtWork, 0u) << run;
    }
    // Comparing the whole lists covers the hit points of every round and, through their length,
    // the finishing round.
    EXPECT_EQ(rises[0], rises[1]);
}

// An open gate is mended part by part: the worker ordered on any part works
// on the whole gate until it turns to the part nearest to it, which it then
// mends as an ordinary building. A closed gate is mended whole.
TEST_F(BuildRepair, AnOpenGateIsMendedPartByPart)
{
    ZVUnitClass* gate = Class(992, 25);
    gate->mMaxHitPoints = 100;
    gate->mTechNodeId = 78;
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed" : "open");
        ZVComplexUnit* parts[3];
        for (int i = 0; i < 3; ++i) {
            parts[i] = Unit(gate, GE3DPoint(mX + float(i), mY, 0.0f));
            parts[i]->GetStats()->mMaxHitPoints = 100;
            parts[i]->mHitPoints = 50;
            parts[i]->mConstructionComplete = 1;
        }
        for (int i = 0; i < 2; ++i) {
            // Links both ways make a chain with parts[0] at its head, which is where a goal
            // ordered on parts[2] ends up.
            parts[i]->mLinkedChild.Set(parts[i + 1]);
            parts[i + 1]->mLinkedParent.Set(parts[i]);
        }
        // The state of the head alone makes the gate count as closed.
        if (closed) parts[0]->SetState(15001);
        // Straight below parts[2], at distance 2; the other parts are at about 2.2 and 2.8, so the
        // nearest one is beyond doubt and differs from the head.
        ZVComplexUnit* u = Builder(2.0f);
        auto* goal = new ZVUGBuildRepair(mScene->GetPlayer(0), parts[2], true);
        u->AssignGoal(goal, false, 0);
        ASSERT_EQ(goal->GetWorkTarget(), parts[0]) << "the goal takes the whole gate";
        EXPECT_EQ(ZVUGBuildRepair::RepairIsSpecialUnit(u, goal), !closed);
        if (!closed) {
            u->SetState(int32_t(kzvStateChangeTargetForSpecialRepair));
            goal->PerformState(u);
            EXPECT_EQ(goal->GetWorkTarget(), parts[2]) << "the nearest part";
            EXPECT_FALSE(ZVUGBuildRepair::RepairIsSpecialUnit(u, goal));
        }
        u->ClearGoalQueue(0);
        for (int i = 0; i < 2; ++i) {
            // The links are undone in both directions, so no part of this pass refers to another
            // once the next pass or TearDown begins.
            parts[i]->mLinkedChild.Set(nullptr);
            parts[i + 1]->mLinkedParent.Set(nullptr);
        }
    }
}
