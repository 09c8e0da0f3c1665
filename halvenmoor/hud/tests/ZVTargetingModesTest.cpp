// The in-game form's targeting modes, driven by synthetic mouse and key
// input through the toolkit over a scripted click scene and targeting
// scene; every sent message is decoded as a peer would decode it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMainGame.h"
#include "halvenmoor/hud/ZVUIMainGameTargeting.h"
#include "halvenmoor/uishell/ZVGameActions.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

using namespace uitest;
using namespace clicktest;

namespace {

// Answers the form's questions about the world from plain fields, which a test sets before it
// clicks. The arguments are mostly ignored, so an answer holds for any unit or tile until the
// field is changed. The overrides are const, hence the mutable members that record events,
// feedback and deletions.
struct Targets : ZVTargetingScene {
    bool ground = true;
    // The position and the tile differ in their fractions, 12.5 against 12 and 7.25 against 7, so
    // a message shows which of the two it was built from.
    ZVGroundPoint point{12.5f, 7.25f, 1.0f, 12, 7};
    std::map<uint32_t, std::set<uint32_t>> commands; // unit id -> command ids
    bool connected = true, aircraftTarget = false, converts = false, convertSecond = false;
    bool blocked = false, waypointOk = true, escort = false, dropPoint = false, charge = true;
    bool improvementTarget = false, flaresOff = false;
    uint32_t terrain = 0;
    ZVGarrisonVerdict garrison = ZVGarrisonVerdict::kInvalid;
    bool garrisonClass = false;
    std::optional<ZVClickUnit> found;
    mutable std::vector<uint32_t> events;
    mutable int feedback = 0;

    // Fills p even when it reports no ground, so a caller that ignored the result would be caught
    // with 12.5 and 7.25 in its message.
    bool PickGroundPoint(const GE2DPoint&, ZVGroundPoint& p) const override
    {
        p = point;
        return ground;
    }
    bool OffersCommand(const ZVClickUnit& u, uint32_t c) const override
    {
        // A unit with no entry in the map offers no command at all.
        auto it = commands.find(u.mID);
        return it != commands.end() && it->second.count(c) != 0;
    }
    bool IsAircraftTarget(const ZVClickUnit&, uint32_t) const override { return aircraftTarget; }
    bool IsConnectedTo(const ZVClickUnit&, int32_t, int32_t) const override { return connected; }
    bool CanConvert(const ZVClickUnit&, const ZVClickUnit&, bool& second) const override
    {
        second = convertSecond;
        return converts;
    }
    bool HasBlockingUnit(int32_t, int32_t) const override { return blocked; }
    uint32_t GetTerrainType(int32_t, int32_t) const override { return terrain; }
    ZVGarrisonVerdict Garrison(const ZVClickUnit&, const ZVClickUnit&, bool& g) const override
    {
        g = garrisonClass;
        return garrison;
    }
    bool IsDropPoint(const ZVClickUnit&, int32_t, int32_t) const override { return dropPoint; }
    bool HasAirStrikeCharge(const ZVClickUnit&) const override { return charge; }
    bool IsImprovementTarget(const ZVClickUnit&, int32_t) const override { return improvementTarget; }
    bool CanAddWaypoint(const ZVClickUnit&, const std::optional<ZVClickUnit>&, int32_t, int32_t) const override
    {
        return waypointOk;
    }
    // A fixed centre away from the clicked point, so that the return leg of a patrol can be told
    // from its waypoints.
    bool GetSelectionGroupCentre(float& x, float& y) const override
    {
        x = 3.0f;
        y = 4.0f;
        return true;
    }
    bool CanEscort(const ZVClickUnit&, const ZVClickUnit&) const override { return escort; }
    // Gives the same unit for any id, so a test that changes the target under the mouse sets found
    // to match.
    std::optional<ZVClickUnit> FindUnit(uint32_t) const override { return found; }
    bool FlaresDisabled() const override { return flaresOff; }
    void AddPlayerEvent(uint32_t text, int32_t, int32_t) const override { events.push_back(text); }
    void ClickFeedback(const GE2DPoint&, const std::optional<ZVClickUnit>&) const override { ++feedback; }

