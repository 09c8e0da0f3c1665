/*
 * Runs the host's end of the game on three threads. The main thread receives datagrams and makes
 * the state changes for start, pause and stop, the send thread issues numbered communications
 * ticks at the send interval, and the transfer thread pumps file transfers. Inputs from the host's
 * player and from the clients meet in mPendingInputs, and SendCommunicationsTick packs them into
 * the next tick for all machines. Public calls such as StartGame and PauseGame raise an event or
 * fill a queue, and a thread does the work later. mSendCommunicationsTickLock guards the building
 * of ticks, the kept answers and the join bookkeeping.
 */
#include "corvane/network/NESynchronousServer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "corvane/error/ESError.h"
#include "corvane/network/NECommsInternal.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEEngineTime.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSEvent.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/util/UMFastMath.h"

using necomms::DestroyEvent;
using necomms::DestroyLock;
using necomms::Guard;
using necomms::IsOnlineServicePacket;
using necomms::kTimeCritical;
using necomms::SetUpFloatingPoint;

namespace {
constexpr uint32_t kReconnectWait = 30000;
constexpr uint32_t kConnectionCheckInterval = 3000;
// Bytes a tick keeps free besides its inputs.
constexpr uint32_t kTickReserve = 28;

// Gives the send thread's wait in milliseconds: the interval less 50, so that the thread wakes
// early and the remainder is carried into the next wait. 200 gives 150, and 40 gives 1, since a
// wait is at least 1. kneNoTicks gives an endless wait, which an event still ends.
uint32_t WaitTimeFor(int64_t interval)
{
    if (interval == kneNoTicks) return kneWaitForever;
    const int64_t wait = interval - 50;
    return wait < 1 ? 1 : static_cast<uint32_t>(wait);
}
} // namespace

// Builds the host in two stages around Publish. What the host needs for its own input exists in
// either case; the thread events and the record/playback object are created after a successful
// publish, so methods that use them check mGameWasPublished or a null pointer first.
NESynchronousServer::NESynchronousServer(uint8_t maxPlayers, uint32_t defaultSendInterval, uint8_t ptsPerCT,
                                         uint32_t maxPhysicsTicksPerSecond, uint32_t minPhysicsTicksPerSecond,
                                         float cpuFactor, uint32_t maxSendInterval, uint32_t intervalMargin,
                                         uint32_t intervalStep, uint32_t startingCT, uint32_t startingPT,
                                         const UWideString& gameName, bool publishFlag1, bool publishFlag2,
                                         uint32_t publishValue)
    : NESynchronousCommunications(startingCT),
      mGameName(gameName),
      mCurrentPhysicsTick(startingPT),
      mCurrentCommunicationsTick(startingCT),
      mDefaultSendInterval(defaultSendInterval),
      mCPUFactor(cpuFactor),
      mMaxPhysicsTicksPerSecond(maxPhysicsTicksPerSecond),
      mMinPhysicsTicksPerSecond(minPhysicsTicksPerSecond),
      mMaxSendInterval(maxSendInterval),
      mIntervalMargin(intervalMargin),
      mIntervalStep(intervalStep),
      mPTsPerCT(ptsPerCT),
      mMaxPlayers(maxPlayers)
{
    ES_VERIFY(NEProtocol::GetCount() > 0);
    const long theResult = NEProtocol::GetProtocol(0, mProtocol);
    ES_VERIFY(theResult == keseOK);
    // An interval of 0 is taken as 1 to keep the division valid. 200 ms with 2 physics ticks per
    // communications tick gives 1000 / 200 * 2 = 10 a second.
    const uint32_t interval = defaultSendInterval == 0 ? 1 : defaultSendInterval;
    mPhysicsTicksPerSecond = static_cast<uint8_t>((1000 / interval) * ptsPerCT);
    mApplicationStartTime = NEGetTime();

    // The host's own slot counts towards the players.
    mMessageManager = new NEMessageManager(this, maxPlayers == 0 ? 1 : maxPlayers);
    mMessageManager->RegisterSlot(kneSlotHost);

    // Publish is handed the first three events, so they have to exist before it.
    NE_CREATE_EVENT(mInputAvailableEvent);
    NE_CREATE_EVENT(mXferInputAvailableEvent);
    NE_CREATE_EVENT(mXferAcceptEvent);
    NE_CREATE_EVENT(mXferStuffWaitingToGoEvent);
    // The locks exist also when publishing fails: the host then still
    // answers its own machine's input.
    NE_CREATE_LOCK(mChecksumLock);
    NE_CREATE_LOCK(mIncomingPlayerInputsLock);
    NE_CREATE_LOCK(mPauseUnpauseLock);
    NE_CREATE_LOCK(mSendToAllLock);
    NE_CREATE_LOCK(mSendCommunicationsTickLock);
    const long published = mProtocol->Publish("ZVService", mGameName, kneModeDatagram, mInputAvailableEvent,
                                              mXferInputAvailableEvent, mXferAcceptEvent, mServer, publishFlag1,
                                              publishFlag2, publishValue);
    // A failed publish leaves mGameWasPublished false, which turns StartThreads, the ticks,
    // pausing and joining into no-ops.
    if (published != keseOK) return;
    mGameWasPublished = true;
    NE_CREATE_EVENT(mChangeSendIntervalEvent);
    NE_CREATE_EVENT(mMainThreadStartedEvent);
    NE_CREATE_EVENT(mMainThreadExitEvent);
    NE_CREATE_EVENT(mMainThreadFinishedEvent);
    NE_CREATE_EVENT(mSendThreadStartedEvent);
    NE_CREATE_EVENT(mSendThreadExitEvent);
    NE_CREATE_EVENT(mSendThreadFinishedEvent);
    NE_CREATE_EVENT(mSendThreadForceCTEvent);
    NE_CREATE_EVENT(mStartGameEvent);
    NE_CREATE_EVENT(mPauseGameEvent);
    NE_CREATE_EVENT(mUnpauseGameEvent);
    NE_CREATE_EVENT(mResumeMigratedGame);
    NE_CREATE_EVENT(mStopGameEvent);
    NE_CREATE_EVENT(mWaitForResponseEvent);
    NE_CREATE_EVENT(mWaitForReconnectsEvent);
    NE_CREATE_EVENT(mXferThreadStartedEvent);
    NE_CREATE_EVENT(mXferThreadExitEvent);
    NE_CREATE_EVENT(mXferThreadFinishedEvent);
    mRecordPlayback = new NERecordPlayback(&NESynchronousServer::RecordPlaybackCallback, this);
    ES_VERIFY(this->mRecordPlayback != NULL);
    mRecordPlayback->SetEndCallback(&NESynchronousServer::RecordPlaybackEndCallback);
}

