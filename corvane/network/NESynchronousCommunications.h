#pragma once
// The abstract base of both ends of a lock-step multiplayer game: the host
// (NESynchronousServer) and the joining client (NESynchronousClient). It
// holds what both ends count: the last communications tick accepted, the
// player's number, the ticks the simulation has processed, the simulation's
// timings and the byte rates of protocol 0.

#include <atomic>
#include <cstdint>

#include "corvane/network/NEMessage.h"

class NEProtocol;
class TSCriticalSection;

// The last-tick-received value that accepts no tick.
inline constexpr uint32_t kneNoTickAccepted = 0xFFFFFFFEu;
inline constexpr uint32_t kneAnyTick = 0xFFFFFFFFu;

class NESynchronousCommunications {
public:
    explicit NESynchronousCommunications(uint32_t numberOfCTsProcessedInPhysics);
    virtual ~NESynchronousCommunications();
    NESynchronousCommunications(const NESynchronousCommunications&) = delete;
    NESynchronousCommunications& operator=(const NESynchronousCommunications&) = delete;

    virtual void HandlePlayerRemoval() = 0;
    virtual uint32_t GetCurrentCommunicationsTick() = 0;
    virtual bool IsClient() = 0;
    virtual bool IsServer() = 0;
    virtual long ProcessGuaranteedLocalUserInput(NEMessage* message, uint8_t forSpecificSlot) = 0;
    virtual long ProcessLocalUserInput(NEMessage* message, uint8_t forSpecificSlot) = 0;
    virtual long SearchForGame(bool start) = 0;
    virtual void SetCurrentCommunicationsTick(uint32_t tick) = 0;

    uint32_t GetLastTickReceived() const { return mLastTickReceived; }
    void SetLastTickReceived(uint32_t tick) { mLastTickReceived = tick; }
    uint32_t GetPlayerNumber() const { return mPlayerNumber; }
    void SetPlayerNumber(uint32_t number) { mPlayerNumber = number; }
    uint32_t GetNumberOfCTsProcessedInPhysics() const { return mNumberOfCTsProcessedInPhysics; }
    void SetNumberOfCTsProcessedInPhysics(uint32_t count) { mNumberOfCTsProcessedInPhysics = count; }
    void IncrementNumberOfCTsProcessedInPhysics() { ++mNumberOfCTsProcessedInPhysics; }
    uint32_t GetAveragePhysicsUpdateTime() const { return mAveragePhysicsUpdateTime; }
    void SetAveragePhysicsUpdateTime(uint32_t time) { mAveragePhysicsUpdateTime = time; }
    uint32_t GetAverageTimeBetweenPhysicsTicks() const { return mAverageTimeBetweenPhysicsTicks; }
    void SetAverageTimeBetweenPhysicsTicks(uint32_t time) { mAverageTimeBetweenPhysicsTicks = time; }
    uint8_t GetNumHumanPlayers() const { return mNumHumanPlayers; }
    void SetNumHumanPlayers(uint8_t count) { mNumHumanPlayers = count; }
    bool GetIsGamePaused() const { return mGameIsPaused; }
    void SetIsGamePaused(bool paused) { mGameIsPaused = paused; }
    bool GetIsMultiplayerSession() const { return mIsMultiplayerSession; }
    void SetIsMultiplayerSession(bool multiplayer) { mIsMultiplayerSession = multiplayer; }
    void LockDebugInfo();
    void UnlockDebugInfo();
    bool GetDebugShouldSkipExtraTicksForBreakpoints() const { return false; }
    void SetDebugShouldSkipExtraTicksForBreakpoints(bool) {}

    // Bytes per second of protocol 0 since the previous call (0 when called
    // again within the same millisecond).
    uint32_t GetCurrentSendBytesPerSec();
    uint32_t GetCurrentReceiveBytesPerSec();

protected:
    std::atomic<uint32_t> mLastTickReceived{kneNoTickAccepted};
    TSCriticalSection* mDebugInfoLock = nullptr;
    std::atomic<uint32_t> mPlayerNumber{0};
    std::atomic<uint32_t> mNumberOfCTsProcessedInPhysics;
    std::atomic<uint32_t> mAveragePhysicsUpdateTime{0};
    std::atomic<uint32_t> mAverageTimeBetweenPhysicsTicks{0};
    uint32_t mReceiveRateBytes = 0;
    uint32_t mReceiveRateTime = 0;
    uint32_t mSendRateBytes = 0;
    uint32_t mSendRateTime = 0;
    std::atomic<uint8_t> mNumHumanPlayers{0};
    std::atomic<bool> mGameIsPaused{false};
    std::atomic<bool> mIsMultiplayerSession{false};
};

// Protocol 0, or null when none is loaded.
NEProtocol* NEGetProtocolZero();
