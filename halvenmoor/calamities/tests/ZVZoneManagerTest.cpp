// The zone manager's timed updates (which zones are due, the walk's order,
// the next update time, removals during the walk, zones that end) and the
// region table it keeps its zones in.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "halvenmoor/calamities/ZVZone.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/units/ZVArchive.h"

namespace {

// A zone whose timed update a test scripts; every update is logged.
class ScriptZone : public ZVZUnitAttribute {
public:
    ScriptZone(uint32_t id, std::vector<uint32_t>& log, uint32_t next = 0)
        : ZVZUnitAttribute(id, kzvZoneCapturableUnits, nullptr, 1), mLog(log)
    {
        mNextUpdateTime = next;
    }
    bool Update(uint32_t nowMs) override
    {
        mLog.push_back(GetZoneID());
        mLastUpdateTime = nowMs;
        return mOnUpdate ? mOnUpdate(*this, nowMs) : true;
    }
    void OnExpired(bool) override { ++mExpired; }
    void Place(int32_t left, int32_t bottom, int32_t right, int32_t top)
    {
        PlaceShapeOnTiles(left, bottom, right, top);
    }

    std::vector<uint32_t>& mLog;
    std::function<bool(ScriptZone&, uint32_t)> mOnUpdate;
    int mExpired = 0;
};

class ZoneManagerUpdates : public ::testing::Test {
protected:
    void SetUp() override { mManager.Start(); }
    // Made, added (the manager's reference) and kept (the test's).
    ScriptZone* Add(uint32_t id, uint32_t next = 0)
    {
        auto* zone = new ScriptZone(id, mLog, next);
        mKept.push_back(zone);
        mManager.AddZone(zone, false);
        return zone;
    }
    void TearDown() override
    {
        mManager.ReleaseZones();
        for (ScriptZone* zone : mKept) {
            EXPECT_EQ(zone->GetReferenceCount(), 1u) << "zone " << zone->GetZoneID();
            zone->Dereference();
        }
    }

    ZVZoneManager mManager;
    std::vector<uint32_t> mLog;
    std::vector<ScriptZone*> mKept;
};

} // namespace

TEST_F(ZoneManagerUpdates, TheWalkRunsFromTheLastZoneAndOnlyDueZonesUpdate)
{
    Add(1, 0);
    Add(2, 5000);
    Add(3, 100);
    mManager.Update(1000);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{3, 1}));
    // Zone 1 keeps its time 0 and so is due again; zone 2 sets the next time
    // only while the others ask for nothing earlier.
    EXPECT_EQ(mManager.GetNextUpdateTime(), 0u);
    mLog.clear();
    mManager.Update(1100);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{3, 1}));
}

TEST_F(ZoneManagerUpdates, TheNextUpdateTimeIsTheEarliestAskedForAtMost30sOn)
{
    mManager.Update(1000);
    EXPECT_EQ(mManager.GetNextUpdateTime(), 31000u) << "no zones";
    ScriptZone* a = Add(1, 40000);
    EXPECT_EQ(mManager.GetNextUpdateTime(), 31000u) << "a later zone leaves it";
    mManager.Update(2000); // not yet time: nothing is walked
    EXPECT_TRUE(mLog.empty());
    Add(2, 1500);
    EXPECT_EQ(mManager.GetNextUpdateTime(), 1500u) << "an earlier zone lowers it";
    ScriptZone* b = mKept.back();
    b->mOnUpdate = [](ScriptZone& z, uint32_t now) {
        z.mNextUpdateTime = now + 700;
        return true;
    };
    mManager.Update(2000);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{2}));
    EXPECT_EQ(mManager.GetNextUpdateTime(), 2700u);
    a->mNextUpdateTime = 2100; // asked for outside the walk: seen at the next walk
    mLog.clear();
    mManager.Update(2700);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{2, 1}));
}

