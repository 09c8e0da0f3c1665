#pragma once
// The in-game menu (form 28): back to the game, pause, resign, restart,
// save, load, earlier messages, the options, and leaving the game or going
// back to the scenario editor.

#include <cstdint>
#include <functional>

#include "corvane/ui/UIEvent.h"

class ZVMessage;

// Buttons of the menu form.
enum : unsigned long {
    kzvMenuReturn = 1,
    kzvMenuResign = 2,
    kzvMenuPause = 3,
    kzvMenuRestart = 4,
    kzvMenuMessages = 5,
    kzvMenuLoadSaved = 6,
    kzvMenuLoadScenario = 7,
    kzvMenuSave = 8,
    kzvMenuBriefing = 9,
    kzvMenuSettings = 10,
    kzvMenuLeave = 11,
};

// What the menu needs of the session (set by the program).
struct ZVInGameMenuServices {
    std::function<bool()> isHost;
    std::function<bool()> isNetworkSession;
    std::function<bool()> isPaused;
    std::function<bool()> hasMigrated;          // a host migration blocks resigning
    std::function<bool()> loadedHeaderValue;    // the host keeps a loaded game's header value
    std::function<void()> pauseForMenu;         // pauses a single-machine session
    std::function<void()> requestPause;         // the host's pause action or a client's request
    std::function<void(const ZVMessage&)> send; // to every machine
    std::function<void()> restart;              // message 1064
    std::function<void()> leaveGame;
    std::function<bool()> setupFlag;            // asks 10043 instead of 10095 on exit
    std::function<bool()> hasPlayers;           // the session has players
    std::function<void()> pauseSession;         // the host pauses the session for itself
};
ZVInGameMenuServices& ZVGetInGameMenuServices();

// The menu's open event: pauses, offers the buttons this game allows and binds them.
class ZVUIEMGOEOpenOptionsScreen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMGOEReturnToGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMGOEResign : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMGOEPauseGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMGOERestartGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMGOEPreviousMessages : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMGOEGameSettings : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Another scenario in place of this game, in two runs: the first posts the
// event itself, so that the second runs after the current event and opens
// the scenario load screen over the paused game (a single-machine game on
// its host only), whose choice is loaded in place.
class ZVUIEMGOELoadScenario : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    bool mPosted = false;
};
class ZVUIEMGOEExitGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
