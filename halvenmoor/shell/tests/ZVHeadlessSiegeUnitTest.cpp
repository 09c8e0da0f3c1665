// A headless game on the built data: soldiers and a villager ordered through
// the game's attack message on a lone enemy catapult. The catapult holds its
// fire at what stands inside its minimum range and steps back from it; the
// attackers reach it and strike it with their whole attack (the sample
// family row of the catapult takes every weapon in full, and it wears no
// armour), and a few of them bring it down.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <string>
#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kVillagerClass = 2, kSpearmanClass = 20, kArcherClass = 21, kHorsemanClass = 22,
                  kCatapultClass = 23;

using Descriptors = HeadlessDescriptors;

class HeadlessSiegeUnit : public HeadlessSampleGameGivingUnitsBack {
protected:
    // The catapult stands on open ground out of reach of both town centres
    // (the player's at 40, 44 and the enemy's at 60, 60), so that it has no
    // other target than its attackers and no arrows fall among them.
    static constexpr int32_t kSiteX = 52, kSiteY = 40;
    ZVComplexUnit* Begin()
    {
        BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
        if (HasFatalFailure()) return nullptr;
        ZVComplexUnit* catapult = Place(mEnemy, kCatapultClass, kSiteX, kSiteY);
        EXPECT_NE(catapult, nullptr);
        return catapult;
    }
    // The attackers in a column from the tile.
    std::vector<ZVComplexUnit*> Attack(int32_t classId, int32_t count, int32_t x, int32_t y,
                                       const ZVComplexUnit& target)
    {
        return HeadlessSampleGameGivingUnitsBack::Attack(classId, count, x, y, target, 0, 1);
    }
};

} // namespace

// One soldier of each kind ordered on the catapult reaches it and strikes it,
// each blow its whole attack: the spearman's 6, the horseman's 7 and the
// archer's arrow's 4.
TEST_F(HeadlessSiegeUnit, EachSoldierStrikesACatapultWithItsWholeAttack)
{
    const struct Case {
        const char* what;
        int32_t attacker, dx, blow;
    } cases[] = {{"a spearman", kSpearmanClass, 4, 6},
                 {"a horseman", kHorsemanClass, 4, 7},
                 {"an archer", kArcherClass, 5, 4}};
    const Descriptors descriptors(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* catapult = Begin();
        if (catapult == nullptr) return;
        const int32_t whole = catapult->mHitPoints;
        const std::vector<ZVComplexUnit*> attackers = Attack(c.attacker, 1, kSiteX + c.dx, kSiteY, *catapult);
        ASSERT_EQ(attackers.size(), 1u);
        std::vector<int32_t> blows;
        int32_t last = whole;
        RunUntil(
            [&] {
                if (catapult->mHitPoints < last) blows.push_back(last - catapult->mHitPoints);
                last = catapult->mHitPoints;
                return blows.size() >= 3 || attackers.front()->mHitPoints <= 0;
            },
            1200);
        ASSERT_GE(blows.size(), 2u) << "the attacker fell after " << blows.size() << " blows";
        for (int32_t blow : blows) EXPECT_EQ(blow, c.blow);
        End();
    }
}

// A spearman standing inside the catapult's minimum range and ordered on it
// strikes it again and again, and the catapult never shoots it: it holds its
// fire at so near an enemy.
TEST_F(HeadlessSiegeUnit, ACatapultHoldsItsFireInsideItsMinimumRange)
{
    const Descriptors descriptors(mPath);
    ZVComplexUnit* catapult = Begin();
    if (catapult == nullptr) return;
    const std::vector<ZVComplexUnit*> attackers = Attack(kSpearmanClass, 1, kSiteX + 1, kSiteY, *catapult);
    ASSERT_EQ(attackers.size(), 1u);
    ZVComplexUnit& spearman = *attackers.front();
    const int32_t whole = spearman.mHitPoints, catapultWhole = catapult->mHitPoints;
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(spearman.mHitPoints, whole);
    EXPECT_LE(catapult->mHitPoints, catapultWhole - 3 * 6) << "the spearman struck fewer than three blows";
    End();
}

// A few soldiers ordered together on a lone catapult bring it down, and the
// catapult does not kill them all first.
TEST_F(HeadlessSiegeUnit, AGroupOfSoldiersKillsALoneCatapult)
{
    const struct Case {
        const char* what;
        int32_t attacker, count;
    } cases[] = {{"spearmen", kSpearmanClass, 3}, {"horsemen", kHorsemanClass, 2}};
    const Descriptors descriptors(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVComplexUnit* catapult = Begin();
        if (catapult == nullptr) return;
        const uint32_t id = catapult->GetID();
        Attack(c.attacker, c.count, kSiteX + 5, kSiteY - 1, *catapult);
        const std::vector<uint32_t> ticks = RunUntil([&] { return !Standing(id); }, 4000);
        EXPECT_FALSE(Standing(id)) << "after " << ticks.size() << " ticks";
        EXPECT_FALSE(Units(mPlayer, c.attacker).empty());
        End();
    }
}

// A villager ordered on an enemy unit walks up to it and strikes it, its
// attack of 3 a blow, rather than standing where it was.
TEST_F(HeadlessSiegeUnit, AVillagerOrderedToAttackStrikesTheEnemy)
{
    const Descriptors descriptors(mPath);
    ZVComplexUnit* catapult = Begin();
    if (catapult == nullptr) return;
    // Inside the catapult's minimum range, so that it cannot shoot back.
    const std::vector<ZVComplexUnit*> attackers = Attack(kVillagerClass, 1, kSiteX + 2, kSiteY + 1, *catapult);
    ASSERT_EQ(attackers.size(), 1u);
    ZVComplexUnit& villager = *attackers.front();
    const GE3DPoint start = villager.GetPosition3D();
    std::vector<int32_t> blows;
    int32_t last = catapult->mHitPoints;
    RunUntil(
        [&] {
            if (catapult->mHitPoints < last) blows.push_back(last - catapult->mHitPoints);
            last = catapult->mHitPoints;
            return blows.size() >= 2;
        },
        600);
    ASSERT_EQ(blows.size(), 2u);
    EXPECT_EQ(blows, (std::vector<int32_t>{3, 3}));
    EXPECT_NE(villager.GetPosition3D().GetX(), start.GetX()) << "the villager never moved";
    EXPECT_NE(villager.GetStateCode(), 0) << "the villager fell out of its behaviour";
    End();
}
