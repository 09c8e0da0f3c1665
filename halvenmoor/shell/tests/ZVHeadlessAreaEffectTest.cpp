// The area-of-effect calamities in a headless game on the sample data: the
// charge that speeds its caster and strikes the enemy around it, the
// poison cloud whose carrier drifts with the wind, the marked ground that
// only gains units, the healing aura the caster carries, the war cry that
// paces its caster by its class's calamity speed, and the noble charge and
// the rally that give the caster class's value to the units around it.
// Each of them, the banzai and the defection too, goes on after a save as
// the unbroken game does and leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "halvenmoor/calamities/ZVCCApplyAreaEffect.h"
#include "halvenmoor/calamities/ZVCCAreaOfEffect.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVContagionManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/RTSWindSystem.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int32_t kVillager = 2;
constexpr uint32_t kMarkedGround = 40, kPoisonCloud = 56, kCharge = 65, kHealingAura = 75;
constexpr uint32_t kBanzai = 35, kDefection = 49, kBarrage = 58, kWarCry = 73, kNobleCharge = 69, kRally = 78;
constexpr int32_t kCatapult = 23, kCaptain = 51;

class HeadlessAreaEffect : public HeadlessCalamityGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // The members of the running calamity's group (empty without one).
    static std::vector<uint32_t> Members()
    {
        std::vector<uint32_t> ids;
        const ZVCalamity* c = Manager().GetActiveCalamityAt(0);
        const ZVContagionHelper* helper =
            c != nullptr ? Groups().GetContagionHelper(uint32_t(c->mIntegerPlaceHolder1)) : nullptr;
        if (helper != nullptr)
            for (const ZVComplexUnit* u : helper->GetUnits()) ids.push_back(u->GetID());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static bool IsMember(const ZVComplexUnit* u)
    {
        const std::vector<uint32_t> ids = Members();
        return std::find(ids.begin(), ids.end(), u->GetID()) != ids.end();
    }
    // The calamity as its kind is aimed: at nothing (its caster acts), at
    // the unit, or at the tile.
    bool Cast(uint32_t id, const ZVComplexUnit& caster, int32_t x, int32_t y, uint32_t target = kNone)
    {
        if (id == kHealingAura || id == kBanzai) return Manager().CastGlobalCalamity(id, caster.GetID(), 1);
        if (id == kDefection) return Manager().CastUnitCalamity(id, kNone, target, 1);
        return Manager().CastLocationCalamityAtTile(id, caster.GetID(), x, y, 1);
    }
    static void RunToEnd(HeadlessAreaEffect& game)
    {
        game.RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 400);
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    }
    // Nothing of the calamity is left on the caster or the units (the
    // caster carries only the zones of its own it had before: the
    // captain's aura).
    static void ExpectNothingLeft(uint32_t casterId, const std::vector<uint32_t>& ids, const char* what,
                                  size_t ownZones = 0)
    {
        EXPECT_EQ(Groups().GetHelperCount(), 0u) << what;
        if (ZVComplexUnit* caster = UnitOf(casterId)) {
            EXPECT_EQ(caster->mSpeedFactorC, 1.0f) << what;
            EXPECT_EQ(caster->mSpeedFactorD, 1.0f) << what;
            EXPECT_EQ(caster->mAttackFactor, 1.0f) << what;
            EXPECT_EQ(caster->mCountdownTimeFactor, 1.0f) << what;
            EXPECT_FALSE(caster->mFlags.Test(ZVCCOneTimeAreaOfEffect::kSpeedUpFlag)) << what;
            EXPECT_EQ(caster->mZonesGeneratedBy.size(), ownZones) << what;
        }
        for (uint32_t id : ids) {
            if (const ZVComplexUnit* u = UnitOf(id)) {
                EXPECT_TRUE(u->mSpellIcons.empty()) << what << " unit " << id;
                EXPECT_EQ(u->mSpeedFactorD, 1.0f) << what << " unit " << id;
                EXPECT_EQ(u->mAttackFactor, 1.0f) << what << " unit " << id;
            }
        }
    }
};

struct SavedAreaCase {
    const char* what;
    uint32_t id;
    int32_t casterClass = kVillager;
};

class HeadlessAreaEffectSaved : public HeadlessAreaEffect, public ::testing::WithParamInterface<SavedAreaCase> {};

} // namespace

