/*
 * Checks team membership, its saved form and the wonder victory that hangs on a team. The plain
 * tests need only a team and a byte file. The others use a fixture that puts three stub players
 * into the global world, fills the table holding the countdown, and answers the wonder source's
 * questions from its own map and clock. A test sets the wonders, the clock and the number needed,
 * then asks the team's condition who leads and how much time is left.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "corvane/graphics/tests/GETestFile.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVTeam.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kCountdownSeconds = 600;

class StubPlayer : public RTSPlayer {
public:
    uint32_t RecountPopulation() override { return 0; }
    bool IsTakingPart() override { return true; }
    void OnUnitRemoved(RTSUnit&) override {}
    long LoadUnit(uint32_t, uint32_t, FSFile&) override { return 0; }
    void OnUnitsRemoved() override {}
    void OnUnitRemoving(RTSUnit&) override {}
    long SaveUnit(RTSUnit&, uint32_t, uint32_t, FSFile&) override { return 0; }
};

// Three players in the world, a countdown of 600 s, wonders by player.
class TeamTest : public ::testing::Test {
protected:
    // Only entry 34 holds the 600 seconds and the others hold 1, so a countdown read from a wrong
    // entry would come out as a different number.
    void SetUp() override
    {
        std::vector<ZVTableRecord> entries;
        for (int i = 0; i < 40; ++i) {
            ZVTableRecord record(ZVFindTableInfo(15)->mLayout);
            record.SetInt(20, i == 34 ? kCountdownSeconds : 1);
            entries.push_back(record);
        }
        ZVGetTable(15)->Assign(entries);
        for (uint32_t i = 0; i < 3; ++i) gWorld.SetPlayer(i, new StubPlayer());
        // Both functions capture the fixture, so a test can change mWonders and mNow at any time
        // and the next query sees it. A player without an entry gets an empty list.
        gWonderSource.mStartTimes = [this](uint32_t player, std::vector<uint32_t>& times) { times = mWonders[player]; };
        gWonderSource.mNow = [this] { return mNow; };
    }
    void TearDown() override
    {
        for (uint32_t i = 0; i < 3; ++i) gWorld.SetPlayer(i, nullptr);
        gWorld.mWondersForVictory = 0;
        gWorld.mCinematicMode = 0;
        // The old functions point into this fixture and must be replaced before it is destroyed.
        gWonderSource = ZVWonderSource();
        ZVClearAllTables();
    }
    std::map<uint32_t, std::vector<uint32_t>> mWonders;
    uint32_t mNow = 0;
};

// The cast is unchecked: the team must have a condition, and it must be a ZVVCWonder.
ZVVCWonder& Condition(ZVTeam& team) { return *static_cast<ZVVCWonder*>(team.GetVictoryCondition()); }

}  // namespace

TEST(ZVTeam, MembersMergeSplitAndTest)
{
    ZVTeam team(2, 5);
    team.AddMember(5);
    EXPECT_EQ(team.GetMembers(), (std::vector<uint32_t>{2, 5}));
    ZVTeam other(std::vector<uint32_t>{7, 2, 9});
    // The 2 is already a member and is skipped; 7 and 9 are appended in their order.
    team.AddMembers(other);
    EXPECT_EQ(team.GetMembers(), (std::vector<uint32_t>{2, 5, 7, 9}));
    // The 99 shows that GetOtherMembers replaces what the list held before.
    std::vector<uint32_t> rest{99};
    team.GetOtherMembers(5, rest);
    EXPECT_EQ(rest, (std::vector<uint32_t>{2, 7, 9}));
    EXPECT_EQ(team.GetMemberCount(), 4u);
    EXPECT_TRUE(team.ContainsBoth(9, 2));
    EXPECT_TRUE(team.ContainsBoth(7, 7));
    EXPECT_FALSE(team.ContainsBoth(2, 3));

    // A copy has a condition of its own that points at the copy.
    ZVTeam copy(team);
    EXPECT_NE(copy.GetVictoryCondition(), team.GetVictoryCondition());
    EXPECT_EQ(Condition(copy).mTeam, &copy);
}

TEST(ZVTeam, SaveAndLoad)
{
    // The members are out of order on purpose: they are stored as given, not sorted.
    ZVTeam team(std::vector<uint32_t>{3, 1, 16});
    GETestFile file;
    ASSERT_EQ(team.Save(1, 2, file), 0);
    EXPECT_EQ(file.mBytes, (std::vector<unsigned char>{3, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0}));
    ZVTeam loaded(4, 4);
    GETestFile in;
    in.mBytes = file.mBytes;
    ASSERT_EQ(loaded.Load(1, 2, in), 0);
    EXPECT_EQ(loaded.GetMembers(), team.GetMembers());

    GETestFile empty;
    // A count of zero is a valid record. It empties the team, and the condition still points at
    // its own team.
    empty.mBytes = {0, 0, 0, 0};
    ASSERT_EQ(loaded.Load(1, 2, empty), 0);
    EXPECT_EQ(loaded.GetMemberCount(), 0u);
    EXPECT_EQ(Condition(loaded).mTeam, &loaded);

    // A count larger than the player table is refused and changes nothing.
    ZVTeam kept(1, 2);
    GETestFile hostile;
    // The bytes end right after the count, yet the result is the damaged record code.
    hostile.mBytes = {0xff, 0xff, 0xff, 0x7f};
    EXPECT_EQ(kept.Load(1, 2, hostile), kzvTeamRecordDamaged);
    EXPECT_EQ(kept.GetMembers(), (std::vector<uint32_t>{1, 2}));
    // A short file fails its read.
    GETestFile truncated;
    truncated.mBytes = {2, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_NE(kept.Load(1, 2, truncated), 0);
}

TEST_F(TeamTest, NoWonderVictoryWhenTheOptionIsZero)
{
    ZVTeam team(0, 1);
    mWonders[0] = {0, 0, 0};
    // The clock is far past 600,000 ms, so only the zero option keeps this team from winning.
    mNow = 10000000;
    gWorld.mWondersForVictory = 0;
    EXPECT_FALSE(Condition(team).HasEnoughWonders());
    // The 77 shows that the countdown is set to 0 even when no player is returned.
    uint32_t left = 77;
    EXPECT_EQ(Condition(team).GetWonderCountdown(left), nullptr);
    EXPECT_EQ(left, 0u);
    EXPECT_FALSE(team.HasWon());
}

TEST_F(TeamTest, CountdownTakesTheNeededEntryInTimeThenPlayerOrder)
{
    ZVTeam team(std::vector<uint32_t>{2, 1});
    gWorld.mWondersForVictory = 3;
    // Player 2's fourth wonder (time 1) is beyond the need and not counted.
    mWonders[2] = {5000, 9000, 20000, 1};
    mWonders[1] = {9000};
    mNow = 9000;
    uint32_t left = 0;
    // Sorted: (2, 5000), (1, 9000), (2, 9000): the third is player 2's.
    EXPECT_EQ(Condition(team).GetWonderCountdown(left), gWorld.GetPlayer(2));
    EXPECT_EQ(left, uint32_t(kCountdownSeconds));
    // With two needed, player 2 lists 5000 and 9000 and player 1 lists 9000. The second entry is a
    // tie at 9000, which the lower player number wins.
    gWorld.mWondersForVictory = 2;
    EXPECT_EQ(Condition(team).GetWonderCountdown(left), gWorld.GetPlayer(1));
    // Every wonder counts toward the need, even those left out of the list.
    gWorld.mWondersForVictory = 5;
    EXPECT_TRUE(Condition(team).HasEnoughWonders());
    gWorld.mWondersForVictory = 6;
    EXPECT_FALSE(Condition(team).HasEnoughWonders());
}

TEST_F(TeamTest, CountdownTruncatesAndCinematicHoldsTheVictory)
{
    ZVTeam team(0, 1);
    gWorld.mWondersForVictory = 1;
    mWonders[1] = {1000};
    struct Case {
        uint32_t since;
        uint32_t left;
        bool won;
    };
    // Elapsed time is cut to whole seconds: 599,999 ms count as 599, which leaves 1 and no
    // victory. At 600,000 ms nothing is left and the team wins, and at five times that the result
    // stays 0 instead of wrapping below zero.
    const Case cases[] = {{kCountdownSeconds * 1000 - 1, 1, false}, {kCountdownSeconds * 1000, 0, true},
                          {kCountdownSeconds * 5000, 0, true}, {0, uint32_t(kCountdownSeconds), false}};
    for (const Case& c : cases) {
        mNow = 1000 + c.since;
        uint32_t left = 99;
        EXPECT_EQ(Condition(team).GetWonderCountdown(left), gWorld.GetPlayer(1));
        EXPECT_EQ(left, c.left) << c.since;
        EXPECT_EQ(team.HasWon(), c.won) << c.since;
    }
    mNow = 1000 + kCountdownSeconds * 1000;
    // The countdown has run out here, so the cinematic mode alone withholds the victory, and it
    // returns once the mode ends.
    gWorld.mCinematicMode = 1;
    EXPECT_FALSE(team.HasWon());
    gWorld.mCinematicMode = 0;
    EXPECT_TRUE(team.HasWon());
}
