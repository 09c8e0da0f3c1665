#pragma once
// Route planners of the land attack sub-groups over the sub-sector graph.
//
// The route planner scales each step by the sub-group's 15 weights: entering
// terrain kind 4 by weight 0, the water kinds (2, 7 to 11) by weight 1, kind
// 3 by weight 5; crossing a gate adds 800 x weight 2, a wall 750 x weight 3
// (3750 x weight 3 for a wall of the planning player), and the target's
// enemy influence 1.85 x weight 4 per point. A weight of exactly 1.0 leaves
// its part unchanged.
//
// The wall avoider, used by the sub-group's short obstacle searches, charges
// 10 for a step along a row or column of sectors and 14 across, doubled into
// a wall and doubled again when a connection of the two joins a wall with a
// wall or with a kind the search may not cross.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIGraphPathGoalModifiers.h"

class ZVAIGPGModifierLandAttackSubGroupRoutePlanner : public ZVAIGPGModiferUseInfluenceCostsBase {
public:
    static constexpr std::uint32_t kGateCost = 800;
    static constexpr std::uint32_t kHostileWallCost = 750;
    static constexpr std::uint32_t kOwnWallCost = 3750;
    static constexpr float kInfluenceFactor = 1.85f;

    ZVAIGPGModifierLandAttackSubGroupRoutePlanner(std::int32_t player, std::int32_t targetPlayer,
                                                  std::uint16_t startRegion, std::uint16_t endRegion, bool restricted,
                                                  const float weights[kFactorCount]);

    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;
    bool IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) override
    {
        return PlannerEntryTest(to, from);
    }

    std::uint16_t GetStartRegion() const { return mStartRegion; }
    std::uint16_t GetEndRegion() const { return mEndRegion; }
    bool IsRestricted() const { return mRestricted != 0; }

    // 10 along a row or column of sectors (1 inside one sector), 14 across.
    static std::uint32_t StepCost(const ZVAIPathSubSector& from, const ZVAIPathSubSector& to);

protected:
    ~ZVAIGPGModifierLandAttackSubGroupRoutePlanner() override = default;

private:
    std::uint16_t mStartRegion = 0;
    std::uint16_t mEndRegion = 0;
    std::uint8_t mRestricted = 0;
};

class ZVAIGPGModifierLandWallAvoider : public ZVAIGPGModifierLandAttackSubGroupRoutePlanner {
public:
    ZVAIGPGModifierLandWallAvoider(std::int32_t player, std::int32_t targetPlayer, const float weights[kFactorCount])
        : ZVAIGPGModifierLandAttackSubGroupRoutePlanner(player, targetPlayer, 0, 0, false, weights)
    {
    }
    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;

protected:
    ~ZVAIGPGModifierLandWallAvoider() override = default;
};