// Saved a second in (before the charge strikes and before the aura's zone
// is due, in the banzai's first phase, after the defection): the loaded game goes on checksum by checksum as the unbroken
// one, its group holds the same units, and it leaves nothing at its end.
TEST_P(HeadlessAreaEffectSaved, ASaveMidwayGoesOnAsTheUnbrokenGame)
{
    const SavedAreaCase& c = GetParam();
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, c.casterClass, 70, 68);
    ASSERT_NE(caster, nullptr);
    const uint32_t casterId = caster->GetID();
    const size_t ownZones = caster->mZonesGeneratedBy.size();
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 6; ++i)
        if (ZVComplexUnit* u = Place(mEnemy, kVillager, 69 + i % 3, 70 + i / 3)) ids.push_back(u->GetID());
    ASSERT_EQ(ids.size(), 6u);
    ASSERT_TRUE(Cast(c.id, *caster, 70, 70, ids[0])) << c.what;
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([&] { return running->mElapsedTime >= 1000.0f; }, 100);
    ASSERT_EQ(ZVSaveGame(UWideString("area.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> atSave = Members();
    // Forty ticks' checksums, and the group's members at each.
    auto record = [&](std::vector<std::vector<uint32_t>>& sets) {
        return RunUntil(
            [&] {
                sets.push_back(Members());
                return false;
            },
            40);
    };
    std::vector<std::vector<uint32_t>> unbrokenSets;
    const std::vector<uint32_t> unbroken = record(unbrokenSets);
    if (c.id == kHealingAura) {
        ASSERT_NE(UnitOf(casterId), nullptr);
        EXPECT_EQ(UnitOf(casterId)->mZonesGeneratedBy.size(), 1u) << "the aura's zone, once due";
    }
    RunToEnd(*this);
    ExpectNothingLeft(casterId, ids, c.what, ownZones);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("area.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    EXPECT_EQ(Members(), atSave) << "the loaded group holds the units it held";
    std::vector<std::vector<uint32_t>> loadedSets;
    const std::vector<uint32_t> loaded = record(loadedSets);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(loadedSets, unbrokenSets);
    if (c.id == kHealingAura) {
        ASSERT_NE(UnitOf(casterId), nullptr);
        EXPECT_EQ(UnitOf(casterId)->mZonesGeneratedBy.size(), 1u) << "one zone after the load too";
    }
    RunToEnd(*this);
    ExpectNothingLeft(casterId, ids, c.what, ownZones);
    End();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessAreaEffectSaved,
                         ::testing::Values(SavedAreaCase{"charge", kCharge}, SavedAreaCase{"poison_cloud", kPoisonCloud},
                                           SavedAreaCase{"marked_ground", kMarkedGround},
                                           SavedAreaCase{"healing_aura", kHealingAura},
                                           SavedAreaCase{"banzai", kBanzai}, SavedAreaCase{"defection", kDefection},
                                           SavedAreaCase{"barrage", kBarrage, kCatapult},
                                           SavedAreaCase{"war_cry", kWarCry, kCaptain},
                                           SavedAreaCase{"noble_charge", kNobleCharge, kCaptain},
                                           SavedAreaCase{"rally", kRally, kCaptain}),
                         [](const auto& info) { return std::string(info.param.what); });

// The charge: the caster runs faster (never above half again) and is back
// to its speed exactly when the charge ends; a quarter of the way through,
// the enemy's villagers within two tiles take its 15 damage, those
// farther off and the caster's own take none.
TEST_F(HeadlessAreaEffect, TheChargeSpeedsItsCasterAndStrikesTheEnemyAroundIt)
{
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 70, 70);
    ZVComplexUnit* near = Place(mEnemy, kVillager, 71, 70);
    ZVComplexUnit* far = Place(mEnemy, kVillager, 75, 70);
    ZVComplexUnit* own = Place(mPlayer, kVillager, 70, 71);
    for (const ZVComplexUnit* u : {caster, near, far, own}) ASSERT_NE(u, nullptr);
    const int32_t full = near->mHitPoints;
    ASSERT_TRUE(Cast(kCharge, *caster, 70, 70));
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    float fastest = 1.0f;
    RunUntil(
        [&] {
            fastest = std::max(fastest, caster->mSpeedFactorC);
            return running->mElapsedTime >= 1900.0f;
        },
        100);
    EXPECT_EQ(near->mHitPoints, full) << "nothing before a quarter of the time";
    RunUntil(
        [&] {
            fastest = std::max(fastest, caster->mSpeedFactorC);
            return Manager().GetActiveCalamityCount() == 0;
        },
        200);
    EXPECT_GT(fastest, 1.0f);
    EXPECT_LE(fastest, 1.5f);
    EXPECT_EQ(near->mHitPoints, full - 15);
    EXPECT_EQ(far->mHitPoints, full);
    EXPECT_EQ(own->mHitPoints, full);
    ExpectNothingLeft(caster->GetID(), {near->GetID(), far->GetID(), own->GetID()}, "the charge");
}

// The poison cloud's carrier drifts by the wind times 0.000125 a
// millisecond; a unit the cloud leaves behind leaves the group on that
// update, and the carrier goes with the cloud.
TEST_F(HeadlessAreaEffect, TheCloudDriftsWithTheWindAndDropsTheUnitsItLeaves)
{
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 60, 66);
    ZVComplexUnit* inside = Place(mEnemy, kVillager, 70, 70);
    ZVComplexUnit* own = Place(mPlayer, kVillager, 71, 70);
    for (const ZVComplexUnit* u : {caster, inside, own}) ASSERT_NE(u, nullptr);
    ASSERT_TRUE(Cast(kPoisonCloud, *caster, 70, 70));
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    RunUntil([] { return false; }, 1);
    const ZVComplexUnit* carrier = running->GetTargetUnit();
    ASSERT_NE(carrier, nullptr) << "the carrier was made";
    const uint32_t carrierId = carrier->GetID();
    EXPECT_TRUE(IsMember(inside));
    EXPECT_FALSE(IsMember(own)) << "the caster's own units are spared";
    const RTSWindSystem* wind = gWorld.GetWindSystem();
    ASSERT_NE(wind, nullptr);
    // A second's drift, measured alone (the game moves the carrier too).
    ZVComplexUnit* drifting = running->GetTargetUnit();
    const float x = drifting->GetPosition3D().GetX(), y = drifting->GetPosition3D().GetY();
    const float wx = wind->GetWindDirection().GetX(), wy = wind->GetWindDirection().GetY();
    ZVCCContinuousAreaOfEffect::DriftWithWind(*drifting, 1000.0f);
    EXPECT_FLOAT_EQ(drifting->GetPosition3D().GetX(), x + wx * 0.125f);
    EXPECT_FLOAT_EQ(drifting->GetPosition3D().GetY(), y + wy * 0.125f);
    inside->SetPosition(GE3DPoint(90.0f, 90.0f, inside->GetPosition3D().GetZ()), true);
    RunUntil([] { return false; }, 1);
    EXPECT_FALSE(IsMember(inside)) << "it left the cloud";
    RunToEnd(*this);
    const ZVComplexUnit* gone = UnitOf(carrierId);
    EXPECT_TRUE(gone == nullptr || gone->mHitPoints <= 0) << "the carrier ends with the cloud";
    ExpectNothingLeft(caster->GetID(), {inside->GetID(), own->GetID()}, "the cloud");
}

// The marked ground keeps every unit that came into it, even one that
// walks away, and takes in units that come later.
TEST_F(HeadlessAreaEffect, TheMarkedGroundOnlyGainsUnits)
{
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 60, 66);
    ZVComplexUnit* first = Place(mEnemy, kVillager, 70, 70);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Cast(kMarkedGround, *caster, 70, 70));
    RunUntil([] { return false; }, 2);
    ASSERT_TRUE(IsMember(first));
    first->SetPosition(GE3DPoint(90.0f, 90.0f, first->GetPosition3D().GetZ()), true);
    ZVComplexUnit* later = Place(mEnemy, kVillager, 71, 71);
    ASSERT_NE(later, nullptr);
    RunUntil([] { return false; }, 2);
    EXPECT_TRUE(IsMember(first)) << "it stays marked";
    EXPECT_TRUE(IsMember(later)) << "it came in";
    RunToEnd(*this);
    ExpectNothingLeft(caster->GetID(), {first->GetID(), later->GetID()}, "the marked ground");
}

