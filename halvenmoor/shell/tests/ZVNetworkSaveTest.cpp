// Every machine's save of a network game: where a load-or-save message
// goes as it arrives, and the simulation's save between ticks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVNetworkSave.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/world/ZVWorld.h"
#include "TestFiles.h"

namespace {

TEST(NetworkSaveTest, AMessageGoesWhereItsFlagsAndTheMachineSay)
{
    struct Case {
        uint8_t saveHere;
        bool host, singlePlayer, playingBack;
        ZVLoadOrSaveRoute route;
    } const cases[] = {
        {1, true, true, false, ZVLoadOrSaveRoute::kSaveHere},
        {1, true, false, false, ZVLoadOrSaveRoute::kSimulation},  // a network game saves everywhere
        {1, false, true, false, ZVLoadOrSaveRoute::kSimulation},  // only a host saves at once
        {0, true, true, false, ZVLoadOrSaveRoute::kSimulation},
        {0, false, false, false, ZVLoadOrSaveRoute::kSimulation},
        {0, true, false, true, ZVLoadOrSaveRoute::kNone},         // a host playing a recording back
        {0, false, false, true, ZVLoadOrSaveRoute::kSimulation},  // only the host plays back
        {1, true, true, true, ZVLoadOrSaveRoute::kSaveHere},
    };
    for (const Case& c : cases) {
        ZVMLoadOrSaveGame message(UWideString("g"), 0, c.saveHere, 0, 1, 0);
        EXPECT_EQ(ZVRouteLoadOrSave(message, c.host, c.singlePlayer, c.playingBack), c.route)
            << int(c.saveHere) << c.host << c.singlePlayer << c.playingBack;
    }
}

TEST(NetworkSaveTest, TheTextTakesTheFileName)
{
    // Without a string table the id stands for its text.
    EXPECT_STREQ(static_cast<const char*>(ZVFormatSaveText(kzvTextSavingOnEveryMachine, UWideString("a"))), "30661");
}

class NetworkSaveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSInitialize(UWideString(mFolder.Path().c_str()));
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        gWorld.SetPlayerCount(2);
        gWorld.SetPlayer(0, new ZVPlayer(UWideString("World"), 0));
        gWorld.SetPlayer(1, new ZVPlayer(UWideString("Anna"), 1));
        ZVNetworkSaveSeams& seams = ZVGetNetworkSaveSeams();
        seams.popTopForm = [this] { mSeen.push_back("pop"); };
        seams.showError = [this](long) { mSeen.push_back("error"); };
    }
    void TearDown() override
    {
        ZVGetNetworkSaveSeams() = ZVNetworkSaveSeams();
        gWorld.SetPlayer(0, nullptr);
        gWorld.SetPlayer(1, nullptr);
        gWorld.SetPlayerCount(0);
        FSInitialize(UWideString());
    }
    bool Saved(const std::string& name) const
    {
        return std::filesystem::exists(mFolder.Path() + "/data/Saved Games/" + name);
    }
    ScratchFolder mFolder;
    std::vector<std::string> mSeen;
};

TEST_F(NetworkSaveFileTest, TheGameIsSavedUnderItsNameAfterThePreSave)
{
    std::filesystem::create_directories(mFolder.Path() + "/data/Saved Games");
    EXPECT_EQ(ZVPerformLoadOrSave(ZVMLoadOrSaveGame(UWideString("plain.zvs"), 3, 0, 0, 1, 0), true), 0);
    EXPECT_TRUE(Saved("plain.zvs"));
    EXPECT_FALSE(Saved("Before the save"));
    EXPECT_EQ(ZVPerformLoadOrSave(ZVMLoadOrSaveGame(UWideString("both.zvs"), 3, 0, 0, 1, 1), false), 0);
    EXPECT_TRUE(Saved("both.zvs"));
    EXPECT_TRUE(Saved("Before the save"));
    // A machine of a test keeps its own file apart.
    EXPECT_EQ(ZVPerformLoadOrSave(ZVMLoadOrSaveGame(UWideString("g.zvs"), 3, 0, 0, 1, 0), false, UWideString("mine.zvs")), 0);
    EXPECT_TRUE(Saved("mine.zvs"));
    EXPECT_FALSE(Saved("g.zvs"));
    EXPECT_TRUE(mSeen.empty());
}

TEST_F(NetworkSaveFileTest, TheSimulationSavesUnderTheWriteLockOfItsStep)
{
    // The simulation's thread holds the world while the save runs between
    // its ticks; the save must not wait for a lock its own thread holds.
    std::filesystem::create_directories(mFolder.Path() + "/data/Saved Games");
    TSReadWriteLock* lock = gWorld.GetLock();
    ASSERT_NE(lock, nullptr);
    lock->WriteLock();
    const long result = ZVPerformLoadOrSave(ZVMLoadOrSaveGame(UWideString("held.zvs"), 3, 0, 0, 1, 1), false);
    lock->WriteUnlock();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Saved("held.zvs"));
    EXPECT_TRUE(Saved("Before the save"));
}

TEST_F(NetworkSaveFileTest, AFailedSaveIsReportedAndOnlyTheHostWithoutFlagBPopsItsForm)
{
    // No saved-games folder: nothing can be written.
    struct Case {
        bool host;
        uint8_t flagB;
        std::vector<std::string> seen;
    } const cases[] = {
        {true, 0, {"pop", "error"}},
        {true, 1, {"error"}},
        {false, 0, {"error"}},
    };
    for (const Case& c : cases) {
        mSeen.clear();
        EXPECT_NE(ZVPerformLoadOrSave(ZVMLoadOrSaveGame(UWideString("x.zvs"), 3, 0, c.flagB, 1, 1), c.host), 0);
        EXPECT_EQ(mSeen, c.seen) << c.host << int(c.flagB);
        EXPECT_FALSE(Saved("x.zvs"));
    }
}

} // namespace
