// The camera tab: making, naming, ordering and deleting camera objects,
// a path's cameras and playing time, and the spiral generator.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EditorUnitsFixture.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "halvenmoor/editor/ZVSETSEffect.h"
#include "corvane/ui/UICheckBox.h"
#include "halvenmoor/editor/ZVSEAutoBattle.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UILBString.h"
#include "halvenmoor/editor/ZVSECameraSpiral.h"
#include "halvenmoor/editor/ZVSETSCamera.h"
#include "halvenmoor/editor/ZVSETSText.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVSETriggerScreen.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/uishell/ZVUIFError.h"
#include "halvenmoor/world/ZVCameraControl.h"

namespace {

class CameraTabTest : public EditorUnitsFixture {
protected:
    void SetUp() override
    {
        EditorUnitsFixture::SetUp();
        scenario = new ZVScenarioManager;
        gWorld.SetScenarioManager(scenario);
        ZVScenarioManager::sCreateCameraUnit = [] { return ZVSECreateCameraUnit(); };
        Listed(359, 5, 0);
        screen = ZVSEGetTriggerScreen(editor);
        ASSERT_NE(screen, nullptr);
        tab = dynamic_cast<ZVSETSCamera*>(screen->GetTab(kzvTSCamera));
        ASSERT_NE(tab, nullptr);
        editor->SwitchPage(kzvTSPageGroup, kzvTSPage);
        Pump();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSCamera, true);
        Fire(screen->GetControl(kzvTSNewButton), 1008);
        ASSERT_TRUE(tab->mHasEntry);
        path = scenario->GetCameraPath(tab->mSelection);
        ASSERT_NE(path, nullptr);
    }
    void TearDown() override
    {
        ZVSEUnit::sPickUnit = nullptr;
        ZVScenarioManager::sCreateCameraUnit = nullptr;
        gWorld.SetScenarioManager(nullptr);
        EditorUnitsFixture::TearDown();
    }
    using EditorRig::Fire;
    using EditorRig::Pick;
    using EditorRig::Pump;
    // A button of the tab pressed, and the actions it queued run.
    void Press(unsigned long id)
    {
        Fire(screen->GetControl(id), 1008);
        ui->ExecuteActions();
    }
    void PickGlobal(unsigned long line)
    {
        tab->GetGlobalCameraList()->ChangeSelectionIndex(line, true, false);
        Pump();
        ui->ExecuteActions();
    }
    long Selection(UILBString* list)
    {
        unsigned long line = 0;
        return list->GetCurrentSelection(line) == 0 ? long(line) : -1;
    }
    std::string NameOf(uint32_t id)
    {
        auto* unit = dynamic_cast<ZVUnit*>(gWorld.GetUnit(id));
        if (unit == nullptr || unit->GetComplexUnit()->mCustomName == nullptr) return "";
        return static_cast<const char*>(*unit->GetComplexUnit()->mCustomName);
    }
    ZVScenarioManager* scenario = nullptr;
    ZVSETriggerScreen* screen = nullptr;
    ZVSETSCamera* tab = nullptr;
    ZVSMCameraPath* path = nullptr;
};

TEST_F(CameraTabTest, CamerasAreMadeAfterTheSelectionNamedOrderedAndDeleted)
{
    // None selected: the first lands at the end of the empty list.
    Press(2612);
    ASSERT_EQ(scenario->mGlobalCameras.size(), 1u);
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 0);
    Press(2612);
    ASSERT_EQ(scenario->mGlobalCameras.size(), 2u);
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 1);
    const uint32_t second = scenario->mGlobalCameras[1];
    // With line 0 selected a new camera lands at line 1 and is selected.
    PickGlobal(0);
    Press(2612);
    ASSERT_EQ(scenario->mGlobalCameras.size(), 3u);
    EXPECT_EQ(scenario->mGlobalCameras[2], second);
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 1);
    EXPECT_EQ(tab->GetGlobalCameraList()->GetNumLines(), 3u);

    // A typed name stays with its camera when another is picked, Enter or not.
    PickGlobal(0);
    const uint32_t first = scenario->mGlobalCameras[0];
    tab->GetCameraNameEditBox()->SetText(UWideString("Gate"));
    PickGlobal(2);
    EXPECT_EQ(NameOf(first), "Gate");
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(tab->GetCameraNameEditBox()))), NameOf(second));

    // Down on the last does nothing; up moves it and follows it.
    Press(2621);
    EXPECT_EQ(scenario->mGlobalCameras[2], second);
    Press(2620);
    EXPECT_EQ(scenario->mGlobalCameras[1], second);
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 1);

    // Deleting the last line selects the one before it; the unit goes.
    PickGlobal(2);
    const uint32_t last = scenario->mGlobalCameras[2];
    // Selected on the map too: the selection lets go of it.
    editor->AddSelectedUnit(gWorld.GetUnit(last));
    Press(2613);
    EXPECT_TRUE(editor->GetSelectedUnits().empty());
    ASSERT_EQ(scenario->mGlobalCameras.size(), 2u);
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 1);
    gWorld.ProcessNewUnits();
    for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
        if (auto* p = gWorld.GetPlayer(i)) p->RemoveQueuedUnits();
    EXPECT_EQ(gWorld.GetUnit(last), nullptr);
}

