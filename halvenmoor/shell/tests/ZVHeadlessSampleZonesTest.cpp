// The sample classes that carry zones, each placed in a headless game on the
// built data as a scenario places it: the captain's aura acts on a friend
// beside him (its morale level takes a tenth a level off what the friend
// is asked for, the friend shows the aura's status and its icon) and on no
// one beyond it; the shadow is hidden from its enemy until a watch tower of
// the enemy comes near, and hides again once the tower is gone; the outpost
// falls, on a beat of its zone, to the capturers on it once at half its hit
// points, never while a defender stands near or it keeps more, and its new
// owner's outpost is capturable in turn from the next beat; a captain a
// priest converts takes his aura over to his new player.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

constexpr int32_t kSpearmanClass = 20, kWatchTowerClass = 4, kVillagerClass = 2, kPriestClass = 36;
constexpr int32_t kCaptainClass = 51, kShadowClass = 52, kOutpostClass = 53;
constexpr int32_t kHeroAura = 6;
constexpr uint32_t kCapturePower = 70;
// The statuses of a morale aura: on its carrier, and on a unit inside.
constexpr uint32_t kAuraCarrierStatus = 95, kAuraStatus = 96;
// The morale modifier the unit side asks the zones for.
constexpr int32_t kMoraleModifier = 1;

// Killed as a fight kills it.
void Kill(ZVComplexUnit& unit) { unit.TakeDamage(nullptr, unit.GetMaxHitPoints() * 4, 0, false, false); }

// What the zones make of a value of 100 the unit side asks for under
// morale.
int32_t UnderMorale(ZVComplexUnit& unit)
{
    int32_t result = 100;
    unit.ApplyAreaEffectHandlers(kzvZoneAllTypes, kMoraleModifier, 100, result, nullptr);
    return result;
}

class HeadlessSampleZones : public HeadlessSampleGameGivingUnitsBack {
protected:
    void SetUp() override
    {
        HeadlessSampleGameGivingUnitsBack::SetUp();
        ZVComplexUnit* centre = nullptr;
        BeginTwoTownsApart(&centre);
        ASSERT_NE(centre, nullptr);
        mX = centre->GetTileX() - 12;
        mY = centre->GetTileY() - 10;
    }
    static const ZVZoneBase* Carried(const ZVComplexUnit& unit, uint32_t type)
    {
        for (const ZVZoneBase* zone : unit.mZonesGeneratedBy)
            if (zone->GetZoneType() == type) return zone;
        return nullptr;
    }
    static bool ShowsIcon(const ZVComplexUnit& unit, int32_t templateId)
    {
        return std::any_of(unit.mSpellIcons.begin(), unit.mSpellIcons.end(), [&](const ZVUSpellIcon& icon) {
            return icon.mCalamityId == 0 && icon.mTemplateId == templateId && icon.mCount > 0;
        });
    }
    static uint32_t GameTime() { return ZVGetZoneManager() != nullptr ? ZVGetZoneManager()->GetGameTime() : 0u; }
    int32_t mX = 0, mY = 0;
};

} // namespace

