// What the host answers from its world (valid players, names, the first free
// entry, the end of the game), its alert sounds, and the steps a host that
// took over a game runs once the machines have reconnected.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using netgame::ClockPump;
using netgame::WaitFor;

// Clearing in this destructor empties the table while the derived object still exists, before the
// base destructor runs.
struct World : ZVWorld {
    ~World() override { Clear(); }
};

// Nature, then one entry per name: "" leaves the entry empty; a name that
// starts with '*' is a computer player.
void Populate(World& world, const std::vector<std::string>& names)
{
    // Nature takes entry 0, so the name at index i lands in entry i + 1: {"Host", "", "*Cora"}
    // fills entries 1 and 3 and leaves 2 empty.
    world.SetPlayer(0, new ZVPlayer("World", 0));
    for (uint32_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        const bool computer = names[i][0] == '*';
        auto* player = new ZVPlayer(computer ? names[i].substr(1).c_str() : names[i].c_str(), i + 1);
        player->SetHuman(!computer);
        // The computer test comes first, so a '*' name gets kneSlotAll even at index 0. A human
        // after the first name gets 10 + i: "Ann" as third name has i = 2 and slot 12, the value
        // the migration cases expect.
        player->SetControllingSlot(computer ? kneSlotAll : static_cast<uint8_t>(i == 0 ? kneSlotHost : 10 + i));
        for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
        world.SetPlayer(i + 1, player);
    }
    // The count takes in nature and the empty entries, so three names with a hole still give 4.
    world.SetPlayerCount(static_cast<uint32_t>(names.size() + 1));
}

// Fixture for a host on an in-memory network with a manual clock. Tests that need a running host
// call StartHost, whose hooks record what the host hands out; the others build a local ZVServer
// and ask it directly.
class ServerWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEMessage::RegisterKnownMessages();
        ZVMessage::RegisterGameMessages();
        // A protocol left over from an earlier test would stop this one here; TearDown deletes
        // them all to keep the count at zero.
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, 4);
    }
    void TearDown() override
    {
        // The host goes before everything its hooks touch: they capture this fixture and write to
        // its lists. The queued messages are released only after that.
        mHost.reset();
        mPump.reset();
        std::lock_guard held(mLock);
        for (NEMessage* m : mQueued) m->Dereference();
        mQueued.clear();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    // The ASSERT in here leaves only this helper, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void StartHost()
    {
        mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mHost->SetSlotInfoWorld(&mWorld);
        // The hooks are set before StartThreads, so the first message is already recorded. This
        // one copies the fields it needs and keeps no pointer to the input.
        mHost->mExecutePreGameInput = [this](NEMessage& input) {
            std::lock_guard held(mLock);
            mPreGame.push_back(input.GetType());
            if (input.GetType() == kzvmtMigrationSlotInfo) {
                const auto& info = static_cast<const ZVMMigrationSlotInfo&>(input);
                mSlotInfo.push_back({info.mPlayerNumber, info.mNewSlot});
            }
            if (input.GetType() == knemtXferStatus) {
                const auto& status = static_cast<const NEMXferStatus&>(input);
                mTransfers.push_back({status.GetClientSlot(), status.GetPercentDone(), status.GetXferID(),
                                      status.GetStatusID()});
            }
        };
        // The queued pointers come with a reference that the fixture must give back, in TearDown
        // or at the end of a migration case.
        mHost->mQueueForSimulation = [this](NEMessage* message) {
            std::lock_guard held(mLock);
            mQueued.push_back(message);
        };
        mHost->StartThreads();
    }
    std::vector<uint8_t> PreGame()
    {
        std::lock_guard held(mLock);
        return mPreGame;
    }
    // The physics steps of the physics ticks queued so far.
    std::vector<uint8_t> QueuedSteps()
    {
        // The lock is taken inside, and std::mutex is not recursive, so a caller must not already
        // hold mLock.
        std::lock_guard held(mLock);
        std::vector<uint8_t> steps;
        for (NEMessage* m : mQueued)
            if (m->GetType() == knemtPhysicsTick)
                steps.push_back(static_cast<const NEMPhysicsTick&>(*m).GetPhysicsTicksToPerform());
        return steps;
    }

    // Filled by position from a transfer status: client slot, percent, transfer id, status.
    // Reordering the fields would mix up the values without a compile error.
    struct Transfer {
        uint8_t mRecord, mPercent;
        uint32_t mID;
        uint8_t mStatus;
    };

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    ZVGameOptions mOptions;
    World mWorld;
    std::unique_ptr<ZVServer> mHost;
    // Guards the four lists below, which the hooks fill while the test polls them.
    std::mutex mLock;
    std::vector<uint8_t> mPreGame;
    std::vector<std::pair<uint8_t, uint8_t>> mSlotInfo;
    std::vector<Transfer> mTransfers;
    std::vector<NEMessage*> mQueued;
};

