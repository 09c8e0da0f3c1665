// libFuzzer target: any bytes handed to the game map's loader end in a result
// code, never in a crash, a leak or a texture use left behind; a load that
// fails leaves no remembered image queued for repair.
//
// With MAP_FUZZ_WRITE_SEEDS set to a folder, the saved forms of a few small
// maps (plain, raised, painted, many players) are written there first.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/units/ZVDoppelganger.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

// A world without players: every remembered image a map record lists is
// dropped when the images are repaired.
class EmptyWorld : public RTSWorld {
public:
    void RelinkUnit(RTSUnit&) override {}
    void OnCameraTransformationChanged(const GETransformation&) override {}
    void LinkNewUnits() override {}
    void ApplyGameSpeed() override {}
};

void InstallTables()
{
    std::vector<ZVTableRecord> terrains;
    const int32_t kinds[] = {0, 0, 2, 10, 1, 9, 9};
    for (int32_t i = 0; i < 7; ++i) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.SetText(0, 100, "Ground");
        record.SetInt(204, i + 1);
        record.SetInt(208, kinds[i]);
        record.SetInt(268, i);
        terrains.push_back(record);
    }
    ZVGetTable(12)->Assign(terrains);
    ZVTableRecord cliff(ZVFindTableInfo(33)->mLayout);
    cliff.SetInt(108, 5);
    cliff.SetInt(112, 6);
    ZVGetTable(33)->Assign({cliff});
}

std::vector<char> Save(ZVMap& map)
{
    FSMemoryFile file;
    map.Save(2, 8, file);
    uint32_t length = 0;
    file.GetLength(length);
    return std::vector<char>(file.GetData(), file.GetData() + length);
}

void WriteSeeds(const std::string& folder)
{
    struct Seed {
        const char* name;
        uint32_t size, players;
        bool shaped;
    };
    for (const Seed s : {Seed{"flat", 4, 2, false}, Seed{"shaped", 10, 3, true}, Seed{"crowded", 6, 17, true}}) {
        ZVMap map(s.size, s.size, s.players, 0);
        if (s.shaped) {
            const long mid = long(map.GetWidth() / 2);
            long x0 = mid - 2, x1 = mid, y1 = mid, y0 = mid - 2;
            map.SetElevation(x0, x1, y1, y0, 3.0f, 0.0f, 1.5f, 1.0f, true);
            map.PaintTerrainRect(mid - 3, mid + 3, mid + 3, mid - 3, 2, false, 1);
            map.PaintCliffs(0, long(map.GetWidth()), 0, long(map.GetWidth()), false);
            map.SetEnvironmentName("Seed");
        }
        const std::vector<char> bytes = Save(map);
        if (FILE* f = std::fopen((folder + "/" + s.name).c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InstallTables();
    if (const char* folder = std::getenv("MAP_FUZZ_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    const uint64_t usesBefore = ZVTerrainTable::GetTotalUseCount();
    {
        char* copy = FSMemoryFile::AllocateBlock(static_cast<unsigned long>(size));
        std::copy(data, data + size, copy);
        FSMemoryFile file(copy, static_cast<unsigned long>(size), 1000, true);
        ZVMap map;
        const long result = map.Load(2, 8, file);
        // A failed load released what it queued itself (a leak otherwise);
        // a map that loaded hands its images to the repair, which drops
        // them all in a world without players.
        if (result != 0 && gDoppelgangerManager.GetQueuedImageCount() != 0) std::abort();
        if (result == 0) {
            EmptyWorld world;
            gDoppelgangerManager.RepairImages(map, world);
            // A map that loads saves again.
            FSMemoryFile out;
            if (map.Save(2, 8, out) != 0) std::abort();
        }
    }
    if (ZVTerrainTable::GetTotalUseCount() != usesBefore) std::abort();
    return 0;
}
