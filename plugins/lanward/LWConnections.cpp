// Hosting and connections: the host record a game server publishes, the
// connection record a client opens, and the small queries on them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>

#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "platform/sync/PSSocketEvent.h"
#include "plugins/lanward/LWExports.h"
#include "plugins/lanward/LWState.h"

namespace lanward {

// One listener for the whole process, not one per server: publishing replaces it, and closing a
// connection or a server closes it.
int gXferListenSocket = kInvalidSocket;

namespace {

bool SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Resets the caller's variable through the reference, so a second call does nothing and error
// paths can pass sockets that were never opened.
void CloseSocket(int& fd)
{
    if (fd == kInvalidSocket) return;
    // Before close: once closed, the system may give the same number to a new socket, and
    // dissociating it then would hit that one.
    PSDissociateSocket(fd);
    close(fd);
    fd = kInvalidSocket;
}

void Associate(int fd, TSEvent* event)
{
    if (event != nullptr) PSAssociateSocket(fd, event->GetHandle());
}

// Opens a game socket (kind 1 stream, else datagram) bound to the game's
// address and a port (network order in and out).
long OpenGameSocket(uint32_t kind, uint32_t& port, int& fd)
{
    Activate(); // the key table is made anew; see Activate
    fd = socket(AF_INET, kind == 1 ? SOCK_STREAM : SOCK_DGRAM, kind == 1 ? 0 : IPPROTO_UDP);
    if (fd < 0) {
        RecordError();
        fd = kInvalidSocket;
        return kSocketFailed;
    }
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = BindAddress();
    address.sin_port = static_cast<in_port_t>(port);
    socklen_t length = sizeof address;
    // The comma expression discards the result of setsockopt, so a refused option does not fail
    // the open, yet it still runs before bind, where SO_REUSEADDR has to be set. getsockname then
    // overwrites address with the port really bound, which matters when port was 0.
    if (!SetNonBlocking(fd) || (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), false) ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (kind == 1 && listen(fd, SOMAXCONN) != 0)) {
        RecordError();
        close(fd);
        fd = kInvalidSocket;
        return kSocketFailed;
    }
    port = address.sin_port;
    return kOK;
}

// The socket and destination of a connection; under gDetectedGameLock.
long ResolveAddress(const NEAddress& address, const UWideString& service, const UWideString& game, uint32_t type,
                    int& fd, sockaddr_in& destination)
{
    // Held to the return because SearchSweep can replace the list from the searcher thread while
    // the loop reads it. On kOK the caller owns fd; every other result leaves fd at
    // kInvalidSocket.
    CriticalSectionLock lock(gDetectedGameLock);
    fd = socket(AF_INET, type == 1 ? SOCK_STREAM : SOCK_DGRAM, type == 1 ? 0 : IPPROTO_UDP);
    if (fd < 0) {
        RecordError();
        fd = kInvalidSocket;
        return kSocketFailed;
    }
    const UWideString text = AddressText(address);
    // Once a search has found games, only those can be reached: address, service and game name
    // must all match one entry, else kNotFound. The given address is used directly only while the
    // list is empty.
    if (!gDetectedGames.empty()) {
        for (const DetectedGame& g : gDetectedGames) {
            if (std::strcmp(g.mAddressText, text) == 0 && std::strcmp(g.mServiceName, service) == 0 &&
                std::strcmp(g.mGameName, game) == 0) {
                destination = type == 1 ? g.mStreamAddress : g.mDatagramAddress;
                destination.sin_family = AF_INET;
                // A detected datagram address holds the port the answer was sent from, which the
                // system chose for AnswerSearch's socket, so the game port replaces it.
                destination.sin_port = htons(GamePort());
                return kOK;
            }
        }
        close(fd);
        fd = kInvalidSocket;
        return kNotFound;
    }
    if (address.sin_addr.s_addr == htonl(INADDR_ANY)) {
        close(fd);
        fd = kInvalidSocket;
        return kUnusable;
    }
    destination = sockaddr_in{};
    destination.sin_family = AF_INET;
    destination.sin_addr = address.sin_addr;
    destination.sin_port = htons(GamePort());
    return kOK;
}

// Held for the whole of a scope; a null section is skipped.
} // namespace

CriticalSectionLock::CriticalSectionLock(TSCriticalSection* section) : mSection(section)
{
    if (mSection != nullptr) mSection->Enter();
}

CriticalSectionLock::~CriticalSectionLock()
{
    if (mSection != nullptr) mSection->Leave();
}

} // namespace lanward

using namespace lanward;

