// The calamity engine: the classes the table builds, the casts, the tick's
// order (finished calamities leave at once, queued ones start next tick),
// the running calamity's steps, saved form, checksum and dump, and the
// saved record of the running calamities.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/tests/MemoryFileBytes.h"
#include "halvenmoor/calamities/ZVCalamity.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/calamities/ZVCalamityTableRecord.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using Bytes = std::vector<uint8_t>;
// An id of all ones stands for "no unit". The casts below pass it when there is no caster, and the
// saved form holds it for an absent caster and an absent target.
constexpr uint32_t kNone = 0xFFFFFFFFu;

// A location class whose start, update and end a test scripts; every call
// is logged with the calamity's first integer.
class ScriptClass : public ZVLocationCalamityClass {
public:
    // The log is kept as a pointer, so the copy that Clone makes for the manager writes to the
    // same vector as the object the fixture built. The vector has to outlive both.
    ScriptClass(uint32_t id, std::vector<std::string>& log) : mLog(&log)
    {
        mType = id;
        // The kind differs from the class id 5 on purpose of the checks: the saved form stores the
        // id 5, while the dump prints the kind 16 as the calamity's class.
        mKind = 16;
        // AdvanceTime measures against this, so an unscripted calamity lasts three ticks of 100
        // ms.
        mDurationMs = 300.0f;
    }
    ZVCalamityClass* Clone() const override { return new ScriptClass(*this); }
    // Runs inside the cast, before Cast below can number the calamity, so a directly cast one logs
    // "start 0". One that is numbered first and then queued logs its own number.
    bool Start(ZVCalamity& c) override
    {
        Note("start", c);
        return mStarts;
    }
    void Cancel(ZVCalamity& c) override { Note("cancel", c); }
    void Finish(ZVCalamity& c) override { Note("finish", c); }
    // A script set in mOnUpdate replaces the passing of time altogether: the elapsed time stands
    // still while it is installed. Returning kzvCalamityFinished makes the manager finish the
    // calamity and take it out of the list, and returning 0 keeps it running.
    int32_t Update(ZVCalamity& c, float dt) override
    {
        Note("update", c);
        if (mOnUpdate) return mOnUpdate(c);
        return AdvanceTime(c, dt, -1);
    }
    // The calamity's second integer serves as the switch and the unit is not looked at, so a
    // default-constructed unit is enough to search with.
    bool IsAffectingUnit(const ZVCalamity& c, const ZVComplexUnit&) const override
    {
        return c.mIntegerPlaceHolder2 != 0;
    }
    void Note(const char* what, const ZVCalamity& c) const
    {
        mLog->push_back(std::string(what) + " " + std::to_string(c.mIntegerPlaceHolder1));
    }

    // Not owned; it points at the fixture's mLog.
    std::vector<std::string>* mLog;
    // Set to false to make Start refuse, which leads the manager to cancel the calamity and delete
    // it.
    bool mStarts = true;
    // Empty means the ordinary run against mDurationMs. A script that captures locals by reference
    // has to be replaced or cleared before those locals end.
    std::function<int32_t(ZVCalamity&)> mOnUpdate;
};

// The manager and the tables are shared by the whole test program, so this fixture puts them in a
// known state before a test and empties them after it. Its own class sits at id 5, the id used
// throughout these tests.
class CalamityEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        Manager().ClearCalamityClasses();
        // While a caster is set, casts go to it and nothing runs, so one left by another test
        // would swallow the casts here.
        Manager().mCaster = nullptr;
        ScriptClass script(5, mLog);
        Manager().SetCalamityClass(script);
        // The manager holds its own clone and the local script ends with SetUp, so tests must
        // change behaviour through this pointer. The cast holds because id 5 was filled with a
        // ScriptClass just above. Tests that load classes from the table don't use the pointer
        // afterwards.
        mClass = static_cast<ScriptClass*>(Manager().GetCalamityClassAt(5));
    }
    void TearDown() override
    {
        Manager().ClearCalamityClasses();
        // The rows outlive a test, so a later load would otherwise build this test's classes
        // again.
        ZVGetTable(21)->Assign({});
    }
    static ZVCalamityManager& Manager() { return ZVCalamityManager::GetSingleton(); }
    // A running calamity of the script class, numbered for the log.
    ZVCalamity* Cast(int32_t number)
    {
        mNextNumber = number;
        // Drops the previous script, so a test has to cast first and install its script
        // afterwards.
        mClass->mOnUpdate = nullptr;
        EXPECT_TRUE(Manager().CastLocationCalamity(5, kNone, GE3DPoint(3, 4, 0), 1));
        // New calamities are appended, so the one just cast is the last in the list.
        ZVCalamity* c = Manager().GetActiveCalamities().back().get();
        // The number is given after the start has been logged as "start 0"; tests that compare the
        // log clear it after casting.
        c->mIntegerPlaceHolder1 = number;
        return c;
    }

    std::vector<std::string> mLog;
    ScriptClass* mClass = nullptr;
    int32_t mNextNumber = 0;
};

