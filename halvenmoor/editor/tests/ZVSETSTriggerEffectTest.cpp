// The trigger family of the effect tab and the computer players' behaviour
// switch, military target, kept object and favourite units: authored, saved
// and read back; values no line shows are kept.

#include <functional>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

class TriggerEffectTest : public EffectTabTest {
public:
    void SetUp() override
    {
        EffectTabTest::SetUp();
        scenario->NewObject(1)->mName = UWideString("depot");
        scenario->NewArea(2);
        for (const char* name : {"opening", "ambush", "finale"})
            scenario->NewTrigger(uint32_t(scenario->mTriggers.size()))->mName = UWideString(name);
    }
    ZVSMEffect& OpenTriggerEffect()
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kTrigger - 1);
        return e;
    }
    ZVSMEffect& OpenToggle()
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
        Pick(panel().mCombos[0], 4);
        return e;
    }
};

struct Row {
    std::function<ZVSMEffect&(TriggerEffectTest&)> author;
    std::function<void(const ZVSMEffect&)> check;
};

TEST_F(TriggerEffectTest, TriggerActionsAndComputerPlayerKindsSavedAndReloaded)
{
    const Row rows[] = {
        {[](TriggerEffectTest& f) -> ZVSMEffect& {
             ZVSMEffect& e = f.OpenTriggerEffect();
             f.Pick(f.panel().mScenarioCombos[0], 1);
             f.Pick(f.panel().mRefreshCombos[1], 2);
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kTrigger));
             EXPECT_EQ(e.mTrigger, 1u);
             EXPECT_EQ(e.mTriggerAction, 2u);
             EXPECT_STREQ(static_cast<const char*>(e.mName), "<ambush 29652>");
         }},
        {[](TriggerEffectTest& f) -> ZVSMEffect& {
             ZVSMEffect& e = f.OpenToggle();
             EXPECT_EQ(f.panel().mCombos[1]->GetListBox()->GetNumLines(), 8u);
             f.Pick(f.panel().mCombos[1], 3);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             f.Fire(f.panel().mRadioButtons[1], 1001);
             EXPECT_FALSE(f.panel().mRadioButtons[0]->GetIsChecked());
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kAI));
             EXPECT_EQ(e.mAIKind, 4u);
             EXPECT_EQ(e.mAIToggle, 3u);
             EXPECT_EQ(e.mFlag, 0);
         }},
        // The military target: area 1, taken away, the second option.
        {[](TriggerEffectTest& f) -> ZVSMEffect& {
             ZVSMEffect& e = f.OpenEffect();
             f.Pick(f.tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
             f.Pick(f.panel().mCombos[0], 0);
             f.Fire(f.panel().mRadioButtons[3], 1001);
             f.Fire(f.panel().mRadioButtons[2], 1001);
             f.Pick(f.panel().mScenarioCombos[1], 1);
             f.Fire(f.panel().mRadioButtons[1], 1001);
             f.Fire(f.panel().mRadioButtons[4], 1001);
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAIKind, 0u);
             EXPECT_EQ(e.mUseAreaA, 1);
             EXPECT_EQ(e.mAreaA, 1u);
             EXPECT_EQ(e.mOption3, 0);
             EXPECT_EQ(e.mOption1, 1);
         }},
        // Keeping an object up: the object the computer player keeps.
        {[](TriggerEffectTest& f) -> ZVSMEffect& {
             ZVSMEffect& e = f.OpenEffect();
             f.Pick(f.tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
             f.Pick(f.panel().mCombos[0], 3);
             f.Pick(f.panel().mScenarioCombos[1], 1);
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAIKind, 3u);
             EXPECT_EQ(e.mObject, 1u);
         }},
    };
    AuthorSaveAndReload<Row>(
        rows, std::size(rows), [this](const Row& r) -> ZVSMEffect& { return r.author(*this); },
        [](const Row& r, const ZVSMEffect& e) { r.check(e); });
}

TEST_F(TriggerEffectTest, ATriggerPastTheListIsKeptAndNamedAsMissing)
{
    ZVSMEffect& e = OpenTriggerEffect();
    e.mFamily = ZVSMEffect::kTrigger;
    e.mTrigger = 9;
    e.mTriggerAction = 7;
    const std::string before = SavedBytes(*scenario);
    screen->Refresh();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // An author's name stays when another trigger is chosen.
    e.mName = UWideString("<");
    screen->Refresh();
    Pick(panel().mRefreshCombos[1], 0);
    screen->ApplyChanges();
    EXPECT_STREQ(static_cast<const char*>(e.mName), "<13001 29650>");
    EXPECT_EQ(e.mTrigger, 9u);
    Type(screen->GetNameEditBox(), "Mine");
    screen->ApplyChanges();
    Pick(panel().mScenarioCombos[0], 2);
    screen->ApplyChanges();
    EXPECT_STREQ(static_cast<const char*>(e.mName), "Mine");
    EXPECT_EQ(e.mTrigger, 2u);
}

