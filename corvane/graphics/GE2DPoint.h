#pragma once
// A point in the plane, single precision.

#include <vector>

class FSFile;

class GE2DPoint {
public:
    GE2DPoint() = default;
    GE2DPoint(long x, long y) : mX(static_cast<float>(x)), mY(static_cast<float>(y)) {}
    GE2DPoint(int x, int y) : mX(static_cast<float>(x)), mY(static_cast<float>(y)) {}
    GE2DPoint(float x, float y) : mX(x), mY(y) {}
    GE2DPoint(const GE2DPoint&) = default;
    GE2DPoint& operator=(const GE2DPoint&) = default;

    float GetX() const { return mX; }
    float GetY() const { return mY; }
    void SetX(float x) { mX = x; }
    void SetY(float y) { mY = y; }
    void SetX(long x) { mX = static_cast<float>(x); }
    void SetX(int x) { mX = static_cast<float>(x); }
    void SetY(long y) { mY = static_cast<float>(y); }
    void SetY(int y) { mY = static_cast<float>(y); }
    void Clear() { mX = mY = 0.0f; }

    bool operator==(const GE2DPoint& p) const { return mX == p.mX && mY == p.mY; }
    bool operator!=(const GE2DPoint& p) const { return !(*this == p); }
    GE2DPoint& operator+=(const GE2DPoint& p)
    {
        mX += p.mX;
        mY += p.mY;
        return *this;
    }
    GE2DPoint& operator-=(const GE2DPoint& p)
    {
        mX -= p.mX;
        mY -= p.mY;
        return *this;
    }

    float DistanceTo(const GE2DPoint& p) const;
    float DistanceToSquared(const GE2DPoint& p) const
    {
        const float dx = mX - p.mX;
        const float dy = mY - p.mY;
        return dx * dx + dy * dy;
    }

    // The z component of (a - b) x (b - this): its sign tells the side of the
    // line through b and a on which this point lies, 0 when collinear.
    float GetDirection(const GE2DPoint& a, const GE2DPoint& b) const
    {
        return (b.mY - mY) * (a.mX - b.mX) - (a.mY - b.mY) * (b.mX - mX);
    }

    // Turns the point about center by angle radians (counter-clockwise, y up).
    void RotatePoint(float angle, const GE2DPoint& center);
    void RotatePoint(float angle, const GE2DPoint& center, GE2DPoint& out) const;

    // The points from this one towards `to`, the line's parameter advancing by
    // step along a direction of length step; `to` always ends the list.
    void InterpolateTo(const GE2DPoint& to, float step, std::vector<GE2DPoint>& out) const;

    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    float mX = 0.0f;
    float mY = 0.0f;
};
