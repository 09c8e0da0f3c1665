// A shot in flight when the game is saved, in a headless game on the
// sample data: one player's archer shoots at the other's unit, the game is
// saved while the arrow flies, and the loaded game lands it as the unbroken
// game does: the struck unit names the same attacker, takes the same goal
// in answer, and the checksums agree tick by tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/comms/ZVGameMessages.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kArcher = 21, kWatchTower = 4, kCatapult = 23, kVillager = 2;
constexpr uint32_t kAfter = 80;

class HeadlessShotInFlight : public HeadlessSampleGame {
protected:
    static ZVComplexUnit* UnitOf(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // What the struck unit shows of the hit at a tick: its hit points, the
    // attacker it names, its state and its current goal (type and, for an
    // attack, whom it is aimed at).
    static std::string Answer(uint32_t id)
    {
        const ZVComplexUnit* u = UnitOf(id);
        if (u == nullptr) return "gone";
        std::ostringstream out;
        const ZVComplexUnit* attacker = u->mAttacker.Get();
        out << "hp " << u->mHitPoints << " attacker " << std::hex
            << (attacker != nullptr ? attacker->GetID() : 0xFFFFFFFFu) << std::dec << " state " << u->GetStateCode();
        if (const ZVUnitGoal* goal = u->GetCurrentGoal()) {
            out << " goal " << int(goal->GetType());
            if (const ZVComplexUnit* target = goal->GetWorkTarget()) out << " on " << std::hex << target->GetID();
        }
        return out.str();
    }
    // Every tile's list of units, in the list's order, as "x,y: id id ...".
    static std::vector<std::string> TileLists()
    {
        std::vector<std::string> out;
        RTSMap* map = gWorld.GetMap();
        if (map == nullptr) return out;
        for (uint32_t y = 0; y < map->GetSizeY(); ++y)
            for (uint32_t x = 0; x < map->GetSizeX(); ++x) {
                const RTSTile* tile = map->GetTileAt(x, y);
                if (tile == nullptr || tile->GetUnitList() == nullptr) continue;
                std::ostringstream line;
                line << x << "," << y << ":" << std::hex;
                for (const RTSTUnitList* n = tile->GetUnitList(); n != nullptr; n = n->mNext)
                    line << " " << (n->mUnit != nullptr ? n->mUnit->GetID() : 0u);
                out.push_back(line.str());
            }
        return out;
    }
};

} // namespace

struct ShotCase {
    const char* what;
    int32_t shooter, struck;
    int32_t dx;    // the struck unit's tile east of the shooter's
    bool ordered;  // the shooter is ordered on it (a tower shoots by itself)
};

