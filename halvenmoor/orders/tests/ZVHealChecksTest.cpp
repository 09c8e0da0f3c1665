// Whom a healer may heal and when its script moves on: hurt enough for its
// class, finished and of its side; within the class's healing range (not
// its weapon's); facing the healee; and a healee lost from sight.
#include <gtest/gtest.h>

#include <memory>

#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

// One class serves as healer and as healee, and one set of upgrade values answers for whichever
// player and class is asked about.
class HealChecks : public GroupFixture {
protected:
    void SetUp() override
    {
        GroupFixture::SetUp();
        mHealer = MakeClass(20, 13);
        mHealer->mHealThresholdRatio = 0.9f;
        // Far below the weapon's range of 10, so a check that used the wrong one of the two would
        // show.
        mHealer->mHealingRange = 2.0f;
        mHealer->mRange = 10.0f;
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mHealer);
        mStats->mHealingPoints = 5;
        mStats->mMaxHitPoints = 100;
        // The hook below captures nothing and reaches the values through this static pointer,
        // while mStats owns them.
        sStats = mStats.get();
        ZVGetUnitServices().mGetUpgrade = [](RTSPlayer*, int32_t) { return sStats; };
        ZVResetTargetSearchServices();
    }
    void TearDown() override
    {
        // The hook hands out a pointer into mStats, which ends with the fixture, so it is taken
        // out here.
        ZVGetUnitServices() = ZVUnitServices();
        GroupFixture::TearDown();
    }
    // Looks up the script condition by its code and runs it on the healer and the goal. A code
    // without a test counts as a failure and returns false, since EXPECT goes on and the null
    // pointer must not be called.
    bool Test(uint32_t code, ZVComplexUnit* healer, ZVUGHealUnit& goal)
    {
        const ZVUnitGoal::ConditionTest test = goal.GetConditionTest(code);
        EXPECT_NE(test, nullptr) << code;
        return test != nullptr && test(healer, &goal);
    }

    ZVUnitClass* mHealer = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    static inline ZVUnitClassUpgrade* sStats = nullptr;
};

} // namespace

TEST_F(HealChecks, OnlyAHurtFinishedFriendNoHealthierThanTheThresholdIsHealed)
{
    ZVComplexUnit* healer = Make(mHealer, 1, 1, 1);
    struct Case {
        const char* name;
        int32_t hitPoints;
        uint32_t player;
        bool finished, heals;
    };
    // The threshold is 0.9 of 100 hit points: 90 still counts as hurt enough and 91 does not.
    const Case cases[] = {
        {"half hurt", 50, 1, true, true},
        {"at the threshold", 90, 1, true, true},
        {"above the threshold", 91, 1, true, false},
        {"unhurt", 100, 1, true, false},
        {"dead", 0, 1, true, false},
        {"being built", 50, 1, false, false},
        {"an enemy", 50, 2, true, false},
    };
    float x = 2.0f;
    for (const Case& c : cases) {
        ZVComplexUnit* t = Make(mHealer, x, 1, c.player, c.hitPoints);
        // Gives each healee a tile of its own.
        x += 1.0f;
        t->mConstructionComplete = c.finished ? 1 : 0;
        ZVUGHealUnit goal(t, true);
        // The plain check, the start of the goal and the condition in the script have to agree, or
        // a goal could start and then find nothing to heal.
        EXPECT_EQ(ZVUUCanHealUnit(*healer, *t), c.heals) << c.name;
        EXPECT_EQ(goal.CanStart(healer), c.heals) << c.name;
        EXPECT_EQ(Test(kzvConditionTargetNeedsHealing, healer, goal), c.heals) << c.name;
    }
    // 40 of 100 would be hurt enough, so being the healer itself is what rules it out.
    healer->mHitPoints = 40;
    EXPECT_FALSE(ZVUUCanHealUnit(*healer, *healer)) << "not itself";
}

TEST_F(HealChecks, TheHealingRangeIsTheClasssNotTheWeapons)
{
    ZVComplexUnit* healer = Make(mHealer, 1, 1, 1);
    // The limit of 2 belongs to the range. At 3 the weapon would still reach, but the healing does
    // not.
    for (auto [dx, inRange] : {std::pair{1.5f, true}, std::pair{2.0f, true}, std::pair{3.0f, false}}) {
        ZVUGHealUnit goal(Make(mHealer, 1.0f + dx, 1, 1, 50), true);
        EXPECT_EQ(Test(kzvConditionHealeeInHealingRange, healer, goal), inRange) << dx;
    }
}

TEST_F(HealChecks, TheScriptsFacingAndSightConditionsAreAnswered)
{
    ZVComplexUnit* healer = Make(mHealer, 10, 10, 1);
    // Unturned, the healer faces +y.
    ZVUGHealUnit ahead(Make(mHealer, 10, 14, 1, 50), true);
    // As far off as the one ahead, but a quarter turn to the side, so direction alone makes the
    // difference. Both stand 4 tiles away, outside the healing range, which does not matter for
    // facing.
    ZVUGHealUnit aside(Make(mHealer, 14, 10, 1, 50), true);
    EXPECT_TRUE(Test(kzvConditionFacingHealee, healer, ahead));
    EXPECT_FALSE(Test(kzvConditionFacingHealee, healer, aside));
    // A player that is no human one never loses sight of its healee.
    EXPECT_FALSE(Test(kzvConditionHealeeNoLongerVisible, healer, ahead));
    // A goal without a healee answers no to both questions; in particular, a missing healee does
    // not count as one lost from sight.
    ZVUGHealUnit none(nullptr, true);
    EXPECT_FALSE(Test(kzvConditionFacingHealee, healer, none));
    EXPECT_FALSE(Test(kzvConditionHealeeNoLongerVisible, healer, none));
}
