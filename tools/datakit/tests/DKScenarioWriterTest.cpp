// A scenario the data kit's scenario writer saves, loaded by the game as a
// scenario is started: its cameras stand where the source puts them, as the
// editor makes them at its view, and its camera path and the View effect
// that plays it come back with them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/SavedChunks.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/world/ZVCameraControl.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/shell/tests/screen/MadeScenario.h"

namespace {

const char* const kSource = R"(
file = "Cameras Over The Ford"
name = "Cameras Over The Ford"
seed = 77

[[player]]
human = true
name = "West Bank"
town_centre = [40.0, 44.0]

[[player]]
human = false
name = "East Bank"
town_centre = [60.0, 60.0]

[[unit]]
class = 359
position = [44.0, 47.0, 12.0]
yaw = 45.0
pitch = 30.0

[[unit]]
name = "High eye"
class = 359
position = [51.0, 52.0, 10.0]
yaw = -60.0

[[camera_path]]
mName = "Over the ford"
mDuration = 300
units = ["<Camera0>", "High eye"]

[[condition]]
mName = "At once"
mKind = 0

[[effect]]
mName = "Fly over the ford"
mFamily = 2
mPlayerKind = 1
mPlayer = 3
mFlag = 1
mValueA = "Over the ford"

[[trigger]]
mName = "Show the ford"
conditions = ["At once"]
effects = ["Fly over the ford"]
)";

class ScenarioWriter : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void TearDown() override
    {
        if (mStarted) Stop();
        std::error_code ignored;
        if (!HasFailure()) std::filesystem::remove_all(mFolder, ignored);
    }
    // The scenario's game as a player starts it from the program folder.
    void StartScenario(const std::string& program, const char* file)
    {
        for (const std::string& problem : Start(program)) ADD_FAILURE() << problem;
        mStarted = true;
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        gGameState.Clear();
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 1;
        options.SetMapType(UWideString(file));
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        AdoptTheGame();
    }
    std::string mFolder = (std::filesystem::temp_directory_path() / ("dk-writer-" + std::to_string(getpid()))).string();
    bool mStarted = false;
};

