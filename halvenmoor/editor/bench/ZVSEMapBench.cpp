// The editor's map work on the largest blank map (400 × 400) of the staged
// sample data: a stroke of 50 tiles with a brush of half-width 4 (its
// AddRectangle calls and one Execute) painting terrain and fine height, and
// saving a scenario of 2,000 units, 200 triggers and 100 objects as the
// editor saves it (from the save to the renamed file), a spiral of
// 1,000 cameras made into a camera path (the aim: 50 ms in Release on
// llvmpipe), the editor's quick load of that scenario up to its
// refreshed unit page, and the editor form's frame (its CopyData with
// the unit page's Update) over it with a unit selected. The program folder
// comes from CORVANE_GAME_DIR, as the tests find it; without it, or when
// the game cannot be set up, each benchmark reports an error.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "halvenmoor/editor/ZVSEAPaint.h"
#include "halvenmoor/editor/ZVSECameraSpiral.h"
#include "halvenmoor/editor/ZVSEEvents.h"
#include "halvenmoor/editor/ZVSENewMap.h"
#include "halvenmoor/editor/ZVSESelectedUnitPanel.h"
#include "halvenmoor/editor/ZVSEUnit.h"
#include "halvenmoor/editor/ZVSEServices.h"
#include "halvenmoor/editor/ZVUIFScenarioEditor.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/orders/ZVUUTilePlacement.h"
#include "halvenmoor/scenario/ZVSMCameraPath.h"
#include "halvenmoor/scenario/ZVSMObject.h"
#include "halvenmoor/scenario/ZVSMTrigger.h"
#include "halvenmoor/scenario/ZVScenarioManager.h"
#include "halvenmoor/shell/bench/HeadlessBenchGame.h"
#include "halvenmoor/tables/ZVMediaTables.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/world/ZVMap.h"

namespace {

constexpr int32_t kVillagerClass = 2;
constexpr uint32_t kSide = 400;
constexpr int32_t kStroke = 50;
constexpr int32_t kBrush = 4;

class EditorMap : public HeadlessBenchGame {
public:
    ~EditorMap()
    {
        ZVSEAPaintTerrain::sSeedSource = nullptr;
        ZVSEAPaintTerrain::sCanPlace = nullptr;
        ZVSEAPaintTerrain::sPlace = nullptr;
        ZVSEAPaintTerrain::ResetScatter();
    }
    // A sample game whose map the editor's map page has replaced with a
    // blank one of the largest sides. Empty, or what went wrong.
    std::string Begin()
    {
        std::string error = Open();
        if (error.empty()) error = StartTwoTowns(4242, {{20.0f, 20.0f}, {40.0f, 40.0f}});
        if (!error.empty()) return error;
        gWorld.GetLock()->WriteLock();
        ZVSEACreateBlankMap blank(nullptr, kSide, kSide, ZVTerrainTable::GetDefaultTerrainIndex(), false);
        const bool built = blank.Build();
        gWorld.GetLock()->WriteUnlock();
        mMap = gWorld.GetGameMap();
        if (!built || mMap == nullptr) return "the blank map was not made";
        ZVGetUnitServices().mMap = mMap;
        mPlayer = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(1));
        mEnemy = dynamic_cast<ZVPlayer*>(gWorld.GetPlayer(2));
        if (mPlayer == nullptr || mEnemy == nullptr) return "the editor's world has not two players";
        // A painted terrain scatters its objects as in the editor: nature's,
        // where the class may stand, from a fixed start.
        ZVSEAPaintTerrain::ResetScatter();
        ZVSEAPaintTerrain::sSeedSource = [] { return 4242u; };
        ZVSEAPaintTerrain::sCanPlace = [](int32_t classId, int32_t x, int32_t y) {
            return ZVUUIsTilePlaceable(gWorld.GetPlayer(0), classId, x, y, true, 0, false);
        };
        ZVSEAPaintTerrain::sPlace = [](int32_t classId, int32_t x, int32_t y) {
            ZVUnitClass* unitClass = ZVGetUnitClass(classId);
            return unitClass != nullptr && unitClass->CreateUnit(x, y, 0, false, nullptr, 0.0f) != nullptr;
        };
        return "";
    }
    // The terrains the editor offers that paint a texture: the default
    // first, then the others.
    static std::vector<uint32_t> PaintedTerrains()
    {
        std::vector<uint32_t> out{ZVTerrainTable::GetDefaultTerrainIndex()};
        for (size_t i = 0; i < ZVTerrainTable::GetCount(); ++i) {
            ZVTerrainEntry entry;
            if (ZVTerrainTable::GetTerrain(i, entry) && entry.mEditorFlag && !entry.mNoTexturePainting &&
                entry.mKind != 1 && entry.mKind != 9 && entry.mKind != 10 && i != out.front())
                out.push_back(uint32_t(i));
        }
        return out;
    }
    // One stroke along a row across the middle of the map: a rectangle a
    // tile, then the run the interface thread makes under the world lock.
    // The action is the caller's.
    template <class Action>
    bool Stroke(Action& action)
    {
        const int32_t y = int32_t(mMap->GetWidth() / 2), x0 = y - kStroke / 2;
        bool recorded = false;
        for (int32_t x = x0; x < x0 + kStroke; ++x)
            recorded = action.AddRectangle(x - kBrush, y + kBrush, x + kBrush, y - kBrush) || recorded;
        gWorld.GetLock()->WriteLock();
        const long result = action.Execute();
        gWorld.GetLock()->WriteUnlock();
        return recorded && result == 0;
    }

