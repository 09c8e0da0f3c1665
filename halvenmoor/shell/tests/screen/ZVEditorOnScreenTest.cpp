// The scenario editor as a player reaches it: the main menu's Editors
// button, the editors sub-menu's Scenario Editor, the editor form over its
// own map, a quick save, a quick load and a quick save again, the units
// page with a building placed by the mouse and saved, then Exit without
// saving back to the editors menu.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "PlayHands.h"
#include "ScenarioHands.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "ScreenHands.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "corvane/ui/UIButton.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"

using namespace screenhands;

namespace {

constexpr unsigned long kEditorsMenu = 9;
constexpr unsigned long kMainEditorsButton = 4;
constexpr unsigned long kScenarioEditorChoice = 1;
// The exit question's No: leave without saving.
constexpr unsigned long kBoxNo = 2;

using savedchunks::ChunksOf;
using savedchunks::SavedChunk;

// The index of a control of the current form by its id; -1 without one.
long IndexOf(unsigned long id)
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    UIControl* control = form != nullptr ? form->GetControlById(id) : nullptr;
    return control != nullptr ? static_cast<long>(control->GetIndex()) : -1;
}

// The file's bytes once it exists and has not changed for a moment (a
// different content than `before`); empty when none came within the time.
std::string WaitForFile(const std::filesystem::path& path, const std::string& before, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (std::filesystem::exists(path)) {
            const std::string bytes = ReadAll(path);
            Sleep(300);
            if (!bytes.empty() && bytes != before && ReadAll(path) == bytes) return bytes;
        }
        Sleep(100);
    }
    return {};
}

ZVUIFScenarioEditor* Editor() { return gUIManager != nullptr ? dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm) : nullptr; }

bool WaitUntilUnblocked(int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (ZVUIFScenarioEditor* editor = Editor(); editor != nullptr && !editor->GetInputBlocked()) return true;
        Sleep(100);
    }
    return false;
}

uint32_t UnitsOf(uint32_t player)
{
    const RTSPlayer* owner = gWorld.GetPlayer(player);
    return owner != nullptr ? owner->GetUnitCount() : 0;
}

// A point of the editor's 800 x 600 frame on the screen.
void FramePoint(float x, float y, float& sx, float& sy)
{
    ZVUIFScenarioEditor* editor = Editor();
    const float scaleX = editor != nullptr ? (editor->GetRectangle().GetRight() + 1.0f) / 800.0f : 1.0f;
    const float scaleY = editor != nullptr ? (editor->GetRectangle().GetBottom() + 1.0f) / 600.0f : 1.0f;
    sx = x * scaleX;
    sy = y * scaleY;
}

bool ClickId(const Player& hands, unsigned long id)
{
    const long index = IndexOf(id);
    return index >= 0 && ClickControl(hands, static_cast<unsigned long>(index));
}

// Every page button, file button and diplomacy cell of the editor shows a
// picture, normal and pressed, cut from the editor's button texture.
bool ButtonsHavePictures()
{
    ZVUIFScenarioEditor* editor = dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm);
    if (editor == nullptr) return false;
    std::vector<UIButton*> buttons;
    for (unsigned long id = kzvSELoadButton; id <= kzvSEExitButton; ++id)
        buttons.push_back(dynamic_cast<UIButton*>(editor->GetControlById(id)));
    for (unsigned long row = 0; row < kzvSEPageCount; ++row)
        buttons.push_back(dynamic_cast<UIButton*>(editor->GetControlById(kzvSEFirstPageButton + row)));
    auto* players = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(5));
    buttons.push_back(players != nullptr ? players->GetCell(1, 2) : nullptr);
    for (UIButton* button : buttons)
        if (button == nullptr || button->GetNormalBitmap() == nullptr || button->GetPressedBitmap() == nullptr)
            return false;
    return true;
}

