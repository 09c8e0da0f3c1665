/*
 * Builds the engine's messages in both directions. To send, a constructor takes the payload
 * values; to receive, CreateEngineMessage makes an empty object of the class that belongs to a
 * type byte, whose fields are then filled from the packet. Messages that wait for an answer
 * recognise it through IsResponse, which compares the type first and then an id or stamp that the
 * answer repeats. The one piece of shared state is the atomic stamp counter for transfer messages.
 */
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

// Maps a type number to a new default-constructed message, which the caller owns. Null means
// either a type with no case here or a failed allocation, since new (std::nothrow) does not throw;
// the caller cannot tell the two apart and must test the result before filling it.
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
    // The tick messages are declared in NEMPlayerInput.h but are created here too, so the whole
    // range of types goes through this one switch.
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
    // The default forms of the pause messages hand their own type to the shared base and leave the
    // ids at 0 until the import. The type has to be right from the start because
    // NEMPauseChange::IsResponse chooses the expected answer by it.
    case knemtPauseGame: return new (std::nothrow) NEMPauseGame;
    case knemtPauseGameResponse: return new (std::nothrow) NEMPauseGameResponse;
    case knemtUnPauseGame: return new (std::nothrow) NEMUnPauseGame;
    case knemtUnPauseGameResponse: return new (std::nothrow) NEMUnPauseGameResponse;
    case knemtClientReconnectionRequest: return new (std::nothrow) NEMClientReconnectionRequest;
    case knemtClientReconnectionRequestResponse: return new (std::nothrow) NEMClientReconnectionRequestResponse;
    case knemtClientRequestPause: return new (std::nothrow) NEMClientRequestPause;
    case knemtServerIsAlive: return new (std::nothrow) NEMServerIsAlive;
    // The default constructor leaves the stamp at 0 and does not touch the counter. An incoming
    // message therefore uses up no local stamp and takes the sender's when its fields are read.
    case knemtXferMessage: return new (std::nothrow) NEMXferMessage;
    case knemtXferStatus: return new (std::nothrow) NEMXferStatus;
    case knemtXferMessageResponse: return new (std::nothrow) NEMXferMessageResponse;
    // A new message class needs a case above; without one its type ends here and gives null, as
    // the unused 44 does.
    default: return nullptr;
    }
}

// 32
NEMAddPlayer::NEMAddPlayer(uint8_t playerIndex, const UWideString& playerName)
    : NEMessageFields(knemtAddPlayer), mPlayerIndex(playerIndex), mPlayerName(playerName)
{
}

// 34
NEMClientConnectionRequest::NEMClientConnectionRequest(const UWideString& playerName, const UWideString& version,
                                                       uint32_t binaryChecksum, bool isBehindFirewall,
                                                       const UWideString& password, int32_t natNegotiationCookie,
                                                       uint32_t automatchCiv1, uint32_t automatchCiv2)
    : NEMessageFields(knemtClientConnectionRequest),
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

// 35
NEMClientConnectionRequestResponse::NEMClientConnectionRequestResponse(long error, const UWideString& version,
                                                                       uint8_t sendToSlot, uint32_t currentCT,
                                                                       uint8_t uiSlotNumber)
    : NEMessageFields(knemtClientConnectionRequestResponse),
      mError(static_cast<int32_t>(error)),
      mUISlotNumber(uiSlotNumber),
      mSendToSlot(sendToSlot),
      mCurrentCT(currentCT),
      mVersion(version)
{
}

// 36, 37, 41, 42
NEMClientDisconnectionNotification::NEMClientDisconnectionNotification(bool isExiting)
    : NEMessageFields(knemtClientDisconnectionNotification), mIsExiting(isExiting)
{
}
// Errors are passed as long, whose width differs between platforms, but travel as an i32. The cast
// fixes the size here, as in the other responses that carry an error.
NEMClientDisconnectionNotificationResponse::NEMClientDisconnectionNotificationResponse(long error)
    : NEMessageFields(knemtClientDisconnectionNotificationResponse), mError(static_cast<int32_t>(error))
{
}
NEMPlayerConnectionCheck::NEMPlayerConnectionCheck(uint32_t pingTimeStart)
    : NEMessageFields(knemtPlayerConnectionCheck), mPingTimeStart(pingTimeStart)
{
}
// Has the same single field as the check it answers. When the check's start time is passed in
// unchanged, the side that sent the check can compare it with its own clock, and the two machines'
// clocks need not agree.
NEMPlayerConnectionCheckResponse::NEMPlayerConnectionCheckResponse(uint32_t pingTimeStart)
    : NEMessageFields(knemtPlayerConnectionCheckResponse), mPingTimeStart(pingTimeStart)
{
}

// 43
NEMRemovePlayer::NEMRemovePlayer(uint8_t playerIndex, bool wasBooted, bool playerIsOOS, bool gameIsExiting)
    : NEMessageFields(knemtRemovePlayer),
      mPlayerIndex(playerIndex),
      mPlayerIsOOS(playerIsOOS),
      mGameIsExiting(gameIsExiting),
      mWasBooted(wasBooted)
{
}

