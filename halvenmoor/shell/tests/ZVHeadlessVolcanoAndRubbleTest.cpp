// The volcano and resource rubble in a headless game on the sample data:
// the volcano rises once its eruption has run, pushes the units on its
// footprint out to its ring and throws its lava between its two radii;
// rubble buries a mine's deposit for three work cycles. Each goes on after
// a save as the unbroken game does and leaves nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "halvenmoor/calamities/ZVCCResourceRubble.h"
#include "halvenmoor/calamities/ZVCCVolcano.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityServices.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGLocation.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVWorld.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kVolcano = 9, kRubble = 38;
constexpr int32_t kVillager = 2, kWall = 469, kGoldMine = 16, kVolcanoClass = 67, kMineWorks = 264, kLavaBomb = 41;

class HeadlessVolcanoAndRubble : public HeadlessCalamityGame {
protected:
    void BeginGame()
    {
        // The descriptors the volcano's model data comes from.
        mDescriptors = std::make_unique<HeadlessDescriptors>(mPath);
        HeadlessCalamityGame::BeginGame();
    }
    void TearDown() override
    {
        HeadlessCalamityGame::TearDown();
        mDescriptors.reset();
    }
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // The casting player of the game now running (a loaded game has its own).
    static const ZVPlayer* Caster() { return dynamic_cast<const ZVPlayer*>(gWorld.GetPlayer(1)); }
    template <class Kind> static Kind& ClassOf(uint32_t id)
    {
        auto* c = dynamic_cast<Kind*>(Manager().GetCalamityClassAt(id));
        EXPECT_NE(c, nullptr) << "the sample row " << id << " builds its kind";
        return *c;
    }
    void RunToEnd(uint32_t most)
    {
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, most);
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    }
    uint16_t SightAt(int32_t x, int32_t y) const
    {
        RTSTile* tile = gWorld.GetMap()->GetTileAt(uint32_t(x), uint32_t(y));
        return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(gWorld.GetPlayer(0))) : 0;
    }
    // A volcano of the sample's row, lasting the time given.
    static void UseVolcanoLasting(float ms)
    {
        ZVCCVolcano shorter(ClassOf<ZVCCVolcano>(kVolcano));
        shorter.mDurationMs = ms;
        Manager().SetCalamityClass(shorter);
    }
    std::unique_ptr<HeadlessDescriptors> mDescriptors;
    // Rubble of the sample's row falling after the time given.
    static void UseRubbleAfter(float ms)
    {
        ZVCCResourceRubble sooner(ClassOf<ZVCCResourceRubble>(kRubble));
        sooner.mDurationMs = ms;
        Manager().SetCalamityClass(sooner);
    }
    // The sample's gold mine worked by a mine built on it, at (x, y).
    std::pair<ZVComplexUnit*, ZVComplexUnit*> WorkedMine(int32_t x, int32_t y)
    {
        ZVComplexUnit* deposit = Place(gWorld.GetPlayer(0), kGoldMine, x, y);
        ZVComplexUnit* works = Place(mPlayer, kMineWorks, x, y);
        EXPECT_NE(deposit, nullptr);
        EXPECT_NE(works, nullptr);
        if (deposit == nullptr || works == nullptr) return {nullptr, nullptr};
        deposit->mResourceAmount = 800;
        const auto* mining = dynamic_cast<const ZVUCMiningBuilding*>(works->GetClass());
        EXPECT_NE(mining, nullptr) << "the works are a mining building";
        if (mining == nullptr) return {nullptr, nullptr};
        mining->AttachDeposit(*works);
        EXPECT_EQ(works->mWorkTarget.Get(), deposit) << "the works find the deposit under them";
        ZVUCMiningBuilding::StartWork(*works);
        return {deposit, works};
    }
};

} // namespace

