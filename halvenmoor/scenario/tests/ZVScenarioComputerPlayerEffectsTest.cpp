// The AI family of scenario effects on a computer player (number 2) of a
// small analysed map, beside a human (number 3): each kind's change of the
// computer player, the attack groups it asks its commander for, the building
// parameters a loaded game gets back, and a scenario's peace reaching the
// computer player's attack groups.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVCPCivilizationManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/tactics/ZVCPASGLand.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPTacticsFactory.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/ai/tactics/tests/TacticsFixture.h"
#include "halvenmoor/pathing/ZVAIContinent.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/scenario/ZVSMArea.h"
#include "halvenmoor/scenario/ZVSMComputerPlayerEffects.h"
#include "halvenmoor/scenario/ZVSMEffect.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVPlayWiringComputerPlayers.h"

namespace {

using census::kArcher;
using census::kSoldier;
using military::kScout;
using military::kShip;

constexpr uint32_t kComputer = 8; // the selector of player 2
constexpr uint32_t kHuman = 9;    // the selector of player 3

// What the commander was asked for: the task, the strategy and the units.
struct Request {
    ZVCPAGTask task;
    ZVCPCombatStrategy strategy;
    std::vector<uint32_t> units;
};

class AIEffects : public tactics::Tactics {
protected:
    void SetUp() override
    {
        Tactics::SetUp();
        if (HasFatalFailure()) return;
        mEnemy->SetHuman(true);
        auto* map = new tactics::FullMap;
        gWorld.SetMap(map);
        ZVGetUnitServices().mMap = map;
        ZVCPRegisterLandSubGroups();
        manager.mDraw = [this](int32_t low, int32_t high) {
            draws.push_back({low, high});
            return low;
        };
        manager.mBeforeStart = 0;
        ZVGetScenarioComputerPlayers().execute = &ZVSMExecuteComputerPlayerEffect;
        Cmd().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) {
            requests.push_back({s.mTask, s.mStrategy, s.mSelectedUnitIDs});
            s.mSelectedUnitIDs.clear();
        };
    }
    void TearDown() override
    {
        ZVGetScenarioComputerPlayers() = ZVSMComputerPlayers();
        Cmd().DiscardAllGroups();
        for (int32_t kind = 0; kind <= kzvcpMaxSubGroupKind; ++kind) ZVCPSetSubGroupMaker(kind, {});
        Tactics::TearDown();
        ZVGetUnitServices().mMap = nullptr;
        gWorld.SetMap(nullptr);
    }

    ZVCPAttackCommander& Cmd() { return mPlayer->GetCombatManager().GetAttackCommander(); }
    ZVCPCombatManager& Combat() { return mPlayer->GetCombatManager(); }
    ZVCPParameters& Params() { return mPlayer->GetParameters(); }
    // The groups still sent against the player.
    int AttacksOn(uint32_t player)
    {
        int n = 0;
        for (const auto& group : Cmd().GetGroups()) n += group->mTask.mTargetPlayer == player && !group->IsFinished();
        return n;
    }

    ZVSMEffect AI(uint32_t kind, const std::function<void(ZVSMEffect&)>& setUp = {})
    {
        ZVSMEffect e;
        e.mFamily = ZVSMEffect::kAI;
        e.mAIKind = kind;
        e.mPlayer = kComputer;
        if (setUp) setUp(e);
        return e;
    }
    void Run(ZVSMEffect e) { e.Execute(0, manager); }
    // A template object: no units of its own, counts from the texts.
    uint32_t Template(uint32_t classGroup, const char* low, const char* high, uint32_t unitClass = 0)
    {
        const auto n = uint32_t(manager.mObjects.size());
        ZVSMObject* o = manager.NewObject(n);
        o->mOwners = kComputer;
        o->mClassGroup = classGroup;
        o->mUnitClass = unitClass;
        o->mMinimumCount = low;
        o->mMaximumCount = high;
        return manager.GetObjectIndex(o);
    }
    // An object listing the units as they are (no rule finds them again).
    uint32_t Listing(const std::vector<uint32_t>& units)
    {
        ZVSMObject* o = manager.NewObject(uint32_t(manager.mObjects.size()));
        o->mUnits = units;
        return manager.GetObjectIndex(o);
    }
    uint32_t AreaAt(int32_t x, int32_t y)
    {
        ZVSMArea* a = manager.NewArea(uint32_t(manager.mAreas.size()));
        a->mAnchorX = x;
        a->mAnchorY = y;
        a->mSerialNumber = 77;
        return manager.GetAreaIndex(a);
    }

