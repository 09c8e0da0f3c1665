// Form transitions on the test clock: the fraction, the fade, the slides,
// several transitions at offsets, forms fading in and sliding out through
// the manager with the deferred operations; and the movie control.
#include <gtest/gtest.h>

#include <cmath>

#include "corvane/graphics/GEMovie.h"
#include "corvane/ui/UIFTransition.h"
#include "corvane/ui/UIMovie.h"
#include "UIControlFixture.h"

namespace {

using namespace uitest;

UILayoutUtility At(float l, float t, float r, float b)
{
    // Right and bottom name the last pixel inside: 200 to 599 is 400 pixels wide, which the
    // overlay test sees as a rectangle ending at 600.
    UILayoutUtility layout;
    layout.SetLeft(0, l);
    layout.SetTop(0, t);
    layout.SetRight(0, r);
    layout.SetBottom(0, b);
    return layout;
}

// An 800 x 600 window; the form lies at (200, 100) to (599, 399).
struct TransitionFixture : ::testing::Test {
    // Declared first, so the clock is in place before the manager and the forms are built and goes
    // away after them.
    ManualClock clock;
    Display display;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{1, 1, &manager, 1, false};
    UIForm other{1, 1, &manager, 2, false};
    TransitionFixture()
    {
        form.SetLayout(At(200, 100, 599, 399));
        other.SetLayout(At(0, 0, 99, 99));
    }
    void TearDown() override
    {
        // The form members are destroyed before the manager, so they have to be off its stack by
        // then. UpdateUI runs what is still waiting in the queue.
        manager.PopAll();
        manager.UpdateUI(GE2DPoint(0, 0));
    }
    void Copy(int64_t ms)
    {
        // One frame: time moves first, because CopyData is where the transitions read the clock.
        clock.Advance(ms);
        manager.CopyData();
    }
};

TEST_F(TransitionFixture, FractionOfTheDuration)
{
    UIFTransition t(&form, 1000);
    t.StartTransition(0);
    struct Step {
        int64_t at;
        float fraction;
        bool finished;
    };
    // The clock moves by differences, so now remembers the last absolute time. The fraction
    // reaches 1 at exactly 1000 ms, but the transition finishes only once the time is past its
    // duration, at 1001; this leaves a frame in which the final state can be shown.
    int64_t now = 0;
    for (const Step s : {Step{400, 0.4f, false}, Step{1000, 1.0f, false}, Step{1001, 1.0f, true}}) {
        clock.Advance(s.at - now);
        now = s.at;
        t.CopyData();
        EXPECT_FLOAT_EQ(t.GetPercentageComplete(), s.fraction) << s.at;
        EXPECT_EQ(t.GetIsFinished(), s.finished) << s.at;
    }
    UIFTransition none(&form, 0);
    none.StartTransition(0);
    EXPECT_FLOAT_EQ(none.GetPercentageComplete(), 1.0f) << "a duration of 0 is complete, not 0 / 0";
    EXPECT_FALSE(none.GetIsFinished());
    clock.Advance(1);
    none.CopyData();
    EXPECT_TRUE(none.GetIsFinished());
    UIFTFractalDisolve still(&form, 10);
    still.StartTransition(0);
    clock.Advance(100);
    still.CopyData();
    EXPECT_FALSE(still.GetIsFinished()) << "its clock never moves";
}

TEST_F(TransitionFixture, FormFadesInThroughTheManager)
{
    form.SetOpenTransition(new UIFTFadingForm(GEColor(0.0f, 0.0f, 0.0f), &form, 500));
    manager.Push(&form, true);
    ASSERT_EQ(form.GetTransitionState(), 1u);
    manager.CopyData(); // starts the fade
    EXPECT_FLOAT_EQ(form.GetOpacityModifier(0), 0.0f);
    struct Step {
        int64_t advance;
        float modifier;
    };
    // The fade lasts 500 ms: 125 gives a quarter, 250 a half, and 251 more lands at 501, just past
    // the end, where the modifier stays at 1 and does not overshoot.
    for (const Step s : {Step{125, 0.25f}, Step{125, 0.5f}, Step{251, 1.0f}}) {
        Copy(s.advance);
        EXPECT_NEAR(form.GetOpacityModifier(0), s.modifier, 1e-5f);
        EXPECT_NEAR(form.GetOpacityModifier(1), s.modifier, 1e-5f);
    }
    auto* fade = dynamic_cast<const UIFTFadingForm*>(form.CreateTransition(0));
    EXPECT_EQ(fade, nullptr) << "type 0 makes none";
    // The form leaves its opening state in a copy step, so one more frame runs before the state is
    // read.
    Copy(10);
    EXPECT_EQ(form.GetTransitionState(), 0u);
    EXPECT_FLOAT_EQ(form.GetOpacityModifier(0), 1.0f);
}

TEST_F(TransitionFixture, FadeOverlayAtAQuarter)
{
    auto* fade = new UIFTFadingForm(GEColor(1.0f, 0.0f, 0.0f), &form, 1000);
    form.SetOpenTransition(fade);
    manager.Push(&form, true);
    manager.CopyData();
    // At 250 of 1000 ms the overlay has faded to 0.75 while the form has risen to 0.25; the two
    // add up to 1. The tolerance for the overlay is one step of an 8-bit channel.
    Copy(250);
    float o[4];
    fade->GetOverlay().GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    EXPECT_NEAR(o[0], 0.75f, 1.0f / 255);
    EXPECT_NEAR(form.GetOpacityModifier(0), 0.25f, 1e-5f);
    EXPECT_EQ(fade->GetOverlay().GetRectangle(), GERectangle(200.0f, 100.0f, 600.0f, 400.0f));
}

TEST_F(TransitionFixture, SlideOffsets)
{
    struct Case {
        const char* name;
        unsigned long direction;
        bool opening;
        int64_t at;
        float ox, oy;
    };
    const Case cases[] = {
        {"in from the right at half", 2, true, 500, 300.0f, 0.0f},
        {"in from the left at the start", 0, true, 0, -599.0f, 0.0f},
        {"direction 7 is the bottom", 7, true, 0, 0.0f, 500.0f},
        {"out to the top at the end", 1, false, 1001, 0.0f, -399.0f},
        {"out to the right at half", 2, false, 500, 300.0f, 0.0f},
    };
    // An offset is measured from the form's place to where it is just out of the 800 by 600
    // window. To the right that is 800 - 200 = 600, so 300 at half time; to the bottom it is 600 -
    // 100 = 500. To the left and the top the form moves by its last pixel, -599 and -399. Opening
    // runs from the full offset to 0, closing from 0 to the full offset.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* slide = new UIFTSlidingForm(c.direction, &form, 1000);
        if (c.opening) {
            form.SetOpenTransition(slide);
            manager.Push(&form, true);
        } else {
            // A closing slide needs a form that is already open, so it is pushed without a
            // transition first and then popped with one.
            form.SetClosedTransition(slide);
            manager.Push(&form, false);
            manager.Pop(true);
        }
        ASSERT_EQ(form.GetTransitionState(), c.opening ? 1u : 2u);
        // Starts the slide at the current time, so the Copy below measures c.at from here.
        manager.CopyData();
        Copy(c.at);
        EXPECT_EQ(slide->GetOffsetX(), c.ox);
        EXPECT_EQ(slide->GetOffsetY(), c.oy);
        // For the cases that start at 0 the slide is at 600, then past its end at 1200, and the
        // third copy leaves a frame for the end to be noticed. After that slide is no longer used,
        // as the form may let go of it.
        for (int i = 0; i < 3; ++i) Copy(600);
        manager.UpdateUI(GE2DPoint(0, 0));
        manager.PopAll();
        manager.UpdateUI(GE2DPoint(0, 0));
        form.SetOpenTransition(nullptr);
        form.SetClosedTransition(nullptr);
    }
}

