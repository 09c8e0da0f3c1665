/*
 * Joins a drop-down list box to a closed face, which is a read-only label, an edit box or a plain
 * button, and passes input, layout and drawing on to these parts. The list keeps its own selection
 * while the user browses; mCurrentSelection is the combo box's copy, which Commit takes over
 * before ChangeSelection shows the text and fires 1003. Opening grows the control's rectangle over
 * the list, makes it the form's popup and captures mouse and keyboard; closing shrinks it back to
 * the face. CopyData has to run before the two draw calls, because it decides whether they include
 * the list. The file variant fills the list from search directories and can delete the file behind
 * the selected entry.
 */
#include "corvane/ui/UIComboBox.h"

#include <cmath>
#include <cstring>

#include "corvane/file/FSFileSpec.h"
#include "corvane/file/FSPath.h"

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"

namespace {
constexpr unsigned long kComboBoxType = 3;
}

// Builds the form with a text box: type 1 gives a read-only label, any other value an edit box.
// The base class gets zero borders because the borders belong to the parts.
UIComboBox::UIComboBox(unsigned long id, unsigned long textBoxType, std::vector<UWideString>& strings,
                       const UIStyledText* text, const GERectangle& R, unsigned long listBoxHeight, UIForm* form,
                       unsigned long index, unsigned long maxChars, unsigned long wB, unsigned long hB,
                       unsigned long parserKind)
    : UIControl(kComboBoxType, id, R, form, index, 0, 0), mTextBoxHighlight(new GERhombus()),
      mTextBoxType(static_cast<uint32_t>(textBoxType)), mListBoxHeight(static_cast<uint32_t>(listBoxHeight))
{
    const float w = static_cast<float>(wB), h = static_cast<float>(hB);
    // The button is a square inside the borders at the right end. For R from (0, 0) to (200, 24)
    // with borders of 2, H is 24 - 4 = 20 and the button runs from (178, 2) to (198, 22).
    const float H = R.GetBottom() - R.GetTop() - 2.0f * h;
    const GERectangle buttonRect(R.GetRight() - w - H, R.GetTop() + h, R.GetRight() - w, R.GetBottom() - h);
    UIManager* manager = form != nullptr ? form->GetManager() : nullptr;
    GEBitmap* normal = manager != nullptr
                           ? UIManager::CreateBitmapForScaledControl(manager->GetSBBitmapDownNormal(), buttonRect)
                           : nullptr;
    GEBitmap* pressed = manager != nullptr
                            ? UIManager::CreateBitmapForScaledControl(manager->GetSBBitmapDownPressed(), buttonRect)
                            : nullptr;
    mButton = std::make_unique<UIButton>(id, normal, nullptr, pressed, buttonRect, form, index, 0, 0, 0, false);
    // The constructor gives up its own bitmap references only after the button has been handed
    // them.
    if (normal != nullptr) normal->Dereference();
    if (pressed != nullptr) pressed->Dereference();

    UIFont* font = text != nullptr ? text->GetFont() : nullptr;
    if (mTextBoxType == 1) {
        auto* label = new UITextLabel(font, id, R, form, 0, index, wB, hB, parserKind);
        // The default style goes in before any text, since Show later sets the label's text
        // without a style.
        label->GetTextObject()->SetDefaultText(text, false);
        label->SetText(UWideString(), nullptr);
        mTextLabel = label;
        // mTextBox owns the object; mTextLabel and mEditBox are typed views of it. At most one of
        // the two is set, and the other methods tell the three forms apart by testing them.
        mTextBox.reset(label);
    } else {
        auto* edit = new UIEditBox(id, font, maxChars, false, R, form, index, wB, hB, false, false, false);
        mEditBox = edit;
        mTextBox.reset(edit);
    }
    // The bottom edge is read back from the finished text box, not taken from R. The list's place
    // is provisional, as OpenListBox works out a new one each time.
    const float bottom = mTextBox->GetRectangle().GetBottom();
    const GERectangle listRect(R.GetLeft(), bottom + 1.0f, R.GetRight(), bottom + static_cast<float>(listBoxHeight));
    mListBox = std::make_unique<UILBString>(id, strings, text, true, listRect, form, index, wB, hB, parserKind);
    SetUpList();
    // The first entry is shown directly and not through ChangeSelection, so no 1003 fires during
    // construction. With an empty list the selection stays at the -1 set by SetUpList.
    if (mListBox->GetLineCount() > 0) {
        UWideString first;
        mListBox->GetData(first, 0);
        Show(first);
        mCurrentSelection = 0;
    }
    // The base version is named on purpose: this class's own SetRectangle would lay out all the
    // parts again.
    UIControl::SetRectangle(mTextBox->GetRectangle());
}

