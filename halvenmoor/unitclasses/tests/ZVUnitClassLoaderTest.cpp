/*
 * Checks how the loader turns table records, whose fields are set by byte offset, into unit
 * classes. In the fixture tests SetUp queues good and faulty records, Load passes pointers to them
 * with the fixture sources, and the results are read from gUnitClassTable, gUnitClassIds and the
 * reports kept in the sources. Other tests make a single class with ZVCreateUnitClass, which stays
 * out of the table and has to be dereferenced by the test. Table and movement models are global,
 * so whatever a test loads or sets there must be released before the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"

namespace {

class UnitClassLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Twelve sets means indexes 0 to 11. Set 3 shows up in the archer's dump as 00000008,
        // which is bit 3, and set 9 gives the barracks class flag 26.
        mSources.mSetCount = 12;
        mSources.mSets[3] = {5, 12};
        mSources.mSets[9] = {3};
        mSources.mNodes[700] = {4, 0, 0, 3}; // kind 4, epoch 3
        // The values of a node are kind, category, effect and epoch, in that order. So 701 is kind
        // 5 with category 20, and 702 is kind 3 with effect 29.
        mSources.mNodes[701] = {5, 20, 0, 0};
        mSources.mNodes[702] = {3, 0, 29, 0};
        mSources.mAnimals[7] = 11;

        // Thirteen records are queued and seven become classes. Those dropped are this disabled
        // one, ids -1, -5 and 2049, the second record with id 2, and kind 32.
        Add(MakeClassRecord(0, 5, "Disabled", 0));
        Add(MakeClassRecord(-1, 5, "No Id"));
        ZVTableRecord villager = MakeClassRecord(2, 6, "Villager");
        villager.SetInt(120, 25);
        villager.SetInt(900, 700);
        villager.SetInt(644, -4);
        Add(villager);
        ZVTableRecord barracks = MakeClassRecord(3, 2, "Barracks");
        // Offset 716 names the completed class, here the catapult. The loader also sets the way
        // back, so class 11 gets the barracks as its foundation.
        barracks.SetInt(716, 11);
        barracks.SetInt(224, 3000);
        barracks.SetInt(848, 1);
        barracks.SetInt(408, 3);
        Add(barracks);
        Add(MakeClassRecord(-5, 5, "Negative"));
        ZVTableRecord archer = MakeClassRecord(5, 5, "Archer");
        archer.SetInt(224, 6);
        archer.SetInt(820, 7);
        archer.SetInt(968, 2);
        // A command count of 500 is reported and cut to 200. The ids themselves start at offset
        // 1136, four bytes apart.
        archer.SetInt(896, 500);
        archer.SetInt(1136, 701);
        archer.SetInt(1140, 9999);
        archer.SetInt(196, 4);
        // Seconds become whole milliseconds by cutting off the rest: 2.0049 gives 2004, where
        // rounding would give 2005.
        archer.SetFloat(140, 2.0049f);
        // The range of 7 exceeds the sight of 6 set on the next line, which is what gives the
        // archer category flag 16.
        archer.SetFloat(132, 7.0f);
        archer.SetFloat(136, 6.0f);
        archer.SetFloat(148, 1.2f);
        archer.SetFloat(160, 3.0f);
        // A scale this small is taken as 0: the dump shows 0.0000, while four decimals would have
        // room for 0.0001. The corpse's 0.5 at the same offset is kept.
        archer.SetFloat(236, 0.0001f);
        archer.SetInt(584, 25);
        archer.SetFloat(536, 90.0f);
        archer.SetInt(176, 3);
        archer.SetFloat(428, 1.5f);
        archer.SetByte(440, 1);
        archer.SetByte(441, 2);
        archer.SetByte(546, 1);
        archer.SetInt(368, 702);
        archer.SetInt(304, 2);
        archer.SetInt(300, 9);
        archer.SetInt(924, 3);
        archer.SetText(240, 52, "archer.aix");
        Add(archer);
        ZVTableRecord arrow = MakeClassRecord(6, 9, "Arrow");
        arrow.SetFloat(184, 0.5f);
        arrow.SetFloat(884, 3.0f);
        Add(arrow);
        ZVTableRecord corpse = MakeClassRecord(7, 0, "Corpse");
        corpse.SetFloat(236, 0.5f);
        Add(corpse);
        Add(MakeClassRecord(2049, 5, "Too High"));
        Add(MakeClassRecord(2, 5, "Second Villager"));
        Add(MakeClassRecord(10, 32, "Kind 32"));
        ZVTableRecord catapult = MakeClassRecord(11, 15, "Catapult");
        // Sight is capped at 32. This value lies just above the cap and is reported; the tower's
        // 32.0 lies on it and passes without a word.
        catapult.SetFloat(136, 32.5f);
        Add(catapult);
        // The name repeats that of class 5 on purpose, so that the order of the id list has a tie
        // to settle.
        ZVTableRecord tower = MakeClassRecord(12, 5, "Archer");
        tower.SetFloat(136, 32.0f);
        tower.SetByte(985, 1);
        Add(tower);
    }
    void TearDown() override { ZVReleaseUnitClasses(); }

    void Add(const ZVTableRecord& record) { mRecords.push_back(record); }
    size_t Load()
    {
        // Pointers are gathered at the moment of loading, because each Add may move the records
        // and a test may clear and refill them first.
        std::vector<const ZVTableRecord*> pointers;
        for (const ZVTableRecord& record : mRecords) pointers.push_back(&record);
        return ZVLoadUnitClassesFrom(pointers, mSources);
    }
    size_t ReportsMentioning(const std::string& text) const
    {
        // Counts reports that contain the text, so a broad word such as LOS also proves that no
        // further record raised the same complaint.
        return size_t(std::count_if(mSources.mReports.begin(), mSources.mReports.end(),
                                    [&](const std::string& r) { return r.find(text) != std::string::npos; }));
    }

    FixtureSources mSources;
    std::vector<ZVTableRecord> mRecords;
};

} // namespace

TEST_F(UnitClassLoader, YieldsExactlyTheLiveIdsInNameOrderTiesById)
{
    EXPECT_EQ(Load(), 7u);
    // By name the order is Archer, Archer, Arrow, Barracks, Catapult, Corpse, Villager; the two
    // archers are told apart by id, 5 before 12.
    EXPECT_EQ(gUnitClassIds, (std::vector<int32_t>{5, 12, 6, 3, 11, 7, 2}));
    // Walks every slot, both ends included, so a class left in the table without an entry in the
    // id list fails as surely as a listed id with an empty slot.
    for (int32_t id = 0; id <= kzvMaxUnitClassId; ++id) {
        const bool live = std::find(gUnitClassIds.begin(), gUnitClassIds.end(), id) != gUnitClassIds.end();
        EXPECT_EQ(gUnitClassTable[size_t(id)] != nullptr, live) << id;
    }
    EXPECT_EQ(gUnitClassTable[2]->GetName(), UWideString("Villager")); // the first record of a repeated id
    EXPECT_EQ(ZVGetUnitClass(2049), nullptr);
    EXPECT_EQ(ZVGetUnitClass(-5), nullptr);
    EXPECT_EQ(ReportsMentioning("-5 outside"), 1u);
    EXPECT_EQ(ReportsMentioning("2049 outside"), 1u);
    EXPECT_EQ(ReportsMentioning("class id 2 repeated"), 1u);
    EXPECT_EQ(ReportsMentioning("kind 32"), 1u);
    EXPECT_EQ(ReportsMentioning("command count 500"), 1u);
    EXPECT_EQ(ReportsMentioning("unit Catapult has an LOS of 32.5"), 1u);
    EXPECT_EQ(ReportsMentioning("LOS"), 1u); // exactly 32 is no fault
}

TEST_F(UnitClassLoader, FieldsAndFlagsMatchTheGoldenDump)
{
    Load();
    // Several values are converted on the way in: 25 at offset 584 becomes a rate of 0.25, 90
    // degrees at 536 become 1.570796 radians, and 3 seconds of flight become 3000. Flags print as
    // 32-bit words with the lowest bits first, so class flag 42 is bit 10 of the second word, its
    // 00000400.
    const char* golden = "kind ZVUCLand\n"
                         "id 5\n"
                         "name Archer\n"
                         "script archer.aix\n"
                         "commands 200\n"
                         "hitPoints 0\n"
                         "attack 4\n"
                         "reloadMs 2004\n"
                         "range 7.0000\n"
                         "lineOfSight 6.0000\n"
                         "firingArc 0.349066\n"
                         "db884 -20.00\n"
                         "unitScale 0.0000\n"
                         "maxVelocity 1.2000\n"
                         "turnRate 3.0000\n"
                         "conversionRate 0.2500\n"
                         "missilePitch 1.570796\n"
                         "flightMs 3000\n"
                         "rotMs 1500\n"
                         "epoch 0\n"
                         "influence 1\n"
                         "populationCapacity 0\n"
                         "resource 0\n"
                         "resourceAmount 0\n"
                         "animal 1000\n"
                         "tileSize 0\n"
                         "domain 2\n"
                         "graphicEffect 2\n"
                         "button -1\n"
                         "behaviour 3\n"
                         "civDefinition -1\n"
                         "projectile 6\n"
                         "remains 7\n"
                         "completed -1\n"
                         "foundation -1\n"
                         "related 1\n"
                         // bits 10 and 23 (command 701: kind 5, category 20), 12 (land kind),
                         // 13 (byte 440 is 1; byte 441 is 2, so 14 stays clear), 25, 33 (not in
                         // set 134), 42 (byte 546), 59; bit 1 stays clear (effect 29 is a power)
                         "classFlags 02803400 08000402 00000000\n"
                         // land kind: 2, and 16 since range beats sight; 19 from class flag 42
                         "categoryFlags 00090004\n"
                         "unitSets 00000008\n";
    EXPECT_EQ(gUnitClassTable[5]->Dump(), golden);
    // Comes from node 702 at offset 368, whose effect is 29.
    EXPECT_EQ(gUnitClassTable[5]->mHasPowerAbility, 1);
    // The stored id is returned as it stands, although the sources hold no node 9999. Slot 200 is
    // one past the last slot kept after the cut, so it reads as empty.
    EXPECT_EQ(gUnitClassTable[5]->GetTechTreeNodeID(1), 9999);
    EXPECT_EQ(gUnitClassTable[5]->GetTechTreeNodeID(200), kzvEmptyTechSlot);
}

TEST_F(UnitClassLoader, RecordEdgeValuesTakeTheirDefaults)
{
    Load();
    const ZVUnitClass& villager = *gUnitClassTable[2];
    EXPECT_EQ(villager.mEpoch, 3);           // from its node
    EXPECT_TRUE(villager.mClassFlags.Test(0)); // node kind 4
    EXPECT_EQ(villager.mPopulationCapacity, 0);
    EXPECT_EQ(villager.mInfluenceWeight, 0);
    EXPECT_EQ(villager.mBehaviour.mIndex, 5); // empty behaviour entry
    EXPECT_EQ(villager.GetStateByCode(6000), nullptr);
    // The arrow's own values replace the defaults that the archer, which sets neither, shows in
    // its dump: 0.349066 (20 degrees) and -20.00.
    EXPECT_FLOAT_EQ(gUnitClassTable[6]->mFiringArc, 0.5f);
    EXPECT_FLOAT_EQ(gUnitClassTable[6]->mDb884, 3.0f);
    EXPECT_FLOAT_EQ(gUnitClassTable[7]->mUnitScale, 0.5f);
    // The sources list animal 11 for class 7; a class they do not list, such as the archer, gets
    // 1000.
    EXPECT_EQ(gUnitClassTable[7]->mAnimalValue, 11);
    EXPECT_FLOAT_EQ(gUnitClassTable[11]->mLineOfSight, 32.0f);
    EXPECT_FLOAT_EQ(gUnitClassTable[12]->mLineOfSight, 32.0f);
    EXPECT_EQ(gUnitClassTable[12]->mInfluenceWeight, 1); // free-moving
    EXPECT_EQ(gUnitClassTable[12]->mCommandItemIds.size(), 0u);
}

// The self-destruct class is a class id; none by default and for values
// outside the table.
TEST(UnitClassRecord, TheSelfDestructClassIsAnIdOrNone)
{
    struct Case {
        int32_t stored;
        int32_t expected;
    };
    FixtureSources sources;
    // The cases sit on both ends of the id range and one step beyond each. A refused value gives
    // 0, so afterwards it cannot be told from a stored 0.
    for (const Case c : {Case{0, 0}, Case{34, 34}, Case{kzvMaxUnitClassId, kzvMaxUnitClassId}, Case{-1, 0},
                         Case{kzvMaxUnitClassId + 1, 0}}) {
        ZVTableRecord record = MakeClassRecord(40, 5, "bomb");
        record.SetInt(680, c.stored);
        ZVUnitClass* made = ZVCreateUnitClass(record, sources);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->mSelfDestructClassId, c.expected) << c.stored;
        // The class was never put in the table, so this reference is the test's own and has to be
        // given back here.
        made->Dereference();
    }
}

// The drawing values come from the record: the circle model (-1 and any
// value outside the six models give the first, the latter reported) and the
// five flags, any byte but 0 setting them.
TEST(UnitClassRecord, TheCircleAndPassValuesAreTheRecords)
{
    struct Case {
        int32_t circle;
        uint8_t flags;
        int32_t expectedCircle;
        bool reported;
    };
    // Models 0 to 5 are valid. -1 quietly gives the first, while 6, -2 and INT_MAX give it with a
    // report. The flag bytes 2 and 255 show that the loader stores 1 and not the byte itself.
    for (const Case c : {Case{0, 0, 0, false}, Case{3, 1, 3, false}, Case{5, 2, 5, false}, Case{-1, 0, 0, false},
                         Case{6, 255, 0, true}, Case{-2, 1, 0, true}, Case{INT_MAX, 0, 0, true}}) {
        FixtureSources sources;
        ZVTableRecord record = MakeClassRecord(40, 2, "Hall");
        record.SetInt(340, c.circle);
        // All five flags are written together, so this test shows that each is read, not which
        // offset belongs to which.
        for (uint32_t offset = 344; offset <= 348; ++offset) record.SetByte(offset, c.flags);
        ZVUnitClass* made = ZVCreateUnitClass(record, sources);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->mSelectionCircleIndex, c.expectedCircle) << c.circle;
        const uint8_t set = c.flags != 0 ? 1 : 0;
        EXPECT_EQ(made->mElongatedCircle, set) << int(c.flags);
        EXPECT_EQ(made->mKeepCircleHeight, set) << int(c.flags);
        EXPECT_EQ(made->mSilhouette, set) << int(c.flags);
        EXPECT_EQ(made->mSeparatePass, set) << int(c.flags);
        EXPECT_EQ(made->mReflects, set) << int(c.flags);
        // The report has to name the value found in the record, such as 6, and not the 0 put in
        // its place.
        const std::string said = "unit Hall has selection circle " + std::to_string(c.circle);
        EXPECT_EQ(sources.mReports.size() == 1 && sources.mReports[0].find(said) != std::string::npos, c.reported)
            << c.circle;
        made->Dereference();
    }
}

// The three display flags are the record's bytes 349 to 351, each on its
// own: any byte but 0 sets it, and a flag set leaves its neighbours clear.
TEST(UnitClassRecord, TheFadeCameraAndDetailFlagsAreTheRecords)
{
    struct Case {
        uint8_t noFade, facesCamera, keepAtHighDetail;
    };
    // Three cases set one byte each, which would expose two flags reading each other's offset; the
    // last sets all three with different values.
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{0, 1, 0}, Case{0, 0, 1}, Case{255, 2, 7}}) {
        FixtureSources sources;
        ZVTableRecord record = MakeClassRecord(41, 5, "Banner");
        record.SetByte(349, c.noFade);
        record.SetByte(350, c.facesCamera);
        record.SetByte(351, c.keepAtHighDetail);
        ZVUnitClass* made = ZVCreateUnitClass(record, sources);
        ASSERT_NE(made, nullptr);
        const auto flag = [](uint8_t b) { return uint8_t(b != 0 ? 1 : 0); };
        EXPECT_EQ(made->mNoFade, flag(c.noFade)) << int(c.noFade);
        EXPECT_EQ(made->mFacesCamera, flag(c.facesCamera)) << int(c.facesCamera);
        EXPECT_EQ(made->mKeepAtHighDetail, flag(c.keepAtHighDetail)) << int(c.keepAtHighDetail);
        // This flag is read from the bytes just below 349, so it shows that the three writes do
        // not spill downwards.
        EXPECT_EQ(made->mReflects, 0);
        EXPECT_TRUE(sources.mReports.empty());
        made->Dereference();
    }
}

TEST_F(UnitClassLoader, LinksHoldReferencesAndDanglingLinksGiveNone)
{
    Load();
    ZVUnitClass& archer = *gUnitClassTable[5];
    ZVUnitClass& barracks = *gUnitClassTable[3];
    EXPECT_EQ(archer.mProjectileClass, gUnitClassTable[6]);
    EXPECT_EQ(archer.mRemainsClass, gUnitClassTable[7]);
    ASSERT_EQ(archer.mRelatedClasses.size(), 1u);
    EXPECT_EQ(archer.mRelatedClasses[0], gUnitClassTable[2]);
    EXPECT_EQ(barracks.mProjectileClass, nullptr); // 3000 names no class
    EXPECT_EQ(barracks.mCompletedClass, gUnitClassTable[11]);
    EXPECT_EQ(gUnitClassTable[11]->mFoundationClass, &barracks);
    // Table plus the links onto each class.
    EXPECT_EQ(gUnitClassTable[6]->GetReferenceCount(), 2u);
    EXPECT_EQ(gUnitClassTable[2]->GetReferenceCount(), 2u);
    EXPECT_EQ(barracks.GetReferenceCount(), 2u);
    EXPECT_EQ(gUnitClassTable[12]->GetReferenceCount(), 1u);
}

TEST_F(UnitClassLoader, CachedSetBitsEqualTheFullTest)
{
    Load();
    for (int32_t id : gUnitClassIds) {
        const ZVUnitClass& c = *gUnitClassTable[size_t(id)];
        EXPECT_EQ(c.mUnitSetBits.GetBitCount(), 12u);
        // Goes on to 12 and 13, two indexes past the twelve cached bits, where the class must
        // still answer as the sources do.
        for (int32_t set = 0; set < 14; ++set)
            EXPECT_EQ(c.IsInUnitSet(uint32_t(set)), mSources.UnitSetContains(set, id, c.mUnitType)) << id << " " << set;
    }
    EXPECT_TRUE(gUnitClassTable[3]->mClassFlags.Test(26)); // set 9: a wall segment
    EXPECT_FALSE(gUnitClassTable[3]->IsNotWallPart());
}

TEST_F(UnitClassLoader, ReleasingTheTableFreesEveryClass)
{
    Load();
    // The barracks and the catapult hold each other, so dropping the table's references alone
    // would leave both at 1. The links have to be broken as well.
    ZVReleaseUnitClasses(); // the sanitizer's leak check sees the cycles of links
    EXPECT_TRUE(gUnitClassIds.empty());
    EXPECT_EQ(gUnitClassTable[5], nullptr);
    EXPECT_EQ(Load(), 7u); // and loads again from scratch
}

namespace {
// One expected row per kind code. The model is an index into the test's own array, and categoryBit
// is a bit that must be set, while others may be set too. Domains combine as bits: the
// hovercraft's 6 is the land kind's 2 with the naval kind's 4.
struct KindCase {
    int32_t kind;
    const char* name;
    int32_t model; // -1 none
    uint8_t domain;
    bool building;
    bool helicopter;
    int32_t objectCategory;
    uint32_t categoryBit;
};
} // namespace

TEST(UnitClassKinds, EveryKindCodeMakesItsClassWithItsModel)
{
    static char models[kzvMovementModelCount];
    for (int32_t m = 0; m < kzvMovementModelCount; ++m)
        ZVSetMovementModel(ZVMovementModelId(m), reinterpret_cast<ZVPhysicsModel*>(&models[m]));

    // A class name does not settle the other columns: kinds 5 and 15 both make ZVUCLand, yet their
    // domains are 2 and 0. Nor does being a building settle the object category: the fortress has
    // 0, and the naval building has 1 without counting as a building.
    const KindCase cases[] = {
        {0, "ZVUCAmbient", -1, 0, false, false, 0, 0},
        {1, "ZVUCResource", -1, 0, false, false, 2, 4},
        {2, "ZVUCBuilding", 8, 0, true, false, 1, 5},
        {3, "ZVUCAirplane", 1, 1, false, false, 0, 2},
        {4, "ZVUCNaval", 4, 4, false, false, 0, 2},
        {5, "ZVUCLand", 0, 2, false, false, 0, 2},
        {6, "ZVUCLandCitizen", 0, 2, false, false, 0, 1},
        {7, "ZVUCHelicopter", 2, 1, false, true, 0, 2},
        {8, "ZVUCHovercraft", 3, 6, false, false, 0, 2},
        {9, "ZVUCProjectile", 6, 0, false, false, 0, 0},
        {10, "ZVUCSubmergedNaval", 5, 20, false, false, 0, 2},
        {11, "ZVUCBomb", 6, 0, false, false, 0, 0},
        {12, "ZVUCMissile", 7, 0, false, false, 0, 0},
        {13, "ZVUCLandPriest", 0, 2, false, false, 0, 3},
        {14, "ZVUCNavalPriest", 4, 4, false, false, 0, 3},
        {15, "ZVUCLand", 0, 0, false, false, 0, 2},
        {16, "ZVUCLandTransport", 0, 2, false, false, 0, 9},
        {17, "ZVUCHelicopterTransport", 2, 1, false, true, 0, 8},
        {18, "ZVUCNavalTransport", 4, 4, false, false, 0, 10},
        {19, "ZVUCBuilding", 8, 0, true, false, 1, 5},
        {20, "ZVUCTorpedo", 7, 0, false, false, 0, 0},
        {21, "ZVUCNavalBuilding", 4, 4, false, false, 1, 5},
        {22, "ZVUCNavalCitizen", 4, 4, false, false, 0, 7},
        {23, "ZVUCLandMilitaryHero", 0, 2, false, false, 0, 2},
        {24, "ZVUCMiningBuilding", 8, 0, true, false, 1, 5},
        {25, "ZVUCGate", 8, 0, true, false, 1, 5},
        {26, "ZVUCHelicopterPriest", 2, 1, false, true, 0, 3},
        {27, "ZVUCSeaAnimal", 9, 20, false, false, 0, 0},
        {28, "ZVUCAirAnimal", 10, 1, false, false, 0, 0},
        {29, "ZVUCFortress", 8, 0, true, false, 0, 15},
        {30, "ZVUCTowerTransport", 8, 2, true, false, 0, 9},
        {31, "ZVUCMobileBuilding", 0, 2, true, false, 1, 5},
    };
    FixtureSources sources;
    std::vector<ZVTableRecord> records;
    // Ids start at 100, so the kind can be worked out from the id when the table is read back.
    for (const KindCase& c : cases) records.push_back(MakeClassRecord(100 + c.kind, c.kind, c.name));
    std::vector<const ZVTableRecord*> pointers;
    for (const ZVTableRecord& r : records) pointers.push_back(&r);
    ASSERT_EQ(ZVLoadUnitClassesFrom(pointers, sources), 32u);
    for (const KindCase& c : cases) {
        const ZVUnitClass* unitClass = gUnitClassTable[size_t(100 + c.kind)];
        ASSERT_NE(unitClass, nullptr) << c.kind;
        EXPECT_STREQ(unitClass->GetKindName(), c.name) << c.kind;
        EXPECT_EQ(unitClass->mKind, c.kind);
        EXPECT_EQ(unitClass->mHasMovementModel, c.model >= 0 ? 1u : 0u) << c.kind;
        EXPECT_EQ(unitClass->mMovementModel,
                  c.model >= 0 ? reinterpret_cast<ZVPhysicsModel*>(&models[c.model]) : nullptr)
            << c.kind;
        EXPECT_EQ(ZVMovementModelOfKind(c.kind), c.model) << c.kind;
        EXPECT_EQ(unitClass->mMovementDomain, c.domain) << c.kind;
        EXPECT_EQ(unitClass->IsBuilding(), c.building) << c.kind;
        EXPECT_EQ(unitClass->IsHelicopter(), c.helicopter) << c.kind;
        EXPECT_EQ(unitClass->GetObjectCategory(), c.objectCategory) << c.kind;
        EXPECT_TRUE(unitClass->mCategoryFlags.Test(c.categoryBit)) << c.kind;
        EXPECT_EQ(unitClass->mIsProjectileKind, ZVIsProjectileKind(c.kind) ? 1 : 0);
        EXPECT_EQ(unitClass->mClassFlags.Test(25), !ZVIsProjectileKind(c.kind)) << c.kind;
    }
    ZVReleaseUnitClasses();
    // The models are global as well; left in place, these addresses would be taken for real models
    // by whatever runs next.
    for (int32_t m = 0; m < kzvMovementModelCount; ++m) ZVSetMovementModel(ZVMovementModelId(m), nullptr);
}

TEST(UnitClassKinds, SmallOverridesFollowFlagsAndIds)
{
    FixtureSources sources;
    ZVTableRecord tower = MakeClassRecord(40, 30, "Tower");
    auto make = [&](const ZVTableRecord& r) { return ZVCreateUnitClass(r, sources); };
    // Made before byte 546 is set, so this tower stands for the case without class flag 42.
    ZVUnitClass* plain = make(tower);
    tower.SetByte(546, 1);
    std::vector<const ZVTableRecord*> one{&tower};
    ZVLoadUnitClassesFrom(one, sources); // class flag 42 comes with the second pass
    // The cast relies on kind 30 making a class derived from ZVUCTransport; with another kind in
    // the record it would be undefined.
    EXPECT_EQ(static_cast<ZVUCTransport*>(plain)->GetUnloadBlockedTextID(), 31891);
    EXPECT_EQ(static_cast<ZVUCTransport*>(gUnitClassTable[40])->GetUnloadBlockedTextID(), 31897);
    plain->Dereference();

    ZVUnitClass* land = make(MakeClassRecord(41, 5, "Land"));
    // With flag 63 set, the answer follows the argument: selectable for true, not for false.
    land->mClassFlags.Set(63);
    EXPECT_TRUE(land->CanBeSelectedInRectangle(true));
    EXPECT_FALSE(land->CanBeSelectedInRectangle(false));
    land->Dereference();
    // An ordinary land record but for its id: 780 is what makes the class unselectable.
    ZVUnitClass* hidden = make(MakeClassRecord(780, 5, "Hidden"));
    EXPECT_FALSE(hidden->CanBeSelected());
    hidden->Dereference();

    ZVUnitClass* transport = make(MakeClassRecord(42, 16, "Cart"));
    EXPECT_FALSE(transport->CanAttackMove());
    // A transport may attack-move once it has an attack value; the record left it without one.
    transport->mAttack = 2;
    EXPECT_TRUE(transport->CanAttackMove());
    transport->Dereference();
    ZVTableRecord priest = MakeClassRecord(43, 13, "Priest");
    priest.SetInt(920, 3);
    ZVUnitClass* converter = make(priest);
    EXPECT_FALSE(converter->CanAttackMove());
    EXPECT_EQ(converter->mIsPriestKind, 1);
    converter->Dereference();
    ZVReleaseUnitClasses();
}

// The flags a class takes from the civilisation-specific defines (44 the
// dock's define 11, 45 the barracks' 6, 49 the temple's 10, 50 the town
// centre's 4) follow the define's number, wherever the table lists it: a
// table that lists only some defines holds them at other positions.
TEST(UnitClassKinds, CivilisationDefinesGiveTheirFlagsByTheirNumber)
{
    const auto define = [](int32_t id, int32_t classId) {
        ZVCivSpecificUnitDefinesEntry entry;
        entry.mId = id;
        // Every civilisation from 1 to 11 gets the same class, so the result depends on the
        // define's number and not on who plays.
        for (size_t c = 1; c <= 11; ++c) entry.mValues[c] = classId;
        return entry;
    };
    struct Case {
        const char* what;
        std::vector<ZVCivSpecificUnitDefinesEntry> table;
    } cases[] = {
        {"every define at its number",
         {define(0, 2), define(1, 0), define(2, 0), define(3, 0), define(4, 3), define(5, 0), define(6, 27),
          define(7, 0), define(8, 0), define(9, 0), define(10, 35), define(11, 28)}},
        {"only some defines, in order", {define(0, 2), define(4, 3), define(6, 27), define(10, 35), define(11, 28)}},
        {"only some defines, out of order",
         {define(11, 28), define(10, 35), define(6, 27), define(4, 3), define(0, 2)}},
    };
    const struct Expected {
        int32_t classId;
        uint32_t flag;
    } expected[] = {{28, 44}, {27, 45}, {35, 49}, {3, 50}};
    // Covers 46 to 48 too, which no row expects, so a flag handed out by a neighbouring define is
    // caught. Each building must hold its own flag and none of the other six.
    const uint32_t civFlags[] = {44, 45, 46, 47, 48, 49, 50};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureSources sources;
        sources.mCivDefines = c.table;
        std::vector<ZVTableRecord> records = {MakeClassRecord(2, 6, "Villager"), MakeClassRecord(3, 2, "Centre"),
                                              MakeClassRecord(27, 2, "Barracks"), MakeClassRecord(28, 2, "Dock"),
                                              MakeClassRecord(35, 2, "Temple")};
        std::vector<const ZVTableRecord*> pointers;
        for (const ZVTableRecord& r : records) pointers.push_back(&r);
        ASSERT_EQ(ZVLoadUnitClassesFrom(pointers, sources), records.size());
        for (const Expected& e : expected)
            for (uint32_t flag : civFlags)
                EXPECT_EQ(gUnitClassTable[size_t(e.classId)]->mClassFlags.Test(flag), flag == e.flag)
                    << "class " << e.classId << " flag " << flag;
        for (uint32_t flag : civFlags)
            EXPECT_FALSE(gUnitClassTable[2]->mClassFlags.Test(flag)) << "the citizen's define gives none";
        // Released inside the loop, so that flags from one table cannot carry over into the next.
        ZVReleaseUnitClasses();
    }
}

// Times and rates out of a bad record: a value past the 32-bit range keeps
// the range's end, NaN gives 0; nothing is converted out of range.
TEST_F(UnitClassLoader, TimesOutOfRangeSaturate)
{
    // Drops the records queued by SetUp, so just the timed ones are loaded.
    mRecords.clear();
    struct Case {
        int32_t id;
        float seconds; // reload (140), rotting (428), missile delay (532), work rate (308)
        int32_t flightSeconds;
        // Times are multiplied by 1000 and the work rate is not, so one stored number can fit as a
        // rate and overflow as a time. In the last row 3000000 stays as the rate, but 3000000000
        // ms exceeds 2147483647 and stops there.
        int32_t ms, rate, flightMs;
    } cases[] = {
        {20, 1.5f, 3, 1500, 1, 3000},
        {21, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0},
        {22, std::numeric_limits<float>::infinity(), INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {23, -1e12f, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {24, 3e6f, 3000000, INT32_MAX, 3000000, INT32_MAX},
    };
    for (const Case& c : cases) {
        ZVTableRecord r = MakeClassRecord(c.id, 5, "Timed" + std::to_string(c.id));
        // The limits must be checked before the conversion, since turning an out-of-range float
        // into an integer is undefined in C++.
        for (uint32_t at : {140u, 428u, 532u, 308u}) r.SetFloat(at, c.seconds);
        r.SetInt(176, c.flightSeconds);
        Add(r);
    }
    Load();
    for (const Case& c : cases) {
        const ZVUnitClass* k = ZVGetUnitClass(c.id);
        ASSERT_NE(k, nullptr) << c.id;
        EXPECT_EQ(k->mReloadTimeMs, c.ms) << c.id;
        EXPECT_EQ(k->mRottingDurationMs, c.ms) << c.id;
        EXPECT_EQ(k->mMissileBoostTimeMs, c.ms) << c.id;
        EXPECT_EQ(k->mWorkRate, c.rate) << c.id;
        EXPECT_EQ(k->mFlightTimeMs, c.flightMs) << c.id;
    }
}
