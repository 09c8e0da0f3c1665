/*
 * Turns SDL's text events into calls on a sink and wraps the system clipboard. Editing events
 * open, change or close a composition, and committed text either ends the open composition or is
 * split into single characters. One flag remembers whether a composition is open, which keeps open
 * and close calls paired. SDL counts its selection in characters while the sink receives bytes, so
 * the UTF-8 helpers convert between them.
 */
#include "platform/window/TextInput.h"

#include <SDL.h>

#include <cstring>

namespace platform::window {

// The first byte gives the expected length and the following bytes must be continuations. C3 A9
// counts as 2, but C3 41 as 1, so a broken sequence is passed over byte by byte. The terminator is
// no continuation, so a cut-off sequence is not read past its end.
unsigned CharacterBytes(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (p[0] == 0) return 0;
    unsigned n = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF)
        n = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4)
        n = 4;
    for (unsigned i = 1; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return n;
}

namespace {

// Bytes of the first `chars` characters of text (stopping at its end).
size_t BytesOf(const char* text, long chars)
{
    size_t at = 0;
    for (long i = 0; i < chars; ++i) {
        const unsigned n = CharacterBytes(text + at);
        if (n == 0) break;
        at += n;
    }
    return at;
}

} // namespace

void TextInputTranslator::OnEvent(const SDL_Event& event)
{
    if (mSink == nullptr) return;
    if (event.type == SDL_TEXTEDITING) {
        const char* text = event.edit.text;
        const size_t size = strnlen(text, sizeof event.edit.text);
        // Empty editing text means the composition is gone; the sink hears of it only if one was
        // open.
        if (size == 0) {
            if (mComposing) mSink->OnCompositionClose();
            mComposing = false;
            return;
        }
        if (!mComposing) mSink->OnCompositionOpen();
        mComposing = true;
        const std::string composition(text, size);
        const long start = event.edit.start < 0 ? 0 : event.edit.start;
        const long length = event.edit.length < 0 ? 0 : event.edit.length;
        // For "aéb" with start 1 and length 1, from is 1 and to is 3, so the four attribute bytes
        // are 0 1 1 0 and the cursor is 1.
        const size_t from = BytesOf(composition.c_str(), start);
        const size_t to = BytesOf(composition.c_str(), start + length);
        std::string attributes(size, '\0');
        for (size_t i = from; i < to && i < size; ++i) attributes[i] = '\1';
        mSink->OnCompositionChange(composition, attributes, from);
        return;
    }
    if (event.type == SDL_TEXTINPUT) {
        const std::string text(event.text.text, strnlen(event.text.text, sizeof event.text.text));
        // The committed text goes to the sink whole, before the close, and not again as single
        // characters.
        if (mComposing) {
            mSink->OnCompositionResult(text);
            mSink->OnCompositionClose();
            mComposing = false;
            return;
        }
        // The text holds no terminator within its size, so n is at least 1 and the loop advances.
        for (size_t at = 0; at < text.size();) {
            const unsigned n = CharacterBytes(text.c_str() + at);
            const std::string one = text.substr(at, n);
            mSink->OnCharacter(one.c_str());
            at += n;
        }
    }
}

bool SetClipboardText(const std::string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

bool GetClipboardText(std::string& out)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return false;
    out = text;
    // SDL allocated this string, so SDL's own free must release it.
    SDL_free(text);
    return true;
}

void CancelComposition()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    // The translator's flag is not changed here; it follows the events OnEvent receives.
    SDL_StopTextInput();
    SDL_StartTextInput();
}

} // namespace platform::window
