/*
 * Runs a modal message box from filling to answer. An opener stores the texts, callbacks and kind,
 * hides the controls that kind does not use and posts the form for pushing; Open then lays out the
 * controls from the window's current size. A released button marks itself as pressed and posts a
 * pop. Close looks for that mark, packs the matching callback and argument into a record and posts
 * it to the interface. The kind links these steps: Open picks the layout by it, and Close picks
 * the callback's argument.
 */
#include "halvenmoor/uishell/ZVUIFError.h"

#include <cmath>

#include "corvane/error/ESError.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIEntityGroup.h"
#include "corvane/ui/UIFont.h"
#include "corvane/ui/UIFontTable.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextObject.h"
#include "corvane/util/UResourceFile.h"
#include "halvenmoor/uishell/ZVFonts.h"
#include "halvenmoor/uishell/ZVUserInterface.h"
#include "halvenmoor/world/ZVWorldServices.h"

namespace {

// Default texts of the string table.
constexpr long kOkText = 30228;
constexpr long kYesText = 30288;
constexpr long kNoText = 30289;
constexpr long kCancelText = 30225;
// The box's background in the background table, and the buttons' one.
constexpr unsigned long kBoxBackground = 195;
constexpr unsigned long kButtonBackgroundEntry = 13;
// The buttons' font in the font table.
constexpr unsigned long kButtonFont = 4;

// The label's shade and the buttons' text colour.
const GEColor kShadeColour(0.08f, 0.07f, 0.05f);
const GEColor kButtonTextColour(0.96f, 0.90f, 0.72f);

// The buttons' texts, in the button text colour: the box's button font
// sized to the button (its height less the two margins); the interface's
// bold serif face at 16 points where the table has no such font; null (the
// button's own look) when neither is made.
const UIStyledText* ButtonStyle(UIStyledText& style, UIManager* manager, unsigned long size)
{
    // The table's font comes with a reference of ours; the style keeps its own.
    if (UIFont* sized = manager != nullptr && size > 0 ? UIFontTable::CreateClosestFont(manager, kButtonFont, size)
                                                       : nullptr) {
        style.SetFont(sized);
        sized->Dereference();
    } else if (UIFont* font = ZVGetFont(ZVFontFace::Serif, true, 16)) {
        style.SetFont(font);
    } else {
        return nullptr;
    }
    style.SetFgColor(kButtonTextColour);
    style.SetFlag(UIStyledText::kTransparent, true);
    return &style;
}

// Buttons lie between these heights of the main window.
constexpr float kButtonTop = 0.58333f, kButtonBottom = 0.63333f;
constexpr float kLeft = 0.30625f, kRight = 0.69375f;
// The box itself.
constexpr float kBoxLeft = 0.28125f, kBoxRight = 0.71875f, kBoxTop = 1.0f / 3.0f, kBoxBottom = 2.0f / 3.0f;

// The pop is posted and not made on the spot, because the button that calls this belongs to a form
// that is about to close. Without an interface nothing happens and the box stays as it is.
void PostPop(UIForm* target)
{
    if (gUserInterface != nullptr) gUserInterface->PostPopForm(target, true);
}

} // namespace

ZVUIFEBOK::ZVUIFEBOK(UIForm* form, unsigned long id)
    : UIButton(id, nullptr, nullptr, nullptr, GERectangle(0L, 0L, 49L, 19L), form, id, 0, 0, 0, false)
{
}

void ZVUIFEBOK::ButtonUp()
{
    // Close finds the callback to run through this flag, so it must be set before the pop is
    // posted. Nothing in the button or the box clears it again, which makes a box good for one
    // answer.
    mPressed = true;
    UIButton::ButtonUp();
    PostPop(nullptr);
}

ZVUIFEBCancel::ZVUIFEBCancel(UIForm* form, unsigned long id)
    : UIButton(id, nullptr, nullptr, nullptr, GERectangle(0L, 0L, 49L, 19L), form, id, 0, 0, 0, false)
{
}

void ZVUIFEBCancel::ButtonUp()
{
    mPressed = true;
    UIButton::ButtonUp();
    // The target stays null for No and for the Cancel of the three-button box, which pops the top
    // form. OpenCancelOnly is the one opener that sets it.
    PostPop(mPopTarget);
}

