// The world view's band and a few in-game panel controls, drawn through the
// plain rasterizer twice: on OpenGL (Mesa under Xvfb) and on the display
// layer's CPU reference fed the very same calls. The two pictures agree
// within one step per channel (pixels lines touched by presence only), and
// each shows what the control means: a band's white outline over its black
// shadow (a flat band draws its lines in the shadow's colour), a portrait's
// production and improvement bars beside their red remainders, a
// civilisation button's green and red halves at 40 %, every bar at half
// opacity over the scene. Both pictures are left beside the test program.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "DX8Fixture.h"
#include "PictureFixture.h"
#include "SceneProgram.h"
#include "UIReferenceComparison.h"
#include "corvane/file/FSPath.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/graphics/GEImageFile.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureFile.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIFMGButtons.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"
#include "halvenmoor/hud/ZVUICUnitIconBar.h"
#include "halvenmoor/hud/ZVUIMiniMap.h"
#include "halvenmoor/tables/ZVRegistrySettings.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/tables/ZVDatabaseTable.h"
#include "halvenmoor/units/RTSUnit.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/ReferenceBackend.h"

namespace {

constexpr unsigned long kWidth = 256, kHeight = 192;
// The scene under the controls: mid grey, so that the band's white and its
// black shadow both stand out.
constexpr int kGrey = 128;

struct ShownUnit : RTSUnit {
    ShownUnit() { SetID(77); }
    void OnAddedToPlayer() override {}
    void OnRemovedFromPlayer() override {}
};

using rendergltest::Picture;

const uint8_t* At(const std::vector<uint8_t>& pixels, unsigned long x, unsigned long y)
{
    return &pixels[(size_t(y) * kWidth + x) * 4]; // B, G, R, X
}

// The pixels of column x from y0 to y1 whose three channels are all at
// least (white) or all at most (black) the given level.
int CountInColumn(const std::vector<uint8_t>& pixels, unsigned long x, unsigned long y0, unsigned long y1, bool white)
{
    int n = 0;
    for (unsigned long y = y0; y <= y1; ++y) {
        const uint8_t* p = At(pixels, x, y);
        const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        n += white ? lo >= 250 : hi <= 5;
    }
    return n;
}

// The pictures of these tests: the window's size, the grey scene under the
// controls.
bool CompareWithTheReference(const Picture& gl, const Picture& ref, const std::string& name, uitest::Comparison& cmp)
{
    return rendergltest::CompareWithTheReference(gl, ref, kWidth, kHeight, name, cmp);
}

class HUDPictureFixture : public rendergltest::PictureFixture {
protected:
    Picture DrawPicture(bool reference, const std::function<void(std::vector<uint8_t>&)>& draw)
    {
        return rendergltest::PictureFixture::DrawPicture(reference, kWidth, kHeight, draw);
    }

    // Begins the frame over the grey scene, has the interface copy and draw
    // it (`copied` looks at the controls in between), and reads it back.
    void DrawFrame(UIManager& ui, std::vector<uint8_t>& pixels, const std::function<void()>& copied = {})
    {
        ASSERT_EQ(rasterizer->BeginScene(0), 0);
        rasterizer->SetBlending(4, 5, 0); // source alpha over the rest, as the interface layer draws
        const float grey = float(kGrey) / 255.0f;
        ASSERT_EQ(rasterizer->Clear(GEColor(grey, grey, grey), nullptr, 0), 0);
        ui.LockUIForCopyData();
        ui.CopyData();
        ui.UnlockUIForCopyData();
        if (copied) copied();
        ui.DrawPolygons();
        ui.DrawTextA();
        ASSERT_EQ(rasterizer->EndScene(0), 0);
        unsigned long w = 0, h = 0;
        ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        EXPECT_EQ(rasterizer->ShowScene(0), 0);
    }
};

class ZVHUDControlsGl : public HUDPictureFixture {
protected:
    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        ZVGetWorldView().mViewRect = GERectangle(0.0f, 0.0f, float(kWidth - 1), float(kHeight - 1));
        // Improvement level 3 needs world constant 60's first integer: 100 points.
        std::vector<ZVTableRecord> constants(80, ZVTableRecord(ZVTableLayout{0, 32}));
        constants[60].SetInt(20, 100);
        constants[60].SetInt(24, 100);
        ZVGetTable(15)->Assign(constants);
        ZVGetHUDServices().describePortrait = [](RTSUnit*, ZVHUDPortraitView& out) {
            out = ZVHUDPortraitView();
            out.mAlive = out.mLocal = true;
            out.mUnitId = 77;
            out.mItem = 500;
            out.mProductionTest = true;
            out.mProductionTime = 100.0f;
            out.mRemainingTime = 25.0f; // three quarters made
            out.mLevel = 3;
            out.mPoints = 40.0f; // 60 of 100 points to go
        };
        ZVGetHUDServices().describeCivTech = [](int32_t, ZVHUDCivTechView& out) {
            out = ZVHUDCivTechView();
            out.mExists = true;
            out.mInResearchList = true;
            out.mTotalTime = 50.0f;
            out.mRemainingTime = 30.0f; // 40 %
        };
    }
    void TearDown() override
    {
        ZVGetWorldView().mViewRect = GERectangle(0.0f, 0.0f, 799.0f, 599.0f);
        ZVResetHUDServices();
        ZVGetTable(15)->Clear();
        dx8test::DX8Fixture::TearDown();
    }

