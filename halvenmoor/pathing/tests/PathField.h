#pragma once
// Open land with optional water tiles, no edge tiles: the terrain the path
// manager's tests search over.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "halvenmoor/pathing/ZVPathManager.h"

namespace pathtest {

using P = U2DPoint<long>;

class Field : public ZVAITerrainView {
public:
    explicit Field(long w) : mWidth(w), mWater(static_cast<std::size_t>(w * w), false) {}
    long GetWidth() const override { return mWidth; }
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return x < mWidth && y < mWidth; }
    std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const override
    {
        return mWater[static_cast<std::size_t>(y * mWidth + x)] ? kzvTerrainWater : 3;
    }
    bool IsEdgeTile(std::uint32_t, std::uint32_t) const override { return false; }
    void Water(long x, long y) { mWater[static_cast<std::size_t>(y * mWidth + x)] = true; }

    long mWidth;
    std::vector<bool> mWater;
};

// The tile a point lies on.
inline P TileOf(const GE3DPoint& p)
{
    return P(static_cast<long>(std::floor(p.GetX() + 0.5f)), static_cast<long>(std::floor(p.GetY() + 0.5f)));
}

} // namespace pathtest
