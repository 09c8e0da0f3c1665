/*
 * Lets the user define a trigger object, a set of map units, either by picking units on the map or
 * by criteria, with six filter rows that serve both modes. The constructor builds the controls
 * once; Activate fills most lists together with the tables that turn their lines into stored
 * values, so it has to run before ShowEntry looks values up in them. ShowEntry copies the record
 * into the controls and ApplyEntry writes the user's changes back, with mShown and each row's
 * mShownMode remembering what was shown. In unit-list mode UpdateMouse changes the editor's
 * selection, RefreshUnitsAndName turns that into mSelectedUnitIds, and ApplyEntry stores those
 * ids.
 */
#include "halvenmoor/editor/ZVSETSObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETSUICBPlayer.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVSEUnitActions.h"
#include "halvenmoor/orders/ZVUnitStateNames.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVWorld.h"

using namespace zvsets;

namespace {

constexpr uint32_t kGroup = 10;
constexpr uint32_t kOwnerMask = 231, kVisibleToMask = 198, kSelectingMask = 130;
// The filter rows' check boxes and choices.
constexpr unsigned long kAreaFilterCheckId = 2118, kAreaComboId = 2119, kRelationFilterCheckId = 2120,
                        kRelationComboId = 2121, kAttributeFilterCheckId = 2122, kAttributeComboId = 2123,
                        kAttributeMaxEditId = 2124, kAttributeMaxLabelId = 2125, kVisibilityFilterCheckId = 2126,
                        kVisibleToComboId = 2127, kStateFilterCheckId = 2128, kStateComboId = 2129,
                        kSelectionFilterCheckId = 2130, kSelectingComboId = 2131, kPercentLabelId = 2134,
                        kPercentCheckId = 2135;
// The definition's negations, source object and unit list.
constexpr unsigned long kUnitListId = 2102, kUnitListLabelId = 2117, kSourceObjectComboId = 2137,
                        kNotUnitTypeCheckId = 2138, kNotClassCheckId = 2139, kNotSourceObjectCheckId = 2140,
                        kNotPlayerCheckId = 2141;
// The unit states the state row can offer, by code.
constexpr uint32_t kStateCodes[] = {1000, 1002, 1003, 1006, 1008, 1009, 1012, 1013, 1017, 2001, 2004, 2011,
                                    2017, 2021, 4002, 4004, 4012, 4026, 5000, 6001, 6002, 10003, 15000, 15001};
// A press that moves this far (pixels) picks a band instead of a unit.
constexpr float kBandThreshold = 4.0f;

// The event handlers capture nothing and find the tab again from the form they are given. The
// result is null when there is no trigger screen or no such tab, so handlers test it first.
ZVSETSObject* ObjectTab(UIForm* form)
{
    ZVSETriggerScreen* screen = ZVSEGetTriggerScreen(form);
    return screen != nullptr ? dynamic_cast<ZVSETSObject*>(screen->GetTab(kzvTSObject)) : nullptr;
}

// The class criterion's fixed lines: 0-95 strings 32001 on, 96-136 strings
// 32500 on.
std::vector<UWideString> FixedClassLines()
{
    std::vector<UWideString> lines;
    for (uint32_t i = 0; i < ZVSETSObject::kFixedClassLines; ++i)
        lines.push_back(ZVSETSText(i < 96 ? 32001 + long(i) : 32500 + long(i - 96)));
    return lines;
}

// The world's unit classes an object may name: not projectiles or
// missiles, and flagged for the editor.
std::vector<ZVSETSObject::UnitTypeCandidate> WorldUnitTypes()
{
    std::vector<ZVSETSObject::UnitTypeCandidate> out;
    // Player 1's tech tree supplies the civilisation of each class. Without that player or tree
    // the classes are still listed, but with no civilisation.
    auto* first = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ZVTechTree* tree = first != nullptr ? first->GetTechTree() : nullptr;
    for (int32_t id = 1; id <= kzvMaxUnitClassId; ++id) {
        const ZVUnitClass* c = ZVGetUnitClass(id);
        if (c == nullptr || c->mKind == 9 || c->mKind == 12 || !c->mClassFlags.Test(8)) continue;
        ZVSETSObject::UnitTypeCandidate candidate;
        candidate.mId = static_cast<uint32_t>(id);
        c->GetFullName(candidate.mName);
        const ZVTechTreeNode* node = tree != nullptr && c->mTechNodeId != kzvEmptyTechSlot ? tree->GetNode(c->mTechNodeId)
                                                                                          : nullptr;
        const int32_t civilisation = node != nullptr ? node->Data().mCivilisation : 0;
        ZVCivilizationChoice civ;
        // Only indices 1 to 11 are looked up. A class with no tech node has 0 here and keeps an
        // empty civilisation, for which UnitTypeLines adds no brackets.
        if (civilisation >= 1 && civilisation <= 11 && ZVTessalineCivilizationTable::GetByIndex(size_t(civilisation), civ))
            candidate.mCivilisation = ZVSETSText(civ.mNameStringId);
        out.push_back(candidate);
    }
    return out;
}

// Turns a null text into an empty one, because strcmp, atoi and std::string all need a real
// string. Some callers pass a temporary, so the pointer must be used within the expression that
// made the text.
const char* TextOf(const UWideString& text)
{
    const char* t = static_cast<const char*>(text);
    return t != nullptr ? t : "";
}

// A whole number in a bound box, and the text it shows as.
int32_t BoundOf(const UIEditBox* box) { return static_cast<int32_t>(std::atoi(TextOf(ZVSETSEditLine(box)))); }

} // namespace

// Pairs each class id with its line text, sorted by the bare name before any civilisation is
// added. The sort is stable, so classes with the same name keep the order of the candidates. The
// list is taken by value because it is sorted in place.
std::vector<std::pair<uint32_t, UWideString>> ZVSETSObject::UnitTypeLines(std::vector<UnitTypeCandidate> candidates)
{
    // The order is by byte value, so capitals come before small letters: "Zebu" sorts ahead of
    // "archer".
    std::stable_sort(candidates.begin(), candidates.end(), [](const UnitTypeCandidate& a, const UnitTypeCandidate& b) {
        return std::strcmp(TextOf(a.mName), TextOf(b.mName)) < 0;
    });
    std::vector<std::pair<uint32_t, UWideString>> lines;
    for (const UnitTypeCandidate& c : candidates) {
        std::string text = TextOf(c.mName);
        // A class "Archer" of civilisation "North" reads "Archer (North)", which tells classes of
        // the same name apart.
        if (c.mCivilisation.GetLength() != 0) text += std::string(" (") + TextOf(c.mCivilisation) + ")";
        lines.emplace_back(c.mId, UWideString(text.c_str()));
    }
    return lines;
}

