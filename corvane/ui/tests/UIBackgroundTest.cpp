/*
 * Checks backgrounds by the drawing calls they make rather than by pixels: the test display keeps
 * each quad and bitmap handed to it, and the tests read back their rectangles, textures and order.
 * A background is opened or loaded first, which looks up its textures by name in the display's
 * maps, and is then asked to draw the part of itself inside a given area. Erasing a name from a
 * map before loading makes that texture missing. Recorded calls pile up, so they are cleared
 * between draws whose results are counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIEntityGroup.h"
#include "UITestSupport.h"

using namespace uitest;

namespace {

// Right and bottom are the last pixels covered: At(10, 10, 300, 60) is 291 pixels wide and 51
// high.
UILayoutUtility At(float left, float top, float right, float bottom)
{
    UILayoutUtility layout;
    layout.SetLeft(0, left);
    layout.SetTop(0, top);
    layout.SetRight(0, right);
    layout.SetBottom(0, bottom);
    return layout;
}

// The order of the members matters: the manager is given the display's address and the form the
// manager's, so each must be built after the one it points to and destroyed before it.
struct BackgroundFixture : ::testing::Test {
    Display display;
    Devices devices;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{1, 1, &manager, 1, false};
    BackgroundFixture()
    {
        display.textures["tile"] = {64, 64};
        display.textures["panel"] = {128, 64};
        // Makes the twelve names map_1_1 to map_3_4, row first and both counted from 1, as the
        // grid backgrounds spell them.
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 4; ++c) display.textures["map_" + std::to_string(r) + "_" + std::to_string(c)] = {100, 100};
    }
    // Keeps the order of drawing, so comparing the result checks the sequence of the tiles as well
    // as their places.
    std::vector<float> QuadLefts() const
    {
        std::vector<float> lefts;
        for (const UIDisplayQuad& q : display.quads) lefts.push_back(q.mDestination.GetLeft());
        return lefts;
    }
};

using UIBackgroundDrawing = BackgroundFixture;

TEST_F(UIBackgroundDrawing, TilesStartAtThePitchAndOnlyThoseInTheAreaAreDrawn)
{
    UITiledBackground tiled(1, "tile", false, GERectangle(0.0f, 0.0f, 64.0f, 64.0f), At(10, 10, 300, 60), &form, 1, true);
    tiled.Open();
    EXPECT_EQ(tiled.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f)), 0);
    // Tiles step by 64 from the left edge at 10; the next would start at 330, beyond the right
    // edge at 300. The area is 51 pixels high, less than one tile, so there is a single row.
    EXPECT_EQ(QuadLefts(), (std::vector<float>{10.0f, 74.0f, 138.0f, 202.0f, 266.0f}));
    EXPECT_EQ(display.quads[0].mDestination.GetRight() - display.quads[0].mDestination.GetLeft() + 1.0f, 64.0f);
    // Destinations include their last pixel but sources end after it: rows 10 to 60 are 51 pixels,
    // taken from texels 0 up to 51.
    EXPECT_EQ(display.quads[0].mSource, GERectangle(0.0f, 0.0f, 64.0f, 51.0f / 64.0f * 64.0f));
    display.quads.clear();
    tiled.DrawBackground(GERectangle(130.0f, 20.0f, 150.0f, 30.0f));
    // The tiles covering 74 to 137 and 138 to 201 meet the area 130 to 150. The first is cut to
    // begin at 130, so its source begins 130 - 74 = 56 texels in.
    EXPECT_EQ(QuadLefts(), (std::vector<float>{130.0f, 138.0f}));
    // The first of them shows the right end of the tile at 74.
    EXPECT_EQ(display.quads[0].mSource.GetLeft(), 56.0f);
    display.quads.clear();
    // An area that misses the background is not an error: the call returns 0 and draws nothing.
    EXPECT_EQ(tiled.DrawBackground(GERectangle(400.0f, 400.0f, 500.0f, 500.0f)), 0);
    EXPECT_TRUE(display.quads.empty());
}

TEST_F(UIBackgroundDrawing, OneDirectionTilesAndStretchedPictures)
{
    UITBTiledBackground down(1, "tile", false, GERectangle(0.0f, 0.0f, 64.0f, 32.0f), At(0, 0, 99, 99), &form, 1, true);
    down.Open();
    down.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    ASSERT_EQ(display.quads.size(), 4u); // rows at 0, 32, 64, 96, each as wide as the rectangle
    // The last row has 4 of its 32 pixels left, 96 to 99, and is cut there instead of being
    // squeezed.
    EXPECT_EQ(display.quads[3].mDestination, GERectangle(0.0f, 96.0f, 99.0f, 99.0f));
    display.quads.clear();

    UILRTiledBackground across(2, "tile", false, GERectangle(0.0f, 0.0f, 50.0f, 64.0f), At(0, 0, 99, 9), &form, 1, true);
    across.Open();
    across.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    EXPECT_EQ(QuadLefts(), (std::vector<float>{0.0f, 50.0f}));
    display.quads.clear();

    // The 128 x 64 picture is stretched over 256 x 128 pixels, two pixels to a texel. The area
    // ends at x = 227, which leaves 128 pixels of width and so 64 texels of the source.
    UIBitmapBackground panel(3, "panel", true, GERectangle(0.0f, 0.0f, 128.0f, 64.0f), At(100, 100, 355, 227), &form, 1, true);
    panel.Open();
    panel.DrawBackground(GERectangle(0.0f, 0.0f, 227.0f, 599.0f));
    ASSERT_EQ(display.quads.size(), 1u);
    EXPECT_EQ(display.quads[0].mDestination, GERectangle(100.0f, 100.0f, 227.0f, 227.0f));
    EXPECT_EQ(display.quads[0].mSource, GERectangle(0.0f, 0.0f, 64.0f, 64.0f));
}

// Each case is written as raw record bytes, decoded, and turned into a background, so the refusals
// are checked along the same path as table data. Tiling needs a texture more than one pixel wide,
// while a stretched picture may be a single pixel; a grid takes 1 to 64 columns and rows.
TEST_F(UIBackgroundDrawing, TexturesOfAPixelOrLessAndBadGridsAreRefused)
{
    struct Case {
        const char* name;
        uint32_t type;
        GERectangle texture;
        long columns, rows;
        bool built;
    } cases[] = {
        {"tiled 64", 1, {0.0f, 0.0f, 64.0f, 64.0f}, 0, 0, true},
        {"tiled 1 wide", 1, {0.0f, 0.0f, 1.0f, 64.0f}, 0, 0, false},
        {"tiled empty", 5, {5.0f, 5.0f, 5.0f, 5.0f}, 0, 0, false},
        {"stretched picture of 1 pixel", 0, {0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, true},
        {"grid 4 x 3", 2, {0.0f, 0.0f, 400.0f, 300.0f}, 4, 3, true},
        {"grid 64 x 64", 2, {0.0f, 0.0f, 400.0f, 300.0f}, 64, 64, true},
        {"grid 0 columns", 2, {0.0f, 0.0f, 400.0f, 300.0f}, 0, 3, false},
        {"grid 65 rows", 2, {0.0f, 0.0f, 400.0f, 300.0f}, 2, 65, false},
        {"grid negative", 2, {0.0f, 0.0f, 400.0f, 300.0f}, -1, -1, false},
        {"the program's kind", 9, {0.0f, 0.0f, 4.0f, 4.0f}, 0, 0, false},
    };
    for (const Case& c : cases) {
        uint8_t bytes[UIBackgroundTable::kRecordSize] = {};
        bytes[0] = 'x';
        // Stores a value lowest byte first: 400 is 0x190 and becomes 0x90, 0x01, 0, 0.
        auto put = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        // The record holds the edges as top, left, bottom, right, unlike the constructor's left,
        // top, right, bottom.
        put(440, static_cast<uint32_t>(c.texture.GetTop()));
        put(444, static_cast<uint32_t>(c.texture.GetLeft()));
        put(448, static_cast<uint32_t>(c.texture.GetBottom()));
        put(452, static_cast<uint32_t>(c.texture.GetRight()));
        put(488, c.type);
        // A count of -1 is stored as four 0xFF bytes, so a negative grid reaches the decoder as a
        // record would hold it.
        put(508, static_cast<uint32_t>(c.columns));
        put(512, static_cast<uint32_t>(c.rows));
        UIBackgroundTable record;
        ASSERT_TRUE(UIBackgroundTable::Decode(bytes, record));
        std::string error;
        UIBackground* background = UICreateTableBackground(record, &form, error);
        EXPECT_EQ(background != nullptr, c.built) << c.name;
        // Kind 9 is the one case that yields neither a background nor a message, so a null result
        // alone does not mean the record is bad.
        EXPECT_EQ(error.empty(), c.built || c.type == 9) << c.name << ": " << error;
        // The caller owns the background, which was never added to the form; deleting null for the
        // refused cases does nothing.
        delete background;
    }
}

TEST_F(UIBackgroundDrawing, PictureGridsLoadEveryCellAndDrawWithinTheForm)
{
    form.SetRectangle(GERectangle(0.0f, 0.0f, 399.0f, 299.0f));
    UIBFull grid(1, "map", false, GERectangle(0.0f, 0.0f, 400.0f, 300.0f), UILayoutUtility(), &form, 1, 4, 3, true);
    // Cells are asked for as column, row from 0, but named row, column from 1: (3, 2) is map_3_4.
    EXPECT_EQ(std::string(grid.GetCellTextureName(0, 0)), "map_1_1");
    EXPECT_EQ(std::string(grid.GetCellTextureName(3, 2)), "map_3_4");
    EXPECT_EQ(grid.LoadBackground(), 0);
    grid.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    ASSERT_EQ(display.quads.size(), 12u);
    EXPECT_EQ(std::string(display.quads.back().mTexture), "map_3_4");
    EXPECT_EQ(display.quads.back().mDestination, GERectangle(300.0f, 200.0f, 399.0f, 299.0f));
    display.quads.clear();
    grid.DrawBackground(GERectangle(150.0f, 150.0f, 160.0f, 160.0f));
    // The area 150 to 160 lies inside the cell covering 100 to 199 both ways, the second column of
    // the second row.
    ASSERT_EQ(display.quads.size(), 1u);
    EXPECT_EQ(std::string(display.quads[0].mTexture), "map_2_2");

    display.textures.erase("map_2_2");
    EXPECT_EQ(grid.LoadBackground(), 3); // a missing cell is reported and left undrawn
    display.quads.clear();
    grid.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    EXPECT_EQ(display.quads.size(), 11u);
}

TEST_F(UIBackgroundDrawing, MissingTexturesDrawNothingAndVisibilityChangesMarkOnce)
{
    form.GetEntityGroup(0)->Enable();
    auto* missing = new UIBitmapBackground(1, "nothing", false, GERectangle(0.0f, 0.0f, 8.0f, 8.0f), At(0, 0, 50, 50), &form, 1, true);
    form.AddBackground(missing);
    manager.Push(&form, false);
    EXPECT_FALSE(missing->GetTextureLoaded());
    EXPECT_EQ(missing->DrawBackground(GERectangle(0.0f, 0.0f, 10.0f, 10.0f)), 0);
    EXPECT_TRUE(display.quads.empty());
    // These rounds leave no dirty rectangles, so the checks that follow see what SetVisibility
    // itself marks.
    for (int i = 0; i < 3; ++i) form.CopyData();
    // Setting the visibility it already has marks nothing; the real change to hidden marks one
    // rectangle.
    missing->SetVisibility(true);
    EXPECT_TRUE(form.GetDirtyRectangles().empty());
    missing->SetVisibility(false);
    EXPECT_EQ(form.GetDirtyRectangles().size(), 1u);
    // The form is destroyed before the manager, so it is taken off the manager's stack while both
    // still exist.
    manager.PopAll();
}

// Textures on an in-memory screen, alive until the test ends.
struct StubTextures {
    GEStubScreen screen;
    GETextureManager manager;
    std::vector<GETexture*> made;
    // The test drops its own reference to the surface once the texture is made, and takes an extra
    // one on the texture, which the destructor gives back.
    GETexture* Make(unsigned long w, unsigned long h)
    {
        auto* surface = new GEStubSurface(&screen, w, h, 0, true);
        GETexture* t = manager.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        made.push_back(t);
        return t;
    }
    // This body runs before the members are destroyed, so the textures are released while their
    // manager and screen still exist.
    ~StubTextures()
    {
        for (GETexture* t : made) t->Dereference();
    }
};

// Textures the program hands a background are drawn through bitmaps in place
// of the file's; grids get new empty cells; the whole-window picture lays
// its cells from the window's origin.
TEST_F(UIBackgroundDrawing, GivenTexturesCellGridsAndTheWholeWindowPicture)
{
    // Declared ahead of the backgrounds so that it is destroyed after them, and the textures they
    // were given are still alive when they go.
    StubTextures textures;
    GETexture* given = textures.Make(32, 16);
    UIBitmapBackground picture(1, "panel", false, GERectangle(0.0f, 0.0f, 32.0f, 16.0f), At(10, 10, 73, 41), &form, 1,
                               true);
    picture.Open();
    EXPECT_EQ(picture.LoadTexture("nothing"), nullptr);
    picture.SetBitmapTexture(given);
    ASSERT_NE(picture.GetBitmap(), nullptr);
    picture.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    EXPECT_TRUE(display.quads.empty());
    ASSERT_EQ(display.bitmaps.size(), 1u);
    EXPECT_EQ(display.bitmaps[0].texture, given);
    EXPECT_EQ(display.bitmaps[0].bitmap->GetLocation(), GE2DPoint(10.0f, 10.0f));
    // Null withdraws the given texture, and drawing goes back from bitmaps to quads.
    picture.SetBitmapTexture(nullptr); // the file's texture again
    display.ClearDrawn();
    picture.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    EXPECT_EQ(display.quads.size(), 1u);
    EXPECT_TRUE(display.bitmaps.empty());

    form.SetRectangle(GERectangle(0.0f, 0.0f, 399.0f, 299.0f));
    UIBFull grid(2, "map", false, GERectangle(0.0f, 0.0f, 400.0f, 300.0f), UILayoutUtility(), &form, 1, 4, 3, true);
    ASSERT_NE(grid.GetBackgroundBitmap(3, 2), nullptr);
    EXPECT_EQ(grid.GetBackgroundBitmap(4, 0), nullptr);
    // Changing the counts replaces the cells: with one row, row 1 no longer exists and its bitmap
    // is null.
    grid.SetNumberColumnsAndRows(2, 1);
    EXPECT_EQ(grid.GetNumberColumns(), 2u);
    EXPECT_EQ(grid.GetBackgroundBitmap(0, 1), nullptr);
    grid.SetNumberColumnsAndRows(0, 1); // outside 1 to 64: no cells
    EXPECT_EQ(grid.GetBackgroundBitmap(0, 0), nullptr);
    grid.SetNumberColumnsAndRows(4, 3);
    ASSERT_EQ(grid.LoadBackground(), 0);
    // A texture given to one cell switches that cell alone to a bitmap; the other eleven are still
    // drawn as quads.
    grid.SetBitmapTexture(textures.Make(100, 100), 1, 1);
    display.ClearDrawn();
    grid.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f));
    EXPECT_EQ(display.quads.size(), 11u);
    ASSERT_EQ(display.bitmaps.size(), 1u);
    EXPECT_EQ(display.bitmaps[0].bitmap->GetLocation(), GE2DPoint(100.0f, 100.0f));
    grid.UnloadBackground();
    // Unloading takes the texture out of the cell but keeps the cell's bitmap.
    EXPECT_EQ(grid.GetBackgroundBitmap(1, 1)->GetTexture(), nullptr);

    // The whole window (800 x 600) shows a picture designed at 400 x 300 in
    // 2 x 2 cells of 200 x 150: each cell 400 x 300 on the screen.
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            display.engineTextures["full_" + std::to_string(r) + "_" + std::to_string(c)] = textures.Make(200, 150);
    UIFullBackground full("full", 2, 2, &form, 400, 300);
    EXPECT_EQ(full.GetCellBitmap(0, 0), nullptr);
    EXPECT_EQ(full.DrawBackground(GERectangle(0.0f, 0.0f, 799.0f, 599.0f)), 0); // not loaded: nothing
    EXPECT_EQ(full.LoadBackground(GETextureDescription()), 0);
    display.ClearDrawn();
    // The area falls in the cell covering 400 to 799 across and 0 to 299 down, first row and
    // second column. The bitmap is cut to the area, so it sits at (450, 10) and not at the cell's
    // corner.
    full.DrawBackground(GERectangle(450.0f, 10.0f, 460.0f, 20.0f));
    ASSERT_EQ(display.bitmaps.size(), 1u);
    EXPECT_EQ(display.bitmaps[0].texture, display.engineTextures["full_1_2"]);
    EXPECT_EQ(display.bitmaps[0].bitmap->GetLocation(), GE2DPoint(450.0f, 10.0f));
    EXPECT_FLOAT_EQ(display.bitmaps[0].bitmap->GetWidth(), 11.0f); // the part of the area in the cell
    display.engineTextures.erase("full_2_2");
    full.UnloadBackground();
    // Unloading first makes the names be looked up again. The missing cell is reported with 3 and
    // is left without a bitmap.
    EXPECT_EQ(full.LoadBackground(GETextureDescription()), 3);
    EXPECT_EQ(full.GetCellBitmap(1, 1), nullptr);
}

} // namespace
