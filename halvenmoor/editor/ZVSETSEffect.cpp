/*
 * Edits one scenario effect at a time: the record's family number picks a family editor, and a
 * kind field picks that family's editor for the details. The editors borrow controls from one
 * shared pool, so an editor must hide its controls and drop its event bindings before another one
 * takes over. An entry is shown by ShowControls, which fills and places the controls, and then
 * ShowEffect, which puts the record's values in them; ApplyEffect carries changes back. Stored
 * values that the controls cannot represent are kept unless the user changes them. While the tab
 * itself fills controls, mShowing holds back the automatic naming that selection changes would
 * start.
 */
#include "halvenmoor/editor/ZVSETSEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEvent.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSEffectKinds.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

using namespace zvsets;

constexpr uint32_t kGroup = 13;
const GEColor kBlue(0.0f, 0.0f, 1.0f);

// Event handlers find the tab through the form at the time of the event instead of keeping a
// pointer to it. The result is null when the form has no trigger screen or the tab there is of
// another class, so callers test it.
ZVSETSEffect* EffectTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect)) : nullptr;
}

UWideString Formatted(const char* format, double value)
{
    // snprintf cuts longer text to 31 characters and always ends it with a zero, so an unexpected
    // value cannot run past the buffer.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return UWideString(text);
}

} // namespace

// Checks one radio button of a set and clears the others, without events.
void ZVSETSCheckOnly(ZVSETSEffectControls& p, size_t first, size_t count, size_t on)
{
    // The index to check counts from the start of the pool, not from the first button of the set.
    // An index outside the set clears all of its buttons, which Counter uses with kNone.
    for (size_t i = first; i < first + count; ++i) {
        // The mute covers one button for one pass. An event raised by checking a button would
        // otherwise run its bound handler, which calls this function again.
        ZVSETSMute mute(p.mRadioButtons[i], {1001});
        if (i == on)
            p.mRadioButtons[i]->Check();
        else
            p.mRadioButtons[i]->UnCheck();
    }
}

// Button 0 stands for true and button 1 for false. Only button 0 is noted as shown, which is
// enough because the two always hold opposite states here.
void ZVSETSShowPair(ZVSETSEffectControls& p, bool first)
{
    ZVSETSCheckOnly(p, 0, 2, first ? 0 : 1);
    p.ShowRadio(p.mRadioButtons[0], first);
}

// Returns the choice now on screen whether or not it changed, and notes it as shown so that the
// next apply compares with this one.
bool ZVSETSReadPair(ZVSETSEffectControls& p, uint8_t& field)
{
    const bool first = p.mRadioButtons[0]->GetIsChecked();
    // A field holding some other nonzero number, say 5, is shown as true and keeps its 5 until the
    // user really changes the pair; only then does it become 1 or 0.
    if (p.RadioChanged(p.mRadioButtons[0])) field = first ? 1 : 0;
    p.ShowRadio(p.mRadioButtons[0], first);
    return first;
}

// The handlers keep a raw pointer to the pool and their own copy of the callback, which may be
// empty. They stay on the buttons until ZVSETSUnbindPair removes them.
void ZVSETSBindPair(ZVSETSEffectControls& p, std::function<void(ZVSETSEffectControls&, UIForm*)> then)
{
    ZVSETSEffectControls* pool = &p;
    for (size_t i = 0; i < 2; ++i)
        Bind(p.mRadioButtons[i], {1001}, [pool, i, then](UIForm* form, UIControl*) {
            // The pair is made exclusive before the callback runs, so the callback can read the
            // buttons and find the new choice.
            ZVSETSCheckOnly(*pool, 0, 2, i);
            if (then) then(*pool, form);
            // The choice may show controls in the minimap's corner.
            pool->FitMiniMap();
        });
}

// Needed when a kind is hidden: Placed and Medal bind the same two buttons, and a handler left
// behind would belong to the wrong kind.
void ZVSETSUnbindPair(ZVSETSEffectControls& p)
{
    Unbind(p.mRadioButtons[0], {1001});
    Unbind(p.mRadioButtons[1], {1001});
}

namespace {

// The area or object lines of a place combo, with its caption.
void FillPlaces(ZVSETSEffectControls& p, UIComboBox* combo, bool areas)
{
    ZVScenarioManager* m = ZVSETSManager();
    // Without a scenario manager the combo gets an empty list.
    Fill(combo, m == nullptr ? std::vector<UWideString>() : areas ? m->GetAllAreaNames() : m->GetAllObjectNames());
    p.mLabels[3]->SetText(ZVSETSText(areas ? 30303 : 30302));
    // A scenario combo also carries the kind of entry it lists, which must agree with the names
    // just put in it. A plain combo fails the cast and needs nothing more.
    if (auto* scenarioCombo = dynamic_cast<ZVSETSEScenarioComboBox*>(combo))
        scenarioCombo->mKind = areas ? kzvTSArea : kzvTSObject;
}

} // namespace

// The lines of a file choice: the "none" line first, then the files.
std::vector<UWideString> ZVSETSFileLines(const char* folder, const char* extension)
{
    std::vector<UWideString> lines = {ZVSETSText(20009)};
    if (ZVSETSEffect::sFileChoices != nullptr)
        for (const UWideString& name : ZVSETSEffect::sFileChoices(folder, extension)) lines.push_back(name);
    return lines;
}

// Selects the line that shows the name; none when no line does.
void ZVSETSShowFileName(ZVSETSEffectControls& p, const UWideString& name)
{
    std::vector<UWideString> lines;
    p.mFileCombo->GetListBox()->GetDataArray(lines);
    // One past the last line means that nothing matches. With the lines none, A and B, the name B
    // gives 2, an unknown name gives 3 and an empty name gives 0. The search starts at 1 so that a
    // file name can never match the "none" line.
    uint32_t line = static_cast<uint32_t>(lines.size());
    for (uint32_t i = 1; i < lines.size(); ++i)
        if (lines[i] == name) line = i;
    if (name.GetLength() == 0) line = 0;
    p.ShowChoice(p.mFileCombo, line);
}

void ZVSETSReadFileName(ZVSETSEffectControls& p, UWideString& field)
{
    // This start value is still there when ReadChoice has written nothing. The field then keeps
    // its name, even a name for which the list has no line.
    uint32_t line = 0xFFFFFFFFu;
    p.ReadChoice(p.mFileCombo, line);
    if (line == 0xFFFFFFFFu) return;
    if (line == 0) {
        field = UWideString();
        return;
    }
    p.mFileCombo->GetListBox()->GetData(field, line);
}

namespace {

// ---- the game kinds ----------------------------------------------------------

// A slider with its value in a label (day-night: the hour; start
// cinematic: the speed).
void ShowSlider(ZVSETSEffectControls& p, long caption, long top, const char* format, float scale, float offset)
{
    Caption(p.mLabels[2], caption, 220, 478);
    UISlider* slider = p.mSliders[0];
    // The slider moves in whole steps from 0 to top. The handler below turns a step into the shown
    // number by scale and offset, while the record keeps the bare step.
    slider->SetRange(0, static_cast<unsigned long>(top));
    slider->SetPageSize(1);
    Place(slider, 220, 500);
    UITextLabel* label = p.mLabels[3];
    Caption(label, 0, 330, 500);
    Place(label, 330, 500, 95);
    // The handler runs long after this call has ended, so it owns a copy of the format text.
    const std::string f = format;
    // Moving the slider changes only the label; the record waits for ApplyEffect. The kinds using
    // this helper unbind event 1000 when hidden, because they share the slider and would otherwise
    // keep each other's format.
    Bind(slider, {1000}, [label, slider, f, scale, offset](UIForm*, UIControl*) {
        label->SetText(Formatted(f.c_str(), double(float(slider->GetCurrentRangeValue()) * scale + offset)));
    });
}

// The slider step is the hour itself, 0 to 23, so the scale is 1 and the offset 0.
class DayNight : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override { ShowSlider(p, 30377, 23, "%2.0f", 1.0f, 0.0f); }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mSliders[0], {1000});
        HideAll({p.mLabels[2], p.mSliders[0], p.mLabels[3]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The label is written from the slider's own value after it has been set, so the two agree
        // even if the record holds an hour outside the range.
        p.ShowSlider(p.mSliders[0], e.mHour);
        p.mLabels[3]->SetText(Formatted("%2.0f", double(p.mSliders[0]->GetCurrentRangeValue())));
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ReadSlider(p.mSliders[0], e.mHour); }
};

