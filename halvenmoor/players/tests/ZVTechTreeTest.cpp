/*
 * Checks how a technology tree behaves from loading through play to save and reload. A test edits
 * raw epoch and node records, Build loads them into the shared template, and Start or a PlayerTree
 * makes a player's own tree from it, whose effects are then read back from a recording owner. The
 * order counts: records are finished before Build, the epoch range is set before Initialise, and a
 * saved record goes through Load before Initialise replays it. The tests also share global hooks,
 * rules and effect tables, which they set before the step that reads them.
 */
#include <gtest/gtest.h>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/players/tests/TechTreeFixture.h"

using namespace techtest;

namespace {

// Epoch 0: 1005 (free), 1010 (needs 1005), 1020 (needs 1005 and 1010),
// 1030 (1005 or 1010), 1040 (tied to its epoch), 1050 (repeatable).
// Epoch 1: 2005 (needs 1005).
std::vector<ZVTechEpoch> BasicEpochs()
{
    // The index into the vector is the epoch number. Later tests change these nodes by their place
    // in mNodes, so the order is part of the contract: 0 is 1005, 1 is 1010, 2 is 1020 and 5 is
    // 1050.
    auto epochs = Epochs();
    epochs[0].mNodes = {Tech(1005), Tech(1010, 0, {1005}), Tech(1020, 0, {1005, 1010}), Tech(1030, 0, {1005, 1010}),
                        Tech(1040), Tech(1050, kzvTechKindRepeatable)};
    // Byte 264 makes the prerequisites of 1030 alternatives: 1020 names the same two but needs
    // both, while 1030 opens with one of them.
    epochs[0].mNodes[3].mBlock[264] = 1;
    // A game that starts after epoch 0 leaves 1040 closed because of this byte, although it has no
    // prerequisites.
    epochs[0].mNodes[4].mBlock[265] = 1; // flag bit 6
    epochs[1].mNodes = {Tech(2005, 0, {1005})};
    // Dependents are the prerequisite lists turned round, so they can be derived only once all
    // nodes of both epochs are in place; 2005 in epoch 1 becomes a dependent of 1005 in epoch 0.
    DeriveDependents(epochs);
    return epochs;
}

// GoogleTest makes a new fixture object for each test, so no test sees another's template nodes.
// Members are destroyed in reverse order, which keeps mServices alive until mTemplate is gone.
struct TreeTest : ::testing::Test {
    Services mServices;
    ZVTechTree mTemplate;
    // ASSERT_EQ needs a void function, which is why the load result is checked here and not
    // returned. On a failed load it returns before the template is registered.
    void Build(const std::vector<ZVTechEpoch>& epochs)
    {
        ASSERT_EQ(mTemplate.LoadDatabase(epochs), 0);
        ZVSetTechTreeTemplate(&mTemplate);
    }
    // A player's tree started at an epoch range as a new game does.
    std::unique_ptr<PlayerTree> Start(int32_t start, int32_t end = 13, uint32_t number = 1)
    {
        auto player = std::make_unique<PlayerTree>(mTemplate, number);
        // The range must be known before Initialise, which decides from the start epoch which
        // nodes open and which epoch is current.
        player->mTree.SetEpochRange(start, end);
        // These flags stand for a new game. Trees that come from a saved record use true, true,
        // false, false instead, so the first and third change places.
        player->mTree.Initialise(false, true, true, false);
        return player;
    }
};

TEST(TechIds, EpochOfAnId)
{
    // Ids 0 to 13 are the epochs themselves. From 1000 on the epoch is id / 1000 - 1, so 1005
    // gives 0 and 14500 gives 13. Ids 14 to 999 fall between the two ranges and give -1. The
    // result is not clamped: 15500 gives 14, one past the last epoch, so a caller has to check the
    // bound.
    const std::pair<int32_t, int32_t> cases[] = {{7, 7},     {0, 0},       {13, 13},  {1005, 0}, {14500, 13},
                                                 {15500, 14}, {14, -1},    {999, -1}, {2000, 1}};
    for (const auto& [id, epoch] : cases) EXPECT_EQ(ZVGetEpochOfID(id), epoch) << id;
}

TEST_F(TreeTest, LoadingDropsLowIdsAndKeepsTheFirstOfAnId)
{
    auto epochs = Epochs();
    // Of these five only 1005 and 1006 survive. 12 lies in the id range of the epochs, and the
    // second 1005 is a duplicate whose repeatable kind must not replace the first one's kind 0.
    epochs[0].mNodes = {Tech(12), Tech(1005), Tech(1005, kzvTechKindRepeatable), Tech(1006), Tech(5005)};
    epochs[3].mRecord.SetInt(104, 0); // an epoch record that names another epoch
    epochs[3].mRecord.SetInt(108, 0);
    Build(epochs);
    // 5005 belongs to epoch 4 and cannot be found under epoch 0: dropped.
    EXPECT_EQ(mTemplate.GetNode(5005), nullptr);
    // The place in the list decides an epoch's number and id, whatever its record says.
    EXPECT_EQ(mTemplate.mEpochs[3].mEpoch, 3);
    EXPECT_EQ(mTemplate.mEpochs[3].GetID(), 3);
    {
        PlayerTree player(mTemplate);
        // A start in epoch 0 must not count epoch 3 as researched merely because its record names
        // epoch 0.
        player.mTree.SetEpochRange(0, 13);
        player.mTree.Initialise(true, true, true, false);
        EXPECT_TRUE(player.mTree.mEpochs[3].mResearched == 0);
    }
    std::vector<int32_t> ids;
    mTemplate.GetAllNodes(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1005, 1006}));
    EXPECT_EQ(mTemplate.GetNode(1005)->Data().mKind, 0);
    EXPECT_EQ(mTemplate.GetNode(12), &mTemplate.mEpochs[12]); // an epoch, not the dropped record
    EXPECT_EQ(mTemplate.mEpochs[0].mNodes.size(), 2u);
    EXPECT_EQ(mTemplate.GetNode(3), &mTemplate.mEpochs[3]);
    // Missing prerequisites count as met; flag bit 8 is set on nodes.
    EXPECT_EQ(mTemplate.GetNode(1006)->mPrerequisiteMask, 30);
    EXPECT_TRUE(mTemplate.GetNode(1006)->Data().HasFlag(8));
}

