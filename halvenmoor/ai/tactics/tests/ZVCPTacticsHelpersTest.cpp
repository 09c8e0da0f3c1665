// The shared tactics helpers: the central point, the units of a tile
// rectangle and the targets among them, the order of enemy entries, the
// ranking of a fleet's members, the influence at a point and the favoured
// target families of a class.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <array>

#include "halvenmoor/ai/tactics/ZVCPTacticsHelpers.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;
using census::kTownCentre;
using P = U2DPoint<long>;

// Without snapping, the mean is cut toward zero on each axis: (0, 0) and (3, 0) average 1.5 and
// give 1, and (-3, -1) with (0, 0) gives (-1, 0), where rounding down would give (-2, -1). With
// snapping, the first pair gives (0, 0) in either order, because the distance is taken from the
// truncated mean: 0 lies 1 away from it and 3 lies 2 away.
TEST(ComputerPlayerTacticsHelpers, TheCentralPointIsTheTruncatedMeanOrTheNearestPoint)
{
    struct Case {
        std::vector<P> points;
        bool snap;
        P want;
    } cases[] = {
        {{}, false, P(0, 0)},
        {{}, true, P(0, 0)},
        {{P(0, 0), P(3, 0)}, false, P(1, 0)},
        {{P(0, 0), P(3, 0)}, true, P(0, 0)},
        {{P(3, 0), P(0, 0)}, true, P(0, 0)},
        // Equal distances: the lowest index.
        {{P(2, 0), P(0, 0)}, true, P(2, 0)},
        {{P(-3, -1), P(0, 0)}, false, P(-1, 0)},
        {{P(1, 1), P(2, 2), P(3, 3)}, true, P(2, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVCPFindCentralPoint(c.points, c.snap), c.want) << c.points.size() << " " << c.snap;
}

// Gives the tactics fixture a fresh unit grid, since the rectangle helpers find units through the
// grid's cells. The grid is global, so it is reset before and emptied after each test.
class Helpers : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be looked for
        // here before going on.
        if (HasFatalFailure()) return;
        ZVGetUnitGrid().Reset(48, 48, 4);
    }
    void TearDown() override
    {
        // The grid is emptied before the base teardown, so that it holds no pointers to units
        // which that teardown may release.
        ZVGetUnitGrid().Clear();
        Tactics::TearDown();
    }
    // Adds a unit and enters it in the grid afresh. Earlier listings are removed first, so that
    // the number of cells listing the unit follows from its present position and size alone, which
    // the counts below rely on.
    ZVComplexUnit* Placed(int32_t classId, float x, float y)
    {
        ZVComplexUnit* u = Add(classId, x, y);
        ZVGetUnitGrid().RemoveUnitEverywhere(*u);
        ZVGetUnitGrid().AddUnit(*u);
        return u;
    }
};

TEST_F(Helpers, ALargeUnitOverlappingTheRectangleIsGatheredOnceWhenAsked)
{
    // The size is set before the unit is placed, because the cells that list a unit depend on its
    // footprint at that moment.
    ZVGetUnitClass(kTownCentre)->mTileSize = 3;
    // Its tile lies one tile left of the rectangle; its square (x 2 to 4,
    // y 10 to 12) meets four cells of four tiles.
    ZVComplexUnit* centre = Placed(kTownCentre, 2.0f, 10.0f);
    ZVComplexUnit* inside = Placed(kSoldier, 5.0f, 10.0f);
    Placed(kSoldier, 20.0f, 10.0f);
    // The edges are given as y, x, y, x: the rectangle covers x 3 to 8 and y 8 to 12. The soldier
    // at x 20 is therefore outside, while the centre at x 2 reaches in with its tiles at 3 and 4.
    const U2DRectangle<long> r(12, 3, 8, 8);
    std::vector<ZVComplexUnit*> once;
    EXPECT_EQ(ZVCPGatherUnitsInRectangle(r, once, nullptr, true), 2u);
    EXPECT_EQ(std::count(once.begin(), once.end(), centre), 1);
    EXPECT_EQ(std::count(once.begin(), once.end(), inside), 1);
    // The gathered-once list comes in ascending unit ID, so its order does not hang on cell order
    // or on pointer values.
    EXPECT_TRUE(std::is_sorted(once.begin(), once.end(),
                               [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); }));
    std::vector<ZVComplexUnit*> every;
    // Without the once flag a unit is repeated for each cell visited. The centre covers x 2 to 4
    // and y 10 to 12, which crosses the cell borders at x 4 and y 12, so it is listed by 2 * 2 = 4
    // cells.
    ZVCPGatherUnitsInRectangle(r, every, nullptr, false);
    EXPECT_EQ(std::count(every.begin(), every.end(), centre), 4) << "once for each cell that lists it";
    std::vector<ZVComplexUnit*> filtered;
    // The filter turns away the centre of size 3 and leaves the one soldier within the rectangle.
    EXPECT_EQ(ZVCPGatherUnitsInRectangle(r, filtered, [](const ZVComplexUnit& u) { return u.GetClass()->mTileSize < 2; },
                                         true),
              1u);
}

