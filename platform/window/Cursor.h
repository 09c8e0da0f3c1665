#pragma once
// The system's own mouse cursor: where it is on the desktop, and where that
// falls in a picture shown in a window.

#include <cstdint>

#include "platform/window/EventPump.h"

namespace platform::window {

// The cursor's position in desktop pixels; false when no video runs (then
// there is no cursor to ask).
bool GetDesktopCursorPosition(int32_t& x, int32_t& y);

// A window's client area on the desktop and the size of the picture shown
// stretched over it (the display mode's back buffer: a full-screen window
// on a larger desktop shows a smaller mode enlarged).
struct PictureArea {
    int32_t left = 0, top = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    uint32_t pictureWidth = 0, pictureHeight = 0;
};

// The picture pixel under a desktop pixel (its centre decides); points
// outside the client area map outside the picture. An empty area or picture
// maps a point by the client origin alone.
void DesktopToPicture(const PictureArea& area, int32_t desktopX, int32_t desktopY, int32_t& x, int32_t& y);
// The desktop pixel whose centre lies in a picture pixel: the inverse.
void PictureToDesktop(const PictureArea& area, int32_t pictureX, int32_t pictureY, int32_t& x, int32_t& y);

// The window's client area on the desktop with a picture of that size;
// false without video or window.
bool GetPictureArea(WindowHandle window, uint32_t pictureWidth, uint32_t pictureHeight, PictureArea& area);

// The cursor in the pixels of a picture of that size shown over the
// window's client area; false when there is no cursor or window to ask.
bool GetPictureCursorPosition(WindowHandle window, uint32_t pictureWidth, uint32_t pictureHeight, int32_t& x,
                              int32_t& y);

} // namespace platform::window
