// The command panel's buttons: the icon, overlays and count of a button
// entry, the pressed icon's one-texel shift, the command buttons' looks from
// what the selection says, right clicks toggling auto-cast, the pop-up panels
// closing on release, the tribute event, attribute rows and the improvement
// button's clicks.
#include <gtest/gtest.h>

#include <string>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIBackground.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIBUpgrade.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/units/RTSUnit.h"
#include "ZVHUDTestSupport.h"

namespace {

// Drives the panel's buttons on a real form and checks what they draw, send, queue and play. Hooks
// in the shared HUD services supply the game state, while a recorder collects messages, actions,
// sounds, chat and form invalidations. State set on a button generally reaches its look at the
// next CopyData, so the tests refresh between a change and a check. PanelFixture builds the form
// and names the drawn bitmaps; UpgradeFixture adds a unit and a view that the improvement hooks
// hand out. The auto-cast and upgrade tests go through simulated mouse input, others call the
// controls directly.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Loads and draws nothing and reports 0 throughout, so a test can use its ID and visibility
// without any image.
struct PlainBackground : UIBackground {
    PlainBackground(unsigned long id, UIForm* form) : UIBackground(id, UILayoutUtility(), form, 1, true) {}
    long LoadBackground() override { return 0; }
    long DrawBackground(const GERectangle&) override { return 0; }
    long UnloadBackground() override { return 0; }
};

struct PanelFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    hudtest::ButtonTextures textures;
    uitest::Fonts fonts;
    UIFont* font = nullptr;

    // A form with the in-game form's pop-up groups (8, 9, 11) and
    // backgrounds (151, 152, 168).
    void OpenPanel()
    {
        Open();
        // This replaces the form the fixture held, so controls must be made after OpenPanel; one
        // made earlier would belong to the old form.
        form = std::make_unique<UIForm>(8, 12, manager.get(), 11, false);
        form->GetEntityGroup(0)->Enable();
        for (unsigned long id : {151ul, 152ul, 168ul}) form->AddBackground(new PlainBackground(id, form.get()));
        font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
        textures.Load();
    }
    // The control ID is the index plus one, so two buttons on one form need different indexes: 0
    // gives ID 1, 1 gives ID 2. The default rectangle contains the point (120, 120) and leaves out
    // (300, 300), which the mouse tests rely on.
    template <class B>
    B& Button(unsigned long index = 0, const GERectangle& r = GERectangle(100.0f, 100.0f, 163.0f, 163.0f))
    {
        auto& b = Make<B>(index + 1, r, form.get(), index, font);
        Add(b);
        return b;
    }
    // The drawn bitmaps of a draw, by which of the button's bitmaps they are.
    std::vector<std::string> DrawnParts(ZVUIFMGButtonObjectButton& b, GEBitmap* normal)
    {
        // Earlier draws are dropped first, so the returned names are those of this draw alone, in
        // drawing order from back to front.
        display.ClearDrawn();
        b.DrawPolygons();
        std::vector<std::string> parts;
        for (const auto& d : display.bitmaps) {
            GETexture* t = d.texture;
            // The entry may be null once released, so each overlay comparison checks it first.
            // Icon and frame are known by their bitmap, overlays only by the entry's texture.
            const ZVButtonObjectMedia* e = b.GetButtonObject();
            if (d.bitmap == b.GetIconBitmap())
                parts.push_back("icon");
            else if (d.bitmap == normal)
                parts.push_back("frame");
            else if (e != nullptr && t == e->GetTexture(ZVButtonObjectMedia::kDithered))
                parts.push_back("dither");
            else if (e != nullptr && t == e->GetTexture(ZVButtonObjectMedia::kEmbargo))
                parts.push_back("embargo");
            else if (e != nullptr && t == e->GetTexture(ZVButtonObjectMedia::kAutoCast))
                parts.push_back("autocast");
            else
                parts.push_back("other");
        }
        return parts;
    }
    // Returns the first draw of the icon, or null if it was not drawn. The pointer leads into the
    // display's own list, so it must be used before the next ClearDrawn.
    const uitest::Display::DrawnBitmap* IconDraw(ZVUIFMGButtonObjectButton& b)
    {
        display.ClearDrawn();
        b.DrawPolygons();
        for (const auto& d : display.bitmaps)
            if (d.bitmap == b.GetIconBitmap()) return &display.bitmaps[&d - display.bitmaps.data()];
        return nullptr;
    }
};

