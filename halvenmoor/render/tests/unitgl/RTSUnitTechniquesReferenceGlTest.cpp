// The sample units drawn by the unit techniques at 256 x 256 on OpenGL
// (Mesa under Xvfb) and, call for call, on the display layer's CPU
// reference with its shader interpreter: the two pictures agree within one
// step per channel of the back buffer's format. The descriptors, models and
// textures come from the staged program folder, the shaders from the
// game's shader files. Pixels where the reference's depth test was a tie
// (its outcome hung on precision) may differ more, at most 1 in 20 of the
// unit's. Each case prints its pixel counts.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "halvenmoor/hud/ZVUIFacingArrow.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSStateAnimation.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVUnitMediaLibrary.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/Formats.h"
#include "platform/d3d/src/Backend.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"
#include "TeeBackend.h"

using namespace dx8test;
using namespace unitgltest;

namespace {

namespace fs = std::filesystem;
constexpr unsigned long kSize = 256;

class RTSUnitTechniquesReferenceGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        const char* game = std::getenv("CORVANE_GAME_DIR");
        if (game == nullptr || !fs::exists(fs::path(game) / "data" / "units" / "villager.udf"))
            GTEST_SKIP() << "the sample data are not staged";
        mData = fs::path(game) / "data";
        DX8ModelFixture::SetUp();
        ASSERT_NE(mTee, nullptr);
        RTSRegisterVertexShaders();
        RTSRegisterPixelShaders();
        fs::create_directories(fs::path(root) / "Pixel Shaders" / "DX8");
        for (const auto& entry : fs::directory_iterator(fs::path(std::getenv("CORVANE_SOURCE_DIR")) / "data" / "shaders"))
            if (entry.path().extension() == ".psh")
                fs::copy_file(entry.path(), fs::path(root) / "Pixel Shaders" / "DX8" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
        auto* models = new FSPath();
        models->AddDirectory(FSFileSpec(UWideString((mData.string() + "/models/").c_str())), true);
        mModels = std::make_unique<GEModelManager>(models);
        models->Dereference();
        ZVUnitMediaLoaders loaders;
        loaders.mModels = [this] { return mModels.get(); };
        auto* texturePath = new FSPath();
        texturePath->AddDirectory(FSFileSpec(UWideString((mData.string() + "/").c_str())), true);
        mTextures = std::make_unique<GETextureManager>(texturePath);
        texturePath->Dereference();
        GERasterizer::Screen* screen = rasterizer->GetCurrentScreen(0);
        ASSERT_TRUE(screen != nullptr && screen->mScreen != nullptr);
        mTextures->SetScreen(screen->mScreen);
        GETextureManager* textures = mTextures.get();
        loaders.mLoadTexture = [textures](const UWideString& name, bool alpha) -> GETexture* {
            GETextureDescription description;
            description.mHighResolutionAlpha = alpha;
            return textures->LoadTexture(name, description);
        };
        loaders.mReleaseTexture = [textures](GETexture* texture) {
            texture->Dereference();
            textures->RemoveTexture(texture);
        };
        loaders.mCanDoPixelShaders = [this] { return rasterizer->GetCanDoPixelShaders(0); };
        mLibrary = std::make_unique<ZVUnitMediaLibrary>(loaders);
        RTSUnitTechnique::sMedia = mLibrary.get();
        RTSRegisterTechniques(&techniques);
        techniques.ValidateTechniques(rasterizer.get(), 0);
        RTSBuildUnitTechniqueTable(techniques, rasterizer.get(), 0, 30);
    }
    void TearDown() override
    {
        RTSUnitTechnique::sMedia = nullptr;
        for (GEModel* m : mDrawn) m->GetInterfaceMap()->RemoveAllInterfaces();
        // The rasterizer lets go of the texture it bound last before the
        // textures' manager goes.
        if (rasterizer) rasterizer->SetTexture(nullptr, 0);
        mLibrary.reset();
        mModels.reset();
        mTextures.reset();
        for (RTSUnitDescriptor* d : mDescriptors) d->Dereference();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Width() const override { return kSize; }
    unsigned long Height() const override { return kSize; }
    decltype(d3d::DisplayOptions::backendFactory) BackendFactory() override { return MakeTeeFactory(mTee); }

    RTSUnitDescriptor* Load(const std::string& name)
    {
        std::ifstream in(mData / "units" / (name + ".udf"), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* d = new RTSUnitDescriptor();
        mDescriptors.push_back(d);
        EXPECT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), 0) << name;
        return d;
    }

