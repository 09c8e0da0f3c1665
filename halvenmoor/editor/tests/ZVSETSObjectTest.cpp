// The object tab's definition: the mode, the class criterion with its unit
// sets, the owner and the count range; the area filter row; the object's
// condition as the trigger tab picks it.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "EditorUnitsFixture.h"
#include "TriggerScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/editor/ZVSETSObject.h"
#include "halvenmoor/editor/ZVSETSTrigger.h"
#include "halvenmoor/scenario/ZVSMCondition.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"

namespace {

class ObjectTabTest : public TriggerScreenFixture {
public:
    void SetUp() override
    {
        TriggerScreenFixture::SetUp();
        ZVSETSObject::sPlayerCount = [] { return 3u; };
        // Two unit sets are flagged for the editor: 3 and 7.
        ZVSETSObject::sUnitSetChoices = [] {
            return std::vector<std::pair<uint32_t, UWideString>>{{3, UWideString("guards")}, {7, UWideString("scouts")}};
        };
        tab = dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject));
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override
    {
        ZVSETSObject::sPlayerCount = nullptr;
        ZVSETSObject::sUnitSetChoices = nullptr;
        TriggerScreenFixture::TearDown();
    }
    ZVSMObject& OpenObject()
    {
        OpenPage();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
        Fire(kzvTSNewButton, 1008);
        return *scenario->mObjects[ZVScenarioManager::kBuiltInObjects + tab->mSelection];
    }
    ZVSETSObject* tab = nullptr;
};

TEST_F(ObjectTabTest, ClassCriterionLinesAndUnitSets)
{
    ZVSMObject& o = OpenObject();
    EXPECT_TRUE(tab->IsUnitListMode());
    EXPECT_EQ(tab->GetMinCountEdit()->GetDisplayMode(), 0u);
    Fire(tab->GetCriteriaRadio(), 1001);
    EXPECT_FALSE(tab->IsUnitListMode());
    EXPECT_EQ(tab->GetClassCombo()->GetDisplayMode(), 1u);
    ASSERT_EQ(tab->GetClassCombo()->GetListBox()->GetNumLines(), 139u);
    struct Case {
        uint32_t line, value;
    };
    for (const Case& c : {Case{135, 135}, Case{136, 136}, Case{137, 140}, Case{138, 144}, Case{0, 0}}) {
        Pick(tab->GetClassCombo(), c.line);
        screen->ApplyChanges();
        EXPECT_EQ(o.mClassGroup, c.value) << c.line;
        EXPECT_EQ(o.mResolved, 0);
    }
    // A stored unit set shows its line; one no longer offered shows none
    // and stays.
    o.mClassGroup = 140;
    Reshow();
    unsigned long line = 0;
    ASSERT_EQ(tab->GetClassCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 137u);
    o.mClassGroup = 150;
    Reshow();
    EXPECT_NE(tab->GetClassCombo()->GetCurrentSelection(line), 0);
    screen->ApplyChanges();
    EXPECT_EQ(o.mClassGroup, 150u);
}

TEST_F(ObjectTabTest, TheCountRangeAndTheOwner)
{
    ZVSMObject& o = OpenObject();
    Fire(tab->GetCriteriaRadio(), 1001);
    struct Case {
        const char *min, *max, *storedMax;
    };
    for (const Case& c : {Case{"5", "3", "5"}, Case{"5", "3#", "3#"}, Case{"2", "9", "9"}, Case{"4", "", ""}}) {
        tab->GetMinCountEdit()->SetText(UWideString(c.min));
        tab->GetMaxCountEdit()->SetText(UWideString(c.max));
        screen->ApplyChanges();
        EXPECT_STREQ(static_cast<const char*>(o.mMinimumCount), c.min);
        EXPECT_STREQ(static_cast<const char*>(o.mMaximumCount), c.storedMax) << c.min << " " << c.max;
    }
    // Mask 231: 29050, 29051, 29052, 29055, 29056, then players 1 and 2.
    Pick(tab->GetPlayerCombo(), 6);
    tab->GetReevaluateCheck()->SetChecked(false);
    screen->ApplyChanges();
    EXPECT_EQ(o.mOwners, 8u);
    EXPECT_EQ(o.mDynamic, 0);
    // An owner past the players is kept.
    o.mOwners = 20;
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(o.mOwners, 20u);
}

// Areas 2 "Ford" and 3 "Hill" after the two built-in ones.
class AreaFilterTest : public ObjectTabTest {
public:
    void SetUp() override
    {
        ObjectTabTest::SetUp();
        scenario->NewArea(2)->mName = UWideString("Ford");
        scenario->NewArea(3)->mName = UWideString("Hill");
    }
    // A click on the row's check box: 0, 1, 2, 0 ...
    void ClickAreaCheck()
    {
        UITriStateCheckBox* box = tab->GetAreaFilterCheck();
        box->SetCheckState((box->GetCheckState() + 1) % 3);
        Pump();
    }
    bool AreaComboShown() const { return tab->GetAreaCombo()->GetDisplayMode() != 0; }
};

