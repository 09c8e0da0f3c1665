// A small fixture game: a computer player's soldiers form a task group on
// an attack order against the enemy's soldiers nearby; the group's sub-group
// scans, and its members attack. A save in the middle goes on as the
// unbroken run.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"

namespace tactics {
namespace {

using census::kSoldier;

// A land kind whose step scans when due and sends every member without a
// target at the first primary target.
class ZVTestAttackingSubGroup : public ZVCPAttackSubGroup {
public:
    // The third parameter is the sub-group kind that the maker was called with; it goes on to the
    // base class unchanged.
    ZVTestAttackingSubGroup(ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) : ZVCPAttackSubGroup(p, g, k) {}
    // Takes the target player's units whose tile lies in the rectangle, edges included, with
    // bottom as the lower y. A target player that does not exist gives no ids and so no targets.
    // The second argument is not used. Found ids are added to mPrimaryTargets without clearing it
    // first.
    void GatherTargets(const U2DRectangle<long>& r, int32_t) override
    {
        const RTSPlayer* enemy = gWorld.GetPlayer(mTask.mTargetPlayer);
        std::vector<uint32_t> ids;
        for (RTSUnit* u = enemy != nullptr ? enemy->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
            if (u->GetTileX() >= r.left && u->GetTileX() <= r.right && u->GetTileY() >= r.bottom &&
                u->GetTileY() <= r.top)
                ids.push_back(u->GetID());
        // Ascending ids make the front target independent of the order of the player's unit list.
        // The members are sent at the front entry, so this order decides whom they attack.
        std::stable_sort(ids.begin(), ids.end());
        for (uint32_t id : ids) mPrimaryTargets.push_back({id, 0, 0});
    }
    void PlanKindMove() override {}
    // The step runs in a fixed order: the base step, a scan if one is due, the pruning of the
    // targets, then the attack orders. The target is read from the front of the list after the
    // pruning, so the empty check has to stand between the two.
    void SetShortDelay(uint32_t now) override
    {
        ZVCPAttackSubGroup::SetShortDelay(now);
        if (now >= mNextScanTime) ScanForTargets(0);
        PruneTargets();
        if (mPrimaryTargets.empty()) return;
        auto* target = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(mPrimaryTargets.front().mUnitID));
        // The test comes before the decrement, so with four members i runs 3, 2, 1, 0 and the
        // unsigned index does not wrap inside the body. Going downwards, a member dropped at i
        // would not shift those still to come.
        for (size_t i = GetMembers().size(); i-- > 0;) {
            ZVCPAttackSubGroupUnit* m = GetMembers()[i];
            // A member whose target still has hit points keeps it and gets no new order. With four
            // members the first update therefore hands out four attacks, and later updates hand
            // out none until a target falls.
            if (m->GetTarget() == nullptr || m->GetTarget()->mHitPoints <= 0) AttackTarget(*m, target, {}, false);
        }
    }
};

// A land kind whose step scans when due and lets its members think.
class ZVTestThinkingSubGroup : public ZVTestAttackingSubGroup {
public:
    using ZVTestAttackingSubGroup::ZVTestAttackingSubGroup;
    // Calls the step of ZVCPAttackSubGroup and passes over the direct parent's, which would itself
    // send idle members at the front target. Here UpdateMembers comes last, so the members choose
    // from a list that is already scanned and pruned.
    void SetShortDelay(uint32_t now) override
    {
        ZVCPAttackSubGroup::SetShortDelay(now);
        if (now >= mNextScanTime) ScanForTargets(0);
        PruneTargets();
        UpdateMembers(now);
    }
};

// Sets four soldiers of the computer player against three enemy soldiers on an analysed field. A
// test calls Launch once to form the group, then Run to step the commander by half seconds; mTime
// carries the clock from one Run to the next step.
class FixtureGame : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        ScriptAttacks();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the fixture builds on it.
        if (HasFatalFailure()) return;
        gAIContinentManager.Clear();
        gAIContinentManager.AnalyzeTerrainOnly(mField);
        gAIContinentManager.Analyze(mField);
        // The maker is registered globally and must be in place before Launch, which creates the
        // sub-groups. The cast gives the lambda the base pointer as its return type.
        ZVCPSetSubGroupMaker(kzvcpSubGroupLand, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
            return static_cast<ZVCPAttackSubGroup*>(new ZVTestAttackingSubGroup(p, g, k));
        });
        mPlayer->GetParameters().mDifficultyLevel = 2;
        // Own soldiers stand at x 10 to 13 on row 10, the enemies at x 20 to 22 on row 12. The own
        // side is kept as ids because the selection takes ids; the enemies are kept as pointers
        // because the tests change them directly.
        for (int i = 0; i < 4; ++i) mOwn.push_back(Add(kSoldier, float(10 + i), 10.0f)->GetID());
        for (int i = 0; i < 3; ++i) mFoes.push_back(AddEnemy(kSoldier, 20 + i, 12));
    }
    void TearDown() override
    {
        // The groups go while the player that Cmd() reaches through is still there. The maker is
        // then emptied, so this file's sub-groups do not reach a later test.
        Cmd().DiscardAllGroups();
        ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
        gAIContinentManager.Clear();
        Tactics::TearDown();
    }
    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    ZVCPAttackGroup* Launch()
    {
        // Replaces the choice of units, so the group consists of the four soldiers in mOwn. The
        // task's point, (21, 12), is the tile of the middle enemy.
        Cmd().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = mOwn; };
        ZVCPAGTask task;
        task.mCode = kzvcpTaskAttackLocation;
        task.mLocation.mPoint = {21, 12};
        task.mTargetPlayer = 3;
        task.mValid = 1;
        return Cmd().CreateAttackGroup(task, 0);
    }
    // The commander's checksum after each of the steps.
    std::vector<uint32_t> Run(uint32_t from, uint32_t to)
    {
        std::vector<uint32_t> sums;
        // Both ends are run: 1000 to 3000 gives five updates. The loop leaves mTime at the first
        // step not yet run, here 3500, so a test can go on from mTime without repeating an update.
        for (mTime = from; mTime <= to; mTime += 500) {
            Cmd().Update(mTime);
            // A new checksum for each step makes the sums independent, so the first differing
            // entry shows the step at which two runs part.
            ESChecksum sum(false);
            Cmd().GetChecksum(sum);
            sums.push_back(uint32_t(sum.GetTotalChecksum()));
        }
        return sums;
    }
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        Cmd().Visit(w, kMajor, kMinor);
        // EXPECT is needed here: an ASSERT returns without a value and does not compile in a
        // function that returns one.
        EXPECT_EQ(w.Result(), 0);
        return bytes;
    }

    pathtest::Field mField{48};
    std::vector<uint32_t> mOwn;
    std::vector<ZVComplexUnit*> mFoes;
};

