// Black skirts beyond the map's diamond border: along every visible stretch
// of the four edges and across the four corners, falling from the border to
// the water plane and running outward as far as the rear clipping distance
// reaches.

#include <algorithm>
#include <cmath>

#include "DX8MeshInterface.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GEViewport.h"

namespace {

// Direction and corner table that lets one routine serve all four edges. Rows are picked by the
// Edge value, so their order must match that enum.
struct EdgeGeometry {
    long ox, oy;          // outward step
    // wx is +1 in every row, so x grows along each edge; the stretch loops and the startX/endX
    // comparison depend on this.
    long wx, wy;          // walking step
    // e0 plus the walking step is e1 in every row, so one piece ends on the border point where the
    // next begins. e2 is the tile corner on the outward side, and the border runs e0, e2, e1.
    long e0x, e0y;        // offsets of e0, e1, e2 from the tile
    long e1x, e1y;
    long e2x, e2y;
    bool firstWinding;    // front and right list their triangles one way, back and left the other
};

// Front, back, left, right.
constexpr EdgeGeometry kGeometry[4] = {
    {-1, +1, +1, +1, 0, 0, 1, 1, 0, 1, true},
    {+1, -1, +1, +1, 0, 0, 1, 1, 1, 0, false},
    {-1, -1, +1, -1, 0, 1, 1, 0, 0, 0, false},
    {+1, +1, +1, -1, 0, 1, 1, 0, 1, 1, true},
};

// The remainder of a negative number is negative in C++, so 40 is added and the remainder taken
// again: -1 gives 39, and the result stays within 0 to 39.
long Mod40(long v) { return ((v % 40) + 40) % 40; }

// The pattern repeats every 40 tiles at 0.05 a tile: x = 0 gives U -1, x = 20 gives 0 and x = 39
// gives 0.95. V runs the other way, from 1 down to -0.95.
GETextureCoordinate FogBase(long x, long y)
{
    return GETextureCoordinate(float(Mod40(x)) * 0.05f - 1.0f, 1.0f - float(Mod40(y)) * 0.05f);
}

// Moves a coordinate by tile distances without wrapping, so a long skirt stays continuous past the
// 40-tile repeat.
GETextureCoordinate Offset(const GETextureCoordinate& c, float dx, float dy)
{
    return GETextureCoordinate(c.GetU() + 0.05f * dx, c.GetV() - 0.05f * dy);
}

// Twice the signed area in the ground plane, heights ignored: positive when a, b, c turn
// counter-clockwise seen from above.
float Cross(const GE3DPoint& a, const GE3DPoint& b, const GE3DPoint& c)
{
    return (b.GetX() - a.GetX()) * (c.GetY() - a.GetY()) - (b.GetY() - a.GetY()) * (c.GetX() - a.GetX());
}

} // namespace

// Depth in outward steps, found by following a ray from the camera against the edge plane's
// normal. With a rear distance of 100 and a hit at t = 30.5 it is floor(70.5) = 70; without a hit
// ahead it is the whole rear distance. A step moves one tile in both x and y, so it covers about
// 1.41 units.
float DX8MeshInterface::SkirtDepth(const GEViewport& viewport, Edge edge) const
{
    // Same order as the Edge enum, which indexes it.
    const GE3DPlane* planes[4] = {&mMesh->GetFrontPlane(), &mMesh->GetBackPlane(), &mMesh->GetLeftPlane(),
                                  &mMesh->GetRightPlane()};
    const GE3DPlane& plane = *planes[edge];
    const float rear = viewport.GetRearClippingDistance();
    const GE3DLine line(viewport.GetCamera().GetPosition(), -plane.GetNormal());
    float t = 0.0f;
    float depth = std::floor(rear);
    if (line.Intersects(plane, t) && t > 0.0f) depth = std::floor(rear - t + 1.0f);
    // A camera farther out than the rear distance sees no skirt: never a
    // negative depth, which would fold the skirt back over the map.
    if (!(depth >= 0.0f)) depth = 0.0f;
    // The cap keeps the coordinates finite even for an infinite rear distance.
    return std::min(depth, 100000.0f);
}

