#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/simulation/tests/ModelSceneFixture.h"
#include "halvenmoor/orders/tests/GoalBodyRoundTrip.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/players/ZVPlayerResources.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::map<int32_t, int32_t> gDelivered;
std::vector<ZVComplexUnit*> gTrees, gStores;
std::vector<ZVComplexUnit*>* gKnown = nullptr;

// A player whose granted powers are the ability flags given.
class Empowered : public TestPlayer, public ZVPlayerResources {
public:
    explicit Empowered(std::set<uint32_t> flags) : TestPlayer(UWideString("empowered"), 3), mFlags(std::move(flags)) {}
    bool HasAbilityFlag(uint32_t bit) const override { return mFlags.count(bit) != 0; }

private:
    std::set<uint32_t> mFlags;
};

// A behaviour script that holds the given states, each an empty record.
class ScriptStates : public ZVBehaviorStateMap {
public:
    explicit ScriptStates(std::set<int32_t> codes) : mCodes(std::move(codes)) {}
    const ZVBehaviorState* FindState(int32_t code) const override { return mCodes.count(code) != 0 ? &mRecord : nullptr; }

private:
    std::set<int32_t> mCodes;
    ZVBehaviorState mRecord;
};

class Gather : public ModelScene {
protected:
    void SetUp() override
    {
        ModelScene::SetUp();
        gDelivered.clear();
        gTrees.clear();
        gStores.clear();
        mSaved = ZVGetGatherServices();
        ZVGetGatherServices().mDeliver = [](ZVComplexUnit&, ZVComplexUnit&, int32_t type, int32_t amount) {
            gDelivered[type] += amount;
        };
        gKnown = &mUnits;
        mSavedFind = ZVGetGroupPathServices().mFindUnit;
        ZVGetGroupPathServices().mFindUnit = [](uint32_t id) -> ZVComplexUnit* {
            for (ZVComplexUnit* u : *gKnown)
                if (u->GetID() == id) return u;
            return nullptr;
        };
        mCitizen = Class(990, 6);
        mTreeClass = Class(992, 1);
        mTreeClass->mResourceType = kzvResourceWood;
        mStoreClass = Class(993, 2);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) u->ClearGoalQueue(0);
        // What a load does once its references are repaired.
        ZVUGGather::ForgetStandIns();
        ZVGetGatherServices() = mSaved;
        ZVGetGroupPathServices().mFindUnit = mSavedFind;
        gKnown = nullptr;
        ModelScene::TearDown();
    }
    ZVComplexUnit* Tree(float dx, int32_t wood)
    {
        ZVComplexUnit* t = Unit(mTreeClass, GE3DPoint(mX + dx, mY, 0.0f));
        t->mHitPoints = 0; // felled
        t->mResourceAmount = wood;
        return t;
    }
    ZVComplexUnit* Store(float dx)
    {
        ZVComplexUnit* s = Unit(mStoreClass, GE3DPoint(mX + dx, mY, 0.0f));
        s->mHitPoints = 100;
        return s;
    }
    // A farm class: a kind-2 class with the farm attribute, giving food.
    ZVUnitClass* FarmClass()
    {
        ZVUnitClass* c = Class(994, 2);
        c->mClassFlags.Resize(kzvClassFlagCount, false);
        c->mClassFlags.Set(53);
        c->mResourceType = 2;
        return c;
    }
    ZVComplexUnit* Citizen(float dx, int32_t capacity)
    {
        ZVComplexUnit* u = Unit(mCitizen, GE3DPoint(mX + dx, mY, 0.0f));
        u->GetStats()->mCarryAmount = capacity;
        return u;
    }
    // One step of the script's gathering round: walk one tile a step to the
    // target, work at the resource, unload at the storage.
    void Step(ZVComplexUnit& u, ZVUGGather& g, uint32_t& trips)
    {
        const auto enter = [&](uint32_t state) {
            u.SetState(int32_t(state));
            g.PerformState(&u);
        };
        const auto walk = [&](const ZVUnit& target) {
            const float dx = target.GetPosition3D().GetX() - u.mLocation.GetX();
            const float d = std::fabs(dx);
            if (d <= 1.0f) return true;
            u.SetPosition(GE3DPoint(u.mLocation.GetX() + (dx > 0 ? 1.0f : -1.0f), u.mLocation.GetY(), 0.0f), false);
            return false;
        };
        switch (uint32_t(u.GetStateCode())) {
        case kzvStateMoveToResource:
            if (walk(*g.GetResource())) enter(kzvStateGatherResource);
            break;
        case kzvStateGatherResource:
            g.DoWork(&u);
            if (uint32_t(u.GetStateCode()) == kzvStateNotifyWaitingCitizen) {
                g.PerformState(&u);
                enter(kzvStateMoveToStorage);
            }
            break;
        case kzvStateMoveToStorage:
            if (walk(*g.GetStorage())) {
                enter(kzvStateAddResourceToStorage);
                ++trips;
                enter(kzvStateMoveToResource);
            }
            break;
        default: enter(kzvStateMoveToResource); break;
        }
    }

    ZVGatherServices mSaved;
    ZVComplexUnit* (*mSavedFind)(uint32_t) = nullptr;
    ZVUnitClass* mCitizen = nullptr;
    ZVUnitClass* mTreeClass = nullptr;
    ZVUnitClass* mStoreClass = nullptr;
};

} // namespace

TEST_F(Gather, WoodRisesByTripsTimesCapacity)
{
    ZVComplexUnit* tree = Tree(6.0f, 95);
    ZVComplexUnit* store = Store(0.0f);
    ZVComplexUnit* u = Citizen(1.0f, 10);
    auto* goal = new ZVUGGather(tree, store, true, false);
    u->AssignGoal(goal, false, 0);
    EXPECT_EQ(goal->GetInitialState(), uint32_t(kzvStateMoveToWaitingArea));
    uint32_t trips = 0;
    for (int32_t i = 0; i < 10000 && trips < 4; ++i) Step(*u, *goal, trips);
    EXPECT_EQ(trips, 4u);
    EXPECT_EQ(gDelivered[kzvResourceWood], int32_t(trips) * 10);
    EXPECT_EQ(tree->mResourceAmount, 95 - int32_t(trips) * 10);
    EXPECT_EQ(u->mResourceAmount, 0);
    EXPECT_EQ(u->mWorkTarget.Get(), tree);
}

TEST_F(Gather, LastWoodFallsAwayFromTheCutterAndDepletionShows)
{
    ZVComplexUnit* tree = Tree(3.0f, 1);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    auto* goal = new ZVUGGather(tree, nullptr, true, false);
    u->AssignGoal(goal, false, 0);
    const ZVUnitGoal::ConditionTest depleted = goal->GetConditionTest(kzvConditionResourceDepleted);
    ASSERT_NE(depleted, nullptr);
    EXPECT_FALSE(depleted(u, goal));
    goal->DoWork(u);
    EXPECT_EQ(tree->mResourceAmount, 0);
    EXPECT_EQ(u->mResourceAmount, 1);
    // Cutter to the west of the tree: heading +x is -pi/2, plus pi/2.
    EXPECT_NEAR(tree->mHeading, 0.0f, 1e-5f);
    EXPECT_TRUE(depleted(u, goal));
}

