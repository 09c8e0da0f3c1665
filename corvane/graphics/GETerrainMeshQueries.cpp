// The read-only questions asked of a terrain mesh: heights and normals
// between points, where a line meets the terrain, the closest valid tile and
// the terrain under a tile rectangle cut to four planes.

#include <cmath>

#include <xmmintrin.h>

#include "corvane/graphics/GETerrainMesh.h"

namespace {

// Floor through a conversion in the thread's rounding mode (nearest on every
// thread of the system), less one when that rounded up. Out-of-range values
// and NaN convert to the integer-indefinite value instead of failing.
inline long Floor(float v)
{
    // 2.7 converts to 3 and comes back as 2; -0.5 converts to 0 and gives -1, where a plain cast
    // would give 0.
    const long r = _mm_cvtss_si32(_mm_set_ss(v));
    return float(r) > v ? r - 1 : r;
}

} // namespace

bool GETerrainMesh::GetIsValidMeshZPoint(float x, float y) const
{
    const unsigned long ix = (unsigned long)Floor(std::fabs(x));
    const unsigned long iy = (unsigned long)Floor(std::fabs(y));
    const unsigned long n = mNumberOfPointRows;
    // Interpolation also reads the next row and column, so with 8 point rows the last accepted
    // index is 6. Testing ix itself keeps a huge index, whose ix + 1 wraps to 0, from passing.
    if (ix >= n || iy >= n || ix + 1 >= n || iy + 1 >= n) return false;
    return At(ix, iy) != nullptr && At(ix + 1, iy) != nullptr && At(ix, iy + 1) != nullptr &&
           At(ix + 1, iy + 1) != nullptr;
}

// The cell is split along the diagonal from (ix, iy) to (ix + 1, iy + 1). d is the height on that
// diagonal at fx, and the result mixes it with the height at fx on the cell edge on the point's
// side: e at iy + 1 or b at iy.
float GETerrainMesh::GetMeshZ(float x, float y) const
{
    const long ix = Floor(std::fabs(x));
    const long iy = Floor(std::fabs(y));
    const float z00 = GetZ(ix, iy);
    const float z10 = GetZ(ix + 1, iy);
    const float z01 = GetZ(ix, iy + 1);
    const float z11 = GetZ(ix + 1, iy + 1);
    if (z00 == z10 && z10 == z01 && z01 == z11) return z00;
    // Evaluated in this form and order: the lock-step movement reads these
    // heights, so every machine must round alike.
    const float fx = x - float(ix);
    const float fy = y - float(iy);
    const float g = 1.0f - fx;
    const float a = fx * z11;
    const float d = z00 * g + a;
    // With z00 = 0, z01 = 8, z11 = 4, fx = 0.5 and fy = 0.75, d is 2, e is 6 and u is 0.5, giving
    // 4.
    if (fy >= fx) {
        const float u = (fy - fx) / g;
        const float e = g * z01 + a;
        return e * u + (1.0f - u) * d;
    }
    const float s = fy / fx;
    const float b = fx * z10 + z00 * g;
    return b * (1.0f - s) + s * d;
}

// Mixes the corner normals bilinearly instead of per triangle. The lookups are dereferenced
// directly, so the four corners must exist, and the result is not normalised: a mix of differing
// unit normals is shorter than 1.
void GETerrainMesh::GetMeshNormal(float x, float y, GEVector& out) const
{
    const long ix = Floor(std::fabs(x));
    const long iy = Floor(std::fabs(y));
    const float fx = x - float(ix);
    const float fy = y - float(iy);
    const GEVector& a = *GetVertexNormal(ix, iy);
    const GEVector& b = *GetVertexNormal(ix + 1, iy);
    const GEVector& c = *GetVertexNormal(ix, iy + 1);
    const GEVector& d = *GetVertexNormal(ix + 1, iy + 1);
    const float gx = 1.0f - fx;
    const float gy = 1.0f - fy;
    const float rx = gx * a.GetX() + fx * b.GetX(), ry = gx * a.GetY() + fx * b.GetY(),
                rz = gx * a.GetZ() + fx * b.GetZ();
    const float sx = gx * c.GetX() + fx * d.GetX(), sy = gx * c.GetY() + fx * d.GetY(),
                sz = gx * c.GetZ() + fx * d.GetZ();
    out.SetXYZ(gy * rx + fy * sx, gy * ry + fy * sy, gy * rz + fy * sz);
}

