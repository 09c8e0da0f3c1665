/*
 * Implements the plane point's distance, rotation, stepping and storage. Stepping towards another
 * point is handed to the 3D walk with z at 0, so the spacing rule lives in one place. Load and
 * Save share one eight-byte layout, x first and then y.
 */
#include "corvane/graphics/GE2DPoint.h"

#include <cmath>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEByteOrder.h"
#include "corvane/graphics/GETrig.h"

float GE2DPoint::DistanceTo(const GE2DPoint& p) const { return std::sqrt(DistanceToSquared(p)); }

void GE2DPoint::RotatePoint(float angle, const GE2DPoint& center, GE2DPoint& out) const
{
    // Polar form: the offset from center becomes a radius and an angle, and the radius stays fixed
    // while the angle grows. Offset (0, 2) turned by a quarter circle lands near (-2, 0).
    const float dx = mX - center.mX;
    const float dy = mY - center.mY;
    const float r = std::sqrt(dx * dx + dy * dy);
    const float a = UMArcTan2(dy, dx) + angle;
    out.mX = center.mX + r * GETableCos(a);
    out.mY = center.mY + r * GETableSin(a);
}

void GE2DPoint::RotatePoint(float angle, const GE2DPoint& center)
{
    GE2DPoint out;
    RotatePoint(angle, center, out);
    *this = out;
}

void GE2DPoint::InterpolateTo(const GE2DPoint& to, float step, std::vector<GE2DPoint>& out) const
{
    // The 3D walk on (x, y, 0) without its reservation.
    std::vector<GE3DPoint> points;
    GE3DPoint(mX, mY, 0.0f).InterpolateTo(GE3DPoint(to.mX, to.mY, 0.0f), step, points);
    out.clear();
    out.reserve(points.size());
    for (const GE3DPoint& p : points) out.emplace_back(p.GetX(), p.GetY());
    // The last point is `to` itself, exactly.
    if (!out.empty()) out.back() = to;
}

long GE2DPoint::Load(FSFile& file)
{
    // A closed file leaves the point as it was, while a failed read below clears it.
    if (!file.GetIsOpen()) return 4;
    unsigned char block[8];
    const long result = file.Read(block, sizeof block);
    if (result != 0) {
        Clear();
        return result;
    }
    mX = GEByteOrder::GetFloat(block);
    mY = GEByteOrder::GetFloat(block + 4);
    return 0;
}

long GE2DPoint::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    unsigned char block[8];
    GEByteOrder::PutFloat(block, mX);
    GEByteOrder::PutFloat(block + 4, mY);
    return file.Write(block, sizeof block);
}
