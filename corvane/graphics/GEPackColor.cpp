/*
 * Converts byte or float colour channels to pixel fields and back, with tables indexed by the
 * format number supplying shifts, scales and masks. The plain functions only shift, while the
 * accurate ones scale and round through ScaleRound; both place fields with the same shifts. The
 * GEColor overloads turn floats into bytes, call the integer overload, then decide format 3's
 * single alpha bit again from the float.
 */
#include "corvane/graphics/GEPackColor.h"

#include <cmath>

#include "corvane/graphics/GEColor.h"

namespace {

// Per format: down and up shifts of red, green, blue, alpha.
struct Shifts {
    // Down drops a byte's low bits and up moves the rest into place: in R5G6B5 red 255 becomes 255
    // >> 3 = 31, then 31 << 11 = 0xF800. A down shift of 8 leaves nothing of a byte, so formats
    // without alpha ignore it.
    uint32_t rd, ru, gd, gu, bd, bu, ad, au;
};
constexpr Shifts kShifts[6] = {
    {0, 16, 0, 8, 0, 0, 0, 24}, // A8R8G8B8
    {0, 16, 0, 8, 0, 0, 8, 0},  // X8R8G8B8
    {4, 8, 4, 4, 4, 0, 4, 12},  // A4R4G4B4
    {3, 10, 3, 5, 3, 0, 7, 15}, // A1R5G5B5
    {3, 10, 3, 5, 3, 0, 8, 0},  // X1R5G5B5
    {3, 11, 2, 5, 3, 0, 8, 0},  // R5G6B5
};
constexpr uint32_t kFill[6] = {0, 0, 15, 15, 15, 15};

// Alpha, red, green, blue.
struct Scales {
    float a, r, g, b;
};
constexpr Scales kPackScales[6] = {
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 1.0f, 1.0f},
    {15.0f / 255.0f, 15.0f / 255.0f, 15.0f / 255.0f, 15.0f / 255.0f},
    {1.0f, 31.0f / 255.0f, 31.0f / 255.0f, 31.0f / 255.0f},
    {0.0f, 31.0f / 255.0f, 31.0f / 255.0f, 31.0f / 255.0f},
    {0.0f, 31.0f / 255.0f, 63.0f / 255.0f, 31.0f / 255.0f},
};
// Each factor is 255 over the field's largest value, so a full field returns to 255 (15 * 17); a
// zero factor makes absent alpha read as 0.
constexpr Scales kUnpackScales[6] = {
    {1.0f, 1.0f, 1.0f, 1.0f},
    {0.0f, 1.0f, 1.0f, 1.0f},
    {17.0f, 17.0f, 17.0f, 17.0f},
    {255.0f, 255.0f / 31.0f, 255.0f / 31.0f, 255.0f / 31.0f},
    {0.0f, 255.0f / 31.0f, 255.0f / 31.0f, 255.0f / 31.0f},
    {0.0f, 255.0f / 31.0f, 255.0f / 63.0f, 255.0f / 31.0f},
};
struct Masks {
    uint32_t a, r, g, b;
};
constexpr Masks kMasks[6] = {
    {255, 255, 255, 255}, {0, 255, 255, 255}, {15, 15, 15, 15},
    {1, 31, 31, 31},      {0, 31, 31, 31},    {0, 31, 63, 31},
};

// Single-precision product, then |x| + 0.5 truncated.
uint32_t ScaleRound(uint32_t value, float scale)
{
    // The volatile store rounds the product to single precision before 0.5 is added. Red 5 scaled
    // by 31/255 is about 0.61 and gives 1, where the shift form gives 0.
    const volatile float product = static_cast<float>(value) * scale;
    return static_cast<uint32_t>(std::floor(std::fabs(product) + 0.5f));
}

// A float channel × 255, rounded to nearest with ties to even.
uint32_t ToByte(float value)
{
    const volatile float product = value * 255.0f;
    const float rounded = std::nearbyint(product);
    return rounded <= 0.0f ? 0u : static_cast<uint32_t>(rounded);
}

} // namespace

