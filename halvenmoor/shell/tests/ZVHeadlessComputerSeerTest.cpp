// A computer player's seer in a whole game on a random map of the sample
// data: the computer player reaches the second epoch, raises the shrine,
// trains a seer there and casts one of the seer's powers, and the cast
// counts in its statistics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPUnitSelector.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"

namespace {

constexpr uint32_t kTicksPerMinute = 600;
constexpr int32_t kSeerClass = 47, kShrineClass = 35, kTrainSeerNode = 7103, kBuildShrineNode = 7110,
                  kDefineCaster = 2;
// The kind whose casts draw on a shared mana, and the enemy target relation.
constexpr int32_t kSharedManaKind = 24, kEnemyRelation = 3;

class HeadlessComputerSeer : public HeadlessComputerGame {
protected:
    size_t Count(int32_t classID, bool finished) const
    {
        size_t n = 0;
        for (RTSUnit* unit = mEnemy->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                             u->GetClass()->mId == classID && u->mHitPoints > 0 &&
                                                             (!finished || u->mConstructionComplete != 0))
                ++n;
        return n;
    }
};

} // namespace

// Medium (slider 6) against the idle human on the smallest Continental
// map. The first advance comes at the latest two minutes after the drawn
// time (ten minutes, see the match test); the shrine (the player's one
// temple) is raised once the second epoch opens it. The seer opens only
// with the finished shrine; then the town's guards and the attack groups
// take it in (as their special unit, one force in ten, or as the class
// that fills a force), it trains at the shrine and casts its fire at an
// enemy its group meets. This seed's game does it all within 25 minutes
// (the seer is drawn by chance, and most seeds draw none so soon). Its
// shrine is a wonder, told to the other players only: the idle human
// raises none, so the computer player hears of no wonder here.
TEST_F(HeadlessComputerSeer, TrainsASeerAtItsShrineAndTheSeersCastIsCounted)
{
    HeadlessDescriptors descriptors(mPath);
    // ZV_SEER_SEED plays another seed (to find one again when the computer
    // players' play changes).
    const char* seed = std::getenv("ZV_SEER_SEED");
    Begin(seed != nullptr ? uint32_t(std::stoul(seed)) : 1u, 6);
    ASSERT_FALSE(HasFatalFailure());
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    const ZVTechTreeNode* train = mEnemy->GetTechTree()->GetNode(kTrainSeerNode);
    ASSERT_NE(train, nullptr) << "the shrine's seer is a node of the tree";
    EXPECT_EQ(ZVGetUnitClass(kSeerClass)->mTechNodeId, kTrainSeerNode);
    EXPECT_EQ(ZVGetUnitClass(kSeerClass)->mEpoch, 6) << "a unit of the second epoch";
    EXPECT_EQ(cp->GetCivSpecificUnitClassID(kDefineCaster), kSeerClass) << "the computer player's special unit";
    const auto& special = cp->GetCombatManager().GetUnitSelector().GetPeers().mCivSpecificClass;
    ASSERT_TRUE(special) << "the selector reads the civilisation's special classes";
    const int32_t civ = mEnemy->GetTechTree()->mCivilisation;
    EXPECT_EQ(special(kDefineCaster, civ, true), kSeerClass);
    EXPECT_EQ(special(kDefineCaster, civ, false), kSeerClass);
    EXPECT_EQ(special(13, civ, false), 0) << "a define the sample leaves empty";
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatCalamitiesCast), 0u);

    EXPECT_EQ(train->mAvailable, 0) << "the seer is open before the second epoch";
    const ZVTechTreeNode* buildShrine = mEnemy->GetTechTree()->GetNode(kBuildShrineNode);
    ASSERT_NE(buildShrine, nullptr);
    uint32_t shrine = 0, seer = 0, cast = 0, openedEarly = 0;
    // The computer player's running casts at the tick its count first rose:
    // their casters and targets.
    std::vector<const ZVCalamity*> casts;
    constexpr uint32_t kLength = 25 * kTicksPerMinute;
    RunUntil(
        [&] {
            const uint32_t now = ZVGetSimulationClock().mNowMs;
            if (shrine == 0 && Count(kShrineClass, true) > 0) shrine = now;
            if (openedEarly == 0 && train->mAvailable != 0 && buildShrine->mResearched == 0) openedEarly = now;
            if (seer == 0 && Count(kSeerClass, false) > 0) seer = now;
            if (cp->mStatistics.GetStatistic(kzvStatCalamitiesCast) == 0) return false;
            cast = now;
            for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
                if (c != nullptr && c->GetCasterUnit() != nullptr && c->GetCasterUnit()->GetOwner() == cp)
                    casts.push_back(c.get());
            return true;
        },
        kLength);
    ASSERT_NE(shrine, 0u) << "no shrine stands in 25 minutes";
    ASSERT_NE(seer, 0u) << "no seer trained in 25 minutes";
    ASSERT_NE(cast, 0u) << "no cast counted in 25 minutes";
    EXPECT_GE(seer, shrine) << "the seer is trained at the shrine";
    EXPECT_EQ(openedEarly, 0u) << "the seer opened before the player's first shrine stood finished";
    // Each counted cast runs (seers of one group may cast on one tick).
    ASSERT_EQ(casts.size(), cp->mStatistics.GetStatistic(kzvStatCalamitiesCast));
    // Whichever of its powers it cast: at the enemy when aimed at an enemy
    // unit, and paid for unless it costs nothing or draws on a shared mana.
    for (const ZVCalamity* c : casts) {
        const ZVComplexUnit* caster = c->GetCasterUnit();
        const ZVCalamityClass* power = c->GetCalamityClass();
        EXPECT_EQ(caster->GetClass()->mId, kSeerClass) << "a seer cast it";
        if (c->GetTargetUnit() != nullptr && power->mTargetRelation == kEnemyRelation) {
            EXPECT_EQ(c->GetTargetUnit()->GetOwner(), mPlayer) << "at the enemy";
        }
        if (power->mKind != kSharedManaKind && power->GetManaCost() > 0) {
            EXPECT_LT(caster->mAbilityPoints, ZVGetUnitClass(kSeerClass)->mMaxMana) << "and paid its mana";
        }
    }
}
