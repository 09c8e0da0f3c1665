#pragma once
// A player's hands and eyes for the tests that play the program on screen:
// SDL input events pushed into the game's own window (focus, keys, text,
// mouse buttons), the X server's own pointer moved through XTest as a mouse
// moves it (or, where the game is set to follow relative motion, SDL
// motion events), and what a player could see of the screens (the current
// form, a control's place). Used from a thread of the test while the
// program runs.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/window/Cursor.h"

namespace screenhands {

// The forms a player passes on the way into a game and out of it; the
// message boxes have no id of their own.
constexpr unsigned long kMainMenu = 12;
constexpr unsigned long kSinglePlayer = 6;
constexpr unsigned long kLobby = 26;
constexpr unsigned long kInGame = 11;
constexpr unsigned long kInGameMenu = 28;
constexpr unsigned long kMessageBox = 0xFFFFFFFFul;

using Clock = std::chrono::steady_clock;

inline void Sleep(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Waits until the test holds (polled every 100 ms), for some seconds at most.
template <class Test>
bool WaitFor(int seconds, Test test)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (test()) return true;
        Sleep(100);
    }
    return test();
}

// The mean colour (red, green, blue, 0 to 255) of the pixels from (left,
// top) to (right, bottom), both included, of a 24- or 32-bit bottom-up
// screenshot; false when the picture is not one or the rectangle leaves it.
inline bool MeanColour(const std::vector<char>& bmp, int left, int top, int right, int bottom, double mean[3])
{
    auto word = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bmp[at + size_t(i)]);
        return v;
    };
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return false;
    const uint32_t offset = word(10, 4), width = word(18, 4), height = word(22, 4), bits = word(28, 2);
    if (bits != 24 && bits != 32) return false;
    const size_t pixel = bits / 8, row = (size_t(width) * pixel + 3) / 4 * 4;
    if (left < 0 || top < 0 || right >= int(width) || bottom >= int(height) || left > right || top > bottom)
        return false;
    double sum[3] = {0, 0, 0};
    size_t n = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const size_t at = offset + size_t(int(height) - 1 - y) * row + size_t(x) * pixel;
            if (at + 2 >= bmp.size()) return false;
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned char>(bmp[at + size_t(2 - c)]);
            ++n;
        }
    for (int c = 0; c < 3; ++c) mean[c] = sum[c] / double(n);
    return true;
}

// A picture of the next frame as the program writes it (ZVnnn.bmp in the
// folder the graphics' screenshot folder names); empty when none came.
inline std::vector<char> Screenshot(const std::string& folder, int n)
{
    static ZVScreenCaptureRequest request;
    if (gGraphicsThread == nullptr) return {};
    gGraphicsThread->PostTakeScreenshot(&request);
    char name[16];
    std::snprintf(name, sizeof name, "ZV%03d.bmp", n);
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    uintmax_t size = 0;
    WaitFor(10, [&] {
        std::error_code error;
        const uintmax_t now = std::filesystem::file_size(path, error);
        const bool settled = !error && now > 54 && now == size;
        size = error ? 0 : now;
        Sleep(200);
        return settled;
    });
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A kept screenshot against its reference picture of the same stem in
// halvenmoor/shell/tests/screen/reference/ (made by
// scripts/make-reference-shots, a quarter of the window's pixels): alike
// when at most `share` of the averaged pixels differ from it by more than
// `largest` in a channel. A shot without a reference, or any shot while the
// references are being remade (ZV_SHOTS_UNCHECKED), counts as alike; `said`
// gets the comparison's own words.
inline bool ShotLikeItsReference(const std::filesystem::path& kept, int largest, double share, std::string& said)
{
    said.clear();
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    if (std::getenv("ZV_SHOTS_UNCHECKED") != nullptr || source == nullptr) return true;
    const std::filesystem::path folder = std::filesystem::path(source) / "halvenmoor" / "shell" / "tests" / "screen";
    const std::filesystem::path reference = folder / "reference" / (kept.stem().string() + ".png");
    if (!std::filesystem::exists(reference)) return true;
    const std::string command = "/usr/bin/python3 '" + (folder / "shots.py").string() + "' compare '" +
                                reference.string() + "' '" + kept.string() + "' " + std::to_string(largest) + " " +
                                std::to_string(share) + " 2>&1";
    int status = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
        status = ::pclose(pipe);
    }
    return status == 0;
}

