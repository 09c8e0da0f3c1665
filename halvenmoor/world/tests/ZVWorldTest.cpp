/*
 * Checks what the game world does with what it holds: the unit list kept sorted by tile column,
 * the managers and map it owns, the queues for new units, deletions and active units, its
 * checksums and reports, and a save followed by a reload. Most tests call Start for players and a
 * map, Create to hand a unit to its player and to the world's queue, and Pass to bring the queued
 * units into the list. Reference counts run through the whole set, because a unit lives as long as
 * somebody holds it. TearDown clears the world and compares the number of living test units with
 * the number before the test, so a reference the world forgets to give back shows up there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEModelManager.h"
#include "corvane/util/ESChecksum.h"
#include "corvane/util/UShutdown.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEViewport.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

// A world for one test: cleared before it goes, as the shutdown does.
class TestGameWorld : public ZVWorld {
public:
    // Worlds made inside a test body, such as single and loaded, give up their units here, before
    // the fixture's TearDown counts the living ones.
    ~TestGameWorld() override { Clear(); }
};

// Objects that count their destructions.
template <class Base>
class Counted : public Base {
public:
    // The counter is borrowed and must outlive the object. The tests keep it on their stack, so
    // the world has to drop the counted object before the test body returns; TearDown would be too
    // late.
    explicit Counted(int* destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { ++*mDestroyed; }
    int* mDestroyed;
};

// Writes its id to the log when it is destroyed, so the log reads as the order of destruction. It
// has no base class, so the deletion queue must destroy it as the type it was queued with.
struct Plain {
    explicit Plain(std::vector<int>* log, int id) : mLog(log), mId(id) {}
    ~Plain() { mLog->push_back(mId); }
    std::vector<int>* mLog;
    int mId;
};

class WorldTest : public MapTest {
protected:
    void SetUp() override
    {
        // sAlive is static and carries over from test to test, so the fixture notes its value at
        // the start and compares with that, not with zero.
        MapTest::SetUp();
        mAlive = TestUnit::sAlive;
    }
    void TearDown() override
    {
        // Clearing comes before the count because the players in the world still own their units.
        // After a test that cleared the world itself, this clears an empty one.
        mWorld.Clear();
        EXPECT_EQ(TestUnit::sAlive, mAlive);
        MapTest::TearDown();
    }

    // Nature and count - 1 players, each at the index of its number, on a map.
    void Start(uint32_t count, uint32_t size = 16)
    {
        // Start(3) gives p0 as nature at index 0, then p1 and p2, with index and number equal.
        // Tests that need the two to differ fill the table themselves.
        for (uint32_t i = 0; i < count; ++i) mWorld.SetPlayer(i, new TestPlayer(UWideString(("p" + std::to_string(i)).c_str()), i));
        mWorld.SetPlayerCount(count);
        mWorld.SetMap(new ZVMap(size, size, count, kMeadow));
    }
    TestPlayer& Player(uint32_t index) { return *static_cast<TestPlayer*>(mWorld.GetPlayer(index)); }
    // The new unit has two holders: the player's pending list, which takes over the reference from
    // the making, and the world's queue. It is in neither the player's units nor the world's list
    // until Pass. The returned pointer is borrowed and takes no reference. The row is fixed at 1,
    // so the column alone decides the order; with worldLink false the unit never enters the
    // world's list.
    TestUnit* Create(uint32_t index, int32_t x, RTSUnit* hint = nullptr, bool worldLink = true)
    {
        TestUnit* unit = TestUnit::Make(x, 1, worldLink);
        Player(index).AppendPendingUnit(*unit);
        mWorld.QueueNewUnit(*unit, hint);
        return unit;
    }
    // The players take in their pending units first, then the world links the queued ones. Units
    // that must keep an id set by hand are added before this call with AddPendingUnits(true,
    // true), which leaves nothing pending for the loop here.
    void Pass()
    {
        for (uint32_t i = 0; i < mWorld.GetPlayerCount(); ++i) Player(i).AddPendingUnits(false, true);
        mWorld.ProcessNewUnits();
    }
    // Shows the columns in list order, which is enough to see the sorting but not which of two
    // units in one column comes first; Order is for that.
    std::vector<int32_t> Xs() const
    {
        std::vector<int32_t> xs;
        for (RTSUnit* u = mWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) xs.push_back(u->GetTileX());
        return xs;
    }
    std::vector<RTSUnit*> Order() const
    {
        std::vector<RTSUnit*> order;
        for (RTSUnit* u = mWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) order.push_back(u);
        return order;
    }
    // The position changes while the unit still stands between its old neighbours, and RelinkUnit
    // then walks it to its new place. Until that call the list can be out of order.
    void Move(RTSUnit* unit, int32_t x)
    {
        unit->SetTilePosition(x, unit->GetTileY());
        mWorld.RelinkUnit(*unit);
    }

    TestGameWorld mWorld;
    int mAlive = 0;
};

// The file was just written and stands at its end, so it is rewound before reading. The caller
// keeps the file and closes it.
std::string ReadAll(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char buffer[256];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    return text;
}

}  // namespace

TEST_F(WorldTest, ConstructionDefaults)
{
    EXPECT_FLOAT_EQ(mWorld.GetTimeOfDay(), 0.35f);
    EXPECT_EQ(mWorld.mCollisionDetectionMode, 15u);
    // ScenarioPlayersCopyTheFirstEntries relies on this default: it starts four players and
    // expects three to be copied.
    EXPECT_EQ(mWorld.mScenarioPlayerCount, 3u);
    EXPECT_FLOAT_EQ(mWorld.mDifficultyFactor, 1.0f);
    EXPECT_EQ(mWorld.mCheatCodesAllowed, 1);
    EXPECT_EQ(mWorld.mUpgradesEnabled, 1);
    EXPECT_EQ(mWorld.mLeaveGameFlag, 1);
    EXPECT_EQ(mWorld.mDiplomacyEnabled, 1);
    EXPECT_EQ(mWorld.mClearing, 0);
    EXPECT_EQ(mWorld.mSaveLoadInProgress, 0);
    EXPECT_NE(mWorld.GetDeletionLock(), nullptr);
    // The managers are null in a new world, while the deletion lock is there from the start. A
    // Clear outside the program's shutdown leaves a registered FX manager behind, as
    // ClearLeavesNoUnitManagerOrMap checks.
    EXPECT_EQ(mWorld.GetFXManager(), nullptr);
    EXPECT_EQ(mWorld.GetScenarioManager(), nullptr);
    EXPECT_EQ(mWorld.GetContagionManager(), nullptr);
    EXPECT_FLOAT_EQ(mWorld.mCameraControl.mZoom, 0.5f);
    EXPECT_EQ(mWorld.mVoting.mEdict, 0);
}

TEST_F(WorldTest, NewUnitsLinkInTileOrderLaterOnesFirst)
{
    Start(2);
    TestUnit* five = Create(1, 5);
    Create(1, 3);
    TestUnit* laterFive = Create(1, 5);
    Create(1, 9);
    // Column 4 would stand between 3 and 5, so this unit would show in the list if the missing
    // world link were ignored.
    TestUnit* unlinked = Create(1, 4, nullptr, false);
    // One reference belongs to the player's pending list and one to the world's queue. Pass gives
    // up the queue's, which leaves the single one checked below.
    EXPECT_EQ(five->GetReferenceCount(), 2u);
    Pass();
    EXPECT_EQ(Xs(), (std::vector<int32_t>{3, 5, 5, 9}));
    EXPECT_EQ(Order()[1], laterFive);
    EXPECT_EQ(Order()[2], five);
    EXPECT_FALSE(unlinked->IsInWorldList());
    // Only the owner's reference is left, and GetUnit adds none.
    for (RTSUnit* unit : Order()) EXPECT_EQ(unit->GetReferenceCount(), 1u);
    EXPECT_EQ(mWorld.GetUnit(five->GetID()), five);
    EXPECT_EQ(five->GetReferenceCount(), 1u);
    EXPECT_TRUE(mWorld.GetNewUnits().empty());
}

TEST_F(WorldTest, ABatchLinksAsOneUnitAtATimeWould)
{
    // The same units, queued as one batch in one world and one by one in the
    // other, end in the same order.
    Start(2, 64);
    // This world gets the same two players but no map, since linking goes by the units' own tile
    // columns.
    TestGameWorld single;
    single.SetPlayer(0, new TestPlayer("nature", 0));
    single.SetPlayer(1, new TestPlayer("p", 1));
    single.SetPlayerCount(2);
    auto* singlePlayer = static_cast<TestPlayer*>(single.GetPlayer(1));
    // A fixed start value makes every run use the same columns. The unsigned arithmetic may wrap,
    // and the result is cut to 0 to 23, so 150 units in a round must share columns and the order
    // among equals is tested too.
    uint32_t state = 7;
    auto nextX = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>((state >> 10) % 24u);
    };
    std::vector<uint32_t> batchOrder, singleOrder;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 150; ++i) {
            const int32_t x = nextX();
            TestUnit* a = Create(1, x);
            // The saved value names a unit in both worlds, as the pointers differ between them.
            // Unit 7 of round 2 gets 2007, and since i stays below 1000 no two units of one world
            // share a value.
            a->SetSavedValue(static_cast<uint32_t>(round * 1000 + i));
            TestUnit* b = TestUnit::Make(x, 1, true);
            b->SetSavedValue(static_cast<uint32_t>(round * 1000 + i));
            singlePlayer->AppendPendingUnit(*b);
            single.QueueNewUnit(*b, nullptr);
            // Here the unit is linked at once, while its twin in mWorld waits for the Pass after
            // the round's 150 units. The second and third rounds also merge a batch into a list
            // that already has units.
            singlePlayer->AddPendingUnits(false, true);
            single.ProcessNewUnits();
        }
        Pass();
    }
    for (RTSUnit* u = mWorld.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) batchOrder.push_back(u->GetSavedValue());
    for (RTSUnit* u = single.GetFirstUnit(); u != nullptr; u = u->GetNextInWorld()) singleOrder.push_back(u->GetSavedValue());
    EXPECT_EQ(batchOrder.size(), 450u);
    EXPECT_EQ(batchOrder, singleOrder);
    const std::vector<int32_t> xs = Xs();
    EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
}

TEST_F(WorldTest, HintedUnitsStartFromTheirHint)
{
    Start(2);
    TestUnit* two = Create(1, 2);
    Create(1, 6);
    TestUnit* ten = Create(1, 10);
    Pass();
    // A unit with a hint is placed by walking from the hint, forwards or backwards. In the hint's
    // own column it lands behind the hint, whereas a unit without a hint goes in front of its
    // equals.
    TestUnit* sameAsTwo = Create(1, 2, two);
    TestUnit* backFromTen = Create(1, 4, ten);
    TestUnit* forwardFromTwo = Create(1, 8, two);
    TestUnit* frontFromTen = Create(1, 0, ten);
    Pass();
    // From 2, 6, 10 the four new units go in as follows: 2 behind its hint, 4 back from ten past
    // 6, 8 forward from two past 6, and 0 back from ten to the front.
    EXPECT_EQ(Xs(), (std::vector<int32_t>{0, 2, 2, 4, 6, 8, 10}));
    EXPECT_EQ(Order()[0], frontFromTen);
    EXPECT_EQ(Order()[2], sameAsTwo);  // right after its hint
    EXPECT_EQ(Order()[3], backFromTen);
    EXPECT_EQ(Order()[5], forwardFromTwo);
}

// A loaded game's saved order lists the units it names as saved (ids it
// does not queue, and repeats, are passed over); the queued units it does
// not name take their sorted places. A world already listing units keeps
// the sorted rule.
TEST_F(WorldTest, ASavedUnitOrderListsTheNamedUnitsAsSaved)
{
    Start(2);
    // Units a, b and d share column 5 so that the two rules give different results: sorting alone
    // would list d, b, a, while the saved order below asks for b, d, a.
    TestUnit* a = Create(1, 5);
    TestUnit* b = Create(1, 5);
    TestUnit* c = Create(1, 2);
    TestUnit* d = Create(1, 5);
    TestUnit* unnamed = Create(1, 3);
    TestUnit* unlinked = Create(1, 4, nullptr, false);
    // Ids as a loaded game's units keep them.
    uint32_t id = 0x01000010u;
    // The ids run on from the first: a gets 0x01000010, b 0x01000011, and so on to unlinked with
    // 0x01000015.
    for (TestUnit* unit : {a, b, c, d, unnamed, unlinked}) unit->SetID(id++);
    // The units are added here with their ids kept. Pass would add them with false as the first
    // argument, but then finds nothing pending and goes straight to the linking.
    Player(1).AddPendingUnits(true, true);
    // The list holds an id no queued unit has, b a second time, and a unit without a world link.
    // None of these may add an entry or upset the places of the others.
    mWorld.SetSavedUnitOrder({c->GetID(), b->GetID(), 0xDEADBEEFu, d->GetID(), b->GetID(), a->GetID(), unlinked->GetID()});
    Pass();
    // The named units stand as c, b, d, a, and the unnamed one at column 3 falls between c at 2
    // and b at 5.
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{c, unnamed, b, d, a}));
    EXPECT_FALSE(unlinked->IsInWorldList());
    EXPECT_EQ(mWorld.CollectUnitOrder(),
              (std::vector<uint32_t>{c->GetID(), unnamed->GetID(), b->GetID(), d->GetID(), a->GetID()}));
    for (RTSUnit* unit : Order()) EXPECT_EQ(unit->GetReferenceCount(), 1u);

    TestUnit* e = Create(1, 5);
    TestUnit* f = Create(1, 1);
    e->SetID(id++);
    f->SetID(id++);
    Player(1).AddPendingUnits(true, true);
    // The world already lists five units, so this order has no effect: f goes to column 1 and e in
    // front of the three units at column 5, which makes e the entry at index 3.
    mWorld.SetSavedUnitOrder({f->GetID(), e->GetID()});
    Pass();
    EXPECT_EQ(Xs(), (std::vector<int32_t>{1, 2, 3, 5, 5, 5, 5}));
    EXPECT_EQ(Order()[3], e) << "later ones first among their column";
    // The order was used up: the next batch sorts as ever.
    TestUnit* g = Create(1, 0);
    Pass();
    EXPECT_EQ(Order()[0], g);
}

TEST_F(WorldTest, RelinkRestoresTheOrderFromTheOldNeighbours)
{
    Start(2);
    TestUnit* alone = Create(1, 9);
    Pass();
    Move(alone, 2);  // alone: nothing moves
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{alone}));

    TestUnit* three = Create(1, 3);
    TestUnit* twelve = Create(1, 12);
    Pass();
    // The list was alone at 2, three at 3 and twelve at 12. At 9 the unit has to pass one
    // neighbour and stop before the next.
    Move(alone, 9);
    EXPECT_EQ(Xs(), (std::vector<int32_t>{3, 9, 12}));
    Move(alone, 13);  // past its right neighbour
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{three, twelve, alone}));
    Move(alone, 1);  // from the end to the front
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{alone, three, twelve}));
    EXPECT_TRUE(alone->IsFirstInWorld());
    Move(three, 20);  // from the middle to the end
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{alone, twelve, three}));
    // Coming from the left, the unit passes its equal; coming from the right, as three does next,
    // it stops behind its equals. In both cases it ends after them, unlike an unhinted new unit,
    // which goes in front.
    Move(alone, 12);  // from the front to an equal x: after the unit there
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{twelve, alone, three}));
    Move(three, 12);  // from the end to an equal x: stays after its neighbour
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{twelve, alone, three}));
    Move(alone, 14);
    EXPECT_EQ(Order(), (std::vector<RTSUnit*>{twelve, three, alone}));
}

TEST_F(WorldTest, TilePointersFollowTheMap)
{
    Start(2, 8);
    const RTSMap& map = *mWorld.GetMap();
    const int32_t width = static_cast<int32_t>(map.GetWidth());
    int32_t validX = -1, validY = -1, missingX = -1, missingY = -1;
    for (int32_t y = 0; y < width; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // The scan keeps the first place with a tile and the first without one inside the
            // square. A map may have no such gap, so the case for it is added further down only if
            // one was found.
            if (map.GetTileAt(x, y) != nullptr && validX < 0) validX = x, validY = y;
            if (map.GetTileAt(x, y) == nullptr && missingX < 0) missingX = x, missingY = y;
        }
    }
    // Without a tile the first case would run with -1 for both coordinates and still claim to be
    // on the map.
    ASSERT_GE(validX, 0);
    struct Case {
        int32_t x, y;
        bool onMap;
    };
    std::vector<Case> cases = {{validX, validY, true}, {width, validY, false}, {validX, width, false},
                               {-1, validY, false},    {-10000, -10000, false}};
    if (missingX >= 0) cases.push_back({missingX, missingY, false});
    for (const Case& c : cases) {
        TestUnit unit;
        unit.SetTilePosition(c.x, c.y);
        // The coordinates are turned into a tile pointer. Where there is no tile, the pointer
        // becomes null and both coordinates are set to -10000, even if just one of them was off
        // the map.
        unit.RepairTilePointer(map);
        EXPECT_EQ(unit.GetTile() != nullptr, c.onMap) << c.x << "," << c.y;
        if (c.onMap) {
            EXPECT_EQ(unit.GetTile(), map.GetTileAt(c.x, c.y));
            EXPECT_EQ(unit.GetTileX(), c.x);
        } else {
            EXPECT_EQ(unit.GetTileX(), -10000);
            EXPECT_EQ(unit.GetTileY(), -10000);
        }
    }
}

// Releasing the units: a full unit stops where it stands and dies before
// it leaves its player; nothing of the world holds it afterwards.
TEST_F(WorldTest, ReleasedFullUnitsStopAndDie)
{
    Start(2);
    ZVComplexUnit* ship = ZVComplexUnit::Create(nullptr, GETransformation(), &Player(1), 1);
    ZVComplexUnit* rider = ZVComplexUnit::CreateBlank();
    ship->mHitPoints = rider->mHitPoints = 10;
    // The collision fields get values other than their resting ones, so that the reset by
    // ReleaseAllUnits can be seen.
    ship->mCollisionTileX = 4;
    ship->mCollisionState = 3;
    rider->mHolder.Set(ship);
    ship->Reference();  // the test's own, to look at it afterwards
    Player(1).AppendPendingUnit(*ship);
    mWorld.QueueNewUnit(*ship, nullptr);
    Pass();
    ASSERT_EQ(mWorld.GetFirstUnit(), ship);
    mWorld.ReleaseAllUnits();
    EXPECT_EQ(mWorld.GetFirstUnit(), nullptr);
    EXPECT_EQ(Player(1).GetUnitCount(), 0u);
    EXPECT_EQ(ship->GetStateCode(), 6003) << "it died";
    EXPECT_EQ(ship->mCollisionTileX, krtsNoTile);
    EXPECT_EQ(ship->mCollisionState, 0);
    EXPECT_EQ(mWorld.mClearing, 0) << "the clearing flag is put back";
    rider->mHolder.Set(nullptr);
    // The rider was given to no player and no queue, so the reference from its making is still the
    // test's to release. Its link to the ship is cut first, so that it can't count among the
    // ship's holders.
    rider->ReleaseReference();
    EXPECT_EQ(ship->GetReferenceCount(), 1u) << "only the test's reference is left";
    ship->ReleaseReference();
}

// Units a player holds outside the world's list (one without a world link,
// as nature's still objects are, and units never queued to join it) go with
// the rest: a world reset for a new map keeps none of them to stand at the
// old map's places.
TEST_F(WorldTest, ReleasedUnitsIncludeThoseOutsideTheWorldsList)
{
    Start(2);
    Create(0, 3);
    Create(1, 5);
    Pass();
    // Two of nature's objects (the second without a world link) and a full
    // unit of player 1, none of them listed.
    Player(0).AppendPendingUnit(*TestUnit::Make(12, 1, true));
    Player(0).AppendPendingUnit(*TestUnit::Make(14, 1, false));
    ZVComplexUnit* held = ZVComplexUnit::Create(nullptr, GETransformation(), &Player(1), 1);
    held->mHitPoints = 10;
    held->Reference();  // the test's own, to look at it afterwards
    Player(1).AppendPendingUnit(*held);
    // The players take these units in, but ProcessNewUnits is not called and the units were never
    // queued. A release that walked the world's list alone would leave two with nature and one
    // with player 1.
    for (uint32_t i = 0; i < 2; ++i) Player(i).AddPendingUnits(false, true);
    ASSERT_EQ(Player(0).GetUnitCount(), 3u);
    ASSERT_EQ(Player(1).GetUnitCount(), 2u);
    ASSERT_EQ(Order().size(), 2u) << "two units listed, three outside the list";
    mWorld.ReleaseAllUnits();
    EXPECT_EQ(mWorld.GetFirstUnit(), nullptr);
    EXPECT_EQ(Player(0).GetUnitCount(), 0u);
    EXPECT_EQ(Player(1).GetUnitCount(), 0u);
    EXPECT_EQ(Player(0).GetFirstUnit(), nullptr);
    EXPECT_EQ(Player(1).GetFirstUnit(), nullptr);
    EXPECT_EQ(held->GetStateCode(), 6003) << "it died";
    EXPECT_EQ(held->GetReferenceCount(), 1u) << "only the test's reference is left";
    held->ReleaseReference();
}

TEST_F(WorldTest, ClearLeavesNoUnitManagerOrMap)
{
    Start(3);
    // Even columns go to player 1 and odd ones to player 2, so both players own units all along
    // the list.
    for (int32_t x = 0; x < 12; ++x) Create(1 + static_cast<uint32_t>(x) % 2, x);
    Pass();
    Create(2, 4);  // still pending and queued
    // This unit is pending with its player but not queued in the world, a third state beside the
    // listed units and the one that is both pending and queued.
    Player(1).AppendPendingUnit(*TestUnit::Make(7, 1, true));
    int destroyed = 0;
    mWorld.SetScenarioManager(new Counted<ZVScenarioManager>(&destroyed));
    mWorld.SetZoneManager(new Counted<ZVZoneManager>(&destroyed));
    mWorld.SetTerrainEffectManager(new Counted<ZVTerrainEffectManager>(&destroyed));
    mWorld.SetCalamityHelper(new Counted<ZVPCalamityHelper>(&destroyed));
    // The effect manager is not a counted object because Clear keeps it and empties it, while the
    // four counted managers above are destroyed.
    mWorld.SetEffectManager(new ZVEffectManager());
    auto* weather = new ZVEnvironmentManager();
    weather->SetWeatherEnabled(true);
    mWorld.SetEnvironmentManager(weather);
    mWorld.mTeams.emplace_back(1, 2);
    mWorld.AddGatherer(Order()[0]);
    mWorld.SetRubbleAmount(Order()[1], 5);
    RTSUnit* active = Order()[2];
    // Being active is worth two references, as ActiveUnitChangesBatchAndCancel shows. The unit is
    // put into the active list and index by hand, so the test takes both for it.
    for (int i = 0; i < 2; ++i) active->Reference();
    mWorld.mActiveUnits.push_back(active);
    mWorld.mActiveUnitIndex[active->GetID()] = active;
    std::vector<int> deleted;
    mWorld.QueueDeletion(new Plain(&deleted, 1));
    gPendingDeletion = 1;
    // The flag is 1 in a new world, so it is set to 0 to make its return to 1 visible.
    mWorld.mLeaveGameFlag = 0;
    mWorld.GetGhosts().Create(1, &Player(1), 0.0f, false); // a preview holds its player
    // The camera follows one unit and looks at another, holding each.
    for (RTSUnit* held : {Order()[3], Order()[4]}) held->Reference();
    mWorld.mCameraControl.mTrackedUnit = Order()[3];
    mWorld.mCameraControl.mLookUnit = Order()[4];

    mWorld.Clear();
    EXPECT_EQ(mWorld.mCameraControl.mTrackedUnit, nullptr);
    EXPECT_EQ(mWorld.mCameraControl.mLookUnit, nullptr);
    EXPECT_EQ(mWorld.GetGhosts().GetCount(), 0u);
    EXPECT_EQ(TestUnit::sAlive, mAlive);
    EXPECT_EQ(mWorld.GetFirstUnit(), nullptr);
    EXPECT_TRUE(mWorld.GetNewUnits().empty());
    EXPECT_EQ(mWorld.GetMap(), nullptr);
    EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), mUsesBefore);
    EXPECT_EQ(mWorld.GetPlayerCount(), 0u);
    // The whole table is checked, not just the three entries in use, since a player left in a
    // later slot would not show in the player count.
    for (uint32_t i = 0; i < krtsPlayerTableSize; ++i) EXPECT_EQ(mWorld.GetPlayer(i), nullptr);
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(mWorld.GetScenarioManager(), nullptr);
    EXPECT_EQ(mWorld.GetZoneManager(), nullptr);
    EXPECT_EQ(mWorld.GetTerrainEffectManager(), nullptr);
    EXPECT_EQ(mWorld.GetCalamityHelper(), nullptr);
    EXPECT_EQ(mWorld.GetEnvironmentManager(), nullptr);
    EXPECT_EQ(mWorld.GetEffectManager()->GetRemoveAllCount(), 1u);  // kept, emptied
    ASSERT_NE(mWorld.GetFXManager(), nullptr);  // a fresh one for the next game
    EXPECT_TRUE(mWorld.GetFXManager()->GetIsRegistered());
    EXPECT_TRUE(mWorld.mTeams.empty());
    EXPECT_TRUE(mWorld.mGatherCounts.empty());
    EXPECT_TRUE(mWorld.mRubbleAmounts.empty());
    EXPECT_TRUE(mWorld.mActiveUnits.empty());
    EXPECT_TRUE(mWorld.mActiveUnitIndex.empty());
    EXPECT_EQ(deleted, (std::vector<int>{1}));
    EXPECT_EQ(gPendingDeletion, 0);
    EXPECT_EQ(mWorld.mClearing, 0);
    EXPECT_EQ(mWorld.mLeaveGameFlag, 1);
}

TEST_F(WorldTest, ClearWhileTheProgramEndsLeavesNoEffectManager)
{
    // In this style the child process starts the program anew and runs this test alone, so the
    // UShutdown call inside it can't reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child leaves through _Exit, which runs no destructors or exit handlers, so its exit code
    // carries just the result: 0 if there is no FX manager after Clear, otherwise 1.
    EXPECT_EXIT(
        {
            Start(2);
            UShutdown(true, false);
            mWorld.Clear();
            std::_Exit(mWorld.GetFXManager() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(WorldTest, InstallersDestroyWhatTheyReplace)
{
    int destroyed = 0;
    auto* first = new Counted<ZVScenarioManager>(&destroyed);
    mWorld.SetScenarioManager(first);
    mWorld.SetScenarioManager(first);  // the same: kept
    EXPECT_EQ(destroyed, 0);
    mWorld.SetScenarioManager(new Counted<ZVScenarioManager>(&destroyed));
    EXPECT_EQ(destroyed, 1);
    mWorld.SetScenarioManager(nullptr);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(mWorld.GetScenarioManager(), nullptr);

    mWorld.SetMap(new ZVMap(8, 8, 2, kMeadow));
    RTSMap* map = mWorld.GetMap();
    // Installing the map that is already there must not destroy it, or the world would be left
    // with a dead pointer.
    mWorld.SetMap(map);
    EXPECT_EQ(mWorld.GetMap(), map);
    mWorld.SetMap(new ZVMap(8, 8, 2, kSand));
    EXPECT_NE(mWorld.GetMap(), nullptr);
    EXPECT_EQ(mWorld.GetGameMap(), static_cast<ZVMap*>(mWorld.GetMap()));
}

// The units find their tiles on the game's map: a map that goes (the game
// cleared, or another map installed) is no longer theirs, while another
// map the units use stays.
TEST_F(WorldTest, TheUnitsMapGoesWithTheWorldsMap)
{
    ZVUnitServices& units = ZVGetUnitServices();
    // The unit services are shared by the whole program, so their map pointer is put back at the
    // end, before other leaves the stack.
    ZVMap* const before = units.mMap;
    ZVMap other(4, 4, 1, kMeadow);
    struct Case {
        const char* name;
        bool unitsOnTheWorldsMap;
        bool clear;  // else another map is installed
    } cases[] = {{"cleared", true, true}, {"replaced", true, false}, {"another map kept", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(2);
        // In the third case the units use a map the world does not own, and clearing the world
        // must leave that pointer alone.
        units.mMap = c.unitsOnTheWorldsMap ? mWorld.GetGameMap() : &other;
        if (c.clear)
            mWorld.Clear();
        else
            mWorld.SetMap(new ZVMap(8, 8, 2, kSand));
        EXPECT_EQ(units.mMap, c.unitsOnTheWorldsMap ? nullptr : &other);
        // The next case calls Start again and needs an empty world; after the cleared cases this
        // call finds nothing left to do.
        mWorld.Clear();
    }
    units.mMap = before;
}

TEST_F(WorldTest, DeletionQueueDestroysLastFirst)
{
    std::vector<int> deleted;
    mWorld.DeletePendingObjects();  // empty: only the flag
    EXPECT_EQ(gPendingDeletion, 0);
    for (int id : {1, 2, 3}) mWorld.QueueDeletion(new Plain(&deleted, id));
    // The flag is raised by hand so that its reset by DeletePendingObjects can be seen.
    gPendingDeletion = 1;
    EXPECT_EQ(mWorld.GetDeletionQueueSize(), 3u);
    mWorld.DeletePendingObjects();
    EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(mWorld.GetDeletionQueueSize(), 0u);
    EXPECT_EQ(gPendingDeletion, 0);
}

TEST_F(WorldTest, FindPlayerByNumberSkipsNatureAndFollowsNumbers)
{
    EXPECT_EQ(mWorld.FindPlayerByNumber(0), nullptr);
    mWorld.SetPlayer(0, new TestPlayer("nature", 0));
    mWorld.SetPlayerCount(1);
    EXPECT_EQ(mWorld.FindPlayerByNumber(0), nullptr);  // fewer than two entries
    // Number and index differ here on purpose: a lookup that used the number as an index would
    // miss number 5 and would return this player for number 1.
    mWorld.SetPlayer(1, new TestPlayer("a", 5));  // number 5 at index 1
    mWorld.SetPlayer(2, new TestPlayer("b", 2));
    mWorld.SetPlayerCount(3);
    EXPECT_EQ(mWorld.FindPlayerByNumber(0), nullptr);  // never nature
    EXPECT_EQ(mWorld.FindPlayerByNumber(5), mWorld.GetPlayer(1));
    EXPECT_EQ(mWorld.FindPlayerByNumber(2), mWorld.GetPlayer(2));
    EXPECT_EQ(mWorld.FindPlayerByNumber(1), nullptr);
    EXPECT_EQ(mWorld.FindPlayerByNumber(-1), nullptr);
}

TEST_F(WorldTest, ScenarioCameraHoldsUnlessForced)
{
    GETransformation moved;
    moved.MakeIdentity();
    // Element (0, 3) is the shift along x, which comes back as the x of the camera line's point.
    // It stays 0 while the scenario holds the camera, becomes 7 when forced, and 9 once the hold
    // is lifted.
    moved.SetElement(0, 3, 7.0f);
    auto* scenario = new ZVScenarioManager();
    scenario->SetHoldsCamera(true);
    mWorld.SetScenarioManager(scenario);
    mWorld.SetCameraTransformation(moved);
    EXPECT_FLOAT_EQ(mWorld.GetCameraLine().GetPoint().GetX(), 0.0f);
    mWorld.SetCameraTransformationEx(moved, true);
    EXPECT_FLOAT_EQ(mWorld.GetCameraLine().GetPoint().GetX(), 7.0f);
    scenario->SetHoldsCamera(false);
    moved.SetElement(0, 3, 9.0f);
    mWorld.SetCameraTransformation(moved);
    EXPECT_FLOAT_EQ(mWorld.GetCameraLine().GetPoint().GetX(), 9.0f);
}

TEST_F(WorldTest, ResourceCheckValueAndDump)
{
    Start(2);
    TestUnit* a = Create(1, 1);
    TestUnit* b = Create(1, 2);
    Pass();
    mWorld.AddGatherer(a);
    mWorld.AddGatherer(a);
    EXPECT_EQ(mWorld.GetGathererCount(b), 0);  // a read: no entry
    // Neither this call nor the zero rubble amount set for b below may leave an entry behind. An
    // entry for b would change both the check value and the dump.
    mWorld.RemoveGatherer(b);                  // at 0: stays 0
    mWorld.RemoveGatherer(nullptr);            // absent: nothing
    mWorld.SetRubbleAmount(a, 4);
    mWorld.SetRubbleAmount(b, 0);
    EXPECT_EQ(mWorld.GetRubbleAmount(a), 4);
    EXPECT_EQ(mWorld.GetRubbleAmount(nullptr), 0);  // a read: no entry
    // A rubble entry gives its amount times 11 plus the unit's id, a gather entry its count times
    // 13 plus the id. With 4 rubble and 2 gatherers at the same unit that is 44 + 26 plus twice
    // the id.
    const uint32_t expected = (4u * 11u + a->GetID()) + (2u * 13u + a->GetID());
    EXPECT_EQ(mWorld.GetResourceCheckValue(2), expected);
    // This mask has every bit set except the one with value 2, so the resource maps add nothing.
    EXPECT_EQ(mWorld.GetResourceCheckValue(0xFFFFFFFDu), 0u);  // without bit value 2

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    mWorld.DumpResourceMaps(file);
    const std::string text = ReadAll(file);
    std::fclose(file);
    const std::string aId = std::to_string(a->GetID());
    // The text is compared whole, so an extra line for b would fail. The gather heading states the
    // number of entries, 1, and the line under it the count for the unit, 2.
    EXPECT_EQ(text, "\n"
                    "OUT OF SYNCH DUMP:  **************  WORLD RUBBLE MAP COUNT  *************\n"
                    "OUT OF SYNCH DUMP:  RUBBLE MAP COUNT: ID:" + aId + " - Amount:4 *************\n"
                    "\nOUT OF SYNCH DUMP:  **************  WORLD Gather MAP COUNT: 1 *************\n"
                    "OUT OF SYNCH DUMP:  Gather MAP COUNT: ID:" + aId + " - Count:2 *************\n");
}

TEST_F(WorldTest, ChecksumEndsWithTheWorldsEntries)
{
    Start(3);
    mWorld.SetRandomSeed(4242);
    ESChecksum checksum(true);
    mWorld.GetChecksum(checksum);
    const auto& entries = checksum.GetEntries();
    // The two entries are looked up from the end, so the number of entries the players and units
    // add before them is left open.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_STREQ(entries[entries.size() - 2].GetDescription(), "RTSWorld");
    EXPECT_EQ(entries[entries.size() - 2].GetChecksum(), 3u);
    EXPECT_STREQ(entries.back().GetDescription(), "ZVWorld");
    EXPECT_EQ(entries.back().GetChecksum(), 4242u);
}

TEST_F(WorldTest, ChecksumReportTexts)
{
    // The report reads the global gWorld and not the fixture's world, so that one is cleared first
    // and gets its seed set back to 0 at the end.
    gWorld.Clear();
    gWorld.SetRandomSeed(77);
    EXPECT_STREQ(ZVReportGameStateChecksum("Game initialized.", false, nullptr), "Game initialized.");

    ESChecksum verbose(true);
    gWorld.GetChecksum(verbose);
    const unsigned total = static_cast<unsigned>(verbose.GetTotalChecksum());
    const std::string ok = "Game loaded. Game state checksum: " + std::to_string(total) + "  (checksum OK)";
    EXPECT_EQ(std::string(ZVReportGameStateChecksum("Game loaded.", true, &verbose)), ok);

    // The single entry carries a name the world's own checksum also uses, but the value 1 instead
    // of the seed 77. The number in the text is still the current world's total, not that of the
    // checksum handed in.
    ESChecksum wrong(true);
    wrong.AddChecksum("ZVWorld", 1);
    EXPECT_EQ(std::string(ZVReportGameStateChecksum("Game loaded.", false, &wrong)),
              "Game loaded. Game state checksum: " + std::to_string(total) + "  (wrong checksum, see error log)");

    // A checksum made with false stands for a game saved in release. It can't tell which part
    // differs, so the text says so instead of pointing to the error log.
    ESChecksum release(false);
    release.AddChecksum("", 1);
    EXPECT_EQ(std::string(ZVReportGameStateChecksum("Saved.", false, &release)),
              "Saved. Game state checksum: " + std::to_string(total) +
                  "  (wrong checksum, game saved in release so extended info not available)");
    gWorld.SetRandomSeed(0);
}

TEST_F(WorldTest, SaveLoadScopeSetsTheByteAroundNestedScopes)
{
    {
        ZVWorld::SaveLoadScope outer(mWorld);
        EXPECT_EQ(mWorld.mSaveLoadInProgress, 1);
        {
            ZVWorld::SaveLoadScope inner(mWorld);
            EXPECT_EQ(mWorld.mSaveLoadInProgress, 1);
        }
        // The end of the inner scope must leave the byte set, because the outer save or load is
        // still running. A scope that simply wrote 0 at its end would fail here.
        EXPECT_EQ(mWorld.mSaveLoadInProgress, 1);
    }
    EXPECT_EQ(mWorld.mSaveLoadInProgress, 0);
}

TEST_F(WorldTest, CountersAreIncreasedBeforeUse)
{
    EXPECT_EQ(mWorld.TakeNextTownId(), 1u);
    EXPECT_EQ(mWorld.TakeNextTownId(), 2u);
    EXPECT_EQ(mWorld.TakeNextHerdId(), 1u);
    EXPECT_EQ(mWorld.TakeNextAreaSerial(), 1u);
    // The counter is raised first and then handed out, so a new world starts at 1. From 0xFFFF it
    // wraps, and 0 is handed out after all.
    mWorld.mNextHerdId = 0xFFFF;
    EXPECT_EQ(mWorld.TakeNextHerdId(), 0u);  // 16 bits
}

TEST_F(WorldTest, ResetForEditingKeepsThePlayers)
{
    Start(3);
    Create(1, 3);
    Pass();
    int destroyed = 0;
    mWorld.SetScenarioManager(new Counted<ZVScenarioManager>(&destroyed));
    mWorld.SetZoneManager(new Counted<ZVZoneManager>(&destroyed));
    mWorld.ResetForEditing(false);
    EXPECT_EQ(destroyed, 1);  // the zone manager; the scenario stays
    EXPECT_NE(mWorld.GetScenarioManager(), nullptr);
    EXPECT_NE(mWorld.GetCalamityHelper(), nullptr);
    EXPECT_EQ(mWorld.GetMap(), nullptr);
    EXPECT_EQ(mWorld.GetFirstUnit(), nullptr);
    EXPECT_EQ(mWorld.GetPlayerCount(), 3u);
    EXPECT_EQ(Player(1).mCleared, 1);
    EXPECT_EQ(Player(1).GetUnitCount(), 0u);
    // With true the scenario manager goes as well, which brings the count from 1 to 2.
    mWorld.ResetForEditing(true);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(WorldTest, ScenarioPlayersCopyTheFirstEntries)
{
    Start(4);
    std::vector<RTSPlayer*> players;
    mWorld.CopyScenarioPlayers(players);
    ASSERT_EQ(players.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(players[i], mWorld.GetPlayer(i));
}

TEST_F(WorldTest, ActiveUnitChangesBatchAndCancel)
{
    Start(2);
    TestUnit* a = Create(1, 1);
    TestUnit* b = Create(1, 2);
    TestUnit* c = Create(1, 3);
    Pass();
    // Queued twice: added once, two references while active.
    mWorld.QueueActiveUnitAdd(a, false);
    mWorld.QueueActiveUnitAdd(a, false);
    EXPECT_EQ(a->GetReferenceCount(), 2u);
    mWorld.ApplyActiveUnitChanges();
    EXPECT_EQ(mWorld.mActiveUnits, (std::deque<RTSUnit*>{a}));
    // One reference is the owner's and two belong to the active state; the one taken for the queue
    // has been settled by the apply.
    EXPECT_EQ(a->GetReferenceCount(), 3u);
    // Queued for both in one tick: removed.
    mWorld.QueueActiveUnitAdd(b, false);
    mWorld.QueueActiveUnitRemoval(b, false);
    mWorld.ApplyActiveUnitChanges();
    EXPECT_EQ(mWorld.mActiveUnits, (std::deque<RTSUnit*>{a}));
    EXPECT_EQ(b->GetReferenceCount(), 1u);
    // An addition without keepPendingRemoval cancels the pending removal.
    mWorld.QueueActiveUnitRemoval(a, false);
    mWorld.QueueActiveUnitAdd(a, false);
    EXPECT_TRUE(mWorld.mActiveUnitRemovals.empty());
    mWorld.ApplyActiveUnitChanges();
    EXPECT_EQ(mWorld.mActiveUnits, (std::deque<RTSUnit*>{a}));
    // With keepPendingRemoval it does neither.
    mWorld.QueueActiveUnitRemoval(a, false);
    // With true the call gives way to a removal that is already pending: it neither queues the
    // addition nor cancels the removal, so the unit leaves at the apply.
    mWorld.QueueActiveUnitAdd(a, true);
    EXPECT_TRUE(mWorld.mActiveUnitAdds.empty());
    EXPECT_EQ(mWorld.mActiveUnitRemovals.size(), 1u);
    mWorld.ApplyActiveUnitChanges();
    EXPECT_TRUE(mWorld.mActiveUnits.empty());
    EXPECT_EQ(a->GetReferenceCount(), 1u);
    // Removing a unit that is not active changes nothing but holds a
    // reference until the apply.
    mWorld.QueueActiveUnitRemoval(c, false);
    EXPECT_EQ(c->GetReferenceCount(), 2u);
    mWorld.ApplyActiveUnitChanges();
    EXPECT_EQ(c->GetReferenceCount(), 1u);
    // A cancelling removal of a unit pending addition queues nothing.
    mWorld.QueueActiveUnitAdd(c, false);
    // The same rule the other way round: with true the removal gives way to the pending addition,
    // which stays queued, so c is active after the apply.
    mWorld.QueueActiveUnitRemoval(c, true);
    EXPECT_TRUE(mWorld.mActiveUnitRemovals.empty());
    mWorld.ApplyActiveUnitChanges();
    EXPECT_EQ(mWorld.mActiveUnits, (std::deque<RTSUnit*>{c}));
    // Nothing for a null unit or one without an id.
    TestUnit unnamed;
    // This unit lives on the stack and was never added to a player, so it has no id under which
    // the active index could list it.
    mWorld.QueueActiveUnitAdd(&unnamed, false);
    mWorld.QueueActiveUnitAdd(nullptr, false);
    EXPECT_TRUE(mWorld.mActiveUnitAdds.empty());
}

TEST_F(WorldTest, NearestUnitOnScreenStartsFromTheFirstUnitThatExists)
{
    Start(2);
    GETransformation camera;
    gMainViewport = GEViewport(GERectangle(GE2DPoint(0, 0), GE2DPoint(640, 480)), camera, 1.0f, 100.0f, 1.0f);
    std::vector<ZVUnit*> units;
    for (float x : {-4.0f, 0.0f, 4.0f}) {
        ZVUnit* unit = ZVUnit::Create();
        // Naming the base class runs RTSUnit's own Initialize, even if ZVUnit overrides it.
        unit->RTSUnit::Initialize(true);
        unit->Reference();  // the creator's, handed to the pending list
        unit->mPosition = GE3DPoint(x, 20.0f, 0.0f);
        Player(1).AppendPendingUnit(*unit);
        units.push_back(unit);
    }
    // The units join their player but were never queued in the world, so the search has to find
    // them by id and not through the world's list.
    Player(1).AddPendingUnits(false, true);
    GE2DPoint right;
    // The expected unit's own place on the screen serves as the point, which makes it the nearest
    // one whatever the projection does to the distances.
    gMainViewport.ConvertWorldToPixel(units[2]->GetPosition3D(), right);
    const uint32_t missing = 0x01000055u;
    // The unknown id comes first, so a search that took the first entry as its starting candidate
    // without checking it would begin with a null unit.
    std::vector<uint32_t> ids = {missing, units[0]->GetID(), units[1]->GetID(), units[2]->GetID()};
    EXPECT_EQ(mWorld.FindNearestUnitOnScreen(right, ids), units[2]);
    GE2DPoint left;
    gMainViewport.ConvertWorldToPixel(units[0]->GetPosition3D(), left);
    EXPECT_EQ(mWorld.FindNearestUnitOnScreen(left, ids), units[0]);
    EXPECT_EQ(mWorld.FindNearestUnitOnScreen(left, {missing, 0x7F000000u}), nullptr);
    EXPECT_EQ(mWorld.FindNearestUnitOnScreen(left, {}), nullptr);
    gMainViewport = GEViewport();
}

// The media report: the players' lists in table order, each closed by two
// line breaks, then the tables and the managers; the leak part only when
// asked for.
TEST_F(WorldTest, LoadedMediaReportFollowsThePlayersAndTheManagers)
{
    Start(3);
    // The writers are static and would outlast this test, so they are set back to null below, as
    // are the global managers to their old values.
    ZVWorld::sWritePlayerMedia = [](RTSPlayer& player, std::FILE* out) {
        std::fprintf(out, "media of %s", static_cast<const char*>(player.GetName()));
    };
    ZVWorld::sWriteMediaTables = [](std::FILE* out) { std::fputs("tables\n", out); };
    GEModelManager models(nullptr);
    GEModelManager* const oldModels = gModelManager;
    GETextureManager* const oldTextures = gTextureManager;
    gModelManager = &models;
    gTextureManager = nullptr;  // none made: its part is left out
    auto report = [&](bool leaks) {
        char* text = nullptr;
        size_t size = 0;
        // The buffer and its size are reliable only after the stream is flushed or closed, so the
        // text is copied after fclose. The buffer then belongs to the caller and goes back with
        // free.
        std::FILE* stream = open_memstream(&text, &size);
        struct StreamFile : FSFileSpec {
            explicit StreamFile(std::FILE* s) { mStream = s; }
            // The stream is closed in the lambda while this object still exists. Dropping the
            // pointer here means the base destructor, which runs next, finds no stream to close a
            // second time.
            ~StreamFile() override { mStream = nullptr; }
        } file(stream);
        mWorld.DumpLoadedMedia(file, leaks);
        std::fclose(stream);
        std::string dump(text, size);
        std::free(text);
        return dump;
    };
    const std::string plain = report(false);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the report begins with the text.
    EXPECT_EQ(plain.rfind("media of p0\n\nmedia of p1\n\nmedia of p2\n\ntables\n", 0), 0u) << plain;
    EXPECT_NE(plain.find("Model"), std::string::npos) << "the model manager's part follows";
    EXPECT_EQ(plain.find("Unit pool"), std::string::npos);
    const std::string withLeaks = report(true);
    EXPECT_EQ(withLeaks.rfind(plain, 0), 0u) << "the same report, then the leaks";
    // The search starts after the length of the plain report, so the words must come from the part
    // added for the leaks.
    EXPECT_NE(withLeaks.find("Unit pool:", plain.size()), std::string::npos);
    EXPECT_NE(withLeaks.find("**********LEAKED UNITS*********", plain.size()), std::string::npos)
        << "the units still out of the pool are listed";

    // No writers installed: only the line breaks of each player.
    ZVWorld::sWritePlayerMedia = nullptr;
    ZVWorld::sWriteMediaTables = nullptr;
    gModelManager = nullptr;
    // Three players with two line breaks each give the six; with no writers and no managers
    // nothing else is written.
    EXPECT_EQ(report(false), "\n\n\n\n\n\n");
    gModelManager = oldModels;
    gTextureManager = oldTextures;
}

TEST_F(WorldTest, PlayersAndMapOfAWorldSurviveASaveAndReload)
{
    struct Case {
        uint32_t players;
        uint32_t size;
    };
    // Player p gets 5 + p units, so the small case has 6 + 7 = 13 and the large one 216. The
    // raised unit numbers for players 3, 6, 9, 12 and 15 occur in the large case alone.
    for (const Case& c : {Case{3, 48}, Case{17, 160}}) {
        SCOPED_TRACE(c.players);
        Start(c.players, c.size);
        const uint32_t width = mWorld.GetMap()->GetWidth();
        for (uint32_t p = 1; p < c.players; ++p) {
            Player(p).SetColor(GEColor(0.1f * static_cast<float>(p % 10), 0.5f, 1.0f));
            for (uint32_t i = 0; i < 5 + p; ++i) {
                // The remainder keeps the column on the map. Player 2's last unit in the small
                // case, i = 6, stands at 14 + 18 = 32.
                TestUnit* unit = Create(p, static_cast<int32_t>((p * 7 + i * 3) % width));
                unit->SetSavedValue(p * 100 + i);
            }
            if (p % 3 == 0) Player(p).SetNextUnitID(125);  // runs across buckets
        }
        Pass();
        ZVWorld::SaveLoadScope saving(mWorld);
        std::vector<std::vector<unsigned char>> saved(c.players);
        for (uint32_t p = 0; p < c.players; ++p) {
            GETestFile file;
            ASSERT_EQ(Player(p).Save(2, 8, file), 0);
            saved[p] = file.mBytes;
        }
        const std::vector<unsigned char> map = SaveMap(*mWorld.GetGameMap());
        ESChecksum before(true);
        mWorld.GetChecksum(before);

        TestGameWorld loaded;
        for (uint32_t p = 0; p < c.players; ++p) {
            auto* player = new TestPlayer();
            // The empty player enters the table before its data is read, because the index used
            // for loading is set up there. ReleasePlayerLoadIndexes drops those indexes after the
            // last player.
            ASSERT_TRUE(loaded.SetPlayer(p, player));  // the loading index
            GETestFile file;
            file.mBytes = saved[p];
            ASSERT_EQ(player->Load(2, 8, file), 0);
            // The first argument keeps the ids that were read, which the lookups by id further
            // down depend on.
            player->AddPendingUnits(true, false);
            player->ReleasePendingUnits();
        }
        loaded.ReleasePlayerLoadIndexes();
        loaded.SetPlayerCount(c.players);
        auto* loadedMap = new ZVMap();
        ASSERT_EQ(LoadMap(*loadedMap, map), 0);
        loaded.SetMap(loadedMap);

        ESChecksum after(true);
        loaded.GetChecksum(after);
        std::vector<UWideString> differences;
        EXPECT_TRUE(before.Compare(after, differences));
        for (uint32_t p = 0; p < c.players; ++p) {
            // Saving the loaded player again must give the same bytes, which also covers what the
            // checksum might not.
            GETestFile file;
            ASSERT_EQ(loaded.GetPlayer(p)->Save(2, 8, file), 0);
            EXPECT_EQ(file.mBytes, saved[p]) << p;
            for (RTSUnit* unit = Player(p).GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer()) {
                RTSUnit* copy = loaded.GetUnit(unit->GetID());
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->GetSavedValue(), unit->GetSavedValue());
                EXPECT_EQ(copy->GetReferenceCount(), 1u);  // the load index let go
                // The units were read before the loaded world had a map, so the tile pointer is
                // found here from the saved coordinates.
                copy->RepairTilePointer(*loaded.GetMap());
                EXPECT_EQ(copy->GetTile(), loaded.GetMap()->GetTileAt(copy->GetTileX(), copy->GetTileY()));
            }
        }
        // The corner formats are recomputed by the first load; from then on
        // the map's bytes repeat.
        const std::vector<unsigned char> second = SaveMap(*loaded.GetGameMap());
        // Only the size is compared with the first save, as the recomputed corner formats may
        // change bytes but not their number.
        EXPECT_EQ(second.size(), map.size());
        auto* again = new ZVMap();
        ASSERT_EQ(LoadMap(*again, second), 0);
        // Installing the second map destroys the first loaded one, so loadedMap must not be used
        // from here on.
        loaded.SetMap(again);
        EXPECT_EQ(SaveMap(*loaded.GetGameMap()), second);
        mWorld.Clear();
    }
}
