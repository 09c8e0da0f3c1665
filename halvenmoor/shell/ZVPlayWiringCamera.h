#pragma once
// The game camera's controls in real play: the frame's camera move (the
// pointer at the screen's edge scrolls the view), the in-game form's edge,
// key and grab scrolling, the zoom keys, the camera's rotation key, the
// follow-unit keys and the view and zoom style toggles.

class ZVUserInterface;

// Installs them on the frame view and the in-game form (after the form and
// the in-game hot keys exist).
void ZVInstallPlayWiringCamera(ZVUserInterface& ui);
// Takes them out again.
void ZVRemovePlayWiringCamera();
