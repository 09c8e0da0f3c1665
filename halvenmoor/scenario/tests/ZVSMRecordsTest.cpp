/*
 * Tests the scenario records: effects, the counter, media strings, areas and objects. Many tests
 * send a record through Stored and Read, which run the same Visit method over a writing and then a
 * reading archive, and compare the fields or the bytes. Others renumber references after a removal
 * or a swap, or build link cycles and expect them to be refused or to end. The area tests use a
 * small map with a clock set by hand, while the object tests use the fixture's manager.
 */
#include <gtest/gtest.h>

#include "halvenmoor/scenario/tests/ZVScenarioFixture.h"

namespace {

// Takes a non-const reference because Visit also serves reading, where it fills the record. A
// failed write is reported here, but the bytes written so far are still returned.
template <class T>
Bytes Stored(T& record)
{
    Bytes out;
    ZVArchive a = ZVArchive::Writer(out);
    EXPECT_EQ(record.Visit(a), 0);
    return out;
}

// An error from Visit comes first. If Visit returns 0, the archive's own result still decides, so
// a failure noted only there is not lost.
template <class T>
long Read(T& record, const Bytes& bytes)
{
    ZVArchive a = ZVArchive::Reader(bytes.data(), bytes.size());
    const long result = record.Visit(a);
    return result != 0 ? result : a.Result();
}

// ---- effects ----

TEST(ScenarioEffect, AFreshEffectHasItsDefaults)
{
    const ZVSMEffect e;
    EXPECT_EQ(e.mFamily, 1u);
    EXPECT_EQ(e.mObjectKind, 0u);
    EXPECT_EQ(e.mSeconds, 20u);
    EXPECT_EQ(e.mHour, 9u);
    // Comparing whole vectors shows all the values at once when one default changes. The order of
    // names and numbers must match.
    EXPECT_EQ((std::vector<uint32_t>{e.mPlayers, e.mNewOwner, e.mPlayer, e.mOtherPlayers}), (std::vector<uint32_t>{7, 7, 7, 8}));
    EXPECT_EQ(e.mPlayerIndex, -1);
    EXPECT_EQ(e.mViewEffect, -1);
    EXPECT_EQ(e.mUnitId, -1);
    const std::vector<uint8_t> switches = {e.mFlag,    e.mUseAreaA, e.mOption1, e.mOption2, e.mOption3, e.mReserved4,
                                           e.mOption4, e.mUseAreaB, e.mOption5, e.mGrant,   e.mUseArea,  e.mPersistent};
    EXPECT_EQ(switches, (std::vector<uint8_t>{0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0}));
}

TEST(ScenarioEffect, StoredEffectsComeBackButTheirView)
{
    ZVSMEffect e;
    e.mName = "Ambush";
    e.mText = "Ride!";
    e.mFamily = 4;
    e.mMediaKind = 4;
    e.mAnswers = {{"Yes", 3}, {"No", 4}};
    e.mObjectIndices = {1, 2};
    e.mAnimationSteps = {{250.0f, 7, 1}};
    e.mFloatValue = 2.5f;
    e.mViewEffect = 6;
    e.mOption1 = 1;
    const Bytes bytes = Stored(e);
    ZVSMEffect back;
    ASSERT_EQ(Read(back, bytes), 0);
    EXPECT_EQ(back.mViewEffect, -1);
    // Reading leaves mViewEffect at -1, so it is set again by hand before the two byte strings are
    // compared.
    back.mViewEffect = 6;
    EXPECT_EQ(Stored(back), bytes);
    EXPECT_EQ(back.mAnswers, e.mAnswers);
    // Every truncation is refused.
    for (size_t n = 0; n < bytes.size(); ++n) {
        ZVSMEffect cut;
        EXPECT_NE(Read(cut, Bytes(bytes.begin(), bytes.begin() + long(n))), 0) << n;
    }
}

TEST(ScenarioEffect, OlderPlayerKindsAreRenumbered)
{
    // Pairs of stored and loaded kind: 13 becomes 11, 14 becomes 12, and 15 and 99 fall back to 0.
    // A 14 that was loaded as 12 stays 12 on the next trip.
    const std::pair<uint32_t, uint32_t> cases[] = {{12, 12}, {13, 11}, {14, 12}, {15, 0}, {99, 0}};
    for (const auto& [stored, loaded] : cases) {
        ZVSMEffect e;
        e.mPlayerKind = stored;
        ZVSMEffect back;
        ASSERT_EQ(Read(back, Stored(e)), 0);
        EXPECT_EQ(back.mPlayerKind, loaded) << stored;
    }
}

TEST(ScenarioEffect, CopiesKeepTheirOwnOptions)
{
    ZVSMEffect from;
    from.mName = "A";
    from.mOption1 = 1;
    from.mOption2 = 1;
    from.mViewEffect = 3;
    // Declared first and assigned afterwards, because "ZVSMEffect to = from" would run the copy
    // constructor instead of the assignment tested here. The options and the view expected below
    // are the target's own defaults.
    ZVSMEffect to;
    to = from;
    EXPECT_EQ(std::string(to.mName), "A");
    EXPECT_EQ(to.mOption1, 0);
    EXPECT_EQ(to.mOption2, 0);
    EXPECT_EQ(to.mViewEffect, -1);
}

TEST(ScenarioEffect, ObjectRenumberingKeepsEveryReferenceAndDropsEmptiedGroups)
{
    ZVSMEffect e;
    e.mTargetObject = 3;
    e.mObjectB = 5;
    e.mObject = 2;
    e.mObjectIndices = {3, 5, 2};
    // Removing object 3 clears references to it to 0, moves higher ones down by one (5 becomes 4)
    // and leaves lower ones alone. In the index list the entry goes away instead of turning into
    // 0, so {3, 5, 2} becomes {4, 2}.
    e.ReplaceObjectReference(3, kzvSMNone);
    EXPECT_EQ(e.mTargetObject, 0u);
    EXPECT_EQ(e.mObjectB, 4u);
    EXPECT_EQ(e.mObject, 2u);
    EXPECT_EQ(e.mObjectIndices, (std::vector<uint32_t>{4, 2}));
    // With a real number as the second argument the two references change places: mObjectB goes
    // from 4 to 2 and mObject from 2 to 4.
    e.ReplaceObjectReference(2, 4);
    EXPECT_EQ(e.mObjectB, 2u);
    EXPECT_EQ(e.mObject, 4u);
    // The favourite-unit kind holds a class id where objects are named.
    ZVSMEffect favourite;
    favourite.mFamily = ZVSMEffect::kAI;
    favourite.mAIKind = ZVSMEffect::kAISetFavoriteUnit;
    favourite.mTargetObject = 31;
    // Treated as an object number, 31 would drop to 30 here. The remap that follows has no entry
    // for 31 and must leave it alone too.
    favourite.ReplaceObjectReference(3, kzvSMNone);
    favourite.RemapObjects({{1, 1}});
    EXPECT_EQ(favourite.mTargetObject, 31u);
}

TEST(ScenarioEffect, EffectReferencesSkipTheNoneMark)
{
    ZVSMEffect e;
    e.mAnswers = {{"a", kzvSMNone}, {"b", 4}};
    e.mViewEffect = 4;
    // Removing effect 2 moves 4 down to 3 in the answers and in the signed view field, while the
    // none mark must not be shifted like a number.
    e.ReplaceEffectReference(2, kzvSMNone);
    EXPECT_EQ(e.mAnswers[0].mEffect, kzvSMNone);
    EXPECT_EQ(e.mAnswers[1].mEffect, 3u);
    EXPECT_EQ(e.mViewEffect, 3);
}

// ---- counter ----

TEST(ScenarioCounter, CountsToItsLengthAndStops)
{
    // The length is 10 seconds and the steps are milliseconds, so three steps of 4000 stop at
    // 10000 instead of 12000. A paused counter stays at 0. A caption-only counter reaches the same
    // limit but never reports that it has run out.
    struct Case {
        bool captionOnly;
        bool paused;
        std::vector<int32_t> steps;
        int32_t elapsed;
        bool runOut;
    } cases[] = {
        {false, false, {4000, 4000, 4000}, 10000, true},
        {false, false, {4000, 4000, 4000, 5000}, 10000, true},
        {false, true, {4000}, 0, false},
        {true, false, {6000, 6000}, 10000, false},
    };
    for (const Case& c : cases) {
        ZVSMCounter counter("Time", 10, false, c.captionOnly);
        if (c.paused) counter.Pause();
        for (int32_t ms : c.steps) counter.Update(ms);
        EXPECT_EQ(counter.mElapsed, c.elapsed);
        EXPECT_EQ(counter.HasRunOut(), c.runOut);
    }
    // A length of zero has run out before the first update.
    ZVSMCounter zero("None", 0, false, false);
    EXPECT_TRUE(zero.HasRunOut());
    ZVSMCounter down("Left", 10, true, false);
    down.Update(3500);
    // 10000 - 3500 leaves 6500 ms, shown as 6 because part seconds are dropped.
    EXPECT_EQ(down.GetDisplaySeconds(), 6);
    down.Pause();
    down.Update(1000);
    down.Resume();
    // The second spent paused is not made up on resuming: 3500 + 1000 gives 4500.
    down.Update(1000);
    EXPECT_EQ(down.mElapsed, 4500);
}

// ---- media strings ----

TEST(ScenarioTexts, ClearKeepsTheHistory)
{
    ZVSMMediaStrings m;
    // Every text is filled first, so that an empty one after Clear was really emptied.
    for (uint32_t i = 0; i < kzvSMTextCount; ++i) *m.GetText(i) = "x";
    m.ResizeObjectives(2);
    m.Clear();
    EXPECT_EQ(std::string(m.mHistory), "x");
    for (uint32_t i = 0; i < kzvSMTextCount; ++i) {
        if (i != kzvSMTextHistory) {
            EXPECT_EQ(m.GetText(i)->GetLength(), 0u) << i;
        }
    }
    EXPECT_TRUE(m.mObjectives.empty());
}

TEST(ScenarioTexts, TheRecordComesBackAndTheNameIsStoredLast)
{
    ZVSMMediaStrings m;
    m.mScenarioName = "Ford";
    m.ResizeObjectives(1);
    m.mObjectives[0].mName = "Hold";
    const Bytes bytes = Stored(m);
    ZVSMMediaStrings back;
    ASSERT_EQ(Read(back, bytes), 0);
    EXPECT_TRUE(back == m);
    EXPECT_EQ(back.mObjectives[0].mFlag, 1) << "an added objective has flag 1";
    // Seven empty texts (6 bytes each) stand before the name.
    EXPECT_EQ(bytes[6 * 7 + 4], 'F');
}

TEST(ScenarioTexts, ImportTakesItsKeys)
{
    // The number after the dash is a zero-based objective index: -1 fills mObjectives[1], while 7
    // and a negative index are ignored yet still return 0. The scenario name comes from the key
    // itself, after the colon, and without a colon the old name stays. An unknown key returns 3.
    struct Case {
        const char* key;
        const char* value;
        long result;
        const char* name;
        const char* help1;
    } cases[] = {
        {"0_Hints", "h", 0, "Old", ""},
        {"4_ObjectivesHelp-1", "Guard", 0, "Old", "Guard"},
        {"4_ObjectivesHelp-7", "Guard", 0, "Old", ""},
        {"4_ObjectivesHelp--1", "Guard", 0, "Old", ""},
        {"4_ObjectivesName", "Guard", 0, "Old", ""},
        {"5_ScenarioName:Harbour", "", 0, "Harbour", ""},
        {"5_ScenarioName", "", 0, "Old", ""},
        {"9_Other", "v", 3, "Old", ""},
    };
    for (const Case& c : cases) {
        ZVSMMediaStrings m;
        m.mScenarioName = "Old";
        m.ResizeObjectives(3);
        EXPECT_EQ(m.ImportValue(c.key, "", c.value), c.result) << c.key;
        EXPECT_EQ(std::string(m.mScenarioName), c.name) << c.key;
        EXPECT_EQ(std::string(m.mObjectives[1].mHelp), c.help1) << c.key;
    }
    EXPECT_EQ(ZVSMMediaStrings::ClassifyImportKey("2_History"), 0);
    // Classifying needs the known key at the very start, whereas IsImportKey also accepts it
    // behind another letter.
    EXPECT_EQ(ZVSMMediaStrings::ClassifyImportKey("x2_History"), 3);
    EXPECT_TRUE(ZVSMMediaStrings::IsImportKey("x2_History"));
}

TEST(ScenarioTexts, OlderRecordsReadTheirListIntoTheFields)
{
    // A count and texts: text i is field i.
    FSMemoryFile file;
    // Nine texts for eight fields: the load must succeed although "Extra" has no field to go to.
    file.Write(static_cast<unsigned int>(9));
    const char* texts[] = {"Name", "After", "Hints", "History", "Movie", "Sound", "Instructions", "Picture", "Extra"};
    for (const char* t : texts) UWideString(t).Save(file);
    // Writing leaves the position at the end, so the file is rewound before it is loaded.
    file.SetPosition(0, 0, false);
    ZVSMMediaStrings m;
    ASSERT_EQ(m.Load(2, 46, file), 0);
    for (uint32_t i = 0; i < kzvSMTextCount; ++i) EXPECT_EQ(std::string(*m.GetText(i)), texts[i]) << i;
    // Written back at 2.46 it is the older form of its eight fields.
    FSMemoryFile out;
    ASSERT_EQ(m.Save(2, 46, out), 0);
    out.SetPosition(0, 0, false);
    ZVSMMediaStrings again;
    ASSERT_EQ(again.Load(2, 46, out), 0);
    EXPECT_TRUE(again == m);
    // A count the bytes cannot hold is refused.
    FSMemoryFile bad;
    // The count promises 1000 texts but no bytes follow it.
    bad.Write(static_cast<unsigned int>(1000));
    bad.SetPosition(0, 0, false);
    EXPECT_EQ(m.Load(2, 46, bad), kzvSMDamaged);
}

// ---- areas ----

class AreaTest : public ScenarioFixture {
protected:
    // An 8 by 8 map in which every tile exists. Time moves only when a test changes now, which
    // makes the cache tests exact.
    struct Map : ZVScenarioManager {
        void GetMapSize(uint32_t& w, uint32_t& h) const override { w = h = 8; }
        bool HasTile(int32_t x, int32_t y) const override { return x >= 0 && y >= 0 && x < 8 && y < 8; }
        uint32_t GetSimulationTimeMs() const override { return now; }
        uint32_t now = 10000;
    } map;
    // The manager holds each area through a pointer, so the returned reference stays valid when a
    // later call makes mAreas grow. Added areas start at index 2, behind the two built-in ones.
    ZVSMArea& Rect(float x1, float y1, float x2, float y2)
    {
        map.mAreas.push_back(std::make_unique<ZVSMArea>());
        map.mAreas.back()->SetRectangle(x1, y1, x2, y2);
        return *map.mAreas.back();
    }
    std::vector<ZVSMTile> Tiles(ZVSMArea& a)
    {
        std::vector<ZVSMTile> out;
        a.GetTiles(map, out);
        return out;
    }
};

TEST_F(AreaTest, RectanglesCoverTheirRoundedBoundsOnTheMap)
{
    ZVSMArea& a = Rect(4.5f, 5.0f, 2.4f, 3.6f);  // corners in any order
    EXPECT_FLOAT_EQ(a.mLeft, 2.4f);
    EXPECT_FLOAT_EQ(a.mBottom, 3.6f);
    // The bounds round to columns 2 to 5 and rows 4 to 5, which makes eight tiles. 4.5 rounds up
    // to 5, so tile {5, 5} is listed here although it lies outside the real right edge.
    EXPECT_EQ(Tiles(a), (std::vector<ZVSMTile>{{2, 4}, {2, 5}, {3, 4}, {3, 5}, {4, 4}, {4, 5}, {5, 4}, {5, 5}}));
    EXPECT_FALSE(a.ContainsTile(map, {5, 5})) << "the test uses the real bounds";
    EXPECT_TRUE(a.ContainsTile(map, {4, 4}));
    ZVSMArea& edge = Rect(-3.0f, -3.0f, 100.0f, 1.0f);
    // Columns 0 to 7 and rows 0 to 1 remain: 8 * 2 = 16.
    EXPECT_EQ(Tiles(edge).size(), 16u) << "clamped to the map";
    // Converting NaN to an integer is undefined in C++, so such a bound has to end in an empty
    // list.
    ZVSMArea& nan = Rect(std::nanf(""), 0.0f, 2.0f, 2.0f);
    EXPECT_TRUE(Tiles(nan).empty());
}

TEST_F(AreaTest, TilesAreKeptForThreeSeconds)
{
    ZVSMArea& a = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Tiles(a).size(), 4u);
    a.mRight = 3.0f;  // changed without the setter
    map.now += 3000;
    // At exactly 3000 ms the old 2 by 2 tiles are still served. One millisecond later the list is
    // rebuilt with the wider 4 by 2 area.
    EXPECT_EQ(Tiles(a).size(), 4u);
    map.now += 1;
    EXPECT_EQ(Tiles(a).size(), 8u);
}

