/*
 * Carries calls from the network engine to a transport plug-in through a table of function
 * pointers, and tracks the loaded protocols in one mutex-guarded list. Binding fills the table by
 * export name; creation then lists the protocol before activating it. NEConnection and NEServer
 * are thin handles whose methods pass themselves back to the protocol that made them, which tests
 * the matching entry for null before calling it. A missing entry yields kneNotPossible, a neutral
 * value or no action, depending on the return type. Send and receive paths also add to two atomic
 * byte counters shared by every handle of the protocol.
 */
#include "corvane/network/NEProtocol.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "corvane/util/PIMModule.h"

namespace {

// The mutex is created on first use, so a protocol constructed during static initialization
// elsewhere still finds it ready.
std::mutex& ListLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold ListLock() while they use the returned vector. Its pointers do not own the
// protocols: the constructor adds one and the destructor takes it out.
std::vector<NEProtocol*>& List()
{
    static std::vector<NEProtocol*> list;
    return list;
}

// Gives GetLocalAddress an object that outlives the call, since that method returns a reference
// and has no string of its own to refer to.
const UWideString& EmptyText()
{
    static const UWideString empty;
    return empty;
}

// Entry is deduced from the field, so the looked-up address takes that field's function type. The
// cast checks nothing: the export must really have the signature declared for it, or calls through
// the pointer are undefined behaviour.
template <typename Entry>
void BindOne(const PIMModule& module, Entry& entry, const char* name)
{
    entry = reinterpret_cast<Entry>(module.GetEntry(name));
}

// A size the plug-in reports must lie inside the buffer it was given.
long CheckReceived(long result, uint32_t bufferSize, uint32_t& size)
{
    // With a 1024 byte buffer, a reported size of 1024 passes, while 1500 turns a success into
    // kneNotPossible with size 0. A result that was already non-zero is returned unchanged and its
    // size is not examined.
    if (result == 0 && size > bufferSize) {
        // Cleared so that the caller does not read past its buffer and the received counter, which
        // adds size afterwards, does not grow.
        size = 0;
        return kneNotPossible;
    }
    return result;
}

} // namespace

// Binding does not fail as a whole when an export is absent. The gap shows up later, when the
// wrapper for that entry is called. The strings are the plug-in's binary interface, so renaming a
// field is harmless but changing a string unbinds existing modules.
void NEProtocolEntries::Bind(const PIMModule& module)
{
    BindOne(module, Accept, "NPIMAccept");
    BindOne(module, AcceptForXfer, "NPIMAcceptForXfer");
    BindOne(module, Activate, "NPIMActivate");
    BindOne(module, AllowNewConnections, "NPIMAllowNewConnections");
    BindOne(module, CloseConnection, "NPIMCloseConnection");
    BindOne(module, CloseServer, "NPIMCloseServer");
    BindOne(module, Connect, "NPIMConnect");
    BindOne(module, ConnectForXfer, "NPIMConnectForXfer");
    BindOne(module, Deactivate, "NPIMDeactivate");
    BindOne(module, EnumerateNetworkAdapters, "NPIMEnumerateNetworkAdapters");
    BindOne(module, GetClientAddress, "NPIMGetClientAddress");
    BindOne(module, GetConfiguration, "NPIMGetConfiguration");
    BindOne(module, GetDetectedGame, "NPIMGetDetectedGame");
    BindOne(module, GetDetectedGameCount, "NPIMGetDetectedGameCount");
    BindOne(module, GetLocalAddress, "NPIMGetLocalAddress");
    BindOne(module, GetProtocolType, "NPIMGetProtocolType");
    BindOne(module, GetStatus, "NPIMGetStatus");
    BindOne(module, GetTheClientSocket, "NPIMGetTheClientSocket");
    BindOne(module, GetTheServerSocket, "NPIMGetTheServerSocket");
    BindOne(module, IsAlive, "NPIMIsAlive");
    BindOne(module, Publish, "NPIMPublish");
    BindOne(module, Receive, "NPIMReceive");
    BindOne(module, ReceiveFrom, "NPIMReceiveFrom");
    BindOne(module, ResetClientConnection, "NPIMResetClientConnection");
    BindOne(module, ResetXfer, "NPIMResetXfer");
    BindOne(module, SearchForGame, "NPIMSearchForGame");
    BindOne(module, Send, "NPIMSend");
    BindOne(module, SendSingle, "NPIMSendSingle");
    BindOne(module, SendTo, "NPIMSendTo");
    BindOne(module, SetConfiguration, "NPIMSetConfiguration");
    BindOne(module, SetEstablishedClientAddress, "NPIMSetEstablishedClientAddress");
    BindOne(module, XferReceive, "NPIMXferReceive");
    BindOne(module, XferSendTo, "NPIMXferSendTo");
}

