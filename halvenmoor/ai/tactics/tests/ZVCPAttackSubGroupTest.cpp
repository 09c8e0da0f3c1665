// The attack sub-group base: membership, the hold and mode words its
// members' units carry, its timers, and its saved record (round trip,
// repair, refusal of damaged input).

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// The soldiers join through AddUnit one after another, so their ranking, front line marks and unit
// words are those that joining gives.
class SubGroup : public Tactics {
protected:
    // A sub-group of n soldiers at (10 + i, 10).
    ZVTestLandSubGroup& WithSoldiers(int n)
    {
        ZVTestLandSubGroup& s = NewSubGroup();
        for (int i = 0; i < n; ++i) s.AddUnit(Add(kSoldier, float(10 + i), 10.0f));
        return s;
    }
};

// Making a sub-group uses up one serial: it takes the combat manager's next id and raises it by
// one.
TEST_F(SubGroup, AddingAUnitTwiceKeepsOneMemberAndTheSerialComesFromTheCombatManager)
{
    const uint32_t next = mPlayer->GetCombatManager().GetRecord().mNextSubGroupID;
    ZVTestLandSubGroup& s = NewSubGroup();
    EXPECT_EQ(s.mSerial, next);
    EXPECT_EQ(mPlayer->GetCombatManager().GetRecord().mNextSubGroupID, next + 1);
    ZVComplexUnit* unit = Add(kSoldier);
    s.AddUnit(unit);
    // The second call finds the unit among the members and leaves the list as it is.
    s.AddUnit(unit);
    ASSERT_EQ(s.GetMembers().size(), 1u);
    EXPECT_TRUE(s.ContainsUnit(unit));
    EXPECT_EQ(s.FindMember(unit)->GetSubGroup(), &s);
}

// Five members give two in the front line, a quarter of five being 1.25 and rounded up here. The
// archer joins last but ranks first by its value, so it gets one of the two places.
TEST_F(SubGroup, MembersRankByValueAndTheFirstQuarterIsTheFrontLine)
{
    ZVTestLandSubGroup& s = WithSoldiers(4);
    ZVComplexUnit* archer = Add(kArcher, 20.0f, 10.0f);
    s.AddUnit(archer);
    ASSERT_EQ(s.GetMembers().size(), 5u);
    // The rest of the test depends on an archer being worth more than a soldier.
    ASSERT_GT(s.GetMembers()[0]->mValue, s.GetMembers()[1]->mValue);
    EXPECT_EQ(s.GetMembers()[0]->GetUnit(), archer);
    // Equal values keep the order they joined in.
    for (size_t i = 2; i < 5; ++i)
        EXPECT_LT(s.GetMembers()[i - 1]->GetUnit()->GetID(), s.GetMembers()[i]->GetUnit()->GetID());
    // The marks are gathered in member order, so the comparison also shows that the front line is
    // the head of the ranking.
    std::vector<uint8_t> front;
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) front.push_back(m->mFrontLine);
    EXPECT_EQ(front, (std::vector<uint8_t>{1, 1, 0, 0, 0}));
    EXPECT_TRUE(s.IsFrontLineMember(archer));
    // One member alone is no front line.
    ZVTestLandSubGroup& one = WithSoldiers(1);
    EXPECT_EQ(one.GetMembers()[0]->mFrontLine, 0);
}

// The hold is a mark on the member, not on its unit. A dead member gets no mark and is not counted
// as active either way, so three soldiers with one dead count 0 while held and 2 when released.
TEST_F(SubGroup, HoldSkipsDeadMembersAndDisabledMembersDoNotCount)
{
    ZVTestLandSubGroup& s = WithSoldiers(3);
    s.GetMembers()[1]->GetUnit()->mHitPoints = 0;
    s.SetHold(true);
    EXPECT_EQ(s.GetMembers()[0]->mHold, 1);
    EXPECT_EQ(s.GetMembers()[1]->mHold, 0);
    EXPECT_EQ(s.GetMembers()[2]->mHold, 1);
    EXPECT_EQ(s.CountActiveMembers(), 0);
    s.SetHold(false);
    EXPECT_EQ(s.CountActiveMembers(), 2);
    std::vector<ZVComplexUnit*> live;
    s.CollectLiveMemberUnits(live);
    // From the last member to the first.
    EXPECT_EQ(live, (std::vector<ZVComplexUnit*>{s.GetMembers()[2]->GetUnit(), s.GetMembers()[0]->GetUnit()}));
}