TEST_F(Gather, DestinationSearchEndsWhenTargetsHandTheSearchBackAndForth)
{
    ZVComplexUnit* a = Tree(3.0f, 10);
    ZVComplexUnit* b = Tree(5.0f, 10);
    ZVComplexUnit* s1 = Store(-3.0f);
    ZVComplexUnit* s2 = Store(-5.0f);
    gTrees = {a, b};
    gStores = {s1, s2};
    ZVGatherServices& s = ZVGetGatherServices();
    s.mFindApproachPoint = [](const ZVComplexUnit&, const ZVUnit&, GE3DPoint&) { return false; };
    s.mFindNewResource = [](ZVComplexUnit&, const ZVUnit* near, int32_t) -> ZVUnit* {
        return near == gTrees[0] ? gTrees[1] : gTrees[0];
    };
    s.mNextStorage = [](ZVComplexUnit&, const ZVComplexUnit* storage) {
        return storage == gStores[0] ? gStores[1] : gStores[0];
    };
    ZVComplexUnit* u = Citizen(0.0f, 10);
    auto* goal = new ZVUGGather(a, s1, true, false);
    u->AssignGoal(goal, false, 0);
    u->SetState(int32_t(kzvStateMoveToResource));
    goal->PerformState(u);
    GE3DPoint p;
    goal->GetDestination(u, p);
    EXPECT_EQ(p.GetX(), float(u->GetTileX()));
    EXPECT_EQ(p.GetY(), float(u->GetTileY()));
    u->SetState(int32_t(kzvStateMoveToStorage));
    goal->PerformState(u);
    goal->GetDestination(u, p);
    EXPECT_EQ(p.GetX(), float(u->GetTileX()));
    // With a free point the first target's point is taken.
    s.mFindApproachPoint = [](const ZVComplexUnit&, const ZVUnit& t, GE3DPoint& out) {
        out = GE3DPoint(t.GetPosition3D().GetX() + 0.5f, t.GetPosition3D().GetY(), 0.0f);
        return true;
    };
    goal->GetDestination(u, p);
    EXPECT_EQ(p.GetX(), goal->GetStorage()->mLocation.GetX() + 0.5f);
    EXPECT_EQ(goal->GetActualDestination().GetX(), p.GetX());
}

TEST_F(Gather, StatesStartAndLoadsOfAnotherTypeAreDropped)
{
    ZVComplexUnit* u = Citizen(0.0f, 10);
    ZVUGGather neither(nullptr, nullptr, false, false);
    EXPECT_EQ(neither.GetInitialState(), uint32_t(kzvStateFindNewResource));
    ZVComplexUnit* store = Store(2.0f);
    ZVUGGather home(nullptr, store, false, true);
    EXPECT_EQ(home.GetInitialState(), uint32_t(kzvStateMoveToStorage));
    EXPECT_TRUE(home.GetConditionTest(kzvConditionGoalIsDropoffOnly)(u, &home));

    ZVComplexUnit* tree = Tree(3.0f, 10);
    auto* goal = new ZVUGGather(tree, store, true, false);
    u->AssignGoal(goal, false, 0);
    struct Case {
        int32_t type, amount, kept;
    } cases[] = {{2, 5, 0}, {kzvResourceWood, 5, 5}};
    for (const Case& c : cases) {
        u->mResourceType = c.type;
        u->mResourceAmount = c.amount;
        u->SetState(int32_t(kzvStateMoveToResource));
        goal->PerformState(u);
        EXPECT_EQ(u->mResourceAmount, c.kept) << c.type;
        EXPECT_TRUE(goal->IsGathering());
    }
}

TEST_F(Gather, SavedBodyRoundTripsAndALostResourceSavesNone)
{
    ZVComplexUnit* tree = Tree(3.0f, 10);
    ZVComplexUnit* store = Store(-2.0f);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    auto* goal = new ZVUGGather(tree, store, true, false);
    u->AssignGoal(goal, false, 0);
    u->SetState(int32_t(kzvStateMoveToResource));
    goal->PerformState(u);

    const auto back = RoundTripGoalBody(*goal);
    EXPECT_EQ(back->GetResource(), tree);
    EXPECT_EQ(back->GetStorage(), store);
    EXPECT_TRUE(back->IsGathering());

    // The resource dies and leaves the goal.
    goal->ReplaceUnit(tree, nullptr, false);
    std::vector<uint8_t> dead;
    ZVArchive wd = ZVArchive::Writer(dead);
    ASSERT_EQ(goal->VisitFields(wd, 2, 23), 0);
    ZVUGGather none;
    ZVArchive rd = ZVArchive::Reader(dead.data(), dead.size());
    ASSERT_EQ(none.VisitFields(rd, 2, 23), 0);
    EXPECT_EQ(none.ResolveUnitReferences(2, 23), 0);
    EXPECT_EQ(none.GetResource(), nullptr);
    EXPECT_FALSE(none.IsGathering());
    EXPECT_FALSE(none.IsWaiting());
    EXPECT_EQ(none.GetStorage(), store);

    // From 2.58 on the goal keeps its flags without the resource, as the
    // running game's goal has them.
    ASSERT_TRUE(goal->IsGathering());
    std::vector<uint8_t> alone;
    ZVArchive wa = ZVArchive::Writer(alone);
    ASSERT_EQ(goal->VisitFields(wa, 2, kzvGatherFlagsAloneMinor), 0);
    ZVUGGather kept;
    ZVArchive ra = ZVArchive::Reader(alone.data(), alone.size());
    ASSERT_EQ(kept.VisitFields(ra, 2, kzvGatherFlagsAloneMinor), 0);
    EXPECT_EQ(kept.ResolveUnitReferences(2, kzvGatherFlagsAloneMinor), 0);
    EXPECT_EQ(kept.GetResource(), nullptr);
    EXPECT_EQ(kept.IsGathering(), goal->IsGathering());
    EXPECT_EQ(kept.IsWaiting(), goal->IsWaiting());
    EXPECT_EQ(kept.GetChecksum(), goal->GetChecksum());
}

