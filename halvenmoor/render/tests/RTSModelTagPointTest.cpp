/*
 * Checks the positions that RTSModelTagPoint computes for a cube with known tag points. The simple
 * cases compare against numbers worked out by hand, and where Eigen is available the full matrix
 * chain is compared with a product computed in double precision. A hash over many seeded results
 * pins the exact bits, and a last test follows the model's reference count through creation and
 * destruction.
 */
#include "halvenmoor/render/RTSModelTagPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/util/URandom.h"

#ifdef RENDER_TESTS_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

class TagPointTest : public ::testing::Test {
protected:
    void SetUp() override { mCube = GEModelTest::MakeCube(mModels, 2); }
    // Gives up the test's reference while mModels, which made the cube, still exists, since
    // members are destroyed after TearDown.
    void TearDown() override { mCube->Dereference(); }
    GEModelManager mModels{nullptr};
    GEModel* mCube = nullptr;
};

void ExpectPoint(const GE3DPoint& p, float x, float y, float z)
{
    EXPECT_NEAR(p.GetX(), x, 1e-5f);
    EXPECT_NEAR(p.GetY(), y, 1e-5f);
    EXPECT_NEAR(p.GetZ(), z, 1e-5f);
}

TEST_F(TagPointTest, APartWithoutParentGivesItsRawTagPoint)
{
    RTSModelTagPoint top(mCube, 0);
    GE3DPoint p;
    top.RTSGetTagPointLocation(0, p);
    ExpectPoint(p, 0.5f, 0.5f, 1.0f);
    top.RTSGetTagPointLocation(1, p);
    ExpectPoint(p, 1.5f, 0.5f, 1.0f);
}

TEST_F(TagPointTest, FractionsInterpolateAndScaleLeavesTranslationAlone)
{
    RTSModelTagPoint top(mCube, 0);
    GETransformation world;
    struct Case {
        float fraction, x;
    };
    // The two points differ by 1 in x, so the result is 0.5 + fraction. The fraction is not
    // clamped: -1 runs on past the first point to -0.5.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{0.5f, 1.0f}, Case{-1.0f, -0.5f}}) {
        GE3DPoint p;
        top.RTSGetInterpolatedTagPointWorldLocation(0, 1, c.fraction, 1.0f, world, p);
        ExpectPoint(p, c.x, 0.5f, 1.0f);
    }
    GE3DPoint doubled;
    top.RTSGetInterpolatedTagPointWorldLocation(0, 1, 0.0f, 2.0f, world, doubled);
    ExpectPoint(doubled, 1.0f, 1.0f, 2.0f);
    GETransformation moved;
    moved.SetPosition(10.0f, 0.0f, 0.0f);
    top.RTSGetInterpolatedTagPointWorldLocation(0, 1, 0.0f, 2.0f, moved, doubled);
    // The scale applies to the tag point before the world translation: 0.5 * 2 + 10 = 11. Scaling
    // afterwards would give 21.
    ExpectPoint(doubled, 11.0f, 1.0f, 2.0f);
}

#ifdef RENDER_TESTS_HAVE_EIGEN
TEST_F(TagPointTest, TheComposedTransformationMatchesAnIndependentProduct)
{
    // Row vectors: p' = p L I W, with L local, I the internal frame, W world.
    GETransformation internal;
    internal.SetOrientationYPR(0.3f, -0.2f, 0.1f);
    internal.SetPosition(1.0f, 2.0f, 3.0f);
    mCube->SetInternalTransform(0, internal);
    GETransformation local, world;
    local.SetOrientationYPR(-0.7f, 0.0f, 0.4f);
    local.SetPosition(0.0f, 0.5f, 0.0f);
    world.SetOrientationYPR(1.1f, 0.3f, 0.0f);
    world.SetPosition(-4.0f, 7.0f, 0.5f);
    // Reads the matrix row by row into doubles, with the translation in the fourth row as row
    // vectors need it.
    const auto toEigen = [](const GETransformation& t) {
        Eigen::Matrix4d m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m(r, c) = t.GetData()[4 * r + c];
        return m;
    };
    // With row vectors the leftmost matrix is applied first, so the order is local, internal,
    // world. The call below takes world before local, which does not follow the order of
    // multiplication.
    const Eigen::Matrix4d expected = toEigen(local) * toEigen(internal) * toEigen(world);
    RTSModelTagPoint top(mCube, 0);
    GETransformation composed;
    top.RTSGetTagPointTransformation(0, world, local, composed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(composed.GetData()[4 * r + c], expected(r, c), 1e-4) << r << c;

    GE3DPoint p;
    top.RTSGetTagPointWorldLocalLocation(0, world, local, p);
    // The fourth component is 1 so that the translation rows take part in the product.
    const Eigen::RowVector4d tag(0.5, 0.5, 1.0, 1.0);
    const Eigen::RowVector4d q = tag * expected;
    ExpectPoint(p, float(q(0)), float(q(1)), float(q(2)));
}
#endif

TEST_F(TagPointTest, SeededResultsHashToOneConstantOnEveryCompiler)
{
    // The simulation places projectiles and effects at tag points: the same
    // inputs must give the same bits in every build.
    RTSModelTagPoint top(mCube, 0);
    // The fixed seed makes the inputs repeatable. The constant at the end depends on the order and
    // number of draws and on the cube's tag points, so changing either changes it.
    URandom random;
    random.SetSeed(12345);
    uint32_t hash = 2166136261u;
    for (int i = 0; i < 100000; ++i) {
        GETransformation world;
        const auto next = [&] { return float(random.Generate()); };
        // Each draw is stored in its own variable first. C++ does not fix the order in which
        // function arguments are evaluated, so drawing inside the calls could give different
        // inputs on different compilers.
        const float yaw = next() * 6.0f, pitch = next() - 0.5f;
        world.SetOrientationYPR(yaw, pitch, 0.0f);
        const float x = next() * 100.0f, y = next() * 100.0f, z = next();
        world.SetPosition(x, y, z);
        const float fraction = next(), scale = 1.0f + next();
        GE3DPoint p;
        top.RTSGetInterpolatedTagPointWorldLocation(0, 1, fraction, scale, world, p);
        for (float v : {p.GetX(), p.GetY(), p.GetZ()}) {
            // Hashes the bit pattern of each coordinate, so a difference in the last bit counts,
            // and even 0.0 and -0.0 differ. The multiplication is unsigned and wraps by
            // definition, which keeps the hash itself the same in every build.
            uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            hash = (hash ^ bits) * 16777619u;
        }
    }
    EXPECT_EQ(hash, 66653347u) << "hash " << hash;
}

TEST(TagPointRecordsTest, DestroyingSkipsNullsAndEmptiesTheVector)
{
    GEModelManager models(nullptr);
    GEModel* cube = GEModelTest::MakeCube(models, 1);
    const unsigned long before = cube->GetReferenceCount();
    std::vector<RTSModelTagPoint*> points = {new RTSModelTagPoint(cube, 0), nullptr, new RTSModelTagPoint(cube, 1)};
    // Each record holds one reference to its model, so two records add two and the null entry adds
    // none.
    EXPECT_EQ(cube->GetReferenceCount(), before + 2);
    RTSDestroyModelTagPoints(points);
    EXPECT_EQ(cube->GetReferenceCount(), before);
    EXPECT_TRUE(points.empty());
    // Clearing a vector normally keeps its storage, so a capacity of 0 shows that the memory was
    // released as well.
    EXPECT_EQ(points.capacity(), 0u);
    cube->Dereference();
}

} // namespace
