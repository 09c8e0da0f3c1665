// The factories of the controls table: one family of controls each, built
// from an entry's record with the font and borders CreateControl chose.
#include <algorithm>
#include <cmath>
#include <memory>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GERhombus.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIBackgroundTable.h"
#include "corvane/ui/UIButton.h"
#include "corvane/ui/UICheckBox.h"
#include "corvane/ui/UIComboBox.h"
#include "corvane/ui/UIControlsTable.h"
#include "corvane/ui/UIEditBox.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIGraph.h"
#include "corvane/ui/UILBString.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UISlider.h"
#include "corvane/ui/UIStatusBar.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITextLabel.h"

namespace {

// Bitmaps are handed to the control, which keeps its own reference; the
// factory's goes when the holder does.
struct Held {
    // May be null, which stands for a picture the entry does not name. Code that assigns to it
    // directly must find it null, because the old bitmap is not dereferenced on assignment.
    GEBitmap* bitmap = nullptr;
    Held() = default;
    explicit Held(GEBitmap* b) : bitmap(b) {}
    // Two holders of one pointer would drop the same reference twice, so copying is ruled out.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (bitmap != nullptr) bitmap->Dereference();
    }
    // Lets a holder stand where a constructor takes a GEBitmap pointer. No reference is added, so
    // the bare pointer must not be kept past the holder's scope without taking one.
    operator GEBitmap*() const { return bitmap; }
};

// The texture counterpart of Held, filled by brace initialisation and read through its member.
// Each instance drops one reference when it goes out of scope, so keep it as a local built in
// place, as CreateStatusBar does.
struct HeldTexture {
    GETexture* texture;
    ~HeldTexture()
    {
        if (texture != nullptr) texture->Dereference();
    }
};

} // namespace

// The caller owns the result. The factories keep it in a unique_ptr and pass the bare pointer on,
// so the style is destroyed when the factory's scope ends and a control must not hold on to that
// pointer.
UIStyledText* UIControlsTable::NewStyle() const
{
    auto* style = new UIStyledText(mFont);
    SetupGEText(style);
    return style;
}

void UIControlsTable::ApplySounds(UIControl* control) const
{
    // A null control or one that is not a UIButton gives null here and is left alone, so factories
    // can call this without checking the type first.
    auto* button = dynamic_cast<UIButton*>(control);
    if (button == nullptr) return;
    // The primary sound goes to button down and the secondary to button up. An id of zero or less
    // leaves the button's own setting as it was.
    if (mRecord.mPrimarySound > 0) button->SetButtonDownSound(static_cast<unsigned long>(mRecord.mPrimarySound));
    if (mRecord.mSecondarySound > 0) button->SetButtonUpSound(static_cast<unsigned long>(mRecord.mSecondarySound));
}

// A combo box keeps a line per visible row of its list: a list taller than
// any screen (the same bound as a layout's edges) is cut to that bound.
unsigned long UIControlsTable::ScaledListHeight(UIForm* form) const
{
    const long limit = 65536;
    const long stored = std::min(static_cast<long>(mRecord.mComboListMaxHeight), limit);
    if (!GetScaleWithWindow()) return static_cast<unsigned long>(stored);
    // The bound is applied again because scaling can pass it: if a stored 40000 scales to 80000,
    // the result is 65536. A negative result becomes 0 before the cast, which would otherwise turn
    // it into a huge height.
    const long h = Scale(HeightRatio(form), stored);
    return static_cast<unsigned long>(std::clamp(h, 0L, limit));
}

UIControl* UIControlsTable::CreateBitmapControl(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    Held bitmap(mFileNames[0].GetLength() > 0 ? CreateNormalBitmap(manager, r) : nullptr);
    // Covers both an entry without a file name and a load that returned null, so the control is
    // given a real bitmap object either way. Storing it in the holder means the factory's
    // reference is dropped on return like that of a loaded one.
    if (bitmap.bitmap == nullptr) bitmap.bitmap = new GEBitmap();
    return new UIBitmap(static_cast<uint32_t>(mRecord.mID), bitmap, r, form, static_cast<uint32_t>(mRecord.mFormIndex));
}

