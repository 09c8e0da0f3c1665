// A unit struck by an enemy tells its owner: every player's own event list
// gets an attack event at the struck unit's tile that gives sight of the
// attacker's tile for ten seconds (a shot's: of the unit that fired it); a
// second hit there while the first notice blinks adds nothing; the
// computer player's defence hears of a struck building; the sight held by a
// running notice comes back once in a loaded game and goes when the unbroken
// game's does; this machine's minimap marks the attacks on its player's and
// its allies' units while their notices give sight.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/shell/ZVPlayWiringEvents.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

constexpr int32_t kSpearmanClass = 20;

class HeadlessAttackNotice : public HeadlessSampleGame {
protected:
    // Two towns on the map far apart: neither sees the other's town centre.
    void BeginGame()
    {
        const float at[2][2] = {{28.0f, 28.0f}, {68.0f, 68.0f}};
        BeginTwoTowns(11, at);
        if (HasFatalFailure()) return;
        const std::vector<ZVComplexUnit*> mine = Units(mPlayer, kTownCentreClass);
        const std::vector<ZVComplexUnit*> theirs = Units(mEnemy, kTownCentreClass);
        ASSERT_FALSE(mine.empty());
        ASSERT_FALSE(theirs.empty());
        mCentre = mine.front();
        mEnemyCentre = theirs.front();
        ASSERT_NE(mCentre->GetTileX(), krtsNoTile);
        ASSERT_NE(mEnemyCentre->GetTileX(), krtsNoTile);
        RunUntil([] { return false; }, 2);
    }
    uint16_t SightAt(ZVTilePosition at, const RTSPlayer* player) const
    {
        RTSTile* tile = gWorld.GetMap()->GetTileAt(uint32_t(at.x), uint32_t(at.y));
        return tile != nullptr ? tile->GetVisibilityCount(RTSPlayerSlot(player)) : 0;
    }
    static ZVTilePosition TileOf(const ZVComplexUnit& unit) { return {unit.GetTileX(), unit.GetTileY()}; }
    static std::vector<const ZVPPlayerEvent*> AttackEvents(const ZVPlayer& player)
    {
        std::vector<const ZVPPlayerEvent*> events;
        for (const ZVPPlayerEvent* e : player.mEvents.mLocatedEvents)
            if (e->mType == 1 || e->mType == 20) events.push_back(e);
        return events;
    }
    uint32_t StepsFor(float milliseconds) const
    {
        // The players' step: the simulation clock's.
        const float step = ZVGetSimulationClock().mStepMilliseconds;
            return step > 0.0f ? uint32_t(std::ceil(milliseconds / step)) : 0u;
    }
    static void Hit(ZVComplexUnit& unit, ZVComplexUnit& attacker)
    {
        unit.TakeDamage(&attacker, 5, attacker.GetOwner()->GetPlayerNumber(), false, false);
    }

    ZVComplexUnit* mCentre = nullptr;
    ZVComplexUnit* mEnemyCentre = nullptr;
};

} // namespace

TEST_F(HeadlessAttackNotice, AHitFromOutOfSightGivesTheOwnerAnEventAndTheAttackersTileForTenSecondsOnce)
{
    BeginGame();
    ASSERT_FALSE(HasFatalFailure());
    const ZVTilePosition struck = TileOf(*mCentre), from = TileOf(*mEnemyCentre);
    ASSERT_LT(SightAt(from, mPlayer), 2) << "the player does not see the enemy's town centre";
    ASSERT_TRUE(AttackEvents(*mPlayer).empty());

    Hit(*mCentre, *mEnemyCentre);
    std::vector<const ZVPPlayerEvent*> events = AttackEvents(*mPlayer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mType, 1);
    EXPECT_EQ(events[0]->mTile1, struck);
    EXPECT_EQ(events[0]->mTile2, from);
    const uint16_t seen = SightAt(from, mPlayer);
    EXPECT_GE(seen, 2) << "the owner sees the attacker's tile";
    EXPECT_TRUE(AttackEvents(*mEnemy).empty()) << "the attacker's owner is told nothing";

    // A second hit while the notice blinks: no second event, no more sight.
    RunUntil([] { return false; }, StepsFor(1000.0f));
    Hit(*mCentre, *mEnemyCentre);
    EXPECT_EQ(AttackEvents(*mPlayer).size(), 1u);
    EXPECT_EQ(SightAt(from, mPlayer), seen);

    // The sight lasts ten seconds; the notice outlives it.
    RunUntil([] { return false; }, StepsFor(8500.0f));
    EXPECT_EQ(SightAt(from, mPlayer), seen);
    RunUntil([] { return false; }, StepsFor(1000.0f));
    EXPECT_LT(SightAt(from, mPlayer), 2);
    events = AttackEvents(*mPlayer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mReferenced, 0);
    // It goes when its life time is over, and takes no more sight with it.
    RunUntil([] { return false; }, StepsFor(21000.0f));
    EXPECT_TRUE(AttackEvents(*mPlayer).empty());
    EXPECT_EQ(SightAt(from, mPlayer), 1) << "explored, not in sight";
    End();
}

