#pragma once
// The engine's own messages, types 32 to 61 (44 is not used): joining and
// leaving, connection checks, starting, stopping, pausing and resuming,
// world checksums, reconnection and file transfer. The tick messages (38, 39,
// 40) are in NEMPlayerInput.h.
//
// Every class takes its fields in its constructor and sets the header to
// (type, 255, 255, 0); the default constructor is the import form that
// BuildNEMessage fills. Payload fields follow the header in the order of the
// class's one field list, Fields (its comment gives the layout too); booleans
// travel as one byte, 0 or 1; strings in their export form (u32 n = bytes + 2,
// the text, two zero bytes).

#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEWireArchive.h"
#include "corvane/util/UWideString.h"

// The data area of a transfer message.
inline constexpr uint32_t kneXferDataSize = 525;

// Common defaults of an engine message: no response, nothing to execute,
// no payload fields.
class NEEngineMessage : public NEMessage {
public:
    explicit NEEngineMessage(uint8_t type) : NEMessage(type, kneSlotAll, kneSlotAll, 0) {}
    bool IsResponse(const NEMessage&) const override { return false; }
    void Execute() override {}
    template <class A> void Fields(A&) {}
};

// Each engine message derives this with itself and lists its payload once
// in Fields.
template <class Derived>
using NEEngineMessageFields = NEMessageFields<Derived, NEEngineMessage>;

// 32: u8 player index; str player name.
class NEMAddPlayer : public NEEngineMessageFields<NEMAddPlayer> {
public:
    NEMAddPlayer() : NEMessageFields(knemtAddPlayer) {}
    NEMAddPlayer(uint8_t playerIndex, const UWideString& playerName);
    uint8_t GetPlayerIndex() const { return mPlayerIndex; }
    const UWideString& GetPlayerName() const { return mPlayerName; }
    const char* GetMessageLabel() const override { return "Add Player"; }

    template <class A> void Fields(A& a)
    {
        a.U8(mPlayerIndex);
        a.String(mPlayerName);
    }

private:
    uint8_t mPlayerIndex = 0;
    UWideString mPlayerName;
};

// 33: no payload.
class NEMAddPlayerResponse : public NEEngineMessageFields<NEMAddPlayerResponse> {
public:
    NEMAddPlayerResponse() : NEMessageFields(knemtAddPlayerResponse) {}
    const char* GetMessageLabel() const override { return "Add Player Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }
};

// 34: u8 is behind firewall; str password; str version; str player name;
// u32 binary checksum; i32 NAT negotiation cookie; u32 automatch
// civilisation 1; u32 automatch civilisation 2.
class NEMClientConnectionRequest : public NEEngineMessageFields<NEMClientConnectionRequest> {
public:
    NEMClientConnectionRequest() : NEMessageFields(knemtClientConnectionRequest) {}
    NEMClientConnectionRequest(const UWideString& playerName, const UWideString& version, uint32_t binaryChecksum,
                               bool isBehindFirewall, const UWideString& password, int32_t natNegotiationCookie,
                               uint32_t automatchCiv1, uint32_t automatchCiv2);
    bool GetIsBehindFirewall() const { return mIsBehindFirewall; }
    const UWideString& GetPassword() const { return mPassword; }
    const UWideString& GetVersion() const { return mVersion; }
    const UWideString& GetPlayerName() const { return mPlayerName; }
    uint32_t GetBinaryChecksum() const { return mBinaryChecksum; }
    int32_t GetGameSpyNATNegotiationCookie() const { return mNATNegotiationCookie; }
    uint32_t GetAutomatchCiv1() const { return mAutomatchCiv1; }
    uint32_t GetAutomatchCiv2() const { return mAutomatchCiv2; }
    const char* GetMessageLabel() const override { return "Client Connection Request"; }

