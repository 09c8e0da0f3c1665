// The player family of the effect tab: its kinds authored through the
// panel, saved and read back, the players' masks per kind, and the composed
// names.

#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSObjectiveForms.h"
#include "halvenmoor/editor/ZVSETSQuestionForm.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

// The std::string result copies the characters while the local wide string still exists, so the
// callers can compare it after this function has returned.
std::string LabelText(const UITextLabel* label)
{
    UWideString text;
    label->GetText(text, 0);
    return static_cast<const char*>(text);
}

// Adds to the effect tab fixture what the player kinds need: a named object, an area, and a fixed
// set of technologies. Tests open an effect with OpenPlayerEffect, work the panel's controls, then
// call ApplyChanges to have the controls written into the record.
class PlayerEffectTest : public EffectTabTest {
public:
    void SetUp() override
    {
        // The base runs first because the next lines already use the scenario. The object and the
        // area made here are what the cases below pick from the location combos, as object 1 and
        // area 2.
        EffectTabTest::SetUp();
        scenario->NewObject(1)->mName = UWideString("keep");
        scenario->NewArea(2);
        ZVSETSEffect::sTechnologyChoices = [](uint32_t list) {
            using Items = std::vector<std::pair<uint32_t, UWideString>>;
            if (list == 0) return Items{{3, UWideString("Fury")}, {1, UWideString("Calm")}};
            if (list == 1) return Items{{200, UWideString("Relic")}, {0, UWideString("Nothing")}};
            return Items{{31, UWideString("Bronze")}, {44, UWideString("Iron")}};
        };
    }
    void TearDown() override
    {
        // The hook is static and outlives the fixture, so it is cleared here; otherwise the next
        // test to run would still see these lists.
        ZVSETSEffect::sTechnologyChoices = nullptr;
        EffectTabTest::TearDown();
    }
    // The family combo's line is the family value less one, while the kind combo's line is the
    // kind value itself. The reference returned is to the scenario's own record, which
    // GetEffectIndex can find. The picks sit in the controls until ApplyChanges, so a test that
    // reads or sets fields before that must not expect the kind to be stored.
    ZVSMEffect& OpenPlayerEffect(uint32_t kind)
    {
        ZVSMEffect& e = OpenEffect();
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kPlayer - 1);
        Pick(panel().mCombos[0], kind);
        return e;
    }
    unsigned long PlayerLines() { return panel().mPlayerCombos[0]->GetListBox()->GetNumLines(); }
};

// One row of the authoring table. The player is picked first, then edit works the kind's own
// controls, and check looks at the fields that edit should have set; the family, kind and player
// are compared for each row by the common code.
struct PlayerCase {
    uint32_t kind;
    unsigned long playerLines;  // the kind's mask, three players
    unsigned long playerLine;
    uint32_t player;
    std::function<void(PlayerEffectTest&)> edit;
    std::function<void(const ZVSMEffect&)> check;
};

