/*
 * Drives the rasterizer's mouse pointer on a 64 x 48 screen and checks it from two sides: the
 * rasterizer's own getters and the journal of calls that reach the device. One base fixture starts
 * the screen. A second adds a small pointer image and two registered styles, and a third reuses
 * that to draw one scene on two backends and compare the pixels. A separate branch feeds injected
 * SDL motion through the engine's input layer. Pointer styles are registered in the rasterizer
 * class rather than in an object, so the fixtures clear them on the way in and out.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "DX8Fixture.h"
#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GEVertexArray.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"
#include "platform/dxt/tests/ImageOracle.h"

using namespace dx8test;

namespace {

// The fixture's screen is 64 x 48.
class DX8Mouse : public DX8Fixture {
protected:
    // The backend the screen draws on: the scripted one unless a test
    // chooses OpenGL or the CPU reference.
    d3d::BackendKind backend = d3d::BackendKind::Fake;
    // Read once, in SetUp, together with the backend kind, so a fixture that wants another backend
    // has to set both before SetUp runs.
    decltype(d3d::DisplayOptions::backendFactory) factory;
    void SetUp() override { Start(Adapter("hardware_tnl=0"), 64, 48, backend, true, factory); }
    // Points into the screen's own storage in the order left, top, right, bottom, so a fresh read
    // after a change shows the new rectangle.
    const float* Bounds() { return rasterizer->GetCurrentScreen(0)->mMouseBoundingRectangle; }
    // Each match overwrites the one before, so the newest call wins. The tests read an empty
    // string as no cursor move since the journal was last cleared.
    std::string LastCursorMove()
    {
        std::string last;
        for (const auto& e : control->Journal())
            if (e.name == "SetCursorPosition") last = e.args;
        return last;
    }
};

}  // namespace

TEST_F(DX8Mouse, BoundingRectangleIsCutToTheScreen)
{
    // All four sides lie outside the screen: -5 and -7 rise to 0, while 100 and 200 drop to 64 and
    // 48. The right and bottom limits are the full screen size, not the last pixel 63 or 47.
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(-5, -7), GE2DPoint(100, 200)), 0);
    EXPECT_EQ(Bounds()[0], 0.0f);
    EXPECT_EQ(Bounds()[1], 0.0f);
    EXPECT_EQ(Bounds()[2], 64.0f);
    EXPECT_EQ(Bounds()[3], 48.0f);
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(4, 6), GE2DPoint(20, 30)), 0);
    EXPECT_EQ(Bounds()[2], 20.0f);
    // The current location is pulled inside and the cursor follows.
    EXPECT_LE(rasterizer->GetMouseScreenLocation().GetX(), 20.0f);
    EXPECT_GE(rasterizer->GetMouseScreenLocation().GetY(), 6.0f);
    EXPECT_FALSE(LastCursorMove().empty());
    // An unregistered screen changes nothing.
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(1, 1), GE2DPoint(2, 2)), 3);
    // The left side is still 4 from the rectangle before, not 1, so the call for screen 3 was not
    // redirected to screen 0.
    EXPECT_EQ(Bounds()[0], 4.0f);
}

TEST_F(DX8Mouse, LocationsAreClampedAndNormalisedByTheScreenSize)
{
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(0, 0), GE2DPoint(64, 48)), 0);
    struct Case {
        float x, y;
        float wantX, wantY;
    };
    const Case cases[] = {
        {10.4f, 20.6f, 10, 21},  // rounded
        {100, 10, 64, 10},       // beyond the right edge: at the edge
        {-3, -9, 0, 0},
        {32, 60, 32, 48},
    };
    for (const auto& c : cases) {
        rasterizer->SetMouseScreenLocation(GE2DPoint(c.x, c.y), 0);
        EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetX(), c.wantX) << c.x;
        EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetY(), c.wantY) << c.y;
        // The divisor is the full screen size, not the size less one, so a pointer held at the
        // right edge gives 64 / 64 = 1.0.
        EXPECT_FLOAT_EQ(rasterizer->GetMouseNormalizedLocation().GetX(), c.wantX / 64.0f);
        EXPECT_FLOAT_EQ(rasterizer->GetMouseNormalizedLocation().GetY(), c.wantY / 48.0f);
    }
    // The way back multiplies by the screen size: 0.5 x 64 = 32 and 0.25 x 48 = 12.
    rasterizer->SetMouseNormalizedLocation(GE2DPoint(0.5f, 0.25f), 0);
    EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetX(), 32.0f);
    EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetY(), 12.0f);
    EXPECT_EQ(rasterizer->GetMouseScreenIndex(), 0u);
}

TEST_F(DX8Mouse, PositionIsUpdatedUnlessTheCursorIsInColour)
{
    // The default adapter's cursor caps decide; always-update overrides them.
    const bool colour = (rasterizer->DX(0).mCaps.cursorCaps & d3d::CursorCaps::Color) != 0;
    // With a colour cursor the position is not updated by default, hence the negation.
    EXPECT_EQ(rasterizer->GetUpdateMousePosition(0), !colour);
    rasterizer->SetAlwaysUpdateMousePosition(true);
    EXPECT_TRUE(rasterizer->GetUpdateMousePosition(0));
    // Always-update is still on here, so the override does not extend to an index that has no
    // screen.
    EXPECT_FALSE(rasterizer->GetUpdateMousePosition(5)) << "no such screen";
}

namespace {

// The screen's pointer loading, which activation and deactivation run, for
// the tests to run again.
struct PointerRasterizer : DX8Rasterizer {
    PointerRasterizer() : DX8Rasterizer(UWideString("Direct3D")) {}
    using DX8Rasterizer::LoadMousePointers;
    using DX8Rasterizer::UnloadMousePointers;
};

// Pointer styles over texture files in a scratch folder: "arrow" exists,
// "missing" does not.
class DX8MousePointers : public DX8Mouse {
protected:
    // The base fixture gets its rasterizer from this hook, and the cast in Pointers() is valid
    // only because of it.
    std::unique_ptr<DX8Rasterizer> MakeRasterizer() override { return std::make_unique<PointerRasterizer>(); }
    PointerRasterizer* Pointers() { return static_cast<PointerRasterizer*>(rasterizer.get()); }
    // The order matters: the screen has to exist before its pointers can be reloaded, and the
    // image file, the texture path and the registered styles all have to be in place before the
    // load at the end.
    void SetUp() override
    {
        DX8Mouse::SetUp();
        std::filesystem::create_directories(scratch.Path() / "data");
        // One opaque colour over the whole image lets the drawing test recognise pointer pixels by
        // colour alone and expect exactly 64 of them.
        GEImage image(8, 8, true);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x) image.At(x, y) = GEImagePixel(200, 100, 50, 255);
        FSFileSpec file((scratch.Path() / "data" / "arrow.vkx").string().c_str());
        ASSERT_EQ(0, GEWriteTextureFile(file, 0, {image}, kgeImageTGA));
        auto* path = new FSPath();
        path->AddDirectory(FSFileSpec((scratch.Path().string() + "/data/").c_str()), true);
        manager->SetTexturePath(path);
        // Drops the reference held since new. The path is still needed by the load below, so it
        // has to be handed to the manager before this.
        path->Dereference();
        // Starting from an empty registry makes "arrow" style 0 and "missing" style 1, the numbers
        // the tests use.
        GERasterizer::ClearRegistries();
        // The hot spot is 3, 4, so a pointer at 20, 20 has its image's top left corner at 17, 16.
        GERasterizer::RegisterMousePointer("arrow", 3, 4);
        GERasterizer::RegisterMousePointer("missing", 0, 0);
        // Activation has already run the loading once, before these styles were registered.
        // Unloading first leaves an empty list, so the load gives one entry for each style.
        Pointers()->UnloadMousePointers(0);
        Pointers()->LoadMousePointers(0);
    }
    // The pointers are unloaded while the screen that holds them still exists. Clearing the
    // registry keeps these styles from reaching the next test in the process.
    void TearDown() override
    {
        Pointers()->UnloadMousePointers(0);
        GERasterizer::ClearRegistries();
        DX8Mouse::TearDown();
    }
    // A reference to the screen's live list, so it shows the result of a later load or unload
    // without being fetched again.
    const std::vector<GETexture*>& Textures() { return rasterizer->GetCurrentScreen(0)->mMousePointerTextures; }
    size_t Count(const char* call)
    {
        size_t n = 0;
        for (const auto& e : control->Journal()) n += e.name == call;
        return n;
    }
    imagetest::ScratchFolder scratch;
};

}  // namespace

TEST_F(DX8MousePointers, EveryStyleHasItsTextureOrNoneAndOnlyLoadedStylesApply)
{
    // A style whose file is missing keeps its place as a null entry, so list positions stay equal
    // to style numbers.
    ASSERT_EQ(Textures().size(), 2u);
    ASSERT_NE(Textures()[0], nullptr);
    EXPECT_EQ(Textures()[1], nullptr) << "a file that does not load leaves no texture";
    EXPECT_EQ(Textures()[0]->GetStage(0).mMagFilter, 2u);
    // The journal is not cleared again in this test, so the second count of 1 below proves that
    // the two refused styles sent nothing to the device.
    control->ClearJournal();
    EXPECT_TRUE(rasterizer->SetMousePointerStyle(0));
    EXPECT_EQ(Count("SetCursorProperties"), 1u) << "the style's image becomes the device cursor";
    EXPECT_EQ(rasterizer->GetMousePointerStyle(), 0u);
    EXPECT_FALSE(rasterizer->SetMousePointerStyle(1)) << "no texture";
    EXPECT_FALSE(rasterizer->SetMousePointerStyle(7)) << "no such style";
    EXPECT_EQ(rasterizer->GetMousePointerStyle(), 0u) << "a refused style changes nothing";
    EXPECT_EQ(Count("SetCursorProperties"), 1u);
    Pointers()->UnloadMousePointers(0);
    EXPECT_TRUE(Textures().empty());
    // Style 0 was accepted before and is still registered, so what decides is the loaded texture
    // and not the registration.
    EXPECT_FALSE(rasterizer->SetMousePointerStyle(0));
}

TEST_F(DX8MousePointers, WithoutMouseMovementOrWhileLockedThePointerStays)
{
    // Without a mouse device nothing moves.
    rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(0, 0), GE2DPoint(64, 48)), 0);
    rasterizer->SetMouseScreenLocation(GE2DPoint(10, 10), 0);
    rasterizer->UpdateMouse();
    EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetX(), 10.0f);
    // Locked movement holds the pointer where it is.
    rasterizer->SetMouseIsMovementLocked(true);
    rasterizer->UpdateMouse();
    EXPECT_EQ(rasterizer->GetMouseScreenLocation().GetX(), 10.0f);
    rasterizer->SetMouseIsMovementLocked(false);
}

TEST_F(DX8MousePointers, ALockedPointerIsDrawnIntoTheSceneAndTheStatesComeBack)
{
    ASSERT_TRUE(rasterizer->SetMousePointerStyle(0));
    rasterizer->SetMouseScreenLocation(GE2DPoint(20, 20), 0);
    // Drawing the pointer may need its own alpha test and ambient light, so these are given
    // recognisable values first and compared after the scene.
    rasterizer->SetAlphaTestingRefValue(0.25f, 0);
    rasterizer->SetAlphaTesting(0, 0);
    const GEColor ambient(0.2f, 0.3f, 0.4f);
    rasterizer->SetAmbientColor(ambient, 0);
    // Runs a scene with no content of its own, so any call with "Primitive" in its name comes from
    // drawing the pointer.
    auto draws = [&] {
        control->ClearJournal();
        EXPECT_EQ(rasterizer->BeginScene(0), 0);
        EXPECT_EQ(rasterizer->EndScene(0), 0);
        size_t n = 0;
        for (const auto& e : control->Journal()) n += e.name.find("Primitive") != std::string::npos;
        return n;
    };
    EXPECT_EQ(draws(), 0u) << "an unlocked pointer is the device cursor";
    rasterizer->SetMouseIsMovementLocked(true);
    EXPECT_GE(draws(), 1u);
    EXPECT_EQ(rasterizer->GetAlphaTesting(0), 0u);
    EXPECT_FLOAT_EQ(rasterizer->GetAlphaTestingRefValue(0), 0.25f);
    EXPECT_FLOAT_EQ(rasterizer->GetAmbientColor().GetRed(), 0.2f);
    // sMouse is a static member and outlives this test's screen, so a texture left in it would
    // still be referred to after the pointers are unloaded.
    EXPECT_EQ(DX8Rasterizer::sMouse->GetTexture(), nullptr) << "the pointer's texture is let go";
    rasterizer->SetMouseIsMovementLocked(false);
}

#include "corvane/graphics/GEWindow.h"
#include "corvane/input/ISInput.h"
#include "corvane/input/ISMouse.h"
#include "platform/input/Input.h"
#include "platform/input/tests/SdlInjector.h"

namespace {

// The engine's mouse over SDL's dummy video driver, moved by injected
// relative motion: the pointer follows it within the bounding rectangle and
// the device cursor follows the pointer.
class DX8MouseMotion : public DX8Mouse {
protected:
    // The asserts come in order of need: a failed one returns at once, before later steps use what
    // is absent.
    void SetUp() override
    {
        ASSERT_TRUE(sdl.ok) << SDL_GetError();
        ASSERT_NE(sdl.window, nullptr);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/corvane-mouse-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        FSInitialize(UWideString(folder.string().c_str()));
        sdl.Focus(true);
        DX8Mouse::SetUp();
        inputWindow = std::make_unique<GEWindow>(sdl.window, false);
        ASSERT_EQ(ISInitialize(nullptr, inputWindow.get(), nullptr, 100, 250), 0);
        ASSERT_NE(gISMouse, nullptr);
        gISMouse->Resume();
        // Takes in whatever start-up has queued before the pointer is placed at 10, 10, so the
        // first measured move starts from a known point.
        Frame();
        // The engine's mouse leads, not the system cursor.
        rasterizer->SetAlwaysUpdateMousePosition(true);
        rasterizer->SetMouseBoundingRectangle(GERectangle(GE2DPoint(0, 0), GE2DPoint(64, 48)), 0);
        rasterizer->SetMouseScreenLocation(GE2DPoint(10, 10), 0);
        // Cleared last, so LastCursorMove() reports moves made by the test body and not those of
        // the setup above.
        control->ClearJournal();
    }
    void TearDown() override
    {
        DX8Mouse::TearDown();
        ISShutdown(true);
        platform::input::ResetTestControl();
        std::filesystem::remove_all(folder);
        // Later displays of this process are real ones again.
        unsetenv("SDL_VIDEODRIVER");
    }
    // Events are pumped before the refresh, since the mouse can only pick up motion that has
    // already been delivered.
    void Frame()
    {
        sdl.Pump();
        if (gISMouse) gISMouse->Refresh();
    }
    // UpdateMouse() comes after Frame() because it takes the motion that the refresh has gathered.
    // In the other order a move would show one call late.
    GE2DPoint Moved(int dx, int dy)
    {
        sdl.Motion(dx, dy);
        Frame();
        rasterizer->UpdateMouse();
        return rasterizer->GetMouseScreenLocation();
    }

    // Members are destroyed in reverse order, so declaring this first keeps the SDL window in
    // being until the GEWindow made from it is gone.
    inputtest::SdlInjector sdl;
    std::unique_ptr<GEWindow> inputWindow;
    std::filesystem::path folder;
};

} // namespace

TEST_F(DX8MouseMotion, ThePointerFollowsTheEngineMouseWithinItsBounds)
{
    struct Case {
        int dx, dy;
        float x, y;  // where the pointer is after the move
    };
    // The moves build on each other from 10, 10. The third goes from 15, 7 to -25, 9 and stops at
    // 0, 9. The last starts from 64, 48 and gives 63, 47, so motion beyond an edge is dropped and
    // need not be undone first.
    const Case cases[] = {{5, -3, 15, 7}, {0, 0, 15, 7}, {-40, 2, 0, 9}, {500, 500, 64, 48}, {-1, -1, 63, 47}};
    for (const Case& c : cases) {
        const GE2DPoint at = Moved(c.dx, c.dy);
        EXPECT_EQ(at.GetX(), c.x) << c.dx << "," << c.dy;
        EXPECT_EQ(at.GetY(), c.y) << c.dx << "," << c.dy;
    }
    EXPECT_FALSE(LastCursorMove().empty()) << "the device cursor followed";
    EXPECT_NE(LastCursorMove().find("63"), std::string::npos) << LastCursorMove();
    const GE2DPoint n = rasterizer->GetMouseNormalizedLocation();
    EXPECT_FLOAT_EQ(n.GetX(), 63.0f / 64.0f);
    EXPECT_FLOAT_EQ(n.GetY(), 47.0f / 48.0f);
}

TEST_F(DX8MouseMotion, LockedMovementHoldsThePointerAndTheCursor)
{
    rasterizer->SetMouseIsMovementLocked(true);
    control->ClearJournal();
    const GE2DPoint at = Moved(7, 7);
    EXPECT_EQ(at.GetX(), 10.0f);
    EXPECT_EQ(at.GetY(), 10.0f);
    EXPECT_TRUE(LastCursorMove().empty());
    rasterizer->SetMouseIsMovementLocked(false);
    // 10 + 7 = 17 and not 24: the motion injected while locked was thrown away, not saved up for
    // the unlock.
    EXPECT_EQ(Moved(7, 7).GetX(), 17.0f) << "unlocked, it moves again";
}

namespace {

// The locked pointer drawn into the scene on OpenGL and on the CPU
// reference: the same pixels, and the pointer's texels around its hot spot.
class DX8LockedPointerDrawn : public DX8MousePointers {
protected:
    // Left empty because Draw() runs the whole setup and teardown itself, once per backend, within
    // a single test.
    void SetUp() override {}
    void TearDown() override {}
    std::vector<uint8_t> Draw(bool reference)
    {
        // Both choices have to be made before SetUp() reads them. The reference run keeps the
        // scripted kind and puts its own factory in its place.
        backend = reference ? d3d::BackendKind::Fake : d3d::BackendKind::Gl;
        factory = reference ? d3d::test::ReferenceBackend::MakeFactory() : nullptr;
        DX8MousePointers::SetUp();
        std::vector<uint8_t> pixels;
        // A failed assert inside SetUp() ends only that function, so the drawing has to be skipped
        // here. The teardown below still runs.
        if (!HasFatalFailure()) {
            EXPECT_TRUE(rasterizer->SetMousePointerStyle(0));
            rasterizer->SetMouseScreenLocation(GE2DPoint(20, 20), 0);
            rasterizer->SetMouseIsMovementLocked(true);
            EXPECT_EQ(rasterizer->BeginScene(0), 0);
            // Mid grey is about 128 in each channel, below the red limit of 150 used in the test,
            // so background is not counted as pointer. The pointer has to be drawn after this
            // clear, or it would be wiped out.
            EXPECT_EQ(rasterizer->Clear(GEColor(0.5f, 0.5f, 0.5f), nullptr, 0), 0);
            EXPECT_EQ(rasterizer->ClearDepthStencilBuffer(1.0f, 0, nullptr, 0), 0);
            EXPECT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            EXPECT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
            EXPECT_EQ(w, 64u);
            // Copied while the backend is still alive, as the teardown below ends it.
            if (factory) counts = d3d::test::ReferenceBackend::Last()->GetCounts();
            rasterizer->SetMouseIsMovementLocked(false);
        }
        DX8MousePointers::TearDown();
        // The next Draw() in the same test needs a new rasterizer and window, so nothing of this
        // run is kept but the pixels and counts.
        rasterizer.reset();
        window = nullptr;
        return pixels;
    }
    d3d::test::ReferenceBackend::Counts counts;
};

} // namespace

TEST_F(DX8LockedPointerDrawn, OnOpenGLAsOnTheReference)
{
    D3D_REQUIRE_DISPLAY();
    const std::vector<uint8_t> gl = Draw(false);
    // An assert that fails inside Draw() does not stop this function, so it is asked for here
    // before the second run.
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<uint8_t> ref = Draw(true);
    ASSERT_FALSE(HasFatalFailure());
    // A draw that the reference skipped would leave its picture incomplete and the comparison
    // below without meaning.
    EXPECT_EQ(counts.skipped, 0u) << counts.firstSkip;
    EXPECT_GE(counts.draws, 1u);
    ASSERT_EQ(gl.size(), size_t(64 * 48 * 4));
    ASSERT_EQ(ref.size(), gl.size());
    int bad = 0, pointer = 0;
    for (size_t i = 0; i < size_t(64 * 48); ++i) {
        int worst = 0;
        // Compares blue, green and red and leaves out alpha. The largest of the three differences
        // counts, and a difference of 1 is let through for rounding.
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(gl[4 * i + k]) - int(ref[4 * i + k])));
        bad += worst > 1;
        const bool lit = gl[4 * i + 2] > 150 && gl[4 * i + 1] > 60 && gl[4 * i] < 100;  // the pointer's 200, 100, 50
        if (lit) {
            ++pointer;
            // Pixels are stored row by row: index 1041 is 16 x 64 + 17, which is x 17, y 16, the
            // pointer's top left corner.
            const long x = long(i % 64), y = long(i / 64);
            EXPECT_TRUE(x >= 20 - 3 && x < 20 - 3 + 8 && y >= 20 - 4 && y < 20 - 4 + 8)
                << "a pointer pixel at " << x << "," << y << " lies outside the 8 x 8 image at its hot spot";
        }
    }
    EXPECT_EQ(bad, 0) << "pixels that differ from the reference";
    // With no pointer pixel outside the 8 x 8 square, a count of 64 means that the square is
    // filled without a gap.
    EXPECT_EQ(pointer, 64) << "the whole 8 x 8 pointer is drawn";
}
