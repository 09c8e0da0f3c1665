#pragma once
// The order bindings of a running game: what the unit orders' targeting and
// placement tests read of the players and the tables (the diplomatic stance
// table, the unit sets, the weapon-to-hit table, the placed class and the
// players' own unit lists), the garrison upgrade rules (the class a full
// garrison turns its building into, from the technology tables, and the
// world table's epochs to wait for it), and the farm replanting a new
// farm-growing building asks for. Every machine runs the step that asks;
// only the machine that gives the owner its orders sends the order, through
// the session's communications object, so it runs once everywhere. The
// session installs the bindings when it is made and takes them out when it
// ends.

class RTSPlayer;
class ZVWorld;

void ZVInstallOrderHooks(ZVWorld& world);
void ZVRemoveOrderHooks();

// Whether this machine gives the player its orders: the player is this
// machine's own human player and the game has a communications object to
// send through. Never while the host plays a recording back (the recording
// holds the orders), and never for a computer player: its orders carry no
// machine of their own, so no machine's order could act for it.
bool ZVGivesOrdersHere(const RTSPlayer* player);