TEST_F(PlayerEffectTest, EveryPlayerKindAuthoredSavedAndReloaded)
{
    // For kinds that store nothing beyond the player.
    const auto same = [](const ZVSMEffect&) {};
    const PlayerCase cases[] = {
        // Fixed entries 1, 2, 3, 4 and 6, then the players.
        {ZVSMEffect::kVictory, 7, 6, 8, [](PlayerEffectTest&) {}, same},
        {ZVSMEffect::kDefeat, 7, 0, 1, [](PlayerEffectTest&) {}, same},
        // Fixed entries 0, 3 and 4, then the players, for both combos.
        {ZVSMEffect::kDiplomacy, 5, 3, 7,
         [](PlayerEffectTest& f) {
             EXPECT_EQ(f.panel().mPlayerCombos[1]->GetListBox()->GetNumLines(), 5u);
             f.Pick(f.panel().mPlayerCombos[1], 4);
             f.Pick(f.panel().mRefreshCombos[1], 1);
             f.panel().mCheckBoxes[0]->SetChecked(false);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mOtherPlayers, 8u);
             EXPECT_EQ(e.mDiplomacyStance, 1u);
             // The record's fields are shared between kinds. Here mUseAreaB holds the check box,
             // while for the no-build zone, the flare and the view it tells an area from an
             // object. Changing its meaning for one kind must leave the others alone.
             EXPECT_EQ(e.mUseAreaB, 0);
         }},
        // Fixed entries 3 and 4, then the players.
        {ZVSMEffect::kResource, 4, 3, 8,
         [](PlayerEffectTest& f) {
             EXPECT_EQ(f.panel().mRefreshCombos[1]->GetListBox()->GetNumLines(), 67u);
             f.Pick(f.panel().mRefreshCombos[1], 61);
             f.Pick(f.panel().mCombos[2], 2);
             // The amount is kept as the text typed, not as a number, so the check compares
             // strings.
             f.panel().mTextBox->SetText(UWideString("25"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mResourceKind, 61u);
             EXPECT_EQ(e.mResourceMode, 2u);
             EXPECT_STREQ(static_cast<const char*>(e.mAmountText), "25");
         }},
        // Every fixed entry, then the players.
        {ZVSMEffect::kNoBuildZone, 9, 8, 8,
         [](PlayerEffectTest& f) {
             f.Fire(f.panel().mRadioButtons[1], 1001);
             EXPECT_FALSE(f.panel().mRadioButtons[0]->GetIsChecked());
             // Area and object have a combo each in this kind. Both picks are stored, whichever
             // radio button is set: mUseAreaB is 0, yet mAreaB still comes back as 2.
             f.Pick(f.panel().mCombos[1], 2);
             f.Pick(f.panel().mCombos[2], 1);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mUseAreaB, 0);
             EXPECT_EQ(e.mAreaB, 2u);
             EXPECT_EQ(e.mObjectB, 1u);
         }},
        {ZVSMEffect::kVisibility, 7, 5, 7,
         [](PlayerEffectTest& f) {
             f.Pick(f.panel().mCombos[2], 2);
             EXPECT_EQ(f.panel().mPlayerCombos[1]->GetDisplayMode(), 0u);
             f.Fire(f.panel().mRadioButtons[1], 1001);
             EXPECT_EQ(f.panel().mCombos[1]->GetDisplayMode(), 1u);
             f.Pick(f.panel().mCombos[1], 2);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mValueA, 2u);
             EXPECT_EQ(e.mUseAreaB, 0);
             EXPECT_EQ(e.mAreaB, 2u);
         }},
        {ZVSMEffect::kVisibility, 7, 6, 8,
         [](PlayerEffectTest& f) {
             f.Pick(f.panel().mCombos[2], 1);
             EXPECT_EQ(f.panel().mCombos[1]->GetDisplayMode(), 0u);
             f.Pick(f.panel().mPlayerCombos[1], 5);
             f.Fire(f.panel().mRadioButtons[1], 1001);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mValueA, 1u);
             EXPECT_EQ(e.mOtherPlayers, 7u);
             EXPECT_EQ(e.mUseAreaB, 0);
             EXPECT_EQ(e.mUseArea, 1);
         }},
        // Fixed entry 3, then the players.
        {ZVSMEffect::kMiniMapFlare, 3, 2, 8,
         [](PlayerEffectTest& f) {
             f.Fire(f.panel().mRadioButtons[1], 1001);
             f.Fire(f.panel().mRadioButtons[0], 1001);
             f.Pick(f.panel().mScenarioCombos[1], 2);
             f.panel().mCheckBoxes[0]->SetChecked(true);
             // With just the first box ticked the give and take buttons are still hidden. The
             // second box is ticked and the panel pumped before button 3 is fired.
             EXPECT_EQ(f.panel().mRadioButtons[3]->GetDisplayMode(), 0u);
             f.panel().mCheckBoxes[1]->SetChecked(true);
             f.Pump();
             f.Fire(f.panel().mRadioButtons[3], 1001);
             // A kept flare taken away needs no place.
             EXPECT_EQ(f.panel().mScenarioCombos[1]->GetDisplayMode(), 0u);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mUseAreaB, 1);
             // The area picked earlier is stored although its combo was hidden by the time the
             // record was written.
             EXPECT_EQ(e.mAreaB, 2u);
             EXPECT_EQ(e.mUseArea, 1);
             EXPECT_EQ(e.mPersistent, 1);
             EXPECT_EQ(e.mGrant, 0);
         }},
        {ZVSMEffect::kMiniMapFlare, 3, 1, 7,
         [](PlayerEffectTest& f) {
             f.Fire(f.panel().mRadioButtons[1], 1001);
             f.Pick(f.panel().mScenarioCombos[1], 1);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mUseAreaB, 0);
             EXPECT_EQ(e.mObjectB, 1u);
             // No button of the grant pair was touched, so this is the value a new flare starts
             // with.
             EXPECT_EQ(e.mGrant, 1);
         }},
        // The camera: centred on object 1, turned to area 2, following the
        // first subject, 50 seconds, the farthest zoom.
        {ZVSMEffect::kPlayerView, 3, 1, 7,
         [](PlayerEffectTest& f) {
             f.Fire(f.panel().mRadioButtons[1], 1001);
             f.Pick(f.panel().mScenarioCombos[1], 1);
             // The second place has its own radio pair and combo and is stored in the A fields,
             // while the first place uses the B fields. The label is compared with the text by its
             // number, so the check holds for whatever string is loaded.
             f.Fire(f.panel().mRadioButtons[2], 1001);
             EXPECT_EQ(LabelText(f.panel().mLabels[4]), static_cast<const char*>(ZVSETSText(30303)));
             f.Pick(f.panel().mScenarioCombos[2], 2);
             f.panel().mCheckBoxes[1]->SetChecked(true);
             f.panel().mSliders[0]->SetCurrentRangeValue(50);
             f.panel().mSliders[1]->SetCurrentRangeValue(101);
             // The sliders are set from code, so the panel gets a turn to follow them before its
             // labels are read.
             f.Pump();
             EXPECT_EQ(LabelText(f.panel().mLabels[9]), "50");
             EXPECT_EQ(LabelText(f.panel().mLabels[10]), "UpFarBack");
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mUseAreaB, 0);
             EXPECT_EQ(e.mObjectB, 1u);
             EXPECT_EQ(e.mUseAreaA, 1);
             EXPECT_EQ(e.mAreaA, 2u);
             EXPECT_EQ(e.mFlag, 0);
             EXPECT_EQ(e.mOption1, 1);
             EXPECT_EQ(e.mOption2, 0);
             EXPECT_EQ(e.mValueA, 50u);
             EXPECT_EQ(e.mValueB, 101u);
         }},
        // Technologies: a power given, a research taken back, a technology
        // allowed, and another action picking the item of value 0.
        {ZVSMEffect::kTechnology, 4, 3, 8,
         [](PlayerEffectTest& f) {
             // No item is picked in this row. The first list has no item of value 0, and the
             // effect ends up with its first line, Fury, value 3.
             f.Pick(f.panel().mCombos[1], 0);
             EXPECT_EQ(f.panel().mRefreshCombos[1]->GetListBox()->GetNumLines(), 2u);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTechnologyMode, 0u);
             EXPECT_EQ(e.mTechnology, 3u);
             EXPECT_EQ(e.mGrant, 1);
         }},
        {ZVSMEffect::kTechnology, 4, 3, 8,
         [](PlayerEffectTest& f) {
             f.Pick(f.panel().mCombos[1], 2);
             f.Pick(f.panel().mRefreshCombos[1], 1);
             f.Fire(f.panel().mRadioButtons[3], 1001);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTechnologyMode, 2u);
             EXPECT_EQ(e.mTechnology, 44u);
             EXPECT_EQ(e.mGrant, 0);
         }},
        {ZVSMEffect::kTechnology, 4, 3, 8, [](PlayerEffectTest& f) { f.Pick(f.panel().mCombos[1], 3); },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTechnologyMode, 3u);
             EXPECT_EQ(e.mTechnology, 31u);
         }},
        {ZVSMEffect::kTechnology, 4, 3, 8,
         [](PlayerEffectTest& f) {
             f.Pick(f.panel().mCombos[1], 1);
             unsigned long line = 0;
             EXPECT_EQ(f.panel().mRefreshCombos[1]->GetCurrentSelection(line), 0);
             EXPECT_EQ(line, 1u);
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTechnologyMode, 1u);
             EXPECT_EQ(e.mTechnology, 0u);
         }},
        {ZVSMEffect::kFadeIn, 7, 5, 7, [](PlayerEffectTest& f) { f.panel().mRealBox->SetText(UWideString("1.5")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mValueA, 1500u); }},
        {ZVSMEffect::kFadeOut, 7, 5, 7, [](PlayerEffectTest& f) { f.panel().mRealBox->SetText(UWideString("0.0004")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mValueA, 0u); }},
    };
    // The first callback authors a row and hands back its record; the second gets an effect to
    // compare with the same row. The line count is read as soon as the kind is open, because
    // picking a player from a wrong mask would otherwise fail less clearly.
    AuthorSaveAndReload<PlayerCase>(
        cases, std::size(cases),
        [this](const PlayerCase& c) -> ZVSMEffect& {
            ZVSMEffect& e = OpenPlayerEffect(c.kind);
            EXPECT_EQ(PlayerLines(), c.playerLines);
            Pick(panel().mPlayerCombos[0], c.playerLine);
            c.edit(*this);
            return e;
        },
        [](const PlayerCase& c, const ZVSMEffect& e) {
            EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kPlayer));
            EXPECT_EQ(e.mPlayerKind, c.kind);
            EXPECT_EQ(e.mPlayer, c.player);
            c.check(e);
        });
}

