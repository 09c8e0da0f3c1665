// The game on screen as a player runs it, from the staged program folder
// with a fresh profile: the program starts in this process on the plain
// display plug-in over OpenGL (Mesa's llvmpipe under Xvfb), the time to the
// main menu's first frame is taken, a random-map game is started from the
// lobby, 200 of the local player's units are placed in the view with a few
// fires burning among them (the map revealed), and frames are sampled at the
// game window's size (1024 x 768 unless the profile says otherwise):
//  - each frame's time (one frame start to the next) gives the median and
//    the 99th percentile;
//  - the graphics thread's part: its CPU time a frame, and the wall time of
//    its copy step and drawing (the layers' work up to the scene's end);
//    the rest of the frame is the picture's showing (where llvmpipe
//    finishes the drawing), the thread's turn and the frame's locks;
//  - the user-interface thread's CPU time a frame (the program's main
//    thread, this one);
//  - the effects' share: the effect layer's own time a frame (its copy,
//    preparation and passes, measured around it in the layer list), and
//    frames drawn with and without the layer in alternating blocks.
// Then the game is saved (quietly, through the game's own save) and loaded
// again three times as the in-game load screen loads it; each load is timed
// from the request to the loaded game's first frame.
// Marker layers around the game's layers do the measuring on the graphics
// thread. Everything is measured in one run of the program (its start and
// stop are the whole process's); each benchmark reports its figures with
// manual time. Skipped without a display or without the staged program
// folder (CORVANE_GAME_DIR, or the game folder beside the benchmarks).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/orders/ZVUUCreation.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/render/RTSRenderObject.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/shell/ZVPlayWiring.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/shell/ZVSaveLoad.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/unitclasses/ZVUnitClass.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/RTSWorld.h"
#include "halvenmoor/world/ZVWorld.h"
#include "ScreenHands.h"

namespace {

using namespace screenhands;

constexpr int kUnits = 200;
constexpr int kFires = 6;
constexpr int kBlocks = 6;        // alternating with and without the effect layer
constexpr int kBlockMs = 6000;    // sampled time of a block
constexpr int kSettleMs = 1000;   // frames let pass after the layers change
constexpr int kLoads = 3;
const char* const kSaveName = "framebench.zvs";

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuMilliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1.0e6;
}

// One frame as the marker layers saw it.
struct FrameSample {
    double mPeriod = 0.0;  // from this frame's start to the next one's
    double mDraw = 0.0;    // copy step and drawing, up to the scene's end
    double mCpu = 0.0;     // the graphics thread's CPU time over the period
    double mEffects = 0.0; // the effect layer's own time
};

// What the marker layers write on the graphics thread and the driver reads.
class FrameRecorder {
public:
    void Start(bool on)
    {
        std::lock_guard<std::mutex> hold(mLock);
        mRecording = on;
        mHasFrame = false;
    }
    std::vector<FrameSample> Take()
    {
        std::lock_guard<std::mutex> hold(mLock);
        std::vector<FrameSample> out;
        out.swap(mFrames);
        return out;
    }

    // The first layer's copy step: a frame begins (the last one ends).
    void FrameStart()
    {
        const Clock::time_point now = Clock::now();
        const double cpu = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        std::lock_guard<std::mutex> hold(mLock);
        if (mRecording && mHasFrame) {
            mCurrent.mPeriod = Milliseconds(now - mStart);
            mCurrent.mCpu = cpu - mStartCpu;
            mFrames.push_back(mCurrent);
        }
        mCurrent = FrameSample();
        mStart = now;
        mStartCpu = cpu;
        mHasFrame = mRecording;
    }
    // The last layer's second pass: the scene is drawn.
    void DrawEnd()
    {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> hold(mLock);
        mCurrent.mDraw = Milliseconds(now - mStart);
    }
    void EffectsBegin() { mEffectsFrom = Clock::now(); }
    void EffectsEnd() { mCurrent.mEffects += Milliseconds(Clock::now() - mEffectsFrom); }

private:
    std::mutex mLock;
    bool mRecording = false;
    bool mHasFrame = false;
    Clock::time_point mStart;
    double mStartCpu = 0.0;
    Clock::time_point mEffectsFrom;
    FrameSample mCurrent;
    std::vector<FrameSample> mFrames;
};

FrameRecorder gRecorder;

