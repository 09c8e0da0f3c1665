// A computer player's attack on the sample data: its attack commander and
// group drive six spearmen, four archers and a catapult on a task against
// the human's town (town centre, two houses, a watch tower, eight spearmen
// and three archers). The sub-group gathers, marches and attacks; its members aim
// only at its primary targets, time their attacks, regroup when hurt, and
// the catapult in its super-siege mode bombards the ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "corvane/util/ESChecksum.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/ai/tactics/ZVCPUnitSelectionGroup.h"
#include "halvenmoor/calamities/ZVCivPowersManager.h"
#include "halvenmoor/orders/ZVUGAttackUnit.h"
#include "halvenmoor/orders/ZVUnitGoal.h"
#include "halvenmoor/pathing/ZVAIContinentManager.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleGame.h"
#include "halvenmoor/shell/tests/SavedGameParts.h"
#include "halvenmoor/shell/tests/TestFiles.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVUnitSet.h"
#include "halvenmoor/unitclasses/ZVUnitClassModes.h"

namespace {

constexpr int32_t kSpearmanClass = 20, kArcherClass = 21, kCatapultClass = 23, kHouseClass = 26,
                  kWatchTowerClass = 4;
// The commander's step comes every fifth tick (half a second).
constexpr uint32_t kTicksPerStep = 5;
constexpr uint32_t kTicksPerMinute = 600;

// What one attack showed: when the sub-group first attacked, the kills and
// losses at minutes 4 and 8, how often a member entered the regroup and a
// sub-group the retreat, and what went wrong along the way.
struct AttackRun {
    uint32_t mFirstAttackTick = 0;
    uint32_t mKills4 = 0, mLosses4 = 0, mKills8 = 0, mLosses8 = 0;
    uint32_t mRegroups = 0, mRegroupMoves = 0, mRetreats = 0;
    uint32_t mNewTargets = 0, mGroundAttacks = 0;
    std::vector<std::string> mFaults;
};

class HeadlessAttack : public HeadlessSampleGameGivingUnitsBack {
protected:
    void Begin(uint32_t seed)
    {
        mStartBuildings = {{kHouseClass, 34, 40}, {kHouseClass, 34, 46}, {kWatchTowerClass, 45, 50}};
        const float at[2][2] = {{40.0f, 44.0f}, {64.0f, 64.0f}};
        BeginTwoTowns(seed, at);
        if (HasFatalFailure()) return;
        for (int i = 0; i < 8; ++i) ASSERT_NE(Place(mPlayer, kSpearmanClass, 44 + i % 4, 46 + i / 4), nullptr);
        for (int i = 0; i < 3; ++i) ASSERT_NE(Place(mPlayer, kArcherClass, 44 + i, 42), nullptr);
        for (int i = 0; i < 6; ++i) Own(Place(mEnemy, kSpearmanClass, 60 + i, 56));
        for (int i = 0; i < 4; ++i) Own(Place(mEnemy, kArcherClass, 60 + i, 54));
        mCatapult = Own(Place(mEnemy, kCatapultClass, 62, 52));
        GiveSiegePower();
    }
    // The computer player may switch its catapult into super siege (as a
    // civilisation's power, the game and a game loaded from it hold it
    // alike).
    void GiveSiegePower() { mEnemy->mAbilityFlags.Set(uint32_t(kzvSuperSiegePower - ZVCivPowersManager::kFirstPower)); }
    uint32_t Own(ZVComplexUnit* unit)
    {
        EXPECT_NE(unit, nullptr);
        if (unit == nullptr) return 0;
        mOwn.push_back(unit->GetID());
        return unit->GetID();
    }
    ZVCPAttackCommander& Commander() { return mEnemy->GetComputerPlayer()->GetCombatManager().GetAttackCommander(); }
    // Saves the game of that seed at a commander step after which a member
    // regroups, loads it and checks it goes on as the unbroken one; the
    // players are defeated and the teams gone at the save or not.
    void SaveWhileAMemberRegroups(uint32_t seed, bool defeated);
    // The attack group on the human's town, given the computer player's
    // soldiers as its personnel hands units to a task: out of the group
    // that gathers its new units first.
    ZVCPAttackGroup* Launch()
    {
        for (uint32_t id : mOwn)
            if (auto* unit = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)))
                Commander().RemoveUnitFromGatheringGroups(unit);
        Commander().GetPeers().mSelectUnits = [this](ZVCPUnitSelectionGroup& s) { s.mSelectedUnitIDs = mOwn; };
        ZVCPAGTask task;
        task.mCode = kzvcpTaskAttackLocation;
        task.mLocation.mPoint = {40, 44};
        task.mTargetPlayer = 1;
        task.mValid = 1;
        return Commander().CreateAttackGroup(task, 0);
    }
    // The game one tick on; every fifth tick the commander's step.
    uint32_t Tick()
    {
        const std::vector<uint32_t> sums = RunUntil([] { return false; }, 1);
        if (++mTicks % kTicksPerStep == 0) Commander().Update(ZVGetSimulationClock().mNowMs);
        return sums.empty() ? 0 : sums.back();
    }

    // The game played on for the ticks, each commander step checked: a
    // member's new target is one of its sub-group's primary targets, the
    // human's, living and placed, not remembered unreachable by its unit,
    // and its attack timer lies 4 to 8 seconds on (and the players' and the
    // commander's share); no held member takes one.
    AttackRun Play(uint32_t ticks)
    {
        AttackRun run;
        std::map<const ZVCPAttackSubGroupUnit*, std::pair<const ZVComplexUnit*, uint32_t>> before;
        std::map<const ZVCPAttackSubGroupUnit*, uint32_t> actions;
        std::map<const ZVCPAttackSubGroup*, int32_t> modes;
        const uint32_t players = gWorld.GetPlayerCount();
        for (uint32_t t = 0; t < ticks; ++t) {
            Tick();
            if (t + 1 == 4 * kTicksPerMinute) {
                run.mKills4 = mEnemy->mStatistics.GetStatistic(kzvStatUnitsKilled);
                run.mLosses4 = mEnemy->mStatistics.GetStatistic(kzvStatUnitsLost);
            }
            if (mTicks % kTicksPerStep != 0 || Commander().GetGroups().empty()) continue;
            const int32_t work = Commander().mPathRequestsThisUpdate;
            const uint32_t stepNow = ZVGetSimulationClock().mNowMs;
            for (const auto& group : Commander().GetGroups())
                for (const ZVCPAttackSubGroup* s : group->GetSubGroups()) {
                    if (s->mMode == 3000 && run.mFirstAttackTick == 0) run.mFirstAttackTick = t + 1;
                    auto mode = modes.find(s);
                    if (s->mMode == 3004 && (mode == modes.end() || mode->second != 3004)) ++run.mRetreats;
                    modes[s] = s->mMode;
                    for (const ZVCPAttackSubGroupUnit* m : s->GetMembers()) {
                        const ZVComplexUnit* target = m->GetTarget();
                        ZVComplexUnit* unit = m->GetUnit();
                        auto last = actions.find(m);
                        if (m->mAction == 105 && unit != nullptr && (last == actions.end() || last->second != 105)) {
                            ++run.mRegroups;
                            // Only a hurt member regroups; a move it is given
                            // stays in its own path-area group.
                            const std::string at = "tick " + std::to_string(t + 1) + " regrouping member: ";
                            if (unit->mHitPoints * 4 > unit->GetMaxHitPoints() * 3)
                                run.mFaults.push_back(at + "its unit is not hurt");
                            const ZVUnitGoal* goal = unit->GetFrontGoal(0);
                            if (goal != nullptr && goal->GetType() == kzvGoalLocation) {
                                GE3DPoint to;
                                goal->GetTargetPoint(to);
                                const auto group = [](float x, float y) {
                                    return gAIContinentManager.GetPathAreaGroupAt(long(std::floor(x + 0.5f)),
                                                                                  long(std::floor(y + 0.5f)), 2);
                                };
                                ++run.mRegroupMoves;
                                if (group(to.GetX(), to.GetY()) !=
                                    gAIContinentManager.GetPathAreaGroupAt(unit->GetTileX(), unit->GetTileY(), 2))
                                    run.mFaults.push_back(at + "a move out of its path-area group");
                            }
                        }
                        actions[m] = m->mAction;
                        auto was = before.find(m);
                        const bool fresh = target != nullptr && (was == before.end() || was->second.first != target ||
                                                                 was->second.second != m->mAttackTimer);
                        before[m] = {target, m->mAttackTimer};
                        if (unit != nullptr && unit->mCivPowerBonus != 0 && unit->GetFrontGoal(0) != nullptr &&
                            unit->GetFrontGoal(0)->GetType() == kzvGoalAttackGround)
                            ++run.mGroundAttacks;
                        if (!fresh || unit == nullptr) continue;
                        ++run.mNewTargets;
                        const std::string at = "tick " + std::to_string(t + 1) + " member of class " +
                                               std::to_string(unit->GetClass()->mId) + ": ";
                        if (m->mHold != 0) run.mFaults.push_back(at + "a held member took a target");
                        const bool primary =
                            std::any_of(s->mPrimaryTargets.begin(), s->mPrimaryTargets.end(),
                                        [&](const ZVCPASTargetUnit& r) { return r.mUnitID == target->GetID(); });
                        if (!primary) run.mFaults.push_back(at + "a target that is no primary target");
                        if (target->GetOwner() != mPlayer) run.mFaults.push_back(at + "a target of another player");
                        if (target->mHitPoints <= 0) run.mFaults.push_back(at + "a dead target");
                        if (target->GetTileX() == krtsNoTile) run.mFaults.push_back(at + "a target off the map");
                        if (unit->IsRememberedUnreachable(*target, false))
                            run.mFaults.push_back(at + "a target its unit found unreachable");
                        if (m->mAttackTimer != 0) {
                            const uint32_t low = stepNow + 4000u + 500u * players;
                            const uint32_t high = stepNow + 8000u + 100u * (uint32_t(work) + 5u * players);
                            if (m->mAttackTimer < low || m->mAttackTimer > high)
                                run.mFaults.push_back(at + "an attack timer of " + std::to_string(m->mAttackTimer) +
                                                      " outside " + std::to_string(low) + ".." +
                                                      std::to_string(high));
                        }
                    }
                }
        }
        run.mKills8 = mEnemy->mStatistics.GetStatistic(kzvStatUnitsKilled);
        run.mLosses8 = mEnemy->mStatistics.GetStatistic(kzvStatUnitsLost);
        return run;
    }

    // The bytes of the map's saved record before its terrain mesh: the
    // three sizes, then each tile's presence byte and, for a tile, its
    // terrain kind and its sight words (one for two players).
    static size_t MapTileBytes()
    {
        const RTSMap* map = gWorld.GetMap();
        if (map == nullptr) return 0;
        size_t bytes = 12;
        const size_t tile = 1 + 4 + 4 * ((map->GetPlayerCount() + 1) / 2);
        for (uint32_t y = 0; y < map->GetWidth(); ++y)
            for (uint32_t x = 0; x < map->GetWidth(); ++x)
                bytes += const_cast<RTSMap*>(map)->GetTileAt(x, y) != nullptr ? tile : 1;
        return bytes;
    }
    std::vector<uint32_t> mOwn;
    uint32_t mCatapult = 0;
    uint32_t mTicks = 0;
};

