// Saving and loading a painted, raised 160-tile map of 17 players, as every
// saved game and scenario does, and the map's checksum window.

#include <benchmark/benchmark.h>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// Times a map's save, load and checksum step on the same prepared map. Each benchmark first
// installs six terrain records in table 12, then builds and paints its map, and clears all tables
// when its loop is done. The tables are shared by the whole program, so they must be filled before
// a map is prepared and stay filled until the last pass ends.
void InstallTerrains()
{
    std::vector<ZVTableRecord> terrains;
    for (int32_t i = 0; i < 6; ++i) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.SetText(0, 100, "Ground");
        record.SetInt(204, i + 1);
        record.SetInt(268, i);
        terrains.push_back(record);
    }
    ZVGetTable(12)->Assign(terrains);
}

void Prepare(ZVMap& map)
{
    long x0 = 150, x1 = 170, y1 = 170, y0 = 150;
    map.SetElevation(x0, x1, y1, y0, 4.0f, 0.1f, 0.8f, 1.0f, true);
    map.PaintTerrainRect(100, 220, 220, 100, 3, true, 1);
    // This rectangle lies wholly inside the one before, so swapping the two calls would let the
    // wider one run over it last.
    map.PaintTerrainRect(140, 180, 180, 140, 4, false, 1);
}

std::vector<char> Saved(ZVMap& map)
{
    FSMemoryFile file;
    map.Save(2, 8, file);
    uint32_t length = 0;
    file.GetLength(length);
    // The bytes are copied out because the file, and the data it holds, end with this function.
    return std::vector<char>(file.GetData(), file.GetData() + length);
}

void SaveMap(benchmark::State& state)
{
    InstallTerrains();
    ZVMap map(160, 160, 17, 0);
    Prepare(map);
    for (auto _ : state) {
        FSMemoryFile file;
        benchmark::DoNotOptimize(map.Save(2, 8, file));
    }
    ZVClearAllTables();
}
BENCHMARK(SaveMap)->Unit(benchmark::kMillisecond);

void LoadMap(benchmark::State& state)
{
    InstallTerrains();
    std::vector<char> bytes;
    {
        ZVMap map(160, 160, 17, 0);
        Prepare(map);
        bytes = Saved(map);
    }
    for (auto _ : state) {
        // Each pass gives its file a fresh block. The allocation, the copy and the new map all
        // fall inside the timed loop and count in the result.
        char* copy = FSMemoryFile::AllocateBlock(static_cast<unsigned long>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), copy);
        FSMemoryFile file(copy, static_cast<unsigned long>(bytes.size()), 1000, true);
        ZVMap map;
        benchmark::DoNotOptimize(map.Load(2, 8, file));
    }
    ZVClearAllTables();
}
BENCHMARK(LoadMap)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// One checksum window of the map (64 x 64 tiles), as the simulation takes
// one per checksum step.
void ChecksumWindow(benchmark::State& state)
{
    InstallTerrains();
    ZVMap map(160, 160, 17, 0);
    Prepare(map);
    // One map serves every pass, so its construction and painting stay out of the timing.
    for (auto _ : state) benchmark::DoNotOptimize(map.GetNextChecksum());
    ZVClearAllTables();
}
BENCHMARK(ChecksumWindow)->Unit(benchmark::kMicrosecond);

} // namespace
