#pragma once
// A TLS link over a non-blocking TCP socket (GnuTLS). Nothing blocks: the
// owner calls Think() whenever it likes (or when the socket is ready) and the
// link connects, shakes hands, reads what has arrived and writes what is
// queued. TLS 1.2 is the oldest version either side accepts. A client
// checks the server's certificate against its authority (a CA file, or the
// system's store when none is named) and against the host name it dialled
// (an IP address is compared with the certificate's IP addresses).
//
// The same class serves the lobby server: Accept() wraps an accepted socket
// with the server's certificate and key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::online {

struct TlsClientSettings {
    // A PEM file of the authorities to trust; empty: the system's store.
    std::string authorityFile;
    // The name the certificate must carry; empty: the host that is dialled.
    std::string expectedName;
    // The oldest protocol version: 12 for TLS 1.2 (the least accepted), 13.
    int minimumVersion = 12;
    // The local address to connect from (empty: the system's choice).
    std::string sourceAddress;
};

// The server's certificate chain and key, loaded once, shared by its links.
class TlsServerCredentials {
public:
    static std::shared_ptr<TlsServerCredentials> FromFiles(const std::string& certificateFile,
                                                           const std::string& keyFile, std::string* error);
    ~TlsServerCredentials();
    TlsServerCredentials(const TlsServerCredentials&) = delete;
    TlsServerCredentials& operator=(const TlsServerCredentials&) = delete;
    void* Handle() const { return mHandle; }
    // The protocol versions offered; tests narrow it. A GnuTLS priority text.
    std::string priority;

private:
    TlsServerCredentials() = default;
    void* mHandle = nullptr;
};

class TlsStream {
public:
    enum class State { Connecting, Handshaking, Open, Closed, Failed };

    // Starts connecting to host:port (a numeric address or a name, resolved
    // now). Null with a message when the address is bad or no socket can be
    // made; a refused or unreachable peer shows later as Failed.
    static std::unique_ptr<TlsStream> Connect(const std::string& host, uint16_t port, const TlsClientSettings& settings,
                                              std::string* error);
    // Takes over an accepted socket (made non-blocking here).
    static std::unique_ptr<TlsStream> Accept(int fd, std::shared_ptr<TlsServerCredentials> credentials,
                                             std::string* error);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Moves the link on as far as it goes without waiting.
    void Think();

    State GetState() const { return mState; }
    bool IsOpen() const { return mState == State::Open; }
    // Why the link failed or closed (empty while it lives).
    const std::string& GetError() const { return mError; }
    // The negotiated version (12, 13), 0 before the hand-shake.
    int GetVersion() const { return mVersion; }

    // Queues bytes to send. False (nothing queued) when the link is closed
    // or failed, or when more than the queue limit would wait.
    bool Write(std::string_view bytes);
    // Takes up to max bytes of what has arrived.
    std::string Read(size_t max = SIZE_MAX);
    size_t Readable() const { return mInbound.size(); }
    size_t PendingWrite() const { return mOutbound.size(); }
    // Sends what is queued, then says goodbye and closes.
    void Close();

    int GetFd() const { return mFd; }
    // The socket should be watched for writing too.
    bool WantsWrite() const;
    // The peer's address as "a.b.c.d:port" (empty when unknown).
    std::string PeerAddress() const;

    static constexpr size_t kMaxQueuedBytes = 1 << 20;
    static constexpr size_t kMaxInboundBytes = 256 << 10;

private:
    TlsStream() = default;
    void Fail(std::string error);
    bool StartSession(bool server, const TlsClientSettings* client, TlsServerCredentials* serverCredentials);
    void Progress();

    int mFd = -1;
    void* mSession = nullptr;
    void* mClientCredentials = nullptr;
    std::shared_ptr<TlsServerCredentials> mServerCredentials;
    State mState = State::Connecting;
    std::string mError;
    std::string mInbound, mOutbound;
    std::string mVerifyName;
    size_t mRetrySend = 0;  // bytes of a send that must be repeated
    bool mClosing = false;
    bool mWantWrite = false;
    int mVersion = 0;
};

// A listening TCP socket on address:port (port 0: a free one), non-blocking.
// -1 with a message on failure.
int ListenTcp(const std::string& address, uint16_t port, std::string* error);
// The local port of a socket (0 when unknown).
uint16_t LocalPort(int fd);
// A connection waiting on a listening socket, or -1 when none.
int AcceptTcp(int listenFd);

}  // namespace platform::online