    template <class A> void Fields(A& a)
    {
        a.Bool(mIsBehindFirewall);
        a.String(mPassword);
        a.String(mVersion);
        a.String(mPlayerName);
        a.U32(mBinaryChecksum);
        a.I32(mNATNegotiationCookie);
        a.U32(mAutomatchCiv1);
        a.U32(mAutomatchCiv2);
    }

private:
    bool mIsBehindFirewall = false;
    UWideString mPassword;
    UWideString mVersion;
    UWideString mPlayerName;
    uint32_t mBinaryChecksum = 0;
    int32_t mNATNegotiationCookie = 0;
    uint32_t mAutomatchCiv1 = 0;
    uint32_t mAutomatchCiv2 = 0;
};

// 35: i32 error; u8 UI slot number; u8 send-to slot; u32 current
// communications tick; str version.
class NEMClientConnectionRequestResponse : public NEEngineMessageFields<NEMClientConnectionRequestResponse> {
public:
    NEMClientConnectionRequestResponse() : NEMessageFields(knemtClientConnectionRequestResponse) {}
    NEMClientConnectionRequestResponse(long error, const UWideString& version, uint8_t sendToSlot,
                                       uint32_t currentCT, uint8_t uiSlotNumber);
    long GetError() const { return mError; }
    uint8_t GetUISlotNumber() const { return mUISlotNumber; }
    uint8_t GetSendToSlot() const { return mSendToSlot; }
    uint32_t GetCurrentCT() const { return mCurrentCT; }
    const UWideString& GetVersion() const { return mVersion; }
    const char* GetMessageLabel() const override { return "Client Connection Request Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.I32(mError);
        a.U8(mUISlotNumber);
        a.U8(mSendToSlot);
        a.U32(mCurrentCT);
        a.String(mVersion);
    }

private:
    int32_t mError = 0;
    uint8_t mUISlotNumber = 0;
    uint8_t mSendToSlot = 0;
    uint32_t mCurrentCT = 0;
    UWideString mVersion;
};

// 36: u8 is exiting.
class NEMClientDisconnectionNotification : public NEEngineMessageFields<NEMClientDisconnectionNotification> {
public:
    NEMClientDisconnectionNotification() : NEMessageFields(knemtClientDisconnectionNotification) {}
    explicit NEMClientDisconnectionNotification(bool isExiting);
    bool GetIsExiting() const { return mIsExiting; }
    const char* GetMessageLabel() const override { return "Client Disconnection Notification"; }

