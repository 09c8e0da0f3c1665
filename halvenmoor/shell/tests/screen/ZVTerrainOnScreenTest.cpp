// The terrain of a game on a sample random map, started as a player starts
// it: the program from the staged program folder with a fresh profile, its
// window and display plug-in on OpenGL under Xvfb, through the main menu,
// the single-player screen and the lobby into the game. Once the game is
// shown the frame keeps only its terrain layer, and one whole frame is drawn
// on OpenGL and, call for call, on the display layer's CPU reference: the
// two pictures agree within one step per channel of the back buffer's
// format (pixels lines touched are compared by presence only). A second
// frame holds the scene fade at 0.5; a third draws the game's layers over
// player 1's first unit with the units in view selected (their circles and
// bars), a fourth over player 2's first unit with the map revealed. The
// pictures are left in the build folder for review
// ("terrain-on-screen-gl.ppm", "terrain-on-screen-reference.ppm",
// "terrain-on-screen-fade-gl.ppm", "units-on-screen-gl.ppm",
// "units-on-screen-reference.ppm", "enemy-on-screen-gl.ppm",
// "enemy-on-screen-reference.ppm").
// Needs a display (Xvfb in the test run) and the staged program folder.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "corvane/network/tests/NETestPorts.h"
#include "corvane/error/ESError.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/util/UMFastMath.h"
#include "halvenmoor/render/ZVGraphics.h"
#include "halvenmoor/render/ZVFrameView.h"
#include "corvane/graphics/GEMeshInterface.h"
#include "corvane/graphics/GETerrainMesh.h"
#include "corvane/thread/TSReadWriteLock.h"
#include "halvenmoor/world/RTSMap.h"
#include "halvenmoor/world/ZVWorld.h"
#include "halvenmoor/players/RTSPlayer.h"
#include "halvenmoor/units/RTSUnit.h"
#include "halvenmoor/render/ZVRenderObject.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/shell/ZVScreenStartup.h"
#include "halvenmoor/shell/ZVStartup.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "platform/d3d/Display.h"
#include "platform/d3d/Formats.h"
#include "platform/d3d/src/Backend.h"
#include "platform/d3d/tests/ReferenceBackend.h"
#include "ScreenHands.h"

