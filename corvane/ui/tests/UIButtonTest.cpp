// Buttons and their kinds driven through the input system on the test
// clock; the built-in control bitmaps; the form's drawing of the engine's
// drawables; the keys the controls query.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "corvane/graphics/GEBanner.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UITextObject.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;
using uitest::TriggerLog;

// Textures on an in-memory screen; each stays alive until the test ends.
struct Textures {
    // Declared first, so it is destroyed last: the surfaces are given its address, and the manager
    // below goes away before it does.
    GEStubScreen screen;
    GETextureManager manager;
    std::vector<GETexture*> made;
    // Hands out a texture the caller need not release. The surface reference taken by new is
    // dropped once the texture is made, and the Reference on the texture is the one the destructor
    // gives back, so a test may use the pointer until its Textures goes out of scope.
    GETexture* Make(unsigned long w, unsigned long h)
    {
        auto* surface = new GEStubSurface(&screen, w, h, 0, true);
        GETexture* t = manager.MakeTexture(surface);
        surface->Dereference();
        t->Reference();
        made.push_back(t);
        return t;
    }
    ~Textures()
    {
        // Runs before the members are destroyed, so the textures are let go while the manager and
        // the screen still exist.
        for (GETexture* t : made) t->Dereference();
    }
};

// The bitmap comes back with the reference that new gave it, and the caller owes it one
// Dereference.
GEBitmap* BitmapOn(GETexture* t)
{
    auto* b = new GEBitmap();
    b->SetTexture(t);
    return b;
}

struct ButtonFixture : ControlFixture {
    Textures textures;
    GEBitmap* normal = nullptr;
    GEBitmap* pressed = nullptr;
    TriggerLog log;

    void TearDown() override
    {
        // The base tears down first and only then are the fixture's own bitmap references dropped.
        // Both pointers are null in a test that did not call MakeBitmaps, hence the checks.
        ControlFixture::TearDown();
        if (normal != nullptr) normal->Dereference();
        if (pressed != nullptr) pressed->Dereference();
    }
    void MakeBitmaps()
    {
        normal = BitmapOn(textures.Make(16, 8));
        pressed = BitmapOn(textures.Make(16, 8));
    }
    void WatchAll(UIControl& c)
    {
        // As the tests below show, 1007 comes at a press and 1008 at a release over the button,
        // 1013 and 1014 are the same pair for the right mouse button, and 1016 comes when the
        // button gains the focus.
        for (unsigned long kind : {1007ul, 1008ul, 1013ul, 1014ul, 1016ul}) log.Watch(c, kind);
    }
};

// ---------------------------------------------------------------- mouse and keys

struct MouseScript {
    const char* name;
    std::function<void(ControlFixture&)> run;
    // The trigger kinds in the order they arrive, joined by single spaces, so the order is checked
    // as well as the set.
    const char* fired;
    unsigned long endState;
};

TEST_F(ButtonFixture, MouseScriptsFireTheirTriggerKinds)
{
    const MouseScript scripts[] = {
        {"press and release over the button",
         [](ControlFixture& f) {
             f.MoveTo(20, 20);
             f.Left(true);
             f.Left(false);
         },
         "1007 1008", UIButton::kNormal},
        {"press, move off, release outside",
         [](ControlFixture& f) {
             f.MoveTo(20, 20);
             f.Left(true);
             // Leaving before the release cancels the click: the 1007 of the press has already
             // gone out, but no 1008 follows.
             f.MoveTo(100, 100);
             f.Left(false);
         },
         "1007", UIButton::kNormal},
        {"press, move off and back, release over it",
         [](ControlFixture& f) {
             f.MoveTo(20, 20);
             f.Left(true);
             f.MoveTo(100, 100);
             // Coming back over the button with the mouse still held takes the press up again
             // without a second 1007, and the release then counts as a normal one.
             f.MoveTo(30, 25);
             f.Left(false);
         },
         "1007 1008", UIButton::kNormal},
    };
    Open();
    MakeBitmaps();
    auto& button = Make<UIButton>(1, normal, nullptr, pressed, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1, 1, 0,
                    false);
    Add(button);
    WatchAll(button);
    Show();
    for (const MouseScript& s : scripts) {
        SCOPED_TRACE(s.name);
        // This update settles whatever Show or the previous script left pending, so the log is
        // empty of old triggers when the script starts. The Step after the script delivers its
        // triggers before they are compared.
        Step();
        log.names.clear();
        s.run(*this);
        Step();
        EXPECT_EQ(log.Joined(), s.fired);
        EXPECT_EQ(button.GetButtonState(), s.endState);
        // Holds for the release outside as well: the button must give up the press and the mouse
        // capture even though it fires no 1008, or the next script would start with a held button.
        EXPECT_FALSE(button.GetIsButtonDown());
        EXPECT_FALSE(form->GetIsMouseCaptured());
    }
}

