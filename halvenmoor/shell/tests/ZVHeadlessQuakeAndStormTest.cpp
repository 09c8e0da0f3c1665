// The earthquake, the hurricane, the meteorology calamity and boiling oil
// in a headless game on the sample data: when the quake's damage passes
// come and whom they hit, when the storm strikes, the weather its carrier
// takes along, where the oil is poured and on whom, and that each goes on
// after a save as the unbroken game does and leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "halvenmoor/calamities/ZVCCBoilingOil.h"
#include "halvenmoor/calamities/ZVCCEcology.h"
#include "halvenmoor/calamities/ZVCCEarthquake.h"
#include "halvenmoor/calamities/ZVCCHurricane.h"
#include "halvenmoor/calamities/ZVCCRaiseDead.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kEarthquake = 3, kHurricane = 4, kMeteorology = 42, kBoilingOil = 36, kScald = 37, kRaiseDead = 5, kEcology = 31;
constexpr int32_t kVillager = 2, kSpearman = 20, kHouse = 26;
// Two terrains of the sample table.
constexpr uint32_t kMeadow = 1, kSand = 2;

class HeadlessQuakeAndStorm : public HeadlessCalamityGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    template <class Kind> static Kind& ClassOf(uint32_t id)
    {
        auto* c = dynamic_cast<Kind*>(Manager().GetCalamityClassAt(id));
        EXPECT_NE(c, nullptr) << "the sample row " << id << " builds its kind";
        return *c;
    }
    // The running calamities of the table id, and their targets.
    static std::vector<uint32_t> TargetsOf(uint32_t id)
    {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < Manager().GetActiveCalamityCount(); ++i)
            if (const ZVCalamity* c = Manager().GetActiveCalamityAt(i);
                c != nullptr && c->GetCalamityClass() != nullptr && c->GetCalamityClass()->mType == id)
                out.push_back(c->mTargetUnitID);
        std::sort(out.begin(), out.end());
        return out;
    }
    static void RunToEnd(HeadlessQuakeAndStorm& game, uint32_t most)
    {
        game.RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, most);
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    }
};

} // namespace

// Ticks of 250 ms after the wave has come: the damage accumulator must
// pass the 1000 ms interval, not reach it, so the first pass is on the
// fifth tick (1250, one pass, 250 left) and then every fourth. A chain of
// three linked buildings takes one hit a pass; a house takes its own.
TEST_F(HeadlessQuakeAndStorm, TheQuakesPassesComeOnTheFifthTickAndHitAWallChainOnce)
{
    BeginGame();
    ZVCCEarthquake& quake = ClassOf<ZVCCEarthquake>(kEarthquake);
    // The circle at its full size from the first tick.
    quake.mGrowthRate = 1000.0f;
    ZVComplexUnit* house = Place(mEnemy, kHouse, 70, 70);
    // The chain: three houses linked as wall segments are.
    std::vector<ZVComplexUnit*> walls;
    for (int32_t i = 0; i < 3; ++i) walls.push_back(Place(mEnemy, kHouse, 68 + 3 * i, 74));
    for (const ZVComplexUnit* u : walls) ASSERT_NE(u, nullptr);
    ASSERT_NE(house, nullptr);
    walls[1]->SetLinkedParent(walls[0]);
    walls[2]->SetLinkedParent(walls[1]);
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kEarthquake, kNone, 71, 71, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->mFloatPlaceHolder2, 0.0f) << "no caster, no wave";
    auto wallPoints = [&] {
        int32_t sum = 0;
        for (const ZVComplexUnit* w : walls) sum += w->mHitPoints;
        return sum;
    };
    const int32_t houseFull = house->mHitPoints, wallsFull = wallPoints(), wallFull = walls[0]->mHitPoints;
    int32_t lastHouse = houseFull, lastWalls = wallsFull;
    std::vector<int> passes;
    for (int tick = 1; tick <= 13; ++tick) {
        ASSERT_EQ(quake.Update(*running, 250.0f), 0) << tick;
        if (house->mHitPoints != lastHouse) {
            passes.push_back(tick);
            EXPECT_EQ(running->mIntegerPlaceHolder1, 250) << tick;
            const int32_t lost = lastWalls - wallPoints();
            EXPECT_EQ(lost, lastHouse - house->mHitPoints) << "the chain takes one hit, as the house does";
            int hit = 0;
            for (const ZVComplexUnit* w : walls) hit += w->mHitPoints < wallFull ? 1 : 0;
            EXPECT_EQ(hit, 1) << "one segment of the chain takes the hits";
        }
        lastHouse = house->mHitPoints;
        lastWalls = wallPoints();
    }
    EXPECT_EQ(passes, (std::vector<int>{5, 9, 13}));
    EXPECT_LT(house->mHitPoints, houseFull);
}

