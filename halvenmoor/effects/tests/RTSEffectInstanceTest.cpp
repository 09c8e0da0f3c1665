#include "halvenmoor/effects/RTSEffectInstance.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/effects/RTSEffect.h"

namespace {

// An instance whose children are only recorded; the detail factor is the
// test's.
class TestInstance : public RTSEffectInstance {
public:
    void EmitChild(uint32_t childIndex, float, const GEVector& velocity) override
    {
        mChildren.push_back(childIndex);
        // Keeps the z part, since the emission test expects the whole emit speed of 3 along that
        // axis.
        mSpeeds.push_back(velocity.GetZ());
    }
    float ComputeDetailFactor() override { return mDetail; }
    // Drops the reference that came with new. There is no manager here to do it, and the instance
    // must not be used afterwards.
    void Release() { Dereference(); }

    float mDetail = 1.0f;
    std::vector<uint32_t> mChildren;
    std::vector<float> mSpeeds;
};

// Owns one reference to the effect and returns it at the end of the scope. Instances add their
// own, so the count is 1 again once they are released.
struct Class {
    Class() : effect(new RTSEffect()) {}
    ~Class() { effect->Release(); }
    RTSEffect* operator->() const { return effect; }
    void AddChildren(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto* child = new RTSEffect();
            child->SetParent(effect);
            effect->AddChild(child);
            // The parent has the child by now, so the reference from new can go.
            child->Dereference();
        }
    }
    RTSEffect* effect;
};

TestInstance* Make(const Class& c, float scale = 1.0f, float timeScale = 1.0f, float detail = 1.0f)
{
    auto* instance = new TestInstance();
    // Must come before Initialize, which makes an emitter's first emission with this factor. Set
    // later, it would miss the number of children and the countdown checked for that emission.
    instance->mDetail = detail;
    instance->Initialize(5, c.effect, GE3DPoint(1.0f, 2.0f, 0.0f), GEVector(0.0f, 0.0f, 0.0f), scale, timeScale);
    return instance;
}

TEST(EffectInstanceTest, AStartDelayHoldsTheAgeAndTheDrawing)
{
    Class c;
    c->mStartDelay = {500, 0};
    TestInstance* i = Make(c);
    uint32_t primitives = 0, vertices = 0;
    // Four steps of 100 leave 100 of the 500 delay, and drawing answers 9 each time. The fifth
    // uses up the delay without ageing the instance, drawing then answers 0, and the sixth is the
    // first to add to the age.
    for (int step = 1; step <= 4; ++step) {
        EXPECT_EQ(i->Update(100.0f), RTSEffectInstance::kRunning);
        EXPECT_EQ(i->PrepareDrawing(primitives, vertices), 9) << step;
    }
    i->Update(100.0f); // the delay reaches 0, the age does not move
    EXPECT_EQ(i->mAge, 0.0f);
    EXPECT_EQ(i->PrepareDrawing(primitives, vertices), 0);
    EXPECT_EQ(primitives, 2u);
    EXPECT_EQ(vertices, 6u);
    i->Update(100.0f);
    EXPECT_EQ(i->mAge, 100.0f);
    i->Release();
}

TEST(EffectInstanceTest, AnInstanceFinishesOnlyPastItsDuration)
{
    // Age 1000 equals the duration and still gives 0; one more millisecond gives 7. An endless
    // class does not finish, and neither does a time scale of 0, where 1000 * 0 adds no age.
    struct Case {
        uint8_t endless;
        float timeScale;
        uint32_t afterExactly, afterMore;
    } cases[] = {{0, 1.0f, 0, 7}, {1, 1.0f, 0, 0}, {0, 0.0f, 0, 0}};
    for (const Case& k : cases) {
        Class c;
        c->mLifetime = {1000, 0};
        c->mEndless = k.endless;
        TestInstance* i = Make(c, 1.0f, k.timeScale);
        EXPECT_EQ(i->Update(1000.0f), k.afterExactly) << int(k.endless) << " " << k.timeScale;
        EXPECT_EQ(i->Update(1.0f), k.afterMore) << int(k.endless) << " " << k.timeScale;
        i->Release();
    }
}

