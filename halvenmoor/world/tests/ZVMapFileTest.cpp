// The map's saved form: versions, settings, the round trip of painted,
// raised and cliffed maps, and hostile records.

#include <cstring>
#include <string>

#include "halvenmoor/world/tests/MapFixture.h"

using namespace maptest;

namespace {

// A map with varied ground, paint, cliffs, fog and settings.
void Decorate(ZVMap& map)
{
    const uint32_t n = map.GetWidth();
    const long mid = long(n / 2);
    long x0 = mid - 6, x1 = mid + 3, y1 = mid + 4, y0 = mid - 5;
    map.SetElevation(x0, x1, y1, y0, 3.5f, 0.0f, 1.2f, 1.0f, true);
    x0 = mid + 8, x1 = mid + 12, y1 = mid - 6, y0 = mid - 12;
    map.SetElevation(x0, x1, y1, y0, -1.0f, 0.2f, 0.6f, 0.5f, true);
    map.PaintTerrainRect(mid - 15, mid - 5, mid + 15, mid + 5, kSand, false, 1);
    map.PaintTerrainRect(mid - 2, mid + 20, mid + 1, mid - 1, kRoad, true, 2);
    map.PaintCliffs(0, long(n), 0, long(n), false);
    for (uint32_t y = 0; y < n; y += 3)
        for (uint32_t x = 0; x < n; x += 2)
            if (RTSTile* t = map.GetTileAt(x, y))
                for (uint32_t p = 0; p < map.GetPlayerCount(); ++p) t->SetVisibilityCount(uint16_t((x + y + p) % 5), p);
    for (uint32_t y = 0; y < n; y += 5)
        for (uint32_t x = 0; x < n; x += 5)
            if (map.GetTerrainMesh()->GetIsValidTile(x, y)) map.UpdateTileTexture(x, y);
    map.SetMapFlags(0x11);
    map.SetMapSetting(7);
    map.SetCliffTerrain(1);
    map.SetEnvironmentName("Highlands");
    map.RaiseNightFallLevel(0.75f);
}

std::string Dump(const ZVMap& map)
{
    GETestFile file;
    EXPECT_EQ(map.DumpOutOfSync(file), 0);
    return std::string(file.mBytes.begin(), file.mBytes.end());
}

std::vector<uint32_t> Windows(ZVMap& map)
{
    std::vector<uint32_t> sums;
    const uint32_t w = map.GetWidth();
    const uint32_t windows = ((w + 63) / 64) * ((w + 63) / 64);
    for (uint32_t i = 0; i < windows; ++i) sums.push_back(map.GetNextChecksum());
    return sums;
}

void ExpectSamePoints(const ZVMap& a, const ZVMap& b)
{
    const GETerrainMesh* ma = a.GetTerrainMesh();
    const GETerrainMesh* mb = b.GetTerrainMesh();
    ASSERT_EQ(ma->GetNumberOfPointRows(), mb->GetNumberOfPointRows());
    for (unsigned long y = 0; y < ma->GetNumberOfPointRows(); ++y)
        for (unsigned long x = 0; x < ma->GetNumberOfPointRows(); ++x) {
            const GETMVertex* va = ma->GetVertex(x, y);
            const GETMVertex* vb = mb->GetVertex(x, y);
            ASSERT_EQ(va == nullptr, vb == nullptr);
            if (va == nullptr) continue;
            ASSERT_EQ(va->mZ, vb->mZ) << x << "," << y;
            ASSERT_EQ(va->mTextureSetID[0], vb->mTextureSetID[0]);
            ASSERT_EQ(va->mTextureSetID[1], vb->mTextureSetID[1]);
            ASSERT_EQ(va->mReferenceCount, vb->mReferenceCount);
            ASSERT_EQ(va->mNormalIndex, vb->mNormalIndex);
        }
}

} // namespace