namespace {
// Takes points in camera space, where y is the depth. It rejects a segment only when both ends lie
// outside the same limit, so one that crosses the view with both ends outside is kept. A segment
// passing just beside a view corner may be kept too, which only costs some extra skirt.
bool IsLineSegmentVisible(const GEViewport& viewport, const GE3DPoint& a, const GE3DPoint& b)
{
    const float front = viewport.GetFrontClippingDistance(), rear = viewport.GetRearClippingDistance();
    if (a.GetY() < front && b.GetY() < front) return false;
    if (a.GetY() > rear && b.GetY() > rear) return false;
    for (const GE3DPlane* p : {&viewport.GetLeftPlane(), &viewport.GetRightPlane(), &viewport.GetTopPlane(),
                               &viewport.GetBottomPlane()})
        if (!p->IsPointOnOrAbovePlane(a) && !p->IsPointOnOrAbovePlane(b)) return false;
    return true;
}
} // namespace

// Tests the line from the border point outward at height 0, with length counted in outward steps.
// A position without a vertex is not visible, which also ends the walk along the edge at the end
// of the mesh.
bool DX8MeshInterface::IsEdgeVisible(const GEViewport& viewport, Edge edge, long column, long row,
                                     float length) const
{
    if (!HasVertex(column, row)) return false;
    const EdgeGeometry& g = kGeometry[edge];
    const GE3DPoint a(float(column), float(row), 0.0f);
    const GE3DPoint b(float(column) + length * float(g.ox), float(row) + length * float(g.oy), 0.0f);
    GE3DPoint ca, cb;
    viewport.GetCameraInverse().Apply(a, ca);
    viewport.GetCameraInverse().Apply(b, cb);
    return IsLineSegmentVisible(viewport, ca, cb);
}

void DX8MeshInterface::AddSkirtPiece(const std::vector<GE3DPoint>& points, const std::vector<GETextureCoordinate>& fog,
                                     const std::vector<uint16_t>& triangles)
{
    const unsigned long vertices = static_cast<unsigned long>(points.size());
    const unsigned long count = static_cast<unsigned long>(triangles.size() / 3);
    const GEVector zero(0.0f, 0.0f, 0.0f);
    const GETextureCoordinate none(0.0f, 0.0f);
    // Both lists get the same shape in opaque black; only the fog list carries the coordinates, so
    // fog needs one entry per point.
    TerrainMaterialData* lists[2] = {&Single(mTerrainEdge), &Single(mFogOfWar)};
    for (int l = 0; l < 2; ++l) {
        TerrainMaterialData& m = *lists[l];
        m.BeginPiece(vertices, count);
        uint16_t first = 0;
        for (unsigned long i = 0; i < vertices; ++i) {
            // Indices count from the start of the slice, and the two lists may stand at different
            // places in theirs, so the index of the first vertex is kept per list and added to the
            // piece's own indices.
            const uint16_t index = m.AddVertex(points[i], zero, 0xFF000000u, l == 0 ? none : fog[i], zero, zero);
            if (i == 0) first = index;
        }
        for (unsigned long k = 0; k < count; ++k) {
            uint16_t a = triangles[3 * k], b = triangles[3 * k + 1], c = triangles[3 * k + 2];
            // Swapping two corners reverses the turn, so callers may list a triangle either way
            // round.
            if (Cross(points[a], points[b], points[c]) < 0.0f) std::swap(b, c);
            m.AddTriangle(uint16_t(first + a), uint16_t(first + b), uint16_t(first + c));
        }
    }
}

