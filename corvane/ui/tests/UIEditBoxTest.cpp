// Edit boxes: the text model (insertion filters, wrapping and re-flow,
// deletion, the caret), the keyboard through the input system on the test
// clock, the mouse, IME compositions and the clipboard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unicode/utf8.h>

#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIIMECandidate.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIWindowTextInput.h"
#include "UIControlFixture.h"

namespace {

using uitest::ControlFixture;

// Drives edit boxes through typed characters, key and mouse events, composition calls and window
// text events, then checks their lines, caret and fired triggers. The fixture builds one focused
// box per request and watches it with a shared trigger log, which tests clear just before the
// action they count. Typed text and keys go in through the manager and input system, so they reach
// whichever box holds the keyboard, while other tests call a box directly. Caret and selection
// positions are a character index plus a line index, with the character index given first. The
// test clock moves in steps, and tests step it before they read the log.
std::string S(const UWideString& s) { return static_cast<const char*>(s); }

// Characters are 10 pixels wide and 20 high.
struct EditFixture : ControlFixture {
    uitest::Fonts fonts;
    UIFont* font = nullptr;
    uitest::TriggerLog log;
    void SetUp() override
    {
        ControlFixture::SetUp();
        Open();
        font = fonts.FindOrCreateFont(UWideString("Sans"), 20, 0, 0);
        font->Dereference();
    }
    // The box is 200 pixels wide, room for twenty characters, and exactly one 20-pixel line high.
    // The limit of 100 characters is separate from the width, so longer text can be typed than
    // fits.
    UIEditBox& Single(unsigned long maxChars = 100, bool numeric = false, bool password = false, bool isFloat = false)
    {
        auto& box = Make<UIEditBox>(1, font, maxChars, numeric, GERectangle(10.0f, 10.0f, 210.0f, 30.0f), form.get(),
                                    0, 0, 0, false, password, isFloat);
        return Watched(box);
    }
    // A text area of exactly ten characters per line and `lines` lines.
    UIEditBox& Multi(unsigned long lines = 4)
    {
        // The width is 120 pixels: 100 for ten characters and 20 for the scroll bar. A character
        // limit of 0 means no limit here, as tests type well over ten characters into this box.
        auto& box = Make<UIEditBox>(1, font, 0, false, GERectangle(10.0f, 10.0f, 130.0f, 10.0f + 20.0f * lines),
                                    form.get(), 0, 0, 0, true, false, false);
        return Watched(box);
    }
    // The order matters: the box must be in the form and shown before it is tabbed to, and focus
    // is needed because Type and Key address no box by name.
    UIEditBox& Watched(UIEditBox& box)
    {
        Add(box);
        for (unsigned long kind : {1009ul, 1015ul, 1016ul, 1018ul}) log.Watch(box, kind);
        Show();
        box.TabbedTo();
        Step();
        // Showing and focusing may have logged triggers of their own; clearing here lets tests
        // count from zero.
        log.names.clear();
        return box;
    }
    // Sends one character per call, not one byte, so a multibyte character arrives whole. The
    // single step comes after the last character, so all of the text lands at the same clock time.
    void Type(const std::string& text)
    {
        UWideString all(text.c_str());
        for (unsigned long i = 0; i < all.GetLength(); ++i) manager->UpdateTranslatedKey(all.GetSubstring(i, 1), 1);
        Step();
    }
    // The release is part of the tap because a key left down repeats, as the held backspace test
    // shows.
    void Tap(SDL_Scancode code)
    {
        Key(code, true);
        Key(code, false);
    }
    // The modifier goes down first and up last, so it is held for both the press and the release
    // of the other key and cannot affect what is typed next.
    void Chord(SDL_Scancode modifier, SDL_Scancode code)
    {
        Key(modifier, true);
        Tap(code);
        Key(modifier, false);
    }
    // Returns the lines as the box has broken them. A line ended by Enter keeps its "\n", while a
    // wrapped line has none, so "abc\n" and "abc" tell the two kinds of break apart.
    static std::vector<std::string> Lines(const UIEditBox& box)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < box.GetLineCount(); ++i) out.emplace_back(box.GetText(i));
        return out;
    }
    using L = std::vector<std::string>;
};

