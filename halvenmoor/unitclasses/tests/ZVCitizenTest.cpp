// Citizens: the idle count, the state rules, the searches the goals use
// (resource, work position, drop-off, building site), the waypoint rule and
// a small economy run through the gather goal: felling, carrying, storing.
#include <gtest/gtest.h>

#include <set>

#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

// Calls the citizen class's searches, condition tests and state entries directly on small
// hand-placed maps, then lets whole gathering rounds run tick by tick. The Citizens fixture
// registers the services and unit classes, and the two globals here collect what the service hooks
// report: amounts delivered by type and building tiles tried. EconomyRunTest adds a driver in
// which Step picks the next state and teleports the unit, while the class's Update does the work
// of that state. Units given to a player through Own must come off that player again before they
// are released, which TearDown sees to.
std::map<int32_t, int32_t> gStored;
std::vector<std::pair<int32_t, int32_t>> gTriedSites;

class Citizens : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        gStored.clear();
        gTriedSites.clear();
        ZVRegisterCitizenServices();
        // Set after the registration so that this recording hook is the one left in place. It only
        // adds up amounts, so stored totals are read from gStored and not from the storage unit.
        ZVGetGatherServices().mDeliver = [](ZVComplexUnit&, ZVComplexUnit&, int32_t type, int32_t amount) {
            gStored[type] += amount;
        };
        mCitizen = MakeRegistered(900, 6);
        Stats(mCitizen).mCarryAmount = 5;
        Stats(mCitizen).mLineOfSight = 2.0f;
        mTree = MakeRegistered(901, 1);
        mTree->mResourceType = kzvResourceWood;
        mTree->mIsWood = 1;
        mCentre = MakeRegistered(902, 2, 500);
        // Flag 39 marks the drop-off buildings used with land citizens; the fishing dock further
        // down carries flag 40 instead. With resource type 1 the centre takes wood, which a store
        // of type 2 refuses.
        mCentre->mClassFlags.Set(39);
        mCentre->mResourceType = 1;
        mDeer = MakeRegistered(903, 1);
        mDeer->mUnitType = 17;
        mDeer->mResourceType = 4;
    }
    void TearDown() override
    {
        // Goals stop first, while the units they point to still exist. The services are then reset
        // to empty ones, so no hook of this test is called in the next.
        for (ZVComplexUnit* u : mUnits) u->StopAllGoals();
        ReleaseOwned();
        ZVGetGatherServices() = ZVGatherServices();
        ZVGetCitizenServices() = ZVCitizenServices();
        ZVGetBuildRepairServices() = ZVBuildRepairServices();
        EconomyFixture::TearDown();
    }
    // Puts the unit on the player's list and remembers the pair, because ReleaseOwned has to queue
    // the removal with the same player.
    ZVComplexUnit* Own(ZVComplexUnit* u, uint32_t p = 1)
    {
        mPlayers[p]->AddUnit(*u, true);
        mOwned.emplace_back(p, u);
        return u;
    }
    // The owners' removal pass takes their units off again.
    void ReleaseOwned()
    {
        // A unit can already be queued, for instance a tree emptied during a run, and must not be
        // queued a second time.
        for (const auto& [p, u] : mOwned)
            if (!u->GetIsQueuedForRemoval()) mPlayers[p]->QueueUnitRemoval(*u, true);
        // Queuing alone takes nothing off; this pass does it for all players. Clearing the list
        // lets a test call ReleaseOwned itself and TearDown call it again without harm.
        for (auto& p : mPlayers) p->RemoveQueuedUnits();
        mOwned.clear();
    }
    std::vector<std::pair<uint32_t, ZVComplexUnit*>> mOwned;
    // Made for player 0. Hit points default to 0, which for an animal means dead, so a live one
    // needs them passed in.
    ZVComplexUnit* Resource(ZVUnitClass* c, float x, float y, int32_t amount, int32_t hp = 0)
    {
        ZVComplexUnit* r = Make(c, x, y, 0);
        r->mResourceAmount = amount;
        r->mHitPoints = hp;
        return r;
    }
    static void Teleport(ZVComplexUnit& u, const GE3DPoint& p) { u.SetPosition(p, true); }

    ZVUnitClass* mCitizen = nullptr;
    ZVUnitClass* mTree = nullptr;
    ZVUnitClass* mCentre = nullptr;
    ZVUnitClass* mDeer = nullptr;
};

