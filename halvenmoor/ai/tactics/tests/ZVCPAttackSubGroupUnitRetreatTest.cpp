// A member's retreat: back toward a far sub-group centre, a step aside
// when near it, nothing while it moves, and flee points only inside the
// unit's own path-area group.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <cmath>
#include <limits>

#include "halvenmoor/ai/tactics/ZVFleeFromLocationScreens.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/players/ZVPlayerServices.h"

namespace tactics {
namespace {

using census::kSoldier;

class Retreat : public Tactics {
protected:
    ZVCPAttackSubGroupUnit& Member(ZVTestLandSubGroup& s, float x, float y)
    {
        s.AddUnit(Add(kSoldier, x, y));
        ZVCPAttackSubGroupUnit& m = *s.GetMembers().back();
        m.GetUnit()->ClearGoalQueue(0);
        return m;
    }
    static bool MoveOf(const ZVComplexUnit& unit, GE3DPoint& p)
    {
        const auto* move = dynamic_cast<const ZVUGLocation*>(unit.GetFrontGoal(0));
        if (move == nullptr) return false;
        move->GetTargetPoint(p);
        return true;
    }
};

TEST_F(Retreat, AMemberFarFromTheCentreHeadsBackAndANearOneStepsAside)
{
    // The other member puts the centre 20 tiles east (squared 400), or one
    // tile more to the north as well (401).
    struct Case {
        float otherY;
        bool regroups;
    };
    for (const Case& c : {Case{10.0f, false}, Case{12.0f, true}}) {
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s, 10.0f, 10.0f);
        Member(s, 50.0f, c.otherY);
        m.mAction = 105;
        m.Retreat(1000);
        GE3DPoint p;
        ASSERT_TRUE(MoveOf(*m.GetUnit(), p)) << c.otherY;
        const float dx = p.GetX() - 10.0f, dy = p.GetY() - 10.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (c.regroups) {
            // 3 to 8 tiles, toward the centre.
            EXPECT_GE(d, 3.0f) << c.otherY;
            EXPECT_LE(d, 8.0f) << c.otherY;
            EXPECT_GT(dx, 2.5f) << c.otherY;
        } else {
            // One or two tiles aside onto a free tile.
            EXPECT_LE(std::max(std::fabs(dx), std::fabs(dy)), 2.0f) << c.otherY;
            EXPECT_GT(d, 0.5f) << c.otherY;
        }
        Discard(&s);
        mSubGroups.pop_back();
    }
}

TEST_F(Retreat, AMovingMemberIgnoresTheRetreatAndDrawsNothing)
{
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s, 10.0f, 10.0f);
    Member(s, 50.0f, 12.0f);
    m.Retreat(1000);
    const ZVUnitGoal* first = m.GetUnit()->GetFrontGoal(0);
    ASSERT_NE(first, nullptr);
    const int draws = mUnitDraws, integers = mIntegerDraws;
    m.Retreat(2000);
    EXPECT_EQ(m.GetUnit()->GetFrontGoal(0), first);
    EXPECT_EQ(mUnitDraws, draws);
    EXPECT_EQ(mIntegerDraws, integers);
}

TEST_F(Retreat, TheStepAsideSkipsATakenTileAndWater)
{
    // North of the unit stands another member; north-east lies water.
    Channel(11);
    ZVTestLandSubGroup& s = NewSubGroup();
    ZVCPAttackSubGroupUnit& m = Member(s, 10.0f, 10.0f);
    Member(s, 10.0f, 11.0f);
    m.Retreat(1000);
    GE3DPoint p;
    ASSERT_TRUE(MoveOf(*m.GetUnit(), p));
    // The first free land tile of the eight directions: south-east and
    // east are water, so south.
    EXPECT_EQ(U2DPoint<long>(long(p.GetX()), long(p.GetY())), (U2DPoint<long>(10, 9)));
}

TEST_F(Retreat, TheScreenAcceptsOnlyMapPointsOfTheUnitsGroup)
{
    Channel(20);
    ZVComplexUnit* unit = Add(kSoldier, 10.0f, 10.0f);
    const auto screen = ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(*unit);
    EXPECT_EQ(screen.GetKind(), 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        bool accepted;
    };
    for (const Case& c : {Case{12.4f, 10.0f, true}, Case{19.4f, 3.0f, true}, Case{19.6f, 3.0f, false},
                          Case{20.0f, 40.0f, false}, Case{30.0f, 10.0f, false}, Case{-0.6f, 3.0f, false},
                          Case{0.4f, 63.4f, true}, Case{0.4f, 63.6f, false}, Case{nan, 3.0f, false}})
        EXPECT_EQ(screen.Accept(GE3DPoint(c.x, c.y, 0.0f)), c.accepted) << c.x << "," << c.y;
}

