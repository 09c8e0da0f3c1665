// Terrain texture sets: which atlas cell each tile corner shows.

#include <gtest/gtest.h>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureSet.h"

namespace {

// A 10 x 10 mesh whose sets are registered with the given priorities; every
// point starts on set 0 in both layers.
class GETextureSetFormats : public ::testing::Test {
protected:
    void Build(std::initializer_list<unsigned long> priorities)
    {
        mesh.CreateFlatMesh(10, 10, 0.0f);
        for (unsigned long p : priorities) {
            unsigned long id = 0;
            mesh.RegisterTextureSet(new GETextureSet(p), id);
        }
    }
    void Paint(unsigned long x, unsigned long y, unsigned long set) { mesh.SetTextureSet(x, y, set, true); }
    GETerrainMesh mesh;
};

} // namespace

TEST_F(GETextureSetFormats, LoneHigherTileBlendsWithMaskOne)
{
    // Own set 0 (priority 9); the three other tiles of the bottom-left block
    // carry three different lower sets.
    Build({9, 1, 2, 3});
    Paint(10, 10, 0);
    Paint(9, 9, 1);
    Paint(10, 9, 2);
    Paint(9, 10, 3);
    for (unsigned long layer = 0; layer < 2; ++layer)
        EXPECT_EQ(GETextureSet::ComputeBottomLeftFormat(&mesh, 10, 10, layer), 25) << layer;
}

TEST_F(GETextureSetFormats, BlendTableByMask)
{
    // At the top-right corner the tile is the block's lower-left (bit 8);
    // the other bits follow the tiles that share its set.
    Build({9, 1});
    for (unsigned mask = 8; mask < 16; ++mask) {
        Build({9, 1});
        Paint(10, 10, 0);
        Paint(11, 10, (mask & 4) ? 0 : 1);
        Paint(10, 11, (mask & 2) ? 0 : 1);
        Paint(11, 11, (mask & 1) ? 0 : 1);
        const unsigned char blend[16] = {0, 25, 26, 30, 17, 21, 20, 19, 18, 16, 22, 27, 29, 23, 31, 0};
        const unsigned char f = GETextureSet::ComputeTopRightFormat(&mesh, 10, 10, 1);
        if (mask == 15)
            EXPECT_LT(f, 16) << "no lower neighbour: a base format";
        else if (mask == 9)
            EXPECT_TRUE(f == 24 || f == 16) << int(f);
        else
            EXPECT_EQ(f, blend[mask]) << "mask " << mask;
    }
}

TEST_F(GETextureSetFormats, DiagonalMaskSplitsBetweenTwoCells)
{
    Build({9, 1, 2});
    Paint(10, 10, 0);
    Paint(9, 9, 0); // lower-left shares the set: mask 9
    Paint(10, 9, 1);
    Paint(9, 10, 2);
    int twentyFour = 0, sixteen = 0;
    for (int i = 0; i < 400; ++i) {
        const unsigned char f = GETextureSet::ComputeBottomLeftFormat(&mesh, 10, 10, 0);
        ASSERT_TRUE(f == 24 || f == 16) << int(f);
        (f == 24 ? twentyFour : sixteen)++;
    }
    EXPECT_GT(twentyFour, 150);
    EXPECT_GT(sixteen, 150);
}

TEST_F(GETextureSetFormats, LowestPriorityGetsBaseCellsMostlyInTheFirstColumn)
{
    Build({1, 5, 6, 7});
    Paint(10, 10, 0);
    Paint(9, 9, 1);
    Paint(10, 9, 2);
    Paint(9, 10, 3);
    int firstColumn = 0;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        const unsigned char f = GETextureSet::ComputeBottomLeftFormat(&mesh, 10, 10, 0);
        ASSERT_LT(f, 16);
        firstColumn += f % 4 == 0 ? 1 : 0;
    }
    // 47 of 60 on average.
    EXPECT_NEAR(double(firstColumn) / draws, 47.0 / 60.0, 0.03);
}

TEST_F(GETextureSetFormats, CornersOffTheMapOrOnUnregisteredSetsAreBase)
{
    Build({9, 1});
    // Column 0 has points (rows h - 1 .. h + 1): their bottom-left block
    // starts off the map.
    ASSERT_TRUE(mesh.GetIsValidPoint(0, 10));
    for (int i = 0; i < 50; ++i) EXPECT_LT(GETextureSet::ComputeBottomLeftFormat(&mesh, 0, 10, 0), 16);
    Paint(10, 10, 0);
    Paint(9, 9, 7); // no set 7
    EXPECT_LT(GETextureSet::ComputeBottomLeftFormat(&mesh, 10, 10, 0), 16);
}

TEST_F(GETextureSetFormats, SetTextureFormatSkipsMissingTilesWithoutDrawing)
{
    Build({9, 1});
    const unsigned long before = mesh.GetFormatRandom().GetKCurrent();
    GETextureSet::SetTextureFormat(&mesh, 0, 0);   // empty slot
    GETextureSet::SetTextureFormat(&mesh, 500, 3); // off the grid
    EXPECT_EQ(mesh.GetFormatRandom().GetKCurrent(), before);
    GETextureSet::SetTextureFormat(&mesh, 10, 10);
    EXPECT_NE(mesh.GetFormatRandom().GetKCurrent(), before);
}

TEST(GETextureSet, TextureDataOfAFormat)
{
    GETextureSet set(0);
    GETexture* texture = reinterpret_cast<GETexture*>(1);
    GETexture* normal = reinterpret_cast<GETexture*>(1);
    GETextureCoordinate corner;
    float size = 0.0f, half = 0.0f;
    set.GetTextureData(21, texture, normal, corner, size, half);
    EXPECT_EQ(texture, set.GetBlendTexture());
    EXPECT_EQ(normal, set.GetBlendNormalTexture());
    EXPECT_FLOAT_EQ(corner.GetU(), 0.251f);
    EXPECT_FLOAT_EQ(corner.GetV(), 0.499f);
    EXPECT_FLOAT_EQ(size, 0.248f);
    EXPECT_FLOAT_EQ(half, 0.124f);
    set.GetTextureData(15, texture, normal, corner, size, half);
    EXPECT_EQ(texture, set.GetBaseTexture());
    EXPECT_FLOAT_EQ(corner.GetU(), 0.751f);
    EXPECT_FLOAT_EQ(corner.GetV(), 0.999f);
}
