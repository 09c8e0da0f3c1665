// Status bars, the picture control and graphs: what they copy and what they
// hand to the display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UIGraph.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UITextObject.h"
#include "UITestSupport.h"

namespace {

using namespace uitest;

struct DrawFixture : ::testing::Test {
    Display display;
    Fonts fonts;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{8, 1, &manager, 1, false};
    GEStubScreen screen;
    GETextureManager textures;
    std::vector<GETexture*> made;
    GETexture* Texture(unsigned long w, unsigned long h)
    {
        auto* surface = new GEStubSurface(&screen, w, h, 0, true);
        GETexture* t = textures.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        made.push_back(t);
        return t;
    }
    void TearDown() override
    {
        for (GETexture* t : made) t->Dereference();
    }
};

TEST_F(DrawFixture, StatusBarFillsItsFraction)
{
    UIStatusBar bar(1, GERectangle(10.0f, 10.0f, 110.0f, 29.0f), &form, 0, 0, 0, 0);
    EXPECT_EQ(bar.GetType(), 9u);
    EXPECT_FALSE(bar.GetTabable());
    bar.SetRange(0, 100);
    EXPECT_EQ(bar.GetRange(), 101u);
    struct Case {
        unsigned long min, max;
        long value, stored;
        float right;
    };
    // 101 pixels wide, no borders.
    for (const Case c : {Case{0, 100, 50, 50, 60}, Case{0, 100, 100, 100, 110}, Case{0, 100, 0, 0, 10},
                         Case{0, 100, 150, 100, 110}, Case{20, 100, 5, 20, 10}, Case{10, 10, 50, 10, 10}}) {
        bar.SetRange(c.min, c.max);
        EXPECT_EQ(bar.GetCurrentRangeValue(), static_cast<long>(c.min)) << "a new range starts at its minimum";
        bar.SetCurrentRangeValue(c.value);
        EXPECT_EQ(bar.GetCurrentRangeValue(), c.stored);
        bar.CopyData();
        EXPECT_FLOAT_EQ(bar.GetCopiedBarRhombus().GetRectangle().GetRight(), c.right) << c.value;
        EXPECT_FLOAT_EQ(bar.GetCopiedBarRhombus().GetRectangle().GetLeft(), 10.0f);
        display.ClearDrawn();
        bar.DrawPolygons();
        EXPECT_EQ(display.rhombuses.size(), c.right > 10.0f ? 1u : 0u) << "an empty bar draws no quad";
    }

    // Text stays in the inner rectangle when the bar moves.
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
    font->Dereference();
    UIStyledText style(font);
    UIStatusBar framed(2, GERectangle(0.0f, 0.0f, 99.0f, 19.0f), &form, 1, 2, 3, 0);
    framed.SetText(UWideString("50%"), &style);
    EXPECT_EQ(framed.GetTextObject()->GetRectangle(), GERectangle(2.0f, 3.0f, 97.0f, 16.0f));
    framed.SetLocation(GE2DPoint(100.0f, 200.0f));
    EXPECT_EQ(framed.GetTextObject()->GetRectangle(), GERectangle(102.0f, 203.0f, 197.0f, 216.0f));
}

TEST_F(DrawFixture, TexturedStatusBarCutsItsForeground)
{
    GETexture* back = Texture(64, 16);
    GETexture* front = Texture(64, 16);
    UITexturedStatusBar bar(1, GERectangle(0.0f, 0.0f, 127.0f, 15.0f), 0, GERectangle(0.0f, 0.0f, 64.0f, 16.0f), back,
                            GERectangle(0.0f, 0.0f, 64.0f, 16.0f), front, GERectangle(), nullptr, &form, 0, 0, 0, 0);
    EXPECT_EQ(back->GetReferenceCount(), 3u) << "the test's, the manager's and the bar's";
    bar.SetRange(0, 10);
    struct Case {
        long value;
        bool drawn;
        float uRight;
    };
    for (const Case c : {Case{10, true, 1.0f}, Case{5, true, 0.5f}, Case{0, false, 0.0f}}) {
        SCOPED_TRACE(c.value);
        bar.SetCurrentRangeValue(c.value);
        bar.CopyData();
        display.ClearDrawn();
        bar.DrawPolygons();
        const size_t expected = (c.value > 0 ? 1u : 0u) + 1u + (c.drawn ? 1u : 0u);
        ASSERT_EQ(display.bitmaps.size() + display.rhombuses.size(), expected);
        EXPECT_EQ(display.bitmaps[0].texture, back) << "the background first";
        if (c.drawn) {
            EXPECT_EQ(display.bitmaps[1].texture, front);
            EXPECT_FLOAT_EQ(display.bitmaps[1].u[1], c.uRight) << "cut, not squeezed";
        }
    }
}

TEST_F(DrawFixture, PictureControl)
{
    GETexture* t = Texture(32, 32);
    auto* picture = new GEBitmap();
    picture->SetTexture(t);
    {
        UIBitmap empty(1, nullptr, GERectangle(0.0f, 0.0f, 9.0f, 9.0f), &form, 0);
        empty.SetBgOpacity(1.0f);
        empty.CopyData();
        display.ClearDrawn();
        EXPECT_EQ(empty.DrawPolygons(), 0);
        EXPECT_TRUE(display.bitmaps.empty());
        EXPECT_EQ(empty.GetType(), 10u);

        UIBitmap icon(2, picture, GERectangle(50.0f, 60.0f, 59.0f, 69.0f), &form, 1);
        EXPECT_EQ(picture->GetReferenceCount(), 2u);
        icon.CopyData();
        EXPECT_EQ(picture->GetReferenceCount(), 3u);
        icon.SetLocation(GE2DPoint(100.0f, 100.0f));
        display.ClearDrawn();
        icon.DrawPolygons();
        ASSERT_EQ(display.bitmaps.size(), 1u);
        EXPECT_EQ(display.bitmaps[0].corners[0], GE2DPoint(49.5f, 59.5f)) << "the move shows from the next copy";
        EXPECT_EQ(display.bitmaps[0].corners[3], GE2DPoint(81.5f, 91.5f)) << "drawn whole beyond the rectangle";
        icon.CopyData();
        display.ClearDrawn();
        icon.DrawPolygons();
        EXPECT_EQ(display.bitmaps[0].corners[0], GE2DPoint(99.5f, 99.5f));
        EXPECT_EQ(icon.MouseLButtonDown(), 0);
        EXPECT_EQ(icon.MouseWheelTurned(1), 9);
        icon.SetBitmap(nullptr);
        EXPECT_EQ(icon.GetBitmap(), picture);
    }
    EXPECT_EQ(picture->GetReferenceCount(), 1u);
    picture->Dereference();
}

// Fixed fonts: characters 10 wide, lines 12 high.
struct GraphFixture : DrawFixture {
    UIFont* font = nullptr;
    void SetUp() override
    {
        font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
    }
    static UGraph Data()
    {
        UGraph g;
        UGraphSeries s;
        for (int x = 0; x <= 150; x += 10) s.AddDataPoint(UGraphPoint(x, x / 2), false, true);
        g.AddSeries(s);
        g.SetTitle(UWideString("Score"));
        g.SetXLabel(UWideString("Time"));
        g.SetYLabel(UWideString("Pts"));
        return g;
    }
    static size_t Count(const Display& d, bool vertical)
    {
        size_t n = 0;
        for (const auto& l : d.lines)
            n += vertical ? l.first.GetX() == l.second.GetX() : l.first.GetY() == l.second.GetY();
        return n;
    }
};

TEST_F(GraphFixture, GridLinesFollowTheZoom)
{
    UILineGraph graph(1, GERectangle(0.0f, 0.0f, 399.0f, 299.0f), &form, 0, 0, 0);
    graph.SetFont(font);
    graph.SetGraph(Data());
    graph.SetLabelGrid(false);
    graph.SetDrawGrid(true);
    struct Case {
        int zoomIns, zoomOuts;
        float scale;
        size_t vertical, horizontal;
    };
    // The series is drawn too (15 segments, none vertical or horizontal).
    for (const Case c : {Case{0, 0, 1, 16, 11}, Case{1, 0, 2, 9, 6}, Case{5, 0, 4, 5, 4}, Case{0, 9, 1, 16, 11}}) {
        for (int i = 0; i < c.zoomIns; ++i) graph.ZoomIn(GE2DPoint(5.0f, 5.0f));
        for (int i = 0; i < c.zoomOuts; ++i) graph.ZoomOut();
        EXPECT_EQ(graph.GetZoomScale(), c.scale);
        graph.CopyData();
        display.ClearDrawn();
        graph.DrawPolygons();
        EXPECT_EQ(Count(display, true), c.vertical) << c.scale;
        EXPECT_EQ(Count(display, false), c.horizontal) << c.scale;
    }
    EXPECT_EQ(graph.GetZoomLocation(), GE2DPoint(5.0f, 5.0f));
}

TEST_F(GraphFixture, LayoutAndLabels)
{
    UILineGraph graph(1, GERectangle(0.0f, 0.0f, 399.0f, 299.0f), &form, 0, 0, 0);
    graph.SetFont(font);
    graph.SetGraph(Data());
    for (bool on : {false}) {
        graph.SetLabelGraph(on);
        graph.SetLabelGrid(on);
        graph.SetLabelXAxis(on);
        graph.SetLabelYAxis(on);
    }
    graph.CopyData();
    EXPECT_EQ(graph.GetGraphRectangle(), GERectangle(10.0f, 10.0f, 389.0f, 289.0f));
    EXPECT_EQ(graph.GetBgRectangle().GetLeft(), 10.0f);

    // With every label: title 5 + 12 high, "Pts" 30 wide, "75.00" 50 wide + 10, "150.00" 12 high.
    graph.SetLabelGraph(true);
    graph.SetLabelGrid(true);
    graph.SetLabelXAxis(true);
    graph.SetLabelYAxis(true);
    graph.CopyData();
    EXPECT_EQ(graph.GetGraphRectangle(), GERectangle(30.0f + 10.0f + 60.0f, 12.0f + 10.0f, 399.0f - 70.0f,
                                                     299.0f - (12.0f + 10.0f + 12.0f)));
    EXPECT_EQ(graph.GetDisplayedMaxX(), 150);
    EXPECT_EQ(graph.GetDisplayedMaxY(), 75);

    // X labels are 60 wide ("150.00") on a grid of 15 steps about 15 pixels
    // apart: only every fifth line gets one. Y labels run from the maximum at
    // the top down to the line above the bottom.
    display.ClearDrawn();
    graph.DrawTextA();
    std::vector<std::string> y; // the value labels, x ones first
    for (const std::string& t : display.texts)
        if (t != "Score" && t != "Time" && t != "Pts") y.push_back(t);
    ASSERT_FALSE(y.empty());
    char first[32], top[32];
    std::snprintf(first, sizeof first, "%.2f", 0.0);
    std::snprintf(top, sizeof top, "%.2f", 75.0);
    EXPECT_EQ(y.front(), first) << "the first x label is the minimum";
    size_t xLabels = 0;
    while (xLabels < y.size() && y[xLabels] != std::string(top)) ++xLabels;
    EXPECT_EQ(xLabels, 4u) << "x labels at lines 0, 5, 10 and 15";
    ASSERT_EQ(y.size() - xLabels, 10u) << "ten y labels for eleven lines";
    EXPECT_EQ(y[xLabels], top);
    char last[32];
    std::snprintf(last, sizeof last, "%.2f", 75.0 - 9 * 7.5);
    EXPECT_EQ(y.back(), last);
}

TEST_F(GraphFixture, SeriesSegments)
{
    UILineGraph graph(1, GERectangle(0.0f, 0.0f, 399.0f, 299.0f), &form, 0, 0, 0);
    graph.SetFont(font);
    graph.SetDrawGrid(false);
    UGraph g;
    UGraphSeries one, flat, two;
    one.AddDataPoint(UGraphPoint(3, 3), false, true);
    flat.AddDataPoint(UGraphPoint(0, 1), false, true);
    flat.AddDataPoint(UGraphPoint(0, 5), false, false);
    two.AddDataPoint(UGraphPoint(0, 0), false, true);
    two.AddDataPoint(UGraphPoint(10, 10), false, true);
    g.AddSeries(one);
    g.AddSeries(flat);
    g.AddSeries(two);
    graph.SetGraph(g);
    graph.CopyData();
    display.ClearDrawn();
    graph.DrawPolygons();
    ASSERT_EQ(display.lines.size(), 1u) << "one point, or one x at the minimum, draws nothing";
    const GERectangle& P = graph.GetGraphRectangle();
    EXPECT_EQ(display.lines[0].first, GE2DPoint(P.GetLeft(), P.GetBottom()));
    EXPECT_EQ(display.lines[0].second, GE2DPoint(P.GetRight(), P.GetTop()));
    UWideString text;
    for (float v : {0.0f, 2.5f, -1.125f, 1234.5678f}) {
        graph.FormatXValues(v, text);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2f", static_cast<double>(v));
        EXPECT_STREQ(static_cast<const char*>(text), expected);
    }
}

} // namespace
