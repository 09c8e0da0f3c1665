#pragma once
// A point in space, single precision; z is the up axis.

#include <vector>

#include "corvane/file/FSCheckedFloat.h"
#include "corvane/graphics/GE2DPoint.h"

class FSFile;
class GETransformation;
class GEVector;

class GE3DPoint {
public:
    GE3DPoint() = default;
    GE3DPoint(float x, float y, float z) : mX(x), mY(y), mZ(z) {}
    GE3DPoint(const GE3DPoint&) = default;
    explicit GE3DPoint(const GETransformation& t);
    explicit GE3DPoint(const GEVector& v);
    GE3DPoint& operator=(const GE3DPoint&) = default;

    float GetX() const { return mX; }
    float GetY() const { return mY; }
    float GetZ() const { return mZ; }
    void SetX(float x) { mX = x; }
    void SetY(float y) { mY = y; }
    void SetZ(float z) { mZ = z; }
    void SetXYZ(float x, float y, float z)
    {
        mX = x;
        mY = y;
        mZ = z;
    }
    void Clear() { mX = mY = mZ = 0.0f; }
    GE2DPoint Get2DPoint() const { return GE2DPoint(mX, mY); }

    GE3DPoint& operator+=(const GE3DPoint& p)
    {
        mX += p.mX;
        mY += p.mY;
        mZ += p.mZ;
        return *this;
    }
    GE3DPoint& operator-=(const GE3DPoint& p)
    {
        mX -= p.mX;
        mY -= p.mY;
        mZ -= p.mZ;
        return *this;
    }
    GE3DPoint& operator+=(const GEVector& v);
    GE3DPoint& operator-=(const GEVector& v);

    void Add(const GEVector& v, GE3DPoint& out) const;
    void Subtract(const GEVector& v, GE3DPoint& out) const;
    // out = p - this.
    void ComputeVectorTo(const GE3DPoint& p, GEVector& out) const;

    bool operator==(const GE3DPoint& p) const { return mX == p.mX && mY == p.mY && mZ == p.mZ; }
    bool operator!=(const GE3DPoint& p) const { return !(*this == p); }
    // Compares x and y only.
    bool operator==(const GE2DPoint& p) const { return mX == p.GetX() && mY == p.GetY(); }
    // Compares with the transformation's position.
    bool operator==(const GETransformation& t) const;

    // Strict order on (y, x, z): y decides first.
    bool operator<(const GE3DPoint& p) const
    {
        if (mY != p.mY) return mY < p.mY;
        if (mX != p.mX) return mX < p.mX;
        return mZ < p.mZ;
    }
    bool operator>(const GE3DPoint& p) const { return p < *this; }

    float DistanceTo(const GE3DPoint& p) const;
    float DistanceToSquared(const GE3DPoint& p) const
    {
        const float dx = mX - p.mX;
        const float dy = mY - p.mY;
        const float dz = mZ - p.mZ;
        return dx * dx + dy * dy + dz * dz;
    }

    // this = a * wb + b * wa: the first weight belongs to the second point.
    void Interpolate(const GE3DPoint& a, const GE3DPoint& b, float wa, float wb)
    {
        mX = a.mX * wb + b.mX * wa;
        mY = a.mY * wb + b.mY * wa;
        mZ = a.mZ * wb + b.mZ * wa;
    }

    // Distance from this point to the segment from a to b.
    float ComputeClosestDistanceToLine(const GE3DPoint& a, const GE3DPoint& b) const;

    void InterpolateTo(const GE3DPoint& to, float step, std::vector<GE3DPoint>& out) const;

    // The saved form, bit for bit (any float, as the point held it).
    long Load(FSFile& file);
    // A point from outside that must be finite on every axis and within the
    // range: one that is not is refused (kfsFloatOutOfRange) and cleared.
    long Load(FSFile& file, FSFloatRange range);
    long Save(FSFile& file) const;
    // The two numbers are a chunk version pair that the point does not need.
    long Load(unsigned long, unsigned long, FSFile& file) { return Load(file); }
    long Save(unsigned long, unsigned long, FSFile& file) const { return Save(file); }

private:
    float mX = 0.0f;
    float mY = 0.0f;
    float mZ = 0.0f;
};
