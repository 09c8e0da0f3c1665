/*
 * Checks how a 3D background scene is read from its XML file, placed, timed, drawn and torn down,
 * and how camera transitions time their keys. A test puts file text into the fake services, makes
 * a scene by name, loads it and draws frames at chosen clock times. The fakes then tell which
 * effects started, which drawing calls came and which descriptors and effect classes are still
 * alive. Services, drawer, clock and recorded orbitals are global, so the fixture resets them
 * around each test; recorded orbitals outlive their scene, which is how one scene hands them to
 * the next.
 */
#include "halvenmoor/uishell/ZVUIB3DScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/thread/TMTime.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "halvenmoor/uishell/tests/ZVSceneFixture.h"
#include "platform/xml/XmlDocument.h"
#include "halvenmoor/world/ZVCameraControl.h"

namespace {

// The fixture scene: a tag-point model, two models recording their
// orbitals, a camera, a 10 s loop and effects at 0, 100 and 9950 ms.
const char* const kLoopScene = R"(<?xml version="1.0"?>
<Background3DScene TagPointFileName="menu_points" Duration="10000" FieldOfView="45">
  <AddModel UDFFileName="mill" Position="MillSpot" Direction="Eye">
    <RecordData ID="sails" Type="Orbitals"/>
  </AddModel>
  <AddModel UDFFileName="cart" XPos="4" YPos="5" ZPos="6" Scale="2">
    <RecordData ID="wheels" Type="Orbitals"/>
    <PlayAnimation Animation="1" StartFrame="12"/>
  </AddModel>
  <Camera Position="Eye" Direction="MillSpot"/>
  <AddEffect EDFFileName="smoke">
    <EffectPosition Position="Chimney" StartTime="0"/>
    <EffectPosition XPos="1" StartTime="100" Scale="0.5"/>
    <EffectPosition Position="Chimney" StartTime="9950"/>
  </AddEffect>
</Background3DScene>
)";

// Reads back the "sails" that the loop scene records, and also an id that nothing records, which
// must not stop the load. Its single model, against two in the loop scene, lets tests tell by
// count which file was read.
const char* const kReadingScene = R"(<Background3DScene TagPointFileName="menu_points">
  <AddModel UDFFileName="mill"><ReadData ID="sails"/><ReadData ID="nothing recorded"/></AddModel>
</Background3DScene>)";

// Gives each test the same small world of tag points, models, effects and two scene files, with a
// fake clock that moves only when a test moves it.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Camera and model positions in the tests come from these points. MillSpot and Above
        // differ only in height, and Eye to MillSpot is the loop scene's camera line.
        services.tagModels["Models\\menu_points"] = {{"Eye", GE3DPoint(0, -10, 3)},
                                                     {"MillSpot", GE3DPoint(2, 5, 0)},
                                                     {"Chimney", GE3DPoint(1, 2, 3)},
                                                     {"Above", GE3DPoint(2, 5, 10)}};
        // The number of orbitals for each model that can be loaded. A name not listed here, such
        // as "tower", fails to load.
        services.descriptorOrbitals = {{"mill", 4}, {"cart", 2}, {"ship", 0}};
        // The scene takes up a model's own tags under the model's name, so this one becomes
        // "mill_door" once the mill is loaded.
        services.descriptorTags["mill"] = {{"door", GE3DPoint(7, 8, 9)}};
        services.descriptorPositions["cart"] = GE3DPoint(-1, -1, -1);
        services.effectNames = {"smoke", "sparks"};
        // A scene called "loop" looks for its text under this folder and ending, so the keys must
        // have exactly this form.
        services.files["User Interface\\loop.xml"] = kLoopScene;
        services.files["User Interface\\reading.xml"] = kReadingScene;
        ZVSetSceneServices(&services);
        ZVSetSceneDrawer(&drawer);
        // Orbitals recorded by an earlier test would otherwise be found by a scene that reads
        // "sails".
        ClearRecordedData();
        TMFixTimeForTesting(true, 100000);
    }
    void TearDown() override
    {
        TMFixTimeForTesting(false);
        ZVSetSceneServices(nullptr);
        ZVSetSceneDrawer(nullptr);
        // One test switches the parser off for all scenes; setting it here brings it back even if
        // that test stops early.
        ZVUIB3DScene::SetParserAvailableForTesting(true);
        ClearRecordedData();
    }
    // A frame at the fake clock's time.
    void FrameAt(ZVUIB3DScene& scene, uint32_t now)
    {
        // The clock has to be set before drawing, because the scene takes the time since its last
        // frame from it.
        TMFixTimeForTesting(true, now);
        scene.DrawBackground(GERectangle());
    }
    std::unique_ptr<ZVUIB3DScene> MakeScene(const char* name)
    {
        return std::make_unique<ZVUIB3DScene>(7, UWideString(name), UILayoutUtility(), nullptr, 1, true);
    }
    ZVFakeSceneServices services;
    ZVRecordingSceneDrawer drawer;
};

} // namespace

