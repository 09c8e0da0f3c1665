/*
 * Registers a hosted game with the lobby, answers the lobby's UDP queries about it, and follows a
 * room's game list. Register stores the token from the lobby's reply as text for later requests
 * and as 8 raw bytes for matching datagrams; without a token StateChanged sends nothing and
 * HandleDatagram gives no answer. HandleDatagram works out the lobby's query address from the
 * connection and leaves checking and building to AnswerLobbyQuery, which touches no reporter
 * state. GameList works apart from this: Start sets the room and callback that HandleEvent uses to
 * filter and pass on the lobby's events.
 */
#include "platform/online/GameReporter.h"

#include "platform/online/Presence.h"

#include <algorithm>

namespace platform::online {

namespace {

bool IsHex16(const std::string& t)
{
    return t.size() == 16 &&
           std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

GameReporter::GameReporter(std::shared_ptr<LobbyConnection> connection, KeyListFn keyList, KeyValueFn keyValue)
    : mConnection(std::move(connection)), mKeyList(std::move(keyList)), mKeyValue(std::move(keyValue))
{
}

void GameReporter::Register(uint32_t room, const std::string& stagingRoom, uint16_t gamePort,
                            const std::string& privateAddress, std::function<void(int)> then,
                            const std::string& gameName)
{
    Json fields = {{"room", room}, {"channel", stagingRoom}, {"port", gamePort}, {"private_address", privateAddress}};
    const std::string name = CutUtf8(gameName, kMaxGameNameBytes);
    // The name is tried on a copy in a throwaway request first, so a name that CheckLobbyRequest
    // rejects costs the listing its name and not the registration.
    if (!name.empty()) {
        Json named = fields;
        named["name"] = name;
        if (CheckLobbyRequest(MakeLobbyRequest("game.register", 1, named)).Ok()) fields = std::move(named);
    }
    // The reply handler holds its own copy of then, so then can still be called below when Request
    // returns 0.
    const int64_t q = mConnection->Request(
        "game.register", std::move(fields),
        [this, then](const LobbyMessage& a) {
            int r = a.IsOk() ? kPresenceOk : PresenceResultOf(a.Text("code", "server"));
            // The 16-digit check comes before the conversion because std::stoi throws on text that
            // does not start with a number. The pair "0a" becomes byte 10. A refusal or a
            // malformed token leaves a token held from before as it was.
            if (r == kPresenceOk && IsHex16(a.Text("token"))) {
                mToken = a.Text("token");
                mTokenBytes.clear();
                for (size_t i = 0; i < 8; ++i) mTokenBytes += char(std::stoi(mToken.substr(2 * i, 2), nullptr, 16));
                mAnswered = false;
            } else if (r == kPresenceOk) {
                r = kPresenceGeneral;
            }
            if (then) then(r);
        });
    if (q == 0 && then) then(kPresenceGeneral);
}

void GameReporter::StateChanged()
{
    if (IsRegistered()) mConnection->Request("game.update", {{"token", mToken}}, {});
}

void GameReporter::Unregister()
{
    if (IsRegistered()) mConnection->Request("game.unregister", {{"token", mToken}}, {});
    mToken.clear();
    mTokenBytes.clear();
}

std::optional<std::string> AnswerLobbyQuery(std::string_view tokenBytes, const std::string& lobbyQuery, const std::string& from,
                                            std::string_view bytes, const GameReporter::KeyListFn& keyList,
                                            const GameReporter::KeyValueFn& keyValue)
{
    // FE FD 00, the token (8 bytes), the request (4): nothing more or less,
    // from the lobby's own query address (its port alone is no sender: any
    // machine may send from it).
    if (tokenBytes.size() != 8 || bytes.size() != 15 || static_cast<unsigned char>(bytes[0]) != 0xFE ||
        static_cast<unsigned char>(bytes[1]) != 0xFD || bytes[2] != 0 || bytes.substr(3, 8) != tokenBytes)
        return std::nullopt;
    // An empty lobbyQuery means the query address is not known; it must fail even against an empty
    // from.
    if (lobbyQuery.empty() || from != lobbyQuery) return std::nullopt;
    std::string out = "\xFE\xFD\x01";
    out.append(bytes.substr(3, 12));
    std::string pairs;
    int count = 0;
    for (const std::string& key : keyList ? keyList() : std::vector<std::string>()) {
        // A key that breaks the limits ends the list; the keys after it are not asked for their
        // values.
        if (count == 16 || key.empty() || key.size() > 31 || key.find('\0') != std::string::npos) break;
        std::string value = keyValue ? keyValue(key) : std::string();
        const size_t limit = key == "zvtooltip" ? kMaxToolTipBytes : kMaxKeyValueBytes;
        value = CutUtf8(value.substr(0, value.find('\0')), limit);
        // out is 15 bytes here, plus 1 for the count, so the pairs may take 1384 of the 1400
        // bytes, the zero bytes after key and value included.
        if (out.size() + 1 + pairs.size() + key.size() + value.size() + 2 > kMaxQueryAnswerBytes) break;
        pairs += key + '\0' + value + '\0';
        ++count;
    }
    out += char(count);
    out += pairs;
    return out;
}

std::optional<std::string> GameReporter::HandleDatagram(const std::string& from, std::string_view bytes)
{
    if (!IsRegistered()) return std::nullopt;
    const uint16_t port = mConnection->Welcome().queryPort;
    const std::string host = mConnection->PeerHost();
    const std::string lobbyQuery = port != 0 && !host.empty() ? host + ":" + std::to_string(port) : std::string();
    auto answer = AnswerLobbyQuery(mTokenBytes, lobbyQuery, from, bytes, mKeyList, mKeyValue);
    if (answer) mAnswered = true;
    return answer;
}

void GameList::Start(uint32_t room, GameFn onGame, std::function<void(int)> then)
{
    // Set before the request goes out, so HandleEvent can accept this room's events as soon as the
    // lobby sends them.
    mOnGame = std::move(onGame);
    mRoom = room;
    mRunning = true;
    const int64_t q = mConnection->Request("game.list", {{"room", room}}, [then](const LobbyMessage& a) {
        if (then) then(a.IsOk() ? kPresenceOk : PresenceResultOf(a.Text("code", "server")));
    });
    if (q == 0) {
        mRunning = false;
        if (then) then(kPresenceGeneral);
    }
}

void GameList::Stop()
{
    if (mRunning) mConnection->Request("game.list.stop", Json::object(), {});
    mRunning = false;
    // Op 3 goes out even when the list was not running.
    if (mOnGame) mOnGame(3, Game{});
}

bool GameList::HandleEvent(const LobbyMessage& m)
{
    if (m.kind != "ev.game") return false;
    // Events for another room, or after Stop, still count as handled but do not reach the
    // callback.
    if (!mRunning || uint32_t(m.Int("room")) != mRoom) return true;
    Game g;
    g.id = m.Int("id");
    g.channel = m.Text("channel");
    g.name = m.Text("name");
    g.address = m.Text("address");
    g.privateAddress = m.Text("private_address");
    if (m.fields.contains("keys")) g.keys = m.fields["keys"];
    g.direct = m.Bool("direct", false);
    if (mOnGame) mOnGame(int(m.Int("op")), g);
    return true;
}

}  // namespace platform::online
