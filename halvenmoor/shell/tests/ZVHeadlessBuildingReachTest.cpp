// A headless game on the built data: a soldier's weapon on an enemy building
// that stands on its first tile, the footprint reaching from there toward +x
// and +y. The reach is taken from the middle of the footprint, so each side
// of a building of any size is reached alike: a spearman touching the middle
// of a side strikes it and one two tiles off does not, an archer reaches the
// same number of tiles out from each side, a spearman ordered on the
// building walks up to the side it comes from and strikes it there, and a
// short weapon whose way to a tower's sides is walled off strikes it from a
// corner.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kTowerClass = 4, kWallClass = 469, kHouseClass = 26, kBarracksClass = 27, kSpearmanClass = 20,
                  kArcherClass = 21, kHorsemanClass = 22;

// The buildings by footprint side (1 to 4 tiles), with the farthest ring of
// tiles beyond each side from which an archer (range 6) reaches the middle.
const struct Building {
    const char* what;
    int32_t classId, side, archerRings;
} kBuildings[] = {{"a tower", kTowerClass, 1, 6},
                  {"a house", kHouseClass, 2, 5},
                  {"a barracks", kBarracksClass, 3, 5},
                  {"a town centre", HeadlessSampleWorld::kTownCentreClass, 4, 4}};

// The ways out of a footprint: the four sides (and, for the walk, the
// corner farthest from the building's own tile).
struct Side {
    const char* what;
    int32_t nx, ny;
};
const Side kSides[] = {{"north", 0, -1}, {"south", 0, 1}, {"west", -1, 0}, {"east", 1, 0}};
const Side kCorners[] = {{"north-west", -1, -1}, {"north-east", 1, -1}, {"south-west", -1, 1}, {"south-east", 1, 1}};

class HeadlessBuildingReach : public HeadlessSampleGameGivingUnitsBack {
protected:
    // Open ground between the two towns, clear of both by more than the
    // walks' six tiles.
    static constexpr int32_t kSiteX = 51, kSiteY = 46;
    void Begin() { BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1); }
    // The middle of the footprint of the given side at the site.
    static float MiddleX(int32_t side) { return float(kSiteX) + 0.5f * float(side - 1); }
    static float MiddleY(int32_t side) { return float(kSiteY) + 0.5f * float(side - 1); }
    // The point `beyond` tiles out from the edge on that side, on the line
    // through the footprint's middle.
    static void Beyond(int32_t side, const Side& way, float beyond, float& x, float& y)
    {
        const float out = 0.5f * float(side) + beyond;
        x = MiddleX(side) + float(way.nx) * out;
        y = MiddleY(side) + float(way.ny) * out;
    }
    // Whether the attacker, put at the point, has the building in range.
    static bool InRangeFrom(ZVComplexUnit& attacker, const ZVComplexUnit& building, float x, float y)
    {
        attacker.SetPosition2D(x, y, true);
        return attacker.IsInAttackRange(building, false);
    }
};

} // namespace

// A spearman's short weapon strikes a building from the middle of any of its
// sides when it touches it (a quarter tile out), never from the middle of
// the second ring of tiles around it.
TEST_F(HeadlessBuildingReach, ASpearmanTouchingASideStrikesTheBuilding)
{
    for (const Building& b : kBuildings) {
        SCOPED_TRACE(b.what);
        Begin();
        if (HasFatalFailure()) return;
        ZVComplexUnit* building = Place(mEnemy, b.classId, kSiteX, kSiteY);
        ASSERT_NE(building, nullptr);
        ASSERT_EQ(building->GetClass()->mTileSize, b.side);
        ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, kSiteX, kSiteY - 6);
        ASSERT_NE(spearman, nullptr);
        for (const Side& way : kSides) {
            SCOPED_TRACE(way.what);
            float x = 0, y = 0;
            Beyond(b.side, way, 0.25f, x, y);
            EXPECT_TRUE(InRangeFrom(*spearman, *building, x, y)) << "touching, at " << x << ", " << y;
            Beyond(b.side, way, 1.5f, x, y);
            EXPECT_FALSE(InRangeFrom(*spearman, *building, x, y)) << "two tiles off, at " << x << ", " << y;
        }
        End();
    }
}

// An archer reaches a building from as many tiles out on one side as on any
// other: six tiles from the middle of its footprint.
TEST_F(HeadlessBuildingReach, AnArcherReachesEverySideOfABuildingEquallyFar)
{
    for (const Building& b : kBuildings) {
        SCOPED_TRACE(b.what);
        Begin();
        if (HasFatalFailure()) return;
        ZVComplexUnit* building = Place(mEnemy, b.classId, kSiteX, kSiteY);
        ASSERT_NE(building, nullptr);
        ZVComplexUnit* archer = Place(mPlayer, kArcherClass, kSiteX, kSiteY - 6);
        ASSERT_NE(archer, nullptr);
        for (const Side& way : kSides) {
            SCOPED_TRACE(way.what);
            // The rings of tiles out from the side, the first at the tiles
            // that border it: every ring up to the farthest reaches it, none
            // beyond.
            int32_t farthest = 0;
            for (int32_t ring = 1; ring <= 8; ++ring) {
                float x = 0, y = 0;
                Beyond(b.side, way, float(ring) - 0.5f, x, y);
                if (!InRangeFrom(*archer, *building, x, y)) break;
                farthest = ring;
            }
            EXPECT_EQ(farthest, b.archerRings);
        }
        End();
    }
}

