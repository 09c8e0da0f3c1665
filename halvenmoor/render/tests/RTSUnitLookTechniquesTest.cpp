// The damaged, bump-mapped, cloaked, highlighted, burning, reflected, tree
// and water-caustic techniques on a recording rasterizer: the states,
// shaders, constants and texture stages each sets, and when each draws.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEModelTestSupport.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/RTSDamagedUnitTechniques.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSTreeTechniques.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitPassTechniques.h"
#include "halvenmoor/render/RTSWaterCausticTechniques.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"

namespace {

// Stands in for the source that supplies models and textures for a unit's state. It hands out
// whatever the test put into media, whatever state is asked for, and notes colouring and show or
// hide requests so that their order can be checked.
class Look : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t, RTSUnitStateMedia& out) override
    {
        out = media;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor& c, float,
                              bool onlyPlayerColor) override
    {
        colored.push_back(c);
        if (onlyPlayerColor) ++onlyPlayerColorCalls;
    }
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    void ShowExtraModels(const RTSUnitDescriptor&, uint32_t, bool show) override
    {
        extraModels.push_back(show ? "show" : "hide");
    }
    RTSUnitStateMedia media;
    std::vector<GEColor> colored;
    std::vector<std::string> extraModels;
    int onlyPlayerColorCalls = 0;
};

// Records the rasterizer calls and the culling and ambient values the
// strategies read back.
class Recorder : public GERecordingRasterizer {
public:
    // The recording class writes the call to the log, and the direct call to GERasterizer then
    // stores the value. Both are needed: techniques read the old value back in order to restore
    // it, and a rasterizer that only logged would hand them a stale one.
    void SetCulling(unsigned long v) override
    {
        GERecordingRasterizer::SetCulling(v);
        GERasterizer::SetCulling(v);
    }
    void SetAmbientIntensity(float v, unsigned long s) override
    {
        GERecordingRasterizer::SetAmbientIntensity(v, s);
        GERasterizer::SetAmbientIntensity(v, s);
    }
    void SetFogColor(const GEColor& c, unsigned long s) override
    {
        GERecordingRasterizer::SetFogColor(c, s);
        GERasterizer::SetFogColor(c, s);
    }
    // The calls that start with |prefix|.
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // Searches from the end, so the latest upload to a register wins. The match is on the register
    // with which an upload starts. The pointer goes stale once constants is cleared or grows.
    const Constant* Last(unsigned long index) const
    {
        for (auto i = constants.rbegin(); i != constants.rend(); ++i)
            if (i->index == index) return &*i;
        return nullptr;
    }
    size_t Draws() const { return Only("DrawModel").size(); }
};

// Holds the one reference that comes with a new descriptor and gives it up in the destructor, so a
// failed assertion does not leak it.
struct DescriptorHold {
    DescriptorHold() : d(new RTSUnitDescriptor()) {}
    ~DescriptorHold() { d->Dereference(); }
    RTSUnitDescriptor* d;
};

class LookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCube = GEModelTest::MakeCube(mModels, 1);
        // The growth and sway vectors use the reciprocals of the model's height and width, so
        // these have to be computed before a tree is drawn.
        mCube->ComputeModelHeightAndWidth();
        mMain = MakeTexture();
        mBump = MakeTexture();
        mSecond = MakeTexture();
        mBurn = MakeTexture();
        // The same four textures go into the media and into the record's slots, so a test can
        // empty either side to find out which of them a technique relies on.
        mLook.media = {mCube, mMain, mBump, mSecond, mBurn};
        RTSUnitTechnique::sMedia = &mLook;
        p.mDescriptor = mDescriptor.d;
        p.mFogValue = 0.75f;
        p.mTextures[RTSUnitParameters::kMainTexture] = mMain;
        p.mTextures[RTSUnitParameters::kBumpTexture] = mBump;
        p.mTextures[RTSUnitParameters::kSecondTexture] = mSecond;
        p.mTextures[RTSUnitParameters::kBurnTexture] = mBurn;
    }
    void TearDown() override
    {
        // The media source is a static pointer to a member of this fixture, so it must be cleared
        // before the fixture goes away, or the next user would follow a dangling pointer.
        RTSUnitTechnique::sMedia = nullptr;
        // The terrain parameters are global and hold plain pointers to the textures released on
        // the next line.
        gTerrainParameters.mTextures.clear();
        for (GETexture* t : mMade) t->Dereference();
        mCube->Dereference();
    }
    GETexture* MakeTexture()
    {
        auto* surface = new GEStubSurface(&mScreen, 4, 4, 0, true);
        GETexture* t = mTextures.MakeTexture(surface);
        // Drops the local reference to the surface, now that the texture has been made from it.
        surface->Dereference();
        // Takes a reference for the fixture, which TearDown gives back through mMade.
        t->Reference();
        mMade.push_back(t);
        return t;
    }
    // Stage settings are read through mMain, but they are not tied to that texture: stage 0 may
    // well hold mBump.
    const GETStage& Stage(unsigned long i) const { return mMain->GetStage(i); }
    // Which of the test's textures a stage holds.
    std::string Holds(unsigned long i) const
    {
        const GETexture* t = Stage(i).mTexture;
        if (t == nullptr) return "none";
        if (t == mMain) return "main";
        if (t == mBump) return "bump";
        if (t == mSecond) return "second";
        if (t == mBurn) return "burn";
        return "other";
    }

    GEModelManager mModels{nullptr};
    GEStubScreen mScreen;
    GETextureManager mTextures;
    std::vector<GETexture*> mMade;
    GEModel* mCube = nullptr;
    GETexture *mMain = nullptr, *mBump = nullptr, *mSecond = nullptr, *mBurn = nullptr;
    Look mLook;
    DescriptorHold mDescriptor;
    RTSUnitParameters p;
    Recorder r;
};

// Maps a class number to its technique, using the numbers that GetClass reports. The second
// argument is the quality asked for, which a technique may round to one of its own levels. Numbers
// outside 65 to 82 give null, and the callers use the result without checking it.
std::unique_ptr<RTSUnitTechnique> Make(unsigned long classId, unsigned long quality)
{
    switch (classId) {
    case 65: return std::make_unique<RTSAlphaDamagedUnitTechnique>(quality);
    case 66: return std::make_unique<RTSDecalDamagedUnitTechnique>(quality);
    case 67: return std::make_unique<RTSComplexDamagedUnitTechnique>(quality);
    case 68: return std::make_unique<RTSBumpmappedUnitTechnique>(quality);
    case 69: return std::make_unique<RTSAlphaDamagedBMUnitTechnique>(quality);
    case 70: return std::make_unique<RTSDecalDamagedBMUnitTechnique>(quality);
    case 71: return std::make_unique<RTSComplexDamagedBMUnitTechnique>(quality);
    case 72: return std::make_unique<RTSBurningUnitTechnique>(quality);
    case 73: return std::make_unique<RTSCloakedUnitTechnique>(quality);
    case 74: return std::make_unique<RTSWaterCausticUnitTechnique>(quality);
    case 75: return std::make_unique<RTSHighlightedUnitTechnique>(quality);
    case 76: return std::make_unique<RTSUnitReflectionTechnique>(quality);
    case 77: return std::make_unique<RTSNormalTreeTechnique>(quality);
    case 78: return std::make_unique<RTSGrowingTreeTechnique>(quality);
    case 79: return std::make_unique<RTSWaterCausticTreeTechnique>(quality);
    case 80: return std::make_unique<RTSBurningTreeTechnique>(quality);
    case 81: return std::make_unique<RTSTreeReflectionTechnique>(quality);
    case 82: return std::make_unique<RTSHighlightedTreeTechnique>(quality);
    default: return nullptr;
    }
}