// A unit that leaves must not carry the sub-group's words into its next use, so mWordBN goes back
// to no mode and mWordBI and mWordBJ to 0. The members that stay keep mode 3004.
TEST_F(SubGroup, LeavingResetsTheUnitsModesAndLetsGoOfThePartner)
{
    ZVTestLandSubGroup& s = WithSoldiers(3);
    s.SetMembersMode(3004);
    // The unit's pointer is taken first, as the member at index 0 is another one after the
    // removal.
    ZVComplexUnit* leaving = s.GetMembers()[0]->GetUnit();
    leaving->mWordBI = 7;
    leaving->mWordBJ = 9;
    // The second member is paired with the one that leaves.
    s.GetMembers()[1]->SetPartner(s.GetMembers()[0]);
    // Paired both ways, so the member that stays would point at a removed one if the removal did
    // not clear its partner.
    s.GetMembers()[0]->SetPartner(s.GetMembers()[1]);
    // A null unit, like one that has already left, is answered with false.
    EXPECT_FALSE(s.RemoveUnit(nullptr));
    EXPECT_TRUE(s.RemoveUnit(leaving));
    EXPECT_FALSE(s.RemoveUnit(leaving));
    EXPECT_EQ(leaving->mWordBN, kzvcpNoSubGroupMode);
    EXPECT_EQ(leaving->mWordBI, 0u);
    EXPECT_EQ(leaving->mWordBJ, 0u);
    ASSERT_EQ(s.GetMembers().size(), 2u);
    // The former second member has moved up to index 0.
    EXPECT_EQ(s.GetMembers()[0]->GetPartner(), nullptr);
    EXPECT_EQ(s.GetMembers()[0]->GetUnit()->mWordBN, 3004);
}

// Removal must touch the units of members only. The stranger's mWordBN would read as no mode
// instead of 42 if its words were reset without a look at the list. A null entry is passed over.
TEST_F(SubGroup, RemovingUnitsThatAreNotMembersChangesNothing)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    ZVComplexUnit* stranger = Add(kArcher);
    stranger->mWordBN = 42;
    s.RemoveUnits({stranger, nullptr});
    EXPECT_EQ(s.GetMembers().size(), 2u);
    EXPECT_EQ(stranger->mWordBN, 42);
    // An entry that is no member does not keep the others in the list from being removed.
    s.RemoveUnits({s.GetMembers()[1]->GetUnit(), stranger});
    EXPECT_EQ(s.GetMembers().size(), 1u);
}

TEST_F(SubGroup, AConvertedUnitLeavesAndAReplacementOfTheSameOwnerIsFollowed)
{
    ZVTestLandSubGroup& s = WithSoldiers(2);
    ZVComplexUnit* oldUnit = s.GetMembers()[0]->GetUnit();
    ZVComplexUnit* replacement = Add(kArcher);
    // The member stays where it is in the list and only its unit changes.
    EXPECT_TRUE(s.ReplaceMemberUnit(oldUnit, replacement));
    EXPECT_EQ(s.GetMembers()[0]->GetUnit(), replacement);
    // The old unit is no longer a member's unit, so there is nothing to replace.
    EXPECT_FALSE(s.ReplaceMemberUnit(oldUnit, replacement));
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 3, 3);
    // True says that the old unit was found, not that the new one joined. The new unit belongs to
    // the enemy, so the member is dropped and the old unit's mode is reset.
    EXPECT_TRUE(s.ReplaceMemberUnit(replacement, enemy));
    ASSERT_EQ(s.GetMembers().size(), 1u);
    EXPECT_FALSE(s.ContainsUnit(enemy));
    EXPECT_EQ(replacement->mWordBN, kzvcpNoSubGroupMode);
}

