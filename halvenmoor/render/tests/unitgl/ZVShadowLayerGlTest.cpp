// The volumetric shadow layer on OpenGL (Mesa under Xvfb): a cube caster of
// the shadow-volume bucket, lit straight from above by light setting 5,
// darkens exactly the white ground below it, by the view factor times the
// light's intensity; lit from behind the camera it darkens nothing. The
// same frame drawn on the CPU reference as well agrees within one step, and
// the pixels it darkens are those the reference's stencil marks.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "DX8ShadowVolumeInterface.h"
#include "halvenmoor/render/RTSEnvironment.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "halvenmoor/render/ZVROVolumetricShadows.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/tests/GlFixture.h"
#include "TeeBackend.h"

using namespace dx8test;

namespace {

// Expect uses this as the row length when it indexes the frame, so the frame has to be exactly
// this wide.
constexpr unsigned long kSize = 64;

class ShadowModel : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t variant, RTSUnitStateMedia& out) override
    {
        out = RTSUnitStateMedia();
        // Other variants also succeed, but with a freshly reset record, so a caller never sees a
        // model left from an earlier query.
        if (variant == 2) out.mModel = model;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float, bool) override {}
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    GEModel* model = nullptr;
};

// Frame fills pixels, and Expect then checks them, using GroundPoint to find which spot of the
// ground each pixel shows. The media source, the buckets and the layer services are global, so
// TearDown has to undo them for the next test.
class ZVShadowLayerGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        DX8ModelFixture::SetUp();
        descriptor = new RTSUnitDescriptor();
        RTSUnitTechnique::sMedia = &look;
    }
    void TearDown() override
    {
        // Frame empties the buckets itself, but a failed ASSERT there returns before it gets that
        // far.
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        // The services hold plain pointers to this fixture's rasterizer and environment, so they
        // are reset before either goes away.
        ZVGetUnitLayerServices() = ZVUnitLayerServices();
        RTSUnitTechnique::sMedia = nullptr;
        // googletest calls TearDown even when SetUp ended early, and then the descriptor is still
        // null.
        if (descriptor != nullptr) descriptor->Dereference();
        for (GEModel* m : models)
            if (m->GetExistingShadowVolume() != nullptr)
                m->GetExistingShadowVolume()->GetInterfaceMap()->RemoveAllInterfaces();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }

    // A white square from -5 to 5 on both axes at height 0, split along the diagonal from vertex 0
    // to vertex 2. White makes the darkening directly readable: a strength of 0.5 leaves half of
    // 255.
    GEModel* Ground()
    {
        GEModel* m = Keep(manager.CreateModel(2, 4, 4, 1, 0, 1, 0, "ground"));
        m->GetMaterial(0)->SetVertexRangeLength(4);
        m->GetMaterial(0)->SetPolygonRangeLength(2, 0);
        m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
        m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 2, 3);
        const float c[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
        for (unsigned long v = 0; v < 4; ++v) {
            m->SetPoint(v, GE3DPoint(c[v][0], c[v][1], 0.0f));
            m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
            m->GetVertexData()->SetPackedColor(v, 0xFFFFFFFFu);
        }
        return m;
    }
    // Looks down by 0.9 radians from 4.5 up, so the middle of the view meets the ground near (0.5,
    // 0.57), inside the cube's footprint. Frame, GroundPoint and the tests share this one camera;
    // a differing copy would shift the expected footprint.
    GETransformation Camera() const
    {
        GETransformation c;
        c.SetOrientationYPR(0.0f, -0.9f, 0.0f);
        c.SetPosition(0.5f, -3.0f, 4.5f);
        return c;
    }
    bool GroundPoint(unsigned long x, unsigned long y, float& gx, float& gy) const
    {
        const GEViewport viewport = LookingAlongY(float(kSize), float(kSize), Camera());
        const float* p = viewport.GetProjection().GetData();
        // Maps the pixel to -1..1 on both axes; pixel (32, 32) gives (0, 0). The y axis is flipped
        // because rows count downwards.
        const double nx = double(x) / kSize * 2.0 - 1.0, ny = 1.0 - double(y) / kSize * 2.0;
        const double dx = nx / p[0], dy = ny / p[5];
        const GETransformation c = Camera();
        const float* m = c.GetData();
        double d[3];
        // Builds the world ray from the camera's right, forward and up axes, at one unit of depth
        // along forward.
        for (int k = 0; k < 3; ++k) d[k] = dx * m[k] + 1.0 * m[4 + k] + dy * m[8 + k];
        // A level or rising ray never meets the ground. Leaving here also keeps the division below
        // away from zero.
        if (d[2] >= 0) return false;
        // Solves for height 0: in the middle of the view the ray falls about 0.783 per unit from
        // 4.5, so t is about 5.75.
        const double t = -m[14] / d[2];
        gx = float(m[12] + t * d[0]);
        gy = float(m[13] + t * d[1]);
        return true;
    }

    // Draws the ground, then the layer over it, and reads the frame back.
    void Frame(const GEVector& lightDirection, float intensity)
    {
        GEModel* ground = Ground();
        GEModel* cube = Keep(MakeModelCube(manager, 1));
        cube->ComputePolyNormals();
        cube->ComputeShadowVolume(0);
        look.model = cube;

        RTSNormalUnitTechnique technique(100);
        record = RTSUnitParameters();
        record.mDescriptor = descriptor;
        // The technique is a local of this function, so the bucket entry must be dropped before
        // Frame returns and the record's list must not be used afterwards.
        record.mTechniques = {&technique};
        record.mTransformation.SetPosition(0.0f, 0.0f, 1.0f); // floating between heights 1 and 2
        ASSERT_TRUE(ZVAddToTechniqueBucket(kzvBucketShadowVolume, nullptr, &record, 0.5f, 1));

        environment.mLights[RTSEnvironment::kShadowLight].mDirection = lightDirection;
        // Black as the shadow colour makes a darkened pixel white times one minus the strength,
        // equal in all three channels.
        environment.mLights[RTSEnvironment::kShadowLight].mLightColor = GEColor(0.0f, 0.0f, 0.0f);
        environment.mLights[RTSEnvironment::kShadowLight].mLightIntensity = intensity;
        environment.mLights[RTSEnvironment::kShadowLight].mElevation = 90.0f;
        ZVUnitLayerServices& services = ZVGetUnitLayerServices();
        services.mRasterizer = rasterizer.get();
        services.mEnvironment = &environment;
        const GEViewport viewport = LookingAlongY(float(kSize), float(kSize), Camera());
        gFrameViewport = viewport;

        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(viewport, 0);
        // Unlit, the ground shows its vertex colours as they are, which the expected 255 relies
        // on.
        rasterizer->SetLighting(0, 0);
        rasterizer->SetZBuffer(1, 0);
        rasterizer->SetZCompare(2, 0);
        rasterizer->SetCulling(0);
        rasterizer->SetVertexShader(0, 0);
        ASSERT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
        // Stencil left over from earlier passes: the layer's own clear
        // must wipe it.
        rasterizer->ClearDepthStencilBuffer(1.0f, 0x45, nullptr, 0);
        // The ground goes first: the layer needs its colour to darken and its depth to test the
        // shadow volume against.
        ASSERT_EQ(rasterizer->Draw(ground, 0, true, nullptr), 0);
        ZVROVolumetricShadows layer;
        layer.Render();
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
    }

    // Counts the ground pixels well inside and well outside the cube's
    // footprint that are not the expected green value.
    void Expect(uint8_t inside, uint8_t outside)
    {
        int shadowed = 0, wrong = 0;
        for (unsigned long y = 0; y < kSize; ++y)
            for (unsigned long x = 0; x < kSize; ++x) {
                float gx = 0, gy = 0;
                // Stopping at 4.5 keeps half a unit away from the square's edge at 5, where pixels
                // may mix with the background.
                if (!GroundPoint(x, y, gx, gy) || std::fabs(gx) > 4.5f || std::fabs(gy) > 4.5f) continue;
                const uint8_t g = pixels[(y * kSize + x) * 4 + 1];
                const float margin = 0.08f;
                // Pixels within 0.08 of the footprint's edge fall in neither group: (0.5, 0.5) is
                // inside, (1.2, 0.5) outside, and (0.05, 0.5) is not judged.
                const bool in = gx > margin && gx < 1 - margin && gy > margin && gy < 1 - margin;
                const bool out = gx < -margin || gx > 1 + margin || gy < -margin || gy > 1 + margin;
                if (in) {
                    ++shadowed;
                    // Half of 255 is 127.5, so a tolerance of one accepts either rounding.
                    wrong += std::abs(int(g) - int(inside)) > 1;
                } else if (out) {
                    wrong += std::abs(int(g) - int(outside)) > 1;
                }
            }
        // Without this, a view that misses the footprint would pass with nothing checked inside
        // it.
        EXPECT_GT(shadowed, 30) << "the footprint is in view";
        EXPECT_EQ(wrong, 0);
    }

    ShadowModel look;
    RTSUnitDescriptor* descriptor = nullptr;
    RTSEnvironment environment;
    RTSUnitParameters record;
    std::vector<uint8_t> pixels;
};