TEST_F(SceneTest, TimedEffectsFireOncePerPassOfTheLoop)
{
    auto scene = MakeScene("loop");
    scene->LoadBackground();
    ASSERT_EQ(scene->GetModels().size(), 2u);
    ASSERT_EQ(scene->GetTimedEffects().size(), 3u);
    EXPECT_TRUE(services.started.empty()); // all three are timed
    uint32_t t = 100000;
    // An entry fires when the scene time moves from before it to it or past it. Starting at -1 is
    // what lets the entry at 0 fire in the very first frame.
    FrameAt(*scene, t); // first frame: scene time -1 -> 0
    EXPECT_EQ(scene->GetSceneTime(), 0);
    EXPECT_EQ(services.started, (std::vector<std::string>{"smoke@1,2,3*1"}));
    // Ninety-nine steps of 100 ms end at 9900: the entry at 100 has fired once and the one at 9950
    // is still ahead.
    for (int i = 0; i < 99; ++i) {
        FrameAt(*scene, t += 100);
    }
    EXPECT_EQ(scene->GetSceneTime(), 9900);
    EXPECT_EQ(services.started, (std::vector<std::string>{"smoke@1,2,3*1", "smoke@1,0,0*0.5"}));
    services.started.clear();
    // The step passes 9950, 0 and 100, yet two starts are expected. The entries at 9950 and 0
    // share place and scale, so both would read "smoke@1,2,3*1" and the record does not tell them
    // apart.
    FrameAt(*scene, t += 200); // 9900 -> 10100: wraps to 100
    EXPECT_EQ(scene->GetSceneTime(), 100);
    EXPECT_EQ(services.started, (std::vector<std::string>{"smoke@1,2,3*1", "smoke@1,0,0*0.5"}));
    services.started.clear();
    // From 100 this gives 500, and 94 steps of 100 lead to 9900 again. The record was emptied
    // before, so an entry at 0 or 100 firing twice in this pass would show up below.
    FrameAt(*scene, t += 400);
    for (int i = 0; i < 94; ++i) {
        FrameAt(*scene, t += 100);
    }
    EXPECT_EQ(scene->GetSceneTime(), 9900);
    FrameAt(*scene, t += 60); // 9960: the 9950 entry of this pass
    EXPECT_EQ(services.started, (std::vector<std::string>{"smoke@1,2,3*1"}));
}

TEST_F(SceneTest, AStallAdvancesTheSceneByHalfASecond)
{
    auto scene = MakeScene("loop");
    scene->LoadBackground();
    FrameAt(*scene, 100000);
    FrameAt(*scene, 100100);
    EXPECT_EQ(scene->GetSceneTime(), 100);
    // The gap of 2000 ms is cut to 500, so the scene goes from 100 to 600 instead of jumping to
    // 2100.
    FrameAt(*scene, 102100); // 2 s later
    EXPECT_EQ(scene->GetLastElapsed(), 500u);
    EXPECT_EQ(scene->GetSceneTime(), 600);
}

TEST_F(SceneTest, RecordedOrbitalsCarryOverToTheNextScene)
{
    auto scene = MakeScene("loop");
    scene->LoadBackground();
    uint32_t t = 100000;
    for (int i = 0; i < 7; ++i) {
        FrameAt(*scene, t += 123);
    }
    const ZVAnimation& mill = *scene->GetModels()[0]->mAnimation;
    // A copy, because changing the scene destroys the model that the reference above belongs to.
    std::vector<float> angles = mill.GetOrbitalAngles();
    ASSERT_EQ(angles.size(), 4u);
    // If the sails had not turned, equal angles in the next scene would prove nothing.
    EXPECT_NE(angles[1], 0.0f);
    // Leaving the loop scene stores the orbitals of both its models, and the new scene's mill then
    // picks up "sails".
    scene->ChangeScene(UWideString("reading"));
    EXPECT_EQ(scene->GetFileName(), "User Interface\\reading.xml");
    ASSERT_EQ(scene->GetModels().size(), 1u);
    // One descriptor is left, for the mill of the new scene; the old mill and cart have been given
    // back.
    EXPECT_EQ(services.liveDescriptors, 1);
    EXPECT_TRUE(services.liveClasses.empty());
    ASSERT_NE(ZVFindRecordedData("sails"), nullptr);
    ASSERT_NE(ZVFindRecordedData("wheels"), nullptr);
    FrameAt(*scene, t); // the first frame applies the record, then 1 ms turns
    const ZVAnimation& reader = *scene->GetModels()[0]->mAnimation;
    for (uint32_t i = 0; i < 4; ++i) {
        // Orbital i turns by 1 + i radians a second, so one millisecond adds 0.001 to the first
        // and 0.004 to the fourth. The sum is wrapped, as a turning orbital's angle is.
        EXPECT_NEAR(reader.GetOrbitalAngle(i), ZVWrapAngle(angles[i] + (1.0f + i) * 0.001f), 1e-5f) << i;
    }
    // A record with more values than the reader has orbitals sets only its own.
    ZVUIB3DOrbitalData extra({0.5f, 0.25f, 0.125f, 1.0f, 2.0f, 3.0f});
    ZVUIB3DModel& m = *scene->GetModels()[0];
    // Six values meet four orbitals: the first four are set and the last two dropped.
    extra.ApplyToModel(m);
    EXPECT_EQ(m.mAnimation->GetOrbitalAngles(), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));
    scene->UnloadBackground();
    EXPECT_EQ(services.liveDescriptors, 0);
}

