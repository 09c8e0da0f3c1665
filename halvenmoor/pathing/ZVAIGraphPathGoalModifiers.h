#pragma once
// Route planners of the sub-sector graph that weigh the influence table:
// the shared base (cost factors, planning and target player, the influence
// surcharge of a sub-sector) and the enemy avoidance a move order may ask
// for, which charges 350 for entering a sub-sector with enemy influence in
// the 3 x 3 cells around its centre.

#include <cstdint>

#include "halvenmoor/pathing/ZVAIAStarGraphGoals.h"

class ZVInfluenceTable;

class ZVAIGPGModiferUseInfluenceCostsBase : public ZVAIGraphPathGoalModifierBase {
public:
    static constexpr int kFactorCount = 15;

    // Factors all 0.
    ZVAIGPGModiferUseInfluenceCostsBase(std::int32_t player, std::int32_t targetPlayer);
    ZVAIGPGModiferUseInfluenceCostsBase(std::int32_t player, std::int32_t targetPlayer, const float factors[kFactorCount]);

    // 1 plus the influence in the cell of to's centre: the target player's
    // entry, or with enemies the planning player's enemies' (player 0
    // included). A cell outside the table, or no target player, reads 0.
    virtual std::uint32_t GetInfluenceCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to, bool enemies) const;
    // The influence table read (gInfluenceTable by default).
    void SetInfluenceTable(const ZVInfluenceTable* table) { mTable = table; }

    float GetFactor(int i) const { return i >= 0 && i < kFactorCount ? mCostFactors[i] : 0.0f; }
    std::int32_t GetPlayerNumber() const { return mPlayerNumber; }
    std::int32_t GetTargetPlayerNumber() const { return mTargetPlayerNumber; }
    // Whether it reads the game's own influence table.
    bool ReadsTheGamesTable() const { return mTable == nullptr; }

protected:
    const ZVInfluenceTable* Table() const;
    // The graph goal's own entry test; a gate the goal's kinds refuse stays
    // closed (gates are not told apart by owner here).
    bool PlannerEntryTest(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) const;

    float mCostFactors[kFactorCount] = {};
    std::int32_t mPlayerNumber;
    std::int32_t mTargetPlayerNumber;
    const ZVInfluenceTable* mTable = nullptr;
};

class ZVAIGPModifierEnemyAvoidance : public ZVAIGPGModiferUseInfluenceCostsBase {
public:
    static constexpr std::uint32_t kEnemySurcharge = 350;

    explicit ZVAIGPModifierEnemyAvoidance(std::int32_t player) : ZVAIGPGModiferUseInfluenceCostsBase(player, 0) {}
    std::uint32_t GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to) override;
    bool IsSubSectorAllowed(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) override
    {
        return PlannerEntryTest(to, from);
    }
};
