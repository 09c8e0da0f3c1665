// The effect tab: the family and action choosers, the game family's kinds
// and the computer-player family's player, default names, and records the
// tab shows read-only.

#include <functional>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"

namespace {

// Drives the effect tab as a user would and then reads the record behind it. A test opens an
// effect, picks rows in combos or fires button messages, applies the changes and compares the
// record's fields. Some tests write the record first and reshow it, to see which values the panel
// leaves alone. The game kinds run from one table, whose edit step works on the panel through the
// fixture and whose check step runs twice: on the live record and on the same record after a save
// and reload.
struct GameCase {
    uint32_t kind;
    std::function<void(EffectTabTest&)> edit;
    std::function<void(const ZVSMEffect&)> check;
};

TEST_F(EffectTabTest, EveryGameKindAuthoredSavedAndReloaded)
{
    // The combos need these records to offer, and the picks below use the index as the row: row 1
    // stores object 1, row 2 stores area 2.
    scenario->NewObject(1);
    scenario->NewArea(2);
    const GameCase cases[] = {
        {ZVSMEffect::kDayNight, [](EffectTabTest& f) { f.panel().mSliders[0]->SetCurrentRangeValue(17); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mHour, 17u); }},
        {ZVSMEffect::kCycleTime, [](EffectTabTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("90")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mTime, 90u); }},
        {ZVSMEffect::kCalamity,
         [](EffectTabTest& f) {
             // A row is not the stored calamity here: row 1 stores 9.
             f.Pick(f.panel().mCombos[1], 1);
             f.Pick(f.panel().mPlayerCombos[0], 8);  // the seven fixed entries, then player 2
             // The button decides whether combo 2 lists objects or areas, so it is fired before
             // the pick. Button 1 means an object and leaves mUseArea 0; button 0, used by the
             // graphic effect below, means an area and sets it to 1.
             f.Fire(f.panel().mRadioButtons[1], 1001);
             f.Pick(f.panel().mCombos[2], 1);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mCalamity, 9u);
             // Players are stored from 7 upward, so player 2 is 8.
             EXPECT_EQ(e.mPlayers, 8u);
             EXPECT_EQ(e.mUseArea, 0);
             EXPECT_EQ(e.mObject, 1u);
         }},
        {ZVSMEffect::kGraphicEffect,
         [](EffectTabTest& f) {
             f.panel().mRealBox->SetText(UWideString("2.5"));
             f.Pick(f.panel().mFileCombo, 2);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             f.Pick(f.panel().mCombos[2], 2);
             // Display mode 0 is hidden, 1 is shown.
             EXPECT_EQ(f.panel().mCombos[3]->GetDisplayMode(), 0u);
             f.panel().mCheckBoxes[0]->SetChecked(true);
         },
         [](const ZVSMEffect& e) {
             // 2.5 has an exact binary form, so plain equality holds even after the reload.
             EXPECT_EQ(e.mFloatValue, 2.5f);
             EXPECT_STREQ(static_cast<const char*>(e.mText), "snow");
             EXPECT_EQ(e.mUseArea, 1);
             EXPECT_EQ(e.mArea, 2u);
             EXPECT_EQ(e.mFlag, 1);
         }},
        {ZVSMEffect::kStartCinematic,
         [](EffectTabTest& f) {
             f.panel().mSliders[0]->SetCurrentRangeValue(29);
             // The label is read only after a pump, once the slider's move has been handled.
             f.Pump();
             UWideString shown;
             f.panel().mLabels[3]->GetText(shown, 0);
             // The slider's 29 is stored as it is but shown as 3.0, which fits (29 + 1) / 10.
             EXPECT_STREQ(static_cast<const char*>(shown), "3.0");
             f.Pick(f.panel().mScenarioCombos[3], 2);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mHour, 29u);
             EXPECT_EQ(e.mTargetArea, 2u);
         }},
        {ZVSMEffect::kEndCinematic, [](EffectTabTest&) {}, [](const ZVSMEffect&) {}},
        {ZVSMEffect::kCounter,
         [](EffectTabTest& f) {
             // A new effect's operation is none of the four: no button shows it.
             for (size_t i = 4; i < 8; ++i) EXPECT_FALSE(f.panel().mRadioButtons[i]->GetIsChecked());
             // Buttons 4 to 7 are the counter's operations, and mHour stores the button number
             // less 4: button 4 gives 0 and, in the next test, button 6 gives 2.
             f.Fire(f.panel().mRadioButtons[4], 1001);
             f.panel().mNumberBoxes[0]->SetText(UWideString("45"));
             f.panel().mTextBox->SetText(UWideString("Time left"));
             f.panel().mCheckBoxes[1]->SetChecked(true);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mHour, 0u);
             EXPECT_EQ(e.mTime, 45u);
             EXPECT_STREQ(static_cast<const char*>(e.mExtraText), "Time left");
             EXPECT_EQ(e.mFlag, 1);
         }},
        {ZVSMEffect::kAmbientWeather,
         [](EffectTabTest& f) {
             f.Pick(f.panel().mFileCombo, 1);
             f.panel().mRealBox->SetText(UWideString("2.5"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_STREQ(static_cast<const char*>(e.mText), "rain");
             // The box takes a fraction and the record a whole number a thousand times larger: 2.5
             // becomes 2500.
             EXPECT_EQ(e.mTime, 2500u);
         }},
        {ZVSMEffect::kLoadNextScenario, [](EffectTabTest&) {}, [](const ZVSMEffect&) {}},
    };
    // Indices are kept rather than pointers, because the reloaded manager has records of its own
    // and only the index finds the matching one.
    std::vector<uint32_t> made;
    for (const GameCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ZVSMEffect& e = OpenEffect();
        // Families count from 1 and combo rows from 0, hence the subtraction. The kind on the next
        // line is its own row.
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kGame - 1);
        Pick(panel().mCombos[0], c.kind);
        c.edit(*this);
        // Edits that set a control directly fire no message themselves, so pending work is run
        // before the changes are applied.
        Pump();
        screen->ApplyChanges();
        EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kGame));
        EXPECT_EQ(e.mGameKind, c.kind);
        c.check(e);
        made.push_back(scenario->GetEffectIndex(&e));
    }
    // Saved and read back, every effect holds what was authored.
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kind);
        const ZVSMEffect* e = again->GetEffect(made[i]);
        // Stops the test here if the record was lost, since the next lines read through the
        // pointer.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mGameKind, cases[i].kind);
        cases[i].check(*e);
    }
}

