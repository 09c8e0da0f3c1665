/*
 * Checks how a computer player decides on attacks, answers threats, explores, staffs its groups
 * and keeps these decisions through a save. Record tests push hand-built records through one Visit
 * routine for writing, reading and dumping, then damage the bytes to see them refused. Behaviour
 * tests replace the managers' peer callbacks with lambdas that note each request in fixture
 * vectors, then drive the managers with explicit millisecond times and compare what was noted.
 * Threats builds on Attacks, which like Explorers builds on the Military fixture, so base set-up
 * has to succeed before a derived one touches the player. Several tests also change process-wide
 * hooks and registries, and a number of them put the old value back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPExplorationManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/orders/ZVUGExplore.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/world/ZVTeam.h"

using namespace military;

namespace {

// Derives y from x so that tasks differ in more than their code and a mixed-up order or field
// shows: Task(3, 7) lies at (3, 6) with code 7. The target is player 3 in each of them, a number
// the reader accepts.
ZVCPAGTask Task(long x, int32_t code)
{
    ZVCPAGTask t;
    t.mLocation.mPoint = U2DPoint<long>(x, 2 * x);
    t.mCode = code;
    t.mTargetPlayer = 3;
    return t;
}

// A record holding one entry of every kind.
ZVCPCombatRecord FullRecord()
{
    // Values are chosen to differ from a new record's, so a field lost on the way shows in a
    // comparison. Tests below depend on exact contents: three defend tasks, one attack task, one
    // re-attack time and two threat cells fix the byte offsets they patch.
    ZVCPCombatRecord r;
    r.mNextGroupID = 5;
    r.mNextSubGroupID = 9;
    r.mAttackNow = 1;
    r.mDefendTasks = {Task(1, 0), Task(2, 1), Task(3, 7)};
    r.mAttackTasks = {Task(4, 11)};
    r.mWonderThreat = 1;
    r.mWonderReattackTimes = {123456};
    r.mThreatCounts[U2DPoint<long>(3, 4)] = 2;
    // Inserted second but stored first, since the map orders (-1, 0) before (3, 4). The test that
    // swaps the two cells relies on this order.
    r.mThreatCounts[U2DPoint<long>(-1, 0)] = 5;
    r.mNextMissileBaseTime = 77;
    // The caster is given by id with a null pointer, as a record looks straight after reading; the
    // pointer is filled in by the combat manager's repair.
    r.mPendingCasts.push_back({nullptr, 0x02000005u, 51, 9000});
    // Indexing does not grow the list, so a new record must already hold a slot for player 3.
    r.mMessageCooldowns[3].mTimes = {{2, 5000}, {7, 6000}};
    r.mMessageCooldowns[3].mMessagesAllowed = 0;
    r.mNextReservedTimerTime = 88;
    return r;
}

// Takes the record by non-const reference because the same Visit also reads into it; with a Writer
// archive it appends to the vector instead.
std::vector<uint8_t> Bytes(ZVCPCombatRecord& r)
{
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    r.Visit(w);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one. A failed write is reported but the bytes still
    // go back to the caller.
    EXPECT_EQ(w.Result(), 0);
    return bytes;
}

// Prints the fields by running Visit over a dumping archive. A field that Visit leaves out is
// therefore absent from both texts when two records are compared, so equal dumps speak for visited
// fields alone.
std::string Dump(ZVCPCombatRecord& r)
{
    return PrintedText([&](std::FILE* out) { ZVCPDumpFields(out, [&r](ZVArchive& a) { r.Visit(a); }); });
}

// Overwrites four bytes in place, lowest byte first, and leaves the length as it is: the value
// 0x0102 becomes 02 01 00 00. The caller must make sure that at + 4 does not pass the end, since
// the index is not checked.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

TEST(ComputerPlayerCombatRecord, ReadsBackWhatItWroteWithTheTasksLastFirst)
{
    ZVCPCombatRecord r = FullRecord();
    const std::vector<uint8_t> bytes = Bytes(r);
    // After the ids and the two bytes: the defend count, then task 2 first.
    const size_t firstTask = 4 + 4 + 1 + 1 + 4;
    // The offset comes to 14: two 4-byte ids, two single bytes and the 4-byte count. Tasks are
    // stored from the last to the first, so the x found there is that of Task(3, 7). It is copied
    // with memcpy because offset 14 is not aligned for a 4-byte integer.
    int32_t x = 0;
    std::memcpy(&x, bytes.data() + firstTask, 4);
    EXPECT_EQ(x, 3);

    ZVCPCombatRecord back;
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    back.Visit(reader);
    ASSERT_EQ(reader.Result(), 0);
    // Nothing may be left over: a reader that takes fewer bytes than the writer gave would shift
    // whatever follows the record in a save.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    // Equal vectors show that reading turns the stored last-first order round again, so the tasks
    // stand in memory as they did before.
    EXPECT_EQ(back.mDefendTasks, r.mDefendTasks);
    EXPECT_EQ(back.mPendingCasts.at(0).mUnitID, 0x02000005u);
    // Reading restores the id alone. Until the repair has looked the unit up, code must not follow
    // this pointer.
    EXPECT_EQ(back.mPendingCasts.at(0).mUnit, nullptr);
    EXPECT_EQ(Dump(back), Dump(r));
    // Writing the loaded record once more has to give the same bytes, which also catches a value
    // that was read into the wrong place or changed while loading.
    EXPECT_EQ(Bytes(back), bytes);
}

// Each case damages one thing in an otherwise good record, so a refusal can be put down to that
// one change. The last case is different: it is written from an oversized record rather than
// patched.
TEST(ComputerPlayerCombatRecord, RefusesOversizedCountsRepeatsAndShortInput)
{
    ZVCPCombatRecord r = FullRecord();
    const std::vector<uint8_t> good = Bytes(r);
    // Two ids of 4 bytes and two single bytes come before the defend count: 4 + 4 + 1 + 1 = 10. A
    // field added ahead of the tasks moves this and the offsets built on it.
    const size_t defendCount = 10;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        // One above the cap, the smallest count that has to be refused. The bytes behind it still
        // hold three tasks.
        PutU32(b, defendCount, kzvcpMaxTasks + 1);
        cases.push_back({"too many tasks", b});
    }
    {
        std::vector<uint8_t> b = good;
        // A count that the few hundred bytes behind it could not fill, so it must be refused
        // instead of being believed.
        PutU32(b, defendCount, 1000000);
        cases.push_back({"more tasks than bytes", b});
    }
    {
        std::vector<uint8_t> b = good;
        // Takes three bytes off the end, so the counts all agree with the content and the reader
        // runs out of input only at the close of the record.
        b.resize(b.size() - 3);
        cases.push_back({"cut short", b});
    }
    {
        // The patched offset is 10 + 4 + 20 + 4 = 38: past the defend count, the first stored
        // task's location and its unit id. That task is Task(3, 7), as the last one is written
        // first.
        std::vector<uint8_t> b = good;
        // The task's target player (after its 20-byte location and unit id).
        PutU32(b, defendCount + 4 + 20 + 4, 40);
        cases.push_back({"a player number beyond the table", b});
    }
    {
        // The two threat cells swapped: out of the map's order.
        std::vector<uint8_t> b = good;
        // The sum is 179: ids 8, two bytes, the defend count with three tasks of 37 bytes, the
        // attack count with one task, the wonder byte, the re-attack count with one time, and the
        // count of threat cells. A cell takes 12 bytes: x, y and its number.
        const size_t cells = 8 + 2 + (4 + 3 * 37) + (4 + 37) + 1 + (4 + 4) + 4;
        // Guards the long offset above. The y of (-1, 0) is 0 and that of (3, 4) is 4, so if the
        // layout moves, the test should stop here instead of swapping unrelated bytes.
        int32_t y = 0;
        std::memcpy(&y, b.data() + cells + 4, 4);
        ASSERT_EQ(y, 0); // the first cell is (-1, 0)
        // Exchanges bytes 179 to 190 with bytes 191 to 202. Both cells remain well formed in
        // themselves; what breaks is their ascending order, which the reader insists on.
        std::swap_ranges(b.begin() + std::ptrdiff_t(cells), b.begin() + std::ptrdiff_t(cells + 12),
                         b.begin() + std::ptrdiff_t(cells + 12));
        cases.push_back({"threat cells out of order", b});
    }
    {
        ZVCPCombatRecord many = FullRecord();
        // Bytes expects the write of this oversized list to succeed, so the cap is enforced when
        // reading. A record grown past it in memory could be saved and then not loaded.
        many.mMessageCooldowns.resize(kzvcpMaxCooldownPlayers + 1);
        cases.push_back({"too many cooldown players", Bytes(many)});
    }
    for (const Case& c : cases) {
        ZVCPCombatRecord back;
        ZVArchive reader = ZVArchive::Reader(c.bytes.data(), c.bytes.size());
        back.Visit(reader);
        // The refusals share one error code, including the cut-short input, so callers need not
        // tell a bad count from a missing end.
        EXPECT_EQ(reader.Result(), kzvArchiveBadData) << c.what;
    }
}

TEST_F(Military, TheRepairInstallsOnlyThisPlayersLivingCastersAndHoldsThem)
{
    ZVComplexUnit* own = Add(census::kSoldier);
    ZVComplexUnit* foreign = AddEnemy(census::kSoldier, 4, 4);
    ZVCPCombatManager& combat = mPlayer->GetCombatManager();
    ZVCPCombatRecord r;
    // Three casters by id: the player's own unit, a living unit of the enemy, and an id that no
    // unit here has. Only the first may survive the repair.
    r.mPendingCasts = {{nullptr, own->GetID(), 51, 100}, {nullptr, foreign->GetID(), 53, 200},
                       {nullptr, 0x02FFFFFFu, 58, 300}};
    // Moves the record in, so r must not be read afterwards. Nothing is looked up yet; ids become
    // pointers in RepairAfterLoad.
    combat.TakeLoadedRecord(std::move(r));
    // Taken before the repair, so the difference of one afterwards is the reference that the
    // pending cast holds on its caster. Without that reference the stored pointer could outlive
    // the unit.
    const int32_t before = int32_t(own->GetReferenceCount());
    EXPECT_EQ(combat.RepairAfterLoad(), 0);
    ASSERT_EQ(combat.GetRecord().mPendingCasts.size(), 1u);
    EXPECT_EQ(combat.GetRecord().mPendingCasts[0].mUnit, own);
    EXPECT_EQ(int32_t(own->GetReferenceCount()), before + 1);
    // The cast goes when its unit dies.
    own->mHitPoints = 0;
    // Removing the cast must give its reference back, so the count returns to the value from
    // before the repair.
    combat.Update(1000);
    EXPECT_TRUE(combat.GetRecord().mPendingCasts.empty());
    EXPECT_EQ(int32_t(own->GetReferenceCount()), before);
}

// A cast whose caster leaves the game goes at the step's end, as a loaded
// game, which cannot find the caster, drops it at the repair.
TEST_F(Military, ACastWhoseCasterLeftTheGameGoesAsTheRepairDropsIt)
{
    ZVComplexUnit* own = Add(census::kSoldier);
    ZVComplexUnit* stays = Add(census::kSoldier);
    ZVCPCombatManager& combat = mPlayer->GetCombatManager();
    combat.AddPendingCast(*own, 51, 100);
    combat.AddPendingCast(*stays, 53, 200);
    // The test's own reference keeps the unit's memory valid after the player lets it go; without
    // it the validity and the count could not be read below.
    own->Reference();
    // Queuing does not remove anything by itself. RemoveQueuedUnits carries it out, and after that
    // the unit no longer counts as valid.
    mPlayer->QueueUnitRemoval(*own, false);
    mPlayer->RemoveQueuedUnits();
    ASSERT_FALSE(own->GetIsValid());
    // Read after the removal, so that the player's own release is not counted and the drop of one
    // below belongs to the pending cast.
    const int32_t before = int32_t(own->GetReferenceCount());
    mPlayer->DropGoalsNeedingUnitsOutOfGame();
    ASSERT_EQ(combat.GetRecord().mPendingCasts.size(), 1u);
    EXPECT_EQ(combat.GetRecord().mPendingCasts[0].mUnit, stays);
    EXPECT_EQ(int32_t(own->GetReferenceCount()), before - 1);
    // Matches the Reference call above. The unit may be freed here, so it must not be used after
    // this line.
    own->ReleaseReference();
}

TEST_F(Military, WithoutAPopulationLimitThereIsNoCapNorShortfallAndIdsStartAtOne)
{
    ZVCPCombatManager& combat = mPlayer->GetCombatManager();
    Add(census::kSoldier);
    ASSERT_EQ(mPlayer->GetPopulationLimit(false), 0); // the fixture's players have none
    // Goes through both states of the wonder flag, since with no population limit the answer has
    // to stay 0 in either. A cap of 0 stands for no cap here, so callers must not take it as "no
    // units allowed".
    for (uint8_t wonder : {0, 1}) {
        combat.GetRecord().mWonderThreat = wonder;
        EXPECT_EQ(combat.GetResponseUnitCap(), 0);
        EXPECT_EQ(combat.GetMilitaryShortfall(), 0);
    }
    // Groups and sub-groups have separate counters: after groups 1 and 2 the first sub-group is
    // still 1. Id 0 is not handed out by a new record.
    EXPECT_EQ(combat.TakeGroupID(), 1u);
    EXPECT_EQ(combat.TakeGroupID(), 2u);
    EXPECT_EQ(combat.TakeSubGroupID(), 1u);
}

TEST_F(Military, CombatClassesAreTheFightingKinds)
{
    EXPECT_TRUE(ZVCPCombatManager::IsCombatClassId(census::kSoldier));
    EXPECT_TRUE(ZVCPCombatManager::IsCombatClassId(kShip));
    EXPECT_FALSE(ZVCPCombatManager::IsCombatClassId(census::kCitizen));
    EXPECT_FALSE(ZVCPCombatManager::IsCombatClassId(kTower));
    // A class id that is not in the tables and a null unit are answered with false, so callers may
    // ask before they have checked either.
    EXPECT_FALSE(ZVCPCombatManager::IsCombatClassId(9999));
    EXPECT_FALSE(ZVCPCombatManager::IsCombatUnit(nullptr));
    EXPECT_TRUE(ZVCPCombatManager::IsCombatUnit(Add(census::kSoldier)));
}

// ---- exploration ----

class Explorers : public Military {
protected:
    // Enables exploration with one land explorer wanted, then stands in for the unit manager
    // through the peer callbacks. The request callbacks capture the fixture, so a test steers a
    // later Update by changing mProgress or mDelivered in between.
    void SetUp() override
    {
        Military::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a player that may not exist.
        if (HasFatalFailure()) return;
        ZVCPParameters& p = mPlayer->GetParameters();
        p.mExplorationEnabled = 1;
        p.mLandExplorerTargetCount = 1;
        ZVCPExplorationPeers& peers = Exploration().GetPeers();
        peers.mCollectExplorerClasses = [](std::vector<const ZVUnitClass*>& out) {
            out = {ZVGetUnitClass(census::kSoldier), ZVGetUnitClass(kScout)};
        };
        peers.mRequestUnits = [this](int32_t classId, uint16_t) {
            mRequested.push_back(classId);
            // The class is noted before the id is formed, so the first request gets 100 + 1 = 101
            // and a second would get 102.
            return uint32_t(100 + mRequested.size());
        };
        // Request 101 alone is known here, which lets the repair test tell a live request from a
        // stale one.
        peers.mHasRequest = [](uint32_t id) { return id == 101; };
        peers.mFirstEntryClass = [](uint32_t) { return ZVGetUnitClass(kScout); };
        peers.mProgress = [this](uint32_t) { return mProgress; };
        peers.mDeliveredUnit = [this](uint32_t) { return mDelivered; };
        peers.mRemoveRequest = [this](uint32_t id) { mRemoved.push_back(id); };
        Exploration().SetExplorersAllowed(true);
    }
    ZVCPExplorationManager& Exploration() { return mPlayer->GetExplorationManager(); }

    std::vector<int32_t> mRequested;
    std::vector<uint32_t> mRemoved;
    float mProgress = 0.0f;
    ZVComplexUnit* mDelivered = nullptr;
};

TEST_F(Explorers, RequestsTheCheapestLandExplorerTakesItOverAndSendsItExploring)
{
    ZVGetUnitClass(kScout)->mCostValue = 5; // cheaper than the soldier
    Exploration().Update(0);
    EXPECT_EQ(mRequested, std::vector<int32_t>{kScout});
    ASSERT_EQ(Exploration().GetRecord().mExplorerRequests.size(), 1u);

    // Within 30 s nothing happens; then the request is delivered.
    mDelivered = Add(kScout, 8.0f, 8.0f);
    mProgress = 1.0f;
    // One millisecond short of the next update, 30000 after the first at time 0. The unit is
    // already delivered, yet it must not be taken over early; exactly at 30000 it is.
    Exploration().Update(29999);
    EXPECT_TRUE(Exploration().GetRecord().mExplorers.empty());
    Exploration().Update(30000);
    ASSERT_TRUE(Exploration().IsExplorer(mDelivered->GetID()));
    // Taking the unit over has four visible results, checked together: it is listed as an
    // explorer, marked as assigned, its request 101 is removed, and it receives an exploring goal.
    // A delivered request left in place could be served again at the next update.
    EXPECT_EQ(mDelivered->mWordBN, kzvcpAssignedExplorer);
    EXPECT_EQ(mRemoved, std::vector<uint32_t>{101});
    EXPECT_NE(dynamic_cast<ZVUGExplore*>(mDelivered->GetCurrentGoal()), nullptr);
}

TEST_F(Explorers, ANonExploringPlayerOrOneSeeingTheWholeWorldDoesNothing)
{
    struct Case {
        const char* what;
        uint8_t enabled, allowed;
        bool reveal;
    } cases[] = {{"exploration off", 0, 1, false}, {"no spending", 1, 0, false}, {"world visible", 1, 1, true}};
    // Each row blocks the update by a different condition while the other two would let it run.
    for (const Case& c : cases) {
        mPlayer->GetParameters().mExplorationEnabled = c.enabled;
        Exploration().SetExplorersAllowed(c.allowed != 0);
        mPlayer->SetRevealMap(c.reveal);
        Exploration().Update(0);
        EXPECT_TRUE(mRequested.empty()) << c.what;
        // The next update time stays 0, so a blocked update returns before it sets the timer and
        // exploring can start as soon as the condition lifts.
        EXPECT_EQ(Exploration().GetRecord().mNextUpdateTime, 0u) << c.what;
    }
}

TEST_F(Explorers, AnExplorerFollowsItsReplacementOnlyWhenItStaysOurs)
{
    ZVComplexUnit* scout = Add(kScout);
    ZVComplexUnit* ours = Add(kScout);
    ZVComplexUnit* theirs = AddEnemy(kScout, 2, 2);
    Exploration().GetRecord().mExplorers = {scout->GetID()};
    // The replacement belongs to another player, so the old id stays listed. The second call, with
    // a unit of the player's own, moves the entry to the new id.
    Exploration().OnUnitsReplaced({{scout, theirs}});
    EXPECT_TRUE(Exploration().IsExplorer(scout->GetID()));
    Exploration().OnUnitsReplaced({{scout, ours}});
    EXPECT_TRUE(Exploration().IsExplorer(ours->GetID()));
    // The flag decides: with true the id stays listed, with false it is dropped.
    Exploration().OnUnitRemoved(*ours, true);
    EXPECT_TRUE(Exploration().IsExplorer(ours->GetID()));
    Exploration().OnUnitRemoved(*ours, false);
    EXPECT_FALSE(Exploration().IsExplorer(ours->GetID()));
}

TEST_F(Explorers, TheRepairKeepsOwnLivingExplorersAndKnownRequests)
{
    ZVComplexUnit* scout = Add(kScout);
    ZVComplexUnit* dead = Add(kScout);
    dead->mHitPoints = 0;
    ZVComplexUnit* foreign = AddEnemy(kScout, 2, 2);
    ZVCPExplorationRecord r;
    // In order: an own living scout, an own dead one, an enemy's scout and an id without a unit.
    // Only the first passes the repair, and request 102 goes because the fixture knows 101 alone.
    r.mExplorers = {scout->GetID(), dead->GetID(), foreign->GetID(), 0x02FFFFFFu};
    r.mExplorerRequests = {101, 102};
    Exploration().TakeLoadedRecord(std::move(r));
    EXPECT_EQ(Exploration().RepairPointers(), 0);
    EXPECT_EQ(Exploration().GetRecord().mExplorers, std::vector<uint32_t>{scout->GetID()});
    EXPECT_EQ(Exploration().GetRecord().mExplorerRequests, std::vector<uint32_t>{101});
    // The record stores ids and not the marking on the unit, so the repair has to set it again;
    // otherwise a loaded explorer would look unassigned.
    EXPECT_EQ(scout->mWordBN, kzvcpAssignedExplorer);
}

TEST(ComputerPlayerExplorationRecord, RefusesMoreExplorersThanItsCap)
{
    ZVCPExplorationRecord r;
    r.mExplorers = {1, 2, 3};
    r.mExplorersAllowed = 1;
    r.mExplorerRequests = {7};
    r.mNextUpdateTime = 30000;
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    r.Visit(w);
    // The sum is 30: the explorer count, three ids, 2 bytes, the request count, one id and the
    // time. Since the record starts with the explorer count, the patch at offset 0 further down
    // hits that count.
    ASSERT_EQ(bytes.size(), 4u + 12 + 2 + 4 + 4 + 4);
    ZVCPExplorationRecord back;
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    back.Visit(reader);
    ASSERT_EQ(reader.Result(), 0);
    EXPECT_EQ(back.mExplorers, r.mExplorers);
    EXPECT_EQ(back.mNextUpdateTime, 30000u);
    // One above the cap over unchanged content: the same bytes were accepted just before, so the
    // count is what gets them refused.
    PutU32(bytes, 0, kzvcpMaxExplorers + 1);
    ZVCPExplorationRecord refused;
    ZVArchive bad = ZVArchive::Reader(bytes.data(), bytes.size());
    refused.Visit(bad);
    EXPECT_EQ(bad.Result(), kzvArchiveBadData);
}

// ---- the computer player's record ----

namespace {

std::string ManagersDump(ZVComputerPlayer& player)
{
    return PrintedText([&](std::FILE* out) { player.DumpManagers(out); });
}

// Reduces the player's state to one number for comparing the loaded player with the saved one. The
// dumps are compared beside it, since they show which field differs where a sum cannot.
uint32_t Sum(ZVComputerPlayer& player)
{
    ESChecksum sum(false);
    player.GetChecksum(sum);
    return uint32_t(sum.GetTotalChecksum());
}

// Builds a small world of its own with the world player in slot 0 and the computer player in slot
// 1, then sends it through the real player saving code at a chosen minor version. What comes back
// is owned by this fixture and not by the world.
class SavedMilitary : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWorld.SetPlayer(0, new ZVPlayer(UWideString("World"), 0));
        mComputer = new ZVComputerPlayer(UWideString("computer"), 1);
        mWorld.SetPlayer(1, mComputer);
        mWorld.SetPlayerCount(2);
        ZVCPCombatRecord r = FullRecord();
        // No units are added to this world, so the caster's id could not be found again and the
        // pending cast has no place in a comparison of before and after.
        r.mPendingCasts.clear();
        mComputer->GetCombatManager().TakeLoadedRecord(std::move(r));
        mComputer->GetExplorationManager().GetRecord().mExplorersAllowed = 1;
        mComputer->GetExplorationManager().GetRecord().mNextUpdateTime = 60000;
    }
    void TearDown() override
    {
        for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) mWorld.SetPlayer(i, nullptr);
        for (RTSPlayer* player : mLoaded) delete player;
    }
    // Saves and loads under the same minor version, so a lower number plays an older save on both
    // sides. Returns the computer player from slot 1, or null when too few players came back or
    // slot 1 holds none; callers assert on that. The pointer stays valid until TearDown.
    ZVComputerPlayer* RoundTrip(uint32_t minor)
    {
        ZVPPlayerHelper capture(mWorld);
        FSMemoryFile file;
        EXPECT_EQ(capture.Save(2, minor, file), 0);
        // Saving leaves the position at the end of the written data, so the file is rewound before
        // it is read.
        file.SetPosition(0, 0, false);
        ZVPPlayerHelper loading;
        EXPECT_EQ(loading.Load(2, minor, file), 0);
        std::vector<RTSPlayer*> players;
        EXPECT_EQ(loading.TakePlayers(players), 0);
        // Put on the list before the size check, so the players are freed in TearDown even when
        // this returns null.
        mLoaded.insert(mLoaded.end(), players.begin(), players.end());
        if (players.size() < 2) return nullptr;
        auto* player = dynamic_cast<ZVPlayer*>(players[1]);
        return player != nullptr ? player->GetComputerPlayer() : nullptr;
    }

    ZVWorld mWorld;
    ZVComputerPlayer* mComputer = nullptr;
    std::vector<RTSPlayer*> mLoaded;
};

} // namespace

TEST_F(SavedMilitary, TheManagersRecordsComeBackFromTheirVersionOnAndOlderOnesLeaveThemNew)
{
    ZVComputerPlayer* loaded = RoundTrip(kzvComputerPlayerMilitaryMinor);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ManagersDump(*loaded), ManagersDump(*mComputer));
    EXPECT_EQ(Sum(*loaded), Sum(*mComputer));
    EXPECT_EQ(loaded->GetCombatManager().GetRecord().mNextSubGroupID, 9u);

    ZVComputerPlayer* older = RoundTrip(kzvComputerPlayerMilitaryMinor - 1);
    ASSERT_NE(older, nullptr);
    // One minor version earlier the records are not in the save, so the loaded managers keep the
    // values of new ones: group ids from 1, no tasks, explorers not allowed.
    EXPECT_EQ(older->GetCombatManager().GetRecord().mNextGroupID, 1u);
    EXPECT_TRUE(older->GetCombatManager().GetRecord().mDefendTasks.empty());
    EXPECT_EQ(older->GetExplorationManager().GetRecord().mExplorersAllowed, 0);
    // Shows that the dump does react to these records; the equality further up would prove little
    // if it did not.
    EXPECT_NE(ManagersDump(*older), ManagersDump(*mComputer));
}

TEST_F(SavedMilitary, ThePersonnelAndTheDefenseRecordsComeBackFromTheirVersionOn)
{
    ZVCPPersonnel& staff = mComputer->GetCombatManager().GetPersonnel();
    ZVCPPersonnelRequest* r = staff.MakeRequest({42}, {}, 3);
    // MakeRequest hands out a reference for the caller, which is given back here. The personnel
    // keeps the request itself, so it is still there to be saved.
    r->Dereference();
    staff.Update(5000);
    ZVCPDefenseCommander& dc = *mComputer->GetCombatManager().GetDefenseCommander();
    dc.mAlarms.push_back({U2DPoint<long>(4, 5), 0x01000009u, 100, 200, 300});
    dc.mNextBanzaiCheckTime = 777;
    // A new commander starts with 1, as the older save below shows, so 0 proves that the value was
    // loaded and not merely left at its default.
    dc.mEarlyMode = 0;
    ZVComputerPlayer* loaded = RoundTrip(kzvComputerPlayerPersonnelMinor);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ManagersDump(*loaded), ManagersDump(*mComputer));
    EXPECT_EQ(Sum(*loaded), Sum(*mComputer));
    // The update at 5000 set the next one a full interval later. The sum is compared so that a
    // loaded player neither updates its staff at once nor misses a turn.
    EXPECT_EQ(loaded->GetCombatManager().GetPersonnel().GetNextUpdateTime(), 5000u + kzvcpPersonnelInterval);
    EXPECT_EQ(loaded->GetCombatManager().GetDefenseCommander()->mAlarms.size(), 1u);

    ZVComputerPlayer* older = RoundTrip(kzvComputerPlayerPersonnelMinor - 1);
    ASSERT_NE(older, nullptr);
    EXPECT_TRUE(older->GetCombatManager().GetPersonnel().GetRequests().empty());
    EXPECT_TRUE(older->GetCombatManager().GetDefenseCommander()->mAlarms.empty());
    EXPECT_EQ(older->GetCombatManager().GetDefenseCommander()->mEarlyMode, 1);
}

// ---- attack decisions ----

namespace {

// Keeps the parts of an attack request that the tests compare, copied at the time of the call, so
// nothing points into the task afterwards. Comparing and printing whole vectors of them needs the
// equality below.
struct Request {
    int32_t code, subCode, kind;
    uint32_t player, unit;
    bool operator==(const Request& o) const
    {
        return code == o.code && subCode == o.subCode && kind == o.kind && player == o.player && unit == o.unit;
    }
};

} // namespace

// Records attack requests, chats and sounds instead of carrying them out, so an attack decision
// has no effect on the world. Tests that need a real group bypass the callback and call the attack
// commander directly.
class Attacks : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        if (HasFatalFailure()) return;
        ZVCPCombatPeers& peers = Combat().GetPeers();
        peers.mCreateAttackGroup = [this](const ZVCPAGTask& t, const ZVCPCombatStrategy& s, int32_t kind) {
            EXPECT_EQ(s.mFlag, 1);
            mRequests.push_back({t.mCode, t.mSubCode, kind, t.mTargetPlayer, t.mTargetUnitID});
        };
        peers.mSendChat = [this](uint32_t player, uint32_t text, uint32_t) { mChats.push_back({player, text}); };
        peers.mPlaySound = [this](uint32_t sound) { mSounds.push_back(sound); };
        // Stance 2 makes player 3 an enemy; tests set it to 0 to end the hostility. With player 3
        // at peace the decisions below find nobody to attack.
        mPlayer->SetDiplomaticStance(3, 2);
    }
    ZVCPCombatManager& Combat() { return mPlayer->GetCombatManager(); }

    std::vector<Request> mRequests;
    std::vector<std::pair<uint32_t, uint32_t>> mChats;
    std::vector<uint32_t> mSounds;
};

TEST_F(Attacks, TheTargetOfAPlayerIsItsLeastThreateningUnitAndHarmlessBuildingsLast)
{
    // A player without units gives no target, so callers have to expect null.
    EXPECT_EQ(ZVCPCombatManager::FindAttackTargetOfPlayer(*mEnemy), nullptr);
    ZVComplexUnit* house = AddEnemy(census::kHouse, 10, 10);
    EXPECT_EQ(ZVCPCombatManager::FindAttackTargetOfPlayer(*mEnemy), house);
    AddEnemy(census::kSoldier, 12, 10); // attack 5
    ZVComplexUnit* first = AddEnemy(census::kArcher, 14, 10); // attack 3
    AddEnemy(census::kArcher, 16, 10);                        // equal: the first stays
    EXPECT_EQ(ZVCPCombatManager::FindAttackTargetOfPlayer(*mEnemy), first);
}

TEST_F(Attacks, AnAnnouncedAttackGoesAllOutAtTheTargetWithAWordAndASound)
{
    ZVComplexUnit* target = AddEnemy(census::kArcher, 14, 10);
    Combat().AttackPlayerAnnounced(mEnemy.get());
    // The fields are code, sub-code, kind, target player and target unit: an announced attack is
    // 12/3 with kind 0, where the silent one further down is 11/2 with kind 1.
    EXPECT_EQ(mRequests, (std::vector<Request>{{12, 3, 0, 3u, target->GetID()}}));
    EXPECT_EQ(mChats, (std::vector<std::pair<uint32_t, uint32_t>>{{3u, kzvcpAnnouncedAttackString}}));
    EXPECT_EQ(mSounds, std::vector<uint32_t>{kzvcpAnnouncedAttackSound});
    // The all-out attack also raises the wonder flag, though no wonder stands here; anything
    // reading that flag has to allow for this.
    EXPECT_EQ(Combat().GetRecord().mWonderThreat, 1);

    // Not against a friend, nor against itself.
    mRequests.clear();
    mPlayer->SetDiplomaticStance(3, 0);
    Combat().AttackPlayerAnnounced(mEnemy.get());
    Combat().AttackPlayerAnnounced(mPlayer.get());
    EXPECT_TRUE(mRequests.empty());
}

TEST_F(Attacks, ASupportAttackNeedsAnEnemyOfOurs)
{
    ZVComplexUnit* target = AddEnemy(census::kArcher, 14, 10);
    Combat().AttackPlayerSilently(mEnemy.get());
    EXPECT_EQ(mRequests, (std::vector<Request>{{11, 2, 1, 3u, target->GetID()}}));
    EXPECT_TRUE(mChats.empty());
    EXPECT_TRUE(mSounds.empty());
    // With no enemy left there is nothing to support.
    mRequests.clear();
    mPlayer->SetDiplomaticStance(3, 0);
    Combat().AttackPlayerSilently(mEnemy.get());
    EXPECT_TRUE(mRequests.empty());
}

TEST_F(Attacks, TheTimedDecisionWaitsForAStartAndTheTimerThenNamesAnEnemy)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mTimedAttacksEnabled = 1;
    p.mNextTimeForCombat = 60000;
    // Every next attack 5 minutes on.
    p.mAttackDelayOverallMinimum = p.mAttackDelayOverallMaximum = 5;
    // Minimum and maximum are equal, so whatever the random draw gives, the next attack lies 5
    // minutes on and the time can be checked exactly.
    p.mAttackFrequencyOverallMinimum = p.mAttackFrequencyOverallMaximum = 5;
    AddEnemy(census::kSoldier, 20, 20);
    Add(census::kSoldier, 5.0f, 5.0f);
    // The first two rows each lack one condition, a starting position or a reached timer, and the
    // third has both.
    struct Case {
        const char* what;
        bool start;
        uint32_t now;
        size_t requests;
    } cases[] = {{"no starting position", false, 70000, 0}, {"timer not due", true, 50000, 0}, {"due", true, 70000, 1}};
    for (const Case& c : cases) {
        mRequests.clear();
        // The callback refers to the table row, not to a copy. The table outlives the loop, so the
        // last row, which has a starting position, still answers in the call after it.
        Combat().GetPeers().mStartingPosition = [&c] {
            return c.start ? U2DPoint<long>(5, 5) : U2DPoint<long>(krtsNoTile, krtsNoTile);
        };
        p.mNextTimeForCombat = 60000;
        Combat().UpdateAttackDecision(c.now);
        EXPECT_EQ(mRequests.size(), c.requests) << c.what;
        if (c.requests == 0) {
            // A decision that could not be made leaves the timer alone, so it is tried again at
            // the next update instead of a whole delay later.
            EXPECT_EQ(p.mNextTimeForCombat, 60000u) << c.what;
        }
    }
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_EQ(mRequests[0].code, 0);
    EXPECT_EQ(mRequests[0].player, 3u);
    // Counted from the time of the decision and not from the missed due time: 70000 + 300000 =
    // 370000, where 60000 would have given 360000.
    EXPECT_EQ(p.mNextTimeForCombat, 70000u + 5 * 60000);

    // With no enemy the decision still moves the timer on.
    mRequests.clear();
    mPlayer->SetDiplomaticStance(3, 0);
    p.mNextTimeForCombat = 60000;
    Combat().UpdateAttackDecision(70000);
    EXPECT_TRUE(mRequests.empty());
    EXPECT_EQ(p.mNextTimeForCombat, 70000u + 5 * 60000);
}

// An observer only watches: the timed decision never names it, however its
// stance stands, and with the observer alone it names nobody.
TEST_F(Attacks, TheTimedDecisionNeverNamesAnObserver)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mTimedAttacksEnabled = 1;
    p.mAttackDelayOverallMinimum = p.mAttackDelayOverallMaximum = 5;
    p.mAttackFrequencyOverallMinimum = p.mAttackFrequencyOverallMaximum = 5;
    AddEnemy(census::kSoldier, 20, 20);
    Add(census::kSoldier, 5.0f, 5.0f);
    Combat().GetPeers().mStartingPosition = [] { return U2DPoint<long>(5, 5); };
    // Slot 1 is free in this fixture. The slot is emptied again at the end of the test, so the
    // watcher does not stay in the shared world.
    auto* watcher = new ZVPlayer(UWideString("watcher"), 1);
    watcher->SetIsObserver(true);
    gWorld.SetPlayer(1, watcher);
    mPlayer->SetDiplomaticStance(1, 2);
    // The enemy is picked by chance, so one decision could name player 3 by luck. Six decisions,
    // each with the timer set back to a due time, make a wrongly eligible observer likely to show.
    for (int i = 0; i < 6; ++i) {
        p.mNextTimeForCombat = 60000;
        Combat().UpdateAttackDecision(70000 + uint32_t(i));
    }
    ASSERT_EQ(mRequests.size(), 6u);
    for (const Request& r : mRequests) EXPECT_EQ(r.player, 3u);
    mRequests.clear();
    mPlayer->SetDiplomaticStance(3, 0);
    p.mNextTimeForCombat = 60000;
    Combat().UpdateAttackDecision(70000);
    EXPECT_TRUE(mRequests.empty());
    gWorld.SetPlayer(1, nullptr);
}

// The player's own managers answer the decision: the build manager's
// starting position (none until it has one) and the resource manager's
// needs.
TEST_F(Attacks, TheDecisionReadsTheStartingPositionAndTheNeedsOfThePlayersOwnManagers)
{
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mTimedAttacksEnabled = 1;
    p.mNextTimeForCombat = 60000;
    AddEnemy(census::kSoldier, 20, 20);
    Add(census::kSoldier, 5.0f, 5.0f);
    ZVCPCombatPeers& peers = Combat().GetPeers();
    // The fixture leaves these two callbacks as the player installed them. Calling an empty
    // std::function throws, so they are checked before use.
    ASSERT_TRUE(peers.mStartingPosition);
    ASSERT_TRUE(peers.mResourceNeed);
    mPlayer->GetBuildManager().SetStartingPosition({ZVCPBuildManager::kUnknown, ZVCPBuildManager::kUnknown});
    // The build manager and the combat manager mark a missing position differently; the callback
    // has to translate one into the other, or the unknown mark would be taken for a real tile.
    EXPECT_EQ(peers.mStartingPosition(), U2DPoint<long>(krtsNoTile, krtsNoTile));
    Combat().UpdateAttackDecision(70000);
    EXPECT_TRUE(mRequests.empty()) << "no starting position yet";

    mPlayer->GetBuildManager().SetStartingPosition({5, 6});
    EXPECT_EQ(peers.mStartingPosition(), U2DPoint<long>(5, 6));
    // The same time works again because the refused decision did not move the timer on from 60000.
    Combat().UpdateAttackDecision(70000);
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_EQ(mRequests[0].player, 3u);

    mPlayer->GetCivilizationManager().GetResourceManager().AddNeed(5, 120);
    // Compared with the manager's own answer rather than with 120, since the need it reports may
    // not be the plain amount that was added.
    EXPECT_FLOAT_EQ(peers.mResourceNeed(5), float(mPlayer->GetCivilizationManager().GetResourceManager().GetNeed(5)));
    EXPECT_GT(peers.mResourceNeed(5), 0.0f);
}

// Units move by their owner's copy of their class, as in a game: the unit
// services answer a class's upgrade from its owner while this lives.
struct OwnersClassCopies {
    // The old callback is saved in the initialiser, before the body overwrites it. The new one
    // looks the class up in the owner's own table; a null owner or one that is not a ZVPlayer
    // gives null.
    OwnersClassCopies() : mSaved(ZVGetUnitServices().mGetUpgrade)
    {
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer* owner, int32_t classId) -> ZVUnitClassUpgrade* {
            auto* player = dynamic_cast<ZVPlayer*>(owner);
            return player != nullptr ? player->GetUnitClassUpgrade(classId) : nullptr;
        };
    }
    // Puts the service back when the object goes out of scope, also when a failed ASSERT leaves
    // the test early, so later tests see the original callback.
    ~OwnersClassCopies() { ZVGetUnitServices().mGetUpgrade = mSaved; }
    decltype(ZVUnitServices::mGetUpgrade) mSaved;
};

// A fighting unit the player gains goes to the personnel: an open request
// for its class takes it; a citizen does not go; an inactive player keeps
// its new units out of the personnel.
TEST_F(Attacks, ASoldierThePlayerGainsFillsThePersonnelsOpenRequest)
{
    const OwnersClassCopies copies;
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    // One wanted class makes one entry, open until a unit is put into it. The caller holds a
    // reference from MakeRequest and has to give it back at the end.
    ZVCPPersonnelRequest* r = personnel.MakeRequest({uint32_t(census::kSoldier)}, {}, 0);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->mEntries.size(), 1u);
    ASSERT_TRUE(r->mEntries[0].IsOpen());
    // Added ahead of the soldier to show that a unit of the wrong kind neither fills the entry nor
    // lands in the pool.
    Add(census::kCitizen, 6.0f, 6.0f);
    EXPECT_TRUE(r->mEntries[0].IsOpen());
    EXPECT_TRUE(personnel.GetPool().empty());
    ZVComplexUnit* soldier = Add(census::kSoldier, 6.0f, 7.0f);
    EXPECT_FALSE(r->mEntries[0].IsOpen());
    EXPECT_EQ(r->mEntries[0].mUnit, soldier);
    // The request is full: the next soldier is pooled.
    ZVComplexUnit* second = Add(census::kSoldier, 7.0f, 7.0f);
    EXPECT_TRUE(personnel.IsPooled(*second));
    mPlayer->SetActive(false);
    // The player is inactive, so the soldier joins it without being offered to the personnel.
    // Being switched on again does not bring it in afterwards.
    ZVComplexUnit* third = Add(census::kSoldier, 8.0f, 7.0f);
    EXPECT_FALSE(personnel.IsPooled(*third));
    mPlayer->SetActive(true);
    r->Dereference();
}

TEST_F(Attacks, ASoldierMadeForThePlayerJoinsThePersonnelWhenItsFirstOrdersAreDone)
{
    const OwnersClassCopies copies;
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    ZVCPPersonnelRequest* r = personnel.MakeRequest({uint32_t(census::kSoldier)}, {}, 0);
    ASSERT_NE(r, nullptr);
    // Trained: it joins the player while its maker places it, and is new
    // until its orders are done.
    mPlayer->mMakingUnit = 1;
    // While mMakingUnit is set, adding the unit does not offer it to the personnel. OnUnitCreated
    // then marks it as new and code controlled, which keeps it out of the open request.
    ZVComplexUnit* soldier = Add(census::kSoldier, 6.0f, 7.0f);
    mPlayer->mMakingUnit = 0;
    mPlayer->OnUnitCreated(*soldier);
    EXPECT_TRUE(mPlayer->IsNewUnit(*soldier));
    ASSERT_EQ(r->mEntries.size(), 1u);
    EXPECT_TRUE(r->mEntries[0].IsOpen());
    EXPECT_EQ(soldier->mWordBN, kzvcpCodeControlled);
    // A new unit that goes idle meanwhile is no one's.
    Combat().OnUnitIdle(*soldier);
    EXPECT_TRUE(r->mEntries[0].IsOpen());
    // Its walk out of the barracks ends with a second goal still queued:
    // still new.
    for (int i = 0; i < 2; ++i)
        soldier->AppendGoal(new ZVUGLocation(9.0f, 9.0f, 0.0f, false, false, false, 0.0f, false, 0, false, false, false),
                            0);
    // Two goals are queued, so the report that goals are finished does not yet mean idle: the unit
    // stays new until its queue is empty.
    mPlayer->OnUnitGoalsFinished(*soldier);
    EXPECT_TRUE(mPlayer->IsNewUnit(*soldier));
    EXPECT_TRUE(r->mEntries[0].IsOpen());
    // Its orders run out: the request takes it.
    soldier->ClearGoalQueue(0);
    mPlayer->OnUnitGoalsFinished(*soldier);
    EXPECT_FALSE(mPlayer->IsNewUnit(*soldier));
    EXPECT_EQ(r->mEntries[0].mUnit, soldier);
    // A unit that was never new is not offered again when its orders end.
    ZVComplexUnit* second = Add(census::kSoldier, 7.0f, 7.0f);
    ASSERT_TRUE(personnel.IsPooled(*second));
    // Taken out of the pool by hand. If the end of its goals offered any unit again, it would be
    // pooled once more and could be claimed twice.
    personnel.TakeUnit(*second);
    mPlayer->OnUnitGoalsFinished(*second);
    EXPECT_FALSE(personnel.IsPooled(*second));
    r->Dereference();
}

TEST_F(Attacks, ASoldierAddedQuietlyFillsTheOpenRequestAsAnAddedOneDoes)
{
    const OwnersClassCopies copies;
    // The soldier joins while the player is switched off: nothing takes it.
    mPlayer->SetActive(false);
    ZVComplexUnit* soldier = Add(census::kSoldier, 6.0f, 7.0f);
    mPlayer->SetActive(true);
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    ZVCPPersonnelRequest* r = personnel.MakeRequest({uint32_t(census::kSoldier)}, {}, 0);
    ASSERT_NE(r, nullptr);
    // Making the request does not search the player's units: the soldier added while the player
    // was inactive is not found until it is reported.
    ASSERT_TRUE(r->mEntries[0].IsOpen());
    static_cast<ZVPlayer&>(*mPlayer).OnUnitAddedQuietly(*soldier);
    EXPECT_EQ(r->mEntries[0].mUnit, soldier);
    r->Dereference();
}

TEST_F(Attacks, TheNewUnitsAreSavedWithThePlayerAndADamagedListIsRefused)
{
    ZVComplexUnit* a = Add(census::kSoldier, 6.0f, 7.0f);
    ZVComplexUnit* b = Add(census::kSoldier, 7.0f, 7.0f);
    mPlayer->OnUnitCreated(*a);
    mPlayer->OnUnitCreated(*b);
    const std::vector<uint8_t> bytes = SavePlayer(kzvComputerPlayerOwnActionMinor);
    {
        ZVComputerPlayer loaded(UWideString("cp"), 2);
        loaded.Initialise(mTemplate);
        ASSERT_EQ(LoadPlayer(loaded, bytes, bytes.size(), kzvComputerPlayerOwnActionMinor), 0);
        EXPECT_EQ(loaded.GetNewUnitIDs(), (std::set<uint32_t>{a->GetID(), b->GetID()}));
    }
    // The list ends the record: its last id before the first one, or
    // cut short, is refused and the player keeps what it had.
    std::vector<uint8_t> swapped = bytes;
    ASSERT_GE(swapped.size(), 8u);
    // The list of new ids ends the saved player, so the last eight bytes are its two ids. They are
    // stored in ascending order, and exchanging them gives a list whose second id is below its
    // first.
    std::swap_ranges(swapped.end() - 8, swapped.end() - 4, swapped.end() - 4);
    // The first pointer is cast to const so that both tuples have the same type, as the braced
    // list requires. The cut takes two bytes and so splits the last id in half.
    for (const auto& [what, data, size] : {std::tuple{"out of order", static_cast<const std::vector<uint8_t>*>(&swapped), swapped.size()},
                                           std::tuple{"cut short", &bytes, bytes.size() - 2}}) {
        SCOPED_TRACE(what);
        ZVComputerPlayer loaded(UWideString("cp"), 2);
        loaded.Initialise(mTemplate);
        EXPECT_NE(LoadPlayer(loaded, *data, size, kzvComputerPlayerOwnActionMinor), 0);
        // This player had no new ids before, so an empty set shows that the half-read list was not
        // installed. The first id could be read in the cut-short case, yet it must not stay.
        EXPECT_TRUE(loaded.GetNewUnitIDs().empty());
    }
}

// A soldier the player loses leaves whatever held it: the personnel's pool,
// or else the attack group it fought in, so that no group goes on counting
// and ordering a dead member (the other soldiers stay where they were).
TEST_F(Attacks, ALostSoldierLeavesThePoolOrTheAttackGroupThatHeldIt)
{
    // The sub-group makers are registered globally. Whether one was there is remembered, so the
    // test removes at the end just what it put in.
    const bool hadLand = ZVCPHasSubGroupMaker(kzvcpSubGroupLand);
    ZVCPRegisterLandSubGroups();
    const OwnersClassCopies copies;
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    ZVComplexUnit* pooled = Add(census::kSoldier, 6.0f, 6.0f);
    ZVComplexUnit* keptInPool = Add(census::kSoldier, 6.0f, 7.0f);
    ASSERT_TRUE(personnel.IsPooled(*pooled));
    ZVComplexUnit* fighter = Add(census::kSoldier, 8.0f, 6.0f);
    ZVComplexUnit* comrade = Add(census::kSoldier, 8.0f, 7.0f);
    // Soldiers go to the pool as they are added, so the two fighters are taken out first;
    // otherwise they would be held by the pool and the attack group at once.
    for (ZVComplexUnit* u : {fighter, comrade}) ASSERT_TRUE(personnel.TakeUnit(*u));
    ZVCPAGTask task;
    task.mTargetPlayer = 3;
    // The attack forms where the intelligence knows a place of the enemy.
    AddEnemy(census::kSoldier, 60, 60);
    ZVCPAttackGroup* group =
        Combat().GetAttackCommander().CreateAttackGroup(task, ZVCPCombatStrategy(), {fighter->GetID(), comrade->GetID()});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    const ZVCPAttackSubGroup& sub = *group->GetSubGroups()[0];
    ASSERT_EQ(sub.GetMembers().size(), 2u);

    for (ZVComplexUnit* u : {pooled, fighter}) {
        // Keeps both units readable after their removal, as the checks below still ask about them
        // by pointer. The matching releases follow once the checks are done.
        u->Reference();
        u->mHitPoints = 0;
        mPlayer->QueueUnitRemoval(*u, false);
    }
    mPlayer->RemoveQueuedUnits();
    EXPECT_FALSE(personnel.IsPooled(*pooled));
    EXPECT_TRUE(personnel.IsPooled(*keptInPool));
    ASSERT_EQ(sub.GetMembers().size(), 1u);
    // The survivor is compared by pointer, not just by the count of one, so dropping the wrong
    // member would be noticed.
    EXPECT_EQ(sub.GetMembers()[0]->GetUnit(), comrade);
    for (ZVComplexUnit* u : {pooled, fighter}) u->ReleaseReference();
    if (!hadLand) ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
}

// A stance set for the computer player (a scenario's diplomacy) reaches its
// combat manager: once the target of an attack is no longer an enemy, the
// group sent against it disbands and its soldiers go back to the pool; a
// hostile stance, or a stance toward another player, leaves the group.
TEST_F(Attacks, AStanceOfPeaceTowardTheTargetDisbandsTheAttackAgainstIt)
{
    const bool hadLand = ZVCPHasSubGroupMaker(kzvcpSubGroupLand);
    ZVCPRegisterLandSubGroups();
    const OwnersClassCopies copies;
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    ZVComplexUnit* fighter = Add(census::kSoldier, 8.0f, 6.0f);
    ZVComplexUnit* comrade = Add(census::kSoldier, 8.0f, 7.0f);
    for (ZVComplexUnit* u : {fighter, comrade}) ASSERT_TRUE(personnel.TakeUnit(*u));
    ZVCPAGTask task;
    task.mTargetPlayer = 3;
    AddEnemy(census::kSoldier, 60, 60);
    ZVCPAttackGroup* group =
        Combat().GetAttackCommander().CreateAttackGroup(task, ZVCPCombatStrategy(), {fighter->GetID(), comrade->GetID()});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    ZVPlayer bystander(UWideString("bystander"), 1);

    ZVPlayer& player = *mPlayer;
    // Two changes that must leave the group alone: a hostile stance toward its target, and peace
    // with somebody else.
    player.NotifyStanceChange(*mEnemy, 2);
    player.NotifyStanceChange(bystander, 0);
    EXPECT_EQ(group->GetSubGroups().size(), 1u);
    EXPECT_FALSE(group->IsFinished());
    EXPECT_NE(Combat().GetAttackCommander().FindSubGroupOfUnit(fighter), nullptr);
    EXPECT_FALSE(personnel.IsPooled(*fighter));

    // Peace with the target ends the attack. The checks from here on ask by unit and no longer
    // touch the group, since its members have left it.
    player.NotifyStanceChange(*mEnemy, 0);
    EXPECT_EQ(Combat().GetAttackCommander().FindSubGroupOfUnit(fighter), nullptr);
    EXPECT_EQ(Combat().GetAttackCommander().FindSubGroupOfUnit(comrade), nullptr);
    EXPECT_TRUE(personnel.IsPooled(*fighter));
    EXPECT_TRUE(personnel.IsPooled(*comrade));
    if (!hadLand) ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
}

// A unit replaced by another (a catapult packed or deployed, a garrison
// grown into a town) is told to the player as its replacement comes: the
// attack group, the personnel's pool and the explorers follow the new unit.
TEST_F(Attacks, AReplacedSoldierOrExplorerIsFollowedByItsReplacement)
{
    const bool hadLand = ZVCPHasSubGroupMaker(kzvcpSubGroupLand);
    ZVCPRegisterLandSubGroups();
    const OwnersClassCopies copies;
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    ZVComplexUnit* pooled = Add(census::kSoldier, 6.0f, 6.0f);
    ASSERT_TRUE(personnel.IsPooled(*pooled));
    ZVComplexUnit* fighter = Add(census::kSoldier, 8.0f, 6.0f);
    ZVComplexUnit* comrade = Add(census::kSoldier, 8.0f, 7.0f);
    for (ZVComplexUnit* u : {fighter, comrade}) ASSERT_TRUE(personnel.TakeUnit(*u));
    ZVCPAGTask task;
    task.mTargetPlayer = 3;
    AddEnemy(census::kSoldier, 60, 60);
    ZVCPAttackGroup* group =
        Combat().GetAttackCommander().CreateAttackGroup(task, ZVCPCombatStrategy(), {fighter->GetID(), comrade->GetID()});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    const ZVCPAttackSubGroup& sub = *group->GetSubGroups()[0];
    ZVComplexUnit* scout = Add(census::kSoldier, 9.0f, 9.0f);
    mPlayer->GetExplorationManager().GetRecord().mExplorers = {scout->GetID()};

    ZVComplexUnit* newFighter = Add(census::kSoldier, 8.0f, 6.0f);
    ZVComplexUnit* newPooled = Add(census::kSoldier, 6.0f, 6.0f);
    ZVComplexUnit* newScout = Add(census::kSoldier, 9.0f, 9.0f);
    // New soldiers are pooled when they are added, so both are taken out first. If newPooled is in
    // the pool afterwards, the replacement put it there.
    for (ZVComplexUnit* u : {newFighter, newPooled}) personnel.TakeUnit(*u);
    ZVPlayer& player = *mPlayer;
    // One call carries three pairs held in three places. Each pair has to reach its own holder:
    // fighter the attack group, pooled the personnel's pool and scout the list of explorers.
    player.OnUnitsReplaced({{fighter, newFighter}, {pooled, newPooled}, {scout, newScout}});
    // Compared as a set, because the place of the new unit among the members does not matter here.
    std::set<const ZVComplexUnit*> members;
    for (const auto& m : sub.GetMembers()) members.insert(m->GetUnit());
    EXPECT_EQ(members, (std::set<const ZVComplexUnit*>{newFighter, comrade}));
    EXPECT_FALSE(personnel.IsPooled(*pooled));
    EXPECT_TRUE(personnel.IsPooled(*newPooled));
    EXPECT_EQ(mPlayer->GetExplorationManager().GetRecord().mExplorers, std::vector<uint32_t>{newScout->GetID()});
    if (!hadLand) ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
}

// The defence allowance counts what the task groups hold: a sub-group's
// living units, or, while it waits for its personnel request, the
// population the request covers (the units it wants, delivered or not).
TEST_F(Attacks, ASubGroupWaitingForItsUnitsCommitsThePopulationItsRequestCovers)
{
    const bool hadLand = ZVCPHasSubGroupMaker(kzvcpSubGroupLand);
    ZVCPRegisterLandSubGroups();
    const OwnersClassCopies copies;
    mPlayer->GetParameters().mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    mPlayer->GetParameters().mCitizenTargetCountPopLimitPercentage = 0.0f;
    mPlayer->mBasePopulationLimit = 100;
    ZVCPPersonnel& personnel = Combat().GetPersonnel();
    ZVComplexUnit* fighter = Add(census::kSoldier, 8.0f, 6.0f);
    ASSERT_TRUE(personnel.TakeUnit(*fighter));
    const ZVUnitClassUpgrade* stats = mPlayer->GetUnitClassUpgrade(census::kSoldier);
    ASSERT_NE(stats, nullptr);
    const int32_t each = stats->mPopulation;
    ASSERT_GT(each, 0);
    ZVCPDefenseCommander& defense = *Combat().GetDefenseCommander();
    // The starting figure: half of the population limit of 100, with no share set aside for
    // citizens, gives 50. The values below are this less what the groups hold.
    ASSERT_EQ(defense.GetDefenseUnitAllowance(), 50);

    ZVCPAGTask task;
    task.mTargetPlayer = 3;
    // The attack forms where the intelligence knows a place of the enemy.
    AddEnemy(census::kSoldier, 60, 60);
    ZVCPAttackGroup* group = Combat().GetAttackCommander().CreateAttackGroup(task, ZVCPCombatStrategy(), {fighter->GetID()});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    ZVCPAttackSubGroup& sub = *group->GetSubGroups()[0];
    ASSERT_EQ(sub.GetMembers().size(), 1u);
    EXPECT_EQ(defense.GetDefenseUnitAllowance(), 50 - each);
    // A unit's population is the player's record of its class.
    ZVUnitClassUpgrade* own = mPlayer->GetUnitClassUpgrade(census::kSoldier);
    // The record is changed after the group was formed, and the allowance follows at once, so the
    // population is looked up at each call and not stored in the group.
    own->mPopulation = each + 2;
    EXPECT_EQ(defense.GetDefenseUnitAllowance(), 50 - each - 2);
    own->mPopulation = each;

    // Waiting for three soldiers: the request's three count, not the member.
    const uint32_t soldier = uint32_t(census::kSoldier);
    ZVCPPersonnelRequest* r = personnel.MakeRequest({soldier, soldier, soldier}, {}, 0);
    // The id is copied before the reference is given back, so r is not needed again. The personnel
    // keeps the request, which the next allowance relies on.
    const uint32_t id = r->mRequestID;
    r->Dereference();
    sub.SetUnitRequestID(id);
    // A waiting sub-group counts by its request alone. If a soldier takes 2 population, the result
    // is 50 - 6 = 44; adding the member it already has would give 42.
    EXPECT_EQ(defense.GetDefenseUnitAllowance(), 50 - 3 * each);
    // A request the personnel no longer has covers nothing: the units count.
    personnel.RemoveRequest(id);
    EXPECT_EQ(defense.GetDefenseUnitAllowance(), 50 - each);
    // Clears the id of the request that was removed, so the sub-group is not left pointing at it
    // when the test ends.
    sub.SetUnitRequestID(kzvcpNoID);
    if (!hadLand) ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
}

TEST_F(Attacks, TheThinkStepOfAPlayerWithSoldiersAsksForAnAttackOnTheVisibleEnemy)
{
    Add(census::kTownCentre, 5.0f, 5.0f);
    for (int i = 0; i < 3; ++i) Add(census::kSoldier, 6.0f + float(i), 6.0f);
    AddEnemy(census::kSoldier, 30, 30);
    AddEnemy(census::kTownCentre, 34, 34);
    // The fixture's player has no starting position of its own at this point, and without one the
    // timed decision names nobody.
    Combat().GetPeers().mStartingPosition = [] { return U2DPoint<long>(5, 5); };
    mTime = 1000;
    mPlayer->Update(mTime);
    ASSERT_FALSE(mRequests.empty());
    // The last request is looked at because one update may ask for more than one attack. Code 0 is
    // that of the timed decision.
    EXPECT_EQ(mRequests.back().code, 0);
    EXPECT_EQ(mRequests.back().player, 3u);
    // The next attack waits for the timer.
    const size_t asked = mRequests.size();
    mTime = 2000;
    // Puts the timer far beyond 2000, so the second update runs with the same enemy in sight and
    // still must not ask again.
    mPlayer->GetParameters().mNextTimeForCombat = 600000;
    mPlayer->Update(mTime);
    EXPECT_EQ(mRequests.size(), asked);
}

// ---- threats ----

class Threats : public Attacks {
protected:
    void SetUp() override
    {
        Attacks::SetUp();
        if (HasFatalFailure()) return;
        // Threat handling needs an influence table in the world. TearDown takes it out before the
        // base fixture cleans up, so the shared world does not carry it into the next test.
        gWorld.SetInfluenceTable(new ZVInfluenceTable(64, 4));
        // Notes whom and where the response is aimed at and returns -1, which stands for nobody
        // chosen. Threat responses carry task code 10, checked for each call that comes through
        // here.
        Combat().GetPeers().mChooseResponders = [this](const ZVCPAGTask& task, int32_t, bool, bool, bool, bool&) {
            mResponses.push_back({task.mTargetPlayer, task.mLocation.mPoint});
            EXPECT_EQ(task.mCode, 10);
            return -1;
        };
    }
    void TearDown() override
    {
        gWorld.SetInfluenceTable(nullptr);
        Attacks::TearDown();
    }
    std::vector<std::pair<uint32_t, U2DPoint<long>>> mResponses;
};

TEST_F(Threats, CitizenLossesOfOneCellFireOneResponseOnceTheyPassTwenty)
{
    ZVComplexUnit* citizen = Add(census::kCitizen, 10.0f, 10.0f);
    // The count has to pass 20, not just reach it. Plain losses weigh 1, so the 21st fires. Queued
    // ones weigh 5: four make 20 and stay quiet, the fifth makes 25.
    struct Case {
        const char* what;
        bool queued;
        bool sent; // its goal aims elsewhere
        int reports;
    } cases[] = {{"21 plain losses", false, false, 21}, {"5 queued citizens sent to one place", true, true, 5}};
    for (const Case& c : cases) {
        mResponses.clear();
        Combat().GetRecord().mThreatCounts.clear();
        // A citizen sent to (40, 40) counts in that place's cell (4, 4).
        if (c.sent)
            citizen->AssignGoal(new ZVUGLocation(40.0f, 40.0f, 0.0f, false, false, false, 0.0f, false, 0, false, false, false),
                                false, 0);
        // Sends all reports but the last, so the check below sees the count just before it fires.
        for (int i = 1; i < c.reports; ++i) Combat().ReportCitizenLoss(*citizen, c.queued);
        EXPECT_TRUE(mResponses.empty()) << c.what;
        EXPECT_EQ(Combat().GetRecord().mThreatCounts.count(c.sent ? U2DPoint<long>(4, 4) : U2DPoint<long>(1, 1)), 1u)
            << c.what;
        Combat().ReportCitizenLoss(*citizen, c.queued);
        ASSERT_EQ(mResponses.size(), 1u) << c.what;
        EXPECT_EQ(mResponses[0].first, 3u) << "against the enemy";
        // The response goes to where the citizen is, (10, 10), even in the second row, where the
        // losses were counted under the cell of its goal, (4, 4).
        EXPECT_EQ(mResponses[0].second, U2DPoint<long>(10, 10));
        // Firing clears the count, so the next loss starts from nothing and does not set off
        // another response at once.
        EXPECT_TRUE(Combat().GetRecord().mThreatCounts.empty()) << c.what;
        // Drops the goal, so a later report from this citizen is counted where it stands again.
        citizen->Stop();
    }
    // Reports while they are switched off count nothing.
    Combat().mCitizenLossReportsEnabled = 0;
    Combat().ReportCitizenLoss(*citizen, false);
    EXPECT_TRUE(Combat().GetRecord().mThreatCounts.empty());
}

TEST_F(Threats, AResponseInModeOneAsksNothingAndDrawsNothing)
{
    // Random draws come from one shared sequence, so a single draw too many would shift each later
    // decision. A refused response therefore has to return before it draws.
    int draws = 0;
    ZVGetComputerPlayerServices().mRandomBetween = [&draws](int32_t low, int32_t) {
        ++draws;
        return low;
    };
    ZVGetComputerPlayerServices().mRandomUnit = [&draws] {
        ++draws;
        return 0.0;
    };
    Combat().RespondToThreat(mPlayer.get(), U2DPoint<long>(3, 3), 1, true, true, true, true, true);
    EXPECT_TRUE(mResponses.empty());
    EXPECT_EQ(draws, 0);
    Combat().RespondToThreat(mPlayer.get(), U2DPoint<long>(3, 3), 0, true, true, true, true, true);
    EXPECT_EQ(mResponses.size(), 1u);
}

TEST_F(Threats, AnAlarmOfAKindWaitsOutItsCooldownAndOtherKindsDoNot)
{
    std::vector<uint32_t> alarms;
    Combat().GetPeers().mSendAlertMessage = [&alarms](uint32_t, const U2DPoint<long>&, uint32_t kind, bool, bool) {
        alarms.push_back(kind);
    };
    // Pins the random cooldown to its lower bound, which the times below show to be 240000 ms, or
    // 4 minutes.
    ZVGetComputerPlayerServices().mRandomBetween = [](int32_t low, int32_t) { return low; };
    const U2DPoint<long> at(4, 4);
    mTime = 1000;
    Combat().SendMessageWithCooldown(3, at, 2, true, false);
    // The first alarm went out at 1000. At 240999 the same kind is still held back, and at 241000
    // it may go again, so the bound itself counts as waited out.
    mTime = 1000 + 239999;
    Combat().SendMessageWithCooldown(3, at, 2, true, false); // within the cooldown
    Combat().SendMessageWithCooldown(3, at, 3, true, false); // another kind
    mTime = 1000 + 240000;
    Combat().SendMessageWithCooldown(3, at, 2, true, false);
    EXPECT_EQ(alarms, (std::vector<uint32_t>{2, 3, 2}));
    // No alarm about a player who is not there, nor when they are switched off.
    Combat().SendMessageWithCooldown(1, at, 5, true, false);
    // The permission is kept per player. Kind 5 has not been used before, so no cooldown is
    // running and the cleared flag alone stops the alarm.
    Combat().GetRecord().mMessageCooldowns[3].mMessagesAllowed = 0;
    Combat().SendMessageWithCooldown(3, at, 5, true, false);
    EXPECT_EQ(alarms.size(), 3u);
}

TEST_F(Threats, AResponseSendsTheRespondersOrANewGroupWhereAllowedAndAnnouncesIt)
{
    struct Case {
        // The chat depends on the first responder's kind and is sent even when nobody answers. A
        // new group needs more units to be wanted and, besides that, either allowNew or a call by
        // the player itself at slider 5 or above: the last two rows differ in the slider alone.
        const char* what;
        int32_t kind; // of the first responder chosen (-1: none)
        bool moreWanted, allowNew, ownCall;
        int32_t slider;
        size_t groups;
        uint32_t chat;
    } cases[] = {{"a sea responder", 1, false, false, false, 5, 0, kzvcpSeaResponseString},
                 {"a helicopter", 5, false, false, false, 5, 0, kzvcpAirResponseString},
                 {"a land responder, more wanted", 0, true, true, false, 5, 1, kzvcpLandResponseString},
                 {"nobody and no new group", -1, true, false, false, 5, 0, kzvcpNoResponseString},
                 {"nobody, a new group allowed", -1, true, true, false, 5, 1, kzvcpNoResponseString},
                 {"own call at slider 4", 0, true, false, true, 4, 0, kzvcpLandResponseString},
                 {"own call at slider 5", 0, true, false, true, 5, 1, kzvcpLandResponseString}};
    for (const Case& c : cases) {
        mRequests.clear();
        mChats.clear();
        mPlayer->GetParameters().mDifficultySlider = c.slider;
        Combat().GetPeers().mChooseResponders = [&c](const ZVCPAGTask&, int32_t, bool, bool, bool, bool& more) {
            // The chooser reports through this reference whether more units are wanted, apart from
            // the kind it returns, so a response can have a responder and still ask for a group.
            more = c.moreWanted;
            return c.kind;
        };
        ZVPlayer* caller = c.ownCall ? static_cast<ZVPlayer*>(mPlayer.get()) : mEnemy.get();
        Combat().RespondToThreat(caller, U2DPoint<long>(4, 4), 0, c.allowNew, true, true, true, true);
        ASSERT_EQ(mRequests.size(), c.groups) << c.what;
        if (c.groups == 1) {
            EXPECT_EQ(mRequests[0].code, 10) << c.what;
            EXPECT_EQ(mRequests[0].player, 3u) << c.what;
        }
        ASSERT_EQ(mChats.size(), 1u) << c.what;
        EXPECT_EQ(mChats[0].second, c.chat) << c.what;
    }
    // Without an enemy nothing is asked.
    mPlayer->SetDiplomaticStance(3, 0);
    mRequests.clear();
    mChats.clear();
    Combat().RespondToThreat(mPlayer.get(), U2DPoint<long>(4, 4), 0, true, true, true, true, true);
    EXPECT_TRUE(mRequests.empty());
    EXPECT_TRUE(mChats.empty());
}

TEST_F(Threats, PendingCastsComeDueEarliestFirstAndAForeignOrDeadCasterCastsNothing)
{
    std::vector<std::pair<uint32_t, int32_t>> casts;
    Combat().GetPeers().mCastPower = [&casts](ZVComplexUnit& unit, int32_t power) {
        casts.emplace_back(unit.GetID(), power);
    };
    ZVComplexUnit* late = Add(census::kCitizen);
    ZVComplexUnit* early = Add(census::kCitizen);
    ZVComplexUnit* dead = Add(census::kCitizen);
    // Added latest first on purpose. The list is kept by due time, so the cast added last with
    // time 0 ends up at the front.
    Combat().AddPendingCast(*late, 77, 9000);
    Combat().AddPendingCast(*early, 51, 1000);
    Combat().AddPendingCast(*dead, 51, 0);
    dead->mHitPoints = 0;
    EXPECT_EQ(Combat().GetRecord().mPendingCasts.front().mUnit, dead);
    // At 999 the dead caster's entry is due and is dropped without a cast, while the one due at
    // 1000 waits. Due times are reached, not passed: the next call at exactly 1000 casts it.
    Combat().ProcessPendingCasts(999);
    EXPECT_TRUE(casts.empty());
    EXPECT_EQ(Combat().GetRecord().mPendingCasts.size(), 2u) << "the dead caster's cast is dropped";
    Combat().ProcessPendingCasts(1000);
    EXPECT_EQ(casts, (std::vector<std::pair<uint32_t, int32_t>>{{early->GetID(), 51}}));
    Combat().ProcessPendingCasts(9000);
    EXPECT_EQ(casts.size(), 2u);
    EXPECT_TRUE(Combat().GetRecord().mPendingCasts.empty());
}

// ---- a saved record goes on as the unbroken game ----

namespace {

// The computer player's whole record as the saved game holds it.
std::vector<uint8_t> Snapshot(ZVComputerPlayer& player)
{
    // The order of these visits is the layout of the bytes. Restore has to read the same parts in
    // the same order, so a part added or moved here must be changed there too.
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    player.VisitRecord(w);
    ZVCPUnitManager::VisitRequests(w, player.GetUnitManager().GetRequests());
    player.GetCombatManager().VisitRecord(w);
    player.GetExplorationManager().VisitRecord(w);
    player.GetCombatManager().GetPersonnel().Visit(w);
    player.GetCombatManager().GetDefenseCommander()->Visit(w);
    player.GetCombatManager().GetAttackCommander().Visit(w, kzvSaveVersionMajor, kzvSaveVersionMinor);
    EXPECT_EQ(w.Result(), 0);
    return bytes;
}

// Reads the records, the personnel and the defence commander into new objects and hands them over
// once the whole input has been accepted. The player's own record, the unit requests and the
// attack commander are read straight into the player, so a failure part way leaves those changed.
void Restore(ZVComputerPlayer& player, const std::vector<uint8_t>& bytes)
{
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    player.VisitRecord(r);
    ZVCPUnitManager::VisitRequests(r, player.GetUnitManager().GetRequests());
    ZVCPCombatRecord combat;
    ZVCPExplorationRecord exploration;
    combat.Visit(r);
    exploration.Visit(r);
    auto personnel = std::make_unique<ZVCPPersonnel>(player);
    personnel->Visit(r);
    auto defense = std::make_unique<ZVCPDefenseCommander>(player, false);
    defense->Visit(r);
    player.GetCombatManager().GetAttackCommander().Visit(r, kzvSaveVersionMajor, kzvSaveVersionMinor);
    // Returns from this function alone when it fails; the calling test goes on and shows the
    // damage in its comparison.
    ASSERT_EQ(r.Result(), 0);
    player.GetCombatManager().TakeLoadedPersonnel(std::move(personnel));
    player.GetCombatManager().TakeLoadedDefenseCommander(std::move(defense));
    player.GetCombatManager().TakeLoadedRecord(std::move(combat));
    player.GetExplorationManager().TakeLoadedRecord(std::move(exploration));
    // Repairs come last, after each loaded part is in place, because they look up the stored ids
    // and drop what the player no longer has.
    player.GetCombatManager().RepairAfterLoad();
    player.GetExplorationManager().RepairPointers();
}

} // namespace

TEST_F(Attacks, ARecordSavedInTheMiddleGoesOnAsTheUnbrokenGame)
{
    uint32_t draw = 0;
    // A counter replaces chance, so a run can be repeated by setting it back. Successive draws
    // give 0.00, 0.37, 0.74, 0.11 and stay below 1.
    ZVGetComputerPlayerServices().mRandomUnit = [&draw] { return double((draw++ * 37u) % 100u) / 100.0; };
    ZVGetComputerPlayerServices().mRandomBetween = [&draw](int32_t low, int32_t high) {
        // For the range 1 to 3, draws 0, 1 and 2 give 1, 2 and 3. The range must not be empty:
        // high one below low would make the divisor 0.
        return low + int32_t((draw++ * 13u) % uint32_t(high - low + 1));
    };
    ZVCPParameters& p = mPlayer->GetParameters();
    p.mAttackDelayOverallMinimum = 1;
    p.mAttackDelayOverallMaximum = 3;
    p.mAttackFrequencyOverallMinimum = 1;
    p.mAttackFrequencyOverallMaximum = 3;
    p.mAttackChoiceProbabilityClose = 50;
    Add(census::kTownCentre, 5.0f, 5.0f);
    for (int i = 0; i < 3; ++i) Add(census::kSoldier, 6.0f + float(i), 6.0f);
    AddEnemy(census::kSoldier, 30, 30);
    Combat().GetPeers().mStartingPosition = [] { return U2DPoint<long>(5, 5); };
    // Runs 20 updates, from 1000 to 191000, and leaves mTime at 201000. The continuation starts
    // there, and that value is the one kept for the reloaded run.
    for (mTime = 1000; mTime <= 200000; mTime += 10000) mPlayer->Update(mTime);

    const std::vector<uint8_t> saved = Snapshot(*mPlayer);
    const uint32_t drawAtSave = draw;
    const uint32_t timeAtSave = mTime;
    // Continues to 891000 in 70 updates and notes two sums after each: the player's own and the
    // combat manager's. The first position that differs therefore tells the update: position 10
    // belongs to the sixth. Requests are cleared first, so both runs list just their own.
    auto goOn = [this] {
        std::vector<uint32_t> sums;
        mRequests.clear();
        for (; mTime <= 900000; mTime += 10000) {
            mPlayer->Update(mTime);
            sums.push_back(mPlayer->GetOwnChecksum());
            ESChecksum sum(false);
            mPlayer->GetCombatManager().GetChecksum(sum);
            sums.push_back(uint32_t(sum.GetTotalChecksum()));
        }
        return std::make_pair(sums, mRequests);
    };
    const auto unbroken = goOn();
    // Makes sure that something happened after the save; two runs without an attack would agree
    // without proving much.
    EXPECT_GE(unbroken.second.size(), 2u);

    Restore(*mPlayer, saved);
    // The random counter and the clock are not part of the player's record, so they are set back
    // by hand. Left where the first run ended, the second would draw other numbers and differ
    // although loading was right.
    draw = drawAtSave;
    mTime = timeAtSave;
    EXPECT_EQ(Snapshot(*mPlayer), saved);
    const auto reloaded = goOn();
    EXPECT_EQ(reloaded.first, unbroken.first);
    EXPECT_EQ(reloaded.second, unbroken.second);
}

TEST_F(Attacks, TheNinthEpochRushesARandomEnemyWithTheRushStrategy)
{
    std::vector<ZVCPCombatStrategy> strategies;
    // Replaces the fixture's recorder because this test also needs the strategy passed with the
    // task, which the fixture does not keep.
    Combat().GetPeers().mCreateAttackGroup = [&](const ZVCPAGTask& t, const ZVCPCombatStrategy& s, int32_t kind) {
        mRequests.push_back({t.mCode, t.mSubCode, kind, t.mTargetPlayer, t.mTargetUnitID});
        strategies.push_back(s);
    };
    // Secures the starting condition: the player began before epoch 9, so reaching that epoch is a
    // change for it. Epoch 8 asks for nothing.
    ASSERT_LT(mPlayer->GetTechTree()->mStartEpoch, 9);
    Combat().RequestInitialEpochRush(8);
    EXPECT_TRUE(mRequests.empty());
    Combat().RequestInitialEpochRush(9);
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_EQ(mRequests[0].player, 3u);
    EXPECT_EQ(strategies[0].mKindCode, 1);
    EXPECT_EQ(strategies[0].mRequirements,
              (std::vector<ZVCPUnitRequirement>{{2, 0}, {5, 0}, {0, 0}}));
    // Without an enemy there is no rush.
    mPlayer->SetDiplomaticStance(3, 0);
    Combat().RequestInitialEpochRush(9);
    EXPECT_EQ(mRequests.size(), 1u);
}

// A finished wonder: an enemy's draws an all-out attack on it and a time to
// attack it again, except at the easiest level while no single team alone
// threatens; the player's own wonder (or a friend's) a support attack.
TEST_F(Attacks, AFinishedWonderIsAttackedOrSupportedAsItsOwnerStands)
{
    mTime = 1000;
    // A house plays the wonder here, since OnWonderEvent treats the unit it is given as one.
    // CountWonderThreats looks for itself and finds none.
    ZVComplexUnit* wonder = AddEnemy(census::kHouse, 14, 10);
    mPlayer->SetDifficultyLevel(0);
    EXPECT_EQ(Combat().CountWonderThreats(), 0) << "no enemy team holds a wonder";
    Combat().OnWonderEvent(*wonder);
    EXPECT_TRUE(mRequests.empty()) << "the easiest level waits for one threatening team";
    EXPECT_EQ(Combat().GetRecord().mAttackNow, 0);

    mPlayer->SetDifficultyLevel(1);
    Combat().OnWonderEvent(*wonder);
    EXPECT_EQ(mRequests, (std::vector<Request>{{12, 3, 0, 3u, wonder->GetID()}}));
    EXPECT_EQ(Combat().GetRecord().mAttackNow, 1);
    // Counted from the time of the event. The second event at 5000 must neither add a second time
    // nor push this one back, or repeated events could put off the next attack.
    EXPECT_EQ(Combat().GetRecord().mWonderReattackTimes, std::vector<uint32_t>{1000 + kzvcpWonderReattackDelay});
    // A second wonder keeps the time already set.
    mTime = 5000;
    Combat().OnWonderEvent(*wonder);
    EXPECT_EQ(Combat().GetRecord().mWonderReattackTimes, std::vector<uint32_t>{1000 + kzvcpWonderReattackDelay});

    // A defeated owner's wonder draws nothing.
    mRequests.clear();
    mEnemy->mDefeated = 1;
    Combat().OnWonderEvent(*wonder);
    EXPECT_TRUE(mRequests.empty());
    // Undone before the next step, which needs player 3 as a living enemy to send the support
    // attack against.
    mEnemy->mDefeated = 0;

    // The player's own wonder: a support attack (kind 1) against its enemy.
    ZVComplexUnit* own = Add(census::kHouse, 5.0f, 5.0f);
    Combat().OnWonderEvent(*own);
    ASSERT_EQ(mRequests.size(), 1u);
    EXPECT_EQ(mRequests[0].kind, 1);
    EXPECT_EQ(mRequests[0].player, 3u);
}

// While an enemy's wonder stands, each re-attack time reached sends an
// all-out attack at one of its team's wonders and sets the next time 150
// seconds on; once no wonder stands the threat and its times go.
TEST_F(Attacks, AStandingEnemyWonderIsAttackedAgainEveryReattackTimeTillItFalls)
{
    mTime = 1000;
    mPlayer->SetDifficultyLevel(1);
    ZVComplexUnit* wonder = AddEnemy(census::kHouse, 14, 10);
    const std::vector<ZVTeam> teams = gWorld.mTeams;
    // Puts the two players into separate teams, as wonders are counted by team. The old list is
    // kept whole and put back at the end.
    gWorld.mTeams = {ZVTeam({uint32_t(mPlayer->GetPlayerIndex())}), ZVTeam({uint32_t(mEnemy->GetPlayerIndex())})};
    const auto kind4 = ZVTown::sNodeKind4;
    // Makes the house pass as a wonder in the count. With it in the enemy's mPowerUnits, the team
    // has a standing wonder; taking it out of that list later is enough to make it fall.
    ZVTown::sNodeKind4 = [wonder](const ZVComplexUnit& unit) { return &unit == wonder; };
    mEnemy->mPowerUnits.push_back(wonder);
    const ZVTeam* threat = nullptr;
    EXPECT_EQ(Combat().CountWonderThreats(&threat), 1);
    // The result points into gWorld.mTeams, so it is good only until that list is assigned again
    // at the end of the test.
    EXPECT_EQ(threat, &gWorld.mTeams[1]);

    Combat().OnWonderEvent(*wonder);
    const Request attack{12, 3, 0, uint32_t(mEnemy->GetPlayerIndex()), wonder->GetID()};
    EXPECT_EQ(mRequests, std::vector<Request>{attack});
    ASSERT_EQ(Combat().GetRecord().mWonderThreat, 1);
    const uint32_t first = 1000 + kzvcpWonderReattackDelay;
    ASSERT_EQ(Combat().GetRecord().mWonderReattackTimes, std::vector<uint32_t>{first});

    // Before its time nothing more; at it the wonder is attacked again.
    Combat().UpdateWonderThreat(first - 1);
    EXPECT_EQ(mRequests.size(), 1u);
    Combat().UpdateWonderThreat(first);
    EXPECT_EQ(mRequests, (std::vector<Request>{attack, attack}));
    // The reached time is replaced, not joined, by one a full delay later, so a single re-attack
    // stays scheduled at any moment.
    EXPECT_EQ(Combat().GetRecord().mWonderReattackTimes, std::vector<uint32_t>{first + kzvcpWonderReattackDelay});
    EXPECT_EQ(Combat().GetRecord().mWonderThreat, 1);

    // The wonder falls: the threat and its time go, nothing is sent.
    mEnemy->mPowerUnits.pop_back();
    Combat().UpdateWonderThreat(first + kzvcpWonderReattackDelay);
    // The call comes exactly when the next attack is due, and still nothing is sent: with no
    // wonder standing, the threat and its times are cleared instead of being acted on.
    EXPECT_EQ(mRequests.size(), 2u);
    EXPECT_EQ(Combat().GetRecord().mWonderThreat, 0);
    EXPECT_TRUE(Combat().GetRecord().mWonderReattackTimes.empty());

    // The hook is static and the world is shared, so both go back to their old values before
    // another test looks at them.
    ZVTown::sNodeKind4 = kind4;
    gWorld.mTeams = teams;
}
