/*
 * Checks the geometry and colours of the bars drawn over units, the stretch of their circles and
 * the point the bars hang from. The screen size first gives the bar metrics, and those metrics go
 * into the functions that cut a bar into coloured pieces, so most piece tests start from 1024 x
 * 768, where a bar is 24 long, 2 high and 5 per row. The expected numbers are plain pixel sums,
 * with no drawing involved.
 */
#include "halvenmoor/render/ZVUnitOverlays.h"

#include <gtest/gtest.h>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

TEST(ZVBarMetrics, FollowTheScreenSize)
{
    struct Case {
        uint32_t w, h, length;
        float height, step;
    };
    // The length scales with the width and the other two with the height. At 1600 x 1200 the
    // length is 24 x 1600 / 1024 = 37.5, cut to 37, while 2 x 1200 / 768 = 3.125 and 5 x 1200 /
    // 768 = 7.8125 keep their fractions. At 600 high the height and step stay at their 768 values.
    const Case cases[] = {
        {800, 600, 24, 2.0f, 5.0f},       // below 1024 wide the length stays 24
        {1024, 768, 24, 2.0f, 5.0f},
        {1600, 1200, 37, 3.125f, 7.8125f},
        {1070, 768, 25, 2.0f, 5.0f},      // 1070 x 24 / 1024 = 25.08: rounded down
    };
    for (const Case& c : cases) {
        const ZVBarMetrics m = ZVComputeBarMetrics(c.w, c.h);
        EXPECT_EQ(m.mLength, c.length) << c.w;
        EXPECT_FLOAT_EQ(m.mHeight, c.height) << c.h;
        EXPECT_FLOAT_EQ(m.mRowStep, c.step) << c.h;
    }
}

bool SameColor(const GEColor& a, const GEColor& b)
{
    // Alpha is left out of the comparison.
    return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue();
}

struct Span {
    bool foreground;
    // Measured from the left edge of the bar, not of the screen.
    float left, right;
    bool full; // coloured full, else empty
};

void ExpectPieces(const ZVBarPiece* pieces, size_t n, const std::vector<Span>& want, float x0)
{
    // A wrong count ends this helper before a missing piece or span is read, but the calling test
    // carries on.
    ASSERT_EQ(n, want.size());
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i].mForeground, want[i].foreground);
        EXPECT_FLOAT_EQ(pieces[i].mLeft - x0, want[i].left);
        EXPECT_FLOAT_EQ(pieces[i].mRight - x0, want[i].right);
        const GEColor& c = want[i].full ? kzvHealthBarFull : kzvHealthBarEmpty;
        // Left pieces (foreground) light their top-right corner, right
        // pieces their top-left one.
        EXPECT_TRUE(SameColor(pieces[i].mColors[want[i].foreground ? 0 : 1], c));
        EXPECT_TRUE(SameColor(pieces[i].mColors[want[i].foreground ? 1 : 0], kzvBarHighlight));
        EXPECT_TRUE(SameColor(pieces[i].mColors[2], c));
        EXPECT_TRUE(SameColor(pieces[i].mColors[3], c));
    }
}