// Picking a camera in the list makes it the editor's only selected unit.
// A camera whose unit went out of the world behind the scenario's back is
// listed as "Bad Camera": picking it selects nothing and shows no name,
// nothing typed, made, adjusted or added is written through it, and it can
// still be deleted.
TEST_F(CameraTabTest, AGoneCamerasLineIsABadCameraThatNoStepReadsThroughAndThatCanBeDeleted)
{
    for (int i = 0; i < 3; ++i) Press(2612);
    const std::vector<uint32_t> ids = scenario->mGlobalCameras;
    for (unsigned long pick : {0ul, 2ul, 0ul}) {
        PickGlobal(pick);
        ASSERT_EQ(editor->GetSelectedUnits().size(), 1u) << pick;
        EXPECT_EQ(editor->GetSelectedUnits()[0]->GetID(), ids[pick]);
    }

    // Camera 1's unit leaves the world; the scenario still lists it.
    RTSUnit* gone = gWorld.GetUnit(ids[1]);
    ASSERT_NE(gone, nullptr);
    RTSPlayer* owner = gone->GetOwner();
    owner->QueueUnitRemoval(*gone, false);
    owner->RemoveQueuedUnits();
    ASSERT_EQ(gWorld.GetUnit(ids[1]), nullptr);
    tab->AfterCameraChange(-2);
    UILBString* list = tab->GetGlobalCameraList();
    ASSERT_EQ(list->GetNumLines(), 3u);
    UWideString line;
    list->GetData(line, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(line)), "Bad Camera");

    // Picked, it selects nothing; a name typed for it goes nowhere.
    PickGlobal(1);
    EXPECT_EQ(Selection(list), 1);
    EXPECT_TRUE(editor->GetSelectedUnits().empty());
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(tab->GetCameraNameEditBox()))), "");
    tab->GetCameraNameEditBox()->SetText(UWideString("Ford"));
    PickGlobal(2);
    EXPECT_NE(NameOf(ids[2]), "Ford");
    PickGlobal(1);
    tab->GetCameraNameEditBox()->SetText(UWideString("Ford"));
    Fire(tab->GetCameraNameEditBox(), 1009);
    ui->ExecuteActions();
    list->GetData(line, 1);
    EXPECT_EQ(std::string(static_cast<const char*>(line)), "Bad Camera");
    // Adjusting and adding it do nothing; a new camera comes after it.
    PickGlobal(1);
    Press(2616);
    Press(2614);
    EXPECT_TRUE(path->mUnits.empty());
    PickGlobal(1);
    Press(2612);
    ASSERT_EQ(scenario->mGlobalCameras.size(), 4u);
    EXPECT_EQ(scenario->mGlobalCameras[1], ids[1]);
    EXPECT_EQ(Selection(list), 2);
    // Deleted, its line goes and the cameras after it move up.
    PickGlobal(1);
    Press(2613);
    EXPECT_EQ(std::find(scenario->mGlobalCameras.begin(), scenario->mGlobalCameras.end(), ids[1]),
              scenario->mGlobalCameras.end());
    EXPECT_EQ(list->GetNumLines(), 3u);
    for (unsigned long i = 0; i < list->GetNumLines(); ++i) {
        list->GetData(line, i);
        EXPECT_NE(std::string(static_cast<const char*>(line)), "Bad Camera") << i;
    }
}

// Sort orders the cameras by their names, a name just typed counting; a
// camera that is gone has none and comes first; the selection goes to the
// first line and its camera.
TEST_F(CameraTabTest, SortOrdersTheCamerasByNameAndSelectsTheFirst)
{
    for (int i = 0; i < 4; ++i) Press(2612);
    const std::vector<uint32_t> ids = scenario->mGlobalCameras;
    const char* names[] = {"Gate", "Bridge", "", "Ford"};
    for (unsigned long i : {0ul, 1ul, 3ul, 0ul}) {
        PickGlobal(i);
        tab->GetCameraNameEditBox()->SetText(UWideString(names[i]));
    }
    // Camera 0's new name is only typed when Sort is pressed.
    tab->GetCameraNameEditBox()->SetText(UWideString("Avenue"));
    // Camera 2 leaves the world behind the scenario's back.
    RTSUnit* gone = gWorld.GetUnit(ids[2]);
    ASSERT_NE(gone, nullptr);
    gone->GetOwner()->QueueUnitRemoval(*gone, false);
    gone->GetOwner()->RemoveQueuedUnits();
    Press(2622);
    EXPECT_EQ(NameOf(ids[0]), "Avenue");
    EXPECT_EQ(scenario->mGlobalCameras, (std::vector<uint32_t>{ids[2], ids[0], ids[1], ids[3]}));
    UILBString* list = tab->GetGlobalCameraList();
    const char* shown[] = {"Bad Camera", "Avenue", "Bridge", "Ford"};
    ASSERT_EQ(list->GetNumLines(), 4u);
    for (unsigned long i = 0; i < 4; ++i) {
        UWideString line;
        list->GetData(line, i);
        EXPECT_EQ(std::string(static_cast<const char*>(line)), shown[i]) << i;
    }
    EXPECT_EQ(Selection(list), 0);
    EXPECT_TRUE(editor->GetSelectedUnits().empty()) << "the first line's camera is gone";
    // Without a selection the order changes and nothing is selected.
    PickGlobal(1);
    tab->GetCameraNameEditBox()->SetText(UWideString("Harbour"));
    PickGlobal(2);
    list->ClearSelection();
    Press(2622);
    EXPECT_EQ(scenario->mGlobalCameras, (std::vector<uint32_t>{ids[2], ids[1], ids[3], ids[0]}));
    EXPECT_EQ(Selection(list), -1);
}

