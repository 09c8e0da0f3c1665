// The object family of the effect tab: every kind authored through the
// panel, saved and read back; the composed names; stored values the panel
// cannot show are kept.

#include <functional>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"

namespace {

// Tests the object family of the effect tab by driving its panel through the fixture and reading
// the effect records behind it. Setup gives the scenario two named objects and an area to refer
// to, and AddClass puts unit classes in the global table for the replace kind. The first two tests
// open an effect, pick a family, a kind and a subject, then make the choices of the kind. The
// third writes to the record directly and shows it, and the last switches kinds on one open
// effect. Picks reach the record by way of a commit, so record checks come after ApplyChanges or a
// reload.
class ObjectEffectTest : public EffectTabTest {
public:
    void SetUp() override
    {
        // The base comes first: the scenario used below belongs to it.
        EffectTabTest::SetUp();
        scenario->NewObject(1)->mName = UWideString("hero");
        scenario->NewObject(2)->mName = UWideString("guards");
        scenario->NewArea(2);
    }
    void TearDown() override
    {
        // The class table is global and outlives the test, so each slot filled here is released
        // and emptied. Otherwise a later test would find these classes in its lists.
        for (int32_t id : mClasses) {
            gUnitClassTable[size_t(id)]->Dereference();
            gUnitClassTable[size_t(id)] = nullptr;
        }
        EffectTabTest::TearDown();
    }
    // A unit class the replace kind may offer (flag 8, a movement model) or not.
    void AddClass(int32_t id, const char* name, bool offered)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 0, name), mSources);
        // A failed assertion leaves only this helper. The calling test runs on without the class,
        // and nothing is recorded for TearDown.
        ASSERT_NE(c, nullptr);
        if (offered) c->mClassFlags.Set(8);
        c->mHasMovementModel = offered ? 1 : 0;
        gUnitClassTable[size_t(id)] = c;
        mClasses.push_back(id);
    }
    // A new object effect of the kind with subject object 1, shown.
    ZVSMEffect& OpenObjectEffect(uint32_t kind)
    {
        ZVSMEffect& e = OpenEffect();
        // Family values start at 1 and combo lines at 0, hence the subtraction. The kind combo
        // below needs none, as its line is the kind's value.
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
        Pick(panel().mCombos[0], kind);
        Pick(panel().mScenarioCombos[1], 1);
        return e;
    }

    // Handed to each class created. As a member it is destroyed after TearDown has run, so it is
    // still there when the classes are released.
    FixtureSources mSources;
    std::vector<int32_t> mClasses;
};

// One kind's round trip. edit makes the choices that follow kind and subject; check sees only the
// effect, not the fixture, so it can be run on a record read back from a save.
struct ObjectCase {
    uint32_t kind;
    std::function<void(ObjectEffectTest&)> edit;
    std::function<void(const ZVSMEffect&)> check;
};

