// Clearing the world at the end of a game: every player goes, whatever the
// others still hold of it.
#include <gtest/gtest.h>

#include <cstdint>

#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

// A player whose events still hold sight of a tile takes that sight back
// from the players it shares its vision with when it goes. Those that come
// before it in the world's table must still be there then, whichever
// shares with whichever.
TEST(WorldClear, PlayersGoAfterAllOfThemGaveBackWhatTheirEventsHold)
{
    struct Case {
        uint32_t holder, sharer;
    };
    for (const Case c : {Case{2, 1}, Case{1, 2}, Case{3, 1}}) {
        SCOPED_TRACE(std::to_string(c.holder) + " sharing with " + std::to_string(c.sharer));
        ASSERT_TRUE(gWorld.SetPlayerCount(4));
        ZVPlayer* players[4] = {};
        for (uint32_t n = 0; n < 4; ++n) {
            players[n] = new ZVPlayer(UWideString("p"), n);
            gWorld.SetPlayer(n, players[n]);
        }
        gWorld.SetMap(new ZVMap(16, 16, 4, 0));
        ZVMap* map = gWorld.GetGameMap();
        ASSERT_NE(map, nullptr);
        players[c.holder]->AddVisionSharer(players[c.sharer]);
        // An attack on the holder: its event gives sight of the attacker's
        // tile, in the middle of the map.
        const int32_t middle = static_cast<int32_t>(map->GetWidth() / 2);
        ASSERT_TRUE(players[c.holder]->mEvents.AddLocatedEvent({middle - 2, middle - 2}, {middle, middle}, 1,
                                                               UWideString(""), false, 0));
        const RTSTile* tile = map->GetTileAt(unsigned(middle), unsigned(middle));
        ASSERT_NE(tile, nullptr);
        ASSERT_GE(tile->GetVisibilityCount(c.sharer), 2);
        gWorld.Clear();
        EXPECT_EQ(gWorld.GetPlayer(c.holder), nullptr);
        EXPECT_EQ(gWorld.GetGameMap(), nullptr);
    }
}

} // namespace