TEST_F(ButtonFixture, MovingOffRestoresTheLookAndBackPressesIt)
{
    Open();
    MakeBitmaps();
    auto& button = Make<UIButton>(1, normal, nullptr, pressed, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1, 1, 0,
                    false);
    Add(button);
    Show();
    MoveTo(20, 20);
    Left(true);
    EXPECT_EQ(button.GetButtonState(), UIButton::kPressed);
    // The copied bitmap and location are what CopyData last took for drawing, so it is called
    // again after each change of state before they are read.
    button.CopyData();
    EXPECT_EQ(button.GetCopiedBitmap(), pressed);
    // The rectangle starts at (10, 10) and the button was built with a border of 1 each way, which
    // gives (11, 11).
    EXPECT_EQ(button.GetCopiedBitmapLocation(), GE2DPoint(11.0f, 11.0f));
    MoveTo(100, 100);
    EXPECT_EQ(button.GetButtonState(), UIButton::kNormal);
    button.CopyData();
    EXPECT_EQ(button.GetCopiedBitmap(), normal);
    // The mouse button has been down all along, so moving back over the control is enough to press
    // its look again.
    MoveTo(20, 20);
    EXPECT_EQ(button.GetButtonState(), UIButton::kPressed);
    Left(false);
}

TEST_F(ButtonFixture, SpaceAndEnterPressTheFocusedButton)
{
    Open();
    auto& button = Make<UIButton>(1, nullptr, nullptr, nullptr, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1, 1, 0,
                    false);
    Add(button);
    WatchAll(button);
    Show();
    log.names.clear();
    // Turning tabbing on puts the focus on the button at tab index 0 at once, while the 1016
    // trigger is seen in the log after the next update.
    form->SetTabbing(true);
    EXPECT_EQ(button.GetButtonState(), UIButton::kFocused);
    Step();
    EXPECT_EQ(log.Joined(), "1016");
    log.names.clear();

    Key(SDL_SCANCODE_SPACE, true);
    EXPECT_TRUE(button.GetIsButtonDown());
    // The press holds the keyboard until the key comes up, so the release reaches this button; the
    // checks after the release make sure the capture is given back.
    EXPECT_EQ(form->GetKeyboardCaptured(), &button);
    Key(SDL_SCANCODE_SPACE, false);
    Step();
    EXPECT_EQ(log.Joined(), "1007 1008");
    EXPECT_FALSE(button.GetIsButtonDown());
    EXPECT_FALSE(form->GetIsKeyboardCaptured());

    // Enter's release ends a press that Space began; Space's release after it adds nothing.
    log.names.clear();
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_RETURN, true);
    Key(SDL_SCANCODE_RETURN, false);
    Key(SDL_SCANCODE_SPACE, false);
    Step();
    // Only 1008 is counted, since the test does not pin how many 1007 triggers the second key
    // going down may add. With one 1008, and that one last, Space's late release is known to have
    // fired nothing.
    EXPECT_EQ(log.Count("1008"), 1u);
    EXPECT_EQ(log.names.back(), "1008");
}

TEST_F(ButtonFixture, HeldButtonRepeatsAfterTheDelayThenEveryInterval)
{
    Open();
    auto& button = Make<UIButton>(1, nullptr, nullptr, nullptr, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1, 1, 0,
                    false);
    Add(button);
    log.Watch(button, 1007);
    // The first number is the delay before the first repeat and the second the interval between
    // later ones, both in milliseconds of the test clock.
    button.SetAutoRepeatTimers(500, 100);
    Show();
    MoveTo(20, 20);
    const uint32_t pressedAt = clock.Milliseconds();
    Left(true);
    std::vector<uint32_t> at;
    size_t seen = 0;
    for (int i = 0; i < 100; ++i) {
        // The log is looked at once per 10 ms step and one time is stored however many names
        // arrived, so a firing may be noted a little after it happened. That is why the limits
        // below allow 30 ms, three steps, of lateness.
        if (log.names.size() != seen) {
            seen = log.names.size();
            at.push_back(clock.Milliseconds());
        }
        Step(10);
    }
    Left(false);
    // The loop covers 1000 ms. With the press at 0 and repeats at roughly 510, 620, 730, 840 and
    // 950, six firings fit, so fewer would mean that the repeat stalled or ran slow.
    ASSERT_GE(at.size(), 6u);
    EXPECT_LE(at[0] - pressedAt, 10u) << "fires at the press";
    EXPECT_GT(at[1] - pressedAt, 500u) << "not before the delay";
    EXPECT_LE(at[1] - pressedAt, 530u);
    for (size_t i = 2; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 100u) << i;
        EXPECT_LE(at[i] - at[i - 1], 130u) << i;
    }
}

