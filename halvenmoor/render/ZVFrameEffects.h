#pragma once
// The frame's time-driven picture effects: the scene fade (brightness), the
// movie-mode bars (letterbox factor) and the global animation phase. They
// advance once per frame by the frame's elapsed milliseconds, frozen while
// the game is paused. A new fade or bar change starts from wherever the
// previous one stands and always takes its whole duration.
//
// The view is laid out in a virtual screen of 1600 x 1200 units, the normal
// game view being (0, 0)-(1600, 1085) above the command panel; full bars are
// 170 units high.

#include <cstdint>

// What the bar layout does to the screen (the graphics thread's own, or a
// test's).
class ZVFrameBarsSink {
public:
    virtual ~ZVFrameBarsSink() = default;
    // A view rectangle in virtual units; aspect > 0 also sets the viewport's
    // aspect ratio.
    virtual void SetViewRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, float aspect) = 0;
    // Clears the screen above virtual row top and below virtual row bottom
    // to black, over the full width.
    virtual void ClearBars(int32_t top, int32_t bottom) = 0;
    virtual void RedrawInterface() = 0;
};

struct ZVFrameEffects {
    static constexpr float kVirtualWidth = 1600.0f;
    static constexpr float kVirtualHeight = 1200.0f;
    static constexpr int32_t kGameViewBottom = 1085;
    static constexpr float kBarHeight = 170.0f;
    static constexpr float kPhasePerMillisecond = 0.8f * 0.001f;

    float mBrightness = 1.0f;
    float mFadeStart = 1.0f;
    uint32_t mFadeDirection = 0; // 0 towards 1.0, 1 towards 0.0
    float mFadeRate = 0.0f;
    float mFadeElapsed = 0.0f;

    float mLetterbox = 1.0f; // 1.0 full view, 0.0 full bars
    float mLetterboxStart = 1.0f;
    uint32_t mLetterboxDirection = 1; // 1 towards 1.0 (leaving), 0 towards 0.0
    float mLetterboxRate = 0.0f;
    float mLetterboxElapsed = 0.0f;
    uint8_t mBarsPending = 0;
    uint8_t mBarsDrawn = 0;

    float mPhase = 0.0f;

    void StartFadeIn(uint32_t duration);
    void StartFadeOut(uint32_t duration);
    void StartEnterMovieMode(uint32_t duration);
    void StartLeaveMovieMode(uint32_t duration);
    // Back to a full, bright view (world rendering set up).
    void Reset();

    // One frame: delta ms since the previous frame start. Advances the fade
    // and the phase, lays out the bars through the sink (cinematic: the
    // scenario's movie-mode flag, which keeps the bars' aspect ratio).
    void Advance(uint32_t delta, bool paused, bool cinematic, ZVFrameBarsSink& sink);

    // The progress of a change of rate r after e ms, capped at 1.
    static float Progress(float rate, float elapsed);
};
