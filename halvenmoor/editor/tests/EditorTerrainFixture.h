#pragma once
// The editor form over a small terrain table whose ids differ from their
// positions, with names that differ only in case, and a start-up folder of
// the test's own (its elevation maps folder made empty).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "corvane/file/FSFileSpec.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVWorld.h"

namespace edtest {

// Positions of the fixture's terrains.
enum : uint32_t { kRock = 0, kMeadowLower = 1, kBeach = 2, kMeadowUpper = 3, kWater = 4, kNoId = 5, kRoad = 6 };

inline void InstallEditorTerrains()
{
    struct Row {
        const char* name;
        int32_t id;
        int32_t kind;
        bool editor;
        float density;
    };
    const Row rows[] = {{"Rock", 11, 0, false, 0.0f},   {"meadow", 5, 0, true, 100.0f}, {"Beach", 9, 0, true, 0.0f},
                        {"MEADOW", 2, 2, true, 0.0f},   {"Water", 30, 10, true, 0.0f},  {"Ghost", -1, 0, true, 0.0f},
                        {"Road", 40, 9, false, 0.0f}};
    std::vector<ZVTableRecord> terrains;
    for (const Row& r : rows) {
        ZVTableRecord record(ZVFindTableInfo(12)->mLayout);
        record.SetText(0, 100, r.name);
        record.SetInt(204, r.id);
        record.SetInt(208, r.kind);
        record.SetByte(232, r.editor ? 1 : 0);
        record.SetFloat(288, r.density);
        // Objects 50 to 52 on every terrain (only a density above 0 places them).
        record.SetInt(240, 50);
        record.SetInt(252, 52);
        terrains.push_back(record);
    }
    ZVGetTable(12)->Assign(terrains);
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Valid tiles of the map whose ground is the terrain (a table position).
inline uint32_t TilesOf(const ZVMap& map, uint32_t terrain)
{
    uint32_t n = 0;
    const GETerrainMesh* mesh = map.GetTerrainMesh();
    for (unsigned long y = 0; y < map.GetWidth(); ++y)
        for (unsigned long x = 0; x < map.GetWidth(); ++x)
            if (mesh->GetIsValidTile(x, y) && map.GetRealTerrain(x, y) == terrain) ++n;
    return n;
}

class EditorTerrainFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        InstallEditorTerrains();
        char pattern[] = "/tmp/edmap-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        mElevationFolder = mFolder / "data" / "Scenarios" / "Elevation Maps";
        std::filesystem::create_directories(mElevationFolder);
        mOldVolume = gStartupVolume;
        mOldDirectory = gStartupDirectory;
        FSInitialize(UWideString(mFolder.string().c_str()));
        mUsesBefore = ZVTerrainTable::GetTotalUseCount();
        EditorFixture::SetUp();
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        gWorld.ResetForEditing(true);
        gWorld.SetMap(nullptr);
        gWorld.SetScenarioManager(nullptr);
        gWorld.SetZoneManager(nullptr);
        gWorld.SetEnvironmentManager(nullptr);
        gWorld.AnalyzeMapForEditing();
        EXPECT_EQ(ZVTerrainTable::GetTotalUseCount(), mUsesBefore);
        ZVClearAllTables();
        gStartupVolume = mOldVolume;
        gStartupDirectory = mOldDirectory;
        std::filesystem::remove_all(mFolder);
    }
    // A pair in the elevation folder; samples row after row.
    void WritePair(const std::string& base, const std::string& size, const std::vector<int16_t>& samples,
                   size_t cut = 0)
    {
        WriteFile(mElevationFolder / (base + ".txt"), size);
        std::string bytes;
        for (int16_t s : samples) {
            bytes.push_back(char(uint16_t(s) & 0xFF));
            bytes.push_back(char(uint16_t(s) >> 8));
        }
        bytes.resize(bytes.size() - std::min(cut, bytes.size()));
        WriteFile(mElevationFolder / (base + ".dat"), bytes);
    }

    std::filesystem::path mFolder;
    std::filesystem::path mElevationFolder;
    uint64_t mUsesBefore = 0;

private:
    UWideString mOldVolume;
    UWideString mOldDirectory;
};

} // namespace edtest
