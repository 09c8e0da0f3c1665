/*
 * Runs the game simulation in fixed steps released by network messages. A physics tick message in
 * the queue sets the step length and the number of steps, the player inputs behind it are carried
 * out at once, and Tick then works the steps off one by one, updating the world in a fixed order.
 * The queue is read again only when mStepsToProcess is back at 0, so inputs and saves fall between
 * groups of steps. PublishClock passes time and random generator to the units, and checksums of
 * the state reveal machines that have drifted apart.
 */
#include "halvenmoor/simulation/ZVPhysics.h"

#include <cmath>
#include <ctime>
#include <random>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFile.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMessage.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/units/ZVArchive.h"

ZVPhysics* gPhysicsThread = nullptr;

namespace {

// Inputs with this originating slot are counted in mUserInputsProcessed, which is part of the
// checksum and of the saved game.
constexpr uint8_t kUserInputSlot = 255;

// floor(v), for a value the caller has bounded.
uint32_t TruncateToU32(float value)
{
    // The negated test sends NaN to 0 along with zero and negative values. 4294967040 is the
    // largest float below 2^32, and converting a float beyond the range of uint32_t would be
    // undefined, so values from there on become the maximum.
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967040.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

}  // namespace

// A null services pointer selects the object's own mNoServices, so mServices can be used without a
// test; SaveInitialRecord relies on this. The save lock must exist before Reset, which enters it,
// and ReleaseThread comes last, when the state is complete.
ZVPhysics::ZVPhysics(ZVPhysicsServices* services, RTSPhysicsRenderTarget* renderThread, TMTimer* timer,
                     bool startThread)
    : RTSPhysics(renderThread, timer, 1, 15, startThread), mServices(services != nullptr ? services : &mNoServices)
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(mSaveGameLock) == 0);
    Reset();
    ReleaseThread();
}

ZVPhysics::~ZVPhysics()
{
    // The loop calls this object's operations: it ends before anything goes.
    if (mThread != nullptr) {
        Post(kphStop);
        Post(kphQuit);
        mThreadDone->Wait(0xFFFFFFFFu);
    }
    // Requests that were never carried out still hold a reference each, as do both units of every
    // waiting replacement pair below.
    mSaveGameLock->Enter();
    for (NEMessage* request : mLoadOrSaveRequests) request->Dereference();
    mLoadOrSaveRequests.clear();
    mSaveGameLock->Leave();
    for (auto& pair : mUnitReplacements) {
        if (pair.first != nullptr) pair.first->ReleaseReference();
        if (pair.second != nullptr) pair.second->ReleaseReference();
    }
    mUnitReplacements.clear();
    TSScheduler::DestroyCriticalSection(mSaveGameLock);
    mSaveGameLock = nullptr;
    ZVSimulationClock& clock = ZVGetSimulationClock();
    // The pointer is cleared only while it still refers to this object's generator; one published
    // by another object stays.
    if (clock.mRandom == &mRandomNumberGenerator) clock.mRandom = nullptr;
}

void ZVPhysics::LockWorld()
{
    mServices->LockWorld();
}

void ZVPhysics::UnlockWorld()
{
    mServices->UnlockWorld();
}

uint32_t ZVPhysics::GetCommunicationTicksProcessed() const
{
    return mServices->GetCommunicationTicksProcessed();
}

uint32_t ZVPhysics::GetCurrentCommunicationTick() const
{
    return mServices->GetCurrentCommunicationTick();
}

// Takes no lock and no reference: the caller's reference passes to the queue, and
// ExecuteQueuedMessages drops it after use. QueueMessageLocked is the form for callers that do not
// hold the queue lock.
void ZVPhysics::QueueMessage(NEMessage* message)
{
    if (message != nullptr) mMessageQueue.push_back(message);
}

void ZVPhysics::QueueMessageLocked(NEMessage* message)
{
    mServerMessageQueueLock->Enter();
    QueueMessage(message);
    mServerMessageQueueLock->Leave();
}

// Derives the step values from the tick rate and the game speed. At 20 ticks a second and a speed
// factor of 2 the rate is 10, so a step covers 0.1 s or 100 ms of game time: the game runs faster
// through longer steps, not through more of them. A factor that is zero, negative or not finite
// counts as 1.
void ZVPhysics::OnTickLengthChanged()
{
    float factor = mServices->GetGameSpeedFactor();
    if (!(factor > 0.0f) || !std::isfinite(factor)) factor = 1.0f;
    mStepRate = static_cast<float>(mTicksPerSecond) / factor;
    if (!(mStepRate > 0.0f)) return;  // no rate: the step length in use stays
    mStepSeconds = 1.0f / mStepRate;
    mStepMilliseconds = mStepSeconds * 1000.0f;
    mStepMillisecondsRounded = TruncateToU32(std::floor(mStepMilliseconds + 0.5f));
}

