/*
 * Maps points between desktop pixels and the pixels of a picture stretched over a window, and
 * reads the cursor in either system. GetPictureCursorPosition takes the window's area and the
 * desktop cursor from SDL, then DesktopToPicture subtracts the client origin and scales each axis
 * on its own. PictureToDesktop scales first and adds the origin last. No state is kept, so an area
 * describes the window only as it was when it was read.
 */
#include "platform/window/Cursor.h"

#include <SDL.h>

namespace platform::window {

namespace {

// floor(n / d) for d > 0.
int64_t FloorDiv(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The pixel of a range of `to` pixels under the centre of pixel `p` of a
// range of `from` pixels laid over it.
int32_t Rescale(int64_t p, int64_t from, int64_t to)
{
    if (from <= 0 || to <= 0 || from == to) return static_cast<int32_t>(p);
    // Pixel 3 of 1920 over 640 gives 7 * 640 / 3840, which is 1. Pixel -1 gives -640 / 3840,
    // floored to -1; plain division would round it to 0 and move an outside point into the
    // picture.
    return static_cast<int32_t>(FloorDiv((2 * p + 1) * to, 2 * from));
}

} // namespace

bool GetDesktopCursorPosition(int32_t& x, int32_t& y)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = gx, y = gy;
    return true;
}

void DesktopToPicture(const PictureArea& area, int32_t desktopX, int32_t desktopY, int32_t& x, int32_t& y)
{
    // Widened before the subtraction, so distant coordinates cannot overflow 32 bits.
    x = Rescale(int64_t(desktopX) - area.left, area.clientWidth, area.pictureWidth);
    y = Rescale(int64_t(desktopY) - area.top, area.clientHeight, area.pictureHeight);
}

void PictureToDesktop(const PictureArea& area, int32_t pictureX, int32_t pictureY, int32_t& x, int32_t& y)
{
    x = static_cast<int32_t>(area.left + int64_t(Rescale(pictureX, area.pictureWidth, area.clientWidth)));
    y = static_cast<int32_t>(area.top + int64_t(Rescale(pictureY, area.pictureHeight, area.clientHeight)));
}

bool GetPictureArea(WindowHandle window, uint32_t pictureWidth, uint32_t pictureHeight, PictureArea& area)
{
    if (window == nullptr || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    area = PictureArea{};
    SDL_GetWindowPosition(window, &area.left, &area.top);
    SDL_GetWindowSize(window, &area.clientWidth, &area.clientHeight);
    area.pictureWidth = pictureWidth;
    area.pictureHeight = pictureHeight;
    return true;
}

bool GetPictureCursorPosition(WindowHandle window, uint32_t pictureWidth, uint32_t pictureHeight, int32_t& x,
                              int32_t& y)
{
    PictureArea area;
    int32_t dx = 0, dy = 0;
    // On failure x and y keep the caller's values.
    if (!GetPictureArea(window, pictureWidth, pictureHeight, area) || !GetDesktopCursorPosition(dx, dy)) return false;
    DesktopToPicture(area, dx, dy, x, y);
    return true;
}

} // namespace platform::window
