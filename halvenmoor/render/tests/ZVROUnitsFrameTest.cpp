/*
 * Draws frames of the unit layer into a recording rasterizer and checks what was drawn: stencil
 * states, circle models, bar and name plate pieces, and camera lines. The fixture fills global
 * tables (records, overlay copies, frame vectors, services) with one selected unit and takes them
 * down again after each test. A test changes the records or mFacts first, then calls Frame, which
 * runs the layer's CopyData and Render, and reads the recorder's lists. Tests that look at
 * silhouettes also call PrepareSharedVertexBuffers before the frame. Expected positions and counts
 * follow from the fixture's 1024 x 768 view.
 */
#include "halvenmoor/render/ZVROUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <string>
#include <vector>

#include "corvane/graphics/GEBanner.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GEVertexBuffer.h"
#include "corvane/graphics/GEViewport.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "halvenmoor/render/ZVHiddenUnitSilhouettes.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"

namespace {

// Adds typed lists to the string log of the base recorder, because the tests compare rectangles,
// transforms and colours that the logged names do not carry.
class FrameRasterizer : public GERecordingRasterizer {
public:
    using GERecordingRasterizer::Draw;
    // Answers from a plain field, so a test can take stencil support away between two frames.
    bool GetCanStencilBuffer(unsigned long) override { return stencil; }
    // Stores a copy of the rectangle in draw order. The bar tests index this list, so its order is
    // part of what they check.
    long Draw(GERhombus* r, unsigned long s) override
    {
        quads.push_back(r->GetRectangle());
        Log("DrawQuad");
        return GERecordingRasterizer::Draw(r, s);
    }
    // Hands out an index buffer that drops what is written to it; it needs no device behind it,
    // and no test reads indices back.
    GEIndexBuffer* CreateIndexBuffer(unsigned long size, unsigned long) override { return new Indices(size); }
    struct Indices : GEIndexBuffer {
        explicit Indices(unsigned long n) : GEIndexBuffer(n) {}
        void SetIndex(unsigned long, unsigned long) override {}
        unsigned long SizeOf() const override { return 2; }
    };
    // Records the location alone and does not call the base, so bitmaps show up in this list and
    // not through Called.
    long Draw(GEBitmap* b, unsigned long) override
    {
        bitmaps.push_back(b->GetLocation());
        return 0;
    }
    std::vector<GE2DPoint> bitmaps;
    // Keeps the number of points and the last one instead of the whole curve. A line without
    // points is recorded with a default end point, since back() on an empty vector is undefined.
    long Draw3DLine(std::vector<std::pair<GE3DPoint, float>>& points, GETexture*, float start, unsigned long,
                    GEColor& color) override
    {
        lines.push_back(Line{points.size(), start, color, points.empty() ? GE3DPoint() : points.back().first});
        return 0;
    }
    struct Line {
        size_t points;
        float start;
        GEColor color;
        GE3DPoint last;
    };
    // Circle models as drawn: their place in the world and their scale.
    long Draw(GEModel* m, unsigned long s, bool flag, GECachedRenderData* cached) override
    {
        // A circle is recognised by comparing the pointer with the layer's static models. Other
        // models match none of them and go straight on to the base. Both transforms are copied
        // here, at the moment of the draw.
        for (uint32_t i = 0; i < ZVROUnits::kCircleCount; ++i)
            if (m == ZVROUnits::GetCircleModel(i))
                circles.push_back(Circle{i, m->GetGraphicsPostModelTransform(), m->GetGraphicsPreModelTransform()});
        return GERecordingRasterizer::Draw(m, s, flag, cached);
    }
    // The post-model transform gives the place in the world and the pre-model transform the size,
    // so height and radius can be checked apart.
    struct Circle {
        uint32_t model;
        GETransformation world;
        GETransformation scale;
    };
    std::vector<Circle> circles;
    bool stencil = true;
    std::vector<GERectangle> quads;
    std::vector<Line> lines;
};

// A unit-layer frame with one selected, full-health record in the opaque
// bucket, seen from above on a 1024 x 768 screen.
class UnitFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        GEViewport viewport;
        viewport.SetViewRectangle(GERectangle(0.0f, 0.0f, 1024.0f, 768.0f));
        viewport.SetFieldOfView(1.0f);
        viewport.SetFrontClippingDistance(1.0f);
        viewport.SetRearClippingDistance(500.0f);
        GETransformation camera;
        // The camera stands 20 units back and 30 up and looks at the origin, where the default
        // record stands, so the unit is in view and world x runs to the right on the screen.
        camera.MakeLookAtTransform(GE3DPoint(0.0f, -20.0f, 30.0f), GE3DPoint(0.0f, 0.0f, 0.0f));
        viewport.SetCamera(camera);
        mRasterizer.SetViewport(viewport, 0);
        ZVUnitLayerServices& services = ZVGetUnitLayerServices();
        // Starts from default services, so that no callback or phase set earlier is carried into
        // this test.
        services = ZVUnitLayerServices();
        services.mRasterizer = &mRasterizer;
        // The callback reads mFacts when it is called, so a test may change the facts between
        // frames. It captures the fixture, which is why TearDown has to clear it.
        ZVROUnits::sFrameFacts = [this](ZVUnitFrameFacts& f) { f = mFacts; };
        ZVROUnits::LoadStaticResources(mModels);
        ZVCreateDepthLists();

        ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
        // The record table is global; assigning a default record removes whatever an earlier test
        // wrote into the same entry.
        r = ZVRenderObject::ZVROUnit();
        r.mUnitID = 7;
        // The owner index decides the stencil reference: 3 gives the 8 that the marking tests look
        // for.
        r.mOwnerIndex = 3;
        r.mModelScale = 1.0f;
        r.mSelectionRadius = 1.0f;
        r.mBars.assign(1, 1.0f);
        r.mFootprint = 1;
        ZVGetUnitOverlayCopies()[0] = ZVRecordOverlayCopy();
        // Lets this record take part in the silhouettes; the tests that expect none leave it set,
        // so the reason must lie in the frame's facts or the rasterizer.
        ZVGetUnitOverlayCopies()[0].mSilhouette = true;
        ZVAddToTechniqueBucket(kzvBucketOpaque, nullptr, &r, 0.0f, 1);
        ZVGetFrameRecordVectors().mSelected.push_back(&r);
    }
    // The frame vectors and the buckets hold plain pointers to global records, so they are emptied
    // here; otherwise the next test would draw this one's units as well.
    void TearDown() override
    {
        ZVGetFrameRecordVectors().Clear();
        ZVGetFrameRecordVectors().mLastSelected = nullptr;
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        ZVDeleteDepthLists();
        ZVROUnits::ReleaseSharedVertexBuffers();
        ZVROUnits::FreeStaticResources();
        ZVROUnits::sFrameFacts = nullptr;
        ZVGetUnitLayerServices() = ZVUnitLayerServices();
    }
    // Runs one complete frame, copy step before drawing. The call, quad, bitmap and circle lists
    // start empty each time, so sizes count a single frame. The line list is not cleared here: a
    // test that counts lines over two frames clears it itself.
    void Frame()
    {
        mRasterizer.calls.clear();
        mRasterizer.quads.clear();
        mRasterizer.bitmaps.clear();
        mRasterizer.circles.clear();
        mLayer.CopyData();
        mLayer.Render();
    }
    // Compares whole strings, arguments included: "StencilReference 8 0" does not match a call
    // that set 128.
    bool Called(const std::string& c) const
    {
        return std::find(mRasterizer.calls.begin(), mRasterizer.calls.end(), c) != mRasterizer.calls.end();
    }

    // Members are destroyed in reverse order, so the rasterizer outlives the layer that draws into
    // it.
    FrameRasterizer mRasterizer;
    GEModelManager mModels{nullptr};
    ZVUnitFrameFacts mFacts;
    ZVROUnits mLayer;
};

