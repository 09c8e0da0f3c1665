/*
 * Keeps counted references to three bitmaps, with the setters, copying and destruction all going
 * through Replace so that the counts stay balanced. Opacity is passed on to the places that are
 * filled.
 */
#include "corvane/graphics/GEBanner.h"

#include "corvane/graphics/GEBitmap.h"

GEBanner::GEBanner(GEBitmap* left, GEBitmap* middle, GEBitmap* right)
{
    SetLeftSideBitmap(left);
    SetMiddleBitmap(middle);
    SetRightSideBitmap(right);
}

GEBanner::GEBanner(GETexture* left, GETexture* middle, GETexture* right)
    : mLeft(new GEBitmap()), mRight(new GEBitmap()), mMiddle(new GEBitmap())
{
    mLeft->SetTexture(left);
    mMiddle->SetTexture(middle);
    mRight->SetTexture(right);
}

// The places start out null, so the assignment finds nothing to release.
GEBanner::GEBanner(const GEBanner& other) { *this = other; }

GEBanner& GEBanner::operator=(const GEBanner& other)
{
    if (this == &other) return *this;
    SetLeftSideBitmap(other.mLeft);
    SetMiddleBitmap(other.mMiddle);
    SetRightSideBitmap(other.mRight);
    return *this;
}

GEBanner::~GEBanner()
{
    Replace(mLeft, nullptr);
    Replace(mRight, nullptr);
    Replace(mMiddle, nullptr);
}

void GEBanner::Replace(GEBitmap*& place, GEBitmap* b)
{
    // The new bitmap is referenced first: setting the one already held, with a count of 1, goes to
    // 2 and back instead of reaching 0.
    if (b != nullptr) b->Reference();
    if (place != nullptr) place->Dereference();
    place = b;
}

void GEBanner::SetOpacity(float o)
{
    if (mLeft != nullptr) mLeft->SetOpacity(o);
    if (mMiddle != nullptr) mMiddle->SetOpacity(o);
    if (mRight != nullptr) mRight->SetOpacity(o);
}