TEST_F(TriggerEffectTest, ABehaviourPastTheListIsKept)
{
    ZVSMEffect& e = OpenToggle();
    e.mFamily = ZVSMEffect::kAI;
    e.mAIKind = 4;
    e.mAIToggle = 9;
    e.mFlag = 1;
    const std::string before = SavedBytes(*scenario);
    screen->Refresh();
    EXPECT_TRUE(panel().mRadioButtons[0]->GetIsChecked());
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
}

} // namespace

namespace {

class FavoriteUnitTest : public TriggerEffectTest {
public:
    void TearDown() override
    {
        for (int32_t id : mClasses) {
            gUnitClassTable[size_t(id)]->Dereference();
            gUnitClassTable[size_t(id)] = nullptr;
        }
        TriggerEffectTest::TearDown();
    }
    void AddClass(int32_t id, const char* name, uint8_t domain, bool offered)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 0, name), mSources);
        ASSERT_NE(c, nullptr);
        if (offered) c->mClassFlags.Set(8);
        c->mMovementDomain = domain;
        gUnitClassTable[size_t(id)] = c;
        mClasses.push_back(id);
    }
    unsigned long Lines(size_t combo) { return panel().mCombos[combo]->GetListBox()->GetNumLines(); }

    FixtureSources mSources;
    std::vector<int32_t> mClasses;
};

TEST_F(FavoriteUnitTest, ClassesListedByElementSavedAndKeptThroughObjectEdits)
{
    AddClass(50, "Glider", kzvDomainAir | kzvDomainLand, true);
    AddClass(51, "Pikeman", kzvDomainLand, true);
    AddClass(52, "Barge", kzvDomainLand | kzvDomainWater, true);
    AddClass(53, "Galley", kzvDomainWater, true);
    AddClass(54, "Cart", kzvDomainLand, false);
    const Row rows[] = {
        {[](TriggerEffectTest& t) -> ZVSMEffect& {
             auto& f = static_cast<FavoriteUnitTest&>(t);
             ZVSMEffect& e = f.OpenEffect();
             f.Pick(f.tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
             f.Pick(f.panel().mCombos[0], ZVSMEffect::kAISetFavoriteUnit);
             // Air whatever else it crosses; land and sea counts as sea; a
             // class not marked for it is in no list.
             EXPECT_EQ(f.Lines(1), 1u);
             EXPECT_EQ(f.Lines(2), 1u);
             EXPECT_EQ(f.Lines(3), 2u);
             f.Pick(f.panel().mCombos[1], 0);
             f.Pick(f.panel().mCombos[2], 0);
             f.Pick(f.panel().mCombos[3], 1);
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAIKind, ZVSMEffect::kAISetFavoriteUnit);
             EXPECT_EQ(e.mTargetObject, 50u);
             EXPECT_EQ(e.mValueA, 51u);
             EXPECT_EQ(e.mValueB, 53u);
         }},
    };
    AuthorSaveAndReload<Row>(
        rows, std::size(rows), [this](const Row& r) -> ZVSMEffect& { return r.author(*this); },
        [](const Row& r, const ZVSMEffect& e) { r.check(e); });

    // The classes are no object references.
    ZVSMEffect& e = *scenario->mEffects.back();
    scenario->NewObject(1)->mName = UWideString("aaa");
    scenario->DuplicateObject(ZVScenarioManager::kBuiltInObjects);
    scenario->SortObjects();
    EXPECT_EQ(e.mTargetObject, 50u);
    EXPECT_EQ(e.mValueA, 51u);
    EXPECT_EQ(e.mValueB, 53u);
}

TEST_F(FavoriteUnitTest, AClassNoListShowsIsKept)
{
    AddClass(51, "Pikeman", kzvDomainLand, true);
    ZVSMEffect& e = OpenEffect();
    e.mFamily = ZVSMEffect::kAI;
    e.mAIKind = ZVSMEffect::kAISetFavoriteUnit;
    e.mTargetObject = 2048;
    e.mValueA = 54;
    e.mValueB = 7;
    const std::string before = SavedBytes(*scenario);
    screen->Refresh();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    Pick(panel().mCombos[2], 0);
    screen->ApplyChanges();
    EXPECT_EQ(e.mValueA, 51u);
    EXPECT_EQ(e.mTargetObject, 2048u);
}

} // namespace
