// The zone kinds that act on units on a small map: meteorology, the heroes'
// morale, the unit-based timers, radar, camouflage, capturable buildings,
// mana regeneration and cloaking detection, and their saved forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/calamities/tests/ZoneUnitFixture.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/units/ZVCombatServices.h"

using namespace zonetest;

TEST_F(UnitZoneKinds, TheFirstMeteorologyZoneEnteredSetsTheFactorUntilTheLastIsLeft)
{
    ZVComplexUnit* a = Place(*mOwner, 0, 0);
    ZVComplexUnit* b = Place(*mOwner, 4, 0);
    ZVComplexUnit* walker = Place(*mOther, 10, 0);
    ZVZoneBase* wetA = Aura(a, kWetA);
    Aura(b, kWetB);
    ASSERT_NE(dynamic_cast<ZVZoneMeteorology*>(wetA), nullptr);
    EXPECT_FALSE(wetA->mIsUpdateable);
    struct Step {
        float x;
        int32_t count;
        float factor;
    } steps[] = {
        {10.0f, 0, 1.0f}, {6.5f, 1, 2.0f},  // B's first
        {2.0f, 2, 2.0f},                     // A as well: B's factor stays
        {-2.0f, 1, 2.0f},                    // B left: still B's factor, under A alone
        {-10.0f, 0, 1.0f}, {-1.0f, 1, 0.5f}, // back to 1.0, then A's
    };
    for (const Step& s : steps) {
        Move(walker, s.x, 0.0f);
        EXPECT_EQ(walker->mMeteorologyCount, s.count) << s.x;
        EXPECT_EQ(walker->mWeatherFactor, s.factor) << s.x;
    }
    EXPECT_TRUE(Under(walker, wetA));
    // The zone going lets the unit go too.
    mZones->DeleteZone(wetA);
    EXPECT_EQ(walker->mMeteorologyCount, 0);
    EXPECT_EQ(walker->mWeatherFactor, 1.0f);
}

TEST_F(UnitZoneKinds, MeteorologyActsOnlyOnThePowersUnitSet)
{
    std::vector<ZVTableRecord> powers(87 - 38, ZVTableRecord(ZVFindTableInfo(34)->mLayout));
    powers[86 - 38].SetInt(4, 86);
    powers[86 - 38].SetInt(16, kEmptySet);
    ZVGetTable(34)->Assign(powers);
    ZVComplexUnit* a = Place(*mOwner, 0, 0);
    ZVComplexUnit* walker = Place(*mOther, 1, 0);
    ZVZoneBase* wet = Aura(a, kWetA);
    EXPECT_FALSE(Under(walker, wet));
    EXPECT_EQ(walker->mWeatherFactor, 1.0f);
    // A set beyond the sets holds nobody.
    powers[86 - 38].SetInt(16, 999);
    ZVGetTable(34)->Assign(powers);
    Move(walker, 1.5f, 0.0f);
    EXPECT_FALSE(Under(walker, wet));
}

TEST_F(UnitZoneKinds, TheUnitsMeteorologyStateIsSavedFrom251AndSummed)
{
    ZVComplexUnit* a = Place(*mOwner, 0, 0);
    ZVComplexUnit* walker = Place(*mOther, 1, 0);
    Aura(a, kWetB);
    ASSERT_EQ(walker->mMeteorologyCount, 1);
    const uint32_t sum = walker->GetChecksum(2);
    auto saved = [&](uint32_t minor) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        EXPECT_EQ(walker->VisitSaved(w, 2, minor), 0);
        return bytes;
    };
    const std::vector<uint8_t> now = saved(51), before = saved(50);
    // The meteorology count and factor (8 bytes) beside the countdown factor
    // and banzai mark (5), the empty list of targets out of reach (4) and the
    // herd family with its timers (20) and the scenario's switches with
    // their remembered place (15) that 2.51 also adds.
    EXPECT_EQ(now.size(), before.size() + 8 + 5 + 4 + 20 + 15);
    walker->mWeatherFactor = 1.0f;
    EXPECT_NE(walker->GetChecksum(2), sum) << "the factor is summed";
    walker->mWeatherFactor = 2.0f;
    ZVArchive r = ZVArchive::Reader(now.data(), now.size());
    walker->mMeteorologyCount = 0;
    walker->mWeatherFactor = 1.0f;
    ASSERT_EQ(walker->VisitSaved(r, 2, 51), 0);
    EXPECT_EQ(walker->mMeteorologyCount, 1);
    EXPECT_EQ(walker->mWeatherFactor, 2.0f);
    // An older game holds neither: the unit is under no meteorology zone.
    ZVArchive older = ZVArchive::Reader(before.data(), before.size());
    ASSERT_EQ(walker->VisitSaved(older, 2, 50), 0);
    EXPECT_EQ(walker->mMeteorologyCount, 0);
    EXPECT_EQ(walker->mWeatherFactor, 1.0f);
}

TEST_F(UnitZoneKinds, AHerosAuraHasItsHerosMoraleUntilTheHeroDies)
{
    ZVComplexUnit* hero = Place(*mOwner, 0, 0);
    ZVZoneBase* zone = Aura(hero, kHero);
    auto* aura = dynamic_cast<ZVZoneMoraleFromMilitaryHeroes*>(zone);
    ASSERT_NE(aura, nullptr);
    struct Case {
        float morale;
        int32_t hitPoints;
        int32_t level;
    };
    for (const Case c : {Case{2.4f, 50, 2}, Case{2.5f, 50, 3}, Case{-3.0f, 50, 0}, Case{6.0f, 1, 6},
                         Case{6.0f, 0, 0}}) {
        mStats->mHeroMorale = c.morale;
        hero->mHitPoints = c.hitPoints;
        EXPECT_EQ(aura->GetMoraleLevel(), c.level) << c.morale << " " << c.hitPoints;
    }
    mStats->mHeroMorale = 4.0f;
    hero->mHitPoints = 50;
    EXPECT_FALSE(aura->ExcludesUnit(hero));
    int32_t result = 0;
    ASSERT_TRUE(aura->ModifyIntegerValue(1, 25, result, hero));
    EXPECT_EQ(result, 15); // 25 - round(4 x 0.1 x 25)
}

