// The game's unit and tree shader files, preprocessed and assembled as the
// display plug-in loads them and run on the CPU interpreter with the
// registers the techniques fill: each computes what its name says.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DX8ShaderPreprocessor.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/tests/GERecordingRasterizer.h"
#include "halvenmoor/render/RTSDamagedUnitTechniques.h"
#include "halvenmoor/render/RTSTreeTechniques.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitPassTechniques.h"
#include "halvenmoor/render/RTSWaterCausticTechniques.h"
#include "halvenmoor/units/RTSUnitDescriptor.h"
#include "platform/d3d/tests/ShaderInterpreter.h"
#include "platform/d3dx/PXShaderAssembler.h"

namespace {

namespace fs = std::filesystem;

// The assembled tokens of a game shader file.
std::vector<uint32_t> Assemble(const std::string& file)
{
    // Without the variable the result is empty, the same answer as for a file that does not
    // preprocess or assemble. The fixture skips its tests when the variable is unset, so inside a
    // test an empty result points at the shader file itself.
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    if (source == nullptr) return {};
    // The path is reference counted: new gives this function one reference, and the Dereference
    // below gives it back once the preprocessor has finished searching the folder. The text is in
    // its own buffer by then, so assembling it no longer needs the path.
    FSPath* path = new FSPath;
    path->AddDirectory(FSFileSpec(UWideString(((fs::path(source) / "data" / "shaders").string() + "/").c_str())), true);
    std::vector<char> text;
    PreprocessShaderSource(UWideString(file.c_str()), {{UWideString("varGfxQuality"), 1}, {UWideString("varHardwareVS"), 0}},
                           *path, text);
    path->Dereference();
    d3dx::PXAssembledShader out;
    // The empty check comes first, so the assembler is not called without text. The view carries
    // the length itself, which means the preprocessed text needs no closing zero.
    if (text.empty() || !d3dx::PXAssembleShader(std::string_view(text.data(), text.size()), out)) return {};
    return out.tokens;
}

// The parameter is a reference to an array of exactly four floats, so passing anything that is not
// one whole register does not compile.
void Set(float (&r)[4], float x, float y, float z, float w)
{
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
}

// A vertex at (0.25, 0.5, 1) facing up with texture coordinates (0.2,
// 0.4) under identity view and projection, the world moved by |world|.
d3d::test::VsRun Vertex(float worldX = 0.0f, float worldY = 0.0f)
{
    d3d::test::VsRun run;
    Set(run.v[0], 0.25f, 0.5f, 1.0f, 1.0f);
    // Each of x, y and z is twice that of the first position, so a smoothed shader that blends
    // towards the wrong frame gives a visibly different result.
    Set(run.v[1], 0.5f, 1.0f, 2.0f, 1.0f); // the next frame's position
    Set(run.v[2], 0.0f, 0.0f, 1.0f, 0.0f);
    Set(run.v[3], 0.0f, 0.0f, 1.0f, 0.0f);
    Set(run.v[4], 1.0f, 1.0f, 1.0f, 1.0f);
    Set(run.v[5], 0.2f, 0.4f, 0.0f, 0.0f);
    Set(run.v[6], 1.0f, 0.0f, 0.0f, 0.0f);
    Set(run.v[7], 1.0f, 0.0f, 0.0f, 0.0f);
    Set(run.v[8], 0.0f, 1.0f, 0.0f, 0.0f);
    Set(run.v[9], 0.0f, 1.0f, 0.0f, 0.0f);
    Set(run.c[0], 0, 0, 0, 0);
    Set(run.c[1], 1, 1, 1, 1);
    // The weights of the two frames: all of the current one, none of the next. The smoothing
    // checks replace this with (0, 1).
    Set(run.c[3], 1, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        Set(run.c[4 + i], i == 0, i == 1, i == 2, i == 3); // rows of the identity
        // A row holds its part of the translation in w, so a dot product with a position whose w
        // is 1 adds it. With worldX 12.7 the first row is (1, 0, 0, 12.7) and x 0.25 becomes
        // 12.95.
        Set(run.c[12 + i], i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f,
            i == 0 ? worldX : i == 1 ? worldY : i == 3 ? 1.0f : 0.0f);
    }
    Set(run.c[22], 0.0f, 100.0f, 0.01f, 0.0f);
    Set(run.c[23], 0.3f, 0.3f, 0.3f, 1.0f);
    Set(run.c[25], 1.0f, 1.0f, 1.0f, 0.8f);
    Set(run.c[26], 1.0f, 1.0f, 0.0f, 0.0f);
    Set(run.c[31], 0.0f, 0.0f, 1.0f, 0.0f);
    // The light value of 0.5 goes with a direction in the register before it that equals the
    // vertex normal (0, 0, 1), so it counts in full: with the 0.3 of ambient the lit shaders give
    // 0.8.
    Set(run.c[32], 0.5f, 0.5f, 0.5f, 1.0f);
    Set(run.c[90], 0.5f, 0.5f, 0.5f, 0.5f); // the files' own definitions
    Set(run.c[91], 0.1f, 0.1f, 0.0f, 0.0f);
    return run;
}

// The registers a technique's states set (every register of each call, as
// the recorder wrote them down), copied into the run.
void Take(const GERecordingRasterizer& r, d3d::test::VsRun& run)
{
    // Calls are replayed in the order they were recorded, so a register that was set more than
    // once ends up with its last values. Registers no call mentions keep what the run already
    // held.
    for (const std::string& call : r.calls) {
        if (call.rfind("VSConstant ", 0) != 0) continue;
        std::vector<float> words;
        // The prefix with its space is 11 characters long, so reading starts at the first number.
        size_t at = 11;
        while (at < call.size()) {
            size_t end = call.find(' ', at);
            // The last word has no space after it. Its end is then the end of the string, which
            // moves the position past the size and ends the loop.
            if (end == std::string::npos) end = call.size();
            words.push_back(std::stof(call.substr(at, end - at)));
            at = end + 1;
        }
        // index, 4 x count values, count, screen
        const size_t index = size_t(words.front());
        // The count is found from the back because the values before it vary in number. A call for
        // one register at index 60 splits into 60, four values, 1 and the screen: seven words,
        // with the count at position 5.
        const size_t count = size_t(words[words.size() - 2]);
        // Values run on through consecutive registers, four to each: k = 5 writes component 1 of
        // register index + 1 from word 6.
        for (size_t k = 0; k < 4 * count; ++k) run.c[index + k / 4][k % 4] = words[1 + k];
    }
}

// Holds the reference that new gives and returns it when the fixture goes, also when an assertion
// has left the test early.
struct DescriptorHold {
    DescriptorHold() : d(new RTSUnitDescriptor()) {}
    ~DescriptorHold() { d->Dereference(); }
    RTSUnitDescriptor* d;
};

// GoogleTest builds a new fixture for each test, so parameters and recorder start fresh there.
// Inside one test they carry over from one loop pass to the next, so each pass must set whatever
// parameters it depends on.
class UnitShaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the bodies need not look for
        // the source folder themselves.
        if (std::getenv("CORVANE_SOURCE_DIR") == nullptr) GTEST_SKIP() << "no source folder";
        p.mDescriptor = descriptor.d;
    }
    // Declared before the parameters that point at its descriptor. Members are destroyed in
    // reverse order, so the descriptor is released last.
    DescriptorHold descriptor;
    RTSUnitParameters p;
    GERecordingRasterizer r;
};

