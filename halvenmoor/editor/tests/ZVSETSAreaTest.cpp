// The area tab: painting a rectangle by a drag, picking a tile, the area
// kind and the link, what is shown for an area and what is written back.

#include "TriggerScreenFixture.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UITextLabel.h"
#include "halvenmoor/editor/ZVSETSArea.h"
#include "halvenmoor/render/ZVROTerrain.h"
#include "halvenmoor/shell/ZVPlayWiringRender.h"
#include "halvenmoor/uishell/ZVAScroll.h"
#include "corvane/graphics/GE3DLine.h"

namespace {

// The screen point over tile (x, y) in the tests' pick: ten pixels a tile.
GE2DPoint Over(int32_t x, int32_t y) { return GE2DPoint(float(x * 10 + 5), float(y * 10 + 5)); }

class AreaTabTest : public TriggerScreenFixture {
public:
    void SetUp() override
    {
        TriggerScreenFixture::SetUp();
        ZVSETSArea::sPickTile = [](const GE2DPoint& p, int32_t& x, int32_t& y) {
            x = int32_t(p.GetX()) / 10;
            y = int32_t(p.GetY()) / 10;
            return true;
        };
        ZVSETSArea::sCentreView = [this](float x, float y) { centred = GE2DPoint(x, y); };
        tab = dynamic_cast<ZVSETSArea*>(screen->GetTab(kzvTSArea));
        ASSERT_NE(tab, nullptr);
    }
    void TearDown() override
    {
        ZVSETSArea::sComputeTile = nullptr;
        ZVSETSArea::sPickTile = nullptr;
        ZVSETSArea::sCentreView = nullptr;
        TriggerScreenFixture::TearDown();
    }
    ZVSMArea& OpenArea()
    {
        OpenPage();
        screen->ShowTab(kzvTSFirstTabButton + kzvTSArea, true);
        Fire(kzvTSNewButton, 1008);
        return *scenario->mAreas[ZVScenarioManager::kBuiltInAreas + tab->mSelection];
    }
    void Drag(std::initializer_list<std::pair<int32_t, int32_t>> tiles)
    {
        auto it = tiles.begin();
        tab->PointerStep(Over(it->first, it->second), true, true, false);
        for (++it; it != tiles.end(); ++it) tab->PointerStep(Over(it->first, it->second), false, true, false);
        const auto& last = *(tiles.end() - 1);
        tab->PointerStep(Over(last.first, last.second), false, false, true);
    }
    GE2DPoint centred{-1.0f, -1.0f};
    ZVSETSArea* tab = nullptr;
};

TEST_F(AreaTabTest, ADragStoresLeftRightBottomAndTopAsTheSmallerAndLargerCorners)
{
    ZVSMArea& area = OpenArea();
    const size_t queuedBefore = ui->GetActionCount();
    tab->PointerStep(Over(10, 12), true, true, false);
    EXPECT_TRUE(tab->IsDragging());
    tab->PointerStep(Over(9, 15), false, true, false);
    tab->PointerStep(Over(7, 20), false, true, false);
    // Moving within one tile queues nothing more.
    tab->PointerStep(GE2DPoint(72.0f, 208.0f), false, true, false);
    EXPECT_EQ(ui->GetActionCount(), queuedBefore + 3);
    tab->PointerStep(Over(7, 20), false, false, true);
    EXPECT_FALSE(tab->IsDragging());
    EXPECT_TRUE(tab->GetHasRectangle());
    EXPECT_FLOAT_EQ(tab->GetLeft(), 7.0f);
    EXPECT_FLOAT_EQ(tab->GetRight(), 10.0f);
    EXPECT_FLOAT_EQ(tab->GetBottom(), 12.0f);
    EXPECT_FLOAT_EQ(tab->GetTop(), 20.0f);
    EXPECT_TRUE(editor->GetAreaHighlightVisible());
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetLeft(), 7.0f);
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetBottom(), 12.0f);
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetTop(), 20.0f);
    EXPECT_EQ(tab->GetCentreButton()->GetDisplayMode(), 1u);
    EXPECT_EQ(tab->GetUndefinedLabel()->GetDisplayMode(), 0u);
    ui->ExecuteActions();
    screen->ApplyChanges();
    EXPECT_EQ(area.mRectangleSet, 1);
    EXPECT_FLOAT_EQ(area.mLeft, 7.0f);
    EXPECT_FLOAT_EQ(area.mRight, 10.0f);
    EXPECT_FLOAT_EQ(area.mBottom, 12.0f);
    EXPECT_FLOAT_EQ(area.mTop, 20.0f);
    EXPECT_TRUE(area.ContainsTile(*scenario, ZVSMTile{8, 15}));
    EXPECT_FALSE(area.ContainsTile(*scenario, ZVSMTile{11, 15}));
    GE2DPoint centre;
    ASSERT_TRUE(tab->GetCentre(centre));
    Fire(tab->GetCentreButton(), 1008);
    EXPECT_FLOAT_EQ(centred.GetX(), 8.5f);
    EXPECT_FLOAT_EQ(centred.GetY(), 16.0f);
}

