// Zone shapes: the exact tests of the three kinds at their edges, the tile
// and outer rectangles a placement gives, the tiles a move newly covers,
// the saved form and the saved forms a load refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "halvenmoor/calamities/ZVZoneShapes.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

using Tiles = std::vector<ZVTilePoint>;

// For the circles hw is the radius and hh goes unused; a rectangle reaches hw to each side and hh
// up and down from its centre.
ZVZoneShapeParameters At(float x, float y, float hw, float hh = 0.0f)
{
    return ZVZoneShapeParameters::At(x, y, hw, hh);
}

// Takes the edges as left, bottom, right, top, the order of the saved form, and hands them on in
// the constructor's order of top, left, right, bottom. Both far edges count as part of the
// rectangle.
ZVTileRectangle TileRect(int32_t left, int32_t bottom, int32_t right, int32_t top)
{
    return ZVTileRectangle(top, left, right, bottom);
}

// Every tile of a box (x outer, y inner) the shape's exact tile test takes,
// with the offset the kind scans with.
Tiles BruteCovered(const ZVZoneShapeBase& s, float offset, bool integerTest)
{
    // The scan starts at tile 0, so negative tiles never appear here, and a shape compared with
    // this list has to lie below tile 200. Callers compare whole vectors, so the order of the two
    // loops matters as much as the tiles found.
    Tiles out;
    for (int32_t x = 0; x <= 200; ++x)
        for (int32_t y = 0; y <= 200; ++y) {
            // The offset matters only for the point test; with integerTest set it is ignored.
            const bool in = integerTest ? s.ContainsTile(x, y) : s.ContainsPoint(float(x) + offset, float(y) + offset);
            if (in) out.emplace_back(x, y);
        }
    return out;
}

// Visit serves both directions and the archive decides which, so the shape cannot be const here
// even though it is only written out.
std::vector<uint8_t> Save(ZVZoneShapeBase& s)
{
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    s.Visit(w);
    EXPECT_EQ(w.Result(), 0);
    return bytes;
}

// Hands back the archive's result without checking it, so that one helper serves loads that must
// succeed (0) and loads that must be refused.
long Load(ZVZoneShapeBase& s, const std::vector<uint8_t>& bytes)
{
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    s.Visit(r);
    return r.Result();
}

// Overwrites four bytes in place at a byte offset of the saved form. Nothing checks the range: at
// + 4 must not exceed the size of the vector.
void PutFloat(std::vector<uint8_t>& bytes, size_t at, float v) { std::memcpy(&bytes[at], &v, 4); }
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }

} // namespace

TEST(ZVZoneShapes, FloatCircleIncludesItsEdgeAndCoversTheRoundedOuterBox)
{
    ZVZoneShapeFloatCircle c;
    c.Place(At(10, 10, 2));
    EXPECT_TRUE(c.ContainsPoint(12.0f, 10.0f));
    EXPECT_FALSE(c.ContainsPoint(12.01f, 10.0f));
    EXPECT_TRUE(c.ContainsTile(10, 8));
    // Two across and one up gives a squared distance of 5 against a squared radius of 4.
    EXPECT_FALSE(c.ContainsTile(12, 11));
    // The outer box reaches one past the radius: 10 - 2 - 1 = 7 and 10 + 2 + 1 = 13.
    EXPECT_EQ(c.GetOuterRectangle(), ZVFloatRectangle(13, 7, 13, 7));
    EXPECT_EQ(c.GetTileRectangle(), TileRect(7, 7, 13, 13));
    // Near the map's corner the outer rectangle stops at 0.
    c.Place(At(0.5f, 1.0f, 2));
    EXPECT_EQ(c.GetOuterRectangle(), ZVFloatRectangle(4, 0, 3.5f, 0));
    // The tile rectangle rounds the outer edges to the nearest tile, so the right edge 0.5 + 2 + 1
    // = 3.5 becomes tile 4.
    EXPECT_EQ(c.GetTileRectangle(), TileRect(0, 0, 4, 4));
    EXPECT_TRUE(c.ContainsPointBounded(0.5f, 1.0f));
    EXPECT_FALSE(c.ContainsPointBounded(-0.5f, 1.0f)); // inside the circle, left of the outer box
}

