// A game on the staged sample data, run headless by a real session: the
// database read from the program folder, the unit classes and goals
// registered, and a new game of a human player and a computer opponent,
// each with a finished town centre. The fixtures of the session's services
// start from it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/shell/ZVGameSessionCombat.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/units/RTSUnitManager.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

class HeadlessSampleGame : public ::testing::Test, protected HeadlessSampleWorld {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
    }
    void TearDown() override { Stop(); }
    void BeginTwoTowns(uint32_t seed, const float (&at)[2][2], int32_t mapSize = 0)
    {
        const std::string error = StartTwoTowns(seed, at, mapSize);
        ASSERT_TRUE(error.empty()) << error;
    }
    // The two towns far apart that most fixtures start from, and the
    // player's town centre.
    void BeginTwoTownsApart(ZVComplexUnit** centre = nullptr)
    {
        const float at[2][2] = {{40.0f, 40.0f}, {100.0f, 100.0f}};
        BeginTwoTowns(11, at);
        if (centre == nullptr) return;
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        *centre = centres.front();
    }
    // Three catapults of the player side by side from tile (x, y), every
    // second tile along x, each with a spearman two tiles before it; their
    // ids, each catapult's before its spearman's.
    void PlaceSiegeColumn(int32_t x, int32_t y, std::vector<uint32_t>& ids)
    {
        constexpr int32_t kCatapultClass = 23, kSpearmanClass = 20;
        for (int32_t i = 0; i < 3; ++i) {
            ZVComplexUnit* catapult = Place(mPlayer, kCatapultClass, x + 2 * i, y);
            ZVComplexUnit* spearman = Place(mPlayer, kSpearmanClass, x + 2 * i, y - 2);
            ASSERT_TRUE(catapult != nullptr && spearman != nullptr) << i;
            ids.push_back(catapult->GetID());
            ids.push_back(spearman->GetID());
        }
    }
    // A tile of open ground beside the player's town centre (as the fights
    // of the economy tests stand).
    void Ground(int32_t& x, int32_t& y) const
    {
        x = y = 0;
        const std::vector<ZVComplexUnit*> centres = Units(mPlayer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        x = centres.front()->GetTileX() - 14;
        y = centres.front()->GetTileY() - 12;
    }
    // What a placing test asks about: a tile beside the player's town centre
    // that the player has seen, made into one of these (for the last, the
    // town centre's own far corner).
    enum class Spot { Ground, DeepWater, ShallowWater, Cliff, Unexplored, InsideTheTownCentre };
    // Each spot, named, with whether a building may stand there: open
    // ground only.
    struct SpotCase {
        const char* what;
        Spot spot;
        bool standable;
    };
    static constexpr SpotCase kSpotCases[] = {
        {"open ground", Spot::Ground, true},
        {"deep water", Spot::DeepWater, false},
        {"shallow water", Spot::ShallowWater, false},
        {"a cliff", Spot::Cliff, false},
        {"ground the player never saw", Spot::Unexplored, false},
        {"the far corner of the town centre", Spot::InsideTheTownCentre, false},
    };
    // That tile (in x and y), with one of the player's villagers beside it
    // (at x + 1, y) to see it.
    void PrepareSpot(Spot spot, int32_t& x, int32_t& y)
    {
        constexpr int32_t kVillager = 2;
        const ZVComplexUnit* centre = Units(mPlayer, kTownCentreClass).at(0);
        const int32_t cx = centre->GetTileX(), cy = centre->GetTileY();
        x = cx - 5, y = cy - 6;
        if (spot == Spot::InsideTheTownCentre) x = cx + 3, y = cy + 3;
        ASSERT_NE(Place(mPlayer, kVillager, x + 1, y), nullptr);
        RunUntil([] { return false; }, 2);
        ZVMap* map = gWorld.GetGameMap();
        ASSERT_NE(map, nullptr);
        RTSTile* tile = map->GetTileAt((unsigned long)x, (unsigned long)y);
        ASSERT_NE(tile, nullptr);
        ASSERT_GE(tile->GetVisibilityCount(RTSPlayerSlot(mPlayer)), 1) << "the player has seen the spot";
        if (spot == Spot::DeepWater) tile->SetTerrainKind(krtsKindDeepWater, x, y, map);
        if (spot == Spot::ShallowWater) tile->SetTerrainKind(krtsKindShallowWater, x, y, map);
        if (spot == Spot::Cliff) tile->SetTerrainKind(krtsKindCliff, x, y, map);
        if (spot == Spot::Unexplored) tile->SetVisibilityCount(0, mPlayer);
    }
    // The unit, through the game's messages from its owner's slot, ordered
    // to attack the target.
    void OrderAttack(ZVComplexUnit& unit, const ZVComplexUnit& target)
    {
        auto* owner = dynamic_cast<ZVPlayer*>(unit.GetOwner());
        ASSERT_NE(owner, nullptr);
        Send({new ZVMSelectUnits({unit.GetID()}, uint8_t(owner->GetPlayerNumber()), 0),
              new ZVMAttackUnit(target.GetID(), 0, 0)},
             owner);
    }
    // Attackers of the class for the player, in a row from the tile (one
    // step of dx, dy apart), each ordered on the target once they stand.
    std::vector<ZVComplexUnit*> Attack(int32_t classId, int32_t count, int32_t x, int32_t y,
                                       const ZVComplexUnit& target, int32_t dx, int32_t dy)
    {
        std::vector<ZVComplexUnit*> attackers;
        for (int32_t i = 0; i < count; ++i) {
            ZVComplexUnit* u = Place(mPlayer, classId, x + i * dx, y + i * dy);
            EXPECT_NE(u, nullptr) << "class " << classId << " at " << x + i * dx << ", " << y + i * dy;
            if (u != nullptr) attackers.push_back(u);
        }
        RunUntil([] { return false; }, 1);
        for (ZVComplexUnit* u : attackers) OrderAttack(*u, target);
        return attackers;
    }
    // The unbroken game played for `ticks` ticks, saved as prefix + tick +
    // ".zvs" before each of the save ticks: what `tick` tells after each
    // tick and the checksums, for ExpectSavesGoOnAsTheUnbrokenGame.
    template <class Tick>
    void PlaySavingAt(const std::string& prefix, const std::vector<uint32_t>& saveTicks, uint32_t ticks,
                      std::vector<std::string>& lines, std::vector<uint32_t>& sums, Tick tick)
    {
        size_t next = 0;
        for (uint32_t t = 0; t < ticks; ++t) {
            if (next < saveTicks.size() && saveTicks[next] == t) {
                const std::string name = prefix + std::to_string(t) + ".zvs";
                ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                    << static_cast<const char*>(gLoadSaveErrorMessage);
                ++next;
            }
            const std::vector<uint32_t> s = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), s.begin(), s.end());
            lines.push_back(tick());
        }
    }
    // Each game saved at one of the ticks (as prefix + tick + ".zvs") is
    // loaded on a fresh simulation and run on to the last tick: what `tick`
    // tells after each tick and the checksums are the unbroken game's from
    // there on.
    template <class Tick>
    void ExpectSavesGoOnAsTheUnbrokenGame(const std::string& prefix, const std::vector<uint32_t>& saveTicks,
                                          uint32_t ticks, const std::vector<std::string>& unbrokenLines,
                                          const std::vector<uint32_t>& unbrokenSums, Tick tick)
    {
        for (uint32_t at : saveTicks) {
            SCOPED_TRACE("saved at tick " + std::to_string(at));
            AttachFreshSimulation();
            const std::string name = prefix + std::to_string(at) + ".zvs";
            ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
                << static_cast<const char*>(gLoadSaveErrorMessage);
            std::vector<std::string> lines;
            std::vector<uint32_t> sums;
            for (uint32_t t = at; t < ticks; ++t) {
                const std::vector<uint32_t> s = RunUntil([] { return false; }, 1);
                sums.insert(sums.end(), s.begin(), s.end());
                lines.push_back(tick());
            }
            const std::vector<std::string> expected(unbrokenLines.begin() + at, unbrokenLines.end());
            const auto split = std::mismatch(lines.begin(), lines.end(), expected.begin());
            if (split.first != lines.end())
                ADD_FAILURE() << "at tick " << at + (split.first - lines.begin()) << ":\nloaded   " << *split.first
                              << "\nunbroken " << *split.second;
            const std::vector<uint32_t> expectedSums(unbrokenSums.begin() + at, unbrokenSums.end());
            EXPECT_EQ(sums, expectedSums) << Parting(sums, expectedSums);
            End();
        }
    }
    // The game saved as `name`, played on for `ticks` with `tick` called
    // before each step (it may send orders) and its line recorded; then the
    // same from the save on a fresh simulation, and the two compared.
    template <class Tick> void ExpectSaveGoesOnAlike(const char* name, uint32_t ticks, Tick tick)
    {
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        auto record = [&](std::vector<std::string>& lines) {
            uint32_t t = 0;
            return RunUntil(
                [&] {
                    lines.push_back(tick(t++));
                    return false;
                },
                ticks);
        };
        std::vector<std::string> unbrokenLines;
        const std::vector<uint32_t> unbroken = record(unbrokenLines);
        End();

        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        std::vector<std::string> loadedLines;
        const std::vector<uint32_t> loaded = record(loadedLines);
        const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
        if (split.first != loadedLines.end())
            ADD_FAILURE() << "at tick " << split.first - loadedLines.begin() << ": loaded " << *split.first
                          << "\nunbroken " << *split.second;
        EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
        End();
        gSaveLoadThreadManager.Stop();
    }
    // Where two runs' checksums part, for a failure's message.
    static std::string Parting(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        const auto split = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
        return "they part at tick " + std::to_string(split.first - a.begin()) + " of " + std::to_string(a.size()) +
               " and " + std::to_string(b.size());
    }
    // Whether the unit still stands: there, alive, not on its way out.
    static bool Standing(uint32_t id)
    {
        auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
        return u != nullptr && u->mHitPoints > 0 && !u->GetIsQueuedForRemoval();
    }
};

