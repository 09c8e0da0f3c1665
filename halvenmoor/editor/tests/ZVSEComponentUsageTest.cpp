// The usage search: what refers to a trigger, a condition, an area or a
// camera path, and the jumps of its lines.

#include <string>
#include <vector>

#include "TriggerScreenFixture.h"
#include "halvenmoor/editor/ZVSEComponentUsage.h"

namespace {

using UsageTest = TriggerScreenFixture;

// Flattens each hit to "kind:line:name" in the order found, so one comparison checks which records
// were found, how they are ordered and which line a jump would go to.
std::vector<std::string> Lines(const std::vector<ZVSETSUIComponentData>& found)
{
    std::vector<std::string> out;
    for (const ZVSETSUIComponentData& d : found)
        out.push_back(std::to_string(d.mKind) + ":" + std::to_string(d.mLine) + ":" + static_cast<const char*>(d.mName));
    return out;
}

TEST_F(UsageTest, SearchesListExactlyTheReferringRecords)
{
    ZVScenarioManager& m = *scenario;
    for (const char* name : {"t0", "t1", "t2"}) m.NewTrigger(uint32_t(m.mTriggers.size()))->mName = UWideString(name);
    // The index asked for is the current size, so the digit in a name matches its index only if
    // the manager starts with three conditions and, for the effects below, one. The later
    // mConditions[3] and mEffects[2] rely on that.
    for (const char* name : {"c3", "c4"}) m.NewCondition(uint32_t(m.mConditions.size()))->mName = UWideString(name);
    for (const char* name : {"e1", "e2"}) m.NewEffect(uint32_t(m.mEffects.size()))->mName = UWideString(name);
    m.NewArea(2)->mName = UWideString("a2");
    m.NewArea(3)->mName = UWideString("a3");
    // Triggers 0 and 2 test condition 4; condition 3 names trigger 1;
    // effect 2 uses area 3 and fires trigger 1.
    m.mTriggers[0]->SetCondition(0, 0, 4);
    // The second argument differs from trigger 0's, so a search that looked at the first place
    // alone would miss t2.
    m.mTriggers[2]->SetCondition(0, 1, 4);
    m.mTriggers[1]->SetCondition(0, 0, 3);
    m.mConditions[3]->mKind = ZVSMCondition::kTriggerAttribute;
    m.mConditions[3]->mTrigger = 1;
    m.mEffects[2]->mFamily = ZVSMEffect::kTrigger;
    m.mEffects[2]->mTrigger = 1;
    struct Case {
        uint32_t kind, index;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {kzvTSCondition, 4, {"0:0:t0", "0:2:t2"}},
        {kzvTSCondition, 3, {"0:1:t1"}},
        {kzvTSTrigger, 1, {"1:0:c3", "2:1:e2"}},
        {kzvTSTrigger, 0, {}},
        // Built-in condition 0 is what every other trigger tests.
        {kzvTSCondition, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(ZVSETSFindUsages(m, c.kind, c.index)), c.expected) << c.kind << " " << c.index;
    // An area that an effect moves units to and an object tests.
    m.mEffects[1]->mFamily = ZVSMEffect::kObject;
    m.mEffects[1]->mObjectKind = 6;
    m.mEffects[1]->mTargetArea = 3;
    ZVSMObject* o = m.NewObject(1);
    o->mName = UWideString("o1");
    o->mAreaTest = ZVSMObject::kInside;
    o->mArea = 3;
    EXPECT_EQ(Lines(ZVSETSFindUsages(m, kzvTSArea, 3)), (std::vector<std::string>{"2:0:e1", "3:0:o1"}));
    EXPECT_TRUE(ZVSETSFindUsages(m, kzvTSArea, 2).empty());
    // A camera path: the triggers whose effects play it.
    m.mEffects[2]->mFamily = ZVSMEffect::kPlayer;
    m.mEffects[2]->mPlayerKind = ZVSMEffect::kPlayerView;
    m.mEffects[2]->mFlag = 1;
    // This is the path number searched for: path 0 is found, path 1 is not, although mFlag is 1.
    m.mEffects[2]->mValueA = 0;
    // Camera hits are reported as triggers, so the effect has to hang in one to be listed.
    m.mTriggers[2]->SetEffect(0, 0, 2);
    EXPECT_EQ(Lines(ZVSETSFindUsages(m, kzvTSCamera, 0)), (std::vector<std::string>{"0:2:t2"}));
    EXPECT_TRUE(ZVSETSFindUsages(m, kzvTSCamera, 1).empty());
}

TEST_F(UsageTest, ADoubleClickFillsTheFormAndItsLinesJump)
{
    scenario->NewTrigger(0)->mName = UWideString("first");
    scenario->NewTrigger(1)->mName = UWideString("second");
    scenario->NewCondition(3)->mName = UWideString("watch");
    scenario->mTriggers[1]->SetCondition(0, 0, 3);
    OpenPage();
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
    // No entry is picked by hand: the tab must already have its one condition selected for the
    // lookup to run.
    Fire(screen->GetEntryList(), 1004);
    ZVSETSComponentUsageForm* form = screen->GetUsageForm();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->GetList()->GetNumLines(), 1u);
    EXPECT_NE(std::string(static_cast<const char*>(form->GetTitle())).find("\"watch\""), std::string::npos);
    EXPECT_NE(std::string(static_cast<const char*>(ZVSETSUIComponentListBox::LineText(*form->GetList()->Begin())))
                  .find(": \"second\""),
              std::string::npos);
    form->GetList()->ChangeSelectionIndex(0, false, false);
    form->GetList()->JumpToSelection();
    EXPECT_EQ(screen->GetCurrentTabIndex(), kzvTSTrigger);
    EXPECT_EQ(screen->GetCurrentTab()->mSelection, 1u);
    // With nothing selected the double click looks nothing up.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSArea, true);
    Fire(screen->GetEntryList(), 1004);
    // The one line is left over from the search for "watch"; a lookup here would have replaced it.
    EXPECT_EQ(form->GetList()->GetNumLines(), 1u);
    manager->PopAll();
}

} // namespace
