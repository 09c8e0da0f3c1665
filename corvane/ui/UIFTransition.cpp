/*
 * Runs form animations from elapsed time. StartTransition sets the clock, each CopyData advances
 * it and applies the new state to the form, and the draw hooks then paint from that state. The
 * fade and the slide change the form itself, so FinishTransition or their destructors must put it
 * back while the form still lives; after ForgetForm they leave it alone.
 */
#include "corvane/ui/UIFTransition.h"

#include <cmath>

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"

// ====================================================================== base

long UIFTransition::CopyData()
{
    const uint32_t now = TMGetTime();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFFB to 5 adds 10.
    mElapsed += now - mLastTime;
    mLastTime = now;
    return 0;
}

void UIFTransition::StartTransition(unsigned long elapsed)
{
    // The time base must be set before the first copy step, since mLastTime starts at 0 and that
    // step would otherwise add the whole clock value. A nonzero elapsed starts the run part way
    // in.
    mLastTime = TMGetTime();
    mElapsed = static_cast<uint32_t>(elapsed);
}

float UIFTransition::GetPercentageComplete() const
{
    // A transition of no length is complete from the start.
    if (mElapsed > mDuration || mDuration == 0) return 1.0f;
    return static_cast<float>(mElapsed) / static_cast<float>(mDuration);
}

// ====================================================================== several

void UIFMultipleTransitions::AddTransition(unsigned long offset, UIFTransition* transition)
{
    UIFMTData entry;
    entry.mTransition.reset(transition);
    entry.mStartOffset = static_cast<uint32_t>(offset);
    mEntries.push_back(std::move(entry));
}

long UIFMultipleTransitions::CopyData()
{
    // The active list is rebuilt on each copy, so the draw hooks see the transitions advanced in
    // the latest step. Its raw pointers stay valid when mEntries grows, because the entries own
    // the transitions through unique_ptr.
    mActive.clear();
    const uint32_t before = mElapsed;
    const long result = UIFTransition::CopyData();
    const uint32_t after = mElapsed;
    for (UIFMTData& e : mEntries) {
        // A transition whose offset was crossed within this step is credited with the overshoot:
        // with offset 500 and a step from 490 to 510 it starts 10 ms in.
        if (before < e.mStartOffset && after > e.mStartOffset) e.mTransition->StartTransition(after - e.mStartOffset);
        if (after > e.mStartOffset && !e.mFinished) {
            // Listed before the finished check, so a transition that ends in this step is still
            // drawn once with its final state and left out of the next copy.
            mActive.push_back(e.mTransition.get());
            e.mTransition->CopyData();
            e.mFinished = e.mTransition->GetIsFinished();
        }
    }
    return result;
}

template <class Call>
long UIFMultipleTransitions::ForEachActive(Call call)
{
    for (UIFTransition* t : mActive) {
        const long r = call(t);
        // The first nonzero result ends the pass, and the remaining active transitions are not
        // called.
        if (r != 0) return r;
    }
    return 0;
}

long UIFMultipleTransitions::DrawPostPolygons()
{
    return ForEachActive([](UIFTransition* t) { return t->DrawPostPolygons(); });
}
long UIFMultipleTransitions::DrawPrePolygons()
{
    return ForEachActive([](UIFTransition* t) { return t->DrawPrePolygons(); });
}
long UIFMultipleTransitions::DrawPostText()
{
    return ForEachActive([](UIFTransition* t) { return t->DrawPostText(); });
}
long UIFMultipleTransitions::DrawPreText()
{
    return ForEachActive([](UIFTransition* t) { return t->DrawPreText(); });
}

// ====================================================================== fade

UIFTFadingForm::UIFTFadingForm(const GEColor& color, UIForm* form, unsigned long duration)
    : UIFTransition(form, duration)
{
    mOverlay.SetColor(color);
    // An opening form starts fully covered and transparent, so it cannot show at full opacity
    // before the first copy step.
    if (form != nullptr && form->GetTransitionState() == 1) {
        mOverlay.SetOpacity(1.0f);
        form->SetOpacityModifier(0.0f, 0);
        form->SetOpacityModifier(0.0f, 1);
    }
}

// Restores full opacity even when destroyed mid-run. The form must outlive this object or be
// dropped with ForgetForm first.
UIFTFadingForm::~UIFTFadingForm() { FinishTransition(); }

