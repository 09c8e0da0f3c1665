/*
 * Exercises a computer player's combat manager through its scenario tasks: adding them by unit id,
 * purging and removing them, and judging whether a target fits the side asked for. The fixture
 * makes player 3 hostile and collects the unit ids that the manager passes to its release hook.
 * The tests then read the manager's own record, so they see the task lists as the manager keeps
 * them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"

using namespace military;

namespace {

class ScenarioTasks : public Military {
protected:
    void SetUp() override
    {
        Military::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        mPlayer->SetDiplomaticStance(3, 1);
        Combat().GetPeers().mReleaseUnitTargets = [this](uint32_t id) { mReleased.push_back(id); };
    }
    ZVCPCombatManager& Combat() { return mPlayer->GetCombatManager(); }
    std::vector<uint32_t> mReleased;
};

} // namespace

TEST_F(ScenarioTasks, ATaskOnAnEnemyUnitAttacksOneOnAnOwnUnitDefendsAndNoTargetAddsNothing)
{
    ZVComplexUnit* own = Add(kScout);
    ZVComplexUnit* enemy = AddEnemy(kScout, 3, 3);
    Combat().AddAttackTask(0, 0);
    Combat().AddAttackTask(0xFFFFFFFFu, 0);
    EXPECT_TRUE(Combat().GetRecord().mAttackTasks.empty());
    Combat().AddAttackTask(enemy->GetID(), 0);
    Combat().AddAttackTask(own->GetID(), 0);
    // A reference to the live list, so the purge below shows through it without a second fetch.
    const auto& tasks = Combat().GetRecord().mAttackTasks;
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].mCode, 7);
    EXPECT_EQ(tasks[0].mTargetPlayer, 3u);
    EXPECT_EQ(tasks[1].mCode, 1);
    EXPECT_EQ(tasks[1].mSubCode, 2);
    // A dead target without region goes with the purge.
    enemy->mHitPoints = 0;
    Combat().PurgeAttackTasks();
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0].mTargetUnitID, own->GetID());
}

TEST_F(ScenarioTasks, RemovalByUnitTakesTheLaterTaskFirstAndReleasesItsSubGroups)
{
    ZVComplexUnit* own = Add(kScout);
    Combat().AddDefendTask(own->GetID(), 0);
    Combat().AddDefendTask(own->GetID(), 0);
    Combat().GetRecord().mDefendTasks[1].mFlag = 9; // tells the two apart
    EXPECT_FALSE(Combat().RemoveDefendTaskByUnit(0xFFFFFFFFu, true));
    EXPECT_TRUE(Combat().RemoveDefendTaskByUnit(own->GetID(), true));
    ASSERT_EQ(Combat().GetRecord().mDefendTasks.size(), 1u);
    // The survivor has flag 0 and not 9, so the task added second was the one removed.
    EXPECT_EQ(Combat().GetRecord().mDefendTasks[0].mFlag, 0);
    EXPECT_EQ(mReleased, std::vector<uint32_t>{own->GetID()});
    EXPECT_TRUE(Combat().RemoveDefendTaskByUnit(own->GetID(), false));
    EXPECT_FALSE(Combat().RemoveDefendTaskByUnit(own->GetID(), false));
    // The later removal passed false, so the hook was not called again and the one release stands.
    EXPECT_EQ(mReleased.size(), 1u);

    // The attack list by area: region 0 never matches.
    ZVCPAGTask area;
    area.mLocation.mRegionID = 12;
    Combat().GetRecord().mAttackTasks = {area, area};
    EXPECT_FALSE(Combat().RemoveAttackTaskByArea(0, false));
    EXPECT_TRUE(Combat().RemoveAttackTaskByArea(12, false));
    // Two equal tasks went in and one is left: a call removes a single match, not every task of
    // the region.
    EXPECT_EQ(Combat().GetRecord().mAttackTasks.size(), 1u);
}

TEST_F(ScenarioTasks, ATargetIsOnTheSideAskedForByItsOwner)
{
    ZVComplexUnit* own = Add(kScout);
    ZVComplexUnit* enemy = AddEnemy(kScout, 3, 3);
    struct Case {
        const char* what;
        uint32_t unit;
        bool hostile, onSide;
    } cases[] = {{"an enemy unit, hostile", enemy->GetID(), true, true},
                 {"an enemy unit, friendly", enemy->GetID(), false, false},
                 {"an own unit, hostile", own->GetID(), true, false},
                 {"an own unit, friendly", own->GetID(), false, true},
                 {"no unit", 0xFFFFFFFFu, true, false}};
    for (const Case& c : cases) EXPECT_EQ(Combat().IsTaskTargetOnSide(0, c.unit, c.hostile), c.onSide) << c.what;
    // Stance 0 makes player 3 an ally, so the unit refused as friendly in the table above now
    // passes.
    mPlayer->SetDiplomaticStance(3, 0);
    EXPECT_TRUE(Combat().IsTaskTargetOnSide(0, enemy->GetID(), false)) << "an ally";
    EXPECT_FALSE(Combat().AcceptsScenarioTask(0, own->GetID(), 1, false, false)) << "nothing to send";
    EXPECT_TRUE(Combat().AcceptsScenarioTask(0, own->GetID(), 1, true, false));
    // Only the third argument differs from the accepted call above: 1 passes for an own unit, 0 is
    // refused.
    EXPECT_FALSE(Combat().AcceptsScenarioTask(0, own->GetID(), 0, true, false)) << "an attack on an own unit";
}