// Builds a row of table 21 with just the id (at byte 128) and the kind (at 132) set. Kind and id
// decide whether a class is built, and an id of -1 marks an unused row. Tests set further columns
// by their byte offset.
ZVTableRecord CalamityRow(int32_t id, int32_t kind)
{
    ZVTableRecord r(ZVFindTableInfo(21)->mLayout);
    r.SetInt(128, id);
    r.SetInt(132, kind);
    return r;
}

} // namespace

// Rows are placed so that a row's position equals its id, which lets one index serve for the row,
// the class lookup and the expected type. An expected type of 0 means that the type lookup, the
// class lookup and a cast must all fail.
TEST_F(CalamityEngine, TheTableBuildsOneClassPerUsedRowOfAKnownKind)
{
    struct Row {
        int32_t id, kind;
        int32_t targetType; // 0: no class
    };
    // Kinds 12, 1 and 33 build no class. The row of kind 9 with id -1 builds none either, although
    // the same kind does at id 1, so the unused id is what stops it.
    const Row rows[] = {
        {0, 18, 1},  {1, 9, 2},   {2, 13, 3},  {3, 12, 0}, {4, 1, 0},
        {-1, 9, 0},  {6, 33, 0},  {7, 30, 1},  {8, 29, 2}, {9, 23, 3},
    };
    std::vector<ZVTableRecord> records;
    for (const Row& r : rows) records.push_back(CalamityRow(r.id, r.kind));
    // Row 1 gets distinct values in the columns that are read back from the class further down, so
    // two swapped offsets would show.
    records[1].SetFloat(120, 6.5f);
    // Stored in milliseconds; the class keeps both forms, 2500 in mDurationMs and 2.5 seconds in
    // mDuration.
    records[1].SetInt(140, 2500);
    records[1].SetInt(224, 40);
    // A stored -1 comes out as unit class 0, as expected below.
    records[1].SetInt(240, -1);
    records[1].SetInt(248, 9001);
    records[1].SetInt(252, 9002);
    // Just this flag byte is set, so mCentreOnCaster must be true while mEveryCaster stays false:
    // the two may not share a byte.
    records[1].SetByte(211, 1);
    ZVGetTable(21)->Assign(records);
    // The load also has to drop the script class that SetUp put at id 5, since row 5 is unused and
    // the loop expects no class there.
    Manager().LoadCalamityClasses();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ZVCalamityClass* c = Manager().GetCalamityClass(uint32_t(i));
        uint32_t type = 0;
        EXPECT_EQ(Manager().GetCalamityTargetType(uint32_t(i), type), rows[i].targetType != 0) << "row " << i;
        if (rows[i].targetType == 0) {
            EXPECT_EQ(c, nullptr) << "row " << i;
            EXPECT_FALSE(Manager().CastGlobalCalamity(uint32_t(i), kNone, 1)) << "row " << i;
            // There is no class to look into, and the checks below dereference c.
            continue;
        }
        ASSERT_NE(c, nullptr) << "row " << i;
        EXPECT_EQ(int32_t(type), rows[i].targetType) << "row " << i;
        EXPECT_EQ(c->mType, uint32_t(i));
    }
    // Only the class of its own base is found as that base.
    ZVLocationCalamityClass* location = nullptr;
    ZVUnitCalamityClass* unit = nullptr;
    EXPECT_TRUE(Manager().FindCalamityClass(1, location));
    // Row 1 is a location class, so asking for it as a unit class fails, and the pointer passed in
    // must still be null afterwards.
    EXPECT_FALSE(Manager().FindCalamityClass(1, unit));
    EXPECT_EQ(unit, nullptr);
    EXPECT_FALSE(Manager().FindCalamityClass(99, location));
    const ZVCalamityClass& volcano = *Manager().GetCalamityClass(1);
    EXPECT_FLOAT_EQ(volcano.mRange, 6.5f);
    EXPECT_FLOAT_EQ(volcano.mDurationMs, 2500.0f);
    EXPECT_FLOAT_EQ(volcano.mDuration, 2.5f);
    EXPECT_EQ(volcano.GetManaCost(), 40);
    EXPECT_EQ(volcano.mCalamityUnitClassId, 0);
    EXPECT_EQ(volcano.mHelpStringID, 9001);
    EXPECT_EQ(volcano.mAdvancedHelpStringID, 9002);
    EXPECT_TRUE(volcano.mCentreOnCaster);
    EXPECT_FALSE(volcano.mEveryCaster);
    EXPECT_TRUE(Manager().GetCalamityClass(1)->UsesContactRange());
    EXPECT_FALSE(Manager().GetCalamityClass(2)->UsesContactRange());
    // A kind without its own behaviour yet refuses the start, leaving
    // nothing running.
    EXPECT_FALSE(Manager().CastLocationCalamity(1, kNone, GE3DPoint(2, 2, 0), 1));
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}