TEST_F(UnitShaders, EveryGameShaderAssembles)
{
    // The expectation does not stop the loop, so one run names every file that fails to assemble.
    for (const char* name :
         {"Simple Damage 1 Light.vsh", "Smoothed Simple Damage 1 Light.vsh", "Complex Damage 1 Light.vsh",
          "Smoothed Complex Damage 1 Light.vsh", "Cloaked Model.vsh", "Cloaked Smoothed Model.vsh", "Burning Model.vsh",
          "Burning Smoothed Model.vsh", "Water Caustic Model.vsh", "Water Caustic Smoothed Model.vsh", "Tree.vsh",
          "Tree Ambient.vsh", "Tree 1 Light.vsh", "Tree Growth.vsh", "Tree Growth Ambient.vsh", "Tree Growth 1 Light.vsh",
          "Water Caustic Tree.vsh", "Burning Tree.vsh", "Simple Damage Bumpmapped.vsh",
          "Smoothed Simple Damage Bumpmapped.vsh", "Complex Damage Bumpmapped.vsh",
          "Smoothed Complex Damage Bumpmapped.vsh", "Bumpmapped Model Player Color Alpha.psh",
          "Alpha Damage Bumpmapped Model.psh", "Decal Damage Bumpmapped Model.psh", "Complex Damage Bumpmapped Model.psh",
          "Alpha Damage Bumpmapped Model Player Color Alpha.psh", "Decal Damage Bumpmapped Model Player Color Alpha.psh",
          "Complex Damage Bumpmapped Model Player Color Alpha.psh"})
        EXPECT_FALSE(Assemble(name).empty()) << name;
}