TEST_F(AreaTabTest, AClickMakesAOneTileRectangleAndPointsOutsideTheViewDoNothing)
{
    OpenArea();
    // The trigger page's view ends at y 279: below it lies the page.
    tab->PointerStep(GE2DPoint(100.0f, 300.0f), true, true, false);
    EXPECT_FALSE(tab->IsDragging());
    Drag({{4, 5}});
    EXPECT_TRUE(tab->GetHasRectangle());
    EXPECT_FLOAT_EQ(tab->GetLeft(), 4.0f);
    EXPECT_FLOAT_EQ(tab->GetRight(), 4.0f);
    EXPECT_FLOAT_EQ(tab->GetBottom(), 5.0f);
    EXPECT_FLOAT_EQ(tab->GetTop(), 5.0f);
    // Without a tile under the pointer nothing starts.
    ZVSETSArea::sPickTile = [](const GE2DPoint&, int32_t&, int32_t&) { return false; };
    tab->PointerStep(Over(6, 6), true, true, false);
    EXPECT_FALSE(tab->IsDragging());
}

TEST_F(AreaTabTest, ANewAreaIsUndefinedAndTheKindFlipsBetweenRectangleAndTileKeepingBoth)
{
    ZVSMArea& area = OpenArea();
    EXPECT_EQ(tab->GetUndefinedLabel()->GetDisplayMode(), 1u);
    EXPECT_EQ(tab->GetCentreButton()->GetDisplayMode(), 0u);
    EXPECT_FALSE(editor->GetAreaHighlightVisible());
    Drag({{2, 3}, {6, 4}});
    Pick(tab->GetAreaTypeCombo(), 1);
    EXPECT_FALSE(tab->GetRectangleMode());
    // Tile mode with no tile yet: nothing to show.
    EXPECT_FALSE(editor->GetAreaHighlightVisible());
    EXPECT_EQ(tab->GetUndefinedLabel()->GetDisplayMode(), 1u);
    // A press alone picks nothing; the release does.
    tab->PointerStep(Over(9, 9), true, true, false);
    EXPECT_FALSE(tab->GetHasCentre());
    tab->PointerStep(Over(9, 9), false, false, true);
    EXPECT_TRUE(tab->GetHasCentre());
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetLeft(), 9.0f);
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetRight(), 9.0f);
    Pick(tab->GetAreaTypeCombo(), 0);
    EXPECT_TRUE(tab->GetRectangleMode());
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetLeft(), 2.0f);
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetRight(), 6.0f);
    Pick(tab->GetAreaTypeCombo(), 2);
    screen->ApplyChanges();
    EXPECT_EQ(area.mKind, 2u);
    EXPECT_EQ(area.mRectangleSet, 1);
    EXPECT_EQ(area.mAnchorSet, 1);
    EXPECT_EQ(area.mAnchorX, 9);
    EXPECT_EQ(area.mAnchorY, 9);
    EXPECT_FLOAT_EQ(area.mRight, 6.0f);
    // Leaving the tab hides the highlight.
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    EXPECT_FALSE(editor->GetAreaHighlightVisible());
}