// The bounded point test answers as its definition does (inside the outer
// rectangle and inside the exact shape) after every way a shape is placed:
// placed from a record, moved, given another margin, laid on tiles, copied
// and loaded; on edges, between them and for points no map has.
TEST(ZVZoneShapes, BoundedPointTestFollowsEveryPlacementOfEachKind)
{
    // The reference answer, put together from the two separate tests, against which the single
    // bounded call is compared.
    const auto definition = [](const ZVZoneShapeBase& s, float x, float y) {
        return s.GetOuterRectangle().Contains(x, y) && s.ContainsPointExact(x, y);
    };
    // NaN makes every ordered comparison false, so a test written as "not outside" would take a
    // point that one written as "inside" rejects. Infinities, huge values and both zeros probe the
    // same agreement.
    const float odd[] = {std::nanf(""), -std::nanf(""), INFINITY, -INFINITY, 1.0e30f, -1.0e30f, 0.0f, -0.0f};
    // A failed ASSERT leaves only this lambda; the test itself goes on, and the text in what tells
    // which way of placing the shape disagreed.
    const auto agrees = [&](const ZVZoneShapeBase& s, const char* what) {
        // A step of 0.25 is exact in binary, so the scan lands precisely on edges such as 12.0 and
        // does not drift on its way to 30. Starting at -2 takes in points left of and below the
        // map.
        for (float x = -2.0f; x <= 30.0f; x += 0.25f)
            for (float y = -2.0f; y <= 30.0f; y += 0.25f)
                ASSERT_EQ(s.ContainsPointBounded(x, y), definition(s, x, y)) << what << " at " << x << ", " << y;
        for (float a : odd)
            for (float b : {a, 10.0f}) {
                // Each odd value is paired with itself and with the ordinary 10, in both orders,
                // so that either coordinate alone can be the odd one.
                ASSERT_EQ(s.ContainsPointBounded(a, b), definition(s, a, b)) << what;
                ASSERT_EQ(s.ContainsPointBounded(b, a), definition(s, b, a)) << what;
            }
    };
    // In turn: edges on whole numbers, edges between them, a shape reaching over the map's corner,
    // a rectangle without height, and a shape shrunk to a point.
    const ZVZoneShapeParameters places[] = {At(10, 10, 2), At(10.5f, 9.25f, 3, 1.5f), At(0.5f, 1.0f, 2.5f),
                                            At(20.75f, 20.75f, 0.5f, 0.0f), At(5, 5, 0)};
    for (uint32_t kind : {1u, 2u, 3u}) {
        auto shape = ZVCreateShapeOfKind(kind);
        agrees(*shape, "empty");
        for (const ZVZoneShapeParameters& p : places) {
            Tiles tiles;
            // One shape goes through all the places, so each move after the first starts from the
            // rectangles of an earlier placement, and anything left over from there would show.
            shape->MoveTo(p, tiles, true);
            agrees(*shape, "moved");
            auto copy = shape->Clone();
            agrees(*copy, "copied");
            auto loaded = ZVCreateShapeOfKind(kind);
            // The target is a fresh, empty shape, so whatever the bounded test relies on has to
            // come out of the load itself.
            ASSERT_EQ(Load(*loaded, Save(*shape)), 0);
            agrees(*loaded, "loaded");
            if (auto* rectangle = dynamic_cast<ZVZoneShapeRectangle*>(shape.get())) {
                rectangle->SetMargin(0);
                rectangle->RecomputeRectangles(p);
                agrees(*shape, "without margin");
                // The margin goes back to 1 because the same shape is used again for the next
                // place.
                rectangle->SetMargin(1);
                rectangle->RecomputeRectangles(p);
            }
        }
    }
    ZVZoneShapeRectangle laid;
    laid.PlaceOnTiles(TileRect(3, 4, 8, 6));
    agrees(laid, "on tiles");
    // The edges count: the circle's at its radius, the rectangle's own
    // (inside its outer rectangle of whole tiles, the margin's tiles are not
    // the rectangle's).
    ZVZoneShapeFloatCircle circle;
    circle.Place(At(10, 10, 2));
    EXPECT_TRUE(circle.ContainsPointBounded(12.0f, 10.0f));
    EXPECT_FALSE(circle.ContainsPointBounded(12.01f, 10.0f));
    ZVZoneShapeRectangle box;
    box.Place(At(10, 10, 2, 2));
    EXPECT_TRUE(box.ContainsPointBounded(12.0f, 8.0f));
    // 12.5 is past the rectangle's own right edge at 12, yet within the outer rectangle, which
    // runs to just under 14.
    EXPECT_FALSE(box.ContainsPointBounded(12.5f, 10.0f));
    EXPECT_TRUE(box.GetOuterRectangle().Contains(12.5f, 10.0f));
}

