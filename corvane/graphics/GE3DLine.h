#pragma once
// A parametric line: the point at parameter t is point + t * direction. The
// direction's length is the unit of the parameter; it is never normalised
// implicitly.

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"

class FSFile;
class GE3DPlane;

class GE3DLine {
public:
    GE3DLine() : mDirection(1.0f, 0.0f, 0.0f) {}
    GE3DLine(const GE3DPoint& a, const GE3DPoint& b) { Define(a, b); }
    GE3DLine(const GE3DPoint& point, const GEVector& direction) : mPoint(point), mDirection(direction) {}
    GE3DLine(const GE3DLine&) = default;
    GE3DLine& operator=(const GE3DLine&) = default;

    // Point a, direction b - a.
    void Define(const GE3DPoint& a, const GE3DPoint& b)
    {
        mPoint = a;
        ComputeDirection(b);
    }
    void Define(const GE3DPoint& point, const GEVector& direction)
    {
        mPoint = point;
        mDirection = direction;
    }
    void SetDirection(const GEVector& direction) { mDirection = direction; }
    GEVector& GetDirection() { return mDirection; }
    const GEVector& GetDirection() const { return mDirection; }
    GE3DPoint& GetPoint() { return mPoint; }
    const GE3DPoint& GetPoint() const { return mPoint; }

    void GetPointAt(float t, GE3DPoint& out) const
    {
        out.SetXYZ(mPoint.GetX() + t * mDirection.GetX(), mPoint.GetY() + t * mDirection.GetY(),
                   mPoint.GetZ() + t * mDirection.GetZ());
    }

    // The parameter at which the line has the given coordinate; false, t
    // unchanged, when the direction has exactly 0 on that axis. The forms
    // with a point also give the point, the solved coordinate set exactly.
    bool SolveForX(float x, float& t) const;
    bool SolveForY(float y, float& t) const;
    bool SolveForZ(float z, float& t) const;
    bool SolveForX(float x, float& t, GE3DPoint& out) const;
    bool SolveForY(float y, float& t, GE3DPoint& out) const;
    bool SolveForZ(float z, float& t, GE3DPoint& out) const;

    // Sphere: the crossing nearest to the start in either direction.
    bool Intersects(const GE3DPoint& center, float radius, float& t) const;
    // Two lines in space: true when their closest approach, solved in the
    // best-conditioned coordinate pair, is within 0.05 in the third.
    bool Intersects(const GE3DLine& other, float& tThis, float& tOther) const;
    // The same in the x-y projection, with no tolerance.
    bool IntersectsIn2D(const GE3DLine& other, float& tThis, float& tOther) const;
    // Plane: false when the line is parallel within 0.0001.
    bool Intersects(const GE3DPlane& plane, float& t) const;

    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    void ComputeDirection(const GE3DPoint& p)
    {
        mDirection.SetXYZ(p.GetX() - mPoint.GetX(), p.GetY() - mPoint.GetY(), p.GetZ() - mPoint.GetZ());
    }

    GE3DPoint mPoint;
    GEVector mDirection;
};
