// The trigger family (an action on a trigger of the scenario), and the
// computer players' behaviour switch, military target, behaviour values and
// favourite units.

#include "halvenmoor/editor/ZVSETSEffectKinds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

using namespace zvsets;

// The %g format keeps six significant digits and drops trailing zeros, so 0.50 reads "0.5". The
// longest result, such as "-1.23457e-308", fits well inside the 32 characters.
UWideString Real(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return UWideString(text);
}

// Finds the effect tab anew from the form on each call, so a handler need not hold a pointer to
// it. The result is null when the form has no trigger screen or its tab is not an effect tab;
// callers must test it.
ZVSETSEffect* EffectTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect)) : nullptr;
}

// A trigger turned on or off, or its firing state changed: the trigger and
// the action, the family's only kind.
class TriggerFamily : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[2]->SetRectangle(GERectangle(4L, 448L, 210L, 468L));
        p.mLabels[2]->SetText(ZVSETSText(30385));
        Show(p.mLabels[2], true);
        Caption(p.mLabels[0], 30299, 10, 473);
        p.mScenarioCombos[0]->Fill();
        Place(p.mScenarioCombos[0], 10, 498);
        // The handler captures nothing and reaches the tab through the form it is given.
        Bind(p.mScenarioCombos[0], {1003}, [](UIForm* form, UIControl*) {
            if (ZVSETSEffect* tab = EffectTab(form)) tab->UpdateDefaultName();
        });
        Caption(p.mLabels[1], 30384, 220, 473);
        // The first text id is also the base that UpdateDefaultName passes to ZVSETSAppendLineText
        // for this combo, so the two must change together.
        Fill(p.mRefreshCombos[1], Texts(29650, 29653));
        Place(p.mRefreshCombos[1], 220, 498);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        // The controls come from a pool that the other effect kinds use too, so a handler left
        // bound would still run while another kind is shown.
        Unbind(p.mScenarioCombos[0], {1003});
        HideAll({p.mLabels[2], p.mLabels[0], p.mScenarioCombos[0], p.mLabels[1], p.mRefreshCombos[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mScenarioCombos[0], e.mTrigger);
        p.ShowChoice(p.mRefreshCombos[1], e.mTriggerAction);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadChoice(p.mScenarioCombos[0], e.mTrigger);
        p.ReadChoice(p.mRefreshCombos[1], e.mTriggerAction);
    }
    // "<trigger action>": a missing trigger by its own text; an action
    // without a line is left out.
    void UpdateDefaultName(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        UIEditBox* nameBox = p.mScreen->GetNameEditBox();
        const UWideString current = ZVSETSEditLine(nameBox);
        const char* name = static_cast<const char*>(current);
        // Only a name that begins with '<' counts as a default one and is composed again; a name
        // the user typed otherwise stays as it is, and so does an empty one.
        if (name == nullptr || name[0] != '<') return;
        ZVScenarioManager* m = ZVSETSManager();
        // The record's trigger is the starting value, so it stands if GetLine writes nothing.
        uint32_t line = e.mTrigger;
        p.mScenarioCombos[0]->GetLine(line);
        const ZVSMTrigger* trigger = m != nullptr ? m->GetTrigger(line) : nullptr;
        std::string composed = "<";
        // A missing manager and an unknown trigger both end in text 13001. The temporary string
        // lives until the end of this statement, long enough for the characters to be appended.
        composed += static_cast<const char*>(trigger != nullptr ? trigger->mName : ZVSETSText(13001));
        ZVSETSAppendLineText(composed, p.mRefreshCombos[1], 29650);
        composed += '>';
        // The record and the edit box get the same text, so the next call finds the '<' again and
        // can replace it.
        e.mName = UWideString(composed.c_str());
        nameBox->SetText(e.mName);
    }
};