long UIFTFadingForm::CopyData()
{
    const long result = UIFTransition::CopyData();
    if (mForm == nullptr) return result;
    const GERectangle& r = mForm->GetRectangle();
    mOverlay.SetRectangle(GERectangle(r.GetLeft(), r.GetTop(), r.GetRight() + 1.0f, r.GetBottom() + 1.0f));
    // p is the overlay's opacity and the form gets the rest. At 25 percent, closing (state 2)
    // gives overlay 0.25 and form 0.75; in other states it is overlay 0.75 and form 0.25.
    float p = mForm->GetTransitionState() == 2 ? GetPercentageComplete() : 1.0f - GetPercentageComplete();
    // Written as a negated comparison so that NaN also becomes 0.
    if (!(p >= 0.0f)) p = 0.0f;
    if (p > 1.0f) p = 1.0f;
    mOverlay.SetOpacity(p);
    mForm->SetOpacityModifier(1.0f - p, 0);
    mForm->SetOpacityModifier(1.0f - p, 1);
    if (mForm->GetManager() != nullptr) mForm->GetManager()->RedrawAll();
    return result;
}

long UIFTFadingForm::DrawPrePolygons()
{
    if (mForm != nullptr) mForm->Draw(mOverlay, false);
    return 0;
}

void UIFTFadingForm::FinishTransition()
{
    if (mForm == nullptr) return;
    mForm->SetOpacityModifier(1.0f, 0);
    mForm->SetOpacityModifier(1.0f, 1);
}

// ====================================================================== slide

UIFTSlidingForm::UIFTSlidingForm(unsigned long direction, UIForm* form, unsigned long duration)
    : UIFTransition(form, duration), mDirection(static_cast<uint32_t>(direction))
{
}

// Destroyed during a run (while its form lives), the slide puts the form back.
UIFTSlidingForm::~UIFTSlidingForm()
{
    if (mRunning) Restore();
}

// Lays the form out again in the unshifted window rectangle. Clearing mRunning keeps the
// destructor from repeating this after FinishTransition.
void UIFTSlidingForm::Restore()
{
    mRunning = false;
    if (mForm == nullptr) return;
    UIManager* m = mForm->GetManager();
    const float W = m != nullptr ? static_cast<float>(m->GetWindowWidth()) : 0.0f;
    const float H = m != nullptr ? static_cast<float>(m->GetWindowHeight()) : 0.0f;
    mForm->RelayoutForm(GERectangle(0.0f, 0.0f, W, H), false);
}

long UIFTSlidingForm::CopyData()
{
    const long result = UIFTransition::CopyData();
    if (mForm == nullptr) return result;
    // Set only once there is a form to move, so a slide that never ran a copy step leaves the
    // layout untouched when destroyed.
    mRunning = true;
    UIManager* m = mForm->GetManager();
    const float W = m != nullptr ? static_cast<float>(m->GetWindowWidth()) : 0.0f;
    const float H = m != nullptr ? static_cast<float>(m->GetWindowHeight()) : 0.0f;
    GERectangle R;
    mForm->CalculateRectangle(R);
    const float p = GetPercentageComplete();
    float ox = 0.0f, oy = 0.0f;
    if (mForm->GetTransitionState() == 1) {
        switch (mDirection) {
        case 0:
            ox = std::floor(-(1.0f - p) * R.GetRight());
            if (R.GetLeft() < ox) ox = std::floor(R.GetLeft());
            break;
        case 1:
            oy = std::floor(-(1.0f - p) * R.GetBottom());
            if (R.GetTop() < oy) oy = std::floor(R.GetTop());
            break;
        case 2:
            // Opening from the right with W 800, left edge 600 and p 0.25 gives 0.75 * 200, an
            // offset of 150 that shrinks to 0 as p reaches 1.
            ox = std::floor((1.0f - p) * (W - R.GetLeft()));
            if (ox < 0.0f) ox = 0.0f;
            break;
        default:
            oy = std::floor((1.0f - p) * (H - R.GetTop()));
            if (oy < 0.0f) oy = 0.0f;
            break;
        }
    } else {
        // Closing runs the other way: the offset is 0 at p 0 and at p 1 has carried the form just
        // past its edge.
        switch (mDirection) {
        case 0: ox = std::floor(-p * R.GetRight()); break;
        case 1: oy = std::floor(-p * R.GetBottom()); break;
        case 2: ox = std::floor(p * (W - R.GetLeft())); break;
        default: oy = std::floor(p * (H - R.GetTop())); break;
        }
    }
    mOffsetX = ox;
    mOffsetY = oy;
    // The whole window rectangle is shifted rather than the form's own, so the size used for
    // layout stays W by H.
    mForm->RelayoutForm(GERectangle(ox, oy, W + ox, H + oy), true);
    return result;
}

void UIFTSlidingForm::FinishTransition() { Restore(); }
