/*
 * Runs the client's end of a session on two threads. The receive thread turns datagrams into
 * messages and queues them; the main thread takes the queue in batches and sends it through the
 * lag simulator and the recorder to ProcessMessage, which answers the host and hands the game its
 * part. Outgoing inputs pass the checks in ProcessUserInputMessage, then either go out through the
 * simulator at once or wait in a queue until a tick response carries them. An event works as a
 * gate between the threads, so a new batch is read after the previous one is dealt with. The
 * connection handles are shared under mConnectionLock, and a connection request is sent and
 * repeated by the main thread, so StartThreads has to run for it to leave.
 */
#include "corvane/network/NESynchronousClient.h"

#include <memory>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NECommsInternal.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEEngineTime.h"
#include "corvane/network/NEFileTransfer.h"
#include "corvane/network/NELagLossSimulator.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/thread/TSThread.h"

using necomms::DestroyEvent;
using necomms::DestroyLock;
using necomms::Guard;
using necomms::IsOnlineServicePacket;
using necomms::kTimeCritical;
using necomms::SetUpFloatingPoint;

namespace {
constexpr uint32_t kThrottleWindow = 1000;
// Counted messages let through after the one that opened the window. The opener itself is not
// counted, so at most eleven messages pass the throttle per window.
constexpr uint32_t kThrottleLimit = 10;
// How long the main thread waits before it repeats a pending connection request. The wait starts
// afresh after any of its events, so a busy thread repeats later than this.
constexpr uint32_t kConnectRepeat = 1000;
// Stands in for the transfer ID in a failure report made where no ID is at hand, such as a chunk
// that arrives with no file open.
constexpr uint32_t kMissingTransfer = 0xFFFF;
} // namespace

NESynchronousClient::NESynchronousClient() : NESynchronousCommunications(0)
{
    ES_VERIFY(NEProtocol::GetCount() > 0);
    const long theResult = NEProtocol::GetProtocol(0, mProtocol);
    ES_VERIFY(theResult == keseOK);
    NE_CREATE_EVENT(mIncomingMessageAvailableEvent);
    NE_CREATE_EVENT(mMainThreadExitEvent);
    NE_CREATE_EVENT(mMainThreadStartedEvent);
    NE_CREATE_EVENT(mMainThreadFinishedEvent);
    NE_CREATE_EVENT(mMainThreadStartConnectEvent);
    NE_CREATE_EVENT(mMainThreadEndConnectEvent);
    NE_CREATE_EVENT(mIncomingPacketAvailableEvent);
    NE_CREATE_EVENT(mXferIncomingAvailableEvent);
    NE_CREATE_EVENT(mReceiveThreadCanGoEvent);
    NE_CREATE_EVENT(mReceiveThreadExitEvent);
    NE_CREATE_EVENT(mReceiveThreadStartedEvent);
    NE_CREATE_EVENT(mReceiveThreadFinishedEvent);
    NE_CREATE_EVENT(mCloseXferFileEvent);
    NE_CREATE_EVENT(mDisableMigrationEvent);
    NE_CREATE_EVENT(mEnableMigrationEvent);
    NE_CREATE_LOCK(mIncomingMessagesLock);
    NE_CREATE_LOCK(mOutgoingMessagesLock);
    NE_CREATE_LOCK(mConnectionLock);
    // Both directions run through the simulator: what it lets through comes back in one of these
    // two static callbacks, with this object as the argument.
    mLagLossSimulator = new NELagLossSimulator(&NESynchronousClient::LagReceiveLossCallback,
                                               &NESynchronousClient::LagSendLossCallback, this);
    ES_VERIFY(this->mLagLossSimulator != NULL);
    mLagLossSimulator->DisableLag(false);
    mLagLossSimulator->DisableReceiveLoss();
    mLagLossSimulator->DisableSendLoss();
    mRecordPlayback = new NERecordPlayback(&NESynchronousClient::RecordPlaybackCallback, this);
    ES_VERIFY(this->mRecordPlayback != NULL);
    // The gate starts open. RunReceive waits on it before its first read, and after that it is set
    // again by the main thread's drain or by a read that queued nothing.
    mReceiveThreadCanGoEvent->Set();
}

