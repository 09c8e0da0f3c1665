#pragma once
// The two orders in which the build and smart-farmer orders take candidate
// units: by construction state, then by the squared distance of the unit's
// tile from a reference tile. Both are strict weak orders; ties (same state,
// same distance) are left to a stable sort, so every machine orders alike.

#include <cstdint>

// What the orders read of a unit.
struct ZVUnitRank {
    bool mConstructionComplete = false;
    // Set once the unit's construction was completed (a damaged building
    // under repair keeps it).
    bool mHasBeenCompleted = false;
    int32_t mTileX = 0;
    int32_t mTileY = 0;
};

// Complete units first; then, of the incomplete ones, those once completed;
// within each class the nearer first.
class ZVUnitCloserFirst {
public:
    ZVUnitCloserFirst(int32_t tileX, int32_t tileY) : mTileX(tileX), mTileY(tileY) {}
    bool operator()(const ZVUnitRank& a, const ZVUnitRank& b) const
    {
        const int classA = Class(a), classB = Class(b);
        if (classA != classB) return classA < classB;
        return Distance(a) < Distance(b);
    }

private:
    static int Class(const ZVUnitRank& unit)
    {
        if (unit.mConstructionComplete) return 0;
        return unit.mHasBeenCompleted ? 1 : 2;
    }
    int64_t Distance(const ZVUnitRank& unit) const
    {
        const int64_t dx = static_cast<int64_t>(unit.mTileX) - mTileX;
        const int64_t dy = static_cast<int64_t>(unit.mTileY) - mTileY;
        return dx * dx + dy * dy;
    }

    int32_t mTileX;
    int32_t mTileY;
};

// The exact reverse of ZVUnitCloserFirst.
class ZVUnitFartherFirst {
public:
    ZVUnitFartherFirst(int32_t tileX, int32_t tileY) : mCloser(tileX, tileY) {}
    bool operator()(const ZVUnitRank& a, const ZVUnitRank& b) const { return mCloser(b, a); }

private:
    ZVUnitCloserFirst mCloser;
};
