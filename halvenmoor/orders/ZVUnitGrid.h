#pragma once
// The world's coarse index of full units: rows x columns of cells, each a
// square of `cell size` tiles a side holding the units whose footprint meets
// it. Row r covers tile rows r * size .. r * size + size - 1, column c tile
// columns likewise. A tile rectangle becomes a cell rectangle by dividing
// each edge by the cell size; every walk clamps that rectangle to the grid,
// so a rectangle partly or wholly off the grid reads only the cells that
// exist.
//
// The grid holds plain pointers: the unit classes enter a unit when it comes
// onto the map or into another region (ZVUnitClass::AddToRegionTable) and
// take it out again before it moves to another region or leaves the map
// (ZVUnitClass::RemoveFromRegionTable). Cells keep their units in rising id
// order, whatever the order of entry, so a loaded game walks them as the
// unbroken one does.

#include <cstdint>
#include <functional>
#include <vector>

class ZVComplexUnit;

using ZVUnitList = std::vector<ZVComplexUnit*>;

// A cell rectangle, inclusive on every edge.
struct ZVUnitGridCells {
    int32_t firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
    bool IsEmpty() const { return firstRow > lastRow || firstColumn > lastColumn; }
};

class ZVUnitGrid {
public:
    // An empty grid for a map of width x height tiles (cell size at least 1).
    void Reset(int32_t width, int32_t height, int32_t cellSize);
    void Clear();

    int32_t GetCellSize() const { return mCellSize; }
    int32_t GetRows() const { return mRows; }
    int32_t GetColumns() const { return mColumns; }
    // The cell's units; null when (row, column) is not a cell of the grid.
    const ZVUnitList* GetCell(int32_t row, int32_t column) const;

    // The cells of the tile rectangle (left <= x <= right, bottom <= y <=
    // top), clamped to the grid; empty when none of it lies on the grid.
    ZVUnitGridCells CellsOf(int32_t top, int32_t left, int32_t right, int32_t bottom) const;
    // The cell holding a tile (clamped to the grid).
    void CellOf(int32_t x, int32_t y, int32_t& row, int32_t& column) const;
    // Hands every cell of the rectangle to the visitor, rows outer.
    void VisitCells(const ZVUnitGridCells& cells,
                    const std::function<void(int32_t row, int32_t column, const ZVUnitList& units)>& visit) const;

    // Enters the unit into every cell its footprint (its tile, L tiles a
    // side) meets, once each; a unit off the map enters nothing.
    void AddUnit(ZVComplexUnit& unit);
    // Takes the unit out of every cell of its footprint, wherever it stands
    // in the cell's list.
    void RemoveUnit(ZVComplexUnit& unit);
    // The same for the footprint of `side` tiles from tile (x, y), wherever
    // the unit stands now.
    void AddUnitAt(ZVComplexUnit& unit, int32_t x, int32_t y, int32_t side);
    void RemoveUnitAt(ZVComplexUnit& unit, int32_t x, int32_t y, int32_t side);
    // Takes the unit out of every cell (when its tile changed since it was
    // entered).
    void RemoveUnitEverywhere(ZVComplexUnit& unit);

    // The footprint side a unit's class gives (1 without a class).
    static int32_t FootprintOf(const ZVComplexUnit& unit);

private:
    ZVUnitGridCells FootprintCells(int32_t x, int32_t y, int32_t side) const;
    ZVUnitList& At(int32_t row, int32_t column) { return mCells[size_t(row) * size_t(mColumns) + size_t(column)]; }

    int32_t mCellSize = 1, mRows = 0, mColumns = 0;
    std::vector<ZVUnitList> mCells;
};

// The world's one grid: the grid of the map the units stand on (the unit
// services' map), or a grid of its own while there is no map.
ZVUnitGrid& ZVGetUnitGrid();