TEST_F(CameraTabTest, ThePathTakesCamerasAfterItsSelectionAndDropsThoseThatGo)
{
    for (int i = 0; i < 3; ++i) Press(2612);
    const std::vector<uint32_t> ids = scenario->mGlobalCameras;
    // No path line selected: the camera goes to the front.
    PickGlobal(2);
    Press(2614);
    EXPECT_EQ(Selection(tab->GetPathCameraList()), 0) << "the added camera is selected";
    tab->GetPathCameraList()->ClearSelection();
    PickGlobal(0);
    Press(2614);
    EXPECT_EQ(path->mUnits, (std::vector<uint32_t>{ids[0], ids[2]}));
    // With line 0 selected it goes after it.
    tab->GetPathCameraList()->ChangeSelectionIndex(0, false, false);
    PickGlobal(1);
    Press(2614);
    EXPECT_EQ(path->mUnits, (std::vector<uint32_t>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(Selection(tab->GetPathCameraList()), 1);
    // Removing the last line selects the new last.
    tab->GetPathCameraList()->ChangeSelectionIndex(2, false, false);
    Press(2615);
    EXPECT_EQ(path->mUnits, (std::vector<uint32_t>{ids[0], ids[1]}));
    EXPECT_EQ(Selection(tab->GetPathCameraList()), 1);
    // A deleted camera leaves the path and its list.
    PickGlobal(0);
    Press(2613);
    EXPECT_EQ(path->mUnits, (std::vector<uint32_t>{ids[1]}));
    EXPECT_EQ(tab->GetPathCameraList()->GetNumLines(), 1u);
    tab->GetPathCameraList()->ChangeSelectionIndex(0, false, false);
    Press(2615);
    EXPECT_TRUE(path->mUnits.empty());
    EXPECT_EQ(Selection(tab->GetPathCameraList()), -1);
}

// Deleting a path with cameras asks first; "the path alone" keeps its
// cameras, "with its cameras" takes them out of the world too, and a path
// without cameras goes at once.
TEST_F(CameraTabTest, DeletingAPathWithCamerasAsksWhetherItsCamerasGoToo)
{
    for (int i = 0; i < 3; ++i) Press(2612);
    const std::vector<uint32_t> ids = scenario->mGlobalCameras;
    PickGlobal(0);
    Press(2614);
    PickGlobal(1);
    Press(2614);
    ASSERT_EQ(path->mUnits.size(), 2u);
    Fire(screen->GetControl(kzvTSNewButton), 1008);
    ASSERT_EQ(scenario->mCameraPaths.size(), 2u);
    ASSERT_EQ(tab->mSelection, 1u);
    PickGlobal(2);
    Press(2614);
    ASSERT_EQ(scenario->GetCameraPath(1)->mUnits, std::vector<uint32_t>{ids[2]});

    const auto ask = [this]() -> ZVUIFError* {
        Press(kzvTSDeleteButton);
        Cycles(2);
        return dynamic_cast<ZVUIFError*>(manager->GetCurrentForm());
    };
    // The path alone: its camera stays in the world and in the list.
    ZVUIFError* box = ask();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetKind(), ZVUIFError::kYesNoCancel);
    EXPECT_EQ(scenario->mCameraPaths.size(), 2u) << "nothing goes before the answer";
    box->GetNoButton()->ButtonUp();
    Cycles(3);
    ASSERT_EQ(scenario->mCameraPaths.size(), 1u);
    EXPECT_EQ(scenario->mGlobalCameras, ids);
    EXPECT_NE(gWorld.GetUnit(ids[2]), nullptr);

    // With its cameras: the remaining path's two go, the third stays.
    ASSERT_TRUE(tab->mHasEntry);
    ASSERT_EQ(tab->mSelection, 0u);
    box = ask();
    ASSERT_NE(box, nullptr);
    box->GetOkButton()->ButtonUp();
    Cycles(3);
    EXPECT_TRUE(scenario->mCameraPaths.empty());
    EXPECT_EQ(scenario->mGlobalCameras, std::vector<uint32_t>{ids[2]});
    EXPECT_EQ(tab->GetGlobalCameraList()->GetNumLines(), 1u);
    EXPECT_EQ(scenario->mShowCameraPaths, 1u) << "the display flag comes back";

    // A path without cameras goes without a question.
    Fire(screen->GetControl(kzvTSNewButton), 1008);
    ASSERT_EQ(scenario->mCameraPaths.size(), 1u);
    Press(kzvTSDeleteButton);
    Cycles(2);
    EXPECT_EQ(dynamic_cast<ZVUIFError*>(manager->GetCurrentForm()), nullptr);
    EXPECT_TRUE(scenario->mCameraPaths.empty());
}

// The show-paths box shows the scenario's flag and writes it through the
// action queue.
TEST_F(CameraTabTest, TheShowPathsBoxShowsAndWritesTheScenariosFlag)
{
    UICheckBox* box = tab->GetShowPathsCheckBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetId(), 2609u);
    EXPECT_TRUE(box->GetIsChecked());
    box->SetChecked(false);
    Pump();
    EXPECT_EQ(scenario->mShowCameraPaths, 1u);
    ui->ExecuteActions();
    EXPECT_EQ(scenario->mShowCameraPaths, 0u);
    box->SetChecked(true);
    Pump();
    ui->ExecuteActions();
    EXPECT_EQ(scenario->mShowCameraPaths, 1u);
    scenario->mShowCameraPaths = 0;
    tab->ShowEntry();
    EXPECT_FALSE(box->GetIsChecked());
}

TEST_F(CameraTabTest, APlayingTimeIsKeptInHundredthsCutNotRounded)
{
    struct Case {
        const char* text;
        bool taken;
        uint32_t hundredths;
    };
    for (const Case& c : {Case{"2.999", true, 299}, Case{"0", true, 0}, Case{"12", true, 1200}, Case{"", false, 0},
                          Case{"abc", false, 0}, Case{"-1", false, 0}, Case{"1e30", false, 0}}) {
        uint32_t h = 0;
        EXPECT_EQ(ZVSETSCamera::ParseDuration(UWideString(c.text), h), c.taken) << c.text;
        if (c.taken) {
            EXPECT_EQ(h, c.hundredths) << c.text;
        }
    }
    tab->GetDurationEditBox()->SetText(UWideString("2.999"));
    screen->ApplyChanges();
    EXPECT_EQ(path->mDuration, 299u);
    tab->ShowEntry();
    EXPECT_EQ(std::string(static_cast<const char*>(ZVSETSEditLine(tab->GetDurationEditBox()))), "2.99");
    // What no time can be leaves the time as it was.
    tab->GetDurationEditBox()->SetText(UWideString("soon"));
    screen->ApplyChanges();
    EXPECT_EQ(path->mDuration, 299u);
}