extern "C" {

// Builds the record in a unique_ptr, opens the game sockets, then the transfer listener, and gives
// the record to handle only when all of it has worked. An early return frees the record but closes
// no socket, so each failure path after an open must call CloseSocket itself. In flags, 1 opens a
// stream socket, 2 a datagram socket, 3 both.
long NPIMPublish(const UWideString& serviceName, const UWideString& gameName, uint32_t flags, TSEvent* inputEvent,
                 TSEvent* /*xferInputEvent*/, TSEvent* xferAcceptEvent, NEServer* handle, bool quiet, bool visible,
                 uint32_t /*adapter*/)
{
    if (handle == nullptr) return kUnusable;
    // A quiet game skips the name check, and a sweep that fails does not stop the publishing. For
    // a named service the check takes about a second.
    if (!quiet && SearchSweep(serviceName) == kOK) {
        CriticalSectionLock lock(gDetectedGameLock);
        for (const DetectedGame& g : gDetectedGames)
            if (std::strcmp(g.mGameName, gameName) == 0) return kSocketFailed;
    }
    std::unique_ptr<NPIMServer> server(new (std::nothrow) NPIMServer);
    if (!server) return kOutOfMemory;
    server->mFlags = flags;
    server->mQuiet = quiet;
    server->mVisible = visible;
    // In network order throughout: 33321 (0x8229) is held as 0x2982, or 10626, on a little-endian
    // machine. With flags 3 the port the stream was bound to is passed on to the datagram socket,
    // so both share one number.
    uint32_t port = htons(GamePort());
    long result = kOK;
    if (flags & 1u) {
        result = OpenGameSocket(1, port, server->mStreamSocket);
        if (result == kOK) {
            server->mPort = port;
            // A stream-only game starts closed, and AnswerSearch stays silent for it until
            // NPIMAllowNewConnections opens it; with flags 3 the datagram branch below sets this
            // to true.
            server->mAccepting = false;
            Associate(server->mStreamSocket, inputEvent);
        }
    }
    if (result == kOK && (flags & 2u)) {
        result = OpenGameSocket(2, port, server->mDatagramSocket);
        if (result == kOK) {
            server->mPort = port;
            server->mAccepting = true;
            Associate(server->mDatagramSocket, inputEvent);
        }
    }
    if (result != kOK) {
        CloseSocket(server->mStreamSocket);
        CloseSocket(server->mDatagramSocket);
        return result;
    }
    server->mServiceName = serviceName;
    server->mGameName = gameName;

    CloseSocket(gXferListenSocket);
    gXferListenSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = BindAddress();
    any.sin_port = htons(XferPort());
    const int on = 1;
    if (gXferListenSocket >= 0) setsockopt(gXferListenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (gXferListenSocket < 0 || !SetNonBlocking(gXferListenSocket) ||
        bind(gXferListenSocket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        listen(gXferListenSocket, SOMAXCONN) != 0) {
        RecordError();
        if (gXferListenSocket >= 0) close(gXferListenSocket);
        gXferListenSocket = kInvalidSocket;
        CloseSocket(server->mStreamSocket);
        CloseSocket(server->mDatagramSocket);
        handle->mHandle = nullptr;
        return kSocketFailed;
    }
    Associate(gXferListenSocket, xferAcceptEvent);
    handle->mHandle = server.release();
    return kOK;
}

long NPIMAccept(NEServer* handle, NEConnection* connection)
{
    NPIMServer* server = ServerOf(handle);
    if (server == nullptr || connection == nullptr || server->mStreamSocket == kInvalidSocket) return kUnusable;
    const int fd = accept(server->mStreamSocket, nullptr, nullptr);
    PSReenableSocket(server->mStreamSocket);
    if (fd < 0) {
        // Taken before RecordError, so that nothing done there to errno can change the answer.
        const bool nothing = WouldBlock();
        RecordError();
        return nothing ? kNothingNow : kSocketFailed;
    }
    // The peer stays zero because accept was not asked for it. The record belongs to the
    // connection handle until NPIMCloseConnection deletes it.
    NPIMConnection* record = new (std::nothrow) NPIMConnection{fd, {}, 1};
    if (record == nullptr) {
        close(fd);
        return kOutOfMemory;
    }
    connection->mHandle = record;
    return kOK;
}

void NPIMAllowNewConnections(NEServer* handle, bool allow)
{
    if (NPIMServer* server = ServerOf(handle)) server->mAccepting = allow;
}

// Type 1 connects a stream at once; any other nonzero type makes a datagram socket that is not
// connected here, the destination being kept in the record's mPeer instead.
long NPIMConnect(const NEAddress& address, const UWideString& serviceName, const UWideString& gameName, uint32_t type,
                 TSEvent* event, NEConnection* connection, uint32_t /*adapter*/)
{
    if (type == 0) return kUnusable;
    if (connection == nullptr) return kUnusable;
    int fd = kInvalidSocket;
    sockaddr_in destination{};
    const long resolved = ResolveAddress(address, serviceName, gameName, type, fd, destination);
    if (resolved != kOK) return resolved;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = BindAddress();
    // A stream from the game's address when one is set (else the system's
    // choice, as before).
    if (type == 1 && ((local.sin_addr.s_addr != htonl(INADDR_ANY) &&
                       bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) ||
                      connect(fd, reinterpret_cast<sockaddr*>(&destination), sizeof destination) != 0)) {
        RecordError();
        close(fd);
        return kSocketFailed;
    }
    // Taken after ResolveAddress has let go of gDetectedGameLock. SearchSweep takes gSearchLock
    // first and gDetectedGameLock inside it, so nesting them here in the opposite order could
    // deadlock. This waits for a running sweep to end.
    CriticalSectionLock lock(gSearchLock);
    if (type != 1) {
        sockaddr_in any = local;
        if (bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0) {
            SetNonBlocking(fd);
            Associate(fd, event);
        }
    }
    NPIMConnection* record = new (std::nothrow) NPIMConnection{fd, destination, type};
    if (record == nullptr) {
        close(fd);
        return kOutOfMemory;
    }
    connection->mHandle = record;
    return kOK;
}

long NPIMCloseConnection(NEConnection* handle)
{
    long status = kOK;
    NPIMConnection* record = ConnectionOf(handle);
    // A slot's record is still owned by mXferSlots, so only its socket is closed here; deleting it
    // would free it twice.
    if (record != nullptr && record->mInSlot) {
        if (record->mSocket != kInvalidSocket) close(record->mSocket);
        record->mSocket = kInvalidSocket;
        handle->mHandle = nullptr;
    } else if (record != nullptr) {
        PSDissociateSocket(record->mSocket);
        if (close(record->mSocket) == 0) {
            // Compared before the delete, while record can still be read; gXferSocket must not
            // keep a number the system may hand out again.
            if (record->mSocket == gXferSocket) gXferSocket = kInvalidSocket;
            delete record;
            handle->mHandle = nullptr;
        } else {
            RecordError();
            status = kSocketFailed;
        }
    } else {
        status = kSocketFailed;
    }
    if (gXferListenSocket == kInvalidSocket) return kSocketFailed; // a process that never published
    CloseSocket(gXferListenSocket);
    return status;
}

long NPIMCloseServer(NEServer* handle)
{
    NPIMServer* server = ServerOf(handle);
    if (server == nullptr) return kSocketFailed;
    CloseSocket(server->mStreamSocket);
    CloseSocket(server->mDatagramSocket);
    CloseSocket(gXferListenSocket);
    {
        // Deleting the server frees the slot records, but NPIMConnection has no destructor that
        // closes its socket, so that is done by hand. The inner braces release the lock before the
        // delete destroys its mutex.
        std::unique_lock<std::shared_mutex> lock(server->mClientsLock);
        for (std::unique_ptr<NPIMConnection>& slot : server->mXferSlots)
            if (slot) CloseSocket(slot->mSocket);
    }
    delete server;
    handle->mHandle = nullptr;
    return kOK;
}

bool NPIMIsAlive(NEConnection* handle)
{
    NPIMConnection* record = ConnectionOf(handle);
    if (record == nullptr) return false;
    if (record->mKind != 1) return true;
    char byte = 0;
    // Peeks one byte so that the data stays for the next real read. 1 means data is waiting, 0
    // that the peer has closed its side, and -1 counts as alive only if the call would have
    // blocked.
    const ssize_t got = recv(record->mSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 1) return true;
    if (got == 0) return false;
    return WouldBlock();
}

unsigned int NPIMGetTheClientSocket(NEConnection* handle)
{
    NPIMConnection* record = ConnectionOf(handle);
    // A missing record gives -1 cast to unsigned, 0xFFFFFFFF, so callers must test for that and
    // not for a negative value.
    return record != nullptr ? static_cast<unsigned int>(record->mSocket) : static_cast<unsigned int>(kInvalidSocket);
}

unsigned int NPIMGetTheServerSocket(NEServer* handle)
{
    NPIMServer* server = ServerOf(handle);
    return server != nullptr ? static_cast<unsigned int>(server->mDatagramSocket) : static_cast<unsigned int>(kInvalidSocket);
}

long NPIMGetClientAddress(NEServer* handle, uint32_t client, UWideString& address)
{
    NPIMServer* server = ServerOf(handle);
    if (server != nullptr) {
        // Shared, so several readers can look up clients at once, while the vector cannot grow and
        // move its entries during the copy.
        std::shared_lock<std::shared_mutex> lock(server->mClientsLock);
        if (client < server->mClients.size()) {
            address = AddressText(server->mClients[client]);
            return kOK;
        }
    }
    address = UWideString("");
    return kNotFound;
}

void NPIMResetClientConnection(NEServer* handle, uint32_t client)
{
    NPIMServer* server = ServerOf(handle);
    if (server == nullptr) return;
    std::unique_lock<std::shared_mutex> lock(server->mClientsLock);
    if (client < server->mClients.size()) server->mClients[client].sin_port = 0;
}

void NPIMSetEstablishedClientAddress(NEConnection* handle, const NEAddress& address)
{
    if (NPIMConnection* record = ConnectionOf(handle)) record->mPeer = address;
}

} // extern "C"
