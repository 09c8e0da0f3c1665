// A computer player's attack force against the army it knows of, on the
// sample data: the soldiers the enemy has name the families that fight them
// best, and its unit selector raises those of the classes its barracks
// trains. And the room the sample's soldiers take aboard its transport.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kCounterSpearman = 20, kCounterArcher = 21, kCounterHorseman = 22, kCounterCatapult = 23;
constexpr int32_t kCounterBarracks = 27, kCounterTransport = 25;

class HeadlessComputerCounters : public HeadlessComputerWorld {
protected:
    // The human's army of the classes, standing by the computer player's
    // town, and a barracks of the computer player's that trains every
    // soldier of the epoch.
    void Begin(const std::vector<int32_t>& army)
    {
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        ASSERT_EQ(StartTwoTowns(4242, at), "");
        mCp = mEnemy->GetComputerPlayer();
        ASSERT_NE(mCp, nullptr);
        mScheduler.RebuildPlayerList(gWorld);
        ASSERT_NE(Place(mCp, kCounterBarracks, 44, 62), nullptr);
        for (int32_t id : {kCounterSpearman, kCounterArcher, kCounterHorseman}) {
            ZVTechTreeNode* node = mCp->GetTechTree()->GetNode(ZVGetUnitClass(id)->mTechNodeId);
            ASSERT_NE(node, nullptr) << id;
            node->mAvailable = 1;
        }
        for (size_t i = 0; i < army.size(); ++i)
            ASSERT_NE(Place(mPlayer, army[i], 46 + int32_t(i % 4), 54 + int32_t(i / 4)), nullptr);
        RunUntil([] { return false; }, 2);
    }
    // The classes the selector raises for a force of ten against the human
    // on counter units alone (nothing fills the rest).
    std::vector<uint32_t> CounterForce()
    {
        ZVCPUnitSelector& selector = mCp->GetCombatManager().GetUnitSelector();
        const auto releasable = selector.GetPeers().mReleasableUnits;
        selector.GetPeers().mReleasableUnits = [](int32_t) { return 20; };
        ZVCPUnitSelectionGroup g;
        g.mPlayer = mCp;
        g.mTargetPlayer = mPlayer;
        g.mStrategy.mKindCode = 0;
        g.mStrategy.mUnitTotal = 10;
        g.mStrategy.mFlag = 0;
        g.mStrategy.AddRequirement(ZVCPUnitRequirement(0, 0));
        selector.SelectUnits(g);
        selector.GetPeers().mReleasableUnits = releasable;
        return g.mSelectedClassIDs;
    }
    ZVComputerPlayer* mCp = nullptr;
};

} // namespace

// Against spearmen it raises archers, against horsemen spearmen, against
// both both. The horseman is of the special counter family (3): it may join
// any such mix by a draw of its own, but makes none, so against archers
// alone, whose counter it is, no counter unit is raised.
TEST_F(HeadlessComputerCounters, ItsForceIsOfTheFamiliesThatFightTheEnemysSoldiersBest)
{
    const struct {
        const char* army;
        std::vector<int32_t> classes;
        std::set<uint32_t> raised;
    } cases[] = {
        {"spearmen", {kCounterSpearman, kCounterSpearman, kCounterSpearman, kCounterSpearman}, {kCounterArcher}},
        {"horsemen", {kCounterHorseman, kCounterHorseman, kCounterHorseman}, {kCounterSpearman}},
        {"spearmen and horsemen",
         {kCounterSpearman, kCounterSpearman, kCounterHorseman, kCounterHorseman},
         {kCounterArcher, kCounterSpearman}},
        {"archers", {kCounterArcher, kCounterArcher, kCounterArcher}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.army);
        Begin(c.classes);
        ASSERT_FALSE(HasFatalFailure());
        // The file of the human that the selector reads knows the army.
        ZVCPIntelligencePlayerFile* file =
            mCp->GetCombatManager().GetIntelligence().GetUpdatedPlayerFile(mCp, mPlayer);
        ASSERT_NE(file, nullptr);
        for (int32_t id : c.classes)
            EXPECT_TRUE(std::any_of(file->mPlayerUnits.begin(), file->mPlayerUnits.end(),
                                    [id](const auto& u) { return u.mUnitType == uint32_t(id); }))
                << "class " << id;
        const std::vector<uint32_t> force = CounterForce();
        std::set<uint32_t> raised(force.begin(), force.end());
        // The horseman joins any counter mix by its own draw.
        raised.erase(uint32_t(kCounterHorseman));
        EXPECT_EQ(raised, c.raised);
        if (c.raised.empty()) {
            EXPECT_TRUE(force.empty());
        } else {
            EXPECT_GE(force.size(), 2u);
        }
        End();
    }
}

// A transport ship of room 10 takes ten spearmen or five horsemen (two
// places each); a catapult takes three, so three catapults and a spearman
// fill it.
TEST_F(HeadlessComputerCounters, ATransportTakesTheSoldiersByTheRoomEachTakes)
{
    const struct {
        const char* load;
        std::vector<int32_t> classes;
        size_t aboard;
    } cases[] = {
        {"eleven spearmen", std::vector<int32_t>(11, kCounterSpearman), 10},
        {"six horsemen", std::vector<int32_t>(6, kCounterHorseman), 5},
        {"four catapults and a spearman",
         {kCounterCatapult, kCounterCatapult, kCounterCatapult, kCounterCatapult, kCounterSpearman}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.load);
        Begin({});
        ASSERT_FALSE(HasFatalFailure());
        ZVComplexUnit* ship = Place(mCp, kCounterTransport, 30, 30);
        ASSERT_NE(ship, nullptr);
        ASSERT_EQ(ship->mFreeCapacity, 10);
        size_t aboard = 0;
        for (size_t i = 0; i < c.classes.size(); ++i) {
            ZVComplexUnit* unit = Place(mCp, c.classes[i], 32 + int32_t(i % 4), 30 + int32_t(i / 4));
            ASSERT_NE(unit, nullptr);
            if (ship->LoadUnit(unit, false, false) == 0) ++aboard;
        }
        EXPECT_EQ(aboard, c.aboard);
        EXPECT_EQ(ship->mCargo.size(), c.aboard);
        End();
    }
}
