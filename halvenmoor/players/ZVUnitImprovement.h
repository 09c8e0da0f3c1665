#pragma once
// Improvements given to one unit's class: an item the player bought (a
// counted item of its tech tree) goes into a free upgrade slot of the
// class it is aimed at, for that player only. The item's research event
// names its target: the unit set of the event's first effect (none or -1:
// any class).
//
// Simulation: these read only the unit, its owner and the tables.

#include <cstdint>

class ZVComplexUnit;
class ZVPlayer;
class ZVTechTree;

// The unit set whose classes may take the item (0: any class).
int32_t ZVImprovementUnitSet(const ZVTechTree* tree, int32_t itemId);

// Whether the unit may take an improvement of the unit set (0 any) now:
// it stands (hit points left), a building among them is finished, its
// class is in the set, and its owner's copy of the class has its first
// upgrade slot free.
bool ZVMayTakeImprovement(const ZVComplexUnit& unit, int32_t unitSet);

// Fills a slot of the player's copy of the unit's class with the item
// (kzvEmptyTechSlot: clears the slot asked for), as the class takes it (the
// slot asked for when both are taken; its pack and unpack counterpart
// alike), and tells each live unit of the player of those classes, in unit
// id order: it keeps its share of the new maximum hit points (a building
// still going up keeps its hit points), its sight on the owner's map
// follows a changed line of sight, and it shows the class-improved event.
void ZVSetImprovementSlot(ZVPlayer& player, ZVComplexUnit& unit, int32_t slot, int32_t itemId);

// The improvement order aimed at a unit of the player: when the player
// holds the item, the item is an improvement and the unit may take it, the
// item fills a slot of the owner's copy of the unit's class as
// ZVSetImprovementSlot does, and the player has one use of the item fewer.
// False, and nothing changed, otherwise.
bool ZVGiveUnitImprovement(ZVPlayer& player, ZVComplexUnit& unit, int32_t itemId, int32_t slot);
