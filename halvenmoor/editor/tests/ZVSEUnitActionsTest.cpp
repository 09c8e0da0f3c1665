// The editor's unit edits on a small world: placing from the preview,
// deleting, turning, each stepped back and forward by Undo and Redo, and a
// world replacement that leaves no step naming the old world's units.

#include <cmath>
#include <string>
#include <vector>

#include "EditorUnitsFixture.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

using UnitActionsTest = EditorUnitsFixture;

// Each domain is one bit, so a class can have several: kAir | kLand is 3.
constexpr uint8_t kAir = 1, kLand = 2, kWater = 4;

TEST_F(UnitActionsTest, TheCategoryIsTheFirstRuleThatMatches)
{
    struct Case {
        const char* what;
        int32_t kind;
        uint8_t domain;
        int32_t unitType;
        uint32_t category;
    };
    // The mixed cases fix the order of the rules. A flying unit of type 27 is a hero, so hero
    // comes before air. A flying building is air, so air comes before building, and a land and
    // water unit is 0, so land comes before water. What matches nothing gets 5.
    const Case cases[] = {
        {"a land unit", 5, kLand, 0, 0},
        {"an aircraft", 5, kAir | kLand, 0, 1},
        {"a ship", 5, kWater, 0, 2},
        {"a building", 19, 0, 0, 3},
        {"a building that flies counts as air", 19, kAir, 0, 1},
        {"a hero by kind", 23, kLand, 0, 4},
        {"a hero by unit type", 5, kAir, 27, 4},
        {"a land and water unit counts as land", 5, kLand | kWater, 0, 0},
        {"no domain at all", 5, 0, 0, 5},
    };
    // Each case lists its class under a new id, so no case picks up the fields set for another.
    int32_t id = 100;
    for (const Case& c : cases) {
        ZVUnitClass* unitClass = Listed(id++, c.kind, c.domain);
        unitClass->mUnitType = c.unitType;
        EXPECT_EQ(ZVSEUnitCategory(*unitClass), c.category) << c.what;
    }
}

TEST_F(UnitActionsTest, BuildingsAndLargeUnitsStandOnTheirFootprintsCornerTile)
{
    ZVUnitClass* hall = Listed(31, 19, 0, 3);
    ZVUnitClass* soldier = Listed(30, 5, kLand, 1);
    ZVUnitClass* wagon = Listed(32, 5, kLand, 2);
    GETransformation ghost;
    // The ghost lies off the whole numbers, so a result taken from the tile can be told from one
    // taken from the ghost.
    ghost.SetPosition(10.3f, 10.6f, 1.0f);
    const GETransformation building = ZVSEPlacementOf(*hall, 10, 10, ghost);
    // Size 3 around tile 10 starts at 9, and so does size 2 below. Both agree with 10 minus half
    // the size rounded down, as 3 / 2 and 2 / 2 are both 1.
    EXPECT_FLOAT_EQ(building.GetX(), 9.0f);
    EXPECT_FLOAT_EQ(building.GetY(), 9.0f);
    const GETransformation large = ZVSEPlacementOf(*wagon, 10, 10, ghost);
    EXPECT_FLOAT_EQ(large.GetX(), 9.0f);
    EXPECT_FLOAT_EQ(large.GetY(), 9.0f);
    const GETransformation small = ZVSEPlacementOf(*soldier, 10, 10, ghost);
    // A unit of size 1 keeps the ghost's exact position, height included, instead of snapping to
    // the tile.
    EXPECT_FLOAT_EQ(small.GetX(), 10.3f);
    EXPECT_FLOAT_EQ(small.GetY(), 10.6f);
    EXPECT_FLOAT_EQ(small.GetZ(), 1.0f);
}

