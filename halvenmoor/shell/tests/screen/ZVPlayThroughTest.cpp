// A player's way through the program on screen, from the staged program
// folder with a fresh profile: the intro movies play, the main menu opens
// on its scene (kept in the build folder, as the in-game view is) and
// leads to the single-player screen, a random-map game is set up
// in the lobby and started, the loading screen gives way to the game, a
// band drawn with the mouse selects the start units and the command panel
// shows their commands, a right click on the ground orders them there (its
// marker shown), a
// right drag shows the facing arrow and orders them to face its way, an
// arrow key and the pointer at the window's edge scroll the view, the
// in-game menu opens with Escape (holding the game while it is open), saves
// the game, the pause key holds the game until pressed again, the menu
// leaves the game for the main menu, the saved game loads from the single-player screen and shows its
// units, a click on its minimap moves the camera, both buttons held turn it,
// the first game's recording plays back to its end, where a question
// plays it again or goes back to the menus,
// and the main menu's exit ends the program with 0 and writes the settings.
// Everything reaches the game as SDL input events (focus, keys, mouse
// motion and buttons); the test reads only the form stack and its
// controls' places and display modes, the mouse pointer's place, the
// program's log and the trace it writes for tests (the selection's size
// and centre, the command buttons shown, the orders sent, the camera's
// focus). Needs a
// display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UMFastMath.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "PlayHands.h"
#include "ScreenHands.h"

namespace {

using namespace screenhands;

// The forms of the way through (and those of the hands).
constexpr unsigned long kSaveScreen = 3;
constexpr unsigned long kLoadScreen = 13;
// The in-game menu's save and leave buttons, the save screen's name box and
// save button.
constexpr unsigned long kMenuSave = 8;
constexpr unsigned long kMenuLeave = 11;
constexpr unsigned long kSaveNameBox = 5;
constexpr unsigned long kSaveButton = 14;
// The single-player screen's load button and the load screen's start.
constexpr unsigned long kLoadGameButton = 1;
constexpr unsigned long kLoadStartButton = 41;
// The lobby's record-game box.
constexpr unsigned long kRecordGameBox = 214;
// The in-game menu's load button, the in-game load screen and its load.
constexpr unsigned long kMenuLoad = 6;
constexpr unsigned long kInGameLoadScreen = 4;
constexpr unsigned long kInGameLoadButton = 13;
// The single-player screen's replay button, the replay screen and its start.
constexpr unsigned long kReplayButton = 2;
constexpr unsigned long kReplayScreen = 43;
constexpr unsigned long kReplayStartButton = 253;
// The in-game form's replay controls: the record-controls button, pause and
// fast playback.
constexpr unsigned long kReplayControlsButton = 316;
constexpr unsigned long kReplayPauseButton = 310;
constexpr unsigned long kReplayFastButton = 313;
constexpr unsigned long kReplayPlayerBox = 317;

// The screenshots kept at named points are compared with their reference
// pictures, made from a build by scripts/make-reference-shots and looked at
// before they were checked in. A reference has a quarter of the window's
// pixels; a shot passes when at most kShotShare of the averaged pixels differ
// from it by more than kShotLargest in a channel: room for the rasterizer,
// the scenes' and units' own motion and the light, not for a missing panel,
// a black view or the wrong screen. A shot without a reference, or any shot
// while the references are being remade (ZV_SHOTS_UNCHECKED), is not
// compared.
constexpr int kShotLargest = 48;
constexpr double kShotShare = 0.30;
std::mutex gShotLock;
std::vector<std::string> gShotFaults;

// `record` false: a shot unlike its reference is only reported back (false),
// to be taken again.
bool CompareWithReference(const std::filesystem::path& kept, bool record = true)
{
    std::string said;
    const bool alike = ShotLikeItsReference(kept, kShotLargest, kShotShare, said);
    const std::filesystem::path reference = kept.stem().string() + ".png";
    if (alike) return true;
    if (!record) {
        std::fprintf(stderr, "note: %s is not like %s on the first take: %s", kept.filename().string().c_str(),
                     reference.filename().string().c_str(), said.c_str());
        return false;
    }
    const std::lock_guard<std::mutex> lock(gShotLock);
    gShotFaults.push_back(kept.filename().string() + " is not like " + reference.filename().string() + ": " + said);
    return false;
}

// Each play-through ends with the faults of its shots.
void ExpectTheShotsLikeTheirReferences()
{
    const std::lock_guard<std::mutex> lock(gShotLock);
    for (const std::string& fault : gShotFaults) ADD_FAILURE() << fault;
    gShotFaults.clear();
}

// The in-game view as the game's own screenshot key takes it (the F8 key
// pressed by the player's hands, with the setting that allows screenshots),
// kept in the build folder (the working folder of the test run) under
// `keptName`. Empty when none was written; else how many different colours
// it shows, and the share of its pixels in purples and magentas (red and
// blue both well above green: no ground of the sample data looks so).
// A compared shot unlike its reference is taken once more half a second
// later, the first take kept beside it ("-first"): now and then one picture
// of the optimised build shows the world's view broken while the next is
// whole; only a second unlike take is a fault.
std::string SaveInGameScreenshot(const Player& hands, size_t& colours, double& purpleShare,
                                 const char* keptName = "play-through-in-game.bmp", bool compare = true,
                                 bool firstTake = true)
{
    colours = 0;
    purpleShare = 0.0;
    if (gGraphicsThread == nullptr) return "";
    const std::filesystem::path folder = std::filesystem::current_path();
    const std::filesystem::path shot = folder / "ZV000.bmp";
    std::error_code code;
    std::filesystem::remove(shot, code);
    ZVGraphics::sScreenshotFolder = UWideString((folder.string() + "/").c_str());
    gRegistrySettings.mAllowScreenshots = true;
    gRegistrySettings.mTakeJPGScreenshots = false;
    hands.Key(SDL_SCANCODE_F8);
    for (int i = 0; i < 100 && !std::filesystem::exists(shot); ++i) Sleep(100);
    // The picture is written whole once its size stays put.
    uintmax_t size = 0;
    for (int i = 0; i < 50; ++i) {
        Sleep(100);
        const uintmax_t now = std::filesystem::file_size(shot, code);
        if (!code && now != 0 && now == size) break;
        size = code ? 0 : now;
    }
    const std::filesystem::path kept = folder / keptName;
    std::filesystem::rename(shot, kept, code);
    if (code) return "";
    // The second take is the last: unlike as well, it stands as the fault.
    if (compare && !CompareWithReference(kept, !firstTake) && firstTake) {
        std::filesystem::path first = kept;
        first.replace_filename(kept.stem().string() + "-first.bmp");
        std::filesystem::rename(kept, first, code);
        Sleep(500);
        return SaveInGameScreenshot(hands, colours, purpleShare, keptName, true, false);
    }
    // An uncompressed picture: its pixels from the offset in the header.
    const std::string bytes = ReadAll(kept);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return "";
    auto u32 = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t offset = u32(10);
    const uint32_t bits = uint32_t(uint8_t(bytes[28])) | uint32_t(uint8_t(bytes[29])) << 8;
    const size_t step = bits / 8;
    std::set<uint32_t> seen;
    size_t pixels = 0, purple = 0;
    for (size_t at = offset; step >= 3 && at + 3 <= bytes.size(); at += step) {
        const int blue = uint8_t(bytes[at]), green = uint8_t(bytes[at + 1]), red = uint8_t(bytes[at + 2]);
        ++pixels;
        purple += red > green + 40 && blue > green + 40;
        if (seen.size() < 100000) seen.insert(uint32_t(blue) | uint32_t(green) << 8 | uint32_t(red) << 16);
    }
    colours = seen.size();
    purpleShare = pixels > 0 ? double(purple) / double(pixels) : 0.0;
    return kept.string();
}

// The share of the minimap control's pixels in a kept screenshot that show
// ground: neither the fog's black nor the camera outline's white. The
// ground the start units see is explored from the first frame.
double MiniMapGroundShare(const std::string& shot)
{
    UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
    const UIControl* minimap = form != nullptr ? form->GetControl(26) : nullptr;
    const std::string bytes = shot.empty() ? std::string() : ReadAll(shot);
    if (minimap == nullptr || bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return 0.0;
    auto u32 = [&bytes](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    const uint32_t offset = u32(10);
    const auto width = int32_t(u32(18)), rawHeight = int32_t(u32(22));
    const int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
    const size_t step = (uint32_t(uint8_t(bytes[28])) | uint32_t(uint8_t(bytes[29])) << 8) / 8;
    if (step < 3 || width <= 0) return 0.0;
    const size_t row = (size_t(width) * step + 3) / 4 * 4;
    const GERectangle& r = minimap->GetRectangle();
    size_t pixels = 0, ground = 0;
    for (auto y = int32_t(r.GetTop()); y < int32_t(r.GetBottom()) && y < height; ++y)
        for (auto x = int32_t(r.GetLeft()); x < int32_t(r.GetRight()) && x < width; ++x) {
            if (x < 0 || y < 0) continue;
            const size_t line = rawHeight < 0 ? size_t(y) : size_t(height - 1 - y);
            const size_t at = offset + line * row + size_t(x) * step;
            if (at + 3 > bytes.size()) continue;
            const int blue = uint8_t(bytes[at]), green = uint8_t(bytes[at + 1]), red = uint8_t(bytes[at + 2]);
            ++pixels;
            const int top = std::max({red, green, blue}), low = std::min({red, green, blue});
            ground += top > 48 && low < 200;
        }
    return pixels > 0 ? double(ground) / double(pixels) : 0.0;
}

// Whether the trace holds the line after the first place of another.
bool TraceHas(const std::string& trace, const std::string& line, const std::string& after)
{
    const std::string text = ReadAll(trace);
    const size_t from = text.find(after);
    return from != std::string::npos && text.find(line, from) != std::string::npos;
}

// How often the trace holds a line.
size_t TraceCount(const std::string& trace, const std::string& line)
{
    const std::string text = ReadAll(trace);
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

// The recorded games the program made (named from the recording text).
std::vector<std::filesystem::path> Recordings(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> found;
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Quick Recording", 0) == 0 && entry.path().extension() == ".zvr") found.push_back(entry.path());
    }
    return found;
}

// The checksums the simulation reported ("checksum TICK SUM") in the
// replay, which asks for them where the recorded game did.
size_t ReplayChecksumCount(const std::string& trace)
{
    const std::string text = ReadAll(trace);
    const size_t replay = text.find(" type 5\n");
    if (replay == std::string::npos) return 0;
    std::istringstream lines(text.substr(replay));
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) n += line.rfind("checksum ", 0) == 0 ? 1 : 0;
    return n;
}

// The sums of the "checksum TICK SUM" lines of the trace between two
// places, in the order they came.
std::vector<std::string> ChecksumsInOrder(const std::string& text, size_t from, size_t to)
{
    std::vector<std::string> sums;
    std::istringstream lines(text.substr(from, to == std::string::npos ? std::string::npos : to - from));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("checksum ", 0) != 0) continue;
        const std::string rest = line.substr(9);
        const size_t space = rest.find(' ');
        if (space != std::string::npos) sums.push_back(rest.substr(space + 1));
    }
    return sums;
}

