#pragma once
// The engine's binding to a transport. The network engine never touches
// sockets: a protocol plug-in (a module of type 'ntwk') exports the entry
// points below by name, and NEProtocol offers them as members, counting the
// bytes that pass. All loaded protocols sit in one process-wide list, in the
// order they were made; the host and the client use protocol 0.
//
// The plug-in contract, as the engine relies on it:
// - Modes: 2 datagrams (the game connection and the published game), 1 a
//   stream (transfer connections).
// - The plug-in sets the event handed to Connect (client) or Publish (the
//   input event, host) whenever datagrams wait. The client reads with Receive
//   until it answers non-zero; the host reads one datagram per event and the
//   plug-in sets the event again while more wait.
// - ReceiveFrom gives the sender as a client number (0, 1, 2, ... in the
//   order clients were taken, never 254 or above; the largest u32 for
//   datagrams of an online service); SendTo takes the same number. An
//   unknown sender becomes a client only when byte 1 of its datagram is 34 or
//   55 and new connections are allowed.
// - Byte 0 of every buffer handed to Send or SendTo may be overwritten.
// - A datagram longer than the receive buffer is dropped, never cut.
// - Results: 0 success; 7 nothing waits (or the sender was refused); 9 not
//   possible (also: the plug-in lacks the entry); 1 a socket error.
//
// NEConnection (one client's connection) and NEServer (a published game) are
// the handles the plug-in fills: its own record goes into mHandle.

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "corvane/util/UWideString.h"

class NEConnection;
class NEProtocol;
class NEProtocolConfiguration;
class NEServer;
class PIMModule;
class TSEvent;

using NEAddress = sockaddr_in;

inline constexpr uint32_t kneModeStream = 1;
inline constexpr uint32_t kneModeDatagram = 2;
// The client number ReceiveFrom gives for an online service's datagram.
inline constexpr uint32_t kneOnlineServiceClient = 0xFFFFFFFFu;
inline constexpr long kneNothingWaiting = 7;
inline constexpr long kneNotPossible = 9;

// The entry points, by export name.
using NPIMAcceptEntry = long (*)(NEServer* server, NEConnection* connection);
using NPIMAcceptForXferEntry = long (*)(NEServer* server, NEConnection* connection);
using NPIMActivateEntry = long (*)();
using NPIMAllowNewConnectionsEntry = void (*)(NEServer* server, bool allow);
using NPIMCloseConnectionEntry = long (*)(NEConnection* connection);
using NPIMCloseServerEntry = long (*)(NEServer* server);
using NPIMConnectEntry = long (*)(const NEAddress& address, const UWideString& serviceName,
                                  const UWideString& gameName, uint32_t mode, TSEvent* event,
                                  NEConnection* connection, uint32_t parameter);
using NPIMConnectForXferEntry = long (*)(NEConnection* gameConnection, uint32_t mode, TSEvent* event,
                                         NEConnection* connection);
using NPIMDeactivateEntry = long (*)();
using NPIMEnumerateNetworkAdaptersEntry = uint32_t (*)(std::vector<UWideString>& adapters);
using NPIMGetClientAddressEntry = long (*)(NEServer* server, uint32_t client, UWideString& address);
// The plug-in allocates a copy of its configuration; the caller deletes it.
using NPIMGetConfigurationEntry = long (*)(NEProtocolConfiguration*& configuration);
using NPIMGetDetectedGameEntry = long (*)(uint32_t index, NEAddress& address, UWideString& serviceName,
                                          UWideString& gameName);
using NPIMGetDetectedGameCountEntry = uint32_t (*)();
using NPIMGetLocalAddressEntry = const UWideString& (*)(uint32_t index);
using NPIMGetProtocolTypeEntry = uint32_t (*)();
using NPIMGetStatusEntry = long (*)(UWideString& status, uint32_t which);
using NPIMGetTheClientSocketEntry = unsigned int (*)(NEConnection* connection);
using NPIMGetTheServerSocketEntry = unsigned int (*)(NEServer* server);
using NPIMIsAliveEntry = bool (*)(NEConnection* connection);
using NPIMPublishEntry = long (*)(const UWideString& serviceName, const UWideString& gameName, uint32_t mode,
                                  TSEvent* inputEvent, TSEvent* xferInputEvent, TSEvent* xferAcceptEvent,
                                  NEServer* server, bool flag1, bool flag2, uint32_t value);
// Reads one datagram of at most bufferSize bytes.
using NPIMReceiveEntry = long (*)(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer,
                                  uint32_t& size, NEAddress& sender);
