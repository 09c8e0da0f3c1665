/*
 * Supplies the game layer that the session tests put on the engine. The engine calls the
 * overridden hooks of TestHost and TestClient; communications ticks go from there into each
 * machine's Simulation, and other events end up in lists under a lock or in atomic counters. Tests
 * read them through getters that return copies, usually by polling with WaitFor. ClockPump drives
 * game time from its own thread, so a test can speed it up or stop it while WaitFor still measures
 * real time.
 */
#pragma once
// A small game on top of the network engine, for running a host and its
// clients in one process over the in-memory transport: the host answers
// joins, both ends turn every communications tick into an executed-input
// log (which physics tick each input ran at, from which slot, with which
// value), and the hooks the engine calls are counted.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEEngineTime.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NESynchronousClient.h"
#include "corvane/network/NESynchronousServer.h"
#include "corvane/network/tests/NETestMessages.h"

namespace netgame {

struct Executed {
    // The count before the carrying tick adds its own physics ticks. With the count at 120 and a
    // tick that performs 60, its inputs are logged at 120 and the count then becomes 180.
    uint32_t mPhysicsTick;
    uint8_t mOrigin;
    uint32_t mValue;
    // Compares all three fields, so two equal logs also agree on when each input ran.
    bool operator==(const Executed& other) const
    {
        return mPhysicsTick == other.mPhysicsTick && mOrigin == other.mOrigin && mValue == other.mValue;
    }
};

// What each machine's game layer makes of the tick stream.
class Simulation {
public:
    // Logs the inputs first and moves the physics tick afterwards, so all inputs of one tick share
    // the physics tick at which it begins. The per-tick lists get one entry each and so stay index
    // for index in step.
    void Run(const NEMCommunicationsTick& tick)
    {
        std::lock_guard<std::mutex> held(mLock);
        for (uint32_t i = 0; i < tick.GetNumberOfPlayerInputs(); ++i) {
            NEMessage* input = nullptr;
            // An input that cannot be fetched is skipped and leaves no trace in the log, the type
            // counts or the exported bytes.
            if (tick.GetPlayerInput(i, input) != 0) continue;
            // Only test inputs have a value to log. Other types are still counted and exported
            // below.
            if (input->GetType() == kTestInputType) {
                mLog.push_back({mPhysicsTick, input->GetOriginatingSlot(), static_cast<NETestInput*>(input)->GetValue()});
            }
            ++mInputTypes[input->GetType()];
            std::vector<unsigned char> bytes(input->ExportSize());
            input->ExportTo(bytes.data(), static_cast<uint32_t>(bytes.size()));
            mInputBytes.push_back(std::move(bytes));
        }
        const uint8_t perform = tick.GetPhysicsTicksToPerform();
        // 255 marks a tick from before the game starts and is not a number of physics ticks;
        // adding it would move the count while nothing runs.
        if (perform != 255) mPhysicsTick += perform;
        if (perform == 0) ++mZeroTicks;
        mTicks.push_back(tick.GetCurrentCommunicationsTick());
        mPerformed.push_back(perform);
        mTickSizes.push_back(tick.ExportSize());
    }
    std::vector<Executed> Log() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mLog;
    }
    // The log from the first entry of a value on (for a game joined later).
    std::vector<Executed> LogFrom(uint32_t firstValue) const
    {
        std::lock_guard<std::mutex> held(mLock);
        auto it = std::find_if(mLog.begin(), mLog.end(), [&](const Executed& e) { return e.mValue == firstValue; });
        return std::vector<Executed>(it, mLog.end());
    }
    uint32_t PhysicsTick() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mPhysicsTick;
    }
    std::vector<uint32_t> Ticks() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mTicks;
    }
    std::vector<uint8_t> Performed() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mPerformed;
    }
    // The export of every input of every tick run, in order.
    std::vector<std::vector<unsigned char>> InputBytes() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mInputBytes;
    }
    // The exported size of every tick run.
    std::vector<uint32_t> TickSizes() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mTickSizes;
    }
    uint32_t TypeCount(uint8_t type) const
    {
        std::lock_guard<std::mutex> held(mLock);
        auto found = mInputTypes.find(type);
        return found != mInputTypes.end() ? found->second : 0;
    }
    bool HasValue(uint32_t value) const
    {
        std::lock_guard<std::mutex> held(mLock);
        return std::any_of(mLog.begin(), mLog.end(), [&](const Executed& e) { return e.mValue == value; });
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mLock;
    std::vector<Executed> mLog;
    std::vector<uint32_t> mTicks;
    std::vector<uint8_t> mPerformed;
    std::vector<uint32_t> mTickSizes;
    std::vector<std::vector<unsigned char>> mInputBytes;
    std::map<uint8_t, uint32_t> mInputTypes;
    uint32_t mPhysicsTick = 0;
    uint32_t mZeroTicks = 0;
};

