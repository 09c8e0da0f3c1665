/*
 * Tests two stages of drawing effects. The first computes one quad's colour, opacity, size and
 * transformation from an instance, its class and a view, and compares them with known numbers. The
 * second runs the layer drawer against rasterizers that note their calls as strings, and checks
 * blending, buffer reuse, light and fog. The map diagonal and the vertex buffers outlive a single
 * test, so tests that change the diagonal or draw quads reset or release them at their end.
 */
#include "halvenmoor/effects/RTSEffectDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "corvane/graphics/GEVertexBuffer.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/graphics/tests/GEStubRasterizer.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/render/RTSEnvironment.h"

namespace {

class Plain : public RTSEffectInstance {
public:
    void EmitChild(uint32_t, float, const GEVector&) override {}
    // Gives the tests a way to end an instance that no manager holds, through the base's own
    // release instead of a plain delete.
    static void Release(Plain* p) { RTSEffectInstance::ReleaseInstance(p); }
};

// A quad of a class with the given blend mode and curves, at a life fraction.
struct Quad {
    // Start and end values are written after Initialize, so the computation reads exactly these,
    // whatever Initialize derived from the class. They differ enough to tell start, end and
    // mixture apart: size runs from 2 to 4, opacity from 1 to 0, red falls while blue rises, and
    // green stays at 0.5.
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
        // The instance refers to the class, so it goes first.
        Plain::Release(instance);
        effect->Release();
    }
    RTSEffect* effect;
    Plain* instance;
};

// Position and roll are fixed, so two cameras differ only in the heading and pitch passed in.
GETransformation Camera(float yaw, float pitch)
{
    GETransformation t;
    t.SetOrientationYPR(yaw, pitch, 0.0f);
    t.SetPosition(GE3DPoint(-10.0f, -10.0f, 20.0f));
    return t;
}

TEST(EffectDrawData, ColourOpacityAndSizeFollowTheLifeFractionAndTheBlendMode)
{
    // Worked example for blend mode 2 at 0.75: the linear mix gives colour (0.25, 0.5, 0.75) and
    // opacity 0.25. The colour is then scaled by 1 - 0.25 = 0.75, which gives (0.1875, 0.375,
    // 0.5625), and the size is 2 + 0.75 * 2 = 3.5. Mode 1 scales by the opacity itself, so halfway
    // 0.5 * 0.5 = 0.25.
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
        // The life fraction is set directly, so the result depends on no clock.
        q.instance->mLifeFraction = c.t;
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0.3f, -0.8f), d)) << c.what;
        EXPECT_NEAR(d.mColor[0], c.red, 1e-5f) << c.what;
        EXPECT_NEAR(d.mColor[1], c.green, 1e-5f) << c.what;
        EXPECT_NEAR(d.mColor[2], c.blue, 1e-5f) << c.what;
        EXPECT_NEAR(d.mOpacity, c.opacity, 1e-5f) << c.what;
        EXPECT_NEAR(d.mSize, c.size, 1e-5f) << c.what;
        // The quad's position is the instance's draw position, whatever its size and the camera.
        const GE3DPoint at = d.mTransformation.GetPosition();
        EXPECT_FLOAT_EQ(at.GetX(), 5.0f) << c.what;
        EXPECT_FLOAT_EQ(at.GetY(), 6.0f) << c.what;
        EXPECT_FLOAT_EQ(at.GetZ(), 2.0f) << c.what;
    }
}

