// What the game's own rules answer where a stand-in used to, in a headless
// game on the built data started as the program starts one: the owner's
// build-time factor of a class scales the time its producers take, and
// a producer short of population room tells its local owner, and a
// selection may repair what its members build; the buildings a random map
// places stand finished and counted so; a unit that must find a valid
// place on the map heads for the middle of its tile.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>

#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechnologyEffects.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/orders/ZVUUAttackGeometry.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kSpearmanClass = 20;

class HeadlessSeams : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        BeginTwoTownsApart(&mCentre);
        ASSERT_FALSE(HasFatalFailure());
        const ZVUnitClass* villager = ZVGetUnitClass(kVillagerClass);
        ASSERT_NE(villager, nullptr);
        ASSERT_NE(mPlayer->GetTechTree(), nullptr);
        mVillagerNode = mPlayer->GetTechTree()->GetNode(villager->mTechNodeId);
        ASSERT_NE(mVillagerNode, nullptr);
    }

    // A villager of the player on open ground beside its town centre and a
    // spearman two tiles east of it.
    void PlaceVillagerAndSpearman(ZVComplexUnit*& villager, ZVComplexUnit*& spearman)
    {
        int32_t x = 0, y = 0;
        Ground(x, y);
        villager = Place(mPlayer, kVillagerClass, x, y);
        spearman = Place(mPlayer, kSpearmanClass, x + 2, y);
        ASSERT_NE(villager, nullptr);
        ASSERT_NE(spearman, nullptr);
    }

    ZVComplexUnit* mCentre = nullptr;
    ZVTechTreeNode* mVillagerNode = nullptr;
};

TEST_F(HeadlessSeams, TheOwnersBuildTimeFactorOfAClassScalesItsProductionTime)
{
    const int32_t before = mCentre->GetProductionTime(*mVillagerNode);
    ASSERT_GT(before, 1);
    ZVUnitClassUpgrade* record = mPlayer->GetUnitClassUpgrade(kVillagerClass);
    ASSERT_NE(record, nullptr);
    // What the half-time upgrade items set in the player's class record.
    record->mFactorC = 0.5f;
    EXPECT_EQ(mCentre->GetProductionTime(*mVillagerNode), int32_t(float(before) * 0.5f + 0.5f));
    record->mFactorC = 1.5f;
    EXPECT_EQ(mCentre->GetProductionTime(*mVillagerNode), int32_t(float(before) * 1.5f + 0.5f));
    // The enemy's villagers are not the player's: their time stays.
    const std::vector<ZVComplexUnit*> enemyCentres = Units(mEnemy, kTownCentreClass);
    ASSERT_FALSE(enemyCentres.empty());
    ZVTechTreeNode* enemyNode = mEnemy->GetTechTree()->GetNode(mVillagerNode->GetID());
    ASSERT_NE(enemyNode, nullptr);
    EXPECT_EQ(enemyCentres.front()->GetProductionTime(*enemyNode), before);
}

TEST_F(HeadlessSeams, AProducerShortOfPopulationRoomTellsItsLocalOwner)
{
    ASSERT_TRUE(mPlayer->IsLocalPlayer());
    const auto noRoomEvents = [this] {
        return std::count_if(mPlayer->mEvents.mEvents.begin(), mPlayer->mEvents.mEvents.end(),
                             [](const ZVPPlayerEvent* e) { return e->mType == kzvEventNoPopulationRoom; });
    };
    const auto before = noRoomEvents();
    mPlayer->mPopulation = mPlayer->GetPopulationLimit(false);
    mCentre->QueueProductionItem(mVillagerNode->GetID(), false, false);
    mCentre->StartNextProductionItem();
    EXPECT_EQ(mCentre->mProductionItemId, kzvNoProduction) << "no room: the villager waits";
    EXPECT_EQ(noRoomEvents(), before + 1);
    // With room it starts and nothing more is said.
    mPlayer->mPopulation = 0;
    mCentre->StartNextProductionItem();
    EXPECT_EQ(mCentre->mProductionItemId, mVillagerNode->GetID());
    EXPECT_EQ(noRoomEvents(), before + 1);
}

