/*
 * Sends the host's messages to the registered slots and keeps track of who has still to answer. A
 * tracked message gets a number and an entry in a fixed ring, which holds a reference to it and
 * one answered flag per slot; LogResponse sets the flags, and Resend repeats the message to
 * clients whose flag is still false. The host's own slot has no connection, so its copy goes
 * through DeliverLocally, which also logs the host's answers to ticks and pauses. The ring lock
 * guards ring, statistics and counters, the transfer lock guards the transfer lists, and datagrams
 * are sent with neither held by this class.
 */
#include "corvane/network/NEMessageManager.h"

#include <algorithm>
#include <memory>

#include "corvane/error/ESError.h"
#include "corvane/network/NECommsInternal.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/thread/TSCriticalSection.h"
#include "corvane/thread/TSScheduler.h"

using necomms::Guard;

NEMessageManager::NEMessageManager(NESynchronousServer* owner, uint32_t maxSlots) : mOwner(owner), mMaxSlots(maxSlots)
{
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mRingLock) == keseOK);
    ES_VERIFY(TSScheduler::CreateCriticalSection(this->mTransferLock) == keseOK);
}

NEMessageManager::~NEMessageManager()
{
    for (RingEntry& entry : mRing) {
        // Gives back the reference AddToRing took for the entry; a message somebody else still
        // holds outlives the manager.
        if (entry.mMessage != nullptr) entry.mMessage->Dereference();
        entry.mMessage = nullptr;
    }
    for (auto& [slot, list] : mTransferLists) {
        for (NEXferRecord* record : list) delete record;
    }
    TSScheduler::DestroyCriticalSection(mRingLock);
    TSScheduler::DestroyCriticalSection(mTransferLock);
}

long NEMessageManager::RegisterSlot(uint8_t slot)
{
    if (slot == kneSlotAll) return 10;
    {
        Guard guard(mRingLock);
        // Each registered slot has exactly one statistics record, so its presence serves as the
        // test for registration here and in IsRegistered.
        if (mStatistics.count(slot) != 0) return 1;
        if (mRegisteredSlotCount >= mMaxSlots) return kneSlotsFull;
        // A newcomer counts as having answered everything sent before it came; otherwise messages
        // it was never sent would wait for it.
        for (RingEntry& entry : mRing) entry.mResponses[slot] = true;
        mStatistics[slot] = NEPlayerStatistics();
        ++mRegisteredSlotCount;
    }
    Guard guard(mTransferLock);
    // Indexing alone creates the empty list, so that GetTransferList finds one for the slot.
    mTransferLists[slot];
    return 0;
}

void NEMessageManager::UnregisterSlot(uint8_t slot)
{
    {
        Guard guard(mRingLock);
        if (mStatistics.count(slot) == 0) return;
        for (RingEntry& entry : mRing) {
            auto found = entry.mResponses.find(slot);
            if (found == entry.mResponses.end()) continue;
            // An answer still owed by the leaving slot is written off: with 3 outstanding and this
            // slot among them, 2 remain. A slot that had answered was already subtracted in
            // LogResponse.
            if (!found->second && entry.mOutstanding > 0) --entry.mOutstanding;
            entry.mResponses.erase(found);
        }
        mStatistics.erase(slot);
        --mRegisteredSlotCount;
    }
    {
        Guard guard(mTransferLock);
        auto found = mTransferLists.find(slot);
        if (found != mTransferLists.end()) {
            for (NEXferRecord* record : found->second) {
                if (record->GetIsOpen()) record->Close();
                delete record;
            }
            mTransferLists.erase(found);
        }
    }
    // Done last, with both locks released. The host's slot has no client connection to reset.
    if (slot != kneSlotHost) mOwner->ResetClientConnection(slot);
}

bool NEMessageManager::IsRegistered(uint8_t slot) const
{
    Guard guard(mRingLock);
    return mStatistics.count(slot) != 0;
}

uint8_t NEMessageManager::GetRegisteredSlotCount() const
{
    Guard guard(mRingLock);
    return mRegisteredSlotCount;
}

