// The effect families at work: each row makes one effect, a trigger of the
// always-true condition fires it on the scenario's first evaluation, and the
// row checks what changed in the world, the manager or what was asked of
// the game's services.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "halvenmoor/players/ZVPlayerServices.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

// What the services were asked, in order.
struct Asked {
    std::vector<std::string> calls;
    // The log is one list for all services, so comparing it whole checks the order of calls as
    // well as the absence of others.
    void Add(const std::string& call) { calls.push_back(call); }
};

// The services are global tables of callbacks. SetUp fills them with recorders that write into
// this object's log, and TearDown puts empty tables back. A test then fires one effect and
// compares the log or the state of the manager and players.
class EffectsTest : public ScenarioFixture {
protected:
    void SetUp() override
    {
        ZVSMGameServices& g = ZVGetScenarioGameServices();
        // std::to_string prints a bool as 1 or 0, and the cast cuts the milliseconds to a whole
        // number, hence entries such as "cycle 1 250".
        g.setCycleTime = [this](bool on, float ms) { asked.Add("cycle " + std::to_string(on) + " " + std::to_string(int(ms))); };
        g.setPrecipitation = [this](uint8_t on) { asked.Add("rain " + std::to_string(on)); };
        g.setAmbientSounds = [this](uint8_t on) { asked.Add("ambient " + std::to_string(on)); };
        g.endScenario = [this](int32_t outcome) { asked.Add("end " + std::to_string(outcome)); };
        g.stopSounds = [this] { asked.Add("stop sounds"); };
        gPlayerServices.mStanceChanged = [this](uint32_t p, uint32_t q, int32_t stance) {
            asked.Add("stance " + std::to_string(p) + " " + std::to_string(q) + " " + std::to_string(stance));
        };
        ZVSMComputerPlayers& ai = ZVGetScenarioComputerPlayers();
        ai.setActive = [this](int32_t p, bool on) { asked.Add("ai " + std::to_string(p) + " " + std::to_string(on)); };
        // Player 2 is the computer player here. The level is written for anyone, but only the
        // result says whether it counts, so an effect must look at the result before it goes on to
        // setDifficulty.
        ai.getDifficultyLevel = [this](int32_t p, int32_t& level) {
            level = aiLevel;
            return p == 2;
        };
        ai.setDifficulty = [this](int32_t p, int32_t level, int32_t slider) {
            asked.Add("level " + std::to_string(p) + " " + std::to_string(level) + " " + std::to_string(slider));
        };
        // Only the kind is noted and the effect is not carried out; these tests check that it
        // arrives, not what it does.
        ai.execute = [this](const ZVSMEffect& e, ZVScenarioManager&) { asked.Add("ai kind " + std::to_string(e.mAIKind)); };
        ZVSMDisplay& d = ZVGetScenarioDisplay();
        // Effects that show or play something compare their players with this number. It is 1, so
        // selector 7 is the local player, 8 the computer player 2 and 9 the human player 3, while
        // selector 3 covers both humans.
        d.localPlayer = [this] { return local; };
        d.fadeIn = [this](uint32_t ms) { asked.Add("fade in " + std::to_string(ms)); };
        d.fadeOut = [this](uint32_t ms) { asked.Add("fade out " + std::to_string(ms)); };
        d.refreshObjectives = [this] { asked.Add("objectives"); };
        d.rebuildMiniMap = [this] { asked.Add("minimap"); };
    }
    void TearDown() override
    {
        // The recorders hold a pointer to this fixture. Replacing whole tables also removes
        // callbacks that a single test added, such as the music and chat ones.
        ZVGetScenarioGameServices() = ZVSMGameServices();
        gPlayerServices.mStanceChanged = nullptr;
        ZVGetScenarioComputerPlayers() = ZVSMComputerPlayers();
        ZVGetScenarioDisplay() = ZVSMDisplay();
    }
    // An effect of the family, set up by the row, in a trigger of the
    // always-true condition; the game starts and takes its first step.
    ZVSMEffect& Fire(uint32_t family, const std::function<void(ZVSMEffect&)>& setUp)
    {
        // Make and Run are separate so that a test can prepare an effect without firing it, or
        // fire it from a cinematic trigger or after a delay.
        ZVSMEffect& e = Make(family, setUp);
        Run(manager.GetEffectIndex(&e));
        return e;
    }
    ZVSMEffect& Make(uint32_t family, const std::function<void(ZVSMEffect&)>& setUp)
    {
        // The new effect goes in at the index equal to the current count, so it is the last one,
        // and tests may name it by the size less one.
        ZVSMEffect* e = manager.NewEffect(uint32_t(manager.mEffects.size()));
        e->mFamily = family;
        setUp(*e);
        return *e;
    }
    // The order matters: the trigger must have its condition and effect before Start, and the
    // single step of 100 ms afterwards is the evaluation that fires it. With a delay of 0 the
    // effect has run when this returns.
    void Run(uint32_t effect, uint32_t delay = 0, uint8_t cinematic = 0)
    {
        ZVSMTrigger* t = manager.NewTrigger(uint32_t(manager.mTriggers.size()));
        t->mCinematic = cinematic;
        t->SetCondition(0, 0, 0);
        t->SetEffect(0, delay, effect);
        manager.Start();
        manager.Update(100.0f);
    }

    Asked asked;
    int32_t local = 1;
    int32_t aiLevel = 1;
};