// The healing aura's zone comes on the first update at or after 3 s,
// once, and goes with the calamity; a caster that dies ends it.
TEST_F(HeadlessAreaEffect, TheAurasZoneComesAfterItsDelayAndGoesWithIt)
{
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 70, 70);
    ASSERT_NE(caster, nullptr);
    ASSERT_TRUE(Cast(kHealingAura, *caster, 0, 0));
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    const float step = mPhysics->GetStepMilliseconds();
    RunUntil([&] { return running->mElapsedTime + step >= 3000.0f; }, 100);
    EXPECT_TRUE(caster->mZonesGeneratedBy.empty()) << "not before the delay";
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(caster->mZonesGeneratedBy.size(), 1u);
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(caster->mZonesGeneratedBy.size(), 1u) << "made once";
    RunToEnd(*this);
    ExpectNothingLeft(caster->GetID(), {}, "the aura");

    ASSERT_TRUE(Cast(kHealingAura, *caster, 0, 0));
    RunUntil([] { return false; }, 2);
    caster->SetHitPoints(0, false);
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u) << "its caster died";
}

// A strike that changes nothing ends the striking (an unkillable unit
// stays), and one of ten times the most hit points is the largest damage.
TEST_F(HeadlessAreaEffect, StrikingDownStopsOnAnUnchangedUnitAndNeverOverflows)
{
    BeginGame();
    ZVComplexUnit* u = Place(mEnemy, kVillager, 70, 70);
    ASSERT_NE(u, nullptr);
    const int32_t full = u->mHitPoints;
    EXPECT_EQ(ZVAEOneTimeFunctor::StrikeDown(*u, nullptr, 1, 0), 1u) << "a strike of nothing, once";
    EXPECT_EQ(u->mHitPoints, full);
    EXPECT_EQ(ZVAEOneTimeFunctor::StrikeDown(*u, nullptr, 1, int64_t(10) * INT32_MAX), 1u);
    EXPECT_LE(u->mHitPoints, 0);
}