    struct Comparison {
        int lit = 0;        // pixels the OpenGL picture lights
        int oneStep = 0;    // pixels one step apart
        int more = 0;       // pixels more than one step apart
        int ties = 0;       // of those, pixels where the reference's depth test was a tie
        int tied = 0;       // pixels where it was, whether apart or not
        uint32_t drawn = 0; // calls the reference drew
        uint32_t skipped = 0;
        std::string firstSkip, report;
    };
    // One record drawn by a technique over a black frame, the unit at the
    // origin and the camera in front of it, on both sides. An added pass
    // (`depthFirst`, a technique class) is drawn as the game draws it: over
    // the depth its unit's first pass left, the colour of that pass cleared
    // to black again, so that only the nearest surface takes it.
    Comparison Draw(RTSUnitParameters& record, unsigned long techniqueClass, float distance,
                    unsigned long depthFirst = 0)
    {
        RTSUnitStateMedia media;
        if (record.mDescriptor != nullptr &&
            mLibrary->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media))
            mDrawn.push_back(media.mModel);
        const d3d::test::ReferenceBackend::Counts before = mTee->Reference().GetCounts();
        GETransformation camera;
        camera.SetOrientationYPR(0.0f, -0.3f, 0.0f);
        camera.SetPosition(0.0f, -distance, distance * 0.4f);
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(LookingAlongY(float(kSize), float(kSize), camera), 0);
        rasterizer->RemoveAllLights(0);
        rasterizer->SetLighting(1, 0);
        rasterizer->SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), 0);
        rasterizer->SetAmbientIntensity(1.0f, 0);
        rasterizer->SetCulling(0);
        rasterizer->SetZCompare(2, 0);
        EXPECT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
        rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        if (RTSUnitTechnique* first = depthFirst != 0 ? RTSGetUnitTechnique(depthFirst) : nullptr) {
            first->Draw(&record, rasterizer.get(), 0);
            EXPECT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
        }
        if (RTSUnitTechnique* t = RTSGetUnitTechnique(techniqueClass)) t->Draw(&record, rasterizer.get(), 0);
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        std::vector<uint8_t> gl, reference;
        mTee->ReadBoth(gl, reference);
        const d3d::test::ReferenceBackend::Counts after = mTee->Reference().GetCounts();
        Comparison c;
        c.drawn = after.draws - before.draws;
        c.skipped = after.skipped - before.skipped;
        c.firstSkip = after.firstSkip;
        const std::array<int, 3> bits = ChannelBits(mTee->GetFormat());
        const std::vector<uint8_t>& ties = mTee->Reference().Target().depthTie;
        for (size_t i = 0; 4 * i + 3 < gl.size() && 4 * i + 3 < reference.size(); ++i) {
            const uint8_t* a = &gl[4 * i];
            const uint8_t* b = &reference[4 * i];
            int worst = 0;
            for (int k = 0; k < 3; ++k) worst = std::max(worst, Steps(a[k], b[k], bits[2 - k]));
            c.lit += (a[0] | a[1] | a[2]) != 0;
            c.tied += i < ties.size() && ties[i];
            c.oneStep += worst == 1;
            if (worst <= 1) continue;
            // Where faces fold or meet, which of them passes an added
            // pass's depth test hangs on precision: counted apart.
            if (i < ties.size() && ties[i]) {
                ++c.ties;
                continue;
            }
            if (++c.more <= 6)
                c.report += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ") gl " +
                            std::to_string(a[2]) + "," + std::to_string(a[1]) + "," + std::to_string(a[0]) + " ref " +
                            std::to_string(b[2]) + "," + std::to_string(b[1]) + "," + std::to_string(b[0]);
        }
        return c;
    }

    struct Case {
        const char* descriptor;
        unsigned long technique;
        float health, visibility;
        uint32_t stateCode;
        float distance;
        int leastLit;
        uint32_t frameTime = 1800;     // 1800: the sway stands at its middle
        uint32_t remainingTime = 0;    // in the state
        float fallDirection = 0.0f;
        bool posed = false;            // the state's pose applied, as the copy step does
        unsigned long depthFirst = 0;  // the pass whose depth the technique's pass is drawn over
    };
    // Each case drawn on both sides: the reference drew every call, the unit
    // lights its pixels, and no pixel is more than one step apart.
    void ExpectAlike(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            const std::string name = std::string(c.descriptor) + " class " + std::to_string(c.technique);
            SCOPED_TRACE(name);
            RTSUnitParameters record;
            record.mDescriptor = Load(c.descriptor);
            record.mHitPointFraction = c.health;
            record.mSeeThroughOpacity = c.visibility;
            record.mStateCode = c.stateCode;
            record.mFrameTime = c.frameTime;
            record.mHighlightStartTime = c.frameTime;
            record.mRemainingStateTime = c.remainingTime;
            record.mStateDuration = 6000;
            record.mFallDirection = c.fallDirection;
            if (c.posed) RTSApplyStateAnimation(record, true);
            const Comparison r = Draw(record, c.technique, c.distance, c.depthFirst);
            std::printf("%-28s lit %6d, reference draws %u, skipped %u, one step apart %6d, more %d (and %d on "
                        "depth ties, of %d tied)\n",
                        name.c_str(), r.lit, r.drawn, r.skipped, r.oneStep, r.more, r.ties, r.tied);
            EXPECT_GE(r.drawn, 1u);
            EXPECT_EQ(r.skipped, 0u) << r.firstSkip;
            EXPECT_GE(r.lit, c.leastLit);
            EXPECT_EQ(r.more, 0) << r.report;
            EXPECT_LE(r.ties, r.lit / 20);
        }
    }

    TeeBackend* mTee = nullptr;
    fs::path mData;
    std::unique_ptr<GEModelManager> mModels;
    std::unique_ptr<GETextureManager> mTextures;
    std::unique_ptr<ZVUnitMediaLibrary> mLibrary;
    std::vector<RTSUnitDescriptor*> mDescriptors;
    std::vector<GEModel*> mDrawn;
    GETechniqueManager techniques;
};

