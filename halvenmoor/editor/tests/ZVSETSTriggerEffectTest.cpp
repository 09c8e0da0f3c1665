// The trigger family of the effect tab and the computer players' behaviour
// switch, military target, kept object, behaviour values and favourite
// units: authored, saved and read back; values no line shows are kept.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/orders/ZVUnitScript.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Drives the effect tab the way an author would, choosing lines, firing buttons and moving
// sliders, then checks the effect record, its composed name or the scenario's saved bytes. Rows of
// an author step and a check step go through AuthorSaveAndReload. Tests for kept values write the
// record directly, take SavedBytes, then call Reshow and ApplyChanges and compare; the bytes must
// be taken after the writes and before Reshow, or a change made by showing would go unnoticed. The
// two derived fixtures add global state, unit classes or a list of value ranges, and undo it in
// TearDown before the base fixture's own.
class TriggerEffectTest : public EffectTabTest {
public:
    void SetUp() override
    {
        EffectTabTest::SetUp();
        scenario->NewObject(1)->mName = UWideString("depot");
        scenario->NewArea(2);
        // Each trigger takes the current count as its number, so opening is 0, ambush 1 and finale
        // 2, the same as their lines in the trigger combo.
        for (const char* name : {"opening", "ambush", "finale"})
            scenario->NewTrigger(uint32_t(scenario->mTriggers.size()))->mName = UWideString(name);
    }
    ZVSMEffect& OpenTriggerEffect()
    {
        ZVSMEffect& e = OpenEffect();
        // The family combo has no line for family 0, so a family's line is its value less one.
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kTrigger - 1);
        return e;
    }
    // Opens an effect on the computer player family with kind 4, the behaviour switch. Under this
    // kind mCombos[1] chooses the behaviour and the first two radio buttons set mFlag.
    ZVSMEffect& OpenToggle()
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
        Pick(panel().mCombos[0], 4);
        return e;
    }
};

// One authoring case. The author step works the panel and returns the effect it edited; the check
// step is handed an effect to compare and captures nothing, so it can't lean on the state of the
// authoring step.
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
             // The name joins the trigger's name with a text number of 29650 plus the action:
             // action 2 gives 29652.
             EXPECT_STREQ(static_cast<const char*>(e.mName), "<ambush 29652>");
         }},
        {[](TriggerEffectTest& f) -> ZVSMEffect& {
             ZVSMEffect& e = f.OpenToggle();
             EXPECT_EQ(f.panel().mCombos[1]->GetListBox()->GetNumLines(), 8u);
             f.Pick(f.panel().mCombos[1], 3);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             // The first button is fired and then the second, so the check proves that they
             // exclude each other and that the last one fired decides mFlag, here 0.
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
             // Buttons 3 and 2 are fired first and 1 and 4 later, so the checks see what is left
             // after choices have been changed, not only the result of a first click.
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
             // The same combo that filled mAreaA under kind 0 fills mObjectA under kind 3; the
             // chosen kind decides which field a shared control writes.
             f.Pick(f.panel().mScenarioCombos[1], 1);
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAIKind, 3u);
             EXPECT_EQ(e.mObjectA, 1u);
         }},
    };
    // The row's author step needs the fixture, so the first lambda captures this and passes it on;
    // the check step needs only the row and the effect.
    AuthorSaveAndReload<Row>(
        rows, std::size(rows), [this](const Row& r) -> ZVSMEffect& { return r.author(*this); },
        [](const Row& r, const ZVSMEffect& e) { r.check(e); });
}

