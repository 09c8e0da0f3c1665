// The attack commander and its groups on a small map of land (x below 32)
// and water: gathering groups per continent, sub-groups of ten, the update
// rotation, pruning, task groups, orders and the saved records.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cstring>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;
using military::kShip;

// The field is 48 by 48 tiles and columns 32 to 47 become water, so land is 32 columns wide and
// sea 16. Test positions depend on this: a soldier at x 4 stands on land, a ship at x 40 on water.
constexpr long kSide = 48;
constexpr long kShore = 32;

// Fixture for one commander on a map of two terrains. It fills two globals, the continent manager
// and the table of sub-group makers, which outlive a test, so what SetUp puts there TearDown has
// to take out again.
class Commander : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before the field and the globals are used.
        if (HasFatalFailure()) return;
        for (long y = 0; y < kSide; ++y)
            for (long x = kShore; x < kSide; ++x) mField.Water(x, y);
        // The water has to be in the field by now, because the analysis reads the terrain to tell
        // one continent from another. Clearing first keeps continents of an earlier analysis out
        // of the lookups.
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
        // Land and sea are the two kinds given a maker. The damaged-record test counts on kind 2
        // having none, so registering more kinds here would change what that test proves.
        for (int32_t kind : {int32_t(kzvcpSubGroupLand), int32_t(kzvcpSubGroupSea)})
            ZVCPSetSubGroupMaker(kind, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) -> ZVCPAttackSubGroup* {
                return new ZVTestLandSubGroupOf(p, g, k);
            });
    }
    void TearDown() override
    {
        // The groups go first, while the player that Cmd() reaches them through still exists and
        // before the makers and continents are emptied.
        Cmd().DiscardAllGroups();
        // An empty function means the kind has no maker. The loop covers the whole range up to and
        // including the maximum, so a maker that a test set for some further kind is removed too.
        for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
        gAIContinentManager.Clear();
        Tactics::TearDown();
    }

    // A test land kind bound to its group.
    class ZVTestLandSubGroupOf : public ZVCPAttackSubGroup {
    public:
        // Used for both registered kinds, sea as well as land: the kind code is passed on
        // unchanged, so mKindCode still tells them apart. The two empty overrides keep targets and
        // movement out of the tests, leaving just the bookkeeping of groups and members.
        ZVTestLandSubGroupOf(ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) : ZVCPAttackSubGroup(p, g, k) {}
        void GatherTargets(const U2DRectangle<long>&, int32_t) override {}
        void PlanKindMove() override {}
    };

    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    // Call it just for tiles the analysis has put on a continent: the continent found is
    // dereferenced without a check.
    uint16_t ContinentAt(long x, long y) { return gAIContinentManager.GetContinentAt(x, y)->GetContinentID(); }
    // Sizes come in the group's own order of sub-groups, so comparing with {10, 2} checks the
    // order of filling as well as the numbers.
    std::vector<size_t> SubGroupSizes(const ZVCPAttackGroup& g)
    {
        std::vector<size_t> sizes;
        for (const ZVCPAttackSubGroup* s : g.GetSubGroups()) sizes.push_back(s->GetMembers().size());
        return sizes;
    }
    // Writes at the current version. The check is an EXPECT because a fatal assertion cannot be
    // used in a function that returns a value.
    std::vector<uint8_t> SaveCommander()
    {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        Cmd().Visit(w, kMajor, kMinor);
        EXPECT_EQ(w.Result(), 0);
        return bytes;
    }
    // The size is separate from the vector so that a test can offer a record cut short. The result
    // is returned and not checked here, since some callers want a refusal.
    long LoadCommander(const std::vector<uint8_t>& bytes, size_t size)
    {
        ZVArchive r = ZVArchive::Reader(bytes.data(), size);
        Cmd().Visit(r, kMajor, kMinor);
        return r.Result();
    }
    // A second view of the commander's state beside the saved bytes. Tests take it before and
    // after a load to show that a refused record left the state as it was.
    uint32_t CommanderSum()
    {
        ESChecksum sum(false);
        Cmd().GetChecksum(sum);
        return uint32_t(sum.GetTotalChecksum());
    }
    // Twelve soldiers on land and two ships at sea, placed one by one.
    void Gather()
    {
        // The eleventh soldier finds the first sub-group full at ten and opens a second. With the
        // ships this makes 14 units in two groups and three sub-groups, numbers that later tests
        // build on. A failed ASSERT here leaves Gather only, not the test that called it.
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(Cmd().AddUnit(Add(kSoldier, float(4 + i), 6.0f)));
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(Cmd().AddUnit(Add(kShip, float(40 + i), 6.0f)));
    }

    // The intelligence knows a place of the enemy (a soldier out at sea,
    // far from every unit of the tests): an attack on it forms.
    void ShowEnemyPlace() { AddEnemy(kSoldier, kSide - 4, kSide - 4); }

    pathtest::Field mField{kSide};
};