TEST_F(UnitShaders, DamageShadersPickTheDamageHalfByHealth)
{
    struct Case {
        const char* file;
        unsigned long classId;
        // The complex rows bracket the switch: 0.2 expects the damaged half (u 0.6), while 0.5
        // already expects the undamaged one (u 0.1).
        float health;
        // Stage 1 for the plain shaders. The bump-mapped ones use stages 0 and 1 for the normal
        // map and the base texture, so their damage starts at stage 2.
        int stage;           // the output coordinates of the (first) damage layer
        float u, v;          // expected there
        // A negative value marks a style with a single damage layer, and the second check is then
        // left out. Real expectations in the table are all positive.
        float secondU = -1;  // the complex style's second layer, one stage on
        float secondV = -1;
    };
    // uv (0.2, 0.4) x 0.5 plus (w, z): w 0.5 when damaged, z 0.5 for the
    // alpha layer.
    const Case cases[] = {
        {"Simple Damage 1 Light.vsh", 65, 0.3f, 1, 0.6f, 0.7f},
        {"Simple Damage 1 Light.vsh", 65, 0.9f, 1, 0.1f, 0.7f},
        {"Simple Damage 1 Light.vsh", 66, 0.3f, 1, 0.6f, 0.2f},
        {"Smoothed Simple Damage 1 Light.vsh", 66, 0.9f, 1, 0.1f, 0.2f},
        {"Complex Damage 1 Light.vsh", 67, 0.2f, 1, 0.6f, 0.2f, 0.6f, 0.7f},
        {"Smoothed Complex Damage 1 Light.vsh", 67, 0.5f, 1, 0.1f, 0.2f, 0.1f, 0.7f},
        {"Simple Damage Bumpmapped.vsh", 69, 0.3f, 2, 0.6f, 0.7f},
        {"Smoothed Simple Damage Bumpmapped.vsh", 70, 0.3f, 2, 0.6f, 0.2f},
        {"Complex Damage Bumpmapped.vsh", 71, 0.3f, 2, 0.6f, 0.2f, 0.6f, 0.7f},
        {"Smoothed Complex Damage Bumpmapped.vsh", 71, 1.0f, 2, 0.1f, 0.2f, 0.1f, 0.7f},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> tokens = Assemble(c.file);
        ASSERT_FALSE(tokens.empty()) << c.file;
        std::unique_ptr<RTSUnitTechnique> t;
        // The technique only supplies registers; the shader comes from the file name. That is why
        // a smoothed file and its plain partner can share a class.
        switch (c.classId) {
        case 65: t = std::make_unique<RTSAlphaDamagedUnitTechnique>(100); break;
        case 66: t = std::make_unique<RTSDecalDamagedUnitTechnique>(100); break;
        case 67: t = std::make_unique<RTSComplexDamagedUnitTechnique>(100); break;
        case 69: t = std::make_unique<RTSAlphaDamagedBMUnitTechnique>(50); break;
        case 70: t = std::make_unique<RTSDecalDamagedBMUnitTechnique>(50); break;
        default: t = std::make_unique<RTSComplexDamagedBMUnitTechnique>(50); break;
        }
        p.mHitPointFraction = c.health;
        r.constants.clear();
        t->GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
        d3d::test::VsRun run = Vertex();
        // Must follow Vertex, which returns a whole new run: the technique's registers then
        // replace the defaults, and not the other way round.
        Take(r, run);
        ASSERT_TRUE(d3d::test::RunVertexShader(tokens.data(), run)) << c.file;
        EXPECT_NEAR(run.t[c.stage][0], c.u, 1e-5f) << c.file << " at " << c.health;
        EXPECT_NEAR(run.t[c.stage][1], c.v, 1e-5f) << c.file << " at " << c.health;
        if (c.secondU >= 0) {
            EXPECT_NEAR(run.t[c.stage + 1][0], c.secondU, 1e-5f) << c.file;
            EXPECT_NEAR(run.t[c.stage + 1][1], c.secondV, 1e-5f) << c.file;
        }
        EXPECT_NEAR(run.t[0][0], 0.2f, 1e-6f) << c.file << ": the base texture's coordinates";
    }
}