TEST_F(SubGroup, ReturningToThePoolHandsBackEveryUnitAndCancelsTheRequest)
{
    ZVTestLandSubGroup& s = WithSoldiers(3);
    std::vector<uint32_t> returned, cancelled;
    // The callbacks record what the sub-group passes to its peers: each unit handed back, and the
    // id of the cancelled request.
    s.GetPeers().mReturnUnit = [&](ZVComplexUnit& u) { returned.push_back(u.GetID()); };
    s.GetPeers().mRemoveRequest = [&](uint32_t id) { cancelled.push_back(id); };
    s.SetUnitRequestID(77);
    // Read before the call, which empties the list. The units go back from the last member to the
    // first.
    const std::vector<uint32_t> ids = {s.GetMembers()[2]->GetUnit()->GetID(), s.GetMembers()[1]->GetUnit()->GetID(),
                                       s.GetMembers()[0]->GetUnit()->GetID()};
    s.ReturnMembersToPool();
    EXPECT_EQ(returned, ids);
    EXPECT_EQ(cancelled, std::vector<uint32_t>{77});
    EXPECT_TRUE(s.GetMembers().empty());
    EXPECT_EQ(s.GetUnitRequestID(), kzvcpNoID);
}

// The draw decides only the length of the wait, which is then added to the time passed in: 1000
// gives 4000 at the low bound and 23000 at the high one, so the wait runs from 3000 to 22000.
TEST_F(SubGroup, TheRandomDelayTakesOneDrawBetweenItsBounds)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    for (bool high : {false, true}) {
        mTakeHigh = high;
        const int before = mIntegerDraws;
        s.ScheduleRandomDelay(1000);
        // One call must take one integer draw, whichever bound comes out.
        EXPECT_EQ(mIntegerDraws, before + 1);
        EXPECT_EQ(s.mRandomDelayEnd, high ? 23000u : 4000u);
    }
    s.SetShortDelay(500);
    // The short delay is fixed at 2000 after the time given: 500 + 2000.
    EXPECT_EQ(s.mShortDelayEnd, 2500u);
}

// With no members and no request there is nothing to wait for, so the answer is true. With request
// 5 open, the fill fraction decides: 0.5 is not done, 1.0 is.
TEST_F(SubGroup, ARequestIsDoneWithMembersWithoutOneOrWhenFilled)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    EXPECT_TRUE(s.IsUnitRequestDone());
    s.SetUnitRequestID(5);
    float fill = 0.5f;
    // The lambda holds fill by reference, so changing the variable changes the next answer.
    s.GetPeers().mRequestFillFraction = [&](uint32_t) { return fill; };
    EXPECT_FALSE(s.IsUnitRequestDone());
    fill = 1.0f;
    EXPECT_TRUE(s.IsUnitRequestDone());
}

