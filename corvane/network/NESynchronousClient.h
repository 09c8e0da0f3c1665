#pragma once
// The joining end of a lock-step multiplayer game. It connects to a host
// through protocol 0, sends its player's inputs to the host (throttled, and
// checked against the pause state), answers every communications tick,
// handles the engine messages the host sends, writes files the host sends
// it, notices a silent host, and hands everything else to the game, which
// derives its own client class and fills the abstract slots.
//
// Threads: "CommMain" processes received messages and drives the connection
// attempt, "CommRecv" reads datagrams.
//
// What the client refuses from its host: ticks whose numbers are markers or
// lie implausibly far from the last one accepted; transfer chunks beyond the
// data area and transfer names that are not plain bounded base names; and
// any message it would have to send that does not fit one datagram (a tick
// response takes guaranteed inputs only while it stays below 576 bytes).

#include <cstdint>
#include <deque>

#include "corvane/network/NEProtocol.h"
#include "corvane/network/NESynchronousCommunications.h"
#include "corvane/util/UWideString.h"

class FSFileSpec;
class NELagLossSimulator;
class NEMCommunicationsTick;
class NEMCommunicationsTickResponse;
class NERecordPlayback;
class TSEvent;
class TSThread;

// Connection status codes for ConnectionStatusChanged.
inline constexpr uint32_t knecsGaveUp = 0;
inline constexpr uint32_t knecsWaiting = 1;
inline constexpr uint32_t knecsAnswered = 2;
inline constexpr uint32_t knecsRetrying = 3;

inline constexpr uint32_t kneHostSilencePeriod = 5000;
inline constexpr uint32_t kneHostLostAfter = 35000;
// A new tick may lie at most this far beyond the last one accepted; a
// repeat at most this far behind it.
inline constexpr uint32_t kneTickWindow = 1024;

struct NECDIClient {
    uint32_t mValue = 0;
};

class NESynchronousClient : public NESynchronousCommunications {
public:
    NESynchronousClient();
    ~NESynchronousClient() override;

    uint32_t GetCurrentCommunicationsTick() override { return mCurrentCommunicationsTick; }
    long ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t forSpecificSlot) override;
    long ProcessLocalUserInput(NEMessage* message, uint8_t forSpecificSlot) override;
    long SearchForGame(bool start) override;
    void SetCurrentCommunicationsTick(uint32_t tick) override { mCurrentCommunicationsTick = tick; }

    // Filled by the game.
    virtual FSFileSpec* OpenXferFile(const UWideString& fileName, uint32_t tag) = 0;
    // The file opened for a transfer has arrived whole and is closed; the
    // game may move it into place (a file that does not arrive whole is
    // deleted instead).
    virtual void XferFileComplete(FSFileSpec& file) { (void)file; }
    virtual bool GetOnlyReconnectionAllowed() = 0;
    virtual uint32_t GetConnectParameter() = 0;
    virtual uint8_t GetXferClientSlot() = 0;
    virtual void ProcessOnlineServicePacket(const unsigned char* bytes, uint32_t& size, const NEAddress& sender) = 0;
    virtual void StartThreads();
    // A derived class stops the threads in its own destructor: they call
    // its slots until they end.
    virtual void StopThreads();
    virtual bool GetSuppressHostLost() = 0;
    virtual void ConnectionStatusChanged(uint32_t code) = 0;
    // Owns the reference it is given, except for 35, 38, 51 and 53.
    virtual void ProcessReceivedMessage(NEMessage* message) = 0;
    virtual void PrepareOutgoingInput(NEMessage* message) = 0;
    virtual void HostLost() = 0;
    virtual uint32_t StartGameAt(uint32_t offsetStartTime) = 0;
    virtual void StopGameRequested() = 0;
    virtual void HostSilent(uint32_t millisecondsLeft) = 0;

    long Connect(const NEAddress& address, const UWideString& serviceName, const UWideString& gameName);
    long ConnectForXfer();
    long Disconnect();
    long DisconnectFromXfer();
    uint32_t GetDetectedGameCount();
    long GetDetectedGame(uint32_t index, NEAddress& address, UWideString& serviceName, UWideString& gameName);

    void SendStartConnectMessage(NEMessage* message, bool showWait);
    void SendEndConnectMessage();
    void SendExitMessage();
    void ClearIncomingMessages();
    void DisableMigration();
    void EnableMigration();
    // Consumes the message's reference.
    long SendAMessage(NEMessage* message);

    uint8_t GetMySendToSlot() const { return mMySendToSlot; }
    void SetMySendToSlot(uint8_t slot) { mMySendToSlot = slot; }
    uint32_t GetCurrentPhysicsTick() const { return mCurrentPhysicsTick; }
    void SetCurrentPhysicsTick(uint32_t tick) { mCurrentPhysicsTick = tick; }
    uint32_t GetMaxNumConnectionTrys() const { return mMaxConnectionTries; }
    void SetMaxNumConnectionTrys(uint32_t tries) { mMaxConnectionTries = tries; }
    uint32_t GetNumConnectionTrys() const { return mConnectionTries; }
    NEConnection* GetConnection() const { return mGameConnection.load(); }
    NELagLossSimulator* GetLagLossSimulator() const { return mLagLossSimulator; }
    NERecordPlayback* GetRecordPlayback() const { return mRecordPlayback; }
    NECDIClient& GetDebugInfo() { return mDebugInfo; }
    unsigned int GetTheClientSocket();
    void SetEstablishedClientAddress(const NEAddress& address);
    long XferReceive(uint32_t bufferSize, unsigned char* buffer, uint32_t& size);
    bool GetConnectionEnded() const { return mConnectionEnded; }
    uint32_t GetGuaranteedQueueLength() const;

    // The received-message handling (on the main thread, or the simulator's).
    void ProcessMessage(NEMessage* message);
    void ProcessCommunicationsTickMessage(NEMCommunicationsTick* tick);
    static void RecordPlaybackCallback(NEMessage* message, void* argument);
    static void LagReceiveLossCallback(NEMessage* message, void* argument);
    static long LagSendLossCallback(NEMessage* message, void* argument);

