/*
 * Sends computer players through the player section of a saved game and compares what comes back
 * with what went in. The fixture builds a world of three players, and RoundTrip saves it to a
 * memory file at a chosen minor version, then loads that file through a second helper. A test sets
 * the state it needs before the round trip, since later changes to the world don't reach the file.
 * The comparison goes through the text dump and the checksum. At a minor too old for some state,
 * the loaded player must show that state as a new player has it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/strategy/ZVCPWallManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/tests/ComputerPlayerDump.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

std::string Dump(ZVComputerPlayer& player) { return DumpOf(player); }

// A world of nature, a human and a computer player, through the saved
// game's player section.
class SavedComputerPlayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        mWorld.SetPlayer(0, new ZVPlayer(UWideString("World"), 0));
        mWorld.SetPlayer(1, new ZVPlayer(UWideString("human"), 1));
        mComputer = new ZVComputerPlayer(UWideString("computer"), 2);
        mWorld.SetPlayer(2, mComputer);
        mWorld.SetPlayerCount(3);
        ZVCPParameters& p = mComputer->GetParameters();
        // These values have to travel through the file: the tests at the current minor expect them
        // back, and the one at the older minor expects them gone.
        p.mDifficultySlider = 6;
        p.mNextTimeForCombat = 420000;
        p.mAdjustedPopulationLimit = 35;
        p.mFirstAttackComplete = 1;
    }
    void TearDown() override
    {
        // Empties the whole table, not just the three slots filled above. Loaded players are never
        // put into mWorld, so they are deleted from mLoaded separately.
        for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) mWorld.SetPlayer(i, nullptr);
        for (RTSPlayer* player : mLoaded) delete player;
    }
    // The section saved at the minor and read back: the players read.
    std::vector<RTSPlayer*>& RoundTrip(uint32_t minor)
    {
        // Saving and loading use separate helpers, and the loading one gets no world, so the state
        // can pass only by way of the file. The checks are EXPECT because gtest's ASSERT needs a
        // function returning void; callers must therefore check the size before indexing. The
        // returned list is mLoaded itself, not a copy.
        ZVPPlayerHelper capture(mWorld);
        FSMemoryFile file;
        EXPECT_EQ(capture.Save(2, minor, file), 0);
        // The file is rewound, because the load has to start where the save began.
        file.SetPosition(0, 0, false);
        ZVPPlayerHelper loading;
        EXPECT_EQ(loading.Load(2, minor, file), 0);
        EXPECT_EQ(loading.TakePlayers(mLoaded), 0);
        return mLoaded;
    }

    ZVWorld mWorld;
    ZVComputerPlayer* mComputer = nullptr;
    std::vector<RTSPlayer*> mLoaded;
};

TEST_F(SavedComputerPlayers, AComputerPlayerComesBackAsOneWithItsRecord)
{
    ASSERT_GE(kzvSaveVersionMinor, kzvComputerPlayerCensusMinor);
    std::vector<RTSPlayer*>& players = RoundTrip(kzvSaveVersionMinor);
    ASSERT_EQ(players.size(), 3u);
    auto* human = dynamic_cast<ZVPlayer*>(players[1]);
    auto* computer = dynamic_cast<ZVPlayer*>(players[2]);
    ASSERT_NE(human, nullptr);
    ASSERT_NE(computer, nullptr);
    EXPECT_EQ(human->GetComputerPlayer(), nullptr);
    EXPECT_TRUE(human->IsHuman());
    ASSERT_NE(computer->GetComputerPlayer(), nullptr);
    EXPECT_FALSE(computer->IsHuman());
    EXPECT_EQ(Dump(*computer->GetComputerPlayer()), Dump(*mComputer));
}

TEST_F(SavedComputerPlayers, AnOlderGamesComputerPlayerStartsAsANewOne)
{
    std::vector<RTSPlayer*>& players = RoundTrip(kzvComputerPlayerRecordMinor - 1);
    ASSERT_EQ(players.size(), 3u);
    auto* computer = dynamic_cast<ZVPlayer*>(players[2]);
    ASSERT_NE(computer, nullptr);
    ASSERT_NE(computer->GetComputerPlayer(), nullptr);
    // Same player number as the saved one but another name, so the dumps agree only if the name
    // doesn't enter them.
    ZVComputerPlayer fresh(UWideString("fresh"), 2);
    EXPECT_EQ(Dump(*computer->GetComputerPlayer()), Dump(fresh));
}

TEST_F(SavedComputerPlayers, APlayerNoPersonPlaysWithoutAComputerPlayersStateStaysSo)
{
    // Slot 1 is now neither human nor backed by a computer player. A loader that went by the human
    // flag alone would attach one to it.
    dynamic_cast<ZVPlayer*>(mWorld.GetPlayer(1))->SetHuman(false);
    std::vector<RTSPlayer*>& players = RoundTrip(kzvSaveVersionMinor);
    ASSERT_EQ(players.size(), 3u);
    auto* plain = dynamic_cast<ZVPlayer*>(players[1]);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->IsHuman());
    EXPECT_EQ(plain->GetComputerPlayer(), nullptr);
    ASSERT_NE(dynamic_cast<ZVPlayer*>(players[2])->GetComputerPlayer(), nullptr);
    EXPECT_EQ(Dump(*dynamic_cast<ZVPlayer*>(players[2])->GetComputerPlayer()), Dump(*mComputer));
}

TEST_F(SavedComputerPlayers, ALoadedRecordIsRepairedWithoutChangingWhatTheSaveHeld)
{
    // What the unbroken game had at the save: its centres planned, another
    // personality than a new player of the slot would get.
    ZVCPParameters& p = mComputer->GetParameters();
    p.mUpdateResourceCenters = 0;
    p.mPersonalityType = 7;
    std::vector<RTSPlayer*>& players = RoundTrip(kzvSaveVersionMinor);
    ASSERT_EQ(players.size(), 3u);
    ZVComputerPlayer* loaded = dynamic_cast<ZVPlayer*>(players[2])->GetComputerPlayer();
    ASSERT_NE(loaded, nullptr);
    // The repair runs on the loaded player and must leave the two values set above, 0 and 7, as
    // saved instead of working them out anew.
    EXPECT_EQ(loaded->RepairPointers(2, kzvSaveVersionMinor), 0);
    EXPECT_EQ(Dump(*loaded), Dump(*mComputer));
    EXPECT_EQ(loaded->GetOwnChecksum(), mComputer->GetOwnChecksum());
}

// The wall and special-powers managers' state in the middle of a game: a
// line being planned, its timers, the power cooldowns. A 2.50 record brings
// back the same sums; a 2.49 one leaves both managers as made.
TEST_F(SavedComputerPlayers, WallAndPowerStateComesBackFromTheNewMinorOnly)
{
    ZVCPWallManager& walls = mComputer->GetWallManager();
    walls.SetNextWallCheckTime(640000);
    walls.SetCurrentWall(ZVCPWallManager::Tile(12, 30), ZVCPWallManager::Tile(16, 30));
    mComputer->GetSpecialPowersManager().SetCooldowns(7, 15000, 30000);
    ZVCPSPMPowersTrackingPackage package;
    package.mSpecializationType = 28;
    // Only the specialization type is set here; the name checked after loading is not set by the
    // test.
    mComputer->GetSpecialPowersManager().GetTrackingPackages().push_back(package);
    ESChecksum before(false);
    mComputer->GetChecksum(before);
    struct Case {
        uint32_t minor;
        bool kept;
    };
    for (const Case& c : {Case{kzvComputerPlayerWallsMinor, true}, Case{kzvComputerPlayerWallsMinor - 1, false}}) {
        SCOPED_TRACE(c.minor);
        // TearDown deletes what is in mLoaded, so the pointers freed here must leave the list or
        // they would be deleted twice.
        for (RTSPlayer* player : mLoaded) delete player;
        mLoaded.clear();
        std::vector<RTSPlayer*>& players = RoundTrip(c.minor);
        ASSERT_EQ(players.size(), 3u);
        ZVComputerPlayer* loaded = dynamic_cast<ZVPlayer*>(players[2])->GetComputerPlayer();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->RepairPointers(2, c.minor), 0);
        EXPECT_EQ(loaded->GetWallManager().GetNextWallCheckTime(), c.kept ? 640000u : 0u);
        EXPECT_EQ(loaded->GetWallManager().GetCurrentWallEnd(), c.kept ? ZVCPWallManager::Tile(16, 30) : ZVCPWallManager::Tile(0, 0));
        EXPECT_EQ(loaded->GetSpecialPowersManager().GetKindReadyTime(7),
                  c.kept ? mComputer->GetSpecialPowersManager().GetKindReadyTime(7) : 0u);
        // ASSERT here, as the first element is read below when the package was kept.
        ASSERT_EQ(loaded->GetSpecialPowersManager().GetTrackingPackages().size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_TRUE(loaded->GetSpecialPowersManager().GetTrackingPackages()[0].mName == "Banzai");
            ESChecksum after(false);
            loaded->GetChecksum(after);
            EXPECT_EQ(after.GetTotalChecksum(), before.GetTotalChecksum());
        }
    }
}

} // namespace
