// The transport load goal: the command list made unique, boarding within
// the loading distance, loading and unloading three units, the conditions
// the behaviour script asks, a flying transport hovering too high, a
// replaced passenger, and the saved body (with oversized counts refused).

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/tests/GoalBodyRoundTrip.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

// The units that the id lookup installed in SetUp can find. A test makes a unit count as missing
// after a load by leaving it out of this list.
std::vector<ZVComplexUnit*> gFindable;
// One entry per sound played, holding the id of the unit passed to the player and the sound index,
// in playing order.
std::vector<std::pair<uint32_t, uint32_t>> gSounds;

// Supplies a ship class with room for three and a soldier class, and replaces the goal's sound
// player and the unit lookup with ones that work on the two globals above. Both hooks outlive a
// single test unless reset, so TearDown undoes them and empties the lookup list, whose pointers
// would otherwise outlast the units.
class LoadGoal : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mShip = MakeClass(970, 18);
        // The flags are sized before one is set, so that the index given to Set lies within the
        // array.
        mShip->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mShip->mCategoryFlags.Set(8);
        mShip->mBoardingReach = 2.0f;
        mShip->mGarrisonCapacity = 3;
        mSoldier = MakeClass(971, 5);
        mSoldier->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mSoldier->mCategoryFlags.Set(11);
        gSounds.clear();
        ZVUGLoadContainer::SetSoundPlayer(
            [](ZVComplexUnit& u, uint32_t index) { gSounds.emplace_back(u.GetID(), index); });
        ZVGetGroupPathServices().mFindUnit = [](uint32_t id) -> ZVComplexUnit* {
            for (ZVComplexUnit* u : gFindable)
                if (u->GetID() == id) return u;
            return nullptr;
        };
    }
    void TearDown() override
    {
        ZVUGLoadContainer::SetSoundPlayer(nullptr);
        ZVResetGroupPathServices();
        gFindable.clear();
        for (ZVComplexUnit* u : mUnits)
            while (!u->mCargo.empty()) u->RemoveCargo(u->mCargo.back());
        EconomyFixture::TearDown();
    }
    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

} // namespace

TEST_F(LoadGoal, ATransportLoadsThreeUnitsListedOnceAndUnloadsThemInRange)
{
    ZVComplexUnit* ship = Make(mShip, 10, 10, 1);
    ZVComplexUnit* a = Make(mSoldier, 11, 10, 1);
    ZVComplexUnit* b = Make(mSoldier, 10, 11, 1);
    ZVComplexUnit* c = Make(mSoldier, 9, 10, 1);
    // Five entries name three different units. A soldier of this class takes one point, so the
    // pending load is 3 and exactly fills the ship's capacity of 3.
    ZVUGLoadTransport goal(ship, {c, a, b, a, c}, true);
    ASSERT_EQ(goal.GetLoadableUnits().size(), 3u) << "each unit is listed once";
    EXPECT_EQ(goal.GetPendingLoad(), 3);
    // Loading radius 2 plus half the soldier's size, squared and rounded up.
    const float r = 2.0f + 0.5f * mSoldier->GetRadius();
    EXPECT_FLOAT_EQ(goal.GetMinLoadingDistanceSquared(), std::ceil(r * r));
    EXPECT_EQ(goal.GetContainerRendezvous().x, ship->GetTileX());
    EXPECT_TRUE(goal.GetConditionTest(12000)(a, &goal));
    EXPECT_TRUE(goal.GetConditionTest(12013)(a, &goal)) << "more to pick up";

    // Walks its own list of units, not the goal's, because boarding removes a unit from
    // GetLoadableUnits while the loop runs.
    for (ZVComplexUnit* u : {a, b, c}) {
        EXPECT_TRUE(goal.IsContainerInRange(u));
        u->SetState(int32_t(kzvStateLoadIntoContainer));
        // PerformState acts on the state the unit is in, so SetState has to come first here and in
        // the tests below.
        goal.PerformState(u);
        EXPECT_TRUE(goal.HasLoaded(u));
        EXPECT_TRUE(goal.GetConditionTest(12007)(u, &goal));
    }
    EXPECT_EQ(ship->mCargo.size(), 3u);
    EXPECT_TRUE(goal.GetLoadableUnits().empty());
    EXPECT_EQ(goal.GetFreeCapacity(), 0);
    EXPECT_EQ(goal.GetUsedCapacity(), 3);
    EXPECT_TRUE(goal.GetConditionTest(12003)(ship, &goal)) << "full";
    EXPECT_TRUE(goal.GetConditionTest(12006)(ship, &goal)) << "no more to pick up";
    EXPECT_EQ(gSounds.size(), 3u);

    // The unloading point lies two tiles from the ship, near enough to unload without moving; the
    // range is asserted first because unloading out of range would make the checks below
    // meaningless.
    ZVUGUnloadTransport unload(ship, ship->GetTileX() + 2, ship->GetTileY(), true);
    ASSERT_TRUE(unload.IsContainerInRange());
    ship->SetState(int32_t(kzvStateUnloadTransport));
    unload.PerformState(ship);
    EXPECT_TRUE(ship->mCargo.empty());
    for (ZVComplexUnit* u : {a, b, c}) EXPECT_NE(u->GetTile(), nullptr) << "back on the map";
}

