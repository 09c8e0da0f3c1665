/*
 * Edits one scenario condition in the trigger screen: a kind is chosen, a small editor for that
 * kind lays out its controls, and values travel from the record to the controls and back. The kind
 * editors share one pool of controls, so the editor in use has to hide its controls before another
 * places its own; SwitchEditor keeps that order. ShowEntry loads a record and picks the editor
 * from its kind, and ApplyEntry writes the controls back, the kind last. ChangeConditionType fills
 * another editor from the same record but leaves the stored kind alone. mShowing is set while
 * values are loaded, so that control changes then do not rewrite the generated name.
 */
#include "halvenmoor/editor/ZVSETSCondition.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvsets;

// The pool's controls and the kind chooser are registered with the screen under this one group
// number.
constexpr uint32_t kGroup = 12;
constexpr uint32_t kPlayerMask = 222;
const GEColor kBlue(0.0f, 0.0f, 1.0f);

// Event handlers find the tab through the form instead of holding a pointer to it. The result is
// null when the form has no trigger screen or the tab in that slot is of another type, so callers
// test it.
ZVSETSCondition* ConditionTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSCondition*>(screen->GetTab(kzvTSCondition)) : nullptr;
}

// Places and shows a label. Text 0 stands for an empty label, used where the text is computed
// later, as for the hour beside the slider.
void PlaceLabel(UITextLabel* label, long text, long left, long top, long right, long bottom)
{
    label->SetRectangle(GERectangle(left, top, right, bottom));
    label->SetText(text != 0 ? ZVSETSText(text) : UWideString());
    Show(label, true);
}

// The mask has to be set before the list is built from it. The player count is also expected to be
// in place by then; Activate sets it before it shows an editor.
void FillPlayers(ZVSETSUICBPlayer* combo)
{
    combo->mPlayerMask = kPlayerMask;
    combo->BuildPlayerList();
}

// A check box shows the controls that hang on it while it is checked.
void BindCheckDisplay(UICheckBox* box, std::vector<UIControl*> controls)
{
    // The handler holds its own copy of the control list, because the parameter is gone by the
    // time an event arrives.
    Bind(box, {1001, 1002}, [box, controls](UIForm*, UIControl*) {
        for (UIControl* c : controls) Show(c, box->GetIsChecked());
    });
    // Applied once at binding too, so that controls just placed, and therefore visible, vanish at
    // once when their box is unchecked.
    for (UIControl* c : controls) Show(c, box->GetIsChecked());
}

// Sets a pair of radio buttons with event 1001 muted on both. The handlers bound to that event
// call this function themselves, so without the mutes a change made here could run them again from
// inside. The mutes last until the function returns.
void CheckRadio(UIRadioButton* on, UIRadioButton* off)
{
    ZVSETSMute a(on, {1001});
    ZVSETSMute b(off, {1001});
    on->Check();
    off->UnCheck();
}

// The format pads to two characters, so 7 becomes a space and a 7, while 23 fills the width. Hours
// from 0 to 23 fit the buffer easily.
UWideString HourText(long value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2.0f", static_cast<double>(value));
    return UWideString(text);
}

// ---- the kind editors --------------------------------------------------------

class PlayerDefeated : public ZVSETSConditionType {
public:
    // Uses one label and one player combo of the pool. Whatever is placed here has to be named in
    // HideControls as well, or it would stay visible under the next kind's controls.
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30339, 4, 448, 304, 468);
        FillPlayers(p.mPlayerCombos[0]);
        Place(p.mPlayerCombos[0], 4, 478);
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        Show(p.mLabels[0], false);
        Show(p.mPlayerCombos[0], false);
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], r.mPlayersA);
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], r.mPlayersA);
    }
};

// Chooses a technology from a list of id and name pairs. The combo knows line numbers while the
// record holds an id, so mChoices translates between the two in both directions.
class PlayerResearch : public ZVSETSConditionType {
public:
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30339, 4, 448, 304, 468);
        FillPlayers(p.mPlayerCombos[0]);
        Place(p.mPlayerCombos[0], 4, 478);
        PlaceLabel(p.mLabels[1], 30340, 163, 478, 363, 498);
        // The choices are fetched anew at each showing, through a hook that may be unset; the list
        // is then empty and the record's technology cannot be changed here.
        mChoices.clear();
        if (ZVSETSCondition::sResearchChoices != nullptr) mChoices = ZVSETSCondition::sResearchChoices();
        std::vector<UWideString> names;
        // The names keep the order of mChoices, so line i of the combo is mChoices[i]. Sorting or
        // filtering one without the other would store the wrong id.
        for (const auto& [id, name] : mChoices) names.push_back(name);
        Fill(p.mCombos[0], names);
        Place(p.mCombos[0], 163, 508, 250);
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[0]), static_cast<UIControl*>(p.mPlayerCombos[0]),
                             static_cast<UIControl*>(p.mLabels[1]), static_cast<UIControl*>(p.mCombos[0])})
            Show(c, false);
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], r.mPlayersA);
        // An id the list lacks shows no entry and stays the record's.
        uint32_t line = static_cast<uint32_t>(mChoices.size());
        // Turns the id into a line. The search runs to the end, so if an id occurred twice the
        // later line would be shown. With five choices and an unknown id, line stays 5, one past
        // the last entry.
        for (uint32_t i = 0; i < mChoices.size(); ++i)
            if (mChoices[i].first == r.mTechnology) line = i;
        p.ShowChoice(p.mCombos[0], line);
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], r.mPlayersA);
        // Starts one past the last entry, the same mark ShowCondition uses for an unknown id. If
        // the read leaves it there, the test below fails and the record keeps its technology.
        uint32_t line = static_cast<uint32_t>(mChoices.size());
        p.ReadChoice(p.mCombos[0], line);
        if (line < mChoices.size()) r.mTechnology = mChoices[line].first;
    }