// Puts the run back to its starting state and drops waiting messages and save requests. Both step
// times are set to the same moment, so no interval is left over from before. The derived step
// values are zeroed here and filled again by SetTickLength at the end, which therefore has to stay
// last.
void ZVPhysics::Reset()
{
    mStepsReleased = 0;
    mReservedFloat1 = mStepRate = mStepSeconds = mTimeOfDayCarry = mGameTime = 0.0f;
    mStepMilliseconds = mReservedFloat2 = mShiftModeCarry = 0.0f;
    mDayLengthSeconds = 600.0f;
    mStepMillisecondsRounded = 0;
    mLastStepStart = mPreviousStepStart = TMGetTime();
    mStepCount = mStepsToProcess = 0;
    mIntervalSum = mIntervalCount = mWorkSum = mWorkCount = 0;
    mAutosaveAccumulator = mGameTimeMs = mAverageStepTime = mAverageStepInterval = 0;
    mDayNightCycle = mGameStarted = mGameOver = false;
    ClearMessageQueue();
    mSaveGameLock->Enter();
    for (NEMessage* request : mLoadOrSaveRequests) request->Dereference();
    mLoadOrSaveRequests.clear();
    mSaveGameLock->Leave();
    mUserInputsProcessed = 0;
    mLastChecksum = 0;
    PublishClock();
    mSpeedPercent = 100;
    mSpeedMode = 1;
    // The same length again still refreshes the derived step values.
    SetTickLength(1.0f);
}

void ZVPhysics::HandleThreadMessage(uint32_t id, void* parameter1, void* parameter2)
{
    switch (id) {
    case kphStart:
        // Fresh step times keep the time spent stopped out of the average step interval.
        mLastStepStart = mPreviousStepStart = TMGetTime();
        RTSPhysics::HandleThreadMessage(id, parameter1, parameter2);
        return;
    case kphToggleDayNight:
        mDayNightCycle = !mDayNightCycle;
        return;
    case kphResetTimeOfDay:
        mDayNightCycle = false;
        // The time of day is changed under the world lock because this message is handled outside
        // a step.
        mServices->LockWorld();
        mServices->SetTimeOfDay(0.35f);
        mServices->UnlockWorld();
        return;
    case kphScenarioDialogFlag:
        return;
    case kphReset:
        Reset();
        return;
    case kphAutosave:
        mServices->Autosave();
        return;
    case kphLoadOrSave:
        if (parameter1 != nullptr) {
            NEMessage* message = static_cast<NEMessage*>(parameter1);
            mSaveGameLock->Enter();
            // The list takes its own reference before the posted one is dropped, so the count
            // cannot reach 0 in between.
            message->Reference();
            mLoadOrSaveRequests.push_back(message);
            mSaveGameLock->Leave();
            message->Dereference();  // the posted reference
        }
        return;
    case kphSynchronize:
        return;
    default:
        RTSPhysics::HandleThreadMessage(id, parameter1, parameter2);
        return;
    }
}

void ZVPhysics::ExecuteQueuedMessages()
{
    mServerMessageQueueLock->Enter();
    // While running, the loop stops at the first tick that releases steps, so later messages wait
    // until those steps are done. A tick that releases none lets it go on to the next one.
    // Messages are carried out with the queue lock held.
    while (!mMessageQueue.empty() && !(mStepsToProcess > 0 && mRunning)) {
        NEMessage* front = mMessageQueue.front();
        mMessageQueue.pop_front();
        if (front == nullptr) continue;
        // Only a physics tick opens a communications tick; anything else at
        // the front has lost its tick and is dropped.
        if (front->GetType() != knemtPhysicsTick) {
            front->Dereference();
            continue;
        }
        const NEMPhysicsTick& tick = static_cast<const NEMPhysicsTick&>(*front);
        // The checksum is taken before this tick changes a count or carries out an input. It
        // describes the state after the previous tick, a point that all machines share.
        CheckOutOfSync(tick);
        mServices->IncrementCommunicationTicksProcessed();
        mServices->PublishStepTimes(mAverageStepTime, mAverageStepInterval);
        mStepsReleased += tick.GetPhysicsTicksToPerform();
        mStepsToProcess = tick.GetPhysicsTicksToPerform();
        // A rate of 0 keeps the step length in use.
        if (tick.GetPhysicsTicksPerSecond() != 0)
            SetTickLength(1.0f / static_cast<float>(tick.GetPhysicsTicksPerSecond()));
        // The count is read before the tick's reference is dropped, as the message may be gone
        // afterwards.
        const uint32_t inputs = tick.GetNumberOfPlayerInputs();
        front->Dereference();
        // With a tick of 4 steps and 2 inputs, the next two entries are carried out now, before
        // any of the 4 steps. An empty queue ends the loop early, and a null entry still uses up
        // one of the count.
        for (uint32_t i = 0; i < inputs && !mMessageQueue.empty(); ++i) {
            NEMessage* input = mMessageQueue.front();
            mMessageQueue.pop_front();
            if (input == nullptr) continue;
            if (input->GetOriginatingSlot() == kUserInputSlot) ++mUserInputsProcessed;
            mServices->ExecuteMessage(*input);
            input->Dereference();
        }
    }
    mServerMessageQueueLock->Leave();
}