UIControl* UIControlsTable::CreateButton(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    // Going through uint32_t keeps the values to 32 bits where unsigned long is wider: a stored -1
    // becomes 4294967295 rather than a 64-bit number.
    const unsigned long id = static_cast<uint32_t>(mRecord.mID), index = static_cast<uint32_t>(mRecord.mFormIndex);
    const unsigned long parser = mRecord.mParserType;
    // File names are stored as normal, pressed, focused, but most of the constructors below take
    // normal, focused, pressed. Match arguments by variable name and not by slot number. An empty
    // name leaves its holder null.
    Held normal(mFileNames[0].GetLength() > 0 ? CreateNormalBitmap(manager, r) : nullptr);
    Held pressed(mFileNames[1].GetLength() > 0 ? CreatePressedBitmap(manager, r) : nullptr);
    Held focused(mFileNames[2].GetLength() > 0 ? CreateFocusedBitmap(manager, r) : nullptr);
    UIButton* button = nullptr;
    switch (mRecord.mKind) {
    case 1:
        button = new UIButton(id, normal, focused, pressed, r, form, index, mWidthBorder, mHeightBorder, parser,
                              mRecord.mListBoxAlwaysDirty != 0);
        break;
    case 27:
        // This kind takes the blink period in the last place, where the plain button takes the
        // parser type and the dirty flag.
        button = new UIBlinkingButton(id, normal, focused, pressed, r, form, index, mWidthBorder, mHeightBorder,
                                      mRecord.mBlinkPeriod);
        break;
    case 28:
        // The texture rectangles are stored in file name order, so slots 0, 2, 1 line up with the
        // normal, focused and pressed bitmaps. No border widths are passed for this kind.
        button = new UIScalableButton(id, normal, focused, pressed, mTextureRects[0], mTextureRects[2],
                                      mTextureRects[1], r, form, index, parser, false);
        break;
    case 31:
        button = new UIDualButton(id, normal, focused, pressed, r, form, index, mWidthBorder, mHeightBorder);
        break;
    case 34: {
        // The order differs from the other kinds: a null comes second, and pressed stands before
        // focused.
        auto* overlay = new UIOverlayButton(id, normal, nullptr, pressed, focused, r, form, index, mWidthBorder,
                                            mHeightBorder, parser);
        // The overlay's rhombus borrows two general fields of the entry, the selected list box
        // colour and the scroll bar background opacity. Changing how either is filled also changes
        // this button.
        overlay->SetFgRhombusColor(mSelectedListBox);
        overlay->SetFgRhombusOpacity(mRecord.mScrollBarBgOpacity);
        button = overlay;
        break;
    }
    // An unknown kind yields no control. The holders still release any bitmaps loaded above, so
    // nothing has to be freed here.
    default: return nullptr;
    }
    // A font alone is enough: the button then gets an empty string, which still carries the style
    // to it. CreateCheckBox differs, as it sets text and style only when there is a string.
    if (mRecord.mStringBegin > 0 || mFont != nullptr) {
        std::unique_ptr<UIStyledText> style(NewStyle());
        button->SetText(mRecord.mStringBegin > 0 ? FirstString(manager) : UWideString(), style.get());
        button->SetFocusedTextColor(mFocusedLine);
    }
    ApplySounds(button);
    return button;
}