    ZVPendingPlacement pending;
    mutable int deleted = 0;
    bool casterMissing = false, finalUpgrade = false;
    ZVPendingPlacement GetPendingPlacement() const override { return pending; }
    void DeletePendingObjects() const override { ++deleted; }
    bool CasterMissing(uint32_t) const override { return casterMissing; }
    bool IsFinalUpgrade(const ZVClickUnit&) const override { return finalUpgrade; }
};

// Runs the real form inside a real manager, with scripted devices below and scripted scenes
// behind. A test enters a mode, feeds frames through Click or Frame, then looks at the mode, the
// pointer and the messages in sent.
class TargetingModes : public ClickFixture {
protected:
    void SetUp() override
    {
        ClickFixture::SetUp();
        // The scene is registered as a bare pointer to a member, so TearDown must withdraw it
        // before the fixture is destroyed.
        ZVSetTargetingScene(&targets);
        // The HUD's messages leave through the communications object.
        ZVGetHUDServices().sendMessage = [](ZVMessage* m) { ZVUISendToAll(m); };
        form = std::make_unique<ZVUIFMainGame>(&manager, 400, 12);
        form->SetRectangle(GERectangle(0, 0, 799, 599));
        form->ComputeHudLayout();
        minimap = std::make_unique<TestControl>(26, GERectangle(650, 470, 790, 590), form.get(), 26);
        form->AddControl(minimap.get(), 0);
        // Records the pointer and scale the form last asked for, in place of changing a real mouse
        // pointer.
        form->GetHooks().setMousePointer = [this](uint32_t p, float s) {
            pointer = p;
            scale = s;
        };
        manager.Push(form.get(), false);
        leader = Unit(1, 1);
        scene.selection = {leader};
        // The commands the leader offers; OffersCommand denies it any other number.
        targets.commands[leader.mID] = {2, 6, 7, 24, 27, 38, 58, 59};
    }
    void TearDown() override
    {
        // The order matters: the manager lets go of the form, the form lets go of the minimap it
        // does not own, and then the form is destroyed. The scene and the services are withdrawn
        // after that, when no form is left to use them.
        manager.PopAll();
        form->RemoveControl(minimap.get(), 0);
        form.reset();
        ZVSetTargetingScene(nullptr);
        ZVResetHUDServices();
        // These latches are globals, so a value left by one test would carry over into the next.
        gAirportShiftLatch = gRallyShiftLatch = false;
        ClickFixture::TearDown();
    }
    // One turn of the interface. The devices end their frame after the update, because Press and
    // Release raise their edge flags and leave it to this step to lower them.
    void Frame(GE2DPoint p)
    {
        manager.UpdateUI(p);
        devices.mouse.EndFrame();
        devices.keyboard.EndFrame();
    }
    void Press(Entity& b, GE2DPoint p)
    {
        b.pressed = true;
        b.value = 1;
        Frame(p);
    }
    void Release(Entity& b, GE2DPoint p)
    {
        b.unpressed = true;
        b.value = 0;
        Frame(p);
    }
    // A click is two frames, press and then release, so a mode that acts on either edge sees it by
    // itself.
    void Click(Entity& b, GE2DPoint p)
    {
        Press(b, p);
        Release(b, p);
    }
    // Sets the key's state without running a frame; the form notices the change at the next Frame.
    void Shift(bool held) { devices.keyboard.keys[225].value = held ? 1 : 0; }
    Entity& Left() { return devices.mouse.entities[3]; }
    Entity& Right() { return devices.mouse.entities[4]; }
    // Enters a mode directly, without the Begin call that the interface would use. The fixed
    // pointer is set by hand so that a test can see it cleared when the mode ends.
    void Enter(int32_t mode)
    {
        form->SetMode(mode);
        form->mPointerFixed = true;
    }

