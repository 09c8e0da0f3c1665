// The transport sub-groups: their decision tables, the share of damaged
// transports, unloading, the link to the land sub-group they carry and its
// record.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <set>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGLocation.h"

namespace tactics {
namespace {

using military::kShip;

// Puts scripted answers under a real transport class: the decision code of Base runs unchanged,
// but the conditions it asks about come from mTrue and the modes it picks are recorded.
template <class Base>
class Scripted : public Base {
public:
    Scripted(ZVComputerPlayer* p) : Base(p, nullptr) {}
    // A code that is not in mTrue reads as false, and the time argument plays no part, so a table
    // row has to list just the conditions that hold.
    bool TestCondition(int32_t code, uint32_t) override { return mTrue.count(code) != 0; }
    // Takes the place of the Base version, so entering a mode does none of the work Base would do,
    // such as ordering units or changing the link. A row therefore tests the choice of mode alone.
    void SetMode(int32_t mode, uint32_t) override
    {
        mEntered.push_back(mode);
        // Base is a template parameter, so mMode is found only through this->. The assignment
        // keeps the mode current for code that reads it after the change.
        this->mMode = mode;
    }
    std::set<int32_t> mTrue;
    std::vector<int32_t> mEntered;
};

// One row of a decision table: the mode before the tick, the conditions that hold, the modes
// entered in order, and the wait until the next decision. An empty entered list means SetMode is
// not called, which differs from {0}, where it is called with 0.
struct Case {
    int32_t mode;
    std::set<int32_t> yes;
    std::vector<int32_t> entered;
    uint32_t wait = 2000;
};

class Transport : public Tactics {
protected:
    // Puts the raw pointer into the fixture's list before the test uses it, so an ASSERT that
    // leaves the test early does not lose it. The reference keeps the concrete type, which spares
    // the tests a cast.
    template <class T>
    T& Keep(T* s)
    {
        mSubGroups.push_back(s);
        return *s;
    }
    // The ships stand two tiles apart in one column, at (5, 10), (5, 12) and so on. With no
    // argument the sub-group has no units.
    ZVCPASGSeaTransport& NewSea(int ships = 0)
    {
        auto& s = Keep(new ZVCPASGSeaTransport(mPlayer.get(), nullptr));
        for (int i = 0; i < ships; ++i) s.AddUnit(Add(kShip, 5.0f, float(10 + 2 * i)));
        return s;
    }
    // The soldiers stand in one column at x = 20, at (20, 10), (20, 11) and so on. A count of 0
    // gives the group without units that the offer test needs.
    ZVCPASGLand& NewLand(int soldiers = 0)
    {
        auto& s = Keep(new ZVCPASGLand(mPlayer.get(), nullptr));
        for (int i = 0; i < soldiers; ++i) s.AddUnit(Add(census::kSoldier, 20.0f, float(10 + i)));
        return s;
    }
    template <class T>
    void RunTable(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            // Each row gets a new object, so mEntered holds the changes of that row alone and no
            // timer carries over from the row before.
            auto& s = Keep(new Scripted<T>(mPlayer.get()));
            s.mMode = c.mode;
            s.mTrue = c.yes;
            // This call is the decision tick itself: it tests the conditions, may enter a mode and
            // sets the end of the wait. With the default wait, a tick at 4000 must leave
            // mShortDelayEnd at 6000.
            s.SetShortDelay(4000);
            EXPECT_EQ(s.mEntered, c.entered) << "mode " << c.mode;
            EXPECT_EQ(s.mShortDelayEnd, 4000u + c.wait) << "mode " << c.mode;
        }
    }
};

TEST_F(Transport, TheSeaTransportsTableSendsEveryOtherModeBackToIdle)
{
    // Rows of the same mode differ in the conditions that hold. From 8000, nothing true gives 0,
    // 4003 alone keeps the mode, and 4003 with 4000 gives 8001. With 5005 in place of 4000 the row
    // expects 9003 and the longer wait, so the next decision is due at 4000 + 5000 = 9000.
    RunTable<ZVCPASGSeaTransport>({
        {0, {}, {1000}},
        {0, {1015, 3009}, {1002}},
        {0, {1015, 1002}, {2001}},
        {0, {1015}, {0}},
        {1000, {1021}, {1002}},
        {1000, {1000}, {1001}},
        {1001, {1015}, {0}},
        {1001, {}, {6007}},
        {2001, {}, {1002}},
        {2001, {1002}, {8000}},
        {8000, {}, {0}},
        {8000, {4003, 4000}, {8001}},
        {8000, {4003, 5005}, {9003}, 5000},
        {8000, {4003}, {}},
        {8001, {4003, 4002}, {8002}},
        {8003, {}, {0}},
        {8003, {4003}, {}},
        {8002, {3009}, {1002}},
        {8002, {}, {0}},
        {9003, {4003}, {8000}},
        {9003, {}, {0}},
        {1002, {}, {}},
        {6007, {}, {}},
        {3000, {1008, 1015}, {0}},
    });
}

TEST_F(Transport, TheAirTransportsTableKeepsOtherModesAndAFlightHomeEnds)
{
    // Some rows repeat the inputs of the sea table with another result: 1000 with condition 1000
    // gives 0 and not 1001, 8000 with 4003 and 5005 stays, and 3000 with 1008 and 1015 stays where
    // the ships go to 0. Code shared by both classes has to keep these differences.
    RunTable<ZVCPASGAirTransport>({
        {0, {}, {1000}},
        {0, {1015, 3009}, {1002}},
        {0, {1015, 1002}, {4001}},
        {0, {1015}, {0}},
        {1000, {1021}, {1002}},
        {1000, {1000}, {0}},
        {4001, {}, {1002}},
        {4001, {1002}, {8000}},
        {8000, {}, {0}},
        {8000, {4003, 4000}, {8001}},
        {8000, {4003, 5005}, {}},
        {8001, {4003, 4002}, {8002}},
        {8003, {}, {0}},
        {8002, {3009}, {1002}},
        {8002, {}, {0}},
        {6007, {1003}, {1002}},
        {6007, {}, {}},
        {3000, {1008, 1015}, {}},
        {1002, {}, {}},
    });
}

TEST_F(Transport, AHurtTransportWithCargoCountsForThreeQuartersOfTheFleet)
{
    ZVCPASGSeaTransport& s = NewSea(4);
    ZVComplexUnit* enemy = AddEnemy(kShip, 30, 30);
    ZVComplexUnit* hurt = s.GetMembers()[1]->GetUnit();
    EXPECT_EQ(s.GetDamagedFraction(), 0.0f);
    // Hurt to 30 % and under attack, empty: one of four.
    hurt->mHitPoints = 30;
    // The attacker is set along with the low hit points, since the case is a transport that is
    // both hurt and under attack. It stays set below while the hit points move between 30 and 31,
    // so that step shows the threshold alone.
    hurt->mAttacker.Set(enemy);
    EXPECT_FLOAT_EQ(s.GetDamagedFraction(), 0.25f);
    // Above 30 % it is not hurt.
    hurt->mHitPoints = 31;
    EXPECT_EQ(s.GetDamagedFraction(), 0.0f);
    hurt->mHitPoints = 30;
    ZVComplexUnit* soldier = Add(census::kSoldier, 5.0f, 12.0f);
    ASSERT_EQ(hurt->LoadUnit(soldier, true, false), 0);
    EXPECT_EQ(s.CountCarriedUnits(), 1);
    // The same single hurt ship of four counted 0.25 while empty. One soldier aboard lifts the
    // share to 0.75.
    EXPECT_FLOAT_EQ(s.GetDamagedFraction(), 0.75f);
    // Three hurt of four stay what they are.
    for (size_t i : {0u, 2u}) {
        s.GetMembers()[i]->GetUnit()->mHitPoints = 10;
        s.GetMembers()[i]->GetUnit()->mAttacker.Set(enemy);
    }
    EXPECT_FLOAT_EQ(s.GetDamagedFraction(), 0.75f);
    s.GetMembers()[3]->GetUnit()->mHitPoints = 10;
    s.GetMembers()[3]->GetUnit()->mAttacker.Set(enemy);
    // Four hurt of four give 1.0 although one of them carries cargo, so three quarters is a lower
    // bound for that case and not a cap.
    EXPECT_FLOAT_EQ(s.GetDamagedFraction(), 1.0f);
    // Waiting, nothing counts.
    s.mMode = 8003;
    EXPECT_EQ(s.GetDamagedFraction(), 0.0f);
    hurt->UnloadDeadCargoUnit(soldier);
}

TEST_F(Transport, EmptyTransportsWaitNearTheUnloadPointAndTheUnloadIsOrdered)
{
    ZVCPASGSeaTransport& s = NewSea(3);
    // Reset after the ships are placed, so the count checked below holds just the draws made by
    // Unload.
    mIntegerDraws = 0;
    // Fixes the outcome of the draws, so all three ships get the same target and one pair of
    // numbers can be checked for each.
    mTakeHigh = true;
    s.Unload(U2DPoint<long>(30, 20));
    EXPECT_EQ(s.mStatus, 2);
    // Two draws (y, then x) for each transport.
    EXPECT_EQ(mIntegerDraws, 6);
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) {
        const auto* move = dynamic_cast<const ZVUGLocation*>(m->GetUnit()->GetFrontGoal(0));
        ASSERT_NE(move, nullptr);
        GE3DPoint p;
        move->GetTargetPoint(p);
        // The unload point is (30, 20), so the drawn offset is 7 on both axes: 30 + 7 = 37 and 20
        // + 7 = 27.
        EXPECT_EQ(p.GetX(), 37.0f);
        EXPECT_EQ(p.GetY(), 27.0f);
    }
}

