/*
 * Checks a placed cube against lines, segments and other placed cubes, at level 0 for the bounding
 * sphere, 1 for the box and 2 for the triangles. Each test takes a fresh one-frame cube from the
 * fixture, wraps it in one or more physical models and compares hits and line parameters with
 * values worked out by hand. Others cover scales near zero, sub-models and the reference each copy
 * holds. The last test runs a long seeded sequence and folds its answers into one hash, so it
 * depends on the exact order of draws and on the bits of each result.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "corvane/graphics/GEPhysicalModel.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

GETransformation At(float x, float y, float z)
{
    GETransformation t;
    t.SetPosition(x, y, z);
    return t;
}

GE3DLine Line(float ax, float ay, float az, float bx, float by, float bz)
{
    return GE3DLine(GE3DPoint(ax, ay, az), GE3DPoint(bx, by, bz));
}

// GoogleTest builds a new fixture for each test, so a test may change the cube's internal
// transform without affecting the others. The physical models are locals of the test bodies and
// are gone before TearDown gives up the fixture's reference.
class PhysicalModelTest : public ::testing::Test {
protected:
    void SetUp() override { mCube = GEModelTest::MakeCube(mManager, 1); }
    void TearDown() override { mCube->Dereference(); }
    GEModelManager mManager{nullptr};
    GEModel* mCube = nullptr;
};

TEST_F(PhysicalModelTest, SegmentHitsCountOnlyUpToTheEnd)
{
    GEPhysicalModel p(mCube, At(0, 0, 0), 1.0f);
    float t = 0.0f;
    // The top face (z = 1) is reached at t = 1.5 and at t = 1.0.
    EXPECT_FALSE(p.Intersects(Line(0.5f, 0.5f, 2.5f, 0.5f, 0.5f, 1.5f), 2, t, true, false));
    // Triangles are tried in order: the bottom face comes first.
    EXPECT_TRUE(p.Intersects(Line(0.5f, 0.5f, 2.5f, 0.5f, 0.5f, 1.5f), 2, t, false, false));
    // The height along the line is 2.5 - t, so the bottom face at z = 0 is met at 2.5. Without the
    // segment flag, t may pass 1.
    EXPECT_FLOAT_EQ(t, 2.5f);
    EXPECT_TRUE(p.Intersects(Line(0.5f, 0.5f, 2.5f, 0.5f, 0.5f, 1.0f), 2, t, true, false));
    // A segment that ends exactly on the face still counts as a hit.
    EXPECT_FLOAT_EQ(t, 1.0f);
    // Beside the cube: the box may be met by the sphere test but no triangle.
    EXPECT_FALSE(p.Intersects(Line(1.1f, 0.9f, 2.0f, 1.1f, 0.9f, 0.0f), 2, t, false, false));
    EXPECT_FALSE(p.Intersects(Line(1.1f, 0.9f, 2.0f, 1.1f, 0.9f, 0.0f), 1, t, false, false));
    // The line runs 0.6 and 0.4 away from the cube's centre in x and y, a distance of about 0.72.
    // That is within the half diagonal of 0.87, so the sphere is met though the box is not.
    EXPECT_TRUE(p.Intersects(Line(1.1f, 0.9f, 2.0f, 1.1f, 0.9f, 0.0f), 0, t, false, false));
}

TEST_F(PhysicalModelTest, ClipToBaseIgnoresWhatLiesBelowTheBasePoint)
{
    // The cube hangs half below its base point.
    mCube->SetInternalTransform(0, At(0, 0, -0.5f));
    GEPhysicalModel p(mCube, At(0, 0, 0), 1.0f);
    const GE3DLine low = Line(-2.0f, 0.5f, -0.25f, 2.0f, 0.5f, -0.25f);
    float t = 0.0f, t2 = 0.0f;
    EXPECT_FALSE(p.Intersects(low, 2, t, false, true));
    EXPECT_TRUE(p.Intersects(low, 2, t, false, false));
    EXPECT_FALSE(p.IntersectsBoundingBox(low, t, t2, false, true));
    EXPECT_TRUE(p.IntersectsBoundingBox(low, t, t2, false, false));
    const GE3DLine high = Line(-2.0f, 0.5f, 0.25f, 2.0f, 0.5f, 0.25f);
    EXPECT_TRUE(p.Intersects(high, 2, t, false, true));
    EXPECT_TRUE(p.IntersectsBoundingBox(high, t, t2, false, true));
    // Along this line x = -2 + 4t, so the box is entered at x = 0 with t = 0.5 and left at x = 1
    // with t = 0.75.
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(t2, 0.75f);
}

TEST_F(PhysicalModelTest, ASubModelCanBeHitWhenItsParentIsMissed)
{
    GEModel* root = mManager.CreateModel(12, 8, 8, 1, 2, 1, 1, "root");
    GEModelTest::FillCube(root, 1);
    // The shift puts the sub-model at x 10 to 11, while the root's own cube stays at 0 to 1, where
    // the line below cannot meet it. The bounding volumes are computed only after both have their
    // points.
    GEModelTest::FillCube(mManager.CreateSubModel(12, 8, 8, 1, 2, 1, 0, 0, root), 1, 10.0f);
    root->ComputeBoundingVolumes();
    GEPhysicalModel p(root, At(0, 0, 0), 1.0f);
    float t = 0.0f;
    const GE3DLine down = Line(10.5f, 0.5f, 5.0f, 10.5f, 0.5f, -5.0f);
    EXPECT_TRUE(p.Intersects(down, 2, t, false, false));
    // The bottom face is tried first.
    EXPECT_FLOAT_EQ(t, 0.5f);
    root->Dereference();
}

TEST_F(PhysicalModelTest, ZeroScalesReportNothing)
{
    // The scale is not exactly zero, but it is small enough to be treated as zero.
    GEPhysicalModel p(mCube, At(0, 0, 0), 0.00005f);
    GEBoundingBox box;
    EXPECT_FALSE(p.ComputeBoundingBox(box));
    float t = 0.0f, t2 = 0.0f;
    EXPECT_FALSE(p.Intersects(Line(0.5f, 0.5f, 3, 0.5f, 0.5f, -3), 0, t, false, false));
    EXPECT_FALSE(p.IntersectsBoundingBox(Line(0.5f, 0.5f, 3, 0.5f, 0.5f, -3), t, t2, false, false));
    GEPhysicalModel q(mCube, At(0, 0, 0), 1.0f);
    EXPECT_TRUE(q.ComputeBoundingBox(box));
    GEPhysicalModel none;
    EXPECT_FALSE(none.ComputeBoundingBox(box));
    // A zero axis skips the volume test; the path fallback needs the
    // smallest axis non-zero, so nothing hits.
    EXPECT_FALSE(q.Intersects(&q, Line(0.5f, 0.5f, 3, 0.5f, 0.5f, -3), true, 2, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(q.Intersects(&q, Line(0.5f, 0.5f, 3, 0.5f, 0.5f, -3), true, 2, 1.0f, 1.0f, 1.0f));
}

// At level 0 an offset of (1.2, 1.2) puts the centres about 1.70 apart, just under twice the half
// diagonal, 1.73, so the spheres touch. At level 1 the same offset fails, as 1.2 exceeds the
// cube's width of 1.
TEST_F(PhysicalModelTest, PlacedModelsTouchOnlyWhenTheirTrianglesBoxesOverlap)
{
    GEPhysicalModel a(mCube, At(0, 0, 0), 1.0f);
    struct Case {
        float x, y;
        unsigned long level;
        bool expected;
    } cases[] = {
        {0.5f, 0.5f, 2, true},  {0.99f, 0.0f, 2, true}, {1.01f, 0.0f, 2, false},
        {1.2f, 1.2f, 0, true},  {1.2f, 1.2f, 1, false}, {3.0f, 0.0f, 0, false},
    };
    // Far from every model here, so where a hit is expected with this line, it comes from the
    // volumes and not from the path.
    const GE3DLine nowhere = Line(50, 50, 50, 51, 50, 50);
    for (const Case& c : cases) {
        GEPhysicalModel b(mCube, At(c.x, c.y, 0), 1.0f);
        EXPECT_EQ(a.Intersects(&b, nowhere, false, c.level, 1, 1, 1), c.expected) << c.x << " " << c.level;
    }
    // Apart, but the path crosses the other model.
    GEPhysicalModel far(mCube, At(5, 0, 0), 1.0f);
    EXPECT_FALSE(a.Intersects(&far, nowhere, true, 2, 1, 1, 1));
    EXPECT_TRUE(a.Intersects(&far, Line(4, 0.5f, 0.5f, 7, 0.5f, 0.5f), true, 2, 1, 1, 1));
    // Scaled up three times about its base, the far cube reaches the first.
    GEPhysicalModel near(mCube, At(-2.5f, 0, 0), 3.0f);
    // At scale 3 the near cube spans x from -2.5 to 0.5 and overlaps the first. With the factor
    // 0.3 on x its width is 0.9, so it ends at -1.6 and falls short.
    EXPECT_TRUE(a.Intersects(&near, nowhere, false, 2, 1, 1, 1));
    EXPECT_FALSE(a.Intersects(&near, nowhere, false, 2, 0.3f, 1, 1));
}

TEST_F(PhysicalModelTest, CopiesShareTheModelReference)
{
    const unsigned long before = mCube->GetReferenceCount();
    {
        GEPhysicalModel a(mCube, At(1, 2, 3), 2.0f);
        GEPhysicalModel b(a);
        GEPhysicalModel c;
        c = b;
        GEPhysicalModel& same = c;
        // Self-assignment must leave the count as it was: three objects, one reference each.
        c = same;
        EXPECT_EQ(mCube->GetReferenceCount(), before + 3);
        EXPECT_EQ(c.GetLocation().GetY(), 2.0f);
        EXPECT_EQ(c.GetScale(), 2.0f);
        c.SetModel(nullptr);
        EXPECT_EQ(mCube->GetReferenceCount(), before + 2);
    }
    // Leaving the block destroys all three objects, but only two still hold a reference, since the
    // third gave its up through SetModel.
    EXPECT_EQ(mCube->GetReferenceCount(), before);
}

// A fixed generator for the placement corpus.
class Draws {
public:
    std::uint32_t Next()
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 31 bits, which Uniform divides by 2^31. A float holds only 24 of them, so
        // the largest values round up and the upper limit itself can be returned.
        return static_cast<std::uint32_t>(mState >> 33);
    }
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next()) / 2147483648.0f; }

private:
    std::uint64_t mState = 0x9E3779B97F4A7C15ull;
};

TEST_F(PhysicalModelTest, SeededResultsAreAConstantOfEveryBuild)
{
    Draws d;
    std::uint64_t hash = 1469598103934665603ull;
    // Multiplying after each XOR makes the hash depend on the order of the answers as well as on
    // their values.
    const auto mix = [&hash](std::uint64_t v) {
        hash ^= v;
        hash *= 1099511628211ull;
    };
    // Draws are taken one statement at a time: the order in which a call's
    // arguments are evaluated differs between compilers.
    const auto draw = [&d](float* out, int n, float lo, float hi) {
        for (int k = 0; k < n; ++k) out[k] = d.Uniform(lo, hi);
    };
    int lineHits = 0, pairHits = 0;
    for (int i = 0; i < 50000; ++i) {
        float r[16];
        draw(r, 3, -0.5f, 0.5f);
        draw(r + 3, 3, -2.0f, 2.0f);
        draw(r + 6, 1, 0.5f, 2.0f);
        draw(r + 7, 6, -4.0f, 4.0f);
        GETransformation place;
        place.SetOrientationYPR(6.2f * r[0], r[1], r[2]);
        place.SetPosition(r[3], r[4], r[5] * 0.5f);
        GEPhysicalModel p(mCube, place, r[6]);
        const GE3DLine line = Line(r[7], r[8], r[9], r[10], r[11], r[12]);
        float t = 0.0f;
        // The two low bits of the counter run through all four combinations of segment and base
        // clipping.
        const bool hit = p.Intersects(line, 2, t, (i & 1) != 0, (i & 2) != 0);
        mix(hit ? 1 : 0);
        // The exact bits of t go in, so a difference in the last place changes the hash. On a miss
        // only the 0 is mixed.
        if (hit) mix(std::bit_cast<std::uint32_t>(t));
        lineHits += hit ? 1 : 0;
        // The array is reused here, after the line test has taken what it needs. These five draws
        // follow the first thirteen in every round, and that sequence is part of what the hash
        // fixes.
        draw(r, 4, -3.0f, 3.0f);
        draw(r + 4, 1, 0.5f, 2.0f);
        GETransformation other;
        other.SetOrientationYPR(r[0], 0.0f, 0.0f);
        other.SetPosition(r[1], r[2], r[3] / 3.0f);
        GEPhysicalModel q(mCube, other, r[4]);
        const bool touch = p.Intersects(&q, line, false, 2, 1, 1, 1);
        mix(touch ? 1 : 0);
        pairHits += touch ? 1 : 0;
    }
    // Both kinds of answer are well represented.
    EXPECT_GT(lineHits, 2000);
    EXPECT_LT(lineHits, 45000);
    EXPECT_GT(pairHits, 5000);
    EXPECT_LT(pairHits, 45000);
    // A change to the seed, the ranges, the number of rounds or the order of draws or mixes gives
    // another value, just as a changed engine result does.
    EXPECT_EQ(hash, 15482413608968116710ull);
}

} // namespace
