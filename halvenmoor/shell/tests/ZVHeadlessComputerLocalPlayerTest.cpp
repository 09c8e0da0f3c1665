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
