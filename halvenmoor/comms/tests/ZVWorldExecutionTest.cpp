// Player and world messages executed against a real world through the two
// execution wrappers, as the simulation's message step runs them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEWire.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Nature and players 1 to 3; player p plays from slot p - 1, player 1 hosts.
class ExecutionWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVMessage::RegisterGameMessages();
        for (uint32_t i = 0; i < 4; ++i) {
            auto* player = new ZVPlayer("p", i);
            player->SetName(UWideString(("player" + std::to_string(i)).c_str()));
            player->SetControllingSlot(static_cast<uint8_t>(i == 1 ? kneSlotHost : i - 1));
            for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
            player->mUnitsKeepingInGame = 5;
            world.SetPlayer(i, player);
        }
        world.SetPlayerCount(4);
        world.mLocalPlayer = 2;
        execution.mString = [](long id, UWideString& text) {
            text = UWideString(("<" + std::to_string(id) + " %s %s>").c_str());
            return true;
        };
        execution.mShowChatLine = [this](const UWideString& text, const GEColor&, float) {
            lines.emplace_back(static_cast<const char*>(text));
        };
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); }
    // Sends from player `from`'s machine and runs it as every machine does.
    bool Run(ZVMessage& message, uint32_t from)
    {
        message.SetOriginatingSlot(static_cast<uint8_t>(from == 1 ? kneSlotHost : from - 1));
        return ZVMessage::IsSelectionType(message.GetType()) ? ZVMessage::ExecuteSelectionMessage(message, execution)
                                                             : ZVMessage::ExecuteGameMessage(message, execution);
    }
    int32_t TotalFood() const
    {
        int32_t total = 0;
        for (uint32_t i = 1; i < 4; ++i) {
            const auto* p = static_cast<const ZVPlayer*>(world.GetPlayer(i));
            total += p->GetResource(2) + p->mHeldTribute[2];
        }
        return total;
    }

    struct World : ZVWorld {
        ~World() override { Clear(); }
    } world;
    ZVSelectionSequence sequence;
    ZVWorldExecution execution{world, sequence};
    std::vector<std::string> lines;
};

TEST_F(ExecutionWorld, TributeMovesOnlyWhatWasSetAside)
{
    P(2).SetResource(2, 300);
    const int32_t before = TotalFood();
    // The tribute screen sets 100 food aside, then a tribute of 150 is paid.
    ZVMAddRemoveResources setAside(100, 2, 2, 0);
    EXPECT_TRUE(Run(setAside, 2));
    EXPECT_EQ(P(2).GetResource(2), 200);
    EXPECT_EQ(P(2).mHeldTribute[2], 100);
    ZVMPayTribute tribute;
    tribute.mResource2 = 150;
    tribute.mRecipient = 3;
    EXPECT_TRUE(Run(tribute, 2));
    EXPECT_EQ(P(3).GetResource(2), 100);
    EXPECT_EQ(P(2).mHeldTribute[2], 0);
    EXPECT_EQ(P(2).mStatistics.GetStatistic(kzvStatTributeSent), 100u);
    EXPECT_EQ(P(3).mStatistics.GetStatistic(kzvStatTributeReceived), 100u);
    // The tallies a scenario's conditions read: paid by the sender, received
    // by the recipient, in food's column.
    EXPECT_EQ(P(2).mMatchTable[0][0], 100u);
    EXPECT_EQ(P(3).mMatchTable[1][0], 100u);
    EXPECT_EQ(P(2).mMatchTable[1][0], 0u);
    EXPECT_EQ(TotalFood(), before);
    // Nothing is left to give back.
    ZVMAddRemoveResources giveBack(50, 2, 2, 1);
    EXPECT_TRUE(Run(giveBack, 2));
    EXPECT_EQ(P(2).GetResource(2), 200);
    EXPECT_EQ(TotalFood(), before);
    // The local player (2) sent it: one line in the sender's words.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "<31602 player2 player3>100 <30116 %s %s> ");
}

