// Saved games: the chunk wrappers, the helpers' records, a save written and
// read back, a corpus of damaged files (each refused with its text, the
// running game untouched), and the save/load thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "corvane/file/FSChunk.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSMemoryFile.h"
#include "corvane/file/FSPersistentList.h"
#include "corvane/graphics/GE3DPoint.h"
#include "corvane/network/NEMessage.h"
#include "halvenmoor/calamities/ZVPCalamityHelper.h"
#include "halvenmoor/comms/ZVRecordedGame.h"
#include "halvenmoor/comms/ZVServer.h"
#include "halvenmoor/effects/ZVEffectManagers.h"
#include "halvenmoor/render/ZVTerrainEffectManager.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/shell/ZVGameState.h"
#include "halvenmoor/shell/ZVPersistenceTemplates.h"
#include "halvenmoor/shell/ZVRecordedGamePlayback.h"
#include "halvenmoor/simulation/RTSWindSystem.h"
#include "halvenmoor/shell/ZVReplaceFile.h"
#include "halvenmoor/shell/ZVPlayWiringCampaign.h"
#include "halvenmoor/shell/ZVSaveHelpers.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/shell/ZVSaveLoadThread.h"
#include "halvenmoor/shell/ZVSavedGame.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "TestFiles.h"
#include "corvane/file/tests/FloatBytes.h"
#include "corvane/file/tests/MemoryFileBytes.h"
#include "corvane/util/tests/StormPeer.h"
#include "platform/tests/ChildProcess.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutU32(Bytes& bytes, uint32_t value)
{
    // The lowest byte goes first, whatever the byte order of the machine: 0x12345678 is appended
    // as 78 56 34 12.
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// Reads back what PutU32 writes. Nothing checks the range, so the caller must make sure that at +
// 4 does not pass the end of the bytes.
uint32_t GetU32(const Bytes& bytes, size_t at)
{
    // The top byte is widened to uint32_t before its shift, since a value of 0x80 or more shifted
    // by 24 would not fit a signed int. The lower three stay far inside one.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

using memfile::ContentOf;
using memfile::MemoryOf;

// A little-endian word written over the bytes at `at`.
void SetU32(Bytes& bytes, size_t at, uint32_t value)
{
    // The length does not change, so offsets worked out on the undamaged record still hold after
    // the call. The four bytes must lie inside the record.
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// A way to damage a saved record, and its name.
struct Damage {
    // Goes into the trace of a failed expectation, which otherwise could not tell which entry of
    // the list was at fault.
    const char* name;
    // Changes the bytes in place and may also shorten them. It is given a copy, so the damages of
    // one list do not add up.
    std::function<void(Bytes&)> damage;
};

// Each damaged copy of a world helper's record is refused, and the part it
// damages does not count as read.
void ExpectEveryDamageRefused(const Bytes& record, uint32_t minor, bool ZVPWorldHelper::*read,
                              const std::vector<Damage>& damages)
{
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // A fresh copy and a fresh helper for each entry keep one damage from hiding or causing
        // the refusal of the next.
        Bytes bad = record;
        d.damage(bad);
        ZVPWorldHelper refused;
        auto damaged = MemoryOf(bad);
        EXPECT_NE(refused.Load(2, minor, *damaged), 0);
        // `read` picks the flag of the part under test, such as mHasWind, so one function serves
        // the wind, the path records and the resource maps.
        EXPECT_FALSE(refused.*read);
    }
}

// A file that cannot be opened gives an empty result and no error, so a comparison with a known
// content fails on it.
Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Counts the instances alive, to see who deletes a wrapped object.
struct Tracked {
    // Rises with the default constructor and falls with the destructor. The implicit copy
    // constructor does not count, so instances have to be handed round by pointer for the number
    // to stay true.
    static inline int sAlive = 0;
    Tracked() { ++sAlive; }
    ~Tracked() { --sAlive; }
    long Load(uint32_t, uint32_t, FSFile& file) { return file.Read(mValue); }
    long Save(uint32_t, uint32_t, FSFile& file) { return file.Write(mValue); }
    void GetChecksum(ESChecksum& checksum) const { checksum.AddChecksum(UWideString("Tracked"), mValue); }
    unsigned int mValue = 0;
};

TEST(PersistenceTemplatesTest, GenericValueIsFourBytesAndAShortReadGives14)
{
    ZVPTGeneric<uint32_t> value(kzvcidRandomMapSeed, 0x12345678u);
    // The expected bytes below fix the stored form itself. A round trip alone would also pass if
    // saving and loading shared the same wrong byte order.
    FSMemoryFile file;
    ASSERT_EQ(value.Save(2, 22, file), 0);
    EXPECT_EQ(ContentOf(file), (Bytes{0x78, 0x56, 0x34, 0x12}));

    // CreateDefault gives a new object that the caller owns. It keeps the tag of the wrapper it
    // was made from but not the value, which starts at 0.
    std::unique_ptr<FSPersistent> copy(value.CreateDefault());
    auto* loaded = dynamic_cast<ZVPTGeneric<uint32_t>*>(copy.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetValue(), 0u);
    EXPECT_EQ(loaded->GetTagID(), int32_t(kzvcidRandomMapSeed));
    auto whole = MemoryOf({0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(loaded->Load(2, 22, *whole), 0);
    EXPECT_EQ(loaded->GetValue(), 0x12345678u);
    // Three of the four bytes are there, so the read comes up short and must be reported instead
    // of giving a value made from part of a word.
    auto cut = MemoryOf({1, 2, 3});
    EXPECT_EQ(loaded->Load(2, 22, *cut), kzvShortTransfer);
}

TEST(PersistenceTemplatesTest, PointRoundTripsThroughItsOwnSavedForm)
{
    ZVPTRestorable<GE3DPoint> point(GE3DPoint(1.5f, -2.0f, 8.25f), kzvcidCamera);
    FSMemoryFile file;
    ASSERT_EQ(point.Save(2, 22, file), 0);
    std::unique_ptr<FSPersistent> copy(point.CreateDefault());
    // Saving leaves the position at the end of the record, so the file has to be rewound before
    // the same object can load from it.
    file.SetPosition(0, 0, false);
    ASSERT_EQ(copy->Load(2, 22, file), 0);
    const GE3DPoint& value = static_cast<ZVPTRestorable<GE3DPoint>*>(copy.get())->GetValue();
    EXPECT_EQ(value.GetX(), 1.5f);
    EXPECT_EQ(value.GetY(), -2.0f);
    EXPECT_EQ(value.GetZ(), 8.25f);
}

TEST(PersistenceTemplatesTest, OnlyAnOwningWrapperDeletesItsObject)
{
    // The counter is static and outlives a test, so it is reset before the first instance. From
    // here `live` accounts for 1 of the expected counts.
    Tracked::sAlive = 0;
    Tracked live;
    { ZVPTPRestorable<Tracked> wrapper(&live, false, 6); }
    // The wrapper was told that it does not own `live`. Had it deleted the object anyway, the
    // count would be 0, and a stack object would have been freed.
    EXPECT_EQ(Tracked::sAlive, 1);

    // An owning prototype without an object. CreateDefault makes the object along with the new
    // wrapper, which is why the count goes to 2 in the block and back to 1 after it.
    ZVPTPRestorable<Tracked> prototype(nullptr, true, 6);
    {
        std::unique_ptr<FSPersistent> made(prototype.CreateDefault());
        EXPECT_EQ(Tracked::sAlive, 2);
    }
    EXPECT_EQ(Tracked::sAlive, 1);

    Tracked* taken = nullptr;
    {
        std::unique_ptr<FSPersistent> made(prototype.CreateDefault());
        // Release hands the object to the caller and ends the wrapper's claim, so the wrapper's
        // end leaves it alive (count 2) and the test must delete it.
        taken = static_cast<ZVPTPRestorable<Tracked>*>(made.get())->Release();
    }
    EXPECT_EQ(Tracked::sAlive, 2);
    delete taken;
    EXPECT_EQ(Tracked::sAlive, 1);
}

TEST(PersistenceTemplatesTest, EveryChunkClassIsRegisteredAndTag9IsNot)
{
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    FSPersistentList* list = FSPersistentList::Instance();
    // The list skips 9, the tag of kzvcidUnitUpgrades, for which the next checks expect no class
    // and a null default object.
    for (int32_t tag : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) EXPECT_TRUE(list->GetIsRegistered(tag)) << tag;
    EXPECT_FALSE(list->GetIsRegistered(kzvcidUnitUpgrades));
    EXPECT_EQ(list->CreateDefaultPersistent(kzvcidUnitUpgrades), nullptr);
    // A second registration (a second start in one process) is harmless.
    EXPECT_TRUE(ZVRegisterPersistentClasses());
}

// ---------------------------------------------------------------------------
// Helpers' records

TEST(SaveHelpersTest, ChecksumRecordKeepsEntriesAndFlag)
{
    ZVPChecksum saved(false);
    saved.SetVerbose(true);
    saved.AddChecksum(UWideString("alpha"), 11);
    // The largest 32-bit value checks that an entry keeps its full width and is not taken for a
    // negative number on the way through the file.
    saved.AddChecksum(UWideString("beta"), 0xFFFFFFFFu);
    FSMemoryFile file;
    ASSERT_EQ(saved.Save(2, 22, file), 0);
    // Back to the start, since the load below reads from the position the save left.
    file.SetPosition(0, 0, false);
    ZVPChecksum loaded(false);
    ASSERT_EQ(loaded.Load(2, 22, file), 0);
    EXPECT_TRUE(loaded.GetIsVerboseMode());
    ASSERT_EQ(loaded.GetEntries().size(), 2u);
    EXPECT_STREQ(static_cast<const char*>(loaded.GetEntries()[1].GetDescription()), "beta");
    EXPECT_EQ(loaded.GetTotalChecksum(), saved.GetTotalChecksum());

    // The loaded record goes into an outer checksum as one entry under its class name; its own two
    // entries are not copied over one by one.
    ESChecksum outer(true);
    loaded.GetChecksum(outer);
    ASSERT_EQ(outer.GetEntries().size(), 1u);
    EXPECT_STREQ(static_cast<const char*>(outer.GetEntries()[0].GetDescription()), "ZVPChecksum");
}

TEST(SaveHelpersTest, PlayerHelperWithoutPlayersCannotBeSaved)
{
    // A world to which no players were added. The helper can be built from it, but its save must
    // fail with 9 and not write a record that holds nobody.
    ZVWorld world;
    ZVPPlayerHelper capture(world);
    FSMemoryFile file;
    EXPECT_EQ(capture.Save(2, 22, file), 9);
    ZVPPlayerHelper forLoading;
    // A helper made for loading has captured no world at all and fails the same way.
    EXPECT_EQ(forLoading.Save(2, 22, file), 9);
    uint32_t index = 0;
    // Asking before a successful load is an error of its own, so a caller cannot mistake the
    // untouched index 0 for a real player.
    EXPECT_EQ(forLoading.GetLocalPlayerIndex(index), kzvHelperNotLoaded);
}

TEST(SaveHelpersTest, WorldHelperOfAnOlderVersionReadsNoCampaignFlag)
{
    ZVWorld world;
    world.mTeams.push_back(ZVTeam(1, 2));
    world.mGameOptions.mCampaignName = UWideString("North");
    world.mGameOptions.mCampaignScenarioNumber = 2;
    ZVPWorldHelper saved(world);
    saved.mPairs.insert({3, 4});
    // A negative coordinate in the key and two pairs in the entry, so that the sign and the nested
    // count both go through the record.
    saved.mPointMap[{-5, 7}] = ZVPointMapEntry{9, {{1, 2}, {3, 4}}};
    FSMemoryFile file;
    ASSERT_EQ(saved.Save(2, 22, file), 0);
    // Not const, because its last byte, the campaign flag, is taken off below to make the older
    // record.
    Bytes record = ContentOf(file);

    ZVPWorldHelper current;
    auto whole = MemoryOf(record);
    ASSERT_EQ(current.Load(2, 22, *whole), 0);
    EXPECT_EQ(current.mCampaignFlag, 1);
    ASSERT_EQ(current.mTeams.size(), 1u);
    EXPECT_EQ(current.mTeams[0].GetMembers(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(current.mPairs, saved.mPairs);
    ASSERT_EQ(current.mPointMap.size(), 1u);
    EXPECT_EQ(current.mPointMap.begin()->second.mPairs.size(), 2u);

    // A (2, 17) record ends with the end marker: the flag byte is not read.
    record.pop_back();
    ZVPWorldHelper older;
    auto cut = MemoryOf(record);
    // The bytes were written as 2.22 and are read as 2.17. This works because, for this world, the
    // two differ only in the flag byte that was removed; the flag then stays 0.
    ASSERT_EQ(older.Load(2, 17, *cut), 0);
    EXPECT_EQ(older.mCampaignFlag, 0);
}

// From 2.69 a campaign game's record holds the campaign screens' choice
// (the program's record: empty without the screens); an older record holds
// nothing there.
TEST(SaveHelpersTest, ACampaignGameKeepsTheScreensChoiceFromItsVersionOn)
{
    ZVWorld world;
    world.mGameOptions.mCampaignName = UWideString("North");
    world.mGameOptions.mCampaignScenarioNumber = 2;
    ZVPWorldHelper saved(world);
    ZVInstallPlayWiringCampaign();
    // The hooks are global, and a failed ASSERT leaves the test early. A destructor takes them out
    // on each way out, so later tests do not inherit them.
    struct Remove {
        ~Remove() { ZVRemovePlayWiringCampaign(); }
    } remove;
    const ZVWorldHelperRecords& records = ZVGetWorldHelperRecords();
    ASSERT_TRUE(records.saveCampaignProgress && records.loadCampaignProgress);
    FSMemoryFile choice;
    // Saving the choice alone gives its exact size, which is later compared with the difference
    // between the two whole records.
    ASSERT_EQ(records.saveCampaignProgress(choice), 0);
    const size_t choiceSize = ContentOf(choice).size();
    // Four empty texts, the difficulty, the checksum and the flag.
    EXPECT_GT(choiceSize, 9u);
    size_t sizes[2] = {};
    // The newer version comes first, so sizes[0] belongs to the record with the choice and
    // sizes[1] to the one without.
    const uint32_t minors[2] = {69, 68};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(minors[i]);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minors[i], file), 0);
        const Bytes record = ContentOf(file);
        sizes[i] = record.size();
        ZVPWorldHelper loaded;
        auto whole = MemoryOf(record);
        EXPECT_EQ(loaded.Load(2, minors[i], *whole), 0);
        EXPECT_EQ(loaded.mCampaignFlag, 1);
    }
    // The two versions may differ by the choice and nothing else. A field added to one of them by
    // mistake would break this sum.
    EXPECT_EQ(sizes[0], sizes[1] + choiceSize);
    // A choice cut short is refused.
    Bytes cut = ContentOf(choice);
    // One byte is enough: the record has no optional end, so the last field comes up short and the
    // load must say so.
    cut.pop_back();
    auto shorter = MemoryOf(cut);
    EXPECT_NE(records.loadCampaignProgress(*shorter), 0);
}

// From 2.28 the record holds the world's voting record (6 bytes, before the
// unit order's count); an older record has none and loads with no proposal
// open.
TEST(SaveHelpersTest, WorldHelperKeepsTheVotingRecordFromVersionTwentyEight)
{
    ZVWorld world;
    ASSERT_EQ(world.mVoting.Propose(7, 15), 0);
    // Set directly, so that the third voting field also has a value other than 0 to be recognised
    // by.
    world.mVoting.mSecondCount = 3;
    ZVPWorldHelper saved(world);
    struct Case {
        uint32_t minor;
        bool kept;
    } cases[] = {{28, true}, {27, false}};
    size_t sizes[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, c.minor, file), 0);
        const Bytes record = ContentOf(file);
        sizes[i] = record.size();
        ZVPWorldHelper loaded;
        // A value the file never holds. The 2.27 load must put it back to 0, so a helper that is
        // used again does not keep a proposal from before.
        loaded.mVoting.mEdict = 99;
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, c.minor, *whole), 0);
        EXPECT_EQ(loaded.mVoting.mEdict, c.kept ? 7 : 0);
        EXPECT_EQ(loaded.mVoting.mProposalValue, c.kept ? 15 : 0);
        EXPECT_EQ(loaded.mVoting.mSecondCount, c.kept ? 3 : 0);
        if (c.kept) {
            // A record cut inside the voting fields is refused (a world
            // without units: its unit order is the 4-byte count alone).
            Bytes cut = record;
            // Five bytes are the unit order's count of 4 and the last byte of the voting record,
            // so the cut falls inside the voting fields and not just behind them.
            cut.resize(cut.size() - 5);
            ZVPWorldHelper truncated;
            auto shorter = MemoryOf(cut);
            EXPECT_NE(truncated.Load(2, c.minor, *shorter), 0);
        }
    }
    // The 2.28 record also holds the two (here empty) effect managers.
    FSMemoryFile managers;
    ASSERT_EQ(ZVTerrainEffectManager().Save(managers), 0);
    ASSERT_EQ(ZVFXManager().Save(managers), 0);
    // The growth from 2.27 to 2.28 adds up from its parts: 6 bytes of votes, 4 for the count of an
    // empty unit order, and the two managers as they save themselves.
    EXPECT_EQ(sizes[0], sizes[1] + 6 + 4 + ContentOf(managers).size());
}