// A caster 60 tiles off: the wave takes 2 s, the shaking ends 72 s after
// the start; the circle grows from nothing.
TEST_F(HeadlessQuakeAndStorm, TheWaveTravelsFromItsCasterAndTheQuakeEndsSeventySecondsAfter)
{
    BeginGame();
    ZVCCEarthquake& quake = ClassOf<ZVCCEarthquake>(kEarthquake);
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 40, 70);
    ASSERT_NE(caster, nullptr);
    // The target at the caster's own height, 60 tiles east.
    const GE3DPoint& from = caster->GetPosition3D();
    const GE3DPoint target(from.GetX() + 60.0f, from.GetY(), from.GetZ());
    ASSERT_TRUE(Manager().CastLocationCalamity(kEarthquake, caster->GetID(), target, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_FLOAT_EQ(running->mFloatPlaceHolder2, 2.0f);
    int32_t result = 0, ticks = 0;
    while (result == 0 && ticks < 1000) {
        result = quake.Update(*running, 250.0f);
        ++ticks;
        if (ticks == 8) {
            EXPECT_EQ(running->mBoolPlaceHolder1, 1) << "arrived on the tick that reaches 2 s";
        }
        if (ticks == 7) {
            EXPECT_EQ(running->mBoolPlaceHolder1, 0) << "not before";
        }
    }
    EXPECT_EQ(result, kzvCalamityFinished);
    // 72 s is reached on tick 288; the quake ends on the first tick past it.
    EXPECT_EQ(ticks, 289);
}

// Ticks of 600 ms and a strike interval of 1000 ms: strikes on the 2nd,
// 4th and 5th update (gathered 1200, 1400 and 1000 ms); 1600 ms gathered
// strike twice over and leave -400. The storm's carrier is made on the
// first update; a storm of an id the kind does not name strikes nothing.
TEST_F(HeadlessQuakeAndStorm, TheStormStrikesOnTheSecondFourthAndFifthUpdate)
{
    BeginGame();
    ZVCCHurricane& storm = ClassOf<ZVCCHurricane>(kHurricane);
    ZVComplexUnit* victim = Place(mEnemy, kHouse, 70, 71);
    ZVComplexUnit* own = Place(mPlayer, kVillager, 71, 70);
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kHurricane, kNone, 70, 70, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetTargetUnit(), nullptr) << "no carrier before the first update";
    const int32_t victimFull = victim->mHitPoints, ownFull = own->mHitPoints;
    std::vector<int> strikes;
    std::vector<int32_t> rests;
    int32_t last = victimFull;
    for (int update = 1; update <= 5; ++update) {
        storm.Update(*running, 600.0f);
        ASSERT_NE(running->GetTargetUnit(), nullptr) << "the carrier";
        rests.push_back(running->mIntegerPlaceHolder1);
        if (victim->mHitPoints != last) strikes.push_back(update);
        last = victim->mHitPoints;
    }
    EXPECT_EQ(strikes, (std::vector<int>{2, 4, 5}));
    EXPECT_EQ(rests, (std::vector<int32_t>{600, 200, 800, 400, 0}));
    EXPECT_EQ(victim->mHitPoints, victimFull - 3 * storm.mDamagePerInterval);
    EXPECT_EQ(own->mHitPoints, ownFull) << "the caster's own units are spared";

    running->mIntegerPlaceHolder1 = 1000;
    last = victim->mHitPoints;
    storm.Update(*running, 600.0f);
    EXPECT_EQ(running->mIntegerPlaceHolder1, -400);
    EXPECT_EQ(victim->mHitPoints, last - 2 * storm.mDamagePerInterval) << "two intervals' damage";

    ZVCCHurricane other(storm);
    other.mType = 77;
    last = victim->mHitPoints;
    for (int update = 0; update < 4; ++update) other.Update(*running, 600.0f);
    EXPECT_EQ(victim->mHitPoints, last) << "an id the storm kind does not name";

    const uint32_t carrierId = running->GetTargetUnit()->GetID();
    RunToEnd(*this, 400);
    const ZVComplexUnit* carrier = UnitOf(carrierId);
    EXPECT_TRUE(carrier == nullptr || carrier->mHitPoints <= 0) << "the carrier goes with the storm";
}

