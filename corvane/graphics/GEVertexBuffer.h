#pragma once
// Vertex and index buffers on a screen's device (made by the rasterizer's
// CreateVertexBuffer and CreateIndexBuffer) and the writers of the vertex
// layouts that fill them.
//
// Vertex buffer types and their layouts:
//   0 position (12 bytes)        1 position, colour (16)
//   2 position, normal, uv (32)  3 position, normal, colour, uv (36)
//   4 ... two uv pairs (44)      5 ... three uv pairs (52)
//   6 position, normal, colour, specular, four uv pairs (64)
//   7 particle vertex, drawn with its own vertex shader constants (52)

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GEColor.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVector.h"

class GEPolygonArray;
class GETransformation;
class GEVertexArray;

inline constexpr unsigned long kgeVertexBufferConstants = 96;

// Writes one vertex layout into locked vertex memory.
class GEVBModifier {
public:
    virtual ~GEVBModifier() = default;
    virtual void SetColor(const GEColor& color, void* data, unsigned long vertex) = 0;
    virtual void SetNormal(const GEVector& normal, void* data, unsigned long vertex) = 0;
    virtual void SetOpacity(float opacity, void* data, unsigned long vertex) = 0;
    virtual void SetPoint(const GE3DPoint& point, void* data, unsigned long vertex) = 0;
    virtual void SetTextureCoordinate(const GETextureCoordinate& uv, unsigned long stage, void* data,
                                      unsigned long vertex) = 0;
    virtual void SetVertex(const GE3DPoint&, const GEVector&, const GEVector&, const GETextureCoordinate&, void*,
                           unsigned long, unsigned long, unsigned long)
    {
    }
    virtual void SetVertex(const GEColor& color, const GE3DPoint& point, const GEVector& normal,
                           const GETextureCoordinate& uv, float opacity, void* data, unsigned long vertex,
                           unsigned long extra) = 0;
    virtual void SetVertex(const GEColor& color, const GE3DPoint& point, const GEVector& normal,
                           const GETextureCoordinate& uv, float opacity, void* data, unsigned long vertex) = 0;
};

class GEVertexBuffer {
public:
    // Not copied: the buffer owns its modifier and its device memory.
    GEVertexBuffer(const GEVertexBuffer&) = delete;
    GEVertexBuffer& operator=(const GEVertexBuffer&) = delete;
    virtual ~GEVertexBuffer();

    virtual void CopyFrom(const GEVertexBuffer& other, unsigned long offset);
    virtual void CopyFrom(const GEVertexArray& other, unsigned long offset);
    virtual long Lock(unsigned long first, unsigned long count);
    virtual long Lock(unsigned long count);
    virtual long Lock();
    // Bytes of one vertex.
    virtual unsigned long SizeOf() const = 0;
    virtual long Unlock();

    unsigned long GetType() const { return mType; }
    unsigned long GetSize() const { return mSize; }
    bool GetIsLocked() const { return mLocked; }
    void* GetLockedData() const { return mLockedData; }
    GEVBModifier* GetModifier() const { return mModifier; }

    void ClearConstants();
    // The transposed matrix into constants index to index + 3.
    void SetConstant(unsigned long index, const GETransformation& t);
    // The changed constants: data at constant first, or null (first and end
    // then unchanged) when none changed.
    void GetConstants(float*& data, unsigned long& first, unsigned long& end);

    // Vertex writers, forwarded to the modifier with the locked memory. A
    // write to a vertex outside the buffer, or while unlocked, is dropped.
    void SetColor(const GEColor& c, unsigned long i)
    {
        if (CanWrite(i)) mModifier->SetColor(c, mLockedData, i);
    }
    void SetNormal(const GEVector& n, unsigned long i)
    {
        if (CanWrite(i)) mModifier->SetNormal(n, mLockedData, i);
    }
    void SetOpacity(float o, unsigned long i)
    {
        if (CanWrite(i)) mModifier->SetOpacity(o, mLockedData, i);
    }
    void SetPoint(const GE3DPoint& p, unsigned long i)
    {
        if (CanWrite(i)) mModifier->SetPoint(p, mLockedData, i);
    }
    void SetTextureCoordinate(const GETextureCoordinate& t, unsigned long stage, unsigned long i)
    {
        if (CanWrite(i)) mModifier->SetTextureCoordinate(t, stage, mLockedData, i);
    }
    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t, float o,
                   unsigned long i)
    {
        if (CanWrite(i)) mModifier->SetVertex(c, p, n, t, o, mLockedData, i);
    }
    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t, float o,
                   unsigned long i, unsigned long extra)
    {
        if (CanWrite(i)) mModifier->SetVertex(c, p, n, t, o, mLockedData, i, extra);
    }
    void SetVertex(const GE3DPoint& p, const GEVector& a, const GEVector& b, const GETextureCoordinate& t,
                   unsigned long i, unsigned long x, unsigned long y)
    {
        if (CanWrite(i)) mModifier->SetVertex(p, a, b, t, mLockedData, i, x, y);
    }

protected:
    bool CanWrite(unsigned long i) const { return mModifier != nullptr && mLockedData != nullptr && i < mSize; }

    // Takes ownership of the modifier.
    GEVertexBuffer(GEVBModifier* modifier, unsigned long type, unsigned long size);

    float mConstants[kgeVertexBufferConstants][4];
    GEVBModifier* mModifier;
    void* mLockedData = nullptr;
    unsigned long mType;
    unsigned long mConstantsFirst = kgeVertexBufferConstants;
    unsigned long mConstantsEnd = 0;
    unsigned long mSize;
    bool mLocked = false;
};

// 16-bit indices, size x 2 bytes.
class GEIndexBuffer {
public:
    virtual ~GEIndexBuffer() = default;
    virtual void CopyFrom(const GEPolygonArray& polygons, unsigned long offset);
    virtual long Lock();
    virtual void SetIndex(unsigned long position, unsigned long index) = 0;
    virtual unsigned long SizeOf() const = 0;
    virtual long Unlock();

    unsigned long GetSize() const { return mSize; }
    bool GetIsLocked() const { return mLocked; }
    void* GetLockedData() const { return mLockedData; }

protected:
    explicit GEIndexBuffer(unsigned long size) : mSize(size) {}

    void* mLockedData = nullptr;
    unsigned long mSize;
    bool mLocked = false;
};
