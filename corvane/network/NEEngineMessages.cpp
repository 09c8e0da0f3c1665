#include "corvane/network/NEEngineMessages.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "corvane/error/ESError.h"

namespace {
// Stamps of transfer messages made here; 0 is never handed out, since a
// receiver takes a stamp as new only when it is above the last it handled.
std::atomic<uint32_t> sNextXferTimeStamp{1};
} // namespace

NEMessage* NEMessage::CreateEngineMessage(uint8_t type)
{
    switch (type) {
    case knemtAddPlayer: return new (std::nothrow) NEMAddPlayer;
    case knemtAddPlayerResponse: return new (std::nothrow) NEMAddPlayerResponse;
    case knemtClientConnectionRequest: return new (std::nothrow) NEMClientConnectionRequest;
    case knemtClientConnectionRequestResponse: return new (std::nothrow) NEMClientConnectionRequestResponse;
    case knemtClientDisconnectionNotification: return new (std::nothrow) NEMClientDisconnectionNotification;
    case knemtClientDisconnectionNotificationResponse:
        return new (std::nothrow) NEMClientDisconnectionNotificationResponse;
    case knemtCommunicationsTick: return new (std::nothrow) NEMCommunicationsTick;
    case knemtCommunicationsTickResponse: return new (std::nothrow) NEMCommunicationsTickResponse;
    case knemtPhysicsTick: return new (std::nothrow) NEMPhysicsTick;
    case knemtPlayerConnectionCheck: return new (std::nothrow) NEMPlayerConnectionCheck;
    case knemtPlayerConnectionCheckResponse: return new (std::nothrow) NEMPlayerConnectionCheckResponse;
    case knemtRemovePlayer: return new (std::nothrow) NEMRemovePlayer;
    case knemtStartGame: return new (std::nothrow) NEMStartGame;
    case knemtStartGameResponse: return new (std::nothrow) NEMStartGameResponse;
    case knemtStopGame: return new (std::nothrow) NEMStopGame;
    case knemtStopGameResponse: return new (std::nothrow) NEMStopGameResponse;
    case knemtWorldDatabaseChecksum: return new (std::nothrow) NEMWorldDatabaseChecksum;
    case knemtWorldDatabaseChecksumResponse: return new (std::nothrow) NEMWorldDatabaseChecksumResponse;
    case knemtPauseGame: return new (std::nothrow) NEMPauseGame;
    case knemtPauseGameResponse: return new (std::nothrow) NEMPauseGameResponse;
    case knemtUnPauseGame: return new (std::nothrow) NEMUnPauseGame;
    case knemtUnPauseGameResponse: return new (std::nothrow) NEMUnPauseGameResponse;
    case knemtClientReconnectionRequest: return new (std::nothrow) NEMClientReconnectionRequest;
    case knemtClientReconnectionRequestResponse: return new (std::nothrow) NEMClientReconnectionRequestResponse;
    case knemtClientRequestPause: return new (std::nothrow) NEMClientRequestPause;
    case knemtServerIsAlive: return new (std::nothrow) NEMServerIsAlive;
    case knemtXferMessage: return new (std::nothrow) NEMXferMessage;
    case knemtXferStatus: return new (std::nothrow) NEMXferStatus;
    case knemtXferMessageResponse: return new (std::nothrow) NEMXferMessageResponse;
    default: return nullptr;
    }
}

// 32
NEMAddPlayer::NEMAddPlayer(uint8_t playerIndex, const UWideString& playerName)
    : NEEngineMessage(knemtAddPlayer), mPlayerIndex(playerIndex), mPlayerName(playerName)
{
}
uint32_t NEMAddPlayer::PayloadSize() const { return 1 + NEStringExportSize(mPlayerName); }
void NEMAddPlayer::ExportPayload(NEWireWriter& out) const
{
    out.U8(mPlayerIndex);
    out.String(mPlayerName);
}
bool NEMAddPlayer::ImportPayload(NEWireReader& in)
{
    in.U8(mPlayerIndex);
    in.String(mPlayerName);
    return !in.GetFailed();
}