void ZVPhysics::ProcessLoadOrSaveRequests()
{
    mSaveGameLock->Enter();
    // Saving or loading waits until every released step has run, so it does not cut a tick in
    // half. All waiting requests share one result and one response, which is sent after the lock
    // is released.
    if (!mLoadOrSaveRequests.empty() && mStepsToProcess == 0) {
        long result = 0;
        for (NEMessage* request : mLoadOrSaveRequests) {
            mServices->PerformLoadOrSave(*request, result);
            request->Dereference();
        }
        mLoadOrSaveRequests.clear();
        mSaveGameLock->Leave();
        mServices->SendLoadOrSaveResponse(result);
        return;
    }
    mSaveGameLock->Leave();
}

// Runs at most one step. With no step left it first reads the queue and then handles save
// requests, and a step released there runs in this same call.
void ZVPhysics::Tick()
{
    const bool cinematicPause = mServices->GetIsCinematic() && mServices->GetIsGamePaused();
    const bool soloEarly = !mServices->GetIsMultiplayerSession() && mGameTime < 40000.0f;
    const bool releasedBefore = mStepsToProcess > 0;
    ReportStatistics(TMGetTime());
    if (mStepsToProcess == 0) {
        ExecuteQueuedMessages();
        ProcessLoadOrSaveRequests();
    }
    // Without a step the camera still moves, so the view stays usable between ticks and in a
    // pause. A camera that follows a unit then waits, unless the game is paused outside a
    // cinematic.
    if (releasedBefore || mStepsToProcess > 0 || mGameOver ||
        (!cinematicPause && (!mServices->GetCameraFollowsUnit() || mServices->GetIsGamePaused())))
        mServices->UpdateCamera(mTickLengthSeconds);
    if (mStepsToProcess == 0 || (mServices->GetIsHost() && mServices->GetIsPlaybackPaused())) return;

    // Time advances and is published before anything is updated, so the whole step works with the
    // time of its end.
    mGameTime += mStepMilliseconds;
    mGameTimeMs = TruncateToU32(mGameTime);
    PublishClock();
    (void)mRandomNumberGenerator.URandom::Generate();  // part of the sequence, unused
    mPreviousStepStart = mLastStepStart;
    --mStepsToProcess;
    mLastStepStart = TMGetTime();
    // After the end of the game, steps are still used up and the time and generator still advance,
    // but the world stays as it is. Using them up lets the queue be read on.
    if (mGameOver) return;

    // Settles changes left over from messages and loads before the world is updated.
    ApplyPendingChanges();
    mServices->UpdateWorld();
    UpdateEnvironment();
    mServices->UpdatePathManager();
    mServices->UpdateZones(mGameTimeMs);
    mShiftModeCarry += mStepMilliseconds;
    if (mShiftModeCarry >= 4000.0f) {
        // Subtracting keeps the remainder. With steps of 150 ms the 27th brings the carry to 4050,
        // the call is made and 50 ms count toward the next interval.
        mShiftModeCarry -= 4000.0f;
        mServices->OnShiftModeInterval(mStepCount);
    }
    mServices->UpdateCalamities(mStepMilliseconds);
    UpdateUnits();
    mServices->UpdateEffects(mStepSeconds * 1000.0f, mGameTimeMs);
    mServices->UpdateComputerPlayers();
    ApplyPendingChanges();
    mServices->UpdateScenario();
    mServices->SetEventEffectsEnabled(false);
    // Changes queued by the scenario update are applied with event effects switched off; the flag
    // must go back on before the step ends.
    ApplyPendingChanges();
    mServices->SetEventEffectsEnabled(true);

    if (!mServices->GetIsCinematic()) {
        // The game ends once its code is set, wherever that happened: in
        // this step, in a cinematic now over, or by a message between steps
        // (a skipped cinematic-only scenario). An ended game runs no more
        // steps, so it ends once.
        const uint32_t code = mServices->GetScenarioGameOverCode();
        // A code set by the scenario comes before the general victory test. A result of that test
        // is stored as the scenario's code too, and in both cases 1 means won.
        if (code != 0) {
            EndGame(code == 1);
        } else {
            const uint32_t result = mServices->TestVictory();
            if (result != 0) {
                mServices->SetScenarioGameOverCode(result);
                EndGame(result == 1);
            }
        }
    }
    AccumulateStepTimes();
    (void)soloEarly;
    ++mStepCount;
    // The started flag holds through one full step. The second publish takes it off the clock and
    // also hands out the push scale set in UpdateUnits.
    mGameStarted = false;
    PublishClock();
    CountTowardsAutosave();
}

