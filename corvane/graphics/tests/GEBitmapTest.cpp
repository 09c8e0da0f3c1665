// Screen bitmaps, banners and lines: corner positions under location, scale,
// rotation and texture changes, texture coordinates of flips and cut-outs,
// and the references the banners and bitmaps hold.

#include <gtest/gtest.h>

#include <vector>

#include "corvane/graphics/GEBanner.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GETrig.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/graphics/tests/GEStubSurface.h"

namespace {

// Gives each test a stub screen, a texture manager and textures of a chosen size, so bitmaps can
// be checked without a graphics device. Expected corners and coordinates are compared vertex by
// vertex.
class GEBitmapTest : public testing::Test {
protected:
    // The returned texture is released in TearDown, so a test must not dereference it for this
    // reference. Its count therefore doesn't start at zero, and tests compare against a count
    // taken beforehand.
    GETexture* MakeTexture(unsigned long w, unsigned long h)
    {
        GEStubSurface* surface = new GEStubSurface(&mScreen, w, h, 0, true);
        GETexture* t = mManager.MakeTexture(surface);
        // The texture was made from the surface, so the reference from creation is no longer
        // needed here.
        surface->Dereference();
        t->Reference(); // the test's own, beside the manager's
        mTextures.push_back(t);
        return t;
    }
    // Released after the test body's bitmaps are gone.
    void TearDown() override
    {
        for (GETexture* t : mTextures) t->Dereference();
    }
    // Vertices come in the order top left, top right, bottom left, bottom right for an unrotated
    // bitmap. The list may hold at most four points, since it indexes an array of four.
    static void ExpectCorners(const GEBitmap& b, std::initializer_list<GE2DPoint> expected, float tolerance = 1e-4f)
    {
        GE2DPoint p[4];
        b.GetLocationPerVertex(p[0], p[1], p[2], p[3]);
        int i = 0;
        for (const GE2DPoint& e : expected) {
            EXPECT_NEAR(p[i].GetX(), e.GetX(), tolerance) << "vertex " << i;
            EXPECT_NEAR(p[i].GetY(), e.GetY(), tolerance) << "vertex " << i;
            ++i;
        }
    }
    // Same vertex order as ExpectCorners, with the coordinates compared as floats within rounding.
    static void ExpectUV(const GEBitmap& b, std::initializer_list<GETextureCoordinate> expected)
    {
        GETextureCoordinate t[4];
        b.GetTextureCoordinatesPerVertex(t[0], t[1], t[2], t[3]);
        int i = 0;
        for (const GETextureCoordinate& e : expected) {
            EXPECT_FLOAT_EQ(t[i].GetU(), e.GetU()) << "vertex " << i;
            EXPECT_FLOAT_EQ(t[i].GetV(), e.GetV()) << "vertex " << i;
            ++i;
        }
    }

    // Declared before the manager and so destroyed after it.
    GEStubScreen mScreen;
    GETextureManager mManager;
    std::vector<GETexture*> mTextures;
};

TEST_F(GEBitmapTest, NewBitmapDefaults)
{
    GEBitmap b;
    EXPECT_EQ(b.GetTexture(), nullptr);
    EXPECT_EQ(b.GetXScale(), 1.0f);
    EXPECT_EQ(b.GetYScale(), 1.0f);
    EXPECT_EQ(b.GetWidth(), 0.0f);
    // Without a texture the size is 0, so all four corners fall on one point: the location (0, 0)
    // shifted by half a pixel.
    ExpectCorners(b, {GE2DPoint(-0.5f, -0.5f), GE2DPoint(-0.5f, -0.5f), GE2DPoint(-0.5f, -0.5f), GE2DPoint(-0.5f, -0.5f)});
    ExpectUV(b, {GETextureCoordinate(0, 0), GETextureCoordinate(1, 0), GETextureCoordinate(0, 1), GETextureCoordinate(1, 1)});
    const GEVAVertexData* v = b.GetVertexArray()->GetData();
    for (int i = 0; i < 4; ++i) {
        // Fully opaque white, with the alpha in the top byte.
        EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].nz, -1.0f);
    }
}