// AddUnit opens a group when the unit's continent has none yet and otherwise uses the one there.
// Gather adds the soldiers first, so index 0 is the land group and index 1 the sea group.
TEST_F(Commander, LooseUnitsGatherByContinentInSubGroupsOfTen)
{
    Gather();
    ASSERT_EQ(Cmd().GetGroups().size(), 2u);
    const ZVCPAttackGroup& land = *Cmd().GetGroups()[0];
    const ZVCPAttackGroup& sea = *Cmd().GetGroups()[1];
    // A gathering group carries the id of its continent as home region. Groups made for a task
    // carry 0 instead, and other tests tell the two sorts apart by that.
    EXPECT_EQ(land.mHomeRegion, ContinentAt(4, 6));
    EXPECT_EQ(sea.mHomeRegion, ContinentAt(40, 6));
    EXPECT_NE(land.mHomeRegion, sea.mHomeRegion);
    EXPECT_EQ(SubGroupSizes(land), (std::vector<size_t>{10, 2}));
    EXPECT_EQ(SubGroupSizes(sea), std::vector<size_t>{2});
    EXPECT_EQ(sea.GetSubGroups()[0]->mKindCode, kzvcpSubGroupSea);
    // Each new sub-group heads for its continent.
    const ZVCPAGTask& task = land.GetSubGroups()[1]->mTask;
    // Read from the second sub-group, the one opened by the eleventh soldier, so the task is shown
    // to be given to later sub-groups and not just to a group's first.
    EXPECT_EQ(task.mCode, kzvcpTaskGoTo);
    EXPECT_EQ(task.mValid, 1);
    EXPECT_EQ(task.mLocation.mRegionID, land.mHomeRegion);
    EXPECT_EQ(Cmd().FindSubGroupOfUnit(land.GetSubGroups()[1]->GetMembers()[0]->GetUnit()), land.GetSubGroups()[1]);
    EXPECT_TRUE(Cmd().IsInGatheringGroup(land.GetSubGroups()[0]->GetMembers()[0]->GetUnit()));
}

TEST_F(Commander, UnitsThatFitNoSubGroupAreRefusedWithoutAGroup)
{
    // Without this flag the ship at x 40 would be taken, as it is in Gather. The flag alone makes
    // the first case a refusal.
    ZVGetUnitClass(kShip)->mIsTransportKind = 1;
    struct Case {
        const char* what;
        int32_t classId;
        float x;
    };
    const Case cases[] = {{"a naval carrier", kShip, 40.0f},
                          {"a unit off the map", kSoldier, -10000.0f},
                          {"a class that moves nowhere has no sub-group kind", military::kTower, 5.0f}};
    // The tower stands on land inside the map, so its position is no reason to refuse it. Domain 0
    // leaves it without a sub-group kind.
    ZVGetUnitClass(military::kTower)->mMovementDomain = 0;
    for (const Case& c : cases) {
        ZVComplexUnit* unit = Add(c.classId, c.x, 6.0f);
        // The position is set to no tile explicitly, so the unit has no tile from which a
        // continent could be looked up.
        if (c.x < 0) unit->SetTilePosition(krtsNoTile, krtsNoTile);
        EXPECT_FALSE(Cmd().AddUnit(unit)) << c.what;
    }
    // A refusal must come before a group is opened, or an empty group would be left in the list.
    EXPECT_TRUE(Cmd().GetGroups().empty());
    // A soldier on land is normally accepted, so the missing maker is the one cause left. The
    // group list must stay empty in this case too.
    ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
    EXPECT_FALSE(Cmd().AddUnit(Add(kSoldier, 5.0f, 5.0f))) << "a kind without its class";
    EXPECT_TRUE(Cmd().GetGroups().empty());
}

TEST_F(Commander, AnUpdateVisitsTheShareOfGroupsAndMoreWithinTheBudget)
{
    // Two gathering groups from here and three task groups from the loop give the five groups
    // whose order is followed below.
    Gather();
    for (int i = 0; i < 3; ++i) {
        ZVCPAGTask task;
        task.mCode = kzvcpTaskGoTo;
        ZVCPCombatStrategy strategy;
        ZVComplexUnit* unit = Add(kSoldier, float(20 + i), 20.0f);
        ASSERT_NE(Cmd().CreateAttackGroup(task, strategy, {unit->GetID()}), nullptr);
    }
    ASSERT_EQ(Cmd().GetGroups().size(), 5u);
    std::vector<const ZVCPAttackGroup*> before;
    // The list is reordered by the rotation, but the groups themselves stay where they are in
    // memory, so their addresses identify them afterwards.
    for (const auto& g : Cmd().GetGroups()) before.push_back(g.get());
    // Within the budget every group runs: the rotation comes round.
    Cmd().Update(1000);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Cmd().GetGroups()[i].get(), before[i]);
    // Past it only the share (5 groups over the world's 4 players) runs.
    Cmd().mPathRequestBudget = 0;
    // Five groups over four players is a share of one in whole numbers. That one group runs and
    // moves to the back: the old second group is now first and the old first is last.
    Cmd().Update(2000);
    EXPECT_EQ(Cmd().GetGroups()[0].get(), before[1]);
    EXPECT_EQ(Cmd().GetGroups()[4].get(), before[0]);
    // The first update set this to 21000. The second, at 2000, comes before that time and leaves
    // it alone.
    EXPECT_EQ(Cmd().mNextFlagShipCheckTime, 1000u + 5000u * 4u);
}

