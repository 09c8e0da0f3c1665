/*
 * Turns a placement record into a zone's exact shape, its float outer rectangle and its tile
 * rectangle, and answers which points and tiles lie inside. Place stores the kind's own fields,
 * derives both rectangles and ends with RefreshBounds, which makes the copy that
 * ContainsPointBounded reads; loading through VisitBody ends the same way. MoveTo wraps Place and
 * compares the tile rectangles before and after to list tiles for a moving zone. A change of
 * centre, radius or rectangle without RefreshBounds would leave the bounded test answering for the
 * old place.
 */
#include "halvenmoor/calamities/ZVZoneShapes.h"

#include <algorithm>
#include <limits>
#include <cmath>

#include "halvenmoor/units/ZVArchive.h"

namespace {

constexpr int32_t kMaxSavedMargin = 256;
// At this size a float still resolves eighths of a tile, so loaded positions keep usable
// fractions.
constexpr float kMaxSavedCoordinate = 1048576.0f; // 2^20
constexpr int32_t kMaxSavedRadius = 1 << 20;

// Edges are inclusive, so rectangles that share one column overlap: right 5 meets left 5, but not
// left 6.
bool Overlap(const ZVTileRectangle& n, const ZVTileRectangle& o)
{
    return n.left <= o.right && n.right >= o.left && n.bottom <= o.top && n.top >= o.bottom;
}

bool Inside(const ZVTileRectangle& inner, const ZVTileRectangle& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
           inner.top <= outer.top;
}

void VisitTileRectangle(ZVArchive& a, ZVTileRectangle& r)
{
    a.I32("TileLeft", r.left);
    a.I32("TileBottom", r.bottom);
    a.I32("TileRight", r.right);
    a.I32("TileTop", r.top);
    // Checked on reading only, after all four values are in; a refused rectangle stays in r, so
    // the caller must heed the archive's failure.
    if (a.IsReading() && !r.IsProper()) a.Fail();
}

bool SavedFloatOK(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxSavedCoordinate; }

void VisitFloatRectangle(ZVArchive& a, const char* prefix, ZVFloatRectangle& r)
{
    // Only the first letter of the prefix counts: "Outer" picks the Outer names, "Rect" the plain
    // ones. A rectangle shape saves both kinds, so the names must differ.
    const bool outer = prefix[0] == 'O';
    a.F32(outer ? "OuterLeft" : "Left", r.left);
    a.F32(outer ? "OuterBottom" : "Bottom", r.bottom);
    a.F32(outer ? "OuterRight" : "Right", r.right);
    a.F32(outer ? "OuterTop" : "Top", r.top);
    if (a.IsReading() && (!SavedFloatOK(r.left) || !SavedFloatOK(r.bottom) || !SavedFloatOK(r.right) ||
                          !SavedFloatOK(r.top) || !r.IsProper()))
        a.Fail();
}

// The tiles of a scan box (x outer, y inner) that pass a test.
template <class Test>
void ScanBox(int32_t left, int32_t right, int32_t bottom, int32_t top, std::vector<ZVTilePoint>& tiles, Test test)
{
    // A box with left above right or bottom above top yields nothing; AppendTilesInNewNotInOld
    // relies on this for sides where the new rectangle does not stick out.
    for (int32_t x = left; x <= right; ++x)
        for (int32_t y = bottom; y <= top; ++y)
            if (test(x, y)) tiles.emplace_back(x, y);
}

} // namespace

ZVZoneShapeParameters ZVZoneShapeParameters::At(float x, float y, float halfWidth, float halfHeight)
{
    ZVZoneShapeParameters p;
    p.mX = x;
    p.mY = y;
    p.mTileX = ZVRoundToTile(x);
    p.mTileY = ZVRoundToTile(y);
    p.mHalfWidth = halfWidth;
    p.mHalfHeight = halfHeight;
    p.mHalfTilesX = ZVRoundToTile(halfWidth);
    p.mHalfTilesY = ZVRoundToTile(halfHeight);
    return p;
}

