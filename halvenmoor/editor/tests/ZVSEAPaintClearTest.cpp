// The clearing brush on a small world: it takes every unit under it but the
// camera objects, a building with its attached part once however many
// tiles they cover, stays inside the map at its corners, and Undo and Redo
// bring the units back and take them again.

#include <algorithm>
#include <cmath>
#include <vector>

#include "EditorUnitsFixture.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

constexpr uint8_t kLand = 2;
// The test's camera is listed with the same values as its soldier except for this class id, so the
// id alone makes the brush spare it.
constexpr int32_t kCameraClass = 359;

// Runs the brush through the editor's action queue, as a stroke would, against a map that the
// world and the fixture share. The brush asks for the units on a tile through a static hook, which
// the fixture answers by searching the players' units.
class ClearTest : public EditorUnitsFixture {
protected:
    // The world's map is the fixture's own, lent to the world until the
    // fixture is done with it, then the world's to delete.
    // The fixture's flat map keeps no units in its tiles: a unit stands on
    // every tile of its footprint.
    void SetUp() override
    {
        // The base fixture comes first, since it makes the map that is lent to the world in the
        // next step.
        EditorUnitsFixture::SetUp();
        gWorld.SetMap(mMap.get());
        // The hook below captures nothing and finds the players through this pointer, so it has to
        // be set before the brush runs.
        sFixture = this;
        // A unit is reported for each tile it stands on, so the brush meets a large building many
        // times and has to count it once.
        ZVSEAPaintMoutains::sUnitsOnTile = [](const ZVMap&, int32_t x, int32_t y, std::vector<RTSUnit*>& out) {
            for (auto& p : sFixture->mPlayers)
                for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                    if (Covers(*u, x, y)) out.push_back(u);
        };
    }
    void TearDown() override
    {
        // The hook goes before the pointer it uses, so it can never be called with no fixture
        // behind it.
        ZVSEAPaintMoutains::sUnitsOnTile = nullptr;
        sFixture = nullptr;
        EditorUnitsFixture::TearDown();
        (void)mMap.release();
        // The fixture has let go of the map just before, so it is deleted once, here, and not a
        // second time by its former owner.
        gWorld.SetMap(nullptr);
    }
    static bool Covers(const RTSUnit& u, int32_t x, int32_t y)
    {
        // A removed unit may still be in its player's list while it waits to go; it no longer
        // stands on any tile.
        if (u.GetIsQueuedForRemoval()) return false;
        const auto* simple = dynamic_cast<const ZVUnit*>(&u);
        if (simple == nullptr) return false;
        // A unit without a class counts as one tile, and the larger of size and 1 below does the
        // same for a size of 0.
        const int32_t size = simple->GetClass() != nullptr ? simple->GetClass()->mTileSize : 1;
        // Rounds the position to the nearest tile, which is the footprint's lowest corner: a size
        // of 3 at 12.0 covers the tiles 12 to 14.
        const int32_t x0 = int32_t(std::floor(simple->GetPosition3D().GetX() + 0.5f));
        const int32_t y0 = int32_t(std::floor(simple->GetPosition3D().GetY() + 0.5f));
        return x >= x0 && x < x0 + std::max(size, 1) && y >= y0 && y < y0 + std::max(size, 1);
    }
    static inline ClearTest* sFixture = nullptr;
    // Runs a clearing of the rectangle as a stroke queues it.
    ZVSEAPaintMoutains* Clear(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        auto* action = new ZVSEAPaintMoutains;
        // The top is the larger y: the first test passes 16 as top and 8 as bottom.
        EXPECT_TRUE(action->AddRectangle(left, top, right, bottom));
        ui->AddAction(action);
        ui->ExecuteActions();
        // The caller gets the action to read its count and must give up its reference with
        // Dereference.
        return action;
    }
    uint32_t TilesListing(const RTSUnit* unit) const
    {
        // The width serves for both directions, so the map is taken to be square.
        const int32_t w = int32_t(gWorld.GetGameMap()->GetWidth());
        uint32_t n = 0;
        for (int32_t y = 0; y < w; ++y)
            for (int32_t x = 0; x < w; ++x) n += Covers(*unit, x, y) ? 1 : 0;
        return n;
    }
    uint32_t CountOfClass(uint32_t player, int32_t classId) const
    {
        uint32_t n = 0;
        for (RTSUnit* u = mPlayers[player]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            auto* simple = dynamic_cast<ZVUnit*>(u);
            n += simple != nullptr && simple->GetClass() != nullptr && simple->GetClass()->mId == classId ? 1 : 0;
        }
        return n;
    }
};