TEST(ZVZoneShapes, InsetTestsShrinkEachKindWithoutInvertingIt)
{
    // The margin is taken off the shape's reach, which stops at 0. With radius 2 and margin 5 an
    // unclamped radius would be -3, whose square of 9 would take in points beside the centre. A
    // rectangle from 9 to 11 less 2 on each side would have its left edge at 11 and its right at
    // 9; it keeps the line x = 10 instead. The integer circle truncates first: (1.9, 1.9) with
    // margin 1.5 becomes tile (1, 1) with margin 1, and 2 <= 4 is inside.
    struct Case {
        const char* what;
        uint32_t kind;
        ZVZoneShapeParameters at;
        float x, y, margin;
        bool inside;
    };
    const Case cases[] = {
        {"circle: margin over the radius keeps the centre", kzvShapeFloatCircle, At(10, 10, 2), 10, 10, 5, true},
        {"circle: and nothing beside it", kzvShapeFloatCircle, At(10, 10, 2), 10.001f, 10, 5, false},
        {"circle: radius minus margin", kzvShapeFloatCircle, At(10, 10, 3), 11, 10, 2, true},
        {"circle: beyond radius minus margin", kzvShapeFloatCircle, At(10, 10, 3), 11.01f, 10, 2, false},
        {"rectangle: narrow one shrinks to its centre line", kzvShapeRectangle, At(10, 5, 1, 5), 10, 5, 2, true},
        {"rectangle: beside the centre line", kzvShapeRectangle, At(10, 5, 1, 5), 10.01f, 5, 2, false},
        {"rectangle: the long side shrinks by the margin", kzvShapeRectangle, At(10, 5, 1, 5), 10, 2, 2, true},
        {"rectangle: within the margin of the long side", kzvShapeRectangle, At(10, 5, 1, 5), 10, 1.99f, 2, false},
        {"integer circle: point truncated", kzvShapeIntegerCircle, At(0, 0, 3), 1.9f, 1.9f, 1.5f, true},
        {"integer circle: margin truncated", kzvShapeIntegerCircle, At(0, 0, 3), 2, 1, 1.9f, false},
    };
    for (const Case& c : cases) {
        auto s = ZVCreateShapeOfKindFrom(c.kind, c.at);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->ContainsPointInset(c.x, c.y, c.margin), c.inside) << c.what;
    }
}

TEST(ZVZoneShapes, IntegerCircleTestsSquaredTileDistances)
{
    ZVZoneShapeIntegerCircle c;
    c.Place(At(0.9f, 0.9f, 3.7f)); // truncated: centre (0, 0), radius 3
    EXPECT_EQ(c.GetCenter(), ZVTilePoint(0, 0));
    EXPECT_EQ(c.GetRadius(), 3);
    EXPECT_TRUE(c.ContainsTile(2, 2));  // 8 <= 9
    EXPECT_FALSE(c.ContainsTile(3, 1)); // 10 > 9
    EXPECT_TRUE(c.ContainsTileInset(1, 1, 1));  // 2 <= 4
    EXPECT_FALSE(c.ContainsTileInset(2, 1, 1)); // 5 > 4
    EXPECT_TRUE(c.ContainsTileInset(0, 0, 10)); // the radius stops at 0
    EXPECT_FALSE(c.ContainsTileInset(0, 1, 10));
    // Untruncated, the squared distance would be about 15.2 and the point outside; as tile (2, 2)
    // it is 8 against 9.
    EXPECT_TRUE(c.ContainsPoint(2.99f, 2.5f)); // (2, 2)
    // Far-off tiles do not overflow the squares.
    EXPECT_FALSE(c.ContainsTile(INT32_MAX, INT32_MIN));
}