TEST_F(ButtonFixture, HotKeysPressAndReleaseOnlyAPressedButton)
{
    Open();
    auto& button = Make<UIButton>(1, nullptr, nullptr, nullptr, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1, 1, 0,
                    false);
    Add(button);
    WatchAll(button);
    Show();
    log.names.clear();
    button.HotKeyUnpressed(true);
    Step();
    EXPECT_EQ(log.Joined(), "") << "not pressed: nothing";
    button.HotKeyPressed(true);
    EXPECT_EQ(button.GetButtonState(), UIButton::kPressed);
    button.HotKeyUnpressed(true);
    // With false the button is pressed silently: the log still holds the one 1007 from the press
    // made with true.
    button.HotKeyPressed(false);
    Step();
    EXPECT_EQ(log.Joined(), "1007 1008");
}

TEST_F(ButtonFixture, TextMovesOnePixelWhilePressed)
{
    Open();
    uitest::Fonts fonts;
    auto& button = Make<UIButton>(1, nullptr, nullptr, nullptr, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 2, 1, 0,
                    false);
    Add(button);
    Show();
    GERectangle r;
    button.ComputeTextRectangle(r);
    // The rectangle is drawn in by the borders of 2 and 1 on both sides: 10 + 2, 10 + 1, 49 - 2
    // and 29 - 1.
    EXPECT_EQ(r, GERectangle(12.0f, 11.0f, 47.0f, 28.0f));
    UIStyledText style(fonts.FindOrCreateFont(UWideString("Sans"), 10, 0, 0));
    // Gives back the reference that FindOrCreateFont returned. From here on the font is reached
    // through the style.
    style.GetFont()->Dereference();
    style.SetFgColor(GEColor(0.0f, 1.0f, 0.0f));
    button.SetText(UWideString("OK"), &style);
    ASSERT_NE(button.GetTextObject(), nullptr);
    EXPECT_EQ(button.GetGEText()->GetAlignment(), 18u);
    EXPECT_EQ(button.GetForegroundColor(), GEColor(0.0f, 1.0f, 0.0f));
    // The style's one colour is taken for the focused look too, so a focused button does not
    // change its text colour unless told to.
    EXPECT_EQ(button.GetFocusedColor(), GEColor(0.0f, 1.0f, 0.0f));
    button.HotKeyPressed(false);
    button.CopyData();
    // Both corners move by one, from (12, 11, 47, 28), so the text shifts without changing size.
    // The move shows after CopyData, not at the press itself.
    EXPECT_EQ(button.GetTextObject()->GetRectangle(), GERectangle(13.0f, 12.0f, 48.0f, 29.0f));
}

// A text set with no style waits for the fallback style and is drawn in
// it; later texts with none take it too. Without one nothing is drawn.
TEST_F(ButtonFixture, ATextWithNoStyleIsDrawnInTheFallbackStyle)
{
    Open();
    uitest::Fonts fonts;
    auto& early = Make<UIButton>(1, nullptr, nullptr, nullptr, GERectangle(10.0f, 10.0f, 89.0f, 29.0f), form.get(), 0, 0,
                                 0, 0, false);
    auto& bare = Make<UIButton>(2, nullptr, nullptr, nullptr, GERectangle(10.0f, 40.0f, 89.0f, 59.0f), form.get(), 1, 0,
                                0, 0, false);
    Add(early);
    Add(bare);
    Show();
    UIStyledText style(fonts.FindOrCreateFont(UWideString("Sans"), 10, 0, 0));
    style.GetFont()->Dereference();
    style.SetFgColor(GEColor(1.0f, 1.0f, 0.0f));
    early.SetText(UWideString("New"), nullptr);
    bare.SetText(UWideString("Bare"), nullptr);
    // The text is kept, but no text object exists until a style is known, so callers must be ready
    // for null here.
    EXPECT_EQ(early.GetTextObject(), nullptr);
    early.SetFallbackTextStyle(style);
    ASSERT_NE(early.GetTextObject(), nullptr);
    EXPECT_EQ(early.GetForegroundColor(), GEColor(1.0f, 1.0f, 0.0f));
    // Runs one whole frame and returns the texts drawn in the style's font, which leaves out
    // anything drawn in another font or none. Clearing first means that the second call shows the
    // new text alone and would reveal an old one still being drawn.
    const auto drawn = [&] {
        display.ClearDrawn();
        // The copy comes before both draws, because they work from the copied state; a text set
        // since the last copy would otherwise not show up.
        manager->CopyData();
        manager->DrawPolygons();
        manager->DrawTextA();
        std::vector<std::string> out;
        for (size_t i = 0; i < display.texts.size(); ++i)
            if (display.textFonts[i] == style.GetFont()) out.push_back(display.texts[i]);
        return out;
    };
    EXPECT_EQ(drawn(), std::vector<std::string>{"New"});
    early.SetText(UWideString("Delete"), nullptr);
    EXPECT_EQ(drawn(), std::vector<std::string>{"Delete"});
}