NESynchronousClient::~NESynchronousClient()
{
    if (mLastTickResponse != nullptr) mLastTickResponse->Dereference();
    mLastTickResponse = nullptr;
    SearchForGame(false);
    // The threads have to be gone before the recorder, simulator, connections and events they use
    // are destroyed. The locks go last because ClearIncomingMessages below still takes one.
    if (mMainThread != nullptr || mReceiveThread != nullptr) StopThreads();
    delete mRecordPlayback;
    mRecordPlayback = nullptr;
    delete mLagLossSimulator;
    mLagLossSimulator = nullptr;
    if (mPendingConnectionMessage != nullptr) mPendingConnectionMessage->Dereference();
    mPendingConnectionMessage = nullptr;
    ClearIncomingMessages();
    for (NEMessage* message : mGuaranteedInputs) message->Dereference();
    mGuaranteedInputs.clear();
    CloseXferFile(true);
    if (mTransferConnection != nullptr) mProtocol->Close(mTransferConnection);
    if (mGameConnection != nullptr) mProtocol->Close(mGameConnection);
    for (TSEvent** event :
         {&mIncomingMessageAvailableEvent, &mMainThreadExitEvent, &mMainThreadStartedEvent, &mMainThreadFinishedEvent,
          &mMainThreadStartConnectEvent, &mMainThreadEndConnectEvent, &mIncomingPacketAvailableEvent,
          &mXferIncomingAvailableEvent, &mReceiveThreadCanGoEvent, &mReceiveThreadExitEvent,
          &mReceiveThreadStartedEvent, &mReceiveThreadFinishedEvent, &mCloseXferFileEvent, &mDisableMigrationEvent,
          &mEnableMigrationEvent}) {
        DestroyEvent(*event);
    }
    DestroyLock(mIncomingMessagesLock);
    DestroyLock(mOutgoingMessagesLock);
    DestroyLock(mConnectionLock);
}

// ---------------------------------------------------------------- connection

long NESynchronousClient::Connect(const NEAddress& address, const UWideString& serviceName,
                                  const UWideString& gameName)
{
    Guard guard(mConnectionLock);
    // One game connection at a time: a second call leaves the existing one untouched and connects
    // nothing.
    if (mGameConnection != nullptr) return keseAlready;
    NEConnection* connection = nullptr;
    // The event passed here is the one that wakes RunReceive when datagrams arrive.
    const long result = mProtocol->Connect(address, serviceName, gameName, kneModeDatagram,
                                           mIncomingPacketAvailableEvent, connection, GetConnectParameter());
    mGameConnection = connection;
    return result;
}

// Opens the stream connection for file transfers beside the game connection. Without a game
// connection, or with a transfer connection already open, it does nothing. ProcessMessage calls it
// once the host has assigned a valid slot.
long NESynchronousClient::ConnectForXfer()
{
    Guard guard(mConnectionLock);
    if (mGameConnection != nullptr && mTransferConnection == nullptr) {
        mProtocol->ConnectForXfer(mGameConnection, kneModeStream, mXferIncomingAvailableEvent, mTransferConnection);
    }
    return 4;
}

long NESynchronousClient::Disconnect()
{
    long result = keseAlready;
    {
        // This scope ends before DisconnectFromXfer, which takes the same lock, so the two calls
        // do not nest it. The result is that of closing the game connection, or keseAlready when
        // there was none.
        Guard guard(mConnectionLock);
        if (mGameConnection != nullptr) {
            result = mProtocol->Close(mGameConnection);
            mGameConnection = nullptr;
        }
    }
    DisconnectFromXfer();
    return result;
}

long NESynchronousClient::DisconnectFromXfer()
{
    long result = keseAlready;
    Guard guard(mConnectionLock);
    if (mTransferConnection != nullptr) {
        result = mProtocol->Close(mTransferConnection);
        mTransferConnection = nullptr;
    }
    // Set even when no transfer connection was open. The main thread answers it with a
    // knexmConnectionClosed message, so an unfinished file is closed there and not on the caller's
    // thread.
    mCloseXferFileEvent->Set();
    return result;
}

long NESynchronousClient::SearchForGame(bool start) { return mProtocol->SearchForGame("Anything", "ZVService", start); }
uint32_t NESynchronousClient::GetDetectedGameCount() { return mProtocol->GetDetectedGameCount(); }
long NESynchronousClient::GetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName,
                                          UWideString& gameName)
{
    return mProtocol->GetDetectedGame(index, address, serviceName, gameName);
}

unsigned int NESynchronousClient::GetTheClientSocket()
{
    Guard guard(mConnectionLock);
    return mGameConnection != nullptr ? mProtocol->GetTheClientSocket(mGameConnection) : 0;
}
void NESynchronousClient::SetEstablishedClientAddress(const NEAddress& address)
{
    Guard guard(mConnectionLock);
    if (mGameConnection != nullptr) mProtocol->SetEstablishedClientAddress(mGameConnection, address);
}
long NESynchronousClient::XferReceive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size)
{
    return mProtocol->XferReceive(bufferSize, buffer, size);
}

