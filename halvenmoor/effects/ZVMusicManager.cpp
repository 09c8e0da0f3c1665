/*
 * Plays background scores from a thread of its own. The public calls only store a request under
 * mLock and wake the thread; Main takes one request at a time, or a time-out, and drives the
 * conductor and the services. Playing lasts for a drawn time, then the script plays its ending and
 * SwitchTo goes on to the next round. Conductor calls are made without mLock held, so callers are
 * not blocked while music loads or stops.
 */
#include "halvenmoor/effects/ZVMusicManager.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cmath>

#include "corvane/file/FSFileSpec.h"
#include "corvane/sound/SEConductor.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock is not moved by changes to the system time.
uint32_t MillisecondsSince(Clock::time_point then)
{
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - then).count());
}

} // namespace

// --------------------------------------------------------------- conductor

long ZVEngineConductor::SetMusicFolder(const UWideString& folder, bool highQuality)
{
    // The methods of this class pass their call and result straight through. The manager reads 0
    // from CallScriptRoutine and GetScriptVariable as success.
    return mConductor.SetMusicFolder(folder, highQuality);
}
long ZVEngineConductor::LoadScript(const UWideString& fileName) { return mConductor.LoadScript(fileName); }
long ZVEngineConductor::UnloadScript() { return mConductor.UnloadScript(); }
bool ZVEngineConductor::GetScriptLoaded() const { return mConductor.GetScriptLoaded(); }
long ZVEngineConductor::Play() { return mConductor.Play(); }
long ZVEngineConductor::Stop() { return mConductor.Stop(); }
long ZVEngineConductor::SetAction(uint32_t action, bool force, bool transition)
{
    return mConductor.SetAction(action, force, transition);
}
long ZVEngineConductor::SetMood(uint32_t mood, bool force) { return mConductor.SetMood(mood, force); }
long ZVEngineConductor::GetScriptVariable(const char* name, long& value)
{
    return mConductor.GetScriptVariable(name, value);
}
long ZVEngineConductor::CallScriptRoutine(const char* name) { return mConductor.CallScriptRoutine(name); }
long ZVEngineConductor::SetVolume(float volume, uint32_t fadeMilliseconds)
{
    return mConductor.SetVolume(volume, fadeMilliseconds);
}
float ZVEngineConductor::GetVolume() const { return mConductor.GetVolume(); }

// ---------------------------------------------------------------- services

namespace {
// Atomic because the music thread reads them while choosing a score, whichever thread sets them.
std::atomic<int32_t> gMusicLevel{1};
std::atomic<int32_t> gMusicStage{0};
} // namespace

void ZVSetMusicProgress(int32_t level, int32_t stage)
{
    gMusicLevel.store(level);
    gMusicStage.store(stage);
}

void ZVGetMusicProgress(int32_t& level, int32_t& stage)
{
    level = gMusicLevel.load();
    stage = gMusicStage.load();
}

ZVMusicServices ZVMusicServices::Game()
{
    ZVMusicServices s;
    s.mCount = [] { return ZVMusicObjectMedia::GetCount(); };
    s.mChooseNext = [](int32_t current) {
        const ZVMusicObjectMedia* now = current >= 0 ? ZVMusicObjectMedia::Get(size_t(current)) : nullptr;
        int32_t level = 1, stage = 0;
        ZVGetMusicProgress(level, stage);
        const ZVMusicObjectMedia* next = ZVMusicObjectMedia::ChooseNext(now, level, stage);
        // The choice comes back as a pointer, while the manager works with indices, so the table
        // is searched for it; no match gives kNone.
        for (size_t i = 0, n = ZVMusicObjectMedia::GetCount(); next != nullptr && i < n; ++i)
            if (ZVMusicObjectMedia::Get(i) == next) return int32_t(i);
        return kNone;
    };
    s.mName = [](int32_t index) {
        ZVMusicObjectEntry entry;
        // The sign is tested before the cast, which would turn -1 into a huge index.
        return index >= 0 && ZVMusicObject::GetMusicObject(size_t(index), entry) ? entry.mName : std::string();
    };
    s.mScript = [](int32_t index) {
        ZVMusicObjectEntry entry;
        return index >= 0 && ZVMusicObject::GetMusicObject(size_t(index), entry) ? entry.mScript : std::string();
    };
    s.mLoad = [](int32_t index) {
        ZVMusicObjectMedia* media = index >= 0 ? ZVMusicObjectMedia::Get(size_t(index)) : nullptr;
        // Any result but 0 makes LoadScore fail, so a missing entry counts as a failed load.
        return media != nullptr ? media->Load() : 3L;
    };
    s.mUnload = [](int32_t index) {
        ZVMusicObjectMedia* media = index >= 0 ? ZVMusicObjectMedia::Get(size_t(index)) : nullptr;
        // A missing entry has nothing to unload; 0 lets UnloadScore finish at once.
        return media != nullptr ? media->Unload() : 0L;
    };
    s.mGameOn = [] { return false; };
    s.mGameClock = [] { return uint32_t(0); };
    s.mStartupFolder = [] { return std::string(static_cast<const char*>(gStartupVolume + gStartupDirectory)); };
    s.mReverbEnabled = [] { return gRegistrySettings.mReverbEnabled; };
    s.mMusicVolume = [] { return gRegistrySettings.mMusicVolume; };
    return s;
}