TEST_F(ButtonFixture, BlinkingButtonsClampTheirPeriodAndFade)
{
    struct Clamp {
        unsigned long in, out;
    };
    // Zero is not clamped to the lower limit but stands for the default of 250. Other values are
    // held between 50 and 5000, and the two limits themselves pass unchanged.
    for (const Clamp c : {Clamp{10, 50}, Clamp{0, 250}, Clamp{9000, 5000}, Clamp{50, 50}, Clamp{5000, 5000},
                          Clamp{300, 300}})
        EXPECT_EQ(UIBlinkingButton::ClampBlinkPeriod(c.in), c.out) << c.in;

    Open();
    MakeBitmaps();
    auto& button = Make<UIBlinkingButton>(1, normal, nullptr, pressed, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1,
                            1, 1000);
    Add(button);
    Show();
    EXPECT_EQ(button.GetBlinkPeriod(), 1000u);
    // This is the opacity the button returns to when blinking stops, as the end of the test
    // checks.
    button.SetBgOpacity(1.0f);
    button.SetIsBlinking(true);
    // A fading button looks different from frame to frame with no event to mark it dirty, so it
    // must count as dirty for as long as it blinks.
    EXPECT_TRUE(button.GetAlwaysDirty());
    // The fade is written into the shared bitmap itself, so it is read back from there. One corner
    // stands for the four.
    auto opacity = [&] {
        float o[4];
        normal->GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
        return o[0];
    };
    // Phase 1 comes in from nothing over a period, phase 0 goes back out.
    struct Sample {
        int64_t advance;
        float opacity;
    };
    // The advances add up to 0, 500, 999, 1001 and 1501 ms. The level follows a quarter of a sine
    // wave: half way through the 1000 ms period it is sin 45 degrees, or 0.7071, not 0.5. The
    // samples at 999 and 1001 sit on either side of the turn, where the level must stay near 1 and
    // not jump back to 0.
    for (const Sample s : {Sample{0, 0.0f}, Sample{500, 0.7071f}, Sample{499, 1.0f}, Sample{2, 1.0f},
                           Sample{500, 0.7071f}}) {
        clock.Advance(s.advance);
        // The level is worked out from the clock during the copy, so advancing the clock alone
        // changes nothing that can be read.
        button.CopyData();
        EXPECT_NEAR(opacity(), s.opacity, 0.01f) << clock.Milliseconds();
        EXPECT_NEAR(button.GetBgOpacity(), s.opacity, 0.01f);
    }
    button.SetIsBlinking(false);
    // One more copy after blinking stops is what puts full opacity back; without it the bitmap
    // could stay at its last faded level.
    button.CopyData();
    EXPECT_FLOAT_EQ(opacity(), 1.0f);
    EXPECT_FLOAT_EQ(button.GetBgOpacity(), 1.0f);
    EXPECT_FALSE(button.GetAlwaysDirty());
}

TEST_F(ButtonFixture, DualButtonAnswersTheRightButton)
{
    Open();
    auto& button = Make<UIDualButton>(1, nullptr, nullptr, nullptr, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(), 0, 1, 1);
    Add(button);
    WatchAll(button);
    Show();
    log.names.clear();
    MoveTo(20, 20);
    Right(true);
    EXPECT_EQ(button.GetButtonState(), UIButton::kPressed);
    Right(false);
    Step();
    EXPECT_EQ(log.Joined(), "1013 1014");
    log.names.clear();
    Right(true);
    MoveTo(100, 100);
    EXPECT_EQ(button.GetButtonState(), UIButton::kNormal) << "the look follows the mouse while the button is held";
    // Released away from the button, so the press's 1013 stands alone, just as 1007 does for the
    // left button.
    Right(false);
    Step();
    EXPECT_EQ(log.Joined(), "1013");
}