TEST_F(EditFixture, SingleLineInsertionKeepsTheLimitAndTheFilter)
{
    struct Case {
        unsigned long maxChars;
        bool numeric, isFloat;
        std::string before, typed, after;
    };
    // Filtered characters use up no room: with a limit of 2, "a4b5c6" skips a and b, stores 4 and
    // 5, and then 6 finds the box full. The float filter does not count dots, so "1.2.3x" loses
    // just the x, and the integer filter drops the minus of "-7".
    const Case cases[] = {
        {5, false, false, "123", "abcdef", "123ab"},
        {2, true, false, "", "a4b5c6", "45"},
        {10, true, true, "", "1.2.3x", "1.2.3"},
        {10, true, false, "", "-7", "7"},
        {3, false, false, "abc", "d", "abc"},
    };
    for (const Case& c : cases) {
        UIEditBox box(1, font, c.maxChars, c.numeric, GERectangle(0, 0, 200, 20), nullptr, 0, 0, 0, false, false,
                      c.isFloat);
        box.SetText(UWideString(c.before.c_str()));
        // Characters go in at the caret, so it must stand after the existing text for the expected
        // strings to hold.
        box.SetCaretLocation(box.GetCharCount(), 0);
        for (char ch : c.typed) box.UpdateTranslatedKey(std::string(1, ch).c_str(), 1);
        EXPECT_EQ(S(box.GetText(0)), c.after) << c.before << " + " << c.typed;
        // Comparing a character index with a byte size works because these cases are plain ASCII.
        EXPECT_EQ(box.GetCaretIndex(), c.after.size()) << c.typed;
    }
}

TEST_F(EditFixture, NumbersAreWrittenAsPrintfWritesThemThenFiltered)
{
    char buffer[64];
    struct Case {
        bool numeric, isFloat;
        std::string expected;
        // The argument's type picks the SetText overload, so each case carries its own call; a
        // lambda without captures converts to this plain function pointer.
        void (*set)(UIEditBox&);
    };
    // Formatting comes first and the filter second. 2.5 becomes "2.50", and an integer box then
    // drops the dot and is left with "250". The largest 32-bit unsigned value is written as a
    // signed number, giving "-1".
    const Case cases[] = {
        {true, false, "5", [](UIEditBox& b) { b.SetText(-5L); }},
        {false, false, "-5", [](UIEditBox& b) { b.SetText(-5L); }},
        {true, false, "250", [](UIEditBox& b) { b.SetText(2.5f); }},
        {true, true, "2.50", [](UIEditBox& b) { b.SetText(2.5f); }},
        {false, false, "-1", [](UIEditBox& b) { b.SetText(4294967295ul); }},
    };
    // These two checks do not touch the box; they pin down the printf results that the expected
    // strings rest on.
    std::snprintf(buffer, sizeof buffer, "%.2f", 2.5);
    EXPECT_STREQ(buffer, "2.50");
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(static_cast<int32_t>(4294967295u)));
    EXPECT_STREQ(buffer, "-1");
    for (const Case& c : cases) {
        UIEditBox box(1, font, 20, c.numeric, GERectangle(0, 0, 200, 20), nullptr, 0, 0, 0, false, false, c.isFloat);
        c.set(box);
        EXPECT_EQ(S(box.GetText(0)), c.expected);
        // Setting a number leaves the caret at the front, not after the digits.
        EXPECT_EQ(box.GetCaretIndex(), 0u);
    }
}

TEST_F(EditFixture, RefusedCharacterStillFiresOneChangeEach)
{
    auto& box = Single(3, true);
    Type("12x3y4");
    EXPECT_EQ(S(box.GetText(0)), "123");
    EXPECT_EQ(box.GetCaretIndex(), 3u);
    // Six characters were typed and three kept: x and y fail the numeric filter and 4 exceeds the
    // limit of 3, yet each one fires.
    EXPECT_EQ(log.Count("1015"), 6u);
}

