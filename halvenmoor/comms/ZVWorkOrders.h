#pragma once
// The work orders of citizens: construction (buildings, walls, gates,
// repairs, gate locks and the production ordered in selected buildings)
// and gathering (resources, drop-offs, farms and the way back to work).
// Each family registers its message handlers once at start-up.

#include <cstdint>
#include <vector>

class ZVActiveGroup;
class ZVComplexUnit;
class ZVWorld;
struct ZVMessageCall;

void ZVRegisterConstructionOrderHandlers();
void ZVRegisterGatherOrderHandlers();

// A random member of the group answers the order: the draw happens on every
// machine; only the local machine lets it be heard.
void ZVAcknowledgeWorkOrder(ZVMessageCall& call, ZVActiveGroup& group);

// The free farms (nobody working them) of the building's owner around the
// building, at most one per ring of tiles outward from its footprint, the
// search ending at the first ring without one.
std::vector<ZVComplexUnit*> ZVFindFreeFarmsAround(const ZVWorld& world, const ZVComplexUnit& building);
// Sorts units complete first, then nearer to the tile first (ties keep
// their order).
void ZVSortCloserFirst(std::vector<ZVComplexUnit*>& units, int32_t tileX, int32_t tileY);