// A resource that has left the game while a gatherer's goal still holds it
// is saved as none; the goal's checksum already counts it so, so a loaded
// game sums as the unbroken one.
TEST_F(Gather, AResourceThatLeftTheGameCountsAsNoneInTheChecksumAsInTheRecord)
{
    struct ValidAccess : RTSUnit {
        using RTSUnit::SetIsValid;
    };
    ZVComplexUnit* tree = Tree(3.0f, 10);
    ZVComplexUnit* store = Store(-2.0f);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    auto* goal = new ZVUGGather(tree, store, true, false);
    u->AssignGoal(goal, false, 0);
    u->SetState(int32_t(kzvStateMoveToResource));
    goal->PerformState(u);
    const uint32_t held = goal->GetChecksum();
    void (RTSUnit::*setValid)(bool) = &ValidAccess::SetIsValid;
    (tree->*setValid)(false);
    EXPECT_NE(goal->GetChecksum(), held);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal->VisitFields(w, 2, 23), 0);
    ZVUGGather loaded;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loaded.VisitFields(r, 2, 23), 0);
    EXPECT_EQ(loaded.ResolveUnitReferences(2, 23), 0);
    EXPECT_EQ(loaded.GetResource(), nullptr);
    EXPECT_EQ(loaded.GetChecksum(), goal->GetChecksum());
    (tree->*setValid)(true);
}

// A simple resource (a tree, a mine) gone from the world while the goal
// still holds it: the goal goes on looking from where it stood, so a saved
// game keeps where that was and what it was. The loaded goal holds a
// stand-in of the same class, tile and place, invalid as the gone one is,
// and saves the same record again. Older records and damaged places give
// no stand-in.
TEST_F(Gather, AGoneSimpleResourceIsKeptAsAStandInThroughASave)
{
    struct ValidAccess : RTSUnit {
        using RTSUnit::SetIsValid;
    };
    void (RTSUnit::*setValid)(bool) = &ValidAccess::SetIsValid;
    ZVUnitClass* const registered = gUnitClassTable[size_t(mTreeClass->mId)];
    gUnitClassTable[size_t(mTreeClass->mId)] = mTreeClass;
    ZVUnit* tree = ZVUnit::Create();
    (tree->*setValid)(true);
    tree->SetID(77);
    tree->mClass = mTreeClass;
    tree->SetTilePosition(13, 9);
    tree->mPosition = GE3DPoint(13.5f, 9.5f, 0.25f);
    ZVComplexUnit* store = Store(-2.0f);
    auto* goal = new ZVUGGather(tree, store, true, false);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    u->AssignGoal(goal, false, 0);
    (tree->*setValid)(false);

    auto write = [](ZVUGGather& g, uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(g.VisitFields(w, 2, minor), 0);
        return bytes;
    };
    const std::vector<uint8_t> saved = write(*goal, 51);
    ZVUGGather loaded;
    ZVArchive r = ZVArchive::Reader(saved.data(), saved.size());
    ASSERT_EQ(loaded.VisitFields(r, 2, 51), 0);
    ASSERT_EQ(loaded.ResolveUnitReferences(2, 51), 0);
    const ZVUnit* standIn = loaded.GetResource();
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(standIn, tree);
    EXPECT_FALSE(standIn->GetIsValid());
    EXPECT_EQ(standIn->GetClass(), mTreeClass);
    EXPECT_EQ(standIn->GetID(), 77u);
    EXPECT_EQ(standIn->GetTileX(), 13);
    EXPECT_EQ(standIn->GetTileY(), 9);
    EXPECT_EQ(standIn->GetPosition3D().GetZ(), 0.25f);
    EXPECT_FALSE(loaded.IsGathering());
    EXPECT_EQ(loaded.GetChecksum(), goal->GetChecksum());
    EXPECT_EQ(write(loaded, 51), saved);

    // A second goal read in the same load that held the same resource holds
    // the same stand-in (the work of either drains what the other sees); a
    // later load makes its own.
    ZVUGGather second;
    ZVArchive r2 = ZVArchive::Reader(saved.data(), saved.size());
    ASSERT_EQ(second.VisitFields(r2, 2, 51), 0);
    ASSERT_EQ(second.ResolveUnitReferences(2, 51), 0);
    EXPECT_EQ(second.GetResource(), standIn);
    EXPECT_TRUE(standIn->GetIsQueuedForRemoval());
    ZVUGGather::ForgetStandIns();
    ZVUGGather later;
    ZVArchive r3 = ZVArchive::Reader(saved.data(), saved.size());
    ASSERT_EQ(later.VisitFields(r3, 2, 51), 0);
    ASSERT_EQ(later.ResolveUnitReferences(2, 51), 0);
    ASSERT_NE(later.GetResource(), nullptr);
    EXPECT_NE(later.GetResource(), standIn);
    EXPECT_EQ(later.GetResource()->GetID(), 77u);

    // An older record has no place; a damaged one fails the read.
    const std::vector<uint8_t> older = write(*goal, 23);
    ZVUGGather fromOlder;
    ZVArchive ro = ZVArchive::Reader(older.data(), older.size());
    ASSERT_EQ(fromOlder.VisitFields(ro, 2, 23), 0);
    ASSERT_EQ(fromOlder.ResolveUnitReferences(2, 23), 0);
    EXPECT_EQ(fromOlder.GetResource(), nullptr);
    const size_t place = saved.size() - 1 - 4 * 3; // the place, then the full-unit mark
    const size_t tileX = place - 8;
    auto damaged = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = saved;
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
        ZVUGGather g;
        ZVArchive rd = ZVArchive::Reader(bytes.data(), bytes.size());
        return g.VisitFields(rd, 2, 51);
    };
    EXPECT_NE(damaged(place, 0x7FC00000u), 0) << "a place that is not a number";
    EXPECT_NE(damaged(place + 4, 0x7F000000u), 0) << "a place far off any map";
    EXPECT_NE(damaged(tileX, 0xFFFFFFFFu), 0) << "a tile before the map";
    EXPECT_EQ(damaged(tileX, 12u), 0);
    gUnitClassTable[size_t(mTreeClass->mId)] = registered;
}

