#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "halvenmoor/orders/ZVUUPlacementBlockers.h"
#include "halvenmoor/orders/ZVUUTargeting.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

namespace {

std::map<int32_t, const ZVUnitClass*> gClasses;
std::map<const ZVComplexUnit*, uint32_t> gActivity;

class Blockers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVGetSimulationClock() = ZVSimulationClock();
        mScene = std::make_unique<ZVWalkScene>(ZVWalkSceneOptions{24, 0, false});
        mX = float(mScene->GetOrigin() + 8);
        mY = float(mScene->GetOrigin() + 8);
        gClasses.clear();
        gActivity.clear();
        ZVPlacementBlockHooks& hooks = ZVGetPlacementBlockHooks();
        hooks.mClassOf = [](int32_t id) -> const ZVUnitClass* {
            auto it = gClasses.find(id);
            return it == gClasses.end() ? nullptr : it->second;
        };
        hooks.mActivity = [](const ZVComplexUnit& u) -> uint32_t {
            auto it = gActivity.find(&u);
            return it == gActivity.end() ? 0u : it->second;
        };
        // Player 2 is hostile to player 1, nobody else.
        ZVGetTargetingHooks().mStance = [](const RTSPlayer*, uint32_t number) -> uint32_t { return number == 2; };
        mBuildingSite = Class(700, 2);
        mGate = Class(701, 25);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mUnits) {
            if (u->GetClass() != nullptr) u->GetClass()->RemoveFromTile(*u);
            u->ReleaseUnitReferences();
            u->ReleaseReference();
        }
        ZVGetPlacementBlockHooks() = ZVPlacementBlockHooks();
        ZVGetTargetingHooks() = ZVTargetingHooks();
        for (ZVUnitClass* c : mClasses) c->Dereference();
        mScene.reset();
    }
    ZVUnitClass* Class(int32_t id, int32_t kind)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, kind, "Class"), mSources);
        c->mMaxHitPoints = 10;
        gClasses[id] = c;
        mClasses.push_back(c);
        return c;
    }
    ZVComplexUnit* On(ZVUnitClass* c, uint32_t player)
    {
        GETransformation t;
        t.SetPosition(mX, mY, 0.0f);
        ZVComplexUnit* u = ZVComplexUnit::Create(c, t, mScene->GetPlayer(player), 1);
        u->mHitPoints = 10;
        c->AddToTile(*u);
        mUnits.push_back(u);
        return u;
    }
    ZVComplexUnit* Soldier(uint32_t player)
    {
        ZVComplexUnit* u = mScene->AddUnit(0, player, mX, mY, 0.0f);
        return u;
    }
    const RTSTile& Tile() const { return *mScene->GetMap().GetTileAt((unsigned long)mX, (unsigned long)mY); }

    FixtureSources mSources;
    std::unique_ptr<ZVWalkScene> mScene;
    std::vector<ZVUnitClass*> mClasses;
    std::vector<ZVComplexUnit*> mUnits;
    ZVUnitClass* mBuildingSite = nullptr;
    ZVUnitClass* mGate = nullptr;
    float mX = 0, mY = 0;
};

} // namespace

TEST_F(Blockers, VerdictsOfSingleUnits)
{
    const RTSPlayer* me = mScene->GetPlayer(0);
    ZVComplexUnit* friendSoldier = Soldier(0);
    ZVComplexUnit* enemy = Soldier(1);

    // Without a player every unit the first rules leave is in the way.
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*friendSoldier, nullptr, 700, false, false), 2);
    // An own unit that can move makes room.
    gActivity[friendSoldier] = 7;
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*friendSoldier, me, 700, false, false), 1);
    // A hostile idle unit makes room; a busy one is in the way though it can move.
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*enemy, me, 700, false, false), 1);
    gActivity[enemy] = 3;
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*enemy, me, 700, false, false), 2);
    // With all players, moving units make room whoever they belong to.
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*enemy, me, 700, true, false), 1);

    // A dying unit never blocks.
    enemy->mHitPoints = 0;
    enemy->mStateCode = 6000;
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*enemy, me, 700, false, false), 0);
    enemy->mStateCode = 5000;
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*enemy, me, 700, false, false), 2);

    // A wall piece does not stand in the way of a gate.
    ZVUnitClass* wall = Class(702, 24);
    wall->mClassFlags.Set(26);
    ZVComplexUnit* piece = On(wall, 0);
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*piece, me, 701, false, false), 0);
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*piece, me, 700, false, false), 2);
}