TEST(EffectInstanceTest, InitialisationClampsAndScales)
{
    Class c;
    c->mGravity = {2.0f, 0.0f};
    // A scale of 0 is raised to 0.0001 and not kept. With scale 2 the gravity of 2 becomes a fall
    // acceleration of 4.
    TestInstance* zero = Make(c, 0.0f);
    EXPECT_FLOAT_EQ(zero->mScale, 0.0001f);
    EXPECT_FLOAT_EQ(zero->mBounceFactor, 0.0f); // the default bounce of 1 gives 0
    TestInstance* doubled = Make(c, 2.0f);
    EXPECT_FLOAT_EQ(doubled->mFallAcceleration, 4.0f);
    EXPECT_FLOAT_EQ(doubled->mSizeStart, 1.0f);
    // The test's own reference plus one for each of the two instances.
    EXPECT_EQ(c->GetReferenceCount(), 3u); // each instance holds the class
    zero->Release();
    doubled->Release();
    EXPECT_EQ(c->GetReferenceCount(), 1u);
}

TEST(EffectInstanceTest, CrowdedClassesLiveShorter)
{
    Class c;
    c->mLifetime = {1000, 0};
    c->mCrowdThreshold = 10;
    // Set by hand in place of creating 40 instances. Four times the threshold shortens the
    // lifetime of 1000 to 340, and the duration is already cut when Initialize returns, before any
    // update.
    c->mInstanceCount = 40;
    TestInstance* i = Make(c);
    EXPECT_NEAR(i->mDuration, 340.0f, 1e-3);
    i->Release();
}

TEST(EffectInstanceTest, DrawLayersFollowPlacementGeometryAndHeight)
{
    // Height 0 belongs to the upper layer, 4, and anything just below it to 3. The other rows keep
    // height 0, so their different layers come from the placement or the geometry kind.
    struct Case {
        uint32_t placement, geometry;
        float z;
        uint32_t layer;
    } cases[] = {{0, 0, -0.01f, 3}, {0, 0, 0.0f, 4}, {1, 0, 0.0f, 5}, {0, 2, 0.0f, 1}, {0, 1, 0.0f, 0}};
    for (const Case& k : cases) {
        Class c;
        c->mPlacement = k.placement;
        c->mGeometryKind = k.geometry;
        auto* i = new TestInstance();
        // Initialised directly because Make fixes the height at 0.
        i->Initialize(1, c.effect, GE3DPoint(0.0f, 0.0f, k.z), GEVector(), 1.0f, 1.0f);
        EXPECT_EQ(i->GetDrawLayer(), k.layer) << k.placement << " " << k.geometry << " " << k.z;
        i->Release();
    }
}

TEST(EffectInstanceTest, EmittersEmitOnceInInitialiseAndOncePerUpdate)
{
    Class c;
    c->mEmitter = 1;
    c->mLifetime = {10000, 0};
    c->mEmitInterval = {100, 100, 0, 0, kCurveConstant};
    c.AddChildren(1);
    TestInstance* i = Make(c);
    EXPECT_EQ(i->mEmissionEvents, 1u);
    EXPECT_EQ(i->mChildren.size(), 1u);
    // 250 covers the interval of 100 twice, yet one update adds one event. The countdown ends at
    // 0, so the excess time is not carried on as a negative value.
    i->Update(250.0f);
    EXPECT_EQ(i->mEmissionEvents, 2u);
    EXPECT_EQ(i->mEmitCountdown, 0.0f);
    i->Release();
}

TEST(EffectInstanceTest, EmissionCountsFollowTheDetailFactor)
{
    // At full detail a count of 3 over two child classes gives 6 children. A factor of 0.25 leaves
    // 2 and stretches the countdown from 100 to 212.5, so low detail emits both less and less
    // often. A count of 0 emits nothing but still starts the countdown.
    struct Case {
        uint32_t count;
        float detail;
        size_t children;
        float countdown; // after the emission in Initialize
    } cases[] = {{3, 1.0f, 6, 100.0f}, {3, 0.25f, 2, 212.5f}, {0, 1.0f, 0, 100.0f}};
    for (const Case& k : cases) {
        Class c;
        c->mEmitter = 1;
        c->mEmitCount = {k.count, k.count, 0, 0, kCurveConstant};
        c->mEmitSpeed = {3.0f, 3.0f, 0.0f, 0.0f, kCurveConstant};
        c.AddChildren(2);
        TestInstance* i = Make(c, 1.0f, 1.0f, k.detail);
        EXPECT_EQ(i->mChildren.size(), k.children) << k.count << " " << k.detail;
        for (float speed : i->mSpeeds) EXPECT_FLOAT_EQ(speed, 3.0f);
        EXPECT_FLOAT_EQ(i->mEmitCountdown, k.countdown) << k.count << " " << k.detail;
        i->Release();
    }
}