TEST(EditorOnScreen, TheMainMenuLeadsIntoTheEditorAndItsExitBackToTheMenu)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-on-screen");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<std::string> reached;
    uint32_t pageAfterClick = 99;
    std::string firstSave, secondSave;
    bool quickLoaded = false;
    uint32_t unitsBefore = 0, unitsAfter = 0;
    std::string placedSave;
    const std::filesystem::path quickSave = std::filesystem::path(game) / "ZVQuickSave.scn";
    std::filesystem::remove(quickSave);
    bool editorFlagWhileOpen = false, editorFlagAfter = true;
    bool buttonPictures = false;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ChooseEditor(hands, kScenarioEditorChoice, kEditorsMenu, kzvSEFormID, 90), "scenario editor"))
            return;
        editorFlagWhileOpen = gInScenarioEditor;
        buttonPictures = ButtonsHavePictures();
        // Quick save (semicolon), quick load (slash), quick save again: the
        // reloaded scenario saves as it was.
        // The camera chunk keeps the point the camera looks at as it moves:
        // each save waits until a move the editor's opening or the load
        // began has ended (a busy machine draws it out).
        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SEMICOLON);
        firstSave = WaitForFile(quickSave, "", 25);
        if (!step(!firstSave.empty(), "quick save")) return;
        hands.Key(SDL_SCANCODE_SLASH);
        Sleep(500);
        if (!step(WaitUntilUnblocked(25) && WaitForForm(kzvSEFormID, 25), "quick load")) return;
        quickLoaded = Editor() != nullptr && Editor()->GetQuickAction()->GetSucceeded();
        std::filesystem::remove(quickSave);
        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SEMICOLON);
        secondSave = WaitForFile(quickSave, "", 25);
        if (!step(!secondSave.empty(), "second quick save")) return;
        // The units page button.
        if (!step(ClickId(hands, kzvSEFirstPageButton + 3), "units page")) return;
        Sleep(800);
        if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(gUIManager->mEditorForm)) pageAfterClick = editor->GetCurrentRow();
        // The buildings' type button, Space to place the first building
        // listed, a click in the map, the right button to stop placing,
        // then a quick save with the building.
        unitsBefore = UnitsOf(1);
        if (!step(ClickId(hands, kzvSEUFirstType + 3), "buildings")) return;
        Sleep(500);
        // Where the map lets a building stand: a few points of the view in
        // turn until one takes it.
        float mapX = 0, mapY = 0;
        hands.Key(SDL_SCANCODE_SPACE);
        Sleep(1500);
        // The first six points, then a grid over the view: the map is drawn
        // anew for each run, and its water or slopes may cover a few points.
        std::vector<std::array<float, 2>> points = {{520, 240}, {400, 300}, {650, 150},
                                                    {300, 120}, {700, 350}, {450, 80}};
        // The grid covers the units page's view (right of its lists, above
        // its lower panel: 225 to 800 across, 0 to 438 down, where a click
        // falls on nothing but the map), its points nearest the view's
        // middle first.
        std::vector<std::array<float, 2>> grid;
        for (float gy = 30; gy <= 420; gy += 45)
            for (float gx = 250; gx <= 775; gx += 65) grid.push_back({gx, gy});
        std::stable_sort(grid.begin(), grid.end(), [](const auto& a, const auto& b) {
            auto far = [](const std::array<float, 2>& p) {
                return (p[0] - 512.0f) * (p[0] - 512.0f) + (p[1] - 219.0f) * (p[1] - 219.0f);
            };
            return far(a) < far(b);
        });
        points.insert(points.end(), grid.begin(), grid.end());
        for (const auto& p : points) {
            FramePoint(p[0], p[1], mapX, mapY);
            // The click goes where the game holds its pointer, as a
            // player's would, even when the placement keeps it off the
            // exact point.
            hands.MoveTo(mapX, mapY);
            Sleep(400);
            hands.Button(SDL_BUTTON_LEFT, true);
            hands.Button(SDL_BUTTON_LEFT, false);
            Sleep(800);
            if (UnitsOf(1) != unitsBefore) break;
        }
        unitsAfter = UnitsOf(1);
        step(unitsAfter != unitsBefore, "place a building");
        hands.Click(mapX, mapY, SDL_BUTTON_RIGHT);
        Sleep(300);
        hands.Key(SDL_SCANCODE_SEMICOLON);
        placedSave = WaitForFile(quickSave, secondSave, 25);
        if (!step(!placedSave.empty(), "quick save with the building")) return;
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        // Back where the editor was chosen, then the sub-menu's Back.
        if (!step(ClickControl(hands, kBoxNo) && WaitForForm(kEditorsMenu, 90), "back to the editors menu")) return;
        editorFlagAfter = gInScenarioEditor;
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_TRUE(editorFlagWhileOpen);
    EXPECT_EQ(pageAfterClick, 3u);
    EXPECT_FALSE(editorFlagAfter);
    EXPECT_TRUE(buttonPictures) << "the editor's buttons show their pictures";
    // The quick save was read back and the reloaded scenario saved again.
    EXPECT_TRUE(quickLoaded);
    EXPECT_FALSE(firstSave.empty());
    EXPECT_FALSE(secondSave.empty());
    // The editor's world did not run between the two saves: every chunk,
    // the players' with their units among them, is byte for byte the same
    // (what the screen draws or picks is not saved).
    const std::vector<SavedChunk> before = ChunksOf(firstSave), after = ChunksOf(secondSave);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(before[i].tag));
        EXPECT_EQ(after[i].tag, before[i].tag);
        EXPECT_EQ(after[i].bytes, before[i].bytes);
    }
    // The building placed with the mouse is in the world and in the file.
    EXPECT_EQ(unitsAfter, unitsBefore + 1);
    // (The count above is the measure; the file only has to differ, as its
    // size can fall with what the building's place held before.)
    EXPECT_NE(placedSave, secondSave);
    std::filesystem::remove(quickSave);
    std::filesystem::remove_all(profile);
}

}  // namespace

