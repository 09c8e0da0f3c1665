/*
 * The tests check how ZVWorld derives teams from diplomatic stances, and what teams and stances
 * then decide: unit limit bonuses, defeat and victory. A stance of 0 means allied, while 1 and 2
 * both mean not allied. A team is a set of players all allied with one another, so one player can
 * be in several. The fixture has one world per test, and tests that loop over cases must clear the
 * teams and players before they call Build again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using Members = std::vector<uint32_t>;

// A world of nature and `count - 1` players whose numbers are their table
// indices; every player starts an enemy of every other.
class AllianceWorld : public ::testing::Test {
protected:
    // Players are set before the count, which works on the players in its range.
    void Build(uint32_t count)
    {
        for (uint32_t i = 0; i < count; ++i) {
            auto* player = new ZVPlayer("p", i);
            // Covers every index of the table, the player's own included, whatever the count is.
            for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
            // Any number above 0 will do: the victory test counts a player with none as beaten.
            player->mUnitsKeepingInGame = 5;
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(count);
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); }
    // Both sides take the stance, the second call handling the team.
    void Ally(uint32_t a, uint32_t b)
    {
        // After this call the alliance is one-sided and makes no team yet; the second call
        // completes it.
        world.SetDiplomaticStance(a, b, 0);
        world.SetDiplomaticStance(b, a, 0);
    }
    // Members are sorted because their order within a team does not matter here. The order of the
    // teams is kept, so the expected lists depend on it.
    std::vector<Members> Teams() const
    {
        std::vector<Members> out;
        for (const ZVTeam& team : world.mTeams) {
            Members m = team.GetMembers();
            std::sort(m.begin(), m.end());
            out.push_back(m);
        }
        return out;
    }
    // The services are global and outlive the fixture, so a clock set by one test must not reach
    // the next.
    void TearDown() override { gPlayerServices.mGameTime = nullptr; }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    } world;
};

TEST_F(AllianceWorld, MutualAllianceJoinsTheTeamsOfCommonFriends)
{
    Build(4);
    Ally(1, 3);
    // 1 and 2 are still enemies, so 3 cannot bring them into one team and is in two teams instead.
    Ally(2, 3);
    EXPECT_EQ(Teams(), (std::vector<Members>{{1, 3}, {2, 3}}));
    Ally(1, 2);  // 1 and 2 become allies while each shares a team with 3
    EXPECT_EQ(Teams(), (std::vector<Members>{{1, 2, 3}}));
}

TEST_F(AllianceWorld, OneSidedStanceMakesNoTeam)
{
    Build(3);
    world.SetDiplomaticStance(1, 2, 0);
    EXPECT_TRUE(world.mTeams.empty());
    world.SetDiplomaticStance(2, 1, 0);
    EXPECT_EQ(Teams(), (std::vector<Members>{{1, 2}}));
}

TEST_F(AllianceWorld, BreakingAnAllianceSplitsAroundTheCommonFriend)
{
    Build(4);
    Ally(1, 2);
    Ally(1, 3);
    Ally(2, 3);
    ASSERT_EQ(Teams(), (std::vector<Members>{{1, 2, 3}}));
    // One side is enough to break an alliance, though it takes both to make one. The team splits
    // into one without 1 and one without 2.
    world.SetDiplomaticStance(1, 2, 1);
    // 3 stays in both teams; they do not merge back.
    EXPECT_EQ(Teams(), (std::vector<Members>{{2, 3}, {1, 3}}));
    // A stance of 2 is "not allied" too: nothing more to break.
    world.SetDiplomaticStance(2, 1, 2);
    EXPECT_EQ(Teams(), (std::vector<Members>{{2, 3}, {1, 3}}));
}

TEST_F(AllianceWorld, RemovingASoloPlayerLeavesTheOtherTeamsAlone)
{
    Build(5);
    world.BuildDefaultTeams();
    ASSERT_EQ(Teams(), (std::vector<Members>{{1}, {2}, {3}, {4}}));
    world.RemovePlayerFromTeams(2);
    // The empty remainder of {2} must not swallow every team.
    EXPECT_EQ(Teams(), (std::vector<Members>{{1}, {3}, {4}}));
}

TEST_F(AllianceWorld, DefaultTeamsFollowStancesAndMakeNatureAnEnemy)
{
    Build(5);
    // Nature starts out allied with everyone, so the checks below show that BuildDefaultTeams
    // resets the stances on both sides.
    for (uint32_t j = 0; j < 5; ++j) P(0).SetDiplomaticStance(j, 0);
    P(1).SetDiplomaticStance(2, 0);
    P(2).SetDiplomaticStance(1, 0);
    // A defeated player gets no team, not even one of its own.
    P(3).mDefeated = 1;
    world.BuildDefaultTeams();
    EXPECT_EQ(Teams(), (std::vector<Members>{{4}, {1, 2}}));
    for (uint32_t i = 1; i < 5; ++i) {
        EXPECT_EQ(P(0).GetStance(i), 1);
        EXPECT_EQ(P(i).GetStance(0), 1);
    }
}

TEST_F(AllianceWorld, UnitLimitBonusesByPowerAndStance)
{
    struct Case {
        const char* what;
        std::vector<uint32_t> holders;
        std::vector<std::pair<uint32_t, uint32_t>> alliances;
        std::vector<int32_t> expected;  // players 1..4
    };
    // 100 per player: a bonus of 25, a malus of 10.
    const Case cases[] = {
        {"lone holder", {1}, {}, {25, -10, -10, -10}},
        {"holder and ally", {1}, {{1, 2}}, {25, 25, -10, -10}},
        {"two enemy holders", {1, 2}, {}, {0, 0, -10, -10}},
        {"allied holders", {1, 2}, {{1, 2}}, {25, 25, -10, -10}},
        {"ally of one holder, enemy of the other", {1, 2}, {{1, 3}}, {0, 0, 0, -10}},
        {"holders allied, a third allied to one", {1, 2}, {{1, 2}, {2, 3}}, {25, 25, 0, -10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The world is kept from case to case. Teams go first, then the players, and with them the
        // powers and stances of the last case; Build replaces nature.
        world.mTeams.clear();
        for (uint32_t i = 1; i < 17; ++i) world.SetPlayer(i, nullptr);
        Build(5);
        world.mSharedPopulationBonusFactor = 0.25f;
        world.mSharedPopulationMalusFactor = 0.1f;
        world.SetGameUnitLimit(100 * 4);
        // Build set the count before this limit was known, so the share is worked out anew: 400
        // over 4 players is 100.
        world.UpdatePlayers(false);
        ASSERT_EQ(world.GetUnitLimitPerPlayer(), 100u);
        // Kind 4 is the power that makes a player a holder.
        for (uint32_t h : c.holders) P(h).mActivePowerKinds.push_back(4);
        for (auto [a, b] : c.alliances) Ally(a, b);
        world.ApplyUnitLimitBonuses();
        for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(P(i).mUnitLimitBonus, c.expected[i - 1]) << "player " << i;
        // A new player count recomputes the same shares from zero.
        world.SetPlayerCount(5);
        for (uint32_t i = 1; i <= 4; ++i) EXPECT_EQ(P(i).mUnitLimitBonus, c.expected[i - 1]) << "player " << i;
    }
}

TEST_F(AllianceWorld, RemoveThenApplyLeavesBonusesUnchangedOverRandomStances)
{
    Build(7);
    world.mSharedPopulationBonusFactor = 0.3f;
    world.mSharedPopulationMalusFactor = 0.2f;
    // With 77 per player the factors give 23.1 and 15.4, so a remove that rounded differently from
    // its apply would leave a remainder.
    world.SetGameUnitLimit(6 * 77);
    world.UpdatePlayers(false);
    ASSERT_EQ(world.GetUnitLimitPerPlayer(), 77u);
    // The fixed seed makes every run take the same rounds.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Both lie in 1 to 6, which leaves nature out, and they may be the same player.
        const uint32_t a = 1 + rng() % 6, b = 1 + rng() % 6;
        // The remove must come before powers or stances change, as it has to undo what was applied
        // under the old ones.
        world.RemoveUnitLimitBonuses();
        // Nothing else moves the bonuses here: a remove takes them to 0.
        for (uint32_t i = 1; i < 7; ++i) ASSERT_EQ(P(i).mUnitLimitBonus, 0) << "round " << round;
        // Every fifth round the player becomes a holder or stops being one, so the holders change
        // between remove and apply as well as the stances.
        if (round % 5 == 0) P(a).mActivePowerKinds.assign(rng() % 2 ? 1 : 0, 4);
        world.SetDiplomaticStance(a, b, static_cast<int32_t>(rng() % 3));
        world.ApplyUnitLimitBonuses();
    }
    // From scratch the bonuses are what the running adjustments made.
    std::vector<int32_t> running;
    for (uint32_t i = 1; i < 7; ++i) running.push_back(P(i).mUnitLimitBonus);
    // Setting the count recomputes the bonuses from zero, which gives a value to hold the running
    // ones against.
    world.SetPlayerCount(7);
    for (uint32_t i = 1; i < 7; ++i) EXPECT_EQ(P(i).mUnitLimitBonus, running[i - 1]);
}

TEST_F(AllianceWorld, DefeatAndLeaving)
{
    Build(4);
    gPlayerServices.mGameTime = [] { return 4321u; };
    world.mGameOptions.mScenarioGame = false;
    world.MarkPlayerDefeated(0);
    EXPECT_TRUE(P(0).IsDefeated());
    EXPECT_EQ(world.mGameOptions.mPlayerOptions[0].mPlayerType, 3u);  // nature touches no options entry

    Ally(1, 2);
    // Makes the removed player the local one, which is what sets mLocalPlayerDefeated below.
    world.mLocalPlayer = 2;
    world.RemovePlayer(2);
    EXPECT_TRUE(P(2).IsDefeated());
    // The options leave nature out: player i has entry i - 1, so player 2 is entry 1.
    EXPECT_EQ(world.mGameOptions.mPlayerOptions[1].mPlayerType, 2u);
    EXPECT_TRUE(P(2).mRevealAll);
    EXPECT_EQ(P(2).mEliminationTime, 4321u);
    EXPECT_EQ(world.mLocalPlayerDefeated.load(), 1);
    // The team of 1 and 2 loses only its removed member and lives on with 1 alone.
    EXPECT_EQ(Teams(), (std::vector<Members>{{1}}));

    EXPECT_EQ(P(2).mFlagsAToD[0], 0) << "a removal alone does not mark the player";
    world.PlayerLeft(3);
    EXPECT_EQ(P(3).mLeftGame, 1);
    EXPECT_EQ(P(3).mFlagsAToD[0], 1) << "left while the game went on";
    EXPECT_TRUE(P(3).IsDefeated());
    // Leaving also takes away the player's number. P still finds it, since it looks up by table
    // index.
    EXPECT_EQ(P(3).GetPlayerNumber(), 0xFFu);
}

TEST_F(AllianceWorld, VictoryOutcomes)
{
    struct Case {
        const char* what;
        bool allowed;
        std::vector<bool> human;          // players 1..3
        std::vector<int32_t> keeping;     // units keeping them in
        std::vector<int32_t> quitBefore;
        std::vector<std::pair<uint32_t, uint32_t>> alliances;
        int calls;  // the test runs once a second
        uint32_t status;
        std::vector<int32_t> quitAfter;
    };
    // As the cases show, a quit state of 1 marks a winner and 2 a loser. Status 0 lets the game go
    // on, 1 ends it with no human left, and 2 ends it with a winner. A human who runs out of units
    // is marked 2 in one call, and the game ends only in the next, hence the two calls of "no
    // human left".
    const Case cases[] = {
        {"undecided", true, {true, true, false}, {5, 5, 5}, {0, 0, 0}, {}, 1, 0, {0, 0, 0}},
        {"last team standing", true, {true, false, false}, {5, 5, 0}, {0, 0, 0}, {{1, 2}}, 1, 2, {1, 1, 2}},
        {"the human just lost", true, {true, false, false}, {0, 5, 5}, {0, 0, 0}, {}, 1, 0, {2, 0, 0}},
        {"no human left", true, {true, false, false}, {0, 5, 5}, {0, 0, 0}, {}, 2, 1, {2, 1, 1}},
        {"no human at all", true, {false, false, false}, {5, 5, 5}, {0, 0, 0}, {}, 1, 1, {1, 1, 1}},
        {"someone already won", true, {false, false, false}, {5, 5, 5}, {1, 0, 0}, {}, 1, 2, {1, 2, 2}},
        {"victory off keeps the lost", false, {true, true, false}, {0, 5, 5}, {0, 0, 0}, {}, 1, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.mTeams.clear();
        for (uint32_t i = 1; i < 17; ++i) world.SetPlayer(i, nullptr);
        Build(4);
        world.mVictoryAllowed = c.allowed ? 1 : 0;
        for (uint32_t i = 1; i <= 3; ++i) {
            P(i).mHuman = c.human[i - 1];
            P(i).mUnitsKeepingInGame = c.keeping[i - 1];
            P(i).SetQuitState(c.quitBefore[i - 1]);
        }
        // Every player starts in a team of its own; the alliances of the case then join them.
        world.BuildDefaultTeams();
        for (auto [a, b] : c.alliances) Ally(a, b);
        uint32_t status = 0;
        // Only the status of the last call counts.
        for (int call = 0; call < c.calls; ++call) status = world.EvaluateVictory();
        EXPECT_EQ(status, c.status);
        for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(P(i).GetQuitState(), c.quitAfter[i - 1]) << "player " << i;
    }
}

// Player 1 only watches two computer players (2 and 3), with no unit of its
// own: it is never removed for want of units, plays on no team, and the
// game ends when one team is left, or when its machine leaves.
TEST_F(AllianceWorld, AnObserverWatchesUntilOneTeamIsLeftOrItsMachineLeaves)
{
    struct Case {
        const char* what;
        std::vector<int32_t> keeping; // units keeping players 1..3 in
        bool observerLeft;
        int calls;
        uint32_t status;
        std::vector<int32_t> quitAfter;
    };
    // The observer has no units in any case, yet stays at 0 while both others play on, even over
    // three calls. When one team wins it ends with 2 like the beaten player. If it left, its own
    // state stays 0 and both computer players get 1.
    const Case cases[] = {
        {"both computer players play on", {0, 5, 5}, false, 3, 0, {0, 0, 0}},
        {"one computer player is beaten", {0, 5, 0}, false, 2, 2, {2, 1, 2}},
        {"the observer's machine left", {0, 5, 5}, true, 1, 1, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.mTeams.clear();
        for (uint32_t i = 1; i < 17; ++i) world.SetPlayer(i, nullptr);
        Build(4);
        world.mVictoryAllowed = 1;
        P(1).mHuman = true;
        // Must be set before the teams are built, or the observer would get one.
        P(1).SetIsObserver(true);
        P(2).mHuman = P(3).mHuman = false;
        for (uint32_t i = 1; i <= 3; ++i) P(i).mUnitsKeepingInGame = c.keeping[i - 1];
        world.BuildDefaultTeams();
        EXPECT_EQ(Teams(), (std::vector<Members>{{2}, {3}}));
        // Even an alliance with it makes no team.
        Ally(1, 2);
        EXPECT_EQ(Teams(), (std::vector<Members>{{2}, {3}}));
        // The alliance is taken back on both sides, so that the victory test sees 1 and 2 as
        // enemies again.
        world.SetDiplomaticStance(1, 2, 1);
        world.SetDiplomaticStance(2, 1, 1);
        if (c.observerLeft) world.PlayerLeft(1);
        uint32_t status = 0;
        for (int call = 0; call < c.calls; ++call) status = world.EvaluateVictory();
        EXPECT_EQ(status, c.status);
        for (uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(P(i).GetQuitState(), c.quitAfter[i - 1]) << "player " << i;
        // Checked only while the game goes on, as a player who has left counts as defeated.
        if (c.status == 0) {
            EXPECT_FALSE(P(1).IsDefeated());
        }
    }
}

} // namespace
