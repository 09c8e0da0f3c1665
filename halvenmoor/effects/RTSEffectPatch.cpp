// Ground patches of effect instances: the square marks of the non-zero
// geometry kinds that lie on the terrain. A fixed patch (scorch marks,
// craters) is cut once out of the terrain under it and afterwards only
// recoloured, faded and re-mapped in place; a moving patch (glows and
// shadows that travel) owns no vertices and is laid over the tiles under
// it, two triangles a tile, every frame.
#include "halvenmoor/effects/RTSEffectInstance.h"

#include <algorithm>
#include <cmath>

#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectVertexBuffers.h"

namespace {

constexpr float kPi = 3.14159265f;
// Every height of a patch is lifted this much above the ground it lies on.
constexpr float kLift = 0.01f;

// Infinities and NaN become 0, since std::clamp would pass a NaN on to lround.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
uint32_t Channel(float v) { return uint32_t(std::lround(Clamp01(v) * 255.0f)); }

bool Finite(const GE3DPoint& p) { return std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::isfinite(p.GetZ()); }

// floor(v) as a tile index, within what a tile index can hold.
int32_t TileOf(float v) { return int32_t(std::clamp(std::floor(v), -1.0e9f, 1.0e9f)); }

} // namespace

// The bounds are inclusive, and non-finite input gives the empty range 0..-1, which UpdateGeometry
// tests for. The extra half tile widens only the high side: x = 10.6 with radius 1 gives
// floor(9.6) = 9 to floor(12.1) = 12.
void RTSEffectInstance::GetTileBounds(const GE3DPoint& point, float radius, int32_t& x0, int32_t& y0, int32_t& x1,
                                      int32_t& y1)
{
    if (!Finite(point) || !std::isfinite(radius)) {
        x0 = y0 = 0;
        x1 = y1 = -1;
        return;
    }
    x0 = TileOf(point.GetX() - radius);
    y0 = TileOf(point.GetY() - radius);
    x1 = TileOf(point.GetX() + radius + 0.5f);
    y1 = TileOf(point.GetY() + radius + 0.5f);
}

// Lists the tiles row by row with rising y, then x, so the front is the low corner and the back
// the high one. Non-finite input or an area of more than kMostPatchTiles leaves the list empty; it
// is never cut short.
void RTSEffectInstance::CollectTilesAround(const GE3DPoint& point, float radius,
                                           std::vector<std::pair<int32_t, int32_t>>& tiles)
{
    tiles.clear();
    if (!Finite(point) || !std::isfinite(radius)) return;
    const auto bounds = [&](float p, int32_t& low, int32_t& high) {
        low = TileOf(p - radius);
        high = TileOf(p + radius + 0.5f);
        // Tile indices below zero are not listed. An area wholly below zero comes out as tile 0
        // alone: p = -50 with radius 1 gives 0..0.
        if (low < 0) low = 0;
        if (high < 1) high = 0;
    };
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bounds(point.GetX(), x0, x1);
    bounds(point.GetY(), y0, y1);
    if (x1 < x0 || y1 < y0) return;
    if (int64_t(x1 - x0 + 1) * int64_t(y1 - y0 + 1) > int64_t(kMostPatchTiles)) return;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) tiles.emplace_back(x, y);
}

// Projects the offset from the origin onto the two patch axes, with the origin at (0.5, 0.5). With
// a half size of 2 the scale is 1 / 4, so a point 2 along the u axis gets 2 * 0.25 + 0.5 = 1 and
// the opposite edge gets 0.
void RTSEffectInstance::ComputeDecalCoordinates(const GE3DPoint& origin, const GE3DPoint& point, float scale,
                                                float uv[2]) const
{
    const float dx = point.GetX() - origin.GetX(), dy = point.GetY() - origin.GetY(), dz = point.GetZ() - origin.GetZ();
    const GEVector& u = mDecalAxisU;
    const GEVector& v = mDecalAxisV;
    uv[0] = (dx * u.GetX() + dy * u.GetY() + dz * u.GetZ()) * scale + 0.5f;
    uv[1] = (dx * v.GetX() + dy * v.GetY() + dz * v.GetZ()) * scale + 0.5f;
}