// Removal works in stages: the unit is released at once, the group handles it as an order in its
// next update, and the empty group is dropped when the prune falls due.
TEST_F(Commander, AnEmptiedGroupStaysUntilThePrune)
{
    ZVComplexUnit* unit = Add(kSoldier, 5.0f, 5.0f);
    ASSERT_TRUE(Cmd().AddUnit(unit));
    Cmd().Update(1000);
    // The first update at 1000 puts the prune 45000 later.
    EXPECT_EQ(Cmd().mNextPruneTime, 46000u);
    EXPECT_TRUE(Cmd().RemoveUnit(unit));
    // The unit's own word is reset before the order has run, so the unit no longer counts as
    // belonging to a sub-group while the group still has one order waiting.
    EXPECT_EQ(unit->mWordBN, kzvcpNoSubGroupMode);
    const ZVCPAttackGroup* group = Cmd().GetGroups()[0].get();
    EXPECT_EQ(group->GetOrders().size(), 1u);
    Cmd().Update(2000);
    // The remove order ran; the finished group waits for the prune.
    ASSERT_EQ(Cmd().GetGroups().size(), 1u);
    EXPECT_TRUE(group->IsFinished());
    // One past the due time of 46000. The update at 2000 was too early to prune, which is why the
    // finished group was still listed then.
    Cmd().Update(46001);
    EXPECT_TRUE(Cmd().GetGroups().empty());
}

TEST_F(Commander, ATaskGroupFormsFromTheSelectionOrIsNeverQueued)
{
    ZVCPAGTask task;
    task.mLocation.mPoint = {20, 20};
    task.mCode = kzvcpTaskAttackLocation;
    task.mTargetPlayer = 3;
    ShowEnemyPlace();
    // No selection has been supplied yet, so no unit is chosen. The call must return null and must
    // not leave a group without units in the list.
    EXPECT_EQ(Cmd().CreateAttackGroup(task, 0), nullptr);
    EXPECT_TRUE(Cmd().GetGroups().empty());
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Add(kSoldier, float(10 + i), 10.0f)->GetID());
    ids.push_back(Add(kShip, 40.0f, 10.0f)->GetID());
    ZVCPCombatStrategy seen;
    // Stands in for the choice of units. It keeps a copy of the strategy the commander built from
    // the task, so the requirements can be checked after the call, and answers with three soldiers
    // and a ship.
    Cmd().GetPeers().mSelectUnits = [&](ZVCPUnitSelectionGroup& s) {
        seen = s.mStrategy;
        s.mSelectedUnitIDs = ids;
    };
    ZVCPAttackGroup* group = Cmd().CreateAttackGroup(task, 0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(seen.mRequirements.size(), 3u);
    EXPECT_EQ(seen.mRequirements[0].mRequirementKind, 2);
    EXPECT_EQ(seen.mRequirements[2].mRequirementKind, 0);
    // Region 0 marks a task group. The loop after the release relies on this: once no group with
    // region 0 is left, the task group is gone.
    EXPECT_EQ(group->mHomeRegion, 0);
    // Kinds in ascending order: land, then sea.
    ASSERT_EQ(group->GetSubGroups().size(), 2u);
    EXPECT_EQ(group->GetSubGroups()[0]->mKindCode, kzvcpSubGroupLand);
    EXPECT_EQ(group->GetSubGroups()[0]->GetMembers().size(), 3u);
    EXPECT_EQ(group->GetSubGroups()[0]->mTask.mCode, kzvcpTaskAttackLocation);
    EXPECT_EQ(group->GetSubGroups()[0]->mTask.mTargetPlayer, 3u);
    EXPECT_FALSE(Cmd().IsInGatheringGroup(group->GetSubGroups()[0]->GetMembers()[0]->GetUnit()));
    // Disbanded, the group goes at once; its units went back to the
    // personnel, which placed them in gathering groups.
    Cmd().ReleaseTargetPlayer(mEnemy.get(), true);
    for (const auto& g : Cmd().GetGroups()) EXPECT_NE(g->mHomeRegion, 0);
    // The unit is looked up again by its id and must now sit in the gathering group of the
    // continent under (10, 10), where it was placed.
    EXPECT_EQ(Cmd().FindSubGroupOfUnit(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids[0])))->GetGroup()->mHomeRegion,
              ContinentAt(10, 10));
}

