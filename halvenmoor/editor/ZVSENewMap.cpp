#include "halvenmoor/editor/ZVSENewMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GETransformation.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/util/URandom.h"
#include "halvenmoor/calamities/ZVZoneManager.h"
#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVSETriggersOnly.h"
#include "halvenmoor/editor/ZVUIFSEMap.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/randommap/ZVRandomMap.h"
#include "halvenmoor/randommap/ZVRandomMapDriver.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/tables/ZVSavedGameChecks.h"
#include "halvenmoor/uishell/ZVUIGameInput.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVEnvironmentManager.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVMiniMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"

extern ZVUserInterface* gUserInterface;

namespace {

constexpr long kElevationRefusedText = 30489;
constexpr float kQuarterTurn = -0.78539819f;
constexpr float kRootTwo = 1.4142135f;

class WorldWriteHold {
public:
    WorldWriteHold() : mLock(gWorld.GetLock()) { if (mLock != nullptr) mLock->WriteLock(); }
    ~WorldWriteHold() { if (mLock != nullptr) mLock->WriteUnlock(); }
    WorldWriteHold(const WorldWriteHold&) = delete;
    WorldWriteHold& operator=(const WorldWriteHold&) = delete;

private:
    TSReadWriteLock* mLock;
};

class UIHold {
public:
    UIHold() : mManager(gUIManager) { if (mManager != nullptr) mManager->LockUIForCopyData(); }
    ~UIHold() { if (mManager != nullptr) mManager->UnlockUIForCopyData(); }
    UIHold(const UIHold&) = delete;
    UIHold& operator=(const UIHold&) = delete;

private:
    ZVUIManager* mManager;
};

// Rendering paused (with no lock of ours held), then the UI manager's lock
// and the world write lock, in that order; rendering resumes after both are
// let go.
// The world's render data go first (they point into the map being
// replaced) and are made again for the new map at the end.
template <class Work>
bool RunPausedAndLocked(Work work)
{
    const ZVScenarioEditorServices& services = ZVGetScenarioEditorServices();
    if (services.releaseWorldRendering) services.releaseWorldRendering();
    if (gUserInterface != nullptr) gUserInterface->PauseRenderingAndWait();
    bool done = false;
    {
        UIHold ui;
        WorldWriteHold world;
        done = work();
    }
    if (gUserInterface != nullptr) gUserInterface->ResumeRenderingAndWait();
    if (services.initializeWorldRendering) services.initializeWorldRendering();
    return done;
}

// At most limit + 1 bytes of a file named by its folder and name (the
// engine's path mapping); false when it cannot be opened.
bool ReadFileBytes(const UWideString& folder, const UWideString& name, std::string& out, size_t limit)
{
    FSFileSpec file;
    file.SetVolume(gStartupVolume);
    file.SetDirectory(folder);
    file.SetFile(name);
    if (file.Open(1) != 0) return false;
    out.clear();
    char buffer[4096];
    while (out.size() <= limit) {
        unsigned long got = 0;
        if (file.Read(buffer, sizeof buffer, got) != 0 && got == 0) break;
        if (got == 0) break;
        out.append(buffer, got);
    }
    file.Close();
    return true;
}

// One decimal number (an optional sign, digits) after white space.
bool ReadNumber(const std::string& text, size_t& at, long long& value)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    const size_t start = at;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t digits = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - digits < 12) ++at;
    if (at == digits) return false;
    if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) return false; // too long
    value = std::strtoll(text.substr(start, at - start).c_str(), nullptr, 10);
    return true;
}

void ShowRefusal(const UWideString& baseName)
{
    const UWideString text = ZVTextNaming(ZVScreenText(kElevationRefusedText), baseName);
    if (gUIManager != nullptr) gUIManager->OpenErrorForm(text, 2, nullptr, nullptr, true, nullptr);
}

// Nothing the editor holds of the old world may outlive it: not the
// selection, not a placement preview, not an undo or redo step that would
// act by unit id on the new world or write the old painting onto the new
// map. Runs once the new map is certain, so a refused one keeps them.
void ForgetOldWorld()
{
    if (ZVUIFScenarioEditor* editor = ZVGetScenarioEditor())
        editor->PrepareReload();
    else if (gUserInterface != nullptr)
        gUserInterface->ClearHistory();
}

