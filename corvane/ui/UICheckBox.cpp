/*
 * Builds check boxes and radio buttons on top of UIButton by keeping two pairs of bitmaps, one
 * live and one spare, and swapping them when the checked state changes. The state changes inside
 * ButtonUp, so a mouse, key or hot key release all reach it by the same path, and its event is
 * fired before the button's own 1008. The caption is usually a separate label owned by the button;
 * it is copied and drawn after the box. The three-state box has no spare pair and fetches its
 * bitmaps from the manager at each change.
 */
#include "corvane/ui/UICheckBox.h"

#include "corvane/graphics/GEBitmap.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"
#include "corvane/ui/UITextObject.h"

namespace {

// Lets the constructors run with a null form: they then get null bitmaps instead of failing.
UIManager* ManagerOf(UIForm* form) { return form != nullptr ? form->GetManager() : nullptr; }

GEBitmap* Cell(UIForm* form, UIManager::ControlBitmap which)
{
    UIManager* m = ManagerOf(form);
    return m != nullptr ? m->GetControlBitmap(which) : nullptr;
}

// References the new bitmap before releasing the old, so putting back the same bitmap cannot free
// it.
void Hold(GEBitmap*& place, GEBitmap* bitmap)
{
    if (bitmap != nullptr) bitmap->Reference();
    if (place != nullptr) place->Dereference();
    place = bitmap;
}

} // namespace

// ====================================================================== shared

GERectangle UISelectionButton::BoxRectangle(const GERectangle& r)
{
    // An axis of at most 20 is set to a span of 20 inclusive pixels: with top 100, the bottom
    // becomes 119, even if the given rectangle was smaller. Larger axes are left as they are.
    GERectangle box = r;
    if (r.GetHeight() <= 20.0f) box.SetBottom(r.GetTop() + 19.0f);
    if (r.GetWidth() <= 20.0f) box.SetRight(r.GetLeft() + 19.0f);
    return box;
}

UISelectionButton::UISelectionButton(unsigned long id, GEBitmap* normal, GEBitmap* focused, GEBitmap* pressed,
                                     const GERectangle& r, UIForm* form, unsigned long index,
                                     unsigned long widthBorder, unsigned long heightBorder, unsigned long parserType,
                                     bool boxScaled, bool customRectangle)
    : UIButton(id, normal, focused, pressed, customRectangle || boxScaled ? r : BoxRectangle(r), form, index,
               widthBorder, heightBorder, parserType, false),
      mIsBoxScaled(boxScaled)
{
    const float height = r.GetHeight();
    // Centres the 20 pixel box vertically in a taller control. For height 40 and border 2 the
    // offset is 36 * 0.5 - 10 = 8, which leaves 8 pixels above and below the box inside the
    // borders.
    if (!boxScaled && !customRectangle && height > 20.0f)
        SetBitmapDrawOffset(GE2DPoint(0.0f, (height - 2.0f * static_cast<float>(heightBorder)) * 0.5f - 10.0f));
}

UISelectionButton::~UISelectionButton() { mLabel.reset(); }

// The label starts after the box. A scaled box is as wide as the control is high, a fixed one
// takes 20 pixels, and a custom drawn control reserves no room at all.
float UISelectionButton::LabelLeft() const
{
    const float w = static_cast<float>(mWidthBorderThickness);
    if (mIsBoxScaled) return mRectangle.GetLeft() + (mRectangle.GetBottom() - mRectangle.GetTop()) + w;
    if (mIsCustomDrawn) return mRectangle.GetLeft() + w;
    return mRectangle.GetLeft() + w + 20.0f;
}

// Remembers the style for labels made later and takes its colour for both looks. An existing label
// is restyled only if its current style has no font, so a style the caller chose is not
// overwritten.
void UISelectionButton::SetFallbackTextStyle(const UIStyledText& style)
{
    mLabelStyle = std::make_unique<UIStyledText>(style);
    mForegroundColor = style.GetFgColor();
    mFocusedColor = style.GetFgColor();
    if (!mLabel || mLabel->GetGEText() == nullptr || mLabel->GetGEText()->GetFont() != nullptr) return;
    UWideString text;
    // The text is read out and set again so that it is laid out in the new default style.
    mLabel->GetText(text, 0);
    mLabel->GetTextObject()->SetDefaultText(mLabelStyle.get(), false);
    mLabel->SetText(text);
    SetDirty(true);
}

