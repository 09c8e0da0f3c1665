// Which listed units of each player have arrived (and whether each keeps
// its player in the game) through the paths that make, apply or drop that
// record, in a headless game on the sample data against an active computer
// player: each case changes the game before a save and at fixed ticks after
// it, the game saved is loaded by a fresh simulation and run through the
// same ticks, and after every tick the arrival exceptions, the population,
// the units keeping each player in the game and the checksums are the
// unbroken game's.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUUConvert.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/orders/ZVUUReplace.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/units/RTSUnitManager.h"

namespace {

// Plays a table of small scenarios twice and compares the two runs tick by tick. The fixture
// builds the same two-town game for each scenario; the scenario's first step changes it and notes
// unit ids, and its second step acts at fixed ticks. The first run is saved on the way, and the
// second starts from that save and repeats the second step from the save tick on. Ids, not
// pointers, carry units from one run to the other, since the loaded game has its own objects. Each
// tick yields a text line and checksums, and these must match.
constexpr int32_t kVillagerClass = 2, kOakClass = 6, kDeerClass = 10, kSpearmanClass = 20, kArcherClass = 21,
                  kHouseClass = 26, kBerryClass = 15;
// The save after this many ticks of 100 ms; the games run on to kTicks
// (half a minute: a used-up tree rots away within it).
constexpr uint32_t kSaveAt = 12;
constexpr uint32_t kTicks = 300;

// Declared ahead of its definition because Gather, inside the fixture class, already calls it.
void Kill(uint32_t id);

class HeadlessArrivalSaves : public HeadlessSampleGameGivingUnitsBack {
protected:
    void TearDown() override
    {
        // The computer players' global is freed before the base fixture takes the game down, and
        // set to null so that a later delete of it does nothing.
        delete gArtificialIntelligence;
        gArtificialIntelligence = nullptr;
        HeadlessSampleGameGivingUnitsBack::TearDown();
    }
    // The two towns, four villagers of each side beside its town centre, a
    // spearman of each and a few oaks of nature between them; the computer
    // player plays its side.
    void Begin()
    {
        BeginTwoTowns(24680, {{40.0f, 44.0f}, {60.0f, 60.0f}}, 1);
        // A failed ASSERT inside BeginTwoTowns returns from that function alone, so the failure
        // has to be asked for here before its players are used.
        if (::testing::Test::HasFatalFailure()) return;
        for (ZVPlayer* side : {mPlayer, mEnemy}) {
            const std::vector<ZVComplexUnit*> centres = Units(side, kTownCentreClass);
            ASSERT_FALSE(centres.empty());
            // For a centre at tile (40, 44) this gives (37, 41): the villagers stand at x 37 to 40
            // on row 41 and the spearman at (37, 39).
            const int32_t x = centres.front()->GetTileX() - 3, y = centres.front()->GetTileY() - 3;
            for (int32_t i = 0; i < 4; ++i) ASSERT_NE(Place(side, kVillagerClass, x + i, y), nullptr) << i;
            ASSERT_NE(Place(side, kSpearmanClass, x, y - 2), nullptr);
        }
        for (int32_t i = 0; i < 3; ++i) ASSERT_NE(Place(gWorld.GetPlayer(0), kOakClass, 48 + 2 * i, 52), nullptr) << i;
        // The continents are analysed again after the units are placed, and before the computer
        // player is built and switched on, so that it starts from the map as it now stands.
        gAIContinentManager.AnalyzeAgain(*gWorld.GetTerrainView());
        // Begin runs once for each case, so the object left by the previous case is freed here
        // first; on the first case the pointer may be null, which delete accepts.
        delete gArtificialIntelligence;
        gArtificialIntelligence = new ZVArtificialIntelligence();
        gArtificialIntelligence->RebuildPlayerList(gWorld);
        mEnemy->GetComputerPlayer()->SetActive(true);
    }
    // Gives null when the id names no unit or one that is not a ZVComplexUnit. The steps look
    // units up through it each time, because a pointer taken in the unbroken game means nothing in
    // the loaded one.
    static ZVComplexUnit* Unit(uint32_t id) { return dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); }
    // A resource of nature of the class beside the human's villagers, with
    // little left in it (killed first when asked), and two of them sent to
    // gather it.
    void Gather(int32_t classId, std::vector<uint32_t>& ids, bool killed)
    {
        const std::vector<ZVComplexUnit*> villagers = Units(mPlayer, kVillagerClass);
        ASSERT_GE(villagers.size(), 2u);
        // The source is placed relative to the first listed villager: with that villager at (37,
        // 41) it goes to (35, 38).
        ZVComplexUnit* source =
            Place(gWorld.GetPlayer(0), classId, villagers[0]->GetTileX() - 2, villagers[0]->GetTileY() - 3);
        ASSERT_NE(source, nullptr);
        // Set before the optional kill, so a carcass too starts with just 24 left and the
        // gatherers have little to carry off.
        source->mResourceAmount = 24;
        // The source becomes the first id of the case, which is how a later step can remove it
        // under the villagers.
        ids.push_back(source->GetID());
        if (killed) Kill(source->GetID());
        // The orders go in as player messages, one select and one gather for each villager, rather
        // than as direct calls on the units.
        for (size_t i = 0; i < 2; ++i)
            Send({new ZVMSelectUnits({villagers[i]->GetID()}, uint8_t(mPlayer->GetPlayerNumber()), 0),
                  new ZVMGatherResource(source->GetID(), 0)});
    }
    static ZVPlayer* Side(uint32_t index) { return dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(index)); }
    // A living unit of the class of the side (1 the human, 2 the computer
    // player), the first listed.
    static uint32_t First(uint32_t side, int32_t classId)
    {
        const std::vector<ZVComplexUnit*> units = Units(Side(side), classId);
        return units.empty() ? 0u : units.front()->GetID();
    }
    // Each player's population, units keeping it in the game, listed units
    // and arrival exceptions.
    static std::string Arrivals()
    {
        // The text serves two purposes: it is compared whole between the two games, and the test
        // searches it for a colon to learn whether an exception exists. The colon between id and
        // mark must therefore stay the only one in the format.
        std::ostringstream out;
        for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i) {
            const ZVPlayer* p = Side(i);
            if (p == nullptr) continue;
            out << "p" << i << " pop " << p->mPopulation << " keep " << p->CountUnitsKeepingInGame() << " units "
                << p->GetUnitCount() << " [" << std::hex;
            for (const auto& [id, mark] : p->GetArrivalExceptions()) out << " " << id << ":" << int(mark);
            // std::hex stays in force on the stream, so without this the next player's population
            // and counts would be printed in hexadecimal.
            out << std::dec << " ] ";
        }
        return out.str();
    }
};