    // The blank map with 2,000 villagers in a block, half a player's, and 200
    // triggers and 100 objects, each object naming ten of the units.
    std::string Populate()
    {
        std::vector<uint32_t> ids;
        for (int32_t y = 100; y < 300 && ids.size() < 2000; ++y)
            for (int32_t x = 100; x < 300 && ids.size() < 2000; ++x)
                if (ZVComplexUnit* unit = Place(x % 2 == 0 ? mPlayer : mEnemy, kVillagerClass, x, y))
                    ids.push_back(unit->GetID());
        if (ids.size() < 2000) return "only " + std::to_string(ids.size()) + " villagers found room";
        ZVScenarioManager* scenario = gWorld.GetScenarioManager();
        if (scenario == nullptr) return "the editor's world has no scenario";
        for (uint32_t i = 0; i < 100; ++i) {
            ZVSMObject* object = scenario->NewObject(uint32_t(scenario->mObjects.size()));
            object->mName = UWideString(("Object " + std::to_string(i)).c_str());
            object->SetUnits(std::vector<uint32_t>(ids.begin() + 10 * i, ids.begin() + 10 * i + 10));
        }
        const uint32_t conditions = uint32_t(scenario->mConditions.size());
        for (uint32_t i = 0; i < 200; ++i) {
            const uint32_t effect = uint32_t(scenario->mEffects.size());
            scenario->NewEffect(effect);
            ZVSMTrigger* trigger = scenario->NewTrigger(uint32_t(scenario->mTriggers.size()));
            trigger->SetCondition(0, 0, i % std::max<uint32_t>(conditions, 1));
            trigger->SetEffect(0, 0, effect);
        }
        return "";
    }
    // A villager of the player in the middle of the map (null: no room).
    ZVComplexUnit* PlaceCentre()
    {
        const int32_t middle = int32_t(mMap->GetWidth() / 2);
        return Place(mPlayer, kVillagerClass, middle, middle);
    }
    ZVMap* mMap = nullptr;
};

// The editor form on a UI manager without a display over the populated
// map, its unit page current; its quick save and quick load write and read
// the scratch folder's saved games.
class EditorOverMap {
public:
    EditorOverMap()
    {
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        mManager = new ZVUIManager(nullptr, nullptr, 2, 32, nullptr, 0);
        gUIManager = mManager;
        mEditor = new ZVUIFScenarioEditor(mManager);
        mManager->mEditorForm = mEditor;
        auto& services = ZVGetScenarioEditorServices();
        services.saveGame = [](const UWideString&, const UWideString& name, UWideString& error) {
            const bool saved = ZVSaveGame(name, 1, true, UWideString(kzvSavedGamesFolder), true) == 0;
            if (!saved) error = gLoadSaveErrorMessage;
            return saved;
        };
        services.loadGame = [](const UWideString&, const UWideString& name, UWideString& error) {
            const bool loaded = ZVLoadGame(name, true, true, UWideString(kzvSavedGamesFolder), false) == 0;
            if (!loaded) error = gLoadSaveErrorMessage;
            return loaded;
        };
        mEditor->SwitchPage(kSEPageTable[kUnitRow].mGroup, kUnitRow);
        mManager->ProcessAllEventsForForm(mEditor);
    }
    ~EditorOverMap()
    {
        ZVGetScenarioEditorServices().saveGame = nullptr;
        ZVGetScenarioEditorServices().loadGame = nullptr;
        delete mManager;
        gUIManager = nullptr;
    }
    EditorOverMap(const EditorOverMap&) = delete;
    EditorOverMap& operator=(const EditorOverMap&) = delete;

