// The online forms as the built data set makes them (the staged program
// folder's interface tables, strings and textures; CORVANE_GAME_DIR), on the
// plain display plug-in over OpenGL (Mesa's llvmpipe under Xvfb) at
// 1024 x 768, with the online object alone (no server answers) and the
// listing's changes told to the forms as the glue tells them:
// Times are the interface thread's CPU time (this thread's; the drawing's
// wall time is dominated by what else the machine runs):
//  - the chat lobby (form 50) with 500 listed games: the interface thread's
//    work a frame, the forms' update and their draw (the copy step, the
//    polygons and the text up to the scene's end), with the list unchanged,
//    and with one game changing a second at 30 frames a second (the frame
//    of the change is the worst one); the frame that fills the list with
//    the 500 games is timed on its own;
//  - a sort click over the 500 games: the click through the interface loop
//    to the next frame drawn with the list in its new order (the first two
//    clicks, which load the arrows' textures, apart);
//  - the welcome form (49) opened over the multiplayer screen: from the
//    push to its first frame drawn, the first opening and the later ones.
// Transitions are skipped (their length is the form's, not work). A
// benchmark that finds no display or no staged data reports an error.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DX8Rasterizer.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureDescription.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/thread/TMTime.h"
#include "corvane/thread/TSScheduler.h"
#include "corvane/thread/TSThread.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/comms/ZVGameSpy.h"
#include "halvenmoor/render/ZVROUserInterface.h"
#include "halvenmoor/screens/ZVScreenEvents.h"
#include "halvenmoor/screens/ZVUIOnlineLobby.h"
#include "halvenmoor/screens/ZVUIOnlineSignIn.h"
#include "halvenmoor/shell/ZVPlayWiringOnline.h"
#include "halvenmoor/tables/ZVMediaManagers.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/uishell/ZVUIFormCatalogue.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUIMultiplayerScreen.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "platform/d3d/Display.h"
#include "platform/sync/PSThread.h"

extern UResourceFile* gResource;

namespace {

constexpr unsigned long kWidth = 1024, kHeight = 768;
constexpr int kGames = 500;
constexpr int kFramesASecond = 30;

// The interface thread's own CPU time: what its work costs, whatever else
// the machine runs beside it (the wall time of a frame is kept as well).
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(duration(int64_t(t.tv_sec) * 1000000000 + t.tv_nsec));
    }
};
using Clock = ThreadClock;

template <class Duration>
double Milliseconds(Duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}


// The interface's textures by name, loaded once on the texture manager.
class Textures {
public:
    explicit Textures(GETextureManager& manager) : mManager(manager) {}
    ~Textures()
    {
        for (auto& [name, texture] : mTextures)
            if (texture != nullptr) texture->Dereference();
    }
    GETexture* Find(const char* name)
    {
        std::lock_guard<std::mutex> hold(mLock);
        auto it = mTextures.find(name);
        if (it != mTextures.end()) return it->second;
        GETextureDescription description;
        description.mBitsPerPixel = 32;
        description.mUseMIPMaps = false;
        GETexture* texture = mManager.LoadTexture(UWideString(name), description);
        mTextures[name] = texture;
        return texture;
    }

private:
    GETextureManager& mManager;
    std::mutex mLock;
    std::map<std::string, GETexture*> mTextures;
};

ZVGameSpyListedGame ListedGame(int64_t id, int players)
{
    static const char* const kNames[] = {"Evening skirmish", "ladder practice", "Islands 1v1", "team game",
                                         "No rush 20", "Quick match", "friends only", "Deathmatch"};
    ZVGameSpyListedGame game;
    game.id = id;
    game.channel = "#vs-1-" + std::to_string(id);
    game.address = "127.0.0.1:" + std::to_string(3000 + id);
    game.direct = true;
    game.name = std::string(kNames[id % 8]) + " " + std::to_string(id);
    game.keys = {{"hostname", "Host" + std::to_string(id)},
                 {"numplayers", std::to_string(players)},
                 {"maxplayers", "8"},
                 {"zvgameping", std::to_string((id * 37) % 400)},
                 {"zvgametype", std::to_string(id % 4)},
                 {"zvgameepoch", std::to_string(id % 15)},
                 {"zvgamemap", std::to_string(id % 9)},
                 {"zvtooltip", "Ann  ..."}};
    if (id % 11 == 0) game.keys["password"] = "1";
    return game;
}