TEST_F(UnitFrame, CircleModelsAreRingsAndSquaresBuiltByCode)
{
    for (uint32_t i = 0; i < ZVROUnits::kCircleCount; ++i) {
        GEModel* m = ZVROUnits::GetCircleModel(i);
        ASSERT_NE(m, nullptr) << i;
        // Models 3 and 4 are the squares with 4 sides, the others are rings of 40. Each side is a
        // strip of two triangles, which gives 8 or 80 polygons.
        const unsigned long n = (i == 3 || i == 4) ? 4 : 40;
        EXPECT_EQ(m->GetPolygonCount(0), 2 * n) << i;
        // Outer radius 0.5; the squares' sides lie along the axes.
        EXPECT_NEAR(m->GetBoundingBox(0).GetWidth(), n == 4 ? 0.70710677f : 1.0f, 1e-4f) << i;
        // A square's corners lie at radius 0.5 on the diagonals, so its side is 2 x 0.5 x cos 45
        // degrees = 0.7071; a square turned by 45 degrees would measure 1.0 instead.
        EXPECT_NEAR(m->GetBoundingBox(0).GetDepth(), n == 4 ? 0.70710677f : 1.0f, 1e-4f) << i;
    }
    // Six is the first index past the models and gives null instead of reading beyond the table.
    EXPECT_EQ(ZVROUnits::GetCircleModel(6), nullptr);
}

