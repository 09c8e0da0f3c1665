/*
 * Builds a complete playable world in SetUp: it fills tables 22 and 34, loads the unit sets, then
 * makes the map, players, class and zone manager in that order. A test places units, hangs zones
 * on them with Aura or Carried, moves them and asks Under whether a zone has hold of them.
 * SaveAndReload swaps the manager for one read back from memory while the units stay. Much of the
 * state sits in globals (gWorld, gUnitSetManager, the unit services, gKindStats) that point into
 * the fixture, so TearDown must unhook them before the next test.
 */
#pragma once
// A small map with full units of one class (id 40, in unit set 3; set 4
// holds another class), two players, the camouflage, capture and
// meteorology powers and a running zone manager, for the zone tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/calamities/tests/ZonePlacement.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

namespace zonetest {

// Borrowed from the fixture's mStats; null outside a test's SetUp and TearDown.
inline ZVUnitClassUpgrade* gKindStats = nullptr;
// Ignores player and class: both players share one set of stats, so changing it for one changes it
// for the other.
inline ZVUnitClassUpgrade* KindStatsOf(RTSPlayer*, int32_t) { return gKindStats; }

using zoneplace::kOrigin;
constexpr int32_t kClass = 40;
// Unit set 3 holds the fixture's class; set 4 holds nothing.
constexpr int32_t kOurSet = 3, kEmptySet = 4;

// Template ids that SetUp registers, to be passed to Aura.
enum : int32_t { kWetA = 1, kWetB = 2, kHero = 3, kMana = 4, kDetect = 5 };

// The factor fills only the first of the five floats; the other four stay 0.
inline ZVAreaEffectTemplate Template(int32_t id, int32_t kind, float radius, std::array<int32_t, 5> integers, float factor)
{
    ZVAreaEffectTemplate t;
    t.mID = id;
    t.mKind = kind;
    t.mShape = 2;
    t.mRadius = radius;
    t.mRelation = 4;
    t.mUnitSet = -1;
    t.mIntegers = integers;
    t.mFloats = {factor, 0, 0, 0, 0};
    return t;
}

// Knows class 40 alone. Set 4 is given class 41, which HasClass denies.
class AnyClass : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return c == uint32_t(kClass); }
    uint32_t GetUnitType(uint32_t) const override { return 1; }
    bool GetSetBit(uint32_t, uint32_t) const override { return false; }
};