// The refusals happen before a class's Start is called, which is why the log is still empty after
// the whole list. A refusal by Start itself takes another path and is checked at the end.
TEST_F(CalamityEngine, CastsThatCannotRunCreateNothing)
{
    struct Case {
        const char* what;
        std::function<bool()> cast;
    };
    // Ids 77 and 4242 and the tile with x = -1 fail on what they name. The two casts in between
    // name class 5, which exists but is a location class and can't be cast at a unit or as global.
    const Case cases[] = {
        {"an id without a class", [] { return Manager().CastLocationCalamity(77, kNone, GE3DPoint(1, 1, 0), 1); }},
        {"a location class cast at a unit", [] { return Manager().CastUnitCalamity(5, kNone, 12345, 1); }},
        {"a location class cast as global", [] { return Manager().CastGlobalCalamity(5, kNone, 1); }},
        {"a caster id that names no unit",
         [] { return Manager().CastLocationCalamity(5, 4242, GE3DPoint(1, 1, 0), 1); }},
        {"a tile off the map", [] { return Manager().CastLocationCalamityAtTile(5, kNone, -1, 3, 1); }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.cast()) << c.what;
        EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u) << c.what;
    }
    EXPECT_TRUE(mLog.empty());
    // A refused start is cancelled and the calamity deleted.
    mClass->mStarts = false;
    EXPECT_FALSE(Manager().CastLocationCalamity(5, kNone, GE3DPoint(1, 1, 0), 1));
    // The calamity is created, asked to start and then cancelled; Finish is not called for one
    // that did not start. The number is 0 because nothing has numbered it yet.
    EXPECT_EQ(mLog, (std::vector<std::string>{"start 0", "cancel 0"}));
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}

TEST_F(CalamityEngine, ATestCasterReceivesTheCastsAndNothingRuns)
{
    std::vector<ZVCalamityCast> casts;
    // The caster gets the cast's values and its return value stands as the cast's answer. Id 7
    // names no unit here, yet the cast succeeds, so the caster is asked before the unit is looked
    // up.
    Manager().mCaster = [&casts](const ZVCalamityCast& cast) {
        casts.push_back(cast);
        return true;
    };
    EXPECT_TRUE(Manager().CastLocationCalamity(5, 7, GE3DPoint(1, 2, 3), 2, 9));
    // Taken out before the assertions, because the lambda refers to the local casts and a failing
    // ASSERT returns at once.
    Manager().mCaster = nullptr;
    ASSERT_EQ(casts.size(), 1u);
    // 2 is the same number the table test expects as the target type of location classes, and 9 is
    // the last argument of the cast.
    EXPECT_EQ(casts[0].mTargetKind, 2);
    EXPECT_EQ(casts[0].mTargetID, 9u);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(CalamityEngine, AFinishedCalamityLeavesInItsTickAndTheNextOneStillUpdates)
{
    Cast(1);
    Cast(2);
    Cast(3);
    // Drops the three "start 0" entries of the casts.
    mLog.clear();
    // Ends number 1 alone. For the others the script returns 0 without AdvanceTime, so this tick
    // adds nothing to their elapsed time, and the count to 300 below starts from zero.
    mClass->mOnUpdate = [](ZVCalamity& c) { return c.mIntegerPlaceHolder1 == 1 ? kzvCalamityFinished : 0; };
    Manager().Update(100);
    // "finish 1" stands directly after "update 1", so removal takes place inside the loop. The
    // list shrinks at that moment and number 2 moves into the freed position; a loop that stepped
    // on regardless would skip it.
    EXPECT_EQ(mLog, (std::vector<std::string>{"update 1", "finish 1", "update 2", "update 3"}));
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 2u);
    // Duration 300 ms: finished in the tick the elapsed time reaches it.
    mClass->mOnUpdate = nullptr;
    mLog.clear();
    Manager().Update(100);
    // Elapsed 200 of 300 ms, so both are still running.
    Manager().Update(100);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 2u);
    // 100 + 100 + 100 reaches 300. Reaching the duration is enough, it need not be exceeded.
    Manager().Update(100);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}