    ZVScenarioManager manager;
    std::vector<std::pair<int32_t, int32_t>> draws;
    std::vector<Request> requests;
};

TEST_F(AIEffects, SwitchesFavouritesAndParametersChangeTheComputerPlayerOnly)
{
    // The movement mask: terrain 9 passable flies, terrain 0 floats.
    ZVGetUnitClass(kScout)->mTerrainPassable[9] = 1;
    ZVGetUnitClass(kScout)->mAttack = 2;
    ZVGetUnitClass(kShip)->mTerrainPassable[0] = 1;
    ZVGetUnitClass(kShip)->mKind = 4;
    ZVGetUnitClass(kSoldier)->mKind = 14; // a kind no land favourite is of
    ZVGetUnitClass(kArcher)->mKind = 6;
    struct Case {
        const char* what;
        std::function<void(ZVSMEffect&)> setUp;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"toggle 0 stops the player's thinking", [](ZVSMEffect& e) { e.mAIKind = 4, e.mAIToggle = 0, e.mFlag = 0; },
         [this] { EXPECT_FALSE(mPlayer->IsActive()); }},
        {"toggle 3 the defence", [](ZVSMEffect& e) { e.mAIKind = 4, e.mAIToggle = 3, e.mFlag = 0; },
         [this] { EXPECT_EQ(Params().mDefenseEnabled, 0); }},
        {"toggle 6 ignores the humans", [](ZVSMEffect& e) { e.mAIKind = 4, e.mAIToggle = 6, e.mFlag = 1; },
         [this] { EXPECT_EQ(Params().mIgnoreHumanPlayers, 1); }},
        {"a human's selector changes nothing",
         [](ZVSMEffect& e) { e.mAIKind = 4, e.mAIToggle = 0, e.mFlag = 0, e.mPlayer = kHuman; },
         [this] { EXPECT_TRUE(mPlayer->IsActive()); }},
        {"favourites: an aircraft, a ship, and a land class of kind 14 refused",
         [](ZVSMEffect& e) { e.mAIKind = 6, e.mTargetObject = kScout, e.mValueB = kShip, e.mValueA = kSoldier; },
         [this] {
             EXPECT_EQ(Params().mAirFavorite, kScout);
             EXPECT_EQ(Params().mSeaFavorite, kShip);
             EXPECT_EQ(Params().mLandFavorite, 814);
         }},
        {"a land favourite of kind 6", [](ZVSMEffect& e) { e.mAIKind = 6, e.mValueA = kArcher; },
         [this] { EXPECT_EQ(Params().mLandFavorite, kArcher); }},
        {"attribute 1 sorts its pair", [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 1, e.mValueA = 10, e.mValueB = 5; },
         [this] {
             EXPECT_EQ(Params().mAttackDelayStartingMinimum, 5);
             EXPECT_EQ(Params().mAttackDelayStartingMaximum, 10);
         }},
        {"attribute 102 does not", [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 102, e.mValueA = 10, e.mValueB = 5; },
         [this] {
             EXPECT_EQ(Params().mEpochCatchUpMinimum, 10);
             EXPECT_EQ(Params().mEpochCatchUpMaximum, 5);
         }},
        {"attribute 124 takes 101 for unset", [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 124, e.mValueA = 101; },
         [this] { EXPECT_EQ(Params().mMilitaryAirPercent, -1); }},
        {"attribute 4: easy and medium from the first value",
         [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 4, e.mValueA = 2, e.mValueB = 7, e.mFloatValue = 1.5f; },
         [this] {
             EXPECT_EQ(Params().mAllyTimerEasy, 120000);
             EXPECT_EQ(Params().mAllyTimerMedium, 120000);
             EXPECT_EQ(Params().mAllyTimerHard, 90000);
         }},
        {"attribute 121 writes the current level's field",
         [this](ZVSMEffect& e) {
             Params().mDifficultyLevel = 1;
             e.mAIKind = 5, e.mAIAttribute = 121, e.mValueA = 44;
         },
         [this] {
             EXPECT_EQ(Params().mIslandExpansionIntervalMedium, 44);
             EXPECT_EQ(Params().mIslandExpansionIntervalEasy, 0);
             EXPECT_EQ(Params().mIslandExpansionIntervalHard, 0);
         }},
        {"attribute 2 sets the level and its slider", [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 2, e.mValueA = 2; },
         [this] {
             EXPECT_EQ(Params().mDifficultyLevel, 2);
             EXPECT_EQ(Params().mDifficultySlider, 9);
         }},
        {"attribute 12 the soldiers' weight from the second value",
         [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 12, e.mValueA = 30, e.mValueB = 50; },
         [this] {
             EXPECT_FLOAT_EQ(Params().mStrengthFormulaSoldiers, 0.5f);
             EXPECT_EQ(Params().mStrengthFormulaCitizens, 0.0f);
         }},
        {"attribute 128: special unit 5's second fraction, fraction and value",
         [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 128, e.mValueA = 20, e.mValueB = 40, e.mFloatValue = 3.0f; },
         [this] {
             const ZVCPSpecialUnitInformation& s = Params().mSpecialUnitInformation[5];
             EXPECT_FLOAT_EQ(s.mSecondFraction, 0.2f);
             EXPECT_FLOAT_EQ(s.mFraction, 0.4f);
             EXPECT_EQ(s.mValue, 3.0f);
         }},
        {"attribute 3 writes nothing", [](ZVSMEffect& e) { e.mAIKind = 5, e.mAIAttribute = 3, e.mValueA = 9; },
         [this] { EXPECT_TRUE(manager.mReplayEffects.empty()); }},
    };
    const ZVCPParameters start = Params();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Params() = start;
        mPlayer->SetActive(true);
        Run(AI(0, c.setUp));
        c.check();
    }
}