// Sets the size and axes that the cutting and the texture mapping share. mDecalCentre must be set
// before the call, because the orientation is worked out from it.
void RTSEffectInstance::SetPatchFrame(float halfSize)
{
    // The lower limit keeps the callers' 1 / (2 * mHalfSize) finite.
    mHalfSize = std::isfinite(halfSize) ? std::max(halfSize, 0.001f) : 0.001f;
    // Half the diagonal of the square, so the tile search reaches its corners at any heading: half
    // size 1 gives about 1.414.
    mPatchRadius = std::sqrt(2.0f * mHalfSize * mHalfSize);
    GETransformation rotation, turned;
    rotation.SetFastOrientationYPR(mAngles.GetYaw(), mAngles.GetPitch(), mAngles.GetRoll());
    OrientTransformation(mDecalCentre, rotation, turned);
    const float a = UMArcTan2(turned.GetElement(1, 0), turned.GetElement(0, 0)) + kPi;
    // cos(pi / 2 - a) is sin(a), so u is the horizontal direction at angle a. Only the heading
    // survives; pitch and roll don't tilt the square.
    GEVector u(UMFastCosFullFunction(a), UMFastCosFullFunction(kPi / 2.0f - a), 0.0f);
    if (u.GetX() == 0.0f && u.GetY() == 0.0f) u = GEVector(1.0f, 0.0f, 0.0f);
    u.Normalize();
    mDecalAxisU = u;
    mDecalNormal = GEVector(0.0f, 0.0f, 1.0f);
    GEVector v;
    mDecalNormal.CrossProduct(mDecalAxisU, v);
    v.Normalize();
    mDecalAxisV = v;
}

