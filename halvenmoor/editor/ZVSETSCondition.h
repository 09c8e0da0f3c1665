#pragma once
// The condition tab: a kind selector and one editor per condition kind. The
// editors own no controls; they borrow members of the tab's pool, place and
// caption them when their kind is chosen, copy a record into them and back,
// and hide them again.
//
// A record whose kind has no editor here (the always-true kind, an object's
// condition, a built-in kind or a number a file made up) is shown read-only:
// the kind selector, the name box and Duplicate and Delete hide, and nothing
// is written back. An editor writes a field only when its control shows a
// value the user picked or the record held; a value no control can show is
// kept.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/editor/ZVSETSShownValues.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UIEditBox;
class UISlider;
class UITextLabel;
class ZVSMCondition;
class ZVSETSUICBPlayer;

// A combo whose change renews the condition tab's default name.
class ZVSETSCComboBox : public UIComboBox {
public:
    using UIComboBox::UIComboBox;
    void ChangeSelection() override;
};

struct ZVSETSConditionControls : ZVSETSShownValues {
    ZVSETSConditionControls(ZVSETriggerScreen& screen, uint32_t group);

    std::array<UITextLabel*, 5> mLabels{};
    std::array<ZVSETSCComboBox*, 3> mCombos{};
    std::array<ZVSETSEScenarioComboBox*, 4> mScenarioCombos{};
    std::array<UIEditBox*, 2> mNumberBoxes{};
    UIEditBox* mTextBox = nullptr;
    std::array<UICheckBox*, 3> mCheckBoxes{};
    std::array<UIRadioButton*, 2> mRadioButtons{};
    std::array<ZVSETSUICBPlayer*, 2> mPlayerCombos{};
    UISlider* mSlider = nullptr;

};

class ZVSETSConditionType {
public:
    virtual ~ZVSETSConditionType() = default;
    virtual void ApplyCondition(ZVSMCondition& record, ZVSETSConditionControls& pool) = 0;
    virtual void HideControls(ZVSETSConditionControls& pool) = 0;
    virtual void ShowCondition(const ZVSMCondition& record, ZVSETSConditionControls& pool) = 0;
    virtual void ShowControls(ZVSETSConditionControls& pool) = 0;
};

class ZVSETSCondition : public ZVSETSBaseObject {
public:
    static constexpr uint32_t kKindSlots = 10;
    explicit ZVSETSCondition(ZVSETriggerScreen& screen);
    ~ZVSETSCondition() override;
    static std::unique_ptr<ZVSETSBaseObject> Create(ZVSETriggerScreen& screen, uint32_t kind);

    void Activate() override;
    void ApplyEntry() override;
    void HideControls() override;
    void ShowEntry() override;
    void ShowControls() override;
    void UpdateDefaultName() override;
    // The kind combo changed.
    void ChangeConditionType();

    ZVSMCondition* GetRecord() const;
    // The editor of a kind; null for a kind without one.
    ZVSETSConditionType* GetEditor(uint32_t kind) const;
    bool IsReadOnly() const { return mReadOnly; }
    uint32_t GetCurrentKind() const { return mCurrentKind; }
    ZVSETSConditionControls& GetControls() { return *mControls; }
    UIComboBox* GetKindCombo() const { return mKindCombo; }
    // The statistic entries of the player-value kind.
    static std::vector<UWideString> StatisticNames();
    // The research choices of the research kind (id and name); the program
    // installs its tech tree's list, none: an empty list.
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sResearchChoices)() = nullptr;
    // The scenario's player count, player 0 included (unset: the world's).
    static inline uint32_t (*sPlayerCount)() = nullptr;

private:
    void SwitchEditor(uint32_t kind);
    void SetReadOnly(bool readOnly);

    uint32_t mCurrentKind = 1;
    std::array<std::unique_ptr<ZVSETSConditionType>, kKindSlots> mKindEditors;
    std::unique_ptr<ZVSETSConditionControls> mControls;
    UITextLabel* mKindLabel = nullptr;
    UIComboBox* mKindCombo = nullptr;
    bool mReadOnly = false;
    bool mShowing = false;
};
