// The media family of the effect tab: its kinds authored through the panel,
// saved and read back, the kind written as soon as it is chosen, and the
// composed names.

#include <functional>
#include <string>
#include <vector>

#include "EffectTabFixture.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSEUIMiniMap.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "halvenmoor/editor/ZVSETSQuestionForm.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"

namespace {

// Returns an owning std::string because the wide text is a local that ends with the call. A bare
// pointer into it would dangle by the time an EXPECT reads it.
std::string LabelText(const UITextLabel* label)
{
    UWideString text;
    label->GetText(text, 0);
    return static_cast<const char*>(text);
}

class MediaEffectTest : public EffectTabTest {
public:
    void SetUp() override
    {
        EffectTabTest::SetUp();
        scenario->NewObject(1)->mName = UWideString("herald");
    }
    // Opens an effect and brings up the panel of one media kind. The family is picked before the
    // kind, so that the kind is chosen among the media ones. The returned reference is the record
    // the panel edits, which lets a test change it behind the panel's back and then call Reshow.
    ZVSMEffect& OpenMediaEffect(uint32_t kind)
    {
        ZVSMEffect& e = OpenEffect();
        // Family values start at one and combo lines at zero, hence the minus one. The kind below
        // is passed as its line unchanged.
        Pick(tab->GetFamilyCombo(), ZVSMEffect::kMedia - 1);
        Pick(panel().mCombos[0], kind);
        return e;
    }
};

// One row of the authoring table. The edit works on the open panel, while the check gets a record
// alone and so can judge only what was stored, not what the controls show.
struct MediaCase {
    uint32_t kind;
    std::function<void(MediaEffectTest&)> edit;
    std::function<void(const ZVSMEffect&)> check;
};

TEST_F(MediaEffectTest, EveryMediaKindWithAnEditorAuthoredSavedAndReloaded)
{
    // The dialogue kind has two rows because its slider has two special positions, 0 and 1, and
    // one record can hold the result of only one of them.
    const MediaCase cases[] = {
        {ZVSMEffect::kPlaySound, [](MediaEffectTest& f) { f.Pick(f.panel().mFileCombo, 2); },
         [](const ZVSMEffect& e) { EXPECT_STREQ(static_cast<const char*>(e.mMediaName), "snow"); }},
        {ZVSMEffect::kChangeText,
         [](MediaEffectTest& f) {
             f.Pick(f.panel().mRefreshCombos[1], 2);
             // The two radio buttons hide and show the text box: the first clears its display mode
             // to 0, the second sets it to 1. Ending on the second leaves mOption4 at 0, and the
             // text typed after it is stored.
             f.Fire(f.panel().mRadioButtons[0], 1001);
             EXPECT_EQ(f.panel().mMultiLineBoxes[0]->GetDisplayMode(), 0u);
             f.Fire(f.panel().mRadioButtons[1], 1001);
             EXPECT_EQ(f.panel().mMultiLineBoxes[0]->GetDisplayMode(), 1u);
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("Hold the bridge"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mTextSlot, 2u);
             EXPECT_EQ(e.mOption4, 0);
             EXPECT_STREQ(static_cast<const char*>(e.mExtraText), "Hold the bridge");
         }},
        // Fixed entries 1 and 3, then the players.
        {ZVSMEffect::kSendMessage,
         [](MediaEffectTest& f) {
             EXPECT_EQ(f.panel().mPlayerCombos[0]->GetListBox()->GetNumLines(), 4u);
             f.Pick(f.panel().mPlayerCombos[0], 3);
             // Number box 0 ends up in mSeconds whatever the kind. The music action and mood rows
             // further down type 4 and 2 and look for them in the same field.
             f.panel().mNumberBoxes[0]->SetText(UWideString("15"));
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("Reinforcements"));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mPlayers, 8u);
             EXPECT_EQ(e.mSeconds, 15u);
             EXPECT_STREQ(static_cast<const char*>(e.mText), "Reinforcements");
         }},
        // A dialogue scrolled to its speaker: slider 0 stores -1.
        {ZVSMEffect::kSendDialog,
         [](MediaEffectTest& f) {
             f.Pick(f.panel().mPlayerCombos[0], 3);
             f.Pick(f.panel().mFileCombo, 1);
             f.Pick(f.panel().mScenarioCombos[1], 1);
             f.panel().mNumberBoxes[0]->SetText(UWideString("12"));
             f.panel().mMultiLineBoxes[0]->SetText(UWideString("The envoy arrives"));
             // The scrolling choice is already checked without a click, and the view combo is
             // hidden while it is.
             EXPECT_TRUE(f.panel().mRadioButtons[0]->GetIsChecked());
             EXPECT_EQ(f.panel().mCombos[2]->GetDisplayMode(), 0u);
             // The label shows one less than the slider's position, so position 11 reads "10".
             // Each label is read after a Pump, once the slider's change has been handled.
             f.panel().mSliders[0]->SetCurrentRangeValue(11);
             f.Pump();
             EXPECT_EQ(LabelText(f.panel().mLabels[8]), "10");
             // Position 0 would read as -1, so the label shows a text in place of a number. The
             // slider is left here, and this last position is the one the check finds stored.
             f.panel().mSliders[0]->SetCurrentRangeValue(0);
             f.Pump();
             EXPECT_EQ(LabelText(f.panel().mLabels[8]), static_cast<const char*>(ZVSETSText(30462)));
         },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mPlayers, 8u);
             EXPECT_STREQ(static_cast<const char*>(e.mMediaName), "rain");
             EXPECT_EQ(e.mTargetObject, 1u);
             EXPECT_EQ(e.mSeconds, 12u);
             EXPECT_STREQ(static_cast<const char*>(e.mText), "The envoy arrives");
             // The field is compared as unsigned in the next dialogue row, so the cast turns the
             // wrapped value back into -1.
             EXPECT_EQ(int32_t(e.mValueA), -1);
             EXPECT_EQ(e.mViewEffect, -1);
         }},
        {ZVSMEffect::kSendDialog,
         [](MediaEffectTest& f) {
             // Position 1 stores 0 and also has a text of its own on the label, so plain numbers
             // are not shown for the two lowest positions.
             f.panel().mSliders[0]->SetCurrentRangeValue(1);
             f.Pump();
             EXPECT_EQ(LabelText(f.panel().mLabels[8]), static_cast<const char*>(ZVSETSText(20573)));
         },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mValueA, 0u); }},
        // No music table: the stored piece is kept.
        {ZVSMEffect::kPlayMusic, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 1); },
         [](const ZVSMEffect& e) {
             EXPECT_EQ(e.mPlayers, 3u);
             // The edit touches only the player combo. The 20 seconds are what a music effect
             // holds when nobody types a length.
             EXPECT_EQ(e.mSeconds, 20u);
         }},
        {ZVSMEffect::kStopMusic, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 2); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mPlayers, 7u); }},
        {ZVSMEffect::kMusicAction, [](MediaEffectTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("4")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mSeconds, 4u); }},
        {ZVSMEffect::kMusicMood, [](MediaEffectTest& f) { f.panel().mNumberBoxes[0]->SetText(UWideString("2")); },
         [](const ZVSMEffect& e) { EXPECT_EQ(e.mSeconds, 2u); }},
    };
    AuthorSaveAndReload<MediaCase>(
        cases, std::size(cases),
        [this](const MediaCase& c) -> ZVSMEffect& {
            ZVSMEffect& e = OpenMediaEffect(c.kind);
            // The kind is the record's as soon as another is chosen.
            if (c.kind != ZVSMEffect::kPlaySound) {
                // This runs before the row's edit and before this function applies anything, so a
                // kind written only on apply would fail here. The sound row is left out of this
                // early look and has its kind checked with the others at the end.
                EXPECT_EQ(e.mMediaKind, c.kind);
                EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kMedia));
            }
            c.edit(*this);
            return e;
        },
        [](const MediaCase& c, const ZVSMEffect& e) {
            EXPECT_EQ(e.mFamily, uint32_t(ZVSMEffect::kMedia));
            EXPECT_EQ(e.mMediaKind, c.kind);
            c.check(e);
        });
}

