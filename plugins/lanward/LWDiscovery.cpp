// Finding games on the local network: a searcher broadcasts a request for a
// service, every open host of that service answers with its game name.
// Fields on the wire have fixed sizes; they are read as bounded fields and
// written cut to fit, never as open-ended texts.

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "corvane/error/ESError.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UMFastMath.h"
#include "platform/sync/PSSocketEvent.h"
#include "plugins/lanward/LWExports.h"
#include "plugins/lanward/LWState.h"

namespace lanward {

// Holds the result of the last sweep that ran to its end, guarded by gDetectedGameLock.
// gSweepGames below is the work list, guarded by gSearchLock, so readers keep the old list while a
// sweep runs.
std::vector<DetectedGame> gDetectedGames;

namespace {

std::vector<DetectedGame> gSweepGames;
// Read and written by NPIMSearchForGame alone and without a lock, so calls to that function must
// come one at a time.
bool gIsSearching = false;
TSThread* gSearcherThread = nullptr;
TSEvent* gSearcherThreadExitEvent = nullptr;
TSEvent* gSearcherThreadFinishedEvent = nullptr;

constexpr uint32_t kSweepMilliseconds = 1000;

// Copies text into a fixed field, cut to leave room for the zero.
void PutField(unsigned char* field, size_t width, const char* text)
{
    // The whole field is zeroed first, so no stray memory goes out on the wire and the text always
    // ends in a zero. A width of 65 takes at most 64 bytes of text.
    std::memset(field, 0, width);
    const size_t length = strnlen(text, width - 1);
    std::memcpy(field, text, length);
}

void CloseQuietly(int fd)
{
    if (fd >= 0) close(fd);
}

// Thread body that owns argument, a heap copy of the service name. A wait result of 0 ends the
// loop, 17 runs a sweep, and any other just waits again. A stop asked for during a sweep takes
// effect when the sweep is done.
uint32_t Searcher(void* argument)
{
    if (argument == nullptr) ESVerify(__FILE__, __LINE__, "inService != NULL");
    UWideString* given = static_cast<UWideString*>(argument);
    const UWideString service = *given;
    delete given;
    UMSetFloatingPointPrecision(0x10000);
    for (;;) {
        if (UMGetFloatingPointPrecision() != 0x10000) UMSetFloatingPointPrecision(0x10000);
        if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
        const long waited = gSearcherThreadExitEvent->Wait(50);
        if (waited == 0) {
            gSearcherThreadExitEvent->Clear();
            break;
        }
        if (waited == 17) (void)SearchSweep(service);
    }
    gSearcherThreadFinishedEvent->Set();
    return 0;
}

} // namespace

long SearchSweep(const UWideString& service)
{
    if (service.GetLength() == 0) return kOK;
    CriticalSectionLock search(gSearchLock);
    const int sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const int on = 1;
    if (sender < 0 || setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        RecordError();
        CloseQuietly(sender);
        return kSocketFailed;
    }
    // Opened and bound before the request goes out, so that a fast answer is not lost. Answers
    // come to the game port, not to the sender's own.
    const int receiver = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(GamePort());
    if (receiver >= 0) setsockopt(receiver, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receiver < 0 || bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        fcntl(receiver, F_SETFL, fcntl(receiver, F_GETFL, 0) | O_NONBLOCK) != 0) {
        RecordError();
        CloseQuietly(sender);
        CloseQuietly(receiver);
        return kSocketFailed;
    }

    unsigned char request[kRequestSize] = {};
    request[1] = kSearchRequest;
    PutField(request + 2, kServiceField, service);
    gSweepGames.clear();
    // The last step before sending: it writes byte 0, left zero above, and enciphers the rest, so
    // a field filled in later would go out garbled.
    EncipherDatagram(request, kRequestSize);
    sockaddr_in broadcast{};
    broadcast.sin_family = AF_INET;
    broadcast.sin_addr.s_addr = BroadcastAddress();
    broadcast.sin_port = htons(GamePort());
    if (sendto(sender, request, kRequestSize, 0, reinterpret_cast<sockaddr*>(&broadcast), sizeof broadcast) !=
        static_cast<ssize_t>(kRequestSize)) {
        RecordError();
        CloseQuietly(sender);
        CloseQuietly(receiver);
        return kSocketFailed;
    }

    const uint32_t start = TMGetTime();
    while (TMGetTime() - start < kSweepMilliseconds) {
        unsigned char datagram[512];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got = recvfrom(receiver, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (got >= 1) {
            CipherDatagram(datagram, static_cast<uint32_t>(got));
            // Size and type must both fit: 2 + 65 + 69 = 136 bytes. The buffer is larger on
            // purpose of this test, since a longer datagram cut to 136 bytes would pass it. The
            // searcher's own 67-byte request, if received, fails both.
            if (got == static_cast<ssize_t>(kResponseSize) && datagram[1] == kSearchResponse) {
                const UWideString address = AddressText(from);
                bool seen = false;
                // One entry per address: the first answer from a host wins, and a second game
                // there is not listed.
                for (const DetectedGame& g : gSweepGames) seen = seen || std::strcmp(g.mAddressText, address) == 0;
                if (!seen && gSweepGames.size() < kMaxDetectedGames) {
                    DetectedGame game;
                    game.mDatagramAddress = from;
                    game.mAddressText = address;
                    game.mServiceName = UWideString(FieldText(datagram + 2, kServiceField).c_str());
                    game.mGameName = UWideString(FieldText(datagram + 67, kGameField).c_str());
                    gSweepGames.push_back(game);
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        // Held only for the copy, so readers are not kept waiting during the sweep. The failure
        // returns above leave the previous list in place.
        CriticalSectionLock detected(gDetectedGameLock);
        gDetectedGames = gSweepGames;
    }
    CloseQuietly(sender);
    CloseQuietly(receiver);
    return kOK;
}

// The request must already be deciphered and hold at least 67 bytes, as the service field is read
// from offset 2 for up to 65 bytes with no length check here.
void AnswerSearch(const NPIMServer& server, const unsigned char* request, const sockaddr_in& requester)
{
    if (FieldText(request + 2, kServiceField) != static_cast<const char*>(server.mServiceName)) return;
    if (!server.mAccepting || server.mQuiet || !server.mVisible) return;
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        RecordError();
        return;
    }
    unsigned char response[kResponseSize] = {};
    response[1] = kSearchResponse;
    PutField(response + 2, kServiceField, server.mServiceName);
    PutField(response + 67, kGameField, server.mGameName);
    EncipherDatagram(response, kResponseSize);
    sockaddr_in to = requester;
    // The searcher listens on the game port, while its request came from a port the system chose
    // for its sending socket.
    to.sin_port = htons(GamePort());
    if (sendto(fd, response, kResponseSize, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) RecordError();
    close(fd);
}

} // namespace lanward

using namespace lanward;

extern "C" {

long NPIMSearchForGame(const UWideString& /*gameName*/, const UWideString& serviceName, bool start)
{
    // Comes before the test of start, so a stop takes effect only when given a nonempty service
    // name.
    if (serviceName.GetLength() == 0) return kOK;
    if (start) {
        if (gIsSearching) return kOK;
        {
            CriticalSectionLock detected(gDetectedGameLock);
            gDetectedGames.clear();
        }
        if (TSScheduler::CreateEvent(gSearcherThreadFinishedEvent, true) != kOK)
            ESVerify(__FILE__, __LINE__, "TSScheduler::CreateEvent(gSearcherThreadFinishedEvent) == keseOK");
        if (TSScheduler::CreateEvent(gSearcherThreadExitEvent, true) != kOK)
            ESVerify(__FILE__, __LINE__, "TSScheduler::CreateEvent(gSearcherThreadExitEvent) == keseOK");
        // A heap copy, since the caller's string may be gone before the thread reads it; Searcher
        // deletes it.
        UWideString* theService = new UWideString(serviceName);
        if (TSScheduler::CreateThread(gSearcherThread, Searcher, theService, 0, false) != kOK)
            ESVerify(__FILE__, __LINE__, "TSScheduler::CreateThread(gSearcherThread, Searcher, (void*)theService) == keseOK");
        gIsSearching = true;
        return kOK;
    }
    if (gIsSearching) {
        // Ask, wait, then destroy: the thread uses both events until it reports its end.
        // gDetectedGameLock must not be held here, as a sweep in progress needs it to finish and
        // the two threads would wait for each other.
        gSearcherThreadExitEvent->Set();
        gSearcherThreadFinishedEvent->Wait(0xFFFFFFFFu);
        TSScheduler::DestroyThread(gSearcherThread);
        TSScheduler::DestroyEvent(gSearcherThreadExitEvent);
        TSScheduler::DestroyEvent(gSearcherThreadFinishedEvent);
        gSearcherThread = nullptr;
        gSearcherThreadExitEvent = gSearcherThreadFinishedEvent = nullptr;
        gIsSearching = false;
    }
    CriticalSectionLock detected(gDetectedGameLock);
    gDetectedGames.clear();
    return kOK;
}

uint32_t NPIMGetDetectedGameCount()
{
    CriticalSectionLock detected(gDetectedGameLock);
    return static_cast<uint32_t>(gDetectedGames.size());
}

long NPIMGetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName, UWideString& gameName)
{
    CriticalSectionLock detected(gDetectedGameLock);
    // The list may have been replaced since the count was read: a count of 3 followed by a sweep
    // that finds 1 game makes index 2 return kOutOfRange.
    if (index >= gDetectedGames.size()) return kOutOfRange;
    const DetectedGame& g = gDetectedGames[index];
    // The address a connection goes to: the responder's, at the game port.
    address = g.mDatagramAddress;
    address.sin_port = htons(GamePort());
    serviceName = g.mServiceName;
    gameName = g.mGameName;
    return kOK;
}

} // extern "C"
