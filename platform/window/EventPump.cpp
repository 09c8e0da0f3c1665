/*
 * Owns the window bookkeeping shared by the display and input code: the main window, the listener
 * list and the last known focus of each window. PumpEvents drains SDL's queue, records focus
 * changes first and then calls the listeners, so a listener that asks HasInputFocus already sees
 * the new state. One mutex guards the shared tables, and it is released before listeners run.
 */
#include "platform/window/EventPump.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace platform::window {
namespace {

// Guards the three variables below. It is not recursive, so code holding it must not call back
// into functions here that lock it.
std::mutex gMutex;
std::vector<EventListener*> gListeners;
// Keyed by SDL window id. A missing entry means no focus event has been recorded, which differs
// from a stored false.
std::map<uint32_t, bool> gFocus;
WindowHandle gMainWindow = nullptr;

} // namespace

bool StartVideo()
{
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void StopVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SetMainWindow(WindowHandle window)
{
    std::lock_guard lock(gMutex);
    gMainWindow = window;
}

WindowHandle GetMainWindow()
{
    std::lock_guard lock(gMutex);
    return gMainWindow;
}

namespace {

WindowHandle MakeWindow(const char* title, int width, int height, bool fullScreen, Uint32 flags)
{
    // Windows start hidden whatever the caller asks; ShowWindow makes them visible.
    flags |= SDL_WINDOW_HIDDEN;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN;
    SDL_Window* w = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     std::max(1, width), std::max(1, height), flags);
    if (w) {
        std::lock_guard lock(gMutex);
        // The first window made here becomes the main one, unless SetMainWindow has already named
        // another.
        if (!gMainWindow) gMainWindow = w;
    }
    return w;
}

} // namespace

WindowHandle CreateWindow(const char* title, int width, int height, bool fullScreen)
{
    return MakeWindow(title, width, height, fullScreen, 0);
}

WindowHandle CreateDrawingWindow(const char* title, int width, int height, bool fullScreen)
{
    return MakeWindow(title, width, height, fullScreen, SDL_WINDOW_OPENGL);
}

void DestroyWindow(WindowHandle window)
{
    if (!window) return;
    {
        std::lock_guard lock(gMutex);
        // Needs the id of a live window, so the entries are cleared before SDL destroys it.
        gFocus.erase(SDL_GetWindowID(window));
        if (gMainWindow == window) gMainWindow = nullptr;
    }
    SDL_DestroyWindow(window);
}

void ShowWindow(WindowHandle window)
{
    if (!window) return;
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

bool HasInputFocus(WindowHandle window)
{
    if (!window) return false;
    const uint32_t id = SDL_GetWindowID(window);
    {
        std::lock_guard lock(gMutex);
        auto it = gFocus.find(id);
        if (it != gFocus.end()) return it->second;
    }
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

WindowHandle WindowFromId(uint32_t id)
{
    return id ? SDL_GetWindowFromID(id) : nullptr;
}

void AddEventListener(EventListener* listener)
{
    std::lock_guard lock(gMutex);
    // Adding a listener twice leaves one entry, so it gets each event once and a single removal is
    // enough.
    if (std::find(gListeners.begin(), gListeners.end(), listener) == gListeners.end())
        gListeners.push_back(listener);
}

void RemoveEventListener(EventListener* listener)
{
    std::lock_guard lock(gMutex);
    gListeners.erase(std::remove(gListeners.begin(), gListeners.end(), listener), gListeners.end());
}

unsigned PumpEvents(bool* quit)
{
    unsigned count = 0;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ++count;
        // Set but never cleared here, so the caller must start it at false.
        if (e.type == SDL_QUIT && quit) *quit = true;
        std::vector<EventListener*> listeners;
        {
            std::lock_guard lock(gMutex);
            if (e.type == SDL_WINDOWEVENT) {
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) gFocus[e.window.windowID] = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) gFocus[e.window.windowID] = false;
            }
            // Listeners are called from a copy, without the lock, so OnEvent may add or remove
            // listeners without deadlock. Such a change takes effect from the next event.
            listeners = gListeners;
        }
        for (EventListener* l : listeners) l->OnEvent(e);
    }
    return count;
}

} // namespace platform::window
