// A form with a tiled and a stretched background and a text object, drawn by
// the UI manager through the display layer: the second frame repaints only
// the dirty area, and the back buffer matches the CPU reference of the same
// primitives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvane/graphics/GEFont.h"
#include "corvane/ui/UIBackgroundKinds.h"
#include "corvane/ui/UIDisplay.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGEFontService.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"
#include "platform/d3d/tests/GlFixture.h"
#include "platform/d3d/tests/Reference.h"
#include "platform/fonts/PGFont.h"
#include "UITestSupport.h"

namespace {

using namespace d3d;
using namespace d3d::test;

// Draws a small form for two frames and checks that the second touches just the label whose text
// changed, and that the result matches a CPU rendering. The display under the UI manager turns
// each quad, filled rectangle and text into one textured rectangle, then sends it both to the
// device and to a reference target. For that to be a fair comparison, textures, states and clears
// have to reach both sides in the same order. The display also records each rectangle it draws,
// which the test checks against the label's bounds. Neither target is cleared between the frames,
// so the final images hold the work of both.
struct TexVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
// Has to describe the vertex struct field by field: position with rhw, then diffuse, then one
// texture coordinate pair. Positions with rhw are already in window pixels, so no transform
// applies to them.
constexpr uint32_t kFvf = Fvf::XyzRhw | Fvf::Diffuse | Fvf::Tex(1);

// The display of the toolkit on a device, drawing every call on the CPU
// reference too.
class DeviceDisplay : public UIDisplay {
public:
    DeviceDisplay(Device* device, uint32_t width, uint32_t height) : mDevice(device), mTarget(width, height)
    {
        // The reference starts from the device's current states, so a state that is not set below
        // still has the same value on both sides.
        for (uint32_t i = 0; i < uint32_t(RS::Count); ++i) mDevice->GetRenderState(RS(i), mRef.rs[i]);
        for (uint32_t s = 0; s < kMaxTextureStages; ++s)
            for (uint32_t i = 0; i < uint32_t(TSS::Count); ++i) mDevice->GetTextureStageState(s, TSS(i), mRef.ts[s][i]);
        Set(RS::Lighting, 0);
        Set(RS::CullMode, Cull::None);
        Set(RS::ZEnable, 0);
        // Texels with alpha 127 or less are dropped and the rest are written whole. This cuts text
        // out of its rectangle without any blending.
        Set(RS::AlphaTestEnable, 1);
        Set(RS::AlphaFunc, Cmp::Greater);
        Set(RS::AlphaRef, 127);
        // Colour is texture times diffuse, so one setup serves every call: a white texture yields
        // the diffuse colour, and a white diffuse yields the texture's own. Alpha comes from the
        // texture alone.
        Stage(0, TSS::ColorOp, TexOp::Modulate);
        Stage(0, TSS::ColorArg1, Arg::Texture);
        Stage(0, TSS::ColorArg2, Arg::Diffuse);
        Stage(0, TSS::AlphaOp, TexOp::SelectArg1);
        Stage(0, TSS::AlphaArg1, Arg::Texture);
        mWhite = MakeTexture("", 1, 1, {0xFFFFFFFFu});
    }

    void Clear(uint32_t color)
    {
        // Both targets must be cleared together, or the untouched pixels would differ in the final
        // comparison.
        mDevice->Clear(0, nullptr, ClearFlag::Target, color, 1, 0);
        mTarget.Clear(ClearFlag::Target, color, 1, 0);
    }

    // A texture the toolkit can name; texels ARGB, row by row.
    const std::string& MakeTexture(const std::string& name, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb)
    {
        Entry& e = mTextures[name];
        mDevice->CreateTexture(w, h, 1, 0, Format::A8R8G8B8, Pool::Managed, e.texture.Receive());
        LockedRect lr;
        // Lowest byte first, which is the memory order B, G, R, A of this format: 0xFF3060A0
        // becomes A0, 60, 30, FF.
        std::vector<uint8_t> bytes;
        for (uint32_t c : argb)
            for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(c >> (8 * k)));
        if (e.texture && e.texture->LockRect(0, lr, nullptr, 0) == kOk) {
            // Copied row by row because the pitch of a locked texture may be larger than w * 4.
            for (uint32_t y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * uint32_t(lr.pitch), &bytes[y * w * 4], w * 4);
            e.texture->UnlockRect(0);
        }
        e.reference = MakeRefTexture(Format::A8R8G8B8, w, h, bytes);
        e.width = w;
        e.height = h;
        // This is the caller's own argument, not the map's key. A caller that passes a literal
        // must copy the result in the same statement, as the constructor does for mWhite.
        return name;
    }