// Cuts the terrain triangles under a fixed patch with the four sides of its square and stores the
// pieces as separate triangles. Colour, opacity and texture scale are set for the start of the
// effect, and the change flags tell RefreshPatch what to rewrite later.
void RTSEffectInstance::BuildGeometry()
{
    // Set before the early returns, so a patch that comes out empty also counts as built until
    // InvalidateGeometryInRect clears the flag.
    mGeometryBuilt = 1;
    delete mVertexArray;
    mVertexArray = nullptr;
    mPrimitiveCount = mVertexCount = 0;
    mDecalOutline.clear();
    if (mEffect == nullptr) return;
    const RTSEffect& c = *mEffect;

    mDecalCentre = mLocalPosition;
    float rgb[3] = {Clamp01(mStartColor.GetRed()), Clamp01(mStartColor.GetGreen()), Clamp01(mStartColor.GetBlue())};
    const float opacity = mOpacityStart;
    // Blend modes 1 and 2 work the opacity into the colour. Red 0.8 at opacity 0.25 becomes 0.2 in
    // mode 1 and 0.6 in mode 2.
    const float factor = c.mBlendMode == 1 ? opacity : c.mBlendMode == 2 ? 1.0f - opacity : 1.0f;
    for (float& channel : rgb) channel *= factor;
    // Alpha takes the top byte, then red, green and blue: full opacity with red 0.5 alone gives
    // 0xFF800000.
    const uint32_t packed = Channel(opacity) << 24 | Channel(rgb[0]) << 16 | Channel(rgb[1]) << 8 | Channel(rgb[2]);

    mOpacityChanges = mOpacityStart != mOpacityEnd;
    // Because the colour can carry the opacity, a fade in a non-zero blend mode counts as a colour
    // change as well.
    mColorChanges = mStartColor.GetRed() != mEndColor.GetRed() || mStartColor.GetGreen() != mEndColor.GetGreen() ||
                    mStartColor.GetBlue() != mEndColor.GetBlue() || (c.mBlendMode != 0 && mOpacityChanges);
    mSizeChanges = mSizeStart != mSizeEnd;
    mAnyChanges = mOpacityChanges || mColorChanges || mSizeChanges;

    // The cut is made once at the larger of the two sizes. Later sizes only change the texture
    // coordinates, so the geometry has to cover the widest moment.
    SetPatchFrame(0.5f * std::max(mSizeStart, mSizeEnd));
    const float h = mHalfSize;
    mTextureScale = 1.0f / (2.0f * h);
    if (!Finite(mDecalCentre)) return;
    const GE3DPoint& o = mDecalCentre;
    const GEVector& u = mDecalAxisU;
    const GEVector& v = mDecalAxisV;
    const auto at = [&](float su, float sv) {
        return GE3DPoint(o.GetX() + su * u.GetX() + sv * v.GetX(), o.GetY() + su * u.GetY() + sv * v.GetY(), o.GetZ());
    };
    // All four normals point into the square. They are horizontal, so the planes stand upright and
    // cut at any terrain height; moving the centre to the ground afterwards doesn't affect them.
    const GE3DPlane planes[4] = {
        GE3DPlane(at(h, 0.0f), GEVector(-u.GetX(), -u.GetY(), -u.GetZ())),
        GE3DPlane(at(-h, 0.0f), u),
        GE3DPlane(at(0.0f, -h), v),
        GE3DPlane(at(0.0f, h), GEVector(-v.GetX(), -v.GetY(), -v.GetZ())),
    };

    std::vector<std::pair<int32_t, int32_t>> tiles;
    CollectTiles(mDecalCentre, mPatchRadius, tiles);
    GE3DPoint ground;
    GetGroundPoint(mDecalCentre, ground);
    mDecalCentre.SetZ(ground.GetZ());
    const float centreHeight = mDecalCentre.GetZ();
    const uint32_t kind = c.mGeometryKind;
    // Without ground at a corner the centre's height stands in. Kind 2 never goes below height 0
    // and kind 4 lies flat at 0: ground at -1.5 gives 0.01 for both and -1.49 for the other kinds,
    // lift included.
    const auto corner = [&](int32_t x, int32_t y) {
        GE3DPoint p(float(x), float(y), 0.0f), g;
        float z = GetGroundPoint(p, g) ? g.GetZ() : centreHeight;
        if (kind == 2) z = std::max(z, 0.0f);
        if (kind == 4) z = 0.0f;
        return GE3DPoint(p.GetX(), p.GetY(), z + kLift);
    };

    std::vector<std::vector<GE3DPoint>> polygons;
    uint32_t counted = 0, low = 0;
    std::vector<GE3DPoint> ring, clipped;
    for (const auto& [x, y] : tiles) {
        // The diagonal runs from (x, y) to (x + 1, y + 1), the same split that moving patches get
        // from WriteTileQuad.
        const GE3DPoint triangles[2][3] = {{corner(x, y), corner(x, y + 1), corner(x + 1, y + 1)},
                                           {corner(x, y), corner(x + 1, y + 1), corner(x + 1, y)}};
        for (const auto& triangle : triangles) {
            // Each plane cuts what the one before it left, so the ring may gain corners on the way
            // or vanish altogether.
            ring.assign(triangle, triangle + 3);
            bool empty = false;
            for (const GE3DPlane& plane : planes) {
                if (plane.ClipVertices(ring, clipped) == 0) {
                    empty = true;
                    break;
                }
                ring.swap(clipped);
            }
            if (empty || ring.size() < 3) continue;
            // What lies only along an edge of the square (tiles beside it)
            // covers nothing.
            float twiceArea = 0.0f;
            // Shoelace sum over x and y only, which is twice the area seen from above; the sign
            // depends on the winding, hence the fabs below.
            for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
                twiceArea += ring[j].GetX() * ring[i].GetY() - ring[i].GetX() * ring[j].GetY();
            // The limit grows with the square's own area. The negated comparison also drops a NaN
            // area, which a plain <= would let through.
            if (!(std::fabs(twiceArea) > 1.0e-6f * h * h)) continue;
            mVertexCount += uint32_t(ring.size());
            // A convex ring of k corners makes a fan of k - 2 triangles: five corners give three.
            mPrimitiveCount += uint32_t(ring.size()) - 2;
            counted += uint32_t(ring.size());
            // Heights include the lift here, so only points whose ground lies below 0 count as
            // low.
            for (const GE3DPoint& p : ring)
                if (p.GetZ() < kLift) ++low;
            polygons.push_back(ring);
        }
    }
    // A terrain-following patch mostly under water is not drawn.
    if (kind != 0 && kind != 2 && kind != 4 && 2 * low > counted) mPrimitiveCount = mVertexCount = 0;
    if (mPrimitiveCount == 0 || mVertexCount == 0) {
        mPrimitiveCount = mVertexCount = 0;
        return;
    }

    mVertexArray = new GEVertexArray(3 * mPrimitiveCount);
    const GEColor colour(rgb[0], rgb[1], rgb[2]);
    uint32_t written = 0;
    for (const std::vector<GE3DPoint>& polygon : polygons) {
        // Writes the fan around the polygon's first corner. No vertices are shared between
        // triangles, so five corners become nine vertices.
        for (size_t i = 2; i < polygon.size(); ++i) {
            for (const GE3DPoint& p : {polygon[0], polygon[i - 1], polygon[i]}) {
                GEVector normal;
                GetTerrainNormal(p, normal);
                float uv[2];
                ComputeDecalCoordinates(mDecalCentre, p, mTextureScale, uv);
                mVertexArray->SetVertex(colour, p, normal, GETextureCoordinate(uv[0], uv[1]), opacity, written,
                                        packed);
                // Keeps one point per vertex at the same index, from which RefreshPatch computes
                // new texture coordinates.
                mDecalOutline.push_back(p);
                ++written;
            }
        }
    }
    // Until here the count held polygon corners; from now on it is the number of vertices written.
    mVertexCount = written;
}

