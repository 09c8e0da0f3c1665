// The wall manager on the military fixture: the pair queue and its order,
// the timers of Update, the shared search table, the gaps of a probe line,
// the wall order's builders, the tracking of a line's sections, and the
// saved record (a round trip keeps the sum; cut or oversized input fails).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPWallManager.h"
#include "halvenmoor/ai/strategy/tests/MilitaryFixture.h"
#include "halvenmoor/orders/ZVPlayerOrders.h"
#include "halvenmoor/orders/ZVSelectedGroup.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

using census::kBarracks;
using census::kCitizen;
using Tile = ZVCPWallManager::Tile;
constexpr int32_t kWall = 469;

// Three players take part: mPlayer, whose manager is tested, mEnemy as player 3 and mEnemyB as
// player 1. The wall orders and the search table are shared by the whole program and not owned by
// a manager, so the fixture puts them back itself.
class Walls : public military::Military {
protected:
    void SetUp() override
    {
        military::Military::SetUp();
        if (HasFatalFailure()) return;
        // The table is filled once and then kept, so one left over from an earlier test would hide
        // what this test fills in. TearDown resets it again for tests that follow.
        ZVCPWallManager::ResetSearchParameters();
        // Epoch 5 builds walls of class 469 and gates of class 444.
        mPlayer->GetTechTree()->mCurrentEpoch = 5;
        mEnemyB = new ZVPlayer(UWideString("enemy b"), 1);
        // From here the world's table owns the second enemy, and mEnemyB is just a borrowed
        // pointer. It must not be used after TearDown empties the slot.
        gWorld.SetPlayer(1, mEnemyB);
        mPlayer->SetStance(mEnemy.get(), 1, 0);
        mPlayer->SetStance(mEnemyB, 1, 0);
        // The main building: the class of the player's define 4.
        mMain = mPlayer->GetCivSpecificUnitClassID(4);
        // The class may already be among the fixture's, so it is made only when the lookup finds
        // none.
        if (ZVGetUnitClass(mMain) == nullptr) {
            ZVTableRecord record = MakeClassRecord(mMain, 2, "main");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            c->Dereference();
        }
    }
    void TearDown() override
    {
        // The manager holds references to queued buildings and wall sections, so it lets go first,
        // while the units and their players still exist.
        mPlayer->GetWallManager().Clear();
        // The order hooks capture locals of the test by reference, and those are gone by now.
        // Fresh orders make sure that no later test calls into them.
        ZVGetWallOrders() = ZVCPWallOrders{};
        // Units are only queued during the walk, because removing one at once would break the list
        // that GetNextInPlayer follows. They then leave together, before their owner is deleted.
        for (RTSUnit* u = mEnemyB->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) mEnemyB->QueueUnitRemoval(*u, false);
        mEnemyB->RemoveQueuedUnits();
        // The world's table owns the player: it deletes it.
        gWorld.SetPlayer(1, nullptr);
        ZVCPWallManager::ResetSearchParameters();
        military::Military::TearDown();
    }
    ZVCPWallManager& Manager() { return mPlayer->GetWallManager(); }
    // The enemy's main building (the town centre) at a tile.
    ZVComplexUnit* AddMain(ZVPlayer& owner, int32_t x, int32_t y)
    {
        GETransformation at;
        at.SetPosition(float(x), float(y), 0.0f);
        ZVComplexUnit* unit = ZVComplexUnit::Create(ZVGetUnitClass(mMain), at, &owner, 1);
        unit->mHitPoints = 100;
        unit->SetTilePosition(x, y);
        owner.AddUnit(*unit, false);
        // The reference from Create is dropped once the owner has the unit, so the returned
        // pointer is borrowed. A test that needs the unit after its removal must take a reference
        // of its own.
        unit->ReleaseReference();
        return unit;
    }
    uint32_t Players() const
    {
        // The queue is read as decimal digits from front to back, so players 3 and 1 give 31 and
        // an empty queue gives 0. This works for player numbers of one digit.
        uint32_t order = 0;
        for (const auto& p : mPlayer->GetWallManager().GetBuildingsToCheck()) order = order * 10 + p.mPlayer->GetPlayerNumber();
        return order;
    }

    ZVPlayer* mEnemyB = nullptr;
    int32_t mMain = 0;
};

