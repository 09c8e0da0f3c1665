// A human against a computer player through the program on screen, from the
// staged program folder with a fresh profile: the main menu leads through
// the single-player screen to the game-setup lobby, where the mouse sets the
// computer player's difficulty slider to 6, picks Continental in the random
// map picker, the smallest map and the fastest speed, and starts. The human's
// villagers, selected by a band, lay out a house; the town centre trains a
// villager; the villagers are sent to the berries. After five game minutes at
// that speed the human gives up (the chat line's words for a defeat) and
// leaves through the in-game menu; the post-game summary shows the computer
// player's row with food and wood gathered and ground explored.
// Everything reaches the game as SDL input events; the test reads the form
// stack, its controls (the lobby's, the summary's rows and bars), the game
// options the lobby changed, the program's log and the trace it writes for
// tests. Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/screens/ZVUIInGameMenu.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/tables/ZVGameOptions.h"
#include "halvenmoor/uishell/ZVRandomMapTypeForm.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "PlayHands.h"
#include "ScreenHands.h"

namespace {

using namespace screenhands;

// The lobby's start, map size and game speed lists, difficulty slider and
// map picture button; the post-game summary's form.
constexpr unsigned long kLobbyStart = 10;
constexpr unsigned long kLobbyMapSizeList = 177;
constexpr unsigned long kLobbyGameSpeedList = 209;
constexpr unsigned long kLobbyDifficultySlider = 207;
constexpr unsigned long kLobbyMapPicture = 179;
constexpr unsigned long kPostGame = 25;
// The summary's rows: a player's name label is control p; its bars in a
// column are the column's first cell + p - 1 (food and wood gathered, tiles
// explored).
constexpr unsigned long kFoodGathered = 153;
constexpr unsigned long kWoodGathered = 169;
constexpr unsigned long kExplored = 371;
// The setting asked for: slider 6, the smallest map, the fastest speed
// (the lobby's fourth line, "Very Fast").
constexpr int32_t kSlider = 6;
constexpr int32_t kSmallestMap = 0;
constexpr int32_t kFastestSpeed = 3;
// The game minutes the human plays before resigning.
constexpr uint32_t kPlayedMs = 5u * 60u * 1000u;

std::string Narrow(const UWideString& text) { return std::string(static_cast<const char*>(text)); }

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

UIForm* Form(unsigned long id) { return gUIManager != nullptr ? gUIManager->GetFormByID(id) : nullptr; }

// The game options as the lobby last set them, read under their lock.
template <class Read>
auto Options(Read read)
{
    TSReadWriteLock* lock = gGameOptions.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const auto value = read(gGameOptions);
    if (lock != nullptr) lock->ReadUnlock();
    return value;
}

// Opens a combo box of the current form and clicks line n of its list;
// true once the options hold what the line chose.
bool PickLine(const Player& hands, unsigned long index, unsigned long n, const std::function<bool()>& chosen)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto* combo = dynamic_cast<UIComboBox*>(Form(kLobby) != nullptr ? Form(kLobby)->GetControl(index) : nullptr);
        if (combo == nullptr || !ClickControl(hands, index)) return false;
        Sleep(400);
        UILBString* list = combo->GetListBox();
        if (list == nullptr) return false;
        const GERectangle& r = list->GetTextRectangle();
        const float y = r.GetTop() + (static_cast<float>(n) + 0.5f) * static_cast<float>(list->GetLineHeight());
        if (!hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, y)) return false;
        if (WaitUntil(chosen, 5)) return true;
    }
    return false;
}

// The difficulty slider moved by clicks on its track, a page (1) a click:
// first a step away from where it stands, so that the mouse sets the value
// even when it is already shown, then towards the value asked for.
bool SetDifficultyByMouse(const Player& hands, int32_t wanted)
{
    UIForm* lobby = Form(kLobby);
    auto* slider = dynamic_cast<UISlider*>(lobby != nullptr ? lobby->GetControl(kLobbyDifficultySlider) : nullptr);
    if (slider == nullptr) return false;
    const GERectangle r = slider->GetRectangle();
    const float y = (r.GetTop() + r.GetBottom()) * 0.5f;
    const auto value = [] { return Options([](const ZVGameOptions& o) { return o.mDifficultySlider; }); };
    bool moved = false;
    for (int click = 0; click < 14; ++click) {
        const int32_t now = value();
        if (moved && now == wanted) return true;
        // Away from the value first (down from the top, else up).
        const bool up = moved ? now < wanted : now < 10;
        if (!hands.Click(up ? r.GetRight() - 3.0f : r.GetLeft() + 3.0f, y)) return false;
        moved = WaitUntil([&] { return value() != now; }, 5) || moved;
    }
    return value() == wanted;
}