// Takes the host down in dependency order: the threads end before the events they wait on go, and
// the connection closes before the three input events that Publish was given. Messages still held
// by the kept answers and the two queues are released last, when no thread of the host can touch
// them any more.
NESynchronousServer::~NESynchronousServer()
{
    if (mGameWasPublished) {
        if (mMainThread != nullptr || mSendThread != nullptr || mXferThread != nullptr) StopThreads();
        delete mRecordPlayback;
        mRecordPlayback = nullptr;
        for (TSEvent** event :
             {&mChangeSendIntervalEvent, &mMainThreadStartedEvent, &mMainThreadExitEvent, &mMainThreadFinishedEvent,
              &mSendThreadStartedEvent, &mSendThreadExitEvent, &mSendThreadFinishedEvent, &mSendThreadForceCTEvent,
              &mStartGameEvent, &mPauseGameEvent, &mUnpauseGameEvent, &mResumeMigratedGame, &mStopGameEvent,
              &mWaitForResponseEvent, &mWaitForReconnectsEvent, &mXferThreadStartedEvent, &mXferThreadExitEvent,
              &mXferThreadFinishedEvent}) {
            DestroyEvent(*event);
        }
    }
    delete mMessageManager;
    mMessageManager = nullptr;
    DestroyLock(mChecksumLock);
    DestroyLock(mIncomingPlayerInputsLock);
    DestroyLock(mPauseUnpauseLock);
    DestroyLock(mSendToAllLock);
    DestroyLock(mSendCommunicationsTickLock);
    if (mGameWasPublished) {
        if (mServer != nullptr) mProtocol->Close(mServer);
        mServer = nullptr;
    }
    DestroyEvent(mInputAvailableEvent);
    DestroyEvent(mXferInputAvailableEvent);
    DestroyEvent(mXferAcceptEvent);
    DestroyEvent(mXferStuffWaitingToGoEvent);
    ReleaseKeptAnswers();
    for (NEMessage* message : mPendingInputs) message->Dereference();
    mPendingInputs.clear();
    for (SendToAllEntry& entry : mSendToAllQueue) entry.mMessage->Dereference();
    mSendToAllQueue.clear();
}

// ---------------------------------------------------------------- threads

void NESynchronousServer::StartThreads()
{
    // A second call does nothing while the main thread exists. The waits on the started events
    // make sure that all three threads have begun to run before the caller goes on.
    if (!mGameWasPublished || mMainThread != nullptr) return;
    if (TSScheduler::CreateThread(this->mMainThread, NESynchronousServer::Main, this) != keseOK) {
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateThread(this->mMainThread, NESynchronousServer::Main, this) == keseOK");
    }
    if (TSScheduler::CreateThread(this->mSendThread, NESynchronousServer::Send, this) != keseOK) {
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateThread(this->mSendThread, NESynchronousServer::Send, this) == keseOK");
    }
    if (TSScheduler::CreateThread(this->mXferThread, NESynchronousServer::Xfer, this) != keseOK) {
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateThread(this->mXferThread, NESynchronousServer::Xfer, this) == keseOK");
    }
    mMainThread->SetPriority(kTimeCritical);
    mSendThread->SetPriority(kTimeCritical);
    mMainThreadStartedEvent->Wait(kneWaitForever);
    mSendThreadStartedEvent->Wait(kneWaitForever);
    mXferThreadStartedEvent->Wait(kneWaitForever);
    mMainThread->SetName("CommMain");
    mSendThread->SetName("CommSend");
    mXferThread->SetName("CommXfer");
}

void NESynchronousServer::StopThreads()
{
    if (!mGameWasPublished) return;
    SendExitMessage();
    if (mXferThread != nullptr) {
        mXferThreadExitEvent->Set();
        mXferThreadFinishedEvent->Wait(kneWaitForever);
        TSScheduler::DestroyThread(mXferThread);
        mXferThread = nullptr;
    }
}

void NESynchronousServer::SendExitMessage()
{
    // No message goes out here: the send thread is ended and then the main thread, so ticks stop
    // before the main thread stops taking input. The pointers are set to null, so a repeated call
    // passes over threads already ended.
    if (!mGameWasPublished) return;
    if (mSendThread != nullptr) {
        mSendThreadExitEvent->Set();
        mSendThreadFinishedEvent->Wait(kneWaitForever);
        TSScheduler::DestroyThread(mSendThread);
        mSendThread = nullptr;
    }
    if (mMainThread != nullptr) {
        mMainThreadExitEvent->Set();
        mMainThreadFinishedEvent->Wait(kneWaitForever);
        TSScheduler::DestroyThread(mMainThread);
        mMainThread = nullptr;
    }
}

uint32_t NESynchronousServer::Main(void* argument) { return static_cast<NESynchronousServer*>(argument)->RunMain(); }
uint32_t NESynchronousServer::Send(void* argument) { return static_cast<NESynchronousServer*>(argument)->RunSend(); }
uint32_t NESynchronousServer::Xfer(void* argument) { return static_cast<NESynchronousServer*>(argument)->RunXfer(); }