TEST_F(ButtonFixture, OverlayButtonDrawsItsOverlayAndQuad)
{
    Open();
    MakeBitmaps();
    GEBitmap* overlay = BitmapOn(textures.Make(8, 8));
    auto& button = Make<UIOverlayButton>(1, normal, nullptr, nullptr, overlay, GERectangle(10.0f, 10.0f, 49.0f, 29.0f), form.get(),
                           0, 1, 1, 0);
    // The button holds its own reference by now, so the test's can go. From here the overlay
    // pointer is valid only while the button lives.
    overlay->Dereference();
    EXPECT_EQ(overlay->GetReferenceCount(), 1u) << "the button's own reference";
    Add(button);
    Show();
    button.CopyData();
    display.ClearDrawn();
    button.DrawPolygons();
    // The normal bitmap alone: the overlay waits for SetDrawOverlay, and the quad for an opacity
    // above zero.
    EXPECT_EQ(display.bitmaps.size(), 1u);
    EXPECT_TRUE(display.rhombuses.empty());
    button.SetDrawOverlay(true);
    button.SetFgRhombusOpacity(0.5f);
    button.CopyData();
    display.ClearDrawn();
    button.DrawPolygons();
    ASSERT_EQ(display.bitmaps.size(), 2u);
    EXPECT_EQ(display.bitmaps[1].bitmap, overlay);
    // The bitmap location is (11, 11), the rectangle's corner plus the border of 1, and the drawn
    // corner lies half a pixel up and to the left of it.
    EXPECT_EQ(display.bitmaps[1].corners[0], GE2DPoint(10.5f, 10.5f)) << "at the copied bitmap location";
    ASSERT_EQ(display.rhombuses.size(), 1u);
    // The quad covers the control's full rectangle, border included, unlike the bitmaps.
    EXPECT_EQ(display.rhombuses[0], GERectangle(10.0f, 10.0f, 49.0f, 29.0f));
}

TEST_F(ButtonFixture, ScalableButtonKeepsItsCapsAndStretchesTheMiddle)
{
    Open();
    // 64 texels across: the left cap is columns 0-8, the right cap 56-63.
    GEBitmap* bitmap = BitmapOn(textures.Make(64, 16));
    // The part of the texture that stretches. What lies to the left and right of it forms the
    // caps, and the same source is given for the three bitmap slots.
    const GERectangle source(8.0f, 0.0f, 55.0f, 15.0f);
    auto& button = Make<UIScalableButton>(1, bitmap, nullptr, nullptr, source, source, source,
                            GERectangle(100.0f, 50.0f, 299.0f, 65.0f), form.get(), 0, 0, false);
    bitmap->Dereference();
    Add(button);
    Show();
    struct Case {
        unsigned long window, designed;
        float leftCap, rightCap;
    };
    // Caps scale by window width over designed width: 800 over 400 doubles 9 and 8 to 18 and 16. A
    // designed width of 0 means no scaling, which also keeps it from being divided by.
    for (const Case c : {Case{800, 800, 9, 8}, Case{800, 400, 18, 16}, Case{800, 0, 9, 8}}) {
        SCOPED_TRACE(c.designed);
        display.width = c.window;
        form->SetFormDesignedWidth(c.designed);
        button.CopyData();
        display.ClearDrawn();
        button.DrawPolygons();
        ASSERT_EQ(display.bitmaps.size(), 3u);
        // Corner 0 is the top left and corner 1 the top right, so this is the drawn width of one
        // piece.
        auto width = [&](int i) { return display.bitmaps[i].corners[1].GetX() - display.bitmaps[i].corners[0].GetX(); };
        const auto& left = display.bitmaps[0];
        const auto& right = display.bitmaps[1];
        // The middle is drawn last, after both caps, though it lies between them.
        const auto& middle = display.bitmaps[2];
        EXPECT_FLOAT_EQ(left.corners[0].GetX(), 99.5f);
        EXPECT_FLOAT_EQ(width(0), c.leftCap);
        // The rectangle includes its last pixel: 100 to 299 is 200 pixels, drawn from 99.5 to
        // 299.5. The caps are pinned to these outer edges whatever the scale.
        EXPECT_FLOAT_EQ(right.corners[1].GetX(), 299.5f);
        EXPECT_FLOAT_EQ(width(1), c.rightCap);
        EXPECT_FLOAT_EQ(middle.corners[0].GetX(), left.corners[1].GetX()) << "the middle fills the rest";
        EXPECT_FLOAT_EQ(middle.corners[1].GetX(), right.corners[0].GetX());
        EXPECT_FLOAT_EQ(left.u[0], 0.0f);
        EXPECT_FLOAT_EQ(left.u[1], 9.0f / 64);
        EXPECT_FLOAT_EQ(right.u[1], 1.0f);
        // The middle starts at texel 8 while the left cap ends at 9, so both pieces sample column
        // 8.
        EXPECT_FLOAT_EQ(middle.u[0], 8.0f / 64);
        EXPECT_FLOAT_EQ(left.corners[2].GetY() - left.corners[0].GetY(), 16.0f);
    }
}