TEST_F(Transport, TheLinkIsHeldOnBothSidesAndAGroupWithoutUnitsEndsTheOffer)
{
    // Ten places let the single ship take both soldiers of the group; the test loads them into it
    // further down.
    ZVGetUnitClass(kShip)->mGarrisonCapacity = 10;
    ZVCPASGSeaTransport& t = NewSea(1);
    ZVCPASGLand& land = NewLand(2);
    // One call sets both ends: the transport's carried group and the group's mTransport. The two
    // pointers have to change together, which the checks after ReleaseLink and Disband also cover.
    t.SetCarriedSubGroup(&land);
    EXPECT_EQ(land.mTransport, &t);
    EXPECT_TRUE(t.TestCondition(4003, 0));
    EXPECT_TRUE(t.TestCondition(1002, 0));
    // Condition 4000 stays false while the soldiers are still ashore and turns true below once
    // both are aboard. In the decision tables it is what moves 8000 on to 8001.
    EXPECT_FALSE(t.TestCondition(4000, 0));
    // Offering hands the group load orders into the transport.
    t.mMode = 8000;
    t.OfferTransports();
    EXPECT_EQ(t.mStatus, 1);
    EXPECT_EQ(land.mTransportState, 1);
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers())
        EXPECT_NE(dynamic_cast<const ZVUGLoadTransport*>(m->GetUnit()->GetFrontGoal(0)), nullptr);
    // Every unit aboard: the carriage can start.
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers())
        ASSERT_EQ(t.GetMembers()[0]->GetUnit()->LoadUnit(m->GetUnit(), true, false), 0);
    EXPECT_TRUE(t.TestCondition(4000, 0));
    // With the soldiers aboard, 4002 does not hold. It holds below, when the ship is empty again
    // and the status is 2.
    EXPECT_FALSE(t.TestCondition(4002, 0));
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers())
        t.GetMembers()[0]->GetUnit()->UnloadDeadCargoUnit(m->GetUnit());
    // Unloaded after the unload order: done.
    t.mStatus = 2;
    EXPECT_TRUE(t.TestCondition(4002, 0));
    t.ReleaseLink();
    EXPECT_EQ(land.mTransport, nullptr);
    EXPECT_TRUE(t.TestCondition(2002, 0));

    // A disbanded group leaves the transport unlinked.
    t.SetCarriedSubGroup(&land);
    // Here the land side ends the link, where ReleaseLink above ended it from the transport side.
    // Either way no pointer to the other sub-group may remain.
    land.Disband();
    EXPECT_EQ(t.GetCarriedSubGroup(), nullptr);
    EXPECT_EQ(land.mTransport, nullptr);

    // An air transport whose group has no units leaves the offer.
    auto& air = Keep(new ZVCPASGAirTransport(mPlayer.get(), nullptr));
    air.AddUnit(Add(census::kSoldier, 8.0f, 8.0f));
    ZVCPASGLand& empty = NewLand();
    air.SetCarriedSubGroup(&empty);
    air.mMode = 8000;
    // Moves the next scan far past the tick at 4000, so the tick tests the mode decision without a
    // scan.
    air.mNextScanTime = 100000;
    air.SetShortDelay(4000);
    // In the air table 8000 falls back to 0 when 4003 does not hold. The group is linked here, so
    // a link to a group without units is not enough to keep the offer open.
    EXPECT_EQ(air.mMode, 0);
}