// A layer that draws nothing and marks where it stands in the list.
class MarkerLayer : public RTSRenderObject {
public:
    enum Role { kFirst, kBeforeEffects, kAfterEffects, kLast };
    explicit MarkerLayer(Role role) : mRole(role) {}
    void CopyData() override
    {
        if (mRole == kFirst) gRecorder.FrameStart();
        Around();
    }
    void PrepareFrame() override { Around(); }
    void Render() override { Around(); }
    void RenderSecondPass() override
    {
        Around();
        if (mRole == kLast) gRecorder.DrawEnd();
    }

private:
    void Around()
    {
        if (mRole == kBeforeEffects) gRecorder.EffectsBegin();
        if (mRole == kAfterEffects) gRecorder.EffectsEnd();
    }
    Role mRole;
};

MarkerLayer gFirstMarker(MarkerLayer::kFirst), gBeforeEffects(MarkerLayer::kBeforeEffects),
    gAfterEffects(MarkerLayer::kAfterEffects), gLastMarker(MarkerLayer::kLast);

// The game's layers in their order with the markers around them, the effect
// layer left out unless wanted (the graphics thread takes the posts in
// order).
void InstallMarkedLayers(bool effects)
{
    ZVGraphics* g = gGraphicsThread;
    if (g == nullptr) return;
    const ZVGameRenderObjects& o = gGameRenderObjects;
    g->PostRemoveAllRenderObjects();
    RTSRenderObject* const order[] = {&gFirstMarker,         o.mTerrain,      o.mGroundShadows,
                                      o.mUnits,              o.mVolumetricShadows, o.mWater,
                                      &gBeforeEffects,       effects ? o.mEffects : nullptr,
                                      &gAfterEffects,        o.mUserInterface, &gLastMarker};
    for (RTSRenderObject* layer : order)
        if (layer != nullptr) g->PostAddRenderObject(layer);
    g->SynchronizeWithGraphicsThread(false);
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double Mean(const std::vector<double>& values)
{
    double sum = 0.0;
    for (double v : values) sum += v;
    return values.empty() ? 0.0 : sum / double(values.size());
}

// The frames of one kind (with or without the effect layer).
struct FrameSet {
    std::vector<double> mPeriods, mDraws, mCpus, mEffects;
    std::vector<double> mRest; // showing the picture, the thread's turn and the frame's locks
    double mUiCpu = 0.0; // the interface thread's CPU time over the blocks
    void Add(const std::vector<FrameSample>& frames)
    {
        for (const FrameSample& f : frames) {
            mPeriods.push_back(f.mPeriod);
            mDraws.push_back(f.mDraw);
            mCpus.push_back(f.mCpu);
            mEffects.push_back(f.mEffects);
            mRest.push_back(f.mPeriod - f.mDraw);
        }
    }
};

// Everything one run of the program measured.
struct Session {
    bool mRan = false;
    std::string mSkip;    // why nothing could be measured
    std::string mFailure; // the step the run stopped at
    double mStartUp = 0.0;
    FrameSet mWith, mWithout;
    double mUnitsInView = 0.0;
    double mEffectsInFrame = 0.0;
    unsigned long mWidth = 0, mHeight = 0;
    double mQuality = 0.0;
    double mReflections = 0.0;
    std::vector<double> mLoads;
    double mLoadedUnits = 0.0;
    double mSavedBytes = 0.0;
};

std::string GameFolder()
{
    if (const char* dir = std::getenv("CORVANE_GAME_DIR")) return dir;
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::filesystem::path exe(n > 0 ? std::string(self, size_t(n)) : std::string("."));
    return (exe.parent_path().parent_path() / "game").string();
}

bool Poll(int milliseconds, const std::function<bool()>& condition, int step = 10)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        if (condition()) return true;
        Sleep(step);
    }
    return condition();
}

uint32_t FrameStart() { return gGraphics != nullptr ? gGraphics->GetFrameStartTime() : 0; }

// A frame of the form drawn after the call (the frame start clock moved on
// twice, so the frame began with the form current).
bool FormDrawn(unsigned long form, int milliseconds)
{
    uint32_t seen = 0;
    int moves = 0;
    return Poll(milliseconds, [&] {
        if (CurrentForm() != form) {
            moves = 0;
            seen = FrameStart();
            return false;
        }
        const uint32_t now = FrameStart();
        if (now != 0 && now != seen) {
            ++moves;
            seen = now;
        }
        return moves >= 2;
    });
}