// Keeps the order of kStateCodes and drops codes that have no name. A code's place in the result
// is its line in the state list, so mStateCodes and that list have to come from the same call.
std::vector<uint32_t> ZVSETSObject::OfferedStateCodes()
{
    std::vector<uint32_t> codes;
    for (const uint32_t code : kStateCodes)
        if (ZVGetStateCodeName(static_cast<int32_t>(code)) != nullptr) codes.push_back(code);
    return codes;
}

// Raises a maximum that lies below the minimum: "10" and "5" give "10". An empty maximum, or one
// holding '#', comes back unchanged; atoi would read "#3" as 0 and the text would be lost to the
// minimum.
UWideString ZVSETSObject::CorrectedMaximum(const UWideString& minimum, const UWideString& maximum)
{
    const char* max = static_cast<const char*>(maximum);
    const char* min = static_cast<const char*>(minimum);
    if (max == nullptr || max[0] == '\0' || std::strchr(max, '#') != nullptr || min == nullptr) return maximum;
    // The minimum is rewritten from its number, so "010" gives "10". An empty minimum counts as 0
    // and so replaces only a negative maximum.
    if (std::atoi(max) < std::atoi(min)) return UWideString(std::to_string(std::atoi(min)).c_str());
    return maximum;
}

uint32_t ZVSETSObject::ClassValueOf(uint32_t line, const std::vector<uint32_t>& sets)
{
    if (line < kFixedClassLines) return line;
    const uint32_t k = line - kFixedClassLines;
    return k < sets.size() ? kFixedClassLines + sets[k] : 0;
}

bool ZVSETSObject::ClassLineOf(uint32_t value, const std::vector<uint32_t>& sets, uint32_t& line)
{
    if (value < kFixedClassLines) {
        line = value;
        return true;
    }
    for (uint32_t k = 0; k < sets.size(); ++k)
        if (kFixedClassLines + sets[k] == value) {
            line = kFixedClassLines + k;
            return true;
        }
    return false;
}

// The second argument is not used; the constructor itself passes kzvTSObject as the tab's kind.
std::unique_ptr<ZVSETSBaseObject> ZVSETSObject::Create(ZVSETriggerScreen& screen, uint32_t)
{
    return std::make_unique<ZVSETSObject>(screen);
}