TEST_F(TreeTest, PyramidBitsFollowThePosition)
{
    auto epochs = Epochs();
    // Most pairs sit on the edges of the bands: 6 and 7 part bits 1 from 2, 12 and 13 part 2 from
    // 4, 17 and 18 part 4 from 8. Past 26 the pyramid ends and the bits fall back to 1.
    const std::pair<int, int> cases[] = {{6, 1}, {7, 2}, {12, 2}, {13, 4}, {17, 4}, {18, 8},
                                         {22, 16}, {25, 32}, {26, 32}, {27, 1}, {-1, 1}};
    int32_t id = 1100;
    for (const auto& [position, bits] : cases) {
        // Ids count up from 1100 in the order of the cases, so the second loop finds each node by
        // counting again from the same start.
        ZVTechRecord node = Tech(id++);
        node.mBlock[264] = 1;
        // Restricts the node to civilisation 3 at this position, which is why only entry 3 of
        // mEpochBits is filled and entry 4 stays 0.
        OnlyFor(node, {{3, position}});
        node.SetInt(168, 5); // a button whose position is 30
        epochs[0].mNodes.push_back(node);
    }
    // Must be in place before Build, because the bits are worked out while loading; they are read
    // below straight from the template, with no player's tree started.
    gPlayerServices.mButtonPosition = [](int32_t button) { return button == 5 ? 30 : -1; };
    Build(epochs);
    id = 1100;
    for (const auto& [position, bits] : cases) {
        const ZVTechTreeNode* node = mTemplate.GetNode(id++);
        // A pair position of -1 falls back to the button's 30, above the pyramid.
        EXPECT_EQ(node->Data().mEpochBits[3], bits) << position;
        EXPECT_EQ(node->Data().mEpochBits[4], 0);
    }
}

TEST_F(TreeTest, ClassCostsTakeTheBlockFactorsForTheSecondToFifthOfferer)
{
    auto epochs = Epochs();
    ZVTechRecord node = Tech(1005);
    node.SetInt(140, 100); // food
    node.SetInt(124, 50);  // wood
    // The order of offerers picks the factor. The first, 10, pays the plain cost; 11 to 14 take
    // the four floats at bytes 244, 248, 252 and 256; the sixth, 15, has no factor and pays the
    // plain cost again.
    node.mOfferings = {10, 11, 12, 13, 14, 15};
    const float factors[] = {0.5f, 1.5f, 0.25f, 2.0f};
    for (size_t i = 0; i < 4; ++i) SetFloat(node, 244 + 4 * i, factors[i]);
    epochs[0].mNodes = {node};
    Build(epochs);
    const auto& costs = mTemplate.GetNode(1005)->Data().mClassCosts;
    const std::pair<int32_t, int32_t> food[] = {{10, 100}, {11, 50}, {12, 150}, {13, 25}, {14, 200}, {15, 100}};
    for (const auto& [unitClass, value] : food) {
        EXPECT_EQ(costs.at(unitClass)[2], value) << unitClass;
        // Wood starts at half the food cost, so each scaled value is half as well. For class 13
        // that is 50 × 0.25 = 12.5, expected as 12, which matches the integer division 25 / 2.
        EXPECT_EQ(costs.at(unitClass)[3], value / 2) << unitClass;
    }
}

TEST_F(TreeTest, PrerequisitesMakeNodesAvailable)
{
    Build(BasicEpochs());
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    // CanResearch asks for more than IsAvailable: the node's epoch must also have been reached.
    // 1005 passes both at the start.
    EXPECT_TRUE(tree.GetNode(1005)->CanResearch());
    EXPECT_FALSE(tree.GetNode(1010)->IsAvailable());
    EXPECT_FALSE(tree.GetNode(1030)->IsAvailable());
    tree.ResearchTechnology(1005, nullptr);
    EXPECT_TRUE(tree.GetNode(1005)->mResearched);
    EXPECT_TRUE(tree.GetNode(1010)->IsAvailable());
    // All four needed without the alternative flag; either of the first two with it.
    EXPECT_FALSE(tree.GetNode(1020)->IsAvailable());
    EXPECT_TRUE(tree.GetNode(1030)->IsAvailable());
    // 2005 opens too, but its epoch is not reached yet.
    EXPECT_TRUE(tree.GetNode(2005)->IsAvailable());
    EXPECT_FALSE(tree.GetNode(2005)->CanResearch());
    tree.ResearchTechnology(1010, nullptr);
    EXPECT_TRUE(tree.GetNode(1020)->IsAvailable());
    // The leading 0 is epoch 0 itself, researched when the game starts. It passes through the same
    // owner call as a technology, so the statistic below is 3 and not 2.
    EXPECT_EQ(player->mOwner.mResearched, (std::vector<int32_t>{0, 1005, 1010}));
    EXPECT_EQ(player->mOwner.mStats[kzvStatTechnologiesResearched], 3);
    // 1005, 1040, 1050 at the start; 1010, 1030, 2005 after 1005; 1020 after 1010.
    EXPECT_EQ(player->mOwner.mStats[kzvStatNodesMadeAvailable], 7);
}

TEST_F(TreeTest, ResearchResults)
{
    Build(BasicEpochs());
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    ZVTechTreeNode* node = tree.GetNode(1005);
    // Research on a node reports a result code, while ResearchTechnology on the tree takes an id.
    // A second call on a plain node answers "already" and leaves it researched.
    EXPECT_EQ(node->Research(nullptr), kzvResearchDone);
    EXPECT_EQ(node->Research(nullptr), kzvResearchAlready);
    EXPECT_EQ(tree.GetNode(1020)->Research(nullptr), kzvResearchRefused); // not available
    // Repeatable technologies research again.
    EXPECT_EQ(tree.GetNode(1050)->Research(nullptr), kzvResearchDone);
    EXPECT_EQ(tree.GetNode(1050)->Research(nullptr), kzvResearchDone);
    // Skipped calls are refused and counted down.
    ZVTechTreeNode* skipped = tree.GetNode(1040);
    // Each refused call takes one off the count: 2 becomes 1, then 0, and only the third call
    // researches the node.
    skipped->mSkipCount = 2;
    EXPECT_EQ(skipped->Research(nullptr), kzvResearchRefused);
    EXPECT_EQ(skipped->Research(nullptr), kzvResearchRefused);
    EXPECT_EQ(skipped->mSkipCount, 0);
    EXPECT_EQ(skipped->Research(nullptr), kzvResearchDone);
    // Ids outside every epoch do nothing; a researched epoch still grants powers.
    tree.ResearchTechnology(15500, nullptr);
    // Comparing with a count taken just before keeps the check independent of grants made at the
    // start or by earlier research.
    const int grants = player->mOwner.mGrants;
    tree.ResearchTechnology(0, nullptr);
    EXPECT_EQ(player->mOwner.mGrants, grants + 1);
}

