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
// from the request to the loaded game's first frame. In the last loaded game
// 800 more of the local player's units are placed around the 200 (1,000 in
// all besides the ones the game started with), the game is saved again and
// that one is loaded three times the same way.
// The start-up is taken as a player's every start after the first one sees
// it: the intro movies play only at the first start, so the fresh profile
// already holds that they were seen (and not that they play every start);
// the movie frames shown before the menu are counted (none is expected) and
// the start-up reported only when there were none.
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
#include <fstream>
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
#include "halvenmoor/shell/ZVIntroMovies.h"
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
constexpr int kMoreUnits = 800; // placed for the larger saved game
constexpr int kFires = 6;
constexpr int kBlocks = 6;        // alternating with and without the effect layer
constexpr int kBlockMs = 6000;    // sampled time of a block
constexpr int kSettleMs = 1000;   // frames let pass after the layers change
constexpr int kLoads = 3;
const char* const kSaveName = "framebench.zvs";
const char* const kLargeSaveName = "framebench1000.zvs";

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
std::atomic<int> gMovieFrames{0}; // intro movie frames shown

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
    double mMovieFrames = 0.0; // intro movie frames shown before the menu
    // The loads of one saved game.
    struct Loads {
        std::vector<double> mTimes;
        double mLocalUnits = 0.0; // the local player's units in the loaded game
        double mAllUnits = 0.0;   // every player's units in the loaded game
        double mSavedBytes = 0.0;
    };
    Loads mSmall, mLarge; // saved with 200 and with 1,000 placed units
    GE3DPoint mCentre;    // where the units were placed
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