// The local player's units, and all the units standing in the view's tiles.
void CountUnits(double& local, double& inView)
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool area = ZVGetWorldEffectArea(x0, y0, x1, y1);
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    local = 0.0;
    inView = 0.0;
    for (uint32_t p = 0; p < krtsPlayerTableSize; ++p) {
        RTSPlayer* player = gWorld.GetPlayer(p);
        if (player == nullptr) continue;
        if (p == gWorld.mLocalPlayer) local = double(player->GetUnitCount());
        for (RTSUnit* u = player->GetFirstUnit(); u != nullptr; u = u->GetNextInPlayer()) {
            const auto* unit = dynamic_cast<const ZVUnit*>(u);
            if (unit == nullptr || !area) continue;
            const GE3DPoint& at = unit->GetPosition3D();
            inView += at.GetX() >= float(x0) && at.GetX() <= float(x1 + 1) && at.GetY() >= float(y0) &&
                      at.GetY() <= float(y1 + 1);
        }
    }
    if (lock != nullptr) lock->ReadUnlock();
}

// 200 units of the local player's first mobile class in a block around the
// view's centre, and fires among them; the map revealed so all of it is
// drawn. False when the view or the class is missing.
bool PopulateView()
{
    GE3DPoint centre;
    if (!Poll(5000, [&] {
            int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!ZVGetWorldEffectArea(x0, y0, x1, y1)) return false;
            centre = GE3DPoint((x0 + x1) * 0.5f + 0.5f, (y0 + y1) * 0.5f + 0.5f, 0.0f);
            return true;
        }, 50))
        return false;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    bool placed = false;
    RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
    ZVUnitClass* kind = nullptr;
    for (RTSUnit* u = local != nullptr ? local->GetFirstUnit() : nullptr; u != nullptr && kind == nullptr;
         u = u->GetNextInPlayer())
        if (const auto* unit = dynamic_cast<const ZVUnit*>(u))
            if (unit->GetClass() != nullptr && !unit->GetClass()->IsBuilding()) kind = unit->GetClass();
    if (kind != nullptr) {
        gWorld.mGameOptions.mRevealMap = true;
        constexpr int kColumns = 20;
        constexpr float kSpacing = 0.8f;
        int made = 0;
        for (int i = 0; i < kUnits; ++i) {
            const GE3DPoint at(centre.GetX() + (float(i % kColumns) - kColumns * 0.5f) * kSpacing,
                               centre.GetY() + (float(i / kColumns) - kUnits / kColumns * 0.5f) * kSpacing, 0.0f);
            made += ZVUUPlaceNewUnit(*kind, at, float(i % 8) * 0.785f, local) != nullptr;
        }
        for (int i = 0; i < kFires; ++i)
            ZVStartWorldEffect(UWideString("fire"),
                               GE3DPoint(centre.GetX() + float(i % 3 - 1) * 5.0f, centre.GetY() + float(i / 3) * 4.0f - 2.0f,
                                         1.0f));
        placed = made == kUnits;
    }
    if (lock != nullptr) lock->WriteUnlock();
    return placed;
}

void SampleFrames(Session& s, pthread_t interfaceThread)
{
    clockid_t interfaceClock{};
    const bool uiClock = pthread_getcpuclockid(interfaceThread, &interfaceClock) == 0;
    for (int block = 0; block < kBlocks; ++block) {
        const bool effects = block % 2 == 0;
        InstallMarkedLayers(effects);
        Sleep(kSettleMs);
        gRecorder.Take();
        gRecorder.Start(true);
        const double uiFrom = uiClock ? CpuMilliseconds(interfaceClock) : 0.0;
        Sleep(kBlockMs);
        gRecorder.Start(false);
        const double uiTo = uiClock ? CpuMilliseconds(interfaceClock) : 0.0;
        FrameSet& set = effects ? s.mWith : s.mWithout;
        set.Add(gRecorder.Take());
        set.mUiCpu += uiTo - uiFrom;
        if (effects) s.mEffectsInFrame = std::max(s.mEffectsInFrame, double(ZVGetWorldEffectsInLastFrame()));
    }
    if (gGraphicsThread != nullptr) {
        gGraphicsThread->InstallGameRenderObjects();
        gGraphicsThread->SynchronizeWithGraphicsThread(false);
    }
}

