// The improvements a new task group buys for its classes: which classes,
// how many improvements each, how often each is bought, the draws, and the
// switches that let the commander buy them at all.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <array>

#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/ZVWorld.h"

namespace tactics {
namespace {

using census::kArcher;
using census::kSoldier;

// The improvement kinds the soldier takes: attack, hit points, speed.
constexpr int32_t kAttack = 1, kHitPoints = 9, kSpeed = 14;

// Gives two classes three free improvements and lets a test count what a group buys for them. The
// player's levels come from CreateUnitClassUpgrades, so a test that changes a class's table, or
// wants its levels back at 1, calls it again before buying.
class Improvements : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        ZVUCUpgradeEntry entry;
        for (int32_t kind : {kAttack, kHitPoints, kSpeed}) entry.mPairs[size_t(kind)] = {0.0f, 1.0f}; // free
        entry.mValue = 10;
        for (int32_t id : {kSoldier, kArcher}) ZVGetUnitClass(id)->mUpgradeTable = entry;
        // Called after the tables are filled, since the player's upgrades are built from them.
        mPlayer->CreateUnitClassUpgrades();
        // The service is global, so the old function is kept for TearDown to put back.
        mWorldInteger = gPlayerServices.mWorldInteger;
        gPlayerServices.mWorldInteger = [](size_t entry, int) { return entry == 47 ? 1000 : 0; };
        mPlayer->GetParameters().mImprovementClassesPerAttack = 1;
        mPlayer->GetParameters().mImprovementAttributesPerClass = 1;
    }
    void TearDown() override
    {
        // The service and the class tables outlive the test, so both are put back before the base
        // fixture goes.
        gPlayerServices.mWorldInteger = mWorldInteger;
        for (int32_t id : {kSoldier, kArcher}) ZVGetUnitClass(id)->mUpgradeTable.reset();
        Tactics::TearDown();
    }
    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    // The levels bought so far of the class's three kinds.
    int32_t Bought(int32_t classId)
    {
        int32_t n = 0;
        // A level starts at 1, so one less is the number of purchases: levels 2, 1 and 1 count as
        // one.
        for (int32_t kind : {kAttack, kHitPoints, kSpeed}) n += mPlayer->GetImprovementLevel(classId, kind) - 1;
        return n;
    }
    void Apply(const ZVCPUnitSelectionGroup& selection)
    {
        // The group is made directly, not through CreateAttackGroup, so the commander's switches
        // play no part in the tests that use this.
        ZVCPAttackGroup group(Cmd());
        group.ApplyAttackImprovements(selection);
    }

    std::function<int32_t(size_t, int)> mWorldInteger;
};

TEST_F(Improvements, NoClassPerAttackBuysNothingAfterTheFirstShuffle)
{
    mPlayer->GetParameters().mImprovementClassesPerAttack = 0;
    ZVCPUnitSelectionGroup selection;
    // The soldier is listed twice. Shuffling two entries takes one draw and three would take two,
    // so the single draw expected below shows that the duplicate was dropped.
    selection.mSelectedClassIDs = {uint32_t(kSoldier), uint32_t(kArcher), uint32_t(kSoldier)};
    Apply(selection);
    EXPECT_EQ(mIntegerDraws, 1) << "one draw shuffles the two classes";
    EXPECT_EQ(Bought(kSoldier) + Bought(kArcher), 0);
}

TEST_F(Improvements, AClassChosenAndHeldByAUnitIsImprovedOnce)
{
    ZVComplexUnit* soldier = Add(kSoldier);
    ZVCPUnitSelectionGroup selection;
    selection.mSelectedClassIDs = {uint32_t(kSoldier)};
    // The soldier's class comes both from the class list and from the unit, yet counts once. The
    // second id is not taken from any unit here, and the purchase must go through all the same.
    selection.mSelectedUnitIDs = {soldier->GetID(), 0xFF00FFFFu};
    Apply(selection);
    EXPECT_EQ(Bought(kSoldier), 1);
    EXPECT_EQ(mIntegerDraws, 2) << "one class (no draw), three kinds (two draws)";
}

