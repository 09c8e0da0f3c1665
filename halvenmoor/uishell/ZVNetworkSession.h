#pragma once
// The user-interface thread's side of the network session: the checks of
// the names a player types (the player's and the hosted game's), the text of
// an address to join, the pause allowance of a player, and the order and
// kept selection of the list of games found on the local network.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

class UResourceFile;

// The address every failed parse answers with; it is also the broadcast
// address, which therefore cannot be joined.
inline constexpr uint32_t kzvNoAddress = 0xFFFFFFFFu;

// The text of an address to join by the system's rule for dotted addresses:
// one to four parts separated by dots, each decimal, octal (leading 0) or
// hexadecimal (leading 0x); the last part fills the bytes the others left
// ("127.1" is 127.0.0.1). Whitespace ends the address. The address in host
// byte order, or kzvNoAddress.
uint32_t ZVParseDottedAddress(const std::string& text);

// The join-or-host action's name check: true when the text may be used as a
// player name (isPlayerName) or a game name; otherwise message holds the
// reason, built from the string table's texts (their ids where a text is
// missing).
bool ZVValidateSessionName(const UWideString& text, bool isPlayerName, UWideString& message,
                           const UResourceFile* strings);

// A player may pause unless out of the game; in a multiplayer session only
// while it has paused at most three times before (the fifth is refused).
bool ZVMayPauseGame(uint32_t pauseCount, bool multiplayer, bool outOfGame);

// ---- the pause of a running game ---------------------------------------

// What the pause reads and changes outside the interface (set by the
// program; unset: nothing happens). The user-paused flag is the pause a
// player asked for, apart from the pauses of the menus and file screens,
// which the in-game form's return lifts.
struct ZVPauseServices {
    // This machine hosts the session; its simulation has taken at least one
    // communications tick.
    std::function<bool()> isHost;
    std::function<bool()> sessionStarted;
    std::function<bool()> multiplayer;
    std::function<bool()> userPaused;
    std::function<void(bool paused)> setUserPaused;
    // The local player's index, and whether it still plays (quit state 0).
    std::function<uint32_t()> localPlayer;
    std::function<bool()> localPlayerPlaying;
    // A player of the world by index: its communication slot, its pause
    // count and whether it is out of the game (false: no such player).
    std::function<bool(uint32_t player, uint8_t& slot, uint32_t& pauseCount, bool& outOfGame)> findPlayer;
    std::function<void(uint32_t player)> countPause;
    // The host pauses or resumes the session for the slot, and the game is
    // shown paused or running.
    std::function<void(uint8_t slot, bool pause)> pauseSession;
    // Every machine is told that the player may pause no more (text 10071).
    std::function<void(uint32_t player)> announceRefusal;
    // A client asks the host to pause or resume for it.
    std::function<void()> sendPauseRequest;
};
ZVPauseServices& ZVGetPauseServices();

inline constexpr long kzvPauseRefusedText = 10071;

// The host's pause or resume asked by a player (by world index): a running
// game that the user did not pause is paused when the player may pause;
// a refused pause is announced while the local player still plays. A game
// the user paused is resumed.
class ZVAUserPauseGame : public ZVAction {
public:
    explicit ZVAUserPauseGame(uint32_t player) : ZVAction(false), mPlayer(player) {}
    long Execute() override;
    uint32_t GetPlayer() const { return mPlayer; }

private:
    uint32_t mPlayer;
};

// The pause key and the in-game menu's pause: once the session has started,
// the host queues the pause action for the player (0: the local player), a
// client asks the host.
void ZVRequestPause(uint32_t player);

// The pause key's event, for a player index (0: the local player).
class ZVUIEMGPauseGame : public UIEvent {
public:
    explicit ZVUIEMGPauseGame(uint32_t player = 0) : mPlayer(player) {}
    long ProcessEvent(UIForm*, UIEntity*) override
    {
        ZVRequestPause(mPlayer);
        return 0;
    }

private:
    uint32_t mPlayer;
};

// The games list after a search: the found names in ascending order; the
// line of the name that was selected before (or -1 when it is gone or
// nothing was selected).
struct ZVGamesList {
    std::vector<UWideString> mLines;
    long mSelected = -1;
};
ZVGamesList ZVOrderGamesList(std::vector<UWideString> found, const UWideString* previousSelection);

