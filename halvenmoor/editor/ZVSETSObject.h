#pragma once
// The object tab: an object's definition. In unit-list mode the object
// keeps the units it holds; in criteria mode the scenario gathers them at
// run time from an owner, a class criterion (a fixed class line or a unit
// set) and a minimum and maximum count, gathered again at every
// evaluation while "re-evaluate" is checked.
//
// The area filter row narrows the units to those inside (check state 1) or
// outside (state 2) one of the scenario's areas; state 0 leaves it off.
// The object's own condition (which the manager keeps for every object and
// the trigger tab lists) is true while the object holds at least its
// minimum count of units, so the object's owner, area and counts are that
// condition's terms.
//
// The units are picked on the map, and the other filters are set, by parts
// of the editor that are not on this tab yet: the record keeps what it
// holds of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/editor/ZVSETSShownValues.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UICheckBox;
class UITriStateCheckBox;
class UIEditBox;
class UITextLabel;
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

    // A filter row's check box changed: the row's choices show while it is
    // not 0.
    void FilterCheckChanged(const UIControl* check);

    // The unit sets the editor offers (index and name; unset: none) and the
    // scenario's player count (unset: the world's).
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sUnitSetChoices)() = nullptr;
    static inline uint32_t (*sPlayerCount)() = nullptr;

private:
    void ApplyAreaFilter(ZVSMObject& o);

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
    UITriStateCheckBox* mAreaFilterCheck = nullptr;
    ZVSETSEScenarioComboBox* mAreaCombo = nullptr;
    std::vector<uint32_t> mUnitSetIndices;
    ZVSETSShownValues mShown;
    bool mShownUnitList = true;
    UWideString mShownMinimum, mShownMaximum;
    bool mShownClassLine = false;
    // The area test the check box showed (a crafted value above 2 is kept
    // until the box is clicked).
    uint32_t mShownAreaTest = 0;
};