// The sample volcano's class stands three tiles wide and its look has the
// three events; the eruption lasts as long as the key-2 effect runs.
TEST_F(HeadlessVolcanoAndRubble, TheSampleVolcanoReadsItsClassAndItsModelData)
{
    BeginGame();
    ZVCCVolcano* volcano = nullptr;
    ASSERT_TRUE(Manager().FindCalamityClass(kVolcano, volcano));
    EXPECT_EQ(volcano->mUnitClassId, kVolcanoClass);
    EXPECT_FLOAT_EQ(volcano->mInnerRadius, 3.0f);
    EXPECT_FLOAT_EQ(volcano->mOuterRadius, 6.0f);
    ASSERT_NE(volcano->VolcanoClass(), nullptr);
    EXPECT_EQ(volcano->VolcanoClass()->mTileSize, 3);
    const auto get = ZVGetCalamityServices().mGetModelData;
    ASSERT_NE(get, nullptr) << "installed on every machine";
    for (uint32_t key : {ZVCCVolcano::kSmokeKey, ZVCCVolcano::kEruptionKey, ZVCCVolcano::kClosingKey}) {
        ZVModelDataEntry entry;
        EXPECT_TRUE(get(kVolcanoClass, key, entry)) << key;
        EXPECT_FALSE(entry.mEffect.empty()) << key;
    }
    ZVModelDataEntry none;
    EXPECT_FALSE(get(kVolcanoClass, 3, none)) << "no model data of key 3";
    EXPECT_FALSE(get(kVillager, ZVCCVolcano::kEruptionKey, none));
    EXPECT_GT(volcano->EruptionTimeMs(), 0u);
    EXPECT_LT(float(volcano->EruptionTimeMs()), volcano->mDurationMs);

    ZVCCResourceRubble* rubble = nullptr;
    ASSERT_TRUE(Manager().FindCalamityClass(kRubble, rubble));
    EXPECT_EQ(rubble->mRubbleCount, 3u);
    ZVComplexUnit* deposit = Place(gWorld.GetPlayer(0), kGoldMine, 70, 70);
    ZVComplexUnit* villager = Place(mPlayer, kVillager, 74, 70);
    ASSERT_NE(deposit, nullptr);
    ASSERT_NE(villager, nullptr);
    EXPECT_TRUE(rubble->IsValidTarget(nullptr, deposit)) << "a resource of its set";
    EXPECT_FALSE(rubble->IsValidTarget(nullptr, villager));
    EXPECT_FALSE(rubble->IsValidTarget(nullptr, nullptr));
}

// The footprint's reference tile and the lowest of its tile heights: the
// ceiling of the point for an even side, its nearest tile for an odd one.
TEST_F(HeadlessVolcanoAndRubble, TheLowestFootprintHeightIsTakenOverTheRightTiles)
{
    BeginGame();
    RTSMap* map = gWorld.GetMap();
    struct Case {
        int32_t size;
        float x, y;
        int32_t x0, y0; // the footprint's first tile
    };
    for (const Case& c : {Case{4, 60.2f, 70.7f, 59, 69}, Case{3, 60.2f, 70.7f, 59, 70}}) {
        // Every tile of the footprint and of its border raised; one tile of
        // the footprint, and one beside it, lower than the rest.
        for (int32_t j = c.y0 - 1; j <= c.y0 + c.size; ++j)
            for (int32_t i = c.x0 - 1; i <= c.x0 + c.size; ++i) {
                RTSTile* tile = map->GetTileAt(uint32_t(i), uint32_t(j));
                ASSERT_NE(tile, nullptr) << i << ", " << j;
                tile->SetElevation(5.0f);
            }
        map->GetTileAt(uint32_t(c.x0 + c.size - 1), uint32_t(c.y0 + c.size - 1))->SetElevation(2.0f);
        map->GetTileAt(uint32_t(c.x0 - 1), uint32_t(c.y0))->SetElevation(1.0f);
        map->GetTileAt(uint32_t(c.x0), uint32_t(c.y0 + c.size))->SetElevation(1.0f);
        float lowest = 0.0f;
        ASSERT_TRUE(ZVCCVolcano::LowestFootprintHeight(c.size, c.x, c.y, lowest)) << c.size;
        EXPECT_FLOAT_EQ(lowest, 2.0f) << c.size << ": the far corner counts, the tiles beside do not";
    }
    float lowest = 0.0f;
    EXPECT_FALSE(ZVCCVolcano::LowestFootprintHeight(3, -20.0f, -20.0f, lowest)) << "off the map";
}