private:
    // Filled by ShowControls, which therefore has to run before ShowCondition or ApplyCondition.
    std::vector<std::pair<uint32_t, UWideString>> mChoices;
};

// Compares a player's statistic either with a typed number or with a statistic of other players.
// Two radio buttons select the form, and the controls of the form not chosen are hidden but keep
// their values.
class PlayerResource : public ZVSETSConditionType {
public:
    // The number box and the second player combo are placed at the same point (400, 496), so
    // exactly one of them may be visible at a time.
    static void Mode(ZVSETSConditionControls& p, bool comparePlayers)
    {
        Show(p.mNumberBoxes[0], !comparePlayers);
        Show(p.mPlayerCombos[1], comparePlayers);
        Show(p.mCombos[2], comparePlayers);
    }
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30331, 4, 448, 304, 468);
        FillPlayers(p.mPlayerCombos[0]);
        Place(p.mPlayerCombos[0], 4, 478);
        PlaceLabel(p.mLabels[2], 30334, 155, 478, 165, 498);
        Fill(p.mCombos[0], ZVSETSCondition::StatisticNames());
        Place(p.mCombos[0], 167, 478, 175);
        Fill(p.mCombos[1], Texts(29310, 29314));
        Place(p.mCombos[1], 346, 478, 50);
        p.mRadioButtons[0]->SetText(ZVSETSText(30337), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(30336), nullptr);
        Place(p.mRadioButtons[0], 400, 448);
        Place(p.mRadioButtons[1], 400, 472);
        Place(p.mNumberBoxes[0], 400, 496);
        FillPlayers(p.mPlayerCombos[1]);
        Place(p.mPlayerCombos[1], 400, 496);
        Fill(p.mCombos[2], ZVSETSCondition::StatisticNames());
        Place(p.mCombos[2], 400, 520, 175);
        // Placing has made both forms' controls visible. The number form is the starting state
        // until ShowCondition applies the record's choice.
        CheckRadio(p.mRadioButtons[0], p.mRadioButtons[1]);
        Mode(p, false);
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[0]), static_cast<UIControl*>(p.mPlayerCombos[0]),
                             static_cast<UIControl*>(p.mLabels[2]), static_cast<UIControl*>(p.mCombos[0]),
                             static_cast<UIControl*>(p.mCombos[1]), static_cast<UIControl*>(p.mRadioButtons[0]),
                             static_cast<UIControl*>(p.mRadioButtons[1]), static_cast<UIControl*>(p.mNumberBoxes[0]),
                             static_cast<UIControl*>(p.mPlayerCombos[1]), static_cast<UIControl*>(p.mCombos[2])})
            Show(c, false);
        // Takes off the handlers that ShowCondition bound. The radio buttons belong to the pool,
        // and GameCounter uses the same two with a different meaning.
        Unbind(p.mRadioButtons[0], {1001});
        Unbind(p.mRadioButtons[1], {1001});
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], r.mPlayersA);
        p.ShowChoice(p.mCombos[0], r.mItemA);
        p.ShowChoice(p.mCombos[1], r.mComparison);
        p.ShowNumber(p.mNumberBoxes[0], r.mAmount);
        p.ShowPlayer(p.mPlayerCombos[1], r.mPlayersB);
        p.ShowChoice(p.mCombos[2], r.mItemB);
        // Remembers the choice as a plain yes or no, so that ApplyCondition can tell whether it
        // was changed since it was shown.
        mShownCompare = r.mCompareWithPlayers != 0;
        if (mShownCompare)
            CheckRadio(p.mRadioButtons[1], p.mRadioButtons[0]);
        else
            CheckRadio(p.mRadioButtons[0], p.mRadioButtons[1]);
        Mode(p, mShownCompare);
        ZVSETSConditionControls* pool = &p;
        // Button 0 is the number form and button 1 the comparison with players. The handler checks
        // the clicked button, unchecks its partner 1 - i and swaps the visible controls. The
        // pool's address is captured because p is a reference parameter.
        for (int i = 0; i < 2; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) {
                CheckRadio(pool->mRadioButtons[i], pool->mRadioButtons[1 - i]);
                Mode(*pool, i == 1);
            });
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], r.mPlayersA);
        p.ReadChoice(p.mCombos[0], r.mItemA);
        p.ReadChoice(p.mCombos[1], r.mComparison);
        // The number and the second player are both read whichever form is chosen, so switching
        // between the forms does not lose what the other one held.
        p.ReadNumber(p.mNumberBoxes[0], r.mAmount);
        p.ReadPlayer(p.mPlayerCombos[1], r.mPlayersB);
        p.ReadChoice(p.mCombos[2], r.mItemB);
        const bool compare = p.mRadioButtons[1]->GetIsChecked();
        // Written only when the choice has changed. A record holding 2 is shown as a comparison,
        // and applying it unchanged leaves the 2 instead of turning it into 1.
        if (compare != mShownCompare) r.mCompareWithPlayers = compare ? 1 : 0;
        mShownCompare = compare;
    }