ZVUIFError::ZVUIFError(UIManager* manager) : UIForm(7, 1, manager, 0xFFFFFFFFul, true)
{
    const unsigned long windowHeight = manager != nullptr ? manager->GetWindowHeight() : 0;
    // The message font scales with the window, 24 pixels at a height of 1200, rounded to the
    // nearest whole number: a height of 768 gives 15.36, so 15.
    const auto height = static_cast<unsigned long>(std::floor(24.0 * windowHeight / 1200.0 + 0.5));
    UIFont* font = manager != nullptr ? UIFontTable::CreateClosestFont(manager, 28, height) : nullptr;
    // The rectangles given to the controls here are provisional. Open places each control that the
    // box's kind shows. The controls are added in the order of their index constants.
    mError = new UITextLabel(font, kMessage, GERectangle(0L, 0L, 279L, 134L), this, 2, kMessage, 0, 0, 0);
    ES_VERIFY(this->mError);
    // White text over a faint shade.
    UIStyledText white(*mError->GetGEText());
    // The style starts as a copy of the label's own, so that the font chosen above is kept and
    // just the colour and the transparency differ.
    white.SetFgColor(GEColor(1.0f, 1.0f, 1.0f));
    white.SetFlag(UIStyledText::kTransparent, true);
    mError->ChangeGEText(&white);
    mError->GetTextObject()->SetDefaultText(&white, false);
    mError->SetBgColor(kShadeColour);
    mError->SetBgOpacity(0.3f);
    mError->SetAlignment(2);
    AddControl(mError, 0);
    mOk = new ZVUIFEBOK(this, kOkButton);
    ES_VERIFY(this->mOk);
    AddControl(mOk, 0);
    mNo = new ZVUIFEBCancel(this, kNoButton);
    ES_VERIFY(this->mNo);
    AddControl(mNo, 0);
    mCancel = new ZVUIFEBCancel(this, kCancelButton);
    ES_VERIFY(this->mCancel);
    AddControl(mCancel, 0);
    mEditBox = new UIEditBox(kEditBox, font, 50, false, GERectangle(0L, 0L, 219L, 23L), this, kEditBox, 0, 0, false,
                             false, false);
    ES_VERIFY(this->mEditBox);
    AddControl(mEditBox, 0);
    // Gives back the reference that came with CreateClosestFont, now that both users of the font,
    // the label and the edit box, have been made with it.
    if (font != nullptr) font->Dereference();
    // A form not made from the forms table starts with its groups off: the
    // box's buttons take the mouse only once their group is on.
    if (UIEntityGroup* group = GetEntityGroup(0)) group->Enable();
    // The box covers the screen's middle, as fractions of it: only what lies
    // wholly under it stops being drawn, so the screen it was opened over
    // (the game's own) stays in view around it.
    UILayoutUtility layout;
    layout.SetLeft(4, kBoxLeft);
    layout.SetRight(4, kBoxRight);
    layout.SetTop(4, kBoxTop);
    layout.SetBottom(4, kBoxBottom);
    SetLayout(layout);
    // The rectangle is worked out at once from the same fractions as the layout. In a window of
    // 1024 by 768 the box spans 288 to 736 across and about 256 to 512 down.
    if (manager != nullptr) {
        GERectangle box;
        layout.CalculateRectangle(GERectangle(0.0f, 0.0f, static_cast<float>(manager->GetWindowWidth()),
                                              static_cast<float>(manager->GetWindowHeight())),
                                  box, false);
        SetRectangle(box);
    }
    // The entry is looked up only when the table is long enough to hold it; otherwise the box has
    // no background and mBackground stays null.
    if (manager != nullptr && kBoxBackground < UIBackgroundTable::GetArraySize()) {
        mBackground = manager->CreateBackground(UIBackgroundTable::GetUIBackgroundTable(kBoxBackground), this);
        if (mBackground != nullptr) AddBackground(mBackground);
    }
}

ZVUIFError::~ZVUIFError()
{
    // This body runs before the base's destructor, so each control leaves group 0, where the
    // constructor put it, while the form is still whole, and is deleted by the box itself.
    for (UIControl* control : {static_cast<UIControl*>(mError), static_cast<UIControl*>(mOk),
                               static_cast<UIControl*>(mNo), static_cast<UIControl*>(mCancel),
                               static_cast<UIControl*>(mEditBox)}) {
        RemoveControl(control, 0);
        delete control;
    }
}

UWideString ZVUIFError::Text(const UWideString* given, long defaultID) const
{
    // Only a null pointer asks for the default; an empty text that is passed in is used as it is.
    // Without a manager or a string table the result is the default-constructed text.
    if (given != nullptr) return *given;
    UWideString text;
    if (GetManager() != nullptr && GetManager()->GetStringTable() != nullptr)
        GetManager()->GetStringTable()->GetString(defaultID, text);
    return text;
}

void ZVUIFError::Show(UIControl* control, bool shown) { control->SetDisplayMode(shown ? 1 : 0); }