// The command slots of the in-game form show the first selected unit's
// commands, the status box its name and hit points.
bool CommandPanelShowsButtons(const std::string& trace)
{
    if (!WaitForTrace(trace, "command buttons ", 0, 10, [](const std::string& n) { return std::stoul(n) >= 1; }))
        return false;
    // The status box names the first selected unit and its hit points.
    if (!WaitForTrace(trace, "status ", 0, 10, [](const std::string& s) { return s.find('/') != std::string::npos; }))
        return false;
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    UIControl* first = form != nullptr ? form->GetControl(78) : nullptr;
    return first != nullptr && first->GetDisplayMode() != 0;
}

// The selected villagers' build buttons on the grid: a click on the first
// (a house) starts its placement (mode 1); over the ground its preview is
// drawn, and Escape gives both up.
bool BuildButtonStartsPlacement(const Player& hands, const std::string& trace)
{
    if (!WaitForTrace(trace, "grid buttons ", 0, 10, [](const std::string& n) { return std::stoul(n) >= 1; }))
        return false;
    const size_t from = TraceLineCount(trace);
    float x = 0, y = 0;
    if (!ControlCentre(111, x, y) || !hands.Click(x, y)) return false;
    if (!WaitForTrace(trace, "mode ", from, 20, [](const std::string& m) { return m == "1"; })) return false;
    if (!hands.MoveTo(300.0f, 250.0f)) return false;
    const bool drawn =
        WaitForTrace(trace, "placement previews ", from, 20, [](const std::string& s) { return s == "1 drawn 1"; });
    if (drawn) {
        size_t colours = 0;
        double purple = 0.0;
        SaveInGameScreenshot(hands, colours, purple, "play-through-placing.bmp");
    }
    const size_t placing = TraceLineCount(trace);
    hands.Key(SDL_SCANCODE_ESCAPE);
    return drawn && WaitForTrace(trace, "mode ", from, 20, [](const std::string& m) { return m == "0"; }) &&
           WaitForTrace(trace, "placement previews ", placing, 20,
                        [](const std::string& s) { return s.rfind("0 drawn", 0) == 0; });
}

// A right click on open ground away from the selection: the interface
// orders the selection there ("path to", message 77), shows the ground
// marker where it clicked and counts the command.
bool RightClickOrdersAMove(const Player& hands, const std::string& trace)
{
    if (TraceLines(trace, "selection at ").empty()) return false;
    // A resource or an animal under the pointer makes the click another
    // order (a gather): the click is tried again on other ground.
    const float points[][2] = {{300.0f, 250.0f}, {420.0f, 330.0f}, {240.0f, 380.0f}};
    for (const auto& at : points) {
        const size_t from = TraceLineCount(trace);
        if (!hands.Click(at[0], at[1], SDL_BUTTON_RIGHT)) return false;
        if (!WaitForTrace(trace, "order ", from, 20, [](const std::string&) { return true; })) return false;
        if (!WaitForTrace(trace, "order ", from, 1, [](const std::string& type) { return type == "77"; })) continue;
        return WaitForTrace(trace, "click marker ", from, 20, [](const std::string& slot) { return slot == "1"; }) &&
               WaitForTrace(trace, "mouse commands ", from, 20,
                            [](const std::string& n) { return std::stoul(n) >= 1; });
    }
    return false;
}

// A right drag from open ground: once the pointer is more than 2 % of the
// window's width away, the facing arrow lies at the pressed point and turns
// with it (its picture kept); the release sends the move with its facing,
// as a group ("path to", message 77).
bool RightDragShowsTheFacingArrow(const Player& hands, const std::string& trace)
{
    if (TraceLines(trace, "selection at ").empty()) return false;
    const size_t from = TraceLineCount(trace);
    const float x = 960.0f, y = 250.0f;
    hands.Focus();
    if (!hands.MoveTo(x, y)) return false;
    Sleep(100);
    hands.Button(SDL_BUTTON_RIGHT, true);
    bool moved = true;
    for (int i = 1; i <= 4 && moved; ++i) moved = hands.MoveTo(x - 20.0f * float(i), y + 12.0f * float(i));
    const bool shown = moved && WaitForTrace(trace, "facing arrow ", from, 20, [](const std::string&) { return true; });
    if (shown) {
        size_t colours = 0;
        double purple = 0.0;
        SaveInGameScreenshot(hands, colours, purple, "play-through-arrow.bmp");
    }
    hands.Button(SDL_BUTTON_RIGHT, false);
    return shown && WaitForTrace(trace, "path to facing ", from, 20,
                                 [](const std::string& options) { return options == "1 group 1"; });
}

