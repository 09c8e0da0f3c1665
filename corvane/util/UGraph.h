#pragma once
// The data behind the line graphs of the interface: labelled series of
// integer points, each kept in x order with its bounds, and graphs that can
// be added together series by series or pruned to one point per x.
#include <cstdint>
#include <vector>

#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/U2DPolygon.h"
#include "corvane/util/UWideString.h"

using UGraphPoint = U2DPoint<int32_t>;

// Sorts by x, then y.
class UUGraphSeriesDataPointSorter {
public:
    virtual ~UUGraphSeriesDataPointSorter() = default;
    bool operator()(const UGraphPoint& a, const UGraphPoint& b) const
    {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};

class UGraphSeries {
public:
    static constexpr int32_t kEmptyMin = 2147483647;
    static constexpr int32_t kEmptyMax = -2147483647 - 1;

    UGraphSeries();

    // A point whose x equals the last point's x replaces it.
    void AddDataPoint(const UGraphPoint& point, bool sort, bool recompute);
    // Leaves the bounds as they were.
    void RemoveDataPoint(uint32_t index);
    void ClearAllDataPoints();
    const UGraphPoint& GetDataPoint(uint32_t index) const { return mPoints[index]; }
    uint32_t GetDataPointCount() const { return static_cast<uint32_t>(mPoints.size()); }
    void RecomputeMinMaxValues();

    int32_t GetMinX() const { return mMinX; }
    int32_t GetMaxX() const { return mMaxX; }
    int32_t GetMinY() const { return mMinY; }
    int32_t GetMaxY() const { return mMaxY; }
    const GEColor& GetColor() const { return mColor; }
    void SetColor(const GEColor& color) { mColor = color; }
    bool GetIsEnabled() const { return mEnabled; }
    void SetIsEnabled(bool enabled) { mEnabled = enabled; }

    // The series read as a step function: false when it has no value at x.
    bool ValueAt(int32_t x, int32_t& y) const;

private:
    std::vector<UGraphPoint> mPoints;
    GEColor mColor{1.0f, 1.0f, 1.0f};
    int32_t mMinX = kEmptyMin;
    int32_t mMaxX = kEmptyMax;
    int32_t mMinY = kEmptyMin;
    int32_t mMaxY = kEmptyMax;
    bool mEnabled = true;
};

class UGraph {
public:
    UGraph();

    // Appends a copy and widens the bounds by it.
    void AddSeries(const UGraphSeries& series);
    // Leaves the bounds as they were.
    void RemoveSeries(uint32_t index);
    void ClearAllSeries();
    const UGraphSeries& GetSeries(uint32_t index) const { return mSeries[index]; }
    uint32_t GetSeriesCount() const { return static_cast<uint32_t>(mSeries.size()); }
    void SetIsSeriesEnabled(uint32_t index, bool enabled) { mSeries[index].SetIsEnabled(enabled); }

    const UWideString& GetTitle() const { return mTitle; }
    void SetTitle(const UWideString& text) { mTitle = text; }
    const UWideString& GetXLabel() const { return mXLabel; }
    void SetXLabel(const UWideString& text) { mXLabel = text; }
    const UWideString& GetYLabel() const { return mYLabel; }
    void SetYLabel(const UWideString& text) { mYLabel = text; }
    int32_t GetMinX() const { return mMinX; }
    int32_t GetMaxX() const { return mMaxX; }
    int32_t GetMinY() const { return mMinY; }
    int32_t GetMaxY() const { return mMaxY; }

    // Appends to `out` the sums of this graph's and the other's series, pair
    // by pair, as step functions over the x values of both.
    void CombineGraph(const UGraph& other, UGraph& out) const;
    // Keeps one point per x in every series, the one with the greatest y.
    void PruneGraph();

private:
    void RecomputeMinMaxValues();
    void Widen(const UGraphSeries& series);

    std::vector<UGraphSeries> mSeries;
    UWideString mTitle;
    UWideString mXLabel;
    UWideString mYLabel;
    int32_t mMinX = UGraphSeries::kEmptyMin;
    int32_t mMaxX = UGraphSeries::kEmptyMax;
    int32_t mMinY = UGraphSeries::kEmptyMin;
    int32_t mMaxY = UGraphSeries::kEmptyMax;
};