void ZVUIFError::Begin(const UWideString& message, unsigned long alignment, Kind kind)
{
    mKind = kind;
    // The message is kept as well as shown, because Open sets the label's text again after placing
    // it.
    mMessage = message;
    mError->SetText(message);
    mError->SetAlignment(alignment);
}

void ZVUIFError::OpenOk(const UWideString& message, unsigned long alignment, void* data, ZVUIFErrorFunction ok,
                        bool showOk, const UWideString* okText)
{
    Begin(message, alignment, kOk);
    mFirstButtonText = Text(okText, kOkText);
    mOk->mCallback = ok;
    mOk->mCallbackData = data;
    // With showOk false no button is visible at all, so the box has to be popped from elsewhere.
    Show(mOk, showOk);
    Show(mNo, false);
    Show(mCancel, false);
    Show(mEditBox, false);
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(this, false);
}

void ZVUIFError::OpenYesNo(const UWideString& message, unsigned long alignment, void* data, ZVUIFErrorFunction yes,
                           ZVUIFErrorFunction no, const UWideString* yesText, const UWideString* noText)
{
    Begin(message, alignment, kYesNo);
    mFirstButtonText = Text(yesText, kYesText);
    mSecondButtonText = Text(noText, kNoText);
    // Both answers get the same data pointer; the two functions are what tells Yes from No.
    mOk->mCallback = yes;
    mOk->mCallbackData = data;
    mNo->mCallback = no;
    mNo->mCallbackData = data;
    Show(mOk, true);
    Show(mNo, true);
    Show(mCancel, false);
    Show(mEditBox, false);
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(this, false);
}

void ZVUIFError::OpenYesNoCancel(const UWideString& message, unsigned long alignment, void* data,
                                 ZVUIFErrorFunction yes, ZVUIFErrorFunction no, const UWideString* yesText,
                                 const UWideString* noText, const UWideString* cancelText)
{
    // Yes and No are set up exactly as in the two-button box. Cancel gets no callback, so its
    // answer carries the null function the button was made with. Open reads the kind and the third
    // text set below.
    OpenYesNo(message, alignment, data, yes, no, yesText, noText);
    mKind = kYesNoCancel;
    mThirdButtonText = Text(cancelText, kCancelText);
    Show(mCancel, true);
}

void ZVUIFError::OpenTextInput(const UWideString& message, unsigned long alignment, ZVUIFErrorFunction ok,
                               bool password)
{
    Begin(message, alignment, kTextInput);
    mFirstButtonText = Text(nullptr, kOkText);
    mOk->mCallback = ok;
    // The typed text is handed over when the box closes.
    mOk->mCallbackData = nullptr;
    Show(mOk, true);
    Show(mEditBox, true);
    Show(mNo, false);
    Show(mCancel, false);
    // Tabbing is switched on and the tab stop set to the edit box in this opener alone, the only
    // one that shows a field to type in.
    SetTabbing(true);
    SetTabStop(kEditBox);
    mEditBox->SetIsPasswordBox(password);
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(this, false);
}

void ZVUIFError::OpenCancelOnly(const UWideString& message, unsigned long alignment, void* data,
                                ZVUIFErrorFunction cancel, UIForm* popTarget)
{
    Begin(message, alignment, kCancelOnly);
    // The text goes in the first slot although the third button shows it; Open reads the first
    // slot for this kind.
    mFirstButtonText = Text(nullptr, kCancelText);
    mCancel->mCallback = cancel;
    mCancel->mCallbackData = data;
    mCancel->mPopTarget = popTarget;
    Show(mCancel, true);
    Show(mOk, false);
    Show(mNo, false);
    Show(mEditBox, false);
    if (gUserInterface != nullptr) gUserInterface->PostPushForm(this, false);
}

void ZVUIFError::Place(UIControl* control, float left, float right, float top, float bottom)
{
    const float width = GetManager() != nullptr ? static_cast<float>(GetManager()->GetWindowWidth()) : 0.0f;
    const float height = GetManager() != nullptr ? static_cast<float>(GetManager()->GetWindowHeight()) : 0.0f;
    // Turns window fractions into pixels. At a width of 1024 the Yes button of the two-button box
    // runs from 313.6 to 508.8 and No starts at 515.2. Without a manager both sizes are 0 and the
    // rectangle collapses to a point.
    control->SetRectangle(GERectangle(left * width, top * height, right * width, bottom * height));
    control->SetDirty(true);
}

