// The unit page's walls, gates and cargo: a wall line dragged with the
// mouse, a gate put into it, units placed over a transport going aboard,
// the cargo list of the selection and its remove button, each through Undo
// and Redo where they are steps of it.

#include <algorithm>
#include <string>
#include <vector>

#include "EditorUnitsFixture.h"
#include "corvane/ui/UIButton.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr uint8_t kLand = 2;
constexpr int32_t kWallId = 60, kGateId = 61, kGateNode = 600;

class WallsAndCargoTest : public EditorUnitsFixture {
protected:
    void SetUp() override
    {
        EditorUnitsFixture::SetUp();
        savedView = ZVGetWorldView();
        // Screen point (x, y) lies over ground point (x / 20, y / 20).
        ZVGetWorldView().pickGround = [](const GE2DPoint& p, GE3DPoint& g) {
            g = GE3DPoint(p.GetX() / 20.0f, p.GetY() / 20.0f, 0.0f);
            return true;
        };
        editor->SwitchPage(kSEPageTable[3].mGroup, 3);
        page = dynamic_cast<ZVSEUnit*>(editor->GetUnitPage());
        ASSERT_NE(page, nullptr);
        page->GetCivFilter()->SetChecked(false);
        manager->UpdateUI(GE2DPoint());
    }
    void TearDown() override
    {
        ZVGetWorldView() = savedView;
        ZVSEUnit::sPickUnit = nullptr;
        EditorUnitsFixture::TearDown();
    }
    // Chooses a listed class of the page's category of buildings or land
    // units and starts placing it for player 1.
    void Choose(int32_t classId, uint32_t category)
    {
        page->GetTypeButton(category)->Check();
        page->UpdateUnitList(true, false);
        ASSERT_TRUE(page->GetUnitList()->ChooseClass(classId));
        page->StartPlacement();
        ASSERT_TRUE(page->GetPlacing());
    }
    static GE2DPoint AtTile(int32_t x, int32_t y) { return GE2DPoint(float(x) * 20.0f, float(y) * 20.0f); }
    void Press(const GE2DPoint& at)
    {
        mouse.entities[3].pressed = true;
        mouse.entities[3].value = 1;
        page->UpdateMouse(at);
        mouse.EndFrame();
    }
    void Hover(const GE2DPoint& at)
    {
        page->UpdateMouse(at);
        mouse.EndFrame();
    }
    void Release(const GE2DPoint& at)
    {
        mouse.entities[3].unpressed = true;
        mouse.entities[3].value = 0;
        page->UpdateMouse(at);
        mouse.EndFrame();
    }
    void RightClick(const GE2DPoint& at)
    {
        mouse.entities[4].unpressed = true;
        page->UpdateMouse(at);
        mouse.EndFrame();
    }
    // The player's units of a class by their tiles, in tile order.
    std::vector<std::pair<int32_t, int32_t>> TilesOf(uint32_t player, int32_t classId) const
    {
        std::vector<std::pair<int32_t, int32_t>> tiles;
        for (RTSUnit* u = mPlayers[player]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* unit = dynamic_cast<ZVUnit*>(u);
            if (unit != nullptr && unit->GetClass() != nullptr && unit->GetClass()->mId == classId &&
                !u->GetIsQueuedForRemoval() && unit->GetTile() != nullptr)
                tiles.emplace_back(int32_t(unit->GetTileX()), int32_t(unit->GetTileY()));
        }
        std::sort(tiles.begin(), tiles.end());
        return tiles;
    }
    // A wall segment class (flag 26) and its gate (kind 25) of technology
    // kGateNode; the gate replaces walls as the game does.
    void MakeWallAndGate()
    {
        ZVUnitClass* wall = Listed(kWallId, 2, 0);
        wall->mClassFlags.Set(26);
        ZVUnitClass* gate = Listed(kGateId, 25, 0);
        gate->mTechNodeId = kGateNode;
        ZVEconomyNode node;
        node.mClassId = kGateId;
        gEconomy.mNodes[kGateNode] = node;
        ZVGetEconomyServices().mReplaceUnit = [](ZVComplexUnit& old, ZVUnitClass& by, RTSPlayer* owner) {
            return ZVUUReplaceUnit(&old, owner->GetPlayerNumber(), &by);
        };
    }

