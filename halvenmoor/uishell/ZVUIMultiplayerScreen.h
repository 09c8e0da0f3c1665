#pragma once

#include <string>
// The multiplayer screen (form 30): host a game on the local network, join
// one the local-network search found, or join one by its address. Its open
// event binds the others; every choice ends in a join-or-host action on the
// interface's action queue. The online-service controls stay hidden.

#include <cstdint>

#include "corvane/thread/TMPoll.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

class UILBString;

// The screen's controls.
enum : unsigned long {
    kzvMPPlayerNameLabel = 1,
    kzvMPOnlineButton = 2,
    kzvMPJoinListedRadio = 3,
    kzvMPJoinAddressRadio = 4,
    kzvMPHostRadio = 5,
    kzvMPMatchmakingRadio = 6,
    kzvMPListCaption = 7,
    kzvMPGamesList = 9,
    kzvMPStartButton = 10,
    kzvMPMainMenuButton = 11,
    kzvMPGameNameBox = 13,
    kzvMPShowAddressButton = 16,
    kzvMPAddressBox = 18,
    kzvMPMatchmakingBox = 22,
    kzvMPKeepSettingsCheck = 28,
    kzvMPPlayerNameBox = 30,
    kzvMPInstallOnlineButton = 32,
};

inline constexpr long kzvMPJoinText = 30227;
inline constexpr long kzvMPHostText = 30226;
inline constexpr long kzvMPBadAddressText = 31898;
// The player name offered when the settings hold none.
inline constexpr long kzvMPDefaultNameText = 20552;

// Fills the games list from the search's results (names only, ascending),
// keeping the selected game selected; only while form 30 shows and the
// communications object is a client.
class ZVAFindGames : public ZVAction {
public:
    explicit ZVAFindGames(UILBString* listBox) : ZVAction(false), mListBox(listBox) {}
    long Execute() override;

private:
    UILBString* mListBox;
};

class ZVUIEMSOpenMultiplayerScreen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMSJoinGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMSHostGame : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMSJoinByIP : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// One start for every press within 3000 ms.
class ZVUIEMSStartGame : public UIEvent {
public:
    ZVUIEMSStartGame() : mRepeatGuard(3000) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    TMPoll mRepeatGuard;
};
class ZVUIEMSMainMenu : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIEMSActivate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The online service's button: the log-on form opens over the screen.
class ZVUIEMSOnlineService : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// Keeps the online launcher's address to open as the program ends, and
// quits.
class ZVUIEMSInstallGameSpy : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// The address the program opens with the desktop as it ends (empty: none).
std::string& ZVAddressToOpenAtExit();
class ZVUIEMSCloseMultiplayerScreen : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
// While the screen shows in join mode: the games list follows the search.
class ZVUIEMSFormUpdate : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    bool mRunning = true;

private:
    uint32_t mLastQueued = 0;
};

// The join-or-host action's request, as the screen queues it (the tests
// replace the queue).
void ZVQueueJoinOrHost(uint32_t mode, const UWideString& playerName, const UWideString& target);
