/*
 * Files effect instances under the cell of their position; Move relies on Remove and on the
 * caller's kept column and row to shift an instance from one cell to another.
 */
#include "halvenmoor/effects/ZVFXRegions.h"

#include <algorithm>
#include <cmath>

ZVFXRegions::~ZVFXRegions() = default;

void ZVFXRegions::GetCell(float x, float y, int32_t& column, int32_t& row) const
{
    // Positions far off the map fall in no cell.
    auto tile = [](float v) {
        // NaN and infinite input both end as tile -1000000000.
        const double t = std::floor(double(v) + 0.5);
        return std::isfinite(t) ? int64_t(std::clamp(t, -1.0e9, 1.0e9)) : int64_t(-1000000000);
    };
    const int64_t size = int64_t(GetRegionSize());
    column = int32_t(tile(x) / size);
    row = int32_t(tile(y) / size);
}

void ZVFXRegions::Move(RTSEffectInstance* instance, int32_t& keptColumn, int32_t& keptRow, int32_t column,
                       int32_t row)
{
    if (column == keptColumn && row == keptRow) return;
    Remove(instance, keptColumn, keptRow);
    keptColumn = column;
    keptRow = row;
    // With no such cell the instance is filed nowhere, and a later Remove with the kept pair
    // simply returns.
    if (auto* cell = GetRegionAt(column, row)) cell->push_back(instance);
}

void ZVFXRegions::Remove(RTSEffectInstance* instance, int32_t column, int32_t row)
{
    auto* cell = GetRegionAt(column, row);
    if (cell == nullptr) return;
    auto it = std::find(cell->begin(), cell->end(), instance);
    // The last pointer fills the gap, so the order within a cell is not kept.
    if (it == cell->end()) return;
    *it = cell->back();
    cell->pop_back();
}
