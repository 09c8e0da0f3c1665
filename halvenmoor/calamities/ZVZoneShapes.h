#pragma once
// The area of a zone: which world points and which map tiles it covers.
// Every shape keeps the tile rectangle it may cover and a float outer
// rectangle for quick rejection; the kinds add their exact test:
//   1 float circle, 2 integer circle (centre and radius truncated), 3
//   rectangle (with a margin of whole tiles around it).
// Shapes are placed from a placement record (centre, half sizes) and can
// tell which tiles a move newly covers, so that a moving zone only looks at
// the units of those tiles.
//
// Rectangles are inclusive; top is the greatest y. Rounding to a whole
// number is floor(v + 0.5); conversions to integers saturate at the 32-bit
// range (NaN gives 0), so no value from a saved game can overflow.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "corvane/graphics/U2DPolygon.h"

class ZVArchive;

using ZVTileRectangle = U2DRectangle<int32_t>;
using ZVFloatRectangle = U2DRectangle<float>;
using ZVTilePoint = U2DPoint<int32_t>;

enum ZVZoneShapeKind : uint32_t {
    kzvShapeFloatCircle = 1,
    kzvShapeIntegerCircle = 2,
    kzvShapeRectangle = 3,
};

// Where a shape goes: its centre and half sizes (a circle's radius is the
// half width).
struct ZVZoneShapeParameters {
    float mX = 0.0f, mY = 0.0f;
    int32_t mTileX = 0, mTileY = 0;
    float mHalfWidth = 0.0f, mHalfHeight = 0.0f;
    int32_t mHalfTilesX = 0, mHalfTilesY = 0;

    // A record for a centre and half sizes, the tile fields filled.
    static ZVZoneShapeParameters At(float x, float y, float halfWidth, float halfHeight);
    // The float rectangle of the record (centre plus and minus the halves).
    ZVFloatRectangle GetRectangle() const;
};

// Towards zero, saturated: tile coordinates stay far inside the 32-bit
// range, so that margins and squared distances computed from them never
// overflow.
inline int32_t ZVTruncateToInt(float v)
{
    constexpr float kLimit = 1073741824.0f; // 2^30
    if (std::isnan(v)) return 0;
    if (v >= kLimit) return int32_t(kLimit);
    if (v <= -kLimit) return -int32_t(kLimit);
    return int32_t(v);
}
// floor(v + 0.5), saturated. Floats of 2^24 and more are whole already; a
// truncated smaller one is one too great below zero when it had a fraction.
inline int32_t ZVRoundToTile(float v)
{
    const float f = v + 0.5f;
    if (!(f > -16777216.0f && f < 16777216.0f)) return ZVTruncateToInt(f);
    const int32_t t = int32_t(f);
    return float(t) > f ? t - 1 : t;
}

class ZVZoneShapeFloatCircle;
class ZVZoneShapeIntegerCircle;
class ZVZoneShapeRectangle;

// A shape takes one cache line of its own: every unit's move near a zone
// reads its rectangles.
class alignas(64) ZVZoneShapeBase {
public:
    virtual ~ZVZoneShapeBase() = default;

    // A copy of the same kind and placement.
    virtual std::unique_ptr<ZVZoneShapeBase> Clone() const = 0;

    virtual bool ContainsPoint(float x, float y) const = 0;
    virtual bool ContainsPoint3D(float x, float y, float) const { return ContainsPoint(x, y); }
    virtual bool ContainsTile(int32_t x, int32_t y) const = 0;
    virtual bool ContainsPointExact(float x, float y) const { return ContainsPoint(x, y); }
    virtual bool ContainsTileExact(int32_t x, int32_t y) const { return ContainsTile(x, y); }
    virtual ZVFloatRectangle ComputeOuterRectangle(const ZVZoneShapeParameters& p) const = 0;
    virtual ZVTileRectangle ComputeTileRectangle(const ZVZoneShapeParameters& p) const = 0;
    virtual void SetFromParameters(const ZVZoneShapeParameters& p) { Place(p); }
    // Appends the tiles the exact shape covers, in scan order (x outer,
    // y inner, both ascending).
    virtual void GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const = 0;
    // Whether the point lies at least margin inside the shape.
    virtual bool ContainsPointInset(float x, float y, float margin) const = 0;
    virtual bool ContainsTileInset(int32_t x, int32_t y, int32_t margin) const
    {
        return ContainsPointInset(float(x), float(y), float(margin));
    }
    virtual void Place(const ZVZoneShapeParameters& p) = 0;
    // Places the shape; false when the placement is the current one. With
    // listNewTiles, the tiles newly covered are appended (sorted, unique
    // when the old and new tile rectangles overlap; every covered tile in
    // scan order otherwise).
    bool MoveTo(const ZVZoneShapeParameters& p, std::vector<ZVTilePoint>& tiles, bool listNewTiles);

