// A computer player playing a game headless on a random map of the sample
// data, set up as the match's whole game sets one up (the first epoch a game
// may start in, the plentiful stock) against an idle human: it raises
// buildings, trains soldiers for its timed attack and advances an epoch,
// each within what the rules and the sample's parameters give it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPBuildManager.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/ai/tactics/ZVCPAttackGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroup.h"
#include "halvenmoor/ai/tactics/ZVCPAttackSubGroupUnit.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/shell/ZVRandomMapStart.h"
#include "halvenmoor/shell/tests/HeadlessComputerGame.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"

namespace {

constexpr uint32_t kMinute = 60000;
// Ticks of 100 ms.
constexpr uint32_t kTicksPerMinute = 600;
// The opening: no building check and no epoch advance before 8.5 minutes.
constexpr uint32_t kOpening = 510000;

class HeadlessComputerMatch : public HeadlessComputerGame {
protected:
    // The game, and the computer player's units it starts with.
    void Begin(uint32_t seed, int32_t slider)
    {
        HeadlessComputerGame::Begin(seed, slider);
        if (HasFatalFailure()) return;
        for (RTSUnit* unit = mEnemy->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr)
                mStart.push_back(u->GetID());
    }
    // Finished buildings the computer player raised itself, and its living
    // soldiers (units that are neither buildings nor citizens and can fight).
    size_t RaisedBuildings() const
    {
        size_t n = 0;
        for (RTSUnit* unit = mEnemy->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                             u->GetClass()->IsBuilding() && u->mConstructionComplete != 0 &&
                                                             u->mHitPoints > 0 &&
                                                             std::find(mStart.begin(), mStart.end(), u->GetID()) == mStart.end())
                ++n;
        return n;
    }
    size_t Soldiers() const
    {
        size_t n = 0;
        for (RTSUnit* unit = mEnemy->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
            if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr &&
                                                             !u->GetClass()->IsBuilding() && u->mIsCitizen == 0 &&
                                                             u->GetClass()->mAttack > 0 && u->mHitPoints > 0)
                ++n;
        return n;
    }
    int32_t Epoch() const { return mEnemy->GetTechTree() != nullptr ? mEnemy->GetTechTree()->mCurrentEpoch : -1; }

    std::vector<uint32_t> mStart;
};

} // namespace

// Easy (no slider: level 0) and medium (slider 6). A seed's game, each
// event's first game time checked against its bound.
TEST_F(HeadlessComputerMatch, AComputerPlayerBuildsTrainsSoldiersAndAdvancesWithinItsParametersTimes)
{
    HeadlessDescriptors descriptors(mPath);
    constexpr uint32_t kLength = 12 * kMinute;
    struct Case {
        int32_t slider;
        bool advances;
    };
    // The epoch advance is asked of the players from slider 4 up; an easy
    // player spends its food on citizens first and is not held to it.
    for (const Case c : {Case{0, false}, Case{6, true}}) {
        SCOPED_TRACE(testing::Message() << "slider " << c.slider);
        Begin(4242, c.slider);
        ASSERT_FALSE(HasFatalFailure());
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        const int32_t startEpoch = Epoch();
        uint32_t built = 0, trained = 0, advanced = 0, firstCombat = 0;
        for (uint32_t t = 0; t < kLength && (built == 0 || trained == 0 || advanced == 0); t += kMinute / 6) {
            RunUntil([] { return false; }, kTicksPerMinute / 6);
            const uint32_t now = ZVGetSimulationClock().mNowMs;
            // The first timed attack's time, set at the first think step.
            if (firstCombat == 0 && cp->GetParameters().mInitialTimerSet != 0)
                firstCombat = cp->GetParameters().mNextTimeForCombat;
            if (built == 0 && RaisedBuildings() > 0) built = now;
            if (trained == 0 && Soldiers() > 0) trained = now;
            if (advanced == 0 && Epoch() > startEpoch) advanced = now;
        }
        const ZVCPParameters& p = cp->GetParameters();
        // A barracks is ordered at the latest by the first building check
        // after the opening (8.5 minutes; a check every 30 s, the queue
        // served every 3 s) when none stands (the military building bonus
        // is 1 for easy and medium alike); a villager raises its 1200 hit
        // points within the next minute and a half.
        ASSERT_NE(built, 0u) << "no building raised in " << kLength / kMinute << " minutes";
        EXPECT_LE(built, kOpening + 90000u);
        // The first timed attack asks for at least one unit, trained at a
        // barracks in 15 s (a spearman): a soldier stands within a minute
        // of the attack time, which the delays clamp to the overall minimum
        // and maximum (10 and 40 minutes). Only where the player has the
        // food for it: an easy player's census spends every food on
        // citizens (its stock stands at 0 by then), so nothing holds it to
        // the minute.
        EXPECT_GE(firstCombat, uint32_t(p.mAttackDelayOverallMinimum) * kMinute);
        EXPECT_LE(firstCombat, uint32_t(p.mAttackDelayOverallMaximum) * kMinute + 1000u);
        if (c.advances && firstCombat + kMinute <= kLength) {
            ASSERT_NE(trained, 0u) << "no soldier by the first attack at " << firstCombat << " ms";
            EXPECT_LE(trained, firstCombat + kMinute);
        }
        if (c.advances) {
            // The first advance is tried once the opening is over and the
            // drawn time has come: at most the frequency's maximum (10
            // minutes, unscaled at medium). The town centre teaches it in
            // half its 40 s for a computer player; the rest of two minutes
            // is for gathering its 400 food and 100 gold.
            const uint32_t attempt = std::max(kOpening, uint32_t(p.mEpochAdvanceFrequencyMaximum) * kMinute);
            ASSERT_NE(advanced, 0u) << "no epoch reached in " << kLength / kMinute << " minutes";
            EXPECT_LE(advanced, attempt + 2 * kMinute);
        }
        End();
        mStart.clear();
    }
}


