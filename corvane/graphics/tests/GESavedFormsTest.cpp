// The saved forms of the value types: their byte layout, and what a closed
// or failing file leaves behind.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GE3DLine.h"
#include "corvane/graphics/GE3DPlane.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEBoundingBox.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEOrientation.h"
#include "corvane/graphics/GEQuaternion.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/graphics/GEVector.h"
#include "corvane/graphics/tests/GETestFile.h"

namespace {

// Builds the expected bytes by shifting, least significant byte first, so the result does not
// depend on the byte order of the host. 1.5f has the bits 0x3FC00000 and yields 00 00 C0 3F.
std::vector<unsigned char> Floats(std::initializer_list<float> values)
{
    std::vector<unsigned char> bytes;
    for (float v : values) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<unsigned char>(bits >> (8 * k)));
    }
    return bytes;
}

// Also pins the number of calls the file sees, so a type that begins to write its fields one at a
// time fails even if the bytes stay the same. A failed ASSERT leaves only this helper, and the
// calling test goes on.
template <typename T>
void ExpectLayout(const T& value, const std::vector<unsigned char>& bytes, unsigned long calls)
{
    GETestFile file;
    ASSERT_EQ(value.Save(file), 0);
    EXPECT_EQ(file.mBytes, bytes);
    EXPECT_EQ(file.mCalls, calls);
}

TEST(GESavedForms, LayoutsAreLittleEndianFieldAfterField)
{
    ExpectLayout(GE2DPoint(1.5f, -2.0f), Floats({1.5f, -2.0f}), 1);
    ExpectLayout(GE3DPoint(1, 2, 3), Floats({1, 2, 3}), 1);
    ExpectLayout(GEVector(-1, 0.25f, 8), Floats({-1, 0.25f, 8}), 1);
    ExpectLayout(GEQuaternion(0.1f, 0.2f, 0.3f, 0.9f), Floats({0.1f, 0.2f, 0.3f, 0.9f}), 1);
    ExpectLayout(GEOrientation(0.5f, -0.5f, 1.0f), Floats({0.5f, -0.5f, 1.0f}), 1);
    ExpectLayout(GEColor(0.1f, 0.5f, 1.0f), Floats({0.1f, 0.5f, 1.0f}), 1);
    // Left, top, right, bottom: not the memory order.
    ExpectLayout(GERectangle(1.0f, 2.0f, 3.0f, 4.0f), Floats({1, 2, 3, 4}), 1);
    // The corners are given upper first but saved lower first, in one call per corner.
    ExpectLayout(GEBoundingBox(GE3DPoint(4, 5, 6), GE3DPoint(1, 2, 3)), Floats({1, 2, 3, 4, 5, 6}), 2);
    ExpectLayout(GE3DLine(GE3DPoint(1, 2, 3), GEVector(4, 5, 6)), Floats({1, 2, 3, 4, 5, 6}), 2);
    ExpectLayout(GE3DPlane(GE3DPoint(1, 2, 3), GEVector(0, 0, 1)), Floats({1, 2, 3, 0, 0, 1}), 2);
}

TEST(GESavedForms, TransformationIsWrittenColumnByColumn)
{
    GETransformation m(false);
    // Each element holds its own index in memory, so the saved order can be read off directly: 0,
    // 4, 8, 12 means that the file steps through memory four floats at a time.
    for (int k = 0; k < 16; ++k) m.GetData()[k] = static_cast<float>(k);
    ExpectLayout(m, Floats({0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}), 16);
    GETestFile file;
    ASSERT_EQ(m.Save(file), 0);
    // The byte at offset 4 is the first byte of M[1][0].
    EXPECT_EQ(file.mBytes[4], Floats({4})[0]);
    file.Rewind();
    GETransformation loaded;
    ASSERT_EQ(loaded.Load(file), 0);
    for (int k = 0; k < 16; ++k) {
        // Compares bit patterns, which is stricter than comparing floats, where 0 and -0 are
        // equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded.GetData()[k]), std::bit_cast<std::uint32_t>(m.GetData()[k]));
    }
}

TEST(GESavedForms, TransformationStopsAtTheFirstFailure)
{
    GETransformation m(false);
    // The offset of 100 keeps the saved values apart from the zeros and ones of a fresh
    // transformation.
    for (int k = 0; k < 16; ++k) m.GetData()[k] = static_cast<float>(k + 100);
    GETestFile file;
    ASSERT_EQ(m.Save(file), 0);
    file.Rewind();
    // The limit counts bytes. Since elements are read one by one, the first five in file order,
    // memory indices 0, 4, 8, 12 and 1, are replaced before the sixth read fails.
    file.mLimit = 5 * 4;  // five elements get through
    GETransformation loaded;
    EXPECT_EQ(loaded.Load(file), 18);
    // Column 0 and M[0][1] are new, the rest as before.
    EXPECT_EQ(loaded.GetElement(0, 3), 112.0f);
    // GetElement(a, b) reads memory index a + 4 * b: (1, 0) is index 1, the fifth element read,
    // while (1, 1) is index 5, the sixth, and keeps its old 1.
    EXPECT_EQ(loaded.GetElement(1, 0), 101.0f);
    EXPECT_EQ(loaded.GetElement(1, 1), 1.0f);
    EXPECT_EQ(loaded.GetElement(3, 3), 1.0f);
    GETestFile writes;
    writes.mLimit = 8;
    // A failed write returns 15, where a failed read returns 18; the two floats that fitted stay
    // in the file.
    EXPECT_EQ(m.Save(writes), 15);
    EXPECT_EQ(writes.mBytes.size(), 8u);
}

