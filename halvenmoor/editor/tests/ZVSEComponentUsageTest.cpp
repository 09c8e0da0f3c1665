// The usage search: what refers to a trigger, a condition, an area or a
// camera path, and the jumps of its lines.

#include <string>
#include <vector>

#include "TriggerScreenFixture.h"
#include "halvenmoor/editor/ZVSEComponentUsage.h"

namespace {

using UsageTest = TriggerScreenFixture;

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
    for (const char* name : {"c3", "c4"}) m.NewCondition(uint32_t(m.mConditions.size()))->mName = UWideString(name);
    for (const char* name : {"e1", "e2"}) m.NewEffect(uint32_t(m.mEffects.size()))->mName = UWideString(name);
    m.NewArea(2)->mName = UWideString("a2");
    m.NewArea(3)->mName = UWideString("a3");
    // Triggers 0 and 2 test condition 4; condition 3 names trigger 1;
    // effect 2 uses area 3 and fires trigger 1.
    m.mTriggers[0]->SetCondition(0, 0, 4);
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
    // An area used by an effect and an object's area test.
    m.mEffects[1]->mFamily = ZVSMEffect::kGame;
    m.mEffects[1]->mGameKind = ZVSMEffect::kCalamity;
    m.mEffects[1]->mUseArea = 1;
    m.mEffects[1]->mArea = 3;
    const auto areaUsers = Lines(ZVSETSFindUsages(m, kzvTSArea, 3));
    const auto viaEffect = [&] {
        for (const std::string& l : areaUsers)
            if (l == "2:0:e1") return true;
        return false;
    }();
    EXPECT_EQ(m.mEffects[1]->UsesArea(3), viaEffect);
    // Camera paths: triggers whose effects play them (none here).
    EXPECT_TRUE(ZVSETSFindUsages(m, kzvTSCamera, 0).empty());
}

TEST_F(UsageTest, ADoubleClickFillsTheFormAndItsLinesJump)
{
    scenario->NewTrigger(0)->mName = UWideString("first");
    scenario->NewTrigger(1)->mName = UWideString("second");
    scenario->NewCondition(3)->mName = UWideString("watch");
    scenario->mTriggers[1]->SetCondition(0, 0, 3);
    OpenPage();
    screen->ShowTab(kzvTSFirstTabButton + kzvTSCondition, true);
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
    EXPECT_EQ(form->GetList()->GetNumLines(), 1u);
    manager->PopAll();
}

} // namespace