// The meteorology calamity's carrier carries its weather: an enemy unit by
// it takes the weather's factor, and has its own again when the calamity
// has ended; the carrier and its zone are gone.
TEST_F(HeadlessQuakeAndStorm, TheMeteorologysCarrierTakesItsWeatherAlongAndLeavesNone)
{
    BeginGame();
    ZVComplexUnit* enemy = Place(mEnemy, kVillager, 70, 71);
    ASSERT_NE(enemy, nullptr);
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kMeteorology, kNone, 70, 70, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([] { return false; }, 3);
    ZVComplexUnit* carrier = running->GetTargetUnit();
    ASSERT_NE(carrier, nullptr);
    const uint32_t carrierId = carrier->GetID();
    EXPECT_EQ(carrier->mZonesGeneratedBy.size(), 1u) << "the carrier carries the weather";
    EXPECT_EQ(enemy->mMeteorologyCount, 1);
    EXPECT_FLOAT_EQ(enemy->mWeatherFactor, 0.5f);
    RunToEnd(*this, 400);
    EXPECT_EQ(enemy->mMeteorologyCount, 0);
    EXPECT_FLOAT_EQ(enemy->mWeatherFactor, 1.0f);
    const ZVComplexUnit* gone = UnitOf(carrierId);
    EXPECT_TRUE(gone == nullptr || gone->mHitPoints <= 0);
    if (gone != nullptr) {
        EXPECT_TRUE(gone->mZonesGeneratedBy.empty());
    }
}

