// The communications object follows the local player: a game's start gives
// it the local player's index, and a switch to another player gives a
// joining machine that player's slot (a player of no machine changes it
// not).
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/NEProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/shell/tests/SentOrders.h"

namespace {

class HeadlessLocalPlayer : public HeadlessSampleGame {};

TEST_F(HeadlessLocalPlayer, TheStartGivesTheCommunicationsObjectTheLocalPlayersIndex)
{
    SentOrders communications;
    communications.SetPlayerNumber(9);
    mSession->GetServices().SetCommunications(&communications);
    const float at[2][2] = {{40.0f, 40.0f}, {100.0f, 100.0f}};
    BeginTwoTowns(7, at);
    mSession->GetServices().SetCommunications(nullptr);
    ASSERT_NE(gWorld.mLocalPlayer, 9u);
    EXPECT_EQ(communications.GetPlayerNumber(), gWorld.mLocalPlayer);
}

TEST_F(HeadlessLocalPlayer, ASwitchedPlayersSlotBecomesTheJoiningMachinesSlot)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    long activation = -1;
    NEMemoryNetwork network;
    NEMemoryNetwork::CreateProtocol(activation);
    {
        ZVClientGame game;
        ZVClient client(game);
        client.SetMySendToSlot(2);
        mSession->GetServices().SetCommunications(&client);
        uint32_t enemyIndex = 0;
        for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
            if (gWorld.GetPlayer(i) == mEnemy) enemyIndex = i;
        ASSERT_NE(enemyIndex, 0u);
        const uint32_t playerIndex = gWorld.mLocalPlayer;

        struct Case {
            const char* what;
            uint8_t slot;
            uint8_t expected;
        } cases[] = {
            {"a player of another machine", 5, 5},
            {"a player of no machine", 255, 5},
            {"the host's player", 254, 5},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const uint32_t target = gWorld.mLocalPlayer == playerIndex ? enemyIndex : playerIndex;
            gWorld.GetPlayer(target)->SetControllingSlot(c.slot);
            const auto local = static_cast<int8_t>(gWorld.GetPlayer(gWorld.mLocalPlayer)->GetPlayerNumber());
            gWorld.SwitchLocalPlayer(local, local, target, UWideString(), false);
            EXPECT_EQ(gWorld.mLocalPlayer, target);
            EXPECT_EQ(client.GetMySendToSlot(), c.expected);
        }
        mSession->GetServices().SetCommunications(nullptr);
    }
    NEDeleteAllProtocols();
}

} // namespace
