// libFuzzer target over the random-map generator plug-in, loaded from the
// program folder (CORVANE_GAME_DIR) as the game loads it and driven through
// its entry points in the driver's order. An input is a script: its first
// four bytes choose the map (a size, a player count and a seed), the rest is
// the script's text, read beside the sample scripts (which it may include).
// Whatever the text, the generator ends in a result code: no crash, hang or
// leak.
//
// With ZV_FUZZ_WRITE_SEEDS set to a folder, the sample scripts are written
// there first, each behind a header of its own.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "corvane/file/FSFileSpec.h"
#include "corvane/util/PIMModule.h"
#include "halvenmoor/randommap/ZVRMAttributes.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "tools/brindle/RMULoad.h"

namespace fs = std::filesystem;

namespace {

using Entry = long (*)(ZVRMAttributes*);
using SetValues = long (*)(ZVRMAttributes*, const UWideString&);

// The steps after the script's values, in the driver's order.
constexpr const char* kSteps[] = {
    "ZVRMPIMGeneratePlayerPositions", "ZVRMPIMGenerateNeutralPositions", "ZVRMPIMCreatePlayerLandWaterMap",
    "ZVRMPIMCreateNeutralLandWaterMap", "ZVRMPIMCreateFlatMap",          "ZVRMPIMCreateHeightMap",
    "ZVRMPIMFilterHeightMap",          "ZVRMPIMGenerateRiverLandFill",    "ZVRMPIMGenerateShallows",
    "ZVRMPIMGenerateRamps",            "ZVRMPIMGenerateResources",        "ZVRMPIMCreateTrees",
};
constexpr uint32_t kTiles[] = {40, 76, 120};

SetValues sSetValues = nullptr;
std::vector<Entry> sSteps;
ZVRMAttributes* sNames = nullptr;
std::string sScripts;  // the scripts' folder: the samples and the fuzzed one

std::vector<char> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* game = std::getenv("CORVANE_GAME_DIR");
    if (game == nullptr) {
        std::fprintf(stderr, "fuzz_rmap_plugin: CORVANE_GAME_DIR is not set\n");
        std::abort();
    }
    FSInitialize(UWideString(game));
    sNames = new ZVRMAttributes;
    RMULoadUnitNames(*sNames);
    RMULoadTerrainNames(*sNames);
    RMULoadCliffTerrainNames(*sNames);
    // The generator plug-in alone, opened once and kept to the end: the
    // program folder's other plug-ins are not loaded (a plug-in unloaded
    // while the fuzzer runs would take its coverage counters with it).
    void* plugin = dlopen((std::string(game) + "/Tillwright.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr) {
        std::fprintf(stderr, "fuzz_rmap_plugin: %s\n", dlerror());
        std::abort();
    }
    using GetType = uint32_t (*)();
    const auto type = reinterpret_cast<GetType>(dlsym(plugin, "PIMGetType"));
    if (type == nullptr || type() != kpimTypeRandomMap) std::abort();
    sSetValues = reinterpret_cast<SetValues>(dlsym(plugin, "ZVRMPIMSetRandomMapValues"));
    for (const char* name : kSteps) sSteps.push_back(reinterpret_cast<Entry>(dlsym(plugin, name)));
    if (sSetValues == nullptr) std::abort();
    for (Entry e : sSteps)
        if (e == nullptr) std::abort();

    std::string pattern = (fs::temp_directory_path() / "fuzzrmap.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    sScripts = pattern;
    const fs::path samples = fs::path(game) / "Data" / "Random Map Scripts";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(samples, error)) fs::copy_file(entry.path(), sScripts / entry.path().filename());
    if (const char* folder = std::getenv("ZV_FUZZ_WRITE_SEEDS")) {
        uint8_t players = 2;
        for (const auto& entry : fs::directory_iterator(samples, error)) {
            std::vector<char> seed = {char(players % 3), char(players), 7, 0};
            const std::vector<char> text = ReadAll(entry.path());
            seed.insert(seed.end(), text.begin(), text.end());
            std::ofstream(fs::path(folder) / entry.path().stem(), std::ios::binary).write(seed.data(), long(seed.size()));
            players = uint8_t(players % 8 + 1);
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 65536) return 0;
    const uint32_t tiles = kTiles[data[0] % 3];
    const uint32_t players = 1u + data[1] % 8u;
    const uint32_t seed = uint32_t(data[2]) | uint32_t(data[3]) << 8;
    {
        std::ofstream script(sScripts + "/Fuzz.rmv", std::ios::binary | std::ios::trunc);
        script.write(reinterpret_cast<const char*>(data + 4), long(size - 4));
    }
    ZVRMAttributes record;
    record.mUnitData = sNames->mUnitData;
    record.mTerrainInfos = sNames->mTerrainInfos;
    record.mCliffInfos = sNames->mCliffInfos;
    record.SeedGenerators(seed);
    record.mPlayerCount = players;
    record.mMapSizeClass = static_cast<uint32_t>(ZVRMMapSizeClass(tiles));
    record.mScriptFolder = FSFileSpec(UWideString((sScripts + "/").c_str()));
    if (sSetValues(&record, UWideString("Fuzz")) != 0) return 0;
    const uint32_t w = tiles + 1;
    ZVRMAllocateGrids(record, w, nullptr);
    const int half = int(w) / 2;
    ZVRMCreateValidMap(record, w, [&](uint32_t x, uint32_t y) {
        return std::abs(int(x) - half) + std::abs(int(y) - half) <= half;
    });
    for (Entry step : sSteps)
        if (step(&record) != 0) break;
    return 0;
}