// The tab holds plain pointers to its controls and deletes none of them; each one is handed to the
// screen through Own. Apart from the fixed classes, relations and attributes, the lists start
// empty, since their lines depend on the world and the scenario.
ZVSETSObject::ZVSETSObject(ZVSETriggerScreen& screen) : ZVSETSBaseObject(&screen, kzvTSObject)
{
    UIForm* form = screen.GetForm();
    UIFont* font = screen.GetFont();
    // For controls that let the background through. Combo boxes go through combo below instead,
    // which makes them opaque.
    const auto own = [&](UIControl* c) {
        c->SetBgOpacity(0.4f);
        screen.Own(c, kGroup);
    };
    const auto label = [&](unsigned long id, long text, const GERectangle& r) {
        auto* l = new UITextLabel(font, id, r, form, 0, screen.NextIndex(), 0, 0, 0);
        l->SetText(ZVSETSText(text));
        own(l);
        return l;
    };
    const auto radio = [&](unsigned long id, long text, long top, bool checked) {
        auto* r = new UIRadioButton(id, GERectangle(329L, top, 528L, top + 19), form, screen.NextIndex(), 0, 0, false,
                                    checked, false, 0);
        r->SetText(ZVSETSText(text), nullptr);
        own(r);
        Bind(r, {1001}, [](UIForm* f, UIControl* c) {
            // The two radios are switched as a pair by hand, the other one cleared before the
            // clicked one is set.
            ZVSETSObject* tab = ObjectTab(f);
            if (tab == nullptr || c == nullptr) return;
            const bool unitList = c->GetId() == 2100;
            // Check and UnCheck would raise 1001 again and re-enter this handler for the other
            // radio. Both mutes last until the handler returns.
            ZVSETSMute a(tab->GetUnitListRadio(), {1001});
            ZVSETSMute b(tab->GetCriteriaRadio(), {1001});
            (unitList ? tab->GetCriteriaRadio() : tab->GetUnitListRadio())->UnCheck();
            (unitList ? tab->GetUnitListRadio() : tab->GetCriteriaRadio())->Check();
            // Runs after the radios are set, because the mode is read from them.
            tab->ShowModeControls();
            // Criteria mode lets the picked units go.
            if (!unitList)
                if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(f)) editor->ZVClearSelectedUnits();
            // Comes after the selection is cleared, so that a generated name is built from the new
            // mode and not from the units just let go.
            tab->RefreshUnitsAndName();
        });
        return r;
    };
    mUnitListRadio = radio(2100, 30308, 336, true);
    mCriteriaRadio = radio(2101, 30309, 356, false);
    mMinCountLabel = label(2105, 30313, GERectangle(329L, 398L, 403L, 417L));
    mMinCountEdit = new UIEditBox(2103, font, 8, false, GERectangle(329L, 419L, 403L, 437L), form, screen.NextIndex(),
                                  0, 0, false, false, false);
    own(mMinCountEdit);
    mMaxCountLabel = label(2106, 30314, GERectangle(429L, 398L, 503L, 417L));
    mMaxCountEdit = new UIEditBox(2104, font, 8, false, GERectangle(429L, 419L, 503L, 437L), form, screen.NextIndex(),
                                  0, 0, false, false, false);
    own(mMaxCountEdit);
    mReevaluateCheck = new UICheckBox(2116, GERectangle(379L, 378L, 478L, 397L), form, screen.NextIndex(), 0, 0,
                                      false, 0);
    mReevaluateCheck->SetText(ZVSETSText(30315), nullptr);
    own(mReevaluateCheck);
    // The criteria column: a caption with its negation box to its right,
    // the choice under it. Four rows end above the filter rows, whose
    // right-hand column reaches under it.
    const auto negation = [&](unsigned long id, long top) {
        // A caption is 15 pixels high and its box 19, so the box starts 3 higher to line up with
        // it: for a caption at 290 to 305 the box spans 287 to 306.
        auto* c = new UICheckBox(id, GERectangle(689L, top - 3, 788L, top + 16), form, screen.NextIndex(), 0, 0, false,
                                 0);
        c->SetText(ZVSETSText(30388), nullptr);
        own(c);
        return c;
    };
    const auto combo = [&](UIComboBox* c) {
        c->SetListBoxSelectedBgColor(GEColor(0.0f, 0.0f, 1.0f));
        c->SetBgOpacity(1.0f);
        screen.Own(c, kGroup);
        return c;
    };
    std::vector<UWideString> none;
    // Several captions share id 2110 and several choices share 2113. Code that needs one of them
    // goes by its member pointer, as an id does not single it out.
    mPlayerLabel = label(2110, 30310, GERectangle(589L, 290L, 688L, 305L));
    mNotPlayerCheck = negation(kNotPlayerCheckId, 290);
    mPlayerCombo = new ZVSETSUICBPlayer(2113, none, screen.GetTextStyle(), GE2DPoint(589.0f, 307.0f), 200, 400, form,
                                        screen.NextIndex());
    combo(mPlayerCombo);
    mClassLabel = label(2110, 20538, GERectangle(589L, 330L, 688L, 345L));
    mNotClassCheck = negation(kNotClassCheckId, 330);
    std::vector<UWideString> classes = FixedClassLines();
    // The fixed lines stand in until Activate refills this list with the unit sets added after
    // them.
    mClassCombo = new UIComboBox(2113, 1, classes, screen.GetTextStyle(), GERectangle(589L, 347L, 788L, 366L), 400,
                                 form, screen.NextIndex(), 0, 0, 0, 0);
    combo(mClassCombo);
    mUnitTypeLabel = label(2110, 30311, GERectangle(589L, 370L, 688L, 385L));
    mNotUnitTypeCheck = negation(kNotUnitTypeCheckId, 370);
    mUnitTypeCombo = new UIComboBox(2113, 1, none, screen.GetTextStyle(), GERectangle(589L, 387L, 788L, 406L), 400, form,
                                    screen.NextIndex(), 0, 0, 0, 0);
    combo(mUnitTypeCombo);
    mSourceObjectLabel = label(2110, 30375, GERectangle(589L, 410L, 688L, 425L));
    mNotSourceObjectCheck = negation(kNotSourceObjectCheckId, 410);
    mSourceObjectCombo = new ZVSETSEScenarioComboBox(kzvTSObject, kzvTSObject, kSourceObjectComboId, none,
                                                     screen.GetTextStyle(), GE2DPoint(589.0f, 427.0f), 200.0f, 400, form,
                                                     screen.NextIndex());
    combo(mSourceObjectCombo);
    // Unit-list mode: the units picked on the map, where the criteria
    // column stands.
    mUnitListLabel = label(kUnitListLabelId, 30322, GERectangle(589L, 290L, 788L, 305L));
    mUnitList = new UILBString(kUnitListId, none, screen.GetTextStyle(), true, GERectangle(589L, 307L, 788L, 437L), form,
                               screen.NextIndex(), 0, 0, 0);
    own(mUnitList);
    // A line chosen in the list brings the view to its unit.
    Bind(mUnitList, {1003}, [](UIForm* f, UIControl*) {
        ZVSETSObject* tab = ObjectTab(f);
        auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(f);
        unsigned long line = 0;
        // GetCurrentSelection answers 0 when it has delivered a line; any other answer means there
        // is nothing to go to.
        if (tab == nullptr || editor == nullptr || tab->GetUnitList()->GetCurrentSelection(line) != 0) return;
        const std::vector<RTSUnit*>& held = editor->GetSelectedUnits();
        // Line n of the list is unit n of the selection, because RefreshUnitsAndName fills it in
        // that order. The test covers a selection that has become shorter than the list.
        if (line >= held.size()) return;
        // When set, this hook takes the place of the camera call below.
        if (sCentreView) {
            sCentreView(*held[line]);
            return;
        }
        auto* unit = dynamic_cast<ZVUnit*>(held[line]);
        if (unit != nullptr) gWorld.mCameraControl.LookAt(gWorld.mCameraControl.GetUnitFocusPoint(*unit), true, true);
    });

    // The filter rows, three in each of two columns. A row's check box
    // shows or hides the row's choices.
    const auto filterCheck = [&](size_t row, unsigned long id, long text, uint32_t ZVSMObject::*mode,
                                 const GERectangle& r) {
        // The mode argument points to the record field that holds the row's test. With it
        // ShowFilterRow, ReadFilterMode and SwitchRowOff serve all six rows without knowing which
        // one they have.
        auto* box = new UITriStateCheckBox(id, r, form, screen.NextIndex(), 0, 0);
        if (text != 0) box->SetText(ZVSETSText(text), nullptr);
        if (row == kRelationRow)
            screen.Own(box, kGroup);
        else
            own(box);
        // SwitchRowOff mutes these same two codes on the box. A code added here has to be added
        // there as well, or switching a row off would call back into the tab.
        Bind(box, {1001, 1002}, [](UIForm* f, UIControl* c) {
            if (ZVSETSObject* tab = ObjectTab(f)) tab->FilterCheckChanged(c);
        });
        mRows[row].mCheck = box;
        mRows[row].mMode = mode;
        return box;
    };
    // Area: line n is area n, the built-in ones included.
    mAreaFilterCheck = filterCheck(kAreaRow, kAreaFilterCheckId, 30316, &ZVSMObject::mAreaTest,
                                   GERectangle(4L, 448L, 103L, 467L));
    mAreaCombo = new ZVSETSEScenarioComboBox(kzvTSObject, kzvTSArea, kAreaComboId, none, screen.GetTextStyle(),
                                             GE2DPoint(114.0f, 448.0f), 270.0f, 400, form, screen.NextIndex());
    combo(mAreaCombo);
    mRows[kAreaRow].mControls = {mAreaCombo};
    // Relation: how near another object's units (line n is object n).
    filterCheck(kRelationRow, kRelationFilterCheckId, 0, &ZVSMObject::mNearnessTest, GERectangle(4L, 484L, 25L, 503L));
    // The line number itself is stored as the record's mNearnessMode, so the order of these texts
    // is part of the saved data.
    std::vector<UWideString> relations = Texts(29001, 29003);
    mRelationCombo = new UIComboBox(kRelationComboId, 1, relations, screen.GetTextStyle(),
                                    GERectangle(28L, 484L, 107L, 503L), 400, form, screen.NextIndex(), 0, 0, 0, 0);
    combo(mRelationCombo);
    mRelationObjectCombo = new ZVSETSEScenarioComboBox(kzvTSObject, kzvTSObject, kRelationComboId, none,
                                                       screen.GetTextStyle(), GE2DPoint(114.0f, 484.0f), 270.0f, 400,
                                                       form, screen.NextIndex());
    combo(mRelationObjectCombo);
    // mRelationCombo is left out on purpose of the row's controls: it stays visible while the row
    // is off. HideControls and ShowControls therefore handle it by name.
    mRows[kRelationRow].mControls = {mRelationObjectCombo};
    // Attribute: between two bounds, absolute or in percent.
    filterCheck(kAttributeRow, kAttributeFilterCheckId, 30320, &ZVSMObject::mAttributeTest,
                GERectangle(4L, 520L, 113L, 539L));
    // As with the relations, the line number is what the record stores, here in mAttribute. A text
    // inserted in the middle would change the meaning of stored objects.
    std::vector<UWideString> attributes = Texts(29100, 29177);
    mAttributeCombo = new UIComboBox(kAttributeComboId, 1, attributes, screen.GetTextStyle(),
                                     GERectangle(4L, 540L, 228L, 559L), 400, form, screen.NextIndex(), 0, 0, 0, 0);
    combo(mAttributeCombo);
    mAttributeMinLabel = label(kAttributeComboId, 30313, GERectangle(243L, 520L, 287L, 539L));
    mAttributeMinEdit = new UIEditBox(kAttributeFilterCheckId, font, 5, true, GERectangle(243L, 540L, 287L, 559L), form,
                                      screen.NextIndex(), 0, 0, false, false, false);
    own(mAttributeMinEdit);
    mAttributeMaxLabel = label(kAttributeMaxLabelId, 30314, GERectangle(293L, 520L, 337L, 539L));
    mAttributeMaxEdit = new UIEditBox(kAttributeMaxEditId, font, 5, true, GERectangle(293L, 540L, 337L, 559L), form,
                                      screen.NextIndex(), 0, 0, false, false, false);
    own(mAttributeMaxEdit);
    // Built without the label helper, which takes a string number, because the caption is a
    // literal sign.
    mPercentLabel = new UITextLabel(font, kPercentLabelId, GERectangle(343L, 520L, 362L, 539L), form, 0,
                                    screen.NextIndex(), 0, 0, 0);
    mPercentLabel->SetText(UWideString("%"));
    own(mPercentLabel);
    mPercentCheck = new UICheckBox(kPercentCheckId, GERectangle(343L, 540L, 362L, 559L), form, screen.NextIndex(), 0,
                                   0, false, 0);
    own(mPercentCheck);
    mRows[kAttributeRow].mControls = {mAttributeCombo, mAttributeMinLabel, mAttributeMinEdit, mAttributeMaxLabel,
                                      mAttributeMaxEdit, mPercentLabel, mPercentCheck};
    // Visibility, state and selection in the right-hand column.
    filterCheck(kVisibilityRow, kVisibilityFilterCheckId, 30317, &ZVSMObject::mVisibilityTest,
                GERectangle(404L, 448L, 503L, 467L));
    mVisibleToPlayerCombo = new ZVSETSUICBPlayer(kVisibleToComboId, none, screen.GetTextStyle(),
                                                 GE2DPoint(508.0f, 448.0f), 150, 400, form, screen.NextIndex());
    // Lowers again the full opacity that combo has just set. The state and selecting choices below
    // are treated in the same way.
    combo(mVisibleToPlayerCombo)->SetBgOpacity(0.4f);
    mRows[kVisibilityRow].mControls = {mVisibleToPlayerCombo};
    filterCheck(kStateRow, kStateFilterCheckId, 30318, &ZVSMObject::mStateTest, GERectangle(404L, 484L, 503L, 503L));
    mStateCombo = new UIComboBox(kStateComboId, 1, none, screen.GetTextStyle(), GERectangle(508L, 484L, 657L, 503L),
                                 400, form, screen.NextIndex(), 0, 0, 0, 0);
    combo(mStateCombo)->SetBgOpacity(0.4f);
    mRows[kStateRow].mControls = {mStateCombo};
    filterCheck(kSelectionRow, kSelectionFilterCheckId, 30319, &ZVSMObject::mSelectionTest,
                GERectangle(404L, 520L, 503L, 539L));
    mSelectingPlayerCombo = new ZVSETSUICBPlayer(kSelectingComboId, none, screen.GetTextStyle(),
                                                 GE2DPoint(508.0f, 520.0f), 150, 400, form, screen.NextIndex());
    combo(mSelectingPlayerCombo)->SetBgOpacity(0.4f);
    mRows[kSelectionRow].mControls = {mSelectingPlayerCombo};
    // The choices start hidden, and FilterCheckChanged brings them up once their box is set.
    for (const FilterRow& row : mRows)
        for (UIControl* c : row.mControls) Show(c, false);
}

