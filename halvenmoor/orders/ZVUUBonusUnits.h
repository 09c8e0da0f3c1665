#pragma once
// Replacement units and bonus units: the hit points a replacing unit takes
// over, and the random choice of bonus unit classes within a budget.

#include <cstdint>
#include <functional>
#include <vector>

class ZVComplexUnit;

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

class ZVPlayer;
class ZVUnitClass;

// What makes a class a bonus unit beyond its technology: the class record's
// bonus byte, its definition value and the flag-byte value 2. Installed with
// the class table; until then every mobile class (no building, without
// class flag 416) of a usable technology qualifies.
struct ZVBonusUnitServices {
    bool (*mIsBonusClass)(const ZVUnitClass& unitClass) = nullptr;
};
ZVBonusUnitServices& ZVGetBonusUnitServices();

// The player's candidates, in tech-tree node order: available nodes with
// their first flag set that the player may use, naming an existing class
// (each class once) that is a bonus class, with a price above 0 over
// resources 2 to 6 at factor 1.
std::vector<ZVBonusCandidate> ZVUUCollectBonusCandidates(ZVPlayer& player);
// Chooses bonus classes within the budget (draws from the simulation's
// generator), preloads their media for the player and appends the list to
// its queue, also when empty.
void ZVUUChooseBonusUnitClasses(ZVPlayer& player, int32_t budget);
// Spawns the player's oldest bonus list near the tile, each class at the
// first free place of up to three rings around it (corners searched only
// for a computer player), skipping a class without a place or, with the
// population flag, one the population has no room for; the list is dropped
// whatever was spawned. The units made, in list order.
std::vector<ZVComplexUnit*> ZVUUSpawnBonusUnitsNear(ZVPlayer& player, int32_t tileX, int32_t tileY,
                                                    bool populationLimit);
