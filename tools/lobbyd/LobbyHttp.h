#pragma once
// The lobby's web pages, served by libmicrohttpd from the lobby's own
// network thread (its epoll descriptor joins the server's loop):
//   /version  the version text the game must have ("none": any)
//   /ladder   the rating ladder, as plain text
//   /         the launcher page
// Only GET and HEAD; everything else is 404 or 405.

#include <cstdint>
#include <string>

struct MHD_Daemon;

namespace lobbyd {

class LobbyStore;
struct LobbyConfig;

class LobbyHttp {
public:
    // Listens on the config's address and HTTP port (0: a free one).
    LobbyHttp(const LobbyConfig& config, LobbyStore& store);
    ~LobbyHttp();
    LobbyHttp(const LobbyHttp&) = delete;
    LobbyHttp& operator=(const LobbyHttp&) = delete;

    bool Ok() const { return mDaemon != nullptr; }
    // Readable when there is work for Run().
    int EventFd() const;
    void Run();
    uint16_t Port() const;

    // The pages, also for tests.
    std::string Page(const std::string& path, int* status) const;

private:
    const LobbyConfig& mConfig;
    LobbyStore& mStore;
    MHD_Daemon* mDaemon = nullptr;
};

}  // namespace lobbyd