TEST_F(UnitActionsTest, APlacedUnitIsInTheWorldUndoRemovesItAndRedoPlacesItAgain)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    Ghost(soldier, 1, 21.0f, 22.0f);
    ASSERT_TRUE(ZVSEAPlaceUnit::CommitGhosts(gWorld.GetGhosts(), 1));
    EXPECT_EQ(Count(1), 0u) << "the placement waits in the queue";
    ui->ExecuteActions();
    ASSERT_EQ(Count(1), 1u);
    RTSUnit* placed = mPlayers[1]->GetFirstUnit();
    auto* unit = dynamic_cast<ZVUnit*>(placed);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetClass(), soldier);
    ASSERT_NE(unit->GetTile(), nullptr);
    EXPECT_TRUE(unit->GetTile()->ContainsUnit(unit)) << "the unit stands on its tile at once";
    EXPECT_EQ(ui->GetUndoCount(), 1u);
    // Undo and Redo give 0 for a step taken and 7 when there is none. From here on the unit is
    // checked through the player's count, not through the pointers above.
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(Count(1), 0u);
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_EQ(Count(1), 1u);
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(ui->Undo(), 7) << "nothing more to step back";
    EXPECT_EQ(Count(1), 0u);
    EXPECT_EQ(Count(2), 0u) << "the other player got nothing";
}

TEST_F(UnitActionsTest, ThePreviewDecidesWhatIsPlaced)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnitClass* flagged = Listed(33, 5, kLand);
    // With this flag set, one invalid ghost stops the whole commit, where a plain class just loses
    // that ghost.
    flagged->mClassFlags.Set(55);
    ZVUnitClass* wall = Listed(34, 19, 0, 1);
    wall->mCategory = 1;
    // A unit already standing on tile (25, 25) makes a preview there invalid.
    ASSERT_NE(Place(soldier, 2, 25.0f, 25.0f), nullptr);
    struct Case {
        const char* what;
        std::vector<std::pair<ZVUnitClass*, float>> ghosts; // class and x (y is 25)
        uint32_t placed;
    };
    // In the last case the ghost at 25 is invalid and passed over, the one at 21 is placed and the
    // one at 23 is ignored, so the order of the ghosts matters.
    const Case cases[] = {
        {"an invalid plain ghost is skipped", {{soldier, 21.0f}, {soldier, 25.0f}}, 1},
        {"an invalid flagged ghost among several places nothing", {{flagged, 21.0f}, {flagged, 25.0f}}, 0},
        {"a lone invalid flagged ghost places nothing either", {{flagged, 25.0f}}, 0},
        {"a category-1 building places its first valid ghost only", {{wall, 25.0f}, {wall, 21.0f}, {wall, 23.0f}}, 1},
    };
    for (const Case& c : cases) {
        // Ghosts left from the case before would otherwise be committed with this one's.
        gWorld.GetGhosts().Clear();
        for (const auto& [unitClass, x] : c.ghosts) Ghost(unitClass, 1, x, 25.0f, true);
        const bool queued = ZVSEAPlaceUnit::CommitGhosts(gWorld.GetGhosts(), 1);
        // The return value tells whether anything was queued, so it is false when the preview
        // yields no unit.
        EXPECT_EQ(queued, c.placed != 0) << c.what;
        ui->ExecuteActions();
        EXPECT_EQ(Count(1), c.placed) << c.what;
        // Undoing until nothing is left empties player 1 for the next case. Player 2's unit at x
        // 25 has to stay, because every case needs that spot blocked.
        while (ui->Undo() == 0) {
        }
        ASSERT_EQ(Count(1), 0u) << c.what;
    }
}