uint32_t NESynchronousServer::RunMain()
{
    enum class Mode { kNormal, kWaitingForResponses, kWaitingForReconnects };
    mMainThreadStartedEvent->Set();
    mGameState = knessOpen;
    SetIntervalSignalled(mDefaultSendInterval);
    SetUpFloatingPoint();
    // The position in this array is the case number in the switch below, so the two have to change
    // together, along with the count of 11 given to NEWaitForAny.
    TSEvent* const events[] = {mStartGameEvent,      mPauseGameEvent,        mStopGameEvent,
                               mMainThreadExitEvent, mInputAvailableEvent,   mWaitForResponseEvent,
                               mWaitForReconnectsEvent, mXferInputAvailableEvent, mXferAcceptEvent,
                               mResumeMigratedGame,  mUnpauseGameEvent};
    Mode mode = Mode::kNormal;
    uint32_t timeout = kneWaitForever;
    uint32_t deadline = 0;
    uint32_t rememberedInterval = mDefaultSendInterval;
    uint32_t resends = 0;
    bool leave = false;

    // Ends a wait when it is satisfied or out of time. It runs after a timeout and, in a waiting
    // mode, after input has been processed, since that input may hold the last missing answer.
    auto checkWaits = [&]() {
        const uint32_t now = NEGetTime();
        if (mode == Mode::kWaitingForResponses) {
            if (mMessageManager->CountOutstanding(mWaitingMessageNumber) == 0) {
                // No answer is outstanding. The pause or unpause takes effect now and not when it
                // was requested: the event raised here comes back to the loop as case 1 or 10.
                // Clearing mProcessingSendToAllAndWait lets the send thread take the next queued
                // message, and the tick interval returns to its value from before the wait.
                Guard guard(mSendToAllLock);
                if (mWaitingMessageType == knemtPauseGame && mGameState != knessPaused) mPauseGameEvent->Set();
                if (mWaitingMessageType == knemtUnPauseGame && mGameState == knessPaused) mUnpauseGameEvent->Set();
                mProcessingSendToAllAndWait = false;
                SetIntervalSignalled(rememberedInterval);
                mode = Mode::kNormal;
                timeout = kneWaitForever;
            } else if (static_cast<int32_t>(now - deadline) >= 0) {
                // The signed difference stays right when the clock wraps: a deadline of 0xFFFFFFF0
                // and a time of 5 differ by 21, so the deadline has passed. With 3000 ms and a
                // limit of 40, as PauseGame sets them, the message is resent 39 times and
                // BootAllLaggers is called at the 40th deadline, after about 120 seconds.
                ++resends;
                if (resends < mWaitResendLimit) {
                    mMessageManager->Resend(mWaitingMessageNumber);
                    deadline = now + mWaitResendInterval;
                } else {
                    // The laggers go; the wait completes at the next check
                    // and restores the interval from before it.
                    BootAllLaggers(mWaitingMessageNumber);
                    SetIntervalSignalled(mDefaultSendInterval);
                    timeout = kneWaitForever;
                }
            }
        } else if (mode == Mode::kWaitingForReconnects) {
            if (static_cast<int32_t>(now - deadline) >= 0) {
                ReconnectWaitOver();
                mode = Mode::kNormal;
                timeout = kneWaitForever;
            }
        }
    };

    while (!leave) {
        SetUpFloatingPoint();
        unsigned long index = 0;
        const long result = NEWaitForAny(events, 11, timeout, index);
        if (result == kneWaitTimedOut) {
            checkWaits();
            continue;
        }
        if (result != keseOK) continue;
        // Cleared before it is handled, so that a signal raised meanwhile is kept.
        // ProcessPendingPlayerInputs raises its own event again and relies on this.
        events[index]->Clear();
        const bool waitingForReconnects = mode == Mode::kWaitingForReconnects;
        switch (index) {
        case 0:
            mGameState = knessRunning;
            mGameStartTime = NEGetTime();
            SetIntervalSignalled(mDefaultSendInterval);
            GameHasStarted();
            if (waitingForReconnects) {
                mode = Mode::kNormal;
                timeout = kneWaitForever;
            }
            break;
        case 1:
            // A pause counts only from the running state and an unpause only from the paused one,
            // so a repeated or late signal changes nothing.
            if (!waitingForReconnects && mGameState == knessRunning) {
                mGameState = knessPaused;
                SetIsGamePaused(true);
            }
            break;
        case 10:
            if (!waitingForReconnects && mGameState == knessPaused) {
                SetIsGamePaused(false);
                mGameState = knessRunning;
            }
            break;
        case 2:
            if (!waitingForReconnects) {
                NEMessageRef<> stop(new NEMStopGame);
                stop->SetOriginatingSlot(kneSlotHost);
                SendMessageToAll(stop.Get(), true);
                mGameState = knessOpen;
                SetIntervalSignalled(kneNoTicks);
            }
            break;
        case 3:
            if (!waitingForReconnects) leave = true;
            break;
        case 4:
            ProcessPendingPlayerInputs();
            if (mode != Mode::kNormal) checkWaits();
            break;
        case 5:
            // SendCommunicationsTick has sent a message that all must answer. The old interval is
            // kept for later and also serves as the polling time, while in a multiplayer session
            // ticks slow to one in 3000 ms: a running game performs no physics until the wait is
            // over.
            rememberedInterval = mSendInterval;
            timeout = rememberedInterval;
            if (GetIsMultiplayerSession()) SetIntervalSignalled(3000);
            deadline = NEGetTime() + mWaitResendInterval;
            resends = 0;
            mode = Mode::kWaitingForResponses;
            break;
        case 6:
            timeout = 1000;
            mode = Mode::kWaitingForReconnects;
            deadline = NEGetTime() + kReconnectWait;
            ReconnectWaitStarted();
            break;
        case 9:
            // With none expected any more, ProcessReconnectionRequest turns away requests that
            // come later.
            mReconnectsExpected = 0;
            ReconnectWaitOver();
            mode = Mode::kNormal;
            timeout = kneWaitForever;
            break;
        default: break;
        }
        if (timeout == kneWaitForever && mode == Mode::kWaitingForResponses) {
            // The boot above ends the wait at the next check.
            timeout = 1;
        }
    }
    mMainThreadFinishedEvent->Set();
    return 0;
}

