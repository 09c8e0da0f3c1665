/*
 * Turns calls such as Key, Button and Motion into SDL events and feeds them to the input layer.
 * Each of these fills an event with the window's id and queues it through Add; nothing is read
 * until Pump runs, so a test can line up several events first. Focus is the exception and pumps at
 * once, along with whatever was queued before it.
 */
#pragma once
// Drives the input layer with SDL events made up by the test: SDL runs on its
// dummy video driver (no display), events go into SDL's queue with the time
// stamps the test chooses and are read by the window layer's pump.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/window/EventPump.h"

namespace inputtest {

class SdlInjector {
public:
    SdlInjector()
    {
        // Has to come before StartVideo, since SDL looks at the variable when it picks its driver;
        // the 1 replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ok = platform::window::StartVideo();
        if (ok) window = platform::window::CreateWindow("input test", 64, 64, false);
        if (window) id = SDL_GetWindowID(window);
    }
    ~SdlInjector()
    {
        // Events the test left unread go through the pump while the window still exists.
        platform::window::PumpEvents();
        platform::window::DestroyWindow(window);
        platform::window::StopVideo();
    }
    SdlInjector(const SdlInjector&) = delete;
    SdlInjector& operator=(const SdlInjector&) = delete;

    void Add(SDL_Event e)
    {
        // SDL_PushEvent would overwrite the time stamp with the current tick count; adding through
        // SDL_PeepEvents keeps the one the test chose.
        SDL_PeepEvents(&e, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void Pump() { platform::window::PumpEvents(); }

    void Focus(bool gained)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        Add(e);
        Pump();
    }
    void Key(SDL_Scancode code, bool down, uint32_t time)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.timestamp = time;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        Add(e);
    }
    // The release comes one millisecond after the press: time 100 gives a press at 100 and a
    // release at 101.
    void Tap(SDL_Scancode code, uint32_t time)
    {
        Key(code, true, time);
        Key(code, false, time + 1);
    }
    void Button(uint8_t button, bool down, uint32_t time)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.timestamp = time;
        e.button.windowID = id;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        Add(e);
    }
    void Motion(int dx, int dy, int x = 0, int y = 0)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        e.motion.x = x;
        e.motion.y = y;
        Add(e);
    }
    void Wheel(int notches, uint32_t time = 0)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.timestamp = time;
        e.wheel.windowID = id;
        e.wheel.y = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        Add(e);
    }

    bool ok = false;
    SDL_Window* window = nullptr;
    uint32_t id = 0;
};

} // namespace inputtest
