// The units standing on tiles in the searches: buildings, closed gates and
// wall pieces stop a unit's search unless they let it pass, the modifier
// that lets walls not block steps through wall pieces only, and the moving
// unit never stops itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "PathField.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVAIArea.h"
#include "halvenmoor/pathing/ZVAIPathGoalModifiers.h"
#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using pathtest::Field;
using pathtest::P;

constexpr std::uint32_t kWallFlag = 26;

// Open land whose tiles may hold units, listed in the order they stand.
class UnitField : public Field {
public:
    explicit UnitField(long w) : Field(w) {}
    ZVComplexUnit* GetUnitOnTile(std::uint32_t x, std::uint32_t y, std::size_t index) const override
    {
        const auto found = mUnits.find({long(x), long(y)});
        if (found == mUnits.end() || index >= found->second.size()) return nullptr;
        return found->second[index];
    }
    std::map<std::pair<long, long>, std::vector<ZVComplexUnit*>> mUnits;
};

class UnitsOnTiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mBuilding = MakeClass(13, 19);
        mWall = MakeClass(14, 19);
        mWall->mClassFlags.Set(kWallFlag);
        mGate = MakeClass(15, 25);
        mWalker = MakeClass(16, 5);
        mManager.SetTerrainView(&mField);
    }
    void TearDown() override
    {
        mManager.Reset();
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        ZVGetSimulationClock() = ZVSimulationClock();
    }
    ZVUnitClass* MakeClass(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "class" + std::to_string(id)), mSources);
        c->mClassFlags.Resize(64, false);
        mClasses.push_back(c);
        return c;
    }
    ZVComplexUnit* Unit(ZVUnitClass* c, long x, long y)
    {
        ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
        u->ResetFields(1, false);
        u->SetID(100 + uint32_t(mUnits.size()));
        u->MoveOnMap(int32_t(x), int32_t(y), float(x), float(y), 0.0f, false);
        u->mClass = c;
        u->mHitPoints = 100;
        mUnits.push_back(u);
        return u;
    }
    // One unit of the class on each tile of the column x from y0 to y1.
    void Column(ZVUnitClass* c, long x, long y0, long y1)
    {
        for (long y = y0; y <= y1; ++y) mField.mUnits[{x, y}].push_back(Unit(c, x, y));
    }
    static bool Crosses(const std::vector<P>& path, long x, long y0, long y1)
    {
        return std::any_of(path.begin(), path.end(), [&](const P& t) { return t.x == x && t.y >= y0 && t.y <= y1; });
    }

    UnitField mField{32};
    ZVPathManager mManager;
    FixtureSources mSources;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    ZVUnitClass* mBuilding = nullptr;
    ZVUnitClass* mWall = nullptr;
    ZVUnitClass* mGate = nullptr;
    ZVUnitClass* mWalker = nullptr;
};