TEST_F(Transport, ACarriageRunsFromTheOfferToTheUnloadAndHome)
{
    ZVGetUnitClass(kShip)->mGarrisonCapacity = 10;
    ZVCPASGSeaTransport& t = NewSea(1);
    ZVCPASGLand& land = NewLand(2);
    land.mTask.mValid = 1;
    land.mTask.mCode = 2;
    land.mTask.mLocation.mPoint = {40, 40};
    // One land for the group and its task: the group lands at the task.
    land.mTask.mLocation.mRegionID = gAIContinentManager.GetRegionIDAt(40, 40);
    // The soldiers stand at (20, 10) and (20, 11). This guards the setup: if the two places lay in
    // different regions, the unload point expected below would not follow from the task.
    ASSERT_EQ(land.mTask.mLocation.mRegionID, gAIContinentManager.GetRegionIDAt(20, 10));
    // The map is global state, so the test sets it back to nullptr at its end.
    gWorld.SetMap(new FullMap);
    t.SetCarriedSubGroup(&land);
    // Both scans are put beyond the last tick at 6000, so the mode changes below come from the
    // ticks alone.
    t.mNextScanTime = land.mNextScanTime = 1000000;
    // This is the real SetMode, not the scripted one: entering 8000 makes the offer, which shows
    // as state 1 on the land group.
    t.SetMode(8000, 1000);
    EXPECT_EQ(land.mTransportState, 1);
    EXPECT_TRUE(land.TestCondition(4007, 1000));
    EXPECT_TRUE(land.TestCondition(4008, 1000));
    ZVComplexUnit* ship = t.GetMembers()[0]->GetUnit();
    // Loads the soldiers directly instead of waiting for them to carry out their load orders.
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers()) ASSERT_EQ(ship->LoadUnit(m->GetUnit(), true, false), 0);
    // All aboard: carrying, and the group hands its unload point. This
    // ship cannot put cargo down there: the point is remembered as bad and
    // the ship waits nearby.
    t.SetShortDelay(2000);
    // One tick moves both sub-groups: the transport goes to 8001 and orders the unload, and the
    // land group goes to 2006 with transport state 2. The checks that follow all describe this
    // single step.
    EXPECT_EQ(t.mMode, 8001);
    EXPECT_EQ(land.mMode, 2006);
    EXPECT_EQ(land.mTransportState, 2);
    EXPECT_EQ(t.mStatus, 2);
    EXPECT_EQ(land.mUnloadLocation.mPoint, (U2DPoint<long>(40, 40)));
    EXPECT_TRUE(land.IsBadUnloadPoint(U2DPoint<long>(40, 40)));
    EXPECT_NE(dynamic_cast<const ZVUGLocation*>(ship->GetFrontGoal(0)), nullptr);
    // Nobody aboard any more: the link goes and the ships head home.
    for (const ZVCPAttackSubGroupUnit* m : land.GetMembers()) ship->UnloadDeadCargoUnit(m->GetUnit());
    // The ship is empty and the status is 2, so 4002 holds and the mode goes from 8001 to 8002.
    // Entering 8002 drops the link on both sides and gives the transport a hold task of its own.
    t.SetShortDelay(4000);
    EXPECT_EQ(t.mMode, 8002);
    EXPECT_EQ(land.mTransport, nullptr);
    EXPECT_EQ(t.GetCarriedSubGroup(), nullptr);
    EXPECT_EQ(t.mTask.mCode, kzvcpTaskHold);
    EXPECT_TRUE(t.mTask.mValid);
    t.SetShortDelay(6000);
    EXPECT_EQ(t.mMode, 1002);
    gWorld.SetMap(nullptr);
}