// Builds the form without a text box: the button covers the whole of R, carries the text itself
// and serves as the anchor. mTextLabel and mEditBox stay null.
UIComboBox::UIComboBox(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                       std::vector<UWideString>& strings, const UIStyledText* text, const GERectangle& R,
                       unsigned long listBoxHeight, UIForm* form, unsigned long index, unsigned long wB,
                       unsigned long hB, unsigned long parserKind)
    : UIControl(kComboBoxType, id, R, form, index, 0, 0), mTextBoxHighlight(new GERhombus()), mTextBoxType(1),
      mListBoxHeight(static_cast<uint32_t>(listBoxHeight))
{
    mButton = std::make_unique<UIButton>(id, normal, focused, pressed, R, form, index, wB, hB, parserKind, false);
    const float bottom = mButton->GetRectangle().GetBottom();
    const GERectangle listRect(R.GetLeft(), bottom, R.GetRight(), bottom + static_cast<float>(listBoxHeight));
    mListBox = std::make_unique<UILBString>(id, strings, text, true, listRect, form, index, wB, hB, parserKind);
    SetUpList();
    UWideString first;
    if (mListBox->GetLineCount() > 0) {
        mListBox->GetData(first, 0);
        mCurrentSelection = 0;
    }
    // Text is set even when the list is empty, because Show takes the style from the button's
    // present text and does nothing if there is none.
    mButton->SetText(first, text);
    UIControl::SetRectangle(mButton->GetRectangle());
}

UIComboBox::~UIComboBox()
{
    mTextBox.reset();
    mListBox.reset();
    mButton.reset();
}

// Shared by both constructors and run before they choose the first entry, as it ends by setting
// mCurrentSelection to -1.
void UIComboBox::SetUpList()
{
    mListBox->ChangeSelectionIndex(0, true, false);
    mListBox->SetBgOpacity(1.0f);
    mListBox->SetBgColor(GEColor(0.0f, 0.0f, 0.0f));
    mListBox->SetScrollBarBgOpacity(1.0f);
    mListBox->SetScrollBarBgColor(GEColor(0.0f, 0.0f, 0.0f));
    mCurrentSelection = -1;
}

// The rectangle of the closed control. OpenListBox extends it by the list, and CloseListBox
// returns to it.
const GERectangle& UIComboBox::Anchor() const
{
    return mTextBox != nullptr ? mTextBox->GetRectangle() : mButton->GetRectangle();
}

unsigned long UIComboBox::LineCount() const { return mListBox->GetLineCount(); }

GERhombus* UIComboBox::GetSelectedBackground() const { return mListBox->GetSelectedBackground(); }

// Returns 9 when nothing is selected. The index is then 0xFFFFFFFF, even where unsigned long has
// 64 bits, so callers should test the result before using the index.
long UIComboBox::GetCurrentSelection(unsigned long& index) const
{
    index = static_cast<unsigned long>(static_cast<uint32_t>(mCurrentSelection));
    return mCurrentSelection == -1 ? 9 : 0;
}

// Copies the list's selection without showing it or firing an event. If the list has none, the old
// value stays.
void UIComboBox::TakeListSelection()
{
    unsigned long index = 0;
    if (mListBox->GetCurrentSelection(index) == 0) mCurrentSelection = static_cast<int32_t>(index);
}

// Writes text to whichever face exists. It neither moves the selection nor fires an event, so
// callers handle both themselves.
void UIComboBox::Show(const UWideString& text)
{
    if (mTextLabel != nullptr)
        mTextLabel->SetText(text, nullptr);
    else if (mEditBox != nullptr)
        mEditBox->SetText(text);
    else if (const UIStyledText* own = mButton->GetGEText()) {
        // The style is copied first because the pointer comes from the button whose text is about
        // to be replaced.
        const UIStyledText style(*own);
        mButton->SetText(text, &style);
    }
}