TEST_F(TriggerEffectTest, ATriggerPastTheListIsKeptAndNamedAsMissing)
{
    ZVSMEffect& e = OpenTriggerEffect();
    e.mFamily = ZVSMEffect::kTrigger;
    // The fixture has triggers 0 to 2, so 9 matches no line, and action 7 matches none either.
    // Applying an untouched panel must write back neither a blank nor a first line in their place.
    e.mTrigger = 9;
    e.mTriggerAction = 7;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // An author's name stays when another trigger is chosen.
    e.mName = UWideString("<");
    Reshow();
    Pick(panel().mRefreshCombos[1], 0);
    screen->ApplyChanges();
    // The stored "<" gives way to a composed name, while the typed "Mine" further down survives.
    // Text 13001 stands in for trigger 9, which doesn't exist, and 29650 belongs to action 0.
    EXPECT_STREQ(static_cast<const char*>(e.mName), "<13001 29650>");
    // Choosing an action must leave the trigger field alone, even though its combo has no line for
    // the stored value.
    EXPECT_EQ(e.mTrigger, 9u);
    Type(screen->GetNameEditBox(), "Mine");
    // The typed name is applied on its own first, so that the later choice of trigger 2 meets a
    // name already stored as the author's.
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
    // The behaviour list has 8 lines, 0 to 7, so 9 lies past its end.
    e.mAIToggle = 9;
    e.mFlag = 1;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    // The reverse of the button check above: a stored mFlag of 1 is shown as the first button
    // checked.
    EXPECT_TRUE(panel().mRadioButtons[0]->GetIsChecked());
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
}

TEST_F(TriggerEffectTest, ComposedNamesOfTriggerAndComputerPlayerEffects)
{
    // One naming case: ai selects the family to open, edit makes the choices, and name is both the
    // expected text and the trace label on failure.
    struct Case {
        bool ai;
        std::function<void(TriggerEffectTest&)> edit;
        const char* name;
    };
    const Case cases[] = {
        {false, [](TriggerEffectTest& f) { f.Pick(f.panel().mScenarioCombos[0], 0); }, "<opening 29650>"},
        {false,
         [](TriggerEffectTest& f) {
             f.Pick(f.panel().mScenarioCombos[0], 2);
             f.Pick(f.panel().mRefreshCombos[1], 1);
         },
         "<finale 29651>"},
        // A trigger past the list is named by the missing subject's text.
        {false,
         [](TriggerEffectTest& f) {
             // What was chosen so far is applied before the record is changed by hand, and Reshow
             // then makes the panel read the record again. The edit gets only the fixture, so it
             // reaches the effect through the tab.
             f.screen->ApplyChanges();
             f.tab->GetRecord()->mTrigger = 9;
             f.Reshow();
             f.Pick(f.panel().mRefreshCombos[1], 2);
         },
         "<13001 29652>"},
        // An action no line shows adds nothing.
        {false,
         [](TriggerEffectTest& f) {
             f.Pick(f.panel().mScenarioCombos[0], 1);
             f.screen->ApplyChanges();
             f.tab->GetRecord()->mTriggerAction = 7;
             // Nothing is picked after Reshow here: the name has to be composed with the unlisted
             // action still in the record.
             f.Reshow();
         },
         "<ambush>"},
        // A computer player's effect is named by its kind alone, whatever
        // player or detail is chosen.
        {true, [](TriggerEffectTest& f) { f.Pick(f.panel().mCombos[0], 0); }, "<29690>"},
        {true, [](TriggerEffectTest& f) { f.Pick(f.panel().mCombos[0], 3); }, "<29693>"},
        {true,
         [](TriggerEffectTest& f) {
             f.Pick(f.panel().mCombos[0], 4);
             f.Pick(f.panel().mCombos[1], 2);
             f.Pick(f.panel().mPlayerCombos[0], 1);
         },
         "<29694>"},
        {true, [](TriggerEffectTest& f) { f.Pick(f.panel().mCombos[0], 6); }, "<29696>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ai) {
            // OpenToggle isn't used because it already picks kind 4, and each case must choose its
            // own kind.
            OpenEffect();
            Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
        } else {
            OpenTriggerEffect();
        }
        c.edit(*this);
        ExpectComposedName(c.name);
    }
    // An author's name follows neither family's settings.
    for (const bool ai : {false, true}) {
        SCOPED_TRACE(ai);
        ZVSMEffect& e = ai ? OpenToggle() : OpenTriggerEffect();
        Type(screen->GetNameEditBox(), "Mine");
        // The name has to be stored before the picks below, since they are the changes that would
        // otherwise recompose it.
        screen->ApplyChanges();
        if (ai) {
            Pick(panel().mCombos[1], 1);
            Pick(panel().mCombos[0], 5);
        } else {
            Pick(panel().mScenarioCombos[0], 2);
            Pick(panel().mRefreshCombos[1], 1);
        }
        screen->ApplyChanges();
        EXPECT_STREQ(static_cast<const char*>(e.mName), "Mine");
    }
}

} // namespace

