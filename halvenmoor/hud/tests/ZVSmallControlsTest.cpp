/*
 * Checks a ping meter, a colour button, an animated button and an animated background by calling
 * their methods directly, with a null form and no simulated input. The animated controls share a
 * fake media object that hands out its descriptor only while loaded and keeps a net count of
 * loads, so a test can see that loading and unloading balance. DescriptorHolder owns that
 * descriptor and must outlive the controls that play it. The two animated button tests also freeze
 * the clock, which is global, and release it at their end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corvane/graphics/GERhombus.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/hud/ZVUIBColor.h"
#include "halvenmoor/hud/ZVUICAnimationControl.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "halvenmoor/hud/ZVUICPing.h"

// The result is the smaller of level + 1 and 5. The largest unsigned level is the edge case:
// adding one first would wrap to 0 and light nothing, so the limit has to apply before the
// addition can overflow.
TEST(PingMeter, LightsLevelPlusOneBarsAndNeverMoreThanFive)
{
    ZVUICPing ping(3, GERectangle(10.0f, 20.0f, 70.0f, 32.0f), nullptr, 0);
    struct Case {
        uint32_t level, bars;
    };
    for (const Case& c : {Case{0, 1}, Case{2, 3}, Case{4, 5}, Case{5, 5}, Case{9, 5}, Case{0xFFFFFFFFu, 5}}) {
        ping.SetLevel(c.level);
        EXPECT_EQ(ping.GetLitBarCount(), c.bars) << c.level;
    }
}

TEST(PingMeter, EachBarIsFiveSixthsOfItsFifth)
{
    ZVUICPing ping(3, GERectangle(10.0f, 20.0f, 70.0f, 32.0f), nullptr, 0);
    // step 12: bars at 10, 22, 34, 46, 58, each floor(left + 10) wide.
    for (uint32_t i = 0; i < ZVUICPing::kBarCount; ++i) {
        const GERectangle& r = ping.GetBar(i).GetRectangle();
        // Each edge is floored to a whole number. 0.833333 is slightly less than five sixths, so
        // 12 x 0.833333 is just under 10 and the first bar's right edge floors from just under 20
        // to 19.
        float left = std::floor(10.0f + static_cast<float>(i) * 12.0f);
        EXPECT_EQ(r.GetLeft(), left) << i;
        EXPECT_EQ(r.GetRight(), std::floor(left + 12.0f * 0.833333f)) << i;
        EXPECT_EQ(r.GetTop(), 20.0f);
        EXPECT_EQ(r.GetBottom(), 32.0f);
        GEColor c0, c1, c2, c3;
        ping.GetBar(i).GetColorPerVertex(c0, c1, c2, c3);
        EXPECT_EQ(c0.GetGreen(), 1.0f);
        EXPECT_EQ(c2.GetRed(), 0.0f);
    }
    // The step is now 100 / 5 = 20, so bar 4 starts at 80 and ends at 80 + 16.67, floored to 96.
    ping.SetRectangle(GERectangle(0.0f, 0.0f, 100.0f, 8.0f)); // the bars follow
    EXPECT_EQ(ping.GetBar(4).GetRectangle().GetLeft(), 80.0f);
    EXPECT_EQ(ping.GetBar(4).GetRectangle().GetRight(), 96.0f);
}

TEST(ColorButton, ClicksStepThroughSixteenColoursAndWrap)
{
    // The constructor takes a point and no size; the control makes itself 24 by 24, from (10, 20)
    // to (34, 44).
    ZVUIBColor button(15, 4, GE2DPoint(10.0f, 20.0f), nullptr, 0);
    EXPECT_EQ(button.GetRectangle().GetRight(), 34.0f);
    EXPECT_EQ(button.GetRectangle().GetBottom(), 44.0f);
    button.MouseLButtonUp();
    EXPECT_EQ(button.GetColorIndex(), 0);
    button.MouseRButtonUp();
    EXPECT_EQ(button.GetColorIndex(), 15);
    button.MouseRButtonUp();
    EXPECT_EQ(button.GetColorIndex(), 14);
    struct Case {
        int32_t in, out;
    };
    // Values out of range go to the opposite end and are not reduced modulo 16: 99 gives 0, not 3,
    // and -100 gives 15, not 12.
    for (const Case& c : {Case{16, 0}, Case{99, 0}, Case{-1, 15}, Case{-100, 15}, Case{7, 7}}) {
        button.SetColorIndex(c.in);
        EXPECT_EQ(button.GetColorIndex(), c.out) << c.in;
    }
}

namespace {

// The descriptor is what a load will provide, and loaded is what the control can get now, null
// before loading and after unloading. The fake only lends the pointer and takes no reference.
struct FakeMedia : ZVAnimationMedia {
    RTSUnitDescriptor* descriptor = nullptr;
    RTSUnitDescriptor* loaded = nullptr;
    int loads = 0;
    long LoadMedia() override
    {
        ++loads;
        loaded = descriptor;
        return 0;
    }
    long UnloadMedia() override
    {
        --loads;
        loaded = nullptr;
        return 0;
    }
    RTSUnitDescriptor* GetDescriptor() const override { return loaded; }
};

// FireEvent is replaced by a recorder, so event kinds are noted in order and nothing is run.
// Capture is a plain flag because no form is there to grant it.
struct RecordingButton : ZVUICAnimationControl {
    using ZVUICAnimationControl::ZVUICAnimationControl;
    std::vector<unsigned long> fired;
    bool capture = false;
    void FireEvent(unsigned long kind) override { fired.push_back(kind); }
    bool GetHasCapture() const override { return capture; }
};

// Holds the reference that comes with new and drops it in the destructor. Tests declare it before
// the control, so it is destroyed after it.
struct DescriptorHolder {
    RTSUnitDescriptor* d = new RTSUnitDescriptor();
    DescriptorHolder()
    {
        d->mAnimationTiming[0] = {};
        d->mAnimationTiming[0].mFirstFrame = 0;
        d->mAnimationTiming[0].mLastFrame = 3;
        d->mAnimationTiming[0].mFrameDuration = 100;
        // Animation 0, the pressed one, does not loop and so can finish after its four frames.
        // Animation 13, the idle one, loops over frames 10 to 12.
        d->mAnimationTiming[0].mLoops = 0;
        d->mAnimationTiming[13].mFirstFrame = 10;
        d->mAnimationTiming[13].mLastFrame = 12;
        d->mAnimationTiming[13].mFrameDuration = 100;
        d->mAnimationTiming[13].mLoops = 1;
    }
    ~DescriptorHolder() { d->Dereference(); }
};

} // namespace

TEST(AnimatedButton, PressAndReleaseFireTheButtonEventsOnlyInside)
{
    DescriptorHolder holder;
    FakeMedia media;
    media.descriptor = holder.d;
    TMFixTimeForTesting(true, 5000);
    // Without a form the mouse is at (0, 0): outside the first, inside the second.
    struct Case {
        GERectangle rectangle;
        std::vector<unsigned long> events;
    };
    for (const Case& c : {Case{GERectangle(10, 10, 50, 50), {1007}},
                          Case{GERectangle(-10, -10, 30, 30), {1007, 1008}}}) {
        // The button lives for one pass of the loop, so its load is undone before the next pass
        // and the count is 1 each time, then 0 after the loop.
        RecordingButton button(7, &media, c.rectangle, nullptr, 0, 0, 1.0f, 0.0f);
        EXPECT_EQ(media.loads, 1);
        EXPECT_EQ(button.GetAnimation().GetCurrentAnimation(), 13u);
        button.MouseLButtonDown();
        EXPECT_EQ(button.GetAnimation().GetCurrentAnimation(), 0u);
        EXPECT_EQ(button.GetVisualState(), 1u);
        button.MouseLButtonUp();
        // The press handler fires 1007 even when the mouse is outside, since it is called
        // directly. Only the release tests the position, so 1008 needs the mouse inside.
        EXPECT_EQ(button.fired, c.events);
        EXPECT_EQ(button.GetAnimation().GetCurrentAnimation(), 13u);
        EXPECT_EQ(button.GetVisualState(), 0u);
    }
    EXPECT_EQ(media.loads, 0);
    TMFixTimeForTesting(false);
}

TEST(AnimatedButton, MovingWithTheCapturePlaysPressedAndAFinishedAnimationFiresOnce)
{
    DescriptorHolder holder;
    FakeMedia media;
    media.descriptor = holder.d;
    TMFixTimeForTesting(true, 1000);
    RecordingButton button(7, &media, GERectangle(0, 0, 40, 20), nullptr, 0, 0, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(button.GetSize(), 20.0f); // min(40, 20) / 2 x 2
    // Moving plays the pressed animation here because the button believes it holds the capture.
    button.capture = true;
    button.MouseMove(GE2DPoint(5, 5));
    EXPECT_EQ(button.GetAnimation().GetCurrentAnimation(), 0u);
    button.MouseMove(GE2DPoint(100, 5)); // outside: idle again
    EXPECT_EQ(button.GetAnimation().GetCurrentAnimation(), 13u);
    button.MouseMove(GE2DPoint(5, 5));
    // Four frames of 100 ms are over after about 400 ms, but the clock runs on for 1000. The extra
    // CopyData calls show that 1012 fires once and that the drawn copy stays on the last frame, 3.
    for (uint32_t t = 1100; t <= 2000; t += 100) {
        TMFixTimeForTesting(true, t);
        button.CopyData();
    }
    EXPECT_EQ(button.fired, (std::vector<unsigned long>{1012}));
    EXPECT_EQ(button.GetDrawnCopy().mCurrentFrame, 3u);
    EXPECT_EQ(button.GetDrawnCopy().mSize, 20.0f);
    TMFixTimeForTesting(false);
}

TEST(AnimationBackground, TheModelIsCentredInTheRectangle)
{
    DescriptorHolder holder;
    FakeMedia media;
    media.descriptor = holder.d;
    UILayoutUtility layout; // edges as offsets from the left and the top
    layout.SetLeft(0, 100.0f);
    layout.SetTop(0, 50.0f);
    layout.SetRight(0, 300.0f);
    layout.SetBottom(0, 150.0f);
    ZVUIBAnimationBackground background(1, &media, layout, nullptr, 1, true, 0.5f);
    background.LoadBackground();
    EXPECT_TRUE(background.GetIsLoaded());
    background.Open();
    ASSERT_EQ(background.GetRectangle().GetRight(), 300.0f);
    EXPECT_FLOAT_EQ(background.GetSize(), 25.0f); // 0.5 x min(200, 100) / 2
    EXPECT_FLOAT_EQ(background.GetPosition()[0], 200.0f);
    // The rectangle's middle is x = (100 + 300) / 2 and y = (50 + 150) / 2. The vertical value
    // goes into the third component with its sign turned, so screen-down is negative there.
    EXPECT_FLOAT_EQ(background.GetPosition()[2], -100.0f);
    EXPECT_EQ(background.GetAnimation().GetCurrentAnimation(), 13u);
    background.UnloadBackground();
    EXPECT_FALSE(background.GetIsLoaded());
    EXPECT_EQ(media.loads, 0);
}