TEST(ZVZoneShapes, IntegerCircleListsNoNegativeTiles)
{
    ZVZoneShapeIntegerCircle c;
    c.Place(At(1, 1, 2));
    Tiles tiles;
    c.GetCoveredTiles(tiles);
    // Radius 2 around (1, 1) also reaches (-1, 1) and (1, -1), and both are left out. Column 0 has
    // y from 0 to 2, since 1 + 1 <= 4 but 1 + 4 is not; column 1 runs up to 3.
    const Tiles first = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
    ASSERT_GE(tiles.size(), first.size());
    EXPECT_EQ(Tiles(tiles.begin(), tiles.begin() + long(first.size())), first);
    EXPECT_EQ(tiles, BruteCovered(c, 0.0f, true));
}

TEST(ZVZoneShapes, RectangleTileAndOuterRectanglesCoverWholeTiles)
{
    ZVZoneShapeRectangle r;
    const ZVZoneShapeParameters p = At(10, 10, 2, 2);
    r.Place(p);
    EXPECT_EQ(r.GetRectangle(), ZVFloatRectangle(12, 8, 12, 8));
    // The left edge 8 less the margin of 1 gives tile 7. The right edge 12 plus 1 falls on the
    // whole number 13, which leaves its own tile out, so the last tile is 12.
    EXPECT_EQ(r.GetTileRectangle(), TileRect(7, 7, 12, 12));
    const ZVFloatRectangle outer = r.GetOuterRectangle();
    EXPECT_EQ(outer.left, 7.0f);
    EXPECT_EQ(outer.bottom, 7.0f);
    // Floats near 14 lie about 1e-6 apart, so subtracting 1e-5 is not rounded away and an exact
    // comparison holds.
    EXPECT_EQ(outer.right, 14.0f - 1e-5f);
    EXPECT_EQ(outer.top, 14.0f - 1e-5f);
    // Without the margin the whole-number right and top edges leave their tile out.
    r.SetMargin(0);
    r.RecomputeRectangles(p);
    EXPECT_EQ(r.GetTileRectangle(), TileRect(8, 8, 11, 11));
    // A rectangle at the map's edge starts at 0.
    ZVZoneShapeRectangle edge;
    edge.Place(At(0.5f, 5, 1, 1));
    EXPECT_EQ(edge.GetTileRectangle().left, 0);
    EXPECT_EQ(edge.GetOuterRectangle().left, 0.0f);
    // Only the tile and outer rectangles are cut at 0; the exact rectangle still runs from -0.5 to
    // 1.5.
    EXPECT_TRUE(edge.ContainsPoint(-0.5f, 5.0f));
    EXPECT_FALSE(edge.ContainsPoint(1.51f, 5.0f));
    Tiles tiles;
    // The covered tiles follow the exact test, whose edges count, and not the tile rectangle: 8 to
    // 12 on both axes makes 25, though the tile rectangle without its margin ends at 11.
    r.GetCoveredTiles(tiles);
    EXPECT_EQ(tiles, BruteCovered(r, 0.0f, true));
    EXPECT_EQ(tiles.size(), 25u);
}