// Cast on open ground: no volcano while the eruption runs; then it rises
// on the point, the villager on its footprint is pushed to the ring around
// it, the wall there stays; every lava throw lands between the radii (all
// at 5 with both radii 5). At its time the volcano goes and nothing of the
// calamity is left.
TEST_F(HeadlessVolcanoAndRubble, TheVolcanoRisesAfterItsEruptionPushesOutAndThrowsWithinItsRing)
{
    BeginGame();
    UseVolcanoLasting(6000.0f);
    const ZVCCVolcano& volcano = ClassOf<ZVCCVolcano>(kVolcano);
    const float eruption = float(volcano.EruptionTimeMs());
    ASSERT_GT(eruption, 0.0f);
    const int32_t x = 65, y = 65;
    ASSERT_TRUE(volcano.IsValidTarget(nullptr, nullptr, x, y));
    ZVComplexUnit* villager = Place(mPlayer, kVillager, x + 1, y);
    ZVComplexUnit* wall = Place(mPlayer, kWall, x - 1, y - 1);
    ASSERT_NE(villager, nullptr);
    ASSERT_NE(wall, nullptr);
    ASSERT_LT(SightAt(x, y), 2) << "nature does not see the point before";
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kVolcano, kNone, x, y, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    EXPECT_GE(SightAt(x, y), 2) << "it shows its ground";
    float risenAt = -1.0f;
    RunUntil(
        [&] {
            if (running->GetTargetUnit() == nullptr) {
                EXPECT_LE(running->mElapsedTime, eruption + 1.0f) << "no volcano while it erupts";
                return false;
            }
            risenAt = running->mElapsedTime;
            return true;
        },
        400);
    ASSERT_GT(risenAt, eruption) << "it rose after the eruption";
    ZVComplexUnit* unit = running->GetTargetUnit();
    ASSERT_NE(unit, nullptr);
    const uint32_t volcanoId = unit->GetID();
    EXPECT_EQ(unit->GetClass()->mId, kVolcanoClass);
    EXPECT_EQ(unit->mConstructionComplete, 1);
    // Pushed out to the ring: one tile beyond the footprint, no farther.
    const int32_t dx = std::abs(villager->GetTileX() - x), dy = std::abs(villager->GetTileY() - y);
    EXPECT_EQ(std::max(dx, dy), 2) << villager->GetTileX() << ", " << villager->GetTileY();
    EXPECT_EQ(villager->GetStateCode(), 5000);
    EXPECT_EQ(wall->GetTileX(), x - 1) << "a wall is not pushed";
    EXPECT_EQ(wall->GetTileY(), y - 1);

    const GE3DPoint centre = unit->GetPosition3D();
    std::set<std::pair<int32_t, int32_t>> landed;
    for (int throw_ = 0; throw_ < 40; ++throw_) {
        GE3DPoint at;
        volcano.PickLavaTarget(centre, at);
        const float d = std::hypot(at.GetX() - centre.GetX(), at.GetY() - centre.GetY());
        EXPECT_GE(d, volcano.mInnerRadius - 1e-3f);
        EXPECT_LE(d, volcano.mOuterRadius + 1e-3f);
        const RTSTile* tile = gWorld.GetMap()->GetTileAt(uint32_t(std::floor(at.GetX() + 0.5f)),
                                                         uint32_t(std::floor(at.GetY() + 0.5f)));
        ASSERT_NE(tile, nullptr);
        EXPECT_FLOAT_EQ(at.GetZ(), tile->GetElevation()) << "at its tile's height";
        landed.emplace(int32_t(std::floor(at.GetX())), int32_t(std::floor(at.GetY())));
    }
    EXPECT_GT(landed.size(), 10u) << "the throws spread around the ring";
    ZVCCVolcano even(volcano);
    even.mInnerRadius = even.mOuterRadius = 5.0f;
    for (int throw_ = 0; throw_ < 10; ++throw_) {
        GE3DPoint at;
        even.PickLavaTarget(centre, at);
        EXPECT_NEAR(std::hypot(at.GetX() - centre.GetX(), at.GetY() - centre.GetY()), 5.0f, 1e-3f);
    }
    // Off the map every try misses: the centre itself.
    const GE3DPoint away(-500.0f, -500.0f, 3.0f);
    GE3DPoint at;
    even.PickLavaTarget(away, at);
    EXPECT_FLOAT_EQ(at.GetX(), away.GetX());
    EXPECT_FLOAT_EQ(at.GetZ(), away.GetZ());

    RunToEnd(400);
    const ZVComplexUnit* gone = UnitOf(volcanoId);
    EXPECT_TRUE(gone == nullptr || gone->mHitPoints <= 0) << "the volcano goes with its time";
    EXPECT_LT(SightAt(x, y), 2) << "no sight left, the ground only explored";
}