TEST_F(UnitZoneKinds, ATimerAcceptsNoUnitAndEndsItsStatusOnlyWhenRemoved)
{
    ZVComplexUnit* u = Place(*mOwner, 0, 0);
    ZVZoneBase* timer = Carried(u, 18, 1000);
    EXPECT_FALSE(timer->AcceptsUnit(*u)) << "not even its own unit";
    EXPECT_FALSE(Under(u, timer));
    EXPECT_TRUE(timer->IsOffMap());
    EXPECT_FALSE(timer->IsListedInRegions());
    mZones->Update(999);
    EXPECT_EQ(mZones->GetZoneCount(), 1u);
    mZones->Update(1000);
    EXPECT_EQ(mZones->GetZoneCount(), 0u) << "type 18 ends touching nothing";
    EXPECT_TRUE(u->mZonesGeneratedBy.empty());

    // Expiring without removal leaves the status alone.
    ZVZoneBase* speed = Carried(u, 25, 1000);
    u->mSpeedBoost = 1;
    speed->OnExpired(false);
    EXPECT_EQ(u->mSpeedBoost, 1);
    speed->OnExpired(true);
    EXPECT_EQ(u->mSpeedBoost, 0);
}

TEST_F(UnitZoneKinds, TimerValuesAreSavedFrom251AndOlderGamesGiveTheFloatOne)
{
    ZVComplexUnit* u = Place(*mOwner, 0, 0);
    auto* timer = dynamic_cast<ZVZUnitBasedTimer*>(Carried(u, 19, 5000));
    ASSERT_NE(timer, nullptr);
    timer->mSavedFloat = 2.5f;
    timer->mSavedWord = 7;
    timer->mSavedFlag = 1;
    struct Case {
        uint32_t minor;
        float f;
        uint32_t word;
        uint8_t flag;
    };
    for (const Case c : {Case{51, 2.5f, 7, 1}, Case{50, 1.0f, 0, 0}}) {
        std::vector<uint8_t> bytes;
        ZVArchive w = ZVArchive::Writer(bytes);
        ASSERT_EQ(timer->Visit(w, false, c.minor), 0);
        auto* back = new ZVZUnitBasedTimer(19u);
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        ASSERT_EQ(back->Visit(r, false, c.minor), 0);
        EXPECT_EQ(r.GetRemaining(), 0u);
        EXPECT_EQ(back->mSavedFloat, c.f) << c.minor;
        EXPECT_EQ(back->mSavedWord, c.word) << c.minor;
        EXPECT_EQ(back->mSavedFlag, c.flag) << c.minor;
        EXPECT_EQ(back->GetEndTime(), timer->GetEndTime());
        back->Dereference();
    }
}

TEST_F(UnitZoneKinds, RadarAcceptsLivingMappedUnitsOfOtherPlayersOnly)
{
    ZVComplexUnit* station = Place(*mOwner, 0, 0);
    mStats->mRadarRange = 5.0f;
    auto* radar = dynamic_cast<ZVZRadarUnits*>(Carried(station, kzvZoneRadarUnits));
    ASSERT_NE(radar, nullptr);
    EXPECT_FALSE(radar->mIsUpdateable);
    EXPECT_FALSE(ZVZoneManager::IsSavedZone(*radar));
    EXPECT_EQ(radar->GetRadarRange(), 5.0f);
    ZVComplexUnit* enemy = Place(*mOther, 2, 0);
    ZVComplexUnit* own = Place(*mOwner, 2, 1);
    ZVPlayer nature(UWideString("nature"), 0);
    ZVComplexUnit* wild = Place(nature, 1, 2);
    EXPECT_TRUE(radar->AcceptsUnit(*enemy));
    EXPECT_TRUE(Under(enemy, radar));
    EXPECT_FALSE(radar->AcceptsUnit(*own));
    EXPECT_FALSE(radar->AcceptsUnit(*wild)) << "nature's units";
    EXPECT_FALSE(radar->AcceptsUnit(*station));
    enemy->mHitPoints = 0;
    EXPECT_FALSE(radar->AcceptsUnit(*enemy));
    enemy->mHitPoints = 50;
    mOwner->SetDiplomaticStance(2, 0);
    EXPECT_FALSE(radar->AcceptsUnit(*enemy)) << "no relation entry";
    mOwner->SetDiplomaticStance(2, 1);
    Move(enemy, 30.0f, 0.0f);
    EXPECT_FALSE(Under(enemy, radar)) << "beyond its range";
    mUnits.pop_back(); // the nature player goes before the test ends
    wild->ReleaseReference();
}

TEST_F(UnitZoneKinds, AnIdleCarrierHidesAfterTheDelayUnlessADetectorIsNear)
{
    ZVComplexUnit* scout = Place(*mOwner, 0, 0);
    scout->mStateCode = 2000; // moving
    mZones->Update(1000);
    auto* camouflage = dynamic_cast<ZVZCamouflageUnits*>(Carried(scout, kzvZoneCamouflageUnits));
    ASSERT_NE(camouflage, nullptr);
    EXPECT_TRUE(camouflage->IsOffMap());
    EXPECT_EQ(camouflage->GetNextToggleTime(), 4000u);
    ZVComplexUnit* detector = Place(*mOther, 2, 0);
    struct Step {
        uint32_t now;
        uint32_t state;
        float detectorX;
        bool offMap, camouflaged;
        uint32_t toggle;
    } steps[] = {
        {3000, 2000, 2.0f, true, false, 6000},   // still moving: stays off the map
        {4000, 5000, 20.0f, false, false, 6000}, // idle: on the map, waiting
        {6000, 5000, 20.0f, false, true, 6000},  // hidden at the toggle time
        {7000, 5000, 2.0f, false, false, 10000}, // a detector came: shown, delay again
        {8000, 5000, 2.0f, false, false, 11000}, // while it stays the delay restarts
        {9000, 5000, 20.0f, false, false, 11000},
        {11000, 16000, 20.0f, false, true, 11000},
        {12000, 2000, 20.0f, false, false, 15000}, // moving again shows it
        {13000, 2000, 20.0f, true, false, 16000},
    };
    for (const Step& s : steps) {
        scout->mStateCode = s.state;
        Move(detector, s.detectorX, 0.0f);
        camouflage->Update(s.now);
        EXPECT_EQ(camouflage->IsOffMap(), s.offMap) << s.now;
        EXPECT_EQ(camouflage->IsCamouflaged(), s.camouflaged) << s.now;
        EXPECT_EQ(camouflage->GetNextToggleTime(), s.toggle) << s.now;
    }
}

