// A headless game on the built data: the game's promotion record is read
// when the session starts, and a soldier whose class gains from promotion
// is promoted by its kills in a running game, once.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cmath>
#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20;

class HeadlessPromotion : public HeadlessSampleGame {
protected:
    void Begin(uint32_t seed) { BeginTwoTowns(seed, {{40.0f, 44.0f}, {60.0f, 60.0f}}); }
};

} // namespace

TEST_F(HeadlessPromotion, TheSessionReadsTheGamesPromotionRecord)
{
    EXPECT_EQ(ZVComplexUnit::sPromotionThreshold, 3u);
    EXPECT_FLOAT_EQ(ZVComplexUnit::sPromotionScaleFactor, 1.1f);
    EXPECT_EQ(ZVComplexUnit::sPromotionSound, -1);
    // The soldier's class gains from promotion; a villager's does not.
    const ZVUnitClass* spearman = ZVGetUnitClass(kSpearmanClass);
    const ZVUnitClass* villager = ZVGetUnitClass(kVillagerClass);
    ASSERT_NE(spearman, nullptr);
    ASSERT_NE(villager, nullptr);
    EXPECT_FLOAT_EQ(spearman->mPromotionHitPointFactor, 1.25f);
    EXPECT_EQ(spearman->mPromotable, 1);
    EXPECT_FLOAT_EQ(villager->mPromotionHitPointFactor, 1.0f);
    EXPECT_EQ(villager->mPromotable, 0);
}

TEST_F(HeadlessPromotion, ASoldierIsPromotedByItsThirdKillOnce)
{
    RTSUnitManager cache(mPath);
    Begin(7);
    ASSERT_FALSE(HasFatalFailure());
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, x, y);
    ASSERT_NE(spearman, nullptr);
    spearman->Reference();
    ASSERT_NE(spearman->GetStats(), nullptr);
    EXPECT_FLOAT_EQ(spearman->GetStats()->mPromotionHitPointFactor, 1.25f);
    std::vector<ZVComplexUnit*> victims;
    for (int32_t i = 0; i < 4; ++i) {
        ZVComplexUnit* v = Place(mEnemy, kVillagerClass, x + 2, y - 3 + 2 * i);
        ASSERT_NE(v, nullptr);
        v->Reference();
        victims.push_back(v);
    }
    const int32_t maxBefore = spearman->GetMaxHitPoints();
    const float scaleBefore = spearman->mModelScale;
    RunUntil([] { return false; }, 1);
    for (size_t i = 0; i < victims.size(); ++i) {
        ZVComplexUnit* v = victims[i];
        OrderAttack(*spearman, *v);
        RunUntil([&] { return v->mHitPoints <= 0 || spearman->mHitPoints <= 0; }, 3000);
        ASSERT_LE(v->mHitPoints, 0) << "victim " << i;
        EXPECT_EQ(int(spearman->mTotalKills), int(i) + 1);
        EXPECT_EQ(int(spearman->mKillCount), int(i) + 1);
        EXPECT_EQ(int(spearman->mPromoted), i >= 2 ? 1 : 0) << "after kill " << i + 1;
        if (i == 2) {
            // The third kill: more hit points at most, a larger look.
            EXPECT_EQ(spearman->GetMaxHitPoints(), int32_t(std::floor(double(maxBefore) * 1.25 + 0.5)));
            EXPECT_FLOAT_EQ(spearman->mModelScale, scaleBefore * 1.1f);
        }
    }
    // The fourth kill counts but promotes no further.
    EXPECT_FLOAT_EQ(spearman->mModelScale, scaleBefore * 1.1f);
    for (ZVComplexUnit* v : victims) v->ReleaseReference();
    spearman->ReleaseReference();
    End();
    ZVReleaseSimulationDescriptors();
}