UIControl* UIControlsTable::CreateCheckBox(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    const unsigned long id = static_cast<uint32_t>(mRecord.mID), index = static_cast<uint32_t>(mRecord.mFormIndex);
    UICheckBox* box = nullptr;
    if (mRecord.mKind == 2) {
        box = new UICheckBox(id, r, form, index, mWidthBorder, mHeightBorder, GetScaleWithWindow(),
                             mRecord.mParserType);
    } else if (mRecord.mKind == 37) {
        // Slots 0 and 1 are the first pair of pictures, 3 and 4 the second pair, and 2 the focused
        // one. The constructor below takes the second pair ahead of the first.
        Held normal(mFileNames[0].GetLength() > 0 ? CreateNormalBitmap(manager, r) : nullptr);
        Held pressed(mFileNames[1].GetLength() > 0 ? CreatePressedBitmap(manager, r) : nullptr);
        Held secondNormal(mFileNames[3].GetLength() > 0 ? CreateSecondNormalBitmap(manager, r) : nullptr);
        Held secondPressed(mFileNames[4].GetLength() > 0 ? CreateSecondPressedBitmap(manager, r) : nullptr);
        Held focused(mFileNames[2].GetLength() > 0 ? CreateFocusedBitmap(manager, r) : nullptr);
        box = new UICheckBox(id, r, form, secondNormal, secondPressed, normal, pressed, focused, index, mWidthBorder,
                             mHeightBorder, mRecord.mParserType);
    } else {
        return nullptr;
    }
    // Acts on a true flag only, so otherwise the box keeps the state its constructor gave it.
    if (GetStartChecked()) box->SetChecked(true);
    ApplySounds(box);
    if (mRecord.mStringBegin > 0) {
        std::unique_ptr<UIStyledText> style(NewStyle());
        box->SetText(FirstString(manager), style.get());
        box->SetFocusedTextColor(mFocusedLine);
    }
    return box;
}

UIControl* UIControlsTable::CreateComboBox(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    const unsigned long id = static_cast<uint32_t>(mRecord.mID), index = static_cast<uint32_t>(mRecord.mFormIndex);
    std::unique_ptr<UIStyledText> style(NewStyle());
    std::vector<UWideString> strings;
    SetupStringArray(manager, strings);
    const unsigned long height = ScaledListHeight(form);
    // Negative limits become 0 first. Cast directly, -5 would turn into 4294967291 and act as a
    // vast limit.
    const unsigned long maxChars = static_cast<uint32_t>(mRecord.mMaxChars > 0 ? mRecord.mMaxChars : 0);
    UIComboBox* box = nullptr;
    if (mRecord.mKind == 3 || mRecord.mKind == 4) {
        // Kind 3 is passed as box type 0 and kind 4 as type 1. Kind 36 below uses another
        // constructor, which takes bitmaps and neither a type nor a character limit.
        box = new UIComboBox(id, mRecord.mKind == 3 ? 0 : 1, strings, style.get(), r, height, form, index, maxChars,
                             mWidthBorder, mHeightBorder, mRecord.mParserType);
    } else if (mRecord.mKind == 36) {
        Held normal(mFileNames[0].GetLength() > 0 ? CreateNormalBitmap(manager, r) : nullptr);
        Held focused(mFileNames[2].GetLength() > 0 ? CreateFocusedBitmap(manager, r) : nullptr);
        Held pressed(mFileNames[1].GetLength() > 0 ? CreatePressedBitmap(manager, r) : nullptr);
        box = new UIComboBox(id, normal, focused, pressed, strings, style.get(), r, height, form, index,
                             mWidthBorder, mHeightBorder, mRecord.mParserType);
    } else {
        return nullptr;
    }
    box->SetListBoxFocusedRectColor(mFocusedLine);
    box->SetListBoxSelectedBgColor(mSelectedListBox);
    // Zero or less leaves the box with its own initial selection, and the test also keeps a
    // negative number out of the unsigned cast.
    if (mRecord.mStartSelection > 0) box->SetCurrentSelection(static_cast<unsigned long>(mRecord.mStartSelection));
    // Backgrounds are made by the manager, so without one this step is skipped and the box is
    // still returned.
    if (manager != nullptr) {
        // Read as signed so that the test below treats a value with the top bit set as none:
        // 4294967295 becomes -1 and fails the check for greater than zero.
        const int32_t background = static_cast<int32_t>(mRecord.mBackgroundID);
        // The entry's own background goes to the drop-down button, and for kind 36 alone. A
        // missing table entry or a failed creation leaves the button as it was, without failing
        // the whole control.
        if (mRecord.mKind == 36 && background > 0)
            if (const UIBackgroundTable* entry = UIBackgroundTable::GetUIBackgroundTable(static_cast<uint32_t>(background)))
                if (UIBackground* made = manager->CreateBackground(entry, form)) box->SetButtonUIBackground(made);
        if (mRecord.mListBoxBackground > 0)
            if (const UIBackgroundTable* entry =
                    UIBackgroundTable::GetUIBackgroundTable(static_cast<uint32_t>(mRecord.mListBoxBackground)))
                if (UIBackground* made = manager->CreateBackground(entry, form)) box->SetListBoxUIBackground(made);
    }
    // The text part may be null, so its colour and opacity are set only when it exists.
    if (UIControl* text = box->GetTextBox()) {
        text->SetBgOpacity(mRecord.mTextBoxOpacity);
        text->SetBgColor(mBackground);
    }
    box->SetListBoxAlwaysDirty(GetListBoxAlwaysDirty());
    // The sounds belong to the button part, so that is what is passed and not the combo box.
    if (box->GetButton() != nullptr) ApplySounds(box->GetButton());
    return box;
}