TEST_F(ClearTest, ItKeepsCamerasAndTakesABuildingWithWhatIsAttachedOnceAndUndoBringsThemBack)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    ZVUnitClass* camera = Listed(kCameraClass, 5, kLand);
    // Three tiles wide, it covers 12 to 14 both ways when placed at 12, 12, and the tower at 14,
    // 13 stands within that.
    ZVUnitClass* keep = Listed(34, 19, 0, 3);
    ZVUnitClass* tower = Listed(37, 19, 0, 1);
    ZVUnit* s = Place(soldier, 1, 10.0f, 10.0f);
    ZVUnit* c = Place(camera, 1, 11.0f, 10.0f);
    ZVUnit* k = Place(keep, 1, 12.0f, 12.0f);
    ZVUnit* t = Place(tower, 1, 14.0f, 13.0f);
    ZVUnit* far = Place(soldier, 2, 30.0f, 30.0f);
    ASSERT_TRUE(s && c && k && t && far);
    // Attaching ties the two together, so the brush has to treat them as one building and Undo has
    // to restore the tie as well as the units.
    k->GetComplexUnit()->AttachUnit(t->GetComplexUnit());
    ASSERT_GT(TilesListing(k), 1u) << "the building covers several tiles";
    ASSERT_EQ(Count(1), 4u);

    ZVSEAPaintMoutains* clear = Clear(8, 16, 16, 8);
    // The camera at 11, 10 lies under the brush too, so four units are met and three are taken.
    EXPECT_EQ(clear->GetRemovedCount(), 3u) << "the soldier, the building and its part, each once";
    EXPECT_EQ(Count(1), 1u);
    EXPECT_EQ(CountOfClass(1, kCameraClass), 1u) << "the camera stays";
    EXPECT_EQ(Count(2), 1u) << "what stands outside the brush stays";

    ASSERT_EQ(ui->Undo(), 0);
    EXPECT_EQ(Count(1), 4u);
    for (int32_t id : {30, kCameraClass, 34, 37}) EXPECT_EQ(CountOfClass(1, id), 1u) << id;
    // The building and its part are looked up again by class id, since k and t were obtained
    // before the removal.
    ZVComplexUnit* madeTower = nullptr;
    ZVComplexUnit* madeKeep = nullptr;
    for (RTSUnit* u = mPlayers[1]->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
        auto* simple = dynamic_cast<ZVUnit*>(u);
        if (simple->GetClass()->mId == 37) madeTower = simple->GetComplexUnit();
        if (simple->GetClass()->mId == 34) madeKeep = simple->GetComplexUnit();
    }
    ASSERT_TRUE(madeTower && madeKeep);
    // Compared with the keep found after Undo: a tie to the removed one would not do.
    EXPECT_EQ(madeTower->mAttachedTo.Get(), madeKeep) << "the part belongs to its building again";

    ASSERT_EQ(ui->Redo(), 0);
    EXPECT_EQ(Count(1), 1u);
    EXPECT_EQ(CountOfClass(1, kCameraClass), 1u);
    clear->Dereference();
}

TEST_F(ClearTest, AnAttachedUnitUnderTheBrushTakesItsBuildingOutsideIt)
{
    ZVUnitClass* keep = Listed(34, 19, 0, 1);
    ZVUnitClass* tower = Listed(37, 19, 0, 1);
    ZVUnit* k = Place(keep, 1, 20.0f, 20.0f);
    ZVUnit* t = Place(tower, 1, 26.0f, 20.0f);
    ASSERT_TRUE(k && t);
    k->GetComplexUnit()->AttachUnit(t->GetComplexUnit());
    // The brush spans 25 to 27 across, so it touches the tower at 26 but not the keep at 20.
    ZVSEAPaintMoutains* clear = Clear(25, 21, 27, 19);
    EXPECT_EQ(clear->GetRemovedCount(), 2u);
    EXPECT_EQ(Count(1), 0u) << "the outermost owner goes with its part";
    clear->Dereference();
}

TEST_F(ClearTest, DabsAtTheMapsCornersStayInsideTheMap)
{
    ZVUnitClass* soldier = Listed(30, 5, kLand);
    const int32_t w = int32_t(gWorld.GetGameMap()->GetWidth());
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {w - 1, 0}, {0, w - 1}, {w - 1, w - 1}})
        ASSERT_NE(Place(soldier, 1, float(x), float(y)), nullptr);
    ASSERT_EQ(Count(1), 4u);
    // The last two centres lie off the map. Around w, w the brush still overlaps the far corner,
    // while around -5, -5 it spans -9 to -1 and touches no tile, yet the stroke must be accepted
    // and do no harm.
    for (const auto& [x, y] :
         std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {w - 1, 0}, {0, w - 1}, {w - 1, w - 1}, {w, w}, {-5, -5}})
        Clear(x - 4, y + 4, x + 4, y - 4)->Dereference();
    // Each corner's soldier is gone, so cutting the brush at the edge did not lose the outermost
    // tiles.
    EXPECT_EQ(Count(1), 0u);
}

} // namespace
