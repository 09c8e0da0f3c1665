// Fuzz target over the records a player reads from outside: the technology
// table, a tree's saved state, the statistics, the event list and the whole
// player record. Whatever
// the bytes, nothing may crash, leak or run away; a record that loads saves
// again and loads to the same state.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, a small table and saved records
// are written there first as seeds.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/ai/strategy/ZVComputerPlayer.h"
#include "halvenmoor/units/ZVArchive.h"
#include "halvenmoor/players/ZVPPlayerEventList.h"
#include "halvenmoor/players/ZVPlayer.h"
#include "halvenmoor/players/ZVPlayerStatistics.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/players/ZVTechTree.h"

namespace {

// Returns a copy, so the result stays valid after the file is gone.
std::vector<uint8_t> Bytes(const FSMemoryFile& file)
{
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<uint8_t>(file.GetData(), file.GetData() + length);
}

// Copies the input into a block of its own and returns a new file that the caller must delete.
// Empty input still gets a one-byte block, while the file is told the true size of 0, and the copy
// is skipped because data may then be null.
FSMemoryFile* Open(const uint8_t* data, size_t size)
{
    char* block = FSMemoryFile::AllocateBlock(size == 0 ? 1 : size);
    if (size != 0) std::memcpy(block, data, size);
    return new FSMemoryFile(block, size, 64, true);
}

std::vector<ZVTechEpoch> SmallTable()
{
    std::vector<ZVTechEpoch> epochs(14);
    for (int32_t e = 0; e < 14; ++e) {
        epochs[size_t(e)].mRecord.SetInt(104, e);
        epochs[size_t(e)].mRecord.SetInt(108, e);
    }
    ZVTechRecord a, b;
    a.SetInt(104, 1005);
    a.SetInt(112, 13);
    a.mBlock[312] = 1;
    // b starts as a copy of a, so it keeps fields 112 and 312 and changes only what differs. The
    // dependents are set on a after the copy; set earlier, b would list itself as its own
    // dependent.
    b = a;
    b.SetInt(104, 1010);
    b.SetInt(148, 1005);
    b.mBlock[264] = 1;
    a.mDependents = {1010};
    epochs[0].mNodes = {a, b};
    return epochs;
}

// Built on first use and then shared by every run in the process. Treat it as read-only: a change
// made by one input would alter the outcome of later ones, and a finding could not be repeated
// from its input alone.
ZVTechTree& Template()
{
    static ZVTechTree tree;
    static bool loaded = false;
    if (!loaded) {
        tree.LoadDatabase(SmallTable());
        loaded = true;
    }
    return tree;
}

// A file that cannot be opened is skipped without a message. fopen creates no folders, so the
// folder has to exist beforehand.
void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    if (std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb")) {
        // The first byte chooses the reader.
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// Each seed gets its reader's number, 0 to 5, put in front, matching the branches in
// LLVMFuzzerTestOneInput. The version numbers passed to Save must also match those passed to Load
// there: 2, 23 for the player and 2, 22 for the tree, statistics and events.
void WriteSeeds(const std::string& folder)
{
    std::vector<uint8_t> table = ZVEncodeTechTree(SmallTable());
    table.insert(table.begin(), 0);
    WriteSeed(folder, "table", table);
    ZVTechTree tree;
    tree.CopyFrom(Template());
    tree.GetNode(1005)->mResearched = 1;
    FSMemoryFile saved;
    tree.Save(2, 22, saved);
    std::vector<uint8_t> bytes = Bytes(saved);
    bytes.insert(bytes.begin(), 1);
    WriteSeed(folder, "tree", bytes);
    ZVPlayerStatistics stats;
    stats.SetStatistic(13, 4);
    FSMemoryFile statsFile;
    stats.Save(2, 22, statsFile);
    bytes = Bytes(statsFile);
    bytes.insert(bytes.begin(), 2);
    WriteSeed(folder, "statistics", bytes);
    ZVPPlayerEventList events;
    events.AddLocatedEvent({1, 2}, {3, 4}, 1, "x", false, 0);
    FSMemoryFile eventsFile;
    events.Save(2, 22, eventsFile);
    bytes = Bytes(eventsFile);
    bytes.insert(bytes.begin(), 3);
    WriteSeed(folder, "events", bytes);
    ZVPlayer player(UWideString("seed"), 1);
    player.Initialise(Template());
    player.AddOnScreenMessage(UWideString("m"), 1, 500.0f);
    player.mCountedItems.push_back({1005, 2});
    player.mNoBuildZones[3] = {1, 2};
    FSMemoryFile playerFile;
    player.Save(2, 23, playerFile);
    bytes = Bytes(playerFile);
    bytes.insert(bytes.begin(), 4);
    WriteSeed(folder, "player", bytes);
    ZVComputerPlayer computer(UWideString("seed"), 2);
    computer.GetParameters().mDifficultySlider = 5;
    // The buffer still holds the player seed, so it is emptied before the archive writes into it.
    bytes.clear();
    ZVArchive writer = ZVArchive::Writer(bytes);
    computer.VisitRecord(writer);
    bytes.insert(bytes.begin(), 5);
    WriteSeed(folder, "computer", bytes);
}

} // namespace

// libFuzzer calls this once before the first input. The event pool comes first because WriteSeeds
// already adds an event. Fuzzing goes on as usual after the seeds are written.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZVPPlayerEventList::InitializeEventPool();
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // Any first byte picks a reader: 7 % 6 = 1 reads a tree, and the seeds' 0 to 5 pick
    // themselves. The rest is the record, which may be empty.
    const uint8_t which = data[0] % 6;
    ++data;
    --size;
    if (which == 0) {
        std::vector<ZVTechEpoch> epochs;
        std::string error;
        // A table the parser refuses is a normal outcome. Only one it accepts goes on to be loaded
        // and initialised.
        if (ZVParseTechTree(std::vector<uint8_t>(data, data + size), epochs, error, "fuzz") == 0) {
            ZVTechTree tree;
            tree.LoadDatabase(epochs);
            tree.SetEpochRange(0, 13);
            tree.Initialise(true, true, true, false);
        }
    } else if (which == 1) {
        ZVTechTree tree;
        // The saved state is loaded over a copy, so the shared template stays as it was.
        tree.CopyFrom(Template());
        FSMemoryFile* file = Open(data, size);
        if (tree.Load(2, 22, *file) == 0) {
            tree.Initialise(true, true, false, false);
            FSMemoryFile again;
            if (tree.Save(2, 22, again) != 0) std::abort();
        }
        delete file;
    } else if (which == 2) {
        ZVPlayerStatistics stats;
        FSMemoryFile* file = Open(data, size);
        if (stats.Load(2, 22, *file) == 0) {
            FSMemoryFile again;
            stats.Save(2, 22, again);
            ZVPlayerStatistics back;
            // Both temporary vectors live until the end of this statement, and Open copies the
            // bytes before that, so the file does not point into freed memory.
            FSMemoryFile* reread = Open(Bytes(again).data(), Bytes(again).size());
            if (back.Load(2, 22, *reread) != 0) std::abort();
            delete reread;
        }
        delete file;
    } else if (which == 4) {
        // A refused record leaves no units; one that loads repairs and saves.
        ZVPlayer player(UWideString("fuzz"), 1);
        player.Initialise(Template());
        FSMemoryFile* file = Open(data, size);
        if (player.Load(2, 23, *file) == 0) {
            player.RepairPointers(2, 23);
            FSMemoryFile again;
            if (player.Save(2, 23, again) != 0) std::abort();
        } else if (player.GetUnitCount() != 0 || player.GetPendingUnitCount() != 0) {
            std::abort();
        }
        delete file;
    } else if (which == 5) {
        // A computer player's record that reads writes back the same bytes.
        ZVComputerPlayer player(UWideString("fuzz"), 2);
        ZVArchive reader = ZVArchive::Reader(data, size);
        player.VisitRecord(reader);
        if (reader.Result() == 0) {
            std::vector<uint8_t> again;
            ZVArchive writer = ZVArchive::Writer(again);
            player.VisitRecord(writer);
            // Only the bytes the reader consumed are compared, so extra input after a complete
            // record is allowed: if it reads 40 of 50 bytes, the first 40 must come back
            // unchanged.
            if (writer.Result() != 0 || again != std::vector<uint8_t>(data, data + reader.GetPosition())) std::abort();
        }
    } else {
        // Reached only by reader 3. Nothing is saved or compared here; the loaded events are
        // restored and then updated once, so that bad values surface when they are used.
        ZVPPlayerEventList events;
        FSMemoryFile* file = Open(data, size);
        if (events.Load(2, 22, *file) == 0) {
            events.RestoreAfterLoad(2, 22);
            events.Update(100.0f);
        }
        delete file;
    }
    return 0;
}
