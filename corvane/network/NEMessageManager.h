#pragma once
// The host's post office. It keeps the registered send-to slots (the host's
// own 254 and one per connected client), sends a message to one slot or to
// all (the host's own copy is delivered locally), remembers the last 50
// messages it was asked to track with which slots have answered each,
// resends a tracked message to the slots that have not answered, keeps the
// players' statistics (round trips, progress, physics tick times) from the
// tick responses, and holds the per-slot queues of file transfers.
//
// Registration is bounded: at most the host's maximum number of players,
// counting the host itself, and never a slot of 254 or above from a client.
// A slot that leaves frees its entry for the next one.

#include <cstdint>
#include <deque>
#include <map>

#include "corvane/network/NEMessage.h"

class NESynchronousServer;
class NEXferRecord;
class TSCriticalSection;

inline constexpr uint32_t kneRingSize = 50;
inline constexpr uint32_t kneNoMessageNumber = 0xFFFFFFFFu;
inline constexpr uint32_t kneTickNotProcessed = 0xFFFFFFFEu;
inline constexpr uint32_t kneRoundTripSamples = 10;
inline constexpr uint32_t knePhysicsTimeSamples = 240;

// Result of RegisterSlot when no further slot may be taken.
inline constexpr long kneSlotsFull = 14;

struct NEPlayerStatistics {
    uint32_t mRoundTrips[kneRoundTripSamples] = {};
    uint32_t mRoundTripIndex = 0;
    uint32_t mAverageRoundTrip = 0;
    uint32_t mLastCTProcessed = kneTickNotProcessed;
    uint16_t mLastAveragePhysicsTickTime = 0;
    uint16_t mPhysicsTimes[knePhysicsTimeSamples] = {};
    uint32_t mPhysicsTimeIndex = 0;
    // When the slot last sent anything (network clock); none until then.
    uint32_t mLastHeard = 0;
    bool mHeard = false;
};

// How long a client that has answered before may send nothing at all before
// the host removes it for silence (network clock).
inline constexpr uint32_t kneClientSilenceLimit = 30000;

class NEMessageManager {
public:
    // maxSlots bounds the registered slots, the host's own included.
    NEMessageManager(NESynchronousServer* owner, uint32_t maxSlots);
    ~NEMessageManager();
    NEMessageManager(const NEMessageManager&) = delete;
    NEMessageManager& operator=(const NEMessageManager&) = delete;

    // 0; 1 when already registered; 10 for 255, or for a client slot of 254
    // or above; 14 when the registered slots are at their bound.
    long RegisterSlot(uint8_t slot);
    void UnregisterSlot(uint8_t slot);
    bool IsRegistered(uint8_t slot) const;
    uint8_t GetRegisteredSlotCount() const;

    // The message number when tracked, else kneNoMessageNumber. The caller
    // keeps its reference.
    uint32_t SendToAll(NEMessage* message, bool track);
    uint32_t SendToSlot(NEMessage* message, uint8_t slot, bool track);
    uint32_t AddToRing(NEMessage* message, uint8_t slot, bool track);

    uint8_t CountOutstanding(uint32_t messageNumber);
    // The slots yet to answer the message of that number, -1 once the ring
    // no longer holds it: one look, so a message forgotten in between is
    // never taken for an answered one.
    int32_t OutstandingOf(uint32_t messageNumber);
    long Resend(uint32_t messageNumber);
    uint8_t FirstUnanswered(uint32_t messageNumber);
    uint8_t NextUnanswered(uint8_t slot, uint32_t messageNumber);
    // The type of the tracked message of that number, 0 when gone.
    uint8_t GetTrackedType(uint32_t messageNumber);

    long LogResponse(const NEMessage* response);
    void LogTickStatistics(uint8_t slot, uint32_t lastTickProcessed, uint16_t averagePhysicsTickTime);
    void SetLowestCTs(uint32_t tick);
    // Something came from the slot (nothing when it is not registered).
    void NoteHeard(uint8_t slot);
    // Whether the slot has sent nothing for the limit, or never anything.
    bool IsSilent(uint8_t slot, uint32_t limit) const;

    uint32_t GetCurrentMessageNumber() const;
    void SetCurrentMessageNumber(uint32_t number);

    uint32_t MaxAverageRoundTrip() const;
    uint8_t SlowestResponder() const;
    uint16_t MaxPhysicsTickTime() const;
    uint32_t LowestTickProcessed() const;
    // The last slot, in ascending order, with physics time samples; 255 when none.
    uint8_t SlowestClientCPU() const;
    bool GetStatistics(uint8_t slot, NEPlayerStatistics& out) const;

    bool GetForceTickWhenAnswered() const { return mForceTickWhenAnswered; }
    void SetForceTickWhenAnswered(bool force) { mForceTickWhenAnswered = force; }

    // File transfers (the records are owned by the lists).
    void LockTransfers();
    void UnlockTransfers();
    // Under the transfer lock: the slot's list, or null when unregistered.
    // When a message still in the ring was sent (0: not tracked, or gone).
    uint32_t GetSendTime(uint32_t messageNumber);
    std::deque<NEXferRecord*>* GetTransferList(uint8_t slot);
    std::map<uint8_t, std::deque<NEXferRecord*>>& GetTransferLists() { return mTransferLists; }
    uint32_t TakeNextTransferID() { return mNextTransferID++; }

private:
    struct RingEntry {
        NEMessage* mMessage = nullptr;
        std::map<uint8_t, bool> mResponses; // slot -> has answered
        uint32_t mSendTime = 0;
        uint8_t mOutstanding = 0;
    };

    // Under the ring lock.
    RingEntry* GetEntry(uint32_t messageNumber);
    void DeliverLocally(NEMessage* message);
    long SendExported(NEMessage* message, uint8_t slot);

    NESynchronousServer* mOwner;
    std::map<uint8_t, NEPlayerStatistics> mStatistics;
    std::map<uint8_t, std::deque<NEXferRecord*>> mTransferLists;
    RingEntry mRing[kneRingSize];
    uint32_t mCurrentEntry = kneRingSize - 1;
    TSCriticalSection* mRingLock = nullptr;
    TSCriticalSection* mTransferLock = nullptr;
    uint32_t mNextTransferID = 1;
    uint32_t mMessageNumber = 0;
    uint32_t mMaxSlots;
    uint8_t mRegisteredSlotCount = 0;
    bool mForceTickWhenAnswered = false;
};