TEST_F(EffectTabTest, CounterOperationsOtherThanStartChangeOnlyTheOperation)
{
    // The fields are written straight into the record, so Reshow is needed to bring them into the
    // controls.
    ZVSMEffect& e = OpenEffect();
    e.mFamily = ZVSMEffect::kGame;
    e.mGameKind = ZVSMEffect::kCounter;
    e.mTime = 12;
    e.mExtraText = UWideString("kept");
    Reshow();
    Fire(panel().mRadioButtons[6], 1001);
    EXPECT_EQ(panel().mNumberBoxes[0]->GetDisplayMode(), 0u);
    EXPECT_EQ(panel().mTextBox->GetDisplayMode(), 0u);
    // The check box stays visible for this operation, while the number and text boxes are hidden.
    EXPECT_EQ(panel().mCheckBoxes[1]->GetDisplayMode(), 1u);
    // A hidden box may still hold text. Its 99 must not replace the stored 12 when the changes are
    // applied.
    panel().mNumberBoxes[0]->SetText(UWideString("99"));
    screen->ApplyChanges();
    EXPECT_EQ(e.mHour, 2u);
    EXPECT_EQ(e.mTime, 12u);
    EXPECT_STREQ(static_cast<const char*>(e.mExtraText), "kept");
}

TEST_F(EffectTabTest, ComputerPlayerFamilyStoresItsKindAndPlayer)
{
    ZVSMEffect& e = OpenEffect();
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
    // Mask 148 with three players: 29052, 29054, player 1, player 2.
    ASSERT_EQ(panel().mPlayerCombos[0]->GetListBox()->GetNumLines(), 4u);
    // Row 3 is player 2, stored as 8. The kind is picked afterwards, so the check also shows that
    // a change of kind keeps the player.
    Pick(panel().mPlayerCombos[0], 3);
    Pick(panel().mCombos[0], 2);
    screen->ApplyChanges();
    EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kAI));
    EXPECT_EQ(e.mAIKind, 2u);
    EXPECT_EQ(e.mPlayer, 8u);
}

