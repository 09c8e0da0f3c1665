#pragma once
// An axis-aligned box in space. The corners are kept ordered per axis and
// the extents current: width along x, depth along y, height along z (up).

#include "corvane/graphics/GE3DPoint.h"

class FSFile;
class GE3DLine;
class GE3DPlane;
class GETransformation;

class GEBoundingBox {
public:
    GEBoundingBox() : mTopRightBack(1.0f, 1.0f, 1.0f) { Order(); }
    GEBoundingBox(const GE3DPoint& a, const GE3DPoint& b) { Define(a, b); }
    GEBoundingBox(const GEBoundingBox& b) : mBottomLeftFront(b.mBottomLeftFront), mTopRightBack(b.mTopRightBack)
    {
        Order();
    }
    GEBoundingBox& operator=(const GEBoundingBox& b)
    {
        mBottomLeftFront = b.mBottomLeftFront;
        mTopRightBack = b.mTopRightBack;
        Order();
        return *this;
    }

    void Define(const GE3DPoint& a, const GE3DPoint& b)
    {
        mBottomLeftFront = a;
        mTopRightBack = b;
        Order();
    }
    void SetBottomLeftFront(const GE3DPoint& p)
    {
        mBottomLeftFront = p;
        Order();
    }
    void SetTopRightBack(const GE3DPoint& p)
    {
        mTopRightBack = p;
        Order();
    }
    const GE3DPoint& GetBottomLeftFront() const { return mBottomLeftFront; }
    const GE3DPoint& GetTopRightBack() const { return mTopRightBack; }
    float GetWidth() const { return mWidth; }
    float GetHeight() const { return mHeight; }
    float GetDepth() const { return mDepth; }
    void GetCenterPoint(GE3DPoint& out) const;

    // Inside or within 1e-5 of the box.
    bool Contains(const GE3DPoint& p) const;
    // Touching boxes intersect.
    bool Intersects(const GEBoundingBox& b) const;
    // The smallest and largest parameters at which the line meets a face;
    // false, both unchanged, when it meets none.
    bool Intersects(const GE3DLine& line, float& tNear, float& tFar) const;
    // The box around the eight transformed corners.
    void Transform(const GETransformation& m, GEBoundingBox& out) const;

    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    void Order();
    bool LineToPlaneIntersection(const GE3DLine& line, const GE3DPlane& plane, float& t) const;
    static void TransformPoint(const GETransformation& m, const GE3DPoint& p, bool first, GE3DPoint& lo,
                               GE3DPoint& hi);

    GE3DPoint mBottomLeftFront;
    GE3DPoint mTopRightBack;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    float mDepth = 0.0f;
};
