/*
 * Divides the map into square cells of tiles and keeps in each a list of the units whose footprint
 * touches it, so a search looks at a few cells instead of all units. Adding and removing both turn
 * a position and side into a cell range through FootprintCells, so a unit must be removed with the
 * values it was added with. The grid does not follow movement: callers remove a unit before its
 * tile changes and add it afterwards.
 */
#include "halvenmoor/orders/ZVUnitGrid.h"

#include <algorithm>

#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/units/RTSUnitOrder.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Division that rounds toward minus infinity, so tile -1 lies in cell -1
// (off the grid) rather than in cell 0.
int32_t FloorDiv(int32_t value, int32_t by)
{
    // For value -17 and cell size 16 the quotient is -1 with a remainder, giving -2; -16 divides
    // evenly and stays -1.
    const int32_t q = value / by;
    return (value % by != 0 && (value < 0) != (by < 0)) ? q - 1 : q;
}

} // namespace

// Cell size is raised to at least 1 before it divides. Counts round up so a partial cell covers
// the edge: width 100 with size 16 gives 7 columns. All listed units are dropped.
void ZVUnitGrid::Reset(int32_t width, int32_t height, int32_t cellSize)
{
    mCellSize = std::max(cellSize, 1);
    mColumns = width > 0 ? (width + mCellSize - 1) / mCellSize : 0;
    mRows = height > 0 ? (height + mCellSize - 1) / mCellSize : 0;
    mCells.assign(size_t(mRows) * size_t(mColumns), {});
}

void ZVUnitGrid::Clear()
{
    for (ZVUnitList& cell : mCells) cell.clear();
}

const ZVUnitList* ZVUnitGrid::GetCell(int32_t row, int32_t column) const
{
    if (row < 0 || column < 0 || row >= mRows || column >= mColumns) return nullptr;
    return &mCells[size_t(row) * size_t(mColumns) + size_t(column)];
}

// Bottom is the smaller y and top the larger. An area wholly off the grid leaves last below first:
// columns for tiles -5 to -1 run from 0 to -1.
ZVUnitGridCells ZVUnitGrid::CellsOf(int32_t top, int32_t left, int32_t right, int32_t bottom) const
{
    ZVUnitGridCells cells;
    cells.firstRow = std::max(FloorDiv(bottom, mCellSize), 0);
    cells.lastRow = std::min(FloorDiv(top, mCellSize), mRows - 1);
    cells.firstColumn = std::max(FloorDiv(left, mCellSize), 0);
    cells.lastColumn = std::min(FloorDiv(right, mCellSize), mColumns - 1);
    return cells;
}

void ZVUnitGrid::CellOf(int32_t x, int32_t y, int32_t& row, int32_t& column) const
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp forbids. A grid
    // without cells yields 0, 0, for which GetCell returns null.
    row = std::clamp(FloorDiv(y, mCellSize), 0, std::max(mRows - 1, 0));
    column = std::clamp(FloorDiv(x, mCellSize), 0, std::max(mColumns - 1, 0));
}

void ZVUnitGrid::VisitCells(const ZVUnitGridCells& cells,
                            const std::function<void(int32_t, int32_t, const ZVUnitList&)>& visit) const
{
    if (cells.IsEmpty() || !visit) return;
    for (int32_t row = cells.firstRow; row <= cells.lastRow; ++row)
        for (int32_t column = cells.firstColumn; column <= cells.lastColumn; ++column)
            if (const ZVUnitList* cell = GetCell(row, column)) visit(row, column, *cell);
}

int32_t ZVUnitGrid::FootprintOf(const ZVComplexUnit& unit)
{
    const ZVUnitClass* c = unit.GetClass();
    return c != nullptr ? std::max(c->mTileSize, 1) : 1;
}

ZVUnitGridCells ZVUnitGrid::FootprintCells(int32_t x, int32_t y, int32_t side) const
{
    if (x == krtsNoTile || y == krtsNoTile || mRows == 0 || mColumns == 0) return {};
    side = std::max(side, 1);
    // The position is the lowest corner. Side 3 at x 15 covers tiles 15 to 17, hence columns 0 and
    // 1 at cell size 16.
    return CellsOf(y + side - 1, x, x + side - 1, y);
}

void ZVUnitGrid::AddUnitAt(ZVComplexUnit& unit, int32_t x, int32_t y, int32_t side)
{
    const ZVUnitGridCells cells = FootprintCells(x, y, side);
    if (cells.IsEmpty()) return;
    for (int32_t row = cells.firstRow; row <= cells.lastRow; ++row)
        for (int32_t column = cells.firstColumn; column <= cells.lastColumn; ++column) {
            ZVUnitList& cell = At(row, column);
            // The search keeps a unit at most once per cell, so adding it twice at one place
            // changes nothing.
            if (std::find(cell.begin(), cell.end(), &unit) == cell.end()) RTSInsertInIDOrder(cell, &unit);
        }
}

void ZVUnitGrid::RemoveUnitAt(ZVComplexUnit& unit, int32_t x, int32_t y, int32_t side)
{
    const ZVUnitGridCells cells = FootprintCells(x, y, side);
    if (cells.IsEmpty()) return;
    for (int32_t row = cells.firstRow; row <= cells.lastRow; ++row)
        for (int32_t column = cells.firstColumn; column <= cells.lastColumn; ++column)
            std::erase(At(row, column), &unit);
}

void ZVUnitGrid::AddUnit(ZVComplexUnit& unit) { AddUnitAt(unit, unit.GetTileX(), unit.GetTileY(), FootprintOf(unit)); }

void ZVUnitGrid::RemoveUnit(ZVComplexUnit& unit)
{
    RemoveUnitAt(unit, unit.GetTileX(), unit.GetTileY(), FootprintOf(unit));
}

// Needs no position, so it also works after the unit's tile or class has changed, at the cost of
// going through all cells.
void ZVUnitGrid::RemoveUnitEverywhere(ZVComplexUnit& unit)
{
    for (ZVUnitList& cell : mCells) std::erase(cell, &unit);
}

ZVUnitGrid& ZVGetUnitGrid()
{
    // The map is looked up on each call, so units added to the fallback grid are not in the map's
    // grid once a map is set.
    if (ZVMap* map = ZVGetUnitServices().mMap) return map->GetUnitGrid();
    static ZVUnitGrid grid;
    return grid;
}