// Finds the row by the box's address. The choices show for any state but 0, and only while the box
// itself is visible, so a change of state on a hidden tab does not bring them up.
void ZVSETSObject::FilterCheckChanged(const UIControl* check)
{
    for (FilterRow& row : mRows) {
        if (row.mCheck != check) continue;
        const bool visible = row.mCheck->GetCheckState() != 0 && row.mCheck->GetDisplayMode() != 0;
        for (UIControl* c : row.mControls) Show(c, visible);
    }
}

ZVSETSObject::~ZVSETSObject() = default;

// The record is looked up anew at each call from the entry's index and not kept, so no pointer
// outlives a deleted entry. The callers test for null.
ZVSMObject* ZVSETSObject::GetRecord() const
{
    ZVScenarioManager* m = ZVSETSManager();
    return m != nullptr ? m->GetObject(GetManagerIndex()) : nullptr;
}

// The radio is the only store of the current mode. mShownUnitList holds the mode last shown or
// applied, and the difference between the two is how ApplyEntry notices a switch.
bool ZVSETSObject::IsUnitListMode() const { return mUnitListRadio->GetIsChecked(); }

// The criteria column and the unit list share the same place on the form, from 589, 290 to 788,
// 437, so one must be hidden whenever the other shows. The radios and filter rows are untouched,
// as both modes use them.
void ZVSETSObject::ShowModeControls()
{
    const bool criteria = !IsUnitListMode();
    for (UIControl* c : std::initializer_list<UIControl*>{
             mMinCountLabel, mMinCountEdit, mMaxCountLabel, mMaxCountEdit, mReevaluateCheck, mPlayerLabel,
             mNotPlayerCheck, mPlayerCombo, mClassLabel, mNotClassCheck, mClassCombo, mUnitTypeLabel,
             mNotUnitTypeCheck, mUnitTypeCombo, mSourceObjectLabel, mNotSourceObjectCheck, mSourceObjectCombo})
        Show(c, criteria);
    Show(mUnitListLabel, !criteria);
    Show(mUnitList, !criteria);
}

void ZVSETSObject::BuildUnitTypeList()
{
    const std::vector<UnitTypeCandidate> candidates =
        sUnitTypeCandidates != nullptr ? sUnitTypeCandidates() : WorldUnitTypes();
    mUnitTypeIds = {0};
    std::vector<UWideString> lines = {ZVSETSText(13000)};
    for (auto& [id, text] : UnitTypeLines(candidates)) {
        mUnitTypeIds.push_back(id);
        lines.push_back(text);
    }
    Fill(mUnitTypeCombo, lines);
}

