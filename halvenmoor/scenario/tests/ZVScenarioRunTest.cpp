/*
 * Steps a scenario manager through play and checks when things happen: trigger rounds, delayed
 * effects, cinematics, dialogue, the counter and saving. Update drives it all by adding a step in
 * milliseconds to the scenario time, against which due times are compared. A static hook logs each
 * executed effect, so the tests read order and timing from that log. Hooks, display and game
 * services are shared by the whole program, so whatever a test sets there must be reset before its
 * captured variables go away.
 */
#include <gtest/gtest.h>

#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/ZVSMDisplay.h"
#include "halvenmoor/scenario/ZVSMServices.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"
#include "halvenmoor/simulation/ZVWorldPhysicsServices.h"

namespace {

// The run of play, with every executed effect logged by its index.
class RunTest : public ScenarioFixture {
protected:
    RunTest()
    {
        for (int i = 0; i < 4; ++i) manager.NewEffect(uint32_t(i + 1))->mFamily = 7;  // families that do nothing
        ZVSMEffect::sExecuteHook = [this](const ZVSMEffect& e, uint8_t cinematic) {
            // The list's size is stored first to mean "not in the list"; the loop replaces it with
            // the index if the effect's address is found, so an effect from elsewhere still leaves
            // an entry.
            executed.push_back(manager.mEffects.size());
            for (uint32_t i = 0; i < manager.mEffects.size(); ++i)
                if (manager.mEffects[i].get() == &e) executed.back() = i;
            cinematics.push_back(cinematic);
        };
    }
    ~RunTest() override
    {
        // The hook captures this fixture and the display callbacks capture a test's locals, so
        // both are cleared before they would dangle.
        ZVSMEffect::sExecuteHook = nullptr;
        ZVGetScenarioDisplay() = ZVSMDisplay();
    }
    std::vector<size_t> executed;
    std::vector<uint8_t> cinematics;
};

TEST_F(RunTest, TriggersAreCheckedOnTheFirstStepThenEveryFifth)
{
    ZVSMTrigger* t = manager.NewTrigger(0);
    t->mLooping = 1;
    // A looping trigger with no interval of its own is ready in every round, so the log shows the
    // rhythm of the rounds alone.
    t->mCheckInterval = 0.0f;
    t->SetEffect(0, 0, 1);
    // This sets the time since the last round to 500, so the first step is already due. After
    // that, five steps of 100 make up the next 500, giving steps 0, 5 and 10.
    manager.FireReplayEffects();
    std::vector<int> rounds;
    for (int step = 0; step < 12; ++step) {
        const size_t before = executed.size();
        manager.Update(100.0f);
        if (executed.size() != before) rounds.push_back(step);
    }
    EXPECT_EQ(rounds, (std::vector<int>{0, 5, 10}));
}

TEST_F(RunTest, PendingEffectsFireAtTheirTimeInTheOrderQueued)
{
    manager.mTimeSinceEvaluation = -1.0e9f;  // no trigger round meanwhile
    // Effects 2 and 1 share a due time and are queued in that order, against their numbering, so
    // the result shows that the queue decides.
    manager.AddPendingEffect(2, 2000, 0);
    manager.AddPendingEffect(1, 2000, 0);
    manager.AddPendingEffect(3, 1000, 0);
    manager.AddPendingEffect(9, 0, 0);  // names no effect: never fires, stays
    // The two updates bracket the due time: at 999.9 effect 3 waits, and the step of 0.1 that
    // reaches 1000 fires it.
    manager.mScenarioTime = 999.9f;
    manager.Update(0.0f);
    EXPECT_TRUE(executed.empty());
    manager.Update(0.1f);
    EXPECT_EQ(executed, (std::vector<size_t>{3}));
    manager.mScenarioTime = 1999.9f;
    manager.Update(0.0f);
    EXPECT_EQ(executed.size(), 1u);
    manager.Update(0.1f);
    EXPECT_EQ(executed, (std::vector<size_t>{3, 2, 1}));
    ASSERT_EQ(manager.mPendingEffects.size(), 1u);
    EXPECT_EQ(manager.mPendingEffects[0].mEffect, 9u);
}

TEST_F(RunTest, WithoutAHumanInPlayTheTriggersWaitButTimeGoesOn)
{
    manager.NewTrigger(0)->SetEffect(0, 0, 1);
    auto animation = std::make_unique<ZVSMAnimation>();
    animation->mUnits = {1};
    manager.mAnimationManager->mAnimations.push_back(std::move(animation));
    // Leaving and being defeated both take a human out of play; one of each is used here, and
    // together they leave no human.
    P(1).mLeftGame = 1;
    P(3).mDefeated = 1;
    manager.StartEnvironmentTransition("Dusk", 4000);
    manager.Update(1000.0f);
    EXPECT_TRUE(executed.empty());
    EXPECT_FLOAT_EQ(manager.mScenarioTime, 1000.0f);
    // The transition has run for 1000 of its 4000 and the animation has advanced by the same step,
    // so both go on while triggers wait.
    EXPECT_EQ(manager.mEnvironmentTransitionLeft, 3000u);
    EXPECT_EQ(manager.mAnimationManager->mAnimations[0]->mElapsed, 1000u);
    // One human back in play is enough: the trigger runs in the very next step.
    P(1).mLeftGame = 0;
    manager.Update(100.0f);
    EXPECT_EQ(executed, (std::vector<size_t>{1}));
}

TEST_F(RunTest, ACinematicRunsAtRealTimeAndHoldsTheCounter)
{
    struct Fast : ZVScenarioManager {
        float GetGameSpeed() const override { return 2.0f; }
    } fast;
    fast.SetWorld(&world);
    fast.StartCounter("c", 10, false, false);
    fast.StartCinematic();
    fast.Update(100.0f);
    // At game speed 2 a step of 100 is divided by the speed during a cinematic, so it adds only
    // 50.
    EXPECT_FLOAT_EQ(fast.mScenarioTime, 50.0f);
    EXPECT_EQ(fast.mCounter->mElapsed, 0);
    // A skipped cinematic ends 3 s of scenario time later.
    fast.EndCinematic();
    // Three seconds at 50 per step take 60 steps: after 59 the cinematic still plays and the 60th
    // ends it.
    for (int i = 0; i < 59; ++i) fast.Update(100.0f);
    EXPECT_TRUE(fast.IsCinematicPlaying());
    fast.Update(100.0f);
    EXPECT_FALSE(fast.IsCinematicPlaying());
    fast.Update(100.0f);
    // Only the step after the end reaches the counter, and it counts the full 100 because the
    // division by game speed has stopped.
    EXPECT_EQ(fast.mCounter->mElapsed, 100);
    world.mCinematicMode = 0;
}

TEST_F(RunTest, ADueEntryWaitsDuringACinematicUnlessItIsCinematic)
{
    manager.mTimeSinceEvaluation = -1.0e9f;
    // Both entries are due at once. The last argument marks an entry as cinematic, and the hook
    // receives the same mark when it runs.
    manager.AddPendingEffect(1, 0, 0);
    manager.AddPendingEffect(2, 0, 1);
    manager.StartCinematic();
    manager.Update(100.0f);
    EXPECT_EQ(executed, (std::vector<size_t>{2}));
    EXPECT_EQ(cinematics, (std::vector<uint8_t>{1}));
    // FinishCinematic ends it at once, unlike EndCinematic with its delay, so the waiting entry
    // fires in the next step and is not lost.
    manager.FinishCinematic();
    manager.Update(100.0f);
    EXPECT_EQ(executed, (std::vector<size_t>{2, 1}));
    world.mCinematicMode = 0;
}

// The cinematic's end moves the players' own deadlines on by its length
// (a player without one keeps none) and stops the one-shot sounds.
TEST_F(RunTest, FinishingACinematicMovesThePlayersDeadlinesAndStopsTheSounds)
{
    int stopped = 0;
    ZVGetScenarioGameServices().stopSounds = [&stopped] { ++stopped; };
    // The cinematic runs from 1000 to 13000.5, so the deadline moves by 12000 whole milliseconds,
    // from 5000 to 17000. A value of -1 means no deadline and must not be shifted.
    P(1).mNextGrantTime = 5000;
    P(2).mNextGrantTime = -1;
    manager.mScenarioTime = 1000.0f;
    manager.StartCinematic();
    manager.mScenarioTime = 13000.5f;
    manager.FinishCinematic();
    EXPECT_EQ(P(1).mNextGrantTime, 17000);
    EXPECT_EQ(P(2).mNextGrantTime, -1);
    EXPECT_EQ(stopped, 1);
    // The scenario's end stops them too.
    manager.EndScenario(1);
    EXPECT_EQ(stopped, 2);
    // The stopSounds callback refers to a local counter, so the services are reset before the test
    // returns.
    ZVGetScenarioGameServices() = ZVSMGameServices();
    world.mCinematicMode = 0;
}

TEST_F(RunTest, DialogueIsSharedStateOnlyItsBoxIsLocal)
{
    std::vector<std::string> shown;
    int closed = 0;
    ZVGetScenarioDisplay().localPlayer = [] { return 1; };
    ZVGetScenarioDisplay().showDialog = [&](const ZVSMDialogMessage& m) { shown.push_back(static_cast<const char*>(m.mText)); };
    ZVGetScenarioDisplay().closeDialog = [&] { ++closed; };
    manager.mTimeSinceEvaluation = -1.0e9f;
    ZVSMDialogMessage forOne, forTwo, view;
    forOne.mText = "one";
    // Recipients are a bit mask with one bit per player number, so this message is for player 1,
    // the local one.
    forOne.mRecipients = 1u << 1;
    forOne.mDuration = 250;
    forTwo.mText = "two";
    forTwo.mRecipients = 1u << 2;
    view.mText = "view";
    view.mRecipients = 1u << 1;
    view.mPortrait = 1003;  // runs effect 3
    for (const auto& m : {forOne, forTwo, view}) manager.AddDialogMessage(m);
    manager.Update(100.0f);
    EXPECT_EQ(manager.mDialogShowing, 1);
    // A step looks at the dialogue before it adds its time, so the first message is shown at 0 and
    // lasts until 250. Later steps look at 100, 200 and 300, and only the last is past the end.
    EXPECT_FLOAT_EQ(manager.mDialogShownUntil, 250.0f);
    manager.Update(100.0f);
    manager.Update(100.0f);  // at 200: still shown
    EXPECT_EQ(shown, (std::vector<std::string>{"one"}));
    manager.Update(100.0f);  // past 250: closed, the next shown elsewhere
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shown.size(), 1u) << "the second is for player 2";
    // The message for player 2 counts as showing although no box is open here; every machine must
    // step through the queue alike.
    EXPECT_EQ(manager.mDialogShowing, 1);
    manager.Update(100.0f);  // a zero duration lasts one step
    EXPECT_EQ(shown.back(), "view");
    // The effect runs when its message comes up, not when the message is queued.
    EXPECT_EQ(executed, (std::vector<size_t>{3}));
    EXPECT_EQ(closed, 1) << "the box of another player's message is not ours to close";
    // Closing the local box changes nothing the simulation reads.
    manager.CloseDialogBox();
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(manager.mDialogShowing, 1);
}

