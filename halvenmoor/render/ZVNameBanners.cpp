/*
 * Computes the geometry of name plates and of the camera path preview without drawing either. For
 * plates, a mode picks a template whose screen shares are scaled to pixels by the layout and name
 * functions; these repeat the same anchor arithmetic, so plate and text stay aligned only if they
 * change together. For paths, markers are first turned into parallel lists of positions and
 * look-at points, and each segment is then sampled along both.
 */
#include "halvenmoor/render/ZVNameBanners.h"

#include <algorithm>
#include <cmath>

#include "halvenmoor/orders/ZVUUBallistics.h"

namespace {

// Rectangles are given as the template lists them: bottom, left, right,
// top.
GERectangle FromBLRT(float bottom, float left, float right, float top)
{
    // Reorders the arguments to the left, top, right, bottom order of the GERectangle constructor.
    return GERectangle(left, top, right, bottom);
}

ZVBannerTemplate MakeTemplate(const GERectangle& leftCap, const GERectangle& middle, const GERectangle& rightCap,
                              float bandBottom, float bandTop, float backdropHeight, float plateHeight,
                              float capWidth)
{
    ZVBannerTemplate t;
    t.mLeftCap = leftCap;
    t.mMiddle = middle;
    t.mRightCap = rightCap;
    t.mBandBottom = bandBottom;
    t.mBandTop = bandTop;
    t.mBackdropHeight = backdropHeight;
    t.mPlateHeight = plateHeight;
    t.mCapWidth = capWidth;
    return t;
}

// The name band's left and right are not read; its top is 0.
const ZVBannerTemplate kTemplates[kzvHighlightModeCount] = {
    ZVBannerTemplate{},
    MakeTemplate(FromBLRT(64, 0, 30, 0), FromBLRT(64, 30, 64, 0), FromBLRT(64, 29, -1, 0), 0.025f, 0.0f, 0.0341667f,
                 0.0533333f, 0.01875f),
    MakeTemplate(FromBLRT(32, 0, 16, 0), FromBLRT(32, 16, 32, 0), FromBLRT(32, 15, -1, 0), 0.0266667f, 0.0f,
                 0.0341667f, 0.0266667f, 0.01f),
};

const char* const kTextureNames[kzvHighlightModeCount] = {"", "textures\\spbanner", "textures\\UI_xplayerbanner"};

float Nearest(float v)
{
    // Halves round upwards for either sign: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(v + 0.5f);
}

GERectangle Rounded(float left, float top, float right, float bottom)
{
    GERectangle r(left, top, right, bottom);
    r.RoundToNearest();
    return r;
}

} // namespace

const ZVBannerTemplate& ZVGetBannerTemplate(uint32_t mode)
{
    // The mode is checked before indexing, so an unknown one shares the empty entry 0.
    return kTemplates[mode < kzvHighlightModeCount ? mode : 0];
}

const char* ZVGetBannerTextureName(uint32_t mode)
{
    return kTextureNames[mode < kzvHighlightModeCount ? mode : 0];
}

uint32_t ZVChooseBannerFontPoints(uint32_t screenWidth)
{
    if (screenWidth < 1280) return 12;
    if (screenWidth < 1600) return 14;
    return 16;
}

GEColor ZVGetBannerNameColor(uint32_t mode)
{
    return mode == 1 ? GEColor(0.0f, 0.0f, 0.0f) : GEColor(1.0f, 1.0f, 1.0f);
}

uint32_t ZVGetBannerRowCount(size_t barCount, float firstExtraBar)
{
    return uint32_t(barCount) + (firstExtraBar > 0.0f ? 1u : 0u);
}

