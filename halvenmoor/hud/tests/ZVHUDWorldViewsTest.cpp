// The HUD's views filled from a real selection: its members, who holds an
// ability, the command view's members; a player without a tech tree has no
// technologies to describe.
#include <gtest/gtest.h>

#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/orders/tests/GroupFixture.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "ZVHUDTestSupport.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

#include <utility>

namespace {

// Checks the functions that describe units, commands and technologies to the HUD, by building real
// units and reading back the plain view structs. Each test installs the world views with two
// callbacks, one giving the local player and one giving the selection, and then calls a describe
// or find function that reads the world through them. The portrait tests pass no selection
// callback, because the unit is handed in directly. The callbacks capture the fixture or a test's
// locals, so they must not be called once those are gone.
class WorldViewsTest : public GroupFixture {
protected:
    void TearDown() override
    {
        // The installed callbacks capture this fixture and return mSelection, so they are dropped
        // before the selection is given up. The base fixture goes last.
        ZVResetHUDServices();
        // The portrait tests never make a selection, so the pointer can still be null here.
        if (mSelection != nullptr) mSelection->Dereference();
        GroupFixture::TearDown();
    }
    // Created with new by the tests that need it. This pointer holds that first reference, and
    // TearDown gives it back.
    ZVSelectedGroup* mSelection = nullptr;
};

TEST_F(WorldViewsTest, TheSelectionsMembersAndAbilities)
{
    ZVUnitClass* archers = MakeClass(40, 3);
    // Only the archers hold abilities, so a search for 901 has to pass over the barracks, and 902
    // belongs to nobody.
    archers->mCommandItemIds = {900, 901};
    ZVUnitClass* barracks = MakeClass(41, 3);
    mSelection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* a = Make(barracks, 4.0f, 6.0f);
    ZVComplexUnit* b = Make(archers, 9.0f, 7.0f);
    // The order matters to the checks below: the barracks are expected at index 0 and the archers
    // at index 1.
    mSelection->AddUnitOrdered(a, false);
    mSelection->AddUnitOrdered(b, false);
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayers[1].get()); },
                            [this] { return mSelection; }});

    ZVHUDSelection selection;
    // The first argument is the technology whose casters are to be marked. This test does not look
    // at that mark and passes 0.
    ZVHUDDescribeSelection(0, selection);
    EXPECT_TRUE(selection.mHasLocalPlayer);
    EXPECT_EQ(selection.mLocalPlayer, 1u);
    ASSERT_EQ(selection.mUnits.size(), 2u);
    EXPECT_EQ(selection.mUnits[0].mId, a->GetID());
    EXPECT_EQ(selection.mUnits[1].mClassId, 40);
    // The tile comes from the world position: the archers stand at x = 9.0, which gives tile 9.
    EXPECT_EQ(selection.mUnits[1].mTileX, 9);
    // The result is an index into the selection, not a unit ID: the archers are member 1. When no
    // member holds the ability the answer is -1.
    EXPECT_EQ(ZVHUDFindUnitForAbility(901), 1);
    EXPECT_EQ(ZVHUDFindUnitForAbility(902), -1);
    EXPECT_EQ(ZVHUDFindUnitForCommand(3), -1) << "a player without a tree offers no command";

    ZVHUDCommandView view;
    ZVHUDDescribeCommand(900, 3, view);
    EXPECT_TRUE(view.mHasSelection);
    ASSERT_EQ(view.mMembers.size(), 2u);
    EXPECT_TRUE(view.mMembers[0].mExists);
    EXPECT_EQ(view.mMembers[1].mClassId, 40);
    // The members are described even when none of them can carry out the command. Only
    // mCommandUnit tells that, with the same -1 as the search above.
    EXPECT_EQ(view.mCommandUnit, -1);

    ZVHUDTechnologyView technology;
    ZVHUDDescribeTechnology(900, technology);
    EXPECT_FALSE(technology.mExists);
}