TEST_F(LoadGoal, OnlyListedUnitsWithinTheLoadingDistanceBoard)
{
    ZVComplexUnit* ship = Make(mShip, 10, 10, 1);
    ZVComplexUnit* far = Make(mSoldier, 16, 10, 1);
    ZVComplexUnit* stranger = Make(mSoldier, 11, 10, 1);
    ZVUGLoadTransport goal(ship, {far}, true);
    // The two units fail for different reasons: one is listed but six tiles away, the other stands
    // next to the ship but is not on the list. Boarding needs both conditions.
    for (ZVComplexUnit* u : {far, stranger}) {
        EXPECT_FALSE(goal.CanLoadNow(u));
        EXPECT_FALSE(goal.IsContainerInRange(u));
        u->SetState(int32_t(kzvStateLoadIntoContainer));
        goal.PerformState(u);
    }
    EXPECT_TRUE(ship->mCargo.empty());
    EXPECT_FALSE(goal.IsContainerInRange(ship)) << "the container never boards itself";
    EXPECT_TRUE(goal.GetConditionTest(12012)(far, &goal)) << "not yet at the meeting tile";

    // Giving up takes the unit off the list.
    far->SetState(int32_t(kzvStateCannotReachContainer));
    goal.PerformState(far);
    EXPECT_TRUE(goal.GetLoadableUnits().empty());
    ship->mHitPoints = 0;
    EXPECT_TRUE(goal.GetConditionTest(12004)(far, &goal)) << "a dead container";
}

TEST_F(LoadGoal, AFlyingTransportHoveringHighAboveTheUnitIsNotInRange)
{
    mShip->mMovementDomain = kzvDomainAir;
    // The soldier is one tile away on the map, so the height of 1.5 is what rules boarding out. At
    // 1.0 the same pair is in range, which puts the limit somewhere from 1.0 up to, but not
    // including, 1.5.
    ZVComplexUnit* helicopter = Make(mShip, 10, 10, 1, 1.5f);
    ZVComplexUnit* a = Make(mSoldier, 11, 10, 1);
    ZVUGLoadTransport goal(helicopter, {a}, true);
    EXPECT_FALSE(goal.IsContainerInRange(a));
    // Changes a copy of the whole transformation and assigns it back, so that x and y stay as they
    // were and height is the one difference.
    GETransformation t = helicopter->mLocation;
    t.SetZ(1.0f);
    helicopter->mLocation = t;
    EXPECT_TRUE(goal.IsContainerInRange(a));
}

TEST_F(LoadGoal, AReplacedPassengerIsSwappedForOneOfTheSameOwnerOnly)
{
    ZVComplexUnit* ship = Make(mShip, 10, 10, 1);
    ZVComplexUnit* a = Make(mSoldier, 11, 10, 1);
    ZVComplexUnit* same = Make(mSoldier, 12, 10, 1);
    ZVComplexUnit* foreign = Make(mSoldier, 12, 11, 2);
    ZVUGLoadTransport goal(ship, {a}, true);
    goal.ReplaceUnit(a, same, true);
    ASSERT_EQ(goal.GetLoadableUnits().size(), 1u);
    EXPECT_EQ(goal.GetLoadableUnits().front(), same);
    // The new unit belongs to player 2, the old one to player 1. The old unit leaves the list and
    // nothing takes its place, so the list ends up empty.
    goal.ReplaceUnit(same, foreign, true);
    EXPECT_TRUE(goal.GetLoadableUnits().empty());
}