TEST_F(AreaFilterTest, TheRowChoosesAnAreaAndATestThatAreSavedAndReadBack)
{
    ZVSMObject& o = OpenObject();
    const uint32_t index = scenario->GetObjectIndex(&o);
    // The row is off: its check box shows, its areas do not. They list
    // every area, the built-in ones first.
    EXPECT_EQ(tab->GetAreaFilterCheck()->GetDisplayMode(), 1u);
    EXPECT_EQ(tab->GetAreaFilterCheck()->GetCheckState(), 0u);
    EXPECT_FALSE(AreaComboShown());
    ASSERT_EQ(tab->GetAreaCombo()->GetListBox()->GetNumLines(), 4u);
    struct Case {
        int clicks;
        unsigned long line;
        uint32_t test, area;
        bool shown;
    };
    // Each row goes on from the last one's state.
    const Case cases[] = {
        {1, 2, ZVSMObject::kInside, 2, true},
        {1, 3, ZVSMObject::kOutside, 3, true},
        // Back to off: the area chosen stays, the test is off.
        {1, 2, ZVSMObject::kNoTest, 2, false},
        {1, 2, ZVSMObject::kInside, 2, true},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.clicks; ++i) ClickAreaCheck();
        EXPECT_EQ(AreaComboShown(), c.shown) << c.test;
        Pick(tab->GetAreaCombo(), c.line);
        screen->ApplyChanges();
        EXPECT_EQ(o.mAreaTest, c.test);
        EXPECT_EQ(o.mArea, c.area);
        EXPECT_EQ(o.UsesArea(2), c.test != ZVSMObject::kNoTest && c.area == 2);
    }
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    const ZVSMObject* back = again->GetObject(index);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mAreaTest, uint32_t(ZVSMObject::kInside));
    EXPECT_EQ(back->mArea, 2u);
    // Shown again, the row holds the record's test and area.
    Reshow();
    EXPECT_EQ(tab->GetAreaFilterCheck()->GetCheckState(), 1u);
    EXPECT_TRUE(AreaComboShown());
    unsigned long line = 0;
    ASSERT_EQ(tab->GetAreaCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 2u);
}

TEST_F(AreaFilterTest, AMissingOrStaleAreaAndACraftedTest)
{
    ZVSMObject& o = OpenObject();
    // An area past the list shows no line; committed untouched it stays.
    o.mAreaTest = ZVSMObject::kInside;
    o.mArea = 9;
    Reshow();
    EXPECT_TRUE(AreaComboShown());
    unsigned long line = 0;
    EXPECT_NE(tab->GetAreaCombo()->GetCurrentSelection(line), 0);
    screen->ApplyChanges();
    EXPECT_EQ(o.mAreaTest, uint32_t(ZVSMObject::kInside));
    EXPECT_EQ(o.mArea, 9u);
    // The test changed with still no area chosen: the filter stays off and
    // the stored area is kept.
    ClickAreaCheck();
    screen->ApplyChanges();
    EXPECT_EQ(o.mAreaTest, uint32_t(ZVSMObject::kNoTest));
    EXPECT_EQ(o.mArea, 9u);
    EXPECT_EQ(tab->GetAreaFilterCheck()->GetCheckState(), 0u);
    EXPECT_FALSE(AreaComboShown());
    // A test value the box has no state for is kept until the box is
    // clicked.
    o.mAreaTest = 5;
    o.mArea = 3;
    Reshow();
    EXPECT_EQ(tab->GetAreaFilterCheck()->GetCheckState(), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(o.mAreaTest, 5u);
    ClickAreaCheck();
    screen->ApplyChanges();
    EXPECT_EQ(o.mAreaTest, uint32_t(ZVSMObject::kInside));
    EXPECT_EQ(o.mArea, 3u);
    // Three clicks bring the row back to off, its areas hidden.
    for (int i = 0; i < 3; ++i) ClickAreaCheck();
    EXPECT_EQ(tab->GetAreaFilterCheck()->GetCheckState(), 1u);
    ClickAreaCheck();
    ClickAreaCheck();
    EXPECT_FALSE(AreaComboShown());
}

TEST_F(AreaFilterTest, TheObjectsConditionIsNamedAfterItAndPickedOnTheTriggerTab)
{
    ZVSMObject& o = OpenObject();
    const uint32_t index = scenario->GetObjectIndex(&o);
    Fire(tab->GetCriteriaRadio(), 1001);
    Type(screen->GetNameEditBox(), "Player 1 units");
    ClickAreaCheck();
    Pick(tab->GetAreaCombo(), 2);
    screen->ApplyChanges();
    // The manager's condition for the object carries its name.
    const uint32_t first = scenario->GetObjectConditionBlockStart();
    ZVSMCondition* c = scenario->GetCondition(first + index - ZVScenarioManager::kBuiltInObjects);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mKind, uint32_t(ZVSMCondition::kObject));
    EXPECT_EQ(c->mObject, index);
    const std::string name =
        static_cast<const char*>(ZVScenarioManager::ObjectConditionName(UWideString("Player 1 units")));
    EXPECT_EQ(std::string(static_cast<const char*>(c->mName)), name);
    // The trigger tab lists it at its manager index and a new trigger takes it.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    Fire(kzvTSNewButton, 1008);
    const uint32_t conditionIndex = scenario->GetConditionIndex(c);
    UWideString text;
    trigger->GetConditionCombo()->GetListBox()->GetData(text, conditionIndex);
    EXPECT_EQ(std::string(static_cast<const char*>(text)), name);
    Pick(trigger->GetConditionCombo(), conditionIndex);
    screen->ApplyChanges();
    const ZVSMTrigger* t = scenario->GetTrigger(0);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->GetConditionWrapper(0), nullptr);
    EXPECT_EQ(t->GetConditionWrapper(0)->mCondition, conditionIndex);
    // Saved and read back, the condition still names the object, whose
    // area test it applies.
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    const ZVSMCondition* back = again->GetCondition(t->GetConditionWrapper(0)->mCondition);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->mKind, uint32_t(ZVSMCondition::kObject));
    EXPECT_EQ(std::string(static_cast<const char*>(back->mName)), name);
    const ZVSMObject* object = again->GetObject(back->mObject);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(object->mName)), "Player 1 units");
    EXPECT_EQ(object->mAreaTest, uint32_t(ZVSMObject::kInside));
    EXPECT_EQ(object->mArea, 2u);
    EXPECT_EQ(object->mResolved, 0);
}

// The editor's fonts from the toolkit's fixed-size fonts.
class ObjectTabFontTest : public AreaFilterTest {
protected:
    void SetUp() override
    {
        ZVInitFonts(nullptr);
        AreaFilterTest::SetUp();
    }
    void TearDown() override
    {
        AreaFilterTest::TearDown();
        ZVReleaseFonts();
    }
    uitest::Fonts fonts;
};