TEST_F(GEBitmapTest, CornersFollowLocationScaleAndTexture)
{
    GETexture* t = MakeTexture(64, 32);
    GEBitmap b;
    b.SetLocation(GE2DPoint(10.0f, 20.0f));
    b.SetTexture(t);
    EXPECT_EQ(b.GetWidth(), 64.0f);
    EXPECT_EQ(b.GetHeight(), 32.0f);
    // The half pixel is subtracted on both axes after the size is added: right is 10 + 64 - 0.5 =
    // 73.5 and bottom 20 + 32 - 0.5 = 51.5.
    ExpectCorners(b, {GE2DPoint(9.5f, 19.5f), GE2DPoint(73.5f, 19.5f), GE2DPoint(9.5f, 51.5f), GE2DPoint(73.5f, 51.5f)});
    b.SetXYScale(0.5f, 2.0f);
    // Scaling keeps the top left corner in place: right becomes 10 + 64 x 0.5 - 0.5 = 41.5 and
    // bottom 20 + 32 x 2 - 0.5 = 83.5.
    ExpectCorners(b, {GE2DPoint(9.5f, 19.5f), GE2DPoint(41.5f, 19.5f), GE2DPoint(9.5f, 83.5f), GE2DPoint(41.5f, 83.5f)});
    b.SetScale(1.0f);
    // The z of each vertex survives the recomputation.
    b.SetZPerVertex(0.1f, 0.2f, 0.3f, 0.4f);
    b.SetLocation(GE2DPoint(0.0f, 0.0f));
    float z[4];
    b.GetZPerVertex(z[0], z[1], z[2], z[3]);
    EXPECT_FLOAT_EQ(z[2], 0.3f);
    ExpectCorners(b, {GE2DPoint(-0.5f, -0.5f), GE2DPoint(63.5f, -0.5f), GE2DPoint(-0.5f, 31.5f), GE2DPoint(63.5f, 31.5f)});
}

TEST_F(GEBitmapTest, HalfTurnSwapsOppositeCorners)
{
    GETexture* t = MakeTexture(64, 32);
    GEBitmap b;
    b.SetTexture(t);
    b.SetLocation(GE2DPoint(10.0f, 20.0f));
    b.SetRotation(kGEPi);
    // The turn is about the centre of the bitmap, (41.5, 35.5), and not about its location, so
    // each vertex lands where the opposite one was. The tolerance is wider because sine and cosine
    // of a float pi are not exact.
    ExpectCorners(b, {GE2DPoint(73.5f, 51.5f), GE2DPoint(9.5f, 51.5f), GE2DPoint(73.5f, 19.5f), GE2DPoint(9.5f, 19.5f)},
                  1e-2f);
}

TEST_F(GEBitmapTest, SameTextureChangesNothingAndReferencesAreBalanced)
{
    GETexture* a = MakeTexture(64, 32);
    GETexture* c = MakeTexture(16, 8);
    // Already counts the test's and the manager's references, so the checks below look at
    // differences only.
    const unsigned long before = a->GetReferenceCount();
    {
        GEBitmap b;
        b.SetTexture(a);
        EXPECT_EQ(a->GetReferenceCount(), before + 1);
        // Corners moved by hand stay where they are when the same texture comes again.
        b.GetVertexArray()->GetData()[0].x = 500.0f;
        b.SetTexture(a);
        EXPECT_EQ(a->GetReferenceCount(), before + 1);
        EXPECT_EQ(b.GetVertexArray()->GetData()[0].x, 500.0f);
        b.SetTexture(c);
        // Replacing the texture releases the old one at once and takes over the size of the new
        // one.
        EXPECT_EQ(a->GetReferenceCount(), before);
        EXPECT_EQ(b.GetWidth(), 16.0f);
        // No texture: the base size stays that of the last one.
        b.SetTexture(nullptr);
        EXPECT_EQ(b.GetWidth(), 16.0f);
        // Leaves a texture set on purpose: the destructor has to give this reference back, which
        // the check after the block confirms.
        b.SetTexture(a);
    }
    EXPECT_EQ(a->GetReferenceCount(), before);
}