TEST_F(PlayerEffectTest, AFadeShowsItsDurationInSecondsAndShowingWritesNothing)
{
    ZVSMEffect& e = OpenPlayerEffect(ZVSMEffect::kFadeIn);
    panel().mRealBox->SetText(UWideString("1.5"));
    // The changes are applied before the panel is shown again, since showing fills the controls
    // from the record and the typed text would be lost.
    screen->ApplyChanges();
    Reshow();
    // The duration is stored in thousandths of a second: 1.5 becomes 1500 in mValueA and has to
    // read 1.5 again here. In the table above, 0.0004 seconds is 0.4 of a unit and is stored as 0.
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditLine(panel().mRealBox)), "1.5");
    // Stored values no line shows stay as they are.
    e.mPlayerKind = ZVSMEffect::kDiplomacy;
    e.mPlayer = 2;  // not in the diplomacy mask
    e.mDiplomacyStance = 9;
    e.mOtherPlayers = 40;
    // Taken after the fields were set by hand, so that any difference later comes from showing the
    // panel or applying it.
    const std::string before = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
}

TEST_F(PlayerEffectTest, ATechnologyNoListShowsIsKept)
{
    ZVSMEffect& e = OpenPlayerEffect(ZVSMEffect::kTechnology);
    // The picks have not been applied yet, so the family and the kind are set by hand to make the
    // record complete before its bytes are taken.
    e.mFamily = ZVSMEffect::kPlayer;
    e.mPlayerKind = ZVSMEffect::kTechnology;
    e.mTechnologyMode = 2;
    e.mTechnology = 999;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    unsigned long line = 0;
    // A result other than 0 means that no line is selected. The panel must not fall back to the
    // first line here as it does for a new record, or applying would replace 999.
    EXPECT_NE(panel().mRefreshCombos[1]->GetCurrentSelection(line), 0);
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // One control is changed while the list still has no selection. The grant must be written and
    // the technology left at 999, so each control has to be judged on its own when the record is
    // written.
    Fire(panel().mRadioButtons[3], 1001);
    screen->ApplyChanges();
    EXPECT_EQ(e.mGrant, 0);
    EXPECT_EQ(e.mTechnology, 999u);
}

