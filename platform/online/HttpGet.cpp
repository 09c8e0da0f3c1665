#include "platform/online/HttpGet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform::online {

namespace {

std::string Lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool AllOf(std::string_view s, bool (*pred)(char))
{
    return std::all_of(s.begin(), s.end(), pred);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsHostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

// What a request reads and writes: the kit's TLS stream or a plain socket.
class Transport {
public:
    virtual ~Transport() = default;
    virtual void Think() = 0;
    virtual bool IsOpen() const = 0;
    // Failed with a reason; a peer that closed is not a failure.
    virtual bool Failed(std::string* why) const = 0;
    virtual bool PeerClosed() const = 0;
    virtual bool Write(std::string_view bytes) = 0;
    virtual std::string Read(size_t max) = 0;
};

class TlsTransport : public Transport {
public:
    explicit TlsTransport(std::unique_ptr<TlsStream> s) : mStream(std::move(s)) {}
    void Think() override { mStream->Think(); }
    bool IsOpen() const override { return mStream->IsOpen(); }
    bool Failed(std::string* why) const override
    {
        if (mStream->GetState() != TlsStream::State::Failed) return false;
        *why = mStream->GetError();
        return true;
    }
    bool PeerClosed() const override { return mStream->GetState() == TlsStream::State::Closed; }
    bool Write(std::string_view bytes) override { return mStream->Write(bytes); }
    std::string Read(size_t max) override { return mStream->Read(max); }

private:
    std::unique_ptr<TlsStream> mStream;
};

class PlainTransport : public Transport {
public:
    static std::unique_ptr<PlainTransport> Connect(const std::string& host, uint16_t port, std::string* error)
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
        if (gai != 0 || found == nullptr) {
            *error = "cannot resolve \"" + host + "\": " + gai_strerror(gai);
            return nullptr;
        }
        auto t = std::unique_ptr<PlainTransport>(new PlainTransport());
        t->mFd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol);
        if (t->mFd < 0) {
            *error = std::string("socket: ") + std::strerror(errno);
            freeaddrinfo(found);
            return nullptr;
        }
        const int rc = connect(t->mFd, found->ai_addr, found->ai_addrlen);
        const int connectErrno = errno;
        freeaddrinfo(found);
        if (rc == 0) t->mConnected = true;
        else if (connectErrno != EINPROGRESS) t->mError = std::string("connect: ") + std::strerror(connectErrno);
        return t;
    }
    ~PlainTransport() override
    {
        if (mFd >= 0) close(mFd);
    }
    void Think() override
    {
        if (!mError.empty() || mFd < 0) return;
        if (!mConnected) {
            pollfd p{mFd, POLLOUT, 0};
            if (poll(&p, 1, 0) <= 0) return;
            int soError = 0;
            socklen_t len = sizeof soError;
            getsockopt(mFd, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError != 0) {
                mError = std::string("connect: ") + std::strerror(soError);
                return;
            }
            mConnected = true;
        }
        while (!mOutbound.empty()) {
            const ssize_t n = send(mFd, mOutbound.data(), mOutbound.size(), MSG_NOSIGNAL);
            if (n > 0) {
                mOutbound.erase(0, size_t(n));
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            mError = std::string("send: ") + std::strerror(errno);
            return;
        }
        char buf[4096];
        while (!mPeerClosed && mInbound.size() < kMaxInbound) {
            const ssize_t n = recv(mFd, buf, sizeof buf, 0);
            if (n > 0) {
                mInbound.append(buf, size_t(n));
                continue;
            }
            if (n == 0) mPeerClosed = true;
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                mError = std::string("recv: ") + std::strerror(errno);
            break;
        }
    }
    bool IsOpen() const override { return mConnected && mError.empty(); }
    bool Failed(std::string* why) const override
    {
        if (mError.empty()) return false;
        *why = mError;
        return true;
    }
    bool PeerClosed() const override { return mPeerClosed; }
    bool Write(std::string_view bytes) override
    {
        if (!mError.empty()) return false;
        mOutbound.append(bytes);
        return true;
    }
    std::string Read(size_t max) override
    {
        const size_t n = std::min(max, mInbound.size());
        std::string out = mInbound.substr(0, n);
        mInbound.erase(0, n);
        return out;
    }

private:
    PlainTransport() = default;
    static constexpr size_t kMaxInbound = 256 << 10;
    int mFd = -1;
    bool mConnected = false, mPeerClosed = false;
    std::string mError, mInbound, mOutbound;
};

}  // namespace