// An animal (a full unit) gone from the world while the goal still holds
// it, as remains taken off after they were eaten up: the loaded goal holds
// a full stand-in with what the gone one had (class, tile, place, the
// physical model's place, heading, hit points and amount left), invalid as
// it is, and saves the same record again. Damaged values fail the read.
TEST_F(Gather, AGoneAnimalIsKeptAsAFullStandInThroughASave)
{
    struct ValidAccess : RTSUnit {
        using RTSUnit::SetIsValid;
    };
    void (RTSUnit::*setValid)(bool) = &ValidAccess::SetIsValid;
    ZVUnitClass* animalClass = Class(991, 5);
    animalClass->mResourceType = kzvResourceFood;
    ZVUnitClass* const registered = gUnitClassTable[size_t(animalClass->mId)];
    gUnitClassTable[size_t(animalClass->mId)] = animalClass;
    ZVComplexUnit* deer = Unit(animalClass, GE3DPoint(mX + 3.0f, mY, 0.0f));
    deer->mHitPoints = 0;
    deer->mResourceAmount = 7;
    deer->mHeading = 1.25f;
    deer->SetOwner(nullptr);
    auto* goal = new ZVUGGather(deer, Store(-2.0f), true, false);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    u->AssignGoal(goal, false, 0);
    (deer->*setValid)(false);

    auto write = [](ZVUGGather& g) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(g.VisitFields(w, 2, 51), 0);
        return bytes;
    };
    const std::vector<uint8_t> saved = write(*goal);
    {
        ZVUGGather loaded;
        ZVArchive r = ZVArchive::Reader(saved.data(), saved.size());
        ASSERT_EQ(loaded.VisitFields(r, 2, 51), 0);
        ASSERT_EQ(loaded.ResolveUnitReferences(2, 51), 0);
        ZVUnit* standIn = loaded.GetResource();
        ASSERT_NE(standIn, nullptr);
        EXPECT_NE(standIn, deer);
        const ZVComplexUnit* full = standIn->GetComplexUnit();
        ASSERT_NE(full, nullptr) << "an animal's stand-in is a full unit";
        EXPECT_FALSE(full->GetIsValid());
        EXPECT_EQ(full->GetClass(), animalClass);
        EXPECT_EQ(full->GetID(), deer->GetID());
        EXPECT_EQ(full->GetTileX(), deer->GetTileX());
        EXPECT_EQ(full->GetTileY(), deer->GetTileY());
        EXPECT_EQ(full->GetTile(), nullptr) << "on no tile";
        EXPECT_EQ(full->mLocation.GetX(), deer->mLocation.GetX());
        EXPECT_EQ(full->GetPosition3D().GetX(), deer->GetPosition3D().GetX());
        EXPECT_EQ(full->mHeading, 1.25f);
        EXPECT_EQ(full->mHitPoints, 0);
        EXPECT_EQ(full->mResourceAmount, 7);
        EXPECT_EQ(loaded.GetChecksum(), goal->GetChecksum());
        EXPECT_EQ(write(loaded), saved);
    }
    // The record ends with the owner, hit points, amount, heading and the
    // physical model's place.
    const size_t location = saved.size() - 12, heading = location - 4, amount = heading - 4, hitPoints = amount - 4,
                 owner = hitPoints - 4;
    auto damaged = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = saved;
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
        ZVUGGather g;
        ZVArchive rd = ZVArchive::Reader(bytes.data(), bytes.size());
        return g.VisitFields(rd, 2, 51);
    };
    struct Row {
        const char* what;
        size_t at;
        uint32_t value;
        bool fails;
    } rows[] = {
        {"an owner past the last player", owner, 16u, true},
        {"an owner below none", owner, 0xFFFFFFFEu, true},
        {"the first player", owner, 0u, false},
        {"hit points below 0", hitPoints, 0xFFFFFFFFu, true},
        {"an amount below 0", amount, 0x80000000u, true},
        {"a heading that is not a number", heading, 0x7FC00000u, true},
        {"a place of the model far off any map", location + 4, 0x7F000000u, true},
        {"a place of the model that is not a number", location, 0xFFC00000u, true},
    };
    for (const Row& row : rows) EXPECT_EQ(damaged(row.at, row.value) != 0, row.fails) << row.what;
    // Cut short inside the full unit's part.
    ZVUGGather cut;
    ZVArchive rc = ZVArchive::Reader(saved.data(), saved.size() - 6);
    EXPECT_NE(cut.VisitFields(rc, 2, 51), 0);
    (deer->*setValid)(true);
    gUnitClassTable[size_t(animalClass->mId)] = registered;
}