// The oil unit walks from its caster to the target and, once there, pours:
// the enemy's units around it (found from where it stands) are scalded,
// the caster's own are not, and the oil unit dies. One 0.15 tiles from the
// target has arrived. Without a caster no oil is let out and the calamity
// runs out its time.
TEST_F(HeadlessQuakeAndStorm, TheOilWalksToItsTargetAndScaldsTheEnemyAroundIt)
{
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 64, 70);
    ASSERT_NE(caster, nullptr);
    std::vector<uint32_t> enemies;
    for (const auto& [x, y] : {std::pair{71, 70}, std::pair{69, 70}, std::pair{70, 71}})
        if (ZVComplexUnit* u = Place(mEnemy, kVillager, x, y)) enemies.push_back(u->GetID());
    ZVComplexUnit* own = Place(mPlayer, kVillager, 70, 69);
    ZVComplexUnit* far = Place(mEnemy, kVillager, 75, 70);
    ASSERT_EQ(enemies.size(), 3u);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(far, nullptr);
    std::sort(enemies.begin(), enemies.end());
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kBoilingOil, caster->GetID(), 70, 70, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    RunUntil([] { return false; }, 1);
    ASSERT_NE(running->GetTargetUnit(), nullptr) << "the oil unit is let out";
    const uint32_t oilId = running->mTargetUnitID;
    std::vector<uint32_t> scalded;
    RunUntil(
        [&] {
            scalded = TargetsOf(kScald);
            return !scalded.empty();
        },
        400);
    EXPECT_TRUE(TargetsOf(kBoilingOil).empty()) << "the pour ends it";
    EXPECT_EQ(scalded, enemies) << "the enemy within reach of the oil, each once";
    const ZVComplexUnit* oil = UnitOf(oilId);
    EXPECT_TRUE(oil == nullptr || oil->mHitPoints <= 0) << "the oil unit dies as it pours";
    RunToEnd(*this, 400);
    for (uint32_t id : enemies)
        if (const ZVComplexUnit* u = UnitOf(id)) {
            EXPECT_LT(u->mHitPoints, u->GetMaxHitPoints()) << id;
        }
    EXPECT_EQ(own->mHitPoints, own->GetMaxHitPoints());
    EXPECT_EQ(far->mHitPoints, far->GetMaxHitPoints());

    // 0.15 tiles off the target: arrived.
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kBoilingOil, caster->GetID(), 70, 70, 1));
    running = Manager().GetActiveCalamityAt(0);
    RunUntil([] { return false; }, 1);
    ZVComplexUnit* near = running->GetTargetUnit();
    ASSERT_NE(near, nullptr);
    const GE3DPoint& at = running->mTargetLocation;
    near->SetPosition(GE3DPoint(at.GetX() + 0.15f, at.GetY(), near->GetPosition3D().GetZ()), true);
    EXPECT_EQ(ClassOf<ZVCCBoilingOil>(kBoilingOil).Update(*running, 10.0f), kzvCalamityFinished);
    RunToEnd(*this, 400);

    // Without a caster.
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kBoilingOil, kNone, 70, 70, 1));
    running = Manager().GetActiveCalamityAt(0);
    RunUntil([] { return false; }, 3);
    EXPECT_EQ(running->GetTargetUnit(), nullptr);
    RunToEnd(*this, 400);
    EXPECT_TRUE(TargetsOf(kScald).empty());
}