TEST_F(Transport, BadUnloadPointsExpireAfterThirtySeconds)
{
    // A point is bad while its age is below 30000, so 29999 still counts and exactly 30000 does
    // not.
    ZVCPASGLand& land = NewLand(1);
    struct Case {
        uint32_t age;
        bool bad;
    };
    for (const Case& c : {Case{0, true}, Case{29999, true}, Case{30000, false}, Case{40000, false}}) {
        // The same group serves all the cases, so the list is emptied first; otherwise the size
        // check could count a point from the case before.
        land.ClearBadUnloadPoints();
        mTime = 5000;
        land.AddBadUnloadPoint(U2DPoint<long>(3, 4));
        // Adding it again only renews it.
        land.AddBadUnloadPoint(U2DPoint<long>(3, 4));
        ASSERT_EQ(land.mBadUnloadPoints.size(), 1u);
        mTime = 5000 + c.age;
        EXPECT_EQ(land.IsBadUnloadPoint(U2DPoint<long>(3, 4)), c.bad) << c.age;
        // The lookup just above also removes an expired point: the list held one entry before it
        // and holds none after it once the age reaches 30000.
        EXPECT_EQ(land.mBadUnloadPoints.size(), c.bad ? 1u : 0u);
        // The same numbers with x and y exchanged must not match.
        EXPECT_FALSE(land.IsBadUnloadPoint(U2DPoint<long>(4, 3)));
    }
}

