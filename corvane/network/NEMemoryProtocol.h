#pragma once
// A transport that keeps every datagram in memory, for running hosts and
// clients in one process (tests, and anything that wants a loopback game).
// It keeps the contract of the protocol plug-ins (see NEProtocol.h): mode 2
// datagrams, client numbers handed out in order to senders whose first
// datagram is a connection or reconnection request, byte 0 of every sent
// buffer overwritten with a key byte of its own, the input event set again
// after each read while datagrams wait, oversized datagrams dropped.
//
// One network is current at a time (the entry points are free functions);
// making an NEMemoryNetwork makes it current, destroying it clears it.
// Games are found by name: a published game also gets the address
// 127.0.0.1 with a port of its own, which Connect accepts as well.
//
// Faults: a loss percentage drawn from a seeded generator (the same seed
// drops the same datagrams), a filter that sees every datagram before it
// is queued (it may change or drop it; it runs under the network's lock and
// must not call the network), and games that can be made unreachable (a
// lost host). A game of the same name may be published again while the
// first is unreachable (a migrated game); connections by name then reach
// the new one.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/network/NEProtocol.h"
#include "corvane/network/NEProtocolConfiguration.h"
#include "corvane/util/URandom.h"

class NEMemoryNetwork {
public:
    // Datagrams above this size are refused by Send (9).
    static constexpr uint32_t kMaxDatagram = 2048;
    // The number of client slots a game hands out (0 to 253).
    static constexpr uint32_t kMaxClients = 254;

    // Which way a datagram goes, for the filter.
    enum class Direction { kToHost, kToClient };
    // Sees each datagram before it is queued: the game, the direction, the
    // client number (the host's number for the sender or receiver; the
    // largest u32 while the sender has none) and the bytes, which it may
    // change. Answers false to drop the datagram.
    using Filter = std::function<bool(const UWideString& game, Direction direction, uint32_t client,
                                      std::vector<unsigned char>& bytes)>;

    NEMemoryNetwork();
    ~NEMemoryNetwork();
    NEMemoryNetwork(const NEMemoryNetwork&) = delete;
    NEMemoryNetwork& operator=(const NEMemoryNetwork&) = delete;

    static NEMemoryNetwork* GetCurrent();
    // The entry points, as a module of this transport would export them.
    static const NEProtocolEntries& GetEntries();
    // A protocol over the current network, added to the protocol list.
    static NEProtocol* CreateProtocol(long& outActivation);

    void SetLoss(float percentage, uint32_t seed);
    void SetFilter(Filter filter);
    void SetGameReachable(const UWideString& game, bool reachable);

    // Counters, for tests.
    uint32_t GetDatagramsDelivered() const;
    uint32_t GetDatagramsDropped() const;
    // The client numbers a game has handed out and not forgotten.
    uint32_t GetClientCount(const UWideString& game) const;
    // The port of a published game (0 when none).
    uint16_t GetPort(const UWideString& game) const;

    // The entry points' work (public for the free functions).
    long Publish(const UWideString& serviceName, const UWideString& gameName, uint32_t mode, TSEvent* inputEvent,
                 NEServer* server);
    long CloseServer(NEServer* server);
    void AllowNewConnections(NEServer* server, bool allow);
    void ResetClientConnection(NEServer* server, uint32_t client);
    long Connect(const NEAddress& address, const UWideString& serviceName, const UWideString& gameName,
                 uint32_t mode, TSEvent* event, NEConnection* connection);
    long CloseConnection(NEConnection* connection);
    bool IsAlive(NEConnection* connection);
    long Send(NEConnection* connection, unsigned char* bytes, uint32_t size);
    long SendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);
    long Receive(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                 NEAddress& sender);
    long ReceiveFrom(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client,
                     NEAddress& sender);
    long GetClientAddress(NEServer* server, uint32_t client, UWideString& address);
    long SearchForGame(bool start);
    uint32_t GetDetectedGameCount();
    long GetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName, UWideString& gameName);
    long GetConfiguration(NEProtocolConfiguration*& configuration);
    long SetConfiguration(const NEProtocolConfiguration* configuration);

private:
    struct Host;
    struct Endpoint;

    Host* FindHost(const UWideString& game) const;
    Host* FindHostByPort(uint16_t port) const;
    Host* HostOf(const Endpoint& endpoint) const;
    bool Lost();
    bool PassFilter(const UWideString& game, Direction direction, uint32_t client, std::vector<unsigned char>& bytes);

    mutable std::mutex mLock;
    std::vector<std::unique_ptr<Host>> mHosts;
    std::vector<std::unique_ptr<Endpoint>> mEndpoints;
    std::vector<Host*> mDetected;
    Filter mFilter;
    URandom mLossRandom;
    float mLossPercentage = 0;
    uint32_t mDelivered = 0;
    uint32_t mDropped = 0;
    uint16_t mNextPort = 30001;
    unsigned char mNextKey = 0x5A;
    NEProtocolConfiguration mConfiguration;
};
