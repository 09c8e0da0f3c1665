// The water layer's mirror images on OpenGL (Mesa under Xvfb): a cube above
// the water plane is mirrored below it and shows only where the stencil
// marks visible water (36); after the image no pixel is left at 37.

#include <gtest/gtest.h>

#include <vector>

#include "DX8ModelTestSupport.h"
#include "halvenmoor/render/RTSNormalUnitTechnique.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVROWater.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/tests/GlFixture.h"
#include "TeeBackend.h"

using namespace dx8test;

namespace {

// Lit uses this as the row length when it indexes pixels, so the back buffer has to be exactly
// this wide as well as this high.
constexpr unsigned long kSize = 64;

// Answers with the same model whatever descriptor is asked for. Frame sets the pointer before the
// reflection pass runs; the model is not owned here.
class OneModel : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t, RTSUnitStateMedia& out) override
    {
        // Resetting first keeps fields from an earlier call out of the answer, as just the model
        // is filled in.
        out = RTSUnitStateMedia();
        out.mModel = model;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float, bool) override {}
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    GEModel* model = nullptr;
};

class ZVWaterReflectionGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        DX8ModelFixture::SetUp();
        descriptor = new RTSUnitDescriptor();
        // A static pointer to a member of this fixture: TearDown has to clear it, or it would
        // dangle once the test object is gone.
        RTSUnitTechnique::sMedia = &look;
        // The order matters: the manager is filled first, then validated against the device, and
        // the unit table is built from it last. Frame takes its techniques from that table.
        RTSRegisterTechniques(&techniques);
        techniques.ValidateTechniques(rasterizer.get(), 0);
        RTSBuildUnitTechniqueTable(techniques, rasterizer.get(), 0, 100);
    }
    void TearDown() override
    {
        RTSUnitTechnique::sMedia = nullptr;
        // GoogleTest runs TearDown even when SetUp failed or skipped early, so the descriptor may
        // never have been made.
        if (descriptor != nullptr) descriptor->Dereference();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }

    // A square of water from x0 to x1 (y from -5 to 5) at height 0.
    GEModel* Water(float x0, float x1, uint32_t color = 0xFF000000u)
    {
        GEModel* m = Keep(manager.CreateModel(2, 4, 4, 1, 0, 1, 0, "water"));
        m->GetMaterial(0)->SetVertexRangeLength(4);
        m->GetMaterial(0)->SetPolygonRangeLength(2, 0);
        // Triangles 0-1-2 and 0-2-3 share the diagonal from corner 0 to corner 2 and together
        // cover the rectangle.
        m->GetPolygonIndexArray(0)->SetVertexIndices(0, 0, 1, 2);
        m->GetPolygonIndexArray(0)->SetVertexIndices(1, 0, 2, 3);
        const float c[4][2] = {{x0, -5}, {x1, -5}, {x1, 5}, {x0, 5}};
        for (unsigned long v = 0; v < 4; ++v) {
            m->SetPoint(v, GE3DPoint(c[v][0], c[v][1], 0.0f));
            m->GetFrameData(0)->SetPointIndex(v, static_cast<unsigned short>(v));
            m->GetVertexData()->SetPackedColor(v, color);
        }
        return m;
    }
    GETransformation Camera() const
    {
        GETransformation c;
        c.SetOrientationYPR(0.0f, -0.5f, 0.0f);
        // The eye stands at x = 0.5, the middle of the cube, so a shore at x = 0.5 runs straight
        // up the picture and splits the image.
        c.SetPosition(0.5f, -6.0f, 3.0f);
        return c;
    }
    // The water writes depth and stencil 36 without colour, as the water
    // technique's stencil-only pass does; then the reflection pass; then a
    // white plane over the whole view wherever the stencil still holds
    // |probe|.
    std::vector<uint8_t> Frame(float waterFrom, float waterTo, unsigned long probe)
    {
        GEModel* water = Water(waterFrom, waterTo);
        GEModel* cube = Keep(MakeModelCube(manager, 1));
        look.model = cube;
        RTSUnitParameters record;
        record.mDescriptor = descriptor;
        record.mTechniques = {RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit)};
        // Lifts the cube off the plane at height 0, so that its mirror image falls below the
        // water.
        record.mTransformation.SetPosition(0.0f, 0.0f, 0.5f);

        const GEViewport viewport = LookingAlongY(float(kSize), float(kSize), Camera());
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(viewport, 0);
        rasterizer->SetLighting(0, 0);
        rasterizer->SetCulling(0);
        rasterizer->SetVertexShader(0, 0);
        // Lit counts whatever is not black, so the background has to start black and the water
        // must leave it so.
        EXPECT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
        // Stencil 0 everywhere means that a 36 found later can only come from the water draw.
        rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        rasterizer->SetBlending(0, 1, 0);
        rasterizer->SetZBuffer(3, 0);
        rasterizer->SetZCompare(2, 0);
        rasterizer->SetStencilBufferState(1, 0);
        // The low seven bits hold both marks, 36 and 37; the reference test masks with the same
        // 0x7F.
        rasterizer->SetStencilBufferValueMask(0x7F, 0);
        rasterizer->SetStencilBufferValueWriteMask(0x7F, 0);
        rasterizer->SetStencilBufferValueReference(ZVROWater::kWaterStencil, 0);
        rasterizer->SetStencilBufferCompareState(7, 0);
        rasterizer->SetStencilBufferOperationPass(2, 0);
        // The water has to be drawn before the reflections, because the image is limited to pixels
        // that already carry its mark.
        EXPECT_EQ(rasterizer->Draw(water, 0, true, nullptr), 0);
        // Ends the stamping, so that a later draw does not write 36 unless it asks for it.
        rasterizer->SetStencilBufferOperationPass(0, 0);
        rasterizer->SetBlending(1, 0, 0);

        ZVCreateDepthLists();
        gReflectionList->Insert(&record, 0.5f);
        ZVROWater::RenderReflections(*rasterizer, 0);
        // The list holds the address of a local record, so it must be gone before this function
        // returns.
        ZVDeleteDepthLists();

        // With probe 0 the picture keeps just the mirror image, which Lit can then count.
        if (probe != 0) {
            rasterizer->SetStencilBufferState(1, 0);
            rasterizer->SetStencilBufferValueReference(probe, 0);
            rasterizer->SetStencilBufferCompareState(3, 0);
            rasterizer->SetStencilBufferOperationPass(0, 0);
            // The reflection pass may leave its own states set. Depth, fog, shaders, texture and
            // alpha test are reset so that the stencil alone decides where the white plane lands.
            rasterizer->SetZBuffer(0, 0);
            rasterizer->SetFog(0, 0);
            rasterizer->SetVertexShader(0, 0);
            rasterizer->SetPixelShader(0, 0);
            rasterizer->SetTexture(nullptr, 0);
            rasterizer->SetAlphaTesting(0, 0);
            rasterizer->SetBlending(1, 0, 0);
            rasterizer->SetCulling(0);
            rasterizer->SetLighting(0, 0);
            // The probe has the water's own y range, -5 to 5, and is far wider in x, so it reaches
            // the whole of the marked area.
            EXPECT_EQ(rasterizer->Draw(Water(-50.0f, 50.0f, 0xFFFFFFFFu), 0, true, nullptr), 0);
            rasterizer->SetStencilBufferState(0, 0);
        }
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        std::vector<uint8_t> pixels;
        unsigned long w = 0, h = 0;
        EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        return pixels;
    }
    // Pixels the probe quad painted (the image itself is far darker).
    static int White(const std::vector<uint8_t>& pixels)
    {
        int n = 0;
        // Four bytes to a pixel; the bound drops an incomplete last pixel instead of reading past
        // the end.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
            n += pixels[i] >= 128 && pixels[i + 1] >= 128 && pixels[i + 2] >= 128;
        return n;
    }
    static int Lit(const std::vector<uint8_t>& pixels, unsigned long fromX, unsigned long toX)
    {
        int n = 0;
        for (unsigned long y = 0; y < kSize; ++y)
            for (unsigned long x = fromX; x < toX; ++x) {
                // Pixel (5, 2) starts at byte (2 * 64 + 5) * 4 = 532. The fourth byte is left out
                // of the test below, so alpha does not make a black pixel count as lit.
                const uint8_t* p = &pixels[(y * kSize + x) * 4];
                n += (p[0] | p[1] | p[2]) != 0;
            }
        return n;
    }

    OneModel look;
    RTSUnitDescriptor* descriptor = nullptr;
    GETechniqueManager techniques;
};

