// The unload goal: planning with the transport's class, the range and
// in-range conditions, putting the cargo down, a replaced transport, and the
// saved body.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVGroup.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/orders/tests/GoalBodyRoundTrip.h"
#include "halvenmoor/unitclasses/tests/EconomyFixture.h"

namespace {

// The one unit that the tests' mFindUnit hook can return. A test sets it before a round trip and
// clears it afterwards, since the unit does not outlive the test.
ZVComplexUnit* gFindable = nullptr;

// Adds a transport class and a soldier class to the economy fixture. The reach of 2 is what the
// range checks below build on: squared it gives 4.
class UnloadGoal : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        mShip = MakeClass(960, 18);
        mShip->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mShip->mCategoryFlags.Set(8);
        mShip->mBoardingReach = 2.0f;
        mSoldier = MakeClass(961, 5);
        mSoldier->mCategoryFlags.Resize(kzvCategoryFlagCount, false);
        mSoldier->mCategoryFlags.Set(11);
    }
    void TearDown() override
    {
        // Cargo is taken out before the base fixture tears the units down, so no transport still
        // holds a passenger at that point. The loop reads the last entry afresh each time because
        // RemoveCargo shortens the list.
        for (ZVComplexUnit* u : mUnits)
            while (!u->mCargo.empty()) u->RemoveCargo(u->mCargo.back());
        EconomyFixture::TearDown();
    }
    // Returns a ship of player 1 with one soldier aboard. The soldier is created on the map one
    // unit to the side, so it has to leave its tile before it is loaded; otherwise the tile would
    // still list a unit that is now cargo.
    ZVComplexUnit* LoadedShip(float x, float y)
    {
        ZVComplexUnit* ship = Make(mShip, x, y, 1);
        ZVComplexUnit* soldier = Make(mSoldier, x + 1.0f, y, 1);
        soldier->GetClass()->RemoveFromTile(*soldier);
        EXPECT_EQ(ship->LoadUnit(soldier, true, false), 0);
        return ship;
    }
    ZVUnitClass* mShip = nullptr;
    ZVUnitClass* mSoldier = nullptr;
};

} // namespace

TEST_F(UnloadGoal, ALoadedTransportPlansItsUnloadingAndIsInRangeAtTheRadius)
{
    ZVComplexUnit* ship = LoadedShip(10, 10);
    const int32_t x = ship->GetTileX(), y = ship->GetTileY();
    // Two tiles away is a squared distance of 4, equal to the limit and still in range. The goal
    // at three tiles gives 9 and is out.
    ZVUGUnloadTransport goal(ship, x + 2, y, true);
    EXPECT_EQ(goal.GetUnloadTile().x, x + 2);
    EXPECT_EQ(goal.GetTransportDestination().x, x + 2) << "the class plans where the ship goes";
    EXPECT_FLOAT_EQ(goal.GetUnloadRangeSquared(), 4.0f);
    EXPECT_TRUE(goal.IsInUnloadRange()) << "exactly at the radius";
    ZVUGUnloadTransport far(ship, x + 3, y, true);
    EXPECT_FALSE(far.IsInUnloadRange());
    EXPECT_TRUE(goal.IsContainerInRange());
    ZVUnitGoal::ConditionTest inRange = goal.GetConditionTest(kzvConditionContainerInRange);
    ASSERT_NE(inRange, nullptr);
    EXPECT_TRUE(inRange(ship, &goal));
    EXPECT_TRUE(goal.GetConditionTest(kzvConditionGoalIsUnloadTransport)(ship, &goal));

    // Unloading puts the soldier down; an empty ship is never in range.
    ship->SetState(int32_t(kzvStateUnloadTransport));
    goal.PerformState(ship);
    EXPECT_TRUE(ship->mCargo.empty());
    EXPECT_FALSE(goal.IsContainerInRange());
}