// Compares ZVLookAt with yaw and pitch worked out by a separate numpy program, so that a slip in
// the C++ formulae is not simply repeated in the expected values.
TEST_F(SceneTest, LookAtFollowsTheIndependentFormulae)
{
    if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) {
        GTEST_SKIP() << "python3-numpy is not installed";
    }
    struct Case {
        GE3DPoint from, to;
    };
    // The second and third cases look straight down and straight up, where the direction gives no
    // yaw and a fixed one has to be chosen.
    std::vector<Case> cases = {{GE3DPoint(0, -10, 0), GE3DPoint(0, 0, 0)}, {GE3DPoint(0, 0, 1), GE3DPoint(0, 0, 0)},
                               {GE3DPoint(0, 0, 0), GE3DPoint(0, 0, 5)},   {GE3DPoint(3, -4, 2), GE3DPoint(-1, 6, -3)},
                               {GE3DPoint(5, 5, 5), GE3DPoint(4, 5, 5)},   {GE3DPoint(0, -10, 3), GE3DPoint(2, 5, 0)}};
    std::string program = "import numpy as np\nfor d in [";
    for (const Case& c : cases) {
        char buffer[160];
        // Nine significant digits are enough to carry a float through text unchanged. The comma
        // after each tuple is allowed at the end of a Python list.
        std::snprintf(buffer, sizeof buffer, "(%.9g,%.9g,%.9g),", c.to.GetX() - c.from.GetX(),
                      c.to.GetY() - c.from.GetY(), c.to.GetZ() - c.from.GetZ());
        program += buffer;
    }
    // Straight down, d = (0, 0, -1), takes the first branch for a yaw of pi/2, and its pitch is
    // arccos(1) - pi/2 = -pi/2. The program is passed to the shell in single quotes, so it must
    // not contain one itself.
    program += "]:\n d=np.array(d,dtype=np.float64)\n"
               " yaw=np.pi/2 if d[1]==0 and -d[0]>=0 else np.arctan2(-d[0],d[1])\n"
               " n=d/np.linalg.norm(d)\n"
               " print(repr(float(yaw)), repr(float(np.arccos(-n[2])-np.pi/2)))\n";
    FILE* pipe = popen(("/usr/bin/python3 -c '" + program + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // The program prints one line per direction in the order of the cases, so reading in the same
    // order pairs them up.
    for (const Case& c : cases) {
        double yaw = 0, pitch = 0;
        ASSERT_EQ(std::fscanf(pipe, "%lf %lf", &yaw, &pitch), 2);
        GETransformation ours;
        ZVLookAt(c.from, c.to, ours, false);
        GETransformation theirs;
        theirs.SetFastOrientationYPR(static_cast<float>(yaw), static_cast<float>(pitch), 0.0f);
        // Only the 3 by 3 orientation is compared here; the position is checked apart, since the
        // YPR matrix was never given one.
        for (unsigned col = 0; col < 3; ++col) {
            for (unsigned row = 0; row < 3; ++row) {
                EXPECT_NEAR(ours.GetElement(col, row), theirs.GetElement(col, row), 2e-3f)
                    << "yaw " << yaw << " pitch " << pitch;
            }
        }
        EXPECT_EQ(ours.GetPosition().GetX(), c.from.GetX());
        EXPECT_EQ(ours.GetPosition().GetZ(), c.from.GetZ());
    }
    pclose(pipe);

    // The orientation-only form keeps the translation.
    GETransformation kept;
    kept.SetPosition(9, 8, 7);
    ZVLookAt(GE3DPoint(0, 0, 0), GE3DPoint(1, 1, 1), kept, true);
    EXPECT_EQ(kept.GetPosition().GetY(), 8.0f);
}

TEST_F(SceneTest, CameraAndModelsArePlacedFromTheFile)
{
    auto scene = MakeScene("loop");
    scene->LoadBackground();
    GETransformation camera;
    // The expected camera stands at Eye and looks at MillSpot, the two tag points named by the
    // file's Camera element.
    ZVLookAt(GE3DPoint(0, -10, 3), GE3DPoint(2, 5, 0), camera, false);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(scene->GetCamera().GetData()[i], camera.GetData()[i]);
    }
    // The file gives degrees and the viewport holds radians: 45 becomes about 0.785.
    EXPECT_NEAR(scene->GetViewport().GetFieldOfView(), 45 * 0.017453292f, 1e-6f);
    const ZVUIB3DModel& mill = *scene->GetModels()[0];
    EXPECT_EQ(mill.mTransformation.GetPosition().GetY(), 5.0f);
    const ZVUIB3DModel& cart = *scene->GetModels()[1];
    EXPECT_EQ(cart.mTransformation.GetPosition().GetX(), 4.0f);
    EXPECT_EQ(cart.mTransformation.GetPosition().GetZ(), 6.0f);
    EXPECT_EQ(cart.mScale, 2.0f);
    // The mill's "door" tag has joined the scene's points under the model's name.
    EXPECT_EQ(scene->GetTagPoints().count("mill_door"), 1u);
    // The cart's first play starts at its file's frame, then 12 is forgotten.
    FrameAt(*scene, 100000);
    EXPECT_EQ(cart.mAnimation->GetCurrentAnimation(), 1u);
    EXPECT_EQ(cart.mAnimation->GetCurrentFrame(), 12u);
    EXPECT_EQ(cart.mAnimationEvents[0].mStartFrame, ZVAnimation::kFirstFrame);
}

namespace {

// A scene around one element: what loading it leaves.
struct ParseOutcome {
    bool ok;
    std::string error;
};

} // namespace

