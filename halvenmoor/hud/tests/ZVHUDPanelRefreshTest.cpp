// The HUD panels' texts and choices: the whole-number formats against the C
// library's, population with halving and housing, the timer, effect lines,
// score rows, the order markers' merging, and texts rewritten only when
// they change.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDPanelRefresh.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"

namespace {

TEST(HUDFormats, WholeNumberFormatsMatchTheCLibrary)
{
    struct Case {
        const char* format;
        int a, b;
    };
    // Both values are passed for every format. snprintf ignores arguments its format does not use,
    // so formats with one conversion or none can share the table. "%d:%.2d" with 1 and 5 gives
    // "1:05", and "%5d|%-4d|" pads on the left, then on the right.
    const Case cases[] = {{"%d", 42, 0},           {"%d/%d", 7, 15},         {"%d:%.2d", 1, 5},
                          {"%5d|%-4d|", -3, 12},   {"%03d", 7, 0},           {"100%% %d", 9, 0},
                          {"/bk%d", 3, 0},         {"%d///r255/g128/b255/fb%d", 12, 20},
                          {"%+d %i", 5, -6},       {"no conversion", 1, 2}};
    for (const Case& c : cases) {
        char expected[128];
        std::snprintf(expected, sizeof expected, c.format, c.a, c.b);
        EXPECT_EQ(ZVFormatIntegers(c.format, {c.a, c.b}), expected) << c.format;
    }
    // These two are compared with fixed texts because the C library leaves them undefined: an int
    // given to %s, and a conversion without an argument. The skipped %s uses up no value, so the 5
    // still reaches %d.
    EXPECT_EQ(ZVFormatIntegers("%s has %d", {5}), "%s has 5") << "a text conversion is not ours to fill";
    EXPECT_EQ(ZVFormatIntegers("%d and %d", {5}), "5 and 0") << "a missing value counts as 0";
    EXPECT_EQ(std::string(static_cast<const char*>(ZVFormatTexts("%s : %s", {"Timer", "1:30"}))), "Timer : 1:30");
}

TEST(HUDFormats, PopulationHalvesAndShowsHousing)
{
    struct Case {
        int32_t count, limit, maximum;
        bool halve, housing;
        const char* text;
    };
    // Halving rounds the count down and the limit up: 7/15 becomes 3/8. The housing form appears
    // when the limit is below the maximum, and both are compared after halving. 9 and 10 both
    // become 5, so that row stays plain, while 7 and 11 become 4 and 6 and the row shows the
    // housing form.
    const Case cases[] = {
        {7, 15, 15, true, false, "3/8"},
        {7, 15, 15, false, false, "7/15"},
        {7, 10, 15, false, true, "7///r255/g128/b255/fb10"},
        {7, 15, 15, false, true, "7/15"},
        {7, 9, 10, true, true, "3/5"},
        {8, 7, 11, true, true, "4///r255/g128/b255/fb4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVPopulationText(c.count, c.limit, c.maximum, c.halve, c.housing), c.text)
            << c.count << "/" << c.limit << "/" << c.maximum;
}

TEST(HUDFormats, TimerAndEffectLines)
{
    // Milliseconds become whole seconds, cut and not rounded. With true, a second value beyond the
    // first gives 0 and not a negative time. With false the second value counts by itself: 45999
    // gives 45, where the difference to 90000 would give 44.
    EXPECT_EQ(ZVTimerSeconds(90000, 0, true), 90);
    EXPECT_EQ(ZVTimerSeconds(90000, 95000, true), 0) << "past its limit";
    EXPECT_EQ(ZVTimerSeconds(90000, 45999, false), 45);
    // From one minute on, the first format gets minutes and seconds: 605 is 10 and 5. Below a
    // minute the second format gets the seconds alone, as the row with 59 shows.
    EXPECT_EQ(ZVTimerText(90, "%d:%.2d", "%d"), "1:30");
    EXPECT_EQ(ZVTimerText(605, "%d:%.2d", "%d"), "10:05");
    EXPECT_EQ(ZVTimerText(59, "%d:%.2d", "0:%.2d"), "0:59");

    const float colour[3] = {1.0f, 0.5f, 0.0f};
    char expected[64];
    // Colour parts are scaled by 255 and cut: 0.5 gives 127.5 and so 127. The time is cut the same
    // way, 12999 to 12.
    std::snprintf(expected, sizeof expected, "/r%d/g%d/b%d# %s: %d/fd", 255, 127, 0, "Plague", 12);
    EXPECT_EQ(ZVEffectLine(colour, "Plague", 12999), expected);
}

TEST(HUDFormats, ScoreRowsOrderUnsignedAndTheTimerTakesRowNine)
{
    std::vector<ZVScoreRow> rows;
    // Player i starts with 100 - i, so the smallest values belong to the last players and sorting
    // has to turn the list round.
    for (int32_t i = 0; i < 12; ++i) rows.push_back({i, 0, uint32_t(100 - i)});
    rows[3].mValue = 0xFFFFFFFFu; // the largest as unsigned
    rows[5].mValue = rows[6].mValue; // a tie keeps its order
    // Rows are ordered from the smallest value up and cut to ten. Players 0 (100) and 3 (the
    // largest) are the two that drop out. Compared as signed, player 3 would hold -1 and come
    // first. Players 5 and 6 both have 94 and keep their order.
    const auto ordered = ZVOrderScoreRows(rows);
    ASSERT_EQ(ordered.size(), 10u);
    std::vector<int32_t> players;
    for (const auto& r : ordered) players.push_back(r.mPlayer);
    EXPECT_EQ(players, (std::vector<int32_t>{11, 10, 9, 8, 7, 5, 6, 4, 2, 1}));
    // The timer goes right after the last score row, but never beyond row 9, so with ten rows it
    // takes the place of the last one.
    EXPECT_EQ(ZVTimerRow(10), 9u);
    EXPECT_EQ(ZVTimerRow(3), 3u);
}

TEST(HUDMarkers, PointsSixTilesApartMergeAndAtMostEightAreKept)
{
    using G = ZVMarkerGoal;
    // The defaults describe a goal that gets a marker, so each case names just what matters to it.
    auto at = [](float x, float y, int32_t depth = 1, int32_t type = 0, bool flagged = false) {
        G g;
        g.mPoint = GE2DPoint(x, y);
        g.mDepth = depth;
        g.mType = type;
        g.mFlaggedMove = flagged;
        return g;
    };
    auto xs = [](const std::vector<GE2DPoint>& points) {
        std::vector<float> out;
        for (const auto& p : points) out.push_back(p.GetX());
        return out;
    };
    // The merge distance includes 6 itself, and the point met first is the one kept.
    EXPECT_EQ(xs(ZVPickMarkerPoints({{at(0, 0)}, {at(6, 0)}})), std::vector<float>{0.0f}) << "exactly 6: one";
    EXPECT_EQ(xs(ZVPickMarkerPoints({{at(0, 0)}, {at(6.01f, 0)}})), (std::vector<float>{0.0f, 6.01f}));
    // The three points are 20 apart, so none is lost to merging. Type 10 is left out for its type
    // and the second for its flag, and the third, of the same type without the flag, remains.
    EXPECT_EQ(xs(ZVPickMarkerPoints({{at(0, 0, 1, 10), at(20, 0, 1, 1, true), at(40, 0, 1, 1, false)}})),
              std::vector<float>{40.0f})
        << "no explore goals and no flagged moves";
    // Depth by depth across the units: both units' first goals before any second one.
    EXPECT_EQ(xs(ZVPickMarkerPoints({{at(0, 0, 1), at(100, 0, 2)}, {at(50, 0, 1)}})),
              (std::vector<float>{0.0f, 50.0f, 100.0f}));
    // Points 10 apart do not merge, so the limit alone brings the twelve down to eight.
    std::vector<std::vector<G>> many;
    for (int i = 0; i < 12; ++i) many.push_back({at(float(i) * 10.0f, 0)});
    EXPECT_EQ(ZVPickMarkerPoints(many).size(), 8u);
}

// The fixture owns the controls, while the form is given plain pointers to them. Display and fonts
// are declared first and so outlive the manager, form and controls.
struct PanelsFixture : ::testing::Test {
    uitest::Display display;
    uitest::Fonts fonts;
    std::unique_ptr<UIManager> manager;
    std::unique_ptr<UIForm> form;
    std::vector<std::unique_ptr<UIControl>> controls;
    UIFont* font = nullptr;

    void SetUp() override
    {
        manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
        form = std::make_unique<UIForm>(210, 1, manager.get(), 11, false);
        font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
        font->Dereference();
        // Buttons 6 to 10 take the five shown resources in order, so mResources[2] appears on
        // button 8.
        for (unsigned long i = 6; i <= 10; ++i)
            Add(new UIButton(i, nullptr, nullptr, nullptr, GERectangle(0.0f, 0.0f, 40.0f, 12.0f), form.get(), i, 0, 0,
                             0, false));
        for (unsigned long i : {24ul, 108ul})
            Add(new UITextLabel(font, i, GERectangle(0.0f, 0.0f, 80.0f, 12.0f), form.get(), 0, i, 0, 0, 0));
        Add(new UIButton(206, nullptr, nullptr, nullptr, GERectangle(0.0f, 0.0f, 40.0f, 12.0f), form.get(), 206, 0, 0,
                         0, false));
    }
    // Takes over a control made with new. It is owned before the form learns of it.
    void Add(UIControl* c)
    {
        controls.emplace_back(c);
        form->AddControl(c, 0);
    }
    void TearDown() override
    {
        // The order matters: each control leaves the form before it is deleted, so the form never
        // holds a pointer to a dead control, and the form goes before the manager it was built
        // with.
        for (auto& c : controls) form->RemoveControl(c.get(), 0);
        controls.clear();
        form.reset();
        manager.reset();
    }
};

TEST_F(PanelsFixture, AnUnchangedFrameWritesNoText)
{
    ZVHUDPanels panels;
    ZVHUDPanelState state;
    for (int i = 0; i < 5; ++i) state.mResources[i] = 100 * (i + 1);
    state.mPopulation = 7;
    state.mPopulationLimit = 15;
    state.mPopulationMaximum = 15;
    state.mHalvePopulation = true;
    state.mIdleCitizens = 2;
    state.mShowGameClock = true;
    state.mGameClock = "1:30";
    panels.Refresh(form.get(), state);
    EXPECT_EQ(panels.GetWrites(), 8u) << "five resources, population, clock, idle citizens";
    UWideString population;
    static_cast<UITextLabel*>(form->GetControl(24))->GetText(population, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(population)), "3/8");

    // The counter adds up over frames, so it is cleared to measure the second refresh by itself.
    panels.ClearWrites();
    panels.Refresh(form.get(), state);
    EXPECT_EQ(panels.GetWrites(), 0u);

    // Two values change but one text is written: with 0 idle citizens button 206 is hidden and its
    // text left alone.
    state.mResources[2] = 301;
    state.mIdleCitizens = 0;
    panels.Refresh(form.get(), state);
    EXPECT_EQ(panels.GetWrites(), 1u) << "only the changed resource";
    EXPECT_EQ(form->GetControl(206)->GetDisplayMode(), 0u) << "no idle citizens: hidden";
}

// A player's state as the panels take it: resources 2 to 6 (0, 1 and the
// seventh are not shown), the halving rule, idle citizens never below 0 and
// the steps toward the next epoch.
TEST_F(PanelsFixture, APlayersStateReachesTheControls)
{
    ZVPlayer player(UWideString("Ada"), 1);
    // Each resource gets its own value, 1, 11, 21 up to 61, so a list taken from the wrong start
    // would show at once.
    for (int32_t r = 0; r < 7; ++r) player.SetResource(r, 10 * r + 1);
    player.mPopulation = 9;
    player.mIdleCitizenCount = -2;
    ZVHUDPanelState state = ZVGatherPanelState(player);
    EXPECT_EQ(std::vector<int32_t>(state.mResources, state.mResources + 5), (std::vector<int32_t>{21, 31, 41, 51, 61}));
    EXPECT_EQ(state.mPopulation, 9);
    // Compared with the player's own answer, so the test does not depend on what the limit is by
    // default.
    EXPECT_EQ(state.mPopulationLimit, player.GetPopulationLimit(false));
    EXPECT_FALSE(state.mHalvePopulation);
    EXPECT_EQ(state.mIdleCitizens, 0);
    EXPECT_EQ(state.mEpochProgress, 0.0f) << "no tech tree";

    // Ability flag 52 is what turns the halving rule on; before this line the state reported it as
    // off.
    player.mAbilityFlags.Set(52);
    player.mIdleCitizenCount = 4;
    player.mTechTree = std::make_unique<ZVTechTree>();
    const struct {
        int32_t epoch, mask;
        float progress;
    } cases[] = {{5, 0, 0.0f}, {5, 0b10110, 0.6f}, {5, 31 | 64, 1.0f}, {kzvttidEpochAll - 1, 31, 0.0f}};
    for (const auto& c : cases) {
        player.mTechTree->mCurrentEpoch = c.epoch;
        // The mask belongs to the epoch after the current one. The guard keeps the last case from
        // writing past the final epoch.
        if (c.epoch + 1 < kzvttidEpochAll) player.mTechTree->mEpochs[c.epoch + 1].mAdvanceMask = c.mask;
        EXPECT_FLOAT_EQ(ZVGatherPanelState(player).mEpochProgress, c.progress) << c.epoch << " " << c.mask;
    }
    state = ZVGatherPanelState(player);
    EXPECT_TRUE(state.mHalvePopulation);
    ZVHUDPanels panels;
    player.mTechTree->mEpochs[6].mAdvanceMask = 0b111;
    player.mTechTree->mCurrentEpoch = 5;
    panels.Refresh(form.get(), ZVGatherPanelState(player));
    auto shown = [&](unsigned long id) {
        UWideString text;
        // A button may have no text object. The helper then returns an empty string, and the
        // comparison fails instead of the test crashing.
        if (const UITextObject* object = static_cast<UIButton*>(form->GetControl(id))->GetTextObject())
            object->GetText(text, 0);
        return std::string(static_cast<const char*>(text));
    };
    EXPECT_EQ(shown(8), "41");
    EXPECT_EQ(shown(206), "/bk4");
    EXPECT_EQ(form->GetControl(206)->GetDisplayMode(), 1u);
}

TEST_F(PanelsFixture, ANumberNotYetShownIsAlwaysWritten)
{
    ZVHUDPanels panels;
    // SetNumber returns whether it wrote. A comparison by number alone would take the blank button
    // for one that already shows -1 and leave it blank.
    EXPECT_TRUE(panels.SetNumber(form->GetControl(6), -1)) << "an empty text counts as -1 and is still replaced";
    EXPECT_FALSE(panels.SetNumber(form->GetControl(6), -1));
    EXPECT_TRUE(panels.SetNumber(form->GetControl(6), 0));
}

// The castable list on buttons 318 to 347: entries in order, a count above
// 0 shown as count + 1, the rest hidden; one technology's refresh touches
// only its own button, and none past the thirtieth entry.
TEST_F(PanelsFixture, CastableButtonsFollowTheList)
{
    // The castable ids go up to 347, so the test builds a form of its own. The local pointer named
    // form hides the fixture's member, which TearDown still cleans up.
    UIForm castForm(360, 1, manager.get(), 12, false);
    UIForm* form = &castForm;
    std::vector<std::unique_ptr<ZVUIFMGActionButton>> buttons;
    for (unsigned long i = 0; i < kzvCastableButtons; ++i) {
        buttons.push_back(std::make_unique<ZVUIFMGActionButton>(
            kzvFirstCastableButton + i, GERectangle(0.0f, 0.0f, 40.0f, 40.0f), form, kzvFirstCastableButton + i,
            nullptr));
        form->AddControl(buttons.back().get(), 0);
    }
    auto button = [&buttons](size_t i) { return buttons[i].get(); };
    std::vector<ZVCastableEntry> list = {{900, 0}, {901, 2}, {902, 1}};
    ZVHUDPanels::RefreshCastableButtons(form, list);
    struct Shown {
        int32_t technology;
        uint32_t count;
    };
    // A count of 0 stays 0, while 2 becomes 3 and 1 becomes 2.
    const Shown shown[] = {{900, 0}, {901, 3}, {902, 2}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(button(i)->GetDisplayMode(), 1u) << i;
        EXPECT_EQ(button(i)->GetTechnologyID(), shown[i].technology) << i;
        EXPECT_EQ(button(i)->GetQueueCount(), shown[i].count) << i;
    }
    EXPECT_EQ(button(3)->GetDisplayMode(), 0u);
    EXPECT_EQ(button(29)->GetDisplayMode(), 0u);

    // Two entries change but one technology is refreshed. Button 2 must keep its 2; a refresh of
    // the whole list would have made it 5 + 1 = 6.
    list[1].mCount = 0;
    list[2].mCount = 5;
    ZVHUDPanels::RefreshCastableButton(form, list, 901);
    EXPECT_EQ(button(1)->GetQueueCount(), 0u);
    EXPECT_EQ(button(2)->GetQueueCount(), 2u) << "another technology's button stays";
    // One entry more than there are buttons. Technology 999 sits at index 30, where the matching
    // id would be 348, so both the full and the single refresh have to stop before it.
    std::vector<ZVCastableEntry> long_(31, ZVCastableEntry{950, 0});
    long_[30] = {999, 4};
    ZVHUDPanels::RefreshCastableButtons(form, long_);
    ZVHUDPanels::RefreshCastableButton(form, long_, 999);
    for (size_t i = 0; i < kzvCastableButtons; ++i) EXPECT_NE(button(i)->GetTechnologyID(), 999) << i;
    // The buttons are declared after castForm and so are destroyed before it. They are taken off
    // the form first, so that it is not left with pointers to them.
    for (auto& b : buttons) form->RemoveControl(b.get(), 0);
}

} // namespace
