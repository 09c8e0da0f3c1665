/*
 * Keeps a capped counter for each map tile in one flat byte array; lookups go through At, whose
 * null result turns an outside tile into a zero read or an ignored write.
 */
#include "halvenmoor/render/ZVEffectTileCounts.h"

#include <cstddef>

ZVEffectTileCounts gEffectTileCounts;

void ZVEffectTileCounts::Allocate(uint32_t tilesAcross)
{
    mTilesAcross = tilesAcross;
    mTiles.assign(size_t(tilesAcross) * tilesAcross * 2, 0);
}

void ZVEffectTileCounts::Free()
{
    mTiles.clear();
    mTiles.shrink_to_fit();
    mTilesAcross = 0;
}

uint8_t* ZVEffectTileCounts::At(int32_t x, int32_t y)
{
    if (uint32_t(x) >= mTilesAcross || uint32_t(y) >= mTilesAcross) return nullptr;
    // Row by row, two bytes a tile: with 64 across, tile (3, 2) starts at (2 * 64 + 3) * 2 = 262.
    return &mTiles[(size_t(uint32_t(y)) * mTilesAcross + uint32_t(x)) * 2];
}

uint8_t ZVEffectTileCounts::Get(int32_t x, int32_t y) const
{
    return const_cast<ZVEffectTileCounts*>(this)->At(x, y) != nullptr
               ? *const_cast<ZVEffectTileCounts*>(this)->At(x, y)
               : 0;
}

void ZVEffectTileCounts::Raise(int32_t x, int32_t y)
{
    if (uint8_t* count = At(x, y); count != nullptr && *count < 255) ++*count;
}

void ZVEffectTileCounts::Lower(int32_t x, int32_t y)
{
    if (uint8_t* count = At(x, y); count != nullptr && *count > 0) --*count;
}
