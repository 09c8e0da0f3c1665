#pragma once
// The lobby's options panel: each list, check box and slider sends its game
// option to every machine; the options themselves change when the message
// is executed.

#include <cstdint>

#include "corvane/ui/UIEvent.h"

class UIForm;

// How a control's state becomes the option's value.
enum class ZVLobbyOptionKind : uint32_t {
    List,          // the selection
    StartingEpoch, // selection + 5
    EndingEpoch,   // selection + the starting epoch (+ 5 from epoch 10)
    UnitLimit,     // the smallest limit + 250 x selection; the last entry no limit
    CheckBox,      // 1 checked, 0 not
};

// The option's value for a control state, or false when nothing is to be
// sent (no selection, or the value the options already hold).
bool ZVLobbyOptionValue(ZVLobbyOptionKind kind, uint32_t option, UIEntity* entity, uint32_t& value);

class ZVUIELEOption : public UIEvent {
public:
    ZVUIELEOption(ZVLobbyOptionKind kind, uint32_t option) : mKind(kind), mOption(option) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    ZVLobbyOptionKind mKind;
    uint32_t mOption;
};

// The map-type button: the random-map type form (62) opens over the lobby,
// laid out afresh.
class ZVUIELEGameMapType : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// Binds the panel's events (the host, in a new game).
void ZVLobbyBindOptionEvents(UIForm* form);
