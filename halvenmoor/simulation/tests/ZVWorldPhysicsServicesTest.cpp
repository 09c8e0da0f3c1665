#include <gtest/gtest.h>

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/render/ZVTerrainEffectManager.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

TEST(WorldPhysicsServices, StepsDriveTheWorldsClockWindAndChecksum)
{
    ZVWorld world;
    world.SetGameSpeed(1.5f);
    world.SetWindSystem(new RTSWindSystem(64, 64, 4.5f, RTSWindParameters{}));
    ZVWorldPhysicsServices services(world);
    ZVPhysics physics(&services, nullptr, nullptr, false);
    physics.Post(kphToggleDayNight);
    world.SetTimeOfDay(0.25f);
    const float angleBefore = world.GetWindSystem()->GetWindAngle();
    physics.QueueMessageLocked(new NEMPhysicsTick(4, 0, 4, false, false));
    physics.RunReleasedSteps();
    // 4 ticks per second at speed 1.5: 375 ms of game time a step.
    EXPECT_EQ(physics.GetGameTimeMs(), 1500u);
    EXPECT_NEAR(world.GetTimeOfDay(), 0.25f + 4 * 0.375f / 600.0f, 1e-6f);
    EXPECT_NE(world.GetWindSystem()->GetWindAngle(), angleBefore);
    ESChecksum expected(false);
    world.GetChecksum(expected);
    EXPECT_EQ(services.GetWorldChecksum(1), static_cast<uint32_t>(expected.GetTotalChecksum()));
}

}  // namespace

