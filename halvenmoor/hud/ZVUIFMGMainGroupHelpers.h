#pragma once
// Helpers of the command panel's main group: the stance and formation
// buttons' images taken from the template controls that hold them, the
// grid position a production button takes, and the panel buttons' hot
// keys, kept in a hot-key group of their own (5) so that rebuilding the
// panel never drops another group's keys.

#include <cstdint>

#include "corvane/ui/UIEvent.h"

class UIButton;
class UIControl;
class UIForm;

// The template control of a formation code 0 to 7 (236 + code); -1 for any
// other code, which shows no image.
int32_t ZVFormationImageControl(int32_t formation);
// The template control of a stance: behaviour 0 -> 232, 1 -> 228, 2 -> 233,
// 5 -> 229; -1 for any other.
int32_t ZVStanceImageControl(int32_t behaviour);
// The button takes the template's normal and pressed textures, stretched
// over itself; false when the template is missing (the button keeps its
// images).
bool ZVTakeButtonImages(UIButton* button, UIForm* form, int32_t templateControl);
// A production button's grid position: the node's own when above 0, else
// the button's default; -1 when outside 0 to 9999; capped at 41.
int32_t ZVGridPosition(int32_t nodePosition, int32_t defaultPosition);

// A panel button's key: pressing it presses the button, releasing it
// releases the button and fires its trigger 1008.
class ZVUIEMGHotKeyStatusButton : public UIEvent {
public:
    ZVUIEMGHotKeyStatusButton(UIButton* button, bool press) : mButton(button), mPress(press) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UIButton* mButton;
    bool mPress;
};
// Registers the key for the button in the panel's group.
void ZVAddPanelButtonHotKey(UIForm* form, uint32_t key, uint32_t modifierBits, UIButton* button);
// Removes the panel's keys (and only those).
void ZVClearPanelHotKeys(UIForm* form);