// Raise dead with a time of 1000 ms and updates of 100 ms: the corpse
// stands up in the update that brings the time to 900 ms, and the calamity
// ends in the next. The caster's own corpse comes back as its class's
// raised form (a villager as a spearman, in the sample data), or as its
// class when the class keeps itself; an enemy's is converted as it is;
// nature's corpses, living units and a corpse another raise dead holds are
// refused, so two casts raise it once.
TEST_F(HeadlessQuakeAndStorm, ACorpseStandsUpForTheCasterInTheLastUpdateBeforeTheTime)
{
    BeginGame();
    ZVCCRaiseDead& raise = ClassOf<ZVCCRaiseDead>(kRaiseDead);
    ASSERT_FLOAT_EQ(raise.mDurationMs, 1000.0f);
    auto corpseOf = [&](ZVPlayer* owner, int32_t x) {
        ZVComplexUnit* u = Place(owner, kVillager, x, 70);
        EXPECT_NE(u, nullptr);
        if (u != nullptr) u->TakeDamage(nullptr, 10 * u->GetMaxHitPoints(), 0, false, false);
        return u;
    };
    struct Case {
        const char* what;
        bool own, keeps;
        int32_t comesBackAs;
    };
    ZVUnitClass* villagers = ZVGetUnitClass(kVillager);
    ASSERT_NE(villagers, nullptr);
    ASSERT_NE(villagers->mRaisedClass, nullptr) << "the sample villager has a raised form";
    for (const Case c : {Case{"own", true, false, kSpearman}, Case{"own of a class that keeps itself", true, true, kVillager},
                         Case{"enemy", false, false, kVillager}}) {
        villagers->mKeepsClassWhenRaised = c.keeps ? 1 : 0;
        ZVComplexUnit* corpse = corpseOf(c.own ? mPlayer : mEnemy, c.own ? (c.keeps ? 64 : 66) : 68);
        ASSERT_NE(corpse, nullptr);
        ASSERT_LT(corpse->mHitPoints, 1) << c.what;
        EXPECT_TRUE(raise.IsValidTarget(nullptr, corpse)) << c.what;
        ASSERT_TRUE(Manager().CastUnitCalamity(kRaiseDead, kNone, corpse->GetID(), 1)) << c.what;
        ZVCalamity* running = Manager().GetActiveCalamityAt(0);
        ASSERT_NE(running, nullptr);
        EXPECT_FALSE(raise.IsValidTarget(nullptr, corpse)) << "held by the first";
        EXPECT_FALSE(Manager().CastUnitCalamity(kRaiseDead, kNone, corpse->GetID(), 1)) << "a second cast";
        ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
        int raisedAt = 0, endedAt = 0;
        for (int update = 1; update <= 12 && endedAt == 0; ++update) {
            const int32_t result = raise.Update(*running, 100.0f);
            const ZVComplexUnit* now = running->GetTargetUnit();
            if (raisedAt == 0 && now != nullptr && now->mHitPoints > 0) raisedAt = update;
            if (result == kzvCalamityFinished) endedAt = update;
        }
        EXPECT_EQ(raisedAt, 9) << c.what << ": at 900 ms";
        EXPECT_EQ(endedAt, 10) << c.what;
        const ZVComplexUnit* raised = running->GetTargetUnit();
        ASSERT_NE(raised, nullptr) << c.what;
        EXPECT_EQ(raised->GetOwner(), mPlayer) << c.what;
        EXPECT_EQ(raised->GetClass()->mId, c.comesBackAs) << c.what;
        EXPECT_EQ(raised->mHitPoints, raised->GetMaxHitPoints()) << c.what;
        EXPECT_FALSE(raised->mFlags.Test(ZVCCRaiseDead::kBeingRaisedFlag)) << c.what;
        EXPECT_EQ(raised->mIsActive, 1) << c.what << ": the raised unit is active";
        RunToEnd(*this, 100);
    }
    villagers->mKeepsClassWhenRaised = 0;
    ZVComplexUnit* living = Place(mEnemy, kVillager, 72, 70);
    ASSERT_NE(living, nullptr);
    EXPECT_FALSE(raise.IsValidTarget(nullptr, living)) << "a living unit";
    ZVComplexUnit* wild = corpseOf(dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0)), 74);
    if (wild != nullptr) {
        EXPECT_FALSE(raise.IsValidTarget(nullptr, wild)) << "nature's corpse";
    }
}

// Ecology: the forest is laid out on the first update, as many trees of
// nature as the row asks on the tiles of its rectangle, each in the group;
// they grow back ring by ring and are grown, and the group gone, at the
// end. A target beside the map's edge is refused.
TEST_F(HeadlessQuakeAndStorm, TheForestIsPlantedInItsRectangleAndGrowsBack)
{
    BeginGame();
    ZVCCEcology& ecology = ClassOf<ZVCCEcology>(kEcology);
    EXPECT_FALSE(ecology.IsValidTarget(nullptr, nullptr, 0, 20)) << "beside the edge";
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kEcology, kNone, 70, 70, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([] { return false; }, 1);
    const ZVContagionHelper* helper = Groups().GetContagionHelper(uint32_t(running->mIntegerPlaceHolder1));
    ASSERT_NE(helper, nullptr);
    std::vector<uint32_t> trees;
    for (const ZVComplexUnit* u : helper->GetUnits()) {
        trees.push_back(u->GetID());
        EXPECT_EQ(u->GetOwner(), gWorld.GetPlayer(0)) << "nature's";
        EXPECT_GE(u->GetTileX(), running->mTileX);
        EXPECT_LT(u->GetTileX(), running->mTileX + 8);
        EXPECT_GE(u->GetTileY(), running->mTileY);
        EXPECT_LT(u->GetTileY(), running->mTileY + 8);
    }
    EXPECT_EQ(trees.size(), 12u);
    RunToEnd(*this, 400);
    EXPECT_EQ(Groups().GetHelperCount(), 0u);
    int grown = 0;
    for (uint32_t id : trees)
        if (const ZVComplexUnit* u = UnitOf(id)) {
            grown += u->mResourceAmount > 0 && u->mDecayState == ZVEcologyFunctor::kGrown ? 1 : 0;
        }
    EXPECT_EQ(grown, 12) << "every tree grown back";
}