// The computer player is told in its own list as the human is (no machine's
// local player decides), and its defence marks its buildings as under attack.
// A shot's notice shows the unit that fired it.
TEST_F(HeadlessAttackNotice, TheComputerPlayerHearsOfItsStruckBuildingAndAShotShowsItsShooter)
{
    BeginGame();
    ASSERT_FALSE(HasFatalFailure());
    ZVComputerPlayer* computer = mEnemy->GetComputerPlayer();
    ASSERT_NE(computer, nullptr);
    ASSERT_EQ(computer->GetParameters().mBuildingsUnderAttack, 0);
    Hit(*mEnemyCentre, *mCentre);
    EXPECT_EQ(computer->GetParameters().mBuildingsUnderAttack, 1);
    std::vector<const ZVPPlayerEvent*> events = AttackEvents(*mEnemy);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mTile1, TileOf(*mEnemyCentre));
    EXPECT_EQ(events[0]->mTile2, TileOf(*mCentre));
    EXPECT_GE(SightAt(TileOf(*mCentre), mEnemy), 2);

    // A spearman of the enemy beside the player's town centre stands in for
    // a shot: it lands on the struck unit, and its launcher is far away.
    ZVCPPersonnelPeers& personnel = computer->GetCombatManager().GetPersonnel().GetPeers();
    const std::function<bool()> suspended = personnel.mSuspended;
    personnel.mSuspended = [] { return true; };
    ZVComplexUnit* shot = Place(mEnemy, kSpearmanClass, mCentre->GetTileX() + 3, mCentre->GetTileY() + 3);
    personnel.mSuspended = suspended;
    ASSERT_NE(shot, nullptr);
    shot->mCreator.Set(mEnemyCentre);
    Hit(*mCentre, *shot);
    events = AttackEvents(*mPlayer);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->mTile2, TileOf(*mEnemyCentre)) << "the shooter's tile, not the shot's";
    EXPECT_GE(SightAt(TileOf(*mEnemyCentre), mPlayer), 2);
    shot->mCreator.Set(nullptr);
    End();
}