TEST_F(UnitFrame, MarkingPassesSetTheirStencilStates)
{
    mFacts.mQuality = 33;
    // The silhouettes need their shared buffers, so these are made before the frame and after the
    // quality is set.
    ZVROUnits::PrepareSharedVertexBuffers(true);
    Frame();
    EXPECT_TRUE(mLayer.GetMarking());
    // The opaque pass replaces, the covering pass sets bit 0, the
    // silhouettes test equal, the circles are masked.
    for (const char* c : {"Stencil 1 0", "StencilMask 127 0", "StencilCompare 7 0", "StencilFail 2 0",
                          "StencilReference 8 0", // owner 3: 2 x 3 + 2
                          "StencilReference 1 0", "StencilCompare 3 0", "StencilWriteMask 128 0", "StencilPass 5 0",
                          "StencilReference 128 0"})
        EXPECT_TRUE(Called(c)) << c;
    // Bars: one full health bar of two pieces, 24 pixels long.
    ASSERT_EQ(mRasterizer.quads.size(), 2u);
    // Measured from the left edge of the first piece to the right edge of the second, so the
    // result does not depend on where the camera puts the unit.
    EXPECT_FLOAT_EQ(mRasterizer.quads[1].GetRight() - mRasterizer.quads[0].GetLeft(), 24.0f);
}

TEST_F(UnitFrame, NoSilhouettesAtQuality66WithoutStencilOrInAScreenshot)
{
    struct Case {
        const char* name;
        uint32_t quality;
        bool stencil, screenshot;
    };
    // Each case breaks one condition and keeps the other two, so a failure names the condition
    // that was ignored.
    for (const Case& c : {Case{"quality 66", 66, true, false}, Case{"no stencil", 33, false, false},
                          Case{"screenshot", 33, true, true}}) {
        // Drops the buffers of the case before, so that each case prepares its own under its own
        // quality and stencil support.
        ZVROUnits::ReleaseSharedVertexBuffers();
        mFacts.mQuality = c.quality;
        mFacts.mScreenshot = c.screenshot;
        mRasterizer.stencil = c.stencil;
        ZVROUnits::PrepareSharedVertexBuffers(true);
        Frame();
        EXPECT_FALSE(mLayer.GetMarking()) << c.name;
        EXPECT_FALSE(Called("Stencil 1 0")) << c.name;
        EXPECT_FALSE(Called("StencilReference 8 0")) << c.name;
        // Circles and bars are still drawn.
        EXPECT_EQ(mRasterizer.quads.size(), 2u) << c.name;
    }
}