TEST_F(CalamityEngine, AQueuedCalamityStartsAtTheNextTickBeforeAnyUpdate)
{
    Cast(1);
    mLog.clear();
    bool queued = false;
    mClass->mOnUpdate = [this, &queued](ZVCalamity&) {
        if (!queued) {
            // Set before queuing, so the script makes a single calamity however many ticks follow.
            queued = true;
            // Creating does not start the calamity; the manager calls Start when it takes it from
            // the queue. That leaves room to number it first, and the log then shows "start 9".
            auto* made = mClass->CreateCalamity(GE3DPoint(0, 0, 0), nullptr, 1);
            made->mIntegerPlaceHolder1 = 9;
            // The manager takes over the object here, so the test does not delete it.
            Manager().QueueCalamity(made);
        }
        return 0;
    };
    Manager().Update(10);
    // Neither a start nor an update of number 9: the queue is not looked at again within the tick
    // that filled it.
    EXPECT_EQ(mLog, (std::vector<std::string>{"update 1"}));
    mLog.clear();
    Manager().Update(10);
    // The queue is emptied before the first update, and the new calamity goes to the end of the
    // list, behind number 1, yet gets its first update in the same tick.
    EXPECT_EQ(mLog, (std::vector<std::string>{"start 9", "update 1", "update 9"}));
    // A calamity that removes another during its update.
    mLog.clear();
    mClass->mOnUpdate = [](ZVCalamity& c) {
        // The argument 1 is a position, at which number 9 stands behind number 1. The list shrinks
        // while the manager is walking it.
        if (c.mIntegerPlaceHolder1 == 1) Manager().RemoveActiveCalamity(Manager().GetActiveCalamityAt(1));
        return 0;
    };
    Manager().Update(10);
    // A removed calamity is finished, not cancelled, and the loop must notice that position 1 is
    // gone instead of updating it.
    EXPECT_EQ(mLog, (std::vector<std::string>{"update 1", "finish 9"}));
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 1u);
    // The result is 0 with one calamity running and again with none, so it is not a count of what
    // was deleted.
    EXPECT_EQ(Manager().DeleteActiveCalamities(), 0u);
    EXPECT_EQ(Manager().DeleteActiveCalamities(), 0u);
}

TEST_F(CalamityEngine, GatheredCalamitiesComeNewestFirstAndOthersOfTheKindAreFound)
{
    ZVCalamity* a = Cast(1);
    ZVCalamity* b = Cast(2);
    ZVCalamity* c = Cast(3);
    struct AllOf : ZVCMActiveCalamityScreenBase {
        // Leaves number 2 out, so the result shows both the filter and the order: 3, then 1.
        bool Accept(const ZVCalamity& x) const override { return x.mIntegerPlaceHolder1 != 2; }
    };
    std::vector<ZVCalamity*> out;
    Manager().GatherActiveCalamities(AllOf(), out);
    EXPECT_EQ(out, (std::vector<ZVCalamity*>{c, a}));
    uint32_t index = 0;
    EXPECT_TRUE(Manager().GetActiveCalamityIndex(b, index));
    // Positions count from the oldest at 0, the opposite direction to the gathered list.
    EXPECT_EQ(index, 1u);
    // From here calamity c alone affects units, by the script class's own rule.
    c->mIntegerPlaceHolder2 = 1;
    ZVCalamity* other = nullptr;
    ZVComplexUnit unit;
    EXPECT_TRUE(Manager().FindOtherCalamityAffectingUnit(a, unit, other));
    EXPECT_EQ(other, c);
    // The calamity asked about is left out of its own search, so c finds nobody. other still holds
    // c from the call before, so the null below shows that a failed search clears it.
    EXPECT_FALSE(Manager().FindOtherCalamityAffectingUnit(c, unit, other));
    EXPECT_EQ(other, nullptr);
}