TEST_F(UnitActionsTest, DeleteTakesTheFirstSelectedUnitOrWithShiftEveryOne)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    for (bool all : {false, true}) {
        std::vector<ZVUnit*> units;
        // The three units stand at x 20, 21 and 22 with facings 0, 0.5 and 1.
        for (int i = 0; i < 3; ++i) units.push_back(Place(soldier, 1, 20.0f + float(i), 22.0f, 0.5f * float(i)));
        for (ZVUnit* u : units) editor->AddSelectedUnit(u);
        ASSERT_TRUE(ZVSEADeleteUnit::QueueForSelection(all));
        ui->ExecuteActions();
        EXPECT_EQ(Count(1), all ? 0u : 2u) << all;
        EXPECT_EQ(editor->GetSelectedUnits().size(), all ? 0u : 2u) << "deleted units leave the selection";
        // Undo makes them again where they stood.
        EXPECT_EQ(ui->Undo(), 0);
        ASSERT_EQ(Count(1), 3u);
        std::vector<float> xs;
        // The undone units are new objects, so they are found through the player's list and not
        // through the pointers in units.
        for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            xs.push_back(dynamic_cast<ZVUnit*>(u)->GetPosition3D().GetX());
            EXPECT_EQ(dynamic_cast<ZVUnit*>(u)->GetClass(), soldier);
        }
        // Sorting makes the check independent of the order in which the undo put the units back.
        std::sort(xs.begin(), xs.end());
        EXPECT_EQ(xs, (std::vector<float>{20.0f, 21.0f, 22.0f}));
        // Redo deletes the units the undo made.
        EXPECT_EQ(ui->Redo(), 0);
        EXPECT_EQ(Count(1), all ? 0u : 2u);
        // The next round starts from an empty world.
        editor->ZVClearSelectedUnits();
        for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) editor->AddSelectedUnit(u);
        // The result is not checked: in the second round the redo has already deleted all three
        // units, so the selection is empty and nothing is queued.
        ZVSEADeleteUnit::QueueForSelection(true);
        ui->ExecuteActions();
        ASSERT_EQ(Count(1), 0u);
    }
    EXPECT_FALSE(ZVSEADeleteUnit::QueueForSelection(true)) << "nothing selected queues nothing";
    // The reference pairs a player with a unit id, so a unit can be looked up when needed and
    // found missing.
    EXPECT_FALSE(ZVSEADeleteUnit::QueueForUnit(ZVSEUnitRef{1, 12345})) << "no such unit queues nothing";
}

// The program quitting with the editor open: the world lets go of its units
// first, then the editor of its selection, whose last reference puts each
// unit back into its pool, by deselecting it or by clearing the selection.
TEST_F(UnitActionsTest, AUnitTheWorldLetGoOfGoesBackToItsPoolWithTheSelectionsLastReference)
{
    ZVUnitClass* c = Listed(41, 5, 0);
    for (const bool one : {true, false}) {
        SCOPED_TRACE(one ? "deselected" : "selection cleared");
        ZVUnit* unit = Place(c, 1, 10.0f, 10.0f);
        ASSERT_NE(unit, nullptr);
        ZVComplexUnit* full = unit->GetComplexUnit();
        ASSERT_NE(full, nullptr);
        editor->AddSelectedUnit(unit);
        // Removal takes two steps: the unit is queued, then the queue is emptied. After that the
        // selection is what keeps it alive.
        mPlayers[1]->QueueUnitRemoval(*unit, false);
        mPlayers[1]->RemoveQueuedUnits();
        // The address is compared with the list of live units and not followed, so the check also
        // works once the unit is back in its pool.
        const auto live = [full] {
            const std::vector<ZVComplexUnit*> units = ZVComplexUnit::GetLiveUnits();
            return std::find(units.begin(), units.end(), full) != units.end();
        };
        EXPECT_TRUE(live()) << "the selection still holds it";
        if (one)
            editor->RemoveSelectedUnit(unit);
        else
            editor->ZVClearSelectedUnits();
        EXPECT_FALSE(live());
        EXPECT_TRUE(editor->GetSelectedUnits().empty());
    }
}