UIControl* UIControlsTable::CreateEditBox(UIForm* form, const GERectangle& r)
{
    const unsigned long kind = mRecord.mKind;
    // Two independent choices packed into one kind: 5 is numeric and multi-line, 6 numeric on one
    // line, 7 text on several lines, and any other kind text on one line.
    const bool numeric = kind == 5 || kind == 6, multiLine = kind == 5 || kind == 7;
    const unsigned long maxChars = static_cast<uint32_t>(mRecord.mMaxChars > 0 ? mRecord.mMaxChars : 0);
    // The entry's start-checked flag is reused here as a constructor argument following multiLine,
    // so it has an effect on edit boxes too.
    auto* box = new UIEditBox(static_cast<uint32_t>(mRecord.mID), mFont, maxChars, numeric, r, form,
                              static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder, multiLine,
                              GetStartChecked(), false);
    SetupGEText(box->GetGEText());
    // For numeric kinds mStringBegin is the number to show, so 0 and negative values count. For
    // the others it refers to a string and must be above zero. A value of 12 shows the number 12
    // in kind 6 but asks FirstString for text in kind 7.
    if (numeric)
        box->SetText(static_cast<long>(mRecord.mStringBegin));
    else if (mRecord.mStringBegin > 0)
        box->SetText(FirstString(form->GetManager()));
    box->SetSelectedBgColor(mSelectedListBox);
    // The insets follow the window's ratio whatever the scale flag says.
    long lx = static_cast<long>(mTextureRects[1].GetLeft());
    // The cast drops the fraction: 3.9 becomes an inset of 3, and 0.9 becomes 0, which means no
    // inset on that axis.
    long ty = static_cast<long>(mTextureRects[1].GetTop());
    if (lx != 0) lx = Scale(WidthRatio(form), lx);
    if (ty != 0) ty = Scale(HeightRatio(form), ty);
    // Left and top serve as insets for both sides. With a rectangle of 100, 50, 300, 80 and scaled
    // insets of 4 and 2, the background becomes 104, 52, 296, 78. If both are zero, the box keeps
    // its own background rectangle.
    if (lx != 0 || ty != 0)
        box->SetBgRectangle(GERectangle(r.GetLeft() + static_cast<float>(lx), r.GetTop() + static_cast<float>(ty),
                                        r.GetRight() - static_cast<float>(lx), r.GetBottom() - static_cast<float>(ty)));
    return box;
}

namespace {
// A template so that UILBString and UIFileListBox can share the same setup. It stands outside the
// class, so it reads the entry through its public getters.
template <class L>
void SetUpList(L* list, const UIControlsTable& entry)
{
    list->SetFocusedRectColor(entry.GetFocusedLineColor());
    list->SetFocusedLineOpacity(1.0f);
    // The highlight may be null, in which case the selection colour is not applied.
    if (GERhombus* highlight = list->GetSelectedBackground()) highlight->SetColor(entry.GetSeletedListBox());
    list->SetScrollBarBgOpacity(entry.GetScrollBarBgOpacity());
}
} // namespace

