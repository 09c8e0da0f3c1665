// The object tab's definition: the mode, the class criterion with its unit
// sets, the owner and the count range.

#include <string>

#include "TriggerScreenFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "halvenmoor/editor/ZVSETSObject.h"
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

} // namespace
