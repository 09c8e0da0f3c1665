// The unit techniques drawn through the plain display plug-in on OpenGL
// (Mesa under Xvfb) with the game's own shader files: the damaged, burning,
// cloaked and highlighted ones cover the pixels the normal technique covers
// (their shaders place the model alike), the tree techniques draw the
// tree, and units' moving parts (the sample war galley's deck turret, the
// sample catapult's wheels) move on screen as their records pose them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DX8ModelTestSupport.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEModelManager.h"
#include "halvenmoor/render/RTSTechniqueRegistry.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVUnitRecordRules.h"
#include "halvenmoor/units/RTSAnimatedParts.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/tests/GlFixture.h"

using namespace dx8test;

namespace {

constexpr unsigned long kSize = 64;

class OneModel : public RTSUnitMediaSource {
public:
    bool GetStateMedia(const RTSUnitDescriptor&, uint32_t, uint32_t, RTSUnitStateMedia& out) override
    {
        out = RTSUnitStateMedia();
        out.mModel = model;
        return true;
    }
    void ColorPlayerMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t, const GEColor&, float, bool) override {}
    void RestoreMaterials(const RTSUnitDescriptor&, uint32_t, uint32_t) override {}
    GEModel* model = nullptr;
};

class RTSUnitTechniquesGl : public DX8ModelFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        DX8ModelFixture::SetUp();
        // The game's shader names, and its pixel-shader files beside the
        // vertex-shader files the fixture staged.
        RTSRegisterVertexShaders();
        RTSRegisterPixelShaders();
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(root) / "Pixel Shaders" / "DX8");
        for (const auto& entry : fs::directory_iterator(fs::path(std::getenv("CORVANE_SOURCE_DIR")) / "data" / "shaders"))
            if (entry.path().extension() == ".psh")
                fs::copy_file(entry.path(), fs::path(root) / "Pixel Shaders" / "DX8" / entry.path().filename(),
                              fs::copy_options::overwrite_existing);
        ASSERT_EQ(rasterizer->ReloadPixelAndVertexShaders(0, 0), 0);
        descriptor = new RTSUnitDescriptor();
        RTSUnitTechnique::sMedia = &look;
        RTSRegisterTechniques(&techniques);
        techniques.ValidateTechniques(rasterizer.get(), 0);
        RTSBuildUnitTechniqueTable(techniques, rasterizer.get(), 0, 30);
    }
    void TearDown() override
    {
        RTSUnitTechnique::sMedia = nullptr;
        if (descriptor != nullptr) descriptor->Dereference();
        DX8ModelFixture::TearDown();
    }
    d3d::BackendKind Backend() const override { return d3d::BackendKind::Gl; }
    unsigned long Height() const override { return kSize; }

    GETransformation Camera() const
    {
        GETransformation c;
        c.SetOrientationYPR(0.0f, -0.4f, 0.0f);
        c.SetPosition(0.5f, -4.0f, 2.5f);
        return c;
    }
    // Which pixels a technique lights, drawing the cube alone.
    std::vector<bool> Covered(RTSUnitTechnique* technique, RTSUnitParameters& record)
    {
        std::vector<bool> lit(kSize * kSize, false);
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetViewport(LookingAlongY(float(kSize), float(kSize), Camera()), 0);
        rasterizer->RemoveAllLights(0);
        rasterizer->SetLighting(1, 0);
        rasterizer->SetAmbientColor(GEColor(1.0f, 1.0f, 1.0f), 0);
        rasterizer->SetAmbientIntensity(1.0f, 0);
        rasterizer->SetCulling(0);
        rasterizer->SetZCompare(2, 0);
        EXPECT_EQ(rasterizer->Clear(GEColor(0, 0, 0), nullptr, 0), 0);
        rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0);
        technique->Draw(&record, rasterizer.get(), 0);
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        std::vector<uint8_t> pixels;
        unsigned long w = 0, h = 0;
        EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        for (size_t i = 0; i < lit.size() && 4 * i + 2 < pixels.size(); ++i)
            lit[i] = (pixels[4 * i] | pixels[4 * i + 1] | pixels[4 * i + 2]) != 0;
        return lit;
    }
    static int Count(const std::vector<bool>& lit)
    {
        int n = 0;
        for (bool b : lit) n += b ? 1 : 0;
        return n;
    }

    OneModel look;
    RTSUnitDescriptor* descriptor = nullptr;
    GETechniqueManager techniques;
};

