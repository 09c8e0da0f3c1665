// The transfer channel: one stream per client from the host's transfer
// listener, raw bytes, for files.
//
// A transfer connection is filed under the admitted client whose address
// and port it comes from: the client binds its stream to the port number of
// its game datagram socket (stream and datagram ports are separate spaces),
// so two clients behind one address are told apart and a stranger on an
// admitted client's machine is refused.

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <new>
#include <thread>

#include "corvane/thread/TSEvent.h"
#include "platform/sync/PSSocketEvent.h"
#include "plugins/lanward/LWExports.h"
#include "plugins/lanward/LWState.h"

namespace lanward {
int gXferSocket = kInvalidSocket;
} // namespace lanward

using namespace lanward;

extern "C" {

long NPIMConnectForXfer(NEConnection* gameHandle, uint32_t type, TSEvent* event, NEConnection* handle)
{
    NPIMConnection* game = ConnectionOf(gameHandle);
    if (type != 1 || game == nullptr || handle == nullptr) return kRefused;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        RecordError();
        return kSocketFailed;
    }
    // Same port number as the game connection, so the host can match us.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(game->mSocket, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_port != 0) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        local.sin_addr.s_addr = BindAddress();
        (void)bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    sockaddr_in destination = game->mPeer;
    destination.sin_family = AF_INET;
    destination.sin_port = htons(XferPort());
    if (connect(fd, reinterpret_cast<sockaddr*>(&destination), sizeof destination) != 0) {
        RecordError();
        close(fd);
        return kSocketFailed;
    }
    NPIMConnection* record = new (std::nothrow) NPIMConnection{fd, destination, 1};
    if (record == nullptr) {
        close(fd);
        return kOutOfMemory;
    }
    gXferSocket = fd;
    handle->mHandle = record;
    if (event != nullptr) PSAssociateSocket(fd, event->GetHandle());
    return kOK;
}

long NPIMAcceptForXfer(NEServer* serverHandle, NEConnection* handle)
{
    NPIMServer* server = ServerOf(serverHandle);
    if (server == nullptr || handle == nullptr) return kUnusable;
    CriticalSectionLock lock(gXferLock);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(gXferListenSocket, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK);
    if (gXferListenSocket != kInvalidSocket) PSReenableSocket(gXferListenSocket);
    if (fd < 0) {
        const bool nothing = WouldBlock();
        RecordError();
        return nothing ? kNothingNow : kSocketFailed;
    }
    std::unique_lock<std::shared_mutex> clients(server->mClientsLock);
    size_t index = server->mClients.size();
    for (size_t i = 0; i < server->mClients.size() && index == server->mClients.size(); ++i) {
        const sockaddr_in& c = server->mClients[i];
        if (c.sin_family == peer.sin_family && c.sin_port != 0 && c.sin_port == peer.sin_port &&
            c.sin_addr.s_addr == peer.sin_addr.s_addr)
            index = i;
    }
    // No admitted client there, or its slot went with a reset.
    if (index == server->mClients.size() || index >= server->mXferSlots.size()) {
        close(fd);
        return kRefused;
    }
    std::unique_ptr<NPIMConnection> record(new (std::nothrow) NPIMConnection{fd, {}, 1, true});
    if (!record) {
        close(fd);
        return kOutOfMemory;
    }
    handle->mHandle = record.get();
    if (server->mXferSlots[index]) close(server->mXferSlots[index]->mSocket);
    server->mXferSlots[index] = std::move(record);
    return kOK;
}

long NPIMXferSendTo(NEServer* serverHandle, uint32_t client, unsigned char* bytes, uint32_t size)
{
    NPIMServer* server = ServerOf(serverHandle);
    if (server == nullptr) return kOutOfRange;
    CriticalSectionLock lock(gXferLock);
    int fd = kInvalidSocket;
    {
        std::shared_lock<std::shared_mutex> clients(server->mClientsLock);
        if (client >= server->mXferSlots.size() || !server->mXferSlots[client]) return kOutOfRange;
        fd = server->mXferSlots[client]->mSocket;
    }
    uint32_t done = 0;
    while (done < size) {
        const ssize_t sent = send(fd, bytes + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            done += static_cast<uint32_t>(sent);
        } else if (sent < 0 && !WouldBlock() && errno != EINTR) {
            return kSocketFailed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return kOK;
}

long NPIMXferReceive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size)
{
    if (gXferSocket == kInvalidSocket) {
        size = 0;
        return kUnusable;
    }
    return ReceiveStream(gXferSocket, bufferSize, buffer, size);
}

void NPIMResetXfer(NEServer* serverHandle)
{
    NPIMServer* server = ServerOf(serverHandle);
    if (server == nullptr) return;
    CriticalSectionLock lock(gXferLock);
    std::unique_lock<std::shared_mutex> clients(server->mClientsLock);
    // The records go with their sockets: nothing else holds them open.
    for (std::unique_ptr<NPIMConnection>& slot : server->mXferSlots)
        if (slot && slot->mSocket != kInvalidSocket) close(slot->mSocket);
    server->mXferSlots.clear();
}

} // extern "C"
