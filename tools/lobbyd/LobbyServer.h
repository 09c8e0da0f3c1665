#pragma once
// The lobby server's network loop: one epoll thread for the TLS control
// port (and, later, the UDP and HTTP ports), handing lines to the
// dispatcher and its answers back to the links.

#include "platform/online/TlsStream.h"
#include "tools/lobbyd/LobbyConfig.h"
#include "tools/lobbyd/LobbyDispatcher.h"
#include "tools/lobbyd/LobbyHttp.h"
#include "tools/lobbyd/LobbyStore.h"
#include "tools/lobbyd/PasswordHasher.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace lobbyd {

class LobbyServer {
public:
    // Opens the store, loads the certificate, listens. Null with a message.
    static std::unique_ptr<LobbyServer> Start(const LobbyConfig& config, std::string* error);
    ~LobbyServer();

    // Runs until Stop() (from any thread or a signal handler).
    void Run();
    void Stop();
    uint16_t ControlPort() const { return mControlPort; }
    uint16_t HttpPort() const { return mHttp ? mHttp->Port() : 0; }
    // The chat server's password (what `--chat-config` writes).
    const std::string& ChatPassword() const { return mChatPassword; }

    // Handshakes that take longer are dropped.
    static constexpr int64_t kHandshakeMs = 10000;

private:
    struct Connection {
        std::unique_ptr<platform::online::TlsStream> stream;
        std::string partial;
        bool skipping = false;  // inside a line that was too long
        int64_t startedMs = 0;
        uint32_t events = 0;
    };
    LobbyServer() = default;
    void Accept();
    void Pump(uint64_t id);
    void Flush(uint64_t id);
    void Drain(uint64_t id, Connection& c);
    void ReadDatagrams(int fd, bool rendezvous);
    void SendQueries();
    void Drop(uint64_t id);
    void Watch(uint64_t id, Connection& c);

    LobbyConfig mConfig;
    std::unique_ptr<LobbyStore> mStore;
    std::unique_ptr<PasswordHasher> mHasher;
    std::unique_ptr<LobbyDispatcher> mDispatcher;
    std::unique_ptr<LobbyHttp> mHttp;
    std::shared_ptr<platform::online::TlsServerCredentials> mCredentials;
    std::string mChatPassword;
    int mEpoll = -1;
    int mListen = -1;
    int mQuery = -1;
    int mRendezvous = -1;
    int mStopFd = -1;
    uint16_t mControlPort = 0;
    std::map<uint64_t, Connection> mConnections;
    std::map<int, uint64_t> mByFd;
};

int64_t WallClockMs();

}  // namespace lobbyd