// While camouflaged the carrier is hidden from its enemies (the flag that
// sight, targeting, picking and the minimap read): never from its owner,
// shown again when a detector comes or the zone goes, and a stealth zone
// that hides it too keeps it hidden.
TEST_F(UnitZoneKinds, ACamouflagedCarrierIsHiddenFromEnemiesUntilShownOrItsZoneGoes)
{
    ZVComplexUnit* scout = Place(*mOwner, 0, 0);
    scout->mStateCode = 5000;
    auto* camouflage = dynamic_cast<ZVZCamouflageUnits*>(Carried(scout, kzvZoneCamouflageUnits));
    ASSERT_NE(camouflage, nullptr);
    ZVComplexUnit* detector = Place(*mOther, 20, 0);
    // Targeting asks the players' stances through its hook.
    ZVTargetingHooks& hooks = ZVGetTargetingHooks();
    const ZVTargetingHooks saved = hooks;
    hooks.mStance = [](const RTSPlayer* of, uint32_t number) -> uint32_t {
        const auto* player = dynamic_cast<const ZVPlayer*>(of);
        return player != nullptr ? uint32_t(player->GetStance(number)) : 0u;
    };
    struct Restore {
        ZVTargetingHooks& hooks;
        ZVTargetingHooks saved;
        ~Restore() { hooks = saved; }
    } restore{hooks, saved};
    struct Step {
        uint32_t now;
        float detectorX;
        bool hidden;
    } steps[] = {{1000, 20.0f, false}, {4000, 20.0f, true}, {5000, 20.0f, true}, {6000, 1.0f, false},
                 {7000, 20.0f, false}, {10000, 20.0f, true}};
    for (const Step& s : steps) {
        Move(detector, s.detectorX, 0.0f);
        camouflage->Update(s.now);
        EXPECT_EQ(scout->mStealthed != 0, s.hidden) << s.now;
        EXPECT_EQ(ZVUUIsUnitStealthedFrom(*scout, mOther.get()), s.hidden) << s.now;
        EXPECT_FALSE(ZVUUIsUnitStealthedFrom(*scout, mOwner.get())) << "never from its owner";
    }
    // A replacing unit takes the zone and stays hidden; the old one is shown.
    ZVComplexUnit* heir = Place(*mOwner, 0, 0);
    camouflage->ReplaceUnit(scout, heir);
    EXPECT_NE(heir->mStealthed, 0);
    EXPECT_EQ(scout->mStealthed, 0);
    // Of two hiding zones the one still hiding keeps the carrier hidden.
    ZVComplexUnit* other = Place(*mOwner, 5, 5);
    other->mStateCode = 5000;
    auto* first = dynamic_cast<ZVZCamouflageUnits*>(Carried(other, kzvZoneCamouflageUnits));
    auto* second = dynamic_cast<ZVZCamouflageUnits*>(Carried(other, kzvZoneCamouflageUnits));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->Update(20000);
    second->Update(20000);
    ASSERT_NE(other->mStealthed, 0);
    other->mStateCode = 2000;
    first->Update(21000);
    EXPECT_NE(other->mStealthed, 0) << "the second zone still hides it";
    second->Update(21000);
    EXPECT_EQ(other->mStealthed, 0) << "moving shows it";
    // A carrier that lets go of its hiding zone is shown.
    other->mStateCode = 5000;
    first->Update(30000);
    ASSERT_NE(other->mStealthed, 0);
    other->RemoveGeneratedZone(first, true, false, false);
    EXPECT_EQ(other->mStealthed, 0) << "its own zone gone";
    // The zone's end shows its carrier.
    scout->RemoveGeneratedZone(camouflage, true, false, false);
    EXPECT_EQ(heir->mStealthed, 0);
}

TEST_F(UnitZoneKinds, CamouflageTakesOnlyEnemyDetectorsOfThePowersSet)
{
    ZVComplexUnit* scout = Place(*mOwner, 0, 0);
    auto* camouflage = dynamic_cast<ZVZCamouflageUnits*>(Carried(scout, kzvZoneCamouflageUnits));
    ASSERT_NE(camouflage, nullptr);
    ZVComplexUnit* enemy = Place(*mOther, 1, 0);
    ZVComplexUnit* own = Place(*mOwner, 1, 1);
    EXPECT_TRUE(camouflage->AcceptsUnit(*enemy));
    EXPECT_FALSE(camouflage->AcceptsUnit(*own));
    enemy->mConstructionComplete = 0;
    EXPECT_FALSE(camouflage->AcceptsUnit(*enemy));
    enemy->mConstructionComplete = 1;
    mOwner->SetDiplomaticStance(2, 0);
    EXPECT_FALSE(camouflage->AcceptsUnit(*enemy)) << "an ally is no detector";
}

TEST_F(UnitZoneKinds, ACamouflageZoneComesBackFromTheSavedGame)
{
    ZVComplexUnit* scout = Place(*mOwner, 0, 0);
    scout->mStateCode = 5000;
    mZones->Update(1000);
    auto* camouflage = dynamic_cast<ZVZCamouflageUnits*>(Carried(scout, kzvZoneCamouflageUnits));
    ASSERT_NE(camouflage, nullptr);
    camouflage->Update(2000);
    camouflage->Update(4000);
    ASSERT_TRUE(camouflage->IsCamouflaged());
    const uint32_t sum = mZones->GetChecksum();
    SaveAndReload(51);
    auto* back = dynamic_cast<ZVZCamouflageUnits*>(FindZoneOfType(kzvZoneCamouflageUnits));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsCamouflaged());
    EXPECT_EQ(back->GetNextToggleTime(), 4000u);
    EXPECT_EQ(mZones->GetChecksum(), sum);
    // A game saved before the zone's fields starts its delay again.
    SaveAndReload(50);
    back = dynamic_cast<ZVZCamouflageUnits*>(FindZoneOfType(kzvZoneCamouflageUnits));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsCamouflaged());
}

