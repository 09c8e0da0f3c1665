/*
 * Runs the client end of a lobby link, moving only when it is called. Connect sends the hello and
 * parks its answer handler in the waiting map; an "ok" answer sets the ready flag, and from then
 * on Request parks its own handlers there by number. Think cuts the received bytes into lines, and
 * HandleLine passes a line to the event handler or to the handler waiting under its number. Lose
 * ends the link and answers what still waits, while Close forgets it silently.
 */
#include "platform/online/LobbyConnection.h"

namespace platform::online {

LobbyConnection::~LobbyConnection() = default;

std::string LobbyConnection::PeerHost() const
{
    if (!mStream) return {};
    const std::string address = mStream->PeerAddress();
    // "a.b.c.d:port" gives "a.b.c.d"; without a colon rfind returns npos and the whole text is
    // kept.
    return address.substr(0, address.rfind(':'));
}

bool LobbyConnection::Connect(const std::string& host, uint16_t port, const TlsClientSettings& settings,
                              const std::string& title, const std::string& key, const std::string& version,
                              WelcomeFn onWelcome, std::string* error)
{
    Close();
    mStream = TlsStream::Connect(host, port, settings, error);
    if (!mStream) return false;
    mLost = false;
    mReady = false;
    mBuffer.clear();
    mSkipping = false;
    mOnWelcome = std::move(onWelcome);
    Json hello = {{"title", title}, {"key", key}, {"version", version}};
    const LobbyMessage m = MakeLobbyRequest("hello", mNextQ++, hello);
    const LobbyStatus status = CheckLobbyRequest(m);
    if (!status.Ok()) {
        // The key itself is never part of a message.
        if (error) *error = "the title, key or version cannot be sent: " + status.code;
        mStream.reset();
        return false;
    }
    // Registered by hand because Request refuses until mReady is set. Lose runs this handler too,
    // so a link that dies before the welcome reports code "lost" through onWelcome.
    mWaiting[m.q] = {"hello", [this](const LobbyMessage& answer) {
                         WelcomeFn done = std::move(mOnWelcome);
                         if (!answer.IsOk()) {
                             if (done) done(false, answer.Text("code"), mWelcome);
                             return;
                         }
                         mWelcome.chatHost = answer.Text("chat_host");
                         // The schema has already held the ports to 1..65535, so the casts cut
                         // nothing off.
                         mWelcome.chatPort = uint16_t(answer.Int("chat_port"));
                         mWelcome.rendezvousPort = uint16_t(answer.Int("rendezvous_port"));
                         mWelcome.queryPort = uint16_t(answer.Int("query_port"));
                         mWelcome.httpPort = uint16_t(answer.Int("http_port"));
                         mWelcome.serverVersion = answer.Text("server_version");
                         mWelcome.versionText = answer.Text("version_text");
                         mWelcome.ladderUrl = answer.Text("ladder_url");
                         mWelcome.launcherUrl = answer.Text("launcher_url");
                         mWelcome.yourAddress = answer.Text("your_address");
                         // Set before the callback, so that the callback can already send
                         // requests.
                         mReady = true;
                         if (done) done(true, {}, mWelcome);
                     }};
    mStream->Write(EncodeLobbyLine(m));
    mStream->Think();
    return true;
}

int64_t LobbyConnection::Request(const std::string& kind, Json fields, AnswerFn then)
{
    if (!mReady || mLost || !mStream) return 0;
    const LobbyMessage m = MakeLobbyRequest(kind, mNextQ, std::move(fields));
    if (!CheckLobbyRequest(m).Ok()) return 0;
    const std::string line = EncodeLobbyLine(m);
    // The limit leaves out the final LF, hence the + 1. A refused request uses up no number, and
    // its handler is dropped uncalled.
    if (line.size() > LobbyLineLimit(kind) + 1 || !mStream->Write(line)) return 0;
    mWaiting[m.q] = {kind, std::move(then)};
    ++mNextQ;
    mStream->Think();
    return m.q;
}

void LobbyConnection::Think()
{
    if (!mStream || mLost) return;
    mStream->Think();
    const std::string bytes = mStream->Read();
    size_t start = 0;
    while (start < bytes.size() && !mLost) {
        const size_t lf = bytes.find('\n', start);
        const size_t end = lf == std::string::npos ? bytes.size() : lf;
        if (!mSkipping) mBuffer.append(bytes, start, end - start);
        // The overlong line is counted once; its remaining bytes are skipped up to the LF, where
        // mSkipping is cleared again.
        if (mBuffer.size() > kLobbyMaxReportLineBytes) {
            ++mDropped;
            mBuffer.clear();
            mSkipping = true;
        }
        if (lf == std::string::npos) break;
        if (!mSkipping) {
            const std::string line = std::move(mBuffer);
            mBuffer.clear();
            HandleLine(line);
        }
        mBuffer.clear();
        mSkipping = false;
        start = lf + 1;
    }
    // mStream is tested again because a handler run above may have called Close().
    if (mStream && !mLost &&
        (mStream->GetState() == TlsStream::State::Failed || mStream->GetState() == TlsStream::State::Closed))
        Lose(mStream->GetError());
}

void LobbyConnection::HandleLine(std::string_view line)
{
    const LobbyParse parse = ParseLobbyLine(line);
    if (!parse.status.Ok()) {
        ++mDropped;
        return;
    }
    const LobbyMessage& m = *parse.message;
    if (m.IsEvent()) {
        if (!CheckLobbyEvent(m).Ok()) {
            ++mDropped;
            return;
        }
        if (m.kind == "ev.closed") {
            // The server ends the link; its reason reaches the lost handler.
            Lose(m.Text("code"));
            return;
        }
        if (mOnEvent) mOnEvent(m);
        return;
    }
    const auto it = mWaiting.find(m.q);
    if (it == mWaiting.end() || !CheckLobbyAnswer(m, it->second.kind).Ok()) {
        ++mDropped;
        return;
    }
    Waiting waiting = std::move(it->second);
    // Erased before the call, since the handler may add requests or clear the map through Close().
    mWaiting.erase(it);
    if (waiting.then) waiting.then(m);
}

void LobbyConnection::Lose(const std::string& why)
{
    if (mLost) return;
    mLost = true;
    const bool wasReady = mReady;
    mReady = false;
    std::map<int64_t, Waiting> waiting;
    // The map is emptied first, so handlers that touch mWaiting cannot disturb this loop. With
    // mLost already set, a Request made from them returns 0.
    waiting.swap(mWaiting);
    for (auto& [q, w] : waiting) {
        if (w.then) w.then(MakeLobbyErr(q, kLost, why));
    }
    if (mStream) mStream->Close();
    if (wasReady && mOnLost) mOnLost(why);
}

void LobbyConnection::Close()
{
    if (mStream) {
        mStream->Close();
        mStream->Think();
    }
    mStream.reset();
    // Unlike in Lose, the waiting handlers are destroyed without being called, and the lost
    // handler stays silent.
    mWaiting.clear();
    mReady = false;
    mLost = false;
}

}  // namespace platform::online
