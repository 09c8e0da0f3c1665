// The running game's world operations: the host's pause, the local player's
// switch, the queued new units by id, the simulation following the speed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldStart.h"

namespace {

class WorldSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (uint32_t i = 0; i < 4; ++i) {
            auto* p = new ZVPlayer(UWideString(("p" + std::to_string(i)).c_str()), i);
            p->SetHuman(i != 3);
            p->SetControllingSlot(static_cast<uint8_t>(i + 10));
            world.SetPlayer(i, p);
        }
        world.SetPlayerCount(4);
        world.mLocalPlayer = 1;
        ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
        hooks.mIsRunningHost = [this](bool& paused) {
            paused = mPaused;
            return mHost;
        };
        hooks.mPauseSession = [this](bool pause) {
            mPaused = pause;
            mLog.push_back(pause ? "pause" : "resume");
        };
        hooks.mPostSetGamePaused = [this](bool paused) { mLog.push_back(paused ? "shown paused" : "shown running"); };
        hooks.mSetLocalSlot = [this](uint8_t slot) { mSlot = slot; };
    }
    void TearDown() override
    {
        ZVWorldStartHooks& hooks = ZVGetWorldStartHooks();
        hooks.mIsRunningHost = nullptr;
        hooks.mPauseSession = nullptr;
        hooks.mPostSetGamePaused = nullptr;
        hooks.mSetLocalSlot = nullptr;
        world.Clear();
    }
    ZVPlayer& P(uint32_t i) { return *dynamic_cast<ZVPlayer*>(world.GetPlayer(i)); }

    ZVWorld world;
    bool mHost = true;
    bool mPaused = false;
    int mSlot = -1;
    std::vector<std::string> mLog;
};

TEST_F(WorldSession, OnlyTheRunningHostPausesAndOnlyIntoTheOtherState)
{
    EXPECT_EQ(world.UnpauseGame(), 9);  // running already
    EXPECT_EQ(world.PauseGame(), 0);
    EXPECT_EQ(world.mPausedByPlayer.load(), 1);
    EXPECT_EQ(world.PauseGame(), 9);
    EXPECT_EQ(world.UnpauseGame(), 0);
    EXPECT_EQ(world.mPausedByPlayer.load(), 0);
    mHost = false;
    EXPECT_EQ(world.PauseGame(), 9);
    EXPECT_EQ(world.mPausedByPlayer.load(), 0);
    EXPECT_EQ(mLog, (std::vector<std::string>{"pause", "shown paused", "resume", "shown running"}));
    ZVGetWorldStartHooks().mIsRunningHost = nullptr;  // no communications: not a host
    EXPECT_EQ(world.PauseGame(), 9);
}

TEST_F(WorldSession, AMenuPausesOnlyAGameOfThisMachineAlone)
{
    bool network = true;
    ZVGetWorldStartHooks().mIsNetworkSession = [&network] { return network; };
    EXPECT_EQ(world.PauseGameForMenu(), 9);
    EXPECT_TRUE(mLog.empty());
    network = false;
    EXPECT_EQ(world.PauseGameForMenu(), 0);
    EXPECT_EQ(world.PauseGameForMenu(), 9);  // paused already
    EXPECT_EQ(mLog, (std::vector<std::string>{"pause", "shown paused"}));
    // Clearing the world ends every pause of the game that was.
    world.mPausedByUser = 1;
    world.Clear();
    EXPECT_EQ(world.mPausedByPlayer.load(), 0);
    EXPECT_EQ(world.mPausedByUser.load(), 0);
    ZVGetWorldStartHooks().mIsNetworkSession = nullptr;
}

TEST_F(WorldSession, ADroppedPlayerIsControlledByNoMachine)
{
    for (uint32_t index : {0u, 4u, 200u}) world.DropPlayer(index);
    EXPECT_EQ(P(0).GetControllingSlot(), 10) << "nature stays";
    world.DropPlayer(2);
    EXPECT_EQ(P(2).GetControllingSlot(), 255);
    EXPECT_EQ(P(1).GetControllingSlot(), 11);
    EXPECT_EQ(P(3).GetControllingSlot(), 13);
    // Taken out while the game ran on: marked for the game's report; a
    // player whose game was already decided keeps its mark unset.
    EXPECT_EQ(P(2).mFlagsAToD[0], 1);
    EXPECT_EQ(P(1).mFlagsAToD[0], 0);
    P(3).SetQuitState(1);
    world.DropPlayer(3);
    EXPECT_EQ(P(3).mFlagsAToD[0], 0);
}

TEST_F(WorldSession, SwitchingTheLocalPlayer)
{
    // An index past the count changes nothing.
    world.SwitchLocalPlayer(1, 1, 4, UWideString("Zed"), false);
    EXPECT_EQ(world.mLocalPlayer, 1u);
    EXPECT_EQ(mSlot, -1);

    // The target takes the local number for the switch; the player that had
    // it keeps its own number, and the two names change places.
    world.SwitchLocalPlayer(1, 1, 2, UWideString("Zed"), true);
    EXPECT_EQ(world.mLocalPlayer, 2u);
    EXPECT_TRUE(P(2).IsLocalPlayer());
    EXPECT_FALSE(P(1).IsLocalPlayer());
    EXPECT_EQ(P(1).GetPlayerNumber(), 1u);
    EXPECT_EQ(P(2).GetPlayerNumber(), 1u);
    EXPECT_EQ(P(2).GetName(), UWideString("Zed"));
    EXPECT_EQ(P(1).GetName(), UWideString("p2"));
    EXPECT_EQ(mSlot, 12);

    // A computer target keeps its name; a number that is not the local
    // player's leaves the local player.
    world.SwitchLocalPlayer(3, 3, 3, UWideString("Nobody"), false);
    EXPECT_EQ(world.mLocalPlayer, 2u);
    EXPECT_EQ(P(3).GetName(), UWideString("p3"));
    EXPECT_EQ(mSlot, 13);
}

TEST_F(WorldSession, TheSimulationFollowsTheGameSpeed)
{
    ZVWorldPhysicsServices services(world);
    ZVPhysics physics(&services, nullptr, nullptr, false);
    gPhysicsThread = &physics;
    physics.SetTickLength(0.1f);
    world.SetGameSpeed(1.0f);
    world.ApplyGameSpeed();
    EXPECT_FLOAT_EQ(physics.GetStepSeconds(), 0.1f);
    world.SetGameSpeed(2.0f);
    world.ApplyGameSpeed();
    EXPECT_FLOAT_EQ(physics.GetStepSeconds(), 0.2f);
    gPhysicsThread = nullptr;
}

} // namespace