// A terrain that grows objects (its decoration percent above 0) is painted
// once more over the whole map, so that the blank map gets its trees as a
// painted stroke would. Queued: it runs after the new map is complete.
void QueueCoveringPaint(const ZVMap& map, uint32_t terrain)
{
    ZVTerrainEntry entry;
    if (!ZVTerrainTable::GetTerrain(terrain, entry) || !(entry.mDecorationPercent > 0.0f)) return;
    const int32_t last = int32_t(map.GetWidth()) - 1;
    if (last < 0) return;
    auto* paint = new ZVSEAPaintTerrain(terrain);
    if (paint->AddRectangle(0, last, last, 0)) ZVActionQueue::Add(paint);
    paint->Dereference();
}

void RefreshRenderCopies()
{
    const ZVWorldPresentationHooks& hooks = ZVGetWorldPresentationHooks();
    if (hooks.mRequestFrameReset) hooks.mRequestFrameReset();
    if (hooks.mPrepareReflections) hooks.mPrepareReflections();
}

} // namespace

// ---- elevation maps ----------------------------------------------------------------

bool ZVSEParseElevationSize(const std::string& text, uint32_t& columns, uint32_t& rows)
{
    const std::string line = text.substr(0, 32);
    size_t at = 0;
    long long c = 0, r = 0;
    if (!ReadNumber(line, at, c) || !ReadNumber(line, at, r)) return false;
    const auto inRange = [](long long v) { return v >= kzvSEMinElevationSide && v <= kzvSEMaxElevationSide; };
    if (!inRange(c) || !inRange(r)) return false;
    columns = uint32_t(c);
    rows = uint32_t(r);
    return true;
}

bool ZVSEReadElevationFiles(const UWideString& folder, const UWideString& baseName, ZVSEElevationMap& out)
{
    std::string sizeText;
    if (!ReadFileBytes(folder, baseName + ".txt", sizeText, 32)) return false;
    uint32_t columns = 0, rows = 0;
    if (!ZVSEParseElevationSize(sizeText, columns, rows)) return false;
    const uint64_t bytes = uint64_t(columns) * uint64_t(rows) * 2u;
    std::string data;
    if (!ReadFileBytes(folder, baseName + ".dat", data, size_t(bytes))) return false;
    if (uint64_t(data.size()) != bytes) return false;
    ZVSEElevationMap map;
    map.mColumns = columns;
    map.mRows = rows;
    map.mSamples.resize(size_t(columns) * rows);
    for (size_t i = 0; i < map.mSamples.size(); ++i) {
        const auto lo = static_cast<uint16_t>(static_cast<unsigned char>(data[2 * i]));
        const auto hi = static_cast<uint16_t>(static_cast<unsigned char>(data[2 * i + 1]));
        map.mSamples[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    out = std::move(map);
    return true;
}

UWideString ZVSEElevationFolder() { return gStartupDirectory + "data\\Scenarios\\Elevation Maps\\"; }

bool ZVSEReadElevationMap(const UWideString& baseName, ZVSEElevationMap& out)
{
    const std::string base(static_cast<const char*>(baseName));
    // One plain name inside the folder.
    if (base.empty() || base.find_first_of("/\\:") != std::string::npos || base == "." || base == "..") return false;
    return ZVSEReadElevationFiles(ZVSEElevationFolder(), baseName, out);
}

uint32_t ZVSEElevationSecondSide(uint32_t first, uint32_t columns, uint32_t rows)
{
    if (columns == 0) return std::clamp(first, kzvSEMinMapSide, kzvSEMaxMapSide);
    const uint64_t second = uint64_t(first) * rows / columns;
    return uint32_t(std::clamp<uint64_t>(second, kzvSEMinMapSide, kzvSEMaxMapSide));
}

float ZVSEElevationHeight(int16_t sample, const ZVSEElevationScale& scale)
{
    float h = 0.0f;
    if (sample >= 0) {
        const float s = scale.mLandCutoff == 0 ? 0.0f : std::fabs(float(scale.mLandHeight) / float(scale.mLandCutoff));
        h = std::min(float(sample) * s, std::fabs(float(scale.mLandHeight)));
    } else {
        const float s = scale.mWaterCutoff == 0 ? 0.0f : std::fabs(float(scale.mWaterDepth) / float(scale.mWaterCutoff));
        h = std::max(float(sample) * s, -std::fabs(float(scale.mWaterDepth)));
    }
    if (h > -0.1f && h < 0.0f) h = 0.0f;
    return h;
}

void ZVSEApplyElevationMap(ZVMap& map, const ZVSEElevationMap& elevation, const ZVSEElevationScale& scale)
{
    if (elevation.mColumns == 0 || elevation.mRows == 0 ||
        elevation.mSamples.size() != size_t(elevation.mColumns) * elevation.mRows)
        return;
    const float first = float(map.GetSizeX()), second = float(map.GetSizeY());
    GETransformation t;
    t.Rotate(kQuarterTurn, 0.0f, 0.0f);
    t.Scale(1.0f, -float(elevation.mRows - 1) / (second * kRootTwo), 1.0f);
    GE2DPoint corner;
    t.Apply(GE2DPoint(0.0f, second), corner);
    t.Translate(-corner.GetX(), -corner.GetY(), 0.0f);
    t.Scale(float(elevation.mColumns - 1) / (first * kRootTwo), 1.0f, 1.0f);

    GETerrainMesh* mesh = map.GetTerrainMesh();
    const unsigned long n = mesh->GetNumberOfPointRows();
    const auto nearest = [](float v, uint32_t top) {
        const float r = std::floor(v + 0.5f);
        if (!(r > 0.0f)) return uint32_t(0);
        return r >= float(top) ? top : uint32_t(r);
    };
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            if (!mesh->GetIsValidPoint(x, y)) continue;
            GE2DPoint uv;
            t.Apply(GE2DPoint(float(x), float(y)), uv);
            const uint32_t column = nearest(uv.GetX(), elevation.mColumns - 1);
            const uint32_t row = nearest(uv.GetY(), elevation.mRows - 1);
            mesh->SetZ(x, y, ZVSEElevationHeight(elevation.At(row, column), scale));
        }
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            if (!mesh->GetIsValidPoint(x, y)) continue;
            mesh->ComputeVertexNormal(x, y);
            if (mesh->GetIsValidTile(x, y))
                if (RTSTile* tile = map.GetTileAt(x, y)) tile->SetElevation(mesh->GetZ(x, y));
        }
    mesh->ComputeTextureSpaceVectors(0, 0, n, n);
    for (unsigned long y = 0; y < n; ++y)
        for (unsigned long x = 0; x < n; ++x) {
            if (!mesh->GetIsValidTile(x, y) || mesh->GetZ(x, y) >= 0.0f) continue;
            if (RTSTile* tile = map.GetTileAt(x, y))
                tile->SetTerrainKind(kzvSEUnderwaterTileKind, int32_t(x), int32_t(y), &map);
        }
}