// The pool is built so that one rule at a time excludes a sub-group: the fourth soldier by being
// in a gathering group, the ship by its kind, and at the end the only partner by its mode.
TEST_F(Commander, AMergePartnerIsDrawnAmongTaskSubGroupsOfTheKindOnTheContinent)
{
    std::vector<ZVCPAttackSubGroup*> subGroups;
    for (int g = 0; g < 3; ++g) {
        ZVCPAGTask task;
        task.mCode = kzvcpTaskGoTo;
        ZVCPCombatStrategy strategy;
        ZVComplexUnit* unit = g < 2 ? Add(kSoldier, float(10 + g), 10.0f) : Add(kShip, 40.0f, 10.0f);
        ZVCPAttackGroup* group = Cmd().CreateAttackGroup(task, strategy, {unit->GetID()});
        ASSERT_NE(group, nullptr);
        subGroups.push_back(group->GetSubGroups()[0]);
    }
    // A gathering group's sub-group is no candidate.
    ASSERT_TRUE(Cmd().AddUnit(Add(kSoldier, 12.0f, 10.0f)));
    // The number of random draws is checked along with the answer. A single candidate still costs
    // one draw, while an empty pool costs none.
    const int before = mIntegerDraws;
    EXPECT_EQ(Cmd().FindMergePartner(*subGroups[0]), subGroups[1]);
    EXPECT_EQ(mIntegerDraws, before + 1);
    // The ship's sub-group has no partner of its kind: no draw.
    EXPECT_EQ(Cmd().FindMergePartner(*subGroups[2]), nullptr);
    EXPECT_EQ(mIntegerDraws, before + 1);
    // This was the only candidate for the first sub-group, so excluding it must leave nothing to
    // choose.
    subGroups[1]->mMode = 2006;
    EXPECT_EQ(Cmd().FindMergePartner(*subGroups[0]), nullptr) << "a transported sub-group takes no merge";
}

TEST_F(Commander, AMergeOrderMovesTheUnitsAndAnOrderOfAGoneSubGroupIsSkipped)
{
    // Twelve soldiers on one continent give sub-groups of ten and two, the pair the order below
    // joins.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(Cmd().AddUnit(Add(kSoldier, float(4 + i), 6.0f)));
    ZVCPAttackGroup& group = *Cmd().GetGroups()[0];
    ZVCPAttackSubGroup* big = group.GetSubGroups()[0];
    ZVCPAttackSubGroup* small = group.GetSubGroups()[1];
    ZVCPAGOrder merge;
    merge.mType = 3;
    // Orders name sub-groups by serial and not by pointer. That is what lets an order outlive its
    // sub-group: the serial is no longer found and the order is dropped.
    merge.mFirstSubGroupID = big->mSerial;
    merge.mSecondSubGroupID = small->mSerial;
    merge.mValid = 1;
    // An exact copy of the merge. When its turn comes, the first order has already used up one of
    // the two sub-groups it names.
    ZVCPAGOrder stale = merge;
    group.PostOrder(merge);
    group.PostOrder(stale);
    group.Update(1000);
    ASSERT_EQ(group.GetSubGroups().size(), 1u);
    // Ten and two give twelve, so the limit of ten applies when units gather and not when
    // sub-groups merge. The pointers big and small must not be relied on after the update.
    EXPECT_EQ(group.GetSubGroups()[0]->GetMembers().size(), 12u);
    EXPECT_TRUE(group.GetOrders().empty());
}

TEST_F(Commander, ALoadedCommanderSavesTheSameBytesAndChecksumAndIdsStay)
{
    Gather();
    Cmd().Update(1000);
    ZVCPAttackSubGroup* s = Cmd().GetGroups()[0]->GetSubGroups()[0];
    // A link between two members and a waiting order are added so that the record holds both. The
    // order stays in the list because no update runs before the save.
    s->GetMembers()[0]->SetPartner(s->GetMembers()[1]);
    Cmd().GetGroups()[0]->PostOrder(ZVCPAGOrder{});
    const std::vector<uint8_t> bytes = SaveCommander();
    const uint32_t sum = CommanderSum();
    const ZVCPCombatRecord counters = mPlayer->GetCombatManager().GetRecord();
    ASSERT_EQ(LoadCommander(bytes, bytes.size()), 0);
    // The id counters belong to the combat manager. A load must not move them, or groups and
    // sub-groups made later would get other ids than without the load.
    EXPECT_EQ(mPlayer->GetCombatManager().GetRecord().mNextGroupID, counters.mNextGroupID);
    EXPECT_EQ(mPlayer->GetCombatManager().GetRecord().mNextSubGroupID, counters.mNextSubGroupID);
    // Compared before Relink as well as after, so the checksum must not depend on links that are
    // still to be restored.
    EXPECT_EQ(CommanderSum(), sum);
    EXPECT_EQ(Cmd().Relink(), 0);
    EXPECT_EQ(SaveCommander(), bytes);
    EXPECT_EQ(CommanderSum(), sum);
    const ZVCPAttackSubGroup* loaded = Cmd().GetGroups()[0]->GetSubGroups()[0];
    // The partner has to be the loaded member object itself. The members held before the load,
    // reached through s, are not used any more.
    EXPECT_EQ(loaded->GetMembers()[0]->GetPartner(), loaded->GetMembers()[1]);
    EXPECT_EQ(Cmd().mNextPruneTime, 46000u);
}