// With an edit box this is what the user typed, which need not match any entry. A label or button
// without lines gives an empty string.
UWideString UIComboBox::GetShownText() const
{
    UWideString out;
    if (mTextLabel != nullptr) {
        if (mTextLabel->GetLineCount() > 0) mTextLabel->GetText(out, 0);
    } else if (mEditBox != nullptr) {
        out = mEditBox->GetText(0);
    } else if (UITextObject* t = mButton->GetTextObject()) {
        if (t->GetLineCount() > 0) t->GetText(out, 0);
    }
    return out;
}

// An index past the end is ignored without an event. Choosing the current index again leaves the
// list alone but still fires 1003.
void UIComboBox::SetCurrentSelection(unsigned long index)
{
    if (index >= LineCount()) return;
    unsigned long current = 0;
    if (mListBox->GetCurrentSelection(current) != 0 || current != index) mListBox->ChangeSelectionIndex(index, true, false);
    mCurrentSelection = static_cast<int32_t>(index);
    ChangeSelection();
}

// The text changes only for a valid index, while 1003 fires in either case.
void UIComboBox::ChangeSelection()
{
    if (mCurrentSelection >= 0 && static_cast<unsigned long>(mCurrentSelection) < LineCount()) {
        UWideString text;
        mListBox->GetData(text, static_cast<unsigned long>(mCurrentSelection));
        Show(text);
    }
    FireTriggerEvent(1003);
}

// Closing and opening again makes OpenListBox recompute height and direction for the new line
// count. Listeners therefore see 1006 followed by 1005 whenever an open list is edited;
// AppendStringArray reopens just once for the whole batch.
void UIComboBox::Reopen()
{
    if (mIsListBoxOpen) {
        CloseListBox();
        OpenListBox();
    }
}

void UIComboBox::AppendLine(const UWideString& text)
{
    SetDirty(true);
    mListBox->AppendLine(text);
    Reopen();
}

void UIComboBox::AppendStringArray(std::vector<UWideString>& strings)
{
    SetDirty(true);
    for (const UWideString& s : strings) mListBox->AppendLine(s);
    Reopen();
}

void UIComboBox::InsertLine(const UWideString& text, unsigned long index)
{
    SetDirty(true);
    mListBox->InsertLine(text, index);
    Reopen();
}

// Clears the face and the selection along with the lines, without firing 1003.
void UIComboBox::DeleteAllEntries()
{
    mListBox->DeleteAllEntries();
    Show(UWideString());
    SetDirty(true);
    Reopen();
    mCurrentSelection = -1;
}

// The list decides what is selected after the removal, and the combo box follows: it shows that
// entry, or empty text with -1 if there is none. No 1003 fires.
void UIComboBox::DeleteLine(unsigned long index)
{
    mListBox->DeleteLine(index);
    unsigned long selection = 0;
    if (mListBox->GetCurrentSelection(selection) == 0) {
        mCurrentSelection = static_cast<int32_t>(selection);
        UWideString text;
        mListBox->GetData(text, selection);
        Show(text);
    } else {
        mCurrentSelection = -1;
        Show(UWideString());
    }
    SetDirty(true);
    Reopen();
}

// Selects the list entry equal to the typed text, or inserts the text at the top if there is none.
// Returns 0 for a match, 3 for an insertion and 9 without an edit box or with empty text. Only the
// list's selection is moved here; mCurrentSelection is not touched.
long UIComboBox::AddString()
{
    if (mEditBox == nullptr) return 9;
    const UWideString text(mEditBox->GetText(0));
    if (text.GetLength() == 0) return 9;
    long result = 3;
    // Counts down safely with an unsigned index: three lines are visited as 2, 1, 0, and an empty
    // list skips the loop. Among equal entries the last one wins.
    for (unsigned long i = LineCount(); i-- > 0;) {
        UWideString line;
        mListBox->GetData(line, i);
        if (line == text) {
            mListBox->ChangeSelectionIndex(i, true, false);
            result = 0;
            break;
        }
    }
    if (result == 3) {
        InsertLine(text, 0);
        mListBox->ChangeSelectionIndex(0, true, false);
    }
    SetDirty(true);
    return result;
}