ZVFloatRectangle ZVZoneShapeParameters::GetRectangle() const
{
    // The arguments go top, left, right, bottom. Centre (10, 20) with halves 3 and 2 gives left 7,
    // right 13, bottom 18, top 22.
    return ZVFloatRectangle(mY + mHalfHeight, mX - mHalfWidth, mX + mHalfWidth, mY - mHalfHeight);
}

// ---- base ----

bool ZVZoneShapeBase::MoveTo(const ZVZoneShapeParameters& p, std::vector<ZVTilePoint>& tiles, bool listNewTiles)
{
    if (IsCurrentPlacement(p)) return false;
    // Copied before Place, which overwrites the member.
    const ZVTileRectangle old = mTileRectangle;
    Place(p);
    // A move within the same tiles still answers true, but lists nothing.
    if (mTileRectangle == old) return true;
    if (listNewTiles) {
        // This branch compares tile rectangles, not exact shapes, so for a circle the list can
        // hold corner tiles outside the circle. Its sort also reorders whatever the caller already
        // had in the list.
        if (Overlap(mTileRectangle, old))
            AppendTilesInNewNotInOld(mTileRectangle, old, tiles, true);
        else
            GetCoveredTiles(tiles);
    }
    return true;
}

void ZVZoneShapeBase::Visit(ZVArchive& a)
{
    // The kind goes through a local copy, so a wrong saved value never changes mShapeKind, on
    // which the casts in RefreshBounds depend.
    uint32_t kind = mShapeKind;
    a.U32("ShapeKind", kind);
    if (a.IsReading() && kind != mShapeKind) a.Fail();
    VisitBody(a);
}

void ZVZoneShapeBase::VisitBody(ZVArchive& a)
{
    VisitTileRectangle(a, mTileRectangle);
    VisitFloatRectangle(a, "Outer", mOuterRectangle);
    VisitKind(a);
    // Must follow VisitKind: the bounds are not saved and are derived from the outer rectangle
    // together with the kind's own fields.
    if (a.IsReading()) RefreshBounds();
}

namespace {

// The greater and the lesser of two bounds, NaN when either is (so that a
// test against the combined bound fails as a test against both would).
float GreaterBound(float a, float b)
{
    // Without this test a NaN could vanish: with a = 3 and b = NaN, a < b is false and 3 would be
    // returned.
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<float>::quiet_NaN();
    return a < b ? b : a;
}
float LesserBound(float a, float b)
{
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<float>::quiet_NaN();
    return b < a ? b : a;
}

} // namespace

void ZVZoneShapeBase::RefreshBounds()
{
    ZVFloatRectangle bounds = mOuterRectangle;
    mCenterX = mCenterY = 0.0f;
    // Infinity lets the distance test pass for finite points, so a rectangle or integer circle is
    // limited by the bounds alone at that step.
    mRadiusSquared = std::numeric_limits<float>::infinity();
    if (mShapeKind == kzvShapeFloatCircle) {
        const auto* circle = static_cast<const ZVZoneShapeFloatCircle*>(this);
        mCenterX = circle->mCenter.x;
        mCenterY = circle->mCenter.y;
        mRadiusSquared = circle->mRadius * circle->mRadius;
    } else if (mShapeKind == kzvShapeRectangle) {
        // Inside both rectangles: inside the one they share.
        const ZVFloatRectangle& r = static_cast<const ZVZoneShapeRectangle*>(this)->mRectangle;
        // The outer rectangle is clamped at 0 and can be the tighter one: with a rectangle from -2
        // and an outer left of 0, the bound is 0.
        bounds.left = GreaterBound(mOuterRectangle.left, r.left);
        bounds.bottom = GreaterBound(mOuterRectangle.bottom, r.bottom);
        bounds.right = LesserBound(mOuterRectangle.right, r.right);
        bounds.top = LesserBound(mOuterRectangle.top, r.top);
    }
    mBounds[0] = bounds.right;
    mBounds[1] = bounds.top;
    // Negated so that one "not greater" comparison serves all four sides. For left 7 the limit is
    // -7: x = 8 gives -8 and passes, x = 6 gives -6 and fails.
    mBounds[2] = -bounds.left;
    mBounds[3] = -bounds.bottom;
}

