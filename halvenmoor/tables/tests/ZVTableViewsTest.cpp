/*
 * Fills the shared database tables by hand and checks what the typed views make of them: defaults
 * for empty fields, unit conversions, range limits, lookups by position or id, and links between
 * tables. A test builds records with the layout of a table number, sets fields at byte offsets,
 * hands them over with Assign and then asks a view; some views convert a single record directly.
 * The tables are global, so the fixture clears them after every test. The herd view keeps its own
 * converted data and has to be loaded again whenever the animal table changes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVGameSetupTables.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVUnitTables.h"
#include "halvenmoor/pathing/ZVHerdAnimals.h"

namespace {

// Builds a record with the layout of the given table, which must be a known number. The tests rely
// on fields they do not set being zero.
ZVTableRecord Record(int32_t task)
{
    return ZVTableRecord(ZVFindTableInfo(task)->mLayout);
}

class TableViewsTest : public ::testing::Test {
protected:
    // Tables outlive a test, and some tests depend on starting without one: the map colours must
    // be white before any colour table is assigned.
    void TearDown() override { ZVClearAllTables(); }
};

TEST_F(TableViewsTest, CivilisationChoicesByEpoch)
{
    std::vector<ZVTableRecord> rows;
    auto add = [&](int32_t civilization, int32_t first, int32_t last) {
        ZVTableRecord r = Record(39);
        r.SetInt(4, civilization);
        r.SetInt(212, first);
        r.SetInt(216, last);
        // The twenty slots from 220 to 296 hold ids, and -1 marks a free one. Slot 224 is then set
        // to 17, so that is the one id in mIds.
        for (uint32_t o = 220; o <= 296; o += 4) r.SetInt(o, -1);
        r.SetInt(224, 17);
        rows.push_back(r);
    };
    add(0, 5, 9);   // the random choice
    add(1, 5, 9);
    add(2, 8, 9);
    add(-1, 5, 9);  // no entry
    add(12, 5, 10); // not counted as a civilisation
    ZVGetTable(39)->Assign(rows);

    ZVCivilizationChoice choice;
    ASSERT_TRUE(ZVTessalineCivilizationTable::GetByIndex(1, choice));
    EXPECT_EQ(choice.mIds, (std::vector<int32_t>{17}));
    EXPECT_FALSE(ZVTessalineCivilizationTable::GetByIndex(3, choice));

    struct Case {
        int32_t epoch;
        size_t current;
        bool includeFirst;
        size_t expected;
    };
    // The current row is kept if it covers the epoch, as row 2 does for 8; otherwise the first row
    // that covers it is taken. Row 0 counts just when includeFirst is set. Epoch 10 is covered by
    // row 4 alone, no row covers 4 and the row count 5 comes back, and a current index of 99 is
    // treated as no match.
    const Case cases[] = {
        {7, 2, false, 1}, {8, 2, false, 2}, {7, 0, false, 1}, {7, 0, true, 0},
        {10, 1, false, 4}, {4, 1, false, 5}, {7, 99, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVFindCivilizationForEpoch(c.epoch, c.current, c.includeFirst), c.expected)
            << c.epoch << " " << c.current;

    std::set<int32_t> ids;
    // Rows 0, 1, 3 and 4 cover epoch 7, but the ids 0, -1 and 12 are left out, which leaves 1. At
    // epoch 9 row 2 joins in.
    ZVCollectCivilizationIds(7, ids, false);
    EXPECT_EQ(ids, (std::set<int32_t>{1}));
    // Collecting adds to the set, so it is emptied to judge the second call by itself.
    ids.clear();
    ZVCollectCivilizationIds(9, ids, true);
    EXPECT_EQ(ids, (std::set<int32_t>{1, 2}));
}

TEST_F(TableViewsTest, StartingResourcesScaleOnlyWhenAsked)
{
    ZVTableRecord civ = Record(39);
    civ.SetInt(4, 1);
    for (uint32_t o = 312; o <= 328; o += 4) civ.SetFloat(o, 1.0f);
    civ.SetFloat(312, 1.5f);  // kind 2
    civ.SetFloat(328, 0.25f); // kind 4
    ZVGetTable(39)->Assign({civ});
    ZVTableRecord plain = Record(30);
    ZVTableRecord scaled = Record(30);
    // Both records hold the amounts 101 to 105 and differ just in the byte at 132, which switches
    // the scaling on.
    for (ZVTableRecord* r : {&plain, &scaled})
        for (uint32_t k = 0; k < 5; ++k) r->SetInt(112 + 4 * k, 101 + int32_t(k));
    scaled.SetByte(132, 1);
    // A record with -1 at 104 is not an entry, so the scaled record behind it becomes entry 1 and
    // the count is 2.
    ZVTableRecord skipped = Record(30);
    skipped.SetInt(104, -1);
    ZVGetTable(30)->Assign({plain, skipped, scaled});
    ASSERT_EQ(ZVStartingResources::GetCount(), 2u);

    ZVStartingResourcesEntry a, b;
    ASSERT_TRUE(ZVStartingResources::GetEntry(0, a));
    ASSERT_TRUE(ZVStartingResources::GetEntry(1, b));
    EXPECT_EQ(ZVStartingResources::GetAmount(a, 2, 0), 101);
    // Kind 2 has 101 × 1.5 = 151.5. Kind 4 has the third amount, 103 × 0.25 = 25.75, so its factor
    // at 328 does not stand in the same place as its amount. Results are rounded, not cut off.
    EXPECT_EQ(ZVStartingResources::GetAmount(b, 2, 0), 152); // 151.5 rounds up
    EXPECT_EQ(ZVStartingResources::GetAmount(b, 4, 0), 26);  // 25.75
    EXPECT_EQ(ZVStartingResources::GetAmount(b, 3, 0), 102);
    // Without a civilisation record there is no factor, and the plain amount is returned; an
    // unknown kind gives 0.
    EXPECT_EQ(ZVStartingResources::GetAmount(b, 2, 5), 101); // no such choice
    EXPECT_EQ(ZVStartingResources::GetAmount(b, 7, 0), 0);
}

TEST_F(TableViewsTest, GameVariantFieldsByPosition)
{
    ZVTableRecord r = Record(31);
    r.SetInt(104, 3);
    r.SetFloat(108, 0.5f);
    r.SetInt(112, 9);
    r.SetFloat(244, 1.25f);
    r.SetInt(220, 31007);
    r.SetByte(324, 1);
    ZVGetTable(31)->Assign({r});
    ZVGameVariantEntry entry;
    ASSERT_TRUE(ZVGameVariant::GetEntry(0, entry));
    // Positions do not follow the byte offsets: the integer at 104 is position 57, while the one
    // at 112 is 47. Positions 37 and 39 read 1 although nothing was set for them here.
    EXPECT_EQ(entry.GetInt(57), 3);
    EXPECT_FLOAT_EQ(entry.GetFloat(1), 0.5f);
    EXPECT_EQ(entry.GetInt(47), 9);
    EXPECT_FLOAT_EQ(entry.GetFloat(17), 1.25f);
    EXPECT_EQ(entry.GetInt(59), 31007);
    EXPECT_FLOAT_EQ(entry.GetFloat(37), 1.0f);
    EXPECT_FLOAT_EQ(entry.GetFloat(39), 1.0f);
    EXPECT_EQ(entry.mFlag, 1);
}

TEST_F(TableViewsTest, UnitAndCombatTables)
{
    std::vector<ZVTableRecord> hits(6, Record(20));
    // Rows are the first index and columns start at 108, so [2, 3] is the integer at 120 in row 2.
    // It is stored in percent: 85 gives 0.85. A row past the table gives 0.
    hits[2].SetInt(108 + 4 * 3, 85);
    ZVGetTable(20)->Assign(hits);
    EXPECT_FLOAT_EQ(ZVToHitTable::Get(2, 3), 0.85f);
    EXPECT_FLOAT_EQ(ZVToHitTable::Get(6, 0), 0.0f);

    ZVTableRecord upgrade = Record(25);
    upgrade.SetFloat(208, 2.0f);
    upgrade.SetFloat(148, 3.0f);
    upgrade.SetFloat(204, 4.0f);
    upgrade.SetByte(236, 1);
    upgrade.SetInt(216, 77);
    const ZVUCUpgradeEntry line = ZVUCUpgradeTable::FromRecord(upgrade);
    // Factor and addend of a pair lie apart in the record: pair 1 takes 208 and 148. A pair
    // without stored values, such as 14, must be neutral, factor 1 and addend 0, so applying it
    // changes nothing.
    EXPECT_FLOAT_EQ(line.mPairs[1].mFactor, 2.0f);
    EXPECT_FLOAT_EQ(line.mPairs[1].mAddend, 3.0f);
    EXPECT_FLOAT_EQ(line.mPairs[13].mFactor, 4.0f);
    EXPECT_FLOAT_EQ(line.mPairs[13].mAddend, 1.0f);
    EXPECT_FLOAT_EQ(line.mPairs[14].mFactor, 1.0f);
    EXPECT_FLOAT_EQ(line.mPairs[14].mAddend, 0.0f);
    EXPECT_EQ(line.mValue, 77);

    ZVTableRecord animal = Record(28);
    animal.SetInt(104, 10);
    animal.SetInt(108, 44);
    animal.SetInt(124, 3);
    for (uint32_t o = 228; o <= 240; o += 4) animal.SetInt(o, -1);
    // Same class id with another kind, to settle which of two records a lookup by class returns.
    ZVTableRecord later = animal;
    later.SetInt(104, 11);
    ZVGetTable(28)->Assign({animal, later});
    ZVAnimalEntry found;
    ASSERT_TRUE(ZVFindAnimalByClassId(44, found));
    EXPECT_EQ(found.mKind, 11); // the last one wins
    EXPECT_EQ(found.mFlags, 1u << 1);
    // Stored as 3 seconds, handed out in milliseconds.
    EXPECT_EQ(found.mDurations[1], 3000u);
    EXPECT_EQ(found.mGraphic, -1);
    EXPECT_TRUE(found.mExtraGraphics.empty());
    EXPECT_FALSE(ZVFindAnimalByClassId(45, found));

    ZVTableRecord behaviour = Record(29);
    // The byte at 108 makes an entry apply in the ordinary case, the one at 113 for markers;
    // setting just the latter must not leak into the former.
    behaviour.SetByte(108, 1);
    ZVTableRecord markerOnly = Record(29);
    markerOnly.SetByte(113, 1);
    ZVGetTable(29)->Assign({behaviour, markerOnly});
    ZVUnitBehaviorEntry all, marker;
    ASSERT_TRUE(ZVUnitBehavior::GetEntry(0, all));
    ASSERT_TRUE(ZVUnitBehavior::GetEntry(1, marker));
    EXPECT_TRUE(all.AppliesTo(false));
    EXPECT_TRUE(marker.AppliesTo(true));
    EXPECT_FALSE(marker.AppliesTo(false));

    ZVTableRecord unit = Record(2);
    // A unit class needs both the byte at 232 and a value other than -1 at 116; each is taken away
    // in turn.
    unit.SetInt(116, 3);
    EXPECT_FALSE(ZVUnitObjects::MakesUnitClass(unit)); // not in use
    unit.SetByte(232, 1);
    EXPECT_TRUE(ZVUnitObjects::MakesUnitClass(unit));
    unit.SetInt(116, -1);
    EXPECT_FALSE(ZVUnitObjects::MakesUnitClass(unit));
}

// The herds' view of the animal table: record for record, sizes and tiles
// as stored, intervals from seconds to milliseconds, growth from
// hundredths; ranges whose maximum is below the minimum, negative sizes and
// unknown herd kinds are made sound.
TEST_F(TableViewsTest, TheHerdsReadTheAnimalTableRecordForRecord)
{
    // The fields from 228 to 240 refer to graphics, so they get -1 for none instead of the zero of
    // a fresh record.
    auto animal = [](int32_t classId) {
        ZVTableRecord r = Record(28);
        r.SetInt(108, classId);
        for (uint32_t o = 228; o <= 240; o += 4) r.SetInt(o, -1);
        return r;
    };
    ZVTableRecord deer = animal(10);
    deer.SetInt(112, 4);
    deer.SetInt(116, 7);
    deer.SetByte(120, 1);
    deer.SetInt(124, 240);
    deer.SetInt(128, 420);
    deer.SetByte(133, 1);
    deer.SetInt(156, 12);
    deer.SetInt(160, 20);
    deer.SetInt(164, 45);
    deer.SetInt(168, 4);
    deer.SetInt(172, 7);
    deer.SetInt(192, 30);
    deer.SetInt(196, 1);
    deer.SetInt(200, 30);
    deer.SetInt(244, 50);
    deer.SetInt(248, 10);
    ZVTableRecord odd = animal(11);
    odd.SetInt(112, -3);  // a negative size
    odd.SetInt(116, -5);
    odd.SetInt(168, 6);   // a maximum below its minimum
    odd.SetInt(172, 2);
    odd.SetInt(192, -9);  // any negative limit is none
    odd.SetInt(196, 7);   // no such herd kind
    odd.SetInt(244, 250); // more than grown
    std::vector<ZVTableRecord> rows{deer, odd};
    // Ten plain rows fill positions 2 to 11. That puts class ids 20 and 21 at positions 10 and 11,
    // where the flags are expected, and the sea animal at 12.
    for (int32_t id = 12; id <= 21; ++id) rows.push_back(animal(id));
    ZVTableRecord sea = animal(30);
    sea.SetInt(196, 2);
    rows.push_back(sea);
    ZVGetTable(28)->Assign(rows);
    // Assign alone does not reach the herd records; this call converts them from the animal table.
    ZVLoadHerdAnimalTable();

    const ZVHerdAnimalRecord* d = ZVHerdAnimalTable::Get(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mId, 0);
    EXPECT_EQ(d->mUnitClassId, 10);
    EXPECT_EQ(d->mHerdSize, (std::array<int32_t, 2>{4, 7}));
    // Seconds become milliseconds: 240 and 420 turn into 240000 and 420000. Growth is in
    // hundredths, so 50 and 10 become 0.5 and 0.1.
    EXPECT_EQ(d->mReproductionInterval, (std::array<int32_t, 2>{240000, 420000}));
    EXPECT_EQ(d->mWanderInterval, (std::array<int32_t, 2>{20000, 45000}));
    EXPECT_EQ(d->mMovementMargin, (std::array<int32_t, 2>{4, 7}));
    EXPECT_EQ(d->mAcceptableDistance, 12);
    EXPECT_EQ(d->mPopulationLimit, 30);
    EXPECT_EQ(d->mKind, 1);
    EXPECT_EQ(d->mGrowthInterval, 30000u);
    EXPECT_FLOAT_EQ(d->mNewbornGrowth, 0.5f);
    EXPECT_FLOAT_EQ(d->mGrowthStep, 0.1f);
    EXPECT_EQ(d->mReproduces, 1);
    EXPECT_EQ(d->mHasLeader, 1);
    EXPECT_EQ(d->mHunter, 0);
    EXPECT_EQ(d->mFlags, 0u);

    const ZVHerdAnimalRecord* o = ZVHerdAnimalTable::Get(1);
    ASSERT_NE(o, nullptr);
    // Both negative sizes become 0. The margin 6 to 2 keeps its minimum and raises the maximum to
    // 6, the limit -9 becomes -1, kind 7 falls back to 1, and a newborn growth of 250 is held at
    // 1.
    EXPECT_EQ(o->mHerdSize, (std::array<int32_t, 2>{0, 0}));
    EXPECT_EQ(o->mMovementMargin, (std::array<int32_t, 2>{6, 6}));
    EXPECT_EQ(o->mPopulationLimit, -1);
    EXPECT_EQ(o->mKind, 1);
    EXPECT_FLOAT_EQ(o->mNewbornGrowth, 1.0f);

    // The animals at 10 and 11 circle fishing boats and chase boats; the
    // herd type of a class is its record's place.
    EXPECT_EQ(ZVHerdAnimalTable::Get(10)->mFlags, 1u << 1);
    EXPECT_EQ(ZVHerdAnimalTable::Get(11)->mFlags, 1u << 0);
    EXPECT_EQ(ZVHerdAnimalTable::FindByClassId(30), 12);
    EXPECT_EQ(ZVHerdAnimalTable::Get(12)->mKind, 2);
    EXPECT_EQ(ZVHerdAnimalTable::FindByClassId(99), -1);

    // No animal table, no herd animals.
    ZVClearAllTables();
    // The herd records are emptied by loading again after the animal table is gone.
    ZVLoadHerdAnimalTable();
    EXPECT_EQ(ZVHerdAnimalTable::Get(0), nullptr);
    EXPECT_EQ(ZVHerdAnimalTable::FindByClassId(10), -1);
}

TEST_F(TableViewsTest, CivilisationSpecificDefinesCover)
{
    ZVTableRecord r = Record(40);
    r.SetInt(4, 6);
    // Gives each of the eleven class fields the value 50. The first nine are 8 bytes apart from
    // 108, the other two are at 188 and 180.
    for (uint32_t c = 0; c < 11; ++c) r.SetInt(c < 9 ? 108 + 8 * c : (c == 9 ? 188 : 180), 50);
    const ZVCivSpecificUnitDefinesEntry every = ZVCivSpecificUnitDefines::FromRecord(r);
    EXPECT_EQ(every.mId, 6);
    // Category 12 asks for all the categories together, so it holds while each has class 50. Class
    // 0 means an empty field and must not match.
    EXPECT_TRUE(every.Covers(50, 12, {}));
    EXPECT_TRUE(every.Covers(50, 0, {}));
    EXPECT_FALSE(every.Covers(0, 0, {}));
    r.SetInt(188, 0); // category 10 empty
    const ZVCivSpecificUnitDefinesEntry gap = ZVCivSpecificUnitDefines::FromRecord(r);
    // One empty category is enough to fail both the question about all of them and the one about
    // category 10.
    EXPECT_FALSE(gap.Covers(50, 12, {}));
    EXPECT_FALSE(gap.Covers(50, 10, {}));
    // Class field 188 is still 0 here, so it is the unit set 4, passed in by the caller, that
    // covers category 10.
    r.SetInt(192, 4); // category 10's unit set
    EXPECT_TRUE(ZVCivSpecificUnitDefines::FromRecord(r).Covers(50, 10, {4}));
    EXPECT_FALSE(gap.Covers(50, 13, {}));
}

TEST_F(TableViewsTest, MediaEntries)
{
    ZVTableRecord unnamed = Record(3);
    unnamed.SetInt(204, 2);
    // Nothing is set in this record, which makes it no object. The others keep their table
    // positions, so the kind list below reads 0 and 2, not 0 and 1.
    ZVTableRecord discarded = Record(3);
    ZVTableRecord named = Record(3);
    named.SetInt(204, 1);
    named.SetText(100, 104, "Lantern");
    ZVGetTable(3)->Assign({unnamed, discarded, named});
    ZVGraphicObjectEntry object;
    ASSERT_TRUE(ZVGraphicObject::GetGraphicObject(0, object));
    EXPECT_EQ(object.mName, "StandIn");
    EXPECT_FALSE(ZVGraphicObject::GetGraphicObject(1, object));
    ASSERT_TRUE(ZVGraphicObject::GetGraphicObject(2, object));
    EXPECT_EQ(object.mName, "Lantern");
    EXPECT_EQ(object.mEffectKind, 0);
    // Sorts the objects into lists by effect kind; a kind that has no objects gives an empty list.
    ZVGraphicObject::GroupByEffectKind();
    EXPECT_EQ(ZVGraphicObject::GetObjectsOfKind(0), (std::vector<size_t>{0, 2}));
    EXPECT_TRUE(ZVGraphicObject::GetObjectsOfKind(72).empty());

    ZVTableRecord effect = Record(18);
    effect.SetInt(104, 4);
    effect.SetInt(108, 12);
    // The graphic object table assigned above must still be in place, because the link is checked
    // against it: object 1 is discarded, so the effect ends up with -1.
    effect.SetInt(116, 1); // a discarded graphic object
    // Links between effects must stay inside the table. With one effect, 0 is valid, 9 is past the
    // end, and both 9 and -3 become -1.
    effect.SetInt(156, 0);
    effect.SetInt(160, 9);
    effect.SetInt(164, -3);
    ZVGetTable(18)->Assign({effect});
    ZVGraphicEffectEntry e;
    ASSERT_TRUE(ZVGraphicEffect::GetGraphicEffect(0, e));
    EXPECT_EQ(e.mGraphicObject, -1);
    EXPECT_EQ(e.mFirstChild, 0);
    EXPECT_EQ(e.mSecondChild, -1);
    EXPECT_EQ(e.mNext, -1);
    EXPECT_EQ(ZVGraphicEffect::GetEffectsOfKind(12), (std::vector<size_t>{0}));

    ZVTableRecord sound = Record(4);
    // The leading "sounds\" is dropped and the inner folder stays; a name without that prefix is
    // kept whole. The volume 40 is a percentage.
    sound.mStrings[0] = "sounds\\ui\\click.wav";
    sound.SetInt(224, 40);
    ZVTableRecord bare = Record(4);
    bare.mStrings[0] = "thunder.wav";
    ZVGetTable(4)->Assign({sound, bare});
    ZVSoundObjectEntry s;
    ASSERT_TRUE(ZVSoundObject::GetSoundObject(0, s));
    EXPECT_EQ(s.mName, "ui\\click.wav");
    EXPECT_FLOAT_EQ(s.mVolume, 0.4f);
    ASSERT_TRUE(ZVSoundObject::GetSoundObject(1, s));
    EXPECT_EQ(s.mName, "thunder.wav");

    ZVTableRecord track = Record(1);
    // This one byte switches on every level from 1 to 11.
    track.SetByte(195, 1);
    ZVGetTable(1)->Assign({track});
    ZVMusicObjectEntry m;
    ASSERT_TRUE(ZVMusicObject::GetMusicObject(0, m));
    for (size_t level = 1; level <= 11; ++level) EXPECT_EQ(m.mLevels[level], 1) << level;
}

TEST_F(TableViewsTest, TerrainRangesAndDefaults)
{
    ZVTableRecord unnamed = Record(12);
    // Has an id but no name, so the default terrain must pass over it and come out as 7 from the
    // next record.
    unnamed.SetInt(204, 5);
    ZVTableRecord meadow = Record(12);
    meadow.mStrings[0] = "Textures\\Meadow";
    meadow.SetText(0, 100, "Meadow");
    meadow.SetInt(204, 7);
    meadow.SetInt(220, 3);
    // Three decoration ranges have their lower bounds at 240, 244 and 248 and their upper bounds
    // 12 bytes further on. 0 to 4 and 9 to 8 add nothing; 10 to 12 adds 10, 11 and 12.
    meadow.SetInt(240, 0); // lower bound 0: nothing
    meadow.SetInt(252, 4);
    meadow.SetInt(244, 10);
    meadow.SetInt(256, 12);
    meadow.SetInt(248, 9); // lower above upper: nothing
    meadow.SetInt(260, 8);
    // Colour parts are stored from 0 to 255, so 255 reads as 1. The percentage -2.5 below comes
    // out as 2, without its sign and fraction.
    meadow.SetInt(276, 255);
    meadow.SetFloat(288, -2.5f);
    ZVGetTable(12)->Assign({unnamed, meadow});
    EXPECT_EQ(ZVTerrainTable::GetDefaultTerrainId(), 7);
    ZVTerrainEntry t;
    ASSERT_TRUE(ZVTerrainTable::FindByDisplayId(3, t));
    EXPECT_EQ(t.mTexture, "Textures\\Meadow");
    EXPECT_EQ(t.mDecorations, (std::set<int32_t>{10, 11, 12}));
    EXPECT_FLOAT_EQ(t.mColor[0], 1.0f);
    EXPECT_FLOAT_EQ(t.mDecorationPercent, 2.0f);

    ZVTableRecord cliffA = Record(33);
    // A record with -1 at 104 is no cliff, so the default index is that of the second record.
    cliffA.SetInt(104, -1);
    ZVTableRecord cliffB = Record(33);
    ZVGetTable(33)->Assign({cliffA, cliffB});
    EXPECT_EQ(ZVCliffTerrainTable::GetDefaultCliffIndex(), 1);

    std::vector<ZVTableRecord> behaviour;
    ZVTableRecord row48 = Record(26);
    row48.SetInt(4, 48);
    row48.SetFloat(48, 3.0f);
    ZVGetTable(26)->Assign({row48});
    float value = 0;
    // The row is found by its id 48, not by position. The stored 3 comes out as 9, so this view
    // does not return the raw field.
    ASSERT_TRUE(ZVComputerPlayerBehaviorTable::GetFloat(48, 48, value));
    EXPECT_FLOAT_EQ(value, 9.0f);
}

} // namespace

#include <cstdlib>

#include "corvane/util/UResourceFile.h"

namespace {

TEST_F(TableViewsTest, GameVariantFactorsFollowTheirUnitSets)
{
    ZVTableRecord r = Record(31);
    // Each bonus is followed by the unit set it applies to, and the order of the three pairs
    // matters when a class is in several sets.
    r.SetFloat(108, 0.5f); // bonus 1
    r.SetInt(112, 0);      // its set: none
    r.SetFloat(116, 0.25f);
    r.SetInt(120, 7);
    r.SetFloat(124, 0.75f);
    r.SetInt(128, 8);
    r.SetFloat(276, 2.0f);
    r.SetInt(280, 8);
    r.SetFloat(284, 3.0f);
    r.SetInt(288, 0);
    const ZVGameVariantEntry entry = ZVGameVariant::FromRecord(r);
    // Class 5 is in sets 7 and 8, class 6 only in set 8.
    const ZVUnitSetContains contains = [](int32_t set, int32_t unitClass) {
        return (unitClass == 5 && (set == 7 || set == 8)) || (unitClass == 6 && set == 8);
    };
    // Class 5 is in the sets of the second and third bonus and gets the second, 0.25. The first
    // bonus has set 0 and applies to no class.
    EXPECT_FLOAT_EQ(ZVGameVariant::GetHitPointBonus(entry, 5, contains), 0.25f);
    EXPECT_FLOAT_EQ(ZVGameVariant::GetHitPointBonus(entry, 6, contains), 0.75f);
    // Without a matching set a bonus is 0 and a factor is 1, so neither changes the unit. The
    // flight time factor 3 has set 0 and is therefore not used for class 6.
    EXPECT_FLOAT_EQ(ZVGameVariant::GetHitPointBonus(entry, 9, contains), 0.0f);
    EXPECT_FLOAT_EQ(ZVGameVariant::GetAttackFactor(entry, 6, contains), 2.0f);
    EXPECT_FLOAT_EQ(ZVGameVariant::GetAttackFactor(entry, 9, contains), 1.0f);
    EXPECT_FLOAT_EQ(ZVGameVariant::GetFlightTimeFactor(entry, 6, contains), 1.0f);
}

TEST_F(TableViewsTest, PlayerColoursAndComputerPlayerSettings)
{
    ZVTableRecord c = Record(10);
    c.SetFloat(120, 0.5f);
    c.SetFloat(124, 1.0f);
    c.SetFloat(132, 0.25f);
    ZVGetTable(10)->Assign({c});
    ZVPlayerColors colors;
    ASSERT_TRUE(ZVColorTable::GetEntry(0, colors));
    // The colour at index 2 is not stored but made from the second one at 60 percent: 0.5 gives
    // 0.3 and 1 gives 0.6. The one stored at 132 follows at index 3.
    EXPECT_FLOAT_EQ(colors.mColors[2][0], 0.3f);
    EXPECT_FLOAT_EQ(colors.mColors[2][1], 0.6f);
    EXPECT_FLOAT_EQ(colors.mColors[3][0], 0.25f);

    std::vector<ZVTableRecord> rows(3, Record(52));
    rows[0].SetInt(108, 149);
    rows[1].SetInt(108, 0);
    rows[2].SetInt(108, 12);
    rows[2].SetFloat(128, 0.5f);
    rows[2].SetFloat(132, 9.0f);
    rows[2].SetFloat(168, 2.0f);
    ZVGetTable(52)->Assign(rows);
    ZVCivSpecificAIEntry ai;
    // Entries are found by the id at 108, not by row. 0 and 149 are refused although rows with
    // those ids exist.
    EXPECT_FALSE(ZVCivSpecificAI::GetEntry(0, ai));
    EXPECT_FALSE(ZVCivSpecificAI::GetEntry(149, ai));
    ASSERT_TRUE(ZVCivSpecificAI::GetEntry(12, ai));
    // Unset factors must be neutral at 1 and unset limits -1. The field at 128 feeds two factors,
    // 5 and 9.
    EXPECT_FLOAT_EQ(ai.mFactors[0], 1.0f);
    EXPECT_FLOAT_EQ(ai.mLimits[2], -1.0f);
    EXPECT_FLOAT_EQ(ai.mFactors[5], 0.5f);
    EXPECT_FLOAT_EQ(ai.mFactors[9], 0.5f);
    EXPECT_FLOAT_EQ(ai.mLimits[9], 9.0f);
    EXPECT_FLOAT_EQ(ai.mFactors[11], 2.0f);
}

TEST_F(TableViewsTest, CivilisationNamesComeFromTheStringTable)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    // The test needs the game folder in this variable and fails without it, since the names are
    // read from the game's own string file.
    ASSERT_NE(game, nullptr);
    const UResourceFile strings(FSFileSpec(UWideString((std::string(game) + "/Language.dll").c_str())));
    std::vector<ZVTableRecord> rows(2, Record(39));
    for (ZVTableRecord& r : rows) {
        r.SetInt(212, 5);
        r.SetInt(216, 9);
        r.SetInt(208, 30491);
    }
    // Must follow the loop, which gives both rows the same name id.
    rows[0].SetInt(208, 34506);
    ZVGetTable(39)->Assign(rows);
    std::vector<std::string> names;
    ZVTessalineCivilizationTable::ListNamesForEpoch(6, names, false, strings);
    // Both rows cover epoch 6, but row 0 is left out when the flag is false. Lookup by name does
    // include row 0 and returns the row count, 2, for an unknown name.
    EXPECT_EQ(names, (std::vector<std::string>{"Player"}));
    EXPECT_EQ(ZVFindCivilizationByName("Velmora Game", strings), 0u);
    EXPECT_EQ(ZVFindCivilizationByName("Player", strings), 1u);
    EXPECT_EQ(ZVFindCivilizationByName("Nobody", strings), 2u);
}

} // namespace

TEST_F(TableViewsTest, RandomMapEntriesAreByPositionAndHoldZeros)
{
    ZVTableRecord r = Record(16);
    r.SetInt(0, 42);
    r.SetFloat(8, 3.5f);
    ZVGetTable(16)->Assign({r, Record(16)});
    EXPECT_EQ(ZVRandomMapTable::GetCount(), 2u);
    ZVRandomMapTableEntry entry;
    // A value left from earlier use; a successful GetEntry must write over it, so 9 turns into 0.
    entry.mValues[0] = 9;
    ASSERT_TRUE(ZVRandomMapTable::GetEntry(0, entry));
    EXPECT_EQ(entry.mValues[0], 0);
    EXPECT_EQ(entry.mFactors[1], 0.0f);
    EXPECT_FALSE(ZVRandomMapTable::GetEntry(2, entry));
}

TEST_F(TableViewsTest, MapColoursAreTheSecondColourPackedAndDimmed)
{
    // Without a table every index gives white (and its dim grey).
    EXPECT_EQ(ZVColorTable::GetMapColor(3), 0xffffffffu);
    EXPECT_EQ(ZVColorTable::GetDimMapColor(3), 0xff999999u);

    std::vector<ZVTableRecord> rows(2, Record(10));
    rows[0].SetFloat(120, 1.0f); // red
    rows[1].SetFloat(108, 1.0f); // the first colour is not the map's
    rows[1].SetFloat(124, 0.5f);
    // Full strength is 1 and packs as ff. The dimming factor 0.6 is applied before the limit: 2 ×
    // 0.6 = 1.2 is held at 1, so the dim blue is ff as well and not 99.
    rows[1].SetFloat(128, 2.0f); // held at full
    ZVGetTable(10)->Assign(rows);
    struct Case {
        int32_t index;
        uint32_t live, dim;
    } cases[] = {
        {0, 0xffff0000u, 0xff990000u},
        {1, 0xff0080ffu, 0xff004dffu},
        {2, 0xffff0000u, 0xff990000u},  // past the table: the first entry
        {-1, 0xffff0000u, 0xff990000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVColorTable::GetMapColor(c.index), c.live) << c.index;
        EXPECT_EQ(ZVColorTable::GetDimMapColor(c.index), c.dim) << c.index;
    }
}

TEST_F(TableViewsTest, TheRulesRecordGivesTheResourceScaleAndSpread)
{
    std::vector<ZVTableRecord> rows(4, Record(31));
    for (int32_t i = 0; i < 4; ++i) rows[size_t(i)].SetInt(104, i);
    rows[0].SetFloat(256, 1.5f);
    rows[0].SetInt(304, 7);
    // Zero, negative and NaN factors must all become 1, since a scale of 0 would wipe out the
    // resources. A comparison with NaN is false, so the test in the view has to be written to
    // catch it.
    rows[1].SetFloat(256, 0.0f);   // no factor: 1
    rows[1].SetInt(304, -3);       // no spread below 0
    rows[2].SetFloat(256, -2.0f);
    rows[3].SetFloat(256, std::nanf(""));
    ZVGetTable(31)->Assign(rows);
    const std::pair<float, int32_t> expected[] = {{1.5f, 7}, {1.0f, 0}, {1.0f, 0}, {1.0f, 0}};
    for (size_t i = 0; i < 4; ++i) {
        ZVGameVariantEntry rules;
        ASSERT_TRUE(ZVDbGetRulesRecord(i, rules)) << i;
        EXPECT_FLOAT_EQ(rules.GetResourceScale(), expected[i].first) << i;
        EXPECT_EQ(rules.GetResourceSpread(), expected[i].second) << i;
    }
    ZVGameVariantEntry none;
    // One past the four records: the lookup reports failure instead of falling back to the first
    // record, as the map colours do.
    EXPECT_FALSE(ZVDbGetRulesRecord(4, none));
}