// The random-map picker from the lobby's map picture: the picture whose
// caption names the type, then OK; back in the lobby with the type chosen.
bool ChooseMapType(const Player& hands, const std::string& name)
{
    if (!ClickControl(hands, kLobbyMapPicture) || !WaitForForm(kzvFormRandomMapType, 20)) return false;
    UIForm* picker = Form(kzvFormRandomMapType);
    unsigned long picture = 0;
    for (unsigned long k = 0; k < kzvRandomMapPictureSlots && picture == 0 && picker != nullptr; ++k) {
        auto* caption = dynamic_cast<UITextLabel*>(picker->GetControl(kzvRandomMapFirstCaption + 2 * k));
        if (caption == nullptr || caption->GetDisplayMode() == 0) continue;
        UWideString text;
        caption->GetText(text, 0);
        if (Lower(Narrow(text)).find(Lower(name)) != std::string::npos) picture = kzvRandomMapFirstPicture + 2 * k;
    }
    if (picture == 0 || !ClickControl(hands, picture)) return false;
    Sleep(300);
    if (!ClickControl(hands, kzvRandomMapOk) || !WaitForForm(kLobby, 20)) return false;
    return WaitUntil([&] { return Lower(Options([](const ZVGameOptions& o) { return Narrow(o.mMapType); })).find(Lower(name)) !=
                                  std::string::npos; },
                     10);
}

// The records of the set-up: the own row, one computer player (type 0),
// every other row closed (4) or open (3) with no one in it.
int ComputerRecords()
{
    return Options([](const ZVGameOptions& o) {
        int computers = 0;
        for (size_t i = 0; i < o.mPlayerOptions.size(); ++i)
            if (o.mPlayerOptions[i].mPlayerType == 0 && o.mPlayerOptions[i].mLocalFlag == 0) ++computers;
        return computers;
    });
}

// Ctrl+C selects the town centre; its first grid button queues a villager.
bool TrainAVillager(const Player& hands, const std::string& trace)
{
    if (!TownCentreKeySelectsIt(hands, trace)) return false;
    Sleep(300);
    const size_t from = TraceLineCount(trace);
    float x = 0, y = 0;
    if (!ControlCentre(111, x, y) || !hands.Click(x, y)) return false;
    return WaitForTrace(trace, "queue ", from, 10, [](const std::string& q) { return q.find("6101x") != std::string::npos; });
}

// The local player's quit state (0 while it plays).
int32_t LocalQuitState()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const auto* local = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(gWorld.mLocalPlayer));
    const int32_t state = local != nullptr ? local->GetQuitState() : 0;
    if (lock != nullptr) lock->ReadUnlock();
    return state;
}

uint32_t GameMs()
{
    const ZVPhysics* physics = ZVGetPlaySimulation();
    return physics != nullptr ? physics->GetGameTimeMs() : 0;
}

// A shown player's row of the summary: its name and its bars' values.
struct SummaryRow {
    std::string mName;
    long mFood = -1;
    long mWood = -1;
    long mExplored = -1;
};

long BarValue(UIForm& form, unsigned long column, unsigned long row)
{
    auto* bar = dynamic_cast<UIStatusBar*>(form.GetControl(column + row - 1));
    return bar != nullptr ? bar->GetCurrentRangeValue() : -1;
}