// From 2.28 the record ends with the world's unit order; an older record
// has none, and a count past the record's end is refused.
TEST(SaveHelpersTest, WorldHelperKeepsTheUnitOrderFromItsVersionOn)
{
    ZVWorld world;
    ZVPWorldHelper saved(world);
    EXPECT_TRUE(saved.mUnitOrder.empty()) << "a world without units";
    // Put in by hand, as the world has no units. The ids are not sorted, so a load that ordered
    // them would fail the comparison.
    saved.mUnitOrder = {0x01000003u, 0x02000000u, 0x01000001u};
    for (const auto& [minor, kept] : {std::pair{27u, false}, {28u, true}}) {
        SCOPED_TRACE(minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        // Not const: the count is patched further down. The last 16 bytes are the count 3 and
        // three ids of 4 bytes, so the count's low byte lies 16 from the end.
        Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        // Filled beforehand to show that a record without an order empties the list and does not
        // leave the old one standing.
        loaded.mUnitOrder = {7};
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *whole), 0);
        EXPECT_EQ(loaded.mUnitOrder, kept ? saved.mUnitOrder : std::vector<uint32_t>{});
        int32_t at = 0;
        uint32_t length = 0;
        whole->GetPosition(at);
        whole->GetLength(length);
        // Bytes left over would mean that the reader and the writer disagree about the layout of
        // this version, even though the load returned 0.
        EXPECT_EQ(uint32_t(at), length) << "the whole record is read";
        if (!kept) continue;
        // The count says one id more than the record holds.
        record[record.size() - 16] = 4;
        ZVPWorldHelper cut;
        auto shorter = MemoryOf(record);
        EXPECT_NE(cut.Load(2, minor, *shorter), 0);
    }
}

// From 2.48 the record ends with the world's gatherer counts, then its
// rubble amounts (each a count, then id and amount in ascending ids; an
// entry whose count fell to 0 stays): a loaded game does not count its
// gatherers again from the units (a builder holds its site uncounted). A
// 2.47 record has none; damaged maps are refused.
TEST(SaveHelpersTest, WorldHelperKeepsTheGathererCountsAndRubbleFromItsVersionOn)
{
    ZVWorld world;
    world.AddGathererById(0x01000005u);
    world.AddGathererById(0x01000005u);
    world.AddGathererById(63);
    // Adding and removing the same id leaves an entry of 0. It has to stay in the map and in the
    // file, which the expected map below demands.
    world.RemoveGathererById(63);
    // Both maps are set in one call, so the present gatherer counts are passed back in to leave
    // them as they are while the rubble gets its entry.
    world.RestoreResourceMaps(world.GetGatherCounts(), {{0x01000009u, 4}});
    ZVPWorldHelper saved(world);
    // The map sorts by id, so 63 is written before 0x01000005. The offsets of the damages below
    // depend on that order.
    const std::map<uint32_t, int32_t> gatherers{{63, 0}, {0x01000005u, 2}};
    ASSERT_EQ(saved.mGatherCounts, gatherers);
    for (const auto& [minor, kept] : {std::pair{47u, false}, {48u, true}}) {
        SCOPED_TRACE(minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        const Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *whole), 0);
        EXPECT_EQ(loaded.mResourceMapsRead, kept);
        using Counts = std::map<uint32_t, int32_t>;
        EXPECT_EQ(loaded.mGatherCounts, kept ? gatherers : Counts());
        EXPECT_EQ(loaded.mRubbleAmounts, kept ? saved.mRubbleAmounts : Counts());
        if (!kept) continue;
        // The tail: 2 gatherer entries (63, 0) (0x01000005, 2), then 1
        // rubble entry (0x01000009, 4): 4 + 16 + 4 + 8 bytes.
        ASSERT_GE(record.size(), 32u);
        const size_t tail = record.size() - 32;
        // From the tail, the gatherer count is at 0, the first entry's id at 4 and its amount at
        // 8, and the second id at 12. Writing 63 there repeats the first id and 62 goes below it,
        // so the ids no longer ascend. The last damage takes 3 bytes of the rubble amount.
        ExpectEveryDamageRefused(record, minor, &ZVPWorldHelper::mResourceMapsRead, {
            {"a count below 0", [&](Bytes& b) { SetU32(b, tail + 8, 0xFFFFFFFFu); }},
            {"an id twice", [&](Bytes& b) { SetU32(b, tail + 12, 63); }},
            {"ids out of order", [&](Bytes& b) { SetU32(b, tail + 12, 62); }},
            {"more entries than the record holds", [&](Bytes& b) { SetU32(b, tail, 5); }},
            {"rubble cut short", [&](Bytes& b) { b.erase(b.end() - 3, b.end()); }},
        });
    }
}

// From 2.51 the record ends with the world's wind (a flag, the generator,
// the angle, the direction and the gusts), which a loaded game goes on
// from; a 2.50 record has none, and a damaged wind is refused.
TEST(SaveHelpersTest, WorldHelperKeepsTheWindFromItsVersionOn)
{
    ZVWorld world;
    RTSWindParameters parameters;
    parameters.mSeed = 91;
    auto* wind = new RTSWindSystem(64, 64, 4.5f, parameters);
    // Forty steps of 0.25 carry the wind 10 time units on, so the saved state differs from that of
    // a new system and its generator has been in use.
    for (int i = 0; i < 40; ++i) wind->Update(0.25f);
    world.SetWindSystem(wind);
    ZVPWorldHelper saved(world);
    ASSERT_TRUE(saved.mHasWind);
    // No map analysis: the path sub-sectors' record that follows the wind
    // is empty (29 bytes, the area serials' 8, then the path areas' mark).
    saved.mSubSectors = ZVAISubSectorState();
    // The 29 and 8 bytes and the one mark named above make 38. They stand between the wind and the
    // end of the record, so the wind's offsets are counted from there.
    constexpr size_t kSubSectors = 38;
    for (const auto& [minor, kept] : {std::pair{50u, false}, {51u, true}}) {
        SCOPED_TRACE(minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        const Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *whole), 0);
        EXPECT_EQ(loaded.mHasWind, kept);
        if (!kept) continue;
        // Built with default parameters and not with seed 91, so agreement with the running wind
        // can come only from the state set below.
        RTSWindSystem again(64, 64, 4.5f, RTSWindParameters{});
        ASSERT_TRUE(again.SetState(loaded.mWind));
        // Both winds take the same step after the capture. Equal angles and gusts then show that
        // the generator goes on from the same point, not just that the stored numbers match. The
        // 2.50 pass leaves the loop before this, so the original is stepped once.
        wind->Update(0.25f);
        again.Update(0.25f);
        EXPECT_EQ(again.GetWindAngle(), wind->GetWindAngle());
        EXPECT_EQ(again.GetGusts()[2].mX, wind->GetGusts()[2].mX);
        // The tail: the flag, the generator, the angle, the direction and
        // the count (25 bytes), then 28 bytes a gust.
        const size_t tail = record.size() - kSubSectors - 25 - 28 * parameters.mGustCount;
        // The flag is at 0, the generator at 1, the angle at 5, the direction at 9 and the count
        // at 21, and the gusts begin at 25. A gust's radius is its last float, 24 bytes in.
        // 0x7FC00000 is a NaN. The last cut removes the 38 bytes behind the wind and 3 bytes of
        // the final gust.
        ExpectEveryDamageRefused(record, minor, &ZVPWorldHelper::mHasWind, {
            {"a flag of 2", [&](Bytes& b) { b[tail] = 2; }},
            {"an angle that is not a number", [&](Bytes& b) { SetU32(b, tail + 5, 0x7FC00000u); }},
            {"more gusts than the record holds", [&](Bytes& b) { SetU32(b, tail + 21, 7); }},
            {"a gust without a radius", [&](Bytes& b) { SetU32(b, tail + 25 + 24, 0); }},
            {"the gusts cut short", [&](Bytes& b) { b.erase(b.end() - kSubSectors - 3, b.end()); }},
        });
    }
}

