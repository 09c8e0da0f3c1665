/*
 * Carries datagrams between game hosts and clients inside one process, without sockets, behind the
 * table of entry points a NEProtocol is created from. The free functions forward to the current
 * NEMemoryNetwork, so one must exist before activation. Publish makes a Host and Connect an
 * Endpoint, each found again through the mHandle of the caller's server or connection. Send queues
 * a copy at the host, where ReceiveFrom gives a new sender its client number; SendTo uses that
 * number to fill the endpoint's inbox, which Receive empties. One mutex guards the hosts,
 * endpoints and counters, while loss, filter and reachability decide what is dropped.
 */
#include "corvane/network/NEMemoryProtocol.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>

#include "corvane/network/NEMessage.h"
#include "corvane/thread/TSEvent.h"

namespace {

// The network the entry points work on. They are plain functions without an object, so they can
// only find it through this pointer.
std::atomic<NEMemoryNetwork*> sCurrent{nullptr};

constexpr uint32_t kConfigurationIdentifier = 0x4D454D31; // "MEM1"
// Given to the filter as the client number of a sender the host has not numbered yet, as with a
// first connection request.
constexpr uint32_t kNoClient = 0xFFFFFFFFu;

// Takes the port in host byte order and stores it in network order: 30001 is 0x7531 and is stored
// as the bytes 75 31. Connect undoes this with ntohs. The memset also clears the padding of the
// structure.
NEAddress MakeAddress(uint16_t port)
{
    NEAddress address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

NEMemoryNetwork* Net() { return sCurrent.load(std::memory_order_acquire); }

// The free entry points: each forwards to the current network, or reports
// that the transport is not usable.
long EAccept(NEServer*, NEConnection*) { return kneNothingWaiting; }
// Stream transfers have no counterpart in the memory network. The transfer entries below therefore
// answer by themselves: nothing is ever waiting to be accepted or received, connecting in stream
// mode succeeds, and sent bytes are discarded with a result of 0.
long EAcceptForXfer(NEServer*, NEConnection*) { return kneNothingWaiting; }
// Succeeds only while a network object exists, so the network has to be constructed before the
// protocol is activated.
long EActivate() { return Net() != nullptr ? 0 : kneNotPossible; }
void EAllowNewConnections(NEServer* server, bool allow)
{
    if (Net() != nullptr) Net()->AllowNewConnections(server, allow);
}
long ECloseConnection(NEConnection* connection)
{
    return Net() != nullptr ? Net()->CloseConnection(connection) : kneNotPossible;
}
long ECloseServer(NEServer* server) { return Net() != nullptr ? Net()->CloseServer(server) : kneNotPossible; }
// The last argument is ignored, and the service name is passed on but not used by
// NEMemoryNetwork::Connect.
long EConnect(const NEAddress& address, const UWideString& service, const UWideString& game, uint32_t mode,
              TSEvent* event, NEConnection* connection, uint32_t)
{
    return Net() != nullptr ? Net()->Connect(address, service, game, mode, event, connection) : kneNotPossible;
}
long EConnectForXfer(NEConnection*, uint32_t mode, TSEvent*, NEConnection*)
{
    return mode == kneModeStream ? 0 : kneNotPossible;
}
long EDeactivate() { return 0; }
uint32_t EEnumerateNetworkAdapters(std::vector<UWideString>& adapters)
{
    // Replaces whatever the caller's list held with the single loopback adapter, in line with the
    // count of 1 returned.
    adapters.assign(1, UWideString("127.0.0.1"));
    return 1;
}
long EGetClientAddress(NEServer* server, uint32_t client, UWideString& address)
{
    return Net() != nullptr ? Net()->GetClientAddress(server, client, address) : kneNotPossible;
}
long EGetConfiguration(NEProtocolConfiguration*& configuration)
{
    return Net() != nullptr ? Net()->GetConfiguration(configuration) : kneNotPossible;
}
long EGetDetectedGame(uint32_t index, NEAddress& address, UWideString& service, UWideString& game)
{
    return Net() != nullptr ? Net()->GetDetectedGame(index, address, service, game) : kneNotPossible;
}
uint32_t EGetDetectedGameCount() { return Net() != nullptr ? Net()->GetDetectedGameCount() : 0; }
const UWideString& EGetLocalAddress(uint32_t)
{
    // The caller gets a reference, so the string has to outlive the call; a static one does. The
    // adapter index makes no difference.
    static const UWideString loopback("127.0.0.1");
    return loopback;
}
uint32_t EGetProtocolType() { return 2; }
long EGetStatus(UWideString& status, uint32_t)
{
    status = "in memory";
    return 0;
}
// No operating system socket lies behind a connection or a server here, so these two return a
// value with all bits set, whatever they are given.
unsigned int EGetTheClientSocket(NEConnection*) { return ~0u; }
unsigned int EGetTheServerSocket(NEServer*) { return ~0u; }
bool EIsAlive(NEConnection* connection) { return Net() != nullptr && Net()->IsAlive(connection); }
// Only the first of the three events is used: it becomes the event that Send sets when a datagram
// reaches the host.
long EPublish(const UWideString& service, const UWideString& game, uint32_t mode, TSEvent* input, TSEvent*, TSEvent*,
              NEServer* server, bool, bool, uint32_t)
{
    return Net() != nullptr ? Net()->Publish(service, game, mode, input, server) : kneNotPossible;
}
long EReceive(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, NEAddress& sender)
{
    return Net() != nullptr ? Net()->Receive(connection, bufferSize, buffer, size, sender) : kneNotPossible;
}
long EReceiveFrom(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client,
                  NEAddress& sender)
{
    return Net() != nullptr ? Net()->ReceiveFrom(server, bufferSize, buffer, size, client, sender) : kneNotPossible;
}
void EResetClientConnection(NEServer* server, uint32_t client)
{
    if (Net() != nullptr) Net()->ResetClientConnection(server, client);
}
void EResetXfer(NEServer*) {}
// Both names are ignored. A search lists the open games whatever they are called, and the caller
// has to pick by name.
long ESearchForGame(const UWideString&, const UWideString&, bool start)
{
    return Net() != nullptr ? Net()->SearchForGame(start) : kneNotPossible;
}
long ESend(NEConnection* connection, unsigned char* bytes, uint32_t size)
{
    return Net() != nullptr ? Net()->Send(connection, bytes, size) : kneNotPossible;
}
long ESendSingle(const NEAddress&, uint16_t, unsigned char*, uint32_t) { return kneNotPossible; }
long ESendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size)
{
    return Net() != nullptr ? Net()->SendTo(server, client, bytes, size) : kneNotPossible;
}
long ESetConfiguration(const NEProtocolConfiguration* configuration)
{
    return Net() != nullptr ? Net()->SetConfiguration(configuration) : kneNotPossible;
}
void ESetEstablishedClientAddress(NEConnection*, const NEAddress&) {}
// The size is set to 0 as well, so a caller that looks only at the size sees no data.
long EXferReceive(uint32_t, unsigned char*, uint32_t& size)
{
    size = 0;
    return kneNothingWaiting;
}
long EXferSendTo(NEServer*, uint32_t, unsigned char*, uint32_t) { return 0; }

// Entries are assigned by name, so their order in the structure does not matter. A new entry point
// needs its own line here to be reachable through the protocol.
NEProtocolEntries MakeEntries()
{
    NEProtocolEntries e;
    e.Accept = EAccept;
    e.AcceptForXfer = EAcceptForXfer;
    e.Activate = EActivate;
    e.AllowNewConnections = EAllowNewConnections;
    e.CloseConnection = ECloseConnection;
    e.CloseServer = ECloseServer;
    e.Connect = EConnect;
    e.ConnectForXfer = EConnectForXfer;
    e.Deactivate = EDeactivate;
    e.EnumerateNetworkAdapters = EEnumerateNetworkAdapters;
    e.GetClientAddress = EGetClientAddress;
    e.GetConfiguration = EGetConfiguration;
    e.GetDetectedGame = EGetDetectedGame;
    e.GetDetectedGameCount = EGetDetectedGameCount;
    e.GetLocalAddress = EGetLocalAddress;
    e.GetProtocolType = EGetProtocolType;
    e.GetStatus = EGetStatus;
    e.GetTheClientSocket = EGetTheClientSocket;
    e.GetTheServerSocket = EGetTheServerSocket;
    e.IsAlive = EIsAlive;
    e.Publish = EPublish;
    e.Receive = EReceive;
    e.ReceiveFrom = EReceiveFrom;
    e.ResetClientConnection = EResetClientConnection;
    e.ResetXfer = EResetXfer;
    e.SearchForGame = ESearchForGame;
    e.Send = ESend;
    e.SendSingle = ESendSingle;
    e.SendTo = ESendTo;
    e.SetConfiguration = ESetConfiguration;
    e.SetEstablishedClientAddress = ESetEstablishedClientAddress;
    e.XferReceive = EXferReceive;
    e.XferSendTo = EXferSendTo;
    return e;
}

} // namespace