// Sends a tick at each timeout and keeps the average pace even when a wake comes late. due is the
// moment the schedule counts from, and the 50 ms taken off the wait come back through left.
uint32_t NESynchronousServer::RunSend()
{
    int64_t interval = mSendInterval;
    uint32_t wait = WaitTimeFor(interval);
    uint32_t due = NEGetTime();
    mSendThreadStartedEvent->Set();
    SetUpFloatingPoint();
    TSEvent* const events[] = {mChangeSendIntervalEvent, mSendThreadExitEvent, mSendThreadForceCTEvent};
    for (;;) {
        SetUpFloatingPoint();
        unsigned long index = 0;
        const long result = NEWaitForAny(events, 3, wait, index);
        const uint32_t now = NEGetTime();
        if (result == kneWaitTimedOut) {
            // Time left until this tick's nominal moment. With an interval of 200 and due at 1000,
            // a wake at 1150 leaves 50, so the next wait is 50 + 200 - 50 = 200 and due becomes
            // 1200. If the thread then wakes 10 ms late, at 1360, left is 40, the next wait is 190
            // and due becomes 1400, so the delay does not add up.
            const int64_t left = static_cast<int64_t>(due) + interval - now;
            if (mCurrentCommunicationsTick >= mNextChecksumTick) {
                SendCommunicationsTick(true, true);
                mNextChecksumTick += mChecksumStep;
            } else {
                SendCommunicationsTick(false, true);
            }
            // The interval stays as it was read until a change is signalled.
            if (interval == kneNoTicks) {
                wait = kneWaitForever;
            } else {
                const int64_t next = left + interval - 50;
                wait = next < 1 ? 1 : static_cast<uint32_t>(next);
            }
            due = static_cast<uint32_t>(now + left);
            continue;
        }
        if (result != keseOK) continue;
        events[index]->Clear();
        if (index == 1) break;
        // A forced tick goes out at once. As after a change of interval, the schedule then starts
        // anew from the present moment.
        if (index == 2) {
            SendCommunicationsTick(false, true);
            mMessageManager->SetForceTickWhenAnswered(false);
        }
        interval = mSendInterval;
        wait = WaitTimeFor(interval);
        due = NEGetTime();
    }
    mSendThreadFinishedEvent->Set();
    return 0;
}

uint32_t NESynchronousServer::RunXfer()
{
    // Sleeps until mXferStuffWaitingToGoEvent, then calls PumpTransfers about every 10 ms for as
    // long as it returns true. The event itself only sets the 10 ms timeout; the first pump
    // follows when it runs out.
    mXferThreadStartedEvent->Set();
    TSEvent* const events[] = {mXferThreadExitEvent, mXferStuffWaitingToGoEvent};
    uint32_t timeout = kneWaitForever;
    for (;;) {
        unsigned long index = 0;
        const long result = NEWaitForAny(events, 2, timeout, index);
        if (result == kneWaitTimedOut) {
            timeout = PumpTransfers() ? 10 : kneWaitForever;
            NESleep(1);
            continue;
        }
        if (result != keseOK) continue;
        events[index]->Clear();
        if (index == 0) break;
        timeout = 10;
    }
    mXferThreadFinishedEvent->Set();
    return 0;
}

// ---------------------------------------------------------------- operations

void NESynchronousServer::StartGame()
{
    // Only signals the main thread, which makes the change in RunMain. The event is null when
    // publishing failed.
    if (mStartGameEvent != nullptr) mStartGameEvent->Set();
}
void NESynchronousServer::StopGame()
{
    if (mStopGameEvent != nullptr) mStopGameEvent->Set();
}
void NESynchronousServer::ResumeMigratedGame()
{
    if (mResumeMigratedGame != nullptr) mResumeMigratedGame->Set();
}
void NESynchronousServer::ForceNextCT()
{
    if (mSendThreadForceCTEvent != nullptr) mSendThreadForceCTEvent->Set();
}

void NESynchronousServer::StartWaitingForReconnects(uint32_t count)
{
    mReconnectsExpected = count;
    if (mWaitForReconnectsEvent != nullptr) mWaitForReconnectsEvent->Set();
}

void NESynchronousServer::SetSendInterval(uint32_t interval) { SetIntervalSignalled(interval); }

void NESynchronousServer::SetIntervalSignalled(uint32_t interval)
{
    // Stored before the signal, since the send thread reads the new value when it wakes.
    mSendInterval = interval;
    if (mChangeSendIntervalEvent != nullptr) mChangeSendIntervalEvent->Set();
}

void NESynchronousServer::UnregisterSlotBeforeNextTick(uint8_t slot)
{
    std::lock_guard<std::mutex> held(mSlotsToUnregisterLock);
    if (std::find(mSlotsToUnregister.begin(), mSlotsToUnregister.end(), slot) == mSlotsToUnregister.end())
        mSlotsToUnregister.push_back(slot);
}

std::vector<uint8_t> NESynchronousServer::GetSlotsToUnregister() const
{
    std::lock_guard<std::mutex> held(mSlotsToUnregisterLock);
    return mSlotsToUnregister;
}

void NESynchronousServer::LockSendCommunicationsTick() { mSendCommunicationsTickLock->Enter(); }
void NESynchronousServer::UnlockSendCommunicationsTick() { mSendCommunicationsTickLock->Leave(); }

uint8_t NESynchronousServer::GetSendToSlotForPlayer(uint8_t playerIndex) const
{
    std::lock_guard<std::mutex> held(mPlayerSlotsLock);
    auto found = mPlayerSlots.find(playerIndex);
    return found != mPlayerSlots.end() ? found->second : kneSlotAll;
}

void NESynchronousServer::SetSendToSlotForPlayer(uint8_t playerIndex, uint8_t slot)
{
    std::lock_guard<std::mutex> held(mPlayerSlotsLock);
    mPlayerSlots[playerIndex] = slot;
}

void NESynchronousServer::ClearSendToSlotArray()
{
    std::lock_guard<std::mutex> held(mPlayerSlotsLock);
    mPlayerSlots.clear();
}

void NESynchronousServer::ReleaseKeptAnswers()
{
    for (auto& [slot, answer] : mKeptAnswers) answer->Dereference();
    mKeptAnswers.clear();
}

NEMessage* NESynchronousServer::GetKeptAnswer(uint8_t slot) const
{
    auto found = mKeptAnswers.find(slot);
    return found != mKeptAnswers.end() ? found->second : nullptr;
}

void NESynchronousServer::SetKeptAnswer(uint8_t slot, NEMessage* answer)
{
    // Taken before the old message is released, so that storing the same message again does not
    // destroy it.
    answer->Reference();
    auto found = mKeptAnswers.find(slot);
    if (found != mKeptAnswers.end()) {
        found->second->Dereference();
        found->second = answer;
    } else {
        mKeptAnswers[slot] = answer;
    }
}

void NESynchronousServer::AllowNewPlayers(bool allow)
{
    if (allow) {
        mGameState = knessOpen;
    } else {
        // Joining and reconnecting are answered only in the open state, so the kept answers have
        // no more use once the game is closed.
        mGameState = knessClosed;
        if (mSendCommunicationsTickLock != nullptr) {
            Guard guard(mSendCommunicationsTickLock);
            ReleaseKeptAnswers();
        } else {
            ReleaseKeptAnswers();
        }
    }
    if (mServer != nullptr) mProtocol->AllowNewConnections(mServer, allow);
}

