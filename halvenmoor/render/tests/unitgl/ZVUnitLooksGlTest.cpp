// The sample units drawn as the game draws them: their descriptors from the
// staged program folder, their models through the game's media source, the
// unit techniques on OpenGL (Mesa under Xvfb) with the game's shader files.
// A unit covers the pixels where it stands; without its model the same
// record leaves the scene bare.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "corvane/graphics/GEMaterial.h"
#include "corvane/graphics/GEModel.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEScreen.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVHiddenUnitSilhouettes.h"
#include "halvenmoor/render/ZVROUnits.h"
#include "halvenmoor/render/ZVTechniqueBuckets.h"
#include "halvenmoor/render/ZVUnitLayerServices.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/render/ZVUnitMediaLibrary.h"
#include "halvenmoor/render/ZVUnitOverlays.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/tests/GlFixture.h"

using namespace dx8test;

namespace {

namespace fs = std::filesystem;
constexpr unsigned long kSize = 64;

class ZVUnitLooksGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        const char* game = std::getenv("CORVANE_GAME_DIR");
        if (game == nullptr || !fs::exists(fs::path(game) / "data" / "units" / "villager.udf"))
            GTEST_SKIP() << "the sample data are not staged";
        mData = fs::path(game) / "data";
        DX8ModelFixture::SetUp();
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
        mLibrary.reset();
        mModels.reset();
        for (RTSUnitDescriptor* d : mDescriptors) d->Dereference();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }

    RTSUnitDescriptor* Load(const std::string& name)
    {
        std::ifstream in(mData / "units" / (name + ".udf"), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto* d = new RTSUnitDescriptor();
        mDescriptors.push_back(d);
        EXPECT_EQ(d->LoadFromBytes(bytes.data(), bytes.size()), 0) << name;
        return d;
    }
    // The pixels a unit's record lights in an otherwise black scene, the unit
    // standing at the origin with the camera 4 units in front of it.
    std::vector<uint32_t> Draw(RTSUnitParameters& record, unsigned long techniqueClass)
    {
        RTSUnitStateMedia media;
        if (record.mDescriptor != nullptr &&
            mLibrary->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media))
            mDrawn.push_back(media.mModel);
        return Scene([&] { RTSGetUnitTechnique(techniqueClass)->Draw(&record, rasterizer.get(), 0); });
    }
    // The pixels a scene's drawing lights, seen as Draw sees a unit.
    std::vector<uint32_t> Scene(const std::function<void()>& draw)
    {
        GETransformation camera;
        camera.SetOrientationYPR(0.0f, -0.3f, 0.0f);
        camera.SetPosition(0.0f, -4.0f, 1.5f);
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
        draw();
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        std::vector<uint8_t> pixels;
        unsigned long w = 0, h = 0;
        EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        std::vector<uint32_t> out(kSize * kSize, 0);
        for (size_t i = 0; i < out.size() && 4 * i + 2 < pixels.size(); ++i)
            out[i] = uint32_t(pixels[4 * i]) << 16 | uint32_t(pixels[4 * i + 1]) << 8 | pixels[4 * i + 2];
        return out;
    }
    static size_t Lit(const std::vector<uint32_t>& pixels)
    {
        size_t n = 0;
        for (uint32_t p : pixels) n += p != 0 ? 1 : 0;
        return n;
    }

    fs::path mData;
    std::unique_ptr<GEModelManager> mModels;
    std::unique_ptr<ZVUnitMediaLibrary> mLibrary;
    std::vector<RTSUnitDescriptor*> mDescriptors;
    std::vector<GEModel*> mDrawn;
    GETechniqueManager techniques;
};