// A unit ready to leave its producer may take the population allowance of
// its class: one over the limit, as the tech tree lets it be queued.
TEST_F(HeadlessSeams, AProducedUnitMayTakeThePopulationAllowance)
{
    ZVUnitClass* villager = ZVGetUnitClass(kVillagerClass);
    ASSERT_NE(villager, nullptr);
    ASSERT_EQ(mPlayer->GetUnitClassUpgrade(kVillagerClass)->mPopulation, 1);
    const int32_t limit = mPlayer->GetPopulationLimit(false);
    ZVUnitClass& producer = *mCentre->GetClass();
    mPlayer->mPopulation = limit + 1;
    EXPECT_GT(producer.ProduceUnit(*mCentre, *villager, false, true), 0u) << "past the allowance: it waits";
    EXPECT_FALSE(mPlayer->HasPopulationRoomFor(kVillagerClass));
    mPlayer->mPopulation = limit;
    EXPECT_TRUE(mPlayer->HasPopulationRoomFor(kVillagerClass));
    EXPECT_EQ(producer.ProduceUnit(*mCentre, *villager, false, true), 0u) << "at the limit: it leaves";
}

// The town centre's technology is offered by villagers: a selection with a
// villager repairs it by that, one of soldiers alone does not, and neither
// does a villager for a unit whose technology it does not offer.
TEST_F(HeadlessSeams, ASelectionRepairsByTechnologyWhatOneOfItsMembersBuilds)
{
    ZVComplexUnit* villager = nullptr;
    ZVComplexUnit* spearman = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceVillagerAndSpearman(villager, spearman));
    struct Case {
        const char* what;
        std::vector<ZVComplexUnit*> selected;
        ZVComplexUnit* target;
        bool repairs;
    };
    const Case cases[] = {
        {"a villager, the town centre", {villager}, mCentre, true},
        {"a spearman and a villager, the town centre", {spearman, villager}, mCentre, true},
        {"a spearman, the town centre", {spearman}, mCentre, false},
        {"nobody, the town centre", {}, mCentre, false},
        {"a villager, a spearman", {villager}, spearman, false},
    };
    ZVWorldClickScene scene(gWorld);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.selection = [&c] { return c.selected; };
        EXPECT_EQ(scene.CanRepairByTechnology(ZVWorldClickScene::Describe(*c.target)), c.repairs);
    }
}

// Without a goal the unit is sent to the middle of its tile; with one it
// turns to that middle and steps toward it by the world's step.
TEST_F(HeadlessSeams, AUnitLookingForAValidPlaceHeadsForTheMiddleOfItsTile)
{
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x, y);
    ASSERT_NE(villager, nullptr);
    ASSERT_EQ(villager->GetCurrentGoal(), nullptr);
    ZVUnitClass* c = villager->GetClass();
    c->MoveToValidMapLocation(*villager);
    ZVUnitGoal* goal = villager->GetCurrentGoal();
    ASSERT_NE(goal, nullptr) << "a move to its tile";
    EXPECT_EQ(goal->GetType(), kzvGoalLocation);
    GE3DPoint target;
    goal->GetTargetPoint(target);
    EXPECT_FLOAT_EQ(target.GetX(), float(x));
    EXPECT_FLOAT_EQ(target.GetY(), float(y));

    // Off the middle, east of it, with the goal: a step west.
    GETransformation where = villager->mLocation;
    where.SetPosition(float(x) + 0.45f, float(y), villager->GetPosition3D().GetZ());
    int32_t tx = 0, ty = 0;
    ZVUUSetUnitTransformation(where, *villager, tx, ty);
    const GE3DPoint before = villager->GetPosition3D();
    c->MoveToValidMapLocation(*villager);
    const float step = 1.0f - ZVWorldTable::GetFloat(78);
    EXPECT_NEAR(villager->GetPosition3D().GetX(), before.GetX() - step, 1e-4f);
    EXPECT_NEAR(villager->GetPosition3D().GetY(), before.GetY(), 1e-4f);
}