// The building parameters also go into the civilisation manager's tables,
// which a saved game does not hold: the loaded game's replay writes them
// again, and only them.
TEST_F(AIEffects, ABuildingParameterComesBackInALoadedGame)
{
    Run(AI(5, [](ZVSMEffect& e) { e.mAIAttribute = 30, e.mValueA = 3, e.mFloatValue = 4.6f; }));
    Run(AI(5, [](ZVSMEffect& e) { e.mAIAttribute = 95, e.mValueA = 2, e.mFloatValue = 2.0f; }));
    EXPECT_EQ(Params().mTargetBarracksCount, 3);
    EXPECT_EQ(Params().mMaximumBarracksCount, 5);
    ZVCPCivilizationManager& civ = mPlayer->GetCivilizationManager();
    EXPECT_EQ(civ.GetBuildingMap()[6], 3);
    EXPECT_EQ(civ.GetMaximumBuildingMap()[6], 5);
    // The tower's pair is a parameter only the player's own record keeps.
    ASSERT_EQ(manager.mReplayEffects.size(), 1u);
    EXPECT_EQ(manager.mReplayEffects[0]->mPlayer, 8u);
    const uint32_t continuing = civ.GetChecksum();

    FSMemoryFile file;
    ASSERT_EQ(manager.Save(2, kzvSaveVersionMinor, file), 0);
    file.SetPosition(0, 0, false);
    ZVScenarioManager loaded;
    ASSERT_EQ(loaded.Load(2, kzvSaveVersionMinor, file), 0);
    // The loaded game: the player's record as saved, the tables empty.
    civ.GetBuildingMap().clear();
    civ.GetMaximumBuildingMap().clear();
    civ.GetBuildingMap()[16] = 2;
    civ.GetMaximumBuildingMap()[16] = 2;
    Params().mTargetBarracksCount = 99; // what the record holds is not written again
    loaded.FireReplayEffects();
    EXPECT_EQ(civ.GetChecksum(), continuing);
    EXPECT_EQ(Params().mTargetBarracksCount, 99);
    EXPECT_EQ(loaded.mReplayEffects.size(), 1u);
}

