#pragma once
// The object tab: an object's definition. In unit-list mode the object
// keeps the units it holds; in criteria mode the scenario gathers them at
// run time from an owner, a class criterion (a fixed class line or a unit
// set) and a minimum and maximum count, gathered again at every
// evaluation while "re-evaluate" is checked.
//
// Criteria mode also names a unit class (from the world's classes, listed
// once per tab at the first activation) and a source object, and each of
// owner, class criterion, unit class and source object can be negated.
//
// Six filter rows narrow the units in both modes. Each starts with a
// three-state check box: 0 leaves the filter off, 1 keeps the units that
// pass its test, 2 those that fail it; the row's other controls show while
// the box is not 0. The rows: area (inside an area), relation (near,
// within range of or next to another object's units; its relation choice
// stays shown as the row's caption), attribute (an attribute between two
// bounds, absolute or in percent), visibility (seen by a player), state (in
// a unit state) and selection (selected by a player).
//
// The object's own condition (which the manager keeps for every object and
// the trigger tab lists) is true while the object holds at least its
// minimum count of units, so the object's owner, area and counts are that
// condition's terms.
//
// Every control writes its field only when it changed since it was shown,
// so a value it cannot show (a stored line past its list, a mode above 2)
// is kept as the record holds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/editor/ZVSETSShownValues.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"

class UICheckBox;
class UILBString;
class UITriStateCheckBox;
class UIEditBox;
class UITextLabel;
class RTSUnit;
class ZVSMObject;
class ZVSETSUICBPlayer;

class ZVSETSObject : public ZVSETSBaseObject {
public:
    // Lines 0-136 of the class criterion stand for values 0-136; unit-set
    // line 137 + k stands for 137 + the set's index.
    static constexpr uint32_t kFixedClassLines = 137;
    explicit ZVSETSObject(ZVSETriggerScreen& screen);
    ~ZVSETSObject() override;
    static std::unique_ptr<ZVSETSBaseObject> Create(ZVSETriggerScreen& screen, uint32_t kind);

    void Activate() override;
    void ApplyEntry() override;
    void HideControls() override;
    void ShowEntry() override;
    void ShowControls() override;
    void Deactivate() override;

    ZVSMObject* GetRecord() const;
    // The criteria mode's controls shown, or the unit list's.
    void ShowModeControls();
    bool IsUnitListMode() const;
    // A maximum count below the minimum becomes the minimum; a text holding
    // '#' names a value the scenario expands and is kept as typed.
    static UWideString CorrectedMaximum(const UWideString& minimum, const UWideString& maximum);
    // Class criterion line and value, by the unit sets offered.
    static uint32_t ClassValueOf(uint32_t line, const std::vector<uint32_t>& sets);
    static bool ClassLineOf(uint32_t value, const std::vector<uint32_t>& sets, uint32_t& line);

    UIRadioButton* GetUnitListRadio() const { return mUnitListRadio; }
    UIRadioButton* GetCriteriaRadio() const { return mCriteriaRadio; }
    UIEditBox* GetMinCountEdit() const { return mMinCountEdit; }
    UIEditBox* GetMaxCountEdit() const { return mMaxCountEdit; }
    UICheckBox* GetReevaluateCheck() const { return mReevaluateCheck; }
    ZVSETSUICBPlayer* GetPlayerCombo() const { return mPlayerCombo; }
    UIComboBox* GetClassCombo() const { return mClassCombo; }
    UITriStateCheckBox* GetAreaFilterCheck() const { return mAreaFilterCheck; }
    ZVSETSEScenarioComboBox* GetAreaCombo() const { return mAreaCombo; }

