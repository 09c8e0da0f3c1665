#pragma once
// What the players' technology effects and statistics ask of the running
// game: the class of a unit, whether a button, a graphic effect or a sound
// object exists in the media tables, a button's position value, an immediate one-shot order carried
// out, and whether a game runs. The game session installs them when it is
// made and takes them out when it ends.

void ZVInstallPlayerHooks();
void ZVRemovePlayerHooks();

// A unit given to another player changes hands when the recipient may own
// it: the recipient's tech tree has the class's item and its population has
// room for it.
class ZVWorldExecution;
void ZVInstallUnitGifts(ZVWorldExecution& execution);
