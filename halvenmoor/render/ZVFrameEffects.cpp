/*
 * Turns elapsed frame time into scene brightness, the height of the movie bars and a repeating
 * animation phase. A Start call records the present value, a direction and a rate; Advance then
 * works the new value out from that start and the total elapsed time, so rounding does not build
 * up from frame to frame. Bars go out through the sink when the factor changes, and again while
 * they are fully closed.
 */
#include "halvenmoor/render/ZVFrameEffects.h"

#include <cmath>
#include <limits>

namespace {
float RateOf(uint32_t duration)
{
    // A zero duration gets the largest rate, which Progress caps to 1 as soon as a millisecond has
    // passed.
    return duration == 0 ? std::numeric_limits<float>::max() : 1.0f / float(duration);
}
int32_t Round(float v) { return int32_t(std::lround(v)); }
} // namespace

float ZVFrameEffects::Progress(float rate, float elapsed)
{
    // Also keeps the division below from dividing by zero; the negated test sends a NaN here too.
    if (!(elapsed > 0.0f)) return 0.0f;
    // Compared before multiplying: the largest float times any elapsed time
    // would overflow.
    if (rate >= 1.0f / elapsed) return 1.0f;
    const float p = rate * elapsed;
    return p < 1.0f ? p : 1.0f;
}

void ZVFrameEffects::StartFadeIn(uint32_t duration)
{
    mFadeStart = mBrightness;
    mFadeDirection = 0;
    mFadeElapsed = 0.0f;
    mFadeRate = RateOf(duration);
    if (duration == 0) mBrightness = 1.0f;
}

void ZVFrameEffects::StartFadeOut(uint32_t duration)
{
    mFadeStart = mBrightness;
    mFadeDirection = 1;
    mFadeElapsed = 0.0f;
    mFadeRate = RateOf(duration);
}

void ZVFrameEffects::StartEnterMovieMode(uint32_t duration)
{
    mLetterboxStart = mLetterbox;
    mLetterboxElapsed = 0.0f;
    mLetterboxDirection = 0;
    mLetterboxRate = RateOf(duration);
}

void ZVFrameEffects::StartLeaveMovieMode(uint32_t duration)
{
    mLetterboxStart = mLetterbox;
    mLetterboxElapsed = 0.0f;
    mLetterboxDirection = 1;
    mLetterboxRate = RateOf(duration);
}

void ZVFrameEffects::Reset()
{
    // mBrightness is not set here: with no progress, the next Advance takes it from mFadeStart,
    // which is 1.
    mFadeElapsed = 0.0f;
    mFadeDirection = 0;
    mFadeRate = 0.0f;
    mFadeStart = 1.0f;
    mLetterboxDirection = 1;
    mLetterboxElapsed = 0.0f;
    mLetterboxRate = 0.0f;
    mLetterbox = 1.0f;
    mLetterboxStart = 1.0f;
}

void ZVFrameEffects::Advance(uint32_t delta, bool paused, bool cinematic, ZVFrameBarsSink& sink)
{
    if (!paused) {
        mFadeElapsed += float(delta);
        mLetterboxElapsed += float(delta);
    }
    const float fp = Progress(mFadeRate, mFadeElapsed);
    // A fade out begun at 0.6 over 500 ms stands at 0.3 after 250 ms; a fade in from 0.6 stands at
    // 0.8.
    mBrightness = mFadeDirection == 0 ? mFadeStart + (1.0f - mFadeStart) * fp : (1.0f - fp) * mFadeStart;

    const float lp = Progress(mLetterboxRate, mLetterboxElapsed);
    const float f =
        mLetterboxDirection == 1 ? mLetterboxStart + (1.0f - mLetterboxStart) * lp : (1.0f - lp) * mLetterboxStart;

    mBarsDrawn = 0;
    // Full bars are cleared again on every frame after the one that closed
    // them (that one lays them out below).
    if (mBarsPending != 0 || (f == 0.0f && mLetterbox == 0.0f)) {
        mBarsDrawn = mBarsPending != 0 ? 1 : 0;
        const float a = (1.0f - f) * kBarHeight;
        const int32_t top = Round(a);
        const int32_t bottom = Round(kVirtualHeight - a);
        sink.SetViewRectangle(0, top, int32_t(kVirtualWidth), bottom,
                              cinematic && bottom > top ? kVirtualWidth / float(bottom - top) : 0.0f);
        sink.ClearBars(top, bottom);
        mBarsPending = 0;
    }
    if (f != mLetterbox) {
        // Half closed, f = 0.5 gives a = 85 and a view from row 85 to 1115; fully closed it runs
        // from 170 to 1030.
        const float a = (1.0f - f) * kBarHeight;
        const int32_t top = Round(a);
        int32_t bottom;
        if (f < 1.0f) {
            bottom = Round(kVirtualHeight - a);
            sink.SetViewRectangle(0, top, int32_t(kVirtualWidth), bottom,
                                  bottom > top ? kVirtualWidth / float(bottom - top) : 0.0f);
        } else {
            bottom = kGameViewBottom;
            sink.RedrawInterface();
            if (!cinematic) sink.SetViewRectangle(0, top, int32_t(kVirtualWidth), kGameViewBottom, 0.0f);
        }
        sink.ClearBars(top, bottom);
        mBarsDrawn = 1;
        // Makes the next frame lay the closed bars out once more and still report them in
        // mBarsDrawn; later closed frames repeat the clear with mBarsDrawn at 0.
        if (f == 0.0f) mBarsPending = 1;
    }
    mLetterbox = f;

    // The phase runs on while paused: water and flags keep moving.
    mPhase += float(delta) * kPhasePerMillisecond;
    // Whole turns come off, so that a long frame still leaves [0, 1).
    if (mPhase >= 1.0f) mPhase -= std::floor(mPhase);
    if (mPhase < 0.001f) mPhase = 0.0f;
}
