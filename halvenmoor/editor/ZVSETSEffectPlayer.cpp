// The player family's kinds that take the player and a few values:
// victory and defeat, diplomacy, resources, no-build zones, the camera
// fades, visibility and the minimap flare.

#include "halvenmoor/editor/ZVSETSEffectKinds.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIESliderChange.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSObjectiveForms.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVAction.h"
#include "halvenmoor/uishell/ZVUserInterface.h"

// Edits the player-related effects of a scenario through a pool of controls that the kinds share.
// ZVSETSMakePlayerKind picks the class for an effect kind; its ShowControls lays out and binds the
// controls, ShowEffect fills them from the record, ApplyEffect writes edits back and HideControls
// clears up for the next kind. The Show calls on the pool set the state that the later Read calls
// compare with, so an untouched control leaves its stored value alone. Lists have to be filled
// before a line in them is shown, and handlers hold a plain pointer to the pool, so HideControls
// has to unbind them.
extern ZVUserInterface* gUserInterface;

namespace {

using namespace zvsets;

// Finds the effect tab through the trigger screen that owns the form. The result is null when the
// form has no such screen or the tab is of another type, so callers test it before they use it.
ZVSETSEffect* EffectTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSEffect*>(screen->GetTab(kzvTSEffect)) : nullptr;
}

// The list is built from the mask, so the mask has to be stored first; a mask changed without the
// rebuild would leave the old players on offer.
void SetMask(ZVSETSUICBPlayer* combo, uint32_t mask)
{
    combo->mPlayerMask = mask;
    combo->BuildPlayerList();
}

// The text of the combo's selected line; empty without one.
std::string ShownText(const UIComboBox* combo)
{
    unsigned long line = 0;
    UWideString text;
    // GetCurrentSelection returns 0 when it succeeds. The line is also checked against the list's
    // size, because a selection can name a line past the end, and GetData must not be asked for
    // that.
    if (combo->GetCurrentSelection(line) != 0 || line >= combo->GetListBox()->GetNumLines()) return std::string();
    combo->GetListBox()->GetData(text, line);
    return static_cast<const char*>(text);
}

// The lines of the resource list: line n stores value n.
std::vector<UWideString> ResourceLines()
{
    // The position in this list is what Resource stores in mResourceKind, so the blocks below have
    // to keep their order. A line put in or taken out anywhere but at the end would change the
    // meaning of the values stored for the lines after it.
    std::vector<UWideString> lines = Texts(29670, 29680);
    const std::string stock = static_cast<const char*>(ZVSETSText(31200));
    for (int digit = 0; digit < 10; ++digit) lines.emplace_back((stock + std::to_string(digit)).c_str());
    // Two lines are added for each id, ten in all, with both suffixes of one id next to each
    // other: 30116 with 31702, 30116 with 31704, then 30117 with 31702.
    for (long id = 30116; id <= 30120; ++id)
        for (long suffix : {31702L, 31704L}) {
            const std::string text = std::string(static_cast<const char*>(ZVSETSText(id))) + " " +
                                     static_cast<const char*>(ZVSETSText(suffix));
            lines.emplace_back(text.c_str());
        }
    for (UWideString& line : Texts(31201, 31230)) lines.push_back(line);
    for (UWideString& line : Texts(29681, 29686)) lines.push_back(line);
    return lines;
}

// Victory (kind 0) and defeat (kind 2): the player alone.
class Victory : public ZVSETSEffectType {
public:
    // Only the choice of players is offered. ShowEffect and ApplyEffect stay empty because these
    // kinds have no value of their own to show or write.
    void ShowControls(ZVSETSEffectControls& p) override { SetMask(p.mPlayerCombos[0], 222); }
    void HideControls(ZVSETSEffectControls&) override {}
    void ShowEffect(const ZVSMEffect&, ZVSETSEffectControls&) override {}
    void ApplyEffect(ZVSMEffect&, ZVSETSEffectControls&) override {}
};

