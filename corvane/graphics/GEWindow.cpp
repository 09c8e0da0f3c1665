#include "corvane/graphics/GEWindow.h"

#include <cmath>

namespace {
GEWindowSystem& System()
{
    static GEWindowSystem system;
    return system;
}
// The token handed out for the whole screen.
int sScreenContext;
} // namespace

HWND GEWindow::CreateOSWindow(const char* title, long x, long y, unsigned long width, unsigned long height,
                              bool framed)
{
    if (System().Create != nullptr) return System().Create(title, x, y, width, height, framed);
    static unsigned char sStandIns[256];
    static unsigned sNext = 0;
    return &sStandIns[sNext++ % sizeof sStandIns];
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

GEWindow::~GEWindow()
{
    if (mOwnsWindow && mWindow != nullptr && System().Destroy != nullptr) System().Destroy(mWindow);
}

const GE2DPoint& GEWindow::GetClientOriginOnscreen()
{
    long x = static_cast<long>(std::floor(mClientOrigin.GetX()));
    long y = static_cast<long>(std::floor(mClientOrigin.GetY()));
    if (System().ClientToScreen != nullptr) System().ClientToScreen(mWindow, x, y);
    mClientOriginOnscreen = GE2DPoint(static_cast<float>(x), static_cast<float>(y));
    return mClientOriginOnscreen;
}

void GEWindow::Resize(unsigned long width, unsigned long height)
{
    unsigned long outerWidth = width;
    unsigned long outerHeight = height;
    if (mMode == 1 && System().AdjustFramedSize != nullptr) System().AdjustFramedSize(outerWidth, outerHeight);
    if (System().SetSize != nullptr && mWindow != nullptr) System().SetSize(mWindow, outerWidth, outerHeight);
    mWidth = width;
    mHeight = height;
}

HDC GEDeviceContext::GetDeviceContext(HWND window)
{
    return window != nullptr ? window : static_cast<HDC>(&sScreenContext);
}

long GEDeviceContext::ReleaseDeviceContext(HWND, HDC) { return 0; }