// 45, 46
NEMStartGame::NEMStartGame(uint32_t offsetStartTime)
    : NEMessageFields(knemtStartGame), mOffsetStartTime(offsetStartTime)
{
}
NEMStartGameResponse::NEMStartGameResponse(uint32_t applicationTimeAtStart)
    : NEMessageFields(knemtStartGameResponse), mApplicationTimeAtStart(applicationTimeAtStart)
{
}

// 49
NEMWorldDatabaseChecksum::NEMWorldDatabaseChecksum(uint32_t physicsTickTrigger, bool dumpWorld)
    : NEMessageFields(knemtWorldDatabaseChecksum), mPhysicsTickTrigger(physicsTickTrigger), mDumpWorld(dumpWorld)
{
}

// 50
NEMWorldDatabaseChecksumResponse::NEMWorldDatabaseChecksumResponse(uint32_t communicationsTick,
                                                                   uint32_t worldDatabaseChecksum)
    : NEMessageFields(knemtWorldDatabaseChecksumResponse),
      mCommunicationsTick(communicationsTick),
      mWorldDatabaseChecksum(worldDatabaseChecksum)
{
}

// 51 to 54
bool NEMPauseChange::GetSendToAllAndWaitMessageID(uint32_t& outID) const
{
    // True says that this kind of message carries such an id, not that one has been set: until
    // SetSendToAllAndWaitMessageID is called or the fields are imported, outID receives 0.
    outID = mSendToAllAndWaitMessageID;
    return true;
}
bool NEMPauseChange::IsResponse(const NEMessage& other) const
{
    // One body serves both kinds, so the expected answer depends on the object's own type: 52 for
    // a pause, and 54 for anything else, which in practice is the un-pause.
    const uint8_t answer = GetType() == knemtPauseGame ? knemtPauseGameResponse : knemtUnPauseGameResponse;
    // The type test must stay in front of the cast, because only the two answer types derive from
    // NEMPauseChangeResponse. A pause with unique id 7 accepts a 52 with id 7, but neither a 52
    // with id 8 nor a 54 with id 7.
    return other.GetType() == answer && static_cast<const NEMPauseChangeResponse&>(other).GetUniqueID() == mUniqueID;
}

// 55
NEMClientReconnectionRequest::NEMClientReconnectionRequest(uint32_t currentCT, uint32_t playerNumber)
    : NEMessageFields(knemtClientReconnectionRequest), mCurrentCT(currentCT), mPlayerNumber(playerNumber)
{
}

// 56
NEMClientReconnectionRequestResponse::NEMClientReconnectionRequestResponse(long error, uint8_t newSendToSlot,
                                                                           uint32_t currentCT)
    : NEMessageFields(knemtClientReconnectionRequestResponse),
      mError(static_cast<int32_t>(error)),
      mNewSendToSlot(newSendToSlot),
      mCurrentCT(currentCT)
{
}

// 59
NEMXferMessage::NEMXferMessage(uint8_t id, const void* data, uint32_t dataSize)
    : NEMessageFields(knemtXferMessage),
      mTimeStamp(sNextXferTimeStamp.fetch_add(1, std::memory_order_relaxed)),
      mID(id),
      mDataSize(std::min(dataSize, kneXferDataSize))
{
    // Reports an oversized request. The initialiser has already limited mDataSize, so with a
    // dataSize of 600 the copy below still moves just 525 bytes and the remaining 75 are not sent.
    ES_VERIFY(dataSize <= kneXferDataSize);
    // mData starts out zeroed, and the full 525 bytes travel whatever the size: for 100 bytes of
    // data, bytes 100 to 524 go out as zeros. A null data pointer copies nothing but keeps the
    // given size, so the receiver sees that many zero bytes.
    if (mDataSize > 0 && data != nullptr) std::memcpy(mData, data, mDataSize);
}
bool NEMXferMessage::IsResponse(const NEMessage& other) const
{
    // As with the pause messages, the type is checked before the cast. The stamp, not mID, ties an
    // answer to its message, so two messages with the same id are still acknowledged separately.
    return other.GetType() == knemtXferMessageResponse &&
           static_cast<const NEMXferMessageResponse&>(other).GetTimeStamp() == mTimeStamp;
}

// 60, 61
NEMXferStatus::NEMXferStatus(uint8_t clientSlot, uint8_t percentDone, uint32_t xferID, uint8_t statusID)
    : NEMessageFields(knemtXferStatus),
      mClientSlot(clientSlot),
      mPercentDone(percentDone),
      mXferID(xferID),
      mStatusID(statusID)
{
}
// Takes the stamp of the message being answered and draws none from the counter; any other value
// would fail the sender's IsResponse.
NEMXferMessageResponse::NEMXferMessageResponse(uint32_t timeStamp)
    : NEMessageFields(knemtXferMessageResponse), mTimeStamp(timeStamp)
{
}