// The medium player's soldiers march on the idle human's town and fight
// there: its attack commander's groups take the soldiers it trains, and
// by the bound below one of their members stands in the human's town
// while a building or unit the human started with has lost hit points.
// The bounds are the latest the timed attack allows; a group whose scan
// finds the human's units sooner goes sooner.
TEST_F(HeadlessComputerMatch, AnAttackGroupsSoldiersReachTheIdleHumansTownAndFightThere)
{
    HeadlessDescriptors descriptors(mPath);
    Begin(4242, 6);
    ASSERT_FALSE(HasFatalFailure());
    ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
    const ZVCPAttackCommander& commander = cp->GetCombatManager().GetAttackCommander();
    // What the human starts with, and where its buildings stand.
    std::map<uint32_t, int32_t> humanStart;
    std::vector<std::pair<int32_t, int32_t>> humanTown;
    for (RTSUnit* unit = mPlayer->GetFirstUnit(); unit != nullptr; unit = unit->GetNextInPlayer())
        if (auto* u = dynamic_cast<ZVComplexUnit*>(unit); u != nullptr && u->GetClass() != nullptr) {
            humanStart[u->GetID()] = u->mHitPoints;
            if (u->GetClass()->IsBuilding()) humanTown.emplace_back(u->GetTileX(), u->GetTileY());
        }
    ASSERT_FALSE(humanTown.empty());
    // The farthest the computer player's start stands from a human building.
    double apart = 0.0;
    for (uint32_t id : mStart)
        if (auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id)))
            for (const auto& [x, y] : humanTown) apart = std::max(apart, std::hypot(double(u->GetTileX() - x), double(u->GetTileY() - y)));
    constexpr int32_t kInTown = 10; // tiles from a human building
    const auto harmed = [&] {
        for (const auto& [id, hp] : humanStart) {
            auto* u = dynamic_cast<ZVComplexUnit*>(gWorld.GetUnit(id));
            if (u == nullptr || u->mHitPoints < hp) return true;
        }
        return false;
    };
    // Members of the attack commander's groups, and the least distance of
    // one of them to a human building.
    float slowest = 0.0f;
    const auto nearest = [&](size_t& members) {
        members = 0;
        double best = 1e9;
        for (const auto& group : commander.GetGroups())
            for (const ZVCPAttackSubGroup* sub : group->GetSubGroups())
                for (const ZVCPAttackSubGroupUnit* member : sub->GetMembers()) {
                    const ZVComplexUnit* u = member->GetUnit();
                    if (u == nullptr || u->mHitPoints <= 0) continue;
                    ++members;
                    const float v = u->GetMaxVelocity();
                    if (v > 0.0f && (slowest == 0.0f || v < slowest)) slowest = v;
                    for (const auto& [x, y] : humanTown)
                        best = std::min(best, std::hypot(double(u->GetTileX() - x), double(u->GetTileY() - y)));
                }
        return best;
    };
    uint32_t firstCombat = 0, grouped = 0, fought = 0;
    constexpr uint32_t kMost = 45 * kMinute;
    for (uint32_t t = 0; t < kMost && fought == 0; t += kMinute / 6) {
        RunUntil([] { return false; }, kTicksPerMinute / 6);
        const uint32_t now = ZVGetSimulationClock().mNowMs;
        if (firstCombat == 0 && cp->GetParameters().mInitialTimerSet != 0)
            firstCombat = cp->GetParameters().mNextTimeForCombat;
        size_t members = 0;
        const double d = nearest(members);
        if (grouped == 0 && members > 0) grouped = now;
        if (members > 0 && d <= kInTown && harmed()) fought = now;
    }
    const ZVCPParameters& p = cp->GetParameters();
    ASSERT_NE(firstCombat, 0u);
    ASSERT_LE(firstCombat, uint32_t(p.mAttackDelayOverallMaximum) * kMinute + 1000u);
    // The first timed attack (drawn between the delays and clamped to the
    // overall minimum and maximum, 10 and 40 minutes) asks the personnel
    // for soldiers: the pooled ones at once, the rest trained at a barracks
    // in 15 s each, so a group holds soldiers within a minute of it.
    ASSERT_NE(grouped, 0u) << "no attack group held a soldier in " << kMost / kMinute << " minutes";
    EXPECT_LE(grouped, firstCombat + kMinute);
    // Then its sub-group gathers (at most 30 s for its assembly) and walks
    // to the human's town: the start's farthest distance to a human
    // building, twice over for the way around the terrain, at the slowest
    // member's speed, and a minute to meet the defenders and strike.
    ASSERT_NE(fought, 0u) << "no soldier of an attack group fought in the human's town in " << kMost / kMinute
                          << " minutes";
    ASSERT_GT(slowest, 0.0f);
    const uint32_t walk = uint32_t(2.0 * apart / double(slowest) * 1000.0);
    EXPECT_LE(fought, firstCombat + kMinute + 30000u + walk + kMinute)
        << "apart " << apart << " tiles, slowest " << slowest << " tiles/s";
    std::printf("attack: first timed attack %u ms, a group held soldiers at %u ms, fought in the town at %u ms\n",
                firstCombat, grouped, fought);
}

