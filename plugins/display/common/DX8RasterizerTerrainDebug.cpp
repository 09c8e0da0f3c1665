// Diagnostic and editing overlays over the terrain, drawn as lines and flat
// triangles through the screen's quad ring: the view frustum, grid lines,
// tile outlines, highlighted tiles, shore segments and the rows of a visible
// region.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DX8MeshInterface.h"
#include "DX8Rasterizer.h"
#include "corvane/graphics/GEPackColor.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/U2DPolygon.h"

namespace {

// Draws editor overlays by writing line or triangle vertices into the screen's shared quad vertex
// buffer and drawing them straight from there. The terrain methods first acquire the mesh
// interface for the screen, return 0 when there is none, and dereference it on every later way
// out. An OverlayStateKeeper is made before BeginOverlay, because BeginOverlay changes the
// lighting and ambient intensity that the keeper must have read. Each batch then goes through
// lock, fill, unlock and draw, starting at the dynamic buffer's position, and the caller moves
// that position on so that later writers don't reuse the vertices.
void PutQuadVertex(unsigned char* at, float x, float y, float z, uint32_t color, float u = 0.0f, float v = 0.0f)
{
    // A vertex is 64 bytes, matching the stride BeginOverlay binds: position at byte 0, packed
    // colour at 24, first texture coordinates at 32. Clearing the whole record first leaves the
    // fields in between at zero instead of whatever the locked memory held.
    std::memset(at, 0, 64);
    const float p[3] = {x, y, z};
    std::memcpy(at, p, 12);
    std::memcpy(at + 24, &color, 4);
    const float uv[2] = {u, v};
    std::memcpy(at + 32, uv, 8);
}

uint32_t Byte(float v)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 and never
    // reaches lround. In between, values round to nearest: 0.5 gives 127.5 and so 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(std::lround(v * 255.0f));
}

// The terrain height at (x, y), or 0 off the mesh.
float HeightAt(const GETerrainMesh& mesh, float x, float y)
{
    if (!mesh.GetIsValidMeshZPoint(x, y)) return 0.0f;
    const float z = mesh.GetMeshZ(x, y);
    // A height that is not finite becomes 0, so no NaN or infinity gets into a vertex position.
    return std::isfinite(z) ? z : 0.0f;
}

// Saves the screen's lighting and the ambient intensity, and puts them back.
class OverlayStateKeeper {
public:
    // Reads the state at construction, so it has to be built before anything changes it. It keeps
    // a reference to the rasterizer and must not outlive it.
    OverlayStateKeeper(GERasterizer& r, unsigned long screen)
        : mRasterizer(r), mScreen(screen), mLighting(r.GetLighting(screen)), mAmbient(r.GetAmbientIntensity()),
          mCulling(r.GetCulling())
    {
    }
    ~OverlayStateKeeper()
    {
        mRasterizer.SetLighting(mLighting, mScreen);
        mRasterizer.SetAmbientIntensity(mAmbient, mScreen);
        // Culling is put back only on request, since only DrawTerrainHighlight changes it.
        if (mRestoreCulling) mRasterizer.SetCulling(mCulling);
    }
    void RestoreCulling() { mRestoreCulling = true; }

private:
    GERasterizer& mRasterizer;
    unsigned long mScreen;
    unsigned long mLighting;
    float mAmbient;
    unsigned long mCulling;
    bool mRestoreCulling = false;
};

const d3d::ColorValue kRed{1, 0, 0, 1};
const d3d::ColorValue kNone{0, 0, 0, 0};

} // namespace

// Common setup for the overlays: 3D mode, texture, transforms, the quad buffer as stream 0, no
// shaders, and a material without specular or emissive light. Only lighting and ambient intensity
// are covered by the caller's OverlayStateKeeper; the texture, stream, shaders, colour source and
// material stay as set here after the overlay is done.
void DX8Rasterizer::BeginOverlay(unsigned long screen, GETexture* texture, const d3d::ColorValue& diffuse,
                                 const d3d::ColorValue& ambient, unsigned long colorSource, unsigned long lighting,
                                 float ambientIntensity)
{
    DX8RScreen& s = DX(screen);
    Set3DMode(screen);
    SetTexture(texture, screen);
    ResetDeviceTransforms(screen);
    SetStreamSource(0, static_cast<d3d::VertexBuffer*>(s.mDynamic[kDX8QuadVB].buffer), 64, screen);
    SetVertexShader(0, screen);
    SetPixelShader(0, screen);
    SetShadingColorSource(colorSource, screen);
    d3d::Material m;
    m.diffuse = diffuse;
    m.ambient = ambient;
    m.specular = m.emissive = kNone;
    s.mDevice->SetMaterial(m);
    SetLighting(lighting, screen);
    SetAmbientIntensity(ambientIntensity, screen);
}

