#pragma once
// The trigger tab: a trigger's condition references (each with NOT and an
// AND/OR operator), its effect references (each with a delay and an
// operator) and its settings (active, wait before firing, loop, run in
// cinematics, check interval).
//
// The record is the truth: a list line is rebuilt from it whenever it is
// shown, and the controls are written back when the selection leaves a line
// or the tab commits. Showing writes nothing; a value the controls cannot
// show (a reference past its list, a crafted flag) is kept as it is unless
// the user changes that control.

#include <cstdint>
#include <memory>

#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UIButton;
class UICheckBox;
class UIEditBox;
class UITextLabel;
class ZVSMTrigger;
class ZVUILBCondition;
class ZVUILBEffect;
class ZVSETSTriggerUIComboBox;

// Control ids of the tab.
enum : unsigned long {
    kzvTTConditionsLabel = 2500,
    kzvTTEffectsLabel = 2501,
    kzvTTEffectList = 2502,
    kzvTTConditionList = 2503,
    kzvTTInsertCondition = 2504,
    kzvTTInsertEffect = 2505,
    kzvTTDeleteCondition = 2506,
    kzvTTDeleteEffect = 2507,
    kzvTTNotCheckBox = 2508,
    kzvTTWaitLabel = 2509,
    kzvTTConditionCombo = 2510,
    kzvTTConditionOperator = 2512,
    kzvTTDelayEdit = 2514,
    kzvTTEffectCombo = 2516,
    kzvTTEffectOperator = 2518,
    kzvTTEffectUp = 2519,
    kzvTTEffectDown = 2520,
    kzvTTConditionUp = 2521,
    kzvTTConditionDown = 2522,
    kzvTTActiveCheckBox = 2528,
    kzvTTWaitCheckBox = 2529,
    kzvTTWaitEdit = 2530,
    kzvTTLoopCheckBox = 2531,
    kzvTTCinematicCheckBox = 2536,
    kzvTTIntervalEdit = 2537,
    kzvTTIntervalLabel = 2538,
};

class ZVSETSTrigger : public ZVSETSBaseObject {
public:
    ZVSETSTrigger(ZVSETriggerScreen& screen);
    ~ZVSETSTrigger() override;
    static std::unique_ptr<ZVSETSBaseObject> Create(ZVSETriggerScreen& screen, uint32_t kind);

    void Deactivate() override;
    void Activate() override;
    void ApplyEntry() override;
    void HideControls() override;
    void ShowEntry() override;
    void ShowControls() override;

    // The trigger at the selection (null without one).
    ZVSMTrigger* GetTrigger() const;

    // Controls -> record -> line, and record -> line -> controls.
    void StoreConditionLine(uint32_t i);
    void StoreEffectLine(uint32_t i);
    void ShowConditionLine(uint32_t i);
    void ShowEffectLine(uint32_t i);

    // What the tab's events do.
    void ChangeConditionName();
    void ChangeEffectName();
    void ChangeNot();
    void ChangeDelay();
    void ChangeConditionOperator();
    void ChangeEffectOperator();
    void ChangeConditionLine();
    void ChangeEffectLine();
    void InsertCondition();
    void InsertEffect();
    void DeleteCondition();
    void DeleteEffect();
    void MoveConditionUp();
    void MoveConditionDown();
    void MoveEffectUp();
    void MoveEffectDown();
    void ShowWaitControls();

    // Operator combo line 0 stands for AND, any other for OR.
    static uint32_t OperatorFromComboLine(unsigned long line) { return line == 0 ? 1 : 2; }
    // A delay typed in seconds as the record keeps it: |x| x 100, halves
    // up; as the line shows it while typing: truncated.
    static uint32_t DelayFromSeconds(double seconds);
    static uint32_t TypedDelayFromSeconds(double seconds);
    static uint32_t IntervalFromTyped(double milliseconds);

    ZVUILBCondition* GetConditionList() const { return mConditionList; }
    ZVUILBEffect* GetEffectList() const { return mEffectList; }
    ZVSETSTriggerUIComboBox* GetConditionCombo() const { return mConditionComboBox; }
    ZVSETSTriggerUIComboBox* GetEffectCombo() const { return mEffectComboBox; }
    UIComboBox* GetConditionOperatorCombo() const { return mConditionOperatorComboBox; }
    UIComboBox* GetEffectOperatorCombo() const { return mEffectOperatorComboBox; }
    UICheckBox* GetNotCheckBox() const { return mNotCheckBox; }
    UIEditBox* GetDelayEdit() const { return mDelayEdit; }
    UICheckBox* GetActiveCheckBox() const { return mActiveCheckBox; }
    UICheckBox* GetWaitCheckBox() const { return mWaitCheckBox; }
    UICheckBox* GetLoopCheckBox() const { return mLoopCheckBox; }
    UICheckBox* GetCinematicCheckBox() const { return mCinematicCheckBox; }
    UIEditBox* GetWaitEdit() const { return mWaitEdit; }
    UIEditBox* GetIntervalEdit() const { return mIntervalEdit; }

private:
    void ShowOperator(UIComboBox* combo, uint32_t op);
    // The combo's entry text for a reference ("----" past the list).
    static UWideString EntryText(const UIComboBox* combo, uint32_t entry);
    void MoveCondition(int step);
    void MoveEffect(int step);

    ZVUILBCondition* mConditionList = nullptr;
    UITextLabel* mConditionsLabel = nullptr;
    UICheckBox* mNotCheckBox = nullptr;
    ZVSETSTriggerUIComboBox* mConditionComboBox = nullptr;
    UIComboBox* mConditionOperatorComboBox = nullptr;
    UIButton* mInsertConditionButton = nullptr;
    UIButton* mDeleteConditionButton = nullptr;
    UIButton* mConditionUpButton = nullptr;
    UIButton* mConditionDownButton = nullptr;
    ZVUILBEffect* mEffectList = nullptr;
    UITextLabel* mEffectsLabel = nullptr;
    UIEditBox* mDelayEdit = nullptr;
    ZVSETSTriggerUIComboBox* mEffectComboBox = nullptr;
    UIComboBox* mEffectOperatorComboBox = nullptr;
    UIButton* mInsertEffectButton = nullptr;
    UIButton* mDeleteEffectButton = nullptr;
    UIButton* mEffectUpButton = nullptr;
    UIButton* mEffectDownButton = nullptr;
    UICheckBox* mActiveCheckBox = nullptr;
    UICheckBox* mWaitCheckBox = nullptr;
    UICheckBox* mCinematicCheckBox = nullptr;
    UIEditBox* mWaitEdit = nullptr;
    UITextLabel* mWaitLabel = nullptr;
    UICheckBox* mLoopCheckBox = nullptr;
    UITextLabel* mIntervalLabel = nullptr;
    UIEditBox* mIntervalEdit = nullptr;

    // What the controls showed, so that only a change is written.
    struct Shown {
        bool mActive = false, mWait = false, mLoop = false, mCinematic = false;
        UWideString mWaitText, mIntervalText;
    } mShown;
    // The shown lines' NOT state and delay text.
    bool mShownNot = false;
    UWideString mShownDelayText;
};