TEST_F(EffectTabTest, MilitaryGroupListsOnlyTheObjectsItCanShowAndKeepsTheRest)
{
    // Names follow the indices, so a list line such as "o3" tells which object it stands for.
    for (uint32_t i = 1; i <= 4; ++i) scenario->NewObject(i)->mName = UWideString(("o" + std::to_string(i)).c_str());
    scenario->NewArea(2);
    ZVSMEffect& e = OpenEffect();
    e.mFamily = ZVSMEffect::kAI;
    e.mAIKind = 1;
    // Object 0 and a repeat cannot be listed.
    e.mObjectIndices = {3, 0, 3};
    Reshow();
    const auto lines = [](UILBString* list) {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < list->GetNumLines(); ++i) {
            UWideString t;
            list->GetData(t, i);
            out.emplace_back(static_cast<const char*>(t));
        }
        return out;
    };
    // The first list holds the objects outside the group, the second those in it. The ids 3, 0, 3
    // give the single line "o3".
    EXPECT_EQ(lines(panel().mLists[0]), (std::vector<std::string>{"o1", "o2", "o4"}));
    EXPECT_EQ(lines(panel().mLists[1]), (std::vector<std::string>{"o3"}));
    // Shown and applied untouched, the record keeps its ids.
    screen->ApplyChanges();
    EXPECT_EQ(e.mObjectIndices, (std::vector<uint32_t>{3, 0, 3}));
    // Object 1 into the group, in order; the others stay behind it.
    panel().mLists[0]->ChangeSelectionIndex(0, false, false);
    // Message 1008 moves the selected line, here "o1", across into the group.
    Fire(panel().mLists[0], 1008);
    EXPECT_EQ(lines(panel().mLists[1]), (std::vector<std::string>{"o1", "o3"}));
    Fire(panel().mRadioButtons[0], 1001);
    Pick(panel().mScenarioCombos[1], 2);
    panel().mCheckBoxes[0]->SetChecked(true);
    screen->ApplyChanges();
    // Only the new id is inserted. Rebuilding the ids from the two visible lines would give 1, 3
    // and lose the 0 and the repeat.
    EXPECT_EQ(e.mObjectIndices, (std::vector<uint32_t>{1, 3, 0, 3}));
    EXPECT_EQ(e.mUseAreaA, 1);
    EXPECT_EQ(e.mAreaA, 2u);
    EXPECT_EQ(e.mOption1, 1);
    // The build kind names one object.
    Pick(panel().mCombos[0], 2);
    // The same combo listed areas for the previous kind and lists objects for this one, so the
    // kind has to be picked first.
    Pick(panel().mScenarioCombos[1], 4);
    screen->ApplyChanges();
    EXPECT_EQ(e.mAIKind, 2u);
    EXPECT_EQ(e.mObjectA, 4u);
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    const ZVSMEffect* back = again->GetEffect(scenario->GetEffectIndex(&e));
    // The group's ids are saved although the effect now has a kind that names a single object.
    EXPECT_EQ(back->mObjectIndices, (std::vector<uint32_t>{1, 3, 0, 3}));
    EXPECT_EQ(back->mObjectA, 4u);
}

TEST_F(EffectTabTest, DefaultNamesFollowTheKindAndAnAuthorsNameStays)
{
    ZVSMEffect& e = OpenEffect();
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kGame - 1);
    Pick(panel().mCombos[0], ZVSMEffect::kCalamity);
    std::string word = static_cast<const char*>(ZVSETSText(29575 + ZVSMEffect::kCalamity));
    // Only the first word goes into the name: "Two words" would give "<Two>". A text with no
    // space, or with one at the very start, is used whole.
    if (const size_t space = word.find(' '); space != std::string::npos && space > 0) word.resize(space);
    EXPECT_EQ(std::string(static_cast<const char*>(e.mName)), "<" + word + ">");
    // The entry list shows the composed name already, before any changes are applied.
    EXPECT_EQ(ListLines()[tab->mSelection], "<" + word + ">");
    screen->GetNameEditBox()->SetText(UWideString("Storm"));
    // Message 1009 tells the screen that the name was edited. From then on a new kind or family
    // must not compose another name.
    Fire(screen->GetNameEditBox(), 1009);
    Pick(panel().mCombos[0], ZVSMEffect::kCounter);
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kAI - 1);
    screen->ApplyChanges();
    EXPECT_STREQ(static_cast<const char*>(e.mName), "Storm");
}

