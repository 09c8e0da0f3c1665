/*
 * Splits a strategy's unit total into air, sea and land counts in proportion to its weights.
 */
#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"

#include "halvenmoor/ai/strategy/ZVCPIntelligence.h"
#include "halvenmoor/players/ZVPlayer.h"

void ZVCPCombatStrategy::DistributeUnitCounts(const ZVCPIntelligencePlayerFile& file)
{
    // With no observed player the limit is 0, which cancels every weight.
    const int32_t limit = file.mObservedPlayer != nullptr ? file.mObservedPlayer->GetPopulationLimit(false) : 0;
    DistributeUnitCounts(limit);
}

void ZVCPCombatStrategy::DistributeUnitCounts(int32_t populationLimit)
{
    // A share below one whole unit drops the weight: at limit 100, 0.005 gives 0.
    auto effective = [populationLimit](float w) {
        return w > 0.0f && int32_t(float(populationLimit) * w) >= 1 ? w : 0.0f;
    };
    const float air = effective(mAirWeight), sea = effective(mSeaWeight), land = effective(mLandWeight);
    const float sum = air + sea + land;
    int32_t rest = mUnitTotal;
    if (sum > 0.0f) {
        const float total = float(mUnitTotal);
        mAirCount = int32_t(air / sum * total);
        mSeaCount = int32_t(sea / sum * total);
        mLandCount = int32_t(land / sum * total);
        rest -= mAirCount + mSeaCount + mLandCount;
    }
    // Truncation leaves units over: 10 at equal weights gives 3 each, then land 4.
    if (rest > 0) mLandCount += rest;
}