void UISelectionButton::SetLabelText(const UWideString& text, const UIStyledText* style, bool keepStyle,
                                     bool alignLabel)
{
    // A text that comes with no style keeps the label's, or takes the label style.
    if (style == nullptr && (!mLabel || mLabel->GetGEText() == nullptr || mLabel->GetGEText()->GetFont() == nullptr))
        style = mLabelStyle.get();
    // An empty text only clears the flag, which stops the drawing at once; the label itself goes
    // at the next CopyLabel. If a new text arrives before that, the old label is used again along
    // with its style.
    if (text.GetLength() == 0) {
        mHasLabel = false;
        return;
    }
    if (mLabel) {
        // With keepStyle a given style replaces that of an existing label. Radio buttons pass
        // false, so for them the style matters only when the label is first made.
        if (keepStyle && style != nullptr) mLabel->GetTextObject()->SetDefaultText(style, false);
        mLabel->SetText(text);
        SetDirty(true);
    } else {
        const float h = static_cast<float>(mHeightBorderThickness), w = static_cast<float>(mWidthBorderThickness);
        const GERectangle r(LabelLeft(), mRectangle.GetTop() + h, mRectangle.GetRight() - w, mRectangle.GetBottom() - h);
        // The label shares this control's id and index. Without any style it is created with a
        // null font, which is the case SetFallbackTextStyle looks for later.
        mLabel = std::make_unique<UITextLabel>(style != nullptr ? style->GetFont() : nullptr, mId, r, mForm, 0, mIndex,
                                               0, 0, 0);
        if (style != nullptr) mLabel->GetTextObject()->SetDefaultText(style, false);
        if (alignLabel) mLabel->SetAlignment(17);
        mLabel->SetText(text);
    }
    mHasLabel = true;
    SetDirty(true);
}

void UISelectionButton::SetLocation(const GE2DPoint& p)
{
    // The base moves mRectangle first, since the label's new place is measured from it.
    UIControl::SetLocation(p);
    if (mLabel) {
        const float x = mIsBoxScaled ? mRectangle.GetLeft() + (mRectangle.GetBottom() - mRectangle.GetTop()) +
                                           static_cast<float>(mWidthBorderThickness)
                                     : mRectangle.GetLeft() + static_cast<float>(mWidthBorderThickness) + 20.0f;
        mLabel->SetLocation(GE2DPoint(x, mRectangle.GetTop() + static_cast<float>(mHeightBorderThickness)));
    }
}

// Takes the label's snapshot after the button's own and returns the label's result in place of the
// button's if there is one. This is also where a label whose text was emptied is destroyed.
long UISelectionButton::CopyLabel(long buttonResult)
{
    if (mHasLabel && mLabel) return mLabel->CopyData();
    if (!mHasLabel && mLabel) mLabel.reset();
    return buttonResult;
}

// The box bitmaps are 20 pixels: a scaled box fills the control's height.
long UISelectionButton::DrawBox()
{
    if (!mIsBoxScaled || mCopiedBitmap == nullptr) return UIButton::DrawPolygons();
    // Multiplying by 0.05 divides by the 20 pixels of the bitmap. With a top of 10, a bottom of 54
    // and a border of 2 the factor is (44 - 4) * 0.05 = 2, so the box is drawn at double size.
    const float factor =
        (mCopiedDrawRectangle.GetBottom() - mCopiedDrawRectangle.GetTop() - 2.0f * static_cast<float>(mHeightBorderThickness)) *
        0.05f;
    const float x = mCopiedBitmap->GetXScale(), y = mCopiedBitmap->GetYScale();
    mCopiedBitmap->SetXYScale(x * factor, y * factor);
    const long result = UIButton::DrawPolygons();
    // The old scale is put back because the bitmap is held by reference, and other controls may
    // draw the same one at their own size.
    mCopiedBitmap->SetXYScale(x, y);
    return result;
}