// The view's next screenshot (the `taken`-th into `folder`) kept in the
// working folder as `file`.bmp and held against its reference; an unlike
// take is taken once more, and what stays unlike (or no picture) is added
// to `unlike`.
inline void KeepShotAgainstItsReference(const std::string& folder, int& taken, const std::string& file, int largest,
                                        double share, std::vector<std::string>& unlike)
{
    const std::filesystem::path kept = std::filesystem::current_path() / (file + ".bmp");
    for (int take = 0; take < 2; ++take) {
        Sleep(1500);
        const std::vector<char> shot = Screenshot(folder, taken++);
        if (shot.empty()) {
            unlike.push_back(file + ": no picture");
            return;
        }
        std::ofstream(kept, std::ios::binary).write(shot.data(), std::streamsize(shot.size()));
        std::string said;
        if (ShotLikeItsReference(kept, largest, share, said)) return;
        if (take == 1) unlike.push_back(kept.filename().string() + " is not like its reference: " + said);
    }
}

// The program's screenshots taken as BMP pictures into the folder.
inline void ShotsInto(const std::string& folder)
{
    ZVGraphics::sScreenshotFolder = UWideString((folder + "/").c_str());
    gRegistrySettings.mAllowScreenshots = true;
    gRegistrySettings.mTakeJPGScreenshots = false;
}

// The share of the pixel bytes (after the file's header) two pictures of
// one size differ in by more than a few steps.
inline double DifferingShare(const std::vector<char>& a, const std::vector<char>& b)
{
    if (a.size() != b.size() || a.size() <= 54) return 0.0;
    size_t differing = 0;
    for (size_t i = 54; i < a.size(); ++i)
        differing += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))) > 8;
    return double(differing) / double(a.size() - 54);
}

