#pragma once
// The simulation's remaining questions to the running game that its own
// layers answer: what a building adds to its town (its price and whether
// its item is of kind 4), whether a unit hides from a player by stealth
// when that player's remembered images are taken, and the gatherer's state
// change that waits for its owner's list, and whether a class's media are
// loaded before its item is researched, the main game form's redraws, and
// the camera's move to a scenario dialogue's speaker, and the world's
// removal of the units queued for it (after a free citizen is made), the
// minimap marks of the shown selection's members and of a missile that
// strikes, and a replacement's queued units put in place at once (the
// editor's gates). The game session installs them
// when it is made and takes them out when it ends.

void ZVInstallSeamHooks();
void ZVRemoveSeamHooks();

// The orders that ask the simulation's thread to change the day and night
// cycle post their message to the session's simulation; a player's chat
// line is kept for the scenario's chat conditions; a hot-key group taken
// by this machine's player redraws the main game form and may centre the
// camera on it; a client answers the host's default behaviour with its own.
class ZVWorldExecution;
void ZVInstallSimulationPosts(ZVWorldExecution& execution);