TEST_F(Citizens, IdleCountFollowsStateChangesAndNeverGoesNegative)
{
    struct Case {
        int32_t from, to, before, after;
    } cases[] = {
        {8008, 5000, 0, 1}, // work to idle
        {5000, 4026, 1, 1}, // idle to waiting: both idle
        {4026, 8008, 1, 0}, // waiting to work
        {5000, 8008, 0, 0}, // never below 0
        {8008, 4004, 2, 2}, // work to work
    };
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        mPlayers[1]->mIdleCitizenCount = 0;
        u->SetState(c.from);
        // Set only after the starting state is entered, since that change may itself move the
        // counter. Only the second change is measured: from 5000 to 8008 with a count of 0 would
        // give -1 if it were not held at 0.
        mPlayers[1]->mIdleCitizenCount = c.before;
        u->SetState(c.to);
        EXPECT_EQ(mPlayers[1]->mIdleCitizenCount, c.after);
    }
    // A class with flag 61 is not counted.
    mCitizen->mClassFlags.Set(61);
    // Back to a working state first, so that the step to 5000 is a real change from work to idle.
    u->SetState(8008);
    mPlayers[1]->mIdleCitizenCount = 0;
    u->SetState(5000);
    EXPECT_EQ(mPlayers[1]->mIdleCitizenCount, 0);
}

TEST_F(Citizens, DyingDropsTheLoadAndFindStorageNeedsALoad)
{
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    u->mResourceAmount = 4;
    ZVUnitClass::GoToState(*u, 6000);
    EXPECT_EQ(u->mResourceAmount, 0);

    ZVComplexUnit* v = Make(mCitizen, 1, 0, 1);
    ZVComplexUnit* store = Own(Make(mCentre, 4, 0, 1));
    ZVUnitClass::GoToState(*v, 4021);
    EXPECT_EQ(v->GetCurrentGoal(), nullptr) << "nothing carried, nothing sought";
    v->mResourceAmount = 3;
    // Entering 4021 runs the search and assigns the goal itself; the two calls differ only in the
    // load. The resulting goal has a storage but no resource, as the citizen was not gathering
    // anything.
    ZVUnitClass::GoToState(*v, 4021);
    auto* g = dynamic_cast<ZVUGGather*>(v->GetCurrentGoal());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetStorage(), store);
    EXPECT_EQ(g->GetResource(), nullptr);
}

TEST_F(Citizens, DropOffSearchTakesTheNearestAcceptingBuilding)
{
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    u->mResourceAmount = 2;
    EXPECT_EQ(ZVUCBasicCitizen::FindNextWorkTarget(*u, false), nullptr) << "no storage at all";
    ZVComplexUnit* far = Own(Make(mCentre, 8, 0, 1));
    ZVComplexUnit* near = Own(Make(mCentre, 3, 0, 1));
    ZVComplexUnit* unfinished = Own(Make(mCentre, 1, 0, 1));
    // The two nearest centres are the ones that must be refused: this one at distance 1 is
    // unfinished and the one at 2 belongs to player 2. The answer is therefore the centre at 3,
    // not the one at 8.
    unfinished->mConstructionComplete = 0;
    ZVComplexUnit* enemy = Own(Make(mCentre, 2, 0, 2), 2);
    (void)enemy;
    (void)far;
    EXPECT_EQ(ZVUCBasicCitizen::FindNextWorkTarget(*u, false), near);
    // The current storage is still found with the exclusion flag when it is
    // the nearest one.
    u->AssignGoal(new ZVUGGather(nullptr, near, false, false), false, 0);
    EXPECT_EQ(ZVUCBasicCitizen::FindNextWorkTarget(*u, true), near);
    // A storage refusing the load is passed over: by its class's resource
    // type, or by the hook.
    ZVUnitClass* granary = MakeRegistered(930, 2, 500);
    granary->mClassFlags.Set(39);
    granary->mResourceType = 2;
    Own(Make(granary, 0, 1, 1));
    u->mResourceType = kzvResourceWood;
    EXPECT_EQ(ZVUCBasicCitizen::FindNextWorkTarget(*u, true), near) << "a food store takes no wood";
    // The map origin lies at tile 20, so the centre placed at x = 8 stands on tile 28. The hook
    // accepts that one alone, and the search has to pass over the nearer centre at tile 23.
    ZVGetCitizenServices().mAcceptsResource = [](const ZVComplexUnit& s, int32_t) { return s.GetTileX() == 28; };
    EXPECT_EQ(ZVUCBasicCitizen::FindNextWorkTarget(*u, true), far);
}

