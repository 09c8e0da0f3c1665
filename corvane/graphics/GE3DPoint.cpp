/*
 * Implements the space point's vector arithmetic, its distance to a segment, the stepped walk to
 * another point and its storage. ComputeVectorTo supplies the differences that the distance and
 * the walk then normalise and scale. The walk places its points through a GE3DLine. Load and Save
 * share a twelve-byte layout of x, y and z.
 */
#include "corvane/graphics/GE3DPoint.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"

GE3DPoint::GE3DPoint(const GETransformation& t) : mX(t.GetX()), mY(t.GetY()), mZ(t.GetZ()) {}

GE3DPoint::GE3DPoint(const GEVector& v) : mX(v.GetX()), mY(v.GetY()), mZ(v.GetZ()) {}

GE3DPoint& GE3DPoint::operator+=(const GEVector& v)
{
    mX += v.GetX();
    mY += v.GetY();
    mZ += v.GetZ();
    return *this;
}

GE3DPoint& GE3DPoint::operator-=(const GEVector& v)
{
    mX -= v.GetX();
    mY -= v.GetY();
    mZ -= v.GetZ();
    return *this;
}

void GE3DPoint::Add(const GEVector& v, GE3DPoint& out) const
{
    out.SetXYZ(mX + v.GetX(), mY + v.GetY(), mZ + v.GetZ());
}

void GE3DPoint::Subtract(const GEVector& v, GE3DPoint& out) const
{
    out.SetXYZ(mX - v.GetX(), mY - v.GetY(), mZ - v.GetZ());
}

void GE3DPoint::ComputeVectorTo(const GE3DPoint& p, GEVector& out) const
{
    out.SetXYZ(p.mX - mX, p.mY - mY, p.mZ - mZ);
}

bool GE3DPoint::operator==(const GETransformation& t) const
{
    return mX == t.GetX() && mY == t.GetY() && mZ == t.GetZ();
}

float GE3DPoint::DistanceTo(const GE3DPoint& p) const { return std::sqrt(DistanceToSquared(p)); }

float GE3DPoint::ComputeClosestDistanceToLine(const GE3DPoint& a, const GE3DPoint& b) const
{
    GEVector v;
    a.ComputeVectorTo(*this, v);
    GEVector u;
    a.ComputeVectorTo(b, u);
    u.Normalize();
    const float length = a.DistanceTo(b);
    // p is how far along the segment the foot of the perpendicular falls; outside 0 to length the
    // nearer end is used instead. For a = (0, 0, 0), b = (10, 0, 0) and the point (3, 4, 0), p is
    // 3, closest is (3, 0, 0) and the distance 4.
    const float p = v.DotProduct(u);
    GE3DPoint closest;
    if (p <= 0.0f) {
        closest = a;
    } else if (p >= length) {
        closest = b;
    } else {
        GEVector along;
        u.Scale(p, along);
        a.Add(along, closest);
    }
    return DistanceTo(closest);
}

void GE3DPoint::InterpolateTo(const GE3DPoint& to, float step, std::vector<GE3DPoint>& out) const
{
    out.clear();
    if (*this == to) {
        out.push_back(to);
        return;
    }
    GEVector d;
    ComputeVectorTo(to, d);
    d.Normalize();
    GEVector direction;
    d.Scale(step, direction);
    const GE3DLine line(*this, direction);

    // tEnd is the parameter of `to`, read from the first axis on which the direction is not 0. A
    // step of 0 leaves no such axis and a negative one makes tEnd negative; either way the list
    // holds just `to`.
    float tEnd = 0.0f;
    bool solved = line.SolveForX(to.mX, tEnd);
    if (!solved && direction.GetX() == 0.0f) {
        solved = line.SolveForY(to.mY, tEnd);
        if (!solved && direction.GetY() == 0.0f) solved = line.SolveForZ(to.mZ, tEnd);
    }
    if (solved && std::isfinite(tEnd) && tEnd > 0.0f && step > 0.0f) {
        const float count = std::ceil(tEnd / step) + 2.0f;
        // The reservation is a hint only; a step so small that the count is
        // absurd reserves nothing.
        if (count < 1.0e6f) out.reserve(static_cast<std::size_t>(count));
        // Each turn moves t by step along a direction that is itself step long, so neighbours lie
        // step squared apart. From x = 0 to 10 with step 2, tEnd is 5, t takes 0, 2 and 4, and the
        // points are 0, 4, 8 and then 10.
        for (float t = 0.0f; t < tEnd;) {
            GE3DPoint p;
            line.GetPointAt(t, p);
            out.push_back(p);
            const float next = t + step;
            // Once the step no longer moves the parameter the walk would never
            // end: stop there.
            if (!(next > t)) break;
            t = next;
        }
    }
    out.push_back(to);
}

long GE3DPoint::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    const long result = file.Read(block, sizeof block);
    if (result != 0) {
        Clear();
        return result;
    }
    mX = GEByteOrder::GetFloat(block);
    mY = GEByteOrder::GetFloat(block + 4);
    mZ = GEByteOrder::GetFloat(block + 8);
    return 0;
}

long GE3DPoint::Load(FSFile& file, FSFloatRange range)
{
    long result = Load(file);
    // The first error is kept and stops further checks. Unlike the plain Load, this one clears the
    // point for a closed file too.
    for (const float axis : {mX, mY, mZ})
        if (result == 0) result = FSCheckFloat(axis, range);
    if (result != 0) Clear();
    return result;
}

long GE3DPoint::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[12];
    GEByteOrder::PutFloat(block, mX);
    GEByteOrder::PutFloat(block + 4, mY);
    GEByteOrder::PutFloat(block + 8, mZ);
    return file.Write(block, sizeof block);
}