// One published game. The server's mHandle points at it, and mHosts owns it through a smart
// pointer, so its address holds while the list grows.
struct NEMemoryNetwork::Host {
    struct Datagram {
        std::vector<unsigned char> bytes;
        // Not owned. CloseConnection sets it to null when the sender goes away, and ReceiveFrom
        // then drops the datagram.
        Endpoint* from;
    };
    UWideString mGame;
    UWideString mService;
    NEServer* mServer = nullptr;
    TSEvent* mInputEvent = nullptr;
    std::deque<Datagram> mQueue;
    // Entries are nulled rather than removed, since removing one would shift the numbers of the
    // clients after it. With clients 0, 1 and 2, forgetting 1 leaves 2 as it is, and the next
    // newcomer becomes 3.
    std::vector<Endpoint*> mClients; // by client number; null once forgotten
    uint16_t mPort = 0;
    // When false, unknown senders are turned away and searches skip the game; clients already
    // numbered carry on.
    bool mAllowNew = true;
    // When false, datagrams are dropped in both directions and the game's name may be published
    // again.
    bool mReachable = true;
};

// The client's side of a connection, owned by mEndpoints and pointed at by the connection's
// mHandle. Hosts refer to it by plain pointer, so it must be taken out of them before it is
// destroyed.
struct NEMemoryNetwork::Endpoint {
    UWideString mGame;
    // 0 when Connect found neither a port nor a game; HostOf then looks the game up by name each
    // time.
    uint16_t mHostPort = 0;
    uint16_t mOwnPort = 0;
    NEConnection* mConnection = nullptr;
    TSEvent* mEvent = nullptr;
    std::deque<std::vector<unsigned char>> mInbox;
};