    Display display;
    Devices devices;
    // Declared after the display it points to and before the form, so that destruction in reverse
    // order also suits them.
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    std::unique_ptr<ZVUIFMainGame> form;
    std::unique_ptr<TestControl> minimap;
    Targets targets;
    ZVClickUnit leader;
    // A value no test expects, so it stays visible when the form sets no pointer.
    uint32_t pointer = 999;
    float scale = 0;
    const GE2DPoint view{400, 300};
    const GE2DPoint corner{700, 500}; // the minimap, outside the view
};

TEST_F(TargetingModes, ShiftQueuesAircraftCommandsUntilShiftIsReleased)
{
    Enter(8);
    Shift(true);
    // Each click sends its own command at once and the mode survives, so three clicks make three
    // messages.
    for (int i = 0; i < 3; ++i) Click(Left(), view);
    EXPECT_EQ(form->GetMode(), 8);
    Shift(false);
    // Letting go of Shift ends the mode without another click, but it takes a frame for the form
    // to see it.
    Frame(view);
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_FALSE(form->mPointerFixed);
    ASSERT_EQ(Types(), (std::vector<uint8_t>(3, kzvmtSetAirportCommand)));
    for (const Decoded& d : sent) {
        const auto& m = d.As<ZVMSetAirportCommand>();
        // The kind sent is the number of the mode, and the append flag tells that Shift was held.
        EXPECT_EQ(m.mKind, 8u);
        EXPECT_EQ(m.mAppend, 1);
        EXPECT_FLOAT_EQ(m.mX, 12.5f);
        EXPECT_EQ(m.mTargetID, kzvNoUnit);
    }
    // Without Shift one command ends the mode.
    Enter(12);
    Click(Left(), view);
    EXPECT_EQ(form->GetMode(), 0);
    // A plain click replaces the orders instead of adding to them.
    EXPECT_EQ(sent.back().As<ZVMSetAirportCommand>().mAppend, 0);
}

TEST_F(TargetingModes, PatrolSendsItsWaypointsAndTheReturn)
{
    form->BeginPatrol();
    Shift(true);
    // Three clicks with Shift and one without make four waypoints; the plain click also closes the
    // patrol and adds the way back, which gives the five messages.
    for (int i = 0; i < 3; ++i) Click(Left(), view);
    Shift(false);
    Click(Left(), view);
    EXPECT_EQ(form->GetMode(), 0);
    ASSERT_EQ(Types(), (std::vector<uint8_t>(5, kzvmtPathTo)));
    for (size_t i = 0; i < 5; ++i) {
        const auto& m = sent[i].As<ZVMPathTo>();
        EXPECT_EQ(m.mQueue, 1) << i;
        EXPECT_EQ(m.mPatrol, 1) << i;
        EXPECT_EQ(m.mForcedMove, 0) << i;
        EXPECT_EQ(m.mKeepMobileBuildings, 0) << i;
    }
    // Waypoints go to the tile, 12, and not to the exact point 12.5. The last message goes to the
    // group's centre, whose x is 3.
    EXPECT_FLOAT_EQ(sent[0].As<ZVMPathTo>().mX, 12.0f);
    EXPECT_FLOAT_EQ(sent[4].As<ZVMPathTo>().mX, 3.0f);

    // One plain click: the waypoint unqueued, then the queued return.
    sent.clear();
    form->BeginPatrol();
    Click(Left(), view);
    ASSERT_EQ(sent.size(), 2u);
    // The first order must not queue, so that it replaces what the units were doing; the return
    // must queue, or it would replace the waypoint.
    EXPECT_EQ(sent[0].As<ZVMPathTo>().mQueue, 0);
    EXPECT_EQ(sent[1].As<ZVMPathTo>().mQueue, 1);

    // A tile the leader cannot reach adds nothing and keeps the mode.
    sent.clear();
    targets.waypointOk = false;
    form->BeginPatrol();
    Click(Left(), view);
    EXPECT_TRUE(sent.empty());
    // A refused waypoint leaves the player in the mode to try another tile, and a right click then
    // gives up.
    EXPECT_EQ(form->GetMode(), kzvModePatrol);
    Click(Right(), view);
    EXPECT_EQ(form->GetMode(), 0);
}

TEST_F(TargetingModes, GuardFollowsAnEscortableUnitOrGuardsTheGround)
{
    const ZVClickUnit friendUnit = Unit(5, 1);
    // The unit is set both as what lies under the mouse and as what a lookup by id returns, so
    // both ways lead to the same unit.
    scene.target = friendUnit;
    targets.found = friendUnit;
    targets.escort = true;
    form->BeginGuardEscort();
    Click(Left(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtFollowUnit}));
    EXPECT_EQ(sent[0].As<ZVMFollowUnit>().mUnitID, friendUnit.mID);

    sent.clear();
    // The same friendly unit is still under the mouse, but it can no longer be escorted, so the
    // click falls back to the ground.
    targets.escort = false;
    form->BeginGuardEscort();
    Click(Left(), view);
    // The behaviour is sent before the move. The move is a forced one to the tile, 12, rather than
    // to 12.5.
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtSetUnitBehavior, kzvmtPathTo}));
    EXPECT_EQ(sent[0].As<ZVMSetUnitBehavior>().mBehavior, 2u);
    EXPECT_FLOAT_EQ(sent[1].As<ZVMPathTo>().mX, 12.0f);
    EXPECT_EQ(sent[1].As<ZVMPathTo>().mForcedMove, 1);
    EXPECT_EQ(form->GetMode(), 0);
}