TEST_F(RTSUnitTechniquesGl, EveryUnitTechniqueCoversTheModelAsTheNormalOneDoes)
{
    GEModel* cube = Keep(MakeModelCube(manager, 1));
    look.model = cube;
    RTSUnitParameters record;
    record.mDescriptor = descriptor;
    record.mFrameTime = 5000;
    record.mHighlightStartTime = 5000; // the flash at its brightest
    const std::vector<bool> normal = Covered(RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit), record);
    const int covered = Count(normal);
    ASSERT_GT(covered, 100) << "the cube is in view";
    struct Case {
        unsigned long classId;
        float health, visibility;
    };
    // The bump-mapped classes' pixel shaders take their colour from the
    // base texture and the normal map: without textures they draw black
    // (their arithmetic is checked on the interpreter).
    for (const Case& c : {Case{65, 0.2f, 1.0f}, Case{66, 0.2f, 1.0f}, Case{67, 0.2f, 1.0f}, Case{72, 1.0f, 1.0f},
                          Case{73, 1.0f, 0.5f}, Case{75, 1.0f, 1.0f}}) {
        RTSUnitTechnique* t = RTSGetUnitTechnique(c.classId);
        ASSERT_NE(t, nullptr) << c.classId;
        ASSERT_EQ(t->GetClass(), c.classId);
        RTSUnitParameters p = record;
        p.mHitPointFraction = c.health;
        p.mSeeThroughOpacity = c.visibility;
        const std::vector<bool> lit = Covered(t, p);
        int differ = 0;
        for (size_t i = 0; i < lit.size(); ++i) differ += lit[i] != normal[i];
        // The cube's black corner may fall either way at its few pixels.
        EXPECT_LE(differ, covered / 20) << "class " << c.classId << " lit " << Count(lit) << " of " << covered;
    }
}

TEST_F(RTSUnitTechniquesGl, TheTreeTechniquesDrawTheTree)
{
    GEModel* cube = Keep(MakeModelCube(manager, 1));
    cube->ComputeModelHeightAndWidth();
    look.model = cube;
    descriptor->mIsTree = 1;
    struct Case {
        unsigned long classId;
        uint32_t stateCode;
    };
    for (const Case& c : {Case{77, 0}, Case{78, 2}, Case{81, 0}, Case{82, 0}}) {
        RTSUnitParameters p;
        p.mDescriptor = descriptor;
        p.mStateCode = c.stateCode; // a grown tree: growth 1
        p.mFrameTime = 1800;        // the wind at rest across
        p.mHighlightStartTime = 1800;
        RTSUnitTechnique* t = RTSGetUnitTechnique(c.classId);
        ASSERT_NE(t, nullptr) << c.classId;
        EXPECT_GT(Count(Covered(t, p)), 100) << "class " << c.classId;
    }
    descriptor->mIsTree = 0;
}

