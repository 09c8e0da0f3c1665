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
#include <string>
#include <utility>
#include <vector>

#include "DX8Fixture.h"
#include "UIReferenceComparison.h"
#include "corvane/graphics/GEFont.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIRasterizerDisplay.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUICPortrait.h"
#include "halvenmoor/hud/ZVUIFMGCivTechButton.h"
#include "halvenmoor/hud/ZVUIWorldView.h"
#include "halvenmoor/hud/ZVUIWorldViewControls.h"
#include "halvenmoor/shell/ZVDatabaseTable.h"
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

struct Picture {
    std::vector<uint8_t> pixels; // B, G, R, X per pixel
    std::vector<uint8_t> lines;  // reference only: pixels lines touched
    d3d::test::ReferenceBackend::Counts counts;
};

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

class ZVHUDControlsGl : public dx8test::DX8Fixture {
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
        Picture picture;
        if (reference)
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Fake, true,
                  d3d::test::ReferenceBackend::MakeFactory());
        else
            Start(dx8test::Adapter("hardware_tnl=0"), kWidth, kHeight, d3d::BackendKind::Gl);
        if (HasFatalFailure()) return picture;
        DrawForm(corner, picture.pixels);
        if (reference) {
            const d3d::test::ReferenceBackend* backend = d3d::test::ReferenceBackend::Last();
            picture.lines = backend->LinePixels();
            picture.counts = backend->GetCounts();
        }
        dx8test::DX8Fixture::TearDown();
        rasterizer.reset();
        window = nullptr;
        return picture;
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

            ASSERT_EQ(rasterizer->BeginScene(0), 0);
            rasterizer->SetBlending(4, 5, 0); // source alpha over the rest, as the interface layer draws
            const float grey = float(kGrey) / 255.0f;
            ASSERT_EQ(rasterizer->Clear(GEColor(grey, grey, grey), nullptr, 0), 0);
            ui.LockUIForCopyData();
            ui.CopyData();
            ui.UnlockUIForCopyData();
            ui.DrawPolygons();
            ui.DrawTextA();
            ASSERT_EQ(rasterizer->EndScene(0), 0);
            unsigned long w = 0, h = 0;
            ASSERT_EQ(rasterizer->ReadBackBuffer(0, pixels, w, h), 0);
            ASSERT_EQ(w, kWidth);
            ASSERT_EQ(h, kHeight);
            EXPECT_EQ(rasterizer->ShowScene(0), 0);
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
        ASSERT_EQ(gl.pixels.size(), size_t(kWidth) * kHeight * 4);
        ASSERT_EQ(ref.pixels.size(), gl.pixels.size());
        EXPECT_EQ(ref.counts.skipped, 0u) << "every call lay within what the reference draws: " << ref.counts.firstSkip;
        // A flat band's second line is a single point, which a rasterizer
        // may leave out.
        if (c.flat)
            EXPECT_GE(ref.counts.lines, 1u);
        else
            EXPECT_EQ(ref.counts.lines, 8u) << "the band's outline and its shadow";
        const std::string name = std::string("halvenmoor_hud_") + c.name;
        uitest::SavePicture(gl.pixels, kWidth, kHeight, (name + "_screenshot.ppm").c_str());
        uitest::SavePicture(ref.pixels, kWidth, kHeight, (name + "_reference.ppm").c_str());
        const uitest::Comparison cmp = uitest::ComparePictures(gl.pixels, ref.pixels, ref.lines, kWidth, kHeight);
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

} // namespace