    ZVUIWorldView savedView;
    ZVSEUnit* page = nullptr;
};

TEST_F(WallsAndCargoTest, ADraggedWallLineIsLaidOnReleaseAndUndoTakesItAway)
{
    MakeWallAndGate();
    Choose(kWallId, 3);
    ASSERT_TRUE(page->GetWallMode());
    // The preview follows the mouse: one piece before the press, the line
    // from the press to the mouse while the button is held.
    Hover(AtTile(20, 20));
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 1u);
    Press(AtTile(20, 20));
    EXPECT_TRUE(page->GetWallStarted());
    Hover(AtTile(24, 20));
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 5u);
    EXPECT_EQ(Count(1), 0u) << "nothing is laid before the release";
    Release(AtTile(24, 20));
    ui->ExecuteActions();
    const std::vector<std::pair<int32_t, int32_t>> line = {{20, 20}, {21, 20}, {22, 20}, {23, 20}, {24, 20}};
    EXPECT_EQ(TilesOf(1, kWallId), line);
    for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        const ZVComplexUnit* piece = dynamic_cast<ZVUnit*>(u)->GetComplexUnit();
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->mConstructionComplete, 1) << "a laid wall is complete";
        EXPECT_EQ(piece->mHitPoints, piece->GetMaxHitPoints());
    }
    EXPECT_TRUE(page->GetWallMode()) << "the next line may be laid at once";
    EXPECT_EQ(Count(2), 0u);
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(Count(1), 0u);
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_EQ(TilesOf(1, kWallId), line);
    // A right release ends laying walls.
    RightClick(AtTile(24, 20));
    EXPECT_FALSE(page->GetWallMode());
    EXPECT_FALSE(page->GetPlacing());
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
}

TEST_F(WallsAndCargoTest, AGateReplacesTheWallLineItIsPutIntoAndNowhereElse)
{
    MakeWallAndGate();
    ASSERT_TRUE(ZVSEAPlaceWall::Queue(20.0f, 20.0f, 24.0f, 20.0f, 1, kWallId));
    ui->ExecuteActions();
    ASSERT_EQ(TilesOf(1, kWallId).size(), 5u);
    Choose(kGateId, 3);
    ASSERT_TRUE(page->GetGateMode());
    // Away from the wall no gate fits: a click there places nothing. The
    // tile lies inside the map's part of the screen (above the panel), so
    // the gate's search runs there.
    Hover(AtTile(22, 16));
    EXPECT_EQ(page->GetGateLine(), 0);
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
    Press(AtTile(22, 16));
    ui->ExecuteActions();
    EXPECT_EQ(TilesOf(1, kWallId).size(), 5u);
    // On the wall's middle the line fits: the preview shows the gate, and
    // the click puts it in place of the five segments.
    Hover(AtTile(22, 20));
    EXPECT_EQ(page->GetGateLine(), 1);
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 1u);
    Press(AtTile(22, 20));
    ui->ExecuteActions();
    EXPECT_TRUE(TilesOf(1, kWallId).empty());
    EXPECT_EQ(TilesOf(1, kGateId).size(), 5u);
    EXPECT_TRUE(page->GetGateMode()) << "the next gate may be placed at once";
    RightClick(AtTile(22, 20));
    EXPECT_FALSE(page->GetGateMode());
}