TEST_F(ZoneManagerUpdates, AZoneThatEndsIsRemovedAtOnce)
{
    ScriptZone* a = Add(1);
    ScriptZone* b = Add(2);
    Add(3);
    b->mOnUpdate = [](ScriptZone&, uint32_t) { return false; };
    mManager.Update(10);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(b->mExpired, 1);
    EXPECT_FALSE(mManager.HoldsZone(b));
    EXPECT_EQ(mManager.GetUpdateList(), (std::vector<ZVZoneBase*>{a, mKept[2]}));
    EXPECT_EQ(b->GetReferenceCount(), 1u);
}

TEST_F(ZoneManagerUpdates, ARemovalDuringTheWalkWaitsForItsEnd)
{
    ScriptZone* a = Add(1);
    ScriptZone* b = Add(2);
    ScriptZone* c = Add(3);
    c->mOnUpdate = [this, a](ScriptZone&, uint32_t) {
        mManager.DeleteZone(a);
        EXPECT_EQ(mManager.GetUpdateList().size(), 3u) << "the entry stays during the walk";
        return true;
    };
    mManager.Update(10);
    // Zone 1 was taken out before its turn: it does not update.
    EXPECT_EQ(mLog, (std::vector<uint32_t>{3, 2}));
    // Taken out as the walk ends, the last entry into its place.
    EXPECT_EQ(mManager.GetUpdateList(), (std::vector<ZVZoneBase*>{c, b}));
    EXPECT_FALSE(mManager.HoldsZone(a));
    // Removing it again changes nothing.
    mManager.DeleteZone(a);
    EXPECT_EQ(a->GetReferenceCount(), 1u);
}

TEST_F(ZoneManagerUpdates, AZoneThatRemovesItselfAndEndsIsFreedOnce)
{
    // As a timer whose end kills the unit that carries it: the zone is
    // deleted from inside its own update, then reports its end.
    ScriptZone* a = Add(1);
    Add(2);
    a->mOnUpdate = [this](ScriptZone& self, uint32_t) {
        mManager.DeleteZone(&self);
        return false;
    };
    mManager.Update(10);
    EXPECT_FALSE(mManager.HoldsZone(a));
    EXPECT_EQ(mManager.GetUpdateList().size(), 1u);
    EXPECT_EQ(a->GetReferenceCount(), 1u); // the test's own; the sanitizers see the rest
    mManager.Update(20);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{2, 1, 2}));
}

TEST_F(ZoneManagerUpdates, ZonesThatAskForNoUpdatesAreLeftOut)
{
    auto* quiet = new ScriptZone(1, mLog);
    quiet->mIsUpdateable = 0;
    mKept.push_back(quiet);
    mManager.AddZone(quiet, false);
    Add(2);
    EXPECT_EQ(mManager.GetUpdateList().size(), 1u);
    mManager.AddToUpdateList(quiet);
    mManager.AddToUpdateList(quiet);
    EXPECT_EQ(mManager.GetUpdateList().size(), 2u) << "listed once";
    mManager.RemoveFromUpdateList(quiet, false);
    mManager.Update(5);
    EXPECT_EQ(mLog, (std::vector<uint32_t>{2}));
}

TEST_F(ZoneManagerUpdates, TheChecksumCountsZonesAndUpdatesAndSumsInIdOrder)
{
    ScriptZone* late = Add(7);
    ScriptZone* early = Add(3);
    early->mIsUpdateable = 0;
    mManager.RemoveFromUpdateList(early, false);
    EXPECT_EQ(mManager.GetChecksum(), 2u + 1u + late->GetChecksum() + early->GetChecksum());
}