    unsigned long GetWindowWidth() const override { return mTarget.width; }
    unsigned long GetWindowHeight() const override { return mTarget.height; }
    bool GetTextureSize(const char* name, unsigned long& w, unsigned long& h) override
    {
        auto it = mTextures.find(name);
        if (it == mTextures.end() || std::string(name).empty()) return false;
        w = it->second.width;
        h = it->second.height;
        return true;
    }
    long DrawQuad(const UIDisplayQuad& quad) override
    {
        auto it = mTextures.find(static_cast<const char*>(quad.mTexture));
        // An unknown texture name gives a non-zero result, and nothing is drawn or recorded.
        if (it == mTextures.end()) return 3;
        const Entry& e = it->second;
        drawn.push_back(quad.mDestination);
        // The source rectangle is in texels and is scaled to the 0 to 1 range: an edge at 4 in a
        // texture 8 wide becomes 0.5.
        Draw(e, quad.mDestination, quad.mSource.GetLeft() / float(e.width), quad.mSource.GetTop() / float(e.height),
             quad.mSource.GetRight() / float(e.width), quad.mSource.GetBottom() / float(e.height), 0xFFFFFFFFu);
        return 0;
    }
    long DrawFilledRectangle(const GERectangle& r, const GEColor& c, float) override
    {
        drawn.push_back(r);
        // Channels are truncated, not rounded, so 0.5 becomes 127. Both sides receive this same
        // packed value, so the truncation cannot make them differ.
        const uint32_t argb = PackArgb(255, uint32_t(c.GetRed() * 255), uint32_t(c.GetGreen() * 255), uint32_t(c.GetBlue() * 255));
        Draw(mTextures[mWhite], r, 0, 0, 1, 1, argb);
        return 0;
    }
    // Text as glyph coverage in a texture of its own, cut at half coverage.
    long DrawText(const UIStyledText& text, const GERectangle& clip, float) override
    {
        auto* font = dynamic_cast<UIGEFont*>(text.GetFont());
        if (font == nullptr) return 0;
        // Edges are inclusive, hence the added one: a clip from 6 to 57 is 52 pixels wide.
        const int32_t w = int32_t(clip.GetRight() - clip.GetLeft() + 1), h = int32_t(clip.GetBottom() - clip.GetTop() + 1);
        if (w <= 0 || h <= 0) return 0;
        PGCoverage canvas;
        canvas.width = w;
        canvas.height = h;
        canvas.alpha.assign(size_t(w) * size_t(h), 0);
        const char* s = text.GetText();
        // The canvas begins at the clip's corner, so the text's location is shifted by that
        // corner. Text that starts left of or above the clip gets a negative offset.
        PGDrawText(font->GetGEFont()->GetOSFont(), s, int32_t(std::strlen(s)), int32_t(text.GetLocation().GetX() - clip.GetLeft()),
                   int32_t(text.GetLocation().GetY() - clip.GetTop()), canvas);
        const GEColor& c = text.GetFgColor();
        std::vector<uint32_t> texels;
        // Coverage of 128 and more becomes opaque and anything less becomes fully transparent,
        // which the alpha test then drops. The background shows through unchanged there.
        for (uint8_t a : canvas.alpha)
            texels.push_back(PackArgb(a >= 128 ? 255 : 0, uint32_t(c.GetRed() * 255), uint32_t(c.GetGreen() * 255), uint32_t(c.GetBlue() * 255)));
        // A new name for each call gives each text its own texture, so an entry drawn earlier is
        // never overwritten.
        const std::string name = "text " + std::to_string(mTextCount++);
        MakeTexture(name, uint32_t(w), uint32_t(h), texels);
        drawn.push_back(clip);
        Draw(mTextures[name], clip, 0, 0, 1, 1, 0xFFFFFFFFu);
        return 0;
    }