TEST(ZVZoneShapes, MoveToReportsChangesAndListsTheNewTiles)
{
    // Float circle.
    ZVZoneShapeFloatCircle c;
    c.Place(At(10, 10, 2));
    Tiles tiles;
    EXPECT_FALSE(c.MoveTo(At(10, 10, 2), tiles, true));
    // A true result means the placement changed, not that tiles were gained: the outer edges 7.1
    // and 13.1 still round to 7 and 13.
    EXPECT_TRUE(c.MoveTo(At(10.1f, 10, 2), tiles, true)); // same tile rectangle
    EXPECT_TRUE(tiles.empty());
    EXPECT_TRUE(c.MoveTo(At(11.1f, 10, 2), tiles, true)); // one tile to the right
    Tiles column;
    // While the old and new tile rectangles overlap, the list is the difference of the rectangles,
    // so the corner tiles (14, 7) and (14, 13) are in it although the circle does not reach them.
    for (int32_t y = 7; y <= 13; ++y) column.emplace_back(14, y);
    EXPECT_EQ(tiles, column);
    tiles.clear();
    EXPECT_TRUE(c.MoveTo(At(80, 90, 3), tiles, true)); // far away: every covered tile, in scan order
    // A move clear of the old place lists only tiles that pass the exact test, sampled 0.01 inside
    // each tile for this kind.
    EXPECT_EQ(tiles, BruteCovered(c, 0.01f, false));
    EXPECT_FALSE(tiles.empty());
    tiles.clear();
    EXPECT_TRUE(c.MoveTo(At(20, 20, 3), tiles, false));
    EXPECT_TRUE(tiles.empty());

    // Integer circle: the same truncated placement is no move.
    ZVZoneShapeIntegerCircle ic;
    ic.Place(At(5.2f, 5.2f, 2.1f));
    // Both placements truncate to centre (5, 5) and radius 2.
    EXPECT_FALSE(ic.MoveTo(At(5.7f, 5.9f, 2.9f), tiles, true));
    EXPECT_TRUE(tiles.empty());
    EXPECT_TRUE(ic.MoveTo(At(60, 60, 2), tiles, true));
    EXPECT_EQ(tiles, BruteCovered(ic, 0.0f, true));

    // Rectangle: overlapping move lists the rectangle difference.
    ZVZoneShapeRectangle r;
    r.Place(At(10, 10, 2, 2));
    tiles.clear();
    EXPECT_TRUE(r.MoveTo(At(11, 11, 2, 2), tiles, true));
    Tiles expected;
    // The tile rectangle goes from 7..12 to 8..13 on both axes. The corner (13, 13) belongs to
    // this column, so the row below stops at 12: 6 + 5 = 11 tiles.
    for (int32_t y = 8; y <= 13; ++y) expected.emplace_back(13, y); // new right column
    for (int32_t x = 8; x <= 12; ++x) expected.emplace_back(x, 13); // new top row
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tiles, expected);
}

TEST(ZVZoneShapes, RectangleDifference)
{
    // Edges are inclusive, which gives the counts: 3 * 2 = 6 for the disjoint one, 16 - 9 = 7 for
    // the shift and 25 - 9 = 16 for the ring.
    struct Case {
        const char* what;
        ZVTileRectangle n, o;
        size_t count;
    };
    const Case cases[] = {
        {"equal", TileRect(0, 0, 3, 3), TileRect(0, 0, 3, 3), 0},
        {"inside", TileRect(1, 1, 2, 2), TileRect(0, 0, 3, 3), 0},
        {"disjoint: all of it", TileRect(10, 10, 12, 11), TileRect(0, 0, 3, 3), 6},
        {"diagonal shift: the L without its corner twice", TileRect(1, 1, 4, 4), TileRect(0, 0, 3, 3), 7},
        {"grown on every side: the ring", TileRect(0, 0, 4, 4), TileRect(1, 1, 3, 3), 16},
    };
    for (const Case& c : cases) {
        Tiles tiles;
        EXPECT_EQ(ZVZoneShapeBase::AppendTilesInNewNotInOld(c.n, c.o, tiles, true), c.count) << c.what;
        Tiles brute;
        for (int32_t x = c.n.left; x <= c.n.right; ++x)
            for (int32_t y = c.n.bottom; y <= c.n.top; ++y)
                if (!c.o.Contains(x, y)) brute.emplace_back(x, y);
        std::sort(brute.begin(), brute.end());
        // Comparing whole sorted lists also catches a tile listed twice, which the count alone
        // could hide if another were missing.
        EXPECT_EQ(tiles, brute) << c.what;
    }
}

TEST(ZVZoneShapes, FactoryMakesTheThreeKinds)
{
    for (uint32_t kind : {1u, 2u, 3u}) {
        auto s = ZVCreateShapeOfKind(kind);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetShapeKind(), kind);
        EXPECT_EQ(s->Clone()->GetShapeKind(), kind);
    }
    // A kind outside 1 to 3 gives null rather than some default shape, so a caller has to check
    // before using the result.
    EXPECT_EQ(ZVCreateShapeOfKind(0), nullptr);
    EXPECT_EQ(ZVCreateShapeOfKind(4), nullptr);
    EXPECT_EQ(ZVCreateShapeOfKindFrom(7, At(1, 1, 1)), nullptr);
}

