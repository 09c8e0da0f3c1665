#pragma once
// The click markers of real play: the in-game form's click interpreter
// shows its ground marker through the world's effect manager (entries 20
// and 21 of the effect names, loaded while the form is open) and counts
// each command it sends in the local player's statistics (this machine's
// count only: it never reaches a checksum or the simulation).

class ZVAMouseClick;

// Gives the form's click interpreter its marker effects and command count.
void ZVInstallClickMarkers(ZVAMouseClick& click);
// Takes them out again (the form has closed or the wiring goes).
void ZVRemoveClickMarkers(ZVAMouseClick& click);
