// Lanward's identity, activation, configuration, status and the adapter and
// local-address queries.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "corvane/error/ESError.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/util/PIMModule.h"
#include "plugins/lanward/LWExports.h"
#include "plugins/lanward/LWState.h"

namespace lanward {

std::atomic<bool> gIsValid{false};
TSCriticalSection* gDetectedGameLock = nullptr;
TSCriticalSection* gSearchLock = nullptr;
TSCriticalSection* gCipherLock = nullptr;
TSCriticalSection* gXferLock = nullptr;
NEProtocolConfiguration gConfiguration(0, kProtocolType);

namespace {

const UWideString gName("TCP/IP Protocol");
UWideString gLocalAddressText;
uint32_t gAdapterNumber = 0;
uint32_t gAddressIndex = 0;
constexpr uint32_t kMaxAdapters = 10;

uint16_t PortSetting(const char* name, uint16_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (*end == '\0' && value > 0 && value < 65536) ? static_cast<uint16_t>(value) : fallback;
}

// The IPv4 adapters of the machine, in the order the system lists them,
// loopback last (it is no network adapter a player would pick).
struct Adapter {
    std::string mName;
    in_addr mAddress;
};

std::vector<Adapter> ListAdapters()
{
    std::vector<Adapter> adapters, loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return adapters;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        Adapter adapter{a->ifa_name, reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr};
        ((a->ifa_flags & IFF_LOOPBACK) ? loopback : adapters).push_back(adapter);
    }
    freeifaddrs(list);
    adapters.insert(adapters.end(), loopback.begin(), loopback.end());
    return adapters;
}

// The local host's addresses: those of its adapters (not what resolving the
// host name gives, which on many systems is a 127.0.1.1 alias).
std::vector<in_addr> LocalAddresses()
{
    std::vector<in_addr> addresses;
    for (const Adapter& a : ListAdapters()) addresses.push_back(a.mAddress);
    return addresses;
}

uint32_t FindAddressIndex(uint32_t adapterNumber)
{
    if (adapterNumber == 0) return 0;
    const std::vector<Adapter> adapters = ListAdapters();
    if (adapterNumber > adapters.size()) return 0;
    const in_addr wanted = adapters[adapterNumber - 1].mAddress;
    if (wanted.s_addr == 0) return 0;
    const std::vector<in_addr> local = LocalAddresses();
    for (size_t i = 0; i < local.size(); ++i)
        if (local[i].s_addr == wanted.s_addr) return static_cast<uint32_t>(i);
    return 0;
}

} // namespace

uint16_t GamePort() { return PortSetting("CORVANE_LANWARD_GAME_PORT", 33321); }
uint16_t XferPort() { return PortSetting("CORVANE_LANWARD_XFER_PORT", 33335); }

in_addr_t BroadcastAddress()
{
    const char* text = std::getenv("CORVANE_LANWARD_BROADCAST");
    in_addr address{};
    if (text != nullptr && inet_pton(AF_INET, text, &address) == 1) return address.s_addr;
    return htonl(INADDR_BROADCAST);
}

in_addr_t BindAddress()
{
    const char* text = std::getenv("CORVANE_LANWARD_BIND_ADDRESS");
    in_addr address{};
    if (text != nullptr && inet_pton(AF_INET, text, &address) == 1) return address.s_addr;
    return htonl(INADDR_ANY);
}

void RecordError() { ESRecordNativeError(static_cast<unsigned long>(errno)); }

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINPROGRESS; }

NPIMServer* ServerOf(NEServer* handle) { return handle != nullptr ? static_cast<NPIMServer*>(handle->mHandle) : nullptr; }

NPIMConnection* ConnectionOf(NEConnection* handle)
{
    return handle != nullptr ? static_cast<NPIMConnection*>(handle->mHandle) : nullptr;
}

UWideString AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return UWideString(text);
}

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

std::string FieldText(const unsigned char* field, size_t width)
{
    const void* zero = std::memchr(field, 0, width);
    const size_t length = zero != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - field) : width;
    return std::string(reinterpret_cast<const char*>(field), length);
}

