/*
 * Keeps the lock state and a table of shader constants for a vertex buffer, with the lock state
 * alone for an index buffer. The Lock versions here set only the flag, and CanWrite also needs
 * mLockedData, so vertex writes pass only once a derived class has set that pointer. SetConstant
 * widens one changed range, GetConstants reports it and ClearConstants empties it.
 */
#include "corvane/graphics/GEVertexBuffer.h"

#include "corvane/graphics/GETransformation.h"

GEVertexBuffer::GEVertexBuffer(GEVBModifier* modifier, unsigned long type, unsigned long size)
    : mModifier(modifier), mType(type), mSize(size)
{
    ClearConstants();
}

GEVertexBuffer::~GEVertexBuffer() { delete mModifier; }

void GEVertexBuffer::CopyFrom(const GEVertexBuffer&, unsigned long) {}
void GEVertexBuffer::CopyFrom(const GEVertexArray&, unsigned long) {}

long GEVertexBuffer::Lock(unsigned long, unsigned long)
{
    mLocked = true;
    return 0;
}
long GEVertexBuffer::Lock(unsigned long)
{
    mLocked = true;
    return 0;
}
long GEVertexBuffer::Lock()
{
    mLocked = true;
    return 0;
}
long GEVertexBuffer::Unlock()
{
    mLocked = false;
    // With the pointer null, CanWrite drops later writes.
    mLockedData = nullptr;
    return 0;
}

void GEVertexBuffer::ClearConstants()
{
    for (auto& c : mConstants) c[0] = c[1] = c[2] = c[3] = 0.0f;
    // First above end marks the range empty, and the first SetConstant then replaces both bounds.
    mConstantsFirst = kgeVertexBufferConstants;
    mConstantsEnd = 0;
}

void GEVertexBuffer::SetConstant(unsigned long index, const GETransformation& t)
{
    // A matrix fills four constants, so 92 is the highest index accepted.
    if (index + 4 > kgeVertexBufferConstants) return;
    const float* m = t.GetData();
    for (unsigned long r = 0; r < 4; ++r) {
        mConstants[index + r][0] = m[r];
        mConstants[index + r][1] = m[4 + r];
        mConstants[index + r][2] = m[8 + r];
        mConstants[index + r][3] = m[12 + r];
    }
    // One span covers all changes: matrices at 0 and 8 give 0 to 12, untouched 4 to 7 included.
    if (index < mConstantsFirst) mConstantsFirst = index;
    if (index + 4 > mConstantsEnd) mConstantsEnd = index + 4;
}

void GEVertexBuffer::GetConstants(float*& data, unsigned long& first, unsigned long& end)
{
    if (mConstantsFirst < mConstantsEnd) {
        data = mConstants[mConstantsFirst];
        first = mConstantsFirst;
        end = mConstantsEnd;
    } else {
        data = nullptr;
    }
}

void GEIndexBuffer::CopyFrom(const GEPolygonArray&, unsigned long) {}
long GEIndexBuffer::Lock()
{
    mLocked = true;
    return 0;
}
long GEIndexBuffer::Unlock()
{
    mLocked = false;
    mLockedData = nullptr;
    return 0;
}