// Formats numbers with the recorder's own function, so the expected text matches the log exactly,
// digits included.
std::string C(float x, float y, float z, float w)
{
    using R = GERecordingRasterizer;
    return R::F(x) + " " + R::F(y) + " " + R::F(z) + " " + R::F(w);
}

// ------------------------------------------------ damaged and bump-mapped

TEST_F(LookTest, DamagedAndBumpMappedStatesFollowTheirTables)
{
    struct Case {
        unsigned long classId;
        uint32_t colorMode, secondPass;
        float health, opacity, blend;
        unsigned long pixel, vertex, zBuffer;
        std::vector<std::string> constants; // "VSConstant ..." without the screen
    };
    // The fourth component is 0 at a health of 0.5 and 0.5 at 0.33 or below, so the step lies
    // between the two. The NaN health in the table expects the same value as a low health.
    const std::string alpha0 = "VSConstant 63 " + C(0.5f, 0.5f, 0.5f, 0.0f) + " 1";
    const std::string alpha5 = "VSConstant 63 " + C(0.5f, 0.5f, 0.5f, 0.5f) + " 1";
    const std::string decal0 = "VSConstant 63 " + C(0.5f, 0.5f, 0.0f, 0.0f) + " 1";
    const std::string complex5 =
        "VSConstant 63 " + C(0.5f, 0.5f, 0.0f, 0.5f) + " " + C(0.5f, 0.5f, 0.5f, 0.5f) + " 2";
    // Several patterns run through the rows. A blend above 0 selects a second vertex shader, such
    // as 41 for 40 or 129 for 128. A second pass uses pixel shader 0 and, in the bump-mapped
    // classes, the vertex shader of their plain counterpart. An opacity below 1, even 0.99,
    // changes the depth setting from 3 to 2. Colour mode 1 has pixel shaders of its own in the
    // bump-mapped classes.
    const Case cases[] = {
        {68, 0, 0, 1.0f, 1.0f, 0.0f, 64, 40, 3, {}},
        {68, 2, 0, 1.0f, 1.0f, 0.5f, 64, 41, 3, {}},
        {68, 1, 0, 1.0f, 1.0f, 0.0f, 3, 40, 3, {}},
        {68, 2, 1, 1.0f, 1.0f, 0.0f, 0, 32, 3, {}},
        {68, 2, 1, 1.0f, 1.0f, 0.5f, 0, 36, 3, {}},
        {68, 0, 0, 1.0f, 0.99f, 0.0f, 64, 40, 2, {}},
        {69, 0, 0, 0.5f, 1.0f, 0.0f, 68, 146, 3, {alpha0}},
        {69, 1, 0, 0.33f, 1.0f, 0.0f, 65, 146, 3, {alpha5}},
        {69, 2, 1, 0.5f, 1.0f, 0.5f, 0, 129, 3, {alpha0}},
        {70, 0, 0, 0.9f, 1.0f, 0.5f, 69, 147, 3, {decal0}},
        {70, 1, 0, 0.9f, 1.0f, 0.0f, 66, 146, 3, {decal0}},
        {71, 0, 0, 0.3f, 1.0f, 0.0f, 70, 148, 3, {complex5}},
        {71, 1, 0, 0.3f, 1.0f, 0.5f, 67, 149, 3, {complex5}},
        {71, 2, 1, 0.3f, 1.0f, 0.0f, 0, 130, 3, {complex5}},
        {65, 0, 0, 0.5f, 1.0f, 0.0f, 0, 128, 3, {alpha0}},
        {65, 1, 1, std::nanf(""), 0.5f, 0.5f, 0, 129, 2, {alpha5}},
        {66, 2, 0, 0.9f, 1.0f, 0.0f, 0, 128, 3, {decal0}},
        {67, 0, 0, 0.2f, 1.0f, 0.0f, 0, 130, 3, {complex5}},
        {67, 2, 1, 0.2f, 1.0f, 0.5f, 0, 131, 3, {complex5}},
    };
    for (const Case& c : cases) {
        for (unsigned long quality : {25ul, 50ul, 75ul, 100ul}) {
            // The bump-mapped classes, 68 and up, have no level above 50, so the higher qualities
            // would only repeat a level.
            if (c.classId >= 68 && quality > 50) continue;
            auto t = Make(c.classId, quality);
            p.mHitPointFraction = c.health;
            p.mFadeAlpha = c.opacity;
            p.mBlend = c.blend;
            r.calls.clear();
            t->GetRenderStates()->PrepareRenderStates(p, r, 0, c.colorMode, c.secondPass, 0);
            const std::string what = std::to_string(c.classId) + " q" + std::to_string(quality) + " mode " +
                                     std::to_string(c.colorMode) + " pass " + std::to_string(c.secondPass);
            EXPECT_EQ(r.Only("PixelShader"), std::vector<std::string>{"PixelShader " + std::to_string(c.pixel) + " 0"})
                << what;
            EXPECT_EQ(r.Only("VertexShader"), std::vector<std::string>{"VertexShader " + std::to_string(c.vertex) + " 0"})
                << what;
            EXPECT_EQ(r.Only("ZBuffer"), std::vector<std::string>{"ZBuffer " + std::to_string(c.zBuffer) + " 0"}) << what;
            std::vector<std::string> constants;
            // The last two characters are a space and the screen number, which the table leaves
            // out.
            for (std::string k : r.Only("VSConstant")) constants.push_back(k.substr(0, k.size() - 2));
            EXPECT_EQ(constants, c.constants) << what;
            EXPECT_EQ(r.Only("ShadingColorSource"), std::vector<std::string>{"ShadingColorSource 0 0"}) << what;
        }
    }
}

TEST_F(LookTest, TheHealthyBumpMappedUnitSetsFogBeforeBlendingTheDamagedOnesAfter)
{
    // Keeps the fog and blending calls and shortens them to three letters, so only their relative
    // order is compared and not their arguments.
    const auto order = [&](unsigned long classId) {
        auto t = Make(classId, 25);
        r.calls.clear();
        t->GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
        std::vector<std::string> both;
        for (const std::string& call : r.calls)
            if (call.rfind("FogValue", 0) == 0 || call.rfind("Blending", 0) == 0) both.push_back(call.substr(0, 3));
        return both;
    };
    EXPECT_EQ(order(68), (std::vector<std::string>{"Fog", "Ble"}));
    for (unsigned long c : {65ul, 66ul, 67ul, 69ul, 70ul, 71ul})
        EXPECT_EQ(order(c), (std::vector<std::string>{"Ble", "Fog"})) << c;
}

struct StageRow {
    std::string texture;
    unsigned long colorArg1, colorArg2, colorOp, alphaArg1, alphaArg2, alphaOp;
};
// This is argument 5, the one the other rows use, with bit 30 set as well. In the tables below it
// appears just as the first alpha argument of playerBase.
constexpr unsigned long kOneMinus = 0x40000005;