private:
    bool mShownCompare = false;
};

// Tests whether another trigger is active, has fired, or both. The two check boxes are stored
// independently of each other.
class TriggerAttribute : public ZVSETSConditionType {
public:
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30327, 4, 448, 304, 468);
        PlaceLabel(p.mLabels[1], 30328, 14, 473, 304, 493);
        // The combo is created empty in the pool. Filling it here gives it the scenario's triggers
        // as they are at this showing, and it must happen before ShowCondition selects a line in
        // it.
        p.mScenarioCombos[0]->Fill();
        Place(p.mScenarioCombos[0], 14, 498);
        p.mCheckBoxes[0]->SetText(ZVSETSText(30329), nullptr);
        p.mCheckBoxes[1]->SetText(ZVSETSText(30330), nullptr);
        Place(p.mCheckBoxes[0], 313, 498, 100);
        Place(p.mCheckBoxes[1], 313, 527, 100);
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c : {static_cast<UIControl*>(p.mCheckBoxes[1]), static_cast<UIControl*>(p.mCheckBoxes[0]),
                             static_cast<UIControl*>(p.mScenarioCombos[0]), static_cast<UIControl*>(p.mLabels[0]),
                             static_cast<UIControl*>(p.mLabels[1])})
            Show(c, false);
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ShowChoice(p.mScenarioCombos[0], r.mTrigger);
        p.ShowCheck(p.mCheckBoxes[0], r.mTestActive);
        p.ShowCheck(p.mCheckBoxes[1], r.mTestFired);
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ReadChoice(p.mScenarioCombos[0], r.mTrigger);
        p.ReadCheck(p.mCheckBoxes[0], r.mTestActive);
        p.ReadCheck(p.mCheckBoxes[1], r.mTestFired);
    }
};

// Two player choices and a stance between them. The first combo goes to mPlayersA and the second
// to mPlayersB, so the order in which they are read matters.
class Diplomacy : public ZVSETSConditionType {
public:
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30342, 4, 448, 304, 468);
        PlaceLabel(p.mLabels[3], 20523, 4, 476, 154, 496);
        FillPlayers(p.mPlayerCombos[0]);
        Place(p.mPlayerCombos[0], 4, 498);
        PlaceLabel(p.mLabels[1], 30343, 163, 476, 486, 496);
        FillPlayers(p.mPlayerCombos[1]);
        Place(p.mPlayerCombos[1], 163, 498);
        PlaceLabel(p.mLabels[2], 30344, 314, 498, 334, 518);
        Fill(p.mCombos[0], Texts(29510, 29511));
        Place(p.mCombos[0], 336, 498, 150);
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[0]), static_cast<UIControl*>(p.mPlayerCombos[0]),
                             static_cast<UIControl*>(p.mLabels[1]), static_cast<UIControl*>(p.mPlayerCombos[1]),
                             static_cast<UIControl*>(p.mLabels[2]), static_cast<UIControl*>(p.mCombos[0]),
                             static_cast<UIControl*>(p.mLabels[3])})
            Show(c, false);
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], r.mPlayersA);
        p.ShowPlayer(p.mPlayerCombos[1], r.mPlayersB);
        p.ShowChoice(p.mCombos[0], r.mStance);
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[0], r.mPlayersA);
        p.ReadPlayer(p.mPlayerCombos[1], r.mPlayersB);
        p.ReadChoice(p.mCombos[0], r.mStance);
    }
};