// Handles.

long NEConnection::Close() { return mProtocol->Close(this); }
bool NEConnection::IsAlive() { return mProtocol->IsAlive(this); }
long NEConnection::Receive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size, NEAddress& sender)
{
    return mProtocol->Receive(this, bufferSize, buffer, size, sender);
}
long NEConnection::Send(unsigned char* bytes, uint32_t size) { return mProtocol->Send(this, bytes, size); }

long NEServer::Accept(NEConnection*& outConnection) { return mProtocol->Accept(this, outConnection); }
long NEServer::AcceptForXfer(NEConnection*& outConnection) { return mProtocol->AcceptForXfer(this, outConnection); }
void NEServer::AllowNewConnections(bool allow) { mProtocol->AllowNewConnections(this, allow); }
// After a result of 0 this handle no longer exists, so the caller must drop its pointer. After any
// other result it is still there and can be closed again.
long NEServer::Close() { return mProtocol->Close(this); }
long NEServer::ReceiveFrom(uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client,
                           NEAddress& sender)
{
    return mProtocol->ReceiveFrom(this, bufferSize, buffer, size, client, sender);
}
long NEServer::SendTo(uint32_t client, unsigned char* bytes, uint32_t size)
{
    return mProtocol->SendTo(this, client, bytes, size);
}
long NEServer::XferSendTo(uint32_t client, unsigned char* bytes, uint32_t size)
{
    return mProtocol->XferSendTo(this, client, bytes, size);
}

// The protocol list.

NEProtocol::NEProtocol(PIMModule* module, const NEProtocolEntries& entries, const UWideString& name)
    : mEntries(entries), mModule(module), mName(name)
{
    // Joining the list happens here, before Activate runs, so a protocol whose activation failed
    // is still counted and can be fetched by index.
    std::lock_guard<std::mutex> held(ListLock());
    List().push_back(this);
}

// A null module returns null and leaves outActivation untouched. Otherwise a non-null return does
// not mean the plug-in is active: the caller has to look at outActivation as well.
NEProtocol* NEProtocol::CreateFromModule(PIMModule* module, long& outActivation)
{
    if (module == nullptr) return nullptr;
    NEProtocolEntries entries;
    entries.Bind(*module);
    NEProtocol* protocol = new (std::nothrow) NEProtocol(module, entries, module->GetName());
    if (protocol == nullptr) {
        // The module was taken over by this call, and without a protocol object no destructor will
        // unload it.
        module->Unload();
        outActivation = kneNotPossible;
        return nullptr;
    }
    outActivation = protocol->Activate();
    return protocol;
}

// Passing a null module is what marks the protocol as built in: IsValid() then answers true and
// the destructor has nothing to unload.
NEProtocol* NEProtocol::CreateBuiltIn(const NEProtocolEntries& entries, const UWideString& name, long& outActivation)
{
    NEProtocol* protocol = new (std::nothrow) NEProtocol(nullptr, entries, name);
    if (protocol == nullptr) {
        outActivation = kneNotPossible;
        return nullptr;
    }
    outActivation = protocol->Activate();
    return protocol;
}