    // The point lies in the outer rectangle and the exact shape (the kinds'
    // own tests called directly: they are the only shapes there are).
    inline bool ContainsPointBounded(float x, float y) const;

    uint32_t GetShapeKind() const { return mShapeKind; }
    const ZVTileRectangle& GetTileRectangle() const { return mTileRectangle; }
    const ZVFloatRectangle& GetOuterRectangle() const { return mOuterRectangle; }

    // The saved form: kind, tile rectangle (left, bottom, right, top),
    // outer rectangle, then the kind's fields. Reading fails on a kind other
    // than this shape's, on a non-finite float or an inverted rectangle.
    void Visit(ZVArchive& a);
    // The same without the kind (read by whoever chose the shape by it).
    void VisitBody(ZVArchive& a);

    // Appends the tiles of newRect outside oldRect (nothing when newRect
    // lies inside oldRect); with sortUnique the list is sorted by the tile
    // order and duplicates go. Answers the list's length.
    static size_t AppendTilesInNewNotInOld(const ZVTileRectangle& newRect, const ZVTileRectangle& oldRect,
                                           std::vector<ZVTilePoint>& tiles, bool sortUnique);
    // Grows every side by v; with clamp, left and bottom do not fall below 0.
    static void Inflate(ZVFloatRectangle& r, float v, bool clamp);

protected:
    // Only the three kinds below make shapes, each of its own kind code.
    friend class ZVZoneShapeFloatCircle;
    friend class ZVZoneShapeIntegerCircle;
    friend class ZVZoneShapeRectangle;
    explicit ZVZoneShapeBase(uint32_t kind) : mShapeKind(kind) {}

    // Whether the record names the current placement.
    virtual bool IsCurrentPlacement(const ZVZoneShapeParameters& p) const = 0;
    virtual void VisitKind(ZVArchive& a) = 0;
    // The circles' outer rectangle: the centre grown by the radius + 1.
    static ZVFloatRectangle CircleOuterRectangle(const ZVZoneShapeParameters& p);
    static ZVTileRectangle RoundRectangle(const ZVFloatRectangle& r);
    // The point test's own copy of the placement, made again by every
    // change of it (placing, loading): see mBounds.
    void RefreshBounds();

    // What a moving unit's tests read comes first, in the shape's first
    // cache line: the tiles, the kind and the point test of the float
    // kinds in one form, without a branch on the kind. A point is in a
    // float circle or a rectangle when it lies in the bounds (the outer
    // rectangle, cut to the rectangle's own) and its squared distance from
    // (mCenterX, mCenterY) is at most mRadiusSquared (the circle's radius
    // squared, infinite for a rectangle). An integer circle is bounded by
    // its outer rectangle alone and asks its own test besides.
    // mBounds holds the bounds as the four limits a point's (x, y, -x, -y)
    // may not exceed: right, top, -left, -bottom (all four compared at
    // once; a NaN limit takes no point, as in the comparisons one by one).
    alignas(16) float mBounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    ZVTileRectangle mTileRectangle;
    uint32_t mShapeKind;
    float mCenterX = 0.0f, mCenterY = 0.0f, mRadiusSquared = 0.0f;
    ZVFloatRectangle mOuterRectangle;
};

class ZVZoneShapeFloatCircle final : public ZVZoneShapeBase {
public:
    ZVZoneShapeFloatCircle() : ZVZoneShapeBase(kzvShapeFloatCircle) { RefreshBounds(); }
    std::unique_ptr<ZVZoneShapeBase> Clone() const override;

    bool ContainsPoint(float x, float y) const override
    {
        const float dx = x - mCenter.x;
        const float dy = y - mCenter.y;
        return dx * dx + dy * dy <= mRadius * mRadius;
    }
    bool ContainsTile(int32_t x, int32_t y) const override { return ContainsPoint(float(x), float(y)); }
    ZVFloatRectangle ComputeOuterRectangle(const ZVZoneShapeParameters& p) const override;
    ZVTileRectangle ComputeTileRectangle(const ZVZoneShapeParameters& p) const override;
    void GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const override;
    bool ContainsPointInset(float x, float y, float margin) const override;
    void Place(const ZVZoneShapeParameters& p) override;

    float GetCenterX() const { return mCenter.x; }
    float GetCenterY() const { return mCenter.y; }
    float GetRadius() const { return mRadius; }

protected:
    bool IsCurrentPlacement(const ZVZoneShapeParameters& p) const override;
    void VisitKind(ZVArchive& a) override;

private:
    friend class ZVZoneShapeBase;
    U2DPoint<float> mCenter;
    float mRadius = 0.0f;
};

