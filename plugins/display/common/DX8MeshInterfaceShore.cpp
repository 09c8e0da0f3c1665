// Shore polygons of a built tile: for every shore segment of its lowest
// corner a strip draped on the terrain along the coast (cut at the tile
// borders) and a flat wave reaching out over the water.

#include <algorithm>
#include <cmath>

#include "DX8MeshInterface.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GETMShoreSegment.h"
#include "corvane/graphics/GETerrainMesh.h"

namespace {

// Small vector helpers shared by the two shore builders below. They return new values and leave
// their arguments unchanged, so the same segment points can serve for the strip's axes, its planes
// and its texture coordinates.
GEVector Between(const GE3DPoint& from, const GE3DPoint& to)
{
    return GEVector(to.GetX() - from.GetX(), to.GetY() - from.GetY(), to.GetZ() - from.GetZ());
}

GEVector Sum(const GEVector& a, const GEVector& b)
{
    return GEVector(a.GetX() + b.GetX(), a.GetY() + b.GetY(), a.GetZ() + b.GetZ());
}

GEVector Normalized(GEVector v)
{
    v.Normalize();
    return v;
}

GE3DPoint Along(const GE3DPoint& p, const GEVector& v, float k)
{
    return GE3DPoint(p.GetX() + k * v.GetX(), p.GetY() + k * v.GetY(), p.GetZ() + k * v.GetZ());
}

// The second test is a negation so that NaN, which fails every ordered comparison, comes out as 0
// instead of reaching a texture coordinate or an opacity.
float Clamp01(float v)
{
    if (v > 1.0f) return 1.0f;
    if (!(v > 0.0f)) return 0.0f;
    return v;
}

bool Finite(const GE3DPoint& p) { return std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::isfinite(p.GetZ()); }

} // namespace

// Strips and waves go to separate lists, mShoreLine and mShoreWave. A null segment is passed over,
// and a corner without segments adds nothing.
void DX8MeshInterface::AddShorePolygons(long x, long y)
{
    const unsigned long count = mMesh->GetShoreSegmentCount(x, y);
    for (unsigned long i = 0; i < count; ++i) {
        const GETMShoreSegment* s = mMesh->GetShoreSegment(x, y, uint8_t(i));
        if (s != nullptr) AddShoreLine(*s);
    }
    for (unsigned long i = 0; i < count; ++i) {
        const GETMShoreSegment* s = mMesh->GetShoreSegment(x, y, uint8_t(i));
        if (s != nullptr) AddShoreWave(*s);
    }
}