// The forms of the staged data set on an OpenGL screen, the interface loop
// stepped by hand and each frame drawn by the interface's own layer.
class OnlineScreens {
public:
    // Empty, or why the screens could not be made.
    std::string Start()
    {
        if (std::getenv("DISPLAY") == nullptr) return "no display (run under Xvfb)";
        const char* dir = std::getenv("CORVANE_GAME_DIR");
        const std::string game = dir != nullptr ? dir : "";
        if (game.empty() || !std::filesystem::exists(game + "/data/db/dbuicontrols.dat"))
            return "the staged program folder (CORVANE_GAME_DIR) has no built data set";
        char pattern[] = "/tmp/online-forms-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return "no scratch folder for the profile";
        mFolder = pattern;
        setenv("CORVANE_REGISTRY_DIR", mFolder.c_str(), 1);
        TSScheduler::CreateThread(mSelf, PSOpenCurrentThread(), PSGetCurrentThreadId(), false);

        d3d::AdapterProfile profile = d3d::DefaultAdapterProfile();
        std::string error;
        d3d::ApplyProfileKey(profile, "hardware_tnl", "0", error);
        mOptions.backend = d3d::BackendKind::Gl;
        mOptions.adapters = {profile};
        mOptions.useEnvironment = false;
        d3d::SetDefaultDisplayOptions(&mOptions);
        GEWindow::SetWindowSystem(&mWindows);
        mRasterizer = std::make_unique<DX8Rasterizer>(UWideString("Direct3D"));
        mTextureManager = std::make_unique<GETextureManager>();
        bool ready = mRasterizer->Activate() == 0 && mRasterizer->GetScreenCount() == 1;
        if (ready) {
            UWideString cls("bench"), title("bench");
            ready = mRasterizer->GetScreen(0)->CreateAWindow(GE2DPoint(0.0f, 0.0f), kWidth, kHeight, cls, title, mWindow, 1,
                                                             nullptr) == 0;
        }
        GEScreenParameters parameters;
        parameters.mFullScreen = false;
        ready = ready && mRasterizer->Capture(mTextureManager.get(), mWindow, parameters, 0) == 0 &&
                mRasterizer->ActivateScreen(0, 0) == 0;
        if (!ready) return "no OpenGL screen could be made";
        mScreenUp = true;

        mPath = new FSPath();
        mPath->AddDirectory(FSFileSpec(UWideString((game + "/data/").c_str())), true);
        mTextureManager->SetTexturePath(mPath);
        mSavedTextures = gTextureManager;
        gTextureManager = mTextureManager.get();
        mTextures = std::make_unique<Textures>(*mTextureManager);
        mDisplay = std::make_unique<UIRasterizerDisplay>(mRasterizer.get(), 0, kWidth, kHeight,
                                                         [this](const char* name) { return mTextures->Find(name); });
        UISetFontService(&mFonts);
        mSavedSettings = gRegistrySettings;
        mStrings = new UResourceFile(FSFileSpec(UWideString((game + "/Language.dll").c_str())));
        gResource = mStrings;
        ZVClearFormCatalogue();
        ZVEnterCatalogueRows();
        ZVEnterScreenRows();
        mManager = new ZVUIManager(mDisplay.get(), nullptr, 2, 32, mStrings, 0);
        mUI = new ZVUserInterface;
        mUI->SetUIManager(mManager);
        mUI->GetServices().updateForms = [this] { mManager->UpdateUI(GE2DPoint(2.0f, 2.0f)); };
        gUserInterface = mUI;
        gUIManager = mManager;
        if (mManager->LoadDatabase(mPath, "") != 0) return "the interface tables could not be loaded";
        mManager->CreateBackgrounds();
        ZVInitFonts(mManager);
        for (unsigned long id : {static_cast<unsigned long>(kzvFormMultiplayer), kzvFormOnlineWelcome, kzvFormOnlineLobby})
            if (UIForm* form = mManager->GetFormByID(id)) {
                form->SetSkipTransition(true);
                form->SetSkipTransitionAfterTransitioningOnce(true);
            } else {
                return "the data set has no form " + std::to_string(id);
            }
        mLayer = std::make_unique<ZVROUserInterface>(mManager);

        gRegistrySettings.mOnlineLobbyAddress = "127.0.0.1:1";
        // The glue tells the forms of the listing's changes, posted to the
        // interface loop.
        ZVInstallPlayWiringOnline(*mUI);
        mWired = true;
        ZVGameSpy::Access online = ZVGameSpy::Create(ZVGameSpySettingsFrom(gRegistrySettings));
        if (!online) return "no online object";
        std::lock_guard<std::recursive_mutex> own(online->Lock());
        online->SetChatConnected(true);
        online->SetNick("Ann");
        mStarted = true;
        return std::string();
    }