TEST_F(GEBitmapTest, AssignmentWithTheSameTextureRecomputesTheCorners)
{
    GETexture* t = MakeTexture(64, 32);
    GEBitmap source, target;
    source.SetTexture(t);
    target.SetTexture(t);
    source.SetLocation(GE2DPoint(10.0f, 20.0f));
    source.SetScale(2.0f);
    source.SetColor(GEColor(1.0f, 0.0f, 0.0f));
    // The target already has this texture, and setting the same texture again leaves the corners
    // alone. Assignment therefore has to recompute them itself: right is 10 + 64 x 2 - 0.5 =
    // 137.5, bottom 20 + 32 x 2 - 0.5 = 83.5.
    target = source;
    EXPECT_EQ(target.GetLocation(), GE2DPoint(10.0f, 20.0f));
    EXPECT_EQ(target.GetXScale(), 2.0f);
    ExpectCorners(target,
                  {GE2DPoint(9.5f, 19.5f), GE2DPoint(137.5f, 19.5f), GE2DPoint(9.5f, 83.5f), GE2DPoint(137.5f, 83.5f)});
    // Colours are not part of what assignment copies.
    EXPECT_EQ(target.GetVertexArray()->GetPackedColor(0), 0xFFFFFFFFu);
    // A copy owns its vertices and its own texture reference.
    const unsigned long before = t->GetReferenceCount();
    {
        GEBitmap copy(source);
        EXPECT_EQ(t->GetReferenceCount(), before + 1);
        EXPECT_EQ(copy.GetReferenceCount(), 1u);
        EXPECT_NE(copy.GetVertexArray(), source.GetVertexArray());
        // Unlike assignment, the copy constructor does carry the colours over, here the red of the
        // source.
        EXPECT_EQ(copy.GetVertexArray()->GetPackedColor(0), source.GetVertexArray()->GetPackedColor(0));
    }
    EXPECT_EQ(t->GetReferenceCount(), before);
    source.SetTexture(nullptr);
    target.SetTexture(nullptr);
}

TEST_F(GEBitmapTest, FlipsSetTheirCoordinatesOutright)
{
    GEBitmap b;
    b.FlipHorizontally();
    ExpectUV(b, {GETextureCoordinate(1, 0), GETextureCoordinate(0, 0), GETextureCoordinate(1, 1), GETextureCoordinate(0, 1)});
    // A flip writes fixed coordinates and does not swap the current ones. After the horizontal
    // flip this gives a plain vertical flip, where combining both would put (1, 1) at the first
    // vertex.
    b.FlipVertically();
    ExpectUV(b, {GETextureCoordinate(0, 1), GETextureCoordinate(1, 1), GETextureCoordinate(0, 0), GETextureCoordinate(1, 0)});
}

TEST_F(GEBitmapTest, ColoursOpacitiesAndTextureRectangle)
{
    GETexture* t = MakeTexture(64, 32);
    GEBitmap b;
    b.SetTexture(t);
    b.SetColorPerVertex(GEColor(1, 0, 0), GEColor(0, 1, 0), GEColor(0, 0, 1), GEColor(1, 1, 1));
    // Opacity occupies the alpha byte of the packed colour, so setting it after the colours must
    // leave red, green and blue as they were.
    b.SetOpacityPerVertex(0.0f, 0.5f, 1.0f, 0.25f);
    GEColor c[4];
    b.GetColorPerVertex(c[0], c[1], c[2], c[3]);
    EXPECT_EQ(c[1].GetGreen(), 1.0f);
    EXPECT_EQ(c[1].GetRed(), 0.0f);
    float o[4];
    b.GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    // One step of 1/255 is allowed, because 0.5 is stored as 128 and reads back as about 0.502.
    EXPECT_NEAR(o[1], 0.5f, 1.0f / 255);
    EXPECT_EQ(b.GetVertexArray()->GetPackedColor(1) >> 24, 128u); // 0.5 x 255 rounded
    b.SetOpacity(0.5f);
    EXPECT_EQ(b.GetVertexArray()->GetPackedColor(3) >> 24, 128u);
    b.SetTextureCoordinates(GETextureCoordinate(0.25f, 0.5f), GETextureCoordinate(), GETextureCoordinate(),
                            GETextureCoordinate(0.75f, 1.0f));
    GERectangle r;
    b.ComputeTextureRectangle(r);
    // In texels of the 64 x 32 texture: 0.25 x 64 = 16, 0.5 x 32 = 16, 0.75 x 64 = 48 and 1 x 32 =
    // 32. The first and last vertex are enough; the other two were given default coordinates.
    EXPECT_EQ(r, GERectangle(16.0f, 16.0f, 48.0f, 32.0f));
}

