#pragma once
// Which units stand on a tile through their footprint: a unit of a class
// whose footprint is L >= 2 tiles a side is listed only on its own tile (the
// footprint's corner of least x and y), yet stands on all L x L tiles. The
// index lists it on the other tiles of its square, each tile's entries
// ordered by the distance from the tile to the unit's corner (x, then y;
// nearest first; the same corner in order of entry). The map keeps it
// beside its unit region table, and the unit classes enter and take out a
// unit of both together.

#include <algorithm>
#include <cstdint>
#include <vector>

class ZVComplexUnit;

class ZVFootprintIndex {
public:
    // The widest footprint the index keeps (tiles a side).
    static constexpr int32_t kWidestFootprint = 8;

    struct Entry {
        ZVComplexUnit* mUnit = nullptr;
        int32_t mDx = 0, mDy = 0; // from the unit's corner to the tile
    };

    // Empties the index and sizes it for a square map of the width.
    void Reset(int32_t width)
    {
        mWidth = std::max(width, 0);
        mTiles.assign(size_t(mWidth) * size_t(mWidth), {});
    }

    // Lists the unit on every tile of the square of side (clamped to the
    // widest footprint) from (x, y) but (x, y) itself; tiles off the map are
    // left out. Nothing for a side below 2.
    void Add(ZVComplexUnit& unit, int32_t x, int32_t y, int32_t side)
    {
        side = std::min(side, kWidestFootprint);
        for (int32_t dx = 0; dx < side; ++dx)
            for (int32_t dy = 0; dy < side; ++dy) {
                if (dx == 0 && dy == 0) continue;
                std::vector<Entry>* list = Slot(x + dx, y + dy);
                if (list == nullptr) continue;
                const auto after = std::find_if(list->begin(), list->end(), [&](const Entry& e) {
                    return e.mDx > dx || (e.mDx == dx && e.mDy > dy);
                });
                list->insert(after, Entry{&unit, dx, dy});
            }
    }

    // Takes the unit off the tiles Add listed it on.
    void Remove(const ZVComplexUnit& unit, int32_t x, int32_t y, int32_t side)
    {
        side = std::min(side, kWidestFootprint);
        for (int32_t dx = 0; dx < side; ++dx)
            for (int32_t dy = 0; dy < side; ++dy) {
                std::vector<Entry>* list = Slot(x + dx, y + dy);
                if (list == nullptr) continue;
                list->erase(std::remove_if(list->begin(), list->end(),
                                           [&](const Entry& e) { return e.mUnit == &unit; }),
                            list->end());
            }
    }

    // The units covering the tile beyond their own; empty off the map.
    const std::vector<Entry>& At(int32_t x, int32_t y) const
    {
        static const std::vector<Entry> kNone;
        if (x < 0 || y < 0 || x >= mWidth || y >= mWidth) return kNone;
        return mTiles[size_t(y) * size_t(mWidth) + size_t(x)];
    }

    int32_t GetWidth() const { return mWidth; }

private:
    std::vector<Entry>* Slot(int32_t x, int32_t y)
    {
        if (x < 0 || y < 0 || x >= mWidth || y >= mWidth) return nullptr;
        return &mTiles[size_t(y) * size_t(mWidth) + size_t(x)];
    }

    int32_t mWidth = 0;
    std::vector<std::vector<Entry>> mTiles;
};
