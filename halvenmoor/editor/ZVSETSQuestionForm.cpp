#include "halvenmoor/editor/ZVSETSQuestionForm.h"

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSETSControls.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"

ZVSETSQuestionForm::ZVSETSQuestionForm(UIManager* manager, UIFont* font, const UIStyledText* style)
    : UIForm(18, 1, manager, kFormId, false)
{
    SetRectangle(GERectangle(0L, 0L, 799L, 599L));
    std::vector<UWideString> none;
    for (size_t row = 0; row < kRows; ++row) {
        const long top = 150 + long(row) * 50;
        const unsigned long at = 4 + 4 * row;
        mTexts[row] = new UIEditBox(at, font, 255, false, GERectangle(150L, top, 449L, top + 19), this, at, 0, 0, false,
                                    false, false);
        mTexts[row]->SetBgOpacity(0.4f);
        AddControl(mTexts[row], 0);
        mEffects[row] = new UIComboBox(at + 1, 1, none, style, GERectangle(460L, top, 659L, top + 19), 300, this, at + 1,
                                       0, 0, 0, 0);
        mEffects[row]->SetBgOpacity(0.4f);
        AddControl(mEffects[row], 0);
    }
    mClose = new UIButton(1, nullptr, nullptr, nullptr, GERectangle(375L, 360L, 425L, 385L), this, 1, 0, 0, 0, false);
    mClose->SetText(ZVSETSText(30228), nullptr);
    AddControl(mClose, 0);
    zvsets::Bind(mClose, {1008}, [this](UIForm*, UIControl*) {
        if (mOnClose) mOnClose();
    });
    if (UIEntityGroup* group = GetEntityGroup(0)) group->Enable();
}

ZVSETSQuestionForm::~ZVSETSQuestionForm()
{
    zvsets::Unbind(mClose, {1008});
    std::vector<UIControl*> controls = {mClose};
    for (size_t row = 0; row < kRows; ++row) {
        controls.push_back(mTexts[row]);
        controls.push_back(mEffects[row]);
    }
    for (UIControl* c : controls) {
        RemoveControl(c, 0);
        delete c;
    }
}

void ZVSETSQuestionForm::Open(const std::vector<ZVSMEAnswer>& answers, const ZVScenarioManager* manager)
{
    // Line n is effect n: "none" for the built-in first, then the effects up
    // to the first view effect that plays a camera path.
    std::vector<UWideString> lines = {ZVSETSText(13001)};
    if (manager != nullptr)
        for (uint32_t i = 1; i < manager->mEffects.size() && !manager->mEffects[i]->IsCameraEffect(); ++i)
            lines.push_back(manager->mEffects[i]->mName);
    for (size_t row = 0; row < kRows; ++row) {
        zvsets::Fill(mEffects[row], lines);
        const ZVSMEAnswer* answer = row < answers.size() ? &answers[row] : nullptr;
        mTexts[row]->SetText(answer != nullptr ? answer->mText : UWideString());
        const uint32_t effect = answer != nullptr ? answer->mEffect : 0;
        ZVSETSMute mute(mEffects[row], {1003});
        if (effect < lines.size()) mEffects[row]->SetCurrentSelection(effect);
    }
}

std::vector<ZVSMEAnswer> ZVSETSQuestionForm::Read(const std::vector<ZVSMEAnswer>& answers) const
{
    std::vector<ZVSMEAnswer> out(kRows);
    for (size_t row = 0; row < kRows; ++row) {
        out[row].mText = ZVSETSEditText(mTexts[row]);
        unsigned long line = 0;
        if (mEffects[row]->GetCurrentSelection(line) == 0 && line < mEffects[row]->GetListBox()->GetNumLines())
            out[row].mEffect = static_cast<uint32_t>(line);
        else
            out[row].mEffect = row < answers.size() ? answers[row].mEffect : 0;
    }
    for (size_t i = kRows; i < answers.size(); ++i) out.push_back(answers[i]);
    return out;
}
