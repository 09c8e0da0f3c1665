// The host's tuning to its slowest member, booting of players who stop
// answering, and the comparison of the machines' world checksums.

#include <algorithm>
#include <map>

#include "corvane/network/NECommsInternal.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/thread/TSEvent.h"

using necomms::Guard;

// The four figures are copied under one hold of the tick lock. Before the game is published the
// lock is left alone and a value-initialized set is returned.
NETuningFigures NESynchronousServer::GetTuningFigures()
{
    if (!mGameWasPublished) return {};
    Guard guard(mSendCommunicationsTickLock);
    return {mNetworkTuningState, mResendCount, mHoldCount, mSlowDownSteps};
}

// Runs one tuning pass. The result is that of TuneForSlowNetwork: the CPU pass runs only in a
// running game and returns true at every exit, so it never holds the tick back.
bool NESynchronousServer::TuneServer()
{
    bool go = TuneForSlowNetwork();
    if (!go) mMessageManager->SetForceTickWhenAnswered(true);
    if (mGameState == knessRunning) {
        const bool cpu = TuneForSlowCPU();
        if (go) go = cpu;
    }
    if (!mLaggingList.empty()) {
        ReportLagStatus(mLaggingList, mLagFlag);
        mLagReported = true;
        mLaggingList.clear();
        // The flag is cleared only together with a report. If a state sets it while the list is
        // empty and no report is open, it stays set and goes out with the next list.
        mLagFlag = false;
    } else if (mLagReported) {
        // One last report with an empty list tells that the lag is over; mLagReported keeps it
        // from being repeated at each quiet pass.
        ReportLagStatus(mLaggingList, mLagFlag);
        mLagReported = false;
        mLagFlag = false;
    }
    return go;
}

// Works out how many physics ticks fall to one communications tick. Both divisions truncate: at
// 400 ms there are 2 ticks a second, so a rate of 30 gives 15. An interval above 1000 ms gives 0
// ticks a second and takes the cap of 254, which also keeps the value within its byte.
void NESynchronousServer::RecomputePTsPerCT(uint32_t rate)
{
    const uint32_t current = mSendInterval;
    const uint32_t interval = current == 0 || current == kneNoTicks ? 1000 : current;
    const uint32_t perSecond = 1000 / interval;
    const uint32_t perCT = perSecond == 0 ? 254 : rate / perSecond;
    mPTsPerCT = static_cast<uint8_t>(perCT >= 255 ? 254 : perCT);
}

uint8_t NESynchronousServer::GetSlowestClientCPU() const { return mMessageManager->SlowestClientCPU(); }

bool NESynchronousServer::TuneForSlowCPU()
{
    uint32_t t = mMessageManager->MaxPhysicsTickTime();
    // A time of 0 would divide by zero below; a factor of 0 or less is replaced for the same
    // reason.
    if (t == 0) t = 1;
    const float factor = mCPUFactor <= 0 ? 1.0f : mCPUFactor;
    auto rate = static_cast<uint32_t>(static_cast<uint8_t>(static_cast<uint32_t>(1000.0f / (t * factor))));
    if (rate > mMaxPhysicsTicksPerSecond) {
        rate = mMaxPhysicsTicksPerSecond;
        if (mSlowProcessorCount > 0) --mSlowProcessorCount;
    } else if (rate <= mMinPhysicsTicksPerSecond) {
        rate = mMinPhysicsTicksPerSecond;
        // Slow passes add 2, passes above the maximum take 1 off, and those between leave the
        // count alone. From 0, eight slow passes in a row reach 16 and so pass the limit of 15.
        mSlowProcessorCount += 2;
    }
    if (mSlowProcessorCount >= 15) {
        mSlowProcessorCount = 0;
        const uint8_t slot = GetSlowestClientCPU();
        if (slot != kneSlotAll) mLaggingList.push_back(slot);
    }
    mPhysicsRate = rate;
    mPhysicsTicksPerSecond = static_cast<uint8_t>(rate);
    RecomputePTsPerCT(rate);
    return true;
}