TEST_F(TargetingModes, MovesAndAttackMovesByButton)
{
    // Mode 28: a right release moves too.
    Enter(kzvModeMove);
    Press(Right(), view);
    // The press alone must send nothing; this mode acts on the release of the right button.
    EXPECT_TRUE(sent.empty());
    Release(Right(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtPathTo}));
    const auto& move = sent[0].As<ZVMPathTo>();
    EXPECT_EQ(move.mForcedMove, 1);
    EXPECT_EQ(move.mKeepMobileBuildings, 1);
    EXPECT_EQ(move.mQueue, 0);
    // A move keeps the exact point, 7.25, where a patrol waypoint is cut to its tile.
    EXPECT_FLOAT_EQ(move.mY, 7.25f);
    EXPECT_EQ(form->GetMode(), 0);

    // Mode 27: a right release only cancels; a left press moves with every flag 0.
    sent.clear();
    Enter(kzvModeAttackMove);
    Click(Right(), view);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), 0);
    // The right click ended the mode, so it is entered again for the left one.
    Enter(kzvModeAttackMove);
    Click(Left(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtPathTo}));
    EXPECT_EQ(sent[0].As<ZVMPathTo>().mForcedMove, 0);
    EXPECT_EQ(sent[0].As<ZVMPathTo>().mKeepMobileBuildings, 0);
}

TEST_F(TargetingModes, FlaresCarryTilesAndAttacksOnTheGroundPoints)
{
    Enter(kzvModeFlare);
    Click(Left(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtSendFlare}));
    // A flare is sent by tile, so 12.5 and 7.25 arrive as 12 and 7, while the ground attack below
    // keeps the fractions.
    EXPECT_EQ(sent[0].As<ZVMSendFlare>().mTileX, 12);
    EXPECT_EQ(sent[0].As<ZVMSendFlare>().mTileY, 7);
    EXPECT_EQ(targets.feedback, 1);

    sent.clear();
    Enter(kzvModeAttackGround);
    Click(Left(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtAttackGround}));
    EXPECT_FLOAT_EQ(sent[0].As<ZVMAttackGround>().mX, 12.5f);
    EXPECT_FLOAT_EQ(sent[0].As<ZVMAttackGround>().mY, 7.25f);

    // A hidden tile: nothing for a short-range selection.
    sent.clear();
    // Nothing is sent and the mode stays, so the player can pick another place; the pointer shows
    // the refusal.
    scene.visible = false;
    Enter(kzvModeAttackGround);
    Click(Left(), view);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), kzvModeAttackGround);
    EXPECT_EQ(pointer, 7u);
}

TEST_F(TargetingModes, UnloadCancelsOnlyOutsideTheView)
{
    Enter(kzvModeUnloadTransport);
    // Over the view a right click leaves this mode alone, unlike the other modes tested here; over
    // the minimap it cancels.
    Click(Right(), view);
    EXPECT_EQ(form->GetMode(), kzvModeUnloadTransport);
    Click(Right(), corner);
    EXPECT_EQ(form->GetMode(), 0);

    Enter(kzvModeUnloadTransport);
    targets.blocked = true;
    Click(Left(), view);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(pointer, 39u);
    // There is no new Enter here: the blocked click kept the mode, so the next one can unload.
    targets.blocked = false;
    Click(Left(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtUnloadTransport}));
    EXPECT_EQ(sent[0].As<ZVMUnloadTransport>().mUnitID, leader.mID);
    EXPECT_EQ(form->GetMode(), 0);
}