// Starts a connection attempt, replacing one still pending. It takes a reference of its own, so
// the caller keeps theirs; the main thread does the sending and the repeats.
void NESynchronousClient::SendStartConnectMessage(NEMessage* message, bool showWait)
{
    if (showWait) ConnectionStatusChanged(knecsWaiting);
    message->Reference();
    NEMessage* previous = mPendingConnectionMessage;
    mPendingConnectionMessage = message;
    if (previous != nullptr) previous->Dereference();
    // Cleared before the event is set, because ProcessMessage discards connection answers, apart
    // from a few errors, while this is true.
    mConnectionEnded = false;
    mMainThreadStartConnectEvent->Set();
}

// Ends the repeats. The flag takes effect at once, so further answers to repeated requests are not
// taken for a new connection; the pending message is released later by the main thread.
void NESynchronousClient::SendEndConnectMessage()
{
    mConnectionEnded = true;
    mMainThreadEndConnectEvent->Set();
}

// Stops both threads and waits for them, so it must not be called from either one. The receive
// thread goes first: it may be waiting at the gate that the main thread opens, and would stay
// there if the main thread were already gone.
void NESynchronousClient::SendExitMessage()
{
    if (mReceiveThread != nullptr) {
        mReceiveThreadExitEvent->Set();
        mReceiveThreadFinishedEvent->Wait(kneWaitForever);
        TSScheduler::DestroyThread(mReceiveThread);
        mReceiveThread = nullptr;
    }
    if (mMainThread != nullptr) {
        mMainThreadExitEvent->Set();
        mMainThreadFinishedEvent->Wait(kneWaitForever);
        TSScheduler::DestroyThread(mMainThread);
        mMainThread = nullptr;
    }
}

void NESynchronousClient::StartThreads()
{
    if (mMainThread != nullptr) return;
    if (TSScheduler::CreateThread(this->mMainThread, NESynchronousClient::Main, this) != keseOK) {
        ESVerify(__FILE__, __LINE__, "TSScheduler::CreateThread(this->mMainThread, NESynchronousClient::Main, this) == keseOK");
    }
    if (TSScheduler::CreateThread(this->mReceiveThread, NESynchronousClient::Receive, this) != keseOK) {
        ESVerify(__FILE__, __LINE__,
                 "TSScheduler::CreateThread(this->mReceiveThread, NESynchronousClient::Receive, this) == keseOK");
    }
    mMainThread->SetPriority(kTimeCritical);
    mReceiveThread->SetPriority(kTimeCritical);
    // Returning after both signals means a caller can rely on both loops having begun.
    mMainThreadStartedEvent->Wait(kneWaitForever);
    mReceiveThreadStartedEvent->Wait(kneWaitForever);
    mMainThread->SetName("CommMain");
    mReceiveThread->SetName("CommRecv");
}

void NESynchronousClient::StopThreads() { SendExitMessage(); }

void NESynchronousClient::ClearIncomingMessages()
{
    if (mIncomingMessagesLock == nullptr) return;
    Guard guard(mIncomingMessagesLock);
    for (NEMessage* message : mIncomingMessages) message->Dereference();
    mIncomingMessages.clear();
}

// These two just signal RunReceive. Between them silence from the host is not counted, so neither
// HostSilent nor HostLost is called; a start-game message enables it again.
void NESynchronousClient::DisableMigration() { mDisableMigrationEvent->Set(); }
void NESynchronousClient::EnableMigration() { mEnableMigrationEvent->Set(); }

uint32_t NESynchronousClient::GetGuaranteedQueueLength() const
{
    Guard guard(mOutgoingMessagesLock);
    return static_cast<uint32_t>(mGuaranteedInputs.size());
}

bool NESynchronousClient::IsPlayingBack() const
{
    return mRecordPlayback != nullptr && mRecordPlayback->GetMode() == knerpmPlaying;
}

// ---------------------------------------------------------------- threads

uint32_t NESynchronousClient::Main(void* argument) { return static_cast<NESynchronousClient*>(argument)->RunMain(); }
uint32_t NESynchronousClient::Receive(void* argument)
{
    return static_cast<NESynchronousClient*>(argument)->RunReceive();
}