// The rows reuse the effect's general fields: mHour is an hour for kind 0, a speed step for kind 4
// and an action for kind 6. The day begins at hour 6, so hour 23 is (23 - 6) / 24 and the default
// 9 is 3 / 24 = 0.125. Hour 30 reaches 24 / 24, a full day, and becomes 0.
TEST_F(EffectsTest, GameFamily)
{
    struct Case {
        const char* what;
        std::function<void(ZVSMEffect&)> setUp;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"hour 23 is 17/24 of the day", [](ZVSMEffect& e) { e.mGameKind = 0, e.mHour = 23; },
         [this] { EXPECT_FLOAT_EQ(world.GetTimeOfDay(), 17.0f * 0.0416666679f); }},
        {"hour 30 wraps to 0", [](ZVSMEffect& e) { e.mGameKind = 0, e.mHour = 30; },
         [this] { EXPECT_EQ(world.GetTimeOfDay(), 0.0f); }},
        {"the default hour 9", [](ZVSMEffect& e) { e.mGameKind = 0; },
         [this] { EXPECT_FLOAT_EQ(world.GetTimeOfDay(), 0.125f); }},
        {"a cycle time switches the override on", [](ZVSMEffect& e) { e.mGameKind = 1, e.mTime = 250; },
         [this] { EXPECT_EQ(asked.calls, (std::vector<std::string>{"cycle 1 250"})); }},
        {"cycle time 0 switches it off", [](ZVSMEffect& e) { e.mGameKind = 1, e.mTime = 0; },
         [this] { EXPECT_EQ(asked.calls, (std::vector<std::string>{"cycle 0 0"})); }},
        {"a cinematic at speed step 0",
         [](ZVSMEffect& e) { e.mGameKind = 4, e.mHour = 0, e.mTargetArea = 1, e.mFlag = 1; },
         [this] {
             // A cinematic started by an effect shows in the manager and in the world alike, and
             // both have to agree. Speed step 0 is a tenth of normal speed, not a standstill.
             EXPECT_TRUE(manager.IsCinematicPlaying());
             EXPECT_EQ(world.mCinematicMode.load(), 1);
             EXPECT_FLOAT_EQ(world.GetGameSpeed(), 0.1f);
             EXPECT_EQ(manager.mCinematicViewArea, 1u);
             EXPECT_EQ(manager.mCinematicUnitsActive, 1);
         }},
        {"counter started", [](ZVSMEffect& e) { e.mGameKind = 6, e.mHour = 0, e.mExtraText = "Left", e.mTime = 90; },
         [this] {
             // The assertion stops the row here when there is no counter, before the lines below
             // follow the pointer. The effect gives 90 seconds and the counter keeps 90000
             // milliseconds.
             ASSERT_NE(manager.mCounter, nullptr);
             EXPECT_EQ(manager.mCounter->mText, UWideString("Left"));
             EXPECT_EQ(manager.mCounter->mLength, 90000);
         }},
        {"counter action 3 removes it",
         [](ZVSMEffect& e) {
             e.mGameKind = 6, e.mHour = 3;
             e.mSerialNumber = 1;
         },
         [this] { EXPECT_EQ(manager.mCounter, nullptr); }},
        {"weather and environment", [](ZVSMEffect& e) { e.mGameKind = 7, e.mFlag = 1, e.mOption2 = 0, e.mText = "Dusk", e.mTime = 0; },
         [this] {
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"rain 1", "ambient 0"}));
             EXPECT_EQ(manager.mEnvironmentName, UWideString("Dusk"));
         }},
        {"the next scenario is this one won", [](ZVSMEffect& e) { e.mGameKind = 8; },
         [this] {
             // The sounds are stopped before the end is announced, and the log holds them in that
             // order.
             EXPECT_EQ(manager.mGameOverState, 1u);
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"stop sounds", "end 1"}));
         }},
        {"a kind above the family's does nothing", [](ZVSMEffect& e) { e.mGameKind = 9, e.mHour = 23; },
         [this] {
             // The hour 23 is set on purpose: were this kind taken for kind 0, the time would move
             // to about 0.708 instead of staying at the 0.35 set before the row.
             EXPECT_FLOAT_EQ(world.GetTimeOfDay(), 0.35f);
             EXPECT_TRUE(asked.calls.empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.Reset();
        asked.calls.clear();
        // No row expects 0.35 as the result of a time change, so a time that was never set can't
        // pass for one that was.
        world.SetTimeOfDay(0.35f);
        world.SetGameSpeed(1.0f);
        // The removal row needs a counter to remove, or the null it expects would prove nothing.
        // It has to start after Reset and before Fire. The row is found by its text, so a change
        // of wording must be made in both places.
        if (std::string(c.what) == "counter action 3 removes it") manager.StartCounter("x", 5, false, false);
        Fire(ZVSMEffect::kGame, c.setUp);
        c.check();
    }
}

// An end asked for while a cinematic message is showing is put off, not lost: the effect goes back
// among the pending ones with its fired mark cleared, and is tried again on later steps until the
// dialogue is done.
TEST_F(EffectsTest, EndCinematicWaitsForTheDialogue)
{
    manager.StartCinematic();
    ZVSMDialogMessage m;
    m.mDuration = 1000;
    m.mCinematic = 1;
    manager.AddDialogMessage(m);
    // Shown at once (the first update), then gone after its second.
    Make(ZVSMEffect::kGame, [](ZVSMEffect& e) { e.mGameKind = 5; });
    // Fire would use an ordinary trigger; this one is marked as belonging to the cinematic, which
    // is already playing when the effect comes up.
    Run(uint32_t(manager.mEffects.size() - 1), 0, 1);
    EXPECT_EQ(manager.mCinematicFinishing, 0) << "the message still shows";
    ASSERT_EQ(manager.mPendingEffects.size(), 1u) << "the effect is armed again";
    EXPECT_EQ(manager.mPendingEffects[0].mFired, 0);
    // Once the message has gone, the next evaluation's firing ends it.
    for (int i = 0; i < 15 && manager.mCinematicFinishing == 0; ++i) manager.Update(100.0f);
    // The message lasts 1000 ms and the loop allows up to 15 steps of 100 ms, so there is room for
    // it to run out. The limit keeps a cinematic that never ends from hanging the test.
    EXPECT_EQ(manager.mCinematicFinishing, 1);
    EXPECT_TRUE(manager.mPendingEffects.empty());
}

// Action 0 switches a trigger on and clears its hold start, 1 switches it off, and 3 clears the
// fired mark so that it may fire again. Action 2 leaves both marks as they were here, as does the
// unknown action 4.
TEST_F(EffectsTest, TriggerFamily)
{
    struct Case {
        uint32_t action;
        uint8_t active, fired;
    } cases[] = {
        {0, 1, 1},  // activated, and no longer holding
        {1, 0, 1},
        {2, 1, 1},
        {3, 1, 0},
        {4, 1, 1},  // nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        manager.Reset();
        // The target takes index 0 before Fire adds its own trigger behind it, so mTrigger = 0
        // names the target and not the trigger that carries the effect.
        ZVSMTrigger* target = manager.NewTrigger(0);
        // Each mark starts opposite to what its action should leave: inactive for the action that
        // activates, active for the one that switches off, fired for the one that clears. An
        // action that did nothing would show.
        target->mActive = c.action == 0 ? 0 : 1;
        target->mFired = 1;
        target->mHoldStart = 700;
        // With a condition that could hold, the target might fire in the same step and change the
        // very marks under test.
        target->SetCondition(0, 0, 1);  // a camera path playing: never true here
        Fire(ZVSMEffect::kTrigger, [&](ZVSMEffect& e) { e.mTriggerAction = c.action, e.mTrigger = 0; });
        EXPECT_EQ(target->mActive, c.active);
        EXPECT_EQ(target->mFired, c.fired);
        if (c.action == 0) {
            EXPECT_EQ(target->mHoldStart, 0u);
        }
    }
    // A missing trigger: nothing, no crash.
    manager.Reset();
    Fire(ZVSMEffect::kTrigger, [](ZVSMEffect& e) { e.mTriggerAction = 1, e.mTrigger = 40; });
    // The one trigger is the one Fire made, so naming number 40 has not brought any into being.
    EXPECT_EQ(manager.mTriggers.size(), 1u);
}

// Mode 0 sets, 1 adds and 2 subtracts. Among the values, 1 stands for all five resources, 2 for
// resource 4, 3 for resource 5 and 6 for resource 6, while 0 draws one of 2 to 6. Values from 8 up
// reach other numbers of the player, such as the population limit, the difficulty or the match
// tables.
TEST_F(EffectsTest, PlayerFamilyResources)
{
    struct Case {
        const char* what;
        uint32_t selector, value, mode;
        const char* amount;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"mode 2 lowers resource 4", 7, 2, 2, "50", [this] { EXPECT_EQ(P(1).GetResource(4), 50); }},
        {"value 1 lowers all five", 7, 1, 2, "50",
         [this] {
             for (int32_t r : {2, 3, 4, 5, 6}) EXPECT_EQ(P(1).GetResource(r), 50) << r;
         }},
        {"mode 0 sets", 7, 3, 0, "7", [this] { EXPECT_EQ(P(1).GetResource(5), 7); }},
        {"mode 1 adds, for every human", 3, 6, 1, "5",
         [this] {
             // Selector 3 covers players 1 and 3, who go from 100 to 105; the computer player
             // keeps 100.
             EXPECT_EQ(P(1).GetResource(6), 105);
             EXPECT_EQ(P(3).GetResource(6), 105);
             EXPECT_EQ(P(2).GetResource(6), 100);
         }},
        {"value 0 draws its value once per listed player", 3, 0, 1, "1",
         [this] {
             // The count is asserted first because the next line indexes into the draws. Two
             // listed players make two draws, so they may get different resources from one effect.
             ASSERT_EQ(draws.size(), 2u);
             EXPECT_EQ(draws[0], (std::pair<int32_t, int32_t>{2, 6}));
             // The fixed walk draws 2 (resource 4) then 3 (resource 5).
             EXPECT_EQ(P(1).GetResource(4), 101);
             EXPECT_EQ(P(3).GetResource(5), 101);
         }},
        {"a text that is no number is 0", 7, 2, 0, "many", [this] { EXPECT_EQ(P(1).GetResource(4), 0); }},
        {"campaign variable 11", 7, 12, 1, "4", [this] { EXPECT_EQ(P(1).mMatchValues[1], 7u); }},
        {"tribute received of resource 3", 7, 24, 1, "10",
         [this] {
             // The tribute goes to two places: the match table adds 10 to the 3 it was given, and
             // the player's statistic starts from nothing.
             EXPECT_EQ(P(1).mMatchTable[1][1], 13u);
             EXPECT_EQ(P(1).mStatistics.GetStatistic(18), 10u);
         }},
        {"value 61 set", 7, 61, 0, "12", [this] { EXPECT_EQ(P(1).mAuxValue, 12u); }},
        {"value 62 cleared by amount 0 in any mode", 7, 62, 1, "0", [this] { EXPECT_EQ(P(1).mFlagsAToD[1], 0); }},
        {"difficulty set above 2 is 2", 8, 10, 0, "7",
         [this] { EXPECT_EQ(asked.calls, (std::vector<std::string>{"level 2 2 9"})); }},
        {"difficulty added is held at 0", 8, 10, 1, "-5",
         [this] { EXPECT_EQ(asked.calls, (std::vector<std::string>{"level 2 0 3"})); }},
        {"a human has no difficulty", 7, 10, 0, "1", [this] { EXPECT_TRUE(asked.calls.empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.Reset();
        asked.calls.clear();
        draws.clear();
        // This takes the fixed walk back to its start, so the row that draws gets 2 and then 3
        // whatever the rows before it have drawn.
        next = 0;
        // These starting values make set, add and subtract tell apart: from 100, an amount of 50
        // in mode 2 leaves 50, and from 3, adding 4 leaves 7. The flag starts at 1 because the row
        // for value 62 expects it cleared by an amount of 0 in mode 1, where plain adding would
        // leave it at 1.
        for (uint32_t p = 1; p <= 3; ++p) {
            for (int32_t r = 2; r <= 6; ++r) P(p).SetResource(r, 100);
            P(p).mMatchValues[1] = 3;
            P(p).mMatchTable[1][1] = 3;
            P(p).mFlagsAToD[1] = 1;
        }
        Fire(ZVSMEffect::kPlayer, [&](ZVSMEffect& e) {
            e.mPlayerKind = ZVSMEffect::kResource, e.mPlayer = c.selector;
            e.mResourceKind = c.value, e.mResourceMode = c.mode, e.mAmountText = c.amount;
        });
        c.check();
    }
}

// Adding 25 to a base of 200 makes a limit of 225. The replay copies hold that result as a set
// (mode 0, "225") and not the addition, so replaying them any number of times gives the same
// limit.
TEST_F(EffectsTest, PopulationLimitReplaysForItsOwnPlayerAlone)
{
    P(1).mBasePopulationLimit = 200;
    P(3).mBasePopulationLimit = 200;
    Fire(ZVSMEffect::kPlayer, [](ZVSMEffect& e) {
        e.mPlayerKind = ZVSMEffect::kResource, e.mPlayer = 3, e.mResourceKind = 8, e.mResourceMode = 1, e.mAmountText = "25";
    });
    EXPECT_EQ(P(1).mPopulationBonusA, 25);
    EXPECT_EQ(P(3).mPopulationBonusA, 25);
    ASSERT_EQ(manager.mReplayEffects.size(), 2u) << "one copy per listed player";
    // The effect named both humans by selector 3, but each copy names one player, 7 or 9. A copy
    // that kept selector 3 would write one player's limit to both, which goes wrong as soon as
    // their limits differ.
    EXPECT_EQ(manager.mReplayEffects[0]->mPlayer, 7u);
    EXPECT_EQ(manager.mReplayEffects[1]->mPlayer, 9u);
    EXPECT_EQ(manager.mReplayEffects[0]->mResourceMode, 0u);
    EXPECT_EQ(manager.mReplayEffects[0]->mAmountText, UWideString("225"));
    // Replayed (a loaded game), the copies set the same limit again.
    P(1).mPopulationBonusA = 0;
    // Player 1 has lost the bonus and gets it back as 225 - 200 = 25. Player 3 still has it and
    // must stay at 25; a replay that added would make it 50.
    manager.FireReplayEffects();
    EXPECT_EQ(P(1).mPopulationBonusA, 25);
    EXPECT_EQ(P(3).mPopulationBonusA, 25);
}

// One field serves several kinds: mUseAreaB makes diplomacy mutual in kind 3 and closes or opens
// the zone in kind 6. An objective number of 0 only refreshes the display, 1 gives all objectives,
// and from 2 on the number less 2 is the place in the list, so 3 gives entry 1.
TEST_F(EffectsTest, PlayerFamilyStates)
{
    struct Case {
        const char* what;
        std::function<void(ZVSMEffect&)> setUp;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"victory on player 0 does nothing", [](ZVSMEffect& e) { e.mPlayerKind = 0, e.mPlayer = 0; },
         [this] {
             // Player 0 can be named by a selector, yet gets no quit state and causes no call.
             EXPECT_EQ(P(0).GetQuitState(), 0);
             EXPECT_TRUE(asked.calls.empty());
         }},
        {"victory for the local human", [](ZVSMEffect& e) { e.mPlayerKind = 0, e.mPlayer = 7; },
         [this] {
             EXPECT_EQ(P(1).GetQuitState(), 1);
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"minimap"}));
         }},
        {"defeat stops a computer player", [](ZVSMEffect& e) { e.mPlayerKind = 2, e.mPlayer = 8; },
         [this] {
             // Quit state 2 is defeat, 1 victory. A beaten computer player is also switched off,
             // which the log shows as "ai 2 0".
             EXPECT_EQ(P(2).GetQuitState(), 2);
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"ai 2 0"}));
         }},
        {"mutual diplomacy changes both ways",
         [](ZVSMEffect& e) { e.mPlayerKind = 3, e.mPlayer = 7, e.mOtherPlayers = 8, e.mDiplomacyStance = 2, e.mUseAreaB = 1; },
         [this] {
             // The stance towards player 3, whom the effect does not name, keeps the 1 that the
             // loop gave it.
             EXPECT_EQ(P(1).GetStance(2), 2);
             EXPECT_EQ(P(2).GetStance(1), 2);
             EXPECT_EQ(P(1).GetStance(3), 1);
             // The computer player is told; the human is not.
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"stance 2 1 2"}));
         }},
        {"a computer player's one-way diplomacy is told to it",
         [](ZVSMEffect& e) { e.mPlayerKind = 3, e.mPlayer = 8, e.mOtherPlayers = 9, e.mDiplomacyStance = 0, e.mUseAreaB = 0; },
         [this] {
             EXPECT_EQ(P(2).GetStance(3), 0);
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"stance 2 3 0"}));
         }},
        {"an alliance is not told", [](ZVSMEffect& e) { e.mPlayerKind = 3, e.mPlayer = 8, e.mOtherPlayers = 9, e.mDiplomacyStance = 1, e.mUseAreaB = 1; },
         [this] { EXPECT_TRUE(asked.calls.empty()); }},
        {"diplomacy towards the player itself is skipped",
         [](ZVSMEffect& e) { e.mPlayerKind = 3, e.mPlayer = 7, e.mOtherPlayers = 7, e.mDiplomacyStance = 2, e.mUseAreaB = 1; },
         [this] { EXPECT_EQ(P(1).GetStance(1), 1); }},
        {"one-way diplomacy", [](ZVSMEffect& e) { e.mPlayerKind = 3, e.mPlayer = 7, e.mOtherPlayers = 8, e.mDiplomacyStance = 2, e.mUseAreaB = 0; },
         [this] {
             EXPECT_EQ(P(1).GetStance(2), 2);
             EXPECT_EQ(P(2).GetStance(1), 1);
         }},
        {"fade in for the local player", [](ZVSMEffect& e) { e.mPlayerKind = 7, e.mPlayer = 7, e.mValueA = 800; },
         [this] { EXPECT_EQ(asked.calls, (std::vector<std::string>{"fade in 800"})); }},
        {"fade in for another player shows nothing", [](ZVSMEffect& e) { e.mPlayerKind = 7, e.mPlayer = 9, e.mValueA = 800; },
         [this] { EXPECT_TRUE(asked.calls.empty()); }},
        {"fade out outside a cinematic does nothing", [](ZVSMEffect& e) { e.mPlayerKind = 8, e.mPlayer = 7, e.mValueA = 800; },
         [this] { EXPECT_TRUE(asked.calls.empty()); }},
        {"reveal all", [](ZVSMEffect& e) { e.mPlayerKind = 9, e.mPlayer = 9, e.mValueA = 0, e.mUseArea = 1; },
         [this] { EXPECT_TRUE(P(3).mRevealAll); }},
        {"objective 0 only refreshes", [](ZVSMEffect& e) { e.mPlayerKind = 11, e.mPlayer = 7, e.mObjective = 0; },
         [this] {
             EXPECT_TRUE(manager.mObjectiveStates[1].empty());
             EXPECT_EQ(asked.calls, (std::vector<std::string>{"objectives"}));
         }},
        {"every objective given at once is read", [](ZVSMEffect& e) { e.mPlayerKind = 11, e.mPlayer = 9, e.mObjective = 1; },
         [this] {
             // The loop sets up two objectives, so giving them all makes two states. They arrive
             // already read, while an objective given singly arrives unread.
             ASSERT_EQ(manager.mObjectiveStates[3].size(), 2u);
             EXPECT_EQ(manager.mObjectiveStates[3][1].mObjective, 1);
             EXPECT_EQ(manager.mObjectiveStates[3][1].mUnread, 0);
             EXPECT_TRUE(asked.calls.empty()) << "not the local player's";
         }},
        {"one objective given is unread", [](ZVSMEffect& e) { e.mPlayerKind = 11, e.mPlayer = 7, e.mObjective = 3; },
         [this] {
             ASSERT_EQ(manager.mObjectiveStates[1].size(), 1u);
             EXPECT_EQ(manager.mObjectiveStates[1][0].mObjective, 1);
             EXPECT_EQ(manager.mObjectiveStates[1][0].mUnread, 1);
         }},
        {"an objective beyond the list", [](ZVSMEffect& e) { e.mPlayerKind = 11, e.mPlayer = 7, e.mObjective = 9; },
         [this] { EXPECT_TRUE(manager.mObjectiveStates[1].empty()); }},
        {"a no-build zone with an exempt object", [](ZVSMEffect& e) { e.mPlayerKind = 6, e.mPlayer = 7, e.mUseAreaB = 1, e.mAreaB = 3, e.mObjectB = 2; },
         [this] { EXPECT_EQ(P(1).mNoBuildZones[3], (std::vector<uint32_t>{2})); }},
        {"the zone opened again", [](ZVSMEffect& e) { e.mPlayerKind = 6, e.mPlayer = 7, e.mUseAreaB = 0, e.mAreaB = 3, e.mObjectB = 2; },
         [this] { EXPECT_EQ(P(1).mNoBuildZones.count(3), 0u); }},
        {"the civilisation renamed", [](ZVSMEffect& e) { e.mPlayerKind = 12, e.mPlayer = 8, e.mNewName = "Reedfolk"; },
         [this] { EXPECT_EQ(P(2).mCivilizationName, UWideString("Reedfolk")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.Reset();
        asked.calls.clear();
        // Each stance starts at 1, so a row that sets 0 or 2 shows exactly which directions it
        // changed. The no-build zones are not emptied here: the row that opens zone 3 follows the
        // row that closed it and relies on that order.
        for (uint32_t p = 0; p <= 3; ++p) {
            P(p).SetQuitState(0);
            P(p).SetRevealAll(false);
            for (uint32_t q = 0; q <= 3; ++q) P(p).SetDiplomaticStance(q, 1);
        }
        // The objectives have to be in place before the effect runs, since it checks its number
        // against this list: 9 would be entry 7 of two and is ignored.
        manager.mMediaStrings.mObjectives.assign(2, ZVSMObjective{});
        for (auto& states : manager.mObjectiveStates) states.clear();
        Fire(ZVSMEffect::kPlayer, c.setUp);
        c.check();
    }
}

TEST_F(EffectsTest, AIEffectsGoThroughTheInstalledComputerPlayersOrNowhere)
{
    Fire(ZVSMEffect::kAI, [](ZVSMEffect& e) { e.mAIKind = 3; });
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"ai kind 3"}));
    // With an empty table in place the second effect must find no one to go to and still do no
    // harm. The log keeps the single entry from the first half.
    ZVGetScenarioComputerPlayers() = ZVSMComputerPlayers();
    manager.Reset();
    Fire(ZVSMEffect::kAI, [](ZVSMEffect& e) { e.mAIKind = 3; });
    EXPECT_EQ(asked.calls.size(), 1u);
}

} // namespace

