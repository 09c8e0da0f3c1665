// The communications object follows the local player: a game's start gives
// it the local player's index, and a switch to another player gives a
// joining machine that player's slot, and the host an entry of that slot
// for its new local player (a player of no machine changes neither).
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/NEProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/shell/tests/SentOrders.h"

namespace {

// Attaches a communications object to the session's services, takes a two-town game through its
// start or through gWorld.SwitchLocalPlayer, and reads back what that object then holds. The first
// test attaches its object before the game begins, since the start itself must write to it. The
// two others begin the game first, then attach a client or a host, set controlling slots on
// players and switch between the two sides.
class HeadlessLocalPlayer : public HeadlessSampleGame {};

TEST_F(HeadlessLocalPlayer, TheStartGivesTheCommunicationsObjectTheLocalPlayersIndex)
{
    SentOrders communications;
    // Nine is a marker the start has to overwrite; the check that the local index is not 9 keeps a
    // leftover marker from passing as a match.
    communications.SetPlayerNumber(9);
    mSession->GetServices().SetCommunications(&communications);
    const float at[2][2] = {{40.0f, 40.0f}, {100.0f, 100.0f}};
    BeginTwoTowns(7, at);
    // Detached ahead of the assertions, because a failed ASSERT_NE returns at once and the object
    // is a local of this test.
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
        // Zero doubles as "not found", so the enemy must sit at a later index.
        uint32_t enemyIndex = 0;
        for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
            if (gWorld.GetPlayer(i) == mEnemy) enemyIndex = i;
        ASSERT_NE(enemyIndex, 0u);
        const uint32_t playerIndex = gWorld.mLocalPlayer;

        // The rows share one client and depend on their order: the first moves its slot from 2 to
        // 5, and the next two must leave that 5 alone.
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
            // The target is whichever side is not local now, so the rows switch to the enemy, back
            // to the player, then to the enemy again.
            const uint32_t target = gWorld.mLocalPlayer == playerIndex ? enemyIndex : playerIndex;
            gWorld.GetPlayer(target)->SetControllingSlot(c.slot);
            const auto local = static_cast<int8_t>(gWorld.GetPlayer(gWorld.mLocalPlayer)->GetPlayerNumber());
            gWorld.SwitchLocalPlayer(local, local, target, UWideString(), false);
            EXPECT_EQ(gWorld.mLocalPlayer, target);
            EXPECT_EQ(client.GetMySendToSlot(), c.expected);
        }
        mSession->GetServices().SetCommunications(nullptr);
    }
    // The client and its game ended with the inner block, before the protocols are deleted.
    NEDeleteAllProtocols();
}

TEST_F(HeadlessLocalPlayer, ASwitchedPlayersSlotIsTheHostsEntryForItsNewLocalPlayer)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    long activation = -1;
    NEMemoryNetwork network;
    NEMemoryNetwork::CreateProtocol(activation);
    {
        ZVGameOptions options;
        ZVServer host(options, "Harbour");
        mSession->GetServices().SetCommunications(&host);
        uint32_t enemyIndex = 0;
        for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
            if (gWorld.GetPlayer(i) == mEnemy) enemyIndex = i;
        ASSERT_NE(enemyIndex, 0u);
        // Read before any switch, as the value the slot 255 case must preserve.
        const uint8_t before = host.GetSendToSlotForPlayer(static_cast<uint8_t>(enemyIndex));

        // A player of no machine leaves the table as it was.
        const auto local = [] { return static_cast<int8_t>(gWorld.GetPlayer(gWorld.mLocalPlayer)->GetPlayerNumber()); };
        const uint32_t playerIndex = gWorld.mLocalPlayer;
        mEnemy->SetControllingSlot(255);
        gWorld.SwitchLocalPlayer(local(), local(), enemyIndex, UWideString(), false);
        ASSERT_EQ(gWorld.mLocalPlayer, enemyIndex);
        EXPECT_EQ(host.GetSendToSlotForPlayer(static_cast<uint8_t>(enemyIndex)), before);

        // A player of a machine is entered for the new local player.
        gWorld.SwitchLocalPlayer(local(), local(), playerIndex, UWideString(), false);
        // Set while the first player is local, so the switch that follows is the one that meets
        // slot 6.
        mEnemy->SetControllingSlot(6);
        gWorld.SwitchLocalPlayer(local(), local(), enemyIndex, UWideString(), false);
        EXPECT_EQ(host.GetSendToSlotForPlayer(static_cast<uint8_t>(enemyIndex)), 6);
        mSession->GetServices().SetCommunications(nullptr);
    }
    NEDeleteAllProtocols();
}

} // namespace