// The posted message carries its own reference, which HandleThreadMessage gives up; the caller
// keeps its own.
void ZVPhysics::PostLoadOrSave(NEMessage* message)
{
    if (message == nullptr) return;
    message->Reference();
    Post(kphLoadOrSave, message);
}

void ZVPhysics::ReportStatistics(uint32_t now)
{
    // The first call only picks the interval, 2500 to 4999 ms, and starts the count.
    if (mStatisticsInterval == 0) {
        // Machines report at different moments: a generator of this run's
        // own, seeded from the clock.
        std::minstd_rand local(static_cast<std::minstd_rand::result_type>(now) + 1u);
        mStatisticsInterval = 2500u + static_cast<uint32_t>(local() % 2500u);
        mLastStatisticsReport = now;
    }
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it gives
    // 512 ms.
    if (now - mLastStatisticsReport <= mStatisticsInterval) return;
    mLastStatisticsReport = now;
    uint32_t twenty = 0, twentyOne = 0;
    if (!mServices->GetLocalStatistics(twenty, twentyOne)) return;
    // An unchanged pair is not sent again, but the interval has started anew all the same.
    if (twenty == mReportedStatistic20 && twentyOne == mReportedStatistic21) return;
    mReportedStatistic20 = twenty;
    mReportedStatistic21 = twentyOne;
    mServices->SendStatisticsReport(twenty, twentyOne);
}

void ZVPhysics::CountTowardsAutosave()
{
    // The host alone asks; every machine saves when the request's message
    // runs in its tick. The count is no simulation state.
    const uint32_t interval = mServices->GetAutosaveInterval();
    if (!mServices->GetIsHost() || interval == 0) return;
    const bool cinematic = mServices->GetIsCinematic();
    // Time in a cinematic does not count. While autosaves are held the total keeps growing, so the
    // request goes out in the first step after the hold ends.
    if (!cinematic) mAutosaveAccumulator += mTickPeriod;
    if (mAutosaveAccumulator > interval && !cinematic && !mServices->GetAutosaveHeld()) {
        mAutosaveAccumulator = 0;
        PostAutosave();
    }
}

// Two averages are kept: the working time of a step, and the time from one step's start to the
// next. Each is renewed once its sum reaches 1000 ms: 50 steps of 20 ms give an average of 20.
// ExecuteQueuedMessages publishes both with the next tick.
void ZVPhysics::AccumulateStepTimes()
{
    // Real times feed only the published averages, never the simulation.
    const uint32_t now = TMGetTime();
    mWorkSum += now - mLastStepStart;
    ++mWorkCount;
    // Counts come from saved games too: a wrapped count never divides.
    if (mWorkCount == 0) mWorkCount = 1;
    // Clearing the highest count here makes the increment below give 1, so the division never
    // meets a 0.
    if (mIntervalCount == 0xFFFFFFFFu) mIntervalCount = 0;
    if (mWorkSum >= 1000) {
        mAverageStepTime = mWorkSum / mWorkCount;
        mWorkSum = mWorkCount = 0;
    }
    mIntervalSum += mLastStepStart - mPreviousStepStart;
    ++mIntervalCount;
    if (mIntervalSum >= 1000) {
        mAverageStepInterval = mIntervalSum / mIntervalCount;
        mIntervalSum = mIntervalCount = 0;
    }
}

void ZVPhysics::UpdateEnvironment()
{
    if (mDayNightCycle) {
        // The time of day runs from 0 to 1. With the default day of 600 s, a step of 0.1 s adds
        // 1/6000. Past the end it starts at exactly 0 and drops the remainder.
        float t = mServices->GetTimeOfDay() + mStepSeconds / mDayLengthSeconds;
        if (t >= 1.0f) t = 0.0f;
        mServices->SetTimeOfDay(t);
    }
    mServices->UpdateWind(mStepMilliseconds * 0.001f);
    mServices->UpdateStorms(mGameTimeMs);
}

void ZVPhysics::UpdateUnits()
{
    const uint32_t perStep = mServices->GetUnitsPerPushScaleStep();
    const uint32_t units = mServices->GetUnitCount();
    // Rounds up: 250 units at 100 per step give a scale of 3. No limit, no units or a single batch
    // give 1. The clock passes the scale on with the next PublishClock, which Tick calls at the
    // end of the step.
    const uint32_t steps = perStep == 0 ? 1 : (units + perStep - 1) / perStep;
    mCollisionPushScale = steps > 1 ? static_cast<float>(steps) : 1.0f;
    mServices->RunPlayersPreUpdate();
    mServices->UpdateUnits(mGameTimeMs);
    ApplyPendingChanges();
    mServices->RunPlayersPostUpdate();
}

