#pragma once
// A scenario manager on a small world of its own: nature (0), a human (1),
// a computer player (2) and a second human (3), every draw from a fixed
// sequence the test can read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

using Bytes = std::vector<uint8_t>;

struct ZVSMTestWorld : ZVWorld {
    ~ZVSMTestWorld() override { Clear(); }
};

// The fixture's four players in a world: nature, a human, a computer player
// and a second human, each hostile to everyone.
inline void ZVSMAddFixturePlayers(ZVWorld& world)
{
    for (uint32_t i = 0; i < 4; ++i) {
        auto* player = new ZVPlayer("p", i);
        player->SetHuman(i == 1 || i == 3);
        for (uint32_t j = 0; j < 17; ++j) player->SetDiplomaticStance(j, 1);
        world.SetPlayer(i, player);
    }
    world.SetPlayerCount(4);
}

class ScenarioFixture : public ::testing::Test {
protected:
    ScenarioFixture()
    {
        ZVSMAddFixturePlayers(world);
        manager.SetWorld(&world);
        manager.mDraw = [this](int32_t low, int32_t high) {
            draws.push_back({low, high});
            // A fixed walk through the range.
            const int32_t span = high - low + 1;
            return span <= 0 ? low : low + int32_t(next++ % uint32_t(span));
        };
    }
    ZVPlayer& P(uint32_t i) { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); }

    static Bytes Saved(ZVScenarioManager& m, uint32_t minor = 47)
    {
        FSMemoryFile file;
        EXPECT_EQ(m.Save(2, minor, file), 0);
        const char* data = file.GetData();
        uint32_t length = 0;
        file.GetLength(length);
        return Bytes(data, data + length);
    }
    static long LoadInto(ZVScenarioManager& m, const Bytes& bytes, uint32_t minor = 47)
    {
        FSMemoryFile file;
        if (!bytes.empty()) file.Write(bytes.data(), (unsigned long)bytes.size());
        file.SetPosition(0, 0, false);
        return m.Load(2, minor, file);
    }

    ZVSMTestWorld world;
    ZVScenarioManager manager;
    std::vector<std::pair<int32_t, int32_t>> draws;
    uint32_t next = 0;
};
