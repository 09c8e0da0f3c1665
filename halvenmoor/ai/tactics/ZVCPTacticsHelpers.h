#pragma once
// Small operations the unit tactics and the power analyzers share: the
// centre of a set of tile points, the units gathered in a tile rectangle and
// the order of a sub-group's enemy entries. They keep no state.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"

class ZVComplexUnit;
struct ZVCPASTargetUnit;

// The mean of the points (each coordinate summed in single precision as
// value / count, then truncated toward zero); with snap, when that centre is
// not one of the points, the point nearest to it (on equal distances the
// lowest index). (0, 0) for no point.
U2DPoint<long> ZVCPFindCentralPoint(const std::vector<U2DPoint<long>>& points, bool snap);

// Appends the units of the world's unit grid whose tile lies in the tile
// rectangle (a unit larger than one tile: whose square overlaps it) and that
// the filter accepts, each cell's units from the last; with
// removeDuplicates, a unit a larger unit's cells list more than once is kept
// once (the list then ordered by unit id). The list's length.
uint32_t ZVCPGatherUnitsInRectangle(const U2DRectangle<long>& rectangle, std::vector<ZVComplexUnit*>& out,
                                    const std::function<bool(const ZVComplexUnit&)>& filter, bool removeDuplicates);

// Enemy entries, most neighbours first, then farthest from the reference
// tile first (equal entries keep their order).
void ZVCPSortEnemyEntries(std::vector<ZVCPASTargetUnit>& entries, const U2DPoint<long>& reference);