// The constructor of TestHost passes these to the engine by position. A test changes the few it
// needs and keeps the rest.
struct HostSettings {
    uint8_t mMaxPlayers = 8;
    uint32_t mDefaultInterval = 350;
    uint8_t mPTsPerCT = 60;
    uint32_t mMaxRate = 120;
    uint32_t mMinRate = 20;
    float mCPUFactor = 1.0f;
    uint32_t mMaxInterval = 1000;
    uint32_t mMargin = 100;
    // A host that takes over a game sets this to the tick after the last one received; 0 is for a
    // new game.
    uint32_t mStartingCT = 0;
    uint32_t mStartingPT = 0;
    const char* mGameName = "Harbour";
};

// The hooks share mLock for the player maps and the lists. It is not recursive, so a call into the
// engine that may come back through a hook has to be made without holding it.
class TestHost : public NESynchronousServer {
public:
    explicit TestHost(const HostSettings& s = HostSettings())
        : NESynchronousServer(s.mMaxPlayers, s.mDefaultInterval, s.mPTsPerCT, s.mMaxRate, s.mMinRate, s.mCPUFactor,
                              s.mMaxInterval, s.mMargin, 10, s.mStartingCT, s.mStartingPT, s.mGameName, false, false,
                              0)
    {
        SetIsMultiplayerSession(true);
        // The host counts as the first human player; each join adds one.
        SetNumHumanPlayers(1);
    }
    // The threads call this class's overrides and use its members, so they must stop here, before
    // the members are destroyed and the base destructor runs.
    ~TestHost() override { StopThreads(); }

