#pragma once
// The two path modifiers of a computer player's wall planning: the route
// planner over the sub-sector graph that a wall route is searched with (a
// gate counts as open unless it is an enemy's or shut), and the tile pather
// that turns the route into tiles through forests (trees never block it,
// nor does terrain of class 10).

#include <cstdint>

#include "halvenmoor/pathing/ZVAIGraphPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"

class ZVAITerrainView;
class ZVAIPathSubSector;

class ZVAIGPGModifierComputerPlayerWallPlanner : public ZVAIGPGModiferUseInfluenceCostsBase {
public:
    ZVAIGPGModifierComputerPlayerWallPlanner(std::int32_t player, std::int32_t targetPlayer)
        : ZVAIGPGModiferUseInfluenceCostsBase(player, targetPlayer)
    {
    }
    // The sector step cost: 1 inside a sector, 10 to a sector in the same
    // column, 14 to one in another row and column, else 10.
    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;
    // The graph goal's entry test with the gate decided by IsGateOpenFor.
    bool IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) override;
    // Whether the player may pass the gate of the sub-sector: no gate, or a
    // destroyed one, is open; a gate of the player or of a player that is
    // not its enemy is open unless shut or locked; an enemy's gate is not.
    bool IsGateOpenFor(const ZVAIPathSubSector* subSector, std::int32_t player) const;
    // The map read (the path manager's by default).
    void SetTerrainView(const ZVAITerrainView* map) { mMap = map; }

protected:
    ~ZVAIGPGModifierComputerPlayerWallPlanner() override = default;

private:
    const ZVAITerrainView* Map() const;
    const ZVAITerrainView* mMap = nullptr;
};

class ZVAIGPGModifierComputerPlayerWallPather : public ZVAIBoundedPathGoalModifierBase {
public:
    ZVAIGPGModifierComputerPlayerWallPather(const ZVAITerrainView* map, const ZVAIContinentManager* analysis)
        : ZVAIBoundedPathGoalModifierBase(map, analysis)
    {
    }
    bool TestTile(std::uint32_t x, std::uint32_t y, int) override;
    std::uint32_t GetStepCost(std::uint32_t fx, std::uint32_t fy, std::uint32_t tx, std::uint32_t ty) override
    {
        return (fx != tx && fy != ty) ? 14 : 10;
    }

protected:
    ~ZVAIGPGModifierComputerPlayerWallPather() override = default;
};