TEST_F(UnitShaders, LitShadersAddTheLightToTheAmbientAndSmoothedOnesBlendTheFrames)
{
    for (const char* file : {"Simple Damage 1 Light.vsh", "Tree 1 Light.vsh", "Water Caustic Model.vsh"}) {
        // No technique takes part here. The registers are those Vertex fills, which is where the
        // expected 0.3, 0.5 and 0.8 come from.
        d3d::test::VsRun run = Vertex();
        ASSERT_TRUE(d3d::test::RunVertexShader(Assemble(file).data(), run)) << file;
        EXPECT_NEAR(run.d[0][0], 0.8f, 1e-5f) << file << ": 0.3 ambient and 0.5 of light facing it";
        EXPECT_NEAR(run.d[0][3], 0.8f, 1e-5f) << file << ": the material's opacity";
    }
    for (const char* file : {"Smoothed Simple Damage 1 Light.vsh", "Cloaked Smoothed Model.vsh",
                             "Burning Smoothed Model.vsh", "Smoothed Complex Damage Bumpmapped.vsh"}) {
        d3d::test::VsRun run = Vertex();
        // World, view and projection are all the identity, so the output position is the blended
        // position itself: (0.5, 2) in x and z for the next frame, where the current one would
        // give (0.25, 1).
        Set(run.c[3], 0.0f, 1.0f, 0.0f, 0.0f); // all the way to the next frame
        ASSERT_TRUE(d3d::test::RunVertexShader(Assemble(file).data(), run)) << file;
        EXPECT_NEAR(run.pos[0], 0.5f, 1e-5f) << file;
        EXPECT_NEAR(run.pos[2], 2.0f, 1e-5f) << file;
    }
    d3d::test::VsRun ambient = Vertex();
    ASSERT_TRUE(d3d::test::RunVertexShader(Assemble("Tree Ambient.vsh").data(), ambient));
    EXPECT_NEAR(ambient.d[0][0], 0.3f, 1e-5f);
}

TEST_F(UnitShaders, TheCloakFadesToTheVisibility)
{
    RTSCloakedUnitTechnique cloak(100);
    p.mSeeThroughOpacity = 0.25f;
    p.mFrameTime = 1350;
    cloak.GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
    d3d::test::VsRun run = Vertex();
    Take(r, run);
    ASSERT_TRUE(d3d::test::RunVertexShader(Assemble("Cloaked Model.vsh").data(), run));
    EXPECT_NEAR(run.d[0][3], 0.8f * 0.25f, 1e-5f);
    // The normal (0, 0, 1) across the shimmer: the texture barely moves.
    EXPECT_NEAR(run.t[0][0], 0.2f + 0.1f * 0.75f * RTSGetCloakShimmer().mVector.GetZ(), 1e-3f);
}

TEST_F(UnitShaders, TheBurnTextureScrollsByThePhase)
{
    // A period of 1000 at frame time 250 is a phase of 0.25. With the scale 2.5 the coordinates
    // (0.2, 0.4) become (0.5, 1.0), and the phase takes v down to 0.75.
    descriptor.d->mBurnScrollPeriod = 1000;
    descriptor.d->mBurnTextureScale = 2.5f;
    p.mFrameTime = 250;
    for (const char* file : {"Burning Model.vsh", "Burning Smoothed Model.vsh", "Burning Tree.vsh"}) {
        r.constants.clear();
        // The technique is a temporary that is gone after this statement. The recorder keeps the
        // register values as text, so Take can still read them afterwards.
        if (std::string(file) == "Burning Tree.vsh") RTSBurningTreeTechnique(75).GetRenderStates()->PrepareRenderStates(p, r, 0, 1, 0, 0);
        else RTSBurningUnitTechnique(75).GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
        d3d::test::VsRun run = Vertex();
        Take(r, run);
        ASSERT_TRUE(d3d::test::RunVertexShader(Assemble(file).data(), run)) << file;
        EXPECT_NEAR(run.t[1][0], 0.2f * 2.5f, 1e-5f) << file;
        EXPECT_NEAR(run.t[1][1], 0.4f * 2.5f - 0.25f, 1e-5f) << file;
    }
}

