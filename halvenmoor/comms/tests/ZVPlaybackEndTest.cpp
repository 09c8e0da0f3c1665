// The end of a recording played back by the host: a clean end reaches the
// simulation as the recording host's own leave, after everything recorded,
// and that leave takes the playback's own way out; a damaged recording
// stops where its damage is and leaves nothing.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEClock.h"
#include "corvane/network/NEEngineMessages.h"
#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "corvane/network/NERecordPlayback.h"
#include "corvane/network/tests/NETestGame.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/tables/ZVGameOptions.h"

namespace {

using netgame::ClockPump;
using netgame::WaitFor;

using Bytes = std::vector<unsigned char>;

// A recorded stream: its start time, then ticks 7, 8 and 9 of two steps each
// at that time (played at once).
Bytes RecordedStream()
{
    constexpr uint32_t kStart = 1000;
    unsigned char start[4];
    NEPutU32(start, kStart);
    Bytes bytes(start, start + 4);
    for (uint32_t number : {7u, 8u, 9u}) {
        NETimestampedMessage record(new NEMCommunicationsTick(number, 2, 20, false, false), kStart);
        unsigned char* exported = nullptr;
        uint32_t size = 0;
        record.ExportMessage(exported, size);
        bytes.insert(bytes.end(), exported, exported + size);
        delete[] exported;
    }
    return bytes;
}

class PlaybackEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEMessage::RegisterKnownMessages();
        ZVMessage::RegisterGameMessages();
        ASSERT_EQ(NEProtocol::GetCount(), 0u);
        long activation = -1;
        NEMemoryNetwork::CreateProtocol(activation);
        ASSERT_EQ(activation, 0);
        NEMeasureWaitsOnClock(true);
        mPump = std::make_unique<ClockPump>(mClock, 4);
        mHost = std::make_unique<ZVServer>(mOptions, "Harbour");
        ASSERT_TRUE(mHost->GetGameWasPublished());
        mHost->mQueueForSimulation = [this](NEMessage* message) {
            std::lock_guard held(mLock);
            mQueued.emplace_back(message);
        };
        mHost->mLeavePlayback = [this] { ++mLeaves; };
        mHost->mPostToInterface = [this](uint32_t id, uintptr_t, uintptr_t) { mPosts.push_back(id); };
        mHost->StartThreads();
    }
    void TearDown() override
    {
        if (mHost != nullptr) mHost->GetRecordPlayback()->PassMode();
        mHost.reset();
        mPump.reset();
        mQueued.clear();
        NEMeasureWaitsOnClock(false);
        NEDeleteAllProtocols();
    }

    // Plays the bytes back as the host's stream until the playback is over
    // and the given number of physics ticks has reached the simulation.
    void Play(const Bytes& bytes, size_t ticks)
    {
        mFile = std::make_unique<FSMemoryFile>();
        mFile->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        NERecordPlayback& playback = *mHost->GetRecordPlayback();
        ASSERT_EQ(playback.PlaybackMode(mFile.get(), 0), 0);
        playback.SetFastPlayback();
        ASSERT_TRUE(WaitFor([&] { return playback.PlaybackComplete(); }));
        ASSERT_TRUE(WaitFor([&] { return Steps().size() >= ticks; }));
    }
    // The physics steps of the ticks queued for the simulation.
    std::vector<uint8_t> Steps()
    {
        std::lock_guard held(mLock);
        std::vector<uint8_t> steps;
        for (const auto& m : mQueued)
            if (m->GetType() == knemtPhysicsTick)
                steps.push_back(static_cast<const NEMPhysicsTick&>(*m).GetPhysicsTicksToPerform());
        return steps;
    }
    std::vector<uint8_t> Types()
    {
        std::lock_guard held(mLock);
        std::vector<uint8_t> types;
        for (const auto& m : mQueued) types.push_back(m->GetType());
        return types;
    }

    NEMemoryNetwork mNetwork;
    NEManualClock mClock{1000};
    std::unique_ptr<ClockPump> mPump;
    ZVGameOptions mOptions;
    std::unique_ptr<ZVServer> mHost;
    std::unique_ptr<FSMemoryFile> mFile;
    std::mutex mLock;
    std::vector<NEMessageRef<>> mQueued;
    int mLeaves = 0;
    std::vector<uint32_t> mPosts;
};

TEST_F(PlaybackEndTest, TheCleanEndIsTheRecordingHostsLeaveAfterEverythingRecorded)
{
    ASSERT_NO_FATAL_FAILURE(Play(RecordedStream(), 4));
    // The three recorded ticks, then one of no steps carrying only the
    // host's voluntary removal.
    EXPECT_EQ(Steps(), (std::vector<uint8_t>{2, 2, 2, 0}));
    const std::vector<uint8_t> types = Types();
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[3], knemtPhysicsTick);
    ASSERT_EQ(types[4], knemtRemovePlayer);
    NEMessage* last = nullptr;
    {
        std::lock_guard held(mLock);
        last = mQueued.back().Get();
    }
    const auto& leave = static_cast<const NEMRemovePlayer&>(*last);
    EXPECT_EQ(leave.GetPlayerIndex(), kneSlotHost);
    EXPECT_FALSE(leave.GetWasBooted());
    EXPECT_FALSE(leave.GetPlayerIsOOS());
    EXPECT_TRUE(leave.GetGameIsExiting());
    // Its execution is the host's own removal: the playback's way out, not
    // the menus; a second leave (one the recording held) changes nothing.
    mHost->PlayerRemoved(leave.GetPlayerIndex(), leave.GetWasBooted(), leave.GetPlayerIsOOS(),
                         leave.GetGameIsExiting());
    EXPECT_EQ(mLeaves, 1);
    EXPECT_TRUE(mPosts.empty());
    mHost->PlayerRemoved(kneSlotHost, false, false, true);
    EXPECT_EQ(mLeaves, 1);
}

TEST_F(PlaybackEndTest, ADamagedRecordingStopsAtItsDamageAndLeavesNothing)
{
    const Bytes whole = RecordedStream();
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 3));
    ASSERT_NO_FATAL_FAILURE(Play(cut, 2));
    EXPECT_EQ(mHost->GetRecordPlayback()->GetPlaybackResult(), 9);
    EXPECT_EQ(Steps(), (std::vector<uint8_t>{2, 2}));
    for (uint8_t type : Types()) EXPECT_NE(type, knemtRemovePlayer);
    EXPECT_EQ(mLeaves, 0);
}

} // namespace