    std::vector<Texel8> ReferenceColors() const { return mTarget.color; }
    // Destinations of all primitives drawn so far, in call order. The test empties it between
    // frames to see the second one alone.
    std::vector<GERectangle> drawn;

private:
    struct Entry {
        Ref<Texture> texture;
        RefTexture reference;
        uint32_t width = 0, height = 0;
    };
    void Set(RS s, uint32_t v)
    {
        // State changes go through this method and Stage so that the device and the reference's
        // copy stay equal.
        mDevice->SetRenderState(s, v);
        mRef[s] = v;
    }
    void Stage(uint32_t stage, TSS s, uint32_t v)
    {
        mDevice->SetTextureStageState(stage, s, v);
        mRef.ts[stage][size_t(s)] = v;
    }
    void Draw(const Entry& e, const GERectangle& r, float u0, float v0, float u1, float v1, uint32_t diffuse)
    {
        // Pixel centres lie on whole coordinates and the rectangle's edges are inclusive, so it
        // grows by half a pixel on each side. Edges 6 and 57 become 5.5 and 57.5, covering exactly
        // 52 pixels; a texture 52 wide, as DrawText makes for such a clip, then maps one texel to
        // each pixel.
        const float l = r.GetLeft() - 0.5f, t = r.GetTop() - 0.5f, rr = r.GetRight() + 0.5f, b = r.GetBottom() + 0.5f;
        const TexVertex v[6] = {{l, t, 0.5f, 1, diffuse, u0, v0},  {rr, t, 0.5f, 1, diffuse, u1, v0},
                                {l, b, 0.5f, 1, diffuse, u0, v1},  {l, b, 0.5f, 1, diffuse, u0, v1},
                                {rr, t, 0.5f, 1, diffuse, u1, v0}, {rr, b, 0.5f, 1, diffuse, u1, v1}};
        mDevice->SetTexture(0, e.texture.Get());
        // The reference state keeps a bare pointer into mTextures. Map entries do not move when
        // others are added, so it stays valid as new text textures arrive.
        mRef.textures[0] = &e.reference;
        mDevice->BeginScene();
        mDevice->SetVertexShader(kFvf);
        mDevice->DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(TexVertex));
        mDevice->EndScene();
        // The reference gets the same corners, colours and coordinates as the device. The rhw is 1
        // in each vertex and is not passed on.
        std::vector<RefVertex> rv;
        for (const TexVertex& x : v) {
            RefVertex q;
            q.x = x.x;
            q.y = x.y;
            q.z = x.z;
            q.diffuse = FromArgb(x.diffuse);
            q.u[0] = x.u;
            q.v[0] = x.v;
            rv.push_back(q);
        }
        mTarget.DrawTriangles(rv, mRef);
    }

    Device* mDevice;
    RefTarget mTarget;
    RefState mRef;
    std::map<std::string, Entry> mTextures;
    std::string mWhite;
    int mTextCount = 0;
};

// A control that shows a text object.
class Label : public uitest::TestControl {
public:
    Label(UIForm* form, const GERectangle& r, const UIStyledText& style)
        : TestControl(1, r, form, 0),
          mText(r, &style, form->GetManager(),
                new UITOParser(new UITOPBasicGETextParser(form->GetManager()), new UITOPSingleLineParser()), 9)
    {
    }
    void SetText(const char* text)
    {
        // Changing the text object alone would not tell the control that it needs drawing; the
        // dirty mark is what gets the label's area repainted in the next frame.
        mText.SetText(text);
        SetDirty(true);
    }
    long CopyData() override
    {
        // The text object is a plain member that this class has to forward to, so its copy step
        // runs here, ahead of the drawing passes. The result returned is the text object's.
        UIControl::CopyData();
        return mText.CopyData();
    }
    long DrawTextA() override
    {
        mText.DrawTextA(this);
        return UIControl::DrawTextA();
    }

private:
    UITextObject mText;
};

std::vector<uint32_t> Checker(uint32_t size, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> t;
    // Cells are 2 by 2 texels: (0, 0) gets b, (2, 0) gets a and (2, 2) gets b again.
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) t.push_back(((x / 2 + y / 2) % 2) ? a : b);
    return t;
}

std::vector<uint32_t> Gradient(uint32_t size)
{
    std::vector<uint32_t> t;
    // Red rises with x and blue with y, so a flipped or shifted image shows up as wrong colours.
    // Dividing by size - 1 makes the last texel reach 255: at size 16 each step is 17. The size
    // must be at least 2, since 1 would divide by zero.
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x) t.push_back(PackArgb(255, x * 255 / (size - 1), 64, y * 255 / (size - 1)));
    return t;
}

UILayoutUtility At(float l, float t, float r, float b)
{
    UILayoutUtility layout;
    layout.SetLeft(0, l);
    layout.SetTop(0, t);
    layout.SetRight(0, r);
    layout.SetBottom(0, b);
    return layout;
}

using UIFormOnTheDisplay = GlDevice;