// Makes this network the current one, replacing any earlier one. The port parameter is only
// stored: Publish and Connect take their port numbers from mNextPort.
NEMemoryNetwork::NEMemoryNetwork() : mConfiguration(1, kConfigurationIdentifier)
{
    mConfiguration.SetParameterName(0, "Port");
    mConfiguration.SetParameterValue(0, "30001");
    sCurrent.store(this, std::memory_order_release);
}

NEMemoryNetwork::~NEMemoryNetwork()
{
    NEMemoryNetwork* self = this;
    // Clears the pointer only if it still names this network. If A is built and then B, destroying
    // A leaves B current; destroying B leaves none, even if A still exists. A local copy is passed
    // because a failed exchange overwrites it.
    sCurrent.compare_exchange_strong(self, nullptr);
}

NEMemoryNetwork* NEMemoryNetwork::GetCurrent() { return Net(); }

const NEProtocolEntries& NEMemoryNetwork::GetEntries()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid whichever network is current.
    static const NEProtocolEntries entries = MakeEntries();
    return entries;
}

NEProtocol* NEMemoryNetwork::CreateProtocol(long& outActivation)
{
    return NEProtocol::CreateBuiltIn(GetEntries(), "Memory", outActivation);
}

// The seed restarts the random sequence, so the same seed and the same order of sends lose the
// same datagrams.
void NEMemoryNetwork::SetLoss(float percentage, uint32_t seed)
{
    std::lock_guard<std::mutex> held(mLock);
    mLossPercentage = percentage;
    mLossRandom.SetSeed(seed);
}

// The filter later runs with mLock held, and that mutex is not recursive, so it must not call back
// into this network's locking methods. An empty filter lets everything pass.
void NEMemoryNetwork::SetFilter(Filter filter)
{
    std::lock_guard<std::mutex> held(mLock);
    mFilter = std::move(filter);
}

void NEMemoryNetwork::SetGameReachable(const UWideString& game, bool reachable)
{
    std::lock_guard<std::mutex> held(mLock);
    // With two games of one name the reachable one is changed. If all are lost, the one published
    // first is changed. An unknown name is ignored.
    if (Host* host = FindHost(game)) host->mReachable = reachable;
}