// The standing volcano throws lava for as long as it stands: each throw's
// ground lies between the row's two radii from the volcano, a lava bomb
// flies there and burns the units it bursts among (the caster's own too),
// where it lands only; a unit beyond the ring and the bursts is never
// touched. No lava is left once the volcano has gone.
TEST_F(HeadlessVolcanoAndRubble, TheStandingVolcanoThrowsLavaWithinItsRingAndBurnsWhatStandsThere)
{
    BeginGame();
    UseVolcanoLasting(16000.0f);
    const ZVCCVolcano& volcano = ClassOf<ZVCCVolcano>(kVolcano);
    const float burst = ZVGetUnitClass(kLavaBomb)->mAreaEffect;
    ASSERT_GT(burst, 0.0f) << "the lava bursts";
    const int32_t x = 65, y = 65;
    // Villagers around the ring, one far beyond it.
    std::vector<ZVComplexUnit*> near;
    for (const auto& [dx, dy] : std::vector<std::pair<int32_t, int32_t>>{
             {4, 0}, {-4, 0}, {0, 4}, {0, -4}, {3, 3}, {-3, 3}, {3, -3}, {-3, -3}, {5, 2}, {-5, -2}, {2, -5}, {-2, 5}}) {
        near.push_back(Place(mPlayer, kVillager, x + dx, y + dy));
        ASSERT_NE(near.back(), nullptr) << dx << ", " << dy;
    }
    ZVComplexUnit* far = Place(mPlayer, kVillager, x + 13, y);
    ASSERT_NE(far, nullptr);
    const int32_t full = far->mHitPoints;
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kVolcano, kNone, x, y, 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([&] { return running->GetTargetUnit() != nullptr; }, 400);
    ZVComplexUnit* unit = running->GetTargetUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(Units(mPlayer, kLavaBomb).empty()) << "no lava before the volcano stands";
    const GE3DPoint centre = unit->GetPosition3D();
    const float standsFrom = running->mElapsedTime;
    // Each throw's ground (the volcano's goal, one at a time), each bomb's
    // aim, and where each villager stood when it was first burnt.
    std::vector<GE3DPoint> aims, bombAims;
    std::set<uint32_t> bombs;
    std::vector<int32_t> hitPoints(near.size(), full);
    std::vector<GE3DPoint> burntAt;
    RunUntil(
        [&] {
            if (Manager().GetActiveCalamityCount() == 0) return true;
            if (ZVGoalQueueContainer* queue = unit->GetGoalQueue(0)) {
                EXPECT_LE(queue->GetGoals().size(), 1u) << "a throw replaces the last";
            }
            if (const ZVUnitGoal* goal = unit->GetCurrentGoal(); goal != nullptr && goal->GetType() == kzvGoalAttackGround) {
                GE3DPoint at;
                goal->GetTargetPoint(at);
                if (aims.empty() || at.GetX() != aims.back().GetX() || at.GetY() != aims.back().GetY()) aims.push_back(at);
            }
            for (const ZVComplexUnit* bomb : Units(mPlayer, kLavaBomb))
                if (bombs.insert(bomb->GetID()).second) {
                    GE3DPoint at;
                    if (const ZVUnitGoal* goal = bomb->GetCurrentGoal()) goal->GetTargetPoint(at);
                    bombAims.push_back(at);
                }
            for (size_t i = 0; i < near.size(); ++i)
                if (near[i]->mHitPoints < hitPoints[i]) {
                    if (hitPoints[i] == full) burntAt.push_back(near[i]->GetPosition3D());
                    hitPoints[i] = near[i]->mHitPoints;
                }
            return false;
        },
        600);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u);
    // One throw a reload while it stands, give or take the last.
    const float reload = float(ZVGetUnitClass(kVolcanoClass)->mReloadTimeMs);
    ASSERT_GT(reload, 0.0f);
    const size_t expected = size_t((16000.0f - standsFrom) / reload);
    EXPECT_GE(aims.size() + 1, expected);
    EXPECT_LE(aims.size(), expected + 1);
    EXPECT_GE(bombs.size() + 1, aims.size()) << "each throw but perhaps the last flies";
    EXPECT_LE(bombs.size(), aims.size());
    std::set<std::pair<int32_t, int32_t>> tiles;
    for (const GE3DPoint& at : aims) {
        const float d = std::hypot(at.GetX() - centre.GetX(), at.GetY() - centre.GetY());
        EXPECT_GE(d, volcano.mInnerRadius - 1e-3f);
        EXPECT_LE(d, volcano.mOuterRadius + 1e-3f);
        tiles.emplace(int32_t(std::floor(at.GetX() + 0.5f)), int32_t(std::floor(at.GetY() + 0.5f)));
    }
    EXPECT_GT(tiles.size(), aims.size() / 2) << "the throws spread around the ring";
    for (size_t i = 0; i < bombAims.size() && i < aims.size(); ++i) {
        EXPECT_FLOAT_EQ(bombAims[i].GetX(), aims[i].GetX()) << "bomb " << i << " flies at its throw's ground";
        EXPECT_FLOAT_EQ(bombAims[i].GetY(), aims[i].GetY()) << i;
    }
    // Burnt where a bomb burst: within its burst (and a unit's stride) of
    // a throw's ground.
    EXPECT_GE(burntAt.size(), 2u) << "the lava burns the villagers it lands among";
    for (const GE3DPoint& at : burntAt) {
        float nearest = 1e9f;
        for (const GE3DPoint& aim : aims)
            nearest = std::min(nearest, std::hypot(at.GetX() - aim.GetX(), at.GetY() - aim.GetY()));
        EXPECT_LE(nearest, burst + 1.0f) << at.GetX() << ", " << at.GetY();
    }
    EXPECT_EQ(far->mHitPoints, full) << "beyond the ring nothing burns";
    RunUntil([] { return false; }, 40);
    EXPECT_TRUE(Units(mPlayer, kLavaBomb).empty()) << "the last bombs have landed";
    EXPECT_EQ(far->mHitPoints, full);
}

