/*
 * Drives a computer player's personnel through pooling units, filling and expiring requests,
 * handing units over, following replacements and saving its record. Units reach a request from the
 * pool, by being returned or offered, or by being named in it, while class entries left open
 * become training orders or citizen conversions. The Personnel fixture swaps the peers for lambdas
 * that record their calls and answer from its fields, so a test sets a field, acts, and reads the
 * lists. Two tests go further out, to the computer player's whole record and to the exploration
 * manager as an asker.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPExplorationManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/units/ZVArchive.h"

using namespace military;

namespace {

using census::kArcher;
using census::kCitizen;
using census::kSoldier;

class Personnel : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        if (HasFatalFailure()) return;
        ZVCPPersonnelPeers& peers = Staff().GetPeers();
        // Notes the unit and declines it, so a test sees who was offered while no group really
        // takes anyone.
        peers.mTakeUnitIntoContinentGroup = [this](ZVComplexUnit& unit) {
            mOffered.push_back(unit.GetID());
            return false;
        };
        peers.mRemoveFromContinentGroups = [this](ZVComplexUnit& unit) { mLeft.push_back(unit.GetID()); };
        peers.mHasSelectedPower = [this](int32_t power) { return power == mSelectedPower; };
        // Reports success, which is why a case that converts expects no training order.
        peers.mConvertCitizenForClass = [this](uint32_t classId) {
            mConverted.push_back(classId);
            return true;
        };
        peers.mIsNewUnit = [this](const ZVComplexUnit& unit) { return unit.GetID() == mNewUnit; };
        peers.mIsInSubGroup = [this](const ZVComplexUnit& unit) { return unit.GetID() == mInSubGroup; };
        // Counts the draws as well as supplying the value, so a test can tell a draw that failed
        // from one that was not made.
        ZVGetComputerPlayerServices().mRandomUnit = [this] {
            ++mDraws;
            return mDraw;
        };
    }
    void TearDown() override
    {
        // The staff is reached through mPlayer, so it is cleared before the base TearDown. After
        // that the fixture gives up its own reference to each request in mHeld.
        Staff().Clear();
        for (ZVCPPersonnelRequest* r : mHeld) r->Dereference();
        Military::TearDown();
    }

    ZVCPPersonnel& Staff() { return mPlayer->GetCombatManager().GetPersonnel(); }
    // MakeRequest returns a request that already carries a reference for its asker. Keeping it in
    // mHeld lets a test read the request after the personnel has removed it. The 3 is the
    // continent id.
    ZVCPPersonnelRequest* Request(const std::vector<uint32_t>& classes, const std::vector<uint32_t>& units = {})
    {
        ZVCPPersonnelRequest* r = Staff().MakeRequest(classes, units, 3);
        mHeld.push_back(r);
        return r;
    }
    // Lists the entries in their stored order, as the class id for a class entry and the unit id
    // for a unit entry.
    static std::vector<uint32_t> Classes(const ZVCPPersonnelRequest& r)
    {
        std::vector<uint32_t> out;
        for (const auto& e : r.mEntries) out.push_back(e.IsClassEntry() ? e.mClassID : e.mUnitID);
        return out;
    }
    uint32_t Queued(int32_t classId) const { return mPlayer->GetUnitManager().GetUnitCount(uint32_t(classId)); }
    int32_t QueuedCount(int32_t classId)
    {
        // Looked up with find, so reading a class that was never ordered gives 0 and adds no
        // counter.
        const auto& counters = mPlayer->GetUnitManager().GetRequests().mQueuedUnitCounters;
        const auto found = counters.find(uint32_t(classId));
        return found != counters.end() ? found->second : 0;
    }

    std::vector<ZVCPPersonnelRequest*> mHeld;
    std::vector<uint32_t> mOffered, mLeft, mConverted;
    int32_t mSelectedPower = 0;
    // Ids of the one unit that the peers report as new and the one they report as in a sub group.
    uint32_t mNewUnit = 0, mInSubGroup = 0;
    double mDraw = 0.0;
    int mDraws = 0;
};

} // namespace

TEST_F(Personnel, RequestsTakeIdsFromZeroAndListClassesThenUnitsLastFirst)
{
    ZVComplexUnit* u = Add(kSoldier);
    ZVCPPersonnelRequest* first = Request({uint32_t(kArcher), uint32_t(kScout)}, {u->GetID()});
    EXPECT_EQ(first->mRequestID, 0u);
    // The classes {archer, scout} are stored as scout, archer; the named unit follows at index 2.
    EXPECT_EQ(Classes(*first), (std::vector<uint32_t>{uint32_t(kScout), uint32_t(kArcher), u->GetID()}));
    // The named unit exists: it is delivered at once.
    EXPECT_EQ(first->mEntries[2].mUnit, u);
    EXPECT_EQ(first->mFilledCount, 1);
    // One of three entries is filled, hence 1/3.
    EXPECT_FLOAT_EQ(first->mFillFraction, 1.0f / 3.0f);
    EXPECT_EQ(first->mContinentID, 3);
    // One reference belongs to the personnel and one to the asker, here mHeld.
    EXPECT_EQ(first->GetReferenceCount(), 2u);

    ZVCPPersonnelRequest* empty = Request({});
    EXPECT_EQ(empty->mRequestID, 1u);
    EXPECT_EQ(empty->mFillFraction, 0.0f);
    ZVComplexUnit* idle = Add(kArcher);
    Staff().ReturnUnit(*idle);
    EXPECT_EQ(empty->mFilledCount, 0) << "an empty request is never offered units";

    // A named unit that does not exist is dropped from the request.
    ZVCPPersonnelRequest* gone = Request({}, {0x02FFFFF0u});
    EXPECT_TRUE(gone->mEntries.empty());
    Staff().RemoveRequest(0);
    EXPECT_EQ(Staff().FindRequest(0), nullptr);
    // Ids 0, 1 and 2 have been given out, and removing request 0 does not free its id, so the next
    // is 3.
    EXPECT_EQ(Request({})->mRequestID, 3u) << "ids are never reused";
}

TEST_F(Personnel, APoolOfTwoFillsARequestForTwoAndMarksTheUnitsDelivered)
{
    ZVComplexUnit* a = Add(kSoldier);
    ZVComplexUnit* b = Add(kSoldier);
    Staff().PoolUnit(*a);
    Staff().PoolUnit(*b);
    // The pool is searched while the request is being made, before training is ordered. Two
    // soldiers meet two entries, so the fraction is 2/2 and no order goes out.
    ZVCPPersonnelRequest* r = Request({uint32_t(kSoldier), uint32_t(kSoldier)});
    EXPECT_EQ(r->mFilledCount, 2);
    EXPECT_EQ(r->mFillFraction, 1.0f);
    EXPECT_TRUE(Staff().GetPool().empty());
    EXPECT_EQ(a->mWordBN, kzvcpCodeDelivered);
    EXPECT_EQ(b->mWordBN, kzvcpCodeDelivered);
    EXPECT_EQ(QueuedCount(kSoldier), 0) << "nothing is trained for filled entries";
}

TEST_F(Personnel, AUnitReturnedTwiceIsPooledOnceAndDeliveredOnce)
{
    ZVComplexUnit* a = Add(kSoldier);
    // Taken before the returns, so the later comparison shows that the pool holds a single
    // reference after two returns.
    const unsigned long references = a->GetReferenceCount();
    Staff().ReturnUnit(*a);
    Staff().ReturnUnit(*a);
    EXPECT_EQ(Staff().GetPool().size(), 1u);
    EXPECT_EQ(a->GetReferenceCount(), references + 1);
    ZVCPPersonnelRequest* r = Request({uint32_t(kSoldier), uint32_t(kSoldier)});
    EXPECT_EQ(r->mFilledCount, 1) << "one unit fills one entry";
    EXPECT_TRUE(Staff().GetPool().empty());
}

TEST_F(Personnel, AnOfferedUnitFillsTheLowestOpenRequestItsOwnEntryFirstThenTheLastOfItsClass)
{
    ZVComplexUnit* u = Add(kSoldier);
    ZVCPPersonnelRequest* full = Request({});
    // Setting the fraction to 1 by hand makes this request look complete, so the offer must pass
    // over it although it has the lowest id.
    full->mFillFraction = 1.0f;
    ZVCPPersonnelRequest* second = Request({uint32_t(kSoldier), uint32_t(kArcher), uint32_t(kSoldier)});
    ZVCPPersonnelRequest* third = Request({uint32_t(kSoldier)});
    // The class entries are [soldier, archer, soldier]: the last soldier
    // entry is filled first.
    EXPECT_TRUE(Staff().OfferUnitToRequests(*u));
    EXPECT_EQ(second->mEntries[2].mUnit, u);
    // This request wants a soldier too, but its id is higher than that of `second`, which takes
    // the unit.
    EXPECT_EQ(third->mFilledCount, 0);

    // A request naming the unit takes it before its open class entry.
    ZVComplexUnit* v = Add(kSoldier);
    u->mHitPoints = 0; // not handed back when its request goes
    ZVCPPersonnelRequest* named = Request({uint32_t(kSoldier)}, {0x02FFFFF1u});
    // The made-up unit id is dropped when the request is made, leaving the soldier entry at index
    // 0. The entry for v is appended by hand, since naming v in the request would have delivered
    // it at once.
    named->mEntries.push_back({nullptr, 0, v->GetID(), 0});
    // Both of these still have an open soldier entry and a lower id, so either would take v before
    // `named` was reached.
    Staff().RemoveRequest(second->mRequestID);
    Staff().RemoveRequest(third->mRequestID);
    EXPECT_TRUE(Staff().OfferUnitToRequests(*v));
    ASSERT_EQ(named->mEntries.size(), 2u);
    EXPECT_EQ(named->mEntries[1].mUnit, v);
    EXPECT_TRUE(named->mEntries[0].IsOpen());
}

TEST_F(Personnel, OpenClassEntriesAreTrainedOnceAndCancelledAtExpiry)
{
    struct Case {
        const char* what;
        int32_t startingResources;
        uint32_t lifetime;
    } cases[] = {{"plain game", 0, kzvcpRequestLifetime}, {"death match", 1, kzvcpDeathMatchRequestLifetime}};
    for (const Case& c : cases) {
        // The service keeps this lambda after the loop turn ends, so the case is captured by copy,
        // not by reference.
        ZVGetComputerPlayerServices().mGameOptions = [c] {
            ZVCPGameOptions o;
            o.mStartingResources = c.startingResources;
            return o;
        };
        mTime = 1000;
        ZVCPPersonnelRequest* r = Request({uint32_t(kSoldier)});
        EXPECT_EQ(r->mExpiryTime, 1000 + c.lifetime) << c.what;
        EXPECT_EQ(QueuedCount(kSoldier), 1) << c.what;
        // The entry is already marked as ordered, so filling again must leave the training count
        // at 1.
        Staff().FillRequest(*r);
        EXPECT_EQ(QueuedCount(kSoldier), 1) << c.what << ": ordered once";
        // Kept apart because the personnel will soon hold the last reference; once it drops the
        // request, r must not be read.
        const uint32_t id = r->mRequestID;
        // The asker lets go of its reference; the personnel holds one.
        mHeld.pop_back();
        r->Dereference();
        // One tick before the expiry time the request still stands; at exactly that time it ends.
        Staff().Update(1000 + c.lifetime - 1);
        EXPECT_NE(Staff().FindRequest(id), nullptr) << c.what;
        EXPECT_EQ(Staff().GetNextUpdateTime(), 1000 + c.lifetime - 1 + kzvcpPersonnelInterval);
        Staff().Update(1000 + c.lifetime);
        EXPECT_EQ(Staff().FindRequest(id), nullptr) << c.what << ": an emptied request goes";
        EXPECT_EQ(QueuedCount(kSoldier), 0) << c.what << ": the training is withdrawn";
    }
}

TEST_F(Personnel, AnExpiredRequestHoldingUnitsWaitsCompleteForItsAsker)
{
    ZVComplexUnit* u = Add(kSoldier);
    ZVCPPersonnelRequest* r = Request({uint32_t(kSoldier), uint32_t(kArcher)}, {u->GetID()});
    // The two open class entries go at expiry. That leaves one entry, and it is filled, so the
    // fraction moves from 1/3 to 1/1.
    Staff().Update(r->mExpiryTime);
    ASSERT_NE(Staff().FindRequest(r->mRequestID), nullptr);
    EXPECT_EQ(r->mFillFraction, 1.0f);
    EXPECT_EQ(Classes(*r), std::vector<uint32_t>{u->GetID()});
    // Removing it hands the unit back to the pool.
    Staff().RemoveRequest(r->mRequestID);
    EXPECT_TRUE(r->mEntries.empty());
    EXPECT_TRUE(Staff().IsPooled(*u));
}

TEST_F(Personnel, TheCitizenConversionPowerIsTriedOnlyWithItAndADrawUpToPointThree)
{
    struct Case {
        const char* what;
        int32_t power;
        double draw;
        // An entry is served by one route: either conversions or trained is 1, and the other is 0.
        int draws, conversions, trained;
    } cases[] = {{"no power: no draw", 0, 0.0, 0, 0, 1},
                 {"a draw of 0.3 tries the power", kzvcpCitizenConversionPower, 0.3, 1, 1, 0},
                 {"a larger draw trains", kzvcpCitizenConversionPower, 0.3000001, 1, 0, 1},
                 {"another power: no draw", 53, 0.0, 0, 0, 1}};
    for (const Case& c : cases) {
        mSelectedPower = c.power;
        mDraw = c.draw;
        mDraws = 0;
        mConverted.clear();
        // Requests of earlier cases stay open and keep their training orders, so each case
        // compares the change in the counter and not its total.
        const int32_t before = QueuedCount(kArcher);
        ZVCPPersonnelRequest* r = Request({uint32_t(kArcher)});
        EXPECT_EQ(mDraws, c.draws) << c.what;
        EXPECT_EQ(int(mConverted.size()), c.conversions) << c.what;
        EXPECT_EQ(QueuedCount(kArcher) - before, c.trained) << c.what;
        // Conversion and training both leave the entry marked as ordered.
        EXPECT_EQ(r->mEntries[0].mOrdered, 1) << c.what;
    }
}

TEST_F(Personnel, ReleasingTheFirstUnitKeepsTheCountsRemovingTheLastGivesOne)
{
    ZVComplexUnit* a = Add(kSoldier);
    ZVComplexUnit* b = Add(kArcher);
    ZVCPPersonnelRequest* r = Request({}, {a->GetID(), b->GetID()});
    ASSERT_EQ(r->mFilledCount, 2);
    // Named units are stored last first, so the entries are [b, a] and the first to be released is
    // b.
    r->ReleaseFirstUnit();
    // The release takes the entry away but not its count: one entry is left while mFilledCount
    // stays 2. The count is therefore not the number of units still held.
    EXPECT_EQ(r->mFilledCount, 2);
    EXPECT_EQ(r->mFillFraction, 1.0f);
    EXPECT_EQ(mLeft, std::vector<uint32_t>{b->GetID()}) << "a military unit leaves the continent groups";
    ASSERT_EQ(r->GetEntryCount(), 1);
    EXPECT_TRUE(r->RemoveUnit(a));
    // Removing a lowers the count from 2 to 1. No entry is left to divide by, and the fraction
    // reads 1.
    EXPECT_EQ(r->mFilledCount, 1);
    EXPECT_EQ(r->mFillFraction, 1.0f);
    // A unit that is not in the request, or a null one, is answered with false and changes
    // nothing.
    EXPECT_FALSE(r->RemoveUnit(a));
    EXPECT_FALSE(r->RemoveUnit(nullptr));
}

TEST_F(Personnel, HandOverWaitsWhileThePlayerIsInactiveAndLaterSkipsUnitsNoLongerFree)
{
    ZVComplexUnit* keep = Add(kSoldier);
    ZVComplexUnit* dead = Add(kSoldier);
    ZVComplexUnit* fresh = Add(kSoldier);
    ZVComplexUnit* grouped = Add(kSoldier);
    ZVComplexUnit* foreign = AddEnemy(kSoldier, 3, 3);
    mPlayer->SetActive(false);
    // While the player is inactive no unit is examined: all five are put on the deferred list,
    // even the enemy's.
    for (ZVComplexUnit* u : {keep, dead, fresh, grouped, foreign}) EXPECT_FALSE(Staff().HandOverUnit(*u));
    EXPECT_EQ(keep->mWordBN, kzvcpCodeHeld);
    EXPECT_EQ(Staff().GetDeferredUnitIds().size(), 5u);
    EXPECT_TRUE(mOffered.empty());

    // On again (as a loaded record restores it, without the player's own
    // hand-over).
    mPlayer->GetParameters().mActiveComputerPlayer = 1;
    // Each of the other four now fails for its own reason: no hit points, reported as new, in a
    // sub group, or owned by the enemy. These states are set before the hand-over because that is
    // when they are checked.
    dead->mHitPoints = 0;
    mNewUnit = fresh->GetID();
    mInSubGroup = grouped->GetID();
    Staff().HandOverDeferredUnits();
    EXPECT_EQ(mOffered, std::vector<uint32_t>{keep->GetID()});
    EXPECT_EQ(keep->mWordBN, kzvcpCodeOffered);
    // The skipped units leave the list as well; they are not kept for a later try.
    EXPECT_TRUE(Staff().GetDeferredUnitIds().empty());
}

// What the personnel held back while the player was off is handed over by
// the player itself: when it is switched on again, and at the town refresh
// of a game's start or load (an inactive player holds its units still).
TEST_F(Personnel, ThePlayerHandsOverWhatWasHeldBackWhenOnAgainAndAtTheTownRefresh)
{
    ZVComplexUnit* first = Add(kSoldier);
    ZVComplexUnit* second = Add(kSoldier);
    mPlayer->SetActive(false);
    EXPECT_FALSE(Staff().HandOverUnit(*first));
    ZVPlayer& player = *mPlayer;
    player.RefreshTowns();
    EXPECT_TRUE(mOffered.empty());
    EXPECT_EQ(Staff().GetDeferredUnitIds(), std::set<uint32_t>{first->GetID()});
    EXPECT_EQ(first->mWordBN, kzvcpCodeHeld);

    mPlayer->SetActive(true);
    EXPECT_EQ(mOffered, std::vector<uint32_t>{first->GetID()});
    EXPECT_TRUE(Staff().GetDeferredUnitIds().empty());
    // Switched on while on already: nothing more to hand over.
    mPlayer->SetActive(true);
    EXPECT_EQ(mOffered.size(), 1u);

    mPlayer->SetActive(false);
    EXPECT_FALSE(Staff().HandOverUnit(*second));
    // The record restores the flag directly (as a load does): the refresh
    // of the loaded game's towns hands the unit over.
    mPlayer->GetParameters().mActiveComputerPlayer = 1;
    player.RefreshTowns();
    // mOffered gathers over the whole test: the first unit came from switching on, the second from
    // the refresh.
    EXPECT_EQ(mOffered, (std::vector<uint32_t>{first->GetID(), second->GetID()}));
    EXPECT_TRUE(Staff().GetDeferredUnitIds().empty());
}

TEST_F(Personnel, IdleUnitsArePooledOnlyWhenOursAndSettledTakenUnitsAreGivenUp)
{
    ZVComplexUnit* mine = Add(kSoldier);
    ZVComplexUnit* fresh = Add(kSoldier);
    ZVComplexUnit* foreign = AddEnemy(kSoldier, 3, 3);
    mNewUnit = fresh->GetID();
    // The peer reports `fresh` as new and `foreign` belongs to the enemy, so `mine` alone enters
    // the pool.
    for (ZVComplexUnit* u : {mine, fresh, foreign}) Staff().AddIdleUnit(*u);
    EXPECT_TRUE(Staff().IsPooled(*mine));
    EXPECT_FALSE(Staff().IsPooled(*fresh));
    EXPECT_FALSE(Staff().IsPooled(*foreign));
    EXPECT_TRUE(Staff().TakeUnit(*mine));
    EXPECT_EQ(mine->mWordBN, kzvcpCodeGivenUp);
    // The first call took the unit out of the pool, so the second finds nothing to take and
    // returns false.
    EXPECT_FALSE(Staff().TakeUnit(*mine));
}

TEST_F(Personnel, AReplacedUnitIsFollowedOnlyWhenTheNewOneIsOurs)
{
    ZVComplexUnit* pooled = Add(kSoldier);
    ZVComplexUnit* delivered = Add(kArcher);
    ZVComplexUnit* ours = Add(kSoldier);
    ZVComplexUnit* oursToo = Add(kArcher);
    ZVComplexUnit* theirs = AddEnemy(kArcher, 3, 3);
    Staff().PoolUnit(*pooled);
    ZVCPPersonnelRequest* r = Request({}, {delivered->GetID()});
    ASSERT_EQ(r->mEntries[0].mUnit, delivered);

    // Each pair is {old unit, new unit}. The pool follows to the new soldier, but the delivered
    // archer became an enemy unit, so its entry is dropped and not reopened.
    Staff().OnUnitsReplaced({{pooled, ours}, {delivered, theirs}});
    EXPECT_FALSE(Staff().IsPooled(*pooled));
    EXPECT_TRUE(Staff().IsPooled(*ours));
    EXPECT_TRUE(r->mEntries.empty()) << "a unit that changed hands leaves the request";

    ZVCPPersonnelRequest* s = Request({}, {ours->GetID()});
    Staff().OnUnitsReplaced({{ours, oursToo}});
    ASSERT_EQ(s->mEntries.size(), 1u);
    EXPECT_EQ(s->mEntries[0].mUnit, oursToo);
    // The entry takes over the class of the new unit: it held a soldier and now reads archer.
    EXPECT_EQ(s->mEntries[0].mClassID, uint32_t(kArcher));
}

// ---- the record ----

namespace {

std::vector<uint8_t> Bytes(ZVCPPersonnel& p) { return RecordBytes(p); }
long Read(ZVCPPersonnel& p, const std::vector<uint8_t>& bytes) { return ReadRecord(p, bytes); }

// Overwrites four bytes, lowest first: 1000 is stored as E8 03 00 00. The bounds are not checked,
// so at + 3 must lie inside the vector.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

TEST_F(Personnel, TheRecordComesBackRepairedWithoutDuplicatesOrUnitsOfOthers)
{
    ZVComplexUnit* a = Add(kSoldier);
    ZVComplexUnit* b = Add(kArcher);
    ZVComplexUnit* foreign = AddEnemy(kSoldier, 3, 3);
    Staff().PoolUnit(*a);
    Staff().PoolUnit(*a); // twice: the second goes at the repair
    // PoolUnit accepts an enemy unit, which AddIdleUnit turns away, so the repair has a foreign
    // unit to throw out.
    Staff().PoolUnit(*foreign);
    Request({uint32_t(kSoldier)}, {b->GetID()});
    ZVCPPersonnelRequest* second = Request({uint32_t(kCitizen), uint32_t(kArcher)});
    // The unit stands in both requests, as a saved game may bring back.
    second->mEntries[1].mUnit = b;
    b->Reference();
    ++second->mFilledCount;
    // An open unit entry and a unit of another player.
    second->mEntries.push_back({nullptr, 0, 0x02FFFFF2u, 0});
    ZVComplexUnit* enemyUnit = AddEnemy(kArcher, 4, 4);
    second->mEntries.push_back({enemyUnit, uint32_t(kArcher), kzvcpNoUnitID, 1});
    enemyUnit->Reference();
    // Handing b over while the player is off puts an id on the deferred list, so that part of the
    // record is not empty. Setting the flag directly afterwards keeps the player from handing b
    // over.
    mPlayer->SetActive(false);
    Staff().HandOverUnit(*b);
    mPlayer->GetParameters().mActiveComputerPlayer = 1;
    Staff().Update(10);
    const std::vector<uint8_t> bytes = Bytes(Staff());

    // A second personnel for the same player, so the ids in the record lead back to the units
    // created above.
    ZVCPPersonnel loaded(*mPlayer);
    ASSERT_EQ(Read(loaded, bytes), 0);
    EXPECT_EQ(loaded.GetNextRequestId(), 2u);
    EXPECT_EQ(loaded.GetNextUpdateTime(), 10 + kzvcpPersonnelInterval);
    EXPECT_EQ(Bytes(loaded), bytes) << "before the repair the ids stand in";
    // The repair turns the stored ids into unit pointers and drops what does not belong.
    EXPECT_EQ(loaded.RepairAfterLoad(0, 0), 0);
    // Pool: a once (the request took the other entry); the foreign unit
    // goes.
    ASSERT_EQ(loaded.GetPool().size(), 1u);
    EXPECT_EQ(loaded.GetPool().begin()->second.mUnit, a);
    const ZVCPPersonnelRequest* r0 = loaded.FindRequest(0);
    const ZVCPPersonnelRequest* r1 = loaded.FindRequest(1);
    ASSERT_NE(r0, nullptr);
    ASSERT_NE(r1, nullptr);
    ASSERT_EQ(r0->mEntries.size(), 2u);
    EXPECT_EQ(r0->mEntries[0].mUnit, a);
    // b stood in both requests; request 0 keeps it and request 1 loses it.
    EXPECT_EQ(r0->mEntries[1].mUnit, b);
    EXPECT_EQ(r0->mFilledCount, 2);
    // The hand-over came after the delivery and marked b as held; that mark is still there after
    // the repair.
    EXPECT_EQ(b->mWordBN, kzvcpCodeHeld);
    // Request 1 loses the duplicate b, the open unit entry and the foreign
    // unit; its open archer entry stays.
    ASSERT_EQ(r1->mEntries.size(), 1u);
    EXPECT_TRUE(r1->mEntries[0].IsOpen());
    EXPECT_EQ(r1->mEntries[0].mClassID, uint32_t(kArcher));
    // Request 1 had four entries and one counted unit. The archer entry that is left is unfilled,
    // so the count is 0 and the fraction 0/1.
    EXPECT_EQ(r1->mFilledCount, 0);
    EXPECT_EQ(r1->mFillFraction, 0.0f);
    EXPECT_EQ(loaded.GetDeferredUnitIds(), std::set<uint32_t>{b->GetID()});
    EXPECT_EQ(PrintedText([&](std::FILE* out) { loaded.WriteOutOfSynchDump(out); }).empty(), false);
    loaded.Clear();
}

TEST_F(Personnel, TheRecordRefusesOversizedCountsRepeatedIdsAndShortInput)
{
    Request({uint32_t(kSoldier)});
    Request({uint32_t(kArcher)});
    Staff().PoolUnit(*Add(kSoldier));
    const std::vector<uint8_t> good = Bytes(Staff());
    // The pool comes first: a 4-byte count and one 8-byte entry put the request count at offset
    // 12.
    const size_t requests = 4 + 8;
    const size_t firstRequest = requests + 4;
    // What follows a request's 4-byte id: the entry count, one 13-byte entry and the remaining
    // fields, 47 bytes in all. A request thus takes 51 bytes with its id.
    const size_t requestBytes = 4 + 13 + 4 + 4 + 2 + 4 + 8 + 8;
    // 16 + 2 * 51 + 12 = 130 bytes. The patches below go by offset, so a changed layout must stop
    // the test here, before they hit the wrong fields.
    ASSERT_EQ(good.size(), firstRequest + 2 * (4 + requestBytes) + 4 + 4 + 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each case is the good record with one 32-bit value changed, so a refusal can be traced to
    // that value.
    auto with = [&](const char* what, size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        PutU32(b, at, v);
        cases.push_back({what, b});
    };
    with("a pool beyond its cap", 0, kzvcpMaxPoolEntries + 1);
    // Only 114 bytes follow this count, and 1000 requests need 4 bytes each for their ids alone.
    with("more requests than bytes", requests, 1000);
    with("requests beyond their cap", requests, kzvcpMaxPersonnelRequests + 1);
    with("entries beyond their cap", firstRequest + 4, kzvcpMaxRequestEntries + 1);
    // This is the id of the second request, changed from 1 to the 0 that the first one has.
    with("a repeated request id", firstRequest + 4 + requestBytes, 0);
    // Five ids cannot fit in the four bytes left after this count.
    with("deferred ids beyond the bytes", firstRequest + 2 * (4 + requestBytes) + 4, 5);
    {
        std::vector<uint8_t> b = good;
        // Leaves the last 4-byte field half present.
        b.resize(b.size() - 2);
        cases.push_back({"cut short", b});
    }
    for (const Case& c : cases) {
        // A fresh object for each case, so nothing from a refused read carries over to the next.
        ZVCPPersonnel loaded(*mPlayer);
        EXPECT_EQ(Read(loaded, c.bytes), kzvArchiveBadData) << c.what;
    }
    ZVCPPersonnel loaded(*mPlayer);
    // The unchanged bytes still load, which shows that the refusals came from the changes.
    EXPECT_EQ(Read(loaded, good), 0);
}

TEST_F(Personnel, TheComputerPlayersRecordHoldsThePersonnelFromItsVersionOn)
{
    Staff().PoolUnit(*Add(kSoldier));
    Request({uint32_t(kArcher)});
    const std::vector<uint8_t> current = SavePlayer(kzvComputerPlayerPersonnelMinor);
    ZVComputerPlayer loaded(UWideString("cp"), 2);
    loaded.Initialise(mTemplate);
    ASSERT_EQ(LoadPlayer(loaded, current, current.size(), kzvComputerPlayerPersonnelMinor), 0);
    ZVCPPersonnel& staff = loaded.GetCombatManager().GetPersonnel();
    EXPECT_EQ(staff.GetPool().size(), 1u);
    EXPECT_EQ(staff.GetRequests().size(), 1u);
    // The saved player had given out id 0, so the loaded one goes on with 1.
    EXPECT_EQ(staff.GetNextRequestId(), 1u);

    // One minor version earlier the record has no personnel part. It is shorter, and loading it
    // leaves the personnel empty with its ids starting at 0.
    const std::vector<uint8_t> older = SavePlayer(kzvComputerPlayerPersonnelMinor - 1);
    EXPECT_LT(older.size(), current.size());
    ZVComputerPlayer old(UWideString("cp"), 2);
    old.Initialise(mTemplate);
    ASSERT_EQ(LoadPlayer(old, older, older.size(), kzvComputerPlayerPersonnelMinor - 1), 0);
    EXPECT_TRUE(old.GetCombatManager().GetPersonnel().GetRequests().empty());
    EXPECT_EQ(old.GetCombatManager().GetPersonnel().GetNextRequestId(), 0u);

    // A record cut inside the personnel is refused as a whole.
    ZVComputerPlayer refused(UWideString("cp"), 2);
    refused.Initialise(mTemplate);
    EXPECT_NE(LoadPlayer(refused, current, current.size() - 3, kzvComputerPlayerPersonnelMinor), 0);
    // The pool stands at the front of the personnel's record, ahead of the cut, yet none of it may
    // remain after the refusal.
    EXPECT_TRUE(refused.GetCombatManager().GetPersonnel().GetPool().empty());
    staff.Clear();
}

TEST_F(Military, ExplorersAreRequestedFromThePersonnelAndTakeTheUnitItDelivers)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mExplorationEnabled = 1;
    p.mLandExplorerTargetCount = 1;
    ZVCPExplorationManager& explorers = mPlayer->GetExplorationManager();
    // Makes the scout the one class the explorers can ask for, so the request has a single known
    // entry.
    explorers.GetPeers().mCollectExplorerClasses = [](std::vector<const ZVUnitClass*>& out) {
        out = {ZVGetUnitClass(kScout)};
    };
    explorers.SetExplorersAllowed(true);
    explorers.Update(0);
    ZVCPPersonnel& staff = mPlayer->GetCombatManager().GetPersonnel();
    ASSERT_EQ(staff.GetRequests().size(), 1u);
    // The personnel's first request is 0: the explorers hold it as 1.
    EXPECT_EQ(explorers.GetRecord().mExplorerRequests, std::vector<uint32_t>{1});
    EXPECT_EQ(staff.GetRequests().begin()->second->mEntries.at(0).mOrdered, 1) << "the scout is ordered";
    ZVComplexUnit* scout = Add(kScout);
    // The returned scout goes to the open request and not to the pool, which completes it: 1/1.
    staff.ReturnUnit(*scout);
    EXPECT_EQ(staff.GetRequests().begin()->second->mFillFraction, 1.0f);
    // The explorers collect on their next update, one interval later. Removing a request hands
    // back the units still in it, so the scout has to leave the request before that.
    explorers.Update(kzvcpExplorationInterval);
    EXPECT_TRUE(explorers.IsExplorer(scout->GetID()));
    EXPECT_EQ(scout->mWordBN, kzvcpAssignedExplorer);
    EXPECT_TRUE(staff.GetRequests().empty()) << "the explorers removed their request";
    EXPECT_FALSE(staff.IsPooled(*scout)) << "the explorer stays out of the pool";
    staff.Clear();
}

TEST_F(Personnel, ThePopulationTrimAsksForTheExcessCitizensAndMoreOnlyWithTransportsComing)
{
    mPlayer->mBasePopulationLimit = 10;
    // 10 * 0.2 gives the 2 citizens.
    mPlayer->GetParameters().mCitizenTargetCountPopLimitPercentage = 0.2f; // 2 citizens wanted
    struct Case {
        const char* what;
        int citizens;
        int32_t population;
        int32_t wantCitizens, wantMilitary, wantPopulation;
    } cases[] = {{"too few citizens", 1, 5, -1, 0, 0},
                 {"one citizen too many", 3, 5, 1, 0, 1},
                 {"at the limit without transports coming", 3, 10, 1, 0, 1}};
    // The citizens only grow from case to case.
    int added = 0;
    for (const Case& c : cases) {
        // `added` carries over between cases: the first adds one citizen, the second two more, the
        // third none.
        for (; added < c.citizens; ++added) Add(kCitizen, 6.0f + float(added), 6.0f);
        // Set after the units are added, so the trim sees the value of the case.
        mPlayer->mPopulation = c.population;
        const ZVCPPersonnel::Trim trim = Staff().ComputePopulationTrim();
        EXPECT_EQ(trim.mCitizens, c.wantCitizens) << c.what;
        EXPECT_EQ(trim.mMilitary, c.wantMilitary) << c.what;
        EXPECT_EQ(trim.mPopulation, c.wantPopulation) << c.what;
    }
}