// The camera of the named players: centred on a first subject and turned
// to a second (each an area or an object), with two follow options, a
// transition time and a zoom step.
class View : public ZVSETSEffectType {
public:
    // Radios 0 and 1 choose area or object for the first subject, listed in scenario combo 1.
    // Radios 2 and 3 do the same for the second subject in scenario combo 2.
    void ShowControls(ZVSETSEffectControls& p) override
    {
        SetMask(p.mPlayerCombos[0], 136);
        // The minimap is hidden while this kind is shown; HideControls has to bring it back.
        ShowEditorMiniMap(p.mLabels[3], false);
        const long texts[] = {30382, 30383, 30382, 30383};
        const long spots[][2] = {{220, 473}, {220, 494}, {400, 473}, {400, 494}};
        for (size_t i = 0; i < 4; ++i) {
            p.mRadioButtons[i]->SetText(ZVSETSText(texts[i]), nullptr);
            Place(p.mRadioButtons[i], spots[i][0], spots[i][1]);
        }
        Caption(p.mLabels[5], 30646, 220, 448);
        Place(p.mLabels[5], 220, 448, 176);
        Caption(p.mLabels[6], 30652, 400, 448);
        Place(p.mLabels[6], 400, 448, 176);
        for (UITextLabel* label : {p.mLabels[3], p.mLabels[4]}) {
            const long x = label == p.mLabels[3] ? 220 : 400;
            label->SetRectangle(GERectangle(x, 517L, x + 175, 535L));
            // A placeholder until ZVSETSChooser captions label 3 and Facing captions label 4.
            label->SetText(UWideString("----"));
            Show(label, true);
        }
        Place(p.mScenarioCombos[1], 220, 537, 175);
        Place(p.mScenarioCombos[2], 400, 537, 175);
        p.mCheckBoxes[1]->SetText(ZVSETSText(30653), nullptr);
        Place(p.mCheckBoxes[1], 580, 448, 100);
        p.mCheckBoxes[0]->SetText(ZVSETSText(30654), nullptr);
        Place(p.mCheckBoxes[0], 690, 448, 100);
        Slider(p, 0, 473, 30655, 100, 0, {{0.0f, ZVSETSText(20573)}, {1.0f, ZVSETSText(30657)},
                                          {100.0f, ZVSETSText(30656)}});
        Slider(p, 1, 517, 30659, 101, -51,
               {{-51.0f, UWideString("Current")}, {-50.0f, UWideString("HighPitch")}, {-1.0f, UWideString("LowPitch")},
                {0.0f, UWideString("None")}, {1.0f, UWideString("Close In")}, {50.0f, UWideString("UpFarBack")}});
        ZVSETSBindChooser(p, 0);
        ZVSETSEffectControls* pool = &p;
        // The second pair needs handlers of its own, since ZVSETSBindChooser works on scenario
        // combo 1 and label 3 alone.
        for (size_t i = 2; i < 4; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) {
                ZVSETSCheckOnly(*pool, 2, 2, i);
                Facing(*pool, i == 2);
                pool->ShowChoice(pool->mScenarioCombos[2], ~0u);
                pool->mScenarioCombos[2]->ShowLine(0);
            });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        ShowEditorMiniMap(p.mLabels[3], true);
        // The handlers hold a pointer to the pool and would act on the layout of the next kind if
        // they stayed bound.
        for (size_t i = 0; i < 4; ++i) Unbind(p.mRadioButtons[i], {1001});
        for (size_t i = 0; i < 2; ++i) Unbind(p.mSliders[i], {1000});
        // The choosers may have left these shared combos listing areas, so the object kind is put
        // back for their next user.
        p.mScenarioCombos[1]->mKind = kzvTSObject;
        p.mScenarioCombos[2]->mKind = kzvTSObject;
        HideAll({p.mRadioButtons[0], p.mRadioButtons[1], p.mRadioButtons[2], p.mRadioButtons[3], p.mLabels[3],
                 p.mLabels[4], p.mLabels[5], p.mLabels[6], p.mScenarioCombos[1], p.mScenarioCombos[2],
                 p.mCheckBoxes[0], p.mCheckBoxes[1], p.mSliders[0], p.mSliders[1], p.mLabels[7], p.mLabels[8],
                 p.mLabels[9], p.mLabels[10]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The first subject is held in the B fields and the second in the A fields. Any flag value
        // other than 1 is shown as an object.
        const bool first = e.mUseAreaB == 1;
        ZVSETSShowPair(p, first);
        ZVSETSChooser(p, first);
        // This has to follow ZVSETSChooser, which refills the combo; the index is only meaningful
        // in the list of the matching kind.
        p.ShowChoice(p.mScenarioCombos[1], first ? e.mAreaB : e.mObjectB);
        const bool second = e.mUseAreaA == 1;
        ZVSETSCheckOnly(p, 2, 2, second ? 2 : 3);
        p.ShowRadio(p.mRadioButtons[2], second);
        Facing(p, second);
        p.ShowChoice(p.mScenarioCombos[2], second ? e.mAreaA : e.mObjectA);
        // The pairing is crossed: check box 1 carries mOption1 and check box 0 carries mOption2.
        // ShowControls captions them and ApplyEffect reads them in the same way.
        p.ShowCheck(p.mCheckBoxes[1], e.mOption1);
        p.ShowCheck(p.mCheckBoxes[0], e.mOption2);
        p.ShowSlider(p.mSliders[0], e.mValueA);
        p.ShowSlider(p.mSliders[1], e.mValueB);
        // The value labels follow the sliders.
        for (size_t i = 0; i < 2; ++i)
            if (UIEvent* changed = p.mSliders[i]->GetTriggerEvent(1000)) changed->ProcessEvent(nullptr, p.mSliders[i]);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The answer chooses the field that the next line writes. The index for the other kind of
        // subject stays in the record untouched.
        const bool first = ZVSETSReadPair(p, e.mUseAreaB);
        p.ReadChoice(p.mScenarioCombos[1], first ? e.mAreaB : e.mObjectB);
        const bool second = p.mRadioButtons[2]->GetIsChecked();
        // The flag is written only when the radio differs from what was last shown. A stored value
        // other than 0 or 1 thus survives until the user changes the choice.
        if (p.RadioChanged(p.mRadioButtons[2])) e.mUseAreaA = second ? 1 : 0;
        // Makes the state just read the new base for comparison, so a second ApplyEffect without
        // further edits writes nothing.
        p.ShowRadio(p.mRadioButtons[2], second);
        p.ReadChoice(p.mScenarioCombos[2], second ? e.mAreaA : e.mObjectA);
        // The camera paths are not offered here; a stored path flag is kept.
        p.ReadCheck(p.mCheckBoxes[1], e.mOption1);
        p.ReadCheck(p.mCheckBoxes[0], e.mOption2);
        p.ReadSlider(p.mSliders[0], e.mValueA);
        p.ReadSlider(p.mSliders[1], e.mValueB);
    }

private:
    // The facing chooser (label 4 and scenario combo 2).
    static void Facing(ZVSETSEffectControls& p, bool areas)
    {
        // The kind comes before Fill, which lists the entries of the kind set at that moment. The
        // refill drops the old lines, so callers show a choice afterwards.
        p.mScenarioCombos[2]->mKind = areas ? kzvTSArea : kzvTSObject;
        p.mScenarioCombos[2]->Fill();
        p.mLabels[4]->SetText(ZVSETSText(areas ? 30303 : 30302));
    }
    // Slider i with its caption, its value label and the texts of named
    // values (the shown value being the slider's plus the offset).
    static void Slider(ZVSETSEffectControls& p, size_t i, long y, long caption, unsigned long top, long offset,
                       std::initializer_list<std::pair<float, UWideString>> named)
    {
        // Slider 0 uses labels 7 and 9, slider 1 uses labels 8 and 10; HideControls of this class
        // hides all four.
        UITextLabel* title = p.mLabels[7 + i];
        title->SetRectangle(GERectangle(580L, y, 720L, y + 19));
        title->SetText(ZVSETSText(caption));
        Show(title, true);
        UITextLabel* value = p.mLabels[9 + i];
        value->SetRectangle(GERectangle(721L, y, 790L, y + 19));
        value->SetText(UWideString());
        Show(value, true);
        UISlider* slider = p.mSliders[i];
        slider->SetRectangle(GERectangle(580L, y + 21, 790L, y + 40));
        slider->SetRange(0, top);
        slider->SetPageSize(1);
        Show(slider, true);
        // The handler writes to the value label and is given the offset, so the slider itself
        // works with plain positions from 0 to top.
        auto* changed = new UIESliderChange(value, 1.0f, offset);
        for (const auto& [at, text] : named) changed->AddString(at, text);
        slider->SetTriggerEvent(1000, changed);
        // Gives up the reference held since creation; the slider keeps the event through its own
        // until HideControls unbinds it.
        changed->Dereference();
    }
};

// A technology given or taken away: the action (a civilisation power, a
// counted item, a research, or the technology's being allowed), an item of
// the action's list and the direction. The lists are taken once, when the
// kind is first shown.
class Technology : public ZVSETSEffectType {
public:
    // Lists the actions in combo 1 and the items of the chosen action in refresh combo 1, with
    // radios 2 and 3 for the direction. The handlers also renew the default name, which contains
    // the direction and the item.
    void ShowControls(ZVSETSEffectControls& p) override
    {
        if (!mListsBuilt && ZVSETSEffect::sTechnologyChoices != nullptr)
            for (uint32_t list = 0; list < 3; ++list) mLists[list] = ZVSETSEffect::sTechnologyChoices(list);
        mListsBuilt = true;
        SetMask(p.mPlayerCombos[0], 152);
        p.mRadioButtons[2]->SetText(ZVSETSText(30366), nullptr);
        Place(p.mRadioButtons[2], 220, 524);
        p.mRadioButtons[3]->SetText(ZVSETSText(20539), nullptr);
        Place(p.mRadioButtons[3], 220, 545);
        Caption(p.mLabels[4], 31301, 405, 473);
        // There are four actions but three item lists; Items maps the last action onto the third
        // list.
        Fill(p.mCombos[1], {ZVSETSText(31302), ZVSETSText(31303), ZVSETSText(30341), ZVSETSText(31308)});
        Place(p.mCombos[1], 405, 496);
        p.mLabels[3]->SetRectangle(GERectangle(405L, 524L, 659L, 544L));
        p.mLabels[3]->SetText(ZVSETSText(30341));
        Show(p.mLabels[3], true);
        p.mRefreshCombos[1]->SetRectangle(GERectangle(405L, 547L, 659L, 566L));
        Show(p.mRefreshCombos[1], true);
        ZVSETSEffectControls* pool = &p;
        // Another action lists its items with the one of value 0 (else the
        // first) picked: a change to be written.
        Bind(p.mCombos[1], {1003}, [this, pool](UIForm* form, UIControl*) {
            const uint32_t line = FillItems(*pool, Action(*pool), 0);
            // Forgets the line shown before, so the line picked below is written even if it has
            // the same number as the old one in the previous action's list.
            pool->ShowChoice(pool->mRefreshCombos[1], ~0u);
            if (line < pool->mRefreshCombos[1]->GetListBox()->GetNumLines()) {
                // Keeps the selection made by code from running what is bound to event 1003 on the
                // item combo. The mute ends with this block, and the name is renewed once, below.
                ZVSETSMute mute(pool->mRefreshCombos[1], {1003});
                pool->mRefreshCombos[1]->SetCurrentSelection(line);
            }
            if (ZVSETSEffect* tab = EffectTab(form)) tab->UpdateDefaultName();
        });
        for (size_t i = 2; i < 4; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm* form, UIControl*) {
                ZVSETSCheckOnly(*pool, 2, 2, i);
                if (ZVSETSEffect* tab = EffectTab(form)) tab->UpdateDefaultName();
            });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mCombos[1], {1003});
        Unbind(p.mRadioButtons[2], {1001});
        Unbind(p.mRadioButtons[3], {1001});
        HideAll({p.mRadioButtons[2], p.mRadioButtons[3], p.mLabels[3], p.mLabels[4], p.mCombos[1], p.mRefreshCombos[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mCombos[1], e.mTechnologyMode);
        const uint32_t line = FillItems(p, e.mTechnologyMode, e.mTechnology);
        p.ShowChoice(p.mRefreshCombos[1], line);
        const bool grant = e.mGrant == 1;
        ZVSETSCheckOnly(p, 2, 2, grant ? 2 : 3);
        // Only radio 2 is recorded for later comparison; radio 3 is always set to its opposite
        // here.
        p.ShowRadio(p.mRadioButtons[2], grant);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadChoice(p.mCombos[1], e.mTechnologyMode);
        // The list is taken by the action the combo shows, which is the list whose lines are on
        // screen.
        const std::vector<std::pair<uint32_t, UWideString>>* items = Items(Action(p));
        // Starts past the end of any list, so mTechnology is written only when ReadChoice supplies
        // a real line. A stored value that matches no item is kept in this way.
        uint32_t line = ~0u;
        p.ReadChoice(p.mRefreshCombos[1], line);
        if (items != nullptr && line < items->size()) e.mTechnology = (*items)[line].first;
        const bool grant = p.mRadioButtons[2]->GetIsChecked();
        if (p.RadioChanged(p.mRadioButtons[2])) e.mGrant = grant ? 1 : 0;
        p.ShowRadio(p.mRadioButtons[2], grant);
    }
    // Takes the direction and the item from the controls rather than the record, so the name
    // follows edits that have not been applied yet. It adds " +" or " -", then a space and the
    // item's text if there is one.
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        name += p.mRadioButtons[2]->GetIsChecked() ? " +" : " -";
        const std::string item = ShownText(p.mRefreshCombos[1]);
        if (!item.empty()) name += " " + item;
    }

private:
    // The action combo's line; 4 without one.
    static uint32_t Action(ZVSETSEffectControls& p)
    {
        unsigned long line = 0;
        // The limit of 4 also serves as the answer for no action; Items turns it into null and
        // FillItems into an empty list.
        return p.mCombos[1]->GetCurrentSelection(line) == 0 && line < 4 ? static_cast<uint32_t>(line) : 4;
    }
    const std::vector<std::pair<uint32_t, UWideString>>* Items(uint32_t action) const
    {
        if (action >= 4) return nullptr;
        // Actions 2 and 3 offer the same items, so both use list 2. The pointer stays good because
        // the lists do not change once they are built.
        return &mLists[action == 3 ? 2 : action];
    }
    // The action's items in the item combo (none for an action past the
    // list); returns the line of the wanted value, line 0 for a wanted 0 no
    // item has, and the list's size (no line) for another value.
    uint32_t FillItems(ZVSETSEffectControls& p, uint32_t action, uint32_t wanted)
    {
        const std::vector<std::pair<uint32_t, UWideString>>* items = Items(action);
        std::vector<UWideString> lines;
        if (items != nullptr)
            for (const auto& item : *items) lines.push_back(item.second);
        Fill(p.mRefreshCombos[1], lines);
        uint32_t line = static_cast<uint32_t>(lines.size());
        if (items != nullptr)
            for (size_t i = 0; i < items->size(); ++i)
                if ((*items)[i].first == wanted) {
                    line = static_cast<uint32_t>(i);
                    break;
                }
        // Only a wanted 0 falls back to the first item. Doing so for other values would show an
        // unknown stored item as if it were the first one.
        if (line == lines.size() && wanted == 0 && !lines.empty()) line = 0;
        return line;
    }