TEST_F(AreaTabTest, TheRecordIsShownAgainAndALinkBackToItselfStoresNone)
{
    ZVSMArea& first = OpenArea();
    Fire(kzvTSNewButton, 1008);
    ASSERT_EQ(tab->mSelection, 1u);
    ZVSMArea& second = *scenario->mAreas[3];
    // The second links to the first (manager index 2) by an intersection.
    Pick(tab->GetLinkTypeCombo(), 2);
    Pick(tab->GetLinkedAreaCombo(), 2);
    SelectListLine(0);
    EXPECT_EQ(second.mLinkedArea, 2u);
    EXPECT_EQ(second.mCombination, 2u);
    // The first linking to the second would close the chain: none stored.
    Pick(tab->GetLinkTypeCombo(), 1);
    Pick(tab->GetLinkedAreaCombo(), 3);
    SelectListLine(1);
    EXPECT_EQ(first.mLinkedArea, 0u);
    // And to itself.
    Pick(tab->GetLinkedAreaCombo(), 3);
    SelectListLine(0);
    EXPECT_EQ(second.mLinkedArea, 0u);

    // What a record holds is what its entry shows.
    second.mKind = 1;
    second.mCombination = 4;
    second.mLinkedArea = 1;
    second.SetAnchor(12, 13);
    SelectListLine(1);
    unsigned long line = 0;
    ASSERT_EQ(tab->GetAreaTypeCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 1u);
    ASSERT_EQ(tab->GetLinkTypeCombo()->GetCurrentSelection(line), 0);
    EXPECT_EQ(line, 4u);
    uint32_t linked = 0;
    ASSERT_TRUE(tab->GetLinkedAreaCombo()->GetLine(linked));
    EXPECT_EQ(linked, 1u);
    EXPECT_FALSE(tab->GetRectangleMode());
    EXPECT_TRUE(tab->GetHasCentre());
    EXPECT_FALSE(tab->GetHasRectangle());
    EXPECT_TRUE(editor->GetAreaHighlightVisible());
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetLeft(), 12.0f);
    EXPECT_EQ(tab->GetCentreButton()->GetDisplayMode(), 1u);
    // Deleting the shown area hides its highlight.
    Fire(kzvTSDeleteButton, 1008);
    EXPECT_FALSE(editor->GetAreaHighlightVisible());
    EXPECT_EQ(scenario->mAreas.size(), 3u);
}

// What the map's terrain layer is told to draw of the editor's highlight.
struct DrawnArea {
    bool active;
    float area[4];
};
DrawnArea Drawn()
{
    ZVTerrainView view;
    view.Reset();
    ZVFillTerrainGameView(view);
    return {view.mEditorBrushActive, {view.mBrushArea[0], view.mBrushArea[1], view.mBrushArea[2], view.mBrushArea[3]}};
}