namespace {

// The editor's Test button: the editor writes its test scenario into the
// scenario folder and is left, and the game plays that file, whose units
// see about them as a played scenario's do (the editor's world counted no
// sight). Shift+F5 in that game goes back to the editor, which shows the
// test scenario as it was saved: its quick save holds every chunk of it, the
// players' too (the host's start of a file replays each player's tech tree as
// a load does, so its statistics and counts are not given a second time).
TEST(EditorOnScreen, TheTestButtonPlaysTheEditedScenarioAndShiftF5GoesBackToIt)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-test-play");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    const std::filesystem::path testFile = std::filesystem::path(game) / "data" / "Scenarios" / "EditorTest.scn";
    std::filesystem::remove(testFile);

    std::string failure;
    std::vector<std::string> reached;
    bool countedInEditor = true, countedInGame = false, editorFlagInGame = true, seenInGame = false;
    bool editorFlagBack = false, countedBack = true;
    // The units' and the economy's editor switches in the editor, in the
    // test game and back in the editor.
    const auto switches = [] { return ZVGetUnitServices().mEditorMode && ZVGetEconomyServices().mEditorMode; };
    const auto anySwitch = [] { return ZVGetUnitServices().mEditorMode || ZVGetEconomyServices().mEditorMode; };
    bool switchesInEditor = false, switchInGame = true, switchesBack = false;
    std::string tested, savedBack;
    const std::filesystem::path quickSave = std::filesystem::path(game) / "ZVQuickSave.scn";
    std::filesystem::remove(quickSave);
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ChooseEditor(hands, kScenarioEditorChoice, kEditorsMenu, kzvSEFormID, 90), "scenario editor"))
            return;
        countedInEditor = ZVWorld::IsSightCounted();
        switchesInEditor = switches();
        WaitForSteadyCamera();
        if (!step(ClickId(hands, kzvSETestButton), "test button")) return;
        tested = WaitForFile(testFile, "", 30);
        if (!step(!tested.empty(), "test file")) return;
        if (!step(WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1000);
        editorFlagInGame = gInScenarioEditor;
        switchInGame = anySwitch();
        countedInGame = ZVWorld::IsSightCounted();
        // The local player's first unit stands on a tile it sees.
        TSReadWriteLock* lock = gWorld.GetLock();
        if (lock != nullptr) lock->ReadLock();
        if (RTSPlayer* player = gWorld.GetPlayer(gWorld.mLocalPlayer))
            if (RTSUnit* unit = player->GetFirstUnit())
                if (gWorld.GetMap() != nullptr)
                    if (RTSTile* tile = gWorld.GetMap()->GetTileAt(unit->GetTileX(), unit->GetTileY()))
                        seenInGame = tile->GetVisibilityCount(RTSPlayerSlot(player)) >= 2;
        if (lock != nullptr) lock->ReadUnlock();
        Chord(hands, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F5);
        if (!step(WaitForForm(kzvSEFormID, 120) && WaitUntilUnblocked(60), "back in the editor")) return;
        editorFlagBack = gInScenarioEditor;
        switchesBack = switches();
        countedBack = ZVWorld::IsSightCounted();
        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SEMICOLON);
        savedBack = WaitForFile(quickSave, "", 25);
        step(!savedBack.empty(), "quick save");
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, kzvEditorPathSeconds, stop, driver);
    EXPECT_GE(result, 0);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_FALSE(countedInEditor);
    EXPECT_FALSE(editorFlagInGame);
    EXPECT_TRUE(switchesInEditor);
    EXPECT_FALSE(switchInGame);
    EXPECT_TRUE(switchesBack);
    EXPECT_TRUE(countedInGame);
    EXPECT_TRUE(seenInGame);
    EXPECT_TRUE(editorFlagBack);
    EXPECT_FALSE(countedBack);
    const std::vector<SavedChunk> before = ChunksOf(tested), after = ChunksOf(savedBack);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE("chunk " + std::to_string(before[i].tag));
        EXPECT_EQ(after[i].tag, before[i].tag);
        EXPECT_TRUE(after[i].bytes == before[i].bytes);
    }
    std::filesystem::remove(quickSave);
    std::filesystem::remove(testFile);
    std::filesystem::remove_all(profile);
}

}  // namespace