// The unit descriptors the attack timing comes from, for as long as it
// stands; the simulation's references to them go back with it.
struct HeadlessDescriptors {
    explicit HeadlessDescriptors(FSPath* path) : mCache(path) {}
    ~HeadlessDescriptors() { ZVReleaseSimulationDescriptors(); }
    RTSUnitManager mCache;
};

// The same game in a scratch folder of its own, so that it can be saved and
// loaded again, with the unit descriptors the attack and work timing come
// from: StartSaving starts the two towns' game.
class HeadlessSavableSampleGame : public HeadlessSampleGame {
protected:
    void StartSaving()
    {
        FSInitialize(UWideString(mFolder.Path().c_str()));
        std::filesystem::create_directories(mFolder.Path() + "/data/Saved Games");
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        mDescriptors = std::make_unique<HeadlessDescriptors>(mPath);
        BeginTwoTowns(4242, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
    }
    void TearDown() override
    {
        HeadlessSampleGame::TearDown();
        mDescriptors.reset();
    }
    ScratchFolder mFolder;
    std::unique_ptr<HeadlessDescriptors> mDescriptors;
};

// The same game, whose end is checked too: the cleared world gives every
// unit of its games back to the pool.
class HeadlessSampleGameGivingUnitsBack : public HeadlessSampleGame {
protected:
    void SetUp() override
    {
        HeadlessSampleGame::SetUp();
        mUnitsOutAtStart = ZVComplexUnit::GetPool().GetLiveCount();
    }
    void TearDown() override
    {
        End();
        EXPECT_EQ(ZVComplexUnit::GetPool().GetLiveCount(), mUnitsOutAtStart);
        HeadlessSampleGame::TearDown();
    }

private:
    uint32_t mUnitsOutAtStart = 0;
};
