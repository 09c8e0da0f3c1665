// The mouse pointer's bounding rectangle and location, kept on the device
// cursor.

#include <algorithm>
#include <cmath>

#include "DX8Rasterizer.h"
#include "DX8Surface.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/input/ISEntity.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISMouse.h"
#include "platform/window/Cursor.h"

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

// A desktop position in the pixels of the screen's picture: relative to the
// window's client area (the client origin when windowed, the window itself in
// full screen) and scaled when the picture is shown larger or smaller than
// its mode, as a full-screen mode on a larger desktop is.
bool ScreenPictureArea(DX8Screen* screen, platform::window::PictureArea& area)
{
    GEWindow* window = screen->GetCapturedWindow();
    if (window == nullptr) return false;
    const GEVideoMode& mode = screen->GetCapturedVideoMode();
    if (!platform::window::GetPictureArea(window->GetOSRepresentation(), mode.mWidth, mode.mHeight, area)) {
        area = platform::window::PictureArea{};
        area.clientWidth = static_cast<int32_t>(mode.mWidth);
        area.clientHeight = static_cast<int32_t>(mode.mHeight);
        area.pictureWidth = mode.mWidth;
        area.pictureHeight = mode.mHeight;
    }
    if (!screen->GetIsFullScreen()) {
        const GE2DPoint& origin = window->GetClientOriginOnscreen();
        area.left = Round(origin.GetX());
        area.top = Round(origin.GetY());
    }
    return true;
}