TEST_F(HeadlessAttack, ItGathersMarchesAndTakesTheTownAimingOnlyAtItsTargets)
{
    const HeadlessDescriptors descriptors(mPath);
    // Per seed: the tick of the first attack state, kills and losses at
    // minutes 4 and 8, regroups and retreats entered. The soldiers weigh
    // each target by the counter families of the two classes.
    struct Pinned {
        uint32_t seed;
        uint32_t firstAttack, kills4, losses4, kills8, losses8, regroups, retreats;
    };
    const Pinned pinned[] = {
        {1, 160, 11, 6, 12, 6, 36, 0},
        {2, 160, 11, 6, 12, 6, 68, 0},
        {3, 160, 12, 4, 12, 4, 88, 0},
    };
    for (const Pinned& p : pinned) {
        SCOPED_TRACE("seed " + std::to_string(p.seed));
        mOwn.clear();
        mTicks = 0;
        Begin(p.seed);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NE(Launch(), nullptr);
        const AttackRun run = Play(8 * kTicksPerMinute);
        for (const std::string& fault : run.mFaults) ADD_FAILURE() << fault;
        EXPECT_GT(run.mFirstAttackTick, 0u);
        EXPECT_LT(run.mFirstAttackTick, 3u * kTicksPerMinute) << "the first attack within three minutes";
        EXPECT_GT(run.mNewTargets, 10u);
        EXPECT_GT(run.mGroundAttacks, 0u) << "the catapult bombarded the ground";
        EXPECT_EQ(run.mRegroupMoves, run.mRegroups) << "every regrouping member moves";
        EXPECT_EQ(run.mFirstAttackTick, p.firstAttack);
        EXPECT_EQ(run.mKills4, p.kills4);
        EXPECT_EQ(run.mLosses4, p.losses4);
        EXPECT_EQ(run.mKills8, p.kills8);
        EXPECT_EQ(run.mLosses8, p.losses8);
        EXPECT_EQ(run.mRegroups, p.regroups);
        EXPECT_EQ(run.mRetreats, p.retreats);
        End();
    }
}