TEST_F(EditFixture, PasswordBoxShowsStarsAndKeepsTheClipboard)
{
    struct Clip : UITextService {
        // A known starting text makes an unwanted write visible: if Copy or Cut reached the
        // service, this would no longer be "before".
        std::string text = "before";
        void SetClipboardText(const UWideString& t) override { text = S(t); }
        bool GetClipboardText(UWideString& out) override
        {
            out = text.c_str();
            return true;
        }
        void CancelComposition() override {}
    } clip;
    UISetTextService(&clip);
    auto& box = Single(10, false, true);
    Type("abc");
    box.CopyData();
    ASSERT_EQ(box.GetCopiedLines().size(), 1u);
    // The copied lines carry the stars, while GetText still returns the real characters.
    EXPECT_EQ(S(box.GetCopiedLines()[0]), "***");
    GE2DPoint caret;
    box.GetCaretLocation(caret);
    // The box's left edge at 10 plus three stars of 10 pixels each.
    EXPECT_FLOAT_EQ(caret.GetX(), 10.0f + 30.0f);
    box.SelectText();
    box.Copy();
    box.Cut();
    EXPECT_EQ(clip.text, "before");
    EXPECT_EQ(S(box.GetText(0)), "abc");

    // A plain box copies, cuts and pastes through the service.
    box.SetIsPasswordBox(false);
    box.SelectText(1, 3, 0, 0);
    box.Cut();
    EXPECT_EQ(clip.text, "bc");
    EXPECT_EQ(S(box.GetText(0)), "a");
    box.SetCaretLocation(0, 0);
    box.Paste();
    EXPECT_EQ(S(box.GetText(0)), "bca");
    UISetTextService(nullptr);
}

TEST_F(EditFixture, WrapsAfterTheSpaceAndCutsLongWords)
{
    auto& box = Multi();
    // Ten characters fill the line exactly, so nothing wraps until the eleventh. The break then
    // falls after the space, which stays on the upper line, and the caret moves down with its
    // word.
    Type("abcd efghi");
    EXPECT_EQ(Lines(box), (L{"abcd efghi"}));
    Type("j");
    EXPECT_EQ(Lines(box), (L{"abcd ", "efghij"}));
    EXPECT_EQ(box.GetCaretLine(), 1u);
    EXPECT_EQ(box.GetCaretIndex(), 6u);

    box.DeleteText();
    // With no space to break at, the word is cut after its tenth character.
    Type("abcdefghijklmn");
    EXPECT_EQ(Lines(box), (L{"abcdefghij", "klmn"}));
    EXPECT_EQ(box.GetCaretLine(), 1u);
    EXPECT_EQ(box.GetCaretIndex(), 4u);

    // Typing at the front carries the overflow down line by line.
    box.SetCaretLocation(0, 0);
    Type("XY");
    // The two new characters push "ij" off the first line, and it joins the front of "klmn". The
    // caret stays behind the typed text rather than following the overflow.
    EXPECT_EQ(Lines(box), (L{"XYabcdefgh", "ijklmn"}));
    EXPECT_EQ(box.GetCaretLine(), 0u);
    EXPECT_EQ(box.GetCaretIndex(), 2u);
}

TEST_F(EditFixture, CharacterWiderThanTheLineTakesALineOfItsOwn)
{
    // Of the 25 pixels of width the scroll bar takes 20, leaving 5 for characters that need 10.
    // Each line must still accept one character, or the text could never be placed.
    auto& box = Make<UIEditBox>(1, font, 0, false, GERectangle(10.0f, 10.0f, 35.0f, 90.0f), form.get(), 0, 0, 0,
                                true, false, false);
    Watched(box);
    Type("abc");
    EXPECT_EQ(Lines(box), (L{"a", "b", "c"}));
    EXPECT_EQ(box.GetCaretLine(), 2u);
}

