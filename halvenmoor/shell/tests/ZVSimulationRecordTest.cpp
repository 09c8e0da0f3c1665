// The simulation's record in a saved file written where no simulation runs
// (the data kit writing the sample scenarios): a running simulation that
// loads the file takes it, as the program does when a scenario starts.
#include <gtest/gtest.h>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/simulation/ZVPhysics.h"

namespace {

TEST(SimulationRecord, ARecordWrittenWithoutASimulationLoadsIntoARunningOne)
{
    ZVPhysics* const before = gPhysicsThread;
    gPhysicsThread = nullptr;
    ZVPMultiplayerHelper written;
    written.mCounters[3] = 7;
    FSMemoryFile file;
    ASSERT_EQ(written.Save(2, 51, file), 0);
    file.SetPosition(0, 0, false);
    ZVPhysics running(nullptr, nullptr, nullptr, false);
    gPhysicsThread = &running;
    ZVPMultiplayerHelper read;
    const long result = read.Load(2, 51, file);
    gPhysicsThread = before;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read.mCounters[3], 7u);
    EXPECT_GT(running.GetTickLengthSeconds(), 0.0f) << "the new simulation's step length";
}

} // namespace