uint32_t NEMemoryNetwork::GetDatagramsDelivered() const
{
    std::lock_guard<std::mutex> held(mLock);
    return mDelivered;
}

uint32_t NEMemoryNetwork::GetDatagramsDropped() const
{
    std::lock_guard<std::mutex> held(mLock);
    return mDropped;
}

uint32_t NEMemoryNetwork::GetClientCount(const UWideString& game) const
{
    std::lock_guard<std::mutex> held(mLock);
    const Host* host = FindHost(game);
    if (host == nullptr) return 0;
    // Forgotten clients keep a null entry, so counting the others gives the present clients, not
    // the highest number given out.
    return static_cast<uint32_t>(std::count_if(host->mClients.begin(), host->mClients.end(),
                                               [](const Endpoint* e) { return e != nullptr; }));
}

uint16_t NEMemoryNetwork::GetPort(const UWideString& game) const
{
    std::lock_guard<std::mutex> held(mLock);
    const Host* host = FindHost(game);
    return host != nullptr ? host->mPort : 0;
}

// Like the other private lookups, takes no lock and relies on the caller holding mLock; locking
// here would block against the caller's own lock.
NEMemoryNetwork::Host* NEMemoryNetwork::FindHost(const UWideString& game) const
{
    // A game that is still reachable wins over a lost one of the same name
    // (a migrated game publishes again under its name).
    Host* lost = nullptr;
    for (const auto& host : mHosts) {
        if (host->mGame != game) continue;
        if (host->mReachable) return host.get();
        if (lost == nullptr) lost = host.get();
    }
    return lost;
}

NEMemoryNetwork::Host* NEMemoryNetwork::HostOf(const Endpoint& endpoint) const
{
    // A connection goes to the address it was made to; one made without a
    // known address finds its game by name.
    return endpoint.mHostPort != 0 ? FindHostByPort(endpoint.mHostPort) : FindHost(endpoint.mGame);
}

NEMemoryNetwork::Host* NEMemoryNetwork::FindHostByPort(uint16_t port) const
{
    for (const auto& host : mHosts)
        if (host->mPort == port) return host.get();
    return nullptr;
}

bool NEMemoryNetwork::Lost()
{
    // Without loss no random number is drawn, so such sends do not advance the sequence.
    if (mLossPercentage <= 0) return false;
    // A draw of 0.5 becomes 50.5, which is lost at 60 percent but not at 50.
    const double r = mLossRandom.Generate() * 99.0 + 1.0;
    return r < mLossPercentage;
}

// Loss is decided first, so the filter never sees a lost datagram. The filter gets the copy and
// may change it: the receiver sees the change, the sender's buffer does not. Callers also treat a
// copy that was emptied as dropped.
bool NEMemoryNetwork::PassFilter(const UWideString& game, Direction direction, uint32_t client,
                                 std::vector<unsigned char>& bytes)
{
    if (Lost()) return false;
    return !mFilter || mFilter(game, direction, client, bytes);
}

// Returns 1 when a reachable game already has the name. A lost game of that name does not stand in
// the way, so two hosts may share a name afterwards, told apart by their ports.
long NEMemoryNetwork::Publish(const UWideString& serviceName, const UWideString& gameName, uint32_t mode,
                              TSEvent* inputEvent, NEServer* server)
{
    if (mode != kneModeDatagram || server == nullptr) return kneNotPossible;
    std::lock_guard<std::mutex> held(mLock);
    const Host* existing = FindHost(gameName);
    if (existing != nullptr && existing->mReachable) return 1; // that game is already on the network
    auto host = std::make_unique<Host>();
    host->mGame = gameName;
    host->mService = serviceName;
    host->mServer = server;
    host->mInputEvent = inputEvent;
    // Hosts and endpoints draw from the same counter, so a client's own port does not collide with
    // a game's until the counter wraps.
    host->mPort = mNextPort++;
    server->mHandle = host.get();
    mHosts.push_back(std::move(host));
    return 0;
}

