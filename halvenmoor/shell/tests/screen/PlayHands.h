#pragma once
// A player's hands in a running game, for the tests that play one on screen:
// the trace the program writes for tests read back (its lines by prefix, the
// top bar, the selection's place), the start units selected by a band, a
// house laid out, keys held, the berries found and scrolled into view and
// gathered by a right click, the in-game menu opened, a line chatted, and
// the program's log checked for errors. Built on ScreenHands.h; used from
// the test's driver thread while the program runs.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/graphics/GERasterizer.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/hud/ZVUICChatLine.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/render/ZVUnitPicker.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "ScreenHands.h"

namespace screenhands {

// Whether the condition held within that many seconds.
inline bool WaitUntil(const std::function<bool()>& condition, int seconds) { return WaitFor(seconds, condition); }

// The trace's lines that start with a prefix, from a line number on.
inline std::vector<std::string> TraceLines(const std::string& trace, const std::string& prefix, size_t from = 0)
{
    std::vector<std::string> found;
    std::istringstream lines(ReadAll(trace));
    size_t n = 0;
    for (std::string line; std::getline(lines, line); ++n)
        if (n >= from && line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
    return found;
}

inline size_t TraceLineCount(const std::string& trace)
{
    const std::string all = ReadAll(trace);
    return static_cast<size_t>(std::count(all.begin(), all.end(), '\n'));
}

// Waits until the trace has, after line `from`, a line of the prefix whose
// rest the test accepts.
inline bool WaitForTrace(const std::string& trace, const std::string& prefix, size_t from, int seconds,
                         const std::function<bool(const std::string&)>& accepts)
{
    return WaitFor(seconds, [&] {
        for (const std::string& rest : TraceLines(trace, prefix, from))
            if (accepts(rest)) return true;
        return false;
    });
}

inline bool TwoNumbers(const std::string& text, float& x, float& y)
{
    return std::sscanf(text.c_str(), "%f %f", &x, &y) == 2;
}

// Where the selection stood when the trace last gave it.
inline bool LastSelectionPlace(const std::string& trace, float& x, float& y)
{
    const std::vector<std::string> at = TraceLines(trace, "selection at ");
    return !at.empty() && TwoNumbers(at.back(), x, y);
}

// The top bar as the trace last gave it: resources 2 to 6, the population,
// the finished buildings ("resources A B C D E population N/L buildings K").
struct TopBar {
    int mResources[5] = {0, 0, 0, 0, 0};
    int mPopulation = 0;
    int mBuildings = 0;
};

inline bool LastTopBar(const std::string& trace, TopBar& bar)
{
    const std::vector<std::string> lines = TraceLines(trace, "resources ");
    if (lines.empty()) return false;
    int limit = 0;
    return std::sscanf(lines.back().c_str(), "%d %d %d %d %d population %d/%d buildings %d", &bar.mResources[0],
                       &bar.mResources[1], &bar.mResources[2], &bar.mResources[3], &bar.mResources[4],
                       &bar.mPopulation, &limit, &bar.mBuildings) == 8;
}

// Waits until the top bar shows what the test accepts.
inline bool WaitForTopBar(const std::string& trace, int seconds, const std::function<bool(const TopBar&)>& accepts)
{
    return WaitUntil(
        [&] {
            TopBar bar;
            return LastTopBar(trace, bar) && accepts(bar);
        },
        seconds);
}

// A band over the world view of a 1024 x 768 window (above the bottom
// panels, three quarters of the height down, and below the top bar and the
// error log's lines under it) selects the start units. With `byThePicker`
// the unit picker, which knows what the frame drew, must have answered it.
inline bool SelectByBand(const Player& hands, const std::string& trace, bool byThePicker = true)
{
    const size_t from = TraceLineCount(trace);
    if (!hands.Drag(120.0f, 76.0f, 900.0f, 560.0f)) return false;
    const auto some = [](const std::string& n) { return std::stoul(n) >= 1; };
    if (byThePicker && !WaitForTrace(trace, "band answered by the picker ", from, 20, some)) return false;
    return WaitForTrace(trace, "selected ", from, 20, some);
}

// The house button of the selected villagers, then left clicks on the
// ground until one places the foundation (message 86).
inline bool PlaceAHouse(const Player& hands, const std::string& trace)
{
    // Beside the town centre, which fills the middle of the first view.
    const float points[][2] = {{120.0f, 300.0f}, {900.0f, 300.0f}, {120.0f, 150.0f}, {900.0f, 150.0f},
                               {150.0f, 450.0f}, {880.0f, 450.0f}, {520.0f, 90.0f}};
    for (const auto& at : points) {
        const size_t from = TraceLineCount(trace);
        float x = 0, y = 0;
        if (!ControlCentre(111, x, y) || !hands.Click(x, y)) return false;
        if (!WaitForTrace(trace, "mode ", from, 10, [](const std::string& m) { return m == "1"; })) return false;
        if (!hands.Click(at[0], at[1])) return false;
        if (WaitForTrace(trace, "order ", from, 3, [](const std::string& type) { return type == "86"; })) return true;
        // Refused there: the placement, if still on, is given up before the
        // next try.
        const std::vector<std::string> modes = TraceLines(trace, "mode ", from);
        if (!modes.empty() && modes.back() == "1") {
            hands.Key(SDL_SCANCODE_ESCAPE);
            WaitForTrace(trace, "mode ", from, 5, [](const std::string& m) { return m == "0"; });
        }
    }
    return false;
}

// A key held down for a while (the arrow keys scroll and the zoom keys zoom
// while held).
inline void HoldKey(const Player& hands, SDL_Scancode code, int milliseconds)
{
    hands.Focus();
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = hands.Window();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&e);
        Sleep(type == SDL_KEYDOWN ? milliseconds : 200);
    }
}