UIControl* UIControlsTable::CreateListBox(UIForm* form, const GERectangle& r)
{
    // Checked before anything is allocated, so a refused kind has nothing to release.
    if (mRecord.mKind != 9 && mRecord.mKind != 10) return nullptr;
    std::unique_ptr<UIStyledText> style(NewStyle());
    std::vector<UWideString> strings;
    SetupStringArray(form->GetManager(), strings);
    auto* list = new UILBString(static_cast<uint32_t>(mRecord.mID), strings, style.get(), mRecord.mKind == 10, r, form,
                                static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder,
                                mRecord.mParserType);
    SetUpList(list, *this);
    // Comes after the strings have gone into the list, so the index refers to rows that are
    // already there. Zero or less makes no call at all.
    if (mRecord.mStartSelection > 0)
        list->ChangeSelectionIndex(static_cast<unsigned long>(mRecord.mStartSelection), false, false);
    return list;
}

UIControl* UIControlsTable::CreateRadioButton(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    auto* radio = new UIRadioButton(static_cast<uint32_t>(mRecord.mID), r, form,
                                    static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder,
                                    mRecord.mKind == 12, GetStartChecked(), GetScaleWithWindow(), 0);
    ApplySounds(radio);
    // The four bitmaps are optional and independent: slots 0 and 1 are unchecked up and down, 3
    // and 4 checked up and down. Slot 0 also switches on custom drawing, which the other three do
    // not. Slot 2 is not read for radio buttons.
    if (mFileNames[0].GetLength() > 0) {
        Held b(CreateNormalBitmap(manager, r));
        radio->SetUpUncheckedBitmap(b);
        radio->SetCustomDrawn(true);
    }
    if (mFileNames[1].GetLength() > 0) {
        Held b(CreatePressedBitmap(manager, r));
        radio->SetDownUncheckedBitmap(b);
    }
    if (mFileNames[3].GetLength() > 0) {
        Held b(CreateSecondNormalBitmap(manager, r));
        radio->SetUpCheckedBitmap(b);
    }
    if (mFileNames[4].GetLength() > 0) {
        Held b(CreateSecondPressedBitmap(manager, r));
        radio->SetDownCheckedBitmap(b);
    }
    if (mRecord.mStringBegin > 0) {
        std::unique_ptr<UIStyledText> style(NewStyle());
        radio->SetText(FirstString(manager), style.get());
    }
    return radio;
}

UIControl* UIControlsTable::CreateStatusBar(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    const unsigned long id = static_cast<uint32_t>(mRecord.mID), index = static_cast<uint32_t>(mRecord.mFormIndex);
    UIStatusBar* bar = nullptr;
    if (mRecord.mKind == 13) {
        bar = new UIStatusBar(id, r, form, index, mWidthBorder, mHeightBorder, 0);
    } else if (mRecord.mKind == 38) {
        HeldTexture normal{LoadTexture(manager, mFileNames[0], GetNormalHasAlpha())};
        HeldTexture pressed{LoadTexture(manager, mFileNames[1], GetPressedHasAlpha())};
        HeldTexture focused{LoadTexture(manager, mFileNames[2], GetFocusedHasAlpha())};
        // Rectangles and textures are paired slot by slot in stored order, 0, 1, 2, unlike the
        // swapped order in CreateButton. The holders drop the factory's references once the bar
        // has been built.
        bar = new UITexturedStatusBar(id, r, 0, mTextureRects[0], normal.texture, mTextureRects[1], pressed.texture,
                                      mTextureRects[2], focused.texture, form, index, mWidthBorder, mHeightBorder, 0);
    } else {
        return nullptr;
    }
    // The range goes in first, so the current value is set against the entry's limits and not the
    // ones the constructor chose.
    bar->SetRange(static_cast<uint32_t>(mRecord.mStartRange), static_cast<uint32_t>(mRecord.mEndRange));
    bar->SetCurrentRangeValue(mRecord.mCurrentRange);
    bar->SetStatusBarColor(mFocusedLine);
    // The opacity of the bar itself comes from the scroll bar background field, which the entry
    // shares between several kinds.
    bar->SetStatusBarOpacity(mRecord.mScrollBarBgOpacity);
    if (mRecord.mStringBegin > 0) {
        std::unique_ptr<UIStyledText> style(NewStyle());
        // Set after NewStyle has applied the entry's settings, so this alignment wins and the text
        // sits in the middle of the bar.
        style->SetAlignment(UIStyledText::kCentre | UIStyledText::kMiddle);
        bar->SetFocusedTextColor(mFocusedLine);
        bar->SetText(FirstString(manager), style.get());
    }
    return bar;
}