uint32_t NESynchronousClient::RunMain()
{
    mMainThreadStartedEvent->Set();
    SetUpFloatingPoint();
    TSEvent* const events[] = {mIncomingMessageAvailableEvent, mMainThreadExitEvent, mMainThreadStartConnectEvent,
                               mMainThreadEndConnectEvent, mCloseXferFileEvent};
    uint32_t timeout = kneWaitForever;
    for (;;) {
        SetUpFloatingPoint();
        unsigned long index = 0;
        const long result = NEWaitForAny(events, 5, timeout, index);
        if (result == kneWaitTimedOut) {
            if (timeout == kneWaitForever) continue;
            // A timeout with a finite wait means the request went unanswered. With a limit of 20,
            // the request is handed over once at the start and again on timeouts 1 to 19; timeout
            // 20 gives up, which makes 20 attempts in all.
            ++mConnectionTries;
            if (mConnectionTries >= mMaxConnectionTries) {
                mMaxConnectionTries = 20;
                mConnectionTries = 0;
                if (mPendingConnectionMessage != nullptr) mPendingConnectionMessage->Dereference();
                mPendingConnectionMessage = nullptr;
                timeout = kneWaitForever;
                ConnectionStatusChanged(knecsGaveUp);
            } else if (mPendingConnectionMessage != nullptr) {
                // ProcessLocalUserInput uses up a reference, so one is added for it and the
                // pending message survives for the next repeat.
                mPendingConnectionMessage->Reference();
                ProcessLocalUserInput(mPendingConnectionMessage, kneSlotAll);
                ConnectionStatusChanged(knecsRetrying);
            }
            continue;
        }
        if (result != keseOK) continue;
        // Cleared before the work, not after, so that a signal raised while it is being handled
        // brings another pass instead of being lost.
        events[index]->Clear();
        if (index == 0) {
            std::deque<NEMessage*> taken;
            {
                // Swapping the whole queue out keeps the lock for a moment only; the messages are
                // then processed without it, and ClearIncomingMessages on another thread does not
                // have to wait for them.
                Guard guard(mIncomingMessagesLock);
                taken.swap(mIncomingMessages);
            }
            for (NEMessage* message : taken) {
                // Checked per message, since handling one of them may end the connection; what is
                // left of the batch is then released unhandled.
                if (mGameConnection != nullptr) {
                    mLagLossSimulator->Process(message);
                } else {
                    message->Dereference();
                }
            }
            // Opens the gate for the next read. Until then datagrams wait in the protocol, so a
            // slow main thread does not let the queue grow batch upon batch.
            mReceiveThreadCanGoEvent->Set();
        } else if (index == 1) {
            break;
        } else if (index == 2) {
            if (mPendingConnectionMessage != nullptr) {
                mConnectionTries = 0;
                mPendingConnectionMessage->Reference();
                ProcessLocalUserInput(mPendingConnectionMessage, kneSlotAll);
                timeout = kConnectRepeat;
            }
        } else if (index == 3) {
            ConnectionStatusChanged(knecsAnswered);
            if (mPendingConnectionMessage != nullptr) mPendingConnectionMessage->Dereference();
            mPendingConnectionMessage = nullptr;
            mConnectionTries = 0;
            timeout = kneWaitForever;
        } else if (index == 4) {
            // Made locally and given straight to ProcessMessage, so it passes neither the
            // simulator nor the recorder.
            NEMessage* closing = new NEMXferMessage(knexmConnectionClosed, nullptr, 0);
            ProcessMessage(closing);
        }
    }
    mMainThreadFinishedEvent->Set();
    return 0;
}