TEST_F(EditFixture, EnterSplitsTheLineAndBackspaceJoinsIt)
{
    auto& box = Multi();
    Type("abcdef");
    // The caret stands between c and d, so Enter ends the first line with "\n" and the caret goes
    // to the front of the rest. Backspace there removes that "\n" and puts the caret back at 3.
    box.SetCaretLocation(3, 0);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(Lines(box), (L{"abc\n", "def"}));
    EXPECT_EQ(box.GetCaretLine(), 1u);
    EXPECT_EQ(box.GetCaretIndex(), 0u);
    Tap(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(Lines(box), (L{"abcdef"}));
    EXPECT_EQ(box.GetCaretIndex(), 3u);

    // Enter inside a paragraph above another gives the rest a line of its
    // own; the paragraph below stays as it was.
    Type("\n");
    box.SetText(UWideString("abcdef"));
    box.SetCaretLocation(6, 0);
    Tap(SDL_SCANCODE_RETURN);
    Type("ghi");
    box.SetCaretLocation(3, 0);
    Tap(SDL_SCANCODE_RETURN);
    // The "\n" that closed "abcdef" now closes "def", so "ghi" is not pulled up into the split
    // paragraph.
    EXPECT_EQ(Lines(box), (L{"abc\n", "def\n", "ghi"}));
    box.SetText(UWideString("abc"));
    EXPECT_EQ(Lines(box), (L{"abc"}));
    box.SetText(UWideString("abcdef"));

    // Enter on an empty last line adds a line.
    box.SetCaretLocation(6, 0);
    Tap(SDL_SCANCODE_RETURN);
    Tap(SDL_SCANCODE_RETURN);
    // A text that ends in "\n" has an empty line after it for the caret, so two Enters give three
    // lines.
    EXPECT_EQ(Lines(box), (L{"abcdef\n", "\n", ""}));
    EXPECT_EQ(box.GetCaretLine(), 2u);
}

TEST_F(EditFixture, BackspaceAtAWrappedLineStartAndDeleteAtTheEnd)
{
    auto& box = Multi();
    Type("abcdefghijklm");
    ASSERT_EQ(Lines(box), (L{"abcdefghij", "klm"}));
    // The break before "klm" is a wrap, with no "\n" to remove. Backspace therefore deletes the j
    // that ends the line above, and k moves up into the free place.
    box.SetCaretLocation(0, 1);
    log.names.clear();
    Tap(SDL_SCANCODE_BACKSPACE);
    Step();
    EXPECT_EQ(Lines(box), (L{"abcdefghik", "lm"}));
    EXPECT_EQ(log.Count("1015"), 1u);

    // At (0, 0) nothing happens and nothing fires.
    box.SetCaretLocation(0, 0);
    log.names.clear();
    Tap(SDL_SCANCODE_BACKSPACE);
    Step();
    EXPECT_EQ(log.Count("1015"), 0u);

    // Delete at the end removes nothing but still fires.
    box.SetCaretLocation(2, 1);
    log.names.clear();
    Tap(SDL_SCANCODE_DELETE);
    Step();
    EXPECT_EQ(Lines(box), (L{"abcdefghik", "lm"}));
    EXPECT_EQ(log.Count("1015"), 1u);
}

TEST_F(EditFixture, ThreeLineSelectionDeletedJoinsAndReflows)
{
    auto& box = Multi(6);
    Type("aaaa bbbb cccc dddd eeee ffff");
    ASSERT_EQ(Lines(box), (L{"aaaa bbbb ", "cccc dddd ", "eeee ffff"}));
    // From inside "bbbb" on line 0 to inside "eeee" on line 2.
    box.SelectText(2, 6, 2, 0);
    ASSERT_TRUE(box.GetIsTextSelected());
    UWideString selected;
    box.GetSelectedText(selected);
    EXPECT_EQ(S(selected), "bbb cccc dddd ee");
    log.names.clear();
    Tap(SDL_SCANCODE_DELETE);
    Step();
    // What remains is "aaaa b" joined to "ee ffff", 13 characters in all. That is over ten, so it
    // wraps again after the last space that fits.
    EXPECT_EQ(Lines(box), (L{"aaaa bee ", "ffff"}));
    EXPECT_EQ(box.GetCaretLine(), 0u);
    // The caret lands at the earlier end of the selection, whichever end it was made from.
    EXPECT_EQ(box.GetCaretIndex(), 6u);
    EXPECT_FALSE(box.GetIsTextSelected());
    EXPECT_EQ(log.Count("1015"), 1u);
}

TEST_F(EditFixture, ScrollBarTakesTwentyPixelsOnlyWhileNeeded)
{
    auto& box = Multi(4);
    EXPECT_TRUE(box.GetIsScrollBarShown());
    const float right = box.GetRectangle().GetRight();
    Tap(SDL_SCANCODE_RETURN);
    // The bar is checked after CopyData each time. Two lines fit in four, so the bar goes and the
    // rectangle loses its 20 pixels; the text width stays at ten characters, so no line has to
    // wrap anew.
    box.CopyData();
    EXPECT_FALSE(box.GetIsScrollBarShown());
    EXPECT_FLOAT_EQ(box.GetRectangle().GetRight(), right - 20.0f);
    for (int i = 0; i < 5; ++i) Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(box.GetLineCount(), 7u);
    box.CopyData();
    EXPECT_TRUE(box.GetIsScrollBarShown());
    EXPECT_FLOAT_EQ(box.GetRectangle().GetRight(), right);
    EXPECT_EQ(box.GetScrollBar()->GetSlider()->GetMaxRange(), 3);
    // The caret's line stays in view.
    EXPECT_EQ(box.GetScrollBar()->GetSlider()->GetCurrentRangeValue(), 3);
}

TEST_F(EditFixture, HeldBackspaceRepeatsAfterHalfASecondEveryFiftyMilliseconds)
{
    auto& box = Single();
    Type("abcdefghijklmnopqrstuvwxyz");
    const uint32_t pressedAt = clock.Milliseconds();
    // Pressed without a release, so the key stays down for the whole loop. The press time is read
    // beforehand and all delays are measured from it.
    sdl.Key(SDL_SCANCODE_BACKSPACE, true, eventTime += 10);
    std::vector<uint32_t> deletes;
    unsigned long count = box.GetCharCount();
    // Seventy steps of 10 milliseconds cover 700, enough for the first delete and several repeats.
    // Looking once per step means a delete is seen up to 10 milliseconds late, hence the 500 to
    // 510 window below.
    for (int i = 0; i < 70 && count > 0; ++i) {
        Step(10);
        if (box.GetCharCount() != count) {
            count = box.GetCharCount();
            deletes.push_back(clock.Milliseconds() - pressedAt);
        }
    }
    Key(SDL_SCANCODE_BACKSPACE, false);
    ASSERT_GE(deletes.size(), 4u);
    EXPECT_LE(deletes[0], 10u);
    EXPECT_GE(deletes[1], 500u);
    EXPECT_LE(deletes[1], 510u);
    for (size_t i = 2; i < deletes.size(); ++i) EXPECT_EQ(deletes[i] - deletes[i - 1], 50u);
    EXPECT_TRUE(box.GetCursorOn());
}

TEST_F(EditFixture, EnterFiresOnPressAndRelease)
{
    auto& box = Single();
    Type("x");
    log.names.clear();
    Key(SDL_SCANCODE_RETURN, true);
    Step();
    // The press alone fires both, in this order, although a single-line box takes no line break
    // and its text stays "x". The release adds 1018.
    EXPECT_EQ(log.Joined(), "1009 1015");
    Key(SDL_SCANCODE_RETURN, false);
    Step();
    EXPECT_EQ(log.Joined(), "1009 1015 1018");
    EXPECT_EQ(S(box.GetText(0)), "x");

    // Control+Enter in a multi-line box fires 1009 and adds no line.
    auto& multi = Multi();
    log.names.clear();
    Chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RETURN);
    Step();
    EXPECT_EQ(log.Count("1009"), 1u);
    EXPECT_EQ(multi.GetLineCount(), 1u);
}