ZVBannerLayout ZVComputeBannerLayout(const ZVBannerTemplate& t, uint32_t width, uint32_t height, float px, float py,
                                     uint32_t rows, float textWidth)
{
    ZVBannerLayout l;
    const float W = float(width), H = float(height);
    const float c = std::floor(W * t.mCapWidth);
    const float tx = Nearest(px - textWidth / 2.0f);
    // The plate's bottom edge lies 5 pixels per row above the anchor. In mode 1 with height 900,
    // py 400 and 2 rows, the plate is about 48 high, so it runs from 342 to 390.
    const float top = py - 5.0f * float(rows) - H * t.mPlateHeight;
    const float bottom = top + H * t.mPlateHeight;
    l.mTextX = tx;
    l.mCapWidth = c;
    // The middle ends one pixel before the right cap starts: px 640 and a text width of 101 give
    // 590 to 690, with the right cap from 691. The max keeps the rectangle from inverting when the
    // text width is 0.
    l.mMiddle = Rounded(tx, top, std::max(tx, tx + textWidth - 1.0f), bottom);
    l.mBackdrop = Rounded(tx, top, tx + textWidth, top + H * t.mBackdropHeight);
    // Ends one pixel before the middle starts; the max covers a cap width of 0.
    l.mLeftCap = Rounded(tx - c, top, std::max(tx - 1.0f, tx - c), bottom);
    l.mRightCap = Rounded(tx + textWidth, top, tx + textWidth + c, bottom);
    return l;
}

float ZVComputeBannerNameX(float px, float textWidth) { return Nearest(px - textWidth / 2.0f); }

float ZVComputeBannerNameY(const ZVBannerTemplate& t, uint32_t height, float py, uint32_t rows, float fontHeight)
{
    const float H = float(height);
    // Plate top plus half the band, less half the font height. With the mode 1 numbers above and a
    // font height of 16 this is 342 + 11.25 - 8 = 345.25, so 345.
    return Nearest(py - 5.0f * float(rows) - H * t.mPlateHeight + H * t.mBandTop +
                   0.5f * (H * t.mBandBottom - H * t.mBandTop) - 0.5f * fontHeight);
}

void ZVGetCameraMarkerLine(const GETransformation& marker, GE3DPoint& from, GE3DPoint& to)
{
    from = marker.GetPosition();
    // The marker looks along its own positive y axis.
    marker.Apply(GE3DPoint(0.0f, kzvCameraViewReach, 0.0f), to);
}

void ZVBuildCameraPathCurves(const std::vector<ZVCameraMarkerCopy>& markers, const ZVTerrainHit& hit,
                             ZVCameraPathCurves& out)
{
    // Cleared before the marker count is tested, so a path that is too short leaves no curves of
    // an earlier one.
    out.mCamera.clear();
    out.mCameraSteps.clear();
    out.mLookAt.clear();
    out.mLookAtSteps.clear();
    out.mSegmentStarts.clear();
    const size_t k = markers.size();
    if (k < 2) return;

    std::vector<GE3DPoint> positions, lookAts;
    positions.reserve(k);
    lookAts.reserve(k);
    for (const ZVCameraMarkerCopy& m : markers) {
        positions.push_back(m.mTransformation.GetPosition());
        GE3DPoint lookAt = m.mLookAt;
        // Only x is tested, and for exact equality, so the marker value must be stored unaltered.
        if (lookAt.GetX() == kzvNoLookAt) {
            GE3DPoint from, to;
            ZVGetCameraMarkerLine(m.mTransformation, from, to);
            // Without a terrain function the far end of the view line serves as the look-at point.
            lookAt = hit ? hit(from, to) : to;
        }
        lookAts.push_back(lookAt);
    }

    for (uint32_t s = 0; s + 1 < k; ++s) {
        // Taken before the segment's points are added: three markers give the starts 0 and 21.
        out.mSegmentStarts.push_back(out.mCamera.size());
        // 21 points: t summed in single precision while it stays at most 1.05.
        for (float t = 0.0f; t <= 1.05f; t += 0.05f) {
            // The summed t ends slightly above 1, at about 1.0000001. A loop bound of exactly 1
            // would therefore lose the last point and leave a gap before the next segment.
            GE3DPoint c, l;
            ZVUUGetSplinePoint(positions, t, s, c);
            ZVUUGetSplinePoint(lookAts, t, s, l);
            l.SetZ(l.GetZ() + 0.01f);
            out.mCamera.push_back(c);
            out.mCameraSteps.push_back(t);
            out.mLookAt.push_back(l);
            out.mLookAtSteps.push_back(1.0f);
        }
    }
}
