// The attribute icon atlas over three 256 x 256 icon textures written to a
// temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/hud/ZVAttributeAtlas.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"

namespace {

// The fixture writes the icon pictures to a fresh folder, points a texture manager at it, and lets
// the tests load the process-wide gAttributeBitmaps through that manager. Cells are compared with
// the gAttributeIconCells table, both as plain data and as the texture coordinates of the bitmaps
// built from them. Those globals outlive a single test, so TearDown frees them before the manager
// goes, and the folder is removed last. The minimap's flare texture is tested here too, because it
// needs the same folder and manager.
class AttributeAtlas : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the name has to be a writable string,
        // and it is the real folder name only after the call.
        std::string name = (std::filesystem::temp_directory_path() / "hud-atlas-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        for (const char* texture : {"unit improvements_01", "unit improvements_02", "unit upgrades_03"})
            Picture(std::string("textures/") + texture);
        // The path is counted by reference: the test lets go of its own reference only after the
        // manager has been given the path.
        auto* path = new FSPath();
        path->AddDirectory(FSFileSpec((folder.string() + "/").c_str()), true);
        manager = std::make_unique<GETextureManager>(path);
        path->Dereference();
        manager->SetScreen(&screen);
    }
    void TearDown() override
    {
        // Bitmaps and the flare texture came from the manager, so they are freed while it still
        // exists; left in the globals, they would also be seen by the next test.
        ZVFreeAttributeBitmaps();
        ZVFreeMiniMapFlareTexture();
        manager.reset();
        // With an error code remove_all reports a failure instead of throwing, so a folder that
        // cannot be deleted does not fail the test.
        std::error_code code;
        std::filesystem::remove_all(folder, code);
    }
    // Writes a square picture of one colour under the folder. The name may carry a subfolder, as
    // in "textures/Flare", which is created first. A failed ASSERT here leaves only this helper,
    // not the caller.
    void Picture(const std::string& name, uint32_t side = 256)
    {
        GEImage image(side, side, true);
        image.pixels.assign(size_t(side) * side, 0xFF406080u);
        std::filesystem::create_directories((folder / name).parent_path());
        FSFileSpec file((folder / (name + ".vkx")).string().c_str());
        ASSERT_EQ(GEWriteTextureFile(file, 0, {image}, kgeImageTGA), 0);
    }

    std::filesystem::path folder;
    // Declared before the manager, which is given its address, so that it is destroyed after it.
    GEStubScreen screen;
    std::unique_ptr<GETextureManager> manager;
};

TEST_F(AttributeAtlas, CellsComeInNormalAndPressedPairsOfTheirTextures)
{
    for (uint32_t i = 0; i < kzvAttributeIconCount; ++i) {
        const ZVAttributeIconCell& c = gAttributeIconCells[i];
        EXPECT_EQ(c.mID, i);
        EXPECT_EQ(c.mFlag, 1);
    }
    struct Case {
        uint32_t id, texture, width, height;
    };
    // The ids sit at the ends of runs in the table: 37 is still an 80 by 80 cell of texture 2,
    // while 38 is already a 22 by 17 cell of texture 0.
    const Case cases[] = {{0, 0, 80, 80},  {16, 0, 35, 17}, {21, 0, 35, 17}, {23, 0, 35, 17},
                          {24, 1, 63, 63}, {27, 1, 63, 63}, {28, 2, 80, 80}, {37, 2, 80, 80},
                          {38, 0, 22, 17}, {41, 0, 22, 17}, {42, 1, 80, 80}, {47, 1, 80, 80}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZVAttributeTextureOf(gAttributeIconCells[c.id]), c.texture) << c.id;
        EXPECT_EQ(gAttributeIconCells[c.id].mWidth, c.width) << c.id;
        EXPECT_EQ(gAttributeIconCells[c.id].mHeight, c.height) << c.id;
    }
}

TEST_F(AttributeAtlas, TheDescriptionDropsALevelUpTo800Pixels)
{
    // The limit is inclusive: a width of 800 drops one mip level, which halves each side of a
    // texture, and 801 drops none.
    EXPECT_EQ(ZVAttributeTextureDescription(800, 32).mMipLevelsToDrop, 1u);
    EXPECT_EQ(ZVAttributeTextureDescription(801, 32).mMipLevelsToDrop, 0u);
    EXPECT_EQ(ZVAttributeTextureDescription(801, 16).mBitsPerPixel, 16u);
    EXPECT_FALSE(ZVAttributeTextureDescription(1024, 32).mUseMIPMaps);
}

