// Sliders and scroll bars through the input system on the test clock: the
// value's clamping and its thumb, drags, track paging, the arrows' stepping
// and the scroll bar's geometry.
#include <gtest/gtest.h>

#include "corvane/ui/UISlider.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;
using uitest::TriggerLog;

struct SliderFixture : ControlFixture {
    TriggerLog log;
};

// A horizontal slider over x 10 to 109, 19 pixels high: its thumb is 19
// pixels square and its left edge runs from 10 to 90.
TEST_F(SliderFixture, ValueClampsAndMovesTheThumb)
{
    Open();
    auto& slider = Make<UISlider>(1, GERectangle(10.0f, 10.0f, 109.0f, 29.0f), UISlider::kHorizontal, form.get(), 0,
                                  0, 0);
    Add(slider);
    log.Watch(slider, 1000);
    Show();
    EXPECT_EQ(slider.GetTrackStart(), 10);
    EXPECT_EQ(slider.GetLastThumbPosition(), 90);
    slider.SetRange(0, 80);
    struct Case {
        long set, value;
        float thumbLeft;
        size_t fired;
    };
    for (const Case c : {Case{40, 40, 50, 1}, Case{500, 80, 90, 1}, Case{80, 80, 90, 0}, Case{-3, 0, 10, 1},
                         Case{0, 0, 10, 0}}) {
        SCOPED_TRACE(c.set);
        log.names.clear();
        slider.SetCurrentRangeValue(c.set);
        Step();
        EXPECT_EQ(slider.GetCurrentRangeValue(), c.value);
        EXPECT_FLOAT_EQ(slider.GetThumbRectangle().GetLeft(), c.thumbLeft);
        EXPECT_FLOAT_EQ(slider.GetThumbRectangle().GetRight() - slider.GetThumbRectangle().GetLeft(), 19.0f);
        EXPECT_EQ(log.names.size(), c.fired);
    }
    // A narrower range pulls the value in; equal ends map everything to the minimum.
    slider.SetCurrentRangeValue(60);
    slider.SetRange(0, 30);
    EXPECT_EQ(slider.GetCurrentRangeValue(), 30);
    slider.SetRange(5, 5);
    EXPECT_EQ(slider.GetCurrentRangeValue(), 5);
    EXPECT_EQ(slider.GetPixelsPerUnit(), 0.0f);
    EXPECT_EQ(slider.GetRangeFromLoc(GE2DPoint(50.0f, 0.0f)), 5);
    EXPECT_EQ(slider.GetRangeFromLoc(GE2DPoint(90.0f, 0.0f)), 5);
}

TEST_F(SliderFixture, DragFiresOnEveryMoveWithExactEnds)
{
    Open();
    auto& slider = Make<UISlider>(1, GERectangle(10.0f, 10.0f, 109.0f, 29.0f), UISlider::kHorizontal, form.get(), 0,
                                  0, 0);
    Add(slider);
    log.Watch(slider, 1000);
    log.Watch(slider, 1008);
    slider.SetRange(0, 1000);
    Show();
    MoveTo(15, 20); // on the thumb, 5 pixels into it
    Left(true);
    EXPECT_TRUE(slider.GetIsDragging());
    log.names.clear();
    struct Move {
        float x;
        long value;
    };
    // Thumb edge = mouse - 5, value = (edge - 10) x 12.5: far right gives the
    // maximum, far left the minimum.
    for (const Move m : {Move{45, 375}, Move{45, 375}, Move{300, 1000}, Move{94, 987}, Move{-50, 0}, Move{16, 12}}) {
        MoveTo(m.x, 20);
        EXPECT_EQ(slider.GetCurrentRangeValue(), m.value) << m.x;
    }
    EXPECT_EQ(log.Count("1000"), 6u) << "one per move, also when the value stays";
    Left(false);
    EXPECT_FALSE(slider.GetIsDragging());
    EXPECT_EQ(log.Count("1008"), 1u);
    EXPECT_EQ(slider.GetCurrentRangeValue(), 12) << "a drag's release does not page";
}

TEST_F(SliderFixture, TrackClicksPageTowardsTheMouse)
{
    Open();
    auto& slider = Make<UISlider>(1, GERectangle(10.0f, 10.0f, 109.0f, 29.0f), UISlider::kHorizontal, form.get(), 0,
                                  0, 0);
    Add(slider);
    log.Watch(slider, 1008);
    slider.SetRange(0, 100);
    slider.SetCurrentRangeValue(50);
    Show();
    struct Click {
        unsigned long page;
        float x;
        long value;
    };
    // The thumb starts at 50 (left edge 50, 19 wide).
    for (const Click c : {Click{30, 100, 80}, Click{30, 100, 100}, Click{30, 20, 70}, Click{0, 20, 70},
                          Click{0, 100, 70}}) {
        SCOPED_TRACE(c.x);
        slider.SetPageSize(c.page);
        log.names.clear();
        MoveTo(c.x, 20);
        const long before = slider.GetCurrentRangeValue();
        Left(true);
        EXPECT_EQ(slider.GetCurrentRangeValue(), before) << "nothing moves before the release";
        Left(false);
        EXPECT_EQ(slider.GetCurrentRangeValue(), c.value);
        EXPECT_EQ(log.Count("1008"), 1u);
    }
}

