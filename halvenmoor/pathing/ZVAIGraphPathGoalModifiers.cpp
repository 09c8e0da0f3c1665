/*
 * Turns the influence table into step costs for the sub-sector graph. A sub-sector is judged by
 * the table cell its centre falls in, read from a table set on the object or else from the game's
 * own. The base class hands its planners an amount to scale and add, while the enemy avoidance
 * only asks whether enemy influence is near and adds a flat charge.
 */
#include "halvenmoor/pathing/ZVAIGraphPathGoalModifiers.h"

#include <vector>

#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"

ZVAIGPGModiferUseInfluenceCostsBase::ZVAIGPGModiferUseInfluenceCostsBase(std::int32_t player, std::int32_t targetPlayer)
    : mPlayerNumber(player), mTargetPlayerNumber(targetPlayer)
{
}

ZVAIGPGModiferUseInfluenceCostsBase::ZVAIGPGModiferUseInfluenceCostsBase(std::int32_t player, std::int32_t targetPlayer,
                                                                         const float factors[kFactorCount])
    : mPlayerNumber(player), mTargetPlayerNumber(targetPlayer)
{
    // The array parameter is only a pointer, so the caller must supply all 15 values; they are
    // copied and the array is not needed afterwards.
    for (int i = 0; i < kFactorCount; ++i) mCostFactors[i] = factors[i];
}

const ZVInfluenceTable* ZVAIGPGModiferUseInfluenceCostsBase::Table() const
{
    return mTable != nullptr ? mTable : gInfluenceTable;
}

std::uint32_t ZVAIGPGModiferUseInfluenceCostsBase::GetInfluenceCost(const ZVAIPathSubSector*, const ZVAIPathSubSector* to,
                                                                    bool enemies) const
{
    const ZVInfluenceTable* t = Table();
    // With nothing to read the answer is 1, the same as for a cell without influence.
    if (t == nullptr || to == nullptr || mPlayerNumber < 0) return 1;
    const long cx = to->mCentre.x / ZVInfluenceTable::kCellSize, cy = to->mCentre.y / ZVInfluenceTable::kCellSize;
    long value = 0;
    if (enemies) {
        value = t->GetEnemyInfluence(static_cast<std::uint32_t>(mPlayerNumber), U2DPoint<long>(cx, cy), true);
    } else if (mTargetPlayerNumber >= 0) {
        value = t->GetInfluence(static_cast<std::uint32_t>(mTargetPlayerNumber), cx, cy);
    }
    // An influence of 40 gives 41.
    return 1 + static_cast<std::uint32_t>(value);
}

bool ZVAIGPGModiferUseInfluenceCostsBase::PlannerEntryTest(const ZVAIPathSubSector* to, const ZVAIPathSubSector* from) const
{
    // Without a goal, any sub-sector that exists may be entered.
    if (to == nullptr || mGoal == nullptr) return to != nullptr;
    return mGoal->CanEnterByKinds(to, from);
}

std::uint32_t ZVAIGPModifierEnemyAvoidance::GetEdgeCost(const ZVAIPathSubSector* from, const ZVAIPathSubSector* to)
{
    if (from == nullptr || to == nullptr) return 10;
    const ZVAIPathSector* a = from->mSector;
    const ZVAIPathSector* b = to->mSector;
    std::uint32_t c = 10;
    // Moving within one sector is nearly free here, where the land planners charge 10. Two
    // sub-sectors that both lack a sector also count as the same one.
    if (a == b) {
        c = 1;
    } else if (a != nullptr && b != nullptr && a->mXIndex != b->mXIndex && a->mYIndex != b->mYIndex) {
        c = 14;
    }
    const ZVInfluenceTable* t = Table();
    if (t != nullptr && mPlayerNumber >= 0) {
        const long cx = to->mCentre.x / ZVInfluenceTable::kCellSize, cy = to->mCentre.y / ZVInfluenceTable::kCellSize;
        // Cell (4,7) gives columns 3 to 5 and rows 6 to 8, the upper row being the larger y.
        const U2DRectangle<long> around(cy + 1, cx - 1, cx + 1, cy - 1);
        // The amount does not matter: an influence of 1 or of 100 makes a straight step 360 and a
        // step inside a sector 351.
        if (t->GetEnemyInfluenceInRect(static_cast<std::uint32_t>(mPlayerNumber), around, true) > 0) c += kEnemySurcharge;
    }
    return c < 1 ? 1 : c;
}