TEST_F(Commander, ADamagedCommanderRecordIsRefusedAndChangesNothing)
{
    Gather();
    const std::vector<uint8_t> bytes = SaveCommander();
    const uint32_t sum = CommanderSum();
    // Returns a copy of the good record with one 32-bit word replaced. As the original stays
    // whole, each case differs from a valid record in a single place.
    const auto word = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = bytes;
        std::memcpy(&b[at], &v, 4);
        return b;
    };
    // The first group's sub-group count follows the group count and the
    // task (42 bytes); the first kind follows it.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The group count takes bytes 0 to 3 and the task bytes 4 to 45, so the sub-group count lies
    // at 46 and the first kind at 50. Kind 9 is refused as a number, kind 2 because it has no
    // maker.
    const Case cases[] = {{"group count 0xFFFFFFFF", word(0, 0xFFFFFFFFu)},
                          {"sub-group count 0xFFFFFFFF", word(4 + 42, 0xFFFFFFFFu)},
                          {"sub-group kind 9", word(4 + 42 + 4, 9)},
                          {"sub-group kind without its class", word(4 + 42 + 4, 2)}};
    for (const Case& c : cases) {
        EXPECT_EQ(LoadCommander(c.bytes, c.bytes.size()), kzvArchiveBadData) << c.what;
        EXPECT_EQ(CommanderSum(), sum) << c.what;
    }
    // Tries each length from no bytes to one byte short of the whole record. A cut in the last
    // group must be refused like one in the first, with both old groups still in place.
    for (size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_EQ(LoadCommander(bytes, size), kzvArchiveBadData) << size;
        ASSERT_EQ(Cmd().GetGroups().size(), 2u);
    }
    EXPECT_EQ(CommanderSum(), sum);
}

TEST_F(Commander, ThePlayersRecordHoldsTheCommanderFromItsVersionOn)
{
    Gather();
    Cmd().Update(1000);
    const std::vector<uint8_t> commander = SaveCommander();
    const std::vector<uint8_t> saved = SavePlayer(kMinor);
    // Both records are taken from the same state, so the version alone makes the difference in
    // size.
    const std::vector<uint8_t> older = SavePlayer(49);
    EXPECT_GT(saved.size(), older.size());
    Cmd().DiscardAllGroups();
    {
        // As a game's load does: the units the record brings back are not
        // units the player gains.
        ZVWorld::SaveLoadScope loading(gWorld);
        ASSERT_EQ(LoadPlayer(*mPlayer, older, older.size(), 49), 0);
    }
    EXPECT_TRUE(Cmd().GetGroups().empty());
    ASSERT_EQ(LoadPlayer(*mPlayer, saved, saved.size(), kMinor), 0);
    // The comparison of bytes comes after this step, because links between loaded objects are
    // restored here and not by the load itself.
    ASSERT_EQ(mPlayer->RepairPointers(2, kMinor), 0);
    EXPECT_EQ(Cmd().GetGroups().size(), 2u);
    EXPECT_EQ(SaveCommander(), commander);
}

TEST_F(Commander, TheSelectedClassesAreAskedOfThePersonnelForTheirKindsSubGroup)
{
    const uint32_t soldier = uint32_t(kSoldier);
    std::vector<uint32_t> given{Add(kShip, 40.0f, 10.0f)->GetID()};
    // The ship's id is already in the selection when this runs and is left there, so the group is
    // formed from a given unit and from classes. The vector is captured by reference and has to
    // outlive the call.
    Cmd().GetPeers().mSelectUnits = [&](ZVCPUnitSelectionGroup& s) {
        EXPECT_EQ(s.mSelectedUnitIDs, given) << "the units given come in";
        EXPECT_EQ(s.mPlayer, mPlayer.get());
        // The soldier class is named twice on purpose: repeated classes stay separate entries, so
        // two soldiers are asked for, while 999999 matches no class and is dropped.
        s.mSelectedClassIDs = {soldier, soldier, 999999};
    };
    ZVCPAGTask task;
    task.mLocation.mPoint = {20, 20};
    task.mCode = kzvcpTaskAttackLocation;
    task.mTargetPlayer = 3;
    task.mValid = 1;
    ShowEnemyPlace();
    ZVCPAttackGroup* group = Cmd().CreateAttackGroup(task, ZVCPCombatStrategy(), given);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 2u);
    const ZVCPAttackSubGroup& land = *group->GetSubGroups()[0];
    const ZVCPAttackSubGroup& sea = *group->GetSubGroups()[1];
    EXPECT_EQ(land.mKindCode, kzvcpSubGroupLand);
    // The land sub-group exists before it has a member. Its request id is what ties it to the
    // soldiers the personnel has yet to provide.
    EXPECT_TRUE(land.GetMembers().empty());
    ASSERT_NE(land.GetUnitRequestID(), kzvcpNoID);
    const ZVCPPersonnelRequest* request = mPlayer->GetCombatManager().GetPersonnel().FindRequest(land.GetUnitRequestID());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->mEntries.size(), 2u) << "a class that does not exist is left out";
    EXPECT_EQ(sea.GetMembers().size(), 1u);
    EXPECT_EQ(sea.GetUnitRequestID(), kzvcpNoID) << "units alone need no request";
}

// ---- the defence commander's and the threat responses' calls ----

