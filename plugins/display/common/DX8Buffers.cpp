/*
 * Describes eight vertex layouts, writes vertices into locked buffer memory and wraps the Direct3D
 * vertex and index buffers that hold them. A buffer type picks both a row of kLayouts, for stride
 * and shader id, and a LayoutModifier with the same stride and the field offsets. Data goes in
 * between Lock and Unlock: Lock keeps the mapped pointer in mLockedData, the writer, SetIndex or
 * CopyFrom fill that memory, and Unlock clears the pointer. Lock and Unlock return 0 on success
 * and 1 on failure, with Direct3D errors recorded through Native.
 */
#include "DX8Buffers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "corvane/error/ESError.h"
#include "corvane/graphics/GEPolygonArray.h"
#include "corvane/graphics/GEVertexArray.h"

namespace {

// Indexed by buffer type. The strides must match those in DX8CreateModifier, because locks count
// bytes with these and the writers find vertices with theirs. Type 4 has 44 bytes: position 12,
// normal 12, colour 4 and two texture sets of 8.
const DX8VertexLayout kLayouts[8] = {
    {12, 0x002, 1}, {16, 0x042, 2}, {32, 0x112, 3}, {36, 0x152, 4},
    {44, 0x252, 5}, {52, 0x352, 6}, {64, 0x4D2, 0}, {52, 0x000, 52},
};

// Components are expected within 0 to 1, since the mask merely keeps the low eight bits. 0.5 gives
// 127.5, which rounds away from zero to 128.
uint32_t Byte(float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)) & 0xFF; }
uint32_t Pack(const GEColor& c, float opacity)
{
    return (Byte(opacity) << 24) | (Byte(c.GetRed()) << 16) | (Byte(c.GetGreen()) << 8) | Byte(c.GetBlue());
}

// Copying bytes lets a field be written at any offset without forming a typed, aligned pointer
// into the vertex.
void Put3(unsigned char* at, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    std::memcpy(at, v, 12);
}
void Put2(unsigned char* at, float u, float v)
{
    const float t[2] = {u, v};
    std::memcpy(at, t, 8);
}
void Put32(unsigned char* at, uint32_t v) { std::memcpy(at, &v, 4); }
uint32_t Get32(const unsigned char* at)
{
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// One writer, configured by the offsets of its layout (-1: not present).
class LayoutModifier : public GEVBModifier {
public:
    // Offsets count bytes from the start of a vertex; the position needs none because it is
    // written at 0.
    LayoutModifier(unsigned long stride, long normal, long colour, long uv, unsigned long uvSets, long secondNormal,
                   long extra)
        : mStride(stride), mNormal(normal), mColour(colour), mUV(uv), mUVSets(uvSets), mSecondNormal(secondNormal),
          mExtra(extra)
    {
    }

    void SetColor(const GEColor& c, void* data, unsigned long i) override
    {
        if (mColour < 0) return;
        unsigned char* at = Vertex(data, i) + mColour;
        // Reads the stored colour back to keep its opacity byte, as SetOpacity keeps the other
        // three. A fresh vertex therefore needs both setters, or one whole SetVertex, before all
        // four bytes are defined.
        Put32(at, (Get32(at) & 0xFF000000u) | (Pack(c, 0.0f) & 0x00FFFFFFu));
    }
    void SetNormal(const GEVector& n, void* data, unsigned long i) override
    {
        if (mNormal >= 0) Put3(Vertex(data, i) + mNormal, n.GetX(), n.GetY(), n.GetZ());
        if (mSecondNormal >= 0) Put3(Vertex(data, i) + mSecondNormal, n.GetX(), n.GetY(), n.GetZ());
    }
    void SetOpacity(float o, void* data, unsigned long i) override
    {
        if (mColour < 0) return;
        unsigned char* at = Vertex(data, i) + mColour;
        Put32(at, (Get32(at) & 0x00FFFFFFu) | (Byte(o) << 24));
    }
    void SetPoint(const GE3DPoint& p, void* data, unsigned long i) override
    {
        Put3(Vertex(data, i), p.GetX(), p.GetY(), p.GetZ());
    }
    void SetTextureCoordinate(const GETextureCoordinate& t, unsigned long set, void* data, unsigned long i) override
    {
        // Sets the layout does not have are ignored. In type 5, set 2 lands at 28 + 16 = 44, the
        // last 8 of the 52 bytes.
        if (mUV < 0 || set >= mUVSets) return;
        Put2(Vertex(data, i) + mUV + 8 * set, t.GetU(), t.GetV());
    }
    void SetVertex(const GE3DPoint& p, const GEVector& a, const GEVector& b, const GETextureCoordinate& t, void* data,
                   unsigned long i, unsigned long packed, unsigned long extra) override
    {
        if (mExtra < 0) return; // only the particle layout takes two vectors
        unsigned char* v = Vertex(data, i);
        Put3(v, p.GetX(), p.GetY(), p.GetZ());
        // The fixed 12 and 24 are the two vector offsets of type 7, the one layout with a
        // non-negative mExtra. That layout also has colour and texture fields, so their offsets
        // are used unchecked.
        Put3(v + 12, a.GetX(), a.GetY(), a.GetZ());
        Put3(v + 24, b.GetX(), b.GetY(), b.GetZ());
        Put32(v + mColour, static_cast<uint32_t>(packed));
        Put2(v + mUV, t.GetU(), t.GetV());
        Put32(v + mExtra, static_cast<uint32_t>(extra));
    }
    void SetVertex(const GEColor&, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t, float,
                   void* data, unsigned long i, unsigned long packed) override
    {
        // The colour arrives already packed, so the separate colour and opacity arguments are
        // ignored.
        Whole(data, i, p, n, t, static_cast<uint32_t>(packed));
    }
    void SetVertex(const GEColor& c, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t, float o,
                   void* data, unsigned long i) override
    {
        Whole(data, i, p, n, t, Pack(c, o));
    }

private:
    unsigned char* Vertex(void* data, unsigned long i) const { return static_cast<unsigned char*>(data) + i * mStride; }
    void Whole(void* data, unsigned long i, const GE3DPoint& p, const GEVector& n, const GETextureCoordinate& t,
               uint32_t colour)
    {
        unsigned char* v = Vertex(data, i);
        Put3(v, p.GetX(), p.GetY(), p.GetZ());
        if (mNormal >= 0) Put3(v + mNormal, n.GetX(), n.GetY(), n.GetZ());
        if (mSecondNormal >= 0) Put3(v + mSecondNormal, n.GetX(), n.GetY(), n.GetZ());
        if (mColour >= 0) Put32(v + mColour, colour);
        // Fills the first texture set only; further sets of types 4 to 6 need
        // SetTextureCoordinate.
        if (mUV >= 0) Put2(v + mUV, t.GetU(), t.GetV());
        if (mExtra >= 0) Put32(v + mExtra, 0);
    }

    unsigned long mStride;
    long mNormal, mColour, mUV;
    unsigned long mUVSets;
    long mSecondNormal, mExtra;
};

long Native(d3d::Result r)
{
    ESRecordNativeError(static_cast<unsigned long>(r));
    return 1;
}

} // namespace