// The number of steps is the gathered time divided by the step, rounded to nearest. 150 / 100
// gives 2 steps and leaves 150 - 200 = -50, time already spent that the next ticks must make up;
// 149 gives 1 and leaves 49. A step of 0 takes no steps and keeps the time, so there is no
// division by zero.
TEST(CalamitySteps, DiscreteUpdatesRoundToTheNearestStep)
{
    struct Case {
        float step, gathered;
        uint32_t steps;
        float left;
    };
    const Case cases[] = {
        {100, 149, 1, 49}, {100, 150, 2, -50}, {100, 49, 0, 49}, {0, 500, 0, 500}, {250, 1000, 4, 0},
    };
    for (const Case& c : cases) {
        ZVCalamity calamity;
        calamity.mDiscreteUpdateTime = c.step;
        calamity.mTimeSinceLastUpdate = c.gathered;
        EXPECT_EQ(calamity.TakeDiscreteUpdates(), c.steps) << c.step << " " << c.gathered;
        EXPECT_FLOAT_EQ(calamity.mTimeSinceLastUpdate, c.left) << c.step << " " << c.gathered;
    }
}

namespace {

// Writes the low byte first, so 5 becomes 05 00 00 00 whatever the byte order of the machine.
void Put(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies the float's bits instead of converting its value, so the expected bytes are exact.
void PutF(Bytes& b, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put(b, v);
}

// A calamity of class 5 with a value in every saved field.
void Fill(ZVCalamity& c)
{
    // The values differ from field to field as far as possible, so fields written in the wrong
    // order are noticed. Class, caster and target unit are left as the constructor or the cast set
    // them; FilledBytes expects class 5 and no unit for either.
    c.mAffectedArea[0] = 1;
    c.mAffectedArea[1] = 2;
    c.mAffectedArea[2] = 3;
    c.mAffectedArea[3] = 4;
    c.SetTargetLocation(GE3DPoint(10.5f, 20.25f, 1.0f), false);
    c.mSecondaryLocation = GE3DPoint(-1, -2, -3);
    c.mEffectGenerations = {11, 12, 13, 14, 15, 16};
    c.mIntensity = 0.5f;
    c.mFloatPlaceHolder1 = 7.0f;
    c.mFloatPlaceHolder2 = 8.0f;
    c.mHeight = 12.0f;
    c.mIntegerPlaceHolder1 = -3;
    c.mIntegerPlaceHolder2 = 44;
    c.mElapsedTime = 90.0f;
    c.mPlayerNumber = 2;
    c.mDiscreteUpdateTime = 100.0f;
    c.mTimeSinceLastUpdate = 25.0f;
    c.mTileX = 10;
    c.mTileY = 20;
    c.mEffectId = 77;
    c.mBoolPlaceHolder1 = 1;
    c.mHasTargetLocation = 1;
}

// The saved form of a calamity given its values by Fill, written out by hand and not through
// Visit, so a change of order or width in Visit fails the comparison. It comes to 137 bytes. The
// damage test overwrites fields by their offset in here, so the order of these lines is tied to
// its table.
Bytes FilledBytes()
{
    Bytes b;
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 10.5f, 20.25f, 1.0f, -1.0f, -2.0f, -3.0f}) PutF(b, f);
    // The count of generations, at offset 40 behind ten floats of 4 bytes.
    Put(b, 6);
    for (uint32_t g = 11; g <= 16; ++g) Put(b, g);
    Put(b, kNone); // target
    Put(b, 5);     // class
    for (float f : {0.5f, 7.0f, 8.0f, 12.0f}) PutF(b, f);
    Put(b, uint32_t(-3));
    Put(b, 44);
    PutF(b, 90.0f);
    Put(b, kNone); // caster
    Put(b, 2);
    PutF(b, 100.0f);
    PutF(b, 25.0f);
    Put(b, 10);
    Put(b, 20);
    Put(b, 77);
    // Five flags of one byte, at offsets 132 to 136; the two that Fill sets are the ones.
    for (uint8_t f : {1, 0, 0, 1, 0}) b.push_back(f);
    return b;
}

// The checksum adds the bit patterns of floats, not their values, so the expected sum needs the
// bits as integers.
uint32_t BitsOf(float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

} // namespace