// A null server or one without a handle gives a null host, which matches no entry, so the call
// fails before the server is touched.
long NEMemoryNetwork::CloseServer(NEServer* server)
{
    std::lock_guard<std::mutex> held(mLock);
    Host* host = server != nullptr ? static_cast<Host*>(server->mHandle) : nullptr;
    auto it = std::find_if(mHosts.begin(), mHosts.end(), [host](const auto& h) { return h.get() == host; });
    if (it == mHosts.end()) return kneNotPossible;
    // Search results are plain pointers to hosts, so this one has to leave the list before the
    // host is destroyed, or GetDetectedGame would read freed memory.
    mDetected.erase(std::remove(mDetected.begin(), mDetected.end(), host), mDetected.end());
    mHosts.erase(it);
    server->mHandle = nullptr;
    return 0;
}

void NEMemoryNetwork::AllowNewConnections(NEServer* server, bool allow)
{
    std::lock_guard<std::mutex> held(mLock);
    if (server != nullptr && server->mHandle != nullptr) static_cast<Host*>(server->mHandle)->mAllowNew = allow;
}

void NEMemoryNetwork::ResetClientConnection(NEServer* server, uint32_t client)
{
    std::lock_guard<std::mutex> held(mLock);
    if (server == nullptr || server->mHandle == nullptr) return;
    Host* host = static_cast<Host*>(server->mHandle);
    // Only the number is forgotten; the endpoint stays open. It counts as unknown from now on and
    // must send a connection request again, for which it gets a new number.
    if (client < host->mClients.size()) host->mClients[client] = nullptr;
}

// Needs no host to be present: the call succeeds anyway, and datagrams sent before one can be
// found count as dropped. Stream mode is answered with 1.
long NEMemoryNetwork::Connect(const NEAddress& address, const UWideString&, const UWideString& gameName,
                              uint32_t mode, TSEvent* event, NEConnection* connection)
{
    if (mode == 0 || connection == nullptr) return kneNotPossible;
    if (mode != kneModeDatagram) return 1;
    std::lock_guard<std::mutex> held(mLock);
    auto endpoint = std::make_unique<Endpoint>();
    // The port decides first and the name is only a fallback. The game name is then taken from the
    // host found, so it may differ from the one passed in.
    const Host* host = FindHostByPort(ntohs(address.sin_port));
    if (host == nullptr) host = FindHost(gameName);
    endpoint->mGame = host != nullptr ? host->mGame : gameName;
    // Storing the port ties the connection to this very host, so a later game of the same name
    // does not inherit its traffic. If nothing was found the requested port is kept.
    endpoint->mHostPort = host != nullptr ? host->mPort : ntohs(address.sin_port);
    endpoint->mOwnPort = mNextPort++;
    endpoint->mConnection = connection;
    endpoint->mEvent = event;
    connection->mHandle = endpoint.get();
    mEndpoints.push_back(std::move(endpoint));
    return 0;
}

// Removes every pointer to the endpoint from all hosts before destroying it. Datagrams it already
// sent stay queued without a sender, and ReceiveFrom counts them as dropped.
long NEMemoryNetwork::CloseConnection(NEConnection* connection)
{
    std::lock_guard<std::mutex> held(mLock);
    Endpoint* endpoint = connection != nullptr ? static_cast<Endpoint*>(connection->mHandle) : nullptr;
    auto it = std::find_if(mEndpoints.begin(), mEndpoints.end(), [endpoint](const auto& e) { return e.get() == endpoint; });
    if (it == mEndpoints.end()) return kneNotPossible;
    for (const auto& host : mHosts) {
        std::replace(host->mClients.begin(), host->mClients.end(), endpoint, static_cast<Endpoint*>(nullptr));
        for (auto& d : host->mQueue)
            if (d.from == endpoint) d.from = nullptr;
    }
    mEndpoints.erase(it);
    connection->mHandle = nullptr;
    return 0;
}

bool NEMemoryNetwork::IsAlive(NEConnection* connection)
{
    std::lock_guard<std::mutex> held(mLock);
    if (connection == nullptr || connection->mHandle == nullptr) return false;
    const Host* host = HostOf(*static_cast<Endpoint*>(connection->mHandle));
    // Says only that the host can be reached, not that it has given this connection a client
    // number.
    return host != nullptr && host->mReachable;
}