long Activate()
{
    if (gIsValid) {
        // Already active: only the key table is made anew; the locks stay,
        // so threads that hold one are not pulled from under.
        BuildKeyTable();
        return kOK;
    }
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0) return kUnusable;
    close(probe);
    TSCriticalSection** locks[] = {&gDetectedGameLock, &gSearchLock, &gCipherLock, &gXferLock};
    for (TSCriticalSection** lock : locks) {
        const long theResult = TSScheduler::CreateCriticalSection(*lock);
        if (theResult != kOK) ESVerify(__FILE__, __LINE__, "theResult == keseOK");
    }
    BuildKeyTable();
    gIsValid = true;
    return kOK;
}

long Deactivate()
{
    if (!gIsValid) return kOK;
    gIsValid = false;
    FreeCipher();
    TSCriticalSection** locks[] = {&gDetectedGameLock, &gSearchLock, &gCipherLock, &gXferLock};
    for (TSCriticalSection** lock : locks) {
        TSScheduler::DestroyCriticalSection(*lock);
        *lock = nullptr;
    }
    return kOK;
}

} // namespace lanward

using namespace lanward;

#if defined(__clang__)
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

extern "C" {

const UWideString& PIMGetName() { return gName; }
uint32_t PIMGetType() { return kPluginType; }
bool PIMIsValid() { return gIsValid; }

long NPIMActivate() { return Activate(); }
long NPIMDeactivate() { return Deactivate(); }

long NPIMGetStatus(UWideString& /*name*/, uint32_t /*value*/)
{
    BuildKeyTable();
    return kOK;
}

uint32_t NPIMGetProtocolType() { return kProtocolType; }

long NPIMGetConfiguration(NEProtocolConfiguration*& configuration)
{
    configuration = new (std::nothrow) NEProtocolConfiguration(gConfiguration);
    return configuration != nullptr ? kOK : kOutOfMemory;
}

long NPIMSetConfiguration(const NEProtocolConfiguration* configuration)
{
    if (configuration == nullptr) return kUnusable;
    return configuration->GetIdentifier() == gConfiguration.GetIdentifier() &&
                   configuration->GetParameterCount() == gConfiguration.GetParameterCount()
               ? kOK
               : kUnusable;
}

uint32_t NPIMEnumerateNetworkAdapters(std::vector<UWideString>& adapters)
{
    adapters.clear();
    for (const Adapter& a : ListAdapters()) {
        if (adapters.size() == kMaxAdapters) break;
        adapters.emplace_back(a.mName.c_str());
    }
    return static_cast<uint32_t>(adapters.size());
}

const UWideString& NPIMGetLocalAddress(uint32_t adapterNumber)
{
    gAdapterNumber = adapterNumber;
    gAddressIndex = FindAddressIndex(adapterNumber);
    in_addr address{};
    const std::vector<in_addr> local = LocalAddresses();
    // The first non-loopback address comes first in the list.
    if (gAddressIndex < local.size()) address = local[gAddressIndex];
    if (address.s_addr == 0) {
        // Let the system choose the outgoing interface: connecting a datagram
        // socket sends nothing.
        const int probe = socket(AF_INET, SOCK_DGRAM, 0);
        if (probe >= 0) {
            sockaddr_in outside{};
            outside.sin_family = AF_INET;
            outside.sin_port = htons(7);
            inet_pton(AF_INET, "192.0.2.1", &outside.sin_addr);
            sockaddr_in chosen{};
            socklen_t length = sizeof chosen;
            if (connect(probe, reinterpret_cast<sockaddr*>(&outside), sizeof outside) == 0 &&
                getsockname(probe, reinterpret_cast<sockaddr*>(&chosen), &length) == 0)
                address = chosen.sin_addr;
            close(probe);
        }
    }
    sockaddr_in text{};
    text.sin_addr = address;
    gLocalAddressText = AddressText(text);
    return gLocalAddressText;
}

} // extern "C"