// Combines three tests, for difficulty, elapsed time and hour. Each has a check box that shows or
// hides the controls holding its values; hidden values are still loaded and stored, so unchecking
// a test does not discard them.
class Game : public ZVSETSConditionType {
public:
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30345, 4, 448, 304, 468);
        p.mCheckBoxes[0]->SetText(ZVSETSText(30346), nullptr);
        Place(p.mCheckBoxes[0], 14, 478, 200);
        Fill(p.mCombos[0], Texts(29665, 29667));
        Place(p.mCombos[0], 14, 500, 200);
        p.mCheckBoxes[1]->SetText(ZVSETSText(30347), nullptr);
        Place(p.mCheckBoxes[1], 223, 478, 200);
        PlaceLabel(p.mLabels[1], 30313, 263, 500, 323, 520);
        Place(p.mNumberBoxes[0], 263, 523);
        PlaceLabel(p.mLabels[2], 30314, 333, 500, 393, 520);
        Place(p.mNumberBoxes[1], 333, 523);
        p.mCheckBoxes[2]->SetText(ZVSETSText(30399), nullptr);
        Place(p.mCheckBoxes[2], 432, 478, 200);
        // The range limits the hour to 0 through 23. It is set before ShowCondition puts the
        // record's hour on the slider.
        p.mSlider->SetRange(0, 23);
        p.mSlider->SetPageSize(1);
        Place(p.mSlider, 492, 500);
        PlaceLabel(p.mLabels[3], 0, 593, 500, 613, 520);
        UITextLabel* hour = p.mLabels[3];
        UISlider* slider = p.mSlider;
        // Keeps the label in step while the slider moves. The two pointers are copied into the
        // handler, since p belongs to this call.
        Bind(slider, {1000}, [hour, slider](UIForm*, UIControl*) {
            hour->SetText(HourText(slider->GetCurrentRangeValue()));
        });
        // These calls come after the controls have been placed, because placing shows them and the
        // binding then hides those whose box is unchecked.
        BindCheckDisplay(p.mCheckBoxes[0], {p.mCombos[0]});
        BindCheckDisplay(p.mCheckBoxes[1], {p.mLabels[1], p.mNumberBoxes[0], p.mLabels[2], p.mNumberBoxes[1]});
        BindCheckDisplay(p.mCheckBoxes[2], {p.mSlider, p.mLabels[3]});
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c :
             {static_cast<UIControl*>(p.mLabels[0]), static_cast<UIControl*>(p.mCheckBoxes[0]),
              static_cast<UIControl*>(p.mCombos[0]), static_cast<UIControl*>(p.mCheckBoxes[1]),
              static_cast<UIControl*>(p.mLabels[1]), static_cast<UIControl*>(p.mNumberBoxes[0]),
              static_cast<UIControl*>(p.mLabels[2]), static_cast<UIControl*>(p.mNumberBoxes[1]),
              static_cast<UIControl*>(p.mCheckBoxes[2]), static_cast<UIControl*>(p.mSlider),
              static_cast<UIControl*>(p.mLabels[3])})
            Show(c, false);
        // The slider's and boxes' handlers come off with the editor. The first two check boxes
        // also serve TriggerAttribute, where a leftover handler would show this editor's controls.
        Unbind(p.mSlider, {1000});
        for (UICheckBox* box : {p.mCheckBoxes[0], p.mCheckBoxes[1], p.mCheckBoxes[2]}) Unbind(box, {1001, 1002});
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ShowCheck(p.mCheckBoxes[0], r.mTestDifficulty);
        p.ShowChoice(p.mCombos[0], r.mDifficulty);
        p.ShowCheck(p.mCheckBoxes[1], r.mTestTime);
        p.ShowNumber(p.mNumberBoxes[0], r.mEarliestSecond);
        p.ShowNumber(p.mNumberBoxes[1], r.mLatestSecond);
        p.ShowCheck(p.mCheckBoxes[2], r.mTestHour);
        p.ShowSlider(p.mSlider, r.mHour);
        // The label is set from the slider's own value, not from the record, so it shows the hour
        // the slider really took.
        p.mLabels[3]->SetText(HourText(p.mSlider->GetCurrentRangeValue()));
        // The visibility is set again here directly, so that it matches the boxes just loaded
        // without depending on an event from them.
        Show(p.mCombos[0], p.mCheckBoxes[0]->GetIsChecked());
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[1]), static_cast<UIControl*>(p.mNumberBoxes[0]),
                             static_cast<UIControl*>(p.mLabels[2]), static_cast<UIControl*>(p.mNumberBoxes[1])})
            Show(c, p.mCheckBoxes[1]->GetIsChecked());
        Show(p.mSlider, p.mCheckBoxes[2]->GetIsChecked());
        Show(p.mLabels[3], p.mCheckBoxes[2]->GetIsChecked());
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.ReadCheck(p.mCheckBoxes[0], r.mTestDifficulty);
        p.ReadChoice(p.mCombos[0], r.mDifficulty);
        p.ReadCheck(p.mCheckBoxes[1], r.mTestTime);
        // The bounds before the edit. They let the check below act only on a change made here: a
        // record that already had its bounds reversed passes through untouched. Typing 300 as the
        // earliest and 120 as the latest second stores 120 for both.
        const uint32_t earliest = r.mEarliestSecond, latest = r.mLatestSecond;
        p.ReadNumber(p.mNumberBoxes[0], r.mEarliestSecond);
        p.ReadNumber(p.mNumberBoxes[1], r.mLatestSecond);
        // A window typed upside down closes at its upper bound.
        if ((earliest != r.mEarliestSecond || latest != r.mLatestSecond) && r.mLatestSecond < r.mEarliestSecond)
            r.mEarliestSecond = r.mLatestSecond;
        p.ReadCheck(p.mCheckBoxes[2], r.mTestHour);
        p.ReadSlider(p.mSlider, r.mHour);
    }
};

