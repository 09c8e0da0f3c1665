#pragma once
// Improvements given to one unit's class: an item the player bought (a
// counted item of its tech tree) goes into a free upgrade slot of the
// class it is aimed at, for that player only. The item's research event
// names its target: the unit set of the event's first effect (none or -1:
// any class).
//
// Simulation: these read only the unit, its owner and the tables.

#include <cstddef>
#include <cstdint>

class ZVComplexUnit;
class ZVPlayer;
class ZVTechTree;
class ZVUnit;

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

// A scenario's medal for the player's copy of the class: its slot 0 is
// emptied and then, when given, takes the item. Through a unit of the class
// (null: the class alone) the class's pack and unpack counterpart changes
// alike. The classes' live units of the player are told once, as
// ZVSetImprovementSlot tells them.
void ZVSetMedal(ZVPlayer& player, int32_t classId, ZVUnit* through, int32_t itemId, bool give);

// How many purchases of the item the unit has queued or in the making.
size_t ZVCountItemInMaking(const ZVComplexUnit& unit, int32_t itemId);

// The building of the player that makes an improvement aimed at the target:
// the target itself when it is a finished production building of a class
// the item offers (one the item does not offer, a tower, never works it
// through), else the player's finished production building of such a class
// with the shortest queue (the lowest unit id among equals). Null when none.
ZVComplexUnit* ZVFindImprovementMaker(ZVPlayer& player, ZVComplexUnit& target, int32_t itemId);

// Buys an improvement aimed at the player's unit while the player does not
// hold the item: the item is queued, paid, at the building that makes it
// (ZVFindImprovementMaker), and, when the unit may take it now, the player
// keeps the aim, so that the charge this purchase's research brings goes to
// the unit's class (no other charge of the item does). A unit that may not take it is bought for only when it makes the
// item itself (the charge is then held). False, and nothing changed, when
// no building takes the item.
bool ZVBuyAimedImprovement(ZVPlayer& player, ZVComplexUnit& target, int32_t itemId, int32_t slot);

// The improvement order aimed at a unit of the player: when the player
// holds the item, the item is an improvement and the unit may take it, the
// item fills a slot of the owner's copy of the unit's class as
// ZVSetImprovementSlot does, and the player has one use of the item fewer.
// False, and nothing changed, otherwise.
bool ZVGiveUnitImprovement(ZVPlayer& player, ZVComplexUnit& unit, int32_t itemId, int32_t slot);
