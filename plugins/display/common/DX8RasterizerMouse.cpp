// The mouse pointer's bounding rectangle and location, kept on the device
// cursor.

#include <algorithm>
#include <cmath>

#include "DX8Rasterizer.h"
#include "corvane/graphics/GEWindow.h"

namespace {

int32_t Round(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

bool DX8Rasterizer::UpdateMouseToBoundingRectangle(int32_t x, int32_t y, unsigned long screen)
{
    if (screen >= GetScreenCount()) return false;
    const float* b = Record(screen)->mMouseBoundingRectangle;
    bool clamped = false;
    if (x < b[0]) x = Round(b[0]), clamped = true;
    else if (x > b[2]) x = Round(b[2]), clamped = true;
    if (y < b[1]) y = Round(b[1]), clamped = true;
    else if (y > b[3]) y = Round(b[3]), clamped = true;
    const GEVideoMode& mode = DX(screen).mScreen->GetCapturedVideoMode();
    SetMouseScreenLocationValue(GE2DPoint(static_cast<float>(x), static_cast<float>(y)));
    SetMouseNormalizedLocationValue(GE2DPoint(mode.mWidth ? static_cast<float>(x) / static_cast<float>(mode.mWidth) : 0.0f,
                                              mode.mHeight ? static_cast<float>(y) / static_cast<float>(mode.mHeight) : 0.0f));
    SetMouseScreenIndexValue(screen);
    return clamped;
}

namespace {

// Where the device cursor goes for a location: windowed, offset by the
// window's client origin on the desktop.
void MoveCursor(DX8Screen* screen, d3d::Device* device, const GE2DPoint& at)
{
    float x = at.GetX(), y = at.GetY();
    if (!screen->GetIsFullScreen() && screen->GetCapturedWindow() != nullptr) {
        const GE2DPoint& origin = screen->GetCapturedWindow()->GetClientOriginOnscreen();
        x += origin.GetX();
        y += origin.GetY();
    }
    device->SetCursorPosition(Round(x), Round(y), d3d::CursorFlag::ImmediateUpdate);
}

}  // namespace

void DX8Rasterizer::SetMouseBoundingRectangle(const GERectangle& area, unsigned long screen)
{
    if (screen >= GetScreenCount()) return;
    DX8RScreen& s = DX(screen);
    const GEVideoMode& mode = s.mScreen->GetCapturedVideoMode();
    float* b = Record(screen)->mMouseBoundingRectangle;
    b[0] = std::max(area.GetLeft(), 0.0f);
    b[1] = std::max(area.GetTop(), 0.0f);
    b[2] = std::min(area.GetRight(), static_cast<float>(mode.mWidth));
    b[3] = std::min(area.GetBottom(), static_cast<float>(mode.mHeight));
    if (screen != GetMouseScreenIndex()) return;
    const GE2DPoint at = GetMouseScreenLocation();
    UpdateMouseToBoundingRectangle(Round(at.GetX()), Round(at.GetY()), screen);
    if (s.mDevice != nullptr) MoveCursor(s.mScreen, s.mDevice, GetMouseScreenLocation());
}

void DX8Rasterizer::SetMouseNormalizedLocation(const GE2DPoint& p, unsigned long screen)
{
    if (screen >= GetScreenCount()) return;
    const GEVideoMode& mode = DX(screen).mScreen->GetCapturedVideoMode();
    SetMouseScreenLocation(GE2DPoint(p.GetX() * static_cast<float>(mode.mWidth), p.GetY() * static_cast<float>(mode.mHeight)),
                           screen);
}

void DX8Rasterizer::SetMouseScreenLocation(const GE2DPoint& p, unsigned long screen)
{
    if (screen >= GetScreenCount() || DX(screen).mDevice == nullptr) return;
    const unsigned long current = GetMouseScreenIndex();
    if (current < GetScreenCount() && DX(current).mDevice != nullptr) ShowMousePointer(false);
    UpdateMouseToBoundingRectangle(Round(p.GetX()), Round(p.GetY()), screen);
    DX8RScreen& s = DX(screen);
    MoveCursor(s.mScreen, s.mDevice, GetMouseScreenLocation());
    ShowMousePointer(true);
}

void DX8Rasterizer::ShowMousePointer(bool show)
{
    // With movement locked the pointer is drawn at the end of each scene and
    // the cursor stays hidden.
    mMouseShown = show && !GetMouseIsMovementLocked();
    const unsigned long screen = GetMouseScreenIndex();
    if (screen < GetScreenCount() && DX(screen).mDevice != nullptr) DX(screen).mDevice->ShowCursor(mMouseShown);
}

bool DX8Rasterizer::GetUpdateMousePosition(unsigned long screen)
{
    if (screen >= GetScreenCount() || DX(screen).mDevice == nullptr) return false;
    if (GetAlwaysUpdateMousePosition()) return true;
    return (DX(screen).mCaps.cursorCaps & d3d::CursorCaps::Color) == 0;
}