// The player's hands: SDL events for the game's window.
class Player {
public:
    uint32_t Window() const
    {
        return gGameWindow != nullptr ? SDL_GetWindowID(gGameWindow->GetOSRepresentation()) : 0;
    }
    void Focus() const
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        e.window.windowID = Window();
        SDL_PushEvent(&e);
    }
    // Another window of the test run may have taken the focus meanwhile.
    void Key(SDL_Scancode code) const
    {
        Focus();
        for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = Window();
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = code;
            e.key.keysym.sym = SDL_GetKeyFromScancode(code);
            SDL_PushEvent(&e);
            Sleep(120);
        }
    }
    // Text typed into the focused control.
    // The text in as many text events as it takes (an event holds 31
    // bytes), each cut at a character's start, as a keyboard types it.
    void Type(const char* text) const
    {
        Focus();
        SDL_Event e{};
        const size_t room = sizeof e.text.text - 1;
        for (size_t at = 0, length = std::strlen(text); at < length;) {
            size_t piece = std::min(room, length - at);
            // A UTF-8 continuation byte never starts a piece.
            while (piece > 0 && at + piece < length && (static_cast<unsigned char>(text[at + piece]) & 0xC0) == 0x80)
                --piece;
            e = SDL_Event{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = Window();
            std::memcpy(e.text.text, text + at, piece);
            SDL_PushEvent(&e);
            at += piece;
            Sleep(150);
        }
    }
    // The pointer is moved as a hand moves it until it is over the point (in
    // the screen's pixels): the X server's pointer, which the game follows,
    // or by relative motion where the game's display adapter is set to move
    // its pointer by the mouse's motion alone (CORVANE_D3D_ADAPTER with
    // "cursor=none"). One move is made at a time and taken by the program
    // (the pointer moves) before the next is measured: on a loaded machine
    // a frame can take longer than a push, and motions pushed on top of
    // ones not yet read would carry the pointer past the point, even after
    // it was seen there (and the click with it).
    bool MoveTo(float x, float y) const
    {
        if (!RelativePointer()) return MoveRealPointerTo(x, y);
        for (int attempt = 0; attempt < 60; ++attempt) {
            if (gRasterizer == nullptr) return false;
            const GE2DPoint at = gRasterizer->GetMouseScreenLocation();
            const float dx = x - at.GetX(), dy = y - at.GetY();
            if (std::fabs(dx) < 2.0f && std::fabs(dy) < 2.0f) return true;
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = Window();
            e.motion.xrel = static_cast<Sint32>(std::lround(dx));
            e.motion.yrel = static_cast<Sint32>(std::lround(dy));
            e.motion.x = static_cast<Sint32>(x);
            e.motion.y = static_cast<Sint32>(y);
            SDL_PushEvent(&e);
            if (!WaitForPointerToMove(at)) continue;
        }
        return false;
    }
    // Whether the game moves its pointer by relative motion only.
    static bool RelativePointer()
    {
        const char* adapter = std::getenv("CORVANE_D3D_ADAPTER");
        if (adapter == nullptr) return false;
        std::string compact;
        for (const char* c = adapter; *c != '\0'; ++c)
            if (*c != ' ') compact += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        return compact.find("cursor=none") != std::string::npos || compact.find("cursor=mono") != std::string::npos;
    }
    // The desktop point of a screen point: the game's window with the
    // screen's mode stretched over it.
    static bool DesktopPoint(float x, float y, int32_t& dx, int32_t& dy)
    {
        GEWindow* window = gGameWindow;
        GERasterizer* rasterizer = gRasterizer;
        if (window == nullptr || rasterizer == nullptr || rasterizer->GetScreenCount() == 0) return false;
        const GEVideoMode& mode = rasterizer->GetScreen(0)->GetCapturedVideoMode();
        platform::window::PictureArea area;
        if (!platform::window::GetPictureArea(window->GetOSRepresentation(), mode.mWidth, mode.mHeight, area))
            return false;
        platform::window::PictureToDesktop(area, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)),
                                           dx, dy);
        return true;
    }
    // The X server's pointer to a desktop point, and its buttons, through
    // XTest on a connection of the hands' own.
    static bool FakePointer(int32_t dx, int32_t dy)
    {
        const XTest& x = XServer();
        if (x.display == nullptr) return false;
        x.motion(x.display, -1, dx, dy, 0);
        x.flush(x.display);
        return true;
    }
    static bool FakeButton(unsigned int button, bool down)
    {
        const XTest& x = XServer();
        if (x.display == nullptr) return false;
        x.button(x.display, button, down ? 1 : 0, 0);
        x.flush(x.display);
        return true;
    }
    // libX11 and libXtst, opened when first needed (their headers' macros
    // would clash with the game's names).
    struct XTest {
        void* display = nullptr;
        int (*motion)(void*, int, int, int, unsigned long) = nullptr;
        int (*button)(void*, unsigned int, int, unsigned long) = nullptr;
        int (*flush)(void*) = nullptr;
        // XQueryPointer and XDefaultRootWindow: where the server's pointer
        // stands on the desktop.
        int (*query)(void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*, unsigned int*) = nullptr;
        unsigned long (*root)(void*) = nullptr;
    };
    static const XTest& XServer()
    {
        static const XTest x = [] {
            XTest t;
            void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
            void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL);
            if (x11 == nullptr || xtst == nullptr) return t;
            auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
            t.flush = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XFlush"));
            t.motion = reinterpret_cast<int (*)(void*, int, int, int, unsigned long)>(dlsym(xtst, "XTestFakeMotionEvent"));
            t.button = reinterpret_cast<int (*)(void*, unsigned int, int, unsigned long)>(dlsym(xtst, "XTestFakeButtonEvent"));
            t.query = reinterpret_cast<int (*)(void*, unsigned long, unsigned long*, unsigned long*, int*, int*, int*, int*,
                                               unsigned int*)>(dlsym(x11, "XQueryPointer"));
            t.root = reinterpret_cast<unsigned long (*)(void*)>(dlsym(x11, "XDefaultRootWindow"));
            if (open != nullptr && t.flush != nullptr && t.motion != nullptr && t.button != nullptr) t.display = open(nullptr);
            return t;
        }();
        return x;
    }
    // A pointer the game holds where it stands (as a placement that keeps
    // it on a tile's point does) once the system pointer is over the target
    // counts as arrived: a player's click lands there too. A pointer moved
    // by relative motion alone is waited for until it is there.
    bool MoveRealPointerTo(float x, float y) const
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (gRasterizer == nullptr) return false;
            const GE2DPoint at = gRasterizer->GetMouseScreenLocation();
            if (std::fabs(x - at.GetX()) < 2.0f && std::fabs(y - at.GetY()) < 2.0f) return true;
            int32_t dx = 0, dy = 0;
            if (!DesktopPoint(x, y, dx, dy)) return false;
            // A pointer moved by relative motion alone follows the system's
            // by the distance it moves, not to where it stands: once they
            // part (a motion the game took before it held the mouse), the
            // system's pointer goes on by what is left, as a player's hand
            // would.
            if (RelativePointer()) {
                bool onDesktop = true;
                if (!RelativeTarget(at, x, y, dx, dy, onDesktop)) return false;
                if (!onDesktop) {
                    if (!SweepRelativePointer()) return false;
                    continue;
                }
            }
            if (!FakePointer(dx, dy)) return false;
            if (!WaitForPointerToMove(at) && attempt > 0 && !RelativePointer()) return true;
        }
        return false;
    }
    // Where the system's pointer must go for a pointer that follows its
    // motion to go from `at` to (x, y): the desktop distance between the
    // two screen points on from where the system's pointer stands. When
    // that lies off the desktop, the two pointers stand too far apart for
    // the move (`onDesktop` false).
    static bool RelativeTarget(const GE2DPoint& at, float x, float y, int32_t& dx, int32_t& dy, bool& onDesktop)
    {
        const XTest& server = XServer();
        if (server.display == nullptr || server.query == nullptr || server.root == nullptr) return false;
        unsigned long rootWindow = 0, child = 0;
        int px = 0, py = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (server.query(server.display, server.root(server.display), &rootWindow, &child, &px, &py, &wx, &wy, &mask) == 0)
            return false;
        int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
        if (!DesktopPoint(at.GetX(), at.GetY(), fromX, fromY) || !DesktopPoint(x, y, toX, toY)) return false;
        dx = px + (toX - fromX);
        dy = py + (toY - fromY);
        int desktopW = 0, desktopH = 0;
        onDesktop = !DesktopSize(desktopW, desktopH) || (dx >= 0 && dy >= 0 && dx < desktopW && dy < desktopH);
        return true;
    }
    static bool DesktopSize(int& width, int& height)
    {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) return false;
        width = desktop.w;
        height = desktop.h;
        return true;
    }
    // Brings a pointer that follows the system's motion back into step
    // with it, as a player lifts and sweeps the mouse: the system's pointer
    // to the desktop's top left corner, then across the whole desktop to
    // its bottom right one. The game's pointer, stopped by its screen's
    // edges, ends in its screen's bottom right corner, where the system's
    // pointer stands. Each sweep is waited for before the next (a motion
    // read with the one before would be stopped by the edge only once).
    static bool SweepRelativePointer()
    {
        int width = 0, height = 0;
        if (!DesktopSize(width, height) || gRasterizer == nullptr) return false;
        for (const auto& [toX, toY] : {std::pair{0, 0}, std::pair{width - 1, height - 1}}) {
            const GE2DPoint at = gRasterizer->GetMouseScreenLocation();
            if (!FakePointer(toX, toY)) return false;
            WaitForPointerToMove(at);
        }
        return true;
    }
    // Waits until the game's pointer has left a place (3 s at most).
    static bool WaitForPointerToMove(const GE2DPoint& at)
    {
        const auto end = Clock::now() + std::chrono::seconds(3);
        do {
            Sleep(20);
            if (gRasterizer == nullptr) return false;
            const GE2DPoint now = gRasterizer->GetMouseScreenLocation();
            if (now.GetX() != at.GetX() || now.GetY() != at.GetY()) return true;
        } while (Clock::now() < end);
        return false;
    }
    void Button(Uint8 button, bool down) const
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = Window();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        SDL_PushEvent(&e);
        Sleep(150);
    }
    // A press at one point, the pointer carried in steps to the other, the
    // release there.
    bool Drag(float fromX, float fromY, float toX, float toY) const
    {
        Focus();
        if (!MoveTo(fromX, fromY)) return false;
        Sleep(100);
        Button(SDL_BUTTON_LEFT, true);
        constexpr int kSteps = 6;
        for (int i = 1; i <= kSteps; ++i) {
            const float f = static_cast<float>(i) / kSteps;
            if (!MoveTo(fromX + (toX - fromX) * f, fromY + (toY - fromY) * f)) {
                Button(SDL_BUTTON_LEFT, false);
                return false;
            }
        }
        Sleep(100);
        Button(SDL_BUTTON_LEFT, false);
        return true;
    }
    bool Click(float x, float y, Uint8 button = SDL_BUTTON_LEFT) const
    {
        Focus();
        if (!MoveTo(x, y)) return false;
        Sleep(100);
        Button(button, true);
        Button(button, false);
        return true;
    }
};