// The number goes straight between box and record. No events are bound here, so hiding the three
// controls is all the cleanup this kind needs.
class CycleTime : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[2], 30378, 220, 478);
        Place(p.mNumberBoxes[0], 220, 500);
        Caption(p.mLabels[3], 30379, 285, 500);
    }
    void HideControls(ZVSETSEffectControls& p) override { HideAll({p.mLabels[2], p.mNumberBoxes[0], p.mLabels[3]}); }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ShowNumber(p.mNumberBoxes[0], e.mTime); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ReadNumber(p.mNumberBoxes[0], e.mTime); }
};

// Calamity, graphic effect and military group: placed in an area (radio 0)
// or at an object, in a place combo.
class Placed : public ZVSETSEffectType {
protected:
    // These virtual methods let a subclass keep the place in another combo and other record
    // fields. They must be overridden as a set, or the choice would be shown from one field and
    // written to another.
    virtual UIComboBox* PlaceCombo(ZVSETSEffectControls& p) const { return p.mCombos[2]; }
    virtual uint8_t UseArea(const ZVSMEffect& e) const { return e.mUseArea; }
    virtual void SetUseArea(ZVSMEffect& e, uint8_t v) const { e.mUseArea = v; }
    // The fields of the area and the object the place names.
    virtual uint32_t PlaceOf(const ZVSMEffect& e, bool area) const { return area ? e.mArea : e.mObject; }
    // The reference lets ReadChoice write into the record. It has to pick the same field as the
    // const overload above, which is the one used for showing.
    virtual uint32_t& PlaceOf(ZVSMEffect& e, bool area) const { return area ? e.mArea : e.mObject; }
    // x and y give the corner of the first radio button; the combo goes 160 to the right and 22
    // down. Called with 430 and 478, it puts the combo at 590 and 500.
    void ShowPlaceControls(ZVSETSEffectControls& p, long x, long y)
    {
        p.mRadioButtons[0]->SetText(ZVSETSText(30382), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(30383), nullptr);
        Place(p.mRadioButtons[0], x, y);
        Place(p.mRadioButtons[1], x, y + 22);
        Caption(p.mLabels[3], 0, x + 160, y);
        // The list stays empty here because whether it holds areas or objects depends on the
        // record. ShowPlace fills it and sets the caption.
        Fill(PlaceCombo(p), {});
        Place(PlaceCombo(p), x + 160, y + 22);
    }
    // Called on the first show as well as on each click of the two buttons, so a subclass can keep
    // extra controls in step with the place type.
    virtual void PlaceChanged(ZVSETSEffectControls&, bool) {}
    void ShowPlace(const ZVSMEffect& e, ZVSETSEffectControls& p)
    {
        // Any nonzero value counts as an area. The choice is remembered before the list is filled,
        // so that ReadPlace can tell a switch from an ordinary pick.
        const bool area = UseArea(e) != 0;
        mShownArea = area;
        ZVSETSCheckOnly(p, 0, 2, area ? 0 : 1);
        // The list has to be filled before a line can be selected, since the same line number
        // means different things in the area list and in the object list.
        FillPlaces(p, PlaceCombo(p), area);
        p.ShowChoice(PlaceCombo(p), PlaceOf(e, area));
        PlaceChanged(p, area);
        ZVSETSEffectControls* pool = &p;
        // The handlers hold both this editor and the pool, so HidePlace has to unbind them before
        // another kind uses the buttons.
        for (size_t i = 0; i < 2; ++i)
            Bind(p.mRadioButtons[i], {1001}, [this, pool, i](UIForm*, UIControl*) {
                ZVSETSCheckOnly(*pool, 0, 2, i);
                FillPlaces(*pool, PlaceCombo(*pool), i == 0);
                pool->ShowChoice(PlaceCombo(*pool), 0);
                PlaceChanged(*pool, i == 0);
                pool->FitMiniMap();
            });
    }
    void ReadPlace(ZVSMEffect& e, ZVSETSEffectControls& p)
    {
        const bool area = p.mRadioButtons[0]->GetIsChecked();
        if (area != mShownArea) {
            SetUseArea(e, area ? 1 : 0);
            // The other list's line 0 was shown: it is the user's pick.
            unsigned long line = 0;
            if (PlaceCombo(p)->GetCurrentSelection(line) == 0) PlaceOf(e, area) = uint32_t(line);
        } else {
            p.ReadChoice(PlaceCombo(p), PlaceOf(e, area));
        }
        // The place shown is the one applied now: a later apply compares
        // with it. The buttons keep their events while the kind is shown.
        mShownArea = area;
        // Showing the stored place again makes it the new basis for comparison, so a second apply
        // does not treat the same switch as a fresh one.
        p.ShowChoice(PlaceCombo(p), PlaceOf(e, area));
    }
    void HidePlace(ZVSETSEffectControls& p)
    {
        Unbind(p.mRadioButtons[0], {1001});
        Unbind(p.mRadioButtons[1], {1001});
        HideAll({p.mRadioButtons[0], p.mRadioButtons[1], p.mLabels[3], PlaceCombo(p)});
    }
    // The place type last shown or applied, against which ReadPlace compares the buttons.
    bool mShownArea = false;
};

// The combo knows only line numbers while the record holds an id, so mIds keeps the id of each
// line in the same order as the names.
class Calamity : public Placed {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[2], 30381, 220, 478);
        // ShowControls runs again for each entry on the same object. Without the clear, old ids
        // would stay in front and the lines would no longer match them.
        mIds.clear();
        std::vector<UWideString> names;
        if (ZVSETSEffect::sCalamityChoices != nullptr)
            for (const auto& [id, name] : ZVSETSEffect::sCalamityChoices()) {
                mIds.push_back(id);
                names.push_back(name);
            }
        Fill(p.mCombos[1], names);
        Place(p.mCombos[1], 220, 500);
        Caption(p.mLabels[4], 20523, 220, 522);
        // The player combo is shared and still has the mask of its last user, so the mask is set
        // and the list rebuilt at each show.
        p.mPlayerCombos[0]->mPlayerMask = 0xFF;
        p.mPlayerCombos[0]->BuildPlayerList();
        Place(p.mPlayerCombos[0], 220, 544);
        ShowPlaceControls(p, 430, 478);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[4], p.mPlayerCombos[0], p.mLabels[2], p.mCombos[1]});
        HidePlace(p);
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[0], e.mPlayers);
        // An id that is not in the list gives the end position, one past the last line, so no line
        // is selected for it.
        const auto at = std::find(mIds.begin(), mIds.end(), e.mCalamity);
        p.ShowChoice(p.mCombos[1], static_cast<uint32_t>(at - mIds.begin()));
        ShowPlace(e, p);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        uint32_t line = static_cast<uint32_t>(mIds.size());
        p.ReadChoice(p.mCombos[1], line);
        if (line < mIds.size()) e.mCalamity = mIds[line];
        ReadPlace(e, p);
        p.ReadPlayer(p.mPlayerCombos[0], e.mPlayers);
    }

private:
    std::vector<uint32_t> mIds;
};

// Two of the fields, mValueA and mValueB, have controls that appear only when the effect is placed
// at an object. They follow the place type through PlaceChanged.
class GraphicEffect : public Placed {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[4], 29116, 220, 522);
        Place(p.mRealBox, 220, 544);
        Caption(p.mLabels[2], 30470, 220, 478);
        Fill(p.mFileCombo, ZVSETSFileLines("Effects\\", ".edf"));
        Place(p.mFileCombo, 220, 500);
        Fill(p.mCombos[3], Texts(33900, 33911));
        p.mLabels[5]->SetText(ZVSETSText(33306));
        p.mLabels[6]->SetText(ZVSETSText(33307));
        ShowPlaceControls(p, 430, 478);
        p.mCheckBoxes[0]->SetText(ZVSETSText(20539), nullptr);
        Place(p.mCheckBoxes[0], 220, 448);
    }
    // Runs inside ShowPlace and again from its radio handlers. Visibility is set after placing, so
    // the four controls end up hidden for an area whatever the placing did to them.
    void PlaceChanged(ZVSETSEffectControls& p, bool area) override
    {
        Place(p.mLabels[5], 590, 522, 105);
        Place(p.mCombos[3], 590, 544, 105);
        Place(p.mLabels[6], 700, 522, 99);
        Place(p.mNumberBoxes[1], 700, 544);
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[5]), static_cast<UIControl*>(p.mCombos[3]),
                             static_cast<UIControl*>(p.mLabels[6]), static_cast<UIControl*>(p.mNumberBoxes[1])})
            Show(c, !area);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[2], p.mLabels[5], p.mLabels[6], p.mLabels[4], p.mRealBox, p.mNumberBoxes[1], p.mFileCombo,
                 p.mCombos[3], p.mCheckBoxes[0]});
        HidePlace(p);
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowReal(p.mRealBox, e.mFloatValue);
        p.ShowChoice(p.mCombos[3], e.mValueA);
        p.ShowNumber(p.mNumberBoxes[1], e.mValueB);
        ZVSETSShowFileName(p, e.mText);
        ShowPlace(e, p);
        p.ShowCheck(p.mCheckBoxes[0], e.mFlag);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The box may show fewer digits than the stored float has, so the record is rewritten only
        // after the user has edited the text.
        if (p.RealChanged(p.mRealBox)) {
            const double v = ZVSETSEditNumber(p.mRealBox);
            // The number is held between minus and plus one million, so 2500000 is stored as
            // 1000000. fmax and fmin return the other operand for a value that is not a number, so
            // such input becomes the lower limit.
            e.mFloatValue = static_cast<float>(std::fmin(std::fmax(v, -1.0e6), 1.0e6));
            // Marks the typed text as the shown one, so the next apply does not read it as another
            // edit.
            p.MarkRealShown(p.mRealBox);
        }
        p.ReadChoice(p.mCombos[3], e.mValueA);
        p.ReadNumber(p.mNumberBoxes[1], e.mValueB);
        ZVSETSReadFileName(p, e.mText);
        ReadPlace(e, p);
        p.ReadCheck(p.mCheckBoxes[0], e.mFlag);
    }
};

