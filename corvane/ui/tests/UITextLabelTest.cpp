// Text labels: line modes, fitting to the text, the scroll strategies and the
// scroll bar's event, the credits roll, and the slider-change event.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "corvane/ui/UIESliderChange.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UITOScroll.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;

// Copies into a std::string so that the expectations compare characters and not pointers.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Characters are 10 pixels wide and lines 20 pixels high.
struct LabelFixture : ControlFixture {
    uitest::Fonts fonts;
    // Null until OpenWithFont has run, so a test calls that before Label.
    UIFont* font = nullptr;
    uitest::TriggerLog log;
    void OpenWithFont()
    {
        Open();
        font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        // Gives back the reference that FindOrCreateFont handed out. The pointer remains usable
        // because fonts holds its own reference until the fixture ends.
        font->Dereference(); // the font service keeps it
    }
    // Makes a label in the fixture's form and adds it there. The one border value fills both
    // border arguments. Labels that share a form are given different indexes.
    UITextLabel& Label(const GERectangle& r, unsigned long lineMode, unsigned long border = 0,
                       unsigned long parserType = 0, unsigned long index = 0)
    {
        auto& label = Make<UITextLabel>(font, 1, r, form.get(), lineMode, index, border, border, parserType);
        Add(label);
        return label;
    }
};