std::optional<HttpAddress> ParseHttpAddress(std::string_view text)
{
    if (text.size() > HttpGet::kMaxAddressBytes) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; })) return std::nullopt;
    HttpAddress a;
    const std::string lowered = Lower(text.substr(0, std::min<size_t>(text.size(), 8)));
    if (lowered.starts_with("https://")) {
        a.secure = true;
        text.remove_prefix(8);
    } else if (lowered.starts_with("http://")) {
        text.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    const size_t hash = text.find('#');
    if (hash != std::string_view::npos) text = text.substr(0, hash);
    const size_t slash = text.find_first_of("/?");
    std::string_view authority = text.substr(0, slash);
    a.path = slash == std::string_view::npos ? "/" : std::string(text.substr(slash));
    if (a.path.front() == '?') a.path.insert(0, "/");
    a.port = a.secure ? 443 : 80;
    const size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !AllOf(port, IsDigit)) return std::nullopt;
        const int value = std::stoi(std::string(port));
        if (value < 1 || value > 65535) return std::nullopt;
        a.port = uint16_t(value);
        authority = authority.substr(0, colon);
    }
    if (authority.empty() || authority.size() > 253 || !AllOf(authority, IsHostChar)) return std::nullopt;
    a.host = std::string(authority);
    return a;
}

struct HttpGet::Request {
    HttpAddress address;
    HttpLimits limits;
    Done then;
    std::unique_ptr<Transport> transport;
    std::chrono::steady_clock::time_point deadline;
    bool sent = false;
    std::string buffer;  // what came and is not read yet
    bool headRead = false;
    HttpResult result;
    enum class Framing { Length, Chunked, Close } framing = Framing::Close;
    size_t length = 0;
    // Chunked bodies: the bytes left of the current chunk, or reading sizes.
    size_t chunkLeft = 0;
    bool inChunk = false, trailers = false;