// A result of 0 means the datagram was accepted, not that it arrives: an unreachable host, loss
// and the filter all end in 0 and are seen only in the dropped count.
long NEMemoryNetwork::Send(NEConnection* connection, unsigned char* bytes, uint32_t size)
{
    if (connection == nullptr || connection->mHandle == nullptr || bytes == nullptr) return kneNotPossible;
    if (size == 0 || size > kMaxDatagram) return kneNotPossible;
    std::lock_guard<std::mutex> held(mLock);
    Endpoint* endpoint = static_cast<Endpoint*>(connection->mHandle);
    // Written into the caller's own buffer, and before the copy is made, so the receiver gets the
    // same byte. Both directions share the counter.
    bytes[0] = mNextKey++; // the transport's byte
    Host* host = HostOf(*endpoint);
    if (host == nullptr || !host->mReachable) {
        ++mDropped;
        return 0; // a datagram to nobody is simply gone
    }
    uint32_t client = kNoClient;
    for (uint32_t i = 0; i < host->mClients.size(); ++i)
        if (host->mClients[i] == endpoint) client = i;
    // The queue needs bytes of its own, since the caller may reuse its buffer as soon as this
    // returns.
    std::vector<unsigned char> copy(bytes, bytes + size);
    if (!PassFilter(host->mGame, Direction::kToHost, client, copy) || copy.empty()) {
        ++mDropped;
        return 0;
    }
    host->mQueue.push_back({std::move(copy), endpoint});
    if (host->mInputEvent != nullptr) host->mInputEvent->Set();
    return 0;
}

// Reaches only clients that ReceiveFrom has already numbered. An unknown or forgotten number
// returns 1, while a datagram dropped on the way returns 0.
long NEMemoryNetwork::SendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size)
{
    if (server == nullptr || server->mHandle == nullptr || bytes == nullptr) return kneNotPossible;
    if (size == 0 || size > kMaxDatagram) return kneNotPossible;
    std::lock_guard<std::mutex> held(mLock);
    Host* host = static_cast<Host*>(server->mHandle);
    if (client >= host->mClients.size() || host->mClients[client] == nullptr) return 1;
    bytes[0] = mNextKey++;
    Endpoint* endpoint = host->mClients[client];
    std::vector<unsigned char> copy(bytes, bytes + size);
    // Reachability is tested first, so an unreachable game neither uses up a random number nor
    // calls the filter.
    if (!host->mReachable || !PassFilter(host->mGame, Direction::kToClient, client, copy) || copy.empty()) {
        ++mDropped;
        return 0;
    }
    endpoint->mInbox.push_back(std::move(copy));
    if (endpoint->mEvent != nullptr) endpoint->mEvent->Set();
    return 0;
}

// Hands out one datagram per call, oldest first. The event is not set again here, so a reader
// should go on until kneNothingWaiting.
long NEMemoryNetwork::Receive(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                              NEAddress& sender)
{
    size = 0;
    if (connection == nullptr || connection->mHandle == nullptr || buffer == nullptr) return kneNotPossible;
    std::lock_guard<std::mutex> held(mLock);
    Endpoint* endpoint = static_cast<Endpoint*>(connection->mHandle);
    while (!endpoint->mInbox.empty()) {
        std::vector<unsigned char> datagram = std::move(endpoint->mInbox.front());
        endpoint->mInbox.pop_front();
        // With a buffer of 100 bytes, a waiting datagram of 120 is discarded and the next one is
        // tried in the same call.
        if (datagram.size() > bufferSize) {
            ++mDropped; // would be cut: dropped whole
            continue;
        }
        std::memcpy(buffer, datagram.data(), datagram.size());
        size = static_cast<uint32_t>(datagram.size());
        sender = MakeAddress(endpoint->mHostPort);
        ++mDelivered;
        return 0;
    }
    return kneNothingWaiting;
}

