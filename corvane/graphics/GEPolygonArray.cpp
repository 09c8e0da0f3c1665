/*
 * Allocates, copies and checks access to the index storage, keeping the index count at three times
 * the triangle count.
 */
#include "corvane/graphics/GEPolygonArray.h"

#include <algorithm>

#include "corvane/error/ESError.h"

GEPolygonArray::GEPolygonArray(unsigned long triangles)
    : mData(new unsigned short[3 * triangles]()), mIndexCount(3 * triangles), mTriangleCount(triangles)
{
}

GEPolygonArray::GEPolygonArray(const GEPolygonArray* other) { CopyFrom(other); }

void GEPolygonArray::CopyFrom(const GEPolygonArray* other)
{
    if (other == this) return;
    if (other == nullptr) {
        mData.reset();
        mIndexCount = mTriangleCount = 0;
        return;
    }
    // The new block is filled before the old one is released, so a failed allocation leaves this
    // list unchanged.
    std::unique_ptr<unsigned short[]> data(new unsigned short[other->mIndexCount]());
    std::copy(other->mData.get(), other->mData.get() + other->mIndexCount, data.get());
    mData = std::move(data);
    mIndexCount = other->mIndexCount;
    mTriangleCount = other->mTriangleCount;
}

unsigned long GEPolygonArray::Slot(unsigned long triangle) const
{
    ES_VERIFY(triangle < mTriangleCount);
    // Triangle 2 starts at index 6 and owns 6, 7 and 8.
    return 3 * triangle;
}