TEST(EffectInstanceTest, AnAnimatedClassWithoutAModelPlaysNoFrames)
{
    Class c;
    c->mDrawModel = 1;
    c->mAnimateModel = 1;
    // A frame time of 0 could not serve as a divisor. With no model to play, the update must leave
    // both frame and blend at 0.
    c->mFrameTime = 0;
    TestInstance* i = Make(c);
    i->Update(250.0f);
    EXPECT_EQ(i->mFrame, 0u);
    EXPECT_EQ(i->mFrameBlend, 0.0f);
    i->Release();
}

// An instance whose class draws a model of four frames, each 100 ms long.
class ModelInstance : public TestInstance {
public:
    GEModel* GetEffectModel() const override { return mModel; }
    GEModel* mModel = nullptr;
};

TEST(EffectInstanceTest, ModelFramesAdvanceWithTheClockAndWrapAfterTheCycle)
{
    struct FourFrames : GEModel {
        explicit FourFrames(GEModelManager* m) : GEModel(0, 0, 0, 0, 0, 4, 0, UWideString("flag"), m) {}
    };
    GEModelManager models(nullptr);
    GEModel* model = new FourFrames(&models);
    // Confirms that the sixth constructor argument is the frame count; the cycle of 400 ms below
    // depends on it.
    ASSERT_EQ(model->GetFrameCount(), 4u);
    // At 250 ms the clock is halfway through frame 2, so the blend is 0.5, or 0 without
    // interpolation. Steps of 375 and 50 make 425, which wraps to 25: frame 0 with a blend of
    // 0.25.
    struct Case {
        uint8_t interpolate;
        std::vector<float> steps;
        uint32_t frame;
        float blend;
    } cases[] = {
        {1, {250.0f}, 2, 0.5f},
        {0, {250.0f}, 2, 0.0f},
        {1, {250.0f, 150.0f}, 0, 0.0f}, // 400 ms: the clock wraps to 0
        {1, {375.0f, 50.0f}, 0, 0.25f}, // 425 ms
    };
    for (const Case& k : cases) {
        Class c;
        c->mDrawModel = 1;
        c->mAnimateModel = 1;
        c->mFrameTime = 100;
        c->mInterpolateFrames = k.interpolate;
        c->mLifetime = {10000, 0};
        auto* i = new ModelInstance();
        i->mModel = model;
        i->Initialize(1, c.effect, GE3DPoint(), GEVector(), 1.0f, 1.0f);
        for (float dt : k.steps) i->Update(dt);
        EXPECT_EQ(i->mFrame, k.frame) << int(k.interpolate) << " " << k.steps.size();
        EXPECT_FLOAT_EQ(i->mFrameBlend, k.blend) << int(k.interpolate) << " " << k.steps.size();
        i->Release();
    }
    // The model is shared by all the cases, so it is given back after the last instance is
    // released.
    model->Dereference();
}

// The shake handed to the camera: (1 - t) (1 - d^2 / r^2) cos(pi/2 - 3 pi t)
// times the strength, only within the radius.
class ShakingInstance : public TestInstance {
public:
    // Answers with the squared distance, which is why the test stores distance * distance.
    float GetSortDistance(uint32_t) override { return mDistanceSquared; }
    void AddCameraShake(float amount) override { mShakes.push_back(amount); }
    float mDistanceSquared = 0.0f;
    std::vector<float> mShakes;
};

