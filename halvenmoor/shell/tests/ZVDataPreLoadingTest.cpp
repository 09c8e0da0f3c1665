// The data pre-loading thread: request order, the hold and the flush,
// synchronising, stopping with requests left, and a game load.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <filesystem>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "TestFiles.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/hud/ZVUIMainGameEvents.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// Guards the records below that the loader's thread writes while a test may be reading them.
std::mutex sLock;
std::vector<uint32_t> sHandled;  // tech node ids, in the order handled
std::thread::id sHandlerThread;
int sAdopted = 0;
int sErrors = 0;

// Stands in for the media functions. It notes the handling thread as well, because some requests
// must run on the loader's thread and a flush on the caller's.
void RecordNode(uint32_t, uint32_t node, bool)
{
    std::lock_guard lock(sLock);
    sHandled.push_back(node);
    sHandlerThread = std::this_thread::get_id();
}

// Swaps the media functions for recorders, so requests can be followed without loading media. The
// seams, the game state and the tables are shared by the program and are put back after each test.
class DataPreLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetPreLoadSeams() = ZVPreLoadSeams();
        ZVGetPreLoadSeams().techNodeMedia = RecordNode;
        // Unit classes go into the same list as tech nodes, which makes the order between the two
        // kinds of request visible.
        ZVGetPreLoadSeams().unitClassMedia = [](uint32_t, uint32_t unitClass, bool) { RecordNode(0, unitClass, true); };
        sHandled.clear();
        sAdopted = sErrors = 0;
    }
    void TearDown() override
    {
        ZVGetPreLoadSeams() = ZVPreLoadSeams();
        gGameState.Clear();
        ZVClearAllTables();
    }
    // Returns a copy made under the lock, so the caller can compare it while the thread goes on
    // recording.
    std::vector<uint32_t> Handled()
    {
        std::lock_guard lock(sLock);
        return sHandled;
    }
};