// The page drawn: the area row's three-state box shows its text beside the
// box, in the page's font and colour, and so does every check box and
// radio button of the page (a label with no font draws nothing).
TEST_F(ObjectTabFontTest, EveryCheckBoxOfThePageDrawsItsText)
{
    OpenObject();
    ASSERT_NE(screen->GetFont(), nullptr);
    uitest::Display display;
    manager->ChangeDisplay(&display, 0);
    // The form as the interface draws it.
    editor->CopyData();
    editor->DrawPolygons();
    editor->DrawTextA();
    manager->ChangeDisplay(nullptr, 0);
    ASSERT_FALSE(display.texts.empty());
    const std::string inArea = static_cast<const char*>(ZVSETSText(30316));
    const GERectangle& box = tab->GetAreaFilterCheck()->GetRectangle();
    int drawn = 0;
    for (size_t i = 0; i < display.texts.size(); ++i) {
        if (display.texts[i] != inArea) continue;
        ++drawn;
        EXPECT_EQ(display.textFonts[i], screen->GetFont());
        EXPECT_EQ(display.textColours[i], screen->GetTextStyle()->GetFgColor());
        EXPECT_GE(display.textLocations[i].GetX(), box.GetLeft() + 20.0f) << "right of the box";
        EXPECT_GE(display.textLocations[i].GetY(), box.GetTop());
        EXPECT_LE(display.textLocations[i].GetY(), box.GetBottom());
    }
    EXPECT_EQ(drawn, 1);
    // The page's buttons show their texts too.
    const std::string newText = static_cast<const char*>(ZVSETSText(13024));
    int buttonTexts = 0;
    for (size_t i = 0; i < display.texts.size(); ++i)
        if (display.texts[i] == newText && display.textFonts[i] == screen->GetFont()) ++buttonTexts;
    EXPECT_EQ(buttonTexts, 1) << newText;
    // Every tab's check boxes and radio buttons, the tab buttons among them.
    int buttons = 0;
    for (unsigned long i = 0; i < editor->GetControlCount(); ++i) {
        const auto* b = dynamic_cast<const UISelectionButton*>(editor->GetControl(i));
        if (b == nullptr || screen->GetControl(b->GetId()) == nullptr || b->GetLabel() == nullptr) continue;
        ++buttons;
        ASSERT_NE(b->GetLabel()->GetGEText(), nullptr);
        EXPECT_EQ(b->GetLabel()->GetGEText()->GetFont(), screen->GetFont()) << b->GetId();
    }
    EXPECT_GE(buttons, 10);
}

// The other five filter rows, with objects 2 "Ford guard" and 3 "Scouts"
// to relate to.
class FilterRowsTest : public AreaFilterTest {
public:
    void SetUp() override
    {
        AreaFilterTest::SetUp();
        scenario->NewObject(1)->mName = UWideString("Ford guard");
        scenario->NewObject(2)->mName = UWideString("Scouts");
    }
    // The object after the two, open on the tab.
    ZVSMObject& OpenThird()
    {
        OpenPage();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
        SelectListLine(1);
        Fire(kzvTSNewButton, 1008);
        return *scenario->mObjects[ZVScenarioManager::kBuiltInObjects + tab->mSelection];
    }
    void Click(UITriStateCheckBox* box)
    {
        box->SetCheckState((box->GetCheckState() + 1) % 3);
        Pump();
    }
    static bool Shown(const UIControl* c) { return c->GetDisplayMode() != 0; }
    unsigned long StateLine(uint32_t code) const
    {
        const std::vector<uint32_t>& codes = tab->GetStateCodes();
        return static_cast<unsigned long>(std::find(codes.begin(), codes.end(), code) - codes.begin());
    }
};