// Runs broken scene files through the loader and checks three things for each: the message,
// whether reading succeeded, and what had been built by then. Reading stops at the first fatal
// element, but models and effect classes made before it stay until the scene is unloaded.
TEST_F(SceneTest, FailureTableMessagesAndWhatStaysBuilt)
{
    struct Case {
        const char* body;      // inside the root, or the whole file when it starts with "!"
        const char* message;   // empty: none
        // Independent of the message: a field of view of 0 or 120 is reported and the file still
        // loads, while an AddEffect without a file name fails with no message.
        bool ok;
        // With mill, Bogus, cart the count is 1: the mill was built, and reading stopped before
        // the cart.
        size_t models;
        // Stays at 1 when a child of AddEffect is wrong, because the effect class is loaded before
        // its children are read.
        size_t effectClasses;
    };
    const std::string head = "<Background3DScene TagPointFileName=\"menu_points\">";
    // An XML comment or plain text between the elements counts as an invalid element too, so it
    // ends the reading just as an unknown tag does.
    const std::vector<Case> cases = {
        {"!<Scene TagPointFileName=\"menu_points\"/>", "ZVUIB3DScene::Process3DScene - First Element must be Background3DScene.\n", false, 0, 0},
        {"!<Background3DScene FieldOfView=\"0\" TagPointFileName=\"menu_points\"/>",
         "ZVUIB3DScene::Process3DScene - Field of View error with value 0 and string of 0.\n", true, 0, 0},
        {"!<Background3DScene FieldOfView=\"120\" TagPointFileName=\"menu_points\"/>",
         "ZVUIB3DScene::Process3DScene - Field of View error with value 120 and string of 120.\n", true, 0, 0},
        {"!<Background3DScene/>",
         "ZVUIB3DScene::Process3DScene - TagPointFileName must be specified as an attribute to Background3DScene element.\n",
         false, 0, 0},
        {"<AddModel UDFFileName=\"mill\"/><Bogus/><AddModel UDFFileName=\"cart\"/>",
         "ZVUIB3DScene::Process3DScene - Bogus is an Invalid Element for a 3D Scence.\n", false, 1, 0},
        {"!<Background3DScene TagPointFileName=\"missing\"/>",
         "ZVUIB3DScene::ProcessTagPointModel - Error loading tagpoint model missing.\n", false, 0, 0},
        {"<AddModel/>", "ZVUIB3DScene::ProcessAddModel - Must have a UDFFileName attribute to add a model.\n", false, 0, 0},
        {"<AddModel UDFFileName=\"\"/>", "ZVUIB3DScene::ProcessAddModel - Must have a UDFFileName attribute to add a model.\n", false, 0, 0},
        {"<AddModel UDFFileName=\"mill\"/><AddModel UDFFileName=\"tower\"/>",
         "ZVUIB3DScene::ProcessAddModel - The UDF file tower failed to load.\n", false, 1, 0},
        {"<AddModel UDFFileName=\"mill\"><PlayAnimation/><Wrong/><PlayAnimation/></AddModel>",
         "ZVUIB3DScene::ProcessAddModel - Wrong Is an invalid element for add model.\n", false, 1, 0},
        {"<Camera Direction=\"Eye\"/>", "ZVUIB3DScene::ProcessCamera - Failed on Position Tag Point.\n", false, 0, 0},
        {"<Camera XPos=\"3\" Direction=\"Eye\"/>", "ZVUIB3DScene::ProcessCamera - Failed on Position Tag Point.\n", true, 0, 0},
        {"<Camera Position=\"Eye\"/>", "ZVUIB3DScene::ProcessCamera - Failed on direction tag point.\n", false, 0, 0},
        {"<CameraOpenTransition Duration=\"5\"><CameraWaypoint/><Stop/></CameraOpenTransition>",
         "ZVUIB3DScene::ProcessCameraTransition - Stop Is an invalid element attached to Camera Open Transition.\n", false, 0, 0},
        {"<AddEffect EDFFileName=\"fog\"/>", "ZVUIB3DScene::ProcessAddEffect - The EDF file fog failed to load.\n", false, 0, 0},
        {"<AddEffect EDFFileName=\"smoke\"><Spot/></AddEffect>",
         "ZVUIB3DScene::ProcessAddEffect - Spot Is an invalid element attached to Add Effect.\n", false, 0, 1},
        {"<AddEffect EDFFileName=\"smoke\"><EffectPosition Scale=\"2\"/></AddEffect>",
         "ZVUIB3DScene::ProcessAddEffectToPosition - Failed on Position Tag Point.\n", false, 0, 1},
        {"<AddEffect/><AddModel UDFFileName=\"mill\"/>", "", false, 0, 0},
        {"<AddModel UDFFileName=\"mill\"/><!-- a comment --><AddModel UDFFileName=\"cart\"/>",
         "ZVUIB3DScene::Process3DScene - #non-element is an Invalid Element for a 3D Scence.\n", false, 1, 0},
        {"<AddModel UDFFileName=\"mill\">text</AddModel>",
         "ZVUIB3DScene::ProcessAddModel - #non-element Is an invalid element for add model.\n", false, 1, 0},
        {"<SkyBox Position=\"Eye\" Duration=\"5\" SkyName=\"x\"/><AddModel UDFFileName=\"ship\"/>", "", true, 1, 0},
        // Names that would read outside the data folders fail like missing files.
        {"!<Background3DScene TagPointFileName=\"..\\secret\"/>",
         "ZVUIB3DScene::ProcessTagPointModel - Error loading tagpoint model ..\\secret.\n", false, 0, 0},
        {"<AddModel UDFFileName=\"/etc/passwd\"/>", "ZVUIB3DScene::ProcessAddModel - The UDF file /etc/passwd failed to load.\n", false, 0, 0},
        {"<AddModel UDFFileName=\"C:mill\"/>", "ZVUIB3DScene::ProcessAddModel - The UDF file C:mill failed to load.\n", false, 0, 0},
        {"<AddEffect EDFFileName=\"a\\..\\..\\smoke\"/>",
         "ZVUIB3DScene::ProcessAddEffect - The EDF file a\\..\\..\\smoke failed to load.\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::string text = c.body[0] == '!' ? std::string(c.body + 1) : head + c.body + "</Background3DScene>";
        // The text is read twice. This scene loads it as a file and shows what stays built; the
        // probe below reads it from memory and gives the result and the message, which
        // LoadBackground does not hand out.
        auto scene = MakeScene("case");
        services.files["User Interface\\case.xml"] = text;
        services.requested.clear();
        scene->LoadBackground();
        std::string error;
        ZVUIB3DScene probe(1, UWideString("probe"), UILayoutUtility(), nullptr, 1, true);
        // Loading a name without a file first leaves the probe loaded but empty, so the bytes read
        // next are all it holds.
        probe.LoadBackground(); // not found: loaded, empty
        bool ok = probe.LoadFromBytes(text.data(), text.size(), error);
        EXPECT_EQ(ok, c.ok) << text;
        EXPECT_EQ(error, c.message) << text;
        // A scene counts as loaded even after a failed read, so unloading it gives back whatever
        // was built.
        EXPECT_TRUE(scene->GetIsLoaded()) << text;
        EXPECT_EQ(scene->GetModels().size(), c.models) << text;
        EXPECT_EQ(scene->GetEffectClasses().size(), c.effectClasses) << text;
        // Names with ".." or a leading "/etc" have to be turned down before the services are
        // asked; a lookup that merely fails would still appear in this list.
        for (const std::string& asked : services.requested) {
            EXPECT_EQ(asked.find(".."), std::string::npos) << text;
            EXPECT_NE(asked.find("etc"), 0u) << text;
        }
        scene->UnloadBackground();
        probe.UnloadBackground();
        // Covers both the scene and the probe, including descriptors made before a failure.
        EXPECT_EQ(services.liveDescriptors, 0) << text;
        EXPECT_TRUE(services.liveClasses.empty()) << text;
    }
}

// Feeds the loader values out of range, not finite or missing and checks what each attribute falls
// back to. Values out of range are mostly ignored rather than cut to the nearest limit, as with a
// colour of 300 or an opacity of 150.
TEST_F(SceneTest, AttributeEdgeCases)
{
    std::string text = R"(<Background3DScene TagPointFileName="menu_points" Left="10" Top="20" Right="30">
      <AddModel UDFFileName="mill" Red="300" Green="51" Opacity="150" ZTest="false" Scale="-1">
        <PlayAnimation Animation="40"/>
        <Shadow Red="51" Green="51" Blue="51" Intensity="30"/>
        <Shadow Red="255"/>
        <PointLight/>
        <RecordData ID="x" Type="Angles"/>
      </AddModel>
      <AddModel UDFFileName="cart" Position="mill_door" ZTest="true" Opacity="40" Reflection="yes">
        <Shadow Red="128" Intensity="80"/>
      </AddModel>
      <AddModel UDFFileName="ship" Position="ship_mast" XPos="nan" YPos="1e40" ZPos=" 5" Scale="inf"/>
      <PointLight Intensity="150" Range="inf" Attenuation1="-2" Attenuation2="0.5"/>
      <AmbientLight Red="0" Intensity="20"/>
      <DirectionalLight Position="Eye" Direction="MillSpot" Range="12"/>
      <LinearFog Position="Chimney"/>
      <ClearScreen Green="255"/>
    </Background3DScene>)";
    auto scene = MakeScene("edge");
    services.files["User Interface\\edge.xml"] = text;
    scene->LoadBackground();
    ASSERT_EQ(scene->GetModels().size(), 3u);
    const ZVUIB3DModel& mill = *scene->GetModels()[0];
    EXPECT_EQ(mill.mColor.GetRed(), 0.0f);               // 300 is ignored
    // Colours are given from 0 to 255, so 51 becomes 0.2.
    EXPECT_NEAR(mill.mColor.GetGreen(), 0.2f, 1e-6f);
    EXPECT_EQ(mill.mOpacity, 1.0f);                      // 150 % ignored
    // ZTest="false" gives mode 3, and "true", as on the cart below, gives mode 2.
    EXPECT_EQ(mill.mZBufferMode, 3u);
    EXPECT_EQ(mill.mScale, 1.0f);
    EXPECT_EQ(mill.mAnimationEvents[0].mAnimation, 0u);  // 40 plays 0
    EXPECT_NEAR(mill.mShadow->mColor.GetRed(), 0.2f, 1e-6f); // only the first shadow
    // The type "Angles" is not "Orbitals", so nothing is set up for recording.
    EXPECT_TRUE(mill.mDataToRecord.empty());
    ASSERT_TRUE(mill.mLighting);
    ASSERT_EQ(mill.mLighting->mLights.size(), 1u);
    // A light without attributes shows the defaults: full intensity, range 0, constant attenuation
    // and the origin as its place.
    const GELight& plain = mill.mLighting->mLights[0];
    EXPECT_EQ(plain.GetIntensity(), 1.0f);
    EXPECT_EQ(plain.GetRange(), 0.0f);
    EXPECT_EQ(plain.GetAttenuation0(), 1.0f);
    EXPECT_EQ(plain.GetAttenuation1(), 0.0f);
    EXPECT_EQ(plain.GetLocation().GetX(), 0.0f);
    EXPECT_EQ(plain.GetStyle(), 1u);
    const ZVUIB3DModel& cart = *scene->GetModels()[1];
    // This works because the mill comes first in the file: its tags are added when it is loaded,
    // and the cart can then be placed on its door.
    EXPECT_EQ(cart.mTransformation.GetPosition().GetX(), 7.0f); // the mill's own tag point
    EXPECT_EQ(cart.mZBufferMode, 2u);
    EXPECT_NEAR(cart.mOpacity, 0.4f, 1e-6f);
    // "yes" does not count as true.
    EXPECT_FALSE(cart.mReflection);
    // The tag point "ship_mast" does not exist. For a model that is no failure, unlike for a
    // camera, and the single coordinates still apply.
    const ZVUIB3DModel& ship = *scene->GetModels()[2];
    EXPECT_EQ(ship.mTransformation.GetPosition().GetX(), 0.0f);  // nan keeps the value
    EXPECT_EQ(ship.mTransformation.GetPosition().GetY(), 0.0f);  // 1e40 too
    EXPECT_EQ(ship.mTransformation.GetPosition().GetZ(), 5.0f);
    EXPECT_EQ(ship.mScale, 1.0f);
    const ZVUIB3DLighting& lighting = *scene->GetLighting();
    // The point light and the directional light; the ambient light is not in the list but kept as
    // a colour and an intensity.
    ASSERT_EQ(lighting.mLights.size(), 2u);
    // Intensity is a percentage without a limit at 100, so 150 gives 1.5, whereas an opacity of
    // 150 is ignored.
    EXPECT_FLOAT_EQ(lighting.mLights[0].GetIntensity(), 1.5f);
    EXPECT_EQ(lighting.mLights[0].GetRange(), 0.0f);
    EXPECT_EQ(lighting.mLights[0].GetAttenuation1(), 0.0f);
    EXPECT_EQ(lighting.mLights[0].GetAttenuation2(), 0.5f);
    EXPECT_EQ(lighting.mAmbientColor.GetRed(), 0.0f);
    // A colour channel left out counts as full for the ambient light, while for the clear colour
    // below it counts as 0.
    EXPECT_EQ(lighting.mAmbientColor.GetGreen(), 1.0f);
    EXPECT_FLOAT_EQ(lighting.mAmbientIntensity, 0.2f);
    EXPECT_TRUE(scene->GetFogEnabled());
    EXPECT_EQ(scene->GetFogStart(), 2.0f);
    EXPECT_EQ(scene->GetFogEnd(), 150.0f);
    EXPECT_TRUE(scene->GetClearScreen());
    EXPECT_EQ(scene->GetClearColor().GetRed(), 0.0f);
    EXPECT_EQ(scene->GetClearColor().GetGreen(), 1.0f);

    // One frame: the shadow colour of the smallest sum (0.502 < 0.6) and the
    // strongest intensity; the reflection pass ends with the scene's own fog
    // state.
    FrameAt(*scene, 5000);
    // Two models cast shadows, but the frame passes on a single colour and intensity.
    ASSERT_EQ(drawer.shadowColors.size(), 1u);
    EXPECT_NEAR(drawer.shadowColors[0].GetRed(), 128 * 0.003921569f, 1e-6f);
    EXPECT_EQ(drawer.shadowColors[0].GetGreen(), 0.0f);
    EXPECT_FLOAT_EQ(drawer.shadowIntensities[0], 0.8f);
}

