#pragma once
// A small world of walking land units for the step trace, the walking tests
// and the benchmark: a square map of grass with an optional water strip
// (crossed by one ford), two land classes, two players and units that walk
// to the points they are ordered to through the ground model, the
// collision pass and the move goal.
//
// The scene stands in for the unit classes' move states and the path
// search: an order plans a tile path around water (breadth first, eight
// directions, no cut corners) and hands it to the unit as waypoints; each
// step every unit is updated in creation order, pops a reached waypoint and
// ends its move goal at the last one.
//
// The scene installs what it needs process-wide (terrain table, map, unit
// services, movement models) and clears it again when it goes: one scene at
// a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "halvenmoor/simulation/ZVPhysics.h"

class FSMemoryFile;
class RTSPlayer;
class ZVComplexUnit;
class ZVMap;
class ZVUnitClass;
class ZVUnitClassUpgrade;

// A unit class of the kind made from a plain record (no media, no
// technologies); the caller holds its reference.
ZVUnitClass* ZVMakeSceneUnitClass(int32_t id, int32_t kind, const char* name);

struct ZVWalkSceneOptions {
    uint32_t mMapSide = 64;   // tiles on a side of the walkable square
    uint32_t mUnitCount = 30; // units of the crossing orders (0: none)
    bool mWaterStrip = true;
};

class ZVWalkScene : public ZVPhysicsServices {
public:
    explicit ZVWalkScene(const ZVWalkSceneOptions& options);
    ~ZVWalkScene() override;
    ZVWalkScene(const ZVWalkScene&) = delete;
    ZVWalkScene& operator=(const ZVWalkScene&) = delete;

    // The walkable square runs from (GetOrigin(), GetOrigin()) over
    // GetSide() tiles; the water strip covers columns GetWaterColumn() and
    // the next, except the ford rows around the middle.
    int32_t GetOrigin() const { return mOrigin; }
    int32_t GetSide() const { return int32_t(mSide); }
    int32_t GetWaterColumn() const { return mWaterColumn; }
    ZVMap& GetMap() { return *mMap; }
    ZVUnitClass* GetClass(uint32_t index) const { return index < 2 ? mClasses[index] : nullptr; }
    RTSPlayer* GetPlayer(uint32_t index) const;

    // A unit of class 0 or 1 for player 0 or 1 at a point, linked on its
    // tile and in contact with its neighbours.
    ZVComplexUnit* AddUnit(uint32_t classIndex, uint32_t player, float x, float y, float yaw);
    // A forced move to the tile's centre: a move goal, a planned path as
    // waypoints, and path following. False (and no order) without a path.
    bool OrderMove(ZVComplexUnit& unit, int32_t tileX, int32_t tileY);
    // One unit's step: its movement model, then the waypoint and goal
    // bookkeeping of its move.
    void StepUnit(ZVComplexUnit& unit);
    // The crossing orders of the options: every unit to its mirror point on
    // the other side of the strip.
    void OrderCrossing();

    // Checks.
    const std::vector<ZVComplexUnit*>& GetUnits() const { return mUnits; }
    // Units whose last order is done and that stand on their target tile.
    uint32_t CountArrived() const;
    bool AnyOnWater() const;
    // The smallest distance between two units divided by their mean
    // collision radius (1.0: just touching; below: overlapping).
    float GetSmallestSeparation() const;
    // The same over pairs of units of different players only: under the
    // crossing orders, the two blocks that meet head-on. Units of one
    // player share lanes: a rider catches up with a foot soldier ahead of
    // it where a lane mixes the classes, and every rear rank walks through
    // the goals of its lane, where the front ranks stand. On one line the
    // pushes have no share across it and are far slower than a walk, so
    // those pairs overlap while they pass; the blocks, on lanes a tile
    // apart, do not.
    float GetSmallestSeparationBetweenPlayers() const;

    // The simulation's saved block, every unit's saved record (with its
    // class and owner) and what the scene keeps of the units' movement
    // between steps: pushes, contact order, orders. Load replaces the
    // scene's units; 9 for bytes that do not hold such a state.
    long SaveState(ZVPhysics& physics, FSMemoryFile& file);
    long LoadState(ZVPhysics& physics, FSMemoryFile& file);

    // The simulation's calls.
    void UpdateUnits(uint32_t nowMs) override;
    uint32_t GetUnitCount() const override { return uint32_t(mUnits.size()); }
    uint32_t GetWorldChecksum(uint32_t mask) const override;
    void DumpWorld(std::FILE* file, uint32_t mask) const override;

private:
    struct Order {
        int32_t mTileX = 0, mTileY = 0;
        bool mActive = false;
        bool mDone = false;
    };
    bool Walkable(const ZVComplexUnit& unit, int32_t x, int32_t y) const;
    bool PlanPath(const ZVComplexUnit& unit, int32_t toX, int32_t toY, std::vector<std::pair<int32_t, int32_t>>& out) const;
    void ReleaseUnits();
    float SmallestSeparation(bool betweenPlayersOnly) const;
    size_t IndexOf(const ZVComplexUnit& unit) const;

    uint32_t mSide;
    int32_t mOrigin = 0;
    int32_t mWaterColumn = -1;
    std::unique_ptr<ZVMap> mMap;
    ZVUnitClass* mClasses[2] = {nullptr, nullptr};
    std::unique_ptr<ZVUnitClassUpgrade> mUpgrades[2][2];
    std::vector<std::unique_ptr<RTSPlayer>> mPlayers;
    std::vector<ZVComplexUnit*> mUnits;
    std::vector<Order> mOrders;
    uint32_t mUnitCount;
};
