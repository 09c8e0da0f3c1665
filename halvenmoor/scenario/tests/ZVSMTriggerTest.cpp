/*
 * Tests one trigger through its whole course: joining its conditions, holding and firing, queueing
 * effects, being edited, renumbered and stored. The fixture's manager, which also supplies
 * conditions and receives the pending effects, is shared by the cases of a table, so the loops
 * clear pending effects or recorded draws before counting them. Operators are written as numbers
 * in the tables: 1 joins with "and", 2 with "or", 0 ends the list. Times passed to Evaluate are
 * milliseconds and have to move forward for the next check to come due.
 */
#include <gtest/gtest.h>

#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

// Conditions whose evaluation is seen: a player value of item 0 draws one
// number each time it is tested (player 1's resources are all 0).
class TriggerTest : public ScenarioFixture {
protected:
    // Appends a condition with a known value and returns its index in the manager, which is the
    // number a wrapper refers to. Earlier conditions stay in place, so every call gives a new
    // index.
    uint32_t Add(bool value)
    {
        auto c = std::make_unique<ZVSMCondition>();
        c->mKind = ZVSMCondition::kPlayerValue;
        c->mItemA = 0;
        c->mComparison = value ? 2 : 4;  // = 0 holds, > 0 does not
        c->mAmount = 0;
        c->mPlayersA = 7;
        manager.mConditions.push_back(std::move(c));
        return uint32_t(manager.mConditions.size() - 1);
    }
    // Counts the recorded draws that belong to condition tests; other draws, such as the choice of
    // an effect group, must not be counted here.
    size_t Evaluated() const
    {
        size_t n = 0;
        for (const auto& d : draws)
            if (d.first == 2 && d.second == 6) ++n;
        return n;
    }
    // The manager owns the trigger through a unique_ptr, so the reference stays valid when a later
    // call makes the vector grow.
    ZVSMTrigger& NewTrigger()
    {
        manager.mTriggers.push_back(std::make_unique<ZVSMTrigger>());
        return *manager.mTriggers.back();
    }
};

// Checks the result and also how many conditions were tested, since a full evaluation could give
// the same result. In the last case A and B and C or D runs true, false, skips C, then tests D:
// three tests and a true result.
TEST_F(TriggerTest, TheExpressionBindsAndTighterAndStopsEarly)
{
    struct Case {
        std::vector<uint32_t> ops;
        std::vector<bool> values;
        bool result;
        size_t evaluated;
    } cases[] = {
        {{1, 2, 0}, {false, true, true}, true, 2},    // (A and B) or C, A false: C decides, B untested
        {{1, 2, 0}, {true, true, false}, true, 2},    // A and B hold: C untested
        {{1, 2, 0}, {true, false, false}, false, 3},  // B fails, C tested
        {{2, 0}, {true, false}, true, 1},             // A or B, A true
        {{2, 0}, {false, true}, true, 2},
        {{1, 0}, {false, true}, false, 1},            // A and B, A false
        {{0, 1, 0}, {true, false, false}, true, 1},   // an early 0 ends the expression
        {{1, 1, 2, 0}, {true, false, true, true}, true, 3},
    };
    for (const Case& c : cases) {
        // The fixture lives through the whole loop, so the draws of the previous case would add to
        // this count.
        draws.clear();
        ZVSMTrigger t;
        for (size_t i = 0; i < c.ops.size(); ++i) {
            // A new trigger already has one wrapper; only the positions after it need to be added.
            if (i >= t.mConditions.size()) t.mConditions.push_back(std::make_unique<ZVSMTConditionWrapper>());
            t.mConditions[i]->mCondition = Add(c.values[i]);
            t.mConditions[i]->mOperator = c.ops[i];
        }
        EXPECT_EQ(t.EvaluateConditions(manager), c.result) << c.ops.size() << " " << c.values[0];
        EXPECT_EQ(Evaluated(), c.evaluated) << c.ops.size() << " " << c.values[0];
    }
}

