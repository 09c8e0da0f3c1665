#pragma once
// The minimap's order markers: where the local player's selected units are
// sent next. On every slow beat the in-game form takes each selected unit's
// goal queues (a building's rally queues, a unit's own queued orders), picks
// at most eight points more than six tiles apart, depth by depth across the
// units, and hands them to the world minimap's marker list; the minimap
// control draws a small mark at each. Read under the world read lock; no
// simulation state changes.

#include <array>
#include <cstdint>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"

class ZVComplexUnit;
class ZVGroup;

// One unit's goals for the markers, depth by depth (the d-th goal from the
// back of each queue looked at, d = 1, 2, ...): as many queues as the
// class's rally-point mode; a building's queue 0 is not looked at, and a
// unit whose queue 0 holds fewer than two goals has none. Automatic
// waypoints are skipped; the depths stop at the first that adds nothing.
std::vector<ZVMarkerGoal> ZVMarkerGoalsOf(const ZVComplexUnit& unit);

// The marker points of a selection (none for null), in map tiles.
std::vector<GE2DPoint> ZVMiniMapMarkerPoints(const ZVGroup* selection);

// The marker list as the world minimap keeps it: the nearest tile (x, y)
// of each point, the list replaced.
void ZVStoreMiniMapMarkers(const std::vector<GE2DPoint>& points, std::vector<std::array<int32_t, 2>>& list);