TEST_F(CameraTabTest, TheGeneratorPutsASpiralAroundTheSelectedUnitOnThePath)
{
    Press(2612);
    PickGlobal(0);
    Press(2614);
    ASSERT_EQ(path->mUnits.size(), 1u);
    RTSUnit* centre = gWorld.GetUnit(path->mUnits[0]);
    ASSERT_NE(centre, nullptr);
    // Without a selected unit nothing is made.
    editor->ZVClearSelectedUnits();
    Press(2627);
    EXPECT_EQ(path->mUnits.size(), 1u);
    editor->AddSelectedUnit(centre);
    tab->GetStepsEditBox()->SetText(UWideString("4"));
    tab->GetTurnsEditBox()->SetText(UWideString("0"));
    Press(2627);
    EXPECT_EQ(path->mUnits.size(), 1u) << "no turns make no spiral";
    tab->GetTurnsEditBox()->SetText(UWideString("1"));
    Press(2627);
    EXPECT_EQ(path->mUnits.size(), 5u);
    EXPECT_EQ(tab->GetPathCameraList()->GetNumLines(), 5u);
    EXPECT_EQ(tab->GetGlobalCameraList()->GetNumLines(), scenario->mGlobalCameras.size());
    const ZVSESpiralInput in = tab->GetSpiralInput();
    EXPECT_EQ(in.mSteps, 4);
    EXPECT_FLOAT_EQ(in.mStartRadius, 2.0f);
    EXPECT_FALSE(in.mReverse);
}

TEST_F(CameraTabTest, AdjustMovesTheSelectedCameraToTheViewAndThePathsLengthFollows)
{
    Press(2612);
    Press(2612);
    PickGlobal(0);
    Press(2614);
    tab->GetPathCameraList()->ChangeSelectionIndex(0, false, false);
    PickGlobal(1);
    Press(2614);
    ASSERT_EQ(path->mUnits.size(), 2u);
    const float before = path->ComputeLengths(*scenario);
    GETransformation view = gWorld.mCameraControl.mTransformation;
    const GE3DPoint was = view.GetPosition();
    view.SetPosition(GE3DPoint(was.GetX() + 6.0f, was.GetY() + 8.0f, was.GetZ()));
    gWorld.mCameraControl.mTransformation = view;
    Press(2616);
    auto* unit = dynamic_cast<ZVUnit*>(gWorld.GetUnit(path->mUnits[1]));
    ASSERT_NE(unit, nullptr);
    EXPECT_NEAR(unit->GetPosition3D().GetX(), was.GetX() + 6.0f, 1e-3);
    EXPECT_NEAR(unit->GetPosition3D().GetY(), was.GetY() + 8.0f, 1e-3);
    EXPECT_NEAR(path->mTotalLength, before + 10.0f, 0.5f) << "the length follows the moved camera";
    // Without a selected camera nothing moves.
    tab->GetGlobalCameraList()->ClearSelection();
    view.SetPosition(GE3DPoint(0.0f, 0.0f, was.GetZ()));
    gWorld.mCameraControl.mTransformation = view;
    Press(2616);
    EXPECT_NEAR(unit->GetPosition3D().GetX(), was.GetX() + 6.0f, 1e-3);
}

TEST_F(CameraTabTest, PlayFliesThePathThroughItsCamerasAndASecondPressStopsIt)
{
    ZVCameraControl& camera = gWorld.mCameraControl;
    const GETransformation start = camera.mTransformation;
    // Three cameras 3 and then 4 apart along the ground, on the path in order.
    const float steps[][2] = {{0.0f, 0.0f}, {3.0f, 0.0f}, {3.0f, 4.0f}};
    for (int i = 0; i < 3; ++i) {
        GETransformation view = start;
        const GE3DPoint p = start.GetPosition();
        view.SetPosition(GE3DPoint(p.GetX() + steps[i][0], p.GetY() + steps[i][1], p.GetZ()));
        camera.mTransformation = view;
        Press(2612);
        Press(2616);
        Press(2614);
    }
    camera.mTransformation = start;
    ASSERT_EQ(path->mUnits.size(), 3u);
    tab->GetDurationEditBox()->SetText(UWideString("4"));
    Press(2611);
    EXPECT_EQ(path->mDuration, 400u) << "the page is written first";
    EXPECT_NE(camera.mPlayingPath, 0);
    EXPECT_TRUE(ZVSETSCamera::IsPlaying());
    ASSERT_EQ(camera.mPathWaypoints.size(), 3u);
    std::vector<float> times;
    for (const ZVCCScriptWaypoint& w : camera.mPathWaypoints) {
        times.push_back(w.mTime);
        EXPECT_FLOAT_EQ(w.mSpeed, 0.25f);
    }
    EXPECT_FLOAT_EQ(times[0], 0.0f);
    EXPECT_NEAR(times[1], 3.0f / 7.0f, 0.05f);
    EXPECT_FLOAT_EQ(times[2], 1.0f);
    // Pressed again, the flight stops.
    Press(2611);
    EXPECT_EQ(camera.mPlayingPath, 0);
    EXPECT_FALSE(ZVSETSCamera::IsPlaying());
    EXPECT_TRUE(camera.mPathWaypoints.empty());
    // A flight that ends by itself is seen to end.
    Press(2611);
    ASSERT_TRUE(ZVSETSCamera::IsPlaying());
    camera.mPlayingPath = 0;
    tab->UpdateMouse(GE2DPoint(10.0f, 10.0f));
    EXPECT_FALSE(ZVSETSCamera::IsPlaying());
    // An empty path plays nothing.
    camera.SkipToPathEnd();
    for (int i = 0; i < 3; ++i) {
        tab->GetPathCameraList()->ChangeSelectionIndex(0, false, false);
        Press(2615);
    }
    ASSERT_TRUE(path->mUnits.empty());
    Press(2611);
    EXPECT_EQ(camera.mPlayingPath, 0);
    EXPECT_FALSE(ZVSETSCamera::IsPlaying());
}

