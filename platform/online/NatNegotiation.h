#pragma once
// NAT negotiation between two players: each side sends inits of the
// shared cookie to the lobby's rendezvous port from its game socket until
// the lobby answers with the partner's address, then probes the partner
// every 100 ms and answers the partner's probes; the first probe or ack
// from the partner connects. Results: 0 connected, 1 no partner (the
// lobby never paired the cookie), 2 socket error, 3 timed out; everything
// is over after 10 s. Datagrams from other senders are dropped.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform::online {

class NatNegotiation {
public:
    enum Result : int { kConnected = 0, kNoPartner = 1, kSocketError = 2, kTimedOut = 3 };
    using DoneFn = std::function<void(int result, const std::string& partner)>;
    // Sends one datagram to "a.b.c.d:port" on a socket the caller owns.
    using SendFn = std::function<void(const std::string& to, const std::string& bytes)>;

    NatNegotiation() = default;
    ~NatNegotiation();
    NatNegotiation(const NatNegotiation&) = delete;
    NatNegotiation& operator=(const NatNegotiation&) = delete;

    // role 0 guest, 1 host. bindAddress: the local address of the socket.
    bool Start(uint32_t cookie, int role, const std::string& lobbyAddress, uint16_t rendezvousPort,
               const std::string& bindAddress, DoneFn done);
    // The same on a socket of the caller's (the game's): datagrams go out
    // through send, and what that socket receives of the negotiation comes
    // in through Input.
    bool StartOn(uint32_t cookie, int role, const std::string& lobbyAddress, uint16_t rendezvousPort, SendFn send,
                 DoneFn done);
    // One datagram the caller's socket received (others' are dropped).
    void Input(const std::string& from, std::string_view bytes);
    void Think();
    bool Running() const { return (mFd >= 0 || mSend) && !mDone; }
    uint16_t LocalPort() const { return mLocalPort; }

    static constexpr int64_t kIntervalMs = 100;
    static constexpr int64_t kLimitMs = 10000;

private:
    void Finish(int result);
    void SendTo(const std::string& address, unsigned char kind);
    void Begin(uint32_t cookie, int role, const std::string& lobbyAddress, uint16_t rendezvousPort, DoneFn done);

    int mFd = -1;
    uint32_t mCookie = 0;
    int mRole = 0;
    std::string mLobby, mPartner;
    uint16_t mLocalPort = 0;
    int64_t mStartMs = 0, mLastSendMs = 0;
    bool mDone = false;
    DoneFn mOnDone;
    SendFn mSend;
};

}  // namespace platform::online
