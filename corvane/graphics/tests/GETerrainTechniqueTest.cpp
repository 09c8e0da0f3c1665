// The terrain technique: the strategies each quality selects, its exact
// calls, the stages of each path, its validations (the two-texture path
// needs pixel shaders), and the mesh interface its prepare step looks up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane/graphics/GETechnique.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETerrainTechnique.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"

namespace {

// A technique that tests can hold as a local or create with new: it takes over the base class's
// constructors and declares a public destructor.
class Terrain : public GETerrainTechnique {
public:
    using GETerrainTechnique::GETerrainTechnique;
    ~Terrain() override = default;
};

class GETerrainTechniqueTest : public testing::Test {
protected:
    // Makes a texture over a 4 by 4 stub surface and takes one reference for the fixture, which
    // TearDown gives back through the made list.
    GETexture* Make()
    {
        GEStubSurface* surface = new GEStubSurface(&r.mScreen, 4, 4, 0, true);
        GETexture* t = r.mTextures.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        made.push_back(t);
        return t;
    }
    // The fog, ambient and colour values differ from one another, so a wrong parameter shows up in
    // the recorded calls.
    void SetUp() override
    {
        mesh.CreateFlatMesh(4, 4, 1.0f);
        p.mTerrainMesh = &mesh;
        p.mViewport = &viewport;
        p.mFogColor = GEColor(0.5f, 0.25f, 1.0f);
        p.mFogColorScale = 2.0f;
        p.mFogStart = 3.0f;
        p.mFogEnd = 30.0f;
        p.mAmbientIntensity = 0.75f;
        p.mTerrainVertexColor = GEColor(0.5f, 0.5f, 0.5f);
        p.mTerrainPixelColor = GEColor(0.25f, 0.25f, 0.25f);
    }
    // Clears the pointers p borrowed from the fixture's own members and drops the one reference
    // Make took for each texture.
    void TearDown() override
    {
        p.mTerrainMesh = nullptr;
        p.mViewport = nullptr;
        for (GETexture* t : made) t->Dereference();
    }
    // Draws with a new technique of the given quality and returns a copy of the calls. The
    // recording is cleared after construction, so the copy holds this one Draw and nothing from an
    // earlier case.
    std::vector<std::string> DrawCalls(unsigned long quality)
    {
        Terrain t(quality);
        r.calls.clear();
        t.Draw(&p, &r, 0);
        return r.calls;
    }