// Sizes the list to its lines, capped by mListBoxHeight, and picks a side. Say the window is 600
// high, the button spans 550 to 574 and h is 150: below is 25 and above is 549, so the list opens
// upward at full height, from 399 to 549, and the whole control spans 399 to 574.
void UIComboBox::OpenListBox()
{
    UIManager* manager = mForm != nullptr ? mForm->GetManager() : nullptr;
    const long W = manager != nullptr ? static_cast<long>(manager->GetWindowHeight()) : 0;
    long h = static_cast<long>(mListBox->GetLineHeight() * LineCount() + 2 * mListBox->GetHeightBorderThickness() + 1);
    if (h > static_cast<long>(static_cast<int32_t>(mListBoxHeight))) h = static_cast<int32_t>(mListBoxHeight);
    const GERectangle& button = mButton->GetRectangle();
    const long below = W - static_cast<long>(std::floor(button.GetBottom())) - 1;
    const long above = static_cast<long>(std::floor(button.GetTop())) - 1;
    bool up = false;
    // The list goes up only if it does not fit below and there is more room above. On a tie it
    // stays below and is cut to the space there.
    if (h > below) {
        if (below < above) {
            if (h > above) h = above;
            up = true;
        } else {
            h = below;
        }
    }
    const GERectangle anchor = Anchor();
    GERectangle list, whole;
    if (!up) {
        const float top = anchor.GetBottom() + 1.0f;
        list = GERectangle(anchor.GetLeft(), top, anchor.GetRight(), top + static_cast<float>(h));
        whole = GERectangle(anchor.GetLeft(), anchor.GetTop(), anchor.GetRight(), list.GetBottom());
    } else {
        const float bottom = anchor.GetTop() - 1.0f;
        list = GERectangle(anchor.GetLeft(), bottom - static_cast<float>(h), anchor.GetRight(), bottom);
        whole = GERectangle(anchor.GetLeft(), list.GetTop(), anchor.GetRight(), anchor.GetBottom());
    }
    // The release belonging to the click that opened the list must not commit anything;
    // MouseLButtonUp uses this flag to recognise it.
    mReleasedSinceOpen = false;
    mIsListBoxOpen = true;
    unsigned long selection = 0;
    // Gives the arrow keys a row to start from. mCurrentSelection is left alone, so opening by
    // itself chooses nothing.
    if (mListBox->GetCurrentSelection(selection) != 0) mListBox->ChangeSelectionIndex(0, true, false);
    mListBox->SetRectangle(list);
    UIControl::SetRectangle(whole);
    if (mForm != nullptr) mForm->SetPopup(this);
    CaptureMouse();
    CaptureKeyboard();
    SetDirty(true);
    if (mListBoxAlwaysDirty) mAlwaysDirty = true;
    FireTriggerEvent(1005);
}

// An edit box keeps the keyboard so that typing can go on after the list closes. Mouse capture is
// left to the caller: Commit, HideControl and TabbedFrom release it themselves.
void UIComboBox::CloseListBox()
{
    if (mEditBox == nullptr) ReleaseCapturedKeyboard();
    mIsListBoxOpen = false;
    SetDirty(true);
    if (mForm != nullptr) mForm->SetPopup(nullptr);
    UIControl::SetRectangle(Anchor());
    if (mListBoxAlwaysDirty) mAlwaysDirty = false;
    FireTriggerEvent(1006);
}

void UIComboBox::HideControl()
{
    if (mIsListBoxOpen) {
        CloseListBox();
        ReleaseCapturedMouse();
        // Needed for the edit box form, where CloseListBox leaves the keyboard captured.
        ReleaseCapturedKeyboard();
    }
}

// Takes over the list's selection, then closes, so 1003 comes before 1006. If the list has no
// selection it closes without 1003.
void UIComboBox::Commit()
{
    unsigned long index = 0;
    if (mListBox->GetCurrentSelection(index) == 0) {
        mCurrentSelection = static_cast<int32_t>(index);
        ChangeSelection();
    }
    CloseListBox();
    ReleaseCapturedMouse();
}

