// The status box's attribute rows over scripted unit views.
#include <gtest/gtest.h>

#include <vector>

#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/units/RTSUnit.h"

namespace {

struct AnyUnit : RTSUnit {
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

struct StatusBox : ::testing::Test {
    ZVHUDStatusSubject view;
    AnyUnit unit;
    ZVUIFMGStatusBox box{nullptr};

    void SetUp() override
    {
        view.mExists = true;
        view.mFull = true;
        ZVStatusSubjectHook() = [this](const ZVHUDStatusRequest& r, ZVHUDStatusSubject& out) {
            EXPECT_EQ(r.mUnit, &unit);
            out = view;
        };
    }
    void TearDown() override { ZVStatusSubjectHook() = nullptr; }
    std::vector<int32_t> Indexes() const
    {
        std::vector<int32_t> out;
        for (uint32_t k = 0; k < kzvStatusAttributeKinds; ++k) out.push_back(box.GetAttributeIndex(k));
        return out;
    }
    void EveryAttribute()
    {
        view.mAttack.mBase = 5;
        view.mSpeed.mBase = 1.2f;
        for (int flag : {13, 14, 15, 16, 17, 18, 19, 20, 21}) view.mClassFlags.set(size_t(flag));
        view.mFirstCapacity = 4;
    }
};

TEST_F(StatusBox, TwelveAttributesAreCutToTheNineButtons)
{
    EveryAttribute();
    view.mResourceType = 3;
    view.mResourceAmount = 5;
    box.SetUnit(&unit);
    EXPECT_EQ(box.GetAttributeCount(), kzvuifmgsbMaxAttributes);
    // Attack, range, speed, category 0, category 12, then armour 1, 3, 2, 4.
    EXPECT_EQ(Indexes(), (std::vector<int32_t>{0, 1, 2, 3, 5, 6, 7, 8, -1, -1, 4, -1, -1, -1}));
    EXPECT_FALSE(box.GetResourceShown()) << "no button is left for the resource";
}

TEST_F(StatusBox, NineAttributesFillEveryButton)
{
    EveryAttribute();
    view.mClassFlags.reset(13);
    view.mClassFlags.reset(14);
    view.mFirstCapacity = 0;
    box.SetUnit(&unit);
    EXPECT_EQ(box.GetAttributeCount(), 9u);
    EXPECT_EQ(box.GetAttributeIndex(9), 8) << "armour 5 last";
}

TEST_F(StatusBox, AHolderWithoutItsUnitShowsNoFightingValues)
{
    EveryAttribute();
    view.mClassID = 507;
    box.SetUnit(&unit);
    for (uint32_t k : {0u, 1u, 2u, 3u}) EXPECT_EQ(box.GetAttributeIndex(k), -1) << k;
    EXPECT_EQ(box.GetAttributeIndex(10), 0);
    view.mHeldAlive = true;
    box.SetUnit(&unit);
    EXPECT_EQ(box.GetAttributeIndex(0), 0);
}

TEST_F(StatusBox, ACarriedResourceTakesTheButtonAfterTheLastAttribute)
{
    view.mAttack.mBase = 3;
    view.mKind = 6; // a land citizen
    view.mCarryCapacity = 10;
    box.SetUnit(&unit);
    EXPECT_FALSE(box.GetResourceShown());
    view.mResourceType = 4;
    view.mResourceAmount = 7.6f;
    box.RefreshValues(&unit);
    ASSERT_TRUE(box.GetResourceShown());
    EXPECT_EQ(box.GetValueText(1), "7/10");
    EXPECT_EQ(box.GetAttributeCount(), 1u) << "the resource is not counted";

    view.mResourceAmount = 0;
    box.RefreshValues(&unit);
    EXPECT_FALSE(box.GetResourceShown());
    EXPECT_EQ(box.GetValueText(1), "");

    // Not a citizen: the world's entry, marked, or the amount.
    view.mKind = 4;
    view.mResourceAmount = 20;
    view.mHasWorldEntry = true;
    view.mWorldEntry = 3;
    box.RefreshValues(&unit);
    EXPECT_EQ(box.GetValueText(1), "3*");
    view.mHasWorldEntry = false;
    box.RefreshValues(&unit);
    EXPECT_EQ(box.GetValueText(1), "20");
}

TEST_F(StatusBox, ValuesRoundHalfUpWithTheUpgradesBias)
{
    struct Case {
        ZVHUDStatusValue value;
        float scale;
        int32_t shown;
    };
    const Case cases[] = {
        {{2.5f, 0, 0}, 1, 3},         // exactly half: up
        {{2, 2.5f, 2}, 1, 3},         // half after the upgrade difference
        {{3, 2.5f, 3}, 1, 2},         // a downgrade to x.5 rounds with -0.0001
        {{1, 1.4f, 1}, 1, 1},
        {{0.25f, 0.3f, 0.25f}, 10, 3}, // 2.5 + 0.5 tenths
        {{0, 0, 0}, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVStatusRound(c.value, c.scale), c.shown) << c.value.mBase << " " << c.value.mUpgraded;
}

TEST_F(StatusBox, ValueTextsFollowTheirSources)
{
    view.mAttack = {4, 6, 4};
    view.mClassFlags.set(21);
    view.mRange = {5, 5, 5};
    view.mSpeed = {1.5f, 1.5f, 1.5f};
    view.mMaxVelocity = 1.5f;
    view.mClassFlags.set(15);
    view.mArmour[0] = {2, 3, 2};
    view.mSecondCapacity = 6;
    view.mCurrentCount = 2;
    box.SetUnit(&unit);
    // Attack 4 + 2, range 5, speed 30, armour 3, capacity 2/6.
    EXPECT_EQ(box.GetValueText(0), "6");
    EXPECT_EQ(box.GetValueText(1), "5");
    EXPECT_EQ(box.GetValueText(2), "30");
    EXPECT_EQ(box.GetValueText(3), "3");
    EXPECT_EQ(box.GetValueText(4), "2/6");

    // A live unit: its current figures.
    view.mLive = true;
    view.mAttackModified = true;
    view.mCurrentAttack = 8.5f;
    view.mCurrentSpeed = 1.26f;
    view.mSecondStateFlag = true;
    view.mCurrentRange = 6.4f;
    box.RefreshValues(&unit);
    EXPECT_EQ(box.GetValueText(0), "9");
    EXPECT_EQ(box.GetValueText(1), "6");
    EXPECT_EQ(box.GetValueText(2), "25");
}

TEST_F(StatusBox, NoUnitPlacesNothing)
{
    EveryAttribute();
    box.SetUnit(&unit);
    box.SetUnit(nullptr);
    EXPECT_EQ(box.GetAttributeCount(), 0u);
    EXPECT_EQ(Indexes(), std::vector<int32_t>(kzvStatusAttributeKinds, -1));
}

} // namespace