// The sort key is the neighbour count, highest first, then the distance from the given point,
// farthest first. The attacker count plays no part.
TEST_F(Helpers, EnemyEntriesGoByNeighboursThenFarthestFirst)
{
    const uint32_t a = Add(kSoldier, 2.0f, 2.0f)->GetID();
    const uint32_t b = Add(kSoldier, 9.0f, 2.0f)->GetID();
    const uint32_t c = Add(kSoldier, 5.0f, 2.0f)->GetID();
    // From (2, 2), c has 3 neighbours and leads although it is only 3 tiles away; b at 7 tiles
    // follows, then both entries of a at distance 0. The two differ only in attacker count, 0 and
    // 7, which shows whether the sort is stable.
    std::vector<ZVCPASTargetUnit> entries{{a, 1, 0}, {b, 1, 0}, {c, 3, 0}, {a, 1, 7}};
    ZVCPSortEnemyEntries(entries, P(2, 2));
    std::vector<uint32_t> ids;
    for (const ZVCPASTargetUnit& e : entries) ids.push_back(e.mUnitID);
    EXPECT_EQ(ids, (std::vector<uint32_t>{c, b, a, a}));
    EXPECT_EQ(entries[2].mAttackerCount, 0) << "equal entries keep their order";
}

// Five conditions meet here: being in the rectangle, belonging to another player, being alive,
// passing the screen and being listed once. The building and the living enemy soldier are the two
// that remain.
TEST_F(Helpers, TargetsAreAnotherPlayersLivingUnitsTheScreenAccepts)
{
    ZVGetUnitClass(kTownCentre)->mTileSize = 3;
    ZVComplexUnit* building = AddEnemy(kTownCentre, 2, 10);
    ZVGetUnitGrid().AddUnit(*building);
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 5, 10);
    ZVGetUnitGrid().AddUnit(*enemy);
    ZVComplexUnit* dead = AddEnemy(kSoldier, 6, 10);
    ZVGetUnitGrid().AddUnit(*dead);
    // The unit stays in the grid with no hit points left, so the helper itself has to leave it
    // out.
    dead->mHitPoints = 0;
    Placed(kSoldier, 7.0f, 10.0f);
    const uint32_t own = mPlayer->GetPlayerNumber();
    const U2DRectangle<long> r(12, 3, 8, 8);
    std::vector<ZVComplexUnit*> found;
    EXPECT_EQ(ZVCPCollectTargetsInRectangle(r, found, own, nullptr, true), 2u);
    EXPECT_EQ(std::count(found.begin(), found.end(), building), 1) << "listed once although four cells hold it";
    EXPECT_EQ(std::count(found.begin(), found.end(), enemy), 1);
    std::vector<ZVComplexUnit*> screened;
    EXPECT_EQ(ZVCPCollectTargetsInRectangle(r, screened, own,
                                            [](const ZVComplexUnit& u) { return u.GetClass()->mTileSize < 2; }, true),
              1u);
    EXPECT_EQ(screened, (std::vector<ZVComplexUnit*>{enemy}));
    std::vector<ZVComplexUnit*> outside;
    // A rectangle wholly at negative coordinates has to give an empty result rather than reach for
    // cells outside the grid.
    EXPECT_EQ(ZVCPCollectTargetsInRectangle(U2DRectangle<long>(-20, -30, -25, -40), outside, own, nullptr, true),
              0u);
    EXPECT_TRUE(outside.empty());
}

