// A headless game on the sample data in which a computer player's sea
// transport sub-group carries its land sub-group over a pond: the ship and
// the soldiers take their goals from the sub-groups, and the game's own
// steps board them, sail and put the soldiers down on the far shore.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGTransport.h"
#include "halvenmoor/orders/ZVUGLoadContainer.h"
#include "halvenmoor/orders/ZVUGUnloadTransport.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kTransportClass = 25, kSpearmanClass = 20;
constexpr uint32_t kWaterKind = 1;

class HeadlessComputerCrossing : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
    }
    void TearDown() override
    {
        End();
        Stop();
    }
    // Deep water over the rectangle, the running game's map analysed again.
    static void Pond(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        RTSMap* map = gWorld.GetMap();
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                if (RTSTile* t = map->GetTileAt(x, y)) t->SetTerrainKind(kWaterKind, x, y, map);
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    }
};

// What one run gives: the transport's modes in order, each tick's
// checksum and where the soldiers ended.
struct Crossing {
    std::vector<int32_t> modes;
    std::vector<uint32_t> sums;
    std::vector<float> endX;
    bool landed = false;
};

} // namespace

TEST_F(HeadlessComputerCrossing, ATransportSubGroupCarriesItsLandSubGroupOverAPondByItsOwnGoals)
{
    std::vector<Crossing> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        ASSERT_EQ(StartTwoTowns(13, at), "");
        auto* cp = dynamic_cast<ZVComputerPlayer*>(mEnemy);
        ASSERT_NE(cp, nullptr);
        Pond(20, 28, 31, 40);
        ZVComplexUnit* ship = Place(cp, kTransportClass, 30, 34);
        ZVComplexUnit* a = Place(cp, kSpearmanClass, 33, 33);
        ZVComplexUnit* b = Place(cp, kSpearmanClass, 33, 35);
        ASSERT_TRUE(ship != nullptr && a != nullptr && b != nullptr);
        const std::vector<ZVComplexUnit*> riders{a, b};
        for (ZVComplexUnit* r : riders) r->Reference();

        auto* land = new ZVCPASGLand(cp, nullptr);
        auto* sea = new ZVCPASGSeaTransport(cp, nullptr);
        sea->AddUnit(ship);
        for (ZVComplexUnit* r : riders) land->AddUnit(r);
        ASSERT_EQ(land->GetMembers().size(), 2u);
        land->mTask.mValid = 1;
        land->mTask.mCode = 2;
        land->mTask.mLocation.mPoint = U2DPoint<long>(17, 34);
        sea->SetCarriedSubGroup(land);
        // Far from any scan: only the carriage runs.
        land->mNextScanTime = sea->mNextScanTime = 100000000;

        Crossing c;
        const auto now = [] { return ZVGetComputerPlayerServices().GameTime(); };
        sea->SetMode(8000, now());
        c.modes.push_back(sea->mMode);
        EXPECT_EQ(land->mTransportState, 1) << "the soldiers were told to board";
        // The transport thinks every second of game time; the game moves
        // everything else.
        for (int second = 0; second < 240 && sea->mMode != 8002 && sea->mMode != 0; ++second) {
            const uint32_t until = now() + 1000;
            std::vector<uint32_t> sums = RunUntil([&] { return now() >= until; }, 1000);
            c.sums.insert(c.sums.end(), sums.begin(), sums.end());
            sea->SetShortDelay(now());
            if (sea->mMode != c.modes.back()) c.modes.push_back(sea->mMode);
        }
        for (ZVComplexUnit* r : riders) {
            ASSERT_NE(r->GetTile(), nullptr) << "ashore, not aboard";
            EXPECT_NE(r->GetTile()->GetTerrainKind(), kWaterKind);
            c.endX.push_back(r->GetPosition3D().GetX());
        }
        c.landed = std::all_of(c.endX.begin(), c.endX.end(), [](float x) { return x < 20.0f; });
        EXPECT_TRUE(c.landed) << "put down on the far shore";
        EXPECT_TRUE(ship->mCargo.empty());
        EXPECT_EQ(sea->GetCarriedSubGroup(), nullptr) << "the link goes once nobody is aboard";
        const std::vector<int32_t> modes = {8000, 8001, 8002};
        EXPECT_EQ(c.modes, modes);

        sea->Disband();
        sea->Dereference();
        land->Disband();
        land->Dereference();
        for (ZVComplexUnit* r : riders) r->ReleaseReference();
        runs.push_back(c);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].sums, runs[1].sums) << "two runs step alike";
    EXPECT_EQ(runs[0].endX, runs[1].endX);
}