// A filled request's units become the sub-group's members when it starts
// gathering (mode 1001), last entry first; the request is then dropped. A
// unit already a member is not added twice.
TEST_F(SubGroup, GatheringTakesTheFilledRequestsUnitsAsMembersAndDropsTheRequest)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    ZVComplexUnit* member = s.GetMembers()[0]->GetUnit();
    ZVComplexUnit* a = Add(kSoldier, 20.0f, 20.0f);
    ZVComplexUnit* b = Add(kArcher, 21.0f, 20.0f);
    std::vector<uint32_t> asked, cancelled;
    s.GetPeers().mTakeRequestedUnits = [&](uint32_t id) {
        asked.push_back(id);
        std::vector<ZVComplexUnit*> units{b, a, member};
        // The callback takes a reference on each unit before it hands the list over.
        for (ZVComplexUnit* u : units) u->Reference();
        return units;
    };
    s.GetPeers().mRemoveRequest = [&](uint32_t id) { cancelled.push_back(id); };
    s.SetUnitRequestID(9);
    s.SetMode(1001, 1000);
    EXPECT_EQ(asked, std::vector<uint32_t>{9});
    EXPECT_EQ(cancelled, std::vector<uint32_t>{9});
    EXPECT_EQ(s.GetUnitRequestID(), kzvcpNoID);
    ASSERT_EQ(s.GetMembers().size(), 3u);
    for (ZVComplexUnit* u : {member, a, b}) EXPECT_TRUE(s.ContainsUnit(u));
    // Without a request there is nothing to take.
    s.SetMode(1001, 2000);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(s.GetMembers().size(), 3u);
}

// A regroup posts two orders, type 2 and then type 7, and readiness posts one of type 1. The
// serial in an order tells its receiver which sub-group it is about.
TEST_F(SubGroup, OrdersNameTheSubGroup)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    std::vector<ZVCPAGOrder> orders;
    s.GetPeers().mPostOrder = [&](const ZVCPAGOrder& o) { orders.push_back(o); };
    s.PostRegroupOrders(true);
    s.PostReadyOrder();
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0].mType, 2u);
    EXPECT_EQ(orders[1].mType, 7u);
    EXPECT_EQ(orders[2].mType, 1u);
    EXPECT_EQ(orders[0].mFirstSubGroupID, s.mSerial);
}

// A kind without a maker gives null, and so does a kind code such as 9 or -1. The maker set for
// kind 0 is used until it is set to an empty one.
TEST_F(SubGroup, TheFactoryMakesOnlyKindsWithAMaker)
{
    EXPECT_EQ(ZVCPCreateSubGroup(mPlayer.get(), nullptr, 0), nullptr);
    ZVCPSetSubGroupMaker(0, [](ZVComputerPlayer* p, ZVCPAttackGroup*, int32_t kind) -> ZVCPAttackSubGroup* {
        return new ZVTestLandSubGroup(p, kind);
    });
    ZVCPAttackSubGroup* made = ZVCPCreateSubGroup(mPlayer.get(), nullptr, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mKindCode, 0);
    EXPECT_EQ(ZVCPCreateSubGroup(mPlayer.get(), nullptr, 9), nullptr);
    EXPECT_EQ(ZVCPCreateSubGroup(mPlayer.get(), nullptr, -1), nullptr);
    // The table of makers outlives the test, so the entry is emptied again. The sub-group already
    // made is not affected and is discarded on its own.
    ZVCPSetSubGroupMaker(0, {});
    EXPECT_EQ(ZVCPCreateSubGroup(mPlayer.get(), nullptr, 0), nullptr);
    Discard(made);
}

// ---- the record ----