// ---------------------------------------------------------------- built-in bitmaps

TEST(UIControlBitmaps, CellsOfTheControlTexture)
{
    Textures textures;
    uitest::Display display;
    // Six cells across and four down, at 42 texels a side.
    GETexture* texture = textures.Make(252, 168);
    display.engineTextures["textures\\UIControls"] = texture;
    const unsigned long before = texture->GetReferenceCount();
    {
        UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
        // The manager keeps one reference for itself and each control bitmap takes another, so a
        // leak in either shows in the count at the end.
        EXPECT_EQ(texture->GetReferenceCount(), before + 1 + UIManager::kControlBitmapCount);
        struct Cell {
            GEBitmap* bitmap;
            float u0, v0, u1, v1;
        };
        // Edges are in texels and become coordinates by dividing by the texture size, so 210 of
        // 252 is 0.8333. The radio cells listed here are 41 texels a side, one less than the
        // others, which makes them 20.5 and not 21 on screen.
        const Cell cells[] = {
            {manager.GetCheckOn(), 0, 0, 42, 42},          {manager.GetRadioDownOn(), 210, 0, 251, 41},
            {manager.GetSBBitmapDownNormal(), 210, 42, 252, 84}, {manager.GetDragBarBitmap(), 168, 84, 210, 126},
            {manager.GetAlphaSortDownBitmap(), 126, 126, 168, 168}, {manager.GetRadioOff(), 0, 42, 41, 83},
        };
        for (const Cell& c : cells) {
            ASSERT_NE(c.bitmap, nullptr);
            EXPECT_EQ(c.bitmap->GetTexture(), texture);
            GETextureCoordinate t[4];
            c.bitmap->GetTextureCoordinatesPerVertex(t[0], t[1], t[2], t[3]);
            EXPECT_FLOAT_EQ(t[0].GetU(), c.u0 / 252);
            EXPECT_FLOAT_EQ(t[0].GetV(), c.v0 / 168);
            // Vertices 0 and 3 are opposite corners, so these two fix the whole cell.
            EXPECT_FLOAT_EQ(t[3].GetU(), c.u1 / 252);
            EXPECT_FLOAT_EQ(t[3].GetV(), c.v1 / 168);
            // Half the cell's size on screen.
            EXPECT_FLOAT_EQ(c.bitmap->GetWidth(), (c.u1 - c.u0) / 2);
            EXPECT_FLOAT_EQ(c.bitmap->GetHeight(), (c.v1 - c.v0) / 2);
        }
        GERectangle r;
        manager.GetCheckDownOnTextureRect(r);
        EXPECT_EQ(r, GERectangle(42.0f, 0.0f, 84.0f, 42.0f));
        GEBitmap* scaled = UIManager::CreateBitmapForScaledControl(manager.GetCheckOn(), GERectangle(0, 0, 100, 40));
        EXPECT_EQ(scaled->GetTexture(), texture);
        // The scale grows with the rectangle and with half the cell's share of the texture: 100 *
        // 0.08333 * 0.05 is about 0.417 across, and 40 * 0.125 * 0.05 is 0.25 down.
        EXPECT_FLOAT_EQ(scaled->GetXScale(), 100 * (42.0f / 252 / 2) * 0.05f);
        EXPECT_FLOAT_EQ(scaled->GetYScale(), 40 * (42.0f / 168 / 2) * 0.05f);
        // The scaled bitmap is a new one that belongs to the caller, so it must go before the
        // texture count is checked below.
        scaled->Dereference();
    }
    EXPECT_EQ(texture->GetReferenceCount(), before) << "the manager releases what it took";

    // Without the texture (or with one of no size) the bitmaps are made untextured.
    uitest::Display none;
    UIManager bare(&none, nullptr, 2, 32, nullptr, 0);
    for (uint32_t i = 0; i < UIManager::kControlBitmapCount; ++i) {
        GEBitmap* b = bare.GetControlBitmap(static_cast<UIManager::ControlBitmap>(i));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetTexture(), nullptr);
    }
    none.engineTextures["textures\\UIControls"] = textures.Make(0, 0);
    // Changing the display looks the texture up again. One of size 0 has to be treated as absent,
    // since the cell edges are divided by its size.
    bare.ChangeDisplay(&none, 0);
    EXPECT_EQ(bare.GetCheckOn()->GetTexture(), nullptr);
}

