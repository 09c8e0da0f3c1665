#pragma once
// What the unit frame draws over the units, as geometry: the bar metrics of
// a screen, the pieces of one bar, the flat bar of a tree, the stretch of an
// elongated ground circle, and the anchor point of bars and name plates
// above a model. The unit layer feeds these to its two bar quads and its
// circle models; they read nothing but their arguments.

#include <cstddef>
#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"

class GEModel;
class GETransformation;

// Fixed colours of bars and circles.
inline const GEColor kzvHealthBarFull{0.0f, 1.0f, 0.0f};
inline const GEColor kzvHealthBarEmpty{1.0f, 0.0f, 0.0f};
inline const GEColor kzvBarHighlight{0.9f, 0.9f, 0.9f};
inline const GEColor kzvFirstBarFull{0.0f, 0.0f, 0.7f};
inline const GEColor kzvFirstBarEmpty{1.0f, 1.0f, 1.0f};
inline const GEColor kzvSecondBarFull{0.9f, 0.9f, 0.0f};
inline const GEColor kzvSecondBarEmpty{0.3f, 0.3f, 0.3f};
inline const GEColor kzvSelectionCircleColor{1.0f, 1.0f, 1.0f};

// The tag point above a model that bars and name plates hang from.
inline constexpr uint32_t kzvBarTagPoint = 8;

// Bars on a screen of W x H pixels: 24 pixels long up to 1024 wide and
// proportionally longer beyond; height and row step grow with H from 768.
struct ZVBarMetrics {
    uint32_t mLength = 24;
    float mHeight = 2.0f;
    float mRowStep = 5.0f;
};
ZVBarMetrics ZVComputeBarMetrics(uint32_t width, uint32_t height);

// One coloured piece of a bar on one of the two bar quads. Colours are per
// vertex in the quad's order (top-left, top-right, bottom-left,
// bottom-right): a left piece lights its top-right corner, a right piece its
// top-left one, so both halves of a span meet at a highlighted split.
struct ZVBarPiece {
    bool mForeground = false; // the foreground quad, else the background one
    float mLeft = 0, mTop = 0, mRight = 0, mBottom = 0;
    GEColor mColors[4];
};

// The pieces of one shaded bar, in drawing order (2 for a full or empty
// bar, 4 otherwise), above the pixel anchor (px, py). Row r lies r row
// steps higher; a wide bar of a unit whose footprint is above 1 is 2 x
// footprint bars long. Each piece of a filled span is at least 1 pixel
// wide, so a sliver of health still shows.
size_t ZVComputeBarPieces(const ZVBarMetrics& metrics, float px, float py, uint32_t footprint, bool wide,
                          float fraction, uint32_t row, const GEColor& full, const GEColor& empty,
                          ZVBarPiece out[4]);

// The flat hit-point bar of a tree: one or two single-coloured pieces, in
// drawing order, one row step above the anchor, no rounding.
size_t ZVComputeFlatBarPieces(const ZVBarMetrics& metrics, float px, float py, float fraction, ZVBarPiece out[2]);

// The second-axis stretch of a ground circle: depth / width of the model's
// first-frame box, at most 2.5, only for owned units (owner index not 0) of
// an elongated-circle class in selection-radius display mode 0; else 1.
float ZVComputeCircleStretch(uint32_t ownerIndex, uint32_t displayMode, bool elongated, float depth, float width);

// The model's bar tag point in model units at a frame (frame 0 when the
// model has no such frame), read without changing the shared model: the
// origin when the model is null, has no frames or no such tag point.
GE3DPoint ZVGetBarTagPoint(const GEModel* model, unsigned long frame);

// The anchor in world space: the tag point times the model scale, through
// the record's transformation; with replaceZ its translation z is z (the
// unadjusted height of carried and attached objects).
GE3DPoint ZVComputeBarAnchor(const GE3DPoint& tagPoint, float modelScale, const GETransformation& transformation,
                             bool replaceZ, float z);