TEST_F(UnitActionsTest, DeletingATransportTakesItsCargoAlong)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnitClass* wagon = Listed(35, 5, kLand);
    wagon->mGarrisonCapacity = 10;
    ZVUnit* transport = Place(wagon, 1, 20.0f, 20.0f);
    ZVUnit* rider = Place(soldier, 1, 21.0f, 20.0f);
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(rider, nullptr);
    // The rider still counts as a unit of the player while aboard, which is why the count below
    // stays 2.
    transport->GetComplexUnit()->AddCargo(rider->GetComplexUnit());
    ASSERT_EQ(Count(1), 2u);
    // The transport alone is named here, so a count of 0 afterwards shows that the rider went with
    // it.
    ASSERT_TRUE(ZVSEADeleteUnit::QueueForUnit(ZVSERefOf(*transport)));
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 0u);
}

TEST_F(UnitActionsTest, TurningTheSelectionIsUndoneUnitByUnit)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnitClass* wall = Listed(34, 19, 0, 1);
    wall->mCategory = 1;
    // The units belong to two players and start with different facings, so the undo must restore a
    // value per unit.
    ZVUnit* a = Place(soldier, 1, 20.0f, 20.0f, 0.25f);
    ZVUnit* b = Place(soldier, 2, 22.0f, 20.0f, -1.0f);
    ZVUnit* w = Place(wall, 1, 24.0f, 20.0f, 0.0f);
    ASSERT_TRUE(a && b && w);
    // The facing is read back after placing instead of being taken as 0, so the later check holds
    // whatever facing a wall is given.
    const float wallFacing = ZVSEFacingOf(*w);
    EXPECT_FALSE(ZVSEARotateUnits::RotateTo(1.5f)) << "nothing selected";
    for (ZVUnit* u : {a, b, w}) editor->AddSelectedUnit(u);
    ASSERT_TRUE(ZVSEARotateUnits::RotateTo(1.5f));
    ui->ExecuteActions();
    EXPECT_FLOAT_EQ(ZVSEFacingOf(*a), 1.5f);
    EXPECT_FLOAT_EQ(ZVSEFacingOf(*b), 1.5f);
    EXPECT_FLOAT_EQ(ZVSEFacingOf(*w), wallFacing) << "a building of category 1 keeps its facing";
    EXPECT_EQ(ui->Undo(), 0);
    // The facing each had (as its orientation kept it) comes back.
    EXPECT_NEAR(ZVSEFacingOf(*a), 0.25f, 1e-3f);
    EXPECT_NEAR(ZVSEFacingOf(*b), -1.0f, 1e-3f);
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_FLOAT_EQ(ZVSEFacingOf(*b), 1.5f);
}

// Where a unit stands and whether its tile holds it.
::testing::AssertionResult StandsAt(ZVUnit* u, float x, float y)
{
    const GE3DPoint& p = u->GetPosition3D();
    // The result carries the actual position, so a failed EXPECT_TRUE says where the unit was.
    if (std::fabs(p.GetX() - x) > 1e-4f || std::fabs(p.GetY() - y) > 1e-4f)
        return ::testing::AssertionFailure() << "at (" << p.GetX() << ", " << p.GetY() << ")";
    // Matching coordinates are not enough: the tile must list the unit too, and the two could
    // drift apart after a move.
    if (u->GetTile() == nullptr || !u->GetTile()->ContainsUnit(u))
        return ::testing::AssertionFailure() << "not on its tile";
    return ::testing::AssertionSuccess();
}

// Two soldiers of player 1 at (20, 20) and (21, 20), both selected.
class MoveTest : public UnitActionsTest {
protected:
    void SetUp() override
    {
        UnitActionsTest::SetUp();
        ZVUnitClass* soldier = Listed(30, 5, kLand);
        a = Place(soldier, 1, 20.0f, 20.0f);
        b = Place(soldier, 1, 21.0f, 20.0f);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // pointers unchecked.
        ASSERT_TRUE(a && b);
        editor->AddSelectedUnit(a);
        editor->AddSelectedUnit(b);
    }
    ZVUnit* a = nullptr;
    ZVUnit* b = nullptr;
    ZVSEMoveTool move;
};