TEST_F(Commander, TheDefenceCommandersCallsReachTheCommandersSubGroups)
{
    Gather();
    ZVCPDefensePeers& defense = mPlayer->GetCombatManager().GetDefenseCommander()->GetPeers();
    std::vector<ZVCPDefenseSubGroup> listed;
    defense.mListTaskSubGroups(listed);
    EXPECT_TRUE(listed.empty()) << "gathering groups are no task groups";
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(Add(kSoldier, float(10 + i), 20.0f)->GetID());
    // The same three ids are the answer to each selection, so both ways of creating a group below
    // work from one list.
    Cmd().GetPeers().mSelectUnits = [&](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = ids; };
    ZVCPAGTask guard;
    guard.mCode = 1;
    guard.mSubCode = 2;
    guard.mValid = 1;
    guard.mLocation.mPoint = {12, 20};
    const std::vector<uint32_t> made = defense.mCreateAttackGroupWithStrategy(guard, ZVCPCombatStrategy());
    ASSERT_EQ(made.size(), 1u);
    const std::vector<uint32_t> more = defense.mCreateAttackGroup(guard, 1);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_NE(more[0], made[0]);
    // The gathering groups made at the start are still there, but just the two task groups may be
    // listed, the newer one first.
    defense.mListTaskSubGroups(listed);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].mID, more[0]) << "the groups from the last";

    ZVCPDefenseSubGroup g;
    ASSERT_TRUE(defense.mFindSubGroup(made[0], g));
    EXPECT_EQ(g.mUnitCount, 3);
    EXPECT_EQ(g.mKind, kzvcpSubGroupLand);
    EXPECT_GT(g.mPopulation, 0);
    EXPECT_EQ(g.mContinentID, ContinentAt(10, 20));
    // An id that belongs to no sub-group gives false, so callers must look at the result before
    // they use g.
    EXPECT_FALSE(defense.mFindSubGroup(0xFFFFFFF0u, g));

    defense.mSetSubGroupMode(made[0], 3);
    defense.mSetSubGroupTask(made[0], 5, 1);
    ZVCPILocation there(U2DPoint<long>(8, 30));
    // Given after the task, so the sub-code read back below is the one that goes with a location.
    defense.mSetSubGroupLocation(made[0], there);
    ASSERT_TRUE(defense.mFindSubGroup(made[0], g));
    EXPECT_EQ(g.mMode, 3u);
    EXPECT_EQ(g.mTaskFlag, 1);
    EXPECT_EQ(g.mTaskSubCode, 2u) << "a location given makes sub-code 2";
    EXPECT_EQ(g.mLocation, U2DPoint<long>(8, 30));
    // Setting a mode for an unknown id has to be dropped without a trace. Reading it back gives 0,
    // which also means that no mode is set.
    defense.mSetSubGroupMode(0xFFFFFFF0u, 3);
    EXPECT_EQ(Cmd().GetSubGroupMode(0xFFFFFFF0u), 0u) << "no mode for a sub-group that is not there";
}

TEST_F(Commander, TheDefensiveModesAreSavedFromTheirVersionAndGoWithTheirSubGroups)
{
    Gather();
    // Serials are kept instead of pointers because the loads below replace the sub-groups, while
    // the ids stay the same.
    const uint32_t first = Cmd().GetGroups()[0]->GetSubGroups()[0]->mSerial;
    const uint32_t sea = Cmd().GetGroups()[1]->GetSubGroups()[0]->mSerial;
    Cmd().SetSubGroupMode(first, 3);
    Cmd().SetSubGroupMode(sea, 1);
    auto save = [&](uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        Cmd().Visit(w, kMajor, minor);
        EXPECT_EQ(w.Result(), 0);
        return bytes;
    };
    auto load = [&](const std::vector<uint8_t>& bytes, uint32_t minor) {
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        Cmd().Visit(r, kMajor, minor);
        return r.Result();
    };
    const std::vector<uint8_t> now = save(kzvcpSubGroupModesMinor);
    const std::vector<uint8_t> older = save(kzvcpSubGroupModesMinor - 1);
    // The modes, and each of the three sub-groups' statistics (thirteen
    // words) and four casters' timers.
    EXPECT_EQ(now.size(), older.size() + 4 + 2 * 8 + 3 * 13 * 4 + 3 * 4 * 4);
    ASSERT_EQ(load(older, kzvcpSubGroupModesMinor - 1), 0);
    // Loading the older record must also clear the modes set before, not just skip reading them.
    EXPECT_EQ(Cmd().GetSubGroupMode(first), 0u) << "an older record has none";
    ASSERT_EQ(load(now, kzvcpSubGroupModesMinor), 0);
    EXPECT_EQ(Cmd().GetSubGroupMode(first), 3u);
    EXPECT_EQ(Cmd().GetSubGroupMode(sea), 1u);
    EXPECT_EQ(save(kzvcpSubGroupModesMinor), now);
    // A mode outside 1 to 3, or ids out of order, is refused.
    for (const auto& [at, value] : {std::pair<size_t, uint32_t>{now.size() - 4, 4},
                                    std::pair<size_t, uint32_t>{now.size() - 8, 0}}) {
        // The modes close the record in ascending order of id, so the last 8 bytes are the sea
        // sub-group's entry. Mode 4 is above the highest, and id 0 would come after a larger one.
        std::vector<uint8_t> bad = now;
        std::memcpy(&bad[at], &value, 4);
        EXPECT_EQ(load(bad, kzvcpSubGroupModesMinor), kzvArchiveBadData) << at;
        EXPECT_EQ(Cmd().GetSubGroupMode(sea), 1u) << "a refused record changes nothing";
    }
    // A sub-group that is gone loses its mode at the prune.
    Cmd().DiscardAllGroups();
    // Modes are kept by id apart from the sub-groups, so discarding the groups does not clear
    // them. A due time of 0 makes the update at 10 prune at once.
    Cmd().mNextPruneTime = 0;
    Cmd().Update(10);
    EXPECT_EQ(Cmd().GetSubGroupMode(first), 0u);
}

