// Vertex arrays, texture coordinates, lights, vertex-buffer constants and the
// screen vertex holders (rhombus and point).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/graphics/GE2DVertex.h"
#include "corvane/graphics/GELight.h"
#include "corvane/graphics/GEPoint.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVertexArray.h"
#include "corvane/graphics/GEVertexBuffer.h"

namespace {

TEST(GEVertexArrayTest, ColourAndOpacityBytes)
{
    // The packed value holds opacity in its top byte, then red, green and blue. SetColor replaces
    // the low 24 bits and SetOpacity the top 8, so each call here has to leave the other's part
    // alone.
    GEVertexArray a(2);
    a.SetPackedColor(0x80000000u, 0);
    a.SetColor(GEColor(1.0f, 0.5f, 0.0f), 0);
    EXPECT_EQ(a.GetPackedColor(0), 0x80FF8000u); // alpha kept, 127.5 rounds to the even 128
    a.SetOpacity(0.25f, 0);
    EXPECT_EQ(a.GetPackedColor(0), 0x40FF8000u); // 63.75 -> 64, colour kept
    GEColor c;
    a.GetColor(c, 0);
    EXPECT_FLOAT_EQ(c.GetRed(), 1.0f);
    EXPECT_NEAR(c.GetGreen(), 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(a.GetOpacity(0), 64.0f / 255.0f, 1e-6f);
    // Without the optional last argument the packed value is built from the colour and opacity:
    // 0.5 * 255 = 127.5 rounds to 0x80 in the top byte, followed by full red.
    a.SetVertex(GEColor(1, 0, 0), GE3DPoint(1, 2, 3), GEVector(0, 0, 1), GETextureCoordinate(0.5f, 1), 0.5f, 1);
    EXPECT_EQ(a.GetPackedColor(1), 0x80FF0000u);
    // A packed value passed at the end wins over both the colour and the opacity given in the same
    // call.
    a.SetVertex(GEColor(1, 0, 0), GE3DPoint(1, 2, 3), GEVector(0, 0, 1), GETextureCoordinate(0.5f, 1), 0.5f, 1,
                0x12345678ul);
    EXPECT_EQ(a.GetPackedColor(1), 0x12345678u);
    GETextureCoordinate t;
    a.GetTextureCoordinate(t, 1);
    EXPECT_EQ(t, GETextureCoordinate(0.5f, 1));
    // Out-of-range channels clamp to the byte instead of spilling over.
    a.SetColor(GEColor(2.0f, -1.0f, 0.0f), 0);
    // The mask leaves out the opacity byte, still 0x40 from above. Red 2.0 stops at FF, and -1.0
    // becomes 00 rather than wrapping round.
    EXPECT_EQ(a.GetPackedColor(0) & 0x00FFFFFFu, 0x00FF0000u);
}

TEST(GEVertexArrayTest, CopyAndSize)
{
    GEVertexArray five(5), three(3);
    for (unsigned long i = 0; i < 5; ++i) five.SetPackedColor(100 + i, i);
    for (unsigned long i = 0; i < 3; ++i) three.SetPackedColor(0, i);
    // The copy stops at the smaller array: the destination takes 100, 101 and 102, and the
    // source's last two vertices are dropped.
    three.CopyFrom(five);
    EXPECT_EQ(three.GetPackedColor(2), 102u);
    // The second argument is where writing starts in the destination. Source vertex 0 lands on
    // index 2, so 102 turns into 100.
    three.CopyFrom(five, 2); // one vertex fits
    EXPECT_EQ(three.GetPackedColor(2), 100u);
    three.CopyFrom(five, 3); // past the end: nothing
    EXPECT_EQ(GEVertexArray(10).SizeOf(), 368u);
}

TEST(GETextureCoordinateTest, SavedFormAndFailedRead)
{
    FSMemoryFile file;
    const GETextureCoordinate a(0.25f, -3.5f);
    ASSERT_EQ(a.Save(file), 0);
    // Saving leaves the position behind the written bytes, so the file has to go back to the start
    // before the same object can be read.
    ASSERT_EQ(file.SetPosition(0, 0, false), 0);
    GETextureCoordinate b;
    ASSERT_EQ(b.Load(file), 0);
    EXPECT_EQ(b, a);
    int32_t before = 0;
    file.GetPosition(before);
    EXPECT_NE(b.Load(file), 0); // nothing left
    // Starting at -1 means a GetPosition that wrote nothing could not pass for an unmoved
    // position. A failed read has to leave the position where it was, so a caller can carry on
    // from there.
    int32_t after = -1;
    file.GetPosition(after);
    EXPECT_EQ(after, before);
    FSFileSpec closed; // never opened
    EXPECT_EQ(b.Load(closed), 4);
}

TEST(GELightTest, ColourIntensityDirectionRange)
{
    GELight light;
    light.SetIntensity(2.0f);
    light.SetColor(GEColor(1.5f, -0.2f, 0.5f));
    EXPECT_EQ(light.GetColor(), GEColor(1.0f, 0.0f, 0.5f));
    // The colour is clamped to 0..1 when set, but its product with the intensity is not: (1, 0,
    // 0.5) times 2 gives (2, 0, 1).
    EXPECT_EQ(light.GetComputedColor(), GEColor(2.0f, 0.0f, 1.0f));
    light.SetDirection(GEVector(0.0f, 0.0f, -4.0f));
    // The direction comes back with unit length and pointing the other way: (0, 0, -4) is read as
    // z = +1.
    EXPECT_FLOAT_EQ(light.GetDirection().GetZ(), 1.0f);
    // A range of zero gives an inverse of zero instead of a division by zero. A range of 4 then
    // gives 1/4 and 4 * 4.
    light.SetRange(0.0f);
    EXPECT_EQ(light.GetRangeInverse(), 0.0f);
    EXPECT_EQ(light.GetRangeSquared(), 0.0f);
    light.SetRange(4.0f);
    EXPECT_EQ(light.GetRangeInverse(), 0.25f);
    EXPECT_EQ(light.GetRangeSquared(), 16.0f);
    EXPECT_EQ(light.GetAttenuation0(), 1.0f);
}

// Smallest concrete vertex buffer: with SizeOf supplied, the base class's constant table and lock
// state can be tested alone.
class MemoryVertexBuffer : public GEVertexBuffer {
public:
    MemoryVertexBuffer() : GEVertexBuffer(nullptr, 3, 4) {}
    unsigned long SizeOf() const override { return 36; }
};

TEST(GEVertexBufferTest, ConstantsRange)
{
    MemoryVertexBuffer b;
    // Any non-null address will do, as it is never read through. It shows that GetConstants itself
    // writes null while the table is empty, whereas 77 and 88 show that it leaves the range
    // untouched.
    float* data = reinterpret_cast<float*>(&b);
    unsigned long first = 77, end = 88;
    b.GetConstants(data, first, end);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(first, 77u);
    EXPECT_EQ(end, 88u);
    GETransformation t;
    t.SetPosition(1, 2, 3);
    // Each transformation fills four registers of four floats. Register 8 gives the range 8 to 12,
    // end exclusive; the later call at 0 must then widen it downwards without lowering the end.
    b.SetConstant(8, t);
    b.SetConstant(0, t);
    b.GetConstants(data, first, end);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(end, 12u);
    EXPECT_EQ(data[3], 1.0f); // transposed: translation in column 3
    // Register 8 starts at float 32. Its second row adds 4 and column 3 adds 3, so float 39 holds
    // the y translation, 2.
    EXPECT_EQ(data[8 * 4 + 4 + 3], 2.0f);
    b.SetConstant(94, t); // would run past the table: refused
    b.GetConstants(data, first, end);
    // Registers 94 to 97 would have been needed. A refused call must not stretch the range either,
    // so the end stays at 12.
    EXPECT_EQ(end, 12u);
    b.ClearConstants();
    b.GetConstants(data, first, end);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(b.Lock(), 0);
    EXPECT_TRUE(b.GetIsLocked());
    EXPECT_EQ(b.Unlock(), 0);
    EXPECT_FALSE(b.GetIsLocked());
}

TEST(GERhombusTest, CornersWithAndWithoutRotation)
{
    GERhombus r;
    r.SetZ(0.5f);
    r.SetRectangle(GERectangle(GE2DPoint(10.0f, 20.0f), GE2DPoint(30.0f, 40.0f)));
    GE2DPoint p[4];
    r.GetLocationPerVertex(p[0], p[1], p[2], p[3]);
    // Vertices run left to right along the top and then along the bottom, not around the outline.
    const GE2DPoint corners[4] = {GE2DPoint(10.0f, 20.0f), GE2DPoint(30.0f, 20.0f), GE2DPoint(10.0f, 40.0f),
                                  GE2DPoint(30.0f, 40.0f)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].GetX(), corners[i].GetX()) << i;
        EXPECT_EQ(p[i].GetY(), corners[i].GetY()) << i;
    }
    // A quarter turn puts every vertex of the square on another corner.
    r.SetRotation(1.5707964f);
    r.GetLocationPerVertex(p[0], p[1], p[2], p[3]);
    for (int i = 0; i < 4; ++i) {
        bool onCorner = false, sameCorner = false;
        for (int k = 0; k < 4; ++k) {
            const bool near = std::fabs(p[i].GetX() - corners[k].GetX()) < 1e-3f &&
                              std::fabs(p[i].GetY() - corners[k].GetY()) < 1e-3f;
            onCorner |= near;
            sameCorner |= near && k == i;
        }
        EXPECT_TRUE(onCorner) << i;
        EXPECT_FALSE(sameCorner) << i;
    }
    float z[4];
    r.GetZPerVertex(z[0], z[1], z[2], z[3]);
    EXPECT_EQ(z[3], 0.5f); // the turn keeps the depth
    r.SetOpacityPerVertex(0, 0.5f, 1, 0.25f);
    float o[4];
    r.GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    // Opacity is read back from a byte, so 0.5 returns as 128/255, not exactly 0.5.
    EXPECT_NEAR(o[1], 128.0f / 255.0f, 1e-6f);
    GERhombus copy;
    // Assignment has to carry over the turned corners as well as the angle; a copy with only the
    // angle would still show the upright square.
    copy = r;
    GE2DPoint q[4];
    copy.GetLocationPerVertex(q[0], q[1], q[2], q[3]);
    EXPECT_EQ(q[2].GetX(), p[2].GetX());
    EXPECT_EQ(copy.GetRotation(), r.GetRotation());
}