TEST_F(FilterRowsTest, EachRowChoosesATestAndAValueThatAreSavedAndReadBack)
{
    ZVSMObject& o = OpenThird();
    const uint32_t index = scenario->GetObjectIndex(&o);
    ASSERT_EQ(index, 3u);
    // The lists: three relations, 78 attributes, every object (line n is
    // object n), the game's unit states, the players of each mask.
    EXPECT_EQ(tab->GetRelationCombo()->GetListBox()->GetNumLines(), 3u);
    EXPECT_EQ(tab->GetAttributeCombo()->GetListBox()->GetNumLines(), 78u);
    EXPECT_EQ(tab->GetRelationObjectCombo()->GetListBox()->GetNumLines(), 4u);
    EXPECT_EQ(tab->GetStateCodes().size(), 24u);
    // Mask 198: 29051, 29052, 29056, then players 1 and 2; mask 130: 29051
    // and the players.
    EXPECT_EQ(tab->GetVisibleToPlayerCombo()->GetListBox()->GetNumLines(), 5u);
    EXPECT_EQ(tab->GetSelectingPlayerCombo()->GetListBox()->GetNumLines(), 3u);
    struct Row {
        const char* name;
        UITriStateCheckBox* check;
        uint32_t ZVSMObject::*mode;
        std::vector<UIControl*> shown; // while the box is not 0
        std::function<void()> choose;
        std::function<void(const ZVSMObject&)> expect;
    };
    const Row rows[] = {
        {"relation", tab->GetRelationFilterCheck(), &ZVSMObject::mNearnessTest, {tab->GetRelationObjectCombo()},
         [&] {
             Pick(tab->GetRelationCombo(), 2);
             Pick(tab->GetRelationObjectCombo(), 2);
         },
         [](const ZVSMObject& r) {
             EXPECT_EQ(r.mNearnessMode, 2u);
             EXPECT_EQ(r.mRelatedObject, 2u);
         }},
        {"attribute", tab->GetAttributeFilterCheck(), &ZVSMObject::mAttributeTest,
         {tab->GetAttributeCombo(), tab->GetAttributeMinEdit(), tab->GetAttributeMaxEdit(), tab->GetPercentCheck()},
         [&] {
             Pick(tab->GetAttributeCombo(), 3);
             // Reversed bounds are put in order.
             tab->GetAttributeMinEdit()->SetText(UWideString("60"));
             tab->GetAttributeMaxEdit()->SetText(UWideString("20"));
             tab->GetPercentCheck()->SetChecked(true);
         },
         [](const ZVSMObject& r) {
             EXPECT_EQ(r.mAttribute, 3u);
             EXPECT_EQ(r.mAttributeMinimum, 60);
             EXPECT_EQ(r.mAttributeMaximum, 60);
             EXPECT_EQ(r.mAttributeAsPercent, 1);
         }},
        {"visibility", tab->GetVisibilityFilterCheck(), &ZVSMObject::mVisibilityTest,
         {tab->GetVisibleToPlayerCombo()}, [&] { Pick(tab->GetVisibleToPlayerCombo(), 4); },
         [](const ZVSMObject& r) { EXPECT_EQ(r.mVisibilityPlayers, 8u); }},
        {"state", tab->GetStateFilterCheck(), &ZVSMObject::mStateTest, {tab->GetStateCombo()},
         [&] { Pick(tab->GetStateCombo(), StateLine(5000)); },
         [](const ZVSMObject& r) { EXPECT_EQ(r.mStateCode, 5000u); }},
        {"selection", tab->GetSelectionFilterCheck(), &ZVSMObject::mSelectionTest,
         {tab->GetSelectingPlayerCombo()}, [&] { Pick(tab->GetSelectingPlayerCombo(), 1); },
         [](const ZVSMObject& r) { EXPECT_EQ(r.mSelectionPlayers, 7u); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Off: the box shows, its choices do not.
        EXPECT_TRUE(Shown(row.check));
        for (const UIControl* c : row.shown) EXPECT_FALSE(Shown(c));
        Click(row.check);
        for (const UIControl* c : row.shown) EXPECT_TRUE(Shown(c));
        row.choose();
        screen->ApplyChanges();
        EXPECT_EQ(o.*row.mode, uint32_t(ZVSMObject::kInside));
        row.expect(o);
        // The second state keeps the units that fail the test.
        Click(row.check);
        screen->ApplyChanges();
        EXPECT_EQ(o.*row.mode, uint32_t(ZVSMObject::kOutside));
        const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
        const ZVSMObject* back = again->GetObject(index);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->*row.mode, uint32_t(ZVSMObject::kOutside));
        row.expect(*back);
        // Shown again, the row holds the record's test and choice, and a
        // commit of what it shows changes nothing.
        Reshow();
        EXPECT_EQ(row.check->GetCheckState(), 2u);
        for (const UIControl* c : row.shown) EXPECT_TRUE(Shown(c));
        screen->ApplyChanges();
        row.expect(o);
        // The third click switches it off and hides its choices; the
        // choice stays in the record.
        Click(row.check);
        for (const UIControl* c : row.shown) EXPECT_FALSE(Shown(c));
        screen->ApplyChanges();
        EXPECT_EQ(o.*row.mode, uint32_t(ZVSMObject::kNoTest));
        row.expect(o);
    }
    // The relation row's relation choice is its caption: shown while off.
    EXPECT_TRUE(Shown(tab->GetRelationCombo()));
}

TEST_F(FilterRowsTest, MissingChoicesLoopsAndValuesNoListHolds)
{
    ZVSMObject& o = OpenThird();
    ZVSMObject& guard = *scenario->GetObject(1);
    // The relation row switched on with no object shown (a stored one past
    // the list) stays off, and the stored object is kept.
    o.mRelatedObject = 9;
    Reshow();
    Click(tab->GetRelationFilterCheck());
    screen->ApplyChanges();
    EXPECT_EQ(o.mNearnessTest, uint32_t(ZVSMObject::kNoTest));
    EXPECT_EQ(o.mRelatedObject, 9u);
    EXPECT_EQ(tab->GetRelationFilterCheck()->GetCheckState(), 0u);
    EXPECT_FALSE(Shown(tab->GetRelationObjectCombo()));
    // Object 1 relates to this one: this one may not relate back to it.
    guard.mNearnessTest = ZVSMObject::kInside;
    guard.SetRelatedObject(*scenario, 3);
    ASSERT_EQ(guard.mRelatedObject, 3u);
    Click(tab->GetRelationFilterCheck());
    Pick(tab->GetRelationObjectCombo(), 1);
    screen->ApplyChanges();
    EXPECT_EQ(o.mNearnessTest, uint32_t(ZVSMObject::kInside));
    EXPECT_EQ(o.mRelatedObject, 0u) << "a loop is refused";
    // Values past the lists show no line and are kept until changed.
    o.mRelatedObject = 9;
    o.mStateCode = 4242;
    o.mAttribute = 200;
    o.mVisibilityTest = 7;
    Reshow();
    unsigned long line = 0;
    EXPECT_NE(tab->GetRelationObjectCombo()->GetCurrentSelection(line), 0);
    EXPECT_NE(tab->GetStateCombo()->GetCurrentSelection(line), 0);
    EXPECT_NE(tab->GetAttributeCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(tab->GetVisibilityFilterCheck()->GetCheckState(), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(o.mRelatedObject, 9u);
    EXPECT_EQ(o.mStateCode, 4242u);
    EXPECT_EQ(o.mAttribute, 200u);
    EXPECT_EQ(o.mVisibilityTest, 7u);
    EXPECT_EQ(o.mNearnessTest, uint32_t(ZVSMObject::kInside));
    // A chosen state is stored by its code.
    Click(tab->GetStateFilterCheck());
    Pick(tab->GetStateCombo(), StateLine(15001));
    screen->ApplyChanges();
    EXPECT_EQ(o.mStateCode, 15001u);
    // A negative bound (the boxes take digits only) is kept while its box
    // is not changed.
    o.mAttributeMinimum = -5;
    o.mAttributeMaximum = 40;
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(o.mAttributeMinimum, -5);
    EXPECT_EQ(o.mAttributeMaximum, 40);
}

// With every row on, in either mode, no two of the tab's shown controls
// overlap.
TEST_F(FilterRowsTest, TheShownControlsDoNotOverlap)
{
    OpenThird();
    for (UITriStateCheckBox* box : {tab->GetAreaFilterCheck(), tab->GetRelationFilterCheck(),
                                    tab->GetAttributeFilterCheck(), tab->GetVisibilityFilterCheck(),
                                    tab->GetStateFilterCheck(), tab->GetSelectionFilterCheck()})
        Click(box);
    for (UIRadioButton* mode : {tab->GetCriteriaRadio(), tab->GetUnitListRadio()}) {
        Fire(mode, 1001);
        std::vector<const UIControl*> shown;
        UIEntityGroup* group = editor->GetEntityGroup(10);
        ASSERT_NE(group, nullptr);
        for (unsigned long i = 0; i < group->GetEntityCount(); ++i) {
            const auto* c = dynamic_cast<const UIControl*>(group->GetEntity(i));
            if (c != nullptr && c->GetDisplayMode() != 0) shown.push_back(c);
        }
        EXPECT_GE(shown.size(), 20u);
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const GERectangle& a = shown[i]->GetRectangle();
                const GERectangle& b = shown[j]->GetRectangle();
                const bool apart = a.GetRight() < b.GetLeft() || b.GetRight() < a.GetLeft() ||
                                   a.GetBottom() < b.GetTop() || b.GetBottom() < a.GetTop();
                EXPECT_TRUE(apart) << shown[i]->GetId() << " and " << shown[j]->GetId();
            }
    }
}

// The unit-class row: the world's classes by name with their
// civilisations, the choice stored by class id, and the negations.
TEST(ObjectTabUnitTypes, TheListIsByNameWithCivilisations)
{
    std::vector<ZVSETSObject::UnitTypeCandidate> candidates = {
        {12, UWideString("Spearman"), UWideString("Tessaline")},
        {5, UWideString("Archer"), UWideString()},
        {30, UWideString("Spearman"), UWideString()},
        {7, UWideString(), UWideString()},
    };
    const auto lines = ZVSETSObject::UnitTypeLines(candidates);
    ASSERT_EQ(lines.size(), 4u);
    const std::pair<uint32_t, std::string> expected[] = {
        {7, ""}, {5, "Archer"}, {12, "Spearman (Tessaline)"}, {30, "Spearman"}};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, expected[i].first) << i;
        const char* text = static_cast<const char*>(lines[i].second);
        EXPECT_EQ(std::string(text != nullptr ? text : ""), expected[i].second) << i;
    }
    // The game's state table names every offered state.
    EXPECT_EQ(ZVSETSObject::OfferedStateCodes().size(), 24u);
}