    // Each entry pairs the value stored in the record with the text shown for it.
    std::array<std::vector<std::pair<uint32_t, UWideString>>, 3> mLists;
    // Set at the first showing, so later ones do not ask for the lists again.
    bool mListsBuilt = false;
};

// An objective of the scenario (none, all of them, or one) given to the
// players, taken from them or marked as reached.
class Objective : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        SetMask(p.mPlayerCombos[0], 136);
        p.mLabels[3]->SetRectangle(GERectangle(405L, 473L, 655L, 493L));
        p.mLabels[3]->SetText(ZVSETSText(20576));
        Show(p.mLabels[3], true);
        // Two fixed lines come before the objectives, and the line number is what mObjective
        // holds: 0 is none, 1 is all of them, and 2 is the first objective.
        std::vector<UWideString> lines = {ZVSETSText(13001), ZVSETSText(30512)};
        if (ZVScenarioManager* m = ZVSETSManager())
            for (const ZVSMObjective& objective : m->mMediaStrings.mObjectives) lines.push_back(objective.mName);
        Fill(p.mCombos[1], lines);
        // Colours are set after Fill because they belong to the lines now in the list box.
        // Objective n sits on line n + 2, behind the two fixed lines.
        if (ZVScenarioManager* m = ZVSETSManager()) {
            const auto& objectives = m->mMediaStrings.mObjectives;
            for (size_t n = 0; n < objectives.size(); ++n)
                if (objectives[n].mFlag == 1) ColourLine(p.mCombos[1]->GetListBox(), (unsigned long)(n + 2), kFlaggedObjectiveColour);
        }
        p.mCombos[1]->SetRectangle(GERectangle(405L, 498L, 654L, 517L));
        Show(p.mCombos[1], true);
        // The states in their stored order: given, taken away, reached.
        for (size_t i = 0; i < 3; ++i) {
            UIRadioButton* radio = p.mRadioButtons[kRadios[i]];
            radio->SetText(ZVSETSText(kTexts[i]), nullptr);
            // States 0, 1 and 2 are placed at x 220, 375 and 530, whatever the numbers of their
            // radios.
            Place(radio, 220 + long(i) * 155, 524);
        }
        ZVSETSEffectControls* pool = &p;
        for (size_t i = 0; i < 3; ++i)
            Bind(p.mRadioButtons[kRadios[i]], {1001}, [pool, i](UIForm*, UIControl*) { Check(*pool, uint32_t(i)); });
        // The list of objectives, edited in its own form; the effect is
        // committed first and shown again, with the new list, after.
        p.mButtons[0]->SetText(ZVSETSText(20577), nullptr);
        p.mButtons[0]->SetRectangle(GERectangle(220L, 545L, 395L, 566L));
        Show(p.mButtons[0], true);
        // The list form is made once and kept by this object; the pool receives only a plain
        // pointer to it.
        if (mForm == nullptr) {
            UIForm* owner = p.mScreen->GetForm();
            mForm = std::make_unique<ZVSETSObjectiveListForm>(owner != nullptr ? owner->GetManager() : nullptr);
            p.mObjectiveForm = mForm.get();
        }
        Bind(p.mButtons[0], {1008}, [this, pool](UIForm*, UIControl*) {
            ZVSETriggerScreen* screen = pool->mScreen;
            // Without the form in the data the button does nothing.
            if (!mForm->Prepare([screen] { screen->Refresh(); }) || gUserInterface == nullptr) return;
            auto* commit = MakeCommit(screen);
            // The commit is queued before the form is pushed, so that pending edits reach the
            // record first; the later refresh shows the record again and would otherwise lose
            // them.
            gUserInterface->AddAction(commit);
            // Releases the reference that MakeCommit handed over, now that the queue has the
            // action.
            commit->Dereference();
            gUserInterface->PostPushForm(mForm->GetForm(), true);
        });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        // The form in mForm is left alone here, so it can be used again when the kind is next
        // shown.
        for (size_t radio : kRadios) Unbind(p.mRadioButtons[radio], {1001});
        Unbind(p.mButtons[0], {1008});
        HideAll({p.mLabels[3], p.mCombos[1], p.mRadioButtons[4], p.mRadioButtons[5], p.mRadioButtons[6], p.mButtons[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mCombos[1], e.mObjective);
        // A state past the three shows the first and is kept.
        Check(p, e.mObjectiveAction < 3 ? e.mObjectiveAction : 0);
        // The base is taken from the radios, not the record. A stored 7 shows state 0 and sets the
        // base to 0, so ApplyEffect finds no change and leaves the 7 in place.
        mShownState = State(p);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The combo's line is stored directly, in the numbering set up by ShowControls.
        p.ReadChoice(p.mCombos[1], e.mObjective);
        const uint32_t state = State(p);
        if (state != mShownState) e.mObjectiveAction = state;
        mShownState = state;
    }

private:
    // Maps a stored state to its radio: 0 to radio 4, 1 to radio 6 and 2 to radio 5. Code that
    // goes from state to radio or back has to use this table, as the numbers do not run in step.
    static constexpr size_t kRadios[3] = {4, 6, 5};
    // Captions in the order of the states, not of the radios.
    static constexpr long kTexts[3] = {30366, 20539, 20575};

    // The state indexes kRadios without a test, so it has to be below 3; ShowEffect replaces a
    // larger one before it calls this.
    static void Check(ZVSETSEffectControls& p, uint32_t state) { ZVSETSCheckOnly(p, 4, 4, kRadios[state]); }
    // The effect being edited written before the list form covers it.
    static ZVAction* MakeCommit(ZVSETriggerScreen* screen)
    {
        // The action keeps a plain pointer to the screen, which therefore has to live until the
        // action has run.
        struct Commit : ZVAction {
            explicit Commit(ZVSETriggerScreen* s) : ZVAction(false), mScreen(s) {}
            long Execute() override
            {
                mScreen->ApplyChanges();
                return 0;
            }
            ZVSETriggerScreen* mScreen;
        };
        // The caller receives the creation reference and has to release it.
        return new Commit(screen);
    }
    static uint32_t State(ZVSETSEffectControls& p)
    {
        // Looks for the checked radio in state order, and answers 0 when none is checked.
        for (size_t i = 0; i < 3; ++i)
            if (p.mRadioButtons[kRadios[i]]->GetIsChecked()) return uint32_t(i);
        return 0;
    }

    // The state last shown or applied; ApplyEffect writes mObjectiveAction only when the radios
    // differ from it.
    uint32_t mShownState = 0;
    std::unique_ptr<ZVSETSObjectiveListForm> mForm;
};