    // The quick save or the quick load as its buttons run it, outside the
    // interface thread's queue; true when the file was written or read.
    bool Quick(bool load)
    {
        ZVSEAQuickSaveLoad* action = mEditor->GetQuickAction();
        action->SetLoad(load);
        action->SetWriteFile(!load);
        action->Execute();
        return action->GetSucceeded();
    }
    ZVUIFScenarioEditor* mEditor = nullptr;

private:
    static constexpr uint32_t kUnitRow = 3;
    ZVUIManager* mManager = nullptr;
};

bool Begin(benchmark::State& state, EditorMap& map)
{
    const std::string error = map.Begin();
    if (error.empty()) return true;
    state.SkipWithError(error.c_str());
    return false;
}

void BM_TerrainStroke(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    const std::vector<uint32_t> terrains = EditorMap::PaintedTerrains();
    if (terrains.size() < 2) {
        state.SkipWithError("the sample data offers fewer than two terrains to paint");
        return;
    }
    size_t changes = 0;
    uint32_t n = 0;
    for (auto _ : state) {
        // Each stroke paints over the last with another terrain.
        auto* action = new ZVSEAPaintTerrain(terrains[1 + n++ % (terrains.size() - 1)]);
        const bool ran = map.Stroke(*action);
        changes = action->GetChanges().GetCount();
        action->Dereference();
        if (!ran) {
            state.SkipWithError("the stroke changed nothing");
            return;
        }
    }
    state.counters["points"] = double(changes);
    state.counters["units"] = double(EditorMap::CountUnits());
}
BENCHMARK(BM_TerrainStroke)->Unit(benchmark::kMillisecond);

void BM_FineHeightStroke(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    size_t changes = 0;
    int32_t n = 0;
    for (auto _ : state) {
        // Up a level and down again in turn, so that every stroke sets heights.
        auto* action = new ZVSEAPaintElevation(n++ % 2 == 0 ? 6 : -3, ZVSEElevationMode::kFine);
        const bool ran = map.Stroke(*action);
        changes = action->GetChanges().GetCount();
        action->Dereference();
        if (!ran) {
            state.SkipWithError("the stroke changed nothing");
            return;
        }
    }
    state.counters["points"] = double(changes);
}
BENCHMARK(BM_FineHeightStroke)->Unit(benchmark::kMillisecond);

// A blank map made from the sample ridge elevation pair, as the map page's
// Create Map makes it (the world's map replaced, shaped, analysed and made
// ready for editing), at side 64 and at the largest side the page offers.
void BM_BlankRidgeMap(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    const auto side = uint32_t(state.range(0));
    // The sample pair beside the scratch start-up folder, as the program
    // folder holds it.
    const std::filesystem::path from = std::filesystem::path(EditorMap::GameFolder()) / "data" / "Scenarios" /
                                       "Elevation Maps",
                                to = std::filesystem::path(map.StartupFolder()) / "data" / "Scenarios" /
                                     "Elevation Maps";
    std::error_code error;
    std::filesystem::create_directories(to, error);
    for (const char* file : {"Ridge.txt", "Ridge.dat"})
        std::filesystem::copy_file(from / file, to / file, std::filesystem::copy_options::overwrite_existing, error);
    ZVSEElevationScale scale;
    scale.mLandCutoff = 2000;
    scale.mLandHeight = 6;
    scale.mWaterCutoff = 1000;
    scale.mWaterDepth = 3;
    for (auto _ : state) {
        ZVSEACreateBlankMap blank(nullptr, side, side, ZVTerrainTable::GetDefaultTerrainIndex(), false);
        blank.SetElevation(UWideString("ridge"), scale);
        gWorld.GetLock()->WriteLock();
        const bool built = blank.Build();
        gWorld.GetLock()->WriteUnlock();
        if (!built || gWorld.GetGameMap() == nullptr) {
            state.SkipWithError("the ridge map was not made");
            return;
        }
    }
    state.counters["mesh side"] = double(gWorld.GetGameMap()->GetTerrainMesh()->GetWidth());
}
BENCHMARK(BM_BlankRidgeMap)->Arg(64)->Arg(int64_t(kzvSEMaxMapSide))->Unit(benchmark::kMillisecond);

