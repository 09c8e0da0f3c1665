// The program's start and stop in the headless profile, over the built data
// set: every task runs, and a failure at any step stops what started before.
#include <gtest/gtest.h>

#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/shell/ZVBinaryChecksum.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVHeadlessInterface.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UShutdown.h"
#include "corvane/util/URegistry.h"
#include "halvenmoor/shell/ZVCheatCodes.h"
#include "halvenmoor/shell/ZVCommandLine.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVLoadingScreen.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "platform/registry/Registry.h"

namespace {

std::string GameFolder()
{
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    return dir != nullptr ? dir : "";
}

size_t ThreadCount()
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

class ShellStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        const char* old = std::getenv("CORVANE_REGISTRY_DIR");
        if (old != nullptr) mOldRegistry = old;
        ::setenv("CORVANE_REGISTRY_DIR", mRegistry.Path().c_str(), 1);
        FSInitialize(UWideString(GameFolder().c_str()));
        ZVSetStartupProfile(ZVStartupProfile::Headless);
        ZVTakeStartupProblems();
        mThreadsBefore = ThreadCount();
    }
    void TearDown() override
    {
        ZVInjectStartupFailure("");
        ZVSetStartupProfile(ZVStartupProfile::Full);
        if (mOldRegistry.empty())
            ::unsetenv("CORVANE_REGISTRY_DIR");
        else
            ::setenv("CORVANE_REGISTRY_DIR", mOldRegistry.c_str(), 1);
    }
    bool SettingsWritten() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(mRegistry.Path()))
            if (entry.path().extension() == ".reg" && std::filesystem::file_size(entry.path()) > 0) return true;
        return false;
    }

    ScratchFolder mRegistry;
    std::string mOldRegistry;
    size_t mThreadsBefore = 0;
};