// ---- the common steps ------------------------------------------------------------------

void ZVSEResetWorldForNewMap(bool keepScenario)
{
    ZVSMMediaStrings media;
    if (ZVScenarioManager* scenario = gWorld.GetScenarioManager()) media = scenario->mMediaStrings;
    // The grounds' textures must not stay on the mesh of the map that goes.
    ZVTerrainTable::ClearTextureContext();
    gWorld.ResetForEditing(!keepScenario);
    gWorld.SetZoneManager(new ZVZoneManager());
    if (!keepScenario || gWorld.GetScenarioManager() == nullptr) gWorld.SetScenarioManager(new ZVScenarioManager());
    gWorld.GetScenarioManager()->mMediaStrings = media;
    gWorld.SetEnvironmentManager(new ZVEnvironmentManager());
}

void ZVSEFinishNewMap(ZVMap& map, bool cameraToCentre)
{
    if (ZVZoneManager* zones = gWorld.GetZoneManager()) zones->CreateRegionTable(map.GetWidth(), 3);
    map.SetEnvironmentName(UWideString());
    // The units (and a building being placed) find their tiles on the new
    // map: the old one is gone.
    ZVGetUnitServices().mMap = &map;
    gWorld.AnalyzeMapForEditing();
    // A kept scenario drops the references to units that went with the old
    // map, as a load does.
    if (ZVScenarioManager* scenario = gWorld.GetScenarioManager()) ZVSEDropMissingUnits(*scenario);
    if (cameraToCentre) {
        const float centre = float(map.GetWidth()) / 2.0f;
        // x and y across the ground, z up.
        gWorld.mCameraControl.LookAt(GEVector(centre, centre, 0.0f), true, true);
    }
    // The world minimap draws the new map (laid out again for its control).
    if (gMiniMap != nullptr) gMiniMap->SetMap(&map);
    if (gUserInterface != nullptr && gUserInterface->GetLifecycleServices().rebuildMiniMap)
        gUserInterface->GetLifecycleServices().rebuildMiniMap();
    RefreshRenderCopies();
}

// ---- the blank map ---------------------------------------------------------------------

