/*
 * Declares controls that show state without taking input: bars for a value in a range, and a
 * picture. They keep live members, which the setters change, beside copied ones, which CopyData
 * refreshes and the draw methods use. The textured bar builds on the plain one by calling its
 * CopyData and DrawPolygons before handling its own layers. The bar owns its text object outright,
 * while textures and bitmaps are shared through reference counts.
 */
#pragma once
// Progress bars: a filled quad whose width follows a value inside a range,
// with an optional line of text over it; the textured kind draws a
// background texture over the whole inner area and a foreground texture cut
// to the filled fraction. They take no input and are not tab stops.
#include <cstdint>
#include <memory>

#include "corvane/graphics/GERhombus.h"
#include "corvane/ui/UIControl.h"

class GEBitmap;
class GETexture;
class UIStyledText;
class UITextObject;

class UIStatusBar : public UIControl {
public:
    UIStatusBar(unsigned long id, const GERectangle& rectangle, UIForm* form, unsigned long index,
                unsigned long widthBorder, unsigned long heightBorder, unsigned long parserType);
    ~UIStatusBar() override;

    void ChangeFont(UIFont* font) override;
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    bool GetTabable() const override { return false; }
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseMove(const GE2DPoint&) override { return 0; }
    long MouseRButtonDown() override { return 0; }
    void SetLocation(const GE2DPoint& p) override;
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    // The value goes to the new minimum.
    void SetRange(unsigned long minimum, unsigned long maximum);
    // Counts both ends: 0 to 100 gives 101, and a new bar, with both ends at 0, gives 1. Fraction
    // divides by one less.
    unsigned long GetRange() const { return static_cast<unsigned long>(mMaxRange - mMinRange + 1); }
    long GetMinRange() const { return mMinRange; }
    long GetMaxRange() const { return mMaxRange; }
    long GetCurrentRangeValue() const { return mCurrentRangeValue; }
    // Clamped to the range.
    void SetCurrentRangeValue(long value);
    // Kept on the live quad and carried to the drawn one by the next CopyData, as is the opacity.
    void SetStatusBarColor(const GEColor& c) { mBarRhombus.SetColor(c); }
    void SetStatusBarOpacity(float o) { mBarRhombus.SetOpacity(o); }
    void SetFocusedTextColor(const GEColor& c) { mFocusedTextColor = c; }
    void SetText(const UWideString& text, const UIStyledText* style);
    // Null until the first SetText; the bar remains the owner.
    UITextObject* GetTextObject() const { return mTextObject.get(); }
    const UIStyledText* GetGEText() const;
    // This quad is measured on the outer rectangle and the copied one inside the borders, so their
    // widths can differ for the same value.
    const GERhombus& GetBarRhombus() const { return mBarRhombus; }
    const GERhombus& GetCopiedBarRhombus() const { return mCopiedBarRhombus; }

protected:
    // The filled fraction of the range (0 for a range of one value).
    float Fraction() const;
    // The control's rectangle less the border thickness on each side, worked out on each call so
    // that it follows a move.
    GERectangle InnerRectangle() const;

    uint32_t mParserType;
    // Being a unique_ptr, this also stops the class and its subclass from being copied, which
    // would duplicate the subclass's counted pointers without new references.
    std::unique_ptr<UITextObject> mTextObject;
    // Points at the object mTextObject owns, so it must not be deleted; it stays null until a
    // CopyData with text has run.
    UITextObject* mCopiedTextObject = nullptr;
    GERhombus mBarRhombus;
    GERhombus mCopiedBarRhombus;
    GEColor mFocusedTextColor{1.0f, 1.0f, 1.0f};
    // Clamped to the two ends whenever it is set; signed, so a range may start below zero.
    int32_t mCurrentRangeValue = 0;
    int32_t mMinRange = 0;
    int32_t mMaxRange = 0;
};