using NPIMReceiveFromEntry = long (*)(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                                      uint32_t& client, NEAddress& sender);
using NPIMResetClientConnectionEntry = void (*)(NEServer* server, uint32_t client);
using NPIMResetXferEntry = void (*)(NEServer* server);
using NPIMSearchForGameEntry = long (*)(const UWideString& gameName, const UWideString& serviceName, bool start);
using NPIMSendEntry = long (*)(NEConnection* connection, unsigned char* bytes, uint32_t size);
using NPIMSendSingleEntry = long (*)(const NEAddress& address, uint16_t port, unsigned char* bytes, uint32_t size);
using NPIMSendToEntry = long (*)(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);
using NPIMSetConfigurationEntry = long (*)(const NEProtocolConfiguration* configuration);
using NPIMSetEstablishedClientAddressEntry = void (*)(NEConnection* connection, const NEAddress& address);
using NPIMXferReceiveEntry = long (*)(uint32_t bufferSize, unsigned char* buffer, uint32_t& size);
using NPIMXferSendToEntry = long (*)(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);

// One protocol's entry points; a missing one is null.
struct NEProtocolEntries {
    NPIMAcceptEntry Accept = nullptr;
    NPIMAcceptForXferEntry AcceptForXfer = nullptr;
    NPIMActivateEntry Activate = nullptr;
    NPIMAllowNewConnectionsEntry AllowNewConnections = nullptr;
    NPIMCloseConnectionEntry CloseConnection = nullptr;
    NPIMCloseServerEntry CloseServer = nullptr;
    NPIMConnectEntry Connect = nullptr;
    NPIMConnectForXferEntry ConnectForXfer = nullptr;
    NPIMDeactivateEntry Deactivate = nullptr;
    NPIMEnumerateNetworkAdaptersEntry EnumerateNetworkAdapters = nullptr;
    NPIMGetClientAddressEntry GetClientAddress = nullptr;
    NPIMGetConfigurationEntry GetConfiguration = nullptr;
    NPIMGetDetectedGameEntry GetDetectedGame = nullptr;
    NPIMGetDetectedGameCountEntry GetDetectedGameCount = nullptr;
    NPIMGetLocalAddressEntry GetLocalAddress = nullptr;
    NPIMGetProtocolTypeEntry GetProtocolType = nullptr;
    NPIMGetStatusEntry GetStatus = nullptr;
    NPIMGetTheClientSocketEntry GetTheClientSocket = nullptr;
    NPIMGetTheServerSocketEntry GetTheServerSocket = nullptr;
    NPIMIsAliveEntry IsAlive = nullptr;
    NPIMPublishEntry Publish = nullptr;
    NPIMReceiveEntry Receive = nullptr;
    NPIMReceiveFromEntry ReceiveFrom = nullptr;
    NPIMResetClientConnectionEntry ResetClientConnection = nullptr;
    NPIMResetXferEntry ResetXfer = nullptr;
    NPIMSearchForGameEntry SearchForGame = nullptr;
    NPIMSendEntry Send = nullptr;
    NPIMSendSingleEntry SendSingle = nullptr;
    NPIMSendToEntry SendTo = nullptr;
    NPIMSetConfigurationEntry SetConfiguration = nullptr;
    NPIMSetEstablishedClientAddressEntry SetEstablishedClientAddress = nullptr;
    NPIMXferReceiveEntry XferReceive = nullptr;
    NPIMXferSendToEntry XferSendTo = nullptr;

    // Looks every entry up in the module by its export name ("NPIMAccept", ...).
    void Bind(const PIMModule& module);
};

class NEConnection {
public:
    explicit NEConnection(NEProtocol* protocol) : mProtocol(protocol) {}
    NEConnection(const NEConnection&) = delete;
    NEConnection& operator=(const NEConnection&) = delete;

    // Closes the connection and deletes this object.
    long Close();
    bool IsAlive();
    long Receive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size, NEAddress& sender);
    long Send(unsigned char* bytes, uint32_t size);

    void* mHandle = nullptr; // the plug-in's record
    NEProtocol* mProtocol;
};

class NEServer {
public:
    explicit NEServer(NEProtocol* protocol) : mProtocol(protocol) {}
    NEServer(const NEServer&) = delete;
    NEServer& operator=(const NEServer&) = delete;

