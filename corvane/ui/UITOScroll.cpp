/*
 * Moves the visible part of a text object and keeps its slider's range and page size in step.
 * UITOEScroll turns a slider change into a signed delta for the text's scroll object, which counts
 * it in lines or in pixel steps. The position lives in the text object as the first drawn line
 * plus a pixel offset, zero or negative, for the part of that line scrolled out of view.
 */
#include "corvane/ui/UITOScroll.h"

#include <algorithm>
#include <cmath>

#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextObject.h"

namespace {

// Null when any link of the chain is missing; callers then leave the slider alone.
UISlider* SliderOf(UITextObject* t)
{
    UIScrollBar* bar = t != nullptr ? t->GetScrollBar() : nullptr;
    return bar != nullptr ? bar->GetSlider() : nullptr;
}

float TextHeight(UITextObject* t) { return t->GetRectangle().GetBottom() - t->GetRectangle().GetTop(); }

} // namespace

// ====================================================================== lines

void UITOLineScroll::ComputeScrollRange(UITextObject* t)
{
    UISlider* slider = SliderOf(t);
    if (slider == nullptr) return;
    const long lines = static_cast<long>(t->GetLineCount());
    const long shown = static_cast<long>(t->GetNumberOfLinesDisplayed());
    // 12 lines with 5 shown give a range of 0..7. The signed types matter: 3 lines with 5 shown
    // give -2, which becomes 0.
    const long m = std::max(0L, lines - shown);
    if (slider->GetMaxRange() != m) {
        slider->SetRange(0, static_cast<unsigned long>(m));
        slider->SetCurrentRangeValue(static_cast<long>(t->GetDrawLineNum()));
        slider->SetPageSize(static_cast<unsigned long>(shown));
        if (static_cast<long>(t->GetDrawLineNum()) >= lines) t->SetDrawLineNum(lines > 0 ? lines - 1 : 0);
    }
}

void UITOLineScroll::Move(UITextObject* t, long d)
{
    const long first = static_cast<long>(t->GetDrawLineNum());
    const long lines = static_cast<long>(t->GetLineCount());
    const long step = d < 0 ? std::max(d, -first) : std::min(d, lines - first - 1);
    t->SetDrawLineNum(static_cast<unsigned long>(first + step));
    ComputeScrollRange(t);
    // ComputeScrollRange skips the page size when the range is unchanged, so it is set here as
    // well.
    if (UISlider* slider = SliderOf(t)) slider->SetPageSize(t->GetNumberOfLinesDisplayed());
}

void UITOLineScroll::ScrollDecrement(UITextObject* t, long d)
{
    if (t->GetDrawLineNum() > 0) Move(t, d);
}

void UITOLineScroll::ScrollIncrement(UITextObject* t, long d)
{
    if (t->GetDrawLineNum() < t->GetLineCount()) Move(t, d);
}

// ====================================================================== pixels

void UITOPixelScroll::ComputeScrollRange(UITextObject* t)
{
    UISlider* slider = SliderOf(t);
    if (slider == nullptr) return;
    const float H = TextHeight(t);
    const float s = static_cast<float>(mPixelsPerStep != 0 ? mPixelsPerStep : 1);
    const float overflow = std::ceil(static_cast<float>(t->GetTotalPixelHeight()) - H);
    // A partial step counts as a whole one, so the end can be reached: 130 pixels too many at 20
    // per step give 7 steps.
    const long steps = overflow > 0.0f ? static_cast<long>(std::ceil(overflow / s)) : 0;
    if (slider->GetMaxRange() != steps) {
        slider->SetRange(0, static_cast<unsigned long>(steps));
        // The call below takes a relative move, so the view goes to the top first and the slider's
        // value then acts as an absolute position.
        t->SetPixelOffset(0);
        t->SetDrawLineNum(0);
        ComputeDrawLineNumAndPixelOffset(t, slider->GetCurrentRangeValue() * static_cast<long>(s));
        slider->SetPageSize(static_cast<unsigned long>(std::floor(H / s)));
    }
}

void UITOPixelScroll::ScrollDecrement(UITextObject* t, long d)
{
    ComputeDrawLineNumAndPixelOffset(t, static_cast<long>(mPixelsPerStep) * d);
}

void UITOPixelScroll::ScrollIncrement(UITextObject* t, long d)
{
    ComputeDrawLineNumAndPixelOffset(t, static_cast<long>(mPixelsPerStep) * d);
    const float s = static_cast<float>(mPixelsPerStep != 0 ? mPixelsPerStep : 1);
    if (UISlider* slider = SliderOf(t)) slider->SetPageSize(static_cast<unsigned long>(std::floor(TextHeight(t) / s)));
}

void UITOPixelScroll::ComputeDrawLineNumAndPixelOffset(UITextObject* t, long delta)
{
    const long count = static_cast<long>(t->GetLineCount());
    long L = static_cast<long>(t->GetDrawLineNum());
    long P = t->GetPixelOffset();
    auto h = [&](long i) { return static_cast<long>(t->GetLineMaxHeight(static_cast<unsigned long>(i))); };
    if (delta >= 0) {
        if (count == 0) return;
        if (L >= count) L = count - 1;
        if (h(L) + P - delta >= 0) {
            P -= delta;
        } else {
            long r = -(h(L) + P - delta);
            if (L == count - 1) {
                P = 0;
            } else {
                while (r >= 0 && L != count - 1) {
                    L += 1;
                    r -= h(L);
                }
                P = -(h(L) + r);
                if (P > 0) P = 0;
            }
        }
    } else {
        long r = delta - P;
        if (r > 0) {
            P -= delta;
        } else if (L <= 0) {
            P = 0;
        } else {
            while (r < 0 && L > 0) {
                L -= 1;
                r += h(L);
            }
            P = -r;
            if (P > 0) P = 0;
        }
    }
    t->SetDrawLineNum(static_cast<unsigned long>(L));
    t->SetPixelOffset(P);
}

// ====================================================================== event

long UITOEScroll::ProcessEvent(UIForm*, UIEntity* entity)
{
    auto* slider = dynamic_cast<UISlider*>(entity);
    if (slider == nullptr || mTextObject == nullptr) return 0;
    const long delta = slider->GetCurrentRangeValue() - mLastValue;
    if (UITOScroll* scroll = mTextObject->GetScroll()) {
        if (delta < 0)
            scroll->ScrollDecrement(mTextObject, delta);
        else
            scroll->ScrollIncrement(mTextObject, delta);
    }
    // Read again, because scrolling may have changed the slider through ComputeScrollRange; the
    // next delta must start from where it ended up.
    mLastValue = static_cast<int32_t>(slider->GetCurrentRangeValue());
    slider->SetDirty(true);
    return 0;
}
