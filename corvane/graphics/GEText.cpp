/*
 * Holds one text with its look and place, and measures its size only when asked. SetText and
 * SetFont clear the computed mark, and the next GetTextExtent runs the measurement and keeps the
 * result. The bitmap is shared by reference count, which the setter, both copy operations and the
 * destructor keep in step.
 */
#include "corvane/graphics/GEText.h"

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GEFont.h"
#include "platform/fonts/PGFont.h"

void GEText::Initialise()
{
    mLocation = GE2DPoint(0.0f, 0.0f);
    mBgColor = GEColor(1.0f, 1.0f, 1.0f);
    mFgColor = GEColor(1.0f, 1.0f, 1.0f);
    mTextExtent = GERectangle(0.0f, 0.0f, 0.0f, 0.0f);
    mTextureRect = GERectangle(0.0f, 0.0f, 0.0f, 0.0f);
    mXStartPixelOffset = 0.0f;
    mMaxWidthPercent = 1.0f;
    mOpacity = 1.0f;
    mAlignment = 9;
    mFlags = 0;
    mTextExtentsComputed = false;
}

GEText::GEText(GEFont* font) : mText(kMeasureRun), mFont(font)
{
    Initialise();
    if (mFont != nullptr) mFont->Reference();
}

GEText::GEText(const GEText& other) : mText(kMeasureRun)
{
    Initialise();
    CopyGEText(other);
}

GEText& GEText::operator=(const GEText& other)
{
    // Without this test, assigning a text to itself would release its bitmap, null the pointer and
    // copy that null back.
    if (this == &other) return *this;
    if (mBitmap != nullptr) mBitmap->Dereference();
    mBitmap = nullptr;
    CopyGEText(other);
    return *this;
}

GEText::~GEText()
{
    if (mBitmap != nullptr) mBitmap->Dereference();
}

void GEText::CopyGEText(const GEText& other)
{
    mLocation = other.mLocation;
    mBgColor = other.mBgColor;
    mFgColor = other.mFgColor;
    mTextExtent = other.mTextExtent;
    mTextureRect = other.mTextureRect;
    mText = other.mText;
    mFont = other.mFont;
    if (mFont != nullptr) mFont->Reference();
    // The other's bitmap is referenced before any release, so copying a text
    // onto one sharing its bitmap cannot free it.
    GEBitmap* bitmap = other.mBitmap;
    if (bitmap != nullptr) bitmap->Reference();
    if (mBitmap != nullptr) mBitmap->Dereference();
    mBitmap = bitmap;
    mXStartPixelOffset = other.mXStartPixelOffset;
    mMaxWidthPercent = other.mMaxWidthPercent;
    mOpacity = other.mOpacity;
    mAlignment = other.mAlignment;
    mFlags = other.mFlags;
    // The mark travels with the extent, so a copy of a measured text is not measured again.
    mTextExtentsComputed = other.mTextExtentsComputed;
}

const GERectangle& GEText::GetTextExtent()
{
    if (!mTextExtentsComputed) ComputeTextExtent();
    return mTextExtent;
}

void GEText::SetTextureRect(const GERectangle& rectangle)
{
    mTextureRect = GERectangle(rectangle.GetLeft(), rectangle.GetTop(), rectangle.GetRight(), rectangle.GetBottom());
}

void GEText::SetText(const UWideString& text)
{
    mText = text;
    mTextExtentsComputed = false;
}

void GEText::SetFont(GEFont* font)
{
    mFont = font;
    if (mFont != nullptr) mFont->Reference();
    mTextExtentsComputed = false;
}

void GEText::SetBitmap(GEBitmap* bitmap)
{
    if (bitmap != nullptr) bitmap->Reference();
    if (mBitmap != nullptr) mBitmap->Dereference();
    mBitmap = bitmap;
}

// From the initial 9 (1 horizontal, 8 vertical), flags of 2 give 10: the vertical part stays.
// Flags of 0x12 first give 0x1A, then the second test clears the old vertical bit and leaves 0x12.
void GEText::SetAlignment(unsigned long flags)
{
    if ((flags & kgeAlignmentHorizontalMask) != 0)
        mAlignment = (mAlignment & ~kgeAlignmentHorizontalMask) | flags;
    if ((flags & kgeAlignmentVerticalMask) != 0) mAlignment = (mAlignment & ~kgeAlignmentVerticalMask) | flags;
}

void GEText::ComputeTextExtent()
{
    // Without a usable font the extent keeps its value; it counts as measured.
    PGFontHandle font = mFont != nullptr ? mFont->GetOSFont() : nullptr;
    if (font == nullptr) {
        mTextExtentsComputed = true;
        return;
    }
    const char* text = mText;
    const auto bytes = static_cast<int32_t>(mText.GetTCHARLength());
    float right = 0.0f;
    // Whole runs of 256 characters (multi-byte characters stepped whole),
    // then the rest.
    const unsigned long runs = mText.GetLength() / kMeasureRun;
    int32_t start = 0;
    for (unsigned long run = 0; run < runs; ++run) {
        const int32_t length = PGCharactersToBytes(text + start, bytes - start, int32_t(kMeasureRun));
        int32_t cx = 0, cy = 0;
        // A run that fails leaves start in place, so the measurement below tries again with all
        // the remaining text.
        if (!PGGetTextExtentPoint(font, text + start, length, cx, cy)) break;
        right += float(cx);
        mTextExtent = GERectangle(0.0f, 0.0f, right, float(cy));
        start += length;
    }
    int32_t cx = 0, cy = 0;
    // Widths add up over the pieces, while the height is that of the last piece measured. For 600
    // characters, two runs of 256 come first and 88 remain; under 256, this call measures the
    // whole text.
    if (PGGetTextExtentPoint(font, text + start, bytes - start, cx, cy)) {
        right += float(cx);
        mTextExtent = GERectangle(0.0f, 0.0f, right, float(cy));
    }
    // Set even after a failure, so the font is not asked again until the text or font changes.
    mTextExtentsComputed = true;
}