TEST_F(RunTest, AStartEvaluationFiresWhatIsDueAtOnce)
{
    ZVSMTrigger* t = manager.NewTrigger(0);
    t->SetEffect(0, 0, 2);
    t->SetEffectOperator(0, ZVSMTrigger::kAnd);
    t->SetEffect(1, 10, 3);
    manager.EvaluateAtStart();
    // The effect without delay runs inside the call, with no Update. The second, with a delay of
    // 10, is queued for time 100.
    EXPECT_EQ(executed, (std::vector<size_t>{2}));
    ASSERT_EQ(manager.mPendingEffects.size(), 1u);
    EXPECT_EQ(manager.mPendingEffects[0].mFireTime, 100u);
}

TEST_F(RunTest, ReplayedEffectsRunAtTheStartAndRecordingBeginsAfter)
{
    ZVSMEffect effect;
    manager.AddReplayEffect(effect);
    EXPECT_TRUE(manager.mReplayEffects.empty()) << "nothing is recorded before the start";
    // Clearing this flag opens recording, so effect 4 is kept where the one before it was dropped.
    manager.mBeforeStart = 0;
    manager.AddReplayEffect(*manager.GetEffect(4));
    manager.FireReplayEffects();
    EXPECT_EQ(executed.size(), 1u);
    // A new game starts with a full interval behind it, which makes the first step evaluate the
    // triggers.
    EXPECT_FLOAT_EQ(manager.mTimeSinceEvaluation, 500.0f);
    // A loaded game goes on with the rhythm it was saved with.
    ZVScenarioManager loaded;
    // A scenario time other than 0 marks a game in progress, so the 200 already waited must stay
    // and not be raised to 500.
    loaded.mScenarioTime = 2800.0f;
    loaded.mTimeSinceEvaluation = 200.0f;
    loaded.FireReplayEffects();
    EXPECT_FLOAT_EQ(loaded.mTimeSinceEvaluation, 200.0f);
}