// Sends one copy to one client. The result matters to SendToSlot: kneMalformed means the message
// can never go out, while other failures, such as 8 for lack of memory, count as a lost datagram.
// The buffer is freed on return, so SendBytesTo must be finished with it by then.
long NEMessageManager::SendExported(NEMessage* message, uint8_t slot)
{
    const uint32_t size = message->ExportSize();
    // Nothing leaves that a receiver would have to drop.
    if (!NEFitsInDatagram(size)) return kneMalformed;
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[size]);
    if (!bytes) return 8;
    if (message->ExportTo(bytes.get(), size) != size) return kneMalformed;
    return mOwner->SendBytesTo(slot, bytes.get(), size);
}

uint32_t NEMessageManager::SendToAll(NEMessage* message, bool track)
{
    std::vector<uint8_t> slots;
    {
        Guard guard(mRingLock);
        if (mRegisteredSlotCount == 0) return kneNoMessageNumber;
        // The slots are copied so that the sending below runs without the ring lock.
        for (const auto& [slot, statistics] : mStatistics) slots.push_back(slot);
    }
    uint32_t number = kneNoMessageNumber;
    // Entered in the ring before anything is sent, because an answer can only be logged against an
    // existing entry, and the host's own answer is logged during DeliverLocally below.
    if (track) number = AddToRing(message, kneSlotAll, true);
    for (uint8_t slot : slots) {
        // A failed send is not reported; for a tracked message the client's flag stays false, so
        // Resend covers it.
        if (slot != kneSlotHost) SendExported(message, slot);
    }
    DeliverLocally(message);
    return number;
}

uint32_t NEMessageManager::SendToSlot(NEMessage* message, uint8_t slot, bool track)
{
    if (!IsRegistered(slot)) return kneNoMessageNumber;
    if (slot != kneSlotHost) {
        // A datagram the transport could not send is as one lost on the way:
        // a tracked message is still tracked, and sent again. One that can
        // never be sent is not.
        const long result = SendExported(message, slot);
        if (result == kneMalformed) return kneNoMessageNumber;
    } else {
        DeliverLocally(message);
    }
    // Untracked messages take a ring entry and a number here too, unlike in SendToAll, where they
    // get neither.
    return AddToRing(message, slot, track);
}

// Overwrites the oldest entry once the ring is full, and with it any answers still awaited there.
// The entry and the number advance together under one lock; GetEntry relies on that to compute one
// from the other.
uint32_t NEMessageManager::AddToRing(NEMessage* message, uint8_t slot, bool track)
{
    Guard guard(mRingLock);
    mCurrentEntry = (mCurrentEntry + 1) % kneRingSize;
    RingEntry& entry = mRing[mCurrentEntry];
    // The caller must hold a reference of its own, so the new message survives even if it is the
    // one being replaced here.
    if (entry.mMessage != nullptr) entry.mMessage->Dereference();
    message->Reference();
    entry.mMessage = message;
    // With slots 0, 1 and 2 registered, a message tracked for all sets three flags to false and 3
    // outstanding; one tracked for slot 2 sets every flag to true, then clears only that of slot 2
    // and has 1 outstanding.
    const bool allAnswered = slot < kneSlotAll || !track;
    for (auto& [each, answered] : entry.mResponses) answered = allAnswered;
    if (!track) {
        entry.mOutstanding = 0;
        entry.mSendTime = 0;
    } else {
        if (slot < kneSlotAll) {
            entry.mResponses[slot] = false;
            entry.mOutstanding = 1;
        } else {
            entry.mOutstanding = mRegisteredSlotCount;
        }
        entry.mSendTime = NEGetTime();
    }
    return mMessageNumber++;
}

// Finds an entry by its distance from the newest number; the caller must hold the ring lock for as
// long as it uses the pointer. Null means the number was not handed out yet or its entry has been
// overwritten.
NEMessageManager::RingEntry* NEMessageManager::GetEntry(uint32_t messageNumber)
{
    if (messageNumber >= mMessageNumber) return nullptr;
    if (mMessageNumber - messageNumber > kneRingSize) return nullptr;
    // The entry of the newest number is the current one.
    const uint32_t back = mMessageNumber - 1 - messageNumber;
    // With mMessageNumber 10 and the current entry 3, number 7 lies 2 back and is in entry 1.
    // Adding kneRingSize first keeps the unsigned subtraction from going below zero when the ring
    // has wrapped.
    return &mRing[(mCurrentEntry + kneRingSize - back) % kneRingSize];
}

