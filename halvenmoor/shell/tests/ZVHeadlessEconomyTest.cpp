// A headless game on the built data: the session gives the players their
// trees and population limits, town centres train villagers who join the
// world and the population, an advance moves the player to the next epoch,
// and a full population holds units back but not technologies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/network/NEMPlayerInput.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/comms/ZVSelectionSequence.h"
#include "halvenmoor/orders/ZVActiveGroup.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/unitclasses/ZVEventEffects.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/orders/ZVUUTargetSearch.h"
#include "halvenmoor/orders/ZVUUUnitSearches.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIHotKey.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/comms/ZVWorldExecution.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVInGameHotKeys.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/hud/ZVUIFMGMainGroup.h"
#include "halvenmoor/hud/ZVUIFMGResearchButton.h"
#include "halvenmoor/hud/ZVUIHotKeyManager.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/uishell/ZVUIEMGCommandEvents.h"
#include "halvenmoor/orders/ZVUGGather.h"
#include "halvenmoor/orders/ZVUGHealUnit.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/orders/ZVUUUnitTiles.h"
#include "halvenmoor/orders/ZVUUWorkHelpers.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVGroupPathRequests.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/shell/ZVDataPreLoading.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDataPath.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/shell/ZVGameSessionEconomy.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVStartupManager.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVPhysicsModel.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"
#include "halvenmoor/unitclasses/ZVEconomyServices.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/ZVWeaponServices.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVProduction.h"
#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVSight.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/effects/RTSEffect.h"
#include "halvenmoor/effects/RTSEffectManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/pathing/ZVPathQueries.h"
#include "halvenmoor/pathing/ZVHerd.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/ZVPlayWiringWalls.h"
#include "halvenmoor/hud/ZVUIBuildPlacement.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/comms/ZVMessage.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "TestFiles.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/util/UDataCompression.h"
#include "halvenmoor/shell/tests/SavedGameParts.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kShrineClass = 35;
constexpr int32_t kShrineSet = 440;
constexpr int32_t kWallClass = 469;
constexpr int32_t kGateClass = 444;
constexpr int32_t kBuildGate = 6115;
constexpr int32_t kBuildWall = 6114;
constexpr int32_t kTrainVillager = 6101;
constexpr int32_t kAdvanceToSix = 6190;
constexpr int32_t kFood = 2, kWood = 3, kGold = 5;
constexpr int32_t kHouseClass = 26, kBarracksClass = 27, kOakClass = 6, kBerryClass = 15, kDeerClass = 10;
constexpr int32_t kBuildHouse = 6110, kBuildBarracks = 6111;

class HeadlessEconomy : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
        mUnitsOutAtStart = ZVComplexUnit::GetPool().GetLiveCount();
    }
    void TearDown() override
    {
        End();
        // The cleared world gives every unit of its games back to the pool.
        EXPECT_EQ(ZVComplexUnit::GetPool().GetLiveCount(), mUnitsOutAtStart);
        Stop();
    }
    using HeadlessSampleWorld::Units;

    // The player has looked over the square of the side from (x, y), as a
    // player has seen the ground it builds on.
    void Explore(int32_t x, int32_t y, int32_t side) const
    {
        RTSMap* map = gWorld.GetMap();
        for (int32_t ty = y; ty < y + side; ++ty)
            for (int32_t tx = x; tx < x + side; ++tx) {
                RTSTile* tile = map != nullptr && tx >= 0 && ty >= 0 ? map->GetTileAt(uint32_t(tx), uint32_t(ty))
                                                                   : nullptr;
                if (tile != nullptr && tile->GetVisibilityCount(RTSPlayerSlot(mPlayer)) == 0)
                    tile->SetVisibilityCount(1, mPlayer);
            }
    }

    // What plays the opponent: a computer player (whose struck citizens
    // flee) or a second human (whose units stand where they are put).
    enum class Opponent { kComputer, kHuman };
    // One human player with `centres` finished town centres and an opponent
    // with one, started from the set-up options and adopted through the
    // pre-loading seam.
    void Begin(uint32_t seed, int centres, int32_t variant = 0, Opponent opponent = Opponent::kComputer)
    {
        ClearWorld();
        gWorld.SetRandomSeed(seed);
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 3;
        options.mMapSize = 0; // 48 x 48 tiles
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 13;
        options.mGameVariant = variant;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = opponent == Opponent::kHuman ? 1 : 0;
        if (opponent == Opponent::kHuman) options.mPlayerOptions[1].mPlayerName = UWideString("Bruno");
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        ZVUnitClass* centre = ZVGetUnitClass(kTownCentreClass);
        ASSERT_NE(centre, nullptr);
        // Around the middle of the map (a diamond in its square): the
        // player's centres in a row, the opponent's one away from them.
        for (int i = 0; i <= centres; ++i)
            AddPendingTownCentre(*centre, gGameState.GetPlayer(i < centres ? 1 : 2), 40.0f + 10.0f * float(i),
                                 i < centres ? 44.0f : 60.0f);
        AdoptTheGame();
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_NE(mPlayer->mTechTree, nullptr);
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit)) {
                u->mConstructionComplete = 1;
                u->SetHitPoints(u->GetMaxHitPoints(), true);
            }
        mPlayer->SetResource(kFood, 1000);
        mPlayer->SetResource(kGold, 1000);
    }
    std::vector<ZVComplexUnit*> Units(int32_t classId) const
    {
        std::vector<ZVComplexUnit*> out;
        for (RTSUnit* unit = mPlayer->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == classId &&
                full->mHitPoints > 0)
                out.push_back(full);
        }
        return out;
    }
    size_t UnitsInWorldList(int32_t classId) const
    {
        size_t n = 0;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld()) {
            auto* full = dynamic_cast<ZVComplexUnit*>(unit);
            if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == classId) ++n;
        }
        return n;
    }
    // The units of the class in the world's list, of any player.
    static std::vector<const ZVComplexUnit*> WorldUnitsOf(int32_t classId)
    {
        std::vector<const ZVComplexUnit*> out;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
                full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == classId)
                out.push_back(full);
        return out;
    }
    // A square wood of nature's oaks, side by side, west of the first town
    // centre, the running game's map analysed again; its trees by
    // column, then row. Null when the wood is no forest.
    ZVAIForest* PlantWood(int32_t side, int32_t& x0, int32_t& y0, std::vector<ZVComplexUnit*>& trees)
    {
        std::vector<ZVUnit*> all;
        ZVAIForest* forest = PlantWood(side, false, x0, y0, all);
        trees.clear();
        for (ZVUnit* t : all) trees.push_back(t->GetComplexUnit());
        return forest;
    }
    // The same with simple trees, as a random map plants them, when asked.
    ZVAIForest* PlantWood(int32_t side, bool simple, int32_t& x0, int32_t& y0, std::vector<ZVUnit*>& trees)
    {
        const ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        x0 = centre->GetTileX() - 12;
        y0 = centre->GetTileY() - 4;
        RTSPlayer* nature = gWorld.GetPlayer(0);
        trees.clear();
        for (int32_t dx = 0; dx < side; ++dx)
            for (int32_t dy = 0; dy < side; ++dy) {
                ZVUnit* t = simple ? ZVGetUnitClass(kOakClass)->CreateUnit(x0 + dx, y0 + dy, 0, false, nullptr, 0.0f)
                                   : Place(nature, kOakClass, x0 + dx, y0 + dy);
                if (t == nullptr || (t->GetComplexUnit() == nullptr) != simple) return nullptr;
                t->mResourceAmount = 100;
                trees.push_back(t);
            }
        if (gWorld.GetTerrainView() == nullptr) return nullptr;
        // New simple units stand on their tiles from the next step on.
        if (simple) RunUntil([] { return false; }, 1);
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
        return gAIContinentManager.GetForestAt(x0, y0);
    }
    ZVMessage* Select(const std::vector<uint32_t>& ids) const
    {
        return new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0);
    }
    int32_t Epoch() const { return mPlayer->mTechTree->mCurrentEpoch; }
    // Each tile's list of units, by tile.
    static std::map<std::pair<int32_t, int32_t>, std::multiset<uint32_t>> UnitsOnTiles()
    {
        std::map<std::pair<int32_t, int32_t>, std::multiset<uint32_t>> out;
        RTSMap* map = gWorld.GetMap();
        if (map == nullptr) return out;
        for (uint32_t y = 0; y < map->GetWidth(); ++y)
            for (uint32_t x = 0; x < map->GetWidth(); ++x)
                if (RTSTile* tile = map->GetTileAt(x, y))
                    for (RTSTUnitList* node = tile->GetUnitList(); node != nullptr; node = node->mNext)
                        out[{int32_t(x), int32_t(y)}].insert(node->mUnit->GetID());
        return out;
    }

    uint32_t mUnitsOutAtStart = 0;
};

// Two villagers and the advance from one town centre: the villagers come
// out beside it into the world's list and the population, the costs are
// taken exactly, and the player reaches epoch 6; a second run from the same
// start steps alike.
TEST_F(HeadlessEconomy, ATownCentreTrainsVillagersAndAdvancesTheEpoch)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(4242, 1);
        EXPECT_EQ(Epoch(), 5);
        EXPECT_EQ(mPlayer->mBasePopulationLimit, kzvDefaultBasePopulationLimit);
        const std::vector<ZVComplexUnit*> centres = Units(kTownCentreClass);
        ASSERT_EQ(centres.size(), 1u);
        for (int32_t item : {kTrainVillager, kTrainVillager, kAdvanceToSix})
            centres[0]->QueueProductionItem(item, false, true);
        EXPECT_EQ(mPlayer->GetResource(kFood), 1000 - 2 * 50 - 400);
        EXPECT_EQ(mPlayer->GetResource(kGold), 1000 - 100);
        runs.push_back(RunUntil([&] { return Epoch() == 6; }, 4000));
        EXPECT_EQ(Epoch(), 6);
        EXPECT_EQ(Units(kVillagerClass).size(), 2u);
        EXPECT_EQ(UnitsInWorldList(kVillagerClass), 2u);
        EXPECT_EQ(mPlayer->mPopulation, 2);
        EXPECT_EQ(mPlayer->GetResource(kFood), 500);
        for (ZVComplexUnit* villager : Units(kVillagerClass)) {
            // Beside the 4 x 4 footprint, not on it.
            const int32_t dx = villager->GetTileX() - centres[0]->GetTileX();
            const int32_t dy = villager->GetTileY() - centres[0]->GetTileY();
            EXPECT_TRUE(dx < 0 || dx >= 4 || dy < 0 || dy >= 4) << dx << " " << dy;
            EXPECT_LE(std::abs(dx), 10);
            EXPECT_LE(std::abs(dy), 10);
        }
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GT(runs[0].size(), 100u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Effects are shown only: runs whose effect manager sees the whole map (at
// "Graphics Quality" 100, and at 50 where the classes are made), with smoke
// on the villagers and the selected centre's markers kept each tick, step
// exactly as the headless run.
TEST_F(HeadlessEconomy, EffectsSeenOverTheWholeMapChangeNoChecksum)
{
    auto* cache = new RTSEffectManager(mPath);
    std::vector<std::vector<uint32_t>> runs;
    uint32_t madeAtFifty = 0;
    for (int32_t quality : {-1, 100, 50}) {
        SCOPED_TRACE(quality);
        Begin(4242, 1);
        const std::vector<ZVComplexUnit*> centres = Units(kTownCentreClass);
        ASSERT_EQ(centres.size(), 1u);
        Send({Select({centres[0]->GetID()})});
        for (int32_t item : {kTrainVillager, kTrainVillager, kAdvanceToSix})
            centres[0]->QueueProductionItem(item, false, true);
        ZVFXManager* fx = gWorld.GetFXManager();
        ASSERT_NE(fx, nullptr);
        if (quality >= 0) {
            ZVFXManager::Settings settings = fx->GetSettings();
            settings.mGraphicsQuality = quality;
            fx->SetSettings(settings);
            fx->SetVisibleArea(0, 0, 0, 0);
        }
        RTSEffect* smoke = cache->GetEffect(UWideString("smoke"));
        ASSERT_NE(smoke, nullptr);
        uint32_t step = 0;
        runs.push_back(RunUntil(
            [&] {
                if (quality >= 0 && ++step % 25 == 0)
                    for (ZVComplexUnit* villager : Units(kVillagerClass)) {
                        ZVEffectAttachment on;
                        on.mPrimaryUnitID = villager->GetID();
                        fx->CreateEffectOnUnit(smoke, 1.0f, 1.0f, on);
                    }
                if (quality == 50) madeAtFifty = std::max(madeAtFifty, fx->GetInstanceCount());
                return Epoch() == 6;
            },
            4000));
        smoke->Release();
        EXPECT_EQ(Epoch(), 6);
        End();
    }
    cache->RemoveAllEffects();
    delete cache;
    EXPECT_GT(madeAtFifty, 0u);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_GT(runs[0].size(), 100u);
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
}

// At the population limit the second villager waits while the other town
// centre's advance is researched.
TEST_F(HeadlessEconomy, AFullPopulationHoldsUnitsButNotTechnologies)
{
    Begin(99, 2);
    mPlayer->mBasePopulationLimit = 1;
    const std::vector<ZVComplexUnit*> centres = Units(kTownCentreClass);
    ASSERT_EQ(centres.size(), 2u);
    centres[0]->QueueProductionItem(kTrainVillager, false, true);
    centres[0]->QueueProductionItem(kTrainVillager, false, true);
    centres[1]->QueueProductionItem(kAdvanceToSix, false, true);
    RunUntil([&] { return Epoch() == 6; }, 4000);
    EXPECT_EQ(Epoch(), 6);
    // Long enough for the second villager, were there room.
    RunUntil([] { return false; }, 400);
    EXPECT_EQ(Units(kVillagerClass).size(), 1u);
    EXPECT_EQ(mPlayer->mPopulation, 1);
    // Room again: the waiting villager comes.
    mPlayer->mBasePopulationLimit = 5;
    RunUntil([&] { return Units(kVillagerClass).size() == 2; }, 800);
    EXPECT_EQ(Units(kVillagerClass).size(), 2u);
}

// Five finished walls of the player on a line become a gate in the running
// game: five parts of the gate class in the world's list, the walls gone
// after the step, the door parts closed; another player's walls stay walls.
TEST_F(HeadlessEconomy, FiveWallsBecomeAGateInARunningGame)
{
    Begin(5, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
    auto wallsAt = [&](RTSPlayer* owner, int32_t cy) {
        for (const auto& [tx, ty] : ZVUCGate::CollectGateLineTiles(x, cy, 1)) {
            ZVComplexUnit* wall = ZVUUCreateUnit(owner, kWallClass, tx, ty, true, 0.0f);
            ASSERT_NE(wall, nullptr);
            wall->SetHitPoints(wall->GetMaxHitPoints(), true);
            wall->mConstructionComplete = 1;
        }
    };
    wallsAt(mPlayer, y);
    wallsAt(gWorld.GetPlayer(2), y + 4);
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(Units(kWallClass).size(), 5u);
    // The gate's node opens once the wall's is researched.
    EXPECT_FALSE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1)) << "the gate not yet offered";
    mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
    EXPECT_FALSE(ZVUCGate::PlaceGate(x, y + 4, mPlayer->GetPlayerNumber(), kBuildGate, 1)) << "another player's walls";
    ASSERT_TRUE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1));
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(Units(kWallClass).size(), 0u);
    EXPECT_EQ(Units(kGateClass).size(), 5u);
    EXPECT_EQ(UnitsInWorldList(kGateClass), 5u);
    EXPECT_EQ(UnitsInWorldList(kWallClass), 5u) << "the other player's";
    int closed = 0;
    for (ZVComplexUnit* part : Units(kGateClass)) closed += part->mEconomy.mOpenFraction == 0.0f ? 1 : 0;
    EXPECT_EQ(closed, 5);
}

// In the scenario editor no tick comes to put a replacement in place, so a
// gate made of five walls takes their place at once: its parts in the
// world's list, the walls gone.
TEST_F(HeadlessEconomy, InTheEditorFiveWallsBecomeAGateWithoutATick)
{
    Begin(5, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
    for (const auto& [tx, ty] : ZVUCGate::CollectGateLineTiles(x, y, 1)) {
        ZVComplexUnit* wall = ZVUUCreateUnit(mPlayer, kWallClass, tx, ty, true, 0.0f);
        ASSERT_NE(wall, nullptr);
        wall->SetHitPoints(wall->GetMaxHitPoints(), true);
        wall->mConstructionComplete = 1;
    }
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(Units(kWallClass).size(), 5u);
    mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
    ZVEconomyServices& economy = ZVGetEconomyServices();
    economy.mEditorMode = true;
    const bool placed = ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1);
    economy.mEditorMode = false;
    ASSERT_TRUE(placed);
    EXPECT_EQ(Units(kWallClass).size(), 0u) << "nothing waits for a tick";
    EXPECT_EQ(UnitsInWorldList(kWallClass), 0u);
    EXPECT_EQ(Units(kGateClass).size(), 5u);
    EXPECT_EQ(UnitsInWorldList(kGateClass), 5u);
    // The next tick finds nothing left to do.
    RunUntil([] { return false; }, 2);
    EXPECT_EQ(Units(kGateClass).size(), 5u);
    EXPECT_EQ(UnitsInWorldList(kGateClass), 5u);
}

