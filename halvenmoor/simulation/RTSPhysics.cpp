/*
 * Paces the simulation of the game: a thread waits for timer ticks and turns each one into at most
 * two simulation steps, taken with the world locked. Control reaches that thread as messages,
 * which the loop takes one per pass, or as direct calls when the object was built without a
 * thread. The timer, the running flag and the count of pending steps are shared state, so
 * starting, stopping and loading reset them together. Tick length, counters and random seed are
 * saved and loaded through one visitor.
 */
#include "halvenmoor/simulation/RTSPhysics.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"
#include "corvane/network/NEMessage.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TMTimer.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

constexpr long kTimedOut = 17;
constexpr uint32_t kTimerSilenceMs = 3000;

// The rounding mode belongs to the thread, so Main calls this before its loop and again on each
// pass, in case other code on the thread has changed it.
void EnsureRoundToNearest()
{
    // x86-64 computes doubles at 53 bits in SSE2: only the rounding mode can
    // differ from what the simulation expects.
    if (std::fegetround() != FE_TONEAREST) std::fesetround(FE_TONEAREST);
}

}  // namespace

RTSPhysics::RTSPhysics(RTSPhysicsRenderTarget* renderThread, TMTimer* timer, uint32_t defaultTicksPerSecond,
                       int32_t threadPriority, bool startThread)
{
    mRandomNumberGenerator.SetSeed(1);
    ES_VERIFY(TSScheduler::CreateEvent(mThreadCreated) == 0);
    ES_VERIFY(TSScheduler::CreateEvent(mThreadDone) == 0);
    ES_VERIFY(TSScheduler::CreateEvent(mStartThreadMainLoop) == 0);
    ES_VERIFY(TSScheduler::CreateEvent(mTimerTick, false) == 0);

    mRenderThread = renderThread;
    mTickLengthSeconds = 1.0f;
    mDefaultTicksPerSecond = defaultTicksPerSecond;
    mTicksPerSecond = 1;
    mTickPeriod = 1000;
    mTickCallCount = mPendingTicks = 0;
    mReserved = 0;
    mRunning = mQuit = false;
    mRandomNumberGenerator.SetSeed(1);
    mSpeedMode = 1;
    mSpeedPercent = 100;
    mTimer = timer;

    if (mTimer != nullptr) {
        mTimer->Stop();
        mTimer->SetTimerType(1);
        mTimer->SetEvent(mTimerTick);
        mTimer->SetRepeating(true);
        mTimer->SetInterval(GetTimerInterval(), false);
    }
    mRecordFrames = true;

    ES_VERIFY(TSScheduler::CreateCriticalSection(mServerMessageQueueLock) == 0);
    if (startThread) {
        ES_VERIFY(TSScheduler::CreateThread(mThread, RTSPhysics::Main, this) == 0);
        mThread->SetPriority(threadPriority);
        // Main sets this event first and then parks on mStartThreadMainLoop, so no step runs until
        // ReleaseThread is called.
        mThreadCreated->Wait(0xFFFFFFFFu);
        mThread->SetName("Physics");
    }
}

RTSPhysics::~RTSPhysics()
{
    if (mTimer != nullptr) mTimer->Stop();
    if (mThread != nullptr) {
        // The owner has stopped the simulation; end the loop and wait for it.
        mQuit = true;
        // mQuit is already set here, so a thread that was never released finds the loop condition
        // false and goes straight on to signal mThreadDone.
        mStartThreadMainLoop->Set();
        mThreadDone->Wait(0xFFFFFFFFu);
        TSScheduler::DestroyThread(mThread);
        mThread = nullptr;
    }
    TSScheduler::DestroyEvent(mThreadCreated);
    TSScheduler::DestroyEvent(mThreadDone);
    TSScheduler::DestroyEvent(mStartThreadMainLoop);
    TSScheduler::DestroyEvent(mTimerTick);
    ClearMessageQueue();
    TSScheduler::DestroyCriticalSection(mServerMessageQueueLock);
}

// A value that is not finite becomes 1000, 0.2 becomes 1 and 250.7 is cut to 250. The timer is
// restarted only if the simulation is running.
void RTSPhysics::SetCycleTimeOverride(bool on, float ms)
{
    mCycleTimeOverrideOn = on ? 1 : 0;
    // A scenario's number: held to whole milliseconds from 1 to a minute.
    const float held = std::isfinite(ms) ? std::clamp(ms, 1.0f, 60000.0f) : 1000.0f;
    mCycleTimeOverride = static_cast<uint32_t>(held);
    RestartTimer(mRunning);
}

void RTSPhysics::ReleaseThread()
{
    mStartThreadMainLoop->Set();
}