// A time test with just an upper limit, kept in the same record fields as the Game kind: mTestTime
// and mLatestSecond. Button 0 turns the test on and button 1 turns it off.
class GameCounter : public ZVSETSConditionType {
public:
    // The seconds box and its label mean something only while button 0 is chosen, so they appear
    // and vanish together.
    static void Seconds(ZVSETSConditionControls& p, bool shown)
    {
        Show(p.mLabels[1], shown);
        Show(p.mNumberBoxes[0], shown);
    }
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30497, 4, 448, 304, 468);
        p.mRadioButtons[0]->SetText(ZVSETSText(30498), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(30499), nullptr);
        Place(p.mRadioButtons[0], 4, 473);
        Place(p.mRadioButtons[1], 4, 497);
        Place(p.mNumberBoxes[0], 158, 473);
        PlaceLabel(p.mLabels[1], 30379, 219, 473, 319, 493);
        ZVSETSConditionControls* pool = &p;
        // Bound while the controls are laid out; which button is checked is not settled until
        // ShowCondition reads the record.
        for (int i = 0; i < 2; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) {
                CheckRadio(pool->mRadioButtons[i], pool->mRadioButtons[1 - i]);
                Seconds(*pool, i == 0);
            });
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[0]), static_cast<UIControl*>(p.mLabels[1]),
                             static_cast<UIControl*>(p.mRadioButtons[0]), static_cast<UIControl*>(p.mRadioButtons[1]),
                             static_cast<UIControl*>(p.mNumberBoxes[0])})
            Show(c, false);
        Unbind(p.mRadioButtons[0], {1001});
        Unbind(p.mRadioButtons[1], {1001});
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        mShownTest = r.mTestTime != 0;
        if (mShownTest)
            CheckRadio(p.mRadioButtons[0], p.mRadioButtons[1]);
        else
            CheckRadio(p.mRadioButtons[1], p.mRadioButtons[0]);
        Seconds(p, mShownTest);
        p.ShowNumber(p.mNumberBoxes[0], r.mLatestSecond);
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        const bool test = p.mRadioButtons[0]->GetIsChecked();
        // As in PlayerResource, the field is written only on a change, so an unedited record keeps
        // whatever nonzero value it had.
        if (test != mShownTest) r.mTestTime = test ? 1 : 0;
        mShownTest = test;
        // With the test off the seconds box is hidden and is not read, so the record keeps its
        // last limit for when the test is turned on again.
        if (!test) return;
        const uint32_t latest = r.mLatestSecond;
        p.ReadNumber(p.mNumberBoxes[0], r.mLatestSecond);
        // This editor does not show the earliest second, yet the record may carry one, for
        // instance from the Game kind. When an edited limit falls below it, the earliest second
        // follows: with 60 stored and 45 typed, both become 45.
        if (latest != r.mLatestSecond && r.mLatestSecond < r.mEarliestSecond) r.mEarliestSecond = r.mLatestSecond;
    }

private:
    bool mShownTest = false;
};

class ChatMessage : public ZVSETSConditionType {
public:
    void ShowControls(ZVSETSConditionControls& p) override
    {
        PlaceLabel(p.mLabels[0], 30406, 4, 448, 304, 468);
        PlaceLabel(p.mLabels[1], 20523, 4, 476, 154, 496);
        FillPlayers(p.mPlayerCombos[0]);
        Place(p.mPlayerCombos[0], 4, 498);
        // Clears what an earlier use left in the shared text box until ShowCondition loads the
        // record's text.
        p.mTextBox->SetText(UWideString());
        Place(p.mTextBox, 164, 498);
        Bind(p.mTextBox, {1009}, [](UIForm* form, UIControl*) {
            if (ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form)) screen->SelectName();
        });
    }
    void HideControls(ZVSETSConditionControls& p) override
    {
        for (UIControl* c : {static_cast<UIControl*>(p.mTextBox), static_cast<UIControl*>(p.mLabels[0]),
                             static_cast<UIControl*>(p.mPlayerCombos[0]), static_cast<UIControl*>(p.mLabels[1])})
            Show(c, false);
    }
    void ShowCondition(const ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        p.mTextBox->SetText(r.mChatText);
        // Read back from the box instead of copied from the record, because the box may not return
        // the text exactly as it was given. Comparing like with like keeps an unedited text from
        // being overwritten in ApplyCondition.
        mShownText = ZVSETSEditLine(p.mTextBox);
        p.ShowPlayer(p.mPlayerCombos[0], r.mPlayersA);
    }
    void ApplyCondition(ZVSMCondition& r, ZVSETSConditionControls& p) override
    {
        const UWideString text = ZVSETSEditLine(p.mTextBox);
        if (!(text == mShownText)) r.mChatText = text;
        mShownText = text;
        p.ReadPlayer(p.mPlayerCombos[0], r.mPlayersA);
    }

private:
    UWideString mShownText;
};

} // namespace

// ---- the pool ----------------------------------------------------------------

void ZVSETSCComboBox::ChangeSelection()
{
    // The base class has to take the new selection first, since the name composed afterwards is
    // meant to reflect it. During loading, UpdateDefaultName returns at once because mShowing is
    // set.
    UIComboBox::ChangeSelection();
    if (ZVSETSCondition* tab = ConditionTab(GetForm())) tab->UpdateDefaultName();
}