TEST_F(Walls, BuildingIsQueuedAgainstEveryOpponentNearestLast)
{
    AddMain(*mEnemy, 60, 60);
    AddMain(*mEnemyB, 20, 20);
    ZVComplexUnit* home = Add(mMain, 10.0f, 10.0f);
    Manager().OnConstructionCompleted(*home);
    // Player 3 is farther: queued first; player 1 last, so taken first.
    EXPECT_EQ(Players(), 31u);
    // Finishing a main building also sets the timer, so the first route waits 30000 ms and does
    // not start in the same step.
    EXPECT_EQ(Manager().GetNextWallCheckTime(), mTime + 30000);
    // Queued again: the old entries go, the references follow the entries.
    const unsigned long before = home->GetReferenceCount();
    Manager().AddBuildingToCheck(*home);
    EXPECT_EQ(Players(), 31u);
    EXPECT_EQ(home->GetReferenceCount(), before);
    // Another class finished is not queued; a removed building leaves.
    ZVComplexUnit* barracks = Add(kBarracks, 12.0f, 10.0f);
    Manager().OnConstructionCompleted(*barracks);
    EXPECT_EQ(Manager().GetBuildingsToCheck().size(), 2u);
    Manager().OnUnitRemoved(*home, false);
    EXPECT_TRUE(Manager().GetBuildingsToCheck().empty());
    EXPECT_EQ(home->GetReferenceCount(), before - 2);
}