    // The band dragged from (20, 20) to `corner`.
    Picture Draw(bool reference, const GE2DPoint& corner)
    {
        return DrawPicture(reference, [&](std::vector<uint8_t>& pixels) { DrawForm(corner, pixels); });
    }

    void DrawForm(const GE2DPoint& corner, std::vector<uint8_t>& pixels)
    {
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
        UIGEFontService fonts;
        UISetFontService(&fonts);
        UIFont* font = fonts.FindOrCreateFont(UWideString("DejaVu Sans"), 10, 0, 0);
        ASSERT_NE(font, nullptr);
        RTSUnit* unit = new ShownUnit();
        {
            UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
            UIForm form(11, 1, &ui, 1, true);
            form.GetEntityGroup(0)->Enable();
            ZVUICSelectUnits band(&form, 398, 0, nullptr, nullptr);
            ZVUICPortrait portrait(&form, GERectangle(150.0f, 20.0f, 250.0f, 60.0f), 42, 1);
            ZVUIFMGCivTechButton civ(7, GERectangle(150.0f, 110.0f, 250.0f, 170.0f), &form, 2, 2, 2, font, font);
            const std::vector<UIControl*> controls = {&band, &portrait, &civ};
            for (UIControl* c : controls) form.AddControl(c, 0);
            ui.Push(&form, false);
            form.SetOpacityModifier(1.0f);
            portrait.SetUnit(unit);
            band.BeginBand(GE2DPoint(20.0f, 20.0f));
            band.MouseMove(corner);
            DrawFrame(ui, pixels);
            band.ReleaseCapturedMouse();
            portrait.SetUnit(nullptr);
            ui.PopAll();
            for (UIControl* c : controls) form.RemoveControl(c, 0);
        }
        unit->Dereference();
        font->Dereference();
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
    }
};

// A channel of a bar at half opacity over the grey scene.
int Half(int channel) { return (channel + kGrey + 1) / 2; }

void ExpectColour(const std::vector<uint8_t>& pixels, unsigned long x, unsigned long y, int r, int g, int b,
                  const std::string& what)
{
    const uint8_t* p = At(pixels, x, y);
    EXPECT_NEAR(int(p[2]), r, 1) << what << " at " << x << "," << y;
    EXPECT_NEAR(int(p[1]), g, 1) << what << " at " << x << "," << y;
    EXPECT_NEAR(int(p[0]), b, 1) << what << " at " << x << "," << y;
}