// ----------------------------------------------------------------- manager

ZVMusicManager::ZVMusicManager() = default;

// A seed of 0 is replaced by 1. With a conductor, the constructor returns only once the thread is
// running.
ZVMusicManager::ZVMusicManager(ZVMusicConductor* conductor, ZVMusicServices services, uint32_t seed)
    : mConductor(conductor), mServices(std::move(services)), mRandom(seed == 0 ? 1 : seed)
{
    // Without a conductor there is no thread: requests are merely stored, and SetState can set the
    // state by hand.
    if (mConductor == nullptr) return;
    std::unique_lock<std::mutex> lock(mLock);
    bool started = false;
    mThread = std::thread([this, &started] {
        pthread_setname_np(pthread_self(), "MusicManager");
        {
            std::lock_guard<std::mutex> hold(mLock);
            started = true;
        }
        mWake.notify_all();
        Main();
    });
    // The thread writes started through a reference to this stack frame, so the constructor must
    // not leave before that write is done. Holding the lock since before the thread began means
    // the notification cannot come before the wait.
    mWake.wait(lock, [&] { return started; });
    lock.unlock();
    mConductor->SetAction(mCurrentAction, true, true);
}

ZVMusicManager::~ZVMusicManager()
{
    if (!mThread.joinable()) return;
    // Main answers this with DoStop, so the music is stopped and the score unloaded by the time
    // join returns.
    Post(kExit);
    mThread.join();
}

void ZVMusicManager::Post(Request request)
{
    {
        // Setting the flag under the lock keeps it from falling between the thread's test and its
        // sleep, where the wake would be lost. Posting the same request twice before it is taken
        // has the effect of one.
        std::lock_guard<std::mutex> lock(mLock);
        mRequests[request] = true;
    }
    mWake.notify_all();
}

void ZVMusicManager::Start() { Post(kStart); }
void ZVMusicManager::Stop() { Post(kStop); }
void ZVMusicManager::Pause() { Post(kPause); }

void ZVMusicManager::SetAction(uint32_t level)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Levels end at 100, so 150 is stored as 100. A newer value overwrites one the thread has
        // not yet read.
        mRequestedAction = level > 100 ? 100 : level;
        mRequests[kSetAction] = true;
    }
    mWake.notify_all();
}

void ZVMusicManager::SetMood(uint32_t mood)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mRequestedMood = mood;
        mRequests[kSetMood] = true;
    }
    mWake.notify_all();
}

void ZVMusicManager::SwitchScore(int32_t index)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Any negative index becomes kNone, which SwitchTo takes as a wish for the next score of
        // the game's choosing.
        mRequestedScore = index < 0 ? ZVMusicServices::kNone : index;
        mRequests[kSwitchScore] = true;
    }
    mWake.notify_all();
}

uint32_t ZVMusicManager::GetAction() const
{
    std::lock_guard<std::mutex> lock(mLock);
    // This is the level last asked for, which the thread may not have applied yet.
    return mRequestedAction;
}

uint32_t ZVMusicManager::GetState() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mState;
}

void ZVMusicManager::SetState(uint32_t state)
{
    // While the thread runs it alone writes mState, and that is why Main may read it outside the
    // lock.
    if (mThread.joinable()) return;
    std::lock_guard<std::mutex> lock(mLock);
    mState = state;
}

int32_t ZVMusicManager::GetScore() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mScore;
}

uint32_t ZVMusicManager::GetRemainingTime() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mRemainingTime;
}

uint32_t ZVMusicManager::GetWakeCount() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mWakeCount;
}

uint32_t ZVMusicManager::RandomPlayTime(URandom& random)
{
    // Gives about four to six minutes: a draw of 0 gives 240000 ms and 0.5 gives 300001. A draw of
    // 1 would reach 360001, which the next line holds to 360000.
    const double t = std::floor(random.Generate() * 120001.0 + 240000.0 + 0.5);
    return t >= 360001.0 ? 360000u : uint32_t(t);
}