// A box whose group is disabled (its page left) gives up the keyboard:
// what is typed after goes to no hidden box.
TEST_F(EditFixture, DisabledGroupsBoxGivesUpTheKeyboard)
{
    auto& box = Single();
    Type("ab");
    // Checked first so that the null found after disabling means the box lost the keyboard, not
    // that it never had it.
    ASSERT_EQ(form->GetKeyboardCaptured(), &box);
    form->GetEntityGroup(0)->Disable();
    // The keyboard is checked only after a step has followed the disabling.
    Step();
    EXPECT_EQ(form->GetKeyboardCaptured(), nullptr);
    Type("cd");
    EXPECT_EQ(S(box.GetText(0)), "ab");
}

TEST_F(EditFixture, ShiftAndControlCombinations)
{
    auto& box = Multi();
    // Control+A on an empty box selects nothing.
    Chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A);
    EXPECT_FALSE(box.GetIsTextSelected());
    EXPECT_EQ(box.GetCaretIndex(), 0u);

    Type("abcdef");
    box.SetCaretLocation(3, 0);
    Chord(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LEFT);
    unsigned long anchor = 0, caret = 0;
    box.GetSelectedTextIndices(anchor, caret);
    // The anchor stays where the selection began and the caret moves, so the anchor can be the
    // larger of the two.
    EXPECT_EQ(anchor, 3u);
    EXPECT_EQ(caret, 2u);
    EXPECT_TRUE(box.GetIsTextSelected());

    Chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_A);
    UWideString all;
    box.GetSelectedText(all);
    EXPECT_EQ(S(all), "abcdef");

    // Control+L removes a line that is not the last and empties the last.
    Tap(SDL_SCANCODE_RIGHT);
    box.SetCaretLocation(6, 0);
    Tap(SDL_SCANCODE_RETURN);
    Type("ghi");
    ASSERT_EQ(Lines(box), (L{"abcdef\n", "ghi"}));
    box.SetCaretLocation(1, 0);
    Chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_L);
    // The first line goes together with its "\n". The next Control+L meets the only line left,
    // which is emptied but kept, so the box still has one line.
    EXPECT_EQ(Lines(box), (L{"ghi"}));
    Chord(SDL_SCANCODE_LCTRL, SDL_SCANCODE_L);
    EXPECT_EQ(Lines(box), (L{""}));
}