// The volcano's behaviour condition: each time it asks, its one order
// becomes an attack on fresh ground of the ring around it; in a game
// without the volcano calamity it gives no order and answers no.
TEST_F(HeadlessVolcanoAndRubble, ChoosingAVolcanoTargetReplacesTheOrderWithGroundInTheRing)
{
    BeginGame();
    const ZVCCVolcano& volcano = ClassOf<ZVCCVolcano>(kVolcano);
    ZVComplexUnit* unit = Place(mPlayer, kVolcanoClass, 65, 65);
    ASSERT_NE(unit, nullptr);
    const ZVUnitClass::ConditionTest choose = ZVUCBuilding::GetBuildingConditionTest(2030);
    ASSERT_NE(choose, nullptr);
    const GE3DPoint centre = unit->GetPosition3D();
    GE3DPoint last(-1.0f, -1.0f, 0.0f);
    for (int ask = 0; ask < 4; ++ask) {
        ASSERT_TRUE(choose(unit, unit->GetCurrentGoal())) << ask;
        ZVGoalQueueContainer* queue = unit->GetGoalQueue(0);
        ASSERT_NE(queue, nullptr);
        ASSERT_EQ(queue->GetGoals().size(), 1u) << ask;
        const ZVUnitGoal* goal = unit->GetCurrentGoal();
        ASSERT_NE(goal, nullptr);
        ASSERT_EQ(goal->GetType(), kzvGoalAttackGround);
        EXPECT_FALSE(goal->IsCommanded()) << "nobody ordered it";
        GE3DPoint at;
        goal->GetTargetPoint(at);
        const float d = std::hypot(at.GetX() - centre.GetX(), at.GetY() - centre.GetY());
        EXPECT_GE(d, volcano.mInnerRadius - 1e-3f) << ask;
        EXPECT_LE(d, volcano.mOuterRadius + 1e-3f) << ask;
        EXPECT_FALSE(at.GetX() == last.GetX() && at.GetY() == last.GetY()) << "a fresh point each time";
        last = at;
    }
    Manager().ClearCalamityClasses();
    EXPECT_FALSE(choose(unit, unit->GetCurrentGoal()));
    GE3DPoint at;
    unit->GetCurrentGoal()->GetTargetPoint(at);
    EXPECT_FLOAT_EQ(at.GetX(), last.GetX()) << "the order it had stays";
}

// An order given to the volcano (an attack on a unit, a move) is dropped:
// the volcano goes back to its throws, the next taking the order's place.
TEST_F(HeadlessVolcanoAndRubble, AnOrderGivenToTheVolcanoGivesWayToItsNextThrow)
{
    BeginGame();
    ZVComplexUnit* unit = Place(mPlayer, kVolcanoClass, 65, 65);
    ZVComplexUnit* enemy = Place(mEnemy, kVillager, 69, 65);
    ASSERT_NE(unit, nullptr);
    ASSERT_NE(enemy, nullptr);
    auto throwing = [unit] {
        const ZVUnitGoal* goal = unit->GetCurrentGoal();
        return goal != nullptr && goal->GetType() == kzvGoalAttackGround;
    };
    RunUntil(throwing, 20);
    ASSERT_TRUE(throwing()) << "a standing volcano throws";
    struct Case {
        const char* what;
        ZVUnitGoal* order;
    };
    for (const Case& c : {Case{"an attack", new ZVUGAttackUnit(unit, enemy, true)},
                          Case{"a move", new ZVUGLocation(70.0f, 70.0f, 0.0f, true, true, false, 0.0f, false, 0,
                                                          false, false, false)}}) {
        unit->AssignGoal(c.order, false, 0);
        c.order->Begin(unit);
        ASSERT_FALSE(throwing()) << c.what;
        RunUntil(throwing, 40);
        EXPECT_TRUE(throwing()) << c.what << ": back to its throws";
        EXPECT_EQ(unit->GetGoalQueue(0)->GetGoals().size(), 1u) << c.what;
        EXPECT_EQ(unit->GetTileX(), 65) << c.what;
    }
    const size_t before = Units(mPlayer, kLavaBomb).size();
    bool thrown = false;
    RunUntil(
        [&] {
            thrown = thrown || Units(mPlayer, kLavaBomb).size() > before;
            return thrown;
        },
        60);
    EXPECT_TRUE(thrown) << "and its lava flies again";
}

namespace {

// The look effects the volcano shows, in order.
struct Shown {
    std::string effect;
    float x, y, scale;
    uint32_t option;
};
std::vector<Shown>* gShown = nullptr;

} // namespace

