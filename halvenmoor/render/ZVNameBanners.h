#pragma once
// Name plates over highlighted units, as geometry: the two plate templates
// (editor markers, hovered enemies), the font size a screen width calls for,
// where a plate's three pieces and its backdrop lie, and where its name is
// written. Also the camera-path preview of the scenario editor: the smooth
// curves through the markers of a path and through their look-at points.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETransformation.h"

// The look of one highlight mode's plate. Texture rectangles are in texture
// pixels; the factors are shares of the screen's height (or width, for the
// cap).
struct ZVBannerTemplate {
    GERectangle mLeftCap;
    GERectangle mMiddle;
    GERectangle mRightCap; // the left cap mirrored: left above right
    float mBandBottom = 0, mBandTop = 0; // the name band, as shares of H
    float mBackdropHeight = 0;
    float mPlateHeight = 0;
    float mCapWidth = 0;
    uint8_t mBackdrop = 0;
};

// Highlight modes: 1 editor marker or flagged unit, 2 hovered enemy.
inline constexpr uint32_t kzvHighlightModeCount = 3;
// The template of a mode; mode 0 and unknown modes give the empty one.
const ZVBannerTemplate& ZVGetBannerTemplate(uint32_t mode);
// The plate texture of a mode ("" for none).
const char* ZVGetBannerTextureName(uint32_t mode);

// Points of the plate font for a screen width: 12 below 1280, 14 up to
// 1599, 16 from 1600.
uint32_t ZVChooseBannerFontPoints(uint32_t screenWidth);
// Black names on editor plates, white on the others.
GEColor ZVGetBannerNameColor(uint32_t mode);
// Rows the plate sits above: the bar entries, plus one for a first extra
// bar above 0.
uint32_t ZVGetBannerRowCount(size_t barCount, float firstExtraBar);

// A plate for a name tw pixels wide above the pixel anchor (px, py), on a
// screen of W x H pixels, n rows of 5 pixels above the anchor.
struct ZVBannerLayout {
    float mTextX = 0;   // where the name starts, rounded
    float mCapWidth = 0; // rounded down
    GERectangle mMiddle, mLeftCap, mRightCap, mBackdrop;
};
ZVBannerLayout ZVComputeBannerLayout(const ZVBannerTemplate& t, uint32_t width, uint32_t height, float px, float py,
                                     uint32_t rows, float textWidth);
// The name's left edge, centred over the anchor as the plate's middle is.
float ZVComputeBannerNameX(float px, float textWidth);
// The name's top, centred in the plate's name band.
float ZVComputeBannerNameY(const ZVBannerTemplate& t, uint32_t height, float py, uint32_t rows, float fontHeight);

// ---- the camera-path preview

// What the preview keeps of one marker of the selected path (copied in the
// frame's copy step): where its camera stands and turns, and the point it
// looks at (x of -10000: none).
struct ZVCameraMarkerCopy {
    GETransformation mTransformation;
    GE3DPoint mLookAt;
};
inline constexpr float kzvNoLookAt = -10000.0f;
// How far ahead of a marker its view line and its missing look-at ray reach.
inline constexpr float kzvCameraViewReach = 35.0f;

// Where a ray from a point meets the terrain (the map's intersection).
using ZVTerrainHit = std::function<GE3DPoint(const GE3DPoint& from, const GE3DPoint& to)>;

// The two polylines of a path: each segment between markers s and s + 1
// gives 21 points (t = 0, 0.05, ... 1) of the Catmull-Rom curve; the camera
// points carry t as their texture step, the look-at points (raised by 0.01)
// carry 1. A marker without a look-at point looks where its view direction
// meets the terrain. Fewer than two markers give nothing.
struct ZVCameraPathCurves {
    std::vector<GE3DPoint> mCamera;
    std::vector<float> mCameraSteps;
    std::vector<GE3DPoint> mLookAt;
    std::vector<float> mLookAtSteps;
    // Where each segment's points start (each segment is drawn alone).
    std::vector<size_t> mSegmentStarts;
};
void ZVBuildCameraPathCurves(const std::vector<ZVCameraMarkerCopy>& markers, const ZVTerrainHit& hit,
                             ZVCameraPathCurves& out);
// The two ends of a marker's dotted view line.
void ZVGetCameraMarkerLine(const GETransformation& marker, GE3DPoint& from, GE3DPoint& to);
