/*
 * Keeps an axis-aligned box ordered and answers containment, overlap and line queries on it. The
 * comparisons rely on Order having put the minimum of each axis in the front corner. A line query
 * becomes six plane queries, each filtered by Contains. Transform gathers the bounds of the moved
 * corners through TransformPoint and hands them to Define.
 */
#include "corvane/graphics/GEBoundingBox.h"

#include <utility>

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GETransformation.h"

// Swaps each axis by itself, so any two opposite corners will do: (3, 0, 5) and (1, 2, 4) become
// (1, 0, 4) and (3, 2, 5), with width 2, height 1 and depth 2.
void GEBoundingBox::Order()
{
    GE3DPoint& lo = mBottomLeftFront;
    GE3DPoint& hi = mTopRightBack;
    if (hi.GetX() < lo.GetX()) {
        const float t = lo.GetX();
        lo.SetX(hi.GetX());
        hi.SetX(t);
    }
    if (hi.GetY() < lo.GetY()) {
        const float t = lo.GetY();
        lo.SetY(hi.GetY());
        hi.SetY(t);
    }
    if (hi.GetZ() < lo.GetZ()) {
        const float t = lo.GetZ();
        lo.SetZ(hi.GetZ());
        hi.SetZ(t);
    }
    mWidth = hi.GetX() - lo.GetX();
    mHeight = hi.GetZ() - lo.GetZ();
    mDepth = hi.GetY() - lo.GetY();
}

void GEBoundingBox::GetCenterPoint(GE3DPoint& out) const
{
    out.SetXYZ((mBottomLeftFront.GetX() + mTopRightBack.GetX()) * 0.5f,
               (mBottomLeftFront.GetY() + mTopRightBack.GetY()) * 0.5f,
               (mBottomLeftFront.GetZ() + mTopRightBack.GetZ()) * 0.5f);
}

bool GEBoundingBox::Contains(const GE3DPoint& p) const
{
    const float e = 1e-5f;
    return mBottomLeftFront.GetX() - e <= p.GetX() && mBottomLeftFront.GetY() - e <= p.GetY() &&
           mBottomLeftFront.GetZ() - e <= p.GetZ() && p.GetX() <= mTopRightBack.GetX() + e &&
           p.GetY() <= mTopRightBack.GetY() + e && p.GetZ() <= mTopRightBack.GetZ() + e;
}

bool GEBoundingBox::Intersects(const GEBoundingBox& b) const
{
    // A gap on one axis is enough to part the boxes. The comparisons are strict and, unlike
    // Contains, use no tolerance: spans 0 to 1 and 1 to 2 still meet.
    if (b.mTopRightBack.GetX() < mBottomLeftFront.GetX()) return false;
    if (b.mTopRightBack.GetY() < mBottomLeftFront.GetY()) return false;
    if (b.mTopRightBack.GetZ() < mBottomLeftFront.GetZ()) return false;
    if (b.mBottomLeftFront.GetX() > mTopRightBack.GetX()) return false;
    if (b.mBottomLeftFront.GetY() > mTopRightBack.GetY()) return false;
    if (b.mBottomLeftFront.GetZ() > mTopRightBack.GetZ()) return false;
    return true;
}

bool GEBoundingBox::LineToPlaneIntersection(const GE3DLine& line, const GE3DPlane& plane, float& t) const
{
    // A plane has no bounds, so a hit counts only if its point lies on the box; the tolerance in
    // Contains absorbs small rounding in the computed point. t is written only on success.
    float hit = 0.0f;
    if (!line.Intersects(plane, hit)) return false;
    GE3DPoint p;
    line.GetPointAt(hit, p);
    if (!Contains(p)) return false;
    t = hit;
    return true;
}

bool GEBoundingBox::Intersects(const GE3DLine& line, float& tNear, float& tFar) const
{
    // Each corner lies on three faces, so the two corners supply a point for all six planes; the
    // normals point into the box.
    const GE3DPlane faces[6] = {
        GE3DPlane(mBottomLeftFront, GEVector(0.0f, 1.0f, 0.0f)), GE3DPlane(mTopRightBack, GEVector(0.0f, -1.0f, 0.0f)),
        GE3DPlane(mTopRightBack, GEVector(0.0f, 0.0f, -1.0f)),   GE3DPlane(mBottomLeftFront, GEVector(0.0f, 0.0f, 1.0f)),
        GE3DPlane(mBottomLeftFront, GEVector(1.0f, 0.0f, 0.0f)), GE3DPlane(mTopRightBack, GEVector(-1.0f, 0.0f, 0.0f))};
    bool hit = false;
    float lo = 0.0f;
    float hi = 0.0f;
    for (const GE3DPlane& face : faces) {
        float t = 0.0f;
        if (!LineToPlaneIntersection(line, face, t)) continue;
        // The first hit sets both ends, so a line with a single hit returns tNear equal to tFar.
        if (!hit) {
            lo = hi = t;
            hit = true;
        } else {
            if (t < lo) lo = t;
            if (t > hi) hi = t;
        }
    }
    if (!hit) return false;
    tNear = lo;
    tFar = hi;
    return true;
}

void GEBoundingBox::TransformPoint(const GETransformation& m, const GE3DPoint& p, bool first, GE3DPoint& lo,
                                   GE3DPoint& hi)
{
    GE3DPoint q;
    m.Apply(p, q);
    if (first) {
        lo = hi = q;
        return;
    }
    // The else is enough because lo never exceeds hi: a coordinate below lo cannot also be above
    // hi.
    if (q.GetX() < lo.GetX()) lo.SetX(q.GetX());
    else if (q.GetX() > hi.GetX()) hi.SetX(q.GetX());
    if (q.GetY() < lo.GetY()) lo.SetY(q.GetY());
    else if (q.GetY() > hi.GetY()) hi.SetY(q.GetY());
    if (q.GetZ() < lo.GetZ()) lo.SetZ(q.GetZ());
    else if (q.GetZ() > hi.GetZ()) hi.SetZ(q.GetZ());
}

void GEBoundingBox::Transform(const GETransformation& m, GEBoundingBox& out) const
{
    const GE3DPoint& a = mBottomLeftFront;
    const GE3DPoint& b = mTopRightBack;
    GE3DPoint lo, hi;
    bool first = true;
    // The bits of k pick the x, y and z sides: k = 5 takes x and z from b and y from a. All eight
    // corners are needed, since a rotation can make any of them the extreme one.
    for (int k = 0; k < 8; ++k) {
        const GE3DPoint corner((k & 1) ? b.GetX() : a.GetX(), (k & 2) ? b.GetY() : a.GetY(),
                               (k & 4) ? b.GetZ() : a.GetZ());
        TransformPoint(m, corner, first, lo, hi);
        first = false;
    }
    // Written only after the last corner has been read, so out may be this box itself.
    out.Define(lo, hi);
}

long GEBoundingBox::Load(FSFile& file)
{
    long result = mBottomLeftFront.Load(file);
    if (result == 0) result = mTopRightBack.Load(file);
    if (result != 0) return result;
    // Boxes are written ordered; a damaged file must not leave a box with
    // negative extents, so the corners are ordered here as everywhere else.
    Order();
    return 0;
}

long GEBoundingBox::Save(FSFile& file) const
{
    // Same corner order as Load; the extents are not written, since Load derives them again.
    const long result = mBottomLeftFront.Save(file);
    if (result != 0) return result;
    return mTopRightBack.Save(file);
}