TEST(ZVBarPieces, FractionsSplitIntoLitPiecesInDrawingOrder)
{
    const ZVBarMetrics m = ZVComputeBarMetrics(1024, 768);
    struct Case {
        float fraction;
        std::vector<Span> pieces;
    };
    // Each coloured span is cut at three quarters of its length: a full bar of 24 at 18, and at
    // half health 0 to 12 at 9 and 12 to 24 at 12 + 9 = 21. A fraction of 2 counts as 1. For 0.01
    // the green span would be 0.24 long and is widened to 2, yet the red cut still uses the
    // unwidened rest: 2 + 0.75 x 23.76 = 19.82.
    const Case cases[] = {
        {1.0f, {{true, 0, 18, true}, {false, 18, 24, true}}},
        {2.0f, {{true, 0, 18, true}, {false, 18, 24, true}}},
        {0.0f, {{true, 0, 18, false}, {false, 18, 24, false}}},
        // Half health: green to 9 and 12, red to 21 and 24; each span draws
        // its right piece first.
        {0.5f, {{false, 9, 12, true}, {true, 0, 9, true}, {false, 21, 24, false}, {true, 12, 21, false}}},
        // A sliver still shows two 1-pixel green pieces.
        {0.01f, {{false, 1, 2, true}, {true, 0, 1, true}, {false, 2.0f + 0.75f * (24.0f - 0.24f), 24, false},
                 {true, 2, 2.0f + 0.75f * (24.0f - 0.24f), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        ZVBarPiece pieces[4];
        const size_t n =
            ZVComputeBarPieces(m, 100.7f, 50.0f, 1, true, c.fraction, 0, kzvHealthBarFull, kzvHealthBarEmpty, pieces);
        ExpectPieces(pieces, n, c.pieces, 88.0f); // floor(100.7 - 12)
        for (size_t i = 0; i < n; ++i) {
            EXPECT_FLOAT_EQ(pieces[i].mTop, 50.0f);
            EXPECT_FLOAT_EQ(pieces[i].mBottom, 52.0f);
        }
    }
}

TEST(ZVBarPieces, WideBarsOfLargeFootprintsAndRows)
{
    const ZVBarMetrics m = ZVComputeBarMetrics(1024, 768);
    ZVBarPiece pieces[4];
    // Footprint 3, wide: 6 x 24 = 144 pixels, centred on the anchor.
    ZVComputeBarPieces(m, 500.0f, 300.0f, 3, true, 1.0f, 0, kzvHealthBarFull, kzvHealthBarEmpty, pieces);
    EXPECT_FLOAT_EQ(pieces[0].mLeft, 500.0f - 72.0f);
    EXPECT_FLOAT_EQ(pieces[1].mRight, 500.0f + 72.0f);
    // The further health entries of the same unit are not wide; row 2 is
    // two row steps up.
    ZVComputeBarPieces(m, 500.0f, 300.0f, 3, false, 1.0f, 2, kzvHealthBarFull, kzvHealthBarEmpty, pieces);
    EXPECT_FLOAT_EQ(pieces[1].mRight - pieces[0].mLeft, 24.0f);
    EXPECT_FLOAT_EQ(pieces[0].mTop, 290.0f);
    // Footprint 1 stays one bar long even when wide.
    ZVComputeBarPieces(m, 500.0f, 300.0f, 1, true, 1.0f, 0, kzvHealthBarFull, kzvHealthBarEmpty, pieces);
    EXPECT_FLOAT_EQ(pieces[1].mRight - pieces[0].mLeft, 24.0f);
    // At 1600 x 1200 the row step is 7.8125 and y is rounded down.
    const ZVBarMetrics big = ZVComputeBarMetrics(1600, 1200);
    ZVComputeBarPieces(big, 500.0f, 300.0f, 1, true, 1.0f, 1, kzvHealthBarFull, kzvHealthBarEmpty, pieces);
    // One row up is 300 - 7.8125 = 292.1875, cut to 292. The height is added after the rounding,
    // so the bottom keeps its fraction: 292 + 3.125.
    EXPECT_FLOAT_EQ(pieces[0].mTop, 292.0f);
    EXPECT_FLOAT_EQ(pieces[0].mBottom, 295.125f);
}

TEST(ZVBarPieces, FlatTreeBarsAreSingleColouredAndUnrounded)
{
    const ZVBarMetrics m = ZVComputeBarMetrics(1024, 768);
    ZVBarPiece pieces[2];
    ASSERT_EQ(ZVComputeFlatBarPieces(m, 100.5f, 40.0f, 1.0f, pieces), 1u);
    EXPECT_TRUE(pieces[0].mForeground);
    // The bar is centred without rounding, 100.5 - 12 = 88.5, and its top lies one row step above
    // the given y: 40 - 5 = 35.
    EXPECT_FLOAT_EQ(pieces[0].mLeft, 88.5f);
    EXPECT_FLOAT_EQ(pieces[0].mRight, 112.5f);
    EXPECT_FLOAT_EQ(pieces[0].mTop, 35.0f);
    ASSERT_EQ(ZVComputeFlatBarPieces(m, 100.5f, 40.0f, 0.0f, pieces), 1u);
    // An empty flat bar is one piece that is not foreground, whereas the left piece of an empty
    // lit bar still is.
    EXPECT_FALSE(pieces[0].mForeground);
    ASSERT_EQ(ZVComputeFlatBarPieces(m, 100.5f, 40.0f, 0.25f, pieces), 2u);
    // A quarter of 24 is 6, so the colours meet at 88.5 + 6 = 94.5. The filled piece comes first
    // here, unlike the right-before-left order of the lit bars.
    EXPECT_FLOAT_EQ(pieces[0].mRight, 94.5f);
    EXPECT_FLOAT_EQ(pieces[1].mLeft, 94.5f);
    EXPECT_FLOAT_EQ(pieces[1].mRight, 112.5f);
    for (const GEColor& c : pieces[1].mColors) EXPECT_TRUE(SameColor(c, kzvHealthBarEmpty));
}

TEST(ZVCircleStretch, OnlyOwnedElongatedUnitsInModeZero)
{
    struct Case {
        uint32_t owner, mode;
        bool elongated;
        float depth, width, stretch;
    };
    // The stretch is depth over width, at most 2.5: 15 / 10 gives 1.5 and 30 / 10 is cut to 2.5.
    // Any condition that fails gives 1, which leaves the circle round; a width of 0 must be caught
    // before the division.
    const Case cases[] = {
        {1, 0, true, 30, 10, 2.5f}, // 3.0 capped
        {1, 0, true, 15, 10, 1.5f},
        {1, 1, true, 30, 10, 1.0f},
        {1, 2, true, 30, 10, 1.0f},
        {0, 0, true, 30, 10, 1.0f}, // the nature player's
        {1, 0, false, 30, 10, 1.0f},
        {1, 0, true, 30, 0, 1.0f}, // no width: no shape to follow
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ZVComputeCircleStretch(c.owner, c.mode, c.elongated, c.depth, c.width), c.stretch)
            << c.owner << " " << c.mode << " " << c.width;
}

TEST(ZVBarAnchor, TagPointIsReadWithoutInsertingAndMissingOnesAreTheOrigin)
{
    GEModelManager models{nullptr};
    // Nine tag points over two frames: the eighth (index 8) is the anchor.
    GEModel* withTag = models.CreateModel(12, 8, 16, 1, 9, 2, 0, "anchored");
    GEModelTest::FillCube(withTag, 2);
    withTag->SetTagPoint(0, kzvBarTagPoint, GE3DPoint(0.0f, 0.0f, 3.0f));
    withTag->SetTagPoint(1, kzvBarTagPoint, GE3DPoint(0.0f, 0.0f, 4.0f));
    GEModel* cube = GEModelTest::MakeCube(models, 2); // two tag points only

    EXPECT_FLOAT_EQ(ZVGetBarTagPoint(withTag, 1).GetZ(), 4.0f);
    EXPECT_FLOAT_EQ(ZVGetBarTagPoint(withTag, 7).GetZ(), 3.0f); // no frame 7: frame 0
    const GE3DPoint missing = ZVGetBarTagPoint(cube, 0);
    EXPECT_FLOAT_EQ(missing.GetX(), 0.0f);
    EXPECT_FLOAT_EQ(missing.GetZ(), 0.0f);
    // A lookup that added the missing tag point to the model would show up here as a count above
    // 2.
    EXPECT_EQ(cube->GetTagPointCount(), 2u);
    EXPECT_FLOAT_EQ(ZVGetBarTagPoint(nullptr, 0).GetZ(), 0.0f);

    GETransformation t;
    t.SetPosition(10.0f, 20.0f, 5.0f);
    // The tag point is scaled and then moved by the position: 3 x 2 + 5 = 11.
    const GE3DPoint a = ZVComputeBarAnchor(GE3DPoint(0.0f, 0.0f, 3.0f), 2.0f, t, false, 0.0f);
    EXPECT_FLOAT_EQ(a.GetX(), 10.0f);
    EXPECT_FLOAT_EQ(a.GetZ(), 11.0f);
    // The same point, scale and position now give 7 instead of 11: the flag and the last argument
    // replace the height taken from the tag point.
    const GE3DPoint carried = ZVComputeBarAnchor(GE3DPoint(0.0f, 0.0f, 3.0f), 2.0f, t, true, 1.0f);
    EXPECT_FLOAT_EQ(carried.GetZ(), 7.0f);
    // The test gives back its reference on each model while the model manager still exists.
    withTag->Dereference();
    cube->Dereference();
}

} // namespace