TEST_F(HeadlessSampleZones, TheCaptainsAuraGivesAFriendBesideHimHisMoraleAndItsIcon)
{
    ZVComplexUnit* captain = Place(mPlayer, kCaptainClass, mX, mY);
    ZVComplexUnit* beside = Place(mPlayer, kSpearmanClass, mX + 2, mY);
    ZVComplexUnit* far = Place(mPlayer, kSpearmanClass, mX + 12, mY);
    ZVComplexUnit* enemy = Place(mEnemy, kSpearmanClass, mX, mY + 2);
    ASSERT_TRUE(captain != nullptr && beside != nullptr && far != nullptr && enemy != nullptr);
    const uint32_t captainId = captain->GetID(), besideId = beside->GetID();
    RunUntil([] { return false; }, 2);

    const ZVZoneBase* aura = Carried(*captain, kzvZoneMoraleFromHeroes);
    ASSERT_NE(aura, nullptr) << "the captain carries his class's aura";
    EXPECT_EQ(static_cast<const ZVZoneAreaEffect*>(aura)->GetStrength(), 3u) << "his hero morale, 3.0";
    EXPECT_TRUE(captain->HasEffect(kAuraCarrierStatus));

    const struct {
        const char* what;
        ZVComplexUnit* unit;
        bool inside;
    } cases[] = {
        {"a friend two tiles away", beside, true},
        {"a friend twelve tiles away", far, false},
        {"an enemy two tiles away", enemy, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(aura->HasUnit(c.unit), c.inside);
        EXPECT_EQ(UnderMorale(*c.unit), c.inside ? 70 : 100) << "a tenth less a level, three levels";
        EXPECT_EQ(c.unit->HasEffect(kAuraStatus), c.inside);
        EXPECT_EQ(ShowsIcon(*c.unit, kHeroAura), c.inside) << "the status box shows the aura's button";
    }

    // The captain falls: the aura goes with him, and the friend keeps
    // neither its morale nor the icon.
    Kill(*captain);
    const auto underAura = [&] {
        return std::any_of(beside->mZonesAffectedBy.begin(), beside->mZonesAffectedBy.end(),
                           [](const ZVZoneBase* z) { return z->GetZoneType() == kzvZoneMoraleFromHeroes; });
    };
    RunUntil([&] { return !Standing(captainId) && !underAura(); }, 300);
    ASSERT_TRUE(Standing(besideId));
    EXPECT_EQ(UnderMorale(*beside), 100);
    EXPECT_FALSE(ShowsIcon(*beside, kHeroAura));
    EXPECT_FALSE(beside->HasEffect(kAuraStatus));
}

TEST_F(HeadlessSampleZones, TheShadowIsHiddenFromAnEnemyWithoutAWatchTowerNearIt)
{
    ZVComplexUnit* shadow = Place(mEnemy, kShadowClass, mX, mY);
    ZVComplexUnit* watcher = Place(mPlayer, kSpearmanClass, mX + 2, mY);
    ASSERT_TRUE(shadow != nullptr && watcher != nullptr);
    const auto* stealth = dynamic_cast<const ZVZStealth*>(Carried(*shadow, kzvZoneStealth));
    ASSERT_NE(stealth, nullptr) << "the shadow carries its class's stealth";
    RunUntil([&] { return stealth->IsStealthed(); }, 100);
    EXPECT_TRUE(stealth->IsStealthed()) << "hidden at its zone's first update";
    EXPECT_TRUE(ZVUUIsUnitStealthedFrom(*shadow, mPlayer)) << "a spearman two tiles away finds nothing";
    EXPECT_FALSE(ZVUUIsUnitStealthedFrom(*shadow, mEnemy)) << "never from its own player";
    EXPECT_FALSE(stealth->HasUnit(watcher));

    // A watch tower of the player within its 4 tiles finds it at once.
    ZVComplexUnit* tower = Place(mPlayer, kWatchTowerClass, mX, mY + 3);
    ASSERT_NE(tower, nullptr);
    const uint32_t towerId = tower->GetID();
    RunUntil([&] { return !stealth->IsStealthed(); }, 3);
    EXPECT_TRUE(stealth->HasUnit(tower));
    EXPECT_FALSE(stealth->IsStealthed());
    EXPECT_FALSE(ZVUUIsUnitStealthedFrom(*shadow, mPlayer));

    // The tower gone, the shadow hides again once the stealth delay is over.
    Kill(*tower);
    const uint32_t gone = GameTime();
    RunUntil([&] { return stealth->IsStealthed(); }, 400);
    EXPECT_FALSE(Standing(towerId));
    EXPECT_TRUE(stealth->IsStealthed());
    EXPECT_GE(GameTime() - gone, ZVZStealth::GetStealthDelay());
    EXPECT_TRUE(ZVUUIsUnitStealthedFrom(*shadow, mPlayer));
}

TEST_F(HeadlessSampleZones, TheOutpostFallsOnABeatToTheCapturersOnItAtHalfItsHitPoints)
{
    ZVCivPowersManager::GrantCivPower(*mPlayer, kCapturePower);
    ASSERT_TRUE(mPlayer->mAbilityFlags.Test(kCapturePower - uint32_t(ZVCivPowersManager::kFirstPower)));
    ZVComplexUnit* outpost = Place(mEnemy, kOutpostClass, mX, mY);
    ASSERT_NE(outpost, nullptr);
    ASSERT_NE(Carried(*outpost, kzvZoneCapturableUnits), nullptr) << "the outpost's class gives it its zone";
    const int32_t most = outpost->GetMaxHitPoints();
    ASSERT_EQ(most % 2, 0);
    // Two capturers on its tile, the one of the lower id first.
    ZVComplexUnit* first = Place(mPlayer, kSpearmanClass, mX, mY);
    ZVComplexUnit* second = Place(mPlayer, kVillagerClass, mX, mY);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    const uint32_t firstId = first->GetID(), secondId = second->GetID();
    ASSERT_LT(firstId, secondId);
    for (ZVComplexUnit* u : {first, second}) u->mImmobilised = 1;

    // Above half, and at half with a defender of its owner beside it, it
    // holds; the defender gone, it falls at the next beat.
    outpost->SetHitPoints(most / 2 + 1, false);
    RunUntil([] { return false; }, 60);
    ASSERT_EQ(Units(mEnemy, kOutpostClass).size(), 1u) << "at half and one hit point it holds";
    ZVComplexUnit* defender = Place(mEnemy, kSpearmanClass, mX + 2, mY + 2);
    ASSERT_NE(defender, nullptr);
    defender->mImmobilised = 1;
    outpost->SetHitPoints(most / 2, false);
    RunUntil([] { return false; }, 60);
    ASSERT_EQ(Units(mEnemy, kOutpostClass).size(), 1u) << "a defender within 3 tiles keeps it";

    Kill(*defender);
    RunUntil([&] { return Units(mPlayer, kOutpostClass).size() == 1u; }, 60);
    ASSERT_EQ(Units(mPlayer, kOutpostClass).size(), 1u) << "taken by the player whose units stand on it";
    EXPECT_TRUE(Units(mEnemy, kOutpostClass).empty());
    EXPECT_EQ(GameTime() % 2000u, 0u) << "on a whole beat of its zone";
    EXPECT_TRUE(Standing(firstId) && Standing(secondId));
    // The new owner's outpost carries a zone of its own at once (a loaded
    // game makes one for it; before, the unbroken game had none), and it
    // looks at its building on the next beat: the enemy, holding the power
    // too, takes it back within one beat (before, the zone made during the
    // zones' walk waited for the manager's next look, 30 s on).
    ZVComplexUnit* taken = Units(mPlayer, kOutpostClass).front();
    ASSERT_NE(Carried(*taken, kzvZoneCapturableUnits), nullptr);
    Kill(*first);
    Kill(*second);
    RunUntil([&] { return gWorld.GetUnit(firstId) == nullptr && gWorld.GetUnit(secondId) == nullptr; }, 600);
    ZVCivPowersManager::GrantCivPower(*mEnemy, kCapturePower);
    ZVComplexUnit* back = Place(mEnemy, kSpearmanClass, mX, mY);
    ASSERT_NE(back, nullptr);
    back->mImmobilised = 1;
    taken->SetHitPoints(most / 2, false);
    const uint32_t from = GameTime();
    RunUntil([&] { return Units(mEnemy, kOutpostClass).size() == 1u; }, 100);
    ASSERT_EQ(Units(mEnemy, kOutpostClass).size(), 1u) << "the enemy takes it back";
    EXPECT_LE(GameTime() - from, 2000u + 200u) << "within a beat of its zone";
}

// A captain a priest converts goes over with his aura: the captain made for
// the priest's player carries it at once, a friend of that player beside
// him takes its morale and icon, and his old player's spearman beside him
// keeps neither.
TEST_F(HeadlessSampleZones, TheCaptainAPriestConvertsTakesHisAuraToHisNewPlayer)
{
    // The priest's work timing comes from the unit descriptors.
    const HeadlessDescriptors descriptors(mPath);
    ZVComplexUnit* captain = Place(mEnemy, kCaptainClass, mX, mY);
    ZVComplexUnit* oldFriend = Place(mEnemy, kSpearmanClass, mX + 2, mY);
    ZVComplexUnit* newFriend = Place(mPlayer, kSpearmanClass, mX, mY + 2);
    ZVComplexUnit* priest = Place(mPlayer, kPriestClass, mX + 4, mY + 4);
    ASSERT_TRUE(captain != nullptr && oldFriend != nullptr && newFriend != nullptr && priest != nullptr);
    for (ZVComplexUnit* u : {captain, oldFriend, newFriend}) u->mImmobilised = 1;
    const uint32_t captainId = captain->GetID(), oldFriendId = oldFriend->GetID();
    RunUntil([] { return false; }, 2);
    const ZVZoneBase* before = Carried(*captain, kzvZoneMoraleFromHeroes);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(before->HasUnit(oldFriend));
    ASSERT_FALSE(before->HasUnit(newFriend));

    OrderAttack(*priest, *captain);
    RunUntil([&] { return !Units(mPlayer, kCaptainClass).empty(); }, 3000);
    ASSERT_EQ(Units(mPlayer, kCaptainClass).size(), 1u) << "the priest converts the captain";
    ZVComplexUnit* converted = Units(mPlayer, kCaptainClass).front();
    const ZVZoneBase* aura = Carried(*converted, kzvZoneMoraleFromHeroes);
    ASSERT_NE(aura, nullptr) << "the new captain carries his class's aura at once";
    EXPECT_EQ(static_cast<const ZVZoneAreaEffect*>(aura)->GetStrength(), 3u);

    RunUntil([&] { return !Standing(captainId) && aura->HasUnit(newFriend); }, 300);
    EXPECT_FALSE(Standing(captainId)) << "the old captain leaves the game";
    ASSERT_TRUE(Standing(oldFriendId));
    const struct {
        const char* what;
        ZVComplexUnit* unit;
        bool inside;
    } cases[] = {
        {"the new player's spearman", newFriend, true},
        {"the old player's spearman", oldFriend, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(aura->HasUnit(c.unit), c.inside);
        EXPECT_EQ(UnderMorale(*c.unit), c.inside ? 70 : 100);
        EXPECT_EQ(c.unit->HasEffect(kAuraStatus), c.inside);
        EXPECT_EQ(ShowsIcon(*c.unit, kHeroAura), c.inside);
    }
}

namespace {
class HeadlessConvertedZonesSaved : public HeadlessSavableSampleGame {
protected:
    // A captain beside the first town's centre, placed for the player or
    // converted for him by the player's priest, his game saved and played
    // on: the loaded game goes on as the unbroken one.
    void ExpectACaptainsGameSavedToGoOnAlike(bool converted)
    {
        StartSaving();
        ASSERT_FALSE(HasFatalFailure());
        ZVComplexUnit* captain = Place(converted ? mEnemy : mPlayer, kCaptainClass, 48, 40);
        ZVComplexUnit* friendOfHis = Place(mPlayer, kSpearmanClass, 48, 42);
        ZVComplexUnit* priest = Place(mPlayer, kPriestClass, 45, 40);
        ASSERT_TRUE(captain != nullptr && friendOfHis != nullptr && priest != nullptr);
        for (ZVComplexUnit* u : {captain, friendOfHis}) u->mImmobilised = 1;
        const uint32_t friendId = friendOfHis->GetID();
        RunUntil([] { return false; }, 1);
        if (converted) OrderAttack(*priest, *captain);
        RunUntil([&] { return !Units(mPlayer, kCaptainClass).empty(); }, 3000);
        ASSERT_EQ(Units(mPlayer, kCaptainClass).size(), 1u);
        RunUntil([] { return false; }, 5);
        ExpectSaveGoesOnAlike("captain.zvs", 40, [&](uint32_t) {
            std::string line = "auras";
            if (RTSPlayer* human = gWorld.GetPlayer(1))
                for (RTSUnit* u = human->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
                    if (auto* c = dynamic_cast<ZVComplexUnit*>(u); c != nullptr && c->GetClass() != nullptr &&
                                                                    c->GetClass()->mId == kCaptainClass)
                        line += " " + std::to_string(c->mZonesGeneratedBy.size());
            auto* spearman = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(friendId));
            return line + (spearman != nullptr ? " friend " + std::to_string(UnderMorale(*spearman)) : " gone");
        });
    }
};
} // namespace

// A loaded game makes a class's zones for its units and asks every unit for
// its zones again. Before, the unit side took a building's tile from its
// middle where the zones take its anchor tile, so the loaded captain's aura
// listed the town centre as near and the unbroken one did not; and the
// unbroken game's converted captain had no aura at all.
TEST_F(HeadlessConvertedZonesSaved, AGameSavedWithACaptainBesideTheTownGoesOnAlike)
{
    ExpectACaptainsGameSavedToGoOnAlike(false);
}

TEST_F(HeadlessConvertedZonesSaved, AGameSavedAfterAPriestConvertedACaptainGoesOnAlike)
{
    ExpectACaptainsGameSavedToGoOnAlike(true);
}

