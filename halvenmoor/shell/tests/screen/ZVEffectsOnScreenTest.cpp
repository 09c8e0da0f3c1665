// The effects and sound of the program on screen, from the staged program
// folder with a fresh profile and SDL's dummy audio: the main menu shows its
// 3D scene with the scene's models and the chimney's smoke, the music plays
// in the menus and in the game, a fire started in a game in view draws its
// particles and starts its looping sound through the sound engine, the
// ambient sound follows the frames in view, and on quitting the music
// thread ends and the program exits with 0. Needs a display (Xvfb in the
// test run) and the staged program folder.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GERasterizer.h"
#include "corvane/graphics/GEWindow.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "corvane/ui/UIControl.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/effects/ZVAmbientSoundManager.h"
#include "halvenmoor/effects/ZVEffectInstance.h"
#include "halvenmoor/effects/ZVMusicManager.h"
#include "halvenmoor/render/RTSGraphics.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/shell/ZVDisplaySetup.h"
#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/shell/ZVPlayWiringEffects.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUIB3DFXManager.h"
#include "halvenmoor/uishell/ZVUIB3DScenePainter.h"
#include "halvenmoor/uishell/ZVUIManager.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/world/ZVWorldServices.h"
#include "ScreenHands.h"

namespace {

using namespace screenhands;


// The player's hands: SDL events for the game's window.
const Player kHands;

// Waits until the condition holds (polled every 50 ms).
bool Eventually(int milliseconds, const std::function<bool()>& condition)
{
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (Clock::now() < end) {
        if (condition()) return true;
        Sleep(50);
    }
    return condition();
}

// The share of the pixels where the scene's models show in `shown` (they
// differ there from `bare`, the scene drawn without them) that have changed
// in `later`, a picture taken some time after `shown`.
double MovingShare(const std::vector<char>& shown, const std::vector<char>& bare, const std::vector<char>& later)
{
    if (shown.size() != bare.size() || shown.size() != later.size() || shown.size() <= 54) return 0.0;
    auto apart = [](char a, char b) { return std::abs(int(static_cast<unsigned char>(a)) - int(static_cast<unsigned char>(b))) > 8; };
    size_t models = 0, moved = 0;
    for (size_t i = 54; i < shown.size(); ++i) {
        if (!apart(shown[i], bare[i])) continue;
        ++models;
        moved += apart(shown[i], later[i]);
    }
    return models > 0 ? double(moved) / double(models) : 0.0;
}

// Keeps a picture in the build folder (the working folder of the test run).
void Keep(const std::vector<char>& picture, const char* name)
{
    std::ofstream(std::filesystem::current_path() / name, std::ios::binary)
        .write(picture.data(), std::streamsize(picture.size()));
}

uint32_t MusicState() { return gMusicManager != nullptr ? gMusicManager->GetState() : 99u; }

// What the driver saw, read after the program ended.
struct Seen {
    std::vector<std::string> reached;
    std::string failure;
    unsigned long scenePaints = 0;
    size_t shotBytes = 0;
    double sceneShare = 0.0;
    double wholeMoved = 0.0;
    double modelsMoved = 0.0;
    uint32_t sceneEffectDraws = 0;
    size_t scores = 0;
    uint32_t musicWakes = 0;
    uint32_t menuMusicState = 99;
    uint32_t gameMusicState = 99;
    uint32_t effectID = 0xFFFFFFFFu;
    uint32_t effectsInFrame = 0;
    uint32_t effectDraws = 0;
    uint32_t soundsStarted = 0;
    uint32_t ambientUpdates = 0;
};

TEST(EffectsOnScreen, MenuSceneGameEffectsSoundAndMusic)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !std::filesystem::exists(std::string(game) + part))
            GTEST_SKIP() << "the program folder is not staged whole";
    const std::string profile = FreshProfile("effects-on-screen");
    ASSERT_FALSE(profile.empty());

    Seen seen;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        const QuitWhenDone quit;
        const StepLog step{seen.failure, &seen.reached};
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        // The scene's models are painted and its smoke drawn.
        Eventually(8000, [] { return ZVGetScenePaintCount() > 0 && ZVUIB3DFXManager::GetDrawnByAllScenes() > 0; });
        seen.scenePaints = ZVGetScenePaintCount();
        seen.sceneEffectDraws = ZVUIB3DFXManager::GetDrawnByAllScenes();
        // The camera's fly-through into the scene is over.
        Sleep(2500);
        // The picture with the scene's models, then without them: they
        // make a visible part of it.
        ZVGraphics::sScreenshotFolder = UWideString((profile + "/").c_str());
        const std::vector<char> withModels = Screenshot(profile, 0);
        ZVReleaseSceneModelPainter();
        Sleep(300);
        const std::vector<char> withoutModels = Screenshot(profile, 1);
        ZVOpenSceneModelPainter();
        seen.shotBytes = withModels.size();
        seen.sceneShare = DifferingShare(withModels, withoutModels);
        // The scene plays on: a second later the picture has moved, also
        // where the models are (the mill's sails turn, the cart's wheels
        // roll, the ship rocks).
        Sleep(1000);
        const std::vector<char> later = Screenshot(profile, 2);
        seen.wholeMoved = DifferingShare(withModels, later);
        seen.modelsMoved = MovingShare(withModels, withoutModels, later);
        Keep(withModels, "menu-scene.bmp");
        Keep(later, "menu-scene-later.bmp");
        Keep(withoutModels, "menu-scene-without-models.bmp");
        Eventually(5000, [] { return MusicState() == ZVMusicManager::kStatePlaying; });
        seen.menuMusicState = MusicState();
        seen.scores = ZVMusicObjectMedia::GetCount();
        seen.musicWakes = gMusicManager != nullptr ? gMusicManager->GetWakeCount() : 0;

        kHands.Focus();
        if (!step(ClickControl(kHands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(kHands, 0) && WaitForForm(kLobby, 30), "lobby")) return;
        // The start may be pressed before the lobby takes it: pressed again.
        bool started = false;
        for (int attempt = 0; attempt < 2 && !started; ++attempt)
            started = ClickControl(kHands, 10) && WaitForForm(kInGame, 150);
        if (!step(started, "in game")) return;
        Sleep(1000);
        seen.gameMusicState = MusicState();

        // The camera looks down on the middle of the map, as the game
        // screen's camera control places it, unless a camera control
        // already moves it.
        int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!Eventually(1500, [&] { return ZVGetWorldEffectArea(x0, y0, x1, y1); })) {
            TSReadWriteLock* lock = gWorld.GetLock();
            if (lock != nullptr) lock->WriteLock();
            if (RTSMap* map = gWorld.GetMap()) {
                const float cx = map->GetSizeX() * 0.5f, cy = map->GetSizeY() * 0.5f;
                GETransformation camera;
                camera.MakeLookAtTransform(GE3DPoint(cx - 12.0f, cy - 12.0f, 24.0f), GE3DPoint(cx, cy, 0.0f));
                gWorld.SetCameraTransformation(camera);
            }
            if (lock != nullptr) lock->WriteUnlock();
        }
        GE3DPoint centre;
        const bool inView = Eventually(5000, [&] {
            int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (!ZVGetWorldEffectArea(x0, y0, x1, y1)) return false;
            centre = GE3DPoint((x0 + x1) * 0.5f + 0.25f, (y0 + y1) * 0.5f + 0.25f, 1.0f);
            return true;
        });
        if (!step(inView, "view")) return;
        const uint32_t soundsBefore = ZVEffectInstance::GetSoundsStarted();
        const uint32_t drawsBefore = ZVGetWorldEffectDraws();
        {
            // Effects under the fog of war are not drawn: the local player
            // sees the whole map while the fire burns.
            TSReadWriteLock* lock = gWorld.GetLock();
            if (lock != nullptr) lock->WriteLock();
            gWorld.mGameOptions.mRevealMap = true;
            seen.effectID = ZVStartWorldEffect(UWideString("fire"), centre);
            if (lock != nullptr) lock->WriteUnlock();
        }
        Eventually(5000, [] { return ZVGetWorldEffectsInLastFrame() > 0; });
        Eventually(5000, [&] { return ZVGetWorldEffectDraws() > drawsBefore; });
        seen.effectsInFrame = ZVGetWorldEffectsInLastFrame();
        seen.effectDraws = ZVGetWorldEffectDraws() - drawsBefore;
        seen.soundsStarted = ZVEffectInstance::GetSoundsStarted() - soundsBefore;
        Eventually(5000, [] { return gAmbientSoundManager != nullptr && gAmbientSoundManager->GetUpdates() > 0; });
        seen.ambientUpdates = gAmbientSoundManager != nullptr ? gAmbientSoundManager->GetUpdates() : 0;

        bool menu = false;
        for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
            kHands.Key(SDL_SCANCODE_ESCAPE);
            menu = WaitForForm(kInGameMenu, 10);
        }
        if (!step(menu, "in-game menu")) return;
        if (!step(ClickControl(kHands, 11) && WaitForForm(kMessageBox, 30), "leave question")) return;
        if (!step(ClickControl(kHands, 1) && WaitForForm(kMainMenu, 60), "back to the main menu")) return;
    });
    const int result = RunStagedProgram(game, "", 240, stop, driver);

    EXPECT_EQ(seen.failure, "");
    EXPECT_EQ(result, 0);
    const std::vector<std::string> expected = {"main menu", "single player", "lobby", "in game", "view",
                                               "in-game menu", "leave question", "back to the main menu"};
    EXPECT_EQ(seen.reached, expected);
    EXPECT_GT(seen.scenePaints, 0ul);
    EXPECT_GT(seen.sceneEffectDraws, 0u);
    EXPECT_GT(seen.shotBytes, 54u);
    EXPECT_GT(seen.sceneShare, 0.01);
    std::printf("the scene: %.4f of the picture, %.4f moved, %.4f of the models moved\n", seen.sceneShare, seen.wholeMoved, seen.modelsMoved);
    EXPECT_GT(seen.wholeMoved, 0.002);
    EXPECT_GT(seen.modelsMoved, 0.02);
    // The music plays in the menus and in the game when the data has
    // scores; without any the thread runs and stays stopped.
    const uint32_t music = seen.scores > 0 ? ZVMusicManager::kStatePlaying : ZVMusicManager::kStateStopped;
    EXPECT_EQ(seen.menuMusicState, music);
    // The music thread runs (it took the start request).
    EXPECT_GE(seen.musicWakes, 1u);
    EXPECT_EQ(seen.gameMusicState, music);
    EXPECT_NE(seen.effectID, 0xFFFFFFFFu);
    EXPECT_GT(seen.effectsInFrame, 0u);
    EXPECT_GT(seen.effectDraws, 0u);
    EXPECT_GE(seen.soundsStarted, 1u);
    EXPECT_GT(seen.ambientUpdates, 0u);
    // The music thread ended with the program.
    EXPECT_EQ(gMusicManager, nullptr);
    EXPECT_EQ(gAmbientSoundManager, nullptr);
    std::filesystem::remove_all(profile);
}

} // namespace
