#pragma once
// A plain array of screen or model vertices that callers fill and hand to the
// rasterizer's immediate drawing. Each vertex is 36 bytes: position, normal,
// a packed colour (alpha in bits 24-31, then red, green, blue) and one
// texture coordinate pair.

#include <cstdint>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVector.h"

struct GEVAVertexData {
    float x, y, z;
    float nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(GEVAVertexData) == 36);

class GEVertexArray {
public:
    // count vertices, not initialised.
    explicit GEVertexArray(unsigned long count);
    ~GEVertexArray();
    GEVertexArray(const GEVertexArray&) = delete;
    GEVertexArray& operator=(const GEVertexArray&) = delete;

    unsigned long GetCount() const { return mCount; }
    GEVAVertexData* GetData() { return mVertices; }
    const GEVAVertexData* GetData() const { return mVertices; }
    unsigned long SizeOf() const { return mCount * 36 + 8; }

    // Copies min(count, other count) vertices from the other's start.
    void CopyFrom(const GEVertexArray& other);
    // Copies min(count - offset, other count) vertices to vertex offset on;
    // nothing when offset is past the end.
    void CopyFrom(const GEVertexArray& other, unsigned long offset);

    void SetPoint(const GE3DPoint& p, unsigned long i)
    {
        mVertices[i].x = p.GetX();
        mVertices[i].y = p.GetY();
        mVertices[i].z = p.GetZ();
    }
    void GetPoint(GE3DPoint& p, unsigned long i) const { p.SetXYZ(mVertices[i].x, mVertices[i].y, mVertices[i].z); }
    void SetNormal(const GEVector& n, unsigned long i)
    {
        mVertices[i].nx = n.GetX();
        mVertices[i].ny = n.GetY();
        mVertices[i].nz = n.GetZ();
    }
    void GetNormal(GEVector& n, unsigned long i) const { n.SetXYZ(mVertices[i].nx, mVertices[i].ny, mVertices[i].nz); }
    void SetTextureCoordinate(const GETextureCoordinate& t, unsigned long i)
    {
        mVertices[i].u = t.GetU();
        mVertices[i].v = t.GetV();
    }
    void GetTextureCoordinate(GETextureCoordinate& t, unsigned long i) const { t.Set(mVertices[i].u, mVertices[i].v); }

    // Red, green and blue x 255 rounded into the colour bytes; alpha kept.
    void SetColor(const GEColor& c, unsigned long i);
    void GetColor(GEColor& c, unsigned long i) const;
    // Opacity x 255 rounded into the alpha byte; colour kept.
    void SetOpacity(float opacity, unsigned long i);
    float GetOpacity(unsigned long i) const;
    uint32_t GetPackedColor(unsigned long i) const { return mVertices[i].color; }
    void SetPackedColor(uint32_t argb, unsigned long i) { mVertices[i].color = argb; }

    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t, float alpha,
                   unsigned long i);
    // As above with the colour word given packed; c and the float are unused.
    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t, float alpha,
                   unsigned long i, unsigned long packedColor);

    // A channel x 255, rounded to nearest with ties to even, clamped to a byte.
    static uint32_t ChannelToByte(float value);

private:
    GEVAVertexData* mVertices;
    unsigned long mCount;
};