TEST_F(AttributeAtlas, BitmapsShowTheirCellAtTheCellsSize)
{
    ZVLoadAttributeBitmaps(1024, 32, manager.get());
    ASSERT_TRUE(gAttributeBitmapsLoaded);
    for (uint32_t i = 0; i < kzvAttributeIconCount; ++i) {
        const ZVAttributeIconCell& c = gAttributeIconCells[i];
        const GEBitmap* b = gAttributeBitmaps[i].mBitmap;
        // Fatal, because the bitmap is dereferenced in the lines that follow.
        ASSERT_NE(b, nullptr) << i;
        EXPECT_FLOAT_EQ(b->GetWidth(), float(c.mWidth)) << i;
        EXPECT_FLOAT_EQ(b->GetHeight(), float(c.mHeight)) << i;
        EXPECT_EQ(gAttributeBitmaps[i].mSource, GERectangle(c.mLeft, c.mTop, c.mRight, c.mBottom)) << i;
        GETextureCoordinate t0, t1, t2, t3;
        b->GetTextureCoordinatesPerVertex(t0, t1, t2, t3);
        // Single precision, as the cell's corner over the texture's side.
        EXPECT_EQ(t0.GetU(), c.mLeft / 256.0f) << i;
        // Exact comparison works here: a small whole number divided by 256, a power of two, has no
        // rounding error in a float.
        EXPECT_EQ(t0.GetV(), c.mTop / 256.0f) << i;
        EXPECT_EQ(t3.GetU(), c.mRight / 256.0f) << i;
        EXPECT_EQ(t3.GetV(), c.mBottom / 256.0f) << i;
    }
    // Cell 16, worked out: (0, 40) to (35, 57) of 256.
    GETextureCoordinate t0, t1, t2, t3;
    gAttributeBitmaps[16].mBitmap->GetTextureCoordinatesPerVertex(t0, t1, t2, t3);
    // Vertex 1 carries the right edge, 35 / 256 = 0.13671875, and vertex 2 the bottom edge, 57 /
    // 256 = 0.22265625.
    EXPECT_EQ(t1.GetU(), 0.13671875f);
    EXPECT_EQ(t2.GetV(), 0.22265625f);
}

TEST_F(AttributeAtlas, AMissingTextureLeavesOnlyItsCellsEmpty)
{
    // The file has to go before the load; texture numbers count from 0, so this one is number 1.
    std::filesystem::remove(folder / "textures" / "unit improvements_02.vkx");
    ZVLoadAttributeBitmaps(1024, 32, manager.get());
    EXPECT_TRUE(gAttributeBitmapsLoaded);
    for (uint32_t i = 0; i < kzvAttributeIconCount; ++i) {
        const bool second = ZVAttributeTextureOf(gAttributeIconCells[i]) == 1;
        // The equality checks both directions: cell 24, on texture 1, must have no bitmap, and
        // cell 28, on texture 2, must have one.
        EXPECT_EQ(gAttributeBitmaps[i].mBitmap == nullptr, second) << i;
    }
}

TEST_F(AttributeAtlas, ADisplayChangeRebuildsOnlyWhatWasLoaded)
{
    // Nothing has been loaded yet, so the change of display must not cause a first load.
    ZVAttributeBitmapsDisplayChanged(800, 32, manager.get());
    EXPECT_FALSE(gAttributeBitmapsLoaded);
    EXPECT_EQ(gAttributeBitmaps[0].mBitmap, nullptr);

    ZVLoadAttributeBitmaps(1024, 32, manager.get());
    // Now the bitmaps exist, and the change from 1024 to 800 has to leave a usable set behind
    // rather than an empty one.
    ZVAttributeBitmapsDisplayChanged(800, 32, manager.get());
    EXPECT_TRUE(gAttributeBitmapsLoaded);
    EXPECT_NE(gAttributeBitmaps[0].mBitmap, nullptr);
    EXPECT_EQ(ZVReloadAttributeTextures(800, 32, manager.get()), 0);
    ZVFreeAttributeBitmaps();
    EXPECT_FALSE(gAttributeBitmapsLoaded);
    EXPECT_EQ(gAttributeBitmaps[47].mBitmap, nullptr);
}

// The minimap's flare texture loads with the HUD's media; without its file
// there is none (the flares are drawn as squares), and freeing forgets it.
TEST_F(AttributeAtlas, TheFlareTextureLoadsOrIsNone)
{
    ZVLoadMiniMapFlareTexture(manager.get());
    EXPECT_EQ(ZVMiniMapFlareTexture(), nullptr) << "no file";
    // The picture is written only after the first attempt, so the second load also shows that an
    // earlier miss is not remembered.
    Picture("textures/Flare", 32);
    ZVLoadMiniMapFlareTexture(manager.get());
    ASSERT_NE(ZVMiniMapFlareTexture(), nullptr);
    EXPECT_EQ(ZVMiniMapFlareTexture()->GetWidth(), 32ul);
    ZVFreeMiniMapFlareTexture();
    EXPECT_EQ(ZVMiniMapFlareTexture(), nullptr);
}

} // namespace
