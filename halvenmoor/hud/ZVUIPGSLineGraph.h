#pragma once
// The line graph of the post-game statistics screen: one graph per
// statistic, of which one is shown; values on one axis, game time on the
// other as hours, minutes and seconds.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "corvane/ui/UIGraph.h"
#include "corvane/util/UGraph.h"

inline constexpr uint32_t kzvStatisticGraphs = 31;
// A series keeps about this many points however long the game was.
inline constexpr size_t kzvStatisticSeriesPoints = 1000;

class ZVUIPGSLineGraph : public UILineGraph {
public:
    using UILineGraph::UILineGraph;

    // The value axis; the time axis (milliseconds of game time).
    void FormatYValues(float value, UWideString& out) override;
    void FormatXValues(float value, UWideString& out) override;

    // Samples are (value, time) pairs; the series points are (time, value),
    // every step-th sample, the later ones the mean of the step samples
    // before them. a, b, c: the series' colour.
    virtual void AddStatisticSeries(const std::vector<std::pair<int32_t, int32_t>>& samples, uint32_t statistic,
                                    float a, float b, float c);
    virtual const UGraph* GetStatisticGraph(uint32_t statistic) const;
    virtual void ShowStatistic(uint32_t statistic);
    virtual void SetStatisticGraph(const UGraph& graph, uint32_t statistic);
    uint32_t GetCurrentStatistic() const { return mCurrentStatistic; }

private:
    std::array<UGraph, kzvStatisticGraphs> mStatisticGraphs{};
    uint32_t mCurrentStatistic = 0;
};

// Enters control kind 1016.
void ZVEnterStatisticsGraphKind();
