// The HUD's views filled from a real selection: its members, who holds an
// ability, the command view's members; a player without a tech tree has no
// technologies to describe.
#include <gtest/gtest.h>

#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

#include <utility>

namespace {

class WorldViewsTest : public GroupFixture {
protected:
    void TearDown() override
    {
        ZVResetHUDServices();
        if (mSelection != nullptr) mSelection->Dereference();
        GroupFixture::TearDown();
    }
    ZVSelectedGroup* mSelection = nullptr;
};

TEST_F(WorldViewsTest, TheSelectionsMembersAndAbilities)
{
    ZVUnitClass* archers = MakeClass(40, 3);
    archers->mCommandItemIds = {900, 901};
    ZVUnitClass* barracks = MakeClass(41, 3);
    mSelection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* a = Make(barracks, 4.0f, 6.0f);
    ZVComplexUnit* b = Make(archers, 9.0f, 7.0f);
    mSelection->AddUnitOrdered(a, false);
    mSelection->AddUnitOrdered(b, false);
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayers[1].get()); },
                            [this] { return mSelection; }});

    ZVHUDSelection selection;
    ZVHUDDescribeSelection(0, selection);
    EXPECT_TRUE(selection.mHasLocalPlayer);
    EXPECT_EQ(selection.mLocalPlayer, 1u);
    ASSERT_EQ(selection.mUnits.size(), 2u);
    EXPECT_EQ(selection.mUnits[0].mId, a->GetID());
    EXPECT_EQ(selection.mUnits[1].mClassId, 40);
    EXPECT_EQ(selection.mUnits[1].mTileX, 9);
    EXPECT_EQ(ZVHUDFindUnitForAbility(901), 1);
    EXPECT_EQ(ZVHUDFindUnitForAbility(902), -1);
    EXPECT_EQ(ZVHUDFindUnitForCommand(3), -1) << "a player without a tree offers no command";

    ZVHUDCommandView view;
    ZVHUDDescribeCommand(900, 3, view);
    EXPECT_TRUE(view.mHasSelection);
    ASSERT_EQ(view.mMembers.size(), 2u);
    EXPECT_TRUE(view.mMembers[0].mExists);
    EXPECT_EQ(view.mMembers[1].mClassId, 40);
    EXPECT_EQ(view.mCommandUnit, -1);

    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(900, technology);
    EXPECT_FALSE(technology.mExists);
}

TEST_F(WorldViewsTest, MembersCarryTheirChargeAndWhetherTheyCastTheTechnology)
{
    ZVUnitClass* priests = MakeClass(42, 3);
    ZVUnitClassUpgrade stats(*priests);
    stats.mAbilityIds.fill(kzvEmptyTechSlot);
    stats.mAbilityIds[2] = 700;
    mSelection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* priest = Make(priests, 4.0f, 6.0f);
    priest->mAbilityPoints = 35;
    priest->SetStats(&stats);
    mSelection->AddUnitOrdered(priest, false);
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayers[1].get()); },
                            [this] { return mSelection; }});
    for (const auto& [technology, casts] : {std::pair{700, true}, {701, false}, {0, false}}) {
        ZVHUDSelection selection;
        ZVHUDDescribeSelection(technology, selection);
        ASSERT_EQ(selection.mUnits.size(), 1u);
        EXPECT_EQ(selection.mUnits[0].mCharge, 35.0f);
        EXPECT_EQ(selection.mUnits[0].mCanCast, casts) << technology;
    }
    priest->SetStats(nullptr);
}

} // namespace

// The portrait's unit: its class's picture (its owner's current stats of the
// class when it has them), whether it lives and is the local player's, and
// what it produces.
TEST_F(WorldViewsTest, ThePortraitShowsTheClasssPictureOfTheUnit)
{
    ZVUnitClass* houses = MakeClass(43, 3);
    houses->mButton = 7;
    ZVUnitClassUpgrade stats(*houses);
    stats.mButton = 9;
    ZVComplexUnit* own = Make(houses, 4.0f, 6.0f);
    ZVComplexUnit* other = Make(houses, 8.0f, 6.0f, 2, 0);
    ZVComplexUnit* upgraded = Make(houses, 12.0f, 6.0f);
    upgraded->SetStats(&stats);
    own->mProductionItemId = 1005;
    own->mProductionTimeLeft = 12;
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayers[1].get()); }, nullptr});

    struct Case {
        ZVComplexUnit* unit;
        int32_t button;
        bool alive, local;
        int32_t item;
    };
    for (const Case& c : {Case{own, 7, true, true, 1005}, Case{other, 7, false, false, kzvNoTechnology},
                          Case{upgraded, 9, true, true, kzvNoTechnology}}) {
        ZVHUDPortraitView view;
        ZVHUDDescribePortrait(c.unit, view);
        EXPECT_EQ(view.mUnitId, c.unit->GetID());
        EXPECT_EQ(view.mButtonIndex, c.button) << c.unit->GetID();
        EXPECT_EQ(view.mAlive, c.alive) << c.unit->GetID();
        EXPECT_EQ(view.mLocal, c.local) << c.unit->GetID();
        EXPECT_EQ(view.mItem, c.item) << c.unit->GetID();
    }
    ZVHUDPortraitView view;
    ZVHUDDescribePortrait(own, view);
    EXPECT_EQ(view.mRemainingTime, 12.0f);
    ZVHUDPortraitView none;
    ZVHUDDescribePortrait(nullptr, none);
    EXPECT_EQ(none.mButtonIndex, -1);
}