// The town centre's selection key (Ctrl+C): the status box names it.
inline bool TownCentreKeySelectsIt(const Player& hands, const std::string& trace)
{
    const size_t from = TraceLineCount(trace);
    Chord(hands, SDL_SCANCODE_LCTRL, SDL_SCANCODE_C);
    return WaitForTrace(trace, "status ", from, 15,
                        [](const std::string& s) { return s.rfind("Town Centre ", 0) == 0; });
}

// The berries nearest a place of the map (every start has a bush within
// fourteen tiles): where they stand, read under the world's read hold as
// the frame reads it. A player finds them by looking; the test needs their
// place to point at them. Other food is no aim for a click: animals walk
// off, fish lie in the water.
inline bool NearestFood(float fromX, float fromY, GE3DPoint& at)
{
    constexpr int32_t kBerryBush = 15, kBushBerries = 55;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    bool found = false;
    float best = 0.0f;
    if (RTSPlayer* nature = gWorld.GetPlayer(0)) {
        for (RTSUnit* u = nature->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            const auto* unit = dynamic_cast<const ZVUnit*>(u);
            if (unit == nullptr || unit->mResourceType != 2 || unit->mResourceAmount <= 0 || unit->GetClass() == nullptr ||
                (unit->GetClass()->mId != kBerryBush && unit->GetClass()->mId != kBushBerries))
                continue;
            const GE3DPoint& p = unit->GetPosition3D();
            const float d = std::hypot(p.GetX() - fromX, p.GetY() - fromY);
            if (found && d >= best) continue;
            found = true;
            best = d;
            at = p;
        }
    }
    if (lock != nullptr) lock->ReadUnlock();
    return found;
}

// Where a place of the map lies in the window through the main view's
// camera; true when inside the world view (below the top bar, above the
// bottom panels, away from the edges that scroll), by `margin` pixels more.
inline bool InTheView(const GE3DPoint& at, float& x, float& y, float margin = 0.0f)
{
    GE2DPoint pixel;
    gMainViewport.ConvertWorldToPixel(at, pixel);
    x = pixel.GetX();
    y = pixel.GetY();
    return x > 80.0f + margin && x < 940.0f - margin && y > 80.0f + margin && y < 540.0f - margin;
}

