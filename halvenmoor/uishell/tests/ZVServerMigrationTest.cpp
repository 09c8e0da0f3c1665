// The host-migration action over the program's communications object: it
// acts only for a client; when nobody is left to host, the player is told
// that the game cannot go on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/uishell/ZVNetworkSession.h"
#include "halvenmoor/uishell/ZVServerMigration.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVUserInterface* gUserInterface;

namespace {

struct World : ZVWorld {
    ~World() override { Clear(); }
};

class ServerMigrationAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        mWorld.SetPlayer(0, new ZVPlayer("World", 0));
        const char* names[3] = {"Host", "Cora", "Ann"};
        for (uint32_t i = 1; i <= 3; ++i) {
            auto* player = new ZVPlayer(names[i - 1], i);
            player->SetHuman(i != 2);
            player->SetControllingSlot(i == 1 ? 254 : i == 3 ? 5 : 255);
            mWorld.SetPlayer(i, player);
        }
        mWorld.SetPlayerCount(4);
        ZVServerMigrationHooks& hooks = ZVGetServerMigrationHooks();
        hooks.world = [this] { return &mWorld; };
        hooks.localPlayer = [] { return 3u; };
        hooks.steps.systemLine = [this](long id, const UWideString& argument) {
            mLines.push_back(id);
            mArguments.push_back(static_cast<const char*>(argument));
        };
        hooks.steps.makeHost = [this](uint32_t, uint32_t) -> ZVServer* {
            ++mHostsMade;
            return nullptr;
        };
    }
    void TearDown() override
    {
        ZVGetCommunications().mObject = nullptr;
        ZVGetServerMigrationHooks() = ZVServerMigrationHooks();
        NEDeleteAllProtocols();
    }

    NEMemoryNetwork mNetwork;
    World mWorld;
    ZVClientGame mGame;
    std::vector<long> mLines;
    std::vector<std::string> mArguments;
    int mHostsMade = 0;
};

TEST_F(ServerMigrationAction, WithoutAClientNothingHappens)
{
    ZVAServerMigration action(1);
    EXPECT_EQ(action.Execute(), 0);
    EXPECT_TRUE(mLines.empty());
    EXPECT_EQ(mWorld.GetPlayer(1)->GetControllingSlot(), 254);
}

TEST_F(ServerMigrationAction, AClientPicksTheHostAndTellsWhenItCannotGoOn)
{
    ZVClient client(mGame);
    ZVGetCommunications().mObject = &client;
    ZVAServerMigration action(1);
    // This machine's player is the one left: it hosts (the host here could
    // not start, and the player is told).
    EXPECT_EQ(action.Execute(), 2);
    EXPECT_EQ(mHostsMade, 1);
    EXPECT_EQ(mWorld.GetPlayer(3)->GetControllingSlot(), 254);
    EXPECT_EQ(mLines, (std::vector<long>{30608, 30610, 10088}));
    // Nobody left to host.
    mLines.clear();
    mWorld.GetPlayer(3)->SetControllingSlot(255);
    mWorld.GetPlayer(1)->SetControllingSlot(254);
    ZVAServerMigration again(1);
    EXPECT_EQ(again.Execute(), 1);
    EXPECT_EQ(mLines, (std::vector<long>{10088}));
}

// The new host's game is nowhere to be found: it counts as gone at once,
// this machine is told that it left, and the next human still in the game
// (here this machine's own) hosts.
TEST_F(ServerMigrationAction, ANewHostThatCannotBeReachedIsPassedOverAtOnce)
{
    auto* cora = mWorld.GetPlayer(2);
    static_cast<ZVPlayer*>(cora)->SetHuman(true);
    cora->SetControllingSlot(4);
    std::vector<uint32_t> triedToReach;
    ZVGetServerMigrationHooks().steps.connect = [&](ZVClient&, const ZVMigrationElection& election, uint32_t) {
        triedToReach.push_back(election.mNewHost);
        return 1L;
    };
    ZVClient client(mGame);
    ZVGetCommunications().mObject = &client;
    ZVAServerMigration action(1);
    // (The host made here could not start.)
    EXPECT_EQ(action.Execute(), 2);
    EXPECT_EQ(triedToReach, (std::vector<uint32_t>{2}));
    EXPECT_EQ(mHostsMade, 1);
    EXPECT_EQ(mLines, (std::vector<long>{30608, 30611, 30608, 30610, 10088}));
    EXPECT_EQ(mArguments, (std::vector<std::string>{"Host", "Cora", "Cora", "", ""}));
    EXPECT_EQ(mWorld.GetPlayer(1)->GetControllingSlot(), 255);
    EXPECT_EQ(mWorld.GetPlayer(2)->GetControllingSlot(), 255);
    EXPECT_EQ(mWorld.GetPlayer(3)->GetControllingSlot(), 254);
}