ZVSEACreateBlankMap::ZVSEACreateBlankMap(ZVUIFSEMap* page, uint32_t first, uint32_t second, uint32_t terrain,
                                         bool keepScenario)
    : mPage(page), mFirst(first), mSecond(second), mTerrain(terrain), mKeepScenario(keepScenario)
{
}

void ZVSEACreateBlankMap::RunUnlocked()
{
    RunPausedAndLocked([this] { return Build(); });
}

bool ZVSEACreateBlankMap::Build()
{
    ZVSEElevationMap elevation;
    const bool shaped = mElevationName.GetLength() != 0;
    uint32_t second = mSecond;
    if (shaped) {
        if (!ZVSEReadElevationMap(mElevationName, elevation)) {
            ShowRefusal(mElevationName);
            return false;
        }
        second = ZVSEElevationSecondSide(mFirst, elevation.mColumns, elevation.mRows);
    }
    const uint32_t first = std::clamp(mFirst, kzvSEMinMapSide, kzvSEMaxMapSide);
    second = std::clamp(second, kzvSEMinMapSide, kzvSEMaxMapSide);
    const uint32_t terrain = ZVTerrainTable::Exists(mTerrain) ? mTerrain : ZVTerrainTable::GetDefaultTerrainIndex();
    // Made while the old map still stands, so that it never takes the old
    // one's address: whatever tells maps apart by their address (the
    // minimap, the path machines, a wait for the new map) sees it is new.
    auto* map = new ZVMap(first, second, std::max<uint32_t>(gWorld.GetPlayerCount(), 1), terrain);
    ForgetOldWorld();
    ZVSEResetWorldForNewMap(mKeepScenario);
    gWorld.SetMap(map);
    if (shaped) ZVSEApplyElevationMap(*map, elevation, mScale);
    ZVSEFinishNewMap(*map, true);
    QueueCoveringPaint(*map, terrain);
    if (mPage != nullptr) mPage->SelectCurrentEnvironment();
    return true;
}

// ---- the random map ----------------------------------------------------------------------

ZVSEACreateRandomMap::ZVSEACreateRandomMap(ZVUIFSEMap* page, uint32_t sizeIndex, uint32_t typeIndex, int32_t season,
                                           uint32_t seed, bool keepScenario)
    : mPage(page), mSizeIndex(std::min<uint32_t>(sizeIndex, 4)), mTypeIndex(typeIndex),
      mSeason(season < 0 ? 4 : season), mSeed(seed), mKeepScenario(keepScenario)
{
}

void ZVSEACreateRandomMap::RunUnlocked()
{
    RunPausedAndLocked([this] { return Build(); });
}

bool ZVSEACreateRandomMap::Build()
{
    ZVGameOptions options;
    options.mMapSize = int32_t(mSizeIndex);
    int32_t width = 0, height = 0;
    options.GetMapSizeInTiles(width, height);
    size_t type = mTypeIndex;
    const size_t types = ZVRandomMap::GetMapTypeCount();
    // The last two types choose among the others: with the page's seed,
    // never the simulation's generator.
    if (types >= 3 && type + 2 >= types) {
        URandomIntegers pick;
        pick.SetSeed(mSeed);
        type = size_t(pick.Generate(0L, long(types - 3)));
    }
    ZVRandomMapType record;
    if (!ZVRandomMap::GetMapType(type, record)) return false;
    // Made before the old map goes, as the blank map is.
    auto* map = new ZVMap(uint32_t(std::max(width, 1)), uint32_t(std::max(height, 1)),
                          std::max<uint32_t>(gWorld.GetPlayerCount(), 1), ZVTerrainTable::GetDefaultTerrainIndex());
    ForgetOldWorld();
    ZVSEResetWorldForNewMap(mKeepScenario);
    gWorld.SetMap(map);
    std::vector<RTSPlayer*> players;
    for (uint32_t i = 0; i < gWorld.GetPlayerCount() && players.size() <= 8; ++i)
        if (RTSPlayer* player = gWorld.GetPlayer(i)) players.push_back(player);
    float camera[3] = {float(map->GetWidth()) / 2.0f, float(map->GetWidth()) / 2.0f, 0.0f};
    ZVRandomMapDriver::Create(options, players, 0, record.mName, mSeed, *map, camera);
    ZVSEFinishNewMap(*map, false);
    gWorld.mCameraControl.LookAt(GEVector(camera[0], camera[1], camera[2]), true, true);
    if (mPage != nullptr) mPage->SelectCurrentEnvironment();
    return true;
}
