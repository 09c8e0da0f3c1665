/*
 * Checks what models compute from their raw data: transforms for drawing, normals, tangents,
 * merged points, tag point names, size, shadow edges and deep copies. Models come from the
 * fixture's manager, get their frames, points and indices filled in, run one computation, and are
 * then compared with values worked out in the test. Several results are stored rather than kept up
 * to date, so a compute call has to follow a change before its effect can be read. Each test gives
 * its models back with Dereference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "corvane/graphics/GECachedRenderData.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GEShadowVolume.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"

namespace {

// GoogleTest builds a new fixture for each test, so no models carry over from one manager to the
// next.
class ComputeTest : public ::testing::Test {
protected:
    GEModelManager mManager{nullptr};
};

// Builds a pure translation; the axes stay those of the identity.
GETransformation At(float x, float y, float z)
{
    GETransformation t;
    t.SetPosition(x, y, z);
    return t;
}

TEST_F(ComputeTest, TransformChangeFlagsCompareWithTheNextFrameCyclically)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 3);
    m->ComputeInternalTransformChanges();
    for (unsigned long f = 0; f < 3; ++f) EXPECT_FALSE(m->GetTransformChanges(f));
    m->SetInternalTransform(2, At(0, 0, 1));
    m->ComputeInternalTransformChanges();
    // Flag f compares frame f with frame (f + 1) % 3. With frame 2 moved, 0 against 1 is equal, 1
    // against 2 differs, and 2 against 0 differs through the wrap-around.
    EXPECT_FALSE(m->GetTransformChanges(0));
    EXPECT_TRUE(m->GetTransformChanges(1));
    EXPECT_TRUE(m->GetTransformChanges(2));
    m->Dereference();
}

TEST_F(ComputeTest, PrepareTransformsInterpolatesOnlyWhenFlaggedAndBetweenFrames)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 2);
    GETransformation turned;
    turned.SetOrientationYPR(1.0f, 0.0f, 0.0f);
    turned.SetPosition(4, 0, 0);
    m->SetInternalTransform(1, turned);
    m->SetGraphicsNextFrame(1);
    m->SetFractionalFramePosition(0.25f);
    // Flags clear: the current frame's transform, unchanged.
    m->PrepareTransforms();
    // Frame 1 is already different and the position is 0.25, but the flags have not been
    // recomputed since, so no interpolation takes place. Changing a frame's transform without
    // recomputing the flags leaves the model jumping between frames.
    EXPECT_TRUE(m->GetGraphicsTransform() == GETransformation());
    m->ComputeInternalTransformChanges();
    m->PrepareTransforms();
    // A quarter of the way from x = 0 to x = 4.
    EXPECT_FLOAT_EQ(m->GetGraphicsTransform().GetX(), 1.0f);
    const GETransformation identity;
    GEQuaternion a(identity), b(turned), q;
    a.Slerp(b, 0.25f, q);
    GETransformation expected;
    q.ConvertTo(expected);
    // Elements 0 to 10 hold the rotated axes, which must follow the quaternion path; blending the
    // matrices linearly would not keep them at unit length. The translation starts at element 12
    // and was checked above.
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(m->GetGraphicsTransform().GetData()[i], expected.GetData()[i], 1e-6f) << i;
    // At position 0 the flag does not matter.
    m->SetFractionalFramePosition(0.0f);
    m->PrepareTransforms();
    EXPECT_TRUE(m->GetGraphicsTransform() == GETransformation());
    // Scale acts on the axes, not the translation; pre and post apply around.
    m->SetGraphicsScale(2.0f);
    m->SetGraphicsPreModelTransform(At(1, 0, 0));
    m->SetGraphicsPostModelTransform(At(0, 0, 5));
    m->PrepareTransforms();
    const float* e = m->GetGraphicsTransform().GetData();
    // The doubled axis shows the scale, while the pre-transform's x stays 1 and is not doubled.
    // The post-transform adds its 5 in z.
    EXPECT_EQ(e[0], 2.0f);
    EXPECT_EQ(e[12], 1.0f);
    EXPECT_EQ(e[14], 5.0f);
    // From and into a cache.
    GECachedRenderData cache;
    cache.mStoreTransform = true;
    EXPECT_FALSE(cache.mTransformStored);
    m->PrepareTransforms(&cache);
    EXPECT_TRUE(cache.mTransform == m->GetGraphicsTransform());
    EXPECT_TRUE(cache.mTransformStored); // the owner learns that one was stored
    cache.mTransform = At(9, 9, 9);
    // The cached transform now replaces the computed one: x comes out as 9, although the model's
    // own settings still give 1.
    cache.mUseCachedTransform = true;
    m->PrepareTransforms(&cache);
    EXPECT_EQ(m->GetGraphicsTransform().GetX(), 9.0f);
    m->Dereference();
}

TEST_F(ComputeTest, NormalsAreAreaWeightedFaceSums)
{
    // A fan of two triangles meeting at vertex 0: a big one in z = 0 and a
    // small one tilted up; the shared vertex leans towards the big one.
    GEModel* m = mManager.CreateModel(2, 4, 4, 1, 0, 1, 0, "fan");
    GEMaterial* material = m->GetMaterial(0);
    material->SetPolygonRangeLength(2, 0);
    material->SetVertexRangeLength(4);
    const float p[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, -1, 1}};
    for (unsigned long v = 0; v < 4; ++v) {
        m->SetPoint(v, GE3DPoint(p[v][0], p[v][1], p[v][2]));
        m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
    }
    m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
    // The corner order 0, 3, 1 makes this triangle's face vector point up and towards +y, so that
    // it adds to the big one's instead of cancelling part of it.
    m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 3, 1);
    m->ComputeModelNormals();
    // Face vectors (B - A) x (C - A): (0, 0, 16) and (0, 4, 4); vertex 0
    // sums them: (0, 4, 20).
    GEVector sum(0, 4, 20);
    sum.Normalize();
    // The limit allows about 1.8 degrees, enough for stored normals that are not exact. Averaging
    // the two unit normals without area weights would give a cosine of about 0.981 and fail.
    EXPECT_GT(m->GetFrameData(0)->GetNormal(0).DotProduct(sum), 0.9995f);
    // Vertex 2 belongs to the big triangle alone, so nothing tilts its normal.
    EXPECT_GT(m->GetFrameData(0)->GetNormal(2).DotProduct(GEVector(0, 0, 1)), 0.9995f);
    GEVector tilted(0, 1, 1);
    tilted.Normalize();
    EXPECT_GT(m->GetFrameData(0)->GetPolyNormal(1).DotProduct(tilted), 0.9995f);
    m->Dereference();
}

TEST_F(ComputeTest, TangentsFollowTextureDirectionsWithTheMaterialsFirstVertex)
{
    // Two materials; the second's corners count from its first vertex 3.
    GEModel* m = mManager.CreateModel(2, 6, 6, 2, 0, 1, 0, "uv");
    for (unsigned long k = 0; k < 2; ++k) {
        // Material k owns polygon k and the three vertices from 3 * k on.
        m->GetMaterial(k)->SetPolygonStartingIndex(k, 0);
        m->GetMaterial(k)->SetPolygonRangeLength(1, 0);
        m->GetMaterial(k)->SetVertexStartingIndex(3 * k);
        m->GetMaterial(k)->SetVertexRangeLength(3);
        // Both triangles store corners 0, 1, 2. For the second material these mean vertices 3, 4,
        // 5; without adding its first vertex, the tangents would be computed from the first
        // triangle again.
        m->GetPolygonIndexArray(0)->SetVertexIndices(k, 0, 1, 2);
    }
    // Material 0: u along x, v along y. Material 1: u along y, v along z.
    const float p[6][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {5, 1, 0}, {5, 0, 1}};
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {1, 0}, {0, 1}};
    for (unsigned long v = 0; v < 6; ++v) {
        m->SetPoint(v, GE3DPoint(p[v][0], p[v][1], p[v][2]));
        m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
        m->GetVertexData()->SetUV(v, 0, GETextureCoordinate(uv[v][0], uv[v][1]));
    }
    m->PrepareForBumpmapping();
    ASSERT_TRUE(m->GetIsPreparedForBumpmapping());
    GEVector s, t;
    m->GetBumpmapData(0)->GetVectors(1, s, t);
    EXPECT_GT(s.DotProduct(GEVector(1, 0, 0)), 0.999f);
    EXPECT_GT(t.DotProduct(GEVector(0, 1, 0)), 0.999f);
    // Vertex 4 is corner 1 of the second material, so its s follows y and its t follows z.
    m->GetBumpmapData(0)->GetVectors(4, s, t);
    EXPECT_GT(s.DotProduct(GEVector(0, 1, 0)), 0.999f);
    EXPECT_GT(t.DotProduct(GEVector(0, 0, 1)), 0.999f);
    m->Dereference();
}

TEST_F(ComputeTest, CollinearTextureSpaceAddsNoTangentOnThatAxis)
{
    GEModel* m = mManager.CreateModel(1, 3, 3, 1, 0, 1, 0, "flat");
    m->GetMaterial(0)->SetPolygonRangeLength(1, 0);
    m->GetMaterial(0)->SetVertexRangeLength(3);
    m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
    // All at z = 0: the (z, u, v) edges have a zero first component.
    const float p[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    for (unsigned long v = 0; v < 3; ++v) {
        m->SetPoint(v, GE3DPoint(p[v][0], p[v][1], p[v][2]));
        m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
        m->GetVertexData()->SetUV(v, 0, GETextureCoordinate(p[v][0], p[v][1]));
    }
    m->PrepareForBumpmapping();
    GEVector s, t;
    m->GetBumpmapData(0)->GetVectors(0, s, t);
    // An exact comparison, which also fails on a NaN, so a division by a zero component cannot
    // slip through.
    EXPECT_EQ(s.GetZ(), 0.0f);
    EXPECT_EQ(t.GetZ(), 0.0f);
    m->Dereference();
}

TEST_F(ComputeTest, UniquePointsMergeEqualPositionsAcrossFrames)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 2);
    // Frame 1 at the same place as frame 0.
    for (unsigned long v = 0; v < 8; ++v) m->SetPoint(8 + v, m->GetPoint(v));
    // Sixteen positions, eight per frame, collapse to eight, and both frames' indices are
    // redirected to the same points.
    ASSERT_EQ(m->ComputeUniquePoints(), 0);
    EXPECT_EQ(m->GetPointCount(), 8u);
    for (unsigned long v = 0; v < 8; ++v)
        EXPECT_EQ(m->GetFrameData(0)->GetPointIndex(v), m->GetFrameData(1)->GetPointIndex(v));
    m->Dereference();
}

TEST_F(ComputeTest, MoreThan65536DistinctPositionsAreRefusedAndChangeNothing)
{
    // 16,385 frames of 4 distinct corners each: 65,540 positions.
    GEModel* m = mManager.CreateModel(1, 4, 65540, 1, 0, 1, 0, "many");
    // Each point gets its own x, so nothing can be merged. Floats hold whole numbers of this size
    // exactly, so no two of them round together.
    for (unsigned long p = 0; p < 65540; ++p) m->SetPoint(p, GE3DPoint(static_cast<float>(p), 0, 0));
    // Point indices are unsigned short and can address 65,536 points at most. The refusal comes
    // back as code 9, and the points below must be the original ones.
    EXPECT_EQ(m->ComputeUniquePoints(), 9);
    EXPECT_EQ(m->GetPointCount(), 65540u);
    EXPECT_EQ(m->GetPoint(65539).GetX(), 65539.0f);
    m->Dereference();
}

TEST_F(ComputeTest, TagPointNamesAreSortedByFirstCharacterAndNumbered)
{
    GEModel* m = mManager.CreateModel(12, 8, 8, 1, 5, 1, 0, "tags");
    GEModelTest::FillCube(m, 1);
    const char* names[5] = {"smoke", "fire_7", "b2", "Fire_3", "b1"};
    for (unsigned long i = 0; i < 5; ++i) {
        m->SetTagPointName(names[i], i);
        m->SetTagPoint(0, i, GE3DPoint(static_cast<float>(i), 0, 0));
    }
    m->SortTagPoints();
    // Only first characters are compared, by character code, so 'F' comes before 'b' and 'f'.
    // Names with the same first character keep their earlier order, which is why b2 stays ahead of
    // b1.
    const char* sorted[5] = {"Fire_3", "b2", "b1", "fire_7", "smoke"};
    for (unsigned long i = 0; i < 5; ++i) EXPECT_EQ(m->GetTagPointName(i), sorted[i]) << i;
    // The positions moved with their names.
    EXPECT_EQ(m->GetTagPoint(0, 0).GetX(), 3.0f);
    EXPECT_EQ(m->GetTagPoint(1, 0).GetX(), 2.0f);
    m->ValidateTagPoints();
    // The number after the underscore is replaced by a running two-digit one, and the upper-case F
    // is lowered, so Fire_3 and fire_7 become fire_01 and fire_02. Names without an underscore
    // stay as they are.
    const char* valid[5] = {"fire_01", "b2", "b1", "fire_02", "smoke"};
    for (unsigned long i = 0; i < 5; ++i) EXPECT_EQ(m->GetTagPointName(i), valid[i]) << i;
    m->Dereference();
}

TEST_F(ComputeTest, VerifyFindsTrianglesWithTwoEqualCorners)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 2);
    EXPECT_TRUE(m->Verify());
    // Moves vertex 2 of frame 1 onto vertex 0 of the same frame. Frame 0 stays intact, so Verify
    // has to look at the later frames as well.
    m->SetPoint(8 + 2, m->GetPoint(8 + 0));
    EXPECT_FALSE(m->Verify());
    m->Dereference();
}

TEST_F(ComputeTest, HeightAndWidthTakeTheTallestAndWidestOfTheTree)
{
    GEModel* root = mManager.CreateModel(12, 8, 8, 1, 2, 1, 1, "root");
    GEModelTest::FillCube(root, 1);
    GEModelTest::FillCube(mManager.CreateSubModel(12, 8, 8, 1, 2, 1, 0, 0, root), 1, 3.0f);
    root->SetInternalTransform(0, At(0, 0, 2));
    root->ComputeModelHeightAndWidth();
    // The root's unit cube is raised by 2, so its top is at 2 + 1 = 3.
    EXPECT_EQ(root->GetModelHeight(), 3.0f);
    EXPECT_FLOAT_EQ(root->GetModelWidth(), std::sqrt(16.0f + 1.0f));
    root->Dereference();
}

TEST_F(ComputeTest, ShadowEdgesEqualABruteForceScan)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 1);
    m->ComputeShadowVolume(0);
    const GEShadowVolume* volume = m->GetShadowVolume(0);
    // Asking again returns the same object, so the computed edges are kept and not built anew.
    EXPECT_EQ(m->GetShadowVolume(0), volume);
    // Every (unordered) vertex pair of a triangle once, with the triangles
    // that use it in order, winding 1 for the first and for any that runs
    // the same way.
    struct Expected {
        unsigned short v1, v2;
        std::vector<std::pair<unsigned short, bool>> polygons;
    };
    std::vector<Expected> scan;
    const GEPolygonArray* array = m->GetPolygonIndexArray(0);
    for (unsigned short t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) {
            // Side k runs from corner k to the next one, and the modulo closes the triangle: 0-1,
            // 1-2, 2-0.
            const unsigned short a = array->GetData()[3 * t + k], b = array->GetData()[3 * t + (k + 1) % 3];
            bool found = false;
            for (Expected& e : scan)
                if ((e.v1 == a && e.v2 == b) || (e.v1 == b && e.v2 == a)) {
                    // An edge records at most two triangles; further ones are matched but dropped,
                    // so they do not start an edge of their own. The flag is true when this
                    // triangle runs the edge in the direction first seen.
                    if (e.polygons.size() < 2) e.polygons.emplace_back(t, e.v1 == a);
                    found = true;
                }
            if (!found) scan.push_back({a, b, {{t, true}}});
        }
    ASSERT_EQ(volume->GetEdgeCount(), scan.size());
    // Twelve triangles have 36 sides, and each edge is shared by two: 12 cube edges plus 6 face
    // diagonals.
    ASSERT_EQ(scan.size(), 18u);
    for (size_t i = 0; i < scan.size(); ++i) {
        // Entries are compared position by position, so the volume must list its edges in the
        // order in which they first appear in the index array.
        const GESVEdge& e = volume->GetEdgeList()[i];
        EXPECT_EQ(e.GetVertex1(), scan[i].v1);
        EXPECT_EQ(e.GetVertex2(), scan[i].v2);
        ASSERT_EQ(e.GetPolygonCount(), scan[i].polygons.size());
        for (unsigned short s = 0; s < e.GetPolygonCount(); ++s) {
            EXPECT_EQ(e.GetPolygonIndex(s), scan[i].polygons[s].first);
            EXPECT_EQ(e.GetWinding(s), scan[i].polygons[s].second);
        }
    }
    // A closed cube: every edge has two triangles running opposite ways.
    for (size_t i = 0; i < scan.size(); ++i) {
        EXPECT_EQ(volume->GetEdgeList()[i].GetPolygonCount(), 2);
        EXPECT_FALSE(volume->GetEdgeList()[i].GetWinding(1));
    }
    m->Dereference();
}

TEST_F(ComputeTest, RemoveScaleMovesTheFramesScaleIntoThePoints)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 1);
    GETransformation scaled;
    scaled.SetScale(2.0f, 1.0f, 3.0f);
    scaled.SetPosition(1, 1, 1);
    m->SetInternalTransform(0, scaled);
    // Read before RemoveScale, which overwrites the stored radius.
    const float radius = m->GetBoundingRadius(0);
    m->RemoveScale();
    EXPECT_EQ(m->GetPoint(6), GE3DPoint(2.0f, 1.0f, 3.0f));
    // Tag points are scaled along with the mesh, each axis by its own factor, so they stay
    // attached to the same spot.
    EXPECT_EQ(m->GetTagPoint(0, 0), GE3DPoint(1.0f, 0.5f, 3.0f));
    // The radius grows by the largest of the three factors, since a sphere must still enclose
    // points stretched along that axis.
    EXPECT_FLOAT_EQ(m->GetBoundingRadius(0), 3.0f * radius);
    EXPECT_EQ(m->GetBoundingBox(0).GetTopRightBack(), GE3DPoint(2.0f, 1.0f, 3.0f));
    const GETransformation& t = m->GetInternalTransform(0);
    // The axes return to unit length because the scale now sits in the points; leaving it in both
    // places would apply it twice. The translation is kept.
    EXPECT_EQ(t.GetData()[0], 1.0f);
    EXPECT_EQ(t.GetData()[10], 1.0f);
    EXPECT_EQ(t.GetPosition(), GE3DPoint(1, 1, 1));
    m->Dereference();
}

TEST_F(ComputeTest, CopiesAreDeepAndIndependent)
{
    GEModel* m = GEModelTest::MakeCube(mManager, 2);
    m->PrepareForBumpmapping();
    GEModel* copy = mManager.CreateModelCopy(m);
    EXPECT_EQ(copy->GetPointCount(), m->GetPointCount());
    EXPECT_TRUE(copy->GetIsPreparedForBumpmapping());
    EXPECT_NE(copy->GetFrameData(0), m->GetFrameData(0));
    // Compares the contents of the two volumes, while the frame data check above compares
    // addresses.
    EXPECT_TRUE(*copy->GetExistingShadowVolume() == *m->GetExistingShadowVolume());
    // Changes the source only after the copy was made; a shared point array would show (9, 9, 9)
    // in the copy as well.
    m->SetPoint(0, GE3DPoint(9, 9, 9));
    EXPECT_EQ(copy->GetPoint(0), GE3DPoint(0, 0, 0));
    EXPECT_EQ(copy->GetTagPointName(0), "top");
    // The copy holds its own reference and has to be given back separately from its source.
    copy->Dereference();
    m->Dereference();
}

} // namespace