TEST_F(MapTest, ProofOfTheSavedForm)
{
    struct Case {
        uint32_t size, players;
    };
    for (const Case c : {Case{48, 3}, Case{160, 17}}) {
        SCOPED_TRACE(c.size);
        ZVMap map(c.size, c.size, c.players, kMeadow);
        Decorate(map);
        const std::vector<unsigned char> first = SaveMap(map);
        ZVMap loaded;
        ASSERT_EQ(LoadMap(loaded, first), 0);
        ExpectSamePoints(map, loaded);
        EXPECT_EQ(loaded.GetMapFlags(), 0x11u);
        EXPECT_EQ(loaded.GetMapSetting(), 7u);
        EXPECT_EQ(loaded.GetCliffTerrain(), 1u);
        EXPECT_EQ(loaded.GetKind2Terrain(), kRoad);
        EXPECT_EQ(loaded.GetNightFallLevel(), 0.75f);
        EXPECT_EQ(std::string(static_cast<const char*>(loaded.GetNightEnvironmentName())), "Highlands_Night");
        EXPECT_TRUE(Dump(loaded) == Dump(map)) << "the out-of-sync dumps differ";
        EXPECT_EQ(Windows(loaded), Windows(map));
        // Loading recomputes the corner formats from the mesh's own
        // generator; from then on save and load reproduce every byte.
        const std::vector<unsigned char> second = SaveMap(loaded);
        EXPECT_EQ(second.size(), first.size());
        ZVMap again;
        ASSERT_EQ(LoadMap(again, second), 0);
        EXPECT_EQ(SaveMap(again), second);
        EXPECT_EQ(Windows(again), Windows(map));
    }
}

TEST_F(MapTest, PlayerCountChangesRoundTripEveryCell)
{
    ZVMap map(48, 48, 3, kMeadow);
    Decorate(map);
    const std::vector<unsigned char> before = SaveMap(map);
    ASSERT_TRUE(map.ChangePlayerCount(17));
    ASSERT_TRUE(map.ChangePlayerCount(3));
    EXPECT_EQ(SaveMap(map), before);
}

// A map of more slots than its file holds (the scenario editor's world holds
// all of them) is saved as the map of the file's slots alone: the cells of
// the slots past them, even the other half of an odd count's last word, are
// left out; a count above the map's saves the whole map.
TEST_F(MapTest, AMapSavedForItsFirstSlotsIsTheMapOfThoseSlotsAlone)
{
    ZVMap map(48, 48, 3, kMeadow);
    Decorate(map);
    const std::vector<unsigned char> three = SaveMap(map);
    ASSERT_TRUE(map.ChangePlayerCount(17));
    const uint32_t n = map.GetWidth();
    for (uint32_t y = 0; y < n; y += 2)
        for (uint32_t x = 1; x < n; x += 3)
            if (RTSTile* t = map.GetTileAt(x, y))
                for (uint32_t p = 3; p < 17; ++p) t->SetVisibilityCount(uint16_t(1 + (x + p) % 4), p);
    const std::vector<unsigned char> all = SaveMap(map);
    ASSERT_NE(all, three);
    const struct {
        uint32_t slots;
        const std::vector<unsigned char>& expected;
    } cases[] = {{3, three}, {17, all}, {40, all}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slots);
        GETestFile file;
        ASSERT_EQ(map.SaveForSlots(2, 8, file, c.slots), 0);
        EXPECT_EQ(file.mBytes, c.expected);
    }
    // The map keeps every slot's cells.
    EXPECT_EQ(SaveMap(map), all);
}

TEST_F(MapTest, OldVersionsAreRefusedAndLeaveTheMapAsItWas)
{
    ZVMap source(10, 10, 2, kMeadow);
    const std::vector<unsigned char> bytes = SaveMap(source);
    ZVMap map(20, 20, 4, kSand);
    const std::vector<unsigned char> mine = SaveMap(map);
    for (auto [version, subversion] : {std::pair{1u, 100u}, std::pair{0u, 900u}}) {
        GETestFile file;
        file.mBytes = bytes;
        EXPECT_EQ(map.Load(version, subversion, file), 9);
        EXPECT_EQ(file.mPosition, 0u);
    }
    EXPECT_EQ(SaveMap(map), mine);
    EXPECT_EQ(map.GetWidth(), 41u);
    ZVMap newer;
    EXPECT_EQ(LoadMap(newer, bytes, 1, 101), 0);
}

TEST_F(MapTest, NightFallBeforeItWasSavedIsZero)
{
    ZVMap map(4, 4, 1, kMeadow);
    map.RaiseNightFallLevel(0.5f);
    ZVMap old, current;
    ASSERT_EQ(LoadMap(old, SaveMap(map, 2, 7), 2, 7), 0);
    EXPECT_EQ(old.GetNightFallLevel(), 0.0f);
    ASSERT_EQ(LoadMap(current, SaveMap(map, 2, 8), 2, 8), 0);
    EXPECT_EQ(current.GetNightFallLevel(), 0.5f);
}

