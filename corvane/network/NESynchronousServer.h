#pragma once
// The hosting end of a lock-step multiplayer game and the game's only clock.
// It publishes the game through protocol 0, registers joining clients,
// gathers every player's inputs in one pending queue and, at every send
// interval, sends a communications tick that tells every machine how far to
// run and carries the inputs. Pause, resume, start and stop travel in the
// tick stream; messages that must reach everybody are resent until all have
// answered; the tick rate follows the slowest player, and players who stop
// answering are booted. A host made for a migrated game waits for the other
// players to reconnect. Files can be sent to one client while the game runs.
//
// Threads: "CommMain" (events and received datagrams), "CommSend" (the tick
// clock) and "CommXfer" (file transfers). Lock order: the tick lock before
// the send-to-all lock, the incoming-inputs lock and the manager's ring
// lock; the pause lock before the send-to-all lock; the checksum lock alone.
//
// What the host refuses from its peers: an input inside a tick response is
// always taken as the sender's own (its origin is the transport's sender);
// a client may not send the host's own messages (ticks, answers to joins,
// start, stop, pause, removals and the like); a sender may try to join at
// most a few times a second; no more slots are registered than the game has
// players; checksums count only for ticks the host asked them for.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEFileTransfer.h"
#include "corvane/network/NEMessageManager.h"
#include "corvane/network/NEProtocol.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/util/UWideString.h"

class NEMCommunicationsTickResponse;
class NEMWorldDatabaseChecksumResponse;
class NERecordPlayback;
class NEServer;
class TSEvent;
class TSThread;

// Game states.
inline constexpr uint8_t knessOpen = 0;
inline constexpr uint8_t knessClosed = 1;
inline constexpr uint8_t knessRunning = 3;
inline constexpr uint8_t knessPaused = 4;
inline constexpr uint32_t kneNoTicks = 0xFFFFFFFFu;
inline constexpr uint8_t knessPlayerSlotNotAvailable = 255;

// How many connection or reconnection requests one sender may make within
// one second; the rest are dropped unanswered.
inline constexpr uint32_t kneJoinAttemptsPerSecond = 4;
// How many of the host's most recent checksum ticks still take answers.
inline constexpr uint32_t kneChecksumTicksKept = 8;

// A player record the game may keep; the engine does not use it.
class NEPlayer {
public:
    NEPlayer(const UWideString& name, uint8_t value8, uint32_t value32)
        : mName(name), mValue8(value8), mValue32(value32)
    {
    }
    const UWideString& GetName() const { return mName; }
    uint8_t GetValue8() const { return mValue8; }
    uint32_t GetValue32() const { return mValue32; }
    bool GetReadyToPlay() const { return mReadyToPlay; }
    void SetReadyToPlay(bool ready) { mReadyToPlay = ready; }

private:
    UWideString mName;
    uint8_t mValue8;
    uint32_t mValue32;
    bool mReadyToPlay = false;
};

// One queued file transfer: the file, opened and read through the record
// itself, and how far it has gone.
class NEXferRecord : public FSFileSpec {
public:
    NEXferRecord(const FSFileSpec& file, uint32_t tag, uint8_t slot, bool flag)
        : FSFileSpec(file), mTag(tag), mSlot(slot), mFlag(flag)
    {
    }
    ~NEXferRecord() override
    {
        if (mLastMessage != nullptr) mLastMessage->Dereference();
    }
    NEXferRecord(const NEXferRecord&) = delete;
    NEXferRecord& operator=(const NEXferRecord&) = delete;

    uint32_t mBytesSent = 0;
    uint32_t mFileSize = 0;
    uint32_t mState = 0; // 0 start, 1 sending, 2 finishing
    uint32_t mXferID = 0xFFFFFFFFu;
    uint32_t mLastProgressTime = 0;
    uint32_t mTag;
    uint32_t mWaitCount = 0;
    uint32_t mLastMessageNumber = kneNoMessageNumber;
    // The last message sent (one reference), tracked again should the ring
    // forget it before it is answered.
    NEMessage* mLastMessage = nullptr;
    uint8_t mSlot;
    bool mFlag;
    bool mAbort = false;
};

struct NECDIServer {
    std::map<uint32_t, uint32_t> mCounts;
    uint32_t mValues[13] = {};
};