// Exchanges the live pair with the spare pair. The reference counts end up as they began, with
// each bitmap held by the slot it moved to.
void UISelectionButton::SwapBitmaps(GEBitmap*& otherNormal, GEBitmap*& otherPressed)
{
    GEBitmap* normal = mNormalBitmap;
    GEBitmap* pressed = mPressedBitmap;
    // The extra references keep the old bitmaps alive: SetNormalBitmap and SetPressedBitmap
    // release them before the spare slots take them over.
    if (normal != nullptr) normal->Reference();
    if (pressed != nullptr) pressed->Reference();
    SetNormalBitmap(otherNormal);
    SetPressedBitmap(otherPressed);
    Hold(otherNormal, normal);
    Hold(otherPressed, pressed);
    if (normal != nullptr) normal->Dereference();
    if (pressed != nullptr) pressed->Dereference();
}

// ====================================================================== UICheckBox

UICheckBox::UICheckBox(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index,
                       unsigned long widthBorder, unsigned long heightBorder, bool isBoxScaled,
                       unsigned long parserType)
    : UISelectionButton(id, Cell(form, UIManager::kCheckOff), nullptr, Cell(form, UIManager::kCheckDownOff), r, form,
                        index, widthBorder, heightBorder, parserType, isBoxScaled, false)
{
    mType = 2;
    // The box starts unchecked, so the unchecked pair is live and the checked pair waits in the
    // spare slots.
    Hold(mOtherNormalBitmap, Cell(form, UIManager::kCheckOn));
    Hold(mOtherPressedBitmap, Cell(form, UIManager::kCheckDownOn));
}

UICheckBox::UICheckBox(unsigned long id, const GERectangle& r, UIForm* form, GEBitmap* checkedNormal,
                       GEBitmap* checkedPressed, GEBitmap* uncheckedNormal, GEBitmap* uncheckedPressed,
                       GEBitmap* focused, unsigned long index, unsigned long widthBorder, unsigned long heightBorder,
                       unsigned long parserType)
    : UISelectionButton(id, uncheckedNormal, focused, uncheckedPressed, r, form, index, widthBorder, heightBorder,
                        parserType, false, true),
      mHasCustomBitmaps(true)
{
    mType = 2;
    Hold(mOtherNormalBitmap, checkedNormal);
    Hold(mOtherPressedBitmap, checkedPressed);
}

UICheckBox::~UICheckBox()
{
    Hold(mOtherNormalBitmap, nullptr);
    Hold(mOtherPressedBitmap, nullptr);
}

void UICheckBox::SetCheckedWithoutEventTrigger(bool checked)
{
    // The equality test matters because the swap is a toggle: swapping again for the same state
    // would show the opposite picture.
    if (mIsDisabled || checked == mIsChecked) return;
    SwapBitmaps(mOtherNormalBitmap, mOtherPressedBitmap);
    mIsChecked = checked;
}

void UICheckBox::SetChecked(bool checked)
{
    if (mIsDisabled) return;
    SetCheckedWithoutEventTrigger(checked);
    // Fires even if the state was already the requested one, so SetChecked(true) twice gives 1001
    // twice. Code that must stay silent uses SetCheckedWithoutEventTrigger.
    FireTriggerEvent(mIsChecked ? 1001 : 1002);
}

void UICheckBox::ToggleCheck()
{
    if (!mIsDisabled) SetChecked(!mIsChecked);
}

void UICheckBox::ButtonUp()
{
    // The state changes before the release sound, and the caller's 1008 comes later still, so a
    // handler for 1008 already reads the new checked state.
    ToggleCheck();
    UIButton::ButtonUp();
}

void UICheckBox::ButtonDown()
{
    if (!mIsDisabled) UIButton::ButtonDown();
}