TEST_F(WallsAndCargoTest, TheEditorPutsAGateWhoseTechnologyItsOwnerCannotUseYet)
{
    // In play a gate's technology opens once a wall is built; the editor
    // places it before, as it places any class. A game still refuses it.
    MakeWallAndGate();
    gEconomy.mNodes[kGateNode].mAvailable = false;
    const bool editorMode = ZVGetEconomyServices().mEditorMode;
    const struct {
        bool editor;
        size_t parts;
    } cases[] = {{false, 0u}, {true, 5u}};
    int32_t y = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editor ? "editor" : "game");
        ASSERT_TRUE(ZVSEAPlaceWall::Queue(20.0f, float(y), 24.0f, float(y), 1, kWallId));
        ui->ExecuteActions();
        ASSERT_EQ(TilesOf(1, kWallId).size(), 5u);
        ZVGetEconomyServices().mEditorMode = c.editor;
        const bool placed = ZVUCGate::PlaceGate(22, y, mPlayers[1]->GetPlayerNumber(), kGateNode, 1);
        ZVGetEconomyServices().mEditorMode = editorMode;
        ui->ExecuteActions();
        EXPECT_EQ(placed, c.parts != 0);
        EXPECT_EQ(TilesOf(1, kGateId).size(), c.parts);
        // The next line on a map without this one's walls.
        for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
            if (dynamic_cast<ZVUnit*>(u)->GetClass()->mId == kWallId) mPlayers[1]->QueueUnitRemoval(*u, false);
        mPlayers[1]->RemoveQueuedUnits();
        y += 4;
    }
}

TEST_F(WallsAndCargoTest, TheMediaHeldForAWallOrGateAreLetGoOnlyAtTheCopyStepAfterThePlacingEnds)
{
    // The frame drawn after the placing ended may still show the preview
    // made of the class's media: they go at the form's next copy step,
    // when no frame is being drawn.
    MakeWallAndGate();
    for (const int32_t classId : {kWallId, kGateId}) {
        SCOPED_TRACE(classId);
        Choose(classId, 3);
        ASSERT_TRUE(page->GetWallMode() || page->GetGateMode());
        Hover(AtTile(22, 20));
        RightClick(AtTile(22, 20));
        EXPECT_FALSE(page->GetWallMode() || page->GetGateMode());
        EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
        EXPECT_EQ(page->GetEndedMediaCount(), 1u) << "held past the end of the placing";
        editor->CopyData();
        EXPECT_EQ(page->GetEndedMediaCount(), 0u) << "let go at the copy step";
    }
}

// What the picker finds under the mouse in the next tests: one unit at one
// screen point.
ZVSEUnitRef gPicked{0, 0};
GE2DPoint gPickedAt;

TEST_F(WallsAndCargoTest, AGateDoubleClickedIsLiftedWholeAndPlacedAgainIntoAnotherLine)
{
    MakeWallAndGate();
    ASSERT_TRUE(ZVSEAPlaceWall::Queue(20.0f, 20.0f, 24.0f, 20.0f, 1, kWallId));
    ASSERT_TRUE(ZVSEAPlaceWall::Queue(20.0f, 14.0f, 24.0f, 14.0f, 1, kWallId));
    ui->ExecuteActions();
    ASSERT_EQ(TilesOf(1, kWallId).size(), 10u);
    Choose(kGateId, 3);
    Hover(AtTile(22, 20));
    Press(AtTile(22, 20));
    ui->ExecuteActions();
    const std::vector<std::pair<int32_t, int32_t>> first = {{20, 20}, {21, 20}, {22, 20}, {23, 20}, {24, 20}};
    ASSERT_EQ(TilesOf(1, kGateId), first);
    RightClick(AtTile(22, 20));
    ASSERT_FALSE(page->GetPlacing());
    // Any other part's double click lifts the whole gate: here its end post.
    RTSUnit* post = nullptr;
    for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (dynamic_cast<ZVUnit*>(u)->GetClass()->mId == kGateId && dynamic_cast<ZVUnit*>(u)->GetTileX() == 20) post = u;
    ASSERT_NE(post, nullptr);
    gPicked = ZVSERefOf(*post);
    gPickedAt = AtTile(20, 20);
    ZVSEUnit::sPickUnit = [](const GE2DPoint& p) {
        return p.GetX() == gPickedAt.GetX() && p.GetY() == gPickedAt.GetY() ? gPicked : ZVSEUnitRef{0, 0};
    };
    const size_t undoable = ui->GetUndoCount();
    mouse.entities[3].pressed = mouse.entities[3].doublePressed = true;
    mouse.entities[3].value = 1;
    page->UpdateMouse(gPickedAt);
    mouse.EndFrame();
    EXPECT_TRUE(page->GetGateMode()) << "the lifted gate is placed next";
    EXPECT_TRUE(page->GetGateLifted());
    EXPECT_FALSE(page->GetMoveTool().GetMoving()) << "a gate is lifted, not moved";
    ui->ExecuteActions();
    EXPECT_TRUE(TilesOf(1, kGateId).empty()) << "no part of the gate is left on the map";
    EXPECT_EQ(ui->GetUndoCount(), undoable) << "a lifted gate is no step of Undo, as a placed one is none";
    // The button still held over the other line places nothing; once it is
    // let go, the next press puts the gate into that line.
    Hover(AtTile(22, 14));
    EXPECT_EQ(page->GetGateLine(), 1);
    Release(AtTile(22, 14));
    ui->ExecuteActions();
    EXPECT_TRUE(TilesOf(1, kGateId).empty());
    Hover(AtTile(22, 14));
    EXPECT_FALSE(page->GetGateLifted());
    Press(AtTile(22, 14));
    ui->ExecuteActions();
    const std::vector<std::pair<int32_t, int32_t>> second = {{20, 14}, {21, 14}, {22, 14}, {23, 14}, {24, 14}};
    EXPECT_EQ(TilesOf(1, kGateId), second);
    EXPECT_TRUE(TilesOf(1, kWallId).empty());
    RightClick(AtTile(22, 14));
    EXPECT_FALSE(page->GetGateMode());
}