// The camera fades: their duration in seconds, stored in milliseconds.
class Fade : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        SetMask(p.mPlayerCombos[0], 222);
        Caption(p.mLabels[3], 30369, 400, 473);
        Place(p.mRealBox, 400, 494);
    }
    void HideControls(ZVSETSEffectControls& p) override { HideAll({p.mRealBox, p.mLabels[3]}); }
    // A stored 2500 is shown as 2.5.
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override { p.ShowReal(p.mRealBox, e.mValueA * 0.001); }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // An untouched box leaves the stored milliseconds exactly as they are, instead of passing
        // them through the shown text and rounding.
        if (!p.RealChanged(p.mRealBox)) return;
        // The number is scaled first and then held within the range of an unsigned 32-bit value:
        // 2.5 gives 2500, while -1 gives 0.
        e.mValueA = ZVSETSClampRound(ZVSETSEditNumber(p.mRealBox) * 1000.0, 0.0, 4294967295.0);
        // The value just written becomes the base, so the next ApplyEffect does nothing until the
        // box is edited again.
        p.MarkRealShown(p.mRealBox);
    }
};

// Diplomacy towards other players, one way or both ways.
class Diplomacy : public ZVSETSEffectType {
public:
    // Player combo 0 names the players whose stance is set, and player combo 1, refresh combo 1
    // and the check box complete the statement.
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[3]->SetRectangle(GERectangle(405L, 498L, 425L, 518L));
        p.mLabels[3]->SetText(ZVSETSText(30355));
        // Label 3 is shared, so HideControls sets the alignment back to 1.
        p.mLabels[3]->SetAlignment(2);
        Show(p.mLabels[3], true);
        Caption(p.mLabels[4], 20523, 435, 473);
        SetMask(p.mPlayerCombos[1], 153);
        Place(p.mPlayerCombos[1], 435, 498);
        Caption(p.mLabels[5], 30365, 435, 522);
        Fill(p.mRefreshCombos[1], {ZVSETSText(29510), ZVSETSText(29511)});
        // The width of 105 ends the combo at x 540, which leaves room for the check box at 545.
        Place(p.mRefreshCombos[1], 435, 545, 105);
        SetMask(p.mPlayerCombos[0], 153);
        p.mCheckBoxes[0]->SetText(ZVSETSText(31894), nullptr);
        Place(p.mCheckBoxes[0], 545, 545);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[3]->SetAlignment(1);
        HideAll({p.mLabels[3], p.mLabels[4], p.mPlayerCombos[1], p.mLabels[5], p.mRefreshCombos[1], p.mCheckBoxes[0]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowPlayer(p.mPlayerCombos[1], e.mOtherPlayers);
        p.ShowChoice(p.mRefreshCombos[1], e.mDiplomacyStance);
        // In this kind mUseAreaB carries the check box and has nothing to do with areas, although
        // View uses the same field to tell an area from an object.
        p.ShowCheck(p.mCheckBoxes[0], e.mUseAreaB);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadPlayer(p.mPlayerCombos[1], e.mOtherPlayers);
        p.ReadChoice(p.mRefreshCombos[1], e.mDiplomacyStance);
        p.ReadCheck(p.mCheckBoxes[0], e.mUseAreaB);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        const std::optional<uint32_t> other = p.mPlayerCombos[1]->GetSelectedPlayer();
        const std::string state = ShownText(p.mRefreshCombos[1]);
        // Both parts are optional: without a selected player or stance, that part and the space
        // before it are left out.
        if (other) name += " " + ZVSETSPlayerText(*other);
        if (!state.empty()) name += " " + state;
    }
};

// A resource set, raised or lowered by an amount written as text (the
// scenario turns it into a number when the effect runs).
class Resource : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        p.mLabels[3]->SetRectangle(GERectangle(405L, 473L, 480L, 493L));
        p.mLabels[3]->SetText(ZVSETSText(30332));
        Show(p.mLabels[3], true);
        // The list's order is the stored numbering, so ShowEffect and ApplyEffect pass
        // mResourceKind as a line without converting it.
        Fill(p.mRefreshCombos[1], ResourceLines());
        Place(p.mRefreshCombos[1], 485, 473);
        Fill(p.mCombos[2], Texts(29500, 29502));
        Place(p.mCombos[2], 485, 496);
        Caption(p.mLabels[4], 30335, 485, 519);
        // Gives the box a starting text until ShowEffect puts in the stored one.
        p.mTextBox->SetText(UWideString("0"));
        Place(p.mTextBox, 485, 542);
        SetMask(p.mPlayerCombos[0], 152);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        HideAll({p.mLabels[3], p.mRefreshCombos[1], p.mCombos[2], p.mLabels[4], p.mTextBox});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mRefreshCombos[1], e.mResourceKind);
        p.ShowChoice(p.mCombos[2], e.mResourceMode);
        p.ShowText(p.mTextBox, e.mAmountText);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadChoice(p.mRefreshCombos[1], e.mResourceKind);
        p.ReadChoice(p.mCombos[2], e.mResourceMode);
        // The text goes into the record as typed; nothing here checks that it is a number.
        p.ReadText(p.mTextBox, e.mAmountText);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        const std::string resource = ShownText(p.mRefreshCombos[1]);
        if (!resource.empty()) name += " " + resource;
    }
};