TEST_F(UIFormOnTheDisplay, SecondFrameRepaintsOnlyTheDirtyAreaAndMatchesTheReference)
{
    DeviceDisplay display(device.Get(), kSize, kSize);
    display.MakeTexture("tile", 8, 8, Checker(8, 0xFF3060A0u, 0xFF203040u));
    display.MakeTexture("panel", 16, 16, Gradient(16));
    // The only clear in the test. Pixels the second frame leaves alone must still hold the first
    // frame's image.
    display.Clear(0xFF000000u);
    UIGEFontService fonts;
    UISetFontService(&fonts);
    {
        UIManager manager(&display, nullptr, 1, 32, nullptr, 0);
        UIForm form(1, 1, &manager, 1, false);
        form.GetEntityGroup(0)->Enable();
        form.AddBackground(new UITiledBackground(1, "tile", false, GERectangle(0.0f, 0.0f, 8.0f, 8.0f), UILayoutUtility(), &form, 1, true));
        form.AddBackground(new UIBitmapBackground(2, "panel", false, GERectangle(0.0f, 0.0f, 16.0f, 16.0f), At(8, 4, 55, 35), &form, 2, true));
        UIFont* font = fonts.FindOrCreateFont("DejaVu Sans", 12, 0, 2);
        ASSERT_NE(font, nullptr);
        UIStyledText style(font);
        font->Dereference();
        style.SetFgColor(GEColor(1.0f, 1.0f, 0.0f));
        // The label's top at 36 lies just below the panel's bottom edge at 35, so what gets
        // repainted behind the text is the tiled background.
        Label label(&form, GERectangle(6.0f, 36.0f, 57.0f, 55.0f), style);
        form.AddControl(&label, 0);
        label.SetText("Hi!");
        manager.Push(&form, false);

        // Control data is copied under the lock before anything is drawn. Polygons come before
        // text, so the backgrounds do not cover the letters.
        auto frame = [&] {
            manager.LockUIForCopyData();
            manager.CopyData();
            manager.UnlockUIForCopyData();
            manager.DrawPolygons();
            manager.DrawTextA();
        };
        frame();
        ASSERT_FALSE(display.drawn.empty());
        const std::vector<Texel8> first = ReadBack();

        display.drawn.clear();
        label.SetText("Yo");
        frame();
        // With nothing recorded, the loop below would pass without checking a single rectangle.
        ASSERT_FALSE(display.drawn.empty());
        for (const GERectangle& r : display.drawn)
            EXPECT_TRUE(label.GetRectangle().Contains(r)) << r.GetLeft() << "," << r.GetTop() << "," << r.GetRight() << "," << r.GetBottom();
        const std::vector<Texel8> second = ReadBack();
        ASSERT_EQ(second.size(), first.size());
        // Both counts are needed: zero outside shows that the rest of the image survived, and more
        // than zero inside shows that the new text really reached the back buffer.
        int changedOutside = 0, changedInside = 0;
        for (uint32_t y = 0; y < kSize; ++y)
            for (uint32_t x = 0; x < kSize; ++x) {
                const size_t i = y * kSize + x;
                const bool changed = !(first[i] == second[i]);
                if (label.GetRectangle().Contains(GE2DPoint(float(x), float(y))))
                    changedInside += changed ? 1 : 0;
                else
                    changedOutside += changed ? 1 : 0;
            }
        EXPECT_EQ(changedOutside, 0);
        EXPECT_GT(changedInside, 0);

        // The image the test expects: the reference pipeline fed the same
        // primitives over both frames.
        const std::vector<Texel8> expected = display.ReferenceColors();
        // A channel may differ by one step to allow for rounding. Every bad pixel is counted, but
        // just the first ten are described in the report.
        int bad = 0;
        std::string report;
        for (size_t i = 0; i < second.size(); ++i)
            if (std::abs(second[i].r - expected[i].r) > 1 || std::abs(second[i].g - expected[i].g) > 1 ||
                std::abs(second[i].b - expected[i].b) > 1) {
                if (++bad <= 10)
                    report += " (" + std::to_string(i % kSize) + "," + std::to_string(i / kSize) + ") " +
                              std::to_string(second[i].r) + "," + std::to_string(second[i].g) + "," + std::to_string(second[i].b) +
                              " vs " + std::to_string(expected[i].r) + "," + std::to_string(expected[i].g) + "," +
                              std::to_string(expected[i].b);
            }
        EXPECT_EQ(bad, 0) << "pixels differing from the reference:" << report;
        manager.PopAll();
        // The label is destroyed before the form, so the form must let go of it first.
        form.RemoveControl(&label, 0);
    }
    // The service is a local object, so the global pointer to it is reset before it goes out of
    // scope, and after the manager, form and style that used its font are gone.
    UISetFontService(nullptr);
}

} // namespace