// The tuning's state and counters as the debug page shows them.
struct NETuningFigures {
    uint32_t mState = 0;          // 0 start .. 5 boot the slowest responder
    uint32_t mResends = 0;        // of the last tick, in this round
    uint32_t mHolds = 0;          // passes through the start state
    uint32_t mSlowDownSteps = 0;  // steps to the longest interval
};

class NESynchronousServer : public NESynchronousCommunications {
public:
    NESynchronousServer(uint8_t maxPlayers, uint32_t defaultSendInterval, uint8_t ptsPerCT,
                        uint32_t maxPhysicsTicksPerSecond, uint32_t minPhysicsTicksPerSecond, float cpuFactor,
                        uint32_t maxSendInterval, uint32_t intervalMargin, uint32_t intervalStep,
                        uint32_t startingCT, uint32_t startingPT, const UWideString& gameName, bool publishFlag1,
                        bool publishFlag2, uint32_t publishValue);
    ~NESynchronousServer() override;

    // Engine bodies of the base's slots.
    uint32_t GetCurrentCommunicationsTick() override { return mCurrentCommunicationsTick; }
    long ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t forSpecificSlot) override;
    long ProcessLocalUserInput(NEMessage* message, uint8_t forSpecificSlot) override;
    long SearchForGame(bool start) override;
    void SetCurrentCommunicationsTick(uint32_t tick) override { mCurrentCommunicationsTick = tick; }

    // Filled by the game.
    virtual void BootPlayer(uint8_t slot, bool wasBooted, bool isOutOfSynch, bool gameIsExiting) = 0;
    virtual void GameHasStarted() {}
    virtual bool GetHoldSimulation() = 0;
    virtual bool GetOnlyRestartMessagesAllowed() = 0;
    virtual uint32_t GetPlaybackThrottleCount() = 0;
    virtual void BeforeBootPlayers() = 0;
    virtual void ProcessOnlineServicePacket(const unsigned char* bytes, uint32_t& size, const NEAddress& sender) = 0;
    virtual void ReconnectWaitOver() = 0;
    virtual void ReportXferStatus(uint8_t slot, uint8_t percentDone, uint32_t xferID, uint8_t statusID) = 0;
    virtual void ReconnectWaitStarted() = 0;
    virtual void StartThreads();
    // A derived class stops the threads in its own destructor: they call
    // its slots until they end.
    virtual void StopThreads();
    // The host's handling of every received message (the game may handle
    // types of its own first).
    virtual void ProcessPendingPlayerInputs2(NEMessage* message);
    virtual uint8_t GetSendToSlotOfPlayer(uint8_t playerIndex) = 0;
    virtual bool AcceptPlayerInput(NEMessage* message) = 0;
    virtual void PrepareLocalInput(NEMessage* message) = 0;
    virtual bool GetPlayerIsActive(uint8_t playerIndex) = 0;
    virtual void ReportLagStatus(const std::vector<uint8_t>& laggingSlots, bool flag) = 0;
    // Every message handed to the game; only a 36 becomes the handler's.
    virtual void ProcessReceivedMessage(NEMessage* message) = 0;
    // Whether a reconnection request may take a place in the migrated game
    // (asked under the tick lock before the slot is registered, answered or
    // counted); a refused request is answered with error 1 and no slot, and
    // its sender keeps no slot.
    virtual bool AcceptReconnection(const NEMessage&) { return true; }
    // The tick an accepted reconnection's answer names, from which the
    // machine takes ticks again: the current one, unless the game first
    // gives the machine the ticks it missed (in `ProcessReceivedMessage`).
    virtual uint32_t GetReconnectionStartTick(const NEMessage&) { return GetCurrentCommunicationsTick(); }

    void SendExitMessage();
    void StartGame();
    void StopGame();
    void ResumeMigratedGame();
    void ForceNextCT();
    void StartWaitingForReconnects(uint32_t count);
    void SetSendInterval(uint32_t interval);
    uint32_t GetSendInterval() const { return mSendInterval; }
    uint8_t GetPTsPerCT() const { return mPTsPerCT; }
    uint8_t GetPhysicsTicksPerSecond() const { return mPhysicsTicksPerSecond; }
    uint8_t GetGameState() const { return mGameState; }
    void SetGameState(uint8_t state) { mGameState = state; }
    uint32_t GetCurrentPhysicsTick() const { return mCurrentPhysicsTick; }
    void SetCurrentPhysicsTick(uint32_t tick) { mCurrentPhysicsTick = tick; }
    void SetLoadParams(uint32_t physicsTick) { mCurrentPhysicsTick = physicsTick; }
    uint32_t GetRestartCT() const { return mRestartCT; }
    void SetRestartCT(uint32_t tick) { mRestartCT = tick; }
    uint32_t GetLastCTMessageID() const { return mLastCTMessageID; }
    void SetLastCTMessageID(uint32_t id) { mLastCTMessageID = id; }
    uint8_t GetMaxPlayers() const { return mMaxPlayers; }
    uint8_t GetNumberOfPlayers() const { return mNumberOfPlayers; }
    bool GetIsOOS() const { return mIsOutOfSynch; }
    bool GetGameWasPublished() const { return mGameWasPublished; }
    bool GetProcessingSendToAllAndWait() const { return mProcessingSendToAllAndWait; }
    uint32_t GetApplicationStartTime() const { return mApplicationStartTime; }
    uint32_t GetGameStartTime() const { return mGameStartTime; }
    NERecordPlayback* GetRecordPlayback() const { return mRecordPlayback; }
    void LockSendCommunicationsTick();
    void UnlockSendCommunicationsTick();
    NECDIServer& GetDebugInfo() { return mDebugInfo; }
    // Taken under the tick lock, which the tuning runs under.
    NETuningFigures GetTuningFigures();
    uint32_t GetReconnectedCount() const { return mReconnectedCount; }
    uint32_t GetLowestReconnectionTick() const { return mLowestReconnectionTick; }
    void SetTempOutOfSynchPTs(uint8_t value) { mTempOutOfSynchPTs = value; }
    void StartPing() { mConnectionCheckRunning = true; }
    void StopPing() { mConnectionCheckRunning = false; }

    // The player table: each player's machine (its engine slot; 254 the
    // host's own). Filled when the game starts; a player with no entry is
    // not active (no broadcast reaches it, no removal finds it).
    void SetSendToSlotForPlayer(uint8_t playerIndex, uint8_t slot);
    uint8_t GetSendToSlotForPlayer(uint8_t playerIndex) const;
    void ClearSendToSlotArray();

    void AllowNewPlayers(bool allow);
    void PauseGame(uint8_t requestingSlot);
    void UnpauseGame(uint8_t requestingSlot, bool notifyPlayers);
    long SendToAllAndWait(NEMessage* message, uint32_t resendInterval, uint32_t resendLimit);

    // The message manager's operations.
    uint32_t SendMessageTo(NEMessage* message, uint8_t slot, bool track);
    uint32_t SendMessageToAll(NEMessage* message, bool track);
    long LogResponse(const NEMessage* response);
    long RegisterSlot(uint8_t slot);
    void UnregisterSlot(uint8_t slot);
    // Unregisters the slot on the send thread, under the tick lock, before
    // the next tick goes out, and takes the players it sends to out of the
    // player table. For the simulation thread: it runs a tick's inputs while
    // it holds the queue the send thread delivers ticks into under the tick
    // lock, so it must not wait for the tick lock itself.
    void UnregisterSlotBeforeNextTick(uint8_t slot);
    // The slots waiting for that (the send thread's next tick takes them).
    std::vector<uint8_t> GetSlotsToUnregister() const;
    uint32_t GetMessageManagerCurrentMessageNumber() const;
    void SetMessageManagerCurrentMessageNumber(uint32_t number);
    void SetMessageManagerLowestCTs(uint32_t tick);
    NEMessageManager* GetMessageManager() const { return mMessageManager; }
    // The answer kept for repeated requests from that slot (no reference added).
    NEMessage* GetKeptAnswer(uint8_t slot) const;
    // Keeps the answer for the slot (adds a reference of its own).
    void SetKeptAnswer(uint8_t slot, NEMessage* answer);

    // Sends the message to the machine of every active player but the
    // host's own (its caller runs the host's copy); a machine that cannot be
    // reached does not keep it from the others. 0, or the first failure.
    long BroadcastMessage(NEMessage* message);

    // Tuning, lag and booting.
    bool TuneServer();
    bool TuneForSlowNetwork();
    bool TuneForSlowCPU();
    uint8_t GetSlowestClientCPU() const;
    // Boots the slots that have not answered the message; with a silence
    // limit only those that have sent nothing for it. False when some that
    // did not answer were heard from within the limit and stay.
    bool BootAllLaggers(uint32_t messageNumber, uint32_t silence = 0);
    void RemovePlayerFromGameInProgress(uint8_t slot, bool wasBooted, bool isOutOfSynch, bool gameIsExiting);
    void LogChecksumResponse(const NEMWorldDatabaseChecksumResponse* response);
    std::vector<uint8_t> GetOutOfSynchList() const;

    // Ticks.
    void SendCommunicationsTick(bool checksumDue, bool tune);
    uint32_t GetPendingInputCount() const;

    // File transfer: 0 and the id, or 3 when the slot is not registered.
    long XferFileToClient(const FSFileSpec& file, uint32_t tag, uint8_t slot, uint32_t& outXferID, bool flag);
    void AbortXfer(uint32_t xferID);
    // One pass over the transfers: true while any slot has one.
    bool PumpTransfers();

    // The published server's.
    long GetClientAddress(uint32_t client, UWideString& address);
    void ResetClientConnection(uint32_t client);
    void ResetXfer();
    unsigned int GetTheServerSocket();

    // For the message manager: sends exported bytes to one client.
    long SendBytesTo(uint8_t slot, unsigned char* bytes, uint32_t size);

    // Reads one datagram from the published server and takes it in.
    void ProcessPendingPlayerInputs();
    void ProcessLocalUserInput2(NEMessage* message);

    static void RecordPlaybackCallback(NEMessage* message, void* argument);
    static void RecordPlaybackEndCallback(long result, void* argument);

