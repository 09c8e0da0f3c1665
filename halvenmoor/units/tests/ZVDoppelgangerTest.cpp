/*
 * Records a player's remembered images of a 3 by 3 resource and follows them through removal,
 * saving, loading and repair. The tests drive the global gDoppelgangerManager against the
 * fixture's map and compare image counts on tiles, references on the unit and uses of the graphic
 * object. A load only queues what it read; RepairImages then finds unit and player and puts the
 * image on its tiles, so the two calls go in that order. The tables, media, unit services and
 * manager services are global, so the fixture fills them before a test and resets them after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVComplexDoppelganger.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

namespace {

// The smallest world that can own players and units. Clear() is called in this destructor because
// virtual calls made from the base's destructor would no longer reach these overrides.
class ImageWorld : public RTSWorld {
public:
    ~ImageWorld() override { Clear(); }
    void RelinkUnit(RTSUnit&) override {}
    void OnCameraTransformationChanged(const GETransformation&) override {}
    void LinkNewUnits() override {}
    void ApplyGameSpeed() override {}
};

// Read by the captureless lookup lambdas when a repair asks for a player. A test sets it before
// installing the lookup, since the player it points at goes with the fixture.
RTSPlayer* gPlayerForNumber = nullptr;

class Images : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One graphic object (row 0), shown by graphic effect row 1.
        ZVTableRecord object(ZVTableLayout{33, 816});
        object.SetText(100, 104, "stone_pile");
        object.SetInt(204, 1);
        ZVGetTable(3)->Assign({object});
        // An empty row 0 pushes the effect to row 1, the row that mGraphicEffect names below.
        ZVTableRecord none(ZVTableLayout{0, 232});
        ZVTableRecord effect(ZVTableLayout{0, 232});
        effect.SetInt(104, 7);
        effect.SetInt(116, 0);
        ZVGetTable(18)->Assign({none, effect});
        ZVGraphicObjectMedia::LoadTable();

        ZVTableRecord stone = MakeClassRecord(38, 1, "Stone");
        stone.SetInt(408, 3);
        stone.SetByte(754, 1);
        stone.SetInt(304, 1);
        stone.SetInt(120, 10);
        mClass = ZVCreateUnitClass(stone, FixtureSources());
        mClass->mGraphicEffect = 1; // the fixture's sources know no effect rows
        // The map is lent as a plain pointer to global services. TearDown puts back default
        // services while the map still exists, so no pointer outlives it.
        ZVGetUnitServices().mMap = &mMap;
        gDoppelgangerManager.mServices = ZVDoppelgangerServices();
    }
    void TearDown() override
    {
        ZVGetUnitServices() = ZVUnitServices();
        gDoppelgangerManager.mServices = ZVDoppelgangerServices();
        // Gives up the fixture's own reference on the class, so a test must have let go of its
        // units by now.
        mClass->Dereference();
        ZVGraphicObjectMedia::ClearTable();
        ZVGetTable(3)->Clear();
        ZVGetTable(18)->Clear();
    }
    // The position is the footprint's low corner: a stone at 19, 19 covers 19 to 21 on both axes.
    // The caller gets the creation reference and must take the stone off its tiles and release it
    // before the test ends.
    ZVUnit* PlaceStone(int32_t x, int32_t y)
    {
        ZVUnit* unit = ZVUnit::CreateSimpleUnit(mClass, float(x), float(y), &mPlayer);
        mClass->InitializeNewSimpleUnit(*unit);
        mClass->AddToTile(*unit);
        return unit;
    }
    // The tile is used without a null check, so the coordinates must lie on the map.
    size_t ImagesOn(int32_t x, int32_t y) { return mMap.GetGameTileAt(x, y)->GetDoppelgangerCount(); }
    // Counts images, not tiles: one image spread over nine tiles is one use.
    int32_t Uses() { return ZVGraphicObjectMedia::Get(0)->GetUseCount(); }

    ZVMap mMap{20, 20, 2, 0};
    TestPlayer mPlayer{"p", 1};
    ZVUnitClass* mClass = nullptr;
};

} // namespace

TEST_F(Images, AThreeByThreeResourceMakesOneImageOnNineTilesDroppedWhenAnyIsSeen)
{
    ZVUnit* stone = PlaceStone(19, 19);
    // The count is taken before recording, so the checks below measure only what the image adds
    // and gives back.
    const unsigned long references = stone->GetReferenceCount();
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer);
    gDoppelgangerManager.RecordImagesAtTile(mMap, 19, 21, &mPlayer); // already remembered
    // at() throws on an empty list, so a missing image fails the test instead of reading past the
    // end.
    ZVDoppelganger* image = mMap.GetGameTileAt(19, 19)->GetDoppelgangers().at(0);
    // The 5 by 5 scan takes in the footprint and a ring of one tile around it: 9 tiles must hold
    // the image and the other 16 none.
    for (int32_t x = 18; x <= 22; ++x)
        for (int32_t y = 18; y <= 22; ++y) {
            const bool inside = x >= 19 && x <= 21 && y >= 19 && y <= 21;
            // Has to be an ASSERT, because the [0] below needs a list that is not empty.
            ASSERT_EQ(ImagesOn(x, y), inside ? 1u : 0u) << x << "," << y;
            if (inside) {
                EXPECT_EQ(mMap.GetGameTileAt(x, y)->GetDoppelgangers()[0], image);
            }
        }
    EXPECT_EQ(image->GetReferenceCount(), 10u); // nine tiles and the allocation
    EXPECT_EQ(stone->GetReferenceCount(), references + 1);
    EXPECT_EQ(Uses(), 1);
    EXPECT_EQ(image->GetGraphicObject(), 0);

    // 21, 20 is neither the anchor nor a tile used for recording. Removing at one covered tile
    // takes the image off all nine and frees it, so the image pointer must not be used after this.
    gDoppelgangerManager.RemovePlayerImagesAt(mMap, 21, 20, &mPlayer);
    for (int32_t x = 19; x <= 21; ++x)
        for (int32_t y = 19; y <= 21; ++y) EXPECT_EQ(ImagesOn(x, y), 0u);
    EXPECT_EQ(stone->GetReferenceCount(), references);
    EXPECT_EQ(Uses(), 0);
    stone->RemoveFromWorld(0);
    stone->ReleaseReference();
}

TEST_F(Images, SeenTilesAndOtherPlayersMakeNoImage)
{
    ZVUnit* stone = PlaceStone(19, 19);
    // A count of 2 on the far corner alone holds back the whole image, while a count of 1 lower
    // down does not.
    mMap.GetGameTileAt(21, 21)->SetVisibilityCount(2, RTSPlayerSlot(&mPlayer));
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer); // part of it still in sight
    EXPECT_EQ(ImagesOn(20, 20), 0u);
    // The corner is out of sight again before the next attempt, which leaves the computer player
    // test as the only reason for a refusal.
    mMap.GetGameTileAt(21, 21)->SetVisibilityCount(1, RTSPlayerSlot(&mPlayer));
    gDoppelgangerManager.mServices.mIsComputerPlayer = [](const RTSPlayer*) { return true; };
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer);
    EXPECT_EQ(ImagesOn(20, 20), 0u);
    // With no callback set the player counts as human, and the same call now records.
    gDoppelgangerManager.mServices.mIsComputerPlayer = nullptr;
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer);
    EXPECT_EQ(ImagesOn(20, 20), 1u);
    gDoppelgangerManager.RemoveAllImagesOfPlayer(mMap, &mPlayer);
    EXPECT_EQ(ImagesOn(20, 20), 0u);
    EXPECT_EQ(Uses(), 0);
    stone->RemoveFromWorld(0);
    stone->ReleaseReference();
}

TEST_F(Images, SavedImagesRepairOrAreDroppedWithUseCountsBalanced)
{
    ImageWorld world;
    ASSERT_TRUE(world.SetPlayerCount(2));
    auto* owner = new TestPlayer("owner", 1);
    ASSERT_TRUE(world.SetPlayer(0, owner));
    ZVUnit* stone = PlaceStone(19, 19);
    // PlaceStone made mPlayer the owner. That link is cut before AddUnit gives the stone to a
    // player of the world, where the repair looks for the unit.
    stone->SetOwner(nullptr);
    owner->AddUnit(*stone, false);
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer);
    FSMemoryFile file;
    ASSERT_EQ(gDoppelgangerManager.SaveTileImages(*mMap.GetGameTileAt(19, 19), file), 0);
    // A second copy names a unit that does not exist.
    file.Write(static_cast<unsigned int>(1));
    // Kind 0, then unit number and player number. The record follows the saved one directly, so
    // two loads in a row read one each.
    file.Write(static_cast<unsigned char>(0));
    file.Write(static_cast<unsigned int>(0x00ffffffu));
    file.Write(static_cast<unsigned int>(1));
    // Drops the recorded image so that the counts from here on come only from loaded ones.
    gDoppelgangerManager.RemoveAllImagesOfPlayer(mMap, &mPlayer);
    EXPECT_EQ(Uses(), 0);
    const unsigned long references = stone->GetReferenceCount();

    file.SetPosition(0, 0, false);
    ZVTile* anchor = mMap.GetGameTileAt(19, 19);
    ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*anchor, file), 0);
    ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*mMap.GetGameTileAt(24, 24), file), 0);
    EXPECT_EQ(Uses(), 0); // nothing taken before the repair

    // Without a player for the number every repair fails: nothing is taken.
    EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 2u);
    EXPECT_EQ(Uses(), 0);
    EXPECT_EQ(stone->GetReferenceCount(), references);
    EXPECT_EQ(anchor->GetDoppelgangerCount(), 0u);

    // The failed repair used up the queue, so both records are read again from the start.
    file.SetPosition(0, 0, false);
    ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*anchor, file), 0);
    ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*mMap.GetGameTileAt(24, 24), file), 0);
    gPlayerForNumber = &mPlayer;
    gDoppelgangerManager.mServices.mPlayerByNumber = [](uint32_t) { return gPlayerForNumber; };
    EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 1u); // only the unknown unit
    EXPECT_EQ(Uses(), 1);
    EXPECT_EQ(stone->GetReferenceCount(), references + 1);
    EXPECT_EQ(anchor->GetDoppelgangerCount(), 1u);
    EXPECT_EQ(mMap.GetGameTileAt(24, 24)->GetDoppelgangerCount(), 0u);
    gDoppelgangerManager.RemovePlayerImagesAt(mMap, 19, 19, &mPlayer);
    EXPECT_EQ(Uses(), 0);
    EXPECT_EQ(stone->GetReferenceCount(), references);

    // Hostile counts and kinds: 9, nothing queued.
    FSMemoryFile bad;
    bad.Write(static_cast<unsigned int>(1));
    bad.Write(static_cast<unsigned char>(7));
    bad.SetPosition(0, 0, false);
    EXPECT_EQ(gDoppelgangerManager.LoadTileImages(*anchor, bad), 9);
    EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 0u);

    // The owner removes and releases its reference when the world goes.
    mClass->RemoveFromTile(*stone);
    // Releases only the creation reference. The owner's reference keeps the stone alive until the
    // world is destroyed at the end of this scope, which comes before TearDown drops the class.
    stone->ReleaseReference();
}

TEST_F(Images, AFullImageKeepsWhatWasSeenAndSavesIt)
{
    ImageWorld world;
    ASSERT_TRUE(world.SetPlayerCount(2));
    auto* owner = new TestPlayer("owner", 1);
    ASSERT_TRUE(world.SetPlayer(0, owner));
    ZVUnit* stone = PlaceStone(19, 19);
    stone->SetOwner(nullptr);
    owner->AddUnit(*stone, false);
    // The amount is 40 when the image is recorded and 5 afterwards, so reading 40 from the image
    // proves that it keeps a copy.
    stone->mResourceAmount = 40;
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer);
    ZVDoppelganger* image = mMap.GetGameTileAt(19, 19)->GetDoppelgangers().at(0);
    // Guards the static_cast below, which is valid only for a complex image.
    ASSERT_TRUE(image->IsComplex());
    // A resource: its amount, always complete; placed at the footprint's
    // centre without a full unit.
    stone->mResourceAmount = 5;
    EXPECT_EQ(image->GetHitPoints(), 40);
    EXPECT_TRUE(image->IsComplete());
    auto* full = static_cast<ZVComplexDoppelganger*>(image);
    EXPECT_FLOAT_EQ(full->GetLocation().GetX(), 20.0f);
    EXPECT_FLOAT_EQ(full->GetLocation().GetY(), 20.0f);
    // The tile is the low corner, 19, while the location above is the centre: 19 + (3 - 1) / 2 =
    // 20.
    EXPECT_EQ(image->GetTileX(), 19);
    EXPECT_FLOAT_EQ(image->GetHeading(), 0.0f);

    FSMemoryFile file;
    ASSERT_EQ(gDoppelgangerManager.SaveTileImages(*mMap.GetGameTileAt(19, 19), file), 0);
    uint32_t size = 0;
    ASSERT_EQ(file.GetLength(size), 0);
    gDoppelgangerManager.RemoveAllImagesOfPlayer(mMap, &mPlayer);
    gPlayerForNumber = &mPlayer;
    gDoppelgangerManager.mServices.mPlayerByNumber = [](uint32_t) { return gPlayerForNumber; };

    // Every shorter record fails without queueing anything.
    std::vector<unsigned char> bytes(size);
    file.SetPosition(0, 0, false);
    ASSERT_EQ(file.Read(bytes.data(), size), 0);
    // Tries lengths 5, 12, 19 and so on. The first ends right after the count (4 bytes) and the
    // kind (1 byte), so the rest of the record is missing.
    for (uint32_t n = 5; n < size; n += 7) {
        FSMemoryFile cut;
        cut.Write(bytes.data(), n);
        cut.SetPosition(0, 0, false);
        EXPECT_NE(gDoppelgangerManager.LoadTileImages(*mMap.GetGameTileAt(19, 19), cut), 0) << n;
        EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 0u) << n;
    }
    // A graphic object the table does not hold drops the image whole.
    {
        std::vector<unsigned char> unknown = bytes;
        const size_t at = 4 + 1 + 4 + 4 + 64; // count, kind, unit, player, pose
        // Offset 77 is the first byte of the graphic object, which was 0. The table has one row,
        // so the load accepts the changed record and the repair drops it.
        unknown[at] = 99;
        FSMemoryFile other;
        other.Write(unknown.data(), size);
        other.SetPosition(0, 0, false);
        ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*mMap.GetGameTileAt(19, 19), other), 0);
        EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 1u);
        EXPECT_EQ(Uses(), 0);
        EXPECT_EQ(mMap.GetGameTileAt(19, 19)->GetDoppelgangerCount(), 0u);
    }
    file.SetPosition(0, 0, false);
    ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*mMap.GetGameTileAt(19, 19), file), 0);
    EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 0u);
    // Looks at a tile other than the anchor, to show that the repair spreads the image over the
    // whole footprint again.
    ZVDoppelganger* back = mMap.GetGameTileAt(20, 21)->GetDoppelgangers().at(0);
    EXPECT_EQ(back->GetHitPoints(), 40) << "the saved snapshot, not the unit now";
    EXPECT_TRUE(back->IsComplete());
    EXPECT_EQ(back->GetGraphicObject(), 0);
    EXPECT_EQ(Uses(), 1);
    gDoppelgangerManager.RemovePlayerImagesAt(mMap, 19, 19, &mPlayer);
    EXPECT_EQ(Uses(), 0);
    mClass->RemoveFromTile(*stone);
    stone->ReleaseReference();
}

// A game that draws nothing loads no media: an image recorded there comes
// back from its saved form, and saves again alike.
TEST_F(Images, AnImageWithoutLoadedMediaComesBackAndSavesAlike)
{
    // Undoes the load done in SetUp. The two database tables stay filled, so only the media are
    // missing.
    ZVGraphicObjectMedia::ClearTable();
    ImageWorld world;
    ASSERT_TRUE(world.SetPlayerCount(2));
    auto* owner = new TestPlayer("owner", 1);
    ASSERT_TRUE(world.SetPlayer(0, owner));
    ZVUnit* stone = PlaceStone(19, 19);
    stone->SetOwner(nullptr);
    owner->AddUnit(*stone, false);
    gDoppelgangerManager.RecordImagesAtTile(mMap, 20, 20, &mPlayer);
    ASSERT_EQ(ImagesOn(19, 19), 1u);
    FSMemoryFile first;
    ASSERT_EQ(gDoppelgangerManager.SaveTileImages(*mMap.GetGameTileAt(19, 19), first), 0);
    gDoppelgangerManager.RemoveAllImagesOfPlayer(mMap, &mPlayer);
    ASSERT_EQ(ImagesOn(19, 19), 0u);

    gPlayerForNumber = &mPlayer;
    gDoppelgangerManager.mServices.mPlayerByNumber = [](uint32_t) { return gPlayerForNumber; };
    first.SetPosition(0, 0, false);
    ASSERT_EQ(gDoppelgangerManager.LoadTileImages(*mMap.GetGameTileAt(19, 19), first), 0);
    EXPECT_EQ(gDoppelgangerManager.RepairImages(mMap, world), 0u);
    EXPECT_EQ(ImagesOn(19, 19), 1u);
    EXPECT_EQ(ImagesOn(21, 21), 1u);
    FSMemoryFile second;
    ASSERT_EQ(gDoppelgangerManager.SaveTileImages(*mMap.GetGameTileAt(19, 19), second), 0);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(first.GetLength(a), 0);
    ASSERT_EQ(second.GetLength(b), 0);
    // Equal lengths are required first; after that the two saves are compared byte for byte.
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::vector<char>(first.GetData(), first.GetData() + a),
              std::vector<char>(second.GetData(), second.GetData() + b));
    gDoppelgangerManager.RemovePlayerImagesAt(mMap, 19, 19, &mPlayer);
    mClass->RemoveFromTile(*stone);
    stone->ReleaseReference();
}
