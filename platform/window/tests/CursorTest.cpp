#include <gtest/gtest.h>

#include "platform/window/Cursor.h"

using platform::window::PictureArea;

namespace {

PictureArea Area(int32_t left, int32_t top, int32_t cw, int32_t ch, uint32_t pw, uint32_t ph)
{
    PictureArea a;
    a.left = left, a.top = top, a.clientWidth = cw, a.clientHeight = ch, a.pictureWidth = pw, a.pictureHeight = ph;
    return a;
}

}  // namespace

// A desktop pixel lands on the picture pixel under its centre: a window at
// its mode's size only moves the point, a mode stretched over a larger
// desktop scales it, and points beyond the client area stay beyond it.
TEST(PictureCursor, DesktopPointsLandOnThePicturePixelUnderThem)
{
    struct Case {
        const char* what;
        PictureArea area;
        int32_t dx, dy, wantX, wantY;
    };
    const Case cases[] = {
        {"same size, at the origin", Area(0, 0, 1024, 768, 1024, 768), 100, 100, 100, 100},
        {"same size, windowed", Area(40, 30, 800, 600, 800, 600), 140, 130, 100, 100},
        {"1024x768 over 1280x1024: centre", Area(0, 0, 1280, 1024, 1024, 768), 640, 512, 512, 384},
        {"1024x768 over 1280x1024: corner", Area(0, 0, 1280, 1024, 1024, 768), 1279, 1023, 1023, 767},
        {"1024x768 over 1280x1024: origin", Area(0, 0, 1280, 1024, 1024, 768), 0, 0, 0, 0},
        {"800x600 over 1280x1024", Area(0, 0, 1280, 1024, 800, 600), 1000, 800, 625, 469},
        {"left of the window", Area(100, 50, 640, 480, 640, 480), 90, 40, -10, -10},
        {"stretched, left of the window", Area(100, 0, 1280, 1024, 640, 512), 96, 0, -2, 0},
        {"no picture size: the origin alone", Area(10, 20, 0, 0, 0, 0), 15, 25, 5, 5},
    };
    for (const Case& c : cases) {
        int32_t x = 0, y = 0;
        platform::window::DesktopToPicture(c.area, c.dx, c.dy, x, y);
        EXPECT_EQ(x, c.wantX) << c.what;
        EXPECT_EQ(y, c.wantY) << c.what;
    }
}

// The inverse, which a hand moving the real pointer needs: every picture
// pixel's desktop point maps back onto that pixel, the picture enlarged or
// shown at its size.
TEST(PictureCursor, PictureToDesktopComesBackToTheSamePixel)
{
    const PictureArea areas[] = {
        Area(0, 0, 1280, 1024, 1024, 768),
        Area(0, 0, 1280, 1024, 800, 600),
        Area(33, 17, 1024, 768, 1024, 768),
        Area(0, 0, 1280, 1024, 1280, 1024),
    };
    for (const PictureArea& a : areas)
        for (int32_t p = 0; p < int32_t(a.pictureWidth); p += 7) {
            const int32_t py = p * int32_t(a.pictureHeight) / int32_t(a.pictureWidth);
            int32_t dx = 0, dy = 0, x = 0, y = 0;
            platform::window::PictureToDesktop(a, p, py, dx, dy);
            EXPECT_GE(dx, a.left);
            EXPECT_LT(dx, a.left + a.clientWidth);
            platform::window::DesktopToPicture(a, dx, dy, x, y);
            ASSERT_EQ(x, p) << a.clientWidth << " over " << a.pictureWidth;
            ASSERT_EQ(y, py) << a.clientHeight << " over " << a.pictureHeight;
        }
}

// Without video there is no cursor to read and no window to measure.
TEST(PictureCursor, WithoutVideoNothingIsRead)
{
    int32_t x = 7, y = 9;
    PictureArea area;
    EXPECT_FALSE(platform::window::GetPictureArea(nullptr, 1024, 768, area));
    EXPECT_FALSE(platform::window::GetPictureCursorPosition(nullptr, 1024, 768, x, y));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
}