void RTSPhysics::ClearMessageQueue()
{
    mServerMessageQueueLock->Enter();
    for (NEMessage* message : mMessageQueue)
        if (message != nullptr) message->Dereference();
    mMessageQueue.clear();
    mServerMessageQueueLock->Leave();
}

long RTSPhysics::RestartTimer(bool start)
{
    if (mTimer == nullptr) return 0;
    mTimer->Stop();
    mTimer->SetInterval(GetTimerInterval(), false);
    return start ? mTimer->Start() : 0;
}

void RTSPhysics::StopRunning()
{
    mRunning = false;
    if (mTimer != nullptr) mTimer->Stop();
    // Cleared after the timer has stopped, so that no tick left over from this run wakes the next
    // one.
    mTimerTick->Clear();
    mTickCallCount = 0;
    mPendingTicks = 0;
}

void RTSPhysics::StartRunning()
{
    mTickCallCount = 0;
    mPendingTicks = 0;
    mTimerTick->Clear();
    if (mTimer != nullptr) mTimer->Start();
    mRunning = true;
}

void RTSPhysics::HandleThreadMessage(uint32_t id, void*, void*)
{
    switch (id) {
    case kphQuit:
        mQuit = true;
        break;
    case kphStop:
        StopRunning();
        break;
    case kphStopAndResetTickLength:
        StopRunning();
        // StopRunning comes first, so SetTickLength sees mRunning false and leaves the timer
        // stopped. A default rate of 10 gives a length of 0.1 s; a default of 0 keeps the current
        // length.
        if (mDefaultTicksPerSecond != 0)
            SetTickLength(static_cast<float>(1.0 / static_cast<double>(mDefaultTicksPerSecond)));
        break;
    case kphStart:
        StartRunning();
        break;
    default:
        break;
    }
}

// With a thread the message waits until the loop receives it; without one it takes effect before
// this call returns.
void RTSPhysics::Post(uint32_t id, void* parameter1, void* parameter2)
{
    if (mThread != nullptr)
        mThread->Post(id, parameter1, parameter2, true, false);
    else
        HandleThreadMessage(id, parameter1, parameter2);
}

void RTSPhysics::SetTickLength(float seconds)
{
    if (seconds == mTickLengthSeconds) {
        OnTickLengthChanged();
        return;
    }
    // A length of 0 (or one that is not a number) has no period: keep the one
    // in use.
    if (!(std::fabs(seconds) > 0.0f) || !std::isfinite(seconds)) {
        OnTickLengthChanged();
        return;
    }
    mTickLengthSeconds = seconds;
    // The sign is dropped and fractions of a millisecond are cut: 1/30 s gives a period of 33 and
    // a rate of 30. A length under a millisecond gives period 0, which Main treats as 1.
    const double period = std::floor(std::fabs(static_cast<double>(seconds) * 1000.0));
    // A length made as 1 / rate in single precision lies a hair off: its
    // inverse (9.99999985 for a rate of 10) must still give the rate back.
    const double inverse = std::fabs(1.0 / static_cast<double>(seconds));
    const double rate = std::floor(inverse + inverse * 1e-6);
    mTickPeriod = period >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(period);
    mTicksPerSecond = rate >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rate);
    RestartTimer(mRunning);
    OnTickLengthChanged();
}

void RTSPhysics::SetPlaybackSpeed(uint32_t mode)
{
    mSpeedPercent = mode == 2 ? 200 : mode == 0 ? 25 : 100;
    mSpeedMode = mode;
    // Starts the timer even while mRunning is false; the loop goes on idling then, and
    // StartRunning clears any tick signalled meanwhile.
    RestartTimer(true);
}

// Each draw advances the generator whose seed is saved, so an added or dropped call changes the
// numbers later callers get.
int32_t RTSPhysics::GetRandomIntegerBetween(int32_t low, int32_t high)
{
    return static_cast<int32_t>(mRandomNumberGenerator.Generate(static_cast<long>(low), static_cast<long>(high)));
}

// Serves both Save and Load, so the order and width of these calls are the save format; changing
// either makes existing saves unreadable.
template <class A>
void RTSPhysics::VisitBase(A& archive)
{
    uint32_t seed = static_cast<uint32_t>(mRandomNumberGenerator.GetSeed());
    archive.U32("seed", seed);
    if (archive.IsReading() && !archive.Failed()) mRandomNumberGenerator.SetSeed(seed);
    archive.U32("reserved", mReserved);
    uint8_t running = mRunning ? 1 : 0;
    archive.U8("mRunning", running);  // a load never changes the running state
    archive.F32("mTickLengthSeconds", mTickLengthSeconds);
    archive.U32("mTickPeriod", mTickPeriod);
    archive.U32("mTicksPerSecond", mTicksPerSecond);
    archive.U32("mTickCallCount", mTickCallCount);
    archive.U32("mDefaultTicksPerSecond", mDefaultTicksPerSecond);
    uint8_t quit = mQuit ? 1 : 0;
    archive.U8("mQuit", quit);
    uint8_t record = mRecordFrames ? 1 : 0;
    archive.U8("mRecordFrames", record);
    if (archive.IsReading()) {
        // A step length that is not a positive number cannot pace steps.
        if (!(mTickLengthSeconds > 0.0f) || !std::isfinite(mTickLengthSeconds)) {
            mTickLengthSeconds = 1.0f;
            archive.Fail();
        }
        mQuit = quit != 0;
        mRecordFrames = record != 0;
    }
}