TEST_F(UnitZoneKinds, ABuildingIsCapturedAtHalfItsHitPointsWithoutADefender)
{
    mOther->mAbilityFlags.Set(70 - 38);
    struct Case {
        int32_t hitPoints;
        bool ally, enemyNear;
        bool captured;
    };
    for (const Case c : {Case{25, false, false, true}, Case{26, false, false, false}, Case{10, true, false, false},
                         Case{10, false, true, true}}) {
        mZones->Reset();
        mZones->CreateRegionTable(mMap->GetWidth(), 3);
        ZVComplexUnit* building = Place(*mOwner, 0, 0);
        building->mHitPoints = c.hitPoints;
        auto* capture = dynamic_cast<ZVZCapturableUnits*>(Carried(building, kzvZoneCapturableUnits));
        ASSERT_NE(capture, nullptr);
        EXPECT_EQ(capture->GetCaptureRadius(), 3);
        ZVComplexUnit* capturer = Place(*mOther, 0, 0);
        ASSERT_TRUE(Under(capturer, capture));
        EXPECT_FALSE(capture->AcceptsUnit(*building));
        if (c.ally) Place(*mOwner, 2, 2);
        if (c.enemyNear) Place(*mOther, 2, 2);
        EXPECT_EQ(capture->IsDefended(), c.ally) << c.hitPoints;
        EXPECT_EQ(capture->Update(5000), !c.captured) << c.hitPoints;
        EXPECT_EQ(capture->mNextUpdateTime, 6000u) << "the next whole beat of 2 s";
        // The case's units leave the map for the next one.
        for (ZVComplexUnit* u : mUnits) u->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
    }
}

// Status bit 5 marks a unit that generates a capturable-units zone, from
// the zone's making on (the capture sets it again).
TEST_F(UnitZoneKinds, ABuildingGeneratingACapturableZoneCarriesStatusBitFive)
{
    ZVComplexUnit* plain = Place(*mOwner, 4, 4);
    EXPECT_FALSE(plain->mFlags.Test(5));
    ZVComplexUnit* building = Place(*mOwner, 0, 0);
    ASSERT_NE(Carried(building, kzvZoneCapturableUnits), nullptr);
    EXPECT_TRUE(building->mFlags.Test(5));
    Carried(plain, kzvZoneCamouflageUnits);
    EXPECT_FALSE(plain->mFlags.Test(5)) << "only the capturable zone marks it";
}

TEST_F(UnitZoneKinds, OnlyHoldersOfTheCapturePowerMayCapture)
{
    ZVComplexUnit* building = Place(*mOwner, 0, 0);
    building->mHitPoints = 1;
    auto* capture = dynamic_cast<ZVZCapturableUnits*>(Carried(building, kzvZoneCapturableUnits));
    ASSERT_NE(capture, nullptr);
    ZVComplexUnit* visitor = Place(*mOther, 0, 0);
    EXPECT_FALSE(Under(visitor, capture));
    EXPECT_TRUE(capture->Update(2000)) << "nobody on it: it never ends";
}

TEST_F(UnitZoneKinds, ManaIsRestoredByTheStrongestZoneAtItsSteps)
{
    mStats->mMaxMana = 20;
    mStats->mDb860 = 1;
    ZVComplexUnit* well = Place(*mOwner, 0, 0);
    ZVComplexUnit* priest = Place(*mOwner, 1, 0);
    priest->mAbilityPoints = 5;
    ZVZoneBase* zone = Aura(well, kMana);
    ASSERT_NE(dynamic_cast<ZVZoneManaRegeneration*>(zone), nullptr);
    ASSERT_TRUE(Under(priest, zone));
    for (const auto& [now, mana] : {std::pair{1000u, 12}, std::pair{1500u, 12}, std::pair{2000u, 19},
                                    std::pair{3000u, 20}, std::pair{4000u, 20}}) {
        zone->Update(now);
        EXPECT_EQ(priest->mAbilityPoints, mana) << now;
    }
    EXPECT_EQ(zone->mNextUpdateTime, 5000u);
    ASSERT_EQ(priest->mSpellIcons.size(), 1u) << "the zone's icon, once";
    EXPECT_EQ(priest->mSpellIcons[0].mTemplateId, kMana);
    EXPECT_EQ(priest->mSpellIcons[0].mCount, 1u);
    // A unit without mana is no member.
    mStats->mDb860 = 0;
    zone->Update(5000);
    EXPECT_FALSE(Under(priest, zone));
    EXPECT_TRUE(priest->mSpellIcons.empty()) << "the icon went with it";
}

// A unit short of mana entering a mana zone shows event effect 153; a
// full one does not.
TEST_F(UnitZoneKinds, AUnitShortOfManaEnteringAManaZoneShowsItsEffect)
{
    static std::vector<std::pair<uint32_t, uint32_t>> events; // (unit id, event)
    events.clear();
    ZVCombatServices& services = ZVGetCombatServices();
    const auto saved = services.mCreateEvent;
    services.mCreateEvent = [](ZVUnit& unit, const ZVEventCall& call) {
        events.emplace_back(unit.GetID(), call.mEvent);
        return std::vector<uint32_t>();
    };
    mStats->mMaxMana = 20;
    mStats->mDb860 = 1;
    ZVComplexUnit* well = Place(*mOwner, 0, 0);
    ZVComplexUnit* short_ = Place(*mOwner, 1, 0);
    short_->mAbilityPoints = 5;
    ZVComplexUnit* full = Place(*mOwner, 0, 1);
    full->mAbilityPoints = 20;
    ZVZoneBase* zone = Aura(well, kMana);
    services.mCreateEvent = saved;
    ASSERT_TRUE(Under(short_, zone));
    ASSERT_TRUE(Under(full, zone));
    const auto shown = [&](const ZVComplexUnit* u) {
        return std::count(events.begin(), events.end(), std::pair{u->GetID(), 153u});
    };
    EXPECT_EQ(shown(short_), 1);
    EXPECT_EQ(shown(full), 0);
}

