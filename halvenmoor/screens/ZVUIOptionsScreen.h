#pragma once
// The options screen (form 5): video, audio and interface tabs, opened from
// the main screen or from the in-game menu.

#include "corvane/ui/UIEvent.h"

// The options screen's open event; inGame tells whether a game runs behind it.
class ZVUIEGSEOpen : public UIEvent {
public:
    explicit ZVUIEGSEOpen(bool inGame) : mInGame(inGame) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    bool GetInGame() const { return mInGame; }

private:
    bool mInGame;
};

void ZVEnterOptionsRows();