// Slider steps 0 to 29 stand for speeds 0.1 to 3.0, and the record keeps the step in mHour. Step
// 14 is shown as 1.5.
class StartCinematic : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        ShowSlider(p, 31700, 29, "%#2.1f", 0.1f, 0.1f);
        Caption(p.mLabels[4], 31719, 430, 478);
        Place(p.mCheckBoxes[0], 430, 500);
        Caption(p.mLabels[5], 31312, 460, 500);
        Place(p.mLabels[5], 460, 500, 200);
        Place(p.mCheckBoxes[0], 430, 500, 25);
        // Scenario combo 3 was created to list areas. It is filled anew at each show, before
        // ShowEffect selects the line stored in mTargetArea.
        p.mScenarioCombos[3]->Fill();
        Place(p.mScenarioCombos[3], 220, 530);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mSliders[0], {1000});
        HideAll({p.mLabels[2], p.mSliders[0], p.mLabels[3], p.mCheckBoxes[0], p.mLabels[4], p.mScenarioCombos[3],
                 p.mLabels[5]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowSlider(p.mSliders[0], e.mHour);
        // Gives the same number as the slider handler, whose scale and offset are both 0.1: step
        // 14 gives (14 + 1) * 0.1 = 1.5. A change to one formula has to be made in the other too.
        p.mLabels[3]->SetText(Formatted("%#2.1f", double(p.mSliders[0]->GetCurrentRangeValue() + 1) * 0.1));
        p.ShowCheck(p.mCheckBoxes[0], e.mFlag);
        p.ShowChoice(p.mScenarioCombos[3], e.mTargetArea);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadSlider(p.mSliders[0], e.mHour);
        p.ReadCheck(p.mCheckBoxes[0], e.mFlag);
        p.ReadChoice(p.mScenarioCombos[3], e.mTargetArea);
    }
};

class Counter : public ZVSETSEffectType {
public:
    // Lies outside buttons 4 to 7, so passing it to Operation clears all four and also hides the
    // controls of the first operation.
    static constexpr size_t kNone = 99;
    // Button 4 + operation; kNone checks no button (a stored operation
    // past the four, which play takes as a removal, is shown by none).
    static void Operation(ZVSETSEffectControls& p, size_t button)
    {
        ZVSETSCheckOnly(p, 4, 4, button);
        // Only the first operation has a time, a text and the option in check box 0, so their
        // controls are shown for it alone.
        const bool start = button == 4;
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[2]), static_cast<UIControl*>(p.mNumberBoxes[0]),
                             static_cast<UIControl*>(p.mCheckBoxes[0]), static_cast<UIControl*>(p.mTextBox),
                             static_cast<UIControl*>(p.mLabels[3])})
            Show(c, start);
        // This option belongs to every operation, so it stays visible whichever button is checked.
        Show(p.mCheckBoxes[1], true);
    }
    void ShowControls(ZVSETSEffectControls& p) override
    {
        const long texts[] = {30500, 31284, 31285, 31286};
        for (size_t i = 0; i < 4; ++i) {
            p.mRadioButtons[4 + i]->SetText(ZVSETSText(texts[i]), nullptr);
            Place(p.mRadioButtons[4 + i], 220, 448 + 22 * long(i));
            ZVSETSEffectControls* pool = &p;
            // The click changes only the controls. The operation is read from the buttons when the
            // entry is applied.
            Bind(p.mRadioButtons[4 + i], {1001}, [pool, i](UIForm*, UIControl*) { Operation(*pool, 4 + i); });
        }
        Place(p.mNumberBoxes[0], 380, 448);
        Caption(p.mLabels[2], 30379, 445, 448);
        p.mCheckBoxes[0]->SetText(ZVSETSText(31287), nullptr);
        Place(p.mCheckBoxes[0], 380, 472);
        Caption(p.mLabels[3], 31288, 380, 496);
        Place(p.mTextBox, 480, 496);
        p.mCheckBoxes[1]->SetText(ZVSETSText(31294), nullptr);
        Place(p.mCheckBoxes[1], 380, 520);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        for (size_t i = 4; i < 8; ++i) Unbind(p.mRadioButtons[i], {1001});
        HideAll({p.mLabels[2], p.mRadioButtons[4], p.mRadioButtons[5], p.mRadioButtons[6], p.mRadioButtons[7],
                 p.mCheckBoxes[0], p.mCheckBoxes[1], p.mNumberBoxes[0], p.mLabels[3], p.mTextBox});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // Operations 0 to 3 map to buttons 4 to 7, so 2 gives button 6. A stored 7 has no button
        // and gives kNone.
        mShownButton = e.mHour <= 3 ? 4 + e.mHour : kNone;
        Operation(p, mShownButton);
        p.ShowNumber(p.mNumberBoxes[0], e.mTime);
        p.ShowCheck(p.mCheckBoxes[0], e.mUseArea);
        p.ShowText(p.mTextBox, e.mExtraText);
        p.ShowCheck(p.mCheckBoxes[1], e.mFlag);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // Starting from the shown button covers the case in which none is checked: the comparison
        // below then finds no change and the stored operation survives.
        size_t button = mShownButton;
        for (size_t i = 4; i < 8; ++i)
            if (p.mRadioButtons[i]->GetIsChecked()) button = i;
        // After a change the button is between 4 and 7, so the subtraction gives 0 to 3. kNone
        // cannot get here, because it stands only when it was also the shown button.
        if (button != mShownButton) e.mHour = static_cast<uint32_t>(button - 4);
        mShownButton = button;
        // Read ahead of the early return, since this option applies to all four operations.
        p.ReadCheck(p.mCheckBoxes[1], e.mFlag);
        // For the other operations the time, text and option are hidden, so whatever the record
        // holds in them stays as it was.
        if (button != 4) return;
        p.ReadNumber(p.mNumberBoxes[0], e.mTime);
        p.ReadCheck(p.mCheckBoxes[0], e.mUseArea);
        p.ReadText(p.mTextBox, e.mExtraText);
    }

private:
    size_t mShownButton = kNone;
};

// The time is edited in seconds but stored in milliseconds: a stored 1500 is shown as 1.5.
class AmbientWeather : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mCheckBoxes[0]->SetText(ZVSETSText(31231), nullptr);
        Place(p.mCheckBoxes[0], 220, 498);
        p.mCheckBoxes[1]->SetText(ZVSETSText(7083), nullptr);
        Place(p.mCheckBoxes[1], 220, 523);
        Caption(p.mLabels[3], 31295, 430, 478);
        Fill(p.mFileCombo, ZVSETSFileLines("environments\\", ".env"));
        Place(p.mFileCombo, 430, 500);
        Caption(p.mLabels[4], 30369, 640, 478);
        Place(p.mRealBox, 640, 500);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mCheckBoxes[0], p.mCheckBoxes[1], p.mFileCombo, p.mLabels[3], p.mLabels[4], p.mRealBox});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowCheck(p.mCheckBoxes[0], e.mFlag);
        p.ShowCheck(p.mCheckBoxes[1], e.mOption2);
        ZVSETSShowFileName(p, e.mText);
        p.ShowReal(p.mRealBox, double(e.mTime) * 0.001);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadCheck(p.mCheckBoxes[0], e.mFlag);
        p.ReadCheck(p.mCheckBoxes[1], e.mOption2);
        ZVSETSReadFileName(p, e.mText);
        // Seconds typed, whole milliseconds kept.
        if (p.RealChanged(p.mRealBox)) {
            // The limit of 4000000 seconds gives 4000000000 milliseconds, which still fits in 32
            // unsigned bits. Negative input and input that is not a number become 0, and part
            // milliseconds are dropped, so 1.2345 is stored as 1234.
            e.mTime = static_cast<uint32_t>(std::floor(std::fmin(std::fmax(ZVSETSEditNumber(p.mRealBox), 0.0), 4.0e6) * 1000.0));
            p.MarkRealShown(p.mRealBox);
        }
    }
};