TEST_F(FixtureGame, TheGroupsSoldiersAttackTheNearestVisibleEnemy)
{
    ZVCPAttackGroup* group = Launch();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetSubGroups().size(), 1u);
    const ZVCPAttackSubGroup& s = *group->GetSubGroups()[0];
    EXPECT_EQ(s.mTask.mCode, kzvcpTaskAttackLocation);
    // Runs a single update, so the request count checked below belongs to that update alone.
    Run(1000, 1000);
    // Four attack goals were handed out in the update, each counted.
    EXPECT_EQ(Cmd().mPathRequestsThisUpdate, 4);
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) {
        ASSERT_NE(m->GetTarget(), nullptr);
        EXPECT_EQ(m->GetTarget()->GetOwner(), static_cast<RTSPlayer*>(mEnemy.get()));
        EXPECT_GT(m->GetTarget()->mHitPoints, 0);
        // The member's record and its unit's front goal must name the same target.
        const auto* attack = dynamic_cast<const ZVUGAttackUnit*>(m->GetUnit()->GetFrontGoal(0));
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->GetTarget(), m->GetTarget());
    }
    // The first target falls: the members turn to the next one.
    mFoes[0]->mHitPoints = 0;
    // The fallen enemy stays in the world with no hit points, so the members must leave it because
    // of its hit points. Six updates follow, from 1500 to 4000.
    Run(1500, 4000);
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) EXPECT_EQ(m->GetTarget(), mFoes[1]);
}

TEST_F(FixtureGame, ASaveInTheMiddleGoesOnAsTheUnbrokenRun)
{
    ASSERT_NE(Launch(), nullptr);
    Run(1000, 3000);
    const std::vector<uint8_t> saved = Save();
    const uint32_t timeAtSave = mTime;
    // The enemy falls after the save, so the unbroken run starts from a change that the replay has
    // to repeat by hand.
    mFoes[0]->mHitPoints = 0;
    const std::vector<uint32_t> unbroken = Run(timeAtSave, timeAtSave + 5000);
    // The enemy has hit points again while the record is loaded, relinked and saved once more, as
    // it had at the first save. It falls again just before the second run.
    mFoes[0]->mHitPoints = 100;
    ZVArchive r = ZVArchive::Reader(saved.data(), saved.size());
    Cmd().Visit(r, kMajor, kMinor);
    ASSERT_EQ(r.Result(), 0);
    ASSERT_EQ(Cmd().Relink(), 0);
    // Saving straight after the load must give the same bytes, which shows a field lost in loading
    // before the longer comparison of runs.
    EXPECT_EQ(Save(), saved);
    mFoes[0]->mHitPoints = 0;
    EXPECT_EQ(Run(timeAtSave, timeAtSave + 5000), unbroken);
}