// The order matters. Deactivate runs code inside the module, so it must come before Unload, after
// which the pointers in mEntries may no longer be called. Leaving the list in between keeps
// GetProtocol from handing out a protocol whose module is gone.
NEProtocol::~NEProtocol()
{
    if (IsValid()) Deactivate();
    {
        // The inner block releases the lock before the module is unloaded, so unloading does not
        // run under it.
        std::lock_guard<std::mutex> held(ListLock());
        auto& list = List();
        // Later protocols move down one index: after index 0 of three is removed, the former 1 and
        // 2 become 0 and 1. Indexes are therefore not lasting identifiers.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (mModule != nullptr) mModule->Unload();
}

uint32_t NEProtocol::GetCount()
{
    std::lock_guard<std::mutex> held(ListLock());
    return static_cast<uint32_t>(List().size());
}

// The bound is tested under the same lock as the read, because a count from an earlier GetCount()
// may be out of date. The lock covers the lookup, not the lifetime of the protocol returned.
long NEProtocol::GetProtocol(uint32_t index, NEProtocol*& outProtocol)
{
    std::lock_guard<std::mutex> held(ListLock());
    if (index >= List().size()) return 10;
    outProtocol = List()[index];
    return 0;
}

const UWideString& NEProtocol::GetName() const { return mName; }

// The null test comes first so that a built-in protocol does not dereference mModule.
bool NEProtocol::IsValid() const { return mModule == nullptr || mModule->IsValid(); }

// Handle makers.

long NEProtocol::Accept(NEServer* server, NEConnection*& outConnection)
{
    // Cleared before anything can fail, so each early return below leaves the caller with null.
    outConnection = nullptr;
    if (mEntries.Accept == nullptr) return kneNotPossible;
    // The handle must exist before the plug-in is called, because the plug-in stores its own
    // record in it. Passing this lets the handle's methods find their way back here.
    NEConnection* connection = new (std::nothrow) NEConnection(this);
    if (connection == nullptr) return kneNotPossible;
    const long result = mEntries.Accept(server, connection);
    if (result != 0) {
        // Only the handle is deleted; CloseConnection is not called. A plug-in that reports
        // failure must therefore have released its own record already.
        delete connection;
        return result;
    }
    outConnection = connection;
    return 0;
}

// Follows the same steps as Accept, through the entry for transfer connections. The result is an
// ordinary NEConnection, closed and deleted in the same way.
long NEProtocol::AcceptForXfer(NEServer* server, NEConnection*& outConnection)
{
    outConnection = nullptr;
    if (mEntries.AcceptForXfer == nullptr) return kneNotPossible;
    NEConnection* connection = new (std::nothrow) NEConnection(this);
    if (connection == nullptr) return kneNotPossible;
    const long result = mEntries.AcceptForXfer(server, connection);
    if (result != 0) {
        delete connection;
        return result;
    }
    outConnection = connection;
    return 0;
}

long NEProtocol::Connect(const NEAddress& address, const UWideString& serviceName, const UWideString& gameName,
                         uint32_t mode, TSEvent* event, NEConnection*& outConnection, uint32_t parameter)
{
    outConnection = nullptr;
    if (mEntries.Connect == nullptr) return kneNotPossible;
    NEConnection* connection = new (std::nothrow) NEConnection(this);
    if (connection == nullptr) return kneNotPossible;
    const long result = mEntries.Connect(address, serviceName, gameName, mode, event, connection, parameter);
    if (result != 0) {
        delete connection;
        return result;
    }
    outConnection = connection;
    return 0;
}

// The game connection is handed to the plug-in as it is, and its ownership does not change. The
// new connection is a separate handle that needs its own Close.
long NEProtocol::ConnectForXfer(NEConnection* gameConnection, uint32_t mode, TSEvent* event,
                                NEConnection*& outConnection)
{
    outConnection = nullptr;
    if (mEntries.ConnectForXfer == nullptr) return kneNotPossible;
    NEConnection* connection = new (std::nothrow) NEConnection(this);
    if (connection == nullptr) return kneNotPossible;
    const long result = mEntries.ConnectForXfer(gameConnection, mode, event, connection);
    if (result != 0) {
        delete connection;
        return result;
    }
    outConnection = connection;
    return 0;
}

// The three events are passed on without being stored here. On success the caller holds the server
// and ends it with Close.
long NEProtocol::Publish(const UWideString& serviceName, const UWideString& gameName, uint32_t mode,
                         TSEvent* inputEvent, TSEvent* xferInputEvent, TSEvent* xferAcceptEvent, NEServer*& outServer,
                         bool flag1, bool flag2, uint32_t value)
{
    outServer = nullptr;
    if (mEntries.Publish == nullptr) return kneNotPossible;
    NEServer* server = new (std::nothrow) NEServer(this);
    if (server == nullptr) return kneNotPossible;
    const long result = mEntries.Publish(serviceName, gameName, mode, inputEvent, xferInputEvent, xferAcceptEvent,
                                         server, flag1, flag2, value);
    if (result != 0) {
        delete server;
        return result;
    }
    outServer = server;
    return 0;
}

long NEProtocol::Close(NEConnection* connection)
{
    if (connection == nullptr) return kneNotPossible;
    // The plug-in is called first because it needs the handle to find its record. Without the
    // entry the result is kneNotPossible, yet the handle is still deleted below, so the caller's
    // pointer is dead either way.
    const long result = mEntries.CloseConnection != nullptr ? mEntries.CloseConnection(connection) : kneNotPossible;
    delete connection;
    return result;
}

long NEProtocol::Close(NEServer* server)
{
    if (server == nullptr) return kneNotPossible;
    const long result = mEntries.CloseServer != nullptr ? mEntries.CloseServer(server) : kneNotPossible;
    // A server that failed to close keeps its handle, so the caller can try again. This also
    // applies when the CloseServer entry is missing.
    if (result == 0) delete server;
    return result;
}

// Traffic.

long NEProtocol::Send(NEConnection* connection, unsigned char* bytes, uint32_t size)
{
    const long result = mEntries.Send != nullptr ? mEntries.Send(connection, bytes, size) : kneNotPossible;
    // The addition is atomic, so concurrent senders lose no counts. The total is 32 bits wide and
    // wraps: 4294967290 plus 10 gives 4.
    mBytesSent += size;
    return result;
}

long NEProtocol::SendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size)
{
    const long result = mEntries.SendTo != nullptr ? mEntries.SendTo(server, client, bytes, size) : kneNotPossible;
    mBytesSent += size;
    return result;
}