TEST_F(ZVHUDControlsGl, TheBandAndPanelBarsDrawAsTheReferenceDoes)
{
    const struct {
        const char* name;
        GE2DPoint corner;
        bool flat;
    } cases[] = {{"band", {90.0f, 70.0f}, false}, {"flat_band", {90.0f, 20.0f}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture gl = Draw(false, c.corner);
        if (HasFatalFailure() || IsSkipped()) return;
        const Picture ref = Draw(true, c.corner);
        if (HasFatalFailure()) return;
        uitest::Comparison cmp;
        ASSERT_TRUE(CompareWithTheReference(gl, ref, std::string("halvenmoor_hud_") + c.name, cmp));
        // A flat band's second line is a single point, which a rasterizer
        // may leave out.
        if (c.flat)
            EXPECT_GE(ref.counts.lines, 1u);
        else
            EXPECT_EQ(ref.counts.lines, 8u) << "the band's outline and its shadow";
        EXPECT_EQ(cmp.mismatches, 0) << cmp.report;
        EXPECT_LE(cmp.lineMismatches, int(ref.counts.lines) * 2 + 8);

        for (const Picture* p : {&gl, &ref}) {
            const std::string who = p == &gl ? "OpenGL" : "reference";
            // The band's top edge: white on row 20, its shadow a row below;
            // a flat band is one line of the shadow's colour. Line rules
            // differ by a pixel, so the column is searched around the edge.
            EXPECT_EQ(CountInColumn(p->pixels, 50, 18, 23, true), c.flat ? 0 : 1) << who;
            EXPECT_EQ(CountInColumn(p->pixels, 50, 18, 23, false), 1) << who;
            if (!c.flat) {
                // The left, right and bottom edges, and the scene inside.
                EXPECT_EQ(CountInColumn(p->pixels, 50, 67, 72, true), 1) << who;
                EXPECT_EQ(CountInColumn(p->pixels, 50, 67, 72, false), 1) << who;
                ExpectColour(p->pixels, 50, 45, kGrey, kGrey, kGrey, who + " inside the band");
            }
            ExpectColour(p->pixels, 50, 100, kGrey, kGrey, kGrey, who + " below the band");
            // The portrait (150, 20)-(250, 60): production three quarters
            // along on the upper half, the improvement's 60 % of points
            // still needed on the lower, each with its red remainder to the
            // right edge.
            ExpectColour(p->pixels, 160, 30, Half(38), Half(255), Half(38), who + " production made");
            ExpectColour(p->pixels, 240, 30, Half(255), Half(38), Half(38), who + " production to make");
            ExpectColour(p->pixels, 170, 52, Half(255), Half(255), Half(38), who + " improvement points needed");
            ExpectColour(p->pixels, 230, 52, Half(255), Half(38), Half(38), who + " improvement remainder");
            // The civilisation button's icon area (152, 140)-(180, 168) at
            // 40 %: green on the left eleven pixels, red after.
            ExpectColour(p->pixels, 155, 150, Half(0), Half(255), Half(0), who + " researched part");
            ExpectColour(p->pixels, 175, 150, Half(255), Half(0), Half(0), who + " part to research");
        }
    }
}

// The command panel's buttons: one entry of the button table in the square
// border style, drawn as it stands, held down, disabled, auto-casting and
// with a queue of 2. The icon is blue with one red texel column (32), the
// frames a white ring when up and a black one when down, the dither black
// over the upper half, the auto-cast mark a yellow square in the middle.
// The textures are sampled at the nearest texel: the pictures compare what
// the buttons draw, not two ways of filtering.
class ZVPanelButtonsGl : public HUDPictureFixture {
protected:
    std::filesystem::path folder;

    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        std::string name = (std::filesystem::temp_directory_path() / "hud-gl-buttons-XXXXXX").string();
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder = name;
        Write("icon_a", 64, [](uint32_t x, uint32_t) {
            return x == 32 ? GEImagePixel(255, 0, 0, 255) : GEImagePixel(0, 0, 255, 255);
        });
        auto ring = [](uint32_t r, uint32_t g, uint32_t b) {
            return [=](uint32_t x, uint32_t y) {
                const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
                return edge ? GEImagePixel(r, g, b, 255) : GEImagePixel(0, 0, 0, 0);
            };
        };
        const std::string border = "textures/square_xborder";
        Write(border + "_up", 16, ring(255, 255, 255));
        Write(border + "_down", 16, ring(0, 0, 0));
        Write(border + "_dither", 16,
              [](uint32_t, uint32_t y) { return y < 8 ? GEImagePixel(0, 0, 0, 255) : GEImagePixel(0, 0, 0, 0); });
        Write(border + "_Embargo", 16, [](uint32_t, uint32_t) { return GEImagePixel(0, 0, 0, 0); });
        Write(border + "_Autocast", 16, [](uint32_t x, uint32_t y) {
            const bool middle = x >= 6 && x <= 9 && y >= 6 && y <= 9;
            return middle ? GEImagePixel(255, 255, 0, 255) : GEImagePixel(0, 0, 0, 0);
        });
        ZVGetTable(5)->Assign({ButtonEntry("icon_a")});
        ZVButtonObjectMedia::LoadTable();
        ZVGetHUDServices().describeCommand = [](int32_t, uint32_t, ZVHUDCommandView& v) { v.mAutoCastOn = true; };
    }
    void TearDown() override
    {
        ZVButtonObjectMedia::ClearTable();
        ZVGetTable(5)->Clear();
        ZVButtonObjectMedia::SetTextureSource(nullptr, GETextureDescription(), 1024);
        ZVResetHUDServices();
        dx8test::DX8Fixture::TearDown();
        std::error_code code;
        if (!folder.empty()) std::filesystem::remove_all(folder, code);
    }

    // A button-table row of an icon in the square border style.
    static ZVTableRecord ButtonEntry(const char* icon)
    {
        ZVTableRecord entry(ZVTableLayout{0, 228});
        entry.SetText(100, 104, icon);
        entry.SetInt(204, 4);
        entry.SetInt(216, 1);
        entry.SetInt(224, 0); // the square border
        return entry;
    }

    void Write(const std::string& name, uint32_t size, const std::function<uint32_t(uint32_t, uint32_t)>& texel)
    {
        GEImage image(size, size, true);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) image.At(x, y) = texel(x, y);
        std::filesystem::create_directories((folder / name).parent_path());
        FSFileSpec file((folder / (name + ".vkx")).string().c_str());
        ASSERT_EQ(GEWriteTextureFile(file, 0, {image}, kgeImageTGA), 0);
    }

    Picture Draw(bool reference)
    {
        return DrawPicture(reference, [&](std::vector<uint8_t>& pixels) {
            auto* path = new FSPath();
            path->AddDirectory(FSFileSpec((folder.string() + "/").c_str()), true);
            manager->SetTexturePath(path);
            path->Dereference();
            ZVButtonObjectMedia::SetTextureSource(manager.get(), GETextureDescription(), 1024);
            DrawContent(pixels);
            ZVButtonObjectMedia::SetTextureSource(nullptr, GETextureDescription(), 1024);
        });
    }

    virtual void DrawContent(std::vector<uint8_t>& pixels) { DrawButtons(pixels); }

    void DrawButtons(std::vector<uint8_t>& pixels)
    {
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
        UIGEFontService fonts;
        UISetFontService(&fonts);
        UIFont* font = fonts.FindOrCreateFont(UWideString("DejaVu Sans"), 12, 0, 0);
        ASSERT_NE(font, nullptr);
        {
            UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
            UIForm form(11, 1, &ui, 1, true);
            form.GetEntityGroup(0)->Enable();
            auto at = [](float x, float y) { return GERectangle(x, y, x + 63.0f, y + 63.0f); };
            ZVUIFMGButtonObjectButton normal(1, at(8, 8), &form, 0, font);
            ZVUIFMGButtonObjectButton pressed(2, at(92, 8), &form, 1, font);
            ZVUIFMGButtonObjectButton disabled(3, at(176, 8), &form, 2, font);
            ZVUIFMGActionButton autoCast(4, at(8, 100), &form, 3, font);
            ZVUIFMGButtonObjectButton counted(5, at(92, 100), &form, 4, font);
            const std::vector<ZVUIFMGButtonObjectButton*> buttons = {&normal, &pressed, &disabled, &autoCast,
                                                                     &counted};
            for (ZVUIFMGButtonObjectButton* b : buttons) {
                form.AddControl(b, 0);
                b->SetButtonObject(ZVButtonObjectMedia::Get(0));
            }
            for (uint32_t t = ZVButtonObjectMedia::kIcon; t < ZVButtonObjectMedia::kTextureCount; ++t) {
                GETexture* texture = ZVButtonObjectMedia::Get(0)->GetTexture(ZVButtonObjectMedia::Texture(t));
                ASSERT_NE(texture, nullptr) << t;
                texture->SetStageMinFilterMode(1, 0);
                texture->SetStageMagFilterMode(1, 0);
                texture->SetStageMipFilterMode(0, 0);
            }
            ui.Push(&form, false);
            form.SetOpacityModifier(1.0f);
            pressed.ButtonDown();
            disabled.SetIsDisabled(true);
            counted.SetQueueCount(2);
            DrawFrame(ui, pixels, [&] {
                EXPECT_TRUE(autoCast.GetShowAutocast());
                EXPECT_TRUE(counted.GetShowQueueCount());
            });
            ui.PopAll();
            for (ZVUIFMGButtonObjectButton* b : buttons) {
                b->ReleaseButtonObject();
                form.RemoveControl(b, 0);
            }
        }
        font->Dereference();
        UISetFontService(nullptr);
        GEFont::GetInterfaceManager()->ReleaseAll();
    }
};

