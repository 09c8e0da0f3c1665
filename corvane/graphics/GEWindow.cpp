/*
 * Creates, measures, resizes and destroys windows, going through a replaceable table of hooks
 * first and the platform layer or SDL where a hook is null. The table is shared by all windows and
 * consulted at each call, so replacing it also affects windows that already exist. A null window
 * handle is a valid state in which just the record is kept.
 */
#include "corvane/graphics/GEWindow.h"

#include <SDL.h>

#include <cmath>

namespace {
// Built on first use, so hooks can be installed even during static initialisation.
GEWindowSystem& System()
{
    static GEWindowSystem system;
    return system;
}
// The token handed out for the whole screen.
int sScreenContext;
} // namespace

bool GEWindow::CreateOSWindow(const char* title, long x, long y, unsigned long width, unsigned long height,
                              bool framed, HWND& window)
{
    window = nullptr;
    // A hook decides the whole outcome, and video is not started. Position is passed on only here.
    if (System().Create != nullptr) return System().Create(title, x, y, width, height, framed, window);
    if (!platform::window::StartVideo()) return true; // no video: off-screen
    window = platform::window::CreateWindow(title, static_cast<int>(width), static_cast<int>(height), !framed);
    if (window == nullptr) {
        // Balances the StartVideo above; after a success the destructor of the owning GEWindow
        // does this.
        platform::window::StopVideo();
        return false;
    }
    return true;
}

void GEWindow::SetWindowSystem(const GEWindowSystem* system) { System() = system ? *system : GEWindowSystem{}; }
const GEWindowSystem& GEWindow::GetWindowSystem() { return System(); }

GEWindow::GEWindow(HWND window, unsigned long width, unsigned long height, unsigned long mode, bool ownsWindow)
    : mClientOrigin(0.0f, 0.0f),
      mClientOriginOnscreen(0.0f, 0.0f),
      mWindow(window),
      mWidth(width),
      mHeight(height),
      mMode(mode),
      mOwnsWindow(ownsWindow)
{
}

// Size stays 0 x 0 until it is set or Resize is called.
GEWindow::GEWindow(HWND window, bool fullScreen) : GEWindow(window, 0, 0, fullScreen ? 0 : 1, false) {}

GEWindow::~GEWindow()
{
    if (!mOwnsWindow || mWindow == nullptr) return;
    // The hook is looked up now, not remembered from creation, so the table should match the one
    // that made the window.
    if (System().Destroy != nullptr) {
        System().Destroy(mWindow);
    } else {
        platform::window::DestroyWindow(mWindow);
        platform::window::StopVideo();
    }
}

const GE2DPoint& GEWindow::GetClientOriginOnscreen()
{
    // Floor rather than truncation: -0.5 becomes -1. A client origin of (10.7, 5.2) in a window at
    // (100, 50) gives (110, 55).
    long x = static_cast<long>(std::floor(mClientOrigin.GetX()));
    long y = static_cast<long>(std::floor(mClientOrigin.GetY()));
    if (System().ClientToScreen != nullptr) {
        System().ClientToScreen(mWindow, x, y);
    } else if (mWindow != nullptr) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(mWindow, &wx, &wy);
        x += wx;
        y += wy;
    }
    mClientOriginOnscreen = GE2DPoint(static_cast<float>(x), static_cast<float>(y));
    return mClientOriginOnscreen;
}

void GEWindow::Resize(unsigned long width, unsigned long height)
{
    unsigned long outerWidth = width;
    unsigned long outerHeight = height;
    // Only the hook receives the outer size; SDL takes the client size. Zero sizes are not sent to
    // SDL, yet are still recorded below.
    if (mMode == 1 && System().AdjustFramedSize != nullptr) System().AdjustFramedSize(outerWidth, outerHeight);
    if (mWindow != nullptr) {
        if (System().SetSize != nullptr)
            System().SetSize(mWindow, outerWidth, outerHeight);
        else if (width > 0 && height > 0)
            SDL_SetWindowSize(mWindow, static_cast<int>(width), static_cast<int>(height));
    }
    mWidth = width;
    mHeight = height;
}

HDC GEDeviceContext::GetDeviceContext(HWND window)
{
    // A null window yields the address of a static, so the result is never null.
    return window != nullptr ? window : static_cast<HDC>(&sScreenContext);
}

long GEDeviceContext::ReleaseDeviceContext(HWND, HDC) { return 0; }
