// Painting actions on a small map: the tiles a brush changes, the levels
// and slopes of the height modes, the objects a terrain scatters, and an
// undo that gives the saved map back byte for byte.

#include <algorithm>
#include <cmath>

#include "EditorTerrainFixture.h"
#include "corvane/graphics/tests/GETestFile.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVCameraControl.h"

using namespace edtest;

namespace {

class PaintTest : public EditorTerrainFixture {
protected:
    void SetUp() override
    {
        EditorTerrainFixture::SetUp();
        ZVSEACreateBlankMap blank(nullptr, 24, 24, kBeach, false);
        ASSERT_TRUE(blank.Build());
        map = gWorld.GetGameMap();
        ASSERT_NE(map, nullptr);
        centre = int32_t(map->GetWidth() / 2);
        ZVSEAPaintTerrain::ResetScatter();
        ZVSEAPaintTerrain::sSeedSource = [] { return 4242u; };
    }
    void TearDown() override
    {
        ZVSEAPaintTerrain::sSeedSource = nullptr;
        ZVSEAPaintTerrain::sCanPlace = nullptr;
        ZVSEAPaintTerrain::sPlace = nullptr;
        ZVSEAPaintTerrain::ResetScatter();
        EditorTerrainFixture::TearDown();
    }
    std::vector<unsigned char> Saved()
    {
        GETestFile file;
        EXPECT_EQ(map->Save(2, 50, file), 0);
        return file.mBytes;
    }
    // Queues the action as a stroke does and lets the interface run it.
    void Run(ZVSEAPaint* action)
    {
        ui->AddAction(action);
        ui->ExecuteActions();
    }
    uint32_t TilesOf(uint32_t terrain) const { return edtest::TilesOf(*map, terrain); }
    ZVMap* map = nullptr;
    int32_t centre = 0;
};

TEST_F(PaintTest, ABrushOfHalfWidthSPaintsASquareOfTwoSPlusOneTiles)
{
    const struct {
        int32_t size;
        uint32_t tiles;
    } cases[] = {{0, 1}, {1, 9}, {4, 81}};
    for (const auto& c : cases) {
        auto* action = new ZVSEAPaintTerrain(kWater);
        ASSERT_TRUE(action->AddRectangle(centre - c.size, centre + c.size, centre + c.size, centre - c.size));
        Run(action);
        EXPECT_EQ(TilesOf(kWater), c.tiles) << c.size;
        EXPECT_EQ(map->GetRealTerrain(centre, centre), uint32_t(kWater));
        EXPECT_EQ(ui->Undo(), 0);
        EXPECT_EQ(TilesOf(kWater), 0u);
        action->Dereference();
    }
}

TEST_F(PaintTest, PaintingThenUndoGivesTheSavedMapBackAndRedoRepaints)
{
    const std::vector<unsigned char> before = Saved();
    auto* terrain = new ZVSEAPaintTerrain(kMeadowUpper);
    ASSERT_TRUE(terrain->AddRectangle(centre - 4, centre + 4, centre + 4, centre - 4));
    Run(terrain);
    // The same action takes a second dab in the same stroke.
    ASSERT_TRUE(terrain->AddRectangle(centre + 2, centre + 6, centre + 6, centre + 2));
    Run(terrain);
    terrain->Dereference();
    auto* height = new ZVSEAPaintElevation(6, ZVSEElevationMode::kCoarse);
    ASSERT_TRUE(height->AddRectangle(centre - 2, centre + 2, centre + 2, centre - 2));
    Run(height);
    height->Dereference();
    EXPECT_EQ(ui->GetUndoCount(), 2u);
    const std::vector<unsigned char> painted = Saved();
    ASSERT_NE(painted, before);

    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(Saved(), before);
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_EQ(Saved(), painted);
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(Saved(), before);
}

// A hill raised around the editor's camera at rest: the camera rises out of
// it, and the view ahead of it clears the ground too, so that a pick line
// through the view (which starts at the near plane) begins above the ground
// and the next stroke finds its tiles. Undoing the hill puts the camera
// back down to where it was.
TEST_F(PaintTest, GroundRaisedAroundTheCameraLiftsItOutOfIt)
{
    gInScenarioEditor = true;
    ZVCameraControl& camera = gWorld.mCameraControl;
    // The editor's view: looking down on the map from its default preset.
    camera.ResetView();
    camera.LookAt(GEVector(float(centre), float(centre), 0.0f), true, true);
    // The glide to the centre ends: the camera is at rest.
    for (int i = 0; i < 10; ++i) camera.Update(1.0f);
    const GETransformation before = camera.mTransformation;
    const auto groundAt = [this](float x, float y) {
        const RTSTile* tile = map->GetTileAt((unsigned long)std::lround(x), (unsigned long)std::lround(y));
        return tile != nullptr ? tile->GetElevation() : 0.0f;
    };
    const float hill = float(kzvSEMaxFineLevel) * kzvSEFineStep;
    ASSERT_LT(before.GetZ(), hill) << "the camera stands above the highest hill already";
    // The hill covers the camera's tile and the view in front of it.
    const int32_t cx = int32_t(std::lround(before.GetX())), cy = int32_t(std::lround(before.GetY()));
    auto* raise = new ZVSEAPaintElevation(kzvSEMaxFineLevel, ZVSEElevationMode::kFine);
    ASSERT_TRUE(raise->AddRectangle(std::min(cx, centre) - 3, std::max(cy, centre) + 3, std::max(cx, centre) + 3,
                                    std::min(cy, centre) - 3));
    Run(raise);
    raise->Dereference();
    ASSERT_FLOAT_EQ(groundAt(before.GetX(), before.GetY()), hill);
    camera.Update(1.0f);
    const GETransformation& after = camera.mTransformation;
    EXPECT_GE(after.GetZ(), hill + camera.GetClearance());
    // The view axis a unit beyond the near plane is above the ground there.
    const float* m = after.GetData();
    const float ahead = camera.GetNearClip() + 1.0f;
    EXPECT_GE(after.GetZ() + m[6] * ahead + 1e-4f,
              groundAt(after.GetX() + m[4] * ahead, after.GetY() + m[5] * ahead) + camera.GetClearance());
    EXPECT_FLOAT_EQ(after.GetX(), before.GetX());
    EXPECT_FLOAT_EQ(after.GetY(), before.GetY());

    EXPECT_EQ(ui->Undo(), 0);
    camera.Update(1.0f);
    EXPECT_FLOAT_EQ(camera.mTransformation.GetZ(), before.GetZ());
}

TEST_F(PaintTest, HeightModesReachTheirLevelsWithTheirFeet)
{
    // Slider 157 at its maximum: level -24.
    auto* low = new ZVSEAPaintElevation(kzvSEMinFineLevel, ZVSEElevationMode::kFine);
    ASSERT_TRUE(low->AddRectangle(centre, centre, centre, centre));
    Run(low);
    low->Dereference();
    EXPECT_FLOAT_EQ(map->GetTerrainMesh()->GetZ(centre, centre), -24.0f * 0.20412414f);
    EXPECT_EQ(ZVSEFineLevel(map->GetTerrainMesh()->GetZ(centre, centre)), -24);

    struct Case {
        ZVSEElevationMode mode;
        int32_t level;
        float height, foot;
        bool cliffs;
    };
    const Case cases[] = {
        {ZVSEElevationMode::kFine, 3, 3 * 0.20412414f, 1.0f, false},
        {ZVSEElevationMode::kCoarse, 1, 0.8164966f, 0.4f, true},
        {ZVSEElevationMode::kCoarse, 2, 2 * 0.8164966f, 0.26f, true},
        {ZVSEElevationMode::kSmooth, 5, 0.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        const ZVSEElevationParameters p = ZVSEElevationParametersFor(c.mode, c.level);
        EXPECT_FLOAT_EQ(p.mHeight, c.height);
        EXPECT_FLOAT_EQ(p.mFoot, c.foot);
        EXPECT_EQ(p.mCliffs, c.cliffs);
        EXPECT_EQ(p.mSetHeights, c.mode != ZVSEElevationMode::kSmooth);
    }
}

TEST_F(PaintTest, BrushesThatWouldChangeNothingRecordNothing)
{
    // Flat ground at 0 painted to level 0; a brush wholly off the map.
    // Flat ground painted to its own level; a brush wholly off the map.
    const float ground = map->GetTerrainMesh()->GetZ(centre, centre);
    ZVSEAPaintElevation flat(ZVSEFineLevel(ground), ZVSEElevationMode::kFine);
    ASSERT_FLOAT_EQ(float(flat.GetLevel()) * kzvSEFineStep, ground);
    EXPECT_FALSE(flat.AddRectangle(centre - 2, centre + 2, centre + 2, centre - 2));
    ZVSEAPaintTerrain off(kWater);
    EXPECT_FALSE(off.AddRectangle(-20, -10, -10, -20));
    EXPECT_EQ(off.GetPendingCount(), 0u);
    // The level is compared as a height, not as its number.
    ZVSEAPaintElevation raise(int32_t(std::lround(ground)), ZVSEElevationMode::kFine);
    EXPECT_TRUE(raise.AddRectangle(centre, centre, centre, centre));
}

TEST_F(PaintTest, DabsAtTheMapsCornersStayInsideItsGrids)
{
    const int32_t w = int32_t(map->GetWidth());
    const std::vector<unsigned char> before = Saved();
    for (const auto& corner : {std::pair{0, 0}, {w - 1, 0}, {0, w - 1}, {w - 1, w - 1}, {w, w}, {-1, -1}}) {
        const auto [x, y] = corner;
        auto* terrain = new ZVSEAPaintTerrain(kWater);
        terrain->AddRectangle(x - 4, y + 4, x + 4, y - 4);
        Run(terrain);
        terrain->Dereference();
        auto* height = new ZVSEAPaintElevation(10, ZVSEElevationMode::kCoarse);
        height->AddRectangle(x - 4, y + 4, x + 4, y - 4);
        Run(height);
        height->Dereference();
    }
    while (ui->Undo() == 0) {
    }
    EXPECT_EQ(Saved(), before);
}

TEST_F(PaintTest, TheDensityDecidesHowManyTilesGetAnObject)
{
    static uint32_t placed;
    ZVSEAPaintTerrain::sCanPlace = [](int32_t, int32_t, int32_t) { return true; };
    ZVSEAPaintTerrain::sPlace = [](int32_t, int32_t, int32_t) { return ++placed != 0; };
    struct Case {
        uint32_t terrain;
        uint32_t expected;
    };
    for (const Case& c : {Case{kMeadowLower, 25}, Case{kBeach, 0}}) {
        placed = 0;
        auto* action = new ZVSEAPaintTerrain(c.terrain);
        ASSERT_TRUE(action->AddRectangle(centre - 2, centre + 2, centre + 2, centre - 2));
        Run(action);
        action->Dereference();
        EXPECT_EQ(placed, c.expected) << c.terrain;
    }
}

TEST_F(PaintTest, AnAreaDragStoresItsRectangleWithTopAboveBottomAndUndoes)
{
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    // After the two built-in areas.
    ZVSMArea* area = scenario->NewArea(2);
    ASSERT_NE(area, nullptr);
    auto* drag = new ZVSEAPaintArea(2, 10, 12);
    drag->SetSecondCorner(9, 15);
    drag->SetSecondCorner(7, 20);
    drag->SetSecondCorner(7, 20); // the same corner again queues nothing
    EXPECT_EQ(ui->GetActionCount(), 2u);
    ui->ExecuteActions();
    drag->Dereference();
    EXPECT_FLOAT_EQ(area->mLeft, 7.0f);
    EXPECT_FLOAT_EQ(area->mRight, 10.0f);
    EXPECT_FLOAT_EQ(area->mBottom, 12.0f);
    EXPECT_FLOAT_EQ(area->mTop, 20.0f);
    EXPECT_TRUE(area->ContainsTile(*scenario, ZVSMTile{8, 15}));
    EXPECT_FALSE(area->ContainsTile(*scenario, ZVSMTile{8, 21}));
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_FLOAT_EQ(area->mRight, 0.0f);
    EXPECT_FALSE(area->ContainsTile(*scenario, ZVSMTile{8, 15}));
}

} // namespace