TEST_F(PlayerEffectTest, AnObjectiveEffectFollowsTheListsEdits)
{
    for (const char* name : {"Hold the ford", "Take the keep", "Escort the envoy"}) {
        ZVSMObjective objective;
        objective.mName = UWideString(name);
        objective.mFlag = 1;
        scenario->AddObjective(objective);
    }
    ZVSMEffect& e = OpenPlayerEffect(ZVSMEffect::kObjective);
    // None, all, then the objectives.
    EXPECT_EQ(panel().mCombos[1]->GetListBox()->GetNumLines(), 5u);
    Pick(panel().mPlayerCombos[0], 1);
    Pick(panel().mCombos[1], 4);
    Fire(panel().mRadioButtons[5], 1001);
    EXPECT_FALSE(panel().mRadioButtons[4]->GetIsChecked());
    screen->ApplyChanges();
    EXPECT_EQ(e.mObjective, 4u);
    EXPECT_EQ(e.mObjectiveAction, 2u);
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    const ZVSMEffect& reloaded = *again->GetEffect(scenario->GetEffectIndex(&e));
    EXPECT_EQ(reloaded.mObjective, 4u);
    EXPECT_EQ(reloaded.mObjectiveAction, 2u);
    EXPECT_EQ(reloaded.mPlayer, 7u);

    // The envoy goes from index 2 to index 1, so the stored value drops from 4 to 3. Removing the
    // ford at index 0 then brings it to index 0 and the value to 2. The scenario has to renumber
    // its effects with each edit, or they would point at a neighbour.
    scenario->MoveObjectiveUp(2);
    EXPECT_EQ(e.mObjective, 3u);
    scenario->RemoveObjective(0);
    EXPECT_EQ(e.mObjective, 2u);
    // The panel shows the moved objective; showing writes nothing.
    const std::string before = SavedBytes(*scenario);
    Reshow();
    EXPECT_EQ(panel().mCombos[1]->GetListBox()->GetNumLines(), 4u);
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // The list is now the envoy and the keep. Removing the keep, which comes after the envoy,
    // leaves the effect alone; removing the envoy itself turns the effect to 0, none.
    scenario->RemoveObjective(1);
    scenario->RemoveObjective(0);
    EXPECT_TRUE(scenario->mMediaStrings.mObjectives.empty());
    EXPECT_EQ(e.mObjective, 0u);

    // An objective past the list and a state past the three are kept.
    e.mObjective = 9;
    e.mObjectiveAction = 5;
    const std::string kept = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), kept);
}