void NESynchronousServer::PauseGame(uint8_t requestingSlot)
{
    // Only queues the message. The game is paused later, when the send thread has sent it ahead of
    // a tick and the main thread finds no answer outstanding; 3000 is the resend interval in
    // milliseconds and 40 the limit.
    if (!mGameWasPublished) return;
    Guard guard(mPauseUnpauseLock);
    NEMessageRef<> pause(new NEMPauseGame(mCurrentCommunicationsTick, requestingSlot));
    pause->SetOriginatingSlot(kneSlotHost);
    SendToAllAndWait(pause.Get(), 3000, 40);
}

void NESynchronousServer::UnpauseGame(uint8_t requestingSlot, bool notifyPlayers)
{
    if (!mGameWasPublished) return;
    Guard guard(mPauseUnpauseLock);
    NEMessageRef<> unpause(new NEMUnPauseGame(mCurrentCommunicationsTick, requestingSlot, notifyPlayers));
    unpause->SetOriginatingSlot(kneSlotHost);
    SendToAllAndWait(unpause.Get(), 3000, 40);
}

long NESynchronousServer::SendToAllAndWait(NEMessage* message, uint32_t resendInterval, uint32_t resendLimit)
{
    if (!mGameWasPublished || GetIsPlayingBack()) return 0;
    Guard guard(mSendToAllLock);
    // The queue's own reference, released by SendCommunicationsTick once the message is sent, or
    // by the destructor. The caller keeps and drops its own.
    message->Reference();
    mSendToAllQueue.push_back({message, resendInterval, resendLimit});
    return 0;
}

uint32_t NESynchronousServer::SendMessageTo(NEMessage* message, uint8_t slot, bool track)
{
    return mMessageManager->SendToSlot(message, slot, track);
}
uint32_t NESynchronousServer::SendMessageToAll(NEMessage* message, bool track)
{
    return mMessageManager->SendToAll(message, track);
}
long NESynchronousServer::LogResponse(const NEMessage* response) { return mMessageManager->LogResponse(response); }
long NESynchronousServer::RegisterSlot(uint8_t slot) { return mMessageManager->RegisterSlot(slot); }
void NESynchronousServer::UnregisterSlot(uint8_t slot)
{
    if (slot == kneSlotHost || slot == kneSlotAll) return;
    mMessageManager->UnregisterSlot(slot);
    if (mSendCommunicationsTickLock == nullptr) return;
    // SendCommunicationsTick calls this with the lock already held, so the lock has to allow entry
    // again by the same thread. Everything kept for the slot goes with it, so a machine that gets
    // the slot later starts without the old answer, join count and input mark.
    Guard guard(mSendCommunicationsTickLock);
    auto kept = mKeptAnswers.find(slot);
    if (kept != mKeptAnswers.end()) {
        kept->second->Dereference();
        mKeptAnswers.erase(kept);
    }
    mJoinAttempts.erase(slot);
    mInputsTakenUpTo.erase(slot);
}
uint32_t NESynchronousServer::GetMessageManagerCurrentMessageNumber() const
{
    return mMessageManager->GetCurrentMessageNumber();
}
void NESynchronousServer::SetMessageManagerCurrentMessageNumber(uint32_t number)
{
    mMessageManager->SetCurrentMessageNumber(number);
}
void NESynchronousServer::SetMessageManagerLowestCTs(uint32_t tick) { mMessageManager->SetLowestCTs(tick); }

long NESynchronousServer::SendBytesTo(uint8_t slot, unsigned char* bytes, uint32_t size)
{
    if (mServer == nullptr) return 4;
    return mProtocol->SendTo(mServer, slot, bytes, size);
}

// Sends to the active players one by one without tracking, past the message manager. A failed send
// does not stop the rest; the first error is returned. A message too big for a datagram reaches no
// one, and 8 means that memory ran out.
long NESynchronousServer::BroadcastMessage(NEMessage* message)
{
    if (mServer == nullptr) return 4;
    const uint32_t size = message->ExportSize();
    if (!NEFitsInDatagram(size)) return kneMalformed;
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
    if (!bytes) return 8;
    long first = 0;
    for (uint32_t player = 0; player < mMaxPlayers; ++player) {
        const auto index = static_cast<uint8_t>(player);
        if (!GetPlayerIsActive(index)) continue;
        const uint8_t slot = GetSendToSlotOfPlayer(index);
        if (slot == kneSlotAll || slot == kneSlotHost) continue;
        // Exported afresh for each: the transport may overwrite byte 0.
        message->ExportTo(bytes.get(), size);
        const long result = mProtocol->SendTo(mServer, slot, bytes.get(), size);
        if (result != 0 && first == 0) first = result;
    }
    return first;
}

long NESynchronousServer::SearchForGame(bool start) { return mProtocol->SearchForGame("Anything", "ZVService", start); }

long NESynchronousServer::GetClientAddress(uint32_t client, UWideString& address)
{
    return mServer != nullptr ? mProtocol->GetClientAddress(mServer, client, address) : 4;
}
void NESynchronousServer::ResetClientConnection(uint32_t client)
{
    if (mServer != nullptr) mProtocol->ResetClientConnection(mServer, client);
}
void NESynchronousServer::ResetXfer()
{
    if (mServer != nullptr) mProtocol->ResetXfer(mServer);
}
unsigned int NESynchronousServer::GetTheServerSocket()
{
    return mServer != nullptr ? mProtocol->GetTheServerSocket(mServer) : 0;
}

bool NESynchronousServer::GetIsPlayingBack() const
{
    return mRecordPlayback != nullptr && mRecordPlayback->GetMode() == knerpmPlaying;
}

uint32_t NESynchronousServer::GetPendingInputCount() const
{
    Guard guard(mIncomingPlayerInputsLock);
    return static_cast<uint32_t>(mPendingInputs.size());
}

// ---------------------------------------------------------------- ticks

