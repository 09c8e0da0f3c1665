#pragma once
// The answers of a question effect, edited in a small form pushed over the
// trigger page: four rows of an answer text and the effect it leads to.
// The rows are controls 4, 8, 12 and 16 (texts) and 5, 9, 13 and 17 (the
// effects); control 1 closes the form.

#include <array>
#include <functional>
#include <vector>

#include "corvane/ui/UIForm.h"
#include "halvenmoor/scenario/ZVSMEffect.h"

class UIButton;
class UIComboBox;
class UIEditBox;
class UIFont;
class UIStyledText;
class ZVScenarioManager;

class ZVSETSQuestionForm : public UIForm {
public:
    static constexpr unsigned long kFormId = 36;
    static constexpr size_t kRows = 4;
    ZVSETSQuestionForm(UIManager* manager, UIFont* font, const UIStyledText* style);
    ~ZVSETSQuestionForm() override;

    // The answers shown in the rows (the first four), each effect choice
    // listing "none" and the scenario's effects an answer may lead to.
    using UIForm::Open;
    void Open(const std::vector<ZVSMEAnswer>& answers, const ZVScenarioManager* manager);
    // The answers the rows now hold: the first four replaced by the rows
    // (an empty row too), any further ones kept. A row whose effect no line
    // shows keeps the effect it had (none for a new row).
    std::vector<ZVSMEAnswer> Read(const std::vector<ZVSMEAnswer>& answers) const;
    // Run when the close button is released.
    std::function<void()> mOnClose;

    UIEditBox* GetText(size_t row) const { return mTexts[row]; }
    UIComboBox* GetEffect(size_t row) const { return mEffects[row]; }
    UIButton* GetCloseButton() const { return mClose; }

private:
    std::array<UIEditBox*, kRows> mTexts{};
    std::array<UIComboBox*, kRows> mEffects{};
    UIButton* mClose = nullptr;
};