void ZVUIFError::Open()
{
    UIForm::Open();
    // The margin inside the controls, from the main window's height.
    const unsigned long windowHeight = GetManager() != nullptr ? GetManager()->GetWindowHeight() : 0;
    // The margin is rounded up and the button height down, so the text never gets more room than
    // there is. At a height of 768 the margin is 6.4, so 7, the button 38.4, so 38, and the font
    // size 38 - 14 = 24.
    const auto margin = static_cast<unsigned long>(std::ceil(windowHeight * 10.0 / 1200.0));
    const double buttonHeight = std::floor((kButtonBottom - kButtonTop) * static_cast<float>(windowHeight));
    const double fontSize = buttonHeight - 2.0 * static_cast<double>(margin);
    UIStyledText style;
    // In a very low window the size can fall below zero, which must not be converted to an
    // unsigned number. At a height of 30 it is 1 - 2 = -1; the 0 passed instead makes ButtonStyle
    // skip the table's font.
    const UIStyledText* buttons =
        ButtonStyle(style, GetManager(), fontSize > 1.0 ? static_cast<unsigned long>(fontSize) : 0);
    switch (mKind) {
    case kOk:
        Place(mOk, kLeft, kRight, kButtonTop, kButtonBottom);
        Place(mError, kLeft, kRight, 0.36667f, 0.56667f);
        mOk->SetText(mFirstButtonText, buttons);
        break;
    case kYesNo:
    case kYesNoCancel:
        if (mKind == kYesNo) {
            Place(mOk, kLeft, 0.496875f, kButtonTop, kButtonBottom);
            Place(mNo, 0.503125f, kRight, kButtonTop, kButtonBottom);
        } else {
            // Three buttons of 0.125 of the width each, with gaps of 0.00625, the same gap as
            // between the two buttons above.
            Place(mOk, kLeft, 0.43125f, kButtonTop, kButtonBottom);
            Place(mNo, 0.4375f, 0.5625f, kButtonTop, kButtonBottom);
            Place(mCancel, 0.56875f, kRight, kButtonTop, kButtonBottom);
            mCancel->SetText(mThirdButtonText, buttons);
        }
        Place(mError, kLeft, kRight, 0.36667f, 0.56667f);
        mOk->SetText(mFirstButtonText, buttons);
        mNo->SetText(mSecondButtonText, buttons);
        break;
    case kTextInput:
        Place(mOk, kLeft, kRight, kButtonTop, kButtonBottom);
        // The message starts lower than in the other kinds to leave the strip above it to the edit
        // box.
        Place(mError, kLeft, kRight, 0.43333f, 0.56667f);
        Place(mEditBox, kLeft, kRight, 0.36667f, 0.41667f);
        mOk->SetText(mFirstButtonText, buttons);
        break;
    case kCancelOnly:
        Place(mCancel, kLeft, kRight, kButtonTop, kButtonBottom);
        Place(mError, kLeft, kRight, 0.36667f, 0.56667f);
        mCancel->SetText(mFirstButtonText, buttons);
        break;
    }
    mError->SetText(mMessage);
    if (GetManager() != nullptr && kButtonBackgroundEntry < UIBackgroundTable::GetArraySize()) {
        // Each control gets a background of its own, made anew in every round. The message label
        // takes one too, and so do buttons that are hidden; the edit box does not.
        for (UIControl* control : {static_cast<UIControl*>(mNo), static_cast<UIControl*>(mError),
                                   static_cast<UIControl*>(mOk), static_cast<UIControl*>(mCancel)}) {
            UIBackground* background = GetManager()->CreateBackground(
                UIBackgroundTable::GetUIBackgroundTable(kButtonBackgroundEntry), this);
            if (background != nullptr) control->SetUIBackground(background);
        }
    }
}

void ZVUIFError::Close()
{
    // The record is posted even when no button was pressed, for instance when something else
    // popped the box; it then keeps the values it was made with.
    auto* record = new ZVUICallback;
    if (mOk->mPressed) {
        record->mFunction = mOk->mCallback;
        if (mKind == kTextInput) {
            // The record holds a bare pointer into this string and is used after Close has
            // returned, so the text must live in the box and not in a local. Changing the string
            // before the callback has run could leave the pointer dangling.
            mEnteredText = mEditBox->GetText(0);
            record->mArgument = mEnteredText.data();
        } else {
            record->mArgument = mOk->mCallbackData;
        }
    } else if (mNo->mPressed) {
        record->mFunction = mNo->mCallback;
        record->mArgument = mNo->mCallbackData;
    } else if (mCancel->mPressed) {
        record->mFunction = mCancel->mCallback;
        record->mArgument = mCancel->mCallbackData;
    }
    // Posting hands the record over to the interface; with no interface to take it, it is deleted
    // here.
    if (gUserInterface != nullptr) gUserInterface->PostCallbackUnlessFormOnStack(this, record);
    else delete record;
    UIForm::Close();
}