namespace {

// Player p's quit state (1 won), -1 without the player.
int32_t QuitStateOf(uint32_t p)
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const auto* player = dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(p));
    const int32_t state = player != nullptr ? player->GetQuitState() : -1;
    if (lock != nullptr) lock->ReadUnlock();
    return state;
}

float ScenarioTimeMs()
{
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    const ZVScenarioManager* manager = gWorld.GetScenarioManager();
    const float ms = manager != nullptr ? manager->mScenarioTime : -1.0f;
    if (lock != nullptr) lock->ReadUnlock();
    return ms;
}

bool GameChatShows(const std::string& text)
{
    for (const std::string& line : DrawnGameChat())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The editor's test play runs the scenario's triggers: a scenario with a
// trigger (player 1 in the area Ford: a message, player 1 wins) opened in
// the editor by its quick load and played by the Test button; player 1's
// villager sent into Ford fires it, its message shows and player 1 wins
// (the quick load's pause of the drawing is over by then: the game's screen
// comes).
TEST(EditorOnScreen, TheTestPlayRunsTheScenarioTriggerWhenAVillagerEntersItsArea)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-test-play-trigger");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    std::string why;
    const std::string program = ProgramFolderWithMadeScenario(game, profile, why);
    ASSERT_NE(program, "") << why;
    // The editor's quick load reads the made scenario.
    const std::filesystem::path quickSave = std::filesystem::path(program) / "ZVQuickSave.scn";
    std::error_code error;
    std::filesystem::remove(quickSave, error);
    std::filesystem::copy_file(std::filesystem::path(program) / "data" / "Scenarios" /
                                   (std::string(kzvMadeScenarioFile) + ".scn"),
                               quickSave, error);
    ASSERT_FALSE(error) << error.message();
    const std::string trace = profile + "/play-trace.txt";
    setenv("HALVENMOOR_PLAY_TRACE", trace.c_str(), 1);

    std::string failure;
    std::vector<std::string> reached;
    bool inFordAtStart = true, messageShown = false;
    int32_t winner = -1, other = -1;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, kMainEditorsButton) && WaitForForm(kEditorsMenu, 30), "editors menu")) return;
        if (!step(ChooseEditor(hands, kScenarioEditorChoice, kEditorsMenu, kzvSEFormID, 90), "scenario editor"))
            return;
        WaitForSteadyCamera();
        hands.Key(SDL_SCANCODE_SLASH);
        Sleep(500);
        if (!step(WaitUntilUnblocked(25) && WaitForForm(kzvSEFormID, 25), "quick load")) return;
        if (!step(Editor() != nullptr && Editor()->GetQuickAction()->GetSucceeded(), "scenario loaded")) return;
        WaitForSteadyCamera();
        if (!step(ClickId(hands, kzvSETestButton), "test button")) return;
        if (!step(WaitForForm(kInGame, 120), "in game")) return;
        GE3DPoint start;
        int32_t startTile[2] = {0, 0};
        if (!step(WaitFor(30, [] { return ScenarioTimeMs() > 0.0f; }) && VillagerPlace(start, startTile), "villager"))
            return;
        inFordAtStart = InFord(startTile);
        const std::string failed = SendVillagerIntoFord(hands, trace);
        if (!step(failed.empty(), failed.empty() ? "villager sent into the ford" : failed.c_str())) return;
        if (!step(WaitFor(60,
                          [] {
                              GE3DPoint now;
                              int32_t tile[2] = {0, 0};
                              return VillagerPlace(now, tile) && InFord(tile);
                          }),
                  "villager in the ford"))
            return;
        messageShown = WaitFor(20, [] { return GameChatShows(kzvMadeScenarioMessage); });
        step(messageShown, "message shown");
        if (!step(WaitFor(20, [] { return QuitStateOf(1) == 1; }), "player 1 won")) return;
        winner = QuitStateOf(1);
        other = QuitStateOf(2);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(program.c_str(), log, 240, stop, driver);
    EXPECT_GE(result, 0);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    EXPECT_FALSE(inFordAtStart);
    EXPECT_TRUE(messageShown);
    EXPECT_EQ(winner, 1);
    EXPECT_EQ(other, 2);
    unsetenv("HALVENMOOR_PLAY_TRACE");
    if (!::testing::Test::HasFailure()) std::filesystem::remove_all(profile);
}

}  // namespace
