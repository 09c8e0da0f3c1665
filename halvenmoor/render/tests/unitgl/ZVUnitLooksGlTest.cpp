// The sample units drawn as the game draws them: their descriptors from the
// staged program folder, their models through the game's media source, the
// unit techniques on OpenGL (Mesa under Xvfb) with the game's shader files.
// A unit covers the pixels where it stands; without its model the same
// record leaves the scene bare.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "corvane/graphics/GEModel.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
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
        RTSUnitStateMedia media;
        if (record.mDescriptor != nullptr &&
            mLibrary->GetStateMedia(*record.mDescriptor, record.mAnimation, record.mLevelOfDetail, media))
            mDrawn.push_back(media.mModel);
        RTSGetUnitTechnique(techniqueClass)->Draw(&record, rasterizer.get(), 0);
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

} // namespace