// A member's score is its share of full health times a weighted sum of its four traits, and the
// ranking runs from the highest score down. A member counts only if it is afloat and its class has
// another form that can attack.
TEST_F(Helpers, AFleetsMembersRankByHealthTimesTheirWeightedTraits)
{
    ZVUnitClass* ship = ZVGetUnitClass(military::kShip);
    ZVUnitClass* other = ZVGetUnitClass(military::kHovercraft);
    // The hovercraft class stands in for the ship's other form.
    ship->mPackUnpackClass = other;
    ZVTestLandSubGroup& fleet = NewSubGroup(kzvcpSubGroupSea);
    ZVComplexUnit* whole = Add(military::kShip, 5.0f, 5.0f);
    ZVComplexUnit* hurt = Add(military::kShip, 6.0f, 5.0f);
    ZVComplexUnit* sunk = Add(military::kShip, 7.0f, 5.0f);
    ZVComplexUnit* plain = Add(military::kHovercraft, 8.0f, 5.0f);
    for (ZVComplexUnit* u : {whole, hurt, sunk, plain}) fleet.AddUnit(u);
    hurt->mHitPoints = hurt->GetMaxHitPoints() / 2;
    sunk->mHitPoints = 0;
    // All members get the same traits, so health alone decides the order.
    for (ZVCPAttackSubGroupUnit* m : fleet.GetMembers()) {
        m->mCourage = 1.0f;
        m->mIndependence = 0.0f;
        m->mCloseCombat = 0.5f;
        m->mSteadiness = 0.25f;
    }
    ZVCPSeaUnitRanking ranking;
    ASSERT_TRUE(ZVCPRankSeaUnits(fleet, ranking));
    ASSERT_EQ(ranking.size(), 2u) << "no sunk ship and no class without another form";
    // This comes to 1.39 + 0 + 0.54 + 0.35 = 2.28, so the ship at half health is expected at 1.14.
    // Independence is 0 and adds nothing, whatever its weight.
    const float traits = 1.39f * 1.0f + 1.28f * 0.0f + 1.08f * 0.5f + 1.4f * 0.25f;
    auto it = ranking.begin();
    EXPECT_EQ(it->second->GetUnit(), whole);
    EXPECT_FLOAT_EQ(it->first, traits);
    ++it;
    EXPECT_EQ(it->second->GetUnit(), hurt);
    EXPECT_FLOAT_EQ(it->first, 0.5f * traits);

    // With no attack in the other form both remaining ships drop out, and an empty ranking is
    // reported as false.
    other->mAttack = 0;
    ZVCPSeaUnitRanking none;
    EXPECT_FALSE(ZVCPRankSeaUnits(fleet, none)) << "the other form must attack";
    // The attack is given back first, so that the land case below can fail only because of the
    // sub-group's kind.
    other->mAttack = 3;
    ZVTestLandSubGroup& land = NewSubGroup(kzvcpSubGroupLand);
    land.AddUnit(Add(military::kShip, 9.0f, 5.0f));
    EXPECT_FALSE(ZVCPRankSeaUnits(land, none)) << "only a sea sub-group is ranked";
    EXPECT_TRUE(none.empty());
    // The link was written into the class object itself, so it is undone here and the ship class
    // names no other form afterwards.
    ship->mPackUnpackClass = nullptr;
}