TEST_F(PlayerEffectTest, ObjectivesEditedThroughTheirFormsKeepTheEffectOnItsObjective)
{
    // A fatal failure inside a helper ends just the helper, so this macro is needed to stop the
    // test when the form table does not load.
    ASSERT_NO_FATAL_FAILURE(LoadBuiltFormTable());
    ZVSMEffect& e = OpenPlayerEffect(ZVSMEffect::kObjective);
    ASSERT_NE(gUserInterface, nullptr);
    UIForm* const under = manager->GetCurrentForm();
    Fire(panel().mButtons[0], 1008);
    ZVSETSObjectiveListForm* list = panel().mObjectiveForm;
    ASSERT_NE(list, nullptr);
    // The object for the change form can be had before its form is opened, so the pointer is taken
    // once and used for the whole test. Its controls are asked for anew after each opening.
    ZVSETSObjectiveChangeForm* change = list->GetChangeForm();
    // A click, then the interface's cycles: the pushes and pops it asked
    // for and the actions it queued.
    const auto press = [&](UIForm* form, UIControl* button, unsigned long kind = 1008) {
        // ASSERT_NE returns from the lambda only, so after a null button the test carries on to
        // its next check.
        ASSERT_NE(button, nullptr);
        button->FireTriggerEvent(kind);
        manager->ProcessAllEventsForForm(form);
        Cycles(2);
    };
    Cycles(2);
    // The list form of the table is up over the editor, and the effect was
    // written before it covered it.
    ASSERT_NE(list->GetForm(), nullptr) << "form 31 is in the data";
    ASSERT_EQ(manager->GetCurrentForm(), list->GetForm());
    EXPECT_EQ(e.mPlayerKind, uint32_t(ZVSMEffect::kObjective));
    for (const char* name : {"Hold the ford", "Take the keep", "Escort the envoy"}) {
        press(list->GetForm(), list->GetButton(2));
        ASSERT_NE(change->GetForm(), nullptr) << "form 32 is in the data";
        ASSERT_EQ(manager->GetCurrentForm(), change->GetForm());
        ASSERT_NE(change->GetName(), nullptr);
        // A new objective starts with its flag set; the box is not touched while adding, which is
        // why mFlag is 1 below.
        EXPECT_TRUE(change->GetFlag()->GetIsChecked());
        change->GetName()->SetText(UWideString(name));
        press(change->GetForm(), change->GetOk());
        ASSERT_EQ(manager->GetCurrentForm(), list->GetForm());
    }
    ASSERT_EQ(scenario->mMediaStrings.mObjectives.size(), 3u);
    EXPECT_STREQ(static_cast<const char*>(scenario->mMediaStrings.mObjectives[2].mName), "Escort the envoy");
    EXPECT_EQ(scenario->mMediaStrings.mObjectives[2].mFlag, 1);
    EXPECT_EQ(list->GetList()->GetNumLines(), 3u);
    // Edit shows the selected objective; its help and flag are written.
    list->GetList()->ChangeSelectionIndex(1, false, false);
    press(list->GetForm(), list->GetButton(3));
    ASSERT_EQ(manager->GetCurrentForm(), change->GetForm());
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditText(change->GetName())), "Take the keep");
    change->GetHelp()->SetText(UWideString("The keep on the hill"));
    change->GetFlag()->SetChecked(false);
    press(change->GetForm(), change->GetOk());
    EXPECT_STREQ(static_cast<const char*>(scenario->mMediaStrings.mObjectives[1].mHelp), "The keep on the hill");
    EXPECT_EQ(scenario->mMediaStrings.mObjectives[1].mFlag, 0);
    // Leaving the list shows the effect with the new objectives.
    press(list->GetForm(), list->GetButton(5));
    EXPECT_EQ(manager->GetCurrentForm(), under);
    // The list's controls go when its form is closed, though the object stays. GetList is
    // therefore called again after the second opening.
    EXPECT_EQ(list->GetList(), nullptr);
    // Three objectives and the two fixed lines. The panel was refilled on return, without a Reshow
    // from the test.
    EXPECT_EQ(panel().mCombos[1]->GetListBox()->GetNumLines(), 5u);
    Pick(panel().mCombos[1], 4);
    screen->ApplyChanges();
    EXPECT_EQ(e.mObjective, 4u);

    Fire(panel().mButtons[0], 1008);
    Cycles(2);
    ASSERT_EQ(manager->GetCurrentForm(), list->GetForm());
    list->GetList()->ChangeSelectionIndex(2, false, false);
    press(list->GetForm(), list->GetButton(6), 1007);
    EXPECT_EQ(e.mObjective, 3u);
    EXPECT_EQ(list->GetCurrent(), 1u);
    list->GetList()->ChangeSelectionIndex(0, false, false);
    press(list->GetForm(), list->GetButton(4));
    EXPECT_EQ(e.mObjective, 2u);
    EXPECT_STREQ(static_cast<const char*>(scenario->mMediaStrings.mObjectives[0].mName), "Escort the envoy");
    // Moving the first up or the last down changes nothing.
    list->GetList()->ChangeSelectionIndex(0, false, false);
    press(list->GetForm(), list->GetButton(6), 1007);
    // Two objectives are left, so index 1 is the last one.
    list->GetList()->ChangeSelectionIndex(1, false, false);
    press(list->GetForm(), list->GetButton(7), 1007);
    EXPECT_EQ(e.mObjective, 2u);
    for (int i = 0; i < 2; ++i) {
        list->GetList()->ChangeSelectionIndex(0, false, false);
        press(list->GetForm(), list->GetButton(4));
    }
    EXPECT_TRUE(scenario->mMediaStrings.mObjectives.empty());
    EXPECT_EQ(list->GetCurrent(), 0u);
    EXPECT_EQ(e.mObjective, 0u);
    press(list->GetForm(), list->GetButton(5));
    EXPECT_EQ(manager->GetCurrentForm(), under);
}