TEST_F(ZoneManagerUpdates, HeldZonesAreListedInTheRegionTable)
{
    ScriptZone* before = Add(1);
    before->Place(0, 0, 4, 4);
    ZVZFOZoneGathererBase all;
    std::vector<ZVZoneBase*> found;
    EXPECT_EQ(mManager.GatherZonesAtPoint(1, 1, all, found, false, false), 0u) << "no table, no finds";
    // A table made later takes the zones held already.
    mManager.CreateRegionTable(30, 3);
    EXPECT_EQ(mManager.GatherZonesAtPoint(4, 4, all, found, false, false), 1u);
    ScriptZone* after = Add(2);
    after->Place(3, 3, 3, 3);
    after->SetRegionTable(nullptr); // placed by hand: listed again at its place
    after->SetRegionTable(mManager.GetRegionTable());
    found.clear();
    EXPECT_EQ(mManager.GatherZonesAtPoint(5, 5, all, found, true, false), 2u);
    mManager.DeleteZone(before);
    found.clear();
    EXPECT_EQ(mManager.GatherZonesAtPoint(1, 1, all, found, false, false), 0u);
    EXPECT_EQ(before->GetReferenceCount(), 1u);
    mManager.DeleteRegionTable();
    EXPECT_EQ(after->GetReferenceCount(), 3u) << "the manager's two and the test's";
}

TEST_F(ZoneManagerUpdates, ResetEmptiesTheManagerForANewWorld)
{
    mManager.CreateRegionTable(30, 3);
    Add(1, 0)->Place(0, 0, 2, 2);
    Add(2, 0);
    mManager.Update(100);
    mManager.Reset();
    EXPECT_EQ(mManager.GetZoneCount(), 0u);
    EXPECT_TRUE(mManager.GetUpdateList().empty());
    EXPECT_EQ(mManager.GetRegionTable(), nullptr);
    EXPECT_EQ(mManager.GetNextUpdateTime(), 30000u);
    EXPECT_TRUE(mManager.IsActive());
    mLog.clear();
    mManager.Update(29999);
    EXPECT_TRUE(mLog.empty());
}

namespace {

// The saved bytes of a manager holding camouflage zones of the given ids
// (circles at the all-zero record, no source).
std::vector<uint8_t> SavedCamouflage(std::initializer_list<uint32_t> ids)
{
    ZVZoneManager manager;
    for (uint32_t id : ids) {
        auto* zone = new ZVZCamouflageUnits(id, nullptr, 2, 0);
        zone->PlaceAtSource();
        manager.AddZone(zone, false);
        zone->Dereference();
    }
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    EXPECT_EQ(manager.VisitZones(w), 0);
    return bytes;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

TEST(ZoneManagerSaving, AnEmptyManagerSavesItsLastIdACountAndTheEndWord)
{
    const std::vector<uint8_t> bytes = SavedCamouflage({});
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0xF2, 0xFF, 0xFF, 0xFF}));
}

TEST(ZoneManagerSaving, SavedZonesComeBackWithTheirShapesAndSums)
{
    ZVZoneManager manager;
    auto* zone = new ZVZCamouflageUnits(5, nullptr, 2, 0);
    zone->PlaceAtSource();
    manager.AddZone(zone, false);
    auto* radar = new ZVZRadarUnits(6, nullptr, 2);
    radar->PlaceAtSource();
    manager.AddZone(radar, false);
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    ASSERT_EQ(manager.VisitZones(w), 0);

    ZVZoneManager loader;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loader.VisitZones(r), 0);
    EXPECT_EQ(r.GetRemaining(), 0u);
    EXPECT_EQ(loader.RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
    ASSERT_EQ(loader.GetZoneCount(), 1u) << "radar zones are made again by their units, never saved";
    const ZVZoneBase* back = loader.GetZones()[0];
    EXPECT_EQ(back->GetZoneID(), 5u);
    ASSERT_NE(back->GetShape(), nullptr);
    EXPECT_EQ(back->GetShape()->GetShapeKind(), uint32_t(kzvShapeFloatCircle));
    EXPECT_EQ(back->GetChecksum(), zone->GetChecksum());
    zone->Dereference();
    radar->Dereference();
}