// The tribute screen sets aside each amount's cost (rate 0.4: 100 costs
// 140); a paid tribute spends the fee with it, and two tributes paid from
// one set-aside each take their own share.
TEST_F(ExecutionWorld, ATributeSpendsItsFeeAndLeavesNothingSetAside)
{
    struct Case {
        const char* what;
        uint32_t setAside;
        std::vector<uint32_t> tributes; // 100 food each to players 3, 1, ...
        int32_t stock, held;           // the payer's after
    };
    const Case cases[] = {
        {"one tribute and its fee", 140, {100}, 860, 0},
        {"two tributes from one set-aside", 280, {100, 100}, 720, 0},
        {"less set aside than the fee", 100, {100}, 900, 0},
        {"a fee beyond what is left stays within it", 120, {100}, 880, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t i = 1; i < 4; ++i) {
            P(i).SetResource(2, 1000);
            P(i).mHeldTribute[2] = 0;
        }
        P(2).mValues.mRateD = 0.4f;
        ZVMAddRemoveResources setAside(c.setAside, 2, 2, 0);
        ASSERT_TRUE(Run(setAside, 2));
        const uint8_t recipients[] = {3, 1};
        int32_t given = 0;
        for (size_t i = 0; i < c.tributes.size(); ++i) {
            ZVMPayTribute tribute;
            tribute.mResource2 = c.tributes[i];
            tribute.mRecipient = recipients[i];
            EXPECT_TRUE(Run(tribute, 2));
            given += P(recipients[i]).GetResource(2) - 1000;
        }
        EXPECT_EQ(P(2).GetResource(2), c.stock);
        EXPECT_EQ(P(2).mHeldTribute[2], c.held);
        EXPECT_EQ(given, std::min<int32_t>(int32_t(c.setAside), int32_t(100 * c.tributes.size())));
    }
}

TEST_F(ExecutionWorld, ResourceChangesWithinWhatIsHeld)
{
    struct Case {
        const char* what;
        uint32_t amount;
        bool add;
        int32_t stock, held;  // after
    };
    const Case cases[] = {
        {"more than the stock does nothing", 301, false, 300, 0},
        {"zero does nothing", 0, false, 300, 0},
        {"the whole stock", 300, false, 0, 300},
        {"giving back more than is held returns what is held", 1000, true, 300, 0},
    };
    P(1).SetResource(4, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVMAddRemoveResources change(c.amount, 1, 4, c.add ? 1 : 0);
        Run(change, 1);
        EXPECT_EQ(P(1).GetResource(4), c.stock);
        EXPECT_EQ(P(1).mHeldTribute[4], c.held);
    }
}

TEST_F(ExecutionWorld, StancesFormTeamsAndResigningRemovesOnce)
{
    ZVMSetDiplomaticStance ally(3, 0);
    EXPECT_TRUE(Run(ally, 2));
    EXPECT_TRUE(world.mTeams.empty());
    ZVMSetDiplomaticStance answer(2, 0);
    EXPECT_TRUE(Run(answer, 3));
    ASSERT_EQ(world.mTeams.size(), 1u);
    EXPECT_EQ(lines.back(), "<31601 player3 <29513 %s %s>>");

    ZVMResign resign;
    EXPECT_TRUE(Run(resign, 3));
    EXPECT_TRUE(P(3).IsDefeated());
    EXPECT_EQ(P(3).GetQuitState(), 2);
    EXPECT_TRUE(world.mTeams.empty() || world.mTeams.front().GetMemberCount() == 1);
    const size_t shown = lines.size();
    P(3).SetQuitState(0);
    ZVMResign again;
    Run(again, 3);
    EXPECT_EQ(P(3).GetQuitState(), 0);  // already out: nothing happens
    EXPECT_EQ(lines.size(), shown);
}

TEST_F(ExecutionWorld, SpeedAndCheatsFollowTheOptions)
{
    world.mGameOptions.mLockSpeed = true;
    ZVMGameSpeed locked(2.0f);
    EXPECT_FALSE(Run(locked, 1));
    EXPECT_FLOAT_EQ(world.GetGameSpeed(), 1.0f);
    world.mGameOptions.mLockSpeed = false;
    int applied = 0;
    execution.mApplyGameSpeed = [&] { ++applied; };
    ZVMGameSpeed faster(2.0f);
    EXPECT_TRUE(Run(faster, 1));
    EXPECT_FLOAT_EQ(world.GetGameSpeed(), 2.0f);
    EXPECT_EQ(applied, 1);

    ZVMToggleCollisionDetection tuning;
    tuning.mValueA = 500;
    tuning.mValueB = -1;
    Run(tuning, 1);
    EXPECT_EQ(world.mTuningInterval, 500u);
    ZVMToggleCollisionDetection mode;
    mode.mValueB = -1;
    const uint32_t before = world.mCollisionDetectionMode;
    Run(mode, 1);
    EXPECT_EQ(world.mCollisionDetectionMode, (before + 1) % 16);
}