// A key pressed with a modifier held (as Ctrl and a letter).
inline void Chord(const Player& hands, SDL_Scancode modifier, SDL_Scancode code)
{
    hands.Focus();
    const auto mod = Uint16(modifier == SDL_SCANCODE_LCTRL ? KMOD_LCTRL : modifier == SDL_SCANCODE_LSHIFT ? KMOD_LSHIFT : 0);
    auto send = [&](SDL_Scancode key, bool down, Uint16 held) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = hands.Window();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.keysym.sym = SDL_GetKeyFromScancode(key);
        e.key.keysym.mod = held;
        SDL_PushEvent(&e);
        Sleep(120);
    };
    send(modifier, true, mod);
    send(code, true, mod);
    send(code, false, mod);
    send(modifier, false, 0);
}

inline unsigned long CurrentForm()
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    return form != nullptr ? form->GetFormID() : 0;
}

// The steps of a play: a step that failed first is kept with the form then
// current ("what (form N)"), and every step that succeeded is listed when
// a list is given. Returns the step's outcome.
struct StepLog {
    std::string& failure;
    std::vector<std::string>* reached = nullptr;
    // Each step is logged with when it was reached or failed, in seconds
    // since the log was made, so that a slow path shows where its time went.
    // The reached list itself holds only the steps' names.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::string At() const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return " at " + std::to_string(ms.count() / 1000) + "." + std::to_string(ms.count() % 1000 / 100) + " s";
    }
    bool operator()(bool ok, const char* what) const
    {
        if (!ok && failure.empty()) {
            failure = std::string(what) + " (form " + std::to_string(CurrentForm()) + ")" + At();
            std::fprintf(stderr, "! step failed: %s\n", failure.c_str());
        }
        if (ok) {
            if (reached != nullptr) reached->push_back(what);
            std::fprintf(stderr, "! step reached: %s%s\n", what, At().c_str());
        }
        return ok;
    }
};