// Needs neither a connection nor a server: the destination is given directly by address and port.
long NEProtocol::SendSingle(const NEAddress& address, uint16_t port, unsigned char* bytes, uint32_t size)
{
    const long result =
        mEntries.SendSingle != nullptr ? mEntries.SendSingle(address, port, bytes, size) : kneNotPossible;
    mBytesSent += size;
    return result;
}

long NEProtocol::XferSendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size)
{
    const long result =
        mEntries.XferSendTo != nullptr ? mEntries.XferSendTo(server, client, bytes, size) : kneNotPossible;
    // Transfer traffic goes into the same total as game traffic.
    mBytesSent += size;
    return result;
}

long NEProtocol::Receive(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                         NEAddress& sender)
{
    // Set first because a plug-in may return without writing size, for instance when nothing
    // waits; the counter below would otherwise add a leftover value.
    size = 0;
    if (mEntries.Receive == nullptr) return kneNotPossible;
    // CheckReceived takes size by reference, so it sees the value the plug-in has just written. By
    // value, the argument could be copied before the inner call ran.
    const long result = CheckReceived(mEntries.Receive(connection, bufferSize, buffer, size, sender), bufferSize, size);
    mBytesReceived += size;
    return result;
}

long NEProtocol::ReceiveFrom(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size,
                             uint32_t& client, NEAddress& sender)
{
    // Only size is reset here. When the entry is missing, client and sender keep whatever the
    // caller had in them.
    size = 0;
    if (mEntries.ReceiveFrom == nullptr) return kneNotPossible;
    const long result =
        CheckReceived(mEntries.ReceiveFrom(server, bufferSize, buffer, size, client, sender), bufferSize, size);
    mBytesReceived += size;
    return result;
}

// Takes no handle, so the plug-in itself determines which transfer data is read.
long NEProtocol::XferReceive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size)
{
    size = 0;
    if (mEntries.XferReceive == nullptr) return kneNotPossible;
    const long result = CheckReceived(mEntries.XferReceive(bufferSize, buffer, size), bufferSize, size);
    mBytesReceived += size;
    return result;
}

// Pass-throughs.