// t is meaningful only when the result is true, since a rejected triangle's plane may have written
// it, and its range is left to the caller.
bool GETerrainMesh::DoesLineIntersectTile(const GE3DLine& line, unsigned long x, unsigned long y, float& t) const
{
    if (!GetIsValidTile(x, y)) return false;
    const float fx = float(x), fy = float(y);
    const GE3DPoint p00(fx, fy, GetZ(x, y));
    const GE3DPoint p01(fx, fy + 1.0f, GetZ(x, y + 1));
    const GE3DPoint p10(fx + 1.0f, fy, GetZ(x + 1, y));
    const GE3DPoint p11(fx + 1.0f, fy + 1.0f, GetZ(x + 1, y + 1));
    // Split along the diagonal from (x, y + 1) to (x + 1, y).
    const GE3DPoint* triangles[2][3] = {{&p00, &p01, &p10}, {&p01, &p11, &p10}};
    for (const auto& tri : triangles) {
        const GE3DPoint& a = *tri[0];
        const GE3DPoint& b = *tri[1];
        const GE3DPoint& c = *tri[2];
        GEVector bc(b.GetX() - c.GetX(), b.GetY() - c.GetY(), b.GetZ() - c.GetZ());
        GEVector ab(a.GetX() - b.GetX(), a.GetY() - b.GetY(), a.GetZ() - b.GetZ());
        GEVector normal;
        bc.CrossProduct(ab, normal);
        if (!line.Intersects(GE3DPlane(a, normal), t)) continue;
        GE3DPoint q;
        line.GetPointAt(t, q);
        const float qx = q.GetX() - a.GetX(), qy = q.GetY() - a.GetY();
        const float ex = c.GetX() - b.GetX(), ey = c.GetY() - b.GetY();
        const float d0x = a.GetX() - b.GetX(), d0y = a.GetY() - b.GetY();
        // Finds where the ray from a through the hit meets edge b-c: along is the position on the
        // edge, beyond the distance as a multiple of that to the hit. In tile (0, 0) a hit at
        // (0.25, 0.25) gives along = 0.5 and beyond = 2, so it lies inside.
        const float det = ey * qx - ex * qy;
        if (det == 0.0f) {
            if (q == a) return true;
            continue;
        }
        const float along = (qx * d0y - qy * d0x) / det;
        const float beyond = (ex * d0y - ey * d0x) / det;
        // The small tolerances keep a hit on the shared diagonal or a tile border from being
        // refused on both sides through rounding.
        if (beyond >= 0.99999f && along >= -0.00001f && along <= 1.0001f) return true;
    }
    return false;
}

// Tries the tiles under the line from its start onwards and stops at the first hit. A hit past the
// line's end, t above 1, counts as a miss.
bool GETerrainMesh::Intersects(const GE3DLine& line, float& t) const
{
    GE3DPoint end;
    line.GetPointAt(1.0f, end);
    const long x0 = Floor(line.GetPoint().GetX()), y0 = Floor(line.GetPoint().GetY());
    const long x1 = Floor(end.GetX()), y1 = Floor(end.GetY());
    const long spanX = std::labs(x1 - x0), spanY = std::labs(y1 - y0);
    const bool forwardX = line.GetDirection().GetX() >= 0.0f;
    const long stepX = forwardX ? 1 : -1;
    const float edgeOffset = forwardX ? 1.0f : 0.0f;
    const long stepY = line.GetDirection().GetY() >= 0.0f ? 1 : -1;
    long cx = x0, cy = y0;
    for (;;) {
        if (DoesLineIntersectTile(line, (unsigned long)cx, (unsigned long)cy, t)) return t <= 1.0f;
        // Checked after the tile is tried, so the walk may look one tile past the end cell. It
        // also ends the loop for a vertical line, whose spans are 0.
        if (std::labs(cx - x0) > spanX || std::labs(cy - y0) > spanY) return false;
        // A line from (0.5, 0.5) with direction (2, 0.5) meets the edge x = 1 at y = 0.625, within
        // this cell, so the walk steps in x. A crossing outside the edge means the line leaves
        // through y first.
        const GE3DLine grid(GE3DPoint(float(cx) + edgeOffset, float(cy), 0.0f), GEVector(0.0f, 1.0f, 0.0f));
        float tLine = 0.0f, tGrid = 0.0f;
        if (line.IntersectsIn2D(grid, tLine, tGrid) && tGrid >= -0.00001f && tGrid <= 1.0001f)
            cx += stepX;
        else
            cy += stepY;
    }
}