TEST_F(LookTest, DamagedAndBumpMappedTextureStagesFollowTheirTables)
{
    // Each row gives the texture and the six combine settings expected on one stage. The rows are
    // shared because the classes build their stages from the same few pieces in different orders.
    const StageRow bumpFirst{"bump", 5, 0, 1, 5, 0, 1}, mainFirst{"main", 5, 0, 1, 5, 0, 1},
        secondFirst{"second", 5, 0, 1, 5, 0, 1};
    const StageRow playerBase{"main", 5, 2, 1, kOneMinus, 2, 2};
    const StageRow modulate{"second", 5, 0, 2, 5, 0, 2}, decal{"second", 5, 0, 11, 5, 0, 1};
    const StageRow plainMain{"main", 5, 0, 0, 5, 0, 0}, keepAlpha{"second", 5, 0, 2, 5, 0, 0};
    // A stage without a texture, which closes the first pass of the classes without bump mapping.
    // Its alpha operation varies with the class and the colour mode.
    const auto lighting = [](unsigned long alphaOp) { return StageRow{"none", 0, 2, 2, 0, 2, alphaOp}; };
    struct Case {
        unsigned long classId;
        uint32_t colorMode, secondPass;
        std::vector<StageRow> stages; // the next one is disabled
    };
    // In colour mode 2 the second pass starts from playerBase and then adds the damage stages.
    // With mode 1 a second pass keeps the stages of the first, as the row for class 65 shows. Mode
    // 1 also lets alpha through: class 65 uses modulate where mode 0 has keepAlpha, and class 66
    // ends in lighting(2) where mode 0 has lighting(1).
    const Case cases[] = {
        {68, 0, 0, {bumpFirst, mainFirst}},
        {68, 1, 0, {bumpFirst, mainFirst}},
        {68, 2, 1, {playerBase}},
        {69, 0, 0, {bumpFirst, mainFirst, secondFirst}},
        {69, 2, 1, {playerBase, modulate}},
        {70, 2, 0, {bumpFirst, mainFirst, secondFirst}},
        {70, 2, 1, {playerBase, decal}},
        {71, 0, 0, {bumpFirst, mainFirst, secondFirst, secondFirst}},
        {71, 2, 1, {playerBase, decal, modulate}},
        {65, 0, 0, {plainMain, keepAlpha, lighting(2)}},
        {65, 1, 0, {plainMain, modulate, lighting(2)}},
        {65, 1, 1, {plainMain, modulate, lighting(2)}},
        {65, 2, 1, {playerBase, modulate}},
        {66, 0, 0, {plainMain, decal, lighting(1)}},
        {66, 1, 0, {plainMain, decal, lighting(2)}},
        {66, 2, 1, {playerBase, decal}},
        {67, 2, 0, {plainMain, decal, keepAlpha, lighting(2)}},
        {67, 1, 0, {plainMain, decal, modulate, lighting(2)}},
        {67, 2, 1, {playerBase, decal, modulate}},
    };
    for (const Case& c : cases) {
        for (unsigned long quality : {25ul, 50ul, 75ul, 100ul}) {
            if (c.classId >= 68 && quality > 50) continue;
            auto t = Make(c.classId, quality);
            // Stage settings outlive a case, so each stage is first given a setting of its own. A
            // technique that forgets to set or disable one can't then pass on what the case before
            // it left behind.
            for (unsigned long i = 0; i < kgeStageCount; ++i) mMain->SetStageColorMode(2, i); // dirty every stage
            t->GetTextureStrategy()->PrepareTextures(p, c.colorMode, c.secondPass, 0);
            const std::string what = std::to_string(c.classId) + " q" + std::to_string(quality) + " mode " +
                                     std::to_string(c.colorMode) + " pass " + std::to_string(c.secondPass);
            // Quality 25 expects mip filter 2, and 75 and 100 expect 1. At 50 the classes without
            // bump mapping use 3, which comes with a maximum anisotropy of 16, while the
            // bump-mapped ones use 1.
            unsigned long mip = quality == 25 ? 2 : quality == 50 ? (c.classId >= 68 ? 1 : 3) : 1;
            for (unsigned long i = 0; i < c.stages.size(); ++i) {
                const StageRow& e = c.stages[i];
                const GETStage& s = Stage(i);
                EXPECT_EQ(Holds(i), e.texture) << what << " stage " << i;
                EXPECT_EQ(s.mColorArg1, e.colorArg1) << what << " stage " << i;
                EXPECT_EQ(s.mColorArg2, e.colorArg2) << what << " stage " << i;
                EXPECT_EQ(s.mColorOp, e.colorOp) << what << " stage " << i;
                EXPECT_EQ(s.mAlphaArg1, e.alphaArg1) << what << " stage " << i;
                EXPECT_EQ(s.mAlphaArg2, e.alphaArg2) << what << " stage " << i;
                EXPECT_EQ(s.mAlphaOp, e.alphaOp) << what << " stage " << i;
                EXPECT_EQ(s.mMinFilter, 2u);
                EXPECT_EQ(s.mMagFilter, 2u);
                EXPECT_EQ(s.mMipFilter, mip) << what << " stage " << i;
                if (mip == 3) {
                    EXPECT_EQ(s.mMaxAnisotropy, 16u) << what;
                }
                EXPECT_EQ(s.mAddressU, 2u);
                // Stage i reads texture coordinate set i, even where two stages hold the same
                // texture, as in class 71.
                EXPECT_EQ(s.mCoordIndex, i) << what;
            }
            // The loop above left this stage switched on, so it has to be disabled explicitly or
            // it would still take part in the drawing.
            EXPECT_EQ(Stage(c.stages.size()).mColorOp, kgeStageOpDisable) << what << ": disabled after";
        }
    }
}

TEST_F(LookTest, WithoutAMainTextureNoStageIsTouched)
{
    p.mTextures[RTSUnitParameters::kMainTexture] = nullptr;
    for (unsigned long c : {65ul, 66ul, 67ul, 68ul, 69ul, 70ul, 71ul, 72ul, 77ul, 78ul, 79ul, 80ul}) {
        // Gives every stage a known operation, 2, and then runs both passes. If each stage still
        // holds 2 afterwards, the strategy left before touching any, rather than stopping halfway.
        for (unsigned long i = 0; i < kgeStageCount; ++i) mMain->SetStageColorMode(5, 2, 2, i);
        auto t = Make(c, 25);
        t->GetTextureStrategy()->PrepareTextures(p, 2, 0, 0);
        t->GetTextureStrategy()->PrepareTextures(p, 2, 1, 0);
        for (unsigned long i = 0; i < kgeStageCount; ++i) EXPECT_EQ(Stage(i).mColorOp, 2u) << c << " stage " << i;
    }
}