// A path through the arrival records: what is done before the save (it may
// give back the ids later steps act on) and what is done at a tick of both
// games (absolute, the save's at kSaveAt).
struct ArrivalCase {
    const char* what;
    // Whether the unbroken game lists a unit whose record a recount would
    // not make (a body) after the tick the save is made at.
    bool exceptionAtSave;
    // Called once, in the unbroken game, after three warm-up ticks. The loaded game never runs it
    // and knows its effects through the save and the ids.
    std::function<void(std::vector<uint32_t>&)> before;
    // Called just before each tick is run. The unbroken game passes 0 to 299 and the loaded one 12
    // to 299, so a step at a tick below 12 reaches the loaded game through the save alone.
    std::function<void(uint32_t, const std::vector<uint32_t>&)> at;
};

void Kill(uint32_t id)
{
    // The hit point check makes a second call on a body do nothing, and a unit that is already
    // gone is passed over. The damage is four times the maximum, 100 for a unit of 25, and names
    // no attacker.
    if (auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)); u != nullptr && u->mHitPoints > 0)
        u->TakeDamage(nullptr, u->GetMaxHitPoints() * 4, 0, false, false);
}

// Nature's first listed oak (nature's ids start at 0).
uint32_t FirstOak()
{
    for (RTSUnit* u = gWorld.GetPlayer(0)->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer())
        if (auto* full = dynamic_cast<ZVComplexUnit*>(u);
            full != nullptr && full->GetClass() != nullptr && full->GetClass()->mId == kOakClass)
            return full->GetID();
    // Zero could be a real id of nature, so a missing oak is reported by the special no-unit id
    // instead.
    return krtsNoUnitID;
}

