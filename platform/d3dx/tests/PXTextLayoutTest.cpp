// Colours, shadows and clipping of queued text.

#include <gtest/gtest.h>

#include "platform/d3dx/PXTextLayout.h"

namespace {

using d3d::Rect;

// Opacity lands in the top byte and red, green and blue follow. Channels are cut, not rounded:
// 0.05 * 255 = 12.75 gives 0x0C.
TEST(PXTextLayout, ColoursFromChannelsAndOpacity)
{
    struct Case {
        float r, g, b, opacity;
        uint32_t color, shadow;
    };
    // The shadow takes the text's alpha and is either black or white. Rows four and five sit on
    // both sides of the switch: a channel sum of 0.1 gives white, 0.11 gives black.
    const Case cases[] = {
        {1, 1, 1, 1, 0xFFFFFFFF, 0xFF000000},
        {0.5f, 0.25f, 0, 1, 0xFF7F3F00, 0xFF000000},   // 127.5 and 63.75 round down
        {0, 0, 0, 0.5f, 0x7F000000, 0x7FFFFFFF},       // dark: a white shadow
        {0.05f, 0.05f, 0, 1, 0xFF0C0C00, 0xFFFFFFFF},  // sum 0.1 is still dark
        {0.05f, 0.05f, 0.01f, 1, 0xFF0C0C02, 0xFF000000},
        {-1, 0, 0, 1, 0xFFFF0000, 0xFFFFFFFF},         // absolute value; the sum is negative
        {0, 0, 0, 0.999f, 0xFE000000, 0xFEFFFFFF},     // opacity truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color, d3dx::TextColor(c.r, c.g, c.b, c.opacity)) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(c.shadow, d3dx::TextShadowColor(c.r, c.g, c.b, c.opacity)) << c.r << " " << c.g << " " << c.b;
    }
}

TEST(PXTextLayout, UnclippedTextIsAlwaysDrawnWithAOnePixelShadowOffset)
{
    // The clip rectangle is empty, so the text would vanish if the first argument, false, did not
    // turn clipping off. Only left and top of the shadow move; right and bottom stay at 11 and 21.
    const auto p = d3dx::PlaceText(false, true, Rect{}, Rect{10, 20, 11, 21}, 640, 480);
    EXPECT_TRUE(p.draw);
    EXPECT_FALSE(p.viewportClip);
    EXPECT_EQ(11, p.shadow.left);
    EXPECT_EQ(21, p.shadow.top);
    EXPECT_EQ(11, p.shadow.right);
    EXPECT_EQ(21, p.shadow.bottom);
}

TEST(PXTextLayout, ClippedTextIsShownOnlyWhereItsRectangleMeetsTheClip)
{
    struct Case {
        const char* name;
        Rect clip, text;
        bool shadowed;
        bool draw, viewportClip;
    };
    // Rectangles are left, top, right, bottom. Touching edges count as inside: a shadow reaching
    // 51, 17 fits a clip ending there, while a clip ending at 50, 16 needs the viewport.
    const Case cases[] = {
        {"Inside", {0, 0, 100, 20}, {10, 2, 50, 16}, false, true, false},
        {"ZeroWidthClip", {10, 0, 10, 20}, {10, 2, 50, 16}, false, false, false},
        {"ZeroHeightClip", {0, 5, 100, 5}, {10, 2, 50, 16}, false, false, false},
        {"Apart", {0, 0, 100, 20}, {200, 2, 250, 16}, false, false, false},
        {"Overhanging", {0, 0, 30, 20}, {10, 2, 50, 16}, false, true, true},
        // Inside, but the shadow one pixel lower and right is not.
        {"ShadowOverhangs", {0, 0, 50, 16}, {10, 2, 50, 16}, true, true, true},
        {"ShadowInside", {0, 0, 51, 17}, {10, 2, 50, 16}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = d3dx::PlaceText(true, c.shadowed, c.clip, c.text, 640, 480);
        EXPECT_EQ(c.draw, p.draw);
        EXPECT_EQ(c.viewportClip, p.viewportClip);
    }
    // The shadow of a clipped text is at least one pixel large.
    const auto thin = d3dx::PlaceText(true, true, Rect{0, 0, 100, 100}, Rect{5, 5, 5, 5}, 640, 480);
    // The shifted edge is 5 + 1 = 6, and one pixel of size puts the far edge at 7.
    EXPECT_EQ(7, thin.shadow.right);
    EXPECT_EQ(7, thin.shadow.bottom);
}

TEST(PXTextLayout, TheNarrowedViewportStaysOnTheScreen)
{
    // The text passes the clip on the right, so a viewport is needed. It is the clip cut to the
    // 640 x 480 screen: left -20 becomes 0 and bottom 500 becomes 480.
    const auto p = d3dx::PlaceText(true, false, Rect{-20, 470, 30, 500}, Rect{0, 472, 60, 486}, 640, 480);
    ASSERT_TRUE(p.viewportClip);
    EXPECT_EQ(0, p.viewport.left);
    EXPECT_EQ(470, p.viewport.top);
    EXPECT_EQ(30, p.viewport.right);
    EXPECT_EQ(480, p.viewport.bottom);
}

}  // namespace