TEST_F(UnloadGoal, AnEmptyTransportOrNoTileDoesNotStart)
{
    ZVComplexUnit* empty = Make(mShip, 10, 10, 1);
    ZVUGUnloadTransport goal(empty, empty->GetTileX() + 2, empty->GetTileY(), true);
    // Idle is set first, so that an unchanged state afterwards shows that Begin did not start
    // anything.
    empty->SetState(int32_t(kzvStateIdle));
    goal.Begin(empty);
    EXPECT_EQ(empty->GetStateCode(), int32_t(kzvStateIdle));
    ZVComplexUnit* ship = LoadedShip(4, 4);
    // This ship is loaded, so the missing tile alone must stop it. A missing x is enough, even
    // with a valid y.
    ZVUGUnloadTransport none(ship, ZVUGUnloadTransport::kNoTile, ship->GetTileY(), true);
    ship->SetState(int32_t(kzvStateIdle));
    none.Begin(ship);
    EXPECT_EQ(ship->GetStateCode(), int32_t(kzvStateIdle));
    EXPECT_FALSE(none.CanStart(nullptr));
}

TEST_F(UnloadGoal, AReplacedTransportPassesToTheSameOwnerOnly)
{
    ZVComplexUnit* ship = LoadedShip(10, 10);
    ZVComplexUnit* same = Make(mShip, 11, 11, 1);
    ZVComplexUnit* foreign = Make(mShip, 12, 12, 2);
    ZVUGUnloadTransport goal(ship, ship->GetTileX() + 2, ship->GetTileY(), true);
    // The refused replacement comes first: the goal must still point at the old ship, or the
    // second call would have nothing to replace.
    goal.ReplaceUnit(ship, foreign, false);
    EXPECT_EQ(goal.GetTransport(), ship);
    goal.ReplaceUnit(ship, same, false);
    EXPECT_EQ(goal.GetTransport(), same);
}

TEST_F(UnloadGoal, TheSavedBodyRoundTrips)
{
    ZVComplexUnit* ship = LoadedShip(10, 10);
    gFindable = ship;
    // A loaded goal gets its transport back through this lookup by id. Any other id gives null.
    ZVGetGroupPathServices().mFindUnit = [](uint32_t id) {
        return gFindable != nullptr && gFindable->GetID() == id ? gFindable : nullptr;
    };
    ZVUGUnloadTransport goal(ship, ship->GetTileX() + 2, ship->GetTileY(), true);
    const auto back = RoundTripGoalBody(goal);
    EXPECT_EQ(back->GetTransport(), ship);
    // The services are global, so the hook is removed before the test ends and before gFindable is
    // cleared.
    ZVResetGroupPathServices();
    gFindable = nullptr;
    EXPECT_EQ(back->GetUnloadTile().x, ship->GetTileX() + 2);
    EXPECT_EQ(back->GetTransportDestination().x, ship->GetTileX() + 2);
}

// The tile the passengers walk on to is kept from 2.52; a body of an
// earlier version has none, and so has a goal made without one.
TEST_F(UnloadGoal, ThePassengersTargetIsSavedFromItsVersion)
{
    ZVComplexUnit* ship = LoadedShip(10, 10);
    gFindable = ship;
    ZVGetGroupPathServices().mFindUnit = [](uint32_t id) {
        return gFindable != nullptr && gFindable->GetID() == id ? gFindable : nullptr;
    };
    ZVUGUnloadTransport goal(ship, ship->GetTileX() + 2, ship->GetTileY(), true);
    EXPECT_EQ(goal.GetPassengerTarget().x, ZVUGUnloadTransport::kNoTile) << "none unless told";
    // The offset (6, 1) differs from the unload tile's (2, 0), so mixing up the two tiles in the
    // saved body would show.
    goal.SetPassengerTarget(ship->GetTileX() + 6, ship->GetTileY() + 1);
    const auto now = RoundTripGoalBody(goal, 2, 52);
    EXPECT_EQ(now->GetPassengerTarget().x, ship->GetTileX() + 6);
    EXPECT_EQ(now->GetPassengerTarget().y, ship->GetTileY() + 1);
    std::unique_ptr<ZVUGUnloadTransport> copy(dynamic_cast<ZVUGUnloadTransport*>(goal.Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetPassengerTarget().x, ship->GetTileX() + 6) << "a copy keeps it";
    // The target is cleared before saving as 2.51, a version whose body has no place for it. The
    // loaded goal must then report no tile rather than some leftover value.
    goal.SetPassengerTarget(ZVUGUnloadTransport::kNoTile, ZVUGUnloadTransport::kNoTile);
    const auto before = RoundTripGoalBody(goal, 2, 51);
    EXPECT_EQ(before->GetPassengerTarget().x, ZVUGUnloadTransport::kNoTile);
    ZVResetGroupPathServices();
    gFindable = nullptr;
}
