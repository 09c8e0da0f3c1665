#pragma once
// The kit's link to the lobby server: a TLS link carrying lobby lines,
// the hello that opens it, requests matched with their answers, events.
// Nothing runs on its own: Think() reads and writes, and every callback
// runs inside Think() (or inside the call that caused it), after the line
// was read and checked against the schema of its kind. A line that fails
// the check is dropped and counted; it never reaches a callback.

#include "platform/online/LobbyLine.h"
#include "platform/online/TlsStream.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace platform::online {

struct LobbyWelcome {
    std::string chatHost;
    uint16_t chatPort = 0, rendezvousPort = 0, queryPort = 0, httpPort = 0;
    std::string serverVersion, versionText, ladderUrl, launcherUrl;
    // The address the lobby saw this link come from ("a.b.c.d"; empty when
    // the lobby did not say).
    std::string yourAddress;
};

class LobbyConnection {
public:
    using AnswerFn = std::function<void(const LobbyMessage& answer)>;  // "ok" or "err"
    using EventFn = std::function<void(const LobbyMessage& event)>;
    using WelcomeFn = std::function<void(bool ok, const std::string& code, const LobbyWelcome& welcome)>;
    using LostFn = std::function<void(const std::string& why)>;

    LobbyConnection() = default;
    ~LobbyConnection();
    LobbyConnection(const LobbyConnection&) = delete;
    LobbyConnection& operator=(const LobbyConnection&) = delete;

    // Starts the link and sends the hello; onWelcome follows. False with a
    // message when the address is bad (no callback then). The title key is
    // sent once and kept nowhere else.
    bool Connect(const std::string& host, uint16_t port, const TlsClientSettings& settings, const std::string& title,
                 const std::string& key, const std::string& version, WelcomeFn onWelcome, std::string* error);
    // Sends a request checked against its schema first; its answer goes to
    // then. 0 (and nothing sent) when the request breaks the schema or the
    // link is not up.
    int64_t Request(const std::string& kind, Json fields, AnswerFn then);
    void SetEventHandler(EventFn handler) { mOnEvent = std::move(handler); }
    // The link went away (after the welcome): every waiting request is
    // answered "err" with code "lost" first.
    void SetLostHandler(LostFn handler) { mOnLost = std::move(handler); }

    void Think();
    bool IsReady() const { return mReady; }
    bool IsConnected() const { return mStream != nullptr && !mLost; }
    const LobbyWelcome& Welcome() const { return mWelcome; }
    // The lobby's address as this link reaches it ("a.b.c.d"; empty while
    // there is no open link).
    std::string PeerHost() const;
    size_t DroppedLines() const { return mDropped; }
    void Close();

    // What a waiting request is answered with when the link goes.
    static constexpr const char* kLost = "lost";

private:
    void HandleLine(std::string_view line);
    void Lose(const std::string& why);

    std::unique_ptr<TlsStream> mStream;
    std::string mBuffer;
    bool mSkipping = false;
    bool mReady = false;
    bool mLost = false;
    int64_t mNextQ = 1;
    struct Waiting {
        std::string kind;
        AnswerFn then;
    };
    std::map<int64_t, Waiting> mWaiting;
    EventFn mOnEvent;
    LostFn mOnLost;
    WelcomeFn mOnWelcome;
    LobbyWelcome mWelcome;
    size_t mDropped = 0;
};

}  // namespace platform::online