// ---- the computer player's kinds --------------------------------------------

// A military group of scenario objects and its target. The left list holds
// the objects outside the group, the right one the group, both ascending; a
// click moves a line across. Ids the record holds that no line can show
// (object 0, an index past the objects, a repeat) stay in the record.
class MilitaryGroup : public Placed {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mCheckBoxes[0]->SetText(ZVSETSText(20558), nullptr);
        p.mCheckBoxes[1]->SetText(ZVSETSText(20566), nullptr);
        Place(p.mCheckBoxes[0], 220, 500);
        Place(p.mCheckBoxes[1], 220, 522);
        ShowPlaceControls(p, 220, 448);
        Caption(p.mLabels[4], 20567, 590, 448);
        Place(p.mLabels[4], 590, 448, 105);
        Caption(p.mLabels[5], 20568, 695, 448);
        Place(p.mLabels[5], 695, 448, 105);
        Place(p.mLists[0], 590, 470);
        Place(p.mLists[1], 695, 470);
        ZVSETSEffectControls* pool = &p;
        // List 0 holds the objects outside the group, so a click there moves one in, and a click
        // in list 1 moves one out. The handlers hold this editor and are unbound in HideControls.
        for (int i = 0; i < 2; ++i)
            Bind(p.mLists[i], {1008}, [this, pool, i](UIForm*, UIControl*) { Move(*pool, i == 0); });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HidePlace(p);
        Unbind(p.mLists[0], {1008});
        Unbind(p.mLists[1], {1008});
        HideAll({p.mCheckBoxes[0], p.mCheckBoxes[1], p.mLabels[4], p.mLabels[5], p.mLists[0], p.mLists[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ShowPlace(e, p);
        p.ShowCheck(p.mCheckBoxes[0], e.mOption1);
        p.ShowCheck(p.mCheckBoxes[1], e.mOption2);
        mGroup.clear();
        mAvailable.clear();
        mUnlisted.clear();
        ZVScenarioManager* m = ZVSETSManager();
        const uint32_t objects = m != nullptr ? static_cast<uint32_t>(m->mObjects.size()) : 0;
        // Splits the ids into those the right list can show and those it cannot. If the first
        // listable id were 1 and there were 5 objects, the record 3, 1, 3, 0, 9 would give the
        // group 1, 3 and the unlisted 3, 0, 9, leaving 2 and 4 available.
        for (uint32_t id : e.mObjectIndices) {
            const bool listable = id >= ZVScenarioManager::kBuiltInObjects && id < objects &&
                                  std::find(mGroup.begin(), mGroup.end(), id) == mGroup.end();
            (listable ? mGroup : mUnlisted).push_back(id);
        }
        // Move inserts by binary search, which works only while the vector is sorted.
        std::sort(mGroup.begin(), mGroup.end());
        // Walking upwards through the ids leaves mAvailable in ascending order without a sort.
        for (uint32_t id = ZVScenarioManager::kBuiltInObjects; id < objects; ++id)
            if (std::find(mGroup.begin(), mGroup.end(), id) == mGroup.end()) mAvailable.push_back(id);
        // This copy is what ApplyEffect compares with to see whether the user moved anything.
        mShownGroup = mGroup;
        Refill(p);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        ReadPlace(e, p);
        p.ReadCheck(p.mCheckBoxes[0], e.mOption1);
        p.ReadCheck(p.mCheckBoxes[1], e.mOption2);
        // An unchanged group leaves the record's list exactly as it is, with its order and
        // repeats. Moving an object out and back also counts as unchanged, because both vectors
        // are sorted.
        if (mGroup != mShownGroup) {
            e.mObjectIndices = mGroup;
            // The ids without a line go back in after the group. In the example 3, 1, 3, 0, 9,
            // moving object 2 in stores 1, 2, 3, 3, 0, 9.
            e.mObjectIndices.insert(e.mObjectIndices.end(), mUnlisted.begin(), mUnlisted.end());
            mShownGroup = mGroup;
        }
    }
    const std::vector<uint32_t>& Group() const { return mGroup; }

private:
    // Lines of the object names, by object index.
    static UWideString NameOf(uint32_t id)
    {
        ZVScenarioManager* m = ZVSETSManager();
        const ZVSMObject* o = m != nullptr ? m->GetObject(id) : nullptr;
        // An object with no name, or one that is gone, still gets a line holding a blank. Each id
        // must have exactly one line, since Move uses the line number as an index into the ids.
        return o != nullptr && o->mName.GetLength() > 0 ? o->mName : UWideString(" ");
    }
    // Writes both lists again from the vectors, which are the real state; the lists only display
    // them. This also keeps line numbers and indices in step after each move.
    void Refill(ZVSETSEffectControls& p)
    {
        for (int i = 0; i < 2; ++i) {
            ZVSETSMute mute(p.mLists[i], {1003});
            p.mLists[i]->DeleteAllEntries();
            for (uint32_t id : i == 0 ? mAvailable : mGroup) p.mLists[i]->AppendLine(NameOf(id));
        }
    }
    void Move(ZVSETSEffectControls& p, bool intoGroup)
    {
        std::vector<uint32_t>& from = intoGroup ? mAvailable : mGroup;
        std::vector<uint32_t>& to = intoGroup ? mGroup : mAvailable;
        unsigned long line = 0;
        UILBString* list = p.mLists[intoGroup ? 0 : 1];
        // Nothing moves when no line is selected or the line has no id behind it, which covers a
        // click in an empty list.
        if (list->GetCurrentSelection(line) != 0 || line >= from.size()) return;
        const uint32_t id = from[line];
        from.erase(from.begin() + static_cast<std::ptrdiff_t>(line));
        // Inserting at the sorted position keeps the target ascending, so the new line appears
        // among its neighbours and not at the end.
        to.insert(std::upper_bound(to.begin(), to.end(), id), id);
        Refill(p);
    }
    // Unlike the base class, this uses a scenario combo, so FillPlaces also switches that combo's
    // kind between areas and objects.
    UIComboBox* PlaceCombo(ZVSETSEffectControls& p) const override { return p.mScenarioCombos[1]; }
    uint8_t UseArea(const ZVSMEffect& e) const override { return e.mUseAreaA; }
    void SetUseArea(ZVSMEffect& e, uint8_t v) const override { e.mUseAreaA = v; }
    // The group's target is where the computer player reads it.
    uint32_t PlaceOf(const ZVSMEffect& e, bool area) const override { return area ? e.mAreaA : e.mObjectA; }
    uint32_t& PlaceOf(ZVSMEffect& e, bool area) const override { return area ? e.mAreaA : e.mObjectA; }

    // mAvailable and mGroup match the left and right list line for line and stay sorted. mUnlisted
    // keeps the record's order, and mShownGroup is the group as last shown or applied.
    std::vector<uint32_t> mGroup, mAvailable, mUnlisted, mShownGroup;
};

// The object a computer player builds (or keeps), in the field the computer
// player reads.
class BuildObject : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[3], 30302, 430, 478);
        // MilitaryGroup uses this same combo and may have left it on areas, so the kind is set
        // back before the list is filled.
        p.mScenarioCombos[1]->mKind = kzvTSObject;
        p.mScenarioCombos[1]->Fill();
        Place(p.mScenarioCombos[1], 430, 500);
    }
    void HideControls(ZVSETSEffectControls& p) override { HideAll({p.mLabels[3], p.mScenarioCombos[1]}); }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ShowChoice(p.mScenarioCombos[1], e.mObjectA); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ReadChoice(p.mScenarioCombos[1], e.mObjectA); }
};

// ---- medal and civilisation name ----------------------------------------------

