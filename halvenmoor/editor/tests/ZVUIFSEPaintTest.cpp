// The terrain and elevation pages and their paint controls: strokes paint
// the brush at every tile they pass, with the type and level the pages
// choose, and visiting the pages gives back every texture use it took.

#include <algorithm>

#include "EditorTerrainFixture.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/editor/ZVSEUITerrainTypeLB.h"
#include "halvenmoor/editor/ZVUIFSEElevation.h"
#include "halvenmoor/editor/ZVUIFSEPaint.h"
#include "halvenmoor/editor/ZVUIFSETerrain.h"

using namespace edtest;

namespace {

constexpr unsigned long kKeyUp = 0xC8, kKeyDown = 0xD0;

class PaintPagesTest : public EditorTerrainFixture {
protected:
    void SetUp() override
    {
        EditorTerrainFixture::SetUp();
        ZVSEACreateBlankMap blank(nullptr, 30, 30, kWater, false);
        ASSERT_TRUE(blank.Build());
        map = gWorld.GetGameMap();
        centre = float(map->GetWidth() / 2);
        // The screen point is the ground point: strokes are given in tiles.
        ZVUIFSEPaint::sPickGround = [](const GE2DPoint& screen, GE3DPoint& ground) {
            ground.SetXYZ(screen.GetX(), screen.GetY(), 0.0f);
            return true;
        };
    }
    void TearDown() override
    {
        ZVUIFSEPaint::sPickGround = nullptr;
        EditorTerrainFixture::TearDown();
    }
    ZVUIFSETerrain* Terrain() const { return dynamic_cast<ZVUIFSETerrain*>(editor->GetPage(2)); }
    ZVUIFSEElevation* Elevation() const { return dynamic_cast<ZVUIFSEElevation*>(editor->GetPage(1)); }
    void Brush(uint32_t size) { editor->GetBrushPanel()->GetButton(size)->Check(); }
    uint32_t TilesOf(uint32_t terrain) const { return edtest::TilesOf(*map, terrain); }
    ZVMap* map = nullptr;
    float centre = 0;
};

TEST_F(PaintPagesTest, AStrokeOfEachBrushPaintsItsSquareWithTheChosenPosition)
{
    ZVUIFSETerrain* page = Terrain();
    ASSERT_NE(page, nullptr);
    // Line 1 is "meadow", table position 1 (terrain id 5).
    page->GetList()->ChangeSelectionIndex(1, false, false);
    uint32_t chosen = 0;
    ASSERT_TRUE(page->GetChosenTerrain(chosen));
    ASSERT_EQ(chosen, uint32_t(kMeadowLower));
    for (const auto& c : {std::pair{0u, 1u}, {4u, 81u}}) {
        Brush(c.first);
        ZVUIFSEPaint* paint = page->GetPaintControl();
        paint->BeginStroke(GE2DPoint(centre, centre));
        paint->EndStroke();
        ui->ExecuteActions();
        EXPECT_EQ(TilesOf(kMeadowLower), c.second) << c.first;
        EXPECT_EQ(map->GetRealTerrain((unsigned long)centre, (unsigned long)centre), uint32_t(kMeadowLower));
        EXPECT_EQ(ui->Undo(), 0);
        EXPECT_EQ(TilesOf(kMeadowLower), 0u);
    }
}

TEST_F(PaintPagesTest, AFastDragPaintsEveryTileOnItsLine)
{
    ZVUIFSETerrain* page = Terrain();
    page->GetList()->ChangeSelectionIndex(0, false, false); // Beach
    Brush(0);
    ZVUIFSEPaint* paint = page->GetPaintControl();
    paint->BeginStroke(GE2DPoint(centre - 5, centre));
    paint->ContinueStroke(GE2DPoint(centre + 4, centre));
    paint->ContinueStroke(GE2DPoint(centre + 4, centre + 3));
    paint->EndStroke();
    ui->ExecuteActions();
    for (int x = -5; x <= 4; ++x)
        EXPECT_EQ(map->GetRealTerrain((unsigned long)(centre + x), (unsigned long)centre), uint32_t(kBeach)) << x;
    for (int y = 1; y <= 3; ++y)
        EXPECT_EQ(map->GetRealTerrain((unsigned long)(centre + 4), (unsigned long)(centre + y)), uint32_t(kBeach)) << y;
    EXPECT_EQ(TilesOf(kBeach), 13u);
    // One stroke, one step back.
    EXPECT_EQ(ui->GetUndoCount(), 1u);
}

TEST_F(PaintPagesTest, ClearingModeHidesTheListAndPaintsNoTerrain)
{
    ZVUIFSETerrain* page = Terrain();
    auto* clear = dynamic_cast<ZVUIFSETRBPaintType*>(page->GetControl(kzvSETClearMode));
    ASSERT_NE(clear, nullptr);
    clear->Check();
    EXPECT_EQ(page->GetControl(kzvSETTerrainList)->GetDisplayMode(), 0u);
    uint32_t chosen = 0;
    EXPECT_FALSE(page->GetChosenTerrain(chosen));
    // A stroke in clearing mode clears: it paints no terrain.
    ZVSEAPaint* stroke = page->GetPaintControl()->CreatePaintAction();
    EXPECT_NE(dynamic_cast<ZVSEAPaintMoutains*>(stroke), nullptr);
    if (stroke != nullptr) stroke->Dereference();
    dynamic_cast<ZVUIFSETRBPaintType*>(page->GetControl(kzvSETTerrainMode))->Check();
    EXPECT_NE(page->GetControl(kzvSETTerrainList)->GetDisplayMode(), 0u);
}

TEST_F(PaintPagesTest, TheElevationPageShowsItsLevelsAndPaintsWithThem)
{
    ZVUIFSEElevation* page = Elevation();
    ASSERT_NE(page, nullptr);
    auto* value = dynamic_cast<UITextLabel*>(page->GetControl(kzvSEELevelValue));
    auto* fine = dynamic_cast<UISlider*>(page->GetControl(kzvSEEFineSlider));
    auto* coarse = dynamic_cast<UISlider*>(page->GetControl(kzvSEECoarseSlider));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetTextAsInt(0), 0);
    EXPECT_EQ(fine->GetCurrentRangeValue(), 40);
    EXPECT_EQ(coarse->GetCurrentRangeValue(), 10);
    const struct {
        long value;
        long shown;
    } fineCases[] = {{0, 40}, {64, -24}, {41, -1}};
    for (const auto& c : fineCases) {
        fine->ChangeRange((unsigned long)c.value);
        EXPECT_EQ(value->GetTextAsInt(0), c.shown) << c.value;
    }
    // Slider at its maximum: level -24, -24 fine steps below sea level.
    EXPECT_EQ(ZVUIFSEPaintElevation::GetMode(editor), ZVSEElevationMode::kFine);
    fine->ChangeRange(64);
    EXPECT_EQ(ZVUIFSEPaintElevation::GetLevel(editor, ZVSEElevationMode::kFine), -24);
    Brush(0);
    page->GetPaintControl()->BeginStroke(GE2DPoint(centre, centre));
    page->GetPaintControl()->EndStroke();
    ui->ExecuteActions();
    EXPECT_FLOAT_EQ(map->GetTerrainMesh()->GetZ((unsigned long)centre, (unsigned long)centre), -24 * 0.20412414f);

