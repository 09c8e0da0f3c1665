/*
 * Turns a value inside a signed range into a filled bar, plain or textured, with optional text
 * over it, and also shows a picture control. Setters change the live state; CopyData works out the
 * rectangles and bitmaps to be drawn, and the draw methods work from those copies. A new value or
 * picture therefore reaches the drawing only through the next CopyData. Textures and bitmaps are
 * reference counted, and setters, copy steps and destructors must keep those counts balanced.
 */
#include "corvane/ui/UIStatusBar.h"

#include <cmath>

#include "corvane/graphics/GEBitmap.h"
#include "corvane/graphics/GETexture.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/UIStyledText.h"
#include "corvane/ui/UITOParser.h"
#include "corvane/ui/UITextObject.h"

// ====================================================================== UIStatusBar

UIStatusBar::UIStatusBar(unsigned long id, const GERectangle& r, UIForm* form, unsigned long index,
                         unsigned long widthBorder, unsigned long heightBorder, unsigned long parserType)
    : UIControl(9, id, r, form, index, widthBorder, heightBorder), mParserType(static_cast<uint32_t>(parserType))
{
    mBarRhombus.SetRectangle(
        GERectangle(r.GetLeft() - 0.5f, r.GetTop() - 0.5f, r.GetRight() + 0.5f, r.GetBottom() + 0.5f));
    mBarRhombus.SetOpacity(1.0f);
    mBarRhombus.SetColor(GEColor(0.0f, 0.0f, 0.0f));
}

// Defined here, where UITextObject is a complete type; the header only forward-declares it, and
// unique_ptr could not delete it there.
UIStatusBar::~UIStatusBar() = default;

float UIStatusBar::Fraction() const
{
    // With equal ends the clamped value equals them too, and the division would be 0/0. Otherwise
    // 15 in a range of 10 to 30 gives 5/20 = 0.25.
    if (mMaxRange == mMinRange) return 0.0f;
    return static_cast<float>(mCurrentRangeValue - mMinRange) / static_cast<float>(mMaxRange - mMinRange);
}

GERectangle UIStatusBar::InnerRectangle() const
{
    const float w = static_cast<float>(mWidthBorderThickness), h = static_cast<float>(mHeightBorderThickness);
    return GERectangle(mRectangle.GetLeft() + w, mRectangle.GetTop() + h, mRectangle.GetRight() - w,
                       mRectangle.GetBottom() - h);
}

void UIStatusBar::SetRange(unsigned long minimum, unsigned long maximum)
{
    // Both ends must be stored before the value is set, since the clamp reads them. The casts let
    // negative ends pass through the unsigned parameters.
    mMinRange = static_cast<int32_t>(minimum);
    mMaxRange = static_cast<int32_t>(maximum);
    SetCurrentRangeValue(mMinRange);
}

void UIStatusBar::SetCurrentRangeValue(long value)
{
    if (value < mMinRange) value = mMinRange;
    if (value > mMaxRange) value = mMaxRange;
    const int32_t kept = mCurrentRangeValue;
    mCurrentRangeValue = static_cast<int32_t>(value);
    const float f = Fraction();
    // The width includes both edge pixels: 10 to 109 is 100. With a range of 0 to 200, value 1
    // gives 100 * 0.005 = 0.5, which the next line raises to 1 so that a value above the minimum
    // keeps one pixel in mBarRhombus.
    float filled = std::floor(mRectangle.GetRight() - mRectangle.GetLeft() + 1.0f) * f;
    if (f > 0.0f && filled < 1.0f) filled = 1.0f;
    GERectangle r = mBarRhombus.GetRectangle();
    r.SetRight(r.GetLeft() + filled);
    mBarRhombus.SetRectangle(r);
    if (value != kept) SetDirty(true);
}

void UIStatusBar::SetText(const UWideString& text, const UIStyledText* style)
{
    // Built at the first SetText and kept from then on. A null style on a later call leaves the
    // default style as it was.
    if (!mTextObject) {
        UIManager* manager = GetManager();
        auto* parser = new UITOParser(new UITOPDefaultGETextParser(manager), new UITOPSingleLineParser());
        mTextObject = std::make_unique<UITextObject>(InnerRectangle(), style, manager, parser, 0);
        mTextObject->SetDrawClippedText(true);
    }
    if (style != nullptr) mTextObject->SetDefaultText(style, false);
    mTextObject->SetText(text);
    SetDirty(true);
}