namespace {

// Fills slots of the global unit class table for a test and empties them afterwards. mClasses
// lists the slots to release, so an id may be added only once per test: a second entry would find
// its slot already null in TearDown.
class FavoriteUnitTest : public TriggerEffectTest {
public:
    void TearDown() override
    {
        for (int32_t id : mClasses) {
            // The slot is set to null after its reference is dropped, so that later tests don't
            // find a released class in the table.
            gUnitClassTable[size_t(id)]->Dereference();
            gUnitClassTable[size_t(id)] = nullptr;
        }
        // The behaviour scripts the sample classes bound.
        ZVFreeUnitScripts();
        TriggerEffectTest::TearDown();
    }
    // Builds a class from a sample record and enters it under its id. Without the flag set for
    // offered, the class exists but appears in no favourite list. A failed ASSERT_NE leaves only
    // this helper, and the calling test runs on without the class.
    void AddClass(int32_t id, const char* name, uint8_t domain, bool offered)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 0, name), mSources);
        ASSERT_NE(c, nullptr);
        if (offered) c->mClassFlags.Set(8);
        c->mMovementDomain = domain;
        gUnitClassTable[size_t(id)] = c;
        mClasses.push_back(id);
    }
    // Under the favourite unit kind, combos 1, 2 and 3 are the air, land and sea lists.
    unsigned long Lines(size_t combo) { return panel().mCombos[combo]->GetListBox()->GetNumLines(); }

    // A member rather than a local, so it outlives the classes created from it, which TearDown
    // releases.
    FixtureSources mSources;
    std::vector<int32_t> mClasses;
};