// From 2.63 the path sub-sectors are followed by the path manager's request
// history, repeats and pass times: they come back as saved, a 2.62 record
// has none, and counts past the record's end are refused.
TEST(SaveHelpersTest, WorldHelperKeepsThePathHistoryFromItsVersionOn)
{
    ZVWorld world;
    ZVPWorldHelper saved(world);
    ZVAISubSectorState& s = saved.mSubSectors;
    // Capturing the world may have filled this state, so it is put back to empty and the test
    // knows exactly what the record holds.
    s = ZVAISubSectorState();
    s.mNextHistoryPass = 610000;
    s.mNextStuckPass = 630000;
    s.mNextAutoRequestID = 44;
    // The second request has a negative x and the earlier time, so both the sign and the order of
    // the list are checked after the load.
    s.mRecentRequests = {{7, 605000, 50, 51}, {8, 604000, -3, 9}};
    s.mRepeats = {{7, 3, 50, 51}};
    for (const auto& [minor, kept] : {std::pair{62u, false}, {63u, true}}) {
        SCOPED_TRACE(minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        const Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *whole), 0);
        // Both versions hold the sub-sectors; the history behind them has a flag of its own. A
        // 2.62 record must set the first and leave the second clear.
        EXPECT_TRUE(loaded.mSubSectorsRead);
        EXPECT_EQ(loaded.mPathHistoryRead, kept);
        const ZVAISubSectorState& l = loaded.mSubSectors;
        EXPECT_EQ(l.mNextStuckPass, kept ? 630000u : 0u);
        if (!kept) continue;
        EXPECT_EQ(l.mNextHistoryPass, 610000u);
        EXPECT_EQ(l.mNextAutoRequestID, 44u);
        ASSERT_EQ(l.mRecentRequests.size(), 2u);
        EXPECT_EQ(l.mRecentRequests[1].mX, -3);
        EXPECT_EQ(l.mRecentRequests[0].mTimeMs, 605000u);
        ASSERT_EQ(l.mRepeats.size(), 1u);
        EXPECT_EQ(l.mRepeats[0].mCount, 3u);
        EXPECT_EQ(l.mRepeats[0].mY, 51);
        // The history's tail: three times (12), two requests (4 + 32), one
        // repeat (4 + 16).
        const size_t tail = record.size() - (12 + 4 + 32 + 4 + 16);
        // The tail is 68 bytes long. The request count stands at 12, behind the three times, and
        // the repeat count at 12 + 4 + 32 = 48. The last damage takes the final word of the one
        // repeat.
        ExpectEveryDamageRefused(record, minor, &ZVPWorldHelper::mPathHistoryRead, {
            {"more requests than the record holds", [&](Bytes& bytes) { SetU32(bytes, tail + 12, 9); }},
            {"more repeats than the record holds", [&](Bytes& bytes) { SetU32(bytes, tail + 48, 100000); }},
            {"the repeats cut short", [&](Bytes& bytes) { bytes.erase(bytes.end() - 4, bytes.end()); }},
        });
    }
}

// From 2.51 the record ends with the path sub-sectors: they come back as
// saved, a 2.50 record has none, and a damaged or cut one is refused.
TEST(SaveHelpersTest, WorldHelperKeepsThePathSubSectorsFromItsVersionOn)
{
    ZVWorld world;
    ZVPWorldHelper saved(world);
    ZVAISubSectorState& s = saved.mSubSectors;
    s = ZVAISubSectorState();
    s.mRepairPending = 1;
    s.mNextRepairStep = 4100;
    // Ids 1 and 3 are in use and 2 is free, which accounts for the ids up to the last one given,
    // so the state agrees with itself.
    s.mLastID = 3;
    s.mFreeIDs = {2};
    s.mDirtySectors = {{1, {{0, 1}}}};
    ZVAISubSectorRecord a;
    a.mID = 1;
    a.mSectorID = 1;
    a.mTileCount = 3;
    a.mNeighbours = {3};
    a.mLinks = {{3, 0, 3}};
    // Starts as a copy of the first, so sector and default fields agree, and then gets its own id,
    // size and neighbour. Its empty link list checks a count of 0 in the middle of the record.
    ZVAISubSectorRecord b = a;
    b.mID = 3;
    b.mTileCount = 1;
    b.mNeighbours = {1};
    b.mLinks = {};
    b.mUpdating = 1;
    s.mSubSectors = {a, b};
    s.mWidth = 2;
    // The runs name an id and a length: three tiles of 1, then one of 3. They match the tile
    // counts of the two sub-sectors and make four tiles, two rows at a width of 2.
    s.mRuns = {{1, 3}, {3, 1}};
    for (const auto& [minor, kept] : {std::pair{50u, false}, {51u, true}}) {
        SCOPED_TRACE(minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        const Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *whole), 0);
        EXPECT_EQ(loaded.mSubSectorsRead, kept);
        if (!kept) continue;
        const ZVAISubSectorState& l = loaded.mSubSectors;
        EXPECT_EQ(l.mNextRepairStep, 4100u);
        EXPECT_EQ(l.mFreeIDs, s.mFreeIDs);
        ASSERT_EQ(l.mDirtySectors.size(), 1u);
        EXPECT_EQ(l.mDirtySectors[0].second, s.mDirtySectors[0].second);
        ASSERT_EQ(l.mSubSectors.size(), 2u);
        EXPECT_EQ(l.mSubSectors[0].mLinks.size(), 1u);
        EXPECT_EQ(l.mSubSectors[0].mLinks[0].mSecond, 3u);
        EXPECT_EQ(l.mSubSectors[1].mUpdating, 1u);
        EXPECT_EQ(l.mRuns, s.mRuns);
        // The tail: mark, next step, last id (9 bytes), the free ids (4 +
        // 2), the waiting sectors (4 + 2 + 4 + 8), the count (4), then the
        // first sub-sector (29 bytes before its neighbours); the area
        // serials (none) and the path areas' mark (none kept) end it.
        const size_t tail = record.size() - (9 + 6 + 18 + 4 + (37 + 2 + 6) + (37 + 2) + 8 + 12 + 8 + 1);
        // The free ids' count is at 9, the waiting sectors' at 15 with the first one's tile count
        // at 21, and the sub-sectors' count at 33. The first sub-sector starts at 37 and its
        // repair mark is its 29th byte. Seen from the end, one mark, 8 bytes of serials and 12 of
        // runs put the run count at 25, and the serials' count is 5 from the end. Cutting 12 bytes
        // reaches 3 bytes into the last run.
        ExpectEveryDamageRefused(record, minor, &ZVPWorldHelper::mSubSectorsRead, {
            {"a repair mark of 2", [&](Bytes& bytes) { bytes[tail] = 2; }},
            {"more free ids than the record holds", [&](Bytes& bytes) { SetU32(bytes, tail + 9, 100000); }},
            {"more waiting tiles than the record holds", [&](Bytes& bytes) { SetU32(bytes, tail + 21, 0x10000000); }},
            {"more sub-sectors than the record holds", [&](Bytes& bytes) { SetU32(bytes, tail + 33, 5000); }},
            {"a repair mark of a sub-sector of 2", [&](Bytes& bytes) { bytes[tail + 37 + 28] = 2; }},
            {"more runs than the record holds", [&](Bytes& bytes) { SetU32(bytes, record.size() - 25, 9); }},
            {"the runs cut short", [&](Bytes& bytes) { bytes.erase(bytes.end() - 12, bytes.end()); }},
            {"more area serials than the record holds", [&](Bytes& bytes) { SetU32(bytes, record.size() - 5, 9); }},
            {"a path areas' mark of 2", [&](Bytes& bytes) { bytes.back() = 2; }},
        });
    }
}

// The area serials and the path areas follow the sub-sectors (which name
// the areas by id): kept, they come back field for field, and a damaged or
// cut record is refused.
TEST(SaveHelpersTest, WorldHelperKeepsThePathAreasAfterTheSubSectors)
{
    ZVWorld world;
    ZVPWorldHelper saved(world);
    ZVAISubSectorState& s = saved.mSubSectors;
    s = ZVAISubSectorState();
    s.mLastID = 1;
    ZVAISubSectorRecord sub;
    sub.mID = 1;
    sub.mSectorID = 1;
    // Refers to the path area with id 3, which is added further down as the second area.
    sub.mPathAreaID = 3;
    sub.mTileCount = 4;
    s.mSubSectors = {sub};
    s.mWidth = 2;
    s.mRuns = {{1, 4}};
    s.mSerials.mNext = 9;
    s.mSerials.mEntries = {{kzvAreaPathArea, 3, 7}, {kzvAreaHerd, 12, 8}};
    // Saved before the path areas are filled in. Its last byte is the mark that says none are
    // kept, and this gives the place where they begin in the second record.
    FSMemoryFile without;
    ASSERT_EQ(saved.Save(2, 51, without), 0);
    // Where the path areas begin: at the mark that ends a record without them.
    const size_t at = ContentOf(without).size() - 1;

    ZVAIPathAreaState& p = s.mPathAreas;
    // Set together with the fields below it. Left at 0, the state would describe a record without
    // path areas, as in the save just made.
    p.mKept = 1;
    p.mNextID = 4;
    p.mFreeIDs = {2};
    p.mGroup1Count = 5;
    p.mGroup2Count = 6;
    ZVAIPathAreaRecord a;
    a.mID = 1;
    a.mContinentID = 1;
    a.mGroup1ID = 2;
    a.mGroup2ID = 3;
    a.mKind = 12;
    a.mBlockingUnitID = 77;
    a.mCellTop = 4;
    a.mCellLeft = 1;
    a.mCellRight = 2;
    a.mCellBottom = 3;
    a.mTileCount = 3;
    a.mSectorIDs = {1, 4};
    // The blocking unit is not set here, so the check after the load expects its default of -1,
    // which must come through the file as a negative number.
    ZVAIPathAreaRecord b;
    b.mID = 3;
    b.mContinentID = 2;
    b.mKind = 1;
    b.mTileCount = 1;
    p.mAreas = {a, b};
    p.mContinentAreas = {{1, {1}}, {2, {3}}};
    p.mSectorAreas = {{1, {1, 3}}};
    // Three tiles of area 1 and one of area 3, the same as the tile counts given to the two areas.
    p.mRuns = {{1, 3}, {3, 1}};
    FSMemoryFile file;
    ASSERT_EQ(saved.Save(2, 51, file), 0);
    // Places counted from `at`: the mark at 0, the next id at 1, the group counts at 5, the free
    // ids' count at 9, the areas' count at 15, the first area at 19 and its sector count 36 bytes
    // later. The serials' count lies before `at`, in front of two entries of 12 bytes. The last 16
    // bytes are the run count and two runs of 6.
    const Bytes record = ContentOf(file);
    ZVPWorldHelper loaded;
    auto whole = MemoryOf(record);
    ASSERT_EQ(loaded.Load(2, 51, *whole), 0);
    ASSERT_TRUE(loaded.mSubSectorsRead);
    const ZVAIPathAreaState& l = loaded.mSubSectors.mPathAreas;
    EXPECT_EQ(l.mKept, 1u);
    EXPECT_EQ(l.mNextID, 4u);
    EXPECT_EQ(l.mFreeIDs, p.mFreeIDs);
    EXPECT_EQ(l.mGroup1Count, 5u);
    EXPECT_EQ(l.mGroup2Count, 6u);
    ASSERT_EQ(l.mAreas.size(), 2u);
    const ZVAIPathAreaRecord& la = l.mAreas[0];
    // Put into one list so that a single comparison covers the eleven fields and a failure prints
    // them side by side, which shows a swapped pair at once.
    EXPECT_EQ(std::vector<int32_t>({la.mID, la.mContinentID, la.mGroup1ID, la.mGroup2ID, la.mKind, la.mBlockingUnitID,
                                    la.mCellTop, la.mCellLeft, la.mCellRight, la.mCellBottom, int32_t(la.mTileCount)}),
              std::vector<int32_t>({1, 1, 2, 3, 12, 77, 4, 1, 2, 3, 3}));
    EXPECT_EQ(la.mSectorIDs, a.mSectorIDs);
    EXPECT_EQ(l.mAreas[1].mBlockingUnitID, -1);
    EXPECT_EQ(l.mContinentAreas, p.mContinentAreas);
    EXPECT_EQ(l.mSectorAreas, p.mSectorAreas);
    EXPECT_EQ(l.mRuns, p.mRuns);
    const ZVAIAreaSerialState& serials = loaded.mSubSectors.mSerials;
    EXPECT_EQ(serials.mNext, 9u);
    ASSERT_EQ(serials.mEntries.size(), 2u);
    EXPECT_EQ(std::vector<uint32_t>({serials.mEntries[1].mKind, serials.mEntries[1].mKey, serials.mEntries[1].mSerial}),
              std::vector<uint32_t>({kzvAreaHerd, 12, 8}));

    // The mark, the next id, the group counts, the free ids (4 + 2), the
    // areas' count, then the first area (36 bytes before its sectors).
    ExpectEveryDamageRefused(record, 51, &ZVPWorldHelper::mSubSectorsRead, {
        {"more area serials than the record holds", [&](Bytes& bytes) { SetU32(bytes, at - 4 - 2 * 12, 100000); }},
        {"a mark of 2", [&](Bytes& bytes) { bytes[at] = 2; }},
        {"a next id past the most", [&](Bytes& bytes) { SetU32(bytes, at + 1, 65537); }},
        {"more free ids than the record holds", [&](Bytes& bytes) { SetU32(bytes, at + 9, 100000); }},
        {"more areas than the record holds", [&](Bytes& bytes) { SetU32(bytes, at + 15, 5000); }},
        {"more sectors than the record holds", [&](Bytes& bytes) { SetU32(bytes, at + 19 + 36, 0x10000000); }},
        {"more runs than the record holds", [&](Bytes& bytes) { SetU32(bytes, record.size() - 16, 9); }},
        {"the runs cut short", [&](Bytes& bytes) { bytes.erase(bytes.end() - 3, bytes.end()); }},
    });
}