std::vector<SummaryRow> SummaryRows()
{
    std::vector<SummaryRow> rows;
    UIForm* form = Form(kPostGame);
    if (form == nullptr) return rows;
    for (unsigned long p = 1; p <= 8; ++p) {
        auto* name = dynamic_cast<UITextLabel*>(form->GetControl(p));
        if (name == nullptr || name->GetDisplayMode() == 0) continue;
        SummaryRow row;
        UWideString text;
        name->GetText(text, 0);
        row.mName = Narrow(text);
        row.mFood = BarValue(*form, kFoodGathered, p);
        row.mWood = BarValue(*form, kWoodGathered, p);
        row.mExplored = BarValue(*form, kExplored, p);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(ComputerPlayerOnScreen, AHumanPlaysAComputerPlayerAtSliderSixAndTheSummaryShowsItsFigures)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("computer-player-on-screen");
    ASSERT_NE(profile, "");
    const std::string trace = profile + "/play-trace.txt";
    setenv("HALVENMOOR_PLAY_TRACE", trace.c_str(), 1);
    gIntroMovieSkipPressed = [] { return true; };

    std::vector<std::string> reached;
    std::string failure;
    int computers = -1;
    int32_t slider = -1, mapSize = -1, speed = -1;
    std::string mapType;
    uint32_t playedMs = 0;
    std::string localName;
    std::vector<SummaryRow> rows;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const QuitWhenDone quit;
        const StepLog step{failure, &reached};
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "lobby")) return;
        Sleep(500);
        if (!step(SetDifficultyByMouse(hands, kSlider), "difficulty")) return;
        if (!step(ChooseMapType(hands, "Continental"), "map type")) return;
        if (!step(PickLine(hands, kLobbyMapSizeList, kSmallestMap,
                           [] { return Options([](const ZVGameOptions& o) { return o.mMapSize; }) == kSmallestMap; }),
                  "map size"))
            return;
        if (!step(PickLine(hands, kLobbyGameSpeedList, kFastestSpeed,
                           [] { return Options([](const ZVGameOptions& o) { return o.mGameSpeed; }) == kFastestSpeed; }),
                  "game speed"))
            return;
        computers = ComputerRecords();
        slider = Options([](const ZVGameOptions& o) { return o.mDifficultySlider; });
        mapSize = Options([](const ZVGameOptions& o) { return o.mMapSize; });
        speed = Options([](const ZVGameOptions& o) { return o.mGameSpeed; });
        mapType = Options([](const ZVGameOptions& o) { return Narrow(o.mMapType); });
        if (!step(ClickControl(hands, kLobbyStart) && WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1500);
        TopBar start;
        if (!step(WaitForTopBar(trace, 30, [&](const TopBar& bar) { return (start = bar).mBuildings >= 1; }), "top bar"))
            return;
        // The human's economy: a house, a villager, the berries.
        if (!step(SelectByBand(hands, trace, false), "band selection")) return;
        if (!step(PlaceAHouse(hands, trace), "house placed")) return;
        if (!step(TrainAVillager(hands, trace), "villager queued")) return;
        if (!step(WaitForTopBar(trace, 120,
                                [&](const TopBar& bar) {
                                    return bar.mBuildings > start.mBuildings && bar.mPopulation > start.mPopulation;
                                }),
                  "house built and villager trained"))
            return;
        if (!step(SelectByBand(hands, trace, false), "band selection again")) return;
        float fromX = 0, fromY = 0;
        GE3DPoint food;
        if (!step(LastSelectionPlace(trace, fromX, fromY) && NearestFood(fromX, fromY, food), "food found")) return;
        // The view comes to rest after the last scroll before the berries
        // are aimed at; what each try saw goes with a failure.
        const bool inView = ScrollToward(hands, food);
        Sleep(500);
        std::string tries;
        if (!step(inView && RightClickGathers(hands, trace, food, tries), "gather order")) {
            failure += tries;
            return;
        }
        // Game time runs at the fastest speed until the minutes are played.
        if (!step(WaitUntil([] { return GameMs() >= kPlayedMs; }, 400), "minutes played")) return;
        playedMs = GameMs();
        // The human gives up (the chat line's words for a defeat: cheats are
        // on in a single-player game), then leaves: the summary of a game
        // decided for this machine.
        Chat(hands, "gracious defeat");
        if (!step(WaitUntil([] { return LocalQuitState() != 0; }, 30), "defeated")) return;
        Sleep(1000);
        if (CurrentForm() == kMessageBox) ClickControl(hands, 1);
        if (!step(WaitForForm(kInGame, 30) || CurrentForm() == kPostGame, "back in the game")) return;
        if (CurrentForm() != kPostGame) {
            if (!step(OpenInGameMenu(hands), "in-game menu")) return;
            if (!step(ClickControl(hands, kzvMenuLeave) && WaitForForm(kMessageBox, 30), "leave question")) return;
            if (!step(ClickControl(hands, 1) && WaitForForm(kPostGame, 60), "post-game summary")) return;
        }
        Sleep(1000);
        const ZVGameSummary& summary = gWorld.mGameSummary;
        if (summary.mLocalRecord < summary.mRecords.size())
            localName = Narrow(summary.mRecords[summary.mLocalRecord].mDisplayName);
        rows = SummaryRows();
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 600, stop, driver);
    ASSERT_GE(result, 0) << "no program log";
    std::error_code kept;
    std::filesystem::copy_file(trace, std::filesystem::current_path() / "computer-player-on-screen-trace.txt",
                               std::filesystem::copy_options::overwrite_existing, kept);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "");
    // The lobby's settings, as the mouse left them.
    EXPECT_EQ(computers, 1);
    EXPECT_EQ(slider, kSlider);
    EXPECT_EQ(mapSize, kSmallestMap);
    EXPECT_EQ(speed, kFastestSpeed);
    EXPECT_NE(Lower(mapType).find("continental"), std::string::npos) << mapType;
    EXPECT_GE(playedMs, kPlayedMs);
    // Two rows, the human's and the computer player's; the computer player
    // gathered food and wood and explored ground in the minutes played.
    ASSERT_EQ(rows.size(), 2u);
    const SummaryRow* computer = nullptr;
    for (const SummaryRow& row : rows)
        if (row.mName != localName) computer = &row;
    ASSERT_NE(computer, nullptr) << "no row but the human's (" << localName << ")";
    RecordProperty("computer_player", computer->mName + " food " + std::to_string(computer->mFood) + " wood " +
                                          std::to_string(computer->mWood) + " explored " +
                                          std::to_string(computer->mExplored));
    EXPECT_GT(computer->mFood, 0) << computer->mName;
    EXPECT_GT(computer->mWood, 0) << computer->mName;
    EXPECT_GT(computer->mExplored, 0) << computer->mName;
    std::filesystem::remove_all(profile);
}