class SubGroupRecord : public SubGroup {
protected:
    // Three soldiers, the first two paired, the third targeting an enemy,
    // a route, targets, locations, a task and every scalar field changed.
    ZVTestLandSubGroup& Filled()
    {
        ZVTestLandSubGroup& s = WithSoldiers(3);
        auto& m = s.GetMembers();
        m[0]->SetPartner(m[1]);
        m[1]->SetPartner(m[0]);
        mEnemyUnit = AddEnemy(kSoldier, 30, 30);
        m[2]->SetTarget(mEnemyUnit);
        m[2]->mAttackTimer = 4321;
        m[2]->mPrejudices.push_back({kSoldier, 0, 0});
        m[2]->mNextThinkTime = 999;
        m[2]->mChooseResult = -1;
        m[1]->mAction = 105;
        m[1]->mObjective.mPoint = {4, 5};
        s.mRoute = {{1, 2, 3}, {4, 5, 6}};
        s.mBounds = U2DRectangle<long>(12, 10, 12, 10);
        s.mStagingLocation.mPoint = {20, 21};
        s.mAssemblyPoint.mPoint = {22, 23};
        s.mTask.mLocation.mPoint = {30, 30};
        s.mTask.mCode = kzvcpTaskAttackLocation;
        s.mTask.mTargetPlayer = 3;
        s.mTask.SetTargetUnit(mEnemyUnit);
        s.mTask.mValid = 1;
        s.mTask.mParameter = 0.25f;
        s.mPrimaryTargets = {{mEnemyUnit->GetID(), 2, 1}};
        s.mSecondaryTargets = {{123, 0, 0}};
        s.mAggression = 0.75f;
        s.mNextScanTime = 1250;
        s.mMode = 3000;
        s.mSplitMode = 2;
        s.mKindFlags = {1, 2, 3};
        s.mKindValues = {1, 2, 3, 4, 5};
        s.mKindFlagE = 1;
        return s;
    }
    // Null until Filled() has run; the tests compare a repaired target with it.
    ZVComplexUnit* mEnemyUnit = nullptr;
};

// A record names units by id. Between load and repair the members hold ids but no unit pointers,
// and saving at that point must already give the same bytes and checksum. The repair then finds
// the units, partners and targets from those ids.
TEST_F(SubGroupRecord, ALoadedAndRepairedSubGroupSavesTheSameBytesAndChecksum)
{
    ZVTestLandSubGroup& s = Filled();
    const std::vector<uint8_t> bytes = Save(s);
    const uint32_t sum = Checksum(s);
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result);
    ASSERT_EQ(result, 0);
    // The ids alone, before the repair, give the same record and sum.
    EXPECT_EQ(Save(*loaded), bytes);
    EXPECT_EQ(Checksum(*loaded), sum);
    EXPECT_EQ(loaded->GetMembers()[0]->GetUnit(), nullptr);
    EXPECT_EQ(loaded->RepairPointers(), 0);
    EXPECT_EQ(Save(*loaded), bytes);
    EXPECT_EQ(Checksum(*loaded), sum);
    auto& m = loaded->GetMembers();
    ASSERT_EQ(m.size(), 3u);
    // The loaded sub-group finds the same units in the world that the first one holds, so both
    // share them, and the words on the units are those written last.
    EXPECT_EQ(m[0]->GetUnit(), s.GetMembers()[0]->GetUnit());
    EXPECT_EQ(m[0]->GetPartner(), m[1]);
    EXPECT_EQ(m[1]->GetPartner(), m[0]);
    EXPECT_EQ(m[2]->GetTarget(), mEnemyUnit);
    EXPECT_EQ(m[2]->mPrejudices, s.GetMembers()[2]->mPrejudices);
    EXPECT_EQ(loaded->mRoute, s.mRoute);
    EXPECT_EQ(loaded->mTask, s.mTask);
    EXPECT_EQ(loaded->mPrimaryTargets, s.mPrimaryTargets);
    // The members' units carry the sub-group's mode again (none for a
    // mode unknown to the base).
    EXPECT_EQ(m[0]->GetUnit()->mWordBN, 3000);
    // The units still carry 3000 from the first repair, so the value checked below shows that this
    // repair resets the word.
    s.mMode = 4242;
    const std::vector<uint8_t> unknown = Save(s);
    ZVTestLandSubGroup* other = Load(unknown, unknown.size(), result);
    ASSERT_EQ(result, 0);
    other->RepairPointers();
    EXPECT_EQ(other->GetMembers()[0]->GetUnit()->mWordBN, kzvcpNoSubGroupMode);
}