TEST_F(MoveTest, AMovedSelectionStaysPutUntilTheDropAndUndoPutsItBack)
{
    ASSERT_TRUE(move.BeginMove(ZVSERefOf(*b), false));
    // One preview is made for each selected unit, whichever of them was clicked.
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 2u);
    // While the previews follow the mouse the units stand where they were.
    EXPECT_EQ(move.Follow(26.0f, 22.0f), 0u);
    EXPECT_TRUE(StandsAt(a, 20.0f, 20.0f));
    // The drop clears the previews at once but only queues the move, so the units change place
    // when the queue runs.
    ASSERT_TRUE(move.Drop(26.0f, 22.0f));
    EXPECT_FALSE(move.GetMoving());
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
    ui->ExecuteActions();
    EXPECT_TRUE(StandsAt(b, 26.0f, 22.0f)) << "the clicked unit is the anchor";
    // Unit a stood one tile left of the anchor, so it lands at 26 - 1 = 25.
    EXPECT_TRUE(StandsAt(a, 25.0f, 22.0f)) << "the others keep their offsets";
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_TRUE(StandsAt(a, 20.0f, 20.0f));
    EXPECT_TRUE(StandsAt(b, 21.0f, 20.0f));
    EXPECT_EQ(ui->Redo(), 0);
    EXPECT_TRUE(StandsAt(a, 25.0f, 22.0f));
}

TEST_F(MoveTest, ACopyMoveCancelledLeavesNoCopyAndADroppedOneIsUndone)
{
    // The second argument asks for copies: the previews then stand for new units and the selected
    // ones are not moved.
    ASSERT_TRUE(move.BeginMove(ZVSERefOf(*a), true));
    move.CancelMove();
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 2u);
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
    ASSERT_TRUE(move.BeginMove(ZVSERefOf(*a), true));
    ASSERT_TRUE(move.Drop(24.0f, 24.0f));
    ui->ExecuteActions();
    EXPECT_EQ(Count(1), 4u);
    EXPECT_TRUE(StandsAt(a, 20.0f, 20.0f)) << "the originals stay";
    // One step takes back both copies, bringing the count from 4 to 2.
    EXPECT_EQ(ui->Undo(), 0);
    EXPECT_EQ(Count(1), 2u);
}

TEST_F(MoveTest, ADropWhereAPreviewIsInvalidIsIgnored)
{
    ASSERT_NE(Place(ZVGetUnitClass(30), 2, 25.0f, 22.0f), nullptr);
    // With b deselected, a is the sole unit moving, so its one preview decides whether the drop is
    // valid.
    editor->RemoveSelectedUnit(b);
    ASSERT_TRUE(move.BeginMove(ZVSERefOf(*a), false));
    EXPECT_FALSE(move.Drop(25.0f, 22.0f));
    EXPECT_TRUE(move.GetMoving()) << "the user keeps dragging";
    EXPECT_EQ(ui->GetActionCount(), 0u);
    // The refused drop left the move running, so this one works without another BeginMove.
    ASSERT_TRUE(move.Drop(23.0f, 22.0f));
    ui->ExecuteActions();
    EXPECT_TRUE(StandsAt(a, 23.0f, 22.0f));
}