// The waypoints' fractions of a three-camera path in the air, against a
// single-precision model of the path's Catmull-Rom lengths written apart
// from the game (camera_fraction_oracle.py beside this file).
TEST_F(CameraTabTest, TheWaypointFractionsFollowASinglePrecisionModelOfThePath)
{
    ZVCameraControl& camera = gWorld.mCameraControl;
    const GETransformation start = camera.mTransformation;
    const float steps[][3] = {{0.0f, 0.0f, 0.0f}, {5.0f, 1.0f, 2.5f}, {6.5f, 7.0f, -1.25f}};
    for (const auto& step : steps) {
        GETransformation view = start;
        const GE3DPoint p = start.GetPosition();
        view.SetPosition(GE3DPoint(p.GetX() + step[0], p.GetY() + step[1], p.GetZ() + step[2]));
        camera.mTransformation = view;
        Press(2612);
        Press(2616);
        Press(2614);
    }
    camera.mTransformation = start;
    ASSERT_EQ(path->mUnits.size(), 3u);
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("camera_fractions_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        std::ofstream points(folder / "points.txt");
        points.precision(9);
        for (uint32_t id : path->mUnits) {
            const auto* unit = dynamic_cast<const ZVUnit*>(gWorld.GetUnit(id));
            ASSERT_NE(unit, nullptr);
            const GE3DPoint& p = unit->GetPosition3D();
            points << p.GetX() << ' ' << p.GetY() << ' ' << p.GetZ() << '\n';
        }
    }
    const char* source = std::getenv("CORVANE_SOURCE_DIR");
    const std::string command = "/usr/bin/python3 '" + std::string(source != nullptr ? source : ".") +
                                "/halvenmoor/editor/tests/camera_fraction_oracle.py' '" +
                                (folder / "points.txt").string() + "' '" + (folder / "fractions.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<float> expected;
    {
        std::ifstream in(folder / "fractions.txt");
        for (float f = 0.0f; in >> f;) expected.push_back(f);
    }
    fs::remove_all(folder);
    ASSERT_EQ(expected.size(), 3u);

    Press(2611);
    ASSERT_EQ(camera.mPathWaypoints.size(), 3u);
    size_t i = 0;
    for (const ZVCCScriptWaypoint& w : camera.mPathWaypoints) {
        EXPECT_FLOAT_EQ(w.mTime, expected[i]) << i;
        ++i;
    }
    // The middle camera sits well inside: the lengths, not the counts, decide.
    EXPECT_GT(expected[1], 0.05f);
    EXPECT_LT(expected[1], 0.95f);
    EXPECT_NE(expected[1], 0.5f);
    Press(2611);
}

TEST_F(CameraTabTest, AClickOnACameraInTheViewSelectsItInTheListAndOnTheMap)
{
    for (int i = 0; i < 3; ++i) Press(2612);
    static uint32_t under = 0;
    ZVSEUnit::sPickUnit = [](const GE2DPoint&) { return ZVSEUnitRef{0, under}; };
    under = scenario->mGlobalCameras[2];
    PickGlobal(0);
    tab->GetCameraNameEditBox()->SetText(UWideString("Gate"));
    EXPECT_TRUE(tab->PickOnMap(GE2DPoint(100.0f, 100.0f)));
    ui->ExecuteActions();
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 2);
    EXPECT_EQ(NameOf(scenario->mGlobalCameras[0]), "Gate") << "the typed name stays with the first";
    ASSERT_EQ(editor->GetSelectedUnits().size(), 1u);
    EXPECT_EQ(editor->GetSelectedUnits()[0]->GetID(), under);
    // Below the view (the page), on no unit, or on a unit that is no camera
    // object: nothing.
    EXPECT_FALSE(tab->PickOnMap(GE2DPoint(100.0f, 300.0f)));
    under = 0;
    EXPECT_FALSE(tab->PickOnMap(GE2DPoint(100.0f, 100.0f)));
    ZVUnit* soldier = Place(Listed(12, 1, 0), 1, 5.0f, 5.0f);
    ASSERT_NE(soldier, nullptr);
    under = soldier->GetID();
    EXPECT_FALSE(tab->PickOnMap(GE2DPoint(100.0f, 100.0f)));
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 2);
    ZVSEUnit::sPickUnit = nullptr;
}

