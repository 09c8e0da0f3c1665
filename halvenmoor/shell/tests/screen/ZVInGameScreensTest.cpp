// The options screen's pages, each drawn alone; the in-game menu, its quit
// question and the error of a damaged saved game loaded from it, as a player
// sees them: the game's own screen (the HUD) stays drawn under each of them,
// and the game goes on after the error. A second copy of the program started
// meanwhile with the same settings ends at once. The menu's Previous
// Messages shows the game's chat history, and its Restart starts the game
// again.
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "ScreenHands.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUICAnimationControl.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/screens/ZVUIReplay.h"
#include "halvenmoor/shell/ZVGameSetup.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/simulation/ZVPhysics.h"

using namespace screenhands;

namespace {

constexpr unsigned long kMenuLeave = 11;
// The main menu's animated emblem button.
constexpr unsigned long kMainMenuEmblem = 8;
constexpr unsigned long kMenuLoad = 6;
constexpr unsigned long kMenuRestart = 4, kMenuMessages = 5;
// The message history (form 29): its lines and its Close.
constexpr unsigned long kHistory = 29, kHistoryLines = 1, kHistoryClose = 2;
constexpr unsigned long kInGameLoadScreen = 4;
constexpr unsigned long kInGameLoadButton = 13, kInGameLoadCancel = 15;
// The message box's buttons: OK or Yes, then No.
constexpr unsigned long kBoxOk = 1, kBoxNo = 2;
// The options screen (from the main menu's button 2): its page buttons and
// Cancel.
constexpr unsigned long kOptions = 5;
constexpr unsigned long kOptionsVideoTab = 6, kOptionsAudioTab = 7, kOptionsInterfaceTab = 8, kOptionsCancel = 2;

// The in-game form's replay controls are shown.
bool ReplayControlsShown()
{
    ZVUIManager* manager = gUIManager;
    UIForm* game = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    UIControl* restart = game != nullptr ? game->GetControl(kzvReplayRestart) : nullptr;
    return restart != nullptr && restart->GetDisplayMode() != 0;
}

bool Overlap(const GERectangle& a, const GERectangle& b)
{
    return a.GetLeft() < b.GetRight() && b.GetLeft() < a.GetRight() && a.GetTop() < b.GetBottom() &&
           b.GetTop() < a.GetBottom();
}

// What the current form covers of the game's screen beyond its own shown
// controls: the game's controls its rectangle hides though none of its
// controls lies over them (they are not drawn while it is open).
std::string HiddenGameControls()
{
    ZVUIManager* manager = gUIManager;
    UIForm* top = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    UIForm* game = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    if (top == nullptr || game == nullptr) return "no form";
    std::vector<GERectangle> own;
    for (unsigned long i = 0; i < top->GetControlCount(); ++i)
        if (UIControl* c = top->GetControl(i); c != nullptr && c->GetDisplayMode() != 0) own.push_back(c->GetRectangle());
    std::string hidden;
    for (unsigned long i = 0; i < game->GetControlCount(); ++i) {
        UIControl* c = game->GetControl(i);
        if (c == nullptr || c->GetDisplayMode() == 0 || !Overlap(c->GetRectangle(), top->GetRectangle())) continue;
        bool underOwn = false;
        for (const GERectangle& r : own) underOwn = underOwn || Overlap(r, c->GetRectangle());
        if (!underOwn) hidden += " " + std::to_string(i);
    }
    return hidden;
}

// The staged program started once more (ended after 60 s at most): its exit
// code and what it wrote.
std::string RunSecondCopy(const char* game)
{
    const std::string command = std::string("timeout -s KILL 60 '") + game + "/halvenmoor' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "not started";
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    const int status = pclose(pipe);
    return "exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ": " + said;
}

// A picture of the X server's screen: its size and its pixels as RGB rows.
struct Desktop {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// The X server's whole screen as a player sees it, written as a PPM picture
// into the working folder (empty when the X libraries are missing).
Desktop SaveDesktop(const char* name)
{
    Desktop shot;
    struct XImageHead {
        int width, height, xoffset, format;
        char* data;
        int byte_order, bitmap_unit, bitmap_bit_order, bitmap_pad, depth, bytes_per_line, bits_per_pixel;
    };
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr) return shot;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    auto close = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    auto root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
    auto width = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XDisplayWidth"));
    auto height = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XDisplayHeight"));
    auto get = reinterpret_cast<XImageHead* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int)>(
        dlsym(x11, "XGetImage"));
    auto destroy = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFree"));
    if (open == nullptr || close == nullptr || root == nullptr || get == nullptr || width == nullptr ||
        height == nullptr || destroy == nullptr)
        return shot;
    void* display = open(nullptr);
    if (display == nullptr) return shot;
    const int w = width(display, 0), h = height(display, 0);
    XImageHead* image = get(display, root(display), 0, 0, unsigned(w), unsigned(h), ~0ul, 2);
    if (image != nullptr && image->bits_per_pixel == 32) {
        shot.width = w;
        shot.height = h;
        shot.rgb.reserve(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p =
                    reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line + x * 4;
                shot.rgb.insert(shot.rgb.end(), {p[2], p[1], p[0]});
            }
        std::ofstream out(name, std::ios::binary);
        out << "P6\n" << w << " " << h << "\n255\n";
        out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
    }
    if (image != nullptr) {
        destroy(image->data);
        destroy(image);
    }
    close(display);
    return shot;
}