// The text has 24 characters, 240 pixels, in a rectangle 99 wide. Mode 0 keeps it on one line
// regardless, while mode 2 breaks it. Neither mode brings a scroll bar.
TEST_F(LabelFixture, LineModesWrapOrNot)
{
    OpenWithFont();
    auto& single = Label(GERectangle(0.0f, 0.0f, 99.0f, 99.0f), 0, 0, 0, 0);
    auto& wrapped = Label(GERectangle(0.0f, 0.0f, 99.0f, 99.0f), 2, 0, 0, 1);
    const UWideString text("aaaa bbbb cccc dddd eeee");
    single.SetText(text);
    wrapped.SetText(text);
    EXPECT_EQ(single.GetLineCount(), 1u);
    EXPECT_GT(wrapped.GetLineCount(), 1u);
    EXPECT_FALSE(single.ScrollBarExists());
    EXPECT_FALSE(wrapped.ScrollBarExists());
    // Without a bar the rectangle is all zeros, so callers can ask without checking first.
    EXPECT_EQ(single.GetScrollBarRectangle(), GERectangle(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(single.GetType(), 11u);
    // With no bar to pass them to, keyboard updates and wheel turns both return 9; the scrolling
    // label further down returns 0 for the wheel.
    EXPECT_EQ(single.UpdateKeyboard(), 9);
    EXPECT_EQ(single.MouseWheelTurned(1), 9);
    single.SetStartingDisplayLine(3); // no scroll bar: nothing
    EXPECT_EQ(single.GetTextObject()->GetDrawLineNum(), 0u);
    single.SetText(-42L);
    EXPECT_EQ(single.GetTextAsInt(0), -42);
    // Parsing skips the leading blanks, accepts the plus sign and stops at the first character
    // after the digits. A text with no number at all, as in the next case, gives 0.
    single.SetText(UWideString("  +17 apples"));
    EXPECT_EQ(single.GetTextAsInt(0), 17);
    single.SetText(UWideString("none"));
    EXPECT_EQ(single.GetTextAsInt(0), 0);
}

// The alignment decides which edge stays put while the rectangle shrinks around the text. Ten
// characters give a rectangle 110 wide and 24 high, the height being 20 plus two borders of 2.
// Left alignment keeps 50 and ends at 160, right alignment keeps 249 and starts at 139, and bottom
// alignment keeps 139 and starts at 115. Centred, the middle stays at 149.5, as (119 + 180) / 2
// shows. The 25-character text would need more than the created width, so its left and right edges
// stay as created and only the height shrinks.
TEST_F(LabelFixture, FittingAnchorsAndNeverGrowsWhenCentred)
{
    OpenWithFont();
    struct Case {
        const char* name;
        unsigned long alignment;
        const char* text;
        GERectangle expected;
    };
    // 2-pixel borders; text 10 pixels a character, 20 high.
    const Case cases[] = {
        {"left and top", 9, "0123456789", GERectangle(50.0f, 40.0f, 160.0f, 64.0f)},
        {"right", 4 | 8, "0123456789", GERectangle(139.0f, 40.0f, 249.0f, 64.0f)},
        {"centred shrinks", 2 | 8, "01234", GERectangle(119.0f, 40.0f, 180.0f, 64.0f)},
        {"centred never grows", 2 | 8, "0123456789012345678901234", GERectangle(50.0f, 40.0f, 249.0f, 64.0f)},
        {"bottom", 1 | 32, "0123456789", GERectangle(50.0f, 115.0f, 160.0f, 139.0f)},
    };
    unsigned long index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new label for each case, so no rectangle fitted by an earlier case carries over.
        auto& label = Label(GERectangle(50.0f, 40.0f, 249.0f, 139.0f), 0, 2, 0, index++);
        label.SetFitAlignment(c.alignment);
        label.SetFitRectToText(true);
        label.SetText(UWideString(c.text));
        EXPECT_EQ(label.GetRectangle(), c.expected);
        // A new text starts again from the created rectangle.
        label.SetText(UWideString(c.text));
        EXPECT_EQ(label.GetRectangle(), c.expected);
    }
}

// Mode 1 brings a scroll bar whose slider counts whole lines. The slider's value is set first and
// the text follows through the slider's event, so a Step is needed before the draw line can be
// checked.
TEST_F(LabelFixture, LineScrollFollowsTheSliderEvent)
{
    OpenWithFont();
    // Five whole lines of 20 are shown.
    auto& label = Label(GERectangle(0.0f, 0.0f, 199.0f, 100.0f), 1);
    Show();
    ASSERT_TRUE(label.ScrollBarExists());
    // The bar starts at 179, one pixel to the right of the text, which ends at 178.
    EXPECT_EQ(label.GetScrollBarRectangle().GetLeft(), 198.0f - 20.0f + 1.0f);
    EXPECT_EQ(label.GetTextRectangle().GetRight(), 198.0f - 20.0f);
    for (int i = 0; i < 5; ++i) label.AppendText(UWideString(("line " + std::to_string(i)).c_str()), true);
    UISlider* slider = label.GetScrollBar()->GetSlider();
    EXPECT_EQ(slider->GetMaxRange(), 0) << "everything fits";
    // The visibility is read from the copied state, so CopyData has to run after the lines change
    // and before the check.
    label.CopyData();
    EXPECT_FALSE(label.GetTextObject()->GetCopiedScrollBarVisible());
    for (int i = 5; i < 12; ++i) label.AppendText(UWideString(("line " + std::to_string(i)).c_str()), true);
    // Twelve lines less the five that fit leave 7 positions to scroll down.
    EXPECT_EQ(slider->GetMaxRange(), 7);
    EXPECT_EQ(slider->GetPageSize(), 5u);
    label.CopyData();
    EXPECT_TRUE(label.GetTextObject()->GetCopiedScrollBarVisible());

    label.SetStartingDisplayLine(3);
    Step(); // the slider's event runs in the update
    EXPECT_EQ(label.GetTextObject()->GetDrawLineNum(), 3u);
    label.SetStartingDisplayLine(1);
    Step();
    EXPECT_EQ(label.GetTextObject()->GetDrawLineNum(), 1u);
    // The wheel moves the bar, the bar the text.
    EXPECT_EQ(label.MouseWheelTurned(2), 0);
    Step();
    EXPECT_EQ(label.GetTextObject()->GetDrawLineNum(), 3u);
    // Removing the strategy removes the bar and gives the text 19 pixels back.
    label.GetTextObject()->SetScroll(nullptr, &label);
    EXPECT_FALSE(label.ScrollBarExists());
    // The right edge goes from 178 to 197. The slider pointer taken earlier is not used after
    // this, since its bar has been removed.
    EXPECT_EQ(label.GetTextRectangle().GetRight(), 198.0f - 20.0f + 19.0f);
}

// Here the slider counts steps of 4 pixels instead of lines, so a position is a draw line plus an
// offset into it.
TEST_F(LabelFixture, PixelScrollSteps)
{
    OpenWithFont();
    auto& label = Label(GERectangle(0.0f, 0.0f, 199.0f, 99.0f), 1, 0, 2);
    Show();
    // The last argument of 2 is what selects this strategy; the label in the line scroll test
    // passes 0. The cast proves the type before its step size is read.
    auto* scroll = dynamic_cast<UITOPixelScroll*>(label.GetTextObject()->GetScroll());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetPixelsPerStep(), 4u);
    UISlider* slider = label.GetScrollBar()->GetSlider();
    label.AppendText(UWideString("short"), true);
    EXPECT_EQ(slider->GetMaxRange(), 0) << "a text shorter than its rectangle";
    for (int i = 0; i < 6; ++i) label.AppendText(UWideString("more"), true);
    // 7 lines of 20 = 140 in a text 99 high: 41 over, 11 steps of 4.
    EXPECT_EQ(slider->GetMaxRange(), 11);
    // 99 pixels hold 24 whole steps of 4, so the page is rounded down where the range, 41 / 4, is
    // rounded up.
    EXPECT_EQ(slider->GetPageSize(), 24u);

    UITextObject* t = label.GetTextObject();
    // The moves build on each other, as the text is not reset between them. The offset is zero or
    // negative: it tells how many pixels of the draw line have already gone past the top.
    struct Move {
        long delta;
        unsigned long line;
        long offset;
    };
    // Down 8: into line 0; 16 more: 4 into line 1; up 8: 16 into line 0; up
    // 20: the top; down 44: 4 into line 2.
    for (const Move m : {Move{8, 0, -8}, Move{16, 1, -4}, Move{-8, 0, -16}, Move{-20, 0, 0}, Move{44, 2, -4}}) {
        // Works on the text object directly, with a positive delta moving down the text; the
        // slider takes no part.
        UITOPixelScroll::ComputeDrawLineNumAndPixelOffset(t, m.delta);
        EXPECT_EQ(t->GetDrawLineNum(), m.line) << m.delta;
        EXPECT_EQ(t->GetPixelOffset(), m.offset) << m.delta;
    }
}

