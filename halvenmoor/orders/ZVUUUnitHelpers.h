#pragma once
// Small unit utilities shared by the classes, goals, messages and players.

#include <cstdint>
#include <functional>

class URandom;
class ZVComplexUnit;
class ZVUnit;
class ZVPlayer;

// The base angle turned by a share of a full turn between low and high per
// cent, in [-pi, pi]. Draws one number from the generator unless low equals
// high.
float ZVUURandomAngle(float base, float lowPercent, float highPercent, URandom& generator);
// The same with the number drawn by `draw` (a number in [0, 1)).
float ZVUURandomAngle(float base, float lowPercent, float highPercent, const std::function<double()>& draw);
// The unit a player's view follows: its selected object, else the first
// member of its selection; all bits set when there is none.
uint32_t ZVUUGetFollowedUnitID(const ZVPlayer& player);
// Whether a finished mining building (kind 24) stands on the unit's tile.
bool ZVUUIsOnMiningBuilding(const ZVUnit& unit);
