#pragma once
// The single-player screen (form 6): a random-map game against the computer,
// the saved-game, scenario and recorded-game screens, and back.

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class ZVGameOptions;

// Controls of the single-player form.
inline constexpr unsigned long kzvSinglePlayerNameBox = 8;

// Opens the screen: its activate and close events, the player's name.
class ZVUIESPEOpen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Enables every control of the form.
class ZVUIESPEActivateEvent : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Keeps the name box's text as the settings' player name.
class ZVUIESPECloseForm : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIESPECivCampaign : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIESPELearningScenarios : public UIEvent {
public:
    long ProcessEvent(UIForm*, UIEntity*) override { return 0; }
};
class ZVUIESPELoadGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIESPEMainMenu : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Starts a random-map game against one computer player.
class ZVUIESPERandomMap : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIESPEReplayRecordedGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The player table of a random-map game against the computer: the settings'
// options, cheat codes on, the local human in slot 0, a computer in slot 1,
// the rest open, each slot copied into the entry of its own number; not a
// multiplayer game.
void ZVPrepareSinglePlayerOptions(ZVGameOptions& options, const ZVGameOptions& saved, const UWideString& playerName,
                                  const UWideString& computerName);

void ZVEnterSinglePlayerRows();