    // The coarse tool shows its slider and its level in fine units.
    auto* coarseTool = dynamic_cast<UIRadioButton*>(page->GetControl(kzvSEECoarseTool));
    coarseTool->Check();
    page->ShowTool(kzvSEECoarseTool);
    EXPECT_EQ(fine->GetDisplayMode(), 0u);
    EXPECT_NE(coarse->GetDisplayMode(), 0u);
    EXPECT_EQ(value->GetTextAsInt(0), 0);
    coarse->ChangeRange(9);
    EXPECT_EQ(value->GetTextAsInt(0), 4);
    EXPECT_EQ(ZVUIFSEPaintElevation::GetMode(editor), ZVSEElevationMode::kCoarse);
    EXPECT_EQ(ZVUIFSEPaintElevation::GetLevel(editor, ZVSEElevationMode::kCoarse), 1);
    page->ShowTool(kzvSEESmoothTool);
    for (unsigned long id : {kzvSEEFineSlider, kzvSEECoarseSlider, kzvSEELevelValue, kzvSEELevelLabel1})
        EXPECT_EQ(page->GetControl(id)->GetDisplayMode(), 0u) << id;
}

// The terrain list (and the cliff list, of the same kind) lays its lines in
// rows of 16 pixels, five in its box, whatever its font's height: the
// pointer over a row picks that row's terrain.
TEST_F(PaintPagesTest, TheTerrainListsRowsAreSixteenPixelsAndThePointerPicksTheRowUnderIt)
{
    ZVUIFSETerrain* terrain = Terrain();
    ASSERT_NE(terrain, nullptr);
    editor->SwitchPage(kSEPageTable[2].mGroup, 2);
    Cycles();
    ZVSEUITerrainTypeLB* list = terrain->GetList();
    ASSERT_GE(terrain->GetTerrainTypes().size(), 3u);
    EXPECT_EQ(list->GetLineHeight(), ZVSEUITerrainTypeLB::kRowHeight);
    EXPECT_EQ(list->GetNumberLinesDisplayed(), 5u);
    // The list picks the line under the pointer as it moves.
    const GERectangle& text = list->GetTextRectangle();
    const GE2DPoint at((text.GetLeft() + text.GetRight()) * 0.5f,
                       text.GetTop() + 2.5f * float(ZVSEUITerrainTypeLB::kRowHeight));
    editor->UpdateMouseLocation(at);
    list->MouseMove(at);
    manager->UpdateUI(GE2DPoint());
    uint32_t chosen = 0;
    ASSERT_TRUE(terrain->GetChosenTerrain(chosen));
    EXPECT_EQ(chosen, terrain->GetTerrainTypes()[2]);
    // The drawing copy holds a swatch place for every shown line.
    list->CopyData();
    EXPECT_EQ(list->GetShownTextures().size(), std::min<size_t>(5, terrain->GetTerrainTypes().size()));

    ZVUIFSEElevation* elevation = Elevation();
    ASSERT_NE(elevation, nullptr);
    auto* cliffs = dynamic_cast<ZVSEUITerrainTypeLB*>(elevation->GetControl(kzvSEECliffList));
    ASSERT_NE(cliffs, nullptr);
    EXPECT_EQ(cliffs->GetLineHeight(), ZVSEUITerrainTypeLB::kRowHeight);
}