TEST_F(TargetingModes, GarrisonClicksByVerdict)
{
    const ZVClickUnit building = Unit(9, 1, 40, 30);
    // Placed apart from the leader so that the target is a different unit with its own id.
    scene.target = building;
    struct Case {
        ZVGarrisonVerdict verdict;
        bool garrisonClass;
        std::vector<uint8_t> types;
        std::vector<uint32_t> events;
    };
    // Just the invalid target tells the player why; a full one stays silent. An accepted one sends
    // one of two messages, chosen by whether the target is of the garrison class. All four cases
    // end the mode.
    const Case cases[] = {
        {ZVGarrisonVerdict::kInvalid, false, {}, {31951}},
        {ZVGarrisonVerdict::kFull, false, {}, {}},
        {ZVGarrisonVerdict::kAccepts, true, {kzvmtLoadGarrison}, {}},
        {ZVGarrisonVerdict::kAccepts, false, {kzvmtLoadTransport}, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        targets.events.clear();
        targets.garrison = c.verdict;
        targets.garrisonClass = c.garrisonClass;
        Enter(kzvModeGarrison);
        Click(Left(), view);
        EXPECT_EQ(Types(), c.types);
        EXPECT_EQ(targets.events, c.events);
        EXPECT_EQ(form->GetMode(), 0);
    }
    // The loop clears sent at its start and not at its end, so this still reads the message of the
    // last case.
    EXPECT_EQ(sent[0].As<ZVMLoadTransport>().mTransportID, building.mID);
}

TEST_F(TargetingModes, PointersByModeTargetAndShift)
{
    const ZVClickUnit enemy = Unit(7, 2);
    const ZVClickUnit own = Unit(8, 1);
    // One row is a mode, what lies under the mouse, Shift, a change to the scene, the mouse
    // position and the pointer and scale expected.
    struct Case {
        int32_t mode;
        std::optional<ZVClickUnit> target;
        bool shift;
        std::function<void(Targets&)> setUp;
        GE2DPoint at;
        uint32_t pointer;
        float scale;
    };
    // The far point lies outside the form, which ends at 799 by 599, and there the pointer falls
    // back to 0.
    const GE2DPoint v = view, c = corner, far{900, 900};
    // Neighbouring rows differ in one thing to show what decides. The same aircraft target gives
    // pointer 1 in mode 8 but leaves 15 in mode 15. Mode 20 needs an enemy that can be converted:
    // an own unit gets 35 even when the scene says it converts.
    const Case cases[] = {
        {8, std::nullopt, false, nullptr, v, 15, 1},
        {8, enemy, false, [](Targets& t) { t.aircraftTarget = true; }, v, 1, 1},
        {15, enemy, false, [](Targets& t) { t.aircraftTarget = true; }, v, 15, 1},
        {8, enemy, true, nullptr, v, 15, 1},
        {2, std::nullopt, false, nullptr, v, 15, 1},
        {28, std::nullopt, false, nullptr, v, 43, 1},
        {28, std::nullopt, false, [](Targets& t) { t.connected = false; }, v, 44, 1},
        {28, std::nullopt, false, nullptr, c, 43, 1},
        {27, std::nullopt, false, nullptr, c, 29, 1},
        {16, own, false, nullptr, v, 18, 1},
        {16, enemy, false, nullptr, v, 19, 1},
        {20, enemy, false, [](Targets& t) { t.converts = true; }, v, 10, 1},
        {20, enemy, false, [](Targets& t) { t.converts = t.convertSecond = true; }, v, 16, 1},
        {20, enemy, false, nullptr, v, 35, 1},
        {20, own, false, [](Targets& t) { t.converts = true; }, v, 35, 1},
        {20, enemy, false, nullptr, c, 0, 1},
        {18, std::nullopt, false, nullptr, v, 22, 1},
        {19, std::nullopt, false, [](Targets& t) { t.ground = false; }, v, 9, 1},
        {3, std::nullopt, false, nullptr, v, 12, 1},
        {3, std::nullopt, false, [](Targets& t) { t.terrain = 1; }, v, 39, 1},
        {7, std::nullopt, false, nullptr, v, 23, 1},
        {7, own, false, [](Targets& t) { t.garrison = ZVGarrisonVerdict::kAccepts; }, v, 21, 1},
        {7, own, false, [](Targets& t) { t.garrison = ZVGarrisonVerdict::kLimitReached; }, v, 40, 1},
        {21, std::nullopt, false, [](Targets& t) { t.dropPoint = true; }, v, 36, 5},
        {21, std::nullopt, false, nullptr, v, 37, 5},
        {26, std::nullopt, false, nullptr, v, 36, 8},
        {26, std::nullopt, false, [](Targets& t) { t.terrain = 1; }, v, 37, 8},
        {24, std::nullopt, false, nullptr, v, 28, 1},
        {24, own, false, [](Targets& t) { t.improvementTarget = true; }, v, 28, 1},
        {24, own, false, nullptr, v, 42, 1},
        {28, std::nullopt, false, nullptr, far, 0, 1},
    };
    const Targets base = targets;
    for (const Case& k : cases) {
        // Undoes whatever the row before changed, so that rows do not depend on their order. A new
        // row that sets another field needs it reset here as well.
        targets.ground = base.ground;
        targets.connected = base.connected;
        targets.aircraftTarget = targets.converts = targets.convertSecond = targets.dropPoint = false;
        targets.improvementTarget = false;
        targets.terrain = 0;
        targets.garrison = ZVGarrisonVerdict::kInvalid;
        if (k.setUp) k.setUp(targets);
        scene.target = k.target;
        Shift(k.shift);
        Enter(k.mode);
        // Set after Enter, so the number checked must come from the hover frame itself.
        pointer = 999;
        Frame(k.at);
        EXPECT_EQ(pointer, k.pointer) << "mode " << k.mode << " at " << k.at.GetX();
        EXPECT_FLOAT_EQ(scale, k.scale) << "mode " << k.mode;
        EXPECT_EQ(form->GetMode(), k.mode) << "a hover ends no mode";
    }
    Shift(false);
    EXPECT_TRUE(sent.empty());
}

TEST_F(TargetingModes, AClickOnAHudControlReachesNoHandler)
{
    // A control over the world view holds the mouse once pressed on.
    struct Button : TestControl {
        using TestControl::TestControl;
        // Capturing on the press makes the control receive the release too, even if the mouse has
        // moved off it by then. Without that the release could reach the mode's handler.
        long MouseLButtonDown() override
        {
            CaptureMouse();
            return 0;
        }
        long MouseLButtonUp() override
        {
            ReleaseCapturedMouse();
            return 0;
        }
    } button(351, GERectangle(250, 150, 350, 250), form.get(), 351);
    form->AddControl(&button, 0);
    Enter(kzvModeAttackMove);
    // The point 300, 200 is inside the control, which spans 250 to 350 by 150 to 250; the view
    // point 400, 300 used below is not.
    Press(Left(), GE2DPoint(300, 200));
    Release(Left(), GE2DPoint(300, 200));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), kzvModeAttackMove);
    // Beside it the click is the mode's.
    Click(Left(), view);
    EXPECT_EQ(Types(), (std::vector<uint8_t>{kzvmtPathTo}));
    // The control is a local, so the form must drop it before the test returns.
    form->RemoveControl(&button, 0);
}

