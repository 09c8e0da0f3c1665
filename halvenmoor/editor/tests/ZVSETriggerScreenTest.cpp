// The trigger page: its tabs and shared component list, the trigger tab's
// references and settings, the jumps to a referenced component, and records
// the controls cannot show.

#include <cmath>
#include <string>
#include <vector>

#include "TriggerScreenFixture.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSEUIMiniMap.h"

namespace {

using ScreenTest = TriggerScreenFixture;

// Checked in two stages: first the page as built, before it is opened, with each tab's entity
// group still off, then the same page after OpenPage, where the page's own group is on but the
// entry controls stay down for want of a trigger.
TEST_F(ScreenTest, IsTheFifthPageWithSixTabsAndTheTriggerTabFirst)
{
    EXPECT_EQ(editor->GetPage(kzvTSPage), screen);
    for (uint32_t k = 0; k < kzvTSKindCount; ++k) {
        ASSERT_NE(screen->GetTabButton(k), nullptr);
        EXPECT_EQ(screen->GetTabButton(k)->GetId(), kzvTSFirstTabButton + k);
        EXPECT_EQ(screen->GetTabButton(k)->GetIsChecked(), k == 0) << k;
        ASSERT_NE(screen->GetTab(k), nullptr);
        EXPECT_EQ(screen->GetTab(k)->GetKind(), k);
        // A tab's group is off until the page opens, even that of tab 0, whose button is already
        // checked. A group left on here would put its controls up over whichever page is showing.
        EXPECT_FALSE(editor->GetEntityGroup(kzvTSKindTable[k].mGroup)->GetIsEnabled()) << k;
    }
    EXPECT_EQ(screen->GetCurrentTabIndex(), 0u);
    EXPECT_EQ(screen->GetCurrentTabGroup(), 9u);
    EXPECT_EQ(screen->GetNameEditBox()->GetDisplayMode(), 0u);
    OpenPage();
    EXPECT_EQ(editor->GetCurrentPage(), screen);
    EXPECT_TRUE(editor->GetEntityGroup(kzvTSPageGroup)->GetIsEnabled());
    // No trigger yet: the name box and Delete stay hidden.
    EXPECT_FALSE(screen->GetTab(0)->mHasEntry);
    EXPECT_EQ(screen->GetNameEditBox()->GetDisplayMode(), 0u);
    EXPECT_EQ(screen->GetControl(kzvTSDeleteButton)->GetDisplayMode(), 0u);
}

// The same list steps on every tab that lists records of its own.
TEST_F(ScreenTest, ListStepsReachOnlyUserEntriesOnEveryTab)
{
    OpenPage();
    struct Case {
        uint32_t kind;
        size_t (*count)(const ZVScenarioManager&);
        const UWideString& (*name)(const ZVScenarioManager&, uint32_t);
    };
    // Each row gives the record count and the name by index as captureless lambdas, which convert
    // to plain function pointers, so one loop body can serve four record types that share no
    // common list here.
    const Case cases[] = {
        {kzvTSTrigger, [](const ZVScenarioManager& m) { return m.mTriggers.size(); },
         [](const ZVScenarioManager& m, uint32_t i) -> const UWideString& { return m.mTriggers[i]->mName; }},
        {kzvTSCondition, [](const ZVScenarioManager& m) { return m.mConditions.size(); },
         [](const ZVScenarioManager& m, uint32_t i) -> const UWideString& { return m.mConditions[i]->mName; }},
        {kzvTSEffect, [](const ZVScenarioManager& m) { return m.mEffects.size(); },
         [](const ZVScenarioManager& m, uint32_t i) -> const UWideString& { return m.mEffects[i]->mName; }},
        {kzvTSObject, [](const ZVScenarioManager& m) { return m.mObjects.size(); },
         [](const ZVScenarioManager& m, uint32_t i) -> const UWideString& { return m.mObjects[i]->mName; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const uint32_t offset = kzvTSKindTable[c.kind].mOffset;
        screen->ShowTab(kzvTSFirstTabButton + c.kind, true);
        ZVSETSBaseObject* tab = screen->GetCurrentTab();
        ASSERT_EQ(tab->GetKind(), c.kind);
        EXPECT_FALSE(tab->mHasEntry);
        // Taken before anything is created, so the later counts are relative to it and hold for
        // the kinds that start with built-in records as well as for those that start empty.
        const size_t builtIn = c.count(*scenario);
        // Priority and delete without an entry change nothing.
        screen->DeleteEntry();
        // Called directly, since the buttons are hidden without an entry. A step that ignored
        // mHasEntry would work on a built-in record here, which the unchanged count would show for
        // a deletion.
        screen->IncreasePriority();
        EXPECT_EQ(c.count(*scenario), builtIn);

        for (const char* name : {"alpha", "beta", "gamma"}) {
            // The new record becomes the selected one, so the name typed next belongs to it. The
            // second Fire, on the name box, is what carries the typed text into the list.
            Fire(kzvTSNewButton, 1008);
            screen->GetNameEditBox()->SetText(UWideString(name));
            Fire(screen->GetNameEditBox(), 1009);
        }
        ASSERT_EQ(c.count(*scenario), builtIn + 3);
        EXPECT_EQ(ListLines(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
        EXPECT_EQ(tab->mSelection, 2u);
        EXPECT_STREQ(static_cast<const char*>(c.name(*scenario, offset + 2)), "gamma");
        // Down on the last line does nothing; up moves it one place.
        Fire(kzvTSDecPriorityButton, 1007);
        EXPECT_EQ(ListLines(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
        Fire(kzvTSIncPriorityButton, 1007);
        EXPECT_EQ(ListLines(), (std::vector<std::string>{"alpha", "gamma", "beta"}));
        EXPECT_EQ(tab->mSelection, 1u);
        SelectListLine(0);
        Fire(kzvTSIncPriorityButton, 1007);
        EXPECT_EQ(ListLines(), (std::vector<std::string>{"alpha", "gamma", "beta"}));
        // Deleting the last line selects the new last one.
        SelectListLine(2);
        Fire(kzvTSDeleteButton, 1008);
        EXPECT_EQ(ListLines(), (std::vector<std::string>{"alpha", "gamma"}));
        EXPECT_EQ(tab->mSelection, 1u);
        EXPECT_TRUE(tab->mHasEntry);
        // Sorting keeps the built-in entries in front and selects line 0.
        screen->SortEntries();
        EXPECT_EQ(tab->mSelection, 0u);
        EXPECT_EQ(c.count(*scenario), builtIn + 2);
        // Sorting must begin at the offset. If it took in the whole array, alpha could land among
        // the built-in records, which are referred to by index.
        for (uint32_t i = 0; i < offset; ++i) EXPECT_STRNE(static_cast<const char*>(c.name(*scenario, i)), "alpha");
    }
}

TEST_F(ScreenTest, EachTabKeepsItsSelectionAndAnEmptyTabHidesTheEntryControls)
{
    // The argument is the position at which the trigger is inserted, so 0, 1, 2 appends three in
    // order.
    for (int i = 0; i < 3; ++i) scenario->NewTrigger(uint32_t(i));
    AddConditions(1);
    OpenPage();
    SelectListLine(1);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    EXPECT_EQ(screen->GetTab(kzvTSCondition)->mSelection, 0u);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    EXPECT_EQ(screen->GetTab(kzvTSTrigger)->mSelection, 1u);
    // A remembered line past the list selects the last one.
    screen->GetTab(kzvTSCondition)->mSelection = 7;
    // The 7 was written while the trigger tab was up, so entering the tab has to bring it into
    // range itself. With one condition in the list the last line is 0.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    EXPECT_EQ(screen->GetTab(kzvTSCondition)->mSelection, 0u);
    EXPECT_TRUE(screen->GetTab(kzvTSCondition)->mHasEntry);
    // The area tab lists nothing here: the entry controls hide.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSArea, true);
    EXPECT_FALSE(screen->GetCurrentTab()->mHasEntry);
    EXPECT_EQ(screen->GetNameEditBox()->GetDisplayMode(), 0u);
    EXPECT_EQ(screen->GetControl(kzvTSDuplicateButton)->GetDisplayMode(), 0u);
    EXPECT_EQ(screen->GetTextEditBox()->GetDisplayMode(), 0u);
}

// The editor on top of a display that records what is drawn, with the
// lower panel's picture; every tab holds an entry, so that each shows its
// controls.
class TabSwitchTest : public ScreenTest {
protected:
    // Order matters: the base fixture builds the manager and the editor, the display must be known
    // before the editor is pushed, and the page is opened once the editor has its full 800 by 600
    // rectangle.
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto* surface = new GEStubSurface(&stubScreen, 256, 256, 0, true);
        panel = textures.MakeTexture(surface);
        // Gives up the test's own reference to the surface; from here on the picture is reached
        // through the texture alone.
        surface->Dereference();
        // The page finds its picture by this name. Handing out a known texture lets Painted
        // recognise the page's background by comparing pointers.
        display.engineTextures["textures\\scenpart"] = panel;
        manager->ChangeDisplay(&display, 0);
        manager->Push(editor, false);
        ASSERT_EQ(manager->GetCurrentForm(), editor);
        editor->SetRectangle(GERectangle(0L, 0L, 799L, 599L));
        OpenPage();
        // A tab without an entry hides its entry controls, so a switch away from it would have
        // little to paint over. Giving each tab a record makes the switches below cover the full
        // set of controls.
        for (uint32_t k = 0; k < kzvTSKindCount; ++k) {
            screen->ShowTab(kzvTSFirstTabButton + k, true);
            Fire(kzvTSNewButton, 1008);
            ASSERT_TRUE(screen->GetTab(k)->mHasEntry) << k;
        }
        // Takes the first complete painting out of the way, so that the frames the tests draw
        // reflect their own switches.
        Frame();
    }
    // The display and textures are members of this class and are destroyed before the base
    // fixture's members. The manager must let go of the forms and the display here, or it would
    // keep a pointer to a destroyed object.
    void TearDown() override
    {
        StopWorker();
        manager->PopAll();
        manager->ChangeDisplay(nullptr, 0);
        ScreenTest::TearDown();
    }
    // One frame of the interface: its copy step and its drawing.
    void Frame()
    {
        // Painted looks at what the display has recorded since this call, so without the clearing
        // a picture from an earlier frame would count as painting in this one.
        display.ClearDrawn();
        // The copy step comes first because drawing works from the state it has copied, the same
        // step the list tests run before they read drawn lines.
        manager->CopyData();
        manager->DrawPolygons();
    }
    static bool Shown(UIForm* form, uint32_t group, const UIControl* c)
    {
        // Both conditions are needed: a control keeps its own display mode while its group is off,
        // so the mode alone would report the controls of hidden tabs as up.
        return form->GetEntityGroup(group)->GetIsEnabled() && c->GetDisplayMode() == 1;
    }
    // The controls of a tab's group that are up.
    std::vector<UIControl*> ShownOf(uint32_t group) const
    {
        // Entities that are not controls are skipped by the cast, as they have no display mode to
        // ask for.
        std::vector<UIControl*> out;
        UIEntityGroup* g = editor->GetEntityGroup(group);
        for (unsigned long i = 0; i < g->GetEntityCount(); ++i)
            if (auto* c = dynamic_cast<UIControl*>(g->GetEntity(i)); c != nullptr && Shown(editor, group, c))
                out.push_back(c);
        return out;
    }
    // Whether the point lies in a picture of the panel drawn this frame.
    bool Painted(float x, float y) const
    {
        // The point has to lie within one single picture; neighbouring pictures are not joined.
        // Pictures with another texture are passed over, so a control drawn at the point does not
        // count as background.
        for (const auto& b : display.bitmaps) {
            if (b.texture != panel) continue;
            // Starts from corner 0 and widens over the rest, which gives the bounding box whatever
            // order the corners come in. The edges count as inside.
            float left = b.corners[0].GetX(), right = left, top = b.corners[0].GetY(), bottom = top;
            for (const GE2DPoint& p : b.corners) {
                left = std::min(left, p.GetX());
                right = std::max(right, p.GetX());
                top = std::min(top, p.GetY());
                bottom = std::max(bottom, p.GetY());
            }
            if (x >= left && x <= right && y >= top && y <= bottom) return true;
        }
        return false;
    }
    // Members are destroyed in reverse order: the display goes first, then the textures, and last
    // the stub screen on which the surface was made.
    GEStubScreen stubScreen;
    GETextureManager textures;
    GETexture* panel = nullptr;
    uitest::Display display;
};

// Every switch from each tab to each other one: the tab entered shows its
// controls and no other tab's; every control the tab left showed is painted
// over with the page's picture in the next frame (none stays on the screen
// behind the new tab's); a row a tab shows by its own rule follows it.
TEST_F(TabSwitchTest, EverySwitchHidesTheTabLeftAndShowsOnlyTheTabEntered)
{
    auto* object = dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject));
    ASSERT_NE(object, nullptr);
    // Ordered pairs, since leaving A for B and leaving B for A hide different controls: six tabs
    // give 30 switches.
    for (uint32_t from = 0; from < kzvTSKindCount; ++from)
        for (uint32_t to = 0; to < kzvTSKindCount; ++to) {
            if (from == to) continue;
            screen->ShowTab(kzvTSFirstTabButton + from, true);
            Pump();
            Frame();
            const uint32_t left = kzvTSKindTable[from].mGroup, entered = kzvTSKindTable[to].mGroup;
            // Collected while the old tab is still up. After the switch its group is off and
            // ShownOf would return nothing, leaving no rectangles to test.
            const std::vector<UIControl*> before = ShownOf(left);
            // With an empty list the painting loop below would pass without testing anything.
            ASSERT_FALSE(before.empty()) << from;
            screen->ShowTab(kzvTSFirstTabButton + to, true);
            Pump();
            // This frame is the one that must cover the old controls; the records of the frame
            // before the switch are dropped at its start.
            Frame();
            for (uint32_t k = 0; k < kzvTSKindCount; ++k) {
                // Compared by entity group and not by tab index, because the group is what ShowTab
                // turns on and off.
                const uint32_t group = kzvTSKindTable[k].mGroup;
                if (group != entered) {
                    EXPECT_TRUE(ShownOf(group).empty()) << from << " to " << to << ": tab " << k;
                }
            }
            EXPECT_FALSE(ShownOf(entered).empty()) << from << " to " << to;
            for (const UIControl* c : before) {
                const GERectangle& r = c->GetRectangle();
                // Three points stand for the whole rectangle: the middle and two opposite corners,
                // each moved one pixel inwards so that rounding at the edge does not matter. A
                // control painted over just in part fails at one of them.
                const float cx = (r.GetLeft() + r.GetRight()) * 0.5f, cy = (r.GetTop() + r.GetBottom()) * 0.5f;
                EXPECT_TRUE(Painted(cx, cy) && Painted(r.GetLeft() + 1.0f, r.GetTop() + 1.0f) &&
                            Painted(r.GetRight() - 1.0f, r.GetBottom() - 1.0f))
                    << from << " to " << to << ": control " << c->GetId() << " stays on the screen";
            }
        }
    // The object tab's area list is up only while its box is not 0, after
    // any switch back to the tab.
    for (const uint32_t state : {1u, 0u, 2u}) {
        // State 0 stands between two states that show the list, so both directions are seen: the
        // list must go away after 1 and come back for 2. The last state also shows that the rule
        // is "not 0" and not "equals 1".
        screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
        Pump();
        object->GetAreaFilterCheck()->SetCheckState(state);
        Pump();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSCamera, true);
        Pump();
        // Away from the tab the list must be down whatever the box holds, so its own rule may not
        // bring it up while another tab shows.
        EXPECT_FALSE(Shown(editor, 10, object->GetAreaCombo())) << state;
        screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
        Pump();
        // Coming back enables the whole group, which must not overrule the row's rule: with state
        // 0 the list stays down while the check box beside it is up.
        EXPECT_EQ(Shown(editor, 10, object->GetAreaCombo()), state != 0) << state;
        EXPECT_TRUE(Shown(editor, 10, object->GetAreaFilterCheck())) << state;
    }
}

// The page's part of the screen, which the view of the map covers while
// the interface is hidden, is painted whole again, on both surfaces, once
// the interface shows; while hidden the page paints nothing over the map.
TEST_F(TabSwitchTest, ThePageIsPaintedWholeWhenTheInterfaceShowsAgain)
{
    // A grid of nine points near the edges and in the middle of the strip from y 281 to 437, so a
    // page painted in part, or with one picture missing, is noticed.
    const auto wholePage = [&] {
        for (const float x : {1.0f, 400.0f, 798.0f})
            for (const float y : {281.0f, 360.0f, 437.0f})
                if (!Painted(x, y)) return false;
        return true;
    };
    // The view now reaches down to y 437 and so over the strip the grid tests. The later viewport
    // ends at 278, just above it.
    editor->SetViewport(GERectangle(0L, 0L, 800L, 438L), true);
    // Asks for a full repaint while hidden, the strongest reason the page could have to paint. The
    // point at 400, 360 must still stay free of its picture.
    manager->RedrawAll();
    Frame();
    EXPECT_FALSE(Painted(400.0f, 360.0f)) << "the map's part while hidden";
    editor->SetViewport(GERectangle(0L, 0L, 800L, 279L), false);
    // Each frame draws one of two alternating surfaces, so a repaint requested for a single frame
    // would leave the old map view on the other one. The check therefore has to hold twice in a
    // row.
    for (int surface = 0; surface < 2; ++surface) {
        Frame();
        EXPECT_TRUE(wholePage()) << surface;
    }
}

TEST_F(ScreenTest, ShowIDsPrefixesTheSerialNumbersAndKeepsTheLine)
{
    scenario->NewTrigger(0)->mName = UWideString("first");
    scenario->NewTrigger(1)->mName = UWideString("second");
    OpenPage();
    SelectListLine(1);
    Fire(kzvTSShowIDsCheckBox, 1008);
    // The form is the number in brackets directly before the name: serial number 12 would give
    // "[12]second".
    const std::string expected = "[" + std::to_string(scenario->mTriggers[1]->mSerialNumber) + "]second";
    EXPECT_EQ(ListLines()[1], expected);
    EXPECT_EQ(screen->GetTab(0)->mSelection, 1u);
    // The name box holds the plain name, which stays the record's.
    screen->ApplyChanges();
    // ApplyChanges writes the name box back to the record. Had the box taken over the list's text,
    // the prefix would now be part of the name and grow with each commit.
    EXPECT_STREQ(static_cast<const char*>(scenario->mTriggers[1]->mName), "second");
}

TEST_F(ScreenTest, SecondTextIsTheConditionsAndTheEffectsDescription)
{
    AddConditions(1);
    AddEffects(1);
    // An effect has both a message text and a description. Giving the first a value of its own
    // shows below that the shared text box writes to the description alone.
    scenario->mEffects[1]->mText = UWideString("message");
    OpenPage();
    screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    EXPECT_EQ(screen->GetTextEditBox()->GetDisplayMode(), 1u);
    screen->GetTextEditBox()->SetText(UWideString("about it"));
    // There is no explicit commit in this test: leaving a tab stores its text, before the shared
    // box is filled for the next tab. In the reverse order the effect would receive the
    // condition's text.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    EXPECT_STREQ(static_cast<const char*>(scenario->mEffects[1]->mDescription), "about it");
    EXPECT_STREQ(static_cast<const char*>(scenario->mEffects[1]->mText), "message");
    screen->GetTextEditBox()->SetText(UWideString("why"));
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    // Index 3 is the first condition that is not built in, just as index 1 is the first such
    // effect.
    EXPECT_STREQ(static_cast<const char*>(scenario->mConditions[3]->mSecondText), "why");
    // The trigger tab shows no second text.
    EXPECT_EQ(screen->GetTextEditBox()->GetDisplayMode(), 0u);
}

// A description of several lines is stored as typed, and shown and stored
// again it stays so: its line breaks are neither doubled nor added where a
// long line wraps.
TEST_F(ScreenTest, ADescriptionOfSeveralLinesComesBackAsTypedEveryTime)
{
    AddConditions(1);
    AddEffects(1);
    OpenPage();
    // Holds a single break, a stretch long enough to wrap in the box, and an empty line, the
    // places where a break could be lost, added or doubled.
    const std::string typed = "Three days\nof rain, and then the river rose over the fields below the old mill "
                              "until the road was gone\n\nend";
    screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    screen->GetTextEditBox()->SetText(UWideString(typed.c_str()));
    // Each pass stores the text by leaving the tab and loads it again by returning. Several rounds
    // are needed because a break added while loading shows in the record at the next commit.
    for (int pass = 0; pass < 3; ++pass) {
        screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
        EXPECT_EQ(std::string(static_cast<const char*>(scenario->mEffects[1]->mDescription)), typed) << "pass " << pass;
        screen->ShowTab(kzvTSFirstTabButton + kzvTSEffect, true);
    }
}

// ---- the trigger tab ---------------------------------------------------------

class TriggerTabTest : public TriggerScreenFixture {
protected:
    // A trigger on the page, its tab showing it.
    ZVSMTrigger& Open()
    {
        // Created before the page opens, so that opening finds an entry and selects it. The
        // reference returned is to the scenario's own record, where commits by the page can be
        // read directly.
        ZVSMTrigger* t = scenario->NewTrigger(0);
        OpenPage();
        return *t;
    }
    // The NOT flag is left out of the pairs; tests that depend on it check mNot separately.
    static std::vector<std::pair<uint32_t, uint32_t>> Conditions(const ZVSMTrigger& t)
    {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& w : t.mConditions) out.emplace_back(w->mCondition, w->mOperator);
        return out;
    }
};

TEST_F(TriggerTabTest, ANewTriggerShowsOneLineEachAndItsDefaults)
{
    const ZVSMTrigger& t = Open();
    EXPECT_EQ(trigger->GetConditionList()->GetNumLines(), 1u);
    EXPECT_EQ(trigger->GetEffectList()->GetNumLines(), 1u);
    unsigned long line = 0;
    // GetCurrentSelection returns 0 when a line is selected and something else when none is. The
    // only line has operator 0, the end of the expression, for which the combo has no line.
    EXPECT_NE(trigger->GetConditionOperatorCombo()->GetCurrentSelection(line), 0);
    EXPECT_TRUE(trigger->GetActiveCheckBox()->GetIsChecked());
    EXPECT_FALSE(trigger->GetWaitCheckBox()->GetIsChecked());
    EXPECT_EQ(trigger->GetWaitEdit()->GetDisplayMode(), 0u);
    EXPECT_STREQ(trigger->GetIntervalEdit()->GetText(0), "500");
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditLine(screen->GetNameEditBox())), static_cast<const char*>(t.mName));
}