// One call of ComputeStretchedCoordsAndScale and its expected result. The area of the texture is
// spread over outer, and inner is the part of outer that is shown. Screen rectangles include their
// last pixel, so 0 to 127 is 128 wide.
struct StretchCase {
    const char* name;
    GERectangle outer, inner, area;
    bool lowDetail;
    float uLeft, vTop, uRight, vBottom, xScale, yScale;
};

TEST_F(GEBitmapTest, StretchedCoordinatesAndScales)
{
    const StretchCase cases[] = {
        // The whole texture shown over the whole 128 x 64 rectangle.
        {"whole", GERectangle(0.0f, 0.0f, 127.0f, 63.0f), GERectangle(0.0f, 0.0f, 127.0f, 63.0f),
         GERectangle(0.0f, 0.0f, 64.0f, 32.0f), false, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 2.0f},
        // The right half of the rectangle shows the right half of the area.
        {"right half", GERectangle(0.0f, 0.0f, 127.0f, 63.0f), GERectangle(64.0f, 0.0f, 127.0f, 63.0f),
         GERectangle(0.0f, 0.0f, 64.0f, 32.0f), false, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f, 2.0f},
        // Area in texels of an image twice the surface's size.
        {"dropped mip", GERectangle(0.0f, 0.0f, 63.0f, 31.0f), GERectangle(0.0f, 0.0f, 63.0f, 31.0f),
         GERectangle(0.0f, 0.0f, 64.0f, 32.0f), true, 0.0f, 0.0f, 0.5f, 0.5f, 1.0f, 1.0f},
        // Part of the area, rounded to whole texels.
        {"sub area", GERectangle(10.0f, 10.0f, 41.0f, 25.0f), GERectangle(10.0f, 10.0f, 41.0f, 25.0f),
         GERectangle(15.6f, 8.0f, 47.6f, 23.6f), false, 16.0f / 64, 8.0f / 32, 48.0f / 64, 24.0f / 32, 0.5f, 0.5f},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.name);
        GETexture* t = MakeTexture(64, 32);
        t->SetLowDetail(c.lowDetail);
        GEBitmap b;
        b.SetTexture(t);
        b.SetLocation(GE2DPoint(c.inner.GetLeft(), c.inner.GetTop()));
        // The scale relates the shown pixels to the whole texture, not to the part of it in view.
        // In the right half case 64 pixels over a 64 wide texture give 1.0, although only 32
        // texels are visible. In the sub area case 15.6 and 47.6 round to 16 and 48, and 32 pixels
        // over 64 give 0.5.
        b.ComputeStretchedCoordsAndScale(c.outer, c.inner, c.area);
        ExpectUV(b, {GETextureCoordinate(c.uLeft, c.vTop), GETextureCoordinate(c.uRight, c.vTop),
                     GETextureCoordinate(c.uLeft, c.vBottom), GETextureCoordinate(c.uRight, c.vBottom)});
        EXPECT_FLOAT_EQ(b.GetXScale(), c.xScale);
        EXPECT_FLOAT_EQ(b.GetYScale(), c.yScale);
        // The corners cover the inner rectangle.
        GE2DPoint p[4];
        b.GetLocationPerVertex(p[0], p[1], p[2], p[3]);
        // Inclusive edges make the width right - left + 1, while the corners lie a full width
        // apart.
        EXPECT_FLOAT_EQ(p[3].GetX() - p[0].GetX(), c.inner.GetRight() - c.inner.GetLeft() + 1.0f);
        b.SetTexture(nullptr);
    }
}

