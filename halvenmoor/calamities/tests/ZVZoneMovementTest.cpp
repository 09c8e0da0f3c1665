// What a move costs the zones: a zone that moves with its carrier looks
// for new units only on the tiles it newly covers, and a unit that moves
// within its tile re-tests only the zones it is near and those it could
// leave (it is tracked while it stands near an edge of one it is inside).

#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"

using namespace zonetest;

namespace {

constexpr int32_t kCircle = 20, kSquare = 21;

// An aura on an integer circle (the factory makes float circles and squares).
class IntegerCircleAura : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;

protected:
    std::unique_ptr<ZVZoneShapeBase> MakeOwnShape() const override
    {
        return std::make_unique<ZVZoneShapeIntegerCircle>();
    }
};

class ZoneMovement : public UnitZoneKinds {
protected:
    void SetUp() override
    {
        UnitZoneKinds::SetUp();
        mZones->AddAreaEffectTemplate(Template(kCircle, 8, 3.0f, {}, 0.0f));
        ZVAreaEffectTemplate square = Template(kSquare, 8, 3.0f, {}, 0.0f);
        square.mShape = 1;
        mZones->AddAreaEffectTemplate(square);
    }

    ZVZoneBase* IntegerCircle(ZVComplexUnit* u)
    {
        ZVAreaEffectTemplate t;
        EXPECT_TRUE(mZones->GetAreaEffectTemplate(kCircle, t));
        auto* zone = new IntegerCircleAura(900, t, u, kzvZoneCloaking, u->GetOwner()->GetPlayerNumber());
        zone->PlaceAtSource();
        zone->mIsUpdateable = 0;
        u->AddAreaEffect(zone);
        mZones->AddZone(zone, true);
        zone->Dereference();
        return zone;
    }

    static bool Near(const ZVComplexUnit* u, const ZVZoneBase* zone)
    {
        return std::find(u->mPotentialZones.begin(), u->mPotentialZones.end(), zone) != u->mPotentialZones.end();
    }
    static int32_t Rows(const ZVZoneBase* zone)
    {
        const ZVTileRectangle r = zone->GetTileRectangle();
        return r.top - r.bottom + 1;
    }
    static int32_t Area(const ZVZoneBase* zone)
    {
        const ZVTileRectangle r = zone->GetTileRectangle();
        return (r.top - r.bottom + 1) * (r.right - r.left + 1);
    }
};

} // namespace

TEST_F(ZoneMovement, AZoneMovedOneTileLooksOnlyAtTheColumnItNewlyCovers)
{
    ZVComplexUnit* carrier = Place(*mOwner, 0.0f, 0.0f);
    ZVZoneBase* zone = Aura(carrier, kCircle);
    const ZVTileRectangle before = zone->GetTileRectangle();
    ZVComplexUnit* nearEdge = Place(*mOwner, 3.5f, 0.0f);   // near, inside once the zone comes closer
    ZVComplexUnit* beyond = Place(*mOwner, float(before.right + 1) - kOrigin, 0.0f); // on the next column
    ASSERT_TRUE(Near(nearEdge, zone));
    ASSERT_FALSE(Near(beyond, zone));
    ASSERT_FALSE(Under(beyond, zone));

    uint64_t walked = zone->GetTilesWalked();
    Move(carrier, 1.0f, 0.0f);
    EXPECT_EQ(zone->GetTileRectangle().right, before.right + 1);
    EXPECT_EQ(zone->GetTilesWalked() - walked, uint64_t(Rows(zone))) << "one new column, not the whole rectangle";
    EXPECT_TRUE(Under(nearEdge, zone)) << "the listed units are re-tested";
    EXPECT_TRUE(Near(beyond, zone)) << "the new column's unit is found";

    // A move that keeps the tile rectangle walks no tile but re-tests.
    ZVComplexUnit* outside = Place(*mOwner, 4.1f, 0.0f);
    ASSERT_TRUE(Near(outside, zone));
    walked = zone->GetTilesWalked();
    Move(carrier, 1.2f, 0.0f);
    ASSERT_TRUE(zone->GetTileRectangle() == ZVTileRectangle(before.top, before.left + 1, before.right + 1,
                                                            before.bottom));
    EXPECT_EQ(zone->GetTilesWalked(), walked);
    EXPECT_TRUE(Under(outside, zone));

    // The carrier stepping on the spot moves nothing.
    Move(carrier, 1.2f, 0.0f);
    EXPECT_EQ(zone->GetTilesWalked(), walked);

    // A zone carried far away covers only new tiles: all of them.
    Move(carrier, -20.0f, 0.0f);
    EXPECT_EQ(zone->GetTilesWalked() - walked, uint64_t(Area(zone)));
    EXPECT_FALSE(Under(nearEdge, zone));
    EXPECT_FALSE(Near(beyond, zone));
}