TEST_F(TriggerTabTest, AnExpressionEnteredByTheControls)
{
    AddConditions(3);
    ZVSMTrigger& t = Open();
    // c3 AND NOT c4 OR c5
    Pick(trigger->GetConditionCombo(), 3);
    Pick(trigger->GetConditionOperatorCombo(), 0);
    ASSERT_EQ(trigger->GetConditionList()->GetNumLines(), 2u);
    unsigned long line = 0;
    ASSERT_EQ(trigger->GetConditionList()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    trigger->GetNotCheckBox()->SetChecked(true);
    Pump();
    Pick(trigger->GetConditionCombo(), 4);
    Pick(trigger->GetConditionOperatorCombo(), 1);
    Pick(trigger->GetConditionCombo(), 5);
    screen->ApplyChanges();
    ASSERT_EQ(t.mConditions.size(), 3u);
    // c3 carries the AND that leads to c4, c4 the OR that leads to c5, and the last line keeps
    // operator 0.
    EXPECT_EQ(Conditions(t), (std::vector<std::pair<uint32_t, uint32_t>>{{3, 1}, {4, 2}, {5, 0}}));
    EXPECT_EQ(t.mConditions[0]->mNot, 0);
    EXPECT_EQ(t.mConditions[1]->mNot, 1);
    EXPECT_EQ(t.mConditions[2]->mNot, 0);
    // The lines show the names, the NOT text in front of the negated one.
    trigger->GetConditionList()->CopyData();
    // The drawn lines are made up in the copy step, so they are read after it.
    const auto& drawn = trigger->GetConditionList()->GetDrawnLines();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_STREQ(static_cast<const char*>(drawn[0].mLeft), "c3");
    EXPECT_EQ(std::string(static_cast<const char*>(drawn[1].mLeft)),
              std::string(static_cast<const char*>(ZVSETSText(30502))) + " c4");
    EXPECT_TRUE(drawn[1].mSeparatorBelow);
    EXPECT_FALSE(drawn[0].mSeparatorBelow);
}

TEST_F(TriggerTabTest, DelaysAndIntervalsAsTyped)
{
    AddEffects(1);
    struct Case {
        const char* typed;
        uint32_t whileTyping, stored;
    };
    // Delays are kept in hundredths. While typing the value is cut off, on commit it is rounded:
    // 1.256 is 125 and then 126, 0.005 is 0 and then 1. A minus sign is dropped, so -2 gives 200,
    // and text without a number gives 0.
    const Case delays[] = {{"1.256", 125, 126}, {"-2", 200, 200}, {"0.005", 0, 1}, {"abc", 0, 0}, {"2.5", 250, 250}};
    ZVSMTrigger& t = Open();
    for (const Case& c : delays) {
        SCOPED_TRACE(c.typed);
        Type(trigger->GetDelayEdit(), c.typed);
        EXPECT_EQ(trigger->GetEffectList()->GetLine(0)->mDelay, c.whileTyping);
        screen->ApplyChanges();
        EXPECT_EQ(t.mEffects[0]->mDelay, c.stored);
    }
    trigger->GetEffectList()->CopyData();
    // The last row, 2.5, is still in place: 250 hundredths are drawn with two decimals.
    EXPECT_STREQ(static_cast<const char*>(trigger->GetEffectList()->GetDrawnLines()[0].mRight), "2.50");

    // 500 is the lower bound as well as the value for an empty box, so 100 is raised to it while
    // 750 stays. These floats are exact, which allows comparing with EXPECT_EQ.
    const std::pair<const char*, float> intervals[] = {{"100", 500.0f}, {"750", 750.0f}, {"", 500.0f}};
    for (const auto& [typed, stored] : intervals) {
        trigger->GetIntervalEdit()->SetText(UWideString(typed));
        screen->ApplyChanges();
        EXPECT_EQ(t.mCheckInterval, stored) << typed;
    }
    // With the wait box clear any wait is stored as 0.
    trigger->GetWaitEdit()->SetText(UWideString("30"));
    screen->ApplyChanges();
    EXPECT_EQ(t.mHoldTime, 0u);
    trigger->GetWaitCheckBox()->SetChecked(true);
    Pump();
    EXPECT_EQ(trigger->GetWaitEdit()->GetDisplayMode(), 1u);
    // The 30 was typed while the box was clear and is not typed again: the hidden field keeps its
    // text, and setting the check box makes it count.
    screen->ApplyChanges();
    EXPECT_EQ(t.mHoldTime, 30u);
}

TEST_F(TriggerTabTest, OperatorInsertDeleteAndMoveSteps)
{
    using Refs = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const char* name;
        uint32_t lines;      // references c3, c4 ... joined by AND, OR, AND ...
        uint32_t selected;   // the line picked first
        void (*step)(TriggerTabTest&);
        Refs expected;       // condition, operator
        uint32_t selection;  // the list's line afterwards
    };
    const Case cases[] = {
        {"AND on the last line opens a line for condition 0", 2, 1,
         [](TriggerTabTest& f) { f.Pick(f.trigger->GetConditionOperatorCombo(), 0); }, {{3, 1}, {4, 1}, {0, 0}}, 2},
        {"OR on a middle line adds nothing", 3, 0,
         [](TriggerTabTest& f) { f.Pick(f.trigger->GetConditionOperatorCombo(), 1); }, {{3, 2}, {4, 2}, {5, 0}}, 0},
        {"insert before the selected line", 3, 1,
         [](TriggerTabTest& f) { f.Fire(kzvTTInsertCondition, 1008); }, {{3, 1}, {0, 1}, {4, 2}, {5, 0}}, 1},
        {"delete of the only line does nothing", 1, 0,
         [](TriggerTabTest& f) { f.Fire(kzvTTDeleteCondition, 1008); }, {{3, 0}}, 0},
        {"delete of the last line ends the list at the new last", 3, 2,
         [](TriggerTabTest& f) { f.Fire(kzvTTDeleteCondition, 1008); }, {{3, 1}, {4, 0}}, 1},
        {"the last line moved up keeps operator 0 at the end", 3, 2,
         [](TriggerTabTest& f) { f.Fire(kzvTTConditionUp, 1007); }, {{3, 1}, {5, 1}, {4, 0}}, 1},
        {"up on line 0 does nothing", 3, 0,
         [](TriggerTabTest& f) { f.Fire(kzvTTConditionUp, 1007); }, {{3, 1}, {4, 2}, {5, 0}}, 0},
        {"down on the last line does nothing", 3, 2,
         [](TriggerTabTest& f) { f.Fire(kzvTTConditionDown, 1007); }, {{3, 1}, {4, 2}, {5, 0}}, 2},
        {"down from line 0", 3, 0,
         [](TriggerTabTest& f) { f.Fire(kzvTTConditionDown, 1007); }, {{4, 2}, {3, 1}, {5, 0}}, 1},
    };
    AddConditions(3);
    OpenPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVSMTrigger* t = scenario->NewTrigger(0);
        for (uint32_t i = 0; i < c.lines; ++i) {
            // Setting an operator on the last condition adds the next one, so this must come
            // before SetCondition(i), which fills the record just added. The odd steps give AND,
            // the even ones OR.
            if (i > 0) t->SetConditionOperator(i - 1, i % 2 == 1 ? 1 : 2);
            t->SetCondition(i, 0, 3 + i);
        }
        Reshow();
        SelectListLine(0);
        // Pumped before the step, so the controls already show the picked line when the step acts
        // on it.
        trigger->GetConditionList()->ChangeSelectionIndex(c.selected, true, false);
        Pump();
        c.step(*this);
        screen->ApplyChanges();
        EXPECT_EQ(Conditions(*t), c.expected);
        // Starts at a value no row expects, so a call that leaves it unwritten cannot pass by
        // chance.
        unsigned long line = 99;
        EXPECT_EQ(trigger->GetConditionList()->GetCurrentSelection(line), 0);
        EXPECT_EQ(line, c.selection);
        // The list's remembered line must move along with the selection; edits meant for the
        // current line depend on the two agreeing.
        EXPECT_EQ(trigger->GetConditionList()->mLastSelection, c.selection);
        // Stops the row here on a wrong count, since the loop below asks for each line by index.
        ASSERT_EQ(trigger->GetConditionList()->GetNumLines(), c.expected.size());
        for (uint32_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(trigger->GetConditionList()->GetLine(i)->mOperator, c.expected[i].second) << i;
    }
}

