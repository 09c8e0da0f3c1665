#pragma once
// The engine's record of the operating-system window that a screen draws
// into: its handle, client size, mode and the position of its client area.
//
// Windows are made and handled through the window layer (SDL windows). Where
// no video is available (tests without a display) a window is only a record
// with no operating-system window (a null handle); the display layer then
// draws off-screen. Tests may replace the window operations with hooks.

#include <cstdint>

#include "corvane/graphics/GE2DPoint.h"
#include "platform/window/EventPump.h"

// The operating system's window handle.
using HWND = platform::window::WindowHandle;

struct GEWindowSystem {
    // Creates a window with that client area; false on failure.
    bool (*Create)(const char* title, long x, long y, unsigned long width, unsigned long height, bool framed,
                   HWND& window) = nullptr;
    // Client point to screen point; false when unknown.
    bool (*ClientToScreen)(HWND window, long& x, long& y) = nullptr;
    // Outer size of a framed window with the given client size.
    void (*AdjustFramedSize)(unsigned long& width, unsigned long& height) = nullptr;
    // Sets the outer size; the position is kept.
    void (*SetSize)(HWND window, unsigned long width, unsigned long height) = nullptr;
    void (*Destroy)(HWND window) = nullptr;
};

class GEWindow {
public:
    // mode: 0 full screen, 1 a framed window (others behave like 0).
    GEWindow(HWND window, unsigned long width, unsigned long height, unsigned long mode, bool ownsWindow);
    // A window that someone else made and owns: mode 0 when full screen, else 1.
    GEWindow(HWND window, bool fullScreen);
    GEWindow(const GEWindow&) = default;
    GEWindow& operator=(const GEWindow&) = default;
    virtual ~GEWindow();

    const GE2DPoint& GetClientOrigin() const { return mClientOrigin; }
    void SetClientOrigin(const GE2DPoint& p) { mClientOrigin = p; }
    // The client origin converted to screen coordinates (recomputed each call).
    const GE2DPoint& GetClientOriginOnscreen();
    HWND GetOSRepresentation() const { return mWindow; }
    unsigned long GetWidth() const { return mWidth; }
    void SetWidth(unsigned long w) { mWidth = w; }
    unsigned long GetHeight() const { return mHeight; }
    void SetHeight(unsigned long h) { mHeight = h; }
    unsigned long GetMode() const { return mMode; }
    bool GetIsFullScreen() const { return mMode == 0; }
    void SetIsFullScreen(bool fullScreen) { mMode = fullScreen ? 0 : 1; }
    bool GetOwnsWindow() const { return mOwnsWindow; }
    // Resizes the window so that its client area is width x height.
    void Resize(unsigned long width, unsigned long height);

    // A window of the window layer; without video a null handle (off-screen
    // drawing). False only when video runs and the window cannot be made.
    static bool CreateOSWindow(const char* title, long x, long y, unsigned long width, unsigned long height,
                               bool framed, HWND& window);

    // The window layer's hooks (copied); null restores none.
    static void SetWindowSystem(const GEWindowSystem* system);
    static const GEWindowSystem& GetWindowSystem();

private:
    GE2DPoint mClientOrigin;
    GE2DPoint mClientOriginOnscreen;
    HWND mWindow;
    unsigned long mWidth;
    unsigned long mHeight;
    unsigned long mMode;
    bool mOwnsWindow;
};

// Device contexts for measuring text: handed out per window (null: the whole
// screen). The fonts layer measures without one, so these only pair up.
using HDC = void*;
class GEDeviceContext {
public:
    static HDC GetDeviceContext(HWND window);
    static long ReleaseDeviceContext(HWND window, HDC context);
};