// Reads datagrams into the queue and watches for a silent host. Silence is added up in whole
// periods: if kneHostLostAfter were three periods, the first two silent ones would call HostSilent
// with two periods and then one left, and the third would try HostLost. A queued message sets the
// sum back to zero.
uint32_t NESynchronousClient::RunReceive()
{
    mReceiveThreadStartedEvent->Set();
    SetUpFloatingPoint();
    TSEvent* const events[] = {mIncomingPacketAvailableEvent, mReceiveThreadExitEvent, mDisableMigrationEvent,
                               mEnableMigrationEvent};
    uint32_t timeout = kneHostSilencePeriod;
    uint32_t silence = 0;
    uint32_t lastReceipt = NEGetTime();
    bool held = false;
    bool leave = false;
    while (!leave) {
        SetUpFloatingPoint();
        unsigned long index = 0;
        const long result = NEWaitForAny(events, 4, timeout, index);
        bool silent = false;
        if (result == kneWaitTimedOut) {
            silent = true;
        } else if (result != keseOK) {
            timeout = kneHostSilencePeriod;
            silence = 0;
        } else {
            events[index]->Clear();
            switch (index) {
            case 0: {
                // Waits until the previous batch has been handled, then shuts the gate behind it.
                // Every way out of this case has to lead to the gate being set again, or the next
                // packet would block this thread for good.
                mReceiveThreadCanGoEvent->Wait(kneWaitForever);
                mReceiveThreadCanGoEvent->Clear();
                uint32_t queued = 0;
                // Held for the whole read, so Disconnect cannot close the connection while a
                // receive is using it.
                Guard connectionGuard(mConnectionLock);
                if (mGameConnection != nullptr) {
                    unsigned char buffer[kneReceiveBufferSize];
                    uint32_t size = 0;
                    NEAddress sender{};
                    while (mProtocol->Receive(mGameConnection, sizeof buffer, buffer, size, sender) == 0) {
                        // A datagram that filled the whole buffer may have been cut.
                        if (size == 0 || size >= sizeof buffer) continue;
                        // Service packets are handled here, on the receive thread, and do not
                        // raise `queued`. Like datagrams that yield no message, they therefore do
                        // not count as a sign of life from the host.
                        if (IsOnlineServicePacket(buffer, size)) {
                            ProcessOnlineServicePacket(buffer, size, sender);
                            continue;
                        }
                        NEMessage* message = NEMessage::ConvertMemoryToMessage(buffer, size);
                        if (message == nullptr) continue;
                        // Taken inside mConnectionLock; code that needs both locks must keep this
                        // order, or the threads could block each other.
                        Guard guard(mIncomingMessagesLock);
                        mIncomingMessages.push_back(message);
                        ++queued;
                    }
                }
                const uint32_t now = NEGetTime();
                if (queued > 0) {
                    mIncomingMessageAvailableEvent->Set();
                    timeout = kneHostSilencePeriod;
                    lastReceipt = now;
                    silence = 0;
                } else {
                    // A wake-up that brought no message must not restart the silence period, so
                    // the next wait covers just the rest. With a period of 5000 and the last
                    // message 1200 ago, it would be 3800.
                    const uint32_t elapsed = now - lastReceipt;
                    if (elapsed < kneHostSilencePeriod) {
                        timeout = kneHostSilencePeriod - elapsed;
                    } else {
                        silent = true;
                    }
                    // The main thread is not woken when nothing was queued, so the gate has to be
                    // opened here.
                    mReceiveThreadCanGoEvent->Set();
                }
                break;
            }
            case 1:
                timeout = kneHostSilencePeriod;
                silence = 0;
                leave = true;
                break;
            case 2: held = true; break;
            case 3: held = false; break;
            default: break;
            }
        }
        // While migration is held the sum stands still but is not reset, so counting resumes from
        // where it was unless a message has come in between.
        if (silent && !held && !leave) {
            silence += kneHostSilencePeriod;
            if (silence >= kneHostLostAfter) {
                // The host counts as lost only with a connection open, at least one tick accepted
                // and no suppression. Otherwise the sum just starts again from zero.
                if (mGameConnection != nullptr && mCurrentCommunicationsTick != 0 && !GetSuppressHostLost()) {
                    // Messages of the lost host still in the queue must not be processed after
                    // HostLost has run.
                    ClearIncomingMessages();
                    HostLost();
                }
                silence = 0;
            } else {
                HostSilent(kneHostLostAfter - silence);
            }
            timeout = kneHostSilencePeriod;
            // Starts a new period from here; otherwise the next wake-up without a message would
            // find the old period expired and count it a second time.
            lastReceipt = NEGetTime();
        }
    }
    mReceiveThreadFinishedEvent->Set();
    return 0;
}

// ---------------------------------------------------------------- sending

long NESynchronousClient::ProcessLocalUserInput(NEMessage* message, uint8_t forSpecificSlot)
{
    return ProcessUserInputMessage(message, forSpecificSlot, false);
}

long NESynchronousClient::ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t forSpecificSlot)
{
    return ProcessUserInputMessage(message, forSpecificSlot, true);
}

// Takes over the caller's reference on every path, including those that drop the message. The
// answer 0 covers dropped and queued messages too, so it does not show that anything was sent.
long NESynchronousClient::ProcessUserInputMessage(NEMessage* message, uint8_t forSpecificSlot, bool guaranteed)
{
    if (message == nullptr) return 0;
    NEMessageRef<> held(message);
    const uint32_t now = NEGetTime();
    // The unsigned difference stays right when the clock wraps round. A difference of exactly
    // kThrottleWindow still belongs to the old window.
    if (now - mThrottleWindowStart > kThrottleWindow) {
        mThrottleWindowStart = now;
        mThrottleCount = 0;
    } else {
        if (mThrottleCount >= kThrottleLimit || !message->GetCountsTowardsPlayerInputThrottle()) return 0;
        ++mThrottleCount;
    }
    message->SetForSpecificSlot(forSpecificSlot);
    const uint8_t type = message->GetType();
    if (GetOnlyReconnectionAllowed() && type != knemtClientReconnectionRequest) return 0;
    // During a pause in a multiplayer session, messages are held back unless they say they may go.
    // The three types named here pass anyway, as they ask for a pause or concern the connection
    // itself.
    if (GetIsGamePaused() && GetIsMultiplayerSession() && !message->GetCanSendWhilePaused() &&
        type != knemtClientRequestPause && type != knemtClientReconnectionRequest &&
        type != knemtClientDisconnectionNotification) {
        return 0;
    }
    if (!message->GetIsAvailableToSend()) return 0;
    message->SetOriginatingSlot(mMySendToSlot);
    PrepareOutgoingInput(message);
    // The queue takes over the reference. ProcessCommunicationsTickMessage moves these inputs into
    // its responses, where they are sent again if the host repeats the tick.
    if (guaranteed) {
        Guard guard(mOutgoingMessagesLock);
        mGuaranteedInputs.push_back(held.Release());
        return 0;
    }
    return SendAMessage(held.Release());
}

