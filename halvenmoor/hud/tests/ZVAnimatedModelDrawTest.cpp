// The models of the animated buttons and animation backgrounds: queued at
// the draw phase, painted over their form's polygons in the UI plane
// through a camera that shows the plane pixel for pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVUICAnimationControl.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// The descriptor can be had only between LoadMedia and UnloadMedia, so a test can tell a loaded
// model from an unloaded one by whether GetDescriptor returns null.
struct Media : ZVAnimationMedia {
    RTSUnitDescriptor* descriptor = nullptr;
    RTSUnitDescriptor* loaded = nullptr;
    long LoadMedia() override
    {
        loaded = descriptor;
        return 0;
    }
    long UnloadMedia() override
    {
        loaded = nullptr;
        return 0;
    }
    RTSUnitDescriptor* GetDescriptor() const override { return loaded; }
};

// Holds one reference to a descriptor whose animations 0 and 13 run over frames 0 to 9 at 100 ms
// each. The frame expected in a test is thus the elapsed time divided by 100, rounded down.
struct Descriptor {
    RTSUnitDescriptor* d = new RTSUnitDescriptor();
    Descriptor()
    {
        for (uint32_t kind : {0u, 13u}) {
            d->mAnimationTiming[kind] = {};
            d->mAnimationTiming[kind].mFirstFrame = 0;
            d->mAnimationTiming[kind].mLastFrame = 9;
            d->mAnimationTiming[kind].mFrameDuration = 100;
            d->mAnimationTiming[kind].mLoops = 1;
        }
    }
    ~Descriptor() { d->Dereference(); }
};

// Hands out whatever rasterizer the fixture has set, and null until then.
struct RasterDisplay : uitest::Display {
    GERasterizer* rasterizer = nullptr;
    GERasterizer* GetRasterizer() const override { return rasterizer; }
};

// What the painter saw, written into the rasterizer's log so that its place
// among the state changes shows.
struct Painted {
    std::vector<ZVUIPlaneModel> models;
    std::vector<GE2DPoint> pixels; // each model's anchor through the viewport in force
};

// Runs a form under a fixed clock with a recording rasterizer and a painter that only notes what
// it is given. The clock and the painter are global, so TearDown has to put both back for the
// tests that follow.
class AnimatedModelDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Time 1000 is the zero point of the animations; the tests move the clock on from here.
        TMFixTimeForTesting(true, 1000);
        display.rasterizer = &rasterizer;
        form->GetEntityGroup(0)->Enable();
        manager.AddForm(form); // the manager deletes it
        ZVUIPlaneModels::SetPainter([this](const ZVUIPlaneModel& m, GERasterizer& r, unsigned long s) {
            rasterizer.Log("Paint");
            painted.models.push_back(m);
            GE2DPoint pixel;
            const GE3DPoint& at = m.mTransformation.GetPosition();
            // The y value is set to 0 to put the anchor on the UI plane, so that the viewport in
            // force at the time of painting maps it to its pixel.
            r.GetViewport(s).ConvertWorldToPixel(GE3DPoint(at.GetX(), 0.0f, at.GetZ()), pixel);
            painted.pixels.push_back(pixel);
        });
        media.descriptor = model.d;
    }
    void TearDown() override
    {
        manager.PopAll();
        // The painter captures the fixture, so it must not outlive it.
        ZVUIPlaneModels::SetPainter(nullptr);
        TMFixTimeForTesting(false);
    }
    // Gives the index of the first match at or after from, or calls.size() when there is none. A
    // start past the end is cut back to the end, so the result of a failed search can be passed on
    // as from.
    static size_t Find(const std::vector<std::string>& calls, const std::string& text, size_t from = 0)
    {
        auto it = std::find(calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())), calls.end(),
                            text);
        return static_cast<size_t>(it - calls.begin());
    }

    uitest::Devices devices;
    RasterDisplay display;
    GERecordingRasterizer rasterizer;
    ZVUIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm* form = new UIForm(4, 1, &manager, 40, false);
    Descriptor model;
    Media media;
    Painted painted;
};

} // namespace