// A template's count and the class its group names reach the fields the
// unit selector reads: the count in the two count words, a category's class
// as the class, a second category as the family.
TEST_F(AIEffects, BuildObjectAsksForTheTemplatesUnits)
{
    ZVGetUnitClass(kArcher)->mClassFlags.Set(8);
    struct Case {
        const char* what;
        uint32_t group, unitClass;
        const char *low, *high;
        int32_t count, classId, family;
        int32_t groupLow, groupHigh;
    };
    const Case cases[] = {
        {"its own class", 0, kArcher, "2", "6", 2, kArcher, 0, 2, 4},
        {"the favourite land class", 3, 0, "4", "4", 4, 814, 0, 4, 8},
        {"a class of category 4 (military)", 19, 0, "1", "1", 1, -1, 0, 1, 2},
        {"a second category", 100, 0, "2", "2", 2, 0, 4, 2, 4},
        {"counts 0 and 0: sizes 0, the requirement all the same", 3, 0, "0", "0", 0, 814, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        requests.clear();
        const uint32_t t = Template(c.group, c.low, c.high, c.unitClass);
        Run(AI(2, [t](ZVSMEffect& e) { e.mObjectA = t; }));
        ASSERT_EQ(requests.size(), 1u);
        const Request& r = requests[0];
        EXPECT_EQ(r.task.mCode, kzvcpTaskGoTo);
        EXPECT_EQ(r.task.mLocation.mRegionKind, kzvAreaContinent);
        EXPECT_EQ(r.task.mTargetPlayer, 3u);
        EXPECT_EQ(r.strategy.mKindCode, 1);
        EXPECT_EQ(r.strategy.mFlag, 0);
        EXPECT_EQ(r.strategy.mUnitTotal, c.groupLow);
        EXPECT_EQ(r.strategy.mUnitTotalUpper, c.groupHigh);
        ASSERT_EQ(r.strategy.mRequirements.size(), 1u);
        const ZVCPUnitRequirement& q = r.strategy.mRequirements[0];
        EXPECT_EQ(q.mRequirementKind, 3);
        EXPECT_EQ(q.mCount, c.count);
        EXPECT_EQ(q.mCountCopy, c.count);
        if (c.classId >= 0) EXPECT_EQ(q.mUnitClassID, c.classId);
        else EXPECT_EQ(ZVGetUnitClass(q.mUnitClassID)->mCategory, military::kMilitaryCategory);
        EXPECT_EQ(q.mFamily, c.family);
        EXPECT_EQ(q.mUnitKind, ZVCPUnitRequirement::kAnyUnitKind);
    }
    // A class without the flag a template may ask for by: no requirement,
    // and nothing to send.
    requests.clear();
    const uint32_t t = Template(0, "2", "2", kShip);
    Run(AI(2, [t](ZVSMEffect& e) { e.mObjectA = t; }));
    EXPECT_TRUE(requests.empty());
}

TEST_F(AIEffects, AMilitaryGroupTakesItsTargetAndItsTemplatesInTurn)
{
    // Two templates drawing 3 and then 5 (the last listed first).
    const uint32_t five = Template(3, "5", "5");
    const uint32_t three = Template(3, "3", "3");
    const uint32_t area = AreaAt(10, 10);
    Run(AI(1, [&](ZVSMEffect& e) {
        e.mUseAreaA = 1, e.mAreaA = area, e.mOption1 = 1, e.mOption2 = 1;
        e.mObjectIndices = {five, three};
    }));
    ASSERT_EQ(requests.size(), 1u);
    const Request& r = requests[0];
    EXPECT_EQ(r.task.mCode, kzvcpTaskAttackLocation);
    EXPECT_EQ(r.task.mLocation.mRegionID, gAIContinentManager.GetContinentAt(10, 10)->GetSerial());
    EXPECT_EQ(r.task.mLocation.mRegionKind, kzvAreaContinent);
    EXPECT_EQ(r.strategy.mKindCode, 4);
    EXPECT_EQ(r.strategy.mFlag, 1);
    EXPECT_EQ(r.strategy.mUnitTotal, 8);
    EXPECT_EQ(r.strategy.mUnitTotalUpper, 13);
    ASSERT_EQ(r.strategy.mRequirements.size(), 2u);
    EXPECT_EQ(r.strategy.mRequirements[0].mCount, 3);
    EXPECT_EQ(r.strategy.mRequirements[1].mCount, 5);

    // An object target whose first listed unit is dead: the first living
    // one, the player's own, is held (a task of kind 1, no attack on an own
    // unit); of the listed units the own soldier goes along, the enemy's
    // does not.
    requests.clear();
    ZVComplexUnit* dead = AddEnemy(kSoldier, 20, 20);
    dead->mHitPoints = 0;
    const uint32_t guard = Add(kSoldier, 14.0f, 14.0f)->GetID();
    const uint32_t own = Add(kSoldier, 12.0f, 12.0f)->GetID();
    const uint32_t foreign = AddEnemy(kSoldier, 22, 22)->GetID();
    const uint32_t target = Listing({dead->GetID(), guard});
    const uint32_t mine = Listing({own, foreign});
    Run(AI(1, [&](ZVSMEffect& e) {
        e.mObjectA = target, e.mOption1 = 1;
        e.mObjectIndices = {mine};
    }));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].task.mCode, kzvcpTaskGoTo);
    EXPECT_EQ(requests[0].task.mTargetUnitID, guard);
    EXPECT_EQ(requests[0].task.mTargetPlayer, 0u) << "the player itself is no target player";
    EXPECT_EQ(requests[0].units, std::vector<uint32_t>{own});
    EXPECT_TRUE(requests[0].strategy.mRequirements.empty());

    // Only dead units to aim at: no place and no unit, nothing is sent.
    requests.clear();
    const uint32_t gone = Listing({dead->GetID()});
    Run(AI(1, [&](ZVSMEffect& e) {
        e.mObjectA = gone, e.mOption1 = 1;
        e.mObjectIndices = {mine};
    }));
    EXPECT_TRUE(requests.empty());
}