// Builds the lists whose content can differ from one activation to the next, and the line tables
// beside them. ShowEntry searches these tables, so a list filled without its table would show and
// store the wrong value.
void ZVSETSObject::Activate()
{
    ZVSETSBaseObject::Activate();
    const uint32_t players = sPlayerCount != nullptr ? sPlayerCount() : gWorld.GetPlayerCount();
    for (auto [combo, mask] : {std::pair{mPlayerCombo, kOwnerMask}, std::pair{mVisibleToPlayerCombo, kVisibleToMask},
                               std::pair{mSelectingPlayerCombo, kSelectingMask}}) {
        // The mask and the count are set before BuildPlayerList, which takes no arguments and has
        // to find them in place.
        combo->mPlayerMask = mask;
        combo->mPlayerCount = players;
        combo->BuildPlayerList();
    }
    std::vector<UWideString> lines = FixedClassLines();
    // Entry k belongs to class line kFixedClassLines + k. Without the clear, a second activation
    // would append the sets again and leave the table longer than the list.
    mUnitSetIndices.clear();
    if (sUnitSetChoices != nullptr)
        for (const auto& [index, name] : sUnitSetChoices()) {
            mUnitSetIndices.push_back(index);
            std::string text = static_cast<const char*>(ZVSETSText(30481));
            // The name is put in by plain replacement, so a percent sign inside it stays as it is.
            // "Set %s" with the name "Guards" gives "Set Guards"; a text without %s gets the name
            // at its end.
            const size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, static_cast<const char*>(name));
            else
                text += static_cast<const char*>(name);
            lines.emplace_back(text.c_str());
        }
    Fill(mClassCombo, lines);
    mAreaCombo->Fill();
    // The unit classes once per tab; the states as the game names them.
    if (mUnitTypeListPending) BuildUnitTypeList();
    // Cleared after the first build, so later activations keep the same ids and lines.
    mUnitTypeListPending = false;
    // The table and the lines are rebuilt together. Each code in it has a name, because
    // OfferedStateCodes has dropped those without one.
    mStateCodes = OfferedStateCodes();
    std::vector<UWideString> states;
    for (const uint32_t code : mStateCodes) states.emplace_back(ZVGetStateCodeName(static_cast<int32_t>(code)));
    Fill(mStateCombo, states);
    // Comes last because it decides what to show from the radios and boxes as they now stand.
    ShowControls();
}

// Ends an unfinished drag first, so that its outline is redrawn away and a later activation does
// not start in the middle of a press. mSelectedUnitIds is left alone, so the picked ids outlast
// the selection on the map.
void ZVSETSObject::Deactivate()
{
    EndPress();
    if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm())) editor->ZVClearSelectedUnits();
}

// The selection is let go along with the record, so the deleted object's units do not stay picked
// on the map.
void ZVSETSObject::DeleteEntry()
{
    if (auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm())) editor->ZVClearSelectedUnits();
    ZVSETSBaseObject::DeleteEntry();
}

// A stored mode above kOutside has no state on the box and shows as 0, while mShownMode keeps the
// real value. ReadFilterMode relies on this to leave such a mode alone.
void ZVSETSObject::ShowFilterRow(FilterRow& row, uint32_t mode)
{
    row.mShownMode = mode;
    // SetCheckState fires the row's event, which shows or hides its choices.
    row.mCheck->SetCheckState(mode <= ZVSMObject::kOutside ? mode : 0);
    // Called directly too, so that the choices match the box even if setting the state raised no
    // event.
    FilterCheckChanged(row.mCheck);
}

// Writes the mode only when the box differs from what was shown, and tells the caller whether it
// did.
bool ZVSETSObject::ReadFilterMode(FilterRow& row, ZVSMObject& o)
{
    const uint32_t mode = static_cast<uint32_t>(row.mCheck->GetCheckState());
    // Compares with what the box displayed and not with the raw mode. A stored mode above kOutside
    // was shown as 0, so an untouched box still reads 0, the two are equal and the stored mode
    // survives.
    if (mode == (row.mShownMode <= ZVSMObject::kOutside ? row.mShownMode : 0)) return false;
    o.*row.mMode = mode;
    row.mShownMode = mode;
    return true;
}

// Turns the row off in the record, in the remembered mode and on the form. All three have to
// agree, or the next ReadFilterMode would see a change the user did not make.
void ZVSETSObject::SwitchRowOff(FilterRow& row, ZVSMObject& o)
{
    o.*row.mMode = ZVSMObject::kNoTest;
    row.mShownMode = ZVSMObject::kNoTest;
    // The mute must be in place before the state changes. With the box's events held back, the
    // choices are hidden by hand below.
    ZVSETSMute mute(row.mCheck, {1001, 1002});
    row.mCheck->SetCheckState(0);
    for (UIControl* c : row.mControls) Show(c, false);
}

// The editor's selection becomes the object's stored units that are still
// in the world.
void ZVSETSObject::ShowStoredUnits(const ZVSMObject& o)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    if (editor == nullptr) return;
    editor->ZVClearSelectedUnits();
    // RefreshUnitsAndName fills this again from the selection in unit-list mode. Stored ids that
    // are no longer in the world are not selected, so the next ApplyEntry in that mode drops them
    // from the record.
    mSelectedUnitIds.clear();
    for (const uint32_t id : o.mUnits)
        if (RTSUnit* unit = gWorld.GetUnit(id)) editor->AddSelectedUnit(unit);
}