TEST_F(UnitShaders, CausticsFollowTheGroundCell)
{
    p.mTransformation.SetPosition(12.7f, -3.2f, 0.0f);
    p.mFrameTime = 1000;
    RTSWaterCausticUnitTechnique unit(35);
    unit.GetRenderStates()->PrepareRenderStates(p, r, 0, 0, 0, 0);
    // The same position is given twice on purpose: the technique takes the cell from the
    // parameters, the shader takes the world position from this matrix. The cell is the floor of
    // the unit's position, so y -3.2 gives -4. It belongs to the unit and not to the vertex, so
    // the vertex can lie 1.3 from its corner.
    d3d::test::VsRun run = Vertex(12.7f, -3.2f);
    Take(r, run);
    ASSERT_TRUE(d3d::test::RunVertexShader(Assemble("Water Caustic Model.vsh").data(), run));
    // World (12.95, -2.7) in cell (12, -4): (0.95, 1.3) x 0.05 plus the
    // turning offset (about 0, 0.03).
    EXPECT_NEAR(run.t[0][0], 0.95f * 0.05f, 1e-3f);
    EXPECT_NEAR(run.t[0][1], 1.3f * 0.05f + 0.03f, 1e-3f);
    r.constants.clear();
    RTSWaterCausticTreeTechnique tree(35);
    tree.GetRenderStates()->PrepareRenderStates(p, r, 0, 1, 0, 0);
    d3d::test::VsRun treeRun = Vertex(12.7f, -3.2f);
    Take(r, treeRun);
    // Set after Take so that it stands whatever the technique recorded. The zero in w means no
    // lean, which keeps the vertex at world x 12.95 and lets the tree share the unit's expected u.
    Set(treeRun.c[61], 1.0f, 0.0f, 0.25f, 0.0f);
    ASSERT_TRUE(d3d::test::RunVertexShader(Assemble("Water Caustic Tree.vsh").data(), treeRun));
    EXPECT_NEAR(treeRun.t[0][0], 0.2f, 1e-6f) << "its own texture first";
    EXPECT_NEAR(treeRun.t[1][0], 0.95f * 0.05f, 1e-3f);
}

TEST_F(UnitShaders, TreesLeanWithTheWindAndGrowFromTheGround)
{
    d3d::test::VsRun run = Vertex();
    // The lean runs along (1, 0) only: x moves from 0.25 to 0.35 and y must stay put.
    Set(run.c[61], 1.0f, 0.0f, 0.25f, 0.4f);
    ASSERT_TRUE(d3d::test::RunVertexShader(Assemble("Tree.vsh").data(), run));
    EXPECT_NEAR(run.pos[0], 0.25f + 1.0f * 0.4f * 0.25f, 1e-5f) << "a crown at height 1 leans by w x 0.25";
    EXPECT_NEAR(run.pos[1], 0.5f, 1e-5f);
    EXPECT_NEAR(run.d[0][0], 1.0f, 1e-5f) << "unlit";

    // Growth at 0.75 of its state: (0.75, 1, 1 / h, 0.25) with h = 2.
    p.mStateCode = 2;
    // 25 left of 100 means 0.75 of the state has passed.
    p.mRemainingStateTime = 25;
    p.mStateDuration = 100;
    float growth[4];
    RTSGetGrowthVector(p, nullptr, growth);
    d3d::test::VsRun grow = Vertex();
    Set(grow.c[61], 0.0f, 0.0f, 0.25f, 0.0f);
    // The third component is written here as 1 / h for h = 2, in place of the one from the growth
    // vector, which was asked for without a model.
    Set(grow.c[60], growth[0], growth[1], 0.5f, growth[3]);
    for (const char* file : {"Tree Growth.vsh", "Tree Growth Ambient.vsh", "Tree Growth 1 Light.vsh"}) {
        d3d::test::VsRun g = grow;
        ASSERT_TRUE(d3d::test::RunVertexShader(Assemble(file).data(), g)) << file;
        // The width grows with height: 0.75 at the ground and the full 1 at height 2. This vertex
        // at height 1 gets 0.875, so its x becomes 0.21875, while its height is already complete.
        const float spread = 0.75f + 1.0f * 0.5f * 0.25f;
        EXPECT_NEAR(g.pos[0], 0.25f * spread, 1e-5f) << file;
        EXPECT_NEAR(g.pos[2], 1.0f * 1.0f, 1e-5f) << file;
    }
}

