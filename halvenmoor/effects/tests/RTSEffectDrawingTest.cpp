#include "halvenmoor/effects/RTSEffectDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstance.h"

namespace {

class Plain : public RTSEffectInstance {
public:
    void EmitChild(uint32_t, float, const GEVector&) override {}
    static void Release(Plain* p) { RTSEffectInstance::ReleaseInstance(p); }
};

// A quad of a class with the given blend mode and curves, at a life fraction.
struct Quad {
    explicit Quad(uint32_t blend = 0, uint32_t curve = kCurveLinear) : effect(new RTSEffect())
    {
        effect->mLifetime = {1000, 0};
        effect->mBlendMode = blend;
        effect->mColorCurve = curve;
        effect->mOpacity.mCurve = curve;
        effect->mSize.mCurve = curve;
        instance = new Plain();
        instance->Initialize(1, effect, GE3DPoint(5.0f, 6.0f, 2.0f), GEVector(0.0f, 0.0f, 0.0f), 1.0f, 1.0f);
        instance->mStartColor = GEColor(1.0f, 0.5f, 0.0f);
        instance->mEndColor = GEColor(0.0f, 0.5f, 1.0f);
        instance->mOpacityStart = 1.0f;
        instance->mOpacityEnd = 0.0f;
        instance->mSizeStart = 2.0f;
        instance->mSizeEnd = 4.0f;
        instance->mDrawPosition = GE3DPoint(5.0f, 6.0f, 2.0f);
        instance->mAngles = GEOrientation();
        instance->mTransformation.MakeIdentity();
    }
    ~Quad()
    {
        Plain::Release(instance);
        effect->Release();
    }
    RTSEffect* effect;
    Plain* instance;
};

GETransformation Camera(float yaw, float pitch)
{
    GETransformation t;
    t.SetOrientationYPR(yaw, pitch, 0.0f);
    t.SetPosition(GE3DPoint(-10.0f, -10.0f, 20.0f));
    return t;
}

TEST(EffectDrawData, ColourOpacityAndSizeFollowTheLifeFractionAndTheBlendMode)
{
    struct Case {
        const char* what;
        uint32_t blend, curve;
        float t;
        float red, green, blue, opacity, size;
    } cases[] = {
        {"alpha, halfway", 0, kCurveLinear, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 3.0f},
        {"alpha, at the start", 0, kCurveLinear, 0.0f, 1.0f, 0.5f, 0.0f, 1.0f, 2.0f},
        {"additive darkens by the opacity", 1, kCurveLinear, 0.5f, 0.25f, 0.25f, 0.25f, 0.5f, 3.0f},
        {"blend mode 2 by one minus it", 2, kCurveLinear, 0.75f, 0.1875f, 0.375f, 0.5625f, 0.25f, 3.5f},
        {"constant curves keep the start", 0, kCurveConstant, 0.9f, 1.0f, 0.5f, 0.0f, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        Quad q(c.blend, c.curve);
        q.instance->mLifeFraction = c.t;
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0.3f, -0.8f), d)) << c.what;
        EXPECT_NEAR(d.mColor[0], c.red, 1e-5f) << c.what;
        EXPECT_NEAR(d.mColor[1], c.green, 1e-5f) << c.what;
        EXPECT_NEAR(d.mColor[2], c.blue, 1e-5f) << c.what;
        EXPECT_NEAR(d.mOpacity, c.opacity, 1e-5f) << c.what;
        EXPECT_NEAR(d.mSize, c.size, 1e-5f) << c.what;
        const GE3DPoint at = d.mTransformation.GetPosition();
        EXPECT_FLOAT_EQ(at.GetX(), 5.0f) << c.what;
        EXPECT_FLOAT_EQ(at.GetY(), 6.0f) << c.what;
        EXPECT_FLOAT_EQ(at.GetZ(), 2.0f) << c.what;
    }
}

TEST(EffectDrawData, SizesAreBoundedAndMapWideClassesScaleWithTheMap)
{
    RTSEffectSetMapDiagonal(100.0f);
    {
        Quad q(0, kCurveConstant);
        q.instance->mSizeStart = 0.0f;
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
        EXPECT_FLOAT_EQ(d.mSize, 0.0001f);
    }
    {
        Quad q(0, kCurveConstant);
        q.effect->mPlacement = 2;
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
        EXPECT_FLOAT_EQ(d.mSize, 2.0f * 0.1f * 100.0f);
    }
    {
        // A non-finite size and a diagonal that is not a length.
        RTSEffectSetMapDiagonal(std::nanf(""));
        EXPECT_FLOAT_EQ(RTSEffectGetMapDiagonal(), 1.0f);
        Quad q(0, kCurveConstant);
        q.instance->mSizeStart = INFINITY * 0.0f;
        q.instance->mOpacityStart = std::nanf("");
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
        EXPECT_FLOAT_EQ(d.mSize, 0.0001f);
        EXPECT_FLOAT_EQ(d.mOpacity, 0.0f);
    }
    RTSEffectSetMapDiagonal(1.0f);
}

TEST(EffectDrawData, BillboardModesTurnTheQuadAgainstTheView)
{
    const GETransformation low = Camera(0.4f, -0.3f), high = Camera(0.4f, -1.2f), turned = Camera(1.5f, -1.2f);
    auto draw = [](uint32_t mode, const GETransformation& view) {
        Quad q(0, kCurveConstant);
        q.effect->mBillboardMode = mode;
        RTSEffectDrawData d;
        EXPECT_TRUE(RTSEffectComputeDrawData(*q.instance, view, d));
        return d.mTransformation;
    };
    auto same = [](const GETransformation& a, const GETransformation& b) {
        for (unsigned long r = 0; r < 4; ++r)
            for (unsigned long c = 0; c < 4; ++c)
                if (std::fabs(a.GetElement(c, r) - b.GetElement(c, r)) > 1e-4f) return false;
        return true;
    };
    // Mode 2 faces the camera: the quad's axes are the camera's, scaled.
    const GETransformation facing = draw(2, high);
    for (unsigned long r = 0; r < 3; ++r)
        for (unsigned long c = 0; c < 3; ++c) EXPECT_NEAR(facing.GetElement(c, r), 2.0f * high.GetElement(c, r), 1e-4f);
    // Mode 1 turns about the vertical axis only: the camera's pitch does
    // not matter, its heading does; the quad stays upright.
    EXPECT_TRUE(same(draw(1, low), draw(1, high)));
    EXPECT_FALSE(same(draw(1, high), draw(1, turned)));
    const GETransformation upright = draw(1, turned);
    EXPECT_NEAR(upright.GetElement(2, 0), 0.0f, 1e-4f);
    EXPECT_NEAR(upright.GetElement(2, 2), 2.0f, 1e-4f);
    // Mode 0 keeps its own orientation whatever the view.
    EXPECT_TRUE(same(draw(0, low), draw(0, turned)));
}

TEST(EffectDrawData, GroundPatchesAndInstancesWithoutAClassHaveNoQuad)
{
    Quad q;
    q.effect->mGeometryKind = 1;
    RTSEffectDrawData d;
    EXPECT_FALSE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
    Plain* empty = new Plain();
    EXPECT_FALSE(RTSEffectComputeDrawData(*empty, Camera(0, 0), d));
    Plain::Release(empty);
}

} // namespace
