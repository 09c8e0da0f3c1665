// Screen bitmaps, lines and points and the textured 3D line strips on the
// scripted backend: what reaches the device, the caps on the vertex ring and
// the vertices written into it.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DX8Fixture.h"
#include "SceneProgram.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GELine.h"
#include "corvane/graphics/GEPoint.h"

using namespace dx8test;

namespace {

// Holds just the values the tests compare. It is not the layout of the ring, so RingVertex()
// copies field by field.
struct QuadVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

class DX8Primitives : public DX8Fixture {
protected:
    // The vertex at ring position i, as the last draw left it.
    QuadVertex RingVertex(unsigned long i)
    {
        // Reads the rasterizer's own buffer, so the tests see the vertices as written for the
        // device, after capping, nudging and folding.
        auto* vb = static_cast<d3d::VertexBuffer*>(rasterizer->DX(0).mDynamic[kDX8QuadVB].buffer);
        uint8_t* p = nullptr;
        QuadVertex q{};
        if (d3d::Failed(vb->Lock(uint32_t(64 * i), 64, &p, d3d::Lock::ReadOnly))) {
            // The test is marked as failed but goes on with a vertex of zeros.
            ADD_FAILURE() << "ring lock";
            return q;
        }
        // A ring vertex takes 64 bytes: position at 0, colour at 24, texture coordinates at 32.
        // The bytes between are not looked at.
        std::memcpy(&q.x, p, 12);
        std::memcpy(&q.color, p + 24, 4);
        std::memcpy(&q.u, p + 32, 8);
        vb->Unlock();
        return q;
    }
    // Counted in vertices, not bytes. It stands just behind the last vertex written, so a draw of
    // n vertices began at position - n.
    unsigned long RingPosition() { return rasterizer->DX(0).mDynamic[kDX8QuadVB].position; }
    // The arguments of the last journal entry of this name.
    std::string LastArgs(const std::string& name)
    {
        std::string args;
        // Later matches overwrite earlier ones; with no match the result is empty.
        for (const d3d::JournalEntry& e : control->Journal())
            if (e.name == name) args = e.args;
        return args;
    }
};

TEST_F(DX8Primitives, LinesAreCappedAt4500AndNudgedOntoPixelCentres)
{
    std::vector<GELine> lines(4501);
    for (unsigned long i = 0; i < lines.size(); ++i) {
        lines[i].SetStartPoint(GE2DPoint(float(i), 1.0f));
        lines[i].SetEndPoint(GE2DPoint(float(i), 9.0f));
    }
    lines[1].SetColorPerVertex(GEColor(1, 0, 0), GEColor(0, 0, 1));
    lines[1].SetOpacity(0.5f);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    struct Case {
        unsigned long count, drawn;
    };
    // The first case writes 2 x 4500 = 9000 vertices and fills the ring, so the following ones
    // also meet the restart at 0.
    for (const Case c : {Case{4500, 4500}, Case{4501, 4500}, Case{1, 1}}) {
        SCOPED_TRACE(c.count);
        control->ClearJournal();
        const unsigned long before = RingPosition();
        ASSERT_EQ(rasterizer->Draw(lines.data(), c.count, 0), 0);
        // Counts back by the lines drawn, not the lines asked for: for 4501 lines, 9000 vertices.
        const unsigned long start = RingPosition() - 2 * c.drawn;
        EXPECT_EQ(LastArgs("DrawPrimitive"), "2, " + std::to_string(start) + ", " + std::to_string(c.drawn));
        EXPECT_TRUE(start == before || start == 0) << "appended to the ring, or the ring started anew";
        const QuadVertex last = RingVertex(start + 2 * c.drawn - 1);
        EXPECT_FLOAT_EQ(last.x, float(c.drawn - 1) + 0.001f);
        EXPECT_FLOAT_EQ(last.y, 9.001f);
    }
    // The one-line form draws the first line only; its colours and alpha travel.
    ASSERT_EQ(rasterizer->Draw(&lines[1], 0), 0);
    const unsigned long start = RingPosition() - 2;
    // An opacity of 0.5 is 127.5 of 255 and rounds to 128, the 0x80 in front of both colours.
    EXPECT_EQ(RingVertex(start).color, 0x80FF0000u);
    EXPECT_EQ(RingVertex(start + 1).color, 0x800000FFu);
    EXPECT_FLOAT_EQ(RingVertex(start).y, 1.001f);
    EXPECT_EQ(control->Count("SetVertexShader", "0x152"), 0u) << "quad vertices use the fixed-function layout";
    EXPECT_EQ(rasterizer->Draw(lines.data(), 0, 0), 0);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
}

TEST_F(DX8Primitives, PointsAreCappedAt9000)
{
    std::vector<GEPoint> points(9001);
    for (unsigned long i = 0; i < points.size(); ++i) points[i].SetPoint(GE2DPoint(float(i % 64), float(i / 64)));
    // Point 8999 is the last one within the cap, and its green shows that it was really written.
    // Its x is 8999 - 140 x 64 = 39.
    points[8999].SetColor(GEColor(0, 1, 0));
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(rasterizer->Draw(points.data(), 9001, 0), 0);
    EXPECT_EQ(LastArgs("DrawPrimitive"), "1, 0, 9000");
    EXPECT_EQ(RingVertex(8999).color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(RingVertex(8999).x, float(8999 % 64)) << "points are not nudged";
    ASSERT_EQ(rasterizer->Draw(points.data(), 3, 0), 0);
    EXPECT_EQ(LastArgs("DrawPrimitive"), "1, 0, 3") << "a full ring starts anew";
    ASSERT_EQ(rasterizer->EndScene(0), 0);
}

TEST_F(DX8Primitives, BitmapsDrawOnlyWithATexture)
{
    GETexture* checker = scene::MakeChecker(screen, *manager);
    ASSERT_NE(checker, nullptr);
    {
        GEBitmap bitmap;
        bitmap.SetLocation(GE2DPoint(4.0f, 6.0f));
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        // A bitmap without a texture and a null bitmap both return 9, and neither reaches the
        // device.
        EXPECT_EQ(rasterizer->Draw(&bitmap, 0), 9);
        EXPECT_EQ(rasterizer->Draw(static_cast<GEBitmap*>(nullptr), 0), 9);
        EXPECT_EQ(control->Count("DrawIndexedPrimitive"), 0u);
        bitmap.SetTexture(checker);
        bitmap.SetScale(2.0f);
        EXPECT_EQ(rasterizer->Draw(&bitmap, 0), 0);
        EXPECT_EQ(control->Count("DrawIndexedPrimitive"), 1u);
        // Only the start of the arguments is compared: triangle list, lowest index 0, four
        // vertices. What follows is left open.
        EXPECT_EQ(LastArgs("DrawIndexedPrimitive").substr(0, 8), "4, 0, 4,");
        const unsigned long start = RingPosition() - 4;
        const QuadVertex bottomRight = RingVertex(start + 3);
        // The 4-texel checker at scale 2 is 8 pixels wide: 4 + 8 - 0.5 = 11.5 across and 6 + 8 -
        // 0.5 = 13.5 down. The half pixel puts texel centres on pixel centres under Direct3D 8
        // rules.
        EXPECT_FLOAT_EQ(bottomRight.x, 11.5f);
        EXPECT_FLOAT_EQ(bottomRight.y, 13.5f);
        EXPECT_FLOAT_EQ(bottomRight.u, 1.0f);
        ASSERT_EQ(rasterizer->EndScene(0), 0);
    }
    checker->Dereference();
}

TEST_F(DX8Primitives, StripCoordinatesFoldIntoTheUnitRange)
{
    struct Fold {
        float in, out;
    };
    // Values above -1 and up to 1 stay as they are. Outside that, sign and whole part are dropped:
    // -1.25 gives 0.25 and 3.75 gives 0.75. The ends differ: -1 folds to 0, while 1 stays 1.
    for (const Fold f : {Fold{-1.25f, 0.25f}, Fold{1.25f, 0.25f}, Fold{-1.0f, 0.0f}, Fold{1.0f, 1.0f},
                         Fold{0.5f, 0.5f}, Fold{-0.5f, -0.5f}, Fold{3.75f, 0.75f}})
        EXPECT_FLOAT_EQ(DX8Rasterizer::FoldLineCoordinate(f.in), f.out) << f.in;

    // The number beside each point is the step to the next point's coordinate, so the last point's
    // 0 affects none of the four values.
    std::vector<std::pair<GE3DPoint, float>> strip = {
        {GE3DPoint(0, 5, 0), -0.75f}, {GE3DPoint(1, 5, 0), 0.5f}, {GE3DPoint(2, 5, 1), 1.0f}, {GE3DPoint(3, 5, 1), 0}};
    GEColor colour(1.0f, 0.5f, 0.0f);
    ASSERT_EQ(rasterizer->BeginScene(0), 0);
    ASSERT_EQ(rasterizer->Draw3DLine(strip, nullptr, -0.5f, 0, colour), 0);
    const unsigned long start = RingPosition() - 4;
    EXPECT_EQ(LastArgs("DrawPrimitive"), "3, " + std::to_string(start) + ", 3");
    // Each sum starts from the folded value: 0.25 + 0.5 = 0.75, then 0.75 + 1.0 = 1.75, which
    // folds to 0.75 again.
    const float v[4] = {-0.5f, 0.25f, 0.75f, 0.75f}; // -0.5 - 0.75 = -1.25 folds to 0.25
    for (unsigned long i = 0; i < 4; ++i) {
        const QuadVertex q = RingVertex(start + i);
        EXPECT_FLOAT_EQ(q.v, v[i]) << i;
        EXPECT_EQ(q.u, 0.0f);
        EXPECT_EQ(q.color, 0xFFFF8000u); // 0.5 x 255 rounds to 128
    }
    EXPECT_FLOAT_EQ(RingVertex(start + 2).z, 1.0f);
    // A single point is written but draws nothing; an empty strip neither.
    control->ClearJournal();
    std::vector<std::pair<GE3DPoint, float>> one = {{GE3DPoint(0, 5, 0), 0.0f}};
    // Too few points is no error: both calls return 0 and leave no draw in the journal.
    EXPECT_EQ(rasterizer->Draw3DLine(one, nullptr, 0.0f, 0), 0);
    one.clear();
    EXPECT_EQ(rasterizer->Draw3DLine(one, nullptr, 0.0f, 0), 0);
    EXPECT_EQ(control->Count("DrawPrimitive"), 0u);
    // The white form; a strip longer than the ring draws through its first 9000 points.
    std::vector<std::pair<GE3DPoint, float>> longStrip(9001, {GE3DPoint(0, 5, 0), 0.001f});
    EXPECT_EQ(rasterizer->Draw3DLine(longStrip, nullptr, 0.0f, 0), 0);
    // 9000 points joined in a strip make 8999 segments. They need the whole ring, so the draw
    // starts at 0 although vertices were written before.
    EXPECT_EQ(LastArgs("DrawPrimitive"), "3, 0, 8999");
    EXPECT_EQ(RingVertex(0).color, 0xFFFFFFFFu);
    ASSERT_EQ(rasterizer->EndScene(0), 0);
}

} // namespace