TEST(EffectDrawData, SizesAreBoundedAndMapWideClassesScaleWithTheMap)
{
    // The diagonal is shared state, not part of an instance, and stays set for the blocks below.
    RTSEffectSetMapDiagonal(100.0f);
    {
        Quad q(0, kCurveConstant);
        q.instance->mSizeStart = 0.0f;
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
        // A size of zero is raised to this lower bound, which keeps the quad's scaled axes from
        // collapsing to nothing.
        EXPECT_FLOAT_EQ(d.mSize, 0.0001f);
    }
    {
        Quad q(0, kCurveConstant);
        // With placement 2 the size counts in tenths of the map diagonal: 2 * 0.1 * 100 = 20.
        q.effect->mPlacement = 2;
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
        EXPECT_FLOAT_EQ(d.mSize, 2.0f * 0.1f * 100.0f);
    }
    {
        // A non-finite size and a diagonal that is not a length.
        RTSEffectSetMapDiagonal(std::nanf(""));
        // A diagonal that is not a number is replaced by 1 when it is set, so it can't spread into
        // later sizes.
        EXPECT_FLOAT_EQ(RTSEffectGetMapDiagonal(), 1.0f);
        Quad q(0, kCurveConstant);
        // Infinity times zero is a NaN. Comparisons with a NaN are false, so the bounds have to
        // catch it explicitly or by the way they are ordered: the size ends at its lower bound and
        // the opacity at 0.
        q.instance->mSizeStart = INFINITY * 0.0f;
        q.instance->mOpacityStart = std::nanf("");
        RTSEffectDrawData d;
        ASSERT_TRUE(RTSEffectComputeDrawData(*q.instance, Camera(0, 0), d));
        EXPECT_FLOAT_EQ(d.mSize, 0.0001f);
        EXPECT_FLOAT_EQ(d.mOpacity, 0.0f);
    }
    // Puts the diagonal back to 1, so that later tests don't inherit a NaN or a scaled map.
    RTSEffectSetMapDiagonal(1.0f);
}

TEST(EffectDrawData, BillboardModesTurnTheQuadAgainstTheView)
{
    // The first two views share a heading and differ in pitch; the last two share a pitch and
    // differ in heading. Each comparison below thus varies one angle where it has to tell them
    // apart.
    const GETransformation low = Camera(0.4f, -0.3f), high = Camera(0.4f, -1.2f), turned = Camera(1.5f, -1.2f);
    // Builds a new quad for each call with constant curves, so the size stays at 2 and only the
    // mode and the view can change the result.
    auto draw = [](uint32_t mode, const GETransformation& view) {
        Quad q(0, kCurveConstant);
        q.effect->mBillboardMode = mode;
        RTSEffectDrawData d;
        EXPECT_TRUE(RTSEffectComputeDrawData(*q.instance, view, d));
        return d.mTransformation;
    };
    auto same = [](const GETransformation& a, const GETransformation& b) {
        // Compares all sixteen elements, so a shift in position counts as a difference just like a
        // turn or a scale.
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
    // The element that would tilt the quad between x and z is zero, and the whole size of 2 sits
    // in the z element, so its vertical axis has not leaned towards the camera.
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
    // Initialize is never called, so this instance has no class. The computation has to answer
    // false before it reads anything from one.
    Plain* empty = new Plain();
    EXPECT_FALSE(RTSEffectComputeDrawData(*empty, Camera(0, 0), d));
    Plain::Release(empty);
}

} // namespace

// ---------------------------------------------------------------- the drawer