// The arrow keys bring a place of the map well into the view, `margin`
// pixels inside it (a scroll goes farther or less far with the frames a
// loaded machine draws, and a place just inside the edge may stand under the
// top bar with its picture): each press goes the way the place lies from the
// view's middle.
inline bool ScrollToward(const Player& hands, const GE3DPoint& at, float margin = 80.0f)
{
    for (int step = 0; step < 30; ++step) {
        float x = 0, y = 0;
        if (InTheView(at, x, y, margin)) return true;
        const float dx = x - 512.0f, dy = y - 310.0f;
        if (std::fabs(dx) > std::fabs(dy))
            HoldKey(hands, dx > 0 ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_LEFT, 250);
        else
            HoldKey(hands, dy > 0 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP, 250);
        Sleep(200);
    }
    float x = 0, y = 0;
    return InTheView(at, x, y);
}

// What the right click's pick takes at a pixel of the window (the units the
// last frame drew): 0 when none, else the unit's id, with a word for it in
// `what` ("food" for a store of nature's that can be gathered).
inline uint32_t TargetUnderPixel(float x, float y, std::string& what)
{
    what = "nothing";
    if (gUnitPicker == nullptr) return 0;
    static const ZVUPCPSTarget targets;
    ZVUnit* unit = gUnitPicker->PickUnitAt(GE2DPoint(x, y), false, targets);
    if (unit == nullptr) return 0;
    const uint32_t id = unit->GetID();
    const RTSPlayer* owner = unit->GetOwner();
    if (owner != nullptr && owner->GetPlayerNumber() == 0 && unit->mResourceAmount > 0) {
        what = "food";
    } else {
        what = "class " + std::to_string(unit->GetClass() != nullptr ? unit->GetClass()->mId : -1) + " of player " +
               std::to_string(owner != nullptr ? static_cast<int>(owner->GetPlayerNumber()) : -1);
    }
    gUnitPicker->ReleasePick(unit);
    return id;
}

// A right click on the food with the villagers selected: the interface
// sends a gather order (another than the move, 77). The click goes where
// the game's own pick finds the bush (its picture stands a little above its
// foot, and a villager or a tree may stand before a part of it); where the
// pick finds it nowhere, at the picture's likely places all the same. What
// each try saw goes to tries, for the failure's message.
inline bool RightClickGathers(const Player& hands, const std::string& trace, const GE3DPoint& food, std::string& tries)
{
    char place[64];
    std::snprintf(place, sizeof place, ": berries at %.1f %.1f", food.GetX(), food.GetY());
    tries += place;
    struct Spot {
        float mX, mY, mLift;
    };
    std::vector<Spot> spots, picked;
    for (const float lift : {0.3f, 0.0f, 0.7f, 1.2f, 1.7f, 2.3f, 3.0f}) {
        float x = 0, y = 0;
        if (!InTheView(GE3DPoint(food.GetX(), food.GetY(), food.GetZ() + lift), x, y)) {
            char at[64];
            std::snprintf(at, sizeof at, "; lift %.1f at %.0f %.0f: out of view", lift, x, y);
            tries += at;
            continue;
        }
        spots.push_back({x, y, lift});
        for (const float dx : {0.0f, -5.0f, 5.0f, -10.0f, 10.0f}) {
            std::string what;
            if (TargetUnderPixel(x + dx, y, what) != 0 && what == "food") picked.push_back({x + dx, y, lift});
        }
    }
    tries += picked.empty() ? "; the pick finds no food near it" : "; the pick finds food there";
    for (const Spot& spot : picked.empty() ? spots : picked) {
        char at[128];
        std::string what;
        TargetUnderPixel(spot.mX, spot.mY, what);
        std::snprintf(at, sizeof at, "; lift %.1f at %.0f %.0f (%s): ", spot.mLift, spot.mX, spot.mY, what.c_str());
        tries += at;
        const size_t from = TraceLineCount(trace);
        if (!hands.Click(spot.mX, spot.mY, SDL_BUTTON_RIGHT)) {
            const GE2DPoint pointer = gRasterizer != nullptr ? gRasterizer->GetMouseScreenLocation() : GE2DPoint();
            std::snprintf(at, sizeof at, "the pointer stayed at %.0f %.0f", pointer.GetX(), pointer.GetY());
            tries += at;
            return false;
        }
        if (!WaitForTrace(trace, "order ", from, 10, [](const std::string&) { return true; })) {
            tries += "no order";
            continue;
        }
        if (WaitForTrace(trace, "order ", from, 1, [](const std::string& type) { return type != "77"; })) return true;
        tries += "a move";
    }
    return false;
}

