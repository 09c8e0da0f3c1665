#pragma once
// The game window as the engine's services see it: its operating-system
// handle and whether it covers the screen in a full-screen mode.
#include "platform/window/EventPump.h"

class GEWindow {
public:
    GEWindow(platform::window::WindowHandle handle, bool fullScreen) : mHandle(handle), mFullScreen(fullScreen) {}
    virtual ~GEWindow() = default;

    platform::window::WindowHandle GetOSRepresentation() const { return mHandle; }
    bool GetIsFullScreen() const { return mFullScreen; }
    void SetIsFullScreen(bool fullScreen) { mFullScreen = fullScreen; }
    virtual void Resize(int width, int height);

private:
    platform::window::WindowHandle mHandle;
    bool mFullScreen;
};
