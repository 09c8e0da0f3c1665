#pragma once
// One view: the screen rectangle it covers, the camera placed in the world,
// the perspective projection with its clipping distances, and what follows
// from them: the clipping planes in camera space and the matrices between
// world, camera, projected, normalised and pixel coordinates.
//
// Camera space has x to the right, y forward (depth) and z up; the camera
// matrix maps camera space to the world and the camera looks along its +y.

#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"

class GEViewport {
public:
    static const GEVector sLocalLookAtVector;

    GEViewport();
    // Leaves the camera inverse at the identity until SetCamera.
    GEViewport(const GERectangle& rectangle, const GETransformation& camera, float front, float rear,
               float fieldOfView);
    GEViewport(const GEViewport&) = default;
    GEViewport& operator=(const GEViewport&) = default;

    const GERectangle& GetViewRectangle() const { return mViewRectangle; }
    const GE3DPlane& GetFrontPlane() const { return mFrontPlane; }
    const GE3DPlane& GetRearPlane() const { return mRearPlane; }
    const GE3DPlane& GetLeftPlane() const { return mLeftPlane; }
    const GE3DPlane& GetRightPlane() const { return mRightPlane; }
    const GE3DPlane& GetTopPlane() const { return mTopPlane; }
    const GE3DPlane& GetBottomPlane() const { return mBottomPlane; }
    const GETransformation& GetCamera() const { return mCamera; }
    const GETransformation& GetCameraInverse() const { return mCameraInverse; }
    const GETransformation& GetProjection() const { return mProjection; }
    const GEVector& GetCameraLookAtVector() const { return mCameraLookAtVector; }
    float GetFieldOfView() const { return mFieldOfView; }
    float GetAspectRatio() const { return mAspectRatio; }
    float GetFrontClippingDistance() const { return mFrontClippingDistance; }
    float GetRearClippingDistance() const { return mRearClippingDistance; }
    float GetHalfHeight() const { return mHalfHeight; }
    float GetHalfWidth() const { return mHalfWidth; }
    float GetXCenter() const { return mXCenter; }
    float GetYCenter() const { return mYCenter; }
    void GetDepthRange(float& minimum, float& maximum) const
    {
        minimum = mDepthRangeMinimum;
        maximum = mDepthRangeMaximum;
    }
    void SetDepthRange(float minimum, float maximum)
    {
        mDepthRangeMinimum = minimum;
        mDepthRangeMaximum = maximum;
    }

    void SetCamera(const GETransformation& camera);
    void SetViewRectangle(const GERectangle& rectangle);
    void SetFieldOfView(float fieldOfView);
    void SetAspectRatio(float aspect);
    void SetFrontClippingDistance(float distance);
    void SetRearClippingDistance(float distance);

    // Camera point (x, y, z) -> (x xs, z ys, y Q + offset) with w = y.
    void ConvertCameraToProjected(const GE3DPoint& c, GE3DPoint& p, float& w) const;
    // The projected point divided by w (by 1 when w is 0).
    void ConvertCameraToNormalized(const GE3DPoint& c, GE3DPoint& n, float& w) const;
    void ConvertWorldToProjected(const GE3DPoint& world, GE3DPoint& p, float& w) const;
    void ConvertWorldToNormalized(const GE3DPoint& world, GE3DPoint& n, float& w) const;
    // n scaled by depth, then through the normalised-to-camera (world) matrix.
    void ConvertNormalizedToCamera(const GE3DPoint& n, float depth, GE3DPoint& c) const;
    void ConvertNormalizedToWorld(const GE3DPoint& n, float depth, GE3DPoint& world) const;
    // Pixel -> normalised x and y; z is left as it was.
    void ConvertPixelToNormalizedXY(const GE2DPoint& pixel, GE3DPoint& n) const;
    // (-1, -1) for a point with w exactly 0; points behind the camera come out
    // mirrored.
    void ConvertCameraToPixel(const GE3DPoint& c, GE2DPoint& pixel) const;
    void ConvertWorldToPixel(const GE3DPoint& world, GE2DPoint& pixel) const;