// The forest paints its trees' ground under each tree (the ground the
// map's trees of that kind stand on) and lets the walkers standing where a
// tree grows through the trees: their forest-walking byte and among-trees
// bit are set; a walker beside the trees is left as it was.
TEST_F(HeadlessQuakeAndStorm, TheForestPaintsItsGroundAndLetsTheWalkersOnItThrough)
{
    BeginGame();
    std::vector<int32_t> kinds;
    std::vector<uint32_t> terrains;
    ZVCCEcology::CollectTreeKinds(kinds, terrains);
    ASSERT_FALSE(kinds.empty());
    ZVMap* map = gWorld.GetGameMap();
    ASSERT_NE(map, nullptr);
    // The ground of the rectangle first made another than the trees'.
    const uint32_t other = std::find(terrains.begin(), terrains.end(), kSand) == terrains.end() ? kSand : kMeadow;
    ASSERT_EQ(std::find(terrains.begin(), terrains.end(), other), terrains.end());
    for (int32_t y = 66; y < 74; ++y)
        for (int32_t x = 66; x < 74; ++x) map->PaintTerrainAt((unsigned long)x, (unsigned long)y, other, true, 0);
    // A villager on every other tile of the rectangle.
    std::vector<ZVComplexUnit*> walkers;
    for (int32_t y = 66; y < 74; ++y)
        for (int32_t x = 66 + (y % 2); x < 74; x += 2)
            if (ZVComplexUnit* u = Place(mPlayer, kVillager, x, y)) walkers.push_back(u);
    ASSERT_GT(walkers.size(), 20u);
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kEcology, kNone, 70, 70, 1));
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([] { return false; }, 1);
    const ZVContagionHelper* helper = Groups().GetContagionHelper(uint32_t(running->mIntegerPlaceHolder1));
    ASSERT_NE(helper, nullptr);
    ASSERT_FALSE(helper->GetUnits().empty());
    std::vector<std::pair<int32_t, int32_t>> treeTiles;
    for (const ZVComplexUnit* tree : helper->GetUnits()) {
        const auto k = size_t(std::find(kinds.begin(), kinds.end(), tree->GetClass()->mId) - kinds.begin());
        ASSERT_LT(k, kinds.size()) << "a kind of the map's trees";
        EXPECT_EQ(map->GetRealTerrain((unsigned long)tree->GetTileX(), (unsigned long)tree->GetTileY()), terrains[k])
            << "painted under the tree at " << tree->GetTileX() << ", " << tree->GetTileY();
        treeTiles.emplace_back(tree->GetTileX(), tree->GetTileY());
    }
    int marked = 0;
    for (const ZVComplexUnit* u : walkers) {
        const bool underTree = std::find(treeTiles.begin(), treeTiles.end(),
                                         std::make_pair(u->GetTileX(), u->GetTileY())) != treeTiles.end();
        EXPECT_EQ(u->mTraverseFlagA != 0, underTree) << u->GetTileX() << ", " << u->GetTileY();
        if (underTree) {
            EXPECT_TRUE(u->mFlags.Test(ZVCCEcology::kAmongTreesFlag));
        }
        marked += underTree ? 1 : 0;
    }
    EXPECT_GT(marked, 0) << "a tree grew where a villager stood";
    RunToEnd(*this, 400);
}