// While disabled, mouse input stops here, so there is no capture, no change of look and no event.
long UICheckBox::MouseLButtonDown() { return mIsDisabled ? 0 : UIButton::MouseLButtonDown(); }
long UICheckBox::MouseLButtonUp() { return mIsDisabled ? 0 : UIButton::MouseLButtonUp(); }
long UICheckBox::MouseMove(const GE2DPoint& p) { return mIsDisabled ? 0 : UIButton::MouseMove(p); }

void UICheckBox::SetDisabled(bool disabled)
{
    if (disabled == mIsDisabled) return;
    // Set before any recolouring, because ChangeTextColor below consults it to decide whether the
    // disabled colour applies.
    mIsDisabled = disabled;
    if (disabled) {
        // The disabled look borrows the pressed state. A box that is already pressed when it is
        // disabled keeps its look and colour as they are.
        if (mButtonState != kPressed) {
            mButtonState = kPressed;
            // The disabled colour is passed explicitly because the label takes whatever colour it
            // is given; only the button's own text has it substituted in ChangeTextColor.
            if (mHasDisabledTextColor) ChangeTextColor(mDisabledTextColor);
            mBorderType = 0;
            SetDirty(true);
        }
    } else if (mButtonState == kPressed && !GetHasMouseCapture()) {
        // Leaves the borrowed pressed state. If the mouse is captured, a press is still going on,
        // so the other branch keeps that state and only sets the colour.
        mButtonState = kNormal;
        ChangeTextColor(mForegroundColor);
        mBorderType = 1;
        SetDirty(true);
    } else {
        ChangeTextColor(mFocusedColor);
    }
}

void UICheckBox::SetDisabledTextColor(const GEColor& c)
{
    mDisabledTextColor = c;
    mHasDisabledTextColor = true;
}

void UICheckBox::ChangeTextColor(const GEColor& c)
{
    UIButton::ChangeTextColor(mIsDisabled && mHasDisabledTextColor ? mDisabledTextColor : c);
    if (mLabel) mLabel->GetTextObject()->ChangeColor(c);
}

void UICheckBox::SetText(const UWideString& text, const UIStyledText* style)
{
    if (mHasCustomBitmaps) {
        UIButton::SetText(text, style);
        return;
    }
    // Has to be worked out before SetLabelText, which creates the label. Only the style of that
    // first text sets the two colours; later styles leave them alone.
    const bool created = !mLabel && text.GetLength() != 0;
    SetLabelText(text, style, true, true);
    if (created && style != nullptr) {
        mForegroundColor = style->GetFgColor();
        mFocusedColor = style->GetFgColor();
    }
}

void UICheckBox::ChangeWidth(unsigned long width)
{
    const float w = static_cast<float>(width);
    if (mLabel) {
        const GERectangle& l = mLabel->GetRectangle();
        // The 20 pixels taken off are the room of the box to the left of the label.
        mLabel->SetRectangle(GERectangle(l.GetLeft(), l.GetTop(), l.GetLeft() + w - 20.0f, l.GetBottom()));
    }
    // Right edges are inclusive, hence the minus one: width 100 from left 50 ends at 149.
    UIControl::SetRectangle(
        GERectangle(mRectangle.GetLeft(), mRectangle.GetTop(), mRectangle.GetLeft() + w - 1.0f, mRectangle.GetBottom()));
}

long UICheckBox::CopyData() { return CopyLabel(UIButton::CopyData()); }

long UICheckBox::DrawPolygons()
{
    // The box is drawn first, then the label, whose result is the one returned when there is a
    // label.
    long result = DrawBox();
    if (mLabel && mHasLabel) result = mLabel->DrawPolygons();
    return result;
}

long UICheckBox::DrawTextA()
{
    long result = UIButton::DrawTextA();
    if (mLabel && mHasLabel) result = mLabel->DrawTextA();
    return result;
}

// ====================================================================== UITriStateCheckBox

UITriStateCheckBox::UITriStateCheckBox(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index,
                                       unsigned long widthBorder, unsigned long heightBorder)
    : UISelectionButton(id, Cell(form, UIManager::kCheckOff), nullptr, Cell(form, UIManager::kCheckDownOff), r, form,
                        index, widthBorder, heightBorder, 0, false, false)
{
    mType = 12;
}

