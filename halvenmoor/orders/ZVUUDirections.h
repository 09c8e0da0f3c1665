#pragma once
// The eight direction codes between tiles and the small helpers over them:
// stepping a tile or a point by whole tiles, the code from one tile to
// another, turning a code along the ring, random turns and random whole
// numbers from a given generator, random accepted points, the rings of tiles
// around a rectangle and the thinning of tile paths.
//
// Codes (n tiles a step): 0 (-n, +n), 1 (-n, 0), 2 (-n, -n), 3 (0, -n),
// 4 (0, +n), 5 (+n, +n), 6 (+n, 0), 7 (+n, -n). With rising heading the
// ring runs 4, 0, 1, 2, 3, 7, 6, 5.

#include <cstdint>
#include <functional>
#include <vector>

#include "halvenmoor/orders/ZVUUTileCollectors.h"

class URandom;
class RTSPhysics;

void ZVUUStepTile(int32_t x, int32_t y, int32_t& outX, int32_t& outY, int32_t direction, int32_t n);
ZVTilePoint ZVUUStepTilePoint(const ZVTilePoint& tile, int32_t direction, int32_t n);
// Moves the point's tile and keeps its offset within the tile.
void ZVUUStepWorldPoint(float x, float y, float& outX, float& outY, int32_t direction, int32_t n);

// The code of the heading from tile a to tile b (4 for equal tiles).
int32_t ZVUUGetDirectionCode(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Turns a code by `steps` places along the ring: with rising heading when
// `rising`, else falling. A code outside 0..7 stays as it is.
int32_t ZVUURotateDirection(int32_t direction, int32_t steps, bool rising);
// A random turn of a code (two draws of the simulation's generator, always).
int32_t ZVUURandomizeDirection(RTSPhysics& physics, int32_t direction, int32_t spread);

// A whole number from low to high with the caller's generator: one draw,
// rounded as the simulation's own whole-number draw.
int32_t ZVUURandomIntegerBetween(int32_t low, int32_t high, URandom& generator);
// Up to `tries` random tiles of the rectangle (y first, then x) until the
// test accepts one; false and (0, 0) when none was accepted.
bool ZVUUFindRandomAcceptedPoint(const ZVTileRect& rect, ZVTilePoint& out, URandom& generator,
                                 const std::function<bool(const ZVTilePoint&)>& accept, int32_t tries);

// The ring around the rectangle x..x+w-1, y..y+h-1 without its corners: per
// row the left then the right tile, then per column the lower then the upper.
void ZVUUCollectTilesAroundRect(int32_t x, int32_t y, int32_t width, int32_t height, ZVTileList& list);
void ZVUUCollectTilesAroundSquare(int32_t x, int32_t y, int32_t size, ZVTileList& list);
// Whether two tiles are closed against each other by walls (the game's
// wall test; none when null: corners are then always open).
using ZVUUWallPairTest = std::function<bool(int32_t x1, int32_t y1, int32_t x2, int32_t y2)>;
// The ring with its four corners; a corner whose two edge neighbours on the
// ring are closed by walls is left out unless noWallCheck.
void ZVUUAppendTilesAroundRectWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t width, int32_t height,
                                          ZVTileList& list, bool append, const ZVUUWallPairTest& walls = {});
void ZVUUListTilesAroundRectWithCorners(bool noWallCheck, int32_t x, int32_t y, int32_t width, int32_t height,
                                        ZVTileList& list, const ZVUUWallPairTest& walls = {});

// Drops the points without a map tile, then thins the one diagonal (+1, +1)
// run the movement code relies on.
void ZVUUThinTilePath(ZVTileList& list, const std::function<bool(const ZVTilePoint&)>& hasTile);
// Appends 1, 2, 4, 128, 8, 16 and 512, in that order, when set in the mask.
void ZVUUListFlagBits(uint32_t mask, std::vector<uint32_t>& list);