namespace {

// Inherits the recorders and adds a clock: scenario time is moved in the same 100 ms steps as in
// Run, so RunTo may stop up to one step past the time asked for.
class CinematicTest : public EffectsTest {
protected:
    // Steps of 100 ms until the scenario time reaches ms.
    void RunTo(float ms)
    {
        while (manager.mScenarioTime < ms) manager.Update(100.0f);
    }
    // A kind just above the last game kind does nothing when it runs. Such effects can wait in the
    // pending list and be told apart by index without changing anything the test looks at.
    uint32_t Effect()
    {
        Make(ZVSMEffect::kGame, [](ZVSMEffect& e) { e.mGameKind = ZVSMEffect::kLastGameKind + 1; });
        return uint32_t(manager.mEffects.size() - 1);
    }
};

// The times in one line: the cinematic starts at 2000, is told to end at 11000, winds down for
// 3000 and is over at 14000, a length of 12000. Everything ordinary that was waiting is moved on
// by that length, as if the cinematic had taken no time.
TEST_F(CinematicTest, ATwelveSecondCinematicMovesOnWhatWaitedByTwelveSeconds)
{
    manager.Start();
    RunTo(2000.0f);
    const uint32_t plain = Effect(), cinematic = Effect();
    // Due at 7000, in the middle of the cinematic. It must not run there but wait, and its new
    // time is 7000 + 12000 = 19000, still ahead when the test stops at about 14100.
    manager.AddPendingEffect(plain, 7000, 0);
    // Due at 60000, long after the cinematic is over, so it is certain to be still waiting at the
    // end, when entries of the cinematic are thrown away.
    manager.AddPendingEffect(cinematic, 60000, 1);
    // The three triggers differ in what should move: this one is holding since 1000 and goes to
    // 13000, the second has a hold start of 0, which means not holding and must stay 0, and the
    // third belongs to the cinematic. All are inactive, so that no evaluation touches their hold
    // start.
    ZVSMTrigger* holding = manager.NewTrigger(0);
    holding->mHoldTime = 10;
    holding->mHoldStart = 1000;
    holding->SetCondition(0, 0, 1);  // never true here: not evaluated to fire
    holding->mActive = 0;
    ZVSMTrigger* idle = manager.NewTrigger(1);
    idle->mHoldTime = 10;
    idle->mActive = 0;
    ZVSMTrigger* shown = manager.NewTrigger(2);
    shown->mHoldTime = 10;
    shown->mHoldStart = 1500;
    shown->mCinematic = 1;
    shown->mActive = 0;
    // A speed other than the usual 1.0 shows that the end restores the saved speed and does not
    // simply go back to normal. It has to be set before the start, which is when it is saved.
    world.SetGameSpeed(1.5f);
    manager.StartCinematic();
    const float start = manager.mCinematicStartTime;
    EXPECT_EQ(start, manager.mScenarioTime);
    // Were the speed saved again here, the cinematic's own speed could replace the player's, and
    // the end would restore the wrong one.
    manager.StartCinematic();  // a second start changes nothing
    EXPECT_EQ(manager.mCinematicStartTime, start);
    EXPECT_FLOAT_EQ(manager.mSavedGameSpeed, 1.5f);
    RunTo(start + 9000.0f);
    manager.EndCinematic();
    const float finish = manager.mCinematicFinishTime;
    EXPECT_FLOAT_EQ(finish, manager.mScenarioTime + 3000.0f);
    RunTo(start + 10000.0f);
    // By now 1000 of the 3000 ms have passed. A second end that counted afresh would push the
    // finish back by that much.
    manager.EndCinematic();  // a skip while it ends changes nothing
    EXPECT_EQ(manager.mCinematicFinishTime, finish);
    // One step beyond the finish, so that the step which notices the end has surely been taken.
    RunTo(finish + 100.0f);
    EXPECT_FALSE(manager.IsCinematicPlaying());
    EXPECT_FLOAT_EQ(world.GetGameSpeed(), 1.5f);
    const uint32_t length = uint32_t(std::floor(finish - start));
    EXPECT_EQ(length, 12000u);
    ASSERT_EQ(manager.mPendingEffects.size(), 1u) << "the cinematic entry that did not run is dropped";
    EXPECT_EQ(manager.mPendingEffects[0].mEffect, plain);
    EXPECT_EQ(manager.mPendingEffects[0].mFireTime, 7000u + length);
    EXPECT_EQ(holding->mHoldStart, 1000u + length);
    EXPECT_EQ(idle->mHoldStart, 0u) << "a trigger not holding stays so";
    EXPECT_EQ(shown->mHoldStart, 1500u) << "a cinematic trigger is not moved";
}

// In a scenario that is itself a cinematic there is no winding down: EndCinematic wins the game at
// once, and without a further step the cinematic is over, the world's mode is back at 0 and the
// waiting message is gone, though it was not marked as the cinematic's.
TEST_F(CinematicTest, TheEndOfACinematicScenarioIsItsWin)
{
    manager.mCinematicScenario = 1;
    manager.Start();
    manager.StartCinematic();
    ZVSMDialogMessage m;
    m.mCinematic = 0;
    manager.AddDialogMessage(m);
    manager.EndCinematic();
    EXPECT_EQ(manager.mGameOverState, 1u);
    EXPECT_EQ(asked.calls, (std::vector<std::string>{"stop sounds", "end 1"}));
    EXPECT_FALSE(manager.IsCinematicPlaying());
    EXPECT_EQ(world.mCinematicMode.load(), 0);
    EXPECT_EQ(manager.GetDialogMessageCount(), 0u);
}

// Messages are cleared from both sides: the start throws out the ordinary ones that wait, the end
// throws out those of the cinematic. A message left at its defaults counts as ordinary.
TEST_F(CinematicTest, AStartDropsTheWaitingMessagesThatAreNotTheCinematics)
{
    ZVSMDialogMessage plain, own;
    own.mCinematic = 1;
    manager.AddDialogMessage(plain);
    manager.AddDialogMessage(own);
    manager.StartCinematic();
    ASSERT_EQ(manager.GetDialogMessageCount(), 1u);
    EXPECT_EQ(manager.mDialogMessages[0].mCinematic, 1);
    // Ending it drops the cinematic's own.
    manager.EndCinematic();
    EXPECT_EQ(manager.GetDialogMessageCount(), 0u);
    // The messages go as soon as the end is asked for, while the cinematic itself is still winding
    // down.
    EXPECT_EQ(manager.mCinematicEnding, 1);
}

} // namespace

