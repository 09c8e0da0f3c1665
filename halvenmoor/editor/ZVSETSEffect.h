#pragma once
// The effect tab: a family chooser (object, player, trigger, media, game,
// computer player) and, per family, an action chooser for the kind; each
// family and kind has an editor that places its controls in one shared
// panel and writes them into the effect record.
//
// A record of family 0, of a family number past the last, or of a kind its
// family has no editor for is shown read-only: the chooser, the name box
// and Duplicate and Delete hide, and nothing is written back. A family
// whose kind editors are not part of this page shows its chooser only and
// writes nothing but the family. Of the object and player families only
// the medal and civilisation-name kinds have editors here; the others keep
// the action and the target (object or player) the family holds.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/editor/ZVSETSShownValues.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"

class UIEditBox;
class UILBString;
class UISlider;
class UITextLabel;
class UIFileComboBox;
class ZVSMEffect;
class ZVSETSUICBPlayer;
class ZVSETSQuestionForm;
class ZVSETSObjectiveListForm;

// A combo whose change renews the effect tab's default name.
class ZVSETSEComboBox : public UIComboBox {
public:
    using UIComboBox::UIComboBox;
    void ChangeSelection() override;
};

struct ZVSETSEffectControls : ZVSETSShownValues {
    ZVSETSEffectControls(ZVSETriggerScreen& screen, uint32_t group);

    std::array<UITextLabel*, 13> mLabels{};
    std::array<UIEditBox*, 2> mNumberBoxes{};
    UIEditBox* mRealBox = nullptr;
    std::array<UIEditBox*, 2> mMultiLineBoxes{};
    UIEditBox* mTextBox = nullptr;
    UIEditBox* mShortTextBox = nullptr;
    std::array<UIComboBox*, 4> mCombos{};
    std::array<ZVSETSEComboBox*, 2> mRefreshCombos{};
    std::array<ZVSETSEScenarioComboBox*, 4> mScenarioCombos{};
    std::array<ZVSETSUICBPlayer*, 3> mPlayerCombos{};
    UIComboBox* mFileCombo = nullptr;
    std::array<UIRadioButton*, 8> mRadioButtons{};
    std::array<UISlider*, 4> mSliders{};
    std::array<UIButton*, 4> mButtons{};
    std::array<UICheckBox*, 2> mCheckBoxes{};
    std::array<UILBString*, 2> mLists{};
    UILBString* mSingleList = nullptr;
    // The question kind's answer form, made when the kind is first shown.
    ZVSETSQuestionForm* mQuestionForm = nullptr;
    // The objective kind's list form, made when the kind is first shown.
    ZVSETSObjectiveListForm* mObjectiveForm = nullptr;
    ZVSETriggerScreen* mScreen = nullptr;

    // Every control back to the size it was made with, where it stands: a
    // kind that resizes a control leaves it so for the next kind.
    void ResetSizes();
    // The editor form's minimap makes way while a shown control of the
    // panel reaches into its corner and comes back when none does.
    void FitMiniMap();

private:
    struct Size {
        UIControl* mControl;
        float mWidth, mHeight;
    };
    std::vector<Size> mSizes;
};

class ZVSETSEffectType {
public:
    virtual ~ZVSETSEffectType() = default;
    virtual void ChangeAction(ZVSMEffect&, ZVSETSEffectControls&) {}
    virtual void ApplyEffect(ZVSMEffect& effect, ZVSETSEffectControls& controls) = 0;
    virtual void HideControls(ZVSETSEffectControls& controls) = 0;
    virtual void ShowEffect(const ZVSMEffect& effect, ZVSETSEffectControls& controls) = 0;
    virtual void ShowControls(ZVSETSEffectControls& controls) = 0;
    virtual void AppendNameDetails(std::string&, const ZVSMEffect&, ZVSETSEffectControls&) {}
    virtual void UpdateDefaultName(ZVSMEffect&, ZVSETSEffectControls&) {}
    // Whether the record's kind has an editor in this family.
    virtual bool CanEdit(const ZVSMEffect&) const { return true; }
};

class ZVSETSEffect : public ZVSETSBaseObject {
public:
    static constexpr uint32_t kFamilies = 7;
    explicit ZVSETSEffect(ZVSETriggerScreen& screen);
    ~ZVSETSEffect() override;
    static std::unique_ptr<ZVSETSBaseObject> Create(ZVSETriggerScreen& screen, uint32_t kind);

    void Activate() override;
    void Deactivate() override;
    void ApplyEntry() override;
    void HideControls() override;
    void ShowEntry() override;
    void ShowControls() override;
    void UpdateDefaultName() override;
    void ChangeFamily();
    void ChangeAction();

    ZVSMEffect* GetRecord() const;
    uint32_t GetFamily() const { return mFamily; }
    bool IsReadOnly() const { return mReadOnly; }
    bool IsShowing() const { return mShowing; }
    ZVSETSEffectControls& GetControls() { return *mControls; }
    UIComboBox* GetFamilyCombo() const { return mFamilyCombo; }

    // The program's lists for the calamity and file choices (unset: none).
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sCalamityChoices)() = nullptr;
    static inline std::vector<UWideString> (*sFileChoices)(const char* folder, const char* extension) = nullptr;
    // The medals the medal kind offers (technology id and name).
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sMedalChoices)() = nullptr;
    // The items the technology kind offers for list 0 (civilisation powers
    // by table index), 1 (counted items) and 2 (technologies), by value and
    // line text, in list order.
    static inline std::vector<std::pair<uint32_t, UWideString>> (*sTechnologyChoices)(uint32_t list) = nullptr;
    // A computer-player behaviour value the editor offers: its record index
    // and the ranges of its two integers and its real (in slider steps, so
    // many a unit; 0 counts as 1).
    struct BehaviorChoice {
        uint32_t mIndex = 0;
        int32_t mFirstMinimum = 0, mFirstMaximum = 0;
        int32_t mSecondMinimum = 0, mSecondMaximum = 0;
        int32_t mRealMinimum = 0, mRealMaximum = 0;
        int32_t mRealSteps = 1;
    };
    static inline std::vector<BehaviorChoice> (*sBehaviorChoices)() = nullptr;
    // The scenario's player count, player 0 included (unset: the world's).
    static inline uint32_t (*sPlayerCount)() = nullptr;

private:
    void SetReadOnly(bool readOnly);
    ZVSETSEffectType* Editor() const { return mFamily < kFamilies ? mFamilyEditors[mFamily].get() : nullptr; }

    uint32_t mFamily = 1;
    std::array<std::unique_ptr<ZVSETSEffectType>, kFamilies> mFamilyEditors;
    std::unique_ptr<ZVSETSEffectControls> mControls;
    UITextLabel* mFamilyLabel = nullptr;
    UIComboBox* mFamilyCombo = nullptr;
    bool mReadOnly = false;
    bool mShowing = false;
};