TEST(ZVZoneShapes, SavedFormRoundTripsEachKind)
{
    // Indexed by kind, with 0 unused. The base is the kind word (4), the tile rectangle (16) and
    // the outer rectangle (16). A circle adds 12 bytes, its radius first; a rectangle adds its
    // four edges and the margin, 20 bytes.
    const size_t sizes[] = {0, 48, 48, 56}; // base 36, then the kind's fields
    for (uint32_t kind : {1u, 2u, 3u}) {
        auto s = ZVCreateShapeOfKindFrom(kind, At(20.25f, 30.5f, 3.5f, 2.0f));
        const std::vector<uint8_t> bytes = Save(*s);
        EXPECT_EQ(bytes.size(), sizes[kind]) << kind;
        uint32_t savedKind;
        std::memcpy(&savedKind, bytes.data(), 4);
        EXPECT_EQ(savedKind, kind);
        auto back = ZVCreateShapeOfKind(kind);
        ASSERT_EQ(Load(*back, bytes), 0) << kind;
        EXPECT_EQ(back->GetTileRectangle(), s->GetTileRectangle());
        EXPECT_EQ(back->GetOuterRectangle(), s->GetOuterRectangle());
        // Saving the loaded shape again compares every saved field, including those the getters
        // above do not show.
        EXPECT_EQ(Save(*back), bytes);
        Tiles a, b;
        s->GetCoveredTiles(a);
        back->GetCoveredTiles(b);
        EXPECT_EQ(a, b);
    }
    // The tile rectangle is saved left, bottom, right, top.
    ZVZoneShapeRectangle r;
    r.Place(At(10, 10, 2, 2));
    const std::vector<uint8_t> bytes = Save(r);
    int32_t words[4];
    // Offset 4 skips the kind word.
    std::memcpy(words, &bytes[4], 16);
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], 7);
    EXPECT_EQ(words[2], 12);
    EXPECT_EQ(words[3], 12);
}

TEST(ZVZoneShapes, DamagedSavedFormsAreRefused)
{
    struct Case {
        const char* what;
        uint32_t kind;
        void (*damage)(std::vector<uint8_t>&);
    };
    // Offsets follow the saved form: 0 is the kind, 4 the left tile, 20 the start of the outer
    // rectangle, 36 the first field of the kind itself, and 44 and 52 a rectangle's third edge and
    // its margin. A left tile of 500 lies beyond the right one, which inverts the rectangle.
    const Case cases[] = {
        {"another kind's word", 1, [](std::vector<uint8_t>& b) { PutWord(b, 0, 3); }},
        {"inverted tile rectangle", 3, [](std::vector<uint8_t>& b) { PutWord(b, 4, 500); }},
        {"NaN outer rectangle", 1, [](std::vector<uint8_t>& b) { PutFloat(b, 20, std::nanf("")); }},
        {"infinite radius", 1, [](std::vector<uint8_t>& b) { PutFloat(b, 36, INFINITY); }},
        {"negative radius", 1, [](std::vector<uint8_t>& b) { PutFloat(b, 36, -1.0f); }},
        {"negative integer radius", 2, [](std::vector<uint8_t>& b) { PutWord(b, 36, uint32_t(-3)); }},
        {"integer radius out of range", 2, [](std::vector<uint8_t>& b) { PutWord(b, 36, 0x7FFFFFFF); }},
        {"huge rectangle margin", 3, [](std::vector<uint8_t>& b) { PutWord(b, 52, 0x7FFFFFFF); }},
        {"rectangle far off", 3, [](std::vector<uint8_t>& b) { PutFloat(b, 44, 1e30f); }},
        {"cut short", 3, [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        auto s = ZVCreateShapeOfKindFrom(c.kind, At(20, 20, 2, 2));
        // Each case starts from a valid save and changes one thing, so a refusal can only come
        // from that change.
        std::vector<uint8_t> bytes = Save(*s);
        c.damage(bytes);
        auto back = ZVCreateShapeOfKind(c.kind);
        EXPECT_EQ(Load(*back, bytes), kzvArchiveBadData) << c.what;
    }
}