// Compares the order of drawing calls in a frame under different settings. A model's lights come
// before the model and its own shadow after it; then follow the gathered shadows, the reflections
// and last the effects.
TEST_F(SceneTest, FramesDrawWhatTheStateAllows)
{
    struct Case {
        const char* name;
        bool parser;
        const char* file; // null: no file
        int32_t shadowQuality;
        bool reflections;
        std::vector<std::string> calls;
    };
    const char* scene = R"(<Background3DScene TagPointFileName="menu_points">
        <AddModel UDFFileName="mill" Reflection="true"><Shadow/></AddModel>
        <AddModel UDFFileName="cart"><PointLight/><PointLight/><PointLight/><PointLight/><PointLight/>
          <PointLight/><PointLight/><PointLight/><PointLight/></AddModel></Background3DScene>)";
    // Without a parser the frame is only black, while without a file it still runs from begin to
    // end with no models. The cart's nine point lights appear as light8, the limit. A shadow
    // quality of 1 drops the shadow calls.
    const std::vector<Case> cases = {
        {"no parser", false, scene, 2, true, {"black"}},
        {"no file", true, nullptr, 2, true, {"begin", "end reflections", "light0", "light0", "effects", "end"}},
        {"whole", true, scene, 2, true,
         {"begin", "light0", "model mill", "shadow mill", "light8", "model cart", "shadows", "reflect mill",
          "end reflections", "light0", "light0", "effects", "end"}},
        {"low shadows, no reflections", true, scene, 1, false,
         {"begin", "light0", "model mill", "light8", "model cart", "light0", "effects", "end"}},
    };
    for (const Case& c : cases) {
        ZVUIB3DScene::SetParserAvailableForTesting(c.parser);
        // The file of the case before must be gone, or the case without a file would load it.
        services.files.erase("User Interface\\frame.xml");
        if (c.file != nullptr) {
            services.files["User Interface\\frame.xml"] = c.file;
        }
        services.shadowQuality = c.shadowQuality;
        services.reflections = c.reflections;
        auto s = MakeScene("frame");
        s->LoadBackground();
        // Emptied after loading, so the list holds the calls of the one frame drawn next.
        drawer.calls.clear();
        FrameAt(*s, 1000);
        EXPECT_EQ(drawer.calls, c.calls) << c.name;
        s->UnloadBackground();
    }
}