// Saved while the notice gives sight: the loaded game sees the attacker's
// tile once (the sight rebuilt with the units' holds the notice's too), steps
// as the unbroken game and loses the sight when it does.
TEST_F(HeadlessAttackNotice, ANoticeSavedWhileItGivesSightGivesItOnceInTheLoadedGame)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    BeginGame();
    ASSERT_FALSE(HasFatalFailure());
    const ZVTilePosition from = TileOf(*mEnemyCentre);
    Hit(*mCentre, *mEnemyCentre);
    RunUntil([] { return false; }, StepsFor(2000.0f));
    const uint16_t seen = SightAt(from, mPlayer);
    ASSERT_GE(seen, 2);
    ASSERT_EQ(ZVSaveGame(UWideString("notice.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const uint32_t steps = StepsFor(9000.0f);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, steps);
    EXPECT_LT(SightAt(from, mPlayer), 2);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("notice.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    ASSERT_NE(mPlayer, nullptr);
    ASSERT_EQ(AttackEvents(*mPlayer).size(), 1u);
    EXPECT_EQ(SightAt(from, mPlayer), seen) << "the loaded notice gives its sight again, once";
    const std::vector<uint32_t> loaded = RunUntil([] { return false; }, steps);
    EXPECT_EQ(loaded, unbroken);
    EXPECT_LT(SightAt(from, mPlayer), 2);
    End();
}

namespace {

// The program's event hooks, installed before the players are made, and a
// minimap of this machine's player.
class HeadlessBattleMarks : public HeadlessAttackNotice {
protected:
    void SetUp() override
    {
        ZVInstallPlayerEventHooks();
        HeadlessAttackNotice::SetUp();
    }
    // The minimap is the test's, not the world's: it goes before the world
    // is cleared.
    void TearDown() override
    {
        gMiniMap = nullptr;
        mMiniMap.reset();
        HeadlessAttackNotice::TearDown();
        ZVRemovePlayerEventHooks();
    }
    void BeginWithMiniMap()
    {
        BeginGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(mPlayer->IsLocalPlayer());
        ASSERT_FALSE(mEnemy->IsLocalPlayer());
        mScreen.SetTextureManager(&mTextures);
        mMiniMap = std::make_unique<ZVMiniMap>(&mScreen, nullptr, mPlayer);
        mMiniMap->SetMap(gWorld.GetGameMap());
        mMiniMap->SetBounds({192.0f, 0.0f, 192.0f, 0.0f});
        gMiniMap = mMiniMap.get();
    }
    static std::vector<ZVMiniMap::BattleMark> Marked(std::initializer_list<ZVTilePosition> tiles)
    {
        std::vector<ZVMiniMap::BattleMark> marks;
        for (const ZVTilePosition& t : tiles) marks.push_back({t.x, t.y, 1});
        return marks;
    }
    static long VertexUses(ZVTilePosition at)
    {
        return gWorld.GetGameMap()->GetTerrainMesh()->GetVertexReferenceCount((unsigned long)at.x, (unsigned long)at.y);
    }

    GEStubScreen mScreen;
    GETextureManager mTextures;
    std::unique_ptr<ZVMiniMap> mMiniMap;
};

} // namespace

// An attack on this machine's player's unit marks the attacker's tile (the
// one its notice gives sight of) and shows the ground there for the ten
// seconds of sight; an attack on the enemy's unit marks nothing here; once
// the two are allied, an attack on the ally's unit is marked too.
TEST_F(HeadlessBattleMarks, AttacksOnTheLocalPlayersAndAnAllysUnitsAreMarkedForTheirSightTime)
{
    BeginWithMiniMap();
    ASSERT_FALSE(HasFatalFailure());
    const ZVTilePosition from = TileOf(*mEnemyCentre);
    const long unseen = VertexUses(from);
    ASSERT_LT(unseen, 2) << "the player does not see the enemy's town centre";

    Hit(*mCentre, *mEnemyCentre);
    EXPECT_EQ(gMiniMap->GetBattleMarks(), Marked({from}));
    EXPECT_GE(VertexUses(from), 2) << "the ground under the mark shows";
    Hit(*mEnemyCentre, *mCentre);
    ASSERT_EQ(AttackEvents(*mEnemy).size(), 1u) << "the enemy has its notice";
    EXPECT_EQ(gMiniMap->GetBattleMarks(), Marked({from})) << "but its attacked unit is not marked here";

    RunUntil([] { return false; }, StepsFor(9500.0f));
    EXPECT_EQ(gMiniMap->GetBattleMarks(), Marked({from}));
    RunUntil([] { return false; }, StepsFor(1000.0f));
    EXPECT_TRUE(gMiniMap->GetBattleMarks().empty()) << "gone with the notice's sight";
    EXPECT_LT(VertexUses(from), 2);

    // Allied, a spearman of the enemy's away from its town centre struck by
    // a unit of nature's: its owner's notice is marked on this machine's
    // minimap.
    mPlayer->SetStance(mEnemy, 0, 1);
    mEnemy->SetStance(mPlayer, 0, 1);
    ASSERT_TRUE(mEnemy->IsShownToLocalPlayer());
    ZVCPPersonnelPeers& personnel = mEnemy->GetComputerPlayer()->GetCombatManager().GetPersonnel().GetPeers();
    const std::function<bool()> suspended = personnel.mSuspended;
    personnel.mSuspended = [] { return true; };
    ZVComplexUnit* ally = Place(mEnemy, kSpearmanClass, from.x - 16, from.y);
    personnel.mSuspended = suspended;
    ZVComplexUnit* beast = Place(gWorld.GetPlayer(0), kSpearmanClass, from.x - 16, from.y + 3);
    ASSERT_TRUE(ally != nullptr && beast != nullptr);
    const ZVTilePosition wild = TileOf(*beast);
    Hit(*ally, *beast);
    ASSERT_FALSE(AttackEvents(*mEnemy).empty());
    EXPECT_EQ(AttackEvents(*mEnemy).front()->mType, 1);
    EXPECT_EQ(AttackEvents(*mEnemy).front()->mTile2, wild);
    EXPECT_EQ(gMiniMap->GetBattleMarks(), Marked({wild}));
    RunUntil([] { return false; }, StepsFor(10500.0f));
    EXPECT_TRUE(gMiniMap->GetBattleMarks().empty());
}