// Delete takes a selected gate away whole, not the one part the click
// selected; what else is selected goes as before, a step of Undo.
TEST_F(WallsAndCargoTest, DeleteTakesASelectedGateAwayWholeAndUndoBringsBackOnlyTheOtherUnits)
{
    MakeWallAndGate();
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnit* a = Place(soldier, 1, 30.0f, 15.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(ZVSEAPlaceWall::Queue(20.0f, 20.0f, 24.0f, 20.0f, 1, kWallId));
    ASSERT_TRUE(ZVSEAPlaceWall::Queue(20.0f, 14.0f, 24.0f, 14.0f, 1, kWallId));
    ui->ExecuteActions();
    for (int32_t y : {20, 14}) {
        ASSERT_TRUE(ZVSEAPlaceGate::Queue(22, y, 1, kGateNode, 1));
        ui->ExecuteActions();
    }
    ASSERT_EQ(TilesOf(1, kGateId).size(), 10u);
    const auto partAt = [&](int32_t x, int32_t y) -> RTSUnit* {
        for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* unit = dynamic_cast<ZVUnit*>(u);
            if (unit->GetClass()->mId == kGateId && unit->GetTileX() == x && unit->GetTileY() == y) return u;
        }
        return nullptr;
    };
    // Shift+Delete over a gate's middle part and a soldier.
    editor->ZVClearSelectedUnits();
    editor->AddSelectedUnit(partAt(22, 20));
    editor->AddSelectedUnit(a);
    const size_t undoable = ui->GetUndoCount();
    ASSERT_TRUE(ZVSEADeleteUnit::QueueForSelection(true));
    ui->ExecuteActions();
    EXPECT_EQ(TilesOf(1, kGateId), (std::vector<std::pair<int32_t, int32_t>>{{20, 14}, {21, 14}, {22, 14}, {23, 14}, {24, 14}}))
        << "no part of the deleted gate is left, the other gate stands";
    EXPECT_TRUE(TilesOf(1, 30).empty());
    EXPECT_EQ(ui->GetUndoCount(), undoable + 1) << "the soldier's deletion alone is a step";
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(TilesOf(1, 30), (std::vector<std::pair<int32_t, int32_t>>{{30, 15}}));
    EXPECT_EQ(TilesOf(1, kGateId).size(), 5u);
    // Delete over the other gate's end post: that gate goes whole too.
    editor->ZVClearSelectedUnits();
    editor->AddSelectedUnit(partAt(24, 14));
    ASSERT_TRUE(ZVSEADeleteUnit::QueueForSelection(false));
    ui->ExecuteActions();
    EXPECT_TRUE(TilesOf(1, kGateId).empty());
    EXPECT_EQ(TilesOf(1, 30).size(), 1u);
}