TEST_F(TransitionFixture, SlidingOutEndsThePopAndTheDeferredPushRunsInUpdateUI)
{
    form.SetClosedTransition(new UIFTSlidingForm(3, &form, 300));
    // The pop cannot finish while the form slides, so it stays queued, and the push made after it
    // queues behind it: two pending operations with form still current. The copy steps only record
    // that the slide ended; UpdateUI then carries out both operations in order.
    manager.Push(&form, false);
    manager.Pop(true);
    manager.Push(&other, false); // waits behind the slide
    EXPECT_EQ(manager.GetCurrentForm(), &form);
    EXPECT_EQ(manager.GetPendingFormOperations().size(), 2u);
    manager.CopyData();
    Copy(200);
    EXPECT_EQ(manager.GetCurrentForm(), &form);
    Copy(200); // past the end
    Copy(10);  // the end is seen in the copy step
    EXPECT_EQ(form.GetTransitionState(), 0u);
    EXPECT_EQ(manager.GetCurrentForm(), &form) << "nothing happens on the drawing side";
    EXPECT_TRUE(manager.GetCloseTransitionEnded());
    manager.UpdateUI(GE2DPoint(0, 0));
    EXPECT_EQ(manager.GetFormStack(), (std::vector<UIForm*>{&other}));
    EXPECT_TRUE(manager.GetPendingFormOperations().empty());
}