void ZVMusicManager::Main()
{
    Clock::time_point previous = Clock::now();
    for (;;) {
        Request woke = kRequestCount;
        {
            std::unique_lock<std::mutex> lock(mLock);
            // Testing the flags rather than the wake itself guards against spurious wakes and
            // catches requests posted while the thread was busy.
            auto pending = [this] {
                for (bool r : mRequests)
                    if (r) return true;
                return false;
            };
            // Stopped or paused, nothing runs out: sleep until a request.
            if (mState == kStateEnding)
                mWake.wait_for(lock, std::chrono::milliseconds(kEndingCheck), pending);
            else if (mState == kStatePlaying)
                mWake.wait_for(lock, std::chrono::milliseconds(mRemainingTime), pending);
            else
                mWake.wait(lock, pending);
            // One request is taken per round, the lowest number first. The others keep their
            // flags, so the next wait returns at once.
            for (unsigned r = 0; r < kRequestCount; ++r) {
                if (!mRequests[r]) continue;
                mRequests[r] = false;
                woke = Request(r);
                break;
            }
            ++mWakeCount;
        }
        // Covers the last sleep and the handling of the request before it, so time spent on
        // requests also counts as playing time.
        const uint32_t elapsed = MillisecondsSince(previous);
        previous = Clock::now();
        switch (woke) {
        case kExit: DoStop(); return;
        case kPause:
            // Pausing works only from the playing state. The remaining time is not saved for
            // later, as DoStart draws a new one on resuming.
            if (mState == kStatePlaying) {
                {
                    std::lock_guard<std::mutex> lock(mLock);
                    mState = kStatePaused;
                }
                mConductor->Stop();
            }
            break;
        case kSetAction: {
            uint32_t action = 0;
            {
                std::lock_guard<std::mutex> lock(mLock);
                action = mRequestedAction;
            }
            // A level equal to the current one is not sent to the conductor again.
            if (action != mCurrentAction) {
                mCurrentAction = action;
                mConductor->SetAction(action, false, true);
            }
            // The wait was cut short, so the time used must come off; otherwise each request would
            // restart the full wait. With 300000 ms left and a request after 100000, the next wait
            // is 200000.
            if (mState == kStatePlaying) CountDown(elapsed);
            break;
        }
        case kStart:
            // A start while playing only settles the time. While an ending plays, DoStart returns
            // without doing anything.
            if (mState == kStatePlaying)
                CountDown(elapsed);
            else
                DoStart();
            break;
        case kStop: DoStop(); break;
        case kSetMood: {
            uint32_t mood = 0;
            {
                std::lock_guard<std::mutex> lock(mLock);
                mood = mRequestedMood;
            }
            if (mood != mCurrentMood) {
                mCurrentMood = mood;
                mConductor->SetMood(mood, false);
            }
            if (mState == kStatePlaying) CountDown(elapsed);
            break;
        }
        case kSwitchScore: {
            int32_t index = ZVMusicServices::kNone;
            {
                std::lock_guard<std::mutex> lock(mLock);
                index = mRequestedScore;
            }
            SwitchTo(index);
            break;
        }
        default: // a time-out
            // The playing time is over. The score moves to its ending only if the script accepts
            // the call; otherwise it stays in the playing state and the same wait runs again.
            if (mState == kStatePlaying) {
                if (mConductor->CallScriptRoutine("PlayEnding") == 0) {
                    std::lock_guard<std::mutex> lock(mLock);
                    mState = kStateEnding;
                    mEndingStart = mServices.mGameClock ? mServices.mGameClock() : 0;
                }
            } else if (mState == kStateEnding) {
                // Checked again every kEndingCheck milliseconds until the script reports that the
                // music is off or the limit has passed.
                if (!MusicStillOn()) SwitchTo(ZVMusicServices::kNone);
            }
            break;
        }
    }
}

void ZVMusicManager::CountDown(uint32_t elapsed)
{
    // Tested before subtracting, since the unsigned difference would wrap to a huge wait: 5000
    // left and 7000 elapsed must lead to a switch.
    if (mRemainingTime <= elapsed) {
        SwitchTo(ZVMusicServices::kNone);
        return;
    }
    std::lock_guard<std::mutex> lock(mLock);
    mRemainingTime -= elapsed;
}

bool ZVMusicManager::MusicStillOn()
{
    long value = 0;
    // A variable that cannot be read counts as music that is off, so the ending cannot hang on it.
    if (mConductor->GetScriptVariable("MusicOn", value) != 0) value = 0;
    if (mState == kStateEnding) {
        const uint32_t now = mServices.mGameClock ? mServices.mGameClock() : 0;
        // The unsigned difference holds when the clock wraps: a start at 4294967000 and a present
        // time of 200 give 496.
        if (now - mEndingStart > kEndingLimit) value = 0;
    }
    return value == 1;
}

