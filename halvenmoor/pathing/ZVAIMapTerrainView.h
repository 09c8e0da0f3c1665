#pragma once
// The game map seen by the map analysis and the unit path goals: tiles from
// the map's tile table, terrain types and heights from the tiles, edge tiles
// from the terrain mesh, the tile size the map was made with.

#include <cstdint>

#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"

class ZVFootprintIndex;

// Visits every unit listed on the map's tile, simple or full (a tree of a
// random map is simple), until visit returns false: false then, else true
// (also without a map or off it).
template <typename F>
bool ZVAIVisitListedUnits(const RTSMap* map, long x, long y, F&& visit)
{
    if (map == nullptr || x < 0 || y < 0) return true;
    const RTSTile* tile = map->GetTileAt(static_cast<unsigned long>(x), static_cast<unsigned long>(y));
    if (tile == nullptr) return true;
    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
        if (auto* unit = dynamic_cast<ZVUnit*>(node->mUnit); unit != nullptr && !visit(*unit)) return false;
    return true;
}

class ZVAIMapTerrainView : public ZVAITerrainView {
public:
    // Movement kinds of the default tile test: land units cross every terrain
    // but water and terrain 9, water units only water and shallows.
    enum class Movement { kLand, kWater };

    explicit ZVAIMapTerrainView(const RTSMap& map, Movement movement = Movement::kLand);

    long GetWidth() const override { return static_cast<long>(mMap.GetWidth()); }
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return mMap.GetTileAt(x, y) != nullptr; }
    std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const override
    {
        const RTSTile* tile = mMap.GetTileAt(x, y);
        return tile == nullptr ? 0 : tile->GetTerrainKind();
    }
    bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const override
    {
        return mMap.GetTerrainMesh()->GetIsEdgeTile(static_cast<long>(x), static_cast<long>(y));
    }
    float GetTileHeight(std::uint32_t x, std::uint32_t y) const override
    {
        const RTSTile* tile = mMap.GetTileAt(x, y);
        return tile == nullptr ? 0.0f : tile->GetElevation();
    }
    float GetTileSize() const override { return mMap.GetHeightUnit(); }
    long GetSizeValue() const override { return static_cast<long>(mMap.GetSizeY()); }
    // The world's player count and total unit limit, for IsSmallGame (a
    // view never told counts as a large game).
    void SetGame(std::uint32_t playerCount, std::uint32_t totalUnitLimit)
    {
        mSmallGame = GetSizeValue() < 76 && playerCount < 5 && totalUnitLimit < 1000;
    }
    bool IsSmallGame() const override { return mSmallGame; }
    // The areas of the world's scenario manager, when there is one.
    void CollectPlacedAreas(std::vector<ZVAIPlacedArea>& areas) const override;

    // The unit goals' tile test without a unit: the tile exists, is no edge
    // tile and its terrain suits the movement kind.
    bool IsTileOpen(std::uint32_t x, std::uint32_t y) const override
    {
        const RTSTile* tile = mMap.GetTileAt(x, y);
        if (tile == nullptr || IsEdgeTile(x, y)) return false;
        const std::uint32_t terrain = tile->GetTerrainKind();
        if (mMovement == Movement::kWater) return terrain == kzvTerrainWater || terrain == kzvTerrainShallow;
        return terrain != kzvTerrainWater && terrain != kzvTerrainNine;
    }

    // A tile's own units, then those standing on it through their
    // footprints (the map's footprint index).
    ZVComplexUnit* GetUnitOnTile(std::uint32_t x, std::uint32_t y, std::size_t index) const override;
    bool VisitUnitsOnTile(std::uint32_t x, std::uint32_t y, UnitVisitor& visitor) const override;
    bool ListsUnitOnTile(std::uint32_t x, std::uint32_t y, const ZVComplexUnit& unit) const override;

    // What the units standing on the tiles mean to the analysis: the forest
    // kind by the tile's first tree, the trees with wood left, and the first
    // solid unit or gate that stands (alive, or a resource).
    std::uint32_t GetForestKind(std::uint32_t x, std::uint32_t y) const override;
    std::uint32_t GetTreeCount(std::uint32_t x, std::uint32_t y) const override;
    bool GetBlockingUnit(std::uint32_t x, std::uint32_t y, BlockingUnit& unit) const override;

private:
    const RTSMap& mMap;
    // The game map's footprint index; null for a map without one.
    const ZVFootprintIndex* mFootprints = nullptr;
    Movement mMovement;
    bool mSmallGame = false;
};