long NESynchronousClient::SendAMessage(NEMessage* message)
{
    if (message == nullptr) return 0;
    return mLagLossSimulator->Send(message);
}

// The last step of sending: exports the message and gives it to the protocol. The reference is
// released on return whether or not it was sent.
long NESynchronousClient::LagSendLossCallback(NEMessage* message, void* argument)
{
    ES_VERIFY(argument != NULL);
    auto* self = static_cast<NESynchronousClient*>(argument);
    NEMessageRef<> held(message);
    // Played-back messages produce answers just as live ones do; they stop here and do not reach a
    // host.
    if (self->IsPlayingBack()) return 0;
    const uint32_t size = message->ExportSize();
    // The host drops what does not fit one datagram; it never leaves here.
    if (!NEFitsInDatagram(size)) return kneMalformed;
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
    if (!bytes) return 8;
    const uint32_t written = message->ExportTo(bytes.get(), size);
    ES_VERIFY(written == size && size > 0);
    // The export is done by now, so the lock covers just the check and the send, and the receive
    // thread is held up as little as possible.
    Guard guard(self->mConnectionLock);
    if (self->mGameConnection == nullptr) return 0;
    return self->mProtocol->Send(self->mGameConnection, bytes.get(), size);
}

void NESynchronousClient::LagReceiveLossCallback(NEMessage* message, void* argument)
{
    ES_VERIFY(argument != NULL);
    auto* self = static_cast<NESynchronousClient*>(argument);
    // The record and playback callback takes over the reference.
    self->mRecordPlayback->Process(message, true);
}

void NESynchronousClient::RecordPlaybackCallback(NEMessage* message, void* argument)
{
    auto* self = static_cast<NESynchronousClient*>(argument);
    if (message == nullptr || self == nullptr) return;
    uint32_t id = 0;
    if (message->GetSendToAllAndWaitMessageID(id)) {
        // The first stamp is new whatever its value (a game may pause at tick 0).
        if (self->mHandledSendToAllAndWait && id <= self->mLastSendToAllAndWaitID) {
            // A repeat: the host did not get our answer, so answer again,
            // but act on it only once.
            const uint8_t type = message->GetType();
            NEMessage* answer = nullptr;
            if (type == knemtPauseGame) answer = new NEMPauseGameResponse(static_cast<NEMPauseGame*>(message)->GetUniqueID());
            if (type == knemtUnPauseGame) {
                answer = new NEMUnPauseGameResponse(static_cast<NEMUnPauseGame*>(message)->GetUniqueID());
            }
            if (answer != nullptr) {
                answer->SetOriginatingSlot(self->mMySendToSlot);
                self->SendAMessage(answer);
            }
            message->Dereference();
            return;
        }
        self->mLastSendToAllAndWaitID = id;
        self->mHandledSendToAllAndWait = true;
    }
    self->ProcessMessage(message);
}

// ---------------------------------------------------------------- receiving

