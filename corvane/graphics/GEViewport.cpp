/*
 * Turns a view rectangle, camera, field of view and clipping distances into cached scales,
 * matrices and planes, and converts points between world, camera, normalised and pixel space. The
 * setters here store their input, refresh the values derived from it and then recompute; the
 * conversions only read the cache, so they are right only after a compute has run. The frustum
 * queries send rectangle corners back to the world through the same matrices. GEFrustumVolume
 * pushes the resulting planes outward and cuts a vertical line against them.
 */
#include "corvane/graphics/GEViewport.h"

#include <algorithm>

#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GETrig.h"

const GEVector GEViewport::sLocalLookAtVector(0.0f, 1.0f, 0.0f);

// Computes nothing: mXScale and mDepthScale stay 0 until a setter reaches ComputeMatrices.
GEViewport::GEViewport() = default;

GEViewport::GEViewport(const GERectangle& rectangle, const GETransformation& camera, float front, float rear,
                       float fieldOfView)
    : mViewRectangle(rectangle), mCamera(camera), mFieldOfView(fieldOfView), mFrontClippingDistance(front),
      mRearClippingDistance(rear)
{
    mCamera.Apply(sLocalLookAtVector, mCameraLookAtVector);
    // Unlike the placement by SetCamera alone, the inverse is derived here
    // too, so that a viewport built whole converts world points at once.
    mCamera.MakeTranspose(mCameraInverse);
    mTanHalfFieldOfView = UMTan(mFieldOfView * 0.5f);
    const float width = mViewRectangle.GetRight() - mViewRectangle.GetLeft();
    const float height = mViewRectangle.GetBottom() - mViewRectangle.GetTop();
    mHalfWidth = width / 2.0f;
    mHalfHeight = height / 2.0f;
    mXCenter = (mViewRectangle.GetRight() + mViewRectangle.GetLeft()) / 2.0f;
    mYCenter = (mViewRectangle.GetTop() + mViewRectangle.GetBottom()) / 2.0f;
    // A rectangle without height would divide by zero, so its ratio is taken as 1.
    mAspectRatio = mViewRectangle.GetBottom() == mViewRectangle.GetTop() ? 1.0f : width / height;
    // The field of view is horizontal, and the aspect ratio adapts it to the vertical. For 640 x
    // 480 and a right angle, the tangent is 1, mXScale 1 and mYScale 1.333.
    mYScale = mAspectRatio / mTanHalfFieldOfView;
    mDepthRangeMinimum = 0.0f;
    mDepthRangeMaximum = 1.0f;
    ComputeAll();
}

void GEViewport::SetCamera(const GETransformation& camera)
{
    mCamera = camera;
    mCamera.Apply(sLocalLookAtVector, mCameraLookAtVector);
    mCamera.MakeTranspose(mCameraInverse);
    // mNormalizedToWorld contains the camera, so it must be rebuilt. The clipping planes lie in
    // camera space and do not change.
    ComputeMatrices();
}

void GEViewport::SetViewRectangle(const GERectangle& rectangle)
{
    // An equal rectangle leaves everything alone, including a ratio given to SetAspectRatio; a
    // different one replaces that ratio with its own.
    if (rectangle == mViewRectangle) return;
    mViewRectangle = rectangle;
    const float width = rectangle.GetRight() - rectangle.GetLeft();
    const float height = rectangle.GetBottom() - rectangle.GetTop();
    mHalfWidth = width / 2.0f;
    mHalfHeight = height / 2.0f;
    mXCenter = (rectangle.GetRight() + rectangle.GetLeft()) / 2.0f;
    mYCenter = (rectangle.GetTop() + rectangle.GetBottom()) / 2.0f;
    mAspectRatio = rectangle.GetBottom() == rectangle.GetTop() ? 1.0f : width / height;
    mYScale = mAspectRatio / mTanHalfFieldOfView;
    ComputeAll();
}

void GEViewport::SetFieldOfView(float fieldOfView)
{
    if (fieldOfView == mFieldOfView) return;
    mFieldOfView = fieldOfView;
    mTanHalfFieldOfView = UMTan(fieldOfView * 0.5f);
    mYScale = mAspectRatio / mTanHalfFieldOfView;
    ComputeAll();
}

void GEViewport::SetAspectRatio(float aspect)
{
    if (aspect == mAspectRatio) return;
    mAspectRatio = aspect;
    mYScale = mAspectRatio / mTanHalfFieldOfView;
    ComputeAll();
}

void GEViewport::SetFrontClippingDistance(float distance)
{
    // Keeps rear beyond front, since ComputeMatrices divides by their difference. With rear at 10,
    // a front of 12 moves rear to 13.
    if (distance >= mRearClippingDistance) mRearClippingDistance = distance + 1.0f;
    mFrontClippingDistance = distance;
    ComputeAll();
}

