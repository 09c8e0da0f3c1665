// A headless game on the built data: a scout ordered to explore goes from
// one place its order finds to the next, on and on, as its script leads it.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUGExplore.h"

namespace {

constexpr int32_t kScoutClass = 1;

class HeadlessExplore : public HeadlessSampleGame {};

} // namespace

// The scout walks to several places its explore order picks, each away
// from where it stood, and still explores at the end. Two runs step alike.
TEST_F(HeadlessExplore, AScoutOrderedToExploreGoesFromPlaceToPlace)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        BeginTwoTowns(13, {{40.0f, 44.0f}, {100.0f, 100.0f}});
        ZVComplexUnit* scout = Place(mPlayer, kScoutClass, 46, 44);
        ASSERT_NE(scout, nullptr);
        scout->Reference();
        const float x0 = scout->GetPosition3D().GetX(), y0 = scout->GetPosition3D().GetY();
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 2);
        Send({new ZVMSelectUnits({scout->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0), new ZVMExplore()});
        std::set<std::pair<int32_t, int32_t>> places;
        float farthest = 0.0f;
        for (int step = 0; step < 1500 && places.size() < 4; ++step) {
            std::vector<uint32_t> more = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), more.begin(), more.end());
            if (const auto* explore = dynamic_cast<const ZVUGExplore*>(scout->GetCurrentGoal())) {
                const ZVUGExplore::Tile t = explore->GetTile();
                if (t != ZVUGExplore::Tile{0, 0}) places.insert(t);
            }
            const float dx = scout->GetPosition3D().GetX() - x0, dy = scout->GetPosition3D().GetY() - y0;
            farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy));
        }
        EXPECT_GE(places.size(), 3u) << "one place after another";
        EXPECT_GT(farthest, 6.0f) << "the scout went out";
        ASSERT_NE(scout->GetCurrentGoal(), nullptr);
        EXPECT_EQ(scout->GetCurrentGoal()->GetType(), kzvGoalExplore) << "and explores on";
        scout->ReleaseReference();
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}