TEST_F(ZVShadowLayerGl, TheCasterDarkensExactlyTheGroundBelowIt)
{
    const GEVector down(0.0f, 0.0f, -1.0f);
    const float f = ZVROVolumetricShadows::GetViewFactor(Camera(), down);
    // Above 0.5 the intensity 0.5 / f stays below 1; a factor of 0.8, for example, gives 0.625.
    ASSERT_GT(f, 0.5f);
    // Strength f x intensity = 0.5 towards black halves the white ground.
    Frame(down, 0.5f / f);
    Expect(128, 255);
}

TEST_F(ZVShadowLayerGl, ALightFacingAwayFromTheViewDarkensNothing)
{
    // The view factor of a light straight against the camera's view is 0.
    GETransformation camera = Camera();
    GEVector forward;
    camera.Apply(GEVector(0.0f, 1.0f, 0.0f), forward);
    // The camera looks along its own y axis, so the negated world direction of that axis points
    // straight back at the viewer.
    const GEVector against(-forward.GetX(), -forward.GetY(), -forward.GetZ());
    EXPECT_NEAR(ZVROVolumetricShadows::GetViewFactor(camera, against), 0.0f, 1e-5f);
    // At full intensity, only the zero view factor can keep the ground white.
    Frame(against, 1.0f);
    Expect(255, 255);
}