TEST_F(MapTest, MissingTerrainsAndCliffsTakeTheDefaults)
{
    ZVMap map(4, 4, 1, kSand);
    std::vector<unsigned char> bytes = SaveMap(map);
    // The settings close the record: default terrain, flags, cliff,
    // reserved, setting, kind-2 terrain, the name (4 + 2 bytes), night fall.
    const size_t settings = bytes.size() - (4 * 6 + 6 + 4);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(settings, kNone);      // default terrain
    put(settings + 8, 99);     // cliff
    put(settings + 12, 12345); // reserved: ignored
    put(settings + 20, kNone); // kind-2 terrain without entry: no use held
    ZVMap loaded;
    ASSERT_EQ(LoadMap(loaded, bytes), 0);
    EXPECT_EQ(loaded.GetDefaultTerrain(), kMeadow);
    EXPECT_EQ(loaded.GetCliffTerrain(), 0u);
    EXPECT_EQ(loaded.GetKind2Terrain(), kNone);
    EXPECT_EQ(loaded.GetUnitRegions()->GetRegionsX(), 3u); // width 9
}

namespace {

struct Layout {
    size_t meshStart;
    std::vector<unsigned char> bytes;
};

// Where the mesh's record starts in a saved map.
Layout SavedLayout(ZVMap& map)
{
    Layout layout{0, SaveMap(map)};
    const size_t n = map.GetWidth();
    const size_t tileBytes = 4 + 4 * ((map.GetPlayerCount() + 1) / 2) + 4;
    layout.meshStart = 12 + n * n + map.GetTerrainMesh()->GetNumberOfTiles() * tileBytes;
    return layout;
}

void Put32(std::vector<unsigned char>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

} // namespace

TEST_F(MapTest, HostileMapRecordsAreRefused)
{
    ZVMap map(6, 6, 3, kMeadow);
    Decorate(map);
    const Layout layout = SavedLayout(map);
    ASSERT_EQ(layout.bytes[layout.meshStart], 6); // the mesh's width

    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        long result;
    };
    const size_t firstTile = 12 + size_t(map.GetWidth()) * 4 + 4; // well inside the presence bytes
    const Case cases[] = {
        {"odd width", 0, 7, RTSMap::kBadSavedMap},
        {"huge width", 0, 0xfffffffe, RTSMap::kBadSavedMap},
        {"beyond the point limit", 4, 1024, RTSMap::kBadSavedMap},
        {"too many players", 8, 18, RTSMap::kBadSavedMap},
        {"mesh of another size", layout.meshStart, 8, GETerrainMesh::kBadSavedMesh},
        {"mesh with an odd size", layout.meshStart + 4, 5, GETerrainMesh::kBadSavedMesh},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = layout.bytes;
        Put32(bytes, c.at, c.value);
        ZVMap loaded;
        EXPECT_EQ(LoadMap(loaded, bytes), c.result) << c.what;
    }
    // A tile on a point that has none, and a presence byte that is no flag.
    {
        std::vector<unsigned char> bytes = layout.bytes;
        ASSERT_EQ(bytes[12], 0); // point (0, 0) has no tile
        bytes[12] = 1;
        ZVMap loaded;
        EXPECT_EQ(LoadMap(loaded, bytes), RTSMap::kBadSavedMap);
    }
    {
        std::vector<unsigned char> bytes = layout.bytes;
        size_t at = firstTile;
        while (bytes[at] != 1) ++at;
        bytes[at] = 2;
        ZVMap loaded;
        EXPECT_EQ(LoadMap(loaded, bytes), RTSMap::kBadSavedMap);
    }
    // Every truncation fails with the read's code, holding no texture use
    // (the fixture checks the balance) and leaking nothing.
    for (size_t cut = 0; cut < layout.bytes.size(); cut += 1 + cut / 16) {
        std::vector<unsigned char> bytes(layout.bytes.begin(), layout.bytes.begin() + long(cut));
        ZVMap loaded;
        EXPECT_NE(LoadMap(loaded, bytes), 0) << cut;
    }
}