size_t ZVZoneShapeBase::AppendTilesInNewNotInOld(const ZVTileRectangle& n, const ZVTileRectangle& o,
                                                 std::vector<ZVTilePoint>& tiles, bool sortUnique)
{
    // Returns before the sort, so a list handed in unsorted stays so even with sortUnique.
    if (n == o || Inside(n, o)) return tiles.size();
    auto outsideOld = [&](int32_t x, int32_t y) { return n.Contains(x, y) && !o.Contains(x, y); };
    if (!Overlap(n, o)) {
        // The sides are measured in 64 bits because right minus left can exceed the 32-bit range.
        tiles.reserve(tiles.size() + size_t(int64_t(n.right) - n.left + 1) * size_t(int64_t(n.top) - n.bottom + 1));
        ScanBox(n.left, n.right, n.bottom, n.top, tiles, outsideOld);
    } else {
        // The four strips overlap at the corners, so a tile can be appended twice. Old 0..2 and
        // new 1..3 on both axes give three tiles above and three to the right, with (3, 3) in
        // both: five once sorted and made unique.
        ScanBox(n.left, n.right, n.bottom, o.bottom - 1, tiles, outsideOld); // below the old rectangle
        ScanBox(n.left, n.right, o.top + 1, n.top, tiles, outsideOld);       // above it
        ScanBox(n.left, o.left - 1, n.bottom, n.top, tiles, outsideOld);     // left of it
        ScanBox(o.right + 1, n.right, n.bottom, n.top, tiles, outsideOld);   // right of it
    }
    if (sortUnique && !tiles.empty()) {
        std::sort(tiles.begin(), tiles.end());
        tiles.erase(std::unique(tiles.begin(), tiles.end()), tiles.end());
    }
    return tiles.size();
}

void ZVZoneShapeBase::Inflate(ZVFloatRectangle& r, float v, bool clamp)
{
    r.left -= v;
    r.bottom -= v;
    r.right += v;
    r.top += v;
    if (clamp) {
        if (r.left < 0.0f) r.left = 0.0f;
        if (r.bottom < 0.0f) r.bottom = 0.0f;
    }
}

ZVFloatRectangle ZVZoneShapeBase::CircleOuterRectangle(const ZVZoneShapeParameters& p)
{
    ZVFloatRectangle r(p.mY, p.mX, p.mX, p.mY);
    // The extra 1 is needed by the integer circle, which truncates points: with centre 10 and
    // radius 3 it takes x = 13.99 as tile 13, and an outer edge at 13 would reject it. Circles
    // ignore the half height.
    Inflate(r, p.mHalfWidth + 1.0f, true);
    return r;
}

ZVTileRectangle ZVZoneShapeBase::RoundRectangle(const ZVFloatRectangle& r)
{
    return ZVTileRectangle(ZVRoundToTile(r.top), ZVRoundToTile(r.left), ZVRoundToTile(r.right),
                           ZVRoundToTile(r.bottom));
}

// ---- float circle ----

std::unique_ptr<ZVZoneShapeBase> ZVZoneShapeFloatCircle::Clone() const
{
    return std::make_unique<ZVZoneShapeFloatCircle>(*this);
}

ZVFloatRectangle ZVZoneShapeFloatCircle::ComputeOuterRectangle(const ZVZoneShapeParameters& p) const
{
    return CircleOuterRectangle(p);
}

ZVTileRectangle ZVZoneShapeFloatCircle::ComputeTileRectangle(const ZVZoneShapeParameters& p) const
{
    return RoundRectangle(ComputeOuterRectangle(p));
}