// The war cry: the captain's blows take half as much again and he moves at
// his class's calamity speed (a quarter more) for the cry's time, then both
// are back exactly; the villager beside him is not touched. A villager's
// cry (a class of no calamity speed) strengthens its blows and keeps its
// pace.
TEST_F(HeadlessAreaEffect, TheWarCryPacesItsCasterByItsClasssCalamitySpeed)
{
    BeginGame();
    ZVComplexUnit* captain = Place(mPlayer, kCaptain, 70, 70);
    ZVComplexUnit* beside = Place(mPlayer, kVillager, 71, 70);
    ZVComplexUnit* villager = Place(mPlayer, kVillager, 60, 60);
    for (const ZVComplexUnit* u : {captain, beside, villager}) ASSERT_NE(u, nullptr);
    const float pace = captain->GetMaxVelocity(), villagerPace = villager->GetMaxVelocity();
    RunUntil([] { return false; }, 2);
    const size_t auraZones = captain->mZonesGeneratedBy.size();
    ASSERT_GT(pace, 0.0f);
    ASSERT_TRUE(Cast(kWarCry, *captain, 70, 70));
    ASSERT_TRUE(Cast(kWarCry, *villager, 60, 60));
    RunUntil([&] { return captain->mCalamityMarks.mSlowCount > 0 && villager->mCalamityMarks.mSlowCount > 0; }, 20);
    EXPECT_EQ(captain->mSpeedFactorD, 1.25f);
    EXPECT_FLOAT_EQ(captain->GetMaxVelocity(), pace * 1.25f);
    EXPECT_EQ(captain->mAttackFactor, 1.5f);
    EXPECT_EQ(villager->mSpeedFactorD, 1.0f) << "a class of no calamity speed";
    EXPECT_EQ(villager->GetMaxVelocity(), villagerPace);
    EXPECT_EQ(villager->mAttackFactor, 1.5f);
    EXPECT_EQ(beside->mSpeedFactorD, 1.0f);
    EXPECT_EQ(beside->mAttackFactor, 1.0f);
    RunToEnd(*this);
    for (const ZVComplexUnit* u : {captain, villager}) {
        EXPECT_EQ(u->mSpeedFactorD, 1.0f);
        EXPECT_EQ(u->mAttackFactor, 1.0f);
        EXPECT_EQ(u->mCalamityMarks.mSlowCount, 0);
    }
    EXPECT_EQ(captain->GetMaxVelocity(), pace);
    for (const ZVUSpellIcon& icon : captain->mSpellIcons)
        EXPECT_NE(icon.mCalamityId, int32_t(kWarCry)) << "only his aura's icon is left";
    ExpectNothingLeft(captain->GetID(), {villager->GetID()}, "the war cry", auraZones);
}