TEST_F(RTSUnitTechniquesGl, AUnitsTurretTurnsOnScreenWithItsRecordsYaw)
{
    // A body cube with a turret cube on top, its parts walked as the media
    // library walks them and posed as the record fill poses them.
    GEModel* body = Keep(manager.CreateModel(12, 8, 8, 1, 0, 1, 2, "body"));
    FillModelCube(body, 1);
    GEModel* turret = manager.CreateSubModel(12, 8, 8, 1, 0, 1, 0, 0, body);
    manager.RenameModel(turret, "turret_gun");
    FillModelCube(turret, 1);
    turret->SetInternalTransform(0, Moved(0.0f, 0.0f, 1.0f));
    GEModel* belt = manager.CreateSubModel(12, 8, 8, 1, 0, 1, 0, 1, body);
    manager.RenameModel(belt, "tread_belt_2");
    FillModelCube(belt, 1);
    for (GEModel* m : {turret, belt, body}) {
        m->ComputeModelNormals();
        m->ComputeBoundingVolumes();
    }
    look.model = body;
    RTSModelParts parts;
    parts.Build(body, GETransformation());
    ASSERT_EQ(parts.mTurrets.size(), 1u);
    ASSERT_EQ(parts.mTreads.size(), 1u);
    RTSUnitParameters record;
    record.mDescriptor = descriptor;
    record.mFrameTime = 5000;
    record.mHighlightStartTime = 5000;
    record.mTravel = 0.125; // the tread scrolls by a quarter of its length
    RTSUnitTechnique* normal = RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit);
    // The lit pixels and their mean column.
    auto draw = [&](float yaw, double& column) {
        ZVFillRecordParts(record, parts, {yaw}, 0, 1.0f);
        const std::vector<bool> lit = Covered(normal, record);
        double sum = 0.0;
        int n = 0;
        for (size_t i = 0; i < lit.size(); ++i)
            if (lit[i]) {
                sum += double(i % kSize);
                ++n;
            }
        column = n > 0 ? sum / n : 0.0;
        return lit;
    };
    double ahead = 0.0, left = 0.0, again = 0.0;
    const std::vector<bool> first = draw(0.0f, ahead);
    ASSERT_GT(Count(first), 100) << "the unit is in view";
    EXPECT_FLOAT_EQ(belt->GetMaterial(0)->GetVOffset(0), 0.25f);
    // A quarter turn to the left swings the turret off the body to the left.
    const std::vector<bool> turned = draw(1.5707964f, left);
    int differ = 0;
    for (size_t i = 0; i < first.size(); ++i) differ += first[i] != turned[i];
    EXPECT_GT(differ, Count(first) / 10) << "the turret moved on screen";
    EXPECT_LT(left, ahead - 1.0) << "it swung to the left";
    // Back at yaw 0 the picture is the first one again.
    EXPECT_EQ(draw(0.0f, again), first);
    EXPECT_DOUBLE_EQ(again, ahead);
}