    void HandlePlayerRemoval() override {}
    bool IsClient() override { return false; }
    bool IsServer() override { return true; }
    // Notes the slot, lets the engine remove the player and then marks it inactive. The lock is
    // given up around the removal, because a hook such as GetPlayerIsActive locks it too and would
    // deadlock on the same thread. The slot is recorded first, so a test can see it in Booted()
    // before the engine has freed it.
    void BootPlayer(uint8_t slot, bool wasBooted, bool isOutOfSynch, bool gameIsExiting) override
    {
        {
            std::lock_guard<std::mutex> held(mLock);
            mBooted.push_back(slot);
        }
        RemovePlayerFromGameInProgress(slot, wasBooted, isOutOfSynch, gameIsExiting);
        std::lock_guard<std::mutex> held(mLock);
        for (auto& [index, player] : mPlayers) {
            // The entry in mPlayers stays and only the active flag falls. Indexes come from the
            // size of that map, so after player 2 is booted the next to join becomes 3 and no
            // index is used twice.
            if (player == slot) mActive[index] = false;
        }
    }
    bool GetHoldSimulation() override { return false; }
    bool GetOnlyRestartMessagesAllowed() override { return false; }
    uint32_t GetPlaybackThrottleCount() override { return 0; }
    void BeforeBootPlayers() override {}
    void ProcessOnlineServicePacket(const unsigned char*, uint32_t&, const NEAddress&) override { ++mOnlinePackets; }
    void ReconnectWaitOver() override
    {
        ++mReconnectWaitsOver;
        SetMessageManagerLowestCTs(GetCurrentCommunicationsTick() - 1);
    }
    void ReportXferStatus(uint8_t slot, uint8_t percent, uint32_t id, uint8_t status) override
    {
        std::lock_guard<std::mutex> held(mLock);
        // Filled by position, so the fields of XferReport must keep the order slot, percent, id,
        // status.
        mXferStatus.push_back({slot, percent, id, status});
    }
    void ReconnectWaitStarted() override { ++mReconnectWaitsStarted; }
    bool AcceptReconnection(const NEMessage&) override { return !mRefuseReconnections.load(); }
    uint8_t GetSendToSlotOfPlayer(uint8_t index) override
    {
        std::lock_guard<std::mutex> held(mLock);
        auto found = mPlayers.find(index);
        // An index without a player answers kneSlotAll, which is not the slot of any one player.
        return found != mPlayers.end() ? found->second : kneSlotAll;
    }
    bool AcceptPlayerInput(NEMessage*) override { return true; }
    void PrepareLocalInput(NEMessage*) override {}
    bool GetPlayerIsActive(uint8_t index) override
    {
        std::lock_guard<std::mutex> held(mLock);
        auto found = mActive.find(index);
        return found != mActive.end() && found->second;
    }
    void ReportLagStatus(const std::vector<uint8_t>& slots, bool) override
    {
        std::lock_guard<std::mutex> held(mLock);
        for (uint8_t slot : slots) mLagReports.push_back(slot);
    }
    // Runs the game's part of each message type. Joins are answered here, whereas a reconnection
    // is only noted, with no answer sent and no change to the number of human players. Ticks go to
    // the simulation and are then reported as processed.
    void ProcessReceivedMessage(NEMessage* message) override
    {
        switch (message->GetType()) {
        case knemtClientConnectionRequest: {
            const uint8_t slot = message->GetOriginatingSlot();
            NEMessageRef<> answer(
                new NEMClientConnectionRequestResponse(0, "1.0", slot, GetCurrentCommunicationsTick(), slot));
            answer->SetOriginatingSlot(kneSlotHost);
            SendMessageTo(answer.Get(), slot, false);
            // The answer is handed over for keeping so that a repeated request from this slot can
            // be answered again without coming through here, which would add the player twice.
            SetKeptAnswer(slot, answer.Get());
            {
                std::lock_guard<std::mutex> held(mLock);
                // The host is not in the map, so the first client gets index 1.
                const auto index = static_cast<uint8_t>(mPlayers.size() + 1);
                mPlayers[index] = slot;
                mActive[index] = true;
            }
            SetNumHumanPlayers(static_cast<uint8_t>(GetNumHumanPlayers() + 1));
            // Raised last, so a test that sees the new count also finds the player entered in the
            // maps.
            ++mJoins;
            break;
        }
        case knemtClientReconnectionRequest: {
            std::lock_guard<std::mutex> held(mLock);
            const auto index = static_cast<uint8_t>(mPlayers.size() + 1);
            mPlayers[index] = message->GetOriginatingSlot();
            mActive[index] = true;
            ++mReconnects;
            break;
        }
        case knemtCommunicationsTick:
            mSimulation.Run(*static_cast<NEMCommunicationsTick*>(message));
            // Called only after Run, so a tick counts as processed once its inputs are in the log.
            IncrementNumberOfCTsProcessedInPhysics();
            break;
        case knemtClientDisconnectionNotification: message->Dereference(); break;
        default: break;
        }
    }