// Fills the controls from the record without writing to it until the closing call, which may renew
// a generated name. That call reads the radios, the choices and the selection, so it has to stay
// at the end.
void ZVSETSObject::ShowEntry()
{
    ZVSETSBaseObject::ShowEntry();
    // The object lists are refilled for each entry shown and not just on activation, since objects
    // can be deleted or renamed while the tab is open. The fill has to precede the choice of a
    // line further down.
    mSourceObjectCombo->Fill();
    mRelationObjectCombo->Fill();
    ZVSMObject* o = GetRecord();
    if (o == nullptr) {
        RefreshUnitsAndName();
        return;
    }
    // A nonzero mResolved means the object is a fixed list of units; 0 means criteria.
    mShownUnitList = o->mResolved != 0;
    {
        ZVSETSMute a(mUnitListRadio, {1001});
        ZVSETSMute b(mCriteriaRadio, {1001});
        (mShownUnitList ? mCriteriaRadio : mUnitListRadio)->UnCheck();
        (mShownUnitList ? mUnitListRadio : mCriteriaRadio)->Check();
    }
    // Puts the stored units into the editor's selection, from which RefreshUnitsAndName below
    // makes the visible list and the ids.
    ShowStoredUnits(*o);
    mShown.ShowText(mMinCountEdit, o->mMinimumCount);
    mShown.ShowText(mMaxCountEdit, o->mMaximumCount);
    mShown.ShowCheck(mReevaluateCheck, o->mDynamic);
    mShown.ShowPlayer(mPlayerCombo, o->mOwners);
    uint32_t line = 0;
    mShownClassLine = ClassLineOf(o->mClassGroup, mUnitSetIndices, line);
    // A value without a line is shown as the line count, one past the last line: in a list of 140
    // lines that is 140, while real lines end at 139.
    mShown.ShowChoice(mClassCombo, mShownClassLine ? line : static_cast<uint32_t>(mClassCombo->GetListBox()->GetNumLines()));
    // A stored class the list does not offer shows no line and is kept.
    const auto type = std::find(mUnitTypeIds.begin(), mUnitTypeIds.end(), o->mUnitClass);
    mShown.ShowChoice(mUnitTypeCombo, static_cast<uint32_t>(type - mUnitTypeIds.begin()));
    mShown.ShowCheck(mNotUnitTypeCheck, o->mExcludeClass);
    mShown.ShowCheck(mNotPlayerCheck, o->mExcludeOwners);
    mShown.ShowCheck(mNotClassCheck, o->mExcludeGroup);
    mShown.ShowCheck(mNotSourceObjectCheck, o->mExcludeSource);
    mShown.ShowChoice(mSourceObjectCombo, o->mSourceObject);
    // The filter rows: a stored reference past its list shows no line and
    // is kept.
    for (FilterRow& row : mRows) ShowFilterRow(row, o->*row.mMode);
    mShown.ShowChoice(mAreaCombo, o->mArea);
    mShown.ShowChoice(mRelationCombo, o->mNearnessMode);
    mShown.ShowChoice(mRelationObjectCombo, o->mRelatedObject);
    mShown.ShowChoice(mAttributeCombo, o->mAttribute);
    mShown.ShowText(mAttributeMinEdit, UWideString(std::to_string(o->mAttributeMinimum).c_str()));
    mShown.ShowText(mAttributeMaxEdit, UWideString(std::to_string(o->mAttributeMaximum).c_str()));
    mShown.ShowCheck(mPercentCheck, o->mAttributeAsPercent);
    mShown.ShowPlayer(mVisibleToPlayerCombo, o->mVisibilityPlayers);
    // A code that is not on offer gives the table's size as its line, again one past the end, so
    // nothing is chosen for it.
    const auto state = std::find(mStateCodes.begin(), mStateCodes.end(), o->mStateCode);
    mShown.ShowChoice(mStateCombo, static_cast<uint32_t>(state - mStateCodes.begin()));
    mShown.ShowPlayer(mSelectingPlayerCombo, o->mSelectionPlayers);
    ShowModeControls();
    RefreshUnitsAndName();
}

// Takes over what the user changed and leaves stored values that the lists could not show as they
// were. The base class goes first, and the name is then passed on from the record.
void ZVSETSObject::ApplyEntry()
{
    ZVSETSBaseObject::ApplyEntry();
    ZVSMObject* o = GetRecord();
    if (o == nullptr) return;
    ZVScenarioManager* m = ZVSETSManager();
    // The object's condition takes the name too.
    if (m != nullptr) o->SetName(*m, o->mName);
    // Has to be worked out before mShownUnitList is updated two lines below. Shown as a list and
    // now in criteria mode, it is true once and the units are emptied; at the next apply it is
    // false and the stored units are not touched.
    const bool modeChanged = IsUnitListMode() != mShownUnitList;
    if (modeChanged) o->mResolved = IsUnitListMode() ? 1 : 0;
    mShownUnitList = IsUnitListMode();
    // The units picked, in the list's order; a switch to criteria mode
    // lets them go (shown in criteria mode, the stored ones are kept).
    if (IsUnitListMode())
        o->SetUnits(mSelectedUnitIds);
    else if (modeChanged)
        o->SetUnits({});
    // The count range: the maximum follows a larger minimum.
    const UWideString minimum = ZVSETSEditLine(mMinCountEdit);
    const UWideString maximum = CorrectedMaximum(minimum, ZVSETSEditLine(mMaxCountEdit));
    // The box is corrected before it is read, so the record gets the corrected text: 10 and 5 put
    // "10" in both the box and mMaximumCount.
    if (!(maximum == ZVSETSEditLine(mMaxCountEdit))) mMaxCountEdit->SetText(maximum);
    mShown.ReadText(mMinCountEdit, o->mMinimumCount);
    mShown.ReadText(mMaxCountEdit, o->mMaximumCount);
    mShown.ReadCheck(mReevaluateCheck, o->mDynamic);
    mShown.ReadPlayer(mPlayerCombo, o->mOwners);
    // This value stands for no line. If it is still there after ReadChoice, the user chose nothing
    // new and the stored class is kept.
    uint32_t line = 0xFFFFFFFFu;
    mShown.ReadChoice(mClassCombo, line);
    if (line != 0xFFFFFFFFu) o->mClassGroup = ClassValueOf(line, mUnitSetIndices);
    line = 0xFFFFFFFFu;
    mShown.ReadChoice(mUnitTypeCombo, line);
    // One test covers two cases: the no-line value is larger than any table size, so an untouched
    // choice fails it just like a line outside the table.
    if (line < mUnitTypeIds.size()) o->mUnitClass = mUnitTypeIds[line];
    mShown.ReadCheck(mNotUnitTypeCheck, o->mExcludeClass);
    mShown.ReadCheck(mNotPlayerCheck, o->mExcludeOwners);
    mShown.ReadCheck(mNotClassCheck, o->mExcludeGroup);
    mShown.ReadCheck(mNotSourceObjectCheck, o->mExcludeSource);
    // A source object that would come back round to this one is refused.
    line = 0xFFFFFFFFu;
    mShown.ReadChoice(mSourceObjectCombo, line);
    // Goes through the record's own method with the manager, since checking for a loop needs the
    // other objects as well.
    if (line != 0xFFFFFFFFu && m != nullptr) o->SetSourceObject(*m, line);
    ApplyFilters(*o);
}