void NESynchronousServer::SendCommunicationsTick(bool checksumDue, bool tune)
{
    // Builds and sends one tick, in an order that matters: leaving slots are removed first, then a
    // waiting send-to-all message goes out, then the physics count is decided (it depends on that
    // message), then the inputs are packed. The tick number goes up by one only when a tick has
    // been sent.
    if (!mGameWasPublished) return;
    Guard tickGuard(mSendCommunicationsTickLock);
    {
        std::vector<uint8_t> slots;
        {
            std::lock_guard<std::mutex> held(mSlotsToUnregisterLock);
            slots.swap(mSlotsToUnregister);
        }
        for (uint8_t slot : slots) {
            UnregisterSlot(slot);
            std::lock_guard<std::mutex> held(mPlayerSlotsLock);
            for (auto entry = mPlayerSlots.begin(); entry != mPlayerSlots.end();)
                entry = entry->second == slot ? mPlayerSlots.erase(entry) : std::next(entry);
        }
    }
    if (GetIsPlayingBack()) {
        // During playback the recorded ticks reach the clients through RecordPlaybackCallback, so
        // none is built here.
        mRecordPlayback->SetServerIsThrottling(GetPlaybackThrottleCount() >= 5);
        return;
    }
    // When TuneServer holds the tick back, an untracked sign of life goes out, since clients watch
    // for a silent host. The tick number stays as it is. An out-of-synch tick is not held back,
    // because the removal at the end of the method comes after it.
    if (!mIsOutOfSynch && tune && !TuneServer()) {
        NEMessageRef<> alive(new NEMServerIsAlive);
        alive->SetOriginatingSlot(kneSlotHost);
        SendMessageToAll(alive.Get(), false);
        return;
    }
    {
        Guard guard(mSendToAllLock);
        if (!mProcessingSendToAllAndWait && !mSendToAllQueue.empty()) {
            SendToAllEntry entry = mSendToAllQueue.front();
            mSendToAllQueue.pop_front();
            entry.mMessage->SetSendToAllAndWaitMessageID(mCurrentCommunicationsTick);
            // What the main thread needs for its wait is stored before the event is set. The lock
            // is held until the flag is set, and the main thread clears the flag under the same
            // lock, so it cannot clear it too early.
            mWaitingMessageType = entry.mMessage->GetType();
            mWaitResendInterval = entry.mResendInterval;
            mWaitResendLimit = entry.mResendLimit;
            mWaitingMessageNumber = SendMessageToAll(entry.mMessage, true);
            mMessageManager->SetForceTickWhenAnswered(true);
            mWaitForResponseEvent->Set();
            entry.mMessage->Dereference();
            mProcessingSendToAllAndWait = true;
        }
    }
    // How many physics ticks the machines are to run: 0 holds the simulation, 255 is sent while
    // the game is neither running nor paused, otherwise it is mPTsPerCT. With 2, a tick at physics
    // tick 100 moves the host's count to 102; a held tick then leaves it at 102.
    uint8_t toPerform = 0;
    const uint8_t state = mGameState;
    if (state == knessPaused) {
        toPerform = 0;
    } else if (state != knessRunning) {
        toPerform = 255;
    } else if (mIsOutOfSynch || mProcessingSendToAllAndWait || (GetIsMultiplayerSession() && GetHoldSimulation())) {
        toPerform = 0;
    } else {
        toPerform = mPTsPerCT;
        mCurrentPhysicsTick += toPerform;
    }
    const uint32_t now = NEGetTime();
    // While the game is not running, a connection check is queued at most every 3000 ms. It takes
    // the way of the host's own input, so the packing below can put it into this very tick.
    if (state != knessRunning && mConnectionCheckRunning && now - mLastConnectionCheckTime >= kConnectionCheckInterval) {
        mLastConnectionCheckTime = now;
        ProcessLocalUserInput(new NEMPlayerConnectionCheck(now), kneSlotAll);
    }
    const bool notPassing = mRecordPlayback->GetMode() != knerpmPass;
    // A tick that performs nothing carries no routine checksum request; an out-of-synch tick does
    // not depend on that. Outside a multiplayer session a checksum is asked for only when the
    // record/playback mode is not knerpmPass.
    const bool checksum =
        ((checksumDue && toPerform > 0) || mIsOutOfSynch) && (GetIsMultiplayerSession() || notPassing);
    NEMessageRef<NEMCommunicationsTick> tick(new NEMCommunicationsTick(
        mCurrentCommunicationsTick, toPerform, mPhysicsTicksPerSecond, checksum, mIsOutOfSynch));
    if (checksum) {
        Guard guard(mChecksumLock);
        mChecksumTicksAsked.push_back(mCurrentCommunicationsTick);
        while (mChecksumTicksAsked.size() > kneChecksumTicksKept) {
            mChecksums.erase(mChecksumTicksAsked.front());
            mChecksumTicksAsked.pop_front();
        }
    }
    if (!mProcessingSendToAllAndWait) {
        Guard guard(mIncomingPlayerInputsLock);
        while (!mPendingInputs.empty()) {
            NEMessage* input = mPendingInputs.front();
            // The loop stops at the first input that does not fit and keeps it at the front, so
            // inputs go out in the order they came. An input of 60 bytes on a tick of 400 counts
            // as 60 + 400 + 28 = 488 against kneDatagramLimit; the rest waits for a later tick.
            if (input->ExportSize() + tick->ExportSize() + kTickReserve >= kneDatagramLimit) break;
            mPendingInputs.pop_front();
            if (tick->AddPlayerInput(input) != 0) input->Dereference(); // not a type a tick may carry
        }
    }
    tick->SetOriginatingSlot(kneSlotHost);
    mRecordPlayback->Process(tick.Get(), true);
    mLastCTMessageID = SendMessageToAll(tick.Get(), true);
    ++mCurrentCommunicationsTick;
    tick.Reset();
    if (mIsOutOfSynch) {
        // The tick with the out-of-synch mark has gone out, so the players on the list can be
        // removed. The list is copied so that mChecksumLock is not held during the removals.
        BeforeBootPlayers();
        std::vector<uint8_t> list;
        {
            Guard guard(mChecksumLock);
            list = mOutOfSynchList;
        }
        // Each removal of a booted player lowers the number of human players
        // by one; lowering it again by the list's length would count every
        // such player twice.
        for (uint8_t slot : list) RemovePlayerFromGameInProgress(slot, true, true, false);
        Guard guard(mChecksumLock);
        mIsOutOfSynch = false;
        mOutOfSynchList.clear();
    }
}

