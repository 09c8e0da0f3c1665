#pragma once
// The loading screen's wait for a key: once the game is loaded, any key or
// a release of any mouse button shows the game (message 1112 to the
// interface thread). The wait ends itself on the first of them.

#include "corvane/ui/UIEvent.h"

class UIForm;

class ZVUIESSEWaitForKeyPress : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Binds one wait to the form as its any-key hot key (group 0) and its
// left, right and middle button release events.
void ZVBindLoadingKeyWait(UIForm& form);