TEST_F(EditFixture, ClickInsideACharacterPutsTheCaretBeforeIt)
{
    auto& box = Single();
    Type("abcdef");
    struct Case {
        float x;
        unsigned long index;
    };
    // Characters are 10 wide from x = 10: 'c' spans 30 to 40.
    for (const Case& c : {Case{5.0f, 0}, Case{31.0f, 2}, Case{39.0f, 2}, Case{40.0f, 3}, Case{150.0f, 6}}) {
        // Starting from values no case expects shows that the call really writes both results.
        unsigned long line = 9;
        long index = -1;
        box.CalculateCaretFromMouseLocation(line, index, GE2DPoint(c.x, 15.0f));
        EXPECT_EQ(line, 0u);
        EXPECT_EQ(index, static_cast<long>(c.index)) << c.x;
    }
    MoveTo(39.0f, 15.0f);
    Left(true);
    Left(false);
    EXPECT_EQ(box.GetCaretIndex(), 2u);
}

TEST_F(EditFixture, CountsAreInCharactersOfMultibyteText)
{
    auto& box = Single(5);
    // Two-, three- and four-byte characters count once each.
    Type("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80xyz");
    // The limit counts characters too: three multibyte ones plus x and y make five, so z is
    // refused.
    EXPECT_EQ(box.GetCharCount(), 5u);
    EXPECT_EQ(box.GetCaretIndex(), 5u);
    EXPECT_EQ(S(box.GetText(0)), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80xy");
    // Delete at the front takes the whole first character, Right steps over the next one, and
    // Backspace takes that one whole, which brings the caret back to 0.
    Tap(SDL_SCANCODE_HOME);
    Tap(SDL_SCANCODE_DELETE);
    Tap(SDL_SCANCODE_RIGHT);
    Tap(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(S(box.GetText(0)), "\xF0\x9F\x98\x80xy");
    EXPECT_EQ(box.GetCaretIndex(), 0u);
}

TEST_F(EditFixture, CompositionAtTheCaretAndItsResult)
{
    auto& box = Single();
    Type("ab");
    box.SetCaretLocation(1, 0);
    ASSERT_EQ(box.OpenIMECompositionString(), 0);
    EXPECT_TRUE(box.GetIMEEnabled());
    // The second string holds one attribute byte per character, and the last argument is the caret
    // inside the composition. The text goes in at index 1, so the caret ends at 1 + 1 = 2.
    box.ChangeIMECompositionString(UWideString("xy"), UWideString("\x01\x01"), 1);
    EXPECT_EQ(S(box.GetText(0)), "axyb");
    EXPECT_EQ(box.GetCompositionLength(), 2u);
    EXPECT_EQ(box.GetCaretIndex(), 2u);
    // Each change replaces the previous composition instead of adding to it, so "xy" does not
    // remain beside "xyz".
    box.ChangeIMECompositionString(UWideString("xyz"), UWideString("\x01\x01\x01"), 3);
    EXPECT_EQ(S(box.GetText(0)), "axyzb");
    Step();
    log.names.clear();
    box.AddIMEResultString(UWideString("XY"));
    Step();
    EXPECT_EQ(S(box.GetText(0)), "aXYb");
    // Three for the composition taken out, then one per result character.
    EXPECT_EQ(log.Count("1015"), 5u);
    EXPECT_EQ(box.GetCaretIndex(), 3u);
    // Accepting a result does not end the composing state; that takes the explicit close below,
    // which leaves the result in place.
    EXPECT_TRUE(box.GetIMEEnabled());
    box.CloseIMECompositionString();
    EXPECT_FALSE(box.GetIMEEnabled());
    EXPECT_EQ(S(box.GetText(0)), "aXYb");

    // A numeric box refuses compositions.
    UIEditBox numeric(2, font, 10, true, GERectangle(0, 0, 100, 20), nullptr, 0, 0, 0, false, false, false);
    // 0 reports an opened composition, as above, and 9 a refused one.
    EXPECT_EQ(numeric.OpenIMECompositionString(), 9);
    EXPECT_FALSE(numeric.GetIMEEnabled());
}

TEST_F(EditFixture, BoxWithoutFontOrRoomStaysUsable)
{
    UIEditBox box(1, nullptr, 0, false, GERectangle(0, 0, 30, 5), nullptr, 0, 4, 4, true, false, false);
    for (const char* c : {"a", "b", " ", "c"}) box.UpdateTranslatedKey(c, 1);
    UWideString all;
    // Reading all the text joins the lines, so the check does not depend on where a box without a
    // font breaks them.
    box.GetAllText(all);
    EXPECT_EQ(S(all), "ab c");
    box.CopyData();
    box.DeleteText();
    // Deleting everything leaves one empty line, never none.
    EXPECT_EQ(box.GetLineCount(), 1u);
}

} // namespace

namespace {

// SDL's text events through the window's text input reach the focused box.
TEST_F(EditFixture, WindowTextEventsTypeAndCompose)
{
    auto& box = Single();
    UIWindowTextInput input(manager.get());
    EXPECT_EQ(UIGetTextService(), &input);
    auto typed = [](const char* text) {
        // Zeroing the event and copying at most size minus one bytes keeps the text terminated.
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
        return e;
    };
    auto editing = [](const char* text, int start, int length) {
        SDL_Event e{};
        e.type = SDL_TEXTEDITING;
        std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
        e.edit.start = start;
        e.edit.length = length;
        return e;
    };
    input.OnEvent(typed("ab"));
    Step();
    EXPECT_EQ(S(box.GetText(0)), "ab");
    EXPECT_EQ(log.Count("1015"), 2u);
    input.OnEvent(editing("xyz", 1, 1));
    EXPECT_TRUE(box.GetIMEEnabled());
    EXPECT_EQ(S(box.GetText(0)), "abxyz");
    // The composition begins after "ab" at index 2, and the event's start of 1 puts the caret one
    // character into it.
    EXPECT_EQ(box.GetCaretIndex(), 3u);
    box.CopyData();
    // Committed text ends the composition: "xyz" is taken out, Q goes in at index 2, and the caret
    // follows it to 3.
    input.OnEvent(typed("Q"));
    Step();
    EXPECT_FALSE(box.GetIMEEnabled());
    EXPECT_EQ(S(box.GetText(0)), "abQ");
    EXPECT_EQ(box.GetCaretIndex(), 3u);
}

} // namespace

namespace {

// Character counts and caret indexes agree with ICU's code-point counts.
TEST_F(EditFixture, CountsMatchIcuCodePoints)
{
    auto codePoints = [](const std::string& s) {
        int32_t i = 0, n = 0;
        const int32_t length = static_cast<int32_t>(s.size());
        while (i < length) {
            UChar32 c;
            // U8_NEXT moves i past one whole code point, so n grows once per character whatever
            // its byte length.
            U8_NEXT(s.data(), i, length, c);
            ++n;
        }
        return static_cast<unsigned long>(n);
    };
    const std::string words[] = {"abc", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC\xE2\x82\xAC 5",
                                 "\xF0\x9F\x98\x80\xF0\x9F\x8E\x89!", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"};
    auto& box = Multi();
    for (const std::string& w : words) {
        box.DeleteText();
        Type(w);
        EXPECT_EQ(box.GetCharCount(), codePoints(w)) << w;
        EXPECT_EQ(box.GetCaretIndex(), codePoints(w)) << w;
        Tap(SDL_SCANCODE_LEFT);
        const std::string head(box.GetText(0));
        // The text before the caret is cut by character index. After one Left it must be exactly
        // one code point shorter than the word, which fails if the caret moves by bytes.
        UWideString before = UWideString(head.c_str()).GetSubstring(0, box.GetCaretIndex());
        EXPECT_EQ(codePoints(S(before)), codePoints(w) - 1) << w;
    }
}

} // namespace

namespace {

// The manager's own candidate window opens only for a composing box.
TEST_F(EditFixture, CandidateWindowFollowsTheComposingBox)
{
    auto& box = Single();
    auto* window = static_cast<UIIMECandidate*>(manager->CreateIMECandidateWindow(font));
    ASSERT_EQ(manager->GetCandidateWindow(), window);
    const std::vector<unsigned char> list = UIIMECandidateList::Build({UWideString("one"), UWideString("two")}, 1);
    manager->OpenIMECandidateWindow();
    // Nothing is being composed yet, so the open request has no effect. The same call succeeds
    // once the box has a composition.
    EXPECT_FALSE(manager->GetCandidateWindowOpen());
    ASSERT_EQ(box.OpenIMECompositionString(), 0);
    manager->OpenIMECandidateWindow();
    EXPECT_TRUE(manager->GetCandidateWindowOpen());
    // The window opens one pixel below the box.
    EXPECT_FLOAT_EQ(window->GetIMECandidateRectangle().GetTop(), box.GetRectangle().GetBottom() + 1.0f);
    manager->ChangeIMECandidateWindow(0, 2, list.data());
    ASSERT_EQ(window->GetIMECandidateStrings().size(), 2u);
    // Row numbers start at 1 while the selected row counts from 0, so the second string is
    // labelled 2 and is selected as row 1.
    EXPECT_EQ(S(window->GetIMECandidateStrings()[1]), " 2: two");
    EXPECT_EQ(window->GetSelectedRow(), 1);
    EXPECT_FLOAT_EQ(window->GetIMECandidateRectangle().GetLeft(), box.GetRectangle().GetLeft());
    manager->CloseIMECandidateWindow();
    EXPECT_FALSE(manager->GetCandidateWindowOpen());
}

} // namespace
