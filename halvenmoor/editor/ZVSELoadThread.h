#pragma once
// The scenario editor's worker thread ("ScenEdit"). It loads and releases
// the media of unit classes and terrain types that the editor's pages ask
// for, runs work that must follow the world's pending deletions, and is the
// editor's last stop: a stop message travels through its queue behind every
// job posted before it, and only then does the worker tell the
// user-interface thread to leave the editor or to start test play.
//
// The worker never touches a control: every text it wants shown is queued
// as a ZVSEAChangeLoadText action that the user-interface thread runs. It
// holds the world read lock for each whole media job, so that no queued
// editor action replaces the player or the map under it. The object is owned
// by its own thread, which deletes it when its loop ends; the editor keeps a
// non-owning pointer and forgets it when it posts a stop message.

#include <atomic>
#include <cstdint>
#include <functional>

#include "corvane/util/UWideString.h"
#include "halvenmoor/uishell/ZVAction.h"

class TSEvent;
class TSThread;
class UIEvent;
class ZVUIFScenarioEditor;

// Messages of the worker.
enum : uint32_t {
    kzvSEExit = 1025,
    kzvSELoadUnitClass = 1026,
    kzvSETestScenario = 1028,
    kzvSETestGame = 1029,
    kzvSELoadTerrainType = 1032,
    kzvSEUnloadTerrainType = 1033,
    kzvSEExecuteAction = 1035,
    kzvSEQueueAction = 1036,
};

// Shows (non-empty) or hides (empty) the editor's status label.
class ZVSEAChangeLoadText : public ZVAction {
public:
    ZVSEAChangeLoadText() : ZVAction(false) {}
    explicit ZVSEAChangeLoadText(const UWideString& text) : ZVAction(false), mText(text) {}
    long Execute() override;
    UWideString mText;
};

class ZVSELoadThread {
public:
    ZVSELoadThread(ZVUIFScenarioEditor* editor, int32_t priority);
    ZVSELoadThread(const ZVSELoadThread&) = delete;
    ZVSELoadThread& operator=(const ZVSELoadThread&) = delete;

    long PostExit() { return Post(kzvSEExit, 0, 0); }
    long PostLoadUnitClass(int32_t classId, uint32_t player)
    {
        return Post(kzvSELoadUnitClass, static_cast<uintptr_t>(classId), player);
    }
    long PostTestScenario() { return Post(kzvSETestScenario, 0, 0); }
    long PostTestGame() { return Post(kzvSETestGame, 0, 0); }
    // Terrain types are named by their position in the terrain table.
    long PostLoadTerrainType(uint32_t index) { return Post(kzvSELoadTerrainType, index, 0); }
    long PostUnloadTerrainType(uint32_t index) { return Post(kzvSEUnloadTerrainType, index, 0); }
    // Both take a reference that the worker drops when it has handled the
    // message.
    long PostExecuteAction(UIEvent* event);
    long PostQueueAction(ZVAction* action);

    void ProcessMessage(uint32_t id, uintptr_t p1, uintptr_t p2);
    // Ends the worker without a follow-up (the editor form goes while its
    // worker runs: the program quits); the caller forgets its pointer.
    void Abandon();

    // Workers whose thread has not yet ended (tests wait for 0).
    static int32_t GetLiveCount() { return sLive.load(); }
    // The unit page's placement preview for a class and player, called on
    // the worker thread with the world read lock held while the unit page is
    // current (the unit page installs it; unset, no preview).
    static inline std::function<void(ZVUIFScenarioEditor& editor, int32_t classId, uint32_t player)>
        sCreatePlacementPreview;
    // Posting to a stopped worker is refused (result 9).
    static constexpr long kRefused = 9;

private:
    ~ZVSELoadThread() = default;
    long Post(uint32_t id, uintptr_t p1, uintptr_t p2);
    static uint32_t Main(void* argument);
    void LoadUnitClass(int32_t classId, uint32_t player);
    void LoadTerrainType(uint32_t index, bool unload);

    ZVUIFScenarioEditor* mEditor;
    TSThread* mThread = nullptr;
    TSEvent* mThreadCreated = nullptr;
    std::atomic<bool> mStopPosted{false};
    std::atomic<bool> mStop{false};
    static inline std::atomic<int32_t> sLive{0};
};

// The unit class ids of a terrain type's scattered objects, in id order;
// none for a position that names no terrain.
uint32_t ZVTerrainUnitClassCount(uint32_t index);
int32_t ZVTerrainUnitClassId(uint32_t index, uint32_t i);
