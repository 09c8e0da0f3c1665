// The program started on screen as halvenmoor starts it, from the staged
// program folder: the display plug-in's window opens, the intro movies are
// passed, the interface thread shows the first front-end form and draws it,
// a lost and restored full screen draws again, the other display plug-in
// takes over and draws, and a quit ends the
// program normally. Needs a display (Xvfb in the test
// run) and the staged program folder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <SDL.h>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/ui/UIForm.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/shell/ZVIntroMovies.h"
#include "halvenmoor/shell/ZVLoadingScreen.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// The loading picture's window as the program paints it.
bool (*sPaintLoadingPicture)() = nullptr;
std::atomic<int> sLoadingPicturePaints{0};
std::atomic<bool> sLoadingPictureAfterGameWindow{false};

TEST(ProgramOnScreen, OpensItsWindowShowsTheFirstFormAndQuits)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/Sarnwick.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !std::filesystem::exists(std::string(game) + part))
            GTEST_SKIP() << "the program folder is not staged whole";
    char pattern[] = "/tmp/screen-startup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string settings = pattern;
    setenv("CORVANE_REGISTRY_DIR", settings.c_str(), 1);
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Two adapters of the display, one for each display plug-in: one that
    // transforms and lights in hardware, one that does not.
    const std::string profile = settings + "/adapters.txt";
    std::ofstream(profile) << "[adapter]\nhardware_tnl = 1\n[adapter]\nhardware_tnl = 0\ndescription = Second\n";
    setenv("CORVANE_D3D_PROFILE", profile.c_str(), 1);
    // Every intro movie is passed at once, as a key press would.
    gIntroMovieSkipPressed = [] { return true; };

    std::atomic<unsigned long> shownForm{0};
    std::atomic<bool> drew{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> switched{false}, drewAfterSwitch{false}, drewAfterFocus{false};
    std::string switchedName, expectedName;
    std::atomic<unsigned long> rasterizers{0};
    std::atomic<int> sessionForms{0};
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!stop && std::chrono::steady_clock::now() < end) {
            ZVUserInterface* ui = gUserInterface;
            ZVUIManager* manager = gUIManager;
            if (ui != nullptr && manager != nullptr && manager->GetCurrentForm() != nullptr && gGraphics != nullptr &&
                gGraphics->GetFrameStartTime() != 0) {
                shownForm = manager->GetCurrentForm()->GetFormID();
                // The session screens' forms are in the tables: multiplayer,
                // custom hot keys, random-map type.
                for (unsigned long id : {30ul, 46ul, 62ul})
                    if (manager->GetFormByID(id) != nullptr) ++sessionForms;
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                drew = gGraphics != nullptr && gGraphics->GetFrameStartTime() != 0;
                // Another window takes the focus and gives it back: the full
                // screen's device is lost meanwhile, and drawing comes back
                // once it is restored.
                for (auto event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}) {
                    SDL_Event e{};
                    e.type = SDL_WINDOWEVENT;
                    e.window.event = static_cast<Uint8>(event);
                    e.window.windowID = gGameWindow != nullptr ? SDL_GetWindowID(gGameWindow->GetOSRepresentation()) : 0;
                    SDL_PushEvent(&e);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                }
                {
                    const uint32_t before = gGraphics != nullptr ? gGraphics->GetFrameStartTime() : 0;
                    const auto drawnBy = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                    while (!drewAfterFocus && std::chrono::steady_clock::now() < drawnBy) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        drewAfterFocus = gGraphics != nullptr && gGraphics->GetFrameStartTime() != before;
                    }
                }
                // The other display plug-in takes over, and draws.
                unsigned long other = 0;
                for (unsigned long i = 0; i < GERasterizer::GetRasterizerCount(); ++i)
                    if (GERasterizer::GetRasterizer(i) != gRasterizer) other = i;
                rasterizers = GERasterizer::GetRasterizerCount();
                if (rasterizers > 1) {
                    ui->Post(kzvuiChangeRasterizer, other, 0);
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                    while (gRasterizer != GERasterizer::GetRasterizer(other) && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    switched = gRasterizer == GERasterizer::GetRasterizer(other);
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    // A new frame comes (on a loaded machine it may take a
                    // while: the plug-in loads its shaders first).
                    const uint32_t before = gGraphics != nullptr ? gGraphics->GetFrameStartTime() : 0;
                    const auto drawnBy = std::chrono::steady_clock::now() + std::chrono::seconds(15);
                    while (!drewAfterSwitch && std::chrono::steady_clock::now() < drawnBy) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(50));
                        drewAfterSwitch = gGraphics != nullptr && gGraphics->GetFrameStartTime() != before;
                    }
                    switchedName = std::string(static_cast<const char*>(gRegistrySettings.mRasterizerName));
                    expectedName = std::string(static_cast<const char*>(GERasterizer::GetRasterizer(other)->GetName()));
                }
                ui->PostQuit();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    ZVSetStartupProfile(ZVStartupProfile::Full);
    UMSetFloatingPointPrecision(kumFPPrecision53);
    ESInitialize(nullptr);
    FSInitialize(UWideString(game));
    ZVInstallScreenSeams();
    sPaintLoadingPicture = ZVGetLoadingScreenSeams().pumpWindow;
    ZVGetLoadingScreenSeams().pumpWindow = [] {
        const bool painted = sPaintLoadingPicture != nullptr && sPaintLoadingPicture();
        if (painted) ++sLoadingPicturePaints;
        if (painted && gGameWindow != nullptr) sLoadingPictureAfterGameWindow = true;
        return painted;
    };
    const int result = ZVRunProgram(UWideString(""));
    stop = true;
    watcher.join();
    EXPECT_EQ(result, 0);
    // Full screen (the settings' default): the loading picture (staged by
    // the data kit) showed from before the game's window until the start
    // was done.
    EXPECT_GT(sLoadingPicturePaints.load(), 1);
    EXPECT_TRUE(sLoadingPictureAfterGameWindow.load());
    // The sample data's main menu opens first.
    EXPECT_EQ(shownForm.load(), kzvMainMenuFormID);
    EXPECT_TRUE(drew.load());
    EXPECT_TRUE(drewAfterFocus.load());
    EXPECT_EQ(sessionForms.load(), 3);
    EXPECT_EQ(rasterizers.load(), 2u);
    EXPECT_TRUE(switched.load());
    EXPECT_TRUE(drewAfterSwitch.load());
    EXPECT_EQ(switchedName, expectedName);
    // The settings name the plug-in now in use.
    std::string stored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(settings))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path());
            stored.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    EXPECT_NE(stored.find("Rasterizer Name\t" + expectedName), std::string::npos) << stored.substr(0, 400);
    std::filesystem::remove_all(settings);
}

} // namespace
