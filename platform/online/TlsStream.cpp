/*
 * Runs TLS over a non-blocking TCP socket with GnuTLS, as client or as server. Connect or Accept
 * makes the stream and StartSession sets up its session; from then on the owner calls Think
 * repeatedly, which moves the state from Connecting through Handshaking to Open and then lets
 * Progress move the bytes. Write and Read touch just the two buffers, so data waits there between
 * calls of Think. Fail and Close end the stream, but its descriptor is closed in the destructor.
 * The functions at the end make and accept plain TCP sockets.
 */
#include "platform/online/TlsStream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform::online {

namespace {

// Versions older than TLS 1.2 are never offered.
constexpr const char* kPriority12 = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
// Chosen for clients whose minimumVersion is 13 or more.
constexpr const char* kPriority13 = "NORMAL:-VERS-ALL:+VERS-TLS1.3";

// Every entry point that uses GnuTLS calls this first; call_once makes that cheap and keeps
// threads from initializing it twice.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { gnutls_global_init(); });
}

// The flags are read first so that O_NONBLOCK is added to those already set instead of replacing
// them.
bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Reads errno, so call it before anything else that might change it.
std::string SystemError(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// Tells addresses from DNS names, because the TLS server name extension carries names and not
// literal addresses.
bool IsNumericAddress(const std::string& host)
{
    in_addr a4;
    in6_addr a6;
    return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

gnutls_session_t Session(void* p) { return static_cast<gnutls_session_t>(p); }

}  // namespace

// Returns null and fills error on failure. Until mHandle is set the credentials have to be freed
// by hand; after that the object's destructor does it.
std::shared_ptr<TlsServerCredentials> TlsServerCredentials::FromFiles(const std::string& certificateFile,
                                                                     const std::string& keyFile, std::string* error)
{
    GlobalInit();
    gnutls_certificate_credentials_t cred = nullptr;
    if (gnutls_certificate_allocate_credentials(&cred) != GNUTLS_E_SUCCESS) {
        if (error) *error = "cannot allocate TLS credentials";
        return nullptr;
    }
    const int rc = gnutls_certificate_set_x509_key_file(cred, certificateFile.c_str(), keyFile.c_str(), GNUTLS_X509_FMT_PEM);
    if (rc < 0) {
        if (error) *error = "cannot load the certificate \"" + certificateFile + "\" and key: " + gnutls_strerror(rc);
        gnutls_certificate_free_credentials(cred);
        return nullptr;
    }
    std::shared_ptr<TlsServerCredentials> out(new TlsServerCredentials());
    out->mHandle = cred;
    out->priority = kPriority12;
    return out;
}

TlsServerCredentials::~TlsServerCredentials()
{
    if (mHandle != nullptr) gnutls_certificate_free_credentials(static_cast<gnutls_certificate_credentials_t>(mHandle));
}

// Null means the stream could not be set up. A connection refused at once is different: it gives a
// stream in the Failed state, so the caller must look at the state too. The name lookup can block,
// and only the first address found is tried.
std::unique_ptr<TlsStream> TlsStream::Connect(const std::string& host, uint16_t port, const TlsClientSettings& settings,
                                              std::string* error)
{
    GlobalInit();
    if (host.empty() || port == 0) {
        if (error) *error = "no host or port";
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int gai = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (gai != 0 || found == nullptr) {
        if (error) *error = "cannot resolve \"" + host + "\": " + gai_strerror(gai);
        return nullptr;
    }
    // From here on the stream owns the socket, so the early returns below close it through the
    // destructor, while found still has to be freed by hand.
    std::unique_ptr<TlsStream> s(new TlsStream());
    s->mFd = socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, found->ai_protocol);
    if (s->mFd < 0 || !SetNonBlocking(s->mFd)) {
        if (error) *error = SystemError("socket");
        freeaddrinfo(found);
        return nullptr;
    }
    const int one = 1;
    setsockopt(s->mFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A source address works for IPv4 alone; with an IPv6 destination the connection is refused
    // here. The local port stays 0, which lets the system pick one.
    if (!settings.sourceAddress.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (found->ai_family != AF_INET || inet_pton(AF_INET, settings.sourceAddress.c_str(), &local.sin_addr) != 1 ||
            bind(s->mFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            if (error) *error = "cannot connect from \"" + settings.sourceAddress + "\"";
            freeaddrinfo(found);
            return nullptr;
        }
    }
    const int rc = connect(s->mFd, found->ai_addr, found->ai_addrlen);
    // Saved at once, because freeing the address list and setting up TLS can both change errno.
    const int connectErrno = errno;
    freeaddrinfo(found);
    // Must be set before StartSession, which uses it for the server name and the certificate
    // check.
    s->mVerifyName = settings.expectedName.empty() ? host : settings.expectedName;
    if (!s->StartSession(false, &settings, nullptr)) {
        if (error) *error = s->mError;
        return nullptr;
    }
    s->mState = State::Connecting;
    if (rc == 0) {
        s->mState = State::Handshaking;
    } else if (connectErrno != EINPROGRESS) {
        // SystemError reads errno, so the saved value is put back first.
        errno = connectErrno;
        s->Fail(SystemError("connect"));
    }
    return s;
}

// Takes over fd even when it fails: the stream holds it before the checks, so its destructor
// closes it and the caller must not close it again.
std::unique_ptr<TlsStream> TlsStream::Accept(int fd, std::shared_ptr<TlsServerCredentials> credentials, std::string* error)
{
    GlobalInit();
    std::unique_ptr<TlsStream> s(new TlsStream());
    s->mFd = fd;
    if (fd < 0 || credentials == nullptr || !SetNonBlocking(fd)) {
        if (error) *error = "no socket or credentials";
        return nullptr;
    }
    // The GnuTLS session refers to the credentials without copying them, so the stream keeps a
    // share of them for as long as it lives.
    s->mServerCredentials = std::move(credentials);
    if (!s->StartSession(true, nullptr, s->mServerCredentials.get())) {
        if (error) *error = s->mError;
        return nullptr;
    }
    s->mState = State::Handshaking;
    return s;
}

bool TlsStream::StartSession(bool server, const TlsClientSettings* client, TlsServerCredentials* serverCredentials)
{
    gnutls_session_t session = nullptr;
    if (gnutls_init(&session, (server ? GNUTLS_SERVER : GNUTLS_CLIENT) | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS) {
        mError = "cannot start a TLS session";
        return false;
    }
    // Stored before the remaining steps so that the destructor frees the session if one of them
    // fails. The client credentials below follow the same rule.
    mSession = session;
    int rc = 0;
    if (server) {
        rc = gnutls_priority_set_direct(session, serverCredentials->priority.c_str(), nullptr);
        if (rc == 0)
            rc = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE,
                                        static_cast<gnutls_certificate_credentials_t>(serverCredentials->Handle()));
        // Clients are not asked for a certificate.
        gnutls_certificate_server_set_request(session, GNUTLS_CERT_IGNORE);
    } else {
        gnutls_certificate_credentials_t cred = nullptr;
        rc = gnutls_certificate_allocate_credentials(&cred);
        if (rc == 0) {
            mClientCredentials = cred;
            if (client->authorityFile.empty()) {
                rc = gnutls_certificate_set_x509_system_trust(cred);
                // Success returns the number of certificates loaded, say 140, while the steps
                // below run only on 0, so a count is turned into 0 and a negative error is kept.
                if (rc >= 0) rc = 0;
            } else {
                const int count =
                    gnutls_certificate_set_x509_trust_file(cred, client->authorityFile.c_str(), GNUTLS_X509_FMT_PEM);
                // Here a count of 0 is an error too, since a file without certificates would leave
                // nothing to check the server against.
                if (count <= 0) {
                    mError = "cannot read the authority file \"" + client->authorityFile + "\"";
                    return false;
                }
            }
        }
        if (rc == 0) rc = gnutls_priority_set_direct(session, client->minimumVersion >= 13 ? kPriority13 : kPriority12, nullptr);
        if (rc == 0) rc = gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, cred);
        if (rc == 0 && !IsNumericAddress(mVerifyName))
            rc = gnutls_server_name_set(session, GNUTLS_NAME_DNS, mVerifyName.data(), mVerifyName.size());
        // The chain and the name are checked during the hand-shake, which
        // fails when either does not hold.
        if (rc == 0) gnutls_session_set_verify_cert(session, mVerifyName.c_str(), 0);
    }
    if (rc != 0) {
        mError = std::string("cannot set up TLS: ") + gnutls_strerror(rc);
        return false;
    }
    gnutls_transport_set_int(session, mFd);
    // 0 turns off GnuTLS's own time limit; the hand-shake goes on for as long as Think is called.
    gnutls_handshake_set_timeout(session, 0);
    return true;
}

// The session goes first because it refers to the credentials and the socket released after it.
TlsStream::~TlsStream()
{
    if (mSession != nullptr) gnutls_deinit(Session(mSession));
    if (mClientCredentials != nullptr)
        gnutls_certificate_free_credentials(static_cast<gnutls_certificate_credentials_t>(mClientCredentials));
    if (mFd >= 0) close(mFd);
}

// The first error is kept: a stream that has already failed or closed ignores later ones. Unsent
// bytes are dropped, but received ones stay for Read. The socket is shut down and not closed, so
// the descriptor stays valid until the destructor.
void TlsStream::Fail(std::string error)
{
    if (mState == State::Failed || mState == State::Closed) return;
    mState = State::Failed;
    mError = std::move(error);
    mOutbound.clear();
    if (mFd >= 0) shutdown(mFd, SHUT_RDWR);
}

// The states follow one another without else, so a single call can finish connecting, complete the
// hand-shake and move data.
void TlsStream::Think()
{
    if (mState == State::Connecting) {
        int soError = 0;
        socklen_t len = sizeof soError;
        // SO_ERROR is 0 both for a finished connect and for one still under way. getpeername below
        // settles it: ENOTCONN means still under way, and the next Think looks again.
        if (getsockopt(mFd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) {
            Fail(SystemError("getsockopt"));
            return;
        }
        if (soError != 0) {
            Fail(std::string("connect: ") + std::strerror(soError));
            return;
        }
        sockaddr_storage peer{};
        socklen_t peerLen = sizeof peer;
        if (getpeername(mFd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) {
            if (errno != ENOTCONN) Fail(SystemError("connect"));
            return;  // still connecting
        }
        mState = State::Handshaking;
    }
    if (mState == State::Handshaking) {
        const int rc = gnutls_handshake(Session(mSession));
        if (rc == GNUTLS_E_AGAIN || rc == GNUTLS_E_INTERRUPTED) {
            // A direction of 1 means the hand-shake is held up on writing; WantsWrite passes this
            // on so the owner knows which event to wait for.
            mWantWrite = gnutls_record_get_direction(Session(mSession)) == 1;
            return;
        }
        if (rc < 0) {
            std::string why = std::string("TLS hand-shake failed: ") + gnutls_strerror(rc);
            if (rc == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
                const unsigned status = gnutls_session_get_verify_cert_status(Session(mSession));
                gnutls_datum_t text{};
                // Adds the reason the certificate was turned down. GnuTLS allocates the text, so
                // it must be freed here.
                if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                    why += std::string(": ") + reinterpret_cast<const char*>(text.data);
                    gnutls_free(text.data);
                }
            }
            Fail(why);
            return;
        }
        const gnutls_protocol_t version = gnutls_protocol_get_version(Session(mSession));
        mVersion = version == GNUTLS_TLS1_3 ? 13 : version == GNUTLS_TLS1_2 ? 12 : 0;
        if (mVersion == 0) {
            Fail("the peer offered a TLS version older than 1.2");
            return;
        }
        mState = State::Open;
    }
    if (mState == State::Open) Progress();
}

// Needs an Open stream. Sends first, then finishes a pending close, then receives.
void TlsStream::Progress()
{
    gnutls_session_t session = Session(mSession);
    mWantWrite = false;
    // Write what waits first, so that a full inbound buffer never stops it.
    while (!mOutbound.empty() || mRetrySend > 0) {
        // After a blocked send GnuTLS holds the record itself, and the retry must be a null send
        // of length 0, which returns the size of the held record. With 40,000 bytes queued, 16,384
        // are tried; if that blocks they stay in mOutbound, and a retry that works returns 16,384
        // and leaves 23,616.
        const size_t chunk = mRetrySend > 0 ? 0 : std::min<size_t>(mOutbound.size(), 16384);
        const ssize_t sent = mRetrySend > 0 ? gnutls_record_send(session, nullptr, 0)
                                            : gnutls_record_send(session, mOutbound.data(), chunk);
        if (sent == GNUTLS_E_AGAIN || sent == GNUTLS_E_INTERRUPTED) {
            // chunk is 0 during a retry, so a second block must not overwrite the size kept from
            // the first.
            if (mRetrySend == 0) mRetrySend = chunk;
            mWantWrite = true;
            break;
        }
        if (sent < 0) {
            Fail(std::string("TLS send failed: ") + gnutls_strerror(int(sent)));
            return;
        }
        mOutbound.erase(0, size_t(sent));
        mRetrySend = 0;
    }
    // Reached once everything queued is out. SHUT_WR sends the TLS closing notice without waiting
    // for the peer's.
    if (mClosing && mOutbound.empty() && mRetrySend == 0) {
        gnutls_bye(session, GNUTLS_SHUT_WR);
        mState = State::Closed;
        mError = "closed";
        shutdown(mFd, SHUT_RDWR);
        return;
    }
    char buffer[16384];
    // Reading stops when the buffer is full, and what is left waits in the socket until Read makes
    // room. The length asked for is at most the free room, so with 100 bytes free it asks for 100
    // and the limit holds.
    while (mInbound.size() < kMaxInboundBytes) {
        const ssize_t got = gnutls_record_recv(session, buffer, std::min(sizeof buffer, kMaxInboundBytes - mInbound.size()));
        if (got == GNUTLS_E_AGAIN || got == GNUTLS_E_INTERRUPTED) break;
        // 0 is the peer's orderly end. Bytes already received can still be read.
        if (got == 0) {
            mState = State::Closed;
            mError = "closed by the peer";
            return;
        }
        if (got < 0) {
            // Errors that are not fatal, such as a warning alert, leave the session usable, so
            // receiving goes on.
            if (gnutls_error_is_fatal(int(got)) == 0) continue;
            // The peer dropped the connection without a TLS closing notice. This counts as Closed
            // and not as Failed, and what was still to be sent is discarded.
            if (got == GNUTLS_E_PREMATURE_TERMINATION) {
                mState = State::Closed;
                mError = "the peer went away";
                mOutbound.clear();
                return;
            }
            Fail(std::string("TLS receive failed: ") + gnutls_strerror(int(got)));
            return;
        }
        mInbound.append(buffer, size_t(got));
    }
}

// Takes all the bytes or none. They may be queued before the hand-shake is done and go out once
// the stream is open; true means queued, not delivered.
bool TlsStream::Write(std::string_view bytes)
{
    if (mState == State::Failed || mState == State::Closed || mClosing) return false;
    if (mOutbound.size() + bytes.size() > kMaxQueuedBytes) return false;
    mOutbound.append(bytes);
    return true;
}

// Works in any state, so the owner can fetch what arrived before the stream ended. Returns an
// empty string when nothing waits.
std::string TlsStream::Read(size_t max)
{
    const size_t n = std::min(max, mInbound.size());
    std::string out = mInbound.substr(0, n);
    mInbound.erase(0, n);
    return out;
}

// Before the stream is open it ends at once and queued bytes are not sent. An open stream refuses
// further writes, sends what is queued and then closes; if the socket blocks, later calls of Think
// finish the job.
void TlsStream::Close()
{
    if (mState == State::Failed || mState == State::Closed) return;
    if (mState != State::Open) {
        mState = State::Closed;
        mError = "closed";
        shutdown(mFd, SHUT_RDWR);
        return;
    }
    mClosing = true;
    Progress();
}

// A socket that is connecting reports the outcome by becoming writable, hence the first case.
bool TlsStream::WantsWrite() const
{
    return mState == State::Connecting || mWantWrite || (mState == State::Open && !mOutbound.empty());
}

// Gives "a.b.c.d:port" for IPv4 and an empty string for an IPv6 peer or an unconnected socket.
std::string TlsStream::PeerAddress() const
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (mFd < 0 || getpeername(mFd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Returns a descriptor the caller must close, or -1. Port 0 lets the system choose one, which
// LocalPort then reads back.
int ListenTcp(const std::string& address, uint16_t port, std::string* error)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        if (error) *error = "\"" + address + "\" is not an IPv4 address";
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error) *error = SystemError("socket");
        return -1;
    }
    const int one = 1;
    // Allows a restart to bind the port while old connections on it are still timing out.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 128) != 0) {
        // The message is made before close, which could change errno.
        if (error) *error = SystemError(("listen on " + address + ":" + std::to_string(port)).c_str());
        close(fd);
        return -1;
    }
    return fd;
}

// 0 stands for failure or a socket that is not IPv4.
uint16_t LocalPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return 0;
    return ntohs(addr.sin_port);
}

// Returns -1 when no connection waits. On Linux the accepted socket does not inherit the
// listener's non-blocking flag, so it is asked for again.
int AcceptTcp(int listenFd)
{
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

}  // namespace platform::online