TEST_F(ShellStartTest, HeadlessStartRunsEveryTaskOnceAndStopsCleanly)
{
    UWideString error;
    ASSERT_TRUE(ZVInitialize(error));
    ASSERT_NE(gStartupManager.GetThread(), nullptr);
    // Preparing the user folders ran the graphic objects at once, after the
    // sound table they need, and left the saved-games folder in place.
    for (const int32_t id : {3, 4}) {
        ASSERT_NE(gStartupManager.GetNode(id), nullptr) << id;
        EXPECT_TRUE(gStartupManager.GetNode(id)->GetHasRun()) << id;
    }
    EXPECT_TRUE(std::filesystem::is_directory(GameFolder() + "/data/Saved Games")) << GameFolder();
    EXPECT_TRUE(gSaveLoadThreadManager.GetIsRunning());
    EXPECT_NE(gDataPreLoading, nullptr);
    gStartupManager.RunAllNodes();
    // The interface's stand-in answers a game start: the load runs on the
    // pre-loading thread, the main-screen message answers the host.
    {
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 0;
        options.mStartingEpoch = 6;
        options.mEndingEpoch = 9;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        gWorld.mGameOptions = options;
        gPlayerServices.PostToUI(kzvuiStartLoading, 0);
        gDataPreLoading->Synchronize();
        EXPECT_TRUE(gDataPreLoading->GetLastLoadSucceeded())
            << static_cast<const char*>(gDataPreLoading->GetLastError());
        EXPECT_EQ(gGameState.GetPlayerCount(), 3u);
        std::vector<uint8_t> answered;
        gHeadlessInterface.mSendToHost = [&answered](const ZVMLoadMainScreenResponse& m) {
            answered.push_back(m.mPlayerNumber);
        };
        gPlayerServices.PostToUI(kzvuiLoadingFinished, 0);
        gPlayerServices.PostToUI(1046, 0);
        EXPECT_EQ(answered, (std::vector<uint8_t>{1}));
        EXPECT_EQ(gHeadlessInterface.TakeLog().size(), 3u);
        gHeadlessInterface.mSendToHost = nullptr;
        gGameState.Clear();
        gWorld.mGameOptions.ResetToDefaults();
    }
    // The data checksum is in the version text.
    EXPECT_TRUE(gBinaryChecksumManager.GetIsComputed());
    EXPECT_EQ(ZVServer::GetVersionText(),
              ZVBinaryChecksumManager::MakeVersionText(UWideString("v1.0"), gBinaryChecksumManager.GetChecksum(false)));

    const std::vector<int32_t> ids = gStartupManager.GetNodeIds();
    const std::set<int32_t> unique(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), ids.size());
    // Every task of the list but those without a node here: 7 (the effects
    // file rides on the events node), 19 and 44 (no task), 24 and 51 (fonts
    // and mouse pointers need the screen), 36 and 37 (no node).
    const std::set<int32_t> absent{7, 19, 24, 36, 37, 44, 51};
    for (int32_t id = 1; id <= 52; ++id) {
        if (absent.count(id) != 0) {
            EXPECT_EQ(unique.count(id), 0u) << id;
            continue;
        }
        ASSERT_EQ(unique.count(id), 1u) << "task " << id << " " << ZVGetStartupTaskName(id);
        EXPECT_TRUE(gStartupManager.GetNode(id)->GetHasRun()) << id;
    }
    for (const std::string& problem : ZVTakeStartupProblems()) ADD_FAILURE() << problem;
    EXPECT_FALSE(gUnitClassIds.empty());
    EXPECT_NE(gUnitManager, nullptr);
    // The classes were built from the template tree's nodes: the sample
    // seer offers an ability node (class flag 10), the villager takes the
    // epoch of its technology.
    {
        const ZVUnitClass* seer = ZVGetUnitClass(47);
        ASSERT_NE(seer, nullptr);
        EXPECT_TRUE(seer->mClassFlags.Test(10));
        const ZVUnitClass* villager = ZVGetUnitClass(2);
        ASSERT_NE(villager, nullptr);
        ASSERT_NE(ZVGetTechTreeTemplate(), nullptr);
        const ZVTechTreeNode* node = ZVGetTechTreeTemplate()->GetNode(villager->mTechNodeId);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(villager->mEpoch, node->mEpoch);
    }
    // The cheat words come from the program's string table.
    ASSERT_NE(gCheatCodes, nullptr);
    EXPECT_EQ(gCheatCodes->Lookup(UWideString("Golden Harvest")), 5u);

    ZVShutdown();
    UShutdown(true, false);
    EXPECT_EQ(gStartupManager.GetThread(), nullptr);
    EXPECT_FALSE(gSaveLoadThreadManager.GetIsRunning());
    EXPECT_EQ(gDataPreLoading, nullptr);
    EXPECT_EQ(gStartupManager.GetNodeCount(), 0u);
    EXPECT_TRUE(gUnitClassIds.empty());
    EXPECT_EQ(gUnitManager, nullptr);
    EXPECT_EQ(gCheatCodes, nullptr);
    EXPECT_EQ(ThreadCount(), mThreadsBefore);
    EXPECT_TRUE(SettingsWritten());
}

TEST_F(ShellStartTest, AFailureAtAnyStepLeavesNoThreadAndTheSettingsWritten)
{
    const std::vector<std::string>& steps = ZVGetStartupStepNames();
    ASSERT_GE(steps.size(), 10u);
    bool afterSettings = false;
    for (const std::string& step : steps) {
        SCOPED_TRACE(step);
        std::filesystem::remove_all(mRegistry.Path());
        std::filesystem::create_directories(mRegistry.Path());
        ZVInjectStartupFailure(step);
        UWideString error;
        EXPECT_FALSE(ZVInitialize(error));
        UShutdown(false, false);
        EXPECT_EQ(gStartupManager.GetThread(), nullptr);
        EXPECT_FALSE(gSaveLoadThreadManager.GetIsRunning());
        EXPECT_EQ(gDataPreLoading, nullptr);
        EXPECT_EQ(gStartupManager.GetNodeCount(), 0u);
        EXPECT_EQ(ThreadCount(), mThreadsBefore);
        EXPECT_EQ(gUnitManager, nullptr);
        if (afterSettings) {
            EXPECT_TRUE(SettingsWritten());
        }
        if (step == "settings") afterSettings = true;
        ZVTakeStartupProblems();
    }
}