// The clock is moved by hand, and CopyData turns the elapsed time into a draw line and an offset,
// so the positions are exact and no real time passes.
TEST_F(LabelFixture, RollRisesFromItsTopMarginAndAnnouncesItsEnd)
{
    OpenWithFont();
    UIStyledText style(font);
    auto& roll = Make<UITLScrolling>(UWideString("a\nb\nc"), &style, 1, GERectangle(0.0f, 0.0f, 199.0f, 199.0f),
                                     form.get(), 0, 0, 0, 0);
    Add(roll);
    // Event 1012 is the one the roll fires at its end; the log counts how often it arrives.
    log.Watch(roll, 1012);
    Show();
    EXPECT_FALSE(roll.ScrollBarExists());
    roll.StopScrolling();
    Step();
    EXPECT_EQ(log.names.size(), 0u) << "not running: no event";

    // 60 pixels of text below a top margin of 150 in a rectangle 199 high,
    // 100 pixels a second: the text travels 210 pixels in 2.1 s.
    roll.ScrollText(100.0f, 0, 500, 150, 0);
    ASSERT_TRUE(roll.GetIsScrolling());
    EXPECT_EQ(roll.GetScrollDistance(), 60 + 150 - 0);
    // 210 pixels at 100 a second are 2100 milliseconds; the 500 passed to ScrollText is not part
    // of that figure.
    EXPECT_EQ(roll.GetScrollEndTime(), 2100u);
    // Higher than any position the roll can have, the first being 140, so the first comparison
    // holds.
    long previous = 1000;
    for (int t = 0; t < 20; ++t) {
        clock.Advance(100);
        roll.CopyData();
        const long offset = roll.GetTextObject()->GetPixelOffset();
        const unsigned long line = roll.GetTextObject()->GetDrawLineNum();
        const long position = static_cast<long>(line) * -20 + offset; // the text's top against the rectangle
        if (t == 0) {
            EXPECT_EQ(offset, 150 - 10) << "starts at its margin, 10 pixels up after 0.1 s";
        }
        EXPECT_LT(position, previous) << t;
        previous = position;
        if (line == 2) break;
    }
    // Past the end and the end delay the roll stops and says so, once.
    clock.Advance(3000);
    roll.CopyData();
    Step();
    EXPECT_FALSE(roll.GetIsScrolling());
    EXPECT_EQ(log.Count("1012"), 1u);
    // A second round of the same calls shows that the finished roll does not fire again.
    roll.CopyData();
    Step();
    EXPECT_EQ(log.Count("1012"), 1u);
}

// The event shows value * modifier + offset, or the string registered for that result if there is
// one.
TEST_F(LabelFixture, SliderChangeShowsItsTextOrTheNumber)
{
    OpenWithFont();
    auto& label = Label(GERectangle(0.0f, 0.0f, 199.0f, 19.0f), 0, 0, 0, 0);
    auto& slider = Make<UISlider>(2, GERectangle(0.0f, 30.0f, 99.0f, 49.0f), UISlider::kHorizontal, form.get(), 1, 0,
                                  0);
    Add(slider);
    auto* change = new UIESliderChange(&label, 0.5f, 0);
    change->AddString(2.5f, UWideString("half of five"));
    // The first string for a value wins; a second one for 2.5 changes nothing.
    change->AddString(2.5f, UWideString("ignored"));
    slider.SetTriggerEvent(1000, change);
    // The slider holds its own reference from here on, so the pointer stays usable below for as
    // long as the slider lives.
    change->Dereference();
    // Has to cover the largest case, 100.
    slider.SetRange(0, 100);
    Show();
    struct Case {
        long value;
        float modifier;
        long offset;
    };
    // The results are 2.5, 1.5, 17, about 0.9 and about 32.3. Neighbouring cases use different
    // slider values, so each one is a real change that fires the event in Step.
    for (const Case c : {Case{5, 0.5f, 0}, Case{3, 0.5f, 0}, Case{7, 1.0f, 10}, Case{9, 0.1f, 0}, Case{100, 0.333f, -1}}) {
        change->SetModifier(c.modifier);
        change->SetOffset(c.offset);
        slider.SetCurrentRangeValue(c.value);
        Step();
        UWideString shown;
        label.GetText(shown, 0);
        // Computed in float, like the modifier, so that rounding agrees with the label. The %g
        // format then drops trailing zeros: 17 and not 17.000000.
        const float v = static_cast<float>(c.value) * c.modifier + static_cast<float>(c.offset);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", static_cast<double>(v));
        if (c.value == 5 && c.modifier == 0.5f) {
            EXPECT_EQ(S(shown), "half of five");
        } else {
            EXPECT_EQ(S(shown), expected) << c.value;
        }
    }
}

} // namespace