// The variant's name is the scene's file name with "_ns" after the ending. It holds one model and
// the normal file two, so the count tells which was read: the variant for qualities 0 and 1, the
// normal file from 2 on.
TEST_F(SceneTest, LowShadowQualityPrefersTheShadowlessVariant)
{
    services.files["User Interface\\loop.xml_ns"] = kReadingScene;
    struct Case {
        int32_t quality;
        size_t models;
    };
    for (const Case& c : {Case{0, 1u}, Case{1, 1u}, Case{2, 2u}, Case{3, 2u}}) {
        services.shadowQuality = c.quality;
        auto s = MakeScene("loop");
        s->LoadBackground();
        EXPECT_EQ(s->GetModels().size(), c.models) << c.quality;
        s->UnloadBackground();
    }
    services.files.erase("User Interface\\loop.xml_ns");
    // The quality would still choose the variant, but its file has just been removed.
    services.shadowQuality = 0;
    auto s = MakeScene("loop");
    s->LoadBackground(); // no variant: the scene's own file
    EXPECT_EQ(s->GetModels().size(), 2u);
}

TEST_F(SceneTest, ChangeSceneReloadsOnlyALoadedSceneWithANewName)
{
    auto s = MakeScene("loop");
    s->ChangeScene(UWideString("reading")); // unloaded: only the name
    EXPECT_FALSE(s->GetIsLoaded());
    EXPECT_EQ(s->GetFileName(), "User Interface\\reading.xml");
    s->LoadBackground();
    EXPECT_EQ(s->GetModels().size(), 1u);
    FrameAt(*s, 3000);
    // Kept to compare addresses: if the same name caused a reload, there would be a new model
    // object.
    const ZVUIB3DModel* before = s->GetModels()[0].get();
    s->ChangeScene(UWideString("reading")); // the same file: nothing
    EXPECT_EQ(s->GetModels()[0].get(), before);
    s->ChangeScene(UWideString("loop"));
    EXPECT_EQ(s->GetModels().size(), 2u);
    EXPECT_EQ(s->GetSceneTime(), -1); // a new run
}