class ZVZoneShapeIntegerCircle final : public ZVZoneShapeBase {
public:
    ZVZoneShapeIntegerCircle() : ZVZoneShapeBase(kzvShapeIntegerCircle) { RefreshBounds(); }
    std::unique_ptr<ZVZoneShapeBase> Clone() const override;

    bool ContainsPoint(float x, float y) const override
    {
        return ContainsTile(ZVTruncateToInt(x), ZVTruncateToInt(y));
    }
    bool ContainsTile(int32_t x, int32_t y) const override;
    ZVFloatRectangle ComputeOuterRectangle(const ZVZoneShapeParameters& p) const override;
    ZVTileRectangle ComputeTileRectangle(const ZVZoneShapeParameters& p) const override;
    void GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const override;
    bool ContainsPointInset(float x, float y, float margin) const override;
    bool ContainsTileInset(int32_t x, int32_t y, int32_t margin) const override;
    void Place(const ZVZoneShapeParameters& p) override;

    const ZVTilePoint& GetCenter() const { return mCenter; }
    int32_t GetRadius() const { return mRadius; }

protected:
    bool IsCurrentPlacement(const ZVZoneShapeParameters& p) const override;
    void VisitKind(ZVArchive& a) override;

private:
    bool WithinSquared(int32_t x, int32_t y, int32_t radius) const;

    ZVTilePoint mCenter;
    int32_t mRadius = 0;
};

class ZVZoneShapeRectangle final : public ZVZoneShapeBase {
public:
    ZVZoneShapeRectangle() : ZVZoneShapeBase(kzvShapeRectangle) { RefreshBounds(); }
    std::unique_ptr<ZVZoneShapeBase> Clone() const override;

    bool ContainsPoint(float x, float y) const override
    {
        const ZVFloatRectangle& r = mRectangle;
        return (r.left <= x) & (x <= r.right) & (r.bottom <= y) & (y <= r.top);
    }
    bool ContainsTile(int32_t x, int32_t y) const override { return mRectangle.Contains(float(x), float(y)); }
    ZVFloatRectangle ComputeOuterRectangle(const ZVZoneShapeParameters& p) const override;
    ZVTileRectangle ComputeTileRectangle(const ZVZoneShapeParameters& p) const override;
    void GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const override;
    bool ContainsPointInset(float x, float y, float margin) const override;
    void Place(const ZVZoneShapeParameters& p) override;
    // Both rectangles again from the record (after a margin change).
    void RecomputeRectangles(const ZVZoneShapeParameters& p);
    // Covers exactly the tiles given, without margin (a fixed area: its
    // tile rectangle is taken as it is, also below 0).
    void PlaceOnTiles(const ZVTileRectangle& tiles);

    const ZVFloatRectangle& GetRectangle() const { return mRectangle; }
    uint32_t GetMargin() const { return mMargin; }
    void SetMargin(uint32_t margin) { mMargin = margin; }

protected:
    bool IsCurrentPlacement(const ZVZoneShapeParameters& p) const override { return p.GetRectangle() == mRectangle; }
    void VisitKind(ZVArchive& a) override;

private:
    friend class ZVZoneShapeBase;
    ZVFloatRectangle mRectangle;
    uint32_t mMargin = 1;
};

bool ZVZoneShapeBase::ContainsPointBounded(float x, float y) const
{
    // The float kinds answer without a branch on the point or on the kind
    // (the answers and the kinds of the zones around a moving unit follow
    // no pattern a branch could learn): every comparison is made and the
    // results are combined.
    const float dx = x - mCenterX;
    const float dy = y - mCenterY;
#if defined(__SSE__)
    // x <= right, y <= top, left <= x and bottom <= y in one comparison
    // (ordered: false where either side is NaN); negation is exact.
    const __m128 point = _mm_setr_ps(x, y, -x, -y);
    const bool box = _mm_movemask_ps(_mm_cmple_ps(point, _mm_load_ps(mBounds))) == 0xF;
#else
    const bool box = (x <= mBounds[0]) & (y <= mBounds[1]) & (-x <= mBounds[2]) & (-y <= mBounds[3]);
#endif
    const bool in = box & (dx * dx + dy * dy <= mRadiusSquared);
    if (mShapeKind == kzvShapeIntegerCircle)
        return in && static_cast<const ZVZoneShapeIntegerCircle*>(this)->ContainsPoint(x, y);
    return in;
}

// A new empty shape of a kind, or null for a kind without one.
std::unique_ptr<ZVZoneShapeBase> ZVCreateShapeOfKind(uint32_t kind);
// The same, placed from the record.
std::unique_ptr<ZVZoneShapeBase> ZVCreateShapeOfKindFrom(uint32_t kind, const ZVZoneShapeParameters& p);