// A zone where the player may not build (an area or an object's
// surroundings), added or taken away.
class NoBuildZone : public ZVSETSEffectType {
public:
    void ShowControls(ZVSETSEffectControls& p) override
    {
        // Radios 0 and 1 choose between adding and taking away here, not between area and object,
        // so the area and object combos are both shown all the time.
        p.mRadioButtons[0]->SetText(ZVSETSText(30366), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(20539), nullptr);
        Place(p.mRadioButtons[0], 220, 524);
        Place(p.mRadioButtons[1], 220, 545);
        // The chosen direction is part of the effect's name, so the name is renewed whenever the
        // pair changes.
        ZVSETSBindPair(p, [](ZVSETSEffectControls&, UIForm* form) {
            if (ZVSETSEffect* tab = EffectTab(form)) tab->UpdateDefaultName();
        });
        SetMask(p.mPlayerCombos[0], 0xFF);
        Caption(p.mLabels[3], 30303, 400, 473);
        ZVScenarioManager* m = ZVSETSManager();
        Fill(p.mCombos[1], m != nullptr ? m->GetAllAreaNames() : std::vector<UWideString>());
        Place(p.mCombos[1], 400, 493);
        Caption(p.mLabels[4], 30302, 400, 524);
        std::vector<UWideString> objects = m != nullptr ? m->GetAllObjectNames() : std::vector<UWideString>();
        // The first entry's text is replaced rather than a line inserted, so the line numbers
        // still match the stored object indexes. An empty list, as without a manager, has no entry
        // to replace.
        if (!objects.empty()) objects[0] = ZVSETSText(30522);
        Fill(p.mCombos[2], objects);
        Place(p.mCombos[2], 400, 544);
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        ZVSETSUnbindPair(p);
        HideAll({p.mRadioButtons[0], p.mRadioButtons[1], p.mLabels[3], p.mCombos[1], p.mLabels[4], p.mCombos[2]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // mUseAreaB holds the direction in this kind: 1 checks the first radio.
        ZVSETSShowPair(p, e.mUseAreaB == 1);
        p.ShowChoice(p.mCombos[1], e.mAreaB);
        p.ShowChoice(p.mCombos[2], e.mObjectB);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        // The answer is not needed, because both the area and the object are read whichever radio
        // is checked.
        ZVSETSReadPair(p, e.mUseAreaB);
        p.ReadChoice(p.mCombos[1], e.mAreaB);
        p.ReadChoice(p.mCombos[2], e.mObjectB);
    }
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        name += ' ';
        name += static_cast<const char*>(ZVSETSText(p.mRadioButtons[0]->GetIsChecked() ? 30366 : 20539));
    }
};

// What the players see: the type, a two-way choice captioned for the type
// and, by type, a second player or an area.
class Visibility : public ZVSETSEffectType {
public:
    // Combo 2 chooses the type, and Layout decides which of the other controls are seen. The area
    // combo and the second player's controls overlap on screen, which works because Layout never
    // shows them together.
    void ShowControls(ZVSETSEffectControls& p) override
    {
        SetMask(p.mPlayerCombos[0], 222);
        Caption(p.mLabels[4], 30521, 220, 448);
        Fill(p.mCombos[2], Texts(27014, 27017));
        Place(p.mCombos[2], 220, 470, 175);
        Place(p.mRadioButtons[0], 400, 473);
        Place(p.mRadioButtons[1], 400, 494);
        ZVScenarioManager* m = ZVSETSManager();
        Fill(p.mCombos[1], m != nullptr ? m->GetAllAreaNames() : std::vector<UWideString>());
        Place(p.mCombos[1], 400, 516);
        Caption(p.mLabels[3], 20523, 400, 524);
        SetMask(p.mPlayerCombos[1], 222);
        Place(p.mPlayerCombos[1], 400, 545);
        ZVSETSEffectControls* pool = &p;
        Bind(p.mCombos[2], {1003}, [pool](UIForm* form, UIControl*) {
            ZVSETSEffect* tab = EffectTab(form);
            const ZVSMEffect* e = tab != nullptr ? tab->GetRecord() : nullptr;
            // A new type shows the choice the record holds for it.
            if (const uint32_t type = Type(*pool); e != nullptr && type < 4)
                ZVSETSCheckOnly(*pool, 0, 2, (type == 0 ? e->mUseArea : e->mUseAreaB) == 1 ? 0 : 1);
            // Runs after the radios are set, because it looks at radio 1 to decide on the area
            // combo.
            Layout(*pool);
            if (tab != nullptr) tab->UpdateDefaultName();
        });
        // For types 2 and 3 the area is needed only with the second choice, so a change of radio
        // has to renew the layout as well as the name.
        ZVSETSBindPair(p, [](ZVSETSEffectControls& q, UIForm* form) {
            Layout(q);
            if (ZVSETSEffect* tab = EffectTab(form)) tab->UpdateDefaultName();
        });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        Unbind(p.mCombos[2], {1003});
        ZVSETSUnbindPair(p);
        HideAll({p.mLabels[4], p.mCombos[2], p.mLabels[3], p.mRadioButtons[0], p.mRadioButtons[1], p.mCombos[1],
                 p.mPlayerCombos[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ShowChoice(p.mCombos[2], e.mValueA);
        ZVSETSShowPair(p, (e.mValueA == 0 ? e.mUseArea : e.mUseAreaB) == 1);
        p.ShowChoice(p.mCombos[1], e.mAreaB);
        p.ShowPlayer(p.mPlayerCombos[1], e.mOtherPlayers);
        // Comes last, since it reads the type combo and the radios set above.
        Layout(p);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        p.ReadChoice(p.mCombos[1], e.mAreaB);
        p.ReadPlayer(p.mPlayerCombos[1], e.mOtherPlayers);
        // Kept because the next line may overwrite mValueA, and the test below needs the type the
        // radios were loaded for.
        const uint32_t shownType = e.mValueA;
        p.ReadChoice(p.mCombos[2], e.mValueA);
        // The choice is written when it, or the type it belongs to, changed.
        const bool first = p.mRadioButtons[0]->GetIsChecked();
        // The flag is chosen by the new type. Going from type 0 to type 2 with the radio untouched
        // still writes mUseAreaB; without the second test that flag could keep a value differing
        // from the choice on screen.
        if (p.RadioChanged(p.mRadioButtons[0]) || e.mValueA != shownType) (e.mValueA == 0 ? e.mUseArea : e.mUseAreaB) = first ? 1 : 0;
        p.ShowRadio(p.mRadioButtons[0], first);
    }
    // Adds the type and its choice as the controls show them: type 2 with the first radio checked
    // gives texts 27016 and 30520. Without a valid type the name is left as it was.
    void AppendNameDetails(std::string& name, const ZVSMEffect&, ZVSETSEffectControls& p) override
    {
        const uint32_t type = Type(p);
        if (type >= 4) return;
        const bool first = p.mRadioButtons[0]->GetIsChecked();
        name += ' ';
        name += static_cast<const char*>(ZVSETSText(27014 + long(type)));
        name += ' ';
        name += static_cast<const char*>(ZVSETSText(first ? kCaptions[type][0] : kCaptions[type][1]));
    }

private:
    // A row for each type and a column for each radio; Layout and AppendNameDetails both take
    // their captions from here.
    static constexpr long kCaptions[4][2] = {{30461, 30462}, {30366, 20539}, {30520, 30303}, {30520, 30303}};

    // The type combo's line; 4 without one.
    static uint32_t Type(ZVSETSEffectControls& p)
    {
        unsigned long line = 0;
        // The result can be used as a row of kCaptions only when it is below 4.
        return p.mCombos[2]->GetCurrentSelection(line) == 0 && line < 4 ? static_cast<uint32_t>(line) : 4;
    }
    // The controls the shown type uses, and the choice's captions for it.
    static void Layout(ZVSETSEffectControls& p)
    {
        const uint32_t type = Type(p);
        const bool shown = type < 4;
        Show(p.mRadioButtons[0], shown);
        Show(p.mRadioButtons[1], shown);
        Show(p.mLabels[3], type == 1);
        Show(p.mPlayerCombos[1], type == 1);
        // Types 2 and 3 take an area, and only with the second radio checked; the test of shown
        // keeps out the 4 that means no type.
        Show(p.mCombos[1], type >= 2 && shown && p.mRadioButtons[1]->GetIsChecked());
        // Without a type there is no row of captions to read.
        if (!shown) return;
        p.mRadioButtons[0]->SetText(ZVSETSText(kCaptions[type][0]), nullptr);
        p.mRadioButtons[1]->SetText(ZVSETSText(kCaptions[type][1]), nullptr);
    }
};

// A flare on the players' minimap at an area or an object, shown once or
// kept (given or taken away).
class MiniMapFlare : public ZVSETSEffectType {
public:
    // Radios 0 and 1 choose area or object for the place, and radios 2 and 3 the direction. Check
    // box 1 decides whether the direction matters at all.
    void ShowControls(ZVSETSEffectControls& p) override
    {
        SetMask(p.mPlayerCombos[0], 136);
        const long texts[] = {30382, 30383, 30366, 20539};
        const long spots[][2] = {{400, 448}, {400, 469}, {590, 490}, {590, 511}};
        for (size_t i = 0; i < 4; ++i) {
            p.mRadioButtons[i]->SetText(ZVSETSText(texts[i]), nullptr);
            Place(p.mRadioButtons[i], spots[i][0], spots[i][1]);
        }
        p.mLabels[3]->SetRectangle(GERectangle(400L, 490L, 574L, 508L));
        p.mLabels[3]->SetText(UWideString("----"));
        Show(p.mLabels[3], true);
        Place(p.mScenarioCombos[1], 400, 512);
        p.mCheckBoxes[0]->SetText(ZVSETSText(31895), nullptr);
        Place(p.mCheckBoxes[0], 590, 448);
        p.mCheckBoxes[1]->SetText(ZVSETSText(30536), nullptr);
        Place(p.mCheckBoxes[1], 590, 469);
        // Gives radios 0 and 1 the switching of scenario combo 1 between areas and objects, as in
        // View.
        ZVSETSBindChooser(p, 0);
        ZVSETSEffectControls* pool = &p;
        for (size_t i = 2; i < 4; ++i)
            Bind(p.mRadioButtons[i], {1001}, [pool, i](UIForm*, UIControl*) {
                ZVSETSCheckOnly(*pool, 2, 2, i);
                Layout(*pool);
            });
        // Layout depends on this check box, so it is bound to both events.
        Bind(p.mCheckBoxes[1], {1001, 1002}, [pool](UIForm*, UIControl*) { Layout(*pool); });
    }
    void HideControls(ZVSETSEffectControls& p) override
    {
        for (UIRadioButton* radio : {p.mRadioButtons[0], p.mRadioButtons[1], p.mRadioButtons[2], p.mRadioButtons[3]})
            Unbind(radio, {1001});
        Unbind(p.mCheckBoxes[1], {1001, 1002});
        // The chooser may have left the shared combo on areas.
        p.mScenarioCombos[1]->mKind = kzvTSObject;
        HideAll({p.mLabels[3], p.mScenarioCombos[1], p.mRadioButtons[0], p.mRadioButtons[1], p.mRadioButtons[2],
                 p.mRadioButtons[3], p.mCheckBoxes[0], p.mCheckBoxes[1]});
    }
    void ShowEffect(const ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        const bool area = e.mUseAreaB == 1;
        ZVSETSShowPair(p, area);
        ZVSETSChooser(p, area);
        // One combo serves both kinds of place, so the index is taken from the field matching the
        // list that ZVSETSChooser has just filled.
        p.ShowChoice(p.mScenarioCombos[1], area ? e.mAreaB : e.mObjectB);
        // mUseArea carries check box 0 in this kind; area or object is told by mUseAreaB.
        p.ShowCheck(p.mCheckBoxes[0], e.mUseArea);
        p.ShowCheck(p.mCheckBoxes[1], e.mPersistent);
        ZVSETSCheckOnly(p, 2, 2, e.mGrant == 1 ? 2 : 3);
        // Taken after check box 1 and the radios are set, because GrantOf reads both. A flare that
        // is not kept gives 1 even if the record holds 0, and that 0 then stays until the answer
        // changes.
        mShownGrant = GrantOf(p);
        Layout(p);
    }
    void ApplyEffect(ZVSMEffect& e, ZVSETSEffectControls& p) override
    {
        const bool area = ZVSETSReadPair(p, e.mUseAreaB);
        p.ReadChoice(p.mScenarioCombos[1], area ? e.mAreaB : e.mObjectB);
        p.ReadCheck(p.mCheckBoxes[0], e.mUseArea);
        p.ReadCheck(p.mCheckBoxes[1], e.mPersistent);
        // A kept flare is taken away by its second choice; others give it.
        const uint8_t grant = GrantOf(p);
        // Compares the effective direction rather than the radio alone, so switching check box 1
        // can also change mGrant while radio 3 stays checked.
        if (grant != mShownGrant) e.mGrant = grant;
        mShownGrant = grant;
    }

private:
    static uint8_t GrantOf(ZVSETSEffectControls& p)
    {
        // Gives 0 only when check box 1 is checked and radio 2 is not. For a flare that is not
        // kept the hidden radios are ignored and the answer is 1.
        return p.mCheckBoxes[1]->GetIsChecked() && !p.mRadioButtons[2]->GetIsChecked() ? 0 : 1;
    }
    // A flare kept and taken away needs no place.
    static void Layout(ZVSETSEffectControls& p)
    {
        const bool persistent = p.mCheckBoxes[1]->GetIsChecked();
        Show(p.mRadioButtons[2], persistent);
        Show(p.mRadioButtons[3], persistent);
        const bool placed = !(persistent && p.mRadioButtons[3]->GetIsChecked());
        // The casts give the list one common element type, as the controls are of different
        // classes.
        for (UIControl* c : {static_cast<UIControl*>(p.mLabels[3]), static_cast<UIControl*>(p.mScenarioCombos[1]),
                             static_cast<UIControl*>(p.mRadioButtons[0]), static_cast<UIControl*>(p.mRadioButtons[1]),
                             static_cast<UIControl*>(p.mCheckBoxes[0])})
            Show(c, placed);
    }

    // The direction last shown or applied, as GrantOf works it out; it can differ from the mGrant
    // in the record.
    uint8_t mShownGrant = 1;
};

} // namespace

// Switches scenario combo 1 and its caption, label 3, between areas and objects. The kind is set
// before the refill, and the refill replaces the lines, so callers have to show a choice
// afterwards.
void ZVSETSChooser(ZVSETSEffectControls& p, bool areas)
{
    p.mScenarioCombos[1]->mKind = areas ? kzvTSArea : kzvTSObject;
    p.mScenarioCombos[1]->Fill();
    p.mLabels[3]->SetText(ZVSETSText(areas ? 30303 : 30302));
}

// Binds two neighbouring radios, the one at first for areas and the next for objects. The handlers
// keep a pointer to the pool, so the kind that calls this has to unbind them in its HideControls.
void ZVSETSBindChooser(ZVSETSEffectControls& p, size_t first)
{
    ZVSETSEffectControls* pool = &p;
    for (size_t i = first; i < first + 2; ++i)
        Bind(p.mRadioButtons[i], {1001}, [pool, first, i](UIForm*, UIControl*) {
            ZVSETSCheckOnly(*pool, first, 2, i);
            ZVSETSChooser(*pool, i == first);
            // The new list shows its first line, a change to be written.
            pool->ShowChoice(pool->mScenarioCombos[1], ~0u);
            pool->mScenarioCombos[1]->ShowLine(0);
        });
}

// Values 0 to 6 have texts of their own, 29050 to 29056. Larger ones are numbered from 1 in a
// common format: 7 gives number 1 and 9 gives number 3.
std::string ZVSETSPlayerText(uint32_t value)
{
    if (value <= 6) return static_cast<const char*>(ZVSETSText(29050 + long(value)));
    std::string format = static_cast<const char*>(ZVSETSText(29057));
    // The placeholder is found and replaced as plain text, so a translated format without it still
    // works: the number is then added after a space.
    const size_t at = format.find("%d");
    const std::string number = std::to_string(value - 6);
    if (at == std::string::npos) return format + " " + number;
    return format.replace(at, 2, number);
}

// Each call makes a new object that the caller owns, with its own base values and lists. A kind
// not handled here gives null, which the caller has to test for.
std::unique_ptr<ZVSETSEffectType> ZVSETSMakePlayerKind(uint32_t kind)
{
    switch (kind) {
    case ZVSMEffect::kVictory:
    // Both kinds offer the same single control, so they share a class; the two fades below do
    // likewise.
    case ZVSMEffect::kDefeat: return std::make_unique<Victory>();
    case ZVSMEffect::kPlayerView: return std::make_unique<View>();
    case ZVSMEffect::kDiplomacy: return std::make_unique<Diplomacy>();
    case ZVSMEffect::kResource: return std::make_unique<Resource>();
    case ZVSMEffect::kNoBuildZone: return std::make_unique<NoBuildZone>();
    case ZVSMEffect::kTechnology: return std::make_unique<Technology>();
    case ZVSMEffect::kFadeIn:
    case ZVSMEffect::kFadeOut: return std::make_unique<Fade>();
    case ZVSMEffect::kVisibility: return std::make_unique<Visibility>();
    case ZVSMEffect::kMiniMapFlare: return std::make_unique<MiniMapFlare>();
    case ZVSMEffect::kObjective: return std::make_unique<Objective>();
    default: return nullptr;
    }
}
