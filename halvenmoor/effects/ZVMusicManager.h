#pragma once
// The music thread ("MusicManager"). Other threads only post requests
// (start, stop, pause, the action level in view, the mood, a switch of
// score); the thread does every conductor call and every state change. A
// score plays for a random 4 to 6 minutes, then the conductor's script is
// asked for its ending ("PlayEnding"); the next score starts when the
// script's "MusicOn" is no longer 1, or 15000 ms of game clock later.
//
// Requests are auto-reset: two requests of one kind before the thread wakes
// deliver the last value once. While stopped or paused the thread sleeps
// until a request comes.
//
// A manager made without a conductor runs no thread: it keeps the requested
// values only (headless games and the renderer's tests).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "corvane/util/URandom.h"
#include "corvane/util/UWideString.h"

class SEConductor;

// What the manager asks of the conductor.
class ZVMusicConductor {
public:
    virtual ~ZVMusicConductor() = default;
    virtual long SetMusicFolder(const UWideString& folder, bool highQuality) = 0;
    virtual long LoadScript(const UWideString& fileName) = 0;
    virtual long UnloadScript() = 0;
    virtual bool GetScriptLoaded() const = 0;
    virtual long Play() = 0;
    virtual long Stop() = 0;
    virtual long SetAction(uint32_t action, bool force, bool transition) = 0;
    virtual long SetMood(uint32_t mood, bool force) = 0;
    virtual long GetScriptVariable(const char* name, long& value) = 0;
    virtual long CallScriptRoutine(const char* name) = 0;
    virtual long SetVolume(float volume, uint32_t fadeMilliseconds) = 0;
    virtual float GetVolume() const = 0;
};

// The engine's conductor behind that interface.
class ZVEngineConductor : public ZVMusicConductor {
public:
    explicit ZVEngineConductor(SEConductor& conductor) : mConductor(conductor) {}
    long SetMusicFolder(const UWideString& folder, bool highQuality) override;
    long LoadScript(const UWideString& fileName) override;
    long UnloadScript() override;
    bool GetScriptLoaded() const override;
    long Play() override;
    long Stop() override;
    long SetAction(uint32_t action, bool force, bool transition) override;
    long SetMood(uint32_t mood, bool force) override;
    long GetScriptVariable(const char* name, long& value) override;
    long CallScriptRoutine(const char* name) override;
    long SetVolume(float volume, uint32_t fadeMilliseconds) override;
    float GetVolume() const override;

private:
    SEConductor& mConductor;
};

// The scores of the music table and what the game around the music says.
struct ZVMusicServices {
    static constexpr int32_t kNone = -1;
    // The next score after the current one (kNone for none), or kNone.
    std::function<int32_t(int32_t current)> mChooseNext;
    std::function<size_t()> mCount;
    // The score's folder name under "Data\Music\" and its script file.
    std::function<std::string(int32_t)> mName;
    std::function<std::string(int32_t)> mScript;
    // Use counts of a score; Unload answers 5 while a load is under way.
    std::function<long(int32_t)> mLoad;
    std::function<long(int32_t)> mUnload;
    // A game is on (a local player with a tech tree).
    std::function<bool()> mGameOn;
    // The game clock in milliseconds.
    std::function<uint32_t()> mGameClock;
    // The start-up drive and folder (ending in a separator).
    std::function<std::string()> mStartupFolder;
    std::function<bool()> mReverbEnabled;
    std::function<float()> mMusicVolume;
    // How long a score plays before its ending (unset: 4 to 6 minutes drawn
    // from the manager's own generator).
    std::function<uint32_t()> mPlayTime;

    // The program's own: the music table, the local player and the settings.
    static ZVMusicServices Game();
};

// What the music choice of the program's services reads of the local
// player: its technology tree's level (its civilisation, 1 to 11) and stage
// (its current epoch, 0 to 13). Level 1 and stage 0 until a game sets them;
// any thread may set or read them.
void ZVSetMusicProgress(int32_t level, int32_t stage);
void ZVGetMusicProgress(int32_t& level, int32_t& stage);

class ZVMusicManager {
public:
    enum State : uint32_t { kStateStopped = 0, kStatePaused = 1, kStatePlaying = 2, kStateEnding = 3 };
    // The state that takes no action updates from the renderer.
    static constexpr uint32_t kStopped = kStateEnding;
    static constexpr uint32_t kNoScoreTime = 600000;
    static constexpr uint32_t kEndingCheck = 1000;
    static constexpr uint32_t kEndingLimit = 15000;
    static constexpr uint32_t kFadeIn = 3000;

    // Without a conductor: requests are only stored.
    ZVMusicManager();
    // Starts the thread and waits until it runs. The conductor outlives the
    // manager.
    ZVMusicManager(ZVMusicConductor* conductor, ZVMusicServices services, uint32_t seed);
    ZVMusicManager(const ZVMusicManager&) = delete;
    ZVMusicManager& operator=(const ZVMusicManager&) = delete;
    // Asks the thread to stop the music and end, and waits for it.
    virtual ~ZVMusicManager();

    void Start();
    void Stop();
    void Pause();
    virtual void SetAction(uint32_t level);
    void SetMood(uint32_t mood);
    // A music table index, or ZVMusicServices::kNone for the next score.
    void SwitchScore(int32_t index);

    // The requested action level (0 to 100).
    uint32_t GetAction() const;
    virtual uint32_t GetState() const;
    // Only for a manager without a thread.
    void SetState(uint32_t state);
    int32_t GetScore() const;
    uint32_t GetRemainingTime() const;
    // Times the thread woke (requests and time-outs).
    uint32_t GetWakeCount() const;

    // A play time in milliseconds, 240000 to 360000.
    static uint32_t RandomPlayTime(URandom& random);

private:
    enum Request : unsigned { kExit, kPause, kSetAction, kStart, kStop, kSetMood, kSwitchScore, kRequestCount };

    void Post(Request request);
    void Main();
    void DoStop();
    void DoStart();
    void SwitchTo(int32_t index);
    void CountDown(uint32_t elapsed);
    bool MusicStillOn();
    bool Audible() const;
    bool LoadScore(int32_t index);
    void UnloadScore();
    void PlayLoaded(bool wasAudible);

    ZVMusicConductor* mConductor = nullptr;
    ZVMusicServices mServices;
    URandom mRandom;

    mutable std::mutex mLock;
    std::condition_variable mWake;
    bool mRequests[kRequestCount] = {};
    uint32_t mRequestedAction = 0;
    uint32_t mRequestedMood = 0;
    int32_t mRequestedScore = ZVMusicServices::kNone;

    // The thread's own (read by the getters under the lock).
    uint32_t mState = kStateStopped;
    int32_t mScore = ZVMusicServices::kNone;
    uint32_t mCurrentAction = 0;
    uint32_t mCurrentMood = 0;
    uint32_t mEndingStart = 0;
    uint32_t mRemainingTime = kNoScoreTime;
    uint32_t mWakeCount = 0;

    std::thread mThread;
};