// The error code is the same for each type, but the object left behind is not. Code that goes on
// using a point after a failed load finds the origin, not the old position.
TEST(GESavedForms, PointsZeroOnAFailedReadOthersKeepTheirValue)
{
    GETestFile empty;
    GE2DPoint p2(3.0f, 4.0f);
    EXPECT_EQ(p2.Load(empty), 18);
    EXPECT_EQ(p2, GE2DPoint(0.0f, 0.0f));
    GE3DPoint p3(3, 4, 5);
    EXPECT_EQ(p3.Load(empty), 18);
    EXPECT_EQ(p3, GE3DPoint(0, 0, 0));
    GEVector v(3, 4, 5);
    EXPECT_EQ(v.Load(empty), 18);
    EXPECT_EQ(v, GEVector(3, 4, 5));
    GEColor c(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c.Load(empty), 18);
    EXPECT_EQ(c, GEColor(0.1f, 0.2f, 0.3f));
    GERectangle r(1, 2, 3, 4);
    EXPECT_EQ(r.Load(empty), 18);
    EXPECT_EQ(r, GERectangle(1, 2, 3, 4));
    GEQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.Load(empty), 18);
    EXPECT_EQ(q, GEQuaternion(1, 2, 3, 4));
    GEOrientation o(1, 2, 3);
    EXPECT_EQ(o.Load(empty), 18);
    EXPECT_EQ(o, GEOrientation(1, 2, 3));
}

TEST(GESavedForms, ClosedFilesAreNotTouched)
{
    GETestFile file;
    file.mOpen = false;
    GE2DPoint p2(3.0f, 4.0f);
    GE3DPoint p3(3, 4, 5);
    GEVector v(3, 4, 5);
    GEColor c(0.1f, 0.2f, 0.3f);
    GERectangle r(1, 2, 3, 4);
    GEOrientation o(1, 2, 3);
    GE3DLine line(GE3DPoint(1, 1, 1), GEVector(0, 1, 0));
    GE3DPlane plane(GE3DPoint(1, 1, 1), GEVector(0, 1, 0));
    // The elements of a braced list are evaluated left to right, so each object is loaded before
    // it is saved.
    const long results[] = {p2.Load(file), p2.Save(file), p3.Load(file), p3.Save(file), v.Load(file),
                            v.Save(file),  c.Load(file),  c.Save(file),  r.Load(file),  r.Save(file),
                            o.Load(file),  o.Save(file),  line.Load(file), line.Save(file), plane.Load(file),
                            plane.Save(file)};
    for (long result : results) EXPECT_EQ(result, 4);
    // Must stand before the quaternion calls below, which do reach the file. Zero calls shows that
    // the types above test for a closed file first.
    EXPECT_EQ(file.mCalls, 0u);
    EXPECT_EQ(p2, GE2DPoint(3.0f, 4.0f));
    EXPECT_EQ(p3, GE3DPoint(3, 4, 5));
    EXPECT_EQ(o, GEOrientation(1, 2, 3));
    // The quaternion makes no test of its own: the file's answer comes back.
    GEQuaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.Load(file), 4);
    EXPECT_EQ(q.Save(file), 4);
    EXPECT_EQ(q, GEQuaternion(1, 2, 3, 4));
}

TEST(GESavedForms, BoxLoadZeroesAFailedCornerAndKeepsTheExtents)
{
    GETestFile file;
    file.mBytes = Floats({1, 2, 3});  // the second corner is missing
    GEBoundingBox box(GE3DPoint(0, 0, 0), GE3DPoint(5, 5, 5));
    EXPECT_EQ(box.Load(file), 18);
    EXPECT_EQ(box.GetBottomLeftFront(), GE3DPoint(1, 2, 3));
    EXPECT_EQ(box.GetTopRightBack(), GE3DPoint(0, 0, 0));
    // The width is stored apart from the corners: it is still the 5 from the constructor, although
    // both corners have changed. After a failed load the two no longer belong together.
    EXPECT_EQ(box.GetWidth(), 5.0f);

    // Corners stored the wrong way round are ordered: no negative extents.
    GETestFile swapped;
    swapped.mBytes = Floats({4, 5, 6, 1, 2, 3});
    GEBoundingBox loaded;
    ASSERT_EQ(loaded.Load(swapped), 0);
    EXPECT_EQ(loaded.GetBottomLeftFront(), GE3DPoint(1, 2, 3));
    EXPECT_EQ(loaded.GetTopRightBack(), GE3DPoint(4, 5, 6));
    EXPECT_EQ(loaded.GetWidth(), 3.0f);
    EXPECT_EQ(loaded.GetDepth(), 3.0f);
    EXPECT_EQ(loaded.GetHeight(), 3.0f);
}

TEST(GESavedForms, LineStopsAtTheFirstFailingPart)
{
    GETestFile file;
    // The point takes the first 12 bytes, which leaves 4 of the 12 that the direction needs. That
    // read fails, and the direction keeps all three old values, even the one for which there was
    // data.
    file.mBytes = Floats({1, 2, 3, 4});
    GE3DLine line(GE3DPoint(9, 9, 9), GEVector(8, 8, 8));
    EXPECT_EQ(line.Load(file), 18);
    EXPECT_EQ(line.GetPoint(), GE3DPoint(1, 2, 3));
    EXPECT_EQ(line.GetDirection(), GEVector(8, 8, 8));
}

} // namespace
