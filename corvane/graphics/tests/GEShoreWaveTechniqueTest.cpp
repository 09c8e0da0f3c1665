// The shore-wave technique: its exact calls and wave phases at a fixed
// time, its texture stages, its validation, the qualities that draw nothing
// and periods too short to divide by.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "corvane/graphics/GEShoreWaveTechnique.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/thread/TMTime.h"

namespace {

// Runs the technique against a rasterizer that records its calls and compares the record with
// literal values. The fixture fixes the clock at 1250 and the wave period at 1000, so that the
// phases among the shader constants are known numbers. Calls, constants and the queue of
// validation answers all live in one recorder, so cases that use it again reset what they check.
// Quality 25 draws, and four other qualities are checked to do nothing.
class Shore : public GEShoreWaveTechnique {
public:
    using GEShoreWaveTechnique::GEShoreWaveTechnique;
    ~Shore() override = default;
};

class GEShoreWaveTechniqueTest : public testing::Test {
protected:
    GETexture* Make()
    {
        // The creator's reference to the surface is given up once MakeTexture has received it. The
        // extra reference on the texture belongs to the fixture and goes back in TearDown.
        GEStubSurface* surface = new GEStubSurface(&r.mScreen, 4, 4, 0, true);
        GETexture* t = r.mTextures.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        return t;
    }
    void SetUp() override
    {
        TMFixTimeForTesting(true, 1250);
        wave = Make();
        line = Make();
        mesh.CreateFlatMesh(4, 4, 1.0f);
        p.mShoreWaveTexture = wave;
        p.mShoreLineTexture = line;
        p.mTerrainMesh = &mesh;
        p.mViewport = &viewport;
        p.mWavePeriod = 1000;
        p.mFogColor = GEColor(0.5f, 1.0f, 0.25f);
        // The scale is applied without clamping: (0.5, 1, 0.25) * 2 gives the "FogColor 1 2 0.5"
        // expected in the drawing test.
        p.mFogColorScale = 2.0f;
        p.mFogStart = 5.0f;
        p.mFogEnd = 50.0f;
        p.mAmbientColor = GEColor(0.25f, 0.5f, 0.75f);
        p.mAmbientIntensity = 0.5f;
    }
    void TearDown() override
    {
        // The fixed clock is no member of the fixture, so without this call it would outlast the
        // test.
        TMFixTimeForTesting(false);
        p.mShoreWaveTexture = p.mShoreLineTexture = nullptr;
        p.mTerrainMesh = nullptr;
        p.mViewport = nullptr;
        wave->Dereference();
        line->Dereference();
    }

    // Declared first and therefore destroyed last, after the mesh, the viewport and the
    // parameters.
    GERecordingRasterizer r;
    GETexture* wave = nullptr;
    GETexture* line = nullptr;
    GETerrainMesh mesh;
    GEViewport viewport;
    GETerrainParameters p;
};

TEST_F(GEShoreWaveTechniqueTest, DrawMakesTheseCallsWithThePhasesOfTheClock)
{
    Shore shore(25);
    r.drawResult = 3;
    EXPECT_EQ(shore.Draw(&p, &r, 0), 3); // the line's result; the waves' 5 is not used
    std::vector<std::string> calls;
    // The constants are floats and are compared with a tolerance further down, so their text is
    // left out. With position 0, rfind matches only at the start of the string.
    for (const std::string& c : r.calls)
        if (c.rfind("VSConstant", 0) != 0) calls.push_back(c);
    const std::vector<std::string> expected = {
        "Viewport 0 1 0",        "Blending 4 5 0",   "ZBuffer 2 0",          "ZCompare 2 0",
        "AlphaTesting 0 0",      "ShadingColorSource 1 0", "Culling 0",      "RemoveAllLights 0",
        "Lighting 1 0",          "AmbientColor 0.25 0.5 0.75 0", "AmbientIntensity 0.5 0", "AddLight 0",
        "Fog 1 0",               "FogColor 1 2 0.5 0", "FogRange 5 50 0",    "FogType 1 0",
        "FogValue 1 0",          "VertexShader 51 0", "PixelShader 0 0",     "Texture set 0",
        "DrawTerrainShoreWaves 0", "Texture set 0",  "DrawTerrainShoreLine 0",
    };
    EXPECT_EQ(calls, expected);

    ASSERT_EQ(r.constants.size(), 4u);
    const float kTwoPi = 6.2831853f;
    // Each pass sets two registers, the waves first and then the line. 1000 * 0.8 = 800 and 1250 %
    // 800 = 450, so the first phase is 450 / 800 = 0.5625; 1250 % 1000 = 250 gives 0.25. In the
    // line's first row 1250 % 700 = 550, and 0.5 + 0.5 * sin keeps the value between 0 and 1.
    const float expectedValues[4][4] = {
        {0.0f, 0.0f, 0.5625f, 0.25f},
        {0.0f, 0.0f, 0.25f, 0.25f},
        {0.0f, 0.5f + 0.5f * std::sin(kTwoPi * 550.0f / 700.0f), 1250.0f / 3000.0f, 0.0f},
        {0.0f, 0.5f + 0.5f * std::sin(kTwoPi * 0.5f), 1250.0f / 3000.0f, 0.0f},
    };
    const unsigned long registers[4] = {26, 27, 26, 27};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.constants[i].index, registers[i]);
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(r.constants[i].values[j], expectedValues[i][j], 2e-3f) << i << "," << j;
    }
}

