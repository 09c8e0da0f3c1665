/*
 * Packs text colours into 32-bit values and decides how a text meets its clip rectangle. PlaceText
 * derives a shadow one pixel down and right, tests the clip with RectsOverlap and RectInside, and
 * narrows the viewport only when something sticks out. The functions share no state.
 */
#include "platform/d3dx/PXTextLayout.h"

#include <algorithm>
#include <cmath>

namespace d3dx {

namespace {

// Values above 1 wrap instead of saturating: 1.5 gives 382, masked to 126.
uint32_t Channel(float value) { return uint32_t(int64_t(std::floor(std::fabs(double(value) * 255.0)))) & 0xFF; }
uint32_t Alpha(float opacity)
{
    const double scaled = double(opacity) * 255.0;
    // The negated test also turns NaN away, so the int32_t conversion stays defined.
    if (!(std::fabs(scaled) < 2147483647.0)) return 0;
    return uint32_t(int32_t(scaled)) & 0xFF;
}

}  // namespace

uint32_t TextColor(float red, float green, float blue, float opacity)
{
    return Alpha(opacity) << 24 | Channel(red) << 16 | Channel(green) << 8 | Channel(blue);
}

uint32_t TextShadowColor(float red, float green, float blue, float opacity)
{
    const uint32_t alpha = Alpha(opacity) << 24;
    return red + green + blue <= 0.1f ? (alpha | 0x00FFFFFFu) : alpha;
}

bool RectsOverlap(const d3d::Rect& a, const d3d::Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool RectInside(const d3d::Rect& inner, const d3d::Rect& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

TextPlacement PlaceText(bool clipped, bool shadowed, const d3d::Rect& clip, const d3d::Rect& text,
                        int32_t screenWidth, int32_t screenHeight)
{
    TextPlacement p;
    p.text = text;
    if (!clipped) {
        p.draw = true;
        p.shadow = d3d::Rect{text.left + 1, text.top + 1, text.left + 1, text.top + 1};
        return p;
    }
    // std::max keeps the shadow at least one pixel wide and high when the text rectangle is empty.
    p.shadow = d3d::Rect{text.left + 1, text.top + 1, std::max(text.right + 1, text.left + 2),
                         std::max(text.bottom + 1, text.top + 2)};
    p.draw = clip.Width() > 0 && clip.Height() > 0 && RectsOverlap(clip, text);
    if (!p.draw) return p;
    p.viewportClip = !RectInside(shadowed ? p.shadow : text, clip);
    if (p.viewportClip) {
        const d3d::Rect screen{0, 0, screenWidth, screenHeight};
        // Clamping a clip that lies off screen would invert it: 700 to 800 on a 640 wide screen
        // becomes 700 to 640.
        if (RectsOverlap(clip, screen))
            p.viewport = d3d::Rect{std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, screenWidth),
                                   std::min(clip.bottom, screenHeight)};
        else
            p.viewport = screen;
    }
    return p;
}

}  // namespace d3dx
