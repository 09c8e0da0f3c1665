#pragma once
// An infinite plane through a point with a normal. The normal is kept unit
// length only by the three-point Define.

#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEVector.h"

class FSFile;
class GE3DLine;

class GE3DPlane {
public:
    GE3DPlane() : mNormal(0.0f, 0.0f, 1.0f) {}
    GE3DPlane(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& c) { Define(a, b, c); }
    GE3DPlane(const GE3DPoint& point, const GEVector& normal) : mPoint(point), mNormal(normal) {}
    GE3DPlane(const GE3DPlane&) = default;
    GE3DPlane& operator=(const GE3DPlane&) = default;

    // Point a; normal (b - c) x (a - b), normalised (zero for points closer to
    // collinear than the normalisation threshold).
    void Define(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& c);
    void Define(const GE3DPoint& point, const GEVector& normal)
    {
        mPoint = point;
        mNormal = normal;
    }

    GEVector& GetNormal() { return mNormal; }
    const GEVector& GetNormal() const { return mNormal; }
    GE3DPoint& GetPoint() { return mPoint; }
    const GE3DPoint& GetPoint() const { return mPoint; }

    // Moves the plane.
    GE3DPlane& operator+=(const GE3DPoint& p)
    {
        mPoint += p;
        return *this;
    }
    // Adds to the normal, without normalising again.
    GE3DPlane& operator+=(const GEVector& v)
    {
        mNormal += v;
        return *this;
    }

    // (p - point) . normal, the unnormalised signed distance.
    float GetSignedDistance(const GE3DPoint& p) const
    {
        return (p.GetX() - mPoint.GetX()) * mNormal.GetX() + (p.GetY() - mPoint.GetY()) * mNormal.GetY() +
               (p.GetZ() - mPoint.GetZ()) * mNormal.GetZ();
    }
    bool IsPointAbovePlane(const GE3DPoint& p) const { return GetSignedDistance(p) > 0.0f; }
    bool IsPointBelowPlane(const GE3DPoint& p) const { return GetSignedDistance(p) < 0.0f; }
    bool IsPointOnOrAbovePlane(const GE3DPoint& p) const { return GetSignedDistance(p) >= 0.0f; }
    bool IsPointOnOrBelowPlane(const GE3DPoint& p) const { return GetSignedDistance(p) <= 0.0f; }
    // The direction from the plane's point to p, normalised, is within 1e-6
    // of perpendicular to the normal (or p is within 0.0001 of the point).
    bool IsPointOnPlane(const GE3DPoint& p) const;

    // The line in which the two planes meet; false for planes within 1e-10
    // of parallel.
    bool Intersects(const GE3DPlane& other, GE3DLine& out) const;

    // Keeps the part of the closed ring `in` on or above the plane; returns
    // the number of points written to out.
    unsigned long ClipVertices(const std::vector<GE3DPoint>& in, std::vector<GE3DPoint>& out) const;

    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    GE3DPoint mPoint;
    GEVector mNormal;
};