    UICheckBox* GetNotPlayerCheck() const { return mNotPlayerCheck; }
    UICheckBox* GetNotClassCheck() const { return mNotClassCheck; }
    UICheckBox* GetNotUnitTypeCheck() const { return mNotUnitTypeCheck; }
    UICheckBox* GetNotSourceObjectCheck() const { return mNotSourceObjectCheck; }
    UIComboBox* GetUnitTypeCombo() const { return mUnitTypeCombo; }
    ZVSETSEScenarioComboBox* GetSourceObjectCombo() const { return mSourceObjectCombo; }
    UILBString* GetUnitList() const { return mUnitList; }
    UITriStateCheckBox* GetRelationFilterCheck() const { return mRows[kRelationRow].mCheck; }
    UIComboBox* GetRelationCombo() const { return mRelationCombo; }
    ZVSETSEScenarioComboBox* GetRelationObjectCombo() const { return mRelationObjectCombo; }
    UITriStateCheckBox* GetAttributeFilterCheck() const { return mRows[kAttributeRow].mCheck; }
    UIComboBox* GetAttributeCombo() const { return mAttributeCombo; }
    UIEditBox* GetAttributeMinEdit() const { return mAttributeMinEdit; }
    UIEditBox* GetAttributeMaxEdit() const { return mAttributeMaxEdit; }
    UICheckBox* GetPercentCheck() const { return mPercentCheck; }
    UITriStateCheckBox* GetVisibilityFilterCheck() const { return mRows[kVisibilityRow].mCheck; }
    ZVSETSUICBPlayer* GetVisibleToPlayerCombo() const { return mVisibleToPlayerCombo; }
    UITriStateCheckBox* GetStateFilterCheck() const { return mRows[kStateRow].mCheck; }
    UIComboBox* GetStateCombo() const { return mStateCombo; }
    UITriStateCheckBox* GetSelectionFilterCheck() const { return mRows[kSelectionRow].mCheck; }
    ZVSETSUICBPlayer* GetSelectingPlayerCombo() const { return mSelectingPlayerCombo; }
    // The unit class of each line of the unit-class list (line 0: any).
    const std::vector<uint32_t>& GetUnitTypeIds() const { return mUnitTypeIds; }
    // The unit states the state row offers, in list order.
    const std::vector<uint32_t>& GetStateCodes() const { return mStateCodes; }

    // A filter row's check box changed: the row's choices show while it is
    // not 0.
    void FilterCheckChanged(const UIControl* check);
    // The unit list shows the editor's unit selection; an object named
    // automatically ('<' first) is named again after what it holds.
    void RefreshUnitsAndName();
    // In unit-list mode a click on the map adds the unit under the pointer
    // to the object's units, a band (a drag) every unit inside it; a right
    // click on open ground lets all go, a right-button band picks exactly
    // the units inside it, and a double click on a unit adds every unit of
    // its class in view, whoever owns them. Criteria mode leaves the map
    // alone.
    long UpdateMouse(const GE2DPoint& point) override;
    // The band's outline over the map while it is dragged.
    void DrawBand(UIForm& form);
    const ZVUIBand& GetBand() const { return mBand; }
    bool GetBanding() const { return mGesture == Gesture::kPressed; }
    void DeleteEntry() override;

    // A unit class the list may offer: its id, full name and the name of
    // its civilisation (empty for none).
    struct UnitTypeCandidate {
        uint32_t mId = 0;
        UWideString mName;
        UWideString mCivilisation;
    };
    // The list's lines after line 0 ("any"): by name, byte-wise, a class
    // of a civilisation followed by that civilisation in brackets.
    static std::vector<std::pair<uint32_t, UWideString>> UnitTypeLines(std::vector<UnitTypeCandidate> candidates);
    // The unit states offered: those of the fixed list with a name.
    static std::vector<uint32_t> OfferedStateCodes();

    // The unit sets the editor offers (index and name; unset: none), the
    // scenario's player count (unset: the world's) and the unit classes
    // offered (unset: the world's).
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sUnitSetChoices)() = nullptr;
    static inline uint32_t (*sPlayerCount)() = nullptr;
    static inline std::vector<UnitTypeCandidate> (*sUnitTypeCandidates)() = nullptr;
    // Where a unit chosen in the unit list takes the view (unset: the
    // world's camera looks at it).
    static inline void (*sCentreView)(const RTSUnit& unit) = nullptr;