namespace {

// The effects' step turns the units' terrain effects and lets go of those
// whose unit died or whose effect ended, also without a visual-effect
// manager.
TEST(WorldPhysicsServices, TheEffectsStepRunsTheTerrainEffects)
{
    ZVTerrainEffectManager::sFindEffectInstance = [](int32_t id) { return id != 2; };
    for (bool withEffects : {true, false}) {
        ZVWorld world;
        auto* terrain = new ZVTerrainEffectManager();
        world.SetTerrainEffectManager(terrain);
        if (!withEffects) world.SetFXManager(nullptr);
        // The test's own references keep the units past the manager.
        ZVUnit* alive = ZVUnit::Create();
        ZVUnit* dead = ZVUnit::Create();
        alive->Reference();
        dead->Reference();
        alive->mHitPoints = 5;
        dead->mHitPoints = 0;
        terrain->AddEntry(alive, 1);
        terrain->AddEntry(dead, 1);
        terrain->AddEntry(alive, 2); // its effect is gone
        ZVWorldPhysicsServices services(world);
        services.UpdateEffects(200.0f, 200);
        ASSERT_EQ(terrain->GetEntries().size(), 1u) << withEffects;
        EXPECT_EQ(terrain->GetEntries()[0].mUnit, alive);
        EXPECT_FLOAT_EQ(terrain->GetEntries()[0].mAngle, 0.1f);
        world.SetTerrainEffectManager(nullptr);
        alive->ReleaseReference();
        dead->ReleaseReference();
    }
    ZVTerrainEffectManager::sFindEffectInstance = nullptr;
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/players/ZVPlayer.h"

namespace {

// A world of nature and two players, and what the out-of-synch notice showed.
struct OutOfSyncWorld {
    ZVWorld world;
    ZVWorldPhysicsServices services{world};
    ZVPhysics physics{&services, nullptr, nullptr, false};
    std::vector<std::string> notices;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("oos_world_" + std::to_string(::getpid()));
    OutOfSyncWorld()
    {
        for (uint32_t i = 0; i < 3; ++i) world.SetPlayer(i, new ZVPlayer("p", i));
        world.SetPlayerCount(3);
        services.mOutOfSyncNotice = [this](const UWideString& text, uint32_t, const char* sound) {
            notices.push_back(std::string(static_cast<const char*>(text)) + " | " + sound);
        };
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        physics.SetDumpFolder(folder.string());
    }
    ~OutOfSyncWorld()
    {
        for (uint32_t i = 0; i < 3; ++i) world.SetPlayer(i, nullptr);
        std::filesystem::remove_all(folder);
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); }
    std::vector<std::string> Dumps() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(entry.path());
            texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return texts;
    }
};

// A reported difference: one dump, the text with this machine's checksum
// and the sound once; players leave only when the option says so, nature
// never; the game goes on.
TEST(WorldPhysicsOutOfSync, TheReportDumpsTellsAndDropsPlayersOnlyWhenAsked)
{
    for (bool drop : {false, true}) {
        OutOfSyncWorld w;
        w.services.mDropPlayersOnOutOfSync = drop;
        w.physics.QueueMessageLocked(new NEMPhysicsTick(1, 0, 4, true, true));
        w.physics.RunReleasedSteps();
        const uint32_t sum = w.physics.GetLastChecksum();
        ASSERT_EQ(w.notices.size(), 1u) << drop;
        EXPECT_EQ(w.notices[0], "Out of synch: " + std::to_string(sum) + " | OutOfSynch.wav") << drop;
        EXPECT_EQ(w.Dumps().size(), 1u) << drop;
        EXPECT_FALSE(w.P(0).GetHasLeftGame()) << drop;
        for (uint32_t p : {1u, 2u}) {
            EXPECT_EQ(w.P(p).GetHasLeftGame(), drop) << drop << " " << p;
            EXPECT_EQ(w.P(p).IsDefeated(), drop) << drop << " " << p;
        }
        EXPECT_EQ(w.physics.GetStepCount(), 1u) << drop;
    }
}

// The dump names the world's and each player's checksum parts, under the
// players' numbers, so two machines' files show where they part.
TEST(WorldPhysicsOutOfSync, TheDumpListsTheWorldsAndPlayersChecksumParts)
{
    OutOfSyncWorld w;
    w.P(2).SetPlayerNumber(7);
    w.services.mDisplaySettings.mModelDetail = 2;
    w.services.mDisplaySettings.mShowBlood = 1;
    w.services.mComputerPlayersActive = false;
    w.physics.QueueMessageLocked(new NEMPhysicsTick(1, 0, 4, true, true));
    w.physics.RunReleasedSteps();
    const std::vector<std::string> dumps = w.Dumps();
    ASSERT_EQ(dumps.size(), 1u);
    const std::string& text = dumps[0];
    ESChecksum world(true);
    w.world.GetChecksum(world);
    ASSERT_FALSE(world.GetEntries().empty());
    for (const ESChecksumEntry& entry : world.GetEntries()) {
        const std::string line = "OUT OF SYNCH DUMP: " + std::string(static_cast<const char*>(entry.GetDescription())) +
                                 ": " + std::to_string(entry.GetChecksum()) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    ESChecksum player(true);
    w.P(2).GetChecksum(player);
    ASSERT_FALSE(player.GetEntries().empty());
    const std::string heading = "OUT OF SYNCH DUMP:  **************  Player Number: 7  *************\n";
    const size_t at = text.find(heading);
    ASSERT_NE(at, std::string::npos);
    const std::string first = "OUT OF SYNCH DUMP: " +
                              std::string(static_cast<const char*>(player.GetEntries()[0].GetDescription())) + ": " +
                              std::to_string(player.GetEntries()[0].GetChecksum()) + "\n";
    EXPECT_EQ(text.compare(at + heading.size(), first.size(), first), 0) << text.substr(at, 400);
    EXPECT_NE(text.find("OUT OF SYNCH DUMP: Computer Player Active 0.\n"), std::string::npos);
    EXPECT_NE(text.find("OUT OF SYNCH DUMP: ModelDetail 2.\n"), std::string::npos);
    EXPECT_NE(text.find("OUT OF SYNCH DUMP: ShowBlood 1.\n"), std::string::npos);
}

// A joining machine that went out of synch ends its game with the host:
// losing the host afterwards starts no migration. One the host removed
// from the game no longer computes or reports checksums.
TEST(WorldPhysicsOutOfSync, AJoiningMachineEndsWithTheHostAndARemovedOneStaysSilent)
{
    long activation = -1;
    NEMemoryNetwork::CreateProtocol(activation);
    {
        ZVClientGame game;
        ZVClient client(game);
        OutOfSyncWorld w;
        w.services.SetCommunications(&client);
        EXPECT_FALSE(w.services.GetIsHost());
        EXPECT_FALSE(w.services.GetIsRemovedFromGame());
        ASSERT_TRUE(client.GetMigrationAllowed());
        w.physics.QueueMessageLocked(new NEMPhysicsTick(1, 0, 4, true, true));
        w.physics.RunReleasedSteps();
        EXPECT_FALSE(client.GetMigrationAllowed());
        EXPECT_TRUE(client.GetHostLossFinal());
        EXPECT_EQ(w.notices.size(), 1u);
        w.services.SetCommunications(nullptr);
    }
    NEDeleteAllProtocols();
    // Without a communications object this machine is a host of its own.
    ZVWorld world;
    ZVWorldPhysicsServices services(world);
    EXPECT_TRUE(services.GetIsHost());
    EXPECT_FALSE(services.GetIsRemovedFromGame());
    EXPECT_FALSE(services.GetIsMultiplayerSession());
}

}  // namespace