TEST_F(ZVUnitLooksGl, TheSampleUnitsCoverWhereTheyStandAndNothingWithoutTheirModels)
{
    struct Case {
        const char* descriptor;
        unsigned long technique;
        size_t leastPixels;
        float barHeight; // tag point 8 ("hpbar") above the model's foot
    } cases[] = {
        {"villager", RTSUnitTechnique::kNormalUnit, 30, 0.75f + 0.15f},
        {"spearman", RTSUnitTechnique::kNormalUnit, 30, 0.85f + 0.15f},
        {"house", RTSUnitTechnique::kNormalUnit, 300, 1.4f + 0.15f},
        {"town_centre", RTSUnitTechnique::kNormalUnit, 1000, 2.2f + 0.15f},
        {"oak_tree", RTSUnitTechnique::kNormalTree, 200, 1.8f + 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.descriptor);
        RTSUnitDescriptor* d = Load(c.descriptor);
        RTSUnitParameters record;
        record.mDescriptor = d;
        record.mFrameTime = 1800;
        record.mHighlightStartTime = 1800;
        const std::vector<uint32_t> drawn = Draw(record, c.technique);
        EXPECT_GE(Lit(drawn), c.leastPixels);
        // Standing on the camera's axis, it spans the middle column.
        unsigned long left = kSize, right = 0;
        for (unsigned long i = 0; i < drawn.size(); ++i)
            if (drawn[i] != 0) {
                left = std::min(left, i % kSize);
                right = std::max(right, i % kSize);
            }
        EXPECT_LE(left, kSize / 2);
        EXPECT_GE(right + 1, kSize / 2);
        // A descriptor naming no model: the same record draws nothing.
        auto* empty = new RTSUnitDescriptor();
        mDescriptors.push_back(empty);
        empty->mName = (std::string(c.descriptor) + "_bare").c_str();
        RTSUnitParameters bare = record;
        bare.mDescriptor = empty;
        EXPECT_EQ(Lit(Draw(bare, c.technique)), 0u);
        // Bars and banners hang from the drawn model's tag point 8; a kind
        // the model has no tag of is not there, and nothing is made up.
        GE3DPoint bar(-1.0f, -1.0f, -1.0f);
        ASSERT_TRUE(mLibrary->GetTagPoint(*d, 0, 0, kzvBarTagPoint, bar));
        EXPECT_NEAR(bar.GetX(), 0.0f, 1e-4f);
        EXPECT_NEAR(bar.GetY(), 0.0f, 1e-4f);
        EXPECT_NEAR(bar.GetZ(), c.barHeight, 1e-4f);
        GE3DPoint none;
        EXPECT_FALSE(mLibrary->GetTagPoint(*d, 0, 0, 9, none));
        EXPECT_FALSE(mLibrary->GetTagPoint(*d, 0, 0, 99, none));
        EXPECT_FALSE(mLibrary->GetTagPoint(*empty, 0, 0, kzvBarTagPoint, none));
    }
}