// A click on the minimap: the camera looks at another place.
bool MiniMapClickMovesTheCamera(const Player& hands, const std::string& trace)
{
    const std::vector<std::string> before = TraceLines(trace, "camera at ");
    float x0 = 0, y0 = 0;
    if (before.empty() || !TwoNumbers(before.back(), x0, y0)) return false;
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetFormByID(kInGame) : nullptr;
    UIControl* minimap = form != nullptr ? form->GetControl(26) : nullptr;
    if (minimap == nullptr) return false;
    const GERectangle& r = minimap->GetRectangle();
    // Left of the minimap's middle, half-way down.
    const float x = r.GetLeft() + (r.GetRight() - r.GetLeft()) * 0.3f;
    const float y = r.GetTop() + (r.GetBottom() - r.GetTop()) * 0.5f;
    const size_t from = TraceLineCount(trace);
    if (!hands.Click(x, y)) return false;
    return WaitForTrace(trace, "camera at ", from, 20, [&](const std::string& at) {
        float cx = 0, cy = 0;
        return TwoNumbers(at, cx, cy) && std::hypot(cx - x0, cy - y0) >= 2.0f;
    });
}

// Both buttons held: the camera turns with the mouse (the pointer itself
// held in place), until a button is let go.
bool BothButtonsTurnTheCamera(const Player& hands, const std::string& trace)
{
    if (TraceLines(trace, "camera eye ").empty()) return false;
    hands.Focus();
    if (!hands.MoveTo(512.0f, 300.0f)) return false;
    const size_t from = TraceLineCount(trace);
    hands.Button(SDL_BUTTON_LEFT, true);
    hands.Button(SDL_BUTTON_RIGHT, true);
    // Relative motion only: the pointer does not move while the camera turns.
    for (int i = 0; i < 12; ++i) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = hands.Window();
        e.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
        e.motion.xrel = 15;
        e.motion.x = 512;
        e.motion.y = 300;
        SDL_PushEvent(&e);
        Sleep(60);
    }
    // Any new eye line: the eye moved a unit or more about the focus.
    const bool turned = WaitForTrace(trace, "camera eye ", from, 20, [](const std::string&) { return true; });
    hands.Button(SDL_BUTTON_RIGHT, false);
    hands.Button(SDL_BUTTON_LEFT, false);
    return turned;
}

// The camera's focus as the trace last gave it.
bool LastCameraFocus(const std::string& trace, float& x, float& y)
{
    const std::vector<std::string> at = TraceLines(trace, "camera at ");
    return !at.empty() && TwoNumbers(at.back(), x, y);
}

// Waits until the camera's focus has moved a distance away from (x0, y0).
bool CameraMovesFrom(const std::string& trace, size_t from, float x0, float y0)
{
    return WaitForTrace(trace, "camera at ", from, 20, [&](const std::string& at) {
        float cx = 0, cy = 0;
        return TwoNumbers(at, cx, cy) && std::hypot(cx - x0, cy - y0) >= 1.0f;
    });
}

// An arrow key held down for a while scrolls the view.
bool ArrowKeyScrollsTheCamera(const Player& hands, const std::string& trace)
{
    float x0 = 0, y0 = 0;
    if (!LastCameraFocus(trace, x0, y0)) return false;
    const size_t from = TraceLineCount(trace);
    HoldKey(hands, SDL_SCANCODE_UP, 1500);
    return CameraMovesFrom(trace, from, x0, y0);
}

// The pointer on the window's right edge scrolls the view; back in the
// middle it stops.
bool EdgeScrollsTheCamera(const Player& hands, const std::string& trace)
{
    float x0 = 0, y0 = 0;
    if (!LastCameraFocus(trace, x0, y0) || gUIManager == nullptr) return false;
    const size_t from = TraceLineCount(trace);
    const float right = static_cast<float>(gUIManager->GetWindowWidth() - 1);
    hands.Focus();
    if (!hands.MoveTo(right, 300.0f)) return false;
    const bool moved = CameraMovesFrom(trace, from, x0, y0);
    hands.MoveTo(right * 0.5f, 300.0f);
    return moved;
}

// A step of the driver that fails ends the program at once, as the driver
// leaves.
struct QuitOnFailure {
    std::string& failure;
    ~QuitOnFailure()
    {
        if (!failure.empty() && gUserInterface != nullptr) gUserInterface->PostQuit();
    }
};

// From the main menu through the single-player screen and the lobby into a
// game, until the top bar shows the start's buildings.
template <typename Step>
bool EnterASkirmish(Player& hands, Step& step, const std::string& trace, TopBar& start)
{
    if (!step(WaitForForm(kMainMenu, 90), "main menu")) return false;
    hands.Focus();
    if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return false;
    if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "lobby")) return false;
    Sleep(500);
    if (!step(ClickControl(hands, 10) && WaitForForm(kInGame, 120), "in game")) return false;
    Sleep(1500);
    return step(WaitForTopBar(trace, 20, [&](const TopBar& bar) { return (start = bar).mBuildings >= 1; }),
                "top bar");
}

// Leaves the game through the in-game menu and the program through the
// main menu's Exit.
template <typename Step>
void LeaveToTheDesktop(const Player& hands, Step& step)
{
    if (!step(OpenInGameMenu(hands), "in-game menu")) return;
    if (!step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), "leave question")) return;
    if (!step(ClickControl(hands, 1) && WaitForForm(kMainMenu, 60), "back to the main menu")) return;
    step(ClickControl(hands, 3), "exit");
}

// A left click on the town centre, which fills the middle of the first
// view, selects it: the status box names it. Its name is given back.
bool SelectTheTownCentre(const Player& hands, const std::string& trace, std::string& name)
{
    const float points[][2] = {{512.0f, 380.0f}, {512.0f, 300.0f}, {440.0f, 420.0f}, {590.0f, 340.0f}};
    for (const auto& at : points) {
        const size_t from = TraceLineCount(trace);
        if (!hands.Click(at[0], at[1])) return false;
        if (!WaitForTrace(trace, "order ", from, 5, [](const std::string& type) { return type == "72"; })) continue;
        if (WaitForTrace(trace, "status ", from, 10, [&](const std::string& s) {
                if (s.rfind("Town Centre ", 0) != 0 || s.find('/') == std::string::npos) return false;
                name = s.substr(0, s.rfind(' '));
                return true;
            }))
            return true;
    }
    return false;
}

