/*
 * Takes one search from the lobby to a chat room shared with a partner. Start sends the request,
 * HandleEvent turns the lobby's events into scores and a room to make or join, and OnRoom receives
 * the chat server's result. Think must then be called repeatedly, because the partner's arrival is
 * found by polling the member list. Status changes go through SetStatus, which stays silent when
 * the value is unchanged.
 */
#include "platform/online/Automatch.h"

#include "platform/online/Presence.h"

namespace platform::online {

Automatch::Automatch(LobbyConnection& lobby, ChatPeer& chat) : mLobby(lobby), mChat(chat) {}

void Automatch::SetStatus(int status)
{
    if (status == mStatus) return;
    mStatus = status;
    if (mCallbacks.onStatus) mCallbacks.onStatus(status);
}

void Automatch::Start(const AutomatchRequest& request, AutomatchCallbacks callbacks, std::function<void(int)> then)
{
    // Stopping comes before mCallbacks is replaced, so the previous search's onStatus gets the 0,
    // not the new one.
    if (mStatus != kAutomatchEnded) Stop();
    ++mGeneration;
    mRequest = request;
    mCallbacks = std::move(callbacks);
    mHost = false;
    mPartner = 0;
    mRoom.clear();
    mPassword.clear();
    Json keys = Json::object();
    for (const auto& [name, value] : request.keys) keys[name] = value;
    const int64_t q = mLobby.Request(
        "automatch.start",
        {{"filter", request.filter},
         {"max_players", request.maxPlayers},
         {"channel", ChatPeer::StagingRoomName(request.profile, request.roomNumber)},
         {"keys", keys}},
        [then](const LobbyMessage& answer) {
            if (then) then(answer.IsOk() ? kPresenceOk : PresenceResultOf(answer.Text("code", "server")));
        });
    if (q == 0 && then) then(mLobby.IsReady() ? kPresenceGeneral : kPresenceLost);
}

void Automatch::Stop()
{
    if (mStatus == kAutomatchSearching) mLobby.Request("automatch.stop", Json::object(), {});
    ++mGeneration;
    SetStatus(kAutomatchEnded);
}

bool Automatch::HandleEvent(const LobbyMessage& event)
{
    if (!event.kind.starts_with("ev.am.")) return false;
    if (event.kind == "ev.am.status") {
        const int64_t status = event.Int("status");
        // The lobby tells of the search, and of a match that fell through
        // before its room was made.
        if (status == kAutomatchSearching && mStatus == kAutomatchEnded) SetStatus(kAutomatchSearching);
        else if (status == kAutomatchEnded && mStatus <= kAutomatchMatched) SetStatus(kAutomatchEnded);
        return true;
    }
    if (event.kind == "ev.am.candidate") {
        if (mStatus != kAutomatchSearching) return true;
        AutomatchCandidate c;
        c.candidate = uint32_t(event.Int("candidate"));
        c.profile = uint32_t(event.Int("profile"));
        c.nick = event.Text("nick");
        for (const auto& [name, value] : event.fields["keys"].items()) c.keys[name] = value.get<std::string>();
        // Without a rate callback the score is 0, which refuses the candidate.
        const int32_t score = mCallbacks.rate ? mCallbacks.rate(c) : 0;
        mLobby.Request("automatch.score", {{"candidate", c.candidate}, {"score", score}}, {});
        return true;
    }
    if (event.kind == "ev.am.match") {
        if (mStatus != kAutomatchSearching && mStatus != kAutomatchEnded) return true;
        const std::string room = event.Text("channel");
        const bool host = event.Bool("host");
        // A host's room is its own; the other's is the partner's.
        const std::string own = ChatPeer::StagingRoomName(mRequest.profile, mRequest.roomNumber);
        // The host flag and the room name must agree. With profile 7 and room number 1 our room is
        // "#vs-7-1": a host event naming "#vs-9-1" is ignored, and so is a guest event naming
        // "#vs-7-1".
        if (host != (room == own) || (!host && !room.starts_with("#vs-"))) return true;
        mHost = host;
        mPartner = uint32_t(event.Int("partner"));
        mRoom = room;
        mPassword = event.Text("password");
        mDirect = event.Bool("direct", true);
        SetStatus(kAutomatchMatched);
        // Start and Stop both raise mGeneration, so a join result that arrives after either no
        // longer matches this copy and is dropped.
        const uint64_t generation = mGeneration;
        auto joined = [this, generation](int result) {
            if (generation == mGeneration) OnRoom(result);
        };
        if (mHost)
            mChat.CreateStagingRoom(mRequest.profile, mRequest.roomNumber, mRequest.maxPlayers, mPassword,
                                    mRequest.gameName, joined);
        else
            mChat.JoinRoom(mRoom, mPassword, joined);
        return true;
    }
    return true;
}

void Automatch::OnRoom(int result)
{
    if (mStatus != kAutomatchMatched) return;
    if (result != kJoinOk) {
        SetStatus(kAutomatchEnded);
        return;
    }
    // For a host this runs only after the topic has come back, so the lobby hears
    // "automatch.ready" when the room's limit and password are already set.
    if (mHost) mLobby.Request("automatch.ready", Json::object(), {});
    SetStatus(kAutomatchInRoom);
    // The partner may already be in the room, so status 4 can follow at once. Think tests mStatus
    // again, which covers an onStatus handler that has just called Stop.
    Think();
}

void Automatch::Think()
{
    if (mStatus != kAutomatchInRoom) return;
    if (!mChat.InRoom(mRoom)) {
        SetStatus(kAutomatchEnded);
        return;
    }
    // The member list includes ourselves, so two entries mean one partner.
    if (mChat.Members(mRoom).size() >= 2) SetStatus(kAutomatchReady);
}

}  // namespace platform::online
