#pragma once
// The data pre-loading thread ("DataPreLd"): loads a game (the world, the
// players and the media their units need), and single unit classes' and
// technology nodes' media during play, while the other threads go on.
// Requests wait in a queue of their own and are handled one per pass of
// the thread's 1 ms loop, in order; messages posted straight to the thread
// take their turn behind them. While the hold flag is set (1031) nothing is
// handled on the thread: requests and messages wait in the queue until the
// flush (1032) runs them on the thread that asks for it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "corvane/util/UWideString.h"
#include "halvenmoor/tables/ZVMedia.h"

class TSCriticalSection;
class TSEvent;
class TSThread;
class ZVGameState;

// Request ids.
inline constexpr uint32_t kzvPreLoadExit = 1025;
inline constexpr uint32_t kzvPreLoadGame = 1026;
inline constexpr uint32_t kzvPreLoadUnitClass = 1028;
inline constexpr uint32_t kzvPreLoadHold = 1031;
inline constexpr uint32_t kzvPreLoadFlush = 1032;
inline constexpr uint32_t kzvPreUnloadUnitClass = 1033;
inline constexpr uint32_t kzvPreLoadTechNode = 1034;
inline constexpr uint32_t kzvPreUnloadTechNode = 1035;
inline constexpr uint32_t kzvPreLoadSynchronize = 1036;
inline constexpr uint32_t kzvPreLoadFormChange = 1037;


// What the loading of a game calls in subsystems that come later. Unset
// entries do nothing (adoptGame: the state keeps what it assembled).
struct ZVPreLoadSeams {
    void (*reportProgress)(float progress, long textId) = nullptr;
    void (*loadSharedTextures)() = nullptr;
    // The media the current game's players use (null: nothing collected).
    ZVMediaUsageList* (*collectMediaUsage)() = nullptr;
    void (*releaseMediaUsage)(ZVMediaUsageList&) = nullptr;
    // Before a running game is replaced: the render data go, the world is
    // reset.
    void (*resetRunningGame)() = nullptr;
    // The world adopts the assembled game and starts it.
    void (*adoptGame)(ZVGameState&) = nullptr;
    // A start-loading response to every peer.
    void (*sendStartLoadingResponse)() = nullptr;
    // The error form with the text.
    void (*showError)(const UWideString& text) = nullptr;
    // Per-request work on a player's unit class or technology node.
    void (*unitClassMedia)(uint32_t player, uint32_t unitClass, bool load) = nullptr;
    void (*techNodeMedia)(uint32_t player, uint32_t node, bool load) = nullptr;
    void (*formChange)(uint32_t flags, uint32_t form) = nullptr;
};
ZVPreLoadSeams& ZVGetPreLoadSeams();

class ZVDataPreLoading {
public:
    // Starts the thread with the priority.
    explicit ZVDataPreLoading(int32_t priority);
    ZVDataPreLoading(const ZVDataPreLoading&) = delete;
    ZVDataPreLoading& operator=(const ZVDataPreLoading&) = delete;
    // Frees the requests still queued without handling them.
    virtual ~ZVDataPreLoading();

    // 1032 flushes at once on the calling thread; anything else is queued
    // (first with atFront).
    void Post(uint32_t id, uintptr_t value1, uintptr_t value2, bool atFront);
    // Posts straight to the thread's own message queue.
    void PostToThread(uint32_t id, uintptr_t value1, uintptr_t value2);
    // The list passes to the request (released and deleted after the load).
    void PostPreload(ZVMediaUsageList* previous, bool replace);
    void PostLoadUnitClass(uint32_t player, uint32_t unitClass, bool atFront);
    void PostUnloadUnitClass(uint32_t player, uint32_t unitClass);
    void PostLoadTechNode(uint32_t player, uint32_t node);
    void PostUnloadTechNode(uint32_t player, uint32_t node);
    void PostFormChange(uint32_t flags, uint32_t form);
    // Returns once every request queued before it has been handled.
    void Synchronize();
    // Ends the thread and waits for it.
    void Stop();

    size_t GetQueuedCount();
    bool GetIsHolding() const { return mHold.load(); }
    int32_t GetPriority() const { return mPriority; }
    // The result of the last game load (true: assembled and adopted).
    bool GetLastLoadSucceeded() const { return mLastLoadSucceeded; }
    const UWideString& GetLastError() const { return mLastError; }

private:
    struct Request {
        uint32_t mId;
        uintptr_t mValue1;
        uintptr_t mValue2;
    };

    static uint32_t Main(void* argument);
    void Handle(const Request& request);
    void Flush();
    void LoadGame(ZVMediaUsageList* previous, bool replace);
    static void FreeRequest(const Request& request);

    TSCriticalSection* mDebugQueueLock = nullptr;
    TSCriticalSection* mMessageQueueLock = nullptr;
    TSThread* mThread = nullptr;
    TSEvent* mThreadCreated = nullptr;
    TSEvent* mThreadDone = nullptr;
    TSEvent* mMessageQueueDone = nullptr;
    UWideString mStatusText;
    std::deque<Request> mQueue;
    int32_t mPriority;
    std::atomic<bool> mReady{false};
    std::atomic<bool> mExit{false};
    std::atomic<bool> mHold{false};
    bool mLastLoadSucceeded = false;
    UWideString mLastError;
};

// Made by the start-up step of the game threads; null before and after.
extern ZVDataPreLoading* gDataPreLoading;

// The interface's requests (uishell/ZVPreLoadRequests.h) over gDataPreLoading:
// taken while it exists. The start-up installs them with the thread and
// takes them out when it deletes it.
void ZVInstallPreLoadRequests();
void ZVRemovePreLoadRequests();