// A replaced storage hands the goal on to its replacement only when that is
// of the same player and of the same sort (both of attribute 39, or both of
// 40); a replaced resource only to one of the same player.
TEST_F(Gather, AReplacedStorageHandsTheGoalOnOnlyToOneOfItsSort)
{
    TestPlayer other(UWideString("other"), 2);
    const auto flagged = [&](int32_t id, std::vector<uint32_t> flags) {
        ZVUnitClass* c = Class(id, 2);
        c->mClassFlags.Resize(kzvClassFlagCount, false);
        for (uint32_t f : flags) c->mClassFlags.Set(f);
        return c;
    };
    ZVUnitClass* site = flagged(995, {39});
    ZVUnitClass* site2 = flagged(996, {39, 12});
    ZVUnitClass* depot = flagged(997, {40});
    ZVUnitClass* plain = flagged(998, {});
    struct Case {
        const char* what;
        ZVUnitClass *from, *to;
        bool samePlayer, kept;
    } cases[] = {
        {"drop-off site to drop-off site", site, site2, true, true},
        {"attribute 40 to attribute 40", depot, depot, true, true},
        {"drop-off site to attribute 40", site, depot, true, false},
        {"drop-off site to a plain building", site, plain, true, false},
        {"to another player's drop-off site", site, site2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* tree = Tree(2.0f, 50);
        ZVComplexUnit* was = Unit(c.from, GE3DPoint(mX - 3.0f, mY, 0.0f));
        ZVComplexUnit* now = Unit(c.to, GE3DPoint(mX - 3.0f, mY, 0.0f));
        if (!c.samePlayer) now->SetOwner(&other);
        ZVComplexUnit* newTree = Tree(2.0f, 50);
        if (!c.samePlayer) newTree->SetOwner(&other);
        ZVUGGather goal(tree, was, false, false);
        goal.ReplaceUnit(was, now, false);
        EXPECT_EQ(goal.GetStorage(), c.kept ? now : nullptr);
        goal.ReplaceUnit(tree, newTree, false);
        EXPECT_EQ(goal.GetResource(), c.samePlayer ? static_cast<ZVUnit*>(newTree) : nullptr);
        now->SetOwner(mScene->GetPlayer(0));
        newTree->SetOwner(mScene->GetPlayer(0));
    }
}

TEST_F(Gather, GatheringGoesOnAlikeAfterASaveAndReloadMidWay)
{
    // Two identical rounds; in the second the goal is saved and read back
    // once the gatherer works at the tree with a part load on its second
    // trip, then both go on. Every step's state, load and place must match.
    struct Trace {
        std::vector<int32_t> states, loads;
        std::vector<float> xs;
        int32_t delivered = 0, left = 0;
        uint32_t trips = 0;
    } trace[2];
    int32_t savedAt = -1;
    for (int run = 0; run < 2; ++run) {
        ZVComplexUnit* tree = Tree(6.0f, 95);
        ZVComplexUnit* store = Store(0.0f);
        ZVComplexUnit* u = Citizen(1.0f, 10);
        auto* assigned = new ZVUGGather(tree, store, true, false);
        u->AssignGoal(assigned, false, 0);
        ZVUGGather* goal = assigned;
        std::unique_ptr<ZVUGGather> reloaded;
        const int32_t before = gDelivered[kzvResourceWood];
        Trace& t = trace[run];
        for (int32_t i = 0; i < 400; ++i) {
            if (run == 1 && reloaded == nullptr && t.trips == 1 &&
                u->GetStateCode() == int32_t(kzvStateGatherResource) && u->mResourceAmount > 0) {
                reloaded = RoundTripGoalBody(*goal);
                goal = reloaded.get();
                savedAt = i;
            }
            Step(*u, *goal, t.trips);
            t.states.push_back(u->GetStateCode());
            t.loads.push_back(u->mResourceAmount);
            t.xs.push_back(u->mLocation.GetX());
        }
        t.delivered = gDelivered[kzvResourceWood] - before;
        t.left = tree->mResourceAmount;
        u->ClearGoalQueue(0);
    }
    EXPECT_GT(trace[0].trips, 3u);
    EXPECT_EQ(trace[0].trips, trace[1].trips);
    EXPECT_EQ(trace[0].delivered, int32_t(trace[0].trips) * 10);
    EXPECT_EQ(trace[0].delivered, trace[1].delivered);
    EXPECT_EQ(trace[0].left, trace[1].left);
    EXPECT_EQ(trace[0].states, trace[1].states);
    EXPECT_EQ(trace[0].loads, trace[1].loads);
    EXPECT_EQ(trace[0].xs, trace[1].xs);
    // The save came mid-way through a load.
    ASSERT_GT(savedAt, 0);
    EXPECT_LT(trace[1].loads[size_t(savedAt) - 1], 10);
}

// A target no way leads to is given up: the condition looks at the resource
// while gathering and at the storage on the way home; a goal with neither
// (and no waiting place) never claims to be cut off.
TEST_F(Gather, ATargetNoWayLeadsToIsReportedCutOff)
{
    ZVComplexUnit* u = Citizen(0.0f, 10);
    ZVComplexUnit* tree = Tree(3.0f, 10);
    ZVComplexUnit* store = Store(-3.0f);
    gTrees = {tree};
    auto* goal = new ZVUGGather(tree, store, true, false);
    u->AssignGoal(goal, false, 0);
    const ZVUnitGoal::ConditionTest cutOff = goal->GetConditionTest(kzvConditionCannotPathToTarget);
    ASSERT_NE(cutOff, nullptr);
    // Without the reachability service every target is reachable.
    u->SetState(int32_t(kzvStateMoveToResource));
    goal->PerformState(u);
    EXPECT_FALSE(cutOff(u, goal));
    // Only the tree's tile is cut off.
    ZVGetGatherServices().mCanReach = [](const ZVComplexUnit&, int32_t x, int32_t y) {
        return !(x == gTrees[0]->GetTileX() && y == gTrees[0]->GetTileY());
    };
    EXPECT_TRUE(cutOff(u, goal));
    u->SetState(int32_t(kzvStateMoveToStorage));
    goal->PerformState(u);
    EXPECT_FALSE(cutOff(u, goal));
    ZVUGGather neither(nullptr, nullptr, false, false);
    EXPECT_FALSE(cutOff(u, &neither));
}

// A farmer whose farm is spent asks the farm-growing buildings beside it for
// a free farm of its player around them, and then looks around the spent
// farm itself: a finished one with food left is worked at, one still to
// build is built; busy and spent farms are passed over, and without such a
// farm the goal stays as it was.
TEST_F(Gather, AFarmerOfASpentFarmIsSentToAFreeFarmBesideItsBuilding)
{
    ZVUnitClass* farmClass = FarmClass();
    farmClass->mTileSize = 1;
    ZVUnitClass* grower = Class(995, 2);
    grower->mClassFlags.Resize(kzvClassFlagCount, false);
    grower->mClassFlags.Set(55);
    grower->mTileSize = 1;
    enum class Other { None, Busy, Spent, Free, Unfinished };
    struct Case {
        const char* what;
        bool building;
        Other other;
        uint32_t state;
        uint8_t goalType;
    } cases[] = {
        {"no building beside the farm", false, Other::Free, kzvStateMoveToResource, kzvGoalGather},
        {"no other farm", true, Other::None, kzvStateFindFarm, kzvGoalGather},
        {"a farm with its farmer", true, Other::Busy, kzvStateFindFarm, kzvGoalGather},
        {"a spent farm", true, Other::Spent, kzvStateFindFarm, kzvGoalGather},
        {"a free farm", true, Other::Free, kzvStateMoveToResource, kzvGoalGather},
        {"a farm still to build", true, Other::Unfinished, 8017, kzvGoalBuildRepair},
    };
    float y = mY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto place = [&](ZVUnitClass* k, float dx, float dy) {
            ZVComplexUnit* u = Unit(k, GE3DPoint(mX + dx, y + dy, 0.0f));
            k->AddToTile(*u);
            u->mConstructionComplete = 1;
            return u;
        };
        // The spent farm, its building to the east and the other farm
        // beyond, on the building's ring.
        ZVComplexUnit* spent = place(farmClass, 0.0f, 0.0f);
        spent->mResourceAmount = 0;
        if (c.building) place(grower, 1.0f, 0.0f);
        ZVComplexUnit* other = nullptr;
        if (c.other != Other::None) {
            other = place(farmClass, 2.0f, 1.0f);
            other->mResourceAmount = c.other == Other::Spent ? 0 : 50;
            if (c.other == Other::Unfinished) other->mConstructionComplete = 0;
            if (c.other == Other::Busy) gWorld.AddGatherer(other);
        }
        ZVComplexUnit* farmer = Citizen(-1.0f, 10);
        farmer->SetPosition(GE3DPoint(mX - 1.0f, y, 0.0f), false);
        farmer->AssignGoal(new ZVUGGather(spent, nullptr, true, false), false, 0);
        farmer->SetWorkTarget(spent);
        farmer->SetState(int32_t(kzvStateFindFarm));
        farmer->GetCurrentGoal()->PerformState(farmer);
        EXPECT_EQ(uint32_t(farmer->GetStateCode()), c.state);
        ASSERT_NE(farmer->GetCurrentGoal(), nullptr);
        EXPECT_EQ(farmer->GetCurrentGoal()->GetType(), c.goalType);
        const ZVComplexUnit* target = farmer->GetCurrentGoal()->GetType() == kzvGoalGather
                                          ? dynamic_cast<ZVUGGather*>(farmer->GetCurrentGoal())->GetResource()->GetComplexUnit()
                                          : farmer->GetCurrentGoal()->GetWorkTarget();
        const bool sent = c.state != kzvStateFindFarm;
        EXPECT_EQ(target, sent ? other : spent);
        if (c.other == Other::Busy) gWorld.RemoveGatherer(other);
        farmer->SetWorkTarget(nullptr);
        // Out of the next case's search.
        spent->mHitPoints = 0;
        if (other != nullptr) other->mHitPoints = 0;
        y += 3.0f;
    }
}