// The columns of a button (from its left edge) whose pixels on row y are red.
std::vector<unsigned long> RedColumns(const std::vector<uint8_t>& pixels, unsigned long x0, unsigned long y)
{
    std::vector<unsigned long> columns;
    for (unsigned long x = x0; x < x0 + 64; ++x) {
        const uint8_t* p = At(pixels, x, y);
        if (p[2] > 200 && p[0] < 60) columns.push_back(x - x0);
    }
    return columns;
}

// How many pixels of the square (dx, dy)-(dx + 16, dy + 16) of two buttons
// differ by more than a step.
int Differing(const std::vector<uint8_t>& pixels, unsigned long ax, unsigned long ay, unsigned long bx,
              unsigned long by, unsigned long dx, unsigned long dy)
{
    int n = 0;
    for (unsigned long y = dy; y < dy + 16; ++y)
        for (unsigned long x = dx; x < dx + 16; ++x) {
            const uint8_t* a = At(pixels, ax + x, ay + y);
            const uint8_t* b = At(pixels, bx + x, by + y);
            int worst = 0;
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(a[k]) - int(b[k])));
            n += worst > 1;
        }
    return n;
}

TEST_F(ZVPanelButtonsGl, ButtonsDrawTheirLooksAsTheReferenceDoes)
{
    const Picture gl = Draw(false);
    if (HasFatalFailure() || IsSkipped()) return;
    const Picture ref = Draw(true);
    if (HasFatalFailure()) return;
    uitest::Comparison cmp;
    ASSERT_TRUE(CompareWithTheReference(gl, ref, "halvenmoor_hud_buttons", cmp));
    EXPECT_EQ(cmp.mismatches, 0) << cmp.report;

    for (const Picture* p : {&gl, &ref}) {
        const std::string who = p == &gl ? "OpenGL" : "reference";
        // The icon fills the button; its red column is texel 32, one to
        // the left when the button is held down (the icon one texel over).
        const std::vector<unsigned long> standing = RedColumns(p->pixels, 8, 40);
        ASSERT_EQ(standing.size(), 1u) << who;
        EXPECT_NEAR(double(standing[0]), 32.0, 1.0) << who;
        EXPECT_EQ(RedColumns(p->pixels, 92, 40), std::vector<unsigned long>{standing[0] - 1}) << who << " held down";
        ExpectColour(p->pixels, 8 + 16, 40, 0, 0, 255, who + " the icon");
        // The frames: white around the standing button, black around the
        // held one.
        ExpectColour(p->pixels, 8 + 1, 40, 255, 255, 255, who + " the frame up");
        ExpectColour(p->pixels, 92 + 1, 40, 0, 0, 0, who + " the frame down");
        // Disabled: the dither over the icon.
        ExpectColour(p->pixels, 176 + 16, 8 + 16, 0, 0, 0, who + " dithered");
        ExpectColour(p->pixels, 176 + 16, 8 + 48, 0, 0, 255, who + " under the dither's clear half");
        // Auto-cast: the yellow mark in the middle of the icon.
        ExpectColour(p->pixels, 8 + 32, 100 + 32, 255, 255, 0, who + " the auto-cast mark");
        ExpectColour(p->pixels, 8 + 16, 100 + 40, 0, 0, 255, who + " around the mark");
        // The queue's "2" is written in the top-left corner: there the
        // button differs from the standing one, and elsewhere it does not.
        EXPECT_GT(Differing(p->pixels, 92, 100, 8, 8, 2, 2), 10) << who;
        EXPECT_EQ(Differing(p->pixels, 92, 100, 8, 8, 40, 40), 0) << who;
    }
}