// A computer player's behaviour switched on or off.
class ToggleAI : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[3], 30460, 405, 473);
        Fill(p.mCombos[1], Texts(29625, 29632));
        Place(p.mCombos[1], 405, 496);
        p.mRadioButtons[0]->SetText(ZVSETSText(30461), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(30462), nullptr);
        Place(p.mRadioButtons[0], 405, 524);
        Place(p.mRadioButtons[1], 405, 545);
        // The two radio buttons act as one pair through the shared pair helpers: bound here, set
        // in ShowEffect, read in ApplyEffect and released by ZVSETSUnbindPair.
        ZVSETSBindPair(p, nullptr);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        ZVSETSUnbindPair(p);
        HideAll({p.mLabels[3], p.mCombos[1], p.mRadioButtons[0], p.mRadioButtons[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // Only a stored 1 selects the first state; 0 and every other value pass false.
        ZVSETSShowPair(p, e.mFlag == 1);
        p.ShowChoice(p.mCombos[1], e.mAIToggle);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSReadPair(p, e.mFlag);
        p.ReadChoice(p.mCombos[1], e.mAIToggle);
    }
};

// The target the computer players' armies take up or leave: an area or
// an object, with a second two-way option.
class MilitaryTarget : public ZVSETSEffectType {
public:
    // Six radio buttons form three independent pairs: 0 and 1 for mOption3, 2 and 3 for area or
    // object, 4 and 5 for mOption1. The two arrays run in button order, so a text and its position
    // share an index.
    void ShowControls(ZVSETSEffectControls& p) override
    {
        const long texts[] = {30366, 20539, 30382, 30383, 20558, 20559};
        const long spots[][2] = {{220, 448}, {220, 469}, {400, 448}, {400, 469}, {220, 496}, {220, 517}};
        for (size_t i = 0; i < 6; ++i) {
            p.mRadioButtons[i]->SetText(ZVSETSText(texts[i]), nullptr);
            Place(p.mRadioButtons[i], spots[i][0], spots[i][1]);
        }
        p.mLabels[3]->SetRectangle(GERectangle(400L, 490L, 574L, 508L));
        p.mLabels[3]->SetText(UWideString("----"));
        Show(p.mLabels[3], true);
        Place(p.mScenarioCombos[1], 400, 512);
        ZVSETSBindPair(p, nullptr);
        ZVSETSBindChooser(p, 2);
        // The handlers keep this pointer beyond the call, so the pool must outlive the bindings
        // that HideControls removes. The index i is captured by value, since the loop variable is
        // gone when a button is clicked.
        ZVSETSEffectControls* pool = &p;
        for (size_t i = 4; i < 6; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) { ZVSETSCheckOnly(*pool, 4, 2, i); });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        // Covers the handlers bound by the pair and chooser helpers as well as the two bound
        // directly in ShowControls.
        for (size_t i = 0; i < 6; ++i) Unbind(p.mRadioButtons[i], {1001});
        // This combo serves areas as well as objects here. It goes back to the pool as an object
        // list, whichever choice was last shown.
        p.mScenarioCombos[1]->mKind = kzvTSObject;
        HideAll({p.mRadioButtons[0], p.mRadioButtons[1], p.mRadioButtons[2], p.mRadioButtons[3], p.mRadioButtons[4],
                 p.mRadioButtons[5], p.mScenarioCombos[1], p.mLabels[3]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSShowPair(p, e.mOption3 != 0);
        const bool area = e.mUseAreaA == 1;
        ZVSETSCheckOnly(p, 2, 2, area ? 2 : 3);
        // Hands the pool the state being shown, which RadioChanged is later asked about in
        // ApplyEffect. The same is done for button 4 below.
        p.ShowRadio(p.mRadioButtons[2], area);
        // The chooser must be set before the choice is shown, because one combo stands for both
        // mAreaA and mObjectA.
        ZVSETSChooser(p, area);
        p.ShowChoice(p.mScenarioCombos[1], area ? e.mAreaA : e.mObjectA);
        ZVSETSCheckOnly(p, 4, 2, e.mOption1 == 1 ? 4 : 5);
        p.ShowRadio(p.mRadioButtons[4], e.mOption1 == 1);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ZVSETSReadPair(p, e.mOption3);
        const bool area = p.mRadioButtons[2]->GetIsChecked();
        // The flag is written only after a change by the user. A stored mUseAreaA of 2, for
        // example, shows as an object and remains 2 if the pair is left alone.
        if (p.RadioChanged(p.mRadioButtons[2])) e.mUseAreaA = area ? 1 : 0;
        // Makes the applied state the new one to compare with, so applying again without a click
        // does not count as a change.
        p.ShowRadio(p.mRadioButtons[2], area);
        // The checked button decides which field the combo is read into; the other field keeps its
        // stored value.
        p.ReadChoice(p.mScenarioCombos[1], area ? e.mAreaA : e.mObjectA);
        const bool second = p.mRadioButtons[4]->GetIsChecked();
        if (p.RadioChanged(p.mRadioButtons[4])) e.mOption1 = second ? 1 : 0;
        p.ShowRadio(p.mRadioButtons[4], second);
    }
};

// The favourite air, land and sea unit classes of the computer players:
// the loaded classes marked for it, each in the list of its element. A
// stored class no list shows stays in the record.
class FavoriteUnit : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        // ShowControls can run more than once on the same object, so the ids of an earlier run
        // must go before the lists are built again.
        for (std::vector<uint32_t>& ids : mClasses) ids.clear();
        std::array<std::vector<UWideString>, 3> names;
        for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
            const ZVUnitClass* c = ZVGetUnitClass(id);
            if (c == nullptr || !c->mClassFlags.Test(8)) continue;
            // An air class is air whatever else it crosses; land and sea is sea.
            const size_t list = (c->mMovementDomain & kzvDomainAir) != 0     ? 0
                                : (c->mMovementDomain & kzvDomainWater) != 0 ? 2
                                                                             : 1;
            UWideString name;
            c->GetFullName(name);
            // Id and name are added together, so line n of a combo always belongs to entry n of
            // mClasses for that list. Sorting or filtering one without the other would store the
            // wrong class.
            mClasses[list].push_back(static_cast<uint32_t>(id));
            names[list].push_back(name);
        }
        // In list order: air, land, sea. The caption ids are not in ascending order for that
        // reason.
        const long captions[] = {31862, 31861, 31863};
        for (size_t i = 0; i < 3; ++i) {
            const long x = 220 + long(i) * 210;
            Caption(p.mLabels[3 + i], captions[i], x, 473);
            Fill(p.mCombos[1 + i], names[i]);
            Place(p.mCombos[1 + i], x, 496);
        }
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[3], p.mLabels[4], p.mLabels[5], p.mCombos[1], p.mCombos[2], p.mCombos[3]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The field order must match the list order and the same array in ApplyEffect: air in
        // mTargetObject, land in mValueA, sea in mValueB.
        const uint32_t* fields[] = {&e.mTargetObject, &e.mValueA, &e.mValueB};
        for (size_t i = 0; i < 3; ++i) {
            const std::vector<uint32_t>& ids = mClasses[i];
            const auto at = std::find(ids.begin(), ids.end(), *fields[i]);
            p.ShowChoice(p.mCombos[1 + i], static_cast<uint32_t>(at - ids.begin()));
        }
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        uint32_t* fields[] = {&e.mTargetObject, &e.mValueA, &e.mValueB};
        for (size_t i = 0; i < 3; ++i) {
            // Starts one past the last line, so the field is left alone unless ReadChoice supplies
            // a line that exists. This is what keeps a stored class that the list does not offer.
            uint32_t line = static_cast<uint32_t>(mClasses[i].size());
            p.ReadChoice(p.mCombos[1 + i], line);
            if (line < mClasses[i].size()) *fields[i] = mClasses[i][line];
        }
    }

