#pragma once
// The pause of a running game in real play: the pause key and the in-game
// menu's pause button (the player's own pause, kept until asked again), the
// menus and file screens over a game (a game of this machine alone, or for
// the file screens every machine of the host's game, paused until the
// in-game form is back), a client's request reaching the host, and the
// pause while a full-screen program is in the background.

#include <cstdint>

class ZVUserInterface;

void ZVInstallPlayWiringPause(ZVUserInterface& ui);
void ZVRemovePlayWiringPause();

// The host's receive thread: the machine of an engine slot asks for the
// pause; the interface thread finds its human player.
void ZVRequestPauseFromSlot(uint8_t slot);
