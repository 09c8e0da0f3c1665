/*
 * Checks the pure layout functions behind the panel and map backgrounds, without a screen or
 * textures. A panel layout and a clip go into the planner, which returns a list of pieces, each
 * with a texture kind, a screen rectangle and a source rectangle. Tests pick out one kind and
 * check pieces by index, so the order of the list is part of what they fix. Screen rectangles of
 * textured pieces include their last pixel, while source rectangles end one texel past the last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "halvenmoor/hud/ZVUIBGenericBackground.h"

namespace {

// A 100 x 80 panel at (10, 20) with a 64 x 64 frame texture whose border is
// 8 texels.
ZVPanelLayout Panel(uint32_t flags)
{
    ZVPanelLayout p;
    // 10 to 109 counts both ends, hence 100 pixels. The centre's 8 to 56 excludes its end, hence
    // 48 texels.
    p.mRectangle = GERectangle(10.0f, 20.0f, 109.0f, 99.0f);
    p.mFrameRectangle = GERectangle(0.0f, 0.0f, 64.0f, 64.0f);
    p.mCenterRectangle = GERectangle(8.0f, 8.0f, 56.0f, 56.0f);
    p.mFlags = flags;
    p.mBorderTexelsX = p.mBorderTexelsY = 8;
    p.mBorderWidth = p.mBorderHeight = 8;
    return p;
}

// Far larger than any test panel, so clipping removes nothing.
const GERectangle kEverything(-10000.0f, -10000.0f, 10000.0f, 10000.0f);

// Keeps the planner's order, which lets tests address edges and corners by index.
std::vector<ZVPanelPiece> Of(const std::vector<ZVPanelPiece>& all, ZVPanelTexture t)
{
    std::vector<ZVPanelPiece> out;
    for (const auto& p : all) {
        if (p.mTexture == t) {
            out.push_back(p);
        }
    }
    return out;
}

void ExpectRect(const GERectangle& r, float l, float t, float rr, float b, const std::string& what)
{
    EXPECT_EQ(r.GetLeft(), l) << what;
    EXPECT_EQ(r.GetTop(), t) << what;
    EXPECT_EQ(r.GetRight(), rr) << what;
    EXPECT_EQ(r.GetBottom(), b) << what;
}

} // namespace

TEST(PanelBackground, BordersScaleDownButNeverToNothing)
{
    struct Case {
        uint32_t texels;
        float scale;
        uint32_t expected;
    };
    // Results are cut, not rounded: 7 x 0.5 = 3.5 gives 3. A border that would vanish is held at 1
    // (3 x 0.2 = 0.6), but one that was 0 to begin with stays 0.
    for (const Case& c : std::vector<Case>{{3, 0.5f, 1}, {3, 0.2f, 1}, {0, 0.5f, 0}, {8, 1.5f, 12}, {7, 0.5f, 3}}) {
        EXPECT_EQ(ZVScaledBorder(c.texels, c.scale), c.expected) << c.texels << " x " << c.scale;
    }
}

TEST(PanelBackground, NinePiecesFrameTheStretchedCentre)
{
    auto pieces = ZVPlanPanel(Panel(kzvPanelNinePiece), kEverything);
    auto centre = Of(pieces, ZVPanelTexture::Centre);
    ASSERT_EQ(centre.size(), 1u);
    // The border of 8 comes off each side: 10 + 8 = 18 and 109 - 8 = 101.
    ExpectRect(centre[0].mScreen, 18, 28, 101, 91, "centre");
    auto frame = Of(pieces, ZVPanelTexture::Frame);
    ASSERT_EQ(frame.size(), 8u); // four stretched edges and four corners
    // Edges come first, as left, right, top, bottom; the corners follow, from top-left at index 4
    // to bottom-right at index 7.
    ExpectRect(frame[0].mScreen, 10, 28, 17, 91, "left edge");
    ExpectRect(frame[0].mSource, 0, 8, 8, 56, "left edge source");
    ExpectRect(frame[1].mScreen, 102, 28, 109, 91, "right edge");
    ExpectRect(frame[1].mSource, 56, 8, 64, 56, "right edge source");
    ExpectRect(frame[2].mScreen, 18, 20, 101, 27, "top edge");
    ExpectRect(frame[3].mScreen, 18, 92, 101, 99, "bottom edge");
    ExpectRect(frame[3].mSource, 8, 56, 56, 64, "bottom edge source");
    ExpectRect(frame[4].mScreen, 10, 20, 17, 27, "top-left corner");
    ExpectRect(frame[7].mSource, 56, 56, 64, 64, "bottom-right corner source");
}

TEST(PanelBackground, ShortEdgesCutTheirStripInsteadOfSqueezingIt)
{
    ZVPanelLayout p = Panel(kzvPanelNinePiece);
    // Only an edge shorter than its 48-texel strip is cut. The 84-pixel edges of the default panel
    // stretch the whole strip instead.
    p.mRectangle = GERectangle(0.0f, 0.0f, 39.0f, 99.0f); // top edge 8..31: 24 pixels < 48
    auto frame = Of(ZVPlanPanel(p, kEverything), ZVPanelTexture::Frame);
    ExpectRect(frame[2].mScreen, 8, 0, 31, 7, "top edge");
    ExpectRect(frame[2].mSource, 8, 0, 32, 8, "top edge source, cut to 24 texels");
}

TEST(PanelBackground, RepeatedEdgesAndTiledCentresTouchOnlyTheClip)
{
    ZVPanelLayout p = Panel(kzvPanelNinePiece | kzvPanelEdgeRepeatFromTexture | kzvPanelCentreTileSize);
    p.mRectangle = GERectangle(0.0f, 0.0f, 399.0f, 99.0f);
    auto pieces = ZVPlanPanel(p, kEverything);
    auto frame = Of(pieces, ZVPanelTexture::Frame);
    // The top edge (8..391, 384 pixels) repeats its 48-texel strip one
    // texel a pixel: 8 repeats of 48 pixels; the centre tiles are 47 x 47
    // (first to last pixel) with a pitch of 48.
    size_t topRepeats = 0;
    for (const auto& f : frame) {
        // The bounds from 8 to 391 leave out the two corners, which share the top edge's rows.
        if (f.mScreen.GetTop() == 0.0f && f.mScreen.GetBottom() == 7.0f && f.mScreen.GetLeft() >= 8.0f &&
            f.mScreen.GetRight() <= 391.0f) {
            ++topRepeats;
            EXPECT_EQ(std::fmod(f.mScreen.GetLeft() - 8.0f, 48.0f), 0.0f);
            EXPECT_EQ(f.mScreen.GetRight() - f.mScreen.GetLeft(), 47.0f);
            ExpectRect(f.mSource, 8, 0, 56, 8, "a whole strip a repeat");
        }
    }
    EXPECT_EQ(topRepeats, 8u);
    // A clip over a corner of the centre draws only the tiles it touches.
    auto clipped = ZVPlanPanel(p, GERectangle(60.0f, 10.0f, 70.0f, 20.0f));
    size_t tiles = 0;
    for (const auto& f : clipped) {
        // A source of 8 to 56 on both axes belongs to a centre tile; frame pieces reach into the
        // border texels on at least one axis.
        if (f.mSource.GetLeft() == 8.0f && f.mSource.GetRight() == 56.0f && f.mSource.GetTop() == 8.0f &&
            f.mSource.GetBottom() == 56.0f) {
            ++tiles;
            // The second tile starts at 8 + 48 = 56 and is the one under x 60 to 70. It is
            // returned whole, not trimmed to the clip.
            ExpectRect(f.mScreen, 56, 8, 103, 55, "the tile under the clip");
        }
    }
    EXPECT_EQ(tiles, 1u);
}

TEST(PanelBackground, DegenerateTilesStretchInsteadOfLoopingForever)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        GERectangle centre;
        uint32_t flags;
        float tilesX, frameTiles;
    };
    for (const Case& c : std::vector<Case>{
             {"one-texel centre", GERectangle(8, 8, 9, 9), kzvPanelCentreTileSize, 1.0f, 1.0f},
             {"zero tile count", GERectangle(8, 8, 56, 56), kzvPanelCentreTileCount, 0.0f, 1.0f},
             {"huge tile count", GERectangle(8, 8, 56, 56), kzvPanelCentreTileCount, 1e30f, 1.0f},
             {"infinite tile count", GERectangle(8, 8, 56, 56), kzvPanelCentreTileCount, inf, 1.0f},
             {"zero edge count", GERectangle(8, 8, 56, 56), kzvPanelNinePiece | kzvPanelEdgeRepeatFromCount, 1.0f,
              0.0f},
             {"one-texel strip", GERectangle(8, 8, 56, 56), kzvPanelNinePiece | kzvPanelEdgeRepeatFromTexture, 1.0f,
              1.0f}}) {
        ZVPanelLayout p = Panel(c.flags);
        p.mCenterRectangle = c.centre;
        p.mCenterTilesX = p.mCenterTilesY = c.tilesX;
        p.mFrameTilesX = p.mFrameTilesY = c.frameTiles;
        if (std::string(c.name) == "one-texel strip") {
            // 17 less a border of 8 on both sides leaves a strip of 1 texel.
            p.mFrameRectangle = GERectangle(0, 0, 17, 17); // strips of 1 texel
        }
        auto pieces = ZVPlanPanel(p, kEverything);
        // Nine is the count of a plain stretched panel, a centre and eight frame pieces, so no
        // tiling may add to it. At least one piece must remain, so a bad count doesn't blank the
        // panel.
        EXPECT_LE(pieces.size(), 9u) << c.name;
        EXPECT_GE(pieces.size(), 1u) << c.name;
    }
}

TEST(PanelBackground, OneOrnamentTextureServesAllFourCornersMirrored)
{
    ZVPanelLayout p = Panel(kzvPanelCorners | kzvPanelSides);
    p.mCornerWidth = 16;
    p.mCornerHeight = 12;
    p.mSideWidth = 6;
    p.mSideHeight = 30;
    auto pieces = ZVPlanPanel(p, kEverything);
    auto corners = Of(pieces, ZVPanelTexture::Corner);
    ASSERT_EQ(corners.size(), 4u);
    // The ornament starts after the side piece: 10 + 6 = 16. On the right it ends at 109 - 6 =
    // 103.
    ExpectRect(corners[0].mScreen, 16, 20, 31, 31, "top-left");
    ExpectRect(corners[0].mSource, 0, 0, 16, 12, "unflipped");
    ExpectRect(corners[1].mScreen, 16, 88, 31, 99, "bottom-left");
    // A flipped source runs backwards with its end still excluded: 11 down to -1 covers the 12
    // texels 11 to 0.
    ExpectRect(corners[1].mSource, 0, 11, 16, -1, "flipped vertically");
    ExpectRect(corners[2].mScreen, 88, 88, 103, 99, "bottom-right");
    ExpectRect(corners[2].mSource, 15, 11, -1, -1, "flipped both ways");
    ExpectRect(corners[3].mScreen, 88, 20, 103, 31, "top-right");
    ExpectRect(corners[3].mSource, 15, 0, -1, 12, "flipped horizontally");
    auto sides = Of(pieces, ZVPanelTexture::Side);
    ASSERT_EQ(sides.size(), 2u);
    // (80 - 30) / 2 = 25 pixels below the panel's top of 20 gives 45.
    ExpectRect(sides[0].mScreen, 10, 45, 15, 74, "left side, centred");
    ExpectRect(sides[1].mScreen, 104, 45, 109, 74, "right side");
    ExpectRect(sides[1].mSource, 5, 29, -1, -1, "right side flipped");
    // The sides push the centre in.
    ExpectRect(Of(pieces, ZVPanelTexture::Centre)[0].mScreen, 24, 28, 95, 91, "centre inside the sides");
}

TEST(PanelBackground, FillReplacesTheTexturedCentre)
{
    ZVPanelLayout p = Panel(0);
    // An opacity above zero is enough to swap the centre for a fill; without the nine-piece flag
    // no frame joins it.
    p.mFillOpacity = 0.5f;
    auto pieces = ZVPlanPanel(p, kEverything);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].mTexture, ZVPanelTexture::Fill);
    ExpectRect(pieces[0].mScreen, 18, 28, 102, 92, "one pixel larger right and bottom");
    EXPECT_TRUE(ZVPlanPanel(p, GERectangle(0, 0, 5, 5)).empty()); // outside the clip: nothing
}

TEST(MapBackground, PicturesAreCutIntoCellsOf256)
{
    uint32_t columns = 0, rows = 0;
    auto cells = ZVMapCells(600, 300, columns, rows);
    EXPECT_EQ(columns, 3u);
    EXPECT_EQ(rows, 2u);
    ASSERT_EQ(cells.size(), 6u);
    // Cells are listed column by column, so index 4 is column 2, row 0, with 600 - 512 = 88
    // pixels.
    EXPECT_EQ(cells[4].mRight - cells[4].mLeft, 88u); // the rightmost column
    EXPECT_EQ(cells[5].mBottom - cells[5].mTop, 44u);
    ZVMapCells(1600, 1200, columns, rows);
    // Partial cells count as whole ones: 1600 / 256 = 6.25 gives 7, and 1200 / 256 = 4.69 gives 5.
    EXPECT_EQ(columns * rows, 7u * 5u);
    for (const char* name : {"a.tga", "b.TGA", "c.TgA"}) {
        EXPECT_TRUE(ZVIsTgaName(name)) << name;
    }
    // The dot is required and the extension must end the name; case alone doesn't matter.
    for (const char* name : {"a.jpg", "tga", "a.tgax", ""}) {
        EXPECT_FALSE(ZVIsTgaName(name)) << name;
    }
}
