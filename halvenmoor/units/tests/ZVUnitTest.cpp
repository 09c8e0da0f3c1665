/*
 * Checks the simple unit: its saved form, effects and icons, place on the map, distances, claims
 * and disguise calls. The fixture makes one class and the upgrade that holds its current maximum,
 * and the units reach that upgrade through the service table. Tests change the upgrade or replace
 * single services to steer a unit, and TearDown puts the whole table back. Units made by the
 * create calls are released by the test itself, and before their class is given up.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Maps a class id to its upgrade without owning it; the fixture's mUpgrade does. LookUp ignores
// the player, so units without an owner find their values too, and an id not listed gives null.
std::map<int32_t, ZVUnitClassUpgrade*> gUpgrades;
ZVUnitClassUpgrade* LookUp(RTSPlayer*, int32_t classId)
{
    auto it = gUpgrades.find(classId);
    return it != gUpgrades.end() ? it->second : nullptr;
}

class SimpleUnits : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZVTableRecord berries = MakeClassRecord(55, 1, "Berries");
        // Later tests rely on these values: a maximum of 50 hit points, resource type 2 and a
        // resource amount of 125.
        berries.SetInt(120, 50);
        berries.SetInt(412, 2);
        berries.SetFloat(416, 125.0f);
        berries.SetByte(904, 1);
        mClass = ZVCreateUnitClass(berries, mSources);
        mUpgrade = std::make_unique<ZVUnitClassUpgrade>(*mClass);
        gUpgrades[55] = mUpgrade.get();
        ZVGetUnitServices().mGetUpgrade = LookUp;
    }
    void TearDown() override
    {
        // Replacing the whole table also drops the pointer to a map that lived only in a test's
        // body, and the lambdas that a test put in.
        ZVGetUnitServices() = ZVUnitServices();
        gUpgrades.clear();
        // The upgrade was built from the class, so it goes before the reference to the class is
        // given back.
        mUpgrade.reset();
        mClass->Dereference();
    }
    static std::vector<uint8_t> Bytes(const FSMemoryFile& file)
    {
        uint32_t length = 0;
        file.GetLength(length);
        // A copy, so the bytes stay the same whatever is done with the file later.
        return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
    }

    FixtureSources mSources;
    ZVUnitClass* mClass = nullptr;
    std::unique_ptr<ZVUnitClassUpgrade> mUpgrade;
};

} // namespace

TEST_F(SimpleUnits, FortySaveReloadSaveByteIdentical)
{
    FSMemoryFile first;
    std::vector<ZVUnit*> units;
    for (int i = 0; i < 40; ++i) {
        ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, float(i), float(2 * i) + 0.25f, nullptr);
        mClass->InitializeNewSimpleUnit(*u);
        u->mHitPoints = 1 + i;
        u->mResourceAmount -= i;
        u->mDecayState = i % 3;
        u->mColor = GEColor(0.5f, float(i) / 40.0f, 1.0f);
        u->mSavedByte = uint8_t(i);
        u->mFlags = uint8_t(i % 8);
        u->mHeading = float(i) * 0.1f;
        u->mSavedFloat = float(i) * 0.5f;
        // Effects on each fourth unit and icons on each fifth give records of different lengths.
        // All forty lie one after another in a single file, so a load that reads one byte too many
        // or too few upsets the next one.
        if (i % 4 == 0) u->AddEventEffect({uint32_t(i), uint32_t(i + 1)}, 6);
        if (i % 5 == 0) u->AddCalamityIcon(70 + i);
        ASSERT_EQ(u->Save(2, 6, first), 0);
        units.push_back(u);
    }
    const std::vector<uint8_t> saved = Bytes(first);
    // Writing left the position at the end of the file; the loads must start from the front.
    first.SetPosition(0, 0, false);
    FSMemoryFile second;
    for (int i = 0; i < 40; ++i) {
        ZVUnit* back = ZVUnit::Create();
        // Only the class is given here. Position, heading and the rest must come from the record,
        // or the second save would differ.
        back->Initialize(mClass, 0, 0, nullptr);
        ASSERT_EQ(back->Load(2, 6, first), 0) << i;
        // This has to come before the second save, which works out the share from the hit points
        // again. For unit 36 the way is 37 / 50 = 0.74, and 0.74 x 50 gives 37 once more.
        back->RestoreHitPoints();
        EXPECT_EQ(back->mHitPoints, units[size_t(i)]->mHitPoints);
        EXPECT_EQ(back->mFlags & 4, 0);
        back->mFlags = units[size_t(i)]->mFlags; // bit 4 is cleared by every load
        ASSERT_EQ(back->Save(2, 6, second), 0);
        back->ReleaseReference();
    }
    EXPECT_EQ(Bytes(second), saved);
    for (ZVUnit* u : units) u->ReleaseReference();
}

TEST_F(SimpleUnits, HitPointsTravelAsAShareOfTheMaximum)
{
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 3, 3, nullptr);
    EXPECT_EQ(u->GetReferenceCount(), 1u); // construction left it at 0
    // 37 of 50 is saved as 0.74. The maximum changes to 60 before the load, so a saved plain
    // number would come back as 37.
    u->mHitPoints = 37;
    FSMemoryFile file;
    ASSERT_EQ(u->Save(2, 6, file), 0);
    mUpgrade->mMaxHitPoints = 60;
    file.SetPosition(0, 0, false);
    ZVUnit* back = ZVUnit::Create();
    back->Initialize(mClass, 0, 0, nullptr);
    ASSERT_EQ(back->Load(2, 6, file), 0);
    back->RestoreHitPoints();
    EXPECT_EQ(back->mHitPoints, 44); // floor(60 x 0.74 + 0.00001 + 0.5)

    struct Case {
        float fraction;
        int32_t maximum;
        int32_t expected;
    };
    // 0.001 of 100 would round to 0, but a unit with a share above 0 keeps at least 1 hit point
    // and so stays alive. A share that is not a finite number counts as 0.
    for (const Case c : {Case{0.001f, 100, 1}, Case{0.0f, 100, 0}, Case{NAN, 100, 0}, Case{INFINITY, 100, 0},
                         Case{1.0f, 60, 60}}) {
        mUpgrade->mMaxHitPoints = c.maximum;
        // Puts the unit back into the state a load leaves it in, with a share and the pending
        // mark, so that one unit can serve for all the cases.
        back->mSavedHitPointFraction = c.fraction;
        back->mHitPointsPending = true;
        back->RestoreHitPoints();
        EXPECT_EQ(back->mHitPoints, c.expected) << c.fraction;
    }
    // A maximum of 0 saves the share 0.
    mUpgrade->mMaxHitPoints = 0;
    FSMemoryFile zero;
    ASSERT_EQ(u->Save(2, 6, zero), 0);
    // Starts at 1, so the 0 expected below must have come from the record.
    float share = 1.0f;
    // The share lies 23 bytes into the record; the test below uses the same place.
    std::memcpy(&share, zero.GetData() + 19 + 4, 4);
    EXPECT_EQ(share, 0.0f);
    u->ReleaseReference();
    back->ReleaseReference();
}

TEST_F(SimpleUnits, HostileSavedFormsGiveNineBeforeAllocating)
{
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 3, 3, nullptr);
    // One effect with three ids and one icon, so that the record holds both an effect count and an
    // id count to spoil.
    u->AddEventEffect({1, 2, 3}, 7);
    u->AddCalamityIcon(12);
    FSMemoryFile file;
    ASSERT_EQ(u->Save(2, 6, file), 0);
    const std::vector<uint8_t> good = Bytes(file);
    // This comes to 61, the place of the effect count. The count takes 4 bytes and the start of
    // the first entry 8, so the entry's id count is at 73. A change to the saved layout must be
    // followed here, or the patches hit other fields.
    const size_t effectsAt = 19 + 4 * 7 + 12 + 2;
    const size_t idsAt = effectsAt + 4 + 8;
    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        // Writes the lowest byte first, as the record stores its numbers.
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    // Counts beyond what the record can hold; a share of hit points that is
    // no number, 1e30 or 17 times the maximum.
    const size_t shareAt = 19 + 4;
    // 0x40000000 ids of 4 bytes make 2 to the power of 32, which becomes 0 in 32-bit arithmetic,
    // so a length check must not be done in 32 bits. The counts 5000 and 4097 are modest but still
    // more than the few bytes left can hold.
    for (const auto& bytes : {patched(effectsAt, 0x7fffffff), patched(effectsAt, 5000), patched(idsAt, 0x40000000),
                              patched(idsAt, 4097), patched(shareAt, 0x7fc00000u), patched(shareAt, 0x7149f2cau),
                              patched(shareAt, 0x41880000u)}) {
        FSMemoryFile in;
        in.Write(bytes.data(), (unsigned long)bytes.size());
        in.SetPosition(0, 0, false);
        ZVUnit* back = ZVUnit::Create();
        back->Initialize(mClass, 0, 0, nullptr);
        EXPECT_EQ(back->Load(2, 6, in), 9);
        back->ReleaseReference();
    }
    u->ReleaseReference();
}

TEST_F(SimpleUnits, EventEffectsAndIconsCountTheirUses)
{
    static std::vector<uint32_t> removed;
    static int loads = 0;
    static int unloads = 0;
    // The list is static so that the lambda can use it without a capture. It therefore outlives
    // the test and must be emptied before use.
    removed.clear();
    ZVGetUnitServices().mRemoveEffectInstance = [](uint32_t id) { removed.push_back(id); };
    ZVGetUnitServices().mLoadIconTextures = [](int32_t, int32_t) { ++loads; };
    ZVGetUnitServices().mUnloadIconTextures = [](int32_t, int32_t) { ++unloads; };
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 3, 3, nullptr);
    u->AddEventEffect({10, 11}, 6);
    // The second add raises the use count of key 6 to 2 and ignores 99. The first removal below
    // only lowers the count, and the second one removes instances 10 and 11.
    u->AddEventEffect({99}, 6); // a present key keeps its ids
    u->RemoveEventEffect(6);
    EXPECT_TRUE(u->HasEffect(6));
    u->RemoveEventEffect(6);
    EXPECT_FALSE(u->HasEffect(6));
    EXPECT_EQ(removed, (std::vector<uint32_t>{10, 11}));
    u->AddCalamityIcon(5);
    u->AddCalamityIcon(5);
    u->RemoveCalamityIcon(5);
    ASSERT_EQ(u->mSpellIcons.size(), 1u);
    // Two adds and one removal leave one entry with a count of 1, not two entries.
    EXPECT_EQ(u->mSpellIcons[0].mCount, 1u);
    u->AddAreaEffectIcon(8);
    // Icon 5 still has one use and icon 8 was never removed, so leaving the world has to give back
    // the textures of both.
    u->RemoveFromWorld(0);
    EXPECT_EQ(loads, unloads); // every icon's textures given back
    EXPECT_EQ(u->mHitPoints, 0);
    EXPECT_EQ(mClass->mMediaUseCount, 0);
    u->ReleaseReference();
}

TEST_F(SimpleUnits, MovesKeepTileListsAndPositions)
{
    ZVMap map(20, 20, 2, 0);
    // The map is set before the unit is made, as the unit finds its tile through this service.
    ZVGetUnitServices().mMap = &map;
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 20, 20, nullptr);
    mClass->InitializeNewSimpleUnit(*u);
    EXPECT_EQ(u->mResourceAmount, 125);
    EXPECT_EQ(u->mResourceType, 2);
    ASSERT_NE(u->GetTile(), nullptr);
    // Creating the unit gives it a tile but does not rely on being in that tile's list; the class
    // enters it there, and the moves below keep the list up to date.
    mClass->AddToTile(*u);
    EXPECT_TRUE(u->GetTile()->ContainsUnit(u));
    RTSTile* old = u->GetTile();
    u->MoveOnMap(21, 20, 21.0f, 20.0f, 0.0f, true);
    EXPECT_FALSE(old->ContainsUnit(u));
    EXPECT_TRUE(u->GetTile()->ContainsUnit(u));
    u->MoveOnMap(21, 20, 21.2f, 20.1f, -10000.0f, true); // same tile; unknown height kept
    EXPECT_EQ(u->GetPosition3D().GetZ(), -10000.0f);
    // The tile coordinates -10000 stand for no tile, so the unit must also drop its pointer to the
    // old one.
    u->MoveOnMap(-10000, -10000, 0, 0, 0, true); // off the map
    EXPECT_EQ(u->GetTile(), nullptr);
    // Done while the local map still exists, since the unit may be tied to it.
    u->RemoveFromWorld(0);
    u->ReleaseReference();
}

TEST_F(SimpleUnits, DistancesToLargeFootprintsTakeTheNearestBorderTile)
{
    ZVTableRecord quarry = MakeClassRecord(17, 1, "Quarry");
    // Column 408 makes the footprint 3 x 3. From the corner (10, 10) it covers 10 to 12 in both
    // directions, with the centre at (11, 11).
    quarry.SetInt(408, 3);
    ZVUnitClass* big = ZVCreateUnitClass(quarry, mSources);
    ZVUnit* stone = ZVUnit::CreateSimpleUnit(big, 10, 10, nullptr);
    ZVUnit* me = ZVUnit::CreateSimpleUnit(mClass, 11, 16, nullptr);
    int32_t x = 0, y = 0;
    // Distances are squared: from (11, 16) to (11, 12) is 4 tiles, which gives 16. The tile chosen
    // comes back in x and y.
    EXPECT_EQ(me->GetDistanceToUnit(*stone, x, y), 16); // (11, 12), the middle of the near edge
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
    ZVUnit* inside = ZVUnit::CreateSimpleUnit(mClass, 11, 11, nullptr); // on the centre tile
    // The centre would give 0. As only border tiles are searched, the nearest one is a step away.
    EXPECT_EQ(inside->GetDistanceToUnit(*stone, x, y), 1); // the centre itself is not searched
    // Measured from the quarry's corner tile (10, 10) to (11, 16). Only the footprint of the other
    // unit counts, never that of the asking one, so the result is not the same in both directions.
    EXPECT_EQ(stone->GetDistanceToUnit(*me, x, y), 1 + 36);  // a small unit: its own tile
    for (ZVUnit* u : {stone, me, inside}) u->ReleaseReference();
    big->Dereference();
}

TEST_F(SimpleUnits, DroppedKeysGoLastFirstAndInstancesCanGoWithoutTheirEntry)
{
    static std::vector<uint32_t> removed;
    removed.clear();
    ZVGetUnitServices().mRemoveEffectInstance = [](uint32_t id) { removed.push_back(id); };
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 3, 3, nullptr);
    u->AddEventEffect({10}, 6);
    u->AddEventEffect({20}, 7);
    u->AddEventEffect({30, 31}, 9);
    u->AddEventEffect({}, 9); // a second use of key 9
    // The list is worked through from its end: 42 has no entry, 9 falls from two uses to one, then
    // 7 and 6 lose their last use, which gives 20 before 10.
    u->DropEventEffects({6, 7, 9, 42});
    EXPECT_EQ(removed, (std::vector<uint32_t>{20, 10})) << "last key first; 9 keeps one use; 42 unknown";
    EXPECT_TRUE(u->HasEffect(9));
    // Takes away the instances but not the use, so whoever still holds key 9 can remove it later
    // in the normal way. That later removal finds an empty id list and has nothing to remove
    // again.
    u->RemoveEventEffectInstances(9);
    EXPECT_EQ(removed, (std::vector<uint32_t>{20, 10, 30, 31}));
    ASSERT_TRUE(u->HasEffect(9)) << "the entry stays";
    EXPECT_TRUE(u->mEventEffects[9].mInstanceIds.empty());
    EXPECT_EQ(u->mEventEffects[9].mUseCount, 1u);
    u->RemoveEventEffectInstances(77); // no entry: nothing
    u->RemoveEventEffect(9);
    EXPECT_FALSE(u->HasEffect(9));
    EXPECT_EQ(removed.size(), 4u) << "nothing removed twice";
    u->RemoveFromWorld(0);
    u->ReleaseReference();
}

TEST_F(SimpleUnits, OnlyDeadUnitsOfNonAlliedOthersOutsideSet176AreClaimable)
{
    // Both players are declared before the unit, so its owner outlives it.
    TestPlayer me(UWideString("me"), 1);
    TestPlayer them(UWideString("them"), 2);
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 3, 3, &them);
    u->mHitPoints = 5;
    EXPECT_FALSE(u->IsClaimableBy(&me)) << "alive";
    u->mHitPoints = 0;
    EXPECT_TRUE(u->IsClaimableBy(&me));
    EXPECT_FALSE(u->IsClaimableBy(&them)) << "its own owner";
    // Makes room for bit 176 before it is set. The bits belong to the class and so hold for each
    // of its units.
    mClass->mUnitSetBits.Resize(200, false);
    mClass->mUnitSetBits.Set(176);
    EXPECT_FALSE(u->IsClaimableBy(&me)) << "unit set 176";
    // Cleared again, so that the next check depends only on the hit points.
    mClass->mUnitSetBits.Clear(176);
    // Any value at or below 0 counts as dead, not just 0 itself.
    u->mHitPoints = -3;
    EXPECT_TRUE(u->IsClaimableBy(&me));
    u->RemoveFromWorld(0);
    u->ReleaseReference();
}

TEST_F(SimpleUnits, TheTileInAnAreaIsSearchedOverTheWidenedFootprint)
{
    static std::map<std::pair<int32_t, int32_t>, int32_t> areas;
    areas.clear();
    ZVMap map(20, 20, 2, 0);
    ZVGetUnitServices().mMap = &map;
    ZVTableRecord quarry = MakeClassRecord(17, 1, "Quarry");
    quarry.SetInt(408, 3);
    ZVUnitClass* big = ZVCreateUnitClass(quarry, mSources);
    ZVUnit* stone = ZVUnit::CreateSimpleUnit(big, 10, 10, nullptr);
    ZVUnit* small = ZVUnit::CreateSimpleUnit(mClass, 4, 4, nullptr);
    int32_t x = 0, y = 0;
    stone->FindTileInArea(5, 1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10)) << "without the analysis: the own tile";
    ZVGetUnitServices().mTileAreaNumber = [](int32_t tx, int32_t ty) {
        auto it = areas.find({tx, ty});
        // Tiles that are not listed answer -1, which matches neither of the areas searched for.
        return it != areas.end() ? it->second : -1;
    };
    areas[{13, 9}] = 5;  // inside the widened square (x 9 to 13, y 9 to 13)
    areas[{12, 12}] = 5; // found later: x is the outer walk
    areas[{14, 10}] = 5; // outside it
    // A margin of 1 widens the footprint, 10 to 12, by one tile on each side. The walk reaches x =
    // 12 before x = 13, so (12, 12) wins over (13, 9), although its y is higher.
    stone->FindTileInArea(5, 1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(12, 12));
    // Without a margin only the footprint itself is searched, and (12, 12) is its last tile.
    stone->FindTileInArea(5, 0, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(12, 12));
    stone->FindTileInArea(6, 1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10)) << "none: the own tile";
    areas[{10, 10}] = 6;
    // The own tile is in area 6 now, so the answer is the same as before but for another reason.
    stone->FindTileInArea(6, 1, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(10, 10)) << "already there";
    small->FindTileInArea(5, 3, x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(4, 4)) << "one tile: never searched";
    for (ZVUnit* u : {stone, small}) {
        u->RemoveFromWorld(0);
        u->ReleaseReference();
    }
    big->Dereference();
}

// The disguise slots: a simple unit is never disguised, and its disguise
// change asks for its class's media, through the pre-loading thread when the
// byte is set; a full unit answers its own disguise through the same slot.
TEST_F(SimpleUnits, TheDisguiseSlotsAskForTheClassMediaOneWayOrTheOther)
{
    static std::vector<std::pair<int32_t, bool>> asked;
    asked.clear();
    ZVGetUnitServices().mAcquireClassMedia = [](RTSPlayer*, int32_t classId, bool viaPreloader) {
        asked.emplace_back(classId, viaPreloader);
    };
    ZVUnit* u = ZVUnit::CreateSimpleUnit(mClass, 3.0f, 4.0f, nullptr);
    EXPECT_FALSE(u->IsDisguised());
    // The argument decides the way the media is asked for: 1 goes through the pre-loading thread,
    // 0 does not. The id asked for is 55, the unit's own class, in both cases.
    u->ChangeDisguise(1);
    u->ChangeDisguise(0);
    u->AcquireClassMedia(true);
    EXPECT_EQ(asked, (std::vector<std::pair<int32_t, bool>>{{55, true}, {55, false}, {55, true}}));
    u->ReleaseReference();

    ZVComplexUnit* full = ZVComplexUnit::CreateBlank();
    ASSERT_NE(full, nullptr);
    // Called through the base type, to show that the full unit's own answer is the one reached.
    ZVUnit& asUnit = *full;
    EXPECT_FALSE(asUnit.IsDisguised());
    full->SetDisguised(1);
    EXPECT_TRUE(asUnit.IsDisguised());
    full->SetDisguised(0);
    full->ReleaseReference();
}

// A replacement takes the replaced unit's share of hit points; a maximum of
// 0 has no share to give and leaves it at 0.
TEST_F(SimpleUnits, ACopiedStateCarriesTheShareOfHitPointsAndNoneFromAMaximumOfZero)
{
    ZVUnit* old = ZVUnit::CreateSimpleUnit(mClass, 3, 3, nullptr);
    ZVUnit* made = ZVUnit::CreateSimpleUnit(mClass, 5, 5, nullptr);
    mUpgrade->mMaxHitPoints = 60;
    // 30 of 60 is one half, and half of the new unit's maximum of 60 is 30 again. Both units share
    // one class and so one upgrade, which is why the maximum changes for both at once.
    old->mHitPoints = 30;
    made->CopyStateFrom(*old, 0);
    EXPECT_EQ(made->mHitPoints, 30);
    mUpgrade->mMaxHitPoints = 0;
    // A value other than 0, so that the 0 below proves that the copy wrote it.
    made->mHitPoints = 7;
    made->CopyStateFrom(*old, 0);
    EXPECT_EQ(made->mHitPoints, 0);
    old->ReleaseReference();
    made->ReleaseReference();
}
