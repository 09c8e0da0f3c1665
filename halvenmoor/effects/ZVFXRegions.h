#pragma once
// The effect region table: the world's effect instances filed by map cell
// (square cells of a few tiles), so that a frame reads only the cells in
// view. Cells hold plain pointers; an instance keeps the cell it is in and
// moves itself when its tile leaves the cell. Changed and read only under
// the effect manager's lock.

#include <cstdint>

#include "halvenmoor/world/RTSRegionTable.h"

class RTSEffectInstance;

class ZVFXRegions : public RTSRegionTable<RTSEffectInstance*> {
public:
    ZVFXRegions(uint32_t tilesAcross, int32_t regionSize) : RTSRegionTable(tilesAcross, regionSize) {}
    ~ZVFXRegions() override;

    RTSRegion<RTSEffectInstance*>* GetRegionAt(int32_t column, int32_t row) const
    {
        return RTSRegionTable::GetRegionAt(U2DPoint<long>(column, row));
    }
    // The cell of a world position: tile floor(x + 0.5), then the tile
    // divided by the cell size, truncating toward zero.
    void GetCell(float x, float y, int32_t& column, int32_t& row) const;
    // Moves the instance from the cell it keeps to the one given.
    void Move(RTSEffectInstance* instance, int32_t& keptColumn, int32_t& keptRow, int32_t column, int32_t row);
    void Remove(RTSEffectInstance* instance, int32_t column, int32_t row);
};