private:
    enum Row : size_t { kAreaRow, kRelationRow, kAttributeRow, kVisibilityRow, kStateRow, kSelectionRow, kRowCount };
    // A filter row: its check box, the record's mode field, the controls
    // the box shows, and the mode the box showed (a crafted mode above 2
    // is kept until the box is clicked).
    struct FilterRow {
        UITriStateCheckBox* mCheck = nullptr;
        uint32_t ZVSMObject::*mMode = nullptr;
        std::vector<UIControl*> mControls;
        uint32_t mShownMode = 0;
    };
    void ShowFilterRow(FilterRow& row, uint32_t mode);
    // Writes the row's mode when its box changed; true when it did.
    bool ReadFilterMode(FilterRow& row, ZVSMObject& o);
    // A row switched on with no choice made stays off.
    void SwitchRowOff(FilterRow& row, ZVSMObject& o);
    void ApplyFilters(ZVSMObject& o);
    void BuildUnitTypeList();
    void ShowStoredUnits(const ZVSMObject& o);
    // Ends a press over the map: its band, if one showed, is taken off.
    void EndPress();

    UIRadioButton* mUnitListRadio = nullptr;
    UIRadioButton* mCriteriaRadio = nullptr;
    UITextLabel* mMinCountLabel = nullptr;
    UIEditBox* mMinCountEdit = nullptr;
    UITextLabel* mMaxCountLabel = nullptr;
    UIEditBox* mMaxCountEdit = nullptr;
    UICheckBox* mReevaluateCheck = nullptr;
    UITextLabel* mPlayerLabel = nullptr;
    ZVSETSUICBPlayer* mPlayerCombo = nullptr;
    UITextLabel* mClassLabel = nullptr;
    UIComboBox* mClassCombo = nullptr;
    UICheckBox* mNotPlayerCheck = nullptr;
    UICheckBox* mNotClassCheck = nullptr;
    UITextLabel* mUnitTypeLabel = nullptr;
    UICheckBox* mNotUnitTypeCheck = nullptr;
    UIComboBox* mUnitTypeCombo = nullptr;
    UITextLabel* mSourceObjectLabel = nullptr;
    UICheckBox* mNotSourceObjectCheck = nullptr;
    ZVSETSEScenarioComboBox* mSourceObjectCombo = nullptr;
    UITextLabel* mUnitListLabel = nullptr;
    UILBString* mUnitList = nullptr;
    UITriStateCheckBox* mAreaFilterCheck = nullptr;
    ZVSETSEScenarioComboBox* mAreaCombo = nullptr;
    UIComboBox* mRelationCombo = nullptr;
    ZVSETSEScenarioComboBox* mRelationObjectCombo = nullptr;
    UIComboBox* mAttributeCombo = nullptr;
    UITextLabel* mAttributeMinLabel = nullptr;
    UIEditBox* mAttributeMinEdit = nullptr;
    UITextLabel* mAttributeMaxLabel = nullptr;
    UIEditBox* mAttributeMaxEdit = nullptr;
    UITextLabel* mPercentLabel = nullptr;
    UICheckBox* mPercentCheck = nullptr;
    ZVSETSUICBPlayer* mVisibleToPlayerCombo = nullptr;
    UIComboBox* mStateCombo = nullptr;
    ZVSETSUICBPlayer* mSelectingPlayerCombo = nullptr;
    FilterRow mRows[kRowCount];
    std::vector<uint32_t> mUnitSetIndices;
    std::vector<uint32_t> mUnitTypeIds;
    std::vector<uint32_t> mStateCodes;
    // The ids of the units the list shows, line by line.
    std::vector<uint32_t> mSelectedUnitIds;
    bool mUnitTypeListPending = true;
    // A press over the map: none, a button held since a press over the
    // map (the band starts where it was pressed), or a double click done
    // whose button is still held.
    enum class Gesture { kNone, kPressed, kDone };
    Gesture mGesture = Gesture::kNone;
    bool mPressedRight = false;
    ZVUIBand mBand;
    ZVSETSShownValues mShown;
    bool mShownUnitList = true;
    UWideString mShownMinimum, mShownMaximum;
    bool mShownClassLine = false;
};