TEST_F(FavoriteUnitTest, ClassesListedByElementSavedAndKeptThroughObjectEdits)
{
    // By the expected counts, Glider is the one air line, Pikeman the one land line, and Barge and
    // Galley the two sea lines. Cart is a land class but not offered.
    AddClass(50, "Glider", kzvDomainAir | kzvDomainLand, true);
    AddClass(51, "Pikeman", kzvDomainLand, true);
    AddClass(52, "Barge", kzvDomainLand | kzvDomainWater, true);
    AddClass(53, "Galley", kzvDomainWater, true);
    AddClass(54, "Cart", kzvDomainLand, false);
    const Row rows[] = {
        {[](TriggerEffectTest& t) -> ZVSMEffect& {
             // Row hands over the base fixture, but the object passed in is this test's own
             // fixture, so the downcast holds.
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
    // Adding, duplicating and sorting objects can change object numbers. mTargetObject holds a
    // class id under this kind, so 50 has to stay 50 however the objects move.
    scenario->NewObject(1)->mName = UWideString("aaa");
    scenario->DuplicateObject(ZVScenarioManager::kBuiltInObjects);
    scenario->SortObjects();
    EXPECT_EQ(e.mTargetObject, 50u);
    EXPECT_EQ(e.mValueA, 51u);
    EXPECT_EQ(e.mValueB, 53u);
}

// The sample data's own classes in the lists: the biplane is offered as an
// air favourite and the amphibian, which crosses land and sea, as a sea
// one beside the war galley; the spearman is a land favourite.
TEST_F(FavoriteUnitTest, TheSampleBiplaneAndAmphibianAreOfferedInTheirLists)
{
    // The test depends on staged game data and fails, rather than skips, when the variable or the
    // file is absent.
    const char* dir = std::getenv("CORVANE_GAME_DIR");
    ASSERT_NE(dir, nullptr) << "CORVANE_GAME_DIR is not set";
    std::ifstream in(std::string(dir) + "/data/db/dbobjects.dat", std::ios::binary);
    ASSERT_TRUE(in) << "the sample unit objects are staged";
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration. Binary mode keeps the bytes free of newline translation.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ZVTableInfo* info = ZVFindTableInfo(2);
    ASSERT_NE(info, nullptr);
    std::vector<ZVTableRecord> records;
    std::string error;
    // Zero means success; on failure the parser's own error text is printed with the assertion.
    ASSERT_EQ(ZVParseTable(bytes, info->mLayout, records, error, info->mFile), 0) << error;
    struct Sample {
        int32_t id;
        const char* name;
        unsigned long combo; // 1 air, 2 land, 3 sea
    } const samples[] = {{20, "Spearman", 2}, {24, "War Galley", 3}, {200, "Biplane", 1}, {202, "Amphibian", 3}};
    for (const Sample& sample : samples) {
        // A sample's id is also its index among the records, so the bound is checked before the
        // access below.
        ASSERT_LT(size_t(sample.id), records.size());
        ZVUnitClass* c = ZVCreateUnitClass(records[size_t(sample.id)], mSources);
        ASSERT_NE(c, nullptr) << sample.name;
        // The movement domain is the class table's to complete; it follows
        // the kind (3 air, 4 water, 8 land and water, 5 land).
        const int32_t kind = c->mKind;
        c->mMovementDomain = kind == 3 ? kzvDomainAir : kind == 4 ? kzvDomainWater : kind == 8 ? kzvDomainLand | kzvDomainWater
                                                                                             : kzvDomainLand;
        // Unlike AddClass, this loop doesn't touch mClassFlags, so whether a class is offered
        // rests on the sample data itself.
        gUnitClassTable[size_t(sample.id)] = c;
        mClasses.push_back(sample.id);
    }
    OpenEffect();
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
    Pick(panel().mCombos[0], ZVSMEffect::kAISetFavoriteUnit);
    const auto lines = [&](unsigned long combo) {
        std::vector<std::string> out;
        UILBString* list = panel().mCombos[combo]->GetListBox();
        for (unsigned long i = 0; i < list->GetNumLines(); ++i)
            out.emplace_back(static_cast<const char*>(list->GetData(i).GetText()));
        return out;
    };
    for (const Sample& sample : samples) {
        // Every sample is looked up in all three lists, so a class must be present in its own and
        // absent from the other two. Amphibian, for instance, gets land and water from kind 8 and
        // may appear in list 3 alone.
        for (unsigned long combo = 1; combo <= 3; ++combo) {
            const std::vector<std::string> shown = lines(combo);
            const bool listed = std::find(shown.begin(), shown.end(), sample.name) != shown.end();
            EXPECT_EQ(listed, combo == sample.combo) << sample.name << " in list " << combo;
        }
    }
    // Chosen, the biplane and the amphibian are what the effect keeps.
    const std::vector<std::string> sea = lines(3);
    Pick(panel().mCombos[1], 0);
    // The line is searched by name because the sea list also holds War Galley. The loop above has
    // already reported a failure if the name isn't there.
    Pick(panel().mCombos[3], uint32_t(std::find(sea.begin(), sea.end(), "Amphibian") - sea.begin()));
    screen->ApplyChanges();
    const ZVSMEffect& e = *scenario->mEffects.back();
    EXPECT_EQ(e.mTargetObject, 200u);
    EXPECT_EQ(e.mValueB, 202u);
}

TEST_F(FavoriteUnitTest, AClassNoListShowsIsKept)
{
    AddClass(51, "Pikeman", kzvDomainLand, true);
    ZVSMEffect& e = OpenEffect();
    e.mFamily = ZVSMEffect::kAI;
    e.mAIKind = ZVSMEffect::kAISetFavoriteUnit;
    // Only Pikeman, class 51, has been added, so none of these three ids has a line in its list.
    e.mTargetObject = 2048;
    e.mValueA = 54;
    e.mValueB = 7;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    Pick(panel().mCombos[2], 0);
    screen->ApplyChanges();
    EXPECT_EQ(e.mValueA, 51u);
    // A pick in the land list replaces mValueA only; the unlisted air choice stays as stored.
    EXPECT_EQ(e.mTargetObject, 2048u);
}

} // namespace

namespace {

// Returns an owned string because the converted text belongs to the local wide string, which ends
// with the call.
std::string LabelText(const UITextLabel* label)
{
    UWideString text;
    label->GetText(text, 0);
    return static_cast<const char*>(text);
}

// Replaces the global source of behaviour values with a fixed list, so that the ranges are known,
// and clears it again in TearDown. Slider rows 0, 1 and 2 stand for mValueA, mValueB and
// mFloatValue.
class BehaviorValueTest : public TriggerEffectTest {
public:
    void SetUp() override
    {
        TriggerEffectTest::SetUp();
        ZVSETSEffect::sBehaviorChoices = [] {
            // An entry holds the number stored in mAIAttribute, then minimum and maximum for the
            // first integer, the second integer and the real, and last the real's steps to a unit.
            std::vector<ZVSETSEffect::BehaviorChoice> out(3);
            // Two integers (the first from a negative minimum) and a real.
            out[0] = {7, -10, 10, 0, 50, 0, 100, 100};
            // One integer alone; the real's steps of 0 count as 1.
            out[1] = {12, 3, 3, 1, 4, 2, 6, 0};
            out[2] = {40, 0, 0, 0, 0, 0, 0, 1};
            return out;
        };
    }
    void TearDown() override
    {
        ZVSETSEffect::sBehaviorChoices = nullptr;
        TriggerEffectTest::TearDown();
    }
    ZVSMEffect& OpenBehavior()
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
        Pick(panel().mCombos[0], 5);
        return e;
    }
    UISlider* Slider(size_t row) { return panel().mSliders[row]; }
    // Value labels are three apart, starting at 6: rows 0, 1 and 2 use labels 6, 9 and 12.
    UITextLabel* Value(size_t row) { return panel().mLabels[6 + 3 * row]; }
    bool RowShown(size_t row) { return Slider(row)->GetDisplayMode() == 1u; }
};

TEST_F(BehaviorValueTest, ValuesAuthoredOverTheirRangesSavedAndReloaded)
{
    const Row rows[] = {
        {[](TriggerEffectTest& t) -> ZVSMEffect& {
             auto& f = static_cast<BehaviorValueTest&>(t);
             ZVSMEffect& e = f.OpenBehavior();
             f.Pick(f.panel().mCombos[1], 0);
             EXPECT_EQ(LabelText(f.panel().mLabels[5]), "-10:10");
             // Sliders count from zero, so the range -10 to 10 becomes 0 to 20, and a position is
             // turned into a value by adding the minimum.
             EXPECT_EQ(f.Slider(0)->GetMaxRange(), 20);
             EXPECT_EQ(LabelText(f.Value(0)), "-10");
             f.Slider(0)->SetCurrentRangeValue(5);
             f.Slider(2)->SetCurrentRangeValue(29);
             // The labels are read only after Pump; the next row reads no label and does without
             // it.
             f.Pump();
             EXPECT_EQ(LabelText(f.Value(0)), "-5");
             EXPECT_EQ(LabelText(f.Value(2)), "0.29");
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAIKind, 5u);
             EXPECT_EQ(e.mAIAttribute, 7u);
             // The field is unsigned, so the cast recovers the sign: position 5 from minimum -10
             // is -5.
             EXPECT_EQ(int32_t(e.mValueA), -5);
             // The second slider wasn't moved, and its value stays 0.
             EXPECT_EQ(e.mValueB, 0u);
             EXPECT_FLOAT_EQ(e.mFloatValue, 0.29f);
         }},
        {[](TriggerEffectTest& t) -> ZVSMEffect& {
             auto& f = static_cast<BehaviorValueTest&>(t);
             ZVSMEffect& e = f.OpenBehavior();
             f.Pick(f.panel().mCombos[1], 1);
             // A range of one value shows no row.
             EXPECT_FALSE(f.RowShown(0));
             EXPECT_TRUE(f.RowShown(1));
             f.Slider(1)->SetCurrentRangeValue(3);
             f.Slider(2)->SetCurrentRangeValue(1);
             return e;
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAIAttribute, 12u);
             // The first integer can only be 3, yet without a row it isn't written, and the field
             // keeps its 0.
             EXPECT_EQ(e.mValueA, 0u);
             // Position 3 from minimum 1 gives 4. For the real, position 1 from minimum 2 with one
             // step to a unit gives 3.
             EXPECT_EQ(e.mValueB, 4u);
             EXPECT_FLOAT_EQ(e.mFloatValue, 3.0f);
         }},
    };
    AuthorSaveAndReload<Row>(
        rows, std::size(rows), [this](const Row& r) -> ZVSMEffect& { return r.author(*this); },
        [](const Row& r, const ZVSMEffect& e) { r.check(e); });
}

