// A computer player's economy in a headless game on the built data: its
// villagers, left idle beside its town centre, are sent to gather by its
// resource manager and bring their loads home, so that its stock rises. A
// save in the middle of it, loaded, goes on with the unbroken game's
// checksums.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPResourceManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/ZVTown.h"
#include "halvenmoor/players/ZVPUnitStateChange.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

constexpr int32_t kVillagerClass = 2, kOakClass = 6;
// Ticks of 100 ms: saved at 70 s, compared for 20 s after the save.
constexpr uint32_t kTicks = 900;
constexpr uint32_t kSaveAt = 700;

class HeadlessComputerEconomy : public HeadlessSampleGameGivingUnitsBack {
protected:
    void TearDown() override
    {
        delete gArtificialIntelligence;
        gArtificialIntelligence = nullptr;
        HeadlessSampleGameGivingUnitsBack::TearDown();
    }
    // The two towns, with six idle villagers of the computer player beside
    // its town centre.
    void Begin()
    {
        BeginTwoTowns(24680, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_NE(Computer(), nullptr);
        const std::vector<ZVComplexUnit*> centres = Units(mEnemy, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        const int32_t x = centres.front()->GetTileX() - 3, y = centres.front()->GetTileY() - 3;
        for (int32_t i = 0; i < 6; ++i) ASSERT_NE(Place(mEnemy, kVillagerClass, x + i, y), nullptr) << i;
        // A wood of nine oaks a few tiles off, which the map analysis finds.
        for (int32_t dy = 0; dy < 3; ++dy)
            for (int32_t dx = 0; dx < 3; ++dx) {
                ZVComplexUnit* tree = Place(gWorld.GetPlayer(0), kOakClass, x - 8 + dx, y + dy);
                ASSERT_NE(tree, nullptr);
                tree->mResourceAmount = 100;
            }
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
        delete gArtificialIntelligence;
        gArtificialIntelligence = new ZVArtificialIntelligence();
        gArtificialIntelligence->RebuildPlayerList(gWorld);
        Computer()->SetActive(true);
    }
    ZVComputerPlayer* Computer() const { return mEnemy != nullptr ? mEnemy->GetComputerPlayer() : nullptr; }
    int32_t Stock() const
    {
        int32_t sum = 0;
        for (int32_t r = 2; r <= 6; ++r) sum += mEnemy->GetResource(r);
        return sum;
    }
    // Saves the game under the name, runs it on for the steps, and loads
    // it again into a fresh simulation: each step's checksums of the
    // unbroken and the loaded game, and what `each` gave after each step.
    template <class Each>
    void SaveRunAndLoad(const char* name, uint32_t steps, Each each, std::vector<uint32_t>& unbroken,
                        std::vector<uint32_t>& resumed, std::vector<int32_t>& unbrokenSeen,
                        std::vector<int32_t>& resumedSeen)
    {
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        for (uint32_t i = 0; i < steps; ++i) {
            const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
            unbroken.insert(unbroken.end(), one.begin(), one.end());
            unbrokenSeen.push_back(each());
        }
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        ASSERT_NE(mEnemy, nullptr);
        for (uint32_t i = 0; i < steps; ++i) {
            const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
            resumed.insert(resumed.end(), one.begin(), one.end());
            resumedSeen.push_back(each());
        }
        End();
    }
    size_t Gatherers() const
    {
        size_t n = 0;
        const ZVCPResourceManager& r = Computer()->GetCivilizationManager().GetResourceManager();
        for (int32_t t = 2; t <= 6; ++t) n += r.GetGatherers(t).size();
        return n;
    }
};

} // namespace

TEST_F(HeadlessComputerEconomy, ItsVillagersGatherAndASavedGameGoesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    Begin();
    ASSERT_FALSE(HasFatalFailure());
    const int32_t before = Stock();
    std::vector<uint32_t> sums = RunUntil([] { return false; }, kSaveAt);
    ASSERT_EQ(ZVSaveGame(UWideString("economy.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> rest = RunUntil([] { return false; }, kTicks - kSaveAt);
    sums.insert(sums.end(), rest.begin(), rest.end());
    EXPECT_GT(Gatherers(), 0u) << "villagers were sent to gather";
    EXPECT_GT(Stock(), before) << "their loads came home";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("economy.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    const std::vector<uint32_t> resumed = RunUntil([] { return false; }, kTicks - kSaveAt);
    const std::vector<uint32_t> unbroken(sums.begin() + kSaveAt, sums.end());
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

namespace {

// Each town's building ids, in the town's order.
std::vector<std::vector<uint32_t>> TownBuildings(const ZVPlayer& player)
{
    std::vector<std::vector<uint32_t>> out;
    for (std::size_t i = 0; i < player.GetTownCount(); ++i) out.push_back(player.GetTownAt(i)->GetBuildings());
    return out;
}

bool InATown(const ZVPlayer& player, uint32_t id)
{
    for (std::size_t i = 0; i < player.GetTownCount(); ++i)
        if (player.GetTownAt(i)->HasBuilding(id)) return true;
    return false;
}

} // namespace

// A house of the computer player's town falls and lies in the world, out of
// its town, when the game is saved: the loaded game, whose start puts the
// buildings outside every town into towns, leaves it out as the unbroken
// game does, and goes on with the unbroken game's checksums.
TEST_F(HeadlessComputerEconomy, AFallenHouseStaysOutOfItsTownInTheLoadedGame)
{
    constexpr int32_t kHouseClass = 26;
    constexpr uint32_t kAfter = 100;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    Begin();
    ASSERT_FALSE(HasFatalFailure());
    const ZVComplexUnit* centre = Units(mEnemy, kTownCentreClass).front();
    ZVComplexUnit* house = nullptr;
    for (int32_t d = 4; d <= 8 && house == nullptr; ++d)
        house = Place(mEnemy, kHouseClass, centre->GetTileX() + d, centre->GetTileY() + 2);
    ASSERT_NE(house, nullptr);
    const uint32_t id = house->GetID();
    // As a finished building does (when it has not joined yet).
    if (!InATown(*mEnemy, id)) mEnemy->AssignUnitToTown(*house);
    ASSERT_TRUE(InATown(*mEnemy, id));
    RunUntil([] { return false; }, 20);
    house->TakeDamage(nullptr, house->GetMaxHitPoints() * 2, 0, false, false);
    RunUntil([] { return false; }, 5);
    ASSERT_LE(house->mHitPoints, 0);
    ASSERT_TRUE(house->IsInWorldList()) << "the fallen house still lies in the world at the save";
    ASSERT_FALSE(InATown(*mEnemy, id)) << "it left its town as it fell";
    const std::vector<std::vector<uint32_t>> towns = TownBuildings(*mEnemy);
    ASSERT_EQ(ZVSaveGame(UWideString("fallen.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kAfter);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("fallen.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_NE(mEnemy, nullptr);
    EXPECT_FALSE(InATown(*mEnemy, id));
    EXPECT_EQ(TownBuildings(*mEnemy), towns);
    const std::vector<uint32_t> resumed = RunUntil([] { return false; }, kAfter);
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

// A villager of the computer player falls and its body still lies in the
// world when the game is saved: its departure has run and stays so, in the
// unbroken game and in the loaded one, through the recounts of the
// player's units (a civilisation power's) before the save or after the
// load, and when the body goes it takes nothing from the counts again. The
// loaded game goes on with the unbroken game's checksums, population and
// units keeping the player in the game, step by step.
TEST_F(HeadlessComputerEconomy, ABodyLyingAtTheSaveStaysDepartedInTheLoadedGame)
{
    constexpr uint32_t kAfterSave = 60, kRecountAt = 10, kGoneAt = 30;
    const struct {
        bool beforeSave;
        const char* what;
    } cases[] = {{true, "a recount in play before the save"}, {false, "a recount after the load"}};
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Begin();
        ASSERT_FALSE(HasFatalFailure());
        RunUntil([] { return false; }, 20);
        const std::vector<ZVComplexUnit*> villagers = Units(mEnemy, kVillagerClass);
        ASSERT_FALSE(villagers.empty());
        ZVComplexUnit& villager = *villagers.front();
        const uint32_t id = villager.GetID();
        const int32_t alive = mEnemy->mPopulation, keepingAlive = mEnemy->CountUnitsKeepingInGame();
        villager.TakeDamage(nullptr, villager.GetMaxHitPoints() * 2, 0, false, false);
        RunUntil([] { return false; }, 5);
        ASSERT_LE(villager.mHitPoints, 0);
        ASSERT_NE(mEnemy->FindUnit(id), nullptr) << "the body lies in the world";
        ASSERT_FALSE(mEnemy->HasArrived(id)) << "its departure ran";
        const int32_t population = mEnemy->mPopulation, keeping = mEnemy->CountUnitsKeepingInGame();
        ASSERT_EQ(population, alive - 1);
        ASSERT_EQ(keeping, keepingAlive - 1);
        if (c.beforeSave) {
            mEnemy->RecountPopulation();
            EXPECT_FALSE(mEnemy->HasArrived(id));
            EXPECT_EQ(mEnemy->mPopulation, population);
            EXPECT_EQ(mEnemy->CountUnitsKeepingInGame(), keeping);
        }

        // After each step: the population, the units keeping the player in
        // the game, whether the body is still listed and whether it counts
        // as arrived. In each game a recount early on when the case asks
        // for one, and later the body goes, as when it has rotted away.
        uint32_t calls = 0;
        auto seen = [&] {
            const uint32_t at = calls++ % kAfterSave;
            if (!c.beforeSave && at == kRecountAt) mEnemy->RecountPopulation();
            if (at == kGoneAt) {
                RTSUnit* body = mEnemy->FindUnit(id);
                EXPECT_NE(body, nullptr);
                if (body != nullptr) mEnemy->QueueUnitRemoval(*body, false);
            }
            return mEnemy->mPopulation * 4096 + mEnemy->CountUnitsKeepingInGame() * 4 +
                   (mEnemy->FindUnit(id) != nullptr ? 2 : 0) + (mEnemy->HasArrived(id) ? 1 : 0);
        };
        std::vector<uint32_t> unbroken, resumed;
        std::vector<int32_t> unbrokenSeen, resumedSeen;
        const std::string name = std::string("body-") + (c.beforeSave ? "before" : "after") + ".zvs";
        SaveRunAndLoad(name.c_str(), kAfterSave, seen, unbroken, resumed, unbrokenSeen, resumedSeen);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(unbrokenSeen.size(), kAfterSave);
        ASSERT_EQ(resumedSeen.size(), kAfterSave);
        EXPECT_EQ(resumedSeen.front() % 4, 2) << "the loaded game lists the body as departed";
        EXPECT_EQ(unbrokenSeen.back() % 4, 0) << "the body went within the run";
        EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
        EXPECT_EQ(resumedSeen, unbrokenSeen);
        // The body's going took nothing from the counts.
        const auto gone = std::find_if(resumedSeen.begin(), resumedSeen.end(), [](int32_t v) { return v % 4 == 0; });
        ASSERT_NE(gone, resumedSeen.end());
        if (gone != resumedSeen.begin()) {
            EXPECT_EQ(*gone / 4, *(gone - 1) / 4) << "the counts as the body went";
        }
    }
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

namespace {

// The distance in tenths of a tile between the two units' model places.
int32_t TenthsApart(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    float ax, ay, bx, by;
    a.GetModelPosition2D(ax, ay);
    b.GetModelPosition2D(bx, by);
    return int32_t(std::floor(std::hypot(ax - bx, ay - by) * 10.0f));
}

// What a unit's current goal is: 0 none, 1 a move, 2 a gather, 3 another.
int32_t GoalKind(const ZVComplexUnit& unit)
{
    const ZVUnitGoal* goal = unit.GetCurrentGoal();
    if (goal == nullptr) return 0;
    if (goal->GetType() == kzvGoalLocation) return 1;
    if (goal->GetType() == kzvGoalGather) return 2;
    return 3;
}

} // namespace

// A gathering villager of the computer player struck by a spearman of the
// human's is sent to flee the danger once the units' step is over: it drops
// its work and walks away from the spearman, and once it stands it is sent
// back to gather. A save taken while it flees goes on as the unbroken game,
// step by step: the checksums, the villager's distance from the spearman and
// its goal.
TEST_F(HeadlessComputerEconomy, AStruckVillagerRunsFromItsAttackerAndGoesBackToWorkAlsoAcrossASave)
{
    constexpr int32_t kSpearmanClass = 20, kFleeDanger = 8019;
    constexpr uint32_t kAfterSave = 400;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    Begin();
    ASSERT_FALSE(HasFatalFailure());
    RunUntil([] { return false; }, 300);
    ZVComplexUnit* villager = nullptr;
    for (ZVComplexUnit* v : Units(mEnemy, kVillagerClass))
        if (GoalKind(*v) == 2 && v->GetStateCode() != kFleeDanger) villager = v;
    ASSERT_NE(villager, nullptr) << "a villager gathers";
    const uint32_t id = villager->GetID();
    ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, villager->GetTileX() + 1, villager->GetTileY());
    ASSERT_NE(spearman, nullptr);
    // Held where it stands, it cannot give chase.
    spearman->mImmobilised = 1;
    const uint32_t spearmanId = spearman->GetID();
    const int32_t before = TenthsApart(*villager, *spearman);

    villager->TakeDamage(spearman, 3, mPlayer->GetPlayerNumber(), false, false);
    EXPECT_EQ(Computer()->GetParameters().mCitizensUnderAttack, 1);
    // The change waits for the end of the units' step.
    size_t flee = 0;
    for (const ZVPUnitStateChange& change : mEnemy->mUnitStateChanges)
        if (change.GetUnit() == villager && change.mKind == ZVPUnitStateChange::kSetState &&
            change.mState == kFleeDanger)
            ++flee;
    EXPECT_EQ(flee, 1u) << "the struck villager is sent to flee";
    EXPECT_EQ(GoalKind(*villager), 2);
    RunUntil([] { return false; }, 3);
    ASSERT_EQ(GoalKind(*villager), 1) << "it left its work for a move";

    // After each step: its distance from the spearman and its goal.
    auto seen = [&] {
        const auto* v = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
        const auto* s = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(spearmanId));
        if (v == nullptr || s == nullptr) return -1;
        return TenthsApart(*v, *s) * 4 + GoalKind(*v);
    };
    std::vector<uint32_t> unbroken, resumed;
    std::vector<int32_t> unbrokenSeen, resumedSeen;
    SaveRunAndLoad("flee.zvs", kAfterSave, seen, unbroken, resumed, unbrokenSeen, resumedSeen);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(unbrokenSeen.size(), kAfterSave);
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    EXPECT_EQ(resumedSeen, unbrokenSeen);
    // It ran while its move lasted, and went back to gathering later.
    const auto back = std::find_if(unbrokenSeen.begin(), unbrokenSeen.end(), [](int32_t v) { return v % 4 == 2; });
    ASSERT_NE(back, unbrokenSeen.end()) << "it went back to work";
    const auto stood = std::find_if(unbrokenSeen.begin(), back, [](int32_t v) { return v % 4 != 1; });
    ASSERT_NE(stood, unbrokenSeen.begin());
    EXPECT_GE(*(stood - 1) / 4, before + 30) << "it ran three tiles and more from the spearman";
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}

// The computer player's town centre and a house beside it stand at the save
// and are destroyed ten steps after it: each sinks into the ground and is
// gone in the loaded game as in the unbroken one, step by step.
TEST_F(HeadlessComputerEconomy, BuildingsDestroyedAfterTheSaveSinkInTheLoadedGameAsInTheUnbrokenOne)
{
    constexpr int32_t kHouseClass = 26;
    constexpr uint32_t kAfterSave = 400, kFallAt = 10;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    Begin();
    ASSERT_FALSE(HasFatalFailure());
    const ZVComplexUnit* centre = Units(mEnemy, kTownCentreClass).front();
    const uint32_t centreId = centre->GetID();
    ZVComplexUnit* house = nullptr;
    for (int32_t d = 5; d <= 9 && house == nullptr; ++d)
        house = Place(mEnemy, kHouseClass, centre->GetTileX() + d, centre->GetTileY() + 3);
    ASSERT_NE(house, nullptr);
    const uint32_t houseId = house->GetID();
    RunUntil([] { return false; }, 20);
    uint32_t calls = 0;
    auto seen = [&] {
        if (calls++ % kAfterSave == kFallAt)
            for (uint32_t id : {centreId, houseId})
                if (auto* u = dynamic_cast<ZVComplexUnit*>(mEnemy->FindUnit(id)); u != nullptr && u->mHitPoints > 0)
                    u->TakeDamage(nullptr, u->GetMaxHitPoints() * 4, 0, false, false);
        return (mEnemy->FindUnit(centreId) != nullptr ? 2 : 0) + (mEnemy->FindUnit(houseId) != nullptr ? 1 : 0);
    };
    std::vector<uint32_t> unbroken, resumed;
    std::vector<int32_t> unbrokenSeen, resumedSeen;
    SaveRunAndLoad("fall-after.zvs", kAfterSave, seen, unbroken, resumed, unbrokenSeen, resumedSeen);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(unbrokenSeen.size(), kAfterSave);
    EXPECT_EQ(unbrokenSeen.front(), 3);
    EXPECT_EQ(unbrokenSeen.back(), 0) << "both sank and went within the run";
    EXPECT_EQ(resumedSeen, unbrokenSeen);
    EXPECT_EQ(resumed, unbroken) << Parting(resumed, unbroken);
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}