TEST_F(Improvements, TheImprovementAtPositionKIsBoughtUpToKPlusOneTimes)
{
    mPlayer->GetParameters().mImprovementAttributesPerClass = 3;
    struct Case {
        int32_t highestLevel;
        // Levels of attack, hit points and speed after the purchase. The
        // draws all take the low end: the shuffled kinds are speed, attack,
        // hit points.
        int32_t attack, hitPoints, speed;
    } cases[] = {{10, 3, 4, 2}, {2, 3, 3, 2}, {1, 2, 2, 2}};
    // Positions 0, 1 and 2 allow one, two and three purchases from level 1: speed reaches 2,
    // attack 3 and hit points 4. A highest level of 2 stops hit points at 3, and one of 1 stops
    // all three kinds at 2, so the last purchase ends one above the value in the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.highestLevel);
        for (int32_t id : {kSoldier, kArcher}) ZVGetUnitClass(id)->mUpgradeTable->mValue = c.highestLevel;
        // Brings the new highest level into the player's upgrades and sets the levels back to 1,
        // so the cases do not add up.
        mPlayer->CreateUnitClassUpgrades();
        ZVCPUnitSelectionGroup selection;
        selection.mSelectedClassIDs = {uint32_t(kSoldier)};
        Apply(selection);
        EXPECT_EQ(mPlayer->GetImprovementLevel(kSoldier, kAttack), c.attack);
        EXPECT_EQ(mPlayer->GetImprovementLevel(kSoldier, kHitPoints), c.hitPoints);
        EXPECT_EQ(mPlayer->GetImprovementLevel(kSoldier, kSpeed), c.speed);
    }
}

TEST_F(Improvements, APurchaseIsPaidAtTheLevelItBuys)
{
    // Hit points alone, at the class's price per level.
    for (int32_t kind : {kAttack, kSpeed}) ZVGetUnitClass(kSoldier)->mUpgradeTable->mPairs[size_t(kind)] = {};
    // With the other two kinds emptied, the single improvement allowed per class must be hit
    // points, whatever is drawn.
    ZVGetUnitClass(kSoldier)->mUpgradeTable->mPairs[size_t(kHitPoints)] = {1.0f, 1.0f};
    mPlayer->CreateUnitClassUpgrades();
    mPlayer->GetParameters().mImprovementAttributesPerClass = 1;
    std::array<int32_t, 4> before{};
    for (size_t r = 0; r < before.size(); ++r) {
        mPlayer->SetResource(int32_t(r), 1000);
        // Read back after being set, so the sum below compares what the player really held.
        before[r] = mPlayer->GetResource(int32_t(r));
    }
    ZVCPUnitSelectionGroup selection;
    selection.mSelectedClassIDs = {uint32_t(kSoldier)};
    Apply(selection);
    ASSERT_EQ(mPlayer->GetImprovementLevel(kSoldier, kHitPoints), 2);
    int32_t spent = 0;
    // Adding up all four resources also catches a payment taken from the wrong one as well as the
    // right one.
    for (size_t r = 0; r < before.size(); ++r) spent += before[r] - mPlayer->GetResource(int32_t(r));
    EXPECT_EQ(spent, 60) << "the soldier's price of 60 food at level 1";
}

TEST_F(Improvements, ATaskGroupBuysOnlyWithUpgradesOnTheFlagSetAndADifficulty)
{
    ZVCPAGTask task;
    task.mLocation.mPoint = {20, 20};
    task.mCode = kzvcpTaskAttackLocation;
    Cmd().GetPeers().mSelectUnits = [](ZVCPUnitSelectionGroup& s) { s.mSelectedClassIDs = {uint32_t(kSoldier)}; };
    bool flag = true;
    // The flag is captured by reference, so setting it in the loop changes the answer without a
    // new function.
    Cmd().GetPeers().mImprovementsAllowed = [&flag] { return flag; };
    struct Case {
        uint8_t upgrades;
        bool flag;
        int32_t difficulty;
        // The first case has everything on, and the next three turn off one condition at a time.
        // The last shows that a difficulty above 1 buys as well, so 0 is the level that stops it.
        int32_t bought;
    } cases[] = {{1, true, 1, 1}, {0, true, 1, 0}, {1, false, 1, 0}, {1, true, 0, 0}, {1, true, 2, 1}};
    for (const Case& c : cases) {
        // Puts the levels back to 1; otherwise the first case's purchase would still be counted in
        // the second.
        mPlayer->CreateUnitClassUpgrades();
        gWorld.mUpgradesEnabled = c.upgrades;
        flag = c.flag;
        mPlayer->GetParameters().mDifficultyLevel = c.difficulty;
        Cmd().CreateAttackGroup(task, ZVCPCombatStrategy{}, {});
        EXPECT_EQ(Bought(kSoldier), c.bought) << int(c.upgrades) << c.flag << c.difficulty;
    }
    // The world is global, so its switch is turned on again after the last case, and the groups
    // made in the loop are discarded.
    gWorld.mUpgradesEnabled = 1;
    Cmd().DiscardAllGroups();
}

} // namespace
} // namespace tactics
