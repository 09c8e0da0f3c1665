/*
 * Turns the visible terrain rows into a set of effects-table cells and files the effects found
 * there into the render list. A first pass divides tile coordinates by the region size and merges
 * the rows into one column span per region row. A second pass clips those spans to the grid and
 * walks their cells, and an effect is updated before it is offered to the list.
 */
#include "halvenmoor/render/ZVVisibleEffects.h"

#include <algorithm>
#include <map>
#include <utility>

#include "corvane/graphics/GETMVisibleRegion.h"
#include "halvenmoor/effects/ZVEffect.h"
#include "halvenmoor/world/ZVMap.h"

void ZVCollectVisibleEffects(const GETMVisibleRegion& region, const ZVEffectsTable& table, int32_t localPlayer,
                             uint32_t frameTime, ZVEffectsRenderList& list)
{
    list.Clear();

    // Merge the rows first so that a cell under several tile rows is
    // visited once.
    const int32_t size = table.GetRegionSize();
    std::map<int32_t, std::pair<int32_t, int32_t>> columns; // region row -> first, last column
    for (const GETMVisibleRow& row : region.mRows) {
        if (!row.HasTiles() || row.mFirstX > row.mLastX) continue;
        const int32_t regionRow = row.mY / size;
        const int32_t first = row.mFirstX / size;
        const int32_t last = row.mLastX / size;
        // With a region size of 8, tile row 17 over columns 3 to 20 gives region row 2, columns 0
        // to 2; tile row 18 over 10 to 30 then widens that span to 0 to 3.
        auto [it, inserted] = columns.try_emplace(regionRow, first, last);
        if (!inserted) {
            it->second.first = std::min(it->second.first, first);
            it->second.second = std::max(it->second.second, last);
        }
    }

    for (const auto& [regionRow, range] : columns) {
        if (regionRow < 0 || uint32_t(regionRow) >= table.GetRegionsY()) continue;
        const int32_t first = std::max(range.first, 0);
        // The 64-bit subtraction turns a grid of zero columns into a last column of -1, so the
        // loop below does not run.
        const int32_t last = std::min<int64_t>(range.second, int64_t(table.GetRegionsX()) - 1);
        for (int32_t column = first; column <= last; ++column) {
            const RTSRegion<ZVEffect*>* cell = table.GetRegionAt(U2DPoint<long>(column, regionRow));
            if (cell == nullptr) continue;
            for (ZVEffect* effect : *cell) {
                if (effect == nullptr) continue;
                const uint32_t mode = effect->GetVisibilityMode();
                const bool visible = mode == ZVEffect::kVisibleToAll ||
                                     (mode == ZVEffect::kVisibleToOwner && effect->GetOwner() == localPlayer);
                if (!visible) continue;
                effect->Update(frameTime);
                if (effect->AddToRenderList(list) == 0) effect->Reference();
            }
        }
    }
}