// Waits until the form is current and has been drawn for a moment.
inline bool WaitForForm(unsigned long id, int seconds, const std::function<void()>& meanwhile = {})
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        if (CurrentForm() == id && gGraphics != nullptr && gGraphics->GetFrameStartTime() != 0) {
            Sleep(600);
            if (CurrentForm() == id) return true;
        }
        if (meanwhile) meanwhile();
        Sleep(100);
    }
    return false;
}

// The centre of a control of the current form, in screen pixels.
inline bool ControlCentre(unsigned long index, float& x, float& y)
{
    ZVUIManager* manager = gUIManager;
    UIForm* form = manager != nullptr ? manager->GetCurrentForm() : nullptr;
    UIControl* control = form != nullptr ? form->GetControl(index) : nullptr;
    if (control == nullptr) return false;
    const GERectangle& r = control->GetRectangle();
    x = (r.GetLeft() + r.GetRight()) * 0.5f;
    y = (r.GetTop() + r.GetBottom()) * 0.5f;
    return true;
}

inline bool ClickControl(const Player& hands, unsigned long index)
{
    float x = 0, y = 0;
    return ControlCentre(index, x, y) && hands.Click(x, y);
}

// How long the editor's on-screen paths may run before the watchdog ends
// the program: about 40 s on an idle machine, five times that and more
// while the whole suite runs beside them on few cores.
inline constexpr int kzvEditorPathSeconds = 480;

// Chooses a line of a menu and waits for the form it opens. A busy machine
// may let the click pass before the menu takes input: while the menu still
// shows and the editor's start has not begun, the line is clicked again,
// three times at most.
inline bool ChooseEditor(const Player& hands, unsigned long index, unsigned long menu, unsigned long editor,
                         int seconds)
{
    for (int click = 0; click < 3; ++click) {
        if (!ClickControl(hands, index)) return false;
        const int wait = click < 2 ? seconds / 4 : seconds;
        if (WaitForForm(editor, wait)) return true;
        const bool begun = gUserInterface != nullptr && gUserInterface->mInEditor;
        if (begun) return WaitForForm(editor, seconds);
        if (CurrentForm() != menu) return false;
    }
    return false;
}

// Ends the program when the path that holds it ends, however it ends.
struct QuitWhenDone {
    ~QuitWhenDone()
    {
        if (gUserInterface != nullptr) gUserInterface->PostQuit();
    }
};