// The minimap (60, 40)-(195, 175) with a border of 2: the world minimap's
// terrain image (the 4 x 4 checker) stretched inside the border, a flare in
// its first frame's colour, and the camera outline reaching past the right
// edge, cut at the image's edge. The window is 256 pixels wide: a reference
// pixel is 0.32 screen pixels.
class ZVMiniMapGl : public HUDPictureFixture {
protected:
    GETexture* terrain = nullptr;

    void SetUp() override
    {
        D3D_REQUIRE_DISPLAY();
        ZVUIMiniMapSource& s = ZVGetMiniMapSource();
        s.toMinimap = [](float x, float y) { return GE2DPoint(x, y); };
        s.outline = [] {
            return std::array<GE2DPoint, 4>{GE2DPoint(10, 10), GE2DPoint(600, 10), GE2DPoint(10, 200),
                                            GE2DPoint(600, 200)};
        };
        s.flares = [] { return std::vector<ZVUIMiniMapFlare>{{150.0f, 300.0f, true}}; };
        s.terrainTexture = [this] { return terrain; };
    }
    void TearDown() override
    {
        ZVGetMiniMapSource() = ZVUIMiniMapSource();
        dx8test::DX8Fixture::TearDown();
    }

    Picture Draw(bool reference)
    {
        return DrawPicture(reference, [&](std::vector<uint8_t>& pixels) {
            terrain = scene::MakeChecker(screen, *manager);
            EXPECT_NE(terrain, nullptr);
            DrawMap(pixels);
            if (terrain != nullptr) terrain->Dereference();
            terrain = nullptr;
        });
    }

