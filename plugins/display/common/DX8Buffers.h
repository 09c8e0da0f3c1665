#pragma once
// Vertex and index buffers on a screen's device, with one writer per vertex
// layout.

#include "corvane/graphics/GEVertexBuffer.h"
#include "platform/d3d/Resources.h"

// Stride, vertex format code and vertex shader id of each buffer type.
struct DX8VertexLayout {
    unsigned long stride;
    uint32_t fvf;
    unsigned long shaderId;
};
const DX8VertexLayout* DX8GetVertexLayout(unsigned long type);
// The writer of a buffer type (null for an unknown type).
GEVBModifier* DX8CreateModifier(unsigned long type);

class DX8VertexBuffer : public GEVertexBuffer {
public:
    // Takes over the reference on the layer buffer (which may be null when
    // its creation failed: every lock then fails).
    DX8VertexBuffer(d3d::VertexBuffer* buffer, unsigned long type, unsigned long count);
    ~DX8VertexBuffer() override;

    void CopyFrom(const GEVertexBuffer& other, unsigned long start) override;
    void CopyFrom(const GEVertexArray& other, unsigned long start) override;
    long Lock(unsigned long start, unsigned long count) override;
    long Lock(unsigned long count) override;
    long Lock() override;
    unsigned long SizeOf() const override { return mStride * mSize + 21; }
    long Unlock() override;

    d3d::VertexBuffer* GetVertexBuffer() const { return mBuffer; }
    unsigned long GetVertexShader() const { return mShaderId; }
    unsigned long GetSizeOfVertex() const { return mStride; }
    void* GetData() const { return mLockedData; }

private:
    long LockRange(unsigned long first, unsigned long count, uint32_t flags);

    d3d::VertexBuffer* mBuffer;
    unsigned long mShaderId;
    unsigned long mStride;
};

class DX8IndexBuffer : public GEIndexBuffer {
public:
    DX8IndexBuffer(d3d::IndexBuffer* buffer, unsigned long count);
    ~DX8IndexBuffer() override;

    void CopyFrom(const GEPolygonArray& polygons, unsigned long start) override;
    long Lock() override;
    void SetIndex(unsigned long position, unsigned long index) override;
    unsigned long SizeOf() const override { return 2 * mSize + 13; }
    long Unlock() override;

    d3d::IndexBuffer* GetIndexBuffer() const { return mBuffer; }

private:
    d3d::IndexBuffer* mBuffer;
};