TEST_F(Blockers, OwnMobileBuildingsGoByTheSharedClassFlags)
{
    const RTSPlayer* me = mScene->GetPlayer(0);
    ZVUnitClass* wagon = Class(703, 31);
    ZVComplexUnit* mine = On(wagon, 0);
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*mine, me, 700, false, false), 2);
    wagon->mClassFlags.Set(45);
    mBuildingSite->mClassFlags.Set(45);
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*mine, me, 700, false, false), 0);
    // Someone else's is simply in the way.
    ZVComplexUnit* theirs = On(wagon, 1);
    gActivity[theirs] = 1;
    EXPECT_EQ(ZVUUGetPlacementBlockVerdict(*theirs, me, 700, false, false), 2);

    // The blocking collector lists every mobile building, whatever its verdict.
    std::vector<ZVComplexUnit*> list;
    EXPECT_TRUE(ZVUUCollectBlockingUnitsOnTile(me, 700, Tile(), false, list, false));
    EXPECT_EQ(list.size(), 2u);
    EXPECT_NE(std::find(list.begin(), list.end(), mine), list.end());
}

TEST_F(Blockers, CollectorsSplitTheTileIntoMovableAndBlocking)
{
    const RTSPlayer* me = mScene->GetPlayer(0);
    ZVComplexUnit* idleFriend = Soldier(0);
    ZVComplexUnit* busyEnemy = Soldier(1);
    gActivity[busyEnemy] = 2;
    ZVComplexUnit* house = On(mBuildingSite, 1);
    gActivity[house] = 1;
    std::vector<ZVComplexUnit*> movable, blocking;
    EXPECT_TRUE(ZVUUCollectMovableUnitsOnTile(me, 700, Tile(), false, movable));
    EXPECT_EQ(movable, std::vector<ZVComplexUnit*>{idleFriend});
    EXPECT_TRUE(ZVUUCollectBlockingUnitsOnTile(me, 700, Tile(), false, blocking, false));
    // The tile's list runs newest first.
    EXPECT_EQ(blocking, (std::vector<ZVComplexUnit*>{house, busyEnemy}));
    // Only what the player sees counts with the visible-only flag.
    EXPECT_FALSE(ZVUUCollectBlockingUnitsOnTile(me, 700, Tile(), false, blocking, true));
}

namespace {

const ZVWalkScene* gBlockScene = nullptr;

TEST_F(Blockers, OtherPlayersUnitsOnTheTileAreListedAgainSeenOrNot)
{
    gBlockScene = mScene.get();
    ZVPlacementBlockHooks& hooks = ZVGetPlacementBlockHooks();
    hooks.mPlayerCount = []() -> uint32_t { return 3; };
    hooks.mPlayerAt = [](uint32_t number) { return gBlockScene->GetPlayer(number - 1); };
    const RTSPlayer* me = mScene->GetPlayer(0);
    ZVComplexUnit* busyEnemy = Soldier(1);
    gActivity[busyEnemy] = 2;
    ZVComplexUnit* ownHouse = On(mBuildingSite, 0);
    gActivity[ownHouse] = 1;
    mScene->GetPlayer(1)->AddUnit(*busyEnemy, true);
    mScene->GetPlayer(0)->AddUnit(*ownHouse, true);
    std::vector<ZVComplexUnit*> blocking;
    // The tile's list (newest first), then player 2's units on the tile; the
    // own player's list is not read again.
    EXPECT_TRUE(ZVUUCollectBlockingUnitsOnTile(me, 700, Tile(), false, blocking, false));
    EXPECT_EQ(blocking, (std::vector<ZVComplexUnit*>{ownHouse, busyEnemy, busyEnemy}));
    // Unseen, the tile's list gives nothing; the players' lists still do.
    EXPECT_TRUE(ZVUUCollectBlockingUnitsOnTile(me, 700, Tile(), false, blocking, true));
    EXPECT_EQ(blocking, std::vector<ZVComplexUnit*>{busyEnemy});
    // Without a player every player's blocking units come from the lists.
    EXPECT_TRUE(ZVUUCollectBlockingUnitsOnTile(nullptr, 700, Tile(), false, blocking, false));
    EXPECT_EQ(std::count(blocking.begin(), blocking.end(), busyEnemy), 2);
    EXPECT_EQ(std::count(blocking.begin(), blocking.end(), ownHouse), 2);
    gBlockScene = nullptr;
}

} // namespace