TEST_F(UnitZoneKinds, DetectionFollowsItsCarrierAtItsUpdatesAndEndsWithIt)
{
    ZVComplexUnit* seer = Place(*mOwner, 0, 0);
    ZVComplexUnit* other = Place(*mOther, 2, 0);
    ZVZoneBase* zone = Aura(seer, kDetect);
    ASSERT_NE(dynamic_cast<ZVZCloakingDetection*>(zone), nullptr);
    EXPECT_FALSE(zone->IsListedInRegions());
    EXPECT_FALSE(Under(other, zone)) << "found at its update only";
    EXPECT_TRUE(zone->Update(1000));
    EXPECT_TRUE(Under(other, zone));
    EXPECT_EQ(zone->mNextUpdateTime, 1500u);
    EXPECT_EQ(static_cast<ZVZoneAreaEffect*>(zone)->GetStrength(), 3u);
    // Its carrier off the map: it drops its units and keeps running.
    seer->MoveOnMap(krtsOffMap, krtsOffMap, -10000.0f, -10000.0f, -10000.0f, true);
    EXPECT_TRUE(zone->Update(1500));
    EXPECT_FALSE(Under(other, zone));
    seer->mHitPoints = 0;
    EXPECT_FALSE(zone->Update(2000)) << "a dead carrier ends it";
}

// The marking detection (area effect 51) sounds once at each unit it
// finds, where the unit stands, through the sound the program installs;
// other detections are silent, and without a sound nothing plays.
TEST_F(UnitZoneKinds, TheMarkingDetectionSoundsOnceWhereEachFoundUnitStands)
{
    struct Heard {
        int32_t sound;
        float x, y;
    };
    static std::vector<Heard> heard;
    heard.clear();
    ZVCalamityServices& services = ZVGetCalamityServices();
    const auto old = services.mPlaySoundAt;
    services.mPlaySoundAt = [](int32_t sound, const GE3DPoint& at) { heard.push_back({sound, at.GetX(), at.GetY()}); };
    mZones->AddAreaEffectTemplate(Template(ZVZCloakingDetection::kMarkingAreaEffect, 12, 3.0f, {500, 0, 0, 0, 0}, 0.0f));
    ZVComplexUnit* marker = Place(*mOwner, 0, 0);
    ZVComplexUnit* plain = Place(*mOwner, 30, 0);
    ZVComplexUnit* found = Place(*mOther, 2, 1);
    ZVComplexUnit* near = Place(*mOther, 31, 0);
    ZVZoneBase* marking = Aura(marker, ZVZCloakingDetection::kMarkingAreaEffect);
    ZVZoneBase* detection = Aura(plain, kDetect);
    ASSERT_TRUE(marking->Update(1000));
    ASSERT_TRUE(detection->Update(1000));
    ASSERT_TRUE(Under(found, marking));
    ASSERT_TRUE(Under(near, detection));
    // The marking zone holds its carrier and the unit it found; the other
    // detection's units make no sound.
    ASSERT_TRUE(Under(marker, marking));
    ASSERT_EQ(heard.size(), 2u) << "only the marking detection sounds";
    const auto heardAt = [&](const ZVComplexUnit* u) {
        return std::count_if(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.sound == 1157 && h.x == u->GetPosition3D().GetX() && h.y == u->GetPosition3D().GetY();
        });
    };
    EXPECT_EQ(heardAt(found), 1);
    EXPECT_EQ(heardAt(marker), 1);
    EXPECT_EQ(heardAt(near), 0);
    heard.clear();
    ASSERT_TRUE(marking->Update(1500));
    EXPECT_TRUE(heard.empty()) << "a unit still inside is not heard again";
    services.mPlaySoundAt = nullptr;
    Move(found, 20.0f, 0.0f);
    ASSERT_TRUE(marking->Update(2000));
    Move(found, 1.0f, 1.0f);
    ASSERT_TRUE(marking->Update(2500));
    EXPECT_TRUE(Under(found, marking)) << "found again with no sound installed";
    EXPECT_TRUE(heard.empty());
    services.mPlaySoundAt = old;
}

// A game of the kinds that keep state (meteorology, mana, detection,
// camouflage and a timer) saved half-way repeats the unbroken game's sums
// step by step.
// A unit inside a zone shows the status the zone's kind names (the marking
// detection's 26) while it stays, and loses it on leaving; a zone whose kind
// names none (a plain detection) shows nothing.
TEST_F(UnitZoneKinds, AUnitInsideShowsTheZonesStatusUntilItLeaves)
{
    mZones->AddAreaEffectTemplate(Template(ZVZCloakingDetection::kMarkingAreaEffect, 12, 3.0f, {500, 0, 0, 0, 0}, 0.0f));
    ZVComplexUnit* marker = Place(*mOwner, 0, 0);
    ZVComplexUnit* plain = Place(*mOwner, 30, 0);
    ZVComplexUnit* found = Place(*mOther, 2, 1);
    ZVComplexUnit* near = Place(*mOther, 31, 0);
    ZVZoneBase* marking = Aura(marker, ZVZCloakingDetection::kMarkingAreaEffect);
    ZVZoneBase* detection = Aura(plain, kDetect);
    ASSERT_TRUE(marking->Update(1000));
    ASSERT_TRUE(detection->Update(1000));
    ASSERT_TRUE(Under(found, marking));
    ASSERT_TRUE(Under(near, detection));
    EXPECT_TRUE(found->HasEffect(26));
    EXPECT_FALSE(near->HasEffect(26));
    EXPECT_TRUE(near->mEventEffects.empty()) << "a plain detection shows nothing";
    Move(found, 20.0f, 0.0f);
    ASSERT_TRUE(marking->Update(2000));
    ASSERT_FALSE(Under(found, marking));
    EXPECT_FALSE(found->HasEffect(26)) << "gone with the unit that left";
}