TEST_F(TargetingModes, ImprovementClickGivesTheOrderAndEndsTheMode)
{
    const ZVClickUnit own = Unit(8, 1);
    scene.target = own;
    targets.found = own;
    targets.improvementTarget = true;
    form->BeginUnitImprovement(2345);
    EXPECT_EQ(form->GetImprovementTool().mImprovementTechID, 2345);
    // This mode was begun through its own call and not through Enter, so the flag is set here for
    // the check at the end.
    form->mPointerFixed = true;
    Click(Left(), view);
    ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtResearchTechnology}));
    // The order goes to the clicked unit, not to the selected leader, and carries the technology
    // given at the start.
    EXPECT_EQ(sent[0].As<ZVMResearchTechnology>().mUnitID, own.mID);
    EXPECT_EQ(sent[0].As<ZVMResearchTechnology>().mItemID, 2345u);
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_FALSE(form->mPointerFixed);
}

} // namespace

TEST_F(TargetingModes, PlacingABuildingSendsItsTileAndFacing)
{
    ZVABuild* build = form->GetBuildAction();
    build->mClassID = 300;
    // The rules are scripted to allow any place, so the result depends on the pending ghost and on
    // Shift alone.
    build->GetRules().canPlace = [](uint32_t, uint32_t&, UWideString&) { return true; };
    build->GetRules().footprint = [](uint32_t) { return 1u; };
    // built is the number of messages expected and deleted the number of times the ghosts are
    // given up.
    struct Case {
        bool shift, define4, waiting;
        size_t built;
        int32_t modeAfter;
        int deleted;
    };
    const Case cases[] = {
        {false, false, false, 1, 0, 1},                   // placed: the ghosts go, the mode ends
        {true, false, false, 1, kzvModePlaceBuilding, 0}, // Shift keeps the mode for the next one
        {true, true, false, 1, 0, 1},                     // but not for the define-4 building
        {false, false, true, 0, kzvModePlaceBuilding, 0}, // a ghost not ready: placement waits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shift << c.define4 << c.waiting);
        sent.clear();
        targets.deleted = 0;
        // The ghost stands at 14, 9 while the mouse points at 12.5, 7.25, so the message shows
        // that the ghost's place is the one sent.
        targets.pending = {true, c.waiting, 14.0f, 9.0f, 0.0f, 1.0f, c.define4};
        Enter(kzvModePlaceBuilding);
        Shift(c.shift);
        // Shift stays down until the click is over. It is then released without a frame, so the
        // mode checked below is the one the click left.
        Click(Left(), view);
        Pass();
        Shift(false);
        ASSERT_EQ(sent.size(), c.built);
        if (c.built == 1) {
            const auto& m = sent[0].As<ZVMBuildUnit>();
            EXPECT_FLOAT_EQ(m.mX, 14.0f);
            EXPECT_FLOAT_EQ(m.mY, 9.0f);
            // The facing 0, 1 turns into an angle of a quarter turn, about 1.5708.
            EXPECT_NEAR(m.mYaw, 1.5707964f, 1e-6f);
            // Shift queues the order in the define-4 case as well, although the mode ends there.
            EXPECT_EQ(m.mQueue, c.shift ? 1 : 0);
        }
        EXPECT_EQ(form->GetMode(), c.modeAfter);
        EXPECT_EQ(targets.deleted, c.deleted);
        EXPECT_EQ(pointer, 0u);
    }
    // A right release gives the ghosts up and ends the mode; so does an
    // empty selection.
    for (bool emptySelection : {false, true}) {
        targets.deleted = 0;
        scene.selection = emptySelection ? std::vector<ZVClickUnit>{} : std::vector<ZVClickUnit>{leader};
        Enter(kzvModePlaceBuilding);
        // An empty selection is noticed by the frame itself and needs no click.
        if (emptySelection)
            Frame(view);
        else
            Click(Right(), view);
        EXPECT_EQ(form->GetMode(), 0) << emptySelection;
        EXPECT_EQ(targets.deleted, 1) << emptySelection;
        Pass();
        EXPECT_TRUE(sent.empty() || sent.size() == 1);
    }
}