TEST_F(UnitFrame, MovieModeDrawsNoOverlay)
{
    for (int which = 0; which < 3; ++which) {
        // Fresh facts in each round leave exactly one of the three switches set, which shows that
        // each of them is enough by itself.
        mFacts = ZVUnitFrameFacts();
        (which == 0 ? mFacts.mMovieModeSetting : which == 1 ? mFacts.mScenarioMovieMode : mFacts.mOverlaysOff) = true;
        ZVROUnits::PrepareSharedVertexBuffers(true);
        Frame();
        EXPECT_FALSE(mLayer.GetOverlays()) << which;
        EXPECT_FALSE(mLayer.GetMarking()) << which;
        EXPECT_TRUE(mRasterizer.quads.empty()) << which;
        EXPECT_FALSE(Called("DrawModel 0")) << which; // no circle model
    }
}

// Where a selected unit's circle lies: flying units at their own height
// (classes 660 and 957 just above the ground under them), others at the
// ground height the copy step found, or their own over water; a naval
// transport's circle flat at height 0 whatever its heading.
TEST_F(UnitFrame, CircleHeightsOfFlyingRaisedWaterAndTransportUnits)
{
    struct Case {
        const char* name;
        bool flying;
        uint32_t classId, kind;
        bool hasGroundZ;
        float groundZ, unitZ, groundHeight;
        float z;       // the circle's height
        float radius;  // its scale
        bool level;    // no turn left in it
    };
    // Flying units keep their own height of 10, but the two special classes lie at ground 2 + 0.25
    // = 2.25. The others are raised by 0.06: from the found ground 2 to 2.06, from the unit's own
    // 0.5 to 0.56, and for kind 18 from 0 to 0.06. Circles that are not of flying units are also
    // scaled by 1.3.
    const Case cases[] = {
        {"flying", true, 100, 3, false, 0.0f, 10.0f, 2.0f, 10.0f, 1.0f, false},
        {"class 660", true, 660, 28, false, 0.0f, 10.0f, 2.0f, 2.25f, 1.0f, false},
        {"class 957", true, 957, 7, false, 0.0f, 10.0f, 2.0f, 2.25f, 1.0f, false},
        {"on ground", false, 100, 5, true, 2.0f, 5.0f, 2.0f, 2.06f, 1.3f, false},
        {"on water", false, 100, 4, false, 0.0f, 0.5f, 0.0f, 0.56f, 1.3f, false},
        {"kind 18", false, 100, 18, false, 0.0f, 0.5f, 0.0f, 0.06f, 1.3f, true},
    };
    ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    for (const Case& c : cases) {
        r.mClassId = c.classId;
        r.mClassKind = c.kind;
        r.mGroundHeight = c.groundHeight;
        r.mTransformation = GETransformation();
        // A turn of 0.7 radians makes the level check below meaningful; with no heading, every
        // circle would look unturned.
        r.mTransformation.SetFastOrientationYPR(0.7f, 0.0f, 0.0f);
        r.mTransformation.SetPosition(1.0f, 2.0f, c.unitZ);
        ZVRecordOverlayCopy& copy = ZVGetUnitOverlayCopies()[0];
        copy.mFlying = c.flying;
        copy.mHasGroundZ = c.hasGroundZ;
        copy.mGroundZ = c.groundZ;
        Frame();
        ASSERT_EQ(mRasterizer.circles.size(), 1u) << c.name;
        const FrameRasterizer::Circle& drawn = mRasterizer.circles[0];
        EXPECT_NEAR(drawn.world.GetZ(), c.z, 1e-5f) << c.name;
        GE3DPoint one, origin;
        // Subtracting the image of the origin removes any offset in the transform, so the
        // difference along x is the scale alone.
        drawn.scale.Apply(GE3DPoint(1.0f, 0.0f, 0.0f), one);
        drawn.scale.Apply(GE3DPoint(0.0f, 0.0f, 0.0f), origin);
        EXPECT_NEAR(one.GetX() - origin.GetX(), c.radius, 1e-5f) << c.name;
        GE3DPoint ahead;
        drawn.world.Apply(GE3DPoint(1.0f, 0.0f, 0.0f), ahead);
        // A step of 1 along the circle's own x axis moves 1 along world x when no turn is left.
        // With the heading kept it moves about cos 0.7 = 0.76, so the comparison is false.
        EXPECT_EQ(std::fabs(ahead.GetX() - drawn.world.GetPosition().GetX() - 1.0f) < 1e-5f, c.level) << c.name;
        // A dimmed unit shows no circle.
        r.mDimmedForLocal = 1;
        Frame();
        EXPECT_TRUE(mRasterizer.circles.empty()) << c.name;
        // Undone for the next case, which uses the same record and expects a circle again.
        r.mDimmedForLocal = 0;
    }
}

