// Typed text and compositions from SDL's text events, and the clipboard
// (under a display server).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/TextInput.h"

namespace {

using namespace platform::window;

// Turns each callback into one string, so a test can compare the order and the content of all
// calls as a single vector.
struct Recorder : TextInputSink {
    std::vector<std::string> calls;
    void OnCharacter(const char* utf8) override { calls.push_back(std::string("char ") + utf8); }
    void OnCompositionOpen() override { calls.push_back("open"); }
    void OnCompositionChange(const std::string& text, const std::string& attributes,
                             unsigned long cursor) override
    {
        std::string a;
        // Attributes arrive as small numbers rather than characters; adding '0' makes them
        // printable, so the bytes 0, 1, 1, 0 become "0110".
        for (char c : attributes) a += char('0' + c);
        calls.push_back("change " + text + " " + a + " " + std::to_string(cursor));
    }
    void OnCompositionResult(const std::string& text) override { calls.push_back("result " + text); }
    void OnCompositionClose() override { calls.push_back("close"); }
};

// Builds a text event as SDL would queue it. The event starts zeroed and the copy stops one byte
// short of the array, so the text stays terminated even when it is cut.
SDL_Event Typed(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    return e;
}

// Builds an edit event; start and length count characters, not bytes, and are passed on unchecked
// so that tests can give ranges outside the text.
SDL_Event Editing(const char* text, int start, int length)
{
    SDL_Event e{};
    e.type = SDL_TEXTEDITING;
    std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
    e.edit.start = start;
    e.edit.length = length;
    return e;
}

TEST(TextInput, TypedTextComesOneCharacterAtATime)
{
    Recorder r;
    TextInputTranslator t(&r);
    // Two-, three- and four-byte characters and a stray continuation byte.
    t.OnEvent(Typed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80z"));
    // The stray 0x80 after the four-byte character is delivered on its own and does not swallow
    // the "z" behind it.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"char a", "char \xC3\xA9", "char \xE2\x82\xAC",
                                                 "char \xF0\x9F\x98\x80", "char \x80", "char z"}));
}

TEST(TextInput, CompositionStagesWithTheSelectedRangeAsAttributes)
{
    Recorder r;
    TextInputTranslator t(&r);
    // "k\xC3\xA9y": the selection covers the two-byte character.
    t.OnEvent(Editing("k\xC3\xA9y", 1, 1));
    // Character 4 is the end of a text of four characters and five bytes, so the sink gets cursor
    // 5 and no marked byte. The edit before it marks both bytes of the accented letter, giving
    // 0110.
    t.OnEvent(Editing("k\xC3\xA9yz", 4, 0));
    EXPECT_TRUE(t.GetComposing());
    // Text that arrives during a composition is its result: it is passed on whole, followed by the
    // close, and not as single characters.
    t.OnEvent(Typed("\xE2\x82\xAC"));
    EXPECT_FALSE(t.GetComposing());
    // An empty edit without a composition says nothing.
    t.OnEvent(Editing("", 0, 0));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"open", "change k\xC3\xA9y 0110 1", "change k\xC3\xA9yz 00000 5",
                                                 "result \xE2\x82\xAC", "close"}));
    r.calls.clear();
    // The range is clamped to the text: start -3 becomes 0 and length 99 stops at the end, so both
    // bytes are marked. The empty edit that follows closes the composition without a result.
    t.OnEvent(Editing("ab", -3, 99));
    t.OnEvent(Editing("", 0, 0));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"open", "change ab 11 0", "close"}));
}

TEST(TextInput, EventsReachTheTranslatorThroughThePump)
{
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "dummy", 0);
    ASSERT_TRUE(StartVideo());
    Recorder r;
    TextInputTranslator t(&r);
    AddEventListener(&t);
    SDL_Event e = Typed("hi");
    // SDL copies the event into its queue; the translator sees it only when PumpEvents runs.
    SDL_PushEvent(&e);
    PumpEvents();
    // The translator is a local object, so it is taken off the pump before it goes out of scope.
    RemoveEventListener(&t);
    StopVideo();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"char h", "char i"}));
}

TEST(TextInput, ClipboardRoundTrip)
{
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server (DISPLAY unset)";
    setenv("SDL_VIDEODRIVER", "x11", 0);
    ASSERT_TRUE(StartVideo());
    // The clipboard needs a window of the program's own on X11.
    WindowHandle w = CreateWindow("clipboard", 64, 64, false);
    ASSERT_NE(w, nullptr);
    const std::string text = "copy \xE2\x82\xAC 1";
    ASSERT_TRUE(SetClipboardText(text));
    std::string back;
    EXPECT_TRUE(GetClipboardText(back));
    EXPECT_EQ(back, text);
    // No composition is open at this point, so the call only has to return.
    CancelComposition();
    DestroyWindow(w);
    StopVideo();
}

} // namespace
