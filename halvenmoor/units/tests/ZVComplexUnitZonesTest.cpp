// A full unit's zones: units entering and leaving an aura's radius, the
// handlers that rank zones of one type, the derived values, the zones a
// unit carries (suspended off the map), hand-over on replacement, zones
// going with their unit, timed statuses running out, and the manager's
// zones through a save and a load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/players/ZVClassZoneEffects.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/effects/ZVCUFORemoveDurationEffects.h"
#include "halvenmoor/units/ZVCombatServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace {

// The single stats record that StatsOf hands out, whatever player or class is asked for. SetUp
// points it at mStats and TearDown clears it, so while a test runs a change to mStats reaches the
// units of both players, including the building and wolf classes some tests add.
ZVUnitClassUpgrade* gZoneStats = nullptr;
ZVUnitClassUpgrade* StatsOf(RTSPlayer*, int32_t) { return gZoneStats; }

// Added to both coordinates of a test position, so the tests can use small numbers: test position
// 10 is 45 on the map and -30 is 5. Code that goes round Place and Move, such as direct tile
// lookups and goal targets, has to add it itself.
constexpr float kOrigin = 35.0f;

enum : int32_t { kHeal3 = 1, kHeal5 = 2, kMorale2 = 3, kMorale7 = 4, kFast = 5, kOwnOnly = 6 };

// Puts strength and healing in the first two integers and factor in the first float. The default
// relation 4 lets an aura reach units of both players; kOwnOnly passes 1, which shuts the other
// player's units out. Which argument counts depends on the kind: 1 and 2 read their level from
// healing, 14 reads factor.
ZVAreaEffectTemplate Template(int32_t id, int32_t kind, float radius, int32_t strength, int32_t healing, float factor,
                              int32_t relation = 4)
{
    ZVAreaEffectTemplate t;
    t.mID = id;
    t.mKind = kind;
    t.mShape = 2;
    t.mRadius = radius;
    t.mRelation = relation;
    t.mUnitSet = -1;
    t.mIntegers = {strength, healing, 0, 0, 0};
    t.mFloats = {factor, 0, 0, 0, 0};
    return t;
}

class UnitZones : public maptest::MapTest {
protected:
    // The unit services get the map and the stats lookup before a class or unit is made, because
    // Place relies on both. The manager must be in gWorld, filed and started before the first aura
    // is added. A test that swaps the manager has to repeat that part, templates included, since a
    // new manager knows none of them.
    void SetUp() override
    {
        MapTest::SetUp();
        ZVSightBuildRings();
        mMap = std::make_unique<ZVMap>(48, 48, 3, maptest::kMeadow);
        ZVGetUnitServices().mMap = mMap.get();
        ZVGetUnitServices().mGetUpgrade = &StatsOf;
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        mOther = std::make_unique<ZVPlayer>(UWideString("other"), 2);
        ZVTableRecord record = MakeClassRecord(40, 5, "healer");
        mClass = ZVCreateUnitClass(record, mSources);
        mClass->mMaxHitPoints = 50;
        mClass->mClassFlags.Set(25); // shown on the minimap: its moves reach the zones
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        mStats->mMaxHitPoints = 50;
        gZoneStats = mStats.get();
        mZones = new ZVZoneManager();
        gWorld.SetZoneManager(mZones);
        // As the world does: zones filed by 3-tile cells, over every tile the
        // tests place units on.
        mZones->CreateRegionTable(64, 3);
        mZones->Start();
        mZones->AddAreaEffectTemplate(Template(kHeal3, 1, 3.0f, 0, 3, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kHeal5, 1, 3.0f, 0, 5, 0.0f));
        // A morale template's level is its second integer.
        mZones->AddAreaEffectTemplate(Template(kMorale2, 2, 4.0f, 0, 2, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kMorale7, 2, 4.0f, 0, 7, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kFast, 14, 2.0f, 0, 0, 1.5f));
        mZones->AddAreaEffectTemplate(Template(kOwnOnly, 1, 3.0f, 0, 4, 0.0f, 1));
    }
    // Takes things down against the order they depend on each other: zones, units, the class the
    // units were made from, then the services. The services are reset as a whole before the map is
    // freed, so none of them keeps a pointer to it, and hooks a test has set there go too.
    void TearDown() override
    {
        // The zones let go of their units first, then the units go.
        gWorld.SetZoneManager(nullptr);
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mUnits.clear();
        mClass->Dereference();
        gZoneStats = nullptr;
        ZVGetUnitServices() = ZVUnitServices();
        mMap.reset();
        MapTest::TearDown();
    }

    // Makes a unit of the fixture's class, which both players share, and brings it onto the map
    // through the same path as a later move. The hit points are set before that move because zones
    // refuse a unit without them.
    ZVComplexUnit* Place(ZVPlayer& owner, float x, float y)
    {
        GETransformation at;
        at.SetPosition(x + kOrigin, y + kOrigin, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(mClass, at, &owner, 1);
        // The player's index fills the top byte and the unit's place in mUnits the rest: index 2
        // and the third unit give 2 * 16777216 + 3 = 33554435. IDs stay distinct as long as mUnits
        // only grows; clearing it makes them start from 1 again.
        u->SetID(uint32_t(owner.GetPlayerIndex()) << 24 | uint32_t(mUnits.size() + 1));
        u->mHitPoints = 50;
        mUnits.push_back(u);
        // Create was given a location already, so the tile is set back to off the map here. The
        // Move that follows is then an arrival from outside, and the unit enters zones and regions
        // as it would when coming onto the map.
        u->SetTilePosition(krtsOffMap, krtsOffMap);
        u->SetTile(nullptr);
        Move(u, x, y);
        return u;
    }
    // The test's coordinates, placed where the map has tiles.
    static void Move(ZVComplexUnit* u, float x, float y)
    {
        x += kOrigin;
        y += kOrigin;
        GETransformation at = u->mLocation;
        at.SetPosition(x, y, 0.0f);
        u->mLocation = at;
        u->MoveOnMap(ZVComplexUnit::TileOf(x), ZVComplexUnit::TileOf(y), x, y, 0.0f, true);
    }
    // What marks a unit as off the map is the krtsOffMap tile, which the tests compare GetTileX
    // with. The same MoveOnMap is used for leaving, so zones are let go or suspended on the way
    // out.
    static void TakeOff(ZVComplexUnit* u) { u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true); }
    // The unit carries an aura of the area effect.
    ZVZoneBase* Aura(ZVComplexUnit* u, int32_t areaEffect)
    {
        ZVZoneBase* zone = mZones->CreateAreaEffectZone(areaEffect, u, u->GetOwner()->GetPlayerNumber());
        EXPECT_NE(zone, nullptr);
        u->AddAreaEffect(zone);
        mZones->AddZone(zone, true);
        // Drops the creator's reference once the unit and the manager have the zone. The returned
        // pointer is therefore only borrowed: a test that wants to look at a zone after it may
        // have been deleted must take a reference of its own.
        zone->Dereference();
        return zone;
    }
    // Reads the unit's side of a membership. The zone keeps its own list, read with HasUnit, and
    // the tests that check both do so because the two lists are changed separately and have to
    // agree.
    static bool Under(const ZVComplexUnit* u, const ZVZoneBase* zone)
    {
        return std::find(u->mZonesAffectedBy.begin(), u->mZonesAffectedBy.end(), zone) != u->mZonesAffectedBy.end();
    }
    // A near zone is one whose tile rectangle holds the unit's tile while its shape does not hold
    // the unit. A zone is on this list or on mZonesAffectedBy for a given unit, not on both.
    static bool Near(const ZVComplexUnit* u, const ZVZoneBase* zone)
    {
        return std::find(u->mPotentialZones.begin(), u->mPotentialZones.end(), zone) != u->mPotentialZones.end();
    }

    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mOwner, mOther;
    // Shared by the units of both players, so a test that changes its kind, flags or costs changes
    // them for all units it has placed. The fixture holds one reference, given back in TearDown
    // after the units.
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    // A plain pointer to the manager gWorld holds; the fixture does not delete it.
    // SetZoneManager(nullptr) lets it go, and from then on this pointer is stale until a test
    // assigns a new manager.
    ZVZoneManager* mZones = nullptr;
    // Holds the reference Create gave for each unit, which TearDown releases. A test that releases
    // a unit itself must take it out of this list first, or it would be released twice. The list
    // also serves as the context of the ID lookup after a load.
    std::vector<ZVComplexUnit*> mUnits;
};

// With the healer at 10 and radius 3, the shape ends at 13. The steps build on each other: the
// walker comes in, stays at the edge, drops to near at 13.4 (distance 3.4), returns from near to
// inside, and at last leaves both lists at once.
TEST_F(UnitZones, AUnitEntersAndLeavesAnAurasRadius)
{
    ZVComplexUnit* healer = Place(*mOwner, 10, 10);
    ZVZoneBase* aura = Aura(healer, kHeal5);
    ZVComplexUnit* walker = Place(*mOther, 20, 10);
    EXPECT_TRUE(Under(healer, aura)) << "the aura acts on its own carrier";
    struct Step {
        float x;
        bool under, near;
        int32_t healing;
    } steps[] = {
        {20.0f, false, false, 0}, {12.0f, true, false, 5}, {13.0f, true, false, 5}, // the edge counts as inside
        {13.4f, false, true, 0},  // past the radius, still on a tile of the rectangle
        {12.5f, true, false, 5},  {25.0f, false, false, 0},
    };
    // Checks five views of one state after each move: the two lists of the unit, the two of the
    // zone, and the healing rate derived from them. A change that updates one side only fails
    // here.
    for (const Step& s : steps) {
        Move(walker, s.x, 10.0f);
        EXPECT_EQ(Under(walker, aura), s.under) << s.x;
        EXPECT_EQ(aura->HasUnit(walker), s.under) << s.x;
        EXPECT_EQ(Near(walker, aura), s.near) << s.x;
        EXPECT_EQ(aura->HasPotentialUnit(walker), s.near) << s.x;
        EXPECT_EQ(walker->mHealingRate, s.healing) << s.x;
        EXPECT_EQ(walker->GetZoneContainer(kzvZoneHealing) != nullptr, s.under) << "a handler lives with its zones";
    }
    // The aura follows its carrier: the walker at 25 comes under it.
    Move(healer, 23.0f, 10.0f);
    EXPECT_TRUE(Under(walker, aura));
    EXPECT_TRUE(walker->HasAreaEffectOfKind(1, true));
    EXPECT_FALSE(walker->HasAreaEffectOfKind(11, false)) << "kind 11 makes no zone";
    EXPECT_FALSE(walker->HasAreaEffectOfKind(99, false));
    EXPECT_FALSE(walker->HasAreaEffectOfKind(2, false)) << "no morale zone here";
}