protected:
    long ProcessUserInputMessage(NEMessage* message, uint8_t forSpecificSlot, bool guaranteed);
    void ProcessXferMessage(NEMessage* message);
    void CloseXferFile(bool remove);

private:
    static uint32_t Main(void* argument);
    static uint32_t Receive(void* argument);
    uint32_t RunMain();
    uint32_t RunReceive();
    bool IsPlayingBack() const;

    NECDIClient mDebugInfo;
    std::deque<NEMessage*> mGuaranteedInputs;
    std::deque<NEMessage*> mIncomingMessages;
    NEMCommunicationsTickResponse* mLastTickResponse = nullptr;
    NEProtocol* mProtocol = nullptr;
    std::atomic<NEConnection*> mGameConnection{nullptr};
    NEConnection* mTransferConnection = nullptr;
    NEMessage* mPendingConnectionMessage = nullptr;
    TSThread* mMainThread = nullptr;
    TSThread* mReceiveThread = nullptr;
    TSEvent* mIncomingMessageAvailableEvent = nullptr;
    TSEvent* mMainThreadExitEvent = nullptr;
    TSEvent* mMainThreadStartedEvent = nullptr;
    TSEvent* mMainThreadFinishedEvent = nullptr;
    TSEvent* mMainThreadStartConnectEvent = nullptr;
    TSEvent* mMainThreadEndConnectEvent = nullptr;
    TSEvent* mIncomingPacketAvailableEvent = nullptr;
    TSEvent* mXferIncomingAvailableEvent = nullptr;
    TSEvent* mReceiveThreadCanGoEvent = nullptr;
    TSEvent* mReceiveThreadExitEvent = nullptr;
    TSEvent* mReceiveThreadStartedEvent = nullptr;
    TSEvent* mReceiveThreadFinishedEvent = nullptr;
    TSEvent* mCloseXferFileEvent = nullptr;
    TSEvent* mDisableMigrationEvent = nullptr;
    TSEvent* mEnableMigrationEvent = nullptr;
    TSCriticalSection* mIncomingMessagesLock = nullptr;
    TSCriticalSection* mOutgoingMessagesLock = nullptr;
    // Guards the two connections: the game's threads open and close them
    // while the receive thread reads and any thread sends.
    TSCriticalSection* mConnectionLock = nullptr;
    NELagLossSimulator* mLagLossSimulator = nullptr;
    NERecordPlayback* mRecordPlayback = nullptr;
    std::atomic<uint32_t> mCurrentPhysicsTick{0};
    std::atomic<uint32_t> mCurrentCommunicationsTick{0};
    uint32_t mThrottleWindowStart = 0;
    uint32_t mThrottleCount = 0;
    uint32_t mLastSendToAllAndWaitID = 0;
    bool mHandledSendToAllAndWait = false;
    uint32_t mMaxConnectionTries = 20;
    uint32_t mConnectionTries = 0;
    std::atomic<uint8_t> mMySendToSlot{255};
    std::atomic<bool> mConnectionEnded{false};
    // The file being received and the stamp of the last transfer message.
    FSFileSpec* mXferFile = nullptr;
    uint32_t mLastXferTimeStamp = 0;
};