    long Accept(NEConnection*& outConnection);
    long AcceptForXfer(NEConnection*& outConnection);
    void AllowNewConnections(bool allow);
    // Closes the published game; deletes this object when that succeeded.
    long Close();
    long ReceiveFrom(uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client, NEAddress& sender);
    long SendTo(uint32_t client, unsigned char* bytes, uint32_t size);
    long XferSendTo(uint32_t client, unsigned char* bytes, uint32_t size);

    void* mHandle = nullptr; // the plug-in's record
    NEProtocol* mProtocol;
};

class NEProtocol {
public:
    NEProtocol(const NEProtocol&) = delete;
    NEProtocol& operator=(const NEProtocol&) = delete;
    // Deactivates a protocol that is valid on this machine, leaves the list
    // and unloads the module.
    ~NEProtocol();

    // A protocol of a loaded module (taken over): joins the list, binds the
    // entries by name and activates the plug-in; the activation's result in
    // outActivation.
    static NEProtocol* CreateFromModule(PIMModule* module, long& outActivation);
    // A protocol built into the program (no module), e.g. the in-memory one.
    static NEProtocol* CreateBuiltIn(const NEProtocolEntries& entries, const UWideString& name, long& outActivation);

    static uint32_t GetCount();
    // 10 when the index is not below the count (out untouched), else 0.
    static long GetProtocol(uint32_t index, NEProtocol*& outProtocol);

    const UWideString& GetName() const;
    // The module's validity; a built-in protocol is always valid.
    bool IsValid() const;
    uint32_t GetBytesSent() const { return mBytesSent.load(); }
    uint32_t GetBytesReceived() const { return mBytesReceived.load(); }
    const NEProtocolEntries& GetEntries() const { return mEntries; }

    // Make the handle object, hand it to the plug-in; on failure it is
    // deleted again and the out-parameter null.
    long Accept(NEServer* server, NEConnection*& outConnection);
    long AcceptForXfer(NEServer* server, NEConnection*& outConnection);
    long Connect(const NEAddress& address, const UWideString& serviceName, const UWideString& gameName,
                 uint32_t mode, TSEvent* event, NEConnection*& outConnection, uint32_t parameter);
    long ConnectForXfer(NEConnection* gameConnection, uint32_t mode, TSEvent* event, NEConnection*& outConnection);
    long Publish(const UWideString& serviceName, const UWideString& gameName, uint32_t mode, TSEvent* inputEvent,
                 TSEvent* xferInputEvent, TSEvent* xferAcceptEvent, NEServer*& outServer, bool flag1, bool flag2,
                 uint32_t value);

    // The connection is deleted whatever the result; the server only when
    // closing it succeeded.
    long Close(NEConnection* connection);
    long Close(NEServer* server);

    // Count the size handed in as sent, also when sending failed.
    long Send(NEConnection* connection, unsigned char* bytes, uint32_t size);
    long SendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);
    long SendSingle(const NEAddress& address, uint16_t port, unsigned char* bytes, uint32_t size);
    long XferSendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);
    // Count the size the plug-in reports as received (never more than the buffer).
    long Receive(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                 NEAddress& sender);
    long ReceiveFrom(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client,
                     NEAddress& sender);
    long XferReceive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size);

    long Activate();
    long Deactivate();
    void AllowNewConnections(NEServer* server, bool allow);
    uint32_t EnumerateNetworkAdapters(std::vector<UWideString>& adapters);
    long GetClientAddress(NEServer* server, uint32_t client, UWideString& address);
    long GetConfiguration(NEProtocolConfiguration*& configuration);
    long SetConfiguration(const NEProtocolConfiguration* configuration);
    long GetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName, UWideString& gameName);
    uint32_t GetDetectedGameCount();
    const UWideString& GetLocalAddress(uint32_t index);
    uint32_t GetProtocolType();
    long GetStatus(UWideString& status, uint32_t which);
    unsigned int GetTheClientSocket(NEConnection* connection);
    unsigned int GetTheServerSocket(NEServer* server);
    bool IsAlive(NEConnection* connection);
    void ResetClientConnection(NEServer* server, uint32_t client);
    void ResetXfer(NEServer* server);
    long SearchForGame(const UWideString& gameName, const UWideString& serviceName, bool start);
    void SetEstablishedClientAddress(NEConnection* connection, const NEAddress& address);

private:
    NEProtocol(PIMModule* module, const NEProtocolEntries& entries, const UWideString& name);

    NEProtocolEntries mEntries;
    PIMModule* mModule; // owned; null for a built-in protocol
    UWideString mName;
    std::atomic<uint32_t> mBytesSent{0};
    std::atomic<uint32_t> mBytesReceived{0};
};