// A left click on a villager standing at a place of the map selects it: the
// status box names it. The ground's height there is not known, so heights
// are tried in turn, each pointed through the main view's camera.
bool SelectTheVillagerByClick(const Player& hands, const std::string& trace, float wx, float wy)
{
    // Heights from 1.3 outwards, a third apart, down to 0 and up to 4.
    std::vector<float> heights;
    for (int k = 0; k <= 12; ++k) heights.push_back(k / 3.0f);
    std::stable_sort(heights.begin(), heights.end(),
                     [](float a, float b) { return std::fabs(a - 1.3f) < std::fabs(b - 1.3f); });
    for (const float z : heights) {
        GE2DPoint pixel;
        gMainViewport.ConvertWorldToPixel(GE3DPoint(wx, wy, z), pixel);
        if (!(pixel.GetX() > 0.0f && pixel.GetX() < 1024.0f && pixel.GetY() > 40.0f && pixel.GetY() < 570.0f))
            continue;
        const size_t from = TraceLineCount(trace);
        if (!hands.Click(pixel.GetX(), pixel.GetY())) return false;
        const auto answered = [](const std::string& type) { return type == "72" || type == "75"; };
        if (!WaitForTrace(trace, "order ", from, 5, answered))
            continue;
        if (TraceLines(trace, "order ", from).back() != "72") continue;
        // The status box shows what the click selected: the villager, or
        // the town centre in front of it.
        const auto named = [](const std::string& s) { return s.find('/') != std::string::npos; };
        if (!WaitForTrace(trace, "status ", from, 5, named)) continue;
        for (const std::string& shown : TraceLines(trace, "status ", from))
            if (named(shown) && shown.rfind("Villager ", 0) == 0) return true;
    }
    return false;
}

// Two clicks on the selected town centre's villager button queue two
// villagers; the top bar's population rises by two as they come out.
bool TrainTwoVillagers(const Player& hands, const std::string& trace)
{
    if (!WaitForTrace(trace, "grid buttons ", 0, 10, [](const std::string& n) { return std::stoul(n) >= 1; }))
        return false;
    TopBar before;
    if (!LastTopBar(trace, before)) return false;
    const size_t from = TraceLineCount(trace);
    float x = 0, y = 0;
    for (int click = 0; click < 2; ++click) {
        if (!ControlCentre(111, x, y) || !hands.Click(x, y)) return false;
        Sleep(300);
    }
    if (!WaitForTrace(trace, "queue ", from, 10, [](const std::string& q) { return q == "6101x2"; })) return false;
    return WaitForTopBar(trace, 45, [&](const TopBar& bar) { return bar.mPopulation >= before.mPopulation + 2; });
}

// The epoch the top bar's trace last gave (-1 when none).
int LastEpoch(const std::string& trace)
{
    const std::vector<std::string> lines = TraceLines(trace, "resources ");
    if (lines.empty()) return -1;
    const size_t at = lines.back().find(" epoch ");
    return at == std::string::npos ? -1 : std::atoi(lines.back().c_str() + at + 7);
}

// A click on the command panel's grid button of a technology: its queue
// count shows it queued ("queue TECHx1").
bool ResearchByButton(const Player& hands, const std::string& trace, int32_t technology)
{
    const std::string queued = std::to_string(technology) + "x1";
    for (int attempt = 0; attempt < 3; ++attempt) {
        UIForm* form = gUIManager != nullptr ? gUIManager->GetFormByID(kInGame) : nullptr;
        if (form == nullptr) return false;
        unsigned long index = 0;
        for (unsigned long i = 0; i < kzvGridButtons && index == 0; ++i) {
            const auto* b = dynamic_cast<const ZVUIFMGResearchButton*>(form->GetControl(kzvFirstGridButton + i));
            if (b != nullptr && b->GetDisplayMode() != 0 && b->GetTechnology() == technology)
                index = kzvFirstGridButton + i;
        }
        if (index == 0) {
            Sleep(1000);
            continue;
        }
        const size_t from = TraceLineCount(trace);
        float x = 0, y = 0;
        if (!ControlCentre(index, x, y) || !hands.Click(x, y)) return false;
        if (WaitForTrace(trace, "queue ", from, 10,
                         [&](const std::string& q) { return q.find(queued) != std::string::npos; }))
            return true;
    }
    return false;
}

// A fresh profile for a run of the staged program (empty when none could be
// made), its trace file named in the environment.
std::string PrepareStagedRun()
{
    const std::string profile = FreshProfile("play-through");
    if (!profile.empty()) setenv("HALVENMOOR_PLAY_TRACE", (profile + "/play-trace.txt").c_str(), 1);
    return profile;
}

// Whether the staged program folder is whole (else the test is skipped).
const char* StagedGame()
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !std::filesystem::exists(std::string(game) + part)) return nullptr;
    return game;
}

