#pragma once
// Joins the main window's text input to a UI manager: typed characters go to
// UpdateTranslatedKey one at a time, compositions to the manager's IME
// operations, and the edit boxes' clipboard and composition cancelling to
// the window. Installing it makes it the toolkit's text service; it listens
// to the event pump while it lives.
#include <memory>
#include <string>

#include "corvane/ui/UIEditBox.h"
#include "platform/window/TextInput.h"

class UIManager;

class UIWindowTextInput : public platform::window::TextInputSink, public UITextService {
public:
    explicit UIWindowTextInput(UIManager* manager);
    ~UIWindowTextInput() override;
    UIWindowTextInput(const UIWindowTextInput&) = delete;
    UIWindowTextInput& operator=(const UIWindowTextInput&) = delete;

    // Text events handed in directly (the pump hands them in as well).
    void OnEvent(const SDL_Event& event) { mTranslator.OnEvent(event); }

    void OnCharacter(const char* utf8) override;
    void OnCompositionOpen() override;
    void OnCompositionChange(const std::string& text, const std::string& attributes,
                             unsigned long cursorBytes) override;
    void OnCompositionResult(const std::string& text) override;
    void OnCompositionClose() override;

    void SetClipboardText(const UWideString& text) override;
    bool GetClipboardText(UWideString& out) override;
    void CancelComposition() override;

private:
    UIManager* mManager;
    platform::window::TextInputTranslator mTranslator;
};