void GEViewport::SetRearClippingDistance(float distance)
{
    // The same rule from the other side: with front at 1, a rear of 0.8 moves front to 0.4.
    // Halving keeps front below rear only for a positive distance.
    if (distance <= mFrontClippingDistance) mFrontClippingDistance = distance * 0.5f;
    mRearClippingDistance = distance;
    ComputeAll();
}

void GEViewport::ComputeMatrices()
{
    // b below divides by rear. On this return the scales also keep their earlier values.
    if (mRearClippingDistance == 0.0f) return;
    const float front = mFrontClippingDistance;
    const float rear = mRearClippingDistance;
    mXScale = 1.0f / UMTan(mFieldOfView * 0.5f);
    // Chosen so that depth divided by w runs from 0 at front to 1 at rear. For 1 and 10 the scale
    // is 1.111 and the offset -1.111: depth 1 gives 0 / 1, depth 10 gives 10 / 10.
    mDepthScale = rear / (rear - front);
    mDepthOffset = -mDepthScale * front;

    float* p = mProjection.GetData();
    for (int k = 0; k < 16; ++k) p[k] = 0.0f;
    p[0] = mXScale;
    p[5] = mYScale;
    p[10] = mDepthScale;
    // Copies the third component into w, for row vectors. This matrix takes depth as its third
    // component, while camera space has it in y, so ConvertCameraToProjected swaps y and z itself.
    p[11] = 1.0f;
    p[14] = mDepthOffset;

    // Columns 0 to 2 only; the fourth column keeps (0, 0, 0, 1).
    float* n = mNormalizedToCamera.GetData();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) n[4 * r + c] = 0.0f;
    }
    // b is the inverse of mDepthScale. Entries 6 and 9 swap the axes back, normalised y to camera
    // z and normalised z to camera y, and n[13] undoes mDepthOffset. With 1 and 10, b is 0.9 and
    // n[13] is 1, so a scaled z of 10 returns to depth 10.
    const float b = (rear - front) / rear;
    n[0] = 1.0f / mXScale;
    n[6] = 1.0f / mYScale;
    n[9] = b;
    n[13] = b * mDepthScale * front;

    // Needs mNormalizedToCamera finished, as it joins that matrix with the camera placement.
    mCamera.MultiplyFully(mNormalizedToCamera, mNormalizedToWorld);
}

void GEViewport::ComputePlanes()
{
    const float h = mFieldOfView / 2.0f;
    mFrontPlane.Define(GE3DPoint(0.0f, mFrontClippingDistance, 0.0f), GEVector(0.0f, 1.0f, 0.0f));
    mRearPlane.Define(GE3DPoint(0.0f, mRearClippingDistance, 0.0f), GEVector(0.0f, -1.0f, 0.0f));

    const GE3DPoint origin(0.0f, 0.0f, 0.0f);
    // The side planes pass through the camera, with normals pointing inwards. At a half angle of
    // 45 degrees this is (0.707, 0.707, 0), at right angles to the left edge (-1, 1, 0); the right
    // plane mirrors x.
    GEVector left(GETableCos(h), GETableSin(h), 0.0f);
    left.Normalize();
    mLeftPlane.Define(origin, left);
    mRightPlane.Define(origin, GEVector(-left.GetX(), left.GetY(), 0.0f));

    // The vertical half angle that matches mYScale: a tangent of 1 and a ratio of 1.333 give
    // arctan 0.75, about 36.9 degrees. A rectangle at most 2 pixels wide uses the horizontal angle
    // instead.
    const float v = mHalfWidth > 1.0f ? UMArcTan(mTanHalfFieldOfView / mAspectRatio) : h;
    GEVector bottom(0.0f, GETableSin(v), GETableCos(v));
    bottom.Normalize();
    mBottomPlane.Define(origin, bottom);
    mTopPlane.Define(origin, GEVector(0.0f, bottom.GetY(), -bottom.GetZ()));
}

void GEViewport::ConvertCameraToProjected(const GE3DPoint& c, GE3DPoint& p, float& w) const
{
    p.SetXYZ(c.GetX() * mXScale, c.GetZ() * mYScale, c.GetY() * mDepthScale + mDepthOffset);
    w = c.GetY();
}

void GEViewport::ConvertCameraToNormalized(const GE3DPoint& c, GE3DPoint& n, float& w) const
{
    GE3DPoint p;
    ConvertCameraToProjected(c, p, w);
    const float k = w == 0.0f ? 1.0f : 1.0f / w;
    n.SetXYZ(p.GetX() * k, p.GetY() * k, p.GetZ() * k);
}

void GEViewport::ConvertWorldToProjected(const GE3DPoint& world, GE3DPoint& p, float& w) const
{
    GE3DPoint c;
    mCameraInverse.Apply(world, c);
    ConvertCameraToProjected(c, p, w);
}