// The saved game loaded as the in-game load screen loads it, timed from the
// request to the loaded game's first frames.
bool TimeLoads(Session& s)
{
    for (int i = 0; i < kLoads; ++i) {
        if (gUserInterface == nullptr) return false;
        const Clock::time_point from = Clock::now();
        gUserInterface->Post(kzvuiLoadSavedGameInGame, reinterpret_cast<uintptr_t>(new UWideString(kSaveName)), 0);
        if (!Poll(30000, [] { return CurrentForm() != kInGame; })) return false;
        if (!FormDrawn(kInGame, 120000)) return false;
        s.mLoads.push_back(Milliseconds(Clock::now() - from));
        double inView = 0.0;
        CountUnits(s.mLoadedUnits, inView);
        Sleep(500);
    }
    return true;
}

void Drive(Session& s, pthread_t interfaceThread, Clock::time_point started)
{
    const Player hands;
    auto failed = [&](const char* what) {
        s.mFailure = std::string(what) + " (form " + std::to_string(CurrentForm()) + ")";
    };
    if (!FormDrawn(kMainMenu, 120000)) return failed("main menu");
    s.mStartUp = Milliseconds(Clock::now() - started);
    Sleep(1500);
    hands.Focus();
    if (!(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30))) return failed("single player");
    if (!(ClickControl(hands, 0) && WaitForForm(kLobby, 30))) return failed("lobby");
    bool started_ = false;
    for (int attempt = 0; attempt < 2 && !started_; ++attempt)
        started_ = ClickControl(hands, 10) && WaitForForm(kInGame, 150);
    if (!started_) return failed("in game");
    Sleep(1000);
    if (gGameWindow != nullptr) {
        s.mWidth = gGameWindow->GetWidth();
        s.mHeight = gGameWindow->GetHeight();
    }
    s.mQuality = double(gRegistrySettings.mGraphicsQuality);
    s.mReflections = gRegistrySettings.mRenderReflections ? 1.0 : 0.0;
    if (!PopulateView()) return failed("units in view");
    Sleep(1500);
    double local = 0.0;
    CountUnits(local, s.mUnitsInView);
    SampleFrames(s, interfaceThread);

    const std::filesystem::path saved = std::filesystem::path(GameFolder()) / "data" / "Saved Games" / kSaveName;
    if (ZVSaveGame(UWideString(kSaveName), 1, true, UWideString(kzvSavedGamesFolder), true) != 0) return failed("save");
    std::error_code code;
    s.mSavedBytes = double(std::filesystem::file_size(saved, code));
    const bool loaded = TimeLoads(s);
    if (!loaded) failed("load");

    bool menu = false;
    for (int attempt = 0; attempt < 3 && !menu && CurrentForm() == kInGame; ++attempt) {
        hands.Key(SDL_SCANCODE_ESCAPE);
        menu = WaitForForm(kInGameMenu, 10);
    }
    if (menu && ClickControl(hands, 11) && WaitForForm(kMessageBox, 30)) {
        ClickControl(hands, 1);
        WaitForForm(kMainMenu, 60);
    }
    std::filesystem::remove(saved, code);
}

Session& TheSession()
{
    static Session s;
    if (s.mRan) return s;
    s.mRan = true;
    const std::string game = GameFolder();
    if (std::getenv("DISPLAY") == nullptr) {
        s.mSkip = "no display (run under Xvfb)";
        return s;
    }
    for (const char* part : {"/Pyrlith.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (!std::filesystem::exists(game + part)) {
            s.mSkip = "the staged program folder (CORVANE_GAME_DIR) is not whole";
            return s;
        }
    std::string pattern = (std::filesystem::temp_directory_path() / "framebench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        s.mSkip = "no profile folder could be made";
        return s;
    }
    const std::string profile = pattern;
    setenv("CORVANE_REGISTRY_DIR", profile.c_str(), 1);
    setenv("XDG_CONFIG_HOME", profile.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("CORVANE_LANWARD_BROADCAST", "127.0.0.1", 1);
    const pthread_t interfaceThread = pthread_self();
    const Clock::time_point started = Clock::now();
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        struct QuitAtTheEnd {
            ~QuitAtTheEnd()
            {
                if (gUserInterface != nullptr) gUserInterface->PostQuit();
            }
        } quit;
        Drive(s, interfaceThread, started);
    });
    const std::string log = profile + "/program.log";
    const int result = RunStagedProgram(game.c_str(), log, 600, stop, driver);
    if (result != 0 && s.mFailure.empty()) s.mFailure = "the program ended with " + std::to_string(result);
    if (!s.mFailure.empty()) s.mFailure += "; its log: " + log;
    else {
        std::error_code ignored;
        std::filesystem::remove_all(profile, ignored);
    }
    return s;
}