// Front and back are tested on the point as already moved by left or right. The 0.001 steps take
// it off the plane inwards, since a point on a plane still counts as outside.
void GETerrainMesh::GetClosestTile(const GE3DPoint& p, long& x, long& y) const
{
    GE3DPoint q = p;
    auto moveOnto = [&q](const GE3DPlane& plane) {
        float t = 0.0f;
        if (GE3DLine(q, plane.GetNormal()).Intersects(plane, t)) {
            GE3DPoint on;
            GE3DLine(q, plane.GetNormal()).GetPointAt(t, on);
            q = on;
        }
    };
    if (mLeftPlane.IsPointOnOrBelowPlane(q)) {
        moveOnto(mLeftPlane);
        q.SetXYZ(q.GetX() + 0.001f, q.GetY() + 0.001f, q.GetZ());
    } else if (mRightPlane.IsPointOnOrBelowPlane(q)) {
        moveOnto(mRightPlane);
        q.SetXYZ(q.GetX() - 0.001f, q.GetY() - 0.001f, q.GetZ());
    }
    if (mFrontPlane.IsPointOnOrBelowPlane(q)) {
        moveOnto(mFrontPlane);
        q.SetXYZ(q.GetX() + 0.001f, q.GetY() - 0.001f, q.GetZ());
    } else if (mBackPlane.IsPointOnOrBelowPlane(q)) {
        moveOnto(mBackPlane);
        q.SetXYZ(q.GetX() - 0.001f, q.GetY() + 0.001f, q.GetZ());
    }
    x = Floor(q.GetX() + 0.5f);
    y = Floor(q.GetY() + 0.5f);
    const long n = long(mNumberOfPointRows);
    if (n == 0) return;
    if (y < 0) y = 0;
    if (y > n - 1) y = n - 1;
    // Walk towards the middle rows to one that has a valid tile; a mesh
    // without any stops after N rows and keeps the clamped point.
    for (long tries = 0; mValidTileRanges[y].second == -1; ++tries) {
        // With 8 rows an empty row 1 leads to 2, 3 and 4. An empty row 4 leads back to 3, so the
        // walk can bounce between the middle rows until the try count ends it.
        const long next = y + (y < n / 2 ? 1 : -1);
        if (tries >= n || next < 0 || next >= n) return;
        y = next;
    }
    const long first = mValidTileRanges[y].first, last = mValidTileRanges[y].second;
    if (x < first) x = first;
    if (x > last) x = last;
}

// Looks for a border plane that the segment crosses at a valid tile. Right is tried only when the
// segment misses left, not when the tile found at left is invalid; the same goes for back after
// front.
void GETerrainMesh::GetClosestTile(const GE3DLine& line, long& x, long& y) const
{
    bool found = false;
    GE3DPoint hit;
    auto inRange = [&line](const GE3DPlane& plane, GE3DPoint& at) {
        float t = 0.0f;
        if (!line.Intersects(plane, t) || t < 0.0f || t > 1.0f) return false;
        line.GetPointAt(t, at);
        return true;
    };
    auto valid = [this](const GE3DPoint& at) {
        return GetIsValidTile((unsigned long)Floor(at.GetX() + 0.5f), (unsigned long)Floor(at.GetY() + 0.5f));
    };
    GE3DPoint at;
    if (inRange(mLeftPlane, at)) {
        hit = at;
        found = valid(at);
    } else if (inRange(mRightPlane, at)) {
        hit = at;
        found = valid(at);
    }
    if (!found && inRange(mFrontPlane, at)) {
        hit = at;
        found = valid(at);
    } else if (!found && inRange(mBackPlane, at)) {
        hit = at;
        found = valid(at);
    }
    if (found) {
        x = Floor(hit.GetX() + 0.5f);
        y = Floor(hit.GetY() + 0.5f);
        return;
    }
    // The fallback starts where the line reaches height 0. A level line is not solved for that, so
    // its own start is used.
    GE3DPoint ground = line.GetPoint();
    float t = 0.0f;
    if (line.GetDirection().GetZ() != 0.0f) line.SolveForZ(0.0f, t, ground);
    GetClosestTile(ground, x, y);
}

void GETerrainMesh::ClipToTiles(const GE3DPlane& a, const GE3DPlane& b, const GE3DPlane& c, const GE3DPlane& d,
                                unsigned long x0, unsigned long y0, unsigned long x1, unsigned long y1,
                                std::vector<std::vector<GE3DPoint>>& polygons, unsigned long& triangles,
                                unsigned long& vertices) const
{
    polygons.clear();
    triangles = vertices = 0;
    if (y0 > y1) return;
    auto corner = [this](unsigned long x, unsigned long y) {
        const GETMVertex* v = GetVertex(x, y);
        return GE3DPoint(float(x), float(y), (v != nullptr ? v->mZ : 0.0f) + 0.01f);
    };
    const GE3DPlane* planes[4] = {&a, &b, &c, &d};
    for (unsigned long y = y0; y <= y1; ++y)
        for (unsigned long x = x0; x <= x1; ++x) {
            const GE3DPoint p00 = corner(x, y), p01 = corner(x, y + 1), p11 = corner(x + 1, y + 1),
                            p10 = corner(x + 1, y);
            const std::vector<GE3DPoint> tris[2] = {{p00, p01, p11}, {p00, p11, p10}};
            for (const auto& tri : tris) {
                std::vector<GE3DPoint> in = tri, out;
                unsigned long count = 0;
                for (const GE3DPlane* plane : planes) {
                    // Each plane cuts what the one before left. The swap puts the old input into
                    // out, which is why it is cleared, and leaves the final polygon in in.
                    out.clear();
                    count = plane->ClipVertices(in, out);
                    if (count == 0) break;
                    out.resize(count);
                    in.swap(out);
                }
                if (count > 0) {
                    // Counted as a fan: a triangle cut to 5 corners adds 3 triangles and 5
                    // vertices.
                    triangles += count - 2;
                    vertices += count;
                    polygons.push_back(in);
                }
            }
            if (x == x1) break; // x1 may be the largest value
        }
}