// Tints the unit layer lays over a unit as fog of the record's own depth:
// a refused placement preview 60 % of the way to red, a burning unit in the
// opaque bucket as far towards its burn colour as its burn intensity says.
// Untinted, each looks as the unit's technique alone draws it.
TEST_F(ZVUnitLooksGl, RefusedPreviewsAndBurningUnitsAreTintedByTheirShare)
{
    RTSUnitDescriptor* d = Load("house");
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    services = ZVUnitLayerServices();
    services.mRasterizer = rasterizer.get();
    ZVROUnits::sFrameFacts = [](ZVUnitFrameFacts& f) {
        f.mQuality = 66;
        f.mScreenWidth = kSize;
        f.mScreenHeight = kSize;
    };
    ZVCreateDepthLists();
    // The game's frame leaves the alpha test comparing greater-or-equal.
    rasterizer->SetAlphaTestingCompareState(5, 0);
    RTSUnitStateMedia media;
    ASSERT_TRUE(mLibrary->GetStateMedia(*d, 0, 0, media));
    mDrawn.push_back(media.mModel);
    ZVRenderObject::ZVROGhostUnit ghost;
    ghost.mDescriptor = d;
    ghost.mModelScale = 1.0f;
    ghost.mFrameTime = 1800;
    ghost.mTechniques = {RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit)};
    // One frame of the layer with the house as a preview or as a unit.
    auto frame = [&](bool preview, uint8_t allowed, float burning) {
        ZVGetGhostRecords().clear();
        ZVRenderObject::ZVROUnit& unit = ZVGetUnitRecords()[0];
        if (preview) {
            ZVGetGhostRecords().assign(1, ghost);
            ZVGetGhostRecords()[0].mPlacementAllowed = allowed;
        } else {
            static_cast<RTSUnitParameters&>(unit) = ghost;
            unit.mBurning = burning > 0.0f ? 1 : 0;
            unit.mBurnIntensity = burning;
            unit.mBurnColor = GEColor(1.0f, 0.5f, 0.0f);
            ZVGetUnitOverlayCopies()[0] = ZVRecordOverlayCopy();
            EXPECT_TRUE(ZVAddToTechniqueBucket(kzvBucketOpaque, nullptr, &unit, 1.0f, 1));
        }
        ZVROUnits layer;
        layer.CopyData();
        const std::vector<uint32_t> pixels = Scene([&] { layer.Render(); });
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        ZVGetGhostRecords().clear();
        return pixels;
    };
    RTSUnitParameters plain;
    plain.mDescriptor = d;
    plain.mFrameTime = 1800;
    const std::vector<uint32_t> untinted = Draw(plain, RTSUnitTechnique::kNormalUnit);
    ASSERT_GE(Lit(untinted), 300u);
    struct Case {
        const char* name;
        bool preview;
        uint8_t allowed;
        float burning;
        float share, red, green, blue; // the tint's share and colour
    } cases[] = {
        {"allowed preview", true, 1, 0.0f, 0.0f, 0, 0, 0},
        {"refused preview", true, 0, 0.0f, 0.6f, 1.0f, 0.0f, 0.0f},
        {"unit", false, 1, 0.0f, 0.0f, 0, 0, 0},
        {"burning unit", false, 1, 0.6f, 0.6f, 1.0f, 0.5f, 0.0f},
        {"smouldering unit", false, 1, 0.2f, 0.2f, 1.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> drawn = frame(c.preview, c.allowed, c.burning);
        ASSERT_EQ(drawn.size(), untinted.size());
        size_t checked = 0;
        for (size_t i = 0; i < untinted.size(); ++i) {
            if (untinted[i] == 0) {
                EXPECT_EQ(drawn[i], 0u) << i;
                continue;
            }
            // Scene's pixels hold blue, green and red from the top byte down.
            const auto channel = [](uint32_t p, int shift) { return double((p >> shift) & 0xFF); };
            const auto mix = [&](double own, float tint) { return (1.0 - c.share) * own + c.share * 255.0 * tint; };
            EXPECT_NEAR(channel(drawn[i], 0), mix(channel(untinted[i], 0), c.red), 3.0) << i;
            EXPECT_NEAR(channel(drawn[i], 8), mix(channel(untinted[i], 8), c.green), 3.0) << i;
            EXPECT_NEAR(channel(drawn[i], 16), mix(channel(untinted[i], 16), c.blue), 3.0) << i;
            ++checked;
        }
        EXPECT_EQ(checked, Lit(untinted));
    }
    ZVDeleteDepthLists();
    ZVROUnits::sFrameFacts = nullptr;
    services = ZVUnitLayerServices();
}