private:
    // Class ids by combo line, for air, land and sea. ShowControls fills them, so it must run
    // before ShowEffect and ApplyEffect.
    std::array<std::vector<uint32_t>, 3> mClasses;
};

// One computer-player behaviour value set for the players: the value from
// the offered list, and up to two integers and a real, each on a slider
// over its range (a row whose range is one value is not shown). A slider
// counts from 0 at the range's minimum. Only what the user changed is
// written: another value writes every shown row, a moved slider its own.
class SetAIAttribute : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        // The choices come from a function set elsewhere; without one the list is empty, and
        // ShowEffect and ApplyEffect then stop early.
        mChoices = ZVSETSEffect::sBehaviorChoices != nullptr ? ZVSETSEffect::sBehaviorChoices()
                                                             : std::vector<ZVSETSEffect::BehaviorChoice>();
        Caption(p.mLabels[3], 30357, 405, 473);
        std::vector<UWideString> lines;
        // Line n of the combo is entry n of mChoices, while the text follows the entry's own
        // mIndex, which may differ from n.
        for (const auto& c : mChoices) lines.push_back(ZVSETSText(28000 + long(c.mIndex)));
        Fill(p.mCombos[1], lines);
        Place(p.mCombos[1], 405, 498);
        ZVSETSEffectControls* pool = &p;
        for (size_t row = 0; row < 3; ++row) {
            const long x = 220 + long(row) * 185;
            Row r = RowOf(p, row);
            r.caption->SetRectangle(GERectangle(x, 524L, x + 124, 544L));
            r.caption->SetText(ZVSETSText(20569 + long(row)));
            r.range->SetRectangle(GERectangle(x + 126, 524L, x + 174, 544L));
            r.range->SetAlignment(4);
            r.value->SetRectangle(GERectangle(x + 126, 545L, x + 174, 565L));
            r.value->SetAlignment(4);
            r.slider->SetRectangle(GERectangle(x, 545L, x + 124, 565L));
            r.slider->SetPageSize(1);
            // The handler holds both this object and the pool, so HideControls must unbind it
            // before either goes away.
            Bind(r.slider, {1000}, [this, pool, row](UIForm*, UIControl*) { ShowValue(*pool, row); });
            ShowRow(p, row, false);
        }
        Bind(p.mCombos[1], {1003}, [this, pool](UIForm*, UIControl*) {
            // Picking counts as a change even when the same line is picked again. ShowRanges then
            // puts the sliders at their minimums, and ApplyEffect writes those unless they are
            // moved.
            mPicked = true;
            ShowRanges(*pool, Line(*pool));
        });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mCombos[1], {1003});
        for (size_t row = 0; row < 3; ++row) {
            Row r = RowOf(p, row);
            Unbind(r.slider, {1000});
            ShowRow(p, row, false);
            // ShowControls set these labels to alignment 4; they are shared with other kinds and
            // go back with 1.
            r.range->SetAlignment(1);
            r.value->SetAlignment(1);
        }
        HideAll({p.mLabels[3], p.mCombos[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        mPicked = false;
        uint32_t line = static_cast<uint32_t>(mChoices.size());
        for (size_t i = 0; i < mChoices.size(); ++i)
            if (mChoices[i].mIndex == e.mAIAttribute) line = static_cast<uint32_t>(i);
        // A value the list does not offer shows no line and no rows.
        p.ShowChoice(p.mCombos[1], line);
        mShownLine = line;
        // Must follow ShowChoice, since ShowValue reads the line from the combo, and must precede
        // the loop below, since it sets the slider ranges and resets their positions.
        ShowRanges(p, line);
        if (line >= mChoices.size()) return;
        const auto& c = mChoices[line];
        // Converting a NaN or an infinity to an integer is undefined, so such a value is shown as
        // 0.
        const float real = std::isfinite(e.mFloatValue) ? e.mFloatValue : 0.0f;
        // The small addition makes up for float rounding. With 10 steps, a stored 0.7f gives about
        // 6.9999999, which would be cut to 6; with the addition it becomes 7.
        const int64_t steps = int64_t(std::trunc(double(real) * Steps(c) + 0.0001));
        // The record's integer fields are unsigned but hold signed values: 0xFFFFFFFF is read as
        // -1.
        const int64_t stored[3] = {int32_t(e.mValueA), int32_t(e.mValueB), steps};
        for (size_t row = 0; row < 3; ++row) {
            Row r = RowOf(p, row);
            const int64_t minimum = Minimum(c, row), maximum = Maximum(c, row);
            // Limits the stored value to the range, then counts from its minimum: with a range of
            // 10 to 50, a stored 75 gives position 40. The inner max is there because std::clamp
            // is undefined when the upper bound is below the lower one.
            const int64_t at = std::clamp(stored[row], minimum, std::max(minimum, maximum)) - minimum;
            {
                ZVSETSMute mute(r.slider, {1000});
                r.slider->SetCurrentRangeValue(long(at));
            }
            // Read back from the slider instead of taken from the computed position, so
            // ApplyEffect compares like with like. In the example of 75 in a range up to 50, an
            // unmoved slider leaves 75 in the record.
            mShownAt[row] = r.slider->GetCurrentRangeValue();
            // The stored value itself, also where the slider cannot reach it.
            r.value->SetText(row < 2 ? UWideString(std::to_string(int32_t(stored[row])).c_str()) : Real(real));
        }
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        const uint32_t line = Line(p);
        // With no selection Line returns the largest uint32_t, which also fails this test, and
        // nothing is written.
        if (line >= mChoices.size()) return;
        const auto& c = mChoices[line];
        const bool all = mPicked || line != mShownLine;
        if (all) e.mAIAttribute = c.mIndex;
        for (size_t row = 0; row < 3; ++row) {
            // A hidden row has no setting to offer, so its field keeps the stored value even when
            // another behaviour value was picked.
            if (!Shown(c, row)) continue;
            const long at = RowOf(p, row).slider->GetCurrentRangeValue();
            if (!all && at == mShownAt[row]) continue;
            // Reverses the offset: with a minimum of -5, position 8 stores 3. For the real row the
            // result is still in steps, so 7 at 10 steps per unit is stored as 0.7.
            const int64_t value = Minimum(c, row) + at;
            if (row == 0) e.mValueA = static_cast<uint32_t>(int32_t(value));
            if (row == 1) e.mValueB = static_cast<uint32_t>(int32_t(value));
            if (row == 2) e.mFloatValue = float(double(value) / double(Steps(c)));
            mShownAt[row] = at;
        }
        // What was just written becomes the new starting point, so a second call without further
        // input changes nothing.
        mShownLine = line;
        mPicked = false;
    }

private:
    struct Row {
        UITextLabel* caption;
        UITextLabel* range;
        UITextLabel* value;
        UISlider* slider;
    };
    // Each row takes three consecutive labels, starting at 4, 7 and 10, and one slider. Label 3
    // stays free for the caption of the combo.
    static Row RowOf(ZVSETSEffectControls& p, size_t row)
    {
        return {p.mLabels[4 + 3 * row], p.mLabels[5 + 3 * row], p.mLabels[6 + 3 * row], p.mSliders[row]};
    }
    static void ShowRow(ZVSETSEffectControls& p, size_t row, bool shown)
    {
        Row r = RowOf(p, row);
        for (UIControl* c : {static_cast<UIControl*>(r.caption), static_cast<UIControl*>(r.range),
                             static_cast<UIControl*>(r.value), static_cast<UIControl*>(r.slider)})
            Show(c, shown);
    }
    // Rows 0 and 1 are in plain units, but row 2 is in steps: a maximum of 20 with 10 steps per
    // unit means 2.0. The range label shows the step numbers, the value label the real value.
    static int64_t Minimum(const ZVSETSEffect::BehaviorChoice& c, size_t row)
    {
        return row == 0 ? c.mFirstMinimum : row == 1 ? c.mSecondMinimum : c.mRealMinimum;
    }
    static int64_t Maximum(const ZVSETSEffect::BehaviorChoice& c, size_t row)
    {
        return row == 0 ? c.mFirstMaximum : row == 1 ? c.mSecondMaximum : c.mRealMaximum;
    }
    // A range whose maximum lies below its minimum is hidden too, which keeps the unsigned width
    // in ShowRanges from wrapping round.
    static bool Shown(const ZVSETSEffect::BehaviorChoice& c, size_t row) { return Maximum(c, row) > Minimum(c, row); }
    // A step count of zero or less becomes 1, so the divisions in ApplyEffect and ShowValue never
    // divide by zero.
    static double Steps(const ZVSETSEffect::BehaviorChoice& c) { return c.mRealSteps > 0 ? c.mRealSteps : 1; }
    static uint32_t Line(ZVSETSEffectControls& p)
    {
        unsigned long line = 0;
        // A return value of 0 means that a line is selected; otherwise the result is ~0u, which is
        // beyond any list.
        return p.mCombos[1]->GetCurrentSelection(line) == 0 ? static_cast<uint32_t>(line) : ~0u;
    }
    // The rows of the line's value, each slider at its minimum.
    void ShowRanges(ZVSETSEffectControls& p, uint32_t line)
    {
        for (size_t row = 0; row < 3; ++row) {
            const bool shown = line < mChoices.size() && Shown(mChoices[line], row);
            ShowRow(p, row, shown);
            if (!shown) continue;
            const auto& c = mChoices[line];
            Row r = RowOf(p, row);
            r.range->SetText(UWideString(
                (std::to_string(Minimum(c, row)) + ":" + std::to_string(Maximum(c, row))).c_str()));
            // Keeps the slider's own handler quiet while range and position change; the text is
            // then set once by the direct call to ShowValue.
            ZVSETSMute mute(r.slider, {1000});
            r.slider->SetRange(0, static_cast<unsigned long>(Maximum(c, row) - Minimum(c, row)));
            r.slider->SetCurrentRangeValue(0);
            // No slider position counted from 0 equals -1, so the row would count as moved.
            // ShowEffect replaces this with the real position, while after a pick it stays until
            // ApplyEffect.
            mShownAt[row] = -1;
            ShowValue(p, row);
        }
    }
    // A row's value text from its slider.
    void ShowValue(ZVSETSEffectControls& p, size_t row)
    {
        // Uses the line selected now and not mShownLine, which still names the old line between a
        // pick and the next ApplyEffect.
        const uint32_t line = Line(p);
        if (line >= mChoices.size()) return;
        const auto& c = mChoices[line];
        Row r = RowOf(p, row);
        const int64_t value = Minimum(c, row) + r.slider->GetCurrentRangeValue();
        r.value->SetText(row < 2 ? UWideString(std::to_string(value).c_str()) : Real(double(value) / Steps(c)));
    }

    std::vector<ZVSETSEffect::BehaviorChoice> mChoices;
    // Line, slider positions and pick flag as of the last ShowEffect or ApplyEffect, against which
    // ApplyEffect finds what the user changed.
    uint32_t mShownLine = ~0u;
    long mShownAt[3] = {-1, -1, -1};
    bool mPicked = false;
};

} // namespace

// The kinds are local to this source file, so other code creates them through these functions and
// sees only the base type. Each call makes a new object owned by the caller, with its own lists
// and state.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeMilitaryTargetKind() { return std::make_unique<MilitaryTarget>(); }

std::unique_ptr<ZVSETSEffectType> ZVSETSMakeTriggerFamily() { return std::make_unique<TriggerFamily>(); }
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeSetAIAttributeKind() { return std::make_unique<SetAIAttribute>(); }
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeFavoriteUnitKind() { return std::make_unique<FavoriteUnit>(); }
std::unique_ptr<ZVSETSEffectType> ZVSETSMakeToggleAIKind() { return std::make_unique<ToggleAI>(); }