TEST_F(Citizens, ResourceSearchPrefersNearAndDeadAnimals)
{
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    Resource(mTree, 4, 0, 10);
    ZVComplexUnit* close = Resource(mTree, 2, 0, 10);
    ZVComplexUnit* other = Resource(mDeer, 1, 1, 10); // another type
    EXPECT_EQ(ZVUCBasicCitizen::FindResource(*u, *u, nullptr, 6, kzvResourceWood, {}, true), close);
    EXPECT_EQ(ZVUCBasicCitizen::FindResource(*u, *u, nullptr, 6, kzvResourceWood, {close}, true)->GetTileX(), 24)
        << "an excluded tree is skipped";
    EXPECT_EQ(ZVUCBasicCitizen::FindResource(*u, *u, nullptr, 1, kzvResourceWood, {}, true), nullptr)
        << "one ring reaches only the tiles beside the centre";

    // A live deer and a dead one in the same ring: the dead one is taken.
    other->mResourceAmount = 0;
    ZVComplexUnit* live = Resource(mDeer, -1, 0, 10, 20);
    // Two tiles away against one for the live deer, so being dead outweighs being nearer.
    ZVComplexUnit* dead = Resource(mDeer, 0, -2, 10, 0);
    (void)live;
    EXPECT_EQ(ZVUCBasicCitizen::FindResource(*u, *u, nullptr, 3, 4, {}, true), dead);
    // A dangerous animal only when allowed.
    mDeer->mAttack = 5;
    // The last argument is what admits animals whose class has an attack value. It counts even for
    // a carcass: this deer has 0 hit points and is still refused.
    EXPECT_FALSE(ZVUCBasicCitizen::IsMatchingResource(*dead, nullptr, 4, false));
    EXPECT_TRUE(ZVUCBasicCitizen::IsMatchingResource(*dead, nullptr, 4, true));
}

TEST_F(Citizens, MatchingRulesTable)
{
    ZVUnitClass* farm = MakeRegistered(910, 2);
    farm->mClassFlags.Set(53);
    farm->mResourceType = 5;
    ZVUnitClass* farm2 = MakeRegistered(911, 2);
    farm2->mClassFlags.Set(53);
    // The farms have different resource types, 5 and 6, and the question asks for 2, so their
    // match can only come from flag 53 on both classes.
    farm2->mResourceType = 6;
    ZVUnitClass* boar = MakeRegistered(912, 1);
    boar->mUnitType = 18;
    // The boar yields 7 and the deer 4, while the table asks for 9. Neither type fits, so the pair
    // matches only because both are animals; the tree after a deer does not.
    boar->mResourceType = 7;
    ZVComplexUnit* f1 = Make(farm, 0, 0, 1);
    ZVComplexUnit* f2 = Make(farm2, 3, 0, 1);
    ZVComplexUnit* tree = Resource(mTree, 5, 0, 5);
    ZVComplexUnit* deer = Resource(mDeer, 6, 0, 5);
    ZVComplexUnit* pig = Resource(boar, 7, 0, 5);
    struct Case {
        ZVComplexUnit* candidate;
        ZVComplexUnit* previous;
        int32_t type;
        bool match;
    } cases[] = {
        {tree, nullptr, 1, true},           // any
        {tree, nullptr, kzvResourceWood, true},
        {tree, nullptr, 4, false},
        {f2, f1, 2, true},                  // two farm-like resources
        {f2, nullptr, 2, false},            // type 2 is never matched by the type alone
        {pig, deer, 9, true},               // two animals
        {tree, deer, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.candidate->GetClass()->mId);
        EXPECT_EQ(ZVUCBasicCitizen::IsMatchingResource(*c.candidate, c.previous, c.type, true), c.match);
    }
}

