/*
 * Declares the plug-in's C-linkage functions and checks at compile time that each has the exact
 * function pointer type the engine names for it. A host publishes and then works on its NEServer
 * handle; a client searches, connects and works on an NEConnection handle, and each kind of handle
 * has its own close function. C names carry no parameter types, so code that finds a function by
 * name gets no type check from the linker, and the assertions at the end stand in for it. A
 * function added here needs its own assertion too.
 */
#pragma once
// The entry points Lanward exports, declared with the engine's own entry
// types so that a change on either side fails to build.

#include <type_traits>
#include <vector>

#include "corvane/network/NEProtocol.h"
#include "corvane/network/NEProtocolConfiguration.h"
#include "corvane/util/PIMModule.h"

// A reference crosses the C-linkage boundary; both sides are C++ of one build.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" {
long NPIMAccept(NEServer* server, NEConnection* connection);
long NPIMAcceptForXfer(NEServer* server, NEConnection* connection);
long NPIMActivate();
void NPIMAllowNewConnections(NEServer* server, bool allow);
long NPIMCloseConnection(NEConnection* connection);
long NPIMCloseServer(NEServer* server);
// Here mode is a kind, not a bit set: 1 asks for a stream, any other nonzero value for datagrams,
// and 0 returns kUnusable.
long NPIMConnect(const NEAddress& address, const UWideString& serviceName, const UWideString& gameName, uint32_t mode, TSEvent* event, NEConnection* connection, uint32_t parameter);
long NPIMConnectForXfer(NEConnection* gameConnection, uint32_t mode, TSEvent* event, NEConnection* connection);
long NPIMDeactivate();
uint32_t NPIMEnumerateNetworkAdapters(std::vector<UWideString>& adapters);
long NPIMGetClientAddress(NEServer* server, uint32_t client, UWideString& address);
// Takes a reference to a pointer, so the call can set the caller's pointer itself.
long NPIMGetConfiguration(NEProtocolConfiguration*& configuration);
// Valid indices run from 0 to the detected game count less 1, but each call locks the list by
// itself, so a loop over the games must also expect kOutOfRange.
long NPIMGetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName, UWideString& gameName);
uint32_t NPIMGetDetectedGameCount();
const UWideString& NPIMGetLocalAddress(uint32_t index);
uint32_t NPIMGetProtocolType();
long NPIMGetStatus(UWideString& status, uint32_t which);
unsigned int NPIMGetTheClientSocket(NEConnection* connection);
unsigned int NPIMGetTheServerSocket(NEServer* server);
bool NPIMIsAlive(NEConnection* connection);
// Here mode is a bit set: 1 stream, 2 datagrams, 3 both, whereas 3 given to NPIMConnect means
// datagrams alone. The definition does not use xferInputEvent or adapter. The three events are
// neighbours of one type, as are quiet and visible, so swapped arguments would still compile.
long NPIMPublish(const UWideString& serviceName, const UWideString& gameName, uint32_t mode, TSEvent* inputEvent, TSEvent* xferInputEvent, TSEvent* xferAcceptEvent, NEServer* server, bool quiet, bool visible, uint32_t adapter);
long NPIMReceive(NEConnection* connection, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, NEAddress& sender);
long NPIMReceiveFrom(NEServer* server, uint32_t bufferSize, unsigned char* buffer, uint32_t& size, uint32_t& client, NEAddress& sender);
void NPIMResetClientConnection(NEServer* server, uint32_t client);
void NPIMResetXfer(NEServer* server);
// The definition does not use gameName: a search collects the service's games whatever they are
// called. A stop also clears the games found so far.
long NPIMSearchForGame(const UWideString& gameName, const UWideString& serviceName, bool start);
long NPIMSend(NEConnection* connection, unsigned char* bytes, uint32_t size);
long NPIMSendSingle(const NEAddress& address, uint16_t port, unsigned char* bytes, uint32_t size);
long NPIMSendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);
long NPIMSetConfiguration(const NEProtocolConfiguration* configuration);
void NPIMSetEstablishedClientAddress(NEConnection* connection, const NEAddress& address);
long NPIMXferReceive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size);
long NPIMXferSendTo(NEServer* server, uint32_t client, unsigned char* bytes, uint32_t size);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Compares return and parameter types, and also noexcept, which is part of a function's type since
// C++17. Parameter names do not count, so the definition of NPIMPublish can call its mode flags. A
// mismatch stops every source file that includes this header, not just the one that defines the
// function.
static_assert(std::is_same_v<decltype(&NPIMAccept), NPIMAcceptEntry>);
static_assert(std::is_same_v<decltype(&NPIMAcceptForXfer), NPIMAcceptForXferEntry>);
static_assert(std::is_same_v<decltype(&NPIMActivate), NPIMActivateEntry>);
static_assert(std::is_same_v<decltype(&NPIMAllowNewConnections), NPIMAllowNewConnectionsEntry>);
static_assert(std::is_same_v<decltype(&NPIMCloseConnection), NPIMCloseConnectionEntry>);
static_assert(std::is_same_v<decltype(&NPIMCloseServer), NPIMCloseServerEntry>);
static_assert(std::is_same_v<decltype(&NPIMConnect), NPIMConnectEntry>);
static_assert(std::is_same_v<decltype(&NPIMConnectForXfer), NPIMConnectForXferEntry>);
static_assert(std::is_same_v<decltype(&NPIMDeactivate), NPIMDeactivateEntry>);
static_assert(std::is_same_v<decltype(&NPIMEnumerateNetworkAdapters), NPIMEnumerateNetworkAdaptersEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetClientAddress), NPIMGetClientAddressEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetConfiguration), NPIMGetConfigurationEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetDetectedGame), NPIMGetDetectedGameEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetDetectedGameCount), NPIMGetDetectedGameCountEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetLocalAddress), NPIMGetLocalAddressEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetProtocolType), NPIMGetProtocolTypeEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetStatus), NPIMGetStatusEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetTheClientSocket), NPIMGetTheClientSocketEntry>);
static_assert(std::is_same_v<decltype(&NPIMGetTheServerSocket), NPIMGetTheServerSocketEntry>);
static_assert(std::is_same_v<decltype(&NPIMIsAlive), NPIMIsAliveEntry>);
static_assert(std::is_same_v<decltype(&NPIMPublish), NPIMPublishEntry>);
static_assert(std::is_same_v<decltype(&NPIMReceive), NPIMReceiveEntry>);
static_assert(std::is_same_v<decltype(&NPIMReceiveFrom), NPIMReceiveFromEntry>);
static_assert(std::is_same_v<decltype(&NPIMResetClientConnection), NPIMResetClientConnectionEntry>);
static_assert(std::is_same_v<decltype(&NPIMResetXfer), NPIMResetXferEntry>);
static_assert(std::is_same_v<decltype(&NPIMSearchForGame), NPIMSearchForGameEntry>);
static_assert(std::is_same_v<decltype(&NPIMSend), NPIMSendEntry>);
static_assert(std::is_same_v<decltype(&NPIMSendSingle), NPIMSendSingleEntry>);
static_assert(std::is_same_v<decltype(&NPIMSendTo), NPIMSendToEntry>);
static_assert(std::is_same_v<decltype(&NPIMSetConfiguration), NPIMSetConfigurationEntry>);
static_assert(std::is_same_v<decltype(&NPIMSetEstablishedClientAddress), NPIMSetEstablishedClientAddressEntry>);
static_assert(std::is_same_v<decltype(&NPIMXferReceive), NPIMXferReceiveEntry>);
static_assert(std::is_same_v<decltype(&NPIMXferSendTo), NPIMXferSendToEntry>);