TEST_F(ObjectEffectTest, EveryObjectKindAuthoredSavedAndReloaded)
{
    AddClass(40, "Zealot", true);
    AddClass(41, "Archer", true);
    AddClass(42, "Wall", false);
    // For kinds with no setting beyond the subject: only the family, kind and subject checks at
    // the end of the test apply to them.
    const auto nothing = [](ObjectEffectTest&) {};
    const auto same = [](const ZVSMEffect&) {};
    const ObjectCase cases[] = {
        {ZVSMEffect::kCreateObject, nothing, same},
        {ZVSMEffect::kFreeze, nothing, same},
        {ZVSMEffect::kUnfreeze, nothing, same},
        {ZVSMEffect::kKill, nothing, same},
        {ZVSMEffect::kRemove, nothing, same},
        {ZVSMEffect::kObjectToObject,
         [](ObjectEffectTest& f) {
             // Nine orders plus the two calamity classes named below make 11 lines.
             EXPECT_EQ(f.panel().mRefreshCombos[1]->GetListBox()->GetNumLines(), 11u);
             EXPECT_EQ(f.panel().mScenarioCombos[3]->GetDisplayMode(), 0u);
             f.Pick(f.panel().mScenarioCombos[2], 2);
             f.Pick(f.panel().mRefreshCombos[1], 10);  // nine orders, Plague (4), Fire (9)
             f.panel().mCheckBoxes[0]->SetChecked(true);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mSecondObject, 2u);
             EXPECT_EQ(e.mDestination, 18u);
             EXPECT_EQ(e.mOption5, 1);
         }},
        {ZVSMEffect::kObjectToArea,
         [](ObjectEffectTest& f) {
             EXPECT_EQ(f.panel().mScenarioCombos[2]->GetDisplayMode(), 0u);
             f.Pick(f.panel().mScenarioCombos[3], 2);
             // The area kind has its orders in combo 0, while the object kind above has them in
             // combo 1.
             f.Pick(f.panel().mRefreshCombos[0], 3);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTargetArea, 2u);
             EXPECT_EQ(e.mDestination, 3u);
             // The check box was not touched for this effect, so the option must read 0.
             EXPECT_EQ(e.mOption5, 0);
         }},
        {ZVSMEffect::kSetObjectStance, [](ObjectEffectTest& f) { f.Pick(f.panel().mRefreshCombos[1], 5); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mCode, 5u); }},
        {ZVSMEffect::kSetObjectAttribute,
         [](ObjectEffectTest& f) {
             f.Pick(f.panel().mRefreshCombos[0], 3);
             f.Pick(f.panel().mRefreshCombos[1], 2);
             f.panel().mNumberBoxes[0]->SetText(UWideString("12"));
             f.panel().mCheckBoxes[0]->SetChecked(true);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAttribute, 3u);
             EXPECT_EQ(e.mValue2, 2u);
             EXPECT_EQ(e.mAmount, 12u);
             EXPECT_EQ(e.mOption5, 1);
         }},
        {ZVSMEffect::kSetObjectOwner,
         [](ObjectEffectTest& f) {
             // Fixed entries 1, 2 and 6, then players 1 and 2.
             EXPECT_EQ(f.panel().mPlayerCombos[0]->GetListBox()->GetNumLines(), 5u);
             f.Pick(f.panel().mPlayerCombos[0], 4);
         },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mNewOwner, 8u); }},
        {ZVSMEffect::kSetObjectName,
         [](ObjectEffectTest& f) {
             EXPECT_EQ(f.panel().mCheckBoxes[1]->GetDisplayMode(), 0u);
             f.panel().mTextBox->SetText(UWideString("Vanguard"));
             // For this kind the first check box sets mOption4. For the unit name kind further
             // down the first sets mOption5 and the second mOption4.
             f.panel().mCheckBoxes[0]->SetChecked(false);
         },
         [](const ZVSMEffect& e) {
             EXPECT_STREQ(static_cast<const char*>(e.mNewName), "Vanguard");
             EXPECT_EQ(e.mOption4, 0);
         }},
        {ZVSMEffect::kSetHeading,
         [](ObjectEffectTest& f) {
             f.Pick(f.panel().mScenarioCombos[2], 2);
             f.panel().mNumberBoxes[0]->SetText(UWideString("90"));
             f.panel().mCheckBoxes[0]->SetChecked(true);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mSecondObject, 2u);
             EXPECT_EQ(e.mAmount, 90u);
             EXPECT_EQ(e.mOption5, 1);
         }},
        {ZVSMEffect::kSetObjectClassAttribute,
         [](ObjectEffectTest& f) {
             EXPECT_EQ(f.panel().mRefreshCombos[1]->GetListBox()->GetNumLines(), 2u);
             f.Pick(f.panel().mRefreshCombos[0], 2);
             f.Pick(f.panel().mRefreshCombos[1], 1);
             f.panel().mNumberBoxes[0]->SetText(UWideString("7"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mAttribute, 25u);
             EXPECT_EQ(e.mValue2, 1u);
             EXPECT_EQ(e.mAmount, 7u);
         }},
        {ZVSMEffect::kSetObjectUnitName,
         [](ObjectEffectTest& f) {
             f.panel().mTextBox->SetText(UWideString("Sentry"));
             f.panel().mCheckBoxes[0]->SetChecked(true);
             f.panel().mCheckBoxes[1]->SetChecked(false);
         },
         [](const ZVSMEffect& e) {
             EXPECT_STREQ(static_cast<const char*>(e.mNewName), "Sentry");
             EXPECT_EQ(e.mOption5, 1);
             EXPECT_EQ(e.mOption4, 0);
         }},
        {ZVSMEffect::kReplaceObject,
         [](ObjectEffectTest& f) {
             // The movable classes in name order; the wall is not offered.
             std::vector<UWideString> lines;
             f.panel().mRefreshCombos[1]->GetListBox()->GetDataArray(lines);
             ASSERT_EQ(lines.size(), 2u);
             EXPECT_STREQ(static_cast<const char*>(lines[0]), "Archer");
             f.Pick(f.panel().mRefreshCombos[1], 1);
         },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mUnitClass, 40u); }},
    };
    AuthorSaveAndReload<ObjectCase>(
        cases, std::size(cases),
        [this](const ObjectCase& c) -> ZVSMEffect& {
            ZVSMEffect& e = OpenObjectEffect(c.kind);
            c.edit(*this);
            return e;
        },
        [](const ObjectCase& c, const ZVSMEffect& e) {
            EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kObject));
            EXPECT_EQ(e.mObjectKind, c.kind);
            // Checked for every kind, so a kind whose own controls overwrite the subject fails
            // here.
            EXPECT_EQ(e.mTargetObject, 1u);
            c.check(e);
        });
}

