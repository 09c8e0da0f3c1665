// Two computer players on the smallest Continental map of the sample data,
// watched by an observer: the first soldiers one sends reach the other's
// town within minutes, and the town's aid package rates the danger above 0
// (armies weigh what their classes' technologies cost) and names the
// neighbour as its enemy. The armies it finds near the town are the ones
// the powers' analyzers score.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPIArmy.h"
#include "halvenmoor/ai/strategy/ZVCPMilitaryAidPackage.h"
#include "halvenmoor/ai/strategy/ZVCPOTOFightAnalyzers.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"

namespace {

// Ticks of 100 ms.
constexpr uint32_t kTicksPerSecond = 10;

class HeadlessComputerThreat : public HeadlessComputerGame {};

} // namespace

TEST_F(HeadlessComputerThreat, AnEnemyArmyInAComputerPlayersTownRaisesItsThreatAboveNothing)
{
    HeadlessDescriptors descriptors(mPath);
    ZVGameOptions options = TwoComputersAndAnObserverOnContinental();
    options.mMapSize = 0;
    options.mDifficultySlider = 6;
    options.mDifficultyLevel = ZVDifficultySliderToLevel(6);
    StartOnRandomMap(102, options);
    ASSERT_FALSE(HasFatalFailure());
    AdoptStartedGame();
    ASSERT_EQ(gWorld.GetPlayerCount(), 4u);
    mScheduler.RebuildPlayerList(gWorld);

    // Seed 102 rates both towns at the full threat by the seventh minute;
    // ten minutes bound the search.
    constexpr uint32_t kSeconds = 10 * 60;
    const ZVCPMilitaryAidPackage* threatened = nullptr;
    ZVComputerPlayer* defender = nullptr;
    for (uint32_t s = 0; s < kSeconds && threatened == nullptr; ++s) {
        RunUntil([] { return false; }, kTicksPerSecond);
        for (uint32_t number : {2u, 3u}) {
            auto* player = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(number));
            ZVComputerPlayer* cp = player != nullptr ? player->GetComputerPlayer() : nullptr;
            ASSERT_NE(cp, nullptr);
            for (const auto& [town, package] : cp->GetCombatManager().GetDefenseCommander()->GetAidPackages())
                if (package != nullptr && package->mThreatLevel > 0.0f && threatened == nullptr) {
                    threatened = package.get();
                    defender = cp;
                }
        }
    }
    ASSERT_NE(threatened, nullptr) << "no town of either computer player rated under threat in 10 minutes";
    const uint32_t other = defender->GetPlayerNumber() == 2 ? 3u : 2u;
    EXPECT_EQ(threatened->mEnemyPlayerNumber, other) << "the neighbour's army is the threat";
    EXPECT_GE(threatened->mState, 1u) << "a threat above the minimum wakes the package";
    EXPECT_EQ(threatened->mAidedPlayer, static_cast<ZVPlayer*>(defender)) << "its own town";
    // The neighbour's armies the analyzers would score: at least one near
    // the town, and it weighs something.
    std::vector<ZVCPOTOArmyWrapper> armies;
    ZVCPOTOGatherArmiesNearAidPackage(*threatened, armies, nullptr);
    ASSERT_FALSE(armies.empty());
    bool weighs = false;
    for (const ZVCPOTOArmyWrapper& w : armies)
        weighs = weighs || (w.mArmy != nullptr && w.mArmy->mTotalCost > 0);
    EXPECT_TRUE(weighs) << "an army's units cost what their classes' technologies cost";
}