void Remove(uint32_t id)
{
    RTSUnit* u = gWorld.GetUnit(id);
    // Removal goes through the owner's queue instead of deleting the unit here, so the owner's own
    // handling takes it off its list. A unit without an owner is left alone.
    if (u != nullptr && u->GetOwner() != nullptr) u->GetOwner()->QueueUnitRemoval(*u, false);
}

} // namespace

// For each case the unbroken game runs 300 ticks and is saved before tick 12, then the loaded game
// runs the remaining 288 with the same steps. Differences in lines or checksums are reported
// without stopping, so the later cases still run; a failed set-up, save or load ends the test.
TEST_F(HeadlessArrivalSaves, EveryPathKeepsTheArrivalsOfTheUnbrokenGame)
{
    const std::vector<ArrivalCase> cases = {
        {"a body lying at the save, removed after it", true,
         [](std::vector<uint32_t>& ids) {
             ids.push_back(First(2, kVillagerClass));
             Kill(ids[0]);
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // Tick 30 lies after the save, so both games remove the body, the loaded one finding
             // it by the id noted in the unbroken game.
             if (t == 30) Remove(ids[0]);
         }},
        {"a villager killed after the load, its body removed later", false,
         [](std::vector<uint32_t>& ids) { ids.push_back(First(2, kVillagerClass)); },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // Death and removal both fall after the save, which is why no exception is expected
             // at the save although a body lies there from tick 20 to tick 50.
             if (t == 20) Kill(ids[0]);
             if (t == 50) Remove(ids[0]);
         }},
        {"a unit killed in the tick before the save", true,
         [](std::vector<uint32_t>& ids) { ids.push_back(First(1, kSpearmanClass)); },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // This is tick 11, the last one run before the save. The loaded game starts at 12 and
             // never makes this call, so it has to learn of the death from the file.
             if (t == kSaveAt - 1) Kill(ids[0]);
         }},
        {"a living unit queued for removal at the save", false,
         [](std::vector<uint32_t>& ids) {
             ids.push_back(First(2, kVillagerClass));
             Remove(ids[0]);
         },
         [](uint32_t, const std::vector<uint32_t>&) {}},
        {"a villager converted before the save", false,
         [](std::vector<uint32_t>&) { ZVUUConvertUnit(Unit(First(2, kVillagerClass)), 1, true, 0, 0); },
         [](uint32_t, const std::vector<uint32_t>&) {}},
        {"a villager converted after the load", false,
         [](std::vector<uint32_t>& ids) { ids.push_back(First(2, kVillagerClass)); },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             if (t == 20) ZVUUConvertUnit(Unit(ids[0]), 1, true, 0, 0);
         }},
        {"a villager replaced by a spearman before the save and after the load", false,
         [](std::vector<uint32_t>& ids) {
             // Two different villagers are replaced: one of the human's now, and one of the
             // computer player's, whose id is kept, at tick 20 in both games.
             ZVUUReplaceUnit(Unit(First(1, kVillagerClass)), 1, ZVGetUnitClass(kSpearmanClass));
             ids.push_back(First(2, kVillagerClass));
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             if (t == 20) ZVUUReplaceUnit(Unit(ids[0]), 2, ZVGetUnitClass(kSpearmanClass));
         }},
        {"villagers in the town centre at the save, one dying inside, the rest let out", false,
         [](std::vector<uint32_t>& ids) {
             ZVComplexUnit* centre = Unit(First(1, kTownCentreClass));
             // The order of the ids matters to the later step: first the centre, then the villager
             // that dies inside, then the one that is let out.
             ids.push_back(centre->GetID());
             const std::vector<ZVComplexUnit*> villagers = Units(Side(1), kVillagerClass);
             ASSERT_GE(villagers.size(), 2u);
             for (int i = 0; i < 2; ++i) {
                 ids.push_back(villagers[size_t(i)]->GetID());
                 EXPECT_EQ(centre->LoadUnit(villagers[size_t(i)], false, false), 0);
             }
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // Ids are resolved again and checked for null at each step, since the villager or the
             // centre may be gone by then in either game.
             if (t == 20)
                 if (ZVComplexUnit* v = Unit(ids[1])) v->Die(true, false, false, false, 0);
             if (t == 40)
                 if (ZVComplexUnit* c = Unit(ids[0])) c->UnloadAll(c->GetTileX(), c->GetTileY());
         }},
        {"a town centre falling with villagers inside", false,
         [](std::vector<uint32_t>& ids) {
             ZVComplexUnit* centre = Unit(First(1, kTownCentreClass));
             ids.push_back(centre->GetID());
             ZVComplexUnit* v = Unit(First(1, kVillagerClass));
             EXPECT_EQ(centre->LoadUnit(v, false, false), 0);
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // The building is brought down at tick 20 with its villager still loaded, so the fate
             // of the one inside is settled separately in each game.
             if (t == 20) Kill(ids[0]);
         }},
        {"a villager taken into a garrison before the save", true,
         [](std::vector<uint32_t>& ids) {
             ZVComplexUnit* centre = Unit(First(2, kTownCentreClass));
             ZVComplexUnit* v = Unit(First(2, kVillagerClass));
             ids.push_back(v->GetID());
             // Unlike the cases that use LoadUnit, this way in is expected to leave an exception
             // at the save, even though the villager has not been killed.
             centre->LoadIntoGarrison(v);
         },
         [](uint32_t, const std::vector<uint32_t>&) {}},
        {"a building site of the human rising at the save, cancelled after", false,
         [](std::vector<uint32_t>& ids) {
             const ZVComplexUnit* centre = Unit(First(1, kTownCentreClass));
             ZVComplexUnit* site =
                 ZVUUCreateUnit(Side(1), kHouseClass, centre->GetTileX() + 6, centre->GetTileY() + 2, true, 0.0f);
             ASSERT_NE(site, nullptr);
             ids.push_back(site->GetID());
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // The rise at tick 5 is made before the save and reaches the loaded game through it;
             // the one at tick 25 is made in both games. Each adds 20 hit points, and a site
             // already dead is not raised again.
             if (t == 5 || t == 25)
                 if (ZVComplexUnit* s = Unit(ids[0]); s != nullptr && s->mHitPoints > 0)
                     s->SetHitPoints(s->mHitPoints + 20, false);
             if (t == 40)
                 if (ZVComplexUnit* s = Unit(ids[0]); s != nullptr && s->mHitPoints > 0) s->Die(true, false, false, true, 0);
         }},
        {"a building site of the computer player its builders did not ask for, cancelled after the load", false,
         [](std::vector<uint32_t>& ids) {
             const ZVComplexUnit* centre = Unit(First(2, kTownCentreClass));
             ZVComplexUnit* site =
                 ZVUUCreateUnit(Side(2), kHouseClass, centre->GetTileX() + 6, centre->GetTileY() + 2, true, 0.0f);
             ASSERT_NE(site, nullptr);
             ids.push_back(site->GetID());
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // No hit points are added by this case, so whatever happens to the site before tick
             // 40 comes from the game itself.
             if (t == 40)
                 if (ZVComplexUnit* s = Unit(ids[0]); s != nullptr && s->mHitPoints > 0) s->Die(true, false, false, true, 0);
         }},
        {"a recount in both games after the load, with a body lying", true,
         [](std::vector<uint32_t>& ids) {
             ids.push_back(First(2, kVillagerClass));
             Kill(ids[0]);
         },
         [](uint32_t t, const std::vector<uint32_t>&) {
             // The body is killed before the save, and its record is one a recount would not make.
             // Counting again for each player at the same tick shows whether both games come out
             // of it with the same exceptions and population.
             if (t == 20)
                 for (uint32_t i = 0; i < gWorld.GetPlayerCount(); ++i)
                     if (ZVPlayer* p = Side(i)) p->RecountPopulation();
         }},
        {"a house of the computer player falling before the save, another after the load", true,
         [](std::vector<uint32_t>& ids) {
             const ZVComplexUnit* centre = Unit(First(2, kTownCentreClass));
             for (int i = 0; i < 2; ++i) {
                 ZVComplexUnit* house = nullptr;
                 // Place gives null where the house cannot stand, so the search moves one tile
                 // along x until it succeeds. The first house tries offsets 5 to 12 from the
                 // centre and the second 9 to 16.
                 for (int32_t d = 5; d <= 12 && house == nullptr; ++d)
                     house = Place(Side(2), kHouseClass, centre->GetTileX() + d + 4 * i, centre->GetTileY() + 5);
                 ASSERT_NE(house, nullptr);
                 ids.push_back(house->GetID());
             }
             Kill(ids[0]);
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             if (t == 20) Kill(ids[1]);
         }},
        {"a deer of nature killed before the save", true,
         [](std::vector<uint32_t>& ids) {
             ZVComplexUnit* deer = Place(gWorld.GetPlayer(0), kDeerClass, 50, 48);
             ASSERT_NE(deer, nullptr);
             ids.push_back(deer->GetID());
             Kill(ids[0]);
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             if (t == 40) Remove(ids[0]);
         }},
        {"archers shooting across the save", false,
         [](std::vector<uint32_t>& ids) {
             const ZVComplexUnit* target = Unit(First(2, kSpearmanClass));
             for (int i = 0; i < 2; ++i) {
                 ZVComplexUnit* archer = Place(Side(1), kArcherClass, target->GetTileX() + i, target->GetTileY() + 5);
                 ASSERT_NE(archer, nullptr);
                 ids.push_back(archer->GetID());
             }
             ids.push_back(target->GetID());
         },
         [this](uint32_t t, const std::vector<uint32_t>& ids) {
             // The order at tick 0 has the archers busy before the save. The one at tick 12 is
             // given just after saving and again as the loaded game's first step, so both games
             // receive it at the same point.
             if (t == 0 || t == kSaveAt)
                 for (int i = 0; i < 2; ++i)
                     if (ZVComplexUnit* a = Unit(ids[size_t(i)]), *target = Unit(ids[2]); a != nullptr && target != nullptr)
                         OrderAttack(*a, *target);
         }},
        {"an oak of nature used up before the save, rotting away across it", false,
         [](std::vector<uint32_t>& ids) {
             ids.push_back(FirstOak());
             ASSERT_NE(Unit(ids[0]), nullptr);
             Kill(ids[0]);
             // Death comes first and the whole remaining amount is taken afterwards, from the unit
             // that is still found under the same id.
             Unit(ids[0])->ConsumeResource(Unit(ids[0])->mResourceAmount);
         },
         [](uint32_t, const std::vector<uint32_t>&) {}},
        {"an oak of nature used up after the load", false,
         [](std::vector<uint32_t>& ids) { ids.push_back(FirstOak()); },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             if (t == 20)
                 if (ZVComplexUnit* oak = Unit(ids[0])) {
                     // The pointer is used again after the kill, which relies on a dead oak
                     // staying in the world as an object until its removal.
                     Kill(ids[0]);
                     oak->ConsumeResource(oak->mResourceAmount);
                 }
         }},
        {"villagers gathering from a deer of nature killed before the save", true,
         [this](std::vector<uint32_t>& ids) { Gather(kDeerClass, ids, true); },
         [](uint32_t, const std::vector<uint32_t>&) {}},
        {"villagers cutting an oak of nature across the save", false,
         [this](std::vector<uint32_t>& ids) { Gather(kOakClass, ids, false); },
         [](uint32_t, const std::vector<uint32_t>&) {}},
        {"villagers picking a berry bush removed under them before the save", false,
         [this](std::vector<uint32_t>& ids) { Gather(kBerryClass, ids, false); },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             // Tick 8 is before the save, so the villagers have already lost their bush when the
             // game is written, and the loaded game does not repeat the removal.
             if (t == kSaveAt - 4) Remove(ids[0]);
         }},
        {"an oak of nature felled before the save", false,
         [](std::vector<uint32_t>& ids) {
             ids.push_back(FirstOak());
             ASSERT_NE(Unit(ids[0]), nullptr);
             // The same kill as for the deer, but with no exception expected at the save: a felled
             // oak is not recorded the way a carcass is.
             Kill(ids[0]);
         },
         [](uint32_t t, const std::vector<uint32_t>& ids) {
             if (t == 30) Remove(ids[0]);
         }},
    };
    ScratchFolder folder;
    // The file system is pointed at the scratch folder before anything is saved, so the cases
    // write their games there.
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    RTSUnitManager cache(mPath);

    int n = 0;
    for (const ArrivalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case its own file, so a case cannot load the game of the one
        // before it.
        const std::string name = "arrivals-" + std::to_string(n++) + ".zvs";
        Begin();
        ASSERT_FALSE(HasFatalFailure());
        // The condition is never true, so RunUntil goes on for its full count, here three ticks.
        RunUntil([] { return false; }, 3);
        std::vector<uint32_t> ids;
        c.before(ids);
        // An ASSERT inside the case's step leaves only that lambda; without this check the case
        // would run on with ids missing.
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::string> lines;
        std::vector<uint32_t> sums;
        for (uint32_t t = 0; t < kTicks; ++t) {
            // Saving comes before this tick's step and before the tick itself. The loaded game can
            // therefore begin with the same step at the same tick.
            if (t == kSaveAt) {
                ASSERT_EQ(ZVSaveGame(UWideString(name.c_str()), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
                    << static_cast<const char*>(gLoadSaveErrorMessage);
            }
            c.at(t, ids);
            const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), one.begin(), one.end());
            lines.push_back(Arrivals());
        }
        End();
        // Entry 12 is the state after the tick that follows the save. This checks that the case
        // really produces the kind of record it is meant to test, so that equal lines are not
        // equal merely for lack of exceptions.
        EXPECT_EQ(lines[kSaveAt].find(":") != std::string::npos, c.exceptionAtSave) << lines[kSaveAt];

        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name.c_str()), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        // The fixture's player pointers still refer to the ended game and must be taken from the
        // loaded world before the steps use them.
        mPlayer = Side(1);
        mEnemy = Side(2);
        std::vector<std::string> resumedLines;
        std::vector<uint32_t> resumedSums;
        for (uint32_t t = kSaveAt; t < kTicks; ++t) {
            c.at(t, ids);
            const std::vector<uint32_t> one = RunUntil([] { return false; }, 1);
            resumedSums.insert(resumedSums.end(), one.begin(), one.end());
            resumedLines.push_back(Arrivals());
        }
        End();
        const std::vector<std::string> expected(lines.begin() + kSaveAt, lines.end());
        // The three-iterator form needs the second range to be at least as long as the first; both
        // hold 288 lines, for ticks 12 to 299.
        const auto split = std::mismatch(resumedLines.begin(), resumedLines.end(), expected.begin());
        // Just the first parting is printed, with its position turned back into a tick: entry 8 is
        // tick 20.
        if (split.first != resumedLines.end())
            ADD_FAILURE() << "at tick " << kSaveAt + (split.first - resumedLines.begin()) << ":\nloaded   "
                          << *split.first << "\nunbroken " << *split.second;
        // Cutting off the first 12 values lines the two lists up because each tick adds one
        // checksum.
        const std::vector<uint32_t> expectedSums(sums.begin() + kSaveAt, sums.end());
        EXPECT_EQ(resumedSums, expectedSums) << Parting(resumedSums, expectedSums);
    }
    gSaveLoadThreadManager.Stop();
    ZVReleaseSimulationDescriptors();
}