// Without its forms in the data the objective button does nothing.
TEST_F(PlayerEffectTest, TheObjectiveButtonDoesNothingWithoutItsFormInTheData)
{
    OpenPlayerEffect(ZVSMEffect::kObjective);
    UIForm* before = manager->GetCurrentForm();
    Fire(panel().mButtons[0], 1008);
    // Gives a push that had been asked for the time to happen; without it the current form would
    // be unchanged in any case and the last check would prove nothing.
    Cycles(2);
    // The panel still makes its form object; what stays null is the form inside it, so callers
    // have to test GetForm as well.
    ASSERT_NE(panel().mObjectiveForm, nullptr);
    EXPECT_EQ(panel().mObjectiveForm->GetForm(), nullptr);
    EXPECT_EQ(manager->GetCurrentForm(), before);
}

// The trigger page's forms of the table, opened: every control they name
// is built, inside the form, and none lies over another.
TEST_F(PlayerEffectTest, TheObjectiveAndAnswerFormsLayEveryControlApartInsideThemselves)
{
    ASSERT_NO_FATAL_FAILURE(LoadBuiltFormTable());
    // The form's number and how many controls it has. Their indices have to run from 0 to the
    // count less one, so a control added to one of these forms needs its count raised here to be
    // checked.
    const std::pair<unsigned long, unsigned long> forms[] = {{ZVSETSObjectiveListForm::kFormId, 8},
                                                             {ZVSETSObjectiveChangeForm::kFormId, 6},
                                                             {ZVSETSQuestionForm::kFormId, 18}};
    for (const auto& [id, count] : forms) {
        SCOPED_TRACE("form " + std::to_string(id));
        UIForm* form = manager->GetFormByID(id);
        ASSERT_NE(form, nullptr);
        // Without the transition the form is the current one as soon as it is pushed, which the
        // line after the push relies on.
        form->SetSkipTransition(true);
        manager->Push(form, false);
        ASSERT_EQ(manager->GetCurrentForm(), form);
        const GERectangle outer = form->GetRectangle();
        std::vector<GERectangle> placed;
        for (unsigned long i = 0; i < count; ++i) {
            const UIControl* c = form->GetControl(i);
            ASSERT_NE(c, nullptr) << i;
            const GERectangle r = c->GetRectangle();
            // Touching the form's edge is allowed; only reaching past it fails.
            EXPECT_TRUE(r.GetLeft() >= outer.GetLeft() && r.GetRight() <= outer.GetRight() &&
                        r.GetTop() >= outer.GetTop() && r.GetBottom() <= outer.GetBottom())
                << i;
            // A control is compared with those placed before it, so a pair is tested once: the 18
            // controls of the question form make 153 pairs.
            for (size_t j = 0; j < placed.size(); ++j) EXPECT_FALSE(r.Intersects(placed[j])) << i << " over " << j;
            placed.push_back(r);
        }
        manager->Pop(false);
        EXPECT_EQ(form->GetControl(1), nullptr) << "the controls go with the form";
    }
}