// A column of units across the straight way: buildings, wall pieces and
// closed gates make the search go round; walkers and open gates do not;
// with the modifier that lets walls not block only the wall pieces are
// stepped through.
TEST_F(UnitsOnTiles, StandingUnitsStopASearchUnlessTheyLetItPass)
{
    struct Case {
        const char* mName;
        int mWhat;  // 0 building, 1 wall, 2 closed gate, 3 open gate, 4 walker
        bool mWallsDoNotBlock;
        bool mCrosses;
    };
    const Case cases[] = {
        {"building", 0, false, false},         {"wall", 1, false, false},
        {"closed gate", 2, false, false},      {"open gate", 3, false, true},
        {"walker", 4, false, true},            {"wall, walls do not block", 1, true, true},
        {"building, walls do not block", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        TearDown();
        mUnits.clear();
        mClasses.clear();
        mField.mUnits.clear();
        SetUp();
        ZVUnitClass* kinds[] = {mBuilding, mWall, mGate, mGate, mWalker};
        Column(kinds[c.mWhat], 10, 4, 16);
        for (long y = 4; y <= 16; ++y) {
            ZVComplexUnit* u = mField.mUnits[{10L, y}].front();
            u->mStateCode = c.mWhat == 2 ? 15001 : 0;
            u->mGateLocked = c.mWhat == 2 ? 1 : 0;
        }
        std::vector<P> path;
        ZVAIBPGModifierWallsDoNotBlock* walls = nullptr;
        if (c.mWallsDoNotBlock) walls = new ZVAIBPGModifierWallsDoNotBlock(&mField, nullptr);  // one reference
        const bool reached = mManager.FindPathNow(mField, P(5, 10), P(15, 10), path, 200, U2DRectangle<long>(), walls);
        if (walls != nullptr) walls->Dereference();
        EXPECT_TRUE(reached);
        EXPECT_EQ(Crosses(path, 10, 4, 16), c.mCrosses);
        // Round the column the way is longer than the straight ten steps.
        EXPECT_EQ(path.size() > 11, !c.mCrosses) << path.size();
    }
}

// A unit's own queued search: it never stops on its own tile, and its way
// goes round a building in its way.
TEST_F(UnitsOnTiles, AUnitsQueuedSearchGoesRoundABuildingAndNotRoundItself)
{
    Column(mBuilding, 12, 6, 14);
    ZVComplexUnit* mover = Unit(mWalker, 6, 10);
    mField.mUnits[{6L, 10L}].push_back(mover);
    mManager.RequestPath(mover, P(6, 10), P(20, 10), true);
    for (int tick = 0; tick < 200 && mManager.GetQueuedTileSearchCount() != 0; ++tick) mManager.Update();
    ASSERT_FALSE(mover->mWaypoints.empty());
    std::vector<P> tiles;
    for (const ZVWaypoint& w : mover->mWaypoints) tiles.push_back(pathtest::TileOf(w.mPoint));
    EXPECT_FALSE(Crosses(tiles, 12, 6, 14));
    EXPECT_TRUE(std::find(tiles.begin(), tiles.end(), P(20, 10)) != tiles.end());
}

// The unit a sub-sector's kind names on its centre tile: the first of the
// tile's units that fits, none for other kinds or off the map.
TEST_F(UnitsOnTiles, ASubSectorsBlockingUnitIsTheFirstOfItsKindOnTheCentre)
{
    ZVPlayer nature(UWideString("nature"), 0), anna(UWideString("Anna"), 1);
    ZVUnitClass* tree = MakeClass(17, 1);
    tree->mIsWood = 1;
    ZVComplexUnit* walker = Unit(mWalker, 8, 8);
    ZVComplexUnit* oak = Unit(tree, 8, 8);
    ZVComplexUnit* rock = Unit(mBuilding, 8, 8);
    rock->SetOwner(&nature);
    ZVComplexUnit* house = Unit(mBuilding, 8, 8);
    house->SetOwner(&anna);
    ZVComplexUnit* wall = Unit(mWall, 8, 8);
    wall->SetOwner(&anna);
    ZVComplexUnit* gate = Unit(mGate, 8, 8);
    gate->SetOwner(&anna);
    mField.mUnits[{8L, 8L}] = {walker, oak, rock, house, wall, gate};
    struct Case {
        std::int32_t mKind;
        long mX, mY;
        const ZVComplexUnit* mExpected;
    };
    // The gate class also carries the wall flag: kind 13 still skips it.
    mGate->mClassFlags.Set(kWallFlag);
    const Case cases[] = {{4, 8, 8, oak},    {5, 8, 8, rock},     {12, 8, 8, house},  {13, 8, 8, wall},
                          {14, 8, 8, gate},  {1, 8, 8, nullptr},  {14, 9, 8, nullptr}, {4, -1, 8, nullptr},
                          {4, 40, 8, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mKind);
        SCOPED_TRACE(c.mX);
        ZVAIPathSubSector sub;
        sub.mKind = c.mKind;
        sub.mCentre = P(c.mX, c.mY);
        EXPECT_EQ(sub.GetBlockingUnit(mField), c.mExpected);
    }
    for (ZVComplexUnit* u : {rock, house, wall, gate}) u->SetOwner(nullptr);
}

// Whether a player may go through a gate sub-sector: open, destroyed or
// missing gates let everyone through; a shut gate only its owner and the
// owner's allies while it is not locked; a gate held shut no one.
TEST_F(UnitsOnTiles, AGateSubSectorLetsThroughWhomItsGateAdmits)
{
    ZVPlayer anna(UWideString("Anna"), 1);
    anna.SetDiplomaticStance(2, 0);  // allied to player 2
    anna.SetDiplomaticStance(3, 1);  // an enemy of player 3
    struct Case {
        const char* mName;
        bool mGate;
        std::int32_t mHitPoints;
        std::uint32_t mState;
        std::uint8_t mLocked, mHeld;
        std::int32_t mPlayer;
        bool mPasses;
    };
    const Case cases[] = {
        {"no gate", false, 100, 15001, 1, 0, 3, true},
        {"destroyed", true, 0, 15001, 1, 0, 3, true},
        {"open", true, 100, 0, 1, 0, 3, true},
        {"shut, owner", true, 100, 15001, 0, 0, 1, true},
        {"shut, ally", true, 100, 15001, 0, 0, 2, true},
        {"shut, enemy", true, 100, 15001, 0, 0, 3, false},
        {"shut and locked, owner", true, 100, 15001, 1, 0, 1, false},
        {"held shut, open state", true, 100, 0, 0, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mField.mUnits.clear();
        ZVAIPathSubSector sub;
        sub.mKind = 14;
        sub.SetTiles({P(4, 4), P(4, 5), P(5, 4), P(5, 5)});
        // The gate stands on every tile; a walker shares each with it.
        ZVComplexUnit* gate = nullptr;
        if (c.mGate) {
            gate = Unit(mGate, 4, 4);
            gate->SetOwner(&anna);
            gate->mHitPoints = c.mHitPoints;
            gate->mStateCode = c.mState;
            gate->mGateLocked = c.mLocked;
            gate->mHeld = c.mHeld;
        }
        for (const P& t : {P(4, 4), P(4, 5), P(5, 4), P(5, 5)}) {
            mField.mUnits[{t.x, t.y}].push_back(Unit(mWalker, t.x, t.y));
            if (gate != nullptr) mField.mUnits[{t.x, t.y}].push_back(gate);
        }
        EXPECT_EQ(sub.IsPassableFor(mField, c.mPlayer), c.mPasses);
        if (gate != nullptr) gate->SetOwner(nullptr);
    }
}

// The sea searches look two tiles round a step for crowding ships only for
// a unit of the ninth epoch whose owner has reached it, outside box
// searches and not for a computer player's citizen; a goal given a unit
// tells its modifier.
TEST_F(UnitsOnTiles, SeaModifiersWidenTheirProbeForLateShips)
{
    constexpr int32_t kNode = 10005;  // a node of the ninth epoch
    struct Case {
        const char* mName;
        int32_t mOwnerEpoch, mNodeEpoch;
        bool mHuman, mCitizen, mInBox, mHasNode;
        int32_t mRadius;
    };
    const Case cases[] = {
        {"late ship", 9, 9, true, false, false, true, 2},
        {"owner not there yet", 8, 9, true, false, false, true, 1},
        {"early ship", 9, 8, true, false, false, true, 1},
        {"no node", 9, 9, true, false, false, false, 1},
        {"box search", 9, 9, true, false, true, true, 1},
        {"computer player's citizen", 9, 9, false, true, false, true, 1},
        {"computer player's ship", 9, 9, false, false, false, true, 2},
        {"human player's citizen", 9, 9, true, true, false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        ZVPlayer owner(UWideString("Anna"), 1);
        owner.SetHuman(c.mHuman);
        owner.mTechTree = std::make_unique<ZVTechTree>();
        owner.mTechTree->mCurrentEpoch = c.mOwnerEpoch;
        if (c.mHasNode) {
            auto node = std::make_unique<ZVTechTreeNode>();
            node->mEpoch = c.mNodeEpoch;
            owner.mTechTree->GetEpoch(ZVGetEpochOfID(kNode)).mNodes[kNode] = std::move(node);
        }
        ZVComplexUnit* ship = Unit(mWalker, 3, 3);
        ship->SetOwner(&owner);
        ship->mTechTreeNodeId = kNode;
        ship->mIsCitizen = c.mCitizen ? 1 : 0;

        ZVPathBoundedMachine m(4, &mField);
        auto* bounded = new ZVAIBPGModifierSea(&mField, nullptr);
        m.GetGoal().SetModifier(bounded);
        m.GetGoal().mInBoxSearch = c.mInBox;
        EXPECT_EQ(bounded->GetProbeRadius(), 1);
        m.GetGoal().SetUnit(ship);
        EXPECT_EQ(bounded->GetProbeRadius(), c.mRadius);
        m.GetGoal().SetUnit(nullptr);
        m.GetGoal().SetModifier(nullptr);
        bounded->Dereference();

        ZVPathTileMachine t(4, &mField);
        auto* tile = new ZVAIPathGoalModifierSea(&mField, nullptr);
        t.GetGoal().SetModifier(tile);
        t.GetGoal().mInBoxSearch = c.mInBox;
        t.GetGoal().SetUnit(ship);
        EXPECT_EQ(tile->GetProbeRadius(), c.mRadius);
        t.GetGoal().SetUnit(nullptr);
        t.GetGoal().SetModifier(nullptr);
        tile->Dereference();
        ship->SetOwner(nullptr);
    }
}

} // namespace

namespace {

// A region's units from the world's unit grid: on its tiles, or inside its
// hull; a unit two tiles a side listed in two cells comes once, and the
// list (with what it held before) is then ordered by unit id.
TEST_F(UnitsOnTiles, UnitsInARegionAndInItsHull)
{
    ZVUnitGrid& grid = ZVGetUnitGrid();
    grid.Reset(32, 32, 4);
    ZVUnitClass* wide = MakeClass(17, 5);
    wide->mTileSize = 2;
    // An L of tiles: its hull is the triangle (4,4) (8,4) (4,8).
    ZVAIArea region;
    std::vector<P> tiles;
    for (long i = 4; i <= 8; ++i) {
        tiles.emplace_back(i, 4);
        if (i > 4) tiles.emplace_back(4, i);
    }
    region.SetTiles(tiles);
    ZVComplexUnit* onTile = Unit(mWalker, 5, 4);
    ZVComplexUnit* inHull = Unit(mWalker, 5, 5);
    ZVComplexUnit* outside = Unit(mWalker, 12, 12);
    ZVComplexUnit* big = Unit(wide, 7, 4);
    for (ZVComplexUnit* u : {big, outside, inHull, onTile}) grid.AddUnit(*u);

    std::vector<ZVComplexUnit*> list;
    EXPECT_EQ(region.GetUnitsInArea(list), 2u);
    EXPECT_EQ(list, (std::vector<ZVComplexUnit*>{onTile, big}));
    list = {inHull};
    EXPECT_EQ(region.GetUnitsInHull(list), 3u);
    EXPECT_EQ(list, (std::vector<ZVComplexUnit*>{onTile, inHull, big}));

    // Without the wide unit nothing is sorted: the cells' walk order stays
    // (columns, then rows, each cell from its last unit).
    grid.RemoveUnit(*big);
    list.clear();
    EXPECT_EQ(region.GetUnitsInHull(list), 2u);
    EXPECT_EQ(list.size(), 2u);

    ZVAIArea empty;
    list = {outside};
    EXPECT_EQ(empty.GetUnitsInArea(list), 1u);
    grid.Clear();
}

} // namespace
