// Check boxes, three-state boxes and radio buttons clicked through the input
// system: the events they fire, their box bitmaps, radio groups, tab-style
// radio buttons, the box geometry and the text label.
#include <gtest/gtest.h>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/graphics/GETextureManager.h"
#include "corvane/graphics/tests/GEStubSurface.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UITextLabel.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;

struct CheckFixture : ControlFixture {
    uitest::TriggerLog log;
    uitest::Fonts fonts;
    void Click(float x, float y)
    {
        // A complete click at one point. The closing Step delivers the triggers, so callers can
        // read the log straight away.
        MoveTo(x, y);
        Left(true);
        Left(false);
        Step();
    }
    void Watch(UIControl& c)
    {
        // In the tests below 1001 comes when a control becomes checked and 1002 when it becomes
        // unchecked.
        log.Watch(c, 1001);
        log.Watch(c, 1002);
    }
};

TEST_F(CheckFixture, CheckBoxTogglesAtEachClick)
{
    Open();
    auto& box = Make<UICheckBox>(1, GERectangle(10.0f, 10.0f, 29.0f, 29.0f), form.get(), 0, 0, 0, false, 0);
    Add(box);
    Watch(box);
    Show();
    EXPECT_EQ(box.GetType(), 2u);
    EXPECT_EQ(box.GetNormalBitmap(), manager->GetCheckOff());
    Click(15, 15);
    EXPECT_TRUE(box.GetIsChecked());
    // Checking swaps the whole set of bitmaps, not just the visible one, so the pressed look
    // matches the new state as well.
    EXPECT_EQ(box.GetNormalBitmap(), manager->GetCheckOn());
    EXPECT_EQ(box.GetPressedBitmap(), manager->GetCheckDownOn());
    Click(15, 15);
    EXPECT_FALSE(box.GetIsChecked());
    EXPECT_EQ(box.GetNormalBitmap(), manager->GetCheckOff());
    EXPECT_EQ(log.Joined(), "1001 1002");

    // Setting the same state again fires again and swaps nothing.
    box.SetChecked(true);
    box.SetChecked(true);
    Step();
    EXPECT_EQ(log.Joined(), "1001 1002 1001 1001");
    EXPECT_EQ(box.GetNormalBitmap(), manager->GetCheckOn());
    // Disabled: clicks and calls do nothing.
    box.SetDisabled(true);
    // A disabled box takes on the pressed look, so this state does not mean that somebody is
    // holding it.
    EXPECT_EQ(box.GetButtonState(), UIButton::kPressed);
    Click(15, 15);
    box.SetChecked(false);
    Step();
    EXPECT_TRUE(box.GetIsChecked());
    // Still the four triggers from before: neither the click nor the call got through.
    EXPECT_EQ(log.names.size(), 4u);
    box.SetDisabled(false);
    EXPECT_EQ(box.GetButtonState(), UIButton::kNormal);
}

TEST_F(CheckFixture, RadioButtonsUncheckTheirNeighbours)
{
    Open(10);
    UIRadioButton* radios[3];
    for (unsigned long i = 4; i <= 6; ++i) {
        // The boxes sit at tab indexes 4 to 6, with tops at 120, 150 and 180, and the middle one
        // is built checked.
        radios[i - 4] = &Make<UIRadioButton>(i, GERectangle(10.0f, 30.0f * float(i), 29.0f, 30.0f * float(i) + 19.0f),
                                             form.get(), i, 0, 0, false, i == 5, false, 0);
        Add(*radios[i - 4]);
        Watch(*radios[i - 4]);
    }
    uitest::Fonts fonts2;
    UIFont* font = fonts2.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
    font->Dereference();
    // At tab index 7, directly after the three radio buttons, the label ends their group, which
    // lets the checked button at index 9 keep its state.
    auto& label = Make<UITextLabel>(font, 7, GERectangle(100.0f, 0.0f, 199.0f, 19.0f), form.get(), 0, 7, 0, 0, 0);
    Add(label);
    auto& far = Make<UIRadioButton>(9, GERectangle(10.0f, 300.0f, 29.0f, 319.0f), form.get(), 9, 0, 0, false, true,
                                    false, 0);
    Add(far);
    Show();
    EXPECT_EQ(radios[1]->GetNormalBitmap(), manager->GetRadioOn()) << "built checked";
    log.names.clear();
    Click(15, 185); // index 6
    // The old choice is cleared before the new one is reported, so a listener sees 1002 first and
    // for a moment no button of the group is checked.
    EXPECT_EQ(log.Joined(), "1002 1001");
    EXPECT_FALSE(radios[1]->GetIsChecked());
    EXPECT_TRUE(radios[2]->GetIsChecked());
    EXPECT_TRUE(far.GetIsChecked()) << "past the label: another group";
    Click(15, 185);
    EXPECT_EQ(log.names.size(), 2u) << "clicking a checked one changes nothing";
    // Index 5 is unchecked by now and index 6 checked, so the search has to pass the first to
    // clear the second. Stopping at an unchecked neighbour would leave two buttons checked.
    radios[0]->Check();
    Step();
    EXPECT_FALSE(radios[2]->GetIsChecked()) << "the walk goes up past an unchecked neighbour";
}

