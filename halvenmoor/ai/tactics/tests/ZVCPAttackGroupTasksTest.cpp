// The next task of a task group's sub-group by its kind, the defence
// commander's guard places, and the role a sub-group takes from its group's
// strategy, on a small map of land (x below 32) and water.

#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"

#include "halvenmoor/ai/strategy/ZVCPCombatStrategy.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/tactics/ZVCPASGAir.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPASGSea.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace tactics {
namespace {

using census::kSoldier;
using military::kScout;
using military::kShip;

constexpr long kSide = 64;
constexpr long kShore = 32;
constexpr uint32_t kGuardRole = 1;
constexpr uint32_t kAttackingRole = 2;

class GroupTasks : public Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        for (long y = 0; y < kSide; ++y)
            for (long x = kShore; x < kSide; ++x) mField.Water(x, y);
        Reanalyze();
        // The world's map, whose units the intelligence lists.
        auto* map = new FullMap;
        gWorld.SetMap(map);
        ZVGetUnitServices().mMap = map;
        ZVCPRegisterLandSubGroups();
        ZVCPRegisterAirSubGroups();
        ZVCPRegisterSeaSubGroups();
        // The scout flies: an aircraft of the air kind.
        ZVGetUnitClass(kScout)->mMovementDomain = kzvDomainAir;
    }
    void TearDown() override
    {
        Cmd().DiscardAllGroups();
        for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
        // The units leave the map's tiles before the map goes.
        Tactics::TearDown();
        ZVGetUnitServices().mMap = nullptr;
        gWorld.SetMap(nullptr);
    }

    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    ZVCPDefenseCommander& Defense() { return *mPlayer->GetCombatManager().GetDefenseCommander(); }
    uint32_t AreaAt(long x, long y) { return gAIContinentManager.GetContinentAt(x, y)->GetSerial(); }

    // A task group of one unit of the class at the tile, sent to a place
    // (which needs no place of the enemy), with a strategy of the kind.
    ZVCPAttackSubGroup* Send(int32_t classId, float x, float y, int32_t strategyKind = 3)
    {
        const uint32_t id = Add(classId, x, y)->GetID();
        Cmd().GetPeers().mSelectUnits = [id](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = {id}; };
        ZVCPAGTask task;
        task.mCode = kzvcpTaskGoTo;
        task.mTargetPlayer = mEnemy->GetPlayerNumber();
        task.mLocation.mPoint = U2DPoint<long>(long(x), long(y));
        task.mValid = 1;
        ZVCPCombatStrategy strategy;
        strategy.mKindCode = strategyKind;
        ZVCPAttackGroup* group = Cmd().CreateAttackGroup(task, strategy, {});
        if (group == nullptr || group->GetSubGroups().size() != 1) return nullptr;
        return group->GetSubGroups()[0];
    }
};

// With no place of the enemy to attack and no task of the combat manager, a
// land or air sub-group takes the defence commander's guard place (here its
// continent: the map has no forest, hill or choke point, and its town and
// choke-point chances are 0) and the guard role; a sea sub-group goes to a
// random point of its own waters. None of them holds.
TEST_F(GroupTasks, ASubGroupWithNoEnemyPlaceGuardsOrCruisesByItsKind)
{
    struct Case {
        const char* what;
        int32_t classId;
        float x;
        int32_t kind;
        uint32_t role;
    };
    const Case cases[] = {
        {"land", kSoldier, 10.0f, kzvcpSubGroupLand, kGuardRole},
        {"air", kScout, 12.0f, kzvcpSubGroupAir, kGuardRole},
        {"sea", kShip, 40.0f, kzvcpSubGroupSea, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVCPAttackSubGroup* s = Send(c.classId, c.x, 10.0f);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->mKindCode, c.kind);
        mScript.assign(8, 0.9);
        s->GetGroup()->ChooseNextTask(*s);
        EXPECT_EQ(s->mTask.mCode, kzvcpTaskGoTo);
        EXPECT_EQ(s->mTask.mValid, 1);
        EXPECT_EQ(s->mTask.mLocation.mRegionKind, kzvAreaContinent);
        EXPECT_EQ(s->mTask.mLocation.mRegionID, AreaAt(long(c.x), 10));
        EXPECT_EQ(s->mTask.mTargetPlayer, mEnemy->GetPlayerNumber());
        EXPECT_EQ(Cmd().GetSubGroupMode(s->mSerial), c.role);
    }
}