// The circle drawn is the model the copy names, squares 3 and 4 too, for
// ground and raised circles and for trees; a number past the six models
// draws the first.
TEST_F(UnitFrame, EachRecordsCircleIsTheModelItsClassNames)
{
    // A selected tree is added beside the fixture's unit, so one frame covers both kinds of
    // record.
    ZVRenderObject::ZVROTree& tree = ZVGetTreeRecords()[0];
    tree = ZVRenderObject::ZVROTree();
    tree.mSelectionRadius = 1.0f;
    ZVGetFrameRecordVectors().mSelectedTrees.push_back(&tree);
    struct Case {
        int32_t circle;
        uint32_t model;
    };
    // Every number is tried with the unit on the ground and flying, because the raised circle must
    // choose its model in the same way.
    for (const bool flying : {false, true})
        for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{5, 5}, Case{6, 0}}) {
            ZVGetUnitOverlayCopies()[0].mCircle = c.circle;
            ZVGetUnitOverlayCopies()[0].mFlying = flying;
            ZVGetTreeOverlayCopies()[0] = ZVRecordOverlayCopy();
            ZVGetTreeOverlayCopies()[0].mCircle = c.circle;
            Frame();
            // One circle is the unit's and one the tree's; both must be the same model, so their
            // order does not matter.
            ASSERT_EQ(mRasterizer.circles.size(), 2u) << c.circle;
            for (const FrameRasterizer::Circle& drawn : mRasterizer.circles)
                EXPECT_EQ(drawn.model, c.model) << c.circle << (flying ? " flying" : "");
        }
}

TEST_F(UnitFrame, BarsOfExtraEntriesRowsAndTheHoveredUnitLast)
{
    ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    // The negative first bar takes no row and draws nothing, so the second one starts at row 0.
    r.mFirstExtraBar = -1.0f;
    r.mSecondExtraBar = 0.5f;
    r.mBars = {0.5f, 1.0f};
    ZVRenderObject::ZVROUnit& hovered = ZVGetUnitRecords()[1];
    hovered = ZVRenderObject::ZVROUnit();
    hovered.mModelScale = 1.0f;
    // An empty bar needs two pieces, as a full one does; a value in between, such as 0.5, needs
    // four.
    hovered.mBars.assign(1, 0.0f);
    hovered.mTransformation.SetPosition(3.0f, 0.0f, 0.0f);
    ZVGetUnitOverlayCopies()[1] = ZVRecordOverlayCopy();
    ZVGetFrameRecordVectors().mSelected.push_back(&hovered);
    // The hovered unit is also in the selected list, so its bar is drawn once in its turn and once
    // more after all others.
    ZVGetFrameRecordVectors().mLastSelected = &hovered;
    mFacts.mQuality = 66;
    Frame();
    // The unit: second bar (4 pieces) in row 0, health 0.5 (4) in row 1,
    // health 1.0 (2) in row 2; the hovered unit twice (2 + 2), last.
    ASSERT_EQ(mRasterizer.quads.size(), 14u);
    // Pieces 0, 4 and 8 are the first of their rows. Screen y grows downwards, so a positive
    // difference means that the later row stands 5 pixels higher.
    EXPECT_FLOAT_EQ(mRasterizer.quads[0].GetTop() - mRasterizer.quads[4].GetTop(), 5.0f);
    EXPECT_FLOAT_EQ(mRasterizer.quads[4].GetTop() - mRasterizer.quads[8].GetTop(), 5.0f);
    const GERectangle& last = mRasterizer.quads.back();
    EXPECT_GT(last.GetLeft(), mRasterizer.quads[0].GetLeft()); // the hovered unit stands to the right
    // A dimmed record or a class that hides bars shows none.
    r.mDimmedForLocal = 1;
    ZVGetFrameRecordVectors().mLastSelected = nullptr;
    // The hovered unit has to leave both places, or its own bar would still be drawn and hide the
    // result for the dimmed one.
    ZVGetFrameRecordVectors().mSelected.pop_back();
    Frame();
    EXPECT_TRUE(mRasterizer.quads.empty());
}

