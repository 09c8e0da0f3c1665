#pragma once
// Points an attacker needs in the world.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"

class ZVComplexUnit;

// The point 0.9 of the unit's attack range from the target point toward the
// unit. A unit standing on the target point has no direction to stand off
// in: it keeps its own position.
void ZVUUGetAttackStandoffPoint(const ZVComplexUnit& unit, const GE3DPoint& target, GE3DPoint& out);
// The same from a target point for a given range.
GE3DPoint ZVUUStandoffPoint(const GE3DPoint& from, const GE3DPoint& target, float range);
// The stand-off point of the unit's current cast-calamity goal: 0.9 of the
// calamity's range from its target (the target unit's position, else the
// goal's point) toward the unit. False (out unchanged) without such a goal.
bool ZVUUGetCalamityStandoffPoint(const ZVComplexUnit& unit, GE3DPoint& out);

class ZVUnit;

// Whether the first wall on tile (x, y) that lets nobody through (an open
// gate does) rises above the height: the tile's ground height plus the
// wall's (1.0 with wallsOnly; otherwise 1.2 for walls and gates without a
// model, scaled by the share of hit points while unfinished). Without such
// a wall, wallsOnly answers false and otherwise the ground itself is
// compared. The wall found is returned either way (null for none).
bool ZVUUIsTileWallAbove(int32_t x, int32_t y, float height, ZVUnit*& wall, bool wallsOnly);
// Whether walls block the thin line between two tiles: a diagonal step is
// blocked only when both corner tiles are, any other step by its tile; the
// last step to the second tile tests only its corners. (x, y) is the last
// tile examined; both tiles must be on the map, else false at (0, 0).
bool ZVUUFindWallBetweenTiles(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ZVUnit*& wall, int32_t& x,
                              int32_t& y);
// Whether walls or high ground block the attacker's line of fire to the
// target (from its holder's tile when it sits in one). Never for a class
// of flag 33, neighbouring tiles (|dx| + |dy| < 2) or a target without hit
// points. The line runs at the attacker's height toward the target's; an
// attacker that aims at positions keeps its height and counts only walls.
bool ZVUUFindLineOfFireBlock(const ZVComplexUnit& attacker, const ZVComplexUnit& target, ZVUnit*& wall, int32_t& x,
                             int32_t& y, bool aimsAtPositions = false);

class GETransformation;

// The one road by which movement moves a unit: on the map the unit's own
// setter runs (it relinks the unit on its tile); a position off the map is
// stored unchanged and the unit put on the terrain's closest tile at the
// position's x and y with height -10000. The tile is returned either way.
// A position that is no number (or beyond any map) leaves the unit alone.
void ZVUUSetUnitTransformation(const GETransformation& transformation, ZVComplexUnit& unit, int32_t& tileX,
                               int32_t& tileY);

// The world point of tag entry n of a key on the unit's model for its
// current animation and frame, as the screen's models know it: the hook
// answers whether the unit has a model with data for its animation and,
// when it does, the tag point (the unit's position when the model lacks
// the key). Without the hook: false, with the unit's position.
struct ZVTagPointHooks {
    bool (*mTagPoint)(const ZVComplexUnit& unit, uint32_t key, uint32_t index, GE3DPoint& out) = nullptr;
};
ZVTagPointHooks& ZVGetTagPointHooks();
bool ZVUUGetTagPointWorldPosition(const ZVComplexUnit* unit, uint32_t key, uint32_t index, GE3DPoint& out);
// An unfinished building stands lower by the share of hit points it still
// lacks of its model's height (the class's model height at the unit's
// scale); a finished one, or one without a class, is left alone.
void ZVUUSinkUnfinishedBuilding(ZVComplexUnit& unit);
