// A short game on the sample data with one computer player thinking through
// the scheduler: it places the building its list asks for where it finds
// room, sends its villager to raise it, researches, and a game saved in the
// middle goes on as the unbroken one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVCPDefenseCommander.h"
#include "halvenmoor/ai/strategy/ZVCPServices.h"
#include "halvenmoor/ai/strategy/ZVCPSpecialPowersManager.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/calamities/ZVCalamityClass.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/pathing/ZVPathManager.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/ai/strategy/ZVCPResearchManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/orders/ZVUGBuildRepair.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr int32_t kHouseClass = 26;
constexpr int32_t kFood = 2, kWood = 3, kGold = 5;
constexpr int32_t kAdvanceToSix = 6190;

class HeadlessComputerPlayer : public HeadlessComputerWorld {
protected:

    // The two towns, the computer player's with a villager beside it and
    // wood for a house; the scheduler lists the computer player.
    ZVComputerPlayer* Begin(uint32_t seed)
    {
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        const std::string problem = StartTwoTowns(seed, at);
        EXPECT_EQ(problem, "");
        if (!problem.empty()) return nullptr;
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        EXPECT_NE(cp, nullptr);
        if (cp == nullptr) return nullptr;
        cp->SetResource(kWood, 500);
        EXPECT_NE(Place(cp, kVillagerClass, 47, 57), nullptr);
        mScheduler.RebuildPlayerList(gWorld);
        return cp;
    }

    static ZVComputerPlayer* Computer() { return dynamic_cast<ZVComputerPlayer*>(gWorld.GetPlayer(2)); }

};

} // namespace