TEST(EffectInstanceTest, TheCameraShakesByLifeAndDistanceWithinTheRadius)
{
    // At distance 5 the falloff is 1 - 25 / 100 = 0.75, which gives 5/6 * 0.75 * 4 = 2.5. In the
    // last row r^2 is 100 * 2 = 200, so the falloff is 1 - 144 / 200 = 0.28; doubling the radius
    // itself would give 0.64.
    struct Case {
        float distance, scale;
        size_t shakes;
        float amount;
    } cases[] = {
        {5.0f, 1.0f, 1, 5.0f / 6.0f * 0.75f * 4.0f},
        {0.0f, 1.0f, 1, 5.0f / 6.0f * 4.0f},
        {10.0f, 1.0f, 0, 0.0f},                    // on the radius: nothing
        {12.0f, 2.0f, 1, 5.0f / 6.0f * 0.28f * 8.0f}, // the scale widens r^2 once and doubles the strength
    };
    for (const Case& k : cases) {
        Class c;
        c->mShakeAmplitude = {4.0f, 0.0f};
        c->mShakeRadius = {10.0f, 0.0f};
        c->mLifetime = {600, 0};
        auto* i = new ShakingInstance();
        i->mDistanceSquared = k.distance * k.distance;
        i->Initialize(1, c.effect, GE3DPoint(), GEVector(), k.scale, 1.0f);
        i->Update(100.0f); // t = 1/6: the cosine is 1
        uint32_t primitives = 0, vertices = 0;
        i->PrepareDrawing(primitives, vertices);
        ASSERT_EQ(i->mShakes.size(), k.shakes) << k.distance;
        if (k.shakes != 0) {
            EXPECT_NEAR(i->mShakes[0], k.amount, 1e-4f) << k.distance;
        }
        i->Release();
    }
}

TEST(EffectInstanceTest, MotionFollowsGravityAndVelocity)
{
    Class c;
    c->mGravity = {10.0f, 0.0f};
    c->mLifetime = {5000, 0};
    auto* i = new TestInstance();
    i->Initialize(1, c.effect, GE3DPoint(0.0f, 0.0f, 10.0f), GEVector(1.0f, 0.0f, 0.0f), 1.0f, 1.0f);
    // Gravity changes the velocity first and the new velocity moves the instance: 10 + (-10 * 1) =
    // 0. Using the mean speed over the second would leave it at height 5.
    i->Update(1000.0f);
    EXPECT_FLOAT_EQ(i->mVelocity.GetZ(), -10.0f);
    EXPECT_FLOAT_EQ(i->mWorldPosition.GetX(), 1.0f);
    EXPECT_FLOAT_EQ(i->mWorldPosition.GetZ(), 0.0f);
    i->Release();
}

// The effects' generator against an independent model of the same series.
TEST(EffectInstanceTest, TheEffectsGeneratorFollowsItsSeries)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    // The first step from 1 gives 214013 + 2531011 = 2745024, and 0.5 - 2745024 / 2^31 is about
    // 0.49872. Printing with repr keeps full precision until the value is narrowed to float for
    // the comparison.
    FILE* pipe = ::popen("/usr/bin/python3 -c \"\n"
                         "x = 1\n"
                         "for _ in range(8):\n"
                         "    x = (214013 * x + 2531011) % 2**31\n"
                         "    print(repr(0.5 - x / 2**31))\n\"",
                         "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[512];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    ::pclose(pipe);
    // The generator is global, so it is seeded here, right before the draws; any draw in between
    // would shift the series.
    gEffectRandom.SetSeed(1);
    std::istringstream lines(text);
    double expected = 0;
    int count = 0;
    while (lines >> expected) {
        EXPECT_FLOAT_EQ(RTSEffectRandomFactor(gEffectRandom), float(expected)) << count;
        ++count;
    }
    // Without this check a script that printed nothing would skip the loop and let the test pass.
    EXPECT_EQ(count, 8);
}

} // namespace