TEST_F(UnitFrame, OwnerIndexSeventeenMarksNothingAndAppendsNothing)
{
    ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    // By the rule for owner 3 this index would give 2 x 17 + 2 = 36. The reference expected below
    // is 255 instead, while marking as a whole stays on.
    r.mOwnerIndex = 17;
    mFacts.mQuality = 33;
    ZVROUnits::PrepareSharedVertexBuffers(true);
    Frame();
    EXPECT_TRUE(mLayer.GetMarking());
    EXPECT_TRUE(Called("StencilReference 255 0"));
    // Goes through every owner's list, so vertices filed under a wrong owner would be noticed too.
    for (uint32_t owner = 0; owner < ZVHiddenUnitSilhouettes::kOwnerCount; ++owner)
        EXPECT_EQ(ZVROUnits::GetSilhouettes().GetVertexCount(owner), 0u);
}

TEST_F(UnitFrame, RebuildAndReleaseRequestsFromTheInterfaceThreadWhileFramesDraw)
{
    mFacts.mQuality = 33;
    ZVROUnits::PrepareSharedVertexBuffers(true);
    std::atomic<bool> done{false};
    // The second thread only places requests; the frames, and the counter with them, stay on the
    // test's own thread.
    std::thread ui([&] {
        for (int i = 0; i < 1000; ++i) {
            ZVROUnits::RequestSharedVertexBufferRelease();
            ZVROUnits::RequestSharedVertexBufferRebuild();
        }
        done = true;
    });
    int frames = 0;
    // Goes on until the requests have ended and at least five frames were drawn, so a fast second
    // thread cannot leave the loop without frames.
    while (!done.load() || frames < 5) {
        Frame();
        ++frames;
    }
    ui.join();
    // The last request may come after the loop's final frame. This frame runs after the join, with
    // a rebuild as the newest request, so the buffers must be ready at its end.
    Frame();
    EXPECT_TRUE(ZVROUnits::GetSilhouettes().IsReady());
    EXPECT_TRUE(mLayer.GetMarking());
}

TEST_F(UnitFrame, CameraPathPreviewAndMarkerLinesInTheEditor)
{
    mFacts.mQuality = 66;
    mFacts.mEditor = true;
    mFacts.mMarkerDisplay = true;
    for (float x : {0.0f, 10.0f, 20.0f}) {
        ZVCameraMarkerCopy m;
        m.mTransformation.SetPosition(x, 0.0f, 10.0f);
        // The special x value says that the marker has no look-at point, so the layer has to ask
        // the terrain for one.
        m.mLookAt.SetXYZ(kzvNoLookAt, 0.0f, 0.0f);
        mFacts.mCameraPath.push_back(m);
    }
    int hits = 0;
    // Plays flat ground at height 0 under the end of the ray and counts the questions, one for
    // each of the three markers.
    ZVGetUnitLayerServices().mTerrainHit = [&](const GE3DPoint&, const GE3DPoint& to) {
        ++hits;
        return GE3DPoint(to.GetX(), to.GetY(), 0.0f);
    };
    ZVGetUnitLayerServices().mAnimationPhase = 0.25f;
    ZVRenderObject::ZVROUnit& marker = ZVGetUnitRecords()[0];
    // Turns the fixture's unit into a camera marker, which adds its own view line in front of the
    // path's curves.
    marker.mClassId = ZVROUnits::kCameraMarkerClass;
    Frame();
    EXPECT_EQ(hits, 3); // found in the copy step
    // The marker's own view line, then two segments of two curves each.
    ASSERT_EQ(mRasterizer.lines.size(), 5u);
    // The view line is straight and needs two points; it ends 35 units along y from the marker,
    // which stands at the origin.
    EXPECT_EQ(mRasterizer.lines[0].points, 2u);
    EXPECT_FLOAT_EQ(mRasterizer.lines[0].last.GetY(), 35.0f);
    EXPECT_EQ(mRasterizer.lines[0].color.GetBlue(), 0.0f);
    // 21 points make 20 pieces for each curve between two markers.
    EXPECT_EQ(mRasterizer.lines[1].points, 21u);
    EXPECT_EQ(mRasterizer.lines[1].color.GetRed(), 1.0f); // look-at curve, magenta
    EXPECT_FLOAT_EQ(mRasterizer.lines[2].start, 0.25f);   // camera curve, blue, dashes moving
    EXPECT_EQ(mRasterizer.lines[2].color.GetRed(), 0.0f);
    EXPECT_NEAR(mRasterizer.lines[2].last.GetX(), 10.0f, 1e-4f);
    EXPECT_NEAR(mRasterizer.lines[4].last.GetX(), 20.0f, 1e-4f);

    // While a scripted path plays nothing of it is drawn.
    mFacts.mCameraPathPlaying = true;
    mRasterizer.lines.clear();
    Frame();
    EXPECT_TRUE(mRasterizer.lines.empty());
}