TEST_F(CalamityEngine, TheSavedFormChecksumAndDumpOfACalamity)
{
    ZVCalamity c(mClass, nullptr);
    Fill(c);
    Bytes bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(c.Visit(w), 0);
    EXPECT_EQ(bytes, FilledBytes());
    EXPECT_EQ(bytes.size(), size_t(ZVCalamity::kSavedBytes));

    ZVCalamity back;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(back.Visit(r), 0);
    // The bytes hold the id 5 alone, so reading has to find the class in the manager again and
    // must arrive at the very same object.
    EXPECT_EQ(back.GetCalamityClass(), mClass);
    // Compared by themselves because the checksum does not include the generations.
    EXPECT_EQ(back.mEffectGenerations, c.mEffectGenerations);
    EXPECT_EQ(back.GetChecksumValue(), c.GetChecksumValue());

    // The sum wraps at 32 bits, as unsigned arithmetic does; the two absent units alone carry it
    // over. The affected area, second location, generations, intensity, elapsed time and effect id
    // are not part of it.
    const uint32_t expected = BitsOf(10.5f) + BitsOf(20.25f) + BitsOf(1.0f) + 2 /* flags */ + 2 /* player */ +
                              kNone + kNone + uint32_t(-3) + 44 + 20 + 10 + BitsOf(7.0f) + BitsOf(8.0f) +
                              BitsOf(12.0f) + BitsOf(100.0f) + BitsOf(25.0f);
    EXPECT_EQ(c.GetChecksumValue(), expected);

    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    c.DumpOutOfSynchInformation(out);
    // A memory stream sets text and size when it is flushed or closed, so it is closed before they
    // are read. The buffer belongs to the caller, who frees it once the string holds a copy.
    std::fclose(out);
    const std::string dump(text, size);
    std::free(text);
    // Lines are searched for one by one, so neither their order nor the lines around them are
    // fixed here. Unit ids are printed in hexadecimal.
    for (const char* line : {"\nOUT OF SYNCH DUMP:  Calamity Class is 16\n",
                             "OUT OF SYNCH DUMP:  Calamity Target Location Y: 20.250000\n",
                             "OUT OF SYNCH DUMP:  Calamity Integer PlaceHolder1 -3\n",
                             "OUT OF SYNCH DUMP:  Calamity Caster Unit ID #ffffffff\n",
                             "OUT OF SYNCH DUMP:  Calamity Bool PlaceHolder 1 has a value of 1\n",
                             "OUT OF SYNCH DUMP:  Calamity Bool HasTargetUnit has a value of 0\n",
                             "OUT OF SYNCH DUMP:  Calamity Time Elapsed Since Last Update is 25.000000\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line;
}

TEST_F(CalamityEngine, DamagedSavedCalamitiesAreRefused)
{
    struct Case {
        const char* what;
        size_t offset;
        Bytes value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Bytes nanBytes;
    PutF(nanBytes, nan);
    // The offsets follow FilledBytes: 40 is the generation count, 72 the class id, 16 the target's
    // x behind the four floats of the area, 108 the player and 132 the first flag.
    const Case cases[] = {
        {"five generations", 40, {5, 0, 0, 0}},
        {"a class that does not exist", 72, {99, 0, 0, 0}},
        {"a float that is not finite", 16, nanBytes},
        {"a player that names no slot", 108, {17, 0, 0, 0}},
        {"a negative player", 108, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"a flag of 2", 132, {2}},
    };
    for (const Case& c : cases) {
        Bytes bytes = FilledBytes();
        // Overwrites in place, so the length stays right and the refusal must come from the value
        // itself.
        std::copy(c.value.begin(), c.value.end(), bytes.begin() + std::ptrdiff_t(c.offset));
        ZVCalamity back;
        ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
        EXPECT_EQ(back.Visit(r), kzvArchiveBadData) << c.what;
    }
    Bytes cut = FilledBytes();
    // Now the last flag is absent. Here any error will do, while the damaged values above must
    // give kzvArchiveBadData.
    cut.pop_back();
    ZVCalamity back;
    ZVArchive r = ZVArchive::Reader(cut.data(), cut.size());
    EXPECT_NE(back.Visit(r), 0);
}

TEST_F(CalamityEngine, TheRecordCarriesTheRunningCalamitiesFrom249)
{
    ZVCalamity* running = Cast(4);
    // Also replaces the number 4 by -3, which is the number the log shows after the reload.
    Fill(*running);
    const uint32_t sum = Manager().GetChecksum();
    const Bytes marker = {0xF4, 0xFF, 0xFF, 0xFF}, zero = {0, 0, 0, 0};
    // The record is the count, the calamities at 137 bytes apiece, a zero word and the closing
    // marker: 4 + 137 + 4 + 4 = 149 bytes.
    Bytes expected = {1, 0, 0, 0};
    const Bytes one = FilledBytes();
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), zero.begin(), zero.end());
    expected.insert(expected.end(), marker.begin(), marker.end());

    ZVPCalamityHelper helper;
    FSMemoryFile file;
    ASSERT_EQ(helper.Save(2, 49, file), 0);
    EXPECT_EQ(memfile::ContentOf(file), expected);
    // Older forms hold no calamities.
    FSMemoryFile older;
    // The calamity is still running during this save. Minor version 48 writes a count of 0 for it
    // without reporting an error.
    ASSERT_EQ(helper.Save(2, 48, older), 0);
    EXPECT_EQ(memfile::ContentOf(older), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0xFF, 0xFF, 0xFF}));

    // Clears the list, so what is counted below can come from the record alone; the log then loses
    // the entry for the deletion.
    Manager().DeleteActiveCalamities();
    mLog.clear();
    ZVPCalamityHelper back;
    auto in = memfile::MemoryOf(expected);
    ASSERT_EQ(back.Load(2, 49, *in), 0);
    EXPECT_EQ(back.GetCalamityCount(), 1u);
    // Load keeps the calamities in the helper. They reach the manager with RepairPointers, the
    // step in which units are looked up by id.
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    ASSERT_EQ(back.RepairPointers(2, 49), 0);
    ASSERT_EQ(Manager().GetActiveCalamityCount(), 1u);
    EXPECT_EQ(Manager().GetChecksum(), sum);
    // It runs on where it stopped.
    Manager().Update(10);
    // No "start" entry: a loaded calamity is resumed, not started a second time.
    EXPECT_EQ(mLog, (std::vector<std::string>{"update -3"}));
    // 90 ms from the record plus this tick's 10.
    EXPECT_FLOAT_EQ(Manager().GetActiveCalamityAt(0)->mElapsedTime, 100.0f);

    // The same calamities in a 2.48 record, a wrong marker, more calamities
    // than the bytes hold.
    struct Bad {
        const char* what;
        uint32_t minor;
        Bytes bytes;
    };
    Bytes wrongMarker = expected;
    wrongMarker.back() = 0;
    Bytes tooMany = expected;
    tooMany[0] = 2;
    // The first bytes are exactly those that loaded under 49 above, so the version alone refuses
    // them. In the last, the count says 2 while the bytes for one follow.
    for (const Bad& b : {Bad{"calamities in 2.48", 48, expected}, Bad{"a wrong marker", 49, wrongMarker},
                         Bad{"more than the bytes hold", 49, tooMany}}) {
        ZVPCalamityHelper damaged;
        auto bad = memfile::MemoryOf(b.bytes);
        EXPECT_NE(damaged.Load(2, b.minor, *bad), 0) << b.what;
        // A failed load leaves the helper empty, so no half-read calamity can get to the manager.
        EXPECT_EQ(damaged.GetCalamityCount(), 0u) << b.what;
    }
}