// A start that fails ends the program with an error and a message that
// names what failed: a step that fails, and a settings file that is not one.
TEST_F(ShellStartTest, AFailedStartEndsWithAnErrorAndSaysWhatFailed)
{
    struct Case {
        const char* inject;      // the step made to fail (empty: none)
        const char* settings;    // the settings file's text (null: none)
        const char* named;       // what the message must name
    };
    const Case cases[] = {
        {"settings", nullptr, "settings"},
        {"graphics", nullptr, "graphics"},
        {"sounds", nullptr, "sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inject) + "|" + (c.settings != nullptr ? c.settings : "(none)"));
        std::filesystem::remove_all(mRegistry.Path());
        std::filesystem::create_directories(mRegistry.Path());
        if (c.settings != nullptr) {
            std::string file;
            ASSERT_EQ(platform::registry::RootFile(platform::registry::Root::CurrentUser, file), 0);
            std::ofstream(file, std::ios::binary) << c.settings;
        }
        ZVInjectStartupFailure(c.inject);
        testing::internal::CaptureStderr();
        const int result = ZVRunProgram(UWideString(""));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(result, 0);
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_EQ(ThreadCount(), mThreadsBefore);
        ZVInjectStartupFailure("");
        ZVTakeStartupProblems();
    }
}

// A damaged settings file does not stop the start: what reads well of it is
// kept, the rest takes its defaults, the player is told which file and
// lines, and the file as it was is kept beside it.
TEST_F(ShellStartTest, ADamagedSettingsFileIsMendedAndTheStartGoesOn)
{
    const std::string head = "velmora-registry\t1\nkey\tSoftware\\Tavik\\Velmora\n";
    const std::string kept = "dword\tSound Volume\t42\n";
    const std::string name = "string\tPlayer Name\tAnna\n";
    const struct {
        const char* label;
        std::string text;
        bool volumeKept, nameKept;
    } cases[] = {
        {"one bad line", head + kept + "Grab Scroll Speed = 20\n" + name + "end\t1\t3\n", true, true},
        {"empty", "", false, false},
        {"truncated", head + kept + name.substr(0, 9), true, false},
        {"junk", std::string("\x01\x02junk\xff\xfe not a settings file\n\t\t\n", 32), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(mRegistry.Path());
        std::filesystem::create_directories(mRegistry.Path());
        std::string file;
        ASSERT_EQ(platform::registry::RootFile(platform::registry::Root::CurrentUser, file), 0);
        std::ofstream(file, std::ios::binary) << c.text;
        testing::internal::CaptureStderr();
        const int result = ZVRunProgram(UWideString(""));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 0) << said;
        EXPECT_NE(said.find("The settings file " + file + " was damaged"), std::string::npos) << said;
        std::ifstream copy(file + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), c.text);
        std::ifstream mended(file, std::ios::binary);
        const std::string now(std::istreambuf_iterator<char>(mended), {});
        EXPECT_EQ(now.find("Sound Volume\t42\n") != std::string::npos, c.volumeKept) << now;
        EXPECT_EQ(now.find("Player Name\tAnna\n") != std::string::npos, c.nameKept) << now;
        // The rest of the settings are there again, at their defaults.
        EXPECT_NE(now.find("Grab Scroll Speed\t20\n"), std::string::npos) << now;
        EXPECT_EQ(ThreadCount(), mThreadsBefore);
        ZVTakeStartupProblems();
    }
}

// A program folder whose data lacks the unit table (loose file and archive
// alike) refuses to start, and says which file is missing.
TEST_F(ShellStartTest, AMissingUnitTableRefusesTheStart)
{
    namespace fs = std::filesystem;
    ScratchFolder program;
    const fs::path game = GameFolder();
    // Everything linked but the data's archive and the one table.
    for (const fs::directory_entry& entry : fs::directory_iterator(game))
        if (entry.path().filename() != "data")
            fs::create_symlink(entry.path(), fs::path(program.Path()) / entry.path().filename());
    fs::create_directories(fs::path(program.Path()) / "data" / "db");
    for (const fs::directory_entry& entry : fs::directory_iterator(game / "data")) {
        const fs::path name = entry.path().filename();
        if (name == "db" || name == "data.vkd") continue;
        fs::create_symlink(entry.path(), fs::path(program.Path()) / "data" / name);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(game / "data" / "db"))
        if (entry.path().filename() != "dbobjects.dat")
            fs::create_symlink(entry.path(), fs::path(program.Path()) / "data" / "db" / entry.path().filename());
    FSInitialize(UWideString(program.Path().c_str()));
    testing::internal::CaptureStderr();
    const int result = ZVRunProgram(UWideString(""));
    const std::string said = testing::internal::GetCapturedStderr();
    FSInitialize(UWideString(GameFolder().c_str()));
    EXPECT_NE(result, 0);
    EXPECT_NE(said.find("dbobjects.dat is missing"), std::string::npos) << said;
    EXPECT_EQ(gStartupManager.GetThread(), nullptr);
    EXPECT_EQ(ThreadCount(), mThreadsBefore);
    ZVTakeStartupProblems();
}