void ZVZoneShapeFloatCircle::GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const
{
    const int32_t cx = ZVRoundToTile(mCenter.x);
    const int32_t cy = ZVRoundToTile(mCenter.y);
    // The 2 is only slack for rounding; the test decides. Tiles are probed just inside their lower
    // left corner, so with centre (10, 10) and radius 3 tile (7, 10) is listed and (13, 10) is
    // not, though ContainsTile accepts both.
    const int32_t k = ZVRoundToTile(mRadius) + 2;
    ScanBox(std::max(cx - k, 0), cx + k, std::max(cy - k, 0), cy + k, tiles,
            [&](int32_t x, int32_t y) { return ContainsPoint(float(x) + 0.01f, float(y) + 0.01f); });
}

bool ZVZoneShapeFloatCircle::ContainsPointInset(float x, float y, float margin) const
{
    // Held at 0 because squaring would hide a negative radius: radius 3 with margin 5 would give
    // -2 and accept points within 2 of the centre.
    const float k = std::max(mRadius - margin, 0.0f);
    const float dx = x - mCenter.x;
    const float dy = y - mCenter.y;
    return dx * dx + dy * dy <= k * k;
}

bool ZVZoneShapeFloatCircle::IsCurrentPlacement(const ZVZoneShapeParameters& p) const
{
    return p.mX == mCenter.x && p.mY == mCenter.y && p.mHalfWidth == mRadius;
}

void ZVZoneShapeFloatCircle::Place(const ZVZoneShapeParameters& p)
{
    if (IsCurrentPlacement(p)) return;
    mCenter = U2DPoint<float>(p.mX, p.mY);
    mRadius = p.mHalfWidth;
    // Order matters: the tile rectangle is rounded from the new outer rectangle, and RefreshBounds
    // reads that one, the centre and the radius.
    mOuterRectangle = ComputeOuterRectangle(p);
    mTileRectangle = RoundRectangle(mOuterRectangle);
    RefreshBounds();
}

void ZVZoneShapeFloatCircle::VisitKind(ZVArchive& a)
{
    a.F32("Radius", mRadius);
    a.F32("CenterX", mCenter.x);
    a.F32("CenterY", mCenter.y);
    // A negative radius is refused because the point test squares it and would treat it as
    // positive.
    if (a.IsReading() && (!SavedFloatOK(mRadius) || mRadius < 0.0f || !SavedFloatOK(mCenter.x) ||
                          !SavedFloatOK(mCenter.y)))
        a.Fail();
}

// ---- integer circle ----

std::unique_ptr<ZVZoneShapeBase> ZVZoneShapeIntegerCircle::Clone() const
{
    return std::make_unique<ZVZoneShapeIntegerCircle>(*this);
}

bool ZVZoneShapeIntegerCircle::WithinSquared(int32_t x, int32_t y, int32_t radius) const
{
    // Widened before subtracting and squaring: a difference of 50000 squares to 2.5 billion, past
    // the 32-bit range. The rim counts as inside, so radius 3 takes offsets (3, 0) and (2, 2) but
    // not (3, 1).
    const int64_t dx = int64_t(x) - mCenter.x;
    const int64_t dy = int64_t(y) - mCenter.y;
    return dx * dx + dy * dy <= int64_t(radius) * radius;
}

bool ZVZoneShapeIntegerCircle::ContainsTile(int32_t x, int32_t y) const { return WithinSquared(x, y, mRadius); }

ZVFloatRectangle ZVZoneShapeIntegerCircle::ComputeOuterRectangle(const ZVZoneShapeParameters& p) const
{
    return CircleOuterRectangle(p);
}

ZVTileRectangle ZVZoneShapeIntegerCircle::ComputeTileRectangle(const ZVZoneShapeParameters& p) const
{
    return RoundRectangle(ComputeOuterRectangle(p));
}

void ZVZoneShapeIntegerCircle::GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const
{
    ZVTileRectangle box(mCenter);
    box.Inflate(mRadius + 2, true);
    ScanBox(box.left, box.right, box.bottom, box.top, tiles,
            [&](int32_t x, int32_t y) { return WithinSquared(x, y, mRadius); });
}