// A healing zone's steps: every two seconds its rate per second of the time
// since its last step, at least 1, by the first zone of the unit's healing
// container alone; full and dead units are left alone.
TEST_F(UnitZones, HealingZonesHealByTheirRateAndTheStrongestAlone)
{
    // An ID beyond those SetUp uses, 1 to 6, so the rate 0 template stands beside the others
    // instead of replacing one.
    constexpr int32_t kHeal0 = 20;
    struct Case {
        const char* what;
        std::vector<int32_t> auras;
        int32_t hitPoints;
        std::vector<int32_t> after; // at 0, 2000 and 4000 ms
    };
    // Worked for rate 3 from 30 points: the first update has no time behind it, so the minimum of
    // 1 gives 31, and each later step adds 3 * 2 = 6, giving 37 and 43. With two auras only rate 5
    // counts: 31, 41, then 51 cut to the maximum of 50. Adding both rates would give 47 at the
    // second step.
    const Case cases[] = {
        {"rate 3", {kHeal3}, 30, {31, 37, 43}},
        {"rate 0 heals 1", {kHeal0}, 30, {31, 32, 33}},
        {"the strongest of two", {kHeal3, kHeal5}, 30, {31, 41, 50}},
        {"full", {kHeal5}, 50, {50, 50, 50}},
        {"dead", {kHeal5}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new manager, so its clock begins at 0 and no aura of an earlier
        // case is left. Units of earlier cases do stay on the map, but only the patient placed in
        // this case is checked.
        gWorld.SetZoneManager(nullptr);
        mZones = new ZVZoneManager();
        gWorld.SetZoneManager(mZones);
        mZones->CreateRegionTable(64, 3);
        mZones->Start();
        for (auto [id, rate] : {std::pair<int32_t, int32_t>{kHeal3, 3}, {kHeal5, 5}, {kHeal0, 0}})
            mZones->AddAreaEffectTemplate(Template(id, 1, 3.0f, 0, rate, 0.0f));
        ZVComplexUnit* patient = Place(*mOther, 10, 10);
        patient->mHitPoints = c.hitPoints;
        float x = 9.0f;
        // Carriers stand side by side at x 9, 10 and so on, one row from the patient. The
        // distances are about 1.4 and 1, both well within radius 3, so each aura reaches the
        // patient and only the choice between them is tested.
        for (int32_t id : c.auras) Aura(Place(*mOwner, x++, 11), id);
        for (size_t step = 0; step < c.after.size(); ++step) {
            mZones->Update(uint32_t(step) * ZVZoneHealing::kStepMs);
            EXPECT_EQ(patient->mHitPoints, c.after[step]) << "step " << step;
        }
    }
}

// Both carriers stand 2 tiles from the target, so it is under two healing zones but has one
// container. The container picks the stronger zone for acting, while the unit's rate is a separate
// value that zones set on entering and leaving; the test keeps the two apart.
TEST_F(UnitZones, ZonesOfOneTypeShareAHandlerAndTheStrongestActs)
{
    ZVComplexUnit* a = Place(*mOwner, 8, 10);
    ZVComplexUnit* b = Place(*mOwner, 12, 10);
    ZVComplexUnit* target = Place(*mOther, 10, 10);
    ZVZoneBase* weak = Aura(a, kHeal3);
    ZVZoneBase* strong = Aura(b, kHeal5);
    auto* handler = dynamic_cast<ZVZoneAreaEffectContainer*>(target->GetZoneContainer(kzvZoneHealing));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(target->mAreaEffectHandlers.size(), 1u);
    ASSERT_EQ(handler->GetZoneCount(), 2u);
    EXPECT_EQ(handler->GetActiveZone(), strong);
    EXPECT_EQ(handler->GetActiveStrength(), 5u);
    EXPECT_EQ(target->mHealingRate, 5);
    // The container's methods answer with codes here, not with true or false: 2 for adding a zone
    // it lists already and 3 for removing one it does not hold. Neither call changes the list.
    EXPECT_EQ(handler->AddZone(strong), 2) << "listed already";
    // Leaving the strong zone sets the unit's own rate, though the weak one
    // still acts.
    Move(b, 20, 10);
    EXPECT_EQ(handler->GetZoneCount(), 1u);
    EXPECT_EQ(target->mHealingRate, 0);
    EXPECT_TRUE(Under(target, weak));
    EXPECT_EQ(handler->RemoveZone(strong, false), 3) << "absent";
    // At 2 the weak carrier is 8 tiles away, so the target's last healing zone goes. The container
    // has to go with it: a lookup by type gives null again instead of an empty container.
    Move(a, 2, 10);
    EXPECT_EQ(target->GetZoneContainer(kzvZoneHealing), nullptr);
    EXPECT_TRUE(target->mAreaEffectHandlers.empty());
}

// The carriers are placed so that exact edges count. From a to b is 4 tiles, the morale radius,
// and from c to the target is 2, the radius of the speed zone. Moving a carrier even slightly
// further out changes which zones the checks see.
TEST_F(UnitZones, DerivedValuesFollowTheMoraleAndSpeedHandlers)
{
    ZVComplexUnit* a = Place(*mOwner, 8, 10);
    ZVComplexUnit* b = Place(*mOwner, 12, 10);
    ZVComplexUnit* c = Place(*mOwner, 10, 12);
    ZVComplexUnit* target = Place(*mOther, 10, 10);
    EXPECT_EQ(target->GetBestAreaEffectValue(), 0u);
    EXPECT_FLOAT_EQ(target->mSpeedFactorE, 1.0f);
    Aura(a, kMorale2);
    EXPECT_EQ(target->GetBestAreaEffectValue(), 2u);
    // The value goes from 2 to 7, not to 9: morale zones do not add up, the strongest one gives
    // the value.
    Aura(b, kMorale7);
    EXPECT_EQ(target->GetBestAreaEffectValue(), 7u);
    // A morale zone lifts every unit in it, its carrier too.
    auto* own = dynamic_cast<ZVZoneMoraleAreaEffectContainer*>(b->GetZoneContainer(kzvZoneMorale));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetActiveStrength(), 7u) << "b is under a's zone (2) and its own (7)";
    Aura(c, kFast);
    EXPECT_FLOAT_EQ(target->mSpeedFactorE, 1.5f);
    int32_t result = 0;
    // The speed zone's factor of 1.5 is applied to the value passed in: 10 gives 15, and 4 gives
    // 6. The first argument narrows the container types that may act, so asking for healing
    // containers finds none that change the attribute and the answer is false.
    EXPECT_TRUE(target->ApplyAreaEffectHandlers(kzvZoneUnitAttribute, kzvZoneUnitAttribute, 10, result, nullptr));
    EXPECT_EQ(result, 15);
    result = 0;
    EXPECT_TRUE(target->ApplyAreaEffectHandlers(kzvZoneAllTypes, kzvZoneUnitAttribute, 4, result, nullptr));
    EXPECT_EQ(result, 6);
    EXPECT_FALSE(target->ApplyAreaEffectHandlers(kzvZoneHealing, kzvZoneUnitAttribute, 4, result, nullptr));
    Move(target, 25, 25);
    EXPECT_EQ(target->GetBestAreaEffectValue(), 0u);
    EXPECT_FLOAT_EQ(target->mSpeedFactorE, 1.0f) << "back to 1 without a type-26 zone";
}

// Four carriers half a tile apart keep the target under four equal zones, so the order of its list
// is simply the order in which the auras were added. The fifth aura is far away and serves as a
// zone the target does not hold.
TEST_F(UnitZones, RemovalsAnswerWhetherTheZoneWasThereAndKeepOrderWhenAsked)
{
    ZVComplexUnit* target = Place(*mOther, 10, 10);
    std::vector<ZVZoneBase*> zones;
    for (int i = 0; i < 4; ++i) {
        ZVComplexUnit* source = Place(*mOwner, 9.0f + float(i) * 0.5f, 10.0f);
        zones.push_back(Aura(source, kHeal3));
    }
    ZVZoneBase* stranger = Aura(Place(*mOwner, 30, 30), kHeal3);
    ASSERT_EQ(target->mZonesAffectedBy.size(), 4u);
    EXPECT_FALSE(target->RemoveZoneAffecting(stranger, false, true)) << "not held, no replacement";
    EXPECT_FALSE(target->RemovePotentialZone(stranger, false, true));
    EXPECT_EQ(target->mZonesAffectedBy.size(), 4u);
    // Ordered: the rest keep their order; unordered: the last takes the
    // removed one's place.
    zones[0]->RemoveUnit(target, true, false, false);
    EXPECT_EQ(target->mZonesAffectedBy, (std::vector<ZVZoneBase*>{zones[1], zones[2], zones[3]}));
    // Only the second flag differs from the removal above, and it allows the quick way: from {1,
    // 2, 3} the last zone fills the hole left by 1, giving {3, 2}. Code that needs the order of
    // entry must not pass it.
    zones[1]->RemoveUnit(target, true, true, false);
    EXPECT_EQ(target->mZonesAffectedBy, (std::vector<ZVZoneBase*>{zones[3], zones[2]}));
}

// Covers both ways into suspension: an aura made while its carrier is already off the map, and one
// whose carrier leaves later. In either case coming onto the map makes it act without the aura
// being added again.
TEST_F(UnitZones, AUnitOffTheMapCarriesItsZonesSuspended)
{
    ZVComplexUnit* carrier = Place(*mOwner, 10, 10);
    ZVComplexUnit* target = Place(*mOther, 11, 10);
    TakeOff(carrier);
    ZVZoneBase* aura = Aura(carrier, kHeal3);
    EXPECT_TRUE(aura->IsOffMap());
    EXPECT_FALSE(Under(target, aura));
    Move(carrier, 10, 10);
    EXPECT_FALSE(aura->IsOffMap());
    EXPECT_TRUE(Under(target, aura));
    TakeOff(carrier);
    EXPECT_TRUE(aura->IsOffMap());
    EXPECT_FALSE(Under(target, aura)) << "a zone leaving the map lets its units go";
    // The carrier still lists the zone although it acts on nobody. This list is what lets the zone
    // come back with its unit.
    EXPECT_EQ(carrier->mZonesGeneratedBy.size(), 1u);
}

// A unit's move normally matters to zones when its tile changes. This test moves only inside one
// tile: tiles are centred on whole coordinates, so 47.9 and 48.4 on the map are both tile 48, yet
// the first is 2.9 from the carrier and the second 3.4.
TEST_F(UnitZones, AMoveWithinATileReTestsAnUntrackedUnitThatIsNear)
{
    ZVComplexUnit* carrier = Place(*mOwner, 10, 10);
    ZVZoneBase* aura = Aura(carrier, kHeal3);
    ZVComplexUnit* target = Place(*mOther, 13.4f, 10.0f);
    ASSERT_TRUE(Near(target, aura));
    target->mUpdateZonesInTile = 0;
    Move(target, 12.9f, 10.0f); // same tile 13, now inside
    EXPECT_TRUE(Under(target, aura)) << "a near unit is re-tested within its tile";
    EXPECT_FALSE(Near(target, aura));
    // The unit is now inside and no longer on the near list, so the way out is not covered by the
    // case above. With the flag set, a move within the tile is tested again for it too, and it
    // falls back from inside to near.
    target->mUpdateZonesInTile = 1;
    Move(target, 13.4f, 10.0f);
    EXPECT_FALSE(Under(target, aura));
    EXPECT_TRUE(Near(target, aura));
}

// A unit the relation shuts out is kept off the near list as well, even though it stands one tile
// from the carrier. Near units are tested again within their tile, so listing one that can never
// be accepted would only cost time.
TEST_F(UnitZones, ARelationLimitsWhomAnAuraReaches)
{
    ZVComplexUnit* carrier = Place(*mOwner, 10, 10);
    ZVZoneBase* aura = Aura(carrier, kOwnOnly);
    ZVComplexUnit* friendUnit = Place(*mOwner, 11, 10);
    ZVComplexUnit* enemy = Place(*mOther, 9, 10);
    EXPECT_TRUE(Under(friendUnit, aura));
    EXPECT_FALSE(Under(enemy, aura));
    EXPECT_FALSE(Near(enemy, aura));
    // A unit without hit points is not accepted.
    friendUnit->mHitPoints = 0;
    // Losing its hit points does not itself take the unit out of the zone in this test; the move
    // makes the zone test it again, and that test refuses it.
    Move(friendUnit, 11.5f, 10.0f);
    EXPECT_FALSE(Under(friendUnit, aura));
}

// The successor stands at (25, 25), far outside the healing radius, and belongs to the other
// player. That shows what the transfer does: it swaps the successor into the old unit's
// memberships without testing its position, and gives the carried zone the successor's player
// number.
TEST_F(UnitZones, AReplacingUnitTakesTheZonesOver)
{
    ZVComplexUnit* healer = Place(*mOwner, 10, 10);
    ZVZoneBase* heal = Aura(healer, kHeal5);
    ZVComplexUnit* old = Place(*mOwner, 11, 10);
    ZVZoneBase* carried = Aura(old, kMorale2);
    ASSERT_TRUE(Under(old, heal));
    ZVComplexUnit* successor = Place(*mOther, 25, 25);
    successor->TransferZones(old, 1);
    EXPECT_TRUE(Under(successor, heal));
    EXPECT_TRUE(heal->HasUnit(successor));
    EXPECT_FALSE(heal->HasUnit(old));
    EXPECT_TRUE(old->mZonesAffectedBy.empty());
    EXPECT_TRUE(old->mAreaEffectHandlers.empty());
    EXPECT_TRUE(old->mZonesGeneratedBy.empty());
    ASSERT_EQ(successor->mZonesGeneratedBy.size(), 1u);
    EXPECT_EQ(successor->mZonesGeneratedBy[0], carried);
    EXPECT_EQ(carried->GetSourceUnit(), successor);
    EXPECT_EQ(carried->GetOwningPlayerID(), mOther->GetPlayerNumber());
    EXPECT_NE(successor->GetZoneContainer(kzvZoneHealing), nullptr);
    EXPECT_EQ(successor->mHealingRate, 0) << "the rate comes with the zone's next entry, not the transfer";
}

// Replacement has two halves. The manager changes what the zones store: their unit lists and their
// source unit. TransferZones changes what the units store. Both are run here, manager first, and
// the successor's own list is checked only after the second.
TEST_F(UnitZones, TheManagerHandsEveryZoneTheReplacingUnit)
{
    ZVComplexUnit* healer = Place(*mOwner, 10, 10);
    ZVZoneBase* heal = Aura(healer, kHeal5);
    ZVComplexUnit* old = Place(*mOwner, 11, 10);
    ZVZoneBase* carried = Aura(old, kMorale2);
    ZVComplexUnit* successor = Place(*mOwner, 25, 25);
    ASSERT_TRUE(heal->HasUnit(old));
    // Without an old unit the call does nothing. The check after it makes sure that null is not
    // taken as a match for some zone.
    mZones->ReplaceUnit(nullptr, successor); // nothing to replace
    EXPECT_TRUE(heal->HasUnit(old));
    mZones->ReplaceUnit(old, successor);
    EXPECT_TRUE(heal->HasUnit(successor));
    EXPECT_FALSE(heal->HasUnit(old));
    EXPECT_EQ(carried->GetSourceUnit(), successor);
    // The unit side follows as the replacement hands its zones over.
    successor->TransferZones(old, 1);
    EXPECT_TRUE(Under(successor, heal));
}