// Amounts are kept per player and per cell, not per tile: (9, 9), (10, 10) and (17, 17) share a
// cell, while (18, 10) is already in the next. Points off the map on either side, and a player
// without an entry, read as 0.
TEST(ComputerPlayerTacticsHelpers, TheInfluenceAtAPointIsThePlayersEntryOfItsCell)
{
    ZVInfluenceTable table(48, 4);
    table.Add(2, 7, 10, 10);
    table.Add(3, 5, 10, 10);
    struct Case {
        uint32_t player;
        P point;
        uint32_t want;
    } cases[] = {
        {2, P(10, 10), 7}, {2, P(17, 17), 7}, {3, P(9, 9), 5}, {2, P(18, 10), 0},
        {2, P(-1, 10), 0}, {2, P(10, -5), 0}, {2, P(500, 10), 0}, {9, P(10, 10), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVCPGetInfluenceValueAt(c.player, c.point, &table), c.want)
            << c.player << " " << c.point.x << "," << c.point.y;
    // A missing table counts as no influence.
    EXPECT_EQ(ZVCPGetInfluenceValueAt(2, P(10, 10), nullptr), 0u);
}

// A class favours a unit type when that type's class has an AI family and it
// is one of the class's three favoured target families; a type without a
// family or without a class is never favoured.
TEST_F(Helpers, AFavouredFamilyIsASetFamilyAmongTheThree)
{
    ZVUnitClass* soldier = ZVGetUnitClass(census::kSoldier);
    ZVUnitClass* archer = ZVGetUnitClass(census::kArcher);
    ZVUnitClass* ship = ZVGetUnitClass(military::kShip);
    // The families are remembered because the cases below overwrite them in the class objects that
    // the table hands out.
    const int32_t archerFamily = archer->mUnitType, shipFamily = ship->mUnitType;
    struct Case {
        const char* what;
        std::array<int32_t, 3> favoured;
        int32_t archerFamily, shipFamily;
        int32_t type;
        bool expected;
    };
    const Case cases[] = {
        {"first of the three", {12, 0, 0}, 12, 20, census::kArcher, true},
        {"third of the three", {0, 0, 20}, 12, 20, military::kShip, true},
        {"another family", {12, 14, 15}, 12, 20, military::kShip, false},
        {"a type of no family against an unset entry", {0, 0, 0}, 0, 20, census::kArcher, false},
        {"a type of no family against a set entry", {12, 0, 0}, 0, 20, census::kArcher, false},
        {"a type of no class", {12, 0, 0}, 12, 20, 2047, false},
        {"a type outside the table", {12, 0, 0}, 12, 20, -1, false},
        {"nothing favoured", {0, 0, 0}, 12, 20, census::kArcher, false},
    };
    for (const Case& k : cases) {
        // An entry of 0 means unset, and so does a family of 0. The fourth case sets both to 0: a
        // plain search of the three entries would find a match there, so the family has to be
        // tested for 0 first.
        soldier->mFavouredTargetFamilies = k.favoured;
        archer->mUnitType = k.archerFamily;
        ship->mUnitType = k.shipFamily;
        EXPECT_EQ(soldier->IsFavouredAIFamily(k.type), k.expected) << k.what;
    }
    soldier->mFavouredTargetFamilies = {0, 0, 0};
    archer->mUnitType = archerFamily;
    ship->mUnitType = shipFamily;
}


TEST_F(Helpers, AThinksTableReadsKeepTheirValuesUntilItEnds)
{
    // Three armour rows whose every value is the percentage given.
    const auto rows = [](int32_t percent) {
        const ZVTableInfo* family = ZVFindTableInfo(kFamilyTable);
        std::vector<ZVTableRecord> out;
        for (int r = 0; r < 3; ++r) {
            ZVTableRecord row(family->mLayout);
            // The percentage columns are four bytes wide and start at byte 108 of the record, so
            // column 2 is written at 116.
            for (uint32_t c = 0; c < ZVFamilyTable::kColumns; ++c) row.SetInt(108 + 4 * c, percent);
            out.push_back(row);
        }
        ZVGetTable(kFamilyTable)->Assign(out);
    };
    rows(50);
    EXPECT_EQ(ZVCPTableReadScope::Active(), nullptr);
    {
        ZVCPTableReadScope think;
        EXPECT_EQ(ZVCPTableReadScope::Active(), &think);
        // A stored percentage is read as a fraction, 50 as 0.5.
        EXPECT_FLOAT_EQ(think.Family(1, 2), 0.5f);
        // The tables reloaded during the think: a value read stays, one not
        // read yet comes from the new table.
        rows(80);
        EXPECT_FLOAT_EQ(think.Family(1, 2), 0.5f);
        EXPECT_FLOAT_EQ(think.Family(1, 3), 0.8f);
        // Rows count from 0, so row 3 is just past the three that were assigned, as column
        // kColumns is past the last one. Both read as 0.
        EXPECT_EQ(think.Family(3, 0), 0.0f);
        EXPECT_EQ(think.Family(0, ZVFamilyTable::kColumns), 0.0f);
        {
            // A nested think keeps its own reads and hands back the outer.
            ZVCPTableReadScope inner;
            // The outer think still answers 0.5 for this same cell; the inner one has read nothing
            // yet and takes the new table's 80.
            EXPECT_FLOAT_EQ(inner.Family(1, 2), 0.8f);
        }
        EXPECT_EQ(ZVCPTableReadScope::Active(), &think);
    }
    EXPECT_EQ(ZVCPTableReadScope::Active(), nullptr);
    // A direct read outside a think goes to the table as it now stands.
    EXPECT_FLOAT_EQ(ZVFamilyTable::Get(1, 2), 0.8f);
}

} // namespace
} // namespace tactics