// A transition that records its starts and copies.
struct Probe : UIFTransition {
    Probe(UIForm* form, unsigned long duration) : UIFTransition(form, duration) {}
    void StartTransition(unsigned long elapsed) override
    {
        // Records how far into its own duration the transition is told to begin, then lets the
        // base class keep the real timing.
        starts.push_back(elapsed);
        UIFTransition::StartTransition(elapsed);
    }
    long CopyData() override
    {
        ++copies;
        return UIFTransition::CopyData();
    }
    // A settable return value lets a test see whether the call was passed on and its result handed
    // back.
    long DrawPrePolygons() override { return pre; }
    std::vector<unsigned long> starts;
    int copies = 0;
    long pre = 0;
};

TEST_F(TransitionFixture, SeveralTransitionsStartAtTheirOffsets)
{
    UIFMultipleTransitions all(&form, 2000);
    auto* late = new Probe(&form, 150);
    auto* early = new Probe(&form, 5000);
    early->pre = 7;
    all.AddTransition(500, late);
    all.AddTransition(100, early);
    all.StartTransition(0);
    // The offsets are 500 and 100, added out of order. At 300 only the early one is due, and it
    // starts 300 - 100 = 200 ms in, so a coarse frame step does not delay its course.
    clock.Advance(300);
    all.CopyData();
    EXPECT_TRUE(late->starts.empty());
    EXPECT_EQ(early->starts, (std::vector<unsigned long>{200}));
    EXPECT_EQ(all.GetActiveTransitions().size(), 1u);
    EXPECT_EQ(all.DrawPrePolygons(), 7);
    clock.Advance(300); // 600: the late one starts 100 in
    all.CopyData();
    EXPECT_EQ(late->starts, (std::vector<unsigned long>{100}));
    // A transition is copied in the same frame in which it starts.
    EXPECT_EQ(late->copies, 1);
    clock.Advance(100); // 700: the late one is at 200 of 150 and finishes
    all.CopyData();
    EXPECT_EQ(late->copies, 2);
    clock.Advance(100);
    all.CopyData();
    EXPECT_EQ(late->copies, 2) << "no longer copied once finished";
    EXPECT_EQ(all.GetActiveTransitions().size(), 1u);
}

struct FakeMovie : GEMovie {
    // Set by the test to end playback; GetHasCompleted is its opposite.
    bool playing = true;
    int stops = 0;
    UWideString GetFilename() override { return UWideString("intro.avi"); }
    bool GetHasCompleted() const override { return !playing; }
    bool GetIsLooping() const override { return false; }
    bool GetIsPaused() const override { return false; }
    bool GetIsPlaying() const override { return playing; }
    bool GetIsValidFile() const override { return true; }
    long Pause() override { return 0; }
    long Play() override { return 0; }
    long ProcessEvent() override { return 0; }
    long RenderFrame() override { return 0; }
    long Stop() override
    {
        ++stops;
        playing = false;
        return 0;
    }
};

TEST_F(TransitionFixture, PlayingMovieStaysDirty)
{
    auto* movie = new FakeMovie();
    {
        // The inner scope ends the control's life before the movie's, so the checks after it see
        // what the destructor did.
        UIMovie control(1, movie, GERectangle(0.0f, 0.0f, 63.0f, 47.0f), &form, 0);
        // One reference from the creation of the movie and one taken by the control.
        EXPECT_EQ(movie->GetReferenceCount(), 2u);
        EXPECT_EQ(control.GetType(), 10u);
        for (int frame = 0; frame < 3; ++frame) {
            control.CopyData();
            EXPECT_TRUE(control.GetIsDirty()) << frame;
        }
        movie->playing = false;
        control.CopyData();
        EXPECT_FALSE(control.GetIsDirty());
        EXPECT_EQ(control.MouseRButtonUp(), 0);
        EXPECT_EQ(form.GetPopup(), nullptr);
        EXPECT_EQ(control.MouseLButtonDown(), 0);
    }
    // The destructor stops the movie even though playback had already ended, and gives back the
    // control's reference.
    EXPECT_EQ(movie->stops, 1);
    EXPECT_EQ(movie->GetReferenceCount(), 1u);
    movie->Dereference();
}

} // namespace