// Skips the benchmark when the run could not measure what it reports.
bool Usable(benchmark::State& state, const Session& s, bool measured)
{
    if (!s.mSkip.empty()) {
        state.SkipWithError(s.mSkip.c_str());
        return false;
    }
    if (!measured) {
        state.SkipWithError(("the run stopped at " + s.mFailure).c_str());
        return false;
    }
    return true;
}

void BM_StartUpToMainMenu(benchmark::State& state)
{
    const Session& s = TheSession();
    if (!Usable(state, s, s.mStartUp > 0.0)) return;
    for (auto _ : state) state.SetIterationTime(s.mStartUp / 1000.0);
    state.counters["startup_ms"] = s.mStartUp;
}
BENCHMARK(BM_StartUpToMainMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames with the effect layer (1) and without it (0); the time shown is
// the median frame.
void BM_GameFrames200Units(benchmark::State& state)
{
    const Session& s = TheSession();
    const FrameSet& set = state.range(0) != 0 ? s.mWith : s.mWithout;
    if (!Usable(state, s, !set.mPeriods.empty())) return;
    const double median = Percentile(set.mPeriods, 0.5);
    for (auto _ : state) state.SetIterationTime(median / 1000.0);
    const double frames = double(set.mPeriods.size());
    state.counters["frames"] = frames;
    state.counters["median_ms"] = median;
    state.counters["p99_ms"] = Percentile(set.mPeriods, 0.99);
    state.counters["mean_ms"] = Mean(set.mPeriods);
    state.counters["fps_median"] = median > 0.0 ? 1000.0 / median : 0.0;
    state.counters["fps_mean"] = Mean(set.mPeriods) > 0.0 ? 1000.0 / Mean(set.mPeriods) : 0.0;
    state.counters["graphics_cpu_ms"] = Percentile(set.mCpus, 0.5);
    state.counters["graphics_draw_ms"] = Percentile(set.mDraws, 0.5);
    state.counters["show_and_wait_ms"] = Percentile(set.mRest, 0.5);
    state.counters["ui_cpu_ms"] = set.mUiCpu / frames;
    state.counters["effects_layer_ms"] = Percentile(set.mEffects, 0.5);
    state.counters["units_in_view"] = s.mUnitsInView;
    state.counters["width"] = double(s.mWidth);
    state.counters["height"] = double(s.mHeight);
    state.counters["quality"] = s.mQuality;
    state.counters["reflections"] = s.mReflections;
    if (state.range(0) != 0) state.counters["effects_in_frame"] = s.mEffectsInFrame;
}
BENCHMARK(BM_GameFrames200Units)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The effects' share of a frame: the time shown is what the effect layer
// adds to the median frame (frames with it against frames without).
void BM_EffectsShareOfFrame(benchmark::State& state)
{
    const Session& s = TheSession();
    if (!Usable(state, s, !s.mWith.mPeriods.empty() && !s.mWithout.mPeriods.empty())) return;
    const double with = Percentile(s.mWith.mPeriods, 0.5), without = Percentile(s.mWithout.mPeriods, 0.5);
    const double added = std::max(0.0, with - without);
    for (auto _ : state) state.SetIterationTime(added / 1000.0);
    state.counters["share_by_difference"] = with > 0.0 ? (with - without) / with : 0.0;
    state.counters["share_by_layer_time"] = with > 0.0 ? Mean(s.mWith.mEffects) / Mean(s.mWith.mPeriods) : 0.0;
    state.counters["layer_ms"] = Mean(s.mWith.mEffects);
    state.counters["with_ms"] = with;
    state.counters["without_ms"] = without;
}
BENCHMARK(BM_EffectsShareOfFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The median of the loads; the game saved with the 200 units.
void BM_LoadSavedGame(benchmark::State& state)
{
    const Session& s = TheSession();
    if (!Usable(state, s, !s.mLoads.empty())) return;
    const double median = Percentile(s.mLoads, 0.5);
    for (auto _ : state) state.SetIterationTime(median / 1000.0);
    state.counters["loads"] = double(s.mLoads.size());
    state.counters["median_ms"] = median;
    state.counters["max_ms"] = Percentile(s.mLoads, 1.0);
    state.counters["file_bytes"] = s.mSavedBytes;
    state.counters["local_units_loaded"] = s.mLoadedUnits;
}
BENCHMARK(BM_LoadSavedGame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