TEST(ZoneManagerSaving, DamagedZonesFailTheLoadAndKeepNothing)
{
    // Offsets: last id 0, count 4, then the zone: type 8, id 12, type 16,
    // shape kind 20, the circle's 44 bytes, source 68, times and owner,
    // four flags 84-87, the unit count 88.
    const std::vector<uint8_t> good = SavedCamouflage({5});
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    };
    for (const Case c : {Case{"unknown shape kind", 20, 9}, Case{"no shape", 20, 0}, Case{"unknown zone type", 8, 77},
                         Case{"radar type", 8, kzvZoneRadarUnits}, Case{"type 17", 8, 17},
                         Case{"record type not the created one", 16, kzvZoneCapturableUnits},
                         Case{"units beyond the bytes", 88, 0x7FFFFFFF}, Case{"count beyond the bytes", 4, 1000},
                         Case{"radius not a number", 56, 0x7FC00000u}}) {
        std::vector<uint8_t> bad = good;
        PutU32(bad, c.at, c.value);
        ZVZoneManager loader;
        ZVArchive r = ZVArchive::Reader(bad.data(), bad.size());
        EXPECT_NE(loader.VisitZones(r), 0) << c.what;
        EXPECT_EQ(loader.RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
        EXPECT_EQ(loader.GetZoneCount(), 0u) << c.what;
    }
    // Tiles beyond a 30-tile map: a shape reaches past the edge by at most
    // its half size (the middle of its tiles stays on the map), so one at
    // the corner loads and one whose middle lies off the map does not.
    struct Tiles {
        const char* what;
        int32_t left, bottom, right, top;
        bool loads;
    };
    for (const Tiles t : {Tiles{"the saved tiles", 0, 0, 0, 0, true}, Tiles{"over the corner", -5, -5, 5, 5, true},
                          Tiles{"over the far edge", 25, 25, 35, 35, true},
                          Tiles{"the middle past the right", 0, 0, 1000, 0, false},
                          Tiles{"the middle past the top", 0, 20, 0, 90, false},
                          Tiles{"the middle below the left", -90, 0, -10, 0, false}}) {
        std::vector<uint8_t> bad = good;
        PutU32(bad, 24, uint32_t(t.left));
        PutU32(bad, 28, uint32_t(t.bottom));
        PutU32(bad, 32, uint32_t(t.right));
        PutU32(bad, 36, uint32_t(t.top));
        ZVZoneManager loader;
        loader.CreateRegionTable(30, 3);
        ZVArchive r = ZVArchive::Reader(bad.data(), bad.size());
        EXPECT_EQ(loader.VisitZones(r) == 0, t.loads) << t.what;
        EXPECT_EQ(loader.RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
        EXPECT_EQ(loader.GetZoneCount(), t.loads ? 1u : 0u) << t.what;
    }
    // Two zones of one id.
    const std::vector<uint8_t> twice = SavedCamouflage({3, 3});
    ZVZoneManager loader;
    ZVArchive r = ZVArchive::Reader(twice.data(), twice.size());
    EXPECT_NE(loader.VisitZones(r), 0);
    EXPECT_EQ(loader.RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
    EXPECT_EQ(loader.GetZoneCount(), 0u);
}

TEST(ZoneManagerSaving, NewIdsFollowTheLargestLoadedOne)
{
    std::vector<uint8_t> bytes = SavedCamouflage({9});
    PutU32(bytes, 0, 2); // a last id below the zone's
    ZVZoneManager loader;
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    ASSERT_EQ(loader.VisitZones(r), 0);
    EXPECT_EQ(loader.RepairPointers(2, ZVZoneManager::kNewFormMinor), 0);
    std::vector<uint8_t> again;
    ZVArchive w = ZVArchive::Writer(again);
    ASSERT_EQ(loader.VisitZones(w), 0);
    EXPECT_EQ(again[0], 9u) << "the last id is at least the largest loaded";
}