    template <class A> void Fields(A& a) { a.Bool(mIsExiting); }

private:
    bool mIsExiting = false;
};

// 37: i32 error.
class NEMClientDisconnectionNotificationResponse
    : public NEEngineMessageFields<NEMClientDisconnectionNotificationResponse> {
public:
    NEMClientDisconnectionNotificationResponse() : NEMessageFields(knemtClientDisconnectionNotificationResponse) {}
    explicit NEMClientDisconnectionNotificationResponse(long error);
    long GetError() const { return mError; }
    const char* GetMessageLabel() const override { return "Client Disconnection Notification Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.I32(mError); }

private:
    int32_t mError = 0;
};

// 41: u32 ping time start.
class NEMPlayerConnectionCheck : public NEEngineMessageFields<NEMPlayerConnectionCheck> {
public:
    NEMPlayerConnectionCheck() : NEMessageFields(knemtPlayerConnectionCheck) {}
    explicit NEMPlayerConnectionCheck(uint32_t pingTimeStart);
    uint32_t GetPingTimeStart() const { return mPingTimeStart; }
    const char* GetMessageLabel() const override { return "Player Connection Check"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.U32(mPingTimeStart); }

private:
    uint32_t mPingTimeStart = 0;
};

// 42: u32 ping time start.
class NEMPlayerConnectionCheckResponse : public NEEngineMessageFields<NEMPlayerConnectionCheckResponse> {
public:
    NEMPlayerConnectionCheckResponse() : NEMessageFields(knemtPlayerConnectionCheckResponse) {}
    explicit NEMPlayerConnectionCheckResponse(uint32_t pingTimeStart);
    uint32_t GetPingTimeStart() const { return mPingTimeStart; }
    const char* GetMessageLabel() const override { return "Player Connection Check Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.U32(mPingTimeStart); }

private:
    uint32_t mPingTimeStart = 0;
};

// 43: u8 player index; u8 player is out of synch; u8 game is exiting;
// u8 was booted. (The constructor takes them in another order.)
class NEMRemovePlayer : public NEEngineMessageFields<NEMRemovePlayer> {
public:
    NEMRemovePlayer() : NEMessageFields(knemtRemovePlayer) {}
    NEMRemovePlayer(uint8_t playerIndex, bool wasBooted, bool playerIsOOS, bool gameIsExiting);
    uint8_t GetPlayerIndex() const { return mPlayerIndex; }
    bool GetPlayerIsOOS() const { return mPlayerIsOOS; }
    bool GetGameIsExiting() const { return mGameIsExiting; }
    bool GetWasBooted() const { return mWasBooted; }
    const char* GetMessageLabel() const override { return "Remove Player"; }
    bool GetCanSendWhilePaused() const override { return true; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.U8(mPlayerIndex);
        a.Bool(mPlayerIsOOS);
        a.Bool(mGameIsExiting);
        a.Bool(mWasBooted);
    }

private:
    uint8_t mPlayerIndex = 0;
    bool mPlayerIsOOS = false;
    bool mGameIsExiting = false;
    bool mWasBooted = false;
};

// 45: u32 offset start time.
class NEMStartGame : public NEEngineMessageFields<NEMStartGame> {
public:
    NEMStartGame() : NEMessageFields(knemtStartGame) {}
    explicit NEMStartGame(uint32_t offsetStartTime);
    uint32_t GetOffsetStartTime() const { return mOffsetStartTime; }
    const char* GetMessageLabel() const override { return "Start Game"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.U32(mOffsetStartTime); }

private:
    uint32_t mOffsetStartTime = 0;
};

// 46: u32 application time at start.
class NEMStartGameResponse : public NEEngineMessageFields<NEMStartGameResponse> {
public:
    NEMStartGameResponse() : NEMessageFields(knemtStartGameResponse) {}
    explicit NEMStartGameResponse(uint32_t applicationTimeAtStart);
    uint32_t GetApplicationTimeAtStart() const { return mApplicationTimeAtStart; }
    const char* GetMessageLabel() const override { return "Start Game Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.U32(mApplicationTimeAtStart); }

private:
    uint32_t mApplicationTimeAtStart = 0;
};

// 47: no payload.
class NEMStopGame : public NEEngineMessageFields<NEMStopGame> {
public:
    NEMStopGame() : NEMessageFields(knemtStopGame) {}
    const char* GetMessageLabel() const override { return "Stop Game"; }
};

// 48: no payload.
class NEMStopGameResponse : public NEEngineMessageFields<NEMStopGameResponse> {
public:
    NEMStopGameResponse() : NEMessageFields(knemtStopGameResponse) {}
    const char* GetMessageLabel() const override { return "Stop Game Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }
};

// 49: u32 physics tick trigger; u8 dump world.
class NEMWorldDatabaseChecksum : public NEEngineMessageFields<NEMWorldDatabaseChecksum> {
public:
    NEMWorldDatabaseChecksum() : NEMessageFields(knemtWorldDatabaseChecksum) {}
    NEMWorldDatabaseChecksum(uint32_t physicsTickTrigger, bool dumpWorld);
    uint32_t GetPhysicsTickTrigger() const { return mPhysicsTickTrigger; }
    bool GetDumpWorld() const { return mDumpWorld; }
    const char* GetMessageLabel() const override { return "World Database Checksum"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.U32(mPhysicsTickTrigger);
        a.Bool(mDumpWorld);
    }

private:
    uint32_t mPhysicsTickTrigger = 0;
    bool mDumpWorld = false;
};

// 50: u32 communications tick; u32 world database checksum.
class NEMWorldDatabaseChecksumResponse : public NEEngineMessageFields<NEMWorldDatabaseChecksumResponse> {
public:
    NEMWorldDatabaseChecksumResponse() : NEMessageFields(knemtWorldDatabaseChecksumResponse) {}
    NEMWorldDatabaseChecksumResponse(uint32_t communicationsTick, uint32_t worldDatabaseChecksum);
    uint32_t GetCommunicationsTick() const { return mCommunicationsTick; }
    uint32_t GetWorldDatabaseChecksum() const { return mWorldDatabaseChecksum; }
    const char* GetMessageLabel() const override { return "World Database Checksum Response"; }

    template <class A> void Fields(A& a)
    {
        a.U32(mCommunicationsTick);
        a.U32(mWorldDatabaseChecksum);
    }

private:
    uint32_t mCommunicationsTick = 0;
    uint32_t mWorldDatabaseChecksum = 0;
};

// What a pause and an un-pause share: u32 unique id (their answer repeats
// it); u32 send-to-all-and-wait message id; u8 requesting send-to slot.
class NEMPauseChange : public NEEngineMessage {
public:
    NEMPauseChange(uint8_t type, uint32_t uniqueID, uint8_t requestingSendToSlot)
        : NEEngineMessage(type), mUniqueID(uniqueID), mRequestingSendToSlot(requestingSendToSlot)
    {
    }
    uint32_t GetUniqueID() const { return mUniqueID; }
    uint8_t GetRequestingSendToSlot() const { return mRequestingSendToSlot; }
    bool GetSendToAllAndWaitMessageID(uint32_t& outID) const override;
    void SetSendToAllAndWaitMessageID(uint32_t id) override { mSendToAllAndWaitMessageID = id; }
    // The answer of its own kind (52 to a pause, 54 to an un-pause) with the
    // same unique id.
    bool IsResponse(const NEMessage& other) const override;

    template <class A> void Fields(A& a)
    {
        a.U32(mUniqueID);
        a.U32(mSendToAllAndWaitMessageID);
        a.U8(mRequestingSendToSlot);
    }

private:
    uint32_t mUniqueID = 0;
    uint32_t mSendToAllAndWaitMessageID = 0;
    uint8_t mRequestingSendToSlot = 0;
};

// The answer to a pause or an un-pause: u32 unique id.
class NEMPauseChangeResponse : public NEEngineMessage {
public:
    NEMPauseChangeResponse(uint8_t type, uint32_t uniqueID) : NEEngineMessage(type), mUniqueID(uniqueID) {}
    uint32_t GetUniqueID() const { return mUniqueID; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.U32(mUniqueID); }

private:
    uint32_t mUniqueID = 0;
};

// 51: the shared fields.
class NEMPauseGame : public NEMessageFields<NEMPauseGame, NEMPauseChange> {
public:
    NEMPauseGame() : NEMessageFields(knemtPauseGame, 0, 0) {}
    NEMPauseGame(uint32_t uniqueID, uint8_t requestingSendToSlot)
        : NEMessageFields(knemtPauseGame, uniqueID, requestingSendToSlot)
    {
    }
    const char* GetMessageLabel() const override { return "Pause Game"; }
};

// 52
class NEMPauseGameResponse : public NEMessageFields<NEMPauseGameResponse, NEMPauseChangeResponse> {
public:
    NEMPauseGameResponse() : NEMessageFields(knemtPauseGameResponse, 0) {}
    explicit NEMPauseGameResponse(uint32_t uniqueID) : NEMessageFields(knemtPauseGameResponse, uniqueID) {}
    const char* GetMessageLabel() const override { return "Pause Game Response"; }
};

// 53: the shared fields; u8 should notify players.
class NEMUnPauseGame : public NEMessageFields<NEMUnPauseGame, NEMPauseChange> {
public:
    NEMUnPauseGame() : NEMessageFields(knemtUnPauseGame, 0, 0) {}
    NEMUnPauseGame(uint32_t uniqueID, uint8_t requestingSendToSlot, bool shouldNotifyPlayers)
        : NEMessageFields(knemtUnPauseGame, uniqueID, requestingSendToSlot), mShouldNotifyPlayers(shouldNotifyPlayers)
    {
    }
    bool GetShouldNotifyPlayers() const { return mShouldNotifyPlayers; }
    const char* GetMessageLabel() const override { return "Un-Pause Game"; }

    template <class A> void Fields(A& a)
    {
        NEMPauseChange::Fields(a);
        a.Bool(mShouldNotifyPlayers);
    }

private:
    bool mShouldNotifyPlayers = false;
};

// 54
class NEMUnPauseGameResponse : public NEMessageFields<NEMUnPauseGameResponse, NEMPauseChangeResponse> {
public:
    NEMUnPauseGameResponse() : NEMessageFields(knemtUnPauseGameResponse, 0) {}
    explicit NEMUnPauseGameResponse(uint32_t uniqueID) : NEMessageFields(knemtUnPauseGameResponse, uniqueID) {}
    const char* GetMessageLabel() const override { return "Un-Pause Game Response"; }
};

// 55: u32 current communications tick; u32 player number.
class NEMClientReconnectionRequest : public NEEngineMessageFields<NEMClientReconnectionRequest> {
public:
    NEMClientReconnectionRequest() : NEMessageFields(knemtClientReconnectionRequest) {}
    NEMClientReconnectionRequest(uint32_t currentCT, uint32_t playerNumber);
    uint32_t GetCurrentCT() const { return mCurrentCT; }
    uint32_t GetPlayerNumber() const { return mPlayerNumber; }
    const char* GetMessageLabel() const override { return "Client Reconnection Request"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.U32(mCurrentCT);
        a.U32(mPlayerNumber);
    }

private:
    uint32_t mCurrentCT = 0;
    uint32_t mPlayerNumber = 0;
};

// 56: i32 error; u8 new send-to slot; u32 current communications tick.
class NEMClientReconnectionRequestResponse : public NEEngineMessageFields<NEMClientReconnectionRequestResponse> {
public:
    NEMClientReconnectionRequestResponse() : NEMessageFields(knemtClientReconnectionRequestResponse) {}
    NEMClientReconnectionRequestResponse(long error, uint8_t newSendToSlot, uint32_t currentCT);
    long GetError() const { return mError; }
    uint8_t GetNewSendToSlot() const { return mNewSendToSlot; }
    uint32_t GetCurrentCT() const { return mCurrentCT; }
    const char* GetMessageLabel() const override { return "Client Reconnection Request Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.I32(mError);
        a.U8(mNewSendToSlot);
        a.U32(mCurrentCT);
    }

private:
    int32_t mError = 0;
    uint8_t mNewSendToSlot = 0;
    uint32_t mCurrentCT = 0;
};

// 57: no payload.
class NEMClientRequestPause : public NEEngineMessageFields<NEMClientRequestPause> {
public:
    NEMClientRequestPause() : NEMessageFields(knemtClientRequestPause) {}
    const char* GetMessageLabel() const override { return "Client Request Pause"; }
};

// 58: no payload.
class NEMServerIsAlive : public NEEngineMessageFields<NEMServerIsAlive> {
public:
    NEMServerIsAlive() : NEMessageFields(knemtServerIsAlive) {}
    const char* GetMessageLabel() const override { return "Server Is Alive"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }
};

// 59: u32 time stamp; u8 id; u32 data size; 525 bytes of data (the unused
// rest zero). A received data size above 525 is malformed.
class NEMXferMessage : public NEEngineMessageFields<NEMXferMessage> {
public:
    NEMXferMessage() : NEMessageFields(knemtXferMessage) {}
    // Copies dataSize bytes (at most 525) into the cleared data area and
    // takes the next stamp of the process-wide counter, which starts at 1.
    NEMXferMessage(uint8_t id, const void* data, uint32_t dataSize);
    uint8_t GetID() const { return mID; }
    const unsigned char* GetData() const { return mData; }
    uint32_t GetDataSize() const { return mDataSize; }
    uint32_t GetTimeStamp() const { return mTimeStamp; }
    // A 61 with the same time stamp.
    bool IsResponse(const NEMessage& other) const override;
    const char* GetMessageLabel() const override { return "Xfer Message"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }
    static uint32_t StaticExportSize() { return kneHeaderSize + 9 + kneXferDataSize; }

    template <class A> void Fields(A& a)
    {
        a.U32(mTimeStamp);
        a.U8(mID);
        a.U32(mDataSize);
        a.Check(mDataSize <= kneXferDataSize);
        a.Bytes(mData, kneXferDataSize);
    }

private:
    uint32_t mTimeStamp = 0;
    uint8_t mID = 0;
    uint32_t mDataSize = 0;
    unsigned char mData[kneXferDataSize] = {};
};

// 60: u8 client slot; u8 percent done; u32 transfer id; u8 status id.
class NEMXferStatus : public NEEngineMessageFields<NEMXferStatus> {
public:
    NEMXferStatus() : NEMessageFields(knemtXferStatus) {}
    NEMXferStatus(uint8_t clientSlot, uint8_t percentDone, uint32_t xferID, uint8_t statusID);
    uint8_t GetClientSlot() const { return mClientSlot; }
    uint8_t GetPercentDone() const { return mPercentDone; }
    uint32_t GetXferID() const { return mXferID; }
    uint8_t GetStatusID() const { return mStatusID; }
    const char* GetMessageLabel() const override { return "Xfer Status"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a)
    {
        a.U8(mClientSlot);
        a.U8(mPercentDone);
        a.U32(mXferID);
        a.U8(mStatusID);
    }

private:
    uint8_t mClientSlot = 0;
    uint8_t mPercentDone = 0;
    uint32_t mXferID = 0;
    uint8_t mStatusID = 0;
};

// 61: u32 time stamp.
class NEMXferMessageResponse : public NEEngineMessageFields<NEMXferMessageResponse> {
public:
    NEMXferMessageResponse() : NEMessageFields(knemtXferMessageResponse) {}
    explicit NEMXferMessageResponse(uint32_t timeStamp);
    uint32_t GetTimeStamp() const { return mTimeStamp; }
    const char* GetMessageLabel() const override { return "Xfer Message Response"; }
    bool GetCountsTowardsPlayerInputThrottle() const override { return false; }

    template <class A> void Fields(A& a) { a.U32(mTimeStamp); }

private:
    uint32_t mTimeStamp = 0;
};
