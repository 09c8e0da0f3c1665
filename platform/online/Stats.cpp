/*
 * Sends the statistics requests over the shared lobby connection and gives each caller a presence
 * result plus the one text field it asked for. It keeps no state between calls, so the caller
 * carries the match key from OpenGame to the later ones.
 */
#include "platform/online/Stats.h"

#include "platform/online/Presence.h"

namespace platform::online {

// then must not be empty here, since it is called untested; the public methods pass a lambda that
// tests the caller's callback.
void Stats::Send(const std::string& kind, Json fields, std::function<void(int, const LobbyMessage&)> then)
{
    const int64_t q = mConnection->Request(kind, std::move(fields), [then](const LobbyMessage& answer) {
        then(answer.IsOk() ? kPresenceOk : PresenceResultOf(answer.Text("code", "server")), answer);
    });
    if (q == 0) then(mConnection->IsReady() ? kPresenceGeneral : kPresenceLost, LobbyMessage{});
}

void Stats::OpenGame(const std::string& stagingRoom, std::function<void(int, const std::string&)> then)
{
    Send("stats.open", {{"channel", stagingRoom}},
         [then](int r, const LobbyMessage& a) { if (then) then(r, a.Text("match_key")); });
}

void Stats::GetAuth(const std::string& matchKey, std::function<void(int, const std::string&)> then)
{
    Send("stats.auth", {{"match_key", matchKey}}, [then](int r, const LobbyMessage& a) { if (then) then(r, a.Text("auth")); });
}

void Stats::SendReport(const std::string& matchKey, const std::string& report, bool final, std::function<void(int)> then)
{
    // An empty report is refused like an oversized one, before anything is sent: 32,767 bytes go
    // out, 32,768 give result 1.
    if (report.size() > kMaxReportBytes || report.empty()) {
        if (then) then(kPresenceGeneral);
        return;
    }
    Send("stats.report", {{"match_key", matchKey}, {"report", report}, {"final", final}},
         [then](int r, const LobbyMessage&) { if (then) then(r); });
}

void Stats::GetPersistData(uint32_t profile, int kind, std::function<void(int, const std::string&)> then)
{
    Send("rating.get", {{"profile", profile}, {"data_kind", kind}},
         [then](int r, const LobbyMessage& a) { if (then) then(r, a.Text("data")); });
}

}  // namespace platform::online
