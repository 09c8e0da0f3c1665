/*
 * Holds a colour as three independent floats that start at 1, which is white. Constructors,
 * setters and Interpolate store what they are given, so values outside 0 to 1 persist until
 * Normalize is called. Comparison is exact, without tolerance.
 */
#pragma once
// A colour of three floats, 0 to 1; opacity travels separately.

class FSFile;

class GEColor {
public:
    GEColor() = default;
    GEColor(float red, float green, float blue) : mRed(red), mGreen(green), mBlue(blue) {}
    GEColor(const GEColor&) = default;
    GEColor& operator=(const GEColor&) = default;

    float GetRed() const { return mRed; }
    float GetGreen() const { return mGreen; }
    float GetBlue() const { return mBlue; }
    void SetRed(float red) { mRed = red; }
    void SetGreen(float green) { mGreen = green; }
    void SetBlue(float blue) { mBlue = blue; }

    bool operator==(const GEColor& c) const { return mRed == c.mRed && mGreen == c.mGreen && mBlue == c.mBlue; }
    bool operator!=(const GEColor& c) const { return !(*this == c); }

    // Clamps each component to 0..1.
    void Normalize()
    {
        mRed = Clamp(mRed);
        mGreen = Clamp(mGreen);
        mBlue = Clamp(mBlue);
    }

    // this = a * wb + b * wa per component: the first weight belongs to b.
    void Interpolate(const GEColor& a, const GEColor& b, float wa, float wb)
    {
        // With wa 0.25 and wb 0.75, red 1 in a and 0 in b gives 0.75. The weights are not scaled
        // to sum to 1. Each component reads only its own kind, so a or b may be this colour.
        mRed = a.mRed * wb + b.mRed * wa;
        mGreen = a.mGreen * wb + b.mGreen * wa;
        mBlue = a.mBlue * wb + b.mBlue * wa;
    }

    long Load(FSFile& file);
    long Save(FSFile& file) const;

private:
    static float Clamp(float v)
    {
        if (v > 1.0f) v = 1.0f;
        if (v < 0.0f) v = 0.0f;
        return v;
    }

    float mRed = 1.0f;
    float mGreen = 1.0f;
    float mBlue = 1.0f;
};