    // Adds a player slot by hand (for a migrated game).
    void AddPlayer(uint8_t index, uint8_t slot)
    {
        std::lock_guard<std::mutex> held(mLock);
        mPlayers[index] = slot;
        mActive[index] = true;
    }
    std::vector<uint8_t> Booted() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mBooted;
    }
    std::vector<uint8_t> LagReports() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mLagReports;
    }
    struct XferReport {
        uint8_t mSlot, mPercent;
        uint32_t mID;
        uint8_t mStatus;
    };
    std::vector<XferReport> XferReports() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mXferStatus;
    }

    // The simulation has its own lock and the counters are atomic, so tests read them directly
    // while the engine's threads run.
    Simulation mSimulation;
    std::atomic<int> mJoins{0};
    std::atomic<int> mReconnects{0};
    std::atomic<int> mReconnectWaitsOver{0};
    std::atomic<int> mReconnectWaitsStarted{0};
    std::atomic<bool> mRefuseReconnections{false};
    std::atomic<int> mOnlinePackets{0};

private:
    mutable std::mutex mLock;
    std::map<uint8_t, uint8_t> mPlayers; // player index -> slot
    std::map<uint8_t, bool> mActive;
    std::vector<uint8_t> mBooted;
    std::vector<uint8_t> mLagReports;
    std::vector<XferReport> mXferStatus;
};

class TestClient : public NESynchronousClient {
public:
    // Without a folder the client turns down every file transfer.
    explicit TestClient(std::filesystem::path folder = {}) : mFolder(std::move(folder)) { SetIsMultiplayerSession(true); }
    // Stops the threads while the overrides and members they use still exist, and only then
    // disconnects.
    ~TestClient() override
    {
        StopThreads();
        Disconnect();
    }

    void HandlePlayerRemoval() override {}
    bool IsClient() override { return true; }
    bool IsServer() override { return false; }
    // Opens the file an incoming transfer is written to, or returns null to turn it down. On
    // success the FSFileSpec passes to the caller and only its name is kept here; on each failing
    // path it is deleted first.
    FSFileSpec* OpenXferFile(const UWideString& name, uint32_t tag) override
    {
        // Stored before the folder is looked at, so the tag can be seen even when the transfer is
        // turned down.
        mLastTag = tag;
        if (mFolder.empty()) return nullptr;
        const std::string path = (mFolder / static_cast<const char*>(name)).string();
        auto* file = new FSFileSpec(UWideString(path.c_str()));
        if (file->Create() != 0 && file->Create() != 2) {
            delete file;
            return nullptr;
        }
        if (file->Open(2) != 0) {
            delete file;
            return nullptr;
        }
        std::lock_guard<std::mutex> held(mLock);
        mOpened.push_back(static_cast<const char*>(name));
        return file;
    }
    bool GetOnlyReconnectionAllowed() override { return mOnlyReconnection; }
    uint32_t GetConnectParameter() override { return 0; }
    uint8_t GetXferClientSlot() override { return GetMySendToSlot(); }
    void ProcessOnlineServicePacket(const unsigned char*, uint32_t&, const NEAddress&) override { ++mOnlinePackets; }
    bool GetSuppressHostLost() override { return false; }
    void ConnectionStatusChanged(uint32_t code) override
    {
        std::lock_guard<std::mutex> held(mLock);
        mStatus.push_back(code);
    }
    void ProcessReceivedMessage(NEMessage* message) override
    {
        switch (message->GetType()) {
        case knemtClientConnectionRequestResponse: {
            auto* response = static_cast<NEMClientConnectionRequestResponse*>(message);
            // Joined, or accepted with the tick the host stands at.
            if (response->GetError() == 0 || response->GetError() == 1)
                SetLastTickReceived(response->GetCurrentCT() - 1);
            {
                std::lock_guard<std::mutex> held(mLock);
                mAnswers.push_back({response->GetError(), response->GetUISlotNumber(),
                                    mSimulation.InputBytes().size()});
            }
            // Raised for every answer, refusals included, and only after the answer is stored, so
            // whoever waits on the count can read it from Answers().
            ++mJoined;
            return; // the engine releases it
        }
        case knemtClientReconnectionRequestResponse:
            // The flag and the error are set before the counter, because tests wait on the counter
            // and then read both.
            mOnlyReconnection = false;
            mReconnectionError = static_cast<NEMClientReconnectionRequestResponse*>(message)->GetError();
            ++mReconnected;
            message->Dereference();
            return;
        case knemtCommunicationsTick:
            mSimulation.Run(*static_cast<NEMCommunicationsTick*>(message));
            IncrementNumberOfCTsProcessedInPhysics();
            return;
        case knemtPauseGame:
        // Both kinds share one counter, so a pause followed by a resume gives 2.
        case knemtUnPauseGame: ++mPauseMessages; return;
        case knemtRemovePlayer:
            // A removal outside the ticks: the host dropped this machine.
            mRemovedAs = static_cast<NEMRemovePlayer*>(message)->GetPlayerIndex();
            message->Dereference();
            return;
        default: message->Dereference(); return;
        }
    }
    void PrepareOutgoingInput(NEMessage*) override { ++mPrepared; }
    void HostLost() override { ++mHostLost; }
    // Accepts the offset the engine proposes without changing it.
    uint32_t StartGameAt(uint32_t offset) override { return offset; }
    void StopGameRequested() override { ++mStopRequests; }
    // Keeps each report of the milliseconds left before the host is declared lost, in the order
    // they came.
    void HostSilent(uint32_t left) override
    {
        std::lock_guard<std::mutex> held(mLock);
        mSilences.push_back(left);
    }