// A full step comes through here four times: before the world update, after the units, after
// effects and computer players, and after the scenario. References are moved to the new units
// before the players' queued units are removed, so the order of the calls matters.
void ZVPhysics::ApplyPendingChanges()
{
    mServices->ProcessUnitRemovals();
    mServices->RunPlayersPendingChanges();
    RunUnitReplacements();
    mServices->RemovePlayersQueuedUnits();
}

void ZVPhysics::RunUnitReplacements()
{
    if (mUnitReplacements.empty()) return;
    // The services see the pairs while they are still in mUnitReplacements, where
    // GetUnitReplacementState can find them.
    mServices->ReceiveUnitReplacements(mUnitReplacements);
    std::vector<std::pair<RTSUnit*, RTSUnit*>> pairs;
    // Swapping the list out leaves the member empty. A replacement queued while these pairs are
    // worked off waits for the next call and does not disturb the loop.
    pairs.swap(mUnitReplacements);
    for (auto& pair : pairs) {
        mServices->ReplaceUnitReferences(pair.first, pair.second);
        if (pair.first != nullptr) pair.first->ReleaseReference();
        if (pair.second != nullptr) pair.second->ReleaseReference();
    }
}

// Each unit is held by a reference until its pair has been carried out, or until the destructor
// clears the list. Either side may be null.
void ZVPhysics::QueueUnitReplacement(RTSUnit* oldUnit, RTSUnit* newUnit)
{
    if (oldUnit != nullptr) oldUnit->Reference();
    if (newUnit != nullptr) newUnit->Reference();
    mUnitReplacements.emplace_back(oldUnit, newUnit);
}

// Tells how a unit takes part in a waiting replacement: 0 for not at all, odd and even base states
// 1 and 2 for the old unit, 3 and 4 for the new one, with the same or a different owner. outPair
// is written only when a pair matches.
uint32_t ZVPhysics::GetUnitReplacementState(const RTSUnit* unit, std::pair<RTSUnit*, RTSUnit*>* outPair) const
{
    uint32_t state = 0;
    // From the last pair to the first: the earliest match decides.
    for (size_t i = mUnitReplacements.size(); i-- > 0;) {
        const auto& pair = mUnitReplacements[i];
        const bool isOld = pair.first == unit;
        const bool isNew = pair.second == unit;
        if (unit == nullptr || (!isOld && !isNew)) continue;
        const bool sameOwner = pair.first != nullptr && pair.second != nullptr &&
                               pair.first->GetOwner() == pair.second->GetOwner();
        const bool oldCitizen = mServices->GetIsCitizen(pair.first);
        const bool newCitizen = mServices->GetIsCitizen(pair.second);
        // A change between citizen and other units overrides the base state. For the old unit this
        // needs the same owner, for the new unit it does not. A citizen replaced by another kind
        // of unit of the same owner gives 5 for the old unit and 7 for the new one.
        if (isOld) {
            state = sameOwner ? 1 : 2;
            if (sameOwner && oldCitizen && !newCitizen) state = 5;
            if (sameOwner && newCitizen && !oldCitizen) state = 6;
        } else {
            state = sameOwner ? 3 : 4;
            if (oldCitizen && !newCitizen) state = 7;
            if (newCitizen && !oldCitizen) state = 8;
        }
        if (outPair != nullptr) *outPair = pair;
    }
    return state;
}

void ZVPhysics::RunReleasedSteps()
{
    // Without the timer: the queue's messages release steps, the steps run,
    // and the queue is read again until nothing is left released.
    const bool wasRunning = mRunning;
    // With mRunning set, ExecuteQueuedMessages stops after each tick that releases steps.
    // Otherwise it would read on, and the next tick would overwrite the number of steps still to
    // run.
    mRunning = true;
    do {
        if (mStepsToProcess == 0) ExecuteQueuedMessages();
        while (mStepsToProcess > 0) Tick();
        ExecuteQueuedMessages();
    } while (mStepsToProcess > 0);
    mRunning = wasRunning;
}

// OnEndGame runs before the flag is set, so code called from it still finds mGameOver false. From
// the next step on, Tick leaves the world alone.
void ZVPhysics::EndGame(bool won)
{
    mServices->OnEndGame(won);
    mGameOver = true;
}