// Each row is read in the same order, first the mode and then its choices, so a choice made on a
// row that is off is still stored.
void ZVSETSObject::ApplyFilters(ZVSMObject& o)
{
    ZVScenarioManager* m = ZVSETSManager();
    // Only receives the line that GetLine delivers; what counts is whether there was one.
    uint32_t chosen = 0;
    // Area and relation: a row switched on with no line chosen stays off;
    // the stored reference is kept.
    const bool areaChanged = ReadFilterMode(mRows[kAreaRow], o);
    // Read before the row may be switched off below. The test there requires areaChanged, so a row
    // stored as on whose area is missing from the list is not turned off by merely applying the
    // entry.
    mShown.ReadChoice(mAreaCombo, o.mArea);
    if (areaChanged && o.mAreaTest != ZVSMObject::kNoTest && !mAreaCombo->GetLine(chosen))
        SwitchRowOff(mRows[kAreaRow], o);
    const bool relationChanged = ReadFilterMode(mRows[kRelationRow], o);
    mShown.ReadChoice(mRelationCombo, o.mNearnessMode);
    uint32_t related = 0xFFFFFFFFu;
    mShown.ReadChoice(mRelationObjectCombo, related);
    // A related object that would come back round to this one is refused.
    if (related != 0xFFFFFFFFu && m != nullptr) o.SetRelatedObject(*m, related);
    // Looks at whether a line is chosen and not at whether SetRelatedObject accepted it, so a
    // refused object leaves the row on with the earlier reference.
    if (relationChanged && o.mNearnessTest != ZVSMObject::kNoTest && !mRelationObjectCombo->GetLine(chosen))
        SwitchRowOff(mRows[kRelationRow], o);
    // Attribute: reversed bounds are put in order.
    ReadFilterMode(mRows[kAttributeRow], o);
    mShown.ReadChoice(mAttributeCombo, o.mAttribute);
    if (BoundOf(mAttributeMaxEdit) < BoundOf(mAttributeMinEdit))
        mAttributeMaxEdit->SetText(UWideString(std::to_string(BoundOf(mAttributeMinEdit)).c_str()));
    // An untouched bound is not written back. Before this the maximum has been raised to the
    // minimum and not swapped with it: 50 and 20 become 50 and 50. An empty maximum reads as 0, so
    // with a minimum of 5 it becomes 5.
    if (mShown.RealChanged(mAttributeMinEdit)) {
        o.mAttributeMinimum = BoundOf(mAttributeMinEdit);
        // Makes the present text the new reference, so a second apply without an edit writes
        // nothing.
        mShown.MarkRealShown(mAttributeMinEdit);
    }
    if (mShown.RealChanged(mAttributeMaxEdit)) {
        o.mAttributeMaximum = BoundOf(mAttributeMaxEdit);
        mShown.MarkRealShown(mAttributeMaxEdit);
    }
    mShown.ReadCheck(mPercentCheck, o.mAttributeAsPercent);
    ReadFilterMode(mRows[kVisibilityRow], o);
    mShown.ReadPlayer(mVisibleToPlayerCombo, o.mVisibilityPlayers);
    ReadFilterMode(mRows[kStateRow], o);
    uint32_t state = 0xFFFFFFFFu;
    mShown.ReadChoice(mStateCombo, state);
    // The no-line value fails this test too, so a stored code that is not on offer stays in the
    // record.
    if (state < mStateCodes.size()) o.mStateCode = mStateCodes[state];
    ReadFilterMode(mRows[kSelectionRow], o);
    mShown.ReadPlayer(mSelectingPlayerCombo, o.mSelectionPlayers);
}

// Brings the unit list in line with the editor's selection, then renews the object's name if it is
// a generated one. It reads the controls and not the record, so the name follows choices that have
// not been applied yet.
void ZVSETSObject::RefreshUnitsAndName()
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    if (editor == nullptr) return;
    const std::vector<RTSUnit*>& selected = editor->GetSelectedUnits();
    if (IsUnitListMode()) {
        mSelectedUnitIds.clear();
        std::vector<UWideString> lines;
        for (const RTSUnit* unit : selected) {
            const auto* zv = dynamic_cast<const ZVUnit*>(unit);
            UWideString name;
            if (zv != nullptr && zv->GetClass() != nullptr) zv->GetClass()->GetFullName(name);
            // A unit without a name gets a blank line instead of none, so that line n stays unit n
            // for the handler that moves the view.
            lines.push_back(name.GetLength() != 0 ? name : UWideString(" "));
            mSelectedUnitIds.push_back(unit->GetID());
        }
        mUnitList->DeleteAllEntries();
        mUnitList->AppendStringArray(lines);
    }
    ZVSMObject* o = GetRecord();
    ZVScenarioManager* m = ZVSETSManager();
    // A leading '<' marks a generated name. An empty name or one the user typed is left alone.
    if (o == nullptr || m == nullptr || o->mName.GetLength() == 0 || TextOf(o->mName)[0] != '<') return;
    std::string t;
    unsigned long line = 0;
    if (IsUnitListMode()) {
        if (selected.empty()) {
            t = TextOf(ZVSETSText(13001));
        } else {
            const auto* zv = dynamic_cast<const ZVUnit*>(selected.front());
            UWideString name;
            if (zv != nullptr && zv->GetClass() != nullptr) zv->GetClass()->GetFullName(name);
            // The last three digits of the first unit's id are added without leading zeros:
            // "Archer" with id 12345 gives "<Archer345>" and with id 12005 "<Archer5>". Further
            // units add only a plus, as in "<Archer345+>".
            t = std::string(TextOf(name)) + std::to_string(selected.front()->GetID() % 1000);
            if (selected.size() > 1) t += "+";
        }
    } else {
        UWideString text;
        if (mSourceObjectCombo->GetCurrentSelection(line) == 0 && line > 0) {
            mSourceObjectCombo->GetListBox()->GetData(text, line);
            t = std::string("#:") + TextOf(text);
        } else if (mUnitTypeCombo->GetCurrentSelection(line) == 0 && line > 0) {
            mUnitTypeCombo->GetListBox()->GetData(text, line);
            t = TextOf(text);
        } else if (mClassCombo->GetCurrentSelection(line) == 0 && line > 0) {
            mClassCombo->GetListBox()->GetData(text, line);
            t = TextOf(text);
        } else {
            // With no player line chosen the text stays empty and the name starts with the blank.
            if (mPlayerCombo->GetCurrentSelection(line) == 0) mPlayerCombo->GetListBox()->GetData(text, line);
            t = std::string(TextOf(text)) + " " + TextOf(ZVSETSText(20531));
        }
        if (mReevaluateCheck->GetIsChecked()) t += "*";
    }
    const UWideString name(("<" + t + ">").c_str());
    // An unchanged name ends here, so the record and the name box are not rewritten at each
    // refresh.
    if (name == o->mName) return;
    o->SetName(*m, name);
    if (UIEditBox* box = mScreen->GetNameEditBox()) box->SetText(name);
}