namespace {

// The field mSeconds changes its meaning with the kind: seconds for dialogue and chat, where 5
// becomes 5000 ms, but a song number, an action level or a mood for the music kinds. Chat and
// music reach only the local player's machine; dialogue and questions are also recorded for
// others.
TEST_F(EffectsTest, MediaFamily)
{
    ZVSMGameServices& g = ZVGetScenarioGameServices();
    g.playSound = [this](const UWideString& name) { asked.Add("sound " + std::string(static_cast<const char*>(name))); };
    g.playSong = [this](uint32_t song) { asked.Add("song " + std::to_string(song)); };
    g.stopMusic = [this] { asked.Add("stop music"); };
    g.setMusicAction = [this](uint32_t level) { asked.Add("action " + std::to_string(level)); };
    g.setMusicMood = [this](uint32_t mood) { asked.Add("mood " + std::to_string(mood)); };
    ZVSMDisplay& d = ZVGetScenarioDisplay();
    d.chatLine = [this](const UWideString& text, uint32_t ms) {
        asked.Add("chat " + std::string(static_cast<const char*>(text)) + " " + std::to_string(ms));
    };
    d.textsChanged = [this] { asked.Add("texts"); };
    struct Case {
        const char* what;
        std::function<void(ZVSMEffect&)> setUp;
        std::vector<std::string> calls;  // on the machine of local player 1
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a sound", [](ZVSMEffect& e) { e.mMediaKind = 0, e.mMediaName = "horn"; }, {"sound horn"}, [] {}},
        {"an empty sound stops them", [](ZVSMEffect& e) { e.mMediaKind = 0; }, {"sound "}, [] {}},
        {"a hint added", [](ZVSMEffect& e) { e.mMediaKind = 1, e.mTextSlot = 0, e.mOption4 = 0, e.mExtraText = "Look east."; }, {"texts"},
         [this] { EXPECT_EQ(manager.mMediaStrings.mHints, UWideString("Old.\nLook east.")); }},
        {"the history cleared", [](ZVSMEffect& e) { e.mMediaKind = 1, e.mTextSlot = 2, e.mOption4 = 1; }, {"texts"},
         [this] { EXPECT_EQ(manager.mMediaStrings.mHistory, UWideString()); }},
        {"no such text", [](ZVSMEffect& e) { e.mMediaKind = 1, e.mTextSlot = 3, e.mExtraText = "x"; }, {}, [] {}},
        {"dialogue queued with its recipients on every machine",
         [](ZVSMEffect& e) { e.mMediaKind = 2, e.mPlayers = 3, e.mText = "Hold!", e.mSeconds = 4, e.mViewEffect = 2; }, {},
         [this] {
             // The queue is part of the shared game state, so the message is stored whoever is
             // local, with its recipients as one bit per player: players 1 and 3 give 2 + 8 = 10.
             // View effect 2 becomes portrait 1002.
             ASSERT_EQ(manager.GetDialogMessageCount(), 1u);
             const ZVSMDialogMessage& m = manager.mDialogMessages[0];
             EXPECT_EQ(m.mRecipients, (1u << 1) | (1u << 3));
             EXPECT_EQ(m.mDuration, 4000u);
             EXPECT_EQ(m.mPortrait, 1002);
             EXPECT_EQ(m.mText, UWideString("Hold!"));
         }},
        {"a chat line for the local player", [](ZVSMEffect& e) { e.mMediaKind = 3, e.mPlayers = 7, e.mText = "Go", e.mSeconds = 5; },
         {"chat Go 5000"}, [] {}},
        {"a chat line for another player", [](ZVSMEffect& e) { e.mMediaKind = 3, e.mPlayers = 9, e.mText = "Go", e.mSeconds = 5; },
         {}, [] {}},
        {"a chat line of 0 s", [](ZVSMEffect& e) { e.mMediaKind = 3, e.mPlayers = 7, e.mText = "Go", e.mSeconds = 0; }, {},
         [] {}},
        {"a question asked of both humans, shown to the local one",
         [](ZVSMEffect& e) { e.mMediaKind = 4, e.mPlayers = 3, e.mSerialNumber = 77; }, {},
         [this] {
             // Two lists with different reach: mQuestions holds the serial numbers to show on this
             // machine, mAskedQuestions one entry for each player asked, wherever that player
             // sits. The next row, for player 3 alone, fills only the second.
             EXPECT_EQ(manager.mQuestions, (std::vector<uint32_t>{77}));
             ASSERT_EQ(manager.mAskedQuestions.size(), 2u);
             EXPECT_EQ(manager.mAskedQuestions[0].mPlayer, 1u);
             EXPECT_EQ(manager.mAskedQuestions[1].mPlayer, 3u);
         }},
        {"a question for another player is not shown here",
         [](ZVSMEffect& e) { e.mMediaKind = 4, e.mPlayers = 9, e.mSerialNumber = 77; }, {},
         [this] {
             EXPECT_TRUE(manager.mQuestions.empty());
             EXPECT_EQ(manager.mAskedQuestions.size(), 1u);
         }},
        {"a song", [](ZVSMEffect& e) { e.mMediaKind = 5, e.mPlayers = 7, e.mSeconds = 3; }, {"song 3"}, [] {}},
        {"a song for others", [](ZVSMEffect& e) { e.mMediaKind = 5, e.mPlayers = 8, e.mSeconds = 3; }, {}, [] {}},
        {"the music stops", [](ZVSMEffect& e) { e.mMediaKind = 6, e.mPlayers = 3; }, {"stop music"}, [] {}},
        {"an action level", [](ZVSMEffect& e) { e.mMediaKind = 7, e.mPlayers = 7, e.mSeconds = 2; }, {"action 2"}, [] {}},
        {"a mood", [](ZVSMEffect& e) { e.mMediaKind = 8, e.mPlayers = 7, e.mSeconds = 1; }, {"mood 1"}, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager.Reset();
        // The text rows need something to start from: "Old." shows that a hint is added on a new
        // line and not put in its place, and a history that is not empty shows that it gets
        // cleared.
        manager.mQuestions.clear();
        manager.mDialogMessages.clear();
        manager.mMediaStrings.mHints = "Old.";
        manager.mMediaStrings.mHistory = "Long ago.";
        asked.calls.clear();
        Fire(ZVSMEffect::kMedia, c.setUp);
        // The lists are compared whole, so a row with an empty list also proves that nothing was
        // played or shown.
        EXPECT_EQ(asked.calls, c.calls);
        c.check();
    }
}

// Asking again while the question is open does not list it a second time. TakeAnswer takes the
// player and the number of the answer; it succeeds once for a player who was asked, and fails
// after that, or for a player who never was.
TEST_F(EffectsTest, AQuestionAskedTwiceIsAnsweredOnce)
{
    ZVSMEffect& q = Make(ZVSMEffect::kMedia, [](ZVSMEffect& e) { e.mMediaKind = 4, e.mPlayers = 7, e.mSerialNumber = 5; });
    q.mAnswers.push_back({UWideString("Yes"), 0});
    manager.Start();
    // Executed directly and not through a trigger, because the same effect has to run twice in a
    // row.
    q.Execute(0, manager);
    q.Execute(0, manager);
    EXPECT_EQ(manager.mQuestions.size(), 1u);
    EXPECT_TRUE(manager.TakeAnswer(1, 0));
    EXPECT_FALSE(manager.TakeAnswer(1, 0)) << "answered twice";
    EXPECT_FALSE(manager.TakeAnswer(3, 0)) << "never asked of that player";
}

} // namespace

namespace {

// The playing time belongs to the shared game state, since conditions depend on it and must come
// out alike on each machine; the camera belongs to one screen. So selector 9 sets the time here
// without moving the view.
TEST_F(EffectsTest, AViewEffectSetsThePathsPlayingTimeEverywhereAndMovesOnlyTheLocalCamera)
{
    std::vector<uint32_t> views;
    ZVGetScenarioDisplay().playView = [&views](const ZVSMEffect& e) { views.push_back(e.mValueA); };
    struct Case {
        uint32_t selector;
        uint32_t pathIndex;
        bool playing;
        size_t views;
    } cases[] = {
        {7, 0, true, 1},   // the local player's
        {9, 0, true, 0},   // another machine's player: the time is shared, the camera not
        {7, 4, false, 1},  // no such path: the camera is asked (it stops its path), no time
    };
    for (const Case& c : cases) {
        // The two numbers are packed into one for the trace: selector 7 with path 4 reads 74.
        SCOPED_TRACE(c.selector * 10 + c.pathIndex);
        manager.Reset();
        manager.mCameraPaths.clear();
        // A path's duration is in hundredths of a second, so 700 is 7 seconds, which the scenario
        // clock counts as 7000 ms.
        manager.NewCameraPath(0)->mDuration = 700;
        views.clear();
        const ZVSMEffect& e = Fire(ZVSMEffect::kPlayer, [&](ZVSMEffect& v) {
            v.mPlayerKind = ZVSMEffect::kPlayerView, v.mPlayer = c.selector, v.mFlag = 1, v.mValueA = c.pathIndex;
        });
        (void)e;
        EXPECT_EQ(views.size(), c.views);
        // Both sides are truth values: the end of playing lies ahead of the clock exactly when the
        // row expects a path to play. Path 4 does not exist, so nothing is set.
        EXPECT_EQ(manager.mPathPlaysUntil > manager.mScenarioTime, c.playing);
        if (c.playing) {
            // The effect ran in the latest step and the clock has not moved since, so the full
            // 7000 is still to go.
            EXPECT_FLOAT_EQ(manager.mPathPlaysUntil - manager.mScenarioTime, 7000.0f);
            // The built-in condition of a playing camera path holds.
            EXPECT_TRUE(manager.GetCondition(1)->Evaluate(manager));
        }
    }
}

} // namespace

#include "halvenmoor/calamities/ZVCalamityManager.h"

namespace {

TEST_F(EffectsTest, ACalamityIsCastForEveryListedPlayerTheDrawNamingItWhenTheEffectDoesNot)
{
    ZVCalamityManager& calamities = ZVCalamityManager::GetSingleton();
    std::vector<ZVCalamityCast> casts;
    // The calamity manager is a single object shared by the whole program, and this caster refers
    // to a local list. Both the caster and the class registered below must be taken out again at
    // the end, or they would reach into later tests.
    calamities.mCaster = [&casts](const ZVCalamityCast& c) {
        casts.push_back(c);
        return true;
    };
    ZVCalamityClass global;
    global.mType = 1;  // the fixed walk's first draw in 1 to 110
    global.mTargetKind = 1;
    calamities.SetCalamityClass(global);
    Fire(ZVSMEffect::kGame, [](ZVSMEffect& e) { e.mGameKind = ZVSMEffect::kCalamity, e.mCalamity = 0, e.mPlayers = 3; });
    // One draw serves all listed players: it gives 1, the type registered above, and players 1 and
    // 3 are both struck by that same calamity. A calamity number of 0 is what asks for the draw.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0], (std::pair<int32_t, int32_t>{1, 110}));
    ASSERT_EQ(casts.size(), 2u);
    EXPECT_EQ(casts[0].mPlayerNumber, 1u);
    EXPECT_EQ(casts[1].mPlayerNumber, 3u);
    // The effect does not set a target kind; the cast takes it from the calamity's class.
    EXPECT_EQ(casts[0].mTargetKind, 1);
    // A calamity without a class casts nothing.
    manager.Reset();
    casts.clear();
    // Number 57 is named outright, so there is no draw, and as no class is registered for it the
    // caster is not called for either player.
    Fire(ZVSMEffect::kGame, [](ZVSMEffect& e) { e.mGameKind = ZVSMEffect::kCalamity, e.mCalamity = 57, e.mPlayers = 3; });
    EXPECT_TRUE(casts.empty());
    calamities.mCaster = nullptr;
    calamities.ClearCalamityClasses();
}

} // namespace