// Only appends to the list, which TuneServer reports and empties at the end of the pass. A slot
// already put there by another step is not filtered out.
void NESynchronousServer::MarkUnansweredPlayers()
{
    for (uint8_t slot = mMessageManager->FirstUnanswered(mLastCTMessageID); slot != kneSlotAll;
         slot = mMessageManager->NextUnanswered(slot, mLastCTMessageID)) {
        mLaggingList.push_back(slot);
    }
}

// One step of a state machine, run once a pass; true lets the caller go on, false holds it. States
// 0 and 1 watch and adjust the interval, 2 and 3 resend an unanswered tick, 4 boots, and 5 accepts
// a slow but answering machine.
bool NESynchronousServer::TuneForSlowNetwork()
{
    const uint32_t interval = mSendInterval;
    mIntervalStep = interval < 500 ? 10 : interval < 1000 ? 20 : 100;
    const bool outstanding = mMessageManager->CountOutstanding(mLastCTMessageID) > 0;
    auto change = [&](uint32_t newInterval) {
        SetIntervalSignalled(newInterval);
        // The physics ticks per communications tick depend on the interval, so they are worked out
        // again at every change. Until the CPU pass has set mPhysicsRate, the configured rate
        // serves.
        RecomputePTsPerCT(mPhysicsRate != 0 ? mPhysicsRate : static_cast<uint32_t>(mPhysicsTicksPerSecond));
    };
    auto resetAnswered = [&]() {
        mResendCount = 0;
        mNetworkTuningState = 0;
        mHoldCount = 0;
        return true;
    };
    switch (mNetworkTuningState) {
    case 0:
        ++mHoldCount;
        mNetworkTuningState = 1;
        // Only the second entry without a reset of mHoldCount costs a held pass; other entries go
        // straight on to state 1.
        if (mHoldCount == 2) return false;
        [[fallthrough]];
    case 1: {
        if (outstanding) {
            ++mLatePasses;
            // mLateCount starts the resending after two late passes in a row. mLatePasses goes on
            // adding up through the resend rounds until a pass in state 1 finds everything
            // answered.
            if (++mLateCount >= 2) {
                mLateCount = 0;
                mNetworkTuningState = 2;
            }
            return false;
        }
        mLateCount = 0;
        const uint32_t m = mMessageManager->MaxAverageRoundTrip();
        mLastLargestRoundTrip = m;
        if (interval != kneNoTicks) {
            if (m > interval) {
                if (m + mIntervalMargin > mMaxSendInterval) {
                    // The round trip does not fit even the longest interval. Twenty such passes
                    // are tried at that interval, and the next one goes to state 5; passes that
                    // shorten the interval take steps off again.
                    if (mSlowDownSteps >= 20) {
                        mSlowDownSteps = 0;
                        mNetworkTuningState = 5;
                    } else {
                        ++mSlowDownSteps;
                        change(mMaxSendInterval);
                        MarkUnansweredPlayers();
                    }
                } else {
                    // With a margin of 50, a round trip of 600 against an interval of 400 gives
                    // 650.
                    change(m + mIntervalMargin);
                }
            } else if (mLatePasses >= 10) {
                if (interval + mIntervalMargin > mMaxSendInterval) {
                    mNetworkTuningState = 5;
                } else {
                    change(interval + mIntervalMargin);
                    MarkUnansweredPlayers();
                }
            } else if (interval > mIntervalStep && interval - mIntervalStep > 350) {
                if (mSlowDownSteps > 0) --mSlowDownSteps;
                change(interval - mIntervalStep);
            }
        }
        mLatePasses = 0;
        return true;
    }
    case 2:
        if (outstanding) {
            mMessageManager->Resend(mLastCTMessageID);
            ++mResendCount;
            mNetworkTuningState = 3;
            return false;
        }
        return resetAnswered();
    case 3:
        if (outstanding) {
            // The tick goes again at every pass: on a lossy network one of
            // many sendings gets through where one of a few would not.
            if (mResendCount % 3 == 0) mLagFlag = true;
            mMessageManager->Resend(mLastCTMessageID);
            ++mResendCount;
            // The resend in state 2 counts as the first, so the sixth comes at the fifth
            // unanswered pass here.
            if (mResendCount >= 6) {
                mResendCount = 0;
                mNetworkTuningState = 4;
                if (interval != kneNoTicks && interval + mIntervalMargin <= mMaxSendInterval) {
                    // This counts towards the same limit of 20 as the passes with too long a round
                    // trip.
                    ++mSlowDownSteps;
                    change(mMaxSendInterval);
                }
                MarkUnansweredPlayers();
            }
            return false;
        }
        return resetAnswered();
    case 5: {
        // Every machine answers, the slowest beyond the longest interval:
        // a slow machine is still a live one. It is reported as lagging and
        // the game goes at its pace, each tick waiting for its answer at
        // the longest interval; only a machine that stops answering (state
        // 4) is removed.
        mNetworkTuningState = 0;
        mSlowDownSteps = 0;
        const uint8_t slowest = mMessageManager->SlowestResponder();
        if (slowest != kneSlotAll && slowest != kneSlotHost) mLaggingList.push_back(slowest);
        mLagFlag = true;
        if (interval != mMaxSendInterval && interval != kneNoTicks) change(mMaxSendInterval);
        // (The tick sent at the last pass may not be answered yet.)
        return !outstanding;
    }
    case 4: {
        mNetworkTuningState = 0;
        const uint8_t state = mGameState;
        // Outside the open and closed states, a first arrival with mHoldCount below 2 goes back to
        // state 0, so the late and resend passes are gone through once more before anyone is
        // booted.
        if (mHoldCount < 2 && state != knessOpen && state != knessClosed) {
            mLagFlag = true;
            return false;
        }
        // Only a machine that has sent nothing for the silence limit goes;
        // one heard from since is live, and the tick goes on being sent to it.
        if (!BootAllLaggers(mLastCTMessageID, kneClientSilenceLimit)) {
            mLagFlag = true;
            MarkUnansweredPlayers();
            mNetworkTuningState = 2;
            return false;
        }
        // Nobody unanswered has been heard from lately, so the interval tuned for them is dropped
        // and the hold count starts afresh.
        change(mDefaultSendInterval);
        mHoldCount = 0;
        return false;
    }
    default: mNetworkTuningState = 0; return false;
    }
}