TEST(PlayThrough, FromTheMainMenuIntoAGameAndBackToTheDesktop)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedGame();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = PrepareStagedRun();
    ASSERT_NE(profile, "");
    const std::string trace = profile + "/play-trace.txt";
    // The saved game the player makes lies in the program's saved-games folder.
    const std::filesystem::path savedGame = std::filesystem::path(game) / "data" / "Saved Games" / "t1.zvs";
    // The recordings this run makes lie there too; none is left from before.
    const std::filesystem::path savedGames = savedGame.parent_path();
    for (const std::filesystem::path& old : Recordings(savedGames)) std::filesystem::remove(old);

    std::vector<std::string> reached;
    std::string failure;
    std::string screenshot;
    size_t screenshotColours = 0;
    double screenshotPurple = 0.0;
    double miniMapGround = 0.0;
    std::string mainMenuShot;
    size_t mainMenuColours = 0;
    double mainMenuPurple = 0.0;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const QuitOnFailure quit{failure};
        auto step = [&](bool ok, const char* what) {
            if (!ok && failure.empty()) {
                failure = std::string(what) + " (form " + std::to_string(CurrentForm()) + ")";
                float x = 0, y = 0;
                if (ControlCentre(1, x, y) && gRasterizer != nullptr)
                    failure += " control 1 at " + std::to_string(x) + "," + std::to_string(y) + " mouse " +
                               std::to_string(gRasterizer->GetMouseScreenLocation().GetX()) + "," +
                               std::to_string(gRasterizer->GetMouseScreenLocation().GetY()) + " window " +
                               std::to_string(gUIManager->GetWindowWidth());
            }
            if (ok) reached.push_back(what);
            return ok;
        };
        // The intro movies play to their end: a window event pushed from this
        // thread while the display changes its mode (as it does around the
        // movies) would meet the display's own locks in the other order.
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        // The program opens on the main menu's scene: kept in the build
        // folder as the screenshot key takes it.
        Sleep(1500);
        mainMenuShot = SaveInGameScreenshot(hands, mainMenuColours, mainMenuPurple, "play-through-main-menu.bmp");
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "lobby")) return;
        // The game is recorded.
        Sleep(500);
        if (!step(ClickControl(hands, kRecordGameBox), "record game")) return;
        Sleep(500);
        if (!step(ClickControl(hands, 10), "start")) return;
        // The loading screen shows (it may pass quickly) and the game begins.
        if (!step(WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1500);
        // The view fades in as the game begins: a later picture once the
        // first shows little more than the interface.
        screenshot = SaveInGameScreenshot(hands, screenshotColours, screenshotPurple, "play-through-in-game.bmp", false);
        for (int attempt = 0; attempt < 4 && screenshotColours < 16; ++attempt) {
            Sleep(1000);
            screenshot = SaveInGameScreenshot(hands, screenshotColours, screenshotPurple, "play-through-in-game.bmp", false);
        }
        if (!screenshot.empty()) CompareWithReference(screenshot);
        miniMapGround = MiniMapGroundShare(screenshot);
        // The start units by mouse: a band, their commands, a move, the minimap.
        if (!step(SelectByBand(hands, trace), "band selection")) return;
        // The selected units with their circles and bars, kept for a look
        // after the run.
        Sleep(500);
        size_t selectedColours = 0;
        double selectedPurple = 0.0;
        SaveInGameScreenshot(hands, selectedColours, selectedPurple, "play-through-selected.bmp");
        if (!step(CommandPanelShowsButtons(trace), "command panel")) return;
        if (!step(BuildButtonStartsPlacement(hands, trace), "build button")) return;
        if (!step(RightClickOrdersAMove(hands, trace), "move order")) return;
        if (!step(RightDragShowsTheFacingArrow(hands, trace), "facing arrow")) return;
        if (!step(ArrowKeyScrollsTheCamera(hands, trace), "key scroll")) return;
        if (!step(EdgeScrollsTheCamera(hands, trace), "edge scroll")) return;
        // The view scrolled away from the start, the moved villager still
        // selected: kept for a look, not compared, as how far the key and the
        // edge have scrolled it follows the machine's frame rate.
        SaveInGameScreenshot(hands, selectedColours, selectedPurple, "play-through-scrolled.bmp", false);
        auto openMenu = [&hands] { return OpenInGameMenu(hands); };
        auto leaveToMainMenu = [&](const char* menuStep, const char* questionStep, const char* backStep) {
            return step(openMenu(), menuStep) &&
                   step(ClickControl(hands, kMenuLeave) && WaitForForm(kMessageBox, 30), questionStep) &&
                   step(ClickControl(hands, 1) && WaitForForm(kMainMenu, 60), backStep);
        };
        // The game saved from the in-game menu under a name typed into the
        // save screen, while the view is over the start units (a loaded game
        // looks where the saved one looked); the game goes on.
        std::error_code code;
        std::filesystem::remove(savedGame, code);
        if (!step(WaitUntil([&] { return TraceHas(trace, " 0\n", "recording "); }, 30), "recording")) return;
        if (!step(openMenu(), "in-game menu")) return;
        if (!step(ClickControl(hands, kMenuSave) && WaitForForm(kSaveScreen, 30), "save screen")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kSaveNameBox), "save name")) return;
        Sleep(300);
        hands.Type("t1");
        if (!step(ClickControl(hands, kSaveButton) && WaitForForm(kInGame, 30) &&
                      WaitUntil([&] { return std::filesystem::exists(savedGame); }, 30),
                  "saved"))
            return;
        // The menu held the game until it closed; the pause key holds it
        // until pressed again (no step runs, so no checksum is logged).
        if (!step(TraceHas(trace, "game paused\n", "in-game menu\n") &&
                      WaitUntil([&] { return TraceHas(trace, "game goes on\n", "saved t1.zvs"); }, 20),
                  "menu pause over"))
            return;
        hands.Key(SDL_SCANCODE_PAUSE);
        if (!step(WaitUntil([&] { return TraceCount(trace, "game paused\n") == 2; }, 20), "pause key")) return;
        Sleep(1500);
        const size_t heldAt = TraceCount(trace, "checksum ");
        Sleep(2500);
        if (!step(TraceCount(trace, "checksum ") == heldAt, "game held")) return;
        hands.Key(SDL_SCANCODE_PAUSE);
        if (!step(WaitUntil([&] { return TraceCount(trace, "game goes on\n") == 2; }, 20) &&
                      WaitUntil([&] { return TraceCount(trace, "checksum ") > heldAt; }, 20),
                  "pause key again"))
            return;
        // The game runs on a while: its recording outlasts the replay's
        // first steps below, which are taken before the recording is over.
        Sleep(8000);
        if (!leaveToMainMenu("in-game menu again", "leave question", "back to the main menu")) return;
        // The saved game loaded from the single-player screen's load screen
        // (its list selects the last game saved) plays on.
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player again")) return;
        if (!step(ClickControl(hands, kLoadGameButton) && WaitForForm(kLoadScreen, 30), "load screen")) return;
        if (!step(ClickControl(hands, kLoadStartButton) && WaitForForm(kInGame, 120) &&
                      WaitUntil([&] { return TraceHas(trace, "in game\n", "load t1.zvs"); }, 60),
                  "loaded game"))
            return;
        Sleep(1500);
        // The loaded game's view: the minimap moves it away from the units.
        if (!step(MiniMapClickMovesTheCamera(hands, trace), "minimap look")) return;
        if (!step(BothButtonsTurnTheCamera(hands, trace), "mouse look")) return;
        // The in-game menu's load screen loads the same saved game again in
        // place of the running one.
        if (!step(openMenu(), "in-game menu to load")) return;
        if (!step(ClickControl(hands, kMenuLoad) && WaitForForm(kInGameLoadScreen, 30), "in-game load screen")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kInGameLoadButton) &&
                      WaitUntil([&] { return TraceCount(trace, "load t1.zvs type 2\n") == 2; }, 30) &&
                      WaitForForm(kInGame, 120) && WaitUntil([&] { return TraceCount(trace, "in game\n") == 3; }, 60),
                  "loaded in game"))
            return;
        Sleep(1000);
        if (!leaveToMainMenu("in-game menu of the loaded game", "leave question again", "back to the main menu again"))
            return;
        // The recording of the first game plays back from the replay screen
        // (its list selects the first recording, the earliest made).
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player for the replay")) return;
        if (!step(ClickControl(hands, kReplayButton) && WaitForForm(kReplayScreen, 30), "replay screen")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kReplayStartButton) && WaitForForm(kInGame, 120) &&
                      WaitUntil([&] { return TraceCount(trace, "in game\n") == 4; }, 60),
                  "replay"))
            return;
        // The replay runs until its simulation checks its world.
        WaitUntil([&] { return ReplayChecksumCount(trace) != 0; }, 40);
        // The blinking record-controls button shows the replay controls;
        // pause holds the playback, the fast button lets it go on faster.
        if (!step(ClickControl(hands, kReplayControlsButton), "replay controls")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kReplayPauseButton) &&
                      WaitUntil([&] { return TraceHas(trace, "playback paused\n", " type 5\n"); }, 20),
                  "replay paused"))
            return;
        // The viewed player's box opens on the recording's players; its
        // second line views the second player.
        auto chooseSecondPlayer = [&] {
            UIForm* form = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
            auto* combo = form != nullptr ? dynamic_cast<UIComboBox*>(form->GetControl(kReplayPlayerBox)) : nullptr;
            if (combo == nullptr || combo->GetListBox() == nullptr) return false;
            for (int attempt = 0; attempt < 3 && !combo->GetIsListBoxOpen(); ++attempt) {
                ClickControl(hands, kReplayPlayerBox);
                WaitUntil([&] { return combo->GetIsListBoxOpen(); }, 3);
            }
            if (!combo->GetIsListBoxOpen() || combo->GetListBox()->GetLineCount() < 2) return false;
            const GERectangle& r = combo->GetListBox()->GetRectangle();
            const float line = static_cast<float>(combo->GetListBox()->GetLineHeight());
            return hands.Click((r.GetLeft() + r.GetRight()) * 0.5f, r.GetTop() + line * 1.5f);
        };
        if (!step(chooseSecondPlayer() &&
                      WaitUntil([&] { return TraceHas(trace, "viewed player 2\n", "playback paused\n"); }, 20),
                  "replay viewed player"))
            return;
        if (!step(ClickControl(hands, kReplayFastButton) &&
                      WaitUntil([&] { return TraceHas(trace, "playback speed 2\n", "viewed player 2\n"); }, 20),
                  "replay fast"))
            return;
        // The recording's end is its host's leave: the question offers to
        // play it again (its yes) or to go back to the menus (its no). Played
        // again, it keeps the replay's speed and soon asks again.
        if (!step(WaitUntil([&] { return TraceHas(trace, "recording over\n", "playback speed 2\n"); }, 60) &&
                      WaitForForm(kMessageBox, 30),
                  "recording over"))
            return;
        if (!step(ClickControl(hands, 1) && WaitUntil([&] { return TraceCount(trace, "in game\n") == 5; }, 60) &&
                      TraceHas(trace, "restart playback ", "recording over\n"),
                  "replay again"))
            return;
        if (!step(WaitUntil([&] { return TraceCount(trace, "recording over\n") == 2; }, 60) &&
                      WaitForForm(kMessageBox, 30),
                  "recording over again"))
            return;
        if (!step(ClickControl(hands, 2) && WaitForForm(kMainMenu, 60), "back to the main menu from the replay"))
            return;
        step(ClickControl(hands, 3), "exit");
    });
    // The program's log (its standard error) is kept for the checks below.
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 240, stop, driver);
    ASSERT_GE(result, 0) << "no program log";
    // The trace is kept beside the screenshot for a look after the run.
    std::error_code kept;
    std::filesystem::copy_file(trace, std::filesystem::current_path() / "play-through-trace.txt",
                               std::filesystem::copy_options::overwrite_existing, kept);
    // Notes start with "!"; any other line is an error the program reported.
    std::istringstream lines(ReadAll(log));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '!') ADD_FAILURE() << "the program reported: " << line;

    EXPECT_EQ(failure, "");
    EXPECT_EQ(result, 0);
    const std::vector<std::string> expected = {"main menu",
                                               "single player",
                                               "lobby",
                                               "record game",
                                               "start",
                                               "in game",
                                               "band selection",
                                               "command panel",
                                               "build button",
                                               "move order",
                                               "facing arrow",
                                               "key scroll",
                                               "edge scroll",
                                               "recording",
                                               "in-game menu",
                                               "save screen",
                                               "save name",
                                               "saved",
                                               "menu pause over",
                                               "pause key",
                                               "game held",
                                               "pause key again",
                                               "in-game menu again",
                                               "leave question",
                                               "back to the main menu",
                                               "single player again",
                                               "load screen",
                                               "loaded game",
                                               "minimap look",
                                               "mouse look",
                                               "in-game menu to load",
                                               "in-game load screen",
                                               "loaded in game",
                                               "in-game menu of the loaded game",
                                               "leave question again",
                                               "back to the main menu again",
                                               "single player for the replay",
                                               "replay screen",
                                               "replay",
                                               "replay controls",
                                               "replay paused",
                                               "replay viewed player",
                                               "replay fast",
                                               "recording over",
                                               "replay again",
                                               "recording over again",
                                               "back to the main menu from the replay",
                                               "exit"};
    EXPECT_EQ(reached, expected);
    // The game was saved under the typed name, the file is a saved game, and
    // that game was loaded and played.
    const std::string log2 = ReadAll(trace);
    EXPECT_NE(log2.find("saved t1.zvs 0\n"), std::string::npos) << log2;
    EXPECT_TRUE(TraceHas(trace, "in game\n", "load t1.zvs type 2\n")) << log2;
    {
        FSFileSpec saved;
        saved.SetVolume(gStartupVolume);
        saved.SetDirectory(gStartupDirectory + UWideString("data\\Saved Games\\"));
        saved.SetFile(UWideString("t1.zvs"));
        UWideString why;
        EXPECT_TRUE(ZVCheckSavedGameFile(saved, why)) << static_cast<const char*>(why);
    }
    std::error_code removed;
    std::filesystem::remove(savedGame, removed);
    // The first game was recorded, and the replay screen played the
    // recording back whole: its starting state loaded and its steps ran.
    EXPECT_FALSE(Recordings(savedGames).empty());
    for (const std::filesystem::path& made : Recordings(savedGames)) std::filesystem::remove(made, removed);
    {
        const std::string all = ReadAll(trace);
        const size_t replay = all.find(" type 5\n");
        ASSERT_NE(replay, std::string::npos) << all;
        const size_t played = all.find("played back ", replay);
        ASSERT_NE(played, std::string::npos) << all;
        EXPECT_GE(std::stoul(all.substr(played + 12)), 1ul) << all;
        EXPECT_NE(all.find("records, result 0\n", played), std::string::npos) << all;
        const size_t steps = all.rfind("steps ", played);
        ASSERT_TRUE(steps != std::string::npos && steps > replay) << all;
        EXPECT_GE(std::stoul(all.substr(steps + 6)), 1ul) << all;
        // The recorded ticks asked the replay's simulation for checksums,
        // and it found the recorded game's world at each of them: the first
        // game (up to the first load) is the one recorded. They are compared
        // in order: the playback counts its ticks by the records it reads,
        // not by the ticks the recorded game ran, and may be left early.
        EXPECT_GE(ReplayChecksumCount(trace), 1u) << all;
        const auto recorded = ChecksumsInOrder(all, 0, all.find("\nload "));
        const auto replayed = ChecksumsInOrder(all, replay, std::string::npos);
        const size_t compared = std::min(recorded.size(), replayed.size());
        for (size_t i = 0; i < compared; ++i) EXPECT_EQ(replayed[i], recorded[i]) << "checksum " << i;
        EXPECT_GE(compared, 1u) << all;
    }
    // The program's own trace: the game loaded, ran and was left.
    const std::string played = ReadAll(trace);
    EXPECT_NE(played.find("loading\n"), std::string::npos) << played;
    EXPECT_NE(played.find("in game\n"), std::string::npos) << played;
    EXPECT_NE(played.find("left\n"), std::string::npos) << played;
    EXPECT_EQ(played.find("failed"), std::string::npos) << played;
    // The status box shows the selected unit's attributes.
    const size_t attributes = played.find("status attributes ");
    ASSERT_NE(attributes, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(attributes + 18)), 1ul) << played;
    // The world's start reported a new and a loaded game on the error log.
    EXPECT_NE(played.find("message line 28 Game initialized.\n"), std::string::npos) << played;
    EXPECT_NE(played.find("message line 28 Game loaded. Game state checksum: "), std::string::npos) << played;
    // Both loads of "t1" (from the load screen and from the in-game menu)
    // found the world the save recorded: the loaded world's checksum is the
    // one the saved game holds, the same both times. So did the replay's
    // loads of the recording's starting state.
    {
        const std::string loadedLine = "message line 28 Game loaded. Game state checksum: ";
        auto lineAt = [&](size_t at) { return played.substr(at, played.find('\n', at) - at); };
        for (size_t at = played.find(loadedLine); at != std::string::npos; at = played.find(loadedLine, at + 1))
            EXPECT_NE(lineAt(at).find("(checksum OK)"), std::string::npos) << lineAt(at);
        std::vector<std::string> loadsOfT1;
        for (size_t at = played.find("load t1.zvs type 2\n"); at != std::string::npos;
             at = played.find("load t1.zvs type 2\n", at + 1)) {
            const size_t loaded = played.find(loadedLine, at);
            if (loaded != std::string::npos) loadsOfT1.push_back(lineAt(loaded));
        }
        ASSERT_EQ(loadsOfT1.size(), 2u) << played;
        EXPECT_EQ(loadsOfT1[0], loadsOfT1[1]);
    }
    // The top bar shows the local player's resources and population
    // ("resources A B C D E population N/L"): the start gives some.
    const size_t resources = played.find("resources ");
    ASSERT_NE(resources, std::string::npos) << played;
    const size_t population = played.find(" population ", resources);
    ASSERT_NE(population, std::string::npos) << played;
    EXPECT_NE(played.substr(resources + 10, population - resources - 10), "0 0 0 0 0") << played;
    // The minimap shows the world minimap's images.
    EXPECT_NE(played.find("minimap images made\n"), std::string::npos) << played;
    // The random map made the players' start units and nature's resources.
    const size_t map = played.find(" units\n");
    const size_t with = played.rfind(" with ", map);
    ASSERT_TRUE(map != std::string::npos && with != std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(with + 6)), 1ul) << played;
    // The simulation ran the game's steps while it was shown.
    const size_t steps = played.find("steps ");
    ASSERT_NE(steps, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(steps + 6)), 1ul) << played;
    // The game's units in view were drawn with their own models, and so was
    // every tree in view ("units drawn U of N, trees drawn T of M").
    const size_t drawn = played.find("units drawn ");
    ASSERT_NE(drawn, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(drawn + 12)), 1ul) << played;
    const size_t trees = played.find("trees drawn ", drawn);
    const size_t treesOf = played.find(" of ", trees);
    ASSERT_TRUE(trees != std::string::npos && treesOf != std::string::npos) << played;
    EXPECT_EQ(std::stoul(played.substr(trees + 12)), std::stoul(played.substr(treesOf + 4))) << played;
    // Units in view cast their shadows.
    const size_t shadows = played.find("shadow groups ", trees);
    ASSERT_NE(shadows, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(shadows + 14)), 1ul) << played;
    // The loaded game shows its units too: it looks where the saved game
    // looked, over the start units, and makes their render data anew.
    const size_t loaded = played.find("load t1.zvs");
    ASSERT_NE(loaded, std::string::npos) << played;
    const size_t drawnAgain = played.find("units drawn ", loaded);
    ASSERT_NE(drawnAgain, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(drawnAgain + 12)), 1ul) << played;
    const size_t shadowsAgain = played.find("shadow groups ", drawnAgain);
    ASSERT_NE(shadowsAgain, std::string::npos) << played;
    EXPECT_GE(std::stoul(played.substr(shadowsAgain + 14)), 1ul) << played;
    // The main menu was kept in the build folder, its scene drawn behind
    // the buttons.
    EXPECT_NE(mainMenuShot, "");
    EXPECT_GE(mainMenuColours, 16u) << mainMenuShot;
    // The in-game view was kept in the build folder, and it shows a scene,
    // not a cleared screen.
    EXPECT_NE(screenshot, "");
    EXPECT_GE(screenshotColours, 16u) << screenshot;
    // The ground is drawn in its own colours (a ground drawn without its
    // textures, or a shader's result with the vertex light added on, fills
    // the view with magenta).
    EXPECT_LT(screenshotPurple, 0.02) << screenshot;
    // The minimap shows the ground the start units explored, not only fog.
    EXPECT_GE(miniMapGround, 0.01) << screenshot << ": ground share " << miniMapGround;
    // The settings were written to the fresh profile.
    std::string stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(profile))
        if (entry.is_regular_file() && entry.path() != trace && entry.path() != log) stored += ReadAll(entry.path());
    EXPECT_NE(stored.find("Player Name"), std::string::npos) << stored.substr(0, 400);
    std::filesystem::remove_all(profile);
    ExpectTheShotsLikeTheirReferences();
}