    // The eight world corners of the frustum over a pixel rectangle (each side
    // at least 2 pixels): near then far for top-left, top-right, bottom-left,
    // bottom-right; center is their mean.
    void GetFrustrumWorldPoints(const GERectangle& rectangle, std::vector<GE3DPoint>& points,
                                GE3DPoint& center) const;
    void GetFrustrumWorldPoints(std::vector<GE3DPoint>& points, GE3DPoint& center) const
    {
        GetFrustrumWorldPoints(mViewRectangle, points, center);
    }
    // The six planes near, far, top, bottom, left, right, normals inwards.
    void GetFrustrumWorldPlanes(const GERectangle& rectangle, std::vector<GE3DPlane>& planes,
                                GE3DPoint& center) const;
    void GetFrustrumWorldPlanes(std::vector<GE3DPlane>& planes, GE3DPoint& center) const
    {
        GetFrustrumWorldPlanes(mViewRectangle, planes, center);
    }
    // A point on each of those planes, in the same order: the near and far
    // centres, then the middles of the four sides halfway in depth.
    void GetFrustumWorldPlaneCenterPoints(const GERectangle& rectangle, std::vector<GE3DPoint>& points) const;
    void GetFrustumWorldPlaneCenterPoints(std::vector<GE3DPoint>& points) const
    {
        GetFrustumWorldPlaneCenterPoints(mViewRectangle, points);
    }

    // The matrices follow the camera, the projection values and the clipping
    // distances; a rear distance of exactly 0 leaves them as they are.
    void ComputeMatrices();
    void ComputePlanes();

private:
    void ComputeAll()
    {
        ComputeMatrices();
        ComputePlanes();
    }
    static GERectangle Widened(const GERectangle& rectangle);
    void PixelToWorld(float px, float py, float depth, float scale, GE3DPoint& out) const;

    GERectangle mViewRectangle;
    GE3DPlane mFrontPlane;
    GE3DPlane mRearPlane;
    GE3DPlane mLeftPlane;
    GE3DPlane mRightPlane;
    GE3DPlane mTopPlane;
    GE3DPlane mBottomPlane;
    GETransformation mCamera;
    GETransformation mCameraInverse;
    GETransformation mProjection;
    GETransformation mNormalizedToCamera;
    GETransformation mNormalizedToWorld;
    GEVector mCameraLookAtVector{0.0f, 1.0f, 0.0f};
    float mXScale = 0.0f;
    float mDepthScale = 0.0f;
    float mDepthOffset = 0.0f;
    float mAspectRatio = 1.0f;
    float mYScale = 1.0f;
    float mFieldOfView = kDefaultFieldOfView;
    float mTanHalfFieldOfView = 1.0f;
    float mFrontClippingDistance = 1.0f;
    float mHalfHeight = 0.0f;
    float mHalfWidth = 0.0f;
    float mRearClippingDistance = 10.0f;
    float mXCenter = 0.0f;
    float mYCenter = 0.0f;
    float mDepthRangeMinimum = 0.0f;
    float mDepthRangeMaximum = 1.0f;

    static constexpr float kDefaultFieldOfView = 1.5707964f;
};

// The view frustum of a viewport as six world planes moved outward by a
// margin; the terrain's visibility pass asks it for the height range of the
// frustum above a point.
class GEFrustumVolume {
public:
    void Define(const GEViewport& viewport, float value, float margin, bool flagA, bool flagB);

    // The lowest and highest heights (not below floor) at which the vertical
    // line through p meets a face of the volume; false when it meets fewer
    // than two faces or the range is empty. low is then lowered by the margin.
    bool GetHeightRange(const GE3DPoint& p, float floor, float& low, float& high) const;

    const std::vector<GE3DPlane>& GetPlanes() const { return mPlanes; }
    float GetMargin() const { return mMargin; }
    float GetValue() const { return mValue; }
    bool GetFlagA() const { return mFlagA; }
    bool GetFlagB() const { return mFlagB; }

private:
    std::vector<GE3DPlane> mPlanes;
    float mMargin = 0.0f;
    float mValue = 0.0f;
    bool mFlagA = false;
    bool mFlagB = false;
};
