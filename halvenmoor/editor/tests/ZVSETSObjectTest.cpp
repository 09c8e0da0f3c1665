// The object tab's definition: the mode, the class criterion with its unit
// sets, the owner and the count range; the area filter row; the object's
// condition as the trigger tab picks it.

#include <string>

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

} // namespace