TEST_F(Walls, UpdateTimersTable)
{
    // The timer is set to 1 before each Update, so the check is due at time t. A wantNext of 1
    // therefore means that Update left the timer alone and the check stays due.
    struct Case {
        const char* name;
        int32_t epoch;
        bool queue, pendingSection;
        uint32_t wantNext;
    };
    const uint32_t t = 600000;
    const Case cases[] = {
        {"nothing queued waits five minutes", 5, false, false, t + 300000},
        {"a queued pair starts a route after 30 s", 5, true, false, t + 30000},
        {"a pending section starts nothing", 5, true, true, 1},
        {"no wall class in epoch 3", 3, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued pairs and sections of the row before would change which case Update sees.
        Manager().Clear();
        mTime = t;
        mPlayer->GetTechTree()->mCurrentEpoch = c.epoch;
        Manager().SetNextWallCheckTime(1);
        if (c.queue) {
            AddMain(*mEnemy, 60, 60);
            Manager().AddBuildingToCheck(*Add(mMain, 10.0f, 10.0f));
            // The timer is set again after queuing, so each row starts from the same value
            // whatever queuing does to it.
            Manager().SetNextWallCheckTime(1);
        }
        if (c.pendingSection) {
            ZVComplexUnit* wall = Add(kBarracks);
            wall->mConstructionComplete = 0;
            // Flag 26 lets a barracks pass for a wall piece. It belongs to the class and not to
            // this one unit, so it is cleared at the end of the row.
            wall->GetClass()->mClassFlags.Set(26);
            // The hook plays the game's part: the piece appears while BuildWall is still running,
            // which is when the manager takes new pieces for its own.
            ZVGetWallOrders().mBuildWall = [&](ZVComputerPlayer&, float, float, float, float, uint32_t) {
                Manager().OnUnitAdded(*wall);
            };
            // Some unit has to be found as builder or the order would not go out. Which one does
            // not matter here, so the piece itself is returned.
            Manager().GetPeers().mFindBuilderNear = [&](uint32_t, const Tile&) { return wall; };
            Manager().BuildWall(Tile(1, 1), Tile(1, 1), kWall, true);
            ASSERT_EQ(Manager().GetNewWallSections().size(), 1u);
        }
        Manager().Update(t);
        EXPECT_EQ(Manager().GetNextWallCheckTime(), c.wantNext);
        // Both hooks refer to variables of this row, so they are dropped before the row ends.
        ZVGetWallOrders() = ZVCPWallOrders{};
        Manager().GetPeers() = ZVCPWallPeers{};
        ZVGetUnitClass(kBarracks)->mClassFlags.Clear(26);
    }
}

TEST_F(Walls, SearchTableIsFilledOnceAndClearedWithTheWorld)
{
    mPlayer->SetMapTypeStringID(27101);
    // The values come from the map type of the player who fills the table first, and the other
    // managers then use the same rows.
    Manager().FillSearchParameters();
    EXPECT_FLOAT_EQ(gWallSearchParameters[0].mMinWallDistance, 0.45f);
    EXPECT_FLOAT_EQ(gWallSearchParameters[8].mMaxWallDistance, 0.25f);
    EXPECT_EQ(gWallSearchParameters[4].mWallSearchLength, 30);
    // A second player on the plains map keeps the first one's table.
    mPlayer->SetMapTypeStringID(27001);
    Manager().FillSearchParameters();
    EXPECT_FLOAT_EQ(gWallSearchParameters[0].mMinWallDistance, 0.45f);
    // Emptying the table is what lets another map type in: row 0 held 0.45 through the second fill
    // and becomes 0.15 with the next one.
    ZVCPWallManager::ResetSearchParameters();
    Manager().FillSearchParameters();
    EXPECT_FLOAT_EQ(gWallSearchParameters[0].mMinWallDistance, 0.15f);
    EXPECT_FLOAT_EQ(gWallSearchParameters[6].mMinWallDistance, 0.45f);
    EXPECT_EQ(gWallSearchParameters[2].mWallSearchLength, 40);
}

TEST(ZVCPWallManagerGaps, GapsNeedAnObstacleOnBothSides)
{
    struct Case {
        const char* name;
        std::string line; // # obstacle, . open
        // A gap is given by the positions of its first and last open tile, both included: in
        // "##.....##" the open tiles run from 2 to 6, which makes five.
        std::vector<std::pair<size_t, size_t>> gaps;
    };
    const Case cases[] = {
        {"five between forests", "##.....##", {{2, 6}}},
        {"four between forests", "#....#", {{1, 4}}},
        {"open end gives none", "#.....", {}},
        {"open start gives none", "....#", {}},
        {"two gaps", "#..#...#", {{1, 2}, {4, 6}}},
        {"no obstacle", ".......", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Tile> line;
        // The line runs along x from 0 with y at 0, so a tile's x is also its place in the string,
        // and the obstacle test below relies on that.
        for (size_t i = 0; i < c.line.size(); ++i) line.emplace_back(long(i), 0);
        const auto gaps =
            ZVCPWallManager::FindGaps(line, [&c](const Tile& t) { return c.line[size_t(t.x)] == '#'; });
        EXPECT_EQ(gaps, c.gaps);
    }
}

TEST_F(Walls, WallOrderAsksForBuildersByLength)
{
    struct Case {
        const char* name;
        Tile start, end;
        bool builderAtStart;
        int wantAsks;
        bool wantOrder;
    };
    // Two citizens serve all rows. In the first the third and fourth asks find nobody, yet the
    // order goes out with the two already chosen. In the last the start finds nobody, and one more
    // ask is made at the end of the line.
    const Case cases[] = {
        {"35 tiles: four asks", Tile(10, 10), Tile(45, 10), true, 4, true},
        {"5 tiles: one", Tile(10, 10), Tile(15, 10), true, 1, true},
        {"one tile: one", Tile(10, 10), Tile(10, 10), true, 1, true},
        {"none at the start: the end's", Tile(10, 10), Tile(15, 10), false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ZVComplexUnit*> citizens = {Add(kCitizen, 44.0f, 10.0f), Add(kCitizen, 46.0f, 10.0f)};
        int asks = 0;
        Manager().GetPeers().mFindBuilderNear = [&](uint32_t, const Tile& near) -> ZVComplexUnit* {
            ++asks;
            if (near == c.start && !c.builderAtStart) return nullptr;
            // BuildWall marks a citizen as soon as it is chosen, so the next ask of the same order
            // passes it over and finds the other one.
            for (ZVComplexUnit* u : citizens)
                if (u->mSelectedForWall == 0) return u;
            return nullptr;
        };
        std::vector<std::string> orders;
        size_t selected = 0;
        ZVGetWallOrders().mBuildWall = [&](ZVComputerPlayer& p, float x0, float, float x1, float, uint32_t) {
            // The selection has to be read inside the hook, because BuildWall has emptied it again
            // by the time it returns.
            selected = p.GetOrders().GetSelection().GetUnitCount();
            orders.push_back(std::to_string(int(x0)) + "-" + std::to_string(int(x1)));
        };
        Manager().BuildWall(c.start, c.end, kWall, true);
        EXPECT_EQ(asks, c.wantAsks);
        EXPECT_EQ(orders.size(), c.wantOrder ? 1u : 0u);
        EXPECT_GE(selected, 1u);
        // The order borrows the player's selection and the marks on the citizens. Both must be
        // clear afterwards, or the next order would carry old builders along or find none free.
        EXPECT_EQ(mPlayer->GetOrders().GetSelection().GetUnitCount(), 0u);
        for (ZVComplexUnit* u : citizens) EXPECT_EQ(u->mSelectedForWall, 0);
        // The citizens leave with their row, so the next one again starts with exactly two.
        for (ZVComplexUnit* u : citizens) mPlayer->QueueUnitRemoval(*u, false);
        mPlayer->RemoveQueuedUnits();
    }
}

TEST_F(Walls, LastSectionCompletedEndsTheLine)
{
    // A class that the fixture already has stands in for the wall class, so real units can be
    // built, finished and removed without a wall record.
    ZVGetUnitClass(kBarracks)->mClassFlags.Set(26);
    std::vector<ZVComplexUnit*> sections;
    for (int i = 0; i < 3; ++i) {
        ZVComplexUnit* s = Add(kBarracks, 20.0f + float(i), 20.0f);
        s->mConstructionComplete = 0;
        sections.push_back(s);
    }
    ZVComplexUnit* citizen = Add(kCitizen, 20.0f, 21.0f);
    Manager().GetPeers().mFindBuilderNear = [&](uint32_t, const Tile&) {
        // The citizen is offered while unmarked and then no longer, so repeated asks cannot select
        // it twice.
        return citizen->mSelectedForWall == 0 ? citizen : nullptr;
    };
    ZVGetWallOrders().mBuildWall = [&](ZVComputerPlayer&, float, float, float, float, uint32_t) {
        // The three pieces arrive during the order and so become sections of the line. The stray
        // piece below takes the same path after the order and is ignored.
        for (ZVComplexUnit* s : sections) Manager().OnUnitAdded(*s);
    };
    Manager().SetCurrentWall(Tile(20, 20), Tile(22, 20));
    Manager().BuildWall(Tile(20, 20), Tile(22, 20), kWall, true);
    ASSERT_EQ(Manager().GetNewWallSections().size(), 3u);
    // A piece made outside an order is not followed.
    ZVComplexUnit* stray = Add(kBarracks, 30.0f, 30.0f);
    stray->mConstructionComplete = 0;
    Manager().OnUnitAdded(*stray);
    EXPECT_EQ(Manager().GetNewWallSections().size(), 3u);
    Manager().OnConstructionCompleted(*sections[0]);
    // The middle piece is left for last to show that the order of finishing does not matter. While
    // one section is open the line keeps its start tile.
    Manager().OnConstructionCompleted(*sections[2]);
    EXPECT_EQ(Manager().GetNewWallSections().size(), 1u);
    EXPECT_EQ(Manager().GetCurrentWallStart(), Tile(20, 20));
    Manager().OnConstructionCompleted(*sections[1]);
    // The last section ends the line: the gate tile becomes the middle of (20, 20) and (22, 20),
    // which is (21, 20), and the current wall goes back to (0, 0).
    EXPECT_TRUE(Manager().GetNewWallSections().empty());
    // No piece on a map takes a gate here: the middle tile is kept.
    EXPECT_EQ(Manager().GetGateTile(), Tile(21, 20));
    EXPECT_EQ(Manager().GetCurrentWallStart(), Tile(0, 0));
    ZVGetUnitClass(kBarracks)->mClassFlags.Clear(26);
}

TEST_F(Walls, DestroyedPiecesTable)
{
    ZVGetUnitClass(kBarracks)->mClassFlags.Set(26);
    std::vector<std::string> rebuilt;
    // The hook records each request to build again as class and tile, so the test sees what is
    // rebuilt and where.
    Manager().GetPeers().mQueueBuildAt = [&](uint32_t c, int32_t x, int32_t y) {
        rebuilt.push_back(std::to_string(c) + "@" + std::to_string(x) + "," + std::to_string(y));
    };
    ZVComplexUnit* onLine = Add(kBarracks, 21.0f, 20.0f);
    ZVComplexUnit* elsewhere = Add(kBarracks, 40.0f, 40.0f);
    // This piece is unfinished and lies between the ends of the line, so it becomes its section.
    // The other one is never reported as added and stands for an older wall.
    onLine->mConstructionComplete = 0;
    Manager().GetPeers().mFindBuilderNear = [&](uint32_t, const Tile&) { return Add(kCitizen); };
    ZVGetWallOrders().mBuildWall = [&](ZVComputerPlayer&, float, float, float, float, uint32_t) {
        Manager().OnUnitAdded(*onLine);
    };
    Manager().SetCurrentWall(Tile(20, 20), Tile(22, 20));
    Manager().BuildWall(Tile(20, 20), Tile(22, 20), kWall, true);
    ASSERT_EQ(Manager().GetNewWallSections().size(), 1u);
    // A lost piece that is no section of the line under way is asked for again on its own tile.
    Manager().OnUnitRemoved(*elsewhere, false);
    EXPECT_EQ(rebuilt, (std::vector<std::string>{std::to_string(kBarracks) + "@40,40"}));
    Manager().OnUnitRemoved(*onLine, false);
    EXPECT_TRUE(Manager().GetNewWallSections().empty());
    // Losing an unfinished section just takes it off the list. The count of requests stays at one,
    // so no second build order competes with the line.
    EXPECT_EQ(rebuilt.size(), 1u);
    ZVGetUnitClass(kBarracks)->mClassFlags.Clear(26);
}

TEST_F(Walls, TheOwnBuilderSearchTakesEachCitizenOnceForOneOrder)
{
    // Four asks for a line of 35 tiles, three citizens: each is selected
    // once, not the nearest four times.
    std::vector<ZVComplexUnit*> citizens = {Add(kCitizen, 10.0f, 11.0f), Add(kCitizen, 12.0f, 11.0f),
                                            Add(kCitizen, 30.0f, 11.0f)};
    // No mFindBuilderNear is set, so the manager's own search runs. This check makes sure that the
    // player's builder class is the one the three citizens belong to.
    ASSERT_EQ(mPlayer->GetCivSpecificUnitClassID(0), kCitizen);
    size_t selected = 0;
    ZVGetWallOrders().mBuildWall = [&](ZVComputerPlayer& p, float, float, float, float, uint32_t) {
        selected = p.GetOrders().GetSelection().GetUnitCount();
    };
    Manager().BuildWall(Tile(10, 10), Tile(45, 10), kWall, true);
    // Four asks give three builders: once all three are marked, the fourth finds nobody, and the
    // order still goes out.
    EXPECT_EQ(selected, 3u);
    for (ZVComplexUnit* u : citizens) EXPECT_EQ(u->mSelectedForWall, 0) << "cleared inside the order";
    EXPECT_EQ(mPlayer->GetOrders().GetSelection().GetUnitCount(), 0u);
}

TEST_F(Walls, WithoutAMainBuildingThePlayersFirstUnitStandsForIt)
{
    EXPECT_EQ(Manager().FindMainBuilding(*mEnemyB), nullptr) << "no unit at all";
    ZVComplexUnit* first = AddEnemy(census::kSoldier, 5, 5);
    AddEnemy(census::kArcher, 6, 5);
    EXPECT_EQ(Manager().FindMainBuilding(*mEnemy), first);
    ZVComplexUnit* main = AddMain(*mEnemy, 60, 60);
    // A real main building wins even though it was added after the soldier and the archer, so its
    // place in the unit list does not matter.
    EXPECT_EQ(Manager().FindMainBuilding(*mEnemy), main);
}

TEST_F(Walls, ANonIdealWallNeedsCandidatesAndTheWallsNode)
{
    Tile start(0, 0), end(0, 0);
    const std::vector<std::pair<Tile, Tile>> candidates = {{Tile(10, 10), Tile(15, 10)}};
    // The fixture's tree has no node for the wall class of the epoch.
    EXPECT_FALSE(Manager().ChooseNonIdealWall(candidates, start, end));
    EXPECT_FALSE(Manager().ChooseNonIdealWall({}, start, end));
    EXPECT_EQ(start, Tile(0, 0));
    EXPECT_EQ(end, Tile(0, 0));
}

TEST_F(Walls, SectionsThatDieOrLeaveTheMapAreLetGoAtTheNextUpdate)
{
    ZVGetUnitClass(kBarracks)->mClassFlags.Set(26);
    std::vector<ZVComplexUnit*> sections;
    for (int i = 0; i < 3; ++i) {
        ZVComplexUnit* s = Add(kBarracks, 20.0f + float(i), 20.0f);
        s->mConstructionComplete = 0;
        sections.push_back(s);
    }
    ZVComplexUnit* citizen = Add(kCitizen, 20.0f, 21.0f);
    Manager().GetPeers().mFindBuilderNear = [&](uint32_t, const Tile&) {
        return citizen->mSelectedForWall == 0 ? citizen : nullptr;
    };
    ZVGetWallOrders().mBuildWall = [&](ZVComputerPlayer&, float, float, float, float, uint32_t) {
        for (ZVComplexUnit* s : sections) Manager().OnUnitAdded(*s);
    };
    Manager().SetCurrentWall(Tile(20, 20), Tile(22, 20));
    Manager().BuildWall(Tile(20, 20), Tile(22, 20), kWall, true);
    ASSERT_EQ(Manager().GetNewWallSections().size(), 3u);
    // One piece has no hit points and another stands far off the map, the two ways in which a
    // section can be lost without OnUnitRemoved being called.
    sections[0]->mHitPoints = 0;
    sections[2]->SetTilePosition(-10000, -10000);
    // The count is taken with the section already listed. Comparing it after the Update shows that
    // sorting out the others neither adds nor drops a reference on the piece that stays.
    const int32_t before = sections[1]->GetReferenceCount();
    Manager().Update(mTime);
    ASSERT_EQ(Manager().GetNewWallSections().size(), 1u);
    EXPECT_EQ(Manager().GetNewWallSections()[0], sections[1]);
    EXPECT_EQ(sections[1]->GetReferenceCount(), before);
    sections[1]->mHitPoints = 0;
    // Losing the last section this way must end the line just as finishing it does, or the manager
    // would wait for a wall that can no longer be completed.
    Manager().Update(mTime);
    EXPECT_TRUE(Manager().GetNewWallSections().empty()) << "an emptied line ends";
    sections[0]->mHitPoints = 100;
    sections[2]->SetTilePosition(22, 20);
    ZVGetUnitClass(kBarracks)->mClassFlags.Clear(26);
}

// A route under way to an opponent's main building that then leaves the
// game: a loaded game, which cannot find the building, has no route and
// only the own building; the unbroken manager lets go alike at the step's
// end, and a pair whose building left goes from the queue.
TEST_F(Walls, AManagerLetsGoOfBuildingsGoneFromTheGameAsALoadedOneHoldsThem)
{
    AddMain(*mEnemy, 60, 60);
    AddMain(*mEnemyB, 20, 20);
    ZVComplexUnit* home = Add(mMain, 10.0f, 10.0f);
    Manager().AddBuildingToCheck(*home);
    // The pair at the back of the queue is taken, which is the nearest opponent. The manager then
    // holds both the source and the destination building.
    Manager().StartNextPath();
    ASSERT_TRUE(Manager().IsPathStarted());
    ZVComplexUnit* theirs = Manager().GetDestinationBuilding();
    ASSERT_NE(theirs, nullptr);
    // The owner is asked from the building itself, so the test does not depend on which of the two
    // opponents the route went to.
    auto* owner = dynamic_cast<ZVPlayer*>(theirs->GetOwner());
    ASSERT_TRUE(owner != nullptr && owner != mPlayer.get());
    // The opponent's building leaves the game while the manager holds it.
    theirs->Reference();
    owner->QueueUnitRemoval(*theirs, false);
    owner->RemoveQueuedUnits();
    ASSERT_FALSE(theirs->GetIsValid());
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    // The record is written after the building has left but before the manager has let go of it,
    // so it still describes a route whose end a loaded game cannot find.
    Manager().Visit(writer);
    ASSERT_EQ(writer.Result(), 0);
    ZVCPWallManager loaded(*mPlayer);
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.Visit(reader);
    ASSERT_EQ(reader.Result(), 0);
    // Reading restores the plain values, and this step turns the stored units into pointers again.
    // It must run before the two managers are compared.
    loaded.RepairPointers();

    // After this the live manager must hold exactly what the loaded one does. Otherwise a game
    // that was saved and loaded would drift away from one that ran on.
    mPlayer->DropGoalsNeedingUnitsOutOfGame();
    EXPECT_FALSE(Manager().IsPathStarted());
    EXPECT_EQ(Manager().GetDestinationBuilding(), nullptr);
    EXPECT_EQ(Manager().GetPathRequest(), nullptr);
    EXPECT_EQ(Manager().IsPathStarted(), loaded.IsPathStarted());
    EXPECT_EQ(Manager().GetSourceBuilding(), loaded.GetSourceBuilding());
    EXPECT_EQ(Manager().GetBuildingsToCheck().size(), loaded.GetBuildingsToCheck().size());
    EXPECT_EQ(Manager().GetChecksum(), loaded.GetChecksum());
    theirs->ReleaseReference();
}

TEST_F(Walls, RecordRoundTripKeepsTheSumAndBadInputFails)
{
    AddMain(*mEnemy, 60, 60);
    AddMain(*mEnemyB, 20, 20);
    Manager().AddBuildingToCheck(*Add(mMain, 10.0f, 10.0f));
    Manager().SetCurrentWall(Tile(3, 4), Tile(5, 6));
    mTime = 1000;
    std::vector<uint8_t> bytes;
    ZVArchive writer = ZVArchive::Writer(bytes);
    Manager().Visit(writer);
    ASSERT_EQ(writer.Result(), 0);
    const uint32_t sum = Manager().GetChecksum();

    ZVCPWallManager loaded(*mPlayer);
    ZVArchive reader = ZVArchive::Reader(bytes.data(), bytes.size());
    loaded.Visit(reader);
    ASSERT_EQ(reader.Result(), 0);
    loaded.RepairPointers();
    EXPECT_EQ(loaded.GetChecksum(), sum);
    EXPECT_EQ(loaded.GetBuildingsToCheck().size(), 2u);
    // The same record again.
    std::vector<uint8_t> again;
    ZVArchive rewriter = ZVArchive::Writer(again);
    // Writing the loaded manager again must give the same bytes, which also catches a field that
    // the checksum leaves out.
    loaded.Visit(rewriter);
    EXPECT_EQ(again, bytes);

    // The record is cut at each length from empty to one byte short, and each must be refused, so
    // no shorter piece passes for a full record. Each cut gets a new manager, because a failed
    // read may leave one half filled.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ZVCPWallManager m(*mPlayer);
        ZVArchive r = ZVArchive::Reader(bytes.data(), cut);
        m.Visit(r);
        EXPECT_EQ(r.Result(), kzvArchiveBadData) << cut;
    }
    std::vector<uint8_t> huge = bytes;
    // The first four bytes together become the largest 32-bit value. The reader has to refuse it
    // with an error and not try to read that much.
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    ZVCPWallManager m(*mPlayer);
    ZVArchive r = ZVArchive::Reader(huge.data(), huge.size());
    m.Visit(r);
    EXPECT_EQ(r.Result(), kzvArchiveBadData);
}

} // namespace

// ---------------------------------------------------------------------------
// The wall planner's gate test, over a small view whose tiles hold the
// fixture's units.

#include "halvenmoor/pathing/ZVAIPathSector.h"
#include "halvenmoor/pathing/ZVAITerrainView.h"
#include "halvenmoor/pathing/ZVAIWallPlanningModifiers.h"

namespace {

// The view is a plain field of 16 by 16 tiles with one terrain and no edge tiles, so what a test
// puts into mUnits is the sole reason for a tile to be blocked.
class UnitView : public ZVAITerrainView {
public:
    long GetWidth() const override { return 16; }
    // The coordinates are unsigned, so a negative one arrives as a very large number and is
    // refused by the same comparison.
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return x < 16 && y < 16; }
    std::uint32_t GetTerrainType(std::uint32_t, std::uint32_t) const override { return 3; }
    bool IsEdgeTile(std::uint32_t, std::uint32_t) const override { return false; }
    ZVComplexUnit* GetUnitOnTile(std::uint32_t x, std::uint32_t y, std::size_t i) const override
    {
        std::size_t n = 0;
        // The counter moves only for units on the asked tile, since the && stops earlier for the
        // others. With two units on one tile, i = 0 and i = 1 give them in list order and i = 2
        // gives null, which ends a caller's loop.
        for (ZVComplexUnit* u : mUnits)
            if (u->GetTileX() == int32_t(x) && u->GetTileY() == int32_t(y) && n++ == i) return u;
        return nullptr;
    }
    // The pointers are borrowed and no reference is taken, so a test keeps each unit alive for as
    // long as the view is asked.
    std::vector<ZVComplexUnit*> mUnits;
};

constexpr int32_t kGateClass = 444;

TEST_F(Walls, PlannerGateTestTable)
{
    ZVTableRecord record = MakeClassRecord(kGateClass, 25, "gate");
    ZVUnitClass* gateClass = ZVCreateUnitClass(record, mSources);
    ASSERT_NE(gateClass, nullptr);
    gateClass->mMaxHitPoints = 100;
    ASSERT_TRUE(ZVRegisterUnitClass(gateClass));
    gateClass->Dereference();
    struct Case {
        const char* name;
        // An own gate is open when it is neither shut nor locked. An enemy's gate counts as open
        // only once its hit points are gone, even if it stands unlocked.
        bool gate, enemy, shut, locked;
        int32_t hitPoints;
        bool open;
    };
    const Case cases[] = {
        {"no gate is open", false, false, false, false, 100, true},
        {"an own gate standing open", true, false, false, false, 100, true},
        {"an own gate shut", true, false, true, false, 100, false},
        {"an own gate locked", true, false, false, true, 100, false},
        {"a destroyed enemy gate", true, true, false, false, 0, true},
        {"an enemy's intact gate", true, true, false, false, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitView view;
        ZVAIPathSubSector s;
        // The gate is put on the second of the two tiles, so a test that looked only at the first
        // would miss it.
        s.SetTiles({U2DPoint<long>(3, 3), U2DPoint<long>(4, 3)});
        ZVComplexUnit* gate = nullptr;
        if (c.gate) {
            GETransformation at;
            at.SetPosition(4.0f, 3.0f, 0.0f);
            ZVPlayer* owner = c.enemy ? static_cast<ZVPlayer*>(mEnemy.get()) : mPlayer.get();
            // The gate is never added to its owner and is found through the view alone. The
            // reference from Create therefore stays with the test and is released at the end of
            // the row.
            gate = ZVComplexUnit::Create(ZVGetUnitClass(kGateClass), at, owner, 1);
            gate->SetTilePosition(4, 3);
            gate->mHitPoints = c.hitPoints;
            // State 15001 is the one the planner reads as a shut gate, and 0 serves as open.
            gate->mStateCode = c.shut ? 15001 : 0;
            gate->mGateLocked = c.locked ? 1 : 0;
            view.mUnits.push_back(gate);
        }
        // The planner counts its references, so it is made with new and let go with Dereference.
        // The view on the stack is declared earlier and so outlives it.
        auto* planner = new ZVAIGPGModifierComputerPlayerWallPlanner(int32_t(mPlayer->GetPlayerNumber()), 0);
        planner->SetTerrainView(&view);
        EXPECT_EQ(planner->IsGateOpenFor(&s, int32_t(mPlayer->GetPlayerNumber())), c.open);
        planner->Dereference();
        if (gate != nullptr) gate->ReleaseReference();
    }
}

TEST_F(Walls, WallPatherStepsAndTrees)
{
    UnitView view;
    auto* pather = new ZVAIGPGModifierComputerPlayerWallPather(&view, nullptr);
    // A straight step costs 10 and a diagonal one 14, which is the square root of 2 times ten in
    // whole numbers, so paths can be compared without fractions.
    EXPECT_EQ(pather->GetStepCost(1, 1, 2, 1), 10u);
    EXPECT_EQ(pather->GetStepCost(1, 1, 2, 2), 14u);
    EXPECT_TRUE(pather->TestTile(5, 5, 0));
    EXPECT_FALSE(pather->TestTile(20, 5, 0));
    // A tree stands in nobody's way; a building does.
    ZVComplexUnit* tree = Add(census::kHouse, 6.0f, 6.0f);
    // The same unit is tested twice, and only this mark on its class changes in between, so the
    // difference can come from nothing else.
    ZVGetUnitClass(census::kHouse)->mIsWood = 1;
    view.mUnits.push_back(tree);
    EXPECT_TRUE(pather->TestTile(6, 6, 0));
    ZVGetUnitClass(census::kHouse)->mIsWood = 0;
    const bool blocked = !pather->TestTile(6, 6, 0);
    // Without the mark the tile follows the unit's own answer for a null mover. The test compares
    // the two and does not fix the result, so it holds whether or not this class can be walked
    // through.
    EXPECT_EQ(blocked, !tree->IsPassableFor(nullptr));
    pather->Dereference();
}

} // namespace