// The negate byte is compared with 1 and is not treated as a truth value: 2 leaves the condition's
// value as it is.
TEST_F(TriggerTest, NotInvertsOnlyForTheByteOne)
{
    struct Case {
        uint8_t negate;
        bool value, result;
    } cases[] = {{0, true, true}, {1, true, false}, {1, false, true}, {2, true, true}, {2, false, false}};
    for (const Case& c : cases) {
        ZVSMTrigger t;
        t.SetCondition(0, c.negate, Add(c.value));
        EXPECT_EQ(t.EvaluateConditions(manager), c.result) << int(c.negate) << c.value;
    }
    ZVSMTrigger missing;
    // Index 999 lies far beyond the few conditions added above, so the wrapper points at nothing.
    missing.SetCondition(0, 0, 999);
    EXPECT_FALSE(missing.EvaluateConditions(manager)) << "a condition that does not exist is false";
}

// With default settings the first check at time 0 already fires, and without looping the trigger
// then turns itself off. The effect queued is number 0, the default of a new wrapper.
TEST_F(TriggerTest, AFreshTriggerFiresOnceAtItsFirstCheck)
{
    ZVSMTrigger& t = NewTrigger();
    t.Evaluate(0.0f, manager);
    EXPECT_EQ(t.mFired, 1);
    EXPECT_EQ(t.mActive, 0);
    ASSERT_EQ(manager.mPendingEffects.size(), 1u);
    EXPECT_EQ(manager.mPendingEffects[0].mEffect, 0u);
    // The time is well past the next check, so only the inactive state can stop a second fire.
    t.Evaluate(1000.0f, manager);
    EXPECT_EQ(manager.mPendingEffects.size(), 1u) << "inactive after firing";
}

// Checks every 500 ms with the expression's value at each; the fires seen.
TEST_F(TriggerTest, HoldsWaitForTheExpressionToStayTrue)
{
    // In the second case the check at 1500 is false, so the wait restarts at 2000 and ends 3 s
    // later at 5000, the tenth and last check.
    struct Case {
        const char* what;
        std::vector<bool> values;
        std::vector<float> fires;
    } cases[] = {
        {"held 3 s from the first true check", {true, true, true, true, true, true, true, true, true}, {3500.0f}},
        {"a false check starts the wait again",
         {true, true, false, true, true, true, true, true, true, true},
         {5000.0f}},
        {"never true long enough", {true, false, true, false, true, false}, {}},
    };
    for (const Case& c : cases) {
        manager.mPendingEffects.clear();
        ZVSMTrigger t;
        t.mHoldTime = 3;
        // Looping keeps the trigger active after a fire, so a second, unwanted one would show up
        // in the list.
        t.mLooping = 1;
        // The clock starts at 500: a hold start of 0 would mean none.
        for (size_t i = 0; i < c.values.size(); ++i) {
            // Each check gets its own condition in the same wrapper, which lets the expression
            // change value while the trigger keeps its hold state.
            t.SetCondition(0, 0, Add(c.values[i]));
            t.Evaluate(500.0f + 500.0f * float(i), manager);
        }
        std::vector<float> fired;
        for (const ZVSMPendingEffect& e : manager.mPendingEffects) fired.push_back(float(e.mFireTime));
        EXPECT_EQ(fired, c.fires) << c.what;
    }
}

TEST_F(TriggerTest, ALoopingTriggerStartsANewHoldAfterFiring)
{
    ZVSMTrigger& t = NewTrigger();
    t.mLooping = 1;
    t.mHoldTime = 1;
    std::vector<uint32_t> times;
    // The eight checks run from 500 to 4000. A third hold starts at 3500 and would need 4500, so
    // two fires are expected.
    for (int i = 1; i <= 8; ++i) t.Evaluate(500.0f * float(i), manager);
    for (const ZVSMPendingEffect& e : manager.mPendingEffects) times.push_back(e.mFireTime);
    // Hold from 500, fires at 1500; new hold from 2000, fires at 3000; ...
    EXPECT_EQ(times, (std::vector<uint32_t>{1500, 3000}));
    EXPECT_EQ(t.mActive, 1);
}