protected:
    void ProcessCommunicationsTickResponse(NEMCommunicationsTickResponse* response);
    void ProcessReconnectionRequest(NEMessage* message);

    // Whether the sender may try to join again now (counts the try).
    bool AllowJoinAttempt(uint8_t slot);
    // Message types that only the host sends, refused from clients.
    static bool IsHostOnlyType(uint8_t type);
    bool GetIsPlayingBack() const;
    // A playback of a recorded stream has ended on its own (on the playback
    // thread, after the last message played): 0 at the file's clean end, 9
    // where the file was damaged. The last communications tick it played
    // (its number and its physics ticks per second), when it played one.
    virtual void OnPlaybackEnded(long result, bool playedATick, uint32_t lastTick, uint8_t physicsTicksPerSecond);

private:
    static uint32_t Main(void* argument);
    static uint32_t Send(void* argument);
    static uint32_t Xfer(void* argument);
    uint32_t RunMain();
    uint32_t RunSend();
    uint32_t RunXfer();
    void SetIntervalSignalled(uint32_t interval);
    void RecomputePTsPerCT(uint32_t rate);
    void MarkUnansweredPlayers();
    void ReleaseKeptAnswers();
    void SendXferMessage(NEXferRecord* record, uint8_t id, const void* data, uint32_t size, bool& outSlotGone);
    void FinishRecord(NEXferRecord* record);
    bool PumpRecord(NEXferRecord* record);
    bool XferAwaitingAnswer(NEXferRecord* record);

    // Kept answers per slot.
    std::map<uint8_t, NEMessage*> mKeptAnswers;
    std::deque<NEMessage*> mPendingInputs;
    UWideString mGameName;
    struct SendToAllEntry {
        NEMessage* mMessage;
        uint32_t mResendInterval;
        uint32_t mResendLimit;
    };
    std::deque<SendToAllEntry> mSendToAllQueue;
    // The player table and the slots to unregister, each under its lock
    // (the threads and the simulation read and change them).
    mutable std::mutex mPlayerSlotsLock;
    std::map<uint8_t, uint8_t> mPlayerSlots;
    mutable std::mutex mSlotsToUnregisterLock;
    std::vector<uint8_t> mSlotsToUnregister;
    std::map<uint32_t, std::map<uint8_t, uint32_t>> mChecksums;
    std::deque<uint32_t> mChecksumTicksAsked;
    std::vector<uint8_t> mOutOfSynchList;
    std::vector<uint8_t> mLaggingList;
    std::map<uint8_t, std::pair<uint32_t, uint32_t>> mJoinAttempts; // slot -> (window start, count)
    std::map<uint8_t, uint32_t> mInputsTakenUpTo;                   // slot -> last tick whose answer's inputs were taken

    NEMessageManager* mMessageManager = nullptr;
    NEProtocol* mProtocol = nullptr;
    NEServer* mServer = nullptr;
    TSThread* mMainThread = nullptr;
    TSThread* mSendThread = nullptr;
    TSThread* mXferThread = nullptr;
    NERecordPlayback* mRecordPlayback = nullptr;
    // The last communications tick a playback played (the playback thread
    // writes them, its end reads them on the same thread).
    bool mPlayedATick = false;
    uint32_t mLastPlayedTick = 0;
    uint8_t mLastPlayedRate = 0;
    NECDIServer mDebugInfo;

    TSEvent* mInputAvailableEvent = nullptr;
    TSEvent* mXferInputAvailableEvent = nullptr;
    TSEvent* mXferAcceptEvent = nullptr;
    TSEvent* mXferStuffWaitingToGoEvent = nullptr;
    TSEvent* mChangeSendIntervalEvent = nullptr;
    TSEvent* mMainThreadStartedEvent = nullptr;
    TSEvent* mMainThreadExitEvent = nullptr;
    TSEvent* mMainThreadFinishedEvent = nullptr;
    TSEvent* mSendThreadStartedEvent = nullptr;
    TSEvent* mSendThreadExitEvent = nullptr;
    TSEvent* mSendThreadFinishedEvent = nullptr;
    TSEvent* mSendThreadForceCTEvent = nullptr;
    TSEvent* mStartGameEvent = nullptr;
    TSEvent* mPauseGameEvent = nullptr;
    TSEvent* mUnpauseGameEvent = nullptr;
    TSEvent* mResumeMigratedGame = nullptr;
    TSEvent* mStopGameEvent = nullptr;
    TSEvent* mWaitForResponseEvent = nullptr;
    TSEvent* mWaitForReconnectsEvent = nullptr;
    TSEvent* mXferThreadStartedEvent = nullptr;
    TSEvent* mXferThreadExitEvent = nullptr;
    TSEvent* mXferThreadFinishedEvent = nullptr;

    TSCriticalSection* mChecksumLock = nullptr;
    TSCriticalSection* mIncomingPlayerInputsLock = nullptr;
    TSCriticalSection* mPauseUnpauseLock = nullptr;
    TSCriticalSection* mSendToAllLock = nullptr;
    TSCriticalSection* mSendCommunicationsTickLock = nullptr;

    std::atomic<uint8_t> mGameState{knessOpen};
    std::atomic<uint32_t> mCurrentPhysicsTick;
    std::atomic<uint32_t> mCurrentCommunicationsTick;
    uint32_t mRestartCT = 0;
    uint32_t mApplicationStartTime = 0;
    uint32_t mGameStartTime = 0;
    std::atomic<uint32_t> mSendInterval{kneNoTicks};
    uint32_t mDefaultSendInterval;
    std::atomic<uint32_t> mLastCTMessageID{kneNoMessageNumber};
    uint32_t mLastConnectionCheckTime = 0;
    uint32_t mWaitingMessageNumber = kneNoMessageNumber;
    uint8_t mWaitingMessageType = 0;
    uint32_t mWaitResendInterval = 3000;
    uint32_t mWaitResendLimit = 40;
    uint32_t mNextChecksumTick = 40;
    uint32_t mChecksumStep = 1;
    float mCPUFactor;
    uint32_t mMaxPhysicsTicksPerSecond;
    uint32_t mMinPhysicsTicksPerSecond;
    uint32_t mMaxSendInterval;
    uint32_t mIntervalMargin;
    uint32_t mIntervalStep;
    uint32_t mSlowProcessorCount = 0;
    uint32_t mNetworkTuningState = 0;
    uint32_t mLateCount = 0;
    uint32_t mResendCount = 0;
    uint32_t mHoldCount = 0;
    uint32_t mSlowDownSteps = 0;
    uint32_t mLastLargestRoundTrip = 0;
    uint32_t mLatePasses = 0;
    uint32_t mPhysicsRate = 0;
    std::atomic<uint32_t> mReconnectsExpected{0};
    std::atomic<uint32_t> mReconnectedCount{0};
    std::atomic<uint32_t> mLowestReconnectionTick{0xFFFFFFFFu};
    std::atomic<uint8_t> mPTsPerCT;
    std::atomic<uint8_t> mPhysicsTicksPerSecond;
    uint8_t mMaxPlayers;
    uint8_t mNumberOfPlayers = 0;
    uint8_t mTempOutOfSynchPTs = 0;
    bool mGameWasPublished = false;
    std::atomic<bool> mConnectionCheckRunning{false};
    std::atomic<bool> mIsOutOfSynch{false};
    std::atomic<bool> mProcessingSendToAllAndWait{false};
    bool mLagReported = false;
    bool mLagFlag = false;
};