TEST_F(TriggerTabTest, EffectListDrawsSeparatorsUnderOrLines)
{
    AddEffects(3);
    ZVSMTrigger* t = scenario->NewTrigger(0);
    // Both operators are set first because each adds the effect behind it; the loop then fills
    // three existing records. Effects start at 1 here, as effect 0 is built in.
    t->SetEffectOperator(0, 1);
    t->SetEffectOperator(1, 2);
    for (uint32_t i = 0; i < 3; ++i) t->SetEffect(i, 250, 1 + i);
    OpenPage();
    trigger->GetEffectList()->CopyData();
    const auto& drawn = trigger->GetEffectList()->GetDrawnLines();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_FALSE(drawn[0].mSeparatorBelow);
    EXPECT_TRUE(drawn[1].mSeparatorBelow);
    EXPECT_FALSE(drawn[2].mSeparatorBelow);
    EXPECT_FALSE(trigger->GetEffectList()->GetSeparatorOnTop());
    EXPECT_STREQ(static_cast<const char*>(drawn[2].mRight), "2.50");
    EXPECT_STREQ(static_cast<const char*>(drawn[2].mLeft), "e3");
}

// The effect list reaches into the minimap's corner (its delay column lies
// there): the trigger tab puts the minimap away while it shows, and another
// tab or page has it back.
TEST_F(TriggerTabTest, TheMiniMapIsAwayWhileTheTriggerTabShows)
{
    UIControl* miniMap = editor->GetMiniMap();
    ASSERT_NE(miniMap, nullptr);
    // Put up by hand first, so that finding it away after Open is the trigger tab's doing.
    miniMap->SetDisplayMode(1);
    const GERectangle& list = trigger->GetEffectList()->GetRectangle();
    const GERectangle& corner = miniMap->GetRectangle();
    // States the reason for the rule: the list reaches past the minimap's left and top edges. If
    // the layout changes so that the two no longer meet, these lines fail first.
    ASSERT_GT(list.GetRight(), corner.GetLeft());
    ASSERT_GT(list.GetBottom(), corner.GetTop());
    Open();
    EXPECT_EQ(miniMap->GetDisplayMode(), 0u);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    Pump();
    EXPECT_EQ(miniMap->GetDisplayMode(), 1u);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    Pump();
    EXPECT_EQ(miniMap->GetDisplayMode(), 0u);
    // Leaves the page with the trigger tab still up. No other tab is entered on the way, so
    // leaving the page has to bring the minimap back by itself.
    editor->SwitchPage(kSEPageTable[3].mGroup, 3);
    Pump();
    EXPECT_EQ(miniMap->GetDisplayMode(), 1u);
}

