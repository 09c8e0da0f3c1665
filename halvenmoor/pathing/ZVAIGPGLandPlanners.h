#pragma once
// Route planners of the computer players' attack sub-groups over the
// sub-sector graph.
//
// The land route planner charges a step 10 along a row or column of
// sectors (also inside one) and 14 across, adds the wall and gate
// surcharges (750 and 800, scaled by factors 3 and 2) for entering or
// passing a wall or gate diagonally, the target player's influence (x 1.85 x
// factor 4), scales water, terrain-9 and forest by factors 1, 5 and 0, and
// makes continents other than the two it spares dear (x 50 next to the
// first, x 3 when tiny). It refuses own and friendly walls and landings on
// a land continent with no shore on the water left.
//
// The wall avoider, the land sub-groups' short obstacle search, keeps the
// land planner's entry test and charges 10 or 14, doubled into a wall and
// doubled again when a connection joins a wall with a wall or with a kind
// the search may not cross.
//
// The sea, helicopter and airplane planners charge 10 or 14 plus the
// target's influence (x factor 4) and enter what the graph goal allows,
// gates deciding for the planning player.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIGraphPathGoalModifiers.h"

class ZVAIGPGModifierLandAttackSubGroupRoutePlanner : public ZVAIGPGModiferUseInfluenceCostsBase {
public:
    static constexpr std::uint32_t kGateCost = 800;
    static constexpr std::uint32_t kWallCost = 750;
    static constexpr float kInfluenceFactor = 1.85f;

    // The continent rules spare continents a and b unless they are ignored.
    ZVAIGPGModifierLandAttackSubGroupRoutePlanner(std::int32_t player, std::int32_t targetPlayer,
                                                  std::uint16_t allowedContinentA, std::uint16_t allowedContinentB,
                                                  bool ignoreContinents, const float factors[kFactorCount]);

    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;
    bool IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) override;

    std::uint16_t GetAllowedContinentA() const { return mAllowedContinentA; }
    std::uint16_t GetAllowedContinentB() const { return mAllowedContinentB; }
    bool IgnoresContinents() const { return mIgnoreContinents != 0; }
    void SetWallsBlock(bool block) { mWallsBlock = block ? 1 : 0; }
    bool WallsBlock() const { return mWallsBlock != 0; }

    // 10 when the two sub-sectors' sectors share a column or a row, else 14.
    static std::uint32_t StraightOrDiagonal(const ZVAIPathSubSector& from, const ZVAIPathSubSector& to);
    // p rounded to single precision, to the nearest integer, and raised by
    // one when that is below p.
    static std::uint32_t CeilOf(double p);

protected:
    ~ZVAIGPGModifierLandAttackSubGroupRoutePlanner() override = default;

private:
    std::uint16_t mAllowedContinentA = 0;
    std::uint16_t mAllowedContinentB = 0;
    std::uint8_t mIgnoreContinents = 0;
    std::uint8_t mWallsBlock = 1;
};

class ZVAIGPGModifierLandWallAvoider : public ZVAIGPGModifierLandAttackSubGroupRoutePlanner {
public:
    ZVAIGPGModifierLandWallAvoider(std::int32_t player, std::int32_t targetPlayer, const float factors[kFactorCount])
        : ZVAIGPGModifierLandAttackSubGroupRoutePlanner(player, targetPlayer, 0, 0, false, factors)
    {
    }
    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;

protected:
    ~ZVAIGPGModifierLandWallAvoider() override = default;
};

// The sea, helicopter and airplane sub-groups' planner body.
class ZVAIGPGModifierInfluenceStepPlanner : public ZVAIGPGModiferUseInfluenceCostsBase {
public:
    ZVAIGPGModifierInfluenceStepPlanner(std::int32_t player, std::int32_t targetPlayer,
                                        const float factors[kFactorCount])
        : ZVAIGPGModiferUseInfluenceCostsBase(player, targetPlayer, factors)
    {
    }
    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;
    bool IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) override;

protected:
    ~ZVAIGPGModifierInfluenceStepPlanner() override = default;
};

class ZVAIGPGModifierSeaRoutePlanner : public ZVAIGPGModifierInfluenceStepPlanner {
public:
    using ZVAIGPGModifierInfluenceStepPlanner::ZVAIGPGModifierInfluenceStepPlanner;

protected:
    ~ZVAIGPGModifierSeaRoutePlanner() override = default;
};

class ZVAIGPGModifierHelicopterAttackSubGroupRoutePlanner : public ZVAIGPGModifierInfluenceStepPlanner {
public:
    using ZVAIGPGModifierInfluenceStepPlanner::ZVAIGPGModifierInfluenceStepPlanner;

protected:
    ~ZVAIGPGModifierHelicopterAttackSubGroupRoutePlanner() override = default;
};

class ZVAIGPGModifierAirplaneAttackSubGroupRoutePlanner : public ZVAIGPGModifierInfluenceStepPlanner {
public:
    using ZVAIGPGModifierInfluenceStepPlanner::ZVAIGPGModifierInfluenceStepPlanner;

protected:
    ~ZVAIGPGModifierAirplaneAttackSubGroupRoutePlanner() override = default;
};