// What the members' classes give is worked out again by the repair, the
// members in their saved order: a group with a splash attacker counts its
// targets' neighbours after a load as the saved game did.
TEST_F(SubGroupRecord, TheRepairWorksOutAgainWhatTheMembersClassesGiveInTheSavedOrder)
{
    // The archer's class gets an area effect, which makes the sub-group count as one with splash
    // attackers once an archer joins.
    ZVGetUnitClass(kArcher)->mAreaEffect = 2.0f;
    ZVTestLandSubGroup& s = WithSoldiers(2);
    s.AddUnit(Add(kArcher, 20.0f, 10.0f));
    ASSERT_EQ(s.mHasSplashAttackers, 1);
    // An order the ranking would not give.
    std::swap(s.GetMembers()[0]->mValue, s.GetMembers()[2]->mValue);
    const std::vector<uint8_t> bytes = Save(s);
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(loaded->RepairPointers(), 0);
    EXPECT_EQ(loaded->mHasSplashAttackers, 1);
    EXPECT_EQ(loaded->mCommonAbilities, s.mCommonAbilities);
    EXPECT_EQ(loaded->mHitsSpecialClass, s.mHitsSpecialClass);
    ASSERT_EQ(loaded->GetMembers().size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded->GetMembers()[i]->GetUnit(), s.GetMembers()[i]->GetUnit()) << i;
    EXPECT_EQ(Save(*loaded), bytes);
    // The goals given on joining are cleared before the scan, as for other target scans.
    for (ZVCPAttackSubGroupUnit* m : loaded->GetMembers()) m->GetUnit()->ClearGoalQueue(0);
    // One tile apart, so each should count the other as a neighbour. That count depends on the
    // splash mark, which the repair has to restore.
    loaded->mCandidates = {AddEnemy(kSoldier, 12, 12), AddEnemy(kSoldier, 13, 12)};
    loaded->ScanForTargets(0);
    ASSERT_EQ(loaded->mPrimaryTargets.size(), 2u);
    EXPECT_EQ(loaded->mPrimaryTargets[0].mNeighbourCount, 1);
    EXPECT_EQ(loaded->mPrimaryTargets[1].mNeighbourCount, 1);
}

// Of the four saved members two are dropped: the tower for its kind, and the first soldier because
// its owner is now the enemy. The others move up, so the loaded members 0 and 1 are the saved
// members 1 and 2.
TEST_F(SubGroupRecord, TheRepairDropsMembersWhoseUnitsNoLongerQualifyAndTheirPartners)
{
    ZVTestLandSubGroup& s = Filled();
    // The tower is no fighting kind; the first soldier went over to the
    // enemy after the save.
    ZVComplexUnit* tower = Add(military::kTower, 40, 40);
    // Joining accepts the tower; it is the repair that sorts it out.
    s.AddUnit(tower);
    const std::vector<uint8_t> bytes = Save(s);
    ZVComplexUnit* turned = s.GetMembers()[0]->GetUnit();
    turned->SetOwner(mEnemy.get());
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(loaded->RepairPointers(), 0);
    // The owner only had to differ during the repair. The first sub-group still has this unit as a
    // member, so it goes back to its player.
    turned->SetOwner(mPlayer.get());
    ASSERT_EQ(loaded->GetMembers().size(), 2u);
    EXPECT_EQ(loaded->GetMembers()[0]->GetUnit(), s.GetMembers()[1]->GetUnit());
    EXPECT_EQ(loaded->GetMembers()[1]->GetUnit(), s.GetMembers()[2]->GetUnit());
    // Its partner was dropped: it has none.
    EXPECT_EQ(loaded->GetMembers()[0]->GetPartner(), nullptr);
}