TEST_F(WorldViewsTest, MembersCarryTheirChargeAndWhetherTheyCastTheTechnology)
{
    ZVUnitClass* priests = MakeClass(42, 3);
    ZVUnitClassUpgrade stats(*priests);
    // All slots are emptied first, so that 700 in slot 2 is the one ability the priest can be
    // found to cast.
    stats.mAbilityIds.fill(kzvEmptyTechSlot);
    stats.mAbilityIds[2] = 700;
    mSelection = new ZVSelectedGroup(mPlayers[1].get());
    ZVComplexUnit* priest = Make(priests, 4.0f, 6.0f);
    priest->mAbilityPoints = 35;
    // From here the unit refers to a local of this test, which is why the link is cut again at the
    // end.
    priest->SetStats(&stats);
    mSelection->AddUnitOrdered(priest, false);
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayers[1].get()); },
                            [this] { return mSelection; }});
    // Only 700 is in the slots, so 701 and 0 must both come back as not castable, while the charge
    // stays 35 whatever technology is asked about. Naming std::pair in the first element fixes the
    // list's type for the bare braces after it.
    for (const auto& [technology, casts] : {std::pair{700, true}, {701, false}, {0, false}}) {
        ZVHUDSelection selection;
        ZVHUDDescribeSelection(technology, selection);
        ASSERT_EQ(selection.mUnits.size(), 1u);
        EXPECT_EQ(selection.mUnits[0].mCharge, 35.0f);
        EXPECT_EQ(selection.mUnits[0].mCanCast, casts) << technology;
    }
    // The unit lives on until the fixture is torn down, but the stats end with this function.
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
    // The stats start from the class and then differ from it in the picture, so 7 or 9 in a view
    // shows which of the two was read.
    stats.mButton = 9;
    ZVComplexUnit* own = Make(houses, 4.0f, 6.0f);
    // The two extra arguments make this the unit that the cases expect to be neither alive nor the
    // local player's.
    ZVComplexUnit* other = Make(houses, 8.0f, 6.0f, 2, 0);
    ZVComplexUnit* upgraded = Make(houses, 12.0f, 6.0f);
    upgraded->SetStats(&stats);
    // Only this unit produces anything. The other two must report kzvNoTechnology as their item.
    own->mProductionItemId = 1005;
    own->mProductionTimeLeft = 12;
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayers[1].get()); }, nullptr});

    struct Case {
        ZVComplexUnit* unit;
        int32_t button;
        bool alive, local;
        int32_t item;
    };
    // The first two units have no stats attached and show the class's 7. The third shows the 9 of
    // its stats.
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
    // A null unit is accepted and ends in a view without a picture, marked by -1.
    EXPECT_EQ(none.mButtonIndex, -1);
}