TEST(LookLevelsTest, ConstructorsPickTheirLevelsAndFlags)
{
    struct Case {
        unsigned long classId, requested;
        uint32_t level;
    };
    // The requested quality is rounded up to the next multiple of 25: 30 gives 50, 51 gives 75 and
    // 76 gives 100. The bump-mapped classes stop at 50, so a request for 100 also ends there.
    for (const Case& c : {Case{65, 30, 50}, Case{66, 76, 100}, Case{67, 25, 25}, Case{67, 51, 75}, Case{68, 25, 25},
                          Case{69, 26, 50}, Case{71, 100, 50}}) {
        auto t = Make(c.classId, c.requested);
        uint32_t level = 0;
        // The two families keep the level in different base classes, so whichever cast succeeds
        // supplies it. If neither did, the level would stay 0 and fail the comparison.
        if (auto* d = dynamic_cast<RTSDamagedTechniqueBase*>(t.get())) level = d->GetStrategyLevel();
        if (auto* b = dynamic_cast<RTSBumpmappedTechniqueBase*>(t.get())) level = b->GetStrategyLevel();
        EXPECT_EQ(level, c.level) << c.classId << " at " << c.requested;
        EXPECT_EQ(t->GetClass(), c.classId);
        EXPECT_EQ(t->GetPassCount(), 1u);
        EXPECT_FALSE(t->GetUseDepthPrepass());
    }
}

TEST_F(LookTest, ColourModeTwoRedrawsWithTheFirstPassShaderWhereStatesAreNotRepeated)
{
    mDescriptor.d->mPlayerColorMode = 2;
    p.mHitPointFraction = 0.2f;
    auto damaged = Make(67, 75);
    // Health 0.2 and no blend lead to vertex shader 130 in both passes of this class, so setting
    // the states once is enough although the model is drawn twice.
    damaged->Draw(&p, &r, 0);
    EXPECT_EQ(r.Draws(), 2u);
    EXPECT_EQ(r.Only("VertexShader"), std::vector<std::string>{"VertexShader 130 0"}) << "one set for both passes";
    r.calls.clear();
    auto bump = Make(71, 50);
    bump->Draw(&p, &r, 0);
    EXPECT_EQ(r.Draws(), 2u);
    // A bump-mapped class needs other shaders for its second pass, so the states are prepared
    // again: 148 and 70 for the first pass, 130 and 0 for the second.
    EXPECT_EQ(r.Only("VertexShader"), (std::vector<std::string>{"VertexShader 148 0", "VertexShader 130 0"}));
    EXPECT_EQ(r.Only("PixelShader"), (std::vector<std::string>{"PixelShader 70 0", "PixelShader 0 0"}));
    r.calls.clear();
    mDescriptor.d->mPlayerColorMode = 1;
    bump->Draw(&p, &r, 0);
    EXPECT_EQ(r.Draws(), 1u) << "mode 1 never draws a second pass";
}

// ------------------------------------------------------------ cloaked

TEST_F(LookTest, TheCloakShimmerTurnsWithTimeAndReachesC66AndC67)
{
    auto t = Make(73, 100);
    EXPECT_EQ(t->GetPassCount(), 2u);
    struct Case {
        uint32_t time;
        float yaw, pitch;
    };
    // The expected direction is the y axis turned by the given angles, worked out with
    // GETransformation. A yaw of pi and one of -pi describe the same turn, so 1350 and 2250 must
    // give the same vector.
    for (const Case& c : {Case{900, 0.0f, 3.1415927f}, Case{1350, 3.1415927f, 0.0f}, Case{2250, -3.1415927f, 0.0f}}) {
        p.mFrameTime = c.time;
        p.mSeeThroughOpacity = 0.25f;
        p.mFadeAlpha = 0.4f;
        r.calls.clear();
        r.constants.clear();
        t->GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
        GETransformation o;
        o.SetOrientationYPR(c.yaw, c.pitch, 0.0f);
        GEVector expected;
        o.Apply(GEVector(0.0f, 1.0f, 0.0f), expected);
        const GEVector& v = RTSGetCloakShimmer().mVector;
        EXPECT_NEAR(v.GetX(), expected.GetX(), 0.02f) << c.time;
        EXPECT_NEAR(v.GetY(), expected.GetY(), 0.02f) << c.time;
        EXPECT_NEAR(v.GetZ(), expected.GetZ(), 0.02f) << c.time;
        ASSERT_NE(r.Last(66), nullptr);
        // Register 66 gets the see-through opacity and its complement, 0.25 and 0.75. The fade
        // alpha of 0.4 must not find its way into it.
        EXPECT_EQ(C(r.Last(66)->values[0], r.Last(66)->values[1], r.Last(66)->values[2], r.Last(66)->values[3]),
                  C(0.25f, 0.75f, 0, 0));
        ASSERT_NE(r.Last(67), nullptr);
        // Register 67 takes the shimmer relative to the unit's placement. The unit stands at
        // identity here, so the vector arrives unchanged.
        EXPECT_NEAR(r.Last(67)->values[1], expected.GetY(), 0.02f) << "identity placement keeps the direction";
        EXPECT_FLOAT_EQ(r.GetAlphaTestingRefValue(0), 0.01f) << "whatever the opacity";
        EXPECT_EQ(r.Only("VertexShader").back(), "VertexShader 132 0");
    }
}

TEST_F(LookTest, UnitsDrawnInOneMillisecondShareTheShimmer)
{
    RTSUpdateCloakShimmer(5000);
    const GEVector first = RTSGetCloakShimmer().mVector;
    // The shimmer of the same time is not recomputed, even if changed.
    RTSGetCloakShimmer().mVector = GEVector(9.0f, 9.0f, 9.0f);
    RTSUpdateCloakShimmer(5000);
    EXPECT_EQ(RTSGetCloakShimmer().mVector.GetX(), 9.0f);
    // Moving to another time and back forces a new computation. It must return the first value, so
    // the shimmer depends on the time alone. This also clears the altered vector out of the shared
    // state before other tests use it.
    RTSUpdateCloakShimmer(5001);
    RTSUpdateCloakShimmer(5000);
    EXPECT_EQ(RTSGetCloakShimmer().mVector.GetX(), first.GetX());
    p.mBlend = 0.5f;
    auto t = Make(73, 100);
    t->GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
    EXPECT_EQ(r.Only("VertexShader").back(), "VertexShader 133 0");
}

// -------------------------------------------------------- highlighted

TEST_F(LookTest, TheHighlightFlashFadesAndRestoresColourAndAmbient)
{
    struct Case {
        uint32_t ago;
        float fade;
    };
    // The fade is 1 - (ago / 350) squared: at 175 that is 1 - 0.25 = 0.75, and at 350 it reaches
    // 0. Units and trees share this curve but use different vertex shaders.
    for (const Case& c : {Case{0, 1.0f}, Case{175, 0.75f}, Case{350, 0.0f}}) {
        for (unsigned long classId : {75ul, 82ul}) {
            auto t = Make(classId, 100);
            p.mFrameTime = 20000;
            p.mHighlightStartTime = 20000 - c.ago;
            p.mPlayerColor = GEColor(0.8f, 0.4f, 0.2f);
            // Stores an ambient value the fade never takes in these cases, so the check after the
            // restore can't succeed by chance.
            r.SetAmbientIntensity(0.6f, 0);
            r.calls.clear();
            t->GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
            EXPECT_NEAR(RTSGetHighlightFade(p), c.fade, 1e-5f);
            EXPECT_NEAR(r.GetAmbientIntensity(), c.fade, 1e-5f) << classId;
            // The colour is scaled inside the record itself, so without the restore a technique
            // drawn later with the same record would see the faded one.
            EXPECT_NEAR(p.mPlayerColor.GetRed(), 0.8f * c.fade, 1e-5f);
            EXPECT_EQ(r.Only("Blending").back(), "Blending 4 1 0") << "added onto the frame";
            EXPECT_EQ(r.Only("VertexShader").back(), classId == 75 ? "VertexShader 33 0" : "VertexShader 139 0");
            t->GetRenderStates()->RestoreRenderStates(p, r, 0);
            // The comparison is exact because the old colour must come from a saved copy. It could
            // not be computed back in the last case, where the fade is 0 and the scaled colour is
            // black.
            EXPECT_EQ(p.mPlayerColor.GetRed(), 0.8f);
            EXPECT_EQ(p.mPlayerColor.GetGreen(), 0.4f);
            EXPECT_EQ(p.mPlayerColor.GetBlue(), 0.2f);
            EXPECT_EQ(r.GetAmbientIntensity(), 0.6f) << classId;
        }
    }
}