TEST_F(ZVWaterReflectionGl, TheImageShowsOnlyOverWaterAndLeavesNoMarkBehind)
{
    // Without the technique or a stencil buffer the pixel counts below would prove nothing, so the
    // test stops here.
    ASSERT_NE(RTSGetUnitTechnique(RTSUnitTechnique::kUnitReflection), nullptr);
    ASSERT_TRUE(rasterizer->GetCanStencilBuffer(0));
    // Water everywhere: the image shows.
    const std::vector<uint8_t> all = Frame(-5.0f, 5.0f, 0);
    const int everywhere = Lit(all, 0, kSize);
    EXPECT_GT(everywhere, 30) << "the mirrored cube is in view";
    // No water: no image.
    const std::vector<uint8_t> none = Frame(-5.0f, -4.0f, 0);
    // There is still a strip of water from -5 to -4, but it lies clear of the cube's image.
    EXPECT_EQ(Lit(none, 0, kSize), 0);
    // Water on the left of x = 0.5 only (the cube spans 0 to 1): the image
    // is cut at the shore.
    const std::vector<uint8_t> half = Frame(-5.0f, 0.5f, 0);
    const int cut = Lit(half, 0, kSize);
    EXPECT_GT(cut, 5);
    // The margin of 5 on both sides rules out a nearly whole and a nearly empty image: with 100
    // pixels everywhere, the cut one must have 6 to 94.
    EXPECT_LT(cut, everywhere - 5);
    // The clean-up leaves no 37 behind; the water's 36 stays around the
    // image.
    EXPECT_EQ(White(Frame(-5.0f, 5.0f, ZVROWater::kImageStencil)), 0);
    const std::vector<uint8_t> water = Frame(-5.0f, 5.0f, ZVROWater::kWaterStencil);
    EXPECT_GT(White(water), 30);
    // The picture has 64 * 64 = 4096 pixels. White all over plus an image of any size would exceed
    // that.
    EXPECT_LE(White(water) + everywhere, int(kSize * kSize)) << "the image's pixels are back to 0, not 36";
}