// A town's first minutes by mouse and keyboard: the command panel places a
// house, which the selected villager builds to completion (the town's
// finished buildings counted on the trace beside the top bar, the house's
// wood taken from the store); the menu leaves the game and the program ends
// with 0.
TEST(PlayThrough, AVillagerPlacesAndBuildsAHouseByMouse)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedGame();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = PrepareStagedRun();
    ASSERT_NE(profile, "");
    const std::string trace = profile + "/play-trace.txt";

    std::vector<std::string> reached;
    std::string failure;
    // Where the builder stood when no click could reach it.
    std::string hiddenBuilder;
    TopBar start;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const QuitOnFailure quit{failure};
        const StepLog step{failure, &reached};
        if (!EnterASkirmish(hands, step, trace, start)) return;
        if (!step(SelectByBand(hands, trace), "band selection")) return;
        if (!step(PlaceAHouse(hands, trace), "house placed")) return;
        if (!step(WaitForTopBar(trace, 150,
                                [&](const TopBar& bar) {
                                    return bar.mBuildings > start.mBuildings && bar.mResources[1] < start.mResources[1];
                                }),
                  "house built"))
            return;
        // The builder, selected since the band, stands by the house.
        float builderX = 0, builderY = 0;
        if (!step(LastSelectionPlace(trace, builderX, builderY), "builder's place")) return;
        std::string townCentre;
        if (!step(SelectTheTownCentre(hands, trace, townCentre), "town centre selected")) return;
        // The builder may stand behind the town centre as the camera looks:
        // then the clicks pick the town centre, as they should.
        if (!SelectTheVillagerByClick(hands, trace, builderX, builderY))
            hiddenBuilder = std::to_string(builderX) + " " + std::to_string(builderY);
        if (!step(SelectTheTownCentre(hands, trace, townCentre), "town centre selected again")) return;
        if (!step(TrainTwoVillagers(hands, trace), "two villagers trained")) return;
        LeaveToTheDesktop(hands, step);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 270, stop, driver);
    if (!hiddenBuilder.empty()) RecordProperty("builder_hidden_at", hiddenBuilder);
    ASSERT_GE(result, 0) << "no program log";
    std::error_code kept;
    std::filesystem::copy_file(trace, std::filesystem::current_path() / "play-through-town-trace.txt",
                               std::filesystem::copy_options::overwrite_existing, kept);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "") << ReadAll(trace);
    EXPECT_EQ(result, 0);
    const std::vector<std::string> expected = {"main menu",
                                               "single player",
                                               "lobby",
                                               "in game",
                                               "top bar",
                                               "band selection",
                                               "house placed",
                                               "house built",
                                               "builder's place",
                                               "town centre selected",
                                               "town centre selected again",
                                               "two villagers trained",
                                               "in-game menu",
                                               "leave question",
                                               "back to the main menu",
                                               "exit"};
    EXPECT_EQ(reached, expected);
    std::filesystem::remove_all(profile);
    ExpectTheShotsLikeTheirReferences();
}