// With the visible-only flag an explored tile adds the player's own
// remembered images whose units would be in the way; another player's
// images, a tile never explored, or a remembered unit that makes room add
// nothing.
TEST_F(Blockers, RememberedImagesOfAnExploredTileBlock)
{
    RTSPlayer* me = mScene->GetPlayer(0);
    RTSPlayer* them = mScene->GetPlayer(1);
    auto* tile = dynamic_cast<ZVTile*>(mScene->GetMap().GetTileAt((unsigned long)mX, (unsigned long)mY));
    ASSERT_NE(tile, nullptr);
    ZVComplexUnit* house = On(mBuildingSite, 1);
    gActivity[house] = 1; // busy: in the way
    ZVComplexUnit* idle = Soldier(1); // idle enemy: makes room
    auto remember = [&](ZVComplexUnit* u, RTSPlayer* p) {
        auto* image = new ZVDoppelganger();
        image->Initialize(u, p, tile);
        tile->AddDoppelganger(image);
        return image;
    };
    ZVDoppelganger* mine = remember(house, me);
    ZVDoppelganger* soldierImage = remember(idle, me);
    ZVDoppelganger* theirs = remember(house, them);
    struct Case {
        const char* what;
        uint16_t count; // the player's visibility count on the tile
        bool visibleOnly;
        std::vector<ZVComplexUnit*> expected;
    } cases[] = {
        {"explored, not seen now", 1, true, {house}},
        {"never explored", 0, true, {}},
        {"without the visible-only flag", 1, false, {house}},
    };
    for (const Case& c : cases) {
        tile->SetVisibilityCount(c.count, me);
        std::vector<ZVComplexUnit*> blocking;
        EXPECT_EQ(ZVUUCollectBlockingUnitsOnTile(me, 700, *tile, false, blocking, c.visibleOnly), !c.expected.empty())
            << c.what;
        EXPECT_EQ(blocking, c.expected) << c.what;
    }
    for (ZVDoppelganger* image : {mine, soldierImage, theirs}) {
        tile->RemoveDoppelganger(image);
        image->ReleaseReference();
    }
}

namespace {

const ZVWalkScene* gIndexScene = nullptr;

// A search's index gives every query what the players' lists give it
// without one: the same units in the same order, the asking player's own
// left out, for each player, either flag and a tile nobody stands on; and a
// nested scope keeps the outer one's index.
TEST_F(Blockers, AnIndexedSearchListsTheSameUnitsInTheSameOrderAsTheWalkOverTheLists)
{
    gIndexScene = mScene.get();
    ZVPlacementBlockHooks& hooks = ZVGetPlacementBlockHooks();
    hooks.mPlayerCount = []() -> uint32_t { return 3; };
    hooks.mPlayerAt = [](uint32_t number) { return gIndexScene->GetPlayer(number - 1); };
    // Busy units of both players on the tile, listed in their players'
    // lists in an order that is not the tile list's.
    ZVComplexUnit* enemyA = Soldier(1);
    ZVComplexUnit* mine = Soldier(0);
    ZVComplexUnit* enemyB = Soldier(1);
    ZVComplexUnit* house = On(mBuildingSite, 0);
    for (ZVComplexUnit* u : {enemyA, mine, enemyB, house}) gActivity[u] = 4;
    mScene->GetPlayer(1)->AddUnit(*enemyB, true);
    mScene->GetPlayer(1)->AddUnit(*enemyA, true);
    mScene->GetPlayer(0)->AddUnit(*house, true);
    mScene->GetPlayer(0)->AddUnit(*mine, true);
    const RTSTile& elsewhere = *mScene->GetMap().GetTileAt((unsigned long)mX + 3, (unsigned long)mY);
    struct Query {
        const RTSPlayer* player;
        const RTSTile* tile;
        bool allPlayers, visibleOnly;
    };
    std::vector<Query> queries;
    for (const RTSPlayer* p : {mScene->GetPlayer(0), mScene->GetPlayer(1), static_cast<RTSPlayer*>(nullptr)})
        for (const RTSTile* t : {&Tile(), &elsewhere})
            for (bool all : {false, true})
                for (bool visible : {false, true}) queries.push_back({p, t, all, visible});
    const auto answer = [](const Query& q) {
        std::vector<ZVComplexUnit*> out;
        ZVUUCollectBlockingUnitsOnTile(q.player, 700, *q.tile, q.allPlayers, out, q.visibleOnly);
        return out;
    };
    std::vector<std::vector<ZVComplexUnit*>> walked;
    for (const Query& q : queries) walked.push_back(answer(q));
    // The walk itself, without a player: the first player's list (in the
    // order its units joined), then the second's, after the tile's list.
    const std::vector<ZVComplexUnit*>& all = walked[16];
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(std::vector<ZVComplexUnit*>(all.end() - 4, all.end()),
              (std::vector<ZVComplexUnit*>{house, mine, enemyB, enemyA}));
    {
        const ZVUUPlacementBlockersIndexScope search;
        for (size_t k = 0; k < queries.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(answer(queries[k]), walked[k]);
        }
        {
            const ZVUUPlacementBlockersIndexScope inner;
            EXPECT_EQ(answer(queries[0]), walked[0]);
        }
        EXPECT_EQ(answer(queries[16]), walked[16]);
    }
    // Once the scope is gone the lists are walked again: a unit that joined
    // its player's list since counts (from the tile's list and from the
    // player's).
    ZVComplexUnit* late = Soldier(1);
    gActivity[late] = 4;
    mScene->GetPlayer(1)->AddUnit(*late, true);
    const std::vector<ZVComplexUnit*> after = answer(queries[0]);
    EXPECT_EQ(std::count(after.begin(), after.end(), late), 2);
    gIndexScene = nullptr;
}

} // namespace