// The local player's units, all the units standing in the view's tiles, and
// (when asked) every player's units.
void CountUnits(double& local, double& inView, double* all = nullptr)
{
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool area = ZVGetWorldEffectArea(x0, y0, x1, y1);
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->ReadLock();
    local = 0.0;
    inView = 0.0;
    if (all != nullptr) *all = 0.0;
    for (uint32_t p = 0; p < krtsPlayerTableSize; ++p) {
        RTSPlayer* player = gWorld.GetPlayer(p);
        if (player == nullptr) continue;
        if (p == gWorld.mLocalPlayer) local = double(player->GetUnitCount());
        if (all != nullptr) *all += double(player->GetUnitCount());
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

// The local player's first mobile class (null when there is none); the
// world's lock held.
ZVUnitClass* FirstMobileKind(RTSPlayer* local)
{
    for (RTSUnit* u = local != nullptr ? local->GetFirstUnit() : nullptr; u != nullptr; u = u->GetNextInPlayer())
        if (const auto* unit = dynamic_cast<const ZVUnit*>(u))
            if (unit->GetClass() != nullptr && !unit->GetClass()->IsBuilding()) return unit->GetClass();
    return nullptr;
}

constexpr int kColumns = 20;
constexpr float kSpacing = 0.8f;

// 200 units of the local player's first mobile class in a block around the
// view's centre, and fires among them; the map revealed so all of it is
// drawn. False when the view or the class is missing.
bool PopulateView(Session& s)
{
    GE3DPoint centre;
    if (!Poll(5000, [&] {
            int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!ZVGetWorldEffectArea(x0, y0, x1, y1)) return false;
            centre = GE3DPoint((x0 + x1) * 0.5f + 0.5f, (y0 + y1) * 0.5f + 0.5f, 0.0f);
            return true;
        }, 50))
        return false;
    s.mCentre = centre;
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    bool placed = false;
    RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
    if (ZVUnitClass* kind = FirstMobileKind(local)) {
        gWorld.mGameOptions.mRevealMap = true;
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

// 800 more units of that class around the 200, at their spacing: a block of
// 40 columns and 25 rows on the same centre with the 200's block left free.
bool PlaceMoreUnits(const Session& s)
{
    constexpr int kWide = 2 * kColumns, kHigh = 25;
    static_assert(kWide * kHigh - kUnits == kMoreUnits, "the larger block holds the 200 and the 800");
    TSReadWriteLock* lock = gWorld.GetLock();
    if (lock != nullptr) lock->WriteLock();
    int made = 0;
    RTSPlayer* local = gWorld.GetPlayer(gWorld.mLocalPlayer);
    if (ZVUnitClass* kind = FirstMobileKind(local)) {
        for (int row = 0; row < kHigh; ++row)
            for (int column = 0; column < kWide; ++column) {
                const int dx = column - kWide / 2, dy = row - kHigh / 2;
                const bool inSmallBlock = dx >= -kColumns / 2 && dx < kColumns / 2 && dy >= -kUnits / kColumns / 2 &&
                                          dy < kUnits / kColumns / 2;
                if (inSmallBlock) continue;
                const GE3DPoint at(s.mCentre.GetX() + float(dx) * kSpacing, s.mCentre.GetY() + float(dy) * kSpacing,
                                   0.0f);
                made += ZVUUPlaceNewUnit(*kind, at, float((row + column) % 8) * 0.785f, local) != nullptr;
            }
    }
    if (lock != nullptr) lock->WriteUnlock();
    return made == kMoreUnits;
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

std::filesystem::path SavedGamePath(const char* name)
{
    return std::filesystem::path(GameFolder()) / "data" / "Saved Games" / name;
}

// The game saved quietly through the game's own save under the name.
bool SaveAs(const char* name, Session::Loads& loads)
{
    if (ZVSaveGame(UWideString(name), 1, true, UWideString(kzvSavedGamesFolder), true) != 0) return false;
    std::error_code code;
    loads.mSavedBytes = double(std::filesystem::file_size(SavedGamePath(name), code));
    return !code;
}

// The saved game loaded as the in-game load screen loads it, timed from the
// request to the loaded game's first frames.
bool TimeLoads(const char* name, Session::Loads& loads)
{
    for (int i = 0; i < kLoads; ++i) {
        if (gUserInterface == nullptr) return false;
        const Clock::time_point from = Clock::now();
        gUserInterface->Post(kzvuiLoadSavedGameInGame, reinterpret_cast<uintptr_t>(new UWideString(name)), 0);
        if (!Poll(30000, [] { return CurrentForm() != kInGame; })) return false;
        if (!FormDrawn(kInGame, 120000)) return false;
        loads.mTimes.push_back(Milliseconds(Clock::now() - from));
        double inView = 0.0;
        CountUnits(loads.mLocalUnits, inView, &loads.mAllUnits);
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
    s.mMovieFrames = double(gMovieFrames.load());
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
    if (!PopulateView(s)) return failed("units in view");
    Sleep(1500);
    double local = 0.0;
    CountUnits(local, s.mUnitsInView);
    SampleFrames(s, interfaceThread);

    std::error_code code;
    if (!SaveAs(kSaveName, s.mSmall)) failed("save");
    else if (!TimeLoads(kSaveName, s.mSmall)) failed("load");
    else if (!PlaceMoreUnits(s)) failed("800 more units");
    else {
        Sleep(1500);
        if (!SaveAs(kLargeSaveName, s.mLarge)) failed("save of 1,000 units");
        else if (!TimeLoads(kLargeSaveName, s.mLarge)) failed("load of 1,000 units");
    }

    bool menu = false;
    for (int attempt = 0; attempt < 3 && !menu && CurrentForm() == kInGame; ++attempt) {
        hands.Key(SDL_SCANCODE_ESCAPE);
        menu = WaitForForm(kInGameMenu, 10);
    }
    if (menu && ClickControl(hands, 11) && WaitForForm(kMessageBox, 30)) {
        ClickControl(hands, 1);
        WaitForForm(kMainMenu, 60);
    }
    std::filesystem::remove(SavedGamePath(kSaveName), code);
    std::filesystem::remove(SavedGamePath(kLargeSaveName), code);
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
    // The movies were seen at an earlier start (the settings' own file, as
    // the program writes it).
    std::ofstream(std::filesystem::path(profile) / "current-user.reg")
        << "# Settings of Velmora, one registry root. Written by the program.\nvelmora-registry\t1\n"
           "key\tSoftware\nkey\tSoftware\\Tavik\nkey\tSoftware\\Tavik\\Velmora\n"
           "dword\tIntro Movies Seen\t1\ndword\tIntro Movies Every Start\t0\n";
    // A movie's frames ask whether it is skipped, once each: counted.
    const std::function<bool()> skipPressed = gIntroMovieSkipPressed;
    gIntroMovieSkipPressed = [skipPressed] {
        ++gMovieFrames;
        return skipPressed && skipPressed();
    };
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

// From the program's start to the main menu's first frame, the intro
// movies skipped (an error when one played).
void BM_StartUpToMainMenu(benchmark::State& state)
{
    const Session& s = TheSession();
    if (!Usable(state, s, s.mStartUp > 0.0)) return;
    if (s.mMovieFrames > 0.0) {
        state.SkipWithError("an intro movie played before the main menu");
        return;
    }
    for (auto _ : state) state.SetIterationTime(s.mStartUp / 1000.0);
    state.counters["startup_ms"] = s.mStartUp;
    state.counters["movie_frames"] = s.mMovieFrames;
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

// The median of one saved game's loads.
void ReportLoads(benchmark::State& state, const Session::Loads& loads)
{
    const double median = Percentile(loads.mTimes, 0.5);
    for (auto _ : state) state.SetIterationTime(median / 1000.0);
    state.counters["loads"] = double(loads.mTimes.size());
    state.counters["median_ms"] = median;
    state.counters["min_ms"] = Percentile(loads.mTimes, 0.0);
    state.counters["max_ms"] = Percentile(loads.mTimes, 1.0);
    state.counters["file_bytes"] = loads.mSavedBytes;
    state.counters["local_units_loaded"] = loads.mLocalUnits;
    state.counters["units_loaded"] = loads.mAllUnits;
}

// The game saved with the 200 units.
void BM_LoadSavedGame(benchmark::State& state)
{
    const Session& s = TheSession();
    if (!Usable(state, s, !s.mSmall.mTimes.empty())) return;
    ReportLoads(state, s.mSmall);
}
BENCHMARK(BM_LoadSavedGame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game saved with the 200 and the 800 more units.
void BM_LoadSavedGame1000Units(benchmark::State& state)
{
    const Session& s = TheSession();
    if (!Usable(state, s, !s.mLarge.mTimes.empty())) return;
    ReportLoads(state, s.mLarge);
}
BENCHMARK(BM_LoadSavedGame1000Units)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