// A town's economy by mouse and keyboard: the villagers, selected by a
// band, are sent by a right click to the berries (the arrow keys bring them
// into the view) and the top bar's store rises as they carry it home; the
// town centre's key selects it, its grid button researches a technology,
// and its epoch button advances the town an epoch (a poorer start takes
// food and gold from the chat line's words: cheats are on in a
// single-player game).
TEST(PlayThrough, VillagersGatherAndTheTownResearchesAndAdvancesAnEpoch)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedGame();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = PrepareStagedRun();
    ASSERT_NE(profile, "");
    const std::string trace = profile + "/play-trace.txt";

    std::vector<std::string> reached;
    std::string failure;
    TopBar start, paid;
    int startEpoch = -1;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const QuitOnFailure quit{failure};
        const StepLog step{failure, &reached};
        if (!EnterASkirmish(hands, step, trace, start)) return;
        startEpoch = LastEpoch(trace);
        if (!step(SelectByBand(hands, trace), "band selection")) return;
        float fromX = 0, fromY = 0;
        GE3DPoint food;
        if (!step(LastSelectionPlace(trace, fromX, fromY) && NearestFood(fromX, fromY, food), "food found")) return;
        if (!step(ScrollToward(hands, food), "food in view")) return;
        Sleep(500);
        size_t colours = 0;
        double purple = 0.0;
        SaveInGameScreenshot(hands, colours, purple, "play-through-berries.bmp");
        std::string tries;
        if (!step(RightClickGathers(hands, trace, food, tries), "gather order")) {
            failure += tries;
            return;
        }
        if (!step(TownCentreKeySelectsIt(hands, trace), "town centre key")) return;
        if (!step(ResearchByButton(hands, trace, 6150), "research queued")) return;
        // The epoch's price (400 food, 100 gold) is in the store: the
        // chat line's words give it when the start is poorer.
        if (!WaitForTopBar(trace, 1, [](const TopBar& bar) { return bar.mResources[0] >= 400 && bar.mResources[3] >= 100; })) {
            Chat(hands, "full granary");
            Chat(hands, "golden harvest");
        }
        if (!step(WaitForTopBar(trace, 20, [](const TopBar& bar) { return bar.mResources[0] >= 400 && bar.mResources[3] >= 100; }),
                  "price in store"))
            return;
        TopBar before;
        LastTopBar(trace, before);
        if (!step(ResearchByButton(hands, trace, 6190), "epoch advance queued")) return;
        // Its gold is taken as it is queued.
        if (!step(WaitForTopBar(trace, 10,
                                [&](const TopBar& bar) {
                                    return (paid = bar).mResources[3] <= before.mResources[3] - 100;
                                }),
                  "paid"))
            return;
        // Nothing else adds to the store now: a rise is the villagers'
        // harvest (what stands on the clicked tile: the bush, or a tree by it).
        if (!step(WaitForTopBar(trace, 60,
                                [&](const TopBar& bar) {
                                    for (int i = 0; i < 4; ++i)
                                        if (bar.mResources[i] > paid.mResources[i]) return true;
                                    return false;
                                }),
                  "harvest carried home"))
            return;
        if (!step(WaitUntil([&] { return LastEpoch(trace) > startEpoch; }, 90), "epoch advanced")) return;
        // The view stands where the keys scrolled it to the food: kept for a
        // look, not compared.
        SaveInGameScreenshot(hands, colours, purple, "play-through-epoch.bmp", false);
        LeaveToTheDesktop(hands, step);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 300, stop, driver);
    ASSERT_GE(result, 0) << "no program log";
    std::error_code kept;
    std::filesystem::copy_file(trace, std::filesystem::current_path() / "play-through-economy-trace.txt",
                               std::filesystem::copy_options::overwrite_existing, kept);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "") << ReadAll(trace);
    EXPECT_EQ(result, 0);
    const std::vector<std::string> expected = {
        "main menu",    "single player",    "lobby",          "in game",         "top bar",
        "band selection", "food found",     "food in view",   "gather order",    "town centre key",
        "research queued", "price in store",   "epoch advance queued", "paid",      "harvest carried home",
        "epoch advanced", "in-game menu",   "leave question", "back to the main menu", "exit"};
    EXPECT_EQ(reached, expected);
    EXPECT_GE(startEpoch, 0);
    std::filesystem::remove_all(profile);
    ExpectTheShotsLikeTheirReferences();
}