// What the script asks the goal about its resource: whether it is a farm,
// whether a spent one is replaced by a search near by (trees, moving and
// herd resources, or none at all), and whether the gatherer may wait where
// it stands (near the resource, beside it, with room).
TEST_F(Gather, TheGoalTellsFarmsAndResourcesToSearchAgainFromTheRest)
{
    ZVUnitClass* farmClass = FarmClass();
    ZVUnitClass* bush = Class(996, 1);
    bush->mResourceType = 2;
    ZVUnitClass* herd = Class(997, 5);
    herd->mResourceType = 2;
    herd->mUnitType = 18;
    ZVUnitClass* fish = Class(998, 4);
    fish->mResourceType = 2;
    fish->mMaxVelocity = 1.0f;
    ZVComplexUnit* u = Citizen(0.0f, 10);
    struct Case {
        const char* what;
        ZVUnitClass* resource;
        bool farm, searchAgain;
    } cases[] = {
        {"none", nullptr, false, true},          {"a tree", mTreeClass, false, true},
        {"a farm", farmClass, true, false},      {"a bush", bush, false, false},
        {"a herd animal", herd, false, true},    {"a moving resource", fish, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* r = c.resource != nullptr ? Unit(c.resource, GE3DPoint(mX + 3.0f, mY, 0.0f)) : nullptr;
        ZVUGGather goal(r, nullptr, false, false);
        EXPECT_EQ(goal.GetConditionTest(kzvConditionImAFarmer)(u, &goal), c.farm);
        EXPECT_EQ(goal.GetConditionTest(kzvConditionSearchForNewSourceOfCurrentResource)(u, &goal), c.searchAgain);
        EXPECT_TRUE(goal.GetConditionTest(kzvConditionFarmNotFound)(u, &goal));
    }

    ZVComplexUnit* tree = Tree(0.0f, 10);
    tree->SetPosition(GE3DPoint(mX + 0.5f, mY + 0.5f, 0.0f), false);
    ZVUGGather goal(tree, nullptr, false, false);
    const ZVUnitGoal::ConditionTest waitHere = goal.GetConditionTest(kzvConditionCanUseThisTileAsWaitingArea);
    struct Spot {
        const char* what;
        float dx, dy;
        bool usable;
    } spots[] = {
        {"beside the tree", 1.5f, 0.5f, true},
        {"on a corner beside it", -0.5f, -0.5f, true},
        {"two tiles off", 2.5f, 0.5f, false},
        {"on the tree's own tile", 0.5f, 0.5f, false},
    };
    for (const Spot& s : spots) {
        u->SetPosition(GE3DPoint(mX + s.dx, mY + s.dy, 0.0f), false);
        EXPECT_EQ(waitHere(u, &goal), s.usable) << s.what;
    }
    ZVUGGather none(nullptr, nullptr, false, false);
    EXPECT_FALSE(waitHere(u, &none));
}

// A farm takes one farmer: another one finds no place there until the
// first leaves, while the farmer that holds the place (sent back to the
// farm it works at) keeps it.
TEST_F(Gather, AFarmTakesOneFarmerWhoKeepsItsPlace)
{
    ZVUnitClass* farmClass = FarmClass();
    ZVComplexUnit* farm = Unit(farmClass, GE3DPoint(mX + 3.0f, mY, 0.0f));
    farm->mResourceAmount = 50;
    ZVComplexUnit* holder = Citizen(0.0f, 10);
    ZVComplexUnit* newcomer = Citizen(1.0f, 10);
    ZVUGGather goal(farm, nullptr, false, false);
    const ZVUnitGoal::ConditionTest open = goal.GetConditionTest(kzvConditionOpenPositionAvailable);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open(newcomer, &goal)) << "nobody at the farm";
    holder->SetWorkTarget(farm);
    EXPECT_TRUE(open(holder, &goal)) << "the farmer's own place";
    EXPECT_FALSE(open(newcomer, &goal)) << "the place is taken";
    holder->SetWorkTarget(nullptr);
    EXPECT_TRUE(open(newcomer, &goal)) << "the farmer left";
}

// Every place at a farm taken, a human player's farmer waits beside it for
// the place; a computer player's goes idle, to be given other work.
TEST_F(Gather, OnlyAHumanPlayersFarmerWaitsForATakenFarm)
{
    static bool computer = false;
    const ZVDropOffHooks saved = ZVGetDropOffHooks();
    ZVGetDropOffHooks().mIsComputerPlayer = [](const RTSPlayer*) { return computer; };
    ZVUnitClass* farmClass = FarmClass();
    ZVComplexUnit* farm = Unit(farmClass, GE3DPoint(mX + 3.0f, mY, 0.0f));
    farm->mResourceAmount = 50;
    ZVComplexUnit* holder = Citizen(0.0f, 10);
    holder->SetWorkTarget(farm);
    for (const bool isComputer : {false, true}) {
        SCOPED_TRACE(isComputer ? "a computer player's farmer" : "a human player's farmer");
        computer = isComputer;
        ZVComplexUnit* farmer = Citizen(1.0f, 10);
        ZVUGGather goal(farm, nullptr, false, false);
        ASSERT_FALSE(goal.IsOpenPositionAvailable(*farmer));
        farmer->SetState(int32_t(kzvStateWaitForOpenPosition));
        goal.PerformState(farmer);
        EXPECT_EQ(farmer->GetStateCode(), isComputer ? int32_t(kzvStateIdle) : int32_t(kzvStateWaitForOpenPosition));
    }
    holder->SetWorkTarget(nullptr);
    ZVGetDropOffHooks() = saved;
}

// A live hunted or herd animal is killed before it is gathered, by a
// gatherer whose script can fight: the attack goes in front and the gather
// goal waits beneath it, to go on where it stood. A dead animal, or a
// gatherer that cannot fight, walks straight to the resource.
TEST_F(Gather, ALiveAnimalIsKilledBeforeItIsGathered)
{
    const ScriptStates fights({int32_t(kzvStateMoveToWaitingArea), int32_t(kzvStateMoveToResource),
                               int32_t(kzvStatePrepareToMove), int32_t(kzvStateInitialAttackState)});
    const ScriptStates gathersOnly({int32_t(kzvStateMoveToWaitingArea), int32_t(kzvStateMoveToResource),
                                    int32_t(kzvStatePrepareToMove)});
    struct Case {
        const char* what;
        int32_t category, hitPoints;
        const ScriptStates* script;
        bool attacks;
    } cases[] = {
        {"a live hunted animal", 17, 20, &fights, true},
        {"a live herd animal", 18, 20, &fights, true},
        {"a dead hunted animal", 17, 0, &fights, false},
        {"a gatherer that cannot fight", 17, 20, &gathersOnly, false},
    };
    ZVUnitClass* animal = Class(995, 5);
    animal->mResourceType = 2;
    float y = mY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        animal->mUnitType = c.category;
        mCitizen->mBehaviourStates = c.script;
        ZVComplexUnit* prey = Unit(animal, GE3DPoint(mX + 4.0f, y, 0.0f));
        prey->mHitPoints = c.hitPoints;
        prey->mResourceAmount = 100;
        ZVComplexUnit* u = Citizen(0.0f, 10);
        u->SetPosition(GE3DPoint(mX, y, 0.0f), false);
        auto* gather = new ZVUGGather(prey, nullptr, true, false);
        u->AssignGoal(gather, false, 0);
        u->SetState(int32_t(kzvStateMoveToWaitingArea));
        gather->PerformState(u);
        const auto& goals = u->GetGoalQueue(0)->GetGoals();
        if (c.attacks) {
            EXPECT_EQ(u->GetStateCode(), int32_t(kzvStateInitialAttackState));
            const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(u->GetCurrentGoal());
            ASSERT_NE(attack, nullptr);
            EXPECT_EQ(attack->GetTarget(), prey);
            EXPECT_TRUE(attack->IsCommanded());
            ASSERT_EQ(goals.size(), 2u);
            EXPECT_EQ(goals[1], gather);
            EXPECT_EQ(gather->GetResumeState(), uint32_t(kzvStateMoveToWaitingArea));
        } else {
            EXPECT_EQ(u->GetStateCode(), int32_t(kzvStateMoveToResource));
            EXPECT_EQ(u->GetCurrentGoal(), gather);
            EXPECT_EQ(goals.size(), 1u);
        }
        u->ClearGoalQueue(0);
        y += 3.0f;
    }
    mCitizen->mBehaviourStates = nullptr;
}