TEST_F(UnitFrame, AHoveredEnemysPlateSitsAboveItsBars)
{
    ZVRenderObject::ZVROUnit& r = ZVGetUnitRecords()[0];
    r.mHighlightMode = 2;
    r.mHoverName = UWideString("Enemy");
    ZVGetFrameRecordVectors().mHighlighted.push_back(&r);
    // A fixed width of 60 makes the plate's size independent of any font, and the font size is
    // checked whenever the layer measures.
    ZVROUnits::sTextWidth = [](const UWideString&, uint32_t points) {
        EXPECT_EQ(points, 12u); // below 1280 pixels wide
        return 60.0f;
    };
    mFacts.mQuality = 66;
    Frame();
    float px = 0, py = 0;
    // The anchor is asked from the layer instead of written down, so the test checks the plate's
    // offsets and not the projection.
    ASSERT_TRUE(mLayer.GetAnchorPixel(r, ZVGetUnitOverlayCopies()[0], px, py));
    px = std::floor(px);
    py = std::floor(py);
    // Middle, left cap, right cap; 20.48 pixels high, 5 above the anchor.
    ASSERT_EQ(mRasterizer.bitmaps.size(), 3u);
    // The text is centred by half its width and rounded to a whole pixel: an anchor at x = 512
    // gives 482, with the caps at 472 and 542.
    const float tx = std::floor(px - 30.0f + 0.5f);
    EXPECT_FLOAT_EQ(mRasterizer.bitmaps[0].GetX(), tx);
    // For an anchor at y = 384 this is 384 - 5 - 20.48 = 358.52, which rounds to 359.
    EXPECT_FLOAT_EQ(mRasterizer.bitmaps[0].GetY(), std::floor(py - 5.0f - 20.48f + 0.5f));
    EXPECT_FLOAT_EQ(mRasterizer.bitmaps[1].GetX(), tx - 10.0f);
    EXPECT_FLOAT_EQ(mRasterizer.bitmaps[2].GetX(), tx + 60.0f);
    ASSERT_NE(ZVROUnits::GetBanner(), nullptr);
    // Freed with world rendering, made again on the next plate.
    ZVRenderObject::FreeSharedBarObjects();
    EXPECT_EQ(ZVROUnits::GetBanner(), nullptr);
    Frame();
    EXPECT_NE(ZVROUnits::GetBanner(), nullptr);
    // A dimmed record shows no plate.
    r.mDimmedForLocal = 1;
    Frame();
    EXPECT_TRUE(mRasterizer.bitmaps.empty());
    // The width callback and the banner are static and TearDown does not reset them, so they are
    // put back here.
    ZVROUnits::sTextWidth = nullptr;
    ZVROUnits::FreeBanner();
}

} // namespace