namespace {

// Drops what is written to it: the drawer tests check which calls are made, not the vertices.
class Unwritten : public GEVBModifier {
public:
    void SetColor(const GEColor&, void*, unsigned long) override {}
    void SetNormal(const GEVector&, void*, unsigned long) override {}
    void SetOpacity(float, void*, unsigned long) override {}
    void SetPoint(const GE3DPoint&, void*, unsigned long) override {}
    void SetTextureCoordinate(const GETextureCoordinate&, unsigned long, void*, unsigned long) override {}
    void SetVertex(const GEColor&, const GE3DPoint&, const GEVector&, const GETextureCoordinate&, float, void*,
                   unsigned long, unsigned long) override
    {
    }
    void SetVertex(const GEColor&, const GE3DPoint&, const GEVector&, const GETextureCoordinate&, float, void*,
                   unsigned long) override
    {
    }
};

class MemoryBuffer : public GEVertexBuffer {
public:
    MemoryBuffer(unsigned long type, unsigned long size) : GEVertexBuffer(new Unwritten(), type, size) {}
    unsigned long SizeOf() const override { return 52; }
};

// Records the blending and the draws of vertex buffers.
class DrawRecorder : public GEStubRasterizer {
public:
    // These states are swallowed so that the log holds nothing but blending and draws, and the
    // expected lists stay short.
    void SetCulling(unsigned long) override {}
    void SetZBuffer(unsigned long, unsigned long) override {}
    void SetFog(unsigned long, unsigned long) override {}
    void SetShadingColorSource(unsigned long, unsigned long) override {}
    void SetZCompare(unsigned long, unsigned long) override {}
    void SetBlending(unsigned long a, unsigned long b, unsigned long) override
    {
        mLog.push_back("blend " + std::to_string(a) + " " + std::to_string(b));
    }
    GEVertexBuffer* CreateVertexBuffer(unsigned long type, unsigned long count, unsigned long) override
    {
        // Counting creations is what lets a test tell a reused buffer from a new one.
        ++mBuffersMade;
        return new MemoryBuffer(type, count);
    }
    long Draw(GEVertexBuffer& buffer, GETexture*, unsigned long, unsigned long triangles, unsigned long) override
    {
        mLog.push_back("draw " + std::to_string(buffer.GetType()) + " " + std::to_string(triangles));
        return 0;
    }
    std::vector<std::string> mLog;
    int mBuffersMade = 0;
};

// Holds the creator's reference to a class for the length of a scope and releases it at the end.
struct VisibleClass {
    explicit VisibleClass(uint32_t blend) : effect(new RTSEffect())
    {
        effect->mLifetime = {10000, 0};
        effect->mBlendMode = blend;
    }
    ~VisibleClass() { effect->Release(); }
    RTSEffect* effect;
};

TEST(EffectLayerDrawer, DrawsEachQuadOfALayerWithTheBlendingOfItsBatch)
{
    ZVFXManager manager;
    // The area is set before any effect is created, and all the effects below lie inside it.
    manager.SetVisibleArea(0, 0, 20, 20);
    VisibleClass alpha(0), additive(1);
    // The additive quads are created before the alpha one, so the expected order can only come
    // from the batches, not from the order of creation.
    for (int i = 0; i < 2; ++i) manager.CreateEffect(additive.effect, GE3DPoint(3.0f + i, 4.0f, 1.0f), 1.0f, 1.0f);
    manager.CreateEffect(alpha.effect, GE3DPoint(5.0f, 4.0f, 1.0f), 1.0f, 1.0f);
    manager.AddPendingEffectInstances();
    manager.BuildDrawSets();
    ASSERT_EQ(manager.GetDrawnCount(), 3u);

    DrawRecorder rasterizer;
    RTSEffectRasterizerDrawer drawer(rasterizer, 0);
    drawer.SetView(GETransformation());
    for (uint32_t layer = 0; layer < 8; ++layer) manager.DrawLayer(layer, drawer);
    EXPECT_EQ(drawer.GetQuadsDrawn(), 3u);
    // Layer 4 only: the alpha-blended batch before the additive one, one
    // call of two triangles per quad.
    std::vector<std::string> layer4;
    // Keeps everything from the first draw on. Blending set before it, by the earlier layers or
    // for the alpha batch itself, is left out, which is why the expected list opens with a draw.
    bool seenDraw = false;
    for (const std::string& line : rasterizer.mLog) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        seenDraw = seenDraw || line.rfind("draw", 0) == 0;
        if (seenDraw || line.rfind("draw", 0) == 0) layer4.push_back(line);
    }
    const std::vector<std::string> expected = {"draw 7 2", "blend 1 1", "draw 7 2", "draw 7 2", "blend 4 5"};
    // Has to stop the test when the list is too short, since the next check steps five entries
    // from its beginning. Lines after the fifth, from later layers, are not compared.
    ASSERT_GE(layer4.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(layer4.begin(), layer4.begin() + 5), expected);
    // The buffers outlive the drawer that filled them. Releasing them here, while their rasterizer
    // still exists, also lets the next test start without any.
    RTSEffectReleaseSharedBuffers();
}