using Parts = std::vector<std::string>;

TEST_F(PanelFixture, AnEntryShowsItsIconUnderItsFrameWithTheOverlaysBetween)
{
    OpenPanel();
    auto& b = Button<ZVUIFMGButtonObjectButton>();
    Show();
    GEBitmap* normal = b.GetNormalBitmap();
    b.CopyData();
    EXPECT_EQ(DrawnParts(b, normal), Parts{}) << "no entry, no icon and no frame texture";

    b.SetButtonObject(ZVButtonObjectMedia::Get(0));
    EXPECT_EQ(ZVButtonObjectMedia::Get(0)->GetUseCount(), 1);
    b.SetButtonObject(ZVButtonObjectMedia::Get(0));
    EXPECT_EQ(ZVButtonObjectMedia::Get(0)->GetUseCount(), 1) << "the same entry again loads nothing more";
    ASSERT_NE(normal->GetTexture(), nullptr);
    // The frame bitmap has no texture until an entry is set; it then shows the entry's own up
    // texture.
    EXPECT_EQ(normal->GetTexture(), ZVButtonObjectMedia::Get(0)->GetTexture(ZVButtonObjectMedia::kUp));

    b.CopyData();
    EXPECT_EQ(DrawnParts(b, normal), (Parts{"icon", "frame"}));
    b.SetIsDisabled(true);
    b.CopyData();
    // The embargo has to be set after the refresh and just before the draw, as a refresh in
    // between would clear it.
    b.SetShowEmbargo(true);
    EXPECT_EQ(DrawnParts(b, normal), (Parts{"icon", "dither", "embargo", "frame"}));
    b.CopyData();
    EXPECT_FALSE(b.GetShowEmbargo()) << "each refresh clears the embargo for the subclass to decide";

    // Releasing takes the use count from 1 to 0 and resets the disabled flag at once, while the
    // icon is checked after the next refresh.
    b.ReleaseButtonObject();
    EXPECT_EQ(ZVButtonObjectMedia::Get(0)->GetUseCount(), 0);
    EXPECT_FALSE(b.GetIsDisabled());
    b.CopyData();
    EXPECT_FALSE(b.GetShowIcon());
}

TEST_F(PanelFixture, TheQueueCountShowsFromOneAndAPressedIconSitsOneTexelOver)
{
    OpenPanel();
    auto& b = Button<ZVUIFMGButtonObjectButton>();
    Show();
    b.SetButtonObject(ZVButtonObjectMedia::Get(1));
    // A count of 0 hides the text, 1 is the first that shows, and 12 proves that two digits come
    // through.
    for (auto [count, shown, text] : {std::tuple{0u, false, ""}, {1u, true, "1"}, {12u, true, "12"}}) {
        b.SetQueueCount(count);
        b.CopyData();
        EXPECT_EQ(b.GetShowQueueCount(), shown) << count;
        if (shown) {
            EXPECT_EQ(S(b.GetBuildQueueText().GetText()), text);
        }
    }
    // The button starts at (100, 100), so the count sits 3 pixels in and 1 pixel down.
    EXPECT_EQ(b.GetBuildQueueText().GetLocation(), GE2DPoint(103.0f, 101.0f));

    auto firstU = [&]() {
        const auto* d = IconDraw(b);
        // -1 cannot be mistaken for either expected value, so an icon that was not drawn fails the
        // check.
        return d != nullptr ? d->u[0] : -1.0f;
    };
    b.CopyData();
    EXPECT_FLOAT_EQ(firstU(), 0.0f);
    // The press reaches the icon only through the refresh that follows. The texture is 64 texels
    // wide, so a shift of one texel moves the left edge from 0 to 1/64.
    b.ButtonDown();
    b.CopyData();
    EXPECT_FLOAT_EQ(firstU(), 1.0f / 64.0f) << "pressed: the icon from (1, 1) to (65, 65)";
    // The press is ended here without ButtonUp, the call that also closes the pop-up panels.
    b.HotKeyUnpressed(false);
    b.TabbedFrom();
    b.CopyData();
    EXPECT_FLOAT_EQ(firstU(), 0.0f) << "released: back at the next refresh";
}