class UnitTypeRowTest : public ObjectTabTest {
public:
    void SetUp() override
    {
        ObjectTabTest::SetUp();
        ZVSETSObject::sUnitTypeCandidates = [] {
            return std::vector<ZVSETSObject::UnitTypeCandidate>{{40, UWideString("Scout"), UWideString()},
                                                                 {41, UWideString("Archer"), UWideString()}};
        };
    }
    void TearDown() override
    {
        ZVSETSObject::sUnitTypeCandidates = nullptr;
        ObjectTabTest::TearDown();
    }
};

TEST_F(UnitTypeRowTest, TheClassAndTheNegationsAreSavedAndReadBack)
{
    ZVSMObject& o = OpenObject();
    const uint32_t index = scenario->GetObjectIndex(&o);
    Fire(tab->GetCriteriaRadio(), 1001);
    EXPECT_EQ(tab->GetUnitTypeCombo()->GetDisplayMode(), 1u);
    EXPECT_EQ(tab->GetUnitList()->GetDisplayMode(), 0u);
    ASSERT_EQ(tab->GetUnitTypeIds(), (std::vector<uint32_t>{0, 41, 40}));
    struct Case {
        unsigned long line;
        uint32_t unitClass;
        bool notClass, notPlayer, notGroup;
    };
    for (const Case& c : {Case{1, 41, true, false, true}, Case{2, 40, false, true, false}, Case{0, 0, false, false, false}}) {
        Pick(tab->GetUnitTypeCombo(), c.line);
        tab->GetNotUnitTypeCheck()->SetChecked(c.notClass);
        tab->GetNotPlayerCheck()->SetChecked(c.notPlayer);
        tab->GetNotClassCheck()->SetChecked(c.notGroup);
        screen->ApplyChanges();
        EXPECT_EQ(o.mUnitClass, c.unitClass) << c.line;
        EXPECT_EQ(o.mExcludeClass, c.notClass ? 1 : 0);
        EXPECT_EQ(o.mExcludeOwners, c.notPlayer ? 1 : 0);
        EXPECT_EQ(o.mExcludeGroup, c.notGroup ? 1 : 0);
    }
    Pick(tab->GetUnitTypeCombo(), 2);
    tab->GetNotUnitTypeCheck()->SetChecked(true);
    screen->ApplyChanges();
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    ASSERT_NE(again->GetObject(index), nullptr);
    EXPECT_EQ(again->GetObject(index)->mUnitClass, 40u);
    EXPECT_EQ(again->GetObject(index)->mExcludeClass, 1);
    Reshow();
    unsigned long line = 0;
    ASSERT_EQ(tab->GetUnitTypeCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 2u);
    EXPECT_TRUE(tab->GetNotUnitTypeCheck()->GetIsChecked());
    // A class the list does not offer shows no line and is kept.
    o.mUnitClass = 99;
    Reshow();
    EXPECT_NE(tab->GetUnitTypeCombo()->GetCurrentSelection(line), 0);
    screen->ApplyChanges();
    EXPECT_EQ(o.mUnitClass, 99u);
}

// Units picked on the map for an object: a small world with two scouts of
// player 1 and an archer of player 2, the trigger page open on a new
// object, and the pointer's unit and band answered by the test.
ZVSEUnitRef gPointed{0, 0};
std::vector<uint32_t> gInBand;
std::vector<GERectangle> gBandsAsked;