// Watches the services' calls to see whether the calling thread holds the form's draw lock
// whenever a file is read or a model released, so that no frame can be drawn from a half-built
// scene.
TEST_F(SceneTest, LoadingChangingAndUnloadingHoldTheFormsDrawLock)
{
    UIManager manager(nullptr, nullptr, 1, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 12, false);
    std::vector<std::string> calls;
    // The services call this at each read and release; it notes the call together with the state
    // of the lock at that moment.
    services.watch = [&](const char* call) {
        calls.push_back(std::string(call) + (manager.GetDoesMyThreadHoldTheDrawLock() ? " held" : " free"));
    };
    // The form is what leads the scene to the manager's lock; the other tests pass null and so
    // have no lock.
    ZVUIB3DScene scene(7, UWideString("loop"), UILayoutUtility(), &form, 1, true);
    scene.LoadBackground();
    EXPECT_FALSE(manager.GetDoesMyThreadHoldTheDrawLock());
    scene.ChangeScene(UWideString("reading"));
    scene.UnloadBackground();
    // The callback refers to locals of this test, so it is taken out before they go.
    services.watch = nullptr;
    EXPECT_FALSE(manager.GetDoesMyThreadHoldTheDrawLock());
    // Loading reads once. The change releases the loop scene's two models before it reads the new
    // file, and the final unload releases that file's one model.
    EXPECT_EQ(calls, (std::vector<std::string>{"read held", "release held", "release held", "read held", "release held"}));
}

TEST_F(SceneTest, DamagedFilesLoadWhatTheyCanAndNeverReadOutside)
{
    // Every cut of the sample, and numbers of every odd form.
    const std::string sample = kLoopScene;
    // Cuts the sample at every third byte, beginning with an empty file. Each piece must load,
    // draw a frame and unload without leaving a descriptor or effect class behind.
    for (size_t cut = 0; cut <= sample.size(); cut += 3) {
        auto s = MakeScene("cut");
        services.files["User Interface\\cut.xml"] = sample.substr(0, cut);
        s->LoadBackground();
        FrameAt(*s, 1000 + static_cast<uint32_t>(cut));
        s->UnloadBackground();
        EXPECT_EQ(services.liveDescriptors, 0);
        EXPECT_TRUE(services.liveClasses.empty());
    }
    for (const char* number : {"nan", "inf", "1e40", "0x1p3", "99999999999", " 5", "5abc", "-1", ""}) {
        // The same odd text goes into each numeric attribute at once, so it meets the duration,
        // the angle, the position, the scale and the animation numbers together.
        std::string text = std::string("<Background3DScene TagPointFileName=\"menu_points\" Duration=\"") + number +
                           "\" FieldOfView=\"" + number + "\"><AddModel UDFFileName=\"cart\" XPos=\"" + number +
                           "\" Scale=\"" + number + "\"><PlayAnimation Animation=\"" + number + "\" StartFrame=\"" +
                           number + "\"/></AddModel><PointLight Range=\"" + number + "\"/></Background3DScene>";
        auto s = MakeScene("num");
        services.files["User Interface\\num.xml"] = text;
        s->LoadBackground();
        // A bad number never stops the reading; the attribute keeps a usable value, and the model
        // is there in each case.
        ASSERT_EQ(s->GetModels().size(), 1u) << number;
        const ZVUIB3DModel& m = *s->GetModels()[0];
        EXPECT_TRUE(std::isfinite(m.mTransformation.GetPosition().GetX())) << number;
        // Holds for "-1" as well: a scale that is not positive is ignored.
        EXPECT_GT(m.mScale, 0.0f) << number;
        EXPECT_TRUE(std::isfinite(s->GetLighting()->mLights[0].GetRange())) << number;
        // Draws a few frames, 300 ms apart, so that the odd duration and start frame are put to
        // use and not only stored.
        for (uint32_t t = 0; t < 5; ++t) {
            FrameAt(*s, 1000 + t * 300);
        }
        EXPECT_LT(m.mAnimation->GetCurrentFrame(), 400u) << number;
    }
}

