/*
 * Solves for the parameter t at which a line reaches a coordinate, a sphere, another line or a
 * plane. Results are parameters, not distances: they count in lengths of the direction, and
 * GetPointAt turns them back into points. Negative values are valid and lie behind the start
 * point. The forms that also give a point first call the plain solver of the same axis.
 */
#include "corvane/graphics/GE3DLine.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DPlane.h"

bool GE3DLine::SolveForX(float x, float& t) const
{
    // Only an exact 0 is refused, so a tiny component still divides and can give a huge t.
    if (mDirection.GetX() == 0.0f) return false;
    t = (x - mPoint.GetX()) / mDirection.GetX();
    return true;
}

bool GE3DLine::SolveForY(float y, float& t) const
{
    if (mDirection.GetY() == 0.0f) return false;
    t = (y - mPoint.GetY()) / mDirection.GetY();
    return true;
}

bool GE3DLine::SolveForZ(float z, float& t) const
{
    if (mDirection.GetZ() == 0.0f) return false;
    t = (z - mPoint.GetZ()) / mDirection.GetZ();
    return true;
}

bool GE3DLine::SolveForX(float x, float& t, GE3DPoint& out) const
{
    if (!SolveForX(x, t)) return false;
    out.SetXYZ(x, mPoint.GetY() + t * mDirection.GetY(), mPoint.GetZ() + t * mDirection.GetZ());
    return true;
}

bool GE3DLine::SolveForY(float y, float& t, GE3DPoint& out) const
{
    if (!SolveForY(y, t)) return false;
    out.SetXYZ(mPoint.GetX() + t * mDirection.GetX(), y, mPoint.GetZ() + t * mDirection.GetZ());
    return true;
}

bool GE3DLine::SolveForZ(float z, float& t, GE3DPoint& out) const
{
    if (!SolveForZ(z, t)) return false;
    out.SetXYZ(mPoint.GetX() + t * mDirection.GetX(), mPoint.GetY() + t * mDirection.GetY(), z);
    return true;
}

bool GE3DLine::Intersects(const GE3DPoint& center, float radius, float& t) const
{
    // Solves a*t^2 + b*t + cc = 0, the condition that the point at t is radius away from center.
    // Start (0, 0, 0), direction (1, 0, 0), center (5, 0, 0) and radius 2 give a = 1, b = -10, cc
    // = 21 and disc = 16, so the roots are 7 and 3 and t becomes 3.
    const GEVector p(mPoint);
    const GEVector c(center);
    const float a = mDirection.GetMagnitudeSquared();
    GEVector w;
    p.Subtract(c, w);
    const float b = 2.0f * mDirection.DotProduct(w);
    const float cc = p.GetMagnitudeSquared() + c.GetMagnitudeSquared() - 2.0f * c.DotProduct(p) - radius * radius;
    const float disc = b * b - 4.0f * a * cc;
    if (disc < 0.0f) return false;
    if (disc == 0.0f) {
        t = -b / (2.0f * a);
        return true;
    }
    const float s = std::sqrt(disc);
    const float t1 = (s - b) / (2.0f * a);
    const float t2 = (-b - s) / (2.0f * a);
    // Nearest means smallest in size, whatever the sign. On a tie, as when the start is the
    // center, the negative root t2 is taken.
    t = std::fabs(t1) < std::fabs(t2) ? t1 : t2;
    return true;
}

bool GE3DLine::Intersects(const GE3DLine& other, float& tThis, float& tOther) const
{
    const GEVector& a = mDirection;
    const GEVector& b = other.mDirection;
    const float ddx = mPoint.GetX() - other.mPoint.GetX();
    const float ddy = mPoint.GetY() - other.mPoint.GetY();
    const float ddz = mPoint.GetZ() - other.mPoint.GetZ();
    const float dxy = a.GetX() * b.GetY() - a.GetY() * b.GetX();
    const float dxz = a.GetX() * b.GetZ() - a.GetZ() * b.GetX();
    const float dyz = a.GetY() * b.GetZ() - a.GetZ() * b.GetY();
    const auto small = [](float v) { return std::fabs(v) <= 0.0001f; };

    float thisT, otherT, difference;
    // Solves both parameters in one coordinate pair and then compares the third coordinate. The
    // pairs are tried in the order xy, yz, xz, and the first that is not near parallel and whose
    // start points differ decides. Starts (0, 0, 0) and (2, -1, 0) with directions (1, 0, 0) and
    // (0, 1, 0) give dxy = 1, thisT = 2 and otherT = 1, both at (2, 0, 0).
    if (std::fabs(dxy) > 0.0001f && !(small(ddx) && small(ddy))) {
        thisT = (b.GetX() * ddy - b.GetY() * ddx) / dxy;
        otherT = (a.GetX() * ddy - a.GetY() * ddx) / dxy;
        difference = (mPoint.GetZ() + thisT * a.GetZ()) - (other.mPoint.GetZ() + otherT * b.GetZ());
    } else if (std::fabs(dyz) > 0.0001f && !(small(ddy) && small(ddz))) {
        thisT = (b.GetY() * ddz - b.GetZ() * ddy) / dyz;
        otherT = (a.GetY() * ddz - a.GetZ() * ddy) / dyz;
        difference = (mPoint.GetX() + thisT * a.GetX()) - (other.mPoint.GetX() + otherT * b.GetX());
    } else if (std::fabs(dxz) > 0.0001f && !(small(ddx) && small(ddz))) {
        thisT = (b.GetX() * ddz - b.GetZ() * ddx) / dxz;
        otherT = (a.GetX() * ddz - a.GetZ() * ddx) / dxz;
        difference = (mPoint.GetY() + thisT * a.GetY()) - (other.mPoint.GetY() + otherT * b.GetY());
    } else {
        return false;
    }
    // Written before the tolerance test, so lines that miss each other still change both outputs.
    tThis = thisT;
    tOther = otherT;
    return difference > -0.05f && difference < 0.05f;
}

bool GE3DLine::IntersectsIn2D(const GE3DLine& other, float& tThis, float& tOther) const
{
    const GEVector& a = mDirection;
    const GEVector& b = other.mDirection;
    const float dxy = a.GetX() * b.GetY() - a.GetY() * b.GetX();
    if (dxy == 0.0f) return false;
    const float ddx = mPoint.GetX() - other.mPoint.GetX();
    const float ddy = mPoint.GetY() - other.mPoint.GetY();
    tThis = (b.GetX() * ddy - b.GetY() * ddx) / dxy;
    tOther = (a.GetX() * ddy - a.GetY() * ddx) / dxy;
    return true;
}

bool GE3DLine::Intersects(const GE3DPlane& plane, float& t) const
{
    const GEVector& n = plane.GetNormal();
    // den is how fast the line moves along the normal per unit of t. It scales with both lengths,
    // so a very short direction can count as parallel. Start (0, 0, 10), direction (0, 0, -2) and
    // the plane z = 0 give -10 / -2 = 5.
    const float den = mDirection.DotProduct(n);
    if (den >= -0.0001f && den <= 0.0001f) return false;
    GEVector toPlane;
    mPoint.ComputeVectorTo(plane.GetPoint(), toPlane);
    t = toPlane.DotProduct(n) / den;
    return true;
}

long GE3DLine::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    // The point comes before the direction, as in Save. If the direction fails to load, the new
    // point stays.
    const long result = mPoint.Load(file);
    if (result != 0) return result;
    return mDirection.Load(file);
}

long GE3DLine::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    const long result = mPoint.Save(file);
    if (result != 0) return result;
    return mDirection.Save(file);
}
