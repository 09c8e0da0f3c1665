/*
 * Keeps the derived light values in step with their sources: the colour and intensity setters both
 * refresh the computed colour, and the range setter refreshes the square and the inverse.
 */
#include "corvane/graphics/GELight.h"

void GELight::SetColor(const GEColor& c)
{
    mColor = c;
    mColor.Normalize();
    mComputedColor = GEColor(mColor.GetRed() * mIntensity, mColor.GetGreen() * mIntensity, mColor.GetBlue() * mIntensity);
}

void GELight::SetIntensity(float i)
{
    mIntensity = i;
    mComputedColor = GEColor(mColor.GetRed() * i, mColor.GetGreen() * i, mColor.GetBlue() * i);
}

void GELight::SetDirection(const GEVector& d)
{
    mDirection.SetXYZ(-d.GetX(), -d.GetY(), -d.GetZ());
    mDirection.Normalize();
}

void GELight::SetRange(float r)
{
    mRange = r;
    mRangeSquared = r * r;
    // A range of 0 gets the inverse 0 instead of a division by zero.
    mRangeInverse = r != 0.0f ? 1.0f / r : 0.0f;
}