// The volcano's look on screen: at the cast its smoke (event 4) and its
// eruption (event 2) at the target point, at its end the smoke again and
// the closing (event 7), each at its entry's scale times the class's model
// scale; nothing between.
TEST_F(HeadlessVolcanoAndRubble, TheVolcanoShowsItsLooksSmokeAndEruptionThenSmokeAndClosing)
{
    BeginGame();
    UseVolcanoLasting(6000.0f);
    std::vector<Shown> shown;
    gShown = &shown;
    ZVCalamityServices& services = ZVGetCalamityServices();
    services.mShowModelEffect = [](const ZVModelDataEntry& entry, const GE3DPoint& at, float scale, uint32_t option) {
        gShown->push_back({entry.mEffect, at.GetX(), at.GetY(), scale, option});
    };
    const int32_t x = 65, y = 65;
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kVolcano, kNone, x, y, 1));
    const size_t atCast = shown.size();
    RunToEnd(400);
    services.mShowModelEffect = nullptr;
    gShown = nullptr;
    const float c = ZVGetUnitClass(kVolcanoClass)->mUnitScale;
    struct Expected {
        const char* effect;
        float scale;
        uint32_t option;
    };
    const std::vector<Expected> expected = {
        {"smoke", 2.0f * c, 1}, {"dust", 3.0f * c, 0}, {"smoke", 2.0f * c, 1}, {"crater", 1.5f * c, 0}};
    EXPECT_EQ(atCast, 2u) << "smoke and eruption at the cast";
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].effect, expected[i].effect) << i;
        EXPECT_FLOAT_EQ(shown[i].scale, expected[i].scale) << i;
        EXPECT_EQ(shown[i].option, expected[i].option) << i;
        EXPECT_NEAR(shown[i].x, float(x), 0.5f) << i;
        EXPECT_NEAR(shown[i].y, float(y), 0.5f) << i;
    }
}

// A target whose footprint runs off the map, onto an edge tile, or onto a
// building is refused; the target's tile is the footprint's centre.
TEST_F(HeadlessVolcanoAndRubble, AVolcanoNeedsItsWholeFootprintFree)
{
    BeginGame();
    const ZVCCVolcano& volcano = ClassOf<ZVCCVolcano>(kVolcano);
    ASSERT_NE(Place(mPlayer, kWall, 62, 61), nullptr);
    struct Case {
        const char* what;
        int32_t x, y;
        bool valid;
    };
    for (const Case& c : {Case{"open ground", 65, 65, true}, Case{"off the map", -1, 20, false},
                          Case{"beside the map's edge", 1, 20, false},
                          Case{"a wall on the footprint's corner", 63, 62, false},
                          Case{"the wall just beyond it", 64, 63, true}}) {
        EXPECT_EQ(volcano.IsValidTarget(nullptr, nullptr, c.x, c.y), c.valid) << c.what;
    }
}

// The rubble falls after its time (five seconds here): the deposit's count is 3,
// and the works' next three work cycles take nothing from the deposit; the
// calamity ends in the first update that finds the count at 0 and leaves
// no count, no status and no icon.
TEST_F(HeadlessVolcanoAndRubble, RubbleBuriesTheDepositForThreeWorkCycles)
{
    BeginGame();
    UseRubbleAfter(5000.0f);
    ZVComplexUnit* deposit = WorkedMine(70, 70).first;
    ASSERT_NE(deposit, nullptr);
    RunUntil([] { return false; }, 3);
    const int32_t before = deposit->mResourceAmount;
    ASSERT_LT(before, int32_t(800)) << "the works take from the deposit";
    ASSERT_TRUE(Manager().CastUnitCalamity(kRubble, kNone, deposit->GetID(), 1));
    ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    // Each tick from the cast: whether the works took from the deposit, and
    // the rubble left.
    int32_t last = deposit->mResourceAmount, lastRubble = 0, most = 0, idle = 0, calls = 0, lastIdle = -1, end = -1;
    RunUntil(
        [&] {
            ++calls;
            const int32_t amount = deposit->mResourceAmount, rubble = gWorld.GetRubbleAmount(deposit);
            // A cycle under rubble: nothing taken, and rubble there before
            // it or left after it.
            if (amount == last && (rubble > 0 || lastRubble > 0)) {
                ++idle;
                lastIdle = calls;
            }
            last = amount;
            lastRubble = rubble;
            most = std::max(most, rubble);
            if (Manager().GetActiveCalamityCount() == 0) {
                end = calls;
                return true;
            }
            EXPECT_TRUE(running->mElapsedTime < 5000.0f || running->mElapsedTime == ZVCCResourceRubble::kFallen);
            return false;
        },
        200);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_EQ(most, 2) << "the first cycle under it took one of its three at once";
    EXPECT_EQ(idle, 3) << "three cycles work the rubble off";
    EXPECT_EQ(end - lastIdle, 1) << "it ends in the update after the last";
    for (const auto& [id, amount] : gWorld.GetRubbleAmounts()) EXPECT_EQ(amount, 0) << "no count left on " << id;
    const int32_t buried = deposit->mResourceAmount;
    RunUntil([] { return false; }, 2);
    EXPECT_LT(deposit->mResourceAmount, buried) << "the works produce again";
}

