/*
 * Carries what one run of text needs to be drawn and measures it on demand. Changing the text or
 * the font only marks the extent stale, and GetExtent measures again when next asked. Changes of
 * colour, opacity or alignment leave the extent alone, since the measurement does not use them.
 * The object holds one counted reference on its font.
 */
#pragma once
// A styled piece of text: font, colours, opacity, alignment, column, flags,
// an optional picture, and the text itself with its measured extent.
#include <cstdint>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/util/UWideString.h"

class UIFont;

class UIStyledText {
public:
    enum : uint32_t { kTransparent = 1, kBlinking = 2, kBackgroundBitmap = 4 };
    // Two independent groups: the low three bits are horizontal (mask 7), the next three vertical
    // (mask 56).
    enum : uint32_t { kLeft = 1, kCentre = 2, kRight = 4, kTop = 8, kMiddle = 16, kBottom = 32 };

    explicit UIStyledText(UIFont* font = nullptr);
    UIStyledText(const UIStyledText& other);
    UIStyledText& operator=(const UIStyledText& other);
    ~UIStyledText();

    // Every property of the other text but its text and picture.
    void CopyStyle(const UIStyledText& other);

    UIFont* GetFont() const { return mFont; }
    void SetFont(UIFont* font);
    long GetFontHeight() const;
    const UWideString& GetText() const { return mText; }
    void SetText(const UWideString& text)
    {
        mText = text;
        mExtentValid = false;
    }
    void AppendText(const UWideString& text)
    {
        mText += text;
        mExtentValid = false;
    }
    const GEColor& GetFgColor() const { return mFgColor; }
    void SetFgColor(const GEColor& c) { mFgColor = c; }
    const GEColor& GetBgColor() const { return mBgColor; }
    void SetBgColor(const GEColor& c) { mBgColor = c; }
    float GetOpacity() const { return mOpacity; }
    void SetOpacity(float o) { mOpacity = o; }
    unsigned long GetAlignment() const { return mAlignment; }
    // Replaces only the groups (horizontal, vertical) that the value names.
    void SetAlignment(unsigned long alignment);
    float GetXStartPixelOffset() const { return mColumnStart; }
    void SetXStartPixelOffset(float v) { mColumnStart = v; }
    float GetMaxWidthPercent() const { return mColumnWidth; }
    void SetMaxWidthPercent(float v) { mColumnWidth = v; }
    uint32_t GetFlags() const { return mFlags; }
    // Touches only the given bits: flags 5 with flag 4 turned off leaves 1.
    void SetFlag(uint32_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool GetFlag(uint32_t flag) const { return (mFlags & flag) != 0; }
    // The picture: a texture name; empty for none.
    const UWideString& GetBitmap() const { return mBitmap; }
    bool HasBitmap() const { return mBitmap.GetLength() > 0; }
    void SetBitmap(const UWideString& texture) { mBitmap = texture; }
    const GERectangle& GetTextureRect() const { return mTextureRect; }
    void SetTextureRect(const GERectangle& r) { mTextureRect = r; }
    // True for a picture that is not marked as a background; with no picture name it is false
    // whatever the flag says.
    bool HasInlineBitmap() const { return HasBitmap() && !GetFlag(kBackgroundBitmap); }
    const GE2DPoint& GetLocation() const { return mLocation; }
    void SetLocation(const GE2DPoint& p) { mLocation = p; }

    bool GetExtentValid() const { return mExtentValid; }
    void InvalidateExtent() { mExtentValid = false; }
    void ComputeTextExtent();
    // Not const because it may measure. The result refers to the member, so a later measurement
    // changes what the caller sees through it.
    const GERectangle& GetExtent()
    {
        if (!mExtentValid) ComputeTextExtent();
        return mExtent;
    }

private:
    // Change it through SetFont only, or the font's reference count goes wrong.
    UIFont* mFont = nullptr;
    UWideString mText;
    UWideString mBitmap;
    GEColor mFgColor{1.0f, 1.0f, 1.0f};
    GEColor mBgColor{0.0f, 0.0f, 0.0f};
    GERectangle mTextureRect;
    GERectangle mExtent;
    GE2DPoint mLocation;
    float mOpacity = 1.0f;
    float mColumnStart = 0.0f;
    float mColumnWidth = 1.0f;
    // Starts with a bit in each group, and SetAlignment never clears a group without putting a new
    // bit in it.
    uint32_t mAlignment = kLeft | kTop;
    uint32_t mFlags = 0;
    // Starts false, so the first GetExtent measures.
    bool mExtentValid = false;
};
