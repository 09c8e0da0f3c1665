#pragma once
// Packing colour channels into pixels of the six uncompressed colour formats
// (engine pixel formats 0 to 5) and unpacking them again.
//
// The plain forms shift: a channel keeps its top bits when packed and comes
// back with a fill value in its low bits. The accurate forms scale the field
// to the full 0..255 range with rounding. Indices above 5 are not checked.

#include <cstdint>

class GEColor;

uint32_t GEPackColor(unsigned long format, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
uint32_t GEPackColor(unsigned long format, const GEColor& color, float alpha);
uint32_t GEAccuratePackColor(unsigned long format, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);
uint32_t GEAccuratePackColor(unsigned long format, const GEColor& color, float alpha);

uint8_t GEUnpackRed(unsigned long format, uint32_t pixel);
uint8_t GEUnpackGreen(unsigned long format, uint32_t pixel);
uint8_t GEUnpackBlue(unsigned long format, uint32_t pixel);
uint8_t GEUnpackAlpha(unsigned long format, uint32_t pixel);

uint8_t GEAccurateUnpackRed(unsigned long format, uint32_t pixel);
uint8_t GEAccurateUnpackGreen(unsigned long format, uint32_t pixel);
uint8_t GEAccurateUnpackBlue(unsigned long format, uint32_t pixel);
uint8_t GEAccurateUnpackAlpha(unsigned long format, uint32_t pixel);