TEST_F(TreeTest, TiedNodesBeforeTheStartEpochNeverOpen)
{
    Build(BasicEpochs());
    // Both nodes belong to epoch 0 and have no prerequisites; only the tie of 1040 to its epoch
    // makes the difference once the game starts in epoch 1.
    auto player = Start(1);
    EXPECT_FALSE(player->mTree.GetNode(1040)->IsAvailable());
    EXPECT_TRUE(player->mTree.GetNode(1005)->IsAvailable());
    EXPECT_EQ(player->mTree.mCurrentEpoch, 1);
}

TEST_F(TreeTest, EditorObsoleteMarksSpreadToDependentsAndRestoresSpreadToPrerequisites)
{
    auto epochs = BasicEpochs();
    // 1060 and 1070 need each other: the walk must still end.
    epochs[0].mNodes.push_back(Tech(1060, 0, {1070}));
    epochs[0].mNodes.push_back(Tech(1070, 0, {1060}));
    Build(epochs);
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    // The mark runs down the dependents and across epochs: 1010, 1030 and 2005 directly and 1020
    // as well. 1040 has no link to 1005 and stays unmarked.
    tree.GetNode(1005)->SetScenEditorObsoleted(true, true);
    for (int32_t id : {1005, 1010, 1020, 1030, 2005}) EXPECT_TRUE(tree.GetNode(id)->mScenEditorObsoleted) << id;
    EXPECT_FALSE(tree.GetNode(1040)->mScenEditorObsoleted);
    EXPECT_EQ(tree.GetNode(1010)->Research(nullptr), kzvResearchRefused);
    // Restoring walks the other way. 1020 is of no use without 1005 and 1010, so both are restored
    // with it, while nodes that merely depend on those two are left as they were.
    tree.GetNode(1020)->SetScenEditorObsoleted(false, true);
    EXPECT_FALSE(tree.GetNode(1020)->mScenEditorObsoleted);
    EXPECT_FALSE(tree.GetNode(1010)->mScenEditorObsoleted);
    EXPECT_FALSE(tree.GetNode(1005)->mScenEditorObsoleted);
    EXPECT_TRUE(tree.GetNode(1030)->mScenEditorObsoleted); // a dependent stays marked
    tree.GetNode(1060)->SetScenEditorObsoleted(true, true);
    EXPECT_TRUE(tree.GetNode(1070)->mScenEditorObsoleted);
    EXPECT_TRUE(tree.GetNode(1060)->RequiresTechnology(1070));
    // 1060 leads to 1070 and back to 1060, so the search has to notice nodes it has already
    // visited before it can answer false.
    EXPECT_FALSE(tree.GetNode(1060)->RequiresTechnology(1005));
    EXPECT_TRUE(tree.GetNode(1020)->RequiresTechnology(1005));
}

TEST_F(TreeTest, PassedNodesBecomeObsoleteAndFireTheirEvent)
{
    auto epochs = BasicEpochs();
    epochs[0].mNodes[0].SetInt(112, 0); // 1005 lasts only through epoch 0
    epochs[0].mNodes[0].SetInt(120, 7);
    Build(epochs);
    // Events and effects are looked up by index, so both tables must be longer than the indices
    // used: event 7 from field 120 of 1005, and effect 3 from that event.
    std::vector<ZVEvent> events(1500);
    std::vector<ZVEffectRecord> effects(2000);
    events[7].mEffects = {3};
    effects[3].SetInt(ZVEffectField::kKind, 9); // obsoletes 1050
    effects[3].SetInt(ZVEffectField::kTechnology, 1050);
    // The tables are global. They are set before the game starts and cleared at the end, so that
    // later tests do not run these effects.
    gTechTables.SetEffectTables(events, effects);
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    EXPECT_FALSE(tree.GetNode(1005)->IsObsolete());
    // Epochs are nodes as well and go through the same research call, so epoch 1 is opened by hand
    // before it is researched.
    tree.GetEpoch(1).mAvailable = 1;
    tree.ResearchTechnology(1, nullptr);
    EXPECT_EQ(tree.mCurrentEpoch, 1);
    // One step sets off a chain: reaching epoch 1 passes the last epoch of 1005, which becomes
    // obsolete and fires event 7, whose effect 3 makes 1050 obsolete.
    EXPECT_TRUE(tree.GetNode(1005)->mObsolete);
    EXPECT_TRUE(tree.GetNode(1050)->mObsolete);
    // Unlike the editor's marks, this kind of obsolescence does not spread: 1010 needs 1005 but
    // stays usable.
    EXPECT_FALSE(tree.GetNode(1010)->IsObsolete());
    gTechTables.Clear();
}