    void DrawMap(std::vector<uint8_t>& pixels)
    {
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(11, 1, &ui, 1, true);
        form.GetEntityGroup(0)->Enable();
        ZVUIMiniMap map(&form, GERectangle(60.0f, 40.0f, 195.0f, 175.0f), 26, 0, 2);
        form.AddControl(&map, 0);
        ui.Push(&form, false);
        form.SetOpacityModifier(1.0f);
        DrawFrame(ui, pixels, [&] { EXPECT_TRUE(map.IsFlareShown(0)); });
        ui.PopAll();
        form.RemoveControl(&map, 0);
    }
};

TEST_F(ZVMiniMapGl, TheImageFlareAndClippedOutlineDrawAsTheReferenceDoes)
{
    const Picture gl = Draw(false);
    if (HasFatalFailure() || IsSkipped()) return;
    const Picture ref = Draw(true);
    if (HasFatalFailure()) return;
    uitest::Comparison cmp;
    ASSERT_TRUE(CompareWithTheReference(gl, ref, "halvenmoor_hud_minimap", cmp));
    EXPECT_EQ(ref.counts.lines, 3u) << "A-C, C-D and B-A cut at the right edge; D-B lies beyond it";
    EXPECT_EQ(cmp.mismatches, 0) << cmp.report;
    EXPECT_LE(cmp.lineMismatches, int(ref.counts.lines) * 2 + 8);

    auto texel = [](unsigned x, unsigned y) {
        const uint32_t t = scene::Texel(x, y);
        return std::array<int, 3>{int(t >> 16 & 0xFF), int(t >> 8 & 0xFF), int(t & 0xFF)};
    };
    for (const Picture* p : {&gl, &ref}) {
        const std::string who = p == &gl ? "OpenGL" : "reference";
        // The terrain image: 132 pixels from (62, 42), 33 a texel.
        for (auto [x, y, tx, ty] : {std::array<unsigned, 4>{80, 160, 0, 3}, {180, 160, 3, 3}, {140, 60, 2, 0}}) {
            const auto c = texel(tx, ty);
            ExpectColour(p->pixels, x, y, c[0], c[1], c[2], who + " the terrain image");
        }
        // The scene around the control is left as it was.
        ExpectColour(p->pixels, 57, 100, kGrey, kGrey, kGrey, who + " left of the control");
        ExpectColour(p->pixels, 220, 100, kGrey, kGrey, kGrey, who + " right of the control");
        // The flare at reference (150, 300): screen (110, 138), white in its
        // first frame.
        ExpectColour(p->pixels, 110, 138, 255, 255, 255, who + " the flare");
        // The outline's top edge (row 45) runs to the image's right edge and
        // stops there.
        EXPECT_GE(CountInColumn(p->pixels, 120, 43, 48, true), 1) << who;
        EXPECT_GE(CountInColumn(p->pixels, 192, 43, 48, true), 1) << who;
        EXPECT_EQ(CountInColumn(p->pixels, 200, 43, 48, true), 0) << who;
        // Its left edge (column 65) from row 45 to row 106.
        EXPECT_EQ(CountInColumn(p->pixels, 66, 80, 80, true) + CountInColumn(p->pixels, 65, 80, 80, true), 1) << who;
    }
}

