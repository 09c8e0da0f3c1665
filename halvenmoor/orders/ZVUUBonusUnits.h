#pragma once
// Replacement units and bonus units: the hit points a replacing unit takes
// over, and the random choice of bonus unit classes within a budget.

#include <cstdint>
#include <functional>
#include <vector>

// The replacing unit keeps the old one's share of its maximum, rounded half
// up and at least 1; a dead unit's replacement starts at its full maximum.
int32_t ZVUUReplacementHitPoints(int32_t oldHitPoints, int32_t oldMaximum, int32_t newMaximum);

struct ZVBonusCandidate {
    int32_t mClassId = 0;
    int32_t mCost = 0; // the technology's price over resources 2 to 6
};

// Class ids drawn from the candidates (in their order, drawing index
// draw(0, n - 1) from the simulation's generator) while the cheapest still
// fits: a class is taken when the total stays below the budget; a draw that
// does not fit is drawn again and a class may come several times. No
// candidates (or a budget of 0) choose nothing. The draws are bounded, the
// same on every machine.
std::vector<int32_t> ZVUUChooseBonusUnitIds(const std::vector<ZVBonusCandidate>& candidates, int32_t budget,
                                            const std::function<int32_t(int32_t low, int32_t high)>& draw);