// The rings of the growth: the inner ones first, the last ring takes the
// rest.
TEST(EcologyRows, TheRingsCountOutwardsAndStopAtTheLast)
{
    const ZVEcologyFunctor growth(1000, 3);
    EXPECT_EQ(growth.RingOf(0, 0), 0u);
    EXPECT_EQ(growth.RingOf(1, 0), 1u);
    EXPECT_EQ(growth.RingOf(1, 1), 1u);
    EXPECT_EQ(growth.RingOf(2, 0), 2u);
    EXPECT_EQ(growth.RingOf(5, 5), 2u);
    ZVCalamityTableRecord record;
    record.mKindWords = {0, 0, 12, 12, 8, 8, 0};
    EXPECT_NE(ZVCCEcology().RefuseRecord(record), nullptr) << "no clumps";
    record.mKindWords[6] = 3;
    EXPECT_EQ(ZVCCEcology().RefuseRecord(record), nullptr);
}

// A target off the map, or nearer its edge than the kind's margin, is
// refused; open ground well inside it is not. (The sample map has no tile
// at (74, 74): a storm of margin 4 at (70, 70) is refused where the oil is
// not.)
TEST_F(HeadlessQuakeAndStorm, TargetsOffTheMapOrBesideItsEdgeAreRefused)
{
    BeginGame();
    struct Case {
        const char* what;
        uint32_t id;
        int32_t x, y;
        bool valid;
    };
    for (const Case c : {Case{"quake off the map", kEarthquake, -1, 5, false}, Case{"quake", kEarthquake, 70, 70, true},
                         Case{"storm within its margin", kHurricane, 70, 70, false},
                         Case{"storm", kHurricane, 62, 62, true}, Case{"oil off the map", kBoilingOil, -1, 0, false},
                         Case{"oil", kBoilingOil, 70, 70, true}, Case{"forest at the edge", kEcology, 0, 20, false},
                         Case{"forest", kEcology, 70, 70, true}}) {
        const ZVLocationCalamityClass& kind = ClassOf<ZVLocationCalamityClass>(c.id);
        EXPECT_EQ(kind.IsValidTarget(nullptr, nullptr, c.x, c.y), c.valid) << c.what;
    }
}

// Rows whose divisors are 0 build no class (the load names the row).
TEST(QuakeAndStormRows, RowsWithAZeroDivisorBuildNoClass)
{
    struct Case {
        const char* what;
        int32_t kind;
        size_t word;
    };
    for (const Case c : {Case{"quake falloff", 3, 2}, Case{"quake jolt period", 3, 5},
                         Case{"quake damage interval", 3, 6}, Case{"storm interval", 4, 3}}) {
        ZVCalamityTableRecord record;
        record.mKindCode = c.kind;
        record.mKindWords = {0, 0, 20, 1000, 4, 5, 1000};
        ZVCCEarthquake quake;
        ZVCCHurricane storm;
        ZVCalamityClass& kind = c.kind == 3 ? static_cast<ZVCalamityClass&>(quake) : storm;
        EXPECT_EQ(kind.RefuseRecord(record), nullptr) << c.what;
        record.mKindWords[c.word] = 0;
        EXPECT_NE(kind.RefuseRecord(record), nullptr) << c.what;
    }
}

namespace {

struct SavedCase {
    const char* what;
    uint32_t id;
    float saveAtMs;
    uint32_t ticks = 40; // compared after the save
    bool atCorpse = false; // aimed at the first enemy, killed first
};

class HeadlessQuakeAndStormSaved : public HeadlessQuakeAndStorm, public ::testing::WithParamInterface<SavedCase> {};

} // namespace