    std::vector<uint32_t> Silences() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mSilences;
    }
    std::vector<std::string> Opened() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mOpened;
    }
    // The connection answers received: code, record, and how many inputs the
    // simulation had run when it came.
    struct ConnectionAnswer {
        long mCode;
        uint8_t mRecord;
        size_t mInputsBefore;
    };
    std::vector<ConnectionAnswer> Answers() const
    {
        std::lock_guard<std::mutex> held(mLock);
        return mAnswers;
    }

    Simulation mSimulation;
    std::atomic<bool> mOnlyReconnection{false};
    std::atomic<int> mJoined{0};
    std::atomic<int> mReconnected{0};
    std::atomic<long> mReconnectionError{0};
    std::atomic<int> mHostLost{0};
    std::atomic<int> mPauseMessages{0};
    // The player index of the removal the host told this machine on its own (255: none).
    std::atomic<int> mRemovedAs{255};
    std::atomic<int> mOnlinePackets{0};
    std::atomic<uint32_t> mLastTag{0};
    std::atomic<int> mPrepared{0};
    std::atomic<int> mStopRequests{0};

private:
    std::filesystem::path mFolder;
    mutable std::mutex mLock;
    std::vector<uint32_t> mStatus;
    std::vector<uint32_t> mSilences;
    std::vector<std::string> mOpened;
    std::vector<ConnectionAnswer> mAnswers;
};

// Moves the engine's clock on while a test runs: `step` milliseconds of
// game time for each real millisecond.
class ClockPump {
public:
    // The thread uses this object and the clock by reference, so the pump must stay where it is
    // and the clock must outlive it.
    ClockPump(NEManualClock& clock, uint32_t step) : mClock(clock), mStep(step)
    {
        mThread = std::thread([this] {
            while (!mStop.load()) {
                if (!mPaused.load()) mClock.Advance(mStep.load());
                // A sleep lasts at least a millisecond and longer on a busy machine, so game time
                // runs at the given step or slower, not faster.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~ClockPump()
    {
        // The flag is set before the join, or the loop would not end. Without the join, destroying
        // a running std::thread would terminate the program.
        mStop = true;
        mThread.join();
    }
    void SetStep(uint32_t step) { mStep = step; }
    // Returns at once, so an advance already under way may still finish afterwards.
    void Pause(bool paused) { mPaused = paused; }

private:
    NEManualClock& mClock;
    std::atomic<uint32_t> mStep;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mPaused{false};
    std::thread mThread;
};

// Polls the condition for at most the real time given.
inline bool WaitFor(const std::function<bool()>& condition, int realMilliseconds = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMilliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the limit catches a condition that came true during the final sleep, and
    // means that it is tried once even with a limit of 0.
    return condition();
}

} // namespace netgame
