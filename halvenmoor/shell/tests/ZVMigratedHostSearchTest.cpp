// A machine's search for the new host's game after its host was lost: a
// step at a time on the caller's clock, the seconds left told every 5 s,
// given up once its 20 s are over.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "corvane/network/NEInitialize.h"
#include "corvane/network/NEMemoryProtocol.h"
#include "halvenmoor/comms/ZVClient.h"
#include "halvenmoor/comms/ZVHostMigration.h"
#include "halvenmoor/shell/ZVPlayWiringNetwork.h"

TEST(MigratedHostSearch, GoesOnStepByStepTellingTheSecondsLeftUntilItsTimeIsUp)
{
    long activation = -1;
    NEMemoryNetwork network;
    NEMemoryNetwork::CreateProtocol(activation);
    {
        ZVClientGame game;
        ZVClient client(game);
        ZVMigrationElection election;
        election.mFound = true;
        election.mNewHost = 2;
        std::vector<uint32_t> told;
        const auto tell = [&told](uint32_t seconds) { told.push_back(seconds); };
        // Elapsed times of the steps (the clock starts at 7000 here).
        const int64_t start = 7000;
        const int64_t goesOn[] = {0, 1, 4999, 5000, 9999, 10000, 15000, 19999};
        uint32_t step = 0;
        for (const int64_t elapsed : goesOn) {
            SCOPED_TRACE(elapsed);
            EXPECT_EQ(ZVStepMigratedHostSearch(client, election, step++, start + elapsed, tell), kzvSearchGoesOn);
        }
        EXPECT_EQ(told, (std::vector<uint32_t>{20, 15, 10, 5}));
        const long over = ZVStepMigratedHostSearch(client, election, step++, start + kzvMigrationSearchMs, tell);
        EXPECT_NE(over, 0);
        EXPECT_NE(over, kzvSearchGoesOn);
        EXPECT_EQ(told.size(), 4u);
        // A new search starts its own clock and notices.
        told.clear();
        EXPECT_EQ(ZVStepMigratedHostSearch(client, election, 0, start + 60000, tell), kzvSearchGoesOn);
        EXPECT_EQ(told, (std::vector<uint32_t>{20}));
    }
    NEDeleteAllProtocols();
}