void UITriStateCheckBox::SetCheckState(unsigned long state)
{
    mCheckState = static_cast<uint32_t>(state);
    // One row per state from 0 to 2, holding the normal and the pressed bitmap. The row order must
    // match the order in which CycleCheck steps through the states.
    static const UIManager::ControlBitmap kCells[3][2] = {{UIManager::kCheckOff, UIManager::kCheckDownOff},
                                                          {UIManager::kCheckOn, UIManager::kCheckDownOn},
                                                          {UIManager::kCheckNot, UIManager::kCheckDownNot}};
    if (state > 2) return;
    SetNormalBitmap(Cell(mForm, kCells[state][0]));
    SetPressedBitmap(Cell(mForm, kCells[state][1]));
    // All three states fire the same event, so a listener has to read the state to learn which one
    // it is.
    FireTriggerEvent(1001);
}

// Steps 0, 1, 2 and back to 0: from state 2, (2 + 1) % 3 is 0.
void UITriStateCheckBox::CycleCheck() { SetCheckState((mCheckState + 1) % 3); }

void UITriStateCheckBox::ButtonUp()
{
    CycleCheck();
    UIButton::ButtonUp();
}

void UITriStateCheckBox::SetText(const UWideString& text, const UIStyledText* style)
{
    SetLabelText(text, style, true, true);
}

void UITriStateCheckBox::ChangeWidth(unsigned long width)
{
    const float w = static_cast<float>(width);
    if (mLabel) {
        const GERectangle& l = mLabel->GetRectangle();
        mLabel->SetRectangle(GERectangle(l.GetLeft(), l.GetTop(), l.GetLeft() + w - 20.0f, l.GetBottom()));
    }
    UIControl::SetRectangle(
        GERectangle(mRectangle.GetLeft(), mRectangle.GetTop(), mRectangle.GetLeft() + w - 1.0f, mRectangle.GetBottom()));
}

long UITriStateCheckBox::CopyData() { return CopyLabel(UIButton::CopyData()); }

long UITriStateCheckBox::DrawPolygons()
{
    long result = UIButton::DrawPolygons();
    if (mLabel && mHasLabel) result = mLabel->DrawPolygons();
    return result;
}

long UITriStateCheckBox::DrawTextA()
{
    UIControl::DrawTextA();
    return mLabel && mHasLabel ? mLabel->DrawTextA() : 0;
}

// ====================================================================== UIRadioButton

UIRadioButton::UIRadioButton(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index,
                             unsigned long widthBorder, unsigned long heightBorder, bool staysPressed, bool isChecked,
                             bool isBoxScaled, unsigned long parserType)
    : UISelectionButton(id, Cell(form, UIManager::kRadioOff), nullptr, Cell(form, UIManager::kRadioDownOff), r, form,
                        index, widthBorder, heightBorder, parserType, isBoxScaled, false),
      mStaysPressed(staysPressed)
{
    mType = 6;
    Hold(mOtherNormalBitmap, Cell(form, UIManager::kRadioOn));
    Hold(mOtherPressedBitmap, Cell(form, UIManager::kRadioDownOn));
    if (isChecked) {
        // An initial check swaps the bitmaps directly instead of calling Check, so no event is
        // fired during construction and no other radio button is unchecked.
        SwapBitmaps(mOtherNormalBitmap, mOtherPressedBitmap);
        mIsChecked = true;
    }
}

UIRadioButton::~UIRadioButton()
{
    Hold(mOtherNormalBitmap, nullptr);
    Hold(mOtherPressedBitmap, nullptr);
}

// Selects this button and clears the one selected before it in the group. Checking a button that
// is already checked does nothing, so it cannot be switched off by pressing it again.
void UIRadioButton::Check()
{
    if (mIsChecked) return;
    // The other button is cleared first, so listeners get its 1002 before this button's 1001.
    RemoveOtherChecks();
    mIsChecked = true;
    SwapBitmaps(mOtherNormalBitmap, mOtherPressedBitmap);
    SetDirty(true);
    mBorderType = 0;
    if (mStaysPressed) mButtonState = kPressed;
    FireTriggerEvent(1001);
}