class ObjectPickingTest : public EditorUnitsFixture {
protected:
    void SetUp() override
    {
        EditorUnitsFixture::SetUp();
        scenario = new ZVScenarioManager;
        gWorld.SetScenarioManager(scenario);
        ZVSETSObject::sPlayerCount = [] { return 3u; };
        ZVSEUnit::sPickUnit = [](const GE2DPoint&) { return gPointed; };
        ZVSEUnit::sUnitsInRectangle = [](const GERectangle& r) {
            gBandsAsked.push_back(r);
            return gInBand;
        };
        ZVUnitClass* scout = Listed(40, 5, 2);
        scout->mName = "Scout";
        ZVUnitClass* archer = Listed(41, 5, 2);
        archer->mName = "Archer";
        for (ZVUnit* u : {Place(scout, 1, 4.0f, 4.0f), Place(scout, 1, 6.0f, 4.0f), Place(archer, 2, 8.0f, 4.0f)}) {
            ASSERT_NE(u, nullptr);
            units.push_back(u->GetID());
        }
        gWorld.ProcessNewUnits();
        screen = ZVSEGetTriggerScreen(editor);
        ASSERT_NE(screen, nullptr);
        tab = dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject));
        ASSERT_NE(tab, nullptr);
        editor->SwitchPage(kzvTSPageGroup, kzvTSPage);
        Pump();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
        screen->GetControl(kzvTSNewButton)->FireTriggerEvent(1008);
        Pump();
        object = scenario->GetObject(ZVScenarioManager::kBuiltInObjects + tab->mSelection);
        ASSERT_NE(object, nullptr);
        // Named automatically.
        object->mName = UWideString("<new>");
        view = editor->GetViewRectangle();
        ASSERT_GT(view.GetWidth(), 100.0f);
    }
    void TearDown() override
    {
        ZVSETSObject::sPlayerCount = nullptr;
        ZVSEUnit::sPickUnit = nullptr;
        ZVSEUnit::sUnitsInRectangle = nullptr;
        gPointed = ZVSEUnitRef{0, 0};
        gInBand.clear();
        gBandsAsked.clear();
        EditorUnitsFixture::TearDown();
        gWorld.SetScenarioManager(nullptr);
    }
    // A press at one point and a release at another (the same for a click).
    void Press(const GE2DPoint& from, const GE2DPoint& to, bool right = false)
    {
        uitest::Entity& button = mouse.entities[right ? 4 : 3];
        button.value = 1;
        screen->UpdateMouse(from);
        button.value = 0;
        screen->UpdateMouse(to);
        Pump();
    }
    // One frame at a time: a press (a double press with twice), the
    // pointer moved while held, and the release.
    uitest::Entity& Button(bool right) { return mouse.entities[right ? 4 : 3]; }
    void Down(const GE2DPoint& at, bool right = false, bool twice = false)
    {
        Button(right).value = 1;
        Button(right).pressed = true;
        Button(right).doublePressed = twice;
        screen->UpdateMouse(at);
        mouse.EndFrame();
    }
    void MoveTo(const GE2DPoint& at)
    {
        screen->UpdateMouse(at);
        mouse.EndFrame();
    }
    void Up(const GE2DPoint& at, bool right = false)
    {
        Button(right).value = 0;
        Button(right).unpressed = true;
        screen->UpdateMouse(at);
        mouse.EndFrame();
        Pump();
    }
    GE2DPoint Middle() const { return GE2DPoint(view.GetLeft() + 200.0f, view.GetTop() + 100.0f); }
    GE2DPoint Off(float dx, float dy) const { return GE2DPoint(Middle().GetX() + dx, Middle().GetY() + dy); }
    std::vector<uint32_t> Picked() const
    {
        std::vector<uint32_t> ids;
        for (const RTSUnit* u : editor->GetSelectedUnits()) ids.push_back(u->GetID());
        return ids;
    }
    void Point(uint32_t unit) { gPointed = ZVSERefOf(*gWorld.GetUnit(unit)); }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < tab->GetUnitList()->GetNumLines(); ++i) {
            UWideString text;
            tab->GetUnitList()->GetData(text, i);
            out.emplace_back(static_cast<const char*>(text));
        }
        return out;
    }
    std::string Name() const { return static_cast<const char*>(object->mName); }
    void Reshow()
    {
        const uint32_t line = tab->mSelection;
        screen->Refresh();
        if (!tab->mHasEntry) {
            screen->GetEntryList()->ChangeSelectionIndex(line, true, false);
            Pump();
        }
    }

    ZVScenarioManager* scenario = nullptr;
    ZVSETriggerScreen* screen = nullptr;
    ZVSETSObject* tab = nullptr;
    ZVSMObject* object = nullptr;
    std::vector<uint32_t> units;
    GERectangle view;
};

