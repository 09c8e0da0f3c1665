#pragma once
// Typed text, input-method compositions and the clipboard of the main
// window, over SDL's text events. A translator listens to the event pump and
// hands a sink one call per typed character (UTF-8) and the stages of a
// composition: opened, changed (its text, one attribute byte per text byte
// - 1 for the bytes of SDL's selected range, 0 otherwise - and the cursor in
// bytes), its result, closed.

#include <string>

#include "platform/window/EventPump.h"

namespace platform::window {

class TextInputSink {
public:
    virtual ~TextInputSink() = default;
    virtual void OnCharacter(const char* utf8) = 0;
    virtual void OnCompositionOpen() = 0;
    virtual void OnCompositionChange(const std::string& text, const std::string& attributes,
                                     unsigned long cursorBytes) = 0;
    virtual void OnCompositionResult(const std::string& text) = 0;
    virtual void OnCompositionClose() = 0;
};

class TextInputTranslator : public EventListener {
public:
    explicit TextInputTranslator(TextInputSink* sink) : mSink(sink) {}
    void OnEvent(const SDL_Event& event) override;
    bool GetComposing() const { return mComposing; }

private:
    TextInputSink* mSink;
    bool mComposing = false;
};

// The byte count of the UTF-8 character that starts at `text` (1 for a byte
// that starts no well-formed sequence); 0 at the terminator.
unsigned CharacterBytes(const char* text);

// Plain text on the system clipboard. False when the clipboard cannot be
// reached (no video, no text).
bool SetClipboardText(const std::string& text);
bool GetClipboardText(std::string& out);
// Drops the open composition: text input is stopped and started again.
void CancelComposition();

} // namespace platform::window
