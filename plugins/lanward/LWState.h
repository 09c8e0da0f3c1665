#pragma once
// Lanward, the TCP/IP protocol plug-in: state shared by its parts.
//
// Ports and the discovery broadcast address are settings so that several
// hosts can share one machine in tests: CORVANE_LANWARD_GAME_PORT (33321),
// CORVANE_LANWARD_XFER_PORT (33335) and CORVANE_LANWARD_BROADCAST
// (255.255.255.255).

#include <netinet/in.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "corvane/network/NEProtocol.h"
#include "corvane/network/NEProtocolConfiguration.h"
#include "corvane/util/UWideString.h"

class TSCriticalSection;
class URandom;

namespace lanward {

inline constexpr uint32_t kPluginType = 0x6E74776B;
inline constexpr uint32_t kProtocolType = 1;
inline constexpr int kInvalidSocket = -1;

// Status codes of the entry points.
inline constexpr long kOK = 0;
inline constexpr long kSocketFailed = 1;
inline constexpr long kNotFound = 3;
inline constexpr long kNothingNow = 7;
inline constexpr long kOutOfMemory = 8;
inline constexpr long kUnusable = 9;
inline constexpr long kOutOfRange = 10;
inline constexpr long kRefused = 13;

// The engine's request types that may admit an unknown sender.
inline constexpr uint8_t kJoinRequest = 34;
inline constexpr uint8_t kRejoinRequest = 55;

// Discovery datagrams.
inline constexpr uint8_t kSearchRequest = 21;
inline constexpr uint8_t kSearchResponse = 22;
inline constexpr uint32_t kRequestSize = 67;
inline constexpr uint32_t kResponseSize = 136;
inline constexpr uint32_t kServiceField = 65; // at offset 2
inline constexpr uint32_t kGameField = 69;    // at offset 67
// A sweep keeps at most this many games.
inline constexpr size_t kMaxDetectedGames = 64;

uint16_t GamePort();
uint16_t XferPort();
in_addr_t BroadcastAddress();
// The local address the game's sockets are bound to (network order): any
// address unless CORVANE_LANWARD_BIND_ADDRESS names one, as tests do to
// place each program on an address of its own.
in_addr_t BindAddress();

// A connection: a client's game connection, a stream accepted on a stream
// host, or a transfer connection.
struct NPIMConnection {
    int mSocket = kInvalidSocket;
    sockaddr_in mPeer{};
    uint32_t mKind = 2; // 1 stream, anything else datagrams
    // A host's transfer connection belongs to its transfer slot: closing its
    // handle closes the socket, and the slot frees the record.
    bool mInSlot = false;
};

// A published game. Clients are never removed, only reset (port 0), so an
// index stays valid; the list is guarded by mClientsLock because the
// receiving thread grows it while the sending threads read it.
struct NPIMServer {
    int mStreamSocket = kInvalidSocket;
    int mDatagramSocket = kInvalidSocket;
    mutable std::shared_mutex mClientsLock;
    std::vector<sockaddr_in> mClients;
    std::vector<std::unique_ptr<NPIMConnection>> mXferSlots;
    uint32_t mFlags = 0;
    UWideString mServiceName;
    UWideString mGameName;
    uint32_t mPort = 0; // network byte order
    std::atomic<bool> mAccepting{false};
    bool mQuiet = false;
    bool mVisible = false;
};

struct DetectedGame {
    sockaddr_in mStreamAddress{};
    sockaddr_in mDatagramAddress{};
    UWideString mAddressText;
    UWideString mServiceName;
    UWideString mGameName;
};

// The fixed seed of the key table: every machine of one game must share it.
inline constexpr uint32_t kKeyTableSeed = 0x4C57A1F3u;
inline constexpr size_t kKeyTableSize = 261;

// Globals.
extern std::atomic<bool> gIsValid;
extern TSCriticalSection* gDetectedGameLock;
extern TSCriticalSection* gSearchLock;
extern TSCriticalSection* gCipherLock;
extern TSCriticalSection* gXferLock;
extern NEProtocolConfiguration gConfiguration;
extern std::vector<DetectedGame> gDetectedGames;
extern int gXferListenSocket;
extern int gXferSocket;

// Holds a critical section for a scope; a null section is skipped.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(TSCriticalSection* section);
    ~CriticalSectionLock();
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    TSCriticalSection* mSection;
};

long Activate();
long Deactivate();

// Records a failed socket call's errno as the native error.
void RecordError();
// errno says the call would have blocked.
bool WouldBlock();

NPIMServer* ServerOf(NEServer* handle);
NPIMConnection* ConnectionOf(NEConnection* handle);

// Dotted-decimal form of an IPv4 address.
UWideString AddressText(const sockaddr_in& address);
bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b);

// A copy of a fixed-size text field: the bytes up to the first zero or the
// field's end, never beyond.
std::string FieldText(const unsigned char* field, size_t width);

// The status of a read that gave got bytes (-1 with errno on failure); sets
// size. A read of 0 bytes is a closed stream or an empty datagram.
long ReadStatus(ssize_t got, uint32_t& size);
// One read from a stream; the socket's event association is armed again.
long ReceiveStream(int fd, uint32_t bufferSize, unsigned char* buffer, uint32_t& size);

// The datagram cipher (see LWCipher.cpp).
void BuildKeyTable();
void FreeCipher();
uint8_t DrawKeyByte();
void CipherDatagram(unsigned char* datagram, uint32_t size);
// Enciphers in place: writes a fresh key byte to byte 0 and enciphers the body.
void EncipherDatagram(unsigned char* datagram, uint32_t size);

// One search sweep for a service (see LWDiscovery.cpp).
long SearchSweep(const UWideString& service);
// A host's answer to a deciphered search request.
void AnswerSearch(const NPIMServer& server, const unsigned char* request, const sockaddr_in& requester);

} // namespace lanward