    void Stop()
    {
        if (mStarted) {
            ZVGameSpy::Destroy();
            mManager->PopAll();
            for (int i = 0; i < 4; ++i) Frame();
        }
        if (mWired) ZVRemovePlayWiringOnline();
        mWired = false;
        ZVGetScreenServices() = ZVScreenServices();
        mLayer.reset();
        if (mManager != nullptr) mManager->PopAll();
        gUserInterface = nullptr;
        gUIManager = nullptr;
        delete mUI;
        mUI = nullptr;
        ZVReleaseFonts();
        delete mManager;
        mManager = nullptr;
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
        gResource = nullptr;
        delete mStrings;
        mStrings = nullptr;
        mDisplay.reset();
        mTextures.reset();
        if (mPath != nullptr) mPath->Dereference();
        mPath = nullptr;
        if (mScreenUp) gTextureManager = mSavedTextures;
        if (mRasterizer) {
            if (mScreenUp) mRasterizer->DeactivateScreen(0);
            mRasterizer->Deactivate();
        }
        mRasterizer.reset();
        mTextureManager.reset();
        delete mWindow;
        mWindow = nullptr;
        d3d::SetDefaultDisplayOptions(nullptr);
        if (mSelf != nullptr) TSScheduler::DestroyThread(mSelf);
        mSelf = nullptr;
        gRegistrySettings = mSavedSettings;
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
        unsetenv("CORVANE_REGISTRY_DIR");
        mStarted = false;
    }

    // One cycle of the interface loop and the interface's layer drawn: the
    // milliseconds of both, the picture's showing left out (the driver
    // finishes the drawing there, on the graphics thread's turn).
    double Frame()
    {
        TMFixTimeForTesting(true, mNow);
        mNow += 1000 / kFramesASecond;
        const auto wallStart = std::chrono::steady_clock::now();
        Clock::time_point start = Clock::now();
        mUI->RunCycle();
        double ms = Milliseconds(Clock::now() - start);
        // The frame's start, the graphics thread's (the layers under the
        // interface clear the picture).
        mRasterizer->BeginScene(0);
        mRasterizer->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, 0);
        start = Clock::now();
        mLayer->CopyData();
        const Clock::time_point copied = Clock::now();
        mLayer->Render();
        mLayer->RenderSecondPass();
        mRasterizer->EndScene(0);
        const Clock::time_point drawn = Clock::now();
        mLastWall = Milliseconds(std::chrono::steady_clock::now() - wallStart);
        mLastUpdate = ms;
        mLastCopy = Milliseconds(copied - start);
        mLastDraw = Milliseconds(drawn - copied);
        ms += Milliseconds(drawn - start);
        mRasterizer->ShowScene(0);
        return ms;
    }

    UIForm* Form(unsigned long id) const { return mManager->GetFormByID(id); }
    ZVUIManager& Manager() const { return *mManager; }
    bool Current(unsigned long id) const
    {
        const UIForm* form = mManager->GetCurrentForm();
        return form != nullptr && form->GetFormID() == id;
    }
    // The form opened over what is shown, its open event bound.
    void Push(unsigned long id, UIEvent* open)
    {
        UIForm* form = Form(id);
        if (open != nullptr) ZVBindFormOpenEvent(form, open);
        mManager->Push(form, false);
    }
    void PopAll()
    {
        mManager->PopAll();
        for (int i = 0; i < 4; ++i) Frame();
    }
    // The chat lobby open alone, listing the games.
    UIForm* OpenLobbyWithGames(int games)
    {
        PopAll();
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        {
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            online->StopGameList();
        }
        Push(kzvFormOnlineLobby, new ZVUIEGSCLSEOpen);
        for (int i = 0; i < 4; ++i) Frame();
        {
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            for (int i = 1; i <= games; ++i) online->OnListedGame(0, ListedGame(i, 1 + i % 7));
        }
        return Current(kzvFormOnlineLobby) ? Form(kzvFormOnlineLobby) : nullptr;
    }

    // The last frame's parts: the interface loop's cycle, the copy step and
    // the drawing.
    double mLastUpdate = 0.0, mLastCopy = 0.0, mLastDraw = 0.0;
    // Its wall time, the clear included.
    double mLastWall = 0.0;

