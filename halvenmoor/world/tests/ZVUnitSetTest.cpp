/*
 * Checks how unit sets are built from table records and how a class is tested for membership. The
 * fixture writes one record per row into the table, hands the manager a fake class table and calls
 * Load. Membership can then be answered in two ways, chosen by the manager's ready flag: by
 * following the set's types, classes, includes and excludes, or by looking up one bit stored per
 * class. The bits exist only after BuildBits has run, so a test either calls it or clears the flag
 * first.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "halvenmoor/calamities/ZVUnitSetFunctor.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTableFile.h"
#include "halvenmoor/world/ZVUnitSet.h"

namespace {

constexpr int32_t kTask = 22;

struct SetRow {
    int32_t number;
    std::vector<int32_t> types;
    std::vector<int32_t> classes;
    std::vector<int32_t> includes;
    std::vector<int32_t> excludes;
    uint8_t listed = 0;
};

// Lays a row out at the record's byte offsets. The gaps between the groups leave room for 15
// types, 15 classes, 5 includes and 5 excludes, for example (168 - 108) / 4 = 15; a longer list
// would run into the next group. The third type lands at 108 + 4 * 2 = 116.
ZVTableRecord MakeRecord(const SetRow& row, const std::string& name)
{
    ZVTableRecord record(ZVFindTableInfo(kTask)->mLayout);
    record.SetText(0, 104, name);
    record.SetInt(104, row.number);
    for (size_t i = 0; i < row.types.size(); ++i) record.SetInt(108 + 4 * static_cast<uint32_t>(i), row.types[i]);
    for (size_t i = 0; i < row.classes.size(); ++i) record.SetInt(168 + 4 * static_cast<uint32_t>(i), row.classes[i]);
    for (size_t i = 0; i < row.includes.size(); ++i) record.SetInt(228 + 4 * static_cast<uint32_t>(i), row.includes[i]);
    for (size_t i = 0; i < row.excludes.size(); ++i) record.SetInt(248 + 4 * static_cast<uint32_t>(i), row.excludes[i]);
    record.SetByte(268, row.listed);
    return record;
}

// Unit classes by number with their unit types, and the membership words
// the loader would store.
class FakeClasses : public ZVUnitSetClassTable {
public:
    bool HasClass(uint32_t c) const override { return mTypes.count(c) != 0; }
    // Throws for a class that is not in the map, so HasClass has to be asked first.
    uint32_t GetUnitType(uint32_t c) const override { return mTypes.at(c); }
    // Bit 33 is bit 1 of word 1. A class without words, or with too few, counts as not in the set.
    bool GetSetBit(uint32_t c, uint32_t bit) const override
    {
        auto found = mBits.find(c);
        if (found == mBits.end() || bit / 32 >= found->second.size()) return false;
        return (found->second[bit / 32] >> (bit % 32)) & 1u;
    }
    std::map<uint32_t, uint32_t> mTypes;
    std::map<uint32_t, std::vector<uint32_t>> mBits;
};

class UnitSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Classes: 0 (type 1), 5 and 6 (type 5, soldiers), 12 (type 5, listed
        // as an exception), 20, 21 (type 9, ships), 2048 (type 2).
        mClasses.mTypes = {{0, 1}, {5, 5}, {6, 5}, {12, 5}, {20, 9}, {21, 9}, {2048, 2}};
        // A row makes a set only if its number equals its position, so rows 6 and 10 leave gaps.
        // The include and exclude lists refer to these numbers.
        const std::vector<SetRow> rows = {
            {0, {}, {}, {}, {}},                     // 0: never a set
            {1, {}, {}, {}, {3}, 1},                 // 1: every class but the ships
            {2, {5}, {12}, {}, {}},                  // 2: soldiers except 12
            {3, {}, {21, 20, 30}, {}, {}},           // 3: the ships (30 is missing)
            {4, {}, {}, {2, 3}, {5}},                // 4: soldiers and ships, not 5's
            {5, {}, {21, 6}, {}, {}},                // 5
            {9, {}, {5}, {}, {}},                    // 6: number is not its position
            {7, {}, {}, {8}, {}},                    // 7: includes 8
            {8, {}, {6}, {7}, {}},                   // 8: would include 7 back: dropped
            {9, {}, {}, {9, 6, 40, -1}, {9}},        // 9: itself, a null entry, out of range
            {-3, {}, {}, {}, {}},                    // 10: no set
            {11, {0, 81, 5}, {}, {}, {}},            // 11: types out of range ignored
        };
        std::vector<ZVTableRecord> records;
        for (size_t i = 0; i < rows.size(); ++i) records.push_back(MakeRecord(rows[i], "set " + std::to_string(i)));
        ZVGetTable(kTask)->Assign(records);
        mManager.SetClassTable(&mClasses);
        ASSERT_EQ(mManager.Load(), 0);
    }
    void TearDown() override { ZVGetTable(kTask)->Clear(); }

    // Fills in the words that the quick test reads. Twelve sets fit into one word per class: class
    // 20 is in sets 3, 4 and 9, so its word is 8 + 16 + 512 = 536.
    void BuildBits()
    {
        for (const auto& [c, type] : mClasses.mTypes) mManager.ComputeMembershipWords(c, mClasses.mBits[c]);
    }

    // The set must exist; a gap such as 0, 6 or 10 would give a null pointer here.
    std::vector<uint32_t> Members(uint32_t set)
    {
        std::vector<uint32_t> out;
        mManager.GetUnitSet(set)->GetUnitClasses(out);
        return out;
    }

    // Declared before the manager, which is given its address, so it is destroyed after it.
    FakeClasses mClasses;
    ZVUnitSetManager mManager;
};

}  // namespace

TEST_F(UnitSetTest, SetsStandAtTheirNumbersAndOddRecordsLeaveGaps)
{
    // The count includes the gaps, since it covers positions and not only the sets that exist.
    EXPECT_EQ(mManager.GetUnitSetCount(), 12u);
    EXPECT_TRUE(mManager.GetBitsReady());
    for (uint32_t empty : {0u, 6u, 10u}) EXPECT_EQ(mManager.GetUnitSet(empty), nullptr) << empty;
    EXPECT_EQ(mManager.GetUnitSet(12), nullptr);
    EXPECT_EQ(mManager.GetUnitSet(0xFFFFFFFFu), nullptr);
    const ZVUnitSet* first = mManager.GetUnitSet(1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->mName, "set 1");
    EXPECT_EQ(first->mBitIndex, 1u);
    EXPECT_EQ(first->mShowInEditor, 1);
    EXPECT_EQ(mManager.GetUnitSet(11)->mUnitTypes, (std::set<uint32_t>{5}));
}

TEST_F(UnitSetTest, FullTestFollowsTypesClassesIncludesAndExcludes)
{
    // No bits were built in this test, so the flag must be off to force the full test; the bit
    // lookup would find no words.
    mManager.SetBitsReady(false);
    struct Case {
        uint32_t set;
        std::vector<uint32_t> members;
    };
    // Listed classes change meaning with the types. In set 2, type 5 gives 5, 6 and 12 and the
    // listed 12 is taken out; in set 3, which has no types, the listed classes are the members
    // themselves. A set with no types, classes or includes starts from every loaded class.
    const Case cases[] = {
        {1, {0, 5, 6, 12, 2048}},  // everything loaded but the ships
        {2, {5, 6}},               // soldiers without the listed exception
        {3, {20, 21}},             // only the listed classes that exist
        {4, {5, 20}},              // 2 and 3 joined, 5's members (6, 21) taken out
        {7, {6}},                  // through 8
        {8, {6}},                  // the include back to 7 was dropped
        {9, {0, 5, 6, 12, 20, 21, 2048}},  // every reference dropped: like an empty set
        {11, {5, 6, 12}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> members;
        // Only loaded classes are asked, so the missing class 30 of set 3 cannot turn up here.
        for (const auto& [number, type] : mClasses.mTypes) {
            if (mManager.IsUnitInUnitSet(number, c.set)) members.push_back(number);
        }
        EXPECT_EQ(members, c.members) << "set " << c.set;
    }
    EXPECT_FALSE(mManager.IsUnitInUnitSet(5, 6));  // no set there
    EXPECT_FALSE(mManager.IsUnitInUnitSet(5, 400));
}

TEST_F(UnitSetTest, CyclesAndSelfReferencesAreDroppedAtLoad)
{
    // Sets 7 and 8 name each other. The include from 7 to 8 stays and the one back is dropped,
    // which leaves a chain that ends.
    EXPECT_EQ(mManager.GetUnitSet(7)->mIncludedSets.size(), 1u);
    EXPECT_TRUE(mManager.GetUnitSet(8)->mIncludedSets.empty());
    EXPECT_TRUE(mManager.GetUnitSet(9)->mIncludedSets.empty());  // itself and the null set 6
    EXPECT_TRUE(mManager.GetUnitSet(9)->mExcludedSets.empty());
}

TEST_F(UnitSetTest, MembershipBitsAgreeWithTheFullTest)
{
    BuildBits();
    EXPECT_TRUE(mManager.GetBitsReady());  // restored after each computation
    // The gaps are walked as well, and so are class numbers that are not loaded; both ways must
    // say no for them.
    for (uint32_t set = 0; set < mManager.GetUnitSetCount(); ++set) {
        for (uint32_t c = 0; c <= kzvMaxUnitClassNumber; ++c) {
            // The flag is switched for each pair, so both answers come from the same manager and
            // the same data.
            mManager.SetBitsReady(false);
            const bool full = mManager.IsUnitInUnitSet(c, set);
            mManager.SetBitsReady(true);
            EXPECT_EQ(mManager.IsUnitInUnitSet(c, set), full) << "class " << c << " set " << set;
        }
    }
    // Bit k of word k / 32 for the set at position k.
    EXPECT_EQ(mClasses.mBits[20], (std::vector<uint32_t>{(1u << 3) | (1u << 4) | (1u << 9)}));
}

TEST_F(UnitSetTest, GetUnitClassesListsMembersAscending)
{
    BuildBits();
    // Only listed classes: the list itself, missing class 30 included.
    EXPECT_EQ(Members(3), (std::vector<uint32_t>{20, 21, 30}));
    // Otherwise every number 0..2048 is tested, 0 included when it exists.
    EXPECT_EQ(Members(1), (std::vector<uint32_t>{0, 5, 6, 12, 2048}));
    // With the flag off, the listing has to work through the full test as well.
    mManager.SetBitsReady(false);
    EXPECT_EQ(Members(4), (std::vector<uint32_t>{5, 20}));
}

TEST_F(UnitSetTest, ForEachUnitClassSkipsZeroAndStopsWhenAsked)
{
    BuildBits();
    // Returning false ends the walk. With a limit of 2, the first class gives 1 < 2 and goes on,
    // and the second gives 2 < 2 and stops.
    struct Collect : ZVUnitSetFunctor {
        bool operator()(uint32_t c) override
        {
            mSeen.push_back(c);
            return mSeen.size() < mLimit;
        }
        std::vector<uint32_t> mSeen;
        size_t mLimit = 100;
    };
    Collect all;
    // Class 0 belongs to set 1 and GetUnitClasses lists it, but this walk leaves it out.
    EXPECT_TRUE(mManager.ForEachUnitClassInSet(1, all));
    EXPECT_EQ(all.mSeen, (std::vector<uint32_t>{5, 6, 12, 2048}));
    Collect two;
    two.mLimit = 2;
    mManager.ForEachUnitClassInSet(1, two);
    EXPECT_EQ(two.mSeen, (std::vector<uint32_t>{5, 6}));
    Collect none;
    // A number without a set visits nothing and still counts as a completed walk.
    EXPECT_TRUE(mManager.ForEachUnitClassInSet(6, none));
    EXPECT_TRUE(none.mSeen.empty());
}

TEST(UnitSetManager, NoTableMakesNoSetsButReadyBits)
{
    // This test does not use the fixture, so it empties the table itself. Load then succeeds with
    // no records and without a class table.
    ZVGetTable(kTask)->Clear();
    ZVUnitSetManager manager;
    EXPECT_EQ(manager.Load(), 0);
    EXPECT_EQ(manager.GetUnitSetCount(), 0u);
    EXPECT_TRUE(manager.GetBitsReady());
    EXPECT_FALSE(manager.IsUnitInUnitSet(1, 1));
}

// Types are accepted from 1 to 80, and only an accepted one turns mUseUnitTypes on. Class 0 is
// ignored in the same way, and Reset takes the flag back along with the types.
TEST(UnitSet, AddersIgnoreOutOfRangeNumbers)
{
    ZVUnitSet set;
    set.AddUnitType(0);
    set.AddUnitType(81);
    EXPECT_EQ(set.mUseUnitTypes, 0);
    set.AddUnitType(80);
    EXPECT_EQ(set.mUseUnitTypes, 1);
    set.AddUnitClass(0);
    set.AddUnitClass(7);
    EXPECT_EQ(set.mUnitClasses, (std::set<uint32_t>{7}));
    set.Reset();
    EXPECT_TRUE(set.mUnitTypes.empty());
    EXPECT_EQ(set.mUseUnitTypes, 0);
}