// Prepares a moving patch for the current frame: centre, axes, height limits and tile range, which
// WriteTileGeometry then reads. The counts are cleared first, so every early return leaves a patch
// that draws nothing.
void RTSEffectInstance::UpdateGeometry()
{
    mPrimitiveCount = mVertexCount = 0;
    if (mEffect == nullptr) return;
    const RTSEffect& c = *mEffect;
    GetGroundPoint(mWorldPosition, mDecalCentre);
    float size = Blend(mSizeStart, mSizeEnd, c.mSize.mCurve, mLifeFraction);
    if (!std::isfinite(size)) size = 0.0f;
    SetPatchFrame(0.5f * size);
    mTextureScale = 1.0f / (2.0f * mHalfSize);
    // The limits clamp corner heights before the lift: 0 to 100 for kind 2, -100 to 0 for kind 4,
    // and -100 to 100 otherwise.
    mMaxHeight = c.mGeometryKind == 4 ? 0.0f : 100.0f;
    mMinHeight = c.mGeometryKind == 2 ? 0.0f : -100.0f;
    GetTileBounds(mWorldPosition, mPatchRadius, mTileX0, mTileY0, mTileX1, mTileY1);
    if (mTileX1 < mTileX0 || mTileY1 < mTileY0) return;
    // Widened before the arithmetic: indices reach 1e9 either way, so the product can come to
    // about 4e18, which still fits in 64 bits.
    const int64_t n = (int64_t(mTileX1) - mTileX0 + 1) * (int64_t(mTileY1) - mTileY0 + 1);
    if (n > int64_t(kMostPatchTiles)) { // wider than a batch holds: not drawn
        mTileX1 = mTileX0 - 1;
        return;
    }
    mPrimitiveCount = uint32_t(2 * n);
    mVertexCount = uint32_t(6 * n);
}