TEST_F(WallsAndCargoTest, UnitsMovedOverATransportGoAboardAndUndoSetsThemDownWhereTheyStood)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    soldier->mCategoryBytes[0] = 1; // boards transports of kind 17
    ZVUnitClass* wagon = Listed(35, 17, kLand);
    wagon->mGarrisonCapacity = 2;
    ZVUnit* transport = Place(wagon, 1, 20.0f, 20.0f);
    ZVUnit* foreign = Place(wagon, 2, 26.0f, 20.0f);
    ZVUnit* a = Place(soldier, 1, 30.0f, 15.0f);
    ZVUnit* b = Place(soldier, 1, 31.0f, 15.0f);
    ZVUnit* c = Place(soldier, 1, 32.0f, 15.0f);
    ASSERT_TRUE(transport != nullptr && foreign != nullptr && a != nullptr && b != nullptr && c != nullptr);
    ZVComplexUnit* holder = transport->GetComplexUnit();
    static ZVSEUnitRef sUnder[2];
    sUnder[0] = ZVSERefOf(*transport);
    sUnder[1] = ZVSERefOf(*foreign);
    ZVSEUnit::sPickUnit = [](const GE2DPoint& p) {
        if (p.GetX() == 400.0f) return sUnder[0];
        if (p.GetX() == 520.0f) return sUnder[1];
        return ZVSEUnitRef{0, 0};
    };
    const auto move = [&](std::vector<ZVUnit*> units, bool copy, const GE2DPoint& at) {
        editor->ZVClearSelectedUnits();
        for (ZVUnit* u : units) editor->AddSelectedUnit(u);
        EXPECT_TRUE(page->GetMoveTool().BeginMove(ZVSERefOf(*units.front()), copy));
        Hover(at);
        Press(at);
        const bool taken = !page->GetMoveTool().GetMoving();
        ui->ExecuteActions();
        return taken;
    };
    const std::vector<std::pair<int32_t, int32_t>> before = {{30, 15}, {31, 15}, {32, 15}};
    // Three soldiers dropped where the picker finds the wagon do not fit in
    // its two seats: they stand where they were dropped.
    ASSERT_TRUE(move({a, b, c}, false, AtTile(20, 17)));
    EXPECT_TRUE(holder->mCargo.empty());
    EXPECT_EQ(TilesOf(1, 30), (std::vector<std::pair<int32_t, int32_t>>{{20, 17}, {21, 17}, {22, 17}}));
    EXPECT_EQ(ui->Undo(), 0);
    // Another player's wagon takes none: the drop on its tile is refused.
    EXPECT_FALSE(move({a}, false, AtTile(26, 20)));
    EXPECT_TRUE(foreign->GetComplexUnit()->mCargo.empty());
    RightClick(AtTile(26, 20));
    ui->ExecuteActions();
    EXPECT_EQ(TilesOf(1, 30), before);
    // Two go aboard their own, and the wagon becomes the selection.
    ASSERT_TRUE(move({a, b}, false, AtTile(20, 20)));
    EXPECT_EQ(holder->mCargo.size(), 2u);
    EXPECT_EQ(a->GetTile(), nullptr) << "a unit aboard stands on no tile";
    EXPECT_EQ(editor->GetSelectedUnits(), std::vector<RTSUnit*>{transport});
    // Undo sets them down where they stood before the move, giving their
    // seats back; Redo puts them aboard again.
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_TRUE(holder->mCargo.empty());
    EXPECT_EQ(holder->mFreeCapacity, 2);
    EXPECT_EQ(TilesOf(1, 30), before);
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_EQ(holder->mCargo.size(), 2u);
    EXPECT_EQ(ui->Undo(), 0);
    // A copy dropped over the wagon goes aboard; the original stays.
    ASSERT_TRUE(move({c}, true, AtTile(20, 20)));
    EXPECT_EQ(holder->mCargo.size(), 1u);
    EXPECT_EQ(TilesOf(1, 30), before);
    EXPECT_EQ(Count(1), 5u);
    // The wagon goes with the copy aboard.
    ASSERT_TRUE(ZVSEADeleteUnit::QueueForUnit(ZVSERefOf(*transport)));
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 3u);
}