namespace {

using namespace screenhands;
using d3d::detail::Backend;


// Draws every call on OpenGL; the resources also go to the CPU reference,
// and while a frame is taken so do its clears and draws. The frame taken
// runs from one presentation to the next; both back buffers are read just
// before the second.
// The frame taken, kept past the device that drew it.
struct TakenFrame {
    uint32_t width = 0, height = 0;
    d3d::Format format = d3d::Format::Unknown; // the back buffer's
    GERectangle view; // the frame's view: the rows below it are the interface's
    std::vector<uint8_t> gl, reference, lines; // B, G, R, X per pixel; lines: pixels lines touched
    std::vector<uint8_t> depthTies;            // pixels where the reference's depth test was a tie
    d3d::test::ReferenceBackend::Counts counts;
};
// A frame of the terrain with the scene fade at 0.5: both back buffers
// just before the interface's layer draws, and just after its first draw
// (the veil of the fade).
struct VeiledFrame {
    std::vector<uint8_t> glBefore, referenceBefore, gl, reference; // B, G, R, X per pixel
    d3d::test::ReferenceBackend::Counts counts;                     // up to the veil
    bool taken = false;
};
VeiledFrame gVeiled;
// The frame with the fade is wanted: the probe layer holds the fade at 0.5
// in its copy step; once armed by its draw step, the next draw is the veil.
std::atomic<bool> gFadeWanted{false};
std::atomic<bool> gVeilArmed{false};
std::mutex gTakenLock;
TakenFrame gTaken;
TakenFrame gUnitsTaken; // the game's layers over the start town
TakenFrame gEnemyTaken; // the same over player 2's first unit, the map revealed
TakenFrame* gTakeInto = &gTaken;
std::atomic<bool> gFrameTaken{false};
// A frame is wanted; once the graphics thread begins it, the calls of that
// thread are mirrored until it presents.
std::atomic<bool> gFrameWanted{false};
std::atomic<bool> gMirroring{false};
std::mutex gMirrorLock;
std::thread::id gMirrorThread;

bool MirrorsThisThread()
{
    if (!gMirroring.load()) return false;
    std::lock_guard lock(gMirrorLock);
    return gMirrorThread == std::this_thread::get_id();
}

// The first layer of the frame taken: its copy step starts the mirroring
// on the graphics thread, before any layer draws.
class FrameMarker : public ZVRenderObject {
public:
    void CopyData() override
    {
        // The scene fade held at 0.5 (a fade out that stands still), set
        // before the terrain's copy step advances the frame's effects.
        if (gFadeWanted.exchange(false))
            if (ZVGraphics* g = gGraphicsThread) {
                ZVFrameEffects& effects = g->GetFrameEffects();
                effects.mFadeStart = 0.5f;
                effects.mFadeDirection = 1;
                effects.mFadeRate = 0.0f;
                effects.mFadeElapsed = 0.0f;
                effects.mBrightness = 0.5f;
            }
        if (!gFrameWanted.exchange(false)) return;
        std::lock_guard lock(gMirrorLock);
        gMirrorThread = std::this_thread::get_id();
        gMirroring.store(true);
        std::lock_guard taken(gTakenLock);
        gTakeInto->view = gFrameViewport.GetViewRectangle();
    }
    // The picture starts black on both sides.
    void Render() override
    {
        if (ZVGraphics* g = gGraphicsThread)
            if (GERasterizer* r = g->GetRasterizer()) r->Clear(GEColor(0.0f, 0.0f, 0.0f), nullptr, g->GetScreenIndex());
    }
};

// A layer after the units': its copy step, once the frame's lists are
// built, notes the hovered enemy's record (highlight mode 2) and its name.
std::atomic<bool> gHoverWanted{false};
std::atomic<bool> gHoverSeen{false};
std::mutex gHoverLock;
UWideString gHoverName;
class HoverProbe : public ZVRenderObject {
public:
    void CopyData() override
    {
        if (!gHoverWanted.load()) return;
        const ZVRenderObject::ZVROUnit* records = ZVGetUnitRecords();
        for (uint32_t i = 0; i < ZVGetUnitRenderLists().GetUnitCount() && i < kUnitRecordCount; ++i)
            if (records[i].mHighlightMode == 2) {
                std::lock_guard lock(gHoverLock);
                gHoverName = records[i].mHoverName;
                gHoverSeen.store(true);
            }
    }
};

// Pixels of a back buffer format as B, G, R, X bytes.
std::vector<uint8_t> ToBgrx(const std::vector<uint8_t>& pixels, d3d::Format format)
{
    const uint32_t bytes = d3d::GetFormatInfo(format).bitsPerPixel / 8;
    std::vector<uint8_t> out;
    if (bytes == 0) return out;
    out.reserve(pixels.size() / bytes * 4);
    for (size_t at = 0; at + bytes <= pixels.size(); at += bytes) {
        const d3d::Texel8 t = d3d::ReadTexel(format, &pixels[at]);
        out.insert(out.end(), {t.b, t.g, t.r, 0});
    }
    return out;
}

// The bits of red, green and blue of a back buffer format.
std::array<int, 3> ChannelBits(d3d::Format format)
{
    switch (format) {
    case d3d::Format::R5G6B5: return {5, 6, 5};
    case d3d::Format::X1R5G5B5:
    case d3d::Format::A1R5G5B5: return {5, 5, 5};
    default: return {8, 8, 8};
    }
}

// How many steps of a channel of `bits` bits two 8-bit values lie apart.
int Steps(uint8_t a, uint8_t b, int bits)
{
    const int top = (1 << bits) - 1;
    return std::abs((int(a) * top + 127) / 255 - (int(b) * top + 127) / 255);
}

class TeeBackend final : public Backend {
public:
    explicit TeeBackend(std::unique_ptr<Backend> gl) : mGl(std::move(gl)) {}
    ~TeeBackend() override;