void ZVPhysics::Idle()
{
    // Only the editor's previews play on real time: no game steps then.
    const uint32_t now = TMGetTime();
    // The first call has no earlier time and does nothing. The time is noted even with the editor
    // closed, so opening it does not play one long jump.
    const uint32_t elapsed = mLastIdleTime != 0 ? now - mLastIdleTime : 0;
    mLastIdleTime = now;
    if (elapsed == 0 || mServices == nullptr) return;
    if (ZVScenarioManager::sIsEditorOpen == nullptr || !ZVScenarioManager::sIsEditorOpen()) return;
    // The editor's stopped world is shown without a step: its previews play,
    // its camera follows the view and its effects are drawn where they
    // stand. Nothing saved changes here (the game's messages wait, and the
    // units' pending changes stay as a load would read them back), so that
    // two saves of an unchanged edited world are equal.
    LockWorld();
    mServices->IdleScenario(elapsed);
    if (!mServices->GetIsCinematic()) mServices->UpdateCamera(static_cast<float>(elapsed) * 0.001f);
    UnlockWorld();
}

// The clock holds copies of the times, so a change to them becomes visible only with another call;
// the generator is shared by pointer.
void ZVPhysics::PublishClock()
{
    // Units and goals read the step's time, the started byte and the
    // generator through the simulation clock.
    ZVSimulationClock& clock = ZVGetSimulationClock();
    clock.mNowMs = mGameTimeMs;
    clock.mGameStarted = mGameStarted ? 1 : 0;
    clock.mRandom = &mRandomNumberGenerator;
    clock.mStepSeconds = mStepSeconds;
    clock.mStepRate = mStepRate;
    clock.mStepMilliseconds = mStepMilliseconds;
    clock.mCollisionPushScale = mCollisionPushScale;
}

void ZVPhysics::GetGameTimeMinutesSeconds(uint32_t& outMinutes, uint32_t& outSeconds, uint32_t timeMs) const
{
    // A time of 0 stands for the current game time. 125500 ms gives 2 minutes and 5 seconds;
    // minutes go on past 59, as there are no hours.
    const uint32_t time = timeMs == 0 ? mGameTimeMs : timeMs;
    outMinutes = time / 60000;
    outSeconds = (time % 60000) / 1000;
}

std::string ZVPhysics::GetGameClockText() const
{
    // At normal speed a game time of 3725000 ms gives 1 hour, then 125000 ms or 2 minutes, then 5
    // seconds: "1.00 01:02:05". From 100 hours on, the hours take three digits.
    const uint32_t whole = TruncateToU32(mGameTime);
    const uint32_t hours = mGameTime >= 3600000.0f ? TruncateToU32(std::floor(mGameTime * (1.0f / 3600000.0f))) : 0;
    const uint32_t minutes = mGameTime >= 60000.0f ? (whole - hours * 3600000u) / 60000u : 0;
    const uint32_t seconds = (whole - hours * 3600000u - minutes * 60000u) / 1000u;
    char text[64];
    std::snprintf(text, sizeof text, hours >= 100 ? "%03.2f %03d:%02d:%02d" : "%03.2f %02d:%02d:%02d",
                  static_cast<double>(mServices->GetGameSpeedFactor()), static_cast<int>(hours),
                  static_cast<int>(minutes), static_cast<int>(seconds));
    return text;
}

// ---- out-of-sync detection ----

void ZVPhysics::CheckOutOfSync(const NEMPhysicsTick& tick)
{
    if (!tick.GetGenerateChecksum()) return;
    // A machine that has been removed from the game no longer takes part, but the host still does.
    if (!mServices->GetIsHost() && mServices->GetIsRemovedFromGame()) return;
    const uint32_t sum = GenerateChecksum(tick.GetDumpTheWorld(), 1);
    // A tick without a dump only reports the sum. One that asks for a dump has had it written by
    // GenerateChecksum, and this machine then handles the loss of sync.
    if (!tick.GetDumpTheWorld()) {
        mServices->ReportChecksum(mServices->GetCommunicationTicksProcessed(), sum);
        return;
    }
    mServices->OnOutOfSync(sum);
}

