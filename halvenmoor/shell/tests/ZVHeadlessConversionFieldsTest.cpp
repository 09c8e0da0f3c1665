// A headless game on the built data: the classes' conversion resistance and
// immunity reach a priest's conversions in the running game.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <memory>
#include <vector>

#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr int32_t kSpearmanClass = 20, kPriestClass = 36;

class HeadlessConversionFields : public HeadlessSampleGame {
protected:
    void TearDown() override
    {
        End();
        HeadlessSampleGame::TearDown();
    }
    void Begin(uint32_t seed) { BeginTwoTowns(seed, {{40.0f, 44.0f}, {60.0f, 60.0f}}); }
    struct Run {
        std::vector<uint32_t> mSums;
        size_t mConverted = 0, mLeft = 0;
    };
    // The player's priest ordered on an enemy unit of the class beside it;
    // immune: the enemy's current stats of the class are made immune first.
    Run Play(uint32_t seed, int32_t targetClass, bool immune, uint32_t most)
    {
        Run run;
        Begin(seed);
        if (HasFatalFailure()) return run;
        int32_t x = 0, y = 0;
        Ground(x, y);
        ZVComplexUnit* priest = Place(mPlayer, kPriestClass, x, y);
        ZVComplexUnit* target = Place(mEnemy, targetClass, x + 3, y);
        EXPECT_NE(priest, nullptr);
        EXPECT_NE(target, nullptr);
        if (priest == nullptr || target == nullptr) return run;
        if (immune) {
            ZVUnitClassUpgrade* stats = mEnemy->GetUnitClassUpgrade(targetClass);
            EXPECT_NE(stats, nullptr);
            if (stats != nullptr) stats->mConversionImmune = 1;
        }
        RunUntil([] { return false; }, 1);
        OrderAttack(*priest, *target);
        // The player's own priest is not counted.
        const size_t own = targetClass == kPriestClass ? 1 : 0;
        run.mSums = RunUntil([&] { return Units(mEnemy, targetClass).empty(); }, most);
        run.mConverted = Units(mPlayer, targetClass).size() - own;
        run.mLeft = Units(mEnemy, targetClass).size();
        End();
        return run;
    }
};

} // namespace

// The sample priest resists half a converter's power: an enemy priest still
// goes over by the class's maximum conversion time, alike in two runs.
TEST_F(HeadlessConversionFields, AnEnemyPriestResistsHalfAndStillGoesOverAlikeInTwoRuns)
{
    ASSERT_NE(ZVGetUnitClass(kPriestClass), nullptr);
    EXPECT_FLOAT_EQ(ZVGetUnitClass(kPriestClass)->mConversionResistance, 0.5f);
    RTSUnitManager cache(mPath);
    const Run first = Play(23, kPriestClass, false, 3000);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(first.mConverted, 1u);
    EXPECT_EQ(first.mLeft, 0u);
    EXPECT_LT(first.mSums.size(), 3000u);
    const Run second = Play(23, kPriestClass, false, 3000);
    EXPECT_EQ(second.mSums, first.mSums);
    ZVReleaseSimulationDescriptors();
}

// A soldier whose owner's stats of its class are immune stays with its
// owner however long the priest works on it.
TEST_F(HeadlessConversionFields, AnImmuneSoldierStaysWithItsOwner)
{
    RTSUnitManager cache(mPath);
    const Run run = Play(21, kSpearmanClass, true, 800);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(run.mConverted, 0u);
    EXPECT_EQ(run.mLeft, 1u);
    EXPECT_EQ(run.mSums.size(), 800u);
    ZVReleaseSimulationDescriptors();
}