TEST_F(Transport, TheRecordKeepsTheCarriedGroupsIdAndTheStatus)
{
    ZVCPASGSeaTransport& t = NewSea(1);
    ZVCPASGLand& land = NewLand(1);
    // A recognisable id for the group. The record stores this number for the link, since a pointer
    // would mean nothing after loading.
    land.mSerial = 77;
    t.SetCarriedSubGroup(&land);
    t.mStatus = 1;
    std::vector<uint8_t> bytes;
    {
        ZVArchive a = ZVArchive::Writer(bytes);
        t.Visit(a, kMajor, 51);
        ASSERT_EQ(a.Result(), 0);
    }
    auto& back = Keep(new ZVCPASGSeaTransport(mPlayer.get(), nullptr));
    {
        ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
        // Visit both writes and reads, depending on the archive it is given, so the order of the
        // fields is the same in both directions.
        back.Visit(a, kMajor, 51);
        ASSERT_EQ(a.Result(), 0);
    }
    EXPECT_EQ(back.mStatus, 1);
    // Reading restores the id but not the pointer. Finding the sub-group again is a separate step,
    // which the commander does in Relink.
    EXPECT_EQ(back.GetCarriedSubGroup(), nullptr);
    // Until it is linked again the id is what it writes.
    std::vector<uint8_t> again;
    {
        ZVArchive a = ZVArchive::Writer(again);
        back.Visit(a, kMajor, 51);
        ASSERT_EQ(a.Result(), 0);
    }
    EXPECT_EQ(again, bytes);
    // A record of 2.50 has no link (nor the base's statistics, thirteen
    // words); a status outside 0 to 2 fails the read.
    std::vector<uint8_t> old;
    {
        ZVArchive a = ZVArchive::Writer(old);
        t.Visit(a, kMajor, 50);
        ASSERT_EQ(a.Result(), 0);
    }
    // The link, the sub-group's statistics (thirteen words) and the casters'
    // four shared timers.
    EXPECT_EQ(old.size() + 8 + 13 * 4 + 4 * 4, bytes.size());
    // Turns the stored status from 1 into 3, one above the highest value allowed, and leaves the
    // rest of the record as it was.
    bytes[bytes.size() - 4] = 3;
    auto& bad = Keep(new ZVCPASGSeaTransport(mPlayer.get(), nullptr));
    ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
    bad.Visit(a, kMajor, 51);
    EXPECT_NE(a.Result(), 0);
    t.ReleaseLink();
}