// The noble charge (cast where the captain stands) paces his and his
// allies' units within three tiles, him too, at his class's calamity speed
// for its ten seconds; the enemy beside him and his own villager farther
// off keep their pace. A war cry cast during it strengthens his blows all
// the same, and when both have ended every pace and blow is as it was.
TEST_F(HeadlessAreaEffect, TheNobleChargePacesTheCaptainsMenByHisCalamitySpeed)
{
    BeginGame();
    ZVComplexUnit* captain = Place(mPlayer, kCaptain, 70, 70);
    ZVComplexUnit* beside = Place(mPlayer, kVillager, 72, 70);
    ZVComplexUnit* enemy = Place(mEnemy, kVillager, 70, 72);
    ZVComplexUnit* far = Place(mPlayer, kVillager, 78, 70);
    for (const ZVComplexUnit* u : {captain, beside, enemy, far}) ASSERT_NE(u, nullptr);
    const float pace = beside->GetMaxVelocity();
    RunUntil([] { return false; }, 2);
    const size_t auraZones = captain->mZonesGeneratedBy.size();
    ASSERT_TRUE(Cast(kNobleCharge, *captain, 70, 70));
    RunUntil([&] { return beside->mCalamityMarks.mSlowCount > 0; }, 20);
    EXPECT_EQ(beside->mSpeedFactorD, 1.25f);
    EXPECT_FLOAT_EQ(beside->GetMaxVelocity(), pace * 1.25f);
    EXPECT_EQ(captain->mSpeedFactorD, 1.25f) << "he is among his men";
    for (const ZVComplexUnit* u : {enemy, far}) {
        EXPECT_EQ(u->mSpeedFactorD, 1.0f);
        EXPECT_EQ(u->mCalamityMarks.mSlowCount, 0);
    }
    EXPECT_EQ(beside->mAttackFactor, 1.0f) << "it paces, it does not strengthen";
    ASSERT_TRUE(Cast(kWarCry, *captain, 70, 70));
    RunUntil([&] { return captain->mCalamityMarks.mSlowCount > 1; }, 20);
    EXPECT_EQ(captain->mAttackFactor, 1.5f) << "the war cry strengthens him under the charge";
    EXPECT_EQ(captain->mSpeedFactorD, 1.25f);
    RunToEnd(*this);
    for (const ZVComplexUnit* u : {captain, beside, enemy, far}) {
        EXPECT_EQ(u->mSpeedFactorD, 1.0f);
        EXPECT_EQ(u->mAttackFactor, 1.0f);
        EXPECT_EQ(u->mCalamityMarks.mSlowCount, 0);
    }
    EXPECT_EQ(beside->GetMaxVelocity(), pace);
    // The captain's aura marks the villager beside him, not the charge.
    for (const ZVComplexUnit* u : {captain, beside})
        for (const ZVUSpellIcon& icon : u->mSpellIcons) {
            EXPECT_NE(icon.mCalamityId, int32_t(kNobleCharge));
            EXPECT_NE(icon.mCalamityId, int32_t(kWarCry));
        }
    ExpectNothingLeft(captain->GetID(), {enemy->GetID(), far->GetID()}, "the noble charge", auraZones);
}

// The rally strengthens the blows of the caster's and his allies' units
// within two tiles of the ground aimed at by the caster class's calamity
// speed (the captain's a quarter), a unit two rallies hold once, and gives
// them back exactly; the enemy there and a unit farther off are not
// touched. A class of no calamity speed rallies nobody.
TEST_F(HeadlessAreaEffect, TheRallyStrengthensTheBlowsAroundItsTargetByTheCastersValue)
{
    BeginGame();
    ZVComplexUnit* captain = Place(mPlayer, kCaptain, 60, 60);
    ZVComplexUnit* second = Place(mPlayer, kCaptain, 60, 62);
    ZVComplexUnit* villager = Place(mPlayer, kVillager, 62, 60);
    ZVComplexUnit* near = Place(mPlayer, kVillager, 70, 70);
    ZVComplexUnit* enemy = Place(mEnemy, kVillager, 71, 70);
    ZVComplexUnit* far = Place(mPlayer, kVillager, 74, 70);
    for (const ZVComplexUnit* u : {captain, second, villager, near, enemy, far}) ASSERT_NE(u, nullptr);
    RunUntil([] { return false; }, 2);
    const size_t auraZones = captain->mZonesGeneratedBy.size();
    ASSERT_TRUE(Cast(kRally, *captain, 70, 70));
    ASSERT_TRUE(Cast(kRally, *second, 70, 70));
    ASSERT_TRUE(Cast(kRally, *villager, 72, 70));
    RunUntil([] { return false; }, 3);
    EXPECT_EQ(near->mAttackFactor, 1.25f) << "two rallies strengthen it once";
    EXPECT_EQ(near->mSpeedFactorD, 1.0f) << "it strengthens, it does not pace";
    EXPECT_EQ(enemy->mAttackFactor, 1.0f);
    EXPECT_EQ(far->mAttackFactor, 1.0f) << "the villager's rally gives nothing";
    RunToEnd(*this);
    for (const ZVComplexUnit* u : {near, enemy, far}) {
        EXPECT_EQ(u->mAttackFactor, 1.0f);
        EXPECT_EQ(u->mCalamityMarks.mAttackRateFactor, 0.0f);
    }
    ExpectNothingLeft(captain->GetID(), {near->GetID(), enemy->GetID(), far->GetID()}, "the rally", auraZones);
}