// The portrait of a unit of a player of the game: the improvement its
// class has under way (the first of the class's queue, with its time left
// and whether the class's value at that improvement is still 1), the count
// of the class's improvements, the name of what it produces, and whether a
// click may cancel that: a building that produces may, a building whose
// class says it produces nothing may not, and a unit never may.
TEST_F(WorldViewsTest, ThePortraitIsToldTheClasssImprovementAndWhetherAClickMayCancel)
{
    // This test builds its own player because it needs one with a tech tree, from which the name
    // of the produced item is found.
    auto local = std::make_unique<ZVPlayer>(UWideString("Ada"), 1);
    local->mTechTree = std::make_unique<ZVTechTree>();
    auto data = std::make_shared<ZVTechTreeNodeData>();
    data->mID = 6101;
    data->mNameTextID = 61001;
    auto node = std::make_unique<ZVTechTreeNode>();
    node->mData = data;
    node->mTree = local->mTechTree.get();
    // The node is filed under the epoch worked out from its ID and then under the ID itself. A
    // node put in another epoch's map would not be where its ID points.
    local->mTechTree->mEpochs[ZVGetEpochOfID(6101)].mNodes[6101] = std::move(node);
    // The text service echoes the ID it was asked for, so a name such as "text 61001" proves which
    // text ID the view looked up.
    gPlayerServices.mText = [](int32_t id) { return UWideString(("text " + std::to_string(id)).c_str()); };
    // The pair under 60 supplies the 800 that the remainder check further down divides by.
    hudtest::SetWorldConstants({{60, {400, 800}}, {62, {300, 600}}});

    ZVUnitClass* barracks = MakeClass(41, 2);
    ZVUnitClass* wall = MakeClass(44, 2);
    // The flags are sized to the full count and all switched off first, so flag 53 is the only one
    // set.
    wall->mClassFlags.Resize(kzvClassFlagCount, false);
    wall->mClassFlags.Set(53); // a building that produces nothing
    ZVUnitClass* spearmen = MakeClass(45, 5);
    ZVUnitClassUpgrade barracksStats(*barracks), spearmenStats(*spearmen);
    // The view reports this 6 as mCount. The level entries hold the value at an improvement: 2 at
    // index 3 makes mLevelValueIsOne false for the barracks, and 1 at index 5 makes it true for
    // the spearmen.
    barracksStats.mImprovement.mPoints = 6;
    barracksStats.mImprovement.mLevels[3] = 2;
    spearmenStats.mImprovement.mLevels[5] = 1;
    // Places a finished, living unit that belongs to the test's own player, which the fixture's
    // Make does not do. The ID carries the player number 1 in its top byte and a running number
    // below it, so running number 5 gives 0x01000005. The unit also joins mUnits, the fixture's
    // list.
    auto place = [&](ZVUnitClass* c, ZVUnitClassUpgrade* stats) {
        GETransformation at;
        at.SetPosition(4.0f, 6.0f, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, at, local.get(), 1);
        u->SetID((1u << 24) | ++mNextId);
        u->mHitPoints = 100;
        u->mConstructionComplete = 1;
        if (stats != nullptr) u->SetStats(stats);
        mUnits.push_back(u);
        return u;
    };
    ZVComplexUnit* building = place(barracks, &barracksStats);
    ZVComplexUnit* blocked = place(wall, nullptr);
    ZVComplexUnit* soldier = place(spearmen, &spearmenStats);
    // All three produce the same item, so a difference in whether a click may cancel comes from
    // the unit's class alone.
    for (ZVComplexUnit* u : {building, blocked, soldier}) {
        u->mProductionItemId = 6101;
        u->mProductionTimeLeft = 10;
    }
    // The queue is keyed by class ID. Class 41 has 3 and then 7 waiting, and only the first, 3, is
    // to be shown, with 100 points left. Class 44 has no entry at all.
    local->mQueuedImprovements[41] = {100.0f, {3, 7}};
    local->mQueuedImprovements[45] = {0.0f, {5}};
    // The player is captured by reference, so the views can be asked about him only while this
    // function runs.
    ZVInstallHUDWorldViews({[&local] { return static_cast<RTSPlayer*>(local.get()); }, nullptr});

    struct Case {
        const char* label;
        ZVComplexUnit* unit;
        int32_t level;
        float points;
        bool valueIsOne, productionTest;
        uint32_t count;
        int cancel; // the message of a click on the production: -1 none
    };
    // Level 16 stands for no improvement, as the wall's row shows. The spearmen's row has an
    // improvement with 0 points, which still counts as the class's current one.
    const Case cases[] = {
        {"a producing barracks improving", building, 3, 100.0f, false, true, 6, kzvmtRemoveTechnology},
        {"a building that produces nothing", blocked, 16, 0.0f, false, false, 0, -1},
        {"a unit whose improvement has not started", soldier, 5, 0.0f, true, false, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ZVHUDPortraitView view;
        ZVHUDDescribePortrait(c.unit, view);
        EXPECT_TRUE(view.mAlive);
        EXPECT_TRUE(view.mLocal);
        EXPECT_EQ(view.mLevel, c.level);
        EXPECT_EQ(view.mPoints, c.points);
        EXPECT_EQ(view.mLevelValueIsOne, c.valueIsOne);
        EXPECT_EQ(view.mProductionTest, c.productionTest);
        EXPECT_EQ(view.mCount, c.count);
        EXPECT_EQ(std::string(static_cast<const char*>(view.mItemName)), "text 61001");
        ZVMessage* m = ZVUICPortrait::ClickMessage(view, true, false, true);
        EXPECT_EQ(m != nullptr ? int(m->GetType()) : -1, c.cancel);
        // The caller owns the message and must give it back. The static casts rely on the removal
        // of a technology being the only message these rows expect.
        if (m != nullptr) {
            EXPECT_EQ(static_cast<ZVMRemoveTechnology*>(m)->mUnitID, c.unit->GetID());
            EXPECT_EQ(static_cast<ZVMRemoveTechnology*>(m)->mItemID, 6101u);
            m->Dereference();
        }
    }
    ZVHUDPortraitView view;
    ZVHUDDescribePortrait(building, view);
    // Improvement 3 at a level above 1 takes the constant's second integer:
    // 100 of 800 left.
    EXPECT_FLOAT_EQ(ZVUICPortrait::ImprovementRemainder(view.mLevel, view.mPoints, view.mLevelValueIsOne), 0.875f);
    EXPECT_EQ(std::string(static_cast<const char*>(view.mImprovementName)), "text 30011");
    // Both bars: a click on the lower half asks for the improvement's removal.
    ZVMessage* lower = ZVUICPortrait::ClickMessage(view, true, true, false);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->GetType(), kzvmtRemoveImprovement);
    EXPECT_EQ(static_cast<ZVMRemoveImprovement*>(lower)->mImprovement, 3u);
    lower->Dereference();

    // Production and queue are both emptied, so neither bar has anything left that a click could
    // cancel.
    building->mProductionItemId = kzvNoProduction;
    building->mProductionTimeLeft = 0;
    local->mQueuedImprovements.clear();
    ZVHUDPortraitView idle;
    ZVHUDDescribePortrait(building, idle);
    EXPECT_EQ(idle.mLevel, 16) << "no improvement queued for the class";
    EXPECT_EQ(ZVUICPortrait::ClickMessage(idle, false, false, true), nullptr) << "nothing to cancel";

    // The stats are locals of this test, so the units let go of them before they end.
    for (ZVComplexUnit* u : {building, blocked, soldier}) u->SetStats(nullptr);
    // The text service and the table are global and would otherwise carry over into the tests that
    // run next.
    gPlayerServices.mText = nullptr;
    ZVGetTable(15)->Clear();
}