TEST_F(DataPreLoadingTest, RequestsRunInOrderAndSynchronizeWaitsForThem)
{
    ZVDataPreLoading loader(0);
    loader.Synchronize();  // an empty queue
    for (uint32_t node = 1; node <= 5; ++node) loader.PostLoadTechNode(1, node);
    loader.Synchronize();
    // No sleep is needed before this check: Synchronize returns only after the five requests
    // posted before it are handled.
    EXPECT_EQ(Handled(), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_NE(sHandlerThread, std::this_thread::get_id());
    loader.Stop();
}

TEST_F(DataPreLoadingTest, HeldRequestsWaitForTheFlushAndAFrontRequestGoesFirst)
{
    ZVDataPreLoading loader(0);
    loader.PostToThread(kzvPreLoadHold, 0, 0);
    // The hold is itself a request that the thread takes up in its own time. The wait ends after
    // about five seconds, so a thread that doesn't answer fails the test instead of hanging it.
    for (int wait = 0; wait < 5000 && !loader.GetIsHolding(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(loader.GetIsHolding());
    loader.PostLoadTechNode(1, 10);
    loader.PostToThread(kzvPreLoadTechNode, 1, 11);
    loader.PostLoadTechNode(1, 12);
    loader.PostLoadUnitClass(1, 9, true);
    // Gives the thread time to handle something by mistake; without the pause an empty list would
    // prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(Handled().empty());
    // Ends the hold and works through the queue on the calling thread before it returns, so the
    // results can be read at once.
    loader.Post(kzvPreLoadFlush, 0, 0, false);
    EXPECT_FALSE(loader.GetIsHolding());
    const std::vector<uint32_t> order = Handled();
    ASSERT_EQ(order.size(), 4u);
    // Unit class 9 was posted last but with the front flag, so it overtakes the three tech nodes.
    EXPECT_EQ(order[0], 9u);
    EXPECT_EQ(sHandlerThread, std::this_thread::get_id());
    loader.Stop();
}

TEST_F(DataPreLoadingTest, StoppingLeavesQueuedRequestsToTheDestructor)
{
    // Made with new so that the destructor can run in the middle of the test, with the queue still
    // filled.
    auto* loader = new ZVDataPreLoading(0);
    loader->PostToThread(kzvPreLoadHold, 0, 0);
    for (int wait = 0; wait < 5000 && !loader->GetIsHolding(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loader->PostPreload(new ZVMediaUsageList(3), false);
    loader->PostLoadTechNode(1, 1);
    loader->Stop();
    // The media list and the tech node are both still there: Stop ends the thread without working
    // off the queue.
    EXPECT_EQ(loader->GetQueuedCount(), 2u);
    delete loader;  // frees the media list unhandled
    EXPECT_TRUE(Handled().empty());
}

TEST_F(DataPreLoadingTest, AGameLoadIsAdoptedOrShowsItsErrorAndLeavesNothing)
{
    // Civilisations offered in epochs 5 to 9.
    std::vector<ZVTableRecord> rows;
    // Every row covers epochs 5 to 9, and the starting epoch of 6 set below lies inside that. The
    // twenty values from offset 220 to 296 are all set to -1.
    for (int32_t civilization = 0; civilization <= 2; ++civilization) {
        ZVTableRecord r(ZVFindTableInfo(39)->mLayout);
        r.SetInt(4, civilization);
        r.SetInt(212, 5);
        r.SetInt(216, 9);
        for (uint32_t o = 220; o <= 296; o += 4) r.SetInt(o, -1);
        rows.push_back(r);
    }
    ZVGetTable(39)->Assign(rows);
    ZVGameOptions options;
    for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
    options.mGameKind = 0;
    options.mStartingEpoch = 6;
    options.mPlayerOptions[0].mPlayerType = 1;
    options.mPlayerOptions[1].mPlayerType = 0;
    gWorld.mGameOptions = options;
    // Takes the place of the world: it counts the hand-over and clears the state, so the second
    // load starts from nothing.
    ZVGetPreLoadSeams().adoptGame = [](ZVGameState& state) {
        ++sAdopted;
        // The world would take these over; here they go.
        state.Clear();
    };
    ZVGetPreLoadSeams().showError = [](const UWideString&) { ++sErrors; };

    ZVDataPreLoading loader(0);
    loader.PostPreload(new ZVMediaUsageList(2), false);
    loader.Synchronize();
    EXPECT_TRUE(loader.GetLastLoadSucceeded());
    EXPECT_EQ(sAdopted, 1);
    EXPECT_EQ(sErrors, 0);

    // No civilisation to draw: the start fails, shows its text and what it
    // had made is gone.
    ZVGetTable(39)->Assign({});
    gWorld.mGameOptions.mPlayerOptions[0].mCivilization = 0;
    // A load may be posted without a media list.
    loader.PostPreload(nullptr, false);
    loader.Synchronize();
    EXPECT_FALSE(loader.GetLastLoadSucceeded());
    EXPECT_EQ(sErrors, 1);
    // The failed start must not leave half a game behind, neither players nor a map.
    EXPECT_EQ(gGameState.GetPlayerCount(), 0u);
    EXPECT_EQ(gGameState.mMap, nullptr);
    loader.Stop();
    gWorld.mGameOptions.ResetToDefaults();
}

TEST_F(DataPreLoadingTest, ASavedGameStartsFromItsFile)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    gWorld.SetPlayerCount(2);
    gWorld.SetPlayer(0, new ZVPlayer(UWideString("World"), 0));
    gWorld.SetPlayer(1, new ZVPlayer(UWideString("Anna"), 1));
    ASSERT_EQ(ZVSaveGame(UWideString("resume.zvs"), 5, true, UWideString(kzvSavedGamesFolder), true), 0);
    // The world is emptied after saving, so the names found later can come only from the file.
    gWorld.SetPlayer(0, nullptr);
    gWorld.SetPlayer(1, nullptr);
    gWorld.SetPlayerCount(0);

    // Kind 2 makes the loader read the saved game named in mMapType instead of setting up a new
    // one.
    gWorld.mGameOptions.mGameKind = 2;
    gWorld.mGameOptions.mMapType = UWideString("resume.zvs");
    {
        ZVDataPreLoading loader(0);
        loader.PostPreload(nullptr, false);
        loader.Synchronize();
        EXPECT_TRUE(loader.GetLastLoadSucceeded()) << static_cast<const char*>(loader.GetLastError());
        ASSERT_EQ(gGameState.GetPlayerCount(), 2u);
        EXPECT_STREQ(static_cast<const char*>(gGameState.GetPlayer(1)->GetName()), "Anna");
        loader.Stop();
    }
    gGameState.Clear();
    gWorld.mGameOptions.ResetToDefaults();
    FSInitialize(UWideString());
}

// A refresh of the in-game form that names a class holds a use of the
// class's media from its post until its handler; a refresh that cannot be
// posted gives the use back at once, and one without a class takes none.
TEST_F(DataPreLoadingTest, ARefreshOfTheInGameFormHoldsItsClassMediaUntilItIsHandled)
{
    // Static, so the function below can use it without a capture.
    static std::vector<std::pair<uint32_t, bool>> uses;
    uses.clear();
    ZVGetPreLoadSeams().techNodeMedia = [](uint32_t player, uint32_t node, bool load) {
        std::lock_guard lock(sLock);
        // Player and class share one number: player 3 with class 42 gives 3 * 1000 + 42 = 3042.
        // The flag is true when a use is taken and false when it is given back.
        uses.emplace_back(player * 1000 + node, load);
    };
    ZVDataPreLoading loader(0);
    // The form's requests reach the loader through this pointer. It is cleared again before the
    // local loader goes out of scope.
    gDataPreLoading = &loader;
    ZVInstallPreLoadRequests();
    ZVUserInterface ui; // no thread: every post is refused
    ZVRegisterMainGameHandlers(ui);
    EXPECT_NE(ui.PostRefreshMainGame(3, 42), 0);
    EXPECT_NE(ui.PostRefreshMainGame(3, kzvNoUnitClass), 0);
    loader.Synchronize();
    // The refused post took a use and returned it, in that order. The refresh without a class adds
    // nothing to the list.
    EXPECT_EQ(uses, (std::vector<std::pair<uint32_t, bool>>{{3042, true}, {3042, false}}));
    uses.clear();
    ui.ProcessMessage(ZVUIMessage{kzvuiRefreshMainGame, 3, 42});
    ui.ProcessMessage(ZVUIMessage{kzvuiRefreshMainGame, 3, kzvNoUnitClass});
    loader.Synchronize();
    // The message is handed straight to the handler without a post, so only the giving back
    // appears.
    EXPECT_EQ(uses, (std::vector<std::pair<uint32_t, bool>>{{3042, false}}));
    ZVRemovePreLoadRequests();
    gDataPreLoading = nullptr;
    loader.Stop();
}

} // namespace
