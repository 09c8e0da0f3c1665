// The research button on the toolkit's recording display, driven by SDL
// input through the engine's mouse and keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "ZVHUDTestSupport.h"

namespace {

// The service callbacks installed by Open capture this and copy technology, node or selection each
// time they are called. A test can therefore change these members after Open, and the button sees
// the new values the next time it asks.
struct ResearchFixture : uitest::ControlFixture {
    hudtest::Recorder record;
    uitest::Fonts fonts;
    ZVHUDTechnologyView technology;
    ZVHUDProductionNode node;
    ZVHUDSelection selection;

    // This hides the base Open, so the base version has to be called by its qualified name; a
    // plain Open() here would call itself without end. The services are filled in before the
    // button is made and given its technology.
    ZVUIFMGResearchButton& Open()
    {
        ControlFixture::Open();
        technology.mExists = true;
        ZVHUDServices& s = ZVGetHUDServices();
        s.describeTechnology = [this](int32_t, ZVHUDTechnologyView& out) { out = technology; };
        s.describeProductionNode = [this](int32_t, ZVHUDProductionNode& out) { out = node; };
        s.describeSelection = [this](int32_t, ZVHUDSelection& out) { out = selection; };
        auto& b = Make<ZVUIFMGResearchButton>(3, GERectangle(100, 100, 163, 163), form.get(), 0, nullptr);
        Add(b);
        Show();
        // 400 and 77 are the values the tests look for later: 400 comes back as a message's
        // mItemID, 77 as its mUnitID and from GetOwnerId.
        b.SetTechnology(400, 20, 77, true);
        return b;
    }
    // The press is at (120, 120), inside the button's 100 to 163 square, whatever the arguments
    // are. Only the release point varies, so (300, 300) means pressed inside and released outside.
    void RightClickAt(float x, float y)
    {
        MoveTo(120, 120);
        Right(true);
        MoveTo(x, y);
        Right(false);
    }
};

TEST_F(ResearchFixture, ARightClickCancelsOrSwitchesAutoCastOnlyOverTheButton)
{
    auto& b = Open();
    RightClickAt(300, 300);
    EXPECT_TRUE(record.sent.empty()) << "released outside";

    // With record kind 5 the same click sends the auto-cast toggle, where kind 2 below sends a
    // removal.
    technology.mRecordKind = 5; // an ability
    RightClickAt(120, 120);
    EXPECT_EQ(record.SentTypes(), std::vector<int>{kzvmtToggleAutoCast});
    record.Clear();

    struct Case {
        bool building;
        int32_t classKind;
        bool shift;
        uint8_t five;
    };
    // mFiveTimes is 1 only with Shift held and a fitting class: kind 4 when it is not a building,
    // or kind 21 when it is. Shift with a building of kind 4, or with a non-building of kind 25,
    // still removes one, and so does kind 4 without Shift.
    const Case cases[] = {{false, 4, true, 1}, {false, 4, false, 0}, {true, 4, true, 0},
                          {true, 21, true, 1}, {false, 25, true, 0}};
    technology.mRecordKind = 2;
    for (const Case& c : cases) {
        // Messages and sounds are compared with whole one-element lists, so whatever the previous
        // case recorded has to go first.
        record.Clear();
        node.mProducedClass = 20;
        node.mClassLoaded = true;
        node.mClassIsBuilding = c.building;
        node.mClassKind = c.classKind;
        if (c.shift) Key(SDL_SCANCODE_LSHIFT, true);
        RightClickAt(120, 120);
        // Shift is released before the assertions because a failing ASSERT leaves the test at once
        // and would skip the release.
        if (c.shift) Key(SDL_SCANCODE_LSHIFT, false);
        ASSERT_EQ(record.SentTypes(), std::vector<int>{kzvmtRemoveTechnology});
        const auto* m = static_cast<ZVMRemoveTechnology*>(record.sent[0]);
        EXPECT_EQ(m->mUnitID, 77u);
        EXPECT_EQ(m->mItemID, 400u);
        EXPECT_EQ(m->mFiveTimes, c.five) << c.building << " " << c.classKind << " " << c.shift;
        EXPECT_EQ(record.sounds, std::vector<uint32_t>{kzvAcceptedCommandSound});
    }
    EXPECT_EQ(b.GetOwnerId(), 77u);
}

TEST_F(ResearchFixture, AnAbilityNeedsASelectedCasterWithItsCharge)
{
    auto& b = Open();
    technology.mRecordKind = 5;
    // The cost is 30. A charge of 10 fails and a charge of exactly 30 passes, so the comparison
    // includes equality.
    selection.mCalamityCost = 30;
    b.CopyData();
    EXPECT_TRUE(b.GetIsDisabled()) << "nobody selected";
    ZVHUDSelectedUnit weak;
    weak.mCanCast = true;
    weak.mCharge = 10;
    selection.mUnits = {weak};
    b.CopyData();
    EXPECT_TRUE(b.GetIsDisabled()) << "not enough charge";
    ZVHUDSelectedUnit strong = weak;
    strong.mCharge = 30;
    // One unit with enough charge is sufficient; the weak one beside it does not disable the
    // button.
    selection.mUnits = {weak, strong};
    // The disabled state is worked out in CopyData, so a changed selection counts only after this
    // call.
    b.CopyData();
    EXPECT_FALSE(b.GetIsDisabled());
}

// The second marker needs the record's first flag, player effects in force
// and a class that is not a citizen; display switches never show it.
TEST_F(ResearchFixture, TheSecondMarkerFollowsTheFlagTheEffectsAndTheClass)
{
    auto& b = Open();
    int32_t kind = 4;
    ZVGetHUDServices().unitClassKind = [&kind](uint32_t) { return kind; };
    struct Case {
        bool flag, effects;
        int32_t classKind;
        bool shown;
    };
    // Rows two and three each switch off one condition of the first row. Class kinds 6 and 22 hide
    // the marker though both flags are set, while -1 leaves it showing.
    const Case cases[] = {{true, true, 4, true},   {false, true, 4, false}, {true, false, 4, false},
                          {true, true, 6, false},  {true, true, 22, false}, {true, true, -1, true}};
    for (const Case& c : cases) {
        technology.mFirstFlag = c.flag;
        technology.mPlayerEffectsActive = c.effects;
        kind = c.classKind;
        b.CopyData();
        EXPECT_EQ(b.GetShowEmbargo(), c.shown) << c.flag << " " << c.effects << " " << c.classKind;
    }
    // The last row left both flags true, so with kind 4 the marker would show; the display switch
    // alone accounts for it being hidden.
    kind = 4;
    b.SetResearchDisplay(400, 77, 1, true);
    b.CopyData();
    EXPECT_FALSE(b.GetShowEmbargo()) << "a display switch";
}

TEST_F(ResearchFixture, NoHelpTextIdMeansNoTooltip)
{
    auto& b = Open();
    UITextLabel label(nullptr, 9, GERectangle(0, 0, 200, 40), form.get(), 2, 0, 0, 0, 0);
    technology.mHelpTextIds[0] = 0;
    EXPECT_FALSE(b.SetHelpString(&label));
    technology.mExists = false;
    // The help id is valid this time, so the refusal comes from the record not existing.
    technology.mHelpTextIds[0] = 5;
    EXPECT_FALSE(b.SetHelpString(&label));
    // Passing false selects mode 2, and true selects mode 1 in the next test. The text is found
    // although the technology still does not exist.
    b.SetResearchDisplay(400, 12, 3, false);
    EXPECT_EQ(b.GetMode(), 2);
    EXPECT_TRUE(b.SetHelpString(&label)) << "the switch's own text";
}

TEST_F(ResearchFixture, TheResearchDisplaySwitchKeepsItsValueAndSwapsTheSelection)
{
    auto& b = Open();
    int32_t shown = -1;
    // The setter is global and refers to locals of this test, so it is cleared on the last line.
    // Starting from -1, a result of 3 shows that it was called, with on true and the value kept.
    ZVResearchDisplaySetter() = [&](bool on, int32_t value) { shown = on ? value : 0; };
    b.SetResearchDisplay(400, 12, 3, true);
    EXPECT_EQ(b.GetMode(), 1);
    ASSERT_NE(b.GetTriggerEvent(1008), nullptr);
    b.GetTriggerEvent(1008)->ProcessEvent(form.get(), &b);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(record.SentTypes(), std::vector<int>{kzvmtSwapSelectedUnits});
    EXPECT_EQ(record.sounds, std::vector<uint32_t>{kzvAcceptedCommandSound});
    ZVResearchDisplaySetter() = nullptr;
}

} // namespace