class Medal : public ZVSETSEffectType {
public:
    // Sets the two radio buttons and shows the medal choice only when one is given. Both
    // ShowEffect and the click handlers go through here, so the controls cannot disagree with the
    // buttons.
    static void Given(ZVSETSEffectControls& p, bool given)
    {
        ZVSETSCheckOnly(p, 0, 2, given ? 0 : 1);
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[3]), static_cast<UIControl*>(p.mLabels[4]),
                             static_cast<UIControl*>(p.mRefreshCombos[1])})
            Show(c, given);
    }
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mRadioButtons[0]->SetText(ZVSETSText(30366), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(20539), nullptr);
        Place(p.mRadioButtons[0], 220, 524);
        Place(p.mRadioButtons[1], 380, 524);
        ZVSETSEffectControls* pool = &p;
        for (size_t i = 0; i < 2; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) { Given(*pool, i == 0); });
        Caption(p.mLabels[3], 30355, 220, 478);
        Caption(p.mLabels[4], 31304, 430, 478);
        // The source is asked at the first show only. The ids and names are then kept together for
        // the life of the editor, so a line number means the same medal each time.
        if (!mBuilt && ZVSETSEffect::sMedalChoices != nullptr) mChoices = ZVSETSEffect::sMedalChoices();
        mBuilt = true;
        std::vector<UWideString> names;
        for (const auto& [id, name] : mChoices) names.push_back(name);
        // This combo composes the automatic name again when its selection changes, which is needed
        // because the medal's name is part of it.
        Fill(p.mRefreshCombos[1], names);
        Place(p.mRefreshCombos[1], 220, 500);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mRadioButtons[0], {1001});
        Unbind(p.mRadioButtons[1], {1001});
        HideAll({p.mLabels[3], p.mLabels[4], p.mRefreshCombos[1], p.mRadioButtons[0], p.mRadioButtons[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // A code that is in no line leaves the value one past the end, so no medal is selected.
        // ApplyEffect uses the same start value to leave such a code in the record.
        uint32_t line = static_cast<uint32_t>(mChoices.size());
        for (uint32_t i = 0; i < mChoices.size(); ++i)
            if (mChoices[i].first == e.mCode) line = i;
        p.ShowChoice(p.mRefreshCombos[1], line);
        mShownGiven = e.mGrant != 0;
        Given(p, mShownGiven);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        uint32_t line = static_cast<uint32_t>(mChoices.size());
        p.ReadChoice(p.mRefreshCombos[1], line);
        if (line < mChoices.size()) e.mCode = mChoices[line].first;
        const bool given = p.mRadioButtons[0]->GetIsChecked();
        // Written only on a change, so a stored grant with another nonzero value is not turned
        // into 1 by a plain apply.
        if (given != mShownGiven) e.mGrant = given ? 1 : 0;
        mShownGiven = given;
    }

    // Takes the medal from the combo and not from the record, since a new pick reaches the record
    // only at the next apply. With nothing selected the name gets no addition.
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        unsigned long line = 0;
        if (p.mRefreshCombos[1]->GetCurrentSelection(line) != 0 || line >= mChoices.size()) return;
        name += ' ';
        name += static_cast<const char*>(mChoices[line].second);
    }

private:
    std::vector<std::pair<uint32_t, UWideString>> mChoices;
    bool mBuilt = false;
    bool mShownGiven = false;
};

class RenameCiv : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mPlayerCombos[0]->mPlayerMask = 128;
        // Rebuilding the list drops the selected player. Family::ShowKind selects it again once
        // ShowControls has returned.
        p.mPlayerCombos[0]->BuildPlayerList();
        Caption(p.mLabels[3], 7064, 220, 478);
        Place(p.mTextBox, 220, 500);
    }
    // The player combo is left out because it belongs to the family, which hides it itself.
    void HideControls(ZVSETSEffectControls& p) override { HideAll({p.mTextBox, p.mLabels[3]}); }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ShowText(p.mTextBox, e.mNewName); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ReadText(p.mTextBox, e.mNewName); }
    // Uses the text now in the box, which may not be in the record yet.
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        name += ' ';
        name += static_cast<const char*>(ZVSETSEditLine(p.mTextBox));
    }
};

// ---- families ----------------------------------------------------------------

// Family 0 and records no editor here can take: nothing is shown or kept.
class NoEffect : public ZVSETSEffectType {
public:
    void ApplyEffect(ZVSMEffect&, ZVSETSEffectControls&) override {}
    void HideControls(ZVSETSEffectControls&) override {}
    void ShowEffect(const ZVSMEffect&, ZVSETSEffectControls&) override {}
    void ShowControls(ZVSETSEffectControls&) override {}
};

// A family with an action chooser for its kinds and their editors.
class Family : public ZVSETSEffectType {
public:
    // The kind count sizes the editor table, whose slots start out empty. The member pointer says
    // which record field holds the kind, so one class serves families that keep it in different
    // fields.
    Family(long title, long firstAction, uint32_t kinds, uint32_t ZVSMEffect::*field, uint32_t playerMask,
           bool objectTarget = false)
        : mTitle(title), mFirstAction(firstAction), mKindCount(kinds), mField(field), mPlayerMask(playerMask),
          mObjectTarget(objectTarget), mKindEditors(kinds)
    {
        // The event is created once and attached to the action combo in each ShowEffect. It looks
        // the tab up through the form, so it captures nothing.
        mActionEvent = MakeEvent([](UIForm* form, UIControl*) {
            if (ZVSETSEffect* tab = EffectTab(form)) tab->ChangeAction();
        });
    }
    // Gives back the reference that the constructor obtained; members that still point to the
    // event must not use it afterwards.
    ~Family() override { mActionEvent->Dereference(); }
    // The index is not checked, so the kind must be below the count given to the constructor. A
    // null editor is allowed: the kind then has no controls beyond the family's own.
    void SetKind(uint32_t kind, std::unique_ptr<ZVSETSEffectType> editor) { mKindEditors[kind] = std::move(editor); }
    // Composed names carry the player's text after the kind's word.
    void NamePlayer() { mPlayerInName = true; }
    // A change of kind writes the kind and the family at once.
    void WriteKindOnChange(uint32_t family) { mWriteFamily = family; }

