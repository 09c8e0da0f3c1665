#include "corvane/ui/UIWindowTextInput.h"

#include "corvane/ui/UIManager.h"

UIWindowTextInput::UIWindowTextInput(UIManager* manager) : mManager(manager), mTranslator(this)
{
    platform::window::AddEventListener(&mTranslator);
    UISetTextService(this);
}

UIWindowTextInput::~UIWindowTextInput()
{
    platform::window::RemoveEventListener(&mTranslator);
    if (UIGetTextService() == this) UISetTextService(nullptr);
}

void UIWindowTextInput::OnCharacter(const char* utf8)
{
    if (mManager != nullptr) mManager->UpdateTranslatedKey(utf8, 1);
}

void UIWindowTextInput::OnCompositionOpen()
{
    if (mManager != nullptr) mManager->OpenIMECompositionString();
}

void UIWindowTextInput::OnCompositionChange(const std::string& text, const std::string& attributes,
                                            unsigned long cursorBytes)
{
    if (mManager == nullptr) return;
    // Text strings end at a zero byte: a byte outside the selected range goes
    // over as 2 (a clause that is not the target), which draws the same.
    std::string bytes = attributes;
    for (char& b : bytes)
        if (b == 0) b = 2;
    const UWideString codes(bytes.c_str());
    mManager->ChangeIMECompositionString(UWideString(text.c_str()), codes, cursorBytes);
}

void UIWindowTextInput::OnCompositionResult(const std::string& text)
{
    if (mManager != nullptr) mManager->AddIMEResultString(UWideString(text.c_str()));
}

void UIWindowTextInput::OnCompositionClose()
{
    if (mManager != nullptr) mManager->CloseIMECompositionString();
}

void UIWindowTextInput::SetClipboardText(const UWideString& text)
{
    platform::window::SetClipboardText(static_cast<const char*>(text));
}

bool UIWindowTextInput::GetClipboardText(UWideString& out)
{
    std::string text;
    if (!platform::window::GetClipboardText(text)) return false;
    out = text.c_str();
    return true;
}

void UIWindowTextInput::CancelComposition() { platform::window::CancelComposition(); }