// Each start reads the settings and each end writes them back: start after
// start, every setting stays as the player left it (no volume or speed
// creeps down by one each time).
TEST_F(ShellStartTest, StartingAndEndingManyTimesKeepsEverySetting)
{
    std::string file;
    ASSERT_EQ(platform::registry::RootFile(platform::registry::Root::CurrentUser, file), 0);
    auto read = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    testing::internal::CaptureStderr();
    ASSERT_EQ(ZVRunProgram(UWideString("")), 0);
    testing::internal::GetCapturedStderr();
    std::string text = read();
    // Whole percentages that a float holds only to its nearest.
    for (const auto& [name, value] : {std::pair{"Sound Volume", "90"}, {"Music Volume", "89"},
                                      {"Grab Scroll Speed", "19"}, {"Side Scroll Speed", "2001"},
                                      {"Zoom Lock", "57"}, {"Max Number Of Sounds (percent)", "29"}}) {
        const std::string key = std::string("\t") + name + "\t";
        const size_t at = text.find(key);
        ASSERT_NE(at, std::string::npos) << name;
        const size_t end = text.find('\n', at);
        text.replace(at + key.size(), end - at - key.size(), value);
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    for (int start = 0; start < 4; ++start) {
        SCOPED_TRACE(start);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ZVRunProgram(UWideString("")), 0);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read(), text);
    }
    ZVTakeStartupProblems();
}

// The intro movies play at the first start and at no later one, unless the
// settings ask for them at every start; a start that the command line opens
// elsewhere (the editor, a game to load) plays none. The first start keeps
// at once that they played: a program ended before its shutdown (here: the
// saved games' conversion, which looks at the settings file while the
// program still runs) plays them no more than one that shut down.
TEST_F(ShellStartTest, TheIntroMoviesPlayAtTheFirstStartOnlyUnlessEveryStartIsAsked)
{
    std::vector<bool> skips;
    ZVGetStartupSeams().playIntroMovies = [&skips](bool skip) { skips.push_back(skip); };
    auto seenInTheFile = [] {
        platform::registry::Type type{};
        uint32_t value = 0;
        size_t size = sizeof value;
        return platform::registry::QueryValue(platform::registry::Root::CurrentUser, kzvSettingsKey,
                                              "Intro Movies Seen", &type, &value, &size) == 0 &&
               type == platform::registry::Type::Dword && value == 1;
    };
    bool seenBeforeShutdown = false;
    ZVGetCommandLineActions().convertSavedGames = [&] { seenBeforeShutdown = seenInTheFile(); };
    // Each start, a fresh program's: the settings as the file holds them.
    auto start = [&](const char* commandLine) {
        skips.clear();
        // (The conversion runs the start-up tasks at once, as a program that
        // ends after it; the next start here is a new program's.)
        gStartupManager.SetRunImmediately(false);
        testing::internal::CaptureStderr();
        const int status = ZVRunProgram(UWideString(commandLine));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 0) << commandLine << ": " << said;
        EXPECT_EQ(skips.size(), 1u) << commandLine;
        return skips.size() == 1 && !skips[0];
    };
    EXPECT_TRUE(start("-update_saved_games"));
    EXPECT_TRUE(seenBeforeShutdown);
    EXPECT_TRUE(seenInTheFile());
    EXPECT_FALSE(start(""));
    EXPECT_FALSE(start(""));
    // Asked for at every start, they play at every start the command line
    // leaves to the front end.
    {
        URegistry registry;
        registry.CreateRegistryKey(kuRegistryCurrentUser, kzvSettingsKey);
        ASSERT_EQ(registry.CreateRegistryValue(kuRegistryCurrentUser, kzvSettingsKey, "Intro Movies Every Start", 1L), 0);
    }
    EXPECT_TRUE(start(""));
    EXPECT_TRUE(start(""));
    EXPECT_FALSE(start("-scenarioeditor"));
    EXPECT_FALSE(start("-loadgame \"x\""));
    // A fresh profile plays them again, but not from the editor's start.
    std::filesystem::remove_all(mRegistry.Path());
    std::filesystem::create_directories(mRegistry.Path());
    EXPECT_FALSE(start("-scenarioeditor"));
    EXPECT_TRUE(start(""));
    ZVGetCommandLineActions().convertSavedGames = nullptr;
    ZVGetStartupSeams().playIntroMovies = nullptr;
    ZVSetLoadGameSwitch(false);
    ZVTakeStartupProblems();
}