TEST_F(Retreat, AFleePointOnWaterIsNeverTakenAndEachTryDrawsTwice)
{
    // The search turns a quarter from the heading away from the enemy: an
    // enemy to the south sends the unit east, where the channel runs.
    for (long x = 20; x < 40; ++x) Channel(x);
    ZVComplexUnit* unit = Add(kSoldier, 18.0f, 10.0f);
    const auto screen = ZVFleeFromLocationScreenCheckPathAreaID::ForUnit(*unit);
    GE3DPoint out(-1.0f, -1.0f, 0.0f);
    // Straight east (no turn) at 4.5 tiles: every try lands on water.
    mUnitDraws = 0;
    EXPECT_FALSE(ZVCPFindFleePoint(*unit, GE3DPoint(18.0f, 2.0f, 0.0f), out, 12, -18.0f, 18.0f, 3.0f, 8.0f, screen));
    EXPECT_EQ(mUnitDraws, 24);
    EXPECT_EQ(out.GetX(), -1.0f);
    // An enemy to the west sends it south, onto land, 3 tiles at the
    // shortest draw.
    mScript = {0.5, 0.0};
    ASSERT_TRUE(ZVCPFindFleePoint(*unit, GE3DPoint(10.0f, 10.0f, 0.0f), out, 12, -18.0f, 18.0f, 3.0f, 8.0f, screen));
    EXPECT_NEAR(out.GetX(), 18.0f, 1e-4f);
    EXPECT_NEAR(out.GetY(), 7.0f, 1e-4f);
}

TEST_F(Retreat, AMemberFleeingContagionTakesShelterOnlyNearButNotOnTheBuilding)
{
    // The fixture's tower is the immunity building, its shelter a circle
    // of radius 2 around it.
    const auto saved = gPlayerServices.mCivDefine;
    gPlayerServices.mCivDefine = [](uint32_t define, int32_t, int32_t& set, int32_t& fixed) {
        set = 0;
        fixed = define == 10 ? military::kTower : 0;
        return define == 10;
    };
    ZVAreaEffectTemplate shelter;
    shelter.mID = 1;
    shelter.mKind = 3;
    shelter.mShape = 2;
    shelter.mRadius = 2.0f;
    shelter.mUnitSet = -1;
    struct Case {
        float towerX, towerY;
        bool shelters;
    };
    // At the unit's spot, at squared distance 256, and one tile beyond.
    for (const Case& c : {Case{10.0f, 10.0f, false}, Case{26.0f, 10.0f, true}, Case{26.0f, 11.0f, false}}) {
        ZVComplexUnit* tower = Add(military::kTower, c.towerX, c.towerY);
        auto* zone = new ZVZoneCalamityImmunity(1, shelter, nullptr, kzvZoneCalamityImmunity, 1);
        zone->MoveTo(c.towerX, c.towerY);
        tower->mZonesGeneratedBy.push_back(zone);
        ZVTestLandSubGroup& s = NewSubGroup();
        ZVCPAttackSubGroupUnit& m = Member(s, 10.0f, 10.0f);
        m.mAction = 901;
        mIntegerDraws = 0;
        m.Retreat(1000);
        GE3DPoint p;
        ASSERT_TRUE(MoveOf(*m.GetUnit(), p)) << c.towerX << "," << c.towerY;
        const ZVTileRectangle r = zone->GetTileRectangle();
        const bool inside = p.GetX() >= float(r.left) && p.GetX() < float(r.right) + 1.0f &&
                            p.GetY() >= float(r.bottom) && p.GetY() < float(r.top) + 1.0f;
        // The shelter's tile search alone draws whole numbers.
        EXPECT_EQ(mIntegerDraws > 0, c.shelters) << c.towerX << "," << c.towerY;
        if (c.shelters) {
            EXPECT_TRUE(inside);
            // Inside a tile, never on its corner.
            EXPECT_GE(p.GetX() - std::floor(p.GetX()), 0.05f - 1e-6f);
            EXPECT_LE(p.GetX() - std::floor(p.GetX()), 0.95f + 1e-6f);
        }
        tower->mZonesGeneratedBy.clear();
        zone->Dereference();
        tower->mHitPoints = 0;
        Units().RemoveUnit(*tower);
        Discard(&s);
        mSubGroups.pop_back();
    }
    gPlayerServices.mCivDefine = saved;
}

} // namespace
} // namespace tactics