bool ZVZoneShapeIntegerCircle::ContainsPointInset(float x, float y, float margin) const
{
    // The margin is truncated too: radius 5 with margin 1.9 tests against 4.
    return WithinSquared(ZVTruncateToInt(x), ZVTruncateToInt(y), std::max(mRadius - ZVTruncateToInt(margin), 0));
}

bool ZVZoneShapeIntegerCircle::ContainsTileInset(int32_t x, int32_t y, int32_t margin) const
{
    // Stays in integers, unlike the base version, since floats hold every whole number only up to
    // 2^24. A margin beyond the radius leaves just the centre tile.
    return WithinSquared(x, y, int32_t(std::max(int64_t(mRadius) - margin, int64_t(0))));
}

bool ZVZoneShapeIntegerCircle::IsCurrentPlacement(const ZVZoneShapeParameters& p) const
{
    // Compares truncated values, so a step from 10.2 to 10.9 is no move: MoveTo answers false and
    // the rectangles stay as they were.
    return ZVTruncateToInt(p.mX) == mCenter.x && ZVTruncateToInt(p.mY) == mCenter.y &&
           ZVTruncateToInt(p.mHalfWidth) == mRadius;
}

void ZVZoneShapeIntegerCircle::Place(const ZVZoneShapeParameters& p)
{
    if (IsCurrentPlacement(p)) return;
    mCenter = ZVTilePoint(ZVTruncateToInt(p.mX), ZVTruncateToInt(p.mY));
    mRadius = ZVTruncateToInt(p.mHalfWidth);
    // Derived from the untruncated record. Centre 10.9 and radius 3 give 6.9 to 14.9, which still
    // holds the accepted range from 7 to just under 14.
    mOuterRectangle = ComputeOuterRectangle(p);
    mTileRectangle = RoundRectangle(mOuterRectangle);
    RefreshBounds();
}

void ZVZoneShapeIntegerCircle::VisitKind(ZVArchive& a)
{
    a.I32("Radius", mRadius);
    a.I32("CenterX", mCenter.x);
    a.I32("CenterY", mCenter.y);
    const auto inRange = [](int32_t v) { return v >= -kMaxSavedRadius && v <= kMaxSavedRadius; };
    if (a.IsReading() && (mRadius < 0 || !inRange(mRadius) || !inRange(mCenter.x) || !inRange(mCenter.y))) a.Fail();
}

// ---- rectangle ----

std::unique_ptr<ZVZoneShapeBase> ZVZoneShapeRectangle::Clone() const
{
    return std::make_unique<ZVZoneShapeRectangle>(*this);
}

ZVFloatRectangle ZVZoneShapeRectangle::ComputeOuterRectangle(const ZVZoneShapeParameters& p) const
{
    ZVFloatRectangle r = p.GetRectangle();
    Inflate(r, float(mMargin), true);
    // Grown by the margin, then widened to whole tiles: 7.5 to 12.5 with margin 1 becomes 6.5 to
    // 13.5, then 6 to just under 14.
    r.left = std::floor(r.left);
    r.bottom = std::floor(r.bottom);
    r.right = std::floor(r.right) + 1.0f - 1e-5f;
    r.top = std::floor(r.top) + 1.0f - 1e-5f;
    return r;
}

ZVTileRectangle ZVZoneShapeRectangle::ComputeTileRectangle(const ZVZoneShapeParameters& p) const
{
    const ZVFloatRectangle r = p.GetRectangle();
    ZVTileRectangle t;
    t.bottom = ZVRoundToTile(r.bottom);
    t.left = ZVRoundToTile(r.left);
    // A whole-number right or top edge ends where its tile begins.
    t.right = ZVRoundToTile(r.right) - (r.right == std::floor(r.right) && r.left < r.right ? 1 : 0);
    t.top = ZVRoundToTile(r.top) - (r.top == std::floor(r.top) && r.bottom < r.top ? 1 : 0);
    t.Inflate(int32_t(mMargin), true);
    return t;
}