TEST_F(EffectTabTest, AChangeOfFamilyWritesOnlyTheFamily)
{
    ZVSMEffect& e = OpenEffect();
    // This field belongs to another family, so a change of family that reset the other families'
    // fields would show up in the saved bytes.
    e.mPlayerKind = 5;
    // An author's name: no composed name is written either.
    e.mName = UWideString("Mine");
    Reshow();
    const std::string before = SavedBytes(*scenario);
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kTrigger - 1);
    EXPECT_EQ(panel().mCombos[0]->GetDisplayMode(), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kTrigger));
    // Putting the old family back must make the whole scenario equal again, which proves that no
    // other saved field was touched. It relies on a new effect starting as kObject.
    e.mFamily = ZVSMEffect::kObject;
    EXPECT_EQ(SavedBytes(*scenario), before);
}

TEST_F(EffectTabTest, MedalAndCivilisationNameAuthoredSavedAndReloaded)
{
    // Supplies the medal combo with pairs of id and name, so the test knows its rows: row 1 is id
    // 62.
    ZVSETSEffect::sMedalChoices = [] {
        return std::vector<std::pair<uint32_t, UWideString>>{{61, UWideString("Bronze star")}, {62, UWideString("Silver star")}};
    };
    scenario->NewObject(1)->mName = UWideString("hero");
    ZVSMEffect& medal = OpenEffect();
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kObject - 1);
    Pick(panel().mCombos[0], 16);
    Pick(panel().mScenarioCombos[1], 1);
    // Granting is chosen first because the medal combo is shown only then.
    Fire(panel().mRadioButtons[0], 1001);
    EXPECT_EQ(panel().mRefreshCombos[1]->GetDisplayMode(), 1u);
    Pick(panel().mRefreshCombos[1], 1);
    screen->ApplyChanges();
    EXPECT_EQ(medal.mObjectKind, 16u);
    EXPECT_EQ(medal.mTargetObject, 1u);
    EXPECT_EQ(medal.mCode, 62u);
    EXPECT_EQ(medal.mGrant, 1);
    // Taking a medal hides the choice and keeps the medal.
    Fire(panel().mRadioButtons[1], 1001);
    EXPECT_EQ(panel().mRefreshCombos[1]->GetDisplayMode(), 0u);
    screen->ApplyChanges();
    EXPECT_EQ(medal.mGrant, 0);
    EXPECT_EQ(medal.mCode, 62u);

    ZVSMEffect& civ = OpenEffect();
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kPlayer - 1);
    Pick(panel().mCombos[0], 12);
    // Only the scenario's players are offered.
    EXPECT_EQ(panel().mPlayerCombos[0]->GetListBox()->GetNumLines(), 2u);
    // Without the two fixed entries of the computer-player family, player 2 is row 1 here instead
    // of row 3. The stored value is 8 in both.
    Pick(panel().mPlayerCombos[0], 1);
    panel().mTextBox->SetText(UWideString("Northmen"));
    screen->ApplyChanges();
    EXPECT_EQ(civ.mPlayerKind, 12u);
    EXPECT_EQ(civ.mPlayer, 8u);
    EXPECT_STREQ(static_cast<const char*>(civ.mNewName), "Northmen");
    const uint32_t medalIndex = scenario->GetEffectIndex(&medal), civIndex = scenario->GetEffectIndex(&civ);
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    EXPECT_EQ(again->GetEffect(medalIndex)->mCode, 62u);
    EXPECT_EQ(again->GetEffect(medalIndex)->mTargetObject, 1u);
    EXPECT_STREQ(static_cast<const char*>(again->GetEffect(civIndex)->mNewName), "Northmen");
    EXPECT_EQ(again->GetEffect(civIndex)->mPlayer, 8u);
    // The hook is static and outlives the test, so it is cleared to keep these medals out of later
    // ones.
    ZVSETSEffect::sMedalChoices = nullptr;
}

} // namespace
