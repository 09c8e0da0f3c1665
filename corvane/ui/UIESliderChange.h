#pragma once
// The event that shows a slider's value in a label: the value times a
// modifier plus an offset, as a text given for that value or as "%g".
#include <cstdint>
#include <map>

#include "corvane/ui/UIEvent.h"
#include "corvane/util/UWideString.h"

class UITextLabel;

class UIESliderChange : public UIEvent {
public:
    UIESliderChange(UITextLabel* label, float modifier, long offset)
        : mLabel(label), mOffset(static_cast<int32_t>(offset)), mModifier(modifier)
    {
    }
    // The first text given for a value stays.
    void AddString(float value, const UWideString& text) { mValueTexts.emplace(value, text); }
    void SetModifier(float modifier) { mModifier = modifier; }
    void SetOffset(long offset) { mOffset = static_cast<int32_t>(offset); }
    // The entity is the slider that changed.
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    std::map<float, UWideString> mValueTexts;
    UITextLabel* mLabel;
    int32_t mOffset;
    float mModifier;
};