void GEViewport::ConvertWorldToNormalized(const GE3DPoint& world, GE3DPoint& n, float& w) const
{
    GE3DPoint c;
    mCameraInverse.Apply(world, c);
    ConvertCameraToNormalized(c, n, w);
}

void GEViewport::ConvertNormalizedToCamera(const GE3DPoint& n, float depth, GE3DPoint& c) const
{
    // Multiplying by depth undoes the division by w, so depth must be the camera y that belongs to
    // n's z. Any other pairing gives a different point.
    mNormalizedToCamera.Apply(GE3DPoint(n.GetX() * depth, n.GetY() * depth, n.GetZ() * depth), c);
}

void GEViewport::ConvertNormalizedToWorld(const GE3DPoint& n, float depth, GE3DPoint& world) const
{
    mNormalizedToWorld.Apply(GE3DPoint(n.GetX() * depth, n.GetY() * depth, n.GetZ() * depth), world);
}

void GEViewport::ConvertPixelToNormalizedXY(const GE2DPoint& pixel, GE3DPoint& n) const
{
    n.SetX((pixel.GetX() - mXCenter) / mHalfWidth);
    // Pixel y grows downwards and normalised y upwards, hence the reversed difference. In a 640 x
    // 480 rectangle at the origin, pixel (480, 0) becomes (0.5, 1). Both half sizes must be
    // nonzero.
    n.SetY((mYCenter - pixel.GetY()) / mHalfHeight);
}

void GEViewport::ConvertCameraToPixel(const GE3DPoint& c, GE2DPoint& pixel) const
{
    GE3DPoint p;
    float w = 0.0f;
    ConvertCameraToProjected(c, p, w);
    if (w == 0.0f) {
        pixel.SetX(-1.0f);
        pixel.SetY(-1.0f);
        return;
    }
    pixel.SetX(p.GetX() * mHalfWidth / w + mXCenter);
    pixel.SetY(mYCenter - p.GetY() * mHalfHeight / w);
}

void GEViewport::ConvertWorldToPixel(const GE3DPoint& world, GE2DPoint& pixel) const
{
    GE3DPoint c;
    mCameraInverse.Apply(world, c);
    ConvertCameraToPixel(c, pixel);
}

GERectangle GEViewport::Widened(const GERectangle& rectangle)
{
    GERectangle r = rectangle;
    // Left and top stay fixed while right and bottom move. This also catches reversed sides, and
    // it keeps the corners apart so that three of them can define a plane.
    if (r.GetRight() - r.GetLeft() <= 2.0f) r.SetRight(r.GetLeft() + 2.0f);
    if (r.GetBottom() - r.GetTop() <= 2.0f) r.SetBottom(r.GetTop() + 2.0f);
    return r;
}

void GEViewport::PixelToWorld(float px, float py, float depth, float scale, GE3DPoint& out) const
{
    GE3DPoint n;
    ConvertPixelToNormalizedXY(GE2DPoint(px, py), n);
    // depth is the normalised z and scale the camera depth it stands for; callers must pass a
    // matching pair, such as 0 with front or 1 with rear.
    n.SetZ(depth);
    ConvertNormalizedToWorld(n, scale, out);
}

void GEViewport::GetFrustrumWorldPoints(const GERectangle& rectangle, std::vector<GE3DPoint>& points,
                                        GE3DPoint& center) const
{
    const GERectangle r = Widened(rectangle);
    points.clear();
    points.reserve(8);
    const float corners[4][2] = {{r.GetLeft(), r.GetTop()},
                                 {r.GetRight(), r.GetTop()},
                                 {r.GetLeft(), r.GetBottom()},
                                 {r.GetRight(), r.GetBottom()}};
    for (const auto& corner : corners) {
        GE3DPoint p;
        // Each corner adds its near point and then its far one, so even indices are near and odd
        // ones far. GetFrustrumWorldPlanes relies on this order.
        PixelToWorld(corner[0], corner[1], 0.0f, mFrontClippingDistance, p);
        points.push_back(p);
        PixelToWorld(corner[0], corner[1], 1.0f, mRearClippingDistance, p);
        points.push_back(p);
    }
    GE3DPoint sum;
    for (const GE3DPoint& p : points) sum += p;
    center.SetXYZ(sum.GetX() * 0.125f, sum.GetY() * 0.125f, sum.GetZ() * 0.125f);
}

void GEViewport::GetFrustrumWorldPlanes(const GERectangle& rectangle, std::vector<GE3DPlane>& planes,
                                        GE3DPoint& center) const
{
    std::vector<GE3DPoint> p;
    GetFrustrumWorldPoints(rectangle, p, center);
    planes.resize(6);
    // The order of the three points decides which way a normal faces, so swapping two would turn
    // that plane round and reverse its inside test.
    planes[0].Define(p[4], p[2], p[0]);
    planes[1].Define(p[1], p[3], p[5]);
    planes[2].Define(p[0], p[2], p[3]);
    planes[3].Define(p[4], p[5], p[7]);
    planes[4].Define(p[0], p[1], p[4]);
    planes[5].Define(p[6], p[7], p[2]);
}