// Bounds the strip with four planes, has the mesh clip it into polygons, then fans each polygon
// into triangles. Texture coordinates and opacity come from where a vertex lies along and across
// the segment.
void DX8MeshInterface::AddShoreLine(const GETMShoreSegment& segment)
{
    const GE3DPoint& S = segment.GetStart();
    const GE3DPoint& E = segment.GetEnd();
    const GEVector along = Between(S, E);
    const float length = along.GetMagnitude();
    const GEVector& water = segment.GetWaterDirection();
    // A segment without length or without a water side has no strip: its
    // planes would have no normal.
    if (!Finite(S) || !Finite(E) || !(length > 0.0f) || !(water.GetMagnitude() > 0.0f)) return;
    const GEVector d = Normalized(along);
    const GEVector W = Normalized(water);
    const GE3DPoint M((S.GetX() + E.GetX()) * 0.5f, (S.GetY() + E.GetY()) * 0.5f, (S.GetZ() + E.GetZ()) * 0.5f);
    // The strip starts 0.2 on the land side and ends 0.3 over the water, 0.5 wide in all, so M
    // lies on the shore line and not in the middle of the strip.
    const GE3DPoint A = Along(M, W, -0.2f), B = Along(M, W, 0.3f);

    const GE3DPoint corners[4] = {Along(S, W, -0.2f), Along(S, W, 0.3f), Along(E, W, -0.2f), Along(E, W, 0.3f)};
    float lowX = corners[0].GetX(), lowY = corners[0].GetY(), highX = lowX, highY = lowY;
    for (const GE3DPoint& c : corners) {
        lowX = std::min(lowX, c.GetX());
        lowY = std::min(lowY, c.GetY());
        highX = std::max(highX, c.GetX());
        highY = std::max(highY, c.GetY());
    }
    // Range handed to the clipping. A segment from (10, 20) to (11, 20) with water towards +y has
    // corners from y 19.8 to 20.3, which gives x 10 to 11 and y 19 to 20. A low of -0.2 becomes 0
    // through fabs; floored as it is, it would be -1, which has no unsigned value.
    const unsigned long minX = static_cast<unsigned long>(std::floor(std::fabs(lowX)));
    const unsigned long minY = static_cast<unsigned long>(std::floor(std::fabs(lowY)));
    const unsigned long maxX = static_cast<unsigned long>(std::floor(std::fabs(highX) + 0.5f));
    const unsigned long maxY = static_cast<unsigned long>(std::floor(std::fabs(highY) + 0.5f));

    const GETMShoreSegment* previous = segment.GetPrevious();
    const GETMShoreSegment* next = segment.GetNext();
    // Normal of the start cut: the bisector of this direction and the previous segment's, so (0,
    // 1) after (1, 0) gives about (0.707, 0.707). With no previous segment, or one that has no
    // length or runs exactly opposite, the cut stays square to this segment.
    GEVector dS = d;
    if (previous != nullptr) {
        const GEVector pd = Between(previous->GetStart(), previous->GetEnd());
        if (pd.GetMagnitude() > 0.0f) {
            const GEVector sum = Sum(d, Normalized(pd));
            if (sum.GetMagnitude() > 0.0f) dS = Normalized(sum);
        }
    }
    GEVector nE = -d;
    if (next != nullptr) {
        const GEVector nd = Between(next->GetStart(), next->GetEnd());
        if (nd.GetMagnitude() > 0.0f) {
            const GEVector sum = Sum(dS, Normalized(nd));
            if (sum.GetMagnitude() > 0.0f) nE = -Normalized(sum);
        }
    }
    const float oPrev = segment.GetAveragedOpacity(previous);
    const float oNext = segment.GetAveragedOpacity(next);

    // The normals of inner and outer face each other across the strip, and the start normal points
    // along it.
    const GE3DPlane inner(A, W), outer(B, -W), start(S, dS), end(E, nE);
    std::vector<std::vector<GE3DPoint>> polygons;
    unsigned long triangles = 0, vertices = 0;
    mMesh->ClipToTiles(inner, outer, start, end, minX, minY, maxX, maxY, polygons, triangles, vertices);

    GETextureCoordinate s0, e0, s1, e1;
    segment.GetStartCoord0(s0);
    segment.GetEndCoord0(e0);
    segment.GetStartCoord1(s1);
    segment.GetEndCoord1(e1);
    const float width = Between(A, B).GetMagnitude();
    WaterMaterialData& m = Single(mShoreLine);
    for (const std::vector<GE3DPoint>& polygon : polygons) {
        const size_t n = polygon.size();
        // A tile corner without a finite height clips to no usable point.
        if (n < 3 || !std::all_of(polygon.begin(), polygon.end(), Finite)) continue;
        // Fan triangles share no vertices: a polygon of 5 points gives 3 triangles and 9 vertices.
        // The room is claimed before the first AddVertex because the indices count from the slice
        // start, so a fan must not straddle two slices.
        m.BeginPiece(static_cast<unsigned long>(3 * (n - 2)), static_cast<unsigned long>(n - 2));
        for (size_t i = 2; i < n; ++i) {
            uint16_t idx[3];
            const GE3DPoint* tri[3] = {&polygon[0], &polygon[i - 1], &polygon[i]};
            for (int k = 0; k < 3; ++k) {
                const GE3DPoint& P = *tri[k];
                // Straight up is the fallback for a point where the mesh has no valid height.
                GEVector normal(0.0f, 0.0f, 1.0f);
                if (mMesh->GetIsValidMeshZPoint(P.GetX(), P.GetY())) mMesh->GetMeshNormal(P.GetX(), P.GetY(), normal);
                const GEVector r = Between(M, P);
                // Both values are measured from M. On a segment with a square start cut, S gives t
                // = -0.5 + 0.5 = 0 and E gives 1. Across, the shore line has s = 0.5, the land
                // side -0.2 / 0.5 + 0.5 = 0.1, and from 0.25 over the water the clamp holds s at
                // 1.
                const float t = Clamp01(dS.DotProduct(r) / length + 0.5f);
                const float s = Clamp01(W.DotProduct(r) / width + 0.5f);
                // Only U is taken from the segment's coordinates; V is the position across the
                // strip.
                const GETextureCoordinate uv0(s0.GetU() * (1.0f - t) + e0.GetU() * t, s);
                const GETextureCoordinate uv1(s1.GetU() * (1.0f - t) + e1.GetU() * t, s);
                idx[k] = m.AddVertex(P, normal, GEColor(1.0f, 1.0f, 1.0f), oPrev * (1.0f - t) + oNext * t, uv0, uv1);
            }
            m.AddTriangle(idx[0], idx[1], idx[2]);
        }
    }
}

// Adds one quad per segment, unclipped and with an upward normal. It builds no plane and divides
// by no length, so finite end points are its only condition.
void DX8MeshInterface::AddShoreWave(const GETMShoreSegment& segment)
{
    const GE3DPoint& S = segment.GetStart();
    const GE3DPoint& E = segment.GetEnd();
    if (!Finite(S) || !Finite(E)) return;
    const GETMShoreSegment* previous = segment.GetPrevious();
    const GETMShoreSegment* next = segment.GetNext();
    GEVector wS, wE;
    segment.GetAveragedWaterDirection(previous, wS);
    segment.GetAveragedWaterDirection(next, wE);
    const float oPrev = segment.GetAveragedOpacity(previous);
    const float oNext = segment.GetAveragedOpacity(next);
    GETextureCoordinate s0, e0, s1, e1;
    segment.GetStartCoord0(s0);
    segment.GetEndCoord0(e0);
    segment.GetStartCoord1(s1);
    segment.GetEndCoord1(e1);
    const auto up = [](const GETextureCoordinate& c) { return GETextureCoordinate(c.GetU(), c.GetV() + 1.0f); };
    const GEVector normal(0.0f, 0.0f, 1.0f);
    const GEColor white(1.0f, 1.0f, 1.0f);
    WaterMaterialData& m = Single(mShoreWave);
    m.BeginPiece(4, 2);
    const uint16_t a = m.AddVertex(S, normal, white, oPrev, s0, s1);
    const uint16_t b = m.AddVertex(E, normal, white, oNext, e0, e1);
    // The outer corners have opacity 0, so the wave fades out over the water, while V grows by 1
    // from shore to outer edge. With S at (4, 4) and wS = (0, 1) the corner lands at (4, 5.3).
    const uint16_t c = m.AddVertex(Along(S, wS, 1.3f), normal, white, 0.0f, up(s0), up(s1));
    const uint16_t d = m.AddVertex(Along(E, wE, 1.3f), normal, white, 0.0f, up(e0), up(e1));
    m.AddTriangle(a, c, d);
    m.AddTriangle(a, d, b);
}