TEST(UIPlaneViewport, ShowsThePlanePixelForPixel)
{
    struct Case {
        float width, height, x, z, px, py;
    };
    // The origin of the plane is the centre of the window, x runs right and z runs up: on 800 x
    // 600 the point (100, 50) lands at 400 + 100 = 500 and 300 - 50 = 250.
    for (const Case& c : {Case{800, 600, 0, 0, 400, 300}, Case{800, 600, 100, 50, 500, 250},
                          Case{800, 600, -400, 300, 0, 0}, Case{1024, 768, 512, -384, 1024, 768},
                          Case{1600, 1200, -17.5f, 3.25f, 782.5f, 596.75f}, Case{640, 480, 1, -1, 321, 241}}) {
        const GEViewport viewport = ZVUIPlaneModels::MakeViewport(c.width, c.height);
        GE2DPoint pixel;
        viewport.ConvertWorldToPixel(GE3DPoint(c.x, 0.0f, c.z), pixel);
        EXPECT_NEAR(pixel.GetX(), c.px, 0.01f) << c.width << " " << c.x;
        EXPECT_NEAR(pixel.GetY(), c.py, 0.01f) << c.height << " " << c.z;
        // Deeper points stay on the screen (the models stand behind the plane).
        GE3DPoint normalized;
        float w = 0.0f;
        // The y axis is the depth here; a point one window width behind the plane must still fall
        // strictly between the near and far limits.
        viewport.ConvertWorldToNormalized(GE3DPoint(c.x, c.width, c.z), normalized, w);
        EXPECT_GT(w, 0.0f);
        EXPECT_GT(normalized.GetZ(), 0.0f);
        EXPECT_LT(normalized.GetZ(), 1.0f);
    }
    // A degenerate window still gives a usable camera.
    GE2DPoint pixel;
    ZVUIPlaneModels::MakeViewport(0.0f, -5.0f).ConvertWorldToPixel(GE3DPoint(0, 0, 0), pixel);
    EXPECT_TRUE(std::isfinite(pixel.GetX()) && std::isfinite(pixel.GetY()));
}

TEST(UIPlaneQueue, OneCopyAnOwnerAndNoneWithoutAModel)
{
    Descriptor model;
    ZVUIPlaneModels queue;
    ZVUIPlaneModel drawn;
    int a = 0, b = 0;
    queue.Queue(&a, drawn); // no descriptor
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    drawn.mDescriptor = model.d;
    drawn.mCurrentFrame = 4;
    queue.Queue(&a, drawn);
    drawn.mCurrentFrame = 5;
    // The second call does not replace the first: the copy kept is the one with frame 4, not 5.
    queue.Queue(&a, drawn); // the same owner in the same pass
    queue.Queue(&b, drawn);
    ASSERT_EQ(queue.GetQueuedCount(), 2u);
    EXPECT_EQ(queue.GetQueued(0).mCurrentFrame, 4u);
    // Without a rasterizer or a painter the pass ends with nothing painted.
    EXPECT_EQ(queue.Draw(nullptr, 0, 800, 600), 0u);
    // The queue is emptied even when nothing could be painted, so stale copies cannot reach the
    // next pass.
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    GERecordingRasterizer rasterizer;
    queue.Queue(&a, drawn);
    ZVUIPlaneModels::SetPainter(nullptr);
    EXPECT_EQ(queue.Draw(&rasterizer, 0, 800, 600), 0u);
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    // With no painter the rasterizer is left alone altogether: no viewport or depth state is set.
    EXPECT_TRUE(rasterizer.calls.empty());
}