// A second rubble on a buried deposit sets the count to its own again;
// both calamities run until the shared count is 0 and end in one update. A
// caster of a flying class drops the rubble in the first update.
TEST_F(HeadlessVolcanoAndRubble, TwoRubblesShareTheCountAndAFlyingCasterSkipsTheDelay)
{
    BeginGame();
    ZVCCResourceRubble& rubble = ClassOf<ZVCCResourceRubble>(kRubble);
    ZVComplexUnit* deposit = Place(gWorld.GetPlayer(0), kGoldMine, 70, 70);
    ASSERT_NE(deposit, nullptr);
    ASSERT_TRUE(Manager().CastUnitCalamity(kRubble, kNone, deposit->GetID(), 1));
    ZVCalamity* first = Manager().GetActiveCalamityAt(0);
    EXPECT_EQ(rubble.Update(*first, rubble.mDurationMs), ZVCCResourceRubble::kRunning);
    ASSERT_EQ(gWorld.GetRubbleAmount(deposit), 3);
    gWorld.SetRubbleAmount(deposit, 1);
    ASSERT_TRUE(Manager().CastUnitCalamity(kRubble, kNone, deposit->GetID(), 1));
    ZVCalamity* second = Manager().GetActiveCalamityAt(1);
    EXPECT_EQ(rubble.Update(*second, rubble.mDurationMs), ZVCCResourceRubble::kRunning);
    EXPECT_EQ(gWorld.GetRubbleAmount(deposit), 3) << "reset to the new calamity's count";
    EXPECT_EQ(rubble.Update(*first, 100.0f), ZVCCResourceRubble::kRunning);
    gWorld.SetRubbleAmount(deposit, 0);
    EXPECT_EQ(rubble.Update(*first, 100.0f), kzvCalamityFinished);
    EXPECT_EQ(rubble.Update(*second, 100.0f), kzvCalamityFinished);
    Manager().DeleteActiveCalamities();

    // A flying caster.
    ZVComplexUnit* caster = Place(mPlayer, kVillager, 74, 70);
    ASSERT_NE(caster, nullptr);
    ZVUnitClass* casterClass = caster->GetClass();
    const uint8_t domain = casterClass->mMovementDomain;
    casterClass->mMovementDomain = uint8_t(domain | kzvDomainAir);
    ASSERT_TRUE(Manager().CastUnitCalamity(kRubble, caster->GetID(), deposit->GetID(), 1));
    casterClass->mMovementDomain = domain;
    ZVCalamity* quick = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(quick, nullptr);
    EXPECT_FLOAT_EQ(quick->mElapsedTime, rubble.mDurationMs);
    EXPECT_EQ(rubble.Update(*quick, 1.0f), ZVCCResourceRubble::kRunning);
    EXPECT_EQ(gWorld.GetRubbleAmount(deposit), 3) << "fallen in the first update";
    // A row of no rubble ends in the update it falls in.
    ZVCCResourceRubble none(rubble);
    none.mRubbleCount = 0;
    gWorld.SetRubbleAmount(deposit, 0);
    quick->mElapsedTime = 0.0f;
    EXPECT_EQ(none.Update(*quick, none.mDurationMs), kzvCalamityFinished);
}

namespace {

struct SavedCase {
    const char* what;
    uint32_t id;
    float saveAtMs; // the calamity's time at the save
};

void PrintTo(const SavedCase& c, std::ostream* out) { *out << c.what; }

class HeadlessVolcanoAndRubbleSaved : public HeadlessVolcanoAndRubble,
                                      public ::testing::WithParamInterface<SavedCase> {};

} // namespace

