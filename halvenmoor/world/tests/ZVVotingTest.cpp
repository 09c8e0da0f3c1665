/*
 * Checks that a voting record takes one proposal at a time and starts each accepted one with
 * cleared counts.
 */
#include <gtest/gtest.h>

#include "halvenmoor/world/ZVVoting.h"

TEST(ZVVoting, SecondProposalWhileOpenIsRefusedAndLeavesTheFirstUntouched)
{
    ZVVoting voting;
    EXPECT_EQ(voting.Propose(7, 15), 0);
    voting.mFirstCount = 3;
    voting.mSecondCount = 4;
    EXPECT_EQ(voting.Propose(9, 20), 1);
    EXPECT_EQ(voting.mEdict, 7);
    EXPECT_EQ(voting.mProposalValue, 15);
    EXPECT_EQ(voting.mFirstCount, 3);
    EXPECT_EQ(voting.mSecondCount, 4);
}

TEST(ZVVoting, EdictZeroIsAcceptedButLeavesTheRecordClosed)
{
    ZVVoting voting;
    voting.mFirstCount = 5;
    // An edict of 0 also means that nothing is open, so the counts are cleared but the next
    // proposal is still accepted.
    EXPECT_EQ(voting.Propose(0, 15), 0);
    EXPECT_EQ(voting.mEdict, 0);
    EXPECT_EQ(voting.mFirstCount, 0);
    EXPECT_EQ(voting.Propose(4, 2), 0);
    EXPECT_EQ(voting.mEdict, 4);
    EXPECT_EQ(voting.mProposalValue, 2);
}
