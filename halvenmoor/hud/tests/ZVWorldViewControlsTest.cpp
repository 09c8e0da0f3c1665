/*
 * Plays left and right mouse gestures into the in-game form and checks the messages, lines, arrows
 * and pointers that result. A gesture is a row of toolkit frames, usually Press, Frame and
 * Release; Pass() follows, and only then do the tests read the decoded messages in sent. What lies
 * under the mouse comes from the scripted scene, so a test sets the selection, the target or the
 * units in a band before it presses. Drawing is checked separately, with CopyData before
 * DrawPolygons, since the controls draw from what was copied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "halvenmoor/hud/tests/ZVWorldInputFixture.h"

using namespace worldinput;

namespace {

constexpr unsigned long kCtrlKey = 224;
// The engine's arc tangent reads a cosine table: within 5e-5 of libm's.
constexpr double kArcTangentTolerance = 5e-5;

// Band selection.

class BandTest : public WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        // The ids carry 1 in their top byte, as units of the local player 1; the enemies in the
        // attack test carry 2 there.
        scene.inBand = {(1u << 24) | 3, (1u << 24) | 4};
    }
    // A left drag from a to b, released at c.
    void Drag(GE2DPoint a, GE2DPoint b, GE2DPoint c)
    {
        Press(Left(), a);
        // Gives the mouse a whole frame at b, so the control sees the farthest point even when c
        // returns to the start.
        Frame(b);
        Release(Left(), c);
        Pass();
    }
};

TEST_F(BandTest, NinePixelsAreAClickTenABandEvenWhenTheMouseComesBack)
{
    Drag({100, 100}, {109, 100}, {109, 100});
    EXPECT_EQ(Types(), std::vector<uint8_t>{kzvmtUnselectAllUnits}); // a click on nothing
    sent.clear();
    // Now a unit lies under the mouse, so the same short drag, this time downwards, selects it
    // instead of clearing the selection.
    scene.own = Unit(7, 1, 20);
    Drag({100, 100}, {100, 109}, {100, 109});
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSelectUnit});
    EXPECT_EQ(sent[0].As<ZVMSelectUnit>().mUnitID, scene.own->mID);
    sent.clear();

    // Reaches 10 pixels and is released 0 pixels from its start. It still counts as a band, so the
    // threshold is tested during the drag and not at the release.
    Drag({100, 100}, {110, 100}, {100, 100});
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSelectUnits});
    EXPECT_EQ(sent[0].As<ZVMSelectUnits>().GetUnitIDs(), scene.inBand);
    EXPECT_EQ(scene.lastClassFilter, kzvNoClassFilter);
    EXPECT_EQ(band->GetCandidate(), std::nullopt); // dropped once the band began
    // Each gesture confines the mouse to the view and frees it to the window.
    ASSERT_GE(bounds.size(), 2u);
    // The last two calls belong to the last gesture: first the view's rectangle at the start, then
    // the whole window at the end.
    EXPECT_EQ(bounds[bounds.size() - 2], ZVGetWorldView().mViewRect);
    EXPECT_EQ(bounds.back(), GERectangle(0, 0, 800, 600));
    EXPECT_FALSE(band->GetHasMouseCapture());
}

TEST_F(BandTest, TheCornerStaysOnTheViewsEdgeAndCtrlAddsTheGatherMode)
{
    Press(Left(), {600, 400});
    // Beyond the right and bottom edges. The band's corner is held at the view's limits while the
    // mouse itself runs on.
    Frame({900, 700});
    EXPECT_EQ(band->GetBand().mCorner, GE2DPoint(799, 598)); // the right edge inclusive, the bottom one pixel in
    Frame({-5, -8});
    EXPECT_EQ(band->GetBand().mCorner, GE2DPoint(0, 0));
    // Pressed only after the band was drawn and held until after Pass: what counts is the key at
    // the end of the gesture, not at its start.
    HoldKey(kCtrlKey, true);
    Release(Left(), {-5, -8});
    Pass();
    HoldKey(kCtrlKey, false);
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSelectUnits});
    EXPECT_EQ(sent[0].As<ZVMSelectUnits>().mFilterB, 1u);
}

TEST_F(BandTest, ADoubleClickOnAnOwnSelectedUnitSelectsItsClassOnAnEnemyItIsOnePress)
{
    // Class 33, owned by the local player and already in the selection. With its state flag set,
    // the message has to carry that flag along with the class filter.
    ZVClickUnit own = Unit(7, 1, 33);
    own.mStateFlag = true;
    scene.selection = {own};
    scene.own = own;
    // Set before Press, because the frame inside Press reads it and then clears the frame's edges;
    // the second half of the test therefore sets it again.
    Left().doublePressed = true;
    Press(Left(), {300, 300});
    Release(Left(), {300, 300});
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSelectUnits});
    EXPECT_EQ(scene.lastClassFilter, 33u);
    EXPECT_EQ(sent[0].As<ZVMSelectUnits>().mFilterA, 1u); // the unit's state flag

    sent.clear();
    // The same class but owned by player 2, and not in the selection. The double press then
    // selects this one unit and no class.
    const ZVClickUnit enemy = Unit(9, 2, 33);
    scene.own = enemy;
    Left().doublePressed = true;
    Press(Left(), {300, 300});
    Release(Left(), {300, 300});
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSelectUnit});
    EXPECT_EQ(sent[0].As<ZVMSelectUnit>().mUnitID, enemy.mID);
}

TEST_F(BandTest, ABandDrawsEightLinesAFlatOneTwoAndNoneInMovieMode)
{
    // A full band is four shadow lines and four of its own. Without height or without width only
    // one line of each is left, which makes two.
    const struct {
        GE2DPoint corner;
        bool movie;
        size_t lines;
    } cases[] = {{{140, 130}, false, 8}, {{140, 100}, false, 2}, {{100, 125}, false, 2}, {{140, 130}, true, 0}};
    for (const auto& c : cases) {
        movieMode = c.movie;
        Press(Left(), {100, 100});
        Frame(c.corner);
        // Copies the band's state for drawing; DrawPolygons then works from that copy.
        band->CopyData();
        display.ClearDrawn();
        band->DrawPolygons();
        EXPECT_EQ(display.lines.size(), c.lines) << c.corner.GetX() << "," << c.corner.GetY();
        if (c.lines == 8) {
            // The shadow first, one pixel right and down; the top edge reaches one past the right.
            EXPECT_EQ(display.lines[0].first, GE2DPoint(101, 101));
            EXPECT_EQ(display.lines[4].first, GE2DPoint(100, 100));
            EXPECT_EQ(display.lines[4].second, GE2DPoint(141, 100));
            EXPECT_EQ(display.lines[6].first, GE2DPoint(100, 129));
        }
        Release(Left(), c.corner);
        Pass();
        // The next copy hides the band.
        band->CopyData();
        EXPECT_FALSE(band->GetBand().mActive);
        EXPECT_EQ(band->GetDisplayMode(), 0u);
    }
}

// The command control and its facing.

class FacingTest : public WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        for (uint32_t id : {1u, 2u, 3u}) scene.selection.push_back(Unit(id, 1, 20, 4));
    }
    // Returns a reference to the message held in sent, so use it before sent is cleared. The check
    // is an EXPECT because ASSERT cannot be used in a function that returns a value.
    const ZVMPathTo& RightDrag(GE2DPoint from, GE2DPoint to)
    {
        Press(Right(), from);
        Frame(to);
        Release(Right(), to);
        Pass();
        EXPECT_EQ(Types(), std::vector<uint8_t>{kzvmtPathTo});
        return sent.back().As<ZVMPathTo>();
    }
};

// Pressed and released on one point, the command takes its direction from the selection's centre
// (10, 10) to the target (20, 20): atan2(-10, 10), about -0.785. Yaw 0 points along +y and turns
// negative towards +x.
TEST_F(FacingTest, AClickMovesFacingAwayFromTheSelectionsCentre)
{
    const ZVMPathTo& move = RightDrag({200, 200}, {200, 200});
    EXPECT_EQ(move.mX, 20.0f);
    EXPECT_EQ(move.mY, 20.0f);
    EXPECT_EQ(move.mShouldFace, 1u);
    EXPECT_EQ(move.mGroupMovement, 0u); // not dragged: the options byte
    EXPECT_NEAR(move.mYaw, std::atan2(10.0f - 20.0f, 20.0f - 10.0f), kArcTangentTolerance);
}

TEST_F(FacingTest, TwoPerCentOfTheWindowShowsNoArrowOnePixelMoreDoes)
{
    // 2 % of 800 pixels: 16.
    Press(Right(), {200, 200});
    // Exactly 16 pixels from the press, which is not yet enough; 217 makes 17 and sets the facing.
    Frame({216, 200});
    EXPECT_FALSE(command->GetFacingSet());
    command->CopyData();
    command->DrawPolygons();
    EXPECT_TRUE(arrows.empty());
    Frame({217, 200});
    EXPECT_TRUE(command->GetFacingSet());
    command->CopyData();
    command->DrawPolygons();
    ASSERT_EQ(arrows.size(), 1u);
    Release(Right(), {217, 200});
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtPathTo});
    const auto& move = sent[0].As<ZVMPathTo>();
    EXPECT_EQ(move.mGroupMovement, 1u); // dragged
    // Once dragged, the facing runs from the pressed point to the mouse, no longer from the
    // selection's centre: (20, 20) to (21.7, 20) gives atan2(-1.7, 0), about -1.571.
    EXPECT_NEAR(move.mYaw, std::atan2(20.0f - 21.7f, 20.0f - 20.0f), kArcTangentTolerance);
    // The player must see the direction that is sent, so the arrow is held to a much closer
    // tolerance than the angle itself.
    EXPECT_NEAR(arrows[0], move.mYaw, 1e-6);
}

TEST_F(FacingTest, BuildingsGetNoFacing)
{
    scene.selection = {Unit(5, 1, 40, 2)};
    // 60 pixels are far beyond the 16 that set a facing for units, so it is the selection that
    // suppresses it; the move order is still sent.
    const ZVMPathTo& move = RightDrag({200, 200}, {260, 230});
    EXPECT_FALSE(command->GetCanFace());
    EXPECT_EQ(move.mShouldFace, 0u);
}

TEST_F(FacingTest, CtrlAndARightBandAttackTheUnitsInside)
{
    scene.enemiesInBand = {(2u << 24) | 8, (2u << 24) | 9};
    // Held from before the press until after Pass, so that the whole gesture counts as an attack
    // band. It draws the eight band lines and no facing arrow.
    HoldKey(kCtrlKey, true);
    Press(Right(), {200, 200});
    Frame({230, 240});
    command->CopyData();
    display.ClearDrawn();
    command->DrawPolygons();
    EXPECT_EQ(display.lines.size(), 8u);
    EXPECT_TRUE(arrows.empty());
    Release(Right(), {230, 240});
    Pass();
    HoldKey(kCtrlKey, false);
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtAttackUnits});
    EXPECT_EQ(sent[0].As<ZVMAttackUnits>().mCount, 2u);
}

TEST_F(FacingTest, APressOffTheGroundCommandsAtOnceWithoutAPoint)
{
    scene.target = Unit(9, 2, 50);
    Press(Right(), {-1, 200}); // the ground pick misses left of the view
    EXPECT_FALSE(command->GetHasMouseCapture());
    Release(Right(), {-1, 200});
    Pass();
    // Outside the view the press is no order at all.
    EXPECT_TRUE(sent.empty());
    // Called directly, past the check that ignored the press above. The ground pick fails for a
    // negative x, so there is no point to turn around, and the attack on the target goes out
    // without waiting for a release.
    command->BeginCommand(GE2DPoint(-1, 200));
    Pass();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtAttackUnit});
}

TEST(FacingAngle, FollowsTheTwoArgumentArcTangent)
{
    // Each row is a start point and an end point. The first four walk the axes: -pi/2, 0, pi/2 and
    // pi. The pair (2, 3) and (5, 7) runs both ways, about -0.644 and 2.498, and the row with
    // -1e-3f lies just past -pi/2.
    const float points[][4] = {{0, 0, 1, 0},  {0, 0, 0, 1},   {0, 0, -1, 0}, {0, 0, 0, -1}, {2, 3, 5, 7},
                               {5, 7, 2, 3},  {0, 0, 1, -1e-3f}, {0, 0, -3, 4}, {10, 10, 9.5f, 10.5f}};
    for (const auto& p : points) {
        const float expected = std::atan2(p[0] - p[2], p[3] - p[1]);
        EXPECT_NEAR(ZVUIFacingAngle(p[0], p[1], p[2], p[3]), expected, kArcTangentTolerance) << p[2] << "," << p[3];
    }
}

} // namespace

namespace {

// The pointer over the world.

class PointerTest : public WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        form->GetHooks().setMousePointer = [this](uint32_t p, float) { pointers.push_back(p); };
        hud = std::make_unique<TestControl>(350, GERectangle(300, 300, 340, 340), form.get(), 5);
        form->AddControl(hud.get(), 0);
    }
    void TearDown() override
    {
        // Taken off the form before the base class destroys it, since the form does not own this
        // control.
        form->RemoveControl(hud.get(), 0);
        WorldInputFixture::TearDown();
    }
    uint32_t PointerAt(GE2DPoint p)
    {
        Frame(p);
        // 999 stands for no pointer set so far; no case expects it, so such a case fails visibly.
        return pointers.empty() ? 999 : pointers.back();
    }
    std::vector<uint32_t> pointers;
    std::unique_ptr<TestControl> hud;
};

TEST_F(PointerTest, ThePointerFollowsTheSelectionAndTheUnitUnderTheMouse)
{
    ZVClickUnit villager = Unit(4, 1, 30, 6);
    // Command flag 1 separates the villager from the soldiers. The target then decides what it
    // shows: 4 on the tree, 5 on its own building with 40 hit points.
    villager.mCommandFlags.set(1);
    ZVClickUnit tree = Unit(60, 0, 400, 9);
    tree.mIsGatherable = true;
    ZVClickUnit house = Unit(61, 1, 500, 2);
    house.mIsBuilding = true;
    house.mHitPoints = 40;
    // (320, 320) lies inside the test control at 300 to 340 and (400, 5) in the top bar. Both
    // expect 0 although an enemy is the target, so the HUD goes before the world.
    const struct {
        const char* name;
        std::vector<ZVClickUnit> selection;
        std::optional<ZVClickUnit> target;
        uint32_t mode;
        GE2DPoint at;
        uint32_t pointer;
    } cases[] = {
        {"nothing selected", {}, Unit(9, 2), 0, {200, 200}, 0},
        {"soldiers on an enemy", {Unit(1, 1)}, Unit(9, 2), 0, {200, 200}, 10},
        {"soldiers over a HUD control", {Unit(1, 1)}, Unit(9, 2), 0, {320, 320}, 0},
        {"soldiers over the top bar", {Unit(1, 1)}, Unit(9, 2), 0, {400, 5}, 0},
        {"soldiers on the ground", {Unit(1, 1)}, std::nullopt, 0, {200, 200}, 0},
        {"villagers on a tree", {villager}, tree, 0, {200, 200}, 4},
        {"villagers on an own damaged house", {villager}, house, 0, {200, 200}, 5},
        {"guarding without a target", {Unit(1, 1)}, std::nullopt, kzvModeGuardEscort, {200, 200}, 26},
    };
    for (const auto& c : cases) {
        scene.selection = c.selection;
        scene.target = c.target;
        form->SetMode(c.mode);
        // Cleared after SetMode, so that the coming frame chooses the pointer from the scene.
        form->mPointerFixed = false;
        EXPECT_EQ(PointerAt(c.at), c.pointer) << c.name;
    }
    // A mode that fixed its own pointer keeps it.
    form->mPointerFixed = true;
    // Emptied so that any pointer set by the next frame shows. The guard mode of the last case is
    // still on and would otherwise give 26.
    pointers.clear();
    Frame({200, 200});
    EXPECT_TRUE(pointers.empty());
}

} // namespace

namespace {

// One injected script of input, run twice, sends the same bytes.
class ScriptTest : public WorldInputFixture {
protected:
    std::vector<std::vector<unsigned char>> Run()
    {
        sent.clear();
        // The script sets the whole scene it depends on at its start, so the second run does not
        // inherit the enemy target that the first one left.
        scene.selection = {Unit(1, 1), Unit(2, 1), Unit(3, 1)};
        scene.inBand = {scene.selection[0].mID, scene.selection[1].mID};
        // No target for the right drag, so it becomes a move; the enemy set later turns the last
        // right click into an attack.
        scene.target = std::nullopt;
        Press(Left(), {100, 100});
        Frame({160, 150});
        Release(Left(), {160, 150});
        Pass();
        Press(Right(), {300, 200});
        Frame({340, 230});
        Release(Right(), {340, 230});
        Pass();
        scene.target = Unit(9, 2);
        Press(Right(), {400, 250});
        Release(Right(), {400, 250});
        Pass();
        std::vector<std::vector<unsigned char>> bytes;
        for (const Decoded& d : sent) {
            unsigned char* buffer = nullptr;
            uint32_t size = 0;
            // ExportMessage allocates the buffer and hands it over, so it is copied into bytes and
            // then freed with delete[].
            d.message->ExportMessage(buffer, size);
            bytes.emplace_back(buffer, buffer + size);
            delete[] buffer;
        }
        return bytes;
    }
};

TEST_F(ScriptTest, TheSameInputSendsTheSameMessages)
{
    const auto first = Run();
    // Checked between the runs, because the second Run clears sent. It also rules out two runs
    // that agree only because both sent nothing.
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtSelectUnits, kzvmtPathTo, kzvmtAttackUnit}));
    EXPECT_EQ(Run(), first);
}

} // namespace

namespace {

TEST_F(PointerTest, TheHoveredUnitChangesWithThePickAndAsksForHelpAgain)
{
    ZVClickUnit enemy = Unit(9, 2);
    scene.target = enemy;
    form->mForceHoverPick = false; // the activation on the push forced it
    // Cleared before each step, so that a true afterwards can only come from the update just made.
    form->mHoverHelpDirty = false;
    form->UpdateHoveredUnit();
    EXPECT_EQ(form->GetHoveredUnitID(), enemy.mID);
    EXPECT_TRUE(form->mHoverHelpDirty);
    form->mHoverHelpDirty = false;
    form->UpdateHoveredUnit(); // the same unit: nothing new
    EXPECT_FALSE(form->mHoverHelpDirty);
    // A foreign unit the local player cannot see is not hovered.
    scene.hiddenUnits = {enemy.mID};
    // The target is unchanged and only its visibility is gone: the hover falls back to 0xFFFFFFFF,
    // no unit, and that change asks for help too.
    form->UpdateHoveredUnit();
    EXPECT_EQ(form->GetHoveredUnitID(), 0xFFFFFFFFu);
    EXPECT_TRUE(form->mHoverHelpDirty);
    // Once a pick is forced every refresh asks again.
    scene.hiddenUnits.clear();
    form->Activate();
    form->UpdateHoveredUnit();
    form->mHoverHelpDirty = false;
    // The second update finds the same unit, which earlier left the flag alone; after Activate it
    // sets the flag all the same.
    form->UpdateHoveredUnit();
    EXPECT_TRUE(form->mHoverHelpDirty);
    // Under another form nothing is hovered.
    UIForm cover(1, 1, &manager, 40, false);
    manager.Push(&cover, false);
    form->UpdateHoveredUnit();
    EXPECT_EQ(form->GetHoveredUnitID(), 0xFFFFFFFFu);
    // The form on the manager's stack is a local variable, so it has to come off before it goes
    // out of scope and before TearDown empties the stack.
    manager.Pop(false);
}

} // namespace
