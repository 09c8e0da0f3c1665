#pragma once
// Reporting and listing of hosted games. The host's reporter registers its
// game with the lobby (room, staging room, game port, private address),
// gets a token, and answers the lobby's queries on the game's own UDP
// socket: only a query that carries its token and comes from the lobby's
// query port is answered, with the keys the host's callbacks give (the key
// list, then each key's value). The game's socket hands every datagram
// that starts with FE FD to HandleDatagram; anything else stays the game's.
//
// GameList follows the games of a room as the lobby announces them.

#include "platform/online/LobbyConnection.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::online {

class GameReporter {
public:
    using KeyListFn = std::function<std::vector<std::string>()>;
    using KeyValueFn = std::function<std::string(const std::string& key)>;

    GameReporter(std::shared_ptr<LobbyConnection> connection, KeyListFn keyList, KeyValueFn keyValue);

    // The game's name goes to the lobby's listing, cut at 63 bytes; a name
    // the listing cannot carry (empty, control characters) is left out.
    void Register(uint32_t room, const std::string& stagingRoom, uint16_t gamePort, const std::string& privateAddress,
                  std::function<void(int result)> then, const std::string& gameName = {});
    // The keys changed: the lobby asks again.
    void StateChanged();
    void Unregister();
    bool IsRegistered() const { return !mToken.empty(); }

    // A datagram the game's socket received from "a.b.c.d:port": the
    // answer to send back to it, or nullopt (not a query of ours).
    std::optional<std::string> HandleDatagram(const std::string& from, std::string_view bytes);
    // A query has been answered (the game is reachable).
    bool Answered() const { return mAnswered; }

private:
    std::shared_ptr<LobbyConnection> mConnection;
    KeyListFn mKeyList;
    KeyValueFn mKeyValue;
    std::string mToken;  // hexadecimal
    std::string mTokenBytes;
    bool mAnswered = false;
};

// The largest answer to a lobby's query, in bytes.
constexpr size_t kMaxQueryAnswerBytes = 1400;

// The answer to one lobby query that came from "a.b.c.d:port": FE FD 00,
// the game's 8 token bytes and a 4-byte request, from the lobby's query
// address (`lobbyQuery`, "a.b.c.d:port": the lobby's host and query
// port), and nothing else, is answered with FE FD 01, the same 12 bytes, a
// count and that many key and value pairs, each ended by a zero byte (at
// most 16 keys of 1 to 31 bytes, values cut at their limits, the whole at
// most kMaxQueryAnswerBytes); anything else is answered with nothing.
std::optional<std::string> AnswerLobbyQuery(std::string_view tokenBytes, const std::string& lobbyQuery, const std::string& from,
                                            std::string_view bytes, const GameReporter::KeyListFn& keyList,
                                            const GameReporter::KeyValueFn& keyValue);

// The announcements of one room's games.
class GameList {
public:
    struct Game {
        int64_t id = 0;
        std::string channel, address, privateAddress;
        std::string name;  // the game's name its host gave (empty: none)
        Json keys = Json::object();
        // The host takes datagrams from anyone; otherwise it is joined
        // through NAT negotiation.
        bool direct = false;
    };
    // op 0 new, 1 changed, 2 removed, 3 list cleared.
    using GameFn = std::function<void(int op, const Game& game)>;

    explicit GameList(std::shared_ptr<LobbyConnection> connection) : mConnection(std::move(connection)) {}
    void Start(uint32_t room, GameFn onGame, std::function<void(int result)> then = {});
    void Stop();
    // For the owner's event handler: true when the event was a listing.
    bool HandleEvent(const LobbyMessage& event);

private:
    std::shared_ptr<LobbyConnection> mConnection;
    GameFn mOnGame;
    uint32_t mRoom = 0;
    bool mRunning = false;
};

}  // namespace platform::online
