#pragma once
// How a text object's vertical scroll bar moves its text: by whole lines or
// by pixels; and the event through which the scroll bar's slider does it.
#include <cstdint>

#include "corvane/ui/UIEvent.h"

class UITextObject;

class UITOScroll {
public:
    virtual ~UITOScroll() = default;
    // Fits the slider's range to the text.
    virtual void ComputeScrollRange(UITextObject* text) = 0;
    virtual void ScrollDecrement(UITextObject* text, long delta) = 0;
    virtual void ScrollIncrement(UITextObject* text, long delta) = 0;
};

class UITOLineScroll : public UITOScroll {
public:
    void ComputeScrollRange(UITextObject* text) override;
    void ScrollDecrement(UITextObject* text, long delta) override;
    void ScrollIncrement(UITextObject* text, long delta) override;

private:
    void Move(UITextObject* text, long delta);
};

class UITOPixelScroll : public UITOScroll {
public:
    explicit UITOPixelScroll(unsigned long pixelsPerStep) : mPixelsPerStep(static_cast<uint32_t>(pixelsPerStep)) {}
    void ComputeScrollRange(UITextObject* text) override;
    void ScrollDecrement(UITextObject* text, long delta) override;
    void ScrollIncrement(UITextObject* text, long delta) override;
    unsigned long GetPixelsPerStep() const { return mPixelsPerStep; }

    // Moves the view delta pixels down the text (up for a negative delta).
    static void ComputeDrawLineNumAndPixelOffset(UITextObject* text, long delta);

private:
    uint32_t mPixelsPerStep;
};

// The slider's trigger event for 1000: scrolls the text by the slider's change.
class UITOEScroll : public UIEvent {
public:
    explicit UITOEScroll(UITextObject* text) : mTextObject(text) {}
    long ProcessEvent(UIForm* form, UIEntity* entity) override;

private:
    UITextObject* mTextObject;
    int32_t mLastValue = 0;
};