TEST_F(UnitActionsTest, ABuildingOfCategoryOneMovesAloneAndGatesStay)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnitClass* fort = Listed(34, 19, 0, 1);
    fort->mCategory = 1;
    ZVUnitClass* gate = Listed(36, 25, 0, 1);
    ZVUnit* s = Place(soldier, 1, 20.0f, 20.0f);
    ZVUnit* f = Place(fort, 1, 22.0f, 20.0f);
    ZVUnit* g = Place(gate, 1, 24.0f, 20.0f);
    ASSERT_TRUE(s && f && g);
    struct Case {
        const char* what;
        std::vector<ZVUnit*> selection;
        size_t moved;
    };
    // The first selected unit decides: led by the category 1 building, it goes alone; led by the
    // soldier, the building is left out. A gate is dropped wherever it comes, so a selection of
    // just a gate starts no move.
    const Case cases[] = {
        {"the building first moves alone", {f, s}, 1},
        {"after another unit the building stays", {s, f}, 1},
        {"a gate never moves", {g}, 0},
        {"a gate is left out of the rest", {g, s}, 1},
    };
    for (const Case& c : cases) {
        editor->ZVClearSelectedUnits();
        for (ZVUnit* u : c.selection) editor->AddSelectedUnit(u);
        // A new tool for each case keeps the state of one move out of the next.
        ZVSEMoveTool move;
        EXPECT_EQ(move.BeginMove(ZVSERefOf(*c.selection.front()), true), c.moved != 0) << c.what;
        EXPECT_EQ(move.GetCount(), c.moved) << c.what;
        move.CancelMove();
    }
    EXPECT_EQ(Count(1), 3u) << "cancelled copies leave nothing";
}

TEST_F(UnitActionsTest, AWorldReplacementForgetsTheHistoryAndThePreview)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    editor->SwitchPage(kSEPageTable[3].mGroup, 3);
    auto* page = dynamic_cast<ZVSEUnit*>(editor->GetUnitPage());
    ASSERT_NE(page, nullptr);
    Ghost(soldier, 1, 21.0f, 22.0f);
    // Placing through the history gives it a step that names a unit of the present world, which
    // the reload must forget.
    ASSERT_TRUE(ZVSEAPlaceUnit::CommitGhosts(gWorld.GetGhosts(), 1));
    ui->ExecuteActions();
    ASSERT_EQ(ui->GetUndoCount(), 1u);
    page->StartPlacement();
    editor->AddSelectedUnit(mPlayers[1]->GetFirstUnit());
    editor->PrepareReload();
    EXPECT_EQ(ui->GetUndoCount(), 0u);
    EXPECT_EQ(ui->Undo(), 7);
    EXPECT_TRUE(editor->GetSelectedUnits().empty());
    EXPECT_FALSE(page->GetPlacing());
    // The reload preparation drops what refers to the unit, but not the unit itself.
    EXPECT_EQ(Count(1), 1u);
}

TEST_F(UnitActionsTest, ATestPlayStartsFromTheWorldAsShown)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnit* doomed = Place(soldier, 1, 20.0f, 20.0f);
    ASSERT_NE(soldier->CreateUnit(22, 22, 1, false, nullptr, 0.0f), nullptr); // made, not yet taken in
    mPlayers[1]->QueueUnitRemoval(*doomed, false);
    Ghost(soldier, 1, 24.0f, 24.0f);
    // The unit queued for removal still counts and the new one does not yet, so this 1 is the
    // doomed unit.
    ASSERT_EQ(Count(1), 1u);
    gWorld.PrepareForTestPlay();
    EXPECT_EQ(Count(1), 1u) << "the made unit joined, the doomed one went";
    // The count is 1 both before and after, so the address is what shows that the units changed
    // over.
    EXPECT_NE(mPlayers[1]->GetFirstUnit(), doomed);
    EXPECT_EQ(mPlayers[1]->GetPendingUnitCount(), 0u);
    EXPECT_EQ(gWorld.GetGhosts().GetCount(), 0u);
}

} // namespace