TEST_F(Transport, AReloadedCommanderLinksTheTransportAndItsGroupAgain)
{
    // Land to the west, water from x = 32.
    for (long y = 0; y < 64; ++y)
        for (long x = 32; x < 64; ++x) mField.Water(x, y);
    // Has to follow the painting of the water, so that the analysis sees the new coast and the
    // land and the sea count as separate areas.
    Reanalyze();
    // Both kinds have to be registered before the group is created, and they stay registered for
    // the reading, which builds the sub-groups anew.
    ZVCPRegisterLandSubGroups();
    ZVCPRegisterTransportSubGroups();
    ZVGetUnitClass(kShip)->mIsTransportKind = 1;
    ZVCPAttackCommander& cmd = mPlayer->GetCombatManager().GetAttackCommander();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Add(census::kSoldier, float(10 + i), 10.0f)->GetID());
    // The ship stands in the water at x = 40, while the three soldiers stand on land at x = 10 to
    // 12.
    ids.push_back(Add(kShip, 40.0f, 10.0f)->GetID());
    ZVCPAGTask task;
    task.mLocation.mPoint = {20, 20};
    // An attack on the enemy, whose place the intelligence knows.
    task.mTargetPlayer = 3;
    AddEnemy(census::kSoldier, 60, 60);
    ZVCPAttackGroup* group = cmd.CreateAttackGroup(task, ZVCPCombatStrategy{}, ids);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 2u);
    // The test relies on the order of the sub-groups: land first, ships second. The same order is
    // expected after loading.
    auto* land = dynamic_cast<ZVCPASGLand*>(group->GetSubGroups()[0]);
    auto* ships = dynamic_cast<ZVCPASGSeaTransport*>(group->GetSubGroups()[1]);
    ASSERT_NE(land, nullptr);
    ASSERT_NE(ships, nullptr);
    ships->SetCarriedSubGroup(land);
    ships->mStatus = 1;
    land->mTransportState = 1;
    // Writes the whole commander into a fresh buffer, so the records from before and after the
    // reload can be compared byte for byte.
    const auto save = [&] {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        cmd.Visit(w, kMajor, 51);
        EXPECT_EQ(w.Result(), 0);
        return bytes;
    };
    const std::vector<uint8_t> bytes = save();
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    // Reading into the same commander replaces its groups, as the count of one below shows. The
    // pointers group, land and ships are therefore not used after this line.
    cmd.Visit(r, kMajor, 51);
    ASSERT_EQ(r.Result(), 0);
    // The second half of loading: it turns the stored ids back into pointers on both sides, and it
    // can do so only once all the sub-groups have been read.
    ASSERT_EQ(cmd.Relink(), 0);
    ASSERT_EQ(cmd.GetGroups().size(), 1u);
    const auto& loaded = cmd.GetGroups()[0]->GetSubGroups();
    ASSERT_EQ(loaded.size(), 2u);
    auto* land2 = dynamic_cast<ZVCPASGLand*>(loaded[0]);
    auto* ships2 = dynamic_cast<ZVCPASGSeaTransport*>(loaded[1]);
    ASSERT_NE(land2, nullptr);
    ASSERT_NE(ships2, nullptr);
    EXPECT_EQ(ships2->GetCarriedSubGroup(), land2);
    EXPECT_EQ(land2->mTransport, ships2);
    EXPECT_EQ(ships2->mStatus, 1);
    EXPECT_EQ(land2->mTransportState, 1);
    EXPECT_EQ(save(), bytes);
    // The groups go first, then the ship class flag and the makers are put back, because those two
    // are shared beyond this test.
    cmd.DiscardAllGroups();
    ZVGetUnitClass(kShip)->mIsTransportKind = 0;
    for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
}

TEST_F(Transport, TheFactoryMakesBothTransportKindsOnceRegistered)
{
    ZVCPRegisterTransportSubGroups();
    for (int32_t kind : {kzvcpSubGroupSeaTransport, kzvcpSubGroupAirTransport}) {
        ZVCPAttackSubGroup* made = ZVCPCreateSubGroup(mPlayer.get(), nullptr, kind);
        ASSERT_NE(made, nullptr);
        EXPECT_NE(dynamic_cast<ZVCPASGTransport*>(made), nullptr);
        EXPECT_EQ(made->mKindCode, kind);
        mSubGroups.push_back(made);
        // Clears the maker again, so the registration does not outlive the test.
        ZVCPSetSubGroupMaker(kind, {});
    }
}


