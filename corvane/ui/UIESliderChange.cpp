/*
 * Puts a slider's scaled and shifted value into a label, preferring a text registered for exactly
 * that float over the plain number.
 */
#include "corvane/ui/UIESliderChange.h"

#include <cstdio>

#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"

long UIESliderChange::ProcessEvent(UIForm*, UIEntity* entity)
{
    auto* slider = dynamic_cast<UISlider*>(entity);
    if (slider == nullptr || mLabel == nullptr) return 0;
    // A slider at 3 with a modifier of 0.5 and an offset of 1 gives 2.5.
    const float value = static_cast<float>(slider->GetCurrentRangeValue()) * mModifier + static_cast<float>(mOffset);
    auto it = mValueTexts.find(value);
    UWideString text;
    if (it != mValueTexts.end()) {
        text = it->second;
    } else {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
        text = buffer;
    }
    mLabel->SetText(text, true, true, nullptr);
    return 0;
}
