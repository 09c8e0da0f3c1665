#include "halvenmoor/orders/ZVUUBonusUnits.h"

#include <algorithm>
#include <cmath>

int32_t ZVUUReplacementHitPoints(int32_t oldHitPoints, int32_t oldMaximum, int32_t newMaximum)
{
    if (oldHitPoints < 1 || oldMaximum <= 0) return newMaximum;
    const float ratio = float(oldHitPoints) / float(oldMaximum);
    const int32_t h = int32_t(std::floor(float(newMaximum) * ratio + 0.5f));
    return h <= 1 ? 1 : h;
}

std::vector<int32_t> ZVUUChooseBonusUnitIds(const std::vector<ZVBonusCandidate>& candidates, int32_t budget,
                                            const std::function<int32_t(int32_t low, int32_t high)>& draw)
{
    std::vector<int32_t> chosen;
    // Without candidates there is nothing to draw (an index of -1 would be
    // read), and the cheapest is the true minimum: a starting bound of
    // 10000 would let a budget above it with every price above it loop for
    // ever.
    if (candidates.empty() || budget <= 0 || !draw) return chosen;
    int32_t cheapest = candidates.front().mCost;
    for (const ZVBonusCandidate& c : candidates) cheapest = std::min(cheapest, c.mCost);
    if (cheapest <= 0) return chosen;
    const int32_t last = int32_t(candidates.size()) - 1;
    int64_t total = 0;
    for (uint32_t draws = 0; draws < 100000 && cheapest + total < budget; ++draws) {
        const int32_t i = std::clamp(draw(0, last), 0, last);
        const int32_t cost = candidates[size_t(i)].mCost;
        if (total + cost < budget) {
            chosen.push_back(candidates[size_t(i)].mClassId);
            total += cost;
        }
    }
    return chosen;
}
