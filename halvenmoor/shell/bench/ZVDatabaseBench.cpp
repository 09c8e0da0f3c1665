// Loading every table of the sample data set from the data archive: cold
// (the archive opened afresh, its table of contents read, every member
// unpacked) and warm (the archive already open).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "corvane/file/FSArchive.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "halvenmoor/players/ZVTechTables.h"
#include "halvenmoor/shell/ZVDatabase.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVTerrainColorTable.h"

namespace {

// CORVANE_GAME_DIR wins when set. Otherwise the path is found from the executable, two levels up:
// /a/bench/run gives /a/game/data/data.vkd.
std::string ArchivePath()
{
    if (const char* dir = std::getenv("CORVANE_GAME_DIR")) return std::string(dir) + "/data/data.vkd";
    char self[4096] = {};
    // readlink writes no terminator, so its returned length bounds the string. On failure "."
    // stands in, which makes the result game/data/data.vkd under the working directory.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::filesystem::path exe(n > 0 ? std::string(self, size_t(n)) : std::string("."));
    return (exe.parent_path().parent_path() / "game" / "data" / "data.vkd").string();
}

// The caller owns one reference to the returned path and gives it up once ZVSetDataPath has been
// called.
FSPath* OpenPath()
{
    auto* archive = new FSArchive(FSFileSpec(UWideString(ArchivePath().c_str())));
    auto* path = new FSPath();
    path->AddArchive(archive, true);
    archive->Dereference();
    return path;
}

// Loads every table; false when one fails.
bool LoadAll()
{
    bool ok = true;
    for (const ZVTableInfo& info : ZVTableInfos()) {
        std::unique_ptr<FSFile> file;
        // The && chain stops at the first failure: later passes, and the steps after the loop,
        // then open and load nothing.
        ok = ok && ZVFindDataFile(info.mFile, file) == 0 && ZVGetTable(info.mTaskId)->Load(*file) == 0;
    }
    std::unique_ptr<FSFile> events, effects, tree;
    ok = ok && ZVFindDataFile("db\\dbevents.dat", events) == 0 && ZVFindDataFile("db\\dbeffects.dat", effects) == 0 &&
         gTechTables.LoadEffectTables(*events, *effects) == 0;
    ok = ok && ZVFindDataFile("db\\dbtechtree.dat", tree) == 0 && gTechTables.LoadTechTree(*tree) == 0;
    ok = ok && ZVTerrainColorTable::LoadTable() == 0;
    return ok;
}

void BM_LoadAllTablesCold(benchmark::State& state)
{
    for (auto _ : state) {
        FSPath* path = OpenPath();
        ZVSetDataPath(path);
        path->Dereference();
        if (!LoadAll()) state.SkipWithError("a table did not load (is the data set built?)");
        // Detaching the path and clearing the database run inside the timed loop, so their cost
        // counts in the cold figure.
        ZVSetDataPath(nullptr);
        ZVClearDatabase();
    }
}
BENCHMARK(BM_LoadAllTablesCold)->Unit(benchmark::kMillisecond);

void BM_LoadAllTablesWarm(benchmark::State& state)
{
    FSPath* path = OpenPath();
    ZVSetDataPath(path);
    path->Dereference();
    // This untimed load keeps first-use work out of the figure. If it fails, the loop body does
    // not run, but the cleanup below still does.
    if (!LoadAll()) state.SkipWithError("a table did not load (is the data set built?)");
    for (auto _ : state) {
        // Nothing is cleared between passes, so each one loads over tables that are already
        // filled.
        if (!LoadAll()) state.SkipWithError("a table did not load");
    }
    ZVSetDataPath(nullptr);
    ZVClearDatabase();
}
BENCHMARK(BM_LoadAllTablesWarm)->Unit(benchmark::kMillisecond);

} // namespace