TEST_F(ServerWorld, PlayerQuestionsFollowTheWorldsTable)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::pair<uint8_t, const char*>> valid; // number, name
        std::vector<uint8_t> invalid;
        // The lowest empty entry after nature, or 255 when entries 1 to 15 are all taken. The hole
        // case gives 2, not the 4 past the end.
        uint8_t firstFree;
    };
    const Case cases[] = {
        {"two players", {"Host", "Ann"}, {{0, "World"}, {1, "Host"}, {2, "Ann"}}, {3, 15, 16, 255}, 3},
        {"a hole in the table", {"Host", "", "*Cora"}, {{1, "Host"}, {3, "Cora"}}, {2, 4}, 2},
        {"a full table", std::vector<std::string>(15, "P"), {{15, "P"}}, {16}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the host, so the host, which points at it, is destroyed first.
        World world;
        Populate(world, c.names);
        ZVServer host(mOptions, "Harbour");
        host.SetSlotInfoWorld(&world);
        for (const auto& [number, name] : c.valid) {
            EXPECT_TRUE(host.IsValidPlayer(number)) << int(number);
            EXPECT_EQ(std::string(static_cast<const char*>(host.GetPlayerName(number))), name);
        }
        for (uint8_t number : c.invalid) {
            EXPECT_FALSE(host.IsValidPlayer(number)) << int(number);
            // A number without a player gives an empty name instead of an error.
            EXPECT_EQ(host.GetPlayerName(number).GetLength(), 0u) << int(number);
        }
        EXPECT_EQ(host.GetFirstFreePlayerIndex(), c.firstFree);
    }
    // No world: nobody is valid and the game is not over.
    ZVServer alone(mOptions, "Harbour");
    EXPECT_FALSE(alone.IsValidPlayer(0));
    EXPECT_FALSE(alone.IsGameOver());
    // Without a world the answer is 0, nature's entry in a populated table, and not the 255 of a
    // full one.
    EXPECT_EQ(alone.GetFirstFreePlayerIndex(), 0);
}

TEST_F(ServerWorld, TheGameIsOverOnceTheTeamListIsEmpty)
{
    Populate(mWorld, {"Host", "Ann"});
    ZVServer host(mOptions, "Harbour");
    host.SetSlotInfoWorld(&mWorld);
    mWorld.BuildDefaultTeams();
    // Nature gets no team: two players give two teams, and removing players 1 and 2 empties the
    // list.
    EXPECT_EQ(mWorld.GetTeamCount(), 2u);
    EXPECT_FALSE(host.IsGameOver());
    mWorld.RemovePlayerFromTeams(1);
    // One remaining team does not end the game for the host; only an empty list does.
    EXPECT_FALSE(host.IsGameOver());
    mWorld.RemovePlayerFromTeams(2);
    EXPECT_TRUE(host.IsGameOver());
    mWorld.BuildDefaultTeams();
    EXPECT_FALSE(host.IsGameOver());
    // Clearing the world drops its teams too. The host still has a world, so the game counts as
    // over, unlike for a host with none.
    mWorld.Clear();
    EXPECT_TRUE(host.IsGameOver());
}

TEST_F(ServerWorld, ARunningMultiplayerGameThatIsOverStepsNoMore)
{
    Populate(mWorld, {"Host", "Ann"});
    mWorld.BuildDefaultTeams();
    ASSERT_NO_FATAL_FAILURE(StartHost());
    mHost->SetIsMultiplayerSession(true);
    mHost->StartGame();
    // A tick of 60 steps proves the game was really stepping, so the zeros checked later come from
    // the empty team list.
    ASSERT_TRUE(WaitFor([&] {
        const auto steps = QueuedSteps();
        return !steps.empty() && steps.back() == 60;
    }));
    mWorld.RemovePlayerFromTeams(1);
    mWorld.RemovePlayerFromTeams(2);
    // Ticks queued around the removals may still carry steps, so the mark moves to the list's
    // length whenever a poll finds a nonzero last tick. The wait then needs three more ticks: with
    // the mark at 5, the size must reach 8.
    size_t before = 0;
    ASSERT_TRUE(WaitFor([&] {
        const auto steps = QueuedSteps();
        if (steps.back() != 0) before = steps.size();
        return before != 0 && steps.size() > before + 2;
    }));
    const auto steps = QueuedSteps();
    for (size_t i = before; i < steps.size(); ++i) EXPECT_EQ(steps[i], 0) << i;
}

