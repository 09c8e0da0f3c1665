#pragma once
// A text on screen: a string with a font, colours, alignment, an optional
// background bitmap and a location, which the rasterizer draws or queues.
// The extent (in pixels, from the font's glyph advances) is computed on
// demand and kept until the text or the font changes.

#include <cstdint>

#include "corvane/graphics/GE2DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GERectangle.h"
#include "corvane/util/UWideString.h"

class GEBitmap;
class GEFont;

// Alignment: horizontal part (mask 7) and vertical part (mask 0x38).
inline constexpr unsigned long kgeAlignmentHorizontalMask = 7;
inline constexpr unsigned long kgeAlignmentVerticalMask = 0x38;

class GEText {
public:
    explicit GEText(GEFont* font);
    GEText(const GEText& other);
    GEText& operator=(const GEText& other);
    ~GEText();

    const GE2DPoint& GetLocation() const { return mLocation; }
    void SetLocation(const GE2DPoint& location) { mLocation = location; }
    void SetLocation(float x, float y) { mLocation = GE2DPoint(x, y); }
    const GEColor& GetBgColor() const { return mBgColor; }
    void SetBgColor(const GEColor& color) { mBgColor = color; }
    const GEColor& GetFgColor() const { return mFgColor; }
    void SetFgColor(const GEColor& color) { mFgColor = color; }
    // Computes the extent first when the text or the font changed since.
    const GERectangle& GetTextExtent();
    const GERectangle& GetTextureRect() const { return mTextureRect; }
    void SetTextureRect(const GERectangle& rectangle);
    const UWideString& GetText() const { return mText; }
    void SetText(const UWideString& text);
    GEFont* GetFont() const { return mFont; }
    // Takes a reference on the new font (none is released).
    void SetFont(GEFont* font);
    GEBitmap* GetBitmap() const { return mBitmap; }
    // Releases the previous bitmap and takes a reference on the new one.
    void SetBitmap(GEBitmap* bitmap);
    float GetXStartPixelOffset() const { return mXStartPixelOffset; }
    void SetXStartPixelOffset(float offset) { mXStartPixelOffset = offset; }
    float GetMaxWidthPercent() const { return mMaxWidthPercent; }
    void SetMaxWidthPercent(float percent) { mMaxWidthPercent = percent; }
    float GetOpacity() const { return mOpacity; }
    void SetOpacity(float opacity) { mOpacity = opacity; }
    unsigned long GetAlignment() const { return mAlignment; }
    // Each part given (non-zero in its mask) replaces that part.
    void SetAlignment(unsigned long flags);
    unsigned long GetHorizontalAlignment() const { return mAlignment & kgeAlignmentHorizontalMask; }
    unsigned long GetVerticalAlignment() const { return mAlignment & kgeAlignmentVerticalMask; }
    bool GetIsTransparent() const { return (mFlags & 1) != 0; }
    void SetIsTransparent(bool value) { SetFlag(1, value); }
    bool GetIsBlinking() const { return (mFlags & 2) != 0; }
    void SetIsBlinking(bool value) { SetFlag(2, value); }
    bool GetIsBackgroundBitmap() const { return (mFlags & 4) != 0; }
    void SetIsBackgroundBitmap(bool value) { SetFlag(4, value); }
    uint8_t GetFlags() const { return mFlags; }
    bool GetTextExtentsComputed() const { return mTextExtentsComputed; }

    // Characters per measured run.
    static constexpr unsigned long kMeasureRun = 256;

private:
    void CopyGEText(const GEText& other);
    void ComputeTextExtent();
    void SetFlag(uint8_t bit, bool value) { mFlags = value ? uint8_t(mFlags | bit) : uint8_t(mFlags & ~bit); }
    void Initialise();

    GE2DPoint mLocation;
    GEColor mBgColor;
    GEColor mFgColor;
    GERectangle mTextExtent;
    GERectangle mTextureRect;
    UWideString mText;
    GEFont* mFont = nullptr;
    GEBitmap* mBitmap = nullptr;
    float mXStartPixelOffset = 0.0f;
    float mMaxWidthPercent = 1.0f;
    float mOpacity = 1.0f;
    unsigned long mAlignment = 9;
    uint8_t mFlags = 0;
    bool mTextExtentsComputed = false;
};