TEST_F(Commander, ThreatResponsesTakeTheNearestSubGroupsThatPassTheFilter)
{
    // Three task sub-groups: land near, land far, and a ship; each case
    // changes one of them and says which kind answers.
    struct Case {
        const char* what;
        bool land, air, sea;
        int32_t nearState;
        uint32_t nearMode;
        int32_t want; // the kind of the first chosen; -1 none
        int wantGiven; // how many took the task
    };
    const Case cases[] = {
        {"the nearest land sub-group", true, true, true, 0, 0, kzvcpSubGroupLand, 1},
        {"an attacking one lets the next one answer too", true, true, true, 3000, 0, kzvcpSubGroupLand, 2},
        {"a transported one is passed over", true, true, true, 2006, 0, kzvcpSubGroupLand, 1},
        {"the excluded mode is passed over", true, true, true, 0, 2, kzvcpSubGroupLand, 1},
        {"without the land flag no land sub-group", false, true, true, 0, 0, -1, 0},
    };
    // The groups below are created against target player 3, and their creation needs a known enemy
    // place. The results are dereferenced at once, so a null would end the run.
    ShowEnemyPlace();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cmd().DiscardAllGroups();
        std::vector<uint32_t> near{Add(kSoldier, 12.0f, 12.0f)->GetID()};
        std::vector<uint32_t> far{Add(kSoldier, 2.0f, 40.0f)->GetID()};
        std::vector<uint32_t> ship{Add(kShip, 40.0f, 12.0f)->GetID()};
        ZVCPAGTask hold;
        hold.mValid = 1;
        hold.mCode = kzvcpTaskHold;
        hold.mTargetPlayer = 3;
        // Defending groups: the responses pass over attacking ones.
        ZVCPCombatStrategy defending;
        defending.mKindCode = 1;
        ZVCPAttackSubGroup* n = Cmd().CreateAttackGroup(hold, defending, near)->GetSubGroups()[0];
        ZVCPAttackSubGroup* f = Cmd().CreateAttackGroup(hold, defending, far)->GetSubGroups()[0];
        Cmd().CreateAttackGroup(hold, defending, ship);
        // The state is written directly instead of being reached through orders, so a case depends
        // on nothing but the values in its row.
        n->mMode = c.nearState;
        f->mMode = 0;
        if (c.nearMode != 0) Cmd().SetSubGroupMode(n->mSerial, c.nearMode);
        ZVCPAGTask task;
        task.mLocation.mPoint = {10, 10};
        task.mCode = 10;
        task.mSubCode = 2;
        task.mValid = 1;
        bool moreWanted = false;
        const int32_t kind =
            mPlayer->GetCombatManager().ChooseResponders(task, 100, c.land, c.air, c.sea, moreWanted);
        EXPECT_EQ(kind, c.want);
        EXPECT_TRUE(moreWanted);
        int given = 0;
        for (const auto& g : Cmd().GetGroups())
            for (const ZVCPAttackSubGroup* s : g->GetSubGroups()) given += s->mTask.mCode == 10;
        EXPECT_EQ(given, c.wantGiven);
        const bool nearTook = n->mTask.mCode == 10;
        EXPECT_EQ(nearTook, c.want >= 0 && c.nearState != 2006 && c.nearMode != 2);
    }
}

TEST_F(Commander, UnitsOfNoSubGroupKindAreLeftOutAndAUnitOffEveryContinentChangesNothing)
{
    ZVUnitClass* tower = ZVGetUnitClass(military::kTower);
    const uint8_t domain = tower->mMovementDomain;
    // The class record is shared by all towers, so the old domain is kept and put back once the
    // tower is no longer needed.
    tower->mMovementDomain = 0; // moves nowhere: no sub-group kind
    ASSERT_EQ(ZVCPAttackGroup::GetSubGroupKind(tower), kzvcpNoSubGroupKind);
    ZVComplexUnit* post = Add(military::kTower, 10.0f, 10.0f);
    ZVComplexUnit* soldier = Add(kSoldier, 11.0f, 10.0f);
    ZVCPAGTask task;
    task.mCode = kzvcpTaskGoTo;
    ZVCPCombatStrategy strategy;
    EXPECT_EQ(Cmd().CreateAttackGroup(task, strategy, {post->GetID()}), nullptr) << "no sub-group, no group";
    // The tower alone gave no group, yet here it does not spoil the soldier's: units without a
    // kind are left out one by one, and the group stands if a sub-group remains.
    ZVCPAttackGroup* group = Cmd().CreateAttackGroup(task, strategy, {post->GetID(), soldier->GetID()});
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    EXPECT_EQ(group->GetSubGroups()[0]->mKindCode, kzvcpSubGroupLand);
    EXPECT_EQ(group->GetSubGroups()[0]->GetMembers().size(), 1u);
    EXPECT_EQ(Cmd().FindSubGroupOfUnit(post), nullptr);
    tower->mMovementDomain = domain;

    // A gathering group asked to take a unit standing off the analysed map
    // makes no sub-group for it.
    ZVCPAttackGroup gathering(Cmd());
    // Tile (200, 200) is far outside the 48 by 48 field. The soldier's kind is fine, so the
    // missing continent is what makes the group refuse it.
    ZVComplexUnit* stray = Add(kSoldier, 200.0f, 200.0f);
    EXPECT_FALSE(gathering.AddUnit(stray));
    EXPECT_TRUE(gathering.GetSubGroups().empty());
    EXPECT_EQ(Cmd().FindSubGroupOfUnit(stray), nullptr);
}