// Hidden-unit silhouettes at quality 33: an owner-3 villager behind a tree
// or behind a town centre (a class drawn in the separate pass) shows through
// it in its player colour at alpha 0xA6 on exactly the pixels the cover
// hides; behind another unit of the opaque bucket it does not. A
// see-through villager (half faded, drawn in the main pass from the
// see-through list) shows it on the covered pixels only as well: where it is
// drawn it overwrites its own marking.
TEST_F(ZVUnitLooksGl, AUnitBehindATreeShowsItsSilhouetteOnTheCoveredPixelsOnly)
{
    RTSUnitDescriptor* villager = Load("villager");
    RTSUnitDescriptor* oak = Load("oak_tree");
    RTSUnitDescriptor* townCentre = Load("town_centre");
    ZVUnitLayerServices& services = ZVGetUnitLayerServices();
    services = ZVUnitLayerServices();
    services.mRasterizer = rasterizer.get();
    bool screenshot = false; // a screenshot shows no silhouettes
    ZVROUnits::sFrameFacts = [&screenshot](ZVUnitFrameFacts& f) {
        f.mQuality = 33;
        f.mScreenshot = screenshot;
        f.mScreenWidth = kSize;
        f.mScreenHeight = kSize;
    };
    ZVCreateDepthLists();
    rasterizer->SetAlphaTestingCompareState(5, 0);
    ZVROUnits::PrepareSharedVertexBuffers(true);
    for (RTSUnitDescriptor* d : {villager, oak, townCentre}) {
        RTSUnitStateMedia media;
        ASSERT_TRUE(mLibrary->GetStateMedia(*d, 0, 0, media));
        mDrawn.push_back(media.mModel);
    }
    const GEColor blue(0.0f, 0.0f, 1.0f);
    // The hidden unit stands at the origin; the tree or the other unit a
    // tile and a half nearer the camera, a little to the side.
    auto unitRecord = [&](ZVRenderObject::ZVROUnit& r, float x, float y, uint32_t owner, bool silhouette,
                          size_t index) {
        r = ZVRenderObject::ZVROUnit();
        r.mDescriptor = villager;
        r.mModelScale = 1.0f;
        r.mFrameTime = 1800;
        r.mOwnerIndex = owner;
        r.mPlayerColor = blue;
        r.mTransformation.SetPosition(x, y, 0.0f);
        r.mTechniques = {RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit)};
        ZVGetUnitOverlayCopies()[index] = ZVRecordOverlayCopy();
        ZVGetUnitOverlayCopies()[index].mSilhouette = silhouette;
    };
    RTSUnitParameters tree;
    tree.mDescriptor = oak;
    tree.mModelScale = 1.0f;
    tree.mFrameTime = 1800;
    tree.mHighlightStartTime = 1800;
    tree.mTransformation.SetPosition(0.15f, -1.5f, 0.0f);
    tree.mTechniques = {RTSGetUnitTechnique(RTSUnitTechnique::kNormalTree)};
    // The town centre, shrunk to two tiles wide, stands where the
    // tree does.
    const GEBoundingBox hallBox = mDrawn.back()->GetBoundingBox(0);
    const float hallScale = 2.0f / hallBox.GetWidth();
    enum Front { kNothing, kTree, kUnit, kTownCentre };
    bool seeThrough = false;
    auto frame = [&](bool hidden, Front front) {
        if (hidden) {
            unitRecord(ZVGetUnitRecords()[0], 0.0f, 0.0f, 3, true, 0);
            if (seeThrough) {
                ZVGetUnitRecords()[0].mFadeAlpha = 0.5f;
                ZVGetUnitRecords()[0].mMainPass = 1;
                // It marks itself from its bucket and is drawn from the list.
                EXPECT_TRUE(ZVAddToTechniqueBucket(kzvBucketSeeThrough, nullptr, &ZVGetUnitRecords()[0], 4.0f, 1));
                gSeeThroughList->Insert(&ZVGetUnitRecords()[0], 4.0f);
            } else {
                EXPECT_TRUE(ZVAddToTechniqueBucket(kzvBucketOpaque, nullptr, &ZVGetUnitRecords()[0], 4.0f, 1));
            }
        }
        if (front == kTree) {
            EXPECT_TRUE(ZVAddToTechniqueBucket(kzvBucketTrees, nullptr, &tree, 2.5f, 1));
        }
        if (front == kUnit) {
            unitRecord(ZVGetUnitRecords()[1], 0.05f, -1.5f, 1, false, 1);
            EXPECT_TRUE(ZVAddToTechniqueBucket(kzvBucketOpaque, nullptr, &ZVGetUnitRecords()[1], 2.5f, 1));
        }
        if (front == kTownCentre) {
            ZVRenderObject::ZVROUnit& hall = ZVGetUnitRecords()[1];
            unitRecord(hall, 0.15f, -1.5f, 1, false, 1);
            hall.mDescriptor = townCentre;
            hall.mModelScale = hallScale;
            hall.mMainPass = 0;
            EXPECT_TRUE(ZVAddToTechniqueBucket(kzvBucketSeparate, nullptr, &hall, 2.5f, 1));
        }
        ZVROUnits layer;
        layer.CopyData();
        const std::vector<uint32_t> pixels = Scene([&] { layer.Render(); });
        EXPECT_EQ(layer.GetMarking(), !screenshot);
        ZVPruneTechniqueBuckets(ZVTechniqueBucket::kDropAll);
        gSeeThroughList->Clear();
        return pixels;
    };
    const auto channel = [](uint32_t p, int shift) { return double((p >> shift) & 0xFF); };
    const double a = double(ZVHiddenUnitSilhouettes::kAlpha) / 255.0;
    struct Case {
        bool faded;
        Front front;
    };
    for (const Case c : {Case{false, kTree}, Case{false, kUnit}, Case{true, kTree}, Case{false, kTownCentre},
                         Case{true, kTownCentre}}) {
        const Front front = c.front;
        seeThrough = c.faded;
        SCOPED_TRACE(c.faded ? "see-through" : "opaque");
        SCOPED_TRACE(front == kTree ? "behind a tree" : front == kUnit ? "behind a unit" : "behind a town centre");
        const std::vector<uint32_t> unitAlone = frame(true, kNothing);
        ASSERT_GE(Lit(unitAlone), 20u);
        // Seen whole, the unit shows no silhouette over itself: as drawn
        // without marking.
        screenshot = true;
        EXPECT_EQ(frame(true, kNothing), unitAlone);
        screenshot = false;
        const std::vector<uint32_t> cover = frame(false, front);
        const std::vector<uint32_t> both = frame(true, front);
        size_t covered = 0;
        for (size_t i = 0; i < both.size(); ++i) {
            if (cover[i] == 0) {
                EXPECT_EQ(both[i], unitAlone[i]) << i; // the unit as it is
                continue;
            }
            if (unitAlone[i] == 0 || front == kUnit) {
                EXPECT_EQ(both[i], cover[i]) << i; // the cover alone
                continue;
            }
            ++covered;
            // Blue is the top byte of a scene's pixel, red the lowest.
            EXPECT_NEAR(channel(both[i], 0), (1.0 - a) * channel(cover[i], 0), 2.0) << i;
            EXPECT_NEAR(channel(both[i], 8), (1.0 - a) * channel(cover[i], 8), 2.0) << i;
            EXPECT_NEAR(channel(both[i], 16), (1.0 - a) * channel(cover[i], 16) + a * 255.0, 2.0) << i;
        }
        if (front != kUnit) {
            EXPECT_GE(covered, 10u);
        }
    }
    ZVROUnits::ReleaseSharedVertexBuffers();
    ZVDeleteDepthLists();
    ZVROUnits::sFrameFacts = nullptr;
    services = ZVUnitLayerServices();
}