long RTSPhysics::Save(FSFile& stream)
{
    std::vector<uint8_t> bytes;
    ZVArchive archive = ZVArchive::Writer(bytes);
    VisitBase(archive);
    return stream.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

long RTSPhysics::Load(FSFile& stream)
{
    uint8_t bytes[kphBaseSaveSize] = {};
    unsigned long got = 0;
    long result = stream.Read(bytes, kphBaseSaveSize, got);
    // The reader must not be given more bytes than the buffer holds. After a short read it sees
    // just the bytes that arrived.
    if (got > kphBaseSaveSize) got = kphBaseSaveSize;
    ZVArchive archive = ZVArchive::Reader(bytes, got);
    VisitBase(archive);
    if (result == 0 && archive.Failed()) result = archive.Result();
    mPendingTicks = 0;
    const long timerResult = RestartTimer(mRunning);
    // The first failure wins: the read, then the archive, then the timer.
    return result != 0 ? result : timerResult;
}

void RTSPhysics::RunTurn(uint32_t latePeriods)
{
    // Three late periods add two steps here and the current one below, three in all.
    if (latePeriods > 1) mPendingTicks += latePeriods - 1;
    LockWorld();
    mPendingTicks += 1;
    const uint32_t processed = GetCommunicationTicksProcessed();
    const uint32_t current = GetCurrentCommunicationTick();
    // The test for current > 1 keeps the unsigned subtraction from wrapping at 0. With current 8
    // and processed 5 the simulation is behind, and the large count keeps following turns at two
    // steps each until it catches up.
    if (current > 1 && processed < current - 1) {
        mPendingTicks = 100000;
    } else {
        // A negative bound sets no limit. A bound of 2 cuts five pending steps to 2, and a bound
        // of 0 still leaves one call to Tick.
        const int64_t bound = GetReleasedStepBound();
        if (bound >= 0 && bound < static_cast<int64_t>(mPendingTicks))
            mPendingTicks = bound == 0 ? 1u : static_cast<uint32_t>(bound);
    }
    // Steps beyond two stay pending for the next turn, so the world lock is released in between.
    // mRunning is tested again because a step may stop the simulation.
    for (int call = 0; call < 2 && mPendingTicks > 0 && mRunning; ++call) {
        Tick();
        ++mTickCallCount;
        --mPendingTicks;
    }
    if (mRenderThread != nullptr) mRenderThread->SetRenderNow();
    UnlockWorld();
}

uint32_t RTSPhysics::Main(void* argument)
{
    RTSPhysics& self = *static_cast<RTSPhysics*>(argument);
    self.mThreadCreated->Set();
    self.mStartThreadMainLoop->Wait(0xFFFFFFFFu);
    EnsureRoundToNearest();
    uint32_t lastWakeUp = 0;
    while (!self.mQuit) {
        uint32_t id = 0;
        void* first = nullptr;
        void* second = nullptr;
        const bool received = self.mThread->Receive(id, first, second) == 0;
        EnsureRoundToNearest();
        if (received) self.HandleThreadMessage(id, first, second);
        if (!self.mRunning || self.mQuit) {
            self.Idle();
            if (self.mRenderThread != nullptr) self.mRenderThread->SetRenderNow();
            TSThread::Yield(1);
            continue;
        }
        const uint32_t period = self.mTickPeriod == 0 ? 1u : self.mTickPeriod;
        // Taken before the wait, so it measures the time used since the last wake-up: 250 ms at a
        // period of 100 gives 2.
        const uint32_t latePeriods = (TMGetTime() - lastWakeUp) / period;
        for (;;) {
            const long waited = self.mTimerTick->Wait(kTimerSilenceMs);
            lastWakeUp = TMGetTime();
            if (waited != kTimedOut) break;
            std::fputs("!RTSPhysics::Main: the timer wasn't ticking. Performed a hard reset on the timer.\n",
                       stderr);
            // A restart with any other result ends the wait as well, so a turn runs even though no
            // tick came.
            if (self.RestartTimer(true) != kTimedOut) break;
        }
        self.RunTurn(latePeriods);
    }
    self.mThreadDone->Set();
    return 0;
}