// A waypoint without a direction looks at the point the one before it looked at. Here the second
// gives only coordinates, so it keeps looking at MillSpot.
TEST_F(SceneTest, CameraWaypointsShareTheLastLookedAtPoint)
{
    auto s = MakeScene("fly");
    services.files["User Interface\\fly.xml"] = R"(<Background3DScene TagPointFileName="menu_points">
        <CameraOpenTransition Duration="2000">
          <CameraWaypoint Position="Eye" Direction="MillSpot" Speed="2" FieldOfView="0.5"/>
          <CameraWaypoint XPos="0" YPos="-4" ZPos="3"/>
          <CameraWaypoint Position="Above" YPos="nan"/>
        </CameraOpenTransition>
        <AddModel UDFFileName="ship"/></Background3DScene>)";
    s->LoadBackground();
    // The ship stands after the transition in the file, so its presence shows that reading went on
    // past the waypoints.
    ASSERT_EQ(s->GetModels().size(), 1u);
    const auto& keys = s->GetLastTransitionKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].mSpeed, 2.0f);
    // A waypoint's field of view is taken as it stands, unlike the scene's own, which is given in
    // degrees. Without one it is pi/6, as the second key shows.
    EXPECT_EQ(keys[0].mFieldOfView, 0.5f);
    EXPECT_EQ(keys[1].mLookAt.GetY(), 5.0f); // the first waypoint's point
    EXPECT_NEAR(keys[1].mFieldOfView, 3.1415927f / 6.0f, 1e-6f);
    EXPECT_EQ(keys[1].mPoint.GetY(), -4.0f);
    EXPECT_EQ(keys[2].mPoint.GetY(), 5.0f); // nan keeps the tag point's
}

TEST(CameraTransition, KeysAreTimedByDistanceAndTheFormFadesInAtTheEnd)
{
    ZVUIBCameraTransition t(nullptr, 1000, nullptr);
    for (float x : {0.0f, 3.0f, 3.0f, 10.0f}) {
        ZVUIBCameraKey k;
        // The points are (0, 0), (3, 4), (3, 4) and (10, 0). The second and third coincide, so one
        // leg of the path has no length.
        k.mPoint = GE3DPoint(x, x == 3.0f ? 4.0f : 0.0f, 0.0f);
        t.AddKey(k);
    }
    // 5 + 0 + sqrt(49 + 16)
    const float length = 5.0f + std::sqrt(65.0f);
    EXPECT_FLOAT_EQ(t.GetPathLength(), length);
    t.StartTransition(0);
    EXPECT_EQ(t.GetKeys()[0].mTime, 0.0f);
    // A key's time is its share of the path length: 5 of about 13.06 gives 0.383. The third key
    // adds no distance and gets the same time.
    EXPECT_FLOAT_EQ(t.GetKeys()[1].mTime, 5.0f / length);
    EXPECT_FLOAT_EQ(t.GetKeys()[2].mTime, 5.0f / length);
    EXPECT_FLOAT_EQ(t.GetKeys()[3].mTime, 1.0f);
    // The rate is one over the duration, 1/1000 for each millisecond.
    EXPECT_FLOAT_EQ(t.GetKeys()[3].mRate, 0.001f);
    struct Case {
        float p, fade;
    };
    // The form stays invisible for the first nine tenths of the flight and then fades in evenly:
    // 0.95 is halfway, and from 1 on it remains fully visible.
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.9f, 0.0f}, Case{0.95f, 0.5f}, Case{1.0f, 1.0f}, Case{2.0f, 1.0f}}) {
        EXPECT_NEAR(ZVUIBCameraTransition::FadeAt(c.p), c.fade, 1e-5f) << c.p;
    }
    // A path of one point, or of no length, stays at time 0.
    ZVUIBCameraTransition still(nullptr, 0, nullptr);
    ZVUIBCameraKey k;
    still.AddKey(k);
    still.AddKey(k);
    still.StartTransition(0);
    EXPECT_EQ(still.GetKeys()[1].mTime, 0.0f);
    EXPECT_EQ(still.GetKeys()[1].mRate, 0.0f);
}

TEST(CameraTransition, StartingHandsTheTimedKeysToTheCameraControlAsItsPath)
{
    struct Camera : ZVCameraControl {
        // Keeps the terrain out of it, so the heights given below stay as they are.
        Camera() { mKeepAboveTerrain = 0; }
    } camera;
    ZVUIBCameraTransition t(nullptr, 2000, nullptr);
    // The transition works on this camera through a pointer. The camera is declared first and
    // therefore outlives it.
    t.SetCameraControl(&camera);
    for (float x : {0.0f, 6.0f, 10.0f}) {
        ZVUIBCameraKey k;
        k.mPoint = GE3DPoint(x, 1.0f, 2.0f);
        k.mLookAt = GE3DPoint(x, 9.0f, 0.0f);
        t.AddKey(k);
    }
    t.StartTransition(0);
    ASSERT_EQ(camera.mPathWaypoints.size(), 3u);
    auto second = std::next(camera.mPathWaypoints.begin());
    EXPECT_EQ(second->mFocus.GetX(), 6.0f); // a waypoint stands at its key's point
    EXPECT_EQ(second->mFocus.GetZ(), 2.0f);
    EXPECT_EQ(second->mLookAt.GetY(), 9.0f);
    // The path is 10 long and the second key lies at 6, so its time is 0.6; with a duration of
    // 2000 the speed is 1/2000 = 0.0005.
    EXPECT_FLOAT_EQ(second->mTime, 0.6f);
    EXPECT_FLOAT_EQ(second->mSpeed, 0.0005f);
    EXPECT_EQ(camera.mPlayingPath, 1); // the path plays from its first waypoint
    EXPECT_EQ(camera.mWaypointIndex, 0);
    // A second flight while the first plays is refused by the camera.
    t.StartTransition(0);
    // The path still has three waypoints, so the second start has not appended its keys to the
    // first.
    EXPECT_EQ(camera.mPathWaypoints.size(), 3u);
}