TEST_F(ObjectPickingTest, ClicksAndBandsPickTheObjectsUnitsWhichAreSavedAndShownAgain)
{
    ASSERT_TRUE(tab->IsUnitListMode());
    EXPECT_TRUE(tab->GetUnitList()->GetDisplayMode() != 0);
    const std::string scout = "Scout" + std::to_string(units[0] % 1000);
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> lines;
        std::string name;
    };
    const Step steps[] = {
        {"a click on a unit adds it",
         [&] {
             Point(units[0]);
             Press(Middle(), Middle());
         },
         {"Scout"}, "<" + scout + ">"},
        {"a click on open ground keeps the units",
         [&] {
             gPointed = ZVSEUnitRef{0, 0};
             Press(Middle(), Middle());
         },
         {"Scout"}, "<" + scout + ">"},
        {"a band adds the units inside it, once each",
         [&] {
             gInBand = {units[0], units[1], units[2]};
             Press(Middle(), GE2DPoint(Middle().GetX() + 60.0f, Middle().GetY() + 40.0f));
         },
         {"Scout", "Scout", "Archer"}, "<" + scout + "+>"},
        {"a press outside the map picks nothing",
         [&] {
             Point(units[2]);
             Press(GE2DPoint(view.GetLeft() + 10.0f, view.GetBottom() + 20.0f),
                   GE2DPoint(view.GetLeft() + 10.0f, view.GetBottom() + 20.0f));
         },
         {"Scout", "Scout", "Archer"}, "<" + scout + "+>"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(Lines(), step.lines);
        EXPECT_EQ(Name(), step.name);
    }
    // A line chosen in the list takes the view to its unit.
    static uint32_t centred = 0;
    ZVSETSObject::sCentreView = [](const RTSUnit& unit) { centred = unit.GetID(); };
    tab->GetUnitList()->ChangeSelectionIndex(1, true, false);
    Pump();
    ZVSETSObject::sCentreView = nullptr;
    EXPECT_EQ(centred, units[1]);
    screen->ApplyChanges();
    EXPECT_EQ(object->mUnits, units);
    const uint32_t index = scenario->GetObjectIndex(object);
    const std::unique_ptr<ZVScenarioManager> again = TriggerScreenFixture::Reloaded(*scenario);
    ASSERT_NE(again->GetObject(index), nullptr);
    EXPECT_EQ(again->GetObject(index)->mUnits, units);
    // A right click on open ground lets every unit go; shown again, the
    // object's stored units are picked again.
    gPointed = ZVSEUnitRef{0, 0};
    Press(Middle(), Middle(), true);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(Name(), "<" + std::string(static_cast<const char*>(ZVSETSText(13001))) + ">");
    Reshow();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Scout", "Scout", "Archer"}));
    EXPECT_EQ(editor->GetSelectedUnits().size(), 3u);
    // An author's name is kept whatever is picked.
    object->mName = UWideString("Guards");
    Reshow();
    gPointed = ZVSEUnitRef{0, 0};
    Press(Middle(), Middle(), true);
    EXPECT_EQ(Name(), "Guards");
}

TEST_F(ObjectPickingTest, CriteriaModeLeavesTheMapAloneAndLetsThePickedUnitsGo)
{
    Point(units[0]);
    Press(Middle(), Middle());
    screen->ApplyChanges();
    ASSERT_EQ(object->mUnits, std::vector<uint32_t>{units[0]});
    tab->GetCriteriaRadio()->FireTriggerEvent(1001);
    Pump();
    EXPECT_TRUE(editor->GetSelectedUnits().empty());
    Point(units[1]);
    Press(Middle(), Middle());
    EXPECT_TRUE(editor->GetSelectedUnits().empty()) << "criteria mode picks nothing";
    screen->ApplyChanges();
    EXPECT_TRUE(object->mUnits.empty());
    EXPECT_EQ(object->mResolved, 0);
    // Criteria mode names the object after its owner and re-evaluation.
    EXPECT_EQ(Name().back(), '>');
    EXPECT_NE(Name().find('*'), std::string::npos);
}