TEST_F(GEBitmapTest, BannersShareTheirBitmapsByReference)
{
    GEBitmap* left = new GEBitmap();
    GEBitmap* middle = new GEBitmap();
    GEBitmap* right = new GEBitmap();
    {
        GEBanner a(left, middle, right);
        // One reference from creation and one held by the banner; the assignment below adds a
        // third.
        EXPECT_EQ(left->GetReferenceCount(), 2u);
        GEBanner b;
        b = a;
        EXPECT_EQ(b.GetLeftSideBitmap(), left);
        EXPECT_EQ(b.GetMiddleBitmap(), middle);
        EXPECT_EQ(b.GetRightSideBitmap(), right);
        EXPECT_EQ(left->GetReferenceCount(), 3u);
        EXPECT_EQ(middle->GetReferenceCount(), 3u);
        EXPECT_EQ(right->GetReferenceCount(), 3u);
        a.SetOpacity(0.0f);
        // Opacity set through one banner shows in the bitmap itself, and so in the other banner
        // that shares it.
        EXPECT_EQ(right->GetVertexArray()->GetPackedColor(2) >> 24, 0u);
        b.SetMiddleBitmap(nullptr);
        // Only b lets go of the middle bitmap; a still holds it beside the test.
        EXPECT_EQ(middle->GetReferenceCount(), 2u);
        b.SetOpacity(1.0f); // an empty place is skipped
    }
    EXPECT_EQ(left->GetReferenceCount(), 1u);
    EXPECT_EQ(middle->GetReferenceCount(), 1u);
    EXPECT_EQ(right->GetReferenceCount(), 1u);
    left->Dereference();
    middle->Dereference();
    right->Dereference();

    GETexture* t = MakeTexture(8, 4);
    const unsigned long before = t->GetReferenceCount();
    {
        GEBanner c(t, t, t);
        // Built from textures, the banner makes three bitmaps of its own, each with its own
        // reference to the texture even though it is the same one.
        EXPECT_EQ(t->GetReferenceCount(), before + 3);
        EXPECT_EQ(c.GetMiddleBitmap()->GetWidth(), 8.0f);
        EXPECT_EQ(c.GetMiddleBitmap()->GetReferenceCount(), 1u);
    }
    EXPECT_EQ(t->GetReferenceCount(), before);
}

TEST_F(GEBitmapTest, LineVertices)
{
    GELine plain;
    EXPECT_EQ(plain.GetTexture(), nullptr);
    EXPECT_EQ(plain.GetVertexArray()->GetPackedColor(1), 0xFFFFFFFFu);
    GELine line(GE2DPoint(1.0f, 2.0f), GE2DPoint(3.0f, 4.0f), GEColor(1, 0, 0), GEColor(0, 0, 1), 0.5f);
    EXPECT_EQ(line.GetStartPoint(), GE2DPoint(1.0f, 2.0f));
    EXPECT_EQ(line.GetEndPoint(), GE2DPoint(3.0f, 4.0f));
    // Opacity 0.5 becomes 0x80 in the top byte, followed by red, green and blue.
    EXPECT_EQ(line.GetVertexArray()->GetPackedColor(0), 0x80FF0000u);
    EXPECT_EQ(line.GetVertexArray()->GetPackedColor(1), 0x800000FFu);
    GETextureCoordinate t0, t1;
    line.GetTextureCoordinatesPerVertex(t0, t1);
    EXPECT_EQ(t1.GetU(), 1.0f);
    EXPECT_EQ(t0.GetV(), 0.0f);
    // A value that can only disappear if SetStartPoint writes z. It resets z to 0, whereas a
    // bitmap keeps the z of its vertices when it moves.
    line.GetVertexArray()->GetData()[0].z = 5.0f;
    line.SetStartPoint(GE2DPoint(7.0f, 8.0f));
    EXPECT_EQ(line.GetVertexArray()->GetData()[0].z, 0.0f);
    EXPECT_EQ(line.GetStartPoint(), GE2DPoint(7.0f, 8.0f));
    line.SetOpacityPerVertex(1.0f, 0.0f);
    float o0 = 0, o1 = 0;
    line.GetOpacityPerVertex(o0, o1);
    EXPECT_EQ(o0, 1.0f);
    EXPECT_EQ(o1, 0.0f);
    GETexture* t = MakeTexture(8, 4);
    const unsigned long before = t->GetReferenceCount();
    {
        line.SetTexture(t);
        GELine copy(line);
        EXPECT_EQ(copy.GetEndPoint(), GE2DPoint(3.0f, 4.0f));
        // The line and its copy each hold a reference.
        EXPECT_EQ(t->GetReferenceCount(), before + 2);
        // The line outlives this block, so it has to let go here for the count to return to its
        // start; the copy releases its own reference when it is destroyed.
        line.SetTexture(nullptr);
    }
    EXPECT_EQ(t->GetReferenceCount(), before);
}

} // namespace
