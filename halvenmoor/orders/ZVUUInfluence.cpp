/*
 * Converts a tile rectangle into a range of influence cells, clips it to the grid and asks the
 * table for the enemy sum there. The shorter overload does the same with the global table.
 */
#include "halvenmoor/orders/ZVUUInfluence.h"

#include <algorithm>
#include <climits>

#include "halvenmoor/pathing/ZVInfluenceTable.h"

int32_t ZVUUCountEnemyInfluenceInArea(uint32_t playerNumber, const ZVTargetArea& rect, const ZVInfluenceTable* table)
{
    if (table == nullptr) return 1;
    constexpr long kSize = ZVInfluenceTable::kCellSize;
    const long lastX = long(table->GetRegionsX()) - 1, lastY = long(table->GetRegionsY()) - 1;
    if (lastX < 0 || lastY < 0) return 0;
    // Division rounds towards zero, so tile -5 would fall into cell 0; negative tiles get -1
    // instead. With cells of 9, tiles 5 to 20 give cells 0 to 2.
    const auto cell = [](int32_t tile) { return tile < 0 ? -1L : long(tile) / kSize; };
    long left = cell(std::min(rect.mLeft, rect.mRight)), right = cell(std::max(rect.mLeft, rect.mRight));
    long low = cell(std::min(rect.mTop, rect.mBottom)), high = cell(std::max(rect.mTop, rect.mBottom));
    if (right < 0 || high < 0 || left > lastX || low > lastY) return 0;
    left = std::max(left, 0L);
    low = std::max(low, 0L);
    right = std::min(right, lastX);
    high = std::min(high, lastY);
    // The table's rectangle runs from its bottom (low y) to its top.
    const long sum = table->GetEnemyInfluenceInRect(playerNumber, U2DRectangle<long>(high, left, right, low), true);
    // Clamped because long can be wider than 32 bits.
    return int32_t(std::clamp<long>(sum, INT32_MIN, INT32_MAX));
}

int32_t ZVUUCountEnemyInfluenceInArea(uint32_t playerNumber, const ZVTargetArea& rect)
{
    return ZVUUCountEnemyInfluenceInArea(playerNumber, rect, gInfluenceTable);
}
