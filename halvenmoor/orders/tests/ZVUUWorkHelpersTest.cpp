// The enemy-in-sight test, the delivery of a gatherer's load and the search
// for the gatherer waiting at a resource, on a small flat map, and the
// goals and conditions that use them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUCombatHelpers.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/units/tests/TestUnits.h"

namespace {

// A player that keeps resources and statistics; its resource changes write
// no statistics of their own (as a computer player's), so only what the
// delivery writes shows.
class Keeper : public TestPlayer, public ZVPlayerResources {
public:
    explicit Keeper(uint32_t number) : TestPlayer(UWideString("keeper"), number) {}
    bool KeepsResourceStatistics() const override { return false; }
    ZVPlayerStatistics* GetResourceStatistics() override { return &mStats; }
    ZVPlayerStatistics mStats;
};

// What the drop-off hooks answer. They read gSetting when called, so a case changes the rules by
// assigning a whole struct. The case tables fill it by position: {1.0f, true, 8} is factor 1.0 for
// a computer player with a bonus of 8, and the fields left out keep their defaults, so a
// reordering here changes the tables' meaning.
struct DropOffSetting {
    float factor = 1.0f;
    bool computer = false;
    int32_t bonus = 0;
    float deliveryBonus = 0.0f;
    bool shares = false;
};
DropOffSetting gSetting;
int gEffects = 0, gNotes = 0;
bool gSuspended = false;
int32_t gForced = 0;

// Puts fixed answers behind the hooks the helpers ask, makes four classes, and builds units
// through At. The hook lambdas capture nothing and read the globals above, so those must be set
// back in SetUp, as they outlive the fixture object of a single test.
class WorkHelpers : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        // A player's number equals its index here, which At relies on when it puts the number into
        // the unit ID. The tests use 0 for nature and its mines, 1 for the side under test and 2
        // for the enemy.
        for (uint32_t i = 0; i < 3; ++i) mPlayers.push_back(std::make_unique<Keeper>(i));
        gSetting = DropOffSetting();
        gEffects = gNotes = 0;
        gSuspended = false;
        gForced = 0;
        ZVDropOffHooks& d = ZVGetDropOffHooks();
        d.mGatherRateFactor = [] { return gSetting.factor; };
        d.mIsComputerPlayer = [](const RTSPlayer*) { return gSetting.computer; };
        d.mGatherBonus = [](const RTSPlayer*, int32_t, int32_t) { return gSetting.bonus; };
        d.mNoteDropOff = [](ZVComplexUnit&, ZVComplexUnit&, int32_t, int32_t) { ++gNotes; };
        d.mDeliveryBonus = [](const ZVComplexUnit&, const ZVComplexUnit&, const ZVUnit&, int32_t) {
            return gSetting.deliveryBonus;
        };
        // The shares are written even when the answer is false, so the cases without sharing also
        // show that the returned flag decides and not the numbers.
        d.mDeliveryShares = [](const RTSPlayer*, float (&shares)[3]) {
            shares[0] = 0.25f;
            shares[1] = 0.5f;
            shares[2] = 0.1f;
            return gSetting.shares;
        };
        d.mBonusDeliveryEffect = [](ZVComplexUnit&) { ++gEffects; };
        ZVGetWaitingGathererHooks().mSuspended = [] { return gSuspended; };
        // With visibility rules off, an enemy's tile need not be seen by the owner, which leaves
        // distance, owner and class to decide; the sight walk test takes this hook away again at
        // its end.
        ZVGetTargetingHooks().mFollowsVisibilityRules = [](const RTSPlayer*) { return false; };
        ZVGetTargetAroundTileHooks().mForceAttackCount = [](const ZVComplexUnit&) { return gForced; };
        mCitizen = Class(990, 6);
        mCitizen->mMaxHitPoints = 50;
        mStore = Class(991, 2);
        mStore->mResourceType = 1; // takes everything
        mStore->mMaxHitPoints = 500;
        mMine = Class(992, 1);
        mMine->mResourceType = 5;
        mSoldier = Class(993, 5);
        mSoldier->mMaxHitPoints = 50;
    }
    // Goals go first, while the units and buildings they point at still exist. A unit still listed
    // is unlinked, since the list's header is a member of the fixture and dies with it. The
    // players are cleared after the scene's own teardown, because units were created with raw
    // pointers to them.
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            u->ClearGoalQueue(0);
            if (u->IsInWorldList()) u->RemoveFromWorldList();
        }
        ZVGetDropOffHooks() = ZVDropOffHooks();
        ZVGetWaitingGathererHooks() = ZVWaitingGathererHooks();
        ZVGetTargetingHooks() = ZVTargetingHooks();
        ZVGetTargetAroundTileHooks().mForceAttackCount = nullptr;
        ModelScene::TearDown();
        mPlayers.clear();
    }
    // A unit of player `player` standing on the tile (dx, dy) from the
    // scene's corner, with 40 hit points.
    ZVComplexUnit* At(ZVUnitClass* c, int32_t dx, int32_t dy, uint32_t player = 1)
    {
        GETransformation t;
        t.SetPosition(GE3DPoint(mX + float(dx), mY + float(dy), 0.0f));
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mPlayers[player].get(), 1);
        // The owner's number fills the top byte and the running number the rest: player 2 with
        // number 5 gives 0x02000005.
        u->SetID((player << 24) | mNextId++);
        u->mHitPoints = 40;
        // Each unit has its own upgrade record, kept alive by mUpgrades, so a test that changes
        // GetStats() changes one unit and not the others of its class.
        mUpgrades.push_back(std::make_unique<ZVUnitClassUpgrade>(*c));
        u->SetStats(mUpgrades.back().get());
        mUnits.push_back(u);
        // Puts the unit on the map's tiles but not in the world's list; the sight tests link their
        // units in themselves.
        c->AddToTile(*u);
        return u;
    }
    Keeper& PlayerOf(const ZVComplexUnit& u) { return *static_cast<Keeper*>(dynamic_cast<TestPlayer*>(u.GetOwner())); }

    RTSDummyUnit mHeader; // of the world's list the sight tests walk
    std::vector<std::unique_ptr<Keeper>> mPlayers;
    ZVUnitClass* mCitizen = nullptr;
    ZVUnitClass* mStore = nullptr;
    ZVUnitClass* mMine = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

} // namespace