// The places at a resource: as many gatherers as fit on a tile on each tile
// along its sides, one on each corner, less one for each of those tiles off
// the map (a side's tile off the map keeps the rest of its count) and for
// each unit beside it that bars the way. A unit that lets the gatherer
// through takes no place.
TEST_F(Gather, APlaceIsLostBesideTheResourceOnlyToWhatBarsTheWay)
{
    mCitizen->mInnerRadius = 0.5f; // two to a tile
    ZVUnitClass* bushClass = Class(996, 1);
    bushClass->mResourceType = 2;
    ZVUnitClass* soldier = Class(997, 5);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    const ZVMap& map = mScene->GetMap();
    const auto onMap = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && map.GetGameTileAt((unsigned long)x, (unsigned long)y) != nullptr;
    };
    struct Case {
        const char* what;
        bool atEdge; // on the first column of its row, else inland
        ZVUnitClass* beside;
        int32_t places;
    } cases[] = {
        {"on open ground", false, nullptr, 12},
        {"a building on one side", false, mStoreClass, 11},
        {"a soldier on one side", false, soldier, 12},
        {"on the map's first column", true, nullptr, -1},
    };
    float y = mY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t x = int32_t(mX) + 6;
        int32_t expected = c.places;
        if (c.atEdge) {
            const int32_t row = int32_t(y);
            for (x = 0; x < 1000 && !onMap(x, row); ++x) {
            }
            // The west side's tile is off the map, and whatever else of the
            // ring the map's edge leaves out: each costs one place.
            ASSERT_FALSE(onMap(x - 1, row));
            expected = 12;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if ((dx != 0 || dy != 0) && !onMap(x + dx, row + dy)) --expected;
            ASSERT_LT(expected, 12);
        }
        ZVComplexUnit* bush = Unit(bushClass, GE3DPoint(float(x), y, 0.0f));
        bushClass->AddToTile(*bush);
        ASSERT_EQ(bush->GetTileX(), x);
        bush->mResourceAmount = 100;
        if (c.beside != nullptr) {
            ZVComplexUnit* b = Unit(c.beside, GE3DPoint(float(x) + 1.0f, y, 0.0f));
            b->mHitPoints = 10;
            c.beside->AddToTile(*b);
        }
        ZVUGGather goal(bush, nullptr, false, false);
        int32_t taken = 0;
        for (; taken < 40 && goal.IsOpenPositionAvailable(*u); ++taken) gWorld.AddGatherer(bush);
        EXPECT_EQ(taken, expected);
        for (int32_t i = 0; i < taken; ++i) gWorld.RemoveGatherer(bush);
        y += 4.0f;
    }
}

// The activity code the goal leaves on the gatherer, state by state: at
// work 6; waiting for a place 4 when it comes walking (one already standing,
// animation 7, keeps its code); and 0 on the way to the resource, to the
// storage or to the choice between the resource and its waiting place.
TEST_F(Gather, EachLegSetsTheGatherersActivityCode)
{
    ZVComplexUnit* tree = Tree(3.0f, 50);
    ZVComplexUnit* store = Store(-3.0f);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    auto* goal = new ZVUGGather(tree, store, false, false);
    u->AssignGoal(goal, false, 0);
    constexpr int32_t kWalking = 4, kStanding = 7;
    const struct {
        uint32_t state;
        int32_t animation, before, after;
    } steps[] = {
        {kzvStateGatherResource, kWalking, 0, 6},      {kzvStateMoveToStorage, kWalking, 6, 0},
        {kzvStateWaitForOpenPosition, kWalking, 0, 4}, {kzvStateMoveToResource, kWalking, 4, 0},
        {kzvStateWaitForOpenPosition, kStanding, 0, 0}, {kzvStateGatherResource, kWalking, 0, 6},
        {kzvStateMoveToWaitingArea, kWalking, 6, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.state);
        u->mActivityCode = s.before;
        u->mAnimation = s.animation;
        u->SetState(int32_t(s.state));
        goal->PerformState(u);
        EXPECT_EQ(u->mActivityCode, s.after);
    }
}

// Starting work: the animation follows the resource (a carcass by whether
// the animal still lives, food by farm or not, wood, the minerals; other
// types keep the animation), a land gatherer turns to the resource, and the
// goal's retries start again. A naval gatherer casts its nets (animation
// 11) and keeps its heading.
TEST_F(Gather, StartingWorkPlaysTheResourcesAnimationAndFacesIt)
{
    ZVUnitClass* carcass = Class(995, 5);
    carcass->mResourceType = 2;
    ZVUnitClass* bush = Class(996, 1);
    bush->mResourceType = 2;
    ZVUnitClass* mine = Class(997, 1);
    ZVUnitClass* odd = Class(998, 1);
    odd->mResourceType = 7;
    ZVUnitClass* boat = Class(999, 22);
    constexpr int32_t kBefore = 4;
    struct Case {
        const char* what;
        ZVUnitClass* resource;
        int32_t type, hitPoints;
        ZVUnitClass* gatherer;
        int32_t animation;
        bool faces;
    } cases[] = {
        {"a dead animal", carcass, 2, 0, mCitizen, 10, true},
        {"an animal still living", carcass, 2, 5, mCitizen, 11, true},
        {"a bush", bush, 2, 0, mCitizen, 10, true},
        {"a farm", FarmClass(), 2, 100, mCitizen, 6, true},
        {"a tree", mTreeClass, 3, 0, mCitizen, 3, true},
        {"stone", mine, 4, 0, mCitizen, 9, true},
        {"gold", mine, 5, 0, mCitizen, 9, true},
        {"iron", mine, 6, 0, mCitizen, 9, true},
        {"another type", odd, 7, 0, mCitizen, kBefore, true},
        {"fish for a boat", bush, 2, 0, boat, 11, false},
    };
    float y = mY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.resource == mine) mine->mResourceType = c.type;
        // The resource due north of the gatherer, which looks east.
        ZVComplexUnit* r = Unit(c.resource, GE3DPoint(mX, y + 3.0f, 0.0f));
        r->mHitPoints = c.hitPoints;
        r->mResourceAmount = 50;
        ZVComplexUnit* u = Unit(c.gatherer, GE3DPoint(mX, y, 0.0f), -1.5707964f);
        auto* goal = new ZVUGGather(r, nullptr, false, false);
        u->AssignGoal(goal, false, 0);
        goal->SetRetryCount(3);
        u->mAnimation = u->mAnimationRecordKind = kBefore;
        u->SetState(int32_t(kzvStateGatherResource));
        goal->PerformState(u);
        EXPECT_EQ(u->mAnimation, c.animation);
        EXPECT_EQ(u->mResourceType, c.type);
        EXPECT_EQ(goal->GetRetryCount(), 0u);
        EXPECT_NEAR(u->mOrientation.GetYaw(), c.faces ? 0.0f : -1.5707964f, 1e-4f);
        u->ClearGoalQueue(0);
        y += 6.0f;
    }
}