const UIStyledText* UIStatusBar::GetGEText() const { return mTextObject ? mTextObject->GetDefaultText() : nullptr; }

void UIStatusBar::ChangeFont(UIFont* font)
{
    // With no lines the last index passed below would be 0 - 1. The temporary style carries just
    // the new font.
    if (!mTextObject || mTextObject->GetLineCount() == 0) return;
    UIStyledText style(font);
    mTextObject->ChangeGEText(&style, 0, mTextObject->GetLineCount() - 1);
}

void UIStatusBar::SetLocation(const GE2DPoint& p)
{
    UIControl::SetLocation(p);
    // The bar goes back to full width at the new place, then SetCurrentRangeValue cuts its right
    // edge again. The base call comes first because these steps read mRectangle.
    mBarRhombus.SetRectangle(GERectangle(mRectangle.GetLeft(), mRectangle.GetTop(), mRectangle.GetRight() + 1.0f,
                                         mRectangle.GetBottom() + 1.0f));
    SetCurrentRangeValue(mCurrentRangeValue);
    if (mTextObject) mTextObject->SetTextRectangle(InnerRectangle());
}

long UIStatusBar::CopyData()
{
    long result = UIControl::CopyData();
    // The live quad supplies colour and opacity, but its rectangle is replaced by one inside the
    // borders. With left 10, right 110, a border of 2 and a fraction of 0.5, the right edge is
    // floor(12 + 96 * 0.5) = 60, so the fill runs from 12 to 60.
    mCopiedBarRhombus = mBarRhombus;
    const float f = Fraction();
    const float w = static_cast<float>(mWidthBorderThickness), h = static_cast<float>(mHeightBorderThickness);
    const GERectangle& r = mRectangle;
    mCopiedBarRhombus.SetRectangle(GERectangle(r.GetLeft() + w, r.GetTop() + h,
                                               std::floor(r.GetLeft() + w + (r.GetRight() - r.GetLeft() - 2.0f * w) * f),
                                               r.GetBottom() - h));
    if (mTextObject) {
        // The text's result replaces the base's as the return value. The copied pointer is the
        // same object, not a duplicate; while it is null the draw methods skip the text.
        result = mTextObject->CopyData();
        mCopiedTextObject = mTextObject.get();
    }
    return result;
}

long UIStatusBar::DrawPolygons()
{
    long result = UIControl::DrawPolygons();
    const GERectangle& q = mCopiedBarRhombus.GetRectangle();
    if (mForm != nullptr && q.GetRight() - q.GetLeft() > 0.0f)
        result = mForm->Draw(mCopiedBarRhombus, !mIsNotAffectedByTransition);
    if (mCopiedTextObject != nullptr) mCopiedTextObject->DrawPolygons(this);
    return result;
}

long UIStatusBar::DrawTextA()
{
    UIControl::DrawTextA();
    return mCopiedTextObject != nullptr ? mCopiedTextObject->DrawTextA(this) : 0;
}

// ====================================================================== UITexturedStatusBar

UITexturedStatusBar::UITexturedStatusBar(unsigned long id, const GERectangle& r, unsigned long extra,
                                         const GERectangle& backgroundRect, GETexture* background,
                                         const GERectangle& foregroundRect, GETexture* foreground,
                                         const GERectangle& focusRect, GETexture* focus, UIForm* form,
                                         unsigned long index, unsigned long widthBorder, unsigned long heightBorder,
                                         unsigned long parserType)
    : UIStatusBar(id, r, form, index, widthBorder, heightBorder, parserType), mExtra(static_cast<uint32_t>(extra))
{
    SetBackgroundTexture(background, backgroundRect);
    SetForegroundTexture(foreground, foregroundRect);
    SetFocusTexture(focus, focusRect);
    mForegroundBitmap = new GEBitmap();
    mBackgroundBitmap = new GEBitmap();
    mFocusBitmap = new GEBitmap();
}

UITexturedStatusBar::~UITexturedStatusBar()
{
    // The bitmaps go first, while the textures they were given are still held; null passed to the
    // setters then releases those.
    for (GEBitmap* b : {mForegroundBitmap, mBackgroundBitmap, mFocusBitmap})
        if (b != nullptr) b->Dereference();
    SetBackgroundTexture(nullptr, GERectangle());
    SetForegroundTexture(nullptr, GERectangle());
    SetFocusTexture(nullptr, GERectangle());
}