// ---- delivery ----

TEST_F(WorkHelpers, DeliveriesScaleShareAndCountAsTheSettingsSay)
{
    struct Case {
        const char* what;
        DropOffSetting setting;
        int32_t kind, carried, mineDistance; // mine 0: none remembered
        bool naval;
        std::map<int32_t, int32_t> gained;
        uint32_t gatheredStatistic, deliveredStatistic;
        int effects;
    };
    // Worked amounts: 5 at factor 1.5 is 7.5 and arrives as 8. A first share of 0.25 of 10 wood is
    // 2.5, of which gold gets 2 and wood keeps 8, so the total stays 10. The second share of 0.5
    // splits 10 food into 5 and 5. The delivery bonus of 0.5 adds 5 to 10 gold. For the computer's
    // 20 food the player gains 20 + 8 = 28, while statistic 25 grows by the 20 carried alone.
    const Case cases[] = {
        {"a human's 10 wood at factor 1.0", {}, 3, 10, 0, false, {{3, 10}}, 0, 0, 0},
        {"factor 1.5 rounds 7.5 up", {1.5f}, 3, 5, 0, false, {{3, 8}}, 0, 0, 0},
        {"a computer's bonus of 8 on 20 food", {1.0f, true, 8}, 2, 20, 0, false, {{2, 28}}, 22, 20, 0},
        {"the power's first share of wood goes to gold", {1.0f, false, 0, 0.0f, true}, 3, 10, 0, false,
         {{3, 8}, {5, 2}}, 0, 0, 0},
        {"a naval gatherer's food takes the second share", {1.0f, false, 0, 0.0f, true}, 2, 10, 0, true,
         {{2, 5}, {5, 5}}, 0, 0, 0},
        {"food from no farm is not shared", {1.0f, false, 0, 0.0f, true}, 2, 10, 0, false, {{2, 10}}, 0, 0, 0},
        {"gold from a mine 4 tiles off earns the bonus", {1.0f, false, 0, 0.5f}, 5, 10, 4, false, {{5, 15}}, 0, 0, 1},
        {"a mine 5 tiles off is too far", {1.0f, false, 0, 0.5f}, 5, 10, 5, false, {{5, 10}}, 0, 0, 0},
        {"wood earns no building bonus", {1.0f, false, 0, 0.5f}, 3, 10, 4, false, {{3, 10}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSetting = c.setting;
        gEffects = gNotes = 0;
        ZVUnitClass* kind = c.naval ? Class(994, 22) : mCitizen;
        ZVComplexUnit* store = At(mStore, 0, 0);
        store->mConstructionComplete = 1;
        ZVComplexUnit* u = At(kind, 1, 0);
        // mineDistance counts tiles from the store at (0, 0), along the same row; the gatherer at
        // (1, 0) stands one tile nearer to the mine.
        if (c.mineDistance > 0) u->mLastWorkTarget.Set(At(mMine, c.mineDistance, 0, 0));
        u->mResourceType = c.kind;
        u->mResourceAmount = c.carried;
        Keeper& owner = PlayerOf(*u);
        // The same player owns the gatherer in each case, so resources and statistics pile up over
        // the loop; the checks compare with this copy instead of with fixed totals.
        const auto before = owner.mResources;
        const uint32_t gathered = owner.mStats.GetStatistic(7), delivered = owner.mStats.GetStatistic(25);
        ZVUUDropOffResources(*u, *store);
        for (int32_t r = 2; r <= 6; ++r) {
            const auto it = c.gained.find(r);
            EXPECT_EQ(owner.GetResource(r) - before[size_t(r)], it != c.gained.end() ? it->second : 0) << r;
        }
        EXPECT_EQ(u->mResourceAmount, 0);
        EXPECT_EQ(owner.mStats.GetStatistic(7) - gathered, c.gatheredStatistic);
        EXPECT_EQ(owner.mStats.GetStatistic(25) - delivered, c.deliveredStatistic);
        EXPECT_EQ(gEffects, c.effects);
        EXPECT_EQ(gNotes, c.setting.computer ? 1 : 0);
        u->mLastWorkTarget.Set(nullptr);
    }
}

// The build goal drops a load the finished building takes when the
// builder starts there; the drop-off condition says when it would.
TEST_F(WorkHelpers, RepairingAtAStorageDropsTheLoadFirst)
{
    ZVComplexUnit* store = At(mStore, 0, 0);
    store->mHitPoints = 200;
    store->mConstructionComplete = 0;
    ZVComplexUnit* u = At(mCitizen, 1, 0);
    u->mResourceType = 4;
    u->mResourceAmount = 7;
    auto* goal = new ZVUGBuildRepair(u->GetOwner(), store, true);
    // The queue takes the goal over; the test keeps the bare pointer to call it and does not
    // delete it.
    u->AssignGoal(goal, false, 0);
    const ZVUnitGoal::ConditionTest isDropOff = goal->GetConditionTest(kzvConditionBuildingIsDropoffForMyResource);
    ASSERT_NE(isDropOff, nullptr);
    EXPECT_FALSE(isDropOff(u, goal)) << "not finished";
    store->mConstructionComplete = 1;
    EXPECT_TRUE(isDropOff(u, goal));
    u->SetState(int32_t(kzvStateRepairBuilding));
    goal->PerformState(u);
    EXPECT_EQ(PlayerOf(*u).GetResource(4), 7);
    EXPECT_EQ(u->mResourceAmount, 0);
    EXPECT_FALSE(isDropOff(u, goal)) << "nothing carried";
}

// ---- the waiting gatherer ----

TEST_F(WorkHelpers, TheWaitingGathererIsTheOneBesideTheResourceInTheWaitingState)
{
    ZVComplexUnit* mine = At(mMine, 0, 0, 0);
    ZVComplexUnit* other = At(mMine, 6, 0, 0);
    struct Case {
        const char* what;
        int32_t dx, dy, state;
        bool onThisMine, found;
    };
    // The first case meets the three conditions: beside the resource, in state 4026, with a goal
    // for this mine. Each other case breaks one of them.
    const Case cases[] = {
        {"waiting beside it", 1, 1, 4026, true, true},
        {"waiting beside it for another mine", -1, 0, 4026, false, false},
        {"beside it but gathering", 0, 1, 4004, true, false},
        {"waiting two tiles off", 2, 0, 4026, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* u = At(mCitizen, c.dx, c.dy);
        u->AssignGoal(new ZVUGGather(c.onThisMine ? mine : other, nullptr, false, false), false, 0);
        u->SetState(c.state);
        EXPECT_EQ(ZVUUFindWaitingGatherer(*mine), c.found ? u : nullptr);
        gSuspended = true;
        EXPECT_EQ(ZVUUFindWaitingGatherer(*mine), nullptr) << "suspended";
        gSuspended = false;
        // The units stay on the map until TearDown, so this one has to leave state 4026, or the
        // first case's gatherer at (1, 1) would still be found in the later cases.
        u->SetState(5000);
    }
}

// A gatherer that leaves a full mine lets the one waiting there in; one
// that leaves a tree does not.
TEST_F(WorkHelpers, LeavingTheResourceCallsTheWaitingGathererIn)
{
    ZVComplexUnit* mine = At(mMine, 0, 0, 0);
    mine->mHitPoints = 0;
    mine->mResourceAmount = 100;
    ZVComplexUnit* store = At(mStore, 0, 4);
    ZVComplexUnit* worker = At(mCitizen, 1, 0);
    worker->GetStats()->mCarryAmount = 1;
    auto* gather = new ZVUGGather(mine, store, false, false);
    worker->AssignGoal(gather, false, 0);
    ZVComplexUnit* waiting = At(mCitizen, 0, 1);
    waiting->AssignGoal(new ZVUGGather(mine, store, false, false), false, 0);
    waiting->SetState(4026);

    gather->DoWork(worker); // a full load at once
    // DoWork itself just changes the state: the worker still holds the mine, and letting go and
    // waking the other gatherer happen in the PerformState that follows.
    EXPECT_EQ(worker->mWorkTarget.Get(), mine);
    ASSERT_EQ(worker->GetStateCode(), int32_t(kzvStateNotifyWaitingCitizen));
    gather->PerformState(worker);
    EXPECT_EQ(worker->mWorkTarget.Get(), nullptr);
    EXPECT_EQ(waiting->GetStateCode(), int32_t(kzvStateMoveToResource));

    // The load reaches the owner through the delivery.
    worker->SetState(int32_t(kzvStateAddResourceToStorage));
    gather->PerformState(worker);
    EXPECT_EQ(PlayerOf(*worker).GetResource(5), 1);
    EXPECT_EQ(worker->mResourceAmount, 0);
}

// ---- the enemy in sight ----

TEST_F(WorkHelpers, EnemiesInSightByOwnerTargetDistanceAndListOrder)
{
    ZVUnitClass* untargetable = Class(995, 9);
    struct Candidate {
        const char* what;
        bool untargetable;
        int32_t dx, dy;
        uint32_t player;
        int32_t hitPoints, forced;
        bool expected;
    };
    // Distances are straight lines against a sight of 5: (3, 4) is exactly 5 and counts, (4, 4) is
    // about 5.66 and does not. The own unit appears twice with nothing but the forced count
    // changed, so that the count is what makes it a target.
    const Candidate cases[] = {
        {"an enemy 3 tiles off", false, 3, 0, 2, 40, 0, true},
        {"an enemy on the sight's edge (3, 4)", false, 3, 4, 2, 40, 0, true},
        {"an enemy just beyond it", false, 4, 4, 2, 40, 0, false},
        {"an own unit", false, 2, 0, 1, 40, 0, false},
        {"an own unit while forced to attack", false, 2, 0, 1, 40, 1, true},
        {"nature's animal", false, 2, 0, 0, 40, 0, false},
        {"an enemy with 1 hit point", false, -2, 0, 2, 1, 0, false},
        {"an enemy of a class it cannot target", true, 2, 0, 2, 40, 0, false},
    };
    const ZVUnitClass::ConditionTest inSight = ZVUnitClass::GetConditionTest(5015);
    ASSERT_NE(inSight, nullptr);
    for (const Candidate& c : cases) {
        SCOPED_TRACE(c.what);
        gForced = c.forced;
        ZVComplexUnit* watcher = At(mSoldier, 0, 0);
        watcher->GetStats()->mLineOfSight = 5.0f;
        ZVComplexUnit* other = At(c.untargetable ? untargetable : mSoldier, c.dx, c.dy, c.player);
        other->mHitPoints = c.hitPoints;
        // The list in tile-x order.
        ZVComplexUnit* first = c.dx < 0 ? other : watcher;
        ZVComplexUnit* second = c.dx < 0 ? watcher : other;
        // Both go in right behind the header, so the one inserted last comes first: the list reads
        // header, first, second.
        second->InsertIntoWorldListAfter(mHeader);
        first->InsertIntoWorldListAfter(mHeader);
        EXPECT_EQ(ZVUUIsEnemyInLineOfSight(*watcher), c.expected);
        EXPECT_EQ(inSight(watcher, nullptr), c.expected) << "the behaviour condition";
        // Not before the next target search.
        watcher->mCombat.mNextTargetScan = ZVGetSimulationClock().mNowMs + 1;
        // A scan due one millisecond from now is not due yet, so even the cases that expect an
        // enemy give false here.
        EXPECT_FALSE(ZVUUIsEnemyInLineOfSight(*watcher));
        watcher->mCombat.mNextTargetScan = 0;
        // Units of past cases stay on their tiles, but the sight walk goes by the list, so
        // unlinking the pair keeps them out of the next case.
        first->RemoveFromWorldList();
        second->RemoveFromWorldList();
    }
}

// The walk stops a direction at the first unit more than sight + 4 columns
// away, so an enemy listed behind it (out of order) is not met; unseen
// enemies do not count.
TEST_F(WorkHelpers, TheSightWalkEndsPastTheColumnsAndSkipsTheUnseen)
{
    ZVComplexUnit* watcher = At(mSoldier, 0, 0);
    watcher->GetStats()->mLineOfSight = 2.0f;
    ZVComplexUnit* far = At(mSoldier, 7, 0, 2);  // 7 > 2 + 4
    ZVComplexUnit* near = At(mSoldier, 1, 0, 2); // listed behind the far one
    // Each insertion goes right behind the header, so the list ends up as watcher, far, near. The
    // walk meets the far one at 7 columns, over the limit of 2 + 4 = 6, and stops before the near
    // enemy at 1.
    near->InsertIntoWorldListAfter(mHeader);
    far->InsertIntoWorldListAfter(mHeader);
    watcher->InsertIntoWorldListAfter(mHeader);
    EXPECT_FALSE(ZVUUIsEnemyInLineOfSight(*watcher));
    near->RemoveFromWorldList();
    near->InsertIntoWorldListAfter(*watcher);
    EXPECT_TRUE(ZVUUIsEnemyInLineOfSight(*watcher));
    // The owner's eyes decide: no sight on the tile, no enemy.
    ZVGetTargetingHooks().mFollowsVisibilityRules = nullptr;
    EXPECT_FALSE(ZVUUIsEnemyInLineOfSight(*watcher));
}

// ---- ballistic reach ----

namespace {

ZVReachValues gReach;

} // namespace

// Fixes the allowance as maximum speed times lead times 0.0001, plus half the larger crew in whole
// numbers, minus what the hit radius has above 1.2.
TEST_F(WorkHelpers, TheAttackReachAllowanceCountsSpeedCrewAndBulk)
{
    ZVGetReachHooks().mValues = [](const ZVComplexUnit&, ZVReachValues& out) { out = gReach; };
    ZVComplexUnit* u = At(mSoldier, 0, 0);
    u->GetStats()->mMaxVelocity = 2.0f;
    // Computed from GetMaxVelocity, so the expectation follows whatever speed the unit reports; at
    // 2.0 it is 2.0 * 500 * 0.0001 = 0.1.
    const float lead = u->GetMaxVelocity() * 500.0f * 0.0001f;
    ASSERT_GT(lead, 0.0f);
    struct Case {
        const char* what;
        ZVReachValues values;
        float expected;
    };
    // The values are hit radius, lead, two crew numbers and the crew cap. Crews 5 and 3 under a
    // cap of 10 give 5 / 2 = 2; crews 5 and 7 under a cap of 3 are held to 3 and give 3 / 2 = 1.
    // In the radius cases a lead of 0 removes the speed part, leaving 1.2 - 2.0 = -0.8.
    const Case cases[] = {
        {"speed times lead", {0.0f, 500, 0, 0, 1}, lead},
        {"half the larger crew, whole", {0.0f, 500, 5, 3, 10}, lead + 2.0f},
        {"the crew held to its cap", {0.0f, 500, 5, 7, 3}, lead + 1.0f},
        {"a hit radius above 1.2 takes its excess", {2.0f, 0, 0, 0, 1}, -0.8f},
        {"a hit radius of 1.2 takes nothing", {1.2f, 0, 0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        gReach = c.values;
        EXPECT_FLOAT_EQ(ZVUUGetAttackReachAllowance(*u), c.expected) << c.what;
    }
    // TearDown does not touch the reach hooks, so the tests that set them put the defaults back
    // themselves.
    ZVGetReachHooks() = ZVReachHooks();
}

// A level shot from half a unit up with gravity 1 and speed 4 lands four
// tiles ahead after one second.
TEST_F(WorkHelpers, AShotAlongTheFacingComesDownOnTheAimOrNot)
{
    ZVGetReachHooks().mValues = [](const ZVComplexUnit&, ZVReachValues& out) { out = gReach; };
    ZVUnitClass* stone = Class(996, 9);
    stone->mAcceleration = 1.0f;
    ZVUnitClass* thrower = Class(997, 5);
    thrower->mProjectileClass = stone;
    struct Case {
        const char* what;
        uint8_t order; // 0: none
        float aimDy, aimZ;
        ZVReachValues values;
        float gravity, targetSpeed;
        bool flag411, expected;
    };
    // The shot falls 0.5 in one second and comes down 4 tiles ahead, so an aim at 5 is missed by
    // 1. A radius of 1.2 covers that; half of it, 0.6, does not. An aim at 6 is missed by 2: for
    // flag 411 the crew of 2 adds 2 / 2 = 1 to the radius, and 2.2 is enough.
    const Case cases[] = {
        {"on the aim", kzvGoalAttackGround, 4.0f, 0.0f, {}, 1.0f, 0.0f, false, true},
        {"a tile short with the least tolerance", kzvGoalAttackGround, 5.0f, 0.0f, {}, 1.0f, 0.0f, false, false},
        {"a tile short within the hit radius", kzvGoalAttackGround, 5.0f, 0.0f, {1.2f}, 1.0f, 0.0f, false, true},
        {"a moving target halves a single crew's radius", kzvGoalAttackUnit, 5.0f, 0.0f, {1.2f}, 1.0f, 1.0f, false,
         false},
        {"a standing target keeps it", kzvGoalAttackUnit, 5.0f, 0.0f, {1.2f}, 1.0f, 0.0f, false, true},
        {"the allowance widens flag 411's reach", kzvGoalAttackGround, 6.0f, 0.0f, {1.2f, 0, 2, 0, 4}, 1.0f, 0.0f,
         true, true},
        {"an aim above the shot's height", kzvGoalAttackGround, 1.0f, 1.0f, {}, 1.0f, 0.0f, false, false},
        {"no gravity, no flight", kzvGoalAttackGround, 4.0f, 0.0f, {}, 0.0f, 0.0f, false, false},
        {"no attack order", 0, 4.0f, 0.0f, {}, 1.0f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gReach = c.values;
        stone->mAcceleration = c.gravity;
        // The flags need room for 411 before it is set, and the class is shared by the cases, so
        // the flag is cleared as well as set.
        thrower->mClassFlags.Resize(512, false);
        if (c.flag411) thrower->mClassFlags.Set(411);
        else thrower->mClassFlags.Clear(411);
        ZVComplexUnit* u = At(thrower, 0, 0);
        u->GetStats()->mLaunchSpeed = 4.0f;
        const GE3DPoint aim(u->GetPosition3D().GetX(), u->GetPosition3D().GetY() + c.aimDy, c.aimZ);
        ZVComplexUnit* target = At(mSoldier, 0, int32_t(c.aimDy), 2);
        target->SetPosition(aim, false);
        target->mVelocity = c.targetSpeed;
        if (c.order != 0) u->AssignGoal(new AimGoal(c.order, aim, target), false, 0);
        EXPECT_EQ(ZVUUCanProjectileReachTarget(*u), c.expected);
    }
    thrower->mProjectileClass = nullptr; // the link holds no reference here
    ZVGetReachHooks() = ZVReachHooks();
}

// A class with flag 411 answers the projectile hit test with the reach
// test of its order.
TEST_F(WorkHelpers, Flag411ShootersAskTheReachTestWhetherTheyHit)
{
    ZVUnitClass* stone = Class(996, 9);
    stone->mAcceleration = 1.0f;
    ZVUnitClass* thrower = Class(997, 5);
    thrower->mProjectileClass = stone;
    thrower->mClassFlags.Resize(512, false);
    thrower->mClassFlags.Set(411);
    for (const auto& [dy, hits] : {std::pair{4, true}, std::pair{5, false}}) {
        ZVComplexUnit* u = At(thrower, 0, 0);
        u->GetStats()->mLaunchSpeed = 4.0f;
        ZVComplexUnit* target = At(mSoldier, 0, dy, 2);
        target->SetPosition(GE3DPoint(u->GetPosition3D().GetX(), u->GetPosition3D().GetY() + float(dy), 0.0f), false);
        u->AssignGoal(new AimGoal(kzvGoalAttackUnit, target->GetPosition3D(), target), false, 0);
        EXPECT_EQ(ZVUUCanHitWithProjectile(*u, *target), hits) << dy;
    }
    thrower->mProjectileClass = nullptr;
}

// ---- attack range ----

// Reach is measured in the plane: a melee fighter below its target on a
// slope still reaches it; a carried unit measures from its carrier.
TEST_F(WorkHelpers, AttackRangeIsMeasuredInThePlaneFromTheCarrier)
{
    mSoldier->mRange = 1.0f;
    ZVComplexUnit* fighter = At(mSoldier, 0, 0);
    ASSERT_EQ(fighter->GetRange(), 1.0f);
    ZVComplexUnit* target = At(mSoldier, 0, 0, 2);
    const GE3DPoint at = fighter->GetPosition3D();
    struct Case {
        const char* what;
        float dx, dz;
        bool inRange;
    };
    // Measured in space the second case would be the root of 0.81 + 0.36, about 1.08, and out of a
    // range of 1.0; in the plane it stays 0.9.
    const Case cases[] = {
        {"level, 0.9 away", 0.9f, 0.0f, true},
        {"0.9 away and 0.6 higher", 0.9f, 0.6f, true},
        {"1.1 away", 1.1f, 0.0f, false},
    };
    for (const Case& c : cases) {
        target->SetPosition(GE3DPoint(at.GetX() + c.dx, at.GetY(), 0.0f), false);
        target->mPosition.SetZ(at.GetZ() + c.dz); // standing up the slope
        EXPECT_EQ(fighter->IsInAttackRange(*target, false), c.inRange) << c.what;
    }
    ZVComplexUnit* carrier = At(mStore, 3, 0);
    fighter->mHolder.Set(carrier);
    // The target is 3.9 from the fighter's own position but 0.9 from the carrier at 3, so a range
    // of 1.0 reaches it only if the carrier's position is used.
    target->SetPosition(GE3DPoint(at.GetX() + 3.9f, at.GetY(), at.GetZ()), false);
    EXPECT_TRUE(fighter->IsInAttackRange(*target, false)) << "0.9 from the carrier";
    fighter->mHolder.Set(nullptr);
    EXPECT_FALSE(fighter->IsInAttackRange(*target, false));
    mSoldier->mRange = 0.0f;
}

// ---- walled in on a wall ----

// A rampart archer (class flag 450) on a wall tile with walls all round
// neither shoots nor casts from there; one open side, or a class that does
// not stand on walls, and the wall is no bar.
TEST_F(WorkHelpers, ARampartShooterWalledInOnAWallTileCannotFire)
{
    ZVUnitClass* wall = Class(998, 2);
    wall->mClassFlags.Resize(512, false);
    wall->mClassFlags.Set(26);
    ZVUnitClass* archer = Class(999, 5);
    archer->mRange = 4.0f;
    archer->mClassFlags.Resize(512, false);
    ZVComplexUnit* shooter = At(archer, 0, 0);
    ZVComplexUnit* target = At(mSoldier, 3, 0, 2);
    EXPECT_FALSE(ZVUUIsWalledInOnWallTile(*shooter)) << "no flag, no walls";
    archer->mClassFlags.Set(450);
    EXPECT_FALSE(ZVUUIsWalledInOnWallTile(*shooter)) << "no wall under it";
    // Eight walls, one of them under the shooter at (0, 0). The tile left open is the corner (1,
    // 1), so a diagonal gap alone is enough to free the shooter.
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
            if (dx != 1 || dy != 1) At(wall, dx, dy);
    EXPECT_FALSE(ZVUUIsWalledInOnWallTile(*shooter)) << "one side open";
    EXPECT_TRUE(ZVUUCanFireFromHere(*shooter, *target));
    At(wall, 1, 1);
    EXPECT_TRUE(ZVUUIsWalledInOnWallTile(*shooter));
    EXPECT_FALSE(ZVUUCanFireFromHere(*shooter, *target)) << "the fire test asks the rule";
    archer->mClassFlags.Clear(450);
    EXPECT_FALSE(ZVUUIsWalledInOnWallTile(*shooter)) << "a class that does not stand on walls";
    EXPECT_TRUE(ZVUUCanFireFromHere(*shooter, *target));
}

// The launch point: the class's node scaled and placed by the unit, or half
// a unit above it.
TEST_F(WorkHelpers, ShotsLeaveFromTheWeaponNodeOrHalfAUnitUp)
{
    ZVUnitClass* gun = Class(1000, 5);
    ZVComplexUnit* u = At(gun, 0, 0);
    const GE3DPoint at = u->mLocation.GetPosition();
    GE3DPoint out;
    // False means the class has no node, yet out is still filled with the fallback point, so a
    // caller has a launch point either way.
    EXPECT_FALSE(ZVUUGetWeaponNodePosition(*u, out));
    EXPECT_FLOAT_EQ(out.GetZ(), at.GetZ() + 0.5f);
    gun->mHasWeaponNode = 1;
    // Scaled by 0.5 the node (0, 1, 2) becomes (0, 0.5, 1), which is added to the unit's position;
    // an unscaled node would show as 1 and 2.
    gun->mWeaponNode = {0.0f, 1.0f, 2.0f};
    u->GetStats()->mUnitScale = 0.5f;
    EXPECT_TRUE(ZVUUGetWeaponNodePosition(*u, out));
    EXPECT_FLOAT_EQ(out.GetX(), at.GetX());
    EXPECT_FLOAT_EQ(out.GetY(), at.GetY() + 0.5f);
    EXPECT_FLOAT_EQ(out.GetZ(), at.GetZ() + 1.0f);
}
