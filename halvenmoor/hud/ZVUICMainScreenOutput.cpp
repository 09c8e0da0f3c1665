/*
 * Switches the output label between page 0, where its text is left alone, and page 1, built from
 * pairs of labels and values. Page steps and SetValue only mark state as stale under the lock;
 * RefreshIfNeeded then calls Update, which composes page 1 if needed and hands it to the label.
 * mUpToDate covers the label and mPage1Changed the composed text.
 */
#include "halvenmoor/hud/ZVUICMainScreenOutput.h"

#include "corvane/ui/UIForm.h"
#include "corvane/ui/UITextLabel.h"

namespace {

constexpr unsigned long kOutputLabel = 224;

} // namespace

ZVUICMainScreenOutput::ZVUICMainScreenOutput(UIForm* form) : mForm(form) {}

void ZVUICMainScreenOutput::Reset()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mPageTexts.assign(2, UWideString());
    mLabels.assign(2, UWideString());
    // A value brings its own line end, since ComposePage1 puts no separator between the pairs.
    mValues.assign(2, UWideString("none\n"));
    mLabels[0] = UWideString("ScenarioEditorTriggerTests: ");
    mLabels[1] = UWideString("MostExpensiveScenarioTriggers:\n ");
    mPage1Changed = true;
}

void ZVUICMainScreenOutput::NextPage()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    ++mPage;
    // From page 1 the step to 2 wraps to page 0, which keeps mPage a valid index into mPageTexts.
    if (mPage >= 2) {
        mPage = 0;
        mShown = 0;
    } else {
        mShown = 1;
    }
    mUpToDate = 0;
}

void ZVUICMainScreenOutput::PreviousPage()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    --mPage;
    if (mPage == 0) {
        mShown = 0;
    } else {
        // From page 0 the step gives -1, which wraps to page 1.
        if (mPage < 0) mPage = 1;
        mShown = 1;
    }
    mUpToDate = 0;
}

void ZVUICMainScreenOutput::SetValue(const UWideString& text, uint32_t line)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (line >= mValues.size()) return;
    mValues[line] = text;
    mPage1Changed = true;
    // With page 0 selected the label needs no refresh; mPage1Changed keeps the new value pending
    // until page 1 is next shown.
    if (mPage == 1) mUpToDate = 0;
}

void ZVUICMainScreenOutput::RefreshIfNeeded(bool force)
{
    if (force || !GetUpToDate()) Update();
}

void ZVUICMainScreenOutput::Update()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    auto* label = mForm != nullptr ? dynamic_cast<UITextLabel*>(mForm->GetControl(kOutputLabel)) : nullptr;
    if (label != nullptr) {
        label->SetDisplayMode(mShown);
        if (mPage != 0) {
            if (mPage == 1 && mPage1Changed) ComposePage1();
            label->SetText(mPageTexts[static_cast<size_t>(mPage)]);
        }
    }
    mUpToDate = 1;
}

void ZVUICMainScreenOutput::ComposePage1()
{
    UWideString text;
    for (size_t i = 0; i < mLabels.size() && i < mValues.size(); ++i) {
        text += mLabels[i];
        text += mValues[i];
    }
    mPageTexts[1] = text;
    mPage1Changed = false;
}

int32_t ZVUICMainScreenOutput::GetPage() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mPage;
}

bool ZVUICMainScreenOutput::GetShown() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mShown != 0;
}

bool ZVUICMainScreenOutput::GetUpToDate() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return mUpToDate != 0;
}

UWideString ZVUICMainScreenOutput::GetPageText(uint32_t page) const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return page < mPageTexts.size() ? mPageTexts[page] : UWideString();
}