// An ordinary unit passes the zones it carries to its successor; a building's are deleted instead,
// so the manager's count falls from 3 to 0. The unit beside the tower stands in all three radii
// and has to lose its memberships and containers with them.
TEST_F(UnitZones, AReplacedBuildingKeepsNoneOfItsZones)
{
    ZVTableRecord record = MakeClassRecord(41, 19, "tower");
    ZVUnitClass* building = ZVCreateUnitClass(record, mSources);
    building->mClassFlags.Set(25);
    ASSERT_TRUE(building->IsBuilding());
    GETransformation at;
    at.SetPosition(kOrigin + 10, kOrigin + 10, 0);
    // Repeats the steps of Place because Place makes units of the fixture's class only. The tower
    // goes into mUnits so that TearDown releases it with the others.
    ZVComplexUnit* tower = ZVComplexUnit::Create(building, at, mOwner.get(), 1);
    tower->SetID(900);
    tower->mHitPoints = 50;
    mUnits.push_back(tower);
    tower->SetTilePosition(krtsOffMap, krtsOffMap);
    tower->SetTile(nullptr);
    Move(tower, 10, 10);
    ZVComplexUnit* near = Place(*mOther, 11, 10);
    for (int32_t id : {kHeal3, kMorale2, kFast}) Aura(tower, id);
    ASSERT_EQ(mZones->GetZoneCount(), 3u);
    ZVComplexUnit* successor = Place(*mOther, 20, 20);
    successor->TransferZones(tower, 1);
    EXPECT_TRUE(tower->mZonesGeneratedBy.empty());
    EXPECT_EQ(mZones->GetZoneCount(), 0u) << "every zone of the building was deleted";
    EXPECT_TRUE(near->mZonesAffectedBy.empty());
    EXPECT_TRUE(near->mAreaEffectHandlers.empty());
    building->Dereference();
}

TEST_F(UnitZones, ZonesGoWithTheirUnitWhenItDies)
{
    ZVComplexUnit* carrier = Place(*mOwner, 10, 10);
    ZVComplexUnit* other = Place(*mOwner, 12, 10);
    ZVZoneBase* aura = Aura(carrier, kHeal5);
    Aura(other, kHeal3);
    ASSERT_TRUE(Under(other, aura));
    ASSERT_EQ(mZones->GetZoneCount(), 2u);
    // The flags ask for removal without a body and without spawns, so only the zones are at stake.
    // Both kinds of link must end: the zones the unit carried are deleted, and it leaves the zones
    // of others.
    carrier->Die(false, true, false, true, 0);
    EXPECT_EQ(mZones->GetZoneCount(), 1u);
    EXPECT_TRUE(carrier->mZonesGeneratedBy.empty());
    EXPECT_TRUE(carrier->mZonesAffectedBy.empty());
    EXPECT_TRUE(carrier->mAreaEffectHandlers.empty());
    EXPECT_FALSE(Under(other, aura));
    // The survivor still carries its own rate 3 aura, yet its rate is 0: leaving the stronger zone
    // puts back the unit's own rate and does not look for the next best zone.
    EXPECT_EQ(other->mHealingRate, 0);
}

// The duration counts from the manager's clock when the zone is added: added at 1000 with 3000 ms,
// it is still there at 3999 and ends at exactly 4000. The status is set by hand, so what is tested
// is that the end of the zone clears it.
TEST_F(UnitZones, ATimedStatusEndsWithItsZone)
{
    ZVComplexUnit* u = Place(*mOwner, 10, 10);
    mZones->SetTimerDuration(25, 3000);
    mZones->Update(1000);
    ZVZoneBase* zone = mZones->CreateZoneOfType(25, u, 1, 0, 0);
    ASSERT_NE(zone, nullptr);
    u->mSpeedBoost = 1;
    u->AddAreaEffect(zone);
    mZones->AddZone(zone, true);
    zone->Dereference();
    EXPECT_FALSE(Under(u, zone)) << "a timer covers nothing, not even its own unit";
    mZones->Update(3999);
    EXPECT_EQ(u->mSpeedBoost, 1);
    EXPECT_EQ(mZones->GetZoneCount(), 1u);
    mZones->Update(4000);
    EXPECT_EQ(u->mSpeedBoost, 0);
    EXPECT_EQ(mZones->GetZoneCount(), 0u);
    EXPECT_TRUE(u->mZonesGeneratedBy.empty());
    EXPECT_TRUE(u->mZonesAffectedBy.empty());
    // Creating a zone can fail with null, and callers have to expect it: a type that needs an area
    // effect cannot be made without one, and an area effect ID without a template gives nothing.
    EXPECT_EQ(mZones->CreateZoneOfType(1, u, 1, 0, 0), nullptr) << "a healing zone needs its area effect";
    EXPECT_EQ(mZones->CreateAreaEffectZone(999, u, 1), nullptr);
}

// A technology changes two places: the class's list of {zone type, area effect} pairs in the
// stats, and the living units the player has. The first serves units that come later, the second
// those already there. The units must be in the player's list, hence the AddUnit calls.
TEST_F(UnitZones, ATechnologyGivesAClassAZoneAndSwapsItsAreaEffect)
{
    ZVComplexUnit* a = Place(*mOwner, 10, 10);
    ZVComplexUnit* b = Place(*mOwner, 20, 10);
    ZVComplexUnit* dead = Place(*mOwner, 5, 5);
    ZVComplexUnit* foreign = Place(*mOther, 12, 12);
    for (ZVComplexUnit* u : {a, b, dead}) mOwner->AddUnit(*u, true);
    // (late, below, joins the list too)
    mOther->AddUnit(*foreign, true);
    dead->mHitPoints = 0;
    ZVEffectRecord record;
    record.SetInt(ZVEffectField::kKind, 2);
    record.SetInt(ZVEffectField::kAttribute, 45);
    record.SetInt(ZVEffectField::kZoneType, 19);
    // Starts from an empty list so that the exact content can be compared. The new pair is {19,
    // 0}: a zone type of its own, without an area effect.
    mStats->mAreaEffects.clear();
    EXPECT_EQ(ZVTechnologyEffects::AddClassZone(record, 1, mOwner.get(), *mClass, mStats.get()), 0);
    EXPECT_EQ(mStats->mAreaEffects, (std::vector<std::pair<int32_t, int32_t>>{{19, 0}}));
    for (ZVComplexUnit* u : {a, b}) {
        ASSERT_EQ(u->mZonesGeneratedBy.size(), 1u);
        EXPECT_EQ(u->mZonesGeneratedBy[0]->GetZoneType(), 19u);
    }
    EXPECT_TRUE(dead->mZonesGeneratedBy.empty()) << "no zone for a unit without hit points";
    EXPECT_TRUE(foreign->mZonesGeneratedBy.empty()) << "another player's unit";
    // A unit placed later gets the class's zone when it re-evaluates, once.
    ZVComplexUnit* late = Place(*mOwner, 25, 25);
    mOwner->AddUnit(*late, true);
    // Called twice to show that a zone already carried is recognised. Without that check, each
    // evaluation would add another zone of the same class entry.
    late->ReevaluateZones(false);
    late->ReevaluateZones(false);
    EXPECT_EQ(late->mZonesGeneratedBy.size(), 1u);
    // While a game is saved or loaded only the class changes.
    {
        // Inside the scope the pair is added to the class a second time, so the list grows to 2,
        // but unit a keeps its one zone. Units restored from a save bring their zones with them
        // and would otherwise end up with doubles.
        ZVWorld::SaveLoadScope scope(gWorld);
        EXPECT_EQ(ZVTechnologyEffects::AddClassZone(record, 1, mOwner.get(), *mClass, mStats.get()), 0);
    }
    EXPECT_EQ(mStats->mAreaEffects.size(), 2u);
    EXPECT_EQ(a->mZonesGeneratedBy.size(), 1u);

    // The class's area effect is swapped on its living units.
    mClass->mDb764 = {kHeal3, 0, 0, 0};
    mStats->mAreaEffects = {{kzvZoneHealing, kHeal3}};
    // Counted before the healing aura is added. After the swap the total must be one more than
    // this: the old aura has gone and the new one has taken its place.
    const unsigned before = mZones->GetZoneCount();
    ZVZoneBase* old = Aura(a, kHeal3);
    // Held here so its address stays its own: a new zone could otherwise be
    // made where the freed one was.
    old->Reference();
    ZVComplexUnit* patient = Place(*mOther, 11, 10);
    // The patient stands one tile from the carrier, so its rate shows which aura is acting: 3 from
    // the old one, then 5 with no move or update in between.
    EXPECT_EQ(patient->mHealingRate, 3);
    record.SetInt(ZVEffectField::kAttribute, 40);
    record.SetInt(ZVEffectField::kAreaEffect, kHeal5);
    EXPECT_EQ(ZVTechnologyEffects::ReplaceClassAreaEffect(record, 1, mOwner.get(), *mClass, mStats.get()), 0);
    EXPECT_EQ(mStats->mAreaEffects, (std::vector<std::pair<int32_t, int32_t>>{{kzvZoneHealing, kHeal5}}));
    EXPECT_FALSE(mZones->HoldsZone(old));
    old->Dereference();
    EXPECT_EQ(mZones->GetZoneCount(), before + 1);
    EXPECT_EQ(patient->mHealingRate, 5) << "the new aura acts at once";
    // An area effect the table does not have changes nothing.
    mClass->mDb764 = {777, 0, 0, 0};
    EXPECT_EQ(ZVTechnologyEffects::ReplaceClassAreaEffect(record, 1, mOwner.get(), *mClass, mStats.get()), 0);
    EXPECT_EQ(mStats->mAreaEffects.size(), 1u);
    // The players drop the units they listed while the units are still alive; the fixture's own
    // references are released later, in TearDown.
    mOwner->ReleaseUnits();
    mOther->ReleaseUnits();
}

// Each status is a flag on the unit plus a timer zone that clears it, told apart by zone type: 25
// for the speed boost, 20 for the halt, 28 for the attack zone, 27 for the last flag. The count by
// type shows that a status never has two zones running at once.
TEST_F(UnitZones, TimedStatusesCarryOneZoneEachAndEndWithIt)
{
    ZVComplexUnit* u = Place(*mOwner, 10, 10);
    auto count = [u](uint32_t type) {
        return std::count_if(u->mZonesGeneratedBy.begin(), u->mZonesGeneratedBy.end(),
                             [type](const ZVZoneBase* z) { return z->GetZoneType() == type; });
    };
    mZones->Update(0);
    // A static shared by all units, set back to 0 further down. With 6 points the first boost
    // costs 4 and leaves 2, which is too little for a second one.
    ZVComplexUnit::sSpeedBoostCost = 4;
    u->mAbilityPoints = 6;
    u->SetSpeedBoost(true);
    EXPECT_EQ(u->mSpeedBoost, 1);
    EXPECT_EQ(u->mAbilityPoints, 2);
    EXPECT_EQ(count(25), 1);
    u->SetSpeedBoost(false);
    u->SetSpeedBoost(true);
    EXPECT_EQ(u->mSpeedBoost, 0) << "too few points";
    // Still one zone: switching the boost off did not take the first one away, and the refused
    // second boost added none.
    EXPECT_EQ(count(25), 1);
    ZVComplexUnit::sSpeedBoostCost = 0;
    // A second halt replaces the first one's zone.
    u->SetHaltB(true);
    u->SetHaltB(true);
    EXPECT_EQ(count(20), 1);
    EXPECT_EQ(u->mHaltB, 1);
    u->mFlags.Set(18);
    u->StartAttackZone();
    EXPECT_EQ(count(28), 1);
    EXPECT_FALSE(u->mFlags.Test(18));
    EXPECT_EQ(u->mStateEvaluationOn, 0);
    // The clock stands at 0, so 500 ms end at the update for 500. That update must end this zone
    // alone and leave the halt's zone running.
    mZones->SetTimerDuration(27, 500);
    u->SetFlagR(true);
    mZones->Update(500);
    EXPECT_EQ(u->mFlagR, 0) << "its zone ran out";
    EXPECT_EQ(count(27), 0);
    EXPECT_EQ(count(20), 1) << "the halt lasts longer";

    // Kills count toward promotion only where promotion gives something.
    ASSERT_EQ(u->GetStats(), mStats.get());
    u->SetTotalKills(3);
    EXPECT_EQ(u->mTotalKills, 3);
    EXPECT_EQ(u->mKillCount, 0);
    mStats->mPromotionHitPointFactor = 1.5f;
    mStats->mPromotable = 1;
    // The total goes from 3 to 4 and the kill count from 0 to 1: only the new kill counts, and the
    // three made while promotion gave nothing are not made up for.
    u->SetTotalKills(4);
    EXPECT_EQ(u->mKillCount, 1);
    mStats->mPromotable = 0;
    mStats->mPromotionHitPointFactor = 1.0f;
}

namespace {

// Stands in for the class table while unit sets are loaded. It knows only class 40, the ID SetUp
// gives the fixture's class, so a set naming that class resolves without the game's own tables.
class CapturerClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return c == 40; }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

} // namespace