// A spearman ordered on a building from six tiles off any of its sides, or
// off its far corner, walks to that side and strikes the building from
// there: it does not go round to the building's own tile.
TEST_F(HeadlessBuildingReach, AnOrderedSpearmanStrikesTheBuildingFromTheSideItComesFrom)
{
    const HeadlessDescriptors descriptors(mPath);
    std::vector<Side> ways(std::begin(kSides), std::end(kSides));
    ways.push_back({"south-east", 1, 1});
    for (const Building& b : kBuildings)
        for (const Side& way : ways) {
            SCOPED_TRACE(std::string(b.what) + " from the " + way.what);
            Begin();
            if (HasFatalFailure()) return;
            ZVComplexUnit* building = Place(mEnemy, b.classId, kSiteX, kSiteY);
            ASSERT_NE(building, nullptr);
            const int32_t whole = building->mHitPoints;
            float x = 0, y = 0;
            Beyond(b.side, way, 6.0f, x, y);
            const std::vector<ZVComplexUnit*> attackers =
                Attack(kSpearmanClass, 1, int32_t(std::floor(x + 0.5f)), int32_t(std::floor(y + 0.5f)), *building, 1,
                       0);
            ASSERT_EQ(attackers.size(), 1u);
            const ZVComplexUnit& spearman = *attackers.front();
            const std::vector<uint32_t> ticks = RunUntil([&] { return building->mHitPoints < whole; }, 400);
            ASSERT_LT(building->mHitPoints, whole) << "after " << ticks.size() << " ticks";
            // Where it stands when the first blow lands: beyond the edge of
            // the side it came from (for the corner, beyond one of the two
            // edges that meet there).
            const float half = 0.5f * float(b.side);
            const float dx = spearman.mLocation.GetX() - MiddleX(b.side);
            const float dy = spearman.mLocation.GetY() - MiddleY(b.side);
            const bool beyondX = way.nx != 0 && dx * float(way.nx) >= half;
            const bool beyondY = way.ny != 0 && dy * float(way.ny) >= half;
            EXPECT_TRUE(beyondX || beyondY) << "strikes from " << dx << ", " << dy << " off the middle";
            End();
        }
}

// The tiles beside every side of a tower walled, spearmen and horsemen
// ordered on it from off a corner walk to that corner's tile, one of the
// four places left beside it, and strike it from there. (A wider building
// is out of a short weapon's reach from its corner tiles.)
TEST_F(HeadlessBuildingReach, AShortWeaponShutOutOfATowersSidesStrikesItFromACorner)
{
    const HeadlessDescriptors descriptors(mPath);
    const struct Attacker {
        const char* what;
        int32_t classId;
    } kAttackers[] = {{"a spearman", kSpearmanClass}, {"a horseman", kHorsemanClass}};
    for (const Attacker& a : kAttackers)
        for (const Side& corner : kCorners) {
            SCOPED_TRACE(std::string(a.what) + " from the " + corner.what);
            Begin();
            if (HasFatalFailure()) return;
            ZVComplexUnit* building = Place(mEnemy, kTowerClass, kSiteX, kSiteY);
            ASSERT_NE(building, nullptr);
            const int32_t whole = building->mHitPoints;
            for (const Side& side : kSides)
                ASSERT_NE(Place(mPlayer, kWallClass, kSiteX + side.nx, kSiteY + side.ny), nullptr) << side.what;
            // Five tiles out from the corner tile, diagonally.
            const int32_t cornerX = corner.nx < 0 ? kSiteX - 1 : kSiteX + 1;
            const int32_t cornerY = corner.ny < 0 ? kSiteY - 1 : kSiteY + 1;
            const std::vector<ZVComplexUnit*> attackers =
                Attack(a.classId, 1, cornerX + 5 * corner.nx, cornerY + 5 * corner.ny, *building, 1, 0);
            ASSERT_EQ(attackers.size(), 1u);
            const ZVComplexUnit& attacker = *attackers.front();
            const std::vector<uint32_t> ticks = RunUntil([&] { return building->mHitPoints < whole; }, 400);
            ASSERT_LT(building->mHitPoints, whole) << "after " << ticks.size() << " ticks, standing at "
                                                   << attacker.mLocation.GetX() << ", "
                                                   << attacker.mLocation.GetY();
            EXPECT_EQ(attacker.GetTileX(), cornerX);
            EXPECT_EQ(attacker.GetTileY(), cornerY);
            End();
        }
}