// Saved halfway through the first villager, with the second and the advance
// queued, and loaded into the emptied world: the game goes on with the
// unbroken run's checksums (the loaded trees replay their researched and
// obsolete nodes), and the queue finishes alike.
TEST_F(HeadlessEconomy, AGameSavedInProductionGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(777, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    for (int32_t item : {kTrainVillager, kTrainVillager, kAdvanceToSix}) centre->QueueProductionItem(item, false, true);
    RunUntil([] { return false; }, 200);
    ASSERT_EQ(Units(kVillagerClass).size(), 1u);
    ASSERT_EQ(ZVSaveGame(UWideString("economy.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 600);
    EXPECT_EQ(Epoch(), 6);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("economy.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(mPlayer->mTechTree, nullptr);
    EXPECT_EQ(Epoch(), 5);
    EXPECT_EQ(Units(kVillagerClass).size(), 1u);
    EXPECT_EQ(RunUntil([] { return false; }, 600), unbroken);
    EXPECT_EQ(Epoch(), 6);
    EXPECT_EQ(Units(kVillagerClass).size(), 2u);
    End();
    gSaveLoadThreadManager.Stop();
}

// A technology queued in a building is unavailable until it is done or
// given up, so the same order again is refused. The saved tree keeps only
// what is researched: after the load the technology waiting in the queue is
// unavailable again, and the order is refused as in the unbroken game.
TEST_F(HeadlessEconomy, ATechnologyWaitingInAQueueAtASaveStaysUnavailableAfterTheLoad)
{
    constexpr int32_t kBetterGathering = 6150; // 100 food, 50 wood
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(777, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    for (int32_t item : {kTrainVillager, kBetterGathering}) centre->QueueProductionItem(item, false, true);
    ASSERT_FALSE(mPlayer->mTechTree->GetNode(kBetterGathering)->IsAvailable());
    ASSERT_EQ(ZVSaveGame(UWideString("queued.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("queued.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(mPlayer->mTechTree, nullptr);
    EXPECT_FALSE(mPlayer->mTechTree->GetNode(kBetterGathering)->IsAvailable());
    centre = Units(kTownCentreClass).at(0);
    ASSERT_EQ(centre->mProductionQueue.size(), 2u);
    const int32_t food = mPlayer->GetResource(kFood);
    centre->QueueProductionItem(kBetterGathering, false, true);
    EXPECT_EQ(centre->mProductionQueue.size(), 2u);
    EXPECT_EQ(mPlayer->GetResource(kFood), food);
    End();
    gSaveLoadThreadManager.Stop();
}

// The map analysis is made again when a game is loaded: the choke points
// and rectangle areas (numbers, serials, tiles, labels; the sample map's
// open meadow has none) of the loaded game are the saved game's, and the
// town registered after the analysis keeps its serial.
TEST_F(HeadlessEconomy, ALoadedGameAnalysesItsMapAlike)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(777, 1);
    RunUntil([] { return false; }, 20);
    const std::string analysed = gAIContinentManager.FormatAnalysisDigest();
    const std::size_t chokes = gAIContinentManager.GetChokePointTableSize();
    const ZVAIArea* town = gAIContinentManager.FindArea(mPlayer->GetTownAt(0)->GetSerial());
    ASSERT_EQ(town, mPlayer->GetTownAt(0));
    const std::uint32_t townSerial = town->GetSerial();
    ASSERT_EQ(ZVSaveGame(UWideString("analysis.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();
    // Nothing of the analysis is carried over to the load.
    gAIContinentManager.Clear();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("analysis.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(gAIContinentManager.GetChokePointTableSize(), chokes);
    EXPECT_EQ(gAIContinentManager.FormatAnalysisDigest(), analysed);
    ASSERT_GT(mPlayer->GetTownCount(), 0u);
    EXPECT_EQ(mPlayer->GetTownAt(0)->GetSerial(), townSerial);
    End();
    gSaveLoadThreadManager.Stop();
}

// Two players allied both ways, each training villagers; one of the
// second player's villagers goes over to the first, whose finished shrine
// is its power building. Saved at step 300 and loaded, the game goes on with
// the unbroken run's checksums, the alliance, the converted villager and the
// power building's power intact.
TEST_F(HeadlessEconomy, TwoAlliedPlayersSavedAndLoadedGoOnAlike)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(2024, 1);
    auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->mTechTree, nullptr);
    other->SetResource(kFood, 1000);
    mPlayer->SetStance(other, 0, 1);
    other->SetStance(mPlayer, 0, 1);
    ASSERT_TRUE(mPlayer->IsAlliedWith(other));
    ASSERT_TRUE(other->IsAlliedWith(mPlayer));

    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    ZVComplexUnit* shrine = ZVUUCreateUnit(mPlayer, kShrineClass, centre->GetTileX() + 8, centre->GetTileY(), true, 0.0f);
    ASSERT_NE(shrine, nullptr);
    shrine->SetHitPoints(shrine->GetMaxHitPoints(), true);
    shrine->mConstructionComplete = 1;
    mPlayer->OnPowerBuildingCompleted(*shrine);
    ASSERT_EQ(mPlayer->mPowerUnits.size(), 1u);
    // Its power (kind 6) heals the villagers' set.
    EXPECT_EQ(mPlayer->mRegenerationEnabled, 1);
    EXPECT_EQ(mPlayer->mRegeneratingClasses, kShrineSet);

    for (int32_t item : {kTrainVillager, kTrainVillager}) centre->QueueProductionItem(item, false, true);
    ZVComplexUnit* theirs = nullptr;
    for (RTSUnit* unit = other->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->GetClass()->mId == kTownCentreClass)
            theirs = full;
    ASSERT_NE(theirs, nullptr);
    theirs->QueueProductionItem(kTrainVillager, false, true);
    RunUntil([&] { return other->mPopulation == 1; }, 400);
    ASSERT_EQ(other->mPopulation, 1);
    ZVComplexUnit* convert = nullptr;
    for (RTSUnit* unit = other->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->GetClass()->mId == kVillagerClass)
            convert = full;
    ASSERT_NE(convert, nullptr);
    ASSERT_NE(ZVUUConvertUnit(convert, mPlayer->GetPlayerNumber(), true, 0, 0), nullptr);
    RunUntil([] { return false; }, 300 - uint32_t(mPhysics->GetStepCount()));
    ASSERT_EQ(mPhysics->GetStepCount(), 300u);

    ASSERT_EQ(ZVSaveGame(UWideString("allies.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 400);
    const size_t villagers = Units(kVillagerClass).size();
    EXPECT_EQ(villagers, 3u) << "two trained and one converted";
    EXPECT_EQ(UnitsInWorldList(kVillagerClass), 3u) << "the converted villager is a unit of the world";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("allies.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_TRUE(mPlayer != nullptr && other != nullptr);
    EXPECT_TRUE(mPlayer->IsAlliedWith(other));
    EXPECT_TRUE(other->IsAlliedWith(mPlayer));
    EXPECT_EQ(mPlayer->mPowerUnits.size(), 1u);
    EXPECT_EQ(mPlayer->mRegenerationEnabled, 1);
    EXPECT_EQ(mPlayer->mRegeneratingClasses, kShrineSet);
    EXPECT_EQ(other->mPopulation, 0);
    EXPECT_EQ(RunUntil([] { return false; }, 400), unbroken);
    EXPECT_EQ(Units(kVillagerClass).size(), villagers);
    End();
    gSaveLoadThreadManager.Stop();
}

// A villager ordered through the message path (selection, then "path to")
// walks to a point ten tiles away and stops there; the same orders from the
// same start give the same checksums.
TEST_F(HeadlessEconomy, AVillagerOrderedToAPointWalksThere)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(31, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 4, y0 = centre->GetTileY() - 4;
        ZVComplexUnit* villager = ZVUUCreateUnit(mPlayer, kVillagerClass, x0, y0, true, 0.0f);
        ASSERT_NE(villager, nullptr);
        villager->mConstructionComplete = 1;
        villager->SetHitPoints(villager->GetMaxHitPoints(), true);
        RunUntil([] { return false; }, 2);
        ASSERT_GT(villager->GetMaxVelocity(), 0.0f);
        const float tx = float(x0 - 10), ty = float(y0);
        const uint8_t slot = mPlayer->GetControllingSlot();
        auto* select = new ZVMSelectUnits({villager->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0);
        select->SetOriginatingSlot(slot);
        auto* move = new ZVMPathTo(tx, ty, 0, 0, 0, 0);
        move->SetOriginatingSlot(slot);
        mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, 2, 10, false, false));
        mPhysics->QueueMessageLocked(select);
        mPhysics->QueueMessageLocked(move);
        mPhysics->RunReleasedSteps();
        ASSERT_NE(villager->GetStateCode(), int32_t(kzvStateIdle)) << "the order started a move";
        const std::vector<uint32_t> sums = RunUntil([&] { return villager->GetStateCode() == int32_t(kzvStateIdle); }, 600);
        runs.push_back(sums);
        EXPECT_LT(sums.size(), 600u) << "state " << villager->GetStateCode();
        const float dx = villager->GetPosition3D().GetX() - tx, dy = villager->GetPosition3D().GetY() - ty;
        EXPECT_LT(dx * dx + dy * dy, 0.25f) << villager->GetPosition3D().GetX() << ", " << villager->GetPosition3D().GetY();
        EXPECT_TRUE(villager->mWaypoints.empty());
        // Arrived, it stays.
        const GE3DPoint at = villager->GetPosition3D();
        RunUntil([] { return false; }, 50);
        EXPECT_EQ(villager->GetPosition3D().GetX(), at.GetX());
        EXPECT_EQ(villager->GetPosition3D().GetY(), at.GetY());
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Villagers ordered on while their first paths are still being searched
// (in the order's own tick, or in the next with searches still queued) end
// where the second order sends them; queued behind instead,
// they go to both in turn; the same orders from the same start give the
// same checksums.
TEST_F(HeadlessEconomy, AnOrderGivenWhileAPathIsPendingIsKept)
{
    struct Case {
        const char* mName;
        bool mSameTick;
        uint8_t mQueue;
        uint8_t mGroupMovement;
    };
    const Case cases[] = {{"same tick", true, 0, 0},         {"same tick, queued", true, 1, 0},
                          {"next tick", false, 0, 0},        {"next tick, queued", false, 1, 0},
                          {"group, same tick", true, 0, 1},  {"group, next tick, queued", false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        std::vector<std::vector<uint32_t>> runs;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            Begin(31, 1);
            // The members' own searches are the ones pending here: the group
            // takes no route search of its own (its routes have their tests).
            ZVRemoveGroupPathRequests();
            ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
            const int32_t x0 = centre->GetTileX() - 6, y0 = centre->GetTileY() - 6;
            std::vector<ZVComplexUnit*> villagers;
            std::vector<uint32_t> ids;
            for (int i = 0; i < 16; ++i) {
                ZVComplexUnit* v = Place(mPlayer, kVillagerClass, x0 + 2 * (i % 4), y0 - 2 * (i / 4));
                ASSERT_NE(v, nullptr);
                villagers.push_back(v);
                ids.push_back(v->GetID());
            }
            RunUntil([] { return false; }, 2);
            const float ax = float(x0 - 24), ay = float(y0 + 20);
            const float bx = float(x0 + 4), by = float(y0 - 16);
            if (c.mSameTick) {
                Send({Select(ids), new ZVMPathTo(ax, ay, 0, 0, 0, c.mGroupMovement),
                      new ZVMPathTo(bx, by, 0, 0, 0, c.mGroupMovement, c.mQueue)});
            } else {
                Send({Select(ids), new ZVMPathTo(ax, ay, 0, 0, 0, c.mGroupMovement)});
                EXPECT_TRUE(std::any_of(villagers.begin(), villagers.end(), ZVIsUnitPathPending))
                    << "some first searches are still queued";
                Send({new ZVMPathTo(bx, by, 0, 0, 0, c.mGroupMovement, c.mQueue)});
            }
            std::vector<bool> passedA(villagers.size(), false);
            const std::vector<uint32_t> sums = RunUntil(
                [&] {
                    bool resting = true;
                    for (size_t i = 0; i < villagers.size(); ++i) {
                        const ZVComplexUnit* v = villagers[i];
                        const float dx = v->GetPosition3D().GetX() - ax, dy = v->GetPosition3D().GetY() - ay;
                        if (dx * dx + dy * dy < 25.0f) passedA[i] = true;
                        resting = resting && v->GetStateCode() == int32_t(kzvStateIdle) && v->GetCurrentGoal() == nullptr;
                    }
                    return resting;
                },
                4000);
            runs.push_back(sums);
            EXPECT_LT(sums.size(), 4000u);
            for (size_t i = 0; i < villagers.size(); ++i) {
                const ZVComplexUnit* v = villagers[i];
                const float dx = v->GetPosition3D().GetX() - bx, dy = v->GetPosition3D().GetY() - by;
                EXPECT_LT(dx * dx + dy * dy, 25.0f) << i << ": " << v->GetPosition3D().GetX() << ", "
                                                    << v->GetPosition3D().GetY() << " state " << v->GetStateCode();
                EXPECT_EQ(passedA[i], c.mQueue != 0) << i;
            }
            End();
        }
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// Villagers saved while some of their searches are still queued: the saved
// game keeps where those searches go, a load asks for them again, and the
// villagers arrive as in the unbroken game; two loads of the save step
// alike.
TEST_F(HeadlessEconomy, SearchesQueuedAtASaveAreAskedForAgainAfterTheLoad)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(31, 1);
    // The members' own searches are what the save keeps: the group takes no
    // route search of its own here.
    ZVRemoveGroupPathRequests();
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 6, y0 = centre->GetTileY() - 6;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 16; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, x0 + 2 * (i % 4), y0 - 2 * (i / 4));
        ASSERT_NE(v, nullptr);
        ids.push_back(v->GetID());
    }
    RunUntil([] { return false; }, 2);
    const float tx = float(x0 - 24), ty = float(y0 + 20);
    Send({Select(ids), new ZVMPathTo(tx, ty, 0, 0, 0, 0)});
    std::vector<uint32_t> pending;
    for (uint32_t id : ids)
        if (ZVIsUnitPathPending(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)))) pending.push_back(id);
    ASSERT_FALSE(pending.empty()) << "some searches are still queued at the save";
    ASSERT_EQ(ZVSaveGame(UWideString("queued.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto arrived = [&] {
        for (uint32_t id : ids) {
            const auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            if (v == nullptr) return false;
            const float dx = v->GetPosition3D().GetX() - tx, dy = v->GetPosition3D().GetY() - ty;
            if (dx * dx + dy * dy > 64.0f || v->GetCurrentGoal() != nullptr) return false;
        }
        return true;
    };
    EXPECT_LT(RunUntil(arrived, 3000).size(), 3000u) << "the unbroken game arrives";
    End();

    std::vector<std::vector<uint32_t>> loads;
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString("queued.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        for (uint32_t id : pending) {
            const auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v->mPendingPathRequest, 0) << id;
            // Asked for again: queued once more, or already delivered whole.
            const bool whole = !v->mWaypoints.empty() &&
                               std::abs(v->mWaypoints.front().mPoint.GetX() - tx) <= 1.5f &&
                               std::abs(v->mWaypoints.front().mPoint.GetY() - ty) <= 1.5f;
            EXPECT_TRUE(ZVIsUnitPathPending(v) || whole) << id;
        }
        const std::vector<uint32_t> sums = RunUntil(arrived, 3000);
        EXPECT_LT(sums.size(), 3000u) << "the loaded game arrives";
        loads.push_back(sums);
        End();
    }
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0], loads[1]);
    gSaveLoadThreadManager.Stop();
}

// The rules' hit-point bonus (the "sturdy" variant: half the base again
// for everyone) is part of the players' class values, which a load reads
// back as the class's own with the saved improvements: the loaded game
// raises them again, and its units keep their saved hit points and the
// unbroken game's checksums.
TEST_F(HeadlessEconomy, ALoadedGameKeepsTheRulesHitPointBonus)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(41, 1, 2);
    const ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const uint32_t centreId = centre->GetID();
    const int32_t base = centre->GetClass()->mMaxHitPoints;
    const int32_t raised = int32_t(std::floor(float(base) * 1.5f + 0.5f));
    ASSERT_GT(base, 0);
    ASSERT_EQ(centre->GetMaxHitPoints(), raised);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, centre->GetTileX() - 5, centre->GetTileY() - 5);
    ASSERT_NE(villager, nullptr);
    const uint32_t villagerId = villager->GetID();
    const int32_t villagerMax = villager->GetMaxHitPoints();
    EXPECT_GT(villagerMax, villager->GetClass()->mMaxHitPoints);
    villager->SetHitPoints(villagerMax - 3, false);
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(ZVSaveGame(UWideString("sturdy.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 40);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("sturdy.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    const auto* loadedCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centreId));
    const auto* loadedVillager = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(villagerId));
    ASSERT_NE(loadedCentre, nullptr);
    ASSERT_NE(loadedVillager, nullptr);
    EXPECT_EQ(loadedCentre->GetMaxHitPoints(), raised);
    EXPECT_EQ(loadedCentre->mHitPoints, raised);
    EXPECT_EQ(loadedVillager->GetMaxHitPoints(), villagerMax);
    EXPECT_EQ(loadedVillager->mHitPoints, villagerMax - 3);
    EXPECT_EQ(RunUntil([] { return false; }, 40), unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

// The powers of a player's custom civilisation are not saved as granted: a
// loaded game hands them to their player again, and to no other.
TEST_F(HeadlessEconomy, ABoughtPowerReachesItsPlayerAgainInALoadedGame)
{
    constexpr int32_t kSharedDelivery = 97; // ability flag 97 - 38
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(43, 1);
    EXPECT_FALSE(mPlayer->HasAbilityFlag(kSharedDelivery - 38));
    mPlayer->mCustomCivilization.mBoughtPowers = {uint16_t(kSharedDelivery)};
    ASSERT_EQ(ZVSaveGame(UWideString("bought.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("bought.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    const auto* opponent = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(opponent, nullptr);
    EXPECT_TRUE(mPlayer->HasAbilityFlag(kSharedDelivery - 38));
    EXPECT_FALSE(opponent->HasAbilityFlag(kSharedDelivery - 38));
    End();
    gSaveLoadThreadManager.Stop();
}

// A game saved, loaded into the emptied world and saved again under the
// same name gives the same file, but for the date of the save: at the
// start, with units walking, with production and research under way, and
// with a unit gone over to another player.
TEST_F(HeadlessEconomy, AGameLoadedAndSavedAgainGivesTheSameFile)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const std::string path = folder.Path() + "/data/Saved Games/again.zvs";

    auto walking = [&] {
        Begin(31, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        std::vector<uint32_t> ids;
        for (int i = 0; i < 3; ++i) {
            ZVComplexUnit* villager =
                ZVUUCreateUnit(mPlayer, kVillagerClass, centre->GetTileX() - 4, centre->GetTileY() - 4 + 2 * i, true, 0.0f);
            ASSERT_NE(villager, nullptr);
            villager->mConstructionComplete = 1;
            villager->SetHitPoints(villager->GetMaxHitPoints(), true);
            ids.push_back(villager->GetID());
        }
        RunUntil([] { return false; }, 2);
        const uint8_t slot = mPlayer->GetControllingSlot();
        auto* select = new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0);
        select->SetOriginatingSlot(slot);
        auto* move = new ZVMPathTo(float(centre->GetTileX() - 14), float(centre->GetTileY()), 0, 0, 0, 1);
        move->SetOriginatingSlot(slot);
        mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, 2, 10, false, false));
        mPhysics->QueueMessageLocked(select);
        mPhysics->QueueMessageLocked(move);
        mPhysics->RunReleasedSteps();
        RunUntil([] { return false; }, 25);
    };
    auto producing = [&] {
        Begin(777, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        for (int32_t item : {kTrainVillager, kTrainVillager, kAdvanceToSix}) centre->QueueProductionItem(item, false, true);
        RunUntil([] { return false; }, 200);
        ASSERT_EQ(Units(kVillagerClass).size(), 1u);
    };
    auto converted = [&] {
        Begin(2024, 1);
        auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(other, nullptr);
        other->SetResource(kFood, 1000);
        mPlayer->SetStance(other, 0, 1);
        ZVComplexUnit* theirs = nullptr;
        for (RTSUnit* unit = other->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->GetClass()->mId == kTownCentreClass)
                theirs = full;
        ASSERT_NE(theirs, nullptr);
        theirs->QueueProductionItem(kTrainVillager, false, true);
        RunUntil([&] { return other->mPopulation == 1; }, 400);
        ZVComplexUnit* convert = nullptr;
        for (RTSUnit* unit = other->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit); full != nullptr && full->GetClass()->mId == kVillagerClass)
                convert = full;
        ASSERT_NE(convert, nullptr);
        ASSERT_NE(ZVUUConvertUnit(convert, mPlayer->GetPlayerNumber(), true, 0, 0), nullptr);
        RunUntil([] { return false; }, 20);
    };
    const struct {
        const char* name;
        std::function<void()> make;
    } situations[] = {
        {"at the start", [&] { Begin(4242, 1); }},
        {"walking", walking},
        {"training and researching", producing},
        {"with a converted unit", converted},
    };
    for (const auto& situation : situations) {
        SCOPED_TRACE(situation.name);
        situation.make();
        if (HasFatalFailure()) return;
        ASSERT_EQ(ZVSaveGame(UWideString("again.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint8_t> first = ReadWholeFile(path);
        std::map<uint32_t, std::string> fieldsBefore;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) {
                fieldsBefore[unit->GetID()] = full->DumpFields();
                // Units made before their player had its class values (the
                // town centres here) have them too.
                EXPECT_NE(full->GetStats(), nullptr) << unit->GetID();
            }
        const std::map<std::pair<int32_t, int32_t>, std::multiset<uint32_t>> tilesBefore = UnitsOnTiles();
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString("again.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        ASSERT_EQ(ZVSaveGame(UWideString("again.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint8_t> second = ReadWholeFile(path);
        // The tiles list the same units as before the save.
        EXPECT_EQ(UnitsOnTiles(), tilesBefore);
        // Every unit comes back with the fields it was saved with.
        std::map<uint32_t, std::string> fieldsAfter;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) fieldsAfter[unit->GetID()] = full->DumpFields();
        EXPECT_EQ(fieldsAfter.size(), fieldsBefore.size());
        for (const auto& [id, fields] : fieldsAfter) {
            std::istringstream x(fieldsBefore[id]), y(fields);
            std::string lx, ly;
            while (std::getline(x, lx) && std::getline(y, ly))
                if (lx != ly) ADD_FAILURE() << "unit " << id << ": saved " << lx << ", loaded " << ly;
        }
        End();
        const SavedGameParts a = TakeApart(first), b = TakeApart(second);
        ASSERT_EQ(a.mError, "");
        ASSERT_EQ(b.mError, "");
        EXPECT_EQ(a.mChunks.size(), 12u);
        EXPECT_EQ(first.size(), second.size());
        EXPECT_EQ(U32At(first, first.size() - 4), U32At(second, second.size() - 4)) << "the stamp";
        for (const std::string& difference : Differences(a, b)) ADD_FAILURE() << difference;
    }
    gSaveLoadThreadManager.Stop();
}

// Every tile's sight count of every player comes back from a saved game as
// the running game had it: a house built from its site (its footprint
// sight became its full sight), a villager trained (it sees from where it
// came out), a villager killed (its body sees its footprint) and one killed
// whose body left the game (its sight went with it).
TEST_F(HeadlessEconomy, SightCountsComeBackFromASavedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    // The program's start lays out the sight circles once.
    ZVSightBuildRings();
    auto counts = [] {
        std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint16_t> out;
        RTSMap* map = gWorld.GetMap();
        if (map == nullptr) return out;
        for (uint32_t y = 0; y < map->GetWidth(); ++y)
            for (uint32_t x = 0; x < map->GetWidth(); ++x)
                if (RTSTile* tile = map->GetTileAt(x, y); tile != nullptr && tile->GetVisibilityCounts() != nullptr)
                    for (uint32_t slot = 0; slot < map->GetPlayerCount(); ++slot)
                        if (const uint16_t n = tile->GetVisibilityCount(slot); n != 0) out[{x, y, slot}] = n;
        return out;
    };
    auto builtAndTrained = [&] {
        Begin(77, 1);
        mPlayer->SetResource(kWood, 500);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 4, y0 = centre->GetTileY() - 4;
        ZVComplexUnit* builder = Place(mPlayer, kVillagerClass, x0, y0);
        ASSERT_NE(builder, nullptr);
        RunUntil([] { return false; }, 2);
        Explore(x0 - 6, y0, 2);
        Send({Select({builder->GetID()}), new ZVMBuildUnit(float(x0 - 6), float(y0), kBuildHouse, 0, 0.0f)});
        ASSERT_EQ(Units(kHouseClass).size(), 1u);
        ZVComplexUnit* house = Units(kHouseClass).at(0);
        centre->QueueProductionItem(kTrainVillager, false, true);
        RunUntil([&] { return house->mConstructionComplete != 0 && Units(kVillagerClass).size() == 2; }, 6000);
        ASSERT_EQ(house->mConstructionComplete, 1);
        ASSERT_EQ(Units(kVillagerClass).size(), 2u);
        // The builder walks away from the house.
        Send({Select({builder->GetID()}), new ZVMPathTo(float(x0 + 8), float(y0 - 8), 0, 0, 0, 0)});
        RunUntil([] { return false; }, 300);
    };
    auto killed = [&](bool leaves) {
        Begin(13, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        ZVComplexUnit* victim = Place(mPlayer, kVillagerClass, centre->GetTileX() - 9, centre->GetTileY() - 9);
        ASSERT_NE(victim, nullptr);
        const uint32_t id = victim->GetID();
        RunUntil([] { return false; }, 2);
        Send({Select({id}), new ZVMKillUnit(0)});
        RunUntil([] { return false; }, 5);
        ASSERT_EQ(victim->mHitPoints, 0);
        if (leaves) {
            // The body's removal, as its owner's removal pass makes it.
            mPlayer->QueueUnitRemoval(*victim, false);
            RunUntil([] { return false; }, 2);
            ASSERT_EQ(gWorld.GetUnit(id), nullptr);
        }
    };
    const struct {
        const char* name;
        std::function<void()> make;
    } situations[] = {
        {"a house built and a villager trained", builtAndTrained},
        {"a villager's body", [&] { killed(false); }},
        {"a body gone", [&] { killed(true); }},
    };
    for (const auto& situation : situations) {
        SCOPED_TRACE(situation.name);
        situation.make();
        if (HasFatalFailure()) return;
        const auto before = counts();
        ASSERT_EQ(ZVSaveGame(UWideString("sight.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString("sight.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const auto after = counts();
        EXPECT_EQ(after.size(), before.size());
        size_t differing = 0;
        for (const auto& [where, n] : before) {
            const auto found = after.find(where);
            const uint16_t m = found != after.end() ? found->second : 0;
            if (m != n && ++differing <= 8)
                ADD_FAILURE() << "tile (" << std::get<0>(where) << ", " << std::get<1>(where) << ") player "
                              << std::get<2>(where) << ": " << n << " in the game, " << m << " loaded";
        }
        EXPECT_EQ(differing, 0u);
        End();
    }
    gSaveLoadThreadManager.Stop();
}

// Two villagers saved on their way to build a house: loaded, they go on in
// the states they were saved in (their behaviour records come back with
// the saved codes), reach the site and build as in the unbroken run, step
// for step.
TEST_F(HeadlessEconomy, VillagersSavedOnTheirWayToBuildGoOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(77, 1);
    mPlayer->SetResource(kWood, 500);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 4, y0 = centre->GetTileY() - 4;
    ZVComplexUnit* a = Place(mPlayer, kVillagerClass, x0, y0);
    ZVComplexUnit* b = Place(mPlayer, kVillagerClass, x0 + 1, y0);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    const uint32_t ids[2] = {a->GetID(), b->GetID()};
    RunUntil([] { return false; }, 2);
    Explore(x0 - 8, y0, 2);
    Send({Select({ids[0], ids[1]}), new ZVMBuildUnit(float(x0 - 8), float(y0), kBuildHouse, 0, 0.0f)});
    RunUntil([] { return false; }, 20);
    const int32_t walking = a->GetStateCode();
    ASSERT_NE(walking, int32_t(kzvStateIdle));
    ASSERT_NE(walking, int32_t(kzvStateRepairBuilding));
    ASSERT_EQ(ZVSaveGame(UWideString("builders.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 900);
    ASSERT_EQ(Units(kHouseClass).size(), 1u);
    EXPECT_EQ(Units(kHouseClass).at(0)->mConstructionComplete, 1) << "villager state " << a->GetStateCode();
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("builders.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    for (uint32_t id : ids) {
        auto* loaded = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetStateCode(), walking);
        EXPECT_NE(loaded->mStateRecord, nullptr) << "the loaded state has its record";
    }
    EXPECT_EQ(RunUntil([] { return false; }, 900), unbroken);
    ASSERT_EQ(Units(kHouseClass).size(), 1u);
    EXPECT_EQ(Units(kHouseClass).at(0)->mConstructionComplete, 1);
    End();
    gSaveLoadThreadManager.Stop();
}

// Two villagers ordered through the message path to build a house, and one
// to build a barracks queued behind it: both buildings are placed at once,
// paid for, and built to completion; two runs step alike.
TEST_F(HeadlessEconomy, VillagersOrderedToBuildFinishTheirBuildings)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(77, 1);
        mPlayer->SetResource(kWood, 500);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 4, y0 = centre->GetTileY() - 4;
        ZVComplexUnit* a = Place(mPlayer, kVillagerClass, x0, y0);
        ZVComplexUnit* b = Place(mPlayer, kVillagerClass, x0 + 1, y0);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        RunUntil([] { return false; }, 2);
        const float hx = float(x0 - 6), hy = float(y0);
        Explore(x0 - 6, y0, 8);
        Send({Select({a->GetID(), b->GetID()}), new ZVMBuildUnit(hx, hy, kBuildHouse, 0, 0.0f),
              new ZVMBuildUnit(hx, hy + 5.0f, kBuildBarracks, 1, 0.0f)});
        ASSERT_EQ(Units(kHouseClass).size(), 1u);
        ASSERT_EQ(Units(kBarracksClass).size(), 1u);
        EXPECT_EQ(mPlayer->GetResource(kWood), 500 - 30 - 125);
        ZVComplexUnit* house = Units(kHouseClass).at(0);
        ZVComplexUnit* barracks = Units(kBarracksClass).at(0);
        EXPECT_EQ(house->GetTileX(), int32_t(hx));
        EXPECT_EQ(house->GetTileY(), int32_t(hy));
        EXPECT_EQ(house->mConstructionComplete, 0);
        const std::vector<uint32_t> sums = RunUntil(
            [&] { return house->mConstructionComplete != 0 && barracks->mConstructionComplete != 0; }, 6000);
        EXPECT_EQ(house->mConstructionComplete, 1) << "villager state " << a->GetStateCode();
        EXPECT_EQ(barracks->mConstructionComplete, 1) << "villager state " << b->GetStateCode();
        EXPECT_EQ(house->mHitPoints, house->GetMaxHitPoints());
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// A building is paid for once, when it is placed: the villager raising it
// spends nothing more, whether it is a house or a farm.
TEST_F(HeadlessEconomy, ABuildingPaidAtItsPlacementCostsNothingMoreToRaise)
{
    constexpr int32_t kPlantFarm = 6117, kFarmClass = 1597;
    const struct Case {
        const char* name;
        int32_t node, siteClass, price;
    } cases[] = {
        {"a house", kBuildHouse, kHouseClass, 30},
        {"a farm", kPlantFarm, kFarmClass, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(77, 1);
        mPlayer->SetResource(kWood, 500);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 4, y0 = centre->GetTileY() - 4;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0, y0);
        ASSERT_NE(villager, nullptr);
        RunUntil([] { return false; }, 2);
        Explore(x0 - 6, y0, 8);
        const size_t before = Units(c.siteClass).size();
        Send({Select({villager->GetID()}), new ZVMBuildUnit(float(x0 - 6), float(y0), c.node, 0, 0.0f)});
        ASSERT_EQ(Units(c.siteClass).size(), before + 1);
        EXPECT_EQ(mPlayer->GetResource(kWood), 500 - c.price);
        ZVComplexUnit* site = Units(c.siteClass).back();
        RunUntil([&] { return site->mConstructionComplete != 0; }, 6000);
        EXPECT_EQ(site->mConstructionComplete, 1) << "villager state " << villager->GetStateCode();
        EXPECT_EQ(mPlayer->GetResource(kWood), 500 - c.price);
        End();
    }
}

// A villager that stands a short walk from the site it is ordered to
// build (beside it, two tiles away on each side, or a little off its tile's
// centre) walks up and finishes the building: a barracks and a house.
TEST_F(HeadlessEconomy, AVillagerOrderedToBuildABarracksNearByFinishesIt)
{
    struct Case {
        const char* name;
        uint32_t node;
        int32_t buildingClass;
        float dx, dy; // the villager's place from the site's corner tile
    } cases[] = {
        {"barracks, two tiles north", kBuildBarracks, kBarracksClass, 0.0f, -2.0f},
        {"barracks, two tiles west", kBuildBarracks, kBarracksClass, -2.0f, 1.0f},
        {"barracks, beside the corner", kBuildBarracks, kBarracksClass, -1.0f, -1.0f},
        {"barracks, far away", kBuildBarracks, kBarracksClass, -9.0f, 0.0f},
        {"house, two tiles north off the centre", kBuildHouse, kHouseClass, -0.05f, -2.01f},
        {"house, two tiles south", kBuildHouse, kHouseClass, 0.0f, 4.0f},
        {"house, two tiles east", kBuildHouse, kHouseClass, 4.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(77, 1);
        mPlayer->SetResource(kWood, 500);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t sx = centre->GetTileX() - 12, sy = centre->GetTileY() - 8;
        const float vx = float(sx) + c.dx, vy = float(sy) + c.dy;
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, int32_t(std::floor(vx + 0.5f)), int32_t(std::floor(vy + 0.5f)));
        ASSERT_NE(v, nullptr);
        v->SetPosition2D(vx, vy, true);
        RunUntil([] { return false; }, 2);
        Explore(sx, sy, 3);
        Send({Select({v->GetID()}), new ZVMBuildUnit(float(sx), float(sy), c.node, 0, 0.0f)});
        ASSERT_EQ(Units(c.buildingClass).size(), 1u);
        ZVComplexUnit* site = Units(c.buildingClass).at(0);
        RunUntil([&] { return site->mConstructionComplete != 0; }, 9000);
        EXPECT_EQ(site->mConstructionComplete, 1)
            << "villager state " << v->GetStateCode() << " at " << v->mPosition.GetX() << " " << v->mPosition.GetY()
            << ", site at " << site->GetTileX() << " " << site->GetTileY() << ", hit points " << site->mHitPoints;
        // Done, the villager is free for other work.
        RunUntil([] { return false; }, 40);
        EXPECT_TRUE(v->mBuilderQueue.empty());
        EXPECT_EQ(v->GetStateCode(), int32_t(kzvStateIdle));
        if (c.buildingClass == kBarracksClass && site->mConstructionComplete != 0) {
            // The finished barracks trains what needs a barracks.
            const int32_t food = mPlayer->GetResource(kFood);
            Send({Select({site->GetID()}), new ZVMResearchTechnology(site->GetID(), 6102 /* train a spearman */, 0)});
            EXPECT_TRUE(site->mProductionItemId == 6102 || site->mProductionQueue.size() == 1u);
            EXPECT_EQ(mPlayer->GetResource(kFood), food - 40);
        }
        End();
    }
}

// A site is refused where another building's footprint reaches into it,
// also when that building's corner lies before the site's (the building is
// listed on its corner tile only), and taken where the footprints only
// touch: nothing is paid for a refused one.
TEST_F(HeadlessEconomy, ABuildingIsNotPlacedIntoAnotherBuildingsFootprint)
{
    struct Case {
        const char* name;
        int32_t dx, dy; // the house's corner from the barracks' (three tiles wide)
        bool placed;
    } cases[] = {
        {"on the barracks' corner", 0, 0, false},     {"inside, past its corner", 1, 1, false},
        {"on its far row", 2, 2, false},              {"overlapping its first column", -1, 1, false},
        {"overlapping its first row", 1, -1, false},  {"beside it, east", 3, 0, true},
        {"beside it, south", 0, 3, true},             {"beside it, before its corner", -2, -2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(77, 1);
        mPlayer->SetResource(kWood, 500);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t bx = centre->GetTileX() - 12, by = centre->GetTileY() - 8;
        ASSERT_NE(Place(mPlayer, kBarracksClass, bx, by), nullptr);
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, bx - 5, by + 6);
        ASSERT_NE(v, nullptr);
        RunUntil([] { return false; }, 2);
        Explore(bx - 4, by - 4, 11);
        Send({Select({v->GetID()}), new ZVMBuildUnit(float(bx + c.dx), float(by + c.dy), kBuildHouse, 0, 0.0f)});
        EXPECT_EQ(Units(kHouseClass).size(), c.placed ? 1u : 0u);
        EXPECT_EQ(mPlayer->GetResource(kWood), c.placed ? 500 - 30 : 500);
        End();
    }
}

// A villager ordered to gather a tree (a berry bush) cuts wood (picks
// food) and carries it to the town centre until the player's stock has
// risen by several loads; nothing is lost on the way, and two runs step
// alike.
// The resource is a full unit, or a simple one as the random maps and the
// classes' own creation make trees and bushes. A deer is killed first.
TEST_F(HeadlessEconomy, AVillagerOrderedToGatherBringsItHome)
{
    // The descriptor cache of the program's start: it times the strikes
    // that kill the deer first.
    RTSUnitManager cache(mPath);
    struct Case {
        const char* name;
        int32_t resourceClass, resource;
        bool simple;
    };
    for (const Case& c : {Case{"wood", kOakClass, kWood, false}, Case{"food", kBerryClass, kFood, false},
                          Case{"wood of a simple tree", kOakClass, kWood, true},
                          Case{"food of a simple bush", kBerryClass, kFood, true},
                          Case{"food of a deer", kDeerClass, kFood, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> runs;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            Begin(13, 1);
            mPlayer->SetResource(c.resource, 0);
            ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
            const int32_t x0 = centre->GetTileX() - 2, y0 = centre->GetTileY() - 2;
            ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0, y0);
            ZVUnit* source = c.simple ? ZVGetUnitClass(c.resourceClass)->CreateUnit(x0 - 6, y0 - 3, 0, false, nullptr, 0.0f)
                                      : Place(gWorld.GetPlayer(0), c.resourceClass, x0 - 6, y0 - 3);
            ASSERT_TRUE(villager != nullptr && source != nullptr);
            EXPECT_EQ(source->GetComplexUnit() == nullptr, c.simple);
            if (c.simple) {
                EXPECT_GT(source->mResourceAmount, 0) << "the class gives a new resource its amount";
            }
            source->mResourceAmount = 100;
            RunUntil([] { return false; }, 2);
            Send({Select({villager->GetID()}), new ZVMGatherResource(source->GetID(), 0)});
            const std::vector<uint32_t> sums =
                RunUntil([&] { return mPlayer->GetResource(c.resource) >= 30; }, 8000);
            EXPECT_GE(mPlayer->GetResource(c.resource), 30)
                << "villager state " << villager->GetStateCode() << " carrying " << villager->mResourceAmount;
            EXPECT_EQ(source->mResourceAmount + mPlayer->GetResource(c.resource) + villager->mResourceAmount, 100);
            if (c.resourceClass == kDeerClass) {
                EXPECT_LE(source->mHitPoints, 0) << "the deer was killed before it was gathered";
            }
            runs.push_back(sums);
            End();
        }
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], runs[1]);
    }
    ZVReleaseSimulationDescriptors();
}

// A villager whose resource runs out with no other of its kind in reach
// brings the last load home and then stands idle, free for new work (it
// does not walk between the storage and the spent resource for ever).
TEST_F(HeadlessEconomy, AVillagerWhoseResourceRunsOutBringsTheRestHomeAndStandsIdle)
{
    struct Case {
        const char* name;
        int32_t resourceClass, resource;
        bool simple;
    };
    for (const Case& c : {Case{"a full bush", kBerryClass, kFood, false}, Case{"a simple tree", kOakClass, kWood, true}}) {
        SCOPED_TRACE(c.name);
        Begin(13, 1);
        mPlayer->SetResource(c.resource, 0);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 2, y0 = centre->GetTileY() - 2;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0, y0);
        ZVUnit* source = c.simple ? ZVGetUnitClass(c.resourceClass)->CreateUnit(x0 - 6, y0 - 3, 0, false, nullptr, 0.0f)
                                  : Place(gWorld.GetPlayer(0), c.resourceClass, x0 - 6, y0 - 3);
        ASSERT_TRUE(villager != nullptr && source != nullptr);
        source->Reference();
        source->mResourceAmount = 15; // a load and a half
        RunUntil([] { return false; }, 2);
        Send({Select({villager->GetID()}), new ZVMGatherResource(source->GetID(), 0)});
        RunUntil([&] { return mPlayer->GetResource(c.resource) == 15 && villager->GetCurrentGoal() == nullptr; }, 8000);
        EXPECT_EQ(mPlayer->GetResource(c.resource), 15);
        EXPECT_EQ(source->mResourceAmount, 0);
        EXPECT_EQ(villager->mResourceAmount, 0);
        EXPECT_EQ(villager->GetCurrentGoal(), nullptr) << "villager state " << villager->GetStateCode();
        source->ReleaseReference(); // before the world goes
        End();
    }
}

// The selected town centre trains the villager a research message names,
// paid at once; a second town centre not selected trains nothing, and a
// message naming a foreign building changes nothing.
TEST_F(HeadlessEconomy, ASelectedTownCentreTrainsFromTheMessage)
{
    Begin(8, 2);
    const std::vector<ZVComplexUnit*> centres = Units(kTownCentreClass);
    ASSERT_EQ(centres.size(), 2u);
    Send({Select({centres[0]->GetID()}), new ZVMResearchTechnology(centres[0]->GetID(), kTrainVillager, 0)});
    EXPECT_EQ(mPlayer->GetResource(kFood), 1000 - 50);
    RunUntil([&] { return Units(kVillagerClass).size() == 1; }, 2000);
    ASSERT_EQ(Units(kVillagerClass).size(), 1u);
    const int32_t dx = Units(kVillagerClass)[0]->GetTileX() - centres[0]->GetTileX();
    EXPECT_LE(std::abs(dx), 6) << "beside the selected centre";
    RunUntil([] { return false; }, 400);
    EXPECT_EQ(Units(kVillagerClass).size(), 1u);
    // The five-times flag queues five.
    Send({Select({centres[1]->GetID()}), new ZVMResearchTechnology(centres[1]->GetID(), kTrainVillager, 1)});
    EXPECT_EQ(mPlayer->GetResource(kFood), 1000 - 6 * 50);
}


// Orders that must change nothing: the building, its price and the
// builders stay as they were, and only a refused price is told (event kind
// 13: short of wood) to the player.
TEST_F(HeadlessEconomy, RefusedConstructionAndGatheringOrdersChangeNothing)
{
    enum class Ground { Seen, Unseen, Water };
    struct Case {
        const char* name;
        int32_t wood;
        float dx, dy;         // the place, from the villager's tile
        int32_t node;
        bool emptyTree;
        bool gather;
        bool wallOfAnother;
        int32_t eventKind;    // 0: no event
        Ground ground;        // what the place's far tile is
    };
    const Case cases[] = {
        {"too little wood for a house", 10, -6, 0, kBuildHouse, false, false, false, 13, Ground::Seen},
        {"a house on the town centre", 500, 2, 2, kBuildHouse, false, false, false, 0, Ground::Seen},
        {"a house off the map", 500, -500, 0, kBuildHouse, false, false, false, 0, Ground::Seen},
        {"a node that is no building", 500, -6, 0, 999999, false, false, false, 0, Ground::Seen},
        {"a tree that holds nothing", 500, 0, 0, 0, true, true, false, 0, Ground::Seen},
        {"a wall named for another player", 500, -6, 0, kBuildWall, false, false, true, 0, Ground::Seen},
        {"a house reaching onto ground never seen", 500, -6, 0, kBuildHouse, false, false, false, 0, Ground::Unseen},
        {"a house reaching into the water", 500, -6, 0, kBuildHouse, false, false, false, 0, Ground::Water},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(21, 1);
        mPlayer->SetResource(kWood, c.wood);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 2, y0 = centre->GetTileY() - 2;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0, y0);
        ZVComplexUnit* tree = Place(gWorld.GetPlayer(0), kOakClass, x0 - 6, y0 - 3);
        ASSERT_TRUE(villager != nullptr && tree != nullptr);
        tree->mResourceAmount = c.emptyTree ? 0 : 100;
        RunUntil([] { return false; }, 2);
        const size_t events = mPlayer->mEvents.mEvents.size();
        const size_t units = UnitsInWorldList(kHouseClass) + UnitsInWorldList(kWallClass);
        const float x = float(x0) + c.dx, y = float(y0) + c.dy;
        if (c.ground != Ground::Seen) {
            // The far tile of the house's square.
            const int32_t fx = int32_t(x) + 1, fy = int32_t(y) + 1;
            RTSTile* far = gWorld.GetMap()->GetTileAt(uint32_t(fx), uint32_t(fy));
            ASSERT_NE(far, nullptr);
            if (c.ground == Ground::Unseen) far->SetVisibilityCount(0, mPlayer);
            else far->SetTerrainKind(krtsKindDeepWater, fx, fy, gWorld.GetMap());
        }
        ZVMessage* order = nullptr;
        if (c.gather) order = new ZVMGatherResource(tree->GetID(), 0);
        else if (c.wallOfAnother) order = new ZVMBuildWall(x, y, x, y + 4.0f, uint32_t(c.node), 2);
        else order = new ZVMBuildUnit(x, y, uint32_t(c.node), 0, 0.0f);
        Send({Select({villager->GetID()}), order});
        RunUntil([] { return false; }, 2);
        EXPECT_EQ(UnitsInWorldList(kHouseClass) + UnitsInWorldList(kWallClass), units);
        EXPECT_EQ(mPlayer->GetResource(kWood), c.wood);
        EXPECT_EQ(villager->GetCurrentGoal(), nullptr);
        EXPECT_TRUE(villager->mBuilderQueue.empty());
        if (c.eventKind == 0) {
            EXPECT_EQ(mPlayer->mEvents.mEvents.size(), events);
        } else {
            ASSERT_EQ(mPlayer->mEvents.mEvents.size(), events + 1);
            EXPECT_EQ(mPlayer->mEvents.mEvents.front()->mType, c.eventKind);
        }
        End();
    }
}

// An order naming a foreign unit's selection acts on nothing: the other
// player's villager, selected alone to be looked at, is not sent to build.
TEST_F(HeadlessEconomy, AnotherPlayersVillagerCannotBeOrderedToBuild)
{
    Begin(22, 1);
    mPlayer->SetResource(kWood, 500);
    auto* other = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(other, nullptr);
    other->SetResource(kWood, 500);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    ZVComplexUnit* theirs = Place(other, kVillagerClass, centre->GetTileX() - 3, centre->GetTileY() - 3);
    ASSERT_NE(theirs, nullptr);
    RunUntil([] { return false; }, 2);
    Send({Select({theirs->GetID()}),
          new ZVMBuildUnit(float(theirs->GetTileX() - 6), float(theirs->GetTileY()), kBuildHouse, 0, 0.0f)});
    EXPECT_EQ(UnitsInWorldList(kHouseClass), 0u);
    EXPECT_EQ(mPlayer->GetResource(kWood), 500);
    EXPECT_EQ(other->GetResource(kWood), 500);
    EXPECT_TRUE(theirs->mBuilderQueue.empty());
}


// A villager ordered to repair a damaged house walks to it and brings it
// back to full hit points, paying its share of the price; queued behind, a
// second repair waits its turn.
TEST_F(HeadlessEconomy, AVillagerOrderedToRepairMendsTheHouse)
{
    Begin(31, 1);
    mPlayer->SetResource(kWood, 500);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 3, y0 = centre->GetTileY() - 3;
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0, y0);
    ZVComplexUnit* near = Place(mPlayer, kHouseClass, x0 - 6, y0);
    ZVComplexUnit* far = Place(mPlayer, kHouseClass, x0 - 6, y0 + 5);
    ASSERT_TRUE(villager != nullptr && near != nullptr && far != nullptr);
    near->SetHitPoints(near->GetMaxHitPoints() / 2, true);
    far->SetHitPoints(far->GetMaxHitPoints() - 20, true);
    RunUntil([] { return false; }, 2);
    Send({Select({villager->GetID()}), new ZVMRepairUnit(near->GetID(), 0), new ZVMRepairUnit(far->GetID(), 1)});
    ASSERT_EQ(villager->mBuilderQueue.size(), 2u);
    RunUntil([&] { return far->mHitPoints == far->GetMaxHitPoints(); }, 8000);
    EXPECT_EQ(near->mHitPoints, near->GetMaxHitPoints()) << "villager state " << villager->GetStateCode();
    EXPECT_EQ(far->mHitPoints, far->GetMaxHitPoints()) << "villager state " << villager->GetStateCode();
    // The repairs were paid their share of the house's price: some wood,
    // never more than the mended share (half a house and 20 hit points).
    const ZVTechTreeNode* node = mPlayer->GetTechTree()->GetNode(near->GetClass()->mTechNodeId);
    ASSERT_NE(node, nullptr);
    const int32_t price = node->GetCost(kWood, 0, 1.0f), most = near->GetMaxHitPoints();
    const int32_t mended = (most - most / 2) + 20;
    EXPECT_LT(mPlayer->GetResource(kWood), 500);
    EXPECT_GE(mPlayer->GetResource(kWood), 500 - price * mended / most);
    // Both mended, the list empties and the villager rests.
    RunUntil([] { return false; }, 100);
    EXPECT_TRUE(villager->mBuilderQueue.empty());
    EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateIdle));
}

// A villager that finished building looks for its next work there: it
// works the farm it built, or builds the player's next site close by; a site
// too far off or one already finished is left alone, and the villager
// rests. The farm is approached from its diagonal neighbour.
TEST_F(HeadlessEconomy, AVillagerThatFinishedBuildingTakesUpTheNextWorkThere)
{
    constexpr int32_t kFarmClass = 1597;
    struct Case {
        const char* name;
        int32_t siteClass;
        int32_t nextDx;    // the second site's tile from the first (0: none)
        bool nextFinished;
        bool takesNext;    // the second site is built unordered
        bool farms;        // the villager works the site it built
    } cases[] = {
        {"a farm nobody works yet", kFarmClass, 0, false, false, true},
        {"a house with the next site three tiles off", kHouseClass, 3, false, true, false},
        {"a house with the next site six tiles off", kHouseClass, 6, false, false, false},
        {"a house beside a finished one", kHouseClass, 3, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(31, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 8, y0 = centre->GetTileY() - 6;
        Explore(x0 - 4, y0 - 4, 16);
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0 + 2, y0 + 3);
        ZVComplexUnit* site = ZVUUCreateUnit(mPlayer, c.siteClass, x0, y0, true, 0.0f);
        ZVComplexUnit* next = c.nextDx == 0        ? nullptr
                              : c.nextFinished ? Place(mPlayer, kHouseClass, x0 - c.nextDx, y0)
                                               : ZVUUCreateUnit(mPlayer, kHouseClass, x0 - c.nextDx, y0, true, 0.0f);
        ASSERT_TRUE(villager != nullptr && site != nullptr && (c.nextDx == 0 || next != nullptr));
        RunUntil([] { return false; }, 2);
        Send({Select({villager->GetID()}), new ZVMRepairUnit(site->GetID(), 0)});
        RunUntil([&] { return site->mConstructionComplete != 0; }, 6000);
        ASSERT_EQ(site->mConstructionComplete, 1) << "villager state " << villager->GetStateCode();
        RunUntil([] { return false; }, 40);
        const auto* gather = dynamic_cast<const ZVUGGather*>(villager->GetCurrentGoal());
        EXPECT_EQ(gather != nullptr && gather->GetResource() == site, c.farms)
            << "villager state " << villager->GetStateCode();
        if (c.farms) {
            const int32_t food = mPlayer->GetResource(kFood);
            RunUntil([&] { return mPlayer->GetResource(kFood) > food; }, 6000);
            EXPECT_GT(mPlayer->GetResource(kFood), food) << "villager state " << villager->GetStateCode();
        }
        if (next != nullptr && !c.nextFinished) {
            RunUntil([&] { return next->mConstructionComplete != 0; }, 6000);
            EXPECT_EQ(next->mConstructionComplete != 0, c.takesNext) << "villager state " << villager->GetStateCode();
        }
        if (!c.farms) {
            RunUntil([] { return false; }, 40);
            EXPECT_EQ(villager->GetStateCode(), int32_t(kzvStateIdle));
        }
        End();
    }
}

// More villagers than there are places at a bush: once every place is
// taken the others wait beside it, carrying nothing, and each one leaving
// with a full load calls a waiting one in, so more villagers bring food
// home than the bush has places.
TEST_F(HeadlessEconomy, GatherersWaitBesideACrowdedBushUntilAPlaceIsFree)
{
    Begin(13, 1);
    mPlayer->SetResource(kFood, 0);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 2, y0 = centre->GetTileY() - 2;
    auto* bush = static_cast<ZVUnit*>(Place(gWorld.GetPlayer(0), kBerryClass, x0 - 7, y0 - 3));
    ASSERT_NE(bush, nullptr);
    bush->mResourceAmount = 5000;
    std::vector<ZVComplexUnit*> villagers;
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 24; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, x0 - 2 + i % 6, y0 + 3 + i / 6);
        ASSERT_NE(v, nullptr);
        villagers.push_back(v);
        ids.push_back(v->GetID());
    }
    RunUntil([] { return false; }, 2);
    Send({Select(ids), new ZVMGatherResource(bush->GetID(), 0)});
    const auto full = [&] {
        const auto* goal = dynamic_cast<const ZVUGGather*>(villagers.front()->GetCurrentGoal());
        return goal != nullptr && !goal->IsOpenPositionAvailable(*villagers.front());
    };
    const auto waiting = [&] {
        return std::count_if(villagers.begin(), villagers.end(), [](const ZVComplexUnit* v) {
            return v->GetStateCode() == int32_t(kzvStateWaitForOpenPosition);
        });
    };
    RunUntil([&] { return full() && waiting() > 0; }, 2000);
    ASSERT_TRUE(full());
    ASSERT_GT(waiting(), 0);
    const int32_t places = gWorld.GetGathererCount(bush);
    EXPECT_LT(places, int32_t(villagers.size()));
    for (const ZVComplexUnit* v : villagers)
        if (v->GetStateCode() == int32_t(kzvStateWaitForOpenPosition)) {
            const float dx = v->mLocation.GetX() - bush->mPosition.GetX();
            const float dy = v->mLocation.GetY() - bush->mPosition.GetY();
            EXPECT_LE(dx * dx + dy * dy, 8.0f) << "a waiting villager stands beside the bush";
            EXPECT_EQ(v->mResourceAmount, 0);
        }
    std::vector<bool> carried(villagers.size(), false);
    const auto carriers = [&] { return std::count(carried.begin(), carried.end(), true); };
    RunUntil(
        [&] {
            for (size_t i = 0; i < villagers.size(); ++i)
                if (villagers[i]->mResourceAmount > 0) carried[i] = true;
            return carriers() >= places + 8;
        },
        8000);
    EXPECT_GE(carriers(), places + 8) << waiting() << " waiting";
    EXPECT_LE(gWorld.GetGathererCount(bush), places);
    End();
}

// With one place at a bush, villagers sent to it together take turns: the
// first one gathers, the others walk to their waiting place beside it and
// wait there, from whichever side they come. The free spot a waiting place
// takes may lie on the edge of its tile, where a walk from that side ends
// just short of the tile, and the villagers sent at once crowd round the
// one place they chose: each must still be found waiting and be called in.
// Every one of them picks food, and none is left on the way to its place.
TEST_F(HeadlessEconomy, VillagersWaitingForTheOnePlaceAtABushTakeTurnsFromAnySide)
{
    struct Case {
        const char* name;
        int32_t dx, dy; // where the villagers start, from the bush
    };
    for (const Case& c : {Case{"from the west", -10, 0}, Case{"from the north", 0, -9}, Case{"from the south-east", 7, 6}}) {
        SCOPED_TRACE(c.name);
        Begin(13, 1);
        const ZVWaitingGathererHooks saved = ZVGetWaitingGathererHooks();
        ZVGetWaitingGathererHooks().mGatherersPerResource = [](const RTSPlayer*) { return 1; };
        mPlayer->SetResource(kFood, 0);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t bx = centre->GetTileX() - 9, by = centre->GetTileY() - 5;
        auto* bush = static_cast<ZVUnit*>(Place(gWorld.GetPlayer(0), kBerryClass, bx, by));
        ASSERT_NE(bush, nullptr);
        bush->mResourceAmount = 1000;
        std::vector<ZVComplexUnit*> villagers;
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < 3; ++i) {
            ZVComplexUnit* v = Place(mPlayer, kVillagerClass, bx + c.dx - i % 2, by + c.dy + i / 2);
            ASSERT_NE(v, nullptr);
            villagers.push_back(v);
            ids.push_back(v->GetID());
        }
        RunUntil([] { return false; }, 2);
        Send({Select(ids), new ZVMGatherResource(bush->GetID(), 0)});
        std::vector<bool> picked(villagers.size(), false);
        bool waited = false;
        int32_t most = 0;
        RunUntil(
            [&] {
                for (size_t i = 0; i < villagers.size(); ++i) {
                    if (villagers[i]->mResourceAmount > 0) picked[i] = true;
                    waited = waited || villagers[i]->GetStateCode() == int32_t(kzvStateWaitForOpenPosition);
                }
                most = std::max(most, gWorld.GetGathererCount(bush));
                return std::count(picked.begin(), picked.end(), true) == 3;
            },
            6000);
        EXPECT_TRUE(waited);
        EXPECT_EQ(most, 1) << "one place";
        for (size_t i = 0; i < villagers.size(); ++i) {
            const ZVComplexUnit& v = *villagers[i];
            EXPECT_TRUE(picked[i]) << "villager " << i << " in state " << v.GetStateCode() << " at "
                                   << v.mLocation.GetX() << " " << v.mLocation.GetY();
            EXPECT_NE(v.GetStateCode(), int32_t(kzvStateMoveToWaitingArea)) << "villager " << i;
        }
        ZVGetWaitingGathererHooks() = saved;
        End();
    }
}

// A player lets no more of its villagers gather at one resource than its
// variant limit (the game variant's six, or what civilisation power 48 or
// 64 raised it to), though the bush has places for more: the others wait
// beside it and have their turns. A computer player plans with the same
// limit.
TEST_F(HeadlessEconomy, VillagersAtOneBushAreNoMoreThanTheirPlayersVariantLimit)
{
    constexpr int32_t kVillagers = 9;
    struct Case {
        const char* name;
        int32_t limit; // 0: as the game gives it
    };
    for (const Case& c : {Case{"the game variant's limit", 0}, Case{"raised by a power", 8}}) {
        SCOPED_TRACE(c.name);
        Begin(13, 1);
        ASSERT_EQ(mPlayer->mVariantLimit, ZVCivPowersManager::GetGameVariantLimit());
        if (c.limit > 0) mPlayer->mVariantLimit = c.limit;
        const int32_t limit = mPlayer->mVariantLimit;
        auto* opponent = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(opponent, nullptr);
        ASSERT_NE(opponent->GetComputerPlayer(), nullptr);
        opponent->mVariantLimit = limit;
        const auto perResource = ZVGetWaitingGathererHooks().mGatherersPerResource;
        EXPECT_EQ(perResource != nullptr ? perResource(opponent) : -1, limit) << "the computer player's limit";
        EXPECT_EQ(ZVGetGatherServices().mGatheringPowerBaseCount, ZVCivPowersManager::GetGameVariantLimit())
            << "the gathering power drains for each gatherer beyond the variant's own limit";

        mPlayer->SetResource(kFood, 0);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t bx = centre->GetTileX() - 9, by = centre->GetTileY() - 5;
        auto* bush = static_cast<ZVUnit*>(Place(gWorld.GetPlayer(0), kBerryClass, bx, by));
        ASSERT_NE(bush, nullptr);
        bush->mResourceAmount = 5000;
        std::vector<ZVComplexUnit*> villagers;
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < kVillagers; ++i) {
            ZVComplexUnit* v = Place(mPlayer, kVillagerClass, bx - 6 - i % 3, by - 1 + i / 3);
            ASSERT_NE(v, nullptr);
            villagers.push_back(v);
            ids.push_back(v->GetID());
        }
        RunUntil([] { return false; }, 2);
        Send({Select(ids), new ZVMGatherResource(bush->GetID(), 0)});
        int32_t most = 0;
        std::vector<bool> picked(villagers.size(), false);
        RunUntil(
            [&] {
                most = std::max(most, gWorld.GetGathererCount(bush));
                for (size_t i = 0; i < villagers.size(); ++i)
                    if (villagers[i]->mResourceAmount > 0) picked[i] = true;
                return std::count(picked.begin(), picked.end(), true) == kVillagers;
            },
            6000);
        EXPECT_EQ(most, limit) << "villagers gathering at the bush at once";
        EXPECT_EQ(std::count(picked.begin(), picked.end(), true), kVillagers) << "villagers that picked berries";
        End();
    }
}

// A bush as the random maps put it down (a simple unit) counts the villagers
// that hold its places as a full one does: with two places, the others
// wait beside it and are called in by turns. A game saved while they wait
// counts them again when it is loaded and goes on as the unbroken run.
TEST_F(HeadlessEconomy, VillagersWaitAtACrowdedSimpleBushAlsoInALoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const ZVWaitingGathererHooks saved = ZVGetWaitingGathererHooks();
    ZVGetWaitingGathererHooks().mGatherersPerResource = [](const RTSPlayer*) { return 2; };

    Begin(13, 1);
    mPlayer->SetResource(kFood, 0);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t bx = centre->GetTileX() - 8, by = centre->GetTileY() - 5;
    ZVUnit* bush = ZVGetUnitClass(kBerryClass)->CreateUnit(bx, by, 0, false, nullptr, 0.0f);
    ASSERT_NE(bush, nullptr);
    ASSERT_EQ(bush->GetComplexUnit(), nullptr);
    bush->mResourceAmount = 1000;
    std::vector<ZVComplexUnit*> villagers;
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < 5; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, bx + 6 + i % 2, by + i / 2);
        ASSERT_NE(v, nullptr);
        villagers.push_back(v);
        ids.push_back(v->GetID());
    }
    RunUntil([] { return false; }, 2);
    // The world gives the bush its id as it takes it in.
    const uint32_t bushId = bush->GetID();
    Send({Select(ids), new ZVMGatherResource(bushId, 0)});
    const auto waiting = [&] {
        return std::count_if(villagers.begin(), villagers.end(), [](const ZVComplexUnit* v) {
            return v->GetStateCode() == int32_t(kzvStateWaitForOpenPosition);
        });
    };
    int32_t most = 0;
    RunUntil(
        [&] {
            most = std::max(most, gWorld.GetGathererCount(bush));
            return waiting() >= 2 && gWorld.GetGathererCount(bush) == 2;
        },
        3000);
    ASSERT_GE(waiting(), 2);
    ASSERT_EQ(gWorld.GetGathererCount(bush), 2);
    ASSERT_EQ(ZVSaveGame(UWideString("bush.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    std::vector<bool> picked(villagers.size(), false);
    const std::vector<uint32_t> unbroken = RunUntil(
        [&] {
            for (size_t i = 0; i < villagers.size(); ++i)
                if (villagers[i]->mResourceAmount > 0) picked[i] = true;
            most = std::max(most, gWorld.GetGathererCount(bush));
            return false;
        },
        3000);
    EXPECT_EQ(most, 2) << "two places";
    EXPECT_EQ(std::count(picked.begin(), picked.end(), true), 5) << "each picks in turn";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("bush.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    const auto* loadedBush = dynamic_cast<const ZVUnit*>(gWorld.GetUnit(bushId));
    ASSERT_NE(loadedBush, nullptr);
    EXPECT_EQ(gWorld.GetGathererCount(loadedBush), 2) << "the places are held again";
    EXPECT_EQ(RunUntil([] { return false; }, 3000), unbroken);
    End();
    gSaveLoadThreadManager.Stop();
    ZVGetWaitingGathererHooks() = saved;
}

// A villager sent to a bush from farther than six tiles walks to its
// waiting place beside the bush first, and from there on to a free place
// without stopping to wait; from nearer it walks straight to the bush.
// Its trips from the town centre, ten tiles off, go the same way, and it
// goes on bringing food home.
TEST_F(HeadlessEconomy, AGathererFromFarOffGoesByItsWaitingPlaceWithoutStopping)
{
    struct Case {
        const char* name;
        int32_t dx, dy; // where the villager starts, from the bush
        bool byTheWaitingPlace;
    } cases[] = {
        {"ten tiles west", -10, 0, true},
        {"five tiles off along each axis", 5, -5, true},
        {"four tiles west", -4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(13, 1);
        mPlayer->SetResource(kFood, 0);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t bx = centre->GetTileX() - 9, by = centre->GetTileY() - 5;
        auto* bush = static_cast<ZVUnit*>(Place(gWorld.GetPlayer(0), kBerryClass, bx, by));
        ASSERT_NE(bush, nullptr);
        bush->mResourceAmount = 1000;
        ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, bx + c.dx, by + c.dy);
        ASSERT_NE(villager, nullptr);
        RunUntil([] { return false; }, 2);
        Send({Select({villager->GetID()}), new ZVMGatherResource(bush->GetID(), 0)});
        const auto goal = [&] { return dynamic_cast<const ZVUGGather*>(villager->GetCurrentGoal()); };
        bool waitingLeg = false, stopped = false;
        // Where the villager stood as it left its waiting place for the bush.
        float leftX = 0.0f, leftY = 0.0f;
        GE3DPoint place;
        RunUntil(
            [&] {
                const ZVUGGather* g = goal();
                if (g != nullptr && g->IsWaiting()) {
                    waitingLeg = true;
                    place = g->GetWaitingArea();
                } else if (waitingLeg && g != nullptr && g->IsGathering() && leftX == 0.0f) {
                    leftX = villager->mLocation.GetX();
                    leftY = villager->mLocation.GetY();
                }
                stopped = stopped || villager->GetStateCode() == int32_t(kzvStateWaitForOpenPosition);
                return villager->GetStateCode() == int32_t(kzvStateGatherResource);
            },
            3000);
        ASSERT_EQ(villager->GetStateCode(), int32_t(kzvStateGatherResource));
        EXPECT_EQ(waitingLeg, c.byTheWaitingPlace);
        EXPECT_FALSE(stopped) << "a place was free";
        if (c.byTheWaitingPlace) {
            const auto beside = [&](float x, float y) {
                const float dx = x - bush->mPosition.GetX(), dy = y - bush->mPosition.GetY();
                return dx * dx + dy * dy;
            };
            EXPECT_LE(beside(place.GetX(), place.GetY()), 4.0f) << "the waiting place lies beside the bush";
            EXPECT_LE(beside(leftX, leftY), 9.0f) << "it went on from there";
        }
        // Loads come home trip after trip.
        RunUntil([&] { return mPlayer->GetResource(kFood) >= 30; }, 8000);
        EXPECT_GE(mPlayer->GetResource(kFood), 30) << "villager state " << villager->GetStateCode();
        EXPECT_NE(villager->GetStateCode(), int32_t(kzvStateWaitForOpenPosition));
        End();
    }
}

// The in-game form's command slots and production grid on a form of the
// toolkit's recording display.
struct PanelForm {
    uitest::Display display;
    UIManager manager{&display, nullptr, 2, 32, nullptr, 0};
    UIForm form{432, 1, &manager, 11, false};
    std::vector<std::unique_ptr<UIControl>> controls;

    PanelForm()
    {
        for (unsigned long i = 0; i < kzvCommandSlots; ++i)
            controls.push_back(std::make_unique<ZVUIFMGActionButton>(kzvFirstCommandSlot + i,
                                                                     GERectangle(0.0f, 0.0f, 40.0f, 40.0f), &form,
                                                                     kzvFirstCommandSlot + i, nullptr));
        for (unsigned long i = 0; i < kzvGridButtons; ++i)
            controls.push_back(std::make_unique<ZVUIFMGResearchButton>(kzvFirstGridButton + i,
                                                                       GERectangle(0.0f, 0.0f, 40.0f, 40.0f), &form,
                                                                       kzvFirstGridButton + i, nullptr));
        for (auto& c : controls) form.AddControl(c.get(), 0);
    }
    ~PanelForm()
    {
        form.RemoveAllHotKeys();
        for (auto& c : controls) form.RemoveControl(c.get(), 0);
        ZVResetHUDServices();
        ZVTechnologyClickEventMaker() = nullptr;
    }
    ZVUIFMGResearchButton* Grid(unsigned long position) const
    {
        return dynamic_cast<ZVUIFMGResearchButton*>(form.GetControl(kzvFirstGridButton + position));
    }
    // The technologies the shown grid buttons hold, by position.
    std::vector<std::pair<unsigned long, int32_t>> ShownGrid() const
    {
        std::vector<std::pair<unsigned long, int32_t>> out;
        for (unsigned long i = 0; i < kzvGridButtons; ++i)
            if (Grid(i)->GetDisplayMode() != 0) out.emplace_back(i, Grid(i)->GetTechnology());
        return out;
    }
};

// The command panel over a selected barracks of the built data: its two
// training buttons on the grid, the queue [spearman, spearman, archer] shown
// as 2 and 1, a click sending one training message for the barracks (the
// Shift batch of five sets its five-times flag), and a key given to the
// training by the custom hot keys pressing the same button.
TEST_F(HeadlessEconomy, TheCommandPanelOfASelectedBarracksShowsAndTrainsItsQueue)
{
    constexpr int32_t kTrainSpearman = 6102, kTrainArcher = 6103;
    Begin(31, 1);
    mPlayer->SetResource(kWood, 1000);
    ZVComplexUnit* barracks = Place(mPlayer, kBarracksClass, 30, 30);
    ASSERT_NE(barracks, nullptr);
    Send({Select({barracks->GetID()})});
    ZVPlayerOrders* orders = mSession->GetExecution().GetPlayerOrders(mPlayer->GetPlayerNumber());
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(orders->GetSelection().GetUnitCount(), 1u);

    std::vector<ZVMessage*> sent;
    bool shift = false;
    ZVHUDServices& services = ZVGetHUDServices();
    services.sendMessage = [&sent](ZVMessage* m) { sent.push_back(m); };
    services.shiftHeld = [&shift] { return shift; };
    const ZVHUDWorldSources sources{[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                    [orders] { return &orders->GetSelection(); }};
    ZVInstallHUDWorldViews(sources);
    ZVInstallCommandEvents();

    PanelForm panel;
    UIForm& form = panel.form;
    ZVUIHotKeyManager keys;
    ZVUIHKMHotKeyData key;
    key.mKey = 0x1F; // S
    const ZVTechTreeNode* spearmanNode = mPlayer->GetTechTree()->GetNode(kTrainSpearman);
    ASSERT_NE(spearmanNode, nullptr);
    // A barracks placed outright: its training opens as a built one's does.
    for (int32_t id : {kTrainSpearman, kTrainArcher}) mPlayer->GetTechTree()->GetNode(id)->mAvailable = 1;
    keys.SetEntryKey(uint32_t(std::max(0, mPlayer->GetTechTree()->mCivilisation)),
                     uint32_t(spearmanNode->Data().mBlock220),
                     UWideString(spearmanNode->GetChainKeyName().c_str()), key);

    ZVUIFMGMainGroup group(&form, sources);
    group.hotKeys = [&keys]() -> const ZVUIHotKeyManager* { return &keys; };
    group.Initialize();
    for (int32_t item : {kTrainSpearman, kTrainSpearman, kTrainArcher}) barracks->QueueProductionItem(item, false, true);
    group.Update();
    EXPECT_EQ(group.GetShownUnitID(), barracks->GetID());
    EXPECT_EQ(group.GetShownGridButtons(), 2u);
    auto* spearman = dynamic_cast<ZVUIFMGResearchButton*>(form.GetControl(kzvFirstGridButton + 1));
    auto* archer = dynamic_cast<ZVUIFMGResearchButton*>(form.GetControl(kzvFirstGridButton + 2));
    ASSERT_NE(spearman, nullptr);
    ASSERT_NE(archer, nullptr);
    EXPECT_EQ(spearman->GetTechnology(), kTrainSpearman);
    EXPECT_EQ(archer->GetTechnology(), kTrainArcher);
    EXPECT_EQ(spearman->GetDisplayMode(), 1u);
    EXPECT_EQ(spearman->GetQueueCount(), 2u);
    EXPECT_EQ(archer->GetQueueCount(), 1u);
    EXPECT_EQ(form.GetControl(kzvFirstGridButton)->GetDisplayMode(), 0u) << "an empty position stays hidden";

    // The counts follow the queue on the next refresh, without a rebuild.
    barracks->CancelQueuedItemsOfTechnology(kTrainArcher, false, true);
    group.Update();
    EXPECT_EQ(archer->GetQueueCount(), 0u);
    EXPECT_EQ(spearman->GetQueueCount(), 2u);

    struct Click {
        bool shift;
        uint8_t fiveTimes;
    };
    for (const Click& c : {Click{false, 0}, Click{true, 1}}) {
        shift = c.shift;
        UIEvent* click = spearman->GetTriggerEvent(1008);
        ASSERT_NE(click, nullptr);
        click->ProcessEvent(&form, spearman);
        ASSERT_EQ(sent.size(), 1u) << c.shift;
        auto* research = dynamic_cast<ZVMResearchTechnology*>(sent[0]);
        ASSERT_NE(research, nullptr);
        EXPECT_EQ(research->GetType(), 82);
        EXPECT_EQ(research->mUnitID, barracks->GetID());
        EXPECT_EQ(research->mItemID, uint32_t(kTrainSpearman));
        EXPECT_EQ(research->mTarget, kzvNoUnit);
        EXPECT_EQ(research->mFiveTimes, c.fiveTimes);
        sent[0]->Dereference();
        sent.clear();
    }

    // The custom key presses the spearman's button (with and without Shift).
    UIHotKey* hot = form.GetHotKey(UIInputKey(0, 0, 0x1F), kzvPanelHotKeyGroup);
    ASSERT_NE(hot, nullptr);
    EXPECT_NE(form.GetHotKey(UIInputKey(0, 1, 0x1F), kzvPanelHotKeyGroup), nullptr);
    hot->GetJustPressedEvent()->ProcessEvent(&form, nullptr);
    const size_t queued = panel.manager.GetEventsToTriggerCount();
    hot->GetJustUnpressedEvent()->ProcessEvent(&form, nullptr);
    EXPECT_EQ(panel.manager.GetEventsToTriggerCount(), queued + 1) << "the release fires the button's trigger";

    // An empty selection hides the panel again.
    orders->GetSelection().RemoveAllUnits();
    group.Update();
    EXPECT_EQ(group.GetShownUnitID(), 0xFFFFFFFFu);
    EXPECT_EQ(spearman->GetDisplayMode(), 0u);
    EXPECT_EQ(form.GetHotKey(UIInputKey(0, 0, 0x1F), kzvPanelHotKeyGroup), nullptr);
}

// Which unit the panel shows and when it shows nothing: the first member
// with hit points left (the last when none has), only the local player's
// own units offer their grid, the civilisation page and the playback of a
// recorded game leave the commands out; a rebuild asked for is done on the
// next refresh.
TEST_F(HeadlessEconomy, TheMainGroupShowsTheRightUnitOrNothing)
{
    Begin(32, 1);
    const std::vector<ZVComplexUnit*> centres = Units(kTownCentreClass);
    ASSERT_EQ(centres.size(), 1u);
    ZVComplexUnit* centre = centres[0];
    ZVComplexUnit* fallen = Place(mPlayer, kVillagerClass, 20, 20);
    ZVComplexUnit* foreign = Place(gWorld.GetPlayer(2), kTownCentreClass, 10, 10);
    ASSERT_NE(fallen, nullptr);
    ASSERT_NE(foreign, nullptr);
    fallen->mHitPoints = 0;
    for (int32_t id : {kTrainVillager, kAdvanceToSix}) mPlayer->GetTechTree()->GetNode(id)->mAvailable = 1;
    const std::unique_ptr<ZVSelectedGroup, void (*)(ZVSelectedGroup*)> held(
        new ZVSelectedGroup(mPlayer), [](ZVSelectedGroup* g) {
            g->RemoveAllUnits();
            g->Dereference();
        });
    ZVSelectedGroup& selection = *held;
    const ZVHUDWorldSources sources{[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                    [&selection] { return &selection; }};
    PanelForm panel;
    ZVUIFMGMainGroup group(&panel.form, sources);
    group.Initialize();
    using Grid = std::vector<std::pair<unsigned long, int32_t>>;
    // The town centre trains villagers, offers its gathering technology, the
    // farm, the tower reinforcement to buy and the epoch.
    const Grid centreGrid = {{1, kTrainVillager}, {2, 6150}, {3, 6117}, {4, 6120}, {5, kAdvanceToSix}};

    struct Case {
        const char* what;
        std::vector<ZVComplexUnit*> members;
        ZVComplexUnit* shown;
        bool grid;
    };
    for (const Case& c : {Case{"a fallen member is passed over", {fallen, centre}, centre, true},
                          Case{"none alive: the last", {fallen}, fallen, false},
                          Case{"another player's building", {foreign}, foreign, false},
                          Case{"nothing selected", {}, nullptr, false}}) {
        SCOPED_TRACE(c.what);
        selection.RemoveAllUnits();
        for (ZVComplexUnit* u : c.members) selection.AddUnitOrdered(u, false);
        EXPECT_EQ(group.GetSelectionChanged(), (c.shown != nullptr ? c.shown->GetID() : 0xFFFFFFFFu) !=
                                                   group.GetShownUnitID());
        group.Update();
        EXPECT_FALSE(group.GetSelectionChanged());
        EXPECT_EQ(group.GetShownUnitID(), c.shown != nullptr ? c.shown->GetID() : 0xFFFFFFFFu);
        EXPECT_EQ(panel.ShownGrid(), c.grid ? centreGrid : Grid{});
    }

    // The town centre again; the civilisation page and a playback hide its
    // grid at the next rebuild, and it comes back after them.
    selection.RemoveAllUnits();
    selection.AddUnitOrdered(centre, false);
    group.Update();
    EXPECT_EQ(panel.ShownGrid(), centreGrid);
    group.SetShowCivTechs(true);
    group.Update();
    EXPECT_EQ(panel.ShownGrid(), Grid{}) << "the civilisation page";
    group.SetShowCivTechs(false);
    bool playback = true;
    group.playingBack = [&playback] { return playback; };
    group.Update();
    EXPECT_EQ(panel.ShownGrid(), Grid{}) << "a recorded game played back";
    playback = false;
    group.RequestRebuild();
    group.Update();
    EXPECT_EQ(panel.ShownGrid(), centreGrid);
    group.Release();
}

// A selected villager of the built data offers every building of the first
// epoch on its grid, each at its place; the gate waits for a stone wall.
TEST_F(HeadlessEconomy, AVillagersGridOffersEveryBuildingOfItsEpoch)
{
    Begin(34, 1);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, 20, 20);
    ASSERT_NE(villager, nullptr);
    const std::unique_ptr<ZVSelectedGroup, void (*)(ZVSelectedGroup*)> held(
        new ZVSelectedGroup(mPlayer), [](ZVSelectedGroup* g) {
            g->RemoveAllUnits();
            g->Dereference();
        });
    held->AddUnitOrdered(villager, false);
    ZVSelectedGroup* selection = held.get();
    const ZVHUDWorldSources sources{[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                    [selection] { return selection; }};
    PanelForm panel;
    ZVUIFMGMainGroup group(&panel.form, sources);
    group.Initialize();
    group.Update();
    using Grid = std::vector<std::pair<unsigned long, int32_t>>;
    // House, barracks, farm, dock, watch tower, stone wall and town centre.
    EXPECT_EQ(panel.ShownGrid(),
              (Grid{{1, 6110}, {2, 6111}, {3, 6117}, {4, 6112}, {5, 6113}, {6, 6114}, {8, 6116}}));
    group.Release();
}

// The unit icon bar over the built data: a selected barracks shows its
// item in production and its queue (no health bars), a click cancels one
// item and a Shift click every copy; a selection of villagers shows them
// with their health, a click selects one and a Ctrl click takes it out.
TEST_F(HeadlessEconomy, TheIconBarShowsAndCancelsTheQueueAndPicksFromTheSelection)
{
    constexpr int32_t kTrainSpearman = 6102, kTrainArcher = 6103;
    Begin(33, 1);
    mPlayer->SetResource(kWood, 1000);
    for (int32_t id : {kTrainSpearman, kTrainArcher}) mPlayer->GetTechTree()->GetNode(id)->mAvailable = 1;
    ZVComplexUnit* barracks = Place(mPlayer, kBarracksClass, 30, 30);
    ZVComplexUnit* first = Place(mPlayer, kVillagerClass, 20, 20);
    ZVComplexUnit* second = Place(mPlayer, kVillagerClass, 21, 20);
    ASSERT_NE(barracks, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    second->mHitPoints = second->GetMaxHitPoints() / 2;
    for (int32_t item : {kTrainSpearman, kTrainArcher, kTrainSpearman}) barracks->QueueProductionItem(item, false, true);
    const std::unique_ptr<ZVSelectedGroup, void (*)(ZVSelectedGroup*)> held(
        new ZVSelectedGroup(mPlayer), [](ZVSelectedGroup* g) {
            g->RemoveAllUnits();
            g->Dereference();
        });
    ZVSelectedGroup& selection = *held;
    ZVGetUnitIconBarSources() = {[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                 [&selection] { return &selection; }};
    std::vector<ZVMessage*> sent;
    std::vector<uint32_t> sounds;
    ZVGetHUDServices().sendMessage = [&sent](ZVMessage* m) { sent.push_back(m); };
    ZVGetHUDServices().playSound = [&sounds](uint32_t s) { sounds.push_back(s); };
    auto take = [&sent] {
        std::vector<std::vector<uint32_t>> out;
        for (ZVMessage* m : sent) {
            if (auto* r = dynamic_cast<ZVMRemoveTechnology*>(m))
                out.push_back({uint32_t(m->GetType()), r->mUnitID, r->mItemID, r->mCancelAll});
            else if (auto* u = dynamic_cast<ZVMSelectUnit*>(m))
                out.push_back({uint32_t(m->GetType()), u->mUnitID});
            else if (auto* x = dynamic_cast<ZVMRemoveUnitFromSelectedGroup*>(m))
                out.push_back({uint32_t(m->GetType()), x->mUnitID});
            m->Dereference();
        }
        sent.clear();
        return out;
    };
    PanelForm panel;
    ZVUICUnitIconBar bar(GERectangle(0.0f, 700.0f, 600.0f, 740.0f), &panel.form, 1, 430);

    selection.AddUnitOrdered(barracks, false);
    EXPECT_EQ(ZVUICUnitIconBar::ComputeMode(&selection), uint32_t(kzvIconBarProduction));
    bar.Refresh();
    ASSERT_EQ(bar.GetMode(), uint32_t(kzvIconBarProduction));
    EXPECT_FALSE(bar.GetShowHealth());
    std::vector<uint32_t> types;
    for (size_t i = 0; i < bar.GetEntryCount(); ++i) types.push_back(bar.GetEntry(i).mTypeId);
    const bool producing = barracks->mProductionItemId == kTrainSpearman;
    EXPECT_EQ(types, (std::vector<uint32_t>{6102, 6103, 6102})) << "the item in production first, then the queue";
    const uint32_t b = barracks->GetID();
    bar.ClickUnitSlot(1, false, false);
    EXPECT_EQ(take(), (std::vector<std::vector<uint32_t>>{{83, b, 6103, 0}}));
    bar.ClickUnitSlot(0, true, false);
    const std::vector<std::vector<uint32_t>> everySpearman =
        producing ? std::vector<std::vector<uint32_t>>{{83, b, 6102, 1}, {83, b, 6102, 0}}
                  : std::vector<std::vector<uint32_t>>{{83, b, 6102, 0}, {83, b, 6102, 0}};
    EXPECT_EQ(take(), everySpearman) << "the item in production, then each queued copy";
    EXPECT_EQ(sounds, (std::vector<uint32_t>{519, 520}));

    selection.RemoveAllUnits();
    selection.AddUnitOrdered(first, false);
    selection.AddUnitOrdered(second, false);
    bar.Refresh();
    ASSERT_EQ(bar.GetMode(), uint32_t(kzvIconBarSelection));
    EXPECT_TRUE(bar.GetShowHealth());
    ASSERT_EQ(bar.GetEntryCount(), 2u);
    EXPECT_EQ(bar.GetEntry(0).mHealth, 1.0f);
    EXPECT_EQ(bar.GetEntry(1).mHealth, float(second->mHitPoints) / float(second->GetMaxHitPoints()));
    EXPECT_LT(bar.GetEntry(1).mHealth, 0.6f);
    EXPECT_EQ(bar.GetEntry(1).mUnitId, second->GetID());
    bar.ClickUnitSlot(1, false, false);
    bar.ClickUnitSlot(0, false, true);
    bar.ClickUnitSlot(5, false, false);
    EXPECT_EQ(take(), (std::vector<std::vector<uint32_t>>{{72, second->GetID()}, {74, first->GetID()}}))
        << "a slot past the selection sends nothing";

    ZVGetUnitIconBarSources() = ZVUnitIconBarSources();
    bar.ClickUnitSlot(0, false, false);
    EXPECT_TRUE(sent.empty()) << "no local player: no message";
    EXPECT_EQ(sounds.size(), 5u) << "and no sound";
    ZVResetHUDServices();
}

// The portrait of a selected barracks training a spearman shows the green
// bar; a click on it sends the cancel as an order, and the order, run by
// the game, stops the training and gives back its price.
TEST_F(HeadlessEconomy, AClickOnThePortraitsProductionBarCancelsTheTrainingAsAnOrder)
{
    constexpr int32_t kTrainSpearman = 6102;
    Begin(35, 1);
    mPlayer->SetResource(kFood, 1000);
    mPlayer->SetResource(kWood, 1000);
    mPlayer->GetTechTree()->GetNode(kTrainSpearman)->mAvailable = 1;
    ZVComplexUnit* barracks = Place(mPlayer, kBarracksClass, 30, 30);
    ASSERT_NE(barracks, nullptr);
    Send({Select({barracks->GetID()}), new ZVMResearchTechnology(barracks->GetID(), kTrainSpearman, 0)});
    RunUntil([barracks] { return barracks->mProductionItemId == kTrainSpearman; }, 20);
    ASSERT_EQ(barracks->mProductionItemId, kTrainSpearman);
    const int32_t food = mPlayer->GetResource(kFood), wood = mPlayer->GetResource(kWood);
    ASSERT_TRUE(food < 1000 || wood < 1000) << "the training was paid";

    ZVPlayerOrders* orders = mSession->GetExecution().GetPlayerOrders(mPlayer->GetPlayerNumber());
    ASSERT_NE(orders, nullptr);
    std::vector<ZVMessage*> sent;
    ZVGetHUDServices().sendMessage = [&sent](ZVMessage* m) { sent.push_back(m); };
    ZVInstallHUDWorldViews({[this] { return static_cast<RTSPlayer*>(mPlayer); },
                            [orders] { return &orders->GetSelection(); }});
    PanelForm panel;
    ZVUICPortrait portrait(&panel.form, GERectangle(10.0f, 600.0f, 74.0f, 664.0f), 9, 0);
    portrait.SetUnit(barracks);
    EXPECT_TRUE(portrait.GetShowProduction());
    EXPECT_FALSE(portrait.GetShowImprovement()) << "the barracks' class has no improvement under way";
    EXPECT_EQ(barracks->mProductionItemId, kTrainSpearman) << "showing changes nothing";

    portrait.MouseLButtonDown();
    portrait.MouseLButtonUp();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0]->GetType(), kzvmtRemoveTechnology);
    EXPECT_EQ(static_cast<ZVMRemoveTechnology*>(sent[0])->mItemID, uint32_t(kTrainSpearman));
    EXPECT_EQ(barracks->mProductionItemId, kTrainSpearman) << "the click itself changes nothing";
    Send(sent);
    sent.clear();
    EXPECT_EQ(barracks->mProductionItemId, kzvNoProduction);
    EXPECT_EQ(mPlayer->GetResource(kFood), 1000);
    EXPECT_EQ(mPlayer->GetResource(kWood), 1000);
    portrait.Update();
    EXPECT_FALSE(portrait.GetShowProduction());
    portrait.MouseLButtonDown();
    portrait.MouseLButtonUp();
    EXPECT_TRUE(sent.empty()) << "nothing left to cancel";
    portrait.SetUnit(nullptr);
    ZVResetHUDServices();
}

// A villager's command slots: stop, move, patrol, stance, formation, repair
// and garrison in list order; the stance slot shows while the unit has a
// stance of the four and takes the stance keys of the custom table; a
// stance chosen for the shown unit is kept (another unit's, or a code
// outside the four, is not).
TEST_F(HeadlessEconomy, AVillagersCommandsFollowItsStance)
{
    constexpr int32_t kStop = 6180, kMove = 6181, kPatrol = 6182, kStance = 6183, kFormation = 6184, kRepair = 6188,
                      kGarrison = 6189;
    Begin(34, 1);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, 20, 20);
    ASSERT_NE(villager, nullptr);
    const std::unique_ptr<ZVSelectedGroup, void (*)(ZVSelectedGroup*)> held(
        new ZVSelectedGroup(mPlayer), [](ZVSelectedGroup* g) {
            g->RemoveAllUnits();
            g->Dereference();
        });
    held->AddUnitOrdered(villager, false);
    ZVSelectedGroup* selection = held.get();
    PanelForm panel;
    ZVUIFMGMainGroup group(&panel.form, {[this] { return static_cast<RTSPlayer*>(mPlayer); },
                                         [selection] { return selection; }});
    ZVUIHotKeyManager keys;
    ZVUIHKMHotKeyData guard;
    guard.mKey = 0x22; // G
    // The stance entries come from the hot-key table; the user's key for one.
    keys.AddEntry(uint32_t(std::max(0, mPlayer->GetTechTree()->mCivilisation)), 1, UWideString("Global_Guard"), guard,
                  0, true);
    group.hotKeys = [&keys]() -> const ZVUIHotKeyManager* { return &keys; };
    group.Initialize();
    villager->mBehaviorIndex = 0;
    group.Update();
    auto slots = [&panel] {
        std::vector<std::pair<int32_t, bool>> out;
        for (unsigned long i = 0; i < kzvCommandSlots; ++i) {
            auto* b = static_cast<ZVUIFMGActionButton*>(panel.form.GetControl(kzvFirstCommandSlot + i));
            if (b->GetTechnologyID() != kzvNoTechnology) out.emplace_back(b->GetTechnologyID(), b->GetDisplayMode() != 0);
        }
        return out;
    };
    using Slots = std::vector<std::pair<int32_t, bool>>;
    EXPECT_EQ(slots(), (Slots{{kStop, true},
                              {kMove, true},
                              {kPatrol, true},
                              {kStance, true},
                              {kFormation, true},
                              {kRepair, true},
                              {kGarrison, true}}));
    EXPECT_EQ(group.GetBehavior(), 0);
    EXPECT_NE(panel.form.GetHotKey(UIInputKey(0, 0, 0x22), kzvPanelHotKeyGroup), nullptr) << "the stance keys";

    group.SetUnitBehavior(villager->GetID() + 1, 1);
    EXPECT_EQ(group.GetBehavior(), 0) << "another unit's stance";
    group.SetUnitBehavior(villager->GetID(), 3);
    group.Update();
    EXPECT_EQ(group.GetBehavior(), -1);
    EXPECT_EQ(slots()[3], std::make_pair(kStance, false)) << "no stance of the four: the stance slot is hidden";
    EXPECT_EQ(panel.form.GetHotKey(UIInputKey(0, 0, 0x22), kzvPanelHotKeyGroup), nullptr);
    group.SetUnitBehavior(villager->GetID(), 5);
    group.Update();
    EXPECT_EQ(group.GetBehavior(), 5);
    EXPECT_EQ(slots()[3], std::make_pair(kStance, true));
    group.Release();
}

} // namespace

namespace {

// The path area at a tile: its kind and the unit it was made for.
std::pair<int32_t, int32_t> AreaAt(int32_t x, int32_t y)
{
    const ZVAIPathArea* area = gAIContinentManager.GetPathAreaAt(x, y);
    return area == nullptr ? std::pair<int32_t, int32_t>{-1, -1}
                           : std::pair<int32_t, int32_t>{area->mPathKind, area->mBlockingUnitID};
}

constexpr int32_t kCatapultClass = 23, kTransportShipClass = 25, kStoneShotClass = 31;

// A stone fired by the catapult at a ground point, as the catapult's shot
// leaves it: from its position, a little above the ground.
ZVComplexUnit* FireStone(RTSPlayer* owner, ZVComplexUnit& catapult, const GE3DPoint& at)
{
    ZVUnitClass* stone = ZVGetUnitClass(kStoneShotClass);
    const auto create = ZVGetEconomyServices().mCreateUnit;
    if (stone == nullptr || create == nullptr) return nullptr;
    GETransformation where = catapult.mLocation;
    where.SetZ(where.GetZ() + 1.0f);
    ZVComplexUnit* shot = create(*stone, where, owner, nullptr);
    if (shot == nullptr) return nullptr;
    stone->InitializeNewUnit(*shot);
    shot->SetTransformation(where, true);
    shot->mCreator.Set(&catapult);
    shot->AssignGoal(new ZVUGAttackGround(at, false), false, 0);
    if (const auto* c = dynamic_cast<const ZVUCProjectile*>(stone)) c->Launch(*shot, at);
    return shot;
}

// The stones of the world still flying (advancing with hit points).
size_t StonesInFlight()
{
    size_t n = 0;
    for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
        if (auto* f = dynamic_cast<ZVComplexUnit*>(unit); f != nullptr && f->GetClass() != nullptr &&
                                                          f->GetClass()->mId == kStoneShotClass && f->mHitPoints > 0 &&
                                                          f->GetStateCode() == 10003)
            ++n;
    return n;
}

} // namespace

// The map analysis of a running game sees the buildings: the town centre
// standing at the start is a building's path area; a house raised during
// play becomes one more once the path manager has repaired its sector, and
// its ground is open land again after it is gone. Two runs step alike.
TEST_F(HeadlessEconomy, TheMapAnalysisFollowsBuildingsRaisedAndRemovedDuringPlay)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(77, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        EXPECT_EQ(AreaAt(centre->GetTileX(), centre->GetTileY()),
                  std::make_pair(int32_t(kzvPathBuilding), int32_t(centre->GetID())));
        const int32_t hx = centre->GetTileX() - 8, hy = centre->GetTileY();
        ASSERT_EQ(AreaAt(hx, hy).first, 1) << "open land before the house";
        ZVComplexUnit* house = Place(mPlayer, kHouseClass, hx, hy);
        ASSERT_NE(house, nullptr);
        EXPECT_TRUE(gAIContinentManager.HasDirtySectors());
        std::vector<uint32_t> sums = RunUntil([] { return !gAIContinentManager.HasDirtySectors(); }, 4000);
        ASSERT_FALSE(gAIContinentManager.HasDirtySectors());
        ZVTileList footprint;
        ZVUUCollectUnitFootprintTiles(*house, footprint, true, false);
        ASSERT_FALSE(footprint.empty());
        const ZVAIPathArea* first = gAIContinentManager.GetPathAreaAt(footprint[0].x, footprint[0].y);
        for (const ZVTilePoint& t : footprint) {
            EXPECT_EQ(AreaAt(t.x, t.y), std::make_pair(int32_t(kzvPathBuilding), int32_t(house->GetID())))
                << t.x << "," << t.y;
            EXPECT_EQ(gAIContinentManager.GetPathAreaAt(t.x, t.y), first) << "one area for the house";
        }
        mPlayer->QueueUnitRemoval(*house, false);
        const std::vector<uint32_t> gone = RunUntil([] { return false; }, 1);
        sums.insert(sums.end(), gone.begin(), gone.end());
        EXPECT_TRUE(gAIContinentManager.HasDirtySectors()) << "the house's leaving marks its ground";
        const std::vector<uint32_t> after =
            RunUntil([] { return !gAIContinentManager.HasDirtySectors(); }, 4000);
        sums.insert(sums.end(), after.begin(), after.end());
        for (const ZVTilePoint& t : footprint) EXPECT_EQ(AreaAt(t.x, t.y).first, 1) << t.x << "," << t.y;
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// A tree that leaves a running game takes its tile out of its forest at
// once, while another tree still stands on the tile it stays; the forest
// goes with its last tree.
TEST_F(HeadlessEconomy, AFelledTreeLeavesItsForest)
{
    Begin(77, 1);
    // A small wood on open land away from the town, two trees on its first
    // tile, the running game's map analysed again.
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 10, y0 = centre->GetTileY() - 10;
    RTSPlayer* nature = gWorld.GetPlayer(0);
    std::vector<ZVComplexUnit*> trees;
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}, {1, 0}, {2, 0}, {2, 1}}) {
        ZVComplexUnit* tree = Place(nature, kOakClass, x0 + x, y0 + y);
        ASSERT_NE(tree, nullptr);
        tree->mResourceAmount = 100;
        trees.push_back(tree);
    }
    ASSERT_NE(gWorld.GetTerrainView(), nullptr);
    gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
    ZVAIForest* forest = gAIContinentManager.GetForestAt(x0, y0);
    ASSERT_NE(forest, nullptr) << "the wood is a forest";
    const uint32_t forestID = forest->mForestID;
    ASSERT_EQ(forest->GetTileCount(), 4u);
    EXPECT_EQ(gAIContinentManager.GetPathAreaAt(x0 + 2, y0 + 1)->mPathKind, kzvPathForest);

    const auto fell = [&](ZVComplexUnit* tree) {
        nature->QueueUnitRemoval(*tree, false);
        RunUntil([] { return false; }, 1);
    };
    fell(trees[0]);
    EXPECT_EQ(gAIContinentManager.GetForestAt(x0, y0), forest) << "another tree still stands on the tile";
    EXPECT_EQ(forest->GetTileCount(), 4u);
    fell(trees[1]);
    EXPECT_EQ(gAIContinentManager.GetForestAt(x0, y0), nullptr) << "the tile left its forest";
    EXPECT_EQ(forest->GetTileCount(), 3u);
    for (size_t i = 2; i < trees.size(); ++i) fell(trees[i]);
    EXPECT_EQ(gAIContinentManager.GetForest(forestID), nullptr) << "the last tree takes the forest";
}

// A random map plants its trees as simple units: a wood of them is a forest
// as well, whose tiles leave it as their trees go, and whose cutting
// startles creatures out of it.
TEST_F(HeadlessEconomy, AWoodOfSimpleTreesIsAForestToo)
{
    Begin(31, 1);
    int32_t x0 = 0, y0 = 0;
    std::vector<ZVUnit*> trees;
    ZVAIForest* forest = PlantWood(3, true, x0, y0, trees);
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->GetTileCount(), 9u);
    const uint32_t id = forest->mForestID;
    gWorld.GetPlayer(0)->QueueUnitRemoval(*trees.at(0), false);
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(gAIContinentManager.GetForestAt(x0, y0), nullptr) << "the felled tree's tile left the wood";
    ASSERT_EQ(gAIContinentManager.GetForest(id), forest);
    EXPECT_EQ(forest->GetTileCount(), 8u);

    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0 + 6, y0 + 1);
    ASSERT_NE(villager, nullptr);
    trees.at(2 * 3 + 1)->mResourceAmount = 100;
    RunUntil([] { return false; }, 2);
    Send({Select({villager->GetID()}), new ZVMGatherResource(trees.at(2 * 3 + 1)->GetID(), 0)});
    RunUntil([] { return !WorldUnitsOf(327).empty(); }, 2000);
    EXPECT_FALSE(WorldUnitsOf(327).empty()) << "villager state " << villager->GetStateCode();
}

// A villager cutting a tree of a wood startles one or two creatures out of
// the wood near the tree at its first blow, and the wood then waits 125 to
// 275 s before it lets more out. Saved with that time running and loaded,
// the wood still waits: the game goes on with the unbroken run's checksums
// and no new creatures.
TEST_F(HeadlessEconomy, CuttingAWoodStartlesCreaturesOutOfItAndTheWoodWaitsAcrossASave)
{
    constexpr int32_t kForestCreatureClass = 327;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const auto creatures = [] { return WorldUnitsOf(kForestCreatureClass); };

    Begin(31, 1);
    int32_t x0 = 0, y0 = 0;
    std::vector<ZVComplexUnit*> trees;
    ZVAIForest* forest = PlantWood(4, x0, y0, trees);
    ASSERT_NE(forest, nullptr);
    ZVComplexUnit* tree = trees.at(3 * 4 + 1); // (x0 + 3, y0 + 1): the wood's east side
    RTSPlayer* nature = gWorld.GetPlayer(0);
    EXPECT_EQ(forest->mNextAmbientTime, 0u) << "a new wood is due at once";
    ASSERT_TRUE(creatures().empty());

    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x0 + 6, y0 + 1);
    ASSERT_NE(villager, nullptr);
    RunUntil([] { return false; }, 2);
    Send({Select({villager->GetID()}), new ZVMGatherResource(tree->GetID(), 0)});
    RunUntil([&] { return !creatures().empty(); }, 2000);
    const uint32_t released = ZVGetSimulationClock().mNowMs;
    const std::vector<const ZVComplexUnit*> first = creatures();
    ASSERT_GE(first.size(), 1u) << "villager state " << villager->GetStateCode();
    EXPECT_LE(first.size(), 2u);
    for (const ZVComplexUnit* c : first) {
        EXPECT_LE(std::abs(c->GetTileX() - tree->GetTileX()), 2);
        EXPECT_LE(std::abs(c->GetTileY() - tree->GetTileY()), 2);
        EXPECT_EQ(c->GetOwner(), nature);
    }
    EXPECT_GE(forest->mNextAmbientTime, released + 125000u);
    EXPECT_LE(forest->mNextAmbientTime, released + 275000u);
    const uint32_t due = forest->mNextAmbientTime;

    RunUntil([] { return false; }, 100);
    ASSERT_EQ(ZVSaveGame(UWideString("wood.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 300);
    const size_t count = creatures().size();
    EXPECT_EQ(count, first.size()) << "the wood waits while it is cut";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("wood.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ZVAIForest* loaded = gAIContinentManager.GetForestAt(x0 + 3, y0 + 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mNextAmbientTime, due);
    EXPECT_EQ(RunUntil([] { return false; }, 300), unbroken);
    EXPECT_EQ(creatures().size(), count);
    End();
    gSaveLoadThreadManager.Stop();
}

// A wood asked to let creatures out at a point outside it does nothing and
// draws nothing; inside it, every creature comes out among its trees, one
// asked for with no range on the point's own tree.
TEST_F(HeadlessEconomy, AWoodLetsCreaturesOutOnlyAmongItsTrees)
{
    constexpr int32_t kForestCreatureClass = 327;
    Begin(31, 1);
    int32_t x0 = 0, y0 = 0;
    std::vector<ZVComplexUnit*> trees;
    ZVAIForest* forest = PlantWood(3, x0, y0, trees);
    ASSERT_NE(forest, nullptr);
    // The new units join the world's list at the next step.
    const auto released = [&] {
        RunUntil([] { return false; }, 1);
        return WorldUnitsOf(kForestCreatureClass);
    };
    URandom* random = ZVGetSimulationClock().mRandom;
    ASSERT_NE(random, nullptr);

    const unsigned long before = random->GetKCurrent();
    EXPECT_FALSE(forest->ReleaseAmbientUnits(ZVAIForest::Point(x0 + 5, y0), 3, 3));
    EXPECT_EQ(random->GetKCurrent(), before) << "nothing drawn";
    EXPECT_TRUE(released().empty());


    struct Case {
        const char* name;
        long radius, count;
    };
    for (const Case& c : {Case{"one on the point's own tree", 0, 1}, Case{"three among the trees", 3, 3}}) {
        SCOPED_TRACE(c.name);
        const size_t had = released().size();
        EXPECT_TRUE(forest->ReleaseAmbientUnits(ZVAIForest::Point(x0 + 1, y0 + 1), c.radius, c.count));
        const std::vector<const ZVComplexUnit*> now = released();
        ASSERT_EQ(now.size(), had + size_t(c.count));
        for (size_t i = had; i < now.size(); ++i) {
            const GE3DPoint at = now[i]->mLocation.GetPosition();
            EXPECT_TRUE(forest->ContainsTile(ZVAIForest::Point(long(std::floor(at.GetX())), long(std::floor(at.GetY())))))
                << at.GetX() << "," << at.GetY();
            if (c.radius == 0) {
                EXPECT_EQ(long(std::floor(at.GetX())), x0 + 1);
                EXPECT_EQ(long(std::floor(at.GetY())), y0 + 1);
            }
        }
    }
}

// The trees' standing effects are the drawing side's: a run at effects
// detail level 0 and one at level 2 refresh a 3 x 3 wood differently (at 2
// every tree stops its effects, at 0 only the one inside, and only at 0 do
// the felled tree's neighbours take theirs back), yet both step with the
// same checksums and save the same game, the trees' own records of their
// events (a kept event 6 on each) untouched.
TEST_F(HeadlessEconomy, ForestEffectsAtAnyDetailLevelSaveTheSameGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const std::string path = folder.Path() + "/data/Saved Games/forest.zvs";

    struct Run {
        std::vector<uint32_t> sums;
        std::vector<uint8_t> file;
        std::set<std::pair<int32_t, int32_t>> stopped, started;
    };
    // The drawing side, noting which trees it was asked about by tile.
    struct Hooks {
        explicit Hooks(Run& run)
        {
            const auto tile = [](const ZVUnit& u) { return std::pair<int32_t, int32_t>(u.GetTileX(), u.GetTileY()); };
            ZVAIContinentManager::sStopStandingEffects = [&run, tile](ZVUnit& u, const std::vector<uint32_t>& kinds) {
                EXPECT_EQ(kinds, (std::vector<uint32_t>{29, 6}));
                run.stopped.insert(tile(u));
            };
            ZVAIContinentManager::sStartStandingEffects = [&run, tile](ZVUnit& u) { run.started.insert(tile(u)); };
        }
        ~Hooks()
        {
            ZVAIContinentManager::sStopStandingEffects = nullptr;
            ZVAIContinentManager::sStartStandingEffects = nullptr;
        }
    };
    std::vector<Run> runs;
    int32_t x0 = 0, y0 = 0;
    for (int32_t quality : {1, 100}) {
        SCOPED_TRACE(quality);
        Run run;
        Hooks hooks(run);
        Begin(77, 1);
        ZVFXManager* fx = gWorld.GetFXManager();
        ASSERT_NE(fx, nullptr);
        ZVFXManager::Settings settings = fx->GetSettings();
        settings.mGraphicsQuality = quality;
        fx->SetSettings(settings);
        ASSERT_EQ(ZVAIContinentManager::sEffectsDetailLevel(), quality == 1 ? 0u : 2u);

        const ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        x0 = centre->GetTileX() - 10;
        y0 = centre->GetTileY() - 10;
        RTSPlayer* nature = gWorld.GetPlayer(0);
        std::map<std::pair<int32_t, int32_t>, ZVComplexUnit*> trees;
        for (int32_t dx = 0; dx < 3; ++dx)
            for (int32_t dy = 0; dy < 3; ++dy) {
                ZVComplexUnit* tree = Place(nature, kOakClass, x0 + dx, y0 + dy);
                ASSERT_NE(tree, nullptr);
                tree->mResourceAmount = 100;
                tree->AddEventEffect({}, 6);
                trees[{x0 + dx, y0 + dy}] = tree;
            }
        ASSERT_NE(gWorld.GetTerrainView(), nullptr);
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
        ASSERT_NE(gAIContinentManager.GetForestAt(x0, y0), nullptr);
        gAIContinentManager.RefreshAllForests();

        // The middle tree of the wood's first column goes.
        nature->QueueUnitRemoval(*trees.at({x0 + 1, y0}), false);
        run.sums = RunUntil([] { return false; }, 40);
        ASSERT_EQ(gAIContinentManager.GetForestAt(x0 + 1, y0), nullptr);
        for (const auto& [at, tree] : trees) {
            if (at == std::pair<int32_t, int32_t>(x0 + 1, y0)) continue;
            EXPECT_TRUE(tree->HasEffect(6)) << at.first << "," << at.second;
        }
        ASSERT_EQ(ZVSaveGame(UWideString("forest.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        run.file = ReadWholeFile(path);
        End();
        runs.push_back(std::move(run));
    }
    ASSERT_EQ(runs.size(), 2u);
    using T = std::pair<int32_t, int32_t>;
    EXPECT_EQ(runs[0].stopped, (std::set<T>{{x0 + 1, y0 + 1}})) << "level 0: the tree inside";
    EXPECT_EQ(runs[0].started, (std::set<T>{{x0, y0}, {x0 + 2, y0}, {x0, y0 + 1}, {x0 + 1, y0 + 1}, {x0 + 2, y0 + 1}}))
        << "level 0: the felled tree's neighbours";
    EXPECT_EQ(runs[1].stopped.size(), 9u) << "level 2: every tree";
    EXPECT_TRUE(runs[1].started.empty());
    EXPECT_GE(runs[0].sums.size(), 40u);
    EXPECT_EQ(runs[0].sums, runs[1].sums);
    SavedGameParts a = TakeApart(runs[0].file), b = TakeApart(runs[1].file);
    ASSERT_EQ(a.mError, "");
    ASSERT_EQ(b.mError, "");
    // The multiplayer chunk is the session's: its readings of the machine's
    // clock and its timings differ between any two runs, at one detail level
    // or two. It is left out; every chunk of the world is compared.
    for (SavedGameParts* parts : {&a, &b})
        for (auto& [tag, data] : parts->mChunks)
            if (tag == kzvcidMultiplayer) data.clear();
    for (const std::string& difference : Differences(a, b)) ADD_FAILURE() << difference;
    gSaveLoadThreadManager.Stop();
}

// Units of one column listed as no sorting lists them (one made beside the
// unit it replaced, later ones before earlier ones) and units scattered
// over other columns, all walking to one point: a save and load lists them
// in the saved order, and the game goes on with the unbroken run's checksums.
TEST_F(HeadlessEconomy, ALoadedGameListsItsUnitsInTheSavedOrder)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(2024, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() + 6, y = centre->GetTileY();
    std::vector<ZVComplexUnit*> column;
    for (int32_t i = 0; i < 4; ++i) {
        column.push_back(Place(mPlayer, kVillagerClass, x, y + i));
        ASSERT_NE(column.back(), nullptr);
        RunUntil([] { return false; }, 1);
    }
    for (const auto& [dx, dy] : {std::pair{-5, 3}, {9, -2}, {-7, -6}, {2, 9}}) {
        ASSERT_NE(Place(mPlayer, kVillagerClass, centre->GetTileX() + dx, centre->GetTileY() + dy), nullptr);
        RunUntil([] { return false; }, 1);
    }
    // The new unit takes the old one's place in the list.
    ASSERT_NE(ZVUUReplaceUnit(column[1], mPlayer->GetPlayerNumber(), ZVGetUnitClass(kVillagerClass)), nullptr);
    RunUntil([] { return false; }, 2);
    std::vector<uint32_t> ids;
    for (ZVComplexUnit* villager : Units(kVillagerClass)) ids.push_back(villager->GetID());
    ASSERT_EQ(ids.size(), 8u);
    Send({Select(ids), new ZVMPathTo(float(x), float(y + 2), 0, 0, 0, 0)});
    RunUntil([] { return false; }, 20);
    const std::vector<uint32_t> order = gWorld.CollectUnitOrder();

    ASSERT_EQ(ZVSaveGame(UWideString("order.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 300);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("order.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(gWorld.CollectUnitOrder(), order);
    EXPECT_EQ(RunUntil([] { return false; }, 300), unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}


// Villagers shoulder to shoulder hold each other as contacts. A game of them
// (one killed and gone from the world, one lying dead) cleared, loaded into
// the emptied world, loaded again over itself and cleared once more gives
// every unit back to the pool each time.
TEST_F(HeadlessEconomy, UnitsInContactGoBackToThePoolWhenAGameIsClearedOrLoadedAgain)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    UMemoryPool<ZVComplexUnit>& pool = ZVComplexUnit::GetPool();
    const uint32_t before = pool.GetLiveCount();

    Begin(77, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    std::vector<ZVComplexUnit*> row;
    for (int32_t i = 0; i < 6; ++i) {
        row.push_back(Place(mPlayer, kVillagerClass, centre->GetTileX() + 6 + i, centre->GetTileY()));
        ASSERT_NE(row.back(), nullptr);
    }
    RunUntil([] { return false; }, 2);
    ASSERT_FALSE(row[2]->GetContacts().empty());
    // One killed between its neighbours: they forget it as it falls.
    ZVComplexUnit* fallen = row[2];
    fallen->Die(true, false, false, false, krtsNoUnitID);
    EXPECT_TRUE(fallen->GetContacts().empty());
    for (ZVComplexUnit* other : row)
        EXPECT_EQ(std::count(other->GetContacts().begin(), other->GetContacts().end(), fallen), 0);
    RunUntil([] { return false; }, 5);
    const uint32_t playing = pool.GetLiveCount();
    ASSERT_EQ(ZVSaveGame(UWideString("touching.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    End();
    EXPECT_EQ(pool.GetLiveCount(), before);

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        if (!mPhysics) {
            AttachFreshSimulation();
        }
        ASSERT_EQ(ZVLoadGame(UWideString("touching.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        EXPECT_EQ(pool.GetLiveCount(), playing);
        RunUntil([] { return false; }, 5);
    }
    End();
    EXPECT_EQ(pool.GetLiveCount(), before);
    gSaveLoadThreadManager.Stop();
}

// Saved with two stones in the air, three villagers aboard a transport ship
// and a gate opening for a villager beside it, and loaded into the emptied
// world: the game goes on with the unbroken run's checksums (the gate's
// chain of parts comes back whole); the stones strike, the ship keeps its
// party and the gate opens fully.
TEST_F(HeadlessEconomy, AGameSavedWithShotsInFlightACarriedPartyAndAnOpeningGateGoesOnAlike)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(4711, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
    // The gate from five walls.
    for (const auto& [tx, ty] : ZVUCGate::CollectGateLineTiles(x, y, 1)) {
        ZVComplexUnit* wall = Place(mPlayer, kWallClass, tx, ty);
        ASSERT_NE(wall, nullptr);
    }
    RunUntil([] { return false; }, 2);
    mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
    ASSERT_TRUE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1));
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(Units(kGateClass).size(), 5u);
    // The ship and its party.
    ZVComplexUnit* ship = Place(mPlayer, kTransportShipClass, centre->GetTileX() - 8, centre->GetTileY() - 6);
    ASSERT_NE(ship, nullptr);
    std::vector<uint32_t> party;
    for (int i = 0; i < 3; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, ship->GetTileX() + 2, ship->GetTileY() + i);
        ASSERT_NE(v, nullptr);
        party.push_back(v->GetID());
    }
    RunUntil([] { return false; }, 2);
    for (uint32_t id : party) {
        auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        ASSERT_NE(v, nullptr);
        v->GetClass()->RemoveFromTile(*v);
        ASSERT_EQ(ship->LoadUnit(v, true, false), 0);
    }
    ASSERT_EQ(ship->mCargo.size(), 3u);
    const uint32_t shipId = ship->GetID();
    // A friend beside the gate's middle, and the catapult's two stones.
    ZVComplexUnit* middle = nullptr;
    for (ZVComplexUnit* part : Units(kGateClass))
        if (part->GetTileX() == x && part->GetTileY() == y) middle = part;
    ASSERT_NE(middle, nullptr);
    const uint32_t middleId = middle->GetID();
    ASSERT_NE(Place(mPlayer, kVillagerClass, x, y + 1), nullptr);
    ZVComplexUnit* catapult = Place(mPlayer, kCatapultClass, centre->GetTileX() + 8, centre->GetTileY() - 4);
    ASSERT_NE(catapult, nullptr);
    // Along the catapult's column: the world keeps its units in the order
    // of their columns as they were listed, and a load lists them anew.
    const GE3DPoint aim(catapult->mLocation.GetX(), catapult->mLocation.GetY() - 5.0f, 0.0f);
    ASSERT_NE(FireStone(mPlayer, *catapult, aim), nullptr);
    RunUntil([] { return false; }, 3);
    const GE3DPoint second(catapult->mLocation.GetX(), catapult->mLocation.GetY() + 6.0f, 0.0f);
    ASSERT_NE(FireStone(mPlayer, *catapult, second), nullptr);
    RunUntil([] { return false; }, 3);
    ASSERT_EQ(UnitsInWorldList(kStoneShotClass), 2u) << "both stones in flight";
    ASSERT_GT(middle->mEconomy.mOpenFraction, 0.0f) << "the gate has begun to open";
    ASSERT_LT(middle->mEconomy.mOpenFraction, 1.0f);

    ASSERT_EQ(ZVSaveGame(UWideString("flight.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 400);
    EXPECT_EQ(StonesInFlight(), 0u) << "the stones struck";
    EXPECT_EQ(middle->mEconomy.mOpenFraction, 1.0f);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("flight.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    EXPECT_EQ(UnitsInWorldList(kStoneShotClass), 2u);
    auto* loadedShip = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(shipId));
    ASSERT_NE(loadedShip, nullptr);
    EXPECT_EQ(loadedShip->mCargo.size(), 3u);
    EXPECT_EQ(StonesInFlight(), 2u);
    EXPECT_EQ(RunUntil([] { return false; }, 400), unbroken);
    EXPECT_EQ(StonesInFlight(), 0u);
    auto* loadedMiddle = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(middleId));
    ASSERT_NE(loadedMiddle, nullptr);
    EXPECT_EQ(loadedMiddle->mEconomy.mOpenFraction, 1.0f);
    EXPECT_EQ(loadedShip->mCargo.size(), 3u);
    End();
    gSaveLoadThreadManager.Stop();
}

// A gate whose middle unit another player converts changes hands whole:
// its five parts are the new owner's, chained as before, and the old
// owner's parts leave. The doors stay shut for the old owner's villager
// and open for the new owner's. A villager made on a town centre stands
// mounted on it. Saved then and loaded into the emptied world, the game
// goes on with the unbroken run's checksums: the gate opens fully and the
// villager is still mounted.
TEST_F(HeadlessEconomy, AConvertedGateChangesHandsWholeAndAMountedUnitStaysMountedThroughASave)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(4711, 1, 0, Opponent::kHuman);
    RTSPlayer* other = gWorld.GetPlayer(2);
    ASSERT_NE(other, nullptr);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
    for (const auto& [tx, ty] : ZVUCGate::CollectGateLineTiles(x, y, 1)) ASSERT_NE(Place(mPlayer, kWallClass, tx, ty), nullptr);
    RunUntil([] { return false; }, 2);
    mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
    ASSERT_TRUE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1));
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(Units(kGateClass).size(), 5u);
    auto gateParts = [&](RTSPlayer* owner) {
        std::vector<ZVComplexUnit*> out;
        for (RTSUnit* unit = owner->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit);
                full != nullptr && full->GetClass()->mId == kGateClass && !full->GetIsQueuedForRemoval())
                out.push_back(full);
        return out;
    };
    auto middleOf = [&](RTSPlayer* owner) -> ZVComplexUnit* {
        for (ZVComplexUnit* part : gateParts(owner))
            if (part->GetTileX() == x && part->GetTileY() == y) return part;
        return nullptr;
    };
    ZVComplexUnit* oldMiddle = middleOf(mPlayer);
    ASSERT_NE(oldMiddle, nullptr);
    std::vector<std::pair<int32_t, int32_t>> tilesBefore;
    for (int32_t i = 0; i < 5; ++i) {
        ZVComplexUnit* part = ZVUCGate::GetPart(*oldMiddle, i);
        ASSERT_NE(part, nullptr) << i;
        tilesBefore.emplace_back(part->GetTileX(), part->GetTileY());
    }

    ASSERT_NE(ZVUUConvertUnit(oldMiddle, other->GetPlayerNumber(), true, 1, 0), nullptr);
    RunUntil([] { return false; }, 2);
    EXPECT_TRUE(gateParts(mPlayer).empty()) << "no part stays behind";
    EXPECT_EQ(gateParts(other).size(), 5u);
    EXPECT_EQ(UnitsInWorldList(kGateClass), 5u);
    ZVComplexUnit* middle = middleOf(other);
    ASSERT_NE(middle, nullptr);
    const uint32_t middleId = middle->GetID();
    EXPECT_EQ(middle->mLinkedChild.Get(), nullptr);
    std::set<ZVComplexUnit*> distinct;
    for (int32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ZVComplexUnit* part = ZVUCGate::GetPart(*middle, i);
        ASSERT_NE(part, nullptr);
        distinct.insert(part);
        EXPECT_EQ(part->GetOwner(), other);
        EXPECT_EQ(std::make_pair(part->GetTileX(), part->GetTileY()), tilesBefore[size_t(i)]);
        EXPECT_EQ(part->mEconomy.mGateDirection, 1);
        EXPECT_EQ(part->GetStateCode(), i == 0 || i == 4 ? 5000 : 15001);
    }
    EXPECT_EQ(distinct.size(), 5u);
    EXPECT_EQ(ZVUCGate::GetPart(*middle, 4)->mLinkedParent.Get(), nullptr);

    // The old owner's villager beside the doors leaves them shut.
    ASSERT_NE(Place(mPlayer, kVillagerClass, x, y + 1), nullptr);
    RunUntil([] { return false; }, 20);
    EXPECT_EQ(middle->mEconomy.mOpenFraction, 0.0f);
    // The new owner's opens them.
    ASSERT_NE(Place(other, kVillagerClass, x, y - 1), nullptr);
    RunUntil([middle] { return middle->mEconomy.mOpenFraction > 0.0f; }, 20);
    ASSERT_GT(middle->mEconomy.mOpenFraction, 0.0f);
    ASSERT_LT(middle->mEconomy.mOpenFraction, 1.0f) << "saved while the doors move";

    // A villager mounted on the town centre.
    ZVComplexUnit* mounted = centre->CreateCarriedUnit(kTrainVillager);
    ASSERT_NE(mounted, nullptr);
    EXPECT_EQ(mounted->GetClass()->mId, kVillagerClass);
    EXPECT_EQ(mounted->mMounted, 1);
    EXPECT_EQ(mounted->mHeld, 1);
    EXPECT_EQ(centre->mProducedUnit.Get(), mounted);
    EXPECT_EQ(centre->CreateCarriedUnit(kTrainVillager), nullptr) << "one stands on it at a time";
    const uint32_t mountedId = mounted->GetID(), centreId = centre->GetID();

    ASSERT_EQ(ZVSaveGame(UWideString("taken.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 300);
    EXPECT_EQ(middle->mEconomy.mOpenFraction, 1.0f);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("taken.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    auto* loadedMounted = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(mountedId));
    ASSERT_NE(loadedMounted, nullptr);
    EXPECT_EQ(loadedMounted->mMounted, 1);
    auto* loadedCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centreId));
    ASSERT_NE(loadedCentre, nullptr);
    EXPECT_EQ(loadedCentre->mProducedUnit.Get(), loadedMounted);
    EXPECT_EQ(RunUntil([] { return false; }, 300), unbroken);
    auto* loadedMiddle = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(middleId));
    ASSERT_NE(loadedMiddle, nullptr);
    EXPECT_EQ(loadedMiddle->mEconomy.mOpenFraction, 1.0f);
    EXPECT_EQ(loadedMiddle->GetOwner(), gWorld.GetPlayer(2));
    EXPECT_EQ(loadedMounted->mMounted, 1);
    End();
    gSaveLoadThreadManager.Stop();
}

// A launcher (class 507) replaced with weapons aboard mounts the next one
// on the new launcher: a unit of its first weapon's class, held, standing
// on it, mounted (so no target search takes it). The sample has no
// launcher: its transport ship stands in, named 507 for the replacement.
TEST_F(HeadlessEconomy, AReplacedLauncherWithWeaponsAboardMountsTheNextOne)
{
    Begin(4711, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    ZVComplexUnit* ship = Place(mPlayer, kTransportShipClass, centre->GetTileX() - 8, centre->GetTileY() - 6);
    ASSERT_NE(ship, nullptr);
    std::vector<ZVComplexUnit*> aboard;
    for (int i = 0; i < 2; ++i) aboard.push_back(Place(mPlayer, kVillagerClass, ship->GetTileX() + 2, ship->GetTileY() + i));
    RunUntil([] { return false; }, 2);
    for (ZVComplexUnit* v : aboard) {
        ASSERT_NE(v, nullptr);
        v->GetClass()->RemoveFromTile(*v);
        ASSERT_EQ(ship->LoadUnit(v, true, false), 0);
    }
    ZVUnitClass* shipClass = ship->GetClass();
    const int32_t id = shipClass->mId;
    shipClass->mId = kzvImmediateProducerClassId;
    ZVComplexUnit* made = ZVUUReplaceUnit(ship, mPlayer->GetPlayerNumber(), shipClass);
    shipClass->mId = id;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mCargo.size(), 2u);
    ZVComplexUnit* mounted = made->mProducedUnit.Get();
    ASSERT_NE(mounted, nullptr);
    EXPECT_EQ(mounted->GetClass()->mId, kVillagerClass);
    EXPECT_EQ(mounted->GetOwner(), mPlayer);
    EXPECT_EQ(mounted->mMounted, 1);
    EXPECT_EQ(mounted->mHeld, 1);
    EXPECT_EQ(mounted->mCreator.Get(), made);
    ASSERT_NE(ZVGetTargetAroundTileHooks().mIsMounted, nullptr) << "the game installs the mounted test";
    EXPECT_TRUE(ZVGetTargetAroundTileHooks().mIsMounted(*mounted));
    EXPECT_FALSE(ZVGetTargetAroundTileHooks().mIsMounted(*made));
    RunUntil([] { return false; }, 2);
}

// Whichever part of a gate is converted, the whole gate changes hands
// through its middle unit; the result is the new part in the converted
// part's place.
TEST_F(HeadlessEconomy, ConvertingAnyPartOfAGateConvertsTheWholeGate)
{
    for (const int32_t converted : {4, 0, 3, 1}) {
        SCOPED_TRACE(converted);
        Begin(4711, 1, 0, Opponent::kHuman);
        RTSPlayer* other = gWorld.GetPlayer(2);
        ASSERT_NE(other, nullptr);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
        for (const auto& [tx, ty] : ZVUCGate::CollectGateLineTiles(x, y, 1))
            ASSERT_NE(Place(mPlayer, kWallClass, tx, ty), nullptr);
        RunUntil([] { return false; }, 2);
        mPlayer->mTechTree->ResearchTechnology(kBuildWall, nullptr);
        ASSERT_TRUE(ZVUCGate::PlaceGate(x, y, mPlayer->GetPlayerNumber(), kBuildGate, 1));
        RunUntil([] { return false; }, 2);
        ZVComplexUnit* middle = nullptr;
        for (ZVComplexUnit* part : Units(kGateClass))
            if (part->mLinkedParent.Get() != nullptr && part->mLinkedChild.Get() == nullptr) middle = part;
        ASSERT_NE(middle, nullptr);
        ZVComplexUnit* part = ZVUCGate::GetPart(*middle, converted);
        ASSERT_NE(part, nullptr);
        const std::pair<int32_t, int32_t> at(part->GetTileX(), part->GetTileY());
        ZVComplexUnit* made = ZVUUConvertUnit(part, other->GetPlayerNumber(), true, 1, 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetOwner(), other);
        EXPECT_EQ(std::make_pair(made->GetTileX(), made->GetTileY()), at);
        RunUntil([] { return false; }, 2);
        EXPECT_TRUE(Units(kGateClass).empty()) << "no part stays behind";
        ZVComplexUnit* newMiddle = ZVUCGate::GetLastPart(*made);
        EXPECT_EQ(ZVUCGate::GetPart(*newMiddle, converted), made);
        for (int32_t i = 0; i < 5; ++i) {
            ZVComplexUnit* p = ZVUCGate::GetPart(*newMiddle, i);
            ASSERT_NE(p, nullptr) << i;
            EXPECT_EQ(p->GetOwner(), other) << i;
        }
        EXPECT_EQ(UnitsInWorldList(kGateClass), 5u);
        // The conversion's effects run out before the world is cleared.
        RunUntil([] { return false; }, 40);
        End();
    }
}

// A busy game loaded and saved again gives the same file: a villager
// gathering berries, a villager trained, another in training and a third
// queued, a stone in flight, and (with `withSite`) a barracks going up under
// its two builders. The sight circles are laid out as the program's start
// lays them out.
class HeadlessResave : public HeadlessEconomy {
protected:
    void Busy(bool withSite)
    {
        ScratchFolder folder;
        FSInitialize(UWideString(folder.Path().c_str()));
        std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        const std::string path = folder.Path() + "/data/Saved Games/busy.zvs";
        // The program's start lays out the sight circles once.
        ZVSightBuildRings();

        Begin(4711, 1);
        mPlayer->SetResource(kWood, 500);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x0 = centre->GetTileX() - 4, y0 = centre->GetTileY() - 4;
        ZVComplexUnit* a = Place(mPlayer, kVillagerClass, x0, y0);
        ZVComplexUnit* b = Place(mPlayer, kVillagerClass, x0 + 1, y0);
        ZVComplexUnit* gatherer = Place(mPlayer, kVillagerClass, x0, y0 + 2);
        // A bush as the random maps make them: a simple unit of nature's.
        ZVUnit* bush = ZVGetUnitClass(kBerryClass)->CreateUnit(x0 - 5, y0 + 6, 0, false, nullptr, 0.0f);
        ZVComplexUnit* catapult = Place(mPlayer, kCatapultClass, centre->GetTileX() + 8, centre->GetTileY() - 4);
        ASSERT_TRUE(a != nullptr && b != nullptr && gatherer != nullptr && bush != nullptr && catapult != nullptr);
        bush->mResourceAmount = 500;
        for (int i = 0; i < 3; ++i) centre->QueueProductionItem(kTrainVillager, false, true);
        RunUntil([] { return false; }, 2);
        Send({Select({gatherer->GetID()}), new ZVMGatherResource(bush->GetID(), 0)});
        RunUntil([&] { return Units(kVillagerClass).size() >= 4; }, 400);
        ASSERT_EQ(Units(kVillagerClass).size(), 4u) << "one villager trained";
        if (withSite) {
            Explore(x0 - 7, y0, 3);
            Send({Select({a->GetID(), b->GetID()}), new ZVMBuildUnit(float(x0 - 7), float(y0), kBuildBarracks, 0, 0.0f)});
            ASSERT_EQ(Units(kBarracksClass).size(), 1u);
            ZVComplexUnit* site = Units(kBarracksClass).at(0);
            const int32_t started = site->mHitPoints;
            RunUntil([&] { return site->mHitPoints > started || site->mConstructionComplete != 0; }, 300);
            ASSERT_EQ(site->mConstructionComplete, 0) << "the barracks is going up";
            EXPECT_GT(site->mHitPoints, started) << "its builders at work, state " << a->GetStateCode();
        }
        EXPECT_GT(centre->mProductionTimeLeft, 0) << "the second in training";
        ASSERT_EQ(centre->mProductionQueue.size(), 1u) << "the third waiting";
        EXPECT_NE(gatherer->GetCurrentGoal(), nullptr);
        const GE3DPoint aim(catapult->mLocation.GetX(), catapult->mLocation.GetY() - 5.0f, 0.0f);
        ASSERT_NE(FireStone(mPlayer, *catapult, aim), nullptr);
        RunUntil([] { return false; }, 3);
        ASSERT_EQ(StonesInFlight(), 1u);
        auto* nature = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0));
        ASSERT_NE(nature, nullptr);

        ASSERT_EQ(ZVSaveGame(UWideString("busy.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint8_t> first = ReadWholeFile(path);
        const size_t herds = nature->mHerds.size();
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString("busy.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        nature = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0));
        ASSERT_NE(nature, nullptr);
        EXPECT_EQ(nature->mHerds.size(), herds);
        EXPECT_EQ(StonesInFlight(), 1u);
        ASSERT_EQ(ZVSaveGame(UWideString("busy.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint8_t> second = ReadWholeFile(path);
        End();
        const SavedGameParts x = TakeApart(first), y = TakeApart(second);
        ASSERT_EQ(x.mError, "");
        ASSERT_EQ(y.mError, "");
        EXPECT_EQ(first.size(), second.size());
        for (const std::string& difference : Differences(x, y)) ADD_FAILURE() << difference;
        gSaveLoadThreadManager.Stop();
    }
};

TEST_F(HeadlessResave, ABusyGameLoadedAndSavedAgainGivesTheSameFile) { Busy(false); }

// Its builders walk off and the berry bush passes out of sight: the map's
// tiles hold the player's remembered image of it, which comes back with its
// viewer.
TEST_F(HeadlessResave, ABuildingGoingUpLoadedAndSavedAgainGivesTheSameFile) { Busy(true); }

// The random map's animals form herds at the start of a game on the built
// data: the herds read the animal table as the data gives it, every deer of
// nature stands in exactly one herd of deer, no herd is over the size it
// drew, and deer placed together share a herd.
TEST_F(HeadlessEconomy, TheRandomMapsDeerFormHerdsAtTheStart)
{
    const int32_t deerType = ZVHerdAnimalTable::FindByClassId(kDeerClass);
    ASSERT_GE(deerType, 0) << "the animal table names the deer";
    const ZVHerdAnimalRecord* record = ZVHerdAnimalTable::Get(deerType);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mHerdSize, (std::array<int32_t, 2>{4, 7}));
    EXPECT_EQ(record->mAcceptableDistance, 12);
    EXPECT_EQ(record->mMovementMargin, (std::array<int32_t, 2>{4, 7}));
    EXPECT_EQ(record->mReproductionInterval, (std::array<int32_t, 2>{240000, 420000}));
    EXPECT_EQ(record->mWanderInterval, (std::array<int32_t, 2>{20000, 45000}));
    EXPECT_EQ(record->mKind, 1);
    EXPECT_EQ(record->mReproduces, 1);
    EXPECT_EQ(ZVGetUnitClass(kDeerClass)->mTypeCode, 17);

    // The program's random maps: the generator in the program folder and
    // the sample scripts.
    const std::string folder = GameFolder() + "/";
    ASSERT_EQ(ZVRandomMap::Initialize(FSFileSpec(UWideString(folder.c_str())),
                                      FSFileSpec(UWideString((folder + "Data/Random Map Scripts/").c_str())), nullptr),
              0);
    ZVInstallRandomMapStart();
    size_t sharedHerds = 0, allDeer = 0;
    for (uint32_t seed : {4242u, 31u, 777u}) {
        SCOPED_TRACE(seed);
        ClearWorld();
        gWorld.SetRandomSeed(seed);
        ZVGameOptions options;
        for (ZVPlayerOptions& entry : options.mPlayerOptions) entry.mPlayerType = 3;
        options.mGameKind = 0;
        options.mMapSize = 0;
        options.mMapType = UWideString("Continental");
        options.mStartingEpoch = 5;
        options.mEndingEpoch = 13;
        options.mPlayerOptions[0].mPlayerType = 1;
        options.mPlayerOptions[0].mPlayerName = UWideString("Anna");
        options.mPlayerOptions[0].mLocalFlag = 1;
        options.mPlayerOptions[1].mPlayerType = 0;
        UWideString error;
        ASSERT_TRUE(gGameState.StartGame(options, error)) << static_cast<const char*>(error);
        ZVGetUnitServices().mMap = gGameState.mMap;
        AttachFreshSimulation();
        ZVGetPreLoadSeams().adoptGame(gGameState);
        gGameState.ReleaseManagers();

        auto* nature = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(0));
        ASSERT_NE(nature, nullptr);
        std::vector<const ZVComplexUnit*> deer;
        for (RTSUnit* unit = nature->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit);
                full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == kDeerClass && full->mHitPoints > 0)
                deer.push_back(full);
        allDeer += deer.size();
        std::map<const ZVComplexUnit*, int> herdsOf;
        for (const auto& herd : nature->mHerds) {
            EXPECT_FALSE(herd->GetAnimals().empty());
            EXPECT_LE(herd->GetAnimals().size(), herd->GetMaxHerdSize());
            const ZVHerdAnimalRecord* type = herd->GetAnimalRecord();
            ASSERT_NE(type, nullptr);
            EXPECT_GE(herd->GetMaxHerdSize(), uint32_t(type->mHerdSize[0]));
            EXPECT_LE(herd->GetMaxHerdSize(), uint32_t(type->mHerdSize[1]));
            for (const ZVComplexUnit* animal : herd->GetAnimals()) {
                ++herdsOf[animal];
                EXPECT_EQ(animal->GetClass()->mId, type->mUnitClassId);
            }
            if (herd->GetHerdType() == deerType && herd->GetAnimals().size() >= 2) ++sharedHerds;
        }
        for (const ZVComplexUnit* d : deer) EXPECT_EQ(herdsOf[d], 1) << d->GetID();
        End();
    }
    ZVGetGameStartSeams().generateRandomMap = nullptr;
    ZVGetRandomMapUnitServices() = ZVRandomMapUnitServices();
    ZVRandomMap::ClearMapTypes();
    EXPECT_GT(allDeer, 0u) << "the maps have deer";
    EXPECT_GE(sharedHerds, 1u) << "deer placed together share a herd";
}

// A side whose last unit falls is out at the next victory test: it is
// defeated with the lost state, the last team standing wins, the game is
// over, and the summary the world leaves lists nature first, then both
// sides with their results, elimination times and scores. The human's fall
// ends the game the same way (the computer's team is the last standing).
// Two runs of each end alike.
TEST_F(HeadlessEconomy, TheLastTeamStandingWinsAndTheSummaryScoresTheGame)
{
    struct Case {
        uint32_t loser;
    } cases[] = {{2}, {1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loser);
        std::vector<std::vector<uint32_t>> runs;
        for (int run = 0; run < 2; ++run) {
            Begin(777, 1);
            auto* loser = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(c.loser));
            auto* winner = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(3 - c.loser));
            ASSERT_NE(loser, nullptr);
            ASSERT_NE(winner, nullptr);
            ASSERT_TRUE(gWorld.mVictoryAllowed != 0);
            EXPECT_EQ(gWorld.mTeams.size(), 2u);
            // Both sides standing: nobody wins.
            std::vector<uint32_t> sums = RunUntil([] { return false; }, 30);
            EXPECT_FALSE(mPhysics->GetGameOver());
            EXPECT_EQ(loser->GetQuitState(), 0);
            EXPECT_EQ(winner->GetQuitState(), 0);
            std::vector<ZVComplexUnit*> doomed;
            for (RTSUnit* unit = loser->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
                if (auto* full = dynamic_cast<ZVComplexUnit*>(unit)) doomed.push_back(full);
            ASSERT_FALSE(doomed.empty());
            for (ZVComplexUnit* unit : doomed) unit->Die(true, false, false, false, krtsNoUnitID);
            EXPECT_LE(loser->CountUnitsKeepingInGame(), 0);
            const std::vector<uint32_t> after = RunUntil([&] { return mPhysics->GetGameOver(); }, 100);
            sums.insert(sums.end(), after.begin(), after.end());
            runs.push_back(sums);
            ASSERT_TRUE(mPhysics->GetGameOver());
            EXPECT_TRUE(loser->IsDefeated());
            EXPECT_EQ(loser->GetQuitState(), 2);
            EXPECT_EQ(winner->GetQuitState(), 1);
            EXPECT_GT(loser->mEliminationTime, 0u);
            const uint32_t gameTime = mPhysics->GetGameTimeMs();
            EXPECT_LE(loser->mEliminationTime, gameTime);
            const uint32_t eliminated = loser->mEliminationTime;

            // The world being cleared leaves the summary.
            ClearWorld();
            const ZVGameSummary& summary = gWorld.mGameSummary;
            ASSERT_EQ(summary.mRecords.size(), 3u);
            EXPECT_EQ(summary.mVictoryAllowed, 1);
            EXPECT_GT(summary.mDuration, 0u);
            EXPECT_EQ(summary.mRecords[0].mScores[0], 0x7FFFFFFF);
            int winners = 0, losers = 0;
            for (size_t k = 1; k < summary.mRecords.size(); ++k) {
                const ZVPostGamePlayerRecord& record = summary.mRecords[k];
                SCOPED_TRACE(record.mPlayerNumber);
                const int32_t* s = record.mScores;
                EXPECT_EQ(s[0], s[1] + s[2] + s[3] + s[4]);
                // Every listed player has the military score's floor.
                EXPECT_GE(s[3], 10);
                if (k > 1) {
                    EXPECT_LE(s[0], summary.mRecords[k - 1].mScores[0]);
                }
                const bool lost = record.mPlayerNumber == c.loser;
                EXPECT_EQ(record.mQuitState, lost ? 2u : 1u);
                (lost ? losers : winners)++;
                EXPECT_EQ(record.mEliminationTime, lost ? eliminated : summary.mDuration);
                EXPECT_EQ(record.mHuman, record.mPlayerNumber == 1 ? 1 : 0);
                EXPECT_EQ(record.mLocalPlayer, record.mPlayerNumber == 1 ? 1 : 0);
                if (record.mLocalPlayer != 0) {
                    EXPECT_EQ(summary.mLocalRecord, k);
                }
            }
            EXPECT_EQ(winners, 1);
            EXPECT_EQ(losers, 1);
            End();
        }
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// An open edict proposal is part of the game: it joins the checksum, a
// saved game keeps it (a later proposal is still refused after the load,
// and the loaded run steps as the unbroken one), and a new game starts
// without it.
TEST_F(HeadlessEconomy, AnOpenProposalIsSavedCheckedAndGoneInTheNextGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(778, 1);
    RunUntil([] { return false; }, 20);
    const uint32_t closedSum = mSession->GetServices().GetWorldChecksum(0xFFFFFFFFu);
    ASSERT_EQ(gWorld.mVoting.Propose(7, 15), 0);
    gWorld.mVoting.mFirstCount = 2;
    EXPECT_NE(mSession->GetServices().GetWorldChecksum(0xFFFFFFFFu), closedSum);
    ASSERT_EQ(ZVSaveGame(UWideString("voting.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 50);
    End();
    EXPECT_TRUE(gWorld.mVoting.IsClear());

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("voting.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(gWorld.mVoting.mEdict, 7);
    EXPECT_EQ(gWorld.mVoting.mProposalValue, 15);
    EXPECT_EQ(gWorld.mVoting.mFirstCount, 2);
    EXPECT_EQ(RunUntil([] { return false; }, 50), unbroken);
    EXPECT_EQ(gWorld.mVoting.Propose(9, 15), 1);
    End();
    gSaveLoadThreadManager.Stop();

    Begin(778, 1);
    EXPECT_TRUE(gWorld.mVoting.IsClear());
    EXPECT_EQ(gWorld.mVoting.Propose(9, 15), 0);
    End();
}

// Villagers walked in a wedge and facing the order's heading, saved once
// they stand: a later change of formation re-forms them around their
// formation's first place and heading, and the loaded game does so exactly
// as the unbroken one (the places, the facing and the chosen formation's
// heading come back from the file).
TEST_F(HeadlessEconomy, AFormationSavedInARunningGameReformsAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(32, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 6, y0 = centre->GetTileY() - 6;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 8; ++i) {
        ZVComplexUnit* v = Place(mPlayer, kVillagerClass, x0 + 2 * (i % 4), y0 - 2 * (i / 4));
        ASSERT_NE(v, nullptr);
        ids.push_back(v->GetID());
    }
    RunUntil([] { return false; }, 2);
    auto resting = [&] {
        for (uint32_t id : ids) {
            const auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            if (v == nullptr || v->GetCurrentGoal() != nullptr) return false;
        }
        return true;
    };
    Send({Select(ids), new ZVMChangeFormation(4, 0)});
    RunUntil(resting, 1500);
    Send({new ZVMPathTo(float(x0 - 14), float(y0 + 12), 0, 1, 0.75f, 1)});
    ASSERT_LT(RunUntil(resting, 3000).size(), 3000u) << "the wedge arrives";
    std::vector<std::array<uint32_t, 3>> places;
    for (uint32_t id : ids) {
        const auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        uint32_t facing = 0;
        std::memcpy(&facing, &v->mFormationFacing, sizeof facing);
        places.push_back({v->mFormationPlaceIndex, facing, v->mFormationQuarter});
    }
    ASSERT_TRUE(std::any_of(places.begin(), places.end(), [](const auto& p) { return p[0] != 0; }));
    ASSERT_TRUE(std::any_of(places.begin(), places.end(), [](const auto& p) { return p[1] != 0; }));
    ASSERT_EQ(ZVSaveGame(UWideString("wedge.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    Send({new ZVMChangeFormation(6, 0)});
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 300);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("wedge.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto* v = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids[i]));
        ASSERT_NE(v, nullptr);
        uint32_t facing = 0;
        std::memcpy(&facing, &v->mFormationFacing, sizeof facing);
        EXPECT_EQ((std::array<uint32_t, 3>{v->mFormationPlaceIndex, facing, v->mFormationQuarter}), places[i]) << i;
    }
    Send({new ZVMChangeFormation(6, 0)});
    EXPECT_EQ(RunUntil([] { return false; }, 300), unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

// A group on the move when the game is saved keeps moving as one after the
// load: its members still share the common speed of the slowest (the
// horsemen wait for the villagers), take their formation places at the
// end and step alike with the unbroken run.
TEST_F(HeadlessEconomy, AGroupMovingAtTheSaveArrivesAsTheUnbrokenRun)
{
    constexpr int32_t kHorsemanClass = 22;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(41, 1);
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x0 = centre->GetTileX() - 6, y0 = centre->GetTileY() - 6;
    std::vector<uint32_t> ids;
    for (int i = 0; i < 6; ++i) {
        ZVComplexUnit* u = Place(mPlayer, i < 4 ? kVillagerClass : kHorsemanClass, x0 + 2 * (i % 3), y0 - 2 * (i / 3));
        ASSERT_NE(u, nullptr);
        ids.push_back(u->GetID());
    }
    RunUntil([] { return false; }, 2);
    Send({Select(ids), new ZVMPathTo(float(x0 - 16), float(y0 + 14), 0, 1, 1.5707964f, 1)});
    RunUntil([] { return false; }, 12);
    auto groupOf = [](uint32_t id) {
        const auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        return u != nullptr ? dynamic_cast<const ZVActiveGroup*>(u->GetActiveGroup()) : nullptr;
    };
    const ZVActiveGroup* moving = groupOf(ids[0]);
    ASSERT_NE(moving, nullptr);
    ASSERT_TRUE(moving->IsMatchingSpeeds());
    ASSERT_FALSE(moving->IsFinalPathDone()) << "still on the way at the save";
    const float common = moving->GetCommonMaxVelocity();
    const uint32_t action = moving->GetAction();
    std::vector<uint32_t> members;
    for (size_t i = 0; i < moving->GetUnitCount(); ++i) members.push_back(moving->GetUnit(i)->GetID());
    ASSERT_EQ(members.size(), ids.size());
    for (uint32_t id : ids) ASSERT_EQ(groupOf(id), moving);
    // Villagers and horsemen share one pace: the average, capped over the
    // slowest.
    const float own[2] = {dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids[0]))->GetStats()->mMaxVelocity,
                          dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids[5]))->GetStats()->mMaxVelocity};
    ASSERT_LT(own[0], own[1]);
    EXPECT_GT(common, own[0]);
    EXPECT_LT(common, own[1]);
    for (uint32_t id : ids) EXPECT_FLOAT_EQ(dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id))->GetMaxVelocity(), common);
    ASSERT_EQ(ZVSaveGame(UWideString("moving.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    auto where = [&] {
        std::vector<std::array<float, 3>> out;
        for (uint32_t id : ids) {
            const auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            out.push_back({u->GetPosition3D().GetX(), u->GetPosition3D().GetY(), u->mLocation.GetYaw()});
        }
        return out;
    };
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 700);
    const auto places = where();
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("moving.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    const ZVActiveGroup* loaded = groupOf(ids[0]);
    ASSERT_NE(loaded, nullptr) << "the group came back";
    EXPECT_TRUE(loaded->IsMatchingSpeeds());
    EXPECT_FALSE(loaded->IsFinalPathDone());
    EXPECT_EQ(loaded->GetCommonMaxVelocity(), common);
    ASSERT_NE(loaded->GetGoal(), nullptr);
    EXPECT_EQ(loaded->GetAction(), action);
    for (uint32_t id : ids) EXPECT_EQ(groupOf(id), loaded) << id;
    std::vector<uint32_t> reloaded;
    for (size_t i = 0; i < loaded->GetUnitCount(); ++i) reloaded.push_back(loaded->GetUnit(i)->GetID());
    EXPECT_EQ(reloaded, members) << "the members keep their order";
    EXPECT_EQ(RunUntil([] { return false; }, 700), unbroken);
    EXPECT_EQ(where(), places);
    End();
    gSaveLoadThreadManager.Stop();
}

namespace {

constexpr int32_t kArcherClass = 21, kArrowClass = 30;

} // namespace

// Ranged weapons fire projectiles that fly and do the damage where they
// strike: an archer ordered on an enemy villager shoots it dead from
// range and a catapult's stones damage an enemy house. Each fight run
// twice steps alike.
TEST_F(HeadlessEconomy, RangedUnitsDamageTheirTargetsByTheShotsTheyFire)
{
    struct Case {
        const char* name;
        int32_t shooter, target, shot;
        int32_t dx;      // the target's tile east of the shooter's
        bool killed;     // the target dies (else it is only damaged)
    };
    const Case cases[] = {
        {"an archer kills a villager by arrows", kArcherClass, kVillagerClass, kArrowClass, 5, true},
        {"a catapult's stones damage a house", kCatapultClass, kHouseClass, kStoneShotClass, 7, false},
    };
    // The descriptor cache of the program's start: the simulation times
    // each attack by its animation's firing frame.
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> runs;
        for (int run = 0; run < 2; ++run) {
            Begin(97, 1);
            RTSPlayer* enemy = gWorld.GetPlayer(2);
            ASSERT_NE(enemy, nullptr);
            ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
            const int32_t x = centre->GetTileX() - 12, y = centre->GetTileY() - 10;
            ZVComplexUnit* shooter = Place(mPlayer, c.shooter, x, y);
            ZVComplexUnit* target = Place(enemy, c.target, x + c.dx, y);
            ASSERT_NE(shooter, nullptr);
            ASSERT_NE(target, nullptr);
            target->Reference();
            const int32_t full = target->mHitPoints;
            RunUntil([] { return false; }, 2);
            Send({Select({shooter->GetID()}), new ZVMAttackUnit(target->GetID(), 0, 0)});
            size_t mostInFlight = 0;
            float closest = 1e9f;
            const auto done = [&] {
                mostInFlight = std::max(mostInFlight, UnitsInWorldList(c.shot));
                const float ddx = shooter->GetPosition3D().GetX() - target->GetPosition3D().GetX();
                const float ddy = shooter->GetPosition3D().GetY() - target->GetPosition3D().GetY();
                closest = std::min(closest, ddx * ddx + ddy * ddy);
                return c.killed ? target->mHitPoints <= 0 : target->mHitPoints < full;
            };
            runs.push_back(RunUntil(done, 3000));
            EXPECT_GT(mostInFlight, 0u) << "a shot flew";
            if (c.killed) {
                EXPECT_LE(target->mHitPoints, 0);
            } else {
                EXPECT_LT(target->mHitPoints, full);
            }
            if (c.shooter == kArcherClass) {
                EXPECT_GT(closest, 4.0f) << "it shot from range";
            }
            // Spent shots fall, then go: none is left dying.
            shooter->StopAllGoals();
            RunUntil([] { return false; }, 150);
            size_t dying = 0;
            for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
                if (auto* f = dynamic_cast<ZVComplexUnit*>(unit); f != nullptr && f->GetClass() != nullptr &&
                                                                  f->GetClass()->mId == c.shot && f->GetStateCode() == 6000)
                    ++dying;
            EXPECT_EQ(dying, 0u) << "spent shots still dying";
            EXPECT_EQ(UnitsInWorldList(c.shot), 0u) << "spent shots left in the world";
            target->ReleaseReference();
            End();
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
    ZVReleaseSimulationDescriptors();
}

// A finished watch tower keeps watch by itself: an enemy that comes within
// its range is shot with arrows until it falls, from where the tower stands;
// one it sees beyond its range is left alone. The enemy is a human
// opponent's villager, which stands under fire (a computer player's would
// flee). Two runs step alike.
TEST_F(HeadlessEconomy, AWatchTowerShootsTheEnemiesWithinItsRange)
{
    constexpr int32_t kTowerClass = 4, kArrowShot = 30;
    struct Case {
        const char* name;
        int32_t dx;  // the enemy's tile east of the tower's
        bool shot;   // the tower kills it
    };
    const Case cases[] = {
        {"an enemy within range falls", 5, true},
        {"an enemy seen beyond range is left alone", 9, false},
    };
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> runs;
        for (int run = 0; run < 2; ++run) {
            Begin(97, 1, 0, Opponent::kHuman);
            RTSPlayer* enemy = gWorld.GetPlayer(2);
            ASSERT_NE(enemy, nullptr);
            ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
            const int32_t x = centre->GetTileX() - 12, y = centre->GetTileY() - 10;
            ZVComplexUnit* tower = Place(mPlayer, kTowerClass, x, y);
            ZVComplexUnit* target = Place(enemy, kVillagerClass, x + c.dx, y);
            ASSERT_NE(tower, nullptr);
            ASSERT_NE(target, nullptr);
            target->Reference();
            const GE3DPoint stand = tower->GetPosition3D();
            size_t mostInFlight = 0;
            const auto done = [&] {
                mostInFlight = std::max(mostInFlight, UnitsInWorldList(kArrowShot));
                return target->mHitPoints <= 0;
            };
            runs.push_back(RunUntil(done, 400));
            if (c.shot) {
                EXPECT_LE(target->mHitPoints, 0);
                EXPECT_GT(mostInFlight, 0u) << "arrows flew";
            } else {
                EXPECT_EQ(target->mHitPoints, target->GetMaxHitPoints());
                EXPECT_EQ(mostInFlight, 0u);
            }
            EXPECT_EQ(tower->GetPosition3D().GetX(), stand.GetX()) << "the tower stood";
            EXPECT_EQ(tower->GetPosition3D().GetY(), stand.GetY());
            // Its target gone or out of reach, the tower keeps its watch
            // (idle, or looking for enemies between its scans).
            RunUntil([] { return false; }, 150);
            EXPECT_TRUE(tower->GetStateCode() == 5000 || tower->GetStateCode() == 2015) << tower->GetStateCode();
            EXPECT_EQ(UnitsInWorldList(kArrowShot), 0u) << "spent arrows left in the world";
            target->ReleaseReference();
            End();
        }
        EXPECT_EQ(runs[0], runs[1]);
    }
    ZVReleaseSimulationDescriptors();
}


namespace {

constexpr int32_t kSpearmanClass = 20, kHorsemanClass = 22;
// The players' statistics of units killed and units lost.
constexpr uint32_t kUnitsKilled = 3, kUnitsLost = 4;

// Two squads of five of two players at war on open ground, the player's
// west of the opponent's, and what their fight came to.
class HeadlessFight : public HeadlessEconomy {
protected:
    struct Squads {
        std::vector<ZVComplexUnit*> mMine, mTheirs;
    };
    // With inLine the opponent's stand in a line too, each across from one
    // of the player's at the gap.
    Squads PlaceSquads(const std::array<int32_t, 5>& mine, const std::array<int32_t, 5>& theirs, int32_t gap,
                       bool inLine = false)
    {
        Squads squads;
        RTSPlayer* enemy = gWorld.GetPlayer(2);
        EXPECT_NE(enemy, nullptr);
        if (enemy == nullptr) return squads;
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 14, y = centre->GetTileY() - 12;
        for (int32_t i = 0; i < 5; ++i) {
            ZVComplexUnit* a = Place(mPlayer, mine[size_t(i)], x, y + i);
            // The opponent's in a block of two files, three and two, across
            // from the middle of the player's line: the ends of the line
            // meet the block's front two against one.
            ZVComplexUnit* b = inLine ? Place(enemy, theirs[size_t(i)], x + gap, y + i)
                                      : Place(enemy, theirs[size_t(i)], x + gap + i / 3, y + 1 + i % 3);
            EXPECT_NE(a, nullptr);
            EXPECT_NE(b, nullptr);
            if (a == nullptr || b == nullptr) return squads;
            a->Reference();
            b->Reference();
            squads.mMine.push_back(a);
            squads.mTheirs.push_back(b);
        }
        return squads;
    }
    static void Release(Squads& squads)
    {
        for (ZVComplexUnit* u : squads.mMine) u->ReleaseReference();
        for (ZVComplexUnit* u : squads.mTheirs) u->ReleaseReference();
        squads = Squads();
    }
    static int32_t Alive(const std::vector<ZVComplexUnit*>& squad)
    {
        return int32_t(std::count_if(squad.begin(), squad.end(), [](const ZVComplexUnit* u) { return u->mHitPoints > 0; }));
    }
    static int64_t HitPoints(const std::vector<ZVComplexUnit*>& squad)
    {
        int64_t sum = 0;
        for (const ZVComplexUnit* u : squad) sum += std::max(0, u->mHitPoints);
        return sum;
    }
    static int64_t FullHitPoints(const std::vector<ZVComplexUnit*>& squad)
    {
        int64_t sum = 0;
        for (const ZVComplexUnit* u : squad) sum += u->GetMaxHitPoints();
        return sum;
    }
    // Each unit of the side ordered, through the game's messages from its
    // owner's slot, on the enemy across from it.
    void OrderAttacks(const std::vector<ZVComplexUnit*>& attackers, const std::vector<ZVComplexUnit*>& targets)
    {
        std::vector<ZVMessage*> messages;
        for (size_t i = 0; i < attackers.size(); ++i) {
            auto* owner = dynamic_cast<ZVPlayer*>(attackers[i]->GetOwner());
            ASSERT_NE(owner, nullptr);
            ZVMessage* select = new ZVMSelectUnits({attackers[i]->GetID()}, uint8_t(owner->GetPlayerNumber()), 0);
            ZVMessage* attack = new ZVMAttackUnit(targets[i]->GetID(), 0, 0);
            select->SetOriginatingSlot(owner->GetControllingSlot());
            attack->SetOriginatingSlot(owner->GetControllingSlot());
            messages.push_back(select);
            messages.push_back(attack);
        }
        mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, uint32_t(messages.size()), 10, false, false));
        for (ZVMessage* message : messages) mPhysics->QueueMessageLocked(message);
        mPhysics->RunReleasedSteps();
    }
    static uint32_t Statistic(RTSPlayer* player, uint32_t id)
    {
        auto* game = dynamic_cast<ZVPlayer*>(player);
        return game != nullptr ? game->mStatistics.GetStatistic(id) : 0u;
    }
    // The fight is over when a side has no one standing.
    static bool Over(const Squads& s) { return Alive(s.mMine) == 0 || Alive(s.mTheirs) == 0; }
};

} // namespace

// Two squads of five soldiers of two players at war fight it out, whether
// both are ordered on each other through the game's messages or both stand
// idle in sight of each other (each soldier's scan takes up the fight): the
// soldiers walk into reach, strike, and the fight goes on until one side has
// no one standing. Both sides deal damage, each kill counts for the killer's
// player and as a loss for the owner's, and two runs step alike. Melee and
// mixed squads alike: spearmen, horsemen, spearmen against horsemen, and
// spearmen and archers against horsemen and spearmen.
TEST_F(HeadlessFight, TwoSquadsFightUntilOneSideIsDead)
{
    constexpr int32_t S = kSpearmanClass, H = kHorsemanClass, A = kArcherClass;
    enum Outcome { kBothLose, kTheyLose, kEitherLoses };
    struct Case {
        const char* name;
        std::array<int32_t, 5> mine, theirs;
        bool ordered;    // both sides ordered on each other (else both idle)
        int32_t gap;     // tiles between the squads
        Outcome outcome; // who loses soldiers on the way
        bool inLine = false; // the opponent's in a line across (else a block)
    };
    const Case cases[] = {
        {"spearmen ordered on spearmen", {S, S, S, S, S}, {S, S, S, S, S}, true, 5, kBothLose},
        {"idle spearmen in sight of spearmen", {S, S, S, S, S}, {S, S, S, S, S}, false, 3, kBothLose},
        {"horsemen ordered on horsemen", {H, H, H, H, H}, {H, H, H, H, H}, true, 5, kEitherLoses},
        {"idle horsemen in sight of horsemen", {H, H, H, H, H}, {H, H, H, H, H}, false, 3, kBothLose},
        // Spears beat horse: the player's squad loses no one.
        {"spearmen ordered on horsemen", {S, S, S, S, S}, {H, H, H, H, H}, true, 5, kTheyLose},
        {"idle spearmen and archers in sight of horsemen and spearmen", {S, A, S, A, S}, {H, S, H, S, H}, false, 3,
         kBothLose},
        // Two lines at the edge of the archers' sight: they open the fight,
        // the spearmen answer the arrows and close in.
        {"idle archers eight tiles from idle spearmen", {A, A, A, A, A}, {S, S, S, S, S}, false, 8, kEitherLoses,
         true},
    };
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint32_t>> runs;
        std::vector<std::pair<int32_t, int32_t>> survivors;
        for (int run = 0; run < 2; ++run) {
            Begin(97, 1);
            RTSPlayer* enemy = gWorld.GetPlayer(2);
            ASSERT_NE(enemy, nullptr);
            Squads s = PlaceSquads(c.mine, c.theirs, c.gap, c.inLine);
            ASSERT_EQ(s.mMine.size(), 5u);
            const int64_t fullMine = FullHitPoints(s.mMine), fullTheirs = FullHitPoints(s.mTheirs);
            RunUntil([] { return false; }, 1);
            if (c.ordered) {
                // The two sides' choices cross: the player's each on the
                // enemy across, the opponent's from the other end.
                OrderAttacks(s.mMine, s.mTheirs);
                OrderAttacks(s.mTheirs, std::vector<ZVComplexUnit*>(s.mMine.rbegin(), s.mMine.rend()));
            }
            runs.push_back(RunUntil([&] { return Over(s); }, 4000));
            EXPECT_TRUE(Over(s)) << "standing after the fight: " << Alive(s.mMine) << " against " << Alive(s.mTheirs);
            survivors.emplace_back(Alive(s.mMine), Alive(s.mTheirs));
            EXPECT_LT(HitPoints(s.mMine), fullMine) << "the opponent's squad dealt no damage";
            EXPECT_LT(HitPoints(s.mTheirs), fullTheirs) << "the player's squad dealt no damage";
            const uint32_t lostMine = uint32_t(5 - Alive(s.mMine)), lostTheirs = uint32_t(5 - Alive(s.mTheirs));
            EXPECT_EQ(Statistic(mPlayer, kUnitsLost), lostMine);
            EXPECT_EQ(Statistic(enemy, kUnitsLost), lostTheirs);
            EXPECT_EQ(Statistic(mPlayer, kUnitsKilled), lostTheirs);
            EXPECT_EQ(Statistic(enemy, kUnitsKilled), lostMine);
            if (c.outcome == kBothLose) {
                EXPECT_GT(lostMine, 0u) << "the opponent killed no one";
                EXPECT_GT(lostTheirs, 0u) << "the player killed no one";
            } else if (c.outcome == kTheyLose) {
                EXPECT_EQ(lostMine, 0u);
                EXPECT_EQ(lostTheirs, 5u);
            }
            Release(s);
            End();
        }
        EXPECT_EQ(runs[0], runs[1]);
        EXPECT_EQ(survivors[0], survivors[1]);
    }
    ZVReleaseSimulationDescriptors();
}

// An archer out of range walks under its attack order only until the target
// is in range, and shoots from there: when its first arrow strikes it stands
// within its range of the target and well clear of the target's reach,
// whether it took up the fight itself or was ordered.
TEST_F(HeadlessFight, AnArcherShootsFromWithinItsRangeNotFromTheTargetsSide)
{
    constexpr int32_t S = kSpearmanClass, A = kArcherClass;
    struct Case {
        const char* name;
        bool ordered;
    };
    const Case cases[] = {{"idle in sight", false}, {"ordered through the game's messages", true}};
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(97, 1);
        Squads s = PlaceSquads({A, A, A, A, A}, {S, S, S, S, S}, 8, true);
        ASSERT_EQ(s.mMine.size(), 5u);
        const GE3DPoint start = s.mMine[0]->GetPosition3D();
        RunUntil([] { return false; }, 1);
        if (c.ordered) OrderAttacks(s.mMine, s.mTheirs);
        const int64_t full = FullHitPoints(s.mTheirs);
        RunUntil([&] { return HitPoints(s.mTheirs) < full; }, 600);
        ASSERT_LT(HitPoints(s.mTheirs), full) << "no arrow struck";
        for (size_t i = 0; i < 5; ++i) {
            const ZVComplexUnit* a = s.mMine[i];
            const ZVComplexUnit* t = s.mTheirs[i];
            const float dx = a->mPosition.GetX() - t->mPosition.GetX(), dy = a->mPosition.GetY() - t->mPosition.GetY();
            const float d = std::sqrt(dx * dx + dy * dy);
            EXPECT_LE(d, a->GetRange() + 0.5f) << i;
            EXPECT_GT(d, 3.0f) << i << ": the archer walked up to the spearman";
        }
        // It moved towards its target to get there.
        EXPECT_GT(s.mMine[0]->mPosition.GetX(), start.GetX() + 1.0f);
        Release(s);
        End();
    }
    ZVReleaseSimulationDescriptors();
}

// A game saved in the middle of a fight goes on like the unbroken run: the
// soldiers walking into reach, striking and falling (with their attack and
// approach orders, the pending reloads and the kill counts) come back from
// the file, and from the load on every step's checksum is the unbroken
// run's, with the same survivors and statistics at the end. Saved once while
// the squads close in and once after the first fall.
TEST_F(HeadlessFight, AFightSavedMidwayGoesOnAsTheUnbrokenRun)
{
    constexpr int32_t S = kSpearmanClass, H = kHorsemanClass, A = kArcherClass;
    struct Case {
        const char* name;
        bool afterFirstFall;  // else while the squads walk into reach
        bool idle;            // the squads start the fight themselves
    };
    const Case cases[] = {{"saved while closing in", false, false},
                          {"saved after the first fall", true, false},
                          {"idle archers and spearmen saved after the first hit", false, true}};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(97, 1);
        Squads s = c.idle ? PlaceSquads({A, A, A, A, A}, {S, S, S, S, S}, 8, true)
                          : PlaceSquads({S, H, S, H, S}, {H, S, H, S, S}, 4);
        ASSERT_EQ(s.mMine.size(), 5u);
        std::vector<uint32_t> ids;
        for (auto* side : {&s.mMine, &s.mTheirs})
            for (ZVComplexUnit* u : *side) ids.push_back(u->GetID());
        RunUntil([] { return false; }, 1);
        if (!c.idle) OrderAttacks(s.mMine, s.mTheirs);
        if (c.afterFirstFall) {
            RunUntil([&] { return Alive(s.mMine) + Alive(s.mTheirs) < 10; }, 3000);
            ASSERT_LT(Alive(s.mMine) + Alive(s.mTheirs), 10) << "no one fell";
        } else if (c.idle) {
            // The idle lines fall alike, file by file: saved at the first hit.
            const int64_t full = FullHitPoints(s.mMine) + FullHitPoints(s.mTheirs);
            RunUntil([&] { return HitPoints(s.mMine) + HitPoints(s.mTheirs) < full; }, 3000);
            ASSERT_LT(HitPoints(s.mMine) + HitPoints(s.mTheirs), full) << "no one was hit";
        } else {
            RunUntil([] { return false; }, 8);
        }
        ASSERT_FALSE(Over(s)) << Alive(s.mMine) << " against " << Alive(s.mTheirs);
        ASSERT_EQ(ZVSaveGame(UWideString("fight.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint32_t> unbroken = RunUntil([&] { return Over(s); }, 4000);
        ASSERT_TRUE(Over(s));
        const std::pair<int32_t, int32_t> standing(Alive(s.mMine), Alive(s.mTheirs));
        const uint32_t kills = Statistic(mPlayer, kUnitsKilled), losses = Statistic(mPlayer, kUnitsLost);
        Release(s);
        End();

        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString("fight.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        Squads loaded;
        for (size_t i = 0; i < ids.size(); ++i) {
            auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(ids[i]));
            ASSERT_NE(u, nullptr) << "unit " << ids[i] << " is not in the loaded game";
            u->Reference();
            (i < 5 ? loaded.mMine : loaded.mTheirs).push_back(u);
        }
        const std::vector<uint32_t> resumed = RunUntil([&] { return Over(loaded); }, uint32_t(unbroken.size()));
        EXPECT_EQ(resumed, unbroken);
        EXPECT_EQ(std::make_pair(Alive(loaded.mMine), Alive(loaded.mTheirs)), standing);
        EXPECT_EQ(Statistic(mPlayer, kUnitsKilled), kills);
        EXPECT_EQ(Statistic(mPlayer, kUnitsLost), losses);
        Release(loaded);
        End();
    }
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

namespace {

// The live units of a class that a player owns.
std::vector<ZVComplexUnit*> LiveUnitsOf(RTSPlayer* owner, int32_t classId)
{
    std::vector<ZVComplexUnit*> out;
    for (RTSUnit* unit = owner->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
        auto* full = dynamic_cast<ZVComplexUnit*>(unit);
        if (full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == classId && full->mHitPoints > 0)
            out.push_back(full);
    }
    return out;
}

} // namespace

// A town centre is an armed building that also trains: it shoots the
// enemies that come within its range, turns to the next one when its target
// falls, leaves those beyond its range alone, and trains on meanwhile. The
// enemies are a human opponent's villagers, which stand under fire. Two runs
// from the same start step alike.
TEST_F(HeadlessEconomy, ATownCentreShootsTheEnemiesInItsRangeOneAfterAnother)
{
    constexpr int32_t kArrowShot = 30;
    struct Spot {
        int32_t dx, dy; // from the centre's tile
        bool falls;
    };
    const Spot spots[] = {{-5, 0, true}, {0, -5, true}, {-11, -3, false}};
    // The model descriptors give the attack animation and its firing frame.
    RTSUnitManager cache(mPath);
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(97, 1, 0, Opponent::kHuman);
        RTSPlayer* enemy = gWorld.GetPlayer(2);
        ASSERT_NE(enemy, nullptr);
        // A centre of its own, made as a game makes its units (the starting
        // centres here are laid down without their behaviour).
        const ZVComplexUnit* first = Units(kTownCentreClass).at(0);
        ZVComplexUnit* centre = Place(mPlayer, kTownCentreClass, first->GetTileX() - 14, first->GetTileY() - 10);
        ASSERT_NE(centre, nullptr);
        const GE3DPoint stand = centre->GetPosition3D();
        std::vector<ZVComplexUnit*> targets;
        for (const Spot& s : spots) {
            ZVComplexUnit* t = Place(enemy, kVillagerClass, centre->GetTileX() + s.dx, centre->GetTileY() + s.dy);
            ASSERT_NE(t, nullptr);
            t->Reference();
            targets.push_back(t);
        }
        centre->QueueProductionItem(kTrainVillager, false, true);
        size_t mostInFlight = 0;
        std::vector<uint32_t> fellAt(targets.size(), 0);
        uint32_t step = 0;
        // Each arrow's heights step by step: shots fly an arc under gravity
        // from the centre's weapon node, not level.
        std::map<uint32_t, std::vector<float>> heights;
        const auto done = [&] {
            mostInFlight = std::max(mostInFlight, UnitsInWorldList(kArrowShot));
            for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
                if (auto* shot = dynamic_cast<ZVComplexUnit*>(unit); shot != nullptr && shot->GetClass() != nullptr &&
                                                                     shot->GetClass()->mId == kArrowShot &&
                                                                     shot->GetStateCode() == 10003)
                    heights[shot->GetID()].push_back(shot->mLocation.GetZ());
            for (size_t i = 0; i < targets.size(); ++i)
                if (fellAt[i] == 0 && targets[i]->mHitPoints <= 0) fellAt[i] = step;
            ++step;
            return targets[0]->mHitPoints <= 0 && targets[1]->mHitPoints <= 0;
        };
        runs.push_back(RunUntil(done, 3000));
        for (size_t i = 0; i < targets.size(); ++i) {
            SCOPED_TRACE(i);
            if (spots[i].falls) {
                EXPECT_LE(targets[i]->mHitPoints, 0);
            } else {
                EXPECT_EQ(targets[i]->mHitPoints, targets[i]->GetMaxHitPoints()) << "beyond its range";
            }
        }
        EXPECT_NE(fellAt[0], fellAt[1]) << "one target after the other";
        EXPECT_GT(mostInFlight, 0u) << "arrows flew";
        ASSERT_FALSE(heights.empty());
        const float ground = centre->mLocation.GetZ();
        for (const auto& [id, z] : heights) {
            SCOPED_TRACE(id);
            ASSERT_GE(z.size(), 3u);
            EXPECT_GT(z.front() - ground, 2.0f) << "launched from the weapon node, high on the building";
            // Each step falls further than the one before (by g dt^2, about
            // 0.1 at 100 ms a step), once the shot is under way.
            for (size_t i = 3; i < z.size(); ++i)
                EXPECT_NEAR((z[i - 1] - z[i]) - (z[i - 2] - z[i - 1]), 9.8f * 0.01f, 0.01f) << i;
        }
        EXPECT_EQ(centre->GetPosition3D().GetX(), stand.GetX()) << "the centre stood";
        EXPECT_EQ(centre->GetPosition3D().GetY(), stand.GetY());
        // With no enemy left in reach it goes back to its watch, and no spent
        // arrow stays behind; its training went on meanwhile.
        RunUntil([] { return false; }, 200);
        EXPECT_TRUE(centre->GetStateCode() == 5000 || centre->GetStateCode() == 2015) << centre->GetStateCode();
        EXPECT_EQ(UnitsInWorldList(kArrowShot), 0u);
        EXPECT_EQ(Units(kVillagerClass).size(), 1u) << "the villager was trained";
        EXPECT_EQ(Units(kTownCentreClass).size(), 2u);
        EXPECT_EQ(targets[2]->mHitPoints, targets[2]->GetMaxHitPoints());
        for (ZVComplexUnit* t : targets) t->ReleaseReference();
        End();
    }
    EXPECT_EQ(runs[0], runs[1]);
    ZVReleaseSimulationDescriptors();
}

// Saved while its first target is down and the second under fire, the game
// goes on with the unbroken run's checksums and the centre kills the second
// (a human opponent's villagers, which stand under fire).
TEST_F(HeadlessEconomy, ATownCentreSavedMidFightGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    Begin(97, 1, 0, Opponent::kHuman);
    RTSPlayer* enemy = gWorld.GetPlayer(2);
    ASSERT_NE(enemy, nullptr);
    const ZVComplexUnit* first = Units(kTownCentreClass).at(0);
    ZVComplexUnit* centre = Place(mPlayer, kTownCentreClass, first->GetTileX() - 14, first->GetTileY() - 10);
    ASSERT_NE(centre, nullptr);
    for (const auto& [dx, dy] : {std::pair{-5, 0}, std::pair{0, -5}})
        ASSERT_NE(Place(enemy, kVillagerClass, centre->GetTileX() + dx, centre->GetTileY() + dy), nullptr);
    RunUntil([&] { return LiveUnitsOf(enemy, kVillagerClass).size() == 1; }, 3000);
    ASSERT_EQ(LiveUnitsOf(enemy, kVillagerClass).size(), 1u);
    RunUntil([] { return false; }, 15);
    ASSERT_EQ(ZVSaveGame(UWideString("fight.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 1500);
    EXPECT_TRUE(LiveUnitsOf(enemy, kVillagerClass).empty()) << "the second target fell";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("fight.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    enemy = gWorld.GetPlayer(2);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(LiveUnitsOf(enemy, kVillagerClass).size(), 1u);
    EXPECT_EQ(RunUntil([] { return false; }, 1500), unbroken);
    EXPECT_TRUE(LiveUnitsOf(enemy, kVillagerClass).empty());
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

// Saved while they keep watch with an enemy in sight but out of reach, a
// town centre made as the game makes units and a starting one laid down
// without its behaviour go on as in the unbroken run: their idle animation
// and weapon step survive the load.
TEST_F(HeadlessEconomy, ATownCentreSavedOnWatchGoesOnAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    Begin(97, 1);
    const ZVComplexUnit* first = Units(kTownCentreClass).at(0);
    ZVComplexUnit* centre = Place(mPlayer, kTownCentreClass, first->GetTileX() - 14, first->GetTileY() - 10);
    ASSERT_NE(centre, nullptr);
    const uint32_t id = centre->GetID();
    ZVComplexUnit* starting = Units(kTownCentreClass).at(0);
    const uint32_t startingId = starting->GetID();
    // An enemy in sight but beyond reach: the centre looks at it, finds it
    // out of range and goes back to its watch, over and over.
    ASSERT_NE(Place(gWorld.GetPlayer(2), kVillagerClass, centre->GetTileX() - 8, centre->GetTileY()), nullptr);
    RunUntil([] { return false; }, 60);
    ASSERT_EQ(ZVSaveGame(UWideString("watch.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    std::vector<uint32_t> unbroken;
    RunUntil([&] {
        unbroken.push_back(centre->GetChecksum(0xFFFFFFFFu));
        unbroken.push_back(starting->GetChecksum(0xFFFFFFFFu));
        return false;
    }, 100);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("watch.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ZVComplexUnit *loaded = nullptr, *loadedStarting = nullptr;
    for (ZVComplexUnit* u : Units(kTownCentreClass)) {
        if (u->GetID() == id) loaded = u;
        if (u->GetID() == startingId) loadedStarting = u;
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loadedStarting, nullptr);
    std::vector<uint32_t> after;
    RunUntil([&] {
        after.push_back(loaded->GetChecksum(0xFFFFFFFFu));
        after.push_back(loadedStarting->GetChecksum(0xFFFFFFFFu));
        return false;
    }, 100);
    EXPECT_EQ(after, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

// The step's own players and units: every player's per-tick update runs
// with the steps, and idle soldiers pick their targets by the automatic
// search over the world's unit grid.
class HeadlessStep : public HeadlessFight {
protected:
    static constexpr int32_t kBetterGathering = 6150; // 100 food, 50 wood, 25 s
    ZVTechTreeNode* Node(int32_t id) const { return mPlayer->mTechTree->GetNode(id); }
    bool Researched(int32_t id) const { return Node(id) != nullptr && Node(id)->mResearched != 0; }
    // The grid cells (row, column) that list the unit.
    static std::vector<std::pair<int32_t, int32_t>> CellsHolding(const ZVComplexUnit* unit)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        const ZVUnitGrid& grid = ZVGetUnitGrid();
        for (int32_t row = 0; row < grid.GetRows(); ++row)
            for (int32_t column = 0; column < grid.GetColumns(); ++column)
                if (const ZVUnitList* cell = grid.GetCell(row, column);
                    cell != nullptr && std::count(cell->begin(), cell->end(), unit) != 0)
                    out.emplace_back(row, column);
        return out;
    }
    static std::pair<int32_t, int32_t> CellOf(const ZVComplexUnit* unit)
    {
        int32_t row = 0, column = 0;
        ZVGetUnitGrid().CellOf(unit->GetTileX(), unit->GetTileY(), row, column);
        return {row, column};
    }
};

// Research the player queued runs on by the step's length in the players'
// update, every step, and finishes on the step its time is used up; a
// second run steps alike.
TEST_F(HeadlessStep, AQueuedResearchRunsOnWithEveryStepAndFinishesOnTime)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(515, 1);
        mPlayer->SetResource(kWood, 1000);
        ASSERT_TRUE(mPlayer->QueueResearch(kBetterGathering));
        EXPECT_EQ(mPlayer->GetResource(kFood), 1000 - 100);
        EXPECT_EQ(mPlayer->GetResource(kWood), 1000 - 50);
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 1);
        const float stepMs = ZVGetSimulationClock().mStepMilliseconds;
        ASSERT_GT(stepMs, 0.0f);
        const uint32_t stepsNeeded = uint32_t(std::ceil(25000.0f / stepMs));
        ASSERT_GT(stepsNeeded, 20u);
        // Partway: the time done is the steps' lengths.
        for (uint32_t steps : {1u, 10u, stepsNeeded / 2}) {
            const std::vector<uint32_t> more = RunUntil([] { return false; }, steps - uint32_t(sums.size()));
            sums.insert(sums.end(), more.begin(), more.end());
            int32_t done = -1, total = -1;
            ASSERT_TRUE(mPlayer->GetResearchTimes(kBetterGathering, done, total)) << steps;
            EXPECT_EQ(total, 25000);
            EXPECT_EQ(done, int32_t(std::lround(float(steps) * stepMs))) << steps;
            EXPECT_FALSE(Researched(kBetterGathering)) << steps;
        }
        const std::vector<uint32_t> rest = RunUntil([&] { return Researched(kBetterGathering); }, stepsNeeded);
        sums.insert(sums.end(), rest.begin(), rest.end());
        EXPECT_TRUE(Researched(kBetterGathering));
        EXPECT_EQ(sums.size(), size_t(stepsNeeded));
        EXPECT_TRUE(mPlayer->mResearchQueue.empty());
        runs.push_back(sums);
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// Saved with the research half done, the loaded game finishes it on the
// same step as the unbroken run, with the same checksums on the way.
TEST_F(HeadlessStep, AResearchSavedHalfwayFinishesAsTheUnbrokenRun)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    Begin(516, 1);
    mPlayer->SetResource(kWood, 1000);
    ASSERT_TRUE(mPlayer->QueueResearch(kBetterGathering));
    RunUntil([] { return false; }, 100);
    ASSERT_FALSE(Researched(kBetterGathering));
    ASSERT_EQ(ZVSaveGame(UWideString("research.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    int32_t savedDone = -1, savedTotal = -1;
    ASSERT_TRUE(mPlayer->GetResearchTimes(kBetterGathering, savedDone, savedTotal));
    // The steps it still takes.
    size_t unbrokenAt = 0;
    const std::vector<uint32_t> unbroken = RunUntil(
        [&] {
            if (!Researched(kBetterGathering)) ++unbrokenAt;
            return false;
        },
        300);
    EXPECT_TRUE(Researched(kBetterGathering));
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("research.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_NE(mPlayer->mTechTree, nullptr);
    EXPECT_FALSE(Researched(kBetterGathering));
    // Loading runs no step of its own: the time done is as saved.
    int32_t loadedDone = -1, loadedTotal = -1;
    ASSERT_TRUE(mPlayer->GetResearchTimes(kBetterGathering, loadedDone, loadedTotal));
    EXPECT_EQ(loadedDone, savedDone);
    EXPECT_EQ(loadedTotal, savedTotal);
    size_t loadedAt = 0;
    const std::vector<uint32_t> loaded = RunUntil(
        [&] {
            if (!Researched(kBetterGathering)) ++loadedAt;
            return false;
        },
        300);
    EXPECT_EQ(loadedAt, unbrokenAt);
    const auto split = std::mismatch(loaded.begin(), loaded.end(), unbroken.begin());
    EXPECT_EQ(loaded, unbroken) << "parted at step " << (split.first - loaded.begin()) << " after the load";
    EXPECT_TRUE(Researched(kBetterGathering));
    End();
    gSaveLoadThreadManager.Stop();
}

// A research under way at a building is not offered again after a load
// (it left the building's queue when it started), and the class values a
// finished research changed are the same after a load.
TEST_F(HeadlessStep, AResearchUnderWayAndOneDoneKeepTheirStateThroughALoad)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    auto saveAndLoad = [&](const char* name) {
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_NE(mPlayer->mTechTree, nullptr);
    };
    auto woodRate = [&] {
        const ZVUnitClassUpgrade* villager = mPlayer->GetUnitClassUpgrade(kVillagerClass);
        return villager != nullptr ? villager->mResourceValues[0] : -1;
    };

    Begin(518, 1);
    mPlayer->SetResource(kWood, 1000);
    const int32_t before = woodRate();
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    centre->QueueProductionItem(kBetterGathering, false, true);
    RunUntil([] { return false; }, 2);
    ASSERT_EQ(centre->mProductionItemId, kBetterGathering);
    ASSERT_NE(Node(kBetterGathering), nullptr);
    EXPECT_EQ(Node(kBetterGathering)->mAvailable, 0);

    ASSERT_NO_FATAL_FAILURE(saveAndLoad("under-way.zvs"));
    EXPECT_EQ(Node(kBetterGathering)->mAvailable, 0) << "the research under way is offered again";
    RunUntil([&] { return Researched(kBetterGathering); }, 4000);
    ASSERT_TRUE(Researched(kBetterGathering));
    const int32_t after = woodRate();
    EXPECT_GT(after, before);

    ASSERT_NO_FATAL_FAILURE(saveAndLoad("done.zvs"));
    EXPECT_TRUE(Researched(kBetterGathering));
    EXPECT_EQ(woodRate(), after) << "the research's class value was lost in the load";
    End();
    gSaveLoadThreadManager.Stop();
}

// The shrine's seer needs a finished shrine and the second epoch. Saved
// and loaded in the first epoch it stays closed; the advance meets the
// epoch, the first shrine a villager finishes opens it, a load keeps it
// open and the shrine trains a seer; the shrine's fall leaves it open, as
// a technology once had stays had.
TEST_F(HeadlessStep, TheSeerOpensWithTheFirstShrineFinishedInTheSecondEpochAlsoAcrossALoad)
{
    constexpr int32_t kTrainSeer = 7103, kBuildShrine = 7110, kSeerClass = 47, kStone = 4;
    constexpr uint8_t kShrineMet = 2, kEpochMet = 4;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    auto saveAndLoad = [&](const char* name) {
        const uint8_t mask = Node(kTrainSeer)->mPrerequisiteMask, open = Node(kTrainSeer)->mAvailable;
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        ASSERT_NE(mPlayer, nullptr);
        ASSERT_NE(mPlayer->mTechTree, nullptr);
        EXPECT_EQ(Node(kTrainSeer)->mAvailable, open) << name;
        // What the node had met comes back (after a load every epoch is
        // available, and the node's own epoch counts as met).
        EXPECT_EQ(Node(kTrainSeer)->mPrerequisiteMask & (kShrineMet | kEpochMet), mask & (kShrineMet | kEpochMet))
            << name;
    };

    Begin(518, 1);
    mPlayer->SetResource(kStone, 1000);
    ASSERT_NE(Node(kTrainSeer), nullptr);
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 0);
    EXPECT_EQ(Node(kTrainSeer)->mPrerequisiteMask & (kShrineMet | kEpochMet), 0);
    ASSERT_NO_FATAL_FAILURE(saveAndLoad("first-epoch.zvs"));
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 0) << "a load opened the seer in the first epoch";

    Units(kTownCentreClass).at(0)->QueueProductionItem(kAdvanceToSix, false, true);
    RunUntil([&] { return Epoch() == 6; }, 4000);
    ASSERT_EQ(Epoch(), 6);
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 0) << "open without a shrine";
    EXPECT_EQ(Node(kTrainSeer)->mPrerequisiteMask & (kShrineMet | kEpochMet), kEpochMet);

    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t sx = centre->GetTileX() - 12, sy = centre->GetTileY() - 8;
    ZVComplexUnit* v = Place(mPlayer, kVillagerClass, sx - 2, sy);
    ASSERT_NE(v, nullptr);
    RunUntil([] { return false; }, 2);
    Send({Select({v->GetID()}), new ZVMBuildUnit(float(sx), float(sy), kBuildShrine, 0, 0.0f)});
    ASSERT_EQ(Units(kShrineClass).size(), 1u);
    ZVComplexUnit* site = Units(kShrineClass).at(0);
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 0) << "open with the shrine only begun";
    RunUntil([&] { return site->mConstructionComplete != 0; }, 9000);
    ASSERT_EQ(site->mConstructionComplete, 1);
    EXPECT_TRUE(Researched(kBuildShrine));
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 1) << "the finished shrine did not open the seer";

    ASSERT_NO_FATAL_FAILURE(saveAndLoad("shrine.zvs"));
    EXPECT_TRUE(Node(kTrainSeer)->CanResearch());
    ZVComplexUnit* shrine = Units(kShrineClass).at(0);
    mPlayer->SetResource(kFood, 1000);
    mPlayer->SetResource(kGold, 1000);
    shrine->QueueProductionItem(kTrainSeer, false, true);
    RunUntil([&] { return !Units(kSeerClass).empty(); }, 600);
    EXPECT_EQ(Units(kSeerClass).size(), 1u) << "the shrine trains no seer";

    shrine->Die(true, false, false, false, krtsNoUnitID);
    RunUntil([] { return false; }, 2);
    EXPECT_TRUE(Units(kShrineClass).empty());
    EXPECT_EQ(Node(kTrainSeer)->mAvailable, 1);
    End();
    gSaveLoadThreadManager.Stop();
}

// An idle spearman out of sight of the enemy has no target; an enemy
// spearman walks up to it (listed in the grid cell of its tile on every
// step of the walk, and in no other), and the idle one attacks it, the
// enemy the automatic search gives; two runs step alike.
TEST_F(HeadlessStep, AnIdleSoldierAttacksTheEnemyThatWalksIntoSight)
{
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(517, 1);
        auto* enemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(enemy, nullptr);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 14, y = centre->GetTileY() - 12;
        ZVComplexUnit* guard = Place(mPlayer, kSpearmanClass, x, y);
        ZVComplexUnit* walker = Place(enemy, kSpearmanClass, x + 24, y);
        ASSERT_NE(guard, nullptr);
        ASSERT_NE(walker, nullptr);
        guard->Reference();
        walker->Reference();
        std::vector<uint32_t> sums = RunUntil([] { return false; }, 20);
        EXPECT_EQ(guard->GetCurrentGoal(), nullptr) << "nothing in sight yet";
        EXPECT_EQ(ZVUUFindAutoTarget(*guard), nullptr);
        const std::pair<int32_t, int32_t> startCell = CellOf(walker);
        EXPECT_EQ(CellsHolding(walker), (std::vector<std::pair<int32_t, int32_t>>{startCell}));

        const uint8_t slot = enemy->GetControllingSlot();
        auto* select = new ZVMSelectUnits({walker->GetID()}, uint8_t(enemy->GetPlayerNumber()), 0);
        auto* move = new ZVMPathTo(float(x + 2), float(y), 0, 0, 0, 0);
        select->SetOriginatingSlot(slot);
        move->SetOriginatingSlot(slot);
        mPhysics->QueueMessageLocked(new NEMPhysicsTick(1, 2, 10, false, false));
        mPhysics->QueueMessageLocked(select);
        mPhysics->QueueMessageLocked(move);
        mPhysics->RunReleasedSteps();
        auto attacking = [&] {
            const ZVUnitGoal* goal = guard->GetCurrentGoal();
            return goal != nullptr && goal->GetType() == kzvGoalAttackUnit;
        };
        bool listedRight = true;
        const std::vector<uint32_t> walk = RunUntil(
            [&] {
                if (CellsHolding(walker) != std::vector<std::pair<int32_t, int32_t>>{CellOf(walker)})
                    listedRight = false;
                return attacking();
            },
            600);
        sums.insert(sums.end(), walk.begin(), walk.end());
        EXPECT_TRUE(listedRight) << "the walker's grid cells did not follow its tile";
        EXPECT_NE(CellOf(walker), startCell) << "the walk left its first cell";
        ASSERT_TRUE(attacking()) << "state " << guard->GetStateCode();
        EXPECT_EQ(ZVGetGoalTargetUnit(guard->GetCurrentGoal()), walker);
        EXPECT_GT(walker->mHitPoints, 0);
        runs.push_back(sums);
        guard->ReleaseReference();
        walker->ReleaseReference();
        End();
    }
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], runs[1]);
}

// A replacement queued during a step takes effect at the step's next
// pending-changes pass: the player's selection holds the new unit in the
// old one's place; a camera that followed and rode with the old unit
// follows the new one, one that only followed it lets go; event effects
// are on again after the step.
TEST_F(HeadlessStep, AQueuedReplacementReachesTheSelectionAndTheCamera)
{
    for (const bool ride : {true, false}) {
        SCOPED_TRACE(ride);
        Begin(518, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 10, y = centre->GetTileY() - 10;
        ZVComplexUnit* before = Place(mPlayer, kSpearmanClass, x, y);
        ZVComplexUnit* after = Place(mPlayer, kSpearmanClass, x + 1, y);
        ZVComplexUnit* other = Place(mPlayer, kSpearmanClass, x + 2, y);
        ASSERT_NE(before, nullptr);
        ASSERT_NE(after, nullptr);
        ASSERT_NE(other, nullptr);
        RunUntil([] { return false; }, 1);
        Send({Select({before->GetID(), other->GetID()})});
        ASSERT_TRUE(mPlayer->mSelection->ContainsUnit(before));
        gWorld.mCameraControl.TrackUnit(before, ride, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(gWorld.mCameraControl.GetTrackedUnit(), before);

        mPhysics->QueueUnitReplacement(before, after);
        EXPECT_EQ(mPhysics->GetUnitReplacementState(before), 1u);
        RunUntil([] { return false; }, 1);
        EXPECT_EQ(mPhysics->GetUnitReplacementState(before), 0u) << "the pair was applied";
        EXPECT_FALSE(mPlayer->mSelection->ContainsUnit(before));
        EXPECT_TRUE(mPlayer->mSelection->ContainsUnit(after));
        EXPECT_TRUE(mPlayer->mSelection->ContainsUnit(other));
        EXPECT_EQ(gWorld.mCameraControl.GetTrackedUnit(), ride ? after : nullptr);
        EXPECT_TRUE(ZVGetEventEffectsEnabled());
        gWorld.mCameraControl.TrackUnit(nullptr, false, 0.0f, 0.0f, 0.0f);
        End();
    }
}

// An armed building looses one arrow per reload, whatever the reload time:
// its attack animation (one second) runs through its firing frame once, then
// holds its last frame until the next attack starts it again. Over a fixed
// number of steps at a target that never falls, the arrows come no closer
// together than the reload and no further apart than the reload and the
// script's few steps back to the attack. The target is a human opponent's
// villager, which stands under fire.
TEST_F(HeadlessEconomy, ArmedBuildingsShootOncePerReload)
{
    constexpr int32_t kTowerClass = 4, kArrowShot = 30;
    constexpr uint32_t kSteps = 600, kStepMs = 100;
    struct Case {
        const char* name;
        int32_t classId;
        int32_t reloadMs;
    } const cases[] = {
        {"a watch tower, 1.5 s", kTowerClass, 1500}, {"a watch tower, 2 s", kTowerClass, 2000},
        {"a watch tower, 3 s", kTowerClass, 3000},   {"a town centre, 2 s", kTownCentreClass, 2000},
        {"a town centre, 5 s", kTownCentreClass, 5000},
    };
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(97, 1, 0, Opponent::kHuman);
        RTSPlayer* enemy = gWorld.GetPlayer(2);
        ASSERT_NE(enemy, nullptr);
        const ZVComplexUnit* first = Units(kTownCentreClass).at(0);
        ZVComplexUnit* shooter = Place(mPlayer, c.classId, first->GetTileX() - 14, first->GetTileY() - 10);
        ASSERT_NE(shooter, nullptr);
        ASSERT_NE(shooter->GetStats(), nullptr);
        shooter->GetStats()->mReloadTime = c.reloadMs;
        ZVComplexUnit* target = Place(enemy, kVillagerClass, shooter->GetTileX() + 5, shooter->GetTileY());
        ASSERT_NE(target, nullptr);
        target->Reference();
        std::set<uint32_t> seen;
        std::vector<uint32_t> launchedAt;  // the step of each new arrow
        uint32_t step = 0;
        const auto count = [&] {
            for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
                if (auto* shot = dynamic_cast<ZVComplexUnit*>(unit); shot != nullptr && shot->GetClass() != nullptr &&
                                                                     shot->GetClass()->mId == kArrowShot &&
                                                                     seen.insert(shot->GetID()).second)
                    launchedAt.push_back(step);
            // The target never falls.
            target->SetHitPoints(target->GetMaxHitPoints(), true);
            ++step;
            return false;
        };
        RunUntil(count, kSteps);
        ASSERT_GE(launchedAt.size(), 2u) << "the building did not shoot";
        const uint32_t reloadSteps = uint32_t(c.reloadMs) / kStepMs;
        for (size_t i = 1; i < launchedAt.size(); ++i) {
            const uint32_t gap = launchedAt[i] - launchedAt[i - 1];
            // The first attack goes into its animation after the 300 ms
            // transition from the idle one; the reload counts from its start.
            EXPECT_GE(gap, i == 1 ? reloadSteps - 3 : reloadSteps) << "arrows " << i - 1 << " and " << i;
            EXPECT_LE(gap, reloadSteps + 5) << "arrows " << i - 1 << " and " << i;
        }
        const size_t most = (kSteps - launchedAt.front()) / reloadSteps + 1;
        EXPECT_LE(launchedAt.size(), most);
        EXPECT_GE(launchedAt.size(), (kSteps - launchedAt.front()) / (reloadSteps + 5));
        target->ReleaseReference();
        End();
    }
    ZVReleaseSimulationDescriptors();
}

// What falls leaves its remains where it stood: a destroyed building its
// rubble, a tree cut down to nothing its stump. The remains are nature's
// (the world's first player), whoever owned what fell: the owner's
// population, its units and the count that keeps it in the game are as if
// the building had never stood.
TEST_F(HeadlessEconomy, FallenBuildingsLeaveRubbleAndFelledTreesStumpsForNature)
{
    constexpr int32_t kTowerClass = 4, kStumpClass = 33, kRubbleClass = 34;
    struct Case {
        const char* name;
        int32_t classId;
        bool tree;  // felled (its wood used up), else destroyed by damage
        int32_t remains;
    } const cases[] = {
        {"a house", kHouseClass, false, kRubbleClass},
        {"a barracks", kBarracksClass, false, kRubbleClass},
        {"a watch tower", kTowerClass, false, kRubbleClass},
        {"an oak", kOakClass, true, kStumpClass},
    };
    RTSUnitManager cache(mPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(97, 1);
        RTSPlayer* nature = gWorld.GetPlayer(0);
        ASSERT_NE(nature, nullptr);
        RTSPlayer* owner = c.tree ? nature : mPlayer;
        const ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 12, y = centre->GetTileY() - 10;
        const int32_t population = mPlayer->mPopulation, keeping = mPlayer->mUnitsKeepingInGame;
        const size_t before = UnitsInWorldList(c.remains);
        ZVComplexUnit* fallen = Place(owner, c.classId, x, y);
        ASSERT_NE(fallen, nullptr);
        fallen->Reference();
        RunUntil([] { return false; }, 2);
        if (c.tree) {
            fallen->ConsumeResource(fallen->mResourceAmount + 1);
        } else {
            fallen->TakeDamage(nullptr, fallen->GetMaxHitPoints() * 2, 0, false, false);
        }
        RunUntil([&] { return UnitsInWorldList(c.remains) > before; }, 50);
        RunUntil([] { return false; }, 5);
        ASSERT_EQ(UnitsInWorldList(c.remains), before + 1) << "one unit of remains";
        ZVComplexUnit* remains = nullptr;
        for (RTSUnit* unit = gWorld.GetFirstUnit(); unit != nullptr; unit = unit->GetNextInWorld())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit);
                full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == c.remains &&
                full->GetTileX() == fallen->GetTileX() && full->GetTileY() == fallen->GetTileY())
                remains = full;
        ASSERT_NE(remains, nullptr) << "the remains stand on the fallen unit's tile";
        EXPECT_EQ(remains->GetOwner(), nature);
        EXPECT_LE(fallen->mHitPoints, 0);
        if (!c.tree) {
            // The building's place in its owner's counts is taken by nothing.
            RunUntil([&] { return !fallen->IsInWorldList(); }, 400);
            EXPECT_EQ(mPlayer->mPopulation, population);
            EXPECT_EQ(mPlayer->mUnitsKeepingInGame, keeping);
        }
        for (RTSUnit* unit = mPlayer->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
            const auto* full = dynamic_cast<const ZVComplexUnit*>(unit);
            EXPECT_FALSE(full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == c.remains)
                << "the owner holds remains";
        }
        fallen->ReleaseReference();
        End();
    }
    ZVReleaseSimulationDescriptors();
}

namespace {

// A right click of three selected spearmen on an enemy spearman, through
// the interface's click interpreter over the running world: one attack
// order (76, the target, no queue, no special attack) leaves in the action
// queue's pass, a second click in the same pass is dropped, and once the
// order runs the three attack until the enemy falls. The same clicks on a
// second run from the same start send the same bytes and step to the same
// checksums.
TEST_F(HeadlessFight, ClicksOfTheInterfaceOrderAnAttackThatTwoRunsPlayAlike)
{
    ZVMessage::RegisterGameMessages();
    const uint32_t savedLocal = gWorld.mLocalPlayer;
    RTSUnitManager cache(mPath);
    std::vector<std::vector<uint8_t>> bytes[2];
    std::vector<uint32_t> sums[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(97, 1);
        RTSPlayer* enemy = gWorld.GetPlayer(2);
        ASSERT_NE(enemy, nullptr);
        gWorld.mLocalPlayer = mPlayer->GetPlayerNumber();
        mPlayer->SetRevealMap(true);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 14, y = centre->GetTileY() - 12;
        std::vector<ZVComplexUnit*> mine;
        for (int32_t i = 0; i < 3; ++i) mine.push_back(Place(mPlayer, kSpearmanClass, x, y + i));
        ZVComplexUnit* target = Place(enemy, kSpearmanClass, x + 4, y + 1);
        ASSERT_NE(target, nullptr);
        for (ZVComplexUnit* u : mine) ASSERT_NE(u, nullptr);
        target->Reference();
        RunUntil([] { return false; }, 1);
        Send({Select({mine[0]->GetID(), mine[1]->GetID(), mine[2]->GetID()})});

        ZVWorldClickScene scene(gWorld);
        scene.selection = [&mine] { return mine; };
        scene.pick = [target](const GE2DPoint&, bool asTarget, bool) { return asTarget ? target : nullptr; };
        scene.mouse = [] { return GE2DPoint(400.0f, 300.0f); };
        ZVUISetClickScene(&scene);
        ZVUserInterface ui;
        gUserInterface = &ui;
        std::vector<ZVMessage*> orders;
        ZVUISetMessageSink([&](NEMessage* m, uint8_t slot) {
            EXPECT_EQ(slot, kzvEveryMachine);
            unsigned char* exported = nullptr;
            uint32_t size = 0;
            m->ExportMessage(exported, size);
            m->Dereference();
            bytes[run].emplace_back(exported, exported + size);
            uint32_t consumed = 0;
            NEMessage* copy = NEMessage::ConvertMemoryPrefixToMessage(exported, size, consumed);
            delete[] exported;
            auto* order = dynamic_cast<ZVMessage*>(copy);
            EXPECT_NE(order, nullptr);
            if (order != nullptr) orders.push_back(order);
            else if (copy != nullptr) copy->Dereference();
            return 0L;
        });
        ZVAMouseClick* click = new ZVAMouseClick;
        click->IssueCommand(target->mPosition.GetX(), target->mPosition.GetY(), true, 0, false, 0.0f, false);
        click->IssueCommand(target->mPosition.GetX(), target->mPosition.GetY(), true, 1, false, 0.0f, false);
        ui.ExecuteActions();
        ZVUISetMessageSink(nullptr);
        ZVUISetClickScene(nullptr);
        gUserInterface = nullptr;
        click->Dereference();

        ASSERT_EQ(orders.size(), 1u);
        ASSERT_EQ(orders[0]->GetType(), kzvmtAttackUnit);
        const auto* attack = dynamic_cast<const ZVMAttackUnit*>(orders[0]);
        ASSERT_NE(attack, nullptr);
        EXPECT_EQ(attack->mTargetID, target->GetID());
        EXPECT_EQ(attack->mQueue, 0u);
        EXPECT_EQ(attack->mSpecialAction, 0u);
        Send(orders);
        sums[run] = RunUntil([target] { return target->mHitPoints <= 0; }, 3000);
        EXPECT_LE(target->mHitPoints, 0) << "the three spearmen did not bring the enemy down";
        EXPECT_GT(sums[run].size(), 1u) << "the enemy fell at once";
        std::printf("the enemy fell after %zu steps\n", sums[run].size());
        target->ReleaseReference();
        End();
    }
    gWorld.mLocalPlayer = savedLocal;
    EXPECT_EQ(bytes[0], bytes[1]);
    EXPECT_EQ(sums[0], sums[1]);
    ZVReleaseSimulationDescriptors();
}

} // namespace

namespace {

// Wall placement by mouse over a running game: the ghost wall of the wall
// technology lies in the world's ghost list from the start tile to the
// pointer's, one ghost of the wall class a piece, laid out again only when
// the line changes and gone when the placement ends; a gate finds the line
// of five of the player's own walls under it, and no line beside them.
TEST_F(HeadlessEconomy, WallPlacementLaysOutItsGhostWallAndFindsTheGatesWallLine)
{
    Begin(5, 1);
    ZVInstallWallPlacement();
    const ZVUIPlacementWorld& world = ZVGetPlacementWorld();
    ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() + 2, y = centre->GetTileY() + 8;
    const uint32_t player = 1;
    ASSERT_EQ(gWorld.GetPlayer(player), mPlayer);
    ASSERT_TRUE(world.wallGhosts && world.findWallAt && world.deleteGhosts);
    world.wallGhosts(float(x), float(y), float(x + 4), float(y), kBuildWall, player);
    ZVGhostList& ghosts = gWorld.GetGhosts();
    const size_t pieces = ghosts.GetCount();
    EXPECT_GE(pieces, 5u);
    std::set<int32_t> columns;
    ghosts.ForEach([&](const ZVGhostUnit& g) {
        EXPECT_EQ(g.GetClass() != nullptr ? g.GetClass()->mId : -1, kWallClass);
        EXPECT_EQ(g.GetPlayer(), mPlayer);
        EXPECT_EQ(g.GetTileY(), y);
        columns.insert(g.GetTileX());
    });
    EXPECT_EQ(columns, (std::set<int32_t>{x, x + 1, x + 2, x + 3, x + 4}));
    // The same line again lays out nothing new; a shorter one does.
    world.wallGhosts(float(x), float(y), float(x + 4), float(y), kBuildWall, player);
    EXPECT_EQ(ghosts.GetCount(), pieces);
    world.wallGhosts(float(x), float(y), float(x), float(y), kBuildWall, player);
    EXPECT_EQ(ghosts.GetCount(), 1u);
    world.deleteGhosts();
    EXPECT_EQ(ghosts.GetCount(), 0u);

    uint32_t line = 0;
    EXPECT_FALSE(world.findWallAt(player, x, y, line)) << "no walls yet";
    for (const auto& [tx, ty] : ZVUCGate::CollectGateLineTiles(x, y, 1)) {
        ZVComplexUnit* wall = ZVUUCreateUnit(mPlayer, kWallClass, tx, ty, true, 0.0f);
        ASSERT_NE(wall, nullptr);
        wall->SetHitPoints(wall->GetMaxHitPoints(), true);
        wall->mConstructionComplete = 1;
    }
    RunUntil([] { return false; }, 2);
    ASSERT_TRUE(world.findWallAt(player, x, y, line));
    EXPECT_EQ(line, 1u);
    EXPECT_FALSE(world.findWallAt(player, x, y + 3, line)) << "beside the wall";
    EXPECT_FALSE(world.findWallAt(2, x, y, line)) << "another player's gate";
    // Placing a gate marks the middle of the line (this machine's display
    // state: the game's checksum stays as it was); ending it takes the mark off.
    ASSERT_TRUE(world.markWallLines && world.resetWallLines);
    auto wallAt = [&](int32_t tx) {
        for (ZVComplexUnit* wall : Units(kWallClass))
            if (wall->GetTileX() == tx && wall->GetTileY() == y) return wall;
        return static_cast<ZVComplexUnit*>(nullptr);
    };
    ASSERT_NE(wallAt(x), nullptr);
    const auto sum = mPhysics->GenerateChecksum(false, 0xFFFFFFFFu);
    world.markWallLines(player, kWallClass);
    for (int32_t tx = x - 2; tx <= x + 2; ++tx) EXPECT_EQ(wallAt(tx)->mGateSiteMark.mSite, tx == x ? 1 : 0) << tx;
    EXPECT_EQ(wallAt(x)->mGateSiteMark.mDirection, 1);
    ASSERT_TRUE(world.findWallAt(player, x, y, line));
    EXPECT_EQ(line, 1u);
    EXPECT_EQ(mPhysics->GenerateChecksum(false, 0xFFFFFFFFu), sum);
    world.resetWallLines(player, kWallClass);
    EXPECT_EQ(wallAt(x)->mGateSiteMark.mSite, 0);
    ZVRemoveWallPlacement();
    EXPECT_FALSE(ZVGetPlacementWorld().wallGhosts);
}

} // namespace

// Nature's full units (a tree, a deer, a bush made full) come back from a
// saved game with their ids, classes, places and resources, and the game
// saved again gives the same file.
TEST_F(HeadlessEconomy, NaturesFullUnitsComeBackFromASavedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const std::string path = folder.Path() + "/data/Saved Games/nature.zvs";

    Begin(515, 1);
    RTSPlayer* nature = gWorld.GetPlayer(0);
    ASSERT_NE(nature, nullptr);
    const ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
    const int32_t x = centre->GetTileX() - 10, y = centre->GetTileY() - 8;
    for (const auto& [classId, dx] : {std::pair{kOakClass, 0}, std::pair{kDeerClass, 3}, std::pair{kBerryClass, 6}}) {
        ZVComplexUnit* unit = Place(nature, classId, x + dx, y);
        ASSERT_NE(unit, nullptr) << classId;
        unit->mResourceAmount = 100 + dx;
    }
    RunUntil([] { return false; }, 3);
    // Each full unit of nature's: id, class, tile and resource.
    auto naturesUnits = [&] {
        std::map<uint32_t, std::string> out;
        for (RTSUnit* unit = gWorld.GetPlayer(0)->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* full = dynamic_cast<ZVComplexUnit*>(unit))
                out[unit->GetID()] = std::to_string(full->GetClass() != nullptr ? full->GetClass()->mId : -1) + " at " +
                                     std::to_string(full->GetTileX()) + ", " + std::to_string(full->GetTileY()) +
                                     " with " + std::to_string(full->mResourceAmount);
        return out;
    };
    const std::map<uint32_t, std::string> before = naturesUnits();
    ASSERT_GE(before.size(), 3u) << "the three placed are full units";
    const size_t inWorld = UnitsInWorldList(kOakClass) + UnitsInWorldList(kDeerClass) + UnitsInWorldList(kBerryClass);

    ASSERT_EQ(ZVSaveGame(UWideString("nature.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint8_t> first = ReadWholeFile(path);
    End();
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("nature.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(naturesUnits(), before);
    EXPECT_EQ(UnitsInWorldList(kOakClass) + UnitsInWorldList(kDeerClass) + UnitsInWorldList(kBerryClass), inWorld);
    // They stay through the steps after the load.
    RunUntil([] { return false; }, 3);
    EXPECT_EQ(naturesUnits().size(), before.size());
    End();

    // Loaded and saved again at once: the same file.
    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("nature.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_EQ(ZVSaveGame(UWideString("nature.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint8_t> second = ReadWholeFile(path);
    End();
    const SavedGameParts a = TakeApart(first), b = TakeApart(second);
    ASSERT_EQ(a.mError, "");
    ASSERT_EQ(b.mError, "");
    for (const std::string& difference : Differences(a, b)) ADD_FAILURE() << difference;
    gSaveLoadThreadManager.Stop();
}

// The sample healer, ordered through the game's messages on a wounded
// spearman three tiles off, walks up, turns to it and gives it back hit
// points until it is whole (never beyond); ordered on a wounded enemy it
// heals nothing. Left idle, it finds the wounded friend in its sight by
// itself, and leaves the enemy alone.
TEST_F(HeadlessFight, AHealerOrderedOnAWoundedAllyHealsItWhole)
{
    constexpr int32_t kHealerClass = 37;
    struct Case {
        const char* name;
        bool ally, ordered;
    };
    const Case cases[] = {{"a wounded spearman of its own", true, true},
                          {"a wounded enemy spearman", false, true},
                          {"an idle healer beside a wounded spearman of its own", true, false},
                          {"an idle healer beside a wounded enemy spearman", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(97, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 14, y = centre->GetTileY() - 12;
        ZVComplexUnit* healer = Place(mPlayer, kHealerClass, x, y);
        ASSERT_NE(healer, nullptr) << "the sample data have no healer";
        EXPECT_GT(healer->GetStats()->mHealingPoints, 0);
        ZVComplexUnit* patient = Place(c.ally ? mPlayer : gWorld.GetPlayer(2), kSpearmanClass, x + 3, y);
        ASSERT_NE(patient, nullptr);
        healer->Reference();
        patient->Reference();
        // The player sees the whole map (the game's option): what the
        // healer's sight shows is not the question here.
        mPlayer->SetRevealMap(true);
        const int32_t most = patient->GetMaxHitPoints();
        patient->SetHitPoints(most / 2, true);
        RunUntil([] { return false; }, 1);
        if (c.ordered) {
            auto* select = new ZVMSelectUnits({healer->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0);
            Send({select, new ZVMHealUnit(patient->GetID())});
        }
        int32_t highest = patient->mHitPoints;
        RunUntil(
            [&] {
                highest = std::max(highest, patient->mHitPoints);
                return patient->mHitPoints >= most;
            },
            3000);
        if (c.ally) {
            EXPECT_EQ(patient->mHitPoints, most) << "the healer did not heal its friend whole";
            EXPECT_LE(highest, most);
            float hx = 0, hy = 0, px = 0, py = 0;
            healer->GetPosition2D(hx, hy);
            patient->GetPosition2D(px, py);
            EXPECT_LE(std::hypot(hx - px, hy - py), healer->GetClass()->mHealingRange + 0.5f);
        } else {
            EXPECT_EQ(patient->mHitPoints, most / 2);
        }
        healer->ReleaseReference();
        patient->ReleaseReference();
        End();
    }
    ZVReleaseSimulationDescriptors();
}

// Unordered, an idle healer looks for hurt friends in its sight every few
// seconds (its script's search), walks up to the one it finds and heals it
// whole; two runs step alike.
TEST_F(HeadlessFight, AnIdleHealerHealsAWoundedFriendInItsSightByItself)
{
    constexpr int32_t kHealerClass = 37;
    std::vector<std::vector<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        Begin(97, 1);
        ZVComplexUnit* centre = Units(kTownCentreClass).at(0);
        const int32_t x = centre->GetTileX() - 14, y = centre->GetTileY() - 12;
        ZVComplexUnit* healer = Place(mPlayer, kHealerClass, x, y);
        ASSERT_NE(healer, nullptr) << "the sample data have no healer";
        ASSERT_GT(healer->GetClass()->mHealSearchInterval, 0.0f);
        ZVComplexUnit* patient = Place(mPlayer, kSpearmanClass, x + 3, y);
        ASSERT_NE(patient, nullptr);
        healer->Reference();
        patient->Reference();
        // The player sees the whole map (the game's option), as in the
        // ordered healing: what the healer's sight shows is not the question.
        mPlayer->SetRevealMap(true);
        const int32_t most = patient->GetMaxHitPoints();
        patient->SetHitPoints(most / 2, true);
        runs.push_back(RunUntil([&] { return patient->mHitPoints >= most; }, 3000));
        EXPECT_EQ(patient->mHitPoints, most) << "the healer did not heal its friend whole";
        float hx = 0, hy = 0, px = 0, py = 0;
        healer->GetPosition2D(hx, hy);
        patient->GetPosition2D(px, py);
        EXPECT_LE(std::hypot(hx - px, hy - py), healer->GetClass()->mHealingRange + 0.5f);
        healer->ReleaseReference();
        patient->ReleaseReference();
        End();
    }
    EXPECT_EQ(runs[0], runs[1]);
    ZVReleaseSimulationDescriptors();
}