TEST_F(MediaEffectTest, ClearingATextKeepsTheTextAndUnlistedValuesStay)
{
    ZVSMEffect& e = OpenMediaEffect(ZVSMEffect::kChangeText);
    // These values go straight into the record while the panel still shows the old ones. Without
    // the Reshow below, the controls would not have been filled from them.
    e.mExtraText = UWideString("kept");
    // The slot combo has no line for 9. Applying with nothing selected must leave the number alone
    // and not write a line's value over it.
    e.mTextSlot = 9;
    e.mOption4 = 0;
    Reshow();
    Fire(panel().mRadioButtons[0], 1001);
    // Typed while the first radio button is chosen, so the text must not reach the record:
    // mOption4 goes from 0 to 1 and the old text stays.
    panel().mMultiLineBoxes[0]->SetText(UWideString("typed"));
    screen->ApplyChanges();
    EXPECT_EQ(e.mOption4, 1);
    EXPECT_STREQ(static_cast<const char*>(e.mExtraText), "kept");
    EXPECT_EQ(e.mTextSlot, 9u);
    // A sound the folder no longer has is kept until another is chosen.
    e.mMediaKind = ZVSMEffect::kPlaySound;
    e.mMediaName = UWideString("gone");
    // Taken before the panel is shown again, so that a write made by showing it counts as a
    // difference just as one made by applying does.
    const std::string before = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    Pick(panel().mFileCombo, 0);
    screen->ApplyChanges();
    EXPECT_EQ(e.mMediaName.GetLength(), 0u);
}