// An "or" splits the effect list into groups and one drawn group is queued whole. With operators
// 1, 2, 1, 0 the groups are {1, 2} and {3, 4}, and a draw of 1 picks the second.
TEST_F(TriggerTest, OneEffectGroupRunsEachTimeWithItsDelays)
{
    for (uint32_t i = 1; i <= 4; ++i) manager.mEffects.push_back(std::make_unique<ZVSMEffect>());
    struct Case {
        std::vector<uint32_t> ops;
        uint32_t draw;  // the group the generator gives
        std::vector<uint32_t> queued;
    } cases[] = {
        {{1, 2, 1, 0}, 0, {1, 2}},
        {{1, 2, 1, 0}, 1, {3, 4}},
        {{1, 1, 1, 0}, 0, {1, 2, 3, 4}},  // no OR: one group of all
        {{2, 2, 2, 0}, 2, {3}},
    };
    for (const Case& c : cases) {
        manager.mPendingEffects.clear();
        draws.clear();
        // The fixture's generator returns this value, so the choice of group is fixed.
        next = c.draw;
        ZVSMTrigger t;
        for (uint32_t i = 0; i < c.ops.size(); ++i) {
            // Each delay counts from the time of firing, not from the start of the chosen group:
            // effect 3 has 300 hundredths and is due at 1000 + 3000 = 4000, even if it is the
            // first one queued.
            t.SetEffect(i, 150 * i, i + 1);
            t.SetEffectOperator(i, c.ops[i]);
        }
        t.Evaluate(1000.0f, manager);
        std::vector<uint32_t> queued;
        for (const ZVSMPendingEffect& e : manager.mPendingEffects) {
            queued.push_back(e.mEffect);
            // Delays are hundredths of a second.
            EXPECT_EQ(e.mFireTime, 1000u + 1500u * (e.mEffect - 1)) << e.mEffect;
        }
        EXPECT_EQ(queued, c.queued) << c.draw;
        // One "or" fewer than there are groups, so zero means a single group and nothing to draw.
        const size_t ors = size_t(std::count(c.ops.begin(), c.ops.end(), 2u));
        EXPECT_EQ(draws.size(), ors > 0 ? 1u : 0u) << "a draw only when there are groups to choose";
    }
}

// A skipped trigger still gets its next check time set, here 100 + 500 = 600, so it is not
// examined at once when the cinematic ends.
TEST_F(TriggerTest, ACinematicSkipsOrdinaryTriggersButTheirClockMovesOn)
{
    ZVSMTrigger& plain = NewTrigger();
    ZVSMTrigger& cinematic = NewTrigger();
    cinematic.mCinematic = 1;
    manager.mCinematicPlaying = 1;
    plain.Evaluate(100.0f, manager);
    cinematic.Evaluate(100.0f, manager);
    EXPECT_EQ(plain.mFired, 0);
    EXPECT_FLOAT_EQ(plain.mNextCheckTime, 600.0f);
    EXPECT_EQ(cinematic.mFired, 1);
    ASSERT_EQ(manager.mPendingEffects.size(), 1u);
    EXPECT_EQ(manager.mPendingEffects[0].mCinematic, 1) << "queued as a cinematic effect";
    // The cinematic is still playing; this flag alone lifts the skip. The next call uses 600
    // because that is when the plain trigger is due again.
    manager.mCinematicScenario = 1;
    plain.Evaluate(600.0f, manager);
    EXPECT_EQ(plain.mFired, 1) << "a cinematic scenario examines every trigger";
}

// Giving the last wrapper an operator appends a new one after it, so two calls turn the single
// wrapper into three.
TEST_F(TriggerTest, EditingKeepsOneWrapperAndALastOperatorOfNone)
{
    ZVSMTrigger t;
    t.SetConditionOperator(0, ZVSMTrigger::kAnd);
    t.SetConditionOperator(1, ZVSMTrigger::kOr);
    ASSERT_EQ(t.GetConditionCount(), 3u);
    EXPECT_TRUE(t.DeleteCondition(2));
    EXPECT_EQ(t.GetConditionWrapper(1)->mOperator, ZVSMTrigger::kNone) << "the new last wrapper ends the list";
    // The operators belong to the positions, not to the wrappers: after the swap the first is
    // still "and" and the last still ends the list.
    t.SwapConditions(0, 1);
    EXPECT_EQ(t.GetConditionWrapper(0)->mOperator, ZVSMTrigger::kAnd);
    EXPECT_EQ(t.GetConditionWrapper(1)->mOperator, ZVSMTrigger::kNone);
    EXPECT_TRUE(t.DeleteCondition(0));
    EXPECT_FALSE(t.DeleteCondition(0)) << "the only wrapper stays";
    EXPECT_FALSE(t.DeleteEffect(5));
    EXPECT_EQ(t.GetConditionWrapper(7), nullptr);
}