// The reflection drawn on OpenGL and on the CPU reference at once.
class ZVWaterReflectionReferenceGl : public ZVWaterReflectionGl {
protected:
    // The factory fills in mTee when it makes the backend, so the pointer is null until the
    // display is set up.
    decltype(d3d::DisplayOptions::backendFactory) BackendFactory() override { return unitgltest::MakeTeeFactory(mTee); }
    unitgltest::TeeBackend* mTee = nullptr;
};

// Water on the left of the cube's middle: both sides draw the mirror image
// alike, within one step, and the reference lights only pixels its water
// pass marked.
TEST_F(ZVWaterReflectionReferenceGl, TheImageDrawsAsTheReferenceDoesAndOnlyOverWater)
{
    ASSERT_NE(mTee, nullptr);
    ASSERT_TRUE(rasterizer->GetCanStencilBuffer(0));
    std::vector<std::vector<uint8_t>> stencils;
    // Copies the reference stencil after each draw. The hook refers to a local vector, so it is
    // taken off again before that vector dies.
    mTee->mAfterReferenceDraw = [&stencils](const d3d::test::RefTarget& t) { stencils.push_back(t.stencil); };
    // Counts are compared before and after, so that skips during setup do not matter.
    const d3d::test::ReferenceBackend::Counts before = mTee->Reference().GetCounts();
    Frame(-5.0f, 0.5f, 0);
    mTee->mAfterReferenceDraw = nullptr;
    const d3d::test::ReferenceBackend::Counts after = mTee->Reference().GetCounts();
    ASSERT_GE(stencils.size(), 2u) << "the water and the image";
    EXPECT_EQ(after.skipped, before.skipped) << after.firstSkip;
    std::vector<uint8_t> gl, reference;
    mTee->ReadBoth(gl, reference);
    const std::array<int, 3> bits = unitgltest::ChannelBits(mTee->GetFormat());
    const std::vector<uint8_t>& water = stencils.front();
    // One stencil entry per pixel against four colour bytes; the loop relies on this to use one
    // index for both.
    ASSERT_EQ(water.size() * 4, reference.size());
    int apart = 0, lit = 0, offWater = 0;
    for (size_t i = 0; 4 * i + 3 < gl.size(); ++i) {
        const uint8_t* a = &gl[4 * i];
        const uint8_t* b = &reference[4 * i];
        int worst = 0;
        // ChannelBits lists the channels in the opposite order to the pixel bytes, so byte 0 is
        // measured with bits[2].
        for (int k = 0; k < 3; ++k) worst = std::max(worst, unitgltest::Steps(a[k], b[k], bits[2 - k]));
        // Channel differences of 1, 1 and 1 pass; 0, 0 and 2 make the pixel count as apart.
        apart += worst > 1;
        const bool shows = (b[0] | b[1] | b[2]) != 0;
        lit += shows;
        // Checked against the stencil from right after the water draw, since the image's own
        // passes change the marks later.
        offWater += shows && (water[i] & 0x7F) != ZVROWater::kWaterStencil;
    }
    EXPECT_EQ(apart, 0);
    // Two black pictures would also agree, so some image has to be there.
    EXPECT_GT(lit, 5);
    EXPECT_EQ(offWater, 0);
}

} // namespace