long DX8Rasterizer::DrawFrustum(const std::vector<GE3DPoint>& corners, unsigned long screen)
{
    DX8RScreen& s = DX(screen);
    // The edge table indexes corners 0 to 7, so a shorter list is refused with 9 before any state
    // is touched.
    if (s.mDevice == nullptr || corners.size() < 8) return 9;
    OverlayStateKeeper keep(*this, screen);
    BeginOverlay(screen, nullptr, kRed, kNone, 1, 0, 0.0f);
    unsigned char* p = nullptr;
    if (FFLockQuadVB(24, screen, p) != 0) return 1;
    // Each edge joins two corners whose indices differ in one bit, such as 2 (010) and 6 (110).
    // The even corners form one face, the odd corners the opposite one, and the last four pairs
    // connect them. Corner order in the caller's list therefore matters.
    static const int kLines[12][2] = {{0, 2}, {4, 6}, {0, 4}, {2, 6}, {1, 3}, {5, 7},
                                      {1, 5}, {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}};
    for (int k = 0; k < 12; ++k)
        for (int e = 0; e < 2; ++e) {
            const int c = kLines[k][e];
            // Edge k fills vertices 2k and 2k + 1, so the twelve edges use exactly the 24 locked.
            // Even corners are blue and odd ones white, which tells the two faces apart and gives
            // the connecting edges one end of each colour.
            PutQuadVertex(p + 64 * (2 * k + e), corners[c].GetX(), corners[c].GetY(), corners[c].GetZ(),
                          c % 2 == 0 ? 0xFF0000FFu : 0xFFFFFFFFu);
        }
    const long result = FFUnlockQuadVB(screen);
    s.mDevice->DrawPrimitive(d3d::PrimitiveType::LineList, uint32_t(s.mDynamic[kDX8QuadVB].position), 12);
    s.mDynamic[kDX8QuadVB].position += 24;
    return result;
}

// Draws each pair of grid points as one textured line, dropping pairs that leave region 0 or the
// window or that touch no used vertex. Points are tile coordinates; the line is drawn half a unit
// lower in x and y, on the tile's corner.
long DX8Rasterizer::DrawGridLines(GETerrainMesh& mesh, std::vector<std::pair<U2DPoint<long>, U2DPoint<long>>>& pairs,
                                  GEColor& color, GETexture* texture, float start, unsigned long screen)
{
    DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);
    if (mi == nullptr) return 0;
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    if (r.mRows.empty() || pairs.empty()) {
        mi->Dereference();
        return 0;
    }
    DX8RScreen& s = DX(screen);
    OverlayStateKeeper keep(*this, screen);
    BeginOverlay(screen, texture, d3d::ColorValue{color.GetRed(), color.GetGreen(), color.GetBlue(), 1.0f}, kNone, 0,
                 0, 0.0f);
    const uint32_t packed = GEPackColor(0, color, 1.0f);
    // Two vertices a pair, cut to what the buffer holds; pairs past that limit are not drawn.
    const unsigned long count = std::min<unsigned long>(2 * pairs.size(), kDX8QuadVertexCapacity);
    unsigned char* p = nullptr;
    if (FFLockQuadVB(count, screen, p) != 0) {
        mi->Dereference();
        return 1;
    }
    // A point inside region 0's rectangle and inside the window.
    const auto inside = [&](const U2DPoint<long>& q) {
        // The upper bounds are exclusive. The window test also matters because the offset from the
        // region's minimum is used as an index into the terrain records.
        return q.x >= r.mMinX && q.x < r.mMaxX && q.y >= r.mMinY && q.y < r.mMaxY &&
               q.x - r.mMinX < DX8MeshInterface::kWindow && q.y - r.mMinY < DX8MeshInterface::kWindow;
    };
    const auto used = [&](const U2DPoint<long>& q) {
        const TerrainVertexData* d = mi->GetTerrainArrayData(int32_t(q.x - r.mMinX), int32_t(q.y - r.mMinY));
        return d != nullptr && d->mVertexUsed != 0;
    };
    const auto height = [&](const U2DPoint<long>& q) {
        // Off the mesh the height is 0, and negative heights are raised to 0. The sample is taken
        // 0.0001 inside the drawn corner: for x = 10 the vertex lies at 9.5 and the height is read
        // at about 9.5001, within the tile that was just checked.
        if (!mesh.GetIsValidTile(static_cast<unsigned long>(q.x), static_cast<unsigned long>(q.y))) return 0.0f;
        const float z = HeightAt(mesh, float(q.x) - 0.4999f, float(q.y) - 0.4999f);
        return z >= 0.0f ? z : 0.0f;
    };
    unsigned long lines = 0;
    for (unsigned long i = 0; i < count / 2; ++i) {
        const auto& [a, b] = pairs[i];
        // inside must be tested first, as used looks up a record by the point's window offset. One
        // used end is enough for the line to be drawn.
        if (!inside(a) || !inside(b) || !(used(a) || used(b))) continue;
        // Written at the count of accepted lines, not at i, so skipped pairs leave no gaps in the
        // vertices drawn. The second texture coordinate runs from start to start + 1 along each
        // line.
        PutQuadVertex(p + 64 * (2 * lines), float(a.x) - 0.5f, float(a.y) - 0.5f, height(a), packed, 0.0f, start);
        PutQuadVertex(p + 64 * (2 * lines + 1), float(b.x) - 0.5f, float(b.y) - 0.5f, height(b), packed, 0.0f,
                      start + 1.0f);
        ++lines;
    }
    const long result = FFUnlockQuadVB(screen);
    if (lines > 0)
        s.mDevice->DrawPrimitive(d3d::PrimitiveType::LineList, uint32_t(s.mDynamic[kDX8QuadVB].position),
                                 uint32_t(lines));
    // Moves past everything that was locked, not only what was drawn: with 10 pairs of which 3 are
    // skipped, 14 vertices are drawn as 7 lines and the position advances by 20.
    s.mDynamic[kDX8QuadVB].position += count;
    mi->Dereference();
    return result;
}