// The share of the pixels of a rectangle (fractions of the screen) in which
// two pictures differ by more than a little in any channel (1 when they
// cannot be compared).
double DifferentShare(const Desktop& a, const Desktop& b, double left, double top, double right, double bottom)
{
    if (a.width != b.width || a.height != b.height || a.rgb.empty() || a.rgb.size() != b.rgb.size()) return 1.0;
    const int x0 = int(left * a.width), x1 = int(right * a.width), y0 = int(top * a.height), y1 = int(bottom * a.height);
    size_t differ = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 3;
            bool unlike = false;
            for (size_t c = 0; c < 3; ++c) unlike = unlike || std::abs(int(a.rgb[at + c]) - int(b.rgb[at + c])) > 40;
            differ += unlike ? 1 : 0;
            ++all;
        }
    return all == 0 ? 1.0 : double(differ) / double(all);
}

// The options screen's pages whose controls are shown (v video, a audio, i
// interface), as on the screen's current form.
std::string ShownPages()
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    if (form == nullptr || form->GetFormID() != kOptions) return "not the options";
    const struct {
        char name;
        unsigned long first, last;
    } pages[] = {{'v', 10, 19}, {'v', 50, 59}, {'a', 20, 26}, {'a', 60, 69}, {'i', 30, 42}, {'i', 70, 79}};
    std::string shown;
    for (const auto& page : pages)
        for (unsigned long i = page.first; i <= page.last; ++i)
            if (UIControl* c = form->GetControl(i); c != nullptr && c->GetDisplayMode() != 0 &&
                                                    shown.find(page.name) == std::string::npos)
                shown += page.name;
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The text of the game's message log line in view (its first shown line).
// Whether the main menu's emblem button has its model to draw.
bool EmblemHasModel()
{
    UIForm* menu = gUIManager != nullptr ? gUIManager->GetFormByID(kMainMenu) : nullptr;
    auto* emblem = menu != nullptr ? dynamic_cast<ZVUICAnimationControl*>(menu->GetControl(kMainMenuEmblem)) : nullptr;
    return emblem != nullptr && emblem->GetAnimation().GetDescriptor() != nullptr;
}

std::string MessageInView()
{
    ZVUIManager* manager = gUIManager;
    auto* game = manager != nullptr ? dynamic_cast<ZVUIFMainGame*>(manager->GetFormByID(kInGame)) : nullptr;
    auto* log = game != nullptr ? dynamic_cast<UILBString*>(game->GetControl(kzvMainGameErrorListControl)) : nullptr;
    if (log == nullptr) return "no message log";
    return static_cast<const char*>(game->GetMessageText(static_cast<uint32_t>(log->GetDisplayLine())));
}

bool Visible(unsigned long id)
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetFormByID(id) : nullptr;
    return form != nullptr && manager->IsFormVisible(form);
}