TEST_F(ServerWorld, AlertSoundsPlayOnlyForTheirTwoCodes)
{
    ZVServer host(mOptions, "Harbour");
    std::vector<std::string> played;
    host.mPlayAlertSound = [&](const char* file) { played.emplace_back(file); };
    for (uint32_t code : {0u, 1u, 2u, 3u, 255u}) host.PlayAlertSound(code);
    EXPECT_EQ(played, (std::vector<std::string>{"OutOfSynch.wav", "Resending.wav"}));
    std::vector<uint32_t> posts;
    host.mPostToInterface = [&](uint32_t id, uintptr_t, uintptr_t) { posts.push_back(id); };
    // Comparing the whole list also rules out a second post.
    host.QuitProgram();
    EXPECT_EQ(posts, std::vector<uint32_t>{18});
}

TEST_F(ServerWorld, AMigratedHostTellsEveryHumansSlotThenRestarts)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::pair<uint8_t, uint8_t>> slots;
        bool multiplayer;
    };
    const Case cases[] = {
        {"two humans and a computer", {"Host", "*Cora", "Ann"}, {{1, kneSlotHost}, {3, 12}}, true},
        {"one human left", {"Host", "*Cora"}, {{1, kneSlotHost}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share mWorld and the recorded lists, so each starts by emptying what the last
        // one left.
        mWorld.Clear();
        Populate(mWorld, c.names);
        {
            std::lock_guard held(mLock);
            mPreGame.clear();
            mSlotInfo.clear();
        }
        ASSERT_NO_FATAL_FAILURE(StartHost());
        // Starts from the opposite of the expected value, so the later check shows that
        // OnMigrationComplete set it: two humans turn it on, one human beside a computer turns it
        // off.
        mHost->SetIsMultiplayerSession(!c.multiplayer);
        mHost->GetSelectionSequence().SetIsMigrating(true);
        bool continued = false;
        mHost->mMigrationContinues = [&] { continued = true; };
        mHost->OnMigrationComplete();
        // Checked without waiting, so the hook must run inside OnMigrationComplete itself.
        EXPECT_TRUE(continued);
        EXPECT_EQ(mHost->GetIsMultiplayerSession(), c.multiplayer);
        ASSERT_TRUE(WaitFor([&] { return mHost->GetGameState() == knessRunning; }));
        // The slots, then the restart, before or after the start's first tick.
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard held(mLock);
            bool restarted = std::find(mPreGame.begin(), mPreGame.end(), kzvmtGameRestarting) != mPreGame.end();
            for (NEMessage* m : mQueued) restarted = restarted || m->GetType() == kzvmtGameRestarting;
            return restarted;
        }));
        std::lock_guard held(mLock);
        // Slot messages may arrive by either hook, so both lists are joined, pre-game ones first.
        // The comparison covers their order and would catch a message sent for a computer player.
        std::vector<std::pair<uint8_t, uint8_t>> slots = mSlotInfo;
        for (NEMessage* m : mQueued)
            if (m->GetType() == kzvmtMigrationSlotInfo) {
                const auto& info = static_cast<const ZVMMigrationSlotInfo&>(*m);
                slots.push_back({info.mPlayerNumber, info.mNewSlot});
            }
        EXPECT_EQ(slots, c.slots);
        // The new host's player table holds each human's machine, no one else.
        for (uint8_t p = 1; p <= c.names.size(); ++p) {
            const auto found = std::find_if(c.slots.begin(), c.slots.end(), [p](const auto& e) { return e.first == p; });
            // In the first case player 1 maps to kneSlotHost, computer player 2 to kneSlotAll and
            // player 3 to 12.
            EXPECT_EQ(mHost->GetSendToSlotForPlayer(p), found != c.slots.end() ? found->second : kneSlotAll) << int(p);
        }
        // Emptying the queue also keeps this case's restart message from satisfying the next
        // case's wait.
        for (NEMessage* m : mQueued) m->Dereference();
        mQueued.clear();
        mHost.reset();
    }
}

TEST_F(ServerWorld, ATransfersProgressGoesToEveryMachineWithItsRecord)
{
    Populate(mWorld, {"Host"});
    ASSERT_NO_FATAL_FAILURE(StartHost());
    // A slot without a record reports record 0.
    mHost->OnTransferStatus(9, 40, 7, 1);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard held(mLock);
        return !mTransfers.empty();
    }));
    std::lock_guard held(mLock);
    // The status was reported for slot 9, which has no record, so 0 arrives in its place; percent,
    // id and status pass through unchanged.
    EXPECT_EQ(mTransfers[0].mRecord, 0);
    EXPECT_EQ(mTransfers[0].mPercent, 40);
    EXPECT_EQ(mTransfers[0].mID, 7u);
    EXPECT_EQ(mTransfers[0].mStatus, 1);
}

} // namespace