TEST_F(Citizens, WorkPositionIsTheNearestFreeTileAroundTheTarget)
{
    ZVComplexUnit* u = Make(mCitizen, -3, 0, 1);
    ZVComplexUnit* tree = Resource(mTree, 0, 0, 5);
    GE3DPoint p;
    ZVUCBasicCitizen::GetWorkPosition(*u, tree->GetTileX(), tree->GetTileY(), 1, 1, p);
    // The citizen stands three tiles to the west, so the tile just west of the tree is the
    // closest. The cast cuts the returned point down to its tile.
    EXPECT_EQ(int32_t(p.GetX()), tree->GetTileX() - 1);
    EXPECT_EQ(int32_t(p.GetY()), tree->GetTileY());
    EXPECT_TRUE(ZVUCBasicCitizen::HasFreeWorkPosition(*u, *tree));
    // A simple object (no full unit) blocks its tile; so does a disguised
    // unit. The next nearest tile is taken.
    ZVComplexUnit* spy = Make(mCitizen, -1, 0, 2);
    spy->SetDisguised(1);
    ZVUCBasicCitizen::GetWorkPosition(*u, tree->GetTileX(), tree->GetTileY(), 1, 1, p);
    EXPECT_EQ(int32_t(p.GetX()), tree->GetTileX() - 1);
    // With the west tile blocked, the two diagonal tiles in the same column come next: about 2.2
    // tiles from the citizen, against 3.2 for those straight above and below the tree. Both
    // diagonals are equally far, so only the row is left open.
    EXPECT_NE(int32_t(p.GetY()), tree->GetTileY());
}

TEST_F(Citizens, BuildSiteSearchRunsFromRadiusTwoToNine)
{
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    // Refusing every tile forces the search through all its rings, and the recorded tiles show
    // which ones it visited.
    ZVGetCitizenServices().mCanPlaceBuilding = [](ZVComplexUnit&, int32_t, int32_t x, int32_t y, int32_t, int32_t,
                                                  bool) {
        gTriedSites.emplace_back(x, y);
        return false;
    };
    GE3DPoint p;
    EXPECT_FALSE(ZVUCBasicCitizen::FindBuildSite(*u, 902, p));
    ASSERT_FALSE(gTriedSites.empty());
    std::set<int32_t> radii;
    for (const auto& [x, y] : gTriedSites)
        radii.insert(std::max(std::abs(x - u->GetTileX()), std::abs(y - u->GetTileY())));
    EXPECT_EQ(*radii.begin(), 2);
    EXPECT_EQ(*radii.rbegin(), 9);
    // The larger of the two axis distances is the ring number. Least 2, greatest 9 and eight
    // different values together prove that no ring between them is skipped.
    EXPECT_EQ(radii.size(), 8u);
    // The first free ring tile is the answer.
    ZVGetCitizenServices().mCanPlaceBuilding = [](ZVComplexUnit& unit, int32_t, int32_t x, int32_t, int32_t,
                                                  int32_t, bool) { return x == unit.GetTileX() + 3; };
    ASSERT_TRUE(ZVUCBasicCitizen::FindBuildSite(*u, 902, p));
    EXPECT_EQ(int32_t(p.GetX()), u->GetTileX() + 3);
    // The class index comes from the computer player: one outside the class
    // table finds nothing instead of reading past it.
    for (int32_t bad : {-1, 2049, 100000}) EXPECT_FALSE(ZVUCBasicCitizen::FindBuildSite(*u, bad, p)) << bad;
}