TEST_F(ObjectEffectTest, ComposedNamesNameKindSubjectAndDetail)
{
    struct Case {
        uint32_t kind;
        uint32_t subject;  // past the objects: none
        std::function<void(ObjectEffectTest&)> edit;
        const char* name;
    };
    const Case cases[] = {
        {ZVSMEffect::kKill, 1, [](ObjectEffectTest&) {}, "<29353 hero>"},
        {ZVSMEffect::kKill, 9, [](ObjectEffectTest&) {}, "<29353 13001>"},
        {ZVSMEffect::kSetObjectStance, 2, [](ObjectEffectTest& f) { f.Pick(f.panel().mRefreshCombos[1], 5); },
         "<29357 guards 29480>"},
        // A stance without a line: the detail is left out.
        {ZVSMEffect::kSetObjectStance, 2,
         [](ObjectEffectTest& f) {
             // The picks are committed first, so that the refresh shows a record that already has
             // its kind and subject. Code 40 has to be written to the record because no line
             // offers it.
             f.screen->ApplyChanges();
             f.tab->GetRecord()->mCode = 40;
             f.screen->Refresh();
         },
         "<29357 guards>"},
        {ZVSMEffect::kSetObjectAttribute, 1, [](ObjectEffectTest& f) { f.Pick(f.panel().mRefreshCombos[0], 3); },
         "<29358 hero 29103>"},
        {ZVSMEffect::kSetObjectClassAttribute, 1, [](ObjectEffectTest& f) { f.Pick(f.panel().mRefreshCombos[0], 0); },
         "<29362 hero 29123>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // OpenObjectEffect would always pick subject 1, so the steps are repeated here with the
        // subject left open.
        OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
        Pick(panel().mCombos[0], c.kind);
        // Only lines below 3 exist in the object list; subject 9 means that nothing is picked.
        if (c.subject < 3) Pick(panel().mScenarioCombos[1], c.subject);
        c.edit(*this);
        ExpectComposedName(c.name);
    }
    // An author's own name is kept through a change of kind.
    ZVSMEffect& named = OpenObjectEffect(ZVSMEffect::kKill);
    Type(screen->GetNameEditBox(), "Ambush");
    // Commits the typed name before the kind changes. The second commit, with a new kind and
    // detail, must then leave it alone instead of composing a name in angle brackets.
    screen->ApplyChanges();
    Pick(panel().mCombos[0], ZVSMEffect::kSetObjectStance);
    Pick(panel().mRefreshCombos[1], 2);
    screen->ApplyChanges();
    EXPECT_STREQ(static_cast<const char*>(named.mName), "Ambush");
}

TEST_F(ObjectEffectTest, StoredValuesThePanelCannotShowAreKept)
{
    // Gives the replace list one line, class 40, so that the stored class 42 has none.
    AddClass(40, "Zealot", true);
    struct Case {
        uint32_t kind;
        std::function<void(ZVSMEffect&)> store;
        std::function<void(const ZVSMEffect&)> check;
    };
    // Each value lies outside what its control lists. Owner 0 comes before the first fixed entry,
    // 1; class attribute 10 is below 23; and its second value 2 is past the two lines, 0 and 1.
    const Case cases[] = {
        // An order code no longer offered (a calamity class without the flag).
        {ZVSMEffect::kObjectToArea, [](ZVSMEffect& e) { e.mDestination = 70; e.mTargetArea = 9; },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mDestination, 70u); EXPECT_EQ(e.mTargetArea, 9u); }},
        {ZVSMEffect::kSetObjectStance, [](ZVSMEffect& e) { e.mCode = 40; }, [](const ZVSMEffect& e) { EXPECT_EQ(e.mCode, 40u); }},
        {ZVSMEffect::kSetObjectAttribute, [](ZVSMEffect& e) { e.mAttribute = 30; e.mValue2 = 5; },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mAttribute, 30u); EXPECT_EQ(e.mValue2, 5u); }},
        // A unit attribute on the class-attribute kind shows no line.
        {ZVSMEffect::kSetObjectClassAttribute, [](ZVSMEffect& e) { e.mAttribute = 10; e.mValue2 = 2; },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mAttribute, 10u); EXPECT_EQ(e.mValue2, 2u); }},
        {ZVSMEffect::kSetObjectOwner, [](ZVSMEffect& e) { e.mNewOwner = 0; }, [](const ZVSMEffect& e) { EXPECT_EQ(e.mNewOwner, 0u); }},
        {ZVSMEffect::kReplaceObject, [](ZVSMEffect& e) { e.mUnitClass = 42; }, [](const ZVSMEffect& e) { EXPECT_EQ(e.mUnitClass, 42u); }},
        {ZVSMEffect::kKill, [](ZVSMEffect& e) { e.mTargetObject = 12; }, [](const ZVSMEffect& e) { EXPECT_EQ(e.mTargetObject, 12u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ZVSMEffect& e = OpenEffect();
        e.mFamily = ZVSMEffect::kObject;
        e.mObjectKind = c.kind;
        c.store(e);
        // Taken after the values are stored and before they are shown, so a change made by either
        // the refresh or the commit is caught. The bytes cover the whole scenario, including
        // fields that check does not look at.
        const std::string before = SavedBytes(*scenario);
        screen->Refresh();
        screen->ApplyChanges();
        c.check(e);
        EXPECT_EQ(SavedBytes(*scenario), before);
    }
}

TEST_F(ObjectEffectTest, ChangingKindHidesTheOldKindsControls)
{
    // The area kind uses scenario combo 3 with refresh combo 0, the object kind scenario combo 2
    // with refresh combo 1. Switching between them must therefore swap both pairs.
    ZVSMEffect& e = OpenObjectEffect(ZVSMEffect::kObjectToArea);
    Pick(panel().mScenarioCombos[3], 1);
    EXPECT_EQ(panel().mScenarioCombos[3]->GetDisplayMode(), 1u);
    Pick(panel().mCombos[0], ZVSMEffect::kObjectToObject);
    EXPECT_EQ(panel().mScenarioCombos[3]->GetDisplayMode(), 0u);
    EXPECT_EQ(panel().mRefreshCombos[0]->GetDisplayMode(), 0u);
    EXPECT_EQ(panel().mScenarioCombos[2]->GetDisplayMode(), 1u);
    EXPECT_EQ(panel().mRefreshCombos[1]->GetDisplayMode(), 1u);
    Pick(panel().mCombos[0], ZVSMEffect::kSetObjectStance);
    // Label 5 is shown for the stance kind and must go when the kill kind, which has no detail to
    // choose, takes over.
    EXPECT_EQ(panel().mLabels[5]->GetDisplayMode(), 1u);
    Pick(panel().mCombos[0], ZVSMEffect::kKill);
    EXPECT_EQ(panel().mLabels[5]->GetDisplayMode(), 0u);
    screen->ApplyChanges();
    // Four kinds were shown without a commit by the test in between; the record ends up with the
    // last one.
    EXPECT_EQ(e.mObjectKind, uint32_t(ZVSMEffect::kKill));
}

} // namespace
