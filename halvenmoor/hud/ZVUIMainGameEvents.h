#pragma once
// The in-game form's own events and the interface thread's messages that
// reach it: the end of a cinematic asked from the keyboard, and the
// refresh requests (1046, 1060) that invalidate the form's panels.

#include "corvane/ui/UIEvent.h"

class ZVUserInterface;

// Sends the end of the cinematic to every machine, with the game's speed,
// while the in-game form is shown.
class ZVUIEndCinematicModeEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Registers the form's message handlers with the interface thread.
void ZVRegisterMainGameHandlers(ZVUserInterface& ui);