// ---------------------------------------------------------------- form drawing

TEST(UIFormDrawing, OpacityModifierScalesEachDrawAndIsUndone)
{
    Textures textures;
    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 0);
    UIForm form(1, 1, &manager, 1, false);
    GEBitmap* left = BitmapOn(textures.Make(8, 8));
    GEBitmap* middle = BitmapOn(textures.Make(8, 8));
    GEBitmap* right = BitmapOn(textures.Make(8, 8));
    GEBanner banner(left, middle, right);
    left->SetOpacityPerVertex(1.0f, 0.5f, 1.0f, 1.0f);
    form.SetOpacityModifier(0.5f);

    // The second argument says whether the form's modifier applies; with false, further down, the
    // bitmap is drawn at its own opacity.
    EXPECT_EQ(form.Draw(*left, true), 0);
    ASSERT_EQ(display.bitmaps.size(), 1u);
    // The tolerance is one step of an 8-bit channel, as the opacity may be rounded to that on its
    // way through the bitmap.
    EXPECT_NEAR(display.bitmaps[0].opacity[0], 0.5f, 1.0f / 255);
    // This corner's own 0.5 is multiplied by the modifier's 0.5, so differences between corners
    // survive.
    EXPECT_NEAR(display.bitmaps[0].opacity[1], 0.25f, 1.0f / 255);
    float o[4];
    left->GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    EXPECT_NEAR(o[1], 0.5f, 1.0f / 255) << "restored after the draw";
    EXPECT_EQ(form.Draw(*left, false), 0);
    EXPECT_NEAR(display.bitmaps[1].opacity[0], 1.0f, 1.0f / 255);

    display.ClearDrawn();
    EXPECT_EQ(form.Draw(banner, true), 0);
    ASSERT_EQ(display.bitmaps.size(), 3u);
    EXPECT_EQ(display.bitmaps[0].bitmap, left);
    EXPECT_EQ(display.bitmaps[1].bitmap, middle);
    EXPECT_EQ(display.bitmaps[2].bitmap, right);
    GEBanner empty;
    // A banner with no bitmaps draws nothing and reports 9, where a successful draw returns 0.
    EXPECT_EQ(form.Draw(empty, true), 9);

    GELine line(GE2DPoint(1.0f, 2.0f), GE2DPoint(3.0f, 4.0f), GEColor(1, 1, 1), GEColor(1, 1, 1), 1.0f);
    GERhombus rhombus;
    rhombus.SetRectangle(GERectangle(1.0f, 1.0f, 5.0f, 5.0f));
    rhombus.SetOpacity(1.0f);
    EXPECT_EQ(form.Draw(line, true), 0);
    EXPECT_EQ(form.Draw(rhombus, true), 0);
    ASSERT_EQ(display.lines.size(), 1u);
    EXPECT_EQ(display.lines[0].second, GE2DPoint(3.0f, 4.0f));
    ASSERT_EQ(display.rhombuses.size(), 1u);
    // The rhombus too must have its opacity back after the draw, or repeated draws would fade it
    // further.
    rhombus.GetOpacityPerVertex(o[0], o[1], o[2], o[3]);
    EXPECT_FLOAT_EQ(o[2], 1.0f);
    left->Dereference();
    middle->Dereference();
    right->Dereference();
}

// ---------------------------------------------------------------- keys

