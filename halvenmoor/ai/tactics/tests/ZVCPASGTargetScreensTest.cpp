// The target screens of the sub-group kinds: the checks they share, the
// air, sea, submarine, helicopter and land rules, and a collection through
// one.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include <array>
#include <deque>
#include <memory>
#include <set>

#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPASGHelicopter.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGSea.h"
#include "halvenmoor/ai/tactics/ZVCPASGTargetScreens.h"
#include "halvenmoor/orders/ZVUnitGrid.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/pathing/tests/PathField.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"
#include "halvenmoor/world/tests/FoggedMap.h"

namespace tactics {
namespace {

using census::kSoldier;
using census::kTownCentre;

// Runs the target screens of the sub-group kinds over enemy units and checks which ones Accepts
// lets through, then checks that Collect and GatherTargets apply the same rules to units in the
// grid. The screens are built from a sub-group whose task names player 3, and their answers also
// depend on diplomatic stance, difficulty level, the continent analysis and the map's fog. Much of
// this state is global, so tests that alter class data or fill the grid restore or clear it before
// they end.
constexpr int32_t kWallClass = 469;
constexpr int32_t kGateClass = 444;

// Adds a wall and a gate class to the base fixture, puts the player at war with player 3 and
// prepares a sub-group with a valid task against that player. Tests then change single settings
// from this common start.
class Screens : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        // Both records carry the name "wall"; what separates the two classes is the id and the
        // kind, 2 for the wall and 25 for the gate.
        for (auto [id, kind] : {std::pair<int32_t, int32_t>{kWallClass, 2}, {kGateClass, 25}}) {
            ZVTableRecord record = MakeClassRecord(id, kind, "wall");
            ZVUnitClass* c = ZVCreateUnitClass(record, mSources);
            ASSERT_NE(c, nullptr);
            c->mMaxHitPoints = 100;
            ASSERT_TRUE(ZVRegisterUnitClass(c));
            // Gives up the reference from creation. The wall is looked up again by its id below,
            // so the class table has to keep the class alive from here on.
            c->Dereference();
        }
        ZVUnitClass* wall = ZVGetUnitClass(kWallClass);
        if (wall->mClassFlags.GetBitCount() <= 26) wall->mClassFlags.Resize(64, false);
        // Only the wall class is given flag 26. The check before it makes sure that bit exists.
        wall->mClassFlags.Set(26);
        // Stance 1 stands for war in these tests and 0 for peace or alliance.
        mPlayer->SetDiplomaticStance(3, 1);
        mSubGroup = &NewSubGroup();
        mSubGroup->mTask.mValid = 1;
        mSubGroup->mTask.mTargetPlayer = 3;
    }
    void TearDown() override
    {
        // The units leave the map they were placed on before it goes.
        Tactics::TearDown();
        // The services hold a bare pointer to the map that mMap owns, so it is cleared before the
        // map is destroyed. For tests that never made a map both steps do nothing harmful.
        ZVGetUnitServices().mMap = nullptr;
        mMap.reset();
    }
    ZVTestLandSubGroup* mSubGroup = nullptr;
    // Held by the fixture and not by the test body, because the units standing on the map are
    // removed only in the base TearDown, after the body has returned.
    std::unique_ptr<FoggedMap> mMap;
};