// Creates the controls the kind editors share. They start undisplayed at a dummy position, and the
// editors place them when needed. The form must exist already, and NextIndex is drawn once for
// each control, so the order of creation fixes their indices.
ZVSETSConditionControls::ZVSETSConditionControls(ZVSETriggerScreen& screen, uint32_t group)
{
    UIForm* form = screen.GetForm();
    UIFont* font = screen.GetFont();
    const auto own = [&](UIControl* c) {
        c->SetBgOpacity(0.4f);
        screen.Own(c, group);
        c->SetDisplayMode(0);
    };
    std::vector<UWideString> none;
    for (size_t i = 0; i < mLabels.size(); ++i) {
        // Control ids are a base plus the position in the array, and the bases lie close together.
        // Labels have ten ids before the number boxes begin at 2320.
        mLabels[i] = new UITextLabel(font, 2310 + i, GERectangle(0L, 0L, 149L, 19L), form, 0, screen.NextIndex(), 0, 0, 0);
        own(mLabels[i]);
    }
    for (size_t i = 0; i < mCombos.size(); ++i) {
        // This combo type reports selection changes to the tab. There is room for three: ids 2355
        // to 2357, with the scenario combos starting at 2358. A fourth would share an id with the
        // first of those.
        mCombos[i] = new ZVSETSCComboBox(2355 + i, 1, none, screen.GetTextStyle(), GERectangle(0L, 0L, 289L, 19L), 400, form,
                                         screen.NextIndex(), 0, 0, 0, 0);
        mCombos[i]->SetListBoxSelectedBgColor(kBlue);
        own(mCombos[i]);
    }
    for (size_t i = 0; i < mScenarioCombos.size(); ++i) {
        mScenarioCombos[i] = new ZVSETSEScenarioComboBox(kzvTSCondition, kzvTSTrigger, 2358 + i, none, screen.GetTextStyle(),
                                                         GE2DPoint(0.0f, 0.0f), 290.0f, 400, form, screen.NextIndex());
        mScenarioCombos[i]->SetListBoxSelectedBgColor(kBlue);
        own(mScenarioCombos[i]);
    }
    for (size_t i = 0; i < mNumberBoxes.size(); ++i) {
        // Number boxes have the five ids from 2320 to 2324, as the chat text box takes 2325.
        mNumberBoxes[i] = new UIEditBox(2320 + i, font, 6, true, GERectangle(0L, 0L, 59L, 19L), form,
                                        screen.NextIndex(), 0, 0, false, false, false);
        own(mNumberBoxes[i]);
    }
    mTextBox = new UIEditBox(2325, font, 255, false, GERectangle(0L, 0L, 119L, 19L), form, screen.NextIndex(), 0, 0,
                             false, false, false);
    own(mTextBox);
    for (size_t i = 0; i < mCheckBoxes.size(); ++i) {
        mCheckBoxes[i] = new UICheckBox(2340 + i, GERectangle(0L, 0L, 249L, 19L), form, screen.NextIndex(), 0, 0,
                                        false, 0);
        own(mCheckBoxes[i]);
    }
    for (size_t i = 0; i < mRadioButtons.size(); ++i) {
        mRadioButtons[i] = new UIRadioButton(2330 + i, GERectangle(0L, 0L, 149L, 19L), form, screen.NextIndex(), 0, 0,
                                             false, false, false, 0);
        own(mRadioButtons[i]);
    }
    for (size_t i = 0; i < mPlayerCombos.size(); ++i) {
        // Player combos may use 2350 to 2354, since the plain combos begin at 2355.
        mPlayerCombos[i] = new ZVSETSUICBPlayer(2350 + i, none, screen.GetTextStyle(), GE2DPoint(0.0f, 0.0f), 150, 400, form,
                                                screen.NextIndex());
        mPlayerCombos[i]->SetListBoxSelectedBgColor(kBlue);
        own(mPlayerCombos[i]);
    }
    mSlider = new UISlider(2370, GERectangle(0L, 0L, 99L, 19L), UISlider::kHorizontal, form, screen.NextIndex(), 0, 0);
    own(mSlider);
}

// ---- the tab -----------------------------------------------------------------

std::vector<UWideString> ZVSETSCondition::StatisticNames()
{
    // The line of a name in this list is the value stored in mItemA and mItemB, so the order is
    // part of the saved data. A name inserted or removed anywhere but at the end would shift the
    // meaning of existing records.
    std::vector<UWideString> out = Texts(29670, 29680);
    const std::string unitSet = static_cast<const char*>(ZVSETSText(31200));
    // Ten lines made from one text with the digits 0 to 9 appended.
    for (int d = 0; d <= 9; ++d) out.emplace_back((unitSet + std::to_string(d)).c_str());
    const std::string a = static_cast<const char*>(ZVSETSText(31702));
    const std::string b = static_cast<const char*>(ZVSETSText(31704));
    // Five texts, each listed twice in a row, first with the one ending and then with the other:
    // ten lines in pairs.
    for (long id = 30116; id <= 30120; ++id) {
        const std::string s = static_cast<const char*>(ZVSETSText(id));
        out.emplace_back((s + " " + a).c_str());
        out.emplace_back((s + " " + b).c_str());
    }
    // Ids 31222 and 31223 take the text of 31230, but they still fill their own lines. The block
    // stays thirty lines long, and the lines after them keep their numbers.
    for (long id = 31201; id <= 31230; ++id) out.push_back(ZVSETSText(id == 31222 || id == 31223 ? 31230 : id));
    for (UWideString& s : Texts(29681, 29686)) out.push_back(s);
    return out;
}

// The kind argument is unused, as this factory makes a single type of tab.
std::unique_ptr<ZVSETSBaseObject> ZVSETSCondition::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSCondition>(screen);
}

