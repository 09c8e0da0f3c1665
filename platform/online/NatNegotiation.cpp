/*
 * Finds a partner's UDP address through a rendezvous server and then tests the direct path to it.
 * Start opens its own socket, while StartOn sends through a caller's function. Think drives
 * everything by timer: it repeats an init to the lobby until Input learns the partner's address,
 * then repeats probes to that address. A matching probe or ack from the partner, a timeout or a
 * socket error ends the run through Finish, which reports the result to the callback.
 */
#include "platform/online/NatNegotiation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace platform::online {

namespace {

// Starts each datagram. After it come a byte 1, the kind, the cookie (4 bytes, low byte first) and
// the role: 13 bytes in all.
constexpr unsigned char kMagic[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
enum Kind : unsigned char { kInit = 0, kConnect = 1, kProbe = 2, kAck = 3 };

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes a numeric IPv4 address and a port; a host name fails in inet_pton.
bool ToSockaddr(const std::string& address, sockaddr_in& out)
{
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos) return false;
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(uint16_t(std::atoi(address.c_str() + colon + 1)));
    return inet_pton(AF_INET, address.substr(0, colon).c_str(), &out.sin_addr) == 1;
}

// Input compares senders as text, so mLobby must be spelled the way this writes it.
std::string FromSockaddr(const sockaddr_in& a)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a.sin_port));
}

}  // namespace

NatNegotiation::~NatNegotiation()
{
    if (mFd >= 0) close(mFd);
}

bool NatNegotiation::Start(uint32_t cookie, int role, const std::string& lobbyAddress, uint16_t rendezvousPort,
                           const std::string& bindAddress, DoneFn done)
{
    // Refused arguments return false without calling done; a socket failure further down calls it
    // with kSocketError.
    if (mFd >= 0 || mSend || cookie == 0 || role < 0 || role > 1) return false;
    Begin(cookie, role, lobbyAddress, rendezvousPort, std::move(done));
    mFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The port stays 0, so the system picks one and getsockname reads it back for mLocalPort.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t len = sizeof local;
    sockaddr_in lobby{};
    if (mFd < 0 || inet_pton(AF_INET, bindAddress.empty() ? "0.0.0.0" : bindAddress.c_str(), &local.sin_addr) != 1 ||
        bind(mFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(mFd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || !ToSockaddr(mLobby, lobby)) {
        Finish(kSocketError);
        return false;
    }
    mLocalPort = ntohs(local.sin_port);
    return true;
}

void NatNegotiation::Begin(uint32_t cookie, int role, const std::string& lobbyAddress, uint16_t rendezvousPort,
                           DoneFn done)
{
    mCookie = cookie;
    mRole = role;
    mLobby = lobbyAddress + ":" + std::to_string(rendezvousPort);
    mOnDone = std::move(done);
    mDone = false;
    mPartner.clear();
    mStartMs = NowMs();
    mLastSendMs = 0;
}

// No socket is opened here, so Think receives nothing itself: the caller must pass arriving
// datagrams to Input. The address is checked before Begin, so a refusal changes no state.
bool NatNegotiation::StartOn(uint32_t cookie, int role, const std::string& lobbyAddress, uint16_t rendezvousPort,
                             SendFn send, DoneFn done)
{
    if (mFd >= 0 || mSend || !send || cookie == 0 || role < 0 || role > 1) return false;
    sockaddr_in lobby{};
    if (!ToSockaddr(lobbyAddress + ":" + std::to_string(rendezvousPort), lobby)) return false;
    Begin(cookie, role, lobbyAddress, rendezvousPort, std::move(done));
    mSend = std::move(send);
    return true;
}

void NatNegotiation::SendTo(const std::string& address, unsigned char kind)
{
    sockaddr_in to{};
    if (!ToSockaddr(address, to)) return;
    std::string out(reinterpret_cast<const char*>(kMagic), 6);
    out += char(1);
    out += char(kind);
    for (int i = 0; i < 4; ++i) out += char((mCookie >> (8 * i)) & 0xFF);
    out += char(mRole);
    if (mSend) {
        mSend(address, out);
        return;
    }
    // EAGAIN only loses this datagram; Think repeats inits and probes at its interval.
    if (sendto(mFd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0 && errno != EAGAIN)
        Finish(kSocketError);
}

void NatNegotiation::Finish(int result)
{
    if (mDone) return;
    // Set before the callback, so a nested Finish returns at once and the result is reported once.
    mDone = true;
    if (mOnDone) mOnDone(result, result == kConnected ? mPartner : std::string());
}

void NatNegotiation::Input(const std::string& sender, std::string_view d)
{
    if (mDone || (mFd < 0 && !mSend)) return;
    if (d.size() < 13 || std::memcmp(d.data(), kMagic, 6) != 0 || d[6] != 1) return;
    uint32_t cookie = 0;
    for (int b = 0; b < 4; ++b) cookie |= uint32_t(static_cast<unsigned char>(d[8 + b])) << (8 * b);
    if (cookie != mCookie) return;
    const unsigned char kind = static_cast<unsigned char>(d[7]);
    // A connect adds 6 bytes to the 13: the address in network order, then the port low byte
    // first, so 0x34 0x12 is port 4660. Only the first one counts, as mPartner is then set.
    if (kind == kConnect && sender == mLobby && d.size() == 19 && mPartner.empty()) {
        sockaddr_in partner{};
        partner.sin_family = AF_INET;
        std::memcpy(&partner.sin_addr.s_addr, d.data() + 13, 4);
        partner.sin_port = htons(uint16_t(static_cast<unsigned char>(d[17]) | static_cast<unsigned char>(d[18]) << 8));
        mPartner = FromSockaddr(partner);
        // Lets Think send the first probe without waiting out the interval left from the last
        // init.
        mLastSendMs = 0;
    } else if ((kind == kProbe || kind == kAck) && d.size() == 13 && !mPartner.empty() && sender == mPartner &&
               static_cast<unsigned char>(d[12]) == 1 - mRole) {
        // The ack goes out before Finish, because Input ignores everything once mDone is set.
        if (kind == kProbe) SendTo(mPartner, kAck);
        Finish(kConnected);
    }
}

void NatNegotiation::Think()
{
    if ((mFd < 0 && !mSend) || mDone) return;
    const int64_t now = NowMs();
    char buffer[64];
    // At most 32 datagrams are read per call, so a flood cannot hold the caller here. Longer
    // datagrams are cut to 64 bytes, which still fails Input's exact sizes of 13 and 19.
    for (int i = 0; i < 32 && !mDone && mFd >= 0; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(mFd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got < 0) break;
        Input(FromSockaddr(from), std::string_view(buffer, size_t(got)));
    }
    if (mDone) return;
    if (now - mStartMs > kLimitMs) {
        Finish(mPartner.empty() ? kNoPartner : kTimedOut);
        return;
    }
    if (now - mLastSendMs >= kIntervalMs) {
        mLastSendMs = now;
        if (mPartner.empty()) SendTo(mLobby, kInit);
        else SendTo(mPartner, kProbe);
    }
}

}  // namespace platform::online