TEST_F(LoadGoal, TheSavedBodyKeepsContainerListOrderDistanceAndTiles)
{
    ZVComplexUnit* ship = Make(mShip, 10, 10, 1);
    ZVComplexUnit* a = Make(mSoldier, 11, 10, 1);
    ZVComplexUnit* b = Make(mSoldier, 14, 10, 1);
    gFindable = {ship, a, b};
    ZVUGLoadTransport goal(ship, {b, a}, true);
    GE3DPoint p;
    // Keeps the point the goal gives to b, to compare with the target point of the goal that is
    // read back.
    goal.GetDestination(b, p);
    const auto back = RoundTripGoalBody(goal);
    EXPECT_EQ(back->GetContainer(), ship);
    ASSERT_EQ(back->GetLoadableUnits().size(), 2u);
    // Compares with the goal's own list and not with the order given to the constructor, so the
    // test holds whatever order the goal chose, as long as saving keeps it.
    EXPECT_EQ(back->GetLoadableUnits()[0], goal.GetLoadableUnits()[0]);
    EXPECT_EQ(back->GetLoadableUnits()[1], goal.GetLoadableUnits()[1]);
    EXPECT_EQ(back->GetMinLoadingDistanceSquared(), goal.GetMinLoadingDistanceSquared());
    EXPECT_EQ(back->GetLoadableUnitRendezvous(), goal.GetLoadableUnitRendezvous());
    GE3DPoint q;
    back->GetTargetPoint(q);
    EXPECT_EQ(q.GetX(), p.GetX());
    EXPECT_EQ(q.GetY(), p.GetY());

    // A missing container resolves with result 3; missing units are skipped.
    gFindable = {a};
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.VisitFields(w, 2, 23), 0);
    ZVUGLoadTransport lost;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(lost.VisitFields(r, 2, 23), 0);
    EXPECT_EQ(lost.ResolveUnitReferences(2, 23), 3);
    EXPECT_EQ(lost.GetContainer(), nullptr);
    EXPECT_EQ(lost.GetLoadableUnits().size(), 1u);
}