TEST_F(TreeTest, UpgradesObsoleteTheOldClassesAndOpenTheTarget)
{
    auto epochs = Epochs();
    ZVTechRecord upgrade = Tech(1100, kzvTechKindUpgrade);
    upgrade.SetInt(284, 20); // upgraded class
    upgrade.SetInt(308, 21); // target class
    // 1021 opens only through the upgrade. 1101 names the upgrade as its first prerequisite, which
    // makes it possible to see that the research reached its dependents.
    epochs[0].mNodes = {Tech(1020), Tech(1021, 0, {1100}), upgrade, Tech(1101, kzvTechKindUpgrade, {1100, 1020})};
    DeriveDependents(epochs);
    // Links the classes of the upgrade to tree nodes: class 20 is produced by node 1020 and class
    // 21 by 1021. Other classes have no node.
    gPlayerServices.mClassNode = [](int32_t unitClass) {
        return unitClass == 20 ? 1020 : unitClass == 21 ? 1021 : kzvNoTechnology;
    };
    Build(epochs);
    mServices.Saving();
    // Runs the same upgrade on a fresh player each time. While saving is on, the tree still opens
    // the target and updates dependents, but it makes nothing obsolete and leaves the owner's
    // units alone.
    for (bool saving : {false, true}) {
        auto player = Start(0);
        ZVTechTree& tree = player->mTree;
        tree.mCivilisation = 1; // upgrades are open only to a civilisation
        mServices.mSaving = saving;
        tree.ResearchTechnology(1100, nullptr);
        EXPECT_TRUE(tree.GetNode(1021)->IsAvailable()) << saving;
        EXPECT_EQ(tree.GetNode(1020)->mObsolete, saving ? 0 : 1);
        EXPECT_EQ(tree.GetNode(1100)->mObsolete, saving ? 0 : 1);
        EXPECT_EQ(player->mOwner.mUpgrades.size(), saving ? 0u : 1u);
        if (!saving) {
            EXPECT_EQ(player->mOwner.mUpgrades[0], (std::pair<int32_t, int32_t>{20, 21}));
        }
        // Value 2 is the slot of the first prerequisite, here 1100. It must be set in both modes,
        // since later availability depends on it.
        EXPECT_EQ(tree.GetNode(1101)->mPrerequisiteMask & 2, 2) << saving;
    }
}

TEST_F(TreeTest, CountedItemsAndCivilisationNodes)
{
    auto epochs = Epochs();
    ZVTechRecord item = Tech(1200, kzvTechKindCounted);
    // The number handed out is this 3 times the rule's item count of 2, which gives the six
    // entries expected below.
    item.SetInt(212, 3);
    ZVTechRecord own = Tech(1201, kzvTechKindCivilisation);
    own.SetInt(204, 4);
    ZVTechRecord other = Tech(1202, kzvTechKindCivilisation);
    other.SetInt(204, 5);
    epochs[0].mNodes = {item, own, other};
    Build(epochs);
    gPlayerServices.mRules.mItemCount = 2;
    mServices.Saving();
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    tree.mCivilisation = 4;
    tree.ResearchTechnology(1200, nullptr);
    EXPECT_EQ(player->mOwner.mCounted, std::vector<int32_t>(6, 1200));
    // Cleared by hand, as a node already researched would refuse and the second call would show
    // nothing.
    tree.GetNode(1200)->mResearched = 0;
    mServices.mSaving = true;
    tree.ResearchTechnology(1200, nullptr);
    // With saving on, the node is marked as researched but no further items are handed out, so the
    // owner's list stays at six.
    EXPECT_EQ(player->mOwner.mCounted.size(), 6u);
    EXPECT_TRUE(tree.GetNode(1200)->mResearched);
    mServices.mSaving = false;
    tree.ResearchTechnology(1201, nullptr);
    tree.ResearchTechnology(1202, nullptr);
    // ASSERT stops the test here if a change is missing, before the entries are indexed.
    ASSERT_EQ(player->mOwner.mCivChanges.size(), 2u);
    EXPECT_EQ(player->mOwner.mCivChanges[0].civ, 4);
    EXPECT_FALSE(player->mOwner.mCivChanges[0].withdraw);
    EXPECT_FALSE(player->mOwner.mCivChanges[0].reapply);
    EXPECT_EQ(player->mOwner.mCivChanges[1].civ, 5);
    // 1201 names the tree's own civilisation 4 and is simply applied. 1202 names 5, so the powers
    // of the old civilisation have to be withdrawn and the new ones applied again.
    EXPECT_TRUE(player->mOwner.mCivChanges[1].withdraw);
    EXPECT_TRUE(player->mOwner.mCivChanges[1].reapply);
}

TEST_F(TreeTest, CostsFollowKindsFactorsAndClasses)
{
    auto epochs = Epochs();
    ZVTechRecord plain = Tech(1300);
    plain.SetInt(140, 50); // food
    plain.SetInt(124, 20); // wood
    ZVTechRecord advance = Tech(1301, kzvTechKindAdvance);
    advance.SetInt(140, 400);
    advance.SetInt(132, 100);
    ZVTechRecord item = Tech(1302, kzvTechKindCounted);
    item.SetInt(132, 100);
    ZVTechRecord unit = Tech(1303);
    // Such a node takes its factor from class 30, set in field 164. With no entry for that class
    // the plain cost stands.
    unit.mBlock[172] = 1; // produces a unit: the class's cost factor decides
    unit.SetInt(164, 30);
    unit.SetInt(140, 60);
    ZVTechRecord unique = Tech(2304, kzvTechKindUnique);
    epochs[0].mNodes = {plain, advance, item, unit};
    epochs[1].mNodes = {unique};
    Build(epochs);
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    Owner& owner = player->mOwner;
    EXPECT_EQ(tree.GetNode(1300)->GetCost(2, 0, 1.0f), 50);
    // The total adds up all resources: 50 food and 20 wood. The text lists food, index 2, before
    // wood, index 3, and leaves out resources that cost nothing.
    EXPECT_EQ(tree.GetNode(1300)->GetTotalCost(0), 70);
    EXPECT_EQ(tree.GetNode(1300)->GetCostText(0, 1.0f, "free"), "/t[textures\\food] 50 /t[textures\\wood] 20 ");
    EXPECT_EQ(tree.GetNode(1303)->GetCostText(0, 1.0f, "free"), "/t[textures\\food] 60 ");
    owner.mCostFactor = 0.5f;
    EXPECT_EQ(tree.GetNode(1300)->GetCost(2, 0, 1.0f), 25);
    // The node's multiplier and the owner's factor are multiplied together: 50 × 0.5 × 2.0 is 50
    // again.
    tree.GetNode(1300)->mCostMultiplier = 2.0f;
    EXPECT_EQ(tree.GetNode(1300)->GetCost(2, 0, 1.0f), 50);
    // Back to 1 so that the owner's factor does not mix into the kind and class factors checked
    // next.
    owner.mCostFactor = 1.0f;
    ZVTechTreeRules& rules = gPlayerServices.mRules;
    rules.mEpochFactor = 1.5f;
    rules.mFirstAdvanceFactor = 0.5f;
    EXPECT_EQ(tree.GetNode(1301)->GetCost(2, 0, 1.0f), 300); // 400 × 1.5 × 0.5
    // Counted items have a factor for each resource, indexed like the costs: entry 5 turns the 100
    // in field 132 into 30.
    rules.mItemFactors[5] = 0.3f;
    EXPECT_EQ(tree.GetNode(1302)->GetCost(5, 0, 1.0f), 30);
    EXPECT_EQ(tree.GetNode(1303)->GetCost(2, 0, 1.0f), 60); // no upgraded values
    owner.mClassFactors[30] = 1.25f;
    EXPECT_EQ(tree.GetNode(1303)->GetCost(2, 0, 1.0f), 75);
    // The caller's factor comes on top of the class factor: 60 × 1.25 × 2.0 = 150.
    EXPECT_EQ(tree.GetNode(1303)->GetCost(2, 0, 2.0f), 150);
    // Unique buildings wait for enough epochs past the start.
    ZVTechTreeNode* node = tree.GetNode(2304);
    // Forced open, and with epoch 1 below both current epochs tried here, so that only the
    // distance from the start epoch can refuse it. At start 3, current 3 is refused and 4 is
    // enough.
    node->mAvailable = 1;
    tree.mStartEpoch = 3;
    tree.mCurrentEpoch = 3;
    node->mEpoch = 1;
    EXPECT_FALSE(node->CanResearch());
    tree.mCurrentEpoch = 4;
    EXPECT_TRUE(node->CanResearch());
}

