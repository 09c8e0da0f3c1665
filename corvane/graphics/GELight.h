#pragma once
// A light for the rasterizer: colour and intensity, position and direction,
// attenuation, range and style (the plug-in's light type).

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GEVector.h"

class GELight {
public:
    GELight() = default;
    GELight(const GELight&) = default;
    GELight& operator=(const GELight&) = default;

    const GEColor& GetColor() const { return mColor; }
    // Clamped to 0..1; the computed colour is colour x intensity.
    void SetColor(const GEColor& c);
    const GEColor& GetComputedColor() const { return mComputedColor; }
    const GE3DPoint& GetLocation() const { return mLocation; }
    void SetLocation(const GE3DPoint& p) { mLocation = p; }
    // The direction the light travels in: stored as -d, normalised.
    const GEVector& GetDirection() const { return mDirection; }
    void SetDirection(const GEVector& d);
    float GetAttenuation0() const { return mAttenuation[0]; }
    float GetAttenuation1() const { return mAttenuation[1]; }
    float GetAttenuation2() const { return mAttenuation[2]; }
    void SetAttenuation0(float a) { mAttenuation[0] = a; }
    void SetAttenuation1(float a) { mAttenuation[1] = a; }
    void SetAttenuation2(float a) { mAttenuation[2] = a; }
    float GetIntensity() const { return mIntensity; }
    void SetIntensity(float i);
    float GetRange() const { return mRange; }
    float GetRangeInverse() const { return mRangeInverse; }
    float GetRangeSquared() const { return mRangeSquared; }
    void SetRange(float r);
    unsigned long GetStyle() const { return mStyle; }
    void SetStyle(unsigned long s) { mStyle = s; }

private:
    GEColor mColor{1.0f, 1.0f, 1.0f};
    GEColor mComputedColor{1.0f, 1.0f, 1.0f};
    GE3DPoint mLocation{0.0f, 0.0f, 0.0f};
    GEVector mDirection{0.0f, 0.0f, 0.0f};
    float mAttenuation[3] = {1.0f, 0.0f, 0.0f};
    float mIntensity = 1.0f;
    float mRange = 0.0f;
    float mRangeInverse = 0.0f;
    float mRangeSquared = 0.0f;
    unsigned long mStyle = 0;
};