long UIComboBox::MouseLButtonDown()
{
    const GE2DPoint at = GetMouseLocation();
    long r = 0;
    // On a closed control the label form opens wherever it is pressed, while the edit box form
    // takes presses on its text for itself and opens only from the button.
    if (!mIsListBoxOpen && !GetHasMouseCapture()) {
        if (mTextLabel != nullptr) {
            r = mButton->MouseLButtonDown();
            r = mTextLabel->MouseLButtonDown();
            // Taken before opening, because OpenListBox may select row 0 in a list that has no
            // selection, and that row was not the user's choice.
            TakeListSelection();
            OpenListBox();
        } else if (mEditBox != nullptr && mEditBox->GetRectangle().Contains(at) &&
                   !mButton->GetRectangle().Contains(at)) {
            r = mEditBox->MouseLButtonDown();
            CaptureMouse();
        } else {
            r = mButton->MouseLButtonDown();
            TakeListSelection();
            OpenListBox();
        }
        return r;
    }
    if (mListBox->GetRectangle().Contains(at)) {
        r = mListBox->MouseLButtonDown();
        // A press that grabs the scroll bar scrolls the list and must not count as picking a row.
        if (!mListBox->GetScrollBarCaptured()) TakeListSelection();
        CaptureMouse();
        return r;
    }
    // A press outside the open list closes it without committing. The mouse stays captured so that
    // the matching release arrives here, where MouseLButtonUp sets the list back to
    // mCurrentSelection and lets the mouse go.
    CloseListBox();
    CaptureMouse();
    return 0;
}

long UIComboBox::MouseLButtonUp()
{
    const GE2DPoint at = GetMouseLocation();
    if (mIsListBoxOpen && !mListBox->GetScrollBarCaptured()) {
        GERectangle hit = mListBox->GetRectangle();
        // The scroll bar's strip is cut off the hit area: with a list from 0 to 200 and a bar
        // starting at 184, only releases left of 184 pick a row.
        if (UIScrollBar* bar = mListBox->GetScrollBar()) hit.SetRight(bar->GetRectangle().GetLeft());
        if (hit.Contains(at)) {
            // Pressing on the face, dragging to a row and releasing commits at once. A release
            // elsewhere is only noted the first time, which keeps the list open after a simple
            // click; a later one commits the current selection if it is valid.
            Commit();
        } else if (mReleasedSinceOpen && mCurrentSelection >= 0 &&
                   static_cast<unsigned long>(mCurrentSelection) < LineCount()) {
            Commit();
        } else {
            mReleasedSinceOpen = true;
        }
        mListBox->MouseLButtonUp();
    } else if (mIsListBoxOpen) {
        mListBox->MouseLButtonUp();
    } else {
        // Undoes browsing that was never committed by moving the list's selection back to the
        // combo box's own.
        if (mCurrentSelection >= 0 && static_cast<unsigned long>(mCurrentSelection) < LineCount())
            mListBox->ChangeSelectionIndex(static_cast<unsigned long>(mCurrentSelection), false, false);
        ReleaseCapturedMouse();
    }
    if (mTextBox != nullptr) mTextBox->MouseLButtonUp();
    const long r = mButton->MouseLButtonUp();
    // The parts give up the form's mouse when released; an open list keeps it.
    if (mIsListBoxOpen) CaptureMouse();
    SetDirty(true);
    return r;
}

long UIComboBox::MouseMove(const GE2DPoint& p)
{
    if (mTextBox != nullptr) mTextBox->MouseMove(p);
    long r = mButton->MouseMove(p);
    if (mIsListBoxOpen) {
        r = mListBox->MouseMove(p);
        // The wheel is updated only while neither mouse button is held.
        if (!GetLeftMouseButtonDown() && !GetRightMouseButtonDown() && mForm != nullptr) mForm->UpdateMouseWheel(this);
    }
    return r;
}

long UIComboBox::MouseWheelTurned(long amount) { return mIsListBoxOpen ? mListBox->MouseWheelTurned(amount) : 9; }

// While closed, the down key opens the list and goes no further; other keys reach the edit box, if
// there is one, and Enter adds its text to the list.
long UIComboBox::UpdateKeyboard()
{
    if (!mIsListBoxOpen) {
        if (DownKeyPressed()) {
            OpenListBox();
            return 0;
        }
        if (mEditBox != nullptr) {
            if (sEnterKey.GetIsHeld()) AddString();
            return mEditBox->UpdateKeyboard();
        }
        return 0;
    }
    // The list handles the keys first, so that ProcessDown and ProcessUp below find the selection
    // already moved.
    long r = mListBox->UpdateKeyboard();
    // With an edit box, Enter adds or finds the typed text and the list stays open. In the other
    // forms it commits, closes the list and ends the handling here.
    if (sEnterKey.GetIsHeld()) {
        if (mEditBox != nullptr) {
            AddString();
        } else {
            Commit();
            return r;
        }
    }
    if (DownKeyPressed()) ProcessDown();
    if (UpKeyPressed()) ProcessUp();
    // Up, down, Home and End are kept from the edit box while the list is open; other keys still
    // edit its text.
    if (mEditBox != nullptr && !DownKeyPressed() && !UpKeyPressed() && !HomeKeyPressed() && !EndKeyPressed())
        r = mEditBox->UpdateKeyboard();
    return r;
}