TEST(InGameScreens, TheHudStaysUnderTheMenuTheQuitQuestionAndADamagedSavesError)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("in-game-screens");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    // The game's pointer follows the X server's.
    setenv("CORVANE_D3D_ADAPTER", "cursor=color", 0);
    // Ports of this run's own: the game's local host takes them, and other
    // runs on the machine keep theirs.
    const int port = static_cast<int>(netest::FreePorts(2));
    setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(port).c_str(), 1);
    setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1).c_str(), 1);
    setenv("HALVENMOOR_PLAY_TRACE", (profile + "/play-trace.txt").c_str(), 1);
    // The one saved game of the program's folder is damaged (and taken away
    // again however the test ends).
    const std::filesystem::path damaged = std::filesystem::path(game) / "data" / "Saved Games" / "damaged.zvs";
    std::filesystem::create_directories(damaged.parent_path());
    std::ofstream(damaged, std::ios::binary) << std::string(300, 'x');
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } removeDamaged{damaged};

    std::string failure;
    std::vector<std::string> reached;
    std::vector<std::string> pagesShown;
    double videoPageUnlike = 1.0;
    std::string messageAtStart = "not read";
    bool emblemFirst = false, emblemAfter = false;
    bool hudUnderMenu = false, hudUnderQuestion = false;
    std::string secondCopy = "not started";
    std::string hiddenByMenu = "not measured", hiddenByQuestion = "not measured", hiddenByError = "not measured";
    bool hudUnderError = false, gameGoesOn = false, replayControls = true;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        // A second copy started with the same settings meanwhile ends at
        // once and says why; this one goes on.
        secondCopy = RunSecondCopy(game);
        SaveDesktop("main-menu.ppm");
        emblemFirst = EmblemHasModel();
        hands.Focus();
        // The options screen's pages, each drawn alone: the video page as
        // it opens, the audio and interface pages, then the video page again.
        if (!step(ClickControl(hands, 2) && WaitForForm(kOptions, 30), "options")) return;
        const Desktop videoFirst = SaveDesktop("options-video.ppm");
        pagesShown.push_back(ShownPages());
        Desktop videoAgain;
        for (unsigned long tab : {kOptionsAudioTab, kOptionsInterfaceTab, kOptionsVideoTab}) {
            if (!step(ClickControl(hands, tab), "options page")) return;
            Sleep(800);
            videoAgain = SaveDesktop(("options-" + std::to_string(tab) + ".ppm").c_str());
            pagesShown.push_back(ShownPages());
        }
        // The pages' area (below the page buttons, above OK and Cancel)
        // looks the same whichever pages were shown before.
        videoPageUnlike = DifferentShare(videoFirst, videoAgain, 0.03, 0.14, 0.8, 0.68);
        if (!step(ClickControl(hands, kOptionsCancel) && WaitForForm(kMainMenu, 30), "options left")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "set-up")) return;
        Sleep(500);
        SaveDesktop("set-up.ppm");
        if (!step(ClickControl(hands, 10) && WaitForForm(kInGame, 120), "in game")) { SaveDesktop("set-up-after.ppm"); return; }
        Sleep(1000);
        SaveDesktop("in-game.ppm");
        messageAtStart = MessageInView();
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu")) return;
        SaveDesktop("in-game-menu.ppm");
        hudUnderMenu = Visible(kInGame);
        hiddenByMenu = HiddenGameControls();
        if (!step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), "quit question")) return;
        Sleep(500);
        SaveDesktop("in-game-quit.ppm");
        hudUnderQuestion = Visible(kInGame);
        hiddenByQuestion = HiddenGameControls();
        // No: back to the menu, then its Load Saved Game with the damaged
        // file; its error stands over the game, which goes on after OK.
        if (!step(ClickControl(hands, kBoxNo) && WaitForForm(kInGameMenu, 30), "no to the question")) return;
        if (!step(ClickControl(hands, kMenuLoad) && WaitForForm(kInGameLoadScreen, 30), "in-game load screen")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kInGameLoadButton) && WaitForForm(kMessageBox, 60), "the load's error")) return;
        Sleep(500);
        SaveDesktop("in-game-load-error.ppm");
        hudUnderError = Visible(kInGame);
        hiddenByError = HiddenGameControls();
        // The load screen stays for another choice; its Cancel leads back
        // into the game.
        if (!step(ClickControl(hands, kBoxOk) && WaitForForm(kInGameLoadScreen, 30), "error read")) return;
        if (!step(ClickControl(hands, kInGameLoadCancel) && WaitForForm(kInGame, 30), "back in the game")) return;
        gameGoesOn = gUserInterface != nullptr && gUserInterface->mGameRunning.load();
        SaveDesktop("in-game-after-load.ppm");
        replayControls = ReplayControlsShown();
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu to leave")) return;
        if (!step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), "quit question to leave")) return;
        if (step(ClickControl(hands, kBoxOk) && WaitForForm(kMainMenu, 60), "back to the main menu")) {
            Sleep(1000);
            SaveDesktop("main-menu-after-game.ppm");
            emblemAfter = EmblemHasModel();
        }
    });
    const int result = RunStagedProgram(game, "", 300, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(pagesShown, (std::vector<std::string>{"v", "a", "i", "v"})) << "the options pages shown";
    EXPECT_LT(videoPageUnlike, 0.005) << "the video page drawn again after the others differs from its first drawing";
    EXPECT_EQ(messageAtStart, "Game initialized.") << "the message line in view as the game starts";
    // The main menu's emblem is drawn alike at the first start and after a game.
    EXPECT_TRUE(emblemFirst) << "the main menu's emblem has no model at the first start";
    EXPECT_TRUE(emblemAfter) << "the main menu's emblem has no model after a game";
    EXPECT_EQ(secondCopy, "exit 0: The game is already running.\n");
    EXPECT_TRUE(hudUnderMenu) << "the in-game menu hides the game's screen";
    EXPECT_TRUE(hudUnderQuestion) << "the quit question hides the game's screen";
    EXPECT_EQ(hiddenByMenu, "") << "the game's controls the in-game menu hides beyond its buttons";
    EXPECT_EQ(hiddenByQuestion, "") << "the game's controls the quit question hides beyond its box";
    EXPECT_TRUE(hudUnderError) << "the damaged save's error hides the game's screen";
    EXPECT_EQ(hiddenByError, "") << "the game's controls the error hides beyond its box";
    EXPECT_TRUE(gameGoesOn) << "the failed load ended the running game";
    EXPECT_FALSE(replayControls) << "the failed load left the replay controls over the game";
    std::filesystem::remove_all(profile);
}