// Whether a unit leaves capturable zones depends on a flag of its owner. The same call is made
// twice, with the flag set and cleared, and only the second takes the soldier out, on both the
// unit's and the zone's side.
TEST_F(UnitZones, UnitsLeaveCapturableZonesUnlessTheirOwnerKeepsThem)
{
    // The capture power (70) names the capturers' unit set: set 1, the
    // fixture's class; its holders (ability flag 32) capture.
    CapturerClasses classes;
    std::vector<ZVTableRecord> sets(2, ZVTableRecord(ZVFindTableInfo(22)->mLayout));
    sets[1].SetInt(104, 1);
    sets[1].SetInt(168, 40);
    ZVGetTable(22)->Assign(sets);
    gUnitSetManager.SetClassTable(&classes);
    ASSERT_EQ(gUnitSetManager.Load(), 0);
    gUnitSetManager.SetBitsReady(false);
    // Rows of this table start at power 38, so power 70 is row 70 - 38 = 32 and 33 rows are needed
    // to reach it. The player's ability flag for a power has the same number as its row, which is
    // why flag 32 is used below.
    std::vector<ZVTableRecord> powers(71 - 38, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    powers[70 - 38].SetInt(4, 70);
    powers[70 - 38].SetInt(16, 1);
    ZVGetTable(34)->Assign(powers);
    mOwner->mAbilityFlags.Set(32);
    ZVComplexUnit* building = Place(*mOther, 10, 10);
    ZVZoneBase* capture = mZones->CreateZoneOfType(kzvZoneCapturableUnits, building, 2, 0, 0);
    ASSERT_NE(capture, nullptr);
    building->AddAreaEffect(capture);
    mZones->AddZone(capture, true);
    capture->Dereference();
    ZVComplexUnit* soldier = Place(*mOwner, 10, 10);
    EXPECT_TRUE(Under(soldier, capture));
    soldier->LeaveCapturableZones();
    EXPECT_TRUE(Under(soldier, capture)) << "technology flag 32 keeps them";
    mOwner->mAbilityFlags.Clear(32);
    soldier->LeaveCapturableZones();
    EXPECT_FALSE(Under(soldier, capture));
    EXPECT_FALSE(capture->HasUnit(soldier));
    // A unit carrying no area-effect zone re-evaluates instead of changing
    // a calamity; with no class zones nothing is made.
    soldier->ChangeZoneCalamity({kzvZoneAllTypes, 0}, {kzvZoneAllTypes, 0});
    EXPECT_TRUE(soldier->mZonesGeneratedBy.empty());
    // The set manager and both tables are global and outlive this test, and the class table is a
    // local object. They are emptied and unhooked here so that later tests do not find the sets or
    // a pointer to an object that has gone.
    gUnitSetManager.Clear();
    gUnitSetManager.SetClassTable(nullptr);
    ZVGetTable(22)->Assign({});
    ZVGetTable(34)->Assign({});
}

// The owner lookup below answers with this unit for whatever instance it is given, so the test can
// change an instance's owner by changing one pointer.
const ZVComplexUnit* gEffectOwner = nullptr;
const ZVComplexUnit* EffectOwner(const RTSEffectInstance&) { return gEffectOwner; }

// The filter tells instances apart by a static lookup that may be unset, and without it no
// instance matches, the building's own included. The test goes from no lookup to the right owner
// to another owner, and unsets the static at the end because it would outlast the test.
TEST_F(UnitZones, TheDurationEffectFilterPicksTheUnitsOwnInstances)
{
    ZVComplexUnit* building = Place(*mOwner, 10, 10);
    ZVComplexUnit* other = Place(*mOwner, 12, 10);
    ZVCUFORemoveDurationEffects filter(false, true, false, building);
    EXPECT_FALSE(filter.mEveryTick);
    EXPECT_TRUE(filter.mTimed);
    EXPECT_FALSE(filter.TestInstance(nullptr));
    EXPECT_FALSE(filter.TestPackage(nullptr));
    ZVFXManager effects;
    auto* instance = new ZVEffectInstance(effects);
    EXPECT_FALSE(filter.TestInstance(instance)) << "nobody's without the owner lookup";
    ZVCUFORemoveDurationEffects::sOwnerOf = &EffectOwner;
    gEffectOwner = building;
    EXPECT_TRUE(filter.TestInstance(instance));
    gEffectOwner = other;
    EXPECT_FALSE(filter.TestInstance(instance));
    ZVCUFORemoveDurationEffects::sOwnerOf = nullptr;
    gEffectOwner = nullptr;
    instance->Dereference();
}

// Turns the unit IDs in a saved game back into pointers for the manager. The context must be the
// list of units to search, still alive when the pointers are repaired. Null means the unit is
// gone, and the repair then drops the zone.
ZVComplexUnit* FindIn(uint32_t id, void* context)
{
    for (ZVComplexUnit* u : *static_cast<std::vector<ZVComplexUnit*>*>(context))
        if (u->GetID() == id) return u;
    return nullptr;
}

// The stream writes into memory it allocates itself, and text and size are valid only once it has
// been closed. The string is therefore built after fclose, and the buffer is given back with free.
std::string Dump(const ZVZoneManager& zones)
{
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    zones.OutOfSynchDump(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

// The units give one example of each link a save must bring back: a carries an aura, b is inside
// it and carries one itself, and c is near the first (distance 3.4, radius 3) and inside the
// second (2.4, radius 4).
TEST_F(UnitZones, SavedZonesComeBackWithTheirUnitsAndChecksums)
{
    ZVComplexUnit* a = Place(*mOwner, 10, 10);
    ZVComplexUnit* b = Place(*mOther, 11, 10);
    ZVComplexUnit* c = Place(*mOther, 13.4f, 10.0f);
    Aura(a, kHeal5);
    Aura(b, kMorale7);
    mZones->Update(500);
    // Made at clock 500 with 2500 ms, so it ends at 3000. The end time has to survive the save:
    // counting afresh from the load would go unnoticed by the zone count but not by the last two
    // updates.
    ZVZoneBase* timer = mZones->CreateZoneOfType(19, b, 2, 0, 2500);
    b->AddAreaEffect(timer);
    mZones->AddZone(timer, true);
    timer->Dereference();
    // Taken before saving and compared after loading. The sums and the text dump cover the manager
    // and the units apart from each other, so a failure shows which side came back different.
    const uint32_t managerSum = mZones->GetChecksum();
    const uint32_t sums[] = {a->GetChecksum(8), b->GetChecksum(8), c->GetChecksum(8)};
    const std::string dump = Dump(*mZones);

    FSMemoryFile file;
    ASSERT_EQ(mZones->Save(2, ZVZoneManager::kNewFormMinor, file), 0);
    // A new game's manager over the same units, which forget their zones.
    gWorld.SetZoneManager(nullptr);
    for (ZVComplexUnit* u : mUnits) EXPECT_TRUE(u->mZonesGeneratedBy.empty() && u->mZonesAffectedBy.empty());
    mZones = new ZVZoneManager();
    gWorld.SetZoneManager(mZones);
    mZones->CreateRegionTable(64, 3);
    // Must be set before RepairPointers: the saved zones name their units by ID, and the repair
    // asks this lookup for each of them.
    mZones->SetUnitLookup(&FindIn, &mUnits);
    // The same object was just written, so it is set back to the start before reading.
    file.SetPosition(0, 0, false);
    // Loading takes two steps. Load rebuilds the zones from the file, RepairPointers connects them
    // to the units; both need the same version numbers the file was written with.
    ASSERT_EQ(mZones->Load(2, ZVZoneManager::kNewFormMinor, file), 0);
    ASSERT_EQ(mZones->RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
    EXPECT_EQ(mZones->GetZoneCount(), 3u);
    // The repaired units wait for the running manager and find their zones.
    for (ZVComplexUnit* u : mUnits) u->ReevaluateZones(false);
    EXPECT_EQ(mZones->GetQueuedUnitCount(), mUnits.size());
    mZones->Start();
    EXPECT_EQ(mZones->GetQueuedUnitCount(), 0u) << "placed as the manager starts";
    // Brings the new manager's clock to the time of the save. The sums and the dump are compared
    // only after this.
    mZones->Update(500);
    EXPECT_EQ(mZones->GetZoneCount(), 3u) << "the class lists no zones: none is made twice";
    EXPECT_EQ(mZones->GetChecksum(), managerSum);
    EXPECT_EQ(a->GetChecksum(8), sums[0]);
    EXPECT_EQ(b->GetChecksum(8), sums[1]);
    EXPECT_EQ(c->GetChecksum(8), sums[2]);
    EXPECT_EQ(Dump(*mZones), dump);
    // The timer runs out when it would have.
    mZones->Update(2999);
    EXPECT_EQ(mZones->GetZoneCount(), 3u);
    mZones->Update(3000);
    EXPECT_EQ(mZones->GetZoneCount(), 2u);

    // A game of the older form comes back with the same zones, placed at
    // their units again; the units find their zones anew.
    FSMemoryFile olderFile;
    ASSERT_EQ(mZones->Save(2, ZVZoneManager::kNewFormMinor - 1, olderFile), 0);
    // The older form is checked by the size of each unit's list, since its zones find their units
    // anew instead of bringing stored memberships. By now the timer has ended, so two zones are
    // left to save.
    const size_t memberships[] = {a->mZonesAffectedBy.size(), b->mZonesAffectedBy.size(), c->mZonesAffectedBy.size()};
    gWorld.SetZoneManager(nullptr);
    mZones = new ZVZoneManager();
    gWorld.SetZoneManager(mZones);
    mZones->CreateRegionTable(64, 3);
    mZones->SetUnitLookup(&FindIn, &mUnits);
    olderFile.SetPosition(0, 0, false);
    ASSERT_EQ(mZones->Load(2, ZVZoneManager::kNewFormMinor - 1, olderFile), 0);
    ASSERT_EQ(mZones->RepairPointers(2, ZVZoneManager::kNewFormMinor - 1), 0);
    EXPECT_EQ(mZones->GetZoneCount(), 2u);
    for (ZVComplexUnit* u : mUnits) u->ReevaluateZones(false);
    mZones->Start();
    EXPECT_EQ(a->mZonesAffectedBy.size(), memberships[0]);
    EXPECT_EQ(b->mZonesAffectedBy.size(), memberships[1]);
    EXPECT_EQ(c->mZonesAffectedBy.size(), memberships[2]);
    for (const ZVZoneBase* zone : mZones->GetZones()) {
        ASSERT_NE(zone->GetShape(), nullptr);
        const ZVComplexUnit* source = zone->GetSourceUnit();
        ASSERT_NE(source, nullptr);
        // The zones had to be laid out again at their units. If a shape were left where it was
        // made and not moved to its source, the source's own tile would lie outside it.
        EXPECT_TRUE(zone->TilesContain(source->GetTileX(), source->GetTileY())) << zone->GetZoneID();
    }

    // An older game holds no zones.
    FSMemoryFile empty;
    // Never handed to gWorld or started. For versions from before zones were saved, Load must
    // succeed without reading, so an empty file is enough.
    ZVZoneManager older;
    EXPECT_EQ(older.Load(2, ZVZoneManager::kSavedSinceMinor - 1, empty), 0);
    EXPECT_EQ(older.Load(1, 182, empty), 0);
    EXPECT_EQ(older.RepairPointers(2, 26), 0);
    EXPECT_EQ(older.GetZoneCount(), 0u);
}

// A stealth zone hides its carrier at its first update; detectors inside
// show it, and the clock starts again only when the last one has left.
TEST_F(UnitZones, StealthHidesItsCarrierUntilADetectorComesAndAfterTheLastLeaves)
{
    constexpr int32_t kStealth = 21;
    ZVAreaEffectTemplate t = Template(kStealth, 13, 3.0f, 0, 0, 0.0f);
    // Not among SetUp's templates; radius 3 places both later visitors, one tile to either side,
    // within the zone.
    mZones->AddAreaEffectTemplate(t);
    ZVComplexUnit* carrier = Place(*mOwner, 10, 10);
    auto* zone = dynamic_cast<ZVZStealth*>(Aura(carrier, kStealth));
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(carrier->mStealthed, 0);
    mZones->Update(0);
    EXPECT_TRUE(zone->IsStealthed()) << "at its first update";
    EXPECT_EQ(carrier->mStealthed, 1);
    // Once hidden, the zone has nothing to wait for and asks for no further update. Only a
    // detector coming and going sets a time again.
    EXPECT_EQ(zone->mNextUpdateTime, ZVZStealth::kNever);

    ZVComplexUnit* first = Place(*mOther, 11, 10);
    ZVComplexUnit* second = Place(*mOther, 9, 10);
    mZones->Update(1000);
    // Detectors as the unit set would name them: entered by hand.
    ASSERT_TRUE(zone->AddUnit(first));
    EXPECT_FALSE(zone->IsStealthed());
    EXPECT_EQ(carrier->mStealthed, 0);
    ASSERT_TRUE(zone->AddUnit(second));
    EXPECT_TRUE(zone->RemoveUnit(first, true, false, true));
    EXPECT_EQ(zone->GetStealthTime(), ZVZStealth::kNever) << "one detector is still inside";
    mZones->Update(3000);
    EXPECT_FALSE(zone->IsStealthed());
    EXPECT_TRUE(zone->RemoveUnit(second, true, false, true));
    // The last detector leaves while the clock stands at 3000, so the delay runs from there, not
    // from when the first one left or when the carrier was shown.
    const uint32_t hideAt = 3000 + ZVZStealth::GetStealthDelay();
    EXPECT_EQ(zone->GetStealthTime(), hideAt);
    EXPECT_EQ(mZones->GetNextUpdateTime(), hideAt) << "the manager comes back for it";
    mZones->Update(hideAt);
    EXPECT_TRUE(zone->IsStealthed());
    EXPECT_EQ(carrier->mStealthed, 1);

    // Saved and loaded, the zone keeps its state.
    std::vector<uint8_t> bytes;
    // One VisitZones serves both directions; the archive decides whether fields are written or
    // read. A field added there is thereby saved and loaded in the same order.
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(mZones->VisitZones(w), 0);
    ZVZoneManager loader;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loader.VisitZones(r), 0);
    loader.SetUnitLookup(&FindIn, &mUnits);
    ASSERT_EQ(loader.RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
    const ZVZStealth* back = nullptr;
    // The loader has made objects of its own, so the zone is found by its ID and not by its
    // address.
    for (const ZVZoneBase* z : loader.GetZones())
        if (z->GetZoneID() == zone->GetZoneID()) back = dynamic_cast<const ZVZStealth*>(z);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsStealthed());
    EXPECT_EQ(back->GetStealthTime(), hideAt);
    EXPECT_EQ(back->GetChecksum(), zone->GetChecksum());
    // The loader's zones point at the same units as the live manager's, so they are let go here
    // before the loader itself goes.
    loader.ReleaseZones();
}

TEST_F(UnitZones, HostileSavedZonesFailTheLoadAndLeaveNothing)
{
    ZVComplexUnit* a = Place(*mOwner, 10, 10);
    Aura(a, kHeal5);
    Aura(a, kFast);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(mZones->VisitZones(w), 0);
    // Tries each length short of the whole save, so the data ends once inside or between all
    // fields. Each time the load must report an error and leave no half-read zone; the repair that
    // follows has nothing to do and succeeds.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVZoneManager loader;
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        EXPECT_NE(loader.VisitZones(r), 0) << cut;
        EXPECT_EQ(loader.RepairPointers(2, 27), 0);
        EXPECT_EQ(loader.GetZoneCount(), 0u) << cut;
    }
    // An unknown kind and a huge count are refused.
    for (auto patch : {std::pair<size_t, uint8_t>{8, 77}, std::pair<size_t, uint8_t>{7, 0xFF}}) {
        std::vector<uint8_t> bad = bytes;
        // Changes one byte of a good save per run: 77 at offset 8, then 0xFF at offset 7. The
        // offsets follow the order in which VisitZones writes, so a change of that format has to
        // be carried over here.
        bad[patch.first] = patch.second;
        ZVZoneManager loader;
        ZVArchive r = ZVArchive::Reader(bad.data(), bad.size());
        EXPECT_NE(loader.VisitZones(r), 0);
    }
    // A zone whose unit has gone is dropped at the repair.
    FSMemoryFile file;
    ASSERT_EQ(mZones->Save(2, 27, file), 0);
    file.SetPosition(0, 0, false);
    ZVZoneManager loader;
    std::vector<ZVComplexUnit*> none;
    // An empty list makes the lookup answer null for each ID. The load itself still succeeds,
    // since it does not look at units; the zone is dropped at the repair, which does not count as
    // an error.
    loader.SetUnitLookup(&FindIn, &none);
    ASSERT_EQ(loader.Load(2, 27, file), 0);
    EXPECT_EQ(loader.RepairPointers(2, 27), 0);
    EXPECT_EQ(loader.GetZoneCount(), 0u);
}

// One scripted game of zones: checksums and dumps after each step.
std::vector<std::string> Script(ZVZoneManager& zones, const std::function<ZVComplexUnit*(float, float, bool)>& place,
                                const std::function<ZVZoneBase*(ZVComplexUnit*, int32_t)>& aura)
{
    std::vector<std::string> record;
    ZVComplexUnit* a = place(10, 10, true);
    ZVComplexUnit* b = place(12, 11, false);
    ZVComplexUnit* c = place(14, 9, false);
    aura(a, kHeal5);
    aura(c, kMorale7);
    aura(b, kFast);
    // Moves a, b and c in turn, so carriers as well as units under their auras change place, and
    // each zone is both followed and entered. Nothing random is used: the step number alone gives
    // the unit, the place and the time.
    for (int step = 0; step < 20; ++step) {
        ZVComplexUnit* u = step % 3 == 0 ? a : step % 3 == 1 ? b : c;
        // The remainders spread the places over x 6 to 18 and y 6 to 16 in test coordinates. Step
        // 1 gives 7 and 5, thus (13, 11); step 2 gives 14 % 13 = 1 and 10, thus (7, 16).
        const float x = kOrigin + 6.0f + float((step * 7) % 13), y = kOrigin + 6.0f + float((step * 5) % 11);
        u->mLocation.SetPosition(x, y, 0.0f);
        u->MoveOnMap(ZVComplexUnit::TileOf(x), ZVComplexUnit::TileOf(y), x, y, 0.0f, true);
        zones.Update(uint32_t(step) * 100);
        // Sums and derived values are joined into one line per step, so a difference between two
        // runs points to the first step where they parted.
        record.push_back(std::to_string(zones.GetChecksum()) + ":" + std::to_string(a->GetChecksum(8)) + ":" +
                         std::to_string(b->GetChecksum(8)) + ":" + std::to_string(c->GetChecksum(8)) + ":" +
                         std::to_string(b->mSpeedFactorE) + ":" + std::to_string(a->GetBestAreaEffectValue()));
    }
    // Goes last, after the 20 step lines. The caller counts on this when it takes the second entry
    // from the end as the last step.
    record.push_back(Dump(zones));
    return record;
}

TEST_F(UnitZones, TwoRunsOfOneScriptAgree)
{
    auto place = [this](float x, float y, bool own) { return Place(own ? *mOwner : *mOther, x, y); };
    auto aura = [this](ZVComplexUnit* u, int32_t id) { return Aura(u, id); };
    const std::vector<std::string> first = Script(*mZones, place, aura);
    // The second run must start from the same state as the first. The old manager goes first, then
    // the old units leave the map, so that none of them is found by the new zones.
    gWorld.SetZoneManager(nullptr);
    for (ZVComplexUnit* u : mUnits) {
        TakeOff(u);
        u->ReleaseReference();
    }
    // Also makes Place count IDs from 1 again. The second run's units thus get the IDs of the
    // first, which matters where IDs enter the sums or the dump.
    mUnits.clear();
    mZones = new ZVZoneManager();
    gWorld.SetZoneManager(mZones);
    mZones->CreateRegionTable(64, 3);
    mZones->Start();
    // Only the three area effects the script uses are needed in the new manager; they have the
    // same values as in SetUp.
    mZones->AddAreaEffectTemplate(Template(kHeal5, 1, 3.0f, 0, 5, 0.0f));
    mZones->AddAreaEffectTemplate(Template(kMorale7, 2, 4.0f, 0, 7, 0.0f));
    mZones->AddAreaEffectTemplate(Template(kFast, 14, 2.0f, 0, 0, 1.5f));
    const std::vector<std::string> second = Script(*mZones, place, aura);
    EXPECT_EQ(first, second);
    // The script moves units through the zones: the record is not constant.
    EXPECT_NE(first.front(), first[first.size() - 2]);
}

// The unit events a status shows and takes off, as the effects see them.
struct EventLog {
    EventLog()
    {
        // The hooks below capture nothing and reach the log through this static, so one log can be
        // active at a time. Declare it before the calls whose events it should see.
        sLog = this;
        ZVGetCombatServices().mCreateEvent = [](ZVUnit&, const ZVEventCall& call) {
            sLog->mShown.push_back(int32_t(call.mEvent));
            return std::vector<uint32_t>();
        };
        ZVGetUnitServices().mRemoveUnitStatus = [](ZVUnit&, int32_t status) { sLog->mRemoved.push_back(status); };
    }
    // Unhooks both services before the log goes, since a later event would otherwise write to an
    // object that no longer exists. As a local of the test body it also goes before TearDown
    // releases the units.
    ~EventLog()
    {
        ZVGetCombatServices().mCreateEvent = nullptr;
        ZVGetUnitServices().mRemoveUnitStatus = nullptr;
        sLog = nullptr;
    }
    std::vector<int32_t> mShown, mRemoved;
    static inline EventLog* sLog = nullptr;
};

// Follows a halt through its three effects: event 49 is shown, a zone of type 16 is carried, and a
// change of state is asked for. The last is only queued: the state stays 2000 until the owner
// applies its units' changes, and then becomes 5000.
TEST_F(UnitZones, AHaltShowsItselfCarriesItsZoneAndSendsTheUnitIdle)
{
    EventLog log;
    ZVComplexUnit* u = Place(*mOwner, 10, 10);
    mZones->Update(0);
    u->SetState(2000);
    u->SetHaltA(true, 7);
    EXPECT_EQ(u->mHaltA, 1);
    EXPECT_EQ(log.mShown, std::vector<int32_t>{49});
    ASSERT_EQ(u->mZonesGeneratedBy.size(), 1u);
    EXPECT_EQ(u->mZonesGeneratedBy[0]->GetZoneType(), 16u);
    EXPECT_EQ(u->GetStateCode(), 2000) << "the owner applies the change at its update";
    mOwner->ApplyUnitStateChanges();
    EXPECT_EQ(u->GetStateCode(), 5000);
    u->SetHaltA(false);
    EXPECT_EQ(u->mHaltA, 0);
    EXPECT_EQ(log.mRemoved, std::vector<int32_t>{49});
}

// Each toggle has to give back what it took: one event shown and the same one removed. The bonus
// is toggled in two cases, so event 53 is counted twice in each list at the end.
TEST_F(UnitZones, EventEffectAndPowerTogglesComeBackToWhereTheyStarted)
{
    EventLog log;
    ZVComplexUnit* u = Place(*mOwner, 10, 10);
    u->ToggleEventEffect94();
    EXPECT_EQ(u->mEventEffectOn, 1);
    u->ToggleEventEffect94();
    EXPECT_EQ(u->mEventEffectOn, 0);
    EXPECT_EQ(log.mShown, std::vector<int32_t>{94});
    EXPECT_EQ(log.mRemoved, std::vector<int32_t>{94});

    // Switching the bonus off stops an attack on ground the unit no longer
    // sees, and only that.
    struct Case {
        const char* what;
        bool seen;
        int32_t state;
    };
    for (const Case& c : {Case{"unseen ground", false, 5000}, Case{"seen ground", true, 2000}}) {
        SCOPED_TRACE(c.what);
        u->ToggleCivPowerBonus();
        EXPECT_EQ(u->mCivPowerBonus, 1);
        const GE3DPoint target(kOrigin + 1.2f, kOrigin + 11.6f, 0.0f);
        // The target lies at 36.2 and 46.6 on the map, and the nearest tiles are 36 and 47. The
        // visibility has to be set on exactly the tile the unit looks at when the bonus ends.
        RTSTile* tile = mMap->GetTileAt(static_cast<unsigned long>(kOrigin + 1), static_cast<unsigned long>(kOrigin + 12));
        ASSERT_NE(tile, nullptr);
        // In these cases a count of 1 stands for ground that is no longer seen and 3 for ground in
        // sight.
        tile->SetVisibilityCount(c.seen ? 3 : 1, mOwner.get());
        u->AssignGoal(new ZVUGAttackGround(target, true), false, 0);
        ASSERT_NE(u->GetCurrentGoal(), nullptr);
        // Set after the goal is assigned, so the state compared below comes from switching the
        // bonus off and not from taking the goal.
        u->SetState(2000);
        u->ToggleCivPowerBonus();
        EXPECT_EQ(u->mCivPowerBonus, 0);
        EXPECT_EQ(u->GetStateCode(), c.state);
        u->StopAllGoals();
    }
    EXPECT_EQ(std::count(log.mShown.begin(), log.mShown.end(), 53), 2);
    EXPECT_EQ(std::count(log.mRemoved.begin(), log.mRemoved.end(), 53), 2);
}

// Blinding must change the sight already entered on the map, not just the unit's own range, and
// undo it exactly. A tile 3 away is watched for this: it is within the normal range of 6 and
// outside the blinded range of 1.
TEST_F(UnitZones, ABlindedUnitSeesOneTileIsTintedAndOnlyCitizensDrawACry)
{
    mOwner->mSharesVision = 1;
    mStats->mLineOfSight = 6.0f;
    ZVComplexUnit* u = Place(*mOwner, 10, 10);
    URandom random(99);
    ZVGetUnitServices().mRandom = &random;
    // Enters the unit's sight on the map, so there is something for the blinding to take away. It
    // is matched by ConcealAtOwnTile at the end.
    u->RevealAtOwnTile();
    RTSTile* far = mMap->GetTileAt(static_cast<unsigned long>(kOrigin + 13), static_cast<unsigned long>(kOrigin + 10));
    ASSERT_NE(far, nullptr);
    const uint16_t seenBefore = far->GetVisibilityCount(RTSPlayerSlot(mOwner.get()));
    ASSERT_GT(u->GetLineOfSight(), 3.0f);
    ASSERT_GE(seenBefore, 1u);

    // The first number a fresh generator with the same seed gives. If the unit's generator still
    // gives it after the blinding, nothing was drawn in between.
    const double untouched = URandom(99).Generate();
    u->SetBlinded(1);
    EXPECT_EQ(u->GetLineOfSight(), 1.0f);
    EXPECT_EQ(u->mBlind, 1);
    EXPECT_EQ(u->mColor, ZVComplexUnit::sBlindedTint);
    EXPECT_LT(far->GetVisibilityCount(RTSPlayerSlot(mOwner.get())), seenBefore) << "the sight shrank";
    EXPECT_EQ(random.Generate(), untouched) << "a soldier draws nothing";
    u->SetBlinded(0);
    EXPECT_EQ(far->GetVisibilityCount(RTSPlayerSlot(mOwner.get())), seenBefore);
    EXPECT_EQ(u->mColor, GEColor(1.0f, 1.0f, 1.0f));

    // A citizen's cry takes one draw of the simulation's generator.
    mClass->mKind = 6;
    URandom expected(5);
    random = URandom(5);
    // Skips one number, so both generators agree on the next one only if the cry drew exactly
    // once. An extra or missing draw would shift all later results of the simulation.
    expected.Generate();
    u->SetBlinded(1);
    EXPECT_EQ(random.Generate(), expected.Generate());
    u->SetBlinded(0);
    mClass->mKind = 5;
    // Done while the range is still 6. The sight has to be taken back with the range it was
    // entered with, so the stats are reset only afterwards.
    u->ConcealAtOwnTile();
    mStats->mLineOfSight = 0.0f;
}

// Three things are told apart: who pays (the unit's creator, not the unit), whether the calamity
// is kept, and the owner's statistic. The statistic goes up by one in all three cases, even where
// nothing is paid or nothing is kept.
TEST_F(UnitZones, CarriedCalamitiesAreStoredAndPaidForByKind)
{
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    struct Case {
        const char* what;
        int32_t kind;
        bool stored;
        int32_t creatorPoints;
    };
    // With a cost of 4, a creator with 10 points is left with 6. Kind 12 leaves the 10 alone, and
    // kind 80 takes the 4 but leaves the unit's word at 0.
    const Case cases[] = {
        {"an ordinary kind is paid for and carried", 7, true, 6},
        {"a free kind is carried without payment", 12, true, 10},
        {"kind 80 is paid for but not carried", 80, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calamities.ClearCalamityClasses();
        ZVCalamityClass calamity;
        calamity.mType = 31;
        calamity.mKind = c.kind;
        calamity.mCost = 4;
        calamities.SetCalamityClass(calamity);
        ZVComplexUnit* creator = Place(*mOwner, 2, 2);
        creator->mAbilityPoints = 10;
        ZVComplexUnit* u = Place(*mOwner, 3, 2);
        u->mCreator.Set(creator);
        const uint32_t before = mOwner->GetResourceStatistics()->GetStatistic(6);
        u->SetCarriedCalamity(31);
        EXPECT_EQ(u->mWordBF, c.stored ? 31u : 0u);
        EXPECT_EQ(creator->mAbilityPoints, c.creatorPoints);
        EXPECT_EQ(mOwner->GetResourceStatistics()->GetStatistic(6), before + 1);
        u->SetCarriedCalamity(0);
        u->SetCarriedCalamity(77);
        EXPECT_EQ(u->mWordBF, c.stored ? 31u : 0u) << "none and an unknown id change nothing";
        EXPECT_EQ(mOwner->GetResourceStatistics()->GetStatistic(6), before + 1);
    }
    calamities.ClearCalamityClasses();
}

namespace {

// The units the class spawns, as made through the economy's creation seam.
std::vector<ZVComplexUnit*> gSpawned;
// Creates the unit as asked and remembers it in gSpawned. The reference from Create stays with the
// list, so the test has to release each entry before it clears it.
ZVComplexUnit* RecordSpawn(ZVUnitClass& unitClass, const GETransformation& where, RTSPlayer* owner, ZVComplexUnit*)
{
    ZVComplexUnit* u = ZVComplexUnit::Create(&unitClass, where, owner, 1);
    gSpawned.push_back(u);
    return u;
}

} // namespace

// A dying unit leaves units alive only under a spawning power whose
// technology its owner has and whose set holds its class; the power's draw
// decides, a class with flag 52 always spawns; a unit removed without a
// body or dying without spawns leaves nothing.
TEST_F(UnitZones, ADyingUnitLeavesTheSpawnsOfTheFirstPowerItsOwnerHas)
{
    constexpr int32_t kSet = 7;
    struct Case {
        const char* what;
        bool flag, inSet, certain, removed, noSpawn;
        float probability;
        size_t spawned;
    } cases[] = {
        {"power applies", true, true, false, false, false, 1.0f, 2},
        {"no technology", false, true, false, false, false, 1.0f, 0},
        {"class not in the set", true, false, false, false, false, 1.0f, 0},
        {"draw misses", true, true, false, false, false, 0.0f, 0},
        {"flag 52 spawns anyway", true, true, true, false, false, 0.0f, 2},
        {"removed", true, true, false, true, false, 1.0f, 0},
        {"no spawns asked", true, true, false, false, true, 1.0f, 0},
    };
    ZVTableRecord spawnRecord = MakeClassRecord(42, 5, "wolf");
    ZVUnitClass* wolf = ZVCreateUnitClass(spawnRecord, mSources);
    ASSERT_NE(wolf, nullptr);
    // Power 52 (technology flag 14): two units of the set's classes.
    std::vector<ZVTableRecord> powers(15, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    powers[14].SetInt(4, 52);
    powers[14].SetInt(12, kSet);
    powers[14].SetInt(24, 2);
    powers[14].SetInt(28, 2);
    // The seed does not matter: the cases use only the chances 1 and 0, which decide the draw
    // whatever number comes.
    URandom random(11);
    ZVGetUnitServices().mRandom = &random;
    ZVGetEconomyServices().mCreateUnit = &RecordSpawn;
    mStats->mDeathSpawnClass = wolf;
    // Bit 7 exists only in a set of at least 8 bits, so the class's bits are widened if needed
    // before a case assigns it.
    if (mClass->mUnitSetBits.GetBitCount() <= uint32_t(kSet)) mClass->mUnitSetBits.Resize(kSet + 1, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        powers[14].SetFloat(36, c.probability);
        ZVGetTable(34)->Assign(powers);
        mOwner->mAbilityFlags.Assign(14, c.flag);
        mClass->mUnitSetBits.Assign(uint32_t(kSet), c.inSet);
        mClass->mClassFlags.Assign(52, c.certain);
        ZVComplexUnit* u = Place(*mOwner, 10, 10);
        // The first two flags are opposites here: dying with a body, or removal without one. The
        // fourth asks for no spawns. Together they cover the two ways in which a unit leaves
        // nothing although its power applies.
        u->Die(!c.removed, c.removed, false, c.noSpawn, 0);
        EXPECT_EQ(gSpawned.size(), c.spawned);
        for (ZVComplexUnit* s : gSpawned) {
            EXPECT_EQ(s->GetClass(), wolf);
            EXPECT_EQ(s->GetOwner(), mOwner.get());
            s->ReleaseReference();
        }
        gSpawned.clear();
    }
    // Takes back what outlives a case or this test. The economy hook and the power table are
    // global, and the generator is a local object that the services must not go on pointing to.
    mClass->mClassFlags.Clear(52);
    mOwner->mAbilityFlags.Clear(14);
    mStats->mDeathSpawnClass = nullptr;
    ZVGetTable(34)->Assign({});
    ZVGetEconomyServices().mCreateUnit = nullptr;
    ZVGetUnitServices().mRandom = nullptr;
    wolf->Dereference();
}

// With the threshold at 2, the second kill promotes: the factor 1.5 on a maximum of 50 adds 25
// points, so 50 becomes 75. Both statics are saved at the start and put back at the end because
// they apply to all units.
TEST_F(UnitZones, AUnitIsPromotedOnceAndNotWhenDead)
{
    EventLog log;
    ZVComplexUnit* u = Place(*mOwner, 10, 10);
    const uint32_t threshold = ZVComplexUnit::sPromotionThreshold;
    const float scale = ZVComplexUnit::sPromotionScaleFactor;
    ZVComplexUnit::sPromotionThreshold = 2;
    mStats->mPromotionHitPointFactor = 1.5f;
    ZVComplexUnit::sPromotionScaleFactor = 1.25f;
    const float modelScale = u->mModelScale;
    u->SetKillCount(1);
    EXPECT_EQ(u->mPromoted, 0);
    u->SetKillCount(2);
    EXPECT_EQ(u->mPromoted, 1);
    EXPECT_EQ(u->mHitPoints, 50 + 25);
    EXPECT_FLOAT_EQ(u->mModelScale, modelScale * 1.25f);
    u->SetKillCount(3);
    EXPECT_EQ(u->mKillCount, 3);
    EXPECT_EQ(u->mHitPoints, 75) << "no second promotion";
    EXPECT_EQ(log.mShown, std::vector<int32_t>{90});
    u->mHitPoints = 0;
    u->SetKillCount(9);
    EXPECT_EQ(u->mKillCount, 3) << "a dead unit's count stays";
    ZVComplexUnit::sPromotionThreshold = threshold;
    mStats->mPromotionHitPointFactor = 1.0f;
    ZVComplexUnit::sPromotionScaleFactor = scale;
}

// How full units point at each other: escorts, pairs, attachment, the hold
// and replacement, with their reference counts.
class UnitLinks : public UnitZones {
};

// A follower's mFollowedUnit and its leader's mFollowers describe one link from two sides, and the
// leader's entry holds one reference. The count taken at the start must therefore be reached again
// once both leaders have let go.
TEST_F(UnitLinks, EscortsListEachFollowerOnceAndMoveToANewLeader)
{
    ZVComplexUnit* first = Place(*mOwner, 1, 1);
    ZVComplexUnit* second = Place(*mOwner, 2, 1);
    ZVComplexUnit* a = Place(*mOwner, 3, 1);
    ZVComplexUnit* b = Place(*mOwner, 4, 1);
    const uint32_t refsA = a->GetReferenceCount();
    a->SetFollowedUnit(first);
    a->SetFollowedUnit(first);
    b->SetFollowedUnit(first);
    EXPECT_EQ(first->mFollowers, (std::vector<ZVComplexUnit*>{a, b}));
    EXPECT_TRUE(first->IsFollower(a));
    EXPECT_EQ(a->GetReferenceCount(), refsA + 1) << "one entry, one reference";
    // Asking a unit to follow itself ends its present link and makes no new one. When it then
    // follows the first leader again it goes to the end of the list, which explains the order {b,
    // a} after the move.
    a->SetFollowedUnit(a);
    EXPECT_EQ(a->mFollowedUnit.Get(), nullptr) << "no unit escorts itself";
    EXPECT_EQ(first->mFollowers, std::vector<ZVComplexUnit*>{b});
    a->SetFollowedUnit(first);
    first->MoveFollowersTo(second);
    EXPECT_TRUE(first->mFollowers.empty());
    EXPECT_EQ(second->mFollowers, (std::vector<ZVComplexUnit*>{b, a}));
    EXPECT_EQ(a->mFollowedUnit.Get(), second);
    // A follower that names another leader still leaves.
    first->AddFollower(a);
    first->MoveFollowersTo(nullptr);
    EXPECT_TRUE(first->mFollowers.empty());
    second->MoveFollowersTo(nullptr);
    EXPECT_EQ(a->GetReferenceCount(), refsA);
}

// A building that draws on its owner's shared pool (class flag 37) counts
// down its held units' ejection timers in its own tick and lets each out
// when its timer runs out; another building leaves the timers alone.
// A holder that draws on its owner's shared pool (class flag 37) counts
// down its held units' ejection timers in its tick's ejection step and lets
// each out when its timer runs out; another holder leaves the timers alone.
TEST_F(UnitLinks, ASharedPoolHolderEjectsHeldUnitsInItsTick)
{
    // Ground the units may stand on, for a place to come out at.
    const uint32_t mask = mStats->mMovementMask;
    mStats->mMovementMask = ~0u;
    for (const bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "flag 37" : "no flag 37");
        mClass->mClassFlags.Assign(37, shared);
        ZVComplexUnit* holder = Place(*mOwner, 20, 20);
        holder->mFreeCapacity = 2;
        // For a holder with the shared pool, the room comes from the owner and not from
        // mFreeCapacity, so both are set and the loading works in either case.
        mOwner->mValues.mHousedPopulation = 2; // the shared pool's room is the owner's
        ZVComplexUnit* rider = Place(*mOwner, 21, 20);
        ASSERT_EQ(holder->LoadUnit(rider, false, false), 0);
        // Two counts of 100 ms take 150 to 50 and then past 0. The unit comes out on the second,
        // and its timer becomes -1, the value for no timer.
        rider->mCargoEjectTimer = 150;
        mClass->CountDownCargoEjection(*holder, 100);
        EXPECT_EQ(rider->mCargoEjectTimer, shared ? 50 : 150);
        EXPECT_EQ(rider->mHolder.Get(), holder);
        mClass->CountDownCargoEjection(*holder, 100);
        if (shared) {
            EXPECT_EQ(rider->mCargoEjectTimer, -1);
            EXPECT_TRUE(holder->mCargo.empty());
            EXPECT_EQ(rider->mHolder.Get(), nullptr);
            EXPECT_NE(rider->GetTileX(), krtsOffMap) << "out on the map again";
        } else {
            EXPECT_EQ(rider->mCargoEjectTimer, 150);
            EXPECT_EQ(holder->mCargo, std::vector<ZVComplexUnit*>{rider});
            // Without the flag the rider is still held after both counts, so it is taken out by
            // hand and both cases end with an empty holder.
            EXPECT_TRUE(holder->UnloadCargoUnitByPointer(rider));
        }
        ASSERT_TRUE(holder->mCargo.empty());
    }
    mClass->mClassFlags.Clear(37);
    mStats->mMovementMask = mask;
}

// Linking a child to a new parent has to clear the old parent's side too, or two units would claim
// the same child.
TEST_F(UnitLinks, PairsAndAttachmentsKeepBothSidesAndTheGrowthOrder)
{
    ZVComplexUnit* parent = Place(*mOwner, 1, 1);
    ZVComplexUnit* other = Place(*mOwner, 2, 1);
    ZVComplexUnit* child = Place(*mOwner, 3, 1);
    child->SetLinkedParent(parent);
    EXPECT_EQ(parent->mLinkedChild.Get(), child);
    child->SetLinkedParent(other);
    EXPECT_EQ(parent->mLinkedChild.Get(), nullptr);
    EXPECT_EQ(other->mLinkedChild.Get(), child);
    child->SetLinkedParent(nullptr);
    EXPECT_EQ(other->mLinkedChild.Get(), nullptr);

    ZVComplexUnit* slow = Place(*mOwner, 4, 1);
    ZVComplexUnit* fast = Place(*mOwner, 5, 1);
    slow->mGrowthRate = 2.0f;
    fast->mGrowthRate = 0.5f;
    parent->AttachUnit(slow);
    parent->AttachUnit(fast);
    // Attaching the same unit again adds no second entry. The list is kept by growth rate, lowest
    // first: 0.5 stands before 2.0 although it was attached later.
    parent->AttachUnit(slow);
    EXPECT_EQ(parent->mAttachedUnits, (std::vector<ZVComplexUnit*>{fast, slow}));
    EXPECT_EQ(slow->mAttachedTo.Get(), parent);
    EXPECT_TRUE(parent->DetachUnit(slow));
    EXPECT_FALSE(parent->DetachUnit(slow));
    EXPECT_TRUE(parent->DetachUnit(fast));
}

// Holding a unit interrupts those attacking it, but only within reach: three attackers stand 1 or
// 2 tiles away, the fourth 15 tiles off on each axis. All of them have the same goal and state, so
// distance alone makes the difference.
TEST_F(UnitLinks, HoldingAUnitSendsItsAttackersIdleAndReleasingSendsNone)
{
    ZVComplexUnit* held = Place(*mOwner, 10, 10);
    std::vector<ZVComplexUnit*> attackers;
    for (float x : {12.0f, 11.0f, 8.0f}) attackers.push_back(Place(*mOther, x, 10));
    ZVComplexUnit* far = Place(*mOther, -5, -5); // beyond 12 tiles
    for (ZVComplexUnit* a : attackers) a->AssignGoal(new ZVUGAttackUnit(a, held, true), false, 0);
    far->AssignGoal(new ZVUGAttackUnit(far, held, true), false, 0);
    for (ZVComplexUnit* a : attackers) a->SetState(2000);
    far->SetState(2000);
    for (ZVComplexUnit* a : attackers) ASSERT_NE(a->GetFirstRealGoal(), nullptr);
    ASSERT_NE(far->GetFirstRealGoal(), nullptr);
    std::vector<ZVComplexUnit*> found;
    // A search over the whole map finds four, the distant one included. Its state staying at 2000
    // below is thus due to the range of the hold, not to it not being an attacker.
    EXPECT_EQ(held->CollectAttackersInRect(0, 0, 47, 47, found, held, true), 4u);

    held->SetHeld(true);
    EXPECT_EQ(held->mHeld, 1);
    EXPECT_EQ(held->mStateEvaluationOn, 0);
    mOther->ApplyUnitStateChanges();
    for (ZVComplexUnit* a : attackers) EXPECT_EQ(a->GetStateCode(), 5000);
    EXPECT_EQ(far->GetStateCode(), 2000);

    // The attackers are put back to 2000 first, since they are idle from the hold. Staying at 2000
    // then proves that the release sends nothing.
    for (ZVComplexUnit* a : attackers) a->SetState(2000);
    held->SetHeld(false);
    EXPECT_EQ(held->mStateEvaluationOn, 1);
    mOther->ApplyUnitStateChanges();
    for (ZVComplexUnit* a : attackers) EXPECT_EQ(a->GetStateCode(), 2000);
    held->Freeze();
    held->Unfreeze();
    EXPECT_EQ(held->mHeld, 0);
    EXPECT_TRUE(held->CanOwnerDelete());
    EXPECT_EQ(held->mSelectable, 1);
    for (ZVComplexUnit* a : attackers) a->StopAllGoals();
    far->StopAllGoals();
}

TEST_F(UnitLinks, AReplacementTakesTheOldUnitsPlaceEverywhere)
{
    ZVComplexUnit* carrier = Place(*mOwner, 1, 1);
    ZVComplexUnit* oldUnit = Place(*mOwner, 2, 1);
    ZVComplexUnit* newUnit = Place(*mOwner, 3, 1);
    ZVComplexUnit* passenger = Place(*mOwner, 4, 1);
    ZVComplexUnit* enemy = Place(*mOther, 5, 1);
    carrier->AddCargo(passenger);
    carrier->AddCargo(oldUnit);
    carrier->AddFollower(oldUnit);
    carrier->QueueBuilding(oldUnit);
    carrier->QueueBuilding(passenger);
    enemy->AssignGoal(new ZVUGAttackUnit(enemy, oldUnit, true), false, 0);
    // Counted after all links are made, the enemy's goal included. The carrier gives up three of
    // them, and the goal still holds the old unit until the enemy's own replacement further down.
    const uint32_t oldRefs = oldUnit->GetReferenceCount();

    // The new unit takes over the old one's position, not just its membership: it stays second in
    // the cargo and first in the builder queue. The call covers only what this unit holds, so
    // other units pointing at the old one need a call of their own.
    carrier->ReplaceUnitReferences({{oldUnit, newUnit}});
    EXPECT_EQ(carrier->mCargo, (std::vector<ZVComplexUnit*>{passenger, newUnit}));
    EXPECT_EQ(newUnit->mHolder.Get(), carrier);
    EXPECT_EQ(carrier->mFollowers, std::vector<ZVComplexUnit*>{newUnit});
    EXPECT_EQ(carrier->PopBuilderQueue(), newUnit);
    EXPECT_EQ(carrier->PopBuilderQueue(), passenger);
    EXPECT_EQ(oldUnit->GetReferenceCount(), oldRefs - 3) << "cargo, follower and builder entries let go";

    enemy->ReplaceUnitReferences({{oldUnit, newUnit}});
    EXPECT_EQ(static_cast<ZVUGAttackUnit*>(enemy->GetFrontGoal(0))->GetTarget(), newUnit);
    enemy->StopAllGoals();
    carrier->RemoveCargo(passenger);
    carrier->RemoveCargo(newUnit);
    carrier->RemoveFollower(newUnit);
}

// Completing the head completes the part linked to it, and each is counted once. The kind is set
// to 24 for a moment because the state 4004 that follows is particular to gathering buildings.
TEST_F(UnitLinks, AConstructionCompletesOnceWithItsLinkedParts)
{
    ZVComplexUnit* head = Place(*mOwner, 1, 1);
    ZVComplexUnit* part = Place(*mOwner, 2, 1);
    part->SetLinkedParent(head);
    head->mConstructionComplete = part->mConstructionComplete = 0;
    mClass->mKind = 24;
    head->SetState(2000);
    head->SetConstructionComplete();
    EXPECT_EQ(head->mConstructionComplete, 1);
    EXPECT_EQ(part->mConstructionComplete, 1);
    EXPECT_EQ(head->mCompletionCounted, 1);
    EXPECT_EQ(part->mCompletionCounted, 1);
    EXPECT_EQ(head->GetStateCode(), 4004) << "a finished gathering building gathers";
    head->SetState(2000);
    head->SetConstructionComplete();
    EXPECT_EQ(head->GetStateCode(), 2000) << "the second completion runs no steps";
    mClass->mKind = 5;
    // A cycle of links from a crafted saved game ends.
    head->mLinkedParent.Set(part);
    // Only the head is made incomplete again; the part is complete and now also its parent. The
    // call has to come to an end instead of following the links round and round.
    head->mConstructionComplete = 0;
    head->SetConstructionComplete();
    EXPECT_EQ(head->mConstructionComplete, 1);
    // The circle was made by setting one side directly, so it is undone the same way before the
    // regular call separates the pair.
    head->mLinkedParent.Set(nullptr);
    part->SetLinkedParent(nullptr);
}

// How often the unit is listed in region (rx, ry) of the map's unit region
// table, and in the unit grid's cell there.
int32_t InRegion(const ZVMap& map, const ZVComplexUnit* u, long rx, long ry)
{
    // A region that does not exist gives -1, so it cannot pass for a region in which the unit is
    // not listed. Counting instead of searching also catches a unit listed twice.
    const RTSRegion<ZVComplexUnit*>* region = map.GetUnitRegions()->GetRegionAt(U2DPoint<long>(rx, ry));
    return region != nullptr ? int32_t(std::count(region->begin(), region->end(), u)) : -1;
}
// Takes the row first and then the column, the other way round from the region's x and y; the
// footprint check below swaps its two numbers for this reason.
int32_t InCell(const ZVMap& map, const ZVComplexUnit* u, int32_t row, int32_t column)
{
    const ZVUnitList* cell = map.GetUnitGrid().GetCell(row, column);
    return cell != nullptr ? int32_t(std::count(cell->begin(), cell->end(), u)) : -1;
}

// Regions are 3 tiles wide, so tiles 33 and 34 fall in region 11 and tile 36 in region 12. The
// region table and the grid are two structures that change together, which is why both are asked
// after each move.
TEST_F(UnitLinks, TheRegionTableAndTheGridFollowAUnitOnAndOffTheMap)
{
    ASSERT_EQ(&ZVGetUnitGrid(), &mMap->GetUnitGrid());
    ZVComplexUnit* u = Place(*mOwner, -2, -2); // tile 33: region 11
    EXPECT_EQ(InRegion(*mMap, u, 11, 11), 1);
    EXPECT_EQ(InCell(*mMap, u, 11, 11), 1);

    Move(u, -1, -2); // tile 34, the same region: still listed once
    EXPECT_EQ(InRegion(*mMap, u, 11, 11), 1);
    EXPECT_EQ(InCell(*mMap, u, 11, 11), 1);

    Move(u, 1, 1); // tile 36: region 12
    EXPECT_EQ(InRegion(*mMap, u, 11, 11), 0);
    EXPECT_EQ(InCell(*mMap, u, 11, 11), 0);
    EXPECT_EQ(InRegion(*mMap, u, 12, 12), 1);
    EXPECT_EQ(InCell(*mMap, u, 12, 12), 1);

    TakeOff(u);
    EXPECT_EQ(InRegion(*mMap, u, 12, 12), 0);
    EXPECT_EQ(InCell(*mMap, u, 12, 12), 0);
    EXPECT_EQ(u->mRegionEntry.map, nullptr);

    // A footprint across four regions enters each once; it leaves them all
    // from where it was entered, though its tile has changed since.
    Move(u, 1, 1);
    // Two tiles either way from 35 reach from 33 to 37, thus regions 11 and 12 on both axes. The
    // unit was already in region 12 from its move, and the count of 1 there shows that the earlier
    // entry was replaced and not added to.
    ZVEnterUnitRegions(*u, *mMap, 35, 35, 2);
    for (long r : {11L, 12L})
        for (long c : {11L, 12L}) {
            EXPECT_EQ(InRegion(*mMap, u, r, c), 1) << r << "," << c;
            EXPECT_EQ(InCell(*mMap, u, int32_t(c), int32_t(r)), 1) << r << "," << c;
        }
    // Puts the unit on a tile of region 1 without going through the region code. Leaving must use
    // the place recorded on entry; working from the present tile would leave the four entries
    // behind.
    u->SetTilePosition(3, 3);
    ZVLeaveUnitRegions(*u);
    for (long r : {1L, 11L, 12L})
        for (long c : {1L, 11L, 12L}) EXPECT_EQ(InRegion(*mMap, u, r, c), 0);

    // A unit that goes while listed takes itself out.
    ZVComplexUnit* gone = Place(*mOther, 10, 10);
    TakeOff(gone);
    ZVEnterUnitRegions(*gone, *mMap, 45, 45, 1); // region 15
    EXPECT_EQ(InRegion(*mMap, gone, 15, 15), 1);
    // Taken out of the list before its reference is released, since TearDown releases what is
    // still in there.
    mUnits.erase(std::find(mUnits.begin(), mUnits.end(), gone));
    gone->ReleaseReference();
    EXPECT_TRUE(mMap->GetUnitRegions()->GetRegionAt(U2DPoint<long>(15, 15))->empty());
    EXPECT_TRUE(mMap->GetUnitGrid().GetCell(15, 15)->empty());
}

TEST_F(UnitLinks, HeldUnitsComeOutByIdAreReplacedInPlaceAndEjectedOnTime)
{
    ZVComplexUnit* holder = Place(*mOwner, 5, 5);
    holder->mFreeCapacity = 3;
    ZVComplexUnit* a = Place(*mOwner, 6, 5);
    ZVComplexUnit* b = Place(*mOwner, 7, 5);
    ZVComplexUnit* c = Place(*mOwner, 8, 5);
    ASSERT_EQ(holder->LoadUnit(a, false, false), 0);
    ASSERT_EQ(holder->LoadUnit(b, false, false), 0);
    // Each held unit takes one place: 3 less 2 leaves 1. Exchanging a held unit below leaves the
    // number as it is, and the new one sits where the old one sat.
    EXPECT_EQ(holder->mFreeCapacity, 1);

    holder->ReplaceCargoUnit(a, c);
    EXPECT_EQ(holder->mCargo, (std::vector<ZVComplexUnit*>{c, b}));
    EXPECT_EQ(a->mHolder.Get(), nullptr);
    EXPECT_EQ(c->mHolder.Get(), holder);
    EXPECT_EQ(holder->mFreeCapacity, 1);

    GETransformation out;
    out.SetPosition(kOrigin + 9, kOrigin + 9, 0);
    EXPECT_EQ(holder->UnloadCargoUnitById(0xDEAD, out, GEOrientation()), nullptr);
    EXPECT_EQ(holder->mCargo.size(), 2u);
    EXPECT_NE(holder->UnloadCargoUnitById(c->GetID(), out, GEOrientation()), nullptr);
    EXPECT_EQ(holder->mCargo, std::vector<ZVComplexUnit*>{b});
    EXPECT_EQ(c->GetTileX(), int32_t(kOrigin + 9));

    // Without a place around the holder the unit stays in at 0 and is let
    // out at the next call that finds one.
    const uint32_t ground = mStats->mMovementMask;
    mStats->mMovementMask = 0u;
    b->mCargoEjectTimer = 250;
    // 250 less 100 leaves 150, and less 1000 would be below 0 but stops there. A mask of 0 allows
    // no ground, so the unit stays in; the 0 is kept as a sign that it is due, and the next call
    // finding a place lets it out.
    EXPECT_FALSE(b->UpdateEjectTimer(100));
    EXPECT_EQ(b->mCargoEjectTimer, 150);
    EXPECT_FALSE(b->UpdateEjectTimer(1000));
    EXPECT_EQ(b->mCargoEjectTimer, 0);
    EXPECT_EQ(b->mHolder.Get(), holder);
    mStats->mMovementMask = ~0u;
    EXPECT_TRUE(b->UpdateEjectTimer(100));
    mStats->mMovementMask = ground;
    EXPECT_NE(b->GetTileX(), krtsOffMap);
    EXPECT_NE(b->GetTile(), holder->GetTile()) << "beside the holder, not on it";
    EXPECT_EQ(b->mCargoEjectTimer, -1);
    EXPECT_TRUE(holder->mCargo.empty());
    EXPECT_FALSE(b->UpdateEjectTimer(1000)) << "no timer, nothing happens";
    EXPECT_EQ(holder->mFreeCapacity, 3);

    // A holder that is no transport lets every unit out near the tile: the
    // living on a free place, the dead let go.
    ASSERT_EQ(holder->LoadUnit(a, false, false), 0);
    ASSERT_EQ(holder->LoadUnit(b, false, false), 0);
    b->mHitPoints = 0;
    const int32_t tx = int32_t(kOrigin) + 3, ty = int32_t(kOrigin) + 3;
    const uint32_t mask = mStats->mMovementMask;
    mStats->mMovementMask = 0u; // no ground it may stand on: it stays aboard
    // The return value counts only units put on the map. The dead one is let go here but not
    // counted, and the living one stays because no ground suits it.
    EXPECT_EQ(holder->UnloadAll(tx, ty), 0u);
    EXPECT_EQ(holder->mCargo, std::vector<ZVComplexUnit*>{a});
    EXPECT_EQ(b->mHolder.Get(), nullptr);
    mStats->mMovementMask = ~0u;
    EXPECT_EQ(holder->UnloadAll(tx, ty), 1u);
    mStats->mMovementMask = mask;
    EXPECT_TRUE(holder->mCargo.empty());
    EXPECT_EQ(a->mHolder.Get(), nullptr);
    EXPECT_EQ(b->mHolder.Get(), nullptr);
    EXPECT_LE(std::abs(a->GetTileX() - tx), 1);
    EXPECT_LE(std::abs(a->GetTileY() - ty), 1);
    EXPECT_EQ(holder->mFreeCapacity, 3) << "the dead unit's room comes back too";
    EXPECT_EQ(holder->UnloadAll(tx, ty), 0u) << "nothing held, nothing comes out";

    mClass->mGarrisonCapacity = 5;
    // Garrison points are separate from the places for held units. With a capacity of 5, 4 fit and
    // 2 more do not; the refused call must leave the second value at 7 as well.
    EXPECT_TRUE(holder->AddGarrisonPoints(4, 7));
    EXPECT_FALSE(holder->AddGarrisonPoints(2, 9));
    EXPECT_EQ(holder->mGarrisonPoints, 4);
    EXPECT_EQ(holder->mWordS, 7u);
    EXPECT_TRUE(holder->AddGarrisonPoints(-10, 0));
    EXPECT_EQ(holder->mGarrisonPoints, 0) << "points given back stop at 0";
    mClass->mGarrisonCapacity = 0;
}

// A garrison takes units while their class's cost fits: each pays its cost
// and adds its strength, leaves the map and the game as removed, and its
// owner counts one unit fewer; a unit that does not fit, a dead one and
// the building itself are refused and left as they were.
TEST_F(UnitLinks, AGarrisonTakesUnitsWhileTheirCostFits)
{
    ZVComplexUnit* fort = Place(*mOwner, 5, 5);
    std::vector<ZVComplexUnit*> units;
    for (int32_t i = 0; i < 4; ++i) units.push_back(Place(*mOwner, 7 + i, 5));
    mClass->mGarrisonCapacity = 5;
    mClass->mOccupancy = 2;
    mClass->mKind = 4;
    mClass->mMovementDomain = 2;
    // Place does not count its units in the owner's statistics, so the four mobile units are
    // entered by hand. Each one taken in then lowers the figure by one, to 3 and to 2.
    mOwner->mStatistics.IncreaseStatistic(kzvStatMobileUnits, 4);

    EXPECT_FALSE(fort->LoadIntoGarrison(fort)) << "not into itself";
    units[3]->mHitPoints = 0;
    EXPECT_FALSE(fort->LoadIntoGarrison(units[3])) << "the dead bring nothing";
    EXPECT_EQ(fort->mGarrisonPoints, 0);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ZVComplexUnit* u = units[size_t(i)];
        // An extra reference keeps the unit readable for the checks after the garrison has removed
        // it.
        u->Reference();
        ASSERT_TRUE(fort->LoadIntoGarrison(u));
        EXPECT_EQ(fort->mGarrisonPoints, 2 * (i + 1));
        EXPECT_EQ(fort->mWordS, uint32_t(2 * (i + 1)));
        EXPECT_LE(u->mHitPoints, 0) << "the unit is not kept";
        EXPECT_EQ(u->GetTile(), nullptr) << "off the map";
        EXPECT_EQ(mOwner->mStatistics.GetStatistic(kzvStatMobileUnits), uint32_t(3 - i));
        u->ReleaseReference();
    }
    // Two units at a cost of 2 make 4 of 5, and a third would need 6. A refusal must come before
    // anything is changed, so the unit keeps its hit points, its tile and its place in the
    // statistics.
    EXPECT_FALSE(fort->LoadIntoGarrison(units[2])) << "one point left, the cost is two";
    EXPECT_EQ(fort->mGarrisonPoints, 4);
    EXPECT_GT(units[2]->mHitPoints, 0);
    EXPECT_NE(units[2]->GetTile(), nullptr);
    EXPECT_EQ(mOwner->mStatistics.GetStatistic(kzvStatMobileUnits), 2u);
    mClass->mOccupancy = 0;
    EXPECT_TRUE(fort->LoadIntoGarrison(units[2])) << "a class of no cost always fits";
    EXPECT_EQ(fort->mGarrisonPoints, 4);
    mClass->mGarrisonCapacity = 0;
    mClass->mMovementDomain = 0;
}

} // namespace

// Membership against a brute force: units walk about among the auras of
// standing carriers, jump across the map, leave it and come back; after
// every step each zone lists exactly the walkers its shape holds or has
// near, and each walker lists exactly the zones that list it. (A zone finds
// the units of its tiles through the map's unit lists, which this fixture
// does not fill: the carriers stand still, so what is checked is the way a
// moving unit finds and leaves zones through the region cells.)
TEST_F(UnitZones, MembershipMatchesABruteForceAfterEveryStep)
{
    // A fixed seed and a generator of its own make the walk the same in each run, so a failure can
    // be repeated from its step number.
    uint32_t seed = 2024;
    auto next = [&seed](uint32_t n) {
        // The product wraps at 32 bits by the rules for unsigned numbers. The low 8 bits are
        // dropped because they repeat after short periods in a generator of this kind. The
        // argument must not be 0, since it is a divisor.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // Test coordinates -30..10 keep every unit on the map's tiles.
    auto spot = [&]() { return float(int32_t(next(41)) - 30); };
    // Mixes radii, types and the one relation that shuts units out, so that units are refused by
    // players as well as by distance.
    const int32_t auras[] = {kHeal3, kHeal5, kMorale2, kOwnOnly, kFast};
    std::vector<ZVComplexUnit*> carriers, walkers;
    std::vector<ZVZoneBase*> zones;
    for (int i = 0; i < 30; ++i) {
        ZVComplexUnit* u = Place(i % 2 == 0 ? *mOwner : *mOther, spot(), spot());
        zones.push_back(Aura(u, auras[next(5)]));
        carriers.push_back(u);
    }
    for (int i = 0; i < 100; ++i) walkers.push_back(Place(i % 3 == 0 ? *mOwner : *mOther, spot(), spot()));

    // Counts entries instead of asking whether there is one, so a membership listed twice fails
    // just as a missing one does.
    auto has = [](const std::vector<ZVComplexUnit*>& list, const ZVComplexUnit* u) {
        return std::count(list.begin(), list.end(), u);
    };
    auto lists = [](const std::vector<ZVZoneBase*>& list, const ZVZoneBase* z) {
        return std::count(list.begin(), list.end(), z);
    };
    // Works out each membership afresh from positions and compares it with the four lists kept up
    // step by step. It covers 30 zones times 100 walkers, 3000 pairs a step, and stops at the
    // first that differs.
    auto check = [&](int step) {
        for (ZVZoneBase* z : zones)
            for (ZVComplexUnit* u : walkers) {
                float x, y;
                u->GetModelPosition2D(x, y);
                // Off the map nothing holds, neither inside nor near, whether it is the unit or
                // the zone that is off.
                const bool onMap = u->GetTileX() != krtsOffMap && !z->IsOffMap();
                const bool inside = onMap && z->Contains(*u, x, y);
                // The near state has four conditions besides being on the map: not inside, a zone
                // that keeps near units at all, a unit it would accept, and the unit's tile in the
                // rectangle. A change to how units become near must be made here too.
                const bool near = onMap && !inside && z->mAddPotentialUnits && z->AcceptsUnit(*u) &&
                                  z->GetTileRectangle().Contains(u->GetTileX(), u->GetTileY());
                SCOPED_TRACE(testing::Message() << "step " << step << " zone " << z->GetZoneID() << " unit "
                                                << u->GetID() << " at " << x << "," << y);
                ASSERT_EQ(has(z->GetUnits(), u), inside ? 1 : 0);
                ASSERT_EQ(has(z->GetPotentialUnits(), u), near ? 1 : 0);
                ASSERT_EQ(lists(u->mZonesAffectedBy, z), inside ? 1 : 0);
                ASSERT_EQ(lists(u->mPotentialZones, z), near ? 1 : 0);
            }
        for (size_t i = 0; i < carriers.size(); ++i)
            ASSERT_EQ(carriers[i]->mZonesGeneratedBy, std::vector<ZVZoneBase*>{zones[i]});
    };
    check(-1);
    for (int step = 0; step < 60; ++step) {
        for (int moves = 0; moves < 15; ++moves) {
            ZVComplexUnit* u = walkers[next(uint32_t(walkers.size()))];
            // A walker off the map always comes back on this move, and no number is drawn for it.
            // One on the map leaves in one case out of eight.
            if (u->GetTileX() == krtsOffMap || next(8) != 0) {
                // A step to a neighbouring tile, or a jump across the map.
                float x, y;
                u->GetModelPosition2D(x, y);
                // Off the map there is no neighbouring tile to step to, so such a walker always
                // jumps to a new spot. The others jump in one case out of four and otherwise move
                // by -1, 0 or 1 on each axis.
                const bool jump = u->GetTileX() == krtsOffMap || next(4) == 0;
                // The position read back is in map coordinates, and Move adds kOrigin itself, so
                // it is taken off first. The clamp keeps small steps within the same range as the
                // jumps.
                const float nx = jump ? spot() : std::clamp(x - kOrigin + float(int32_t(next(3)) - 1), -30.0f, 10.0f);
                const float ny = jump ? spot() : std::clamp(y - kOrigin + float(int32_t(next(3)) - 1), -30.0f, 10.0f);
                Move(u, nx, ny);
            } else {
                TakeOff(u);
            }
        }
        check(step);
    }
}