// Replaces each "%s" of a text of the string table by the next argument
// (the texts come from a file: no other formatting is done).
UWideString ZVFillTextArguments(const UWideString& text, const std::vector<UWideString>& arguments);

// ---- the communications object and the join-or-host action ---------------

class NESynchronousCommunications;

// The program's one communications object (a host or a client) and how new
// ones are made. Replacing it sets the global to the new object (or null)
// before the old one is deleted, so that nothing reads a deleted object.
struct ZVCommunications {
    NESynchronousCommunications* mObject = nullptr;
    // A new host of that game name with its threads started; null when it
    // could not start (the maker deletes it).
    std::function<NESynchronousCommunications*(const UWideString& gameName)> makeHost;
    // A new client with its threads started.
    std::function<NESynchronousCommunications*()> makeClient;
    // The connection request of a join (mode 1: a listed game by name, 2:
    // an address) or of the host joining its own game (mode 0).
    std::function<bool(uint32_t mode, const UWideString& target, const UWideString& playerName,
                       const UWideString& password)>
        connect;
    // Shows a message box (the close callback may be null).
    std::function<void(const UWideString& text, void (*onClose)(void*))> showError;
    // Takes the current form off the stack (the boot back to the screen
    // under the lobby).
    std::function<void()> popForm;
    const UResourceFile* mStrings = nullptr;
    // Tells the object's other readers (the simulation, the interface's
    // input) which object is current: null before the old one is deleted,
    // then the new one.
    std::function<void(NESynchronousCommunications*)> publish;

    void Replace(NESynchronousCommunications* next);
    bool IsHost() const;
    bool IsClient() const;
};
ZVCommunications& ZVGetCommunications();

inline constexpr long kzvHostNotStartedText = 10010;

// Hosting (mode 0), joining a listed game (1) or an address (2), queued on
// the interface's action queue from the multiplayer screen.
class ZVAJoinOrHostAGame : public ZVAction {
public:
    ZVAJoinOrHostAGame(uint32_t mode, const UWideString& playerName, const UWideString& target,
                       const UWideString& password, bool prepare);
    long Execute() override;
    // True when no communications object exists afterwards.
    bool PrepareCommunications();
    // The error box's close after a failed host: a client again.
    static void RestartClient(void*);

private:
    uint32_t mMode;
    UWideString mPassword;
    UWideString mPlayerName;
    UWideString mTarget;
    bool mPrepare;
};

// The host's removal of a player slot (254: the host itself leaves the
// game), with the removal's two flags: whether the others are told and
// whether the player left of its own will. Only a host acts.
class ZVARemovePlayer : public ZVAction {
public:
    ZVARemovePlayer(uint8_t slot, bool notify, bool leftVoluntarily)
        : ZVAction(false), mSlot(slot), mNotify(notify), mLeftVoluntarily(leftVoluntarily)
    {
    }
    long Execute() override;

private:
    uint8_t mSlot;
    bool mNotify;
    bool mLeftVoluntarily;
};

// A joining machine leaves the lobby or the game it was in: the host
// cancelled the game, dropped this machine or is gone. Unless the form is
// kept, the current form is taken off; a text of the string table (0: none)
// then tells the player why.
class ZVABootClientFromCanceledGame : public ZVAction {
public:
    ZVABootClientFromCanceledGame(long stringID, bool keepForm)
        : ZVAction(false), mStringID(stringID), mKeepForm(keepForm ? 1u : 0u)
    {
    }
    long Execute() override;
    long GetStringID() const { return mStringID; }
    bool GetKeepForm() const { return mKeepForm != 0; }

private:
    long mStringID;
    uint32_t mKeepForm;
};

// Queues the boot action on the interface's action queue.
void ZVQueueBootFromCanceledGame(long stringID, bool keepForm);

// The player leaves a network game: a connected client tells the host it
// is leaving; a host whose game is open, running or paused queues its own
// removal on the interface's action queue (where one exists). Nothing
// happens without a communications object.
void ZVLeaveSession();