// A camera object picked up by a double click follows the pointer at its
// distance and goes down at the next left press; a right drag turns the
// selected camera towards the ground under the pointer, and with Control
// tilts it by the vertical motion.
TEST_F(CameraTabTest, ACameraIsDraggedAndTurnedInTheView)
{
    // The fixture's first unit has id 0, which names no unit to a pick.
    Press(2612);
    Press(2612);
    ASSERT_EQ(scenario->mGlobalCameras.size(), 2u);
    const uint32_t id = scenario->mGlobalCameras[1];
    ASSERT_NE(id, 0u);
    auto* camera = dynamic_cast<ZVUnit*>(gWorld.GetUnit(id));
    ASSERT_NE(camera, nullptr);
    GETransformation start;
    start.SetOrientationYPR(0.5f, 0.2f, 0.0f);
    start.SetPosition(10.0f, 10.0f, 7.0f);
    ZVSEPutUnit(*camera, start);
    const ZVUIWorldView savedView = ZVGetWorldView();
    // Screen point (x, y) lies over ground point (x / 20, y / 16).
    ZVGetWorldView().pickGround = [](const GE2DPoint& p, GE3DPoint& g) {
        g = GE3DPoint(p.GetX() / 20.0f, p.GetY() / 16.0f, 0.0f);
        return true;
    };
    static uint32_t under = 0;
    ZVSEUnit::sPickUnit = [](const GE2DPoint&) { return ZVSEUnitRef{0, under}; };
    auto frame = [&](GE2DPoint p) {
        tab->UpdateMouse(p);
        mouse.EndFrame();
    };

    // A double click on a unit that is no camera object picks nothing up.
    ZVUnit* soldier = Place(Listed(12, 1, 0), 1, 3.0f, 3.0f);
    under = soldier->GetID();
    mouse.entities[3].doublePressed = true;
    frame(GE2DPoint(60.0f, 60.0f));
    EXPECT_FALSE(tab->GetMoveTool().GetMoving());

    // Picked up at ground (11, 11): one tile right of and below the camera.
    const ZVGhostUnit::TileTest tileTest = ZVGhostUnit::GetTileTest();
    under = id;
    mouse.entities[3].doublePressed = true;
    frame(GE2DPoint(220.0f, 176.0f));
    ASSERT_TRUE(tab->GetMoveTool().GetMoving());
    ASSERT_EQ(editor->GetSelectedUnits().size(), 1u);
    EXPECT_EQ(editor->GetSelectedUnits()[0]->GetID(), id);
    frame(GE2DPoint(300.0f, 200.0f));
    // Down at ground (31, 16) less the grab: (30, 15), at its own height.
    // The camera's own height (its place on the map follows the ground).
    const float height = camera->GetComplexUnit()->mLocation.GetZ();
    EXPECT_FLOAT_EQ(height, 7.0f);
    mouse.entities[3].pressed = true;
    frame(GE2DPoint(620.0f, 256.0f));
    EXPECT_FALSE(tab->GetMoveTool().GetMoving());
    ui->ExecuteActions();
    EXPECT_FLOAT_EQ(camera->GetPosition3D().GetX(), 30.0f);
    EXPECT_FLOAT_EQ(camera->GetPosition3D().GetY(), 15.0f);
    EXPECT_FLOAT_EQ(camera->GetComplexUnit()->mLocation.GetZ(), height);
    EXPECT_EQ(ZVGhostUnit::GetTileTest(), tileTest) << "the ghosts' own tile test is back";

    // Turned towards ground (30, 25), straight along +y: yaw 0; then
    // towards (40, 15), along +x.
    ZVComplexUnit* full = camera->GetComplexUnit();
    ASSERT_NE(full, nullptr);
    const float pitch = full->mOrientation.GetPitch();
    mouse.entities[4].pressed = true;
    mouse.entities[4].value = 1;
    frame(GE2DPoint(600.0f, 200.0f));
    ASSERT_TRUE(tab->GetTurning());
    // The turn goes on with the pointer below the view.
    frame(GE2DPoint(600.0f, 400.0f));
    ui->ExecuteActions();
    EXPECT_NEAR(std::sin(full->mOrientation.GetYaw()), 0.0f, 1e-5f);
    EXPECT_NEAR(std::cos(full->mOrientation.GetYaw()), 1.0f, 1e-5f);
    EXPECT_NEAR(full->mOrientation.GetPitch(), pitch, 1e-5f) << "aiming keeps the tilt";
    frame(GE2DPoint(800.0f, 240.0f));
    ui->ExecuteActions();
    EXPECT_NEAR(std::sin(full->mOrientation.GetYaw()), -1.0f, 1e-5f);
    // With Control, 50 pixels upwards tilt it by 50 steps.
    keys.keys[224].value = 1;
    frame(GE2DPoint(800.0f, 190.0f));
    keys.keys[224].value = 0;
    ui->ExecuteActions();
    EXPECT_NEAR(full->mOrientation.GetPitch(), pitch + 50.0f * ZVSETSCamera::kTiltPerPixel, 1e-4f);
    EXPECT_NEAR(std::sin(full->mOrientation.GetYaw()), -1.0f, 1e-5f) << "tilting keeps the aim";
    mouse.entities[4].unpressed = true;
    mouse.entities[4].value = 0;
    frame(GE2DPoint(800.0f, 190.0f));
    EXPECT_FALSE(tab->GetTurning());
    // Without a selected camera a right press turns nothing.
    editor->ZVClearSelectedUnits();
    mouse.entities[4].pressed = true;
    mouse.entities[4].value = 1;
    frame(GE2DPoint(100.0f, 100.0f));
    EXPECT_FALSE(tab->GetTurning());
    mouse.entities[4].value = 0;
    mouse.EndFrame();

    // Control held while dragging lifts the camera by the pointer's motion
    // upwards (0.01 a pixel) and keeps it over the ground where it was.
    mouse.entities[3].doublePressed = true;
    frame(GE2DPoint(620.0f, 256.0f)); // ground (31, 16): grab (1, 1) again
    ASSERT_TRUE(tab->GetMoveTool().GetMoving());
    frame(GE2DPoint(600.0f, 240.0f)); // follows to (29, 14)
    keys.keys[224].value = 1;
    frame(GE2DPoint(600.0f, 240.0f));
    frame(GE2DPoint(640.0f, 180.0f)); // 60 pixels up
    frame(GE2DPoint(660.0f, 140.0f)); // 40 more
    keys.keys[224].value = 0;
    mouse.entities[3].pressed = true;
    frame(GE2DPoint(660.0f, 140.0f));
    EXPECT_FALSE(tab->GetMoveTool().GetMoving());
    ui->ExecuteActions();
    EXPECT_FLOAT_EQ(camera->GetPosition3D().GetX(), 29.0f);
    EXPECT_FLOAT_EQ(camera->GetPosition3D().GetY(), 14.0f);
    EXPECT_NEAR(camera->GetComplexUnit()->mLocation.GetZ(), height + 1.0f, 1e-4f);
    ZVGetWorldView() = savedView;
}