TEST_F(Citizens, WaypointRule)
{
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    mCitizen->mInnerRadius = 0.5f;
    // The unchecked cast relies on kind 6 being created as a basic citizen class.
    const ZVUCBasicCitizen& c = static_cast<const ZVUCBasicCitizen&>(*mCitizen);
    // The waypoint stays three tiles off throughout. The distance is handed to the rule as an
    // argument, so the unit need not move.
    u->AddWaypoint(GE3DPoint(u->mLocation.GetX() + 3.0f, u->mLocation.GetY(), 0.0f), true);
    EXPECT_EQ(c.HasReachedWaypoint(*u, 0.04f), 1);
    EXPECT_EQ(c.HasReachedWaypoint(*u, 0.05f), 0) << "exactly 0.05 is not there yet";
    // A gatherer on its way to the waiting place takes its last point as an
    // intermediate one: within the radius on another tile is not arrived,
    // beyond the radius never.
    u->AssignGoal(new ZVUGGather(nullptr, nullptr, false, false), false, 0);
    EXPECT_EQ(c.HasReachedWaypoint(*u, 0.4f), 0);
    u->mCollisionState = 8;
    EXPECT_EQ(c.HasReachedWaypoint(*u, 10.0f), 1) << "destination occupied counts as arrived";
}

TEST_F(Citizens, TheBuildGoalSeesTheEconomysInstantBuildSwitch)
{
    // Fetched once, before the switch is set, so the later calls show that the hook reads the
    // economy each time and for the player it is given.
    const auto instant = ZVGetBuildRepairServices().mInstantBuild;
    ASSERT_NE(instant, nullptr);
    EXPECT_FALSE(instant(mPlayers[1].get()));
    gEconomy.mInstant[mPlayers[1].get()] = true;
    EXPECT_TRUE(instant(mPlayers[1].get()));
    EXPECT_FALSE(instant(mPlayers[2].get()));
}

TEST_F(Citizens, BuildingInBuildQueueGivesABuildGoal)
{
    ZVComplexUnit* u = Make(mCitizen, 0, 0, 1);
    const auto test = ZVUCBasicCitizen::GetCitizenConditionTest(4024);
    ASSERT_NE(test, nullptr);
    EXPECT_FALSE(test(u, nullptr)) << "empty queue";
    EXPECT_TRUE(ZVUCBasicCitizen::GetCitizenConditionTest(4032)(u, nullptr));
    ZVComplexUnit* site = Own(Make(mCentre, 4, 0, 1));
    site->mConstructionComplete = 0;
    u->QueueBuilding(site);
    EXPECT_FALSE(ZVUCBasicCitizen::GetCitizenConditionTest(4032)(u, nullptr));
    // The test does more than answer: when the queue holds a site it also assigns the build goal
    // and moves the citizen to the state for walking there, as the next checks show.
    EXPECT_TRUE(test(u, nullptr));
    ASSERT_NE(u->GetCurrentGoal(), nullptr);
    EXPECT_EQ(u->GetCurrentGoal()->GetType(), kzvGoalBuildRepair);
    EXPECT_EQ(u->GetStateCode(), int32_t(kzvStateMoveToRepairSite));
    EXPECT_TRUE(ZVUCBasicCitizen::GetCitizenConditionTest(5011)(u, nullptr));
}

// The gathering round of the villager's script, with walking done by
// teleporting to where the goal sends the citizen.
struct EconomyRun {
    // One value per tick, mixing both citizens, so a comparison of two runs also shows the tick at
    // which they part.
    std::vector<uint32_t> mChecksums;
    int32_t mStored = 0;
    int32_t mTreesLeft = 0;
};