TEST_F(LoadGoal, SavedUnitCountsBeyondTheBytesLeftFailCleanly)
{
    ZVComplexUnit* ship = Make(mShip, 10, 10, 1);
    ZVUGLoadTransport goal(ship, {}, true);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(goal.VisitFields(w, 2, 23), 0);
    // The count follows the goal base and the container id.
    const size_t countAt = bytes.size() - (4 + 4 + 3 * 4 + 4 * 4);
    // Five ids of 4 bytes take 20 of the 32 bytes left, so the ids can be read but the fields
    // after them run short. The larger counts exceed the bytes left outright, and the last two
    // would also wrap if multiplied by 4 in 32 bits.
    for (const uint32_t count : {5u, 1000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> bad = bytes;
        // Writes the count with its lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00.
        for (int i = 0; i < 4; ++i) bad[countAt + size_t(i)] = uint8_t(count >> (8 * i));
        ZVUGLoadTransport back;
        ZVArchive r = ZVArchive::Reader(bad.data(), bad.size());
        EXPECT_NE(back.VisitFields(r, 2, 23), 0) << count;
        // A refused count must not have grown the id list either; up to five is allowed because
        // that many ids really can be read before the failure.
        EXPECT_LE(back.GetSavedUnitIds().size(), 5u);
    }
}

TEST_F(LoadGoal, LoadingGoesOnAlikeAfterASaveAndReloadMidWay)
{
    // Two identical harbours; in the second the goal is saved and read back
    // after the first passenger boarded, then both go on boarding.
    std::vector<uint32_t> cargo[2];
    std::vector<uint32_t> checksums[2];
    for (int run = 0; run < 2; ++run) {
        const float x = run == 0 ? 6.0f : 20.0f;
        ZVComplexUnit* ship = Make(mShip, x, 10, 1);
        ZVComplexUnit* a = Make(mSoldier, x + 1, 10, 1);
        ZVComplexUnit* b = Make(mSoldier, x, 11, 1);
        ZVComplexUnit* c = Make(mSoldier, x - 1, 10, 1);
        // Replaced on each run, so that the reload in the second run resolves its ids to the
        // second harbour's units.
        gFindable = {ship, a, b, c};
        auto goal = std::make_unique<ZVUGLoadTransport>(ship, std::vector<ZVComplexUnit*>{a, b, c}, true);
        // A copy, because the goal's list shrinks with each boarding and the goal object itself is
        // replaced in the second run.
        const std::vector<ZVComplexUnit*> order = goal->GetLoadableUnits();
        for (size_t i = 0; i < order.size(); ++i) {
            if (i == 1 && run == 1) goal = RoundTripGoalBody(*goal);
            // Taken after the possible reload and before boarding, so at step 1 the second run's
            // sum comes from the restored goal.
            checksums[run].push_back(goal->GetChecksum());
            order[i]->SetState(int32_t(kzvStateLoadIntoContainer));
            goal->PerformState(order[i]);
        }
        // Ids are stored relative to the ship. Both runs create their units in the same order,
        // which makes the cargo lists comparable although the ids differ.
        for (const ZVComplexUnit* u : ship->mCargo) cargo[run].push_back(u->GetID() - ship->GetID());
        EXPECT_TRUE(goal->GetLoadableUnits().empty());
    }
    EXPECT_EQ(cargo[0].size(), 3u);
    EXPECT_EQ(cargo[0], cargo[1]);
    ASSERT_EQ(checksums[0].size(), checksums[1].size());
    // The harbours differ only in place and ids: the sums differ by the same
    // amount at every step.
    for (size_t i = 0; i < checksums[0].size(); ++i)
        EXPECT_EQ(checksums[0][i] - checksums[1][i], checksums[0][0] - checksums[1][0]) << i;
}

// A garrison fills while its cost is not met: each unit that may garrison
// pays its class's cost within the loading distance and leaves the game,
// with the garrison sound; a full garrison sends the next one idle, while
// a dead unit counts as taken. The conditions follow the points.
TEST_F(LoadGoal, AGarrisonFillsUpToItsCostAndSendsTheRestIdle)
{
    ZVUnitClass* fortClass = MakeClass(973, 2);
    // Capacity 6, a cost of 4 further down and 2 points per soldier are chosen so that two
    // soldiers meet the cost while room for a third remains. Complete and full can then be told
    // apart.
    fortClass->mGarrisonCapacity = 6;
    fortClass->mTileSize = 2;
    mSoldier->mOccupancy = 2;
    mSoldier->mCanBoardCategory1Buildings = 1;
    ZVComplexUnit* fort = Make(fortClass, 10, 10, 1);
    std::vector<ZVComplexUnit*> soldiers;
    // The y values run 9, 10, 11, 9, so the fourth soldier shares the first one's place. Going by
    // these coordinates the squared distance to the fort is at most 2, well below the limit of
    // 5.76, whereas the unit at x = 16 is at 36.
    for (int32_t i = 0; i < 4; ++i) soldiers.push_back(Make(mSoldier, 11, 9 + i % 3, 1));
    ZVComplexUnit* far = Make(mSoldier, 16, 10, 1);

    ZVUGLoadGarrison command(fort, {soldiers[2], soldiers[0], soldiers[0], soldiers[1], soldiers[3], far}, true);
    EXPECT_EQ(command.GetLoadableUnits().size(), 5u) << "each unit is listed once";
    EXPECT_FLOAT_EQ(command.GetMinLoadingDistanceSquared(), 2.4f * 2.4f) << "footprint 2 x 1.2, squared";
    EXPECT_EQ(command.GetContainerRendezvous(), (ZVUGLoadContainer::Tile{fort->GetTileX(), fort->GetTileY()}));
    EXPECT_EQ(command.GetLoadableUnitRendezvous(), command.GetContainerRendezvous());
    EXPECT_FALSE(command.IsGarrisonValid()) << "an owner without a tech tree has no garrison to fill";

    // Takes the unit list, both tiles and the distance from the first goal, but is given its cost
    // of 4 directly and counts as valid without a tech tree. The rest of the test uses this goal.
    ZVUGLoadGarrison goal(fort, command.GetLoadableUnits(), command.GetContainerRendezvous(),
                          command.GetLoadableUnitRendezvous(), command.GetMinLoadingDistanceSquared(), true, 0, 4, true);
    EXPECT_TRUE(goal.GetConditionTest(12010)(soldiers[0], &goal));
    EXPECT_TRUE(goal.GetConditionTest(12000)(soldiers[0], &goal)) << "both type codes";
    EXPECT_FALSE(goal.GetConditionTest(12002)(far, &goal)) << "beyond the loading distance";
    EXPECT_FALSE(goal.GetConditionTest(12009)(fort, &goal));
    // Pending load is what the cost still lacks, not what the listed units would take: five units
    // at 2 points would make 10.
    EXPECT_EQ(goal.GetPendingLoad(), 4);
    for (int32_t i = 0; i < 2; ++i) {
        ZVComplexUnit* u = soldiers[size_t(i)];
        SCOPED_TRACE(i);
        EXPECT_TRUE(goal.GetConditionTest(12002)(u, &goal));
        u->SetState(int32_t(kzvStateLoadIntoContainer));
        goal.PerformState(u);
        EXPECT_FALSE(goal.IsListed(u));
        EXPECT_LE(u->mHitPoints, 0) << "the garrisoned unit leaves the game";
        EXPECT_EQ(fort->mGarrisonPoints, 2 * (i + 1));
    }
    EXPECT_EQ(gSounds, (std::vector<std::pair<uint32_t, uint32_t>>{{fort->GetID(), 134}, {fort->GetID(), 134}}));
    EXPECT_TRUE(goal.GetConditionTest(12009)(fort, &goal)) << "cost 4 met";
    EXPECT_EQ(goal.GetPendingLoad(), 0);
    // Free capacity is measured against the fort's 6 points, 6 - 4 = 2, while the pending load
    // above is measured against the cost of 4.
    EXPECT_EQ(goal.GetFreeCapacity(), 2);
    EXPECT_FALSE(goal.GetConditionTest(12003)(fort, &goal)) << "the shared table: two points still free";
    EXPECT_TRUE(goal.GetConditionTest(12008)(fort, &goal)) << "nothing pending";
    // Complete: the next living unit goes idle and stays.
    ZVComplexUnit* next = soldiers[2];
    next->SetState(int32_t(kzvStateLoadIntoContainer));
    // Its 2 points would still fit, since 4 + 2 = 6, so the refusal comes from the cost being met
    // and not from lack of room.
    EXPECT_FALSE(goal.LoadUnit(next));
    EXPECT_EQ(next->GetStateCode(), int32_t(kzvStateIdle));
    EXPECT_GT(next->mHitPoints, 0);
    EXPECT_EQ(fort->mGarrisonPoints, 4);
    // A dead one counts as taken, sound and all, and pays nothing.
    soldiers[3]->mHitPoints = 0;
    // The cost is already met, yet the result is true: being dead is decided ahead of the
    // completeness that turned the living unit away.
    EXPECT_TRUE(goal.LoadUnit(soldiers[3]));
    EXPECT_EQ(gSounds.size(), 3u);
    EXPECT_EQ(fort->mGarrisonPoints, 4);
    EXPECT_TRUE(goal.GetConditionTest(12007)(soldiers[3], &goal));
    EXPECT_TRUE(goal.GetConditionTest(9014)(next, &goal));

    // Its saved body keeps cost, upgrade and valid flag.
    gFindable = {fort, next, far};
    const auto back = RoundTripGoalBody(goal);
    EXPECT_EQ(back->GetGarrisonCost(), 4u);
    EXPECT_TRUE(back->IsGarrisonValid());
    EXPECT_EQ(back->GetLoadableUnits(), goal.GetLoadableUnits());
    EXPECT_EQ(back->GetType(), kzvGoalLoadGarrison);
}
