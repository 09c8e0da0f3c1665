#pragma once
// The players' event lists in real play: the warnings a player's list
// raises (an attack, a finished building, a wonder begun) reach this
// machine's player as the table sound, the line of text and the minimap's
// event flag; the attacks it sees on its own and its allies' units raise
// the minimap's battle marks. The list asks only for its own player's
// machine; what it shows changes no simulation state.

// Every player list made from now on starts with these hooks.
void ZVInstallPlayerEventHooks();
void ZVRemovePlayerEventHooks();