void ZVZoneShapeRectangle::GetCoveredTiles(std::vector<ZVTilePoint>& tiles) const
{
    constexpr float kDiagonal = 1.4142135f;
    // The diagonal only widens the scan. The test uses mRectangle, so margin tiles are not listed.
    ScanBox(ZVRoundToTile(mRectangle.left - kDiagonal), ZVRoundToTile(mRectangle.right + kDiagonal),
            ZVRoundToTile(mRectangle.bottom - kDiagonal), ZVRoundToTile(mRectangle.top + kDiagonal), tiles,
            [&](int32_t x, int32_t y) { return mRectangle.Contains(float(x), float(y)); });
}

bool ZVZoneShapeRectangle::ContainsPointInset(float x, float y, float margin) const
{
    ZVFloatRectangle r = mRectangle;
    const float hw = (r.right - r.left) / 2.0f;
    const float hh = (r.top - r.bottom) / 2.0f;
    // Capped at half the size so that opposite sides meet in the middle instead of crossing: width
    // 4 with margin 5 moves each side by 2.
    const float mx = std::min(hw, margin);
    const float my = std::min(hh, margin);
    r.left += mx;
    r.right -= mx;
    r.bottom += my;
    r.top -= my;
    return r.Contains(x, y);
}

void ZVZoneShapeRectangle::Place(const ZVZoneShapeParameters& p)
{
    // The margin is not part of this comparison, so after SetMargin a Place at the same spot
    // changes nothing; RecomputeRectangles has to be called.
    if (IsCurrentPlacement(p)) return;
    mRectangle = p.GetRectangle();
    RecomputeRectangles(p);
}

void ZVZoneShapeRectangle::RecomputeRectangles(const ZVZoneShapeParameters& p)
{
    // Leaves mRectangle alone, so p must describe the current placement or the tiles and the exact
    // rectangle drift apart.
    mTileRectangle = ComputeTileRectangle(p);
    mOuterRectangle = ComputeOuterRectangle(p);
    RefreshBounds();
}

void ZVZoneShapeRectangle::PlaceOnTiles(const ZVTileRectangle& tiles)
{
    mMargin = 0;
    mTileRectangle = tiles;
    // A tile reaches to the start of the next, hence the 1: tiles 3..5 become 3.0 to 6.0, which
    // ComputeTileRectangle with margin 0 turns back into 3..5.
    mRectangle = ZVFloatRectangle(float(tiles.top) + 1.0f, float(tiles.left), float(tiles.right) + 1.0f,
                                  float(tiles.bottom));
    mOuterRectangle = mRectangle;
    RefreshBounds();
}

void ZVZoneShapeRectangle::VisitKind(ZVArchive& a)
{
    VisitFloatRectangle(a, "Rect", mRectangle);
    a.U32("Margin", mMargin);
    // The margin is unsigned, so a saved negative number would read as a huge one and fail here as
    // well.
    if (a.IsReading() && mMargin > uint32_t(kMaxSavedMargin)) a.Fail();
}

// ---- factory ----

std::unique_ptr<ZVZoneShapeBase> ZVCreateShapeOfKind(uint32_t kind)
{
    // Each constructor sets the kind code of its case, which keeps the casts by mShapeKind valid.
    // Unknown kinds give null, so a caller with a kind from a saved game must test the result.
    switch (kind) {
    case kzvShapeFloatCircle: return std::make_unique<ZVZoneShapeFloatCircle>();
    case kzvShapeIntegerCircle: return std::make_unique<ZVZoneShapeIntegerCircle>();
    case kzvShapeRectangle: return std::make_unique<ZVZoneShapeRectangle>();
    default: return nullptr;
    }
}

std::unique_ptr<ZVZoneShapeBase> ZVCreateShapeOfKindFrom(uint32_t kind, const ZVZoneShapeParameters& p)
{
    std::unique_ptr<ZVZoneShapeBase> shape = ZVCreateShapeOfKind(kind);
    // An unknown kind passes through as null, with nothing placed.
    if (shape) shape->SetFromParameters(p);
    return shape;
}