// The unit icon bar (8, 100)-(248, 140): slots of 8 pixels, two icons of a
// plain blue picture with their health bars (full, and half), and the grip
// (the same picture, entry 2026) in the divider's slot 21.
class ZVIconBarGl : public ZVPanelButtonsGl {
protected:
    void SetUp() override
    {
        ZVPanelButtonsGl::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Write("icon_c", 64, [](uint32_t, uint32_t) { return GEImagePixel(0, 0, 255, 255); });
        std::vector<ZVTableRecord> records(2027, ZVTableRecord(ZVTableLayout{0, 228}));
        records[0] = ButtonEntry("icon_a");
        records[1] = ButtonEntry("icon_c");
        records[kzvIconBarGripButton] = ButtonEntry("icon_c");
        ZVGetTable(5)->Assign(records);
        ZVButtonObjectMedia::LoadTable();
        saved = gRegistrySettings.mUnitIconBarSeparatorIndex;
        gRegistrySettings.mUnitIconBarSeparatorIndex = 21;
    }
    void TearDown() override
    {
        gRegistrySettings.mUnitIconBarSeparatorIndex = saved;
        ZVPanelButtonsGl::TearDown();
    }
    void DrawContent(std::vector<uint8_t>& pixels) override
    {
        UIRasterizerDisplay display(rasterizer.get(), 0, kWidth, kHeight, nullptr);
        UIManager ui(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(11, 1, &ui, 1, true);
        form.GetEntityGroup(0)->Enable();
        {
            ZVUICUnitIconBar bar(GERectangle(8.0f, 100.0f, 248.0f, 140.0f), &form, 222, 0);
            form.AddControl(&bar, 0);
            ui.Push(&form, false);
            form.SetOpacityModifier(1.0f);
            bar.Refresh(); // no selection: the selection's look, with health bars
            auto entry = [](uint32_t unit, float health) {
                ZVUICUIBSelectData d;
                d.mUnitId = unit;
                d.mTypeId = 5;
                d.mButtonObject = ZVButtonObjectMedia::Get(1);
                d.mHealth = health;
                return d;
            };
            bar.SetEntries({entry(1, 1.0f), entry(2, 0.5f)});
            DrawFrame(ui, pixels);
            ui.PopAll();
            form.RemoveControl(&bar, 0);
        }
    }

    int32_t saved = 0;
};

TEST_F(ZVIconBarGl, IconsTheirHealthBarsAndTheGripDrawAsTheReferenceDoes)
{
    const Picture gl = Draw(false);
    if (HasFatalFailure() || IsSkipped()) return;
    const Picture ref = Draw(true);
    if (HasFatalFailure()) return;
    uitest::Comparison cmp;
    ASSERT_TRUE(CompareWithTheReference(gl, ref, "halvenmoor_hud_icon_bar", cmp));
    EXPECT_EQ(cmp.mismatches, 0) << cmp.report;

    for (const Picture* p : {&gl, &ref}) {
        const std::string who = p == &gl ? "OpenGL" : "reference";
        // Slot 0 (8-15) and slot 1 (16-23): the icon above the health band
        // (rows 134-139, floor(40 x 0.15) high).
        // (The icon is shrunk to an eighth: its texture, loaded as the game
        // loads it, keeps blue within a few steps.)
        auto blue = [&](unsigned long x, unsigned long y, const std::string& what) {
            const uint8_t* q = At(p->pixels, x, y);
            EXPECT_TRUE(q[0] >= 240 && q[1] <= 16 && q[2] <= 16)
                << who << " " << what << ": " << int(q[2]) << "," << int(q[1]) << "," << int(q[0]);
        };
        blue(11, 120, "the first icon");
        blue(19, 120, "the second icon");
        // Full health: green across the seven pixels between the insets.
        ExpectColour(p->pixels, 8, 137, 0, 255, 0, who + " full health, first pixel");
        ExpectColour(p->pixels, 14, 137, 0, 255, 0, who + " full health, last pixel");
        // Half: floor(3.5) green pixels, red to the slot's last pixel.
        ExpectColour(p->pixels, 18, 137, 0, 255, 0, who + " half health, green");
        ExpectColour(p->pixels, 19, 137, 255, 0, 0, who + " half health, red");
        ExpectColour(p->pixels, 22, 137, 255, 0, 0, who + " half health, red's end");
        // The grip in slot 21 (176-183): its icon, with no health bar.
        blue(180, 120, "the grip");
        blue(180, 137, "no bar under the grip");
    }
}

} // namespace