TEST_F(AreaTabTest, TheMapDrawsTheShownRectangleOrTileOnlyWhileTheEditorShowsTheWorld)
{
    gInScenarioEditor = true;
    OpenArea();
    EXPECT_FALSE(Drawn().active);
    // The dragged rectangle as the terrain's rows run: smaller y first.
    tab->PointerStep(Over(10, 12), true, true, false);
    tab->PointerStep(Over(7, 20), false, true, false);
    ui->ExecuteActions();
    DrawnArea d = Drawn();
    ASSERT_TRUE(d.active);
    EXPECT_FLOAT_EQ(d.area[0], 7.0f);
    EXPECT_FLOAT_EQ(d.area[1], 12.0f);
    EXPECT_FLOAT_EQ(d.area[2], 10.0f);
    EXPECT_FLOAT_EQ(d.area[3], 20.0f);
    tab->PointerStep(Over(7, 20), false, false, true);
    EXPECT_TRUE(Drawn().active);
    // Tile mode draws the picked tile.
    Pick(tab->GetAreaTypeCombo(), 1);
    EXPECT_FALSE(Drawn().active);
    tab->PointerStep(Over(3, 4), true, true, false);
    tab->PointerStep(Over(3, 4), false, false, true);
    d = Drawn();
    ASSERT_TRUE(d.active);
    EXPECT_FLOAT_EQ(d.area[0], 3.0f);
    EXPECT_FLOAT_EQ(d.area[1], 4.0f);
    EXPECT_FLOAT_EQ(d.area[2], 3.0f);
    EXPECT_FLOAT_EQ(d.area[3], 4.0f);
    // Out of the editor (test play) nothing is drawn, nor on another tab.
    gInScenarioEditor = false;
    EXPECT_FALSE(Drawn().active);
    gInScenarioEditor = true;
    EXPECT_TRUE(Drawn().active);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    EXPECT_FALSE(Drawn().active);
    gInScenarioEditor = false;
}

// A drag keeps the pointer over the view and scrolls the view where the
// pointer meets its edges; a pointer that stands there while the view moves
// under it drags on, over tiles the pick misses too; the release gives the
// whole screen back.
TEST_F(AreaTabTest, ADragKeepsThePointerInTheViewScrollsAtItsEdgesAndFollowsTheScrolledTile)
{
    std::vector<GERectangle> bounds;
    ZVGetScenarioEditorServices().confineMouse = [&bounds](const GERectangle& r) { bounds.push_back(r); };
    ZVAScroll* scroll = editor->GetScrollAction();
    scroll->pollPeriods = [] { return 2u; };
    const auto scrollsAt = [&](float x, float y) {
        editor->UpdateMouseLocation(GE2DPoint(x, y));
        editor->CopyData();
        return scroll->GetDeltaX() != 0.0f || scroll->GetDeltaY() != 0.0f;
    };
    const GERectangle screenEdges(0L, 0L, 799L, 599L), viewEdges(0L, 0L, 799L, 278L);
    OpenArea();
    ASSERT_EQ(editor->GetViewRectangle(), GERectangle(0L, 0L, 800L, 279L));
    EXPECT_FALSE(scrollsAt(400.0f, 278.0f));

    tab->PointerStep(Over(3, 3), true, true, false);
    ASSERT_TRUE(tab->IsDragging());
    ASSERT_FALSE(bounds.empty());
    EXPECT_EQ(bounds.back(), viewEdges);
    EXPECT_TRUE(scrollsAt(400.0f, 278.0f));
    EXPECT_LT(scroll->GetDeltaY(), 0.0f);
    EXPECT_FALSE(scrollsAt(400.0f, 150.0f));

    // The view scrolled two tiles: the still pointer stands over another.
    ZVSETSArea::sPickTile = [](const GE2DPoint& p, int32_t& x, int32_t& y) {
        x = int32_t(p.GetX()) / 10;
        y = int32_t(p.GetY()) / 10 + 2;
        return true;
    };
    tab->FollowPointer(Over(6, 25), true);
    EXPECT_FLOAT_EQ(tab->GetTop(), 27.0f);
    // No pick: the computed tile; outside the view: nothing.
    ZVSETSArea::sPickTile = [](const GE2DPoint&, int32_t&, int32_t&) { return false; };
    ZVSETSArea::sComputeTile = [](const GE2DPoint&, int32_t& x, int32_t& y) {
        x = 40;
        y = 30;
        return true;
    };
    tab->FollowPointer(Over(6, 25), true);
    EXPECT_FLOAT_EQ(tab->GetRight(), 40.0f);
    EXPECT_FLOAT_EQ(tab->GetTop(), 30.0f);
    ZVSETSArea::sComputeTile = [](const GE2DPoint&, int32_t& x, int32_t& y) {
        x = 50;
        y = 50;
        return true;
    };
    tab->FollowPointer(GE2DPoint(400.0f, 300.0f), true);
    EXPECT_FLOAT_EQ(tab->GetRight(), 40.0f);
    EXPECT_TRUE(editor->GetAreaHighlightVisible());
    EXPECT_FLOAT_EQ(editor->GetAreaHighlightRectangle().GetRight(), 40.0f);

    tab->PointerStep(Over(6, 25), false, false, true);
    EXPECT_FALSE(tab->IsDragging());
    EXPECT_FLOAT_EQ(tab->GetLeft(), 3.0f);
    EXPECT_FLOAT_EQ(tab->GetBottom(), 3.0f);
    EXPECT_FLOAT_EQ(tab->GetRight(), 40.0f);
    EXPECT_FLOAT_EQ(tab->GetTop(), 30.0f);
    EXPECT_EQ(bounds.back(), screenEdges);
    EXPECT_FALSE(scrollsAt(400.0f, 278.0f));
    EXPECT_TRUE(scrollsAt(799.0f, 300.0f));
    EXPECT_GT(scroll->GetDeltaX(), 0.0f);

    // Leaving the tab during a drag also frees the pointer.
    bounds.clear();
    ZVSETSArea::sPickTile = [](const GE2DPoint& p, int32_t& x, int32_t& y) {
        x = int32_t(p.GetX()) / 10;
        y = int32_t(p.GetY()) / 10;
        return true;
    };
    tab->PointerStep(Over(1, 1), true, true, false);
    screen->ShowTab(kzvTSFirstTabButton + kzvTSTrigger, true);
    ASSERT_EQ(bounds.size(), 2u);
    EXPECT_EQ(bounds[0], viewEdges);
    EXPECT_EQ(bounds[1], screenEdges);
    scroll->pollPeriods = nullptr;
}