TEST(EffectLayerDrawer, ANewRasterizerGetsBuffersOfItsOwn)
{
    ZVFXManager manager;
    manager.SetVisibleArea(0, 0, 20, 20);
    VisibleClass alpha(0);
    manager.CreateEffect(alpha.effect, GE3DPoint(3.0f, 4.0f, 1.0f), 1.0f, 1.0f);
    manager.AddPendingEffectInstances();
    manager.BuildDrawSets();
    DrawRecorder first, second;
    // The first rasterizer is used twice in a row and the second once, each time through a new
    // drawer, so buffers that survive can't belong to the drawer.
    for (DrawRecorder* r : {&first, &first, &second}) {
        RTSEffectRasterizerDrawer drawer(*r, 0);
        manager.DrawLayer(4, drawer);
    }
    EXPECT_GT(first.mBuffersMade, 0);
    // Equal counts prove both halves: the second pass over the first rasterizer made no more
    // buffers, and the change of rasterizer made a full new set.
    EXPECT_EQ(second.mBuffersMade, first.mBuffersMade);
    const auto draws = [](const DrawRecorder& r) {
        return std::count(r.mLog.begin(), r.mLog.end(), std::string("draw 7 2"));
    };
    // One quad gives one draw of two triangles per pass, so two passes give 2 and a single pass
    // gives 1.
    EXPECT_EQ(draws(first), 2);
    EXPECT_EQ(draws(second), 1);
    RTSEffectReleaseSharedBuffers();
}

} // namespace

namespace {

// Compares whole strings, arguments included, so the same call with other values does not count.
bool Has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(EffectLayerDrawer, TheEnvironmentLightsAndFogsEachKindOfBlending)
{
    RTSEnvironment environment;
    struct Case {
        uint32_t blendMode;
        const char* fogColor; // null: the environment's own
        bool plainLight;
    } cases[] = {{0, nullptr, false}, {1, "FogColor 0 0 0 0", true}, {2, "FogColor 1 1 1 0", true}};
    for (const Case& c : cases) {
        // A new rasterizer for each blend mode keeps the calls of one case out of the next.
        GERecordingRasterizer rasterizer;
        RTSEffectRasterizerDrawer drawer(rasterizer, 0);
        drawer.BeginDrawKind(c.blendMode, 1);
        // Without an environment only the blending is set.
        EXPECT_FALSE(Has(rasterizer.calls, "Fog 1 0")) << c.blendMode;
        // Forgets the calls made without an environment, so what follows can only come from the
        // second BeginDrawKind.
        rasterizer.calls.clear();
        drawer.SetEnvironment(&environment);
        drawer.BeginDrawKind(c.blendMode, 1);
        const std::vector<std::string>& calls = rasterizer.calls;
        EXPECT_TRUE(Has(calls, "Fog 1 0")) << c.blendMode;
        EXPECT_TRUE(Has(calls, "Lighting 1 0")) << c.blendMode;
        // White ambient light needs both calls, so the two are joined before the comparison. For
        // mode 0 the pair must not be complete.
        EXPECT_EQ(Has(calls, "AmbientColor 1 1 1 0") && Has(calls, "AmbientIntensity 1 0"), c.plainLight)
            << c.blendMode;
        // The environment's light is added just where the plain white light is not used, which
        // here is mode 0.
        EXPECT_EQ(Has(calls, "AddLight 0"), !c.plainLight) << c.blendMode;
        if (c.fogColor != nullptr) {
            // The fog colour that leaves the blending unchanged comes last.
            std::string last;
            // The fog colour may be set more than once and the latest call is the one in force, so
            // the loop keeps overwriting until the end.
            for (const std::string& call : calls)
                if (call.rfind("FogColor", 0) == 0) last = call;
            // Black adds nothing to the picture under additive blending, and white multiplies it
            // by one under modulation, so a fully fogged quad fades out instead of tinting what
            // lies behind it.
            EXPECT_EQ(last, c.fogColor) << c.blendMode;
        }
    }
}

} // namespace