class EconomyRunTest : public Citizens {
protected:
    // Lets the same round run with other classes, such as boat, shoal and dock. The type is the
    // key under which deliveries are counted, so it has to be the one the resource class yields.
    struct Kinds {
        ZVUnitClass* mWorker;
        ZVUnitClass* mResource;
        ZVUnitClass* mStore;
        int32_t mType;
    };
    EconomyRun Run(uint32_t seed, uint32_t ticks) { return Run(seed, ticks, {mCitizen, mTree, mCentre, kzvResourceWood}); }
    EconomyRun Run(uint32_t seed, uint32_t ticks, const Kinds& k)
    {
        // Seed and totals are reset here so that a second run in the same test starts from the
        // same point as the first.
        mRandom = URandom(seed);
        gStored.clear();
        ZVComplexUnit* store = Own(Make(k.mStore, -4, 0, 1));
        // Three resources of 4 each at (2, 0), (3, 1) and (4, 0), 12 in all. A worker carries 5,
        // so one resource never fills a load and the search for a new one is exercised.
        std::vector<ZVComplexUnit*> trees;
        // Nature owns the trees, as in a game: an emptied one is taken
        // away through its owner.
        for (int i = 0; i < 3; ++i) trees.push_back(Own(Resource(k.mResource, 2.0f + float(i), float(i % 2), 4), 0));
        std::vector<ZVComplexUnit*> citizens{Own(Make(k.mWorker, 0, 0, 1)), Own(Make(k.mWorker, 0, 2, 1))};
        for (ZVComplexUnit* c : citizens) {
            // Both workers start on the same resource, so it runs out under at least one of them.
            // The goal must be in place before the state is entered, as Step does nothing without
            // a gather goal.
            c->AssignGoal(new ZVUGGather(trees[0], store, true, false), false, 0);
            Enter(*c, kzvStateMoveToResource);
        }
        EconomyRun run;
        for (uint32_t t = 0; t < ticks; ++t) {
            uint32_t sum = 0;
            for (ZVComplexUnit* c : citizens) {
                // The state change and the teleport come before the update, so the class works in
                // the new state and at the new place within the same tick.
                Step(*c);
                c->GetClass()->Update(*c, 100);
                // Multiplying the running sum by 31 makes the order of the workers count, so two
                // of them swapping places changes the result. Unsigned arithmetic may wrap without
                // harm.
                sum = sum * 31u + uint32_t(c->GetTileX() * 97 + c->GetTileY()) + uint32_t(c->mResourceAmount) * 7u +
                      uint32_t(c->GetStateCode());
                if (c->GetCurrentGoal() != nullptr) sum += c->GetCurrentGoal()->GetChecksum();
            }
            run.mChecksums.push_back(sum);
        }
        run.mStored = gStored[k.mType];
        for (ZVComplexUnit* tree : trees) run.mTreesLeft += tree->mResourceAmount;
        // The world drops a removed unit's references; these units are
        // taken apart by hand.
        for (ZVComplexUnit* c : citizens) {
            c->StopAllGoals();
            c->ReleaseUnitReferences();
        }
        return run;
    }
    static void Enter(ZVComplexUnit& c, int32_t state) { ZVUnitClass::GoToState(c, state); }
    // Makes at most one state change per call. It decides where the worker goes; gathering is left
    // to Update.
    void Step(ZVComplexUnit& c)
    {
        auto* g = dynamic_cast<ZVUGGather*>(c.GetCurrentGoal());
        if (g == nullptr) return;
        // A condition the goal has no test for counts as not holding.
        const auto holds = [&](uint32_t code) {
            const auto test = g->GetConditionTest(code);
            return test != nullptr && test(&c, g);
        };
        GE3DPoint to;
        switch (c.GetStateCode()) {
        case kzvStateMoveToResource:
            // The other worker may have emptied the resource in the meantime, so this is asked
            // before a destination is taken from the goal.
            if (holds(kzvConditionResourceDepleted)) {
                Enter(c, kzvStateFindNewResource);
                break;
            }
            g->GetDestination(&c, to);
            Teleport(c, to);
            Enter(c, kzvStateGatherResource);
            break;
        case kzvStateGatherResource:
            // A full load is tested before an empty resource, so a worker who takes the last piece
            // and is full goes home rather than looking for another tree. The 5 equals the carry
            // amount of both worker classes.
            if (holds(kzvConditionResourceCapacityFilled) || c.mResourceAmount >= 5)
                Enter(c, 4021);
            else if (holds(kzvConditionResourceDepleted))
                Enter(c, kzvStateFindNewResource);
            break;
        case kzvStateNotifyWaitingCitizen: Enter(c, 4021); break;
        case kzvStateFindNewResource:
            // With nothing left to gather the worker still goes through the storage search, so a
            // partial load is not left in its hands.
            Enter(c, holds(kzvConditionNewResourceFound) ? int32_t(kzvStateMoveToResource) : 4021);
            break;
        case 4021:
            Enter(c, holds(kzvConditionStorageFound) ? int32_t(kzvStateMoveToStorage) : 5000);
            break;
        case kzvStateMoveToStorage:
            g->GetDestination(&c, to);
            Teleport(c, to);
            Enter(c, kzvStateAddResourceToStorage);
            break;
        case kzvStateAddResourceToStorage:
            // Returns to work only with empty hands and a resource to go to; otherwise the worker
            // falls idle in 5000, for which Step has no case.
            Enter(c, holds(kzvConditionNewResourceFound) && c.mResourceAmount == 0 ? int32_t(kzvStateMoveToResource)
                                                                                   : 5000);
            break;
        default: break;
        }
    }
};