// A null message resets the state: no tick is accepted as last received and no played tick is
// remembered. During playback a message goes to all slots untracked, and the number and rate of
// the latest tick are noted for RecordPlaybackEndCallback.
void NESynchronousServer::RecordPlaybackCallback(NEMessage* message, void* argument)
{
    auto* self = static_cast<NESynchronousServer*>(argument);
    if (self == nullptr) return;
    if (message == nullptr) {
        Guard guard(self->mSendCommunicationsTickLock);
        self->SetLastTickReceived(kneNoTickAccepted);
        self->mPlayedATick = false;
        return;
    }
    if (self->GetIsPlayingBack()) {
        self->mRecordPlayback->SetServerIsThrottling(self->GetPlaybackThrottleCount() >= 5);
        if (message->GetType() == knemtCommunicationsTick) {
            const auto& tick = static_cast<const NEMCommunicationsTick&>(*message);
            self->mPlayedATick = true;
            self->mLastPlayedTick = tick.GetCurrentCommunicationsTick();
            self->mLastPlayedRate = tick.GetPhysicsTicksPerSecond();
        }
        self->SendMessageToAll(message, false);
    }
}

void NESynchronousServer::RecordPlaybackEndCallback(long result, void* argument)
{
    auto* self = static_cast<NESynchronousServer*>(argument);
    if (self == nullptr) return;
    self->OnPlaybackEnded(result, self->mPlayedATick, self->mLastPlayedTick, self->mLastPlayedRate);
}

void NESynchronousServer::OnPlaybackEnded(long, bool, uint32_t, uint8_t) {}

// ---------------------------------------------------------------- intake

long NESynchronousServer::ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t forSpecificSlot)
{
    // The host's input goes straight into the queue and crosses no network, so the guaranteed and
    // the plain way are the same.
    return ProcessLocalUserInput(message, forSpecificSlot);
}

// Consumes the message's reference, and returns 0 also when the input is dropped. In a multiplayer
// session a paused game lets through just the messages that allow it.
long NESynchronousServer::ProcessLocalUserInput(NEMessage* message, uint8_t forSpecificSlot)
{
    if (message == nullptr) return 0;
    if (GetIsGamePaused() && GetIsMultiplayerSession() && !message->GetCanSendWhilePaused()) {
        message->Dereference();
        return 0;
    }
    if (!message->GetIsAvailableToSend()) {
        message->Dereference();
        return 0;
    }
    message->SetOriginatingSlot(kneSlotHost);
    message->SetForSpecificSlot(forSpecificSlot);
    // PrepareLocalInput may give the message another originating slot, which is why the slot is
    // read again: such a message is handled like one received from that slot.
    PrepareLocalInput(message);
    if (message->GetOriginatingSlot() == kneSlotHost) {
        ProcessLocalUserInput2(message);
    } else {
        ProcessPendingPlayerInputs2(message);
    }
    return 0;
}

void NESynchronousServer::ProcessLocalUserInput2(NEMessage* message)
{
    const uint8_t type = message->GetType();
    if (GetOnlyRestartMessagesAllowed() && type != 124 && type != 145) {
        message->Dereference();
        return;
    }
    if (mGameState == knessPaused && GetIsMultiplayerSession() && !message->GetIsAvailableToSend()) {
        message->Dereference();
        return;
    }
    message->SetOriginatingSlot(kneSlotHost);
    // On false the game has taken over the reference, so it is not released here.
    if (!AcceptPlayerInput(message)) return;
    if (mIncomingPlayerInputsLock == nullptr) {
        message->Dereference();
        return;
    }
    Guard guard(mIncomingPlayerInputsLock);
    mPendingInputs.push_back(message);
}

void NESynchronousServer::ProcessPendingPlayerInputs()
{
    if (mServer == nullptr) return;
    unsigned char buffer[kneReceiveBufferSize];
    uint32_t size = 0;
    uint32_t client = 0;
    NEAddress sender{};
    if (mProtocol->ReceiveFrom(mServer, sizeof buffer, buffer, size, client, sender) != 0) return;
    // One datagram per wake: come back for the next while any may wait.
    mInputAvailableEvent->Set();
    // A datagram that filled the whole buffer may have been cut.
    if (size == 0 || size >= sizeof buffer) return;
    if (client == kneOnlineServiceClient || IsOnlineServicePacket(buffer, size)) {
        if (client == kneOnlineServiceClient) ProcessOnlineServicePacket(buffer, size, sender);
        return;
    }
    // The transport never gives a client the host's slot or "all".
    if (client >= kneSlotHost) return;
    NEMessage* message = NEMessage::ConvertMemoryToMessage(buffer, size);
    if (message == nullptr) return;
    message->SetOriginatingSlot(static_cast<uint8_t>(client));
    // Whatever a machine sends shows it is there.
    mMessageManager->NoteHeard(static_cast<uint8_t>(client));
    ProcessPendingPlayerInputs2(message);
}

// Lists the messages that are the host's alone to send. ProcessPendingPlayerInputs2 drops these
// when they come from a slot other than the host's, so a client cannot, for example, pass off its
// own knemtPauseGame as the host's.
bool NESynchronousServer::IsHostOnlyType(uint8_t type)
{
    switch (type) {
    case knemtAddPlayerResponse:
    case knemtClientConnectionRequestResponse:
    case knemtClientDisconnectionNotificationResponse:
    case knemtCommunicationsTick:
    case knemtPhysicsTick:
    case knemtPlayerConnectionCheck:
    case knemtRemovePlayer:
    case knemtUnused:
    case knemtStartGame:
    case knemtStopGame:
    case knemtWorldDatabaseChecksum:
    case knemtPauseGame:
    case knemtUnPauseGame:
    case knemtClientReconnectionRequestResponse:
    case knemtServerIsAlive:
    case knemtXferMessage: return true;
    default: return false;
    }
}

// Counts join and reconnection requests per slot in windows of 1000 ms that start at the first
// request. Requests beyond kneJoinAttemptsPerSecond are refused until the window has passed; a
// refused request does not lengthen it. Both callers hold mSendCommunicationsTickLock, which
// guards the map.
bool NESynchronousServer::AllowJoinAttempt(uint8_t slot)
{
    const uint32_t now = NEGetTime();
    auto& [start, count] = mJoinAttempts[slot];
    if (count == 0 || now - start >= 1000) {
        start = now;
        count = 0;
    }
    if (count >= kneJoinAttemptsPerSecond) return false;
    ++count;
    return true;
}