TEST_F(RunTest, TheTimerShowsTheCounter)
{
    // Without a counter there is no timer, so callers must be ready for null.
    EXPECT_EQ(manager.GetTimer(), nullptr);
    manager.StartCounter("Hold", 30, true, false)->Update(4000);
    const ZVScenarioTimer* timer = manager.GetTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(std::string(timer->mLabel), "Hold");
    EXPECT_TRUE(timer->mCountsDown);
    // Elapsed time counts up even for a countdown; whoever shows it takes it from the limit, here
    // 30000 - 4000 = 26000 left. The counter's limit is given in seconds and the timer's in
    // milliseconds.
    EXPECT_EQ(timer->mElapsedMs, 4000u);
    EXPECT_EQ(timer->mLimitMs, 30000u);
}

} // namespace

namespace {

TEST(ScenarioIdle, TheEditorsPreviewsPlayOnlyWhileTheEditorIsOpen)
{
    ZVSMTestWorld world;
    auto* scenario = new ZVScenarioManager();
    scenario->SetWorld(&world);
    world.SetScenarioManager(scenario);
    auto animation = std::make_unique<ZVSMAnimation>();
    animation->mUnits = {1};
    // The plain pointer is taken before ownership moves to the manager, so the animation can still
    // be read afterwards.
    ZVSMAnimation* preview = animation.get();
    scenario->mAnimationManager->mAnimations.push_back(std::move(animation));
    ZVWorldPhysicsServices services(world);
    services.IdleScenario(250);
    // The first idle call must leave no trace, or the later check would see 500 instead of 250.
    EXPECT_EQ(preview->mElapsed, 0u) << "no editor";
    ZVScenarioManager::sIsEditorOpen = [] { return true; };
    services.IdleScenario(250);
    ZVScenarioManager::sIsEditorOpen = nullptr;
    EXPECT_EQ(preview->mElapsed, 250u);
}

} // namespace