TEST_F(TargetingModes, AStealPowerTakesAnEnemysImprovementThatIsNotFinal)
{
    ZVACalamity* action = form->GetCalamityAction();
    const ZVClickUnit enemy = Unit(40, 2);
    scene.target = enemy;
    struct Case {
        uint32_t owner;
        bool final;
        bool steals;
    };
    // Four owners and states: another player's improvement can be taken unless it is final, and
    // those of owner 0 and of the player, owner 1, cannot be taken at all.
    for (const Case& c : {Case{2, false, true}, Case{2, true, false}, Case{0, false, false}, Case{1, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.owner << c.final);
        sent.clear();
        ZVClickUnit target = enemy;
        target.mOwner = c.owner;
        scene.target = target;
        targets.finalUpgrade = c.final;
        action->mCalamityID = 6913;
        Enter(kzvModeCalamity);
        Frame(view);
        // The pointer already tells on hovering whether the click will be accepted.
        EXPECT_EQ(pointer, c.steals ? 13u : 14u);
        Click(Left(), view);
        Pass();
        if (c.steals) {
            ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtStealImprovement}));
            EXPECT_EQ(sent[0].As<ZVMStealImprovement>().mUnitID, target.mID);
            EXPECT_EQ(form->GetMode(), 0);
        } else {
            EXPECT_TRUE(sent.empty());
            // A refused click keeps the mode, so the player can choose another target.
            EXPECT_EQ(form->GetMode(), kzvModeCalamity);
        }
    }
}

TEST_F(TargetingModes, ACastEndsOnARightReleaseOrWithoutItsCaster)
{
    ZVACalamity* action = form->GetCalamityAction();
    action->mCalamityID = 7001;
    Enter(kzvModeCalamity);
    Frame(view);
    EXPECT_EQ(form->GetMode(), kzvModeCalamity);
    EXPECT_EQ(pointer, 14u) << "no power accepts the ground without its cursor";
    // Giving up a cast also deletes the pending objects, which the count shows.
    Click(Right(), view);
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_EQ(targets.deleted, 1);

    // With the caster gone the next frame ends the mode, without a click. The count is not reset,
    // so this second ending brings it to 2.
    targets.casterMissing = true;
    Enter(kzvModeCalamity);
    Frame(view);
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_EQ(targets.deleted, 2);
    Pass();
    EXPECT_TRUE(sent.empty());
}