TEST_F(Screens, TheSharedChecksTakeTheTargetPlayerOrAnyEnemyWhenEveryPlayerCounts)
{
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 5, 5);
    ZVComplexUnit* own = Add(kSoldier, 6.0f, 5.0f);
    // The enemy belongs to player 3. With a target player set, the match on that player lets it
    // through; with none, it passes only if every player counts and the stance is war. Being
    // queued for removal overrides a match.
    struct Case {
        const char* what;
        uint32_t taskPlayer; // 0: none
        bool allPlayers;
        int32_t stance;
        bool queued;
        bool enemyPasses;
    } cases[] = {
        {"the task's target player", 3, false, 1, false, true},
        {"no target player", 0, false, 1, false, false},
        {"another player at war, every player counting", 0, true, 1, false, true},
        {"another player allied, every player counting", 0, true, 0, false, false},
        {"being removed", 3, false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSubGroup->mTask.mTargetPlayer = c.taskPlayer;
        mPlayer->SetDiplomaticStance(3, c.stance);
        enemy->SetIsQueuedForRemoval(c.queued);
        // Built anew for each case, after the task is changed, because the target player is
        // already fixed in the screen when the next check reads it.
        ZVCPASGAirTargetScreen screen(*mSubGroup);
        screen.mAllPlayers = c.allPlayers;
        // The task writes "no target player" as 0, while the screen holds it as -1.
        EXPECT_EQ(screen.mTargetPlayer, c.taskPlayer == 0 ? -1 : int32_t(c.taskPlayer));
        EXPECT_EQ(screen.Accepts(*enemy), c.enemyPasses);
        EXPECT_FALSE(screen.Accepts(*own)) << "never the player's own";
    }
    // The last case leaves the flag set, so it is taken back before the unit goes through the
    // normal teardown.
    enemy->SetIsQueuedForRemoval(false);
}