namespace {

// The camera class of a land kind, and of scenery's (the sample data's),
// whose units are otherwise simple: a camera is a full unit either way.
class NewCameraTest : public EditorUnitsFixture, public testing::WithParamInterface<int32_t> {};

TEST_P(NewCameraTest, ANewCameraStandsAtTheViewsEyeLookingItsWayWithoutRoll)
{
    EXPECT_EQ(ZVSECreateCameraUnit(), -1) << "no camera class, no camera";
    Listed(359, GetParam(), 0);
    GETransformation& view = gWorld.mCameraControl.mTransformation;
    // The view belongs to the global world, so it is copied here and put back at the end for the
    // tests that follow.
    const GETransformation saved = view;
    const struct {
        float yaw, pitch, roll, x, y;
    } cases[] = {{0.75f, -0.5f, 0.0f, 12.0f, 14.0f}, {-2.0f, -0.9f, 0.25f, 20.0f, 6.0f}};
    for (const auto& c : cases) {
        view.SetOrientationYPR(c.yaw, c.pitch, c.roll);
        view.SetPosition(c.x, c.y, 9.0f);
        const int32_t id = ZVSECreateCameraUnit();
        ASSERT_GE(id, 0);
        RTSUnit* unit = mPlayers[0]->FindUnit(uint32_t(id));
        ASSERT_NE(unit, nullptr) << "the world player's";
        auto* camera = dynamic_cast<ZVUnit*>(unit);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->GetClass()->mId, 359);
        ZVComplexUnit* full = camera->GetComplexUnit();
        ASSERT_NE(full, nullptr) << "a camera keeps its view in its full record";
        EXPECT_GT(full->mHitPoints, 0.0f);
        GE3DPoint at;
        full->GetPosition(at);
        EXPECT_FLOAT_EQ(at.GetX(), c.x);
        EXPECT_FLOAT_EQ(at.GetY(), c.y);
        EXPECT_FLOAT_EQ(at.GetZ(), 9.0f) << "at the eye's height";
        // The remainder brings the difference into half a turn either way, so yaws a full turn
        // apart match: -2.0 and 4.2831853 are the same direction.
        EXPECT_NEAR(std::remainder(full->mOrientation.GetYaw() - c.yaw, 6.2831853f), 0.0f, 1e-3f) << c.yaw;
        EXPECT_NEAR(full->mOrientation.GetPitch(), c.pitch, 1e-3f) << c.yaw;
        // The second case tilts the view by 0.25, and the camera must still come out level.
        EXPECT_NEAR(full->mOrientation.GetRoll(), 0.0f, 1e-4f) << c.yaw;
    }
    view = saved;
}

INSTANTIATE_TEST_SUITE_P(LandAndScenery, NewCameraTest, testing::Values(5, 0));

} // namespace

namespace {

// A unit made again (undo, copy, redo) faces as it faced: its yaw, no
// pitch or roll, whichever way it looks.
TEST_F(UnitActionsTest, AUnitMadeFromARecordKeepsItsFacingOnEverySide)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    // The yaws cover both signs and the range near half a turn, where 3.1 could come back as a
    // negative angle.
    for (float yaw : {0.0f, 1.0f, 2.5f, -2.5f, 3.1f, -1.2f}) {
        ZVUnit* u = Place(soldier, 1, 20.0f, 20.0f, yaw);
        ASSERT_NE(u, nullptr);
        const GEOrientation& o = u->GetComplexUnit()->mOrientation;
        EXPECT_NEAR(std::remainder(o.GetYaw() - yaw, 6.2831853f), 0.0f, 1e-3f) << yaw;
        EXPECT_NEAR(o.GetPitch(), 0.0f, 1e-4f) << yaw;
        EXPECT_NEAR(o.GetRoll(), 0.0f, 1e-4f) << yaw;
        // The record is taken from the standing unit and a second one is made from it, so the
        // facing goes through the record once more.
        ZVUnit* again = ZVSEMakeUnit(ZVSERecordOf(*u));
        ASSERT_NE(again, nullptr);
        EXPECT_NEAR(std::remainder(again->GetComplexUnit()->mOrientation.GetYaw() - yaw, 6.2831853f), 0.0f, 1e-3f)
            << yaw;
        EXPECT_NEAR(again->GetComplexUnit()->mOrientation.GetRoll(), 0.0f, 1e-4f) << yaw;
    }
}

} // namespace