// The search for the new host's game takes one step in each pass of the
// interface: every pass draws its frame and answers its input, one step of
// the search apiece, until the search ends the way the blocking one did.
TEST_F(ServerMigrationAction, TheInterfaceTurnsWhileTheNewHostsGameIsLookedFor)
{
    auto* cora = mWorld.GetPlayer(2);
    static_cast<ZVPlayer*>(cora)->SetHuman(true);
    cora->SetControllingSlot(4);
    struct Case {
        const char* name;
        long answer;           // the search's answer after its steps
        uint32_t steps;        // steps that go on before it
        long result;           // the migration's
        bool reconnecting;     // the client asks the new host to take it back
        std::vector<long> lines;
    };
    const Case cases[] = {
        {"found", 0, 5, 0, true, {30608, 30611}},
        // Given up: the next human still in the game (this machine's) hosts.
        {"not found", 1, 3, 2, false, {30608, 30611, 30608, 30610, 10088}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLines.clear();
        mWorld.GetPlayer(1)->SetControllingSlot(254);
        mWorld.GetPlayer(2)->SetControllingSlot(4);
        mWorld.GetPlayer(3)->SetControllingSlot(5);
        ZVUserInterface ui;
        gUserInterface = &ui;
        uint32_t frames = 0, answered = 0;
        std::vector<uint32_t> stepsSeen;
        ui.GetServices().updateForms = [&] { ++frames; };
        constexpr uint32_t kInput = 1078;
        ui.RegisterHandler(kInput, [&](ZVUserInterface&, const ZVUIMessage&) { ++answered; });
        ZVGetServerMigrationHooks().steps.connect = [&](ZVClient&, const ZVMigrationElection& election, uint32_t step) {
            EXPECT_EQ(election.mNewHost, 2u);
            stepsSeen.push_back(step);
            return step < c.steps ? kzvSearchGoesOn : c.answer;
        };
        ZVClient client(mGame);
        ZVGetCommunications().mObject = &client;
        ZVQueueServerMigration(true);
        for (uint32_t pass = 1; pass <= c.steps + 3; ++pass) {
            ui.Post(kInput, 0, 0);
            ui.RunCycle();
            EXPECT_EQ(frames, pass);
            EXPECT_EQ(answered, pass);
            // One step a pass, until the search is over.
            EXPECT_EQ(stepsSeen.size(), std::min(pass, c.steps + 1));
        }
        for (uint32_t i = 0; i < stepsSeen.size(); ++i) EXPECT_EQ(stepsSeen[i], i);
        EXPECT_EQ(ui.GetActionCount(), 0u);
        EXPECT_EQ(client.GetIsReconnecting(), c.reconnecting);
        EXPECT_EQ(client.GetMigrationPending(), c.reconnecting);
        EXPECT_EQ(mLines, c.lines);
        EXPECT_EQ(mWorld.GetPlayer(2)->GetControllingSlot(), c.reconnecting ? 254 : 255);
        gUserInterface = nullptr;
        ZVGetCommunications().mObject = nullptr;
    }
}

// The game is left while the search goes on: the search ends with it.
TEST_F(ServerMigrationAction, ASearchWhoseSessionWasReplacedEnds)
{
    auto* cora = mWorld.GetPlayer(2);
    static_cast<ZVPlayer*>(cora)->SetHuman(true);
    cora->SetControllingSlot(4);
    uint32_t steps = 0;
    ZVGetServerMigrationHooks().steps.connect = [&](ZVClient&, const ZVMigrationElection&, uint32_t) {
        ++steps;
        return kzvSearchGoesOn;
    };
    ZVClient client(mGame);
    ZVGetCommunications().mObject = &client;
    ZVAServerMigration action(1);
    EXPECT_EQ(action.Execute(), kzvMigrationSearching);
    EXPECT_TRUE(action.RunsAgain());
    EXPECT_EQ(action.Execute(), kzvMigrationSearching);
    ZVGetCommunications().mObject = nullptr;
    EXPECT_EQ(action.Execute(), 0);
    EXPECT_FALSE(action.RunsAgain());
    EXPECT_EQ(steps, 2u);
}

// A migration queued while another one looks for the new host's game runs
// once that search is over, as it did when the search held the queue.
TEST_F(ServerMigrationAction, AMigrationQueuedDuringASearchWaitsForIt)
{
    auto* cora = mWorld.GetPlayer(2);
    static_cast<ZVPlayer*>(cora)->SetHuman(true);
    cora->SetControllingSlot(4);
    std::vector<uint32_t> steps;
    ZVGetServerMigrationHooks().steps.connect = [&](ZVClient&, const ZVMigrationElection&, uint32_t step) {
        steps.push_back(step);
        return step < 1 ? kzvSearchGoesOn : 0L;
    };
    ZVClient client(mGame);
    ZVGetCommunications().mObject = &client;
    ZVAServerMigration first(1), second(0);
    EXPECT_EQ(first.Execute(), kzvMigrationSearching);
    EXPECT_EQ(second.Execute(), kzvMigrationSearching);
    EXPECT_TRUE(second.RunsAgain());
    EXPECT_EQ(steps, (std::vector<uint32_t>{0}));
    EXPECT_EQ(first.Execute(), 0);
    EXPECT_FALSE(first.RunsAgain());
    // Now its own: the new host it could not reach is passed over.
    EXPECT_EQ(second.Execute(), 2);
    EXPECT_FALSE(second.RunsAgain());
    EXPECT_EQ(steps, (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(mWorld.GetPlayer(3)->GetControllingSlot(), 254);
}

} // namespace