// Adds up the sums of the parts chosen by the mask. The additions wrap at 32 bits, which is well
// defined for unsigned values, so equal states give equal results on every machine. Any state
// added here must itself be the same on all of them.
uint32_t ZVPhysics::GenerateChecksum(bool writeDump, uint32_t mask)
{
    uint32_t sum = 0;
    sum += mServices->GetChecksumListSum(mask);
    sum += mServices->GetPlayersChecksum(mask);
    // These three show drift early: a different number of released steps, a random draw too many
    // or too few, or an input missed.
    sum += mStepsReleased + static_cast<uint32_t>(mRandomNumberGenerator.GetSeed()) + mUserInputsProcessed;
    if (mask & kphMaskMap) sum += mServices->GetMapChecksum();
    sum += mServices->GetWorldChecksum(mask);
    if (mask & kphMaskContinents) sum += mServices->GetContinentChecksum();
    if (mask & kphMaskZones) sum += mServices->GetZoneChecksum();
    if (mask & kphMaskCalamities) {
        const float nightFall = mServices->GetNightFall();
        uint32_t bits;
        static_assert(sizeof bits == sizeof nightFall);
        // The raw bits of the float are added, so even a difference in the last place changes the
        // sum; 1.0 adds 0x3F800000.
        __builtin_memcpy(&bits, &nightFall, 4);
        sum += mServices->GetCalamityChecksum() + bits;
    }
    // Stored before the dump, which prints it as the overall checksum.
    mLastChecksum = sum;
    if (writeDump) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // The C library counts years from 1900 and months from 0.
        const std::string name = FormatDumpName(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                local.tm_hour, local.tm_min, local.tm_sec);
        DumpOOSInformation(mDumpFolder.empty() ? name : mDumpFolder + "/" + name, mask);
        // The error log closes with the dump, so both can be sent as they stand.
        ESEndRecording();
    }
    return sum;
}

// The fields run from year to second with leading zeros, so sorting by name sorts by time. Two
// dumps within one second share a name, and the later one replaces the earlier.
std::string ZVPhysics::FormatDumpName(int year, int month, int day, int hour, int minute, int second)
{
    char name[96];
    std::snprintf(name, sizeof name, "OOS %4d.%02d.%02d - %02dh.%02dm.%02ds.log", year, month, day, hour, minute,
                  second);
    return name;
}

bool ZVPhysics::DumpOOSInformation(const std::string& fileName, uint32_t mask)
{
    // A dump that cannot be written is skipped: the game goes on.
    std::FILE* file = std::fopen(fileName.c_str(), "w");
    if (file == nullptr) return false;
    std::fputs("ZVPhysics::GenerateChecksum-Opened OOS File\n", file);
    std::fputs("\nOUT OF SYNCH DUMP:   ***************** Game Setting Diffs - Will cause OOS. ****************\n\n",
               file);
    std::fprintf(file, "OUT OF SYNCH DUMP: Computer Player Active %d.\n",
                 mServices->GetComputerPlayersActive() ? 1 : 0);
    std::fputs("OUT OF SYNCH DUMP: Physics Time Threshold.\n", file);
    std::fputs("\nOUT OF SYNCH DUMP:   ***************** Game Setting Diffs - Shouldn't cause OOS but good to "
               "know. ****************\n\n",
               file);
    const ZVPhysicsServices::DisplaySettings display = mServices->GetDisplaySettings();
    std::fprintf(file, "OUT OF SYNCH DUMP: HiResAnimations %d.\n", static_cast<int>(display.mHiResAnimations));
    std::fprintf(file, "OUT OF SYNCH DUMP: ModelDetail %d.\n", static_cast<int>(display.mModelDetail));
    std::fprintf(file, "OUT OF SYNCH DUMP: ShowBlood %d.\n", static_cast<int>(display.mShowBlood));
    // The dump uses the same mask as the checksum, so its masked parts match what went into the
    // sum.
    mServices->DumpWorld(file, mask);
    for (uint32_t index = 0; index < mServices->GetPlayerCount(); ++index) {
        std::fputs("\n", file);
        std::fprintf(file, "OUT OF SYNCH DUMP:  **************  Player Number: %d  *************\n",
                     static_cast<int>(mServices->GetPlayerNumber(index)));
        mServices->DumpPlayer(file, index, mask);
    }
    mServices->DumpPathManager(file);
    if (mask & kphMaskMap) mServices->DumpMap(file);
    if (mask & kphMaskCalamities) {
        mServices->DumpCalamities(file);
        std::fprintf(file, "OUT OF SYNCH DUMP: ******* Night fall is %6.6f*******\n",
                     static_cast<double>(mServices->GetNightFall()));
    }
    mServices->DumpChecksumList(file, mask);
    // The first number counts the steps whose world update was finished, the second all steps
    // released by ticks so far.
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Dumped on PT %ld *******\n", static_cast<long>(mStepCount));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Current PT %ld *******\n", static_cast<long>(mStepsReleased));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Continent Manager Checksum: %ld *******\n",
                 static_cast<long>(mServices->GetContinentChecksum()));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Overall Checksum: %ld *******\n", static_cast<long>(mLastChecksum));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* this->mRandomNumberGenerator.GetSeed(): %ld *******\n",
                 static_cast<long>(mRandomNumberGenerator.GetSeed()));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Number of user-input messages processed: %ld *******\n",
                 static_cast<long>(mUserInputsProcessed));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Number of Messages in Server Queue: %d *******\n",
                 static_cast<int>(mMessageQueue.size()));
    std::fprintf(file, "OUT OF SYNCH DUMP: ******* Number of CT Physics Ticks To Process: %d *******\n",
                 static_cast<int>(mStepsToProcess));
    // Buffered text may reach the disk only on closing, so success is known only here.
    return std::fclose(file) == 0;
}