TEST_F(AIEffects, AMilitaryTargetIsAddedAndRemovedByUnitOrByPlace)
{
    ZVComplexUnit* enemy = AddEnemy(kSoldier, 20, 20);
    const uint32_t object = Listing({enemy->GetID()});
    auto target = [&](uint8_t add, uint8_t attack, uint32_t objectA, uint32_t areaA) {
        Run(AI(0, [&](ZVSMEffect& e) { e.mOption3 = add, e.mOption1 = attack, e.mObjectA = objectA, e.mAreaA = areaA; }));
    };
    target(1, 1, object, 0);
    ASSERT_EQ(Combat().GetRecord().mAttackTasks.size(), 1u);
    EXPECT_EQ(Combat().GetRecord().mAttackTasks[0].mCode, kzvcpTaskAttackUnit);
    // An enemy unit is no place to defend.
    target(1, 0, object, 0);
    EXPECT_TRUE(Combat().GetRecord().mDefendTasks.empty());
    target(0, 1, object, 0);
    EXPECT_TRUE(Combat().GetRecord().mAttackTasks.empty());
    // By place: the continent under the area's anchor, for defence too.
    const uint32_t area = AreaAt(10, 10);
    target(1, 0, 0, area);
    ASSERT_EQ(Combat().GetRecord().mDefendTasks.size(), 1u);
    EXPECT_EQ(Combat().GetRecord().mDefendTasks[0].mLocation.mRegionID,
              gAIContinentManager.GetContinentAt(10, 10)->GetSerial());
    target(0, 0, 0, area);
    EXPECT_TRUE(Combat().GetRecord().mDefendTasks.empty());
}

// The game's wiring installs the executor and tells the computer players of
// a scenario's stances: peace with the player its group attacks ends the
// group.
TEST_F(AIEffects, TheWiringInstallsTheFamilyAndAPeaceEndsTheAttacksOnThatPlayer)
{
    ZVGetScenarioComputerPlayers() = ZVSMComputerPlayers();
    ZVInstallComputerPlayerServices(gWorld);
    EXPECT_TRUE(bool(ZVGetScenarioComputerPlayers().execute));
    const uint32_t id = Add(kSoldier, 10.0f, 10.0f)->GetID();
    Cmd().GetPeers().mSelectUnits = [id](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = {id}; };
    ZVCPAGTask task;
    task.mCode = kzvcpTaskGoTo;
    task.mTargetPlayer = 3;
    task.mLocation.mPoint = U2DPoint<long>(20, 20);
    task.mValid = 1;
    ZVCPCombatStrategy strategy;
    strategy.mKindCode = 3;
    ASSERT_NE(Cmd().CreateAttackGroup(task, strategy, {}), nullptr);
    ASSERT_EQ(AttacksOn(3), 1);
    // A stance of war is no news.
    ZVSMEffect war;
    war.mFamily = ZVSMEffect::kPlayer;
    war.mPlayerKind = ZVSMEffect::kDiplomacy;
    war.mPlayer = kComputer;
    war.mOtherPlayers = kHuman;
    war.mDiplomacyStance = 1;
    war.mUseAreaB = 0;
    Run(war);
    EXPECT_EQ(AttacksOn(3), 1);

    ZVSMEffect peace;
    peace.mFamily = ZVSMEffect::kPlayer;
    peace.mPlayerKind = ZVSMEffect::kDiplomacy;
    peace.mPlayer = kComputer;
    peace.mOtherPlayers = kHuman;
    peace.mDiplomacyStance = 0;
    peace.mUseAreaB = 0;
    Run(peace);
    EXPECT_EQ(mPlayer->GetStance(3), 0);
    EXPECT_EQ(AttacksOn(3), 0);
    ZVRemoveComputerPlayerServices();
    EXPECT_FALSE(bool(ZVGetScenarioComputerPlayers().execute));
}

} // namespace