TEST_F(AnimatedModelDraw, TheButtonsModelIsPaintedOverItsFormAtItsCentreThenTheStatesReturn)
{
    // 200 x 100 at (300, 250) on 800 x 600: centre (400, 300), the screen's.
    auto* button = new ZVUICAnimationControl(9, &media, GERectangle(300, 250, 500, 350), form, 0, 0, 1.0f, 0.25f);
    // This rectangle, 40 x 20 at (10, 20), has its centre at (30, 30).
    auto* second = new ZVUICAnimationControl(10, &media, GERectangle(10, 20, 50, 40), form, 1, 0, 1.0f, 0.0f);
    form->AddControl(button, 0);
    form->AddControl(second, 0);
    manager.Push(form, false);
    // This is the state the drawing must restore. The log is cleared afterwards so that this call
    // is not mistaken for the restoring one.
    rasterizer.SetZBuffer(0, 0);
    rasterizer.calls.clear();
    // The button was made at 1000, so 250 ms have passed by the time of the copy phase.
    TMFixTimeForTesting(true, 1250);
    // The copy phase goes first, since it advances the animation whose frame the draw phase then
    // queues.
    manager.CopyData();
    manager.DrawPolygons();
    ASSERT_EQ(painted.models.size(), 2u);
    const std::vector<std::string>& calls = rasterizer.calls;
    // The plane's viewport and depth come first, the UI's states return last.
    const size_t viewport = Find(calls, "Viewport 0 1 0");
    const size_t depth = Find(calls, "ZBuffer 3 0");
    const size_t paint = Find(calls, "Paint");
    // Searching from the first paint shows that the restoring call comes after it; the check
    // against calls.size() below shows that it was found at all.
    const size_t back = Find(calls, "ZBuffer 0 0", paint);
    EXPECT_LT(viewport, depth);
    EXPECT_LT(depth, paint);
    EXPECT_LT(back, calls.size());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Paint"), 2);
    EXPECT_EQ(rasterizer.GetZBuffer(0), 0u);
    // Both anchors land on their rectangles' centres.
    std::vector<std::pair<float, float>> at;
    for (const GE2DPoint& p : painted.pixels) at.emplace_back(p.GetX(), p.GetY());
    // Sorting by x makes the check independent of the order of painting: the small button at 30
    // comes first, the large one at 400 second.
    std::sort(at.begin(), at.end());
    EXPECT_NEAR(at[0].first, 30.0f, 0.01f);
    EXPECT_NEAR(at[0].second, 30.0f, 0.01f);
    EXPECT_NEAR(at[1].first, 400.0f, 0.01f);
    EXPECT_NEAR(at[1].second, 300.0f, 0.01f);
    // The copies carry the animation as it was advanced: 250 ms into idle.
    const auto big = std::find_if(painted.models.begin(), painted.models.end(),
                                  [](const ZVUIPlaneModel& m) { return m.mSize == 50.0f; });
    ASSERT_NE(big, painted.models.end());
    EXPECT_EQ(big->mAnimation, 13u);
    // 250 ms at 100 ms a frame is 2.5, so frame 2 is showing.
    EXPECT_EQ(big->mCurrentFrame, 2u);
    EXPECT_EQ(big->mDescriptor, model.d);
    EXPECT_EQ(manager.GetPlaneModels().GetQueuedCount(), 0u);
    // Nothing is painted without the painter; the queue still empties.
    ZVUIPlaneModels::SetPainter(nullptr);
    // Asks for a full redraw, so that the pass has something to draw although no control has
    // changed.
    manager.RedrawAll();
    manager.CopyData();
    manager.DrawPolygons();
    EXPECT_EQ(painted.models.size(), 2u);
    EXPECT_EQ(manager.GetPlaneModels().GetQueuedCount(), 0u);
    // The form leaves the manager's stack before its controls are removed, and the controls leave
    // the form before they are deleted, so neither is left with a dangling pointer.
    manager.PopAll();
    form->RemoveControl(button, 0);
    form->RemoveControl(second, 0);
    delete button;
    delete second;
}

TEST_F(AnimatedModelDraw, TheBackgroundAdvancesWhenDrawnAndQueuesOnceAPass)
{
    UILayoutUtility layout;
    layout.SetLeft(0, 0.0f);
    layout.SetTop(0, 0.0f);
    layout.SetRight(0, 800.0f);
    layout.SetBottom(0, 600.0f);
    auto* background = new ZVUIBAnimationBackground(1, &media, layout, form, 1, true, 1.0f);
    form->AddBackground(background);
    background->LoadBackground();
    background->Open();
    // 330 ms after the background was opened at 1000, the animation stands at frame 3.
    TMFixTimeForTesting(true, 1330);
    background->DrawBackground(GERectangle(0, 0, 100, 100));
    background->DrawBackground(GERectangle(100, 100, 200, 200)); // a second area of the same pass
    ASSERT_EQ(manager.GetPlaneModels().GetQueuedCount(), 1u);
    EXPECT_EQ(manager.GetPlaneModels().GetQueued(0).mCurrentFrame, 3u);
    // The expected size is half the 600-pixel height of the layout, not of the 100 x 100 area
    // being redrawn.
    EXPECT_FLOAT_EQ(manager.GetPlaneModels().GetQueued(0).mSize, 300.0f);
    // Called directly, because the background was drawn by hand and not through the manager's own
    // draw phase. The anchor must land on the centre of the 800 x 600 layout.
    manager.DrawOverFormPolygons(form);
    ASSERT_EQ(painted.pixels.size(), 1u);
    EXPECT_NEAR(painted.pixels[0].GetX(), 400.0f, 0.01f);
    EXPECT_NEAR(painted.pixels[0].GetY(), 300.0f, 0.01f);
    // Unloaded, it has no model to queue.
    background->UnloadBackground();
    background->DrawBackground(GERectangle(0, 0, 100, 100));
    // The draw above had already emptied the queue, so a count of 0 shows that the unloaded
    // background added nothing.
    EXPECT_EQ(manager.GetPlaneModels().GetQueuedCount(), 0u);
}