TEST_F(UnitZoneKinds, EachKindSavedHalfWayRepeatsTheUnbrokenGame)
{
    const auto run = [this](int saveAt) {
        mStats->mMaxMana = 40;
        mStats->mDb860 = 1;
        ZVComplexUnit* rain = Place(*mOwner, 0, 0);
        ZVComplexUnit* well = Place(*mOwner, 6, 0);
        ZVComplexUnit* seer = Place(*mOther, -6, 0);
        ZVComplexUnit* scout = Place(*mOwner, 0, 6);
        ZVComplexUnit* walker = Place(*mOther, 10, 0);
        walker->mAbilityPoints = 3;
        scout->mStateCode = 5000;
        Aura(rain, kWetB);
        Aura(well, kMana);
        Aura(seer, kDetect);
        Carried(scout, kzvZoneCamouflageUnits);
        Carried(walker, 19, 4000);
        std::vector<uint32_t> sums;
        for (int step = 1; step <= 12; ++step) {
            if (step == saveAt) SaveAndReload(51);
            Move(walker, 10.0f - float(step) * 1.5f, 0.5f);
            mZones->Update(uint32_t(step) * 500u);
            uint32_t sum = mZones->GetChecksum();
            for (const ZVComplexUnit* u : mUnits) sum += u->GetChecksum(2 | 8);
            sums.push_back(sum);
        }
        EXPECT_EQ(walker->mWeatherFactor, 1.0f) << "it has walked through the rain";
        EXPECT_GT(walker->mAbilityPoints, 3);
        return sums;
    };
    const std::vector<uint32_t> unbroken = run(0);
    // The same game again on a fresh map, saved and loaded at step 6.
    TearDown();
    SetUp();
    EXPECT_EQ(run(6), unbroken);
}

// A morale-from-buildings zone counts up to its template's limit plus the
// current game rules' morale-building limit; a saved zone keeps its limit
// whatever rules the loading game has.
TEST_F(UnitZoneKinds, BuildingMoraleIsLimitedByTheTemplateAndTheGameRules)
{
    constexpr int32_t kBuildingMorale = 6;
    mZones->AddAreaEffectTemplate(Template(kBuildingMorale, 5, 3.0f, {2, 1, 0, 0, 0}, 0.0f));
    std::vector<ZVTableRecord> variants;
    for (int32_t limit : {0, 3, -5, INT32_MAX}) {
        variants.emplace_back(ZVFindTableInfo(31)->mLayout);
        variants.back().SetInt(104, int32_t(variants.size() - 1));
        variants.back().SetInt(312, limit);
    }
    ZVGetTable(31)->Assign(variants);
    const int32_t variantBefore = gWorld.mGameOptions.mGameVariant;
    const struct Case {
        int32_t variant, maxLevel;
    } cases[] = {{0, 2}, {1, 5}, {2, -3}, {3, INT32_MAX}, {4, 2}, {-1, 2}};
    for (const Case& c : cases) {
        gWorld.mGameOptions.mGameVariant = c.variant;
        auto* zone = dynamic_cast<ZVZoneMoraleFromBuildings*>(Aura(Place(*mOwner, 0, 0), kBuildingMorale));
        ASSERT_NE(zone, nullptr) << c.variant;
        EXPECT_EQ(zone->GetMaxLevel(), c.maxLevel) << "rules " << c.variant;
    }
    gWorld.mGameOptions.mGameVariant = 1;
    auto* kept = dynamic_cast<ZVZoneMoraleFromBuildings*>(Aura(Place(*mOther, 5, 5), kBuildingMorale));
    ASSERT_NE(kept, nullptr);
    const uint32_t keptId = kept->GetZoneID();
    gWorld.mGameOptions.mGameVariant = 0;
    SaveAndReload(51);
    bool found = false;
    for (ZVZoneBase* zone : mZones->GetZones())
        if (zone->GetZoneID() == keptId) {
            found = true;
            ASSERT_NE(dynamic_cast<ZVZoneMoraleFromBuildings*>(zone), nullptr);
            EXPECT_EQ(static_cast<ZVZoneMoraleFromBuildings*>(zone)->GetMaxLevel(), 5);
        }
    EXPECT_TRUE(found);
    gWorld.mGameOptions.mGameVariant = variantBefore;
    ZVGetTable(31)->Assign({});
}

// The unit that carries a zone shows the zone's own status while it carries
// it (a morale aura 95, a calamity immunity 37; healing, mana and detection
// show none), once however the game was saved and loaded.
TEST_F(UnitZoneKinds, ACarrierShowsTheStatusOfTheZoneItCarriesUntilItLetsGo)
{
    constexpr int32_t kMoraleAura = 6, kImmunity = 7, kHealing = 8;
    const struct Case {
        int32_t areaEffect;
        int32_t status; // 0: none
    } cases[] = {{kMoraleAura, 95}, {kImmunity, 37}, {kHealing, 0}, {kMana, 0}, {kDetect, 0}};
    for (const Case& c : cases) {
        // Each case on a fresh map.
        TearDown();
        SetUp();
        mZones->AddAreaEffectTemplate(Template(kMoraleAura, 2, 3.0f, {0, 2, 0, 0, 0}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kImmunity, 3, 3.0f, {}, 0.0f));
        mZones->AddAreaEffectTemplate(Template(kHealing, 1, 3.0f, {0, 4, 500, 0, 0}, 0.0f));
        ZVComplexUnit* carrier = Place(*mOwner, 0, 0);
        ZVZoneBase* zone = Aura(carrier, c.areaEffect);
        if (c.status == 0) {
            EXPECT_TRUE(carrier->mEventEffects.empty()) << c.areaEffect;
        } else {
            ASSERT_EQ(carrier->mEventEffects.count(uint32_t(c.status)), 1u) << c.areaEffect;
            EXPECT_EQ(carrier->mEventEffects.at(uint32_t(c.status)).mUseCount, 1u) << c.areaEffect;
        }
        const uint32_t id = zone->GetZoneID();
        SaveAndReload(51);
        ZVZoneBase* back = nullptr;
        for (ZVZoneBase* z : mZones->GetZones())
            if (z->GetZoneID() == id) back = z;
        ASSERT_NE(back, nullptr) << c.areaEffect;
        ASSERT_EQ(carrier->mZonesGeneratedBy.size(), 1u);
        if (c.status != 0) {
            EXPECT_EQ(carrier->mEventEffects.at(uint32_t(c.status)).mUseCount, 1u) << "shown once after loading";
        }
        EXPECT_TRUE(carrier->RemoveGeneratedZone(back, true, true, false));
        EXPECT_TRUE(carrier->mEventEffects.empty()) << c.areaEffect << ": gone with the zone";
    }
}

