/*
 * Tests the scenario manager through its public lists and calls: what a new one holds, which
 * players its selectors name, how conditions judge the game, and how editing, saving and loading
 * treat its elements. Elements refer to each other by list index, so much here depends on the
 * layout CheckLists verifies: built-ins in front, and behind the rest a block of conditions tied
 * to objects and a block of effects tied to camera paths. Several tests save a manager, load the
 * bytes into a second one and save again to compare. Fill supplies the crowded manager for the
 * round trip and damage tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "halvenmoor/scenario/ZVSMAnimationManager.h"
#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

using ManagerTest = ScenarioFixture;

TEST_F(ManagerTest, ANewManagerHoldsOnlyItsBuiltIns)
{
    // Built-ins take the lowest indexes, so the first element added is condition 3, effect 1,
    // object 1 or area 2. Triggers have no built-in and start at 0.
    EXPECT_EQ(manager.mConditions.size(), 3u);
    EXPECT_EQ(manager.mEffects.size(), 1u);
    EXPECT_EQ(manager.mObjects.size(), 1u);
    EXPECT_EQ(manager.mAreas.size(), 2u);
    EXPECT_EQ(manager.GetCondition(3), nullptr);
    EXPECT_EQ(manager.GetTrigger(0), nullptr);
    ZVSMCondition loose;
    ZVSMArea area;
    ZVSMObject object;
    // The lookups differ for an element outside the lists: a condition gives 0, the index of the
    // built-in that always holds, while areas and objects give kzvSMNone. A caller cannot tell
    // from 0 alone that a condition was not found.
    EXPECT_EQ(manager.GetConditionIndex(&loose), 0u);
    EXPECT_EQ(manager.GetAreaIndex(&area), kzvSMNone);
    EXPECT_EQ(manager.GetObjectIndex(&object), kzvSMNone);
    EXPECT_EQ(manager.GetCondition(1)->mKind, uint32_t(ZVSMCondition::kCameraPathPlaying));
    EXPECT_EQ(manager.GetEffect(0)->mFamily, 0u);
}

TEST_F(ManagerTest, SelectorsExpandToThePlayersInPlay)
{
    P(3).mLeftGame = 1;  // the second human has left
    // The result is one player, or -1 for the groups 3 and 4 and when nobody fits; the list takes
    // the players in play. Selector 9 means player 3, who has left, so it gives -1 and an empty
    // list. Selector 5 gives a drawn player even when the list keeps them all; with reduce set the
    // list shrinks to that player.
    struct Case {
        uint32_t selector;
        bool reduce;
        int32_t result;
        std::vector<int32_t> list;
    } cases[] = {
        {0, false, 0, {0}},        {1, false, 1, {1}},  {2, false, 2, {2}},       {3, false, -1, {1}},
        {4, false, -1, {2}},       {7, false, 1, {1}},  {8, false, 2, {2}},       {9, false, -1, {}},
        {10, false, -1, {}},       {5, false, 0, {0, 1, 2}}, {5, true, 0, {0}},   {6, true, 1, {1}},
    };
    for (const Case& c : cases) {
        // Restarts the walk so that a draw gives the low end of its range, 0 for selector 5 and 1
        // for selector 6. Left running, the results would depend on the order of the table.
        next = 0;
        std::vector<int32_t> list;
        EXPECT_EQ(manager.GetPlayersOfSelector(c.selector, &list, c.reduce), c.result) << c.selector;
        EXPECT_EQ(list, c.list) << c.selector;
    }
    // The random result of 5 and 6 is drawn over every number of the range,
    // a player out of play included.
    next = 3;
    std::vector<int32_t> list;
    // The draw gives 0 + 3 % 4 = 3. Over just the three players in play it would be 3 % 3 = 0.
    EXPECT_EQ(manager.GetPlayersOfSelector(5, &list, true), 3);
    EXPECT_EQ(list, (std::vector<int32_t>{3}));
    // The defeat variant lists the defeated and starts at player 1.
    P(2).mDefeated = 1;
    P(2).SetQuitState(2);
    std::vector<int32_t> defeated;
    EXPECT_EQ(manager.GetPlayersOfSelectorForDefeat(4, &defeated, false), -1);
    EXPECT_EQ(defeated, (std::vector<int32_t>{2}));
    // The list still holds player 2 from the call before, so finding it empty also shows that the
    // call clears it. Selector 0 returns its player number even though the list gets nobody.
    EXPECT_EQ(manager.GetPlayersOfSelectorForDefeat(0, &defeated, false), 0);
    EXPECT_TRUE(defeated.empty());
}

// ---- conditions, one table over the kinds ----

TEST_F(ManagerTest, ConditionsTestTheGame)
{
    // The humans' values lie on either side of the limit: 101 > 100 holds for player 1, 100 > 100
    // fails for player 3. That separates "every human", which is false, from "any human", which is
    // true.
    P(1).SetResource(2, 101);
    P(3).SetResource(2, 100);
    P(2).SetResource(2, 40);
    P(1).mMatchValues[2] = 9;
    // The fixture sets all stances to 1, hostile. This single 0 makes player 2 the one ally of
    // player 1, and the two kind 6 cases differ only in which of the players they ask about.
    P(1).SetDiplomaticStance(2, 0);
    manager.mTriggers.push_back(std::make_unique<ZVSMTrigger>());
    // Fired but not active, so the two trigger tests disagree and the case that sets both shows
    // which one wins.
    manager.mTriggers[0]->mFired = 1;
    manager.mTriggers[0]->mActive = 0;
    manager.mChatLines[1] = {"Attack the FORD now", ""};
    // Scenario time counts milliseconds while the conditions' bounds are in seconds, upper end
    // included: 120 s is 120000 and still passes, and the 120001 set further down does not.
    manager.mScenarioTime = 120000.0f;
    using Set = std::function<void(ZVSMCondition&)>;
    // Each setter states only what differs from a default condition. The player fields number
    // groups differently from the selectors above: here 1 is every human, 2 every computer player
    // and 3 any human, whereas selectors 3 and 4 list the humans and the computer players.
    struct Case {
        const char* what;
        Set set;
        bool result;
    } cases[] = {
        {"always", [](ZVSMCondition& c) { c.mKind = 0; }, true},
        {"value > 100 for player 1", [](ZVSMCondition& c) { c.mItemA = 5, c.mComparison = 4, c.mAmount = 100; }, true},
        {"value > 100 for every human (one has 100)",
         [](ZVSMCondition& c) { c.mItemA = 5, c.mComparison = 4, c.mAmount = 100, c.mPlayersA = 1; }, false},
        {"value > 100 for any human",
         [](ZVSMCondition& c) { c.mItemA = 5, c.mComparison = 4, c.mAmount = 100, c.mPlayersA = 3; }, true},
        {"campaign value", [](ZVSMCondition& c) { c.mItemA = 13, c.mComparison = 2, c.mAmount = 9; }, true},
        {"compared with players: 101 > every computer",
         [](ZVSMCondition& c) { c.mItemA = 5, c.mComparison = 4, c.mCompareWithPlayers = 1, c.mPlayersB = 2, c.mItemB = 5; },
         true},
        {"compared with a byte other than 1: the amount",
         [](ZVSMCondition& c) { c.mItemA = 5, c.mComparison = 4, c.mCompareWithPlayers = 2, c.mAmount = 200; }, false},
        {"an unknown comparison", [](ZVSMCondition& c) { c.mItemA = 5, c.mComparison = 9; }, false},
        {"no such player (all-of, empty)", [](ZVSMCondition& c) { c.mPlayersA = 15; }, false},
        {"not defeated", [](ZVSMCondition& c) { c.mKind = 4; }, false},
        {"trigger fired", [](ZVSMCondition& c) { c.mKind = 5, c.mTestFired = 1; }, true},
        {"both tests: the active byte decides", [](ZVSMCondition& c) { c.mKind = 5, c.mTestFired = 1, c.mTestActive = 1; }, false},
        {"a trigger that does not exist", [](ZVSMCondition& c) { c.mKind = 5, c.mTrigger = 4; }, false},
        {"allied with player 2", [](ZVSMCondition& c) { c.mKind = 6, c.mStance = 0, c.mPlayersB = 8; }, true},
        {"allied with player 3", [](ZVSMCondition& c) { c.mKind = 6, c.mStance = 0, c.mPlayersB = 9; }, false},
        {"time 60 to 120 s at 120 s", [](ZVSMCondition& c) { c.mKind = 7, c.mTestTime = 1, c.mEarliestSecond = 60, c.mLatestSecond = 120; }, true},
        {"no game test set", [](ZVSMCondition& c) { c.mKind = 7; }, false},
        {"no counter", [](ZVSMCondition& c) { c.mKind = 8; }, false},
        {"chat in any case", [](ZVSMCondition& c) { c.mKind = 9, c.mChatText = "the ford"; }, true},
        {"chat from another player", [](ZVSMCondition& c) { c.mKind = 9, c.mChatText = "ford", c.mPlayersA = 8; }, false},
        {"empty chat text matches a line", [](ZVSMCondition& c) { c.mKind = 9; }, true},
        {"no camera path", [](ZVSMCondition& c) { c.mKind = 10; }, false},
        {"no dialogue", [](ZVSMCondition& c) { c.mKind = 11; }, false},
        {"kind 12", [](ZVSMCondition& c) { c.mKind = 12; }, false},
    };
    for (const Case& c : cases) {
        ZVSMCondition condition;
        c.set(condition);
        EXPECT_EQ(condition.Evaluate(manager), c.result) << c.what;
    }
    manager.mScenarioTime = 120001.0f;
    ZVSMCondition late;
    late.mKind = 7, late.mTestTime = 1, late.mEarliestSecond = 60, late.mLatestSecond = 120;
    EXPECT_FALSE(late.Evaluate(manager));
    ZVSMCondition counter;
    counter.mKind = 8;
    manager.StartCounter("c", 2, false, true)->Update(5000);
    // The counter lasts 2 seconds and has been run for 5000 ms, yet without the time test the
    // condition stays false. With the time test on, the same counter satisfies it through the
    // bounds, so running out is not the only way kind 8 becomes true.
    EXPECT_FALSE(counter.Evaluate(manager)) << "a caption-only counter never runs out";
    counter.mTestTime = 1;
    counter.mLatestSecond = 2;
    EXPECT_TRUE(counter.Evaluate(manager));
    manager.mPathPlaysUntil = 120500.0f;
    ZVSMCondition path;
    path.mKind = 10;
    // The path plays until 120500 and the time is 120001, so 499 ms are left.
    EXPECT_TRUE(path.Evaluate(manager));
    manager.mDialogShowing = 1;
    ZVSMCondition dialogue;
    dialogue.mKind = 11;
    EXPECT_TRUE(dialogue.Evaluate(manager));
}

// ---- editing ----

// Every reference lies inside its list, the built-ins lead the lists, and
// each object (from 1) has its object condition in order in the block.
void CheckLists(const ZVScenarioManager& m)
{
    // The lines below index the first three conditions, so a shorter list has to stop here. A
    // failed ASSERT leaves only this function, not the calling test, which therefore checks for
    // failures itself.
    ASSERT_GE(m.mConditions.size(), 3u);
    EXPECT_EQ(m.mConditions[0]->mKind, 0u);
    EXPECT_EQ(m.mConditions[1]->mKind, 10u);
    EXPECT_EQ(m.mConditions[2]->mKind, 11u);
    EXPECT_EQ(m.mEffects[0]->mFamily, 0u);
    EXPECT_TRUE(m.mAreas[0]->IsOffMap());
    EXPECT_TRUE(m.mAreas[1]->IsAnywhere());
    EXPECT_TRUE(m.CheckReferences());
    // Object 0 is built in and has no condition, hence one condition fewer than objects and the +
    // 1 below: with the block at 3, condition 3 names object 1 and condition 4 names object 2.
    const uint32_t block = m.GetObjectConditionBlockStart();
    EXPECT_EQ(m.mConditions.size() - block, m.mObjects.size() - 1);
    for (uint32_t i = block; i < m.mConditions.size(); ++i) {
        EXPECT_EQ(m.mConditions[i]->mKind, 1u);
        EXPECT_EQ(m.mConditions[i]->mObject, i - block + 1) << i;
    }
    // Camera paths have no built-in, so there are as many effects as paths, and the effect at
    // offset 0 names path 0.
    const uint32_t cameras = m.GetCameraEffectBlockStart();
    EXPECT_EQ(m.mEffects.size() - cameras, m.mCameraPaths.size());
    for (uint32_t i = cameras; i < m.mEffects.size(); ++i) EXPECT_EQ(m.mEffects[i]->mValueA, i - cameras) << i;
}

TEST_F(ManagerTest, RandomEditingKeepsEveryReference)
{
    // The fixed seed, with a generator whose sequence the standard defines, makes a failing step
    // come back at the same number in the next run.
    std::mt19937 random(7);
    // The upper end is included, so pick(size) can also give the index one past the last element.
    // Each operation has to cope with that without upsetting the lists.
    auto pick = [&](size_t n) { return uint32_t(n == 0 ? 0 : random() % (n + 1)); };
    for (int step = 0; step < 600; ++step) {
        const uint32_t op = random() % 22;
        ZVScenarioManager& m = manager;
        switch (op) {
        case 0: m.NewTrigger(pick(m.mTriggers.size())); break;
        case 1: m.NewCondition(pick(m.mConditions.size())); break;
        case 2: m.NewEffect(pick(m.mEffects.size())); break;
        case 3: m.NewObject(pick(m.mObjects.size())); break;
        case 4: m.NewArea(pick(m.mAreas.size())); break;
        case 5: m.NewCameraPath(pick(m.mCameraPaths.size())); break;
        case 6: m.DuplicateTrigger(pick(m.mTriggers.size())); break;
        case 7: m.DuplicateCondition(pick(m.mConditions.size())); break;
        case 8: m.DuplicateEffect(pick(m.mEffects.size())); break;
        case 9: m.DuplicateObject(pick(m.mObjects.size())); break;
        case 10: m.DeleteTrigger(pick(m.mTriggers.size())); break;
        case 11: m.DeleteCondition(pick(m.mConditions.size())); break;
        case 12: m.DeleteEffect(pick(m.mEffects.size())); break;
        case 13: m.DeleteObject(pick(m.mObjects.size())); break;
        case 14: m.DeleteArea(pick(m.mAreas.size())); break;
        case 15: m.DeleteCameraPath(pick(m.mCameraPaths.size())); break;
        case 16: m.MoveObjectUp(pick(m.mObjects.size())); break;
        case 17: m.MoveConditionDown(pick(m.mConditions.size())); break;
        case 18: m.MoveCameraPathDown(pick(m.mCameraPaths.size())); break;
        case 19: m.SortObjects(); break;
        case 20: m.SortCameraPaths(); break;
        default: {
            // Give elements references to each other so that renumbering shows.
            if (ZVSMTrigger* t = m.GetTrigger(pick(m.mTriggers.size()))) {
                // The built-ins cannot be deleted, so these lists are never empty and size - 1 is
                // a real last index. A reference to a missing element would fail CheckReferences
                // through no fault of the editing.
                t->SetEffect(0, 0, pick(m.mEffects.size() - 1));
                t->SetCondition(0, 0, pick(m.mConditions.size() - 1));
            }
            if (ZVSMEffect* e = m.GetEffect(1 + pick(m.mEffects.size() - 2)); e != nullptr && !e->IsCameraEffect()) {
                e->mTargetObject = pick(m.mObjects.size() - 1);
                e->mArea = pick(m.mAreas.size() - 1);
                // pick can return the size itself, which the remainder folds back to 0; with no
                // triggers the divisor becomes 1 instead of 0.
                e->mTrigger = pick(m.mTriggers.size()) % std::max<size_t>(m.mTriggers.size(), 1);
            }
            m.AddPendingEffect(pick(m.mEffects.size() - 1), 10, 0);
            break;
        }
        }
        CheckLists(m);
        // The lists are checked after each step, so the step reported is the one that broke them.
        // Going on would only repeat the same failure.
        if (HasFatalFailure() || HasFailure()) {
            ADD_FAILURE() << "after step " << step << " (operation " << op << ")";
            return;
        }
    }
    // What the editing made stores and loads as it is.
    const Bytes bytes = Saved(manager);
    ZVScenarioManager back;
    back.SetWorld(&world);
    ASSERT_EQ(LoadInto(back, bytes), 0);
    EXPECT_EQ(Saved(back), bytes);
}

TEST_F(ManagerTest, TheGuardsKeepTheBuiltInsInPlace)
{
    manager.NewObject(1);
    manager.NewObject(2);
    // Position 99 is pulled back to 3, in front of the block, which moves the two object
    // conditions to 4 and 5.
    manager.NewCondition(99);
    manager.NewArea(2);
    manager.NewArea(3);
    EXPECT_EQ(manager.GetCondition(3)->mKind, uint32_t(ZVSMCondition::kPlayerValue)) << "in front of the object conditions";
    EXPECT_EQ(std::string(manager.GetCondition(3)->mName), "<Condition2>");
    struct Case {
        const char* what;
        std::function<bool()> refused;
    } cases[] = {
        {"delete condition 0", [&] { return !manager.DeleteCondition(0); }},
        {"delete condition 2", [&] { return !manager.DeleteCondition(2); }},
        {"delete effect 0", [&] { return !manager.DeleteEffect(0); }},
        {"delete object 0", [&] { return !manager.DeleteObject(0); }},
        {"delete area 1", [&] { return !manager.DeleteArea(1); }},
        {"duplicate a built-in condition", [&] { return manager.DuplicateCondition(1) == nullptr; }},
        {"delete an object's condition", [&] { return !manager.DeleteCondition(manager.GetObjectConditionBlockStart()); }},
        {"delete a camera path's effect", [&] {
             // The path brings its own effect along. Without it the camera block would be empty
             // and its start would name no effect.
             manager.NewCameraPath(0);
             return !manager.DeleteEffect(manager.GetCameraEffectBlockStart());
         }},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.refused()) << c.what;
    const auto names = manager.GetAllConditionNames();
    manager.MoveConditionUp(3);  // would take a built-in's place
    // The same swap of conditions 2 and 3 as above, tried from the built-in's side.
    manager.MoveConditionDown(2);
    EXPECT_EQ(manager.GetAllConditionNames(), names);
    ZVSMArea* second = manager.GetArea(2);
    // Area 1 is a built-in, so area 2 is already at the top of what may move. Moving down is
    // allowed, since area 3 is an ordinary one.
    manager.MoveAreaUp(2);
    EXPECT_EQ(manager.GetArea(2), second);
    manager.MoveAreaDown(2);
    EXPECT_EQ(manager.GetArea(3), second);
    CheckLists(manager);
}

TEST_F(ManagerTest, DuplicatesAndDeletionsRenameAndRenumber)
{
    ZVSMEffect* a = manager.NewEffect(1);
    a->mName = "<Effect4>";
    // A name in angle brackets takes the suffix inside them, any other name at its end. The second
    // call still finds the renamed effect at index 1, so the first copy did not go in front of it.
    EXPECT_EQ(std::string(manager.DuplicateEffect(1)->mName), "<Effect4_" + std::string(ZVSMString(13002)) + ">");
    a->mName = "Attack";
    EXPECT_EQ(std::string(manager.DuplicateEffect(1)->mName), "Attack_" + std::string(ZVSMString(13002)));
    manager.NewArea(2);
    const uint32_t first = manager.DuplicateArea(2)->mSerialNumber;
    // One duplication uses up two serial numbers: if the first copy got 5, the next gets 7.
    EXPECT_EQ(manager.DuplicateArea(2)->mSerialNumber, first + 2);
    ZVSMObject* o = manager.NewObject(1);
    manager.NewObject(2);
    ASSERT_EQ(manager.mConditions.size(), 5u);
    ZVSMTrigger* t = manager.NewTrigger(0);
    t->SetCondition(0, 0, 4);  // the second object's condition
    // Objects 1 and 2 own conditions 3 and 4. Deleting object 1 takes condition 3 with it, so the
    // second object's condition slides from 4 to 3 and the trigger has to follow, or it would
    // point past the end.
    EXPECT_TRUE(manager.DeleteObject(manager.GetObjectIndex(o)));
    EXPECT_EQ(manager.mConditions.size(), 4u);
    EXPECT_EQ(t->GetConditionWrapper(0)->mCondition, 3u) << "the condition behind it moved up";
    manager.mShowSerialNumbers = 1;
    t->mName = "Attack";
    t->mSerialNumber = 7;
    EXPECT_EQ(std::string(manager.GetTriggerNames()[0]), "[7]Attack");
    CheckLists(manager);
}

// ---- the chunk ----

// A manager with something in every list and every part of the tail.
void Fill(ZVScenarioManager& m)
{
    m.NewTrigger(0)->mHoldStart = 500;
    m.NewObject(1)->mUnits = {0x01000003};
    m.NewCondition(3)->mChatText = "ford";
    ZVSMEffect* e = m.NewEffect(1);
    e->mText = "Hello";
    e->mAnswers = {{"Yes", 1}};
    e->mViewEffect = 1;
    m.NewArea(2)->SetRectangle(1, 2, 3, 4);
    m.NewCameraPath(0)->mUnits = {0x01000007};
    m.mGlobalCameras = {0x01000007};
    // The last argument is an effect index, so the effect has to exist by now. Index 1 is the one
    // made above; the camera path's effect lies behind it.
    m.GetTrigger(0)->SetEffect(0, 10, 1);
    m.AddPendingEffect(1, 2500, 1);
    ZVSMEffect replay;
    replay.mName = "Replayed";
    m.mBeforeStart = 0;
    m.AddReplayEffect(replay);
    m.mScenarioTime = 1234.5f;
    m.mMediaStrings.mScenarioName = "Ford";
    m.mMediaStrings.ResizeObjectives(2);
    ZVSMDialogMessage message;
    message.mText = "Ho";
    message.mRecipients = 6;
    m.AddDialogMessage(message);
    m.mChatLines[3] = {"hi"};
    m.StartCounter("Left", 60, true, false)->Update(1500);
    auto animation = std::make_unique<ZVSMAnimation>();
    animation->mUnits = {0x01000003};
    animation->mSteps = {{100.0f, 4, 1}};
    m.mAnimationManager->mAnimations.push_back(std::move(animation));
    m.mAnimationManager->mUnits[0x01000003].mWasFrozen = 1;
    m.mObjectiveStates[1] = {{0, 1, 0}, {1, 0, 1}};
    // Questions are known by the effect's serial number, not its index. The one asked here is
    // still open when saved, and the round trip test answers it after loading.
    m.mQuestions = {e->mSerialNumber};
    m.AskQuestion(1, e->mSerialNumber);
    m.mCinematicPlaying = 1;
    // The three end times differ, so a load that mixed two of them up would change the second
    // save.
    m.mCinematicFinishTime = 9000.0f;
    m.mDialogShowing = 1;
    m.mDialogShownUntil = 3000.0f;
    m.mPathPlaysUntil = 4000.0f;
    m.mEnvironmentName = "Dusk";
}

TEST_F(ManagerTest, TheChunkComesBackByteForByte)
{
    const Bytes empty = Saved(manager);
    ZVScenarioManager fresh;
    ASSERT_EQ(LoadInto(fresh, empty), 0);
    // Three and not six: loading replaces the built-ins a new manager already has instead of
    // adding to them.
    EXPECT_EQ(fresh.mConditions.size(), 3u);
    Fill(manager);
    const Bytes bytes = Saved(manager);
    ZVScenarioManager back;
    back.SetWorld(&world);
    ASSERT_EQ(LoadInto(back, bytes), 0);
    // Equal bytes cover whatever Save writes, but a field it left out would be missing from both
    // sides. The checks below therefore look at some loaded fields directly.
    EXPECT_EQ(Saved(back), bytes);
    EXPECT_EQ(back.mDialogMessages[0].mRecipients, 6u);
    EXPECT_EQ(back.mEffects[1]->mViewEffect, 1);
    EXPECT_EQ(back.mCounter->mElapsed, 1500);
    EXPECT_TRUE(back.TakeAnswer(1, 1));
    EXPECT_FALSE(back.TakeAnswer(1, 1)) << "answered once";
    // A scenario file brings no effects to replay.
    ZVScenarioManager::sIsLoadingScenarioFile = [] { return true; };
    ZVScenarioManager scenario;
    ASSERT_EQ(LoadInto(scenario, bytes), 0);
    // The hook is static and so shared by all managers. If it stayed set, later loads in this
    // process would drop their replay effects too.
    ZVScenarioManager::sIsLoadingScenarioFile = nullptr;
    EXPECT_TRUE(scenario.mReplayEffects.empty());
}

TEST_F(ManagerTest, LoadingPlacesObjectConditionsLastAndRenumbersTheTriggers)
{
    manager.NewObject(1);
    manager.NewObject(2);
    ZVSMTrigger* t = manager.NewTrigger(0);
    // Stored as A, O1, B, O2, O0 (an object condition naming no object).
    std::vector<std::unique_ptr<ZVSMCondition>> stored;
    for (uint32_t kind : {2u, 1u, 3u, 1u, 1u}) {
        auto c = std::make_unique<ZVSMCondition>();
        c->mKind = kind;
        stored.push_back(std::move(c));
    }
    stored[1]->mObject = 1;
    stored[3]->mObject = 2;
    stored[4]->mObject = 0;
    // Removes the two conditions NewObject made and keeps the built-ins, so the stored ones land
    // at A 3, O1 4, B 5, O2 6 and O0 7. This breaks the editing order on purpose, and only Save
    // sees it.
    manager.mConditions.resize(3);
    for (auto& c : stored) manager.mConditions.push_back(std::move(c));
    t->SetCondition(0, 0, 5);  // B
    t->SetConditionOperator(0, ZVSMTrigger::kAnd);
    t->SetCondition(1, 0, 7);  // O0, dropped
    ZVScenarioManager back;
    ASSERT_EQ(LoadInto(back, Saved(manager)), 0);
    std::vector<uint32_t> kinds;
    for (const auto& c : back.mConditions) kinds.push_back(c->mKind);
    // Loading puts the plain conditions first and the object conditions behind them, each group in
    // its stored order: A 3, B 4, O1 5, O2 6. O0 is gone.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 10, 11, 2, 3, 1, 1}));
    EXPECT_EQ(back.GetTrigger(0)->GetConditionWrapper(0)->mCondition, 4u);
    // A reference to a dropped condition falls back to 0, the condition that always holds, so with
    // the And operator the trigger then depends on B alone.
    EXPECT_EQ(back.GetTrigger(0)->GetConditionWrapper(1)->mCondition, 0u);
}

TEST_F(ManagerTest, DamagedChunksAreRefusedWholeAtEveryCut)
{
    Fill(manager);
    const Bytes bytes = Saved(manager);
    // n stops one short of the full size, so each proper prefix is tried, the empty one included.
    // Even a chunk lacking just its last byte must fail.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ZVScenarioManager cut;
        EXPECT_NE(LoadInto(cut, Bytes(bytes.begin(), bytes.begin() + long(n))), 0) << n;
        // A late cut fails after most lists have been read, so a failed load has to discard what
        // it already took in.
        EXPECT_EQ(cut.mConditions.size(), 3u) << "only the built-ins are left";
        EXPECT_TRUE(cut.mMediaStrings.IsEmpty());
    }
    // A trigger count far beyond the bytes left.
    Bytes huge = bytes;
    // Read low byte first, the count of 1 becomes 0x00FFFFFF, or 16777215 triggers. The loader has
    // to refuse it rather than make room for that many.
    huge[0] = huge[1] = huge[2] = 0xFF;
    ZVScenarioManager big;
    EXPECT_EQ(LoadInto(big, huge), kzvSMDamaged);
    // A reference beyond its list: the trigger's effect index.
    ZVScenarioManager far;
    far.SetWorld(&world);
    ZVSMTrigger* named = far.NewTrigger(0);
    // An empty name gives the record a known length; the default name would shift the offset
    // computed below.
    named->mName = UWideString();
    Bytes refs = Saved(far);
    // The effect index is the trigger record's last word.
    const size_t at = 4 + 2 * 6 + 4 + 8 + 8 + 4 + 4 + 9 + 4 + 8;
    // The chunk keeps its full length and is readable throughout; only the check of references can
    // refuse it, as the effect list holds nothing but index 0.
    refs[at] = 9;
    ZVScenarioManager refused;
    EXPECT_EQ(LoadInto(refused, refs), kzvSMDamaged);
}

TEST_F(ManagerTest, OlderChunksHoldTheTextsAlone)
{
    manager.mMediaStrings.mScenarioName = "Ford";
    manager.mMediaStrings.mInstructions = "Hold it.";
    manager.NewTrigger(0);
    // These minors sit on the edges: 31 is the last without the texts, 32 the first with them, and
    // 46 the last before the lists are stored at 47.
    for (uint32_t minor : {31u, 32u, 46u}) {
        const Bytes bytes = Saved(manager, minor);
        ZVScenarioManager back;
        ASSERT_EQ(LoadInto(back, bytes, minor), 0) << minor;
        // At 31 the loaded texts stay empty and so must differ from the saved ones.
        EXPECT_EQ(back.mMediaStrings == manager.mMediaStrings, minor >= 32) << minor;
        EXPECT_TRUE(back.mTriggers.empty()) << minor;
    }
}

TEST_F(ManagerTest, TheChecksumFollowsTheRunOnceThereIsATrigger)
{
    auto sum = [&] {
        // A new checksum for each call, so that no sum carries over from the one before.
        ESChecksum c(false);
        manager.GetChecksum(c);
        return c.GetTotalChecksum();
    };
    const auto none = sum();
    manager.mScenarioTime = 500.0f;
    EXPECT_EQ(sum(), none) << "no trigger: nothing of the scenario runs";
    manager.NewTrigger(0);
    const auto one = sum();
    // Only the time changes between the two sums, so the difference can come from nothing else.
    manager.mScenarioTime = 1000.0f;
    EXPECT_NE(sum(), one);
}

} // namespace

namespace {

// Many records of the least size each (empty texts and lists) still load:
// the counts' bounds are no larger than the records.
TEST_F(ScenarioFixture, AChunkOfManySmallestRecordsLoads)
{
    // The number of records matters. A bound 4 bytes too large per record asks for 1212 bytes too
    // many over the 303 conditions made here, which the rest of the chunk is less likely to hide
    // than with a few records.
    for (uint32_t i = 0; i < 150; ++i) {
        ZVSMObject* o = manager.NewObject(uint32_t(manager.mObjects.size()));
        o->mName = o->mMinimumCount = o->mMaximumCount = "";
        ZVSMCondition* c = manager.NewCondition(3);
        c->mName = c->mSecondText = c->mChatText = "";
        manager.NewEffect(uint32_t(manager.mEffects.size()))->mName = "";
    }
    // NewObject also makes a condition for each object, and those still carry their names, as may
    // the built-ins.
    for (const auto& c : manager.mConditions) c->mName = "";
    const Bytes bytes = Saved(manager);
    ZVScenarioManager back;
    ASSERT_EQ(LoadInto(back, bytes), 0);
    EXPECT_EQ(back.mObjects.size(), manager.mObjects.size());
    EXPECT_EQ(back.mConditions.size(), manager.mConditions.size());
    EXPECT_EQ(back.mEffects.size(), manager.mEffects.size());
    EXPECT_EQ(Saved(back), bytes);
}

} // namespace