TEST_F(CheckFixture, TabStyleRadioButtonStaysAndIsSkipped)
{
    Open();
    auto& button = Make<uitest::TestControl>(1, GERectangle(100.0f, 0.0f, 139.0f, 19.0f), form.get(), 0);
    // Built in tab style by the first true, which takes it out of the tab order though it holds
    // index 1 between the two controls.
    auto& tab = Make<UIRadioButton>(2, GERectangle(10.0f, 10.0f, 29.0f, 29.0f), form.get(), 1, 0, 0, true, false,
                                    false, 0);
    auto& other = Make<uitest::TestControl>(3, GERectangle(200.0f, 0.0f, 239.0f, 19.0f), form.get(), 2);
    Add(button);
    Add(tab);
    Add(other);
    Watch(tab);
    Show();
    EXPECT_FALSE(tab.GetTabable());
    form->SetTabbing(true);
    EXPECT_EQ(form->GetTabStop(), 0u);
    form->Tab();
    EXPECT_EQ(form->GetTabStop(), 2u) << "skips the tab-style radio button";
    Click(15, 15);
    EXPECT_TRUE(tab.GetIsChecked());
    log.names.clear();
    MoveTo(15, 15);
    Left(true);
    // The press is refused outright, not just left without effect, so no trigger comes at the
    // release either.
    EXPECT_FALSE(tab.GetIsButtonDown()) << "a checked tab ignores presses";
    Left(false);
    Step();
    EXPECT_TRUE(log.names.empty());
}

TEST_F(CheckFixture, TriStateCycles)
{
    Open();
    auto& box = Make<UITriStateCheckBox>(1, GERectangle(10.0f, 10.0f, 29.0f, 29.0f), form.get(), 0, 0, 0);
    Add(box);
    log.Watch(box, 1001);
    Show();
    EXPECT_EQ(box.GetType(), 12u);
    // The box starts at state 0, off. Four clicks give states 1, 2, 0 and 1, so the on bitmap
    // comes round twice.
    const GEBitmap* expected[] = {manager->GetCheckOn(), manager->GetCheckNot(), manager->GetCheckOff(),
                                  manager->GetCheckOn()};
    for (int i = 0; i < 4; ++i) {
        Click(15, 15);
        EXPECT_EQ(box.GetCheckState(), unsigned((i + 1) % 3));
        EXPECT_EQ(box.GetNormalBitmap(), expected[i]);
    }
    // The step back to off fires 1001 as well: this box reports every click with the same trigger,
    // and listeners must read the state to tell them apart.
    EXPECT_EQ(log.Count("1001"), 4u);
    box.SetCheckState(7);
    Step();
    // The value is stored as given, without a range check, so GetCheckState can return something
    // other than 0 to 2.
    EXPECT_EQ(box.GetCheckState(), 7u);
    EXPECT_EQ(log.Count("1001"), 4u) << "an unknown state fires nothing";
}