TEST_F(GEShoreWaveTechniqueTest, PhasesOfPeriodsTooShortAreZero)
{
    // A scaled period of 1 leaves 1250 % 1 = 0, and a period of 0 has to give 0 without a
    // division. A scaled period of 3000 is longer than the clock's value, so the phase is simply
    // 1250 / 3000.
    const struct {
        uint32_t period;
        float factor;
        float phase;
    } kCases[] = {{1000, 0.8f, 0.5625f}, {1000, 3.0f, 1250.0f / 3000.0f}, {1, 0.5f, 0.0f}, {1, 1.0f, 0.0f},
                  {0, 1.0f, 0.0f},       {3, 0.5f, 0.0f} /* 1.5 rounds to 2: 1250 % 2 */};
    for (const auto& c : kCases) EXPECT_FLOAT_EQ(GEShoreWaveTechnique::Phase(c.period, c.factor), c.phase) << c.period;
    // Every phase stays finite even with a period of 1.
    p.mWavePeriod = 1;
    Shore shore(25);
    shore.Draw(&p, &r, 0);
    for (const auto& c : r.constants)
        for (float v : c.values) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(GEShoreWaveTechniqueTest, StagesOfBothTextures)
{
    EXPECT_EQ(GEShoreWaveTechnique::Quality25PrepareTexture(wave, line), 0);
    for (GETexture* t : {wave, line}) {
        // Of the values checked here, V addressing is the one in which the two textures differ.
        const unsigned long addressV = t == wave ? 2 : 0;
        for (unsigned long stage : {0ul, 1ul}) {
            const GETStage& s = t->GetStage(stage);
            EXPECT_EQ(s.mTexture, t);
            EXPECT_EQ(s.mColorArg1, 5u);
            EXPECT_EQ(s.mColorArg2, stage == 0 ? 2u : 0u);
            EXPECT_EQ(s.mColorOp, 2u);
            EXPECT_EQ(s.mAlphaArg2, stage == 0 ? 2u : 0u);
            EXPECT_EQ(s.mAlphaOp, 2u);
            EXPECT_EQ(s.mAddressU, 2u);
            EXPECT_EQ(s.mAddressV, addressV);
            EXPECT_EQ(s.mMipFilter, 1u);
            EXPECT_EQ(s.mCoordIndex, stage);
        }
        EXPECT_EQ(t->GetStage(2).mColorOp, kgeStageOpDisable);
    }
    EXPECT_EQ(GEShoreWaveTechnique::Quality25PrepareTexture(nullptr, nullptr), 0);
}

TEST_F(GEShoreWaveTechniqueTest, ValidationNeedsBothTextures)
{
    // A refusal gives 9 and ends the validation, so after a first false the second question is not
    // asked.
    const struct {
        std::deque<bool> answers;
        long result;
        unsigned long asked;
    } kCases[] = {{{true, true}, 0, 2}, {{true, false}, 9, 2}, {{false}, 9, 1}};
    for (const auto& c : kCases) {
        Shore shore(25);
        r.canDo = c.answers;
        r.canDoCalls = 0;
        EXPECT_EQ(shore.Validate(&r, 0), c.result);
        EXPECT_EQ(r.canDoCalls, c.asked);
    }
    for (unsigned long q : {0ul, 24ul, 26ul, 100ul}) {
        Shore none(q);
        // Asking would meet this refusal, so a result of 0 shows that the technique did not ask.
        r.canDo = {false};
        r.calls.clear();
        EXPECT_EQ(none.Validate(&r, 0), 0);
        EXPECT_EQ(none.Draw(&p, &r, 0), 0);
        EXPECT_TRUE(r.calls.empty());
        EXPECT_EQ(none.GetClass(), 4u);
    }
}

} // namespace
