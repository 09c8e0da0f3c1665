/*
 * Checks how UGraphSeries and UGraph keep points and bounds, with small literal point lists in
 * place of real data. Series builds a series through AddDataPoint, so order and bounds come from
 * the code under test, and PointsOf turns the result back into pairs for comparison. The graph
 * tests build on that to cover summing, pruning and the moments at which stored bounds change.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "corvane/util/UGraph.h"

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

UGraphSeries Series(const Points& points, bool sort = true)
{
    UGraphSeries s;
    for (const auto& p : points) s.AddDataPoint(UGraphPoint(p.first, p.second), sort, true);
    return s;
}

Points PointsOf(const UGraphSeries& s)
{
    Points out;
    for (uint32_t i = 0; i < s.GetDataPointCount(); ++i) out.emplace_back(s.GetDataPoint(i).x, s.GetDataPoint(i).y);
    return out;
}

TEST(UGraphSeries, AddingKeepsOrderBoundsAndReplacesARepeatedX)
{
    // The repeated x directly follows its equal, so the new y replaces the old one, even without
    // sorting.
    EXPECT_EQ(PointsOf(Series({{1, 5}, {1, 7}}, false)), (Points{{1, 7}}));
    const UGraphSeries s = Series({{3, 1}, {1, 2}, {2, 3}});
    EXPECT_EQ(PointsOf(s), (Points{{1, 2}, {2, 3}, {3, 1}}));
    EXPECT_EQ(s.GetMinX(), 1);
    EXPECT_EQ(s.GetMaxX(), 3);
    EXPECT_EQ(s.GetMinY(), 1);
    EXPECT_EQ(s.GetMaxY(), 3);
    // Only the last point is compared: an earlier equal x stays.
    EXPECT_EQ(PointsOf(Series({{1, 1}, {2, 2}, {1, 3}})), (Points{{1, 1}, {1, 3}, {2, 2}}));

    UGraphSeries empty;
    // The bounds of an empty series are inverted, so the first point added sets both. The minimum
    // is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(empty.GetMinX(), 2147483647);
    EXPECT_EQ(empty.GetMinY(), 2147483647);
    EXPECT_EQ(empty.GetMaxX(), -2147483647 - 1);
    EXPECT_EQ(empty.GetMaxY(), -2147483647 - 1);
    EXPECT_TRUE(empty.GetIsEnabled());
    EXPECT_EQ(empty.GetColor().GetRed(), 1.0f);

    UGraphSeries s2 = s;
    s2.RemoveDataPoint(2);
    EXPECT_EQ(s2.GetMaxX(), 3) << "removing leaves the bounds";
    s2.ClearAllDataPoints();
    EXPECT_EQ(s2.GetMaxX(), -2147483647 - 1);
    EXPECT_EQ(s.GetDataPointCount(), 3u) << "copies own their points";
}

TEST(UGraph, CombineAddsStepFunctionsPairByPair)
{
    struct Case {
        Points a, b, sum;
    };
    // A series holds its last y until its next x. In the first case x = 5 gives 10 + 1 = 11 and x
    // = 10 gives 20 + 1 = 21. An x found in both series yields one point.
    const Case cases[] = {
        {{{0, 10}, {10, 20}}, {{5, 1}}, {{0, 10}, {5, 11}, {10, 21}}},
        // The second starts later: before its first point it adds nothing.
        {{{0, 1}, {4, 2}}, {{2, 100}}, {{0, 1}, {2, 101}, {4, 102}}},
        {{{1, 3}}, {}, {{1, 3}}},
        {{{-5, -1}, {5, 1}}, {{-5, -2}, {5, 2}}, {{-5, -3}, {5, 3}}},
    };
    for (const Case& c : cases) {
        UGraph a, b, out;
        a.AddSeries(Series(c.a));
        b.AddSeries(Series(c.b));
        a.CombineGraph(b, out);
        ASSERT_EQ(out.GetSeriesCount(), 1u);
        EXPECT_EQ(PointsOf(out.GetSeries(0)), c.sum);
        EXPECT_EQ(out.GetMinX(), c.sum.front().first);
        EXPECT_EQ(out.GetMaxX(), c.sum.back().first);
    }

    UGraph three, two, out;
    for (int i = 0; i < 3; ++i) three.AddSeries(Series({{i, i}}));
    for (int i = 0; i < 2; ++i) two.AddSeries(Series({{i, 1}}));
    UGraphSeries red = Series({{9, 9}});
    red.SetColor(GEColor(1, 0, 0));
    out.AddSeries(red);
    // Series are paired by index, so three against two gives two sums, appended behind the red
    // one; the third series has no partner and yields nothing.
    three.CombineGraph(two, out);
    ASSERT_EQ(out.GetSeriesCount(), 3u) << "the series already there are kept";
    EXPECT_EQ(out.GetSeries(1).GetColor().GetGreen(), 1.0f) << "results are white";
    UGraph none;
    three.CombineGraph(none, out);
    EXPECT_EQ(out.GetSeriesCount(), 3u);
}

TEST(UGraph, PruneKeepsTheHighestPointPerXAndTheTexts)
{
    UGraph g;
    g.SetTitle("Score");
    UGraphSeries s;
    // Unsorted on purpose: the second x = 1 follows x = 2, so AddDataPoint keeps both and pruning
    // has to sort and choose.
    for (auto p : Points{{1, 2}, {2, 4}, {1, 9}}) s.AddDataPoint(UGraphPoint(p.first, p.second), false, true);
    s.SetIsEnabled(false);
    g.AddSeries(s);
    g.PruneGraph();
    ASSERT_EQ(g.GetSeriesCount(), 1u);
    EXPECT_EQ(PointsOf(g.GetSeries(0)), (Points{{1, 9}, {2, 4}}));
    EXPECT_FALSE(g.GetSeries(0).GetIsEnabled());
    EXPECT_STREQ(g.GetTitle(), "Score");
    EXPECT_EQ(g.GetMaxY(), 9);
}

TEST(UGraph, BoundsWidenOnAddAndShrinkOnlyOnRecompute)
{
    UGraph g;
    g.AddSeries(Series({{0, 0}, {100, 50}}));
    g.AddSeries(Series({{10, -5}, {20, 5}}));
    EXPECT_EQ(g.GetMaxX(), 100);
    EXPECT_EQ(g.GetMinY(), -5);
    g.RemoveSeries(0);
    EXPECT_EQ(g.GetMaxX(), 100) << "removal leaves the bounds";
    // Pruning recomputes the bounds from the series still present, here x from 10 to 20; the 100
    // belonged to the removed one.
    g.PruneGraph();
    EXPECT_EQ(g.GetMaxX(), 20);
    EXPECT_EQ(g.GetMinX(), 10);
    UGraph copy = g;
    g.ClearAllSeries();
    EXPECT_EQ(g.GetMinX(), 2147483647);
    EXPECT_EQ(copy.GetSeriesCount(), 1u);
    EXPECT_EQ(copy.GetMinX(), 10);
}

} // namespace