void NESynchronousClient::ProcessMessage(NEMessage* message)
{
    // Answers made in these cases go directly to SendAMessage, so the throttle and the pause check
    // of ProcessUserInputMessage cannot hold them back.
    switch (message->GetType()) {
    case knemtClientConnectionRequestResponse: {
        NEMessageRef<NEMClientConnectionRequestResponse> response(
            static_cast<NEMClientConnectionRequestResponse*>(message));
        const long error = response->GetError();
        // A repeated request can draw several answers. Once the attempt has ended, errors 5, 7 and
        // 10 are still passed on and the rest are dropped.
        if (mConnectionEnded) {
            if (error == 5 || error == 7 || error == 10) ProcessReceivedMessage(response.Get());
            return;
        }
        // Stamps from an earlier connection must not make the first transfer messages of this one
        // look like repeats.
        mLastXferTimeStamp = 0;
        // A slot outside the client range leaves the old slot in place and opens no transfer
        // connection.
        if (response->GetSendToSlot() != kneSlotAll && response->GetSendToSlot() < kneSlotHost) {
            mMySendToSlot = response->GetSendToSlot();
            ConnectForXfer();
        }
        // Ticks are refused while the answer is being processed, and stay refused if the error is
        // not 1. Otherwise the last tick becomes the one before the host's: with a current tick of
        // 500 it is 499, so 500 is the next one accepted as new.
        SetLastTickReceived(kneNoTickAccepted);
        ProcessReceivedMessage(response.Get());
        if (error == 1) SetLastTickReceived(response->GetCurrentCT() - 1);
        SendEndConnectMessage();
        return;
    }
    case knemtCommunicationsTick:
        ProcessCommunicationsTickMessage(static_cast<NEMCommunicationsTick*>(message));
        return;
    case knemtStartGame: {
        auto* start = static_cast<NEMStartGame*>(message);
        // StartGameAt runs first because its result is part of the answer.
        NEMessage* answer = new NEMStartGameResponse(StartGameAt(start->GetOffsetStartTime()));
        answer->SetOriginatingSlot(mMySendToSlot);
        SendAMessage(answer);
        ProcessReceivedMessage(message);
        EnableMigration();
        return;
    }
    case knemtStopGame: {
        StopGameRequested();
        NEMessage* answer = new NEMStopGameResponse;
        answer->SetOriginatingSlot(mMySendToSlot);
        SendAMessage(answer);
        message->Dereference();
        return;
    }
    case knemtPauseGame: {
        NEMessageRef<> held(message);
        NEMessage* answer = new NEMPauseGameResponse(static_cast<NEMPauseGame*>(message)->GetUniqueID());
        answer->SetOriginatingSlot(mMySendToSlot);
        SendAMessage(answer);
        SetIsGamePaused(true);
        ProcessReceivedMessage(message);
        return;
    }
    case knemtUnPauseGame: {
        NEMessageRef<> held(message);
        NEMessage* answer = new NEMUnPauseGameResponse(static_cast<NEMUnPauseGame*>(message)->GetUniqueID());
        answer->SetOriginatingSlot(mMySendToSlot);
        SendAMessage(answer);
        SetIsGamePaused(false);
        ProcessReceivedMessage(message);
        return;
    }
    case knemtClientReconnectionRequestResponse: {
        auto* response = static_cast<NEMClientReconnectionRequestResponse*>(message);
        if (mConnectionEnded) {
            message->Dereference();
            return;
        }
        if (response->GetNewSendToSlot() != kneSlotAll && response->GetNewSendToSlot() < kneSlotHost) {
            mMySendToSlot = response->GetNewSendToSlot();
        }
        // Copied out beforehand so that nothing has to read the message once it has been handed
        // on.
        const uint32_t tick = response->GetCurrentCT();
        ProcessReceivedMessage(message);
        SetLastTickReceived(tick - 1);
        SendEndConnectMessage();
        return;
    }
    // Its work is done by arriving: queueing it already reset the silence count in RunReceive.
    case knemtServerIsAlive: message->Dereference(); return;
    case knemtXferMessage: ProcessXferMessage(message); return;
    default: ProcessReceivedMessage(message); return;
    }
}