namespace {

// A 640 x 480 view with a right-angled field, looking along y from the
// origin: a size s at depth d is 320 s / d pixels wide.
GEViewport MakeView()
{
    GEViewport view;
    view.SetRearClippingDistance(1000.0f);
    // Pi / 2 in radians. Half of it has a tangent of 1, so half the view's width, 320 pixels,
    // matches a size equal to the depth.
    view.SetFieldOfView(1.5707964f);
    view.SetViewRectangle(GERectangle(GE2DPoint(0.0f, 0.0f), GE2DPoint(640.0f, 480.0f)));
    view.SetCamera(GETransformation());
    return view;
}

TEST(EffectInstanceTest, TheProjectedWidthAndCoverageFollowSizeAndDepth)
{
    const GEViewport view = MakeView();
    // Size 2 at depth 10 is 320 * 2 / 10 = 64 pixels wide, and its coverage is 64 * 64 over 640 *
    // 480. At size 20 the square of 640 would exceed the view's area, so the coverage is held at
    // 1.
    struct Case {
        float depth, size, width, coverage;
    } cases[] = {
        {10.0f, 2.0f, 64.0f, 4096.0f / 307200.0f},
        {10.0f, 1.0f, 32.0f, 1024.0f / 307200.0f},
        {20.0f, 2.0f, 32.0f, 1024.0f / 307200.0f},
        {10.0f, 20.0f, 640.0f, 1.0f},  // the whole view at most
        {-10.0f, 2.0f, 640.0f, 1.0f},  // behind the camera: the sides swap
    };
    for (const Case& c : cases) {
        const GE3DPoint at(0.0f, c.depth, 0.0f);
        EXPECT_NEAR(RTSEffectInstance::GetProjectedWidth(view, at, c.size), c.width, 0.01f) << c.depth << " " << c.size;
        EXPECT_NEAR(RTSEffectInstance::GetScreenCoverage(view, at, c.size), c.coverage, 1e-5f) << c.depth << " " << c.size;
    }
    // An empty view covers nothing.
    EXPECT_EQ(RTSEffectInstance::GetScreenCoverage(GEViewport(), GE3DPoint(0.0f, 10.0f, 0.0f), 2.0f), 0.0f);
}

// Derives from the base and not from TestInstance, so that the real ComputeDetailFactor runs. A
// null view is a valid setting and gives a factor of 1.
class ViewedInstance : public RTSEffectInstance {
public:
    void EmitChild(uint32_t, float, const GEVector&) override {}
    const GEViewport* GetViewport() override { return mView; }
    void Release() { Dereference(); }
    const GEViewport* mView = nullptr;
};

TEST(EffectInstanceTest, TheDetailFactorThinsEffectsSmallInTheView)
{
    const GEViewport view = MakeView();
    // The factor rises from 0.25 at a coverage of 0.0005 to 1 at 0.0125 and is held at both ends.
    // Size 2 covers 0.0133 and gets 1; size 1 covers 0.0033 and gets about 0.427; size 0.1 falls
    // below the range. The invisible row has size 2 but is measured as 0.5, 16 pixels wide.
    struct Case {
        const char* what;
        float size;
        uint8_t visible, distanceDetail, endless;
        bool viewed;
        float factor;
    } cases[] = {
        {"large", 2.0f, 1, 1, 0, true, 1.0f},
        {"small", 1.0f, 1, 1, 0, true, 0.25f + 0.75f * (1024.0f / 307200.0f - 0.0005f) / 0.012f},
        {"tiny", 0.1f, 1, 1, 0, true, 0.25f},
        {"invisible: half a unit", 2.0f, 0, 1, 0, true, 0.25f + 0.75f * (256.0f / 307200.0f - 0.0005f) / 0.012f},
        {"not scaled by distance", 0.1f, 1, 0, 0, true, 1.0f},
        {"endless", 0.1f, 1, 1, 1, true, 1.0f},
        {"no view", 0.1f, 1, 1, 0, false, 1.0f},
    };
    for (const Case& k : cases) {
        Class c;
        c->mEmitter = 1;
        c->mVisible = k.visible;
        c->mDistanceDetail = k.distanceDetail;
        c->mEndless = k.endless;
        c->mSize = {k.size, k.size, 0.0f, 0.0f, kCurveConstant};
        auto* i = new ViewedInstance();
        // Set before Initialize, because the factor is read right after it with no update between.
        i->mView = k.viewed ? &view : nullptr;
        i->Initialize(5, c.effect, GE3DPoint(0.0f, 10.0f, 0.0f), GEVector(), 1.0f, 1.0f);
        EXPECT_NEAR(i->mDetailFactor, k.factor, 1e-4f) << k.what;
        i->Release();
    }
}

} // namespace