TEST_F(BehaviorValueTest, ShowingAStoredValueWritesNothing)
{
    ZVSMEffect& e = OpenBehavior();
    e.mFamily = ZVSMEffect::kAI;
    e.mAIKind = 5;
    e.mAIAttribute = 7;
    e.mValueA = uint32_t(-3);
    e.mValueB = 99;  // past its range
    e.mFloatValue = 0.29f;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    // 0.29 at 100 steps a unit is step 29, not 28.
    EXPECT_EQ(Slider(2)->GetCurrentRangeValue(), 29);
    EXPECT_EQ(LabelText(Value(2)), "0.29");
    // The stored -3 lies 7 above the minimum of -10.
    EXPECT_EQ(Slider(0)->GetCurrentRangeValue(), 7);
    // The label shows the stored 99 although the range ends at 50; a label limited to the slider's
    // range would hide what is really kept.
    EXPECT_EQ(LabelText(Value(1)), "99");
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // A moved slider writes its own row only.
    Slider(0)->SetCurrentRangeValue(12);
    screen->ApplyChanges();
    // Position 12 from minimum -10 is 2. The out-of-range 99 beside it must survive this apply as
    // well.
    EXPECT_EQ(int32_t(e.mValueA), 2);
    EXPECT_EQ(e.mValueB, 99u);
    EXPECT_FLOAT_EQ(e.mFloatValue, 0.29f);

    // A value the list does not offer, or no list at all, is kept.
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty list" : "unoffered value");
        // The first pass keeps the fixture's list, which has no entry 90; the second swaps in an
        // empty one. TearDown clears whichever is installed.
        if (empty) ZVSETSEffect::sBehaviorChoices = [] { return std::vector<ZVSETSEffect::BehaviorChoice>(); };
        e.mAIAttribute = 90;
        // The bytes are taken afresh in each pass, because the record has changed since the first
        // snapshot.
        const std::string kept = SavedBytes(*scenario);
        Reshow();
        EXPECT_FALSE(RowShown(0));
        EXPECT_FALSE(RowShown(2));
        screen->ApplyChanges();
        EXPECT_EQ(SavedBytes(*scenario), kept);
    }
}

} // namespace
