#pragma once
// The in-game key that changes how big selection circles are drawn: the
// next selection-circle style (the class radius, the line of sight, the
// attack range, then the class radius again).

#include "corvane/ui/UIEvent.h"

class UIEntity;
class UIForm;

class ZVUIEMGToggleSelectionCircle : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