TEST_F(HeadlessComputerPlayer, PlacesAndRaisesTheHouseItAsksForAndASavedGameGoesOnAlike)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    ASSERT_EQ(mScheduler.GetComputerPlayers().size(), 1u);
    cp->GetBuildManager().RequestBuilding(kHouseClass, false, false);
    ASSERT_TRUE(cp->GetBuildManager().IsClassQueued(kHouseClass));
    // The advance is taught at the town centre, first in its queue.
    cp->SetResource(kFood, 2000);
    cp->SetResource(kGold, 2000);
    cp->GetResearchManager().RequestResearch(kAdvanceToSix);
    ASSERT_EQ(cp->GetResearchManager().GetRequests(5), std::vector<int32_t>{kAdvanceToSix});

    // Within a few think steps the house stands as a site with the villager
    // on its way, away from the town centre.
    RunUntil([] { return !Units(Computer(), kHouseClass).empty(); }, 400);
    const std::vector<ZVComplexUnit*> houses = Units(cp, kHouseClass);
    EXPECT_FALSE(cp->GetBuildManager().IsClassQueued(kHouseClass));
    ZVComplexUnit* villager = Units(cp, kVillagerClass).at(0);
    const auto* goal = dynamic_cast<const ZVUGBuildRepair*>(villager->GetCurrentGoal());
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetWorkTarget(), houses[0]);
    EXPECT_TRUE(cp->GetResearchManager().GetRequests(5).empty());
    const std::vector<ZVComplexUnit*> centres = Units(cp, kTownCentreClass);
    ASSERT_EQ(centres.size(), 1u);
    ASSERT_FALSE(centres[0]->mProductionQueue.empty());
    EXPECT_EQ(centres[0]->mProductionQueue.front().mItemId, uint32_t(kAdvanceToSix));

    ASSERT_EQ(ZVSaveGame(UWideString("computer.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 300);
    EXPECT_EQ(Units(Computer(), kHouseClass).at(0)->mConstructionComplete, 1) << "the villager raised it";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("computer.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(Computer(), nullptr);
    EXPECT_EQ(mScheduler.GetComputerPlayers().size(), 1u);
    EXPECT_EQ(RunUntil([] { return false; }, 300), unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

TEST_F(HeadlessComputerPlayer, EnemySoldiersInItsTownRaiseATownGuardAgainstTheirPlayer)
{
    constexpr int32_t kSpearmanClass = 20;
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    ASSERT_GT(cp->GetTownCount(), 0u);
    ZVCPParameters& p = cp->GetParameters();
    p.mDifficultyLevel = 1;
    p.mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    p.mCitizenTargetCountPopLimitPercentage = 0.5f;
    p.mMinimumJeopardyLevelOfTown = 0.05f;
    ZVCPDefenseCommander& dc = *cp->GetCombatManager().GetDefenseCommander();
    // The attack commander, recording what it is asked for.
    std::vector<ZVCPAGTask> guards;
    dc.GetPeers().mCreateAttackGroupWithStrategy = [&guards](const ZVCPAGTask& task, const ZVCPCombatStrategy&) {
        guards.push_back(task);
        return std::vector<uint32_t>{77};
    };
    dc.GetPeers().mFindSubGroup = [](uint32_t id, ZVCPDefenseSubGroup& out) {
        out.mID = id;
        out.mUnitCount = 1;
        return id == 77;
    };
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    // The sample's classes keep their costs in the tech tree: the armies
    // weigh the class's own values.
    ZVUnitClass* spearman = ZVGetUnitClass(kSpearmanClass);
    ASSERT_NE(spearman, nullptr);
    const auto costs = spearman->mResourceValues;
    spearman->mResourceValues[2] = 60;
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    for (int i = 0; i < 3; ++i) ASSERT_NE(Place(mPlayer, kSpearmanClass, int32_t(centre.x) + i, int32_t(centre.y) + 2), nullptr);
    RunUntil([] { return false; }, 5);
    dc.mGuardTroopsEnabled = 1;
    dc.Update(ZVGetComputerPlayerServices().GameTime());
    ASSERT_EQ(guards.size(), 1u);
    EXPECT_EQ(guards[0].mCode, 1);
    EXPECT_EQ(guards[0].mSubCode, 2);
    EXPECT_EQ(guards[0].mTargetPlayer, mPlayer->GetPlayerIndex());
    const ZVCPMilitaryAidPackage* package = dc.GetAidPackage(uint32_t(town->GetTownID()));
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->mSubGroupIDs, std::vector<uint32_t>{77});
    EXPECT_GT(package->mThreatLevel, p.mMinimumJeopardyLevelOfTown) << "the soldiers in the town count";
    // While the threat stays, the package's next tick asks for more
    // defenders for the same town (one package, two sub-groups).
    dc.Update(ZVGetComputerPlayerServices().GameTime() + 8000);
    ASSERT_EQ(guards.size(), 2u);
    EXPECT_EQ(guards[1].mTargetPlayer, mPlayer->GetPlayerIndex());
    EXPECT_EQ(dc.GetAidPackages().size(), cp->GetTownCount());
    EXPECT_EQ(package->mSubGroupIDs.size(), 2u);
    dc.ClearAidPackages();
    spearman->mResourceValues = costs;
}

TEST_F(HeadlessComputerPlayer, ThreeIdleSubGroupsAreDeployedToTwoThreatPointsInTurn)
{
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    ASSERT_GT(cp->GetTownCount(), 0u);
    const ZVTown* town = cp->GetTownAt(0);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    ZVCPDefenseCommander& dc = *cp->GetCombatManager().GetDefenseCommander();
    struct Sent {
        uint32_t id;
        U2DPoint<long> at;
        bool moved;
    };
    std::vector<Sent> sent;
    dc.GetPeers().mFindSubGroup = [centre](uint32_t id, ZVCPDefenseSubGroup& out) {
        out.mID = id;
        out.mUnitCount = id == 4 ? 0 : 2; // sub-group 4 has no members
        out.mPosition = U2DPoint<long>(centre.x + long(id), centre.y);
        out.mOrderCode = id == 2 ? 3000 : 0; // sub-group 2 is fighting
        return id <= 4;
    };
    dc.GetPeers().mSetSubGroupLocation = [&sent](uint32_t id, const ZVCPILocation& at) {
        sent.push_back({id, at.mPoint, false});
    };
    dc.GetPeers().mMoveSubGroup = [&sent](uint32_t id, const ZVCPILocation&) {
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().id, id);
        sent.back().moved = true;
    };
    ZVCPMilitaryAidPackage package(cp);
    package.mAidedPlayer = cp;
    package.mTownID = uint32_t(town->GetTownID());
    package.mSubGroupIDs = {1, 2, 3, 4, 9};
    ZVCPDefenseThreatPoint a, b;
    a.mPoint = U2DPoint<long>(centre.x - 30, centre.y);
    b.mPoint = U2DPoint<long>(centre.x, centre.y - 30);
    package.DeploySubGroups({a, b});
    // Visited from the last: 9 is gone, 4 has no members; 3, 2 and 1 go to
    // a, b and a; the fighting one is not ordered to move.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].id, 3u);
    EXPECT_EQ(sent[0].at, a.mPoint);
    EXPECT_EQ(sent[1].id, 2u);
    EXPECT_EQ(sent[1].at, b.mPoint);
    EXPECT_FALSE(sent[1].moved);
    EXPECT_EQ(sent[2].id, 1u);
    EXPECT_EQ(sent[2].at, a.mPoint);
    EXPECT_TRUE(sent[0].moved);
    EXPECT_TRUE(sent[2].moved);
    package.mSubGroupIDs.clear();
}

namespace {

// The sample tree's counted items carry no calamity: the first of them is
// made the power of the first sample calamity class whose one-time-object
// kind the slider allows, in this player's tree only (its node takes a
// changed copy of the record; a loaded game has the sample's again). Node 0
// when there is none.
struct PowerItem {
    int32_t mNode = 0;
    int32_t mKind = -1;
};

PowerItem MakePowerItem(ZVComputerPlayer& cp)
{
    PowerItem item;
    std::vector<int32_t> ids;
    cp.GetTechTree()->GetAllNodes(ids);
    ZVTechTreeNode* counted = nullptr;
    for (int32_t id : ids) {
        ZVTechTreeNode* n = cp.GetTechTree()->GetNode(id);
        if (n != nullptr && n->mData != nullptr && n->Data().mKind == kzvTechKindCounted) {
            counted = n;
            break;
        }
    }
    if (counted == nullptr) return item;
    for (uint32_t type = 1; type < 200; ++type) {
        const ZVCalamityClass* c = ZVCalamityManager::GetSingleton().GetCalamityClass(type);
        if (c == nullptr || c->mKind <= 0 || c->mKind >= kzvcpOneTimeKinds) continue;
        if (uint32_t(cp.GetParameters().mDifficultySlider) <
            ZVCPOneTimeKindTable::Entries()[size_t(c->mKind)].mMinimumDifficulty)
            continue;
        auto data = std::make_shared<ZVTechTreeNodeData>(counted->Data());
        data->mItemValue = int32_t(type);
        data->mSubKind = 41;
        counted->mData = data;
        item.mNode = counted->GetID();
        item.mKind = c->mKind;
        return item;
    }
    return item;
}

// The land sub-group a test game uses while the game has none of its own:
// it keeps its members and goes nowhere.
class StandingLandSubGroup : public ZVCPAttackSubGroup {
public:
    using ZVCPAttackSubGroup::ZVCPAttackSubGroup;
    void GatherTargets(const U2DRectangle<long>&, int32_t) override {}
    void PlanKindMove() override {}
};

// Installs the standing land sub-group for the test's span when the game has
// no land sub-group of its own.
class LandSubGroupsForTheTest {
public:
    LandSubGroupsForTheTest() : mInstalled(!ZVCPHasSubGroupMaker(kzvcpSubGroupLand))
    {
        if (mInstalled)
            ZVCPSetSubGroupMaker(kzvcpSubGroupLand, [](ZVComputerPlayer* p, ZVCPAttackGroup* g, int32_t k) -> ZVCPAttackSubGroup* {
                return new StandingLandSubGroup(p, g, k);
            });
    }
    ~LandSubGroupsForTheTest()
    {
        if (mInstalled) ZVCPSetSubGroupMaker(kzvcpSubGroupLand, {});
    }
    LandSubGroupsForTheTest(const LandSubGroupsForTheTest&) = delete;
    LandSubGroupsForTheTest& operator=(const LandSubGroupsForTheTest&) = delete;

private:
    bool mInstalled;
};

} // namespace

TEST_F(HeadlessComputerPlayer, ItsPowersGetAnalyzersAndADefenceCallReachesTheAttackCommanderAndASaveGoesOnAlike)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    constexpr int32_t kSpearmanClass = 20;
    const LandSubGroupsForTheTest land;
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    cp->GetParameters().mDifficultySlider = 6;
    // A counted power of two uses: three analyzers at the next update, made
    // by the creation table's factory.
    const PowerItem power = MakePowerItem(*cp);
    const int32_t node = power.mNode;
    ASSERT_NE(node, 0) << "a sample calamity of a known kind";
    ASSERT_EQ(ZVCPOneTimeKindOfCalamityNode(*cp, node), power.mKind);
    cp->mCountedItems.push_back({node, 2});
    RunUntil([] { return !Computer()->GetSpecialPowersManager().GetCountedAnalyzers().empty(); }, 200);
    const auto& analyzers = cp->GetSpecialPowersManager().GetCountedAnalyzers();
    ASSERT_EQ(analyzers.size(), 3u);
    EXPECT_EQ(int32_t(analyzers[0]->mNodeID), node);
    EXPECT_FALSE(analyzers[0]->IsEmpty());

    // Enemy soldiers in its town: the defence commander asks the attack
    // commander for a town guard. The selector (which the commander asks)
    // finds no idle personnel and would have the guard trained: it is given
    // the computer player's four spearmen instead.
    ZVCPParameters& p = cp->GetParameters();
    p.mDifficultyLevel = 1;
    p.mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    p.mCitizenTargetCountPopLimitPercentage = 0.5f;
    p.mMinimumJeopardyLevelOfTown = 0.05f;
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    ZVUnitClass* spearman = ZVGetUnitClass(kSpearmanClass);
    ASSERT_NE(spearman, nullptr);
    const auto costs = spearman->mResourceValues;
    spearman->mResourceValues[2] = 60;
    std::vector<uint32_t> own;
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Place(mPlayer, kSpearmanClass, int32_t(centre.x) + i, int32_t(centre.y) + 2), nullptr);
    for (int i = 0; i < 4; ++i) {
        ZVComplexUnit* unit = Place(cp, kSpearmanClass, int32_t(centre.x) - 4 + i, int32_t(centre.y) - 4);
        ASSERT_NE(unit, nullptr);
        own.push_back(unit->GetID());
    }
    ZVCPAttackCommander& commander = cp->GetCombatManager().GetAttackCommander();
    int selections = 0;
    const RaisedGuard raised = RaiseTownGuard(*cp, *town, own, &selections);
    const auto& selector = raised.mSelector;
    EXPECT_EQ(selections, 1);
    const ZVCPMilitaryAidPackage* package = raised.mPackage;
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->mSubGroupIDs.size(), 1u);
    const uint32_t guard = package->mSubGroupIDs[0];
    const ZVCPAttackSubGroup* sub = commander.FindSubGroupByID(guard);
    ASSERT_NE(sub, nullptr) << "the guard is the commander's sub-group";
    EXPECT_EQ(sub->GetGroup()->mHomeRegion, 0) << "a task group";
    EXPECT_EQ(sub->GetMembers().size(), 4u);
    EXPECT_EQ(sub->mTask.mTargetPlayer, mPlayer->GetPlayerIndex());
    EXPECT_EQ(commander.GetSubGroupMode(guard), 3u) << "a town guard";
    spearman->mResourceValues = costs;
    commander.GetPeers().mSelectUnits = selector;

    ESChecksum atSave(true);
    cp->GetChecksum(atSave);
    ASSERT_EQ(ZVSaveGame(UWideString("powers.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, 200);
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("powers.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(Computer(), nullptr);
    EXPECT_EQ(Computer()->GetSpecialPowersManager().GetCountedAnalyzers().size(), 3u);
    EXPECT_EQ(Computer()->GetCombatManager().GetAttackCommander().GetSubGroupMode(guard), 3u);
    {
        // Right after the load the computer player sums as at the save.
        ESChecksum atLoad(true);
        Computer()->GetChecksum(atLoad);
        EXPECT_EQ(atLoad.GetTotalChecksum(), atSave.GetTotalChecksum());
    }
    EXPECT_EQ(RunUntil([] { return false; }, 200), unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

namespace {

// Each attack group of the computer player as a line: its id, home region
// and, per sub-group, the serial and the member units' ids.
std::string AttackGroupLines(ZVComputerPlayer& cp)
{
    std::string out;
    for (const auto& group : cp.GetCombatManager().GetAttackCommander().GetGroups()) {
        out += "group " + std::to_string(group->mID) + " home " + std::to_string(group->mHomeRegion) + ":";
        for (const ZVCPAttackSubGroup* s : group->GetSubGroups()) {
            out += " [" + std::to_string(s->mSerial);
            for (const ZVCPAttackSubGroupUnit* m : s->GetMembers())
                out += " " + (m->GetUnit() != nullptr ? std::to_string(m->GetUnit()->GetID()) : std::string("-"));
            out += "]";
        }
        out += "\n";
    }
    return out;
}

} // namespace

// Soldiers the computer player loses leave its pool and its gathering group
// at once; one of them was alone in its gathering sub-group, whose removal
// waits for the group's next update. A game saved before that update loads
// with the emptied sub-group and its queued removal, and goes on as the
// unbroken game: the same checksums and the same groups, tick by tick.
TEST_F(HeadlessComputerPlayer, LostSoldiersLeaveThePoolAndTheirGatheringGroupAndASaveGoesOnAlike)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    constexpr int32_t kSpearmanClass = 20;
    const LandSubGroupsForTheTest land;
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    // Eleven soldiers: ten fill the first gathering sub-group, the last
    // starts a second one alone.
    std::vector<ZVComplexUnit*> soldiers;
    for (int i = 0; i < 11; ++i) {
        ZVComplexUnit* unit = Place(cp, kSpearmanClass, int32_t(centre.x) - 5 + i, int32_t(centre.y) - 4);
        ASSERT_NE(unit, nullptr);
        soldiers.push_back(unit);
    }
    RunUntil([] { return false; }, 2);
    ZVCPPersonnel& personnel = cp->GetCombatManager().GetPersonnel();
    ZVCPAttackCommander& commander = cp->GetCombatManager().GetAttackCommander();
    for (ZVComplexUnit* u : soldiers) {
        ASSERT_TRUE(personnel.IsPooled(*u));
        ASSERT_TRUE(commander.IsInGatheringGroup(u));
    }
    ASSERT_EQ(commander.GetGroups().size(), 1u) << AttackGroupLines(*cp);
    const ZVCPAttackGroup& gathering = *commander.GetGroups()[0];
    ASSERT_EQ(gathering.GetSubGroups().size(), 2u) << AttackGroupLines(*cp);
    ASSERT_EQ(gathering.GetSubGroups()[1]->GetMembers().size(), 1u);
    ZVComplexUnit* alone = gathering.GetSubGroups()[1]->GetMembers()[0]->GetUnit();
    ZVComplexUnit* inRow = gathering.GetSubGroups()[0]->GetMembers()[0]->GetUnit();

    // Both fall between two ticks, as the world's removal step takes them.
    for (ZVComplexUnit* u : {alone, inRow}) {
        u->Reference();
        u->mHitPoints = 0;
        cp->QueueUnitRemoval(*u, false);
    }
    cp->RemoveQueuedUnits();
    for (ZVComplexUnit* u : {alone, inRow}) {
        EXPECT_FALSE(personnel.IsPooled(*u));
        EXPECT_FALSE(commander.IsInGatheringGroup(u));
    }
    const uint32_t aloneId = alone->GetID(), inRowId = inRow->GetID();
    for (ZVComplexUnit* u : {alone, inRow}) u->ReleaseReference();
    ASSERT_EQ(gathering.GetSubGroups().size(), 2u) << "the empty sub-group goes at the group's update";
    EXPECT_TRUE(gathering.GetSubGroups()[1]->GetMembers().empty());
    EXPECT_EQ(gathering.GetSubGroups()[0]->GetMembers().size(), 9u);

    ESChecksum atSave(true);
    cp->GetChecksum(atSave);
    const std::string groupsAtSave = AttackGroupLines(*cp);
    ASSERT_EQ(ZVSaveGame(UWideString("losses.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    constexpr uint32_t kTicks = 120;
    std::vector<uint32_t> unbroken;
    std::vector<std::string> unbrokenGroups;
    for (uint32_t t = 0; t < kTicks; ++t) {
        unbroken.push_back(RunUntil([] { return false; }, 1).at(0));
        unbrokenGroups.push_back(AttackGroupLines(*Computer()));
    }
    EXPECT_EQ(Computer()->GetCombatManager().GetAttackCommander().GetGroups().at(0)->GetSubGroups().size(), 1u)
        << "the group's update removed the emptied sub-group";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("losses.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(Computer(), nullptr);
    EXPECT_EQ(AttackGroupLines(*Computer()), groupsAtSave);
    {
        ESChecksum atLoad(true);
        Computer()->GetChecksum(atLoad);
        EXPECT_EQ(atLoad.GetTotalChecksum(), atSave.GetTotalChecksum());
    }
    EXPECT_EQ(gWorld.GetUnit(aloneId), nullptr);
    EXPECT_EQ(gWorld.GetUnit(inRowId), nullptr);
    std::vector<uint32_t> resumed;
    std::vector<std::string> resumedGroups;
    for (uint32_t t = 0; t < kTicks; ++t) {
        resumed.push_back(RunUntil([] { return false; }, 1).at(0));
        resumedGroups.push_back(AttackGroupLines(*Computer()));
    }
    EXPECT_EQ(resumed, unbroken);
    EXPECT_EQ(resumedGroups, unbrokenGroups);
    End();
    gSaveLoadThreadManager.Stop();
}

// ---- the town bell ----

namespace {

constexpr int32_t kSpearmanClass = 20;

// The computer player's town with villagers of its own held by the test:
// three beside its town centre (south, west, north) and one farther west,
// all within the bell's reach, one beyond it; the human's spearmen stand
// east of the centre.
class HeadlessComputerBell : public HeadlessComputerPlayer {
protected:
    void SetUp() override
    {
        HeadlessComputerPlayer::SetUp();
        if (HasFatalFailure()) return;
        mComputer = Begin(4242);
        ASSERT_NE(mComputer, nullptr);
        const std::vector<ZVComplexUnit*> centres = Units(mComputer, kTownCentreClass);
        ASSERT_FALSE(centres.empty());
        mCentre = centres.front();
        ASSERT_EQ(mComputer->GetCivSpecificUnitClassID(28), kTownCentreClass) << "the town's building shelters them";
        const int32_t x = mCentre->GetTileX(), y = mCentre->GetTileY();
        const int32_t at[][2] = {{x + 1, y + 6}, {x - 3, y + 1}, {x + 2, y - 3}, {x - 7, y + 1}};
        for (const auto& t : at) mNear.push_back(Hold(Place(mComputer, kVillagerClass, t[0], t[1])));
        mFar = Hold(Place(mComputer, kVillagerClass, x - 16, y));
        for (int32_t i = 0; i < 2; ++i)
            ASSERT_NE(Place(mPlayer, kSpearmanClass, x + 9, y + 2 * i), nullptr);
        ASSERT_FALSE(HasFailure());
        const float reach = mCentre->GetClass()->GetTownBellReach();
        ASSERT_GT(TileDistanceSquared(*mFar), reach * reach);
        ASSERT_LE(TileDistanceSquared(*mNear.back()), reach * reach);
        RunUntil([] { return false; }, 2);
    }
    void TearDown() override
    {
        for (ZVComplexUnit* u : mNear) u->ReleaseReference();
        if (mFar != nullptr) mFar->ReleaseReference();
        HeadlessComputerPlayer::TearDown();
    }
    ZVComplexUnit* Hold(ZVComplexUnit* unit)
    {
        EXPECT_NE(unit, nullptr);
        if (unit != nullptr) unit->Reference();
        return unit;
    }
    float TileDistanceSquared(const ZVComplexUnit& u) const
    {
        const float dx = float(u.GetTileX() - mCentre->GetTileX()), dy = float(u.GetTileY() - mCentre->GetTileY());
        return dx * dx + dy * dy;
    }
    bool AllInside() const
    {
        return std::all_of(mNear.begin(), mNear.end(), [&](const ZVComplexUnit* u) { return u->mHolder.Get() == mCentre; });
    }
    static bool CalledIn(const ZVComplexUnit* u)
    {
        return u->GetCurrentGoal() != nullptr && u->GetCurrentGoal()->GetType() == kzvGoalLoadTransport;
    }
    // Tiles between the unit's tile and the town centre's square (0 on it).
    int32_t TilesFromCentre(const ZVComplexUnit& u) const
    {
        const int32_t side = mCentre->GetClass()->mTileSize, x0 = mCentre->GetTileX(), y0 = mCentre->GetTileY();
        const int32_t dx = std::max({x0 - u.GetTileX(), u.GetTileX() - (x0 + side - 1), 0});
        const int32_t dy = std::max({y0 - u.GetTileY(), u.GetTileY() - (y0 + side - 1), 0});
        return std::max(dx, dy);
    }

    ZVComputerPlayer* mComputer = nullptr;
    ZVComplexUnit* mCentre = nullptr;
    std::vector<ZVComplexUnit*> mNear;
    ZVComplexUnit* mFar = nullptr;
};

} // namespace

// The computer player's town centre's bell, rung as the human's button
// rings it, calls the villagers within its reach in from every side, and
// in they go, staying there while the computer player thinks on; silenced,
// it lets them out beside the walls, no longer called in.
TEST_F(HeadlessComputerBell, TheTownCentresBellCallsTheComputerPlayersVillagersInAndLetsThemOut)
{
    mCentre->RingTownBell(true);
    EXPECT_EQ(mCentre->mTownBellRung, 1);
    for (size_t i = 0; i < mNear.size(); ++i) EXPECT_TRUE(CalledIn(mNear[i])) << i;
    EXPECT_FALSE(CalledIn(mFar)) << "beyond the bell's reach";

    RunUntil([&] { return AllInside(); }, 1500);
    for (size_t i = 0; i < mNear.size(); ++i) {
        EXPECT_EQ(mNear[i]->mHolder.Get(), mCentre) << i << ": inside, not at the wall";
        EXPECT_EQ(mNear[i]->GetTile(), nullptr) << i << ": off the map";
    }
    EXPECT_EQ(mFar->mHolder.Get(), nullptr);
    RunUntil([] { return false; }, 300);
    EXPECT_TRUE(AllInside()) << "the computer player leaves them in";

    mCentre->RingTownBell(false);
    EXPECT_EQ(mCentre->mTownBellRung, 0);
    EXPECT_TRUE(mCentre->mCargo.empty());
    RunUntil([] { return false; }, 2);
    for (size_t i = 0; i < mNear.size(); ++i) {
        ASSERT_NE(mNear[i]->GetTile(), nullptr) << i << ": out on the map";
        EXPECT_EQ(mNear[i]->mHolder.Get(), nullptr) << i;
        EXPECT_GE(TilesFromCentre(*mNear[i]), 1) << i;
        EXPECT_LE(TilesFromCentre(*mNear[i]), 3) << i;
        EXPECT_FALSE(CalledIn(mNear[i])) << i;
    }
}

// Saved with the called villagers inside and one still walking, the
// computer player's game loaded goes on as the unbroken one, through the
// silencing and the walk back out: every villager is where and as it was on
// every tick, and the checksums agree.
TEST_F(HeadlessComputerBell, ABellRungGameSavedWithTheVillagersInsideGoesOnAsTheUnbrokenOne)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    mCentre->RingTownBell(true);
    const std::vector<ZVComplexUnit*> first(mNear.begin(), mNear.end() - 1);
    RunUntil([&] { return std::all_of(first.begin(), first.end(), [&](auto* u) { return u->mHolder.Get() == mCentre; }); },
             1500);
    ASSERT_EQ(mNear.back()->mHolder.Get(), nullptr) << "one still on its way";
    for (const ZVComplexUnit* u : first) ASSERT_EQ(u->mHolder.Get(), mCentre);
    std::vector<uint32_t> ids;
    for (const ZVComplexUnit* u : mNear) ids.push_back(u->GetID());
    const uint32_t centre = mCentre->GetID();
    const size_t inside = mCentre->mCargo.size();
    for (ZVComplexUnit* u : mNear) u->ReleaseReference();
    mNear.clear();
    mFar->ReleaseReference();
    mFar = nullptr;
    ASSERT_EQ(ZVSaveGame(UWideString("bell.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);

    // Each villager on a tick: its tile, its holder, its state and goal;
    // then the bell and the alarms.
    const auto line = [&]() {
        std::ostringstream out;
        for (uint32_t id : ids) {
            const auto* u = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(id));
            if (u == nullptr) {
                out << "gone; ";
                continue;
            }
            const ZVUnitGoal* g = u->GetCurrentGoal();
            out << u->GetTileX() << "," << u->GetTileY() << " in " << (u->mHolder.Get() != nullptr) << " state "
                << u->GetStateCode() << " goal " << (g != nullptr ? int(g->GetType()) : -1) << "; ";
        }
        const auto* building = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(centre));
        out << "bell " << (building != nullptr ? int(building->mTownBellRung) : -1);
        return out.str();
    };
    constexpr uint32_t kTicks = 900, kSilence = 40;
    const auto play = [&](std::vector<std::string>& lines, std::vector<uint32_t>& sums) {
        for (uint32_t t = 0; t < kTicks; ++t) {
            if (t == kSilence)
                if (auto* building = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre))) building->RingTownBell(false);
            const std::vector<uint32_t> s = RunUntil([] { return false; }, 1);
            sums.insert(sums.end(), s.begin(), s.end());
            lines.push_back(line());
        }
    };
    std::vector<std::string> unbrokenLines, loadedLines;
    std::vector<uint32_t> unbrokenSums, loadedSums;
    play(unbrokenLines, unbrokenSums);
    EXPECT_NE(unbrokenLines.front().find("bell 1"), std::string::npos) << unbrokenLines.front();
    EXPECT_NE(unbrokenLines.back().find("bell 0"), std::string::npos);
    EXPECT_EQ(unbrokenLines.back().find(" in 1"), std::string::npos) << "everyone out: " << unbrokenLines.back();
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("bell.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(Computer(), nullptr);
    mCentre = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(centre));
    ASSERT_NE(mCentre, nullptr);
    EXPECT_EQ(mCentre->mTownBellRung, 1);
    EXPECT_EQ(mCentre->mCargo.size(), inside);
    play(loadedLines, loadedSums);
    const auto split = std::mismatch(loadedLines.begin(), loadedLines.end(), unbrokenLines.begin());
    if (split.first != loadedLines.end())
        ADD_FAILURE() << "at tick " << (split.first - loadedLines.begin()) << ":\nloaded   " << *split.first
                      << "\nunbroken " << *split.second;
    EXPECT_EQ(loadedSums, unbrokenSums);
    End();
    gSaveLoadThreadManager.Stop();
}

// A citizen lost near the computer player's town sounds the alarm of its
// town building while enemy soldiers are near: the building's bell calls
// the villagers near it in, and the alarm's end silences it and turns them
// back.
TEST_F(HeadlessComputerPlayer, ALostCitizensAlarmRingsTheTownBuildingsBellAndItsEndSilencesIt)
{
    constexpr int32_t kTownCentreClass = 3;
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    const std::vector<ZVComplexUnit*> centres = Units(cp, kTownCentreClass);
    ASSERT_FALSE(centres.empty());
    ZVComplexUnit* centre = centres.front();
    ASSERT_EQ(cp->GetCivSpecificUnitClassID(28), kTownCentreClass) << "the town's building shelters them";
    ZVComplexUnit* near = Place(cp, kVillagerClass, centre->GetTileX() + 1, centre->GetTileY() + 6);
    ASSERT_NE(near, nullptr);
    near->Reference();
    // Enemy soldiers in the town keep the alarm up while they stay.
    constexpr int32_t kSpearmanClass = 20;
    for (int32_t i = 0; i < 2; ++i)
        ASSERT_NE(Place(mPlayer, kSpearmanClass, centre->GetTileX() + 9, centre->GetTileY() + 2 * i), nullptr);
    RunUntil([] { return false; }, 2);
    // The hardest setting sounds every alarm it may.
    cp->GetParameters().mDifficultySlider = 10;
    ZVCPDefenseCommander& dc = *cp->GetCombatManager().GetDefenseCommander();
    dc.OnCitizenLost(*near);
    ASSERT_EQ(dc.mAlarms.size(), 1u);
    EXPECT_EQ(centre->mTownBellRung, 1);
    ASSERT_NE(near->GetCurrentGoal(), nullptr) << "called in";
    EXPECT_EQ(near->GetCurrentGoal()->GetType(), kzvGoalLoadTransport);
    RunUntil([] { return false; }, 20);
    ASSERT_NE(near->GetCurrentGoal(), nullptr);
    EXPECT_EQ(near->GetCurrentGoal()->GetType(), kzvGoalLoadTransport) << "on its way in";

    // The alarm's time over, the bell is silenced: the building lets its
    // units out and the villager called in turns back.
    dc.UpdateAlarms(dc.mAlarms[0].mEndTime);
    EXPECT_TRUE(dc.mAlarms.empty());
    EXPECT_EQ(centre->mTownBellRung, 0);
    EXPECT_TRUE(centre->mCargo.empty());
    EXPECT_EQ(near->mHolder.Get(), nullptr);
    EXPECT_NE(near->GetTile(), nullptr);
    const ZVUnitGoal* after = near->GetCurrentGoal();
    EXPECT_TRUE(after == nullptr || after->GetType() != kzvGoalLoadTransport) << "no longer called in";
    near->ReleaseReference();
}

// A town guard set to gathering while two of its members walk from far
// away: a game saved while it gathers goes on as the unbroken game, the
// guard waiting for its members as long as the unbroken one does (they
// come more than ten seconds after the save, within the thirty seconds the
// gathering began with).
TEST_F(HeadlessComputerPlayer, AGuardSavedWhileItGathersWaitsForItsMembersAfterTheLoadAsTheUnbrokenOneDoes)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());

    constexpr int32_t kSpearmanClass = 20, kGathering = 1001;
    const LandSubGroupsForTheTest land;
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    ZVCPParameters& p = cp->GetParameters();
    p.mDifficultyLevel = 1;
    p.mMaxMilitaryUnitsOnDefensePercent = 0.5f;
    p.mCitizenTargetCountPopLimitPercentage = 0.5f;
    p.mMinimumJeopardyLevelOfTown = 0.05f;
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Place(mPlayer, kSpearmanClass, int32_t(centre.x) + 5 + i, int32_t(centre.y) + 5), nullptr);
    // The guard is given these spearmen, two beside the town centre, two
    // far off.
    std::vector<uint32_t> own;
    const int32_t spots[][2] = {{-4, -4}, {-3, -4}, {-24, -20}, {-26, -22}};
    for (const auto& s : spots) {
        ZVComplexUnit* unit = Place(cp, kSpearmanClass, int32_t(centre.x) + s[0], int32_t(centre.y) + s[1]);
        ASSERT_NE(unit, nullptr);
        own.push_back(unit->GetID());
    }
    ZVCPAttackCommander& commander = cp->GetCombatManager().GetAttackCommander();
    const RaisedGuard raised = RaiseTownGuard(*cp, *town, own);
    const auto& selector = raised.mSelector;
    const ZVCPMilitaryAidPackage* package = raised.mPackage;
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->mSubGroupIDs.size(), 1u);
    const uint32_t guard = package->mSubGroupIDs[0];
    commander.GetPeers().mSelectUnits = selector;
    const auto subGroup = [guard] { return Computer()->GetCombatManager().GetAttackCommander().FindSubGroupByID(guard); };
    // Once the members set out, the guard gathers them.
    RunUntil([&] { return subGroup() != nullptr && subGroup()->mMode == 2000; }, 100);
    ASSERT_NE(subGroup(), nullptr);
    ASSERT_EQ(subGroup()->mMode, 2000);
    subGroup()->SetMode(kGathering, ZVGetComputerPlayerServices().GameTime());
    // Saved between route searches: a loaded game starts a queued search
    // again.
    RunUntil([] { return false; }, 20);
    const auto searching = [] { return gPathManager.GetQueuedGraphSearchCount() + gPathManager.GetQueuedTileSearchCount() != 0; };
    RunUntil([&searching] { return !searching(); }, 50);
    ASSERT_FALSE(searching());
    ASSERT_EQ(gPathManager.GetQueuedGraphSearchCount() + gPathManager.GetQueuedTileSearchCount(), 0u);
    ASSERT_EQ(subGroup()->mMode, kGathering) << "the far members are still on their way";
    const auto line = [&subGroup] {
        const ZVCPAttackSubGroup* s = subGroup();
        return s != nullptr ? std::to_string(s->mMode) : std::string("gone");
    };

    ESChecksum atSave(true);
    cp->GetChecksum(atSave);
    ASSERT_EQ(ZVSaveGame(UWideString("gathering.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    constexpr uint32_t kTicks = 400;
    std::vector<uint32_t> unbroken;
    std::vector<std::string> unbrokenModes;
    for (uint32_t t = 0; t < kTicks; ++t) {
        unbroken.push_back(RunUntil([] { return false; }, 1).at(0));
        unbrokenModes.push_back(line());
    }
    ASSERT_NE(unbrokenModes.front(), unbrokenModes.back()) << "the guard set out within the ticks";
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("gathering.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    ASSERT_NE(Computer(), nullptr);
    {
        ESChecksum atLoad(true);
        Computer()->GetChecksum(atLoad);
        EXPECT_EQ(atLoad.GetTotalChecksum(), atSave.GetTotalChecksum());
    }
    std::vector<uint32_t> resumed;
    std::vector<std::string> resumedModes;
    for (uint32_t t = 0; t < kTicks; ++t) {
        resumed.push_back(RunUntil([] { return false; }, 1).at(0));
        resumedModes.push_back(line());
    }
    const auto split = std::mismatch(resumedModes.begin(), resumedModes.end(), unbrokenModes.begin());
    EXPECT_TRUE(split.first == resumedModes.end())
        << "at tick " << (split.first - resumedModes.begin()) << ": loaded " << *split.first << ", unbroken "
        << *split.second;
    const auto parting = std::mismatch(resumed.begin(), resumed.end(), unbroken.begin());
    EXPECT_EQ(resumed, unbroken) << "they part at tick " << (parting.first - resumed.begin());
    End();
    gSaveLoadThreadManager.Stop();
}

// A finished wonder is told to every other player of the game: the computer
// player answers its enemy's with an all-out attack on it (task code 12,
// sub-code 3, the wonder its target), formed by its attack commander; its
// own wonder draws nothing from it (the owner is not told).
TEST_F(HeadlessComputerPlayer, AnEnemysFinishedWonderDrawsAnAllOutAttackOnItAndItsOwnNone)
{
    constexpr int32_t kSpearmanClass = 20, kShrineItem = 7110, kAllOut = 12;
    ZVComputerPlayer* cp = Begin(4242);
    ASSERT_NE(cp, nullptr);
    ASSERT_NE(gWorld.mGameRunning, 0);
    for (int i = 0; i < 4; ++i) ASSERT_NE(Place(cp, kSpearmanClass, 52 + i, 56), nullptr);
    RunUntil([] { return false; }, 5);
    const ZVTechTreeNode* item = mPlayer->GetTechTree()->GetNode(kShrineItem);
    ASSERT_TRUE(item != nullptr && item->Data().mKind == 4) << "the sample's shrine is a wonder";
    ZVCPCombatManager& combat = cp->GetCombatManager();
    ZVCPAttackCommander& commander = combat.GetAttackCommander();
    // The attack groups asked of the commander, passed on to it.
    std::vector<ZVCPAGTask> asked;
    const auto create = combat.GetPeers().mCreateAttackGroup;
    ASSERT_TRUE(create);
    combat.GetPeers().mCreateAttackGroup = [&asked, create](const ZVCPAGTask& t, const ZVCPCombatStrategy& s,
                                                            int32_t kind) {
        asked.push_back(t);
        create(t, s, kind);
    };
    const auto aimedAt = [&commander](uint32_t id) {
        size_t n = 0;
        for (const auto& group : commander.GetGroups())
            if (group->mTask.mTargetUnitID == id) ++n;
        return n;
    };

    // Its own shrine: nothing.
    ZVComplexUnit* own = Place(cp, item->Data().mUnitClass, 60, 66);
    ASSERT_NE(own, nullptr);
    const size_t groups = commander.GetGroups().size();
    cp->OnPowerBuildingCompleted(*own);
    EXPECT_TRUE(asked.empty()) << "the owner hears nothing of its own wonder";
    EXPECT_EQ(commander.GetGroups().size(), groups);
    EXPECT_EQ(combat.GetRecord().mAttackNow, 0);

    // The enemy's shrine: an all-out attack on it.
    ZVComplexUnit* wonder = Place(mPlayer, item->Data().mUnitClass, 32, 44);
    ASSERT_NE(wonder, nullptr);
    mPlayer->OnPowerBuildingCompleted(*wonder);
    ASSERT_FALSE(asked.empty()) << "the enemy's wonder draws an attack";
    for (const ZVCPAGTask& t : asked) {
        EXPECT_EQ(t.mCode, kAllOut);
        EXPECT_EQ(t.mSubCode, 3);
        EXPECT_EQ(t.mTargetUnitID, wonder->GetID());
        EXPECT_EQ(t.mTargetPlayer, uint32_t(mPlayer->GetPlayerIndex()));
    }
    EXPECT_EQ(combat.GetRecord().mAttackNow, 1);
    EXPECT_GE(aimedAt(wonder->GetID()), 1u) << "the commander leads a group at the wonder";
    EXPECT_EQ(aimedAt(own->GetID()), 0u);
    combat.GetPeers().mCreateAttackGroup = create;
}
