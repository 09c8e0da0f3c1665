// A computer player's game does not depend on which player this machine
// plays: the same game seen from the human's seat and from the computer
// player's seat gives the same checksum at every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPUnitManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"

namespace {

// Ticks of 100 ms.
constexpr uint32_t kTicksPerMinute = 600;

class HeadlessComputerLocalPlayer : public HeadlessComputerGame {
protected:
    // The game's checksums over its first minutes with the local player.
    std::vector<uint32_t> Play(uint32_t seed, int32_t slider, uint32_t local, uint32_t minutes)
    {
        Begin(seed, slider);
        if (HasFatalFailure()) return {};
        gWorld.mLocalPlayer = local;
        std::vector<uint32_t> sums = RunUntil([] { return false; }, minutes * kTicksPerMinute);
        const ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        EXPECT_NE(cp->GetParameters().mInitialTimerSet, 0) << "the computer player thought";
        mThought = cp->GetUnitManager().GetUnitCount(uint32_t(mEnemy->GetCivSpecificUnitClassID(0)));
        End();
        return sums;
    }
    uint32_t mThought = 0;
};

} // namespace

// Easy and hard, each played from the human's seat (1) and from the
// computer player's (2): two minutes of checksums, step by step.
TEST_F(HeadlessComputerLocalPlayer, TheGameIsTheSameWhicheverPlayerThisMachinePlays)
{
    HeadlessDescriptors descriptors(mPath);
    for (const int32_t slider : {2, 9}) {
        SCOPED_TRACE(testing::Message() << "slider " << slider);
        const std::vector<uint32_t> human = Play(4242, slider, 1, 2);
        ASSERT_FALSE(HasFatalFailure());
        const uint32_t citizens = mThought;
        const std::vector<uint32_t> computer = Play(4242, slider, 2, 2);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(human.size(), 2 * kTicksPerMinute);
        ASSERT_EQ(computer.size(), human.size());
        for (size_t i = 0; i < human.size(); ++i)
            ASSERT_EQ(human[i], computer[i]) << "step " << i << " parts";
        EXPECT_EQ(mThought, citizens);
        EXPECT_GT(citizens, 0u) << "the census counts its citizens";
    }
}

namespace {

class HeadlessComputersWatched : public HeadlessComputerGame {
protected:
    // Two computer players watched by an observer (slot 1): the checksums
    // of the game's first minutes with the local player.
    std::vector<uint32_t> Play(uint32_t seed, uint32_t local, uint32_t minutes)
    {
        StartOnRandomMap(seed, TwoComputersAndAnObserverOnContinental());
        if (HasFatalFailure()) return {};
        AdoptStartedGame();
        mScheduler.RebuildPlayerList(gWorld);
        gWorld.mLocalPlayer = local;
        std::vector<uint32_t> sums = RunUntil([] { return false; }, minutes * kTicksPerMinute);
        End();
        return sums;
    }
};

} // namespace

// The observer's seat (1) and each computer player's (2, 3) see one game.
TEST_F(HeadlessComputersWatched, TheGameIsTheSameFromTheObserversSeatAndFromEachComputerPlayers)
{
    HeadlessDescriptors descriptors(mPath);
    const std::vector<uint32_t> observer = Play(4242, 1, 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(observer.size(), 2 * kTicksPerMinute);
    for (const uint32_t local : {2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "local player " << local);
        const std::vector<uint32_t> seen = Play(4242, local, 2);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(seen.size(), observer.size());
        for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], observer[i]) << "step " << i << " parts";
    }
}