// A member that fell before the save still lies in the world: the game
// that was saved keeps it until the sub-group's own step lets it go, so the
// loaded one keeps it too, partner and all.
TEST_F(SubGroupRecord, TheRepairKeepsAMemberThatFellAsTheSavedGameKeepsIt)
{
    ZVTestLandSubGroup& s = Filled();
    // No hit points alone does not disqualify a member at the repair, unlike a change of owner.
    // Dropping it would also clear the partner of member 1 and make the saved bytes differ.
    s.GetMembers()[0]->GetUnit()->mHitPoints = 0;
    const std::vector<uint8_t> bytes = Save(s);
    const uint32_t sum = Checksum(s);
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(loaded->RepairPointers(), 0);
    ASSERT_EQ(loaded->GetMembers().size(), 3u);
    EXPECT_EQ(loaded->GetMembers()[0]->GetUnit(), s.GetMembers()[0]->GetUnit());
    EXPECT_EQ(loaded->GetMembers()[1]->GetPartner(), loaded->GetMembers()[0]);
    EXPECT_EQ(Save(*loaded), bytes);
    EXPECT_EQ(Checksum(*loaded), sum);
}

// The repair runs at 5000, so ten seconds give a deadline of 15000. A request is kept only if the
// peers say it still exists: the first load loses request 12, the second keeps it.
TEST_F(SubGroupRecord, TheRepairGivesAGatheringSubGroupTenSecondsAndDropsAGoneRequest)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    // Written straight into the field, so the deadline that SetMode gives on entering 1001 is not
    // set.
    s.mMode = 1001;
    s.SetUnitRequestID(12);
    const std::vector<uint8_t> bytes = Save(s);
    mTime = 5000;
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result);
    ASSERT_EQ(result, 0);
    loaded->RepairPointers();
    EXPECT_EQ(loaded->mAssemblyDeadline, 15000u);
    EXPECT_EQ(loaded->GetUnitRequestID(), kzvcpNoID);

    loaded = Load(bytes, bytes.size(), result);
    ASSERT_EQ(result, 0);
    // Set between load and repair, because the repair is what asks it.
    loaded->GetPeers().mRequestExists = [](uint32_t id) { return id == 12; };
    loaded->RepairPointers();
    EXPECT_EQ(loaded->GetUnitRequestID(), 12u);
}

// A group that began gathering before the save waits for its members
// until the deadline it was given then; a record older than the saved
// deadline gets ten seconds from the load.
TEST_F(SubGroupRecord, AGatheringSubGroupKeepsItsDeadlineThroughASave)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    s.SetMode(1001, 2000);
    // Gathering gets thirty seconds from the time passed in: 2000 + 30000.
    ASSERT_EQ(s.mAssemblyDeadline, 32000u);
    mTime = 5000;
    // The current version brings back 32000 although the clock stands at 5000. Version 54 holds no
    // deadline, so the repair gives 5000 + 10000.
    for (const auto& [minor, deadline] : {std::pair<uint32_t, uint32_t>{kMinor, 32000u}, {54u, 15000u}}) {
        SCOPED_TRACE(minor);
        const std::vector<uint8_t> bytes = Save(s, minor);
        long result = -1;
        // The layout follows the version, so the load must be told the same one the save used.
        ZVTestLandSubGroup* loaded = Load(bytes, bytes.size(), result, kzvcpSubGroupLand, minor);
        ASSERT_EQ(result, 0);
        loaded->RepairPointers();
        EXPECT_EQ(loaded->mAssemblyDeadline, deadline);
    }
}

// The kind values are a count followed by that many words. A reader must take the whole list to
// stay in step with the record, even where it has room for only five values.
TEST_F(SubGroupRecord, KindValuesFollowTheVersion)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    s.mKindValues = {9, 8, 7, 6, 5};
    // Before 2.17 there are none; the tail of 2.50 is absent before it.
    std::vector<uint8_t> old = Save(s, 16);
    long result = -1;
    ZVTestLandSubGroup* loaded = Load(old, old.size(), result, kzvcpSubGroupLand, 16);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(loaded->mKindValues, (std::array<uint32_t, 5>{}));
    // A count of 7 fills the five and skips two.
    std::vector<uint8_t> bytes = Save(s, 49);
    // At version 49 the kind values end the record: one count and five values of four bytes each
    // make 24.
    const size_t at = bytes.size() - 24;
    uint32_t count;
    std::memcpy(&count, &bytes[at], 4);
    // Makes sure that the offset really hits the count before it is overwritten.
    ASSERT_EQ(count, 5u);
    count = 7;
    std::memcpy(&bytes[at], &count, 4);
    // Two more words follow the five to match the count of 7. They must be read past without
    // changing the values kept.
    for (uint32_t extra : {100u, 200u}) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&extra);
        bytes.insert(bytes.end(), p, p + 4);
    }
    loaded = Load(bytes, bytes.size(), result, kzvcpSubGroupLand, 49);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(loaded->mKindValues, (std::array<uint32_t, 5>{9, 8, 7, 6, 5}));
}

