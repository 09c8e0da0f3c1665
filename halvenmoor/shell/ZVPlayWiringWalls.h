#pragma once
// Wall and gate placement by mouse in real play: what the in-game form's
// placement controllers read of the world (the tile and the wall segment
// under the pointer, the local player's wall lines a gate fits into) and
// show in it (the ghost wall from its start to the pointer, the ghost gate
// on the wall line), over the world's ghost list.

// With the HUD's wiring, once the world exists.
void ZVInstallWallPlacement();
void ZVRemoveWallPlacement();