TEST_F(Screens, BuildingsEachKindRefuses)
{
    // An unfinished building is refused in all six columns. A submarine takes buildings and gates
    // only when it can hit the surface, and that setting also admits the wall that the plain sea
    // screen refuses. Allowing walls on land does not admit the gate, which has a permission of
    // its own.
    struct Case {
        const char* what;
        int32_t classId;
        bool unfinished;
        bool air, sea, submarine, submarineSurface, land, landWalls;
    } cases[] = {
        //                                    air    sea    sub    sub+s  land   land+walls
        {"a soldier", kSoldier, false, true, true, true, true, true, true},
        {"a finished building", kTownCentre, false, true, true, false, true, true, true},
        {"an unfinished building", kTownCentre, true, false, false, false, false, false, false},
        {"a wall", kWallClass, false, false, false, false, true, false, true},
        {"a gate", kGateClass, false, true, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case adds one more enemy on the same tile. Accepts judges the single unit it is
        // given, so those left from earlier cases do not affect the result.
        ZVComplexUnit* u = AddEnemy(c.classId, 5, 5);
        u->mConstructionComplete = c.unfinished ? 0 : 1;
        ZVCPASGAirTargetScreen air(*mSubGroup);
        ZVCPASGSeaTargetScreen sea(*mSubGroup);
        ZVCPASGSeaTargetScreen submarine(*mSubGroup);
        submarine.mSubmarineMode = true;
        ZVCPASGSeaTargetScreen surface(*mSubGroup);
        surface.mSubmarineMode = true;
        surface.mCanHitSurface = true;
        ZVCPASGLandTargetScreen land(*mSubGroup);
        ZVCPASGLandTargetScreen walls(*mSubGroup);
        walls.mWallsAllowed = true;
        EXPECT_EQ(air.Accepts(*u), c.air);
        EXPECT_EQ(sea.Accepts(*u), c.sea);
        EXPECT_EQ(submarine.Accepts(*u), c.submarine);
        EXPECT_EQ(surface.Accepts(*u), c.submarineSurface);
        EXPECT_EQ(land.Accepts(*u), c.land);
        EXPECT_EQ(walls.Accepts(*u), c.landWalls);
    }
}

TEST_F(Screens, NoScreenTakesTheUntargetedBuildingClass)
{
    ZVUnitClass* centre = ZVGetUnitClass(kTownCentre);
    // Renumbers the existing class instead of registering a new one, so AddEnemy still finds it
    // under its usual id. A finished town centre is accepted by the air, sea and land screens in
    // the test above, so the refusals here come from the class id alone. The id has to be put back
    // at the end, as the class is shared.
    centre->mId = kzvcpUntargetedBuildingClass;
    ZVComplexUnit* u = AddEnemy(kTownCentre, 5, 5);
    ZVCPASGSeaTargetScreen surface(*mSubGroup);
    surface.mSubmarineMode = true;
    surface.mCanHitSurface = true;
    EXPECT_FALSE(ZVCPASGAirTargetScreen(*mSubGroup).Accepts(*u));
    EXPECT_FALSE(ZVCPASGSeaTargetScreen(*mSubGroup).Accepts(*u));
    EXPECT_FALSE(surface.Accepts(*u));
    EXPECT_FALSE(ZVCPASGHelicopterTargetScreen(*mSubGroup).Accepts(*u));
    EXPECT_FALSE(ZVCPASGLandTargetScreen(*mSubGroup).Accepts(*u));
    centre->mId = kTownCentre;
}

TEST_F(Screens, AShipTakesAWallOnlyWhenItHarmsTheWallRowOnAKnownContinent)
{
    ZVComplexUnit* wall = AddEnemy(kWallClass, 5, 5);
    // The analysed field is only 32 tiles wide, so x = 40 lies outside it and no continent can be
    // found there.
    ZVComplexUnit* offMap = AddEnemy(kWallClass, 40, 5);
    // Land to x 15, water beyond; the map analysis knows the land under the
    // first wall and nothing under the second.
    pathtest::Field field(32);
    for (long y = 0; y < 32; ++y)
        for (long x = 16; x < 32; ++x) field.Water(x, y);
    gAIContinentManager.Clear();
    gAIContinentManager.AnalyzeTerrainOnly(field);
    gAIContinentManager.Analyze(field);
    // Both conditions are needed: without the row no level accepts the wall, and with it level 0
    // still refuses while levels 1 and 2 accept.
    struct Case {
        bool row44;
        int32_t difficulty;
        bool want;
    } cases[] = {{false, 0, false}, {false, 1, false}, {false, 2, false}, {true, 0, false}, {true, 1, true}, {true, 2, true}};
    for (const Case& c : cases) {
        mPlayer->GetParameters().mDifficultyLevel = c.difficulty;
        ZVCPASGSeaTargetScreen sea(*mSubGroup);
        sea.mRow44 = c.row44;
        EXPECT_EQ(sea.Accepts(*wall), c.want) << c.row44 << " " << c.difficulty;
        EXPECT_FALSE(sea.Accepts(*offMap)) << "no continent under it";
    }
    // The analysis was made from this test's local field, so it is dropped before the field goes
    // out of scope.
    gAIContinentManager.Clear();
}

TEST_F(Screens, ALandWallFarFromTheSeenReferenceMustShareItsSubSector)
{
    // The reference is (5, 5) and the units share its y, so x = 7, 8 and 9 give squared distances
    // of 4, 9 and 16. A wall may be at most 8 away and a gate at most 9, which is why 9 separates
    // them. Beyond its limit a unit still passes if it shares the reference's sub-sector. When the
    // reference is not seen the limit does not apply, so the wall at x = 15 passes with a squared
    // distance of 100.
    struct Case {
        const char* what;
        int32_t classId, x;
        bool pointSeen, walls, gates;
        bool analysed; // the field's one sub-sector holds wall and reference
        bool want;
    } cases[] = {
        {"a wall near, seen", kWallClass, 7, true, true, false, false, true},       // d2 = 4
        {"a wall at d2 9, seen", kWallClass, 8, true, true, false, false, false},   // above 8
        {"a wall at d2 9 in the reference's sub-sector", kWallClass, 8, true, true, false, true, true},
        {"a gate at d2 9, seen", kGateClass, 8, true, false, true, false, true},    // at most 9
        {"a gate at d2 16, seen", kGateClass, 9, true, false, true, false, false},
        {"a gate at d2 16 in the reference's sub-sector", kGateClass, 9, true, false, true, true, true},
        {"a far wall, reference not seen", kWallClass, 15, false, true, false, false, true},
        {"a gate with only walls allowed", kGateClass, 6, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared data means that no common sub-sector can be found, which leaves the distance
        // rule to decide alone.
        if (c.analysed)
            Reanalyze();
        else
            gAIContinentManager.Clear();
        ZVComplexUnit* u = AddEnemy(c.classId, c.x, 5);
        ZVCPASGLandTargetScreen land(*mSubGroup);
        land.mReference = U2DPoint<long>(5, 5);
        land.mPointSeen = c.pointSeen;
        land.mWallsAllowed = c.walls;
        land.mGatesAllowed = c.gates;
        EXPECT_EQ(land.Accepts(*u), c.want);
    }
}

TEST_F(Screens, WhileTheTransportsLoadNearbyLandTroopsTakeOnlyTheBadlyHurt)
{
    ZVComplexUnit* u = AddEnemy(kSoldier, 5, 5);
    const int32_t maximum = u->GetMaxHitPoints();
    ZVCPASGLandTargetScreen land(*mSubGroup);
    land.mLoadingNearTransport = true;
    struct Case {
        int32_t hitPoints;
        bool want;
    } cases[] = {{maximum, false}, {maximum * 16 / 100, false}, {maximum * 15 / 100, true}, {1, true}};
    // The limit lies at 15 percent of the maximum. A maximum of 100 would give 16, which is
    // refused, and 15, which is accepted; the products are formed before the division, so
    // fractions are cut off only at the end.
    for (const Case& c : cases) {
        u->mHitPoints = c.hitPoints;
        EXPECT_EQ(land.Accepts(*u), c.want) << c.hitPoints;
    }
    land.mLoadingNearTransport = false;
    EXPECT_TRUE(land.Accepts(*u));
}

TEST_F(Screens, OnTheHardestLevelAnEnemyInTheFogCountsAsSeen)
{
    mMap = std::make_unique<FoggedMap>();
    FoggedMap& map = *mMap;
    // The map goes in before the enemy is added, so that the unit is placed on it and its tile can
    // hide it.
    ZVGetUnitServices().mMap = &map;
    ZVComplexUnit* u = AddEnemy(kSoldier, 5, 5);
    // Levels 0 and 1 must refuse the hidden soldier, and only level 2 takes it without sight.
    for (int32_t level : {0, 1, 2}) {
        mPlayer->GetParameters().mDifficultyLevel = level;
        EXPECT_EQ(ZVCPASGAirTargetScreen(*mSubGroup).Accepts(*u), level == 2) << level;
        EXPECT_EQ(ZVCPASGLandTargetScreen(*mSubGroup).Accepts(*u), level == 2) << level;
    }
    mPlayer->GetParameters().mDifficultyLevel = 1;
    // Level 1 refused this same unit in the loop, so its acceptance now comes from the tile's cell
    // for the player's slot and from nothing else.
    static_cast<RTSTile*>(map.GetTileAt(5, 5))->SetCell(RTSPlayerSlot(mPlayer.get()), 2);
    EXPECT_TRUE(ZVCPASGAirTargetScreen(*mSubGroup).Accepts(*u)) << "seen";
}

TEST_F(Screens, ATaskAtAUnitWithoutANodeKeepsToThatUnit)
{
    ZVComplexUnit* target = AddEnemy(kSoldier, 5, 5);
    ZVComplexUnit* other = AddEnemy(kSoldier, 6, 5);
    mSubGroup->mTask.SetTargetUnit(target);
    // With sub-code 0 the target unit is no restriction and the other soldier is accepted too;
    // with 3 the helicopter and land screens hold to the target itself.
    for (int32_t subKind : {0, 3}) {
        mSubGroup->mTask.mSubCode = subKind;
        ZVCPASGHelicopterTargetScreen helicopter(*mSubGroup);
        ZVCPASGLandTargetScreen land(*mSubGroup);
        EXPECT_TRUE(helicopter.Accepts(*target)) << subKind;
        EXPECT_TRUE(land.Accepts(*target)) << subKind;
        // The enemy's player has no technology tree: its units have no node.
        EXPECT_EQ(helicopter.Accepts(*other), subKind != 3) << subKind;
        EXPECT_EQ(land.Accepts(*other), subKind != 3) << subKind;
        EXPECT_TRUE(ZVCPASGAirTargetScreen(*mSubGroup).Accepts(*other)) << "aircraft ignore the sub-kind";
    }
}

TEST_F(Screens, ATaskGuardingAUnitOfNodeKind4KeepsOffItsFriendsAndFarBuildings)
{
    // The task's target is one of the player's own soldiers whose node is
    // of kind 4.
    ZVComplexUnit* guarded = Add(kSoldier, 5.0f, 5.0f);
    ZVTechTreeNode* node = mPlayer->GetTechTree()->GetNode(ZVGetUnitClass(kSoldier)->mTechNodeId);
    ASSERT_TRUE(node != nullptr && node->mData != nullptr);
    // The node's data is shared and const, so the kind is changed on a copy that takes its place.
    // The original pointer is kept and put back at the end, which undoes the change without
    // touching the data itself.
    const std::shared_ptr<const ZVTechTreeNodeData> data = node->mData;
    auto guardedKind = std::make_shared<ZVTechTreeNodeData>(*data);
    guardedKind->mKind = 4;
    node->mData = guardedKind;
    mSubGroup->mTask.SetTargetUnit(guarded);
    mSubGroup->mTask.mSubCode = 3;
    // The guarded soldier stands at (5, 5), so x = 7 and 8 are 2 and 3 tiles away and x = 20 is
    // 15. The helicopter screen takes only the peaceful soldier. The land screen also takes the
    // near hostile soldier and the near building, and takes a wall even at 15 tiles once walls are
    // allowed.
    struct Case {
        const char* what;
        int32_t classId, x;
        int32_t stanceToGuarded; // the enemy's stance towards the player
        bool helicopter, land;
    } cases[] = {
        {"a hostile soldier near", kSoldier, 7, 1, false, true},
        {"a hostile soldier far", kSoldier, 20, 1, false, false},
        {"a soldier at peace with the guarded's owner, far", kSoldier, 20, 0, true, true},
        {"a building at peace, near", kTownCentre, 8, 0, false, true},
        {"a building at peace, far", kTownCentre, 20, 0, false, false},
        {"a hostile wall far, walls allowed", kWallClass, 20, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This is the enemy's stance towards the player. The player's own stance stays at war from
        // SetUp, so the units remain valid targets while the guarding rule sees peace.
        mEnemy->SetDiplomaticStance(mPlayer->GetPlayerNumber(), c.stanceToGuarded);
        ZVComplexUnit* u = AddEnemy(c.classId, c.x, 5);
        ZVCPASGLandTargetScreen land(*mSubGroup);
        land.mWallsAllowed = true;
        EXPECT_EQ(ZVCPASGHelicopterTargetScreen(*mSubGroup).Accepts(*u), c.helicopter);
        EXPECT_EQ(land.Accepts(*u), c.land);
    }
    node->mData = data;
}

TEST_F(Screens, ACollectionListsALargeBuildingOnceAndOnlyWhatTheScreenTakes)
{
    ZVGetUnitGrid().Reset(48, 48, 4);
    // A size of 3 makes the centre cover several tiles, so a search over the area could meet it
    // more than once; the count of 2 below shows that it is listed a single time.
    ZVGetUnitClass(kTownCentre)->mTileSize = 3;
    ZVComplexUnit* centre = AddEnemy(kTownCentre, 2, 10);
    ZVComplexUnit* soldier = AddEnemy(kSoldier, 5, 10);
    ZVComplexUnit* wall = AddEnemy(kWallClass, 6, 10);
    ZVComplexUnit* own = Add(kSoldier, 7.0f, 10.0f);
    for (ZVComplexUnit* u : {centre, soldier, wall, own}) {
        // Removing first means each unit is entered exactly once, whether or not placing it had
        // already put it in the grid.
        ZVGetUnitGrid().RemoveUnitEverywhere(*u);
        ZVGetUnitGrid().AddUnit(*u);
    }
    std::vector<ZVComplexUnit*> found;
    ZVCPASGAirTargetScreen air(*mSubGroup);
    EXPECT_EQ(air.Collect(U2DRectangle<long>(12, 3, 8, 8), found, true), 2u);
    std::vector<ZVComplexUnit*> want{centre, soldier};
    // The result is expected in order of unit id, so the wanted list is sorted the same way and
    // does not rely on the order in which ids were given out.
    std::stable_sort(want.begin(), want.end(),
                     [](const ZVComplexUnit* a, const ZVComplexUnit* b) { return a->GetID() < b->GetID(); });
    EXPECT_EQ(found, want) << "the wall is no aircraft's target and the own soldier no one's";
    // The class table and the grid outlive the test, so the enlarged size and the grid's unit
    // pointers must not remain in them.
    ZVGetUnitClass(kTownCentre)->mTileSize = 0;
    ZVGetUnitGrid().Clear();
}

// Each sub-group kind gathers its targets through its own screen: an
// unfinished building is no one's target, a gate no submarine's that cannot
// harm the surface, and without the every-player flag only the task's
// target player's units count.
TEST_F(Screens, EachKindGathersItsTargetsThroughItsScreen)
{
    ZVGetUnitGrid().Reset(48, 48, 4);
    ZVComplexUnit* soldier = AddEnemy(kSoldier, 5, 10);
    ZVComplexUnit* site = AddEnemy(kTownCentre, 7, 10);
    site->mConstructionComplete = 0;
    ZVComplexUnit* gate = AddEnemy(kGateClass, 9, 10);
    for (ZVComplexUnit* u : {soldier, site, gate}) {
        ZVGetUnitGrid().RemoveUnitEverywhere(*u);
        ZVGetUnitGrid().AddUnit(*u);
    }
    ZVComputerPlayer* p = mPlayer.get();
    struct Case {
        const char* what;
        ZVCPAttackSubGroup* kind;
        bool takesGate;
    } cases[] = {
        {"land", new ZVCPASGLand(p, nullptr), true},
        {"helicopter", new ZVCPASGHelicopter(p, nullptr), true},
        {"air", new ZVCPASGAir(p, nullptr), true},
        {"sea", new ZVCPASGSea(p, nullptr), true},
        {"submarine", new ZVCPASGSubmarine(p, nullptr), false},
    };
    const U2DRectangle<long> around(20, 0, 20, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's list takes each new sub-group as its case begins; the test does not delete
        // them itself.
        mSubGroups.push_back(c.kind);
        // Empties the targets left by the previous call, gathers again and merges the primary and
        // secondary lists into one set of ids, so the test does not depend on which list a unit
        // lands in or on its order.
        const auto gathered = [&](int32_t allPlayers) {
            c.kind->ClearTargets();
            c.kind->GatherTargets(around, allPlayers);
            std::set<uint32_t> ids;
            for (const ZVCPASTargetUnit& t : c.kind->mPrimaryTargets) ids.insert(t.mUnitID);
            for (const ZVCPASTargetUnit& t : c.kind->mSecondaryTargets) ids.insert(t.mUnitID);
            return ids;
        };
        std::set<uint32_t> want{soldier->GetID()};
        if (c.takesGate) want.insert(gate->GetID());
        // Runs before the task is filled in, so the units are found through the every-player flag
        // and the war stance alone.
        EXPECT_EQ(gathered(1), want);
        c.kind->mTask.mValid = 1;
        c.kind->mTask.mTargetPlayer = 3;
        EXPECT_EQ(gathered(0), want) << "the task's target player";
        // The targets gathered a moment ago would still be listed if the helper did not clear them
        // first, so the empty set shows that nothing was added this time.
        c.kind->mTask.mTargetPlayer = 0;
        EXPECT_TRUE(gathered(0).empty()) << "no target player, and not every player counting";
    }
    ZVGetUnitGrid().Clear();
}

} // namespace
} // namespace tactics
