// Every saved form written into one memory file, read back from it in the
// same order, bit for bit.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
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
#include "corvane/graphics/U2DPolygon.h"

namespace {

// Compares floats by bit pattern, because == calls -0.0 and 0.0 equal and never finds a NaN equal
// to itself.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(GEMemoryFile, EverySavedFormRoundTrips)
{
    // The smallest positive denormal, which would turn into 0 if a value were flushed or rounded
    // on its way through the file.
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float inf = std::numeric_limits<float>::infinity();
    const GE2DPoint p2(-0.0f, tiny);
    const GE3DPoint p3(1.0e30f, -inf, 0.1f);
    const GEVector v(0.6f, 0.0f, -0.8f);
    const GE3DLine line(GE3DPoint(1, 2, 3), GEVector(-4, 5, 0.5f));
    const GE3DPlane plane(GE3DPoint(0, 0, 7), GEVector(0, 0.6f, 0.8f));
    const GEQuaternion q(0.1f, -0.2f, 0.3f, 0.9f);
    const GEOrientation o(3.0f, -1.0f, 0.25f);
    const GEColor c(0.25f, 0.5f, 2.0f);
    const GERectangle r(-10.5f, 4.0f, 630.0f, 470.25f);
    const GEBoundingBox box(GE3DPoint(-1, -2, -3), GE3DPoint(4, 5, 6));
    GETransformation m;
    m.SetOrientationYPR(0.3f, 0.2f, 0.1f);
    m.SetPosition(100, -200, 300);
    // Element 7 is outside both the axes and the translation. A NaN there survives only if the
    // matrix is stored element by element, not rebuilt from its orientation and position.
    m.GetData()[7] = std::numeric_limits<float>::quiet_NaN();
    U2DConvexHull<float> hull;
    // The point (2, 2) lies inside the other four, so the hull keeps four corners. The expected
    // length below counts 4 * 8 bytes for them.
    hull.Create({{0, 0}, {4, 0}, {4, 3}, {1, 5}, {2, 2}}, false);
    const GEVector normal(0, 0, 1);

    FSMemoryFile file;
    ASSERT_TRUE(file.GetIsOpen());
    ASSERT_EQ(p2.Save(file), 0);
    ASSERT_EQ(p3.Save(file), 0);
    ASSERT_EQ(v.Save(file), 0);
    ASSERT_EQ(line.Save(file), 0);
    ASSERT_EQ(plane.Save(file), 0);
    ASSERT_EQ(q.Save(file), 0);
    ASSERT_EQ(o.Save(file), 0);
    ASSERT_EQ(c.Save(file), 0);
    ASSERT_EQ(r.Save(file), 0);
    ASSERT_EQ(box.Save(file), 0);
    ASSERT_EQ(m.Save(file), 0);
    ASSERT_EQ(hull.Save(file), 0);
    ASSERT_EQ(normal.SaveQuantizedIndex(file), 0);
    uint32_t length = 0;
    ASSERT_EQ(file.GetLength(length), 0);
    // The sizes add up to 278 bytes with nothing between the values, so the file carries no type
    // marks, and loading must follow the order of saving exactly. The final 2 bytes are the
    // quantized normal, against 12 for a full vector.
    const uint32_t expected = 8 + 12 + 12 + 24 + 24 + 16 + 12 + 12 + 16 + 24 + 64 + (4 + 4 * 8 + 16) + 2;
    EXPECT_EQ(length, expected);

    // Writing left the position at the end; without going back to the start the first Load would
    // find nothing to read.
    ASSERT_EQ(file.SetPosition(0, 0, false), 0);
    GE2DPoint p2b;
    GE3DPoint p3b;
    GEVector vb;
    GE3DLine lineb;
    GE3DPlane planeb;
    GEQuaternion qb;
    GEOrientation ob;
    GEColor cb;
    GERectangle rb;
    GEBoundingBox boxb;
    GETransformation mb;
    U2DConvexHull<float> hullb;
    // Loading a quantized normal yields a pointer to an existing vector instead of filling one in.
    // The test does not own it and must not delete it.
    const GEVector* normalb = nullptr;
    ASSERT_EQ(p2b.Load(file), 0);
    ASSERT_EQ(p3b.Load(file), 0);
    ASSERT_EQ(vb.Load(file), 0);
    ASSERT_EQ(lineb.Load(file), 0);
    ASSERT_EQ(planeb.Load(file), 0);
    ASSERT_EQ(qb.Load(file), 0);
    ASSERT_EQ(ob.Load(file), 0);
    ASSERT_EQ(cb.Load(file), 0);
    ASSERT_EQ(rb.Load(file), 0);
    ASSERT_EQ(boxb.Load(file), 0);
    ASSERT_EQ(mb.Load(file), 0);
    ASSERT_EQ(hullb.Load(file), 0);
    ASSERT_EQ(GEVector::LoadQuantizedIndex(file, normalb), 0);
    int32_t position = 0;
    file.GetPosition(position);
    // Ending exactly at the file's length shows that the loads together consumed as many bytes as
    // the saves wrote.
    EXPECT_EQ(static_cast<uint32_t>(position), expected);

    EXPECT_EQ(Bits(p2b.GetX()), Bits(-0.0f));
    EXPECT_EQ(Bits(p2b.GetY()), Bits(tiny));
    EXPECT_EQ(p3b, p3);
    EXPECT_EQ(vb, v);
    EXPECT_EQ(lineb.GetPoint(), line.GetPoint());
    EXPECT_EQ(lineb.GetDirection(), line.GetDirection());
    EXPECT_EQ(planeb.GetPoint(), plane.GetPoint());
    EXPECT_EQ(planeb.GetNormal(), plane.GetNormal());
    EXPECT_EQ(qb, q);
    EXPECT_EQ(ob, o);
    EXPECT_EQ(cb, c);
    EXPECT_EQ(rb, r);
    EXPECT_EQ(boxb.GetBottomLeftFront(), box.GetBottomLeftFront());
    EXPECT_EQ(boxb.GetTopRightBack(), box.GetTopRightBack());
    // The box's 24 bytes have room for just its two corners, so the depth has to be worked out
    // again after loading.
    EXPECT_EQ(boxb.GetDepth(), box.GetDepth());
    for (int k = 0; k < 16; ++k) EXPECT_EQ(Bits(mb.GetData()[k]), Bits(m.GetData()[k])) << k;
    EXPECT_EQ(hullb.GetPoints(), hull.GetPoints());
    EXPECT_EQ(hullb.GetMaxY(), 5.0f);
    // Compares addresses, not components: both must refer to the same shared vector.
    EXPECT_EQ(normalb, normal.GetQuantizedVersion());

    // At the end nothing more can be read, and nothing changes.
    GEColor untouched(0.1f, 0.2f, 0.3f);
    // A short read gives a nonzero code, 18 here, and the colour keeps all three of its old
    // channels.
    EXPECT_EQ(untouched.Load(file), 18);
    EXPECT_EQ(untouched, GEColor(0.1f, 0.2f, 0.3f));
}

} // namespace