namespace {

// Units stand in by their frames: the source 10 east, the second unit 20
// north; the second unit lies at yaw 0.5, pitch 0.25.
class FollowingInstance : public RTSEffectInstance {
public:
    void EmitChild(uint32_t, float, const GEVector&) override {}
    void GetUnitTransformation(uint32_t which, GETransformation& out) override
    {
        out.MakeIdentity();
        out.SetPosition(which == 0 ? GE3DPoint(10.0f, 0.0f, 0.0f) : GE3DPoint(0.0f, 20.0f, 0.0f));
    }
    void GetDirectionToUnit(uint32_t which, const GE3DPoint&, float& yaw, float& pitch) override
    {
        yaw = which == 1 ? 0.5f : 0.0f;
        pitch = which == 1 ? 0.25f : 0.0f;
    }
    void ToWorldVector(uint32_t which, const GEVector& in, GEVector& out) override
    {
        // Adds 1 or 2 to x as a mark, not as a real turn, so that the result shows which unit was
        // asked.
        out = GEVector(in.GetX() + (which == 0 ? 1.0f : 2.0f), in.GetY(), in.GetZ());
    }
    void Release() { Dereference(); }
};

TEST(EffectInstanceTest, OrientationModesFollowTheirUnitsOrTheVelocity)
{
    GETransformation towardSecond;
    // The same yaw and pitch that GetDirectionToUnit reports for the second unit, so mode 2 must
    // arrive at this rotation.
    towardSecond.SetFastOrientationYPR(0.5f, 0.25f, 0.0f);
    GEVector turned;
    towardSecond.Apply(GEVector(0.0f, 0.0f, 1.0f), turned);
    // Mode 1 takes position and mark from the source, modes 4 and 7 from the second unit. Mode 2
    // turns toward the second unit but stays where it is.
    struct Case {
        uint32_t mode;
        GE3DPoint position; // of the drawn transformation
        GEVector vector;    // (0, 0, 1) oriented
    } cases[] = {
        {0, GE3DPoint(0.0f, 0.0f, 0.0f), GEVector(0.0f, 0.0f, 1.0f)},
        {1, GE3DPoint(10.0f, 0.0f, 0.0f), GEVector(1.0f, 0.0f, 1.0f)},
        {2, GE3DPoint(0.0f, 0.0f, 0.0f), turned},
        {3, GE3DPoint(0.0f, 0.0f, 0.0f), GEVector(0.0f, 0.0f, 1.0f)}, // no velocity: unchanged
        {4, GE3DPoint(0.0f, 20.0f, 0.0f), GEVector(2.0f, 0.0f, 1.0f)},
        {7, GE3DPoint(0.0f, 20.0f, 0.0f), GEVector(2.0f, 0.0f, 1.0f)},
    };
    for (const Case& k : cases) {
        Class c;
        c->mBillboardMode = 0;
        c->mOrientationMode = k.mode;
        auto* i = new FollowingInstance();
        i->Initialize(5, c.effect, GE3DPoint(0.0f, 0.0f, 0.0f), GEVector(), 1.0f, 1.0f);
        uint32_t primitives = 0, vertices = 0;
        // Has to run first: the transformation read below is the one prepared for drawing.
        ASSERT_EQ(i->PrepareDrawing(primitives, vertices), 0) << k.mode;
        const GE3DPoint at = i->mTransformation.GetPosition();
        EXPECT_FLOAT_EQ(at.GetX(), k.position.GetX()) << k.mode;
        EXPECT_FLOAT_EQ(at.GetY(), k.position.GetY()) << k.mode;
        // Mode 2 is compared over the whole 3 x 3 rotation, since one turned vector would not show
        // a wrong roll about its own axis.
        if (k.mode == 2) {
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col)
                    EXPECT_FLOAT_EQ(i->mTransformation.GetElement(r, col), towardSecond.GetElement(r, col));
        }
        GEVector v;
        i->OrientVector(i->mWorldPosition, GEVector(0.0f, 0.0f, 1.0f), v);
        EXPECT_NEAR(v.GetX(), k.vector.GetX(), 1e-5f) << k.mode;
        EXPECT_NEAR(v.GetY(), k.vector.GetY(), 1e-5f) << k.mode;
        EXPECT_NEAR(v.GetZ(), k.vector.GetZ(), 1e-5f) << k.mode;
        i->Release();
    }
}

} // namespace