bool ZVMusicManager::Audible() const
{
    const float volume = mConductor->GetVolume();
    // A volume within 0.0001 of zero on either side counts as silent.
    return volume < -0.0001f || volume > 0.0001f;
}

bool ZVMusicManager::LoadScore(int32_t index)
{
    // The scores are in the data folder, which is spelt as the other data
    // loaders spell it: a "Data" folder beside it holds only the scripts.
    const std::string folder = (mServices.mStartupFolder ? mServices.mStartupFolder() : std::string()) +
                               "data\\Music\\" + (mServices.mName ? mServices.mName(index) : std::string()) + "\\";
    mConductor->SetMusicFolder(UWideString(folder.c_str()), mServices.mReverbEnabled && mServices.mReverbEnabled());
    // mScore is set only after a successful load, so UnloadScore has nothing to undo for a failed
    // one.
    if (mServices.mLoad && mServices.mLoad(index) != 0) return false;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mScore = index;
    }
    const std::string script = mServices.mScript ? mServices.mScript(index) : std::string();
    // The result is not used here; DoStart and SwitchTo ask GetScriptLoaded before they play.
    if (!script.empty()) mConductor->LoadScript(UWideString(script.c_str()));
    return true;
}

void ZVMusicManager::UnloadScore()
{
    int32_t score = ZVMusicServices::kNone;
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Clearing mScore in the same step as reading it makes a second call find nothing to
        // unload.
        std::swap(score, mScore);
    }
    if (score == ZVMusicServices::kNone) return;
    mConductor->UnloadScript();
    // A result of 5 is tried again after a millisecond; any other result ends the loop.
    if (mServices.mUnload)
        while (mServices.mUnload(score) == 5) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Expects a loaded script. The volume comes last, and it fades in only if the music was audible
// before; otherwise it is set at once.
void ZVMusicManager::PlayLoaded(bool wasAudible)
{
    mConductor->SetAction(0, true, false);
    mConductor->Play();
    const float volume = mServices.mMusicVolume ? mServices.mMusicVolume() : 1.0f;
    mConductor->SetVolume(volume, wasAudible ? kFadeIn : 0);
}

void ZVMusicManager::DoStop()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mState = kStateStopped;
    }
    mConductor->Stop();
    UnloadScore();
}

void ZVMusicManager::DoStart()
{
    // From the stopped state a score is chosen and loaded first; from the paused state the one
    // still loaded goes on.
    if (mState == kStateStopped) {
        const int32_t next = mServices.mChooseNext ? mServices.mChooseNext(mScore) : ZVMusicServices::kNone;
        if (next == ZVMusicServices::kNone || !LoadScore(next)) return;
    } else if (mState != kStatePaused) {
        return;
    }
    // Read before the volume is set to 0, after which the answer would be no.
    const bool wasAudible = Audible();
    mConductor->SetVolume(0.0f, 0);
    if (mConductor->GetScriptLoaded()) {
        PlayLoaded(wasAudible);
        const uint32_t play = mServices.mPlayTime ? mServices.mPlayTime() : RandomPlayTime(mRandom);
        // Time and state change under one lock, so a reader does not see the playing state with
        // the old time.
        std::lock_guard<std::mutex> lock(mLock);
        mRemainingTime = play;
        mState = kStatePlaying;
    }
}

void ZVMusicManager::SwitchTo(int32_t index)
{
    const bool wasAudible = Audible();
    // When the game is not on, the score is left alone and only the play time and the state are
    // renewed below.
    if (mServices.mGameOn && mServices.mGameOn()) {
        mConductor->Stop();
        UnloadScore();
        int32_t next = ZVMusicServices::kNone;
        if (index != ZVMusicServices::kNone) {
            const size_t count = mServices.mCount ? mServices.mCount() : 0;
            // A requested index past the end of the table leaves next at kNone, and nothing is
            // loaded.
            if (size_t(index) < count) next = index;
        } else if (mServices.mChooseNext) {
            // The old score is already unloaded, so the choice is made with no current one.
            next = mServices.mChooseNext(ZVMusicServices::kNone);
        }
        if (next == ZVMusicServices::kNone || !LoadScore(next)) return;
        if (!mConductor->GetScriptLoaded()) return;
        PlayLoaded(wasAudible);
    }
    const uint32_t play = mServices.mPlayTime ? mServices.mPlayTime() : RandomPlayTime(mRandom);
    std::lock_guard<std::mutex> lock(mLock);
    mRemainingTime = play;
    mState = kStatePlaying;
}
