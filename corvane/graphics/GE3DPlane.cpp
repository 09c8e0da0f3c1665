/*
 * Builds a plane from three points, tests points against it, crosses it with another plane and
 * clips closed rings of vertices. Both the crossing and the clipping build a GE3DLine and ask it
 * where it meets a plane.
 */
#include "corvane/graphics/GE3DPlane.h"

#include "corvane/file/FSFile.h"
#include "corvane/graphics/GE3DLine.h"

void GE3DPlane::Define(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& c)
{
    mPoint = a;
    GEVector cb;
    c.ComputeVectorTo(b, cb); // b - c
    GEVector ba;
    b.ComputeVectorTo(a, ba); // a - b
    // The order of the points fixes the side: (0, 0, 0), (1, 0, 0), (0, 1, 0) give the normal (0,
    // 0, -1).
    cb.CrossProduct(ba, mNormal);
    mNormal.Normalize();
}

bool GE3DPlane::IsPointOnPlane(const GE3DPoint& p) const
{
    GEVector v;
    mPoint.ComputeVectorTo(p, v);
    // Normalising makes this a test of angle, so the allowed gap grows with distance: about 0.001
    // at 1000 units for a unit normal.
    v.Normalize();
    const float d = v.DotProduct(mNormal);
    return d > -1e-6f && d < 1e-6f;
}

bool GE3DPlane::Intersects(const GE3DPlane& other, GE3DLine& out) const
{
    GEVector l;
    mNormal.CrossProduct(other.mNormal, l);
    if (l.GetMagnitudeSquared() <= 9.9999994e-11f) return false;
    GEVector m;
    // m lies in this plane at right angles to the common line l, so walking along it from mPoint
    // reaches the other plane.
    mNormal.CrossProduct(l, m);
    const GE3DLine across(mPoint, m);
    float t = 0.0f;
    // Cannot fail for planes that are not parallel, but a direction that is
    // too short to trust leaves no line.
    if (!across.Intersects(other, t)) return false;
    GE3DPoint q;
    across.GetPointAt(t, q);
    out.Define(q, l);
    return true;
}

unsigned long GE3DPlane::ClipVertices(const std::vector<GE3DPoint>& in, std::vector<GE3DPoint>& out) const
{
    // Clearing first means in and out must be different vectors.
    out.clear();
    const std::size_t n = in.size();
    if (n == 0) return 0;
    std::vector<bool> below(n);
    std::size_t notBelow = 0;
    for (std::size_t i = 0; i < n; ++i) {
        below[i] = IsPointBelowPlane(in[i]);
        if (!below[i]) ++notBelow;
    }
    if (notBelow == 0) return 0;
    out.reserve(notBelow);

    // The crossing on the line from `from` towards `to`; `from` itself when
    // the edge counts as parallel to the plane.
    const auto crossing = [this](const GE3DPoint& from, const GE3DPoint& to) {
        GE3DLine edge(from, to);
        float t = 0.0f;
        if (!edge.Intersects(*this, t)) t = 0.0f;
        GE3DPoint p;
        edge.GetPointAt(t, p);
        return p;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t prev = i == 0 ? n - 1 : i - 1;
        if (below[i]) {
            // Crossings run from the kept vertex to the dropped one, whichever way the ring passes
            // the edge. With A and B above and C below, the output is the crossing on AC, A, B,
            // then the crossing on BC.
            if (!below[prev]) out.push_back(crossing(in[prev], in[i]));
        } else {
            if (below[prev]) out.push_back(crossing(in[i], in[prev]));
            out.push_back(in[i]);
        }
    }
    return static_cast<unsigned long>(out.size());
}

long GE3DPlane::Load(FSFile& file)
{
    if (!file.GetIsOpen()) return 4;
    const long result = mPoint.Load(file);
    if (result != 0) return result;
    return mNormal.Load(file);
}

long GE3DPlane::Save(FSFile& file) const
{
    if (!file.GetIsOpen()) return 4;
    const long result = mPoint.Save(file);
    if (result != 0) return result;
    return mNormal.Save(file);
}
