// The running game's session gives the citizens the map analysis's
// answers: whether a unit can get to a tile, a tile's path area and its
// continent.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVAIMapTerrainView.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"

namespace {

constexpr int32_t kVillagerClass = 2;

class HeadlessCitizenReach : public HeadlessSampleGame {};

} // namespace

TEST_F(HeadlessCitizenReach, TheSessionAnswersTheCitizensFromTheAnalysis)
{
    BeginTwoTowns(99, {{40.0f, 44.0f}, {60.0f, 60.0f}});
    const ZVCitizenServices& citizens = ZVGetCitizenServices();
    ASSERT_NE(citizens.mCanReach, nullptr);
    ASSERT_NE(citizens.mPathArea, nullptr);
    ASSERT_NE(citizens.mContinent, nullptr);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, 30, 34);
    ASSERT_NE(villager, nullptr);
    const int32_t x = villager->GetTileX(), y = villager->GetTileY();
    ASSERT_TRUE(gAIContinentManager.HasContinents());

    // Its own tile and the tiles of its continent are reachable, no tile off
    // the map is; the answers are the analysis's own.
    EXPECT_TRUE(citizens.mCanReach(*villager, x, y));
    EXPECT_FALSE(citizens.mCanReach(*villager, -1, y));
    EXPECT_FALSE(citizens.mCanReach(*villager, x, 100000));
    EXPECT_EQ(citizens.mContinent(x, y), int32_t(gAIContinentManager.GetRegionIDAt(x, y)));
    EXPECT_NE(citizens.mContinent(x, y), 0);
    int32_t kind = -1;
    const int32_t area = citizens.mPathArea(x, y, kind);
    const ZVAIPathArea* own = gAIContinentManager.GetPathAreaAt(x, y);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(area, int32_t(own->mPathAreaID));
    EXPECT_EQ(kind, own->mPathKind);
    EXPECT_EQ(citizens.mPathArea(-5, -5, kind), 0);
    EXPECT_EQ(kind, 0);
    const ZVAIMapTerrainView view(*gWorld.GetMap());
    for (long tx = 0; tx < view.GetWidth(); tx += 7)
        for (long ty = 0; ty < view.GetWidth(); ty += 7)
            EXPECT_EQ(citizens.mCanReach(*villager, int32_t(tx), int32_t(ty)),
                      gAIContinentManager.CanUnitReach(*villager, tx, ty))
                << tx << "," << ty;

    // The session's end takes the answers out again.
    End();
    mSession.reset();
    EXPECT_EQ(ZVGetCitizenServices().mCanReach, nullptr);
    EXPECT_EQ(ZVGetCitizenServices().mPathArea, nullptr);
}
