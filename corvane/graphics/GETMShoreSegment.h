#pragma once
// One straight piece of shore line: where a cell's edges cross height 0. A
// segment belongs to the point whose cell produced it; segments of one
// computation are linked into chains along the coast and carry two running
// texture coordinates along them.

#include <cstdint>
#include <deque>
#include <vector>

#include "corvane/graphics/GE3DPoint.h"
#include "corvane/graphics/GETextureCoordinate.h"
#include "corvane/graphics/GEVector.h"

class GETerrainMesh;

class GETMShoreSegment {
public:
    GETMShoreSegment() = default;
    // Copies every field, the chain links included.
    GETMShoreSegment(const GETMShoreSegment&) = default;
    GETMShoreSegment& operator=(const GETMShoreSegment&) = default;
    // Unlinks the segment from its neighbours, so no chain names it after.
    virtual ~GETMShoreSegment();

    const GE3DPoint& GetStart() const { return mStart; }
    const GE3DPoint& GetEnd() const { return mEnd; }
    void SetStartAndEnd(const GE3DPoint& start, const GE3DPoint& end)
    {
        mStart = start;
        mEnd = end;
    }

    void GetStartCoord0(GETextureCoordinate& out) const { out = mStartCoord0; }
    void GetEndCoord0(GETextureCoordinate& out) const { out = mEndCoord0; }
    void GetStartCoord1(GETextureCoordinate& out) const { out = mStartCoord1; }
    void GetEndCoord1(GETextureCoordinate& out) const { out = mEndCoord1; }
    void SetStartCoord0(const GETextureCoordinate& c) { mStartCoord0 = c; }
    void SetEndCoord0(const GETextureCoordinate& c) { mEndCoord0 = c; }
    void SetStartCoord1(const GETextureCoordinate& c) { mStartCoord1 = c; }
    void SetEndCoord1(const GETextureCoordinate& c) { mEndCoord1 = c; }

    GETMShoreSegment* GetPrevious() const { return mPrevious; }
    GETMShoreSegment* GetNext() const { return mNext; }
    void SetPrevious(GETMShoreSegment* s) { mPrevious = s; }
    void SetNext(GETMShoreSegment* s) { mNext = s; }

    // The quantized unit vector from the segment towards the water (the zero
    // vector until one is set).
    const GEVector& GetWaterDirection() const { return *GEVector::GetQuantizedVector(mWaterDirection); }
    void SetWaterDirection(const GEVector& v) { mWaterDirection = v.GetQuantizedVersionIndex(); }

    // Swaps start and end; coordinates, links and direction stay.
    void Invert();
    // The squared distance from start to end.
    float GetLength() const { return mStart.DistanceToSquared(mEnd); }
    static unsigned long SizeOf() { return 66; }

    // Samples the mesh 0.01 to either side of the midpoint and points the
    // water direction at the lower side; false (the segment is to be
    // dropped) when both sides are equally high.
    bool ComputeWaterDirection(const GETerrainMesh& mesh);

    // The dot product of the two water directions, at least 0; 0 without other.
    float GetAveragedOpacity(const GETMShoreSegment* other) const;
    // This direction, plus other's and normalised when there is another.
    void GetAveragedWaterDirection(const GETMShoreSegment* other, GEVector& out) const;

private:
    GE3DPoint mStart{0.0f, 0.0f, 0.0f};
    GE3DPoint mEnd{0.0f, 0.0f, 0.0f};
    GETextureCoordinate mStartCoord0;
    GETextureCoordinate mEndCoord0;
    GETextureCoordinate mStartCoord1;
    GETextureCoordinate mEndCoord1;
    GETMShoreSegment* mPrevious = nullptr;
    GETMShoreSegment* mNext = nullptr;
    uint16_t mWaterDirection = 65535;
};

// Links the segments of a pool into chains along the coast, inverting those
// that run the wrong way: a chain starts with the pool's last unchained
// segment and grows by the first pool segment (in pool order) that meets one
// of its ends (chains tried in order of creation), until none does. The
// chains are returned in order of creation, each from head to tail.
using GEShoreChain = std::deque<GETMShoreSegment*>;
std::vector<GEShoreChain> GEChainShoreSegments(std::vector<GETMShoreSegment*>& pool);