TEST_F(TreeTest, PrerequisitesTextNamesEachExistingPrerequisite)
{
    auto epochs = BasicEpochs();
    epochs[0].mNodes[0].SetInt(176, 501); // 1005's name
    epochs[0].mNodes[1].SetInt(176, 502); // 1010's name
    // The slot is filled but leads to no node, so it must add no text and not even an empty
    // "needs" part.
    epochs[0].mNodes[2].SetInt(156, 4242); // 1020: a third prerequisite that names no node
    Build(epochs);
    // Stands in for the text files: file 1 holds the sentence pattern and file 2 the names set
    // above.
    auto text = [](int32_t file, int32_t id) -> std::string {
        if (file == 1 && id == 32966) return "needs %s; ";
        if (file == 2 && id == 501) return "Fire";
        // A name with a percent sign must come out unchanged. It is inserted into the pattern as
        // text and is not itself read as a pattern.
        if (file == 2 && id == 502) return "%n Wheel";
        return "?";
    };
    EXPECT_EQ(mTemplate.GetNode(1020)->GetPrerequisitesText(text), "needs Fire; needs %n Wheel; ");
    EXPECT_EQ(mTemplate.GetNode(1005)->GetPrerequisitesText(text), "");
}

TEST_F(TreeTest, EpochStepsAdvanceAndNeverGoBack)
{
    Build(BasicEpochs());
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    // Jumping by two researches the epochs on the way too, so 0, 1 and 2 all end up researched. A
    // lower target afterwards changes nothing.
    tree.AdvanceToEpoch(2);
    EXPECT_EQ(tree.mCurrentEpoch, 2);
    EXPECT_EQ(player->mOwner.mStats[kzvStatEpoch], 2);
    for (int32_t e = 0; e <= 2; ++e) EXPECT_TRUE(tree.GetEpoch(e).mResearched) << e;
    EXPECT_FALSE(tree.GetEpoch(3).mResearched);
    tree.AdvanceToEpoch(1);
    EXPECT_EQ(tree.mCurrentEpoch, 2);
    // Advance bits only count toward the next epoch, and only an exact 31 opens it.
    ZVTechTreeEpoch& next = tree.GetEpoch(3);
    // Closed by hand so that opening can only come from the progress added below.
    next.mAvailable = 0;
    next.mAdvanceMask = 0;
    next.AddAdvanceProgress(32);
    EXPECT_FALSE(next.mAvailable);
    tree.GetEpoch(4).AddAdvanceProgress(31);
    EXPECT_FALSE(tree.GetEpoch(4).mAdvanceMask != 31 && tree.GetEpoch(4).mAvailable);
    // Emptied again because the bits add up: a 32 left over would turn 15 and 16 into 63, and only
    // exactly 31 opens the epoch.
    next.mAdvanceMask = 0;
    next.AddAdvanceProgress(15);
    next.AddAdvanceProgress(16);
    EXPECT_TRUE(next.mAvailable);
}

// Civilisation 2's pyramid in epoch 0: positions 25 (bits 32), 23 and 22.
std::vector<ZVTechEpoch> PyramidEpochs()
{
    auto epochs = Epochs();
    const std::pair<int32_t, int> nodes[] = {{1400, 25}, {1401, 23}, {1402, 22}, {1403, 13}, {1404, 8}};
    for (const auto& [id, position] : nodes) {
        // All five need 1500, the civilisation node, so they stay closed at the start even where a
        // pyramid position would let them open.
        ZVTechRecord node = Tech(id, 0, {1500});
        node.mBlock[264] = 1;
        OnlyFor(node, {{2, position}});
        epochs[0].mNodes.push_back(node);
    }
    // The civilisation node of civilisation 2.
    ZVTechRecord civ = Tech(1500, kzvTechKindCivilisation);
    civ.SetInt(204, 2);
    epochs[0].mNodes.push_back(civ);
    DeriveDependents(epochs);
    return epochs;
}