class UITexturedStatusBar : public UIStatusBar {
public:
    UITexturedStatusBar(unsigned long id, const GERectangle& rectangle, unsigned long extra,
                        const GERectangle& backgroundTextureRect, GETexture* background,
                        const GERectangle& foregroundTextureRect, GETexture* foreground,
                        const GERectangle& focusTextureRect, GETexture* focus, UIForm* form, unsigned long index,
                        unsigned long widthBorder, unsigned long heightBorder, unsigned long parserType);
    ~UITexturedStatusBar() override;
    long CopyData() override;
    long DrawPolygons() override;

    void SetBackgroundTexture(GETexture* t, const GERectangle& r) { Set(mBackgroundTexture, mBackgroundTextureRect, t, r); }
    void SetForegroundTexture(GETexture* t, const GERectangle& r) { Set(mForegroundTexture, mForegroundTextureRect, t, r); }
    void SetFocusTexture(GETexture* t, const GERectangle& r) { Set(mFocusTexture, mFocusTextureRect, t, r); }
    GETexture* GetBackgroundTexture() const { return mBackgroundTexture; }
    GETexture* GetForegroundTexture() const { return mForegroundTexture; }
    GETexture* GetFocusTexture() const { return mFocusTexture; }
    const GERectangle& GetBackgroundTextureRect() const { return mBackgroundTextureRect; }
    const GERectangle& GetForegroundTextureRect() const { return mForegroundTextureRect; }
    const GERectangle& GetFocusTextureRect() const { return mFocusTextureRect; }
    GEBitmap* GetForegroundBitmap() const { return mForegroundBitmap; }
    GEBitmap* GetBackgroundBitmap() const { return mBackgroundBitmap; }
    // The creator's extra value, kept as given.
    unsigned long GetExtra() const { return mExtra; }

private:
    // Swaps one texture and its source rectangle, moving the held reference from old to new; a
    // null texture just releases the old.
    static void Set(GETexture*& place, GERectangle& rect, GETexture* t, const GERectangle& r);

    GERectangle mForegroundTextureRect;
    GERectangle mFocusTextureRect;
    GERectangle mBackgroundTextureRect;
    // This and the background bitmap are made once in the constructor; CopyData gives them a
    // texture or null, and DrawPolygons skips one without a texture.
    GEBitmap* mForegroundBitmap = nullptr;
    GEBitmap* mBackgroundBitmap = nullptr;
    GEBitmap* mFocusBitmap = nullptr;
    GETexture* mBackgroundTexture = nullptr;
    GETexture* mForegroundTexture = nullptr;
    GETexture* mFocusTexture = nullptr;
    uint32_t mExtra = 0;
};

// A picture at its natural size with its left-top corner on the control's.
class UIBitmap : public UIControl {
public:
    UIBitmap(unsigned long id, GEBitmap* bitmap, const GERectangle& rectangle, UIForm* form, unsigned long index);
    ~UIBitmap() override;
    long CopyData() override;
    long DrawPolygons() override;
    long DrawTextA() override;
    long MouseLButtonDown() override { return 0; }
    long MouseLButtonUp() override { return 0; }
    long MouseMove(const GE2DPoint&) override { return 0; }
    long MouseRButtonDown() override { return 0; }
    void TabbedTo() override {}
    void TabbedFrom() override {}
    long UpdateKeyboard() override { return 0; }

    // A null bitmap is refused.
    void SetBitmap(GEBitmap* bitmap);
    GEBitmap* GetBitmap() const { return mBitmap; }
    GEBitmap* GetCopiedBitmap() const { return mCopiedBitmap; }
    const GE2DPoint& GetCopiedBitmapLocation() const { return mCopiedBitmapLocation; }

private:
    GE2DPoint mCopiedBitmapLocation;
    GEBitmap* mBitmap = nullptr;
    // A second counted reference, separate from mBitmap, so the picture last copied outlives a
    // SetBitmap until the next CopyData.
    GEBitmap* mCopiedBitmap = nullptr;
};
