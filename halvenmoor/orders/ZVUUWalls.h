#pragma once
// Laying a wall between two points: the chain of pieces (position, height,
// heading, shape and joins to the neighbouring pieces), wall height levels
// and how the builders of a build-wall order share the new pieces.
//
// A run of up to four axis or diagonal steps is laid at a time, whichever
// keeps closer to the straight line between the points. Shapes: 0 an end
// or corner piece, 1 to 4 an axis step, 5 to 8 a diagonal step (+1 the
// ground falls ahead, +2 it rises ahead, +3 it rises on both sides; some
// slopes turn the piece round). Joins: two bits per neighbouring direction
// (1 level or one level down, 2 up, 3 two or more levels down), at bit 0
// for +y and then clockwise in steps of 2.

#include <cstdint>
#include <functional>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/U2DPolygon.h"

struct ZVWallPiece {
    float mX = 0, mY = 0, mZ = 0;
    float mHeading = 0;
    int32_t mKind = 0;
    uint32_t mJoins = 0;
};

// What the piece list asks of the map: the terrain height at a point and
// whether a wall may stand on a tile (the player's placement test).
struct ZVWallTerrain {
    std::function<float(float x, float y)> mHeight;
    std::function<bool(int32_t x, int32_t y)> mCanPlace;
    // Tiles on a side of the map; the end points are held inside it and the
    // list never grows past four widths.
    int32_t mMapWidth = 0;
};

// The terrain of the current map (heights of its mesh, every tile allowed).
ZVWallTerrain ZVUUGetMapWallTerrain();

// Drops, in place, the points of a wall line that have no tile on the
// current map and the corner point of each diagonal staircase step (a point
// between two points that touch each other diagonally), so that a line of
// tiles becomes the line of tiles a wall is laid on.
void ZVUUPruneWallLine(std::vector<U2DPoint<int32_t>>& points);

inline constexpr float kzvWallLevelBase = 0.408248f;
inline constexpr float kzvWallLevelStep = 0.288675f;
int32_t ZVUUWallLevelOfHeight(float z);
float ZVUUWallHeightOfLevel(int32_t level);
int32_t ZVUUGetWallLevel(const ZVWallTerrain& terrain, float x, float y);
float ZVUUSnapWallHeight(const ZVWallTerrain& terrain, float x, float y);

// The join toward the neighbour one step (dx, dy) away, ORed into the mask.
void ZVUUAddWallJoin(const ZVWallTerrain& terrain, ZVWallPiece& piece, int32_t dx, int32_t dy);
// Heading and shape of a piece on a step (dx, dy) from the levels behind
// and ahead.
void ZVUUSetWallPieceSlope(const ZVWallTerrain& terrain, ZVWallPiece& piece, int32_t dx, int32_t dy);

// The pieces from `from` to `to` (rounded to tiles), in order. Heights are
// wall levels for wall-piece classes, else the terrain. With `filter` the
// placement test decides joins and shapes; without it every tile counts as
// free.
void ZVUUComputeWallPieces(const GE3DPoint& from, const GE3DPoint& to, const ZVWallTerrain& terrain,
                           bool wallHeights, bool filter, std::vector<ZVWallPiece>& out);

// For n builders and m new pieces: the piece indexes each builder builds,
// in order. The first starts at the first piece, the last at the last
// piece, the others spread between; then each takes one more piece at a
// time (the first walking forward, the last back, the others around their
// start) until every piece has a builder.
std::vector<std::vector<uint32_t>> ZVUUShareWallPieces(uint32_t builders, uint32_t pieces);

class ZVComplexUnit;

// Whether a builder given new wall pieces drops what it does to start on
// them: when it has no work target, works on an unfinished building or is
// gathering. The others finish their work first.
bool ZVUUShouldRestartWallBuilder(const ZVComplexUnit& builder);
// Shares the new wall pieces among the builders (ZVUUShareWallPieces, the
// builders in group order): each builder's share goes into its build list,
// its first piece first; a builder that should restart stops its goals
// (the building it was on back in its list), goes idle and starts on its
// list. Pieces missing from the list are skipped.
void ZVUUDistributeWallBuilders(const std::vector<ZVComplexUnit*>& builders, const std::vector<ZVComplexUnit*>& walls);

class RTSPlayer;
class ZVComplexUnit;
class ZVUnitClass;

// What placing wall pieces asks of the player and the world. Without a
// hook: every cost is accepted, every tile of the map may be built on, and
// a new site joins nothing.
struct ZVWallPlacementServices {
    // The player accepts the cost of the wall class's technology.
    bool (*mCanPay)(RTSPlayer* player, const ZVUnitClass& wallClass) = nullptr;
    // The per-tile building test for the class (the placement flags given).
    bool (*mCanPlaceOnTile)(RTSPlayer* player, const ZVUnitClass& wallClass, int32_t x, int32_t y,
                            uint32_t placementFlags) = nullptr;
    // A new construction site: the fog-of-war images and the owner's wall
    // list take it.
    void (*mSiteCreated)(RTSPlayer* player, ZVComplexUnit& site) = nullptr;
};
ZVWallPlacementServices& ZVGetWallPlacementServices();

// Builds the wall from `first` to `second` for the player: a unit for each
// piece that may stand (paid for with `pay`), complete or, with `asSite`, a
// construction site at 1 hit point; the new units go to `out` in order. A
// piece that may not stand merges its joins into the player's living wall
// piece of the class already on its tile (never a gate).
void ZVUUPlaceWall(const GE3DPoint& first, const GE3DPoint& second, ZVUnitClass& wallClass, RTSPlayer* player,
                   bool pay, uint32_t placementFlags, bool recordStatistics, bool asSite,
                   std::vector<ZVComplexUnit*>& out);
