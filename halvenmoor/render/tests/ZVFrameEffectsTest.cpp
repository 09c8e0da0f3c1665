// Fades, movie-mode bars and the animation phase, frame by frame.

#include "halvenmoor/render/ZVFrameEffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns each call of the effects into a line of text, so that one comparison checks the calls,
// their arguments and their order. A positive aspect adds only the word to the line; its value is
// kept in mAspect.
class RecordingBars : public ZVFrameBarsSink {
public:
    void SetViewRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom, float aspect) override
    {
        mCalls.push_back("view " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(right) +
                         " " + std::to_string(bottom) + (aspect > 0 ? " aspect" : ""));
        mAspect = aspect;
    }
    void ClearBars(int32_t top, int32_t bottom) override
    {
        mCalls.push_back("clear " + std::to_string(top) + " " + std::to_string(bottom));
    }
    void RedrawInterface() override { mCalls.push_back("redraw"); }
    std::vector<std::string> Take()
    {
        // The swap empties the list, so each expectation covers just the frames since the last
        // Take.
        std::vector<std::string> out;
        out.swap(mCalls);
        return out;
    }
    std::vector<std::string> mCalls;
    float mAspect = 0.0f;
};

using Strings = std::vector<std::string>;

TEST(ZVFrameEffectsTest, FadesTakeTheirDurationFromWhereTheyStandAndStopWhilePaused)
{
    struct Step {
        uint32_t delta;
        bool paused;
        float brightness;
    };
    // A duration of 0 ends at the first unpaused frame with time in it: in "out at once" a paused
    // 16 and an unpaused 0 leave 1.0, and the next 16 gives 0.0.
    struct Case {
        const char* what;
        float start;
        bool fadeIn;
        uint32_t duration;
        std::vector<Step> steps;
    } cases[] = {
        {"out from half", 0.5f, false, 2000, {{1000, false, 0.25f}, {500, true, 0.25f}, {1000, false, 0.0f}, {9, false, 0.0f}}},
        {"in from zero", 0.0f, true, 1000, {{250, false, 0.25f}, {750, false, 1.0f}, {5000, false, 1.0f}}},
        {"in at once", 0.2f, true, 0, {{0, true, 0.2f}, {16, false, 1.0f}}},
        {"out at once", 1.0f, false, 0, {{16, true, 1.0f}, {0, false, 1.0f}, {16, false, 0.0f}}},
        {"huge frame", 1.0f, false, 0, {{0xFFFFFFFFu, false, 0.0f}}},
    };
    for (const Case& c : cases) {
        ZVFrameEffects e;
        RecordingBars bars;
        // Set before the fade starts, which spreads the remaining distance over the duration: from
        // 0.5 over 2000 ms, 1000 ms takes off 0.25, where a fade from 1.0 would lose 0.5.
        e.mBrightness = c.start;
        if (c.fadeIn)
            e.StartFadeIn(c.duration);
        else
            e.StartFadeOut(c.duration);
        for (const Step& s : c.steps) {
            e.Advance(s.delta, s.paused, false, bars);
            EXPECT_FLOAT_EQ(e.mBrightness, s.brightness) << c.what << " after " << s.delta;
        }
        EXPECT_TRUE(bars.mCalls.empty()) << c.what; // no bars without movie mode
    }
}

// The view is 1600 by 1200. Halfway through the 1000 ms each bar is 85 high (85 to 1115), at the
// end 170 (170 to 1030).
TEST(ZVFrameEffectsTest, MovieModeClosesTheBarsAndLeavingRestoresTheGameView)
{
    ZVFrameEffects e;
    RecordingBars bars;
    e.StartEnterMovieMode(1000);
    e.Advance(500, false, false, bars);
    EXPECT_EQ(bars.Take(), (Strings{"view 0 85 1600 1115 aspect", "clear 85 1115"}));
    EXPECT_EQ(e.mBarsDrawn, 1);
    e.Advance(100, true, false, bars); // paused: the bars stand
    EXPECT_TRUE(bars.Take().empty());
    // The flag tells of the latest frame alone, so a paused frame that draws no bars sets it back
    // to 0.
    EXPECT_EQ(e.mBarsDrawn, 0);
    // The paused 100 ms did not count: 500 + 500 is exactly the full 1000. The last closing frame
    // leaves the bars pending, and the next frame reports them drawn.
    e.Advance(500, false, false, bars);
    EXPECT_EQ(bars.Take(), (Strings{"view 0 170 1600 1030 aspect", "clear 170 1030"}));
    EXPECT_EQ(e.mBarsPending, 1);
    // At full height they are cleared again every frame; the first of those
    // frames reports the bars drawn.
    e.Advance(16, false, false, bars);
    EXPECT_EQ(bars.Take(), (Strings{"view 0 170 1600 1030", "clear 170 1030"}));
    EXPECT_EQ(e.mBarsDrawn, 1);
    e.Advance(16, false, false, bars);
    EXPECT_EQ(bars.Take(), (Strings{"view 0 170 1600 1030", "clear 170 1030"}));
    EXPECT_EQ(e.mBarsDrawn, 0);
    // The scenario's cinematics keep the bars' aspect ratio.
    e.Advance(16, false, true, bars);
    // The open part between the bars is 1030 - 170 = 860 high.
    EXPECT_FLOAT_EQ(bars.mAspect, 1600.0f / 860.0f);
    bars.Take();

    e.StartLeaveMovieMode(1000);
    // One frame covers the whole way back, and the interface is redrawn before the view is set.
    e.Advance(1000, false, false, bars);
    EXPECT_EQ(bars.Take(), (Strings{"redraw", "view 0 0 1600 1085", "clear 0 1085"}));
    e.Advance(16, false, false, bars);
    EXPECT_TRUE(bars.Take().empty());
    EXPECT_FLOAT_EQ(e.mLetterbox, 1.0f);
}

// The phase gains 0.0008 per millisecond, paused or not: 500 ms give 0.4, and 10000 ms are eight
// whole turns that change nothing.
TEST(ZVFrameEffectsTest, PhaseAdvancesEightTenthsASecondAndWraps)
{
    struct Case {
        uint32_t delta;
        bool paused;
        float phase;
    } steps[] = {
        {500, false, 0.4f}, {500, true, 0.8f}, {250, false, 0.0f}, // reaches 1.0: back to 0
        {1, false, 0.0f},                                          // below 0.001 rounds to 0
        {2, false, 0.0016f}, {10000, false, 0.0016f},              // whole turns come off
    };
    ZVFrameEffects e;
    RecordingBars bars;
    for (const Case& s : steps) {
        e.Advance(s.delta, s.paused, false, bars);
        // The tolerance is below 0.0008, so it still tells a phase rounded to 0 from one left at a
        // millisecond's worth.
        EXPECT_NEAR(e.mPhase, s.phase, 1e-4) << s.delta;
        EXPECT_GE(e.mPhase, 0.0f);
        EXPECT_LT(e.mPhase, 1.0f);
    }
}

TEST(ZVFrameEffectsTest, ResetShowsAFullBrightView)
{
    ZVFrameEffects e;
    RecordingBars bars;
    e.StartFadeOut(100);
    e.StartEnterMovieMode(100);
    e.Advance(50, false, false, bars);
    // Both effects are halfway here. The frame after the reset shows that their movement has
    // stopped too, not just that the values were put back.
    e.Reset();
    e.Advance(16, false, false, bars);
    EXPECT_FLOAT_EQ(e.mBrightness, 1.0f);
    EXPECT_FLOAT_EQ(e.mLetterbox, 1.0f);
}

} // namespace