void UIRadioButton::UnCheck()
{
    if (!mIsChecked) return;
    mIsChecked = false;
    SwapBitmaps(mOtherNormalBitmap, mOtherPressedBitmap);
    SetDirty(true);
    if (mStaysPressed) mButtonState = kNormal;
    mBorderType = 1;
    FireTriggerEvent(1002);
}

// A group is an unbroken run of radio buttons by index in the form; any other control, or an empty
// place, ends it. With radio buttons at 3, 4 and 5 and a label at 6, checking 5 looks at 4 and 3,
// and a radio button at 7 is not touched.
void UIRadioButton::RemoveOtherChecks()
{
    if (mForm == nullptr) return;
    auto radioAt = [&](unsigned long i) -> UIRadioButton* {
        UIControl* c = mForm->GetControl(i);
        return c != nullptr && c->GetType() == 6 ? dynamic_cast<UIRadioButton*>(c) : nullptr;
    };
    // The index is unsigned, so it is tested before it is decremented: the body sees mIndex - 1
    // down to 0, and an mIndex of 0 skips the loop.
    for (unsigned long i = mIndex; i-- > 0;) {
        UIRadioButton* r = radioAt(i);
        if (r == nullptr) break;
        if (r->GetIsChecked()) {
            r->UnCheck();
            // The search ends at the first checked button, since a group is expected to have no
            // more than one.
            return;
        }
    }
    for (unsigned long i = mIndex + 1; i < mForm->GetControlCount(); ++i) {
        UIRadioButton* r = radioAt(i);
        if (r == nullptr) break;
        if (r->GetIsChecked()) {
            r->UnCheck();
            return;
        }
    }
}

void UIRadioButton::ButtonUp()
{
    Check();
    UIButton::ButtonUp();
}

// A button that stays down once checked takes no further mouse presses, so it gives no sound or
// 1007 until another one in the group is checked.
long UIRadioButton::MouseLButtonDown() { return mStaysPressed && mIsChecked ? 0 : UIButton::MouseLButtonDown(); }

void UIRadioButton::SetText(const UWideString& text, const UIStyledText* style)
{
    SetLabelText(text, style, false, !mIsCustomDrawn);
}

// These four setters name a picture by its meaning, while the slots go by use: when checked, the
// checked pictures are in the live slots and the unchecked ones in the spare slots. Each setter
// picks its slot from the current state, so it works both before and after a swap.
void UIRadioButton::SetUpCheckedBitmap(GEBitmap* b) { Hold(mIsChecked ? mNormalBitmap : mOtherNormalBitmap, b); }
void UIRadioButton::SetUpUncheckedBitmap(GEBitmap* b) { Hold(mIsChecked ? mOtherNormalBitmap : mNormalBitmap, b); }
void UIRadioButton::SetDownCheckedBitmap(GEBitmap* b) { Hold(mIsChecked ? mPressedBitmap : mOtherPressedBitmap, b); }
void UIRadioButton::SetDownUncheckedBitmap(GEBitmap* b)
{
    Hold(mIsChecked ? mOtherPressedBitmap : mPressedBitmap, b);
}

long UIRadioButton::CopyData()
{
    // RestoreLook raises the border after a release, so it is lowered again before each snapshot
    // for a checked button that stays down.
    if (mIsChecked && mStaysPressed) mBorderType = 0;
    return CopyLabel(UIButton::CopyData());
}

long UIRadioButton::DrawPolygons()
{
    // A custom drawn button skips its box and draws at most the label.
    long result = mIsCustomDrawn ? 0 : DrawBox();
    if (mLabel && mHasLabel) result = mLabel->DrawPolygons();
    return result;
}

long UIRadioButton::DrawTextA()
{
    long result = UIButton::DrawTextA();
    if (mLabel && mHasLabel) result = mLabel->DrawTextA();
    return result;
}