// Moves nothing itself: it mirrors the row the list has already moved to, which is why ProcessUp
// can share it. The face is emptied if no row is selected. 1003 waits until Commit.
void UIComboBox::ProcessDown()
{
    unsigned long index = 0;
    if (mListBox->GetCurrentSelection(index) == 0) {
        mCurrentSelection = static_cast<int32_t>(index);
        UWideString text;
        mListBox->GetData(text, index);
        Show(text);
    } else if (mTextLabel != nullptr) {
        if (mTextLabel->GetLineCount() > 0) mTextLabel->DeleteLine(0);
    } else if (mEditBox != nullptr) {
        mEditBox->DeleteText();
    } else {
        mButton->SetText(UWideString(), mButton->GetGEText());
    }
}

void UIComboBox::ProcessUp() { ProcessDown(); }

long UIComboBox::UpdateTranslatedKey(const char* key, short count)
{
    if (mIsListBoxOpen) return mListBox->UpdateTranslatedKey(key, count);
    return mTextBox != nullptr ? mTextBox->UpdateTranslatedKey(key, count) : 0;
}

// An edit box takes the keyboard in any case, the other forms only while the form has tabbing on.
void UIComboBox::TabbedTo()
{
    SetDirty(true);
    if (mEditBox != nullptr) {
        mEditBox->TabbedTo();
        CaptureKeyboard();
    } else if (mForm != nullptr && mForm->GetTabbingOn()) {
        CaptureKeyboard();
    }
    FireTriggerEvent(1016);
}

void UIComboBox::TabbedFrom()
{
    if (mIsListBoxOpen)
        CloseListBox();
    else
        SetDirty(true);
    ReleaseCapturedMouse();
    if (mEditBox != nullptr)
        mEditBox->TabbedFrom();
    else if (mTextLabel == nullptr)
        mButton->TabbedFrom();
    // Still needed after CloseListBox, which leaves the keyboard with an edit box, and for a
    // closed control that captured it in TabbedTo.
    ReleaseCapturedKeyboard();
}

// p is the top left corner of the whole control. If the list is open above the face, the list goes
// to p and the face is placed below it; otherwise the face goes to p and the list follows.
void UIComboBox::SetLocation(const GE2DPoint& p)
{
    const GERectangle& list = mListBox->GetRectangle();
    const GERectangle& button = mButton->GetRectangle();
    if (mIsListBoxOpen && button.GetTop() > list.GetTop()) {
        mListBox->SetLocation(p);
        const float below = mListBox->GetRectangle().GetBottom() + 1.0f;
        if (mTextBox != nullptr) {
            mTextBox->SetLocation(GE2DPoint(p.GetX(), below));
            const GERectangle& t = mTextBox->GetRectangle();
            mButton->SetLocation(GE2DPoint(t.GetRight() - (t.GetBottom() - t.GetTop()), t.GetTop()));
        } else {
            mButton->SetLocation(GE2DPoint(p.GetX(), below));
        }
    } else if (mTextBox != nullptr) {
        mTextBox->SetLocation(p);
        const GERectangle& t = mTextBox->GetRectangle();
        const float hb = static_cast<float>(mTextBox->GetHeightBorderThickness());
        const float wb = static_cast<float>(mTextBox->GetWidthBorderThickness());
        // Gives the same square as the constructor: a text box 24 high ending at 200 with borders
        // of 2 puts the button's left edge at 200 - 20 - 2 = 178.
        mButton->SetLocation(GE2DPoint(t.GetRight() - (t.GetBottom() - t.GetTop() - 2.0f * hb) - wb, p.GetY() + hb));
        mListBox->SetLocation(GE2DPoint(t.GetLeft(), t.GetBottom() + 1.0f));
    } else {
        mButton->SetLocation(p);
        mListBox->SetLocation(GE2DPoint(mButton->GetRectangle().GetLeft(), mButton->GetRectangle().GetBottom() + 1.0f));
    }
    UIControl::SetLocation(p);
}

