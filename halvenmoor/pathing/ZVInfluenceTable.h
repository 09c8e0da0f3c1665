#pragma once
// For every cell of 9 x 9 tiles and every player, the summed influence of
// that player's units standing in the cell, and the total over all players.
// Units enter and leave it as they change cells; computer players and the
// route modifiers read where enemies are strong. Entries are indexed by the
// owner's player-table index; values never fall below 0.

#include <cstdint>
#include <utility>

#include "corvane/graphics/U2DPolygon.h"
#include "halvenmoor/world/RTSRegionTable.h"

class ZVComplexUnit;
class ZVUnitClass;

class ZVInfluenceTable : public RTSRegionTable<std::pair<unsigned long, long>> {
public:
    static constexpr int32_t kCellSize = 9;

    // A grid over a map of mapWidth tiles for playerCount players.
    ZVInfluenceTable(uint32_t mapWidth, uint32_t playerCount);

    // The unit's class's influence weight enters or leaves the cell of the
    // tile for its owner and for the total.
    void AddUnit(const ZVComplexUnit* unit, long tileX, long tileY);
    void RemoveUnit(const ZVComplexUnit* unit, long tileX, long tileY);
    // The same by owner and weight.
    void Add(uint32_t player, long weight, long tileX, long tileY);

    // 0 outside the grid.
    long GetInfluence(uint32_t player, long cellX, long cellY) const;
    long GetOthersInfluence(uint32_t player, long cellX, long cellY) const;
    // Over a rectangle of cells, edges inclusive. The others' sum starts
    // each coordinate at 0 when the edge is below 1.
    long SumInfluenceInRect(uint32_t player, const U2DRectangle<long>& cells) const;
    long SumOthersInfluenceInRect(uint32_t player, const U2DRectangle<long>& cells) const;
    // The entries of the players the given player counts as enemies (by its
    // stance table), player 0 only when asked for.
    long GetEnemyInfluence(uint32_t player, const U2DPoint<long>& cell, bool includePlayer0) const;
    long GetEnemyInfluenceInRect(uint32_t player, const U2DRectangle<long>& cells, bool includePlayer0) const;

    uint32_t GetTotalIndex() const { return mTotalIndex; }
    // Tells tables apart: every table made gets a new one (never 0).
    uint32_t GetSerial() const { return mSerial; }

    // Whether player a counts player b as an enemy (the world's player
    // table by default).
    using EnemyTest = bool (*)(uint32_t a, uint32_t b);
    void SetEnemyTest(EnemyTest test) { mEnemyTest = test; }

private:
    long Entry(uint32_t index, long cellX, long cellY) const;
    bool HasPlayer(uint32_t player) const;

    uint32_t mTotalIndex;
    uint32_t mSerial;
    EnemyTest mEnemyTest = nullptr;
};

// A unit listed on the map stands in the world's influence table with its
// class's weight, for its owner, at the tile it is listed at; entering again
// moves it (a new cell, owner or weight) or changes nothing. Leaving takes
// out exactly what it put in, and nothing when the table it stood in is gone.
void ZVEnterInfluence(ZVComplexUnit& unit, long tileX, long tileY);
void ZVLeaveInfluence(ZVComplexUnit& unit);

// The world's table while a map is set up, else null.
extern ZVInfluenceTable* gInfluenceTable;