// ---- saved state ----

template <class A>
void ZVPhysics::VisitGame(A& archive)
{
    // One function serves both reading and writing, so the order and width of these calls are the
    // layout of the saved block. Adding, removing or moving one changes the format, and the size
    // that Load reads must follow.
    archive.U32("mStepsReleased", mStepsReleased);
    archive.F32("reserved", mReservedFloat1);
    archive.F32("mStepRate", mStepRate);
    archive.F32("mStepSeconds", mStepSeconds);
    archive.F32("timeOfDayCarry", mTimeOfDayCarry);
    archive.F32("mStepMilliseconds", mStepMilliseconds);
    archive.U32("mLastStepStart", mLastStepStart);
    archive.U32("previousStepStart", mPreviousStepStart);
    archive.U32("mStepCount", mStepCount);
    archive.U32("mStepsToProcess", mStepsToProcess);
    archive.U32("intervalSum", mIntervalSum);
    archive.U32("intervalCount", mIntervalCount);
    archive.U32("workSum", mWorkSum);
    archive.U32("workCount", mWorkCount);
    archive.F32("mGameTime", mGameTime);
    archive.U32("mAverageStepTime", mAverageStepTime);
    archive.U32("mAverageStepInterval", mAverageStepInterval);
    // Flags pass through a byte, written as 0 or 1; on reading, any other value than 0 counts as
    // set.
    uint8_t dayNight = mDayNightCycle ? 1 : 0;
    archive.U8("mDayNightCycle", dayNight);
    archive.F32("reserved", mReservedFloat2);
    uint8_t gameOver = mGameOver ? 1 : 0;
    archive.U8("mGameOver", gameOver);
    // The human inputs carried out so far weigh in every step's checksum:
    // a loaded game goes on counting from the saved count (the word was
    // reserved, and 0, before it held the count).
    archive.U32("mUserInputsProcessed", mUserInputsProcessed);
    archive.F32("mDayLengthSeconds", mDayLengthSeconds);
    if (archive.IsReading()) {
        // One physics tick releases at most 255 steps: a larger debt comes
        // from a damaged file and would run without end.
        if (mStepsToProcess > 255) archive.Fail();
        mDayNightCycle = dayNight != 0;
        mGameOver = gameOver != 0;
        // Values from outside: never a count or a time out of range.
        if (!std::isfinite(mStepMilliseconds) || mStepMilliseconds < 0.0f) mStepMilliseconds = 0.0f;
        if (!std::isfinite(mGameTime) || mGameTime < 0.0f) mGameTime = 0.0f;
        mStepMillisecondsRounded = TruncateToU32(mStepMilliseconds);
        // The whole milliseconds are not saved but derived again, then published so that units see
        // the loaded time before the next step.
        mGameTimeMs = TruncateToU32(mGameTime);
        PublishClock();
    }
}

long ZVPhysics::Save(FSFile& stream)
{
    // The base class's record comes first, and Load reads in the same order. The block is built in
    // memory and then written in one piece.
    const long result = RTSPhysics::Save(stream);
    if (result != 0) return result;
    std::vector<uint8_t> bytes;
    ZVArchive archive = ZVArchive::Writer(bytes);
    VisitGame(archive);
    return stream.Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

long ZVPhysics::SaveInitialRecord(FSFile& stream)
{
    // A fresh object without services, timer or thread provides the starting values. Its two step
    // times come from the clock in Reset and are set to 0, so the record does not depend on when
    // it is written.
    ZVPhysics fresh(nullptr, nullptr, nullptr, false);
    fresh.mLastStepStart = fresh.mPreviousStepStart = 0;
    return fresh.Save(stream);
}

long ZVPhysics::Load(FSFile& stream)
{
    const long result = RTSPhysics::Load(stream);
    if (result != 0) return result;
    uint8_t bytes[kphSaveSize - kphBaseSaveSize] = {};
    unsigned long got = 0;
    long readResult = stream.Read(bytes, sizeof bytes, got);
    // The reader is given only the bytes that really arrived, never more than the buffer holds.
    if (got > sizeof bytes) got = sizeof bytes;
    ZVArchive archive = ZVArchive::Reader(bytes, got);
    VisitGame(archive);
    // A read error takes precedence; the archive's own result counts only when the read itself
    // succeeded.
    if (readResult == 0 && archive.Failed()) readResult = archive.Result();
    if (readResult != 0) mStepsToProcess = 0;  // nothing runs from a refused block
    return readResult;
}
