// A computer player and the units a scenario gives it, takes from it or
// orders itself, in a whole game of the sample data: soldiers the scenario
// hands to the computer player join its personnel's pool, soldiers it hands
// away leave it, and soldiers the scenario orders are given up by the
// personnel and not taken back when they stand idle again. A game saved
// after the effects goes on after the load as the unbroken game.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "halvenmoor/ai/strategy/ZVArtificialIntelligence.h"
#include "halvenmoor/ai/strategy/ZVCPCombatManager.h"
#include "halvenmoor/ai/strategy/ZVCPPersonnel.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/ai/tactics/ZVCPAttackCommander.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/shell/tests/HeadlessSampleWorld.h"
#include "halvenmoor/shell/tests/HeadlessScratchSaves.h"
#include "halvenmoor/shell/tests/TestFiles.h"

namespace {

constexpr int32_t kSpearmanClass = 20;
constexpr uint32_t kTicks = 200;

// Brings a whole game up and down around each test. The scheduler is a member, so each test has
// its own, and the game reaches it through the global pointer that SetUp sets.
class HeadlessScenarioTakeOver : public ::testing::Test, protected HeadlessSampleWorld, protected HeadlessScratchSaves {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(GameFolder().empty()) << "CORVANE_GAME_DIR is not set";
        for (const std::string& problem : Start(GameFolder())) ADD_FAILURE() << problem;
        gArtificialIntelligence = &mScheduler;
    }
    void TearDown() override
    {
        // The game ends while the global still points at the scheduler. The pointer is cleared
        // next, because the scheduler dies with the fixture, and the save thread is stopped before
        // the world.
        End();
        gArtificialIntelligence = nullptr;
        gSaveLoadThreadManager.Stop();
        Stop();
    }
    // Starts the two-town game and returns its computer player, or null when the scratch folder or
    // the start failed. A caller must check for null before going on.
    ZVComputerPlayer* Begin()
    {
        UseScratchSaves();
        // A fatal failure inside a helper ends that helper alone, so it has to be asked for here.
        if (HasFatalFailure()) return nullptr;
        const float at[2][2] = {{40.0f, 44.0f}, {50.0f, 60.0f}};
        const std::string problem = StartTwoTowns(4242, at);
        EXPECT_EQ(problem, "");
        if (!problem.empty()) return nullptr;
        mScheduler.RebuildPlayerList(gWorld);
        return Computer();
    }
    // Asked anew at each call, because a load replaces the game. A pointer taken before
    // ExpectSaveGoesOnAlike must not be used after it.
    static ZVComputerPlayer* Computer() { return dynamic_cast<ZVComputerPlayer*>(gWorld.GetPlayer(2)); }
    static ZVScenarioManager& Scenario() { return *gWorld.GetScenarioManager(); }
    // Adds a scenario object made of these units and returns its index. Objects are appended at
    // the end, so the indices of earlier ones stay right: with three objects present the new one
    // is 3.
    static uint32_t Object(const std::vector<ZVComplexUnit*>& units)
    {
        ZVScenarioManager& s = Scenario();
        s.mObjects.push_back(std::make_unique<ZVSMObject>());
        std::vector<uint32_t> ids;
        for (const ZVComplexUnit* u : units) ids.push_back(u->GetID());
        s.mObjects.back()->SetUnits(ids);
        return uint32_t(s.mObjects.size() - 1);
    }
    // Carries out one object effect at once, without a trigger. The caller fills in the fields its
    // kind of effect needs.
    static void Fire(uint32_t kind, const std::function<void(ZVSMEffect&)>& setUp)
    {
        ZVSMEffect e;
        e.mFamily = ZVSMEffect::kObject;
        e.mObjectKind = kind;
        setUp(e);
        e.Execute(0, Scenario());
    }
    static void GiveTo(uint32_t object, const RTSPlayer& player)
    {
        // Selector 6 + n names player n.
        Fire(ZVSMEffect::kSetObjectOwner, [&](ZVSMEffect& e) {
            e.mTargetObject = object;
            e.mNewOwner = 6 + player.GetPlayerNumber();
        });
    }
    // Whether the computer player's personnel or attack groups hold the unit.
    static bool Holds(const ZVComputerPlayer& cp, const ZVComplexUnit& unit)
    {
        // Either answer is enough: a soldier that has moved from the pool into a gathering group
        // still counts as held.
        auto& combat = const_cast<ZVComputerPlayer&>(cp).GetCombatManager();
        return combat.GetPersonnel().IsPooled(unit) || combat.GetAttackCommander().IsInGatheringGroup(&unit);
    }
    // Saved now, the game runs on; loaded, it runs on alike.
    void ExpectSaveGoesOnAlike(const char* name)
    {
        ASSERT_EQ(ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        // The predicate is always false, so the run does not stop early and both runs are asked
        // for the same number of ticks.
        const std::vector<uint32_t> unbroken = RunUntil([] { return false; }, kTicks);
        // The first game is ended and a fresh simulation attached before the load, so that the
        // second run starts from the saved file and not from what the first one left.
        End();
        AttachFreshSimulation();
        ASSERT_EQ(ZVLoadGame(UWideString(name), true, true, UWideString(kzvSavedGamesFolder), false), 0)
            << static_cast<const char*>(gLoadSaveErrorMessage);
        const std::vector<uint32_t> loaded = RunUntil([] { return false; }, kTicks);
        // Whole vectors are compared, so a difference in length fails as well as a difference in
        // one value.
        EXPECT_EQ(loaded, unbroken);
    }

    ZVArtificialIntelligence mScheduler;
};

} // namespace