TEST_F(TreeTest, PyramidAlternativesOpenTheNodeAbove)
{
    Build(PyramidEpochs());
    std::vector<int32_t> alternatives;
    // The alternatives for a node are those in the band just below it. 1400 at 25 gets 23 and 22;
    // 1403 at 13 gets 1404 at 8.
    mTemplate.GetNode(1400)->GetAlternativesFor(2, alternatives);
    EXPECT_EQ(alternatives, (std::vector<int32_t>{1401, 1402}));
    // The same vector is passed again and holds only the new answer, so the call replaces the
    // contents and does not append.
    mTemplate.GetNode(1403)->GetAlternativesFor(2, alternatives);
    EXPECT_EQ(alternatives, (std::vector<int32_t>{1404}));
    // The nodes have positions for civilisation 2 alone, so another civilisation finds no
    // alternatives.
    mTemplate.GetNode(1403)->GetAlternativesFor(3, alternatives);
    EXPECT_TRUE(alternatives.empty());

    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    tree.mCivilisation = 2;
    ZVTechTreeNode* top = tree.GetNode(1400);
    EXPECT_FALSE(top->IsAvailable());
    // Clears the grant by hand so that the two conditions can be seen apart: a full mask of 31 and
    // the grant from the civilisation node. Neither opens the node alone.
    top->mCivilisationGranted = 0;
    // Research of an alternative completes the mask; the grant opens it.
    tree.GetNode(1402)->mAvailable = 1;
    tree.GetNode(1402)->Research(nullptr);
    EXPECT_EQ(top->mPrerequisiteMask, 31);
    // One alternative is enough, so the list is emptied once it has been researched.
    EXPECT_TRUE(top->mAlternatives.empty());
    EXPECT_FALSE(top->IsAvailable());
    EXPECT_TRUE(tree.GetNode(1500)->IsAvailable());
    tree.ResearchTechnology(1500, nullptr);
    EXPECT_TRUE(top->mCivilisationGranted);
    EXPECT_TRUE(top->IsAvailable());
}

TEST_F(TreeTest, WithdrawingAGrantKeepsNodesOpenToTheNewCivilisation)
{
    auto epochs = PyramidEpochs();
    ZVTechRecord both = Tech(1410);
    // Open to civilisations 2 and 3, so losing the grant of 2 matters only if the current
    // civilisation is not 3.
    OnlyFor(both, {{2, 0}, {3, 0}});
    ZVTechRecord civ3 = Tech(1501, kzvTechKindCivilisation);
    civ3.SetInt(204, 3);
    epochs[0].mNodes.push_back(both);
    epochs[0].mNodes.push_back(civ3);
    Build(epochs);
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    ZVTechTreeNode* node = tree.GetNode(1410);
    const ZVTechTreeNode& grant2 = *tree.GetNode(1500);
    node->mCivilisationGranted = 1;
    tree.mCivilisation = 3;
    // WithdrawGrant returns whether something was taken away. Civilisation 3 may use the node too,
    // so the grant stays; 4 is not in its list, so it goes.
    EXPECT_FALSE(node->WithdrawGrant(grant2));
    EXPECT_TRUE(node->mCivilisationGranted);
    tree.mCivilisation = 4;
    EXPECT_TRUE(node->WithdrawGrant(grant2));
    EXPECT_FALSE(node->mCivilisationGranted);
    // A plain prerequisite clears its mask value and the node's state.
    ZVTechTreeNode* dependent = tree.GetNode(1401);
    dependent->mPrerequisiteMask = 31;
    dependent->mAvailable = 1;
    const ZVTechTreeNode* plain = tree.GetNode(1410);
    // 1410 is not a prerequisite of 1401 and withdraws nothing. Epoch 0 accounts for bit 1, so the
    // mask drops from 31 to 30 and the node closes.
    EXPECT_FALSE(dependent->WithdrawGrant(*plain));
    EXPECT_TRUE(dependent->WithdrawGrant(*tree.GetNode(0)));
    EXPECT_EQ(dependent->mPrerequisiteMask, 30);
    EXPECT_FALSE(dependent->mAvailable);
}

// --- saved state ----------------------------------------------------------

std::vector<uint8_t> SaveTree(const ZVTechTree& tree)
{
    FSMemoryFile file;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    // Load is called with the same two leading numbers.
    EXPECT_EQ(tree.Save(2, 22, file), 0);
    return Bytes(file);
}

TEST_F(TreeTest, SavedRecordKeepsStatesAndDropsReplayedNodes)
{
    auto epochs = BasicEpochs();
    // This byte marks 1050 as replayed: its researched state is left out of the record, although
    // it is researched below.
    epochs[0].mNodes[5].mBlock[263] = 1; // 1050: flag bit 5
    epochs[1].mNodes.push_back(Tech(2010));
    Build(epochs);
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    tree.ResearchTechnology(1005, nullptr);
    tree.ResearchTechnology(1050, nullptr);
    tree.mStartEpoch = 1;
    tree.mCurrentEpoch = 1;
    tree.GetNode(2010)->SetScenEditorObsoleted(true, false);
    tree.mCivilisation = 6;
    tree.mMinEpochsForUnique = 2;
    const std::vector<uint8_t> bytes = SaveTree(tree);
    // 14, min, count 2, (1005 r), (2010 x), epochs, 14 masks, civilisation.
    ASSERT_EQ(bytes.size(), 12u + 2 * 7 + 12 + 56 + 4);
    ZVTechTree loaded;
    // The record names nodes only by id, so the tree gets its nodes from the template before it
    // loads.
    loaded.CopyFrom(mTemplate);
    MemoryFile file(bytes);
    ASSERT_EQ(loaded.Load(2, 22, *file), 0);
    // Load only collects ids in pending lists; the states are applied later by Initialise. Epochs
    // 0 and 1 are not among the two entries but follow from the current epoch of 1.
    EXPECT_EQ(loaded.mPendingResearched, (std::vector<int32_t>{0, 1, 1005}));
    EXPECT_EQ(loaded.mPendingEditorObsoleted, (std::vector<int32_t>{2010}));
    EXPECT_TRUE(loaded.mPendingObsolete.empty());
    EXPECT_EQ(loaded.mCivilisation, 6);
    EXPECT_EQ(loaded.mMinEpochsForUnique, 2);
    EXPECT_EQ(loaded.mLoaded, 1);
    // Load gives every epoch a full mask, whatever the record holds.
    for (const ZVTechTreeEpoch& epoch : loaded.mEpochs) EXPECT_EQ(epoch.mAdvanceMask, 31);
    // Obsolete replayed nodes are kept.
    tree.GetNode(1050)->SetObsolete(true);
    EXPECT_EQ(SaveTree(tree).size(), bytes.size() + 7);
}