TEST_F(RTSUnitTechniquesReferenceGl, TheSampleUnitsAndTreesDrawAsTheReferenceDoes)
{
    ExpectAlike({
        {"villager", RTSUnitTechnique::kNormalUnit, 1.0f, 1.0f, 0, 3.0f, 800},
        {"spearman", RTSUnitTechnique::kNormalUnit, 1.0f, 1.0f, 0, 3.0f, 800},
        {"house", RTSUnitTechnique::kNormalUnit, 1.0f, 1.0f, 0, 6.0f, 3000},
        {"town_centre", RTSUnitTechnique::kNormalUnit, 1.0f, 1.0f, 0, 9.0f, 3000},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, 0, 6.0f, 1500},
        {"oak_tree", RTSUnitTechnique::kGrowingTree, 1.0f, 1.0f, 2, 6.0f, 1500},
        {"oak_tree", RTSUnitTechnique::kHighlightedTree, 1.0f, 1.0f, 0, 6.0f, 1500},
    });
}

// The damage and burn looks sample a second stage (16-bit A4R4G4B4 and
// A1R5G5B5 textures, on a second set of coordinates) across a building
// that stands near: they agree only where both sides interpolate the
// coordinates for the perspective.
TEST_F(RTSUnitTechniquesReferenceGl, DamagedAndBurningUnitsDrawAsTheReferenceDoes)
{
    ExpectAlike({
        {"town_centre", RTSUnitTechnique::kAlphaDamagedUnit, 0.3f, 1.0f, 0, 9.0f, 3000},
        {"town_centre", RTSUnitTechnique::kDecalDamagedUnit, 0.3f, 1.0f, 0, 9.0f, 3000},
        {"town_centre", RTSUnitTechnique::kBurningUnit, 0.3f, 1.0f, 0, 9.0f, 3000},
    });
}

// The cloak and the highlight add a pass (SrcAlpha, One) with culling off
// and depth writes on: where the villager's faces fold, whether a second
// face passes the less-or-equal test hangs on each side's depth precision
// (33 of its 1,095 pixels, on one row), and those pixels are counted apart.
TEST_F(RTSUnitTechniquesReferenceGl, CloakedAndHighlightedUnitsDrawAsTheReferenceDoes)
{
    ExpectAlike({
        {"villager", RTSUnitTechnique::kCloakedUnit, 1.0f, 0.5f, 0, 3.0f, 800},
        {"villager", RTSUnitTechnique::kHighlightedUnit, 1.0f, 1.0f, 0, 3.0f, 800},
    });
}

// A tree swaying a quarter turn from its middle; a tree struck, falling,
// settling and lying, posed by its state as the copy step poses it.
TEST_F(RTSUnitTechniquesReferenceGl, SwayingAndFallingTreesDrawAsTheReferenceDoes)
{
    ExpectAlike({
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, 0, 6.0f, 1500, 2700},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, 0, 6.0f, 1500, 900},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, krtsTreeStruck, 6.0f, 1500, 1800, 500, 1.0f, true},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, krtsTreeFalling, 6.0f, 800, 1800, 3000, 1.0f, true},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, krtsTreeSettling, 6.0f, 400, 1800, 300, 2.5f, true},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 1.0f, 1.0f, krtsTreeLying, 6.0f, 400, 1800, 0, 4.0f, true},
    });
}