TEST_F(LookTest, AUnitHighlightedWhileCloakedGetsTheCloakThenTheFlash)
{
    GETechniqueManager manager;
    // The steps depend on each other: the techniques are registered, then validated against the
    // rasterizer, and the table is then built from the manager. RTSChooseUnitTechniques takes no
    // table, so it works with the one built last, and the manager has to outlive that use.
    RTSRegisterTechniques(&manager);
    manager.ValidateTechniques(&r, 0);
    RTSBuildUnitTechniqueTable(manager, &r, 0, 100);
    p.mSeeThroughOpacity = 0.5f;
    p.mFrameTime = 1000;
    // The highlight began 100 ms ago, well within the 350 ms of the flash. The flash adds its
    // colour onto the frame, so it has to come after the cloak.
    p.mHighlightStartTime = 900;
    std::vector<RTSUnitTechnique*> chosen;
    RTSChooseUnitTechniques(p, chosen);
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0]->GetClass(), 73u);
    EXPECT_EQ(chosen[1]->GetClass(), 75u);
}

// ------------------------------------------------------------ burning

TEST_F(LookTest, TheBurnScrollPeriodIsAtLeastOneMillisecond)
{
    struct Case {
        uint32_t period;
        float divisor;
        uint32_t time;
        float phase;
    };
    const float inf = INFINITY;
    // The period is divided by the divisor, cut to a whole number and kept at 1 or more. The phase
    // is minus the time modulo that period, divided by it: 1000 / 3 gives 333, so 300 gives
    // -300/333 and 333 starts again at 0. For 10 / 20 the period becomes 1 and the phase stays 0.
    // A divisor of 0, below 0, NaN or infinity counts as 1, hence the -0.25 in those cases.
    for (const Case& c : {Case{1000, 1.0f, 250, -0.25f}, Case{1000, 1.0f, 1000, 0.0f}, Case{1000, 2.0f, 250, -0.5f},
                          Case{1000, 3.0f, 300, -300.0f / 333.0f}, Case{1000, 3.0f, 333, 0.0f},
                          Case{10, 20.0f, 7, 0.0f}, Case{1000, 0.0f, 250, -0.25f}, Case{1000, -2.0f, 250, -0.25f},
                          Case{1000, std::nanf(""), 250, -0.25f}, Case{1000, inf, 250, -0.25f},
                          Case{0, 1.0f, 99, 0.0f}}) {
        mDescriptor.d->mBurnScrollPeriod = c.period;
        mDescriptor.d->mBurnTextureScale = 2.5f;
        p.mBurnDivisor = c.divisor;
        p.mFrameTime = c.time;
        float v[4];
        RTSGetBurnScroll(p, v);
        EXPECT_FLOAT_EQ(v[0], 2.5f);
        EXPECT_EQ(v[1], 1.0f);
        EXPECT_EQ(v[2], 1.0f);
        EXPECT_NEAR(v[3], c.phase, 1e-6f) << c.period << " / " << c.divisor << " at " << c.time;
        EXPECT_TRUE(std::isfinite(v[3]));
    }
}