void DesktopToScreenPixels(DX8Screen* screen, int32_t& x, int32_t& y)
{
    platform::window::PictureArea area;
    if (ScreenPictureArea(screen, area)) platform::window::DesktopToPicture(area, x, y, x, y);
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

// ====================================================================== pointer styles

GEBitmap* DX8Rasterizer::sMouse = nullptr;

void DX8Rasterizer::LoadMousePointers(unsigned long screen)
{
    if (screen >= GetScreenCount()) return;
    Screen* r = Record(screen);
    GETextureManager* textures = GetTextureManager(screen);
    const std::vector<MousePointer>& styles = GetMousePointers();
    r->mMousePointerTextures.assign(styles.size(), nullptr);
    if (textures == nullptr) return;
    GETextureDescription description;
    description.mVolatility = 1;
    description.mBitsPerPixel = 32;
    description.mMipLevelsToDrop = 0;
    description.mRenderTarget = false;
    description.mHighResolutionAlpha = false;
    description.mUseMIPMaps = false;
    description.mConvertIntoEMBM = false;
    description.mFullQuality = false;
    for (size_t i = 0; i < styles.size(); ++i) {
        GETexture* texture = textures->LoadTexture(styles[i].mFile, description);
        r->mMousePointerTextures[i] = texture;
        if (texture == nullptr) continue;
        texture->SetPlainStageZero();
    }
}

void DX8Rasterizer::UnloadMousePointers(unsigned long screen)
{
    if (screen >= GetScreenCount()) return;
    Screen* r = Record(screen);
    for (GETexture* texture : r->mMousePointerTextures)
        if (texture != nullptr) texture->Dereference();
    r->mMousePointerTextures.clear();
}

bool DX8Rasterizer::SetMousePointerStyle(unsigned long style)
{
    if (style >= GetMousePointers().size()) return false;
    const unsigned long screen = GetMouseScreenIndex();
    if (screen >= GetScreenCount()) return false;
    const Screen* r = Record(screen);
    if (style >= r->mMousePointerTextures.size() || r->mMousePointerTextures[style] == nullptr) return false;
    GESurface* surface = r->mMousePointerTextures[style]->GetSurface();
    auto* texture = dynamic_cast<DX8TextureSurface*>(surface);
    if (texture == nullptr || texture->GetD3DTexture() == nullptr) return false;
    DX8RScreen& s = DX(screen);
    if (s.mDevice != nullptr) {
        d3d::Surface* top = nullptr;
        if (d3d::Succeeded(texture->GetD3DTexture()->GetSurfaceLevel(0, &top)) && top != nullptr) {
            const MousePointer& p = GetMousePointers()[style];
            s.mDevice->SetCursorProperties(p.mHotSpotX, p.mHotSpotY, top);
            top->Release();
        }
    }
    SetMousePointerStyleValue(style);
    return true;
}

// ====================================================================== pointer movement

void DX8Rasterizer::UpdateMouse()
{
    if (GetMouseScreenIndex() >= GetScreenCount()) return;
    UpdateMouseAxisByDirectInput();
}

void DX8Rasterizer::UpdateMouseAxisByDirectInput()
{
    const unsigned long screen = GetMouseScreenIndex();
    if (screen >= GetScreenCount() || GetMouseIsMovementLocked()) return;
    DX8RScreen& s = DX(screen);
    if (s.mDevice == nullptr) return;
    int32_t x = 0, y = 0;
    if (!GetUpdateMousePosition(screen) && platform::window::GetDesktopCursorPosition(x, y)) {
        // The system cursor leads: its desktop position is taken into the
        // screen's picture (windowed, from the window's client origin; a
        // picture stretched over a larger window or desktop, scaled). The
        // device cursor is drawn with the picture, so it is moved along
        // wherever the system cursor went, held at the bounding edges.
        const GE2DPoint before = GetMouseScreenLocation();
        DesktopToScreenPixels(s.mScreen, x, y);
        UpdateMouseToBoundingRectangle(x, y, screen);
        const GE2DPoint after = GetMouseScreenLocation();
        if (after.GetX() == before.GetX() && after.GetY() == before.GetY()) return;
    } else {
        // Relative movement of the engine's mouse. On an adapter without a
        // colour cursor it starts where the system's pointer stood when the
        // screen first asked, so that the two agree from the first motion
        // on; where the engine's mouse is asked to lead, it starts where it
        // was put.
        bool seeded = false;
        if (!mMouseStartTaken && !GetAlwaysUpdateMousePosition()) {
            mMouseStartTaken = true;
            if (platform::window::GetDesktopCursorPosition(x, y)) {
                DesktopToScreenPixels(s.mScreen, x, y);
                UpdateMouseToBoundingRectangle(x, y, screen);
                seeded = true;
            }
        }
        if (gISMouse == nullptr) return;
        ISEntity* ax = nullptr;
        ISEntity* ay = nullptr;
        if (gISMouse->GetEntity(0, ax) != 0 || gISMouse->GetEntity(1, ay) != 0 || ax == nullptr || ay == nullptr)
            return;
        const long dx = ax->GetNormalizedValue(), dy = ay->GetNormalizedValue();
        if (dx != 0 || dy != 0) {
            // The motion is in desktop pixels: a picture stretched over a
            // larger window or desktop moves by as much less, the fractions
            // kept for the next motion.
            float sx = 1.0f, sy = 1.0f;
            platform::window::PictureArea area;
            if (ScreenPictureArea(s.mScreen, area) && area.clientWidth > 0 && area.clientHeight > 0 &&
                area.pictureWidth > 0 && area.pictureHeight > 0) {
                sx = static_cast<float>(area.pictureWidth) / static_cast<float>(area.clientWidth);
                sy = static_cast<float>(area.pictureHeight) / static_cast<float>(area.clientHeight);
            }
            const GE2DPoint at = GetMouseScreenLocation();
            const float wantX = at.GetX() + mMouseMotionRemainderX + static_cast<float>(dx) * sx;
            const float wantY = at.GetY() + mMouseMotionRemainderY + static_cast<float>(dy) * sy;
            const int32_t toX = Round(wantX), toY = Round(wantY);
            const bool clamped = UpdateMouseToBoundingRectangle(toX, toY, screen);
            // Motion against an edge is spent there.
            mMouseMotionRemainderX = clamped ? 0.0f : wantX - static_cast<float>(toX);
            mMouseMotionRemainderY = clamped ? 0.0f : wantY - static_cast<float>(toY);
        } else if (!seeded) {
            return;
        }
    }
    MoveCursor(s.mScreen, s.mDevice, GetMouseScreenLocation());
}

void DX8Rasterizer::UpdateMouseAxisByWindowLocation()
{
    const unsigned long screen = GetMouseScreenIndex();
    if (screen >= GetScreenCount() || DX(screen).mDevice == nullptr || GetMouseIsMovementLocked()) return;
    int32_t x = 0, y = 0;
    if (!platform::window::GetDesktopCursorPosition(x, y)) return;
    DesktopToScreenPixels(DX(screen).mScreen, x, y);
    UpdateMouseToBoundingRectangle(x, y, screen);
}

// ====================================================================== locked pointer

void DX8Rasterizer::DrawLockedMousePointer(unsigned long screen)
{
    if (screen >= GetScreenCount()) return;
    const unsigned long style = GetMousePointerStyle();
    const Screen* r = Record(screen);
    if (style >= GetMousePointers().size() || style >= r->mMousePointerTextures.size() ||
        r->mMousePointerTextures[style] == nullptr)
        return;
    const MousePointer& p = GetMousePointers()[style];
    // The pointer is drawn into the back buffer, whose pixels are the
    // window's client area: the window's place on the desktop (which the
    // device cursor needs) does not move it.
    const float x = GetMouseScreenLocation().GetX() - static_cast<float>(p.mHotSpotX);
    const float y = GetMouseScreenLocation().GetY() - static_cast<float>(p.mHotSpotY);
    if (sMouse == nullptr) sMouse = new GEBitmap();
    sMouse->SetTexture(r->mMousePointerTextures[style]);
    sMouse->SetLocation(GE2DPoint(x, y));
    sMouse->SetXYScale(1.0f, 1.0f);

    const unsigned long alphaTesting = GetAlphaTesting(screen);
    const unsigned long alphaCompare = GetAlphaTestingCompareState(screen);
    const float alphaReference = GetAlphaTestingRefValue(screen);
    const GEColor ambient = GetAmbientColor();
    const float intensity = GetAmbientIntensity();
    const float modifier = GetAmbientIntensityModifier();
    SetAlphaTesting(1, screen);
    SetAlphaTestingCompareState(5, screen);
    SetAlphaTestingRefValue(1.0f, screen);
    SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), screen);
    SetAmbientIntensity(1.0f, screen);
    SetAmbientIntensityModifier(1.0f, screen);
    SetLighting(1, screen);
    RemoveAllLights(screen);
    SetZCompare(7, screen);
    SetZBuffer(0, screen);
    SetShadingColorSource(1, screen);
    SetBlending(4, 5, screen);
    SetVertexShader(0, screen);
    SetCulling(2);
    // The gamma ramp brightens everything drawn; the pointer is darkened by
    // as much so that it keeps its own colours.
    const float gamma = GetGammaRamp(screen);
    const float c = gamma > 0.0f ? 1.0f / gamma : 1.0f;
    sMouse->SetColor(GEColor(c, c, c));
    Draw(sMouse, screen);
    SetAmbientColor(ambient, screen);
    SetAmbientIntensity(intensity, screen);
    SetAmbientIntensityModifier(modifier, screen);
    SetAlphaTesting(alphaTesting, screen);
    SetAlphaTestingCompareState(alphaCompare, screen);
    SetAlphaTestingRefValue(alphaReference, screen);
    sMouse->SetTexture(nullptr);
}