// The layer's frame drawn on OpenGL and on the CPU reference at once.
class ZVShadowLayerReferenceGl : public ZVShadowLayerGl {
protected:
    decltype(d3d::DisplayOptions::backendFactory) BackendFactory() override { return unitgltest::MakeTeeFactory(mTee); }
    // Filled when the display makes its backend, which owns the tee; not to be used once the
    // display is gone.
    unitgltest::TeeBackend* mTee = nullptr;
};

TEST_F(ZVShadowLayerReferenceGl, TheShadowDrawsAsTheReferenceDoesWhereItsStencilSays)
{
    ASSERT_NE(mTee, nullptr);
    // The slant shifts the shadow: 0.3 in x from the cube's bottom at height 1, 0.6 from its top
    // at height 2. The fixed footprint in Expect no longer fits, so the reference's stencil says
    // where the shadow lies.
    const GEVector slanted(0.3f, 0.2f, -1.0f);
    const float f = ZVROVolumetricShadows::GetViewFactor(Camera(), slanted);
    ASSERT_GT(f, 0.3f);
    // The stencil as each draw left it: the last draw is the darkening.
    std::vector<std::vector<uint8_t>> stencils;
    mTee->mAfterReferenceDraw = [&stencils](const d3d::test::RefTarget& t) { stencils.push_back(t.stencil); };
    // The counters run on from earlier draws, so the checks below use differences from this copy.
    const d3d::test::ReferenceBackend::Counts before = mTee->Reference().GetCounts();
    Frame(slanted, 0.5f / f);
    // The hook refers to the local stencils, so it is removed before they go out of scope.
    mTee->mAfterReferenceDraw = nullptr;
    ASSERT_GE(stencils.size(), 2u);
    const d3d::test::ReferenceBackend::Counts after = mTee->Reference().GetCounts();
    EXPECT_GE(after.draws - before.draws, 3u) << "the ground, the volume's passes and the darkening";
    // A draw the reference skipped would be absent from its picture and make the comparison
    // meaningless.
    EXPECT_EQ(after.skipped, before.skipped) << after.firstSkip;
    std::vector<uint8_t> gl, reference;
    mTee->ReadBoth(gl, reference);
    const std::array<int, 3> bits = unitgltest::ChannelBits(mTee->GetFormat());
    // The entry before the last is the stencil as the darkening draw found it; the size check
    // above guarantees that it exists.
    const std::vector<uint8_t>& stencil = stencils[stencils.size() - 2];
    ASSERT_EQ(stencil.size() * 4, gl.size());
    int apart = 0, shadowed = 0, unmarked = 0;
    std::string report;
    for (size_t i = 0; 4 * i + 3 < gl.size(); ++i) {
        const uint8_t* a = &gl[4 * i];
        const uint8_t* b = &reference[4 * i];
        int worst = 0;
        for (int k = 0; k < 3; ++k) worst = std::max(worst, unitgltest::Steps(a[k], b[k], bits[2 - k]));
        // Each differing pixel is counted, but only the first six go into the report.
        if (worst > 1 && ++apart <= 6)
            report += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ") gl " +
                      std::to_string(a[1]) + " ref " + std::to_string(b[1]);
        // Lit ground is white; the shadow halves it.
        const bool dark = a[1] > 0 && a[1] < 200;
        shadowed += dark;
        // Counts disagreement both ways: a darkened pixel without a mark and a marked one still
        // white. Black background is left out, as darkening cannot show there.
        unmarked += dark != (stencil[i] != 0) && a[1] > 0;
    }
    EXPECT_EQ(apart, 0) << report;
    EXPECT_GT(shadowed, 30);
    EXPECT_EQ(unmarked, 0);
}

} // namespace
