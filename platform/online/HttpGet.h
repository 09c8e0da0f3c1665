#pragma once
// HTTP GET requests of the kit: the lobby's version text and pages, and any
// http or https address, through libcurl's multi interface (https checked
// as the lobby link is: the authority file or the system's store, the host
// name, TLS 1.2 at the least; no proxy, no redirection). Several requests
// may run at once; like the rest of the kit nothing runs on its own:
// Think() moves every request on, and each one's callback runs exactly
// once, inside Think() (or inside Get when the address is refused at once).
//
// Everything is bounded: the address (2,048 bytes), the answer's head
// (16 KiB), its body (64 KiB unless the caller says less or more, at most
// 1 MiB), the time a request may take (10 s). The answer is HTTP/1.0 or
// 1.1 with a Content-Length, chunked, or ended by the close.

#include "platform/online/TlsStream.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform::online {

struct HttpAddress {
    bool secure = false;
    std::string host;  // a name or an IPv4 address
    uint16_t port = 0;
    std::string path;  // from the first "/", without a fragment
};
// Reads "http://host[:port][/path]" or "https://..."; nullopt when the
// address breaks these rules (no user part, no IPv6 literal, printable
// ASCII only, at most 2,048 bytes).
std::optional<HttpAddress> ParseHttpAddress(std::string_view address);

struct HttpResult {
    bool ok = false;  // an answer was read whole (whatever its status)
    int status = 0;   // the answer's status code
    std::string body;
    std::string error;  // why it failed, for people
};

struct HttpLimits {
    size_t maxBody = 64 << 10;
    size_t maxHead = 16 << 10;
    std::chrono::milliseconds timeout{10000};
};

class HttpGet {
public:
    using Done = std::function<void(const HttpResult& result)>;
    static constexpr size_t kMaxAddressBytes = 2048;
    static constexpr size_t kMaxBodyLimit = 1 << 20;

    HttpGet();
    ~HttpGet();
    HttpGet(const HttpGet&) = delete;
    HttpGet& operator=(const HttpGet&) = delete;

    // Starts a request; its id (0 when the address is refused: then has
    // been called with the error already).
    uint64_t Get(const std::string& address, const TlsClientSettings& tls, Done then, HttpLimits limits = {});
    // Ends a request without calling its callback.
    void Cancel(uint64_t id);
    void Think();
    size_t Pending() const { return mRequests.size(); }

private:
    struct Request;
    std::map<uint64_t, std::unique_ptr<Request>> mRequests;
    uint64_t mNextId = 1;
    void* mMulti = nullptr;  // the libcurl multi handle (none: every Get refused)
};

}  // namespace platform::online