// R is the face alone, so an open list is closed first. The old area is marked dirty before the
// parts move, and the list keeps its present height until the next opening.
void UIComboBox::SetRectangle(const GERectangle& R)
{
    if (mIsListBoxOpen) CloseListBox();
    AddOldRectangleDirty();
    const float listHeight = mListBox->GetRectangle().GetBottom() - mListBox->GetRectangle().GetTop();
    if (mTextBox != nullptr) {
        mTextBox->SetRectangle(R);
        const float w = static_cast<float>(mTextBox->GetWidthBorderThickness());
        const float h = static_cast<float>(mTextBox->GetHeightBorderThickness());
        const float H = R.GetBottom() - R.GetTop() - 2.0f * h;
        mButton->SetRectangle(GERectangle(R.GetRight() - w - H, R.GetTop() + h, R.GetRight() - w, R.GetBottom() - h));
        mListBox->SetRectangle(GERectangle(R.GetLeft(), R.GetBottom() + 1.0f, R.GetRight(), R.GetBottom() + 1.0f + listHeight));
    } else {
        mButton->SetRectangle(R);
        mListBox->SetRectangle(GERectangle(R.GetLeft(), R.GetBottom(), R.GetRight(), R.GetBottom() + listHeight));
    }
    UIControl::SetRectangle(Anchor());
}

// Compares by identity. The list's scroll bar counts as a part as well, being a control of its
// own; a null control is never a part.
bool UIComboBox::HasPart(const UIControl* control) const
{
    return control != nullptr && (control == mButton.get() || control == mListBox.get() || control == mTextBox.get() ||
                                  (mListBox && control == mListBox->GetScrollBar()));
}

// Fixes in mDrawListBox whether the list is drawn, so that DrawPolygons and DrawTextA agree even
// if the list opens or closes between the calls.
long UIComboBox::CopyData()
{
    mDrawListBox = false;
    if (mTextBox != nullptr) mTextBox->CopyData();
    mButton->CopyData();
    if (mIsListBoxOpen) {
        mDrawListBox = true;
        mListBox->CopyData();
    } else {
        mDrawTextBoxHighlight = false;
        // The highlight marks a closed control that is the form's current tab stop. The button
        // form has no text box and so gets none here.
        if (mForm != nullptr && mForm->GetTabbingOn() && mForm->GetTabStop() == mIndex && mTextBox != nullptr) {
            const GERectangle& t = mTextBox->GetRectangle();
            const float wb = static_cast<float>(mTextBox->GetWidthBorderThickness());
            const float hb = static_cast<float>(mTextBox->GetHeightBorderThickness());
            mTextBoxHighlight->SetRectangle(
                GERectangle(t.GetLeft() + wb, t.GetTop() + hb, t.GetRight() - wb, t.GetBottom() - hb));
            mDrawTextBoxHighlight = true;
        }
    }
    return UIControl::CopyData();
}

// The order sets what lies on top: the highlight covers the text box but not the button, and the
// list comes last. Only the last part's result is returned.
long UIComboBox::DrawPolygons()
{
    long r = UIControl::DrawPolygons();
    if (mTextBox != nullptr) r = mTextBox->DrawPolygons();
    if (mDrawTextBoxHighlight && mForm != nullptr) r = mForm->Draw(*mTextBoxHighlight, !GetIsNotAffectedByTransition());
    r = mButton->DrawPolygons();
    if (mDrawListBox) r = mListBox->DrawPolygons();
    return r;
}

long UIComboBox::DrawTextA()
{
    // The base class's DrawTextA is not called, so the countdown is done here; the test keeps it
    // from passing below zero.
    if (mDrawCount > 0) mDrawCount -= 1;
    long r = 0;
    if (mTextBox != nullptr) r = mTextBox->DrawTextA();
    r = mButton->DrawTextA();
    if (mDrawListBox) r = mListBox->DrawTextA();
    return r;
}

// ====================================================================== UIFileComboBox

UIFileComboBox::UIFileComboBox(unsigned long id, unsigned long textBoxType, std::vector<UWideString> strings,
                               const UIStyledText* text, GERectangle rect, unsigned long listBoxHeight, UIForm* form,
                               unsigned long index, unsigned long maxChars, unsigned long widthBorder,
                               unsigned long heightBorder)
    : UIComboBox(id, textBoxType, strings, text, rect, listBoxHeight, form, index, maxChars, widthBorder,
                 heightBorder, 0)
{
}