TEST_F(CheckFixture, BoxGeometryAndScaling)
{
    Open();
    auto& tall = Make<UICheckBox>(1, GERectangle(10.0f, 10.0f, 209.0f, 50.0f), form.get(), 0, 0, 0, false, 0);
    auto& small = Make<UICheckBox>(2, GERectangle(10.0f, 100.0f, 15.0f, 105.0f), form.get(), 1, 0, 0, false, 0);
    auto& scaled = Make<UICheckBox>(3, GERectangle(10.0f, 200.0f, 209.0f, 240.0f), form.get(), 2, 0, 0, true, 0);
    Add(tall);
    Add(small);
    Add(scaled);
    Show();
    EXPECT_EQ(tall.GetRectangle(), GERectangle(10.0f, 10.0f, 209.0f, 50.0f)) << "larger sides are kept";
    tall.CopyData();
    // The height from 10 to 50 is 40, which leaves 20 spare; half of that puts the top at 20.
    EXPECT_EQ(tall.GetCopiedBitmapLocation(), GE2DPoint(10.0f, 20.0f)) << "a 20-pixel box centred in 40";
    // Sides shorter than the box grow to 20 pixels, last pixel included: 10 to 29 and 100 to 119.
    // The top left corner stays where it was.
    EXPECT_EQ(small.GetRectangle(), GERectangle(10.0f, 100.0f, 29.0f, 119.0f));
    // A scaled box is drawn at the control's height: 40 pixels, twice its 20.
    GEStubScreen screen;
    GETextureManager textures;
    auto* surface = new GEStubSurface(&screen, 20, 20, 0, true);
    GETexture* texture = textures.MakeTexture(surface);
    surface->Dereference();
    texture->Reference();
    auto* cell = new GEBitmap();
    cell->SetTexture(texture);
    scaled.SetNormalBitmap(cell);
    scaled.CopyData();
    display.ClearDrawn();
    scaled.DrawPolygons();
    ASSERT_EQ(display.bitmaps.size(), 1u);
    EXPECT_FLOAT_EQ(display.bitmaps[0].corners[1].GetX() - display.bitmaps[0].corners[0].GetX(), 40.0f);
    // The scaling is applied to the bitmap just for the draw. Left in place, it would double again
    // at the next one.
    EXPECT_FLOAT_EQ(cell->GetWidth(), 20.0f) << "the size comes back after the draw";
    EXPECT_EQ(scaled.GetCopiedBitmapLocation(), GE2DPoint(10.0f, 200.0f));
    // Takes the bitmap away from the control and its copied state before the local references are
    // dropped, since the texture manager and screen end with this test while the control lives on.
    scaled.SetNormalBitmap(nullptr);
    scaled.CopyData();
    cell->Dereference();
    texture->Dereference();
}

TEST_F(CheckFixture, LabelComesAndGoesWithItsText)
{
    Open();
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
    font->Dereference();
    UIStyledText style(font);
    style.SetFgColor(GEColor(0.0f, 1.0f, 0.0f));
    auto& box = Make<UICheckBox>(1, GERectangle(10.0f, 10.0f, 209.0f, 29.0f), form.get(), 0, 2, 0, false, 0);
    Add(box);
    Show();
    box.SetText(UWideString("Sound"), &style);
    ASSERT_NE(box.GetLabel(), nullptr);
    // Left edge 10, border 2, then the 20-pixel box: the label starts at 32 and runs to the right
    // edge less the border, 207.
    EXPECT_EQ(box.GetLabel()->GetRectangle().GetLeft(), 10.0f + 2.0f + 20.0f);
    EXPECT_EQ(box.GetLabel()->GetRectangle().GetRight(), 209.0f - 2.0f);
    EXPECT_EQ(box.GetLabel()->GetGEText()->GetAlignment(), 17u);
    EXPECT_EQ(box.GetForegroundColor(), GEColor(0.0f, 1.0f, 0.0f));
    box.SetText(UWideString(""), &style);
    // An empty text does not delete the label at once. The pointer lasts until CopyData removes
    // it, and a later text makes a new label, so callers should not hold on to it.
    EXPECT_NE(box.GetLabel(), nullptr) << "kept until the next copy";
    box.CopyData();
    EXPECT_EQ(box.GetLabel(), nullptr);
    box.SetText(UWideString("Music"), &style);
    ASSERT_NE(box.GetLabel(), nullptr);
    UWideString text;
    box.GetLabel()->GetText(text, 0);
    EXPECT_EQ(std::string(static_cast<const char*>(text)), "Music");
    box.SetLocation(GE2DPoint(50.0f, 60.0f));
    // The label moves along with its box and keeps its offset: 50 + 2 + 20 is 72.
    EXPECT_EQ(box.GetLabel()->GetRectangle().GetLeft(), 50.0f + 2.0f + 20.0f);
}