// Boots the slots that have not answered the message and returns false if one was spared because
// it was heard from within the silence limit. A limit of 0 spares nobody but the host. Having
// nobody to boot gives true.
bool NESynchronousServer::BootAllLaggers(uint32_t messageNumber, uint32_t silence)
{
    std::vector<uint8_t> slots;
    bool heardFrom = false;
    for (uint8_t slot = mMessageManager->FirstUnanswered(messageNumber); slot != kneSlotAll;
         slot = mMessageManager->NextUnanswered(slot, messageNumber)) {
        // The host never boots itself.
        if (slot == kneSlotHost) continue;
        if (silence != 0 && !mMessageManager->IsSilent(slot, silence)) {
            heardFrom = true;
            continue;
        }
        // Slots are gathered first, so the walk over the unanswered is finished before BootPlayer
        // is called.
        slots.push_back(slot);
    }
    if (!slots.empty() && mGameState == knessRunning) {
        // The pause, BeforeBootPlayers and the unpause happen once for the whole batch, before the
        // first player is booted.
        if (mPauseGameEvent != nullptr) mPauseGameEvent->Set();
        BeforeBootPlayers();
        if (mUnpauseGameEvent != nullptr) mUnpauseGameEvent->Set();
    }
    for (uint8_t slot : slots) BootPlayer(slot, true, false, false);
    return !heardFrom;
}

