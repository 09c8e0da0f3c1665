// Unit zone membership against a slow oracle: zones of the three shapes
// carried by moving units, units that move within and across tiles, leave
// the map and come back, and die; after every tick each unit's three zone
// lists and each zone's two unit lists must equal a brute force over every
// unit and zone.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"

using namespace zonetest;

namespace {

// An aura on an integer circle (the factory makes circles and squares).
class IntegerCircleAura : public ZVZoneAreaEffect {
public:
    using ZVZoneAreaEffect::ZVZoneAreaEffect;

protected:
    std::unique_ptr<ZVZoneShapeBase> MakeOwnShape() const override
    {
        return std::make_unique<ZVZoneShapeIntegerCircle>();
    }
};

// A small seeded generator of the test's own (the simulation's is not
// needed here).
class Draws {
public:
    explicit Draws(uint64_t seed) : mState(seed) {}
    uint32_t Next()
    {
        mState = mState * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(mState >> 33);
    }
    // [0, n)
    uint32_t Below(uint32_t n) { return Next() % n; }
    float Between(float a, float b) { return a + (b - a) * float(Next() % 10001) / 10000.0f; }

private:
    uint64_t mState;
};

constexpr int32_t kSquare = 20, kCircle = 21, kIntegerCircle = 22;

class ZoneMembership : public UnitZoneKinds {
protected:
    void SetUp() override
    {
        UnitZoneKinds::SetUp();
        ZVAreaEffectTemplate square = Template(kSquare, 8, 2.0f, {}, 0.0f);
        square.mShape = 1;
        mZones->AddAreaEffectTemplate(square);
        mZones->AddAreaEffectTemplate(Template(kCircle, 8, 3.0f, {}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kIntegerCircle, 8, 2.5f, {}, 0.0f));
    }

    // A point inside the fixture map's diamond of tiles, at most `reach`
    // from its middle in each direction.
    static void RandomPoint(Draws& d, float reach, float& x, float& y)
    {
        do {
            x = d.Between(-reach, reach);
            y = d.Between(-reach, reach);
        } while (std::fabs(x) + std::fabs(y) > reach);
    }

    void CarryIntegerCircle(ZVComplexUnit* u, uint32_t id)
    {
        ZVAreaEffectTemplate t;
        ASSERT_TRUE(mZones->GetAreaEffectTemplate(kIntegerCircle, t));
        auto* zone = new IntegerCircleAura(id, t, u, kzvZoneCloaking, u->GetOwner()->GetPlayerNumber());
        zone->PlaceAtSource();
        zone->mIsUpdateable = 0;
        u->AddAreaEffect(zone);
        mZones->AddZone(zone, true);
        zone->Dereference();
    }

    static std::set<const ZVZoneBase*> AsSet(const std::vector<ZVZoneBase*>& zones)
    {
        return std::set<const ZVZoneBase*>(zones.begin(), zones.end());
    }

    // 1,000 units, the first 500 carrying zones of the three shapes, then
    // ticks of moves within and across tiles, leaving the map, coming back
    // and dying; `check` runs after the placing (tick 0) and every tick.
    void Play(int ticks, const std::function<void(int)>& check)
    {
        constexpr int kUnits = 1000, kCarriers = 500;
        constexpr float kReach = 38.0f;
        Draws d(20270101);
        for (int i = 0; i < kUnits; ++i) {
            float x, y;
            RandomPoint(d, kReach, x, y);
            ZVComplexUnit* u = Place(i % 3 == 0 ? *mOther : *mOwner, x, y);
            if (i >= kCarriers) continue;
            switch (i % 3) {
            case 0: Aura(u, kSquare); break;
            case 1: Aura(u, kCircle); break;
            default: CarryIntegerCircle(u, 100000u + uint32_t(i)); break;
            }
        }
        ASSERT_EQ(mZones->GetZoneCount(), unsigned(kCarriers));
        check(0);
        if (HasFatalFailure()) return;

        for (int tick = 1; tick <= ticks; ++tick) {
            // A unit inside no zone need not be tracked: within its tile only
            // the zones it is near can take it in.
            for (ZVComplexUnit* u : mUnits)
                if (u->mZonesAffectedBy.empty()) u->mUpdateZonesInTile = 0;
            for (ZVComplexUnit* u : mUnits) {
                if (u->mHitPoints < 1) continue;
                const uint32_t roll = d.Below(1000);
                const bool onMap = u->GetTileX() != krtsOffMap;
                if (!onMap) {
                    if (roll < 300) {
                        float x, y;
                        RandomPoint(d, kReach, x, y);
                        Move(u, x, y);
                    }
                    continue;
                }
                if (roll < 5) {
                    // Dies: out of every zone, its own zones go.
                    u->mHitPoints = 0;
                    mZones->DetachUnitFromZones(*u, false);
                    u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
                } else if (roll < 20) {
                    u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
                } else if (roll < 350) {
                    // A step within its tile or a few tiles on.
                    float x, y;
                    u->GetModelPosition2D(x, y);
                    x -= kOrigin;
                    y -= kOrigin;
                    const float step = roll < 150 ? 0.3f : 2.5f;
                    float nx = x + d.Between(-step, step), ny = y + d.Between(-step, step);
                    if (std::fabs(nx) + std::fabs(ny) > kReach) nx = x, ny = y;
                    Move(u, nx, ny);
                }
            }
            check(tick);
            if (HasFatalFailure()) return;
        }
    }