// Outlines tiles in red, one lock and one draw call a tile. Region 0 only decides whether there is
// anything to show; the rows walked are those of region 2, whose mLastX is inclusive.
long DX8Rasterizer::DrawTerrainGrid(GETerrainMesh& mesh, unsigned long screen)
{
    DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);
    if (mi == nullptr) return 0;
    long result = 0;
    if (!mi->GetVisibleRegion(0).mRows.empty()) {
        DX8RScreen& s = DX(screen);
        OverlayStateKeeper keep(*this, screen);
        BeginOverlay(screen, nullptr, kRed, kNone, 1, 0, 0.0f);
        for (const GETMVisibleRow& row : mi->GetVisibleRegion(2).mRows)
            for (long x = row.mFirstX; x <= row.mLastX; ++x) {
                unsigned char* p = nullptr;
                if (FFLockQuadVB(8, screen, p) != 0) break;
                const float cx = float(x), cy = float(row.mY);
                // The first corner is repeated at the end so that side k can run from corner k to
                // corner k + 1 without wrapping; side 3 closes the square with corners 3 and 4.
                const float corner[5][2] = {{cx - 0.5f, cy - 0.5f}, {cx - 0.5f, cy + 0.5f}, {cx + 0.5f, cy + 0.5f},
                                            {cx + 0.5f, cy - 0.5f}, {cx - 0.5f, cy - 0.5f}};
                for (int k = 0; k < 4; ++k)
                    for (int e = 0; e < 2; ++e) {
                        const float* c = corner[k + e];
                        PutQuadVertex(p + 64 * (2 * k + e), c[0], c[1], HeightAt(mesh, c[0], c[1]), 0xFFFF0000u);
                    }
                result = FFUnlockQuadVB(screen);
                s.mDevice->DrawPrimitive(d3d::PrimitiveType::LineList, uint32_t(s.mDynamic[kDX8QuadVB].position), 4);
                s.mDynamic[kDX8QuadVB].position += 8;
            }
    }
    mi->Dereference();
    return result;
}