// A calamity that needs no point is cast as soon as it is chosen: the
// casters cast at the tile of the unit under the mouse, else the cast is at
// the ground under the mouse; a calamity aimed at a unit takes that unit
// and its position, one aimed at nothing takes no unit. A power of the
// player's own (no caster) is sent with no caster.
TEST_F(TargetingModes, ACalamityWithoutAPointIsCastAtWhatLiesUnderTheMouse)
{
    // A calamity whose target kind the test chooses. Clone copies the whole subclass, so a copy
    // keeps the overridden answers; the relation check is on for the unit kind alone.
    struct AtOnce : ZVCalamityClass {
        AtOnce(int32_t targetKind, int32_t kind) : ZVCalamityClass(13, 5.0f, 0, 0, targetKind) { mKind = kind; }
        ZVCalamityClass* Clone() const override { return new AtOnce(*this); }
        bool ChecksTargetRelation() const override { return mTargetKind == kzvCalamityTargetUnit; }
    };
    // A unit calamity aimed only at targetable units (id 84).
    struct TargetableOnly : AtOnce {
        TargetableOnly() : AtOnce(kzvCalamityTargetUnit, 106) { mType = 84; }
        // Needs its own Clone, because the inherited one would build an AtOnce and lose the answer
        // below.
        ZVCalamityClass* Clone() const override { return new TargetableOnly(*this); }
        bool PickLeavesOutUntargetable() const override { return true; }
    };
    const AtOnce located(kzvCalamityTargetLocation, 68), aimed(kzvCalamityTargetUnit, 106),
        global(kzvCalamityTargetGlobal, 0);
    const TargetableOnly aimedAtTargetable;
    auto* caster = new ZVComplexUnit();
    // The test takes a reference of its own, so the caster lasts through all the cases; the last
    // line gives it back.
    caster->Reference();
    caster->SetID(500);
    const ZVCalamityClass* offered = nullptr;
    bool withCaster = false;
    // Reads offered and withCaster by reference, so each case changes the choice by setting the
    // two variables. Any technology but 1900 has no choice to offer.
    form->GetHooks().calamityChoice = [&](int32_t technology, ZVUICalamityChoice& out) {
        out.calamity = offered;
        out.casters.clear();
        if (withCaster) out.casters.push_back(caster);
        return technology == 1900;
    };
    ZVACalamity* action = form->GetCalamityAction();
    // Only id 500, the caster, counts as living.
    action->livingUnitClass = [](uint32_t id, uint32_t& classID) {
        classID = 300;
        return id == 500;
    };
    action->tileHeight = [](uint32_t, uint32_t, float& height) {
        // Heights tell the sources apart: 2.5 is the tile's, 4.0 the unit's and 1.0 the ground
        // point's.
        height = 2.5f;
        return true;
    };
    ZVClickUnit under = Unit(30, 2);
    under.mTileX = 30;
    under.mTileY = 31;
    under.mZ = 4.0f;
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Case {
        const char* what;
        const ZVCalamityClass* calamity;
        bool caster, unitUnderMouse, ground;
        bool sent;
        uint32_t casterID, targetID;
        float x, y, z;
        // Last and with a default, so that only the rows about untargetable units need to name it.
        bool untargetableUnit = false;
    };
    const float ux = under.mX, uy = under.mY, uz = under.mZ;
    const float tx = static_cast<float>(under.mTileX), ty = static_cast<float>(under.mTileY);
    // The same calamity at a location goes to the unit's tile with a caster, but to the ground
    // point without one. With neither ground nor unit it is not sent, whereas the global one still
    // goes out at 0, 0, 0. An untargetable unit is taken by the plain unit calamity; the one that
    // leaves such units out uses the ground and no target.
    const Case cases[] = {
        {"player, ground", &located, false, false, true, true, kNone, kNone, 12.5f, 7.25f, 1.0f},
        {"player, unit", &aimed, false, true, true, true, kNone, under.mID, ux, uy, uz},
        {"caster, unit", &aimed, true, true, true, true, 500, under.mID, ux, uy, uz},
        {"caster, unit's tile", &located, true, true, true, true, 500, kNone, tx, ty, 2.5f},
        {"player, unit's ground", &located, false, true, true, true, kNone, kNone, 12.5f, 7.25f, 1.0f},
        {"caster, ground", &located, true, false, true, true, 500, kNone, 12.5f, 7.25f, 1.0f},
        {"global takes no unit", &global, true, true, true, true, 500, kNone, 12.5f, 7.25f, 1.0f},
        {"global off the ground", &global, false, false, false, true, kNone, kNone, 0.0f, 0.0f, 0.0f},
        {"no ground, no unit", &located, false, false, false, false, 0, 0, 0, 0, 0},
        {"player, untargetable unit", &aimed, false, true, true, true, kNone, under.mID, ux, uy, uz, true},
        {"untargetable unit left out", &aimedAtTargetable, false, true, true, true, kNone, kNone, 12.5f, 7.25f, 1.0f,
         true},
        {"caster, targetable unit", &aimedAtTargetable, true, true, true, true, 500, under.mID, ux, uy, uz},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        offered = c.calamity;
        withCaster = c.caster;
        if (c.unitUnderMouse) {
            scene.target = under;
            // Changes the copy in the scene and not under itself, so the next case starts from a
            // clean unit.
            scene.target->mIsValidTargetClass = !c.untargetableUnit;
        } else {
            scene.target.reset();
        }
        targets.ground = c.ground;
        form->BeginCalamityTargeting(1900);
        // The call alone must do the casting, with no click and no mode left behind.
        EXPECT_EQ(form->GetMode(), 0) << "no targeting mode";
        Pass();
        if (!c.sent) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(Types(), (std::vector<uint8_t>{kzvmtCastCalamity}));
        const auto& m = sent[0].As<ZVMCastCalamity>();
        EXPECT_EQ(m.mCasterID, c.casterID);
        EXPECT_EQ(m.mTargetID, c.targetID);
        // The message names the technology that was chosen, not the calamity's own type.
        EXPECT_EQ(m.mNodeID, 1900u);
        EXPECT_FLOAT_EQ(m.mPoint[0], c.x);
        EXPECT_FLOAT_EQ(m.mPoint[1], c.y);
        EXPECT_FLOAT_EQ(m.mPoint[2], c.z);
    }
    // A caster that died before the cast sends nothing.
    sent.clear();
    withCaster = true;
    offered = &located;
    targets.ground = true;
    // The caster is still offered but no longer counts as living, and that must stop the cast
    // though the ground is valid.
    action->livingUnitClass = [](uint32_t, uint32_t&) { return false; };
    form->BeginCalamityTargeting(1900);
    Pass();
    EXPECT_TRUE(sent.empty());
    caster->ReleaseReference(); // the form's cursor keeps it until it goes
}