inline bool RightClickGathers(const Player& hands, const std::string& trace, const GE3DPoint& food)
{
    std::string tries;
    return RightClickGathers(hands, trace, food, tries);
}

// Escape first leaves any command mode, then opens the in-game menu.
inline bool OpenInGameMenu(const Player& hands)
{
    // Escape opens and closes the menu: a second press before a slow first
    // one has shown the menu would close it again, so each press is given
    // long enough on a loaded machine.
    for (int attempt = 0; attempt < 3; ++attempt) {
        hands.Key(SDL_SCANCODE_ESCAPE);
        if (WaitForForm(kInGameMenu, 30)) return true;
    }
    return false;
}

// A line typed into the chat line (Enter opens it, Enter sends it).
inline void Chat(const Player& hands, const char* text)
{
    hands.Key(SDL_SCANCODE_RETURN);
    Sleep(400);
    hands.Type(text);
    Sleep(200);
    hands.Key(SDL_SCANCODE_RETURN);
    Sleep(400);
}

// Every line the program logged is a notice ('!'), none an error.
inline void ExpectNoErrorInTheLog(const std::string& log)
{
    std::istringstream lines(ReadAll(log));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '!') ADD_FAILURE() << "the program reported: " << line;
}

// The first of the in-game form's chat lines.
constexpr unsigned long kGameChatFirstLine = 383;

// The in-game chat's lines that are shown, as they are drawn (sender and
// message).
inline std::vector<std::string> DrawnGameChat()
{
    std::vector<std::string> lines;
    UIManager* manager = gUIManager;
    if (manager == nullptr) return lines;
    manager->LockUIForCopyData();
    UIForm* form = manager->GetCurrentForm();
    if (form != nullptr && form->GetFormID() == kInGame)
        for (unsigned long index = kGameChatFirstLine; index < kGameChatFirstLine + 7; ++index) {
            auto* line = dynamic_cast<ZVUICChatLine*>(form->GetControl(index));
            if (line == nullptr || !line->GetVisible()) continue;
            lines.emplace_back(std::string(static_cast<const char*>(line->GetSender())) +
                               static_cast<const char*>(line->GetMessage()));
        }
    manager->UnlockUIForCopyData();
    return lines;
}

// Waits until the point the camera looks at has stayed still over five
// looks a tenth of a second apart (at most that many looks): a move the
// view began, by an opening or a load, has ended.
inline void WaitForSteadyCamera(int looks = 200)
{
    GEVector last = gWorld.mCameraControl.GetLookAtPoint();
    for (int still = 0, tries = 0; still < 5 && tries < looks; ++tries) {
        Sleep(100);
        const GEVector now = gWorld.mCameraControl.GetLookAtPoint();
        still = now.GetX() == last.GetX() && now.GetY() == last.GetY() && now.GetZ() == last.GetZ() ? still + 1 : 0;
        last = now;
    }
}

} // namespace screenhands