// The world's delay count holds a resource back: each work step only
// lowers it, and the gatherer takes from the resource again once it is 0.
TEST_F(Gather, AResourceHeldBackByTheWorldGivesNothingUntilItsDelayIsOver)
{
    ZVComplexUnit* tree = Tree(1.0f, 20);
    ZVComplexUnit* u = Citizen(0.0f, 10);
    auto* goal = new ZVUGGather(tree, nullptr, false, false);
    u->AssignGoal(goal, false, 0);
    gWorld.SetRubbleAmount(tree, 2);
    for (int32_t expected : {1, 0}) {
        goal->DoWork(u);
        EXPECT_EQ(gWorld.GetRubbleAmount(tree), expected);
        EXPECT_EQ(tree->mResourceAmount, 20);
        EXPECT_EQ(u->mResourceAmount, 0);
    }
    goal->DoWork(u);
    EXPECT_EQ(tree->mResourceAmount, 19);
    EXPECT_EQ(u->mResourceAmount, 1);
    u->SetGatherPlace(nullptr);
}

// The pause between two units taken: |the rules' factor for the carried
// type × the stats' rate for the resource's gather class|, rounded half up,
// started by each work step; a gatherer without a rate takes a unit every
// step.
TEST_F(Gather, EachWorkStepPausesTheGathererByItsGatherRate)
{
    ZVGetMiningServices().mTimeFactor = [](int32_t type) { return type == kzvResourceWood ? -1.5f : 1.0f; };
    struct Case {
        const char* what;
        int32_t woodRate, pause;
    } cases[] = {{"no rate", 0, 0}, {"a rate", 301, 452}, {"a negative rate", -2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* tree = Tree(1.0f, 20);
        ZVComplexUnit* u = Citizen(0.0f, 10);
        u->GetStats()->mResourceValues[0] = c.woodRate; // wood's gather class
        auto* goal = new ZVUGGather(tree, nullptr, false, false);
        u->AssignGoal(goal, false, 0);
        u->mCombat.mWorkPauseTimer = 0;
        goal->DoWork(u);
        EXPECT_EQ(u->mCombat.mWorkPauseTimer, c.pause);
        EXPECT_EQ(u->mResourceAmount, 1);
        u->ClearGoalQueue(0);
        u->SetGatherPlace(nullptr);
    }
    ZVGetMiningServices().mTimeFactor = nullptr;
}

// Under the gathering power (power 64) the gatherers at a resource beyond
// the base count drain it faster, by 1 to 4 more a unit taken as the excess
// passes the power's thresholds; power 48 brings its own base count and
// thresholds. Trees are spared, and without the power nothing more goes.
TEST_F(Gather, TheGatheringPowerDrainsACrowdedResourceFaster)
{
    std::vector<ZVTableRecord> powers(65 - 38, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    const auto power = [&](int32_t id, int32_t base, float t1, float t2, float t3) {
        ZVTableRecord& r = powers[size_t(id - 38)];
        r.SetInt(4, id);
        r.SetInt(24, base);
        r.SetFloat(36, t1);
        r.SetFloat(40, t2);
        r.SetFloat(44, t3);
    };
    power(64, 99, 1.0f, 1.6f, 2.4f); // thresholds 1, 2, 2
    power(48, 4, 0.4f, 1.0f, 1.0f);  // base 4, thresholds 0, 1, 1
    ZVGetTable(34)->Assign(powers);
    ZVGetGatherServices().mGatheringPowerBaseCount = 2;
    ZVUnitClass* bushClass = Class(996, 1);
    bushClass->mResourceType = 2;
    Empowered plain({}), gathering({26}), both({26, 10});
    struct Case {
        const char* what;
        Empowered* owner;
        bool tree;
        int32_t others, lost;
    } cases[] = {
        // n gatherers at it (the others and this one), e = n - base.
        {"without the power", &plain, false, 9, 1},
        {"at the base count", &gathering, false, 1, 1},          // e = 0
        {"within the first threshold", &gathering, false, 2, 2}, // e = 1
        {"within the second", &gathering, false, 3, 3},          // e = 2
        {"at the second's end", &gathering, false, 4, 3},        // e = 3
        {"within the third", &gathering, false, 5, 4},           // e = 4
        {"past all three", &gathering, false, 7, 5},             // e = 6
        {"a tree", &gathering, true, 7, 1},
        {"power 48's base", &both, false, 3, 1},       // e = 0
        {"power 48's thresholds", &both, false, 4, 3}, // e = 1, past 0
        {"beyond them", &both, false, 6, 5},           // e = 3, past 0 + 1 + 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* r = c.tree ? Tree(1.0f, 100) : Unit(bushClass, GE3DPoint(mX + 1.0f, mY, 0.0f));
        r->mResourceAmount = 100;
        r->mHitPoints = 0;
        ZVComplexUnit* u = Citizen(0.0f, 10);
        u->SetOwner(c.owner);
        for (int32_t i = 0; i < c.others; ++i) gWorld.AddGatherer(r);
        auto* goal = new ZVUGGather(r, nullptr, false, false);
        u->AssignGoal(goal, false, 0);
        u->SetGatherPlace(r); // as the walk there took it
        goal->DoWork(u);
        EXPECT_EQ(100 - r->mResourceAmount, c.lost);
        EXPECT_EQ(u->mResourceAmount, 1);
        u->ClearGoalQueue(0);
        u->SetGatherPlace(nullptr);
        for (int32_t i = 0; i < c.others; ++i) gWorld.RemoveGatherer(r);
        u->SetOwner(mScene->GetPlayer(0));
    }
    ZVGetGatherServices().mGatheringPowerBaseCount = 0;
    ZVGetTable(34)->Assign({});
}