UIControl* UIControlsTable::CreateScrollBar(UIForm* form, const GERectangle& r)
{
    const bool vertical = mRecord.mKind == 19;
    if (!vertical && mRecord.mKind != 14) return nullptr;
    // The edges are inclusive, hence the added one: a top of 10 and a bottom of 109 give a length
    // of 100. Only the corner and this length are passed on, so the rectangle's other dimension
    // does not reach the bar.
    const float length = vertical ? r.GetBottom() - r.GetTop() + 1.0f : r.GetRight() - r.GetLeft() + 1.0f;
    auto* bar = new UIScrollBar(static_cast<uint32_t>(mRecord.mID), GE2DPoint(r.GetLeft(), r.GetTop()), length,
                                vertical ? 1 : 0, form, static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder,
                                mHeightBorder);
    bar->SetRange(static_cast<uint32_t>(mRecord.mStartRange), static_cast<uint32_t>(mRecord.mEndRange));
    bar->SetCurrentRangeValue(static_cast<uint32_t>(mRecord.mCurrentRange));
    return bar;
}

UIControl* UIControlsTable::CreateTextLabel(UIForm* form, const GERectangle& r)
{
    const unsigned long kind = mRecord.mKind;
    // Kinds 15, 20 and 24 give mode 0, kind 35 gives mode 2, and the rest, 21 included, give mode
    // 1.
    const unsigned long mode = (kind == 15 || kind == 20 || kind == 24) ? 0 : kind == 35 ? 2 : 1;
    auto* label = new UITextLabel(mFont, static_cast<uint32_t>(mRecord.mID), r, form, mode,
                                  static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder,
                                  mRecord.mParserType);
    // The label exposes its style as const, so a copy is changed and handed back. Starting from
    // the label's own style keeps whatever SetupGEText does not set. The copy ends with this
    // block.
    if (const UIStyledText* current = label->GetGEText()) {
        UIStyledText style(*current);
        SetupGEText(&style);
        label->ChangeGEText(&style);
    }
    label->SetScrollBarBgOpacity(mRecord.mScrollBarBgOpacity);
    label->SetFitRectToText(GetFitRectToText());
    label->SetFitAlignment(static_cast<unsigned long>(mRecord.mTextAlignment));
    // Kinds 20 and 21 show mStringBegin itself as a number, zero included. The others treat it as
    // a string reference and set no text when it is not above zero.
    if (kind == 20 || kind == 21)
        label->SetText(static_cast<long>(mRecord.mStringBegin), nullptr);
    else if (mRecord.mStringBegin > 0)
        label->SetText(FirstString(form->GetManager()), true, true, nullptr);
    if (mFileNames[0].GetLength() > 0) {
        Held b(CreateNormalBitmap(form->GetManager(), r));
        label->SetBitmap(b);
    }
    return label;
}

UIControl* UIControlsTable::CreateSlider(UIForm* form, const GERectangle& r)
{
    auto* slider = new UISlider(static_cast<uint32_t>(mRecord.mID), r, mRecord.mKind == 18 ? 1 : 0, form,
                                static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder);
    slider->SetRange(static_cast<uint32_t>(mRecord.mStartRange), static_cast<uint32_t>(mRecord.mEndRange));
    slider->SetCurrentRangeValue(mRecord.mCurrentRange);
    // Subtracting as unsigned lets extreme limits wrap instead of overflowing a signed type, which
    // would be undefined behaviour.
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(mRecord.mEndRange) -
                                           static_cast<uint32_t>(mRecord.mStartRange));
    // A page as large as the span is cut to one less: for a range of 0 to 100, a page of 100 or
    // 250 becomes 99, while 10 stays 10.
    slider->SetPageSize(static_cast<uint32_t>(mRecord.mPageSize >= d ? d - 1 : mRecord.mPageSize));
    return slider;
}