void GEViewport::GetFrustumWorldPlaneCenterPoints(const GERectangle& rectangle,
                                                  std::vector<GE3DPoint>& points) const
{
    const GERectangle r = Widened(rectangle);
    const float mx = r.GetLeft() + (r.GetRight() - r.GetLeft()) / 2.0f;
    const float my = r.GetTop() + (r.GetBottom() - r.GetTop()) / 2.0f;
    const float m = mFrontClippingDistance / 2.0f + mRearClippingDistance / 2.0f;
    points.clear();
    points.reserve(6);
    GE3DPoint p;
    PixelToWorld(mx, my, 0.0f, mFrontClippingDistance, p);
    points.push_back(p);
    PixelToWorld(mx, my, 1.0f, mRearClippingDistance, p);
    points.push_back(p);
    // The four side points lie on the rays through the middles of the
    // rectangle's sides, at the camera depth m halfway between the clipping
    // distances, so each lies on its side plane: with the scale m they need
    // the normalised depth of that camera depth, not one half (which would
    // put them short of m and outside the frustum).
    const float middle = (mDepthScale * m + mDepthOffset) / m;
    PixelToWorld(mx, r.GetTop(), middle, m, p);
    points.push_back(p);
    PixelToWorld(mx, r.GetBottom(), middle, m, p);
    points.push_back(p);
    PixelToWorld(r.GetLeft(), my, middle, m, p);
    points.push_back(p);
    PixelToWorld(r.GetRight(), my, middle, m, p);
    points.push_back(p);
}

void GEFrustumVolume::Define(const GEViewport& viewport, float value, float margin, bool flagA, bool flagB)
{
    GE3DPoint center;
    // Uses the whole view rectangle and replaces earlier planes, so the volume does not follow
    // later viewport changes until defined again.
    viewport.GetFrustrumWorldPlanes(mPlanes, center);
    mMargin = margin;
    mValue = value;
    mFlagA = flagA;
    mFlagB = flagB;
    for (GE3DPlane& plane : mPlanes) {
        GEVector shift;
        plane.GetNormal().Scale(margin, shift);
        GE3DPoint moved;
        // The normals point inwards, so subtracting the scaled normal moves the plane outwards for
        // a positive margin.
        plane.GetPoint().Subtract(shift, moved);
        plane.Define(moved, plane.GetNormal());
    }
}

bool GEFrustumVolume::GetHeightRange(const GE3DPoint& p, float floor, float& low, float& high) const
{
    float lo = 3.4028235e38f;
    float hi = -3.4028235e38f;
    int counted = 0;
    for (std::size_t i = 0; i < mPlanes.size(); ++i) {
        // Where the vertical line through p meets the plane (none when the
        // plane is within 0.0001 of vertical), the line's arithmetic inlined.
        const GEVector& n = mPlanes[i].GetNormal();
        const float den = n.GetZ();
        if (den >= -0.0001f && den <= 0.0001f) continue;
        const GE3DPoint& o = mPlanes[i].GetPoint();
        // Solves for the height t above p at which the line reaches the plane. With p at the
        // origin, a plane point (0, 0, 5) and normal (0, 0, -1), t is -5 / -1 = 5.
        const float t = ((o.GetX() - p.GetX()) * n.GetX() + (o.GetY() - p.GetY()) * n.GetY() +
                         (o.GetZ() - p.GetZ()) * n.GetZ()) /
                        den;
        const GE3DPoint q(p.GetX(), p.GetY(), p.GetZ() + t);
        bool outside = false;
        for (std::size_t j = 0; j < mPlanes.size() && !outside; ++j) {
            // Only a hit inside all the other planes lies on a face of the volume. Plane i is
            // skipped because q lies on it, and rounding could put q just below.
            if (j != i && mPlanes[j].IsPointBelowPlane(q)) outside = true;
        }
        if (outside) continue;
        ++counted;
        const float z = q.GetZ();
        // Hits under the floor are raised to it. With floor 0, heights -5 and 8 give 0 to 8, while
        // -5 and -2 both become 0 and the range counts as empty.
        lo = std::max(floor, std::min(lo, z));
        hi = std::max(floor, std::max(hi, z));
    }
    // Both outputs are written even when the result is false; without a hit they hold the reversed
    // seeds, so callers must test the result first.
    low = lo;
    high = hi;
    if (counted < 2 || lo == hi) return false;
    // The margin comes off after the clamp, so low can end below floor: 0 with a margin of 2 gives
    // -2.
    low = lo - mMargin;
    return true;
}
