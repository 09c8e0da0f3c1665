#pragma once
// What the map analysis reads of a map: its size, which tiles exist, their
// terrain types and heights, and which are edge tiles of the terrain mesh.
// The game map is seen through this view; tests make their own.

#include <cstddef>
#include <cstdint>
#include <vector>

class ZVComplexUnit;
class ZVUnitClass;

// Terrain types the analysis tells apart; every other type is land.
inline constexpr std::uint32_t kzvTerrainWater = 1;
inline constexpr std::uint32_t kzvTerrainRoad = 2;
inline constexpr std::uint32_t kzvTerrainNine = 9;
inline constexpr std::uint32_t kzvTerrainShallow = 10;

// Class flags the analysis and the searches read (class flag n is bit
// n mod 32 of the class's flag word n / 32): the footprint flag (value 4 of
// the first word: the unit covers its footprint's tiles and a standing one
// is kept clear of), the second footprint flag (value 16: footprints block
// only classes that agree on it) and the flag of buildings that ships pass
// through (value 0x1000 of the second word: such a building's area joins
// water connectivity).
inline constexpr std::uint32_t kzvClassFlagFootprint = 2;
inline constexpr std::uint32_t kzvClassFlagSecondFootprint = 4;
inline constexpr std::uint32_t kzvClassFlagShipPassable = 44;

// A placed area of the running scenario as the analysis reads it: its id,
// whether it lies on the map, and its sides in tiles.
struct ZVAIPlacedArea {
    std::uint32_t mID = 0;
    bool mPlaced = false;
    float mLeft = 0.0f;
    float mRight = 0.0f;
    float mBottom = 0.0f;
    float mTop = 0.0f;
};

class ZVAITerrainView {
public:
    virtual ~ZVAITerrainView() = default;
    // Tiles per side of the square map.
    virtual long GetWidth() const = 0;
    virtual bool HasTile(std::uint32_t x, std::uint32_t y) const = 0;
    virtual std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const = 0;
    virtual bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const = 0;
    virtual float GetTileHeight(std::uint32_t, std::uint32_t) const { return 0.0f; }
    virtual float GetTileSize() const { return 1.0f; }
    // The map's size value (the second creation dimension, even), which
    // chooses the path sector size.
    virtual long GetSizeValue() const { return GetWidth(); }
    // Whether the game is small enough (a map of size value below 76, fewer
    // than 5 players and a total unit limit below 1000) for the full
    // analysis to give back its continent id grid: the continent queries
    // then search the path sectors' continents instead.
    virtual bool IsSmallGame() const { return false; }
    // The running scenario's areas, appended; none by default.
    virtual void CollectPlacedAreas(std::vector<ZVAIPlacedArea>&) const {}

    // The unit searches' tile test without a unit: the tile exists, is no
    // edge tile and a land unit may cross its terrain.
    virtual bool IsTileOpen(std::uint32_t x, std::uint32_t y) const
    {
        if (!HasTile(x, y) || IsEdgeTile(x, y)) return false;
        const std::uint32_t t = GetTerrainType(x, y);
        return t != kzvTerrainWater && t != kzvTerrainNine;
    }

    // What the units on a tile mean to the analysis. Without units every
    // answer is "none".
    //
    // Forest kind of the tile: 0, or 1 to 3 by the first tree on it.
    virtual std::uint32_t GetForestKind(std::uint32_t, std::uint32_t) const { return 0; }
    // Trees (wood-resource units) standing on the tile.
    virtual std::uint32_t GetTreeCount(std::uint32_t, std::uint32_t) const { return 0; }
    // The unit that blocks the tile while the map is analysed: id, owner's
    // player number, whether it is a gate or a wall piece. False when none.
    struct BlockingUnit {
        std::int32_t mUnitID = -1;
        std::int32_t mOwner = 0;
        bool mGate = false;
        bool mWall = false;
    };
    virtual bool GetBlockingUnit(std::uint32_t, std::uint32_t, BlockingUnit&) const { return false; }
    // Whether a unit standing on the tile lets ships group through it (a
    // dock): alive, of a class with the ship-passable flag.
    bool HasShipPassableUnit(std::uint32_t x, std::uint32_t y) const;
    // Whether the tile's own unit list holds the unit (a unit wider than a
    // tile stands on all its tiles but is listed on its corner only). Views
    // without lists answer whether the unit stands there.
    virtual bool ListsUnitOnTile(std::uint32_t x, std::uint32_t y, const ZVComplexUnit& unit) const
    {
        return !ForEachUnitOnTile(x, y, [&unit](const ZVComplexUnit& u) { return &u != &unit; });
    }

    // The full units standing on the tile, by place in the tile's unit
    // list (units of other sorts are passed over); null past the last.
    // Without units every tile is empty.
    virtual ZVComplexUnit* GetUnitOnTile(std::uint32_t, std::uint32_t, std::size_t) const { return nullptr; }
    // The same units in the same order, handed to the visitor one after
    // another until it answers false (the walk's answer: false when it was
    // stopped). Views that keep lists walk them once.
    class UnitVisitor {
    public:
        virtual bool Visit(ZVComplexUnit& unit) = 0;

    protected:
        ~UnitVisitor() = default;
    };
    virtual bool VisitUnitsOnTile(std::uint32_t x, std::uint32_t y, UnitVisitor& visitor) const
    {
        for (std::size_t i = 0;; ++i) {
            ZVComplexUnit* unit = GetUnitOnTile(x, y, i);
            if (unit == nullptr) return true;
            if (!visitor.Visit(*unit)) return false;
        }
    }
    template <typename F>
    bool ForEachUnitOnTile(std::uint32_t x, std::uint32_t y, F&& visit) const
    {
        struct Adapter final : UnitVisitor {
            explicit Adapter(F& f) : mF(f) {}
            bool Visit(ZVComplexUnit& unit) override { return mF(unit); }
            F& mF;
        } adapter(visit);
        return VisitUnitsOnTile(x, y, adapter);
    }
    // Whether every unit standing on the tile lets the moving unit (null:
    // no unit in particular) pass; the moving unit never stops itself.
    bool UnitsLetPass(std::uint32_t x, std::uint32_t y, const ZVComplexUnit* mover) const;
};

// The analysis's reading of a class: whether its units stand in the way of
// movement (a solid class, or a gate), and the forest kind a tree of it
// gives its tile (0 for a class that is no tree: 3 for unit set 431, else
// 1 for unit set 430, else 2).
bool ZVAIClassBlocksMovement(const ZVUnitClass* unitClass);
std::uint32_t ZVAIGetClassForestKind(const ZVUnitClass* unitClass);