UIControl* UIControlsTable::CreateFileListBox(UIForm* form, const GERectangle& r)
{
    std::unique_ptr<UIStyledText> style(NewStyle());
    auto* list = new UIFileListBox(static_cast<uint32_t>(mRecord.mID), style.get(), false, r, form,
                                   static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder);
    SetUpList(list, *this);
    std::vector<UWideString> extensions;
    // For this kind the entry's strings are file extensions to accept and not rows to show. They
    // are added before the start selection is made.
    SetupStringArray(form->GetManager(), extensions);
    for (const UWideString& extension : extensions) list->AddValidExtension(extension);
    if (mRecord.mStartSelection > 0)
        list->ChangeSelectionIndex(static_cast<unsigned long>(mRecord.mStartSelection), false, false);
    return list;
}

UIControl* UIControlsTable::CreateScrollingTextLabel(UIForm* form, const GERectangle& r)
{
    std::unique_ptr<UIStyledText> style(NewStyle());
    // Text and style both go in through the constructor, so there is no SetText step. The style is
    // destroyed after the label has been built.
    return new UITLScrolling(FirstString(form->GetManager()), style.get(), static_cast<uint32_t>(mRecord.mID), r,
                             form, static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder,
                             mRecord.mParserType);
}

UIControl* UIControlsTable::CreateGraph(UIForm* form, const GERectangle& r)
{
    auto* graph = new UILineGraph(static_cast<uint32_t>(mRecord.mID), r, form,
                                  static_cast<uint32_t>(mRecord.mFormIndex), mWidthBorder, mHeightBorder);
    // The graph takes the entry's font and text colour directly, without a style from NewStyle.
    graph->SetFont(mFont);
    graph->SetFontColor(mTextForeground);
    return graph;
}

UIControl* UIControlsTable::CreateFileComboBox(UIForm* form, const GERectangle& r)
{
    UIManager* manager = form->GetManager();
    std::unique_ptr<UIStyledText> style(NewStyle());
    std::vector<UWideString> strings;
    SetupStringArray(manager, strings);
    const unsigned long maxChars = static_cast<uint32_t>(mRecord.mMaxChars > 0 ? mRecord.mMaxChars : 0);
    // The box type is fixed at 1 and does not depend on the kind, and no parser type is passed.
    // The later steps run parallel to CreateComboBox, so a change to the shared handling usually
    // belongs in both.
    auto* box = new UIFileComboBox(static_cast<uint32_t>(mRecord.mID), 1, strings, style.get(), r,
                                   ScaledListHeight(form), form, static_cast<uint32_t>(mRecord.mFormIndex), maxChars,
                                   mWidthBorder, mHeightBorder);
    box->SetListBoxFocusedRectColor(mFocusedLine);
    box->SetListBoxSelectedBgColor(mSelectedListBox);
    if (mRecord.mStartSelection > 0) box->SetCurrentSelection(static_cast<unsigned long>(mRecord.mStartSelection));
    if (manager != nullptr) {
        const int32_t background = static_cast<int32_t>(mRecord.mBackgroundID);
        // Here the entry's background goes to the text label and not to the button as in
        // CreateComboBox. It needs a non-zero text box type and an existing label; otherwise no
        // background is created for it.
        if (background > 0 && box->GetTextBoxType() != 0 && box->GetTextLabel() != nullptr)
            if (const UIBackgroundTable* entry = UIBackgroundTable::GetUIBackgroundTable(static_cast<uint32_t>(background)))
                if (UIBackground* made = manager->CreateBackground(entry, form))
                    box->GetTextLabel()->SetUIBackground(made);
        if (mRecord.mListBoxBackground > 0)
            if (const UIBackgroundTable* entry =
                    UIBackgroundTable::GetUIBackgroundTable(static_cast<uint32_t>(mRecord.mListBoxBackground)))
                if (UIBackground* made = manager->CreateBackground(entry, form)) box->SetListBoxUIBackground(made);
    }
    // Runs after the backgrounds are in place, and reaches the text part through the base class,
    // whose colour and opacity setters are virtual.
    if (UIControl* text = box->GetTextBox()) {
        text->SetBgOpacity(mRecord.mTextBoxOpacity);
        text->SetBgColor(mBackground);
    }
    box->SetListBoxAlwaysDirty(GetListBoxAlwaysDirty());
    return box;
}
