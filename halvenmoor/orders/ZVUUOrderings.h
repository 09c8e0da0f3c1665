#pragma once
// Comparison objects for stable sorts of tiles, points, units and scored
// directions. Each tells strictly whether a comes before b: equal keys answer
// false, so std::stable_sort keeps their order on every machine. Squared
// distances are compared, never roots.

#include <cstdint>
#include <utility>

#include "corvane/graphics/GE2DPoint.h"
#include "halvenmoor/orders/ZVUUTileCollectors.h"

class ZVUnit;

// Tiles whose centre is nearer to the unit's x, y first.
struct ZVUUOrderTilesByUnitDistance {
    explicit ZVUUOrderTilesByUnitDistance(const ZVUnit& unit);
    bool operator()(const ZVTilePoint& a, const ZVTilePoint& b) const;
    float mX, mY;
};

// World points nearer to the unit's x, y first.
struct ZVUUOrderPointsByUnitDistance {
    explicit ZVUUOrderPointsByUnitDistance(const ZVUnit& unit);
    bool operator()(const GE2DPoint& a, const GE2DPoint& b) const;
    float mX, mY;
};

// Tiles nearer to the reference tile first.
struct ZVUUOrderTilesByPointDistance {
    explicit ZVUUOrderTilesByPointDistance(const ZVTilePoint& reference) : mReference(reference) {}
    bool operator()(const ZVTilePoint& a, const ZVTilePoint& b) const;
    ZVTilePoint mReference;
};

// Units whose position is nearer to the reference tile first.
struct ZVUUOrderUnitsByTileDistance {
    explicit ZVUUOrderUnitsByTileDistance(const ZVTilePoint& reference) : mReference(reference) {}
    bool operator()(const ZVUnit* a, const ZVUnit* b) const;
    ZVTilePoint mReference;
};

// Records whose 16-bit key is the value first.
template <class Record>
struct ZVUUOrderByKeyFirst {
    explicit ZVUUOrderByKeyFirst(uint16_t value) : mValue(value) {}
    bool operator()(const Record& a, const Record& b) const { return a.mKey == mValue && b.mKey != mValue; }
    uint16_t mValue;
};

// (direction code, score) pairs by score, smaller first (larger with the
// descending flag); equal scores of different codes by the squared distance
// from the origin tile to the tile one step from the reference tile in each
// direction.
struct ZVUUOrderDirectionsByScore {
    ZVUUOrderDirectionsByScore(const ZVTilePoint& origin, const ZVTilePoint& reference, bool descending)
        : mOrigin(origin), mReference(reference), mDescending(descending)
    {
    }
    bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const;
    ZVTilePoint mOrigin, mReference;
    bool mDescending;
};

// Whether a model node's name starts with "wheel", ignoring case.
bool ZVUUIsWheelNode(const char* nodeName);