TEST(GEPointTest, ScreenPointVertex)
{
    GEPoint a;
    EXPECT_EQ(a.GetVertexArray()->GetPackedColor(0), 0xFFFFFFFFu);
    a.SetOpacity(0.5f);
    EXPECT_EQ(a.GetVertexArray()->GetPackedColor(0) >> 24, 128u);
    const GEPoint b(GE2DPoint(3.0f, 4.0f), GEColor(0, 1, 0), 0.0f);
    // Zero opacity clears only the top byte; the green underneath survives.
    EXPECT_EQ(b.GetVertexArray()->GetPackedColor(0), 0x0000FF00u);
    EXPECT_EQ(b.GetPoint().GetY(), 4.0f);
    EXPECT_EQ(b.GetTexture(), nullptr);
}

} // namespace

namespace {

TEST(GE2DVertexTest, DefaultFillsTheHeadAndCopiesTakeEveryWord)
{
    const GE2DVertex v;
    EXPECT_EQ(v.mX, 0.0f);
    EXPECT_EQ(v.mY, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v.mColor[i], 1.0f);
        EXPECT_EQ(v.mSecondColor[i], 1.0f);
    }
    EXPECT_EQ(v.mValues[0], 0.0f);
    EXPECT_EQ(v.mValues[1], 0.0f);