    // Fails the request or completes it: true once it is over.
    bool Fail(std::string why)
    {
        result.ok = false;
        result.body.clear();
        result.error = std::move(why);
        return true;
    }
    bool Complete()
    {
        result.ok = true;
        return true;
    }
    bool ReadHead()
    {
        const size_t end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (buffer.size() > limits.maxHead) return Fail("the answer's head is too long");
            return false;
        }
        if (end + 4 > limits.maxHead) return Fail("the answer's head is too long");
        const std::string head = buffer.substr(0, end);
        buffer.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string status = head.substr(0, lineEnd);
        if (!(status.starts_with("HTTP/1.1 ") || status.starts_with("HTTP/1.0 ")) || status.size() < 12 ||
            !AllOf(std::string_view(status).substr(9, 3), IsDigit) || (status.size() > 12 && status[12] != ' '))
            return Fail("not an HTTP answer");
        result.status = std::stoi(status.substr(9, 3));
        if (result.status < 200) return Fail("an interim answer was not asked for");
        bool haveLength = false, chunked = false;
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos || colon == 0) return Fail("a header line without a name");
            const std::string name = Lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            if (name == "content-length") {
                if (value.empty() || value.size() > 10 || !AllOf(value, IsDigit)) return Fail("a bad Content-Length");
                const size_t n = size_t(std::stoull(value));
                if (haveLength && n != length) return Fail("two Content-Lengths");
                haveLength = true;
                length = n;
            } else if (name == "transfer-encoding") {
                if (Lower(value) != "chunked") return Fail("a transfer coding that is not chunked");
                chunked = true;
            }
        }
        if (haveLength && chunked) return Fail("both a length and chunks");
        headRead = true;
        if (result.status == 204 || result.status == 304) return Complete();
        if (chunked) framing = Framing::Chunked;
        else if (haveLength) {
            if (length > limits.maxBody) return Fail("the body is too long");
            framing = Framing::Length;
        }
        return false;
    }
    bool ReadChunks()
    {
        for (;;) {
            if (inChunk) {
                const size_t n = std::min(chunkLeft, buffer.size());
                result.body.append(buffer, 0, n);
                buffer.erase(0, n);
                chunkLeft -= n;
                if (chunkLeft > 0) return false;
                if (buffer.size() < 2) return false;
                if (buffer.compare(0, 2, "\r\n") != 0) return Fail("a chunk without its line end");
                buffer.erase(0, 2);
                inChunk = false;
                continue;
            }
            const size_t end = buffer.find("\r\n");
            if (end == std::string::npos) return buffer.size() > 1024 ? Fail("a chunk line is too long") : false;
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            if (trailers) {
                if (line.empty()) return Complete();
                continue;
            }
            const std::string size = line.substr(0, line.find(';'));
            if (size.empty() || size.size() > 8 || !AllOf(size, IsHex)) return Fail("a bad chunk size");
            chunkLeft = size_t(std::stoul(size, nullptr, 16));
            if (chunkLeft == 0) {
                trailers = true;
                continue;
            }
            if (result.body.size() + chunkLeft > limits.maxBody) return Fail("the body is too long");
            inChunk = true;
        }
    }
    // Moves the request on; true once it is over (result set).
    bool Step()
    {
        if (std::chrono::steady_clock::now() > deadline) return Fail("timed out");
        transport->Think();
        if (!sent && transport->IsOpen()) {
            std::string host = address.host;
            if (address.port != (address.secure ? 443 : 80)) host += ":" + std::to_string(address.port);
            if (!transport->Write("GET " + address.path + " HTTP/1.1\r\nHost: " + host +
                                  "\r\nUser-Agent: velmora\r\nAccept: */*\r\nConnection: close\r\n\r\n"))
                return Fail("cannot send the request");
            sent = true;
            transport->Think();
        }
        // What came is read first: an answer may be whole before the link ends.
        buffer += transport->Read(SIZE_MAX);
        if (ReadAnswer()) return true;
        std::string why;
        if (transport->Failed(&why)) return Fail(why);
        if (!transport->PeerClosed()) return false;
        if (headRead && framing == Framing::Close) return Complete();
        return Fail(headRead ? "the server closed before the end of its answer" : "the server closed before its answer");
    }
    bool ReadAnswer()
    {
        if (!headRead) {
            if (ReadHead()) return true;  // refused, or an answer without a body
            if (!headRead) return false;  // the head is not all here yet
        }
        switch (framing) {
        case Framing::Length: {
            const size_t n = std::min(length - result.body.size(), buffer.size());
            result.body.append(buffer, 0, n);
            buffer.erase(0, n);
            return result.body.size() == length ? Complete() : false;
        }
        case Framing::Chunked:
            return ReadChunks();
        case Framing::Close:
            result.body += buffer;
            buffer.clear();
            return result.body.size() > limits.maxBody ? Fail("the body is too long") : false;
        }
        return false;
    }
};

HttpGet::HttpGet() = default;
HttpGet::~HttpGet() = default;

uint64_t HttpGet::Get(const std::string& text, const TlsClientSettings& tls, Done then, HttpLimits limits)
{
    HttpResult refused;
    const auto address = ParseHttpAddress(text);
    if (!address) refused.error = "not an http or https address";
    limits.maxBody = std::min(limits.maxBody, kMaxBodyLimit);
    auto request = std::make_unique<Request>();
    if (address) {
        std::string error;
        if (address->secure) {
            auto stream = TlsStream::Connect(address->host, address->port, tls, &error);
            if (stream) request->transport = std::make_unique<TlsTransport>(std::move(stream));
        } else {
            request->transport = PlainTransport::Connect(address->host, address->port, &error);
        }
        if (!request->transport) refused.error = error;
    }
    if (!refused.error.empty()) {
        if (then) then(refused);
        return 0;
    }
    request->address = *address;
    request->limits = limits;
    request->then = std::move(then);
    request->deadline = std::chrono::steady_clock::now() + limits.timeout;
    const uint64_t id = mNextId++;
    mRequests.emplace(id, std::move(request));
    return id;
}

void HttpGet::Cancel(uint64_t id) { mRequests.erase(id); }

void HttpGet::Think()
{
    std::vector<uint64_t> ids;
    for (const auto& [id, r] : mRequests) ids.push_back(id);
    for (uint64_t id : ids) {
        const auto it = mRequests.find(id);
        if (it == mRequests.end() || !it->second->Step()) continue;
        // Taken out first: the callback may start or cancel requests.
        std::unique_ptr<Request> done = std::move(it->second);
        mRequests.erase(it);
        if (done->then) done->then(done->result);
    }
}

}  // namespace platform::online