// A record the controls cannot show stays as it was through show and commit.
TEST_F(TriggerTabTest, ACraftedTriggerIsShownAndLeftUnchanged)
{
    AddConditions(1);
    AddEffects(1);
    ZVSMTrigger* t = scenario->NewTrigger(0);
    // Operator 7 is neither AND nor OR, yet it still adds the second condition, which is then
    // written directly.
    t->SetConditionOperator(0, 7);
    t->SetCondition(0, 5, 99);
    t->mConditions[1]->mCondition = 3;
    t->mEffects[0]->mEffect = 40;
    t->mEffects[0]->mOperator = 9;
    // The largest 32-bit value. Shown as hundredths and read back from text it could easily
    // change, so it must not take that way unless the user edits it.
    t->mEffects[0]->mDelay = 4294967295u;
    t->mCheckInterval = std::nanf("");
    t->mActive = 3;
    t->mHoldTime = 4000000000u;
    OpenPage();
    // A condition index past the end has no name, so the line shows a placeholder, and neither
    // combo below selects anything in its place.
    EXPECT_STREQ(static_cast<const char*>(trigger->GetConditionList()->GetLine(0)->mText), "----");
    unsigned long line = 0;
    EXPECT_NE(trigger->GetConditionCombo()->GetCurrentSelection(line), 0);
    EXPECT_NE(trigger->GetConditionOperatorCombo()->GetCurrentSelection(line), 0);
    SelectListLine(0);
    // Changing the selected line, applying and leaving the tab are the moments at which controls
    // are written back. Each is done here without an edit, so a control that writes what it shows
    // and not what was changed would spoil the record.
    trigger->GetConditionList()->ChangeSelectionIndex(1, true, false);
    Pump();
    screen->ApplyChanges();
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    EXPECT_EQ(t->mConditions[0]->mCondition, 99u);
    EXPECT_EQ(t->mConditions[0]->mNot, 5);
    EXPECT_EQ(t->mConditions[0]->mOperator, 7u);
    EXPECT_EQ(t->mConditions[1]->mCondition, 3u);
    EXPECT_EQ(t->mEffects[0]->mEffect, 40u);
    EXPECT_EQ(t->mEffects[0]->mOperator, 9u);
    EXPECT_EQ(t->mEffects[0]->mDelay, 4294967295u);
    // NaN compares unequal to itself, so EXPECT_EQ could not confirm that it was kept.
    EXPECT_TRUE(std::isnan(t->mCheckInterval));
    EXPECT_EQ(t->mActive, 3);
    EXPECT_EQ(t->mHoldTime, 4000000000u);
}