TEST_F(ZoneMovement, AUnitFarInsideItsZonesIsNotReTestedWithinItsTile)
{
    ZVComplexUnit* carrier = Place(*mOwner, 0.0f, 0.0f);
    ZVZoneBase* zone = Aura(carrier, kCircle);
    ZVComplexUnit* deep = Place(*mOwner, 1.0f, 0.0f);
    ASSERT_TRUE(Under(deep, zone));
    ASSERT_TRUE(deep->mPotentialZones.empty());
    Move(deep, 1.1f, 0.0f);
    EXPECT_EQ(deep->mUpdateZonesInTile, 0) << "far inside: untracked";
    uint64_t tested = mZones->GetZonesTestedForUnits();
    Move(deep, 1.3f, 0.3f); // the same tile
    EXPECT_EQ(mZones->GetZonesTestedForUnits(), tested);
    EXPECT_TRUE(Under(deep, zone));

    // Near the edge it is tracked, re-tested within its tile and let go.
    Move(deep, 2.6f, 0.0f);
    EXPECT_EQ(deep->mUpdateZonesInTile, 1);
    tested = mZones->GetZonesTestedForUnits();
    Move(deep, 2.9f, 0.0f); // tile 3 still
    EXPECT_EQ(mZones->GetZonesTestedForUnits(), tested + 1);
    EXPECT_TRUE(Under(deep, zone));
    Move(deep, 3.4f, 0.0f); // tile 3 still, outside the circle
    EXPECT_FALSE(Under(deep, zone));
    EXPECT_TRUE(Near(deep, zone));

    // The zone moving about an untracked unit tracks it again.
    Move(deep, 1.0f, 0.0f);
    ASSERT_EQ(deep->mUpdateZonesInTile, 0);
    Move(carrier, 0.2f, 0.0f);
    EXPECT_EQ(deep->mUpdateZonesInTile, 1);
}

