#pragma once
// The explore goal (type 10): the unit walks to tiles it has not explored
// (or, for a computer player, does not see), ring by ring around itself,
// and when none are left to a random point of a continent it can reach.
// Tiles it could not enter are remembered so that they are tried once.
//
// Saved body (after the base part): bad-tile count u32, then that many
// tiles (2 x i32), the tile (2 x i32), no-unexplored-areas u8,
// no-non-visible-areas u8, search radius i32.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/orders/ZVUnitGoal.h"

class URandom;
class ZVAIArea;

class ZVUGExplore : public ZVUnitGoal {
public:
    using Tile = std::pair<int32_t, int32_t>;

    ZVUGExplore();
    explicit ZVUGExplore(bool commanded);

    ZVUnitGoal* Clone() const override { return new ZVUGExplore(*this); }
    bool IsSameAs(const ZVComplexUnit*, const ZVComplexUnit*, const ZVUnitGoal* other) const override;
    void GetTargetPoint(GE3DPoint& point) const override;
    void ReplaceUnit(ZVComplexUnit*, ZVComplexUnit*, bool) override {}
    bool CanStart(ZVComplexUnit* unit) override;
    uint32_t GetInitialState() const override { return kStateFindUnexploredArea; }
    // In state 11002 the next destination is looked for.
    void PerformState(ZVComplexUnit* unit) override;
    ConditionTest GetConditionTest(uint32_t code) const override;
    // The next tile to go to: the rings around the unit first (tiles its
    // player has not explored, or for a computer player does not see; tiles
    // it cannot enter become bad tiles), widening by 5 a call up to the
    // limit; then a random tile. True when a destination was chosen.
    bool FindUnexploredArea(ZVComplexUnit* unit);
    static constexpr uint32_t kStateFindUnexploredArea = 11002;
    static constexpr int32_t kSearchLimit = 30;
    bool HasNoUnexploredAreas() const { return mNoUnexploredAreas != 0; }
    bool HasNoNonVisibleAreas() const { return mNoNonVisibleAreas != 0; }
    uint32_t GetChecksum() const override;
    long VisitFields(ZVArchive& a, uint32_t major, uint32_t minor) override;

    // A random point of one of the candidate areas (index drawn from 0 to
    // count - 1); without candidates a random tile of a map `mapWidth`
    // tiles wide.
    static Tile PickRandomArea(const std::vector<const ZVAIArea*>& candidates, URandom& random, int32_t mapWidth);

    // The next rings of the search around the start: the radius grows by 5
    // and is held so that sight plus radius stay within the limit; rings
    // [first, end) follow, from sight - 5 + radius. The sight is the unit's
    // line of sight rounded half up.
    static void NextSearchRings(int32_t sight, int32_t limit, int32_t& radius, int32_t& first, int32_t& end);
    int32_t GetSearchRadius() const { return mSearchRadius; }

    void AddBadTile(const Tile& tile) { mBadTiles.insert(tile); }
    bool IsBadTile(const Tile& tile) const { return mBadTiles.count(tile) != 0; }
    const std::set<Tile>& GetBadTiles() const { return mBadTiles; }
    void SetTile(const Tile& tile) { mTile = tile; }
    const Tile& GetTile() const { return mTile; }

    static ZVUnitGoal* MakeDefault() { return new ZVUGExplore(); }
    static void Register();

private:
    std::set<Tile> mBadTiles;
    Tile mTile{0, 0};
    uint8_t mNoUnexploredAreas = 0;
    uint8_t mNoNonVisibleAreas = 0;
    int32_t mSearchRadius = 0;
};
