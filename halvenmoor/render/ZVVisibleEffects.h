#pragma once
// The map's effects that lie in view, collected once per frame for the
// effects layer: the previous frame's list is emptied, then every effect of
// every effects-table cell that the visible terrain touches updates itself
// and files itself into the list, when the local player may see it.

#include <cstdint>

class GETMVisibleRegion;
class ZVEffectsRenderList;
class ZVEffectsTable;

// Empties list (one release per filed effect), then refills it from the
// cells of table under the rows of region. An effect of visibility mode 0,
// or of mode 1 whose owner is localPlayer, runs Update(frameTime) and then
// AddToRenderList; on 0 the list takes a reference. Each cell is visited
// once however many rows map onto it; cells outside the table's grid are
// skipped.
void ZVCollectVisibleEffects(const GETMVisibleRegion& region, const ZVEffectsTable& table, int32_t localPlayer,
                             uint32_t frameTime, ZVEffectsRenderList& list);

// The frame's effects render list (the effects layer draws it).
ZVEffectsRenderList& ZVGetEffectsRenderList();
