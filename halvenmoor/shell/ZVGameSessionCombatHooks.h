#pragma once
// The fighting orders' bindings of a running game: what the paratrooper
// strike reads of its launcher, the aircraft class and the map; where
// unpacking tests a deployed building's site and clears its footprint; and
// what a stolen improvement tells the local player. The answers come from
// the unit classes, the units and the session's world, which every machine
// holds alike; only the steal's notice (a chat line, a sound and a refresh
// of the main game screen) is the local machine's own, and it changes
// nothing in the world. The session installs them when it starts and takes
// every one out when it ends, so a later game starts from the defaults.

class ZVWorld;

void ZVInstallCombatOrderHooks(ZVWorld& world);
void ZVRemoveCombatOrderHooks();