class UnitZoneKinds : public maptest::MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        ZVSightBuildRings();
        // The unit sets and the powers the kinds read.
        std::vector<ZVTableRecord> sets(5, ZVTableRecord(ZVFindTableInfo(22)->mLayout));
        // A set's index in the vector is its id, so five records are needed to reach set 4.
        sets[kOurSet].SetInt(104, kOurSet);
        sets[kOurSet].SetInt(168, kClass);
        sets[kEmptySet].SetInt(104, kEmptySet);
        sets[kEmptySet].SetInt(168, kClass + 1);
        ZVGetTable(22)->Assign(sets);
        gUnitSetManager.SetClassTable(&mClasses);
        ASSERT_EQ(gUnitSetManager.Load(), 0);
        gUnitSetManager.SetBitsReady(false);
        // Room for ids 38 to 86, which is 49 records.
        std::vector<ZVTableRecord> powers(87 - 38, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
        auto power = [&](int32_t id, int32_t set, int32_t secondSet, int32_t value1, float factor1) {
            // Id 50 lands at index 12 and id 86 at 48, the last one. An id below 38 would wrap to
            // a huge index.
            ZVTableRecord& r = powers[size_t(id - 38)];
            r.SetInt(4, id);
            r.SetInt(12, set);
            r.SetInt(16, secondSet);
            r.SetInt(24, value1);
            r.SetFloat(36, factor1);
        };
        power(50, kOurSet, -1, 3000, 4.0f); // camouflage: detectors, delay, radius
        power(70, -1, kOurSet, 0, 3.0f);    // capture: capturers and defenders, radius
        power(86, -1, kOurSet, 0, 0.0f);    // meteorology: the units it changes
        ZVGetTable(34)->Assign(powers);

        mMap = std::make_unique<ZVMap>(48, 48, 3, maptest::kMeadow);
        // A bare pointer: the services must be reset before mMap is freed.
        ZVGetUnitServices().mMap = mMap.get();
        ZVGetUnitServices().mGetUpgrade = &KindStatsOf;
        mOwner = std::make_unique<ZVPlayer>(UWideString("owner"), 1);
        mOther = std::make_unique<ZVPlayer>(UWideString("other"), 2);
        ZVTableRecord record = MakeClassRecord(kClass, 5, "walker");
        mClass = ZVCreateUnitClass(record, mSources);
        mClass->mMaxHitPoints = 50;
        mClass->mMaxMana = 100;
        mClass->mClassFlags.Set(25); // its moves reach the zones
        mStats = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        mStats->mMaxHitPoints = 50;
        gKindStats = mStats.get();
        mZones = new ZVZoneManager();
        gWorld.SetZoneManager(mZones);
        mZones->CreateRegionTable(mMap->GetWidth(), 3);
        mZones->Start();
        // The two wet templates differ only in id and factor, so a test can tell which one acted.
        mZones->AddAreaEffectTemplate(Template(kWetA, 10, 3.0f, {}, 0.5f));
        mZones->AddAreaEffectTemplate(Template(kWetB, 10, 3.0f, {}, 2.0f));
        mZones->AddAreaEffectTemplate(Template(kHero, 6, 4.0f, {}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kMana, 9, 3.0f, {0, 7, 1000, 0, 0}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kDetect, 12, 3.0f, {500, 0, 0, 0, 0}, 0.0f));
    }
    void TearDown() override
    {
        // The manager goes first, while the units, class and map that its zones refer to still
        // exist. The players and mStats are freed only with the fixture, after the units are
        // released.
        gWorld.SetZoneManager(nullptr);
        // Gives back the one reference that Place left in the list.
        for (ZVComplexUnit* u : mUnits) u->ReleaseReference();
        mUnits.clear();
        mClass->Dereference();
        gKindStats = nullptr;
        ZVGetUnitServices() = ZVUnitServices();
        mMap.reset();
        gUnitSetManager.Clear();
        gUnitSetManager.SetClassTable(nullptr);
        ZVGetTable(22)->Assign({});
        ZVGetTable(34)->Assign({});
        MapTest::TearDown();
    }

    ZVComplexUnit* Place(ZVPlayer& owner, float x, float y)
    {
        // Numbers run across both players: the owner's first unit gets 1 and the other's next gets
        // 2. Taking a unit out of mUnits would let a number be used again.
        return zoneplace::Place(mClass, owner, uint32_t(mUnits.size() + 1), x, y, mUnits);
    }
    static void Move(ZVComplexUnit* u, float x, float y) { zoneplace::Move(u, x, y); }
    // The creating reference is given up before returning, so the result is borrowed and relies on
    // the unit and the manager to keep the zone.
    ZVZoneBase* Aura(ZVComplexUnit* u, int32_t areaEffect)
    {
        ZVZoneBase* zone = mZones->CreateAreaEffectZone(areaEffect, u, u->GetOwner()->GetPlayerNumber());
        EXPECT_NE(zone, nullptr);
        u->AddAreaEffect(zone);
        mZones->AddZone(zone, true);
        zone->Dereference();
        return zone;
    }
    // Like Aura, but made from a zone type and argument instead of a registered template.
    ZVZoneBase* Carried(ZVComplexUnit* u, uint32_t type, uint32_t argument = 0)
    {
        ZVZoneBase* zone = mZones->CreateZoneOfType(type, u, u->GetOwner()->GetPlayerNumber(), 0, argument);
        EXPECT_NE(zone, nullptr);
        u->AddAreaEffect(zone);
        mZones->AddZone(zone, true);
        zone->Dereference();
        return zone;
    }
    // Compares addresses, so a zone pointer from before SaveAndReload never matches its reloaded
    // counterpart; fetch that with FindZoneOfType.
    static bool Under(const ZVComplexUnit* u, const ZVZoneBase* zone)
    {
        return std::find(u->mZonesAffectedBy.begin(), u->mZonesAffectedBy.end(), zone) != u->mZonesAffectedBy.end();
    }
    // The manager's zones saved and read into a new manager over the same
    // units at a version.
    void SaveAndReload(uint32_t minor)
    {
        // A failed ASSERT leaves only this function; the calling test runs on.
        FSMemoryFile file;
        ASSERT_EQ(mZones->Save(2, minor, file), 0);
        // The units stay as saved (as loaded units would be): the old zones
        // let them go without acting on them, and their shown statuses are
        // the saved ones.
        std::vector<std::map<uint32_t, ZVUnitEventEffect>> shown;
        // Copied by value in the order of mUnits, since letting the units go may change their
        // effects.
        for (ZVComplexUnit* u : mUnits) shown.push_back(u->mEventEffects);
        for (ZVZoneBase* zone : mZones->GetZones()) {
            zone->RemoveAllUnits(true, false);
            zone->RemoveAllPotentialUnits(true);
        }
        gWorld.SetZoneManager(nullptr);
        // Put back once the old manager is unhooked, so changes made by that step are overwritten
        // too.
        for (size_t i = 0; i < mUnits.size(); ++i) mUnits[i]->mEventEffects = shown[i];
        mZones = new ZVZoneManager();
        gWorld.SetZoneManager(mZones);
        mZones->CreateRegionTable(mMap->GetWidth(), 3);
        // Set before loading, so that saved unit ids can be turned back into the units in mUnits.
        mZones->SetUnitLookup(&FindIn, &mUnits);
        // Saving left the position at the end; reading has to begin at 0.
        file.SetPosition(0, 0, false);
        ASSERT_EQ(mZones->Load(2, minor, file), 0);
        ASSERT_EQ(mZones->RepairPointers(2, minor), 0);
        // Comes after RepairPointers, when the zones refer to units again, and before the manager
        // starts.
        for (ZVComplexUnit* u : mUnits) u->ReevaluateZones(false);
        mZones->Start();
    }
    // The context must be the address of a vector of units, as the cast is unchecked. An unknown
    // id gives null.
    static ZVComplexUnit* FindIn(uint32_t id, void* context)
    {
        for (ZVComplexUnit* u : *static_cast<std::vector<ZVComplexUnit*>*>(context))
            if (u->GetID() == id) return u;
        return nullptr;
    }
    // Returns the first match in the manager's order, so a second zone of the same type stays
    // hidden; null if there is none.
    ZVZoneBase* FindZoneOfType(uint32_t type) const
    {
        for (ZVZoneBase* zone : mZones->GetZones())
            if (zone->GetZoneType() == type) return zone;
        return nullptr;
    }

    AnyClass mClasses;
    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<ZVPlayer> mOwner, mOther;
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mStats;
    ZVZoneManager* mZones = nullptr;
    // Holds one reference per unit, supplies the next unit number and serves as the context for
    // FindIn.
    std::vector<ZVComplexUnit*> mUnits;
};

} // namespace zonetest