TEST_F(MediaEffectTest, ADialoguesViewChoiceSurvivesAReload)
{
    // Two view effects among the effects.
    for (int i = 0; i < 3; ++i) {
        // The new index is the current size, which appends the effect after those the scenario
        // already has.
        ZVSMEffect* e = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
        // The middle effect is the decoy: it has the view kind but the media family, so it must
        // not be listed. Only "view 0" and "view 2" qualify.
        e->mFamily = i == 1 ? ZVSMEffect::kMedia : ZVSMEffect::kPlayer;
        e->mPlayerKind = ZVSMEffect::kPlayerView;
        e->mName = UWideString(("view " + std::to_string(i)).c_str());
    }
    ZVSMEffect& e = OpenMediaEffect(ZVSMEffect::kSendDialog);
    uint32_t secondView = 0;
    for (uint32_t i = 0; i < scenario->mEffects.size(); ++i)
        if (scenario->mEffects[i]->mName == UWideString("view 2")) secondView = i;
    Fire(panel().mRadioButtons[1], 1001);
    // The view combo takes the slider's place, so exactly one of the two is visible.
    EXPECT_EQ(panel().mCombos[2]->GetDisplayMode(), 1u);
    EXPECT_EQ(panel().mSliders[0]->GetDisplayMode(), 0u);
    EXPECT_EQ(panel().mCombos[2]->GetListBox()->GetNumLines(), 2u);
    Pick(panel().mCombos[2], 1);
    screen->ApplyChanges();
    EXPECT_EQ(e.mViewEffect, int32_t(secondView));
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    EXPECT_EQ(again->GetEffect(scenario->GetEffectIndex(&e))->mViewEffect, int32_t(secondView));
    // Shown again, the view is picked and nothing is written.
    const std::string before = SavedBytes(*scenario);
    Reshow();
    EXPECT_TRUE(panel().mRadioButtons[1]->GetIsChecked());
    unsigned long line = 0;
    // The call returns 0 when a line is selected and writes that line to its argument. The
    // question test relies on a nonzero result when none is.
    EXPECT_EQ(panel().mCombos[2]->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    // Back to scrolling: no view.
    Fire(panel().mRadioButtons[0], 1001);
    screen->ApplyChanges();
    EXPECT_EQ(e.mViewEffect, -1);
}

TEST_F(MediaEffectTest, FourAnswersThroughTheQuestionFormSurviveAReload)
{
    ASSERT_NO_FATAL_FAILURE(LoadBuiltFormTable());
    // Appended first, so that both come before the camera path and can be offered as answers'
    // effects.
    for (const char* name : {"reward", "ambush"}) scenario->NewEffect(uint32_t(scenario->mEffects.size()))->mName = UWideString(name);
    // A camera path's view effect ends the effects an answer may lead to.
    ZVSMEffect* path = scenario->NewEffect(uint32_t(scenario->mEffects.size()));
    path->mFamily = ZVSMEffect::kPlayer;
    path->mPlayerKind = ZVSMEffect::kPlayerView;
    // The flag is what makes this view effect a camera path here. The effect added after it must
    // not appear in the answer combos.
    path->mFlag = 1;
    scenario->NewEffect(uint32_t(scenario->mEffects.size()))->mName = UWideString("after the path");
    ZVSMEffect& e = OpenMediaEffect(ZVSMEffect::kQuestion);
    Pick(panel().mPlayerCombos[0], 2);
    panel().mMultiLineBoxes[0]->SetText(UWideString("Pay the toll?"));
    ZVSETSQuestionForm* form = panel().mQuestionForm;
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->GetForm(), nullptr) << "form 36 is in the data";
    // The form of the table pushed over the editor, and closed by its button.
    UIForm* const under = manager->GetCurrentForm();
    // Asserts inside a lambda only leave the lambda, so open and close are called through
    // ASSERT_NO_FATAL_FAILURE to stop the test itself.
    const auto open = [&] {
        Fire(panel().mButtons[0], 1008);
        Cycles(2);
        ASSERT_EQ(manager->GetCurrentForm(), form->GetForm());
    };
    // The answer boxes exist only while the form is up: after closing, GetText(0) is null. Fetch
    // the row controls anew after each opening and do not keep them across a close.
    const auto close = [&] {
        ASSERT_NE(form->GetCloseButton(), nullptr);
        form->GetCloseButton()->FireTriggerEvent(1008);
        manager->ProcessAllEventsForForm(form->GetForm());
        Cycles(2);
        ASSERT_EQ(manager->GetCurrentForm(), under);
        EXPECT_EQ(form->GetText(0), nullptr);
    };
    const uint32_t reward = scenario->GetEffectIndex(scenario->mEffects[2].get());
    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_NO_FATAL_FAILURE(open());
        // Each effect once, however often the form opens: none, then the
        // effects before the camera path's.
        for (size_t row = 0; row < 4; ++row)
            EXPECT_EQ(form->GetEffect(row)->GetListBox()->GetNumLines(), size_t(scenario->GetEffectIndex(path))) << row;
        // Only the first opening is closed here. The second stays up for the answers typed next.
        if (opening == 0) {
            ASSERT_NO_FATAL_FAILURE(close());
        }
    }
    // The last answer is left blank on purpose: four answers are still stored, the fourth with an
    // empty text.
    const char* texts[] = {"Yes", "No", "Later", ""};
    for (size_t row = 0; row < 4; ++row) {
        form->GetText(row)->SetText(UWideString(texts[row]));
        // Row 1 alone leads to an effect; the other rows select none.
        form->GetEffect(row)->SetCurrentSelection(row == 1 ? reward : 0);
    }
    ASSERT_NO_FATAL_FAILURE(close());
    screen->ApplyChanges();
    ASSERT_EQ(e.mAnswers.size(), 4u);
    EXPECT_STREQ(static_cast<const char*>(e.mAnswers[0].mText), "Yes");
    EXPECT_EQ(e.mAnswers[1].mEffect, reward);
    EXPECT_EQ(e.mAnswers[3].mText.GetLength(), 0u);
    EXPECT_EQ(e.mPlayers, 7u);
    EXPECT_STREQ(static_cast<const char*>(e.mText), "Pay the toll?");
    const std::unique_ptr<ZVScenarioManager> again = Reloaded(*scenario);
    EXPECT_EQ(again->GetEffect(scenario->GetEffectIndex(&e))->mAnswers, e.mAnswers);

    // Answers past the four, and an effect no line shows, are kept.
    e.mAnswers.push_back({UWideString("fifth"), 1});
    // No combo line stands for 900, so the third row will open without a selection.
    e.mAnswers[2].mEffect = 900;
    const std::string before = SavedBytes(*scenario);
    Reshow();
    screen->ApplyChanges();
    EXPECT_EQ(SavedBytes(*scenario), before);
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_STREQ(static_cast<const char*>(ZVSETSEditText(form->GetText(1))), "No");
    unsigned long line = 0;
    EXPECT_NE(form->GetEffect(2)->GetCurrentSelection(line), 0);
    // Only the first answer is edited. The write back must change that text and still keep the
    // unlisted 900 in the third answer and the fifth answer, which has no row on the form.
    form->GetText(0)->SetText(UWideString("Yes, gladly"));
    ASSERT_NO_FATAL_FAILURE(close());
    screen->ApplyChanges();
    ASSERT_EQ(e.mAnswers.size(), 5u);
    EXPECT_STREQ(static_cast<const char*>(e.mAnswers[0].mText), "Yes, gladly");
    EXPECT_EQ(e.mAnswers[2].mEffect, 900u);
    EXPECT_STREQ(static_cast<const char*>(e.mAnswers[4].mText), "fifth");
}