TEST_F(EconomyRunTest, CitizensFellCarryAndStoreTheSameWayTwice)
{
    const EconomyRun first = Run(777, 120);
    ReleaseOwned();
    // The units have left their players by now. Taking them out of the world and emptying the list
    // keeps TearDown from touching them again, and the live count of 0 shows that the second run
    // meets nothing of the first.
    for (ZVComplexUnit* u : mUnits) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    mUnits.clear();
    EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 0u);
    const EconomyRun second = Run(777, 120);
    EXPECT_EQ(first.mChecksums, second.mChecksums);
    // Three trees of four wood: all of it is cut and carried home.
    EXPECT_EQ(first.mTreesLeft, 0);
    EXPECT_EQ(first.mStored, 12);
    EXPECT_EQ(second.mStored, 12);
}

TEST_F(EconomyRunTest, AFishingBoatFishesShoalsAndUnloadsAtTheDock)
{
    ZVUnitClass* boat = MakeRegistered(920, 22);
    Stats(boat).mCarryAmount = 5;
    Stats(boat).mLineOfSight = 2.0f;
    ZVUnitClass* shoal = MakeRegistered(921, 4);
    shoal->mResourceType = 4;
    ZVUnitClass* dock = MakeRegistered(922, 2, 500);
    dock->mClassFlags.Set(40);
    dock->mResourceType = 4;
    const EconomyRun run = Run(99, 120, {boat, shoal, dock, 4});
    EXPECT_EQ(run.mTreesLeft, 0) << "every shoal fished out";
    EXPECT_EQ(run.mStored, 12);
    // A naval citizen takes only kind-4 units: trees of the type stay.
    ZVComplexUnit* u = Make(boat, 0, 5, 1);
    ZVUnitClass* weed = MakeRegistered(923, 1);
    weed->mResourceType = 4;
    Resource(weed, 1, 5, 5);
    // The weed is one tile away, has the right type and still holds 5, so only its kind rules it
    // out. The shoals cannot be found either, as the run has emptied them.
    EXPECT_EQ(ZVUCBasicCitizen::FindResource(*u, *u, nullptr, 3, 4, {}, true), nullptr);
}

} // namespace