// 34
NEMClientConnectionRequest::NEMClientConnectionRequest(const UWideString& playerName, const UWideString& version,
                                                       uint32_t binaryChecksum, bool isBehindFirewall,
                                                       const UWideString& password, int32_t natNegotiationCookie,
                                                       uint32_t automatchCiv1, uint32_t automatchCiv2)
    : NEEngineMessage(knemtClientConnectionRequest),
      mIsBehindFirewall(isBehindFirewall),
      mPassword(password),
      mVersion(version),
      mPlayerName(playerName),
      mBinaryChecksum(binaryChecksum),
      mNATNegotiationCookie(natNegotiationCookie),
      mAutomatchCiv1(automatchCiv1),
      mAutomatchCiv2(automatchCiv2)
{
}
uint32_t NEMClientConnectionRequest::PayloadSize() const
{
    return 1 + NEStringExportSize(mPassword) + NEStringExportSize(mVersion) + NEStringExportSize(mPlayerName) + 16;
}
void NEMClientConnectionRequest::ExportPayload(NEWireWriter& out) const
{
    out.Bool(mIsBehindFirewall);
    out.String(mPassword);
    out.String(mVersion);
    out.String(mPlayerName);
    out.U32(mBinaryChecksum);
    out.I32(mNATNegotiationCookie);
    out.U32(mAutomatchCiv1);
    out.U32(mAutomatchCiv2);
}
bool NEMClientConnectionRequest::ImportPayload(NEWireReader& in)
{
    in.Bool(mIsBehindFirewall);
    in.String(mPassword);
    in.String(mVersion);
    in.String(mPlayerName);
    in.U32(mBinaryChecksum);
    in.I32(mNATNegotiationCookie);
    in.U32(mAutomatchCiv1);
    in.U32(mAutomatchCiv2);
    return !in.GetFailed();
}

// 35
NEMClientConnectionRequestResponse::NEMClientConnectionRequestResponse(long error, const UWideString& version,
                                                                       uint8_t sendToSlot, uint32_t currentCT,
                                                                       uint8_t uiSlotNumber)
    : NEEngineMessage(knemtClientConnectionRequestResponse),
      mError(static_cast<int32_t>(error)),
      mUISlotNumber(uiSlotNumber),
      mSendToSlot(sendToSlot),
      mCurrentCT(currentCT),
      mVersion(version)
{
}
uint32_t NEMClientConnectionRequestResponse::PayloadSize() const { return 10 + NEStringExportSize(mVersion); }
void NEMClientConnectionRequestResponse::ExportPayload(NEWireWriter& out) const
{
    out.I32(mError);
    out.U8(mUISlotNumber);
    out.U8(mSendToSlot);
    out.U32(mCurrentCT);
    out.String(mVersion);
}
bool NEMClientConnectionRequestResponse::ImportPayload(NEWireReader& in)
{
    in.I32(mError);
    in.U8(mUISlotNumber);
    in.U8(mSendToSlot);
    in.U32(mCurrentCT);
    in.String(mVersion);
    return !in.GetFailed();
}

// 36, 37, 41, 42
NEMClientDisconnectionNotification::NEMClientDisconnectionNotification(bool isExiting)
    : NEEngineMessage(knemtClientDisconnectionNotification), mIsExiting(isExiting)
{
}
NEMClientDisconnectionNotificationResponse::NEMClientDisconnectionNotificationResponse(long error)
    : NEEngineMessage(knemtClientDisconnectionNotificationResponse), mError(static_cast<int32_t>(error))
{
}
NEMPlayerConnectionCheck::NEMPlayerConnectionCheck(uint32_t pingTimeStart)
    : NEEngineMessage(knemtPlayerConnectionCheck), mPingTimeStart(pingTimeStart)
{
}
NEMPlayerConnectionCheckResponse::NEMPlayerConnectionCheckResponse(uint32_t pingTimeStart)
    : NEEngineMessage(knemtPlayerConnectionCheckResponse), mPingTimeStart(pingTimeStart)
{
}

// 43
NEMRemovePlayer::NEMRemovePlayer(uint8_t playerIndex, bool wasBooted, bool playerIsOOS, bool gameIsExiting)
    : NEEngineMessage(knemtRemovePlayer),
      mPlayerIndex(playerIndex),
      mPlayerIsOOS(playerIsOOS),
      mGameIsExiting(gameIsExiting),
      mWasBooted(wasBooted)
{
}
void NEMRemovePlayer::ExportPayload(NEWireWriter& out) const
{
    out.U8(mPlayerIndex);
    out.Bool(mPlayerIsOOS);
    out.Bool(mGameIsExiting);
    out.Bool(mWasBooted);
}
bool NEMRemovePlayer::ImportPayload(NEWireReader& in)
{
    in.U8(mPlayerIndex);
    in.Bool(mPlayerIsOOS);
    in.Bool(mGameIsExiting);
    in.Bool(mWasBooted);
    return !in.GetFailed();
}

