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
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSEPlayerScreen.h"
#include "halvenmoor/editor/ZVSEPlayerTech.h"
#include "halvenmoor/editor/ZVSESettingsPanel.h"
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

namespace {

// The player page's tabs, in their order, and the editor's page row of it.
constexpr std::array<unsigned long, 5> kPlayerTabs = {kzvSEPTabPlayers, kzvSEPTabCivilizations, kzvSEPTabBehaviour,
                                                      kzvSEPTabTechnologies, kzvSEPTabSettings};
constexpr uint32_t kPlayerPageRow = 5;
// The diplomacy grid's labels over column 2 and before row 1 (its number
// and its player's name).
constexpr unsigned long kGridColumnTwo = 1200, kGridRowOneNumber = 1215, kGridRowOneName = 1216;

// What one control of the editor showed on a tab: whether the form draws
// it (shown, in an enabled group of the form, held at its index, its
// rectangle inside the form's) and the text it draws.
struct ShownControl {
    unsigned long id = 0;
    bool found = false, drawn = false, inside = false, font = true;
    std::string text;
};

std::string LabelText(const UITextLabel* label)
{
    if (label == nullptr || label->GetLineCount() == 0) return {};
    UWideString text;
    label->GetText(text, 0);
    return static_cast<const char*>(text);
}

ShownControl ShownOf(UIForm* form, UIControl* control)
{
    ShownControl shown;
    if (form == nullptr || control == nullptr) return shown;
    shown.found = true;
    shown.id = control->GetId();
    bool inEnabledGroup = false;
    for (unsigned long g = 0; g < form->GetControlGroupCount() && !inEnabledGroup; ++g) {
        const UIEntityGroup* group = form->GetEntityGroup(g);
        if (group == nullptr || !group->GetIsEnabled()) continue;
        for (unsigned long e = 0; e < group->GetEntityCount(); ++e)
            if (group->GetEntity(e) == control) inEnabledGroup = true;
    }
    shown.drawn = control->GetDisplayMode() == 1 && inEnabledGroup && form->GetControl(control->GetIndex()) == control;
    const GERectangle& r = control->GetRectangle();
    const GERectangle& f = form->GetRectangle();
    shown.inside = r.GetLeft() >= f.GetLeft() && r.GetTop() >= f.GetTop() && r.GetRight() <= f.GetRight() &&
                   r.GetBottom() <= f.GetBottom() && r.GetRight() > r.GetLeft() && r.GetBottom() > r.GetTop();
    // A label draws its text only with a font.
    const auto hasFont = [](const UITextLabel* label) {
        return label != nullptr && label->GetGEText() != nullptr && label->GetGEText()->GetFont() != nullptr;
    };
    if (auto* label = dynamic_cast<UITextLabel*>(control)) {
        shown.text = LabelText(label);
        shown.font = hasFont(label);
    } else if (auto* selection = dynamic_cast<UISelectionButton*>(control)) {
        // A radio button or box draws its text in a label of its own.
        shown.text = LabelText(selection->GetLabel());
        shown.font = selection->GetLabel() == nullptr || hasFont(selection->GetLabel());
    } else if (auto* combo = dynamic_cast<UIComboBox*>(control)) {
        shown.text = static_cast<const char*>(combo->GetShownText());
        // A combo box draws its line with its label's font.
        shown.font = combo->GetTextLabel() == nullptr || hasFont(combo->GetTextLabel());
    } else if (auto* button = dynamic_cast<UIButton*>(control)) {
        if (UITextObject* t = button->GetTextObject(); t != nullptr && t->GetLineCount() > 0) {
            UWideString text;
            t->GetText(text, 0);
            shown.text = static_cast<const char*>(text);
        }
    }
    return shown;
}

// The controls the page puts on a tab, by their ids, and those of other
// tabs it must not show there.
struct TabControls {
    std::vector<unsigned long> shown;   // drawn inside the form
    std::vector<unsigned long> texts;   // of those, drawing a text
    std::vector<unsigned long> hidden;  // not drawn
};

TabControls ControlsOfTab(uint32_t tab)
{
    // Every tab: the five tabs with their texts.
    TabControls c;
    c.shown.assign(kPlayerTabs.begin(), kPlayerTabs.end());
    c.texts.assign(kPlayerTabs.begin(), kPlayerTabs.end());
    const unsigned long firstName = kzvSEPFirstName + 1, secondName = kzvSEPFirstName + 2;
    const std::vector<unsigned long> rows = {kzvSEPPlayerCount, kzvSEPSetPlayers, 347, 323};
    const std::vector<unsigned long> tech = {325,
                                             326,
                                             327,
                                             328,
                                             kzvSEPTFirstCategory,
                                             kzvSEPTFirstCategory + 1,
                                             kzvSEPTFirstCategory + 2,
                                             kzvSEPTFirstCategory + 3,
                                             kzvSEPTAvailable,
                                             kzvSEPTDisabled,
                                             kzvSEPTDisableOne,
                                             kzvSEPTEnableOne,
                                             kzvSEPTDisableAll,
                                             kzvSEPTEnableAll,
                                             kzvSEPTShowEpochs,
                                             kzvSEPTCivilization,
                                             kzvSEPlayerComboBox};
    const std::vector<unsigned long> settings = {
        kzvSESPGridTitle,       kzvSESPSettingsTitle,   kzvSESPDifficultyCaption,    kzvSESPDifficultySlider,
        kzvSESPSpeedCaption,    kzvSESPSpeedCombo,      kzvSESPVariantCaption,       kzvSESPVariantCombo,
        kzvSESPUnitLimitCaption, kzvSESPUnitLimitSlider, kzvSESPUnitLimit,           kzvSESPUnitsPerPlayerCaption,
        kzvSESPUnitsPerPlayer,  kzvSESPWondersCaption,  kzvSESPWondersSlider,        kzvSESPWonders,
        kzvSESPVictory,         kzvSESPLockTeams,       kzvSESPCheatCodes,           kzvSESPUpgradeButtons,
        kzvSESPMapFlag,         kzvSESPExitConfirmation, kzvSESPDiplomacyScreen,     kzvSEPFirstCell,
        kGridColumnTwo,         kGridRowOneNumber,      kGridRowOneName};
    const auto add = [](std::vector<unsigned long>& to, const std::vector<unsigned long>& ids) {
        to.insert(to.end(), ids.begin(), ids.end());
    };
    if (tab <= 2) {
        add(c.shown, rows);
        // The count box names the players; the button and the two labels
        // have their texts.
        add(c.texts, rows);
        add(c.hidden, {kzvSEPTAvailable, kzvSEPTCivilization, kzvSESPSettingsTitle, kzvSESPVictory, kzvSEPFirstCell});
    }
    if (tab == 0) {
        add(c.shown, {302, 303, 304, 305, 306, 319, firstName, secondName});
        add(c.texts, {302, 303, 319});
    }
    if (tab == 1) {
        add(c.shown, {315, 363, 318});
        add(c.texts, {315, 363, 318});
        add(c.hidden, {firstName});
    }
    if (tab == 2) {
        add(c.shown, {369, 377});
        add(c.texts, {369, 377});
        add(c.hidden, {firstName});
    }
    if (tab == 3) {
        add(c.shown, tech);
        add(c.texts, {325, 326, 327, 328, kzvSEPTFirstCategory, kzvSEPTShowEpochs, kzvSEPlayerComboBox});
        add(c.hidden, {kzvSEPPlayerCount, firstName, kzvSESPSettingsTitle, kzvSEPFirstCell});
    }
    if (tab == 4) {
        add(c.shown, settings);
        add(c.texts, {kGridColumnTwo, kGridRowOneNumber, kGridRowOneName, kzvSESPGridTitle, kzvSESPSettingsTitle, kzvSESPSpeedCaption, kzvSESPSpeedCombo,
                      kzvSESPVariantCombo, kzvSESPUnitLimit, kzvSESPUnitsPerPlayer, kzvSESPWonders, kzvSESPVictory});
        add(c.hidden, {kzvSEPPlayerCount, firstName, kzvSEPTAvailable, kzvSEPlayerComboBox});
    }
    return c;
}

// What each tab of the player page showed, read under the interface's lock.
struct TabSeen {
    uint32_t tab = 99;
    std::vector<ShownControl> shown, hidden;
    std::vector<unsigned long> texts;
};

TabSeen SeeTab(uint32_t tab)
{
    TabSeen seen;
    ZVUIFScenarioEditor* editor = Editor();
    if (editor == nullptr || gUIManager == nullptr) return seen;
    auto* page = dynamic_cast<ZVSEPlayerScreen*>(editor->GetPage(kPlayerPageRow));
    seen.tab = page != nullptr ? page->GetTab() : 99;
    const TabControls controls = ControlsOfTab(tab);
    gUIManager->LockUIForCopyData();
    // The diplomacy cell of players 1 and 2 by the page, the rest by id.
    const auto control = [&](unsigned long id) -> UIControl* {
        if (id == kzvSEPFirstCell) return page != nullptr ? page->GetCell(1, 2) : nullptr;
        return editor->GetControlById(id);
    };
    for (unsigned long id : controls.shown) {
        ShownControl s = ShownOf(editor, control(id));
        s.id = id;
        seen.shown.push_back(s);
    }
    for (unsigned long id : controls.hidden) {
        ShownControl s = ShownOf(editor, control(id));
        s.id = id;
        seen.hidden.push_back(s);
    }
    gUIManager->UnlockUIForCopyData();
    seen.texts = controls.texts;
    return seen;
}

// The share of the pixels of a rectangle (screen pixels, both corners
// included) two screenshots of one size differ in by more than a few steps
// in any channel; -1 when the pictures do not both hold it.
double RegionDifferingShare(const std::vector<char>& a, const std::vector<char>& b, const GERectangle& r)
{
    auto word = [](const std::vector<char>& bmp, size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bmp[at + size_t(i)]);
        return v;
    };
    if (a.size() != b.size() || a.size() < 54 || a[0] != 'B' || a[1] != 'M') return -1.0;
    const uint32_t offset = word(a, 10, 4), width = word(a, 18, 4), height = word(a, 22, 4), bits = word(a, 28, 2);
    if (bits != 24 && bits != 32) return -1.0;
    const size_t pixel = bits / 8, row = (size_t(width) * pixel + 3) / 4 * 4;
    const int left = int(r.GetLeft()), top = int(r.GetTop()), right = int(r.GetRight()), bottom = int(r.GetBottom());
    if (left < 0 || top < 0 || right >= int(width) || bottom >= int(height) || left > right || top > bottom)
        return -1.0;
    size_t differing = 0, n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const size_t at = offset + size_t(int(height) - 1 - y) * row + size_t(x) * pixel;
            if (at + 2 >= a.size()) return -1.0;
            bool differs = false;
            for (size_t c = 0; c < 3; ++c)
                differs |= std::abs(int(static_cast<unsigned char>(a[at + c])) - int(static_cast<unsigned char>(b[at + c]))) > 24;
            differing += differs;
            ++n;
        }
    return double(differing) / double(n);
}