TEST_F(CalamityEngine, ACalamityWhoseUnitHasGoneIsDroppedOnRepair)
{
    ZVCalamity* running = Cast(4);
    Fill(*running);
    running->mCasterUnitID = 31337; // a unit the world does not hold
    ZVPCalamityHelper helper;
    FSMemoryFile file;
    ASSERT_EQ(helper.Save(2, 49, file), 0);
    // The calamity in the manager gets a valid caster again; the id without a unit is now in the
    // saved bytes alone.
    running->mCasterUnitID = kNone;
    auto in = memfile::MemoryOf(memfile::ContentOf(file));
    ZVPCalamityHelper back;
    ASSERT_EQ(back.Load(2, 49, *in), 0);
    // Dropping a calamity is not an error, so the repair still returns 0.
    ASSERT_EQ(back.RepairPointers(2, 49), 0);
    // The calamity cast above was not deleted, so a count of 0 also shows that the repair replaces
    // the running list instead of adding to it.
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}

TEST_F(CalamityEngine, TheGoalAtLocationKindsAreaIsTheHalfDiagonalForTheGroundAttack)
{
    std::vector<ZVTableRecord> records;
    // Unused rows up to 76, so that the two used ones can stand at the position equal to their id.
    for (int32_t id = 0; id <= 76; ++id) records.push_back(CalamityRow(-1, 0));
    for (int32_t id : {40, 76}) {
        records[size_t(id)] = CalamityRow(id, 31);
        records[size_t(id)].SetFloat(100, 10.0f);
    }
    ZVGetTable(21)->Assign(records);
    Manager().LoadCalamityClasses();
    ZVLocationCalamityClass* ground = nullptr;
    ASSERT_TRUE(Manager().FindCalamityClass(76, ground));
    // Both rows have kind 31 and a radius of 10. Id 76 takes it as half the side of a square and
    // answers with half the diagonal, 10 x 1.414214; id 40 gives the 10 back.
    EXPECT_NEAR(ground->GetAreaRadius(), 14.142136f, 1e-5f);
    EXPECT_FLOAT_EQ(Manager().GetCalamityClass(40)->GetAreaRadius(), 10.0f);
    // Without a caster the cast runs for its time and gives nobody a goal.
    EXPECT_TRUE(Manager().CastLocationCalamity(76, kNone, GE3DPoint(4, 4, 0), 1));
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 1u);
}