// A text set with no style of its own is drawn in the label style, whether
// the style comes before the text or after it; without either the label has
// no font and draws nothing.
TEST_F(CheckFixture, ATextWithNoStyleIsDrawnInTheLabelStyle)
{
    Open();
    UIFont* font = fonts.FindOrCreateFont(UWideString("Sans"), 12, 0, 0);
    font->Dereference();
    UIStyledText style(font);
    const GEColor yellow(1.0f, 1.0f, 0.0f);
    style.SetFgColor(yellow);
    auto& before = Make<UICheckBox>(1, GERectangle(10.0f, 10.0f, 209.0f, 29.0f), form.get(), 0, 0, 0, false, 0);
    auto& after = Make<UITriStateCheckBox>(2, GERectangle(10.0f, 40.0f, 209.0f, 59.0f), form.get(), 1, 0, 0);
    auto& radio = Make<UIRadioButton>(3, GERectangle(10.0f, 70.0f, 209.0f, 89.0f), form.get(), 2, 0, 0, false, false,
                                      false, 0);
    auto& bare = Make<UICheckBox>(4, GERectangle(10.0f, 100.0f, 209.0f, 119.0f), form.get(), 3, 0, 0, false, 0);
    // Style first, then text; the next two controls do it the other way round, and the last gets
    // no style.
    before.SetFallbackTextStyle(style);
    before.SetText(UWideString("Sound"), nullptr);
    after.SetText(UWideString("In area"), nullptr);
    after.SetFallbackTextStyle(style);
    radio.SetText(UWideString("Units"), nullptr);
    radio.SetFallbackTextStyle(style);
    bare.SetText(UWideString("Bare"), nullptr);
    for (UIControl* c : std::initializer_list<UIControl*>{&before, &after, &radio, &bare}) Add(*c);
    Show();
    display.ClearDrawn();
    manager->CopyData();
    manager->DrawPolygons();
    manager->DrawTextA();
    const std::map<std::string, float> tops = {{"Sound", 10.0f}, {"In area", 40.0f}, {"Units", 70.0f}};
    std::map<std::string, int> drawn;
    for (size_t i = 0; i < display.texts.size(); ++i) {
        const std::string& t = display.texts[i];
        // A text without a font may still reach the display and be recorded, so it is passed over
        // here and does not count as drawn.
        if (display.textFonts[i] == nullptr) continue;
        ++drawn[t];
        EXPECT_EQ(display.textFonts[i], font) << t;
        EXPECT_EQ(display.textColours[i], yellow) << t;
        if (tops.count(t) != 0) {
            EXPECT_GE(display.textLocations[i].GetY(), tops.at(t)) << t;
            // With no border, the box covers 10 to 29, so the text may start at 30.
            EXPECT_GE(display.textLocations[i].GetX(), 30.0f) << t << ": right of the box";
        }
    }
    // Exactly one, so a label drawn both by its box and by the form would show up as two.
    EXPECT_EQ(drawn["Sound"], 1);
    EXPECT_EQ(drawn["In area"], 1);
    EXPECT_EQ(drawn["Units"], 1);
    EXPECT_EQ(drawn["Bare"], 0) << "no style anywhere: no font";
    EXPECT_EQ(before.GetForegroundColor(), yellow);
}

} // namespace