void UITexturedStatusBar::Set(GETexture*& place, GERectangle& rect, GETexture* t, const GERectangle& r)
{
    // The new texture is referenced before the old one is released: if both are the same object
    // and this is its last reference, the other order would destroy it.
    if (t != nullptr) t->Reference();
    if (place != nullptr) place->Dereference();
    place = t;
    rect = r;
}

long UITexturedStatusBar::CopyData()
{
    // A maximum of 0 leaves nothing to divide by: no foreground.
    const float f = mMaxRange != 0 ? static_cast<float>(mCurrentRangeValue) / static_cast<float>(mMaxRange) : 0.0f;
    const long result = UIStatusBar::CopyData();
    const GERectangle inner = InnerRectangle();
    if (mBackgroundTexture != nullptr) {
        mBackgroundBitmap->SetTexture(mBackgroundTexture);
        mBackgroundBitmap->ComputeStretchedCoordsAndScale(inner, inner, mBackgroundTextureRect);
        mBackgroundBitmap->SetLocation(inner.GetTopLeft());
    } else {
        mBackgroundBitmap->SetTexture(nullptr);
    }
    GERectangle destination = inner;
    // Destination and source are cut by the same fraction, so the texture is uncovered rather than
    // squeezed. At 0.25 an inner area from 10 to 110 ends at 35 and a source from 0 to 64 ends at
    // 16, keeping the scale of 100/64.
    destination.SetRight(std::floor(inner.GetLeft() + (inner.GetRight() - inner.GetLeft()) * f));
    GERectangle source = mForegroundTextureRect;
    source.SetRight(std::floor(source.GetLeft() + (source.GetRight() - source.GetLeft()) * f));
    if (mForegroundTexture != nullptr && f > 0.0f) {
        mForegroundBitmap->SetTexture(mForegroundTexture);
        mForegroundBitmap->ComputeStretchedCoordsAndScale(destination, destination, source);
        mForegroundBitmap->SetLocation(inner.GetTopLeft());
    } else {
        mForegroundBitmap->SetTexture(nullptr);
    }
    return result;
}

long UITexturedStatusBar::DrawPolygons()
{
    // The base draws the plain bar and the text's polygons first; the textures follow, background
    // before foreground.
    const long result = UIStatusBar::DrawPolygons();
    if (mForm == nullptr) return result;
    const bool apply = !mIsNotAffectedByTransition;
    if (mBackgroundBitmap->GetTexture() != nullptr) mForm->Draw(*mBackgroundBitmap, apply);
    if (mForegroundBitmap->GetTexture() != nullptr) mForm->Draw(*mForegroundBitmap, apply);
    return result;
}

// ====================================================================== UIBitmap

UIBitmap::UIBitmap(unsigned long id, GEBitmap* bitmap, const GERectangle& r, UIForm* form, unsigned long index)
    : UIControl(10, id, r, form, index, 0, 0), mBitmap(bitmap)
{
    if (mBitmap != nullptr) mBitmap->Reference();
}

UIBitmap::~UIBitmap()
{
    if (mBitmap != nullptr) mBitmap->Dereference();
    if (mCopiedBitmap != nullptr) mCopiedBitmap->Dereference();
}

void UIBitmap::SetBitmap(GEBitmap* bitmap)
{
    if (bitmap == nullptr) return;
    bitmap->Reference();
    if (mBitmap != nullptr) mBitmap->Dereference();
    mBitmap = bitmap;
    SetDirty(true);
}

long UIBitmap::CopyData()
{
    const long result = UIControl::CopyData();
    // The copy has its own reference, so SetBitmap can drop the old picture without freeing the
    // one still being drawn. Releasing first is fine even for an unchanged picture, because
    // mBitmap still holds it.
    if (mCopiedBitmap != nullptr) mCopiedBitmap->Dereference();
    mCopiedBitmap = mBitmap;
    if (mCopiedBitmap != nullptr) {
        mCopiedBitmapLocation = mRectangle.GetTopLeft();
        mCopiedBitmap->Reference();
    }
    return result;
}

long UIBitmap::DrawPolygons()
{
    const long result = UIControl::DrawPolygons();
    if (mCopiedBitmap == nullptr || mForm == nullptr) return result;
    // The position is written to the bitmap right before the draw, so a bitmap shared by several
    // controls is placed for this one.
    mCopiedBitmap->SetLocation(mCopiedBitmapLocation);
    return mForm->Draw(*mCopiedBitmap, !mIsNotAffectedByTransition);
}

long UIBitmap::DrawTextA()
{
    UIControl::DrawTextA();
    return 0;
}
