#pragma once
// Farms: sending a citizen to work (or build) a farm, and planting new farms
// on the free places around a farm-growing building.

#include <limits>
#include <vector>

class ZVComplexUnit;
class ZVPlayer;

// A citizen goes to the farm: to gather there when the farm is finished and
// whole, else to build or repair it. Without `queue` the goal replaces the
// citizen's goals and the citizen sets off at once; with it the goal waits
// behind the citizen's current orders. Nothing for a unit that is no
// citizen.
void ZVUUSendToFarm(ZVComplexUnit& farm, ZVComplexUnit& unit, bool queue);

// Plants new farms of the player's farm class, each paid for, on the free
// places of the eight farm places around the building (the building's own
// size apart, row by row from the top left), for as long as the player may
// build one, and at most `most` of them. Every farm planted is appended to
// `planted` when given; the number planted is returned.
int ZVUUReplantFarmsAround(ZVComplexUnit& building, ZVPlayer& player, std::vector<ZVComplexUnit*>* planted,
                           int most = std::numeric_limits<int>::max());