class HeadlessShotInFlightCases : public HeadlessShotInFlight, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(HeadlessShotInFlightCases, AShotSavedInFlightLandsInTheLoadedGameAsInTheUnbrokenOne)
{
    const ShotCase& c = GetParam();
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* shooter = Place(mPlayer, c.shooter, 48, 40);
    ZVComplexUnit* struck = Place(mEnemy, c.struck, 48 + c.dx, 40);
    ASSERT_TRUE(shooter != nullptr && struck != nullptr);
    const uint32_t struckId = struck->GetID(), shooterId = shooter->GetID();
    const int32_t full = struck->mHitPoints;
    ASSERT_NE(shooter->GetClass()->mProjectileClass, nullptr) << "it shoots";
    const int32_t kArrow = shooter->GetClass()->mProjectileClass->mId;
    RunUntil([] { return false; }, 1);
    if (c.ordered) OrderAttack(*shooter, *struck);
    // The first arrow leaves the bow; the game is saved while it flies.
    RunUntil([&] { return !Units(mPlayer, kArrow).empty(); }, 200);
    ASSERT_FALSE(Units(mPlayer, kArrow).empty()) << "the archer shot; the struck unit: " << Answer(struckId) << "; the archer: " << Answer(shooterId);
    ASSERT_EQ(struck->mHitPoints, full) << "the arrow is still in flight";
    ASSERT_EQ(ZVSaveGame(UWideString("shot.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<std::string> tilesAtSave = TileLists();
    auto record = [&](std::vector<std::string>& answers) {
        return RunUntil(
            [&] {
                answers.push_back(Answer(struckId));
                return false;
            },
            kAfter);
    };
    std::vector<std::string> unbrokenAnswers;
    const std::vector<uint32_t> unbroken = record(unbrokenAnswers);
    ASSERT_NE(UnitOf(struckId), nullptr);
    ASSERT_LT(UnitOf(struckId)->mHitPoints, full) << "the arrow struck";
    ASSERT_NE(UnitOf(struckId)->mAttacker.Get(), nullptr) << "the struck unit knows who shot";
    EXPECT_EQ(UnitOf(struckId)->mAttacker.Get()->GetID(), shooterId);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("shot.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(TileLists(), tilesAtSave) << "each tile lists the units it listed at the save, in its order";
    std::vector<std::string> loadedAnswers;
    const std::vector<uint32_t> loaded = record(loadedAnswers);
    EXPECT_EQ(loadedAnswers, unbrokenAnswers);
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

INSTANTIATE_TEST_SUITE_P(Shots, HeadlessShotInFlightCases,
                         ::testing::Values(ShotCase{"archer_at_archer", kArcher, kArcher, 5, true},
                                           ShotCase{"tower_at_catapult", kWatchTower, kCatapult, 5, false},
                                           ShotCase{"tower_at_villager", kWatchTower, kVillager, 5, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// A column of catapults and spearmen walks past the enemy's watch tower,
// which shoots at them as they pass; the game is saved while they walk and
// an arrow flies. The loaded game goes on as the unbroken one: every
// walker answers the hits as it did, each tile lists the units it did at
// the save, and the checksums agree tick by tick.
TEST_F(HeadlessShotInFlight, AColumnSavedWalkingUnderATowersFireGoesOnAsTheUnbrokenOne)
{
    constexpr uint32_t kWalk = 160;
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);

    BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Place(mEnemy, kWatchTower, 53, 44), nullptr);
    std::vector<uint32_t> ids;
    PlaceSiegeColumn(44, 40, ids);
    ASSERT_FALSE(HasFatalFailure());
    RunUntil([] { return false; }, 1);
    Send({new ZVMSelectUnits(ids, uint8_t(mPlayer->GetPlayerNumber()), 0), new ZVMPathTo(64.0f, 38.0f, 0, 0, 0, 1)},
         mPlayer);
    // Under way, with the tower's first arrow in the air.
    const int32_t arrow = 30;
    RunUntil([&] { return !Units(mEnemy, arrow).empty(); }, kWalk);
    ASSERT_FALSE(Units(mEnemy, arrow).empty()) << "the tower shot at the column";
    ASSERT_EQ(ZVSaveGame(UWideString("column.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<std::string> tilesAtSave = TileLists();
    auto record = [&](std::vector<std::string>& answers) {
        return RunUntil(
            [&] {
                std::string line;
                for (uint32_t id : ids) line += Answer(id) + "; ";
                answers.push_back(line);
                return false;
            },
            kWalk);
    };
    std::vector<std::string> unbrokenAnswers;
    const std::vector<uint32_t> unbroken = record(unbrokenAnswers);
    bool struck = false;
    for (uint32_t id : ids)
        if (const ZVComplexUnit* u = UnitOf(id); u == nullptr || u->mHitPoints < u->GetMaxHitPoints()) struck = true;
    EXPECT_TRUE(struck) << "the tower's arrows struck the column";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("column.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    EXPECT_EQ(TileLists(), tilesAtSave) << "each tile lists the units it listed at the save, in its order";
    std::vector<std::string> loadedAnswers;
    const std::vector<uint32_t> loaded = record(loadedAnswers);
    const auto split = std::mismatch(loadedAnswers.begin(), loadedAnswers.end(), unbrokenAnswers.begin());
    if (split.first != loadedAnswers.end())
        ADD_FAILURE() << "at tick " << split.first - loadedAnswers.begin() << ": loaded " << *split.first
                      << "\nunbroken " << *split.second;
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}