TEST_F(ScenarioWriter, AWrittenScenarioLoadsWithItsCamerasItsPathAndTheEffectThatPlaysIt)
{
    ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
    std::string why;
    const std::string program =
        screenhands::ProgramFolderWithMadeScenario(GameFolder(), mFolder, why, true, kSource, "Cameras Over The Ford");
    ASSERT_NE(program, "") << why;
    ASSERT_NO_FATAL_FAILURE(StartScenario(program, "Cameras Over The Ford.scn"));
    const ZVScenarioManager* manager = gWorld.GetScenarioManager();
    ASSERT_NE(manager, nullptr);

    // Each player keeps the colour its place was given, as a game started
    // on the set-up screen does: not the white of a player with none.
    const RTSPlayer* west = gWorld.GetPlayer(1);
    const RTSPlayer* east = gWorld.GetPlayer(2);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    const GEColor white(1.0f, 1.0f, 1.0f);
    EXPECT_NE(west->GetColor(), white);
    EXPECT_NE(east->GetColor(), white);
    EXPECT_NE(west->GetColor(), east->GetColor());

    // The cameras: nature's units of the camera class, at their points and
    // heights, looking their ways, called as the source calls them.
    ASSERT_EQ(manager->mGlobalCameras.size(), 2u);
    EXPECT_EQ(manager->mNextGlobalCameraNumber, 2u);
    const struct {
        const char* name;
        float x, y, height, yaw, pitch;  // degrees
    } expected[] = {{"<Camera0>", 44.0f, 47.0f, 12.0f, 45.0f, 30.0f}, {"High eye", 51.0f, 52.0f, 10.0f, -60.0f, 0.0f}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        auto* unit = dynamic_cast<ZVUnit*>(gWorld.GetUnit(manager->mGlobalCameras[i]));
        ASSERT_NE(unit, nullptr);
        ASSERT_NE(unit->GetClass(), nullptr);
        EXPECT_EQ(unit->GetClass()->mId, 359);
        EXPECT_EQ(unit->GetOwner(), gWorld.GetPlayer(0));
        ZVComplexUnit* full = unit->GetComplexUnit();
        ASSERT_NE(full, nullptr);
        ASSERT_NE(full->mCustomName, nullptr);
        EXPECT_EQ(*full->mCustomName, UWideString(expected[i].name));
        const GE3DPoint& at = unit->GetPosition3D();
        EXPECT_FLOAT_EQ(at.GetX(), expected[i].x);
        EXPECT_FLOAT_EQ(at.GetY(), expected[i].y);
        EXPECT_FLOAT_EQ(at.GetZ(), expected[i].height);
        constexpr float kDegree = 3.14159265f / 180.0f;
        EXPECT_NEAR(std::remainder(full->mOrientation.GetYaw() - expected[i].yaw * kDegree, 6.2831853f), 0.0f, 1e-3f);
        EXPECT_NEAR(full->mOrientation.GetPitch(), expected[i].pitch * kDegree, 1e-3f);
    }

    // The path flies through both, its lengths computed from their points.
    ASSERT_EQ(manager->mCameraPaths.size(), 1u);
    const ZVSMCameraPath& path = *manager->mCameraPaths[0];
    EXPECT_EQ(path.mName, UWideString("Over the ford"));
    EXPECT_EQ(path.mDuration, 300u);
    EXPECT_EQ(path.mUnits, manager->mGlobalCameras);
    ASSERT_EQ(path.mLengths.size(), 2u);
    EXPECT_FLOAT_EQ(path.mLengths[0], 0.0f);
    EXPECT_GT(path.mLengths[1], 8.0f) << "at least the straight distance between the cameras";
    EXPECT_FLOAT_EQ(path.mTotalLength, path.mLengths[1]);

    // The named View effect plays the path, and the trigger runs it.
    const ZVSMEffect* fly = nullptr;
    uint32_t flyIndex = 0;
    for (uint32_t i = 0; i < manager->mEffects.size(); ++i)
        if (manager->mEffects[i]->mName == UWideString("Fly over the ford")) {
            fly = manager->mEffects[i].get();
            flyIndex = i;
        }
    ASSERT_NE(fly, nullptr);
    EXPECT_TRUE(fly->IsCameraEffect());
    EXPECT_EQ(fly->mValueA, 0u);
    EXPECT_EQ(manager->GetCameraPath(fly->mValueA), &path);
    const ZVSMTrigger* show = nullptr;
    for (const auto& t : manager->mTriggers)
        if (t->mName == UWideString("Show the ford")) show = t.get();
    ASSERT_NE(show, nullptr);
    std::vector<uint32_t> effects;
    for (uint32_t i = 0; i < show->GetEffectCount(); ++i) effects.push_back(show->GetEffectWrapper(i)->mEffect);
    EXPECT_EQ(effects, std::vector<uint32_t>{flyIndex});
}

// The view the file keeps is the one the editor saves over the local
// player's town centre: the editor's camera stands lower above the ground
// than a game's, so a file holding a game's height would change when the
// editor loads and saves it again.
TEST_F(ScenarioWriter, AWrittenScenarioKeepsTheViewTheEditorSavesOverTheTownCentre)
{
    ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
    std::string why;
    const std::string program =
        screenhands::ProgramFolderWithMadeScenario(GameFolder(), mFolder, why, true, kSource, "Cameras Over The Ford");
    ASSERT_NE(program, "") << why;
    const std::filesystem::path file =
        std::filesystem::path(program) / "data" / "Scenarios" / "Cameras Over The Ford.scn";
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    float saved[3] = {0, 0, 0};
    bool found = false;
    for (const savedchunks::SavedChunk& chunk : savedchunks::ChunksOf(bytes))
        if (chunk.tag == kzvcidCamera && chunk.bytes.size() == sizeof saved) {
            std::memcpy(saved, chunk.bytes.data(), sizeof saved);
            found = true;
        }
    ASSERT_TRUE(found) << "no camera point in the file";
    ASSERT_NO_FATAL_FAILURE(StartScenario(program, "Cameras Over The Ford.scn"));
    // Where the editor's camera looks over the town centre on this map.
    const bool inEditor = gInScenarioEditor;
    gInScenarioEditor = true;
    gWorld.mCameraControl.ResetView();
    gWorld.mCameraControl.LookAt(GEVector(40.0f, 44.0f, 0.0f), true, true);
    const GEVector editor = gWorld.mCameraControl.GetLookAtPoint();
    gInScenarioEditor = inEditor;
    EXPECT_FLOAT_EQ(saved[0], 40.0f);
    EXPECT_FLOAT_EQ(saved[1], 44.0f);
    EXPECT_FLOAT_EQ(saved[2], editor.GetZ());
}

} // namespace
