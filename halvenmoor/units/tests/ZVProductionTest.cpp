/*
 * Drives a building's production queue through a real player and tech tree and checks what each
 * step does to stock, queue, node availability and the special-unit count. An entry is paid for
 * when queued and remembers those costs; starting moves it, costs included, into the unit's
 * current item, and cancelling or dying pays the remembered amounts back. The fixture builds a
 * fresh player, tree, classes and barracks per test. Clock, production services, class registry,
 * unit sets, tables and the auto-cast factory are process-wide, so whatever the fixture does not
 * reset has to be put back by the test that changed it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "corvane/util/URandom.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVWUnitsOffMapInfo.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVUnitSet.h"

using namespace techtest;

namespace {

// Node ids of the fixture's tree (all in epoch 0).
constexpr int32_t kTech = 1100;       // 100 food, 1000 ms
constexpr int32_t kRepeatable = 1101; // kind 3, 50 wood
constexpr int32_t kSoldierNode = 1030; // makes class 100, 10 food 20 gold, 300 ms
constexpr int32_t kHeroNode = 1040;    // makes class 110 (category 27)
constexpr int32_t kAdvanceA = 1050, kAdvanceB = 1051; // kind 2
constexpr int32_t kClosed = 1060;      // never available

// Replaces the nodes of epoch 0 with a small price list, so the expected costs in the tests can be
// worked out from here. Offset 140 holds food, 124 wood, 132 gold, 144 the time in milliseconds
// and 164 the id of the class made. The soldier node therefore charges {10, 0, 0, 20, 0} in the
// order food, wood, stone, gold, iron.
std::vector<ZVTechEpoch> ProductionEpochs()
{
    auto epochs = Epochs();
    ZVTechRecord tech = Tech(kTech);
    tech.SetInt(140, 100);
    tech.SetInt(144, 1000);
    ZVTechRecord repeatable = Tech(kRepeatable, kzvTechKindRepeatable);
    repeatable.SetInt(124, 50);
    repeatable.SetInt(144, 400);
    ZVTechRecord soldier = Tech(kSoldierNode);
    // This byte is set on the two nodes that make a unit, next to the class id at 164. The
    // technologies leave it alone.
    soldier.mBlock[172] = 1;
    soldier.SetInt(164, 100);
    soldier.SetInt(140, 10);
    soldier.SetInt(132, 20);
    soldier.SetInt(144, 300);
    ZVTechRecord hero = Tech(kHeroNode);
    hero.mBlock[172] = 1;
    hero.SetInt(164, 110);
    hero.SetInt(144, 300);
    ZVTechRecord a = Tech(kAdvanceA, kzvTechKindAdvance), b = Tech(kAdvanceB, kzvTechKindAdvance);
    // 1074 and 1451 count as one technology when queued items are cancelled;
    // CancelTechnologyMatchesTwinsAndHonoursCancelMore relies on the pair. Both cost 5 food.
    ZVTechRecord twinA = Tech(1074), twinB = Tech(1451);
    for (ZVTechRecord* r : {&twinA, &twinB}) r->SetInt(140, 5);
    ZVTechRecord closed = Tech(kClosed, 0, {9999});
    epochs[0].mNodes = {tech, repeatable, soldier, hero, a, b, twinA, twinB, closed};
    // Runs after the node list is assigned, because it works on the nodes held in epochs at that
    // moment.
    DeriveDependents(epochs);
    return epochs;
}

// One player with 1000 of each of five resources, a soldier class, a special-unit class and a
// finished barracks that does the producing. The tests write straight into the public fields of
// these objects to reach states that would otherwise take a whole game.
class Production : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are reset before anything is built, so settings from an earlier test cannot
        // reach the player or the unit.
        ZVGetSimulationClock() = ZVSimulationClock();
        ZVGetProductionServices() = ZVProductionServices();
        // The template has to be loaded before the player is initialised from it. The ASSERT stops
        // SetUp on failure, since nothing after it makes sense without a tree.
        ASSERT_EQ(mTemplate.LoadDatabase(ProductionEpochs()), 0);
        ZVSetTechTreeTemplate(&mTemplate);
        mPlayer = std::make_unique<ZVPlayer>("one", 1);
        mPlayer->Initialise(mTemplate);
        mPlayer->mTechTree->SetEpochRange(0, 13);
        mPlayer->mTechTree->Initialise(false, true, true, false);
        // Availability is forced by hand, so the tests do not depend on how the tree opens its
        // nodes. kClosed is left out on purpose of its name.
        for (int32_t id : {kTech, kRepeatable, kSoldierNode, kHeroNode, kAdvanceA, kAdvanceB, 1074, 1451})
            Node(id)->mAvailable = 1;
        // Resources 2 to 6 are food, wood, stone, gold and iron. Cost vectors start at 0, so index
        // i belongs to resource i + 2.
        for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, 1000);
        mPlayer->mBasePopulationLimit = 50;
        mSoldier = MakeClass(100, 5);
        mHero = MakeClass(110, 5);
        // The category is what makes this class count towards mQueuedSpecialUnits and its limit.
        mHero->mCategory = kzvSpecialUnitCategory;
        mBarracks = MakeClass(200, 2);
        mUnit = ZVComplexUnit::Create(mBarracks, GETransformation(), mPlayer.get(), 1);
    }
    // The barracks is released first, so the live-unit check also catches a test that forgot to
    // release a unit of its own. Classes go after the units built from them.
    void TearDown() override
    {
        mUnit->ReleaseReference();
        EXPECT_EQ(ZVComplexUnit::GetLiveUnits().size(), 0u);
        ZVReleaseUnitClasses();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVGetProductionServices() = ZVProductionServices();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    // Builds a class from a fixture record and registers it, so that a node's class id can be
    // resolved to it. The pointer is also kept in mClasses for TearDown to dereference. Kind 5 is
    // used for the soldiers, 2 for buildings and 16 for transports.
    ZVUnitClass* MakeClass(int32_t id, int32_t kind)
    {
        ZVTableRecord record = MakeClassRecord(id, kind, "c");
        ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
        ZVRegisterUnitClass(c);
        mClasses.push_back(c);
        return c;
    }
    // Looks in the player's own tree, not in mTemplate, so changes made through it affect what
    // this player can produce.
    ZVTechTreeNode* Node(int32_t id) { return mPlayer->mTechTree->GetNode(id); }
    // Snapshot of the five resources in the order of the cost vectors: element 0 is food, element
    // 3 is gold.
    std::vector<int32_t> Stock() const
    {
        std::vector<int32_t> s;
        for (int32_t r = 2; r <= 6; ++r) s.push_back(mPlayer->GetResource(r));
        return s;
    }
    // The waiting ids from front to back. The item being produced is not among them; it lives in
    // mProductionItemId.
    std::vector<int32_t> Queue() const
    {
        std::vector<int32_t> ids;
        for (const ZVProductionItem& item : mUnit->mProductionQueue) ids.push_back(int32_t(item.mItemId));
        return ids;
    }

    Services mServices;
    ZVTechTree mTemplate;
    // Members are destroyed in reverse order of declaration, so the player goes before the
    // template its tree was initialised from.
    std::unique_ptr<ZVPlayer> mPlayer;
    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
    ZVUnitClass* mSoldier = nullptr;
    ZVUnitClass* mHero = nullptr;
    ZVUnitClass* mBarracks = nullptr;
    ZVComplexUnit* mUnit = nullptr;
};

} // namespace

// The second argument of QueueProductionItem puts the entry at the front, the third makes the
// owner pay. The technology is queued second yet ends up ahead of the soldier.
TEST_F(Production, QueueingRecordsWhatWasTakenAndRefundsExactlyThat)
{
    const std::vector<int32_t> full = Stock();
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    mUnit->QueueProductionItem(kTech, true, true);
    mUnit->QueueProductionItem(kRepeatable, false, false);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{kTech, kSoldierNode, kRepeatable}));
    EXPECT_EQ(mUnit->mProductionQueue[0].mCosts, (std::vector<uint32_t>{100, 0, 0, 0, 0}));
    EXPECT_EQ(mUnit->mProductionQueue[1].mCosts, (std::vector<uint32_t>{10, 0, 0, 20, 0}));
    // An entry queued without payment records five zeros, so cancelling it later hands out
    // nothing.
    EXPECT_EQ(mUnit->mProductionQueue[2].mCosts, (std::vector<uint32_t>(5, 0)));
    // Food 1000 - 10 - 100 = 890 and gold 1000 - 20 = 980. The unpaid repeatable leaves wood at
    // 1000.
    EXPECT_EQ(Stock(), (std::vector<int32_t>{890, 1000, 1000, 980, 1000}));
    // Prices change after the queueing: the refund is what was paid.
    mPlayer->mResources[2] = 0;
    mUnit->CancelProductionQueue();
    EXPECT_TRUE(mUnit->mProductionQueue.empty());
    // The food stock was emptied before the cancel, so what is there now is the refund alone: 100
    // + 10.
    EXPECT_EQ(mPlayer->GetResource(2), 110);
    mPlayer->mResources[2] = 1000;
    EXPECT_EQ(Stock(), full);
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
}

// Each case breaks one condition and expects the queue, the stock and the special-unit count to be
// left as they were. A refusal must not charge first and fail afterwards.
TEST_F(Production, RefusedQueueingsChangeNothing)
{
    struct Case {
        const char* what;
        int32_t id;
        void (*prepare)(ZVPlayer&, ZVTechTree&);
    };
    // 99 food is one short of the technology's 100. A special-unit count of 1 already fills the
    // limit, and 4242 is an id the tree does not hold.
    const Case cases[] = {
        {"cannot pay", kTech, [](ZVPlayer& p, ZVTechTree&) { p.mResources[2] = 99; }},
        {"unavailable", kTech, [](ZVPlayer&, ZVTechTree& t) { t.GetNode(kTech)->mAvailable = 0; }},
        {"no such node", 4242, [](ZVPlayer&, ZVTechTree&) {}},
        {"special limit", kHeroNode, [](ZVPlayer& p, ZVTechTree&) { p.mQueuedSpecialUnits = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case's preparation, so that just one condition is broken at a time.
        for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, 1000);
        mPlayer->mQueuedSpecialUnits = 0;
        Node(kTech)->mAvailable = 1;
        c.prepare(*mPlayer, *mPlayer->mTechTree);
        // Taken after prepare, which may itself change the stock or the count.
        const std::vector<int32_t> before = Stock();
        const int32_t special = mPlayer->mQueuedSpecialUnits;
        mUnit->QueueProductionItem(c.id, false, true);
        EXPECT_TRUE(mUnit->mProductionQueue.empty());
        EXPECT_EQ(Stock(), before);
        EXPECT_EQ(mPlayer->mQueuedSpecialUnits, special);
    }
    // The game's no-limit switch lets the special unit through.
    ZVGetProductionServices().mNoSpecialUnitLimit = true;
    mUnit->QueueProductionItem(kHeroNode, false, true);
    EXPECT_EQ(Queue(), std::vector<int32_t>{kHeroNode});
    // The last case left the count at 1, so accepting the hero here brings it to 2.
    EXPECT_EQ(mPlayer->mQueuedSpecialUnits, 2);
}

// A technology that can be researched once is closed as soon as it is queued, which keeps a second
// order for it out. Cancelling has to reopen it, or it would be lost to the player.
TEST_F(Production, ATechnologyClosesWhileQueuedAndAdvancesCloseEachOther)
{
    mUnit->QueueProductionItem(kTech, false, true);
    EXPECT_EQ(Node(kTech)->mAvailable, 0);
    mUnit->QueueProductionItem(kTech, false, true);
    EXPECT_EQ(Queue(), std::vector<int32_t>{kTech});
    // Repeatable items and units stay open.
    mUnit->QueueProductionItem(kRepeatable, false, true);
    mUnit->QueueProductionItem(kRepeatable, false, true);
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{kTech, kRepeatable, kRepeatable, kSoldierNode}));
    // One advance closes every advance of its epoch; a cancel opens them.
    mUnit->QueueProductionItem(kAdvanceA, false, true);
    EXPECT_EQ(Node(kAdvanceB)->mAvailable, 0);
    mUnit->QueueProductionItem(kAdvanceB, false, true);
    // Four entries plus kAdvanceA. kAdvanceB was refused, because queueing its sibling had closed
    // it.
    EXPECT_EQ(mUnit->mProductionQueue.size(), 5u);
    mUnit->CancelProductionQueue();
    for (int32_t id : {kTech, kAdvanceA, kAdvanceB}) EXPECT_EQ(Node(id)->mAvailable, 1) << id;
}

// Starting pops the front entry and carries its recorded costs over to mProductionCosts, so the
// running item can still be refunded. An entry that cannot start is paid back and the next one is
// tried in the same call.
TEST_F(Production, StartingTakesTheFrontAndDropsUnstartableEntriesWithRefund)
{
    mUnit->QueueProductionItem(kTech, false, true);
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    // The queued technology's node is closed, yet it starts.
    EXPECT_EQ(Node(kTech)->mAvailable, 0);
    mUnit->StartNextProductionItem();
    EXPECT_EQ(mUnit->mProductionItemId, kTech);
    EXPECT_EQ(mUnit->mProductionTimeLeft, 1000);
    EXPECT_EQ(mUnit->mProductionCosts, (std::vector<uint32_t>{100, 0, 0, 0, 0}));
    EXPECT_EQ(Queue(), std::vector<int32_t>{kSoldierNode});
    EXPECT_FLOAT_EQ(mUnit->GetProductionDoneFraction(), 0.0f);
    mUnit->mProductionTimeLeft = 250;
    // The fraction is the part of the full time already spent: (1000 - 250) / 1000 = 0.75.
    EXPECT_FLOAT_EQ(mUnit->GetProductionDoneFraction(), 0.75f);

    // Clears the running technology so that another start can take place; the soldier is still
    // waiting at the front.
    mUnit->SetProductionItem(kzvNoProduction);
    Node(kSoldierNode)->mScenEditorObsoleted = 1; // no longer startable
    mUnit->QueueProductionItem(kRepeatable, false, true);
    // Read after the repeatable was paid for and before the start, so the differences below come
    // from the dropped soldier alone.
    const int32_t food = mPlayer->GetResource(2), gold = mPlayer->GetResource(5);
    mUnit->StartNextProductionItem();
    EXPECT_EQ(mPlayer->GetResource(2), food + 10);
    EXPECT_EQ(mPlayer->GetResource(5), gold + 20);
    EXPECT_EQ(mUnit->mProductionItemId, kRepeatable);
    EXPECT_EQ(mUnit->mProductionCosts, (std::vector<uint32_t>{0, 50, 0, 0, 0}));
    EXPECT_TRUE(mUnit->mProductionQueue.empty());
}

// An item that has to wait stays queued and keeps its payment, unlike an entry that can no longer
// be made, which is dropped with a refund.
TEST_F(Production, StartWaitsForConstructionPopulationAndTakesInstantBuild)
{
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    mUnit->mConstructionComplete = 0;
    mUnit->StartNextProductionItem();
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
    mUnit->mConstructionComplete = 1;
    mSoldier->mPopulation = 3;
    // The limit is 50 and the soldier takes 3 places: 48 + 3 = 51 does not fit, while 47 + 3 = 50
    // does, so reaching the limit exactly is allowed.
    mPlayer->mPopulation = 48; // two places left
    mUnit->StartNextProductionItem();
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
    EXPECT_EQ(Queue(), std::vector<int32_t>{kSoldierNode});
    mPlayer->mPopulation = 47;
    mPlayer->mInstantBuild = 1;
    mUnit->StartNextProductionItem();
    EXPECT_EQ(mUnit->mProductionItemId, kSoldierNode);
    // With instant build the time left is 1, not the node's 300 and not 0.
    EXPECT_EQ(mUnit->mProductionTimeLeft, 1);
}

// Asking to cancel 1451 also matches its twin 1074. Without cancelMore the search ends at the
// first match in the queue; with it, the matching entries and the running item go, and kTech stays
// in both cases.
TEST_F(Production, CancelTechnologyMatchesTwinsAndHonoursCancelMore)
{
    struct Case {
        bool cancelMore;
        std::vector<int32_t> left;
        bool currentKept;
    };
    const Case cases[] = {
        {false, {kTech, 1451, 1074}, true},
        {true, {kTech}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cancelMore);
        // Empties what the previous case left before the stock is set again, so its refunds do not
        // leak into this case.
        mUnit->CancelProductionQueue();
        mUnit->CancelCurrentProductionItem();
        for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, 1000);
        for (int32_t id : {1074, 1451}) Node(id)->mAvailable = 1;
        // Written directly, so nothing was charged for these entries and refunds show up as stock
        // above 1000.
        mUnit->mProductionQueue = {{1074, {5, 0, 0, 0, 0}}, {uint32_t(kTech), {0, 0, 0, 0, 0}},
                                   {1451, {5, 0, 0, 0, 0}}, {1074, {5, 0, 0, 0, 0}}};
        mUnit->mProductionItemId = 1451;
        mUnit->mProductionCosts = {5, 0, 0, 0, 0};
        mUnit->CancelQueuedItemsOfTechnology(1451, c.cancelMore, true);
        EXPECT_EQ(Queue(), c.left);
        EXPECT_EQ(mUnit->mProductionItemId == 1451, c.currentKept);
        // 5 food for each entry that left the queue, plus 5 if the current item went. The first
        // case gives 5 * (4 - 3) = 5, the second 5 * (4 - 1) + 5 = 20.
        const int32_t refunded = 5 * int32_t(4 - c.left.size()) + (c.currentKept ? 0 : 5);
        EXPECT_EQ(mPlayer->GetResource(2), 1000 + refunded);
    }
}

// What the owner may no longer make goes, refunded: a technology already
// researched, a node of a later epoch, an obsolete node, an id its tree
// lacks; a repeatable one researched before stays, as does a building's
// own construction.
TEST_F(Production, ItemsTheOwnerMayNoLongerMakeAreDroppedAndRefunded)
{
    struct Case {
        const char* name;
        int32_t current;
        bool currentKept;
    };
    // The current item varies while the queue is the same in each case, so running and waiting
    // items are checked in one call.
    const Case cases[] = {
        {"a researched technology", kTech, false},
        {"a repeatable one", kRepeatable, true},
        {"the building's own construction", kAdvanceB, true},
    };
    // Makes kAdvanceB the node of the barracks itself, which is what lets the third case keep it
    // although it is marked researched.
    mBarracks->mTechNodeId = kAdvanceB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mUnit->CancelProductionQueue();
        for (int32_t id : {kTech, kRepeatable, kSoldierNode, kHeroNode, kAdvanceB}) {
            Node(id)->mAvailable = 1;
            Node(id)->mResearched = 0;
            Node(id)->mObsolete = 0;
        }
        for (int32_t r = 2; r <= 6; ++r) mPlayer->SetResource(r, 1000);
        mUnit->mProductionItemId = c.current;
        mUnit->mProductionCosts = {7, 0, 0, 0, 0};
        // Of these five the repeatable and the hero survive. The soldier node is made obsolete
        // below, 9876 is not in the tree, and kAdvanceA is moved to epoch 5. Their costs differ,
        // so a wrong refund can be told apart by resource.
        mUnit->mProductionQueue = {{uint32_t(kSoldierNode), {10, 0, 0, 20, 0}}, {uint32_t(kRepeatable), {0, 50, 0, 0, 0}},
                                   {9876, {1, 1, 1, 1, 1}}, {uint32_t(kHeroNode), {0, 0, 0, 0, 0}},
                                   {uint32_t(kAdvanceA), {3, 0, 0, 0, 0}}};
        for (int32_t id : {kTech, kRepeatable, kAdvanceB}) Node(id)->mResearched = 1;
        Node(kSoldierNode)->mObsolete = 1;
        Node(kAdvanceA)->mEpoch = 5;
        EXPECT_TRUE(mUnit->DropUnbuildableProduction());
        EXPECT_EQ(Queue(), (std::vector<int32_t>{kRepeatable, kHeroNode}));
        EXPECT_EQ(mUnit->mProductionItemId, c.currentKept ? c.current : kzvNoProduction);
        // Food gets 10 + 1 + 3, and 7 more if the current item is dropped; gold gets 20 + 1. Wood,
        // stone and iron gain just the 1 from 9876, which shows that the kept repeatable's 50 wood
        // was not paid back.
        EXPECT_EQ(Stock(), (std::vector<int32_t>{1000 + 10 + 1 + 3 + (c.currentKept ? 0 : 7), 1001, 1001, 1021, 1001}));
        // A second call finds nothing left to drop and reports false, so the result can be used as
        // a sign that something changed.
        EXPECT_FALSE(mUnit->DropUnbuildableProduction()) << "nothing more to drop";
        // The reset at the top of the loop does not cover the epoch, so it is put back here.
        Node(kAdvanceA)->mEpoch = 0;
    }
    mBarracks->mTechNodeId = 0;
    mUnit->CancelProductionQueue();
    // The current item is cleared by hand, without a refund, so the barracks goes into TearDown
    // idle.
    mUnit->mProductionItemId = kzvNoProduction;
    mUnit->mProductionCosts.clear();
}

// mQueuedSpecialUnits belongs to the player and covers waiting and running items of all its
// producers. Moving the hero from queue to current must leave it at 1, and a cancel must take off
// exactly one.
TEST_F(Production, CancellingTheCurrentSpecialUnitCountsItOnce)
{
    mUnit->QueueProductionItem(kHeroNode, false, true);
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    EXPECT_EQ(mPlayer->mQueuedSpecialUnits, 1);
    mUnit->StartNextProductionItem();
    ASSERT_EQ(mUnit->mProductionItemId, kHeroNode);
    EXPECT_EQ(mPlayer->mQueuedSpecialUnits, 1);
    // A second producer has one queued as well.
    mPlayer->mTechNodeMode = 2;
    ZVComplexUnit* other = ZVComplexUnit::Create(mBarracks, GETransformation(), mPlayer.get(), 1);
    other->QueueProductionItem(kHeroNode, false, true);
    // With the count already at 1 the limit would normally refuse another hero; with mTechNodeMode
    // at 2 the order is accepted.
    EXPECT_EQ(mPlayer->mQueuedSpecialUnits, 2);
    mUnit->CancelCurrentProductionItem();
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
    EXPECT_EQ(mUnit->mProductionTimeLeft, 0);
    EXPECT_TRUE(mUnit->mProductionCosts.empty());
    // Down from 2 to 1: the hero waiting in the other building is still counted.
    EXPECT_EQ(mPlayer->mQueuedSpecialUnits, 1);
    other->ReleaseReference();
    // A unit that is not a production building keeps its item.
    ZVComplexUnit* soldier = ZVComplexUnit::Create(mSoldier, GETransformation(), mPlayer.get(), 1);
    soldier->mProductionItemId = kTech;
    soldier->CancelCurrentProductionItem();
    EXPECT_EQ(soldier->mProductionItemId, kTech);
    // Cleared by hand because the cancel above left it in place.
    soldier->mProductionItemId = kzvNoProduction;
    soldier->ReleaseReference();
}

// A running unit gives way to a waiting item that makes no unit, such as a technology. With
// nothing but units waiting, the call changes neither the production nor the caller's word.
TEST_F(Production, LetQueuedItemGoFirstOnlyForAnItemThatMakesNoUnit)
{
    int32_t word = 700;
    mUnit->mProductionItemId = kSoldierNode;
    mUnit->mProductionCosts = {10, 0, 0, 20, 0};
    mUnit->mProductionQueue = {{uint32_t(kSoldierNode), {10, 0, 0, 20, 0}}};
    mUnit->LetQueuedItemGoFirst(&word);
    EXPECT_EQ(word, 700);
    EXPECT_EQ(mUnit->mProductionItemId, kSoldierNode);
    EXPECT_EQ(Queue(), std::vector<int32_t>{kSoldierNode});

    // The queue is now soldier, technology, with a soldier running. The running soldier returns to
    // the queue and the technology moves to the front, past both soldiers, ready for the next
    // start.
    mUnit->mProductionQueue.push_back({uint32_t(kTech), {100, 0, 0, 0, 0}});
    mUnit->LetQueuedItemGoFirst(&word);
    // The word is set to 0 when the running item gives way, which tells the caller that the switch
    // happened.
    EXPECT_EQ(word, 0);
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{kTech, kSoldierNode, kSoldierNode}));
    // An item put back in the queue keeps its recorded costs, so a later cancel can still refund
    // it.
    EXPECT_EQ(mUnit->mProductionQueue[1].mCosts, (std::vector<uint32_t>{10, 0, 0, 20, 0}));
}

// Replacement covers the running item as well as the queue. After the start the soldier runs and
// repeatable, soldier wait; both soldiers turn into repeatables, and replacing those by
// kzvNoProduction then empties everything while the stock stays put.
TEST_F(Production, ReplacingAnIdByNoneDropsWithoutRefund)
{
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    mUnit->QueueProductionItem(kRepeatable, false, true);
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    mUnit->StartNextProductionItem();
    const std::vector<int32_t> before = Stock();
    mUnit->ReplaceProductionItemId(kSoldierNode, kRepeatable);
    EXPECT_EQ(mUnit->mProductionItemId, kRepeatable);
    EXPECT_EQ(Queue(), (std::vector<int32_t>{kRepeatable, kRepeatable}));
    mUnit->ReplaceProductionItemId(kRepeatable, kzvNoProduction);
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
    EXPECT_EQ(mUnit->mProductionTimeLeft, 0);
    EXPECT_TRUE(mUnit->mProductionQueue.empty());
    EXPECT_EQ(Stock(), before);
}

TEST_F(Production, EventEffectPowerChangesPricesAndTimes)
{
    // Static, so that the lambda below can read it without a capture.
    static ZVProductionPower power;
    power.mUnitSets[0] = 7;
    power.mCostFactors[0] = 0.5f;
    power.mTimeFactors[0] = 0.25f;
    power.mTechnologyId = kRepeatable;
    ZVGetProductionServices().mGetPower = [](ZVProductionPower& out) {
        out = power;
        return true;
    };
    // The set holds class 200, the barracks. It is the producing building that has to belong to
    // the set, not the class being made.
    ZVGetProductionServices().mUnitSetContains = [](int32_t set, const ZVUnitClass& c) {
        return set == 7 && c.mId == 200;
    };
    const ZVTechTreeNode& soldier = *Node(kSoldierNode);
    EXPECT_FLOAT_EQ(mUnit->GetProductionCostFactor(soldier), 1.0f); // effect off
    EXPECT_EQ(mUnit->GetProductionTime(soldier), 300);
    mUnit->mEventEffectOn = 1;
    // Without ability flag 29 the cost factor is turned round: 1 / 0.5 = 2, so the soldier costs
    // twice as much. With the flag the 0.5 applies as it stands.
    EXPECT_FLOAT_EQ(mUnit->GetProductionCostFactor(soldier), 2.0f); // no flag 29
    EXPECT_EQ(mUnit->GetProductionTime(soldier), 150);
    mPlayer->mAbilityFlags.Set(29);
    EXPECT_FLOAT_EQ(mUnit->GetProductionCostFactor(soldier), 0.5f);
    // A quarter of 300 ms, from the time factor 0.25.
    EXPECT_EQ(mUnit->GetProductionTime(soldier), 75);
    // The technology named by the power becomes free, whereas kTech, which is neither that
    // technology nor a unit, keeps its normal price.
    EXPECT_FLOAT_EQ(mUnit->GetProductionCostFactor(*Node(kRepeatable)), 0.0f);
    EXPECT_FLOAT_EQ(mUnit->GetProductionCostFactor(*Node(kTech)), 1.0f);
    // A free item takes nothing and records nothing.
    const std::vector<int32_t> before = Stock();
    mUnit->QueueProductionItem(kRepeatable, false, true);
    EXPECT_EQ(Stock(), before);
    EXPECT_EQ(mUnit->mProductionQueue.back().mCosts, std::vector<uint32_t>(5, 0));
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    // Half of 10 food and 20 gold. The entry records the reduced price, so a refund cannot exceed
    // what was paid.
    EXPECT_EQ(mUnit->mProductionQueue.back().mCosts, (std::vector<uint32_t>{5, 0, 0, 10, 0}));
}

// An ability is listed once and gets one handler, however often it is enabled; a refused id leaves
// neither an entry nor a handler behind.
TEST_F(Production, AutoCastKeepsOneEntryAndOneHandlerPerAbility)
{
    static int made = 0;
    struct Handler : ZVAutoCastHandlerBase {};
    ZVAutoCastHandlerBase::SetFactory([](int32_t, ZVComplexUnit&) -> std::unique_ptr<ZVAutoCastHandlerBase> {
        ++made;
        return std::make_unique<Handler>();
    });
    ZVGetProductionServices().mAbilityKind = [](int32_t id, int32_t& kind) {
        kind = id == 70 ? 33 : 5; // 70 names a refused kind
        return id != 80;          // 80 names nothing
    };
    // 37 and 62 get through. The second 37 is a duplicate, 70 has the refused kind, 80 is unknown,
    // and 20 is turned down although the service gives it the same answer as 37.
    for (int32_t id : {37, 37, 62, 70, 80, 20}) mUnit->EnableAutoCast(id);
    EXPECT_EQ(mUnit->mAutoCastCalamityIds, (std::vector<int32_t>{37, 62}));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(mUnit->mAutoCastHandlers.size(), 2u);
    EXPECT_TRUE(mUnit->IsAutoCastEnabled(62));
    EXPECT_FALSE(mUnit->IsAutoCastEnabled(70));
    mUnit->DisableAutoCast(62);
    EXPECT_FALSE(mUnit->IsAutoCastEnabled(62));
    EXPECT_EQ(mUnit->mAutoCastHandlers.size(), 1u);
    // The ability is put on the class, not enabled on the unit; RestoreSurgeonAutoCast finds it
    // there and switches it on.
    mBarracks->mAbilityIds[8] = kzvSurgeonAbilityId;
    mUnit->RestoreSurgeonAutoCast();
    EXPECT_TRUE(mUnit->IsAutoCastEnabled(kzvSurgeonAbilityId));
    // TearDown does not reset the factory, so it is removed here before another test can create
    // handlers through it.
    ZVAutoCastHandlerBase::SetFactory(nullptr);
}

// Both places that hold paid costs are covered: the running technology's 100 food and the waiting
// soldier's 10 food and 20 gold. The stock has to end exactly where it began.
TEST_F(Production, DeathRefundsTheQueueAndTheCurrentItem)
{
    const std::vector<int32_t> full = Stock();
    mUnit->QueueProductionItem(kTech, false, true);
    mUnit->QueueProductionItem(kSoldierNode, false, true);
    mUnit->StartNextProductionItem();
    ASSERT_EQ(mUnit->mProductionItemId, kTech);
    mUnit->mHitPoints = 10;
    mUnit->Die(true, false, false, false, 0);
    EXPECT_EQ(Stock(), full);
    EXPECT_EQ(mUnit->mProductionItemId, kzvNoProduction);
    EXPECT_TRUE(mUnit->mProductionQueue.empty());
}

namespace {

// Every class of the tests exists for the unit sets.
class RefundClasses : public ZVUnitSetClassTable {
public:
    // Accepts any class id, so loading the sets does not depend on which classes a test has
    // registered.
    bool HasClass(uint32_t) const override { return true; }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    // Answers false for any pair, yet the tests expect members to be found, so membership has to
    // come from the class ids listed in the sets themselves.
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

} // namespace

// The refund power: a unit of its set that is lost gives its owner, when
// the owner has the power's flag, the power's share of the class's price
// back; a unit deleted, replaced, without spawns, outside the set, or a
// building never finished gives nothing.
TEST_F(Production, ALostUnitOfTheRefundSetGivesPartOfItsPriceBack)
{
    RefundClasses classes;
    // 31 records, so that index 30 exists and matches the set's own id at offset 104. Offsets 168
    // and 172 list its members: the soldier, 100, and the barracks, 200.
    std::vector<ZVTableRecord> sets(31, ZVTableRecord(ZVFindTableInfo(22)->mLayout));
    sets[30].SetInt(104, 30);
    sets[30].SetInt(168, 100);
    sets[30].SetInt(172, 200);
    ZVGetTable(22)->Assign(sets);
    // The class table and the records of table 22 have to be in place before Load reads the sets.
    gUnitSetManager.SetClassTable(&classes);
    ASSERT_EQ(gUnitSetManager.Load(), 0);
    gUnitSetManager.SetBitsReady(false);
    // This table is indexed from 38, so power 46 sits at index 8 of 9. Its record names set 30 at
    // offset 12 and a share of 0.5 at offset 36.
    std::vector<ZVTableRecord> powers(47 - 38, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    powers[46 - 38].SetInt(4, 46);
    powers[46 - 38].SetInt(12, 30);
    powers[46 - 38].SetFloat(36, 0.5f);
    ZVGetTable(34)->Assign(powers);
    // The refund is worked out from the price of the class's tech node. The barracks borrows the
    // soldier's node and so shares its expected gain.
    mSoldier->mTechNodeId = kSoldierNode;
    mHero->mTechNodeId = kHeroNode;
    mBarracks->mTechNodeId = kSoldierNode;

    struct Case {
        const char* name;
        ZVUnitClass* kind;
        bool flag, cause, removed, replaced, noSpawn, unfinished;
        std::vector<int32_t> gain; // food, wood, stone, gold, iron
    };
    // Half of the soldier's 10 food and 20 gold gives 5 and 10.
    const std::vector<int32_t> none(5, 0), half{5, 0, 0, 10, 0};
    const Case cases[] = {
        {"killed", mSoldier, true, true, false, false, false, false, half},
        {"died of itself", mSoldier, true, false, false, false, false, false, half},
        {"owner without the flag", mSoldier, false, true, false, false, false, false, none},
        {"deleted", mSoldier, true, false, true, false, false, false, none},
        {"no spawns", mSoldier, true, true, false, false, true, false, none},
        {"outside the set", mHero, true, true, false, false, false, false, none},
        {"finished building", mBarracks, true, true, false, false, false, false, half},
        {"building never finished", mBarracks, true, true, false, false, false, true, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is shared by the cases, so the flag is set or cleared explicitly each time.
        if (c.flag)
            mPlayer->mAbilityFlags.Set(8);
        else
            mPlayer->mAbilityFlags.Clear(8);
        ZVComplexUnit* u = ZVComplexUnit::Create(c.kind, GETransformation(), mPlayer.get(), 1);
        u->mHitPoints = 10;
        if (c.unfinished) u->mConstructionComplete = 0;
        // The units are created directly and not bought, so the difference measured after Die is
        // purely the refund.
        const std::vector<int32_t> before = Stock();
        u->Die(c.cause, c.removed, c.replaced, c.noSpawn, 0);
        std::vector<int32_t> gain = Stock();
        for (size_t i = 0; i < gain.size(); ++i) gain[i] -= before[i];
        EXPECT_EQ(gain, c.gain);
        u->ReleaseReference();
    }
    mPlayer->mAbilityFlags.Clear(8);
    // The manager holds a pointer to the local classes object, so it is emptied and detached
    // before that object goes out of scope. The tables are emptied as well, since they outlive the
    // test.
    gUnitSetManager.Clear();
    gUnitSetManager.SetClassTable(nullptr);
    ZVGetTable(22)->Assign({});
    ZVGetTable(34)->Assign({});
}

// The owner's off-map entry of a unit taken in names where it went: any
// transport 1, a transport of set 305 6, a category-1 building 5, a
// garrison 7; another building leaves the entry as it was.
TEST_F(Production, AUnitTakenInGivesItsOffMapEntryTheHoldersReason)
{
    ZVUnitClass* cart = MakeClass(300, 16);
    ZVUnitClass* ferry = MakeClass(301, 16);
    ZVUnitClass* hall = MakeClass(302, 2);
    // Category 1 separates this hall from the barracks, and the capacity lets it serve as the
    // garrison case too.
    hall->mCategory = 1;
    hall->mGarrisonCapacity = 5;
    mSoldier->mOccupancy = 1;
    RefundClasses classes;
    // 306 records, so that index 305 exists. The set's one member is 301, the ferry, which is how
    // it differs from the cart of the same kind.
    std::vector<ZVTableRecord> sets(306, ZVTableRecord(ZVFindTableInfo(22)->mLayout));
    sets[305].SetInt(104, 305);
    sets[305].SetInt(168, 301);
    ZVGetTable(22)->Assign(sets);
    gUnitSetManager.SetClassTable(&classes);
    ASSERT_EQ(gUnitSetManager.Load(), 0);
    gUnitSetManager.SetBitsReady(false);

    struct Case {
        const char* name;
        ZVUnitClass* holder;
        bool garrison;
        uint32_t reason;
    };
    // The ferry shows that belonging to set 305 wins over the plain transport reason, and the hall
    // shows that the same building gives 5 as a holder of cargo but 7 as a garrison.
    const Case cases[] = {
        {"transport", cart, false, 1},  {"transport of set 305", ferry, false, 6},
        {"category-1 building", hall, false, 5}, {"other building", mBarracks, false, 9},
        {"garrison", hall, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVComplexUnit* holder = ZVComplexUnit::Create(c.holder, GETransformation(), mPlayer.get(), 1);
        ZVComplexUnit* rider = ZVComplexUnit::Create(mSoldier, GETransformation(), mPlayer.get(), 1);
        holder->mHitPoints = rider->mHitPoints = 10;
        mPlayer->AddOffMapRecord(rider);
        ZVWUnitsOffMapInfo* entry = mPlayer->FindUnitEntry(rider);
        ASSERT_NE(entry, nullptr);
        // 9 is a marker that none of the holders writes, so the barracks case can prove that the
        // entry was left alone.
        entry->mReason = 9;
        if (c.garrison)
            EXPECT_TRUE(holder->LoadIntoGarrison(rider));
        else
            EXPECT_EQ(holder->LoadUnit(rider, true, false), 0);
        EXPECT_EQ(entry->mReason, c.reason);
        // Cargo is taken out again before the holder and the rider are released.
        if (!c.garrison) holder->UnloadCargoUnit(0, GETransformation(), GEOrientation(1, 0, 0));
        // Detaches the entry from the rider before the rider's reference is given up, as the
        // player and its entries live on into the next case.
        entry->SetUnit(nullptr);
        rider->ReleaseReference();
        holder->ReleaseReference();
    }
    gUnitSetManager.Clear();
    gUnitSetManager.SetClassTable(nullptr);
    ZVGetTable(22)->Assign({});
}