TEST_F(ButtonFixture, KeyQueriesReadTheKeypadOnlyWithNumLockOff)
{
    Open();
    Show();
    struct Case {
        SDL_Scancode key;
        int numLock;
        bool down, end;
    };
    // The arrow key counts as down whatever num lock says. Keypad 2 and 1 stand for down and end
    // with num lock off, and for neither with it on, when they type digits.
    const Case cases[] = {
        {SDL_SCANCODE_DOWN, 1, true, false},  {SDL_SCANCODE_DOWN, 0, true, false},
        {SDL_SCANCODE_KP_2, 1, false, false}, {SDL_SCANCODE_KP_2, 0, true, false},
        {SDL_SCANCODE_KP_1, 0, false, true},  {SDL_SCANCODE_KP_1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.key)) + " num lock " + std::to_string(c.numLock));
        platform::input::SetNumLockForTest(c.numLock);
        Key(c.key, true);
        EXPECT_EQ(UIControl::DownKeyPressed(), c.down);
        EXPECT_EQ(UIControl::EndKeyPressed(), c.end);
        // Released within the case, so no held key can answer the next case's queries.
        Key(c.key, false);
        EXPECT_FALSE(UIControl::DownKeyPressed());
    }
    platform::input::SetNumLockForTest(-1);

    // Enter counts in the update of its release; Control+C copies.
    Key(SDL_SCANCODE_RETURN, true);
    // Holding Enter is not enough. The query turns true at the release and is false again one
    // update later, so code that polls it must do so in every update.
    EXPECT_FALSE(UIControl::EnterKeyPressed());
    Key(SDL_SCANCODE_RETURN, false);
    EXPECT_TRUE(UIControl::EnterKeyPressed());
    Step();
    EXPECT_FALSE(UIControl::EnterKeyPressed());
    Key(SDL_SCANCODE_LCTRL, true);
    EXPECT_TRUE(UIControl::ControlKeyPressed());
    // Control by itself must not copy; it takes C pressed while Control is down.
    EXPECT_FALSE(UIControl::CopyKeyPressed());
    Key(SDL_SCANCODE_C, true);
    EXPECT_TRUE(UIControl::CopyKeyPressed());
    Key(SDL_SCANCODE_C, false);
    Key(SDL_SCANCODE_LCTRL, false);
    // Shift+Delete cuts.
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_DELETE, true);
    EXPECT_TRUE(UIControl::CutKeyPressed());
    Key(SDL_SCANCODE_DELETE, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    // No keyboard: every key reads as up.
    UISetKeyboard(nullptr);
    EXPECT_FALSE(UIControl::sSpaceKey->JustPressed());
    // Puts the fixture's keyboard back before the teardown, as the setting outlives this check.
    UISetKeyboard(keyboard.get());
}

} // namespace

namespace {

// The mouse statics read whichever mouse is installed at the time of use.
TEST(UIMouseStatics, FollowTheInstalledMouseAndTheHandedness)
{
    // The button objects exist before there is a mouse and may be queried then.
    EXPECT_EQ(UIManager::sLMouseButton->GetValue(), 0) << "no mouse: up";
    {
        uitest::Devices devices;
        // The two entities are given different signs of life, a held value on one and a fresh
        // press on the other, so the exchange below can be told from both buttons simply being
        // down.
        devices.mouse.entities[3].value = 1;
        devices.mouse.entities[4].pressed = true;
        EXPECT_EQ(UIManager::sLMouseButton->GetValue(), 1);
        EXPECT_TRUE(UIManager::sRMouseButton->JustPressed());
        // The left and right objects trade entities: the left one now reports the press from
        // entity 4 and the right one the value from entity 3.
        UIManager::SetMouseLeftHanded(true);
        EXPECT_TRUE(UIManager::sLMouseButton->JustPressed());
        EXPECT_EQ(UIManager::sRMouseButton->GetValue(), 1);
        // The handedness is static and would carry over into later tests.
        UIManager::SetMouseLeftHanded(false);
    }
    EXPECT_FALSE(UIManager::sRMouseButton->JustPressed());

    uitest::Display display;
    UIManager manager(&display, nullptr, 2, 32, nullptr, 3);
    UIForm form(1, 1, &manager, 1, false);
    uitest::TestControl control(1, GERectangle(0.0f, 0.0f, 9.0f, 9.0f), &form, 0);
    EXPECT_EQ(control.GetRasterizer(), nullptr) << "a display without a rasterizer";
    EXPECT_EQ(control.GetScreenIndex(), 3u);
    EXPECT_EQ(control.GetSoundManager(), nullptr);
    // The control takes its screen index from the manager at the time of asking, so it follows the
    // change from 3 to 1 without being told.
    manager.ChangeRasterizer(nullptr, 1);
    EXPECT_EQ(control.GetScreenIndex(), 1u);
}

} // namespace