TEST_F(PlayerEffectTest, FlaggedObjectivesAreListedInGreenAndAnUnnamedOneKeepsItsLine)
{
    ASSERT_NO_FATAL_FAILURE(LoadBuiltFormTable());
    struct Row {
        const char* name;
        uint8_t flag;
    };
    // The unnamed objective is flagged and stands in the middle, so a list that skipped it would
    // shift the envoy up and show a wrong colour as well as a wrong count.
    const Row rows[] = {{"Hold the ford", 1}, {"Take the keep", 0}, {"", 1}, {"Escort the envoy", 0}};
    for (const Row& r : rows) {
        ZVSMObjective objective;
        objective.mName = UWideString(r.name);
        objective.mFlag = r.flag;
        scenario->AddObjective(objective);
    }
    // A lambda that returns a value cannot use ASSERT, so an empty line is reported with EXPECT
    // and a default colour is returned instead of reading the front of an empty list.
    const auto colourOf = [](UILBString* list, unsigned long n) {
        const UITOLine& line = list->GetData(n);
        EXPECT_FALSE(line.mTexts.empty()) << n;
        return line.mTexts.empty() ? GEColor() : line.mTexts.front().mText.GetFgColor();
    };
    const auto isGreen = [](const GEColor& c) { return c.GetRed() == 0.0f && c.GetGreen() == 1.0f && c.GetBlue() == 0.0f; };
    OpenPlayerEffect(ZVSMEffect::kObjective);
    UILBString* combo = panel().mCombos[1]->GetListBox();
    // None, all, then the objectives: line n + 2 is objective n.
    ASSERT_EQ(combo->GetNumLines(), 6u);
    EXPECT_FALSE(isGreen(colourOf(combo, 0)));
    EXPECT_FALSE(isGreen(colourOf(combo, 1)));
    for (size_t n = 0; n < 4; ++n) EXPECT_EQ(isGreen(colourOf(combo, (unsigned long)(n + 2))), rows[n].flag == 1) << n;

    UIForm* const under = manager->GetCurrentForm();
    Fire(panel().mButtons[0], 1008);
    Cycles(2);
    ZVSETSObjectiveListForm* list = panel().mObjectiveForm;
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->GetList(), nullptr);
    ASSERT_EQ(list->GetList()->GetNumLines(), 4u);
    // The list form has no lines for none and all, so here the line is the objective's index,
    // without the 2 added for the combo.
    for (size_t n = 0; n < 4; ++n) EXPECT_EQ(isGreen(colourOf(list->GetList(), (unsigned long)n)), rows[n].flag == 1) << n;
    // The unnamed objective's line is its own: the one after it is the envoy.
    EXPECT_STREQ(static_cast<const char*>(list->GetList()->GetData(3).GetText()), "Escort the envoy");
    list->GetButton(5)->FireTriggerEvent(1008);
    manager->ProcessAllEventsForForm(list->GetForm());
    Cycles(2);
    EXPECT_EQ(manager->GetCurrentForm(), under);
}

TEST_F(PlayerEffectTest, AuthoredPlayerEffectsDoWhatTheySayOnAWorld)
{
    for (const char* name : {"Hold the ford", "Take the keep", "Escort the envoy"}) {
        ZVSMObjective objective;
        objective.mName = UWideString(name);
        scenario->AddObjective(objective);
    }
    // Player 1 is given objective 2, wins, and is at peace with player 2
    // both ways.
    ZVSMEffect& objective = OpenPlayerEffect(ZVSMEffect::kObjective);
    Pick(panel().mPlayerCombos[0], 1);
    Pick(panel().mCombos[1], 4);
    screen->ApplyChanges();
    ZVSMEffect& victory = OpenPlayerEffect(ZVSMEffect::kVictory);
    Pick(panel().mPlayerCombos[0], 5);
    screen->ApplyChanges();
    ZVSMEffect& diplomacy = OpenPlayerEffect(ZVSMEffect::kDiplomacy);
    Pick(panel().mPlayerCombos[0], 3);
    Pick(panel().mPlayerCombos[1], 4);
    Pick(panel().mRefreshCombos[1], 0);
    screen->ApplyChanges();
    EXPECT_EQ(diplomacy.mDiplomacyStance, 0u);

    // The effects are run on a reloaded copy, so what is tested is what was saved; the authored
    // scenario only supplies the indices.
    const std::unique_ptr<ZVScenarioManager> run = Reloaded(*scenario);
    ZVSMTestWorld world;
    ZVSMAddFixturePlayers(world);
    run->SetWorld(&world);
    const auto player = [&](uint32_t i) -> ZVPlayer& { return *static_cast<ZVPlayer*>(world.GetPlayer(i)); };
    run->GetEffect(scenario->GetEffectIndex(&objective))->Execute(0, *run);
    ASSERT_EQ(run->mObjectiveStates[1].size(), 1u);
    // The state holds the plain index of the objective, 2, not the stored 4 that also counts none
    // and all.
    EXPECT_EQ(run->mObjectiveStates[1][0].mObjective, 2);
    EXPECT_TRUE(run->mObjectiveStates[2].empty());
    run->GetEffect(scenario->GetEffectIndex(&diplomacy))->Execute(0, *run);
    // The fixture's players start hostile (1).
    EXPECT_EQ(player(1).GetStance(2), 0);
    // The other side changes too, with the diplomacy check box left as it came; player 3, who is
    // not named, stays at 1.
    EXPECT_EQ(player(2).GetStance(1), 0);
    EXPECT_EQ(player(1).GetStance(3), 1);
    run->GetEffect(scenario->GetEffectIndex(&victory))->Execute(0, *run);
    EXPECT_EQ(player(1).GetQuitState(), 1);
    EXPECT_EQ(player(2).GetQuitState(), 0);
    // Locals are destroyed in reverse order, so the world goes before the scenario. Detaching it
    // first leaves the scenario without a pointer to a world that no longer exists.
    run->SetWorld(nullptr);
}

