// Each unit's record of the zones that list it against the zones' own
// lists: the check finds every kind of difference, and the paths that
// change the lists (entering and leaving, a unit replaced or dying or
// leaving the map, a zone deleted or leaving the map with its carrier, a
// save and load) leave none.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"

using namespace zonetest;

namespace {

constexpr int32_t kAura = 30;

class ZoneListingRecord : public UnitZoneKinds {
protected:
    void SetUp() override
    {
        mChecksWere = ZVZoneBase::ListingChecksOn();
        // Before any zone is made: the check knows the zones from their making.
        ZVZoneBase::SetListingChecks(true);
        UnitZoneKinds::SetUp();
        mZones->AddAreaEffectTemplate(Template(kAura, 8, 3.0f, {}, 0.0f));
    }
    void TearDown() override
    {
        UnitZoneKinds::TearDown();
        ZVZoneBase::SetListingChecks(mChecksWere);
    }
    std::string Drift() const { return ZVZoneBase::DescribeListingDrift(mUnits); }

    bool mChecksWere = false;
};

TEST_F(ZoneListingRecord, TheCheckNamesEachKindOfDifference)
{
    ZVComplexUnit* carrier = Place(*mOwner, 0.0f, 0.0f);
    ZVComplexUnit* inside = Place(*mOwner, 1.0f, 0.0f);
    ZVComplexUnit* near = Place(*mOwner, 3.4f, 0.0f);
    ZVZoneBase* zone = Aura(carrier, kAura);
    ASSERT_TRUE(zone->HasUnit(inside));
    ASSERT_TRUE(zone->HasPotentialUnit(near));
    EXPECT_EQ(Drift(), "");

    const std::vector<uintptr_t> kept = inside->mListedByZones;
    // A listing the record has lost.
    inside->mListedByZones.clear();
    EXPECT_NE(Drift().find("lists inside it"), std::string::npos) << Drift();
    inside->mListedByZones = kept;
    // A listing the record holds twice.
    inside->mListedByZones.push_back(kept.front());
    EXPECT_NE(Drift().find("names it 2 time(s)"), std::string::npos) << Drift();
    inside->mListedByZones = kept;
    // An entry for a list that does not hold the unit (inside for near).
    near->mListedByZones.push_back(reinterpret_cast<uintptr_t>(zone));
    EXPECT_NE(Drift().find("whose list does not hold it"), std::string::npos) << Drift();
    near->mListedByZones.pop_back();
    // An entry for a zone that has ended.
    ZVZoneBase* gone = mZones->CreateAreaEffectZone(kAura, carrier, 1);
    ASSERT_NE(gone, nullptr);
    const uintptr_t stale = reinterpret_cast<uintptr_t>(static_cast<ZVZoneBase*>(gone));
    gone->Dereference();
    near->mListedByZones.push_back(stale);
    EXPECT_NE(Drift().find("no longer exists"), std::string::npos) << Drift();
    near->mListedByZones.pop_back();
    EXPECT_EQ(Drift(), "");
}

// Each path from a carrier with an aura, a unit inside it and one near it;
// the record must equal the lists after it and after the moves that follow.
struct ListingPath {
    const char* name;
    std::function<void(ZoneListingRecord&, ZVComplexUnit* carrier, ZVComplexUnit* inside, ZVComplexUnit* near,
                       ZVZoneBase* zone)>
        act;
};

class ZoneListingPaths : public ZoneListingRecord, public testing::WithParamInterface<ListingPath> {
public:
    ZVComplexUnit* PlaceFor(ZVPlayer& owner, float x, float y) { return Place(owner, x, y); }
    ZVZoneManager& Zones() { return *mZones; }
    ZVPlayer& Owner() { return *mOwner; }
};

TEST_P(ZoneListingPaths, LeaveTheRecordEqualToTheLists)
{
    ZVComplexUnit* carrier = Place(*mOwner, 0.0f, 0.0f);
    ZVComplexUnit* inside = Place(*mOwner, 1.0f, 0.0f);
    ZVComplexUnit* near = Place(*mOther, 3.4f, 0.0f);
    ZVZoneBase* zone = Aura(carrier, kAura);
    zone->Reference();
    ASSERT_TRUE(zone->HasUnit(inside));
    ASSERT_TRUE(zone->HasPotentialUnit(near));
    GetParam().act(*this, carrier, inside, near, zone);
    EXPECT_EQ(Drift(), "") << "right after";
    // The units go on moving through where the zone was.
    for (int i = 0; i < 8 && !HasFailure(); ++i) {
        for (ZVComplexUnit* u : mUnits)
            if (u->mHitPoints > 0 && u->GetTile() != nullptr) Move(u, float(i % 4) - 1.5f, float(i % 3) - 1.0f);
        EXPECT_EQ(Drift(), "") << "after move " << i;
    }
    zone->Dereference();
}

// A new unit at the old one's place takes over its zones as a replacement
// does: the new unit first, then every zone names it instead.
void Replace(ZoneListingRecord& t, ZVComplexUnit* old)
{
    auto& paths = static_cast<ZoneListingPaths&>(t);
    float x, y;
    old->GetModelPosition2D(x, y);
    ZVComplexUnit* made = paths.PlaceFor(*static_cast<ZVPlayer*>(old->GetOwner()), x - kOrigin, y - kOrigin);
    made->TakeOverUnit(old, 0);
    paths.Zones().ReplaceUnit(old, made);
    old->mHitPoints = 0;
    if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DetachUnitFromZones(*old, true);
}

const ListingPath kPaths[] = {
    {"InsideUnitReplaced", [](ZoneListingRecord& t, ZVComplexUnit*, ZVComplexUnit* inside, ZVComplexUnit*,
                              ZVZoneBase*) { Replace(t, inside); }},
    {"NearUnitReplaced", [](ZoneListingRecord& t, ZVComplexUnit*, ZVComplexUnit*, ZVComplexUnit* near,
                            ZVZoneBase*) { Replace(t, near); }},
    {"CarrierReplaced", [](ZoneListingRecord& t, ZVComplexUnit* carrier, ZVComplexUnit*, ZVComplexUnit*,
                           ZVZoneBase*) { Replace(t, carrier); }},
    {"ReplacedByAUnitListedAlready",
     [](ZoneListingRecord& t, ZVComplexUnit*, ZVComplexUnit* inside, ZVComplexUnit* near, ZVZoneBase*) {
         static_cast<ZoneListingPaths&>(t).Zones().ReplaceUnit(near, inside);
     }},
    {"InsideUnitDies",
     [](ZoneListingRecord&, ZVComplexUnit*, ZVComplexUnit* inside, ZVComplexUnit*, ZVZoneBase*) {
         inside->mHitPoints = 0;
         if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DetachUnitFromZones(*inside, true);
     }},
    {"InsideUnitLeavesTheMap",
     [](ZoneListingRecord&, ZVComplexUnit*, ZVComplexUnit* inside, ZVComplexUnit*, ZVZoneBase*) {
         inside->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, 0.0f, true);
     }},
    {"CarrierLeavesTheMap",
     [](ZoneListingRecord&, ZVComplexUnit* carrier, ZVComplexUnit*, ZVComplexUnit*, ZVZoneBase*) {
         carrier->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, 0.0f, true);
     }},
    {"ZoneDeleted",
     [](ZoneListingRecord& t, ZVComplexUnit* carrier, ZVComplexUnit*, ZVComplexUnit*, ZVZoneBase* zone) {
         carrier->RemoveGeneratedZone(zone, true, false, false);
         EXPECT_FALSE(static_cast<ZoneListingPaths&>(t).Zones().HoldsZone(zone));
     }},
    {"ZonesDeletedWithTheirCarrier",
     [](ZoneListingRecord&, ZVComplexUnit* carrier, ZVComplexUnit*, ZVComplexUnit*, ZVZoneBase*) {
         carrier->mHitPoints = 0;
         if (ZVZoneManager* zones = ZVGetZoneManager()) zones->DetachUnitFromZones(*carrier, true);
     }},
    {"ZoneRebuilt", [](ZoneListingRecord&, ZVComplexUnit*, ZVComplexUnit*, ZVComplexUnit*,
                       ZVZoneBase* zone) { zone->Rebuild(true, true, true); }},
    {"ManagerReleasesItsZones",
     [](ZoneListingRecord& t, ZVComplexUnit*, ZVComplexUnit*, ZVComplexUnit*, ZVZoneBase*) {
         static_cast<ZoneListingPaths&>(t).Zones().ReleaseZones();
     }},
};

INSTANTIATE_TEST_SUITE_P(Paths, ZoneListingPaths, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<ListingPath>& info) { return std::string(info.param.name); });

TEST_F(ZoneListingRecord, ALoadedGameRebuildsTheRecordFromTheLists)
{
    ZVComplexUnit* carrier = Place(*mOwner, 0.0f, 0.0f);
    Place(*mOwner, 1.0f, 0.0f);
    Place(*mOther, 3.4f, 0.0f);
    Aura(carrier, kAura);
    Aura(Place(*mOther, 2.0f, 1.0f), kAura);
    ASSERT_EQ(Drift(), "");
    SaveAndReload(51);
    EXPECT_EQ(Drift(), "");
    for (ZVComplexUnit* u : mUnits) Move(u, 0.5f, 0.5f);
    EXPECT_EQ(Drift(), "");
}

} // namespace