TEST_F(TreeTest, DamagedSavedRecordsAreRefusedAndChangeNothing)
{
    Build(BasicEpochs());
    auto player = Start(0);
    player->mTree.ResearchTechnology(1005, nullptr);
    player->mTree.ResearchTechnology(1010, nullptr);
    const std::vector<uint8_t> good = SaveTree(player->mTree);
    // Tries each shorter length, from an empty file to one byte short of the whole, so each field
    // is cut somewhere in its middle.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ZVTechTree tree;
        tree.CopyFrom(mTemplate);
        // A marker value: if a refused load had written even part of the state, the 9 would be
        // gone.
        tree.mCivilisation = 9;
        MemoryFile file(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
        EXPECT_NE(tree.Load(2, 22, *file), 0) << cut;
        EXPECT_EQ(tree.mCivilisation, 9) << cut;
        EXPECT_EQ(tree.mLoaded, 0) << cut;
        EXPECT_TRUE(tree.mPendingResearched.empty()) << cut;
    }
    // Overwrites four bytes with the value, lowest byte first, as the record stores its integers:
    // 15 becomes 15, 0, 0, 0. Each call starts again from the good bytes and a new tree, so the
    // cases do not affect each other.
    auto corrupt = [&](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
        ZVTechTree tree;
        tree.CopyFrom(mTemplate);
        MemoryFile file(bytes);
        return tree.Load(2, 22, *file);
    };
    // The twelve leading bytes and the two entries for 1005 and 1010 put the epoch integers at 26.
    // The masks follow at 38, and the civilisation takes the last four bytes.
    const size_t epochsAt = 12 + 2 * 7;
    EXPECT_NE(corrupt(0, 15), 0);                  // more than fourteen epochs
    EXPECT_NE(corrupt(8, 0xFFFFFFFF), 0);          // an entry count the record cannot hold
    EXPECT_NE(corrupt(epochsAt, 14), 0);           // current epoch past the last
    EXPECT_NE(corrupt(epochsAt + 4, 5), 0);        // start after current
    EXPECT_NE(corrupt(good.size() - 4, 12), 0);    // civilisation out of range
    EXPECT_EQ(corrupt(epochsAt + 12, 7), 0);       // advance masks are not trusted, not refused
}

TEST_F(TreeTest, ChecksumWeighsStateIdAndPosition)
{
    Build(BasicEpochs());
    auto player = Start(0);
    ZVTechTree& tree = player->mTree;
    // The start has already researched an epoch, so the epochs are cleared to begin from a sum of
    // 0.
    for (ZVTechTreeEpoch& epoch : tree.mEpochs) epoch.mResearched = 0;
    EXPECT_EQ(tree.GetChecksumValue(), 0u);
    tree.GetNode(1005)->mResearched = 1;
    // The value is state × id × position. The fourteen epochs take positions 0 to 13, so 1005
    // stands at 14 and gives 1 × 1005 × 14 = 14070. Obsolete counts as 2, and 1010 follows at 15.
    EXPECT_EQ(tree.GetChecksumValue(), 14070u);
    tree.GetNode(1010)->mObsolete = 1;
    EXPECT_EQ(tree.GetChecksumValue(), 14070u + 1010u * 2 * 15);
    ESChecksum checksum(true);
    tree.AddChecksum(checksum);
    ASSERT_EQ(checksum.GetEntries().size(), 1u);
    EXPECT_EQ(checksum.GetTotalChecksum(), tree.GetChecksumValue());
}

TEST_F(TreeTest, CivilisationNodeReplayDependsOnTheCaller)
{
    Build(PyramidEpochs());
    // Knows only civilisation 2 and reports its node and powers; false means that the civilisation
    // has no record.
    gPlayerServices.mCivilisationRecord = [](int32_t civ, int32_t& node, std::vector<int32_t>& powers) {
        if (civ != 2) return false;
        node = 1500;
        powers = {1, 4};
        return true;
    };
    for (bool researchCivNode : {false, true}) {
        PlayerTree player(mTemplate);
        // Set before Initialise, which looks up the civilisation's record to apply its powers.
        player.mTree.mCivilisation = 2;
        player.mTree.SetEpochRange(0, 13);
        player.mTree.Initialise(!researchCivNode, true, researchCivNode, false);
        // The flag decides only whether the node itself ends up researched. The owner gets the
        // civilisation's powers exactly once either way, and nothing is withdrawn.
        EXPECT_EQ(player.mTree.GetNode(1500)->mResearched, researchCivNode ? 1 : 0);
        EXPECT_EQ(player.mOwner.mCivChanges.size(), 1u);
        if (!researchCivNode) {
            EXPECT_FALSE(player.mOwner.mCivChanges[0].withdraw);
        }
    }
}

TEST_F(TreeTest, AReloadedTreeGoesOnAlike)
{
    Build(BasicEpochs());
    auto first = Start(0);
    first->mTree.ResearchTechnology(1005, nullptr);
    first->mTree.ResearchTechnology(1030, nullptr);
    first->mTree.AdvanceToEpoch(1);
    const std::vector<uint8_t> bytes = SaveTree(first->mTree);
    PlayerTree second(mTemplate);
    MemoryFile file(bytes);
    ASSERT_EQ(second.mTree.Load(2, 22, *file), 0);
    // Turns the pending lists into node states. No epoch range is set here, since the start and
    // current epochs come from the record.
    second.mTree.Initialise(true, true, false, false);
    EXPECT_EQ(second.mTree.GetChecksumValue(), first->mTree.GetChecksumValue());
    // The order matters: 1010 has to come before 1020, which needs it. 2005 can be researched
    // because epoch 1 was reached before saving.
    for (int32_t id : {1010, 2005, 1020}) {
        first->mTree.ResearchTechnology(id, nullptr);
        second.mTree.ResearchTechnology(id, nullptr);
        EXPECT_EQ(second.mTree.GetChecksumValue(), first->mTree.GetChecksumValue()) << id;
        EXPECT_EQ(second.mTree.GetNode(id)->mResearched, first->mTree.GetNode(id)->mResearched) << id;
    }
    // Equal checksums could still hide a difference in fields they do not weigh, so the saved
    // bytes are compared as well.
    EXPECT_EQ(SaveTree(second.mTree), SaveTree(first->mTree));
}