TEST_F(Commander, TheFlagShipCandidateIsTheFleetsLowestScoredMember)
{
    ZVUnitClass* ship = ZVGetUnitClass(kShip);
    ship->mPackUnpackClass = ZVGetUnitClass(military::kHovercraft); // the other form attacks
    ZVTechTree* tree = mPlayer->GetTechTree();
    ASSERT_NE(tree, nullptr);
    // Two task groups of two ships each; the last group's members are
    // scored first.
    std::vector<ZVComplexUnit*> ships;
    // Ships 0 and 1 form the first group, 2 and 3 the second, at x 36 to 39. The wanted indices in
    // the cases refer to this order.
    for (int g = 0; g < 2; ++g) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < 2; ++i) {
            ships.push_back(Add(kShip, float(36 + 2 * g + i), 10.0f));
            ids.push_back(ships.back()->GetID());
        }
        ZVCPAGTask task;
        task.mCode = kzvcpTaskGoTo;
        ZVCPCombatStrategy strategy;
        ASSERT_NE(Cmd().CreateAttackGroup(task, strategy, ids), nullptr);
    }
    // Finds the member record that holds a unit. The unit must be in a sub-group, as the lookup is
    // dereferenced unchecked. The cast at the end gives both returns the same type, which a lambda
    // with a deduced return type requires.
    auto memberOf = [&](ZVComplexUnit* u) {
        ZVCPAttackSubGroup* s = Cmd().FindSubGroupOfUnit(u);
        for (ZVCPAttackSubGroupUnit* m : s->GetMembers())
            if (m->GetUnit() == u) return m;
        return static_cast<ZVCPAttackSubGroupUnit*>(nullptr);
    };
    for (ZVComplexUnit* u : ships) {
        ZVCPAttackSubGroupUnit* m = memberOf(u);
        ASSERT_NE(m, nullptr);
        // Equal traits for all four leave hit points as the only difference between the ships in
        // the scoring.
        m->mCourage = m->mIndependence = m->mCloseCombat = m->mSteadiness = 0.5f;
    }
    // Secures the order the tie case rests on: ship 2 was given first to its group and sits last
    // in the sub-group.
    ASSERT_EQ(Cmd().FindSubGroupOfUnit(ships[2])->GetMembers().back()->GetUnit(), ships[2]);
    struct Case {
        const char* what;
        int32_t civilisation;
        uint32_t flagships;
        std::vector<int32_t> hitPoints; // per ship
        int want;                       // index into ships, -1 none
    } cases[] = {
        {"another civilisation", 5, 0, {100, 100, 100, 100}, -1},
        {"a flagship already", 6, 1, {100, 100, 100, 100}, -1},
        {"the most hurt ship", 6, 0, {100, 40, 100, 70}, 1},
        {"the tenth civilisation too", 10, 0, {100, 100, 30, 70}, 2},
        // The group files the given units from the last: its sub-group's
        // last member is the first ship given.
        {"ties go to the first scored: the last group's last member", 6, 0, {50, 50, 50, 50}, 2},
        {"a sunk ship is never scored", 6, 0, {0, 60, 100, 100}, 1},
    };
    const int32_t civilisation = tree->mCivilisation;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree->mCivilisation = c.civilisation;
        mPlayer->mFlagshipCount = c.flagships;
        // Hit points are set for all four ships in each case, so nothing carries over. With {100,
        // 40, 100, 70} ship 1 wins; with {0, 60, 100, 100} ship 0 is passed over as sunk and ship
        // 1 wins with 60.
        for (size_t i = 0; i < ships.size(); ++i) ships[i]->mHitPoints = c.hitPoints[i];
        ZVCPAttackSubGroupUnit* got = Cmd().FindFlagShipCandidate();
        int gotIndex = -1;
        // Turns the member found back into an index; -1 stays both when there is no candidate and
        // when the candidate is none of these ships.
        for (size_t i = 0; i < ships.size(); ++i)
            if (got != nullptr && got == memberOf(ships[i])) gotIndex = int(i);
        EXPECT_EQ(gotIndex, c.want);
    }
    // The ship's class record is shared beyond this test, so the other form set at the start is
    // taken off again along with the player's changed values.
    tree->mCivilisation = civilisation;
    mPlayer->mFlagshipCount = 0;
    for (ZVComplexUnit* u : ships) u->mHitPoints = 100;
    ship->mPackUnpackClass = nullptr;
}

} // namespace
} // namespace tactics