// A highlighted tile is the square of side 1 round its mesh point, drawn as a
// fan of eight triangles round the point through the square's corners and
// the middles of its sides. The ground is drawn as two triangles a cell,
// split along the diagonal of rising x and y, so the ground creases along
// the lines through the point (across, along and that diagonal) and nowhere
// else inside the square: each of the fan's triangles lies in one of the
// ground's triangles, every vertex at the ground's own height, and the mark
// lies on the ground instead of dipping under it wherever the ground bends.
// (Four triangles from the corners alone sank under every convex tile and
// left the mark in patches.) A depth bias of one step keeps the mark in
// front of the ground it covers.
long DX8Rasterizer::DrawTerrainHighlight(GETerrainMesh& mesh, const U2DRectangle<long>& tiles, unsigned long screen,
                                         const GEColor& color, float alpha)
{
    constexpr unsigned long kTileVertices = 24;
    // Whole tiles only: the division rounds down, so a batch never splits a tile's 24 vertices
    // (eight triangles of three) between two locks.
    constexpr unsigned long kBatchTiles = kDX8QuadVertexCapacity / kTileVertices;
    DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);
    if (mi == nullptr) return 0;
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    if (r.mRows.empty()) {
        mi->Dereference();
        return 0;
    }
    DX8RScreen& s = DX(screen);
    OverlayStateKeeper keep(*this, screen);
    // Culling is switched off below, so the keeper is told to put it back as well.
    keep.RestoreCulling();
    uint32_t bias = 0;
    // The old depth bias is read here and restored by hand on both ways out past this point,
    // because the keeper doesn't cover it. If it can't be read, 0 is what gets restored.
    if (d3d::Failed(s.mDevice->GetRenderState(d3d::RS::ZBias, bias))) bias = 0;
    // Packed as alpha, red, green, blue from the top byte down, each clamped by Byte: alpha 0.5
    // with colour (1, 0.5, 0) gives 0x80FF8000.
    const uint32_t packed = (Byte(alpha) << 24) | (Byte(color.GetRed()) << 16) | (Byte(color.GetGreen()) << 8) |
                            Byte(color.GetBlue());
    SetCulling(0);
    BeginOverlay(screen, nullptr, d3d::ColorValue{color.GetRed(), color.GetGreen(), color.GetBlue(), 1.0f}, kNone, 1, 0,
                 0.0f);
    // Raises the bias to at least 1 but leaves a larger one in force.
    SetRS(s, d3d::RS::ZBias, std::max<uint32_t>(bias, 1));
    // Both edges of the rectangle are included, hence the + 1: left 3 and right 5 make three
    // columns.
    const unsigned long columns = static_cast<unsigned long>(std::labs(tiles.right - tiles.left)) + 1;
    const unsigned long rowsCount = static_cast<unsigned long>(std::labs(tiles.bottom - tiles.top)) + 1;
    const unsigned long total = columns * rowsCount;
    // Tiles not yet visited, counted down for skipped ones too. It is thus an upper bound on the
    // tiles still to be written, which is what a new lock has to make room for.
    unsigned long remaining = total;
    unsigned char* p = nullptr;
    long result = FFLockQuadVB(std::min<unsigned long>(kTileVertices * total, kDX8QuadVertexCapacity), screen, p);
    if (result != 0) {
        SetRS(s, d3d::RS::ZBias, bias);
        mi->Dereference();
        return result;
    }
    unsigned long pending = 0;
    // Ends the current batch: unlocks, draws the pending tiles if there are any, and advances the
    // position by the vertices drawn. With relock it locks again for the remaining tiles; if that
    // fails p stays null, which stops both tile loops.
    const auto flush = [&](bool relock) {
        result = FFUnlockQuadVB(screen);
        if (pending > 0) {
            s.mDevice->DrawPrimitive(d3d::PrimitiveType::TriangleList, uint32_t(s.mDynamic[kDX8QuadVB].position),
                                     uint32_t(8 * pending));
            s.mDynamic[kDX8QuadVB].position += kTileVertices * pending;
        }
        pending = 0;
        p = nullptr;
        if (relock &&
            FFLockQuadVB(std::min<unsigned long>(kTileVertices * remaining, kDX8QuadVertexCapacity), screen, p) != 0)
            p = nullptr;
    };
    // The square's rim, anticlockwise from its lower-left corner.
    static const float kRim[8][2] = {{-0.5f, -0.5f}, {0.0f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.0f},
                                     {0.5f, 0.5f},   {0.0f, 0.5f},  {-0.5f, 0.5f}, {-0.5f, 0.0f}};
    for (long y = tiles.top; y <= tiles.bottom && p != nullptr; ++y)
        for (long x = tiles.left; x <= tiles.right && p != nullptr; ++x) {
            if (remaining > 0) --remaining;
            const long lx = x - r.mMinX, ly = y - r.mMinY;
            if (!mesh.GetIsValidTile(static_cast<unsigned long>(x), static_cast<unsigned long>(y))) continue;
            // Tiles at offset 0 on either axis are left out along with those beyond the window,
            // and the check comes before the offsets are used to fetch a record.
            if (!(lx > 0 && lx < DX8MeshInterface::kWindowTiles && ly > 0 && ly < DX8MeshInterface::kWindowTiles))
                continue;
            const TerrainVertexData* d = mi->GetTerrainArrayData(int32_t(lx), int32_t(ly));
            if (d == nullptr || d->mTileBuilt == 0 || d->mVertexUsed == 0) continue;
            const float cx = float(x), cy = float(y);
            // The centre takes the mesh point's own height, while the rim is sampled from the
            // surface between points. Each may be non-finite, so both are guarded.
            float centreZ = mesh.GetZ(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
            if (!std::isfinite(centreZ)) centreZ = 0.0f;
            float rimZ[8];
            for (int k = 0; k < 8; ++k) rimZ[k] = HeightAt(mesh, cx + kRim[k][0], cy + kRim[k][1]);
            unsigned char* at = p + 64 * kTileVertices * pending;
            for (int k = 0; k < 8; ++k) {
                // Triangle k takes rim points k and k + 1 and the centre; the remainder brings the
                // last triangle, 7, back to rim point 0 and closes the fan.
                const int n = (k + 1) % 8;
                PutQuadVertex(at + 64 * (3 * k), cx + kRim[k][0], cy + kRim[k][1], rimZ[k], packed);
                PutQuadVertex(at + 64 * (3 * k + 1), cx + kRim[n][0], cy + kRim[n][1], rimZ[n], packed);
                PutQuadVertex(at + 64 * (3 * k + 2), cx, cy, centreZ, packed);
            }
            // Flushes a full batch only while tiles are left. When the last tile fills it, the
            // flush after the loops draws it, so no lock is taken for nothing.
            if (++pending == kBatchTiles && remaining > 0) flush(true);
        }
    // After a failed relock p is null and pending is 0, and the buffer must not be unlocked a
    // second time. With p still set, the unlock is needed even if every tile was skipped.
    if (p != nullptr || pending > 0) flush(false);
    SetRS(s, d3d::RS::ZBias, bias);
    mi->Dereference();
    return result;
}