TEST_F(FixtureGame, MembersChooseTheirTargetsAndAHurtOneRegroupsOnceNoneAreLeft)
{
    // Takes the place of the maker from SetUp and must come before Launch, whose sub-groups are
    // made by whichever maker is set then.
    ZVCPSetSubGroupMaker(kzvcpSubGroupLand, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) {
        return static_cast<ZVCPAttackSubGroup*>(new ZVTestThinkingSubGroup(p, g, k));
    });
    ZVCPAttackGroup* group = Launch();
    ASSERT_NE(group, nullptr);
    const ZVCPAttackSubGroup& s = *group->GetSubGroups()[0];
    Run(1000, 4000);
    const uint32_t players = gWorld.GetPlayerCount();
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) {
        EXPECT_EQ(m->mAction, 300u);
        const ZVComplexUnit* t = m->GetTarget();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetOwner(), static_cast<RTSPlayer*>(mEnemy.get()));
        EXPECT_GT(t->mHitPoints, 0);
        EXPECT_NE(t->GetTileX(), krtsNoTile);
        EXPECT_TRUE(std::any_of(s.mPrimaryTargets.begin(), s.mPrimaryTargets.end(),
                                [&](const ZVCPASTargetUnit& p) { return p.mUnitID == t->GetID(); }));
        EXPECT_FALSE(m->GetUnit()->IsRememberedUnreachable(*t, false));
        // Set at some think from 1 to 4 seconds: 4 to 8 seconds on, with
        // the players' and the update's share.
        EXPECT_GE(m->mAttackTimer, 1000u + 4000u + 500u * players);
        EXPECT_LE(m->mAttackTimer, 4000u + 8000u + 100u * (8u + 5u * players));
    }
    // The enemy leaves the scan; a member hurt by one of them regroups.
    ZVCPAttackSubGroupUnit& hurt = *s.GetMembers()[1];
    // The unit is kept apart from the member's record, so the last line can clear its attacker
    // without going through the record after the load.
    ZVComplexUnit* hurtUnit = hurt.GetUnit();
    hurt.GetUnit()->mHitPoints = hurt.GetUnit()->GetMaxHitPoints() / 5;
    hurt.GetUnit()->mAttacker.Set(mFoes[2]);
    // Tile (45, 45) is still on the field of side 48 but far from the fight.
    for (ZVComplexUnit* foe : mFoes) foe->SetTilePosition(45, 45);
    bool regrouped = false;
    // The step is added before the condition is tested again, so if the member regroups at 6000,
    // mTime ends at 6500 and the later runs start with an update not yet made. At most ten updates
    // are tried.
    for (mTime = 4500; mTime <= 9000 && !regrouped; mTime += 500) {
        Cmd().Update(mTime);
        regrouped = hurt.mAction == 105u;
    }
    ASSERT_TRUE(regrouped);
    EXPECT_NE(dynamic_cast<const ZVUGLocation*>(hurt.GetUnit()->GetFrontGoal(0)), nullptr);
    for (const ZVCPAttackSubGroupUnit* m : s.GetMembers()) {
        if (m == &hurt) continue;
        EXPECT_EQ(m->mAction, 0u);
    }
    // Saved with the member regrouping, the game goes on as the unbroken run.
    const std::vector<uint8_t> saved = Save();
    const uint32_t timeAtSave = mTime;
    const std::vector<uint32_t> unbroken = Run(timeAtSave, timeAtSave + 4000);
    ZVArchive r = ZVArchive::Reader(saved.data(), saved.size());
    Cmd().Visit(r, kMajor, kMinor);
    ASSERT_EQ(r.Result(), 0);
    ASSERT_EQ(Cmd().Relink(), 0);
    EXPECT_EQ(Save(), saved);
    EXPECT_EQ(Run(timeAtSave, timeAtSave + 4000), unbroken);
    hurtUnit->mAttacker.Set(nullptr);
}

} // namespace
} // namespace tactics