// Grows the extent in place and then adds one piece per border tile. It starts from the stored
// tiles without testing found, so it expects an extent that is set; code that reads the extent
// afterwards sees the grown stretch.
void DX8MeshInterface::GenerateEdgePolygons(const GEViewport& viewport, Edge edge, EdgeExtent& e)
{
    const EdgeGeometry& g = kGeometry[edge];
    const float depth = SkirtDepth(viewport, edge);
    // Bounds each of the four walks, so they end even if the visibility or vertex test never
    // changes.
    const long limit = long(mMesh->GetNumberOfPointRows()) + 2;

    // Grow the stretch while its skirt stays in view, then back onto the mesh.
    for (long n = 0; n < limit && IsEdgeVisible(viewport, edge, e.startX, e.startY, depth); ++n)
        e.startX -= g.wx, e.startY -= g.wy;
    // The first walk stops one step past the last visible tile. If 10, 9 and 8 are visible and 7
    // is not, the start stays at 7 when that tile's e0 is on the mesh; otherwise it steps back
    // towards the stretch until e0 has a vertex.
    for (long n = 0; n < limit && !HasVertex(e.startX + g.e0x, e.startY + g.e0y); ++n)
        e.startX += g.wx, e.startY += g.wy;
    for (long n = 0; n < limit && IsEdgeVisible(viewport, edge, e.endX, e.endY, depth); ++n)
        e.endX += g.wx, e.endY += g.wy;
    for (long n = 0; n < limit && !HasVertex(e.endX + g.e1x, e.endY + g.e1y); ++n)
        e.endX -= g.wx, e.endY -= g.wy;
    // Walking both ends back can make them cross; then nothing is left to draw.
    if (e.endX < e.startX) return;

    const float d = depth;
    for (long i = e.startX, w = e.startY; i <= e.endX; ++i, w += g.wy) {
        // On the front edge, tile (10, 10) gives e0 (10, 10), e2 (10, 11) and e1 (11, 11), and the
        // points five steps out are (5, 15) and (6, 16).
        const long x0 = i + g.e0x, y0 = w + g.e0y, x1 = i + g.e1x, y1 = w + g.e1y, x2 = i + g.e2x, y2 = w + g.e2y;
        // A missing or non-finite height becomes 0, the level of the outer points, so no NaN gets
        // into the vertex lists.
        const auto height = [this](long x, long y) {
            if (!HasVertex(x, y)) return 0.0f;
            const float z = mMesh->GetZ(x, y);
            return std::isfinite(z) ? z : 0.0f;
        };
        const float ox = float(g.ox), oy = float(g.oy);
        // Points 0 to 2 follow the border at terrain height, 3 and 4 lie five steps out at height
        // 0, and 5 and 6 lie at full depth. Three triangles make the slope and two the flat part
        // beyond it.
        const std::vector<GE3DPoint> p = {
            GE3DPoint(float(x0), float(y0), height(x0, y0)),
            GE3DPoint(float(x1), float(y1), height(x1, y1)),
            GE3DPoint(float(x2), float(y2), height(x2, y2)),
            GE3DPoint(float(x0) + 5.0f * ox, float(y0) + 5.0f * oy, 0.0f),
            GE3DPoint(float(x1) + 5.0f * ox, float(y1) + 5.0f * oy, 0.0f),
            GE3DPoint(float(x0) + d * ox, float(y0) + d * oy, 0.0f),
            GE3DPoint(float(x1) + d * ox, float(y1) + d * oy, 0.0f),
        };
        // The tile's own fog coordinates at e0, e1 and e2.
        const long mi = Mod40(i), mw = Mod40(w);
        float uA = float(mi) * 0.05f - 1.0f, uB = float(Mod40(i + 1)) * 0.05f - 1.0f;
        // Corrects the tile that spans the 40-tile repeat. For remainder 39, uA is 0.95 and the
        // next tile's U is -1, so uB becomes 1.0; V likewise goes from -0.95 to -1.0. Otherwise
        // the texture would run backwards across this one tile.
        if (uB < uA) uB = uA + 0.05f;
        float vA = 1.0f - float(mw) * 0.05f, vB = 1.0f - float(Mod40(w + 1)) * 0.05f;
        if (vB > vA) vB = vA - 0.05f;
        const auto tileCoord = [&](long dx, long dy) { return GETextureCoordinate(dx ? uB : uA, dy ? vB : vA); };
        const GETextureCoordinate f0 = tileCoord(g.e0x, g.e0y), f1 = tileCoord(g.e1x, g.e1y),
                                  f2 = tileCoord(g.e2x, g.e2y);
        const std::vector<GETextureCoordinate> fog = {
            f0, f1, f2, Offset(f0, 5.0f * ox, 5.0f * oy), Offset(f1, 5.0f * ox, 5.0f * oy),
            Offset(f0, d * ox, d * oy), Offset(f1, d * ox, d * oy)};
        static const std::vector<uint16_t> kFirst = {0, 2, 3, 2, 4, 3, 2, 1, 4, 3, 4, 5, 4, 6, 5};
        static const std::vector<uint16_t> kSecond = {0, 3, 2, 2, 3, 4, 2, 4, 1, 3, 5, 4, 4, 5, 6};
        AddSkirtPiece(p, fog, g.firstWinding ? kFirst : kSecond);
    }
}