// The game time of the running game.
uint32_t GameMs()
{
    const ZVPhysics* physics = ZVGetPlaySimulation();
    return physics != nullptr ? physics->GetGameTimeMs() : 0;
}

// The unparsed text of a label of the current form, read while the
// interface holds still.
std::string LabelOfCurrentForm(unsigned long index)
{
    UIManager* manager = gUIManager;
    if (manager == nullptr) return {};
    manager->LockUIForCopyData();
    std::string text;
    UIForm* form = manager->GetCurrentForm();
    auto* label = dynamic_cast<UITextLabel*>(form != nullptr ? form->GetControl(index) : nullptr);
    if (label != nullptr && label->GetTextObject() != nullptr) {
        UWideString unparsed;
        label->GetTextObject()->GetUnparsedText(unparsed);
        text = static_cast<const char*>(unparsed);
    }
    manager->UnlockUIForCopyData();
    return text;
}

// A single-player game through the in-game menu's Previous Messages and
// Restart: the message history comes in the menu's place with the line
// said in the game's chat, and its Close goes back to the game; Restart asks first, and on Yes the game starts again from its
// beginning, through the loading screen.
TEST(InGameScreens, TheMenusPreviousMessagesShowTheHistoryAndRestartStartsTheGameAgain)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedProgramFolder();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("in-game-restart");
    ASSERT_NE(profile, "");
    gIntroMovieSkipPressed = [] { return true; };
    setenv("CORVANE_D3D_ADAPTER", "cursor=color", 0);
    const int port = static_cast<int>(netest::FreePorts(2));
    setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(port).c_str(), 1);
    setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1).c_str(), 1);
    const std::string trace = profile + "/play-trace.txt";
    setenv("HALVENMOOR_PLAY_TRACE", trace.c_str(), 1);

    std::string failure;
    std::vector<std::string> reached;
    std::string history = "not read";
    uint32_t playedBefore = 0, playedAfter = 0;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const StepLog step{failure, &reached};
        const QuitWhenDone quit;
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "set-up")) return;
        Sleep(500);
        if (!step(ClickControl(hands, 10) && WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1000);
        // A line said in the game's chat goes into the history.
        hands.Key(SDL_SCANCODE_RETURN);
        Sleep(300);
        hands.Type("hello history");
        hands.Key(SDL_SCANCODE_RETURN);
        Sleep(500);
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu")) return;
        if (!step(ClickControl(hands, kMenuMessages) && WaitForForm(kHistory, 30), "message history")) return;
        Sleep(300);
        history = LabelOfCurrentForm(kHistoryLines);
        if (!step(ClickControl(hands, kHistoryClose) && WaitForForm(kInGame, 30), "back in the game")) return;
        // Played a while, the game starts again from its beginning.
        const auto end = Clock::now() + std::chrono::seconds(30);
        while (GameMs() < 3000 && Clock::now() < end) Sleep(100);
        playedBefore = GameMs();
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu again")) return;
        if (!step(ClickControl(hands, kMenuRestart) && WaitForForm(kMessageBox, 30), "restart question")) return;
        Sleep(300);
        if (!step(ClickControl(hands, kBoxOk) && WaitForForm(kInGame, 120, [] {}), "in game again")) return;
        Sleep(500);
        playedAfter = GameMs();
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (!step(WaitForForm(kInGameMenu, 30), "in-game menu to leave")) return;
        if (!step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), "quit question")) return;
        step(ClickControl(hands, kBoxOk) && WaitForForm(kMainMenu, 60), "back to the main menu");
    });
    const int result = RunStagedProgram(game, "", 200, stop, driver);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(failure, "");
    // The history shows the line said in the game.
    EXPECT_NE(history.find("hello history"), std::string::npos) << history;
    EXPECT_GE(playedBefore, 3000u);
    EXPECT_LT(playedAfter, playedBefore) << "the restarted game goes on from where it was";
    // The game was loaded twice: once from the set-up, once for the restart.
    const std::string played = ReadAll(trace);
    size_t loads = 0;
    for (size_t at = played.find("loading\n"); at != std::string::npos; at = played.find("loading\n", at + 1))
        if (at == 0 || played[at - 1] == '\n') ++loads;
    EXPECT_EQ(loads, 2u) << played;
    std::filesystem::remove_all(profile);
}

}  // namespace