    // A kind number past the table makes ShowEntry treat the record as read-only.
    bool CanEdit(const ZVSMEffect& e) const override { return e.*mField < mKindCount; }
    void ShowControls(ZVSETSEffectControls& p) override
    {
        Caption(p.mLabels[0], mTitle, 10, 448);
        Caption(p.mLabels[1], 30354, 10, 476);
        // Both ends of the text range are included. A family with first text 29525 and 9 kinds
        // lists texts 29525 to 29533, and the line number is the kind.
        Fill(p.mCombos[0], Texts(mFirstAction, mFirstAction + long(mKindCount) - 1));
        Place(p.mCombos[0], 10, 498);
        // The player and the object target use the same label and the same spot. The families
        // built in the tab's constructor therefore set at most one of the two.
        if (mPlayerMask != 0) {
            Caption(p.mLabels[2], 20523, 10, 522);
            p.mPlayerCombos[0]->mPlayerMask = mPlayerMask;
            p.mPlayerCombos[0]->BuildPlayerList();
            Place(p.mPlayerCombos[0], 10, 544);
        }
        if (mObjectTarget) {
            Caption(p.mLabels[2], 30302, 10, 522);
            p.mScenarioCombos[1]->Fill();
            Place(p.mScenarioCombos[1], 10, 544);
        }
    }
    // Also hides the controls of the shown kind, which it finds through mKind. It must run before
    // mKind or the tab's family changes, or the old controls would stay on screen.
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[0], p.mLabels[1], p.mCombos[0]});
        if (mPlayerMask != 0) HideAll({p.mLabels[2], p.mPlayerCombos[0]});
        if (mObjectTarget) HideAll({p.mLabels[2], p.mScenarioCombos[1]});
        if (ZVSETSEffectType* kind = Kind()) kind->HideControls(p);
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        mKind = e.*mField;
        // The event is taken off while the stored kind is selected, so this selection is not taken
        // for a choice by the user and does not reach ChangeAction.
        p.mCombos[0]->SetTriggerEvent(1003, nullptr);
        p.ShowChoice(p.mCombos[0], mKind);
        p.mCombos[0]->SetTriggerEvent(1003, mActionEvent);
        if (mObjectTarget) p.ShowChoice(p.mScenarioCombos[1], e.mTargetObject);
        ShowKind(e, p);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The kind was switched on screen by ChangeAction, but for most families it is stored only
        // here, along with the player or the target object.
        p.ReadChoice(p.mCombos[0], e.*mField);
        if (mPlayerMask != 0) p.ReadPlayer(p.mPlayerCombos[0], e.mPlayer);
        if (mObjectTarget) p.ReadChoice(p.mScenarioCombos[1], e.mTargetObject);
        // A kind the user chose applies its own controls; the shown kind
        // is the one they belong to.
        if (ZVSETSEffectType* kind = Kind()) kind->ApplyEffect(e, p);
    }
    void ChangeAction(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        unsigned long line = 0;
        // Choosing the kind already shown ends here, so edits in its controls are not replaced by
        // the record's values.
        if (p.mCombos[0]->GetCurrentSelection(line) != 0 || line >= mKindCount || line == mKind) return;
        // Kind() depends on mKind, so the old kind is hidden before the number changes.
        if (ZVSETSEffectType* kind = Kind()) kind->HideControls(p);
        mKind = static_cast<uint32_t>(line);
        // Zero means that the kind waits for the next apply. Where a family is set, the record is
        // already updated before the new kind's controls are shown.
        if (mWriteFamily != 0) {
            e.*mField = mKind;
            e.mFamily = mWriteFamily;
        }
        ShowKind(e, p, true);
        UpdateDefaultName(e, p);
    }
    void UpdateDefaultName(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        UIEditBox* nameBox = p.mScreen->GetNameEditBox();
        const UWideString current = ZVSETSEditLine(nameBox);
        const char* name = static_cast<const char*>(current);
        // Only names that start with "<" are composed automatically. A name the author typed
        // without it is never touched, and an empty one is not either.
        if (name == nullptr || name[0] != '<') return;
        std::string base = static_cast<const char*>(ZVSETSText(mFirstAction + long(mKind)));
        if (mPlayerInName) {
            // The kind's text cut at a blank to at most 12 characters (whole
            // when no blank allows it), then the player's text.
            size_t cut = base.size();
            // "Change Resource Stock" has 21 characters: the cut moves to the blank at 15, then to
            // the one at 6, and leaves "Change". For "Reconnaissance Flight" the search stops at
            // 14 with no earlier blank, which is still above 12, so the whole text is kept.
            while (cut > 12) {
                // Searching from one before the cut skips the blank already found, so the cut gets
                // smaller with each pass and the loop ends.
                const size_t blank = base.rfind(' ', cut - 1);
                if (blank == std::string::npos) break;
                cut = blank;
            }
            if (cut > 0 && cut <= 12) base.resize(cut);
            // With no player selected, the text of player 0 is used.
            const std::optional<uint32_t> player = p.mPlayerCombos[0]->GetSelectedPlayer();
            base += " " + ZVSETSPlayerText(player.value_or(0));
            std::string detail;
            if (ZVSETSEffectType* kind = Kind()) kind->AppendNameDetails(detail, e, p);
            // With no detail from the kind, a single blank still follows the player's text, ahead
            // of the closing bracket.
            base += detail.empty() ? " " : detail;
        } else {
            // The other families use just the first word of the kind's text. A text that begins
            // with a blank is kept whole, as cutting it there would leave nothing.
            const size_t space = base.find(' ');
            if (space != std::string::npos && space > 0) base.resize(space);
        }
        // An object effect names its subject (a missing one by its own text).
        if (mObjectTarget) {
            ZVScenarioManager* m = ZVSETSManager();
            // Stays 0 if no line can be read, but the object is then not looked up and the
            // fallback text is used.
            uint32_t line = 0;
            const ZVSMObject* subject = m != nullptr && p.mScenarioCombos[1]->GetLine(line) ? m->GetObject(line) : nullptr;
            base += ' ';
            base += static_cast<const char*>(subject != nullptr ? subject->mName : ZVSETSText(13001));
        }
        // Names with a player already got the kind's details above; without this test they would
        // be added twice.
        if (!mPlayerInName)
            if (ZVSETSEffectType* kind = Kind()) kind->AppendNameDetails(base, e, p);
        const UWideString composed(("<" + base + ">").c_str());
        // The record and the name box receive the same text, so a later ApplyEntry, which reads
        // the box, stores this name again.
        e.mName = composed;
        nameBox->SetText(composed);
    }

private:
    // Null for a kind without an editor and for a number past the table, so each caller tests the
    // result.
    ZVSETSEffectType* Kind() const { return mKind < mKindEditors.size() ? mKindEditors[mKind].get() : nullptr; }
    // The kind's controls and the record in them. Kinds may give the player
    // combo a mask of their own: it starts from the family's, and the
    // player is shown after the kind's controls.
    // After a change of kind (keepPick) a player picked since the record
    // was shown stays picked; the combo is touched only when its list was
    // rebuilt.
    void ShowKind(const ZVSMEffect& e, ZVSETSEffectControls& p, bool keepPick = false)
    {
        ZVSETSUICBPlayer* players = p.mPlayerCombos[0];
        // Taken before the list can be rebuilt, because a rebuild loses the selection.
        const std::optional<uint32_t> picked = players->GetSelectedPlayer();
        if (mPlayerMask != 0 && players->mPlayerMask != mPlayerMask) {
            players->mPlayerMask = mPlayerMask;
            players->BuildPlayerList();
        }
        ZVSETSEffectType* kind = Kind();
        // Kinds give some controls their own widths, so the original sizes are restored before the
        // next kind places them.
        p.ResetSizes();
        if (kind != nullptr) kind->ShowControls(p);
        // A rebuilt list has lost the line.
        if (mPlayerMask != 0 && (!keepPick || players->GetSelectedPlayer() != picked)) {
            // The record's player is shown first and the user's pick is put over it. With player 1
            // stored and 3 picked, the combo ends on 3 while 1 remains the shown value, so the
            // next apply can see the change and store 3.
            p.ShowPlayer(players, e.mPlayer);
            if (keepPick && picked && *picked != e.mPlayer) players->SetSelectedPlayer(*picked);
        }
        // Comes last because ShowControls fills the lists in which ShowEffect selects lines.
        if (kind != nullptr) kind->ShowEffect(e, p);
    }

    long mTitle, mFirstAction;
    uint32_t mKindCount;
    uint32_t ZVSMEffect::*mField;
    uint32_t mPlayerMask;
    bool mObjectTarget;
    bool mPlayerInName = false;
    uint32_t mWriteFamily = 0;
    std::vector<std::unique_ptr<ZVSETSEffectType>> mKindEditors;
    UIEvent* mActionEvent = nullptr;
    // The kind whose controls are on screen. It can differ from the record's field between a
    // change of action and the next apply.
    uint32_t mKind = 0;
};


} // namespace

// ---- the panel ---------------------------------------------------------------

void ZVSETSEComboBox::ChangeSelection()
{
    // The base class runs first so that the new selection is in place when the name is composed
    // from it.
    UIComboBox::ChangeSelection();
    // Filling a combo can also lead here; the tab then returns at once because mShowing is set.
    if (ZVSETSEffect* tab = EffectTab(GetForm())) tab->UpdateDefaultName();
}