// Saved to a file while a hurt member regroups, and loaded
// into a fresh simulation, the game goes on as the unbroken one at every
// tick for three minutes; saved again at once it writes the same bytes.
// With seed 3 the save comes while both towns stand.
TEST_F(HeadlessAttack, SavedWhileAMemberRegroupsItGoesOnAsTheUnbrokenGame)
{
    SaveWhileAMemberRegroups(3, false);
}

// With seed 2 the save comes at the first regroup after the human's town
// fell and the victory test took both players out (defeated, on no team):
// the loaded game keeps them so and goes on as the unbroken one.
TEST_F(HeadlessAttack, SavedAfterBothPlayersAreOutItGoesOnAsTheUnbrokenGame)
{
    SaveWhileAMemberRegroups(2, true);
}

void HeadlessAttack::SaveWhileAMemberRegroups(uint32_t seed, bool defeated)
{
    ScratchFolder folder;
    FSInitialize(UWideString(folder.Path().c_str()));
    std::filesystem::create_directories(folder.Path() + "/data/Saved Games");
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    const HeadlessDescriptors descriptors(mPath);
    Begin(seed);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(Launch(), nullptr);
    // On to a commander step after which a member regroups (once the human
    // is defeated, when the save is to come after the defeat).
    const auto regrouping = [this] {
        for (const auto& group : Commander().GetGroups())
            for (const ZVCPAttackSubGroup* s : group->GetSubGroups())
                for (const ZVCPAttackSubGroupUnit* m : s->GetMembers())
                    if (m->mAction == 105) return true;
        return false;
    };
    while (mTicks < 8 * kTicksPerMinute &&
           !(mTicks % kTicksPerStep == 0 && mTicks > 0 && (!defeated || mPlayer->IsDefeated()) && regrouping()))
        Tick();
    ASSERT_LT(mTicks, 8 * kTicksPerMinute) << "a member regroups in the fight";
    const uint32_t savedAt = mTicks;
    const auto out = [this] {
        return std::vector<bool>{mPlayer->IsDefeated(), mEnemy->IsDefeated(), gWorld.mTeams.empty()};
    };
    ASSERT_EQ(out(), std::vector<bool>(3, defeated)) << "defeated, defeated, no teams";
    ASSERT_EQ(ZVSaveGame(UWideString("attack.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    const std::string saved = folder.Path() + "/data/Saved Games/attack.zvs";
    const std::vector<uint8_t> first = ReadWholeFile(saved);
    ASSERT_FALSE(first.empty());
    std::vector<uint32_t> unbroken;
    for (uint32_t t = 0; t < 3 * kTicksPerMinute; ++t) unbroken.push_back(Tick());
    End();

    AttachFreshSimulation();
    ASSERT_EQ(ZVLoadGame(UWideString("attack.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
    mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
    ASSERT_TRUE(mPlayer != nullptr && mEnemy != nullptr && mEnemy->GetComputerPlayer() != nullptr);
    GiveSiegePower();
    EXPECT_TRUE(regrouping()) << "the loaded game has the regrouping member";
    EXPECT_EQ(out(), std::vector<bool>(3, defeated)) << "the loaded players and teams";
    ASSERT_EQ(ZVSaveGame(UWideString("attack.zvs"), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
        << static_cast<const char*>(gLoadSaveErrorMessage);
    // The same records but for the moment of the save in the header.
    const std::vector<uint8_t> second = ReadWholeFile(saved);
    SavedGameParts a = TakeApart(first), b = TakeApart(second);
    ASSERT_EQ(a.mError, "");
    ASSERT_EQ(b.mError, "");
    // The map's chunk is compared up to its terrain mesh: the mesh's vertex
    // use counts (the drawing's) are left out.
    const size_t tiles = MapTileBytes();
    for (SavedGameParts* parts : {&a, &b})
        for (auto& [tag, data] : parts->mChunks)
            if (tag == kzvcidMap && data.size() > tiles) data.resize(tiles);
    for (const std::string& difference : Differences(a, b)) ADD_FAILURE() << difference;
    mTicks = savedAt;
    std::vector<uint32_t> loaded;
    for (uint32_t t = 0; t < 3 * kTicksPerMinute; ++t) loaded.push_back(Tick());
    EXPECT_EQ(loaded, unbroken) << Parting(loaded, unbroken);
    End();
    gSaveLoadThreadManager.Stop();
}

// The sample's unit sets the sub-groups read: the support units (96) are
// the catapult alone, the second support list (97) and the forms that
// never count as deployed (466) hold no class, and attackers leave the
// rubble (357) alone.
TEST_F(HeadlessAttack, TheSampleNamesTheCatapultAsItsSupportUnitAndLeavesRubbleAlone)
{
    struct Row {
        uint32_t set;
        std::vector<int32_t> classes;
    };
    const Row rows[] = {{96, {kCatapultClass}}, {97, {}}, {466, {}}, {357, {34}}};
    for (const Row& row : rows) {
        ASSERT_LT(row.set, gUnitSetManager.GetUnitSetCount());
        ASSERT_NE(gUnitSetManager.GetUnitSet(row.set), nullptr) << row.set;
        std::vector<int32_t> members;
        for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id)
            if (ZVGetUnitClass(id) != nullptr && gUnitSetManager.IsUnitInUnitSet(uint32_t(id), row.set))
                members.push_back(id);
        EXPECT_EQ(members, row.classes) << "set " << row.set;
    }
}

} // namespace