// References are plain indices, so they must follow whenever the manager's lists change order or
// length.
TEST_F(TriggerTest, RenumberingFollowsSwapsAndDeletions)
{
    struct Case {
        // r is the stored reference. With b as kzvSMNone, entry a was deleted: a reference to it
        // becomes 0, higher ones drop by one (5 becomes 4) and lower ones stay. Otherwise a and b
        // changed places.
        uint32_t r, a, b, expected;
    } cases[] = {
        {3, 3, kzvSMNone, 0}, {5, 3, kzvSMNone, 4}, {2, 3, kzvSMNone, 2}, {2, 2, 4, 4}, {4, 2, 4, 2}, {3, 2, 4, 3},
    };
    for (const Case& c : cases) {
        ZVSMTrigger t;
        t.SetCondition(0, 0, c.r);
        t.SetEffect(0, 0, c.r);
        t.ReplaceConditionReference(c.a, c.b);
        t.ReplaceEffectReference(c.a, c.b);
        EXPECT_EQ(t.GetConditionWrapper(0)->mCondition, c.expected) << c.r << " " << c.a << " " << c.b;
        EXPECT_EQ(t.GetEffectWrapper(0)->mEffect, c.expected);
    }
    ZVSMTrigger t;
    t.SetCondition(0, 0, 7);
    // The table maps old indices to new ones; a reference it does not list falls back to 0 and
    // does not keep its old number.
    t.RemapConditions({{7, 9}});
    EXPECT_EQ(t.GetConditionWrapper(0)->mCondition, 9u);
    t.RemapConditions({{1, 2}});
    EXPECT_EQ(t.GetConditionWrapper(0)->mCondition, 0u) << "missing from the table: none";
}

// Writes the trigger in the format of version 2.minor; the tests compare these bytes to see which
// fields were kept.
Bytes Stored(ZVSMTrigger& t, uint32_t minor)
{
    Bytes out;
    ZVArchive a = ZVArchive::Writer(out);
    t.Visit(a, 2, minor);
    return out;
}

// Returns the result of Visit, where 0 means success. The trigger passed in keeps its defaults for
// fields the given version does not store.
long Read(ZVSMTrigger& t, const Bytes& bytes, uint32_t minor)
{
    ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
    return t.Visit(a, 2, minor);
}

TEST_F(TriggerTest, StoredWrappersComeBackAsStoredWithTheLastEndingTheList)
{
    ZVSMTrigger t;
    t.mName = "Raid";
    t.mHoldTime = 4;
    t.mCheckInterval = 250.0f;
    t.SetCondition(0, 1, 5);
    t.SetConditionOperator(0, ZVSMTrigger::kOr);
    t.SetCondition(1, 0, 6);
    t.SetEffect(0, 30, 2);
    Bytes bytes = Stored(t, 47);
    ZVSMTrigger back;
    ASSERT_EQ(Read(back, bytes, 47), 0);
    // Storing the copy again compares every stored field at once, including the order of the
    // wrappers.
    EXPECT_EQ(Stored(back, 47), bytes);
    // A list whose middle wrapper ends it (a damaged or older file): the
    // wrappers are all read, the last one ends the list.
    ZVSMTrigger odd;
    // The wrapper a new trigger starts with is dropped, so exactly the three below are stored.
    odd.mConditions.clear();
    for (uint32_t op : {0u, 0u, 1u}) {
        odd.mConditions.push_back(std::make_unique<ZVSMTConditionWrapper>());
        odd.mConditions.back()->mOperator = op;
    }
    ZVSMTrigger read;
    ASSERT_EQ(Read(read, Stored(odd, 47), 47), 0);
    ASSERT_EQ(read.GetConditionCount(), 3u);
    EXPECT_EQ(read.GetConditionWrapper(1)->mOperator, 0u);
    EXPECT_EQ(read.GetConditionWrapper(2)->mOperator, 0u);
    // Before 2.12 the check times were not stored.
    ZVSMTrigger older;
    ASSERT_EQ(Read(older, Stored(t, 11), 11), 0);
    EXPECT_FLOAT_EQ(older.mCheckInterval, 500.0f);
    // The two check times take 8 bytes together. The reader above therefore kept the default
    // interval of 500, not the 250 set in t.
    EXPECT_EQ(Stored(t, 11).size() + 8, bytes.size());
}

} // namespace
