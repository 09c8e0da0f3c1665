/*
 * Manages the font reference and the cached size of a styled text. Font changes go through
 * SetFont, which balances the counts and drops the cached extent, so copying, assignment and
 * destruction rely on it. The font service is a plain global pointer that starts null.
 */
#include "corvane/ui/UIStyledText.h"

#include "corvane/ui/UIFont.h"

namespace {
UIFontService* gFontService = nullptr;
}

void UISetFontService(UIFontService* service) { gFontService = service; }
UIFontService* UIGetFontService() { return gFontService; }

UIStyledText::UIStyledText(UIFont* font) { SetFont(font); }

UIStyledText::UIStyledText(const UIStyledText& other)
    : mText(other.mText), mBitmap(other.mBitmap), mFgColor(other.mFgColor), mBgColor(other.mBgColor),
      mTextureRect(other.mTextureRect), mExtent(other.mExtent), mLocation(other.mLocation), mOpacity(other.mOpacity),
      mColumnStart(other.mColumnStart), mColumnWidth(other.mColumnWidth), mAlignment(other.mAlignment),
      mFlags(other.mFlags), mExtentValid(other.mExtentValid)
{
    // mFont is left out of the list above and starts null; copied there, it would equal the
    // argument and SetFont would return without taking a reference.
    SetFont(other.mFont);
}

UIStyledText& UIStyledText::operator=(const UIStyledText& other)
{
    if (this == &other) return *this;
    CopyStyle(other);
    mText = other.mText;
    mBitmap = other.mBitmap;
    mExtent = other.mExtent;
    // Must follow CopyStyle, which clears the flag.
    mExtentValid = other.mExtentValid;
    return *this;
}

UIStyledText::~UIStyledText() { SetFont(nullptr); }

void UIStyledText::CopyStyle(const UIStyledText& other)
{
    SetFont(other.mFont);
    mFgColor = other.mFgColor;
    mBgColor = other.mBgColor;
    mTextureRect = other.mTextureRect;
    mLocation = other.mLocation;
    mOpacity = other.mOpacity;
    mColumnStart = other.mColumnStart;
    mColumnWidth = other.mColumnWidth;
    mAlignment = other.mAlignment;
    mFlags = other.mFlags;
    mExtentValid = false;
}

void UIStyledText::SetFont(UIFont* font)
{
    if (font == mFont) return;
    if (font != nullptr) font->Reference();
    if (mFont != nullptr) mFont->Dereference();
    mFont = font;
    mExtentValid = false;
}

long UIStyledText::GetFontHeight() const { return mFont != nullptr ? mFont->GetHeight() : 0; }

void UIStyledText::SetAlignment(unsigned long alignment)
{
    const uint32_t horizontal = kLeft | kCentre | kRight;
    const uint32_t vertical = kTop | kMiddle | kBottom;
    const uint32_t a = static_cast<uint32_t>(alignment);
    // A group with no bit in the argument stays as it is: left and top (9) given kCentre (2)
    // becomes (9 & ~7) | 2 = 10, centre and top.
    if ((a & horizontal) != 0) mAlignment = (mAlignment & ~horizontal) | (a & horizontal);
    if ((a & vertical) != 0) mAlignment = (mAlignment & ~vertical) | (a & vertical);
}

void UIStyledText::ComputeTextExtent()
{
    // Without a font the extent is 0 by 0, yet it counts as valid until something clears it.
    const float width = mFont != nullptr ? mFont->MeasureText(mText, mText.GetTCHARLength()) : 0.0f;
    mExtent = GERectangle(0.0f, 0.0f, width, static_cast<float>(GetFontHeight()));
    mExtentValid = true;
}