// A detection looks for units at its updates only while it holds some or
// its owner has influence over its tiles; without an influence table (no
// map set up) it always looks.
TEST_F(UnitZoneKinds, ADetectionLooksOnlyWhereItsOwnerHasInfluenceOrWhileItHoldsUnits)
{
    ZVInfluenceTable* before = gInfluenceTable;
    ZVInfluenceTable influence(mMap->GetWidth(), 3);
    gInfluenceTable = &influence;
    ZVComplexUnit* seer = Place(*mOwner, 0, 0);
    ZVComplexUnit* walker = Place(*mOther, 2, 0);
    ZVZoneBase* detection = Aura(seer, kDetect);
    const uint32_t owner = mOwner->GetPlayerNumber();
    ASSERT_TRUE(detection->Update(1000));
    EXPECT_FALSE(Under(walker, detection)) << "no influence of its owner: it does not look";
    influence.Add(owner, 1, seer->GetTileX(), seer->GetTileY());
    ASSERT_TRUE(detection->Update(1500));
    EXPECT_TRUE(Under(walker, detection));
    // Holding a unit it looks again without influence, and lets it go.
    influence.Add(owner, -1, seer->GetTileX(), seer->GetTileY());
    Move(walker, 20.0f, 0.0f);
    ASSERT_TRUE(detection->Update(2000));
    EXPECT_FALSE(Under(walker, detection));
    gInfluenceTable = nullptr;
    ZVComplexUnit* otherSeer = Place(*mOwner, -10, -10);
    ZVComplexUnit* otherWalker = Place(*mOther, -8, -10);
    ZVZoneBase* otherDetection = Aura(otherSeer, kDetect);
    ASSERT_TRUE(otherDetection->Update(3000));
    EXPECT_TRUE(Under(otherWalker, otherDetection)) << "no table: it looks";
    gInfluenceTable = before;
}

// A unit whose class has a radar range carries one radar zone from its
// class: made with it, moved with it, gone with it, never saved, and made
// again on load with the same id and sum, whatever order its units came in.
TEST_F(UnitZoneKinds, AClassRadarRangeGivesItsUnitOneRadarMadeAgainOnLoad)
{
    const auto radarsOf = [](const ZVComplexUnit* u) {
        std::vector<ZVZoneBase*> found;
        for (ZVZoneBase* zone : u->mZonesGeneratedBy)
            if (zone->GetZoneType() == kzvZoneRadarUnits) found.push_back(zone);
        return found;
    };
    ZVComplexUnit* plain = Place(*mOwner, 8, 8);
    plain->ReevaluateZones(false);
    EXPECT_TRUE(radarsOf(plain).empty()) << "no radar range, no radar";

    mStats->mRadarRange = 5.0f;
    ZVComplexUnit* farEnemy = Place(*mOther, 4, 0);
    ZVComplexUnit* station = Place(*mOwner, 0, 0);
    station->ReevaluateZones(false);
    station->ReevaluateZones(false);
    ASSERT_EQ(radarsOf(station).size(), 1u) << "one radar, however often its zones are looked at";
    ZVZoneBase* radar = radarsOf(station).front();
    EXPECT_EQ(radar->GetZoneID(), ZVZoneBase::MadeAgainZoneID(station->GetID(), kzvZoneRadarUnits));
    EXPECT_TRUE(Under(farEnemy, radar));
    // The enemies come in another order than a load's gathering takes them.
    ZVComplexUnit* nearEnemy = Place(*mOther, 1, 0);
    EXPECT_TRUE(Under(nearEnemy, radar));
    // Every unit of the class has one (as a load makes them all again).
    for (ZVComplexUnit* u : mUnits) u->ReevaluateZones(false);
    for (ZVComplexUnit* u : mUnits) EXPECT_EQ(radarsOf(u).size(), 1u);
    EXPECT_TRUE(Under(station, radarsOf(nearEnemy).front()));
    // The manager counts out its own ids as if the radar were not there.
    ZVZoneBase* timer = Carried(plain, 18);
    EXPECT_EQ(timer->GetZoneID(), 1u);

    // It moves with its unit.
    Move(station, 10, 0);
    EXPECT_FALSE(Under(farEnemy, radar)) << "6 tiles away";
    Move(station, 0, 0);
    EXPECT_TRUE(Under(farEnemy, radar));

    const uint32_t sum = mZones->GetChecksum();
    const uint32_t stationSum = station->GetChecksum(8);
    SaveAndReload(kzvSaveVersionMinor);
    ASSERT_EQ(radarsOf(station).size(), 1u) << "made again by its unit";
    radar = radarsOf(station).front();
    EXPECT_EQ(radar->GetZoneID(), ZVZoneBase::MadeAgainZoneID(station->GetID(), kzvZoneRadarUnits));
    EXPECT_TRUE(Under(farEnemy, radar));
    EXPECT_TRUE(Under(nearEnemy, radar));
    EXPECT_EQ(mZones->GetChecksum(), sum);
    EXPECT_EQ(station->GetChecksum(8), stationSum);

    // It goes when its unit leaves.
    mZones->DetachUnitFromZones(*station, false);
    EXPECT_TRUE(radarsOf(station).empty());
    for (const ZVZoneBase* zone : mZones->GetZones()) EXPECT_NE(zone->GetSourceUnit(), station);
    EXPECT_FALSE(Under(farEnemy, radar));
}

