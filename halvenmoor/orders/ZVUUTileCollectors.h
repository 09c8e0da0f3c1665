#pragma once
// The unit utilities' tile collectors: the tiles on a ring, a line, a disc,
// a square, a fan or a footprint, in the order the lock-step callers rely on
// (several stop at the first tile that passes a test). They keep no state
// and draw no random numbers.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/U2DPolygon.h"

using ZVTilePoint = U2DPoint<int32_t>;
using ZVTileList = std::vector<ZVTilePoint>;

// top (largest y), left, right, bottom (smallest y), inclusive.
struct ZVTileRect {
    int32_t top = 0, left = 0, right = 0, bottom = 0;
    bool operator==(const ZVTileRect&) const = default;
};

// The tile of a world coordinate: its centre lies on the whole number.
ZVTilePoint ZVUUTileOfPoint(float x, float y);

// Clears the list, then the tiles at Chebyshev distance r: the top row left
// to right, the two sides row by row downward, the bottom row.
void ZVUUCollectTileRing(int32_t x, int32_t y, int32_t r, ZVTileList& list);
// Clears the list, then the tiles of the symmetric double-step line from
// (x0, y0) to (x1, y1); thin 0 adds the corner tiles that make it
// edge-connected.
void ZVUUCollectTilesOnLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ZVTileList& list, bool includeEnds,
                            bool thin);
// Appends the tiles whose centres lie in the circle (one tile for r <= 1).
void ZVUUCollectTilesInRadius(float cx, float cy, float radius, ZVTileList& list);
// Appends edge-connected lines from the centre to n + 1 points of an arc,
// then sorts the list and removes repeated tiles.
void ZVUUCollectTilesInFan(float cx, float cy, float radius, float startAngle, float endAngle, int32_t steps,
                           ZVTileList& list);
// Appends the square of half-size r around (x, y): 2r + 1 a side when
// inclusive, 2r otherwise.
void ZVUUCollectTilesInSquare(int32_t x, int32_t y, int32_t r, bool inclusive, ZVTileList& list);
// The footprint [x, x + size) x [y, y + size), x outer; clear empties first.
void ZVUUCollectSquareTiles(uint32_t size, int32_t x, int32_t y, bool clear, ZVTileList& list);
// Removes the tiles for which offMapOrEdge answers true, keeping the order.
void ZVUURemoveEdgeTiles(ZVTileList& list, const std::function<bool(const ZVTilePoint&)>& offMapOrEdge);
// Removes each tile equal to the one before it (the first is compared with
// `start`).
void ZVUURemoveRepeatedTiles(ZVTileList& list, ZVTilePoint start = ZVTilePoint(1000, 1000));
// The tile moved two tiles in a keypad direction 1 to 8; others leave it.
ZVTilePoint ZVUUOffsetByKeypadDirection(ZVTilePoint tile, int32_t direction);
void ZVUUDeflateRect(ZVTileRect& rect, int32_t n);