TEST_F(LookTest, TheBurningPassDrawsOnceWithItsStagesAndHidesExtraModelsMeanwhile)
{
    auto t = Make(72, 75);
    p.mModelOverride = nullptr;
    p.mFrameTime = 250;
    mDescriptor.d->mBurnScrollPeriod = 1000;
    // Emptying the slot makes the draw fetch the burn texture from the unit's state, which is
    // checked below.
    p.mTextures[RTSUnitParameters::kBurnTexture] = nullptr;
    t->Draw(&p, &r, 0);
    EXPECT_EQ(r.Draws(), 1u);
    // The extra models are hidden before the draw and shown again after it, so the burning pass
    // covers the main model alone.
    EXPECT_EQ(mLook.extraModels, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(r.Only("ZBuffer"), std::vector<std::string>{"ZBuffer 2 0"});
    EXPECT_EQ(r.Only("VertexShader"), std::vector<std::string>{"VertexShader 134 0"});
    ASSERT_NE(r.Last(62), nullptr);
    EXPECT_FLOAT_EQ(r.Last(62)->values[3], -0.25f);
    EXPECT_EQ(p.mTextures[RTSUnitParameters::kBurnTexture], mBurn) << "filled from the state";
    EXPECT_EQ(Holds(0), "main");
    EXPECT_EQ(Holds(1), "burn");
    EXPECT_EQ(Stage(0).mColorOp, 1u);
    EXPECT_EQ(Stage(0).mAlphaOp, 2u);
    EXPECT_EQ(Stage(1).mColorOp, 2u);
    EXPECT_EQ(Stage(1).mAlphaOp, 1u);
    // Both stages read the first coordinate set, so the burn texture uses the same coordinates as
    // the main one.
    EXPECT_EQ(Stage(1).mCoordIndex, 0u);
    EXPECT_EQ(Stage(1).mMipFilter, 1u);
    EXPECT_EQ(Stage(2).mColorOp, kgeStageOpDisable);
    p.mBlend = 0.5f;
    r.calls.clear();
    t->Draw(&p, &r, 0);
    EXPECT_EQ(r.Only("VertexShader"), std::vector<std::string>{"VertexShader 135 0"});
}

// Every technique's drawing draws nothing without a model, at scale 0 or
// at opacity 0.
TEST_F(LookTest, NoTechniqueDrawsWithoutAModelScaleOrOpacity)
{
    // The caustic classes draw nothing without a frame, so one is supplied. Otherwise they would
    // pass the checks below for the wrong reason.
    gTerrainParameters.mTextures = {mSecond};
    struct Case {
        bool model;
        float scale, opacity;
    };
    for (unsigned long classId = 65; classId <= 82; ++classId) {
        // A negative scale and a NaN opacity are tried as well as the zeros. NaN compares false
        // with everything, so a guard written as opacity <= 0 would let it through.
        for (const Case& c : {Case{false, 1, 1}, Case{true, 0, 1}, Case{true, 1, 0}, Case{true, -1, 1},
                              Case{true, 1, std::nanf("")}}) {
            // The two caustic classes, 74 and 79, are made at quality 35 and the others at 50.
            auto t = Make(classId, classId == 74 || classId == 79 ? 35 : 50);
            mLook.media.mModel = c.model ? mCube : nullptr;
            p.mModelScale = c.scale;
            p.mFadeAlpha = c.opacity;
            r.calls.clear();
            EXPECT_EQ(t->Draw(&p, &r, 0), 0);
            EXPECT_EQ(r.Draws(), 0u) << classId << " model " << c.model << " scale " << c.scale << " opacity "
                                     << c.opacity;
            EXPECT_TRUE(r.Only("VertexShader").empty()) << classId << ": no state set either";
        }
        // Puts valid values back and draws with the same setup, which proves that the missing
        // draws above were due to the case and not to the fixture.
        mLook.media.mModel = mCube;
        p.mModelScale = 1.0f;
        p.mFadeAlpha = 1.0f;
        r.calls.clear();
        auto t = Make(classId, classId == 74 || classId == 79 ? 35 : 50);
        t->Draw(&p, &r, 0);
        EXPECT_GE(r.Draws(), 1u) << classId << " draws when it can";
    }
}

// --------------------------------------------------------- reflection

TEST_F(LookTest, TheReflectionIsOpaqueUntexturedAndTouchesNoOtherState)
{
    auto t = Make(76, 100);
    EXPECT_EQ(t->Validate(&r, 0), 0);
    p.mFadeAlpha = 0.3f;
    // The model gets a texture first, so finding none afterwards shows that the technique removed
    // it.
    mCube->SetTexture(mMain);
    t->Draw(&p, &r, 0);
    // Comparing the whole log rules out any further call, such as fog, blending, culling or depth.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"PixelShader 0 0", "VertexShader 32 0", "DrawModel 0"}));
    EXPECT_FLOAT_EQ(mCube->GetModelOpacity(), 1.0f);
    EXPECT_EQ(mCube->GetMaterial(0)->GetTexture(), nullptr);
}

// -------------------------------------------------------------- trees

TEST_F(LookTest, TreeStatesSwayGrowAndCullByStateCode)
{
    struct Case {
        unsigned long classId, quality;
        uint32_t stateCode, remaining, duration;
        float opacity;
        unsigned long vertex, culling, zBuffer;
        std::vector<float> growth; // empty: no c60
    };
    // The third growth value is the reciprocal of the drawn height, the model's height times the
    // unit's scale.
    const float h = 0.5f; // 1 / (cube height 1 x scale 2)
    // The first growth value is the share of state 2 that has passed, 1 - remaining / duration: 25
    // of 100 left gives 0.75. State 1 stays at 0, and a duration of 0 counts as fully grown
    // instead of dividing by it. Quality 100 selects a vertex shader of its own. Culling is 1 up
    // to state 3 and 0 in state 4.
    const Case cases[] = {
        {77, 25, 0, 0, 0, 1.0f, 140, 1, 3, {}},
        {77, 75, 3, 0, 0, 0.5f, 140, 1, 2, {}},
        {77, 100, 4, 0, 0, 1.0f, 138, 0, 3, {}},
        {78, 50, 1, 0, 0, 1.0f, 143, 1, 3, {0, 0, h, 0}},
        {78, 100, 2, 25, 100, 1.0f, 141, 1, 3, {0.75f, 1.0f, h, 0.25f}},
        {78, 75, 2, 0, 0, 1.0f, 143, 1, 3, {1.0f, 1.0f, h, 0.0f}},
        {78, 25, 2, 90, 100, 1.0f, 143, 1, 3, {0.1f, 0.215f, h, 0.085f}},
    };
    p.mModelScale = 2.0f;
    for (const Case& c : cases) {
        auto t = Make(c.classId, c.quality);
        p.mStateCode = c.stateCode;
        p.mRemainingStateTime = c.remaining;
        p.mStateDuration = c.duration;
        p.mFadeAlpha = c.opacity;
        p.mFrameTime = 1800;
        // A culling value that none of the rows expects lets the last check tell a true restore
        // from a value left over by the technique.
        r.SetCulling(2);
        r.calls.clear();
        r.constants.clear();
        t->GetRenderStates()->PrepareRenderStates(p, r, 0, 1, 0, 0);
        const std::string what = std::to_string(c.classId) + " q" + std::to_string(c.quality) + " state " +
                                 std::to_string(c.stateCode);
        EXPECT_EQ(r.Only("VertexShader"), std::vector<std::string>{"VertexShader " + std::to_string(c.vertex) + " 0"})
            << what;
        EXPECT_EQ(r.GetCulling(), c.culling) << what;
        EXPECT_EQ(r.Only("ZBuffer"), std::vector<std::string>{"ZBuffer " + std::to_string(c.zBuffer) + " 0"}) << what;
        const auto* sway = r.Last(61);
        ASSERT_NE(sway, nullptr) << what;
        EXPECT_EQ(sway->values[0], 1.0f) << "the angle is 0 at 1800 ms";
        // Uses the same fast cosine as the code under test, since its result near a quarter turn
        // need not be exactly 0.
        EXPECT_FLOAT_EQ(sway->values[1], UMFastCosFullFunction(1.5707964f));
        EXPECT_EQ(sway->values[2], 0.25f);
        // The horizontal reach is taken from the model alone, so the scale of 2 set above does not
        // enter it.
        EXPECT_FLOAT_EQ(sway->values[3], 0.5f / std::sqrt(2.0f)) << "the cube reaches sqrt 2 from its axis";
        const auto* growth = r.Last(60);
        if (c.growth.empty()) {
            EXPECT_EQ(growth, nullptr) << what;
        } else {
            ASSERT_NE(growth, nullptr) << what;
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(growth->values[i], c.growth[size_t(i)], 1e-6f) << what << " " << i;
        }
        t->GetRenderStates()->RestoreRenderStates(p, r, 0);
        EXPECT_EQ(r.GetCulling(), 2u) << what << ": culling back";
    }
}

TEST_F(LookTest, AFlatOrWidthlessTreeGetsZeroReciprocals)
{
    GEModel* flat = mModels.CreateModel(12, 8, 8, 1, 2, 1, 0, "flat");
    GEModelTest::FillCube(flat, 1);
    flat->ComputeBoundingVolumes();
    // Moving all eight points to the origin leaves a model without height or width. The volumes
    // and then the height and width must be computed again, or the old sizes would remain in use.
    for (unsigned long v = 0; v < 8; ++v) flat->SetPoint(v, GE3DPoint(0.0f, 0.0f, 0.0f));
    flat->ComputeBoundingVolumes();
    flat->ComputeModelHeightAndWidth();
    p.mStateCode = 2;
    float growth[4];
    RTSGetGrowthVector(p, flat, growth);
    // A plain reciprocal of a height of 0 would be infinite and spoil the vertex positions, so 0
    // is sent instead. A missing model is treated the same way.
    EXPECT_EQ(growth[2], 0.0f);
    RTSGetGrowthVector(p, nullptr, growth);
    EXPECT_EQ(growth[2], 0.0f);
    RTSUpdateTreeSway(123, flat);
    EXPECT_EQ(RTSGetTreeSway().mVector[3], 0.0f);
    for (float value : growth) EXPECT_TRUE(std::isfinite(value));
    flat->Dereference();
}

TEST_F(LookTest, TreesAtOneTimeShareTheSwayButNotItsWidth)
{
    GEModel* wide = GEModelTest::MakeCube(mModels, 1, "wide");
    for (unsigned long v = 0; v < 8; ++v) {
        const GE3DPoint at = wide->GetPoint(v);
        // Stretching x by 4 widens the model without changing its height, so a different fourth
        // value can only come from the width.
        wide->SetPoint(v, GE3DPoint(at.GetX() * 4.0f, at.GetY(), at.GetZ()));
    }
    wide->ComputeBoundingVolumes();
    wide->ComputeModelHeightAndWidth();
    RTSUpdateTreeSway(4321, mCube);
    const float x = RTSGetTreeSway().mVector[0], y = RTSGetTreeSway().mVector[1], w = RTSGetTreeSway().mVector[3];
    // The swing is shared by trees drawn at the same time, but the width value must be worked out
    // for each model. Returning early on an equal time would give the wide tree the sway of the
    // narrow one.
    RTSUpdateTreeSway(4321, wide);
    EXPECT_EQ(RTSGetTreeSway().mVector[0], x);
    EXPECT_EQ(RTSGetTreeSway().mVector[1], y);
    EXPECT_NE(RTSGetTreeSway().mVector[3], w);
    wide->Dereference();
}

TEST_F(LookTest, TreeTextureStagesByLevel)
{
    for (auto [classId, quality, mip] :
         {std::tuple<unsigned long, unsigned long, unsigned long>{77, 25, 2}, {77, 50, 3}, {77, 75, 1}, {77, 100, 1},
          {78, 25, 2}, {78, 50, 3}, {78, 100, 1}, {82, 100, 1}}) {
        auto t = Make(classId, quality);
        // Asks for the second pass in colour mode 2, where the unit techniques add stages. A tree
        // keeps its single stage, and stage 1 is disabled.
        t->GetTextureStrategy()->PrepareTextures(p, 2, 1, 0);
        EXPECT_EQ(Holds(0), "main");
        EXPECT_EQ(Stage(0).mColorOp, 2u);
        EXPECT_EQ(Stage(0).mColorArg2, 2u);
        EXPECT_EQ(Stage(0).mAlphaOp, 2u);
        EXPECT_EQ(Stage(0).mMipFilter, mip) << classId << " q" << quality;
        EXPECT_EQ(Stage(0).mCoordIndex, 0u);
        EXPECT_EQ(Stage(1).mColorOp, kgeStageOpDisable);
    }
}

TEST_F(LookTest, ATreeAtOpacityZeroIsNotDrawnWithThePreviousTreesOpacity)
{
    auto t = Make(77, 100);
    p.mFadeAlpha = 0.4f;
    t->Draw(&p, &r, 0);
    EXPECT_FLOAT_EQ(mCube->GetModelOpacity(), 0.4f);
    EXPECT_EQ(r.Draws(), 1u);
    // The opacity is stored on the model, which both records share, and it still holds 0.4 here.
    // Skipping the draw must therefore rest on the record's own 0.
    RTSUnitParameters hidden = p;
    hidden.mFadeAlpha = 0.0f;
    r.calls.clear();
    t->Draw(&hidden, &r, 0);
    EXPECT_EQ(r.Draws(), 0u);
}

TEST_F(LookTest, ABurningTreeNeedsItsBurnTexture)
{
    auto t = Make(80, 75);
    p.mFrameTime = 250;
    mDescriptor.d->mBurnScrollPeriod = 1000;
    t->Draw(&p, &r, 0);
    EXPECT_EQ(r.Draws(), 1u);
    EXPECT_EQ(r.Only("VertexShader"), std::vector<std::string>{"VertexShader 145 0"});
    ASSERT_NE(r.Last(62), nullptr);
    EXPECT_FLOAT_EQ(r.Last(62)->values[3], -0.25f);
    // A burning tree needs the sway in register 61 as well as the scroll in 62, so the flames move
    // with the swaying tree.
    ASSERT_NE(r.Last(61), nullptr);
    EXPECT_EQ(mLook.extraModels, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(Holds(1), "burn");
    // Removes the texture from the state only. The record was given one in the setup, so the
    // missing draw shows that the state decides.
    mLook.media.mBurnTexture = nullptr;
    r.calls.clear();
    t->Draw(&p, &r, 0);
    EXPECT_EQ(r.Draws(), 0u);
}

TEST_F(LookTest, TheTreeReflectionGrowsOnlyInStateTwo)
{
    auto t = Make(81, 100);
    EXPECT_EQ(t->Validate(&r, 0), 0);
    for (uint32_t stateCode : {0u, 2u, 5u}) {
        p.mStateCode = stateCode;
        // The technique has to read this value before its own change. The log then shows its
        // setting, 1 below state 4 and 0 from there on, followed by the 2 put back.
        r.SetCulling(2);
        r.calls.clear();
        // Clears the uploads of the previous state, or the growth vector from state 2 would still
        // be found in state 5.
        r.constants.clear();
        p.mFadeAlpha = 0.3f;
        t->Draw(&p, &r, 0);
        const bool growing = stateCode == 2;
        EXPECT_EQ(r.Only("VertexShader"),
                  std::vector<std::string>{std::string("VertexShader ") + (growing ? "141" : "138") + " 0"});
        EXPECT_EQ(r.Last(60) != nullptr, growing) << stateCode;
        EXPECT_NE(r.Last(61), nullptr);
        EXPECT_EQ(r.Only("Culling"), (std::vector<std::string>{"Culling " + std::to_string(stateCode < 4 ? 1 : 0),
                                                                 "Culling 2"}));
        EXPECT_FLOAT_EQ(mCube->GetModelOpacity(), 1.0f) << "opaque";
    }
}

// ------------------------------------------------------- water caustic

TEST_F(LookTest, TheCausticFrameFollowsTimeAndANullFrameDrawsNothing)
{
    std::vector<GETexture*> frames(32, mSecond);
    // Only frame 0 holds a different texture, which is enough to tell index 0 from index 1.
    frames[0] = mBurn;
    gTerrainParameters.mTextures = frames;
    // A frame lasts 38 ms and there are 32 of them, so the cycle is 1216 ms long: 37 is still
    // frame 0, 38 is frame 1, and 1254 = 1216 + 38 is frame 1 again.
    for (auto [time, frame] : {std::pair<uint32_t, size_t>{0, 0}, {37, 0}, {38, 1}, {1216, 0}, {1254, 1}}) {
        EXPECT_EQ(RTSGetCausticFrame(time), frames[frame]) << time;
    }
    gTerrainParameters.mTextures = {nullptr};
    EXPECT_EQ(RTSGetCausticFrame(5), nullptr);
    for (unsigned long classId : {74ul, 79ul}) {
        auto t = Make(classId, 35);
        r.calls.clear();
        t->Draw(&p, &r, 0);
        EXPECT_EQ(r.Draws(), 0u) << classId << ": the empty entry draws nothing";
    }
    // An empty list is a case apart from a list with a null entry, because taking the frame number
    // modulo a count of 0 must be avoided.
    gTerrainParameters.mTextures.clear();
    for (unsigned long classId : {74ul, 79ul}) {
        auto t = Make(classId, 35);
        r.calls.clear();
        t->Draw(&p, &r, 0);
        EXPECT_EQ(r.Draws(), 0u) << classId << ": no frames";
    }
}

TEST_F(LookTest, CausticConstantsAndTheFogColourComeBack)
{
    gTerrainParameters.mTextures = {mBurn, mSecond};
    r.SetFogColor(GEColor(0.3f, 0.4f, 0.5f), 0);
    p.mFrameTime = 1000;
    p.mTransformation.SetPosition(12.7f, -3.2f, 1.0f);
    for (unsigned long classId : {74ul, 79ul}) {
        auto t = Make(classId, 35);
        EXPECT_EQ(t->Validate(&r, 0), 0);
        r.calls.clear();
        r.constants.clear();
        t->Draw(&p, &r, 0);
        EXPECT_EQ(r.Draws(), 1u);
        ASSERT_NE(r.Last(65), nullptr);
        // The position is rounded down to whole units and negated: 12.7 becomes 12 and then -12,
        // and -3.2 becomes -4 and then 4. Cutting off the fraction instead would give 3 for the
        // second.
        EXPECT_EQ(C(r.Last(65)->values[0], r.Last(65)->values[1], r.Last(65)->values[2], r.Last(65)->values[3]),
                  C(-12, 4, 0, 0));
        ASSERT_NE(r.Last(26), nullptr);
        EXPECT_FLOAT_EQ(r.Last(26)->values[0], 0.05f);
        EXPECT_NEAR(r.Last(26)->values[2], 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(r.Last(26)->values[3], 0.03f);
        // The pass is added onto the frame, so its fog has to be black; any other fog colour would
        // brighten distant units a second time. The earlier colour must then be back for whatever
        // is drawn next.
        EXPECT_EQ(r.Only("FogColor").front(), "FogColor 0 0 0 0");
        GERFogAttributes fog;
        r.GetFogAttributes(fog, 0);
        EXPECT_FLOAT_EQ(fog.mColor.GetRed(), 0.3f) << classId;
        EXPECT_FLOAT_EQ(fog.mColor.GetBlue(), 0.5f) << classId;
        EXPECT_EQ(r.Only("Blending").back(), "Blending 4 1 0");
        EXPECT_EQ(r.Only("VertexShader"),
                  std::vector<std::string>{classId == 74 ? "VertexShader 136 0" : "VertexShader 144 0"});
    }
    // 1000 ms / 38 = frame 26, mod 2 = 0.
    EXPECT_EQ(mCube->GetMaterial(0)->GetTexture(), mMain) << "the tree pass draws with its own texture";
    // The loop ended with the tree technique, so the material held the main texture. Drawing the
    // unit once more shows that it replaces that texture.
    auto unit = Make(74, 35);
    unit->Draw(&p, &r, 0);
    EXPECT_EQ(mCube->GetMaterial(0)->GetTexture(), mBurn) << "the unit pass draws with the caustic frame alone";
}

TEST_F(LookTest, ColourModeOneWhitensThePlayerMaterialsForTheCausticPass)
{
    gTerrainParameters.mTextures = {mBurn};
    mDescriptor.d->mPlayerColorMode = 1;
    for (unsigned long classId : {74ul, 79ul}) {
        mLook.colored.clear();
        Make(classId, 35)->Draw(&p, &r, 0);
        // Exactly one recolouring is expected, to white, so the player's colour doesn't tint the
        // light that the caustic adds.
        ASSERT_EQ(mLook.colored.size(), 1u) << classId;
        EXPECT_EQ(mLook.colored[0].GetRed(), 1.0f);
        EXPECT_EQ(mLook.colored[0].GetBlue(), 1.0f);
    }
    mDescriptor.d->mPlayerColorMode = 0;
    mLook.colored.clear();
    Make(74, 35)->Draw(&p, &r, 0);
    EXPECT_TRUE(mLook.colored.empty());
}

// ---------------------------------------------------------- end to end

TEST_F(LookTest, ADamagedBumpMappedBurningUnitUnderWaterAtQualityThirty)
{
    GETechniqueManager manager;
    RTSRegisterTechniques(&manager);
    manager.ValidateTechniques(&r, 0);
    // Quality 30 lies low enough for the bump-mapped, caustic and burning techniques all to be in
    // the table.
    RTSBuildUnitTechniqueTable(manager, &r, 0, 30);
    // Both kinds of damage together select the complex style, and with bump mapping available this
    // becomes class 71.
    mDescriptor.d->mAlphaDamage = 1;
    mDescriptor.d->mDecalDamage = 1;
    p.mHitPointFraction = 0.3f;
    p.mBurning = 1;
    p.mUnderWater = 1;
    p.mFrameTime = 100000;
    std::vector<RTSUnitTechnique*> chosen;
    RTSChooseUnitTechniques(p, chosen);
    std::vector<unsigned long> classes;
    for (RTSUnitTechnique* t : chosen) classes.push_back(t->GetClass());
    // The unit itself comes first, since the other two are drawn over it: the caustic light and
    // then the flames.
    EXPECT_EQ(classes, (std::vector<unsigned long>{71, 74, 72}));
    r.constants.clear();
    chosen[0]->Draw(&p, &r, 0);
    ASSERT_NE(r.Last(63), nullptr);
    EXPECT_EQ(C(r.Last(63)->values[0], r.Last(63)->values[1], r.Last(63)->values[2], r.Last(63)->values[3]),
              C(0.5f, 0.5f, 0, 0.5f));
    // The two registers of the complex style go in one call: c64 follows c63.
    const auto complex = r.Only("VSConstant 63");
    ASSERT_EQ(complex.size(), 1u);
    EXPECT_EQ(complex[0], "VSConstant 63 " + C(0.5f, 0.5f, 0, 0.5f) + " " + C(0.5f, 0.5f, 0.5f, 0.5f) + " 2 0");
}

TEST_F(LookTest, TheTableOffersEveryClassAtItsLevels)
{
    GETechniqueManager manager;
    EXPECT_EQ(RTSRegisterTechniques(&manager), 55u);
    manager.ValidateTechniques(&r, 0);
    RTSBuildUnitTechniqueTable(manager, &r, 0, 100);
    for (unsigned long c : {64ul, 65ul, 66ul, 67ul, 73ul, 75ul, 76ul, 77ul, 78ul, 81ul, 82ul})
        EXPECT_EQ(RTSGetUnitTechnique(c)->GetClass(), c) << c;
    EXPECT_EQ(RTSGetUnitTechnique(68)->GetClass(), 64u) << "no bump map above 50";
    // Without bump mapping each class falls back to a plain one: 68 to 64, 69 to 65 and 70 to 66.
    // Class 71 also ends at 66 and not at 67, although 67 is in the table.
    EXPECT_EQ(RTSGetUnitTechnique(69)->GetClass(), 65u);
    EXPECT_EQ(RTSGetUnitTechnique(70)->GetClass(), 66u);
    EXPECT_EQ(RTSGetUnitTechnique(71)->GetClass(), 66u);
    // These effects have no simpler form to fall back to, so the table holds null at this quality
    // and a caller has to check for it.
    for (unsigned long c : {72ul, 74ul, 79ul, 80ul}) EXPECT_EQ(RTSGetUnitTechnique(c), nullptr) << c;
    RTSBuildUnitTechniqueTable(manager, &r, 0, 30);
    for (unsigned long c = 64; c <= 82; ++c) {
        // Stops here on null, because the next line follows the pointer.
        ASSERT_NE(RTSGetUnitTechnique(c), nullptr) << c;
        EXPECT_EQ(RTSGetUnitTechnique(c)->GetClass(), c) << c;
    }
    // A request for 30 is served by the next level up, 50, in line with the rounding of the
    // constructors.
    EXPECT_EQ(RTSGetUnitTechnique(77)->GetQuality(), 50u);
}

} // namespace