const DX8VertexLayout* DX8GetVertexLayout(unsigned long type) { return type < 8 ? &kLayouts[type] : nullptr; }

// Each call allocates a new writer. The arguments are stride, normal, colour, texture, number of
// texture sets, second vector and extra field.
GEVBModifier* DX8CreateModifier(unsigned long type)
{
    switch (type) {
    case 0: return new LayoutModifier(12, -1, -1, -1, 0, -1, -1);
    case 1: return new LayoutModifier(16, -1, 12, -1, 0, -1, -1);
    case 2: return new LayoutModifier(32, 12, -1, 24, 1, -1, -1);
    case 3: return new LayoutModifier(36, 12, 24, 28, 1, -1, -1);
    case 4: return new LayoutModifier(44, 12, 24, 28, 2, -1, -1);
    case 5: return new LayoutModifier(52, 12, 24, 28, 3, -1, -1);
    case 6: return new LayoutModifier(64, 12, 24, 32, 4, -1, -1);
    case 7: return new LayoutModifier(52, 12, 36, 40, 1, 24, 48);
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- vertex buffer

DX8VertexBuffer::DX8VertexBuffer(d3d::VertexBuffer* buffer, unsigned long type, unsigned long count)
    : GEVertexBuffer(DX8CreateModifier(type), type, count),
      mBuffer(buffer),
      mShaderId(type < 8 ? kLayouts[type].shaderId : 0),
      mStride(type < 8 ? kLayouts[type].stride : 0)
{
}

DX8VertexBuffer::~DX8VertexBuffer()
{
    if (mBuffer != nullptr) {
        // A pending lock is ended while the reference is still held, before Release can destroy
        // the buffer.
        if (mLocked) mBuffer->Unlock();
        mBuffer->Release();
    }
}

// Converts vertices to bytes: with a stride of 36, first 10 and count 4 lock 144 bytes at offset
// 360. Zero for both means the whole buffer to Direct3D. A lock taken while one is held returns 0
// and leaves the first range in force.
long DX8VertexBuffer::LockRange(unsigned long first, unsigned long count, uint32_t flags)
{
    if (mLocked) return 0;
    if (mBuffer == nullptr) return 1;
    uint8_t* data = nullptr;
    const d3d::Result r = mBuffer->Lock(static_cast<uint32_t>(first * mStride), static_cast<uint32_t>(count * mStride),
                                        &data, flags);
    if (d3d::Failed(r)) {
        mLockedData = nullptr;
        return Native(r);
    }
    // Writers address vertices from the start of the locked range.
    mLockedData = data;
    mLocked = true;
    return 0;
}

// Discard gives up the old contents, so the caller must write again whatever it will draw. The
// form with a start uses NoOverwrite instead, which promises Direct3D that vertices already in use
// for drawing are left alone.
long DX8VertexBuffer::Lock() { return LockRange(0, 0, d3d::Lock::Discard); }
long DX8VertexBuffer::Lock(unsigned long count) { return LockRange(0, count, d3d::Lock::Discard); }
long DX8VertexBuffer::Lock(unsigned long start, unsigned long count)
{
    return LockRange(start, count, d3d::Lock::NoOverwrite);
}

long DX8VertexBuffer::Unlock()
{
    if (!mLocked) return 0;
    const d3d::Result r = mBuffer->Unlock();
    // After a failure the buffer still counts as locked, so Unlock can be called again and the
    // destructor will try once more.
    if (d3d::Failed(r)) return Native(r);
    mLocked = false;
    mLockedData = nullptr;
    return 0;
}

void DX8VertexBuffer::CopyFrom(const GEVertexArray& other, unsigned long start)
{
    if (mStride != 36 || !mLocked || start >= mSize) return;
    // The start test above keeps this subtraction from wrapping. With 100 vertices, start 90 and
    // 20 offered, 10 are copied.
    const unsigned long n = std::min(mSize - start, other.GetCount());
    std::memcpy(static_cast<unsigned char*>(mLockedData) + start * 36, other.GetData(), n * 36);
}

void DX8VertexBuffer::CopyFrom(const GEVertexBuffer& other, unsigned long start)
{
    const auto* o = dynamic_cast<const DX8VertexBuffer*>(&other);
    // Both buffers must be locked, because the copy runs directly from one mapped memory to the
    // other.
    if (o == nullptr || o->mStride != mStride || !mLocked || !o->mLocked || start >= mSize) return;
    const unsigned long n = std::min(mSize - start, o->mSize);
    std::memcpy(static_cast<unsigned char*>(mLockedData) + start * mStride, o->mLockedData, n * mStride);
}

// ---------------------------------------------------------------- index buffer

DX8IndexBuffer::DX8IndexBuffer(d3d::IndexBuffer* buffer, unsigned long count) : GEIndexBuffer(count), mBuffer(buffer) {}

DX8IndexBuffer::~DX8IndexBuffer()
{
    if (mBuffer != nullptr) {
        if (mLocked) mBuffer->Unlock();
        mBuffer->Release();
    }
}

long DX8IndexBuffer::Lock()
{
    if (mLocked) return 0;
    if (mBuffer == nullptr) return 1;
    uint8_t* data = nullptr;
    const d3d::Result r = mBuffer->Lock(0, 0, &data, d3d::Lock::Discard);
    if (d3d::Failed(r)) {
        mLockedData = nullptr;
        return Native(r);
    }
    mLockedData = data;
    mLocked = true;
    return 0;
}

long DX8IndexBuffer::Unlock()
{
    if (!mLocked) return 0;
    const d3d::Result r = mBuffer->Unlock();
    if (d3d::Failed(r)) return Native(r);
    mLocked = false;
    mLockedData = nullptr;
    return 0;
}

void DX8IndexBuffer::SetIndex(unsigned long position, unsigned long index)
{
    if (!mLocked || position >= mSize) return;
    // Indices are stored in 16 bits, so a value above 65535 does not fit.
    static_cast<uint16_t*>(mLockedData)[position] = static_cast<uint16_t>(index);
}

void DX8IndexBuffer::CopyFrom(const GEPolygonArray& polygons, unsigned long start)
{
    if (!mLocked || start >= mSize) return;
    // Each polygon supplies three 16-bit indices. With room for 300, start 297 and two polygons, 3
    // of the 6 indices are copied.
    const unsigned long n = std::min(mSize - start, 3 * polygons.GetSize());
    std::memcpy(static_cast<uint16_t*>(mLockedData) + start, polygons.GetData(), n * 2);
}
