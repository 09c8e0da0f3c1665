#pragma once
// The game's modal message box: a message and up to three buttons, or one
// button and a text field. Five kinds: OK, Yes/No, Yes/No/Cancel, text
// input and Cancel only. The callback of the button that closed the box
// runs on the interface thread once the box has left the form stack; then
// the box is deleted. A box closed while still on the stack (covered) is
// neither called back nor deleted.

#include <string>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/util/UWideString.h"

class UIBackground;
class UIEditBox;
class UITextLabel;

using ZVUIFErrorFunction = void (*)(void* data);

// The first button (OK or Yes): pops the top form when released.
class ZVUIFEBOK : public UIButton {
public:
    ZVUIFEBOK(UIForm* form, unsigned long id);
    void ButtonUp() override;

    ZVUIFErrorFunction mCallback = nullptr;
    void* mCallbackData = nullptr;
    bool mPressed = false;
};

// The second and third buttons: pop down to their target (null: the top).
class ZVUIFEBCancel : public UIButton {
public:
    ZVUIFEBCancel(UIForm* form, unsigned long id);
    void ButtonUp() override;

    ZVUIFErrorFunction mCallback = nullptr;
    void* mCallbackData = nullptr;
    UIForm* mPopTarget = nullptr;
    bool mPressed = false;
};

class ZVUIFError : public UIForm {
public:
    enum Kind : uint32_t { kOk = 0, kYesNo = 1, kYesNoCancel = 2, kTextInput = 3, kCancelOnly = 4 };
    // Control indices.
    enum : unsigned long { kMessage = 0, kOkButton = 1, kNoButton = 2, kCancelButton = 3, kEditBox = 4 };

    explicit ZVUIFError(UIManager* manager);
    ~ZVUIFError() override;

    // Each fills a new box and posts it for pushing; null texts take the
    // string table's defaults.
    void OpenOk(const UWideString& message, unsigned long alignment, void* data, ZVUIFErrorFunction ok, bool showOk,
                const UWideString* okText);
    void OpenYesNo(const UWideString& message, unsigned long alignment, void* data, ZVUIFErrorFunction yes,
                   ZVUIFErrorFunction no, const UWideString* yesText, const UWideString* noText);
    void OpenYesNoCancel(const UWideString& message, unsigned long alignment, void* data, ZVUIFErrorFunction yes,
                         ZVUIFErrorFunction no, const UWideString* yesText, const UWideString* noText,
                         const UWideString* cancelText);
    // The callback receives the typed text (a zero-terminated string).
    void OpenTextInput(const UWideString& message, unsigned long alignment, ZVUIFErrorFunction ok, bool password);
    void OpenCancelOnly(const UWideString& message, unsigned long alignment, void* data, ZVUIFErrorFunction cancel,
                        UIForm* popTarget);

    void Open() override;
    void Close() override;

    Kind GetKind() const { return mKind; }
    ZVUIFEBOK* GetOkButton() const { return mOk; }
    ZVUIFEBCancel* GetNoButton() const { return mNo; }
    ZVUIFEBCancel* GetCancelButton() const { return mCancel; }
    UIEditBox* GetEditBox() const { return mEditBox; }
    UITextLabel* GetMessageLabel() const { return mError; }
    const UWideString& GetMessage() const { return mMessage; }
    const UWideString& GetFirstButtonText() const { return mFirstButtonText; }
    const UWideString& GetSecondButtonText() const { return mSecondButtonText; }

private:
    void Begin(const UWideString& message, unsigned long alignment, Kind kind);
    void Show(UIControl* control, bool shown);
    void Place(UIControl* control, float left, float right, float top, float bottom);
    UWideString Text(const UWideString* given, long defaultID) const;

    UWideString mMessage;
    UWideString mFirstButtonText;
    UWideString mSecondButtonText;
    UWideString mThirdButtonText;
    ZVUIFEBOK* mOk = nullptr;
    ZVUIFEBCancel* mNo = nullptr;
    ZVUIFEBCancel* mCancel = nullptr;
    UITextLabel* mError = nullptr;
    Kind mKind = kOk;
    UIBackground* mBackground = nullptr;
    UIEditBox* mEditBox = nullptr;
    // The typed text handed to the text-input callback; lives until the box goes.
    std::string mEnteredText;
};