TEST_F(Transport, AFlightHomeGoesToATownTheTwoSeedDrawsChoose)
{
    // Three towns of the player, a 3 x 3 block around each centre.
    const std::vector<U2DPoint<long>> centres{{10, 40}, {30, 40}, {50, 40}};
    for (size_t i = 0; i < centres.size(); ++i) {
        // The ids run from 1, so the town at index 0 has id 1. The player's list takes over the
        // town when it is moved in below.
        auto town = std::make_unique<ZVTown>(mPlayer.get(), int32_t(i + 1));
        std::vector<U2DPoint<long>> tiles;
        for (long dy = -1; dy <= 1; ++dy)
            for (long dx = -1; dx <= 1; ++dx) tiles.emplace_back(centres[i].x + dx, centres[i].y + dy);
        town->SetTiles(tiles);
        mPlayer->mTowns.push_back(std::move(town));
    }
    struct Case {
        double townDraw;
        U2DPoint<long> home;
    };
    // The player's seed is drawn though the player is alone; the towns'
    // seed 0 (a draw below one half) takes the second town, seed 1 the
    // first.
    for (const Case& c : {Case{0.2, centres[1]}, Case{0.7, centres[0]}}) {
        auto& air = Keep(new ZVCPASGAirTransport(mPlayer.get(), nullptr));
        air.AddUnit(Add(census::kSoldier, 8.0f, 8.0f));
        // The first scripted value serves the player's seed and the second the towns' seed, so
        // only the second differs between the cases.
        mScript = {0.2, c.townDraw};
        const int draws = mUnitDraws, integers = mIntegerDraws;
        air.SetMode(8002, 1000);
        // The counters run on through the test, so the difference to the values taken just before
        // SetMode is checked.
        EXPECT_EQ(mUnitDraws - draws, 2);
        EXPECT_EQ(mIntegerDraws - integers, 1);
        EXPECT_EQ(air.mTask.mCode, kzvcpTaskHold);
        EXPECT_TRUE(air.mTask.mValid);
        // The choice agrees with the shuffle of three entries in the last test: seed 0 turns {1,
        // 2, 3} into {2, 1, 3}, with the second in front, and seed 1 gives {1, 3, 2}, with the
        // first in front.
        EXPECT_EQ(air.mTask.mLocation.mPoint, c.home) << c.townDraw;
        EXPECT_EQ(air.mAssemblyPoint.mPoint, c.home) << c.townDraw;
    }
    mPlayer->mTowns.clear();
}

TEST_F(Transport, ShipsWithoutADockGoHomeToTheirAssemblyPoint)
{
    ZVCPASGSeaTransport& t = NewSea(1);
    // Set before the mode change, because entering 8002 takes this point as the home when there is
    // no dock to choose.
    t.mAssemblyPoint.mPoint = {12, 13};
    const int draws = mUnitDraws;
    t.SetMode(8002, 1000);
    // No dock is listed: nothing is drawn.
    EXPECT_EQ(mUnitDraws, draws);
    EXPECT_EQ(t.mTask.mLocation.mPoint, (U2DPoint<long>(12, 13)));
}

TEST(ShuffleBySeed, PairsMoveFromTheBackAsTheSeedSays)
{
    struct Case {
        std::vector<int> list;
        uint32_t seed;
        std::vector<int> out;
    };
    // The result depends on the list and the seed alone, with no random draw. Lists of up to two
    // entries come back unchanged here, seed 0 swaps the front two of three, seed 1 the back two,
    // and for four entries seed 1 exchanges the halves.
    for (const Case& c : std::vector<Case>{{{}, 5, {}},
                                           {{1}, 3, {1}},
                                           {{1, 2}, 0, {1, 2}},
                                           {{1, 2}, 1, {1, 2}},
                                           {{1, 2, 3}, 0, {2, 1, 3}},
                                           {{1, 2, 3}, 1, {1, 3, 2}},
                                           {{1, 2, 3, 4}, 1, {3, 4, 1, 2}}}) {
        // The shuffle works in place, so it gets a copy.
        std::vector<int> list = c.list;
        ZVCPShuffleBySeed(list, c.seed);
        EXPECT_EQ(list, c.out) << c.list.size() << " seed " << c.seed;
    }
}

} // namespace
} // namespace tactics