// From 2.46 the record ends with the forests' next times for creatures
// (a count, then tile x, tile y and time); a 2.45 record has none, and a
// count past the record's end is refused.
TEST(SaveHelpersTest, WorldHelperKeepsTheForestTimesFromItsVersionOn)
{
    ZVWorld world;
    ZVPWorldHelper saved(world);
    saved.mForestTimes = {{12, -3, 180000u}, {40, 41, 7u}};
    for (const auto& [minor, kept] : {std::pair{45u, false}, {46u, true}}) {
        SCOPED_TRACE(minor);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        // One leftover entry, which the 2.45 load must clear, since the size is expected to be 0
        // there and not 1.
        loaded.mForestTimes = {{1, 1, 1u}};
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *whole), 0);
        ASSERT_EQ(loaded.mForestTimes.size(), kept ? 2u : 0u);
        if (!kept) continue;
        EXPECT_EQ(loaded.mForestTimes[0].mX, 12);
        EXPECT_EQ(loaded.mForestTimes[0].mY, -3);
        EXPECT_EQ(loaded.mForestTimes[0].mTime, 180000u);
        EXPECT_EQ(loaded.mForestTimes[1].mTime, 7u);
        int32_t at = 0;
        uint32_t length = 0;
        whole->GetPosition(at);
        whole->GetLength(length);
        EXPECT_EQ(uint32_t(at), length) << "the whole record is read";
        // The count says a third entry the record does not hold, then far
        // more than any record could.
        for (uint8_t high : {uint8_t(0), uint8_t(0x7F)}) {
            Bytes bad = record;
            // The tail is a count and two entries of 12 bytes, 28 in all, so this is the count's
            // low byte and 25 from the end is its high byte. The two rounds claim 3 entries and
            // 0x7F000003.
            bad[bad.size() - 28] = 3;
            bad[bad.size() - 25] = high;
            ZVPWorldHelper cut;
            auto shorter = MemoryOf(bad);
            EXPECT_NE(cut.Load(2, minor, *shorter), 0);
        }
    }
}

// The world record carries the world's effect managers from 2.28 on: the
// effect id counter and cursor id, and the units the terrain effects wait
// for; the loaded managers go to the game state, and a 2.27 record holds none.
TEST(SaveHelpersTest, WorldHelperCarriesTheEffectManagers)
{
    ZVWorld world;
    // The manager is filled through its own load, from a count of 2 and the ids 41 and 43, so the
    // world record has known ids to carry.
    auto* terrain = new ZVTerrainEffectManager();
    {
        Bytes ids;
        PutU32(ids, 2);
        PutU32(ids, 41);
        PutU32(ids, 43);
        auto file = MemoryOf(ids);
        ASSERT_EQ(terrain->Load(*file), 0);
    }
    world.SetTerrainEffectManager(terrain);
    auto* effects = new ZVFXManager();
    effects->SetNextEffectID(77);
    world.SetFXManager(effects);

    struct Case {
        uint32_t minor;
        bool carried;
    } cases[] = {{28, true}, {27, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minor);
        ZVPWorldHelper saved(world);
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, c.minor, file), 0);
        const Bytes record = ContentOf(file);
        ZVPWorldHelper loaded;
        auto whole = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, c.minor, *whole), 0);
        // Nothing may be left over in either version, so the older reader does not skip the
        // managers silently but finds a record that has none.
        EXPECT_EQ(ZVBytesLeft(*whole), 0u);
        // A new state holds no managers, so what is found there after the call came from the
        // loaded helper. A 2.27 record has to leave both pointers null.
        ZVGameState state;
        ZVApplyWorldHelper(state, loaded);
        ASSERT_EQ(state.mFXManager != nullptr, c.carried);
        ASSERT_EQ(state.mTerrainEffectManager != nullptr, c.carried);
        if (!c.carried) continue;
        EXPECT_EQ(state.mFXManager->GetNextEffectID(), 77u);
        EXPECT_EQ(state.mFXManager->GetCursorEffectID(), ZVFXManager::kNoEffectID);
        EXPECT_TRUE(state.mFXManager->GetIsRegistered());
        EXPECT_EQ(state.mTerrainEffectManager->GetLoadedIDs(), (std::vector<uint32_t>{41, 43}));
        // Cut inside the effect managers: an error, nothing handed on.
        for (size_t cut : {record.size() - 9, record.size() - 13}) {
            // Nine and thirteen bytes are taken off the end of a record that loads whole. The load
            // has to fail at both points instead of filling in what is absent.
            Bytes part(record.begin(), record.begin() + long(cut));
            ZVPWorldHelper broken;
            auto shortFile = MemoryOf(part);
            EXPECT_NE(broken.Load(2, c.minor, *shortFile), 0) << cut;
        }
    }
    // A world without managers saves empty ones in their place.
    ZVWorld bare;
    // Set to null outright, so the test does not depend on what a new world holds.
    bare.SetTerrainEffectManager(nullptr);
    bare.SetFXManager(nullptr);
    ZVPWorldHelper empty(bare);
    FSMemoryFile file;
    ASSERT_EQ(empty.Save(2, 28, file), 0);
    ZVPWorldHelper back;
    auto whole = MemoryOf(ContentOf(file));
    ASSERT_EQ(back.Load(2, 28, *whole), 0);
    EXPECT_NE(back.mLoadedEffects, nullptr);
    // The empty manager written in its place loads as one that starts to number its effects at 1.
    EXPECT_EQ(back.mLoadedEffects->GetNextEffectID(), 1u);
}

TEST(SaveHelpersTest, CountsBeyondTheRecordAreRefusedBeforeAnyAllocation)
{
    struct Case {
        const char* name;
        // A factory and not an object, because the three classes differ and each load needs an
        // instance of its own, which the unique_ptr below deletes.
        std::function<FSPersistent*()> make;
        Bytes record;
    };
    Bytes huge;
    PutU32(huge, 0xFFFFFFFFu);
    // The checksum record has one flag byte in front of its count; in the other two the count is
    // the first word.
    Bytes checksumHuge{1};
    PutU32(checksumHuge, 0xFFFFFFFFu);
    const Case cases[] = {
        {"checksum entries", [] { return new ZVPChecksum(true); }, checksumHuge},
        {"teams", [] { return new ZVPWorldHelper(); }, huge},
        {"calamities", [] { return new ZVPCalamityHelper(); }, huge},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FSPersistent> object(c.make());
        auto file = MemoryOf(c.record);
        // The records end right after a count of 2^32 - 1, so a reader that compares the count
        // with the bytes left refuses it at once.
        EXPECT_NE(object->Load(2, 22, *file), 0) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Whole files

class SavedGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZVRegisterPersistentClasses());
        // Makes the scratch folder the root for relative paths, so the saved games folder of these
        // tests lies inside it and not in the real one.
        FSInitialize(UWideString(mFolder.Path().c_str()));
        std::filesystem::create_directories(SavedGames());
        gWorld.SetPlayerCount(3);
        const char* names[] = {"World", "Anna", "Bruno"};
        for (uint32_t i = 0; i < 3; ++i) {
            auto* player = new ZVPlayer(UWideString(names[i]), i);
            // Players 0 and 1 are human and 2 is not, so a load that lost the flag would be
            // noticed on one side or the other.
            player->SetHuman(i != 2);
            gWorld.SetPlayer(i, player);
        }
        gWorld.mLocalPlayer = 1;
        gWorld.mTeams = {ZVTeam(1, 2)};
        gWorld.SetRandomSeed(4242);
        gGameState.Clear();
        // Puts the hooks back to their defaults, so that none set by an earlier test, perhaps
        // pointing at that test's locals, is still called.
        ZVGetSavedGameSeams() = ZVSavedGameSeams();
    }
    void TearDown() override
    {
        // The thread goes first: saves still queued are written before it ends, and that should
        // happen while the folder and the world are still in place.
        gSaveLoadThreadManager.Stop();
        gGameState.Clear();
        gWorld.mTeams.clear();
        // The players are removed while their places still exist; the count is lowered to 0
        // afterwards.
        for (uint32_t i = 0; i < 3; ++i) gWorld.SetPlayer(i, nullptr);
        gWorld.SetPlayerCount(0);
        ZVGetSavedGameSeams() = ZVSavedGameSeams();
        FSInitialize(UWideString());
    }

    std::string SavedGames() const { return mFolder.Path() + "/data/Saved Games"; }
    std::string PathOf(const std::string& name) const { return SavedGames() + "/" + name; }

    long Save(const std::string& name, bool synchronous = true, uint32_t stamp = 77)
    {
        // The stamp ends up as the closing word of the file. With synchronous false the save goes
        // through the save/load thread, or is written at once if none runs.
        return ZVSaveGame(UWideString(name.c_str()), stamp, true, UWideString(kzvSavedGamesFolder), synchronous);
    }
    // Checks the file: 0 when it passes, else the string id of its text.
    long Check(const std::string& name)
    {
        FSFileSpec file(UWideString(PathOf(name).c_str()));
        UWideString message;
        const bool ok = ZVCheckSavedGameFile(file, message);
        file.Close();
        if (!ok) {
            // A refusal without a text would leave the player with an empty message, so this is
            // checked here for each file that a test puts through.
            EXPECT_NE(message.GetLength(), 0u);
        }
        return ok ? 0 : gLoadSaveErrorId;
    }
    long LoadInto(ZVGameState& state, const std::string& name)
    {
        FSFileSpec file(UWideString(PathOf(name).c_str()));
        // Loads into the state it is given, so a test can look at the result without touching
        // gGameState or the running world.
        return ZVLoadGameIntoState(state, file);
    }

    // The objects of a save, each in its saved form, by tag.
    std::map<uint32_t, Bytes> Records()
    {
        std::vector<FSPersistent*> objects;
        // The collected objects belong to the caller, which is why the loop deletes each one after
        // saving it.
        ZVCollectSavePersistents(objects);
        std::map<uint32_t, Bytes> records;
        for (FSPersistent* object : objects) {
            FSMemoryFile file;
            EXPECT_EQ(object->Save(kzvSaveVersionMajor, kzvSaveVersionMinor, file), 0) << object->GetTagID();
            records[uint32_t(object->GetTagID())] = ContentOf(file);
            delete object;
        }
        return records;
    }

    ScratchFolder mFolder;
};

// A file put together from its parts, so that each part can be damaged.
struct FileParts {
    uint32_t major = kzvSaveVersionMajor, minor = kzvSaveVersionMinor;
    // Also the order in which the tests lay down the chunks, so an index names the same tag in
    // both lists: 2 is tag 4, 4 is 6, 5 is 10, 7 is 13 and 8 is 5. Changing the order would shift
    // the damages to other chunks.
    std::vector<uint32_t> listed = {1, 2, 4, 3, 6, 10, 12, 13, 5, 7, 8, 11};
    std::vector<std::pair<uint32_t, Bytes>> chunks;  // tag, data
    // May be shorter than the chunk list. A chunk without an entry here gets the true size of its
    // data.
    std::vector<uint32_t> sizes;                     // stored sizes (empty: the data's)
    std::function<void(Bytes&)> changeBody;
    Bytes trailing;  // bytes after the closing word
    uint32_t chunkMinor = 22;  // the version each chunk's header names (2.x)

    // Lays the file out as a length word, the body, the closing word 77 and any trailing bytes.
    // The body is the header and then the chunks, each with 16 bytes in front of it: major, minor,
    // tag and size.
    Bytes Build() const
    {
        ZVPSaveGameHeader header;
        header.mMajor = major;
        header.mMinor = minor;
        header.mChunkIds = listed;
        FSMemoryFile headerFile;
        header.Save(2, 22, headerFile);
        Bytes body = ContentOf(headerFile);
        for (size_t i = 0; i < chunks.size(); ++i) {
            PutU32(body, 2);
            PutU32(body, chunkMinor);
            PutU32(body, chunks[i].first);
            PutU32(body, i < sizes.size() ? sizes[i] : uint32_t(chunks[i].second.size()));
            body.insert(body.end(), chunks[i].second.begin(), chunks[i].second.end());
        }
        // Runs before the length word is written, so the stated length always fits the changed
        // body and the damage has to be found further in.
        if (changeBody) changeBody(body);
        Bytes file;
        PutU32(file, uint32_t(body.size()));
        file.insert(file.end(), body.begin(), body.end());
        PutU32(file, 77);
        file.insert(file.end(), trailing.begin(), trailing.end());
        return file;
    }
};