TEST_F(PanelFixture, TheAutoCastOverlayNeedsItsTexture)
{
    OpenPanel();
    auto& with = Button<ZVUIFMGActionButton>(0);
    auto& without = Button<ZVUIFMGActionButton>(1, GERectangle(200.0f, 100.0f, 263.0f, 163.0f));
    Show();
    // Both buttons are told that auto-cast is on, so only their entries can make a difference:
    // entry 0 has the overlay texture, entry 1 has not.
    ZVGetHUDServices().describeCommand = [](int32_t, uint32_t, ZVHUDCommandView& v) { v.mAutoCastOn = true; };
    with.SetButtonObject(ZVButtonObjectMedia::Get(0));
    without.SetButtonObject(ZVButtonObjectMedia::Get(1));
    // The second pass shows that a repeated refresh keeps the overlay as it was and does not flip
    // it.
    for (int refresh = 0; refresh < 2; ++refresh) {
        with.CopyData();
        without.CopyData();
        EXPECT_EQ(DrawnParts(with, with.GetNormalBitmap()), (Parts{"icon", "autocast", "frame"}));
        EXPECT_EQ(DrawnParts(without, without.GetNormalBitmap()), (Parts{"icon", "frame"}));
    }
}

TEST(ActionButtonLook, FollowsTheRecordKindCommandAndSelection)
{
    using M = ZVHUDCommandMember;
    // A commander of -1 means there is no command unit. The three other charges differ from each
    // other and from the usual 10, so a comparison with the wrong one can change a result.
    auto view = [](std::vector<M> members, int commander, float required = 10.0f) {
        ZVHUDCommandView v;
        v.mHasSelection = true;
        v.mMembers = std::move(members);
        v.mCommandUnit = commander;
        v.mRequiredCharge = required;
        v.mCalamity36Charge = 30.0f;
        v.mCalamity78Charge = 70.0f;
        v.mFullCharge = 50.0f;
        return v;
    };
    // Against a required charge of 10, 20 is enough and 1 is not. The 99 belongs to class 6 and
    // fails for its class alone; the building and the running unit also hold 20, so only their
    // flags decide.
    const M charged{5, 20.0f}, empty{5, 1.0f}, otherClass{6, 99.0f}, building{5, 20.0f, true, false};
    const M running{5, 20.0f, true, true, true};
    ZVHUDCommandView none;
    ZVHUDCommandView attackOne = view({{779, 40.0f}, {12, 0.0f}}, 0);
    attackOne.mAttackGroundClasses = {779, 12};
    // 49 is well above the usual 10 but just short of the full charge of 50. The case comes out
    // disabled only if the full charge is compared, and the other member's 80 does not make up for
    // it.
    ZVHUDCommandView attackAll = view({{797, 49.0f}, {1561, 80.0f}}, 0);
    attackAll.mAttackGroundClasses = {797, 1561};
    ZVHUDCommandView attackMixed = attackOne;
    // These views have no members and no command unit; they differ only in the offerer's mark,
    // which is left at its default, 0 for unfinished or 1 for finished.
    ZVHUDCommandView replantNone = view({}, -1), replantBuilding = view({}, -1), replantDone = view({}, -1);
    replantBuilding.mReplantOffererComplete = 0;
    replantDone.mReplantOffererComplete = 1;
    ZVHUDCommandView flagShip = view({}, -1);
    flagShip.mFlagShipCount = 1;

    struct Case {
        const char* label;
        int32_t kind;
        uint32_t code;
        int32_t technology;
        ZVHUDCommandView view;
        // The look before the decision. Cases that must decide pass the opposite of the expected
        // result, so merely keeping the old look would fail; cases that must keep the look pass
        // true and expect true.
        bool previous;
        bool disabled;
    };
    const Case cases[] = {
        {"record kind 8: always enabled", 8, 41, 1000, view({empty}, 0), true, false},
        {"calamity with a charged member", 0, 41, 1000, view({empty, charged}, 0), true, false},
        {"calamity without enough charge", 0, 41, 1000, view({empty}, 0), false, true},
        {"charge of another class does not count", 0, 20, 1000, view({empty, otherClass}, 0), false, true},
        {"an incomplete unit does not count", 0, 58, 1000, view({building}, 0), false, true},
        {"run: a running unit does not count", 0, 57, 1000, view({running}, 0), false, true},
        {"air strike: a running unit counts", 0, 58, 1000, view({running}, 0), true, false},
        {"no command unit", 0, 41, 1000, view({charged}, -1), false, true},
        {"no selection keeps the look", 0, 41, 1000, none, true, true},
        {"attack ground 1503: one listed class suffices, its own charge", 0, 6, 1503, attackOne, true, false},
        {"attack ground 1000: not all listed, enabled", 0, 6, 1000, attackMixed, true, false},
        {"attack ground 1000: all listed, the full charge of 797", 0, 6, 1000, attackAll, false, true},
        {"attack ground without a selection", 0, 6, 1000, none, true, false},
        {"replant: nobody offers it keeps the look", 0, 19, 1000, replantNone, true, true},
        {"replant: offered by an unfinished farm", 0, 19, 1000, replantBuilding, false, true},
        {"replant: offered by a finished farm", 0, 19, 1000, replantDone, true, false},
        {"flag ship already set", 0, 33, 1000, flagShip, false, true},
        {"any other command", 0, 3, 1000, none, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVUIFMGActionButton::DecideDisabled(c.kind, c.code, c.technology, c.view, c.previous), c.disabled)
            << c.label;
}

TEST_F(PanelFixture, SetCommandTakesTheNodesIconAndEvent)
{
    OpenPanel();
    auto& b = Button<ZVUIFMGActionButton>();
    Show();
    ZVGetHUDServices().describeTechnology = [](int32_t id, ZVHUDTechnologyView& v) {
        // Only node 700 exists, although the other fields are filled in for each ID. That way the
        // later call with 701 tests the exists flag itself.
        v.mExists = id == 700;
        v.mCommandCode = 3;
        v.mButtonIndex = 1;
    };
    // Static, so that the lambda below can reach it without a capture. It outlives the test body
    // and is therefore cleared before use.
    static std::vector<std::pair<uint32_t, int32_t>> made;
    made.clear();
    ZVSetCommandEventMaker([](uint32_t code, int32_t id) -> UIEvent* {
        made.emplace_back(code, id);
        return nullptr;
    });
    b.SetCommand(700, 1);
    EXPECT_EQ(b.GetTechnologyID(), 700);
    EXPECT_EQ(b.GetCommandType(), 3u);
    EXPECT_EQ(b.GetButtonObject(), ZVButtonObjectMedia::Get(1));
    EXPECT_EQ(made, (std::vector<std::pair<uint32_t, int32_t>>{{3, 700}}));
    // Going from 700 to a missing node also lets go of the old entry, which is why its use count
    // is back at 0 below.
    b.SetCommand(701, 1);
    EXPECT_EQ(b.GetButtonObject(), nullptr) << "a missing node shows no icon";
    EXPECT_EQ(ZVButtonObjectMedia::Get(1)->GetUseCount(), 0);
    // The maker was set through a free function and would stay in force after this test, so it is
    // taken out again.
    ZVSetCommandEventMaker(nullptr);
}

TEST_F(PanelFixture, ARightClickTogglesAutoCastOnlyWhenReleasedOverTheButton)
{
    OpenPanel();
    auto& b = Button<ZVUIFMGActionButton>();
    Show();
    ZVGetHUDServices().describeTechnology = [](int32_t, ZVHUDTechnologyView& v) {
        v.mExists = true;
        v.mCommandCode = 41;
        v.mButtonIndex = 0;
    };
    b.SetCommand(1234, 1);
    MoveTo(120.0f, 120.0f);
    Right(true);
    Right(false);
    ASSERT_EQ(record.SentTypes(), std::vector<int>{kzvmtToggleAutoCast});
    // The field called mUnitID carries the technology ID given to SetCommand, here 1234.
    EXPECT_EQ(static_cast<ZVMToggleAutoCast*>(record.sent[0])->mUnitID, 1234u);
    record.Clear();
    // The press is made while the mouse is still over the button; only the release happens
    // elsewhere, so it is the place of the release that decides.
    Right(true);
    MoveTo(300.0f, 300.0f);
    Right(false);
    EXPECT_TRUE(record.sent.empty()) << "released outside: nothing sent";
}

TEST_F(PanelFixture, ReleasingAButtonClosesThePopUpPanels)
{
    OpenPanel();
    auto& b = Button<ZVUIFMGButtonObjectButton>();
    Show();
    struct Case {
        const char* label;
        std::vector<unsigned long> open;
        int invalidated;
    };
    // The last number counts invalidations of the form: none when no group was open, and one in
    // total however many groups close, so three open panels still give 1.
    const Case cases[] = {{"none open: the form is not invalidated", {}, 0},
                          {"the formation panel", {8}, 1},
                          {"all three", {8, 9, 11}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        record.Clear();
        for (unsigned long g : c.open) form->GetEntityGroup(g)->Enable();
        // The backgrounds are shown in every case, even with no group open, so the check below
        // proves that they are hidden regardless of the groups.
        for (unsigned long id : {151ul, 152ul, 168ul}) form->GetBackgroundByID(id)->SetVisibility(true);
        b.ButtonUp();
        EXPECT_EQ(record.invalidated, c.invalidated);
        for (unsigned long g : {8ul, 9ul, 11ul}) EXPECT_FALSE(form->GetEntityGroup(g)->GetIsEnabled()) << g;
        for (unsigned long id : {151ul, 152ul, 168ul}) EXPECT_FALSE(form->GetBackgroundByID(id)->GetIsVisible()) << id;
    }
}

TEST_F(PanelFixture, TheTributeEventClosesItsPanelAndGivesOnlyToARealRecipient)
{
    OpenPanel();
    // Player 0 stands for no recipient: the panel still closes and the form is invalidated, but no
    // message goes out. Player 3 gets the same plus one tribute message.
    for (uint32_t player : {0u, 3u}) {
        SCOPED_TRACE(player);
        record.Clear();
        form->GetEntityGroup(11)->Enable();
        form->GetBackgroundByID(168)->SetVisibility(true);
        auto* event = new ZVUIEMGUnitTributeEvent(player);
        EXPECT_EQ(event->ProcessEvent(form.get(), nullptr), 0);
        // Processing leaves the event alive, so the test drops its own reference afterwards.
        event->Dereference();
        EXPECT_FALSE(form->GetEntityGroup(11)->GetIsEnabled());
        EXPECT_FALSE(form->GetBackgroundByID(168)->GetIsVisible());
        EXPECT_EQ(record.invalidated, 1);
        if (player == 0) {
            EXPECT_TRUE(record.sent.empty());
        } else {
            ASSERT_EQ(record.SentTypes(), std::vector<int>{kzvmtTributeUnit});
            EXPECT_EQ(static_cast<ZVMTributeUnit*>(record.sent[0])->mRecipient, 3u);
        }
    }
}

TEST_F(PanelFixture, AnAttributeRowShowsValuesFromOneAndItsMarker)
{
    OpenPanel();
    auto& row = Make<ZVUIFMGAttribute>(font, form.get(), GERectangle(10.0f, 20.0f, 110.0f, 40.0f), 0, 1,
                                       GEColor(1.0f, 0.0f, 0.0f), 0, 1);
    Add(row);
    Show();
    EXPECT_EQ(row.GetRectangle(), GERectangle(10.0f, 20.0f, 109.0f, 39.0f)) << "width and height exclusive";
    EXPECT_EQ(row.GetValueText().GetLocation(), GE2DPoint(12.0f, 22.0f));
    // Zero and negative values both hide the text; 1 is the lowest value shown.
    for (auto [value, shown, text] : {std::tuple{0, false, ""}, {-3, false, ""}, {1, true, "1"}, {250, true, "250"}}) {
        row.SetDisplayValue(value);
        row.CopyData();
        EXPECT_EQ(row.GetShowValue(), shown) << value;
        if (shown) {
            EXPECT_EQ(S(row.GetValueText().GetText()), text);
        }
    }
    GERectangle marker;
    // The marker starts at the row's top left corner and ends at 38 in all three calls, so only
    // its width varies: 19 at 1024, 15 at 800, and 16 at 1024 with the last argument true.
    EXPECT_EQ(row.GetMarkerRectangle(marker, 1024, false), GERectangle(10.0f, 20.0f, 29.0f, 38.0f));
    EXPECT_EQ(row.GetMarkerRectangle(marker, 800, false), GERectangle(10.0f, 20.0f, 25.0f, 38.0f));
    EXPECT_EQ(row.GetMarkerRectangle(marker, 1024, true), GERectangle(10.0f, 20.0f, 26.0f, 38.0f));
}

// A unit that the improvement hooks hand out.
struct HeldUnit : RTSUnit {
    // The ID 42 is what the sent messages are checked for later. The empty overrides below let the
    // unit exist without a player.
    HeldUnit() { SetID(42); }
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

struct UpgradeFixture : PanelFixture {
    ZVHUDUpgradeView view;
    RTSUnit* unit = nullptr;
    void SetUpHooks()
    {
        unit = new HeldUnit();
        ZVHUDServices& s = ZVGetHUDServices();
        // The view is copied out at each query, so a test changes what the button sees simply by
        // writing to the member.
        s.describeUpgrade = [this](uint32_t, bool, UIForm*, ZVHUDUpgradeView& out) { out = view; };
        s.upgradeTarget = [this](bool, UIForm*) -> RTSUnit* {
            if (!view.mHasTarget) return nullptr;
            // The hook takes a reference for whoever asked, on top of the fixture's own. Without
            // it the asker's release would use up the fixture's reference.
            unit->Reference();
            return unit;
        };
    }
    void TearDown() override
    {
        // Recorded actions hold references to the unit, so they are dropped first and the
        // fixture's own reference last. The null check below covers a test that ended before
        // SetUpHooks.
        record.Clear();
        PanelFixture::TearDown();
        if (unit != nullptr) unit->Dereference();
    }
    ZVUIBUpgrade& UpgradeButton(uint32_t category)
    {
        // At (10, 10) with a size of 40 by 20, the button contains the default click point (20,
        // 15).
        auto& b = Make<ZVUIBUpgrade>(1, GE2DPoint(10.0f, 10.0f), 40, 20, form.get(), 0, 0, 1);
        b.SetCategory(category);
        Add(b);
        return b;
    }
    void Click(float x = 20.0f, float y = 15.0f)
    {
        MoveTo(x, y);
        Left(true);
        Left(false);
    }
    std::vector<std::pair<bool, uint32_t>> Queued() const
    {
        std::vector<std::pair<bool, uint32_t>> out;
        for (ZVAction* a : record.actions) {
            // The cast is unchecked, so this helper is valid only while improvement actions are
            // the only ones recorded. The flag is true for buying and false for giving back.
            auto* u = static_cast<ZVAUpgradeImprovement*>(a);
            out.emplace_back(u->GetAdd(), u->GetImprovementID());
        }
        return out;
    }
};

TEST_F(UpgradeFixture, ALeftClickBuysOrIsRefusedAtMostOncePerInterval)
{
    OpenPanel();
    SetUpHooks();
    hudtest::SetWorldConstants({{75, {5000, 0}}});
    auto& b = UpgradeButton(3);
    Show();
    // More than one interval of 5000 passes first, so that the refusal below is not measured
    // against the start of the clock.
    clock.Advance(10000);

    view = {};
    view.mHasTarget = true;
    view.mCanImprove = true;
    view.mUnavailable = false;
    Click();
    EXPECT_EQ(record.sounds, std::vector<uint32_t>{kzvAcceptedCommandSound});
    // The button's category, 3, travels as the improvement ID of the action.
    ASSERT_EQ(Queued(), (std::vector<std::pair<bool, uint32_t>>{{true, 3}}));
    EXPECT_EQ(static_cast<ZVAUpgradeImprovement*>(record.actions[0])->GetUnit(), unit);
    EXPECT_TRUE(static_cast<ZVAUpgradeImprovement*>(record.actions[0])->GetSend());
    record.Clear();

    view.mCanImprove = false;
    view.mReason = "Not enough gold";
    Click();
    // Only the chat line is limited by the interval. Both clicks play the refusal sound, so two
    // sounds stand against one line of text.
    Click();
    EXPECT_EQ(record.sounds, (std::vector<uint32_t>{kzvRefusedCommandSound, kzvRefusedCommandSound}));
    EXPECT_EQ(record.chat, std::vector<std::string>{"Not enough gold"}) << "once within the interval";
    EXPECT_TRUE(record.actions.empty());
    // One past the interval of 5000, so the next refusal may write its reason again.
    clock.Advance(5001);
    Click();
    EXPECT_EQ(record.chat.size(), 2u) << "again after the interval";
    record.Clear();

    // The view still says that improving is impossible and still holds a reason, so the silence
    // shows that being unavailable is decided before the refusal.
    view.mUnavailable = true;
    Click();
    EXPECT_TRUE(record.sounds.empty()) << "an unavailable category plays nothing";
    EXPECT_TRUE(record.actions.empty());
    EXPECT_NE(b.GetButtonState(), UIButton::kPressed);
}

TEST_F(UpgradeFixture, OnceOnlyCategoriesAndCategorySixteen)
{
    OpenPanel();
    SetUpHooks();
    view.mHasTarget = true;
    view.mCanImprove = true;
    view.mUnavailable = false;
    struct Case {
        uint32_t category;
        float value;
        bool target;
    };
    // Categories 1, 9 and 14 can be bought once: a value of 0 leaves a target, and any of the
    // nonzero values here takes it away. Category 5 keeps its target at 3, and 16 has none even at
    // 0.
    const Case cases[] = {{1, 0.0f, true},  {1, 2.0f, false}, {9, 1.0f, false},
                          {14, 0.0f, true}, {5, 3.0f, true},  {16, 0.0f, false}};
    auto& b = UpgradeButton(0);
    for (const Case& c : cases) {
        b.SetCategory(c.category);
        view.mCategoryValue = c.value;
        // Both arguments may be null when only the yes or no is wanted.
        EXPECT_EQ(b.GetUpgradeTarget(nullptr, nullptr), c.target) << c.category << " " << c.value;
    }
    // The view still says available, so the answer comes from the category itself.
    b.SetCategory(kzvNoImprovementCategory);
    EXPECT_TRUE(b.GetIsUnavailable());
    UIControlsTable::SetUseAdvancedHelp(true);
    // This label is never added to the form, so the test deletes it itself at the end.
    auto* label = new UITextLabel(font, 9, GERectangle(0.0f, 0.0f, 200.0f, 20.0f), form.get(), 0, 5, 0, 0, 0);
    EXPECT_FALSE(b.SetHelpString(label)) << "category 16 shows no class help";
    b.SetCategory(4);
    view.mHelpText = "Armour 3";
    EXPECT_TRUE(b.SetHelpString(label));
    // Besides preparing the last check, this puts the static setting back to off for the tests
    // that follow.
    UIControlsTable::SetUseAdvancedHelp(false);
    EXPECT_FALSE(b.SetHelpString(label)) << "the advanced-help setting off";
    delete label;
}

TEST_F(UpgradeFixture, ARightClickGivesBackOnlyWhenReleasedOverTheButton)
{
    OpenPanel();
    SetUpHooks();
    view.mHasTarget = true;
    view.mCanImprove = true;
    view.mUnavailable = false;
    UpgradeButton(7);
    Show();
    MoveTo(20.0f, 15.0f);
    Right(true);
    Right(false);
    EXPECT_EQ(Queued(), (std::vector<std::pair<bool, uint32_t>>{{false, 7}}));
    record.Clear();
    Right(true);
    MoveTo(200.0f, 200.0f);
    Right(false);
    EXPECT_TRUE(record.actions.empty());

    // Nothing selected, or a category the target does not have: no give-back.
    for (bool hasTarget : {false, true}) {
        view.mHasTarget = hasTarget;
        // Set in both passes, while improving stays allowed from above, so it is not a refusal
        // that stops the give-back.
        view.mUnavailable = true;
        // The previous release left the mouse outside at (200, 200); without this move the presses
        // would miss the button and the check would prove nothing.
        MoveTo(20.0f, 15.0f);
        Right(true);
        Right(false);
        EXPECT_TRUE(record.actions.empty()) << hasTarget;
    }
}

TEST_F(UpgradeFixture, TheActionSendsInClassModeOnly)
{
    OpenPanel();
    SetUpHooks();
    // The third value is the expected message type, with -1 for none: a send flag of 0 executes
    // successfully but sends nothing.
    for (auto [add, send, type] : {std::tuple{1, 1, int(kzvmtImproveUnit)}, {0, 1, int(kzvmtRemoveImprovement)},
                                   {1, 0, -1}}) {
        record.Clear();
        // The constructor puts the action in the queue, so the test does not own it and never
        // deletes it. Clearing the record at the start of the next pass, or in TearDown, drops it
        // with its hold on the unit.
        auto* action = new ZVAUpgradeImprovement(unit, 6, uint8_t(add), uint8_t(send));
        ASSERT_EQ(record.actions.size(), 1u) << "queued by its constructor";
        EXPECT_EQ(unit->GetReferenceCount(), 2u) << "the test's and the queued action's";
        EXPECT_EQ(action->Execute(), 0);
        if (type < 0) {
            EXPECT_TRUE(record.sent.empty());
        } else {
            ASSERT_EQ(record.SentTypes(), std::vector<int>{type});
            const uint32_t id = type == kzvmtImproveUnit ? static_cast<ZVMImproveUnit*>(record.sent[0])->mUnitID
                                                         : static_cast<ZVMRemoveImprovement*>(record.sent[0])->mUnitID;
            EXPECT_EQ(id, 42u);
        }
    }
}

// A queued improvement whose unit the world removed meanwhile holds its
// last reference; dropping the action hands the unit back as its kind does
// (a pooled unit to its pool, not to delete).
TEST_F(UpgradeFixture, AnActionWhoseUnitLeftTheWorldHandsItBackAsItsKindDecides)
{
    struct PooledUnit : HeldUnit {
        bool handedBack = false;
        // Only notes the call. The unit is a local variable, so it must not be deleted when its
        // last reference goes.
        void OnLastReference() override { handedBack = true; }
    };
    OpenPanel();
    SetUpHooks();
    PooledUnit pooled;
    // The result is not kept because the action queues itself. It raises the unit's count from 1
    // to 2, the owner's release brings it back to 1, and clearing the record takes it to 0.
    new ZVAUpgradeImprovement(&pooled, 6, 1, 1);
    ASSERT_EQ(record.actions.size(), 1u);
    // The owner's removal drops the reference the unit was born with.
    pooled.ReleaseReference();
    EXPECT_FALSE(pooled.handedBack) << "the action still holds it";
    record.Clear();
    EXPECT_TRUE(pooled.handedBack);
}

} // namespace
