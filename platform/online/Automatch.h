#pragma once
// Automatch of the kit: a search at the lobby for one partner, the
// candidates it offers rated by the caller, and the staging room of the
// match made (by the host) or joined (by the other) on the chat server.
//
// Statuses reach onStatus in this order: 1 searching, 2 matched (the room
// is being made or joined), 3 in the staging room, 4 both players are in
// the host's staging room. 0: the search or the match ended without a
// game (stopped, refused, the room could not be made or joined, the
// partner's host went away).
//
// Like the rest of the kit it has no thread: the lobby's automatch events
// come in through HandleEvent (the presence's other events), and Think()
// notices when the partner has come into the room.

#include "platform/online/ChatPeer.h"
#include "platform/online/LobbyConnection.h"

#include <functional>
#include <map>
#include <string>

namespace platform::online {

enum AutomatchStatus : int {
    kAutomatchEnded = 0,
    kAutomatchSearching = 1,
    kAutomatchMatched = 2,
    kAutomatchInRoom = 3,
    kAutomatchReady = 4,
};

struct AutomatchCandidate {
    uint32_t candidate = 0;  // the lobby's id of the other search
    uint32_t profile = 0;
    std::string nick;
    std::map<std::string, std::string> keys;
};

struct AutomatchCallbacks {
    // A candidate's score: 0 or less refuses it.
    std::function<int32_t(const AutomatchCandidate&)> rate;
    std::function<void(int status)> onStatus;
};

struct AutomatchRequest {
    uint32_t profile = 0;   // the searcher's own
    int roomNumber = 1;     // its staging room is "#vs-PROFILE-N"
    int maxPlayers = 2;
    std::string gameName;   // the topic of the room it would host
    std::string filter;     // see PROTOCOL.md
    std::map<std::string, std::string> keys;
};

class Automatch {
public:
    // Both must outlive the object.
    Automatch(LobbyConnection& lobby, ChatPeer& chat);

    // Starts a search; then gets 0 or the presence result of the refusal
    // (and onStatus 1 follows from the lobby).
    void Start(const AutomatchRequest& request, AutomatchCallbacks callbacks, std::function<void(int result)> then = {});
    // Ends the search (not a room already made or joined).
    void Stop();
    // Takes the lobby's "ev.am.*" events; false for any other.
    bool HandleEvent(const LobbyMessage& event);
    void Think();

    int Status() const { return mStatus; }
    bool IsHost() const { return mHost; }
    uint32_t Partner() const { return mPartner; }
    const std::string& Room() const { return mRoom; }
    const std::string& Password() const { return mPassword; }
    // The partner joins the host at the address the host tells in their
    // room (both come from one address); otherwise through a NAT
    // negotiation. A lobby that does not say so means the first.
    bool Direct() const { return mDirect; }

private:
    void SetStatus(int status);
    void OnRoom(int joinResult);

    LobbyConnection& mLobby;
    ChatPeer& mChat;
    AutomatchRequest mRequest;
    AutomatchCallbacks mCallbacks;
    int mStatus = kAutomatchEnded;
    bool mHost = false;
    bool mDirect = true;
    uint32_t mPartner = 0;
    std::string mRoom, mPassword;
    uint64_t mGeneration = 0;  // a join answered after a new start is not ours
};

}  // namespace platform::online
