/*
 * Checks the scenario manager's two kinds of objective data: the list each player holds and the
 * shared definitions that effects refer to by number. Player lists are kept sorted without
 * duplicates, with an unread and a completed mark on each entry. Editing the definitions must
 * renumber the effects, so that each goes on naming the same definition.
 */
#include <gtest/gtest.h>

#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

using ObjectivesTest = ScenarioFixture;

std::vector<int32_t> Numbers(const std::vector<ZVSMObjectiveState>& list)
{
    std::vector<int32_t> out;
    for (const auto& s : list) out.push_back(s.mObjective);
    return out;
}

TEST_F(ObjectivesTest, PlayersListTheirObjectivesInOrderOnce)
{
    // The second 3 adds nothing, and the order of adding is lost: 5, 1, 3, 3 is listed as 1, 3, 5.
    for (int32_t o : {5, 1, 3, 3}) manager.AddPlayerObjective(2, o, false);
    EXPECT_EQ(Numbers(manager.mObjectiveStates[2]), (std::vector<int32_t>{1, 3, 5}));
    for (const auto& s : manager.mObjectiveStates[2]) EXPECT_EQ(s.mUnread, 1);
    manager.AddPlayerObjective(1, 0, true);
    EXPECT_EQ(manager.mObjectiveStates[1][0].mUnread, 0) << "given all at once: none unread";
    // Completing an objective also marks it read.
    manager.CompletePlayerObjective(2, 3);
    EXPECT_EQ(manager.mObjectiveStates[2][1].mCompleted, 1);
    EXPECT_EQ(manager.mObjectiveStates[2][1].mUnread, 0);
    EXPECT_TRUE(manager.MarkObjectiveRead(2, 5));
    EXPECT_FALSE(manager.MarkObjectiveRead(2, 5)) << "already read: the panel is not refreshed";
    // Player 2 does not hold objective 9: completing it must not add it, and removing it must do
    // nothing.
    manager.CompletePlayerObjective(2, 9);
    manager.RemovePlayerObjective(2, 9);
    manager.RemovePlayerObjective(2, 1);
    EXPECT_EQ(Numbers(manager.mObjectiveStates[2]), (std::vector<int32_t>{3, 5}));
    manager.AddPlayerObjective(40, 1, false);  // no such player slot: nothing
}

TEST_F(ObjectivesTest, EditingTheDefinitionsRenumbersTheEffects)
{
    manager.mMediaStrings.ResizeObjectives(3);
    for (uint32_t i = 0; i < 3; ++i) manager.mMediaStrings.mObjectives[i].mName = UWideString(std::to_string(i).c_str());
    std::vector<ZVSMEffect*> effects;
    // An effect names definition i as i + 2, so 3 is definition 1 and 4 is definition 2; 0 and 1
    // name no definition and must not change.
    for (uint32_t target : {3u, 4u, 1u, 0u}) {
        ZVSMEffect* e = manager.NewEffect(1);
        e->mFamily = ZVSMEffect::kPlayer;
        e->mPlayerKind = 11;
        e->mObjective = target;
        effects.push_back(e);
    }
    // The effect that named the removed definition falls to 0, and the one behind it moves down
    // from 4 to 3.
    manager.RemoveObjective(1);
    EXPECT_EQ(effects[0]->mObjective, 0u);
    EXPECT_EQ(effects[1]->mObjective, 3u);
    EXPECT_EQ(effects[2]->mObjective, 1u);
    EXPECT_EQ(effects[3]->mObjective, 0u);
    manager.MoveObjectiveUp(1);  // definitions "0", "2" become "2", "0"
    EXPECT_EQ(std::string(manager.mMediaStrings.mObjectives[0].mName), "2");
    EXPECT_EQ(effects[1]->mObjective, 2u) << "still names the definition called 2";
    const auto before = manager.mMediaStrings.mObjectives;
    // Moving the first one up or the last one down has nowhere to go and leaves the list as it is.
    manager.MoveObjectiveUp(0);
    manager.MoveObjectiveDown(1);
    EXPECT_EQ(manager.mMediaStrings.mObjectives, before);
}

} // namespace
