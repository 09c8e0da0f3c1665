#pragma once
// The object tab: an object's definition. In unit-list mode the object
// keeps the units it holds; in criteria mode the scenario gathers them at
// run time from an owner, a class criterion (a fixed class line or a unit
// set) and a minimum and maximum count, gathered again at every
// evaluation while "re-evaluate" is checked.
//
// The units are picked on the map, and the filters are set, by parts of
// the editor that are not on this tab yet: the record keeps what it holds
// of them.

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/editor/ZVSETSShownValues.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UICheckBox;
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

    // The unit sets the editor offers (index and name; unset: none) and the
    // scenario's player count (unset: the world's).
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sUnitSetChoices)() = nullptr;
    static inline uint32_t (*sPlayerCount)() = nullptr;

private:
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
    std::vector<uint32_t> mUnitSetIndices;
    ZVSETSShownValues mShown;
    bool mShownUnitList = true;
    UWideString mShownMinimum, mShownMaximum;
    bool mShownClassLine = false;
};