// From the main menu into a game of the set-up's defaults, a step each:
// false at the first that failed.
inline bool EnterDefaultGame(const Player& hands, const StepLog& step)
{
    if (!step(WaitForForm(kMainMenu, 90), "main menu")) return false;
    hands.Focus();
    if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return false;
    if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "set-up")) return false;
    Sleep(500);
    return step(ClickControl(hands, 10) && WaitForForm(kInGame, 120), "in game");
}

// The staged program folder when it is whole (else null: the test skips).
inline const char* StagedProgramFolder()
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !std::filesystem::exists(std::string(game) + part)) return nullptr;
    return game;
}

// The map seed of every game a test starts that installs none of its own
// (the set-up would draw each seed from the clock, and a place the test
// chooses beside the town would lie on other ground each run).
inline constexpr uint32_t kzvTestMapSeed = 4242u;
inline uint32_t TestMapSeed() { return kzvTestMapSeed; }

// The games a test starts while it stands take their map seeds from `seeds`
// in turn; the seeds before again when it goes. One stands at a time.
class FixedMapSeeds {
public:
    explicit FixedMapSeeds(std::vector<uint32_t> seeds) : mKept(ZVGetGameStartSeams().getRandomSeed)
    {
        Seeds() = std::move(seeds);
        Next() = 0;
        ZVGetGameStartSeams().getRandomSeed = &Take;
    }
    ~FixedMapSeeds() { ZVGetGameStartSeams().getRandomSeed = mKept; }
    FixedMapSeeds(const FixedMapSeeds&) = delete;
    FixedMapSeeds& operator=(const FixedMapSeeds&) = delete;

private:
    static std::vector<uint32_t>& Seeds()
    {
        static std::vector<uint32_t> seeds;
        return seeds;
    }
    static std::atomic<size_t>& Next()
    {
        static std::atomic<size_t> next{0};
        return next;
    }
    static uint32_t Take() { return Seeds().empty() ? kzvTestMapSeed : Seeds()[Next()++ % Seeds().size()]; }
    uint32_t (*mKept)() = nullptr;
};

// A fresh settings folder of a run's own (empty when none could be made),
// the sound on SDL's dummy driver, the network kept on this machine and the
// test's map seed installed where the test has none.
inline std::string FreshProfile(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return "";
    setenv("CORVANE_REGISTRY_DIR", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("CORVANE_LANWARD_BROADCAST", "127.0.0.1", 1);
    // Ports of this run's own: the game's local host opens them, and another
    // program of the game running on the machine at the same time (the
    // test run keeps two on their displays) must not hold them.
    const int port = static_cast<int>(netest::FreePorts(2));
    setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(port).c_str(), 1);
    setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1).c_str(), 1);
    if (ZVGetGameStartSeams().getRandomSeed == nullptr) ZVGetGameStartSeams().getRandomSeed = &TestMapSeed;
    return pattern;
}

inline std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the staged program (the folder game) in this process with the
// screens' start-up, its standard error written to log when one is named; a
// watchdog asks it to quit after that many seconds. When it has ended, stop
// is set and the driver (the test's hands) and the helpers are joined.
// The program's result, or -1 when the log could not be made.
inline int RunStagedProgram(const char* game, const std::string& log, int seconds, std::atomic<bool>& stop,
                            std::thread& driver, std::vector<std::thread*> helpers = {})
{
    std::thread watchdog([&stop, seconds] {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (!stop && Clock::now() < end) Sleep(100);
        if (!stop && gUserInterface != nullptr) gUserInterface->PostQuit();
    });
    ZVSetStartupProfile(ZVStartupProfile::Full);
    UMSetFloatingPointPrecision(kumFPPrecision53);
    ESInitialize(nullptr);
    FSInitialize(UWideString(game));
    ZVInstallScreenSeams();
    int savedError = -1;
    bool logged = true;
    if (!log.empty()) {
        std::fflush(stderr);
        savedError = dup(2);
        const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        logged = logFile >= 0;
        if (logged) {
            dup2(logFile, 2);
            close(logFile);
        }
    }
    const int result = logged ? ZVRunProgram(UWideString("")) : -1;
    if (!logged && gUserInterface != nullptr) gUserInterface->PostQuit();
    stop = true;
    driver.join();
    for (std::thread* helper : helpers) helper->join();
    watchdog.join();
    if (savedError >= 0) {
        std::fflush(stderr);
        dup2(savedError, 2);
        close(savedError);
    }
    return result;
}

} // namespace screenhands