TEST_F(ExecutionWorld, ASenderWithoutAPlayerRunsNothing)
{
    P(2).SetResource(2, 300);
    ZVMAddRemoveResources change(100, 2, 2, 0);
    change.SetOriginatingSlot(9);  // no player plays from slot 9
    EXPECT_FALSE(ZVMessage::ExecuteGameMessage(change, execution));
    EXPECT_EQ(P(2).GetResource(2), 300);
}

TEST_F(ExecutionWorld, TheSimulationsMessageStepRunsThroughTheExecution)
{
    P(2).SetResource(2, 300);
    ZVWorldPhysicsServices services(world);
    ZVMAddRemoveResources change(100, 2, 2, 0);
    change.SetOriginatingSlot(1);
    services.ExecuteMessage(change);  // no execution given yet: nothing runs
    EXPECT_EQ(P(2).GetResource(2), 300);
    services.SetMessageExecution(&execution);
    services.ExecuteMessage(change);
    EXPECT_EQ(P(2).GetResource(2), 200);
    EXPECT_EQ(P(2).mHeldTribute[2], 100);
}

// A player's removal in the tick goes to the removal step with its four
// values, with or without a message execution; unset, nothing happens.
TEST_F(ExecutionWorld, ARemovalInTheTickReachesTheRemovalStep)
{
    ZVWorldPhysicsServices services(world);
    NEMRemovePlayer removal(3, true, false, true);
    services.ExecuteMessage(removal);
    std::vector<std::vector<int>> seen;
    services.mPlayerRemoved = [&](uint8_t p, bool unregistered, bool outOfSync, bool left) {
        seen.push_back({p, unregistered, outOfSync, left});
    };
    services.ExecuteMessage(removal);
    services.SetMessageExecution(&execution);
    NEMRemovePlayer host(254, false, true, false);
    services.ExecuteMessage(host);
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{3, 1, 0, 1}, {254, 0, 1, 0}}));
}

TEST(FormatText, ArgumentsFillOnlyPercentS)
{
    EXPECT_EQ(std::string(ZVFormatText("%s gave %s %d%%", {"a", "b"})), "a gave b %d%%");
    EXPECT_EQ(std::string(ZVFormatText("%s and %s", {"only"})), "only and %s");
    EXPECT_EQ(std::string(ZVFormatText("%s", {"%s%n"})), "%s%n");
}

} // namespace

namespace {

// A cheat message reaches the program's cheat table through the execution's
// runner, for the sending player and with its argument, only while the game
// allows cheats and only for cheats 1 to 31; without a runner it does
// nothing.
TEST_F(ExecutionWorld, ACheatRunsThroughTheRunnerForItsSenderWhileCheatsAreOn)
{
    world.mGameOptions.mCheatCodes = true;
    world.mCheatCodesAllowed = 1;
    ZVMCheatCode unheard(2u, 12345u);
    Run(unheard, 3); // no runner: nothing to reach, nothing breaks

    struct Call {
        uint32_t cheat, player, argument;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    execution.mRunCheat = [&calls](uint32_t cheat, uint32_t player, uint32_t argument) {
        calls.push_back({cheat, player, argument});
    };
    struct Case {
        const char* what;
        bool optionOn, allowed;
        uint32_t cheat, argument, from;
        bool runs;
    };
    const Case cases[] = {
        {"cheats on", true, true, 2, 12345, 3, true},
        {"from the host", true, true, 5, 0, 1, true},
        {"the last cheat", true, true, 31, 4, 2, true},
        {"the option off", false, true, 2, 12345, 3, false},
        {"the game not allowing them", true, false, 2, 12345, 3, false},
        {"cheat 0", true, true, 0, 0, 3, false},
        {"past the last cheat", true, true, 32, 0, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        world.mGameOptions.mCheatCodes = c.optionOn;
        world.mCheatCodesAllowed = c.allowed ? 1 : 0;
        ZVMCheatCode cheat(c.cheat, c.argument);
        Run(cheat, c.from);
        if (c.runs)
            EXPECT_EQ(calls, (std::vector<Call>{{c.cheat, c.from, c.argument}}));
        else
            EXPECT_TRUE(calls.empty());
    }
}

} // namespace