TEST_F(SavedGameTest, ASaveReadsBackIntoTheGameState)
{
    ASSERT_EQ(Save("first.zvs"), 0);
    const Bytes file = ReadAll(PathOf("first.zvs"));
    ASSERT_GT(file.size(), 8u);
    // The first word gives the length of the body alone; itself and the closing word make up the
    // other 8 bytes.
    EXPECT_EQ(GetU32(file, 0), file.size() - 8);
    EXPECT_EQ(GetU32(file, file.size() - 4), 77u);
    EXPECT_EQ(Check("first.zvs"), 0);

    std::vector<float> progress;
    // The hook takes a lambda without captures, so the local vector is reached through a static
    // pointer. TearDown resets the hooks, so it is not called after the vector is gone.
    static std::vector<float>* sProgress = nullptr;
    sProgress = &progress;
    ZVGetSavedGameSeams().reportProgress = [](float value) { sProgress->push_back(value); };
    ESChecksum expected(true);
    // Taken from the running world before the load, to be compared with the checksum the file
    // carried.
    gWorld.GetChecksum(expected);

    ZVGameState state;
    ASSERT_EQ(LoadInto(state, "first.zvs"), 0);
    EXPECT_EQ(state.mLoadSucceeded, 1);
    EXPECT_EQ(state.mSavedMajor, 2u);
    EXPECT_EQ(state.mSavedMinor, kzvSaveVersionMinor);
    EXPECT_EQ(state.mRandomMapSeed, 4242u);
    EXPECT_EQ(state.mLocalPlayer, 1u);
    ASSERT_EQ(state.GetPlayerCount(), 3u);
    EXPECT_STREQ(static_cast<const char*>(state.GetPlayer(2)->GetName()), "Bruno");
    EXPECT_FALSE(dynamic_cast<ZVPlayer*>(state.GetPlayer(2))->IsHuman());
    EXPECT_TRUE(dynamic_cast<ZVPlayer*>(state.GetPlayer(1))->IsHuman());
    ASSERT_EQ(state.mTeams.size(), 1u);
    EXPECT_EQ(state.mTeams[0].GetMembers(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(state.mFileChecksum.GetTotalChecksum(), expected.GetTotalChecksum());
    EXPECT_NE(state.mMap, nullptr);
    EXPECT_NE(state.mCalamityHelper, nullptr);
    // Part of the loaded game is not applied by the load but queued. The six actions must run
    // without an error and leave the queue empty.
    EXPECT_EQ(state.mPendingActions.size(), 6u);
    EXPECT_EQ(state.RunPendingActions(), 0);
    EXPECT_TRUE(state.mPendingActions.empty());

    ASSERT_EQ(progress.size(), 12u);
    // Twelve steps that start at 0.1 and go up by a thirtieth, so the last one is 0.1 + 0.4 * 11 /
    // 12, about 0.467. Loading the file thus stays below 0.5.
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_FLOAT_EQ(progress[i], 0.1f + 0.4f * float(i) / 12.0f);
}

TEST_F(SavedGameTest, PackedChunksDecodeWithTheIndependentCodec)
{
    ASSERT_EQ(Save("packed.zvs"), 0);
    const Bytes whole = ReadAll(PathOf("packed.zvs"));
    // The same objects saved straight to memory, without packing. They are what each chunk of the
    // file must come back to.
    const std::map<uint32_t, Bytes> records = Records();
    auto body = MemoryOf(Bytes(whole.begin() + 4, whole.end() - 4));
    ZVPSaveGameHeader header;
    ASSERT_EQ(header.Load(kzvSaveVersionMajor, kzvSaveVersionMinor, *body), 0);
    int32_t position = 0;
    body->GetPosition(position);
    size_t packed = 0;
    // Walks the chunks by their sizes. The start is the length word plus the header, whose size is
    // known only from reading it; the last 4 bytes are the closing word and not a chunk.
    for (size_t at = 4 + size_t(position); at + 16 <= whole.size() - 4;) {
        const uint32_t tag = GetU32(whole, at + 8);
        const uint32_t size = GetU32(whole, at + 12);
        const Bytes data(whole.begin() + long(at + 16), whole.begin() + long(at + 16 + size));
        // A packed chunk starts with the mark PK01 and has its unpacked size at 4 and the packed
        // data from 12 on. Other chunks are compared as they stand.
        if (data.size() > 12 && std::memcmp(data.data(), "PK01", 4) == 0) {
            Bytes output;
            // Unpacked by the test's own codec, so a fault shared by the program's packer and
            // unpacker cannot cancel itself out.
            ASSERT_EQ(PeerExplode(Bytes(data.begin() + 12, data.end()), output), 0u) << tag;
            EXPECT_EQ(output, records.at(tag)) << tag;
            EXPECT_EQ(GetU32(data, 4), output.size()) << tag;
            ++packed;
        } else {
            EXPECT_EQ(data, records.at(tag)) << tag;
        }
        at += 16 + size;
    }
    // Without one packed chunk the loop would have shown nothing about packing.
    EXPECT_GT(packed, 0u);
}

TEST_F(SavedGameTest, EveryCutOfAFileIsRefusedAndLeavesTheStateEmpty)
{
    ASSERT_EQ(Save("whole.zvs"), 0);
    const Bytes whole = ReadAll(PathOf("whole.zvs"));
    // Every chunk boundary and a point inside each chunk, then a sweep.
    std::vector<size_t> cuts;
    // The step grows with the file and keeps the sweep to at most 400 cuts: 10000 bytes give a
    // step of 26 and 385 cuts.
    for (size_t at = 0; at + 1 < whole.size(); at += 1 + whole.size() / 400) cuts.push_back(at);
    size_t header = 4;
    {
        auto body = MemoryOf(Bytes(whole.begin() + 4, whole.end() - 4));
        ZVPSaveGameHeader read;
        ASSERT_EQ(read.Load(2, 22, *body), 0);
        int32_t position = 0;
        body->GetPosition(position);
        header += size_t(position);
    }
    for (size_t at = header; at + 16 <= whole.size() - 4;) {
        // Three cuts for a chunk: at its start, 7 bytes into its 16-byte head, and after the first
        // byte of its data.
        cuts.push_back(at);
        cuts.push_back(at + 7);
        cuts.push_back(at + 17);
        at += 16 + GetU32(whole, at + 12);
    }
    // The stamp may be missing: a file cut after the body still loads.
    const Bytes noStamp(whole.begin(), whole.end() - 4);
    mFolder.Put("data/Saved Games/nostamp.zvs", noStamp);
    EXPECT_EQ(Check("nostamp.zvs"), 0);

    for (size_t at : cuts) {
        // From here on the body is whole and just the stamp suffers, and such a file may load, as
        // shown above.
        if (at >= whole.size() - 4) continue;
        mFolder.Put("data/Saved Games/cut.zvs", Bytes(whole.begin(), whole.begin() + long(at)));
        EXPECT_EQ(Check("cut.zvs"), kzvslSaveGameInvalid) << "cut at " << at;
        ZVGameState state;
        EXPECT_EQ(LoadInto(state, "cut.zvs"), 9) << "cut at " << at;
        // The failed load must leave nothing half done: no map, no players and no queued action
        // that a later start could run.
        EXPECT_EQ(state.mMap, nullptr);
        EXPECT_EQ(state.GetPlayerCount(), 0u);
        EXPECT_TRUE(state.mPendingActions.empty());
    }
}

TEST_F(SavedGameTest, DamagedFilesGiveTheirTextAndTheRunningGameStays)
{
    const std::map<uint32_t, Bytes> records = Records();
    auto good = [&records] {
        FileParts parts;
        // Follows the listed order, so positions in the chunk list and in the id list agree until
        // a case changes one of them.
        for (uint32_t tag : parts.listed) parts.chunks.push_back({tag, records.at(tag)});
        return parts;
    };
    auto withChunk = [&](uint32_t tag, Bytes data) {
        FileParts parts = good();
        for (auto& chunk : parts.chunks)
            if (chunk.first == tag) chunk.second = std::move(data);
        return parts;
    };
    auto u32s = [](std::initializer_list<uint32_t> values) {
        Bytes bytes;
        for (uint32_t v : values) PutU32(bytes, v);
        return bytes;
    };
    auto playerRecord = [&](uint32_t n, uint32_t count, uint32_t local, uint32_t kind) {
        Bytes bytes = u32s({n, count, local, kind});
        // The zeros make sure the record is long enough, so a refusal is due to the false count
        // and not to a lack of bytes.
        bytes.resize(bytes.size() + 4096);  // room for what the counts claim
        return bytes;
    };

    struct Case {
        const char* name;
        FileParts parts;
        // Two stages can refuse a file. The check looks at the version, the ids and the sizes and
        // names a text; damage inside a chunk passes with 0 here and is caught by the load.
        long check;  // the text's string id; 0 when the file passes the check
    };
    std::vector<Case> cases;
    cases.push_back({"the parts as written", good(), 0});
    {
        FileParts p = good();
        p.major = 2, p.minor = kzvSaveVersionMinor + 1;
        cases.push_back({"a newer minor version", p, kzvslSaveGameTooNew});
        p.major = 3, p.minor = 0;
        cases.push_back({"version (3, 0)", p, kzvslSaveGameTooNew});
        p.major = 1, p.minor = 181;
        cases.push_back({"version (1, 181)", p, kzvslSaveGameInvalid});
    }
    {
        FileParts p = good();
        // Tag 0 is refused by the check, while the unused tag 9 in the next case passes it and
        // fails in the load.
        p.listed[3] = 0;
        cases.push_back({"tag 0 listed", p, kzvslInvalidChunk});
        p = good();
        p.listed[7] = 9;
        cases.push_back({"tag 9 listed", p, 0});
        p = good();
        p.listed.push_back(6);
        // The repeated chunk is valid in itself and also listed, so the repetition is the one
        // thing wrong.
        p.chunks.push_back({6, records.at(6)});
        cases.push_back({"a second 6", p, kzvslChunkMissingOrRepeated});
        p = good();
        // Position 2 holds tag 4, the map, which has to be there. It is taken out of both lists,
        // so they still agree with each other.
        p.listed.erase(p.listed.begin() + 2);
        p.chunks.erase(p.chunks.begin() + 2);
        cases.push_back({"no map", p, kzvslChunkMissingOrRepeated});
        p = good();
        // Position 7 holds tag 13, which may be absent; this file also loads.
        p.listed.erase(p.listed.begin() + 7);
        p.chunks.erase(p.chunks.begin() + 7);
        cases.push_back({"no zones (optional)", p, 0});
    }
    {
        FileParts p = good();
        // The 53 added ids bring the list to 65, one more than the most that is allowed.
        p.listed.resize(65, 1);
        cases.push_back({"K above 64", p, kzvslSaveGameInvalid});
        p = good();
        p.chunks[7].first = 9;
        cases.push_back({"a chunk tagged 9", p, 0});
        p = good();
        // The chunk in place 4 is listed as 6 but calls itself 10. The check compares no tags
        // between the two, so the load has to find this.
        p.chunks[4].first = 10;
        cases.push_back({"chunk tag unlike its listed id", p, 0});
        p = good();
        p.sizes.assign(p.chunks.size(), 0);
        // The true sizes are filled in first so that the one at place 5 is the only false one. Its
        // two values sit on either side of the sign bit: 0x80000000 would be negative as a signed
        // word.
        for (size_t i = 0; i < p.chunks.size(); ++i) p.sizes[i] = uint32_t(p.chunks[i].second.size());
        p.sizes[5] = 0x7FFFFFFFu;
        cases.push_back({"chunk size 0x7FFFFFFF", p, kzvslSaveGameInvalid});
        p.sizes[5] = 0x80000000u;
        cases.push_back({"chunk size 0x80000000", p, kzvslSaveGameInvalid});
        p = good();
        p.changeBody = [](Bytes& body) { body.resize(body.size() / 2); };
        cases.push_back({"N past the file", p, kzvslSaveGameInvalid});
        p = good();
        // A long tail and then a single byte, since the file has to end exactly at the closing
        // word.
        p.trailing.assign(4096, 0x5A);
        cases.push_back({"bytes after the closing word", p, kzvslSaveGameInvalid});
        p.trailing.assign(1, 0);
        cases.push_back({"a byte after the closing word", p, kzvslSaveGameInvalid});
    }
    cases.push_back({"18 players", withChunk(5, playerRecord(18, 3, 0, 0)), 0});
    cases.push_back({"player kind 3", withChunk(5, playerRecord(1, 1, 0, 3)), 0});
    cases.push_back({"local index 99", withChunk(5, playerRecord(1, 3, 99, 0)), 0});
    cases.push_back({"player count 2^32 - 1", withChunk(5, playerRecord(0xFFFFFFFFu, 3, 0, 0)), 0});
    {
        Bytes checksum{0};
        // The count follows the one flag byte, here 0.
        PutU32(checksum, 0xFFFFFFFFu);
        cases.push_back({"checksum entries 2^32 - 1", withChunk(1, checksum), 0});
        Bytes world = records.at(7);
        // The world record begins with the number of its teams, so four bytes of 0xFF claim 2^32 -
        // 1 of them while the rest stays as saved.
        world[0] = world[1] = world[2] = world[3] = 0xFF;
        cases.push_back({"teams 2^32 - 1", withChunk(7, world), 0});
        // A packed block whose stated size is false.
        Bytes packed = {'P', 'K', '0', '1'};
        // The block claims to unpack to almost 2 GB but has 24 bytes behind this word.
        PutU32(packed, 0x7FFFFFF0u);
        packed.resize(packed.size() + 24, 0x5A);
        cases.push_back({"false PK01 size", withChunk(7, packed), 0});
        // Three bytes are one short of the four a seed needs.
        cases.push_back({"empty seed chunk", withChunk(2, Bytes{1, 2, 3}), 0});
    }

    ESChecksum before(true);
    gWorld.GetChecksum(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.Put("data/Saved Games/damaged.zvs", c.parts.Build());
        EXPECT_EQ(Check("damaged.zvs"), c.check);
        ZVGameState state;
        const long loaded = LoadInto(state, "damaged.zvs");
        // The two exempted cases are the ones meant to load. The others with a check of 0 are
        // damaged inside and must end with 9.
        if (c.check == 0 && std::string(c.name) != "the parts as written" && std::string(c.name) != "no zones (optional)") {
            EXPECT_EQ(loaded, 9);
        }
        if (loaded != 0) {
            EXPECT_EQ(state.mMap, nullptr);
            EXPECT_EQ(state.GetPlayerCount(), 0u);
        }
        // The game in progress saw none of it.
        gGameState.WriteLock();
        gGameState.Clear();
        gGameState.WriteUnlock();
        if (c.check != 0) {
            // Files the check refuses also go through the full load, the way the program takes.
            // The rest are left out, as a sound one would really replace the game state.
            EXPECT_NE(ZVLoadGame(UWideString("damaged.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 0);
        }
        ESChecksum after(true);
        gWorld.GetChecksum(after);
        // The checksum of the world is the same after each case as before the first, so no refused
        // file has reached the running game.
        EXPECT_EQ(after.GetTotalChecksum(), before.GetTotalChecksum());
        EXPECT_EQ(gWorld.GetPlayer(1)->GetName(), UWideString("Anna"));
    }
}

// A map record whose first tile remembers the image of a unit of player 1,
// as a tile the player lost sight of does.
Bytes WithRememberedImage(Bytes map, uint32_t playerCount)
{
    // Three words come before the tiles. The zero bytes after them are skipped until the first
    // mark of a tile that is present.
    size_t at = 12;  // the sizes and the player count
    while (at < map.size() && map[at] == 0) ++at;
    EXPECT_LT(at, map.size());
    EXPECT_EQ(map[at], 1u) << "a tile";
    // The sight counts are packed two to a word. For 3 players that is (3 + 1) / 2 = 2 words, so
    // the image count lies 1 + 4 + 8 = 13 bytes behind the mark.
    at += 1 + 4 + 4 * ((playerCount + 1) / 2);  // present, kind, sight counts
    EXPECT_EQ(GetU32(map, at), 0u) << "no images yet";
    Bytes image = {1, 0, 0, 0, 0};  // one image, of a simple unit
    PutU32(image, 5001);            // the unit's id
    PutU32(image, 1);               // its player
    // The 4-byte count of 0 gives way to 13 bytes: a count of 1, one byte for the kind of unit,
    // the unit's id and its player. The record grows by 9 bytes.
    map.erase(map.begin() + long(at), map.begin() + long(at) + 4);
    map.insert(map.begin() + long(at), image.begin(), image.end());
    return map;
}

// A float a saved game supplies outside what its field can take (not
// finite, or beyond its range) fails the load where it is read, with the
// file's text, and whatever the load queued before it (the remembered images
// of the map's tiles) is released.
TEST_F(SavedGameTest, FloatsOutOfTheirRangeFailTheLoadAndReleaseWhatItQueued)
{
    // Both are exact as floats (5/16 and 125/16) and unusual enough to occur once in their record,
    // which the replacing below insists on.
    constexpr float kRed = 0.3125f, kHeight = 7.8125f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    gWorld.GetPlayer(1)->SetColor(GEColor(kRed, 0.5f, 0.5f));
    auto* map = new ZVMap(8, 8, 3, 0);
    map->GetTerrainMesh()->SetZ(4, 4, kHeight);
    gWorld.SetMap(map);
    const std::map<uint32_t, Bytes> records = Records();
    // The map has served its purpose once the records are taken, and the loads that follow make
    // their own.
    gWorld.SetMap(nullptr);

    auto camera = [](float x, float y, float z) {
        Bytes bytes;
        for (float v : {x, y, z}) {
            const Bytes one = floatbytes::BytesOf(v);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        return bytes;
    };
    struct Case {
        const char* name;
        uint32_t tag;  // the record damaged (0: none)
        std::function<void(Bytes&)> damage;
        bool loads;
    };
    // The search must replace exactly one float. None or several would mean that the case does not
    // damage what its name says.
    auto red = [&](float to) { return [=](Bytes& b) { ASSERT_EQ(floatbytes::Replace(b, kRed, to), 1u); }; };
    auto height = [&](float to) { return [=](Bytes& b) { ASSERT_EQ(floatbytes::Replace(b, kHeight, to), 1u); }; };
    // The camera record is just three floats, so it is replaced whole instead of being searched.
    auto look = [&](float x, float y, float z) { return [=](Bytes& b) { b = camera(x, y, z); }; };
    const Case cases[] = {
        {"the records as written", 0, nullptr, true},
        {"a camera point on the map's far edge", kzvcidCamera, look(8.0f, 8.0f, 3.0f), true},
        {"a camera point that is not a number", kzvcidCamera, look(nan, 4.0f, 0.0f), false},
        {"a camera point at infinity", kzvcidCamera, look(4.0f, -inf, 0.0f), false},
        {"a camera point far beyond any map", kzvcidCamera, look(1.5e11f, 4.0f, 0.0f), false},
        {"a player's colour channel that is not a number", kzvcidPlayers, red(nan), false},
        {"a player's colour channel beyond full", kzvcidPlayers, red(1.5f), false},
        {"a player's colour channel of 1e30", kzvcidPlayers, red(1e30f), false},
        {"a player's colour channel below none", kzvcidPlayers, red(-0.25f), false},
        {"a tile elevation of 1e29", kzvcidMap, height(1e29f), false},
        {"a tile elevation of -1e29", kzvcidMap, height(-1e29f), false},
        {"a tile elevation that is not a number", kzvcidMap, height(nan), false},
    };
    static std::vector<std::string>* sTexts = nullptr;
    std::vector<std::string> texts;
    sTexts = &texts;
    ZVGetSavedGameSeams().reportGameState = [](const UWideString& text) {
        sTexts->push_back(static_cast<const char*>(text));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileParts parts;
        // The records were saved in the present format, so the chunk heads have to name it; the
        // default of 22 would have them read as an older layout.
        parts.chunkMinor = kzvSaveVersionMinor;
        for (uint32_t tag : parts.listed) {
            Bytes data = records.at(tag);
            // The image goes into the map in each case, before the damage, so that a failing load
            // has something queued which it must release.
            if (tag == kzvcidMap) data = WithRememberedImage(data, 3);
            if (tag == c.tag) c.damage(data);
            parts.chunks.push_back({tag, data});
        }
        const Bytes bytes = parts.Build();
        {
            std::ofstream out(PathOf("floats.zvs"), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        }
        texts.clear();
        ZVGameState state;
        const long result = LoadInto(state, "floats.zvs");
        if (c.loads) {
            EXPECT_EQ(result, 0);
            EXPECT_NE(state.mMap, nullptr);
            // The image waits for the world's start to repair it.
            EXPECT_EQ(gDoppelgangerManager.GetQueuedImageCount(), 1u);
            // The queue is global. It is emptied here so that the next case starts from 0 and its
            // count speaks for itself.
            gDoppelgangerManager.DiscardQueuedImages();
            continue;
        }
        EXPECT_EQ(result, 9);
        EXPECT_EQ(state.mLoadSucceeded, 0);
        EXPECT_EQ(state.mMap, nullptr);
        EXPECT_EQ(state.GetPlayerCount(), 0u);
        // One text and no more: the refusal is reported once, whichever record held the bad float.
        EXPECT_EQ(texts, (std::vector<std::string>{"Load game file is corrupt."}));
        EXPECT_EQ(gDoppelgangerManager.GetQueuedImageCount(), 0u) << "the failed load released its images";
        // Should the expectation above fail, the leftover images still do not carry over into the
        // next case.
        gDoppelgangerManager.DiscardQueuedImages();
    }
}

// A scenario's texts go with its manager: a saved game of a scenario keeps
// its briefing. Its record holds them from 2.32 on; a game saved before
// (its manager's record empty) takes the copy its header carries.
TEST_F(SavedGameTest, TheScenarioManagerKeepsTheBriefingTexts)
{
    ZVSMMediaStrings media;
    media.mScenarioName = "The Ford";
    media.mHints = "Wall the ford.";
    media.mHistory = "Two towns.";
    media.mInstructions = "Hold the ford.";
    auto* scenario = new ZVScenarioManager;
    scenario->mMediaStrings = media;
    gWorld.SetScenarioManager(scenario);
    ASSERT_EQ(Save("scenario.zvs"), 0);
    {
        // The last format that kept the texts as a list, patched below.
        ZVOlderSaveFormat older(46);
        // Written while `older` is in scope, so the file is in the 2.46 format that the patch at
        // the end of the test looks for.
        ASSERT_EQ(Save("scenario46.zvs"), 0);
    }
    // Removed before the loads, so the texts found afterwards come from the file and not from the
    // running world.
    gWorld.SetScenarioManager(nullptr);
    {
        ZVGameState state;
        ASSERT_EQ(LoadInto(state, "scenario.zvs"), 0);
        ASSERT_NE(state.mScenarioManager, nullptr);
        EXPECT_TRUE(state.mScenarioManager->mMediaStrings == media);
    }
    // The record by version: the texts from 2.32, nothing before.
    for (uint32_t minor : {31u, 32u}) {
        ZVScenarioManager saved;
        saved.mMediaStrings = media;
        FSMemoryFile file;
        ASSERT_EQ(saved.Save(2, minor, file), 0);
        const Bytes record = ContentOf(file);
        // A 2.31 manager record has no bytes at all. The load still succeeds and simply leaves the
        // texts empty.
        EXPECT_EQ(record.empty(), minor < 32) << minor;
        ZVScenarioManager loaded;
        auto memory = MemoryOf(record);
        ASSERT_EQ(loaded.Load(2, minor, *memory), 0);
        EXPECT_EQ(loaded.mMediaStrings == media, minor >= 32) << minor;
    }
    // The same game as a 2.31 file (its header's and its manager chunk's
    // version words 2.31): the manager's record is not read for texts, the
    // header's copy is taken.
    Bytes bytes = ReadAll(PathOf("scenario46.zvs"));
    // Writes 31 over a minor version word, lowest byte first. It changes no length, so the sizes
    // and offsets of the file stay valid.
    auto setMinor = [&bytes](size_t at) {
        for (size_t i = 0; i < 4; ++i) bytes[at + i] = uint8_t(31u >> (8 * i));
    };
    size_t header = 0;
    // Looks for the word pair 2, 46 one byte at a time, starting behind the length word. As the
    // search begins at 4, a result of 0 can serve as not found.
    for (size_t i = 4; i + 8 <= bytes.size() && header == 0; ++i)
        if (GetU32(bytes, i) == kzvSaveVersionMajor && GetU32(bytes, i + 4) == 46u) header = i;
    ASSERT_NE(header, 0u);
    setMinor(header + 4);
    size_t chunk = 0;
    // A chunk is recognised by three words in a row: major, minor and the manager's tag. The
    // search starts behind the header's version so that it does not hit that pair again.
    for (size_t i = header + 8; i + 12 <= bytes.size() && chunk == 0; ++i)
        if (GetU32(bytes, i) == kzvSaveVersionMajor && GetU32(bytes, i + 4) == 46u &&
            GetU32(bytes, i + 8) == kzvcidScenarioManager)
            chunk = i;
    ASSERT_NE(chunk, 0u);
    setMinor(chunk + 4);
    mFolder.Put("data/Saved Games/older.zvs", bytes);
    EXPECT_EQ(Check("older.zvs"), 0);
    ZVGameState state;
    ASSERT_EQ(LoadInto(state, "older.zvs"), 0);
    ASSERT_NE(state.mScenarioManager, nullptr);
    // The texts equal those of the original although the manager's chunk was read as a version
    // without them, so they came from the header.
    EXPECT_TRUE(state.mScenarioManager->mMediaStrings == media);
}

TEST_F(SavedGameTest, TheScenarioTestFollowsTheNameBeingLoaded)
{
    struct Case {
        const char* name;
        bool scenario;
    } const cases[] = {{"a.scn", true}, {"B.SCN", true}, {"a.scn.zvs", false}, {"scn", false}};
    // The extension counts in either case, but it must be the last one and must follow a dot:
    // "a.scn.zvs" is a saved game and "scn" has no extension.
    for (const Case& c : cases) EXPECT_EQ(ZVIsScenarioFileName(UWideString(c.name)), c.scenario) << c.name;
    EXPECT_FALSE(ZVIsLoadingScenarioFile());
}

TEST_F(SavedGameTest, TheSoundComesBackAfterAFailedLoad)
{
    // Static, because the two hooks are lambdas without captures and both need to reach the same
    // volume.
    static float sVolume = 0.8f;
    ZVGetSaveLoadOperationSeams().getMasterVolume = [] { return sVolume; };
    ZVGetSaveLoadOperationSeams().setMasterVolume = [](float volume) { sVolume = volume; };
    mFolder.Put("data/Saved Games/broken.zvs", {1, 2, 3, 4, 5});
    EXPECT_EQ(ZVLoadGame(UWideString("broken.zvs"), true, true, UWideString(kzvSavedGamesFolder), false), 9);
    // Compared exactly, since the volume is put back from a kept copy and not calculated. The same
    // holds after the save and the successful load below.
    EXPECT_EQ(sVolume, 0.8f);
    ASSERT_EQ(Save("good.zvs"), 0);
    EXPECT_EQ(sVolume, 0.8f);
    EXPECT_EQ(ZVLoadGame(UWideString("good.zvs"), false, true, UWideString(kzvSavedGamesFolder), false), 0);
    EXPECT_EQ(sVolume, 0.8f);
    EXPECT_EQ(gLastLoadedGameName, UWideString("good.zvs"));
    // TearDown resets the other set of hooks but not this one, so the test has to do it.
    ZVGetSaveLoadOperationSeams() = ZVSaveLoadOperationSeams();
}

TEST_F(SavedGameTest, TheHostShowsTheLoadingFormOnlyAroundALoudLoad)
{
    static std::string sCalls;
    static bool sHost = false;
    ZVSaveLoadOperationSeams& seams = ZVGetSaveLoadOperationSeams();
    seams.isHost = [] { return sHost; };
    seams.showLoadingForm = [] { sCalls += "L"; };
    seams.showMainGameForm = [] { sCalls += "M"; };
    seams.refreshSelection = [] { sCalls += "S"; };
    struct Case {
        int mode;
        bool quiet;
        bool host;
        // The letters come from both calls together. A loud load on the host (mode 1) shows the
        // loading form at the start and the game form at the end; a save (mode 0) just refreshes
        // the selection, quiet or not.
        const char* calls; // begin's, then end's
    } const cases[] = {
        {1, false, true, "LM"}, {1, true, true, ""}, {1, false, false, ""},
        {0, false, true, "S"},  {0, true, false, "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + (c.quiet ? " quiet" : " loud") + (c.host ? " host" : ""));
        sCalls.clear();
        sHost = c.host;
        EXPECT_EQ(ZVBeginSaveLoad(c.mode, c.quiet), 0);
        EXPECT_EQ(ZVEndSaveLoad(c.mode, c.quiet), 0);
        EXPECT_EQ(sCalls, c.calls);
    }
    // A save refreshes the selection once, when it ends.
    sCalls.clear();
    ASSERT_EQ(Save("selection.zvs"), 0);
    EXPECT_EQ(sCalls, "S");
    // Resets the hooks through the reference. The callbacks would otherwise stay in place for
    // later tests.
    seams = ZVSaveLoadOperationSeams();
}

TEST_F(SavedGameTest, SavesThatCannotReplaceTheFileSayWhy)
{
    mFolder.Put("data/Saved Games/locked.zvs", {1, 2, 3});
    ::chmod(PathOf("locked.zvs").c_str(), 0444);
    // Run as root the file can be written in spite of its mode, and there would be no refusal to
    // test, so this part is then passed over.
    if (::access(PathOf("locked.zvs").c_str(), W_OK) != 0) {
        EXPECT_NE(Save("locked.zvs"), 0);
        EXPECT_EQ(gLoadSaveErrorId, kzvslCannotDelete);
        EXPECT_EQ(ReadAll(PathOf("locked.zvs")), (Bytes{1, 2, 3}));
    }
    // The folder is absent, so the save fails when it creates its file and not when it replaces
    // one; the two have different texts.
    EXPECT_NE(ZVSaveGame(UWideString("x.zvs"), 1, true, UWideString("no such folder\\"), true), 0);
    EXPECT_EQ(gLoadSaveErrorId, kzvslCannotCreate);
    EXPECT_NE(ZVLoadGame(UWideString("absent.zvs"), false, true, UWideString(kzvSavedGamesFolder), false), 0);
    EXPECT_EQ(gLoadSaveErrorId, kzvslCannotOpen);
}

TEST_F(SavedGameTest, AGameThatCannotBeCapturedIsNotSavedAndKeepsTheOldFile)
{
    ASSERT_EQ(Save("old.zvs"), 0);
    const Bytes old = ReadAll(PathOf("old.zvs"));
    // No players: the player chunk cannot be written.
    for (uint32_t i = 0; i < 3; ++i) gWorld.SetPlayer(i, nullptr);
    // The queued way must also fail in the call itself: the game is captured before anything is
    // queued, so the caller hears of it.
    for (bool synchronous : {true, false}) {
        // Cleared so that the id checked below comes from this round and not from the one before.
        gLoadSaveErrorId = 0;
        EXPECT_NE(Save("old.zvs", synchronous), 0);
        EXPECT_EQ(gLoadSaveErrorId, kzvslSaveFailed);
        EXPECT_EQ(ReadAll(PathOf("old.zvs")), old);
    }
}

TEST_F(SavedGameTest, AFullDiskFailsTheSaveWithItsTextAndKeepsTheOldFile)
{
    ASSERT_EQ(Save("kept.zvs"), 0);
    const Bytes old = ReadAll(PathOf("kept.zvs"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without this the signal for going over the limit would kill the child before it could
        // report a failed write.
        std::signal(SIGXFSZ, SIG_IGN);
        // Sixty-four bytes stand in for a full disk: the save can begin its file but cannot finish
        // it. The limit applies to the child alone.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A fork copies the calling thread alone, so the child must not count on a writer thread
        // of its parent.
        gSaveLoadThreadManager.Stop();
        const long result = Save("kept.zvs");
        ::_exit(result == kzvSaveWriteFailed && gLoadSaveErrorId == kzvslSaveFailed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Failed expectations in the child would not reach this process, so its verdict comes back as
    // the exit code: 0 for the right error and the right text.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(PathOf("kept.zvs")), old);
    EXPECT_EQ(Check("kept.zvs"), 0);
}

// The writer runs as a process of its own (this program started again): a
// forked copy would share this process's lock and event descriptors, and a
// kill while it holds one would take it from this process too.
constexpr const char* kWriterFolderVariable = "ZV_SAVE_WRITER_FOLDER";

TEST_F(SavedGameTest, AWriterKilledAtAnyMomentLeavesAValidFile)
{
    // A valid file is there before the first round, so a writer killed before it has finished any
    // save must still leave one.
    ASSERT_EQ(Save("loop.zvs"), 0);
    const std::string started = mFolder.Path() + "/started";
    uint32_t draw = 12345;
    for (int round = 0; round < 50; ++round) {
        // The marker of the last round has to go, or the wait below would end before the new
        // writer is ready.
        std::filesystem::remove(started);
        // /proc/self/exe is the running test program, and the filter limits it to the writer test.
        // The variable tells that test which folder to use.
        const pid_t child = SpawnChildProcess({"/proc/self/exe", "--gtest_filter=SavedGameWriterProcess.*"},
                                              {{kWriterFolderVariable, mFolder.Path()}}, "/dev/null", true);
        ASSERT_GE(child, 0);
        // Waits up to 2000 times 5 ms, about ten seconds, for the writer to be set up. Without
        // this the kill would mostly hit its start and not a save.
        for (int wait = 0; wait < 2000 && !std::filesystem::exists(started); ++wait) ::usleep(5000);
        // A small generator with a fixed start gives the same pauses in each run; its upper bits
        // choose between 0 and 3999 microseconds.
        draw = draw * 214013u + 2531011u;
        ::usleep((draw >> 16) % 4000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(Check("loop.zvs"), 0) << "round " << round;
    }
}

TEST(SavedGameWriterProcess, SavesInALoopUntilKilled)
{
    const char* folder = std::getenv(kWriterFolderVariable);
    // In an ordinary run of the tests the variable is not set, and the endless loop below must not
    // be entered.
    if (folder == nullptr) GTEST_SKIP() << "runs only as the writer of the kill test";
    ASSERT_TRUE(ZVRegisterPersistentClasses());
    FSInitialize(UWideString(folder));
    gWorld.SetPlayerCount(2);
    gWorld.SetPlayer(0, new ZVPlayer(UWideString("World"), 0));
    gWorld.SetPlayer(1, new ZVPlayer(UWideString("Anna"), 1));
    // Written last, when the folder, the classes and the players are ready. From here on a kill
    // falls into the saving.
    std::ofstream(std::string(folder) + "/started") << "1";
    // Has no end of its own; the parent stops it with SIGKILL. The changing stamp makes successive
    // files differ.
    for (uint32_t stamp = 0;; ++stamp)
        ZVSaveGame(UWideString("loop.zvs"), stamp, true, UWideString(kzvSavedGamesFolder), true);
}

TEST_F(SavedGameTest, QueuedSavesAreWrittenBeforeWaitUntilIdleReturnsAndAtQuit)
{
    // With no thread there is nothing to wait for, so the call must return at once with success
    // instead of blocking.
    EXPECT_EQ(gSaveLoadThreadManager.WaitUntilIdle(), 0);  // no thread yet
    ASSERT_TRUE(ZVStartSaveLoadThread());
    EXPECT_EQ(Save("one.zvs", false), 0);
    EXPECT_EQ(Save("two.zvs", false), 0);
    // This is the promise under test: when the call returns, both queued files are complete and
    // can be checked without any further wait.
    EXPECT_EQ(gSaveLoadThreadManager.WaitUntilIdle(), 0);
    EXPECT_EQ(Check("one.zvs"), 0);
    EXPECT_EQ(Check("two.zvs"), 0);

    // A null node is ignored; saves still queued when the thread quits are
    // written before it ends.
    gSaveLoadThreadManager.Post(kzvSaveLoadQueueNode, nullptr, nullptr);
    // No wait follows, so this save may still be in the queue when the thread is told to stop.
    EXPECT_EQ(Save("three.zvs", false), 0);
    EXPECT_FALSE(ZVStopSaveLoadThread());
    EXPECT_EQ(Check("three.zvs"), 0);
    EXPECT_EQ(gSaveLoadThreadManager.WaitUntilIdle(), 0);  // stopped

    // Without the thread a queued save is written at once.
    EXPECT_EQ(Save("four.zvs", false), 0);
    EXPECT_EQ(Check("four.zvs"), 0);
}

TEST_F(SavedGameTest, APostRightAfterStartIsHandled)
{
    // Starts and stops twenty times, since a post that arrives before the new thread is listening
    // would be lost in some rounds only, and the wait would then not come back.
    for (int round = 0; round < 20; ++round) {
        gSaveLoadThreadManager.Start();
        EXPECT_EQ(gSaveLoadThreadManager.WaitUntilIdle(), 0);
        gSaveLoadThreadManager.Stop();
    }
}

TEST_F(SavedGameTest, OneChunkComesOutOfAFileOnTheDataPath)
{
    ASSERT_EQ(Save("single.zvs"), 0);
    FSPersistent* object = nullptr;
    // Without a data path nothing is found.
    EXPECT_NE(ZVLoadChunkFromSavedGame(UWideString("single.zvs"), kzvcidRandomMapSeed, object), 0);
    // The pointer handed in must still be null after the failure, so a caller cannot take it for a
    // loaded chunk.
    EXPECT_EQ(object, nullptr);
}

TEST_F(SavedGameTest, ARecordingIsReadOnlyWhenThisVersionMadeIt)
{
    ASSERT_EQ(Save("start.zvs"), 0);
    const Bytes savedGame = ReadAll(PathOf("start.zvs"));
    auto recording = [&](const UWideString& version) {
        // The start of a recording is a version block followed by a complete saved game, so a real
        // save is used and just the version changes between the cases.
        const std::vector<unsigned char> start = ZVRecordedGame::EncodeStart(version, savedGame);
        return Bytes(start.begin(), start.end());
    };
    auto open = [&](const Bytes& bytes, uint32_t& leading) {
        const std::string path = mFolder.Put("data/Saved Games/game.zvr", bytes);
        FSFileSpec file(UWideString(path.c_str()));
        UWideString message;
        const bool ok = ZVLoadGameFileHeader(file, message, leading);
        if (ok) {
            // The file stands where the saved game begins.
            uint32_t length = 0;
            // The next word read has to be the saved game's own length word. This shows that the
            // header was passed over exactly, neither short nor too far.
            EXPECT_EQ(file.Read(length), 0);
            EXPECT_EQ(length, GetU32(savedGame, 0));
        }
        file.Close();
        return ok ? 0 : gLoadSaveErrorId;
    };
    uint32_t leading = 0;
    EXPECT_EQ(open(recording(ZVServer::GetVersionText()), leading), 0);
    // On success `leading` returns the first word of the recording.
    EXPECT_EQ(leading, GetU32(recording(ZVServer::GetVersionText()), 0));
    EXPECT_EQ(open(recording(UWideString("v0.9.0001")), leading), kzvslRecordingOtherVersion);
    // A version block longer than a version line, and a cut one.
    Bytes longBlock = recording(ZVServer::GetVersionText());
    // In little-endian order the two bytes make 0x1001, so the block claims at least 4097 bytes.
    longBlock[4] = 0x01;
    longBlock[5] = 0x10;
    EXPECT_EQ(open(longBlock, leading), kzvslCannotOpen);
    // Six bytes end in the middle of the second word, so the length of the version block cannot
    // even be read.
    EXPECT_EQ(open(Bytes(longBlock.begin(), longBlock.begin() + 6), leading), kzvslCannotOpen);
}

// A recorded game starts from its starting state, its players controlled
// from the recorded slots; a recording damaged anywhere starts nothing.
TEST_F(SavedGameTest, ARecordingStartsFromItsStartingStateWithTheRecordedSlots)
{
    ASSERT_EQ(Save("start.zvs"), 0);
    const Bytes savedGame = ReadAll(PathOf("start.zvs"));
    const std::vector<unsigned char> start = ZVRecordedGame::EncodeStart(ZVServer::GetVersionText(), savedGame);
    // Three players but two slots: the world's own player 0 has none, and the slot block below
    // therefore holds two bytes, for players 1 and 2.
    ASSERT_EQ(ZVRecordedGame::SlotPlayers(gWorld.GetPlayerCount()), 2u);
    // A start time and no record yet; a record's head cut short after it.
    Bytes stream;
    PutU32(stream, 1000);
    // The start time is followed by one more word and a single byte, so a record begins but its
    // head does not end.
    Bytes cut = stream;
    PutU32(cut, 250);
    cut.push_back(12);
    // The slot block, then the ticks the recorded game took before its stream.
    auto recording = [&](const Bytes& slots, const Bytes& rest) {
        Bytes bytes(start.begin(), start.end());
        bytes.insert(bytes.end(), slots.begin(), slots.end());
        // The tick count is one word between the slots and the stream. The value 37 is looked for
        // again when the opening is read.
        PutU32(bytes, 37);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
        return bytes;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        bool starts;
    };
    const Case cases[] = {
        {"whole", recording({kneSlotHost, 9}, stream), true},
        {"the host's slot missing", recording({9, 10}, stream), false},
        {"a record cut short", recording({kneSlotHost, 9}, cut), false},
        {"the slot block cut short", Bytes(start.begin(), start.end()), false},
        {"the tick count cut short", [&] {
             Bytes bytes(start.begin(), start.end());
             // Both slots are there, then just two of the four bytes of the tick count.
             bytes.insert(bytes.end(), {kneSlotHost, 9, 37, 0});
             return bytes;
         }(), false},
    };
    for (const Case& c : cases) {
        mFolder.Put("data/Saved Games/game.zvr", c.bytes);
        ZVGameOptions options;
        options.mGameKind = 5;
        options.mMapType = UWideString("game.zvr");
        ZVGameState state;
        UWideString error;
        // A refused recording must also give a reason, which is checked below; the state's players
        // are looked at just for the one that starts.
        EXPECT_EQ(state.StartGame(options, error), c.starts) << c.name << ": " << static_cast<const char*>(error);
        if (!c.starts) {
            EXPECT_NE(error.GetLength(), 0u) << c.name;
            continue;
        }
        ASSERT_EQ(state.mPlayers.size(), 3u);
        EXPECT_EQ(state.mPlayers[1]->GetName(), UWideString("Anna"));
        // The first byte of the slot block belongs to player 1 and the second to player 2.
        EXPECT_EQ(state.mPlayers[1]->GetControllingSlot(), kneSlotHost);
        EXPECT_EQ(state.mPlayers[2]->GetControllingSlot(), 9);
        // The check alone changes nothing and finds the stream.
        FSFileSpec file(UWideString(PathOf("game.zvr").c_str()));
        ZVRecordedGameOpening opening;
        std::vector<unsigned char> read;
        ASSERT_EQ(ZVReadRecordedGame(file, opening, read), 0);
        EXPECT_EQ(read, std::vector<unsigned char>(savedGame.begin(), savedGame.end()));
        EXPECT_EQ(opening.mRecords, 0u);
        // The stream begins after the start block, two slot bytes and the four bytes of the tick
        // count.
        EXPECT_EQ(opening.mStreamOffset, start.size() + 2 + 4);
        EXPECT_EQ(opening.mTicksTaken, 37u);
        EXPECT_EQ(opening.mSlots, (std::vector<uint8_t>{kneSlotHost, 9}));
        // The started state is emptied before the next case puts another file under the same name.
        state.Clear();
    }
}

// ---------------------------------------------------------------------------
// Lobby players against a saved game

TEST(SavedGamePlayersTest, TheLobbyMustFitTheSavedPlayers)
{
    // Fills the first entries in the order given and leaves the others at their defaults, so a
    // case names just the players it is about.
    auto entries = [](std::initializer_list<std::pair<uint32_t, const char*>> list) {
        std::array<ZVPlayerOptions, kzvMaxPlayers> out;
        size_t i = 0;
        for (const auto& [kind, name] : list) {
            out[i].mPlayerType = kind;
            out[i].mPlayerName = UWideString(name);
            ++i;
        }
        return out;
    };
    struct Case {
        const char* what;
        std::array<ZVPlayerOptions, kzvMaxPlayers> saved;
        std::vector<const char*> lobby;
        int32_t gameKind;
        bool finalCount;
        // Entries past this number are not counted as places: with a limit of 1 the second human
        // entry is of no use and two players no longer fit.
        uint32_t slotLimit;
        std::vector<long> ids;
    };
    // One human and two computer entries with the open flag 0 make three places. The remaining
    // entries carry flag 1 and offer none, so a fourth player is refused.
    auto scenario = entries({{1, "Host"}});
    for (size_t i = 1; i < kzvMaxPlayers; ++i) {
        scenario[i].mPlayerType = 0;
        scenario[i].mOpenFlag = i < 3 ? 0 : 1;
    }
    const std::vector<Case> cases = {
        {"three against two humans", entries({{1, "A"}, {1, "B"}}), {"A", "B", "C"}, 0, true, 15, {kzvslTooManyPlayers}},
        {"the two saved humans", entries({{1, "A"}, {1, "B"}}), {"B", "A"}, 0, true, 15, {}},
        {"a stranger", entries({{1, "A"}, {1, "B"}}), {"A", "Z"}, 0, true, 15, {kzvslPlayerNotInSave}},
        {"one of two, final", entries({{1, "A"}, {1, "B"}}), {"A"}, 0, true, 15, {kzvslPlayersMissing}},
        {"one of two, not final", entries({{1, "A"}, {1, "B"}}), {"A"}, 0, false, 15, {}},
        {"a flagged human passes", entries({{1, "A"}, {2, "F"}}), {"A", "F"}, 0, true, 15, {}},
        {"scenario, three fit", scenario, {"A", "B", "C"}, 1, true, 15, {}},
        {"scenario, four", scenario, {"A", "B", "C", "D"}, 1, true, 15, {kzvslTooFewOpenSlots}},
        // A second human entry is a place for one who joins, like an open
        // computer's; the first is the host's.
        {"scenario of two humans, one", entries({{1, "N"}, {1, "S"}}), {"A"}, 1, true, 3, {}},
        {"scenario of two humans, two", entries({{1, "N"}, {1, "S"}}), {"A", "B"}, 1, true, 3, {}},
        {"scenario of two humans, three", entries({{1, "N"}, {1, "S"}}), {"A", "B", "C"}, 1, true, 3,
         {kzvslTooFewOpenSlots}},
        {"a human entry past the players", entries({{1, "N"}, {1, "S"}}), {"A", "B"}, 1, true, 1,
         {kzvslTooFewOpenSlots}},
        {"scenario of three humans and a computer", entries({{1, "N"}, {1, "S"}, {0, "E"}, {1, "W"}}),
         {"A", "B", "C"}, 1, true, 4, {}},
        {"scenario of three humans and a computer, four", entries({{1, "N"}, {1, "S"}, {0, "E"}, {1, "W"}}),
         {"A", "B", "C", "D"}, 1, true, 4, {kzvslTooFewOpenSlots}},
        {"scenario of computers alone", entries({{0, "N"}, {0, "S"}}), {"A"}, 1, true, 3,
         {kzvslScenarioPlayersWrong}},
        // Two players, the rest of the entries nobody: one human place.
        {"scenario of two players, one", entries({{1, "Host"}, {0, "East"}}), {"A"}, 1, true, 2, {}},
        {"scenario of two players, two", entries({{1, "Host"}, {0, "East"}}), {"A", "B"}, 1, true, 2,
         {kzvslTooFewOpenSlots}},
        // A flagged entry (a person's place only) is a human place.
        {"scenario with a flagged human, one", entries({{1, "Host"}, {2, "F"}}), {"A"}, 1, true, 2, {}},
        {"scenario with a flagged human, two", entries({{1, "Host"}, {2, "F"}}), {"A", "B"}, 1, true, 2, {}},
        {"scenario with a flagged human, three", entries({{1, "Host"}, {2, "F"}}), {"A", "B", "C"}, 1, true, 2,
         {kzvslTooFewOpenSlots}},
        {"scenario of a flagged human alone", entries({{2, "F"}, {0, "East"}}), {"A"}, 1, true, 2, {}},
    };
    for (const Case& c : cases) {
        ZVGameOptions lobby;
        lobby.mGameKind = c.gameKind;
        // Type 3 marks an entry as nobody. It is set throughout first, so just the names of the
        // case take part.
        for (size_t i = 0; i < kzvMaxPlayers; ++i) lobby.mPlayerOptions[i].mPlayerType = 3;
        for (size_t i = 0; i < c.lobby.size(); ++i) {
            lobby.mPlayerOptions[i].mPlayerType = 1;
            lobby.mPlayerOptions[i].mPlayerName = UWideString(c.lobby[i]);
        }
        std::vector<UWideString> messages;
        const bool fits = ZVCheckSavedGamePlayers(c.saved.data(), lobby, c.finalCount, messages, c.slotLimit);
        EXPECT_EQ(fits, c.ids.empty()) << c.what;
        // An empty id list stands for a lobby that fits. For the others the number of messages is
        // compared, not which text each one is.
        EXPECT_EQ(messages.size(), c.ids.size()) << c.what;
    }
}

TEST(SavedGamePlayersTest, TheOpenSlotCountGoesIntoTheText)
{
    std::array<ZVPlayerOptions, kzvMaxPlayers> saved;
    saved[0].mPlayerType = 1;
    for (size_t i = 1; i < kzvMaxPlayers; ++i) {
        saved[i].mPlayerType = 0;
        // The same layout as the scenario above: the human entry and two open ones, which gives
        // the 3 expected in the text.
        saved[i].mOpenFlag = i < 3 ? 0 : 1;
    }
    ZVGameOptions lobby;
    lobby.mGameKind = 1;
    // Four players for three places, so the refusal has to name how many there are.
    for (size_t i = 0; i < 4; ++i) lobby.mPlayerOptions[i].mPlayerType = 1;
    std::vector<UWideString> messages;
    EXPECT_FALSE(ZVCheckSavedGamePlayers(saved.data(), lobby, true, messages, 15));
    ASSERT_EQ(messages.size(), 1u);
    // Without the string table the text is the id and its argument.
    EXPECT_STREQ(static_cast<const char*>(messages[0]), "10039 3");
}

} // namespace