TEST_F(AreaTest, LinksCombineAndEveryCycleEnds)
{
    ZVSMArea& a = Rect(0.0f, 0.0f, 2.0f, 0.0f);  // index 2
    ZVSMArea& b = Rect(2.0f, 0.0f, 4.0f, 0.0f);  // index 3
    // On row 0, a covers columns 0 to 2 and b covers 2 to 4, sharing only column 2. The union
    // therefore has 5 tiles, the intersection 1, the difference 2 (columns 0 and 1) and the
    // exclusive or 4.
    struct Case {
        uint32_t combination;
        ZVSMTile tile;
        bool inside;
        size_t tiles;
    } cases[] = {
        {ZVSMArea::kUnion, {4, 0}, true, 5},        {ZVSMArea::kIntersection, {2, 0}, true, 1},
        {ZVSMArea::kIntersection, {1, 0}, false, 1}, {ZVSMArea::kDifference, {2, 0}, false, 2},
        {ZVSMArea::kExclusiveOr, {2, 0}, false, 4},  {ZVSMArea::kExclusiveOr, {3, 0}, true, 4},
    };
    for (const Case& c : cases) {
        a.mCombination = c.combination;
        a.mLinkedArea = 3;
        // The fields are set directly and the clock stands still, so without this the tiles of the
        // previous case would come back.
        a.ResetCache();
        EXPECT_EQ(a.ContainsTile(map, c.tile), c.inside) << c.combination;
        EXPECT_EQ(Tiles(a).size(), c.tiles) << c.combination;
    }
    // A loaded cycle (the setter refuses one) ends.
    b.mCombination = ZVSMArea::kUnion;
    b.mLinkedArea = 2;
    a.mCombination = ZVSMArea::kUnion;
    a.ResetCache();
    b.ResetCache();
    // A tile outside both areas cannot be settled by an early match, so the search has to follow
    // the links and still stop.
    EXPECT_FALSE(a.ContainsTile(map, {7, 7}));
    EXPECT_EQ(Tiles(a).size(), 5u);
    ZVSMTile centre;
    a.GetCenter(map, centre);
    EXPECT_EQ(centre, (ZVSMTile{2, 0}));
    // The setter: a link back to A is refused; links to itself or to the
    // built-ins stand alone.
    b.mLinkedArea = 0;
    b.SetLinkedArea(map, 2);
    EXPECT_EQ(b.mLinkedArea, 0u);
    a.mLinkedArea = 2;
    a.ResetCache();
    EXPECT_EQ(Tiles(a).size(), 3u) << "linked to itself: alone";
}