// Saved mid-way (the quake once its damage passes have begun, the storm
// between strikes): the loaded game goes on checksum by checksum as the
// unbroken one, and the calamity leaves nothing at its end.
TEST_P(HeadlessQuakeAndStormSaved, ASaveMidwayGoesOnAsTheUnbrokenGame)
{
    const SavedCase& c = GetParam();
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 64, 70);
    ASSERT_NE(caster, nullptr);
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 3; ++i)
        if (ZVComplexUnit* u = Place(mEnemy, kVillager, 69 + i, 71)) ids.push_back(u->GetID());
    for (int32_t i = 0; i < 2; ++i)
        if (ZVComplexUnit* u = Place(mEnemy, kHouse, 70 + 3 * i, 70)) ids.push_back(u->GetID());
    ASSERT_EQ(ids.size(), 5u);
    if (c.atCorpse) {
        ZVComplexUnit* corpse = UnitOf(ids[0]);
        corpse->TakeDamage(nullptr, 10 * corpse->GetMaxHitPoints(), 0, false, false);
        ASSERT_TRUE(Manager().CastUnitCalamity(c.id, caster->GetID(), ids[0], 1)) << c.what;
    } else {
        ASSERT_TRUE(Manager().CastLocationCalamityAtTile(c.id, caster->GetID(), 70, 70, 1)) << c.what;
    }
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([&] { return running->mElapsedTime >= c.saveAtMs; }, 400);
    ASSERT_EQ(ZVSaveGame(UWideString("quake.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto points = [&] {
        std::vector<int32_t> out;
        for (uint32_t id : ids) out.push_back(UnitOf(id) != nullptr ? UnitOf(id)->mHitPoints : -1);
        return out;
    };
    const std::vector<int32_t> atSave = points();
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, c.ticks);
    const std::vector<int32_t> unbrokenPoints = points();
    auto weather = [&] {
        std::vector<float> out;
        for (uint32_t id : ids) out.push_back(UnitOf(id) != nullptr ? UnitOf(id)->mWeatherFactor : -1.0f);
        return out;
    };
    const std::vector<float> unbrokenWeather = weather();
    if (c.id == kMeteorology) {
        EXPECT_NE(std::count(unbrokenWeather.begin(), unbrokenWeather.end(), 0.5f), 0) << "its weather acts";
    } else if (c.id == kEcology) {
        EXPECT_EQ(Groups().GetHelperCount(), 1u) << "the growing forest";
    } else if (c.atCorpse) {
        EXPECT_LT(atSave[0], 1) << "a corpse at the save";
    } else {
        EXPECT_NE(unbrokenPoints, atSave) << c.what << ": it struck after the save";
    }
    RunToEnd(*this, 1000);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("quake.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, c.ticks);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(points(), unbrokenPoints);
    EXPECT_EQ(weather(), unbrokenWeather);
    const ZVCalamity* again = Manager().GetActiveCalamityAt(0);
    const uint32_t carrierId = again != nullptr ? again->mTargetUnitID : kNone;
    if (c.id == kMeteorology) {
        ASSERT_NE(UnitOf(carrierId), nullptr);
        EXPECT_EQ(UnitOf(carrierId)->mZonesGeneratedBy.size(), 1u) << "one zone after the load";
    }
    RunToEnd(*this, 1000);
    if (carrierId != kNone) {
        const ZVComplexUnit* carrier = UnitOf(carrierId);
        EXPECT_TRUE(carrier == nullptr || carrier->mHitPoints <= 0) << c.what;
    }
    for (uint32_t id : ids)
        if (const ZVComplexUnit* u = UnitOf(id)) {
            EXPECT_EQ(u->mMeteorologyCount, 0) << c.what;
            EXPECT_EQ(u->mWeatherFactor, 1.0f) << c.what;
        }
    End();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessQuakeAndStormSaved,
                         ::testing::Values(SavedCase{"earthquake", kEarthquake, 3000.0f},
                                           SavedCase{"hurricane", kHurricane, 1500.0f},
                                           SavedCase{"meteorology", kMeteorology, 1500.0f},
                                           SavedCase{"boiling_oil", kBoilingOil, 1000.0f, 150},
                                           SavedCase{"raise_dead", kRaiseDead, 300.0f, 40, true},
                                           SavedCase{"ecology", kEcology, 3000.0f, 60}),
                         [](const auto& info) { return std::string(info.param.what); });