// Units at screen points for the band's picker.
std::vector<std::pair<uint32_t, GE2DPoint>> gCamerasOnScreen;

TEST_F(CameraTabTest, ABandSelectsTheFirstCameraInsideItAloneAndAnEmptyBandNone)
{
    for (int i = 0; i < 3; ++i) Press(2612);
    ASSERT_EQ(scenario->mGlobalCameras.size(), 3u);
    ZVUnit* soldier = Place(Listed(12, 1, 0), 1, 5.0f, 5.0f);
    // The soldier and cameras 2 and 1 lie in the band, in that order.
    gCamerasOnScreen = {{soldier->GetID(), GE2DPoint(150.0f, 150.0f)},
                        {scenario->mGlobalCameras[2], GE2DPoint(160.0f, 160.0f)},
                        {scenario->mGlobalCameras[1], GE2DPoint(170.0f, 170.0f)},
                        {scenario->mGlobalCameras[0], GE2DPoint(500.0f, 100.0f)}};
    ZVSEUnit::sPickUnit = [](const GE2DPoint&) { return ZVSEUnitRef{0, 0}; };
    ZVSEUnit::sUnitsInRectangle = [](const GERectangle& r) {
        std::vector<uint32_t> ids;
        for (const auto& [id, p] : gCamerasOnScreen)
            if (r.Contains(p)) ids.push_back(id);
        return ids;
    };
    auto drag = [&](GE2DPoint from, GE2DPoint to) {
        mouse.entities[3].pressed = true;
        mouse.entities[3].value = 1;
        tab->UpdateMouse(from);
        mouse.EndFrame();
        tab->UpdateMouse(to);
        mouse.EndFrame();
        mouse.entities[3].unpressed = true;
        mouse.entities[3].value = 0;
        tab->UpdateMouse(to);
        mouse.EndFrame();
        ui->ExecuteActions();
    };
    // Drawn from the lower right corner to the upper left.
    drag(GE2DPoint(200.0f, 200.0f), GE2DPoint(100.0f, 100.0f));
    EXPECT_FALSE(tab->GetBanding());
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 2);
    ASSERT_EQ(editor->GetSelectedUnits().size(), 1u);
    EXPECT_EQ(editor->GetSelectedUnits()[0]->GetID(), scenario->mGlobalCameras[2]);
    // A band over the soldier alone selects no camera.
    gCamerasOnScreen[0].second = GE2DPoint(300.0f, 50.0f);
    drag(GE2DPoint(280.0f, 30.0f), GE2DPoint(320.0f, 70.0f));
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), -1);
    EXPECT_TRUE(editor->GetSelectedUnits().empty());
    // The band ends at the view's bottom edge.
    mouse.entities[3].pressed = true;
    mouse.entities[3].value = 1;
    tab->UpdateMouse(GE2DPoint(450.0f, 50.0f));
    mouse.EndFrame();
    tab->UpdateMouse(GE2DPoint(600.0f, 500.0f));
    mouse.EndFrame();
    EXPECT_TRUE(tab->GetBand().mActive);
    EXPECT_FLOAT_EQ(tab->GetBand().mCorner.GetY(), 278.0f);
    mouse.entities[3].unpressed = true;
    mouse.entities[3].value = 0;
    tab->UpdateMouse(GE2DPoint(600.0f, 500.0f));
    mouse.EndFrame();
    ui->ExecuteActions();
    EXPECT_EQ(Selection(tab->GetGlobalCameraList()), 0);
    ZVSEUnit::sUnitsInRectangle = nullptr;
    gCamerasOnScreen.clear();
}

// The letter-box preview: only on the camera tab; on, it hides every shown
// control of the camera tab, the trigger screen and the form and widens the
// view to a band; off, it shows exactly those again, and the view follows
// whether the interface is hidden then.
TEST_F(CameraTabTest, TheLetterBoxHidesTheShownControlsAndGivesBackExactlyThoseTwice)
{
    const auto shown = [this] {
        std::vector<unsigned long> ids;
        for (unsigned long group : {15ul, 14ul, 0ul}) {
            UIEntityGroup* g = editor->GetEntityGroup(group);
            for (unsigned long i = 0; g != nullptr && i < g->GetEntityCount(); ++i) {
                auto* c = dynamic_cast<UIControl*>(g->GetEntity(i));
                if (c != nullptr && c->GetDisplayMode() == 1) ids.push_back(c->GetId());
            }
        }
        return ids;
    };
    // A hidden control stays hidden through the preview.
    UIControl* hidden = editor->GetPlayerComboBox();
    ASSERT_NE(hidden, nullptr);
    hidden->SetDisplayMode(0);
    const std::vector<unsigned long> before = shown();
    ASSERT_FALSE(before.empty());
    std::vector<GERectangle> cleared;
    ZVGetScenarioEditorServices().clearToBlack = [&cleared](const GERectangle& r) { cleared.push_back(r); };
    ZVUISEToggleLetterBoxMode toggle;
    for (int round = 0; round < 2; ++round) {
        toggle.ProcessEvent(editor, nullptr);
        EXPECT_TRUE(gSELetterBoxMode);
        EXPECT_TRUE(shown().empty()) << round;
        EXPECT_EQ(gSELetterBoxHiddenControls.size(), before.size());
        EXPECT_EQ(editor->GetViewRectangle(), GERectangle(0L, 85L, 800L, 515L));
        ASSERT_EQ(cleared.size(), 2u);
        EXPECT_EQ(cleared[0], GERectangle(0L, 0L, 800L, 85L));
        EXPECT_EQ(cleared[1], GERectangle(0L, 515L, 800L, 600L));
        cleared.clear();
        toggle.ProcessEvent(editor, nullptr);
        EXPECT_TRUE(cleared.empty());
        EXPECT_FALSE(gSELetterBoxMode);
        EXPECT_EQ(shown(), before) << round;
        EXPECT_EQ(hidden->GetDisplayMode(), 0u);
        EXPECT_EQ(editor->GetViewRectangle(), GERectangle(0L, 0L, 800L, 279L));
    }
    // Off with the interface hidden: the taller view.
    toggle.ProcessEvent(editor, nullptr);
    editor->SetViewport(GERectangle(0L, 0L, 800L, 438L), true);
    toggle.ProcessEvent(editor, nullptr);
    EXPECT_EQ(editor->GetViewRectangle(), GERectangle(0L, 0L, 800L, 438L));
    editor->SetViewport(GERectangle(0L, 0L, 800L, 279L), false);
    // Another tab: the key does nothing.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    toggle.ProcessEvent(editor, nullptr);
    EXPECT_FALSE(gSELetterBoxMode);
    EXPECT_TRUE(gSELetterBoxHiddenControls.empty());
}