TEST_F(PlayerEffectTest, AControlAKindResizedIsBackToItsSizeForTheNextKind)
{
    OpenPlayerEffect(ZVSMEffect::kTechnology);
    const auto width = [](const UIControl* c) { return c->GetRectangle().GetRight() - c->GetRectangle().GetLeft(); };
    UIControl* items = panel().mRefreshCombos[1];
    // Measured under the technology kind, which shows the combo wide; the resource kind must then
    // bring it to its own size instead of inheriting this one.
    const float wide = width(items);
    Pick(panel().mCombos[0], ZVSMEffect::kResource);
    EXPECT_LT(width(items), wide);
    EXPECT_FLOAT_EQ(width(items), 199.0f);
    // The left edge is checked as well, because a control moved by the earlier kind could still
    // have the right width.
    EXPECT_FLOAT_EQ(items->GetRectangle().GetLeft(), 485.0f);
}

TEST_F(PlayerEffectTest, AViewShownKeepsWhatItsControlsCannotShow)
{
    ZVSMEffect& e = OpenPlayerEffect(ZVSMEffect::kPlayerView);
    e.mFamily = ZVSMEffect::kPlayer;
    e.mPlayerKind = ZVSMEffect::kPlayerView;
    // 500 is past 101, the farthest zoom, so the slider cannot stand on it. Likewise 7 is neither
    // of the values 0 and 1 that the area and object buttons write. Showing and applying must
    // leave such values as they are.
    e.mValueB = 500;
    e.mUseAreaA = 7;
    e.mObjectB = 90;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
}

TEST_F(PlayerEffectTest, ComposedNamesCarryKindPlayerAndDetail)
{
    // A name is the kind, the player and the kind's detail, between angle brackets. Rows that pick
    // no player expect player 1, which is where a new effect starts.
    struct Case {
        uint32_t kind;
        std::function<void(PlayerEffectTest&)> edit;
        const char* name;
    };
    const Case cases[] = {
        // No detail: the blank before '>' stays.
        {ZVSMEffect::kVictory, [](PlayerEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 6); }, "<29452 29057 2 >"},
        {ZVSMEffect::kNoBuildZone, [](PlayerEffectTest& f) { f.Fire(f.panel().mRadioButtons[1], 1001); },
         "<29458 29057 1 20539>"},
        {ZVSMEffect::kDiplomacy,
         [](PlayerEffectTest& f) {
             f.Pick(f.panel().mPlayerCombos[1], 4);
             f.Pick(f.panel().mRefreshCombos[1], 1);
         },
         "<29455 29057 1 29057 2 29511>"},
        {ZVSMEffect::kResource, [](PlayerEffectTest& f) { f.Pick(f.panel().mRefreshCombos[1], 0); }, "<29456 29057 1 29670>"},
        {ZVSMEffect::kTechnology, [](PlayerEffectTest& f) { f.Pick(f.panel().mCombos[1], 2); }, "<29457 29057 1 + Bronze>"},
        // A new record's item is the first line; a stored item no line
        // shows adds nothing.
        {ZVSMEffect::kTechnology, [](PlayerEffectTest& f) { f.Fire(f.panel().mRadioButtons[3], 1001); }, "<29457 29057 1 - Fury>"},
        {ZVSMEffect::kTechnology,
         [](PlayerEffectTest& f) {
             // Applied first so that the technology kind is in the record; then the value is set
             // behind the panel's back and shown again. With no line to take a name from, the sign
             // stands alone at the end.
             f.screen->ApplyChanges();
             f.tab->GetRecord()->mTechnology = 999;
             f.Reshow();
         },
         "<29457 29057 1 +>"},
        {ZVSMEffect::kVisibility, [](PlayerEffectTest& f) { f.Pick(f.panel().mCombos[2], 2); }, "<29461 29057 1 27016 30520>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh effect is opened for each row, so no setting of an earlier row can slip into the
        // next name.
        OpenPlayerEffect(c.kind);
        c.edit(*this);
        ExpectComposedName(c.name);
    }
}

} // namespace