void BM_SaveLargestScenario(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    if (const std::string error = map.Populate(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const std::string error = EditorMap::Save();
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["units"] = double(EditorMap::CountUnits());
    state.counters["bytes"] = double(map.FileSize());
}
BENCHMARK(BM_SaveLargestScenario)->Unit(benchmark::kMillisecond);

// The camera tab's generator at its largest: N = 999 steps, 1,000 cameras
// spiralling three turns out and up around a villager, replacing the
// path's cameras (the last run's) each time, as the queued action runs
// under the world write lock.
void BM_ThousandCameraSpiral(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    ZVScenarioManager* scenario = gWorld.GetScenarioManager();
    ZVComplexUnit* centre = map.PlaceCentre();
    if (scenario == nullptr || centre == nullptr) {
        state.SkipWithError("the editor's world has no scenario or no room for the centre");
        return;
    }
    ZVScenarioManager::sCreateCameraUnit = [] { return ZVSECreateCameraUnit(); };
    scenario->NewCameraPath(0);
    ZVSESpiralInput input;
    input.mSteps = 999;
    input.mTurns = 3.0f;
    input.mStartRadius = 2.0f;
    input.mEndRadius = 12.0f;
    input.mStartHeight = 1.0f;
    input.mEndHeight = 6.0f;
    const ZVSEUnitRef ref = ZVSERefOf(*centre);
    uint32_t made = 0;
    for (auto _ : state) {
        auto* spiral = new ZVSEAGenerateSpiral(0, ref, input);
        gWorld.GetLock()->WriteLock();
        spiral->Execute();
        gWorld.GetLock()->WriteUnlock();
        made = spiral->GetMadeCount();
        spiral->Dereference();
        if (made != 1000) break;
    }
    ZVScenarioManager::sCreateCameraUnit = nullptr;
    if (made != 1000) {
        state.SkipWithError(("the spiral made " + std::to_string(made) + " cameras, not 1,000").c_str());
        return;
    }
    const ZVSMCameraPath* path = scenario->GetCameraPath(0);
    state.counters["cameras"] = double(made);
    state.counters["path"] = double(path != nullptr ? path->mUnits.size() : 0);
}
BENCHMARK(BM_ThousandCameraSpiral)->Unit(benchmark::kMillisecond);

// The populated scenario quick-saved once, then quick-loaded as the editor's
// quick-load button does: the page lets go of the old world, the file
// replaces it, and the unit page is refreshed over the loaded one. Each
// load gets a fresh simulation first, untimed, as a running game's does.
void BM_QuickLoadLargestScenario(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    if (const std::string error = map.Populate(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    EditorOverMap editor;
    if (!editor.Quick(false)) {
        state.SkipWithError("the quick save was not written");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        map.Reattach();
        state.ResumeTiming();
        if (!editor.Quick(true)) {
            state.SkipWithError("the quick save was not read");
            return;
        }
    }
    state.counters["units"] = double(EditorMap::CountUnits());
}
BENCHMARK(BM_QuickLoadLargestScenario)->Unit(benchmark::kMillisecond);

// One frame of the editor form over the populated scenario: its CopyData,
// which runs the unit page's Update (the placement preview and the
// selected unit's panel, refreshed from the status box's view of it).
void BM_EditorFrameOverLargestScenario(benchmark::State& state)
{
    EditorMap map;
    if (!Begin(state, map)) return;
    if (const std::string error = map.Populate(); !error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    EditorOverMap editor;
    // A view of the unit as the game gives one: its name, hit points and
    // three attribute rows.
    ZVStatusSubjectHook() = [](const ZVHUDStatusRequest& request, ZVHUDStatusSubject& out) {
        auto* unit = dynamic_cast<ZVUnit*>(request.mUnit);
        if (unit == nullptr) return;
        out.mExists = out.mLive = true;
        out.mName = "Villager";
        out.mHitPointBar = out.mHitPointText = true;
        out.mHitPoints = float(unit->mHitPoints);
        out.mMaxHitPoints = 100.0f;
        out.mAttack.mBase = 3.0f;
        out.mSpeed.mBase = 1.0f;
        out.mClassFlags.set(15);
    };
    RTSUnit* selected = gWorld.GetFirstUnit();
    if (selected == nullptr) {
        state.SkipWithError("the scenario has no unit to select");
        return;
    }
    editor.mEditor->AddSelectedUnit(selected);
    for (auto _ : state) benchmark::DoNotOptimize(editor.mEditor->CopyData());
    // The frame drew the unit page with its panel over the selected unit.
    auto* units = dynamic_cast<ZVSEUnit*>(editor.mEditor->GetCurrentPage());
    const bool shown = units != nullptr && units->GetSelectedUnitPanel()->GetShown();
    editor.mEditor->ZVClearSelectedUnits();
    ZVStatusSubjectHook() = nullptr;
    if (!shown) state.SkipWithError("the unit page's panel did not show the selected unit");
    state.counters["units"] = double(EditorMap::CountUnits());
}
BENCHMARK(BM_EditorFrameOverLargestScenario)->Unit(benchmark::kMicrosecond);

} // namespace
