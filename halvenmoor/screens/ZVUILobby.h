#pragma once
// The game-setup lobby (form 26): the frame of the screen on which a game is
// prepared: the three activations (host, client, single player), the start
// with its validation and five-second countdown, cancel and leaving, and the
// lobby's chat lines. Every change travels as a game message; the lobby
// reads the set-up options under their read lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

class ZVGameOptions;
class ZVMessage;

// Controls of form 26.
inline constexpr unsigned long kzvLobbyShownOnPrepare = 1;
inline constexpr unsigned long kzvLobbyChatHistoryA = 6;
inline constexpr unsigned long kzvLobbyChatHistoryB = 8;
inline constexpr unsigned long kzvLobbyChatEdit = 9;
inline constexpr unsigned long kzvLobbyStart = 10;
inline constexpr unsigned long kzvLobbyCancel = 11;
inline constexpr unsigned long kzvLobbyFirstTransferBar = 12;
inline constexpr unsigned long kzvLobbyMapName = 28;
inline constexpr unsigned long kzvLobbyVariant = 203;
inline constexpr unsigned long kzvLobbyBlinking = 273;
// Backgrounds of form 26: network games, single player.
inline constexpr unsigned long kzvLobbyNetworkBackground = 137;
inline constexpr unsigned long kzvLobbySinglePlayerBackground = 162;
inline constexpr uint32_t kzvLobbyCountdownMilliseconds = 5000;
// The lobby chat keeps this many lines.
inline constexpr size_t kzvLobbyChatLimit = 40;

// What the lobby needs of the session (set by the program).
struct ZVLobbyServices {
    // This machine hosts the session (or plays alone).
    std::function<bool()> isHost;
    // Hands a game message to every machine: plainly, or guaranteed.
    std::function<void(const ZVMessage&)> send;
    std::function<void(const ZVMessage&)> sendGuaranteed;
    // The host closes its admission for the start (starting state, no new
    // players, the transfer channel reset).
    std::function<void()> hostStarting;
    // Leaving: the host ends its game, a client disconnects.
    std::function<void()> hostLeaves;
    std::function<void()> clientLeaves;
    // A scenario (type 1) or saved game (type 2) named by the map type: 0
    // when its players fit the lobby's, 10019 when the file is missing, 10036
    // when its header does not load, -1 with the names that do not fit.
    std::function<long(int32_t gameType, const UWideString& file, std::vector<UWideString>& why)> checkLoadedGame;
    // Keeps a new game's set-up as the settings' options.
    std::function<void(const ZVGameOptions&)> storeGameOptions;
    // The random seed of a game start.
    std::function<uint32_t()> drawSeed;
    // The lobby opened (true) or closed (false) on this machine.
    std::function<void(bool open)> showing;
    // The machine's total physical memory in bytes (unknown: no warning).
    std::function<uint64_t()> physicalMemory;
};
ZVLobbyServices& ZVGetLobbyServices();

// The strings that forbid starting a game with these options (in the order
// checked), empty when it may start. Loaded games are checked through the
// services; their messages come back in loadedWhy.
std::vector<long> ZVLobbyCheckStart(const ZVGameOptions& options, std::vector<UWideString>* loadedWhy = nullptr);
// Shows every reason and returns whether the game may start.
bool ZVLobbyValidateStart();
// Starts the game: validation again, then the start message to all.
bool ZVLobbyStartGame(UIForm* form);
// An automatch game's seats are all taken (any thread): the host's lobby
// starts the countdown to the game at its next update on which the game
// may start (its match key known, or five seconds gone without it); its
// Cancel, or the match's end, forgets it.
void ZVLobbyStartWhenReady();
bool ZVLobbyStartsWhenReady();
// That start, when it is due and may happen; true once started.
bool ZVLobbyStartIfReady(UIForm* form);

bool ZVLobbyIsCountdownRunning();
// This machine hosts the lobby's game (or plays alone).
bool ZVLobbyIsHost();

// What the host of an online game reports of it as its lobby shows it: the
// kind (2 for death match, plus 1 for the second variant), the starting
// epoch's list index, the random-map type's index (-1 when the game is not
// a random map or its map type names no random-map type, which is then not
// reported) and the seats (open, human and observer slots).
struct ZVLobbyOnlineSetup {
    int32_t kind = 0;
    int32_t epoch = 0;
    int32_t mapType = -1;
    int32_t seats = 0;
};
// Read from the options; the caller holds their lock.
ZVLobbyOnlineSetup ZVLobbyOnlineSetupOf(const class ZVGameOptions& options);
// Redraws every row and the options panel (under the options' read lock).
void ZVLobbyRefresh(UIForm* form);
void ZVLobbyStopCountdown();
// Every machine: the countdown's seconds as a chat line; a client freezes
// its controls on the first.
void ZVLobbyCountdownTick(uint32_t seconds, bool first);
// Every machine: the countdown was cancelled.
void ZVLobbyCountdownCancelled();

// The interface messages of the countdown: 1117 cancelled, 1118 a tick
// (seconds, first-tick flag above 0), 1078 one row (slot, kind), and 1080
// players joined or left.
// Registered on the interface thread (the ids are the interface's).
void ZVRegisterLobbyHandlers(class ZVUserInterface& ui);

// A file transfer's progress on a row (interface message 1081, slots 1 to
// 15), while the lobby is visible: 0 or 100 hide the row's bar (at 100 the
// host's record forgets its transfer); other percents show the bar, while the
// lobby is the current form. Percents above 100 change nothing.
void ZVLobbyShowTransferProgress(uint32_t slot, uint32_t percent);

// The lobby's chat lines, oldest first (one lock: the interface adds while
// the save thread may read them).
// The label (with its markup, names in it already literal) then the text,
// which shows literally.
void ZVLobbyAddChatLine(const UWideString& label, const UWideString& text);
// A line that came from another machine: the sender's name, as sent, shows
// literally in a label built here (the lobby's chat colour), then the text.
void ZVLobbyAddRemoteChatLine(const UWideString& senderName, const UWideString& text);
std::vector<std::string> ZVLobbyGetChatLines();
void ZVLobbyClearChat();

// The sender label of a lobby chat line: the colour code of the lobby's chat
// colour, then the name, then ": " ("/r..../g..../b....#name: ").
std::string ZVLobbyChatLabel(const UWideString& name, const float colour[3]);

// Enter on the lobby's chat line: the text goes to every machine.
class ZVUIELEChat : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};

// The countdown clock of the host (form update event).
class ZVUIELEUpdate : public UIEPolledEvent {
public:
    ZVUIELEUpdate() : UIEPolledEvent(1) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
    long ProcessPolledEvent(UIForm*, UIEntity*) override { return 0; }
    void Arm(uint32_t now);
    void Disarm(uint32_t now);
    uint32_t GetRemaining() const { return mRemaining; }

private:
    uint32_t mRemaining = 0;
    uint32_t mLastUpdate = 0;
    bool mFirstTick = true;
};

// Activations: who opens the lobby binds one of these as form 26's open event.
class ZVUIELEActivate : public UIEvent {
public:
    enum Role { kHost, kClient, kSinglePlayer };
    explicit ZVUIELEActivate(Role role) : mRole(role) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    Role mRole;
};
class ZVUIELEStart : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
class ZVUIELECancel : public UIEvent {
public:
    long ProcessEvent(UIForm* form, UIEntity* entity) override;
};
