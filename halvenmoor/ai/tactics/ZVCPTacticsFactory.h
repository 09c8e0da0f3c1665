#pragma once
// The two factories of the tactics: the sub-group of a kind and the member
// (tactics object) of a unit. Kinds and behaviours whose classes are not in
// the game yet fall back: no sub-group of such a kind is made (unless a
// maker is installed for it), and a member of such a behaviour is the base
// member, as for behaviour 0.

#include <cstdint>
#include <functional>

class ZVComplexUnit;
class ZVComputerPlayer;
class ZVCPAttackGroup;
class ZVCPAttackSubGroup;
class ZVCPAttackSubGroupUnit;
class ZVUnitClass;

// The behaviour code of a unit class (0 for none), first rule that matches.
uint32_t GetTacticsType(const ZVUnitClass* unitClass);
// The member of the code's class for the sub-group, bound to the unit when
// one is given (traits drawn) or empty for a load.
ZVCPAttackSubGroupUnit* CreateTacticsObject(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, uint32_t code);
// The member for the unit: code 0 when asked or without a unit, else the
// class's code.
ZVCPAttackSubGroupUnit* CreateTacticsObjectFor(ZVComplexUnit* unit, ZVCPAttackSubGroup* subGroup, bool withoutType);

// A maker of the sub-groups of one kind (0 to 8).
using ZVCPSubGroupMaker = std::function<ZVCPAttackSubGroup*(ZVComputerPlayer* player, ZVCPAttackGroup* group,
                                                            int32_t kind)>;
// Installs (or, with an empty maker, removes) the maker of a kind; a kind
// outside 0 to 8 is ignored.
void ZVCPSetSubGroupMaker(int32_t kind, ZVCPSubGroupMaker maker);
// Whether a maker of the kind is installed.
bool ZVCPHasSubGroupMaker(int32_t kind);
// A new sub-group of the kind with one reference, or null: a kind outside 0
// to 8 or one without a maker.
ZVCPAttackSubGroup* ZVCPCreateSubGroup(ZVComputerPlayer* player, ZVCPAttackGroup* group, int32_t kind);