ZVSETSCondition::ZVSETSCondition(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSCondition)
{
    mControls = std::make_unique<ZVSETSConditionControls>(screen, kGroup);
    MakeChooser(screen, kGroup, 2300, 30338, 2301, 29300, 29307, mKindLabel, mKindCombo);
    Bind(mKindCombo, {1003}, [](UIForm* f, UIControl*) {
        if (ZVSETSCondition* tab = ConditionTab(f)) tab->ChangeConditionType();
    });
    // The table is indexed by the kind's number. A slot left empty marks a kind that cannot be
    // edited here, and ShowEntry turns the tab read-only for it. A new kind needs an entry here, a
    // line in the chooser at kind - 2, and a text at 29298 plus its number.
    mKindEditors[ZVSMCondition::kPlayerValue] = std::make_unique<PlayerResource>();
    mKindEditors[ZVSMCondition::kResearch] = std::make_unique<PlayerResearch>();
    mKindEditors[ZVSMCondition::kDefeated] = std::make_unique<PlayerDefeated>();
    mKindEditors[ZVSMCondition::kTriggerAttribute] = std::make_unique<TriggerAttribute>();
    mKindEditors[ZVSMCondition::kDiplomacy] = std::make_unique<Diplomacy>();
    mKindEditors[ZVSMCondition::kGame] = std::make_unique<Game>();
    mKindEditors[ZVSMCondition::kGameCounter] = std::make_unique<GameCounter>();
    mKindEditors[ZVSMCondition::kChatMessage] = std::make_unique<ChatMessage>();
}

ZVSETSCondition::~ZVSETSCondition() = default;

// Null both for a number beyond the table and for a kind without an editor, so callers can pass a
// record's kind unchecked and test the result.
ZVSETSConditionType* ZVSETSCondition::GetEditor(uint32_t kind) const
{
    return kind < mKindEditors.size() ? mKindEditors[kind].get() : nullptr;
}

// Looked up through the manager on every call instead of being stored, so the tab holds no pointer
// that could outlast the record. Null without a manager.
ZVSMCondition* ZVSETSCondition::GetRecord() const
{
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? m->GetCondition(GetManagerIndex()) : nullptr;
}

// Does nothing for the kind already shown or for one without an editor. It changes the controls
// only; the record's kind is written by ApplyEntry.
void ZVSETSCondition::SwitchEditor(uint32_t kind)
{
    if (kind == mCurrentKind || GetEditor(kind) == nullptr) return;
    // Hiding comes before showing because the editors share controls. Label 0, for one, is used by
    // each of them, and the reverse order would hide what the new editor had just placed.
    if (ZVSETSConditionType* old = GetEditor(mCurrentKind)) old->HideControls(*mControls);
    mCurrentKind = kind;
    GetEditor(kind)->ShowControls(*mControls);
    ZVSETSMute mute(mKindCombo, {1003});
    mKindCombo->SetCurrentSelection(kind - 2);
}

// Switches between editing and merely showing a record. The current editor's controls and the
// chooser follow the flag in both directions, while the name, duplicate and delete controls are
// hidden on the way in and not shown again here.
void ZVSETSCondition::SetReadOnly(bool readOnly)
{
    mReadOnly = readOnly;
    ZVSETSConditionType* editor = GetEditor(mCurrentKind);
    if (readOnly && editor != nullptr) editor->HideControls(*mControls);
    if (!readOnly && editor != nullptr) editor->ShowControls(*mControls);
    for (unsigned long id : {2300ul, 2301ul}) Show(mScreen->GetControl(id), !readOnly);
    for (unsigned long id : {kzvTSNameEditBox, kzvTSNameLabel, kzvTSDuplicateButton, kzvTSDeleteButton})
        if (readOnly) Show(mScreen->GetControl(id), false);
}

void ZVSETSCondition::Activate()
{
    mScreen->HideTextBox();
    mScreen->ShowSortButton();
    mScreen->ShowShowIDsCheckBox();
    // Has to precede ShowControls below, which builds the player lists. The count comes from the
    // hook when one is set, otherwise from the world.
    for (ZVSETSUICBPlayer* combo : mControls->mPlayerCombos) combo->mPlayerCount = sPlayerCount != nullptr ? sPlayerCount() : gWorld.GetPlayerCount();
    // True until a kind has been chosen for the first time. The tab then starts with the first
    // line of the chooser, muted so that no change of kind is reported.
    if (GetEditor(mCurrentKind) == nullptr) {
        mCurrentKind = ZVSMCondition::kPlayerValue;
        ZVSETSMute mute(mKindCombo, {1003});
        mKindCombo->SetCurrentSelection(0);
    }
    // Lays out the controls without loading a record; the values arrive with ShowEntry.
    if (!mReadOnly) GetEditor(mCurrentKind)->ShowControls(*mControls);
}