// A technology's effects of the kinds that name a button, a sound object or
// an immediate one-shot order reach the game's tables and orders: what the
// tables hold is applied, what they lack changes nothing (the sample data
// has no buttons).
TEST_F(HeadlessSeams, TechnologyEffectsReachTheMediaTablesAndTheOneShotOrders)
{
    const uint32_t number = mPlayer->GetPlayerNumber();
    const auto apply = [&](int32_t kind, size_t field, int32_t value) {
        ZVEffectRecord record;
        record.SetInt(ZVEffectField::kKind, kind);
        record.SetInt(ZVEffectField::kTechnology, mVillagerNode->GetID());
        record.SetInt(ZVEffectField::kUnitSet, -1);
        record.SetInt(field, value);
        return ZVTechnologyEffects::ApplyRecord(record, number, 0, mPlayer, nullptr, nullptr, false);
    };
    // The sound table, as the program's start reads it.
    ZVAddDatabaseTableTask(4);
    ASSERT_TRUE(gStartupManager.RunNode(4));
    ASSERT_GT(ZVSoundObject::GetCount(), 0u);
    struct Case {
        const char* what;
        int32_t kind;
        size_t field;
        int32_t value;
        long result;
    };
    const Case cases[] = {
        {"a button the table lacks", 1, ZVEffectField::kButton, int32_t(ZVButtonObject::GetCount()), kzvEffectNothing},
        {"a sound the table lacks", 11, ZVEffectField::kSound, int32_t(ZVSoundObject::GetCount()), kzvEffectNothing},
        {"the table's first sound", 11, ZVEffectField::kSound, 0, kzvEffectApplied},
        {"the table's last sound", 11, ZVEffectField::kSound, int32_t(ZVSoundObject::GetCount() - 1), kzvEffectApplied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(apply(c.kind, c.field, c.value), c.result);
    }

    // The full-heal one-shot heals the player's wounded units.
    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x, y);
    ASSERT_NE(villager, nullptr);
    villager->mHitPoints = 1;
    ASSERT_LT(villager->mHitPoints, villager->GetMaxHitPoints());
    ZVEffectRecord heal;
    heal.SetInt(ZVEffectField::kKind, 24);
    heal.SetInt(ZVEffectField::kTechnology, 6366);
    EXPECT_EQ(ZVTechnologyEffects::ApplyRecord(heal, number, 0, mPlayer, nullptr, nullptr, false), kzvEffectNothing);
    EXPECT_EQ(villager->mHitPoints, villager->GetMaxHitPoints());
}

// A tribute of units gives the recipient what it may own: the tributable
// classes its population has room for; the rest stay with the sender.
TEST_F(HeadlessSeams, ATributeOfUnitsGivesTheRecipientWhatItMayOwn)
{
    ZVComplexUnit* villager = nullptr;
    ZVComplexUnit* spearman = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceVillagerAndSpearman(villager, spearman));
    const uint32_t recipient = mEnemy->GetPlayerNumber();
    const auto give = [&](const std::vector<ZVComplexUnit*>& units) {
        std::vector<uint32_t> ids;
        for (ZVComplexUnit* u : units) ids.push_back(u->GetID());
        Send({new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0), new ZVMTributeUnit(recipient)});
        RunUntil([] { return false; }, 1);
    };
    const size_t enemyVillagers = Units(mEnemy, kVillagerClass).size();
    const size_t ownVillagers = Units(mPlayer, kVillagerClass).size();

    // The recipient at its population limit takes nothing.
    const int32_t population = mEnemy->mPopulation;
    mEnemy->mPopulation = mEnemy->GetPopulationLimit(false) + 1;
    give({villager});
    mEnemy->mPopulation = population;
    EXPECT_EQ(Units(mEnemy, kVillagerClass).size(), enemyVillagers);
    ASSERT_TRUE(Standing(villager->GetID()));

    // With room: the villager and the spearman change hands, the town
    // centre (no tributable class) stays.
    give({villager, spearman, mCentre});
    EXPECT_EQ(Units(mEnemy, kVillagerClass).size(), enemyVillagers + 1);
    EXPECT_EQ(Units(mEnemy, kSpearmanClass).size(), 1u);
    EXPECT_EQ(Units(mPlayer, kVillagerClass).size(), ownVillagers - 1);
    EXPECT_TRUE(Units(mPlayer, kSpearmanClass).empty());
    EXPECT_EQ(mCentre->GetOwner(), mPlayer);
}