// A computer player whose town centre falls early, with its villagers and a
// stock for a new one (275 wood, 100 stone) left, raises a new town centre:
// its farms want their building, the town centre, again at the first
// building check after the opening (a check every 30 s, the queue served
// every 3 s). One that keeps its town centre never orders a second one (the
// town centre stands once).
TEST_F(HeadlessComputerMatch, AComputerPlayerThatLostItsTownCentreRaisesANewOne)
{
    HeadlessDescriptors descriptors(mPath);
    constexpr uint32_t kBound = kOpening + kMinute;
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "town centre lost" : "town centre kept");
        Begin(4242, 7);
        ASSERT_FALSE(HasFatalFailure());
        ZVComputerPlayer* cp = mEnemy->GetComputerPlayer();
        RunUntil([] { return false; }, kTicksPerMinute);
        const std::vector<ZVComplexUnit*> first = Units(mEnemy, kTownCentreClass);
        ASSERT_EQ(first.size(), 1u);
        const uint32_t old = first.front()->GetID();
        if (lost) first.front()->TakeDamage(nullptr, first.front()->GetMaxHitPoints() * 4, 0, false, false);
        RunUntil([] { return false; }, 1);
        ASSERT_FALSE(mEnemy->IsDefeated());
        uint32_t raised = 0;
        bool ordered = false;
        for (uint32_t now = ZVGetSimulationClock().mNowMs; now < kBound && raised == 0;
             now = ZVGetSimulationClock().mNowMs) {
            // Its stock is kept for a town centre up to the check.
            mEnemy->SetResource(3, std::max(mEnemy->GetResource(3), 1000));
            mEnemy->SetResource(4, std::max(mEnemy->GetResource(4), 500));
            RunUntil([] { return false; }, 10);
            ordered = ordered || cp->GetBuildManager().IsClassQueued(uint32_t(kTownCentreClass));
            for (const ZVComplexUnit* centre : Units(mEnemy, kTownCentreClass))
                if (centre->GetID() != old) raised = ZVGetSimulationClock().mNowMs;
        }
        if (lost) {
            ASSERT_NE(raised, 0u) << "no town centre placed by " << kBound << " ms";
            EXPECT_GT(raised, kOpening) << "the building check waits for the opening's end";
        } else {
            EXPECT_EQ(raised, 0u) << "a second town centre";
            EXPECT_FALSE(ordered) << "a second town centre ordered";
            EXPECT_EQ(Units(mEnemy, kTownCentreClass).size(), 1u);
        }
        End();
        mStart.clear();
    }
}
