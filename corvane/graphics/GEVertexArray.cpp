/*
 * Owns a heap block of vertices and fills, copies and reads it. Float channels enter the colour
 * word through ChannelToByte and leave it multiplied by about 1/255, so a colour reads back as one
 * of 256 steps. CopyFrom clips to the array; the per-vertex methods index directly, so i must be
 * below the count.
 */
#include "corvane/graphics/GEVertexArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GEVertexArray::GEVertexArray(unsigned long count) : mVertices(new GEVAVertexData[count]), mCount(count) {}

GEVertexArray::~GEVertexArray() { delete[] mVertices; }

void GEVertexArray::CopyFrom(const GEVertexArray& other) { CopyFrom(other, 0); }

void GEVertexArray::CopyFrom(const GEVertexArray& other, unsigned long offset)
{
    // Returning here keeps mCount - offset from wrapping. With 10 vertices, offset 8 and a source
    // of 5, n is 2.
    if (offset >= mCount) return;
    const unsigned long n = std::min(mCount - offset, other.mCount);
    // memmove allows overlap, as when an array is copied into itself at an offset.
    if (n != 0) std::memmove(mVertices + offset, other.mVertices, n * sizeof(GEVAVertexData));
}

uint32_t GEVertexArray::ChannelToByte(float value)
{
    // volatile forces a single-precision value before rounding; 0.5 gives 127.5, then 128.
    const volatile float product = value * 255.0f;
    const float rounded = std::nearbyint(product);
    // The negated test also sends NaN to 0, which the cast below could not convert.
    if (!(rounded > 0.0f)) return 0;
    return rounded >= 255.0f ? 255u : static_cast<uint32_t>(rounded);
}

void GEVertexArray::SetColor(const GEColor& c, unsigned long i)
{
    mVertices[i].color = (mVertices[i].color & 0xFF000000u) | (ChannelToByte(c.GetRed()) << 16) |
                         (ChannelToByte(c.GetGreen()) << 8) | ChannelToByte(c.GetBlue());
}

void GEVertexArray::GetColor(GEColor& c, unsigned long i) const
{
    const uint32_t w = mVertices[i].color;
    c = GEColor(((w >> 16) & 0xFF) * 0.003921569f, ((w >> 8) & 0xFF) * 0.003921569f, (w & 0xFF) * 0.003921569f);
}

void GEVertexArray::SetOpacity(float opacity, unsigned long i)
{
    mVertices[i].color = (mVertices[i].color & 0x00FFFFFFu) | (ChannelToByte(opacity) << 24);
}

float GEVertexArray::GetOpacity(unsigned long i) const { return (mVertices[i].color >> 24) * 0.003921569f; }

void GEVertexArray::SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t,
                              float alpha, unsigned long i)
{
    SetPoint(p, i);
    SetNormal(n, i);
    SetTextureCoordinate(t, i);
    mVertices[i].color = (ChannelToByte(alpha) << 24) | (ChannelToByte(c.GetRed()) << 16) |
                         (ChannelToByte(c.GetGreen()) << 8) | ChannelToByte(c.GetBlue());
}

void GEVertexArray::SetVertex(const GEColor&, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t,
                              float, unsigned long i, unsigned long packedColor)
{
    SetPoint(p, i);
    SetNormal(n, i);
    SetTextureCoordinate(t, i);
    mVertices[i].color = static_cast<uint32_t>(packedColor);
}