TEST_F(WallsAndCargoTest, UnitsPlacedOverATransportGoAboardAndTheCargoListRemovesThem)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    soldier->mCategoryBytes[0] = 1; // boards transports of kind 17
    ZVUnitClass* wagon = Listed(35, 17, kLand);
    wagon->mGarrisonCapacity = 2;
    ZVUnit* transport = Place(wagon, 1, 20.0f, 20.0f);
    ZVUnit* foreign = Place(wagon, 2, 26.0f, 20.0f);
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(foreign, nullptr);
    ZVComplexUnit* holder = transport->GetComplexUnit();
    ASSERT_NE(holder, nullptr);
    // The picker finds the transport at tile (20, 20) and the other
    // player's at (26, 20).
    static ZVSEUnitRef sUnder[2];
    sUnder[0] = ZVSERefOf(*transport);
    sUnder[1] = ZVSERefOf(*foreign);
    ZVSEUnit::sPickUnit = [](const GE2DPoint& p) {
        if (p.GetX() == 400.0f) return sUnder[0];
        if (p.GetX() == 520.0f) return sUnder[1];
        return ZVSEUnitRef{0, 0};
    };
    Choose(30, 0);
    struct Case {
        const char* what;
        GE2DPoint at;
        size_t aboard;
    } const cases[] = {
        {"over the transport: aboard", AtTile(20, 20), 1},
        {"again: the second seat", AtTile(20, 20), 2},
        {"a full transport takes no more", AtTile(20, 20), 2},
        {"another player's transport takes none", AtTile(26, 20), 2},
        {"open ground: on the map", AtTile(30, 15), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hover(c.at);
        editor->ZVClearSelectedUnits();
        Press(c.at);
        ui->ExecuteActions();
        EXPECT_EQ(holder->mCargo.size(), c.aboard);
        if (c.at.GetX() == 400.0f && c.aboard != 2) {
            EXPECT_EQ(editor->GetSelectedUnits(), std::vector<RTSUnit*>{transport}) << "the transport is selected";
        }
    }
    EXPECT_EQ(TilesOf(1, 30), (std::vector<std::pair<int32_t, int32_t>>{{30, 15}}))
        << "no soldier stands where a transport refused it";
    EXPECT_TRUE(foreign->GetComplexUnit()->mCargo.empty());
    editor->ZVClearSelectedUnits();
    editor->AddSelectedUnit(transport);
    // The cargo list shows what the selection carries.
    page->Update();
    ASSERT_EQ(page->GetCargo().size(), 2u);
    EXPECT_EQ(page->GetCargoList()->GetLineCount(), 2u);
    EXPECT_EQ(page->GetRemoveCargoButton()->GetDisplayMode(), 1u);
    // Removing the chosen line deletes that soldier, giving its seat back;
    // Undo puts it aboard again.
    const ZVSEUnitRef removed = page->GetCargo()[0];
    page->GetRemoveCargoButton()->FireTriggerEvent(kzvTriggerReleased);
    manager->UpdateUI(GE2DPoint());
    ui->ExecuteActions();
    EXPECT_EQ(ZVSEFindUnit(removed), nullptr);
    EXPECT_EQ(holder->mCargo.size(), 1u);
    page->Update();
    EXPECT_EQ(page->GetCargo().size(), 1u);
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(holder->mCargo.size(), 2u);
    page->Update();
    EXPECT_EQ(page->GetCargo().size(), 2u);
    // Without a carrier selected the cargo controls go.
    editor->ZVClearSelectedUnits();
    page->Update();
    EXPECT_TRUE(page->GetCargo().empty());
    EXPECT_EQ(page->GetRemoveCargoButton()->GetDisplayMode(), 0u);
    RightClick(AtTile(30, 15));
    // The transport goes with its cargo.
    ASSERT_TRUE(ZVSEADeleteUnit::QueueForUnit(ZVSERefOf(*transport)));
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 1u);
}

} // namespace