// Follows one press from call to call through mGesture: kNone to kPressed and back on release, or
// to kDone after a double click. It answers 1 when it has used the mouse and 0 when the map may
// have it.
long ZVSETSObject::UpdateMouse(const GE2DPoint& point)
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    const bool left = UIManager::sLMouseButton->GetValue() != 0, right = UIManager::sRMouseButton->GetValue() != 0;
    const bool down = left || right;
    // Also drops a press that was under way when the mode changed, so its release picks nothing.
    if (editor == nullptr || !IsUnitListMode()) {
        EndPress();
        return 0;
    }
    const GERectangle& view = editor->GetViewRectangle();
    const auto add = [&](RTSUnit* unit) {
        const auto& held = editor->GetSelectedUnits();
        // A unit already held is not added twice, as it would then appear twice in the list and in
        // the stored ids. Null is let through here so that callers can pass a lookup's result
        // directly.
        if (unit != nullptr && std::find(held.begin(), held.end(), unit) == held.end()) editor->AddSelectedUnit(unit);
    };
    if (mGesture == Gesture::kDone) {
        // The double click's button is still held: its release picks nothing.
        if (!down) mGesture = Gesture::kNone;
        return 0;
    }
    if (mGesture == Gesture::kNone) {
        // A press over the map starts a pick.
        if (!down || !view.Contains(point)) return 0;
        if (left && UIManager::sLMouseButton->JustDoublePressed()) {
            // A double click on a unit adds every unit of its class in view.
            mGesture = Gesture::kDone;
            RTSUnit* unit = ZVSEFindUnit(ZVSEUnit::PickUnit(point));
            const auto* picked = dynamic_cast<const ZVUnit*>(unit);
            if (picked == nullptr || picked->GetClass() == nullptr) return 1;
            add(unit);
            const int32_t classId = picked->GetClass()->mId;
            // The picked unit normally turns up here again, and add skips it. Classes are compared
            // by id.
            for (const uint32_t id : ZVSEUnit::UnitsInRectangle(view)) {
                RTSUnit* other = gWorld.GetUnit(id);
                const auto* zv = dynamic_cast<const ZVUnit*>(other);
                if (zv != nullptr && zv->GetClass() != nullptr && zv->GetClass()->mId == classId) add(other);
            }
            RefreshUnitsAndName();
            return 1;
        }
        mGesture = Gesture::kPressed;
        // With both buttons down the press counts as a left one, which adds to the selection and
        // never clears it.
        mPressedRight = right && !left;
        // Start and corner begin at the same point, so the distance is 0 and the outline is an
        // empty rectangle until the pointer moves.
        mBand.mStart = mBand.mCorner = ZVUIRoundPoint(point);
        mBand.mActive = mBand.mVisible = false;
        mBand.mDrawn = GERectangle(mBand.mStart, mBand.mStart);
        return 1;
    }
    // Held: the band's corner follows the pointer inside the map, and the
    // outline shows once the press has moved far enough.
    UIManager* manager = editor->GetManager();
    // Kept before the corner moves, so that the old outline and the new one are both redrawn;
    // without it the old lines would stay on the screen.
    const GERectangle before = mBand.mDrawn;
    const bool moved = mBand.MoveCorner(point, view);
    const float dx = mBand.mCorner.GetX() - mBand.mStart.GetX(), dy = mBand.mCorner.GetY() - mBand.mStart.GetY();
    // 3 pixels across and 3 down give about 4.24 and start a band, while 2 and 3 give about 3.6
    // and remain a click. Once started it remains a band, even if the pointer returns to where it
    // began.
    if (!mBand.mActive && std::sqrt(dx * dx + dy * dy) >= kBandThreshold) mBand.mActive = true;
    if (mBand.mActive && moved) {
        mBand.mDrawn = mBand.Spanned();
        mBand.mVisible = true;
        if (manager != nullptr)
            for (const GERectangle& r : {before, mBand.mDrawn}) manager->AddDirtyRectangle(r, editor);
    }
    if (down) return 1;
    // Released: a band adds the units inside it (a right-button band picks
    // exactly those), a click the unit under the pointer; a right click on
    // open ground lets every unit go.
    if (mBand.mActive) {
        // Cleared before the units are added, which is what makes a right-button band replace the
        // selection where a left one extends it.
        if (mPressedRight) editor->ZVClearSelectedUnits();
        for (const uint32_t id : ZVSEUnit::UnitsInRectangle(mBand.Spanned())) add(gWorld.GetUnit(id));
    } else if (view.Contains(point)) {
        RTSUnit* unit = ZVSEFindUnit(ZVSEUnit::PickUnit(point));
        if (unit != nullptr)
            add(unit);
        else if (mPressedRight)
            editor->ZVClearSelectedUnits();
    }
    // Must come after the release has been dealt with, because it resets mPressedRight and the
    // band's state. A release outside the map without a band gets here with nothing picked.
    EndPress();
    RefreshUnitsAndName();
    return 1;
}

// Returns to the idle state from any point of a press. Calling it with no press under way changes
// nothing, and UpdateMouse does so at each call in criteria mode.
void ZVSETSObject::EndPress()
{
    auto* editor = dynamic_cast<ZVUIFScenarioEditor*>(mScreen->GetForm());
    // Tested before the flags are cleared: only an outline that was on the screen needs its area
    // redrawn.
    if (mBand.mVisible && editor != nullptr)
        if (UIManager* manager = editor->GetManager()) manager->AddDirtyRectangle(mBand.mDrawn, editor);
    mGesture = Gesture::kNone;
    mPressedRight = false;
    mBand.mActive = mBand.mVisible = false;
}

void ZVSETSObject::DrawBand(UIForm& form)
{
    // A press that has not yet become a band draws nothing. The outline comes from mDrawn, the
    // same rectangle that was marked for redrawing, so the lines stay within the area that gets
    // repainted.
    if (mGesture != Gesture::kPressed || !mBand.mActive || !mBand.mVisible) return;
    const size_t count = mBand.BuildLines(mBand.mDrawn);
    for (size_t i = 0; i < count; ++i) form.Draw(mBand.GetLine(i), false);
}

// Changes visibility only. The radios and boxes keep their states, from which ShowControls later
// works out what to bring back.
void ZVSETSObject::HideControls()
{
    HideAll({mUnitListRadio, mCriteriaRadio, mMinCountLabel, mMinCountEdit, mMaxCountLabel, mMaxCountEdit,
             mReevaluateCheck, mPlayerLabel, mNotPlayerCheck, mPlayerCombo, mClassLabel, mNotClassCheck, mClassCombo,
             mUnitTypeLabel, mNotUnitTypeCheck, mUnitTypeCombo, mSourceObjectLabel, mNotSourceObjectCheck,
             mSourceObjectCombo, mUnitListLabel, mUnitList, mRelationCombo});
    for (const FilterRow& row : mRows) {
        Show(row.mCheck, false);
        for (UIControl* c : row.mControls) Show(c, false);
    }
}

void ZVSETSObject::ShowControls()
{
    Show(mUnitListRadio, true);
    Show(mCriteriaRadio, true);
    Show(mRelationCombo, true);
    for (FilterRow& row : mRows) {
        // The box must be visible before FilterCheckChanged runs, because that keeps the choices
        // hidden under a hidden box.
        Show(row.mCheck, true);
        FilterCheckChanged(row.mCheck);
    }
    // Shows either the criteria column or the unit list, according to the radio that is set.
    ShowModeControls();
}