uint32_t GEPackColor(unsigned long format, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    const Shifts& s = kShifts[format];
    uint32_t pixel = ((red >> s.rd) << s.ru) | ((green >> s.gd) << s.gu) | ((blue >> s.bd) << s.bu);
    // Any nonzero alpha sets the bit; the table's shift by 7 would drop values below 128.
    if (format == 3)
        pixel |= alpha != 0 ? 0x8000u : 0u;
    else
        pixel |= (alpha >> s.ad) << s.au;
    return pixel;
}

uint32_t GEPackColor(unsigned long format, const GEColor& color, float alpha)
{
    uint32_t pixel = GEPackColor(format, ToByte(color.GetRed()), ToByte(color.GetGreen()),
                                 ToByte(color.GetBlue()), ToByte(alpha));
    // A small positive alpha can round to byte 0 (0.001 * 255 is 0.255), which would clear the
    // bit.
    if (format == 3) pixel = (pixel & 0x7FFFu) | (alpha > 0.0f ? 0x8000u : 0u);
    return pixel;
}

uint32_t GEAccuratePackColor(unsigned long format, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
{
    const Shifts& s = kShifts[format];
    const Scales& k = kPackScales[format];
    uint32_t pixel = (ScaleRound(red, k.r) << s.ru) | (ScaleRound(green, k.g) << s.gu) |
                     (ScaleRound(blue, k.b) << s.bu);
    if (format == 3)
        pixel |= alpha != 0 ? 0x8000u : 0u;
    else
        pixel |= ScaleRound(alpha, k.a) << s.au;
    return pixel;
}

uint32_t GEAccuratePackColor(unsigned long format, const GEColor& color, float alpha)
{
    uint32_t pixel = GEAccuratePackColor(format, ToByte(color.GetRed()), ToByte(color.GetGreen()),
                                         ToByte(color.GetBlue()), ToByte(alpha));
    if (format == 3) pixel = (pixel & 0x7FFFu) | (alpha > 0.0f ? 0x8000u : 0u);
    return pixel;
}

uint8_t GEUnpackRed(unsigned long format, uint32_t pixel)
{
    const Shifts& s = kShifts[format];
    // The cast removes higher fields, since field width plus down shift is 8. In R5G6B5 a red
    // field of 16 gives 128 | 15 = 143, against 132 from the accurate form.
    return static_cast<uint8_t>(((pixel >> s.ru) << s.rd) | kFill[format]);
}
uint8_t GEUnpackGreen(unsigned long format, uint32_t pixel)
{
    const Shifts& s = kShifts[format];
    return static_cast<uint8_t>(((pixel >> s.gu) << s.gd) | kFill[format]);
}
uint8_t GEUnpackBlue(unsigned long format, uint32_t pixel)
{
    const Shifts& s = kShifts[format];
    return static_cast<uint8_t>(((pixel >> s.bu) << s.bd) | kFill[format]);
}
uint8_t GEUnpackAlpha(unsigned long format, uint32_t pixel)
{
    // Without this a set bit would come back as 128 | 15 = 143 instead of 255.
    if (format == 3 && (pixel >> 15) == 1) return 255;
    const Shifts& s = kShifts[format];
    return static_cast<uint8_t>(((pixel >> s.au) << s.ad) | kFill[format]);
}

uint8_t GEAccurateUnpackRed(unsigned long format, uint32_t pixel)
{
    return static_cast<uint8_t>(ScaleRound((pixel >> kShifts[format].ru) & kMasks[format].r, kUnpackScales[format].r));
}
uint8_t GEAccurateUnpackGreen(unsigned long format, uint32_t pixel)
{
    return static_cast<uint8_t>(ScaleRound((pixel >> kShifts[format].gu) & kMasks[format].g, kUnpackScales[format].g));
}
uint8_t GEAccurateUnpackBlue(unsigned long format, uint32_t pixel)
{
    return static_cast<uint8_t>(ScaleRound((pixel >> kShifts[format].bu) & kMasks[format].b, kUnpackScales[format].b));
}
uint8_t GEAccurateUnpackAlpha(unsigned long format, uint32_t pixel)
{
    return static_cast<uint8_t>(ScaleRound((pixel >> kShifts[format].au) & kMasks[format].a, kUnpackScales[format].a));
}