namespace {

// After the wood is home the villager builds a barracks through its work
// step, and the finished barracks trains five spearmen who take its rally
// order.
TEST_F(EconomyRunTest, TheVillagerBuildsABarracksThatTrainsFiveSpearmen)
{
    const EconomyRun wood = Run(777, 120);
    EXPECT_EQ(wood.mStored, 12);
    // This id ties three things together: the spearman's class, the economy's node with its
    // production time, and the item the barracks is told to make.
    constexpr int32_t kSpearmanNode = 701;
    ZVUnitClass* barracks = MakeRegistered(940, 2, 400);
    ZVUnitClass* spearman = MakeRegistered(941, 5, 50);
    spearman->mTechNodeId = kSpearmanNode;
    ZVEconomyNode node;
    node.mIsUnitItem = true;
    node.mClassId = 941;
    node.mProductionTimeMs = 500;
    gEconomy.mNodes[kSpearmanNode] = node;
    gEconomy.mCap[mPlayers[1].get()] = gEconomy.mGrownCap[mPlayers[1].get()] = 50;
    ZVComplexUnit* site = Own(Make(barracks, 6, -4, 1));
    site->mConstructionComplete = 0;
    site->mHitPoints = 1;
    ZVComplexUnit* builder = Own(Make(mCitizen, 4, -4, 1));
    builder->QueueBuilding(site);
    // Called for its effect as well: it gives the builder the build goal that the repair state
    // entered next works on. Entering that state directly skips the walk.
    ASSERT_TRUE(ZVUCBasicCitizen::GetCitizenConditionTest(4024)(builder, nullptr));
    Enter(*builder, kzvStateRepairBuilding);
    int ticks = 0;
    // The limit of 2000 ticks ends the loop if the hit points stop rising, and the check after it
    // then fails.
    for (; ticks < 2000 && site->mHitPoints < site->GetMaxHitPoints(); ++ticks) mCitizen->Update(*builder, 100);
    ASSERT_EQ(site->mHitPoints, site->GetMaxHitPoints()) << "built in " << ticks << " ticks";
    auto* build = dynamic_cast<ZVUGBuildRepair*>(builder->GetCurrentGoal());
    ASSERT_NE(build, nullptr);
    EXPECT_TRUE(build->IsRepairDone(*builder));
    EXPECT_EQ(site->mConstructionComplete, 1);

    // Five spearmen, one after the other, each sent to the rally point.
    const GE3DPoint rally(site->mLocation.GetX() + 5.0f, site->mLocation.GetY() + 5.0f, 0.0f);
    // The order goes into the queue the site keeps for units of this class, and the same queue is
    // cleared at the end of the test.
    site->AppendGoal(new ZVUGLocation(rally, true, false, false, 0.0f, false, 0, false, false, false),
                     ZVUnitClass::GetRallyQueue(*site, *spearman));
    gEconomy.mCreated.clear();
    for (int i = 0; i < 5; ++i) {
        site->mProductionItemId = kSpearmanNode;
        site->mProductionTimeLeft = 500;
        // Six updates of 100 cover the 500 of production time with one to spare. The item is set
        // again for each spearman, so each round yields one.
        for (int t = 0; t < 6; ++t) barracks->Update(*site, 100);
    }
    ASSERT_EQ(gEconomy.mCreated.size(), 5u);
    for (ZVComplexUnit* s : gEconomy.mCreated) {
        EXPECT_EQ(s->GetClass(), spearman);
        ASSERT_NE(s->GetCurrentGoal(), nullptr);
        GE3DPoint to;
        s->GetCurrentGoal()->GetTargetPoint(to);
        EXPECT_FLOAT_EQ(to.GetX(), rally.GetX());
        EXPECT_FLOAT_EQ(to.GetY(), rally.GetY());
        s->StopAllGoals();
    }
    site->ClearGoalQueue(ZVUnitClass::GetRallyQueue(*site, *spearman));
    builder->StopAllGoals();
    builder->ReleaseUnitReferences();
}

} // namespace