// Closes the gap between two neighbouring edges. The first must be front or back and the second
// left or right, since anything else is treated as back or right, and at least one extent must be
// found.
void DX8MeshInterface::GenerateCornerPolygons(const GEViewport& viewport, Edge first, EdgeExtent& a, Edge second,
                                              EdgeExtent& b)
{
    const EdgeGeometry& g1 = kGeometry[first];
    const EdgeGeometry& g2 = kGeometry[second];
    const bool frontCorner = first == kFront;
    const bool leftCorner = second == kLeft;
    const auto height = [this](long x, long y) {
        if (!HasVertex(x, y)) return 0.0f;
        const float z = mMesh->GetZ(x, y);
        return std::isfinite(z) ? z : 0.0f;
    };
    const auto e0Of = [](const EdgeGeometry& g, long x, long y) { return std::pair<long, long>{x + g.e0x, y + g.e0y}; };
    const auto e1Of = [](const EdgeGeometry& g, long x, long y) { return std::pair<long, long>{x + g.e1x, y + g.e1y}; };

    if (a.found && b.found) {
        const float d1 = SkirtDepth(viewport, first), d2 = SkirtDepth(viewport, second);
        // The corner point is read from one extent only: the front start for front-left, the right
        // start for front-right, and the end of the left or right edge for the back corners.
        std::pair<long, long> c;
        float c3x = 0.0f, c3y = 0.0f;
        if (frontCorner && leftCorner) {
            c = e0Of(g1, a.startX, a.startY);
            // The middle point lies 7 units straight out, close to the 5 * 1.41 = 7.07 of the
            // five-step points on either side, which rounds the corner.
            c3x = -7.0f;
        } else if (frontCorner) {
            c = e0Of(g2, b.startX, b.startY);
            c3y = 7.0f;
        } else if (leftCorner) {
            c = e1Of(g2, b.endX, b.endY);
            c3y = -7.0f;
        } else {
            c = e1Of(g2, b.endX, b.endY);
            c3x = 7.0f;
        }
        const float x = float(c.first), y = float(c.second);
        const float o1x = float(g1.ox), o1y = float(g1.oy), o2x = float(g2.ox), o2y = float(g2.oy);
        float c1x, c1y, c2x, c2y, c4x, c4y, c5x, c5y;
        // Point 1 always shares its edge with point 5, and point 2 with point 4. Front and back
        // corners swap the edges so that the triangle lists below fit both.
        if (frontCorner) {
            c1x = 5 * o2x, c1y = 5 * o2y, c2x = 5 * o1x, c2y = 5 * o1y;
            c4x = d1 * o1x, c4y = d1 * o1y, c5x = d2 * o2x, c5y = d2 * o2y;
        } else {
            c1x = 5 * o1x, c1y = 5 * o1y, c2x = 5 * o2x, c2y = 5 * o2y;
            c4x = d2 * o2x, c4y = d2 * o2y, c5x = d1 * o1x, c5y = d1 * o1y;
        }
        // The last point is the sum of the two deep offsets. At front-left with depths 30 and 20,
        // (-30, 30) and (-20, -20) give (-50, 10).
        const float off[7][2] = {{0, 0}, {c1x, c1y}, {c2x, c2y}, {c3x, c3y}, {c4x, c4y}, {c5x, c5y},
                                 {c4x + c5x, c4y + c5y}};
        std::vector<GE3DPoint> p;
        std::vector<GETextureCoordinate> fog;
        const GETextureCoordinate base = FogBase(c.first, c.second);
        for (int k = 0; k < 7; ++k) {
            // Only the corner itself has terrain height; the other six points lie at 0.
            p.emplace_back(x + off[k][0], y + off[k][1], k == 0 ? height(c.first, c.second) : 0.0f);
            fog.push_back(Offset(base, off[k][0], off[k][1]));
        }
        static const std::vector<uint16_t> kLeftTris = {0, 2, 3, 0, 3, 1, 2, 4, 3, 3, 5, 1, 4, 5, 3, 4, 6, 5};
        static const std::vector<uint16_t> kRightTris = {0, 3, 2, 0, 1, 3, 2, 3, 4, 3, 1, 5, 4, 3, 5, 4, 5, 6};
        AddSkirtPiece(p, fog, leftCorner ? kLeftTris : kRightTris);
        return;
    }

    // Only one edge in view: its skirt runs on 50 tiles towards the corner.
    const bool useFirst = a.found;
    const EdgeGeometry& g = useFirst ? g1 : g2;
    const EdgeExtent& e = useFirst ? a : b;
    const float depth = SkirtDepth(viewport, useFirst ? first : second);
    // Whether the corner lies beyond the edge's start (else beyond its end).
    bool fromStart;
    // Front starts at the left corner and ends at the right one, and back does the same; left and
    // right start at the front and end at the back. Front-right is therefore beyond the end of
    // front but before the start of right.
    if (frontCorner && leftCorner)
        fromStart = true;
    else if (frontCorner)
        fromStart = !useFirst;
    else if (leftCorner)
        fromStart = useFirst;
    else
        fromStart = false;
    const std::pair<long, long> bp = fromStart ? e0Of(g, e.startX, e.startY) : e1Of(g, e.endX, e.endY);
    // Points along the border towards the corner, against the walking step when the corner lies
    // before the start.
    const float sx = fromStart ? -float(g.wx) : float(g.wx), sy = fromStart ? -float(g.wy) : float(g.wy);
    const float bx = float(bp.first), by = float(bp.second), bz = height(bp.first, bp.second);
    const float ox = float(g.ox), oy = float(g.oy);
    // b, f, f5, b5, fd, bd.
    const float off[6][2] = {{0, 0},
                             {50 * sx, 50 * sy},
                             {50 * sx + 5 * ox, 50 * sy + 5 * oy},
                             {5 * ox, 5 * oy},
                             {50 * sx + depth * ox, 50 * sy + depth * oy},
                             {depth * ox, depth * oy}};
    std::vector<GE3DPoint> p;
    std::vector<GETextureCoordinate> fog;
    const GETextureCoordinate base = FogBase(bp.first, bp.second);
    for (int k = 0; k < 6; ++k) {
        // The first two points, b and f, both take the height of the last border point, so the top
        // of the skirt runs level over the 50 steps.
        p.emplace_back(bx + off[k][0], by + off[k][1], k < 2 ? bz : 0.0f);
        fog.push_back(Offset(base, off[k][0], off[k][1]));
    }
    // Along a front or back edge (f, b5, f5), (f, b, b5), (f5, bd, fd),
    // (f5, b5, bd); along a left or right edge (b, f5, b5), (b, f, f5),
    // (b5, fd, bd), (b5, f5, fd); each turned counter-clockwise where the
    // corner mirrors them.
    static const std::vector<uint16_t> kAlongFirst = {1, 3, 2, 1, 0, 3, 2, 5, 4, 2, 3, 5};
    static const std::vector<uint16_t> kAlongSecond = {0, 2, 3, 0, 1, 2, 3, 4, 5, 3, 2, 4};
    AddSkirtPiece(p, fog, useFirst ? kAlongFirst : kAlongSecond);
}