void NESynchronousServer::RemovePlayerFromGameInProgress(uint8_t slot, bool wasBooted, bool isOutOfSynch,
                                                         bool gameIsExiting)
{
    uint8_t playerIndex = kneSlotHost;
    if (slot != kneSlotHost) {
        if (mMaxPlayers < 2) return;
        bool found = false;
        // Messages name a player index, not a slot, so the first active player sent to this slot
        // is looked up. If there is none, nothing is sent or changed.
        for (uint32_t index = 1; index < mMaxPlayers; ++index) {
            const auto player = static_cast<uint8_t>(index);
            if (GetPlayerIsActive(player) && GetSendToSlotOfPlayer(player) == slot) {
                playerIndex = player;
                found = true;
                break;
            }
        }
        if (!found) return;
        if (wasBooted) {
            // The machine no longer gets the ticks, so it would never see
            // the removal they carry: it is told on its own first, and can
            // leave the game instead of waiting for a host gone silent.
            NEMessageRef<> told(new NEMRemovePlayer(playerIndex, wasBooted, isOutOfSynch, gameIsExiting));
            told->SetOriginatingSlot(kneSlotHost);
            told->SetForSpecificSlot(slot);
            SendMessageTo(told.Get(), slot, false);
            UnregisterSlot(slot);
            const uint8_t humans = GetNumHumanPlayers();
            // The test above keeps the unsigned count from wrapping below 0.
            if (humans > 0) SetNumHumanPlayers(static_cast<uint8_t>(humans - 1));
        }
    }
    ProcessLocalUserInput(new NEMRemovePlayer(playerIndex, wasBooted, isOutOfSynch, gameIsExiting), kneSlotAll);
    // When the host itself goes, a tick is sent at once rather than left to a later pass.
    if (slot == kneSlotHost) SendCommunicationsTick(false, false);
}

// Collects the answers for one tick and compares them once there are as many as human players. A
// repeated answer from a slot replaces its earlier one.
void NESynchronousServer::LogChecksumResponse(const NEMWorldDatabaseChecksumResponse* response)
{
    if (mChecksumLock == nullptr) return;
    Guard guard(mChecksumLock);
    const uint32_t tick = response->GetCommunicationsTick();
    const uint32_t checksum = response->GetWorldDatabaseChecksum();
    const uint8_t from = response->GetOriginatingSlot();
    const uint8_t humans = GetNumHumanPlayers();
    if (tick == 0 || humans <= 1) return;
    // Only ticks the host asked checksums for, and only from its players.
    if (std::find(mChecksumTicksAsked.begin(), mChecksumTicksAsked.end(), tick) == mChecksumTicksAsked.end()) return;
    if (!mMessageManager->IsRegistered(from)) return;
    auto record = mChecksums.find(tick);
    if (record == mChecksums.end()) {
        mChecksums[tick][from] = checksum;
        return;
    }
    record->second[from] = checksum;
    if (record->second.size() < humans) return;
    std::map<uint32_t, uint32_t> counts;
    for (const auto& [slot, value] : record->second) ++counts[value];
    if (counts.size() > 1) {
        // Two differing machines have no majority, so the host's world counts as the right one.
        if (humans == 2) {
            for (const auto& [slot, value] : record->second) {
                if (slot != kneSlotHost) mOutOfSynchList.push_back(slot);
            }
        } else {
            const auto hostEntry = record->second.find(kneSlotHost);
            const bool hostGave = hostEntry != record->second.end();
            uint32_t majority = 0;
            uint32_t best = 0;
            for (const auto& [value, count] : counts) {
                // A tie goes to the host's value: if the host and one client give 7 and two
                // clients give 9, 7 wins and the latter two are listed. An outvoted host is listed
                // itself.
                if (count > best || (count == best && hostGave && hostEntry->second == value)) {
                    best = count;
                    majority = value;
                }
            }
            for (const auto& [slot, value] : record->second) {
                if (value != majority) mOutOfSynchList.push_back(slot);
            }
            std::sort(mOutOfSynchList.begin(), mOutOfSynchList.end());
        }
        mIsOutOfSynch = true;
    }
    mChecksums.erase(record);
}

// The copy is made while the lock is still held, so the caller gets a list no later answer can
// change.
std::vector<uint8_t> NESynchronousServer::GetOutOfSynchList() const
{
    if (mChecksumLock == nullptr) return {};
    Guard guard(mChecksumLock);
    return mOutOfSynchList;
}
