#pragma once
// The save/load thread ("SaveLoadManager"). A save is captured into chunks
// on the caller's thread; packing the chunks, writing the file and closing
// it run here. Every save and load first waits until the work queued before
// it is done (WaitUntilIdle), so a load never reads a file still being
// written. A file is written whole through ZVReplaceFile: a save that fails
// or is interrupted leaves the old file as it was.
//
// Messages: 1026 quit, 1028 a node to queue (ownership passes), 1032 the
// wait-idle marker. Saves still queued when the thread quits are written
// before it ends: a save the player asked for is never dropped.

#include <cstdint>
#include <string>
#include <vector>

class FSChunk;
class FSMemoryFile;
class FSPersistent;
class TSCriticalSection;
class TSEvent;
class TSThread;

inline constexpr uint32_t kzvSaveLoadQuit = 1026;
inline constexpr uint32_t kzvSaveLoadQueueNode = 1028;
inline constexpr uint32_t kzvSaveLoadIdleMarker = 1032;

// One save waiting to be finished; owns what it holds.
class ZVSaveLoadNode {
public:
    ZVSaveLoadNode(std::vector<FSChunk*> chunks, FSMemoryFile* body, std::string outputPath, uint32_t stamp,
                   bool showResult);
    ZVSaveLoadNode(const ZVSaveLoadNode&) = delete;
    ZVSaveLoadNode& operator=(const ZVSaveLoadNode&) = delete;
    ~ZVSaveLoadNode();

    // Packs and appends the chunks to the body, then replaces the output
    // file with the frame (body length, body, stamp). 0, 9 for a node with
    // nothing to write, a chunk's result, or kzvSaveWriteFailed.
    long Execute();

private:
    std::vector<FSChunk*> mChunks;
    FSMemoryFile* mBody;
    std::string mOutputPath;
    uint32_t mStamp;
    bool mShowResult;
};

class ZVSaveLoadThreadManager {
public:
    ZVSaveLoadThreadManager();
    ZVSaveLoadThreadManager(const ZVSaveLoadThreadManager&) = delete;
    ZVSaveLoadThreadManager& operator=(const ZVSaveLoadThreadManager&) = delete;
    virtual ~ZVSaveLoadThreadManager();

    void Start();
    void Stop();
    // Without a running thread the message is handled at once and one
    // queued node is executed on the caller's thread.
    void Post(uint32_t id, void* parameter1, void* parameter2);
    // Returns once every node posted before has been written; 0 at once
    // when the thread does not run.
    long WaitUntilIdle();
    bool GetIsRunning();
    size_t GetQueuedCount();

private:
    static uint32_t ThreadMain(void* argument);
    // True for the quit message.
    bool HandleMessage(uint32_t id, void* parameter);
    // Executes the first queued node; false when there was none.
    bool ExecuteNextNode();

    std::vector<ZVSaveLoadNode*> mNodes;
    TSThread* mThread = nullptr;
    TSEvent* mThreadCreated = nullptr;
    TSEvent* mThreadShutdown = nullptr;
    TSEvent* mMessageQueueDone = nullptr;
    TSCriticalSection* mExecuteLock = nullptr;
    TSCriticalSection* mQueueLock = nullptr;
    TSCriticalSection* mThreadUsageLock = nullptr;
};

extern ZVSaveLoadThreadManager gSaveLoadThreadManager;

bool ZVStartSaveLoadThread();
// True when the thread still runs afterwards (normally false).
bool ZVStopSaveLoadThread();

// Turns the objects into chunks with the current version and hands them
// over: synchronous, the file is written on the caller's thread and the
// result is the write's; otherwise it is queued (0). On a chunk failure
// its result, the objects left for the caller. On success the objects are
// deleted and the list emptied. The body is the save's in every case.
long ZVQueueSaveChunks(std::vector<FSPersistent*>& objects, FSMemoryFile* body, const std::string& outputPath,
                       uint32_t stamp, bool synchronous);

// Texts and messages of a finished save (the in-game message line and the
// system chat line); unset: not shown.
struct ZVSaveLoadSeams {
    void (*reportGameState)(const char* text) = nullptr;
    void (*postSystemChatLine)(long stringId, uint32_t duration) = nullptr;
};
ZVSaveLoadSeams& ZVGetSaveLoadSeams();
