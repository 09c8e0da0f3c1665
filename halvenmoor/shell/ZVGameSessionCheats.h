#pragma once
// What the cheat words do in a running game. The effects on units run
// where game messages run (the simulation's tick, under the world's write
// lock) on every machine, so they read and change simulation state only:
// the executing player's unit list in its order, its lock-step selection.
// The camera commands and the cheat list act on this machine alone.
//
// The game session installs the hooks into the program's cheat table and
// the chat line's cheat test when it is made, and takes them out when it
// ends.

#include <cstdint>

class ZVCheatCodes;
class ZVWorld;

// Cheat 1: every unit of the player is destroyed (living or not). With
// spareSelection the units of the executing player's selection and the
// object it shows as selected are kept.
void ZVCheatDestroyUnits(ZVWorld& world, uint32_t player, uint32_t executingPlayer, bool spareSelection);
// Cheat 24: every unit with ability points in its stats is recharged to
// its maximum.
void ZVCheatRechargeUnits(ZVWorld& world, uint32_t player);
// Cheat 25: every living, finished unit is healed to its maximum hit
// points (a building still under construction gains its points from the
// work and is left alone).
void ZVCheatHealUnits(ZVWorld& world, uint32_t player);
// Cheat 27: every unit whose class carries ammunition is given its class's
// full load.
void ZVCheatRefillUnits(ZVWorld& world, uint32_t player);
// Cheat 30: every living unit with a full part takes half its hit points
// (at least 50) of damage from no attacker; plain units are skipped.
void ZVCheatDamageUnits(ZVWorld& world, uint32_t player);

// Cheats 2 and 26: the results of a game ended by a cheat, alike on every
// machine: the player wins (playerWins) or loses, every other player still
// in the game gets the other result (quit states 1 won, 2 lost).
void ZVCheatSetEndResults(ZVWorld& world, uint32_t player, bool playerWins);

// The hooks of a cheat table over the current game session, and the chat
// line's cheat test over the program's table (gCheatCodes, while the world
// allows cheats).
void ZVInstallCheatHooks(ZVCheatCodes& cheats);
void ZVRemoveCheatHooks(ZVCheatCodes& cheats);