// A unit its owner takes out of the game alive (the editor's delete, a
// scenario's removal) leaves the zones it stands in and lets go of those it
// carries, as a dying one does.
TEST_F(UnitZoneKinds, AUnitTakenOutAliveLeavesItsZonesAndTheZonesItCarries)
{
    ZVComplexUnit* hero = Place(*mOwner, 0, 0);
    ZVZoneBase* aura = Aura(hero, kHero);
    ZVComplexUnit* walker = Place(*mOwner, 1, 0);
    Aura(walker, kMana);
    ASSERT_TRUE(Under(walker, aura));
    mOwner->AddUnit(*walker, false);
    mOwner->AddPendingUnits(false, true);
    mOwner->QueueUnitRemoval(*walker, false);
    mOwner->RemoveQueuedUnits();
    EXPECT_FALSE(Under(walker, aura));
    EXPECT_EQ(std::count(aura->GetUnits().begin(), aura->GetUnits().end(), walker), 0);
    EXPECT_TRUE(walker->mZonesGeneratedBy.empty());
    for (const ZVZoneBase* zone : mZones->GetZones()) EXPECT_NE(zone->GetSourceUnit(), walker);
}

// A capturable zone is its building's, never saved: a load makes it again
// with the same id, beat and sum; its updates fall on whole beats of 2 s,
// whatever order its units came in.
TEST_F(UnitZoneKinds, ACapturableZoneIsMadeAgainOnLoadOnTheSameBeat)
{
    mOther->mAbilityFlags.Set(70 - 38);
    for (const auto& [made, first, then] : {std::tuple{0u, 0u, 2000u}, std::tuple{2000u, 2000u, 4000u},
                                            std::tuple{2250u, 4000u, 6000u}, std::tuple{3999u, 4000u, 6000u}}) {
        EXPECT_EQ(ZVZCapturableUnits::NextBeat(made, true), first) << made;
        EXPECT_EQ(ZVZCapturableUnits::NextBeat(first, false), then) << made;
    }
    EXPECT_EQ(ZVZCapturableUnits::NextBeat(0xFFFFFFF0u, false), 0xFFFFFFFFu) << "held at the last time";

    ZVComplexUnit* building = Place(*mOwner, 0, 0);
    auto* capture = dynamic_cast<ZVZCapturableUnits*>(Carried(building, kzvZoneCapturableUnits));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->GetZoneID(), ZVZoneBase::MadeAgainZoneID(building->GetID(), kzvZoneCapturableUnits));
    EXPECT_NE(capture->GetZoneID(), ZVZoneBase::MadeAgainZoneID(building->GetID(), kzvZoneRadarUnits));
    EXPECT_FALSE(ZVZoneManager::IsSavedZone(*capture));
    // The class lists the zone, as the capture technology makes it list.
    mStats->AddAreaEffect({int32_t(kzvZoneCapturableUnits), 0}, false);
    // Two capturers, the higher id first in.
    ZVComplexUnit* later = Place(*mOther, 0.4f, 0);
    ZVComplexUnit* earlier = Place(*mOther, 0, 0.4f);
    ASSERT_TRUE(Under(later, capture));
    ASSERT_TRUE(Under(earlier, capture));
    ASSERT_EQ(capture->GetUnits().front(), later);
    // Every unit of the class carries one (as a load makes them all again),
    // the building still one.
    for (ZVComplexUnit* u : mUnits) u->ReevaluateZones(false);
    EXPECT_EQ(std::count_if(building->mZonesGeneratedBy.begin(), building->mZonesGeneratedBy.end(),
                            [](const ZVZoneBase* z) { return z->GetZoneType() == kzvZoneCapturableUnits; }),
              1);
    capture->Update(3000);
    EXPECT_EQ(capture->mNextUpdateTime, 4000u);
    const uint32_t sum = mZones->GetChecksum();

    // Saved, the chunk holds no zone: the building makes it again.
    FSMemoryFile file;
    ASSERT_EQ(mZones->Save(2, kzvSaveVersionMinor, file), 0);
    uint32_t size = 0;
    ASSERT_EQ(file.GetLength(size), 0);
    EXPECT_EQ(size, 4u + 12u) << "its length and an empty manager's 12 bytes";
    file.SetPosition(0, 0, false);
    SaveAndReload(kzvSaveVersionMinor);
    ZVZCapturableUnits* again = nullptr;
    for (ZVZoneBase* zone : building->mZonesGeneratedBy)
        if (zone->GetZoneType() == kzvZoneCapturableUnits) again = dynamic_cast<ZVZCapturableUnits*>(zone);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mNextUpdateTime, ZVZCapturableUnits::NextBeat(mZones->GetGameTime(), true));
    EXPECT_EQ(again->GetZoneID(), ZVZoneBase::MadeAgainZoneID(building->GetID(), kzvZoneCapturableUnits));
    EXPECT_TRUE(Under(later, again));
    EXPECT_TRUE(Under(earlier, again));
    EXPECT_EQ(mZones->GetChecksum(), sum);

    // At half its hit points, undefended, the zone made again ends to
    // hand the building over.
    building->mHitPoints = 25;
    EXPECT_FALSE(again->Update(4000));
    EXPECT_EQ(again->mNextUpdateTime, 6000u);
}

// A building still going up takes no zone of its class, not even when a
// load places it in its zones; finished, it takes them.
TEST_F(UnitZoneKinds, ABuildingGoingUpTakesItsClassZonesOnlyOnceFinished)
{
    mStats->mRadarRange = 5.0f;
    ZVComplexUnit* site = Place(*mOwner, 0, 0);
    const auto radars = [site] {
        return std::count_if(site->mZonesGeneratedBy.begin(), site->mZonesGeneratedBy.end(),
                             [](const ZVZoneBase* z) { return z->GetZoneType() == kzvZoneRadarUnits; });
    };
    site->mConstructionComplete = 0;
    site->ReevaluateZones(false);
    EXPECT_EQ(radars(), 0);
    SaveAndReload(kzvSaveVersionMinor);
    EXPECT_EQ(radars(), 0) << "the loaded game's site has none either";
    site->mConstructionComplete = 1;
    site->ReevaluateZones(true);
    EXPECT_EQ(radars(), 1);
}