// The area-of-effect rows that would divide by zero or span more than 256
// tiles build no class, and the load names each; the rows beside them
// build theirs.
TEST_F(CalamityEngine, AreaOfEffectRowsThatCannotWorkBuildNoClassAndAreNamed)
{
    struct Row {
        int32_t id, kind;
        // A square reaches halfSize tiles to both sides of its centre, 2n + 1 in all: 127 gives
        // 255 and is built, 128 gives 257 and is refused. The value and the duration matter to the
        // ids that divide by them.
        int32_t halfSize, value, duration;
        float radius;
        bool built;
    };
    const Row rows[] = {
        {73, 17, 1, 0, 1000, 0.0f, false},  // the value divides the attack back
        {86, 17, 1, 0, 1000, 0.0f, false},  {98, 17, 1, 0, 1000, 0.0f, false},
        {73, 17, 1, 50, 1000, 0.0f, true},  {65, 17, 1, 5, 0, 0.0f, false}, // the speed curve divides by the time
        {65, 17, 1, 5, 8000, 0.0f, true},   {6, 17, 128, 5, 1000, 0.0f, false}, // 257 tiles a side
        {6, 17, 127, 5, 1000, 0.0f, true},  {40, 16, 0, 0, 1000, 200.0f, false},
        {40, 16, 0, 0, 1000, 2.0f, true},
    };
    for (const Row& r : rows) {
        // Fills the positions before the row with unused ones, so position and id agree.
        std::vector<ZVTableRecord> records(size_t(r.id), CalamityRow(-1, 0));
        records.push_back(CalamityRow(r.id, r.kind));
        records.back().SetInt(180, r.halfSize);
        records.back().SetInt(184, r.value);
        records.back().SetInt(140, r.duration);
        records.back().SetFloat(108, r.radius);
        ZVGetTable(21)->Assign(records);
        Manager().LoadCalamityClasses();
        EXPECT_EQ(Manager().GetCalamityClass(uint32_t(r.id)) != nullptr, r.built) << r.id << " n " << r.halfSize;
        // The list must be empty after a good row that follows a refused one, so a load starts it
        // anew.
        ASSERT_EQ(Manager().GetRefusedRows().size(), r.built ? 0u : 1u) << r.id;
        if (!r.built) {
            EXPECT_NE(Manager().GetRefusedRows()[0].find("table id " + std::to_string(r.id)), std::string::npos)
                << Manager().GetRefusedRows()[0];
        }
    }
}

// The one-time kind's area by id: 2R for the shots and the circles, 2n + 2
// and 2n for the squares of those ids, else the larger of R and the
// square's half diagonal (R alone without a square).
TEST_F(CalamityEngine, TheOneTimeAreaRadiusFollowsItsId)
{
    struct Row {
        int32_t id, halfSize;
        float radius, area;
    };
    // Worked out: id 6 gives 2 x 2.5 = 5, id 41 gives 2 x 3 + 2 = 8 and id 86 gives 2 x 3 = 6. Id
    // 12 with n = 3 compares 2.5 with 3.5 x 1.414214 = 4.949747 and takes the latter; with n = 1
    // the half diagonal is about 2.12 and the radius 9 wins.
    const Row rows[] = {
        {6, 3, 2.5f, 5.0f},   {100, 0, 4.0f, 8.0f}, {41, 3, 9.0f, 8.0f},       {86, 3, 9.0f, 6.0f},
        {12, 0, 2.5f, 2.5f},  {12, 3, 2.5f, 4.949747f}, {12, 1, 9.0f, 9.0f},
    };
    for (const Row& r : rows) {
        std::vector<ZVTableRecord> records(size_t(r.id), CalamityRow(-1, 0));
        records.push_back(CalamityRow(r.id, 17));
        records.back().SetInt(180, r.halfSize);
        // A value and a duration other than 0 are needed for the load to build some of these ids:
        // 86 is refused with a value of 0.
        records.back().SetInt(184, 50);
        records.back().SetInt(140, 1000);
        records.back().SetFloat(108, r.radius);
        ZVGetTable(21)->Assign(records);
        Manager().LoadCalamityClasses();
        const ZVCalamityClass* c = Manager().GetCalamityClass(uint32_t(r.id));
        ASSERT_NE(c, nullptr) << r.id;
        EXPECT_NEAR(c->GetAreaRadius(), r.area, 1e-5f) << r.id << " n " << r.halfSize;
    }
}