UIFileComboBox::~UIFileComboBox()
{
    if (mSearchPaths != nullptr) mSearchPaths->Dereference();
}

// The new object is referenced before the old one is released, so setting the same object again
// cannot drop its last reference. Null just clears the paths.
void UIFileComboBox::SetSearchPaths(FSPath* paths)
{
    if (paths != nullptr) paths->Reference();
    if (mSearchPaths != nullptr) mSearchPaths->Dereference();
    mSearchPaths = paths;
}

// Rebuilds the list from every directory that can be read. Without search paths it stays empty.
// Mode 0 keeps the order in which files are found; any other value inserts them through the
// sorter.
void UIFileComboBox::CreateEntries(unsigned long sortMode)
{
    DeleteAllEntries();
    if (mSearchPaths == nullptr) return;
    UWSNoCaseAlphaSort sorter;
    for (uint32_t d = 0; d < mSearchPaths->GetDirectoryCount(); ++d) {
        FSFileSpec folder;
        if (mSearchPaths->GetDirectory(d, folder) != 0) continue;
        FSFileSpec found;
        for (long r = folder.GetFirstFile(found); r == 0; r = folder.GetNextFile(found)) {
            if (found.IsDirectory()) continue;
            const UWideString& name = found.GetFile();
            const char* text = name;
            const size_t bytes = std::strlen(text);
            // Guards the pointer arithmetic below against stepping before the start of the name.
            if (bytes < 4) continue;
            for (const UWideString& extension : mValidExtensions) {
                // Compares exactly the last four bytes, with case: in "notes.txt", 9 bytes long,
                // the tail starts at byte 5 and is ".txt". An extension of another length, such as
                // ".jpeg", never matches.
                if (std::strcmp(text + bytes - 4, static_cast<const char*>(extension)) != 0) continue;
                if (sortMode == 0)
                    AppendLine(name);
                else
                    GetListBox()->InsertLine(name, 0, sorter);
                // One match is enough, so a name is not listed twice when several extensions fit.
                break;
            }
        }
        // Closes the search begun by GetFirstFile; the loop has no early exit that would skip
        // this.
        folder.CloseSearchHandle();
    }
}

// Returns 9 without a selection or search paths, and 0 once a file is deleted and its line
// removed. Otherwise the result of the last attempt is returned and the line stays.
long UIFileComboBox::DeleteSelectedFile()
{
    unsigned long selection = 0;
    if (GetCurrentSelection(selection) != 0 || mSearchPaths == nullptr) return 9;
    UWideString base;
    GetListBox()->GetData(base, selection);
    // Entries keep their extension: the entry itself is sought first, then
    // the entry followed by each extension.
    std::vector<UWideString> names{base};
    // For the entry "a.txt" with extensions ".txt" and ".log" the names tried are "a.txt",
    // "a.txt.txt" and "a.txt.log", in that order.
    for (const UWideString& extension : mValidExtensions) {
        UWideString name = base;
        name += extension;
        names.push_back(name);
    }
    long r = 0;
    for (const UWideString& name : names) {
        FSFileSpec* file = nullptr;
        r = mSearchPaths->FindFile(name, file);
        if (r != 0 || file == nullptr) continue;
        r = file->Delete();
        // The found file object belongs to this method and is freed before the result is tested,
        // so a failed deletion does not leak it.
        delete file;
        if (r == 0) {
            // DeleteLine also updates the selection and the shown text.
            DeleteLine(selection);
            return 0;
        }
    }
    return r;
}

void UIComboBox::SetListBoxFocusedRectColor(const GEColor& c) { mListBox->SetFocusedRectColor(c); }

void UIComboBox::SetListBoxSelectedBgColor(const GEColor& c)
{
    // The colour is set on the list's highlight shape itself; a list without one is left
    // unchanged.
    if (GERhombus* highlight = mListBox->GetSelectedBackground()) highlight->SetColor(c);
}

void UIComboBox::SetButtonUIBackground(UIBackground* background) { mButton->SetUIBackground(background); }

void UIComboBox::SetListBoxUIBackground(UIBackground* background) { mListBox->SetUIBackground(background); }