void ZVSETSCondition::ShowEntry()
{
    ZVSMCondition* r = GetRecord();
    if (r == nullptr) return;
    // From here on, changes in the controls come from loading and not from the user. Both ways out
    // below have to clear the flag, or the generated name would never follow an edit again.
    mShowing = true;
    mScreen->ShowTextBox();
    mScreen->GetNameEditBox()->SetText(r->mName);
    mScreen->GetTextEditBox()->SetText(r->mSecondText);
    // Only a kind with an editor here is checked before it picks one.
    const bool editable = GetEditor(r->mKind) != nullptr;
    // The name and text are shown even for a kind without an editor. mCurrentKind keeps the last
    // editable kind, which is where editing resumes with the next suitable record.
    if (!editable) {
        SetReadOnly(true);
        mShowing = false;
        return;
    }
    // Coming back from a read-only record, the editor that was hidden is shown first. If the new
    // record is of another kind, SwitchEditor then hides it and shows the right one; if not,
    // SwitchEditor returns early and the controls are already in place.
    if (mReadOnly) {
        mReadOnly = false;
        SetReadOnly(false);
    }
    SwitchEditor(r->mKind);
    GetEditor(mCurrentKind)->ShowCondition(*r, *mControls);
    mShowing = false;
}

// Writes nothing for a read-only record, so kinds without an editor keep their data, name
// included. Otherwise the editor stores just the fields it handles; fields of other kinds stay in
// the record and reappear if the kind is changed back.
void ZVSETSCondition::ApplyEntry()
{
    ZVSMCondition* r = GetRecord();
    if (r == nullptr || mReadOnly || GetEditor(mCurrentKind) == nullptr) return;
    r->mName = ZVSETSEditLine(mScreen->GetNameEditBox());
    r->mSecondText = ZVSETSEditText(mScreen->GetTextEditBox());
    GetEditor(mCurrentKind)->ApplyCondition(*r, *mControls);
    // The place where a newly chosen kind reaches the record.
    r->mKind = mCurrentKind;
}

// Covers the kind chooser alone. The controls of the kind editors are hidden by SwitchEditor and
// SetReadOnly.
void ZVSETSCondition::HideControls()
{
    Show(mKindLabel, false);
    Show(mKindCombo, false);
}

void ZVSETSCondition::ShowControls()
{
    Show(mKindLabel, !mReadOnly);
    Show(mKindCombo, !mReadOnly);
}

void ZVSETSCondition::ChangeConditionType()
{
    ZVSMCondition* r = GetRecord();
    unsigned long line = 0;
    if (r == nullptr || mReadOnly || mKindCombo->GetCurrentSelection(line) != 0) return;
    const uint32_t kind = static_cast<uint32_t>(line) + 2;
    if (kind == mCurrentKind) return;
    SwitchEditor(kind);
    mShowing = true;
    // The new editor is filled from the record's existing fields, so a player stored under the old
    // kind appears under the new one. The flag holds back the naming until the controls are
    // complete, and the name is then composed once.
    GetEditor(mCurrentKind)->ShowCondition(*r, *mControls);
    mShowing = false;
    UpdateDefaultName();
}

// Recomposes a generated name after a change. A name counts as generated while it starts with an
// angle bracket; once the author types one that does not, it is left alone.
void ZVSETSCondition::UpdateDefaultName()
{
    ZVSMCondition* r = GetRecord();
    if (mShowing || mReadOnly || !mHasEntry || r == nullptr) return;
    // The name the box holds is the one the author may have typed.
    const UWideString current = ZVSETSEditLine(mScreen->GetNameEditBox());
    const char* name = static_cast<const char*>(current);
    if (name == nullptr || name[0] != '<') return;
    // Kind 2 gives 29300, the first text of the chooser, so the name begins with the same words
    // the chooser shows.
    std::string base = static_cast<const char*>(ZVSETSText(29298 + static_cast<long>(mCurrentKind)));
    const size_t space = base.find(' ');
    // Keeps the first word only. A text that begins with a space is left whole, since cutting
    // there would leave nothing.
    if (space != std::string::npos && space > 0) base.resize(space);
    switch (mCurrentKind) {
    case ZVSMCondition::kPlayerValue:
    case ZVSMCondition::kResearch:
    case ZVSMCondition::kDefeated:
    case ZVSMCondition::kDiplomacy: {
        // The combo's current choice wins over the record, which may not have received it yet.
        // Without a choice the record's players are named.
        const std::optional<uint32_t> player = mControls->mPlayerCombos[0]->GetSelectedPlayer();
        base += ' ';
        base += static_cast<const char*>(ZVSETSUICBPlayer::PlayerText(player ? *player : r->mPlayersA));
        break;
    }
    // No space is added here, unlike for players; the trigger's shown text follows the first word
    // directly.
    case ZVSMCondition::kTriggerAttribute: base += static_cast<const char*>(mControls->mScenarioCombos[0]->GetShownText()); break;
    case ZVSMCondition::kChatMessage:
        base += "=\"";
        base += static_cast<const char*>(ZVSETSEditLine(mControls->mTextBox));
        base += '"';
        break;
    default: break;
    }
    // The brackets mark the result as generated, so the next change may replace it. With the first
    // word Chat and the text hello, the name reads Chat="hello" between the brackets.
    const UWideString composed(("<" + base + ">").c_str());
    // The name goes into the record at once, without waiting for ApplyEntry, and the name box is
    // set to match. The entry names are refreshed last, when the record already holds the new
    // name.
    r->mName = composed;
    mScreen->GetNameEditBox()->SetText(composed);
    mScreen->RefreshEntryNames();
}
