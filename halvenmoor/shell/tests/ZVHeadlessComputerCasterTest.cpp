// A computer player's caster on the sample data: its seer joins a town
// guard against enemy soldiers in its town, becomes the guard's caster
// member, rates the fire ability its class lists and casts it through the
// game's own cast goal; the cast counts in the computer player's
// statistics, as the match summary reads them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPASGUProphet.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"

namespace {

constexpr int32_t kSeerClass = 47, kSpearmanClass = 20, kHouseClass = 26;
constexpr uint32_t kFireNode = 6185, kFireCalamity = 10;

class HeadlessComputerCaster : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
        gArtificialIntelligence = &mScheduler;
    }
    void TearDown() override
    {
        ZVCalamityManager::GetSingleton().DeleteActiveCalamities();
        End();
        gArtificialIntelligence = nullptr;
        Stop();
    }
    static uint32_t FiresCastBy(const ZVComplexUnit* caster)
    {
        uint32_t n = 0;
        for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
            if (c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == kFireCalamity &&
                c->GetCasterUnit() == caster)
                ++n;
        return n;
    }
    ZVArtificialIntelligence mScheduler;
};

} // namespace

TEST_F(HeadlessComputerCaster, ItsSeerInATownGuardCastsFireAtTheEnemyAndTheCastIsCounted)
{
    const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
    ASSERT_EQ(StartTwoTowns(4242, at), "");
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    ASSERT_NE(cp, nullptr);
    mScheduler.RebuildPlayerList(gWorld);
    ZVCPParameters& p = cp->GetParameters();
    p.mDifficultySlider = 6;
    p.mDifficultyLevel = 1;
    p.mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    p.mMinimumJeopardyLevelOfTown = 0.05f;
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();

    // Three enemy spearmen and a house the enemy raised in the town (fire is
    // a power its casters use where there are buildings); the computer
    // player's seer and two spearmen beside it.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Place(mPlayer, kSpearmanClass, int32_t(centre.x) + i, int32_t(centre.y) + 3), nullptr);
    ASSERT_NE(Place(mPlayer, kHouseClass, int32_t(centre.x) + 5, int32_t(centre.y) + 5), nullptr);
    ZVComplexUnit* seer = Place(cp, kSeerClass, int32_t(centre.x) - 3, int32_t(centre.y) - 3);
    ASSERT_NE(seer, nullptr);
    std::vector<uint32_t> own{seer->GetID()};
    for (int i = 0; i < 2; ++i) {
        ZVComplexUnit* unit = Place(cp, kSpearmanClass, int32_t(centre.x) - 2 + i, int32_t(centre.y) - 4);
        ASSERT_NE(unit, nullptr);
        own.push_back(unit->GetID());
    }
    EXPECT_EQ(GetTacticsType(seer->GetClass()), kzvcpBehaviourProphet) << "a class with an ability node";

    // The selector would have a guard trained: it is given these units.
    ZVCPAttackCommander& commander = cp->GetCombatManager().GetAttackCommander();
    auto selector = commander.GetPeers().mSelectUnits;
    commander.GetPeers().mSelectUnits = [selector, own](ZVCPUnitSelectionGroup& s) {
        selector(s);
        if (s.mSelectedUnitIDs.empty()) {
            s.mSelectedClassIDs.clear();
            s.mSelectedUnitIDs = own;
        }
    };
    RunUntil([] { return false; }, 5);
    ZVCPDefenseCommander& dc = *cp->GetCombatManager().GetDefenseCommander();
    dc.mGuardTroopsEnabled = 1;
    dc.Update(ZVGetComputerPlayerServices().GameTime());
    const ZVCPMilitaryAidPackage* package = dc.GetAidPackage(uint32_t(town->GetTownID()));
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->mSubGroupIDs.size(), 1u);
    const ZVCPAttackSubGroup* guard = commander.FindSubGroupByID(package->mSubGroupIDs[0]);
    ASSERT_NE(guard, nullptr);
    const auto* member = dynamic_cast<const ZVCPASGUProphet*>(guard->FindMember(seer));
    ASSERT_NE(member, nullptr) << "the seer is the guard's caster";

    const uint32_t castsBefore = cp->mStatistics.GetStatistic(kzvStatCalamitiesCast);
    const int32_t manaBefore = seer->mAbilityPoints;
    RunUntil([seer] { return FiresCastBy(seer) > 0; }, 3000);
    commander.GetPeers().mSelectUnits = selector;
    ASSERT_EQ(FiresCastBy(seer), 1u) << "the computer player's seer cast its fire";
    ASSERT_EQ(member->GetAnalyzers().size(), 1u) << "one analyzer for the one ability its class lists";
    EXPECT_EQ(member->GetAnalyzers()[0]->mCalamityID, kFireCalamity);
    EXPECT_EQ(member->GetAnalyzers()[0]->mPowerID, kFireNode);
    EXPECT_EQ(cp->mStatistics.GetStatistic(kzvStatCalamitiesCast), castsBefore + 1);
    EXPECT_LT(seer->mAbilityPoints, manaBefore) << "and paid for it";
    const ZVCalamity* fire = nullptr;
    for (const auto& c : ZVCalamityManager::GetSingleton().GetActiveCalamities())
        if (c->GetCasterUnit() == seer) fire = c.get();
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(fire->GetTargetUnit(), nullptr);
    EXPECT_EQ(fire->GetTargetUnit()->GetOwner(), mPlayer) << "at the enemy";
}