// A double click on a unit adds every unit of its class in view, whoever
// owns them; the press that ends it starts no band and its release picks
// nothing more.
TEST_F(ObjectPickingTest, ADoubleClickAddsEveryUnitOfTheClassInView)
{
    auto* archerClass = dynamic_cast<ZVUnit*>(gWorld.GetUnit(units[2]))->GetClass();
    ZVUnit* ownArcher = Place(archerClass, 1, 10.0f, 4.0f);
    ASSERT_NE(ownArcher, nullptr);
    gWorld.ProcessNewUnits();
    // A scout picked first stays.
    Point(units[0]);
    Press(Middle(), Middle());
    ASSERT_EQ(Picked(), std::vector<uint32_t>{units[0]});
    // The double click on player 2's archer: its first press and release
    // pick the archer, the second press its whole class in view.
    gInBand = {units[0], units[1], ownArcher->GetID(), units[2]};
    Point(units[2]);
    Down(Middle());
    Up(Middle());
    gBandsAsked.clear();
    Down(Middle(), false, true);
    ASSERT_EQ(gBandsAsked.size(), 1u) << "the view is looked over once";
    EXPECT_EQ(gBandsAsked[0].GetLeft(), view.GetLeft());
    EXPECT_EQ(gBandsAsked[0].GetTop(), view.GetTop());
    EXPECT_EQ(gBandsAsked[0].GetRight(), view.GetRight());
    EXPECT_EQ(gBandsAsked[0].GetBottom(), view.GetBottom());
    EXPECT_EQ(Picked(), (std::vector<uint32_t>{units[0], units[2], ownArcher->GetID()}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Scout", "Archer", "Archer"}));
    EXPECT_EQ(Name(), "<Scout" + std::to_string(units[0] % 1000) + "+>");
    // Held and dragged, the double click's press draws no band and its
    // release picks nothing.
    gInBand = {units[1]};
    MoveTo(Off(80.0f, 60.0f));
    EXPECT_FALSE(tab->GetBanding());
    Up(Off(80.0f, 60.0f));
    EXPECT_EQ(Picked(), (std::vector<uint32_t>{units[0], units[2], ownArcher->GetID()}));
    // A double click on open ground picks nothing; the next click picks as
    // before.
    gPointed = ZVSEUnitRef{0, 0};
    Down(Middle(), false, true);
    Up(Middle());
    EXPECT_EQ(Picked().size(), 3u);
    Point(units[1]);
    Down(Middle());
    Up(Middle());
    EXPECT_EQ(Picked().size(), 4u);
}

// A right-button band picks exactly the units inside it (the left one adds
// them); its rectangle runs from the smaller corner whichever way it was
// dragged.
TEST_F(ObjectPickingTest, ARightButtonBandPicksExactlyTheUnitsInside)
{
    Point(units[0]);
    Press(Middle(), Middle());
    ASSERT_EQ(Picked(), std::vector<uint32_t>{units[0]});
    const struct {
        const char* what;
        bool right;
        std::vector<uint32_t> inside, picked;
    } cases[] = {
        {"a left band adds", false, {units[1]}, {units[0], units[1]}},
        {"a right band picks what it holds", true, {units[2], units[1]}, {units[2], units[1]}},
        {"a right band over open ground lets all go", true, {}, {}},
        {"a left band over open ground keeps them", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gInBand = c.inside;
        gBandsAsked.clear();
        // From the lower right to the upper left.
        Down(Off(60.0f, 40.0f), c.right);
        MoveTo(Off(30.0f, 20.0f));
        Up(Middle(), c.right);
        EXPECT_EQ(Picked(), c.picked);
        EXPECT_EQ(Lines().size(), c.picked.size());
        ASSERT_EQ(gBandsAsked.size(), 1u);
        EXPECT_EQ(gBandsAsked[0].GetLeft(), Middle().GetX());
        EXPECT_EQ(gBandsAsked[0].GetTop(), Middle().GetY());
        EXPECT_EQ(gBandsAsked[0].GetRight(), Off(60.0f, 40.0f).GetX());
        EXPECT_EQ(gBandsAsked[0].GetBottom(), Off(60.0f, 40.0f).GetY());
    }
    // A right click on a unit still adds it.
    Point(units[1]);
    Press(Middle(), Middle(), true);
    EXPECT_EQ(Picked(), std::vector<uint32_t>{units[1]});
}

// The band's outline shows over the map while it is dragged, follows the
// pointer, stays inside the map, and is gone once the button is let go;
// a press that has not moved far draws nothing.
TEST_F(ObjectPickingTest, TheBandDrawsItsOutlineWhileDragged)
{
    uitest::Display display;
    manager->ChangeDisplay(&display, 0);
    const auto drawn = [&] {
        display.lines.clear();
        editor->DrawBackground(editor->GetRectangle());
        return display.lines;
    };
    // The smallest and largest corner of the lines drawn.
    const auto extent = [](const std::vector<std::pair<GE2DPoint, GE2DPoint>>& lines) {
        GERectangle r(1e9f, 1e9f, -1e9f, -1e9f);
        for (const auto& [a, b] : lines)
            for (const GE2DPoint& p : {a, b})
                r = GERectangle(std::min(r.GetLeft(), p.GetX()), std::min(r.GetTop(), p.GetY()),
                                std::max(r.GetRight(), p.GetX()), std::max(r.GetBottom(), p.GetY()));
        return r;
    };
    EXPECT_TRUE(drawn().empty());
    Down(Middle());
    MoveTo(Off(2.0f, 1.0f));
    EXPECT_TRUE(drawn().empty()) << "not yet a band";
    MoveTo(Off(40.0f, 30.0f));
    auto lines = drawn();
    ASSERT_EQ(lines.size(), 8u);
    GERectangle r = extent(lines);
    EXPECT_EQ(r.GetLeft(), Middle().GetX());
    EXPECT_EQ(r.GetTop(), Middle().GetY());
    EXPECT_GE(r.GetRight(), Off(40.0f, 0.0f).GetX());
    EXPECT_LE(r.GetRight(), Off(41.0f, 0.0f).GetX());
    EXPECT_GE(r.GetBottom(), Off(0.0f, 30.0f).GetY());
    EXPECT_LE(r.GetBottom(), Off(0.0f, 31.0f).GetY());
    // Dragged up and left of where it began, and past the map's bottom.
    MoveTo(Off(-50.0f, -20.0f));
    r = extent(drawn());
    EXPECT_EQ(r.GetLeft(), Off(-50.0f, 0.0f).GetX());
    EXPECT_EQ(r.GetTop(), Off(0.0f, -20.0f).GetY());
    MoveTo(GE2DPoint(Middle().GetX(), view.GetBottom() + 100.0f));
    r = extent(drawn());
    EXPECT_LE(r.GetBottom(), view.GetBottom());
    EXPECT_GT(r.GetBottom(), view.GetBottom() - 3.0f);
    Up(GE2DPoint(Middle().GetX(), view.GetBottom() + 100.0f));
    EXPECT_TRUE(drawn().empty());
    // A right-button band draws too; leaving the tab mid-drag takes it off.
    Down(Middle(), true);
    MoveTo(Off(40.0f, 30.0f));
    EXPECT_EQ(drawn().size(), 8u);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSObject, true);
    EXPECT_TRUE(drawn().empty());
    manager->ChangeDisplay(nullptr, 0);
    Button(true).value = 0;
}

// The page built with the program folder's string table: every line of the
// attribute row and of the relation row has a name of its own (a text the
// table lacks would show as its number).
class SampleStringsObjectTabTest : public ::testing::Test, protected EditorRig {
protected:
    void SetUp() override
    {
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        if (dir == nullptr || !std::filesystem::exists(std::string(dir) + "/Language.str"))
            GTEST_SKIP() << "the program folder is not staged";
        StartEditor(std::string(dir) + "/Language.dll");
        started = true;
        gWorld.SetScenarioManager(new ZVScenarioManager);
    }
    void TearDown() override
    {
        if (!started) return;
        StopEditor();
        gWorld.SetScenarioManager(nullptr);
    }
    bool started = false;
};

TEST_F(SampleStringsObjectTabTest, EveryAttributeAndRelationLineIsNamed)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(editor);
    ASSERT_NE(screen, nullptr);
    auto* tab = dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject));
    ASSERT_NE(tab, nullptr);
    struct Row {
        UIComboBox* combo;
        unsigned long lines;
        long firstId;
    };
    for (const Row& row : {Row{tab->GetAttributeCombo(), 78, 29100}, Row{tab->GetRelationCombo(), 3, 29001}}) {
        ASSERT_EQ(row.combo->GetListBox()->GetNumLines(), row.lines) << row.firstId;
        std::set<std::string> names;
        for (unsigned long line = 0; line < row.lines; ++line) {
            UWideString text;
            row.combo->GetListBox()->GetData(text, line);
            const char* chars = static_cast<const char*>(text);
            const std::string name = chars != nullptr ? chars : "";
            EXPECT_FALSE(name.empty()) << row.firstId + long(line);
            EXPECT_NE(name, std::to_string(row.firstId + long(line))) << "no text for " << row.firstId + long(line);
            EXPECT_TRUE(names.insert(name).second) << name << " names two lines";
        }
    }
}

} // namespace