// Emits one quad per tile from the state UpdateGeometry left, so that must have run first. Corner
// heights depend only on the corner's position and the patch, so neighbouring tiles meet without
// gaps. Nothing is clipped to the square: texture coordinates outside 0..1 mark the parts beyond
// it.
void RTSEffectInstance::WriteTileGeometry(GERasterizer& rasterizer, uint32_t layer, const float colour[3],
                                          float opacity, uint32_t screen)
{
    if (mPrimitiveCount == 0) return;
    const float centreHeight = std::isfinite(mDecalCentre.GetZ()) ? mDecalCentre.GetZ() : 0.0f;
    RTSEffectVertexBuffers::TileCorner corners[4];
    for (int32_t y = mTileY0; y <= mTileY1; ++y) {
        for (int32_t x = mTileX0; x <= mTileX1; ++x) {
            const int32_t at[4][2] = {{x, y}, {x, y + 1}, {x + 1, y + 1}, {x + 1, y}};
            for (int k = 0; k < 4; ++k) {
                float z = 0.0f;
                // A corner without a usable height takes the centre's, so no NaN reaches the clamp
                // or the vertex.
                if (!GetTileHeight(at[k][0], at[k][1], z) || !std::isfinite(z)) z = centreHeight;
                z = std::clamp(z, mMinHeight, mMaxHeight) + kLift;
                RTSEffectVertexBuffers::TileCorner& corner = corners[k];
                corner.mPoint = GE3DPoint(float(at[k][0]), float(at[k][1]), z);
                ComputeDecalCoordinates(mDecalCentre, corner.mPoint, mTextureScale, corner.mUV);
                GetTileNormal(at[k][0], at[k][1], corner.mNormal);
            }
            RTSEffectVertexBuffers::WriteTileQuad(rasterizer, corners, colour, opacity, layer, screen);
        }
    }
}

// Marks a fixed patch for rebuilding when the changed terrain rectangle touches its tiles; the old
// vertices stay until then. Both ranges are inclusive, so tiles 4..6 and a rectangle 6..9 overlap.
void RTSEffectInstance::InvalidateGeometryInRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (mEffect == nullptr || mEffect->mGeometryKind == 0 || !mGeometryBuilt) return;
    std::vector<std::pair<int32_t, int32_t>> tiles;
    CollectTiles(mDecalCentre, mPatchRadius, tiles);
    if (tiles.empty()) return;
    // Front and back serve as the low and high corners, which relies on the list being in row
    // order.
    const auto& [fx, fy] = tiles.front();
    const auto& [lx, ly] = tiles.back();
    if (fx <= x1 && x0 <= lx && fy <= y1 && y0 <= ly) mGeometryBuilt = 0;
}

// Rewrites only the attributes that change over the effect's life; vertex positions and normals
// stay as cut.
void RTSEffectInstance::RefreshPatch(const float colour[3], float opacity, float size)
{
    if (mVertexArray == nullptr || !mAnyChanges) return;
    const uint32_t n = std::min<uint32_t>(mVertexCount, uint32_t(mDecalOutline.size()));
    const GEColor c(colour[0], colour[1], colour[2]);
    const uint32_t alpha = Channel(opacity) << 24;
    // The full size equals twice the half size, so this matches the scale BuildGeometry used. A
    // patch cut at size 4 and now at size 2 has scale 0.5: the texture fills the inner 1 unit each
    // way, and the old edge at 2 gets 1.5.
    const float scale = 1.0f / std::max(std::isfinite(size) ? size : 0.0f, 0.001f);
    for (uint32_t i = 0; i < n; ++i) {
        if (mColorChanges) mVertexArray->SetColor(c, i);
        // Exchanges the alpha byte and keeps the 24 colour bits.
        if (mOpacityChanges) mVertexArray->SetPackedColor((mVertexArray->GetPackedColor(i) & 0x00FFFFFFu) | alpha, i);
        if (mSizeChanges) {
            float uv[2];
            ComputeDecalCoordinates(mDecalCentre, mDecalOutline[i], scale, uv);
            mVertexArray->SetTextureCoordinate(GETextureCoordinate(uv[0], uv[1]), i);
        }
    }
}