private:
    std::string mFolder;
    TSThread* mSelf = nullptr;
    d3d::DisplayOptions mOptions;
    GEWindowSystem mWindows;
    std::unique_ptr<DX8Rasterizer> mRasterizer;
    std::unique_ptr<GETextureManager> mTextureManager;
    GETextureManager* mSavedTextures = nullptr;
    GEWindow* mWindow = nullptr;
    bool mScreenUp = false;
    bool mStarted = false;
    FSPath* mPath = nullptr;
    std::unique_ptr<Textures> mTextures;
    std::unique_ptr<UIRasterizerDisplay> mDisplay;
    UIGEFontService mFonts;
    ZVRegistrySettings mSavedSettings;
    UResourceFile* mStrings = nullptr;
    ZVUIManager* mManager = nullptr;
    ZVUserInterface* mUI = nullptr;
    std::unique_ptr<ZVROUserInterface> mLayer;
    bool mWired = false;
    uint32_t mNow = 1000;
};

OnlineScreens& Screens()
{
    static OnlineScreens screens;
    return screens;
}

// Empty once the screens are up, else why not (the first try's answer).
const std::string& ScreensReady()
{
    static const std::string error = Screens().Start();
    return error;
}

unsigned long GameLines(UIForm* lobby)
{
    auto* list = dynamic_cast<UILBString*>(lobby->GetControl(kzvLobbyGameList));
    return list != nullptr ? list->GetLineCount() : 0;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// The welcome form opened over the multiplayer screen, to its first frame.
void BM_OpenWelcomeForm(benchmark::State& state)
{
    if (!ScreensReady().empty()) {
        state.SkipWithError(ScreensReady().c_str());
        return;
    }
    OnlineScreens& s = Screens();
    std::vector<double> opens;
    for (auto _ : state) {
        s.PopAll();
        s.Push(kzvFormMultiplayer, nullptr);
        for (int i = 0; i < 4; ++i) s.Frame();
        if (!s.Current(kzvFormMultiplayer)) {
            state.SkipWithError("the multiplayer screen did not open");
            return;
        }
        const Clock::time_point start = Clock::now();
        s.Push(kzvFormOnlineWelcome, new ZVUIEGSWSEOpen);
        double ms = Milliseconds(Clock::now() - start);
        int frames = 0;
        do {
            ms += s.Frame();
        } while (!s.Current(kzvFormOnlineWelcome) && ++frames < 10);
        if (!s.Current(kzvFormOnlineWelcome)) {
            state.SkipWithError("the welcome form did not open");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        opens.push_back(ms);
    }
    state.counters["first_open_ms"] = opens.empty() ? 0.0 : opens.front();
    state.counters["open_ms_median"] = Percentile(opens, 0.5);
    state.counters["open_ms_worst"] = Percentile(opens, 1.0);
}
BENCHMARK(BM_OpenWelcomeForm)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// Arg 0: the list unchanged; arg 1: one game changing a second.
void BM_ChatLobbyFrame500Games(benchmark::State& state)
{
    if (!ScreensReady().empty()) {
        state.SkipWithError(ScreensReady().c_str());
        return;
    }
    OnlineScreens& s = Screens();
    UIForm* lobby = s.OpenLobbyWithGames(0);
    if (lobby == nullptr) {
        state.SkipWithError("the chat lobby did not open");
        return;
    }
    // The frame that fills the list with the 500 games, as the listing's
    // last answer brings them.
    std::vector<double> fills;
    for (int round = 0; round < 5; ++round) {
        ZVGameSpy::Access online = ZVGameSpy::Acquire();
        {
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            online->StopGameList();
            ZVRefreshLobbyGames();
        }
        s.Frame();
        {
            // The listing's thread: not the interface's time.
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            for (int i = 1; i <= kGames; ++i) online->OnListedGame(0, ListedGame(i, 1 + i % 7));
        }
        fills.push_back(s.Frame());
    }
    if (GameLines(lobby) != unsigned(kGames)) {
        state.SkipWithError("the chat lobby does not list the 500 games");
        return;
    }
    const bool changing = state.range(0) != 0;
    for (int i = 0; i < 10; ++i) s.Frame();
    std::vector<double> frames;
    std::vector<double> changeFrames;
    std::vector<double> walls;
    std::vector<double> parts[3], changeParts[3]; // update, copy, draw
    int64_t frame = 0;
    int changes = 0;
    for (auto _ : state) {
        bool change = false;
        if (changing && frame % kFramesASecond == 0) {
            // The listing's update of one game (on the listing's thread),
            // told as the glue tells it.
            ZVGameSpy::Access online = ZVGameSpy::Acquire();
            std::lock_guard<std::recursive_mutex> own(online->Lock());
            ++changes;
            online->OnListedGame(1, ListedGame(1 + (changes * 7) % kGames, 1 + changes % 8));
            change = true;
        }
        const double ms = s.Frame();
        state.SetIterationTime(ms / 1000.0);
        frames.push_back(ms);
        walls.push_back(s.mLastWall);
        if (change) {
            changeFrames.push_back(ms);
            changeParts[0].push_back(s.mLastUpdate);
            changeParts[1].push_back(s.mLastCopy);
            changeParts[2].push_back(s.mLastDraw);
        } else {
            parts[0].push_back(s.mLastUpdate);
            parts[1].push_back(s.mLastCopy);
            parts[2].push_back(s.mLastDraw);
        }
        ++frame;
    }
    if (GameLines(lobby) != unsigned(kGames)) state.SkipWithError("the games went from the list");
    state.counters["ui_ms_median"] = Percentile(frames, 0.5);
    state.counters["ui_ms_p99"] = Percentile(frames, 0.99);
    state.counters["ui_ms_worst"] = Percentile(frames, 1.0);
    state.counters["wall_ms_median"] = Percentile(walls, 0.5);
    state.counters["wall_ms_p99"] = Percentile(walls, 0.99);
    state.counters["fill_frame_ms"] = Percentile(fills, 0.5);
    state.counters["update_ms"] = Percentile(parts[0], 0.5);
    state.counters["copy_ms"] = Percentile(parts[1], 0.5);
    state.counters["draw_ms"] = Percentile(parts[2], 0.5);
    if (changing) {
        state.counters["change_frame_ms"] = Percentile(changeFrames, 0.5);
        state.counters["change_update_ms"] = Percentile(changeParts[0], 0.5);
        state.counters["change_copy_ms"] = Percentile(changeParts[1], 0.5);
        state.counters["change_draw_ms"] = Percentile(changeParts[2], 0.5);
    }
    state.counters["games"] = double(GameLines(lobby));
}
BENCHMARK(BM_ChatLobbyFrame500Games)
    ->ArgName("one_change_a_second")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A click on a sort button, through the interface loop, to the next frame.
void BM_ChatLobbySortClick500Games(benchmark::State& state)
{
    if (!ScreensReady().empty()) {
        state.SkipWithError(ScreensReady().c_str());
        return;
    }
    OnlineScreens& s = Screens();
    UIForm* lobby = s.OpenLobbyWithGames(kGames);
    if (lobby == nullptr || (s.Frame(), GameLines(lobby)) != unsigned(kGames)) {
        state.SkipWithError("the chat lobby does not list the 500 games");
        return;
    }
    for (int i = 0; i < 10; ++i) s.Frame();
    unsigned long button = 0;
    // The milliseconds of the next click (every column in turn, each clicked
    // twice: both orders) to its frame; negative when the button has none.
    auto click = [&]() -> double {
        const unsigned long index = kzvLobbyFirstSortButton + (button / 2) % 6;
        ++button;
        UIControl* control = lobby->GetControl(index);
        UIEvent* event = control != nullptr ? control->GetTriggerEvent(kzvTriggerReleased) : nullptr;
        if (event == nullptr) return -1.0;
        const Clock::time_point start = Clock::now();
        s.Manager().AddEventToTrigger(event, lobby, control);
        const double ms = Milliseconds(Clock::now() - start) + s.Frame();
        for (int i = 0; i < 2; ++i) s.Frame();
        return ms;
    };
    // The program's first two clicks show the two arrows for the first
    // time (their textures load): counted apart.
    const double firstClicks = std::max(click(), click());
    std::vector<double> clicks;
    for (auto _ : state) {
        const double ms = click();
        if (ms < 0.0) {
            state.SkipWithError("a sort button has no click");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        clicks.push_back(ms);
    }
    if (GameLines(lobby) != unsigned(kGames)) state.SkipWithError("the games went from the list");
    state.counters["first_clicks_ms"] = firstClicks;
    state.counters["click_ms_median"] = Percentile(clicks, 0.5);
    state.counters["click_ms_p99"] = Percentile(clicks, 0.99);
    state.counters["click_ms_worst"] = Percentile(clicks, 1.0);
}
BENCHMARK(BM_ChatLobbySortClick500Games)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Screens().Stop();
    return 0;
}