// The rectangle of a control of the editor; empty without one.
GERectangle RectangleOf(unsigned long id)
{
    ZVUIFScenarioEditor* editor = Editor();
    UIControl* control = editor != nullptr ? editor->GetControlById(id) : nullptr;
    return control != nullptr ? control->GetRectangle() : GERectangle();
}

// The player page's five tabs, each chosen with the mouse: every control
// the tab has is drawn inside the form, with its text where it has one,
// and the other tabs' controls are not.
TEST(EditorOnScreen, EachTabOfThePlayerPageDrawsItsControls)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("editor-player-tabs");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };

    std::string failure;
    std::vector<std::string> reached;
    std::vector<TabSeen> tabs;
    // The screenshots of tabs 0, 3 and 4, and where tab 3's list of the
    // player's entries and tab 4's settings stand.
    std::array<std::vector<char>, 5> shots;
    GERectangle entries, settings;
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
        if (!step(WaitUntilUnblocked(60) && ClickId(hands, kzvSEFirstPageButton + kPlayerPageRow) &&
                      WaitFor(20, [] { return Editor() != nullptr && Editor()->GetCurrentRow() == kPlayerPageRow; }),
                  "player page"))
            return;
        Sleep(800);
        // The program numbers its screenshots in the order taken.
        ShotsInto(profile);
        for (uint32_t t = 0; t < kPlayerTabs.size(); ++t) {
            // The first tab is the page's own at its opening; it is
            // chosen again after the others below.
            const uint32_t tab = (t + 1) % uint32_t(kPlayerTabs.size());
            if (!step(ClickId(hands, kPlayerTabs[tab]) && WaitFor(10, [tab] {
                          auto* page = Editor() != nullptr ? dynamic_cast<ZVSEPlayerScreen*>(Editor()->GetPage(kPlayerPageRow)) : nullptr;
                          return page != nullptr && page->GetTab() == tab;
                      }),
                      ("tab " + std::to_string(tab)).c_str()))
                return;
            Sleep(600);
            tabs.push_back(SeeTab(tab));
            shots[tab] = Screenshot(profile, int(t));
            if (!step(!shots[tab].empty(), ("tab " + std::to_string(tab) + " picture").c_str())) return;
        }
        // The lists span tab 3 below its labels; the settings panel's
        // controls run down from its difficulty caption to its last box.
        const GERectangle available = RectangleOf(kzvSEPTAvailable);
        entries = GERectangle(available.GetLeft(), available.GetTop(), available.GetRight(), available.GetBottom());
        settings = GERectangle(RectangleOf(kzvSESPDifficultyCaption).GetLeft(),
                               RectangleOf(kzvSESPDifficultyCaption).GetTop(),
                               RectangleOf(kzvSESPDiplomacyScreen).GetRight(),
                               RectangleOf(kzvSESPDiplomacyScreen).GetBottom());
        if (!step(ClickId(hands, kzvSEExitButton) && WaitForForm(kMessageBox, 30), "exit question")) return;
        step(ClickControl(hands, kBoxNo) && WaitForForm(kEditorsMenu, 90), "back to the editors menu");
    });
    const int result = RunStagedProgram(game, "", kzvEditorPathSeconds, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    for (const std::string& r : reached) std::fprintf(stderr, "reached: %s\n", r.c_str());
    ASSERT_EQ(tabs.size(), kPlayerTabs.size());
    for (const TabSeen& seen : tabs) {
        SCOPED_TRACE("tab " + std::to_string(seen.tab));
        for (const ShownControl& s : seen.shown) {
            SCOPED_TRACE("control " + std::to_string(s.id));
            EXPECT_TRUE(s.found);
            EXPECT_TRUE(s.drawn) << "the form draws it";
            EXPECT_TRUE(s.inside) << "inside the form";
            if (std::find(seen.texts.begin(), seen.texts.end(), s.id) != seen.texts.end()) {
                EXPECT_NE(s.text, "") << "its text";
                EXPECT_TRUE(s.font) << "a font to draw its text";
            }
        }
        for (const ShownControl& s : seen.hidden) {
            SCOPED_TRACE("control " + std::to_string(s.id) + " of another tab");
            EXPECT_TRUE(s.found);
            EXPECT_FALSE(s.drawn);
        }
    }
    // On the screen: where tab 3 shows its list of entries, tab 4 (with
    // two players, nothing there but the background) looks otherwise; where
    // tab 4 shows its settings, tab 0 (the rows end left of them) looks
    // otherwise.
    const double listShown = RegionDifferingShare(shots[3], shots[4], entries);
    const double settingsShown = RegionDifferingShare(shots[4], shots[0], settings);
    std::fprintf(stderr, "tab 3 list differs in %.3f, tab 4 settings in %.3f\n", listShown, settingsShown);
    // The pictures kept, to be seen by eye, in the folder ZV_PLAYER_TAB_SHOTS
    // names.
    if (const char* keep = std::getenv("ZV_PLAYER_TAB_SHOTS"))
        for (size_t tab = 0; tab < shots.size(); ++tab)
            std::ofstream(std::filesystem::path(keep) / ("player-tab-" + std::to_string(tab) + ".bmp"), std::ios::binary)
                .write(shots[tab].data(), std::streamsize(shots[tab].size()));
    EXPECT_GT(listShown, 0.02) << "tab 3 draws its list";
    EXPECT_GT(settingsShown, 0.02) << "tab 4 draws its settings";
    std::filesystem::remove_all(profile);
}

}  // namespace