// Each start's "checksum TICK SUM" lines, by tick: the trace's text is cut
// at every "loading" line (the start of a game's loading).
std::vector<std::map<uint32_t, std::string>> ChecksumsOfEachStart(const std::string& trace)
{
    std::vector<std::map<uint32_t, std::string>> starts;
    std::istringstream lines(ReadAll(trace));
    for (std::string line; std::getline(lines, line);) {
        if (line == "loading") starts.emplace_back();
        if (line.rfind("checksum ", 0) != 0 || starts.empty()) continue;
        std::istringstream fields(line.substr(9));
        uint32_t tick = 0;
        std::string sum;
        if (fields >> tick >> sum) starts.back()[tick] = sum;
    }
    return starts;
}

// A single-player game restarted (the "play again" of a lost game's box)
// is the first start again: the same checksums, one after the other. (The
// game is recorded: a recorded game's ticks ask for checksums. The ticks
// before a game's first step, in the lobby and the loading, are as many as
// they take, so the two starts' tick numbers stand a few apart.)
TEST(PlayThrough, ARestartedSinglePlayerGameGivesTheFirstStartsChecksums)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = StagedGame();
    if (game == nullptr) GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = PrepareStagedRun();
    ASSERT_NE(profile, "");
    const std::string trace = profile + "/play-trace.txt";
    // The game's own map seed, not the test's: a restart that drew another
    // would play on another map.
    ZVGetGameStartSeams().getRandomSeed = nullptr;
    constexpr size_t kTicks = 60;
    constexpr int kFarthestApart = 30;
    const std::filesystem::path savedGames = std::filesystem::path(game) / "data" / "Saved Games";
    const std::vector<std::filesystem::path> before = Recordings(savedGames);

    std::vector<std::string> reached;
    std::string failure;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const QuitOnFailure quit{failure};
        const StepLog step{failure, &reached};
        const auto ticksOfStart = [&](size_t n) {
            const auto starts = ChecksumsOfEachStart(trace);
            return starts.size() > n ? starts[n].size() : 0;
        };
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "lobby")) return;
        Sleep(500);
        if (!step(ClickControl(hands, kRecordGameBox), "record game")) return;
        Sleep(500);
        if (!step(ClickControl(hands, 10) && WaitForForm(kInGame, 120), "in game")) return;
        if (!step(WaitUntil([&] { return ticksOfStart(0) >= kTicks; }, 60), "first start's checksums")) return;
        if (!step(gUserInterface != nullptr && gUserInterface->PostRestartGame() == 0, "restart asked")) return;
        if (!step(WaitUntil([&] { return TraceCount(trace, "in game\n") >= 2; }, 120) && WaitForForm(kInGame, 30),
                  "in game again"))
            return;
        if (!step(WaitUntil([&] { return ticksOfStart(1) >= kTicks; }, 60), "second start's checksums")) return;
        LeaveToTheDesktop(hands, step);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 300, stop, driver);
    std::error_code removed;
    for (const std::filesystem::path& made : Recordings(savedGames))
        if (std::find(before.begin(), before.end(), made) == before.end()) std::filesystem::remove(made, removed);
    ASSERT_GE(result, 0) << "no program log";
    std::error_code kept;
    std::filesystem::copy_file(trace, std::filesystem::current_path() / "play-through-restart-trace.txt",
                               std::filesystem::copy_options::overwrite_existing, kept);
    ExpectNoErrorInTheLog(log);
    EXPECT_EQ(failure, "") << ReadAll(trace);
    EXPECT_EQ(result, 0);
    const auto starts = ChecksumsOfEachStart(trace);
    ASSERT_EQ(starts.size(), 2u);
    // The restart's ticks laid on the first start's at the distance where
    // most sums meet: there every tick both ran has one sum.
    int apart = 0;
    size_t best = 0;
    for (int d = -kFarthestApart; d <= kFarthestApart; ++d) {
        size_t met = 0;
        for (const auto& [tick, sum] : starts[1]) {
            const auto first = starts[0].find(uint32_t(int64_t(tick) + d));
            met += first != starts[0].end() && first->second == sum ? 1 : 0;
        }
        if (met > best) {
            best = met;
            apart = d;
        }
    }
    size_t compared = 0, differing = 0;
    for (const auto& [tick, sum] : starts[1]) {
        const auto first = starts[0].find(uint32_t(int64_t(tick) + apart));
        if (first == starts[0].end()) continue;
        ++compared;
        if (first->second != sum && ++differing <= 3)
            ADD_FAILURE() << "restart tick " << tick << " " << sum << ", first start's tick " << first->first << " "
                          << first->second;
    }
    RecordProperty("ticks_apart", apart);
    EXPECT_GE(compared, kTicks - kFarthestApart);
    EXPECT_EQ(differing, 0u);
    // The checksums move as the game goes (a frozen world would pass too).
    std::set<std::string> sums;
    for (const auto& [tick, sum] : starts[0]) sums.insert(sum);
    EXPECT_GT(sums.size(), 1u);
    const std::vector<std::string> expected = {"main menu",     "single player",           "lobby",
                                               "record game",   "in game",                 "first start's checksums",
                                               "restart asked", "in game again",           "second start's checksums",
                                               "in-game menu",  "leave question",          "back to the main menu",
                                               "exit"};
    EXPECT_EQ(reached, expected);
    std::filesystem::remove_all(profile);
}

} // namespace