uint32_t NEMessageManager::GetSendTime(uint32_t messageNumber)
{
    Guard guard(mRingLock);
    const RingEntry* entry = GetEntry(messageNumber);
    return entry != nullptr ? entry->mSendTime : 0;
}

uint8_t NEMessageManager::CountOutstanding(uint32_t messageNumber)
{
    // A message no longer in the ring gives 0 here, the same as one fully answered; OutstandingOf
    // tells them apart with -1.
    return static_cast<uint8_t>(std::max<int32_t>(OutstandingOf(messageNumber), 0));
}

int32_t NEMessageManager::OutstandingOf(uint32_t messageNumber)
{
    Guard guard(mRingLock);
    RingEntry* entry = GetEntry(messageNumber);
    if (entry == nullptr) return -1;
    uint8_t count = 0;
    for (const auto& [slot, answered] : entry->mResponses) {
        if (!answered) ++count;
    }
    // The flags are the truth and the stored count follows them, so each query brings mOutstanding
    // back in line.
    entry->mOutstanding = count;
    return count;
}

long NEMessageManager::Resend(uint32_t messageNumber)
{
    NEMessageRef<> message;
    std::vector<uint8_t> slots;
    {
        Guard guard(mRingLock);
        RingEntry* entry = GetEntry(messageNumber);
        if (entry == nullptr || entry->mMessage == nullptr) return -1;
        // The reference is taken under the lock, because once it is released AddToRing may
        // overwrite the entry and drop the ring's own reference.
        entry->mMessage->Reference();
        message.Reset(entry->mMessage);
        for (const auto& [slot, answered] : entry->mResponses) {
            if (!answered && slot != kneSlotHost) slots.push_back(slot);
        }
    }
    // A copy of a message the ring holds: sent, never put in the ring again,
    // where fifty resends would push out the entry still waited for and make
    // it look answered.
    for (uint8_t slot : slots) {
        // Asked again for each slot, since a player may have been unregistered after the list was
        // made.
        if (IsRegistered(slot)) SendExported(message.Get(), slot);
    }
    return 0;
}

// Together with NextUnanswered this walks the slots still awaited: with 1 and 4 unanswered it
// gives 1, then NextUnanswered gives 4 after 1 and kneSlotAll after 4. kneSlotAll also stands for
// a message that has left the ring.
uint8_t NEMessageManager::FirstUnanswered(uint32_t messageNumber)
{
    Guard guard(mRingLock);
    RingEntry* entry = GetEntry(messageNumber);
    if (entry == nullptr) return kneSlotAll;
    for (const auto& [slot, answered] : entry->mResponses) {
        if (!answered) return slot;
    }
    return kneSlotAll;
}

uint8_t NEMessageManager::NextUnanswered(uint8_t slot, uint32_t messageNumber)
{
    Guard guard(mRingLock);
    RingEntry* entry = GetEntry(messageNumber);
    if (entry == nullptr) return kneSlotAll;
    // Searches for the first key above the slot, so the walk goes on correctly even if that slot
    // was unregistered between the calls.
    for (auto it = entry->mResponses.upper_bound(slot); it != entry->mResponses.end(); ++it) {
        if (!it->second) return it->first;
    }
    return kneSlotAll;
}

uint8_t NEMessageManager::GetTrackedType(uint32_t messageNumber)
{
    Guard guard(mRingLock);
    RingEntry* entry = GetEntry(messageNumber);
    return entry != nullptr && entry->mMessage != nullptr ? entry->mMessage->GetType() : 0;
}

// Credits an answer to the first matching entry, in array order, that still waits for its sender.
// The originating slot decides who is credited, so it must be set before the call. An answer that
// matches nothing is ignored, and the result is 0 in either case.
long NEMessageManager::LogResponse(const NEMessage* response)
{
    Guard guard(mRingLock);
    const uint8_t from = response->GetOriginatingSlot();
    for (RingEntry& entry : mRing) {
        if (entry.mMessage == nullptr || !entry.mMessage->IsResponse(*response)) continue;
        auto found = entry.mResponses.find(from);
        // A repeated answer finds its flag already set and passes on, so it cannot lower the count
        // twice.
        if (found == entry.mResponses.end() || found->second) continue;
        found->second = true;
        if (entry.mOutstanding > 0) --entry.mOutstanding;
        // The last answer brings the next tick forward; ForceNextCT is called with the ring lock
        // held.
        if (mForceTickWhenAnswered && entry.mOutstanding == 0) mOwner->ForceNextCT();
        return 0;
    }
    return 0;
}

