#pragma once
// Helpers of fighting units: whether an enemy is in sight, the enemies a
// unit sees, the point it flees to from them, and the part of a composite
// target it hits.

#include <vector>

class ZVComplexUnit;

// Whether a unit that may be targeted stands within the unit's line of
// sight (from the unit's tile to the other's nearest tile): a living (more
// than 1 hit point) unit of another player the owner is not at peace with
// (or any player's while the unit is forced to attack), not of nature
// (player 0), of a class the unit may target and seen by the owner. The
// world's list (in tile-x order) is walked out from the unit both ways in
// turn, a direction ending past L + 4 columns; the first match answers.
// False before the unit's next target-search time.
bool ZVUUIsEnemyInLineOfSight(const ZVComplexUnit& unit);

// The living units within the unit's line of sight of its position whose
// owner is another player the unit's owner is not at peace with (stance
// entry not 0), in tile order; the list is cleared first.
void ZVUUCollectEnemiesInSight(const ZVComplexUnit& unit, std::vector<ZVComplexUnit*>& out);

// Where the unit flees from the enemies it sees: through the widest gap
// between them (two or more), else a step away from the one; false without
// enemies or when the point has no tile.
bool ZVUUFindFleePoint(const ZVComplexUnit& unit, float& outX, float& outY);

// The part of a chain of attached parts nearest to the attacker (the last
// part first, up to the root; a later part only when strictly nearer), or
// null when no part has hit points. A looped chain is walked once.
ZVComplexUnit* ZVUUChooseTargetPart(const ZVComplexUnit& attacker, ZVComplexUnit& target);
