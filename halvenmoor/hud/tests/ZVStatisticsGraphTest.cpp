// The post-game statistics graph: its series thinned to about a thousand
// points, its axes' texts and the statistic shown.
#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

#include "halvenmoor/hud/ZVUIPGSLineGraph.h"

namespace {

using Samples = std::vector<std::pair<int32_t, int32_t>>;

// (value, time) samples: a value that wanders, one sample a second.
Samples Wandering(size_t n)
{
    Samples s;
    // Values run from -20 to 80, so means of negative samples are covered too. Times are in
    // milliseconds, 1000 apart.
    for (size_t i = 0; i < n; ++i) s.emplace_back(int32_t((i * 37) % 101) - 20, int32_t(i * 1000));
    return s;
}

TEST(StatisticsGraph, LongSeriesAreThinnedToTheMeanOfEachStep)
{
    ZVUIPGSLineGraph graph(1, GERectangle(0, 0, 300, 200), nullptr, 0, 0, 0);
    const Samples samples = Wandering(2500);
    // 2500 samples give a step of 2500 / 1000 = 2 in whole numbers, and so 2500 / 2 = 1250 points.
    graph.AddStatisticSeries(samples, 4, 1.0f, 0.5f, 0.0f);
    const UGraph* g = graph.GetStatisticGraph(4);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetSeriesCount(), 1u);
    const UGraphSeries& series = g->GetSeries(0);
    // Step 2: points at samples 0, 2, 4, ... 2498.
    ASSERT_EQ(series.GetDataPointCount(), 1250u);
    // No samples come before the first point, so it takes sample 0 as it is.
    EXPECT_EQ(series.GetDataPoint(0).x, 0);
    EXPECT_EQ(series.GetDataPoint(0).y, samples[0].first);
    for (uint32_t p = 1; p < series.GetDataPointCount(); ++p) {
        const size_t n = size_t(p) * 2;
        // Point p is the mean of the two samples before index 2p. For p = 1 these are (-20, 0) and
        // (17, 1000): x is 500, and y is -3 / 2 = -1, because integer division drops the fraction
        // towards zero.
        const auto sum = std::accumulate(samples.begin() + long(n - 2), samples.begin() + long(n), std::pair<long, long>{},
                                         [](std::pair<long, long> acc, const std::pair<int32_t, int32_t>& v) {
                                             return std::pair<long, long>{acc.first + v.first, acc.second + v.second};
                                         });
        ASSERT_EQ(series.GetDataPoint(p).y, int32_t(sum.first / 2)) << p;
        ASSERT_EQ(series.GetDataPoint(p).x, int32_t(sum.second / 2)) << p;
    }
    // The minimum comes from point 0, the unaveraged -20; no mean can be lower than its lowest
    // sample.
    EXPECT_EQ(series.GetMinY(), -20);
    EXPECT_FLOAT_EQ(series.GetColor().GetGreen(), 0.5f);
}

TEST(StatisticsGraph, ShortSeriesKeepEverySample)
{
    ZVUIPGSLineGraph graph(1, GERectangle(0, 0, 300, 200), nullptr, 0, 0, 0);
    // 1999 / 1000 is still a step of 1, so nothing is merged. Zero samples still add a series, one
    // with no points.
    for (size_t n : {0u, 1u, 999u, 1999u}) {
        // An empty graph is put back on each pass so that series 0 is the one just added.
        graph.SetStatisticGraph(UGraph(), 0);
        graph.AddStatisticSeries(Wandering(n), 0, 1, 1, 1);
        EXPECT_EQ(graph.GetStatisticGraph(0)->GetSeries(0).GetDataPointCount(), uint32_t(n)) << n;
    }
    graph.AddStatisticSeries(Wandering(10), 31, 1, 1, 1); // no such statistic
    EXPECT_EQ(graph.GetStatisticGraph(31), nullptr);
}

TEST(StatisticsGraph, AxesReadValuesAndGameTime)
{
    ZVUIPGSLineGraph graph(1, GERectangle(0, 0, 300, 200), nullptr, 0, 0, 0);
    UWideString text;
    // 3723000 ms is 3600 + 120 + 3 seconds. Part seconds are dropped, not rounded, as 59999 shows
    // below.
    graph.FormatXValues(3723000.0f, text);
    EXPECT_STREQ(static_cast<const char*>(text), "1:02:03");
    graph.FormatXValues(59999.0f, text);
    EXPECT_STREQ(static_cast<const char*>(text), "0:00:59");
    graph.FormatYValues(42.7f, text);
    EXPECT_STREQ(static_cast<const char*>(text), "42");

    graph.AddStatisticSeries(Wandering(5), 7, 1, 1, 1);
    // Showing statistic 7 makes its graph, with the one series added above, the graph on display.
    graph.ShowStatistic(7);
    EXPECT_EQ(graph.GetCurrentStatistic(), 7u);
    EXPECT_EQ(graph.GetGraph().GetSeriesCount(), 1u);
}

} // namespace