    // Members are destroyed in reverse order, so the mesh with its interface map goes before the
    // rasterizer its interfaces were created for. Keep the rasterizer first.
    GERecordingRasterizer r;
    std::vector<GETexture*> made;
    GETerrainMesh mesh;
    GEViewport viewport;
    GETerrainParameters p;
};

// The calls both paths begin with, compared in this exact order. FogColor is the fog colour times
// its scale: (0.5, 0.25, 1) times 2 gives 1 0.5 2, which also shows that the product is not
// clamped to 1.
const std::vector<std::string> kScene = {
    "Viewport 0 1 0",  "Blending 4 5 0",  "ZBuffer 3 0",       "ZCompare 2 0",        "AlphaTesting 0 0",
    "ShadingColorSource 1 0", "Culling 1", "RemoveAllLights 0", "Lighting 1 0",       "AmbientColor 1 1 1 0",
    "AmbientIntensity 0.75 0", "AddLight 0", "Fog 1 0",         "FogColor 1 0.5 2 0",  "FogRange 3 30 0",
    "FogType 1 0",     "FogValue 1 0",
};

TEST_F(GETerrainTechniqueTest, DrawCallsOfEachPath)
{
    // This path switches specular and the pixel shader on before the terrain is drawn, so both
    // must be switched off again after DrawTerrain, or they would stay set for whatever is drawn
    // next.
    std::vector<std::string> twoTextures = kScene;
    for (const char* c : {"VertexShader 47 0", "VSColor 47 0.5 0.5 0.5 0", "PSConstant 6 0.25 0.25 0.25 0",
                          "PixelShader 2 0", "Specular 1 0", "DrawTerrain 0", "Specular 0 0", "PixelShader 0 0"})
        twoTextures.push_back(c);
    // Here the pixel shader is switched off before drawing and nothing needs restoring afterwards,
    // so DrawTerrain is the last call.
    std::vector<std::string> oneTexture = kScene;
    for (const char* c : {"VertexShader 42 0", "PixelShader 0 0", "VSColor 47 0.5 0.5 0.5 0", "DrawTerrain 0"})
        oneTexture.push_back(c);
    // The cases sit on both sides of the border: 50 still draws with two textures and 51 already
    // with one. 75, 76 and 100 give the same draw calls, since they differ only in their texture
    // stages.
    const struct {
        unsigned long quality;
        const std::vector<std::string>* calls;
    } kCases[] = {{0, &twoTextures},  {25, &twoTextures}, {50, &twoTextures}, {51, &oneTexture},
                  {75, &oneTexture},  {76, &oneTexture},  {100, &oneTexture}};
    for (const auto& c : kCases) EXPECT_EQ(DrawCalls(c.quality), *c.calls) << c.quality;
    // A result from the rasterizer's terrain drawing must come back from Draw unchanged.
    r.drawResult = 4;
    Terrain t(25);
    EXPECT_EQ(t.Draw(&p, &r, 0), 4);
}

TEST_F(GETerrainTechniqueTest, StagesOfEachPathThroughTheMeshInterface)
{
    GETexture* ground = Make();
    GETexture* second = Make();
    r.skyVisible = false;
    // The interface has to exist before PrepareTextures runs, because its texture pairs are added
    // here by hand. PrepareTextures then finds this same one through the rasterizer and screen 0.
    // The returned reference belongs to the test and is released at the end.
    GEMeshInterface* mi = mesh.GetInterfaceMap()->GetInterface(&r, 0);
    ASSERT_NE(mi, nullptr);
    static_cast<GERecordingMeshInterface*>(mi)->AddTexturePair(ground, second);

    Terrain q25(25);
    EXPECT_EQ(q25.PrepareTextures(&p, &r, 0), 0);
    // Both stages are kept on the ground texture: stage 0 samples the second texture and stage 1
    // the ground texture itself.
    EXPECT_EQ(ground->GetStage(0).mTexture, second);
    EXPECT_EQ(ground->GetStage(1).mTexture, ground);
    // Both stages share their settings except the coordinate index, which equals the stage number,
    // so each texture is read with its own set of coordinates.
    for (unsigned long s : {0ul, 1ul}) {
        EXPECT_EQ(ground->GetStage(s).mColorOp, 1u);
        EXPECT_EQ(ground->GetStage(s).mAlphaOp, 1u);
        EXPECT_EQ(ground->GetStage(s).mMipFilter, 2u);
        EXPECT_EQ(ground->GetStage(s).mAddressU, 0u);
        EXPECT_EQ(ground->GetStage(s).mCoordIndex, s);
    }
    EXPECT_EQ(ground->GetStage(2).mColorOp, kgeStageOpDisable);

    // The order of these cases matters. Both run on the same ground texture, so the anisotropy of
    // 8 expected for 100 is what the run for 75 left there; swapped, that check would no longer
    // rest on it.
    const struct {
        unsigned long quality, mip, anisotropy;
    } kSingle[] = {{75, 3, 8}, {100, 1, 8}};
    for (const auto& c : kSingle) {
        Terrain t(c.quality);
        EXPECT_EQ(t.PrepareTextures(&p, &r, 0), 0);
        const GETStage& s0 = ground->GetStage(0);
        EXPECT_EQ(s0.mTexture, ground);
        EXPECT_EQ((std::vector<unsigned long>{s0.mColorArg1, s0.mColorArg2, s0.mColorOp}),
                  (std::vector<unsigned long>{5, 0, 2}));
        EXPECT_EQ(s0.mAlphaOp, 0u);
        EXPECT_EQ(s0.mMipFilter, c.mip);
        EXPECT_EQ(s0.mMaxAnisotropy, c.anisotropy); // set by 75, left by 100
        // The quality 25 run above left stage 1 in use, so the single-texture path has to disable
        // it explicitly.
        EXPECT_EQ(ground->GetStage(1).mColorOp, kgeStageOpDisable);
    }
    EXPECT_EQ(second->GetStage(0).mTexture, second); // the second texture is never set up
    mi->Dereference();
}

TEST_F(GETerrainTechniqueTest, PrepareLooksUpOneInterfacePerScreen)
{
    GEMeshInterfaceMap* map = mesh.GetInterfaceMap();
    EXPECT_EQ(map->GetInterfaceCount(), 0u);
    Terrain t(100);
    r.calls.clear();
    EXPECT_EQ(t.PrepareTextures(&p, &r, 0), 0); // no pairs: nothing set up
    EXPECT_TRUE(r.calls.empty());
    // The lookup itself creates the interface, even though it holds no pairs and no texture is
    // touched.
    EXPECT_EQ(map->GetInterfaceCount(), 1u);
    GEMeshInterface* a = map->GetInterface(&r, 0);
    GEMeshInterface* b = map->GetInterface(&r, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->GetReferenceCount(), 3u); // the map's and the two callers'
    a->Dereference();
    b->Dereference();
    // A missing mesh counts as nothing to do, not as an error.
    p.mTerrainMesh = nullptr;
    EXPECT_EQ(t.PrepareTextures(&p, &r, 0), 0);
}

TEST_F(GETerrainTechniqueTest, ValidationAndTheManagersChoicePerProfile)
{
    // With 25, 50, 75 and 100 registered, the manager picks the lowest valid quality that is not
    // below the request: 60 becomes 75 and 0 becomes 25. Without pixel shaders 25 and 50 fail
    // validation, so both requests move up to 75.
    const struct {
        bool pixelShaders;
        unsigned long request, chosen;
    } kCases[] = {{false, 25, 75}, {false, 50, 75}, {false, 100, 100}, {true, 25, 25},
                  {true, 50, 50},  {true, 60, 75},  {true, 0, 25}};
    for (const auto& c : kCases) {
        // A new manager for each case keeps one profile's validation results out of the next.
        GETechniqueManager manager;
        for (unsigned long q : {25ul, 50ul, 75ul, 100ul}) manager.RegisterTechnique(new Terrain(q));
        r.pixelShaders = c.pixelShaders;
        manager.ValidateTechniques(&r, 0);
        GETechnique* t = manager.GetTechnique(&r, 0, GETechnique::kTerrain, c.request);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetQuality(), c.chosen) << c.pixelShaders << " " << c.request;
        // The technique keeps the requested quality apart from its own, so a request for 60
        // answered by 75 still reports 60.
        EXPECT_EQ(t->GetRequestedQuality(), c.request);
        EXPECT_EQ(static_cast<GETerrainTechnique*>(t)->GetVariant(), c.chosen <= 50 ? 0u : 1u);
    }
    // A device that refuses every state leaves nothing of the kind.
    GETechniqueManager manager;
    manager.RegisterTechnique(new Terrain(75));
    r.canDo = {false};
    manager.ValidateTechniques(&r, 0);
    EXPECT_EQ(manager.GetTechnique(&r, 0, GETechnique::kTerrain, 75), nullptr);
}

TEST_F(GETerrainTechniqueTest, ValidationCallsOfTheTwoTexturePath)
{
    Terrain t(25);
    r.pixelShaders = true;
    r.calls.clear();
    EXPECT_EQ(t.Validate(&r, 0), 0);
    // Validation sets a texture and the states of the path, asks the device whether it can do
    // them, then takes the texture off again.
    const std::vector<std::string> expected = {"Texture set 0", "VertexShader 47 0", "PixelShader 2 0",
                                               "Specular 1 0",  "CanDo",             "Texture none 0"};
    EXPECT_EQ(r.calls, expected);
    // Without pixel shaders Validate returns 9 before it makes a single device call, so there is
    // no state to undo.
    r.pixelShaders = false;
    r.calls.clear();
    EXPECT_EQ(t.Validate(&r, 0), 9);
    EXPECT_TRUE(r.calls.empty());
}

} // namespace