// What the loading picture's window saw during a start.
struct LoadingWindowLog {
    std::thread::id starter;
    bool otherThread = false;
    bool dataPathAtOpen = false;
    bool startupThreadAtOpen = true;
    int opened = 0, paints = 0, closed = 0;
    bool open = false;
};
LoadingWindowLog gLoadingLog;

void InstallLoadingWindowLog()
{
    gLoadingLog = LoadingWindowLog();
    gLoadingLog.starter = std::this_thread::get_id();
    ZVLoadingScreenSeams& s = ZVGetLoadingScreenSeams();
    s.loadPicture = [](const std::string&, int32_t& w, int32_t& h) {
        w = 64;
        h = 48;
        return true;
    };
    s.getDesktopSize = [](int32_t& w, int32_t& h) {
        w = 640;
        h = 480;
    };
    s.openWindow = [](int32_t, int32_t, int32_t, int32_t) {
        gLoadingLog.otherThread |= std::this_thread::get_id() != gLoadingLog.starter;
        gLoadingLog.dataPathAtOpen = gDataPath != nullptr;
        gLoadingLog.startupThreadAtOpen = gStartupManager.GetThread() != nullptr;
        ++gLoadingLog.opened;
        gLoadingLog.open = true;
        return true;
    };
    s.pumpWindow = [] {
        gLoadingLog.otherThread |= std::this_thread::get_id() != gLoadingLog.starter;
        ++gLoadingLog.paints;
        return gLoadingLog.open;
    };
    s.closeWindow = [] {
        gLoadingLog.otherThread |= std::this_thread::get_id() != gLoadingLog.starter;
        if (gLoadingLog.open) ++gLoadingLog.closed;
        gLoadingLog.open = false;
    };
}

TEST_F(ShellStartTest, TheLoadingPictureShowsFromTheDataPathUntilTheStartEnds)
{
    const std::vector<std::string>& steps = ZVGetStartupStepNames();
    const size_t dataPath = static_cast<size_t>(std::find(steps.begin(), steps.end(), "data path") - steps.begin());
    ASSERT_LT(dataPath, steps.size());
    // A start that succeeds, then one that fails late: the window opens once
    // the data is known, before the services start, is painted after every
    // later step by the starting thread alone, and is gone when the start
    // returns.
    for (const char* failing : {"", "game objects"}) {
        SCOPED_TRACE(failing);
        InstallLoadingWindowLog();
        ZVInjectStartupFailure(failing);
        UWideString error;
        EXPECT_EQ(ZVInitialize(error), failing[0] == 0);
        EXPECT_EQ(gLoadingLog.opened, 1);
        EXPECT_TRUE(gLoadingLog.dataPathAtOpen);
        EXPECT_FALSE(gLoadingLog.startupThreadAtOpen);
        EXPECT_FALSE(gLoadingLog.otherThread);
        EXPECT_EQ(gLoadingLog.closed, 1);
        EXPECT_FALSE(gLoadingLog.open);
        const size_t ran = failing[0] == 0 ? steps.size()
                                           : static_cast<size_t>(std::find(steps.begin(), steps.end(), failing) -
                                                                 steps.begin());
        // The first paint, then one after each step that ended well.
        EXPECT_EQ(gLoadingLog.paints, static_cast<int>(ran - dataPath));
        ZVGetLoadingScreenSeams() = ZVLoadingScreenSeams();
        if (failing[0] == 0) ZVShutdown();
        UShutdown(failing[0] == 0, false);
        EXPECT_EQ(ThreadCount(), mThreadsBefore);
        ZVTakeStartupProblems();
    }
}

} // namespace