TEST_F(PaintPagesTest, AClickedTerrainListMovesItsSelectionByTheArrowKeysTillTheMapIsPressed)
{
    ZVUIFSETerrain* terrain = Terrain();
    editor->SwitchPage(kSEPageTable[2].mGroup, 2);
    Cycles();
    ZVSEUITerrainTypeLB* list = terrain->GetList();
    const std::vector<uint32_t>& types = terrain->GetTerrainTypes();
    ASSERT_GE(types.size(), 3u);
    // A click on the list's first line gives it the focus.
    const GERectangle& text = list->GetTextRectangle();
    const GE2DPoint at((text.GetLeft() + text.GetRight()) * 0.5f, text.GetTop() + 0.5f * float(ZVSEUITerrainTypeLB::kRowHeight));
    editor->UpdateMouseLocation(at);
    list->MouseMove(at);
    list->MouseLButtonDown();
    list->MouseLButtonUp();
    uint32_t chosen = 0;
    ASSERT_TRUE(terrain->GetChosenTerrain(chosen));
    ASSERT_EQ(chosen, types[0]);
    // One press of a key, one line; the map does not scroll by it meanwhile
    // (the form's hot keys are not asked).
    const auto press = [&](unsigned long key) {
        keyboard.Hold(key);
        editor->UpdateKeyboard();
        keyboard.Let(key);
        editor->UpdateKeyboard();
    };
    const int asked = keyboard.mAsked;
    keyboard.Hold(kKeyDown);
    editor->UpdateKeyboard();
    EXPECT_EQ(keyboard.mAsked, asked) << "Down is the list's alone";
    keyboard.Let(kKeyDown);
    editor->UpdateKeyboard();
    ASSERT_TRUE(terrain->GetChosenTerrain(chosen));
    EXPECT_EQ(chosen, types[1]);
    press(kKeyDown);
    ASSERT_TRUE(terrain->GetChosenTerrain(chosen));
    EXPECT_EQ(chosen, types[2]);
    press(kKeyUp);
    ASSERT_TRUE(terrain->GetChosenTerrain(chosen));
    EXPECT_EQ(chosen, types[1]);

    // A press on the map takes the focus: the arrows scroll again.
    ZVUIFSEPaint* paint = terrain->GetPaintControl();
    paint->MouseLButtonDown();
    paint->MouseLButtonUp();
    ui->ExecuteActions();
    const int before = keyboard.mAsked;
    press(kKeyDown);
    ASSERT_TRUE(terrain->GetChosenTerrain(chosen));
    EXPECT_EQ(chosen, types[1]);
    EXPECT_GT(keyboard.mAsked, before);
}

TEST_F(PaintPagesTest, VisitingThePagesGivesBackEveryTextureUse)
{
    editor->Open();
    ASSERT_NE(editor->GetWorkerThread(), nullptr);
    const uint64_t before = ZVTerrainTable::GetTotalUseCount();
    bool held = false;
    for (int i = 0; i < 5; ++i) {
        editor->SwitchPage(kSEPageTable[2].mGroup, 2);
        Terrain()->GetList()->ChangeSelectionIndex(uint32_t(i % 3), true, false);
        Cycles(1);
        // The worker takes the chosen terrain's use meanwhile.
        for (int wait = 0; wait < 2000 && ZVTerrainTable::GetTotalUseCount() == before; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = held || ZVTerrainTable::GetTotalUseCount() > before;
        editor->SwitchPage(kSEPageTable[1].mGroup, 1);
        editor->SwitchPage(kSEPageTable[0].mGroup, 0);
    }
    StopWorker();
    EXPECT_TRUE(held);
    EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), before);
}

} // namespace