// Cuts the record at every length from 0 to one byte short. A partly read sub-group must not be
// returned: the load gives null and reports bad data, wherever the record breaks off.
TEST_F(SubGroupRecord, EveryCutOfTheRecordIsRefused)
{
    ZVTestLandSubGroup& s = Filled();
    const std::vector<uint8_t> bytes = Save(s);
    for (size_t size = 0; size < bytes.size(); ++size) {
        // Starts at 0, which means success, so the load itself has to set the error.
        long result = 0;
        EXPECT_EQ(Load(bytes, size, result), nullptr) << size;
        EXPECT_EQ(result, kzvArchiveBadData) << size;
    }
}

TEST_F(SubGroupRecord, DamagedFieldsAreRefused)
{
    ZVTestLandSubGroup& s = WithSoldiers(1);
    const std::vector<uint8_t> bytes = Save(s);
    // Takes the record by value, so each case damages its own copy in one word and the rest stays
    // good.
    const auto word = [&](std::vector<uint8_t> b, size_t at, uint32_t v) {
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // The offsets of the fields within a one-member record.
    const size_t memberKind = 4, memberAt = 8;
    // The sum is 47 bytes into the record, and the trait checked next to it follows four bytes
    // later, at 51. A change to the member's layout moves both.
    const size_t memberBehaviour = memberAt + 20 + 4 + 4 + 4 + 4 + 3;
    const size_t memberSteadiness = memberBehaviour + 4;
    float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    // Where the aggression lies without members: after the member and route
    // counts, the bounds, the two locations, the task, the request id and
    // the scan radius.
    ZVTestLandSubGroup& empty = NewSubGroup();
    // The sum is 114. It holds for a record without members, so memberBytes is added wherever it
    // is used.
    const size_t aggression = 4 + 4 + 16 + 20 + 20 + 42 + 4 + 4;
    // What one member adds to a record, found by comparing with an empty sub-group's. Fields after
    // the member list lie this much further on.
    const size_t memberBytes = bytes.size() - Save(empty).size();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t kind;
    };
    // The huge counts must be refused although the words after them are sound. The trait above 1
    // is 0x40000000, the bits of 2.0. The last case leaves the bytes alone and asks for a kind
    // other than the one saved.
    const Case cases[] = {
        {"member count 0xFFFFFFFF", word(bytes, 0, 0xFFFFFFFFu), 0},
        {"member kind 17", word(bytes, memberKind, 17), 0},
        {"member kind unlike its record", word(bytes, memberBehaviour, 3), 0},
        {"a trait that is not a number", word(bytes, memberSteadiness, nanBits), 0},
        {"a trait above 1", word(bytes, memberSteadiness, 0x40000000u), 0},
        {"route count 0xFFFFFFFF", word(bytes, 4 + memberBytes, 0xFFFFFFFFu), 0},
        {"aggression not a number", word(bytes, memberBytes + aggression, nanBits), 0},
        {"another kind code", bytes, 1},
    };
    for (const Case& c : cases) {
        long result = 0;
        EXPECT_EQ(Load(c.bytes, c.bytes.size(), result, c.kind), nullptr) << c.what;
        EXPECT_EQ(result, kzvArchiveBadData) << c.what;
    }
}

} // namespace
} // namespace tactics
