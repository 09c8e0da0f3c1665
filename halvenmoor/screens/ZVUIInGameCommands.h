#pragma once
// Small events of the in-game form that the screens own: the formation
// choice for the selected group and the editors sub-menu's way back.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"

class ZVMessage;

struct ZVInGameCommandServices {
    // To every machine.
    std::function<void(const ZVMessage&)> send;
    // Hides the in-game form's formation group and background and asks for
    // its refresh (unset: the interface's in-game form's panel closes).
    std::function<void()> closeFormationPanel;
};
ZVInGameCommandServices& ZVGetInGameCommandServices();

// Chooses a formation (kind 0 to 7) for the selected group. The group takes
// it when the message is executed, on every machine at the same tick: a
// group changed here first would let this machine's simulation run ahead.
class ZVUIEFormationChange : public UIEvent {
public:
    explicit ZVUIEFormationChange(uint32_t kind) : mKind(kind) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    uint32_t GetKind() const { return mKind; }

private:
    uint32_t mKind;
};

// The editors sub-menu's back button: pops the top form.
class ZVUIEEEEMainMenu : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

void ZVEnterInGameCommandRows();