// Where the ray meets no terrain: the level of the tile nearest its
// crossing of height 0, rounded to a tile and held on the map.
TEST(AreaTileUnderRay, MeetsTheNearestTilesLevelAndStaysOnTheMap)
{
    struct Case {
        GE3DPoint start;
        GEVector direction;
        float level;
        uint32_t size;
        bool found;
        int32_t x, y;
    };
    const Case cases[] = {
        {GE3DPoint(5.0f, 5.0f, 10.0f), GEVector(1.0f, 0.0f, -1.0f), 2.0f, 64, true, 13, 5},
        {GE3DPoint(0.0f, 0.0f, 10.0f), GEVector(0.5f, 0.25f, -1.0f), 1.0f, 64, true, 5, 2},
        {GE3DPoint(0.0f, 0.0f, 10.0f), GEVector(0.5f, 0.25f, -1.0f), -1.0f, 64, true, 6, 3},
        {GE3DPoint(0.0f, 0.0f, 10.0f), GEVector(10.0f, -1.0f, -1.0f), 0.0f, 64, true, 63, 0},
        {GE3DPoint(0.0f, 0.0f, 10.0f), GEVector(1.0f, 0.0f, 0.0f), 0.0f, 64, false, 0, 0},
        {GE3DPoint(0.0f, 0.0f, 10.0f), GEVector(1.0f, 0.0f, -1.0f), 0.0f, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        GE3DPoint asked(-1.0f, -1.0f, -1.0f);
        const auto level = [&](const GE3DPoint& crossing) {
            asked = crossing;
            return c.level;
        };
        int32_t x = -7, y = -7;
        const bool found = ZVSETileUnderRay(GE3DLine(c.start, c.direction), level, c.size, x, y);
        EXPECT_EQ(found, c.found) << c.direction.GetX();
        if (!c.found) continue;
        EXPECT_FLOAT_EQ(asked.GetZ(), 0.0f);
        EXPECT_EQ(x, c.x) << c.direction.GetX();
        EXPECT_EQ(y, c.y) << c.direction.GetX();
    }
}

} // namespace