long NEProtocol::Activate() { return mEntries.Activate != nullptr ? mEntries.Activate() : kneNotPossible; }
long NEProtocol::Deactivate() { return mEntries.Deactivate != nullptr ? mEntries.Deactivate() : kneNotPossible; }
void NEProtocol::AllowNewConnections(NEServer* server, bool allow)
{
    // With no result to return, a missing entry makes this call do nothing, and the caller is not
    // told.
    if (mEntries.AllowNewConnections != nullptr) mEntries.AllowNewConnections(server, allow);
}
uint32_t NEProtocol::EnumerateNetworkAdapters(std::vector<UWideString>& adapters)
{
    // A missing entry looks the same as a machine without adapters: 0, with the vector left as it
    // was.
    return mEntries.EnumerateNetworkAdapters != nullptr ? mEntries.EnumerateNetworkAdapters(adapters) : 0;
}
long NEProtocol::GetClientAddress(NEServer* server, uint32_t client, UWideString& address)
{
    return mEntries.GetClientAddress != nullptr ? mEntries.GetClientAddress(server, client, address)
                                                : kneNotPossible;
}
long NEProtocol::GetConfiguration(NEProtocolConfiguration*& configuration)
{
    return mEntries.GetConfiguration != nullptr ? mEntries.GetConfiguration(configuration) : kneNotPossible;
}
long NEProtocol::SetConfiguration(const NEProtocolConfiguration* configuration)
{
    return mEntries.SetConfiguration != nullptr ? mEntries.SetConfiguration(configuration) : kneNotPossible;
}
long NEProtocol::GetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName, UWideString& gameName)
{
    return mEntries.GetDetectedGame != nullptr ? mEntries.GetDetectedGame(index, address, serviceName, gameName)
                                               : kneNotPossible;
}
uint32_t NEProtocol::GetDetectedGameCount()
{
    // Answering 0 lets a loop over the detected games end at once when the plug-in cannot search.
    return mEntries.GetDetectedGameCount != nullptr ? mEntries.GetDetectedGameCount() : 0;
}
const UWideString& NEProtocol::GetLocalAddress(uint32_t index)
{
    return mEntries.GetLocalAddress != nullptr ? mEntries.GetLocalAddress(index) : EmptyText();
}
uint32_t NEProtocol::GetProtocolType()
{
    return mEntries.GetProtocolType != nullptr ? mEntries.GetProtocolType() : 0;
}
long NEProtocol::GetStatus(UWideString& status, uint32_t which)
{
    return mEntries.GetStatus != nullptr ? mEntries.GetStatus(status, which) : kneNotPossible;
}
unsigned int NEProtocol::GetTheClientSocket(NEConnection* connection)
{
    // All bits set is the unsigned form of -1, the usual mark for no socket. Zero would not do,
    // since 0 can be a real descriptor.
    return mEntries.GetTheClientSocket != nullptr ? mEntries.GetTheClientSocket(connection) : ~0u;
}
unsigned int NEProtocol::GetTheServerSocket(NEServer* server)
{
    return mEntries.GetTheServerSocket != nullptr ? mEntries.GetTheServerSocket(server) : ~0u;
}
bool NEProtocol::IsAlive(NEConnection* connection)
{
    // A plug-in without this entry makes its connections report as not alive.
    return mEntries.IsAlive != nullptr && mEntries.IsAlive(connection);
}
void NEProtocol::ResetClientConnection(NEServer* server, uint32_t client)
{
    if (mEntries.ResetClientConnection != nullptr) mEntries.ResetClientConnection(server, client);
}
void NEProtocol::ResetXfer(NEServer* server)
{
    if (mEntries.ResetXfer != nullptr) mEntries.ResetXfer(server);
}
long NEProtocol::SearchForGame(const UWideString& gameName, const UWideString& serviceName, bool start)
{
    return mEntries.SearchForGame != nullptr ? mEntries.SearchForGame(gameName, serviceName, start) : kneNotPossible;
}
void NEProtocol::SetEstablishedClientAddress(NEConnection* connection, const NEAddress& address)
{
    if (mEntries.SetEstablishedClientAddress != nullptr) mEntries.SetEstablishedClientAddress(connection, address);
}
