/*
 * Numbers outgoing selections so that each later order carries the number of the selection it was
 * given under. StampOutgoing advances the number and applies the selection locally in one locked
 * step; the accessors read and set the same state under the same lock.
 */
#include "halvenmoor/comms/ZVSelectionSequence.h"

#include "halvenmoor/comms/ZVGameMessages.h"

void ZVSelectionSequence::Reset()
{
    std::lock_guard guard(mLock);
    mCurrent = 0;
    for (uint8_t& last : mLastExecuted) last = 0;
    mApplyingFastSelection = false;
    mMigrating = false;
}

uint8_t ZVSelectionSequence::GetCurrent() const
{
    std::lock_guard guard(mLock);
    return mCurrent;
}

void ZVSelectionSequence::SetCurrent(uint8_t value)
{
    std::lock_guard guard(mLock);
    mCurrent = value;
}

uint8_t ZVSelectionSequence::GetLastExecuted(uint32_t playerNumber) const
{
    std::lock_guard guard(mLock);
    return playerNumber < kPlayers ? mLastExecuted[playerNumber] : 0;
}

void ZVSelectionSequence::SetLastExecuted(uint32_t playerNumber, uint8_t value)
{
    std::lock_guard guard(mLock);
    if (playerNumber < kPlayers) mLastExecuted[playerNumber] = value;
}

bool ZVSelectionSequence::GetIsApplyingFastSelection() const
{
    std::lock_guard guard(mLock);
    return mApplyingFastSelection;
}

bool ZVSelectionSequence::GetIsMigrating() const
{
    std::lock_guard guard(mLock);
    return mMigrating;
}

void ZVSelectionSequence::SetIsMigrating(bool migrating)
{
    std::lock_guard guard(mLock);
    mMigrating = migrating;
}

ZVSelectionSequence::Stamp ZVSelectionSequence::StampOutgoing(ZVMessage& message, bool hostIsPlayingBack,
                                                              const std::function<void(ZVMessage&)>& applyFastSelection)
{
    const uint8_t type = message.GetType();
    if (type < knemtFirstGameMessage) return Stamp::kNone;
    std::lock_guard guard(mLock);
    // With the number at 5, a move order takes 5, the next selection takes 6, and orders after it
    // take 6 as well.
    if (!ZVMessage::IsSelectionType(type)) {
        message.SetSelectionSequence(mCurrent);
        return Stamp::kCurrent;
    }
    // Both early returns come before the number advances, so a selection that is held back leaves
    // no gap in the sequence.
    if (mMigrating) return Stamp::kNone;
    if (hostIsPlayingBack && type != kzvmtSelectUnit && type != kzvmtUnselectAllUnits) return Stamp::kDropped;
    mCurrent = static_cast<uint8_t>(mCurrent + 1);
    message.SetSelectionSequence(mCurrent);
    mApplyingFastSelection = true;
    // The lock is held during this call; as it is recursive, the callback can use the accessors on
    // the same thread.
    if (applyFastSelection) applyFastSelection(message);
    mApplyingFastSelection = false;
    return Stamp::kAdvanced;
}