// ---- jumps -------------------------------------------------------------------

TEST_F(ScreenTest, ComboLinesJumpAsTheirKindSays)
{
    AddConditions(2);
    AddEffects(2);
    scenario->NewObject(1); // and its condition after the others
    const uint32_t objectConditions = scenario->GetObjectConditionBlockStart();
    // Three built-in conditions and the two added ones come before the object's, which puts it at
    // 5. The rows below rely on that number.
    ASSERT_EQ(objectConditions, 5u);
    struct Case {
        uint32_t kind, line;
        bool jumps;
        uint32_t tab, tabLine;
    };
    const Case cases[] = {
        {kzvTSTrigger, 0, true, kzvTSTrigger, 0},     {kzvTSTrigger, 4, true, kzvTSTrigger, 4},
        {kzvTSCondition, 2, false, 0, 0},             {kzvTSCondition, 3, true, kzvTSCondition, 0},
        {kzvTSCondition, 4, true, kzvTSCondition, 1}, {kzvTSCondition, 5, true, kzvTSObject, 0},
        {kzvTSEffect, 0, false, 0, 0},                {kzvTSEffect, 2, true, kzvTSEffect, 1},
        {kzvTSObject, 0, false, 0, 0},                {kzvTSObject, 1, true, kzvTSObject, 0},
        {kzvTSArea, 1, false, 0, 0},                  {kzvTSArea, 2, true, kzvTSArea, 0},
        {kzvTSCamera, 0, true, kzvTSCamera, 0},       {9, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t tab = 77, line = 77;
        const bool jumps = ZVSETSEScenarioComboBox::JumpTarget(*scenario, c.kind, c.line, tab, line);
        EXPECT_EQ(jumps, c.jumps) << c.kind << " " << c.line;
        // The tab and line are looked at only when a jump was both expected and reported; without
        // one they carry no meaning.
        if (jumps && c.jumps) {
            EXPECT_EQ(tab, c.tab) << c.kind << " " << c.line;
            EXPECT_EQ(line, c.tabLine) << c.kind << " " << c.line;
        }
    }
    // The effect references of a trigger: a camera view effect opens the
    // camera tab.
    scenario->mEffects[2]->mFamily = ZVSMEffect::kPlayer;
    scenario->mEffects[2]->mPlayerKind = ZVSMEffect::kPlayerView;
    scenario->mEffects[2]->mFlag = 1;
    uint32_t tab = 0, line = 0;
    ASSERT_TRUE(ZVSETSEffectJumpTarget(*scenario, 2, tab, line));
    EXPECT_EQ(tab, kzvTSCamera);
    EXPECT_EQ(line, 0u);
    EXPECT_FALSE(ZVSETSEffectJumpTarget(*scenario, 0, tab, line));
}

TEST_F(ScreenTest, RightClicksOpenTheReferencedComponent)
{
    AddConditions(2);
    AddEffects(2);
    ZVSMTrigger* t = scenario->NewTrigger(0);
    t->SetCondition(0, 0, 4);
    t->SetEffect(0, 0, 2);
    OpenPage();
    trigger->GetConditionCombo()->MouseRButtonUp();
    EXPECT_EQ(screen->GetCurrentTabIndex(), kzvTSCondition);
    EXPECT_EQ(screen->GetCurrentTab()->mSelection, 1u);
    EXPECT_TRUE(screen->GetTabButton(kzvTSCondition)->GetIsChecked());
    EXPECT_FALSE(screen->GetTabButton(kzvTSTrigger)->GetIsChecked());
    Pump();
    // Messages still waiting from the switch must not put the selection back to the line the tab
    // remembered.
    EXPECT_EQ(screen->GetCurrentTab()->mSelection, 1u);
    screen->ShowTab(kzvTSFirstTabButton, true);
    trigger->GetEffectList()->MouseRButtonUp();
    EXPECT_EQ(screen->GetCurrentTabIndex(), kzvTSEffect);
    EXPECT_EQ(screen->GetCurrentTab()->mSelection, 1u);
    // A built-in reference stays on the trigger tab.
    screen->ShowTab(kzvTSFirstTabButton, true);
    t->SetCondition(0, 0, 1);
    // The record was changed behind the controls, so the page has to load it again before the
    // combo refers to condition 1.
    Reshow();
    trigger->GetConditionCombo()->MouseRButtonUp();
    EXPECT_EQ(screen->GetCurrentTabIndex(), kzvTSTrigger);
}

} // namespace