// The unit layer's shared textures from the game's data: the rings wear the
// selection gradient, linear and wrapped; the camera markers' dotted line is
// point-sampled without mip levels; freeing lets go of them.
TEST_F(ZVUnitLooksGl, TheLayersTexturesLoadWithTheirStageSettings)
{
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((mData.string() + "/").c_str())), true);
    GETextureManager textures(path);
    path->Dereference();
    GERasterizer::Screen* screen = rasterizer->GetCurrentScreen(0);
    ASSERT_TRUE(screen != nullptr && screen->mScreen != nullptr);
    textures.SetScreen(screen->mScreen);
    {
        ZVROUnits::LoadStaticResources(*mModels, &textures);
        GETexture* ring = ZVROUnits::sUnitSelectionTexture;
        GETexture* dots = ZVROUnits::sDottedLineTexture;
        ASSERT_NE(ring, nullptr);
        ASSERT_NE(dots, nullptr);
        for (uint32_t i = 0; i < ZVROUnits::kCircleCount; ++i)
            EXPECT_EQ(ZVROUnits::GetCircleModel(i)->GetMaterial(0)->GetTexture(), ring) << i;
        struct Expected {
            GETexture* texture;
            unsigned long filter, mip, addressing;
        };
        for (const Expected& e : {Expected{ring, 2, 1, 2}, Expected{dots, 1, 0, 2}}) {
            const GETStage& stage = e.texture->GetStage(0);
            EXPECT_EQ(stage.mMinFilter, e.filter);
            EXPECT_EQ(stage.mMagFilter, e.filter);
            EXPECT_EQ(stage.mMipFilter, e.mip);
            EXPECT_EQ(stage.mAddressU, e.addressing);
            EXPECT_EQ(stage.mAddressV, e.addressing);
            EXPECT_FLOAT_EQ(stage.mMipBias, 0.0f);
        }
        ZVROUnits::FreeStaticResources();
        EXPECT_EQ(ZVROUnits::sUnitSelectionTexture, nullptr);
        EXPECT_EQ(ZVROUnits::sDottedLineTexture, nullptr);
        EXPECT_EQ(ZVROUnits::GetCircleModel(0), nullptr);
    }
}

} // namespace