// For each shape, every point a unit may stand at untracked lies so deep
// inside that every point of its tile is inside too.
TEST_F(ZoneMovement, AnUntrackedUnitCannotLeaveItsZoneWithinItsTile)
{
    struct Case {
        const char* name;
        int32_t shape; // 1 float circle, 2 integer circle, 3 rectangle
        float radius;
    };
    const Case cases[] = {{"float circle", 1, 3.0f},  {"small float circle", 1, 1.2f}, {"integer circle", 2, 3.0f},
                          {"integer circle r4", 2, 4.0f}, {"square", 3, 3.0f},          {"small square", 3, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVAreaEffectTemplate t = Template(100 + c.shape, 8, c.radius, {}, 0.0f);
        t.mShape = c.shape == 3 ? 1 : 2;
        mZones->AddAreaEffectTemplate(t);
        ZVComplexUnit* carrier = Place(*mOwner, 0.3f, -0.2f);
        ZVZoneBase* zone = nullptr;
        if (c.shape == 2) {
            ZVAreaEffectTemplate integer;
            ASSERT_TRUE(mZones->GetAreaEffectTemplate(t.mID, integer));
            auto* own = new IntegerCircleAura(800 + uint32_t(c.radius), integer, carrier, kzvZoneCloaking,
                                              carrier->GetOwner()->GetPlayerNumber());
            own->PlaceAtSource();
            zone = own;
            mZones->AddZone(own, true);
        } else {
            zone = mZones->CreateAreaEffectZone(t.mID, carrier, carrier->GetOwner()->GetPlayerNumber());
            ASSERT_NE(zone, nullptr);
            zone->PlaceAtSource();
        }
        ASSERT_EQ(zone->GetShape()->GetShapeKind(), uint32_t(c.shape));
        int untracked = 0;
        const float cx = kOrigin + 0.3f, cy = kOrigin - 0.2f;
        for (float dx = -6.0f; dx <= 6.0f; dx += 0.07f)
            for (float dy = -6.0f; dy <= 6.0f; dy += 0.07f) {
                const float x = cx + dx, y = cy + dy;
                if (!zone->ContainsPointBounded(x, y) || zone->NeedsPositionTracking(*carrier, x, y)) continue;
                ++untracked;
                const float tx = std::floor(x + 0.5f), ty = std::floor(y + 0.5f);
                for (float qx = tx - 0.5f; qx < tx + 0.5f; qx += 0.05f)
                    for (float qy = ty - 0.5f; qy < ty + 0.5f; qy += 0.05f)
                        ASSERT_TRUE(zone->ContainsPointBounded(qx, qy))
                            << "untracked at " << x << "," << y << " leaves at " << qx << "," << qy;
                for (float qx : {tx - 0.5f, tx + 0.4999f})
                    for (float qy : {ty - 0.5f, ty + 0.4999f})
                        ASSERT_TRUE(zone->ContainsPointBounded(qx, qy)) << "corner of tile " << tx << "," << ty;
            }
        if (c.radius >= 3.0f) {
            EXPECT_GT(untracked, 100) << "a large zone leaves some units untracked";
        }
        mZones->DeleteZone(zone);
        zone->Dereference();
    }
}

// Within its tile a unit takes its zones in id order from its cell; a zone
// that lists it but is in no cell (out of the region table, its members
// kept) is still walked, in its place by id.
TEST_F(ZoneMovement, AUnitWithinItsTileWalksItsZonesByIdInItsCellOrNot)
{
    for (const bool firstInCells : {true, false}) {
        SCOPED_TRACE(firstInCells ? "every zone in the cells" : "the first zone in no cell");
        ZVComplexUnit* a = Place(*mOwner, 0.0f, 0.0f);
        ZVComplexUnit* b = Place(*mOwner, 0.0f, 0.5f);
        ZVZoneBase* first = Aura(a, kCircle);
        ZVZoneBase* second = Aura(b, kCircle);
        ASSERT_LT(first->GetZoneID(), second->GetZoneID());
        if (!firstInCells) {
            first->SetRegionTable(nullptr);
            first->mInRegionTable = 0;
            first->SetRegionTable(mZones->GetRegionTable());
            ASSERT_FALSE(first->IsListedInRegions());
        }
        ZVComplexUnit* u = Place(*mOwner, 2.6f, 0.0f);
        if (!firstInCells) first->Rebuild(false, true, false); // its members gathered from the map
        ASSERT_TRUE(Under(u, first));
        ASSERT_TRUE(Under(u, second));
        ASSERT_EQ(u->mUpdateZonesInTile, 1);
        Move(u, 3.4f, 0.0f); // the same tile, outside both circles
        EXPECT_TRUE(u->mZonesAffectedBy.empty());
        EXPECT_EQ(u->mPotentialZones, (std::vector<ZVZoneBase*>{first, second})) << "near both, by id";
        for (const ZVZoneBase* zone : {first, second}) {
            EXPECT_FALSE(zone->HasUnit(u));
            EXPECT_TRUE(zone->HasPotentialUnit(u));
        }
        for (ZVComplexUnit* unit : {u, a, b}) mZones->DetachUnitFromZones(*unit, false);
    }
}
