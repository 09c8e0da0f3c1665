/*
 * Turns screen sizes, pixel anchors and health fractions into coloured rectangles, and model tag
 * points into world positions. The bar metrics are worked out once for a screen and then passed to
 * either piece function, which fills the caller's array from index 0 and returns how many entries
 * are valid; the rest of the array stays untouched. For the anchor, the tag point is read in model
 * units first and then scaled and placed by the unit's transformation. No state is kept between
 * calls.
 */
#include "halvenmoor/render/ZVUnitOverlays.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETransformation.h"

ZVBarMetrics ZVComputeBarMetrics(uint32_t width, uint32_t height)
{
    ZVBarMetrics m;
    // The product is formed in 64 bits so a large width cannot wrap before the division. Width
    // 1920 gives 45; width 800 gives 18, which the next line raises to 24.
    const uint32_t scaled = uint32_t((uint64_t(width) * 24u) / 1024u);
    m.mLength = scaled <= 23 ? 24 : scaled;
    m.mHeight = std::max(2.0f, 2.0f * float(height) / 768.0f);
    m.mRowStep = std::max(5.0f, 5.0f * float(height) / 768.0f);
    return m;
}

namespace {

void SetPiece(ZVBarPiece& p, bool foreground, bool leftPiece, const GEColor& c, float a, float b, float top,
              float bottom)
{
    p.mForeground = foreground;
    p.mLeft = a;
    p.mRight = b;
    p.mTop = top;
    p.mBottom = bottom;
    if (leftPiece) {
        p.mColors[0] = c;
        p.mColors[1] = kzvBarHighlight;
    } else {
        p.mColors[0] = kzvBarHighlight;
        p.mColors[1] = c;
    }
    p.mColors[2] = c;
    p.mColors[3] = c;
}

// An end at least one pixel past its start.
float AtLeastOnePixel(float start, float end)
{
    return end < start + 1.0f ? start + 1.0f : end;
}

} // namespace

size_t ZVComputeBarPieces(const ZVBarMetrics& metrics, float px, float py, uint32_t footprint, bool wide,
                          float fraction, uint32_t row, const GEColor& full, const GEColor& empty, ZVBarPiece out[4])
{
    const float L = float(metrics.mLength);
    // A wide bar on footprint 3 gets m = 6, so a 24 pixel bar becomes 144 pixels long.
    const float m = (wide && footprint > 1) ? 2.0f * float(footprint) : 1.0f;
    const float x0 = std::floor(px - float(metrics.mLength / 2) * m);
    const float y0 = std::floor(py - float(row) * metrics.mRowStep);
    const float y1 = y0 + metrics.mHeight;
    const float end = x0 + L * m;

    // Both halves share one colour here, so the foreground flag only separates left from right; in
    // the four-piece case it separates left from right within each span.
    if (fraction >= 1.0f || fraction == 0.0f) {
        const GEColor& c = fraction >= 1.0f ? full : empty;
        const float split = x0 + 0.75f * L * m;
        SetPiece(out[0], true, true, c, x0, split, y0, y1);
        SetPiece(out[1], false, false, c, split, end, y0, y1);
        return 2;
    }

    // Filled span, then the empty span from where it ends; each span draws
    // its right piece first.
    const float filledSplit = AtLeastOnePixel(x0, x0 + 0.75f * L * m * fraction);
    const float filledEnd = AtLeastOnePixel(filledSplit, x0 + L * m * fraction);
    const float emptySplit = AtLeastOnePixel(filledEnd, filledEnd + 0.75f * (L - L * fraction) * m);
    SetPiece(out[0], false, false, full, filledSplit, filledEnd, y0, y1);
    SetPiece(out[1], true, true, full, x0, filledSplit, y0, y1);
    SetPiece(out[2], false, false, empty, emptySplit, end, y0, y1);
    SetPiece(out[3], true, true, empty, filledEnd, emptySplit, y0, y1);
    return 4;
}

size_t ZVComputeFlatBarPieces(const ZVBarMetrics& metrics, float px, float py, float fraction, ZVBarPiece out[2])
{
    const float L = float(metrics.mLength);
    const float x0 = px - float(metrics.mLength / 2);
    const float y0 = py - metrics.mRowStep;
    const float y1 = y0 + metrics.mHeight;
    auto flat = [&](ZVBarPiece& p, bool foreground, float a, float b) {
        const GEColor& c = foreground ? kzvHealthBarFull : kzvHealthBarEmpty;
        p.mForeground = foreground;
        p.mLeft = a;
        p.mRight = b;
        p.mTop = y0;
        p.mBottom = y1;
        for (GEColor& v : p.mColors) v = c;
    };
    if (fraction >= 1.0f) {
        flat(out[0], true, x0, x0 + L);
        return 1;
    }
    if (fraction == 0.0f) {
        flat(out[0], false, x0, x0 + L);
        return 1;
    }
    flat(out[0], true, x0, x0 + L * fraction);
    flat(out[1], false, x0 + L * fraction, x0 + L);
    return 2;
}

float ZVComputeCircleStretch(uint32_t ownerIndex, uint32_t displayMode, bool elongated, float depth, float width)
{
    if (ownerIndex == 0 || displayMode != 0 || !elongated) return 1.0f;
    // A model without extent across has no shape to follow.
    if (!(width > 0.0f) || !(depth >= 0.0f)) return 1.0f;
    return std::min(depth / width, 2.5f);
}

GE3DPoint ZVGetBarTagPoint(const GEModel* model, unsigned long frame)
{
    if (model == nullptr || kzvBarTagPoint >= model->GetTagPointCount() || model->GetFrameCount() == 0)
        return GE3DPoint(0.0f, 0.0f, 0.0f);
    // Frame 0 exists here because a model without frames has already returned.
    if (frame >= model->GetFrameCount()) frame = 0;
    return model->GetTagPoint(kzvBarTagPoint, frame);
}

GE3DPoint ZVComputeBarAnchor(const GE3DPoint& tagPoint, float modelScale, const GETransformation& transformation,
                             bool replaceZ, float z)
{
    GETransformation t = transformation;
    if (replaceZ) t.SetZ(z);
    // Only the tag offset is scaled, so a larger model lifts its bar without moving the unit's own
    // position.
    const GE3DPoint scaled(tagPoint.GetX() * modelScale, tagPoint.GetY() * modelScale, tagPoint.GetZ() * modelScale);
    GE3DPoint out;
    t.Apply(scaled, out);
    return out;
}