// Sorts a tick by the last one accepted. A newer tick is processed and answered with the waiting
// inputs; one already passed is answered but not processed again; one further than kneTickWindow
// away on either side is ignored. If 103 follows 100 within the window, the last becomes 103, and
// a late 101 then just gets an answer.
void NESynchronousClient::ProcessCommunicationsTickMessage(NEMCommunicationsTick* tick)
{
    NEMessageRef<NEMCommunicationsTick> held(tick);
    const uint32_t last = GetLastTickReceived();
    const uint32_t number = tick->GetCurrentCommunicationsTick();
    if (last == kneNoTickAccepted) return;
    // The two marker values are never tick numbers.
    if (number >= kneNoTickAccepted) return;
    NEMCommunicationsTickResponse* response = nullptr;
    if (last != kneAnyTick && number <= last) {
        if (last - number > kneTickWindow) return;
        // A repeat of the latest answered tick gets the same response object. Its inputs have left
        // the queue and exist nowhere else, so a freshly built response would lose them. For older
        // ticks a new response without inputs is enough to answer.
        if (mLastTickResponse != nullptr && mLastTickResponse->GetServersCommunicationTick() == number) {
            mLastTickResponse->Reference();
            response = mLastTickResponse;
        } else {
            response = new NEMCommunicationsTickResponse(GetNumberOfCTsProcessedInPhysics(), number,
                                                         static_cast<uint16_t>(GetAveragePhysicsUpdateTime()));
        }
    } else {
        if (last != kneAnyTick && number - last > kneTickWindow) return;
        // Counts accepted ticks rather than following the host's number; RunReceive takes a value
        // other than zero as proof that the game has been running.
        ++mCurrentCommunicationsTick;
        SetLastTickReceived(number);
        ProcessReceivedMessage(tick);
        response = new NEMCommunicationsTickResponse(GetNumberOfCTsProcessedInPhysics(), number,
                                                     static_cast<uint16_t>(GetAveragePhysicsUpdateTime()));
        if (!GetOnlyReconnectionAllowed()) {
            Guard guard(mOutgoingMessagesLock);
            while (!mGuaranteedInputs.empty()) {
                NEMessage* input = mGuaranteedInputs.front();
                const long added = response->AddPlayerInputWithinLimit(input, kneDatagramLimit);
                // On 0 the response has taken over the queue's reference, so the entry is removed
                // without releasing it. An input refused by a response that already holds others
                // may fit the next one: if two of three fit, the third stays at the front for the
                // next new tick.
                if (added == 0) {
                    mGuaranteedInputs.pop_front();
                    continue;
                }
                // One that could never travel is dropped rather than holding up the rest.
                if (added == kneMalformed || response->GetNumberOfPlayerInputs() == 0) {
                    mGuaranteedInputs.pop_front();
                    input->Dereference();
                    continue;
                }
                break;
            }
        }
        if (mLastTickResponse != nullptr) mLastTickResponse->Dereference();
        // Two references are needed: one for the copy kept for repeats, one that SendAMessage uses
        // up.
        response->Reference();
        mLastTickResponse = response;
    }
    response->SetOriginatingSlot(mMySendToSlot);
    SendAMessage(response);
}

void NESynchronousClient::CloseXferFile(bool remove)
{
    if (mXferFile == nullptr) return;
    mXferFile->Close();
    if (remove) mXferFile->Delete();
    delete mXferFile;
    mXferFile = nullptr;
}

void NESynchronousClient::ProcessXferMessage(NEMessage* message)
{
    NEMessageRef<NEMXferMessage> xfer(static_cast<NEMXferMessage*>(message));
    const uint8_t id = xfer->GetID();
    if (id != knexmConnectionClosed) {
        // Answered before the repeat check, so that a host whose answer was lost gets another.
        // With a last stamp of 40, a second 40 is answered and dropped, and 41 is acted on; as the
        // last stamp starts at 0, stamps have to begin above it.
        NEMessage* answer = new NEMXferMessageResponse(xfer->GetTimeStamp());
        answer->SetOriginatingSlot(mMySendToSlot);
        SendAMessage(answer);
        if (xfer->GetTimeStamp() <= mLastXferTimeStamp) return;
        mLastXferTimeStamp = xfer->GetTimeStamp();
    }
    auto reportFailure = [this](uint32_t xferID) {
        ProcessLocalUserInput(new NEMXferStatus(GetXferClientSlot(), 100, xferID, 3), kneSlotHost);
    };
    switch (id) {
    case knexmStart: {
        CloseXferFile(true); // an unfinished earlier file is not kept
        uint32_t xferID = 0;
        uint32_t tag = 0;
        UWideString name;
        if (!NEParseTransferStart(xfer->GetData(), xfer->GetDataSize(), xferID, tag, name)) {
            reportFailure(kMissingTransfer);
            return;
        }
        mXferFile = OpenXferFile(name, tag);
        // Here the ID is known and is reported. Chunks that still arrive for this transfer find no
        // file and are reported under kMissingTransfer.
        if (mXferFile == nullptr) reportFailure(xferID);
        return;
    }
    case knexmChunk:
        if (mXferFile == nullptr || xfer->GetDataSize() > kneXferDataSize) {
            reportFailure(kMissingTransfer);
            return;
        }
        if (mXferFile->Write(xfer->GetData(), xfer->GetDataSize()) != keseOK) {
            // Removing the partial file also makes sure that a later end message finds nothing to
            // declare complete.
            CloseXferFile(true);
            reportFailure(kMissingTransfer);
        }
        return;
    case knexmEnd:
        if (mXferFile != nullptr) {
            // Closed first, so XferFileComplete sees a finished file while the object still
            // exists. CloseXferFile(false) then frees the object and leaves the file on disk.
            mXferFile->Close();
            XferFileComplete(*mXferFile);
        }
        CloseXferFile(false);
        return;
    case knexmAbort:
    case knexmConnectionClosed: CloseXferFile(true); return;
    default: return;
    }
}