// 45, 46
NEMStartGame::NEMStartGame(uint32_t offsetStartTime) : NEEngineMessage(knemtStartGame), mOffsetStartTime(offsetStartTime)
{
}
NEMStartGameResponse::NEMStartGameResponse(uint32_t applicationTimeAtStart)
    : NEEngineMessage(knemtStartGameResponse), mApplicationTimeAtStart(applicationTimeAtStart)
{
}

// 49
NEMWorldDatabaseChecksum::NEMWorldDatabaseChecksum(uint32_t physicsTickTrigger, bool dumpWorld)
    : NEEngineMessage(knemtWorldDatabaseChecksum), mPhysicsTickTrigger(physicsTickTrigger), mDumpWorld(dumpWorld)
{
}
void NEMWorldDatabaseChecksum::ExportPayload(NEWireWriter& out) const
{
    out.U32(mPhysicsTickTrigger);
    out.Bool(mDumpWorld);
}
bool NEMWorldDatabaseChecksum::ImportPayload(NEWireReader& in)
{
    in.U32(mPhysicsTickTrigger);
    in.Bool(mDumpWorld);
    return !in.GetFailed();
}

// 50
NEMWorldDatabaseChecksumResponse::NEMWorldDatabaseChecksumResponse(uint32_t communicationsTick,
                                                                   uint32_t worldDatabaseChecksum)
    : NEEngineMessage(knemtWorldDatabaseChecksumResponse),
      mCommunicationsTick(communicationsTick),
      mWorldDatabaseChecksum(worldDatabaseChecksum)
{
}
void NEMWorldDatabaseChecksumResponse::ExportPayload(NEWireWriter& out) const
{
    out.U32(mCommunicationsTick);
    out.U32(mWorldDatabaseChecksum);
}
bool NEMWorldDatabaseChecksumResponse::ImportPayload(NEWireReader& in)
{
    in.U32(mCommunicationsTick);
    in.U32(mWorldDatabaseChecksum);
    return !in.GetFailed();
}

// 51, 52
NEMPauseGame::NEMPauseGame(uint32_t uniqueID, uint8_t requestingSendToSlot)
    : NEEngineMessage(knemtPauseGame), mUniqueID(uniqueID), mRequestingSendToSlot(requestingSendToSlot)
{
}
bool NEMPauseGame::GetSendToAllAndWaitMessageID(uint32_t& outID) const
{
    outID = mSendToAllAndWaitMessageID;
    return true;
}
bool NEMPauseGame::IsResponse(const NEMessage& other) const
{
    return other.GetType() == knemtPauseGameResponse &&
           static_cast<const NEMPauseGameResponse&>(other).GetUniqueID() == mUniqueID;
}
void NEMPauseGame::ExportPayload(NEWireWriter& out) const
{
    out.U32(mUniqueID);
    out.U32(mSendToAllAndWaitMessageID);
    out.U8(mRequestingSendToSlot);
}
bool NEMPauseGame::ImportPayload(NEWireReader& in)
{
    in.U32(mUniqueID);
    in.U32(mSendToAllAndWaitMessageID);
    in.U8(mRequestingSendToSlot);
    return !in.GetFailed();
}
NEMPauseGameResponse::NEMPauseGameResponse(uint32_t uniqueID) : NEEngineMessage(knemtPauseGameResponse), mUniqueID(uniqueID)
{
}

// 53, 54
NEMUnPauseGame::NEMUnPauseGame(uint32_t uniqueID, uint8_t requestingSendToSlot, bool shouldNotifyPlayers)
    : NEEngineMessage(knemtUnPauseGame),
      mUniqueID(uniqueID),
      mRequestingSendToSlot(requestingSendToSlot),
      mShouldNotifyPlayers(shouldNotifyPlayers)
{
}
bool NEMUnPauseGame::GetSendToAllAndWaitMessageID(uint32_t& outID) const
{
    outID = mSendToAllAndWaitMessageID;
    return true;
}
bool NEMUnPauseGame::IsResponse(const NEMessage& other) const
{
    return other.GetType() == knemtUnPauseGameResponse &&
           static_cast<const NEMUnPauseGameResponse&>(other).GetUniqueID() == mUniqueID;
}
void NEMUnPauseGame::ExportPayload(NEWireWriter& out) const
{
    out.U32(mUniqueID);
    out.U32(mSendToAllAndWaitMessageID);
    out.U8(mRequestingSendToSlot);
    out.Bool(mShouldNotifyPlayers);
}
bool NEMUnPauseGame::ImportPayload(NEWireReader& in)
{
    in.U32(mUniqueID);
    in.U32(mSendToAllAndWaitMessageID);
    in.U8(mRequestingSendToSlot);
    in.Bool(mShouldNotifyPlayers);
    return !in.GetFailed();
}
NEMUnPauseGameResponse::NEMUnPauseGameResponse(uint32_t uniqueID)
    : NEEngineMessage(knemtUnPauseGameResponse), mUniqueID(uniqueID)
{
}