TEST_F(AreaTest, TheBuiltInAreasAreOffTheMapAndAnywhere)
{
    ZVSMArea* off = map.GetArea(0);
    ZVSMArea* anywhere = map.GetArea(1);
    ASSERT_TRUE(off != nullptr && anywhere != nullptr);
    EXPECT_TRUE(off->IsOffMap());
    EXPECT_TRUE(anywhere->IsAnywhere());
    EXPECT_FALSE(anywhere->IsOffMap());
    // Works on a copy, so the round trip does not run on the manager's own built-in area.
    ZVSMArea stored = *off;
    ZVSMArea back;
    ASSERT_EQ(Read(back, Stored(stored)), 0);
    EXPECT_EQ(back.mAnchorX, ZVSMArea::kOffMap);
}

// ---- objects ----

TEST_F(ScenarioFixture, ObjectLinksThatWouldCycleAreRefused)
{
    // Links hold the index in mObjects, so 1, 2 and 3 mean a, b and c below.
    for (int i = 0; i < 4; ++i) manager.mObjects.push_back(std::make_unique<ZVSMObject>());
    ZVSMObject& a = *manager.mObjects[1];
    ZVSMObject& b = *manager.mObjects[2];
    ZVSMObject& c = *manager.mObjects[3];
    a.SetSourceObject(manager, 1);
    EXPECT_EQ(a.mSourceObject, 0u) << "itself";
    b.SetSourceObject(manager, 1);
    c.SetRelatedObject(manager, 2);
    EXPECT_EQ(c.mRelatedObject, 2u);
    a.SetRelatedObject(manager, 3);  // a -> c -> b -> a through both fields
    EXPECT_EQ(a.mRelatedObject, 0u);
    a.SetSourceObject(manager, 4);
    EXPECT_EQ(a.mSourceObject, 4u);
    // A loaded cycle does not refresh for ever.
    a.mResolved = b.mResolved = 0;
    // Written straight into the fields, since the setters refuse a loop such as a to b to a. The
    // call has to return, and with false.
    a.mSourceObject = 2;
    b.mSourceObject = 1;
    EXPECT_FALSE(a.UpdateUnits(manager, false, false));
}

TEST_F(ScenarioFixture, ObjectRecordsComeBackAndRenumber)
{
    ZVSMObject o;
    o.mName = "Guards";
    o.mUnits = {0x01000001, 0x01000002};
    o.mMaximumCount = "5";
    o.mArea = 3;
    o.mSourceObject = 4;
    o.mRelatedObject = 2;
    const Bytes bytes = Stored(o);
    ZVSMObject back;
    ASSERT_EQ(Read(back, bytes), 0);
    EXPECT_EQ(Stored(back), bytes);
    // Removing object 2 clears the related link and moves the source link from 4 to 3.
    back.ReplaceObjectReference(2, kzvSMNone);
    EXPECT_EQ(back.mSourceObject, 3u);
    EXPECT_EQ(back.mRelatedObject, 0u);
    back.ReplaceAreaReference(3, 4);
    EXPECT_EQ(back.mArea, 4u);
    // Only the matching id changes, and it keeps its place in the list.
    back.ReplaceUnitId(0x01000002, 0x01000009);
    EXPECT_EQ(back.mUnits, (std::vector<uint32_t>{0x01000001, 0x01000009}));
}

} // namespace