void NESynchronousServer::ProcessPendingPlayerInputs2(NEMessage* message)
{
    ES_VERIFY(message != NULL);
    // Takes over the caller's reference and drops it on return unless Release has passed it on.
    NEMessageRef<> held(message);
    const uint8_t from = message->GetOriginatingSlot();
    const uint8_t type = message->GetType();
    if (from != kneSlotHost && IsHostOnlyType(type)) return;
    switch (type) {
    case knemtAddPlayerResponse:
    case knemtStartGameResponse:
    case knemtStopGameResponse: return;
    case knemtClientConnectionRequest: {
        if (!mGameWasPublished) return;
        Guard guard(mSendCommunicationsTickLock);
        if (mGameState != knessOpen || from == kneSlotHost) return;
        if (!AllowJoinAttempt(from)) return;
        // The first request registers the slot and goes to the game. A client that repeats it,
        // because the answer was lost or is late, gets the kept answer again and is not joined a
        // second time.
        if (!mMessageManager->IsRegistered(from)) {
            if (RegisterSlot(from) != 0) {
                // No room: the transport forgets the sender.
                ResetClientConnection(from);
                return;
            }
            ProcessReceivedMessage(message);
        } else if (NEMessage* kept = GetKeptAnswer(from)) {
            SendMessageTo(kept, from, false);
        }
        return;
    }
    // This type hands its reference to ProcessReceivedMessage. For the other types passed to it in
    // this method, held keeps the reference and drops it on return.
    case knemtClientDisconnectionNotification: ProcessReceivedMessage(held.Release()); return;
    case knemtCommunicationsTickResponse:
        ProcessCommunicationsTickResponse(static_cast<NEMCommunicationsTickResponse*>(message));
        return;
    case knemtPlayerConnectionCheckResponse: ProcessReceivedMessage(message); return;
    case knemtWorldDatabaseChecksumResponse:
        LogChecksumResponse(static_cast<NEMWorldDatabaseChecksumResponse*>(message));
        return;
    case knemtPauseGameResponse:
    case knemtUnPauseGameResponse:
    case knemtXferMessageResponse: LogResponse(message); return;
    case knemtClientReconnectionRequest: ProcessReconnectionRequest(message); return;
    default:
        if (!mGameWasPublished) return;
        if (AcceptPlayerInput(message)) {
            Guard guard(mIncomingPlayerInputsLock);
            mPendingInputs.push_back(held.Release());
        } else {
            held.Release(); // the game took the message over
        }
        return;
    }
}

void NESynchronousServer::ProcessCommunicationsTickResponse(NEMCommunicationsTickResponse* response)
{
    const uint8_t from = response->GetOriginatingSlot();
    // Whatever the bytes said, every input in the response is the sender's.
    response->SetInputOriginatingSlots(from);
    // A client repeats its answer to a tick whenever the tick comes again,
    // and a late copy may follow a resent one: the inputs of a tick's
    // answer are taken once.
    const uint32_t answered = response->GetServersCommunicationTick();
    // With 40 noted for a slot, a second answer to tick 40 has its inputs skipped while one to
    // tick 41 is taken. An answer without inputs does not move the mark, and the host's own
    // answers are not checked.
    bool fresh = true;
    if (from != kneSlotHost && response->GetNumberOfPlayerInputs() > 0) {
        Guard guard(mSendCommunicationsTickLock);
        auto taken = mInputsTakenUpTo.find(from);
        fresh = taken == mInputsTakenUpTo.end() || answered > taken->second;
        if (fresh) mInputsTakenUpTo[from] = answered;
    }
    for (uint32_t i = 0; fresh && i < response->GetNumberOfPlayerInputs(); ++i) {
        NEMessage* input = nullptr;
        if (response->GetPlayerInput(i, input) != 0 || input == nullptr) continue;
        input->Reference();
        if (from == kneSlotHost) {
            ProcessLocalUserInput2(input);
        } else {
            // Goes through the full dispatch, so an input inside a response meets the same filter
            // for host-only types as a message sent on its own.
            ProcessPendingPlayerInputs2(input);
        }
    }
    {
        Guard guard(mSendCommunicationsTickLock);
        mMessageManager->LogTickStatistics(from, response->GetLastCommunicationsTickProcessed(),
                                           response->GetAveragePhysicsTickTime());
    }
    LogResponse(response);
}

void NESynchronousServer::ProcessReconnectionRequest(NEMessage* message)
{
    if (!mGameWasPublished) return;
    auto* request = static_cast<NEMClientReconnectionRequest*>(message);
    const uint8_t from = message->GetOriginatingSlot();
    Guard guard(mSendCommunicationsTickLock);
    if (from == kneSlotHost) return;
    if (mReconnectedCount >= mReconnectsExpected || mGameState != knessOpen) return;
    if (!AllowJoinAttempt(from)) return;
    if (mMessageManager->IsRegistered(from)) {
        if (NEMessage* kept = GetKeptAnswer(from)) SendMessageTo(kept, from, false);
        return;
    }
    if (!AcceptReconnection(*request)) {
        // Refused by the game: the machine is told (error 1, no slot), so
        // that it stops trying, and it keeps no slot here.
        if (RegisterSlot(from) == 0) {
            NEMessageRef<> refusal(new NEMClientReconnectionRequestResponse(1, kneSlotAll, GetCurrentCommunicationsTick()));
            refusal->SetOriginatingSlot(kneSlotHost);
            SendMessageTo(refusal.Get(), from, false);
            UnregisterSlot(from);
        }
        return;
    }
    if (RegisterSlot(from) != 0) {
        ResetClientConnection(from);
        return;
    }
    // Keeps the lowest tick among the accepted machines: once it stands at 500, a request with 480
    // lowers it to 480 and one with 490 leaves it.
    if (request->GetCurrentCT() < mLowestReconnectionTick) {
        mLowestReconnectionTick = request->GetCurrentCT();
        mRestartCT = request->GetCurrentCT();
    }
    NEMessageRef<> answer(new NEMClientReconnectionRequestResponse(0, from, GetReconnectionStartTick(*request)));
    answer->SetOriginatingSlot(kneSlotHost);
    SendMessageTo(answer.Get(), from, true);
    SetKeptAnswer(from, answer.Get());
    ProcessReceivedMessage(message);
    // The host is a human player besides the reconnected ones: with 3 expected, the third sets 4.
    // The event then ends the wait in RunMain.
    const uint32_t count = ++mReconnectedCount;
    if (count == mReconnectsExpected) {
        SetNumHumanPlayers(static_cast<uint8_t>(count + 1));
        mResumeMigratedGame->Set();
    }
}
