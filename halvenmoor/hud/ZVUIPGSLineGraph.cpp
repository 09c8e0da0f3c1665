/*
 * Keeps one graph per statistic, fills them with thinned sample series and shows one at a time.
 * AddStatisticSeries or SetStatisticGraph supplies the data, and ShowStatistic then hands the
 * chosen graph to the base control. The two format methods turn axis values into labels.
 */
#include "halvenmoor/hud/ZVUIPGSLineGraph.h"

#include <algorithm>
#include <cstdio>

#include "corvane/ui/UIControlsTable.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"

void ZVUIPGSLineGraph::FormatYValues(float value, UWideString& out)
{
    char text[32];
    // The cast drops the fraction towards zero, so 12.9 reads 12.
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    out = text;
}

void ZVUIPGSLineGraph::FormatXValues(float value, UWideString& out)
{
    // Values are milliseconds: 3725000 becomes 3725 seconds and prints as 1:02:05. Negative times
    // print as 0:00:00.
    const long seconds = std::max(0L, static_cast<long>(value) / 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    out = text;
}

void ZVUIPGSLineGraph::AddStatisticSeries(const std::vector<std::pair<int32_t, int32_t>>& samples,
                                          uint32_t statistic, float a, float b, float c)
{
    if (statistic >= kzvStatisticGraphs) return;
    // Integer division, so thinning starts once there are at least twice kzvStatisticSeriesPoints
    // samples. The minimum of 1 keeps the loop below advancing on short or empty input.
    const size_t step = std::max<size_t>(1, samples.size() / kzvStatisticSeriesPoints);
    UGraphSeries series;
    for (size_t n = 0; n < samples.size(); n += step) {
        UGraphPoint point;
        if (n == 0 || step < 2) {
            // Each pair holds the value first and the horizontal position second.
            point.x = samples[n].second;
            point.y = samples[n].first;
        } else {
            // Each later point is the mean of the step samples before n: with a step of 3, n = 3
            // averages samples 0 to 2. The 64-bit sums keep large values from overflowing.
            int64_t x = 0, y = 0;
            for (size_t i = n - step; i < n; ++i) {
                x += samples[i].second;
                y += samples[i].first;
            }
            point.x = static_cast<int32_t>(x / static_cast<int64_t>(step));
            point.y = static_cast<int32_t>(y / static_cast<int64_t>(step));
        }
        series.AddDataPoint(point, false, false);
    }
    // The range is computed once all points are in and before the series joins the graph.
    series.RecomputeMinMaxValues();
    series.SetColor(GEColor(a, b, c));
    mStatisticGraphs[statistic].AddSeries(series);
}

const UGraph* ZVUIPGSLineGraph::GetStatisticGraph(uint32_t statistic) const
{
    // Null for an index out of range, where the setters simply do nothing.
    return statistic < kzvStatisticGraphs ? &mStatisticGraphs[statistic] : nullptr;
}

void ZVUIPGSLineGraph::ShowStatistic(uint32_t statistic)
{
    if (statistic >= kzvStatisticGraphs) return;
    SetGraph(mStatisticGraphs[statistic]);
    mCurrentStatistic = statistic;
    SetDirty(true);
}

void ZVUIPGSLineGraph::SetStatisticGraph(const UGraph& graph, uint32_t statistic)
{
    if (statistic < kzvStatisticGraphs) mStatisticGraphs[statistic] = graph;
}

void ZVEnterStatisticsGraphKind()
{
    // Unlike the minimap, this kind takes its border thickness from the table row.
    ZVEnterControlKind(1016, [](ZVUIManager& manager, UIControlsTable& row) -> UIControl* {
        UIForm* form = manager.GetFormByID(static_cast<unsigned long>(row.GetFormID()));
        return new ZVUIPGSLineGraph(static_cast<unsigned long>(row.GetID()), ZVRowRectangle(manager, row), form,
                                    static_cast<unsigned long>(row.GetFormIndex()), row.GetWidthBorderThickness(),
                                    row.GetHeightBorderThickness());
    });
}