    // Every list in its order, every zone's checksum and the manager's,
    // folded into one number per tick.
    uint64_t OrderDigest() const
    {
        uint64_t h = 1469598103934665603ull;
        const auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        for (const ZVZoneBase* zone : mZones->GetZones()) {
            mix(zone->GetZoneID());
            mix(zone->GetChecksum());
            for (const ZVComplexUnit* u : zone->GetUnits()) mix(u->GetID());
            mix(0xA);
            for (const ZVComplexUnit* u : zone->GetPotentialUnits()) mix(u->GetID());
            mix(0xB);
        }
        for (const ZVComplexUnit* u : mUnits) {
            for (const auto* list : {&u->mZonesAffectedBy, &u->mPotentialZones, &u->mZonesGeneratedBy}) {
                for (const ZVZoneBase* zone : *list) mix(zone->GetZoneID());
                mix(0xC);
            }
        }
        mix(mZones->GetChecksum());
        return h;
    }

    // Every unit's lists and every zone's lists against the brute force.
    void ExpectListsMatchBruteForce(int tick)
    {
        const std::vector<ZVZoneBase*>& zones = mZones->GetZones();
        for (ZVComplexUnit* u : mUnits) {
            const bool onMap = u->GetTileX() != krtsOffMap;
            float x = 0.0f, y = 0.0f;
            u->GetModelPosition2D(x, y);
            std::set<const ZVZoneBase*> inside, potential, generated;
            for (const ZVZoneBase* zone : zones) {
                const bool accepted = onMap && !zone->IsOffMap() && zone->AcceptsUnit(*u);
                const bool in = accepted && zone->ContainsPointBounded(x, y);
                const bool near = accepted && !in && zone->mAddPotentialUnits &&
                                  zone->TilesContain(u->GetTileX(), u->GetTileY());
                if (in) inside.insert(zone);
                if (near) potential.insert(zone);
                if (zone->GetSourceUnit() == u) generated.insert(zone);
                ASSERT_EQ(zone->HasUnit(u), in) << "tick " << tick << " unit " << u->GetID() << " zone "
                                                << zone->GetZoneID() << " at " << x << "," << y;
                ASSERT_EQ(zone->HasPotentialUnit(u), near)
                    << "tick " << tick << " unit " << u->GetID() << " zone " << zone->GetZoneID();
            }
            ASSERT_EQ(AsSet(u->mZonesAffectedBy), inside) << "tick " << tick << " unit " << u->GetID();
            ASSERT_EQ(u->mZonesAffectedBy.size(), inside.size()) << "listed once";
            ASSERT_EQ(AsSet(u->mPotentialZones), potential) << "tick " << tick << " unit " << u->GetID();
            ASSERT_EQ(u->mPotentialZones.size(), potential.size()) << "listed once";
            ASSERT_EQ(AsSet(u->mZonesGeneratedBy), generated) << "tick " << tick << " unit " << u->GetID();
            mInsideSeen += inside.size();
            mPotentialSeen += potential.size();
        }
    }

    // How many memberships the checks saw (the test is no test without).
    size_t mInsideSeen = 0, mPotentialSeen = 0;
};

} // namespace

TEST_F(ZoneMembership, ListsEqualABruteForceOverMovingUnitsAndZones)
{
    constexpr int kUnits = 1000, kCarriers = 500, kTicks = 12;
    Play(kTicks, [this](int tick) { ExpectListsMatchBruteForce(tick); });
    if (HasFatalFailure()) return;
    EXPECT_GT(mInsideSeen, size_t(kUnits * kTicks / 2));
    EXPECT_GT(mPotentialSeen, size_t(kUnits));
    EXPECT_LT(mZones->GetZoneCount(), unsigned(kCarriers)) << "some carriers died with their zones";
}

// The order of every list and the checksums, tick by tick, are those the
// straightforward walks gave (the digests were taken from them, the cells
// listing their zones by id): a faster walk must change nothing a saved
// game or a checksum can see.
TEST_F(ZoneMembership, EveryListKeepsItsOrderAndEveryChecksumItsValueTickByTick)
{
    std::vector<uint64_t> digests;
    Play(6, [&](int) { digests.push_back(OrderDigest()); });
    if (HasFatalFailure()) return;
    const std::vector<uint64_t> expected = {
        0x9b3e9c6b09f78e55ull, 0x4f12df6ea5a5f420ull, 0x508d25b7760a69f6ull,
        0x3eb92d39343a148eull, 0x9dd35581e18561feull, 0xdcecde4ff72824b0ull,
        0xe039d9ec15d0e204ull};
    EXPECT_EQ(digests, expected);
}
