#pragma once
// The arithmetic of queued text: its colours, where its shadow goes, and
// whether (and how) a text drawn into a clip rectangle is shown.

#include <cstdint>

#include "platform/d3d/Types.h"

namespace d3dx {

// A8R8G8B8 of a text colour: each channel |c x 255| rounded down, alpha the
// opacity x 255 truncated toward zero, each masked to 8 bits.
uint32_t TextColor(float red, float green, float blue, float opacity);
// The shadow: white (with the text's alpha) behind dark text, whose channels
// sum to at most 0.1, else black.
uint32_t TextShadowColor(float red, float green, float blue, float opacity);

struct TextPlacement {
    bool draw = false;
    // The text (or its shadow) reaches outside the clip rectangle: the
    // viewport must be narrowed to `viewport` while drawing.
    bool viewportClip = false;
    d3d::Rect text;
    d3d::Rect shadow;
    d3d::Rect viewport;
};

// `text` is the record's text rectangle, already measured for a clipped text
// (bottom = top + height). `screenWidth` and `screenHeight` bound the
// viewport that clipping narrows to.
TextPlacement PlaceText(bool clipped, bool shadowed, const d3d::Rect& clip, const d3d::Rect& text,
                        int32_t screenWidth, int32_t screenHeight);

// True when the rectangles share any area.
bool RectsOverlap(const d3d::Rect& a, const d3d::Rect& b);
// True when `inner` lies wholly inside `outer`.
bool RectInside(const d3d::Rect& inner, const d3d::Rect& outer);

}  // namespace d3dx