// 55
NEMClientReconnectionRequest::NEMClientReconnectionRequest(uint32_t currentCT, uint32_t playerNumber)
    : NEEngineMessage(knemtClientReconnectionRequest), mCurrentCT(currentCT), mPlayerNumber(playerNumber)
{
}
void NEMClientReconnectionRequest::ExportPayload(NEWireWriter& out) const
{
    out.U32(mCurrentCT);
    out.U32(mPlayerNumber);
}
bool NEMClientReconnectionRequest::ImportPayload(NEWireReader& in)
{
    in.U32(mCurrentCT);
    in.U32(mPlayerNumber);
    return !in.GetFailed();
}

// 56
NEMClientReconnectionRequestResponse::NEMClientReconnectionRequestResponse(long error, uint8_t newSendToSlot,
                                                                           uint32_t currentCT)
    : NEEngineMessage(knemtClientReconnectionRequestResponse),
      mError(static_cast<int32_t>(error)),
      mNewSendToSlot(newSendToSlot),
      mCurrentCT(currentCT)
{
}
void NEMClientReconnectionRequestResponse::ExportPayload(NEWireWriter& out) const
{
    out.I32(mError);
    out.U8(mNewSendToSlot);
    out.U32(mCurrentCT);
}
bool NEMClientReconnectionRequestResponse::ImportPayload(NEWireReader& in)
{
    in.I32(mError);
    in.U8(mNewSendToSlot);
    in.U32(mCurrentCT);
    return !in.GetFailed();
}

// 59
NEMXferMessage::NEMXferMessage(uint8_t id, const void* data, uint32_t dataSize)
    : NEEngineMessage(knemtXferMessage),
      mTimeStamp(sNextXferTimeStamp.fetch_add(1, std::memory_order_relaxed)),
      mID(id),
      mDataSize(std::min(dataSize, kneXferDataSize))
{
    ES_VERIFY(dataSize <= kneXferDataSize);
    if (mDataSize > 0 && data != nullptr) std::memcpy(mData, data, mDataSize);
}
bool NEMXferMessage::IsResponse(const NEMessage& other) const
{
    return other.GetType() == knemtXferMessageResponse &&
           static_cast<const NEMXferMessageResponse&>(other).GetTimeStamp() == mTimeStamp;
}
void NEMXferMessage::ExportPayload(NEWireWriter& out) const
{
    out.U32(mTimeStamp);
    out.U8(mID);
    out.U32(mDataSize);
    out.Bytes(mData, kneXferDataSize);
}
bool NEMXferMessage::ImportPayload(NEWireReader& in)
{
    in.U32(mTimeStamp);
    in.U8(mID);
    in.U32(mDataSize);
    if (in.GetFailed()) return false;
    if (mDataSize > kneXferDataSize) {
        in.Fail();
        return false;
    }
    return in.Bytes(mData, kneXferDataSize);
}

// 60, 61
NEMXferStatus::NEMXferStatus(uint8_t clientSlot, uint8_t percentDone, uint32_t xferID, uint8_t statusID)
    : NEEngineMessage(knemtXferStatus),
      mClientSlot(clientSlot),
      mPercentDone(percentDone),
      mXferID(xferID),
      mStatusID(statusID)
{
}
void NEMXferStatus::ExportPayload(NEWireWriter& out) const
{
    out.U8(mClientSlot);
    out.U8(mPercentDone);
    out.U32(mXferID);
    out.U8(mStatusID);
}
bool NEMXferStatus::ImportPayload(NEWireReader& in)
{
    in.U8(mClientSlot);
    in.U8(mPercentDone);
    in.U32(mXferID);
    in.U8(mStatusID);
    return !in.GetFailed();
}
NEMXferMessageResponse::NEMXferMessageResponse(uint32_t timeStamp)
    : NEEngineMessage(knemtXferMessageResponse), mTimeStamp(timeStamp)
{
}
