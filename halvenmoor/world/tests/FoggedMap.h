#pragma once
// A 16 x 16 map with a tile at every place and its own sight counts, nothing
// seen by anyone: for tests of what players have or have not explored.

#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "halvenmoor/world/RTSTile.h"
#include "halvenmoor/world/ZVMap.h"
#include "halvenmoor/world/ZVTile.h"

class FoggedMap : public ZVMap {
public:
    FoggedMap() : ZVMap(16, 16, 2, 0)
    {
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x)
                if (GetTileAt(x, y) == nullptr) {
                    mExtraTiles.emplace_back();
                    TileSlot(x, y) = &mExtraTiles.back();
                    mExtraSlots.emplace_back(x, y);
                }
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t x = 0; x < 16; ++x) {
                mCells.emplace_back();
                static_cast<RTSTile*>(GetTileAt(x, y))->SetVisibilityCounts(mCells.back().data());
            }
    }
    ~FoggedMap() override
    {
        for (auto [x, y] : mExtraSlots) TileSlot(x, y) = nullptr;
    }

private:
    std::deque<ZVTile> mExtraTiles;
    std::vector<std::pair<uint32_t, uint32_t>> mExtraSlots;
    std::deque<std::array<uint32_t, 8>> mCells{};
};