// Technologies that name an epoch among their prerequisites: 2010 (epoch 1)
// needs epoch 2; 2020 (epoch 1) needs epoch 1 and 1005; 3010 (epoch 2)
// needs epoch 2 and 1005. Each opens once its epoch is reached (researched,
// or passed by a later start), never while it is only available (as every
// epoch is after a load), and a reloaded tree opens them as the unbroken one.
TEST_F(TreeTest, AnEpochPrerequisiteOpensOnReachingTheEpochAlsoAfterALoad)
{
    auto epochs = BasicEpochs();
    epochs[1].mNodes.push_back(Tech(2010, 0, {2}));
    epochs[1].mNodes.push_back(Tech(2020, 0, {1, 1005}));
    epochs[2].mNodes.push_back(Tech(3010, 0, {2, 1005}));
    // BasicEpochs has already derived dependents, so the lists are emptied before they are derived
    // again for the larger set.
    for (auto& epoch : epochs)
        for (auto& node : epoch.mNodes) node.mDependents.clear();
    DeriveDependents(epochs);
    Build(epochs);
    // Reports the open ones in the fixed order 2010, 2020, 3010, so the results can be compared
    // with lists directly.
    auto available = [](ZVTechTree& tree) {
        std::vector<int32_t> open;
        for (int32_t id : {2010, 2020, 3010})
            if (tree.GetNode(id)->IsAvailable()) open.push_back(id);
        return open;
    };

    auto first = Start(0);
    first->mTree.ResearchTechnology(1005, nullptr);
    EXPECT_TRUE(available(first->mTree).empty());
    // Saved in epoch 0 and loaded: every epoch is available, none reached.
    PlayerTree second(mTemplate);
    {
        MemoryFile file(SaveTree(first->mTree));
        ASSERT_EQ(second.mTree.Load(2, 22, *file), 0);
    }
    second.mTree.Initialise(true, true, false, false);
    EXPECT_TRUE(available(second.mTree).empty());
    EXPECT_EQ(second.mTree.GetChecksumValue(), first->mTree.GetChecksumValue());

    // Indexed by epoch - 1. Reaching epoch 1 completes 2020 alone; epoch 2 then completes 2010 and
    // 3010, and 2020 stays open.
    const std::vector<int32_t> expected[] = {{2020}, {2010, 2020, 3010}};
    for (int32_t epoch : {1, 2}) {
        SCOPED_TRACE(epoch);
        // Both trees take the same step before their checksums are compared, so a difference
        // points to the load and not to the order of play.
        for (PlayerTree* tree : {first.get(), &second}) {
            tree->mTree.AdvanceToEpoch(epoch);
            EXPECT_EQ(available(tree->mTree), expected[epoch - 1]);
        }
        EXPECT_EQ(second.mTree.GetChecksumValue(), first->mTree.GetChecksumValue());
    }
    EXPECT_TRUE(first->mTree.GetNode(2010)->CanResearch());
    EXPECT_EQ(first->mTree.GetNode(2010)->Research(nullptr), kzvResearchDone);

    // A game started in epoch 2 has passed epochs 0 and 1 and reached 2;
    // 1005 is not had there, so only 2010 opens.
    auto late = Start(2);
    EXPECT_EQ(available(late->mTree), (std::vector<int32_t>{2010}));
    // With 1005 added, 2020 opens too: epoch 1 was never played here, but a later start counts it
    // as reached.
    late->mTree.ResearchTechnology(1005, nullptr);
    EXPECT_EQ(available(late->mTree), (std::vector<int32_t>{2010, 2020, 3010}));
}

} // namespace

namespace {

TEST_F(TreeTest, ChainListsHoldOneLinePerRootAndCivilisation)
{
    auto epochs = Epochs();
    ZVTechRecord root = Tech(1005);
    root.SetInt(200, 7);
    root.SetInt(220, 2);
    root.SetInt(224, kzvNoTechnology);
    root.SetInt(176, 4321);
    OnlyFor(root, {{2, 1}, {5, 1}});
    ZVTechRecord link = Tech(1006);
    link.SetInt(200, 3);
    link.SetInt(220, 2);
    // Field 224 names the root of the chain. A node that names one is only a link and gets no line
    // of its own.
    link.SetInt(224, 1005); // part of 1005's chain
    ZVTechRecord named = Tech(1007);
    named.SetInt(200, 260); // no key name
    named.SetInt(224, kzvNoTechnology);
    ZVTechRecord titled = Tech(1008);
    titled.SetInt(200, 1);
    titled.SetInt(220, 4);
    titled.SetInt(224, kzvNoTechnology);
    // When field 228 holds a text id, the line uses it in place of field 176, which is where 1005
    // gets its 4321.
    titled.SetInt(228, 555);
    OnlyFor(titled, {{11, 1}});
    epochs[0].mNodes = {root, link, named, titled};
    Build(epochs);
    std::vector<ZVTechChainEntry> list;
    mTemplate.FillChainList(list);
    // Two lines come from 1005, one for each of civilisations 2 and 5, and one from 1008 for
    // civilisation 11. 1006 and 1007 add none.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].mCivilisation, 2);
    EXPECT_EQ(list[1].mCivilisation, 5);
    EXPECT_EQ(list[0].mKeyName, "Tech_1005");
    EXPECT_EQ(list[0].mValue, 2);
    // The last of the nine bytes carries the 7 from field 200 of the root.
    EXPECT_EQ(list[0].mBytes, (std::array<uint8_t, 9>{0, 0, 0, 0, 0, 0, 0, 0, 7}));
    EXPECT_EQ(list[0].mTextID, 4321);
    EXPECT_EQ(list[0].mFlag, 1);
    EXPECT_EQ(list[2].mCivilisation, 11);
    EXPECT_EQ(list[2].mTextID, 555);
}

} // namespace