// Skips datagrams that cannot be handed over until one fits or the queue is empty. This is also
// the only place where a client gets its number, so a request takes effect when it is read, not
// when it is sent.
long NEMemoryNetwork::ReceiveFrom(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                                  uint32_t& client, NEAddress& sender)
{
    size = 0;
    if (server == nullptr || server->mHandle == nullptr || buffer == nullptr) return kneNotPossible;
    std::lock_guard<std::mutex> held(mLock);
    Host* host = static_cast<Host*>(server->mHandle);
    long result = kneNothingWaiting;
    while (!host->mQueue.empty()) {
        Host::Datagram datagram = std::move(host->mQueue.front());
        host->mQueue.pop_front();
        if (datagram.from == nullptr || datagram.bytes.size() > bufferSize) {
            ++mDropped;
            continue;
        }
        // If the sender is not found, the distance equals the size of the list, which is no valid
        // number; it is replaced below once the newcomer is admitted.
        auto known = std::find(host->mClients.begin(), host->mClients.end(), datagram.from);
        uint32_t number = static_cast<uint32_t>(known - host->mClients.begin());
        if (known == host->mClients.end()) {
            // Byte 0 belongs to the transport, so the message type is byte 1. A datagram of a
            // single byte has none and is read as type 0.
            const unsigned char type = datagram.bytes.size() > 1 ? datagram.bytes[1] : 0;
            const bool request = type == knemtClientConnectionRequest || type == knemtClientReconnectionRequest;
            // Forgotten clients still occupy entries, so kMaxClients limits the numbers ever given
            // out by this host, not the clients present at one time.
            if (!request || !host->mAllowNew || host->mClients.size() >= kMaxClients) {
                ++mDropped;
                continue;
            }
            number = static_cast<uint32_t>(host->mClients.size());
            host->mClients.push_back(datagram.from);
        }
        std::memcpy(buffer, datagram.bytes.data(), datagram.bytes.size());
        size = static_cast<uint32_t>(datagram.bytes.size());
        client = number;
        sender = MakeAddress(datagram.from->mOwnPort);
        // Counted when handed over, so datagrams still waiting in a queue appear in neither
        // counter.
        ++mDelivered;
        result = 0;
        break;
    }
    // One datagram per event: the event stays set while more wait.
    if (!host->mQueue.empty() && host->mInputEvent != nullptr) host->mInputEvent->Set();
    return result;
}

long NEMemoryNetwork::GetClientAddress(NEServer* server, uint32_t client, UWideString& address)
{
    std::lock_guard<std::mutex> held(mLock);
    if (server == nullptr || server->mHandle == nullptr) return kneNotPossible;
    const Host* host = static_cast<const Host*>(server->mHandle);
    if (client >= host->mClients.size() || host->mClients[client] == nullptr) return 1;
    // Gives the client's own port, the same one ReceiveFrom reports as the sender's.
    address = ("127.0.0.1:" + std::to_string(host->mClients[client]->mOwnPort)).c_str();
    return 0;
}

// Takes a snapshot at once instead of searching in the background. Games published later appear
// only after another search, and start set to false merely empties the list.
long NEMemoryNetwork::SearchForGame(bool start)
{
    std::lock_guard<std::mutex> held(mLock);
    mDetected.clear();
    if (start)
        for (const auto& host : mHosts)
            if (host->mAllowNew && host->mReachable) mDetected.push_back(host.get());
    return 0;
}

uint32_t NEMemoryNetwork::GetDetectedGameCount()
{
    std::lock_guard<std::mutex> held(mLock);
    return static_cast<uint32_t>(mDetected.size());
}

long NEMemoryNetwork::GetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName,
                                      UWideString& gameName)
{
    std::lock_guard<std::mutex> held(mLock);
    if (index >= mDetected.size()) return 10;
    // Passing this address to Connect selects exactly this game by its port, even if another has
    // the same name.
    address = MakeAddress(mDetected[index]->mPort);
    serviceName = mDetected[index]->mService;
    gameName = mDetected[index]->mGame;
    return 0;
}

long NEMemoryNetwork::GetConfiguration(NEProtocolConfiguration*& configuration)
{
    std::lock_guard<std::mutex> held(mLock);
    // The caller gets a separate copy, so changing it has no effect until it is handed to
    // SetConfiguration. The network keeps no pointer to it.
    configuration = new (std::nothrow) NEProtocolConfiguration(mConfiguration);
    return configuration != nullptr ? 0 : kneNotPossible;
}

long NEMemoryNetwork::SetConfiguration(const NEProtocolConfiguration* configuration)
{
    std::lock_guard<std::mutex> held(mLock);
    // Accepts only a configuration of the same kind and parameter count as the stored one;
    // otherwise the stored one stays unchanged.
    if (configuration == nullptr || configuration->GetIdentifier() != mConfiguration.GetIdentifier() ||
        configuration->GetParameterCount() != mConfiguration.GetParameterCount())
        return kneNotPossible;
    mConfiguration = *configuration;
    return 0;
}