// Saved mid-way (the volcano standing, the rubble still to fall): the
// loaded game goes on checksum by checksum as the unbroken one, and the
// calamity leaves nothing at its end.
TEST_P(HeadlessVolcanoAndRubbleSaved, ASaveMidwayGoesOnAsTheUnbrokenGame)
{
    const SavedCase& c = GetParam();
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    UseVolcanoLasting(6000.0f);
    UseRubbleAfter(5000.0f);
    ZVComplexUnit* deposit = WorkedMine(60, 68).first;
    ASSERT_NE(deposit, nullptr);
    ZVComplexUnit* pushed = Place(mPlayer, kVillager, 65, 66);
    ASSERT_NE(pushed, nullptr);
    const uint32_t depositId = deposit->GetID(), pushedId = pushed->GetID();
    if (c.id == kVolcano) {
        ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kVolcano, kNone, 65, 65, 1));
    } else {
        ASSERT_TRUE(Manager().CastUnitCalamity(kRubble, kNone, depositId, 1));
    }
    const ZVCalamity* running = Manager().GetActiveCalamityAt(0);
    ASSERT_NE(running, nullptr);
    RunUntil([&] { return running->mElapsedTime >= c.saveAtMs; }, 400);
    if (c.id == kVolcano) {
        ASSERT_NE(running->GetTargetUnit(), nullptr) << "the volcano stands at the save";
    }
    ASSERT_EQ(ZVSaveGame(UWideString("volcano.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t volcanoId = running->mTargetUnitID;
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 80);
    const int32_t unbrokenAmount = UnitOf(depositId)->mResourceAmount;
    const int32_t unbrokenX = UnitOf(pushedId)->GetTileX();
    RunToEnd(400);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("volcano.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, 80);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    EXPECT_EQ(UnitOf(depositId)->mResourceAmount, unbrokenAmount);
    EXPECT_EQ(UnitOf(pushedId)->GetTileX(), unbrokenX);
    RunToEnd(400);
    const ZVComplexUnit* volcano = UnitOf(volcanoId);
    if (c.id == kVolcano) {
        EXPECT_TRUE(volcano == nullptr || volcano->mHitPoints <= 0) << "the volcano has gone";
    }
    for (const auto& [id, amount] : gWorld.GetRubbleAmounts()) EXPECT_EQ(amount, 0) << c.what << ": " << id;
    End();
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeadlessVolcanoAndRubbleSaved,
                         ::testing::Values(SavedCase{"volcano", kVolcano, 3000.0f},
                                           SavedCase{"rubble", kRubble, 2000.0f}),
                         [](const ::testing::TestParamInfo<SavedCase>& info) {
                             return std::string(info.param.what);
                         });

// Saved with a lava bomb in flight and the next throw reloading: the loaded
// game throws the same lava at the same ground and burns the same units,
// checksum by checksum as the unbroken game, to the volcano's end.
TEST_F(HeadlessVolcanoAndRubble, ASaveWithLavaInFlightThrowsAndBurnsAsTheUnbrokenGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    UseVolcanoLasting(12000.0f);
    const int32_t x = 65, y = 65;
    std::vector<uint32_t> villagers;
    for (const auto& [dx, dy] : std::vector<std::pair<int32_t, int32_t>>{
             {4, 0}, {-4, 0}, {0, 4}, {0, -4}, {3, 3}, {-3, 3}, {3, -3}, {-3, -3}}) {
        ZVComplexUnit* v = Place(mPlayer, kVillager, x + dx, y + dy);
        ASSERT_NE(v, nullptr);
        villagers.push_back(v->GetID());
    }
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kVolcano, kNone, x, y, 1));
    RunUntil([&] { return !Units(mPlayer, kLavaBomb).empty(); }, 400);
    const std::vector<ZVComplexUnit*> inFlight = Units(mPlayer, kLavaBomb);
    ASSERT_FALSE(inFlight.empty()) << "a bomb flies at the save";
    const uint32_t flying = inFlight.front()->GetID();
    ASSERT_EQ(ZVSaveGame(UWideString("lava.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);

    // The rest of the game: its checksums, the bombs thrown and the
    // villagers' hit points at the end.
    struct Rest {
        std::vector<uint32_t> sums;
        std::set<uint32_t> bombs;
        std::vector<int32_t> hitPoints;
    };
    auto playOn = [&] {
        Rest rest;
        rest.sums = RunUntil(
            [&] {
                for (const ZVComplexUnit* bomb : Units(Caster(), kLavaBomb)) rest.bombs.insert(bomb->GetID());
                return Manager().GetActiveCalamityCount() == 0;
            },
            400);
        const std::vector<uint32_t> after = RunUntil([] { return false; }, 20);
        rest.sums.insert(rest.sums.end(), after.begin(), after.end());
        for (uint32_t id : villagers) {
            const ZVComplexUnit* v = UnitOf(id);
            rest.hitPoints.push_back(v != nullptr ? v->mHitPoints : -1);
        }
        return rest;
    };
    const Rest unbroken = playOn();
    End();
    ASSERT_GT(unbroken.bombs.size(), 2u) << "it throws on after the save";
    EXPECT_TRUE(unbroken.bombs.count(flying) != 0);

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("lava.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(UnitOf(flying), nullptr) << "the bomb in flight comes back";
    const Rest loaded = playOn();
    EXPECT_EQ(loaded.sums, unbroken.sums) << Parting(loaded.sums, unbroken.sums);
    EXPECT_EQ(loaded.bombs, unbroken.bombs);
    EXPECT_EQ(loaded.hitPoints, unbroken.hitPoints);
    EXPECT_TRUE(Units(Caster(), kLavaBomb).empty());
    End();
}