// Draws two lines for each shore segment of a built, used tile: the segment itself, and a line
// from its end along the water direction averaged with the next segment.
long DX8Rasterizer::DrawTerrainGridShoreLine(GETerrainMesh& mesh, unsigned long screen)
{
    DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);
    if (mi == nullptr) return 0;
    const GETMVisibleRegion& r = mi->GetVisibleRegion(0);
    long result = 0;
    if (!r.mRows.empty()) {
        DX8RScreen& s = DX(screen);
        OverlayStateKeeper keep(*this, screen);
        // Unlike the other overlays this one runs with lighting on and full ambient intensity,
        // with blue as the material's diffuse and ambient colour.
        BeginOverlay(screen, nullptr, d3d::ColorValue{0, 0, 1, 1}, d3d::ColorValue{0, 0, 1, 1}, 0, 1, 1.0f);
        for (long y = r.mMinY; y < r.mMaxY; ++y)
            for (long x = r.mMinX; x < r.mMaxX; ++x) {
                // Only tiles inside the window have records to read.
                if (x - r.mMinX >= DX8MeshInterface::kWindow || y - r.mMinY >= DX8MeshInterface::kWindow) continue;
                if (!mesh.GetIsValidTile(static_cast<unsigned long>(x), static_cast<unsigned long>(y))) continue;
                const TerrainVertexData* d = mi->GetTerrainArrayData(int32_t(x - r.mMinX), int32_t(y - r.mMinY));
                if (d == nullptr || d->mTileBuilt == 0 || d->mVertexUsed == 0) continue;
                const unsigned long n = mesh.GetShoreSegmentCount(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
                for (unsigned long i = 0; i < n; ++i) {
                    const GETMShoreSegment* seg =
                        mesh.GetShoreSegment(static_cast<unsigned long>(x), static_cast<unsigned long>(y), uint8_t(i));
                    if (seg == nullptr) continue;
                    unsigned char* p = nullptr;
                    // The lock is taken only once the segment is known to exist, so every
                    // successful lock reaches its unlock. A failure leaves this tile's remaining
                    // segments undrawn and the loops go on to the next tile.
                    if (FFLockQuadVB(4, screen, p) != 0) break;
                    GEVector w;
                    seg->GetAveragedWaterDirection(seg->GetNext(), w);
                    const GE3DPoint& a = seg->GetStart();
                    const GE3DPoint& b = seg->GetEnd();
                    PutQuadVertex(p, a.GetX(), a.GetY(), a.GetZ(), 0xFFFFFFFFu);
                    PutQuadVertex(p + 64, b.GetX(), b.GetY(), b.GetZ(), 0xFFFFFFFFu);
                    PutQuadVertex(p + 128, b.GetX(), b.GetY(), b.GetZ(), 0xFFFFFFFFu);
                    // The end point offset by the direction vector, so the length of this second
                    // line is the length of that vector.
                    PutQuadVertex(p + 192, b.GetX() + w.GetX(), b.GetY() + w.GetY(), b.GetZ() + w.GetZ(), 0xFFFFFFFFu);
                    result = FFUnlockQuadVB(screen);
                    s.mDevice->DrawPrimitive(d3d::PrimitiveType::LineList, uint32_t(s.mDynamic[kDX8QuadVB].position), 2);
                    s.mDynamic[kDX8QuadVB].position += 4;
                }
            }
    }
    mi->Dereference();
    return result;
}