    d3d::Result Start(const d3d::detail::BackBufferSetup& setup) override
    {
        Size(setup);
        mReference.Start(setup);
        return mGl->Start(setup);
    }
    d3d::Result Reset(const d3d::detail::BackBufferSetup& setup) override
    {
        Size(setup);
        mReference.Reset(setup);
        return mGl->Reset(setup);
    }
    void CreateBuffer(uint32_t id, uint32_t bytes, bool index) override
    {
        mReference.CreateBuffer(id, bytes, index);
        mGl->CreateBuffer(id, bytes, index);
    }
    void UploadBuffer(uint32_t id, uint32_t offset, std::vector<uint8_t> data) override
    {
        mReference.UploadBuffer(id, offset, data);
        mGl->UploadBuffer(id, offset, std::move(data));
    }
    void DeleteBuffer(uint32_t id) override
    {
        mReference.DeleteBuffer(id);
        mGl->DeleteBuffer(id);
    }
    void CreateTexture(uint32_t id, const d3d::detail::TextureSetup& setup) override
    {
        mReference.CreateTexture(id, setup);
        mGl->CreateTexture(id, setup);
    }
    void UploadTexture(uint32_t id, uint32_t level, const d3d::Rect& rect, std::vector<uint8_t> data,
                       uint32_t pitch) override
    {
        mReference.UploadTexture(id, level, rect, data, pitch);
        mGl->UploadTexture(id, level, rect, std::move(data), pitch);
    }
    void DeleteTexture(uint32_t id) override
    {
        mReference.DeleteTexture(id);
        mGl->DeleteTexture(id);
    }
    void Draw(const d3d::detail::DrawCall& draw) override
    {
        const bool mirrored = MirrorsThisThread();
        if (mirrored) mReference.Draw(draw);
        mGl->Draw(draw);
        if (mirrored && gVeilArmed.exchange(false)) {
            // The veil is drawn: the rest of the frame is not mirrored.
            std::lock_guard lock(gTakenLock);
            ReadBoth(gVeiled.gl, gVeiled.reference);
            gVeiled.counts = mReference.GetCounts();
            gVeiled.taken = true;
            gMirroring.store(false);
        }
    }
    // Both back buffers as they stand, as B, G, R, X bytes.
    void ReadBoth(std::vector<uint8_t>& glOut, std::vector<uint8_t>& referenceOut)
    {
        const d3d::Rect all{0, 0, int32_t(mWidth), int32_t(mHeight)};
        const uint32_t bytes = d3d::GetFormatInfo(mFormat).bitsPerPixel / 8;
        std::vector<uint8_t> gl(size_t(mWidth) * mHeight * bytes), reference(gl.size());
        mGl->ReadBackBuffer(all, gl.data(), mWidth * bytes);
        mReference.ReadBackBuffer(all, reference.data(), mWidth * bytes);
        glOut = ToBgrx(gl, mFormat);
        referenceOut = ToBgrx(reference, mFormat);
    }
    d3d::Format BackBufferFormat() const { return mFormat; }
    void Clear(const std::vector<d3d::Rect>& rects, uint32_t flags, uint32_t color, float z, uint32_t stencil) override
    {
        if (MirrorsThisThread()) mReference.Clear(rects, flags, color, z, stencil);
        mGl->Clear(rects, flags, color, z, stencil);
    }
    d3d::Result Present(const d3d::Rect* source, const d3d::Rect* dest) override
    {
        if (MirrorsThisThread()) {
            gMirroring.store(false);
            std::lock_guard lock(gTakenLock);
            TakenFrame& taken = *gTakeInto;
            taken.width = mWidth;
            taken.height = mHeight;
            taken.format = mFormat;
            // Both back buffers are read in their own format (a 16-bit
            // mode packs two pixels where a 32-bit one has one).
            ReadBoth(taken.gl, taken.reference);
            taken.lines = mReference.LinePixels();
            taken.depthTies = mReference.Target().depthTie;
            taken.counts = mReference.GetCounts();
            gFrameTaken.store(true);
        }
        return mGl->Present(source, dest);
    }
    void ReadBackBuffer(const d3d::Rect& rect, uint8_t* dst, uint32_t pitch) override
    {
        mGl->ReadBackBuffer(rect, dst, pitch);
    }
    void WriteBackBuffer(const d3d::Rect& rect, std::vector<uint8_t> data, uint32_t pitch) override
    {
        mReference.WriteBackBuffer(rect, data, pitch);
        mGl->WriteBackBuffer(rect, std::move(data), pitch);
    }
    void SetGammaRamp(const d3d::GammaRamp& ramp) override { mGl->SetGammaRamp(ramp); }
    void SetCursor(std::shared_ptr<const d3d::detail::CursorImage> image) override { mGl->SetCursor(std::move(image)); }
    void SetCursorState(int32_t x, int32_t y, bool visible) override { mGl->SetCursorState(x, y, visible); }
    void Finish() override { mGl->Finish(); }
    std::string RendererName() override { return mGl->RendererName(); }
    uint64_t ProgramCount() override { return mGl->ProgramCount(); }

private:
    void Size(const d3d::detail::BackBufferSetup& setup)
    {
        mWidth = setup.width;
        mHeight = setup.height;
        mFormat = setup.format;
    }
    std::unique_ptr<Backend> mGl;
    d3d::test::ReferenceBackend mReference;
    uint32_t mWidth = 0, mHeight = 0;
    d3d::Format mFormat = d3d::Format::X8R8G8B8;
};

std::mutex gTeeLock;
TeeBackend* gLastTee = nullptr; // the display's current backend, while it lives

// A layer between the terrain and the interface in the frame with the fade:
// its draw step reads both back buffers and arms the tee for the veil.
class VeilProbe : public ZVRenderObject {
public:
    void Render() override
    {
        if (!MirrorsThisThread()) return;
        std::lock_guard tees(gTeeLock);
        if (gLastTee == nullptr) return;
        std::lock_guard lock(gTakenLock);
        gLastTee->ReadBoth(gVeiled.glBefore, gVeiled.referenceBefore);
        gVeilArmed.store(true);
    }
};

TeeBackend::~TeeBackend()
{
    std::lock_guard lock(gTeeLock);
    if (gLastTee == this) gLastTee = nullptr;
}

// The display plug-ins each carry their own display layer: each gets the
// tee as its backend, made with that plug-in's own OpenGL backend. The
// program later opens the same files and finds them loaded.
std::vector<void*> InstallTee(const std::string& game)
{
    std::vector<void*> handles;
    using SetOptions = void (*)(const d3d::DisplayOptions*);
    using MakeGl = std::unique_ptr<Backend> (*)(uint32_t);
    for (const char* plugin : {"/Pyrlith.so", "/Sarnwick.so"}) {
        void* handle = dlopen((game + plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) continue;
        auto set = reinterpret_cast<SetOptions>(dlsym(handle, "_ZN3d3d24SetDefaultDisplayOptionsEPKNS_14DisplayOptionsE"));
        auto gl = reinterpret_cast<MakeGl>(dlsym(handle, "_ZN3d3d6detail15CreateGlBackendEj"));
        if (set == nullptr || gl == nullptr) {
            dlclose(handle);
            continue;
        }
        d3d::DisplayOptions options;
        options.backend = d3d::BackendKind::Gl;
        options.backendFactory = [gl](uint32_t adapter) -> std::unique_ptr<Backend> {
            auto tee = std::make_unique<TeeBackend>(gl(adapter));
            std::lock_guard lock(gTeeLock);
            gLastTee = tee.get();
            return tee;
        };
        set(&options);
        handles.push_back(handle);
    }
    return handles;
}

void SavePicture(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, const std::string& name)
{
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (size_t i = 0; i < size_t(width) * height; ++i)
        out.put(char(pixels[4 * i + 2])).put(char(pixels[4 * i + 1])).put(char(pixels[4 * i]));
}

// The adapter without hardware transform and lighting starts the game in a
// 16-bit mode: both back buffers are read in that format (read as 32-bit
// pixels, two pixels of green ground look like one purple one) and agree
// within one step of its 5 or 6 bits per channel.
TEST(TerrainOnScreen, ASampleRandomMapsTerrainDrawsAsTheReferenceDoes)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
    const char* game = std::getenv("CORVANE_GAME_DIR");
    for (const char* part : {"/Pyrlith.so", "/Sarnwick.so", "/SoundSDL.so", "/Lanward.so", "/data/db/dbuiforms.dat"})
        if (game == nullptr || !std::filesystem::exists(std::string(game) + part))
            GTEST_SKIP() << "the program folder is not staged whole";
    char pattern[] = "/tmp/terrain-on-screen-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string profile = pattern;
    setenv("CORVANE_REGISTRY_DIR", profile.c_str(), 1);
    setenv("XDG_CONFIG_HOME", profile.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("CORVANE_LANWARD_BROADCAST", "127.0.0.1", 1);
    const int port = static_cast<int>(netest::FreePorts(2));
    setenv("CORVANE_LANWARD_GAME_PORT", std::to_string(port).c_str(), 1);
    setenv("CORVANE_LANWARD_XFER_PORT", std::to_string(port + 1).c_str(), 1);
    // One adapter, without hardware transform and lighting: the plain
    // rasterizer draws, whose calls the reference covers.
    const std::string adapters = profile + "/adapters.txt";
    std::ofstream(adapters) << "[adapter]\nhardware_tnl = 0\n";
    setenv("CORVANE_D3D_PROFILE", adapters.c_str(), 1);
    const std::vector<void*> plugins = InstallTee(game);
    ASSERT_FALSE(plugins.empty()) << dlerror();

    std::string failure;
    std::atomic<bool> stop{false};
    std::thread driver([&] {
        Player hands;
        const QuitWhenDone quit;
        const StepLog step{failure};
        if (!step(WaitForForm(kMainMenu, 90), "main menu")) return;
        hands.Focus();
        if (!step(ClickControl(hands, 0) && WaitForForm(kSinglePlayer, 30), "single player")) return;
        if (!step(ClickControl(hands, 0) && WaitForForm(kLobby, 30), "lobby")) return;
        if (!step(ClickControl(hands, 10), "start")) return;
        if (!step(WaitForForm(kInGame, 120), "in game")) return;
        Sleep(1500);
        ZVGraphics* graphics = gGraphicsThread;
        if (!step(graphics != nullptr && gGameRenderObjects.mTerrain != nullptr, "the game's layers")) return;
        // The terrain alone: its layer runs the view update and draws the
        // ground, the sky and the caustics.
        static FrameMarker* marker = new FrameMarker();
        // A fixed look from above and behind, nearer than the environments'
        // fog, at the ground player 1's first unit stands on (explored from
        // the start; the middle of the map lies between the starts, unseen).
        RTSMap* map = gWorld.GetMap();
        GETerrainMesh* mesh = map != nullptr ? map->GetTerrainMesh() : nullptr;
        if (!step(mesh != nullptr, "the map's terrain")) return;
        float lookX = -1, lookY = -1;
        gWorld.GetLock()->ReadLock();
        if (RTSPlayer* player = gWorld.FindPlayerByNumber(1))
            for (RTSUnit* u = player->GetFirstUnit(); u != nullptr && lookX < 0; u = u->GetNextInPlayer())
                if (u->GetTileX() >= 0) lookX = float(u->GetTileX()), lookY = float(u->GetTileY());
        gWorld.GetLock()->ReadUnlock();
        if (!step(lookX >= 0, "a unit of player 1 on the map")) return;
        std::printf("terrain frame: looking at %.0f,%.0f\n", lookX, lookY);
        GETransformation camera;
        camera.MakeLookAtTransform(GE3DPoint(lookX, lookY - 5.0f, 6.0f), GE3DPoint(lookX, lookY, 0.0f));
        std::atomic<bool> placing{true};
        std::thread place([&] {
            while (placing.load()) {
                gWorld.GetLock()->WriteLock();
                gWorld.SetCameraTransformation(camera);
                gWorld.GetLock()->WriteUnlock();
                Sleep(10);
            }
        });
        graphics->PostRemoveAllRenderObjects();
        graphics->PostAddRenderObject(marker);
        graphics->PostAddRenderObject(gGameRenderObjects.mTerrain);
        graphics->SynchronizeWithGraphicsThread(true);
        Sleep(500);
        {
            std::lock_guard lock(gTeeLock);
            if (!step(gLastTee != nullptr, "the display's backend")) return;
        }
        gFrameWanted.store(true);
        const auto end = Clock::now() + std::chrono::seconds(120);
        while (!gFrameTaken.load() && Clock::now() < end) Sleep(100);
        placing.store(false);
        place.join();
        step(gFrameTaken.load(), "a terrain frame taken");
        // The same look with the scene fade at 0.5: the interface's layer
        // veils the view before it draws the interface.
        static VeilProbe* probe = new VeilProbe();
        if (gFrameTaken.load() && gGameRenderObjects.mUserInterface != nullptr) {
            placing.store(true);
            place = std::thread([&] {
                while (placing.load()) {
                    gWorld.GetLock()->WriteLock();
                    gWorld.SetCameraTransformation(camera);
                    gWorld.GetLock()->WriteUnlock();
                    Sleep(10);
                }
            });
            graphics->PostRemoveAllRenderObjects();
            graphics->PostAddRenderObject(marker);
            graphics->PostAddRenderObject(gGameRenderObjects.mTerrain);
            graphics->PostAddRenderObject(probe);
            graphics->PostAddRenderObject(gGameRenderObjects.mUserInterface);
            graphics->SynchronizeWithGraphicsThread(true);
            gFadeWanted.store(true);
            Sleep(500);
            gFrameWanted.store(true);
            const auto veilEnd = Clock::now() + std::chrono::seconds(120);
            for (;;) {
                {
                    std::lock_guard lock(gTakenLock);
                    if (gVeiled.taken) break;
                }
                if (Clock::now() >= veilEnd) break;
                Sleep(100);
            }
            placing.store(false);
            place.join();
            graphics->PostFadeIn(0);
        }
        // The game's layers over the first unit of player 1.
        if (gFrameTaken.load()) {
            float x = -1, y = -1;
            gWorld.GetLock()->ReadLock();
            if (RTSPlayer* player = gWorld.FindPlayerByNumber(1))
                for (RTSUnit* u = player->GetFirstUnit(); u != nullptr && x < 0; u = u->GetNextInPlayer())
                    if (u->GetTileX() >= 0) x = float(u->GetTileX()), y = float(u->GetTileY());
            gWorld.GetLock()->ReadUnlock();
            std::printf("units frame: looking at %.0f,%.0f\n", x, y);
            if (x >= 0) {
                camera.MakeLookAtTransform(GE3DPoint(x, y - 12.0f, 18.0f), GE3DPoint(x, y, 0.0f));
                placing.store(true);
                place = std::thread([&] {
                    while (placing.load()) {
                        gWorld.GetLock()->WriteLock();
                        gWorld.SetCameraTransformation(camera);
                        gWorld.GetLock()->WriteUnlock();
                        Sleep(10);
                    }
                });
                graphics->PostRemoveAllRenderObjects();
                graphics->PostAddRenderObject(marker);
                for (ZVRenderObject* layer : {gGameRenderObjects.mTerrain, gGameRenderObjects.mGroundShadows,
                                              gGameRenderObjects.mUnits, gGameRenderObjects.mVolumetricShadows,
                                              gGameRenderObjects.mWater, gGameRenderObjects.mEffects})
                    if (layer != nullptr) graphics->PostAddRenderObject(layer);
                graphics->SynchronizeWithGraphicsThread(true);
                Sleep(1000);
                // Every unit in the view selected: their circles and bars.
                hands.Drag(60.0f, 60.0f, 740.0f, 500.0f);
                Sleep(1000);
                hands.MoveTo(400.0f, 580.0f);
                Sleep(500);
                {
                    std::lock_guard lock(gTakenLock);
                    gTakeInto = &gUnitsTaken;
                }
                gFrameTaken.store(false);
                gFrameWanted.store(true);
                const auto unitsEnd = Clock::now() + std::chrono::seconds(120);
                while (!gFrameTaken.load() && Clock::now() < unitsEnd) Sleep(100);
                placing.store(false);
                place.join();
            }
        }
        // With the map revealed, player 2's first unit under the pointer:
        // its banner shows.
        if (gFrameTaken.load()) {
            float x = -1, y = -1;
            gWorld.GetLock()->WriteLock();
            gWorld.mGameOptions.mRevealMap = true;
            if (RTSPlayer* player = gWorld.FindPlayerByNumber(2))
                for (RTSUnit* u = player->GetFirstUnit(); u != nullptr && x < 0; u = u->GetNextInPlayer())
                    if (u->GetTileX() >= 0) x = float(u->GetTileX()), y = float(u->GetTileY());
            gWorld.GetLock()->WriteUnlock();
            std::printf("enemy frame: looking at %.0f,%.0f\n", x, y);
            if (x >= 0) {
                camera.MakeLookAtTransform(GE3DPoint(x, y - 12.0f, 18.0f), GE3DPoint(x, y, 0.0f));
                placing.store(true);
                place = std::thread([&] {
                    while (placing.load()) {
                        gWorld.GetLock()->WriteLock();
                        gWorld.SetCameraTransformation(camera);
                        gWorld.GetLock()->WriteUnlock();
                        Sleep(10);
                    }
                });
                static HoverProbe* hover = new HoverProbe();
                graphics->PostAddRenderObject(hover);
                graphics->SynchronizeWithGraphicsThread(true);
                gHoverWanted.store(true);
                Sleep(1500);
                // The unit looked at stands in the middle of the view: the
                // pointer goes down across it till it is over the unit's
                // shape (a building's may leave the middle of its tile open).
                for (const float down : {250.0f, 262.0f, 275.0f, 290.0f, 305.0f, 320.0f}) {
                    for (const float across : {400.0f, 385.0f, 415.0f}) {
                        hands.MoveTo(across, down);
                        for (int wait = 0; wait < 8 && !gHoverSeen.load(); ++wait) Sleep(100);
                        if (gHoverSeen.load()) break;
                    }
                    if (gHoverSeen.load()) break;
                }
                step(gHoverSeen.load(), "the hovered enemy's banner");
                {
                    std::lock_guard lock(gTakenLock);
                    gTakeInto = &gEnemyTaken;
                }
                gFrameTaken.store(false);
                gFrameWanted.store(true);
                const auto enemyEnd = Clock::now() + std::chrono::seconds(120);
                while (!gFrameTaken.load() && Clock::now() < enemyEnd) Sleep(100);
                placing.store(false);
                place.join();
            }
        }
        // The game's layers again before it ends.
        graphics->InstallGameRenderObjects();
        graphics->SynchronizeWithGraphicsThread(true);
    });
    const std::string log = profile + "/program-log.txt";
    const int result = RunStagedProgram(game, log, 360, stop, driver);
    ASSERT_GE(result, 0) << "no program log";
    std::istringstream lines(ReadAll(log));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '!') ADD_FAILURE() << "the program reported: " << line;

    EXPECT_EQ(failure, "");
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(gFrameTaken.load());
    std::lock_guard taken(gTakenLock);
    const TakenFrame& frame = gTaken;
    const uint32_t w = frame.width, h = frame.height;
    ASSERT_EQ(size_t(w) * h * 4, frame.gl.size());
    SavePicture(frame.gl, w, h, "terrain-on-screen-gl.ppm");
    SavePicture(frame.reference, w, h, "terrain-on-screen-reference.ppm");
    // The middle of a sample map is one ground: its layer may come in a
    // single batch.
    EXPECT_GE(frame.counts.draws, 1u) << "the terrain was drawn on the reference";
    EXPECT_EQ(frame.counts.skipped, 0u) << "every call lay within what the reference draws: "
                                        << frame.counts.firstSkip;
    // Within one step of the back buffer's format per channel; the pixels
    // that differ by exactly one step are counted for the report.
    const std::array<int, 3> bits = ChannelBits(frame.format);
    int mismatches = 0, lineMismatches = 0, coloured = 0, oneStep = 0, purple = 0;
    std::ostringstream report;
    std::vector<uint32_t> seen;
    const size_t top = size_t(std::max(0.0f, frame.view.GetTop()));
    const size_t bottom = std::min(size_t(h), size_t(std::max(0.0f, frame.view.GetBottom())));
    ASSERT_LT(top, bottom);
    for (size_t i = top * w; i < bottom * w; ++i) {
        const uint8_t* a = &frame.gl[4 * i];
        const uint8_t* b = &frame.reference[4 * i];
        int worst = 0;
        // B, G, R bytes: blue, green and red bits.
        for (int k = 0; k < 3; ++k) worst = std::max(worst, Steps(a[k], b[k], bits[2 - k]));
        if (i % 97 == 0) seen.push_back(uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16);
        coloured += (a[0] | a[1] | a[2]) != 0;
        purple += a[2] > a[1] + 40 && a[0] > a[1] + 40;
        oneStep += worst == 1;
        if (worst <= 1) continue;
        if (i < frame.lines.size() && frame.lines[i]) {
            ++lineMismatches;
            continue;
        }
        if (++mismatches <= 8)
            report << " (" << i % w << "," << i / w << ") gl " << int(a[2]) << "," << int(a[1]) << "," << int(a[0])
                   << " ref " << int(b[2]) << "," << int(b[1]) << "," << int(b[0]);
    }
    const size_t viewPixels = (bottom - top) * w;
    std::printf("terrain on screen: %ux%u format %u, %zu view pixels, %d coloured, %d one step apart, %d more, "
                "%d purple\n",
                w, h, unsigned(frame.format), viewPixels, coloured, oneStep, mismatches, purple);
    // Both agree but for a texel's edge now and then where the far ground
    // is sampled exactly between two texels (1 pixel of the 434,400 near
    // the horizon in a run seen under load); a misdrawn ground differs in
    // thousands.
    EXPECT_LE(mismatches, int(viewPixels / 100000)) << report.str();
    EXPECT_LE(lineMismatches, int(frame.counts.lines) * 2 + 8);
    // The ground in its own colours, not the purple of a misread picture
    // or of a ground without its textures.
    EXPECT_LT(purple, int(viewPixels / 50));
    // A picture of ground, not a cleared screen.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    // The ground the start units have not seen is black; the start's
    // ground is seen, in a handful of shades of one or two grounds in the
    // 16-bit buffer (11 in the runs seen), where a cleared view has one.
    EXPECT_GT(coloured, int(viewPixels / 4));
    EXPECT_GE(seen.size(), 8u);

    // The fade at 0.5: the veil halves each channel of the view the terrain
    // drew, within one step, and OpenGL veils as the reference does.
    ASSERT_TRUE(gVeiled.taken) << "a frame with the fade taken";
    ASSERT_EQ(gVeiled.gl.size(), frame.gl.size());
    ASSERT_EQ(gVeiled.glBefore.size(), frame.gl.size());
    EXPECT_EQ(gVeiled.counts.skipped, 0u) << gVeiled.counts.firstSkip;
    int notHalved = 0, veilMismatches = 0, lit = 0;
    std::ostringstream veilReport;
    for (size_t i = top * w; i < bottom * w; ++i) {
        const uint8_t* before = &gVeiled.glBefore[4 * i];
        const uint8_t* after = &gVeiled.gl[4 * i];
        const uint8_t* reference = &gVeiled.reference[4 * i];
        int half = 0, apart = 0;
        for (int k = 0; k < 3; ++k) {
            half = std::max(half, Steps(after[k], uint8_t((before[k] + 1) / 2), bits[2 - k]));
            apart = std::max(apart, Steps(after[k], reference[k], bits[2 - k]));
        }
        lit += (before[0] | before[1] | before[2]) != 0;
        if (half > 1 && ++notHalved <= 8)
            veilReport << " (" << i % w << "," << i / w << ") before " << int(before[2]) << "," << int(before[1])
                       << "," << int(before[0]) << " after " << int(after[2]) << "," << int(after[1]) << ","
                       << int(after[0]);
        veilMismatches += apart > 1;
    }
    std::printf("terrain at fade 0.5: %d lit pixels before the veil, %d not halved, %d more than one step from "
                "the reference\n",
                lit, notHalved, veilMismatches);
    EXPECT_GT(lit, int(viewPixels / 4));
    EXPECT_EQ(notHalved, 0) << veilReport.str();
    EXPECT_EQ(veilMismatches, 0);
    SavePicture(gVeiled.gl, w, h, "terrain-on-screen-fade-gl.ppm");
    {
        std::lock_guard lock(gHoverLock);
        EXPECT_TRUE(gHoverSeen.load()) << "a hovered enemy in the lists";
        EXPECT_GT(gHoverName.GetLength(), 0u) << "the hovered enemy's owner names its banner";
    }
    for (const auto& [taken, name] : {std::pair{&gUnitsTaken, "units"}, std::pair{&gEnemyTaken, "enemy"}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(taken->gl.empty()) << "a frame of the game's layers taken";
        if (taken->gl.size() != frame.gl.size()) continue;
        const TakenFrame& u = *taken;
        SavePicture(u.gl, w, h, std::string(name) + "-on-screen-gl.ppm");
        SavePicture(u.reference, w, h, std::string(name) + "-on-screen-reference.ppm");
        int apart = 0, one = 0, lit2 = 0, onTies = 0, onLines = 0;
        std::ostringstream where;
        for (size_t i = top * w; i < bottom * w && 4 * i + 3 < u.gl.size(); ++i) {
            int worst = 0;
            for (int k = 0; k < 3; ++k) worst = std::max(worst, Steps(u.gl[4 * i + k], u.reference[4 * i + k], bits[2 - k]));
            lit2 += (u.gl[4 * i] | u.gl[4 * i + 1] | u.gl[4 * i + 2]) != 0;
            one += worst == 1;
            if (worst <= 1) continue;
            if (i < u.lines.size() && u.lines[i]) ++onLines;
            else if (i < u.depthTies.size() && u.depthTies[i]) ++onTies;
            else if (++apart <= 8)
                where << " (" << i % w << "," << i / w << ") gl " << int(u.gl[4 * i + 2]) << "," << int(u.gl[4 * i + 1])
                      << "," << int(u.gl[4 * i]) << " ref " << int(u.reference[4 * i + 2]) << ","
                      << int(u.reference[4 * i + 1]) << "," << int(u.reference[4 * i]);
        }
        std::printf("%s frame: draws %u, skipped %u (%s), lines %u, lit %d, one step %d, more %d, on lines %d, "
                    "on depth ties %d\n",
                    name, u.counts.draws, u.counts.skipped, u.counts.firstSkip.c_str(), u.counts.lines, lit2, one, apart,
                    onLines, onTies);
        // The game's layers drew more than the terrain alone, every call on
        // the reference too; apart from a texel's edge of a thin dotted
        // ring now and then (1 pixel in the runs seen), both agree.
        EXPECT_GT(u.counts.draws, frame.counts.draws);
        EXPECT_EQ(u.counts.skipped, 0u) << u.counts.firstSkip;
        EXPECT_LE(apart, int(viewPixels / 10000)) << where.str();
        EXPECT_GT(lit2, int(viewPixels / 4));
    }
    std::filesystem::remove_all(profile);
}

} // namespace