// A game-speed order changes the time each step of the simulation stands
// for, on every machine alike.
// A scenario's no-build zone closes its area to the player's buildings: a
// tile the player may build on is refused once the zone names an area that
// holds it, and a tile outside stays open; a zone naming an area the
// scenario lacks closes nothing.
TEST_F(HeadlessSeams, ANoBuildZoneClosesItsScenarioAreaToThePlayersBuildings)
{
    constexpr int32_t kHouse = 26;
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ASSERT_NE(scenario, nullptr);
    int32_t x = 0, y = 0, ox = -1, oy = -1;
    Ground(x, y);
    bool found = false;
    for (int32_t dy = 0; dy < 12 && !found; ++dy)
        for (int32_t dx = 0; dx < 12 && !found; ++dx)
            if (ZVUUIsTilePlaceable(mPlayer, kHouse, x + dx, y + dy, false, 0, false) &&
                ZVUUIsTilePlaceable(mPlayer, kHouse, x + dx + 6, y + dy, false, 0, false)) {
                x += dx;
                y += dy;
                ox = x + 6;
                oy = y;
                found = true;
            }
    ASSERT_TRUE(found) << "two open tiles for a house";
    const size_t areasBefore = scenario->mAreas.size();
    scenario->mAreas.push_back(std::make_unique<ZVSMArea>());
    scenario->mAreas.back()->SetRectangle(float(x) - 1.0f, float(y) - 1.0f, float(x) + 1.0f, float(y) + 1.0f);
    const uint32_t area = uint32_t(scenario->mAreas.size() - 1);
    mPlayer->AddNoBuildZoneValue(area + 7, 0);
    EXPECT_TRUE(ZVUUIsTilePlaceable(mPlayer, kHouse, x, y, false, 0, false)) << "an area the scenario lacks";
    mPlayer->AddNoBuildZoneValue(area, 0);
    EXPECT_FALSE(ZVUUIsTilePlaceable(mPlayer, kHouse, x, y, false, 0, false)) << "inside the zone";
    EXPECT_TRUE(ZVUUIsTilePlaceable(mPlayer, kHouse, ox, oy, false, 0, false)) << "outside the zone";
    mPlayer->RemoveNoBuildZoneValue(area, 0);
    mPlayer->RemoveNoBuildZoneValue(area + 7, 0);
    EXPECT_TRUE(ZVUUIsTilePlaceable(mPlayer, kHouse, x, y, false, 0, false)) << "the zone taken away";
    scenario->mAreas.resize(areasBefore);
}

TEST_F(HeadlessSeams, AGameSpeedOrderScalesTheSimulationsStep)
{
    RunUntil([] { return false; }, 1); // the ticks' own length set
    const float normal = mPhysics->GetStepMilliseconds();
    ASSERT_GT(normal, 0.0f);
    for (const float speed : {2.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(speed);
        Send({new ZVMGameSpeed(speed)});
        EXPECT_FLOAT_EQ(gWorld.GetGameSpeed(), speed);
        EXPECT_FLOAT_EQ(mPhysics->GetStepMilliseconds(), normal * speed);
    }
}

// The game variant's time factors scale the pause gatherers and mines take
// per unit of the resource types 2 to 5; other types, and the standard
// variant, keep the rate.
TEST_F(HeadlessSeams, TheGameVariantsTimeFactorsScaleTheGatherPause)
{
    constexpr int32_t kRate = 300;
    const int32_t variant = gWorld.mGameOptions.mGameVariant;
    struct Case {
        int32_t variant, type, pause;
    };
    const Case cases[] = {{0, 2, kRate}, {0, 5, kRate}, {2, 1, kRate}, {2, 2, 450},
                          {2, 3, 450},   {2, 4, 450},   {2, 5, 450},   {2, 6, kRate}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << c.variant << ", type " << c.type);
        gWorld.mGameOptions.mGameVariant = c.variant;
        EXPECT_EQ(ZVGetGatherWorkTime(c.type, kRate), c.pause);
    }
    gWorld.mGameOptions.mGameVariant = variant;
}

