#include "halvenmoor/editor/ZVSETSQuestionForm.h"

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

namespace {

constexpr unsigned long kClose = 1;
// Rows lie four positions apart: row 0 has its text at 4 and its effect at 5, row 1 at 8 and 9.
unsigned long TextAt(size_t row) { return 4 + 4 * static_cast<unsigned long>(row); }

} // namespace

ZVSETSQuestionForm::ZVSETSQuestionForm(UIManager* manager) : mManager(manager) {}

ZVSETSQuestionForm::~ZVSETSQuestionForm()
{
    // The form outlives this editor: it keeps nothing of it.
    if (UIForm* form = GetForm()) {
        form->SetFormOpenEvent(nullptr);
        if (UIButton* close = GetCloseButton()) zvsets::Unbind(close, {1008});
    }
}

UIForm* ZVSETSQuestionForm::GetForm() const { return mManager != nullptr ? mManager->GetFormByID(kFormId) : nullptr; }

UIEditBox* ZVSETSQuestionForm::GetText(size_t row) const
{
    UIForm* form = GetForm();
    return row < kRows && form != nullptr ? dynamic_cast<UIEditBox*>(form->GetControl(TextAt(row))) : nullptr;
}

UIComboBox* ZVSETSQuestionForm::GetEffect(size_t row) const
{
    UIForm* form = GetForm();
    return row < kRows && form != nullptr ? dynamic_cast<UIComboBox*>(form->GetControl(TextAt(row) + 1)) : nullptr;
}

UIButton* ZVSETSQuestionForm::GetCloseButton() const
{
    UIForm* form = GetForm();
    return form != nullptr ? dynamic_cast<UIButton*>(form->GetControl(kClose)) : nullptr;
}

bool ZVSETSQuestionForm::Prepare(const std::vector<ZVSMEAnswer>& answers)
{
    UIForm* form = GetForm();
    if (form == nullptr) return false;
    // The answers are captured by value, so the caller's list may change or go before the form
    // opens.
    UIEvent* open = zvsets::MakeEvent([this, answers](UIForm* opened, UIControl*) {
        Wire(opened != nullptr ? opened : GetForm(), answers);
    });
    form->SetFormOpenEvent(open);
    open->Dereference();
    return true;
}

void ZVSETSQuestionForm::Wire(UIForm* form, const std::vector<ZVSMEAnswer>& answers)
{
    if (form == nullptr) return;
    // Line n is effect n: "none" for the built-in first, then the effects up
    // to the first view effect that plays a camera path.
    std::vector<UWideString> lines = {ZVSETSText(13001)};
    if (const ZVScenarioManager* manager = ZVSETSManager())
        for (uint32_t i = 1; i < manager->mEffects.size() && !manager->mEffects[i]->IsCameraEffect(); ++i)
            lines.push_back(manager->mEffects[i]->mName);
    for (size_t row = 0; row < kRows; ++row) {
        UIComboBox* effect = GetEffect(row);
        UIEditBox* text = GetText(row);
        const ZVSMEAnswer* answer = row < answers.size() ? &answers[row] : nullptr;
        if (text != nullptr) text->SetText(answer != nullptr ? answer->mText : UWideString());
        if (effect == nullptr) continue;
        zvsets::Fill(effect, lines);
        const uint32_t shown = answer != nullptr ? answer->mEffect : 0;
        ZVSETSMute mute(effect, {1003});
        // A stored effect past the offered lines is not selected; Read keeps its number when the
        // box reports no selection.
        if (shown < lines.size()) effect->SetCurrentSelection(shown);
    }
    if (UIButton* close = GetCloseButton())
        zvsets::Bind(close, {1008}, [this](UIForm*, UIControl*) {
            // mOnClose is looked up at the click, and leaving the form is up to it.
            if (mOnClose) mOnClose();
        });
}

std::vector<ZVSMEAnswer> ZVSETSQuestionForm::Read(const std::vector<ZVSMEAnswer>& answers) const
{
    // Row 0's text box tells whether the form is up. Without it the answers return unchanged
    // instead of being replaced by blank rows.
    if (GetText(0) == nullptr) return answers;
    std::vector<ZVSMEAnswer> out(kRows);
    for (size_t row = 0; row < kRows; ++row) {
        UIEditBox* text = GetText(row);
        UIComboBox* effect = GetEffect(row);
        if (text != nullptr) out[row].mText = ZVSETSEditText(text);
        unsigned long line = 0;
        if (effect != nullptr && effect->GetCurrentSelection(line) == 0 && line < effect->GetListBox()->GetNumLines())
            out[row].mEffect = static_cast<uint32_t>(line);
        else
            out[row].mEffect = row < answers.size() ? answers[row].mEffect : 0;
    }
    // Answers beyond the form's rows were never shown, so they are carried over as they were, in
    // order.
    for (size_t i = kRows; i < answers.size(); ++i) out.push_back(answers[i]);
    return out;
}