// Creates every control once, hidden, for all kinds to share. Control numbers come from NextIndex
// in order of creation, so moving a block changes the numbers of the controls after it.
ZVSETSEffectControls::ZVSETSEffectControls(ZVSETriggerScreen& screen, uint32_t group) : mScreen(&screen)
{
    UIForm* form = screen.GetForm();
    UIFont* font = screen.GetFont();
    const auto own = [&](UIControl* c) {
        c->SetBgOpacity(0.4f);
        screen.Own(c, group);
        c->SetDisplayMode(0);
        const GERectangle& r = c->GetRectangle();
        // The list of sizes is also the list of controls that ResetSizes and FitMiniMap go
        // through. A control that skips this helper would be ignored by both.
        mSizes.push_back({c, r.GetRight() - r.GetLeft(), r.GetBottom() - r.GetTop()});
    };
    const GERectangle box(0L, 0L, 199L, 19L);
    std::vector<UWideString> none;
    for (size_t i = 0; i < mLabels.size(); ++i) {
        mLabels[i] = new UITextLabel(font, 2410 + i, box, form, 0, screen.NextIndex(), 0, 0, 0);
        own(mLabels[i]);
    }
    for (size_t i = 0; i < mNumberBoxes.size(); ++i) {
        mNumberBoxes[i] = new UIEditBox(2425 + i, font, 6, true, GERectangle(0L, 0L, 59L, 19L), form,
                                        screen.NextIndex(), 0, 0, false, false, false);
        own(mNumberBoxes[i]);
    }
    mRealBox = new UIEditBox(2495, font, 6, true, GERectangle(0L, 0L, 59L, 19L), form, screen.NextIndex(), 0, 0, false,
                             false, true);
    own(mRealBox);
    for (size_t i = 0; i < mMultiLineBoxes.size(); ++i) {
        mMultiLineBoxes[i] = new UIEditBox(2430 + i, font, 1024, false, GERectangle(0L, 0L, 299L, 79L), form,
                                           screen.NextIndex(), 0, 0, true, false, false);
        own(mMultiLineBoxes[i]);
    }
    mTextBox = new UIEditBox(2435, font, 255, false, GERectangle(0L, 0L, 149L, 19L), form, screen.NextIndex(), 0, 0,
                             false, false, false);
    own(mTextBox);
    mShortTextBox = new UIEditBox(2475, font, 25, false, GERectangle(0L, 0L, 149L, 19L), form, screen.NextIndex(), 0,
                                  0, false, false, false);
    own(mShortTextBox);
    for (size_t i = 0; i < mCombos.size(); ++i) {
        mCombos[i] = new UIComboBox(2455 + i, 1, none, screen.GetTextStyle(), box, 400, form, screen.NextIndex(), 0, 0, 0, 0);
        mCombos[i]->SetListBoxSelectedBgColor(kBlue);
        own(mCombos[i]);
    }
    for (size_t i = 0; i < mRefreshCombos.size(); ++i) {
        // These combos compose the automatic name again on each selection change; the plain ones
        // above do not.
        mRefreshCombos[i] = new ZVSETSEComboBox(2459 + i, 1, none, screen.GetTextStyle(), box, 400, form, screen.NextIndex(), 0, 0,
                                                0, 0);
        own(mRefreshCombos[i]);
    }
    // The positions matter: StartCinematic relies on combo 3 listing areas, while combo 1 starts
    // with objects and may be switched by MilitaryGroup.
    const uint32_t scenarioKinds[] = {kzvTSTrigger, kzvTSObject, kzvTSObject, kzvTSArea};
    for (size_t i = 0; i < mScenarioCombos.size(); ++i) {
        mScenarioCombos[i] = new ZVSETSEScenarioComboBox(kzvTSEffect, scenarioKinds[i], 2461 + i, none, screen.GetTextStyle(),
                                                         GE2DPoint(0.0f, 0.0f), 200.0f, 400, form, screen.NextIndex());
        own(mScenarioCombos[i]);
    }
    for (size_t i = 0; i < mPlayerCombos.size(); ++i) {
        mPlayerCombos[i] = new ZVSETSUICBPlayer(2450 + i, none, screen.GetTextStyle(), GE2DPoint(0.0f, 0.0f), 175, 400, form,
                                                screen.NextIndex());
        own(mPlayerCombos[i]);
    }
    mFileCombo = new UIComboBox(2465, 1, none, screen.GetTextStyle(), box, 400, form, screen.NextIndex(), 0, 0, 0, 0);
    own(mFileCombo);
    for (size_t i = 0; i < mRadioButtons.size(); ++i) {
        mRadioButtons[i] = new UIRadioButton(2440 + i, GERectangle(0L, 0L, 149L, 19L), form, screen.NextIndex(), 0, 0,
                                             false, false, false, 0);
        own(mRadioButtons[i]);
        // Uses up a number without a control, so buttons 0 and 1, buttons 2 and 3, and the rest do
        // not have adjoining numbers.
        if (i == 1 || i == 3) screen.NextIndex();
    }
    for (size_t i = 0; i < mSliders.size(); ++i) {
        mSliders[i] = new UISlider(2470 + i, GERectangle(0L, 0L, 99L, 19L), UISlider::kHorizontal, form,
                                   screen.NextIndex(), 0, 0);
        own(mSliders[i]);
    }
    for (size_t i = 0; i < mButtons.size(); ++i) {
        mButtons[i] = new UIButton(2490 + i, nullptr, nullptr, nullptr, GERectangle(0L, 0L, 99L, 19L), form,
                                   screen.NextIndex(), 0, 0, 0, false);
        own(mButtons[i]);
    }
    for (size_t i = 0; i < mCheckBoxes.size(); ++i) {
        mCheckBoxes[i] = new UICheckBox(2485 + i, GERectangle(0L, 0L, 199L, 19L), form, screen.NextIndex(), 0, 0,
                                        false, 0);
        own(mCheckBoxes[i]);
    }
    for (size_t i = 0; i < mLists.size(); ++i) {
        mLists[i] = new UILBString(2498 + i, none, screen.GetTextStyle(), false, GERectangle(0L, 0L, 104L, 79L), form,
                                   screen.NextIndex(), 0, 0, 0);
        own(mLists[i]);
    }
    mSingleList = new UILBString(2467, none, screen.GetTextStyle(), true, GERectangle(0L, 0L, 199L, 99L), form, screen.NextIndex(),
                                 0, 0, 0);
    own(mSingleList);
}

// Restores width and height but keeps the corner where it is. A label created 199 wide and placed
// at 95 goes back to 199, so the next kind that gives no width gets the full size.
void ZVSETSEffectControls::ResetSizes()
{
    for (const Size& size : mSizes) {
        const GERectangle& r = size.mControl->GetRectangle();
        if (r.GetRight() - r.GetLeft() == size.mWidth && r.GetBottom() - r.GetTop() == size.mHeight) continue;
        size.mControl->SetRectangle(
            GERectangle(r.GetLeft(), r.GetTop(), r.GetLeft() + size.mWidth, r.GetTop() + size.mHeight));
    }
}

// Hides the minimap while a visible pool control overlaps it and shows it again otherwise. It has
// to be called after each step that changes which controls are visible or where they are.
void ZVSETSEffectControls::FitMiniMap()
{
    UIForm* form = mScreen->GetForm();
    UIControl* map = form != nullptr ? form->GetControlById(kzvSEMiniMapControl) : nullptr;
    if (map == nullptr) return;
    const GERectangle& m = map->GetRectangle();
    bool covered = false;
    for (const Size& size : mSizes) {
        const UIControl* c = size.mControl;
        // Hidden controls keep the position of their last use, so they must not count as covering
        // the map.
        if (c->GetDisplayMode() == 0) continue;
        const GERectangle& r = c->GetRectangle();
        // The comparisons are strict, so touching edges do not count: a control whose right edge
        // is 600 leaves a map starting at 600 visible.
        if (r.GetLeft() < m.GetRight() && m.GetLeft() < r.GetRight() && r.GetTop() < m.GetBottom() &&
            m.GetTop() < r.GetBottom())
            covered = true;
    }
    Show(map, !covered);
}

// ---- the tab -----------------------------------------------------------------

std::unique_ptr<ZVSETSBaseObject> ZVSETSEffect::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSEffect>(screen);
}

