// Moving the game's datagrams between a host and its clients, and single
// plain datagrams to a named address.

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/sync/PSSocketEvent.h"
#include "plugins/lanward/LWExports.h"
#include "plugins/lanward/LWState.h"

namespace lanward {

namespace {

// Datagrams of the online service pass as they came.
bool IsOnlineServiceDatagram(const unsigned char* d, uint32_t size)
{
    static const unsigned char kNatNegotiation[] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
    if (size >= 6 && std::memcmp(d, kNatNegotiation, 6) == 0) return true;
    return size >= 2 && d[0] == 0xFE && d[1] == 0xFD;
}

bool IsDiscoveryDatagram(const unsigned char* d, uint32_t size)
{
    return (size == kRequestSize && d[1] == kSearchRequest) || (size == kResponseSize && d[1] == kSearchResponse);
}

// One datagram of at most bufferSize bytes; a datagram that did not fit is
// dropped whole (reported as nothing waiting). -1 with errno on failure.
ssize_t ReceiveDatagram(int fd, unsigned char* buffer, uint32_t bufferSize, sockaddr_in& sender)
{
    for (;;) {
        socklen_t length = sizeof sender;
        msghdr message{};
        iovec part{buffer, bufferSize};
        message.msg_name = &sender;
        message.msg_namelen = length;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = recvmsg(fd, &message, MSG_DONTWAIT);
        if (got < 0 || (message.msg_flags & MSG_TRUNC) == 0) return got;
        // Truncated: drop it and look at the next one.
    }
}

} // namespace

long ReadStatus(ssize_t got, uint32_t& size)
{
    if (got > 0) {
        size = static_cast<uint32_t>(got);
        return kOK;
    }
    if (got == 0) return kUnusable; // a closed stream, or an empty datagram
    if (WouldBlock()) {
        size = 0;
        return kNothingNow;
    }
    RecordError();
    return kSocketFailed;
}

long ReceiveStream(int fd, uint32_t bufferSize, unsigned char* buffer, uint32_t& size)
{
    const ssize_t got = recv(fd, buffer, bufferSize, MSG_DONTWAIT);
    PSReenableSocket(fd);
    return ReadStatus(got, size);
}

namespace {

long SendDatagram(int fd, const sockaddr_in& to, unsigned char* bytes, uint32_t size)
{
    if (size == 0) return kOK;
    EncipherDatagram(bytes, size);
    const ssize_t sent = sendto(fd, bytes, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (sent < 0) {
        RecordError();
        return kSocketFailed;
    }
    return static_cast<uint32_t>(sent) == size ? kOK : kUnusable;
}

} // namespace

} // namespace lanward

using namespace lanward;

extern "C" {

long NPIMSend(NEConnection* handle, unsigned char* bytes, uint32_t size)
{
    NPIMConnection* record = ConnectionOf(handle);
    if (record == nullptr || (size > 0 && bytes == nullptr)) return kUnusable;
    if (record->mKind == 1) {
        uint32_t done = 0;
        while (done < size) {
            const ssize_t sent = send(record->mSocket, bytes + done, size - done, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR) continue;
                RecordError();
                return kSocketFailed;
            }
            done += static_cast<uint32_t>(sent);
        }
        return kOK;
    }
    return SendDatagram(record->mSocket, record->mPeer, bytes, size);
}

long NPIMSendTo(NEServer* handle, uint32_t client, unsigned char* bytes, uint32_t size)
{
    NPIMServer* server = ServerOf(handle);
    if (server == nullptr || server->mDatagramSocket == kInvalidSocket) return kUnusable;
    sockaddr_in to{};
    {
        std::shared_lock<std::shared_mutex> lock(server->mClientsLock);
        if (client >= server->mClients.size()) return kOutOfRange;
        to = server->mClients[client];
    }
    return SendDatagram(server->mDatagramSocket, to, bytes, size);
}

long NPIMSendSingle(const NEAddress& address, uint16_t port, unsigned char* bytes, uint32_t size)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        RecordError();
        return kSocketFailed;
    }
    long status = kOK;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = address.sin_addr;
    to.sin_port = htons(port);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    if (address.sin_addr.s_addr == htonl(INADDR_ANY)) {
        status = kUnusable;
    } else if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        RecordError();
        status = kSocketFailed;
    } else {
        const ssize_t sent = sendto(fd, bytes, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (sent < 0) {
            RecordError();
            status = kSocketFailed;
        } else if (static_cast<uint32_t>(sent) != size) {
            status = kUnusable;
        }
    }
    close(fd);
    return status;
}

long NPIMReceive(NEConnection* handle, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, NEAddress& sender)
{
    sender = NEAddress{};
    NPIMConnection* record = ConnectionOf(handle);
    if (record == nullptr) return kNothingNow;
    if (record->mKind == 1) return ReceiveStream(record->mSocket, bufferSize, buffer, size);
    for (;;) {
        sockaddr_in from{};
        const ssize_t got = ReceiveDatagram(record->mSocket, buffer, bufferSize, from);
        PSReenableSocket(record->mSocket);
        if (got <= 0) return ReadStatus(got, size);
        const uint32_t n = static_cast<uint32_t>(got);
        if (IsOnlineServiceDatagram(buffer, n)) {
            sender = from;
            size = n;
            return kOK;
        }
        CipherDatagram(buffer, n);
        if (IsDiscoveryDatagram(buffer, n)) continue;
        if (SameEndpoint(from, record->mPeer)) {
            sender = from;
            size = n;
            return kOK;
        }
    }
}

long NPIMReceiveFrom(NEServer* handle, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client,
                     NEAddress& sender)
{
    sender = NEAddress{};
    NPIMServer* server = ServerOf(handle);
    if (server == nullptr || server->mDatagramSocket == kInvalidSocket) return kUnusable;
    sockaddr_in from{};
    const ssize_t got = ReceiveDatagram(server->mDatagramSocket, buffer, bufferSize, from);
    // Armed again after every read: if more datagrams wait, the event is set
    // at once, so a reader taking one per event never stalls.
    PSReenableSocket(server->mDatagramSocket);
    if (got <= 0) return ReadStatus(got, size);
    const uint32_t n = static_cast<uint32_t>(got);
    if (IsOnlineServiceDatagram(buffer, n)) {
        sender = from;
        size = n;
        client = kneOnlineServiceClient;
        return kOK;
    }
    CipherDatagram(buffer, n);
    if (n == kRequestSize && buffer[1] == kSearchRequest) {
        AnswerSearch(*server, buffer, from);
        size = 0;
        return kNothingNow;
    }
    {
        std::shared_lock<std::shared_mutex> lock(server->mClientsLock);
        for (size_t i = 0; i < server->mClients.size(); ++i) {
            if (server->mClients[i].sin_port != 0 && SameEndpoint(server->mClients[i], from)) {
                client = static_cast<uint32_t>(i);
                size = n;
                return kOK;
            }
        }
    }
    if (n >= 4 && (buffer[1] == kJoinRequest || buffer[1] == kRejoinRequest) && server->mAccepting && from.sin_port != 0) {
        std::unique_lock<std::shared_mutex> lock(server->mClientsLock);
        // Client numbers are one byte on the wire, 254 and 255 reserved.
        if (server->mClients.size() >= 254) {
            size = 0;
            return kNothingNow;
        }
        server->mClients.push_back(from);
        server->mXferSlots.emplace_back();
        client = static_cast<uint32_t>(server->mClients.size() - 1);
        size = n;
        return kOK;
    }
    size = 0;
    return kNothingNow;
}

} // extern "C"
