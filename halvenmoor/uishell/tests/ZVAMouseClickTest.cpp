/*
 * Drives the mouse click action over a small scripted scene and checks the messages, ground
 * markers and command count that come out. A test fills the scene with a selection and whatever
 * lies under the mouse, issues a click, and calls Pass to let the queued message go out into sent.
 * Rally points are the exception, being sent at once. The marker hooks record what is made and
 * removed instead of drawing anything, and a paused flag lets the tests compare both ways of
 * handling old markers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"

using namespace clicktest;

namespace {

class MouseClickTest : public ClickFixture {
protected:
    void SetUp() override
    {
        ClickFixture::SetUp();
        auto& fx = click->GetMarkerEffects();
        fx.load = [](uint32_t) { return true; };
        // Each marker is recorded and answered with the next number, so effects get the ids 1, 2,
        // 3 in the order they are made; the tests on removal count on this.
        fx.create = [this](uint32_t slot, float x, float y, float z) {
            markers.push_back({slot, x, y, z});
            return nextEffect++;
        };
        fx.remove = [this](int32_t id) { removed.push_back(id); };
        fx.paused = [this] { return paused; };
        // The hooks are filled in before this call, so that loading finds them in place.
        click->LoadMarkerEffects();
        click->countCommand = [this] { ++commands; };
    }
    void TearDown() override
    {
        // The marker effects are unloaded while the action and the recording lists its hooks write
        // to still exist.
        click->UnloadMarkerEffects();
        click->Dereference();
        ClickFixture::TearDown();
    }
    // Three soldiers of the local player.
    void Soldiers()
    {
        for (uint32_t id : {1u, 2u, 3u}) scene.selection.push_back(Unit(id, 1, 20));
    }
    // A plain click at (40, 41) on the terrain, without a dragged facing; tests that expect 40 or
    // 41 in a message are checking that the order went to the ground point.
    void RightClick(uint32_t modifiers = 0) { click->IssueCommand(40, 41, true, modifiers, false, 0, false); }

    ZVAMouseClick* click = new ZVAMouseClick;
    std::vector<ZVClickMarker> markers;
    std::vector<int32_t> removed;
    int32_t nextEffect = 1;
    bool paused = false;
    int commands = 0;
};

TEST_F(MouseClickTest, SoldiersOnAnEnemyAttackItOncePerPass)
{
    Soldiers();
    scene.target = Unit(9, 2, 50);
    RightClick();
    // The second click carries modifier 1, so had it replaced the first, mQueue below would be 1
    // and not 0.
    RightClick(1); // a second click in the pass is dropped
    EXPECT_TRUE(sent.empty()); // waits for the queue
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtAttackUnit});
    const auto& attack = sent[0].As<ZVMAttackUnit>();
    EXPECT_EQ(attack.mTargetID, scene.target->mID);
    EXPECT_EQ(attack.mQueue, 0u);
    EXPECT_EQ(attack.mSpecialAction, 0u);
    EXPECT_EQ(commands, 1);
    // The marker sits on the target and no ground effect is made for it.
    EXPECT_EQ(click->GetLastMarker().mSlot, 0u);
    EXPECT_TRUE(markers.empty());
    // The pass has emptied the queue, so this click is accepted, and its modifier 1 arrives as
    // mQueue.
    RightClick(1);
    Pass();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].As<ZVMAttackUnit>().mQueue, 1u);
}

// One row per path of the interpreter over a small scene.
TEST_F(MouseClickTest, EachPathGivesItsMessage)
{
    // setUp arranges the scene, type is the one message expected, and check looks into its fields;
    // a null check means the type alone is tested.
    struct Row {
        const char* name;
        std::function<void(Scene&)> setUp;
        uint8_t type;
        std::function<void(const Decoded&, const Scene&)> check;
    };
    auto villagers = [](Scene& s) {
        for (uint32_t id : {4u, 5u}) {
            ZVClickUnit v = Unit(id, 1, 30, 6);
            v.mCommandFlags.set(1);
            v.mGatherRate = 0.5f;
            s.selection.push_back(v);
            // The ids also go into the scene's workers list, which the drop-off row empties again.
            s.workers.push_back(v.mID);
        }
    };
    auto soldiers = [](Scene& s) {
        for (uint32_t id : {1u, 2u, 3u}) s.selection.push_back(Unit(id, 1, 20));
    };
    const Row rows[] = {
        {"villagers on a tree gather", [&](Scene& s) {
             villagers(s);
             ZVClickUnit tree = Unit(60, 0, 400, 9);
             tree.mIsGatherable = true;
             tree.mResourceType = 2;
             tree.mResourceAmount = 100;
             s.target = tree;
         }, kzvmtGatherResource,
         [](const Decoded& d, const Scene& s) { EXPECT_EQ(d.As<ZVMGatherResource>().mUnitID, s.target->mID); }},
        {"villagers on an own damaged house repair", [&](Scene& s) {
             villagers(s);
             ZVClickUnit house = Unit(61, 1, 500, 2);
             house.mIsBuilding = true;
             // This line alone sets the house apart from the one in the next row: with it the
             // order is a repair, without it a gather.
             house.mHitPoints = 40;
             s.target = house;
         }, kzvmtRepairUnit,
         [](const Decoded& d, const Scene& s) { EXPECT_EQ(d.As<ZVMRepairUnit>().mUnitID, s.target->mID); }},
        {"villagers on an own whole house gather at it", [&](Scene& s) {
             villagers(s);
             ZVClickUnit house = Unit(61, 1, 500, 2);
             house.mIsBuilding = true;
             s.target = house;
         }, kzvmtGatherResource, nullptr},
        {"villagers on the ground find the resource of the tile", [&](Scene& s) {
             villagers(s);
             ZVClickUnit bush = Unit(62, 0, 401, 9);
             bush.mIsGatherable = true;
             // Nothing is set as the target, so the bush can only be found through the resource of
             // the clicked tile.
             s.resource = bush;
         }, kzvmtGatherResource,
         [](const Decoded& d, const Scene& s) { EXPECT_EQ(d.As<ZVMGatherResource>().mUnitID, s.resource->mID); }},
        {"soldiers on the ground move there", [&](Scene& s) { soldiers(s); }, kzvmtPathTo,
         [](const Decoded& d, const Scene&) {
             const auto& m = d.As<ZVMPathTo>();
             EXPECT_EQ(m.mX, 40.0f);
             EXPECT_EQ(m.mY, 41.0f);
             // A plain click forces the move; the dragged click with control held, tested further
             // down, gives 0 here.
             EXPECT_EQ(m.mForcedMove, 1u);
             EXPECT_EQ(m.mGroupMovement, 3u); // the options screen's byte
         }},
        {"soldiers on an enemy they cannot see move to the ground", [&](Scene& s) {
             soldiers(s);
             s.target = Unit(9, 2, 50);
             // The enemy is under the mouse but listed as hidden, so the order falls back to the
             // ground; an x of 40 shows that its position was not used.
             s.hiddenUnits.push_back(s.target->mID);
         }, kzvmtPathTo, [](const Decoded& d, const Scene&) { EXPECT_EQ(d.As<ZVMPathTo>().mX, 40.0f); }},
        {"soldiers on a dead enemy move to the point", [&](Scene& s) {
             soldiers(s);
             ZVClickUnit dead = Unit(9, 2, 50);
             // With no hit points left the enemy is no longer something to attack, and the click
             // becomes a move.
             dead.mHitPoints = 0;
             s.target = dead;
         }, kzvmtPathTo, nullptr},
        {"soldiers on an own soldier follow it", [&](Scene& s) {
             soldiers(s);
             s.target = Unit(7, 1, 20);
         }, kzvmtFollowUnit,
         [](const Decoded& d, const Scene& s) { EXPECT_EQ(d.As<ZVMFollowUnit>().mUnitID, s.target->mID); }},
        {"soldiers on an ally's unit move to it", [&](Scene& s) {
             soldiers(s);
             s.target = Unit(8, 3, 20);
             // Owner 3 is taken out of the war, so the unit is not attacked; the move goes to the
             // unit's own x.
             s.war[3] = false;
         }, kzvmtPathTo, [](const Decoded& d, const Scene& s) { EXPECT_EQ(d.As<ZVMPathTo>().mX, s.target->mX); }},
        {"a healer on a wounded own unit heals it", [&](Scene& s) {
             ZVClickUnit priest = Unit(11, 1, 70);
             priest.mAttributeFlags.set(28);
             s.selection.push_back(priest);
             // The patient is set both as the target and as the own unit under the mouse.
             s.target = s.own = Unit(12, 1, 20);
         }, kzvmtHealUnit, nullptr},
        {"villagers on an own drop site drop off", [&](Scene& s) {
             villagers(s);
             ZVClickUnit mill = Unit(63, 1, 510, 2);
             mill.mAttributeFlags.set(39);
             mill.mRegistered = false;
             s.target = mill;
             // With the workers list empty and attribute flag 39 set on the mill, the order
             // becomes a drop-off and not a gather.
             s.workers.clear();
         }, kzvmtDropoffResource, nullptr},
        {"the ground attacker fires at a visible tile", [&](Scene& s) {
             // The scene holds nothing but this one selected unit, yet the bare ground brings an
             // attack where the soldiers' row gets a move.
             s.selection.push_back(Unit(13, 1, 507));
         }, kzvmtAttackGround, nullptr},
    };
    // Every row starts from a fresh scene and an empty message list, but the click action is
    // shared, so each Pass must leave nothing pending for the next row. ASSERT_EQ ends the test at
    // the first row with the wrong type and prints its name.
    for (const Row& row : rows) {
        scene = Scene();
        scene.moveOption = 3;
        sent.clear();
        row.setUp(scene);
        RightClick();
        Pass();
        ASSERT_EQ(Types(), std::vector<uint8_t>{row.type}) << row.name;
        if (row.check) row.check(sent[0], scene);
    }
}

} // namespace

namespace {

TEST_F(MouseClickTest, ARallySelectionSetsItsPointAtOnce)
{
    ZVClickUnit barracks = Unit(30, 1, 600, 2);
    barracks.mCommandFlags.set(5);
    barracks.mHasRallyPoint = true;
    scene.selection = {barracks};
    // Modifier 1 arrives as mAppend. No Pass follows before the checks, which is how they show
    // that the message did not wait.
    RightClick(1);
    // Sent without waiting for the queue, to the ground.
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSetRallyGoal});
    const auto& m = sent[0].As<ZVMSetRallyGoal>();
    EXPECT_EQ(m.mTargetID, kzvNoUnit);
    EXPECT_EQ(m.mBuildingID, barracks.mID);
    EXPECT_EQ(m.mX, 40.0f);
    EXPECT_EQ(m.mAppend, 1u);
    EXPECT_FALSE(click->HasPendingMessage());
    // An inexact ground pick gives no rally point.
    scene.tileExact = false;
    RightClick();
    Pass();
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(MouseClickTest, NoSelectionNoMessageAndNoMarker)
{
    // There is an enemy to attack, so only the empty selection can be what stops the order, its
    // marker and the command count.
    scene.target = Unit(9, 2, 50);
    RightClick();
    Pass();
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(markers.empty());
    EXPECT_EQ(commands, 0);
}

TEST_F(MouseClickTest, ADraggedFacingAlwaysMovesWithTheGroupOption)
{
    Soldiers();
    scene.target = Unit(9, 2, 50); // even onto an enemy
    // Modifier 2 is control, and 0.75 is the dragged facing that comes back as mYaw.
    click->IssueCommand(12, 13, true, 2, true, 0.75f, true);
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtPathTo});
    const auto& m = sent[0].As<ZVMPathTo>();
    EXPECT_EQ(m.mX, 12.0f);
    EXPECT_EQ(m.mForcedMove, 0u); // control held
    EXPECT_EQ(m.mShouldFace, 1u);
    EXPECT_EQ(m.mYaw, 0.75f);
    EXPECT_EQ(m.mGroupMovement, 1u);
    // Off the terrain: no move, but the ground marker.
    click->IssueCommand(0, 0, false, 0, true, 0.75f, true);
    Pass();
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(markers.size(), 2u);
}

TEST_F(MouseClickTest, PausedClicksReplaceTheGroundMarkerUnpausedOnesAccumulate)
{
    Soldiers();
    RightClick();
    Pass();
    RightClick();
    Pass();
    EXPECT_EQ(markers.size(), 2u);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(markers[0].mZ, 2.0f); // on the terrain
    paused = true;
    RightClick();
    Pass();
    // The two unpaused clicks made effects 1 and 2. The paused one removes only the latest, 2, and
    // puts 3 in its place; effect 1 is left standing.
    EXPECT_EQ(removed, std::vector<int32_t>{2});
    EXPECT_EQ(click->GetMarkerEffectID(1), 3);
    // Below the water line the marker stays at height 0.
    scene.height = -4.0f;
    RightClick();
    Pass();
    EXPECT_EQ(markers.back().mZ, 0.0f);
}

TEST_F(MouseClickTest, SelectionClicksFollowTheModifiers)
{
    const ZVClickUnit own = Unit(3, 1, 20);
    ZVClickUnit unselectable = Unit(4, 1, 780);
    ZVClickUnit worldObject = Unit(5, 0, 20, 9);
    worldObject.mInteraction = 1;
    // Modifier 1 wins over 2, so 3 gives the same message as 1. A click on nothing clears the
    // selection only without modifiers, so that a missed click while adding units does not lose
    // them.
    const struct {
        std::optional<ZVClickUnit> unit;
        uint32_t modifiers;
        int type; // -1: nothing
    } cases[] = {
        {own, 0, kzvmtSelectUnit},
        {own, 2, kzvmtAddUnitToSelectedGroup},
        {own, 1, kzvmtAlwaysAddUnitToSelectedGroup},
        {own, 3, kzvmtAlwaysAddUnitToSelectedGroup},
        {unselectable, 0, -1},
        {worldObject, 0, -1},
        {std::nullopt, 0, kzvmtUnselectAllUnits},
        {std::nullopt, 1, -1},
        {std::nullopt, 4, -1},
    };
    for (const auto& c : cases) {
        sent.clear();
        // Without a given unit SelectUnit falls back to the one under the mouse, so that must be
        // empty for the rows with nullopt to mean a click on nothing.
        scene.own.reset();
        click->SelectUnit(c.modifiers, c.unit);
        Pass();
        if (c.type < 0) {
            EXPECT_TRUE(sent.empty()) << c.modifiers;
        } else {
            // The type is an int so that -1 can stand for no message; it is narrowed only after
            // that case has been dealt with.
            ASSERT_EQ(Types(), std::vector<uint8_t>{static_cast<uint8_t>(c.type)}) << c.modifiers;
        }
    }
    // No unit given: the unit under the mouse.
    sent.clear();
    scene.own = own;
    click->SelectUnit(0, std::nullopt);
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSelectUnit});
}

} // namespace