// Every bump-mapped pixel shader reads the stages as the techniques set
// them: the normal map in t0, the base texture in t1, the damage after.
TEST_F(UnitShaders, BumpMappedDamagePixelShadersLayTheDamageOverTheLitBase)
{
    d3d::test::PsRun base;
    Set(base.v[0], 1.0f, 1.0f, 1.0f, 0.8f);
    Set(base.v[1], 0.5f, 0.5f, 1.0f, 1.0f); // the light straight along the normal
    Set(base.c[2], 0.5f, 0.5f, 0.5f, 1.0f);
    Set(base.c[3], 0.25f, 0.25f, 0.25f, 1.0f);
    // Components are stored as 0 to 1 and stand for -1 to 1, so (0.5, 0.5, 1) means (0, 0, 1). The
    // light is stored alike, their dot product is 1, and the lit factor is 0.5 + 0.25.
    Set(base.tex[0], 0.5f, 0.5f, 1.0f, 1.0f); // a flat normal map
    Set(base.tex[1], 0.8f, 0.4f, 0.2f, 0.6f); // the base texture
    Set(base.tex[2], 0.5f, 0.5f, 0.5f, 0.5f); // the damage texture
    // Its alpha differs from the other damage texture's, so the complex style's expected alpha,
    // 0.6 x 0.8 x 0.25 = 0.12, shows which layer it came from.
    Set(base.tex[3], 0.5f, 0.5f, 0.5f, 0.25f);
    const float lit = 0.75f; // 1 x 0.5 + 0.25
    struct Case {
        const char* file;
        // In the Player Color Alpha files the base texture's alpha of 0.6 drops out of the result:
        // the undamaged one expects 0.8 where the ordinary shader expects 0.48.
        float red, alpha;
    };
    const Case cases[] = {
        {"Bumpmapped Model.psh", 0.8f * lit, 0.6f * 0.8f},
        {"Bumpmapped Model Player Color Alpha.psh", 0.8f * lit, 0.8f},
        {"Alpha Damage Bumpmapped Model.psh", 0.8f * lit * 0.5f, 0.6f * 0.8f * 0.5f},
        {"Decal Damage Bumpmapped Model.psh", 0.5f * 0.5f + 0.5f * 0.8f * lit, 0.6f * 0.8f},
        {"Complex Damage Bumpmapped Model.psh", (0.5f * 0.5f + 0.5f * 0.8f * lit) * 0.5f, 0.6f * 0.8f * 0.25f},
        {"Alpha Damage Bumpmapped Model Player Color Alpha.psh", 0.8f * lit * 0.5f, 0.8f * 0.5f},
        {"Decal Damage Bumpmapped Model Player Color Alpha.psh", 0.5f * 0.5f + 0.5f * 0.8f * lit, 0.8f},
        {"Complex Damage Bumpmapped Model Player Color Alpha.psh", (0.5f * 0.5f + 0.5f * 0.8f * lit) * 0.5f,
         0.8f * 0.25f},
    };
    for (const Case& c : cases) {
        // A copy for each file, so no shader starts from registers another one has written.
        d3d::test::PsRun run = base;
        const std::vector<uint32_t> tokens = Assemble(c.file);
        ASSERT_FALSE(tokens.empty()) << c.file;
        ASSERT_TRUE(d3d::test::RunPixelShader(tokens.data(), run)) << c.file;
        EXPECT_NEAR(run.out[0], c.red, 2e-3f) << c.file;
        EXPECT_NEAR(run.out[3], c.alpha, 2e-3f) << c.file;
    }
}

} // namespace
