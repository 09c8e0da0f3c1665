// Team member lists: adding, merging, copying without a player and the
// two-member test, as the world's team rebuilding relies on them.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/world/ZVTeam.h"

namespace {

using Members = std::vector<uint32_t>;

// New members go to the end and nothing is sorted. Merging {3, 1, 5} into {1, 2} skips the 1 and
// appends 3, then 5. Naming one player twice in the two-player constructor gives a single member.
TEST(TeamMembershipTest, AddingAndMergingKeepJoinOrderWithoutDuplicates)
{
    ZVTeam team(Members{1, 2});
    team.AddMember(3);
    EXPECT_EQ(team.GetMembers(), (Members{1, 2, 3}));
    team.AddMember(2);
    EXPECT_EQ(team.GetMembers(), (Members{1, 2, 3}));
    EXPECT_EQ(ZVTeam(4, 4).GetMembers(), (Members{4}));

    struct Case {
        Members into, other, result;
    } const cases[] = {
        {{1, 2}, {3, 1, 5}, {1, 2, 3, 5}},
        {{1, 2}, {}, {1, 2}},
        {{}, {3, 1, 5}, {3, 1, 5}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        ZVTeam into(c.into);
        into.MergeTeam(ZVTeam(c.other));
        EXPECT_EQ(into.GetMembers(), c.result);
    }
    ZVTeam self(Members{3, 1, 5});
    // Here the list being read is also the one being extended, so the merge must cope with its
    // argument being the team itself.
    self.MergeTeam(self);
    EXPECT_EQ(self.GetMembers(), (Members{3, 1, 5}));
}

TEST(TeamMembershipTest, MembersExceptCopiesAndLeavesTheTeam)
{
    const ZVTeam team(Members{1, 2, 3});
    // The four nines show that the output is replaced, not appended to, even when it was longer
    // than the result.
    Members out{9, 9, 9, 9};
    team.GetMembersExcept(2, out);
    EXPECT_EQ(out, (Members{1, 3}));
    team.GetMembersExcept(7, out);
    EXPECT_EQ(out, (Members{1, 2, 3}));
    EXPECT_EQ(team.GetMembers(), (Members{1, 2, 3}));
    // Only the first occurrence goes (a list copied in may hold repeats).
    ZVTeam(Members{2, 1, 2}).GetMembersExcept(2, out);
    EXPECT_EQ(out, (Members{1, 2}));
}

TEST(TeamMembershipTest, BothMembersNeedsEachPlayerInTheTeam)
{
    const ZVTeam team(Members{1, 2});
    EXPECT_TRUE(team.AreBothMembers(2, 2));
    EXPECT_TRUE(team.AreBothMembers(1, 2));
    EXPECT_FALSE(team.AreBothMembers(2, 9));
    EXPECT_FALSE(team.AreBothMembers(9, 2));
    // Two equal numbers are not enough: each must be found in the list, and an empty team has
    // nobody, not even player 0.
    EXPECT_FALSE(ZVTeam().AreBothMembers(0, 0));
}

} // namespace