long DX8Rasterizer::DrawVisibleRegion(GETerrainMesh& mesh, unsigned long region, unsigned long screen)
{
    // Checked before the region is looked up, and before the mesh interface is acquired, so there
    // is nothing to release on this way out.
    if (region >= GEMeshInterface::kRegionCount) return 0;
    DX8MeshInterface* mi = AcquireMeshInterface(mesh, screen);
    if (mi == nullptr) return 0;
    long result = 0;
    const GETMVisibleRegion& drawn = mi->GetVisibleRegion(2);
    if (!mi->GetVisibleRegion(region).mRows.empty()) {
        DX8RScreen& s = DX(screen);
        OverlayStateKeeper keep(*this, screen);
        BeginOverlay(screen, nullptr, kRed, kNone, 1, 0, 0.0f);
        for (const GETMVisibleRow& row : drawn.mRows)
            for (long x = row.mFirstX; x <= row.mLastX; ++x) {
                unsigned char* p = nullptr;
                // Ten vertices a tile: two for an upright line at the tile's point and eight for
                // the four sides of its outline.
                if (FFLockQuadVB(10, screen, p) != 0) break;
                // Border tiles are green and the others red. In a row from 4 to 9 the tiles 4 and
                // 9 are green, and 5 to 8 are red unless the row itself lies on the region's first
                // or last y.
                const bool border = x == row.mFirstX || x == row.mLastX || row.mY == drawn.mMinY || row.mY == drawn.mMaxY;
                const uint32_t c = border ? 0xFF00FF00u : 0xFFFF0000u;
                const float cx = float(x), cy = float(row.mY);
                const size_t at = static_cast<size_t>(x - row.mFirstX);
                // The tile records are indexed from the row's first x. Where the row has no record
                // both heights are 0 and the upright line shrinks to a point.
                const float low = at < row.mTiles.size() ? row.mTiles[at].mMinZ : 0.0f;
                const float high = at < row.mTiles.size() ? row.mTiles[at].mMaxZ : 0.0f;
                PutQuadVertex(p, cx, cy, low, c);
                PutQuadVertex(p + 64, cx, cy, high, c);
                // Sides lie 0.4 from the centre instead of 0.5, which leaves a gap of 0.2 between
                // neighbours so that a green outline is not overdrawn by a red one.
                const float corner[5][2] = {{cx - 0.4f, cy - 0.4f}, {cx - 0.4f, cy + 0.4f}, {cx + 0.4f, cy + 0.4f},
                                            {cx + 0.4f, cy - 0.4f}, {cx - 0.4f, cy - 0.4f}};
                for (int k = 0; k < 4; ++k)
                    for (int e = 0; e < 2; ++e) {
                        const float* q = corner[k + e];
                        PutQuadVertex(p + 64 * (2 + 2 * k + e), q[0], q[1], HeightAt(mesh, q[0], q[1]), c);
                    }
                result = FFUnlockQuadVB(screen);
                s.mDevice->DrawPrimitive(d3d::PrimitiveType::LineList, uint32_t(s.mDynamic[kDX8QuadVB].position), 5);
                s.mDynamic[kDX8QuadVB].position += 10;
            }
    }
    mi->Dereference();
    return result;
}