void NEMessageManager::LogTickStatistics(uint8_t slot, uint32_t lastTickProcessed, uint16_t averagePhysicsTickTime)
{
    Guard guard(mRingLock);
    auto found = mStatistics.find(slot);
    if (found == mStatistics.end()) return;
    NEPlayerStatistics& record = found->second;
    record.mRoundTripIndex = (record.mRoundTripIndex + 1) % kneRoundTripSamples;
    // The average is renewed only when the index wraps to 0, before that sample is overwritten, so
    // it covers the last full round and stays constant in between.
    if (record.mRoundTripIndex == 0) {
        uint64_t total = 0;
        for (uint32_t sample : record.mRoundTrips) total += sample;
        record.mAverageRoundTrip = static_cast<uint32_t>(total / kneRoundTripSamples);
    }
    record.mPhysicsTimeIndex = (record.mPhysicsTimeIndex + 1) % knePhysicsTimeSamples;
    const RingEntry* entry = GetEntry(mOwner->GetLastCTMessageID());
    if (entry != nullptr) {
        // The round trip is measured from the sending of the latest tick. The host's is 0 because
        // nothing travels. If that tick has left the ring, both indexes still advance but the old
        // samples stay.
        record.mRoundTrips[record.mRoundTripIndex] = slot == kneSlotHost ? 0 : NEGetTime() - entry->mSendTime;
        record.mPhysicsTimes[record.mPhysicsTimeIndex] = averagePhysicsTickTime;
    }
    record.mLastCTProcessed = lastTickProcessed;
    record.mLastAveragePhysicsTickTime = averagePhysicsTickTime;
    record.mLastHeard = NEGetTime();
    record.mHeard = true;
}

void NEMessageManager::NoteHeard(uint8_t slot)
{
    Guard guard(mRingLock);
    auto found = mStatistics.find(slot);
    if (found == mStatistics.end()) return;
    found->second.mLastHeard = NEGetTime();
    found->second.mHeard = true;
}

bool NEMessageManager::IsSilent(uint8_t slot, uint32_t limit) const
{
    Guard guard(mRingLock);
    auto found = mStatistics.find(slot);
    // An unknown slot, or one not heard from yet, counts as silent whatever the limit. Otherwise
    // the limit itself is included: last heard at 1000 with a limit of 500, a slot is silent from
    // 1500 on.
    if (found == mStatistics.end() || !found->second.mHeard) return true;
    return NEGetTime() - found->second.mLastHeard >= limit;
}

void NEMessageManager::SetLowestCTs(uint32_t tick)
{
    Guard guard(mRingLock);
    for (auto& [slot, record] : mStatistics) record.mLastCTProcessed = tick;
}

uint32_t NEMessageManager::GetCurrentMessageNumber() const
{
    Guard guard(mRingLock);
    return mMessageNumber;
}

void NEMessageManager::SetCurrentMessageNumber(uint32_t number)
{
    Guard guard(mRingLock);
    // The ring is not touched, but its entries are found by counting back from this number.
    // Changing it from 10 to 100 therefore makes the newest entry answer to 99 instead of 9.
    mMessageNumber = number;
}

uint32_t NEMessageManager::MaxAverageRoundTrip() const
{
    Guard guard(mRingLock);
    uint32_t largest = 0;
    for (const auto& [slot, record] : mStatistics) largest = std::max(largest, record.mAverageRoundTrip);
    return largest;
}

uint8_t NEMessageManager::SlowestResponder() const
{
    Guard guard(mRingLock);
    uint8_t slowest = kneSlotAll;
    uint32_t largest = 0;
    for (const auto& [slot, record] : mStatistics) {
        // The first slot is taken even with an average of 0, so kneSlotAll comes back only when
        // nobody is registered. On a tie the slot met first stays.
        if (slowest == kneSlotAll || record.mAverageRoundTrip > largest) {
            slowest = slot;
            largest = record.mAverageRoundTrip;
        }
    }
    return slowest;
}