// The caustic passes of a unit and a tree under water: the sample
// environment's caustic frames (64 x 64 A1R5G5B5, one level), the frame the
// time picks, each pass over the depth of its unit's first pass as in the
// game. The pass adds (SrcAlpha, One) without writing depth: over a depth
// buffer left clear every folded or hidden face would add its own layer as
// well, and each layer's filtering rounding (within one step on its own)
// would add up to two or three steps on the caustics' bright lines.
TEST_F(RTSUnitTechniquesReferenceGl, WaterCausticPassesDrawAsTheReferenceDoes)
{
    std::vector<GETexture*> frames;
    for (int i = 0; i < 32; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "textures\\caust%02d", i);
        GETexture* t = mTextures->LoadTexture(UWideString(name), GETextureDescription());
        ASSERT_NE(t, nullptr) << name;
        frames.push_back(t);
    }
    gTerrainParameters.mTextures = frames;
    ExpectAlike({
        {"town_centre", RTSUnitTechnique::kWaterCausticUnit, 1.0f, 1.0f, 0, 9.0f, 300, 1800, 0, 0.0f, false,
         RTSUnitTechnique::kNormalUnit},
        {"oak_tree", RTSUnitTechnique::kWaterCausticTree, 1.0f, 1.0f, 0, 6.0f, 700, 777, 0, 0.0f, false,
         RTSUnitTechnique::kNormalTree},
    });
    gTerrainParameters.mTextures.clear();
    for (GETexture* t : frames) {
        t->Dereference();
        mTextures->RemoveTexture(t);
    }
}

// The command control's facing arrow ("textures\Unit Facing Arrow" on its
// flat square), turned three ways about a ground point seen from above and
// drawn in front of everything, as the in-game form draws it: the
// reference draws every call, the arrow lights its pixels, and they agree
// within one step but for at most 1 in 100 of them, within three (the
// texture is sampled between its levels on the slanted square; one pixel of
// 1,224 is two steps apart at the third heading).
TEST_F(RTSUnitTechniquesReferenceGl, TheFacingArrowDrawsAsTheReferenceDoes)
{
    ZVUIFacingArrow arrow;
    arrow.Load(mModels.get(), mTextures.get());
    ASSERT_NE(arrow.GetModel(), nullptr);
    ASSERT_NE(arrow.GetTexture(), nullptr) << "the arrow's texture is staged";
    const std::array<int, 3> bits = ChannelBits(mTee->GetFormat());
    for (const float yaw : {0.0f, 0.785f, 2.5f}) {
        SCOPED_TRACE(yaw);
        const d3d::test::ReferenceBackend::Counts before = mTee->Reference().GetCounts();
        GETransformation camera;
        camera.SetOrientationYPR(0.0f, -0.95f, 0.0f);
        camera.SetPosition(0.0f, -1.5f, 2.5f);
        GEViewport world = LookingAlongY(float(kSize), float(kSize), camera);
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(world, 0);
        rasterizer->RemoveAllLights(0);
        rasterizer->SetCulling(0);
        EXPECT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
        rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        arrow.Draw(*rasterizer, 0, world, yaw, GE3DPoint(0.0f, 0.5f, 0.0f), 1.0f);
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        std::vector<uint8_t> gl, reference;
        mTee->ReadBoth(gl, reference);
        const d3d::test::ReferenceBackend::Counts after = mTee->Reference().GetCounts();
        EXPECT_EQ(after.draws - before.draws, 1u);
        EXPECT_EQ(after.skipped - before.skipped, 0u) << after.firstSkip;
        int lit = 0, apart = 0, far = 0;
        std::string report;
        for (size_t i = 0; 4 * i + 3 < gl.size() && 4 * i + 3 < reference.size(); ++i) {
            const uint8_t* a = &gl[4 * i];
            const uint8_t* b = &reference[4 * i];
            int worst = 0;
            for (int k = 0; k < 3; ++k) worst = std::max(worst, Steps(a[k], b[k], bits[2 - k]));
            lit += (a[0] | a[1] | a[2]) != 0;
            far += worst > 3;
            if (worst > 1 && ++apart <= 6)
                report += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ") gl " +
                          std::to_string(a[2]) + "," + std::to_string(a[1]) + "," + std::to_string(a[0]) + " ref " +
                          std::to_string(b[2]) + "," + std::to_string(b[1]) + "," + std::to_string(b[0]);
        }
        std::printf("facing arrow at yaw %.3f: lit %d, more than one step apart %d\n", double(yaw), lit, apart);
        EXPECT_GE(lit, 400);
        EXPECT_EQ(far, 0) << report;
        EXPECT_LE(apart, lit / 100) << report;
    }
    arrow.Free();
}

} // namespace