// On a first draw up to 0.25 a sea sub-group hunts a unit of the target
// player in its waters (an index drawn among them); above it, it cruises.
TEST_F(GroupTasks, ASeaSubGroupHuntsAnEnemyShipInItsWatersOnALowDraw)
{
    ZVComplexUnit* prey = AddEnemy(kShip, 44, 20);
    for (const double first : {0.25, 0.3}) {
        SCOPED_TRACE(first);
        ZVCPAttackSubGroup* s = Send(kShip, 40.0f, 10.0f);
        ASSERT_NE(s, nullptr);
        mScript = {first, 0.9, 0.9};
        s->GetGroup()->ChooseNextTask(*s);
        if (first <= 0.25) {
            EXPECT_EQ(s->mTask.mCode, kzvcpTaskAttackUnit);
            EXPECT_EQ(s->mTask.mTargetUnitID, prey->GetID());
            EXPECT_EQ(s->mTask.mLocation.mPoint, (U2DPoint<long>(44, 20)));
        } else {
            EXPECT_EQ(s->mTask.mCode, kzvcpTaskGoTo);
            EXPECT_EQ(s->mTask.mLocation.mRegionID, AreaAt(40, 10));
        }
        EXPECT_EQ(s->mTask.mValid, 1);
    }
}

// The guard places are tried in their order, each on a fresh draw where the
// sub-group's kind allows it: a land sub-group draws for the foreign
// continent, the forest, the neighbouring continent, the hill, the choke
// point and the town (six draws), an air one skips the forest and the
// neighbour (four). A scenario defend task comes first and leaves the role
// alone; without a continent nothing is found.
TEST_F(GroupTasks, AGuardTaskDrawsForEachPlaceItsKindMayTake)
{
    ZVComplexUnit* keep = Add(kSoldier, 20.0f, 20.0f);
    struct Case {
        const char* what;
        int32_t kind;
        std::vector<int32_t> guardKinds;
        uint16_t continent;
        bool defendTask;
        bool answer;
        int draws;
        bool guardRole;
    };
    const uint16_t land = gAIContinentManager.GetContinentAt(10, 10)->GetContinentID();
    const std::vector<int32_t> both{kzvcpGuardNeighbourContinent, kzvcpGuardForest};
    const Case cases[] = {
        {"land", kzvcpSubGroupLand, both, land, false, true, 6, true},
        {"air", kzvcpSubGroupAir, {}, land, false, true, 4, true},
        {"no continent", kzvcpSubGroupLand, both, 0, false, false, 6, false},
        {"a scenario defend task", kzvcpSubGroupLand, both, land, true, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mPlayer->GetCombatManager().GetRecord().mDefendTasks.clear();
        if (c.defendTask) mPlayer->GetCombatManager().AddDefendTask(keep->GetID(), 0);
        ZVCPGuardRequest request;
        request.mID = 41;
        request.mKind = c.kind;
        request.mTargetPlayer = 3;
        request.mGuardKinds = c.guardKinds;
        request.mContinentID = c.continent;
        request.mPosition = U2DPoint<long>(10, 10);
        mScript.assign(8, 0.9);
        mScript[1] = 0.5; // below the defend task's chance of 0.9
        const int before = mUnitDraws;
        ZVCPAGTask task;
        EXPECT_EQ(Defense().ChooseGuardTask(request, task, false), c.answer);
        EXPECT_EQ(mUnitDraws - before, c.draws);
        EXPECT_EQ(request.mTakesGuardRole, c.guardRole);
        EXPECT_EQ(task.mTargetPlayer, 3u);
        if (c.defendTask) {
            EXPECT_EQ(task.mCode, 1);
            EXPECT_EQ(task.mTargetUnitID, keep->GetID());
        } else if (c.answer) {
            EXPECT_EQ(task.mLocation.mRegionKind, kzvAreaContinent);
            EXPECT_EQ(task.mLocation.mRegionID, AreaAt(10, 10));
            EXPECT_EQ(task.mFlag, 1);
        }
    }
}

// A task group's sub-groups take their role from the strategy's kind: an
// attack's attack (2), a defence's guard (1); other kinds leave it (0).
TEST_F(GroupTasks, TheStrategysKindGivesTheSubGroupsRole)
{
    const std::pair<int32_t, uint32_t> cases[] = {
        {0, kAttackingRole}, {1, kGuardRole}, {3, 0}, {4, kAttackingRole}, {5, kGuardRole}};
    for (const auto& [kind, role] : cases) {
        SCOPED_TRACE(kind);
        ZVCPAttackSubGroup* s = Send(kSoldier, 10.0f, 10.0f, kind);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Cmd().GetSubGroupMode(s->mSerial), role);
    }
}

} // namespace
} // namespace tactics