#include "corvane/file/FSMemoryFile.h"

namespace {

// The end the scenario decided travels with a saved game from 2.50 on;
// an older game loads without one.
TEST_F(RunTest, TheGameOverStateIsSavedFromItsVersionOn)
{
    // Minor version 50 is the first to carry the state and 49 the last without it, so the two
    // cases sit on either side of the change.
    struct Case {
        uint32_t minor;
        uint32_t loaded;
    } cases[] = {{50, 1}, {49, 0}};
    for (const Case& c : cases) {
        manager.mGameOverState = 1;
        FSMemoryFile file;
        ASSERT_EQ(manager.Save(2, c.minor, file), 0);
        // Back to the start, so that loading reads what was just written.
        file.SetPosition(0, 0, false);
        ZVScenarioManager back;
        back.SetWorld(&world);
        ASSERT_EQ(back.Load(2, c.minor, file), 0) << c.minor;
        // The new manager starts without an end state, so the 0 for version 49 shows that loading
        // left it alone.
        EXPECT_EQ(back.mGameOverState, c.loaded) << c.minor;
        // Nothing is left over: the state is the last field of its chunk.
        int32_t at = 0;
        uint32_t length = 0;
        file.GetPosition(at);
        file.GetLength(length);
        // Ending exactly at the file's length shows that saving and loading agree on the fields of
        // each version; a field added to one side only would break this.
        EXPECT_EQ(uint32_t(at), length) << c.minor;
    }
}

} // namespace