TEST_F(MapTest, LoadedTilesStandAtTheirPointsHeights)
{
    ZVMap map(10, 10, 2, kMeadow);
    long x0 = 9, x1 = 10, y1 = 10, y0 = 9;
    map.SetElevation(x0, x1, y1, y0, -1.0f, 0.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(map.GetTileAt(10, 10)->GetTerrainKind(), krtsKindDeepWater);
    ZVMap loaded;
    ASSERT_EQ(LoadMap(loaded, SaveMap(map)), 0);
    EXPECT_EQ(loaded.GetTileAt(10, 10)->GetElevation(), -1.0f);
    EXPECT_EQ(loaded.GetTileAt(10, 10)->GetTerrainKind(), krtsKindDeepWater);
}

// A tile's kind is the map's own (a cliff is no texture's kind): a loaded
// map keeps it, and saves it again as it was.
TEST_F(MapTest, LoadedTilesKeepTheirSavedKinds)
{
    ZVMap map(10, 10, 2, kMeadow);
    ASSERT_NE(map.GetTileAt(10, 10), nullptr);
    ASSERT_NE(map.GetTileAt(9, 10), nullptr);
    map.GetTileAt(10, 10)->SetTerrainKind(krtsKindCliff, 10, 10, &map);
    const uint32_t meadow = map.GetTileAt(9, 10)->GetTerrainKind();
    ASSERT_NE(meadow, krtsKindCliff);
    const std::vector<unsigned char> saved = SaveMap(map);
    ZVMap loaded;
    ASSERT_EQ(LoadMap(loaded, saved), 0);
    EXPECT_EQ(loaded.GetTileAt(10, 10)->GetTerrainKind(), krtsKindCliff);
    EXPECT_EQ(loaded.GetTileAt(9, 10)->GetTerrainKind(), meadow);
    EXPECT_EQ(SaveMap(loaded), saved);
}

TEST_F(MapTest, PointsWithoutATerrainTakeTheDefaultAndItsUsesOnce)
{
    ZVMap map(10, 10, 2, kSand);
    map.SetDefaultTerrain(kMeadow);
    const GETerrainMesh* mesh = map.GetTerrainMesh();
    ASSERT_TRUE(mesh->GetIsLeftEdgeTile(6, 6));
    Layout layout = SavedLayout(map);
    // The entry of point (6, 6): its real layer names no terrain.
    size_t at = layout.meshStart + 8;
    const unsigned long n = mesh->GetNumberOfPointRows();
    for (unsigned long i = 0; i < 6 * n + 6; ++i) at += mesh->GetIsValidPoint(i % n, i / n) ? 24 : 1;
    ASSERT_EQ(layout.bytes[at], 1);
    ASSERT_EQ(layout.bytes[at + 19], kSand);
    layout.bytes[at + 19] = kNone;
    const uint64_t before = ZVTerrainTable::GetTotalUseCount();
    {
        ZVMap loaded;
        ASSERT_EQ(LoadMap(loaded, layout.bytes), 0);
        // The edge tile's point and its outer neighbours show the default.
        for (auto [x, y] : {std::pair{6ul, 6ul}, {7ul, 6ul}, {6ul, 7ul}, {7ul, 7ul}}) {
            EXPECT_EQ(loaded.GetRealTerrain(x, y), kMeadow) << x << "," << y;
            EXPECT_EQ(loaded.GetShownTerrain(x, y), kMeadow);
        }
        EXPECT_EQ(loaded.GetRealTerrain(8, 8), kSand);
        // Two uses per point, no more.
        EXPECT_EQ(ZVTerrainTable::GetTotalUseCount() - before, 2 * PointCount(loaded) + 1); // + the kind-2 terrain
    }
}

TEST_F(MapTest, TheSameStepsGiveTheSameBytesWithEveryCompiler)
{
    ZVMap map(48, 48, 3, kMeadow);
    Decorate(map);
    const std::vector<unsigned char> bytes = SaveMap(map);
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    // Heights between points as the movement reads them.
    const GETerrainMesh* mesh = map.GetTerrainMesh();
    for (int i = 0; i < 2000; ++i) {
        const float x = 30.0f + float(i % 37) * 0.97f, y = 30.0f + float(i % 41) * 0.89f;
        const float z = mesh->GetMeshZ(x, y);
        uint32_t bits;
        std::memcpy(&bits, &z, 4);
        hash = (hash ^ bits) * 1099511628211ull;
    }
    uint32_t windows = 0;
    for (uint32_t w : Windows(map)) windows = windows * 31 + w;
    // Recorded from one build; every other build and machine must agree.
    EXPECT_EQ(hash, 6856413243742268220ull) << hash;
    EXPECT_EQ(windows, 1856556858u) << windows;
}