TEST_F(HeadlessScenarioTakeOver, SoldiersGivenToTheComputerJoinItsPoolAndSoldiersGivenAwayLeaveIt)
{
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    std::vector<ZVComplexUnit*> given;
    for (int i = 0; i < 2; ++i) {
        // The two stand at centre.x - 3 and centre.x - 1. The computer's own soldier goes to
        // centre.x + 3 in the same row, so no two share a tile.
        ZVComplexUnit* u = Place(mPlayer, kSpearmanClass, int32_t(centre.x) - 3 + 2 * i, int32_t(centre.y) - 4);
        ASSERT_NE(u, nullptr);
        given.push_back(u);
    }
    ZVComplexUnit* own = Place(cp, kSpearmanClass, int32_t(centre.x) + 3, int32_t(centre.y) - 4);
    ASSERT_NE(own, nullptr);
    RunUntil([] { return false; }, 2);
    ASSERT_TRUE(Holds(*cp, *own));
    // Counted after the computer's own soldier is placed, so it is part of this number.
    const size_t before = Units(cp, kSpearmanClass).size();

    GiveTo(Object(given), *cp);
    RunUntil([] { return false; }, 2);
    // The list is read again from the player instead of using the old pointers, as a handover need
    // not keep the same unit objects.
    const std::vector<ZVComplexUnit*> now = Units(cp, kSpearmanClass);
    ASSERT_EQ(now.size(), before + 2);
    for (const ZVComplexUnit* u : now) EXPECT_TRUE(Holds(*cp, *u)) << "unit " << u->GetID();
    EXPECT_TRUE(Units(mPlayer, kSpearmanClass).empty());

    // The computer's own soldier given to the human: its personnel lets go.
    own->Reference();
    GiveTo(Object({own}), *mPlayer);
    RunUntil([] { return false; }, 2);
    EXPECT_FALSE(Holds(*cp, *own));
    own->ReleaseReference();
    ASSERT_EQ(Units(mPlayer, kSpearmanClass).size(), 1u);
    // The unit now in the human's list is asked about too, apart from the old pointer.
    EXPECT_FALSE(Holds(*cp, *Units(mPlayer, kSpearmanClass).front()));
    // Two came and one went. With a count of 1 before, the computer had 3 after the first handover
    // and has 2 now.
    EXPECT_EQ(Units(cp, kSpearmanClass).size(), before + 1);

    ExpectSaveGoesOnAlike("given.zvs");
    ASSERT_NE(Computer(), nullptr);
    for (const ZVComplexUnit* u : Units(Computer(), kSpearmanClass)) EXPECT_TRUE(Holds(*Computer(), *u));
}

TEST_F(HeadlessScenarioTakeOver, SoldiersTheScenarioOrdersLeaveTheComputersPoolAndStayOutOfIt)
{
    ZVComputerPlayer* cp = Begin();
    ASSERT_NE(cp, nullptr);
    const ZVTown* town = cp->GetTownAt(0);
    ASSERT_NE(town, nullptr);
    const U2DPoint<long> centre = town->GetHull().GetCenter();
    std::vector<ZVComplexUnit*> ordered;
    for (int i = 0; i < 2; ++i) {
        ZVComplexUnit* u = Place(cp, kSpearmanClass, int32_t(centre.x) - 3 + 2 * i, int32_t(centre.y) - 4);
        ASSERT_NE(u, nullptr);
        // Being placed by the scenario does not by itself keep a soldier out of the pool: the
        // check after two ticks expects these to be held.
        u->mPlacedByScenario = 1;
        ordered.push_back(u);
    }
    ZVComplexUnit* free = Place(cp, kSpearmanClass, int32_t(centre.x) + 3, int32_t(centre.y) - 4);
    ASSERT_NE(free, nullptr);
    RunUntil([] { return false; }, 2);
    for (const ZVComplexUnit* u : ordered) ASSERT_TRUE(Holds(*cp, *u));

    // Sent to the free soldier's side: the scenario orders them now.
    const uint32_t actors = Object(ordered), target = Object({free});
    Fire(ZVSMEffect::kObjectToObject, [&](ZVSMEffect& e) {
        e.mTargetObject = actors;
        e.mSecondObject = target;
        e.mDestination = 2;
    });
    // No tick has run since the effect, so it is the effect itself that must set the flag and make
    // the personnel let go.
    for (const ZVComplexUnit* u : ordered) {
        EXPECT_EQ(u->mScenarioControlled, 1);
        EXPECT_FALSE(Holds(*cp, *u)) << "unit " << u->GetID();
    }
    EXPECT_TRUE(Holds(*cp, *free));
    // They arrive and stand idle; the personnel does not take them back.
    RunUntil([] { return false; }, kTicks);
    for (const ZVComplexUnit* u : ordered) EXPECT_FALSE(Holds(*cp, *u)) << "unit " << u->GetID();
    // The id is kept because it still names the soldier after the load, when the pointers in the
    // list do not.
    const uint32_t firstId = ordered[0]->GetID();

    ExpectSaveGoesOnAlike("ordered.zvs");
    const auto* loaded = dynamic_cast<const ZVComplexUnit*>(gWorld.GetUnit(firstId));
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(Computer(), nullptr);
    EXPECT_EQ(loaded->mScenarioControlled, 1);
    EXPECT_FALSE(Holds(*Computer(), *loaded));
}