// A path timed by a sound: the sound chosen from the sound files, its length
// shown, and the path playing as long as it; a sound that cannot be read
// shows 0.0 and plays a hundredth; back to the typed time keeps the name.
TEST_F(CameraTabTest, APathTakesItsTimeFromTheChosenSound)
{
    ZVSETSEffect::sFileChoices = [](const char*, const char*) {
        return std::vector<UWideString>{UWideString("horn"), UWideString("drum")};
    };
    ZVSMCameraPath::sReadSoundFile = [](const std::string& name, std::vector<uint8_t>& bytes) {
        if (name != "horn.wav") return false;
        // 1,543 bytes at 1,000 a second.
        const uint8_t head[] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1,   0,   1,   0,   0xE8, 3, 0, 0, 0xE8, 3, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a',
                                0x07, 6, 0, 0};
        bytes.assign(head, head + sizeof head);
        bytes.resize(bytes.size() + 1543, 0x80);
        return true;
    };
    const auto label = [this] {
        UWideString text;
        if (tab->GetSoundTimeLabel()->GetTextObject() != nullptr)
            tab->GetSoundTimeLabel()->GetTextObject()->GetUnparsedText(text);
        return std::string(static_cast<const char*>(text));
    };
    tab->ShowEntry();
    EXPECT_TRUE(tab->GetSpecifyTimeRadio()->GetIsChecked());
    EXPECT_EQ(tab->GetDurationEditBox()->GetDisplayMode(), 1u);
    EXPECT_EQ(tab->GetSoundCombo()->GetDisplayMode(), 0u);
    ASSERT_EQ(tab->GetSoundCombo()->GetListBox()->GetNumLines(), 3u);

    tab->GetSoundTimeRadio()->Check();
    Fire(tab->GetSoundTimeRadio(), 1001);
    EXPECT_EQ(tab->GetDurationEditBox()->GetDisplayMode(), 0u);
    EXPECT_EQ(tab->GetSoundCombo()->GetDisplayMode(), 1u);
    EXPECT_EQ(label(), "0.0");
    tab->GetSoundCombo()->SetCurrentSelection(1);
    Pump();
    EXPECT_EQ(label(), "1.54");
    tab->ApplyEntry();
    EXPECT_EQ(path->mUsesSound, 1u);
    EXPECT_EQ(std::string(static_cast<const char*>(path->mSoundName)), "horn");
    EXPECT_EQ(path->GetDuration(), 154u);
    // The path's play effect names the time.
    const auto effectName = [this] {
        for (const auto& e : scenario->mEffects)
            if (e->IsCameraEffect() && e->mValueA == tab->mSelection) return std::string(static_cast<const char*>(e->mName));
        return std::string();
    };
    EXPECT_EQ(effectName(), std::string(static_cast<const char*>(path->mName)) + "<1.54>");

    // Shown again as it was written.
    tab->GetSpecifyTimeRadio()->Check();
    tab->ShowEntry();
    EXPECT_TRUE(tab->GetSoundTimeRadio()->GetIsChecked());
    EXPECT_FALSE(tab->GetSpecifyTimeRadio()->GetIsChecked());
    unsigned long line = 0;
    ASSERT_EQ(tab->GetSoundCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(label(), "1.54");

    tab->GetSoundCombo()->SetCurrentSelection(2);
    Pump();
    EXPECT_EQ(label(), "0.0");
    tab->ApplyEntry();
    EXPECT_EQ(path->GetDuration(), 1u);

    tab->GetSpecifyTimeRadio()->Check();
    Fire(tab->GetSpecifyTimeRadio(), 1001);
    EXPECT_EQ(tab->GetDurationEditBox()->GetDisplayMode(), 1u);
    tab->GetDurationEditBox()->SetText(UWideString("2.5"));
    tab->ApplyEntry();
    EXPECT_EQ(path->mUsesSound, 0u);
    EXPECT_EQ(std::string(static_cast<const char*>(path->mSoundName)), "drum");
    EXPECT_EQ(path->GetDuration(), 250u);
    EXPECT_EQ(effectName(), std::string(static_cast<const char*>(path->mName)) + "<2.50>");
    ZVSETSEffect::sFileChoices = nullptr;
    ZVSMCameraPath::sReadSoundFile = nullptr;
}

} // namespace