// The random map's start lays its walls as a build-wall order lays them,
// on the line of tiles its reservation keeps: a staircase loses its corner
// points and the tiles off the map.
TEST_F(HeadlessSeams, ARandomMapsWallsAreLaidOnThePrunedLine)
{
    ZVInstallRandomMapStart();
    const ZVRandomMapUnitServices services = ZVGetRandomMapUnitServices();
    ZVGetGameStartSeams().generateRandomMap = nullptr;
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ASSERT_NE(services.mPruneWallLine, nullptr);
    ASSERT_NE(services.mPlanWall, nullptr);
    using P = U2DPoint<int32_t>;
    int32_t x = 0, y = 0;
    Ground(x, y);
    struct Case {
        const char* what;
        std::vector<P> line, kept;
    };
    const Case cases[] = {
        {"a straight line", {{x, y}, {x + 1, y}, {x + 2, y}}, {{x, y}, {x + 1, y}, {x + 2, y}}},
        {"a staircase",
         {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x + 2, y + 1}, {x + 2, y + 2}},
         {{x, y}, {x + 1, y + 1}, {x + 2, y + 2}}},
        {"off the map", {{-2, y}, {-1, y}, {x, y}}, {{x, y}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<P> line = c.line;
        services.mPruneWallLine(line);
        EXPECT_EQ(line, c.kept);
    }

    const ZVUnitClass* wall = nullptr;
    for (int32_t id = 0; id < 64 && wall == nullptr; ++id)
        if (const ZVUnitClass* c = ZVGetUnitClass(id); c != nullptr && c->IsBuilding()) wall = c;
    ASSERT_NE(wall, nullptr);
    std::vector<ZVRandomMapUnitServices::WallPiece> pieces;
    services.mPlanWall(x, y, x + 4, y, mPlayer, *wall, pieces);
    ASSERT_EQ(pieces.size(), 5u) << "a piece a tile";
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_FLOAT_EQ(pieces[i].mX, float(x) + float(i));
        EXPECT_FLOAT_EQ(pieces[i].mY, float(y));
    }
    EXPECT_NE(pieces.front().mConnections, 0u) << "the end piece joins its neighbour";
}

// A random map's start: every building it places for the players is
// finished with its completion counted, as a finished building's own
// completion leaves it.
TEST_F(HeadlessSampleGame, TheBuildingsARandomMapPlacesStandFinishedAndCounted)
{
    const std::string folder = GameFolder() + "/";
    ASSERT_EQ(ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                      FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), nullptr),
              0);
    ZVInstallRandomMapStart();
    ClearWorld();
    gWorld.SetRandomSeed(4242);
    ZVGameOptions options = TwoSides(0);
    options.mMapType = UWideString("Continental");
    UWideString error;
    ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
    ZVGetUnitServices().mMap = gGameState.mMap;
    AdoptTheGame();
    size_t buildings = 0;
    for (uint32_t number : {1u, 2u}) {
        RTSPlayer* player = gWorld.GetPlayer(number);
        ASSERT_NE(player, nullptr);
        for (RTSUnit* unit = player->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            if (full == nullptr || full->GetClass() == nullptr || !full->GetClass()->IsBuilding()) continue;
            ++buildings;
            SCOPED_TRACE(full->GetClass()->mId);
            EXPECT_EQ(full->mConstructionComplete, 1);
            EXPECT_EQ(full->mCompletionCounted, 1);
        }
    }
    EXPECT_GE(buildings, 2u) << "each side starts with a town centre";
    End();
    ZVGetGameStartSeams().generateRandomMap = nullptr;
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ZVRandomMap::ClearMapTypes();
}

} // namespace