TEST_F(MediaEffectTest, ComposedNamesCarryKindAndDetail)
{
    struct Case {
        uint32_t kind;
        std::function<void(MediaEffectTest&)> edit;
        const char* name;
    };
    const Case cases[] = {
        {ZVSMEffect::kPlaySound, [](MediaEffectTest& f) { f.Pick(f.panel().mFileCombo, 1); }, "<29525 rain>"},
        // No sound: a blank before '>'.
        {ZVSMEffect::kPlaySound, [](MediaEffectTest& f) { f.Pick(f.panel().mFileCombo, 0); }, "<29525 >"},
        {ZVSMEffect::kChangeText, [](MediaEffectTest& f) { f.Pick(f.panel().mRefreshCombos[1], 2); }, "<29526 29552>"},
        {ZVSMEffect::kSendMessage, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 3); }, "<29528 29057 2>"},
        {ZVSMEffect::kStopMusic, [](MediaEffectTest& f) { f.Pick(f.panel().mPlayerCombos[0], 0); }, "<29531 29051>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenMediaEffect(c.kind);
        c.edit(*this);
        ExpectComposedName(c.name);
    }
}

// The view and dialogue panels need the minimap's corner: it is put away
// while either is up and comes back with any other kind.
TEST_F(MediaEffectTest, TheViewAndDialoguePanelsPutTheMiniMapAwayWhileTheyAreUp)
{
    // The form's own minimap, up with the world.
    UIControl* miniMap = editor->GetMiniMap();
    ASSERT_NE(miniMap, nullptr);
    ASSERT_EQ(editor->GetControlById(8), miniMap);
    // Shown explicitly first, since a minimap that was hidden from the start would pass the next
    // check without the panel doing anything.
    miniMap->SetDisplayMode(1);
    OpenMediaEffect(ZVSMEffect::kSendDialog);
    EXPECT_EQ(miniMap->GetDisplayMode(), 0u);
    Pick(panel().mCombos[0], ZVSMEffect::kPlaySound);
    EXPECT_EQ(miniMap->GetDisplayMode(), 1u);
    Pick(panel().mCombos[0], ZVSMEffect::kSendDialog);
    EXPECT_EQ(miniMap->GetDisplayMode(), 0u);
    // Moves from one panel that hides the minimap to the other, across a change of family. It must
    // end up hidden, and then return for another kind of the same family.
    Pick(tab->GetFamilyCombo(), ZVSMEffect::kPlayer - 1);
    Pick(panel().mCombos[0], ZVSMEffect::kPlayerView);
    EXPECT_EQ(miniMap->GetDisplayMode(), 0u);
    Pick(panel().mCombos[0], ZVSMEffect::kVictory);
    EXPECT_EQ(miniMap->GetDisplayMode(), 1u);
}

} // namespace