TEST_F(SliderFixture, ScrollBarGeometry)
{
    Open();
    auto& bar = Make<UIScrollBar>(1, GE2DPoint(100.0f, 50.0f), 200.0f, UISlider::kVertical, form.get(), 0, 5, 5);
    EXPECT_EQ(bar.GetRectangle(), GERectangle(100.0f, 50.0f, 118.0f, 248.0f));
    EXPECT_EQ(bar.GetType(), 7u);
    EXPECT_EQ(bar.GetSlider()->GetRectangle(), GERectangle(100.0f, 70.0f, 120.0f, 230.0f));
    EXPECT_EQ(bar.GetSlider()->GetTrackStart(), 72);
    EXPECT_EQ(bar.GetSlider()->GetLastThumbPosition(), 209);
    EXPECT_EQ(bar.GetDecrementButton()->GetRectangle(), GERectangle(100.0f, 50.0f, 119.0f, 69.0f));
    EXPECT_EQ(bar.GetIncrementButton()->GetRectangle(), GERectangle(100.0f, 230.0f, 119.0f, 249.0f));
    EXPECT_EQ(bar.GetIncrementButton()->GetDirection(), 0u);
    EXPECT_EQ(bar.GetDecrementButton()->GetDirection(), 1u);
    auto& across = Make<UIScrollBar>(2, GE2DPoint(0.0f, 0.0f), 100.0f, UISlider::kHorizontal, form.get(), 1, 0, 0);
    EXPECT_EQ(across.GetRectangle(), GERectangle(0.0f, 0.0f, 98.0f, 18.0f));
    EXPECT_EQ(across.GetSlider()->GetRectangle(), GERectangle(20.0f, 0.0f, 80.0f, 20.0f));
    EXPECT_EQ(across.GetIncrementButton()->GetRectangle().GetLeft(), 80.0f);

    // Moving the bar lays its parts out again on the new place.
    bar.SetLocation(GE2DPoint(10.0f, 20.0f));
    EXPECT_EQ(bar.GetRectangle(), GERectangle(10.0f, 20.0f, 28.0f, 218.0f));
    EXPECT_EQ(bar.GetSlider()->GetRectangle(), GERectangle(10.0f, 40.0f, 29.0f, 197.0f));
    EXPECT_EQ(bar.GetIncrementButton()->GetRectangle().GetTop(), 198.0f);
    EXPECT_EQ(bar.GetDecrementButton()->GetRectangle().GetTop(), 20.0f);
    EXPECT_EQ(bar.GetSlider()->GetTrackStart(), 40);
    EXPECT_EQ(bar.GetSlider()->GetLastThumbPosition(), 198 - 19);
}

TEST_F(SliderFixture, HeldArrowStepsAtOnceAfterTheDelayThenEveryInterval)
{
    Open();
    auto& bar = Make<UIScrollBar>(1, GE2DPoint(100.0f, 50.0f), 200.0f, UISlider::kVertical, form.get(), 0, 0, 0);
    Add(bar);
    log.Watch(*bar.GetSlider(), 1000);
    bar.SetRange(0, 1000);
    Show();
    MoveTo(110, 240); // the increment arrow
    const uint32_t pressedAt = clock.Milliseconds();
    Left(true);
    EXPECT_EQ(bar.GetSlider()->GetCurrentRangeValue(), 1) << "the press steps at once";
    EXPECT_EQ(form->GetMouseCaptured(), &bar) << "the arrow's capture is the bar's";
    std::vector<uint32_t> steps;
    long last = 1;
    for (int i = 0; i < 100; ++i) {
        Step(10);
        if (bar.GetSlider()->GetCurrentRangeValue() != last) {
            last = bar.GetSlider()->GetCurrentRangeValue();
            steps.push_back(clock.Milliseconds() - pressedAt);
        }
    }
    ASSERT_GE(steps.size(), 5u);
    EXPECT_GE(steps[0], 500u);
    EXPECT_LE(steps[0], 520u);
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i] - steps[i - 1], 100u) << i;
        EXPECT_LE(steps[i] - steps[i - 1], 110u) << i;
    }
    Left(false);
    const long released = bar.GetSlider()->GetCurrentRangeValue();
    for (int i = 0; i < 30; ++i) Step(10);
    EXPECT_EQ(bar.GetSlider()->GetCurrentRangeValue(), released) << "releasing stops the stepping";
    EXPECT_FALSE(form->GetIsMouseCaptured());

    // The decrement arrow steps down; the thumb drags through the bar.
    MoveTo(110, 55);
    Left(true);
    Left(false);
    EXPECT_EQ(bar.GetSlider()->GetCurrentRangeValue(), released - 1);
    const float thumbTop = bar.GetSlider()->GetThumbRectangle().GetTop();
    MoveTo(110, thumbTop + 5);
    Left(true);
    MoveTo(110, 500);
    EXPECT_EQ(bar.GetSlider()->GetCurrentRangeValue(), 1000);
    Left(false);
}

} // namespace