    GE2DVertex a;
    // The values set here all differ from the defaults checked above, so a field that a copy
    // skipped would stand out.
    a.mX = 3.5f;
    a.mY = -2.0f;
    for (int i = 0; i < 3; ++i) {
        a.mColor[i] = 0.1f * float(i);
        a.mSecondColor[i] = 0.2f * float(i);
    }
    for (int i = 0; i < 4; ++i) a.mValues[i] = float(10 + i);
    a.mWord = 0xDEADBEEFu;
    const GE2DVertex copied(a);
    GE2DVertex assigned;
    // The default values of these last members are not checked above. Clearing them first proves
    // that a later match comes from the assignment.
    assigned.mValues[2] = assigned.mValues[3] = 0.0f;
    assigned.mWord = 0;
    assigned = a;
    // The casts give both pointers one type, which the braced list needs because only one of the
    // objects is const.
    for (const GE2DVertex* c : {static_cast<const GE2DVertex*>(&copied), static_cast<const GE2DVertex*>(&assigned)}) {
        unsigned char want[sizeof(GE2DVertex)], got[sizeof(GE2DVertex)];
        // Comparing raw bytes covers every member at once, including the tail that the default
        // checks leave out.
        std::memcpy(want, &a, sizeof want);
        std::memcpy(got, c, sizeof got);
        EXPECT_EQ(std::memcmp(want, got, sizeof want), 0);
    }
}

} // namespace