// The staged sample models, drawn as the game draws them: the war galley's
// deck turret swings its barrel round when the record's turret yaw turns;
// the catapult's wheels roll about their own hubs (the wheels' pixels
// change, their middle stays where it was).
TEST_F(RTSUnitTechniquesGl, TheSampleGalleysDeckTurretTurnsAndTheCatapultsWheelsRollAboutTheirHubs)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (game == nullptr || !std::filesystem::exists(std::filesystem::path(game) / "data" / "models" / "war_galley.cem"))
        GTEST_SKIP() << "the staged program folder is not built (target gamedata)";
    auto* path = new FSPath();
    path->AddDirectory(FSFileSpec(UWideString((std::string(game) + "/data/models/").c_str())), true);
    GEModelManager models(path);
    path->Dereference();
    std::map<unsigned long, long> kept;
    RTSUnitTechnique* normal = RTSGetUnitTechnique(RTSUnitTechnique::kNormalUnit);
    auto middle = [](const std::vector<bool>& lit, double& column, double& row) {
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (size_t i = 0; i < lit.size(); ++i)
            if (lit[i]) {
                sx += double(i % kSize);
                sy += double(i / kSize);
                ++n;
            }
        column = n > 0 ? sx / n : 0.0;
        row = n > 0 ? sy / n : 0.0;
        return n;
    };

    GEModel* galley = models.LoadModel(UWideString("war_galley"), kept, false, false, 0, nullptr);
    ASSERT_NE(galley, nullptr);
    RTSModelParts parts;
    parts.Build(galley, GETransformation());
    ASSERT_EQ(parts.mTurrets.size(), 1u);
    // The turret drawn alone (placed at its foot by its own transformation),
    // brought before the camera where the fixture's cube stands.
    look.model = parts.mTurrets[0].mModel;
    RTSUnitParameters record;
    record.mDescriptor = descriptor;
    record.mFrameTime = 5000;
    record.mHighlightStartTime = 5000;
    record.mModelScale = 2.0f;
    const float* pivot = parts.mTurrets[0].mPivot;
    record.mTransformation.SetPosition(0.5f - pivot[0], 0.5f - pivot[1], 0.2f - pivot[2]);
    auto drawTurret = [&](float yaw) {
        ZVFillRecordParts(record, parts, {yaw}, 0, record.mModelScale);
        return Covered(normal, record);
    };
    const std::vector<bool> ahead = drawTurret(0.0f);
    double aheadColumn = 0.0, aheadRow = 0.0, leftColumn = 0.0, leftRow = 0.0;
    ASSERT_GT(middle(ahead, aheadColumn, aheadRow), 20) << "the turret is in view";
    const std::vector<bool> left = drawTurret(1.5707964f);
    middle(left, leftColumn, leftRow);
    int differ = 0;
    for (size_t i = 0; i < ahead.size(); ++i) differ += ahead[i] != left[i];
    EXPECT_GT(differ, Count(ahead) / 10) << "the barrel swung round";
    EXPECT_LT(leftColumn, aheadColumn - 0.5) << "to the left";
    EXPECT_EQ(drawTurret(0.0f), ahead);
    galley->Dereference();

    GEModel* catapult = models.LoadModel(UWideString("catapult"), kept, false, false, 0, nullptr);
    ASSERT_NE(catapult, nullptr);
    RTSModelParts wheels;
    wheels.Build(catapult, GETransformation());
    ASSERT_EQ(wheels.mWheels.size(), 4u);
    // One wheel alone (at its hub by its own transformation), seen from its
    // side.
    look.model = wheels.mWheels[0].mModel;
    RTSUnitParameters side;
    side.mDescriptor = descriptor;
    side.mFrameTime = 5000;
    side.mHighlightStartTime = 5000;
    side.mModelScale = 4.0f;
    const GETransformation& hub = wheels.mWheels[0].mModel->GetInternalTransform(0);
    // Turned a quarter so that the wheel's face looks at the camera.
    side.mTransformation.SetOrientationYPR(1.5707964f, 0.0f, 0.0f);
    GE3DPoint turnedHub(0, 0, 0);
    side.mTransformation.Apply(GE3DPoint(hub.GetX(), hub.GetY(), hub.GetZ()), turnedHub);
    side.mTransformation.SetPosition(0.5f - turnedHub.GetX(), 0.5f - turnedHub.GetY(), 0.5f - turnedHub.GetZ());
    auto drawWheel = [&](double travel) {
        side.mTravel = travel;
        ZVFillRecordParts(side, wheels, {}, 0, side.mModelScale);
        return Covered(normal, side);
    };
    const std::vector<bool> still = drawWheel(0.0);
    double stillColumn = 0.0, stillRow = 0.0, rolledColumn = 0.0, rolledRow = 0.0;
    ASSERT_GT(middle(still, stillColumn, stillRow), 50) << "the wheel is in view";
    // A fifth of a side's turn: the ten-sided wheel's rim shows it.
    const double radius = wheels.mWheels[0].mRadius * side.mModelScale;
    const std::vector<bool> rolled = drawWheel(radius * 0.3);
    middle(rolled, rolledColumn, rolledRow);
    int moved = 0;
    for (size_t i = 0; i < still.size(); ++i) moved += still[i] != rolled[i];
    EXPECT_GT(moved, 0) << "the wheel turned";
    EXPECT_NEAR(rolledColumn, stillColumn, 0.75) << "about its hub";
    EXPECT_NEAR(rolledRow, stillRow, 0.75) << "about its hub";
    catapult->Dereference();
    look.model = nullptr;
}

} // namespace