// ShowEntry uses the slot of a family without testing it for null, so each family number below
// kFamilies needs an editor from this constructor.
ZVSETSEffect::ZVSETSEffect(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSEffect)
{
    mControls = std::make_unique<ZVSETSEffectControls>(screen, kGroup);
    // The chooser has no line for family 0. Its line n stands for family n + 1, a shift that
    // ShowEntry and ChangeFamily both apply.
    MakeChooser(screen, kGroup, 2400, 30352, 2401, 29321, 29326, mFamilyLabel, mFamilyCombo);
    Bind(mFamilyCombo, {1003}, [](UIForm* f, UIControl*) {
        if (ZVSETSEffect* tab = EffectTab(f)) tab->ChangeFamily();
    });
    mFamilyEditors[ZVSMEffect::kNoEffect] = std::make_unique<NoEffect>();
    mFamilyEditors[ZVSMEffect::kTrigger] = ZVSETSMakeTriggerFamily();
    auto media = std::make_unique<Family>(30367, 29525, 9, &ZVSMEffect::mMediaKind, 0);
    // A null result leaves the slot empty, and that kind then shows only the family's chooser.
    for (uint32_t kind = 0; kind < 9; ++kind)
        if (auto editor = ZVSETSMakeMediaKind(kind)) media->SetKind(kind, std::move(editor));
    media->WriteKindOnChange(ZVSMEffect::kMedia);
    mFamilyEditors[ZVSMEffect::kMedia] = std::move(media);
    auto object = std::make_unique<Family>(30353, 29350, 17, &ZVSMEffect::mObjectKind, 0, true);
    // Kinds 0 to 15 come from the factory and 16 is added below, which together fill the 17 slots.
    for (uint32_t kind = 0; kind < 16; ++kind)
        if (auto editor = ZVSETSMakeObjectKind(kind)) object->SetKind(kind, std::move(editor));
    object->SetKind(16, std::make_unique<Medal>());
    mFamilyEditors[ZVSMEffect::kObject] = std::move(object);
    // The mask gives this family a player combo, and NamePlayer below puts the selected player
    // into composed names.
    auto player = std::make_unique<Family>(30362, 29452, 13, &ZVSMEffect::mPlayerKind, 128);
    for (uint32_t kind = 0; kind < 12; ++kind)
        if (auto editor = ZVSETSMakePlayerKind(kind)) player->SetKind(kind, std::move(editor));
    player->SetKind(12, std::make_unique<RenameCiv>());
    player->NamePlayer();
    mFamilyEditors[ZVSMEffect::kPlayer] = std::move(player);
    // A mask of 0 means no player combo from the family; Calamity places the shared one itself.
    auto game = std::make_unique<Family>(30380, 29575, 9, &ZVSMEffect::mGameKind, 0);
    game->SetKind(ZVSMEffect::kDayNight, std::make_unique<DayNight>());
    game->SetKind(ZVSMEffect::kCycleTime, std::make_unique<CycleTime>());
    game->SetKind(ZVSMEffect::kCalamity, std::make_unique<Calamity>());
    game->SetKind(ZVSMEffect::kGraphicEffect, std::make_unique<GraphicEffect>());
    game->SetKind(ZVSMEffect::kStartCinematic, std::make_unique<StartCinematic>());
    game->SetKind(ZVSMEffect::kEndCinematic, std::make_unique<ZVSETSETNothing>());
    game->SetKind(ZVSMEffect::kCounter, std::make_unique<Counter>());
    game->SetKind(ZVSMEffect::kAmbientWeather, std::make_unique<AmbientWeather>());
    game->SetKind(ZVSMEffect::kLoadNextScenario, std::make_unique<ZVSETSETNothing>());
    mFamilyEditors[ZVSMEffect::kGame] = std::move(game);
    auto ai = std::make_unique<Family>(30459, 29690, 7, &ZVSMEffect::mAIKind, 148);
    ai->SetKind(0, ZVSETSMakeMilitaryTargetKind());
    ai->SetKind(1, std::make_unique<MilitaryGroup>());
    // Kinds 2 and 3 each get their own instance because a slot owns its editor.
    ai->SetKind(2, std::make_unique<BuildObject>());
    // Keeping an object up is built as building it is.
    ai->SetKind(3, std::make_unique<BuildObject>());
    ai->SetKind(4, ZVSETSMakeToggleAIKind());
    ai->SetKind(5, ZVSETSMakeSetAIAttributeKind());
    ai->SetKind(ZVSMEffect::kAISetFavoriteUnit, ZVSETSMakeFavoriteUnitKind());
    mFamilyEditors[ZVSMEffect::kAI] = std::move(ai);
}

ZVSETSEffect::~ZVSETSEffect() = default;

// The record is looked up at each use instead of being kept, and the result can be null, so each
// method tests it before going on.
ZVSMEffect* ZVSETSEffect::GetRecord() const
{
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? m->GetEffect(GetManagerIndex()) : nullptr;
}

void ZVSETSEffect::SetReadOnly(bool readOnly)
{
    mReadOnly = readOnly;
    Show(mFamilyLabel, !readOnly);
    Show(mFamilyCombo, !readOnly);
    // These controls are only ever hidden here. Turning read-only off leaves them as the screen
    // last set them, which is why ShowEntry calls ShowTextBox first.
    if (readOnly)
        for (unsigned long id : {kzvTSNameEditBox, kzvTSNameLabel, kzvTSDuplicateButton, kzvTSDeleteButton})
            Show(mScreen->GetControl(id), false);
}

void ZVSETSEffect::Activate()
{
    // The count must be in the combos before any editor's ShowControls runs, since that is where
    // player lists are built.
    const uint32_t count = sPlayerCount != nullptr ? sPlayerCount() : gWorld.GetPlayerCount();
    for (ZVSETSUICBPlayer* combo : mControls->mPlayerCombos) combo->mPlayerCount = count;
    mControls->ResetSizes();
    // Only places and fills the controls; the record's values come with ShowEntry.
    if (ZVSETSEffectType* editor = Editor(); editor != nullptr && !mReadOnly) editor->ShowControls(*mControls);
    mControls->FitMiniMap();
    mScreen->HideTextBox();
    mScreen->ShowSortButton();
    mScreen->ShowShowIDsCheckBox();
}

void ZVSETSEffect::ShowEntry()
{
    ZVSMEffect* r = GetRecord();
    if (r == nullptr) return;
    // Set while the controls are filled, so that combos which compose a name on selection leave
    // the stored name alone.
    mShowing = true;
    mScreen->ShowTextBox();
    mScreen->GetNameEditBox()->SetText(r->mName);
    mScreen->GetTextEditBox()->SetText(r->mDescription);
    // Runs while mFamily still belongs to the former entry, so the controls that are really on
    // screen get hidden.
    if (ZVSETSEffectType* editor = Editor()) editor->HideControls(*mControls);
    // The family number and its kind are checked before they pick editors.
    const bool editable = r->mFamily != ZVSMEffect::kNoEffect && r->mFamily < kFamilies &&
                          mFamilyEditors[r->mFamily]->CanEdit(*r);
    SetReadOnly(!editable);
    if (editable) {
        // Changed only for an entry that can be edited; a read-only one leaves the former family
        // in place with its controls hidden.
        mFamily = r->mFamily;
        {
            // Without the mute this selection would run ChangeFamily as if the user had made it.
            ZVSETSMute mute(mFamilyCombo, {1003});
            mFamilyCombo->SetCurrentSelection(mFamily - 1);
        }
        mControls->ResetSizes();
        Editor()->ShowControls(*mControls);
        Editor()->ShowEffect(*r, *mControls);
    }
    mControls->FitMiniMap();
    mShowing = false;
}

void ZVSETSEffect::Deactivate() { ShowEditorMiniMap(mFamilyCombo, true); }

void ZVSETSEffect::ApplyEntry()
{
    ZVSMEffect* r = GetRecord();
    // Leaving read-only entries untouched preserves records whose family or kind this panel cannot
    // show.
    if (r == nullptr || mReadOnly || Editor() == nullptr) return;
    r->mName = ZVSETSEditLine(mScreen->GetNameEditBox());
    r->mDescription = ZVSETSEditText(mScreen->GetTextEditBox());
    // A kind that shows again what it has just stored (a place combo) is
    // no change of the author's: the automatic name is not composed anew.
    mShowing = true;
    Editor()->ApplyEffect(*r, *mControls);
    mShowing = false;
    // A family picked in the chooser reaches the record here, except where the family editor
    // writes it at once on a change of kind.
    r->mFamily = mFamily;
}

void ZVSETSEffect::HideControls()
{
    Show(mFamilyLabel, false);
    Show(mFamilyCombo, false);
}

void ZVSETSEffect::ShowControls()
{
    Show(mFamilyLabel, !mReadOnly);
    Show(mFamilyCombo, !mReadOnly);
}

void ZVSETSEffect::ChangeFamily()
{
    ZVSMEffect* r = GetRecord();
    unsigned long line = 0;
    if (r == nullptr || mReadOnly || mFamilyCombo->GetCurrentSelection(line) != 0) return;
    const uint32_t family = static_cast<uint32_t>(line) + 1;
    // Selecting the shown family again does nothing, so edits not yet applied stay in the
    // controls.
    if (family == mFamily || family >= kFamilies) return;
    if (ZVSETSEffectType* editor = Editor()) editor->HideControls(*mControls);
    mFamily = family;
    mShowing = true;
    mControls->ResetSizes();
    Editor()->ShowControls(*mControls);
    // Each family has its own kind field, and the new family's one is not checked first. A number
    // past its table gives no kind editor, so only the family's controls appear.
    Editor()->ShowEffect(*r, *mControls);
    mControls->FitMiniMap();
    mShowing = false;
    // Has to wait until mShowing is false, as the method would otherwise return without doing
    // anything.
    UpdateDefaultName();
}

void ZVSETSEffect::ChangeAction()
{
    ZVSMEffect* r = GetRecord();
    if (r == nullptr || mReadOnly || Editor() == nullptr) return;
    // Lists filled for the new kind can report selection changes, which must not compose a name
    // while the controls are half filled.
    mShowing = true;
    Editor()->ChangeAction(*r, *mControls);
    mControls->FitMiniMap();
    mShowing = false;
    UpdateDefaultName();
}

void ZVSETSEffect::UpdateDefaultName()
{
    ZVSMEffect* r = GetRecord();
    // Keeps the name as it is while the panel fills itself, for read-only entries and when no
    // entry is open.
    if (mShowing || mReadOnly || !mHasEntry || r == nullptr || Editor() == nullptr) return;
    Editor()->UpdateDefaultName(*r, *mControls);
    // The name may have changed in the record, so the names shown in the entry list are brought up
    // to date.
    mScreen->RefreshEntryNames();
}
