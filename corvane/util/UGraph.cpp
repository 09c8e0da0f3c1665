/*
 * Stores line-graph points and derives new graphs from them by summing or pruning. Each series
 * caches the bounds of its points, and a graph caches the union of its series' bounds, taken from
 * those caches and not from the points. Combining reads series as step functions, which relies on
 * points in x order and current series bounds, so both derived graphs are built with sorting and
 * recomputing switched on.
 */
#include "corvane/util/UGraph.h"

#include <algorithm>
#include <set>

UGraphSeries::UGraphSeries() = default;

// Only the last point is compared, before sorting: with x values 1 and 3 stored, adding another x
// of 1 keeps both, while adding x of 3 replaces the old 3.
void UGraphSeries::AddDataPoint(const UGraphPoint& point, bool sort, bool recompute)
{
    if (!mPoints.empty() && mPoints.back().x == point.x) mPoints.pop_back();
    mPoints.push_back(point);
    if (sort) std::stable_sort(mPoints.begin(), mPoints.end(), UUGraphSeriesDataPointSorter());
    if (recompute) RecomputeMinMaxValues();
}

void UGraphSeries::RemoveDataPoint(uint32_t index)
{
    if (index < mPoints.size()) mPoints.erase(mPoints.begin() + index);
}

void UGraphSeries::ClearAllDataPoints()
{
    mPoints.clear();
    mMinX = mMinY = kEmptyMin;
    mMaxX = mMaxY = kEmptyMax;
}

void UGraphSeries::RecomputeMinMaxValues()
{
    mMinX = mMinY = kEmptyMin;
    mMaxX = mMaxY = kEmptyMax;
    for (const UGraphPoint& p : mPoints) {
        mMinX = std::min(mMinX, p.x);
        mMaxX = std::max(mMaxX, p.x);
        mMinY = std::min(mMinY, p.y);
        mMaxY = std::max(mMaxY, p.y);
    }
}

// The value holds from one point to the next: with (10, 3) and (20, 7), x = 15 gives 3, x = 25
// gives 7 and x = 5 gives false with y untouched. Among equal x the last stored point wins.
bool UGraphSeries::ValueAt(int32_t x, int32_t& y) const
{
    if (mPoints.empty() || x < mMinX) return false;
    bool found = false;
    for (const UGraphPoint& p : mPoints) {
        if (p.x > x) break;
        y = p.y;
        found = true;
    }
    return found;
}

UGraph::UGraph() = default;

// An empty series changes nothing, since its minimum is the largest integer and its maximum the
// smallest.
void UGraph::Widen(const UGraphSeries& s)
{
    mMinX = std::min(mMinX, s.GetMinX());
    mMaxX = std::max(mMaxX, s.GetMaxX());
    mMinY = std::min(mMinY, s.GetMinY());
    mMaxY = std::max(mMaxY, s.GetMaxY());
}

void UGraph::AddSeries(const UGraphSeries& series)
{
    mSeries.push_back(series);
    Widen(series);
}

void UGraph::RemoveSeries(uint32_t index)
{
    if (index < mSeries.size()) mSeries.erase(mSeries.begin() + index);
}

void UGraph::ClearAllSeries()
{
    mSeries.clear();
    mMinX = mMinY = UGraphSeries::kEmptyMin;
    mMaxX = mMaxY = UGraphSeries::kEmptyMax;
}

void UGraph::RecomputeMinMaxValues()
{
    mMinX = mMinY = UGraphSeries::kEmptyMin;
    mMaxX = mMaxY = UGraphSeries::kEmptyMax;
    for (const UGraphSeries& s : mSeries) Widen(s);
}

// Points (1, 10), (3, 20) plus (2, 5) give (1, 10), (2, 15), (3, 25): a series counts as 0 before
// its first point. Series without a partner are left out, and the sums keep the default colour.
void UGraph::CombineGraph(const UGraph& other, UGraph& out) const
{
    const size_t n = std::min(mSeries.size(), other.mSeries.size());
    for (size_t i = 0; i < n; ++i) {
        const UGraphSeries& a = mSeries[i];
        const UGraphSeries& b = other.mSeries[i];
        std::set<int32_t> xs;
        for (uint32_t k = 0; k < a.GetDataPointCount(); ++k) xs.insert(a.GetDataPoint(k).x);
        for (uint32_t k = 0; k < b.GetDataPointCount(); ++k) xs.insert(b.GetDataPoint(k).x);
        UGraphSeries result;
        for (int32_t x : xs) {
            int32_t ya = 0, yb = 0;
            if (!a.ValueAt(x, ya)) ya = 0;
            if (!b.ValueAt(x, yb)) yb = 0;
            // Sums wrap as 32-bit integers rather than overflowing.
            const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(ya) + static_cast<uint32_t>(yb));
            result.AddDataPoint(UGraphPoint(x, y), true, true);
        }
        out.AddSeries(result);
    }
    out.RecomputeMinMaxValues();
}

void UGraph::PruneGraph()
{
    UGraph pruned;
    pruned.mTitle = mTitle;
    pruned.mXLabel = mXLabel;
    pruned.mYLabel = mYLabel;
    for (const UGraphSeries& s : mSeries) {
        UGraphSeries copy;
        copy.SetColor(s.GetColor());
        copy.SetIsEnabled(s.GetIsEnabled());
        std::set<int32_t> seen;
        for (uint32_t k = 0; k < s.GetDataPointCount(); ++k) {
            const int32_t x = s.GetDataPoint(k).x;
            // Later points of an x already handled are skipped; the scan below has compared them.
            if (!seen.insert(x).second) continue;
            UGraphPoint best = s.GetDataPoint(k);
            for (uint32_t j = k + 1; j < s.GetDataPointCount(); ++j)
                if (s.GetDataPoint(j).x == x && s.GetDataPoint(j).y > best.y) best = s.GetDataPoint(j);
            copy.AddDataPoint(best, true, true);
        }
        pruned.AddSeries(copy);
    }
    *this = pruned;
    RecomputeMinMaxValues();
}