uint16_t NEMessageManager::MaxPhysicsTickTime() const
{
    Guard guard(mRingLock);
    uint16_t largest = 0;
    for (const auto& [slot, record] : mStatistics) largest = std::max(largest, record.mLastAveragePhysicsTickTime);
    return largest;
}

uint32_t NEMessageManager::LowestTickProcessed() const
{
    Guard guard(mRingLock);
    // The starting value is also the answer when no slot is registered. One lagging slot holds the
    // result down: with 12, 9 and 15 processed it is 9.
    uint32_t lowest = kneTickNotProcessed;
    for (const auto& [slot, record] : mStatistics) lowest = std::min(lowest, record.mLastCTProcessed);
    return lowest;
}

uint8_t NEMessageManager::SlowestClientCPU() const
{
    Guard guard(mRingLock);
    uint8_t found = kneSlotAll;
    for (const auto& [slot, record] : mStatistics) {
        uint64_t total = 0;
        for (uint16_t sample : record.mPhysicsTimes) total += sample;
        if (total > 0) found = slot;
    }
    return found;
}

bool NEMessageManager::GetStatistics(uint8_t slot, NEPlayerStatistics& out) const
{
    Guard guard(mRingLock);
    auto found = mStatistics.find(slot);
    if (found == mStatistics.end()) return false;
    out = found->second;
    return true;
}

void NEMessageManager::LockTransfers() { mTransferLock->Enter(); }
void NEMessageManager::UnlockTransfers() { mTransferLock->Leave(); }

// Takes no lock itself: callers bracket the call and all use of the list with LockTransfers and
// UnlockTransfers, because UnregisterSlot deletes the records and erases the list under that lock.
std::deque<NEXferRecord*>* NEMessageManager::GetTransferList(uint8_t slot)
{
    auto found = mTransferLists.find(slot);
    return found != mTransferLists.end() ? &found->second : nullptr;
}

// Does for the host what a client does on receipt, without bytes in between. The casts rely on the
// type byte matching the message's class. The message is only borrowed, and the answers built here
// are released when their holders go out of scope.
void NEMessageManager::DeliverLocally(NEMessage* message)
{
    switch (message->GetType()) {
    case knemtCommunicationsTick: {
        auto* tick = static_cast<NEMCommunicationsTick*>(message);
        const uint32_t number = tick->GetCurrentCommunicationsTick();
        const uint32_t last = mOwner->GetLastTickReceived();
        const uint32_t processed = mOwner->GetNumberOfCTsProcessedInPhysics();
        const auto physicsTime = static_cast<uint16_t>(mOwner->GetAveragePhysicsUpdateTime());
        // A tick is processed once: after tick 7, a second 7 skips this block but is still
        // answered below, as a resent tick needs.
        if (last == kneNoTickAccepted || number > last) {
            LogTickStatistics(kneSlotHost, processed + 1, physicsTime);
            mOwner->ProcessReceivedMessage(message);
            mOwner->SetLastTickReceived(number);
        }
        // The processed count is read again because ProcessReceivedMessage has run since the first
        // reading.
        NEMessageRef<NEMCommunicationsTickResponse> answer(
            new NEMCommunicationsTickResponse(mOwner->GetNumberOfCTsProcessedInPhysics(), number, physicsTime));
        answer->SetOriginatingSlot(kneSlotHost);
        LogResponse(answer.Get());
        break;
    }
    case knemtPauseGame: {
        NEMessageRef<> answer(new NEMPauseGameResponse(static_cast<NEMPauseGame*>(message)->GetUniqueID()));
        answer->SetOriginatingSlot(kneSlotHost);
        // The host's answer is logged before the pause is processed, so by then the host is no
        // longer among the slots awaited.
        LogResponse(answer.Get());
        mOwner->ProcessReceivedMessage(message);
        break;
    }
    case knemtUnPauseGame: {
        NEMessageRef<> answer(new NEMUnPauseGameResponse(static_cast<NEMUnPauseGame*>(message)->GetUniqueID()));
        answer->SetOriginatingSlot(kneSlotHost);
        LogResponse(answer.Get());
        mOwner->ProcessReceivedMessage(message);
        break;
    }
    case knemtServerIsAlive: break;
    default: mOwner->ProcessReceivedMessage(message); break;
    }
}
