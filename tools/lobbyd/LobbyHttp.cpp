/*
 * Serves a few small pages through a libmicrohttpd daemon that has no thread of its own, so
 * requests move on only while the owner calls Run(). The owner waits on EventFd() and calls Run();
 * the library then calls Answer, which asks Page() for the text and the status and queues the
 * response. Page() reads the config and the store through references, so both must outlive the
 * object. If the daemon cannot start, its pointer stays null, and the accessors then answer -1 or
 * 0.
 */
#include "tools/lobbyd/LobbyHttp.h"

#include "tools/lobbyd/LobbyConfig.h"
#include "tools/lobbyd/LobbyStore.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>

#include <cstring>

namespace lobbyd {

namespace {

// One pass over the input, so the ampersands it adds are not escaped again. The apostrophe passes
// unchanged, so the result fits element text and double-quoted attributes, not single-quoted ones.
std::string Escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// libmicrohttpd calls this several times for one request and keeps *state in between: null at
// first, then once for each piece of a body, and last with an upload size of 0, when the response
// is queued.
MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*,
                  const char*, size_t* uploadSize, void** state)
{
    // The first call only announces the request.
    if (*state == nullptr) {
        // Only the address counts, as a non-null mark; being static, it needs no freeing when the
        // request ends.
        static int announced;
        *state = &announced;
        return MHD_YES;
    }
    // A body is read and dropped; the answer follows its end.
    if (*uploadSize != 0) {
        *uploadSize = 0;
        return MHD_YES;
    }
    const auto* self = static_cast<const LobbyHttp*>(cls);
    int status = MHD_HTTP_OK;
    std::string body;
    const char* type = "text/plain; charset=utf-8";
    // HEAD takes the same way as GET; the library sends the headers and leaves out the body.
    if (std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0) {
        status = MHD_HTTP_METHOD_NOT_ALLOWED;
        body = "only GET\n";
    } else {
        body = self->Page(url != nullptr ? url : "", &status);
        if (status == MHD_HTTP_OK && std::strcmp(url, "/") == 0) type = "text/html; charset=utf-8";
    }
    // The library sends after this function has returned and body is gone, so it must take a copy.
    MHD_Response* response = MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
    // MHD_NO makes the library close the connection.
    if (response == nullptr) return MHD_NO;
    MHD_add_response_header(response, "Content-Type", type);
    MHD_add_response_header(response, "Cache-Control", "no-store");
    const MHD_Result r = MHD_queue_response(connection, unsigned(status), response);
    // Gives up only this function's reference; a queued response lives on until it is sent.
    MHD_destroy_response(response);
    return r;
}

}  // namespace

LobbyHttp::LobbyHttp(const LobbyConfig& config, LobbyStore& store) : mConfig(config), mStore(store)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(config.httpPort);
    // An address that is not dotted IPv4 leaves mDaemon null, which Ok() reports.
    if (inet_pton(AF_INET, config.listenAddress.c_str(), &addr.sin_addr) != 1) return;
    // The socket address option decides where to listen, not the port argument. At most 64
    // connections are held, and one idle for 10 seconds is closed.
    mDaemon = MHD_start_daemon(MHD_USE_EPOLL, config.httpPort, nullptr, nullptr, &Answer, this, MHD_OPTION_SOCK_ADDR,
                               reinterpret_cast<sockaddr*>(&addr), MHD_OPTION_CONNECTION_LIMIT, 64u,
                               MHD_OPTION_CONNECTION_TIMEOUT, 10u, MHD_OPTION_END);
}

LobbyHttp::~LobbyHttp()
{
    if (mDaemon != nullptr) MHD_stop_daemon(mDaemon);
}

int LobbyHttp::EventFd() const
{
    if (mDaemon == nullptr) return -1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(mDaemon, MHD_DAEMON_INFO_EPOLL_FD);
    return info != nullptr ? info->epoll_fd : -1;
}

void LobbyHttp::Run()
{
    if (mDaemon != nullptr) MHD_run(mDaemon);
}

uint16_t LobbyHttp::Port() const
{
    if (mDaemon == nullptr) return 0;
    // Asks the daemon and not the config, because a configured port 0 is chosen at bind time.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(mDaemon, MHD_DAEMON_INFO_BIND_PORT);
    return info != nullptr ? info->port : 0;
}

std::string LobbyHttp::Page(const std::string& path, int* status) const
{
    *status = MHD_HTTP_OK;
    if (path == "/version") return mConfig.versionText;
    if (path == "/ladder") {
        std::string out = "rank\tnick\trating\tgames\n";
        int rank = 0;
        // The rank just counts rows, so two players with 1040 each get ranks 1 and 2.
        for (const auto& [nick, rating, games] : mStore.Ladder(100))
            out += std::to_string(++rank) + "\t" + nick + "\t" + std::to_string(rating) + "\t" + std::to_string(games) + "\n";
        return out;
    }
    if (path == "/") {
        return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Escape(mConfig.titleName) +
               " lobby</title></head>\n<body><h1>" + Escape(mConfig.titleName) +
               " lobby</h1>\n<p>The lobby is open.</p>\n<p><a href=\"/ladder\">Rating ladder</a></p>\n</body></html>\n";
    }
    *status = MHD_HTTP_NOT_FOUND;
    return "not found\n";
}

}  // namespace lobbyd
