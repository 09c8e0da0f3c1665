#pragma once
// A terrain view drawn as rows of characters, with trees and blocking units:
// the fixtures of the map analysis and of the scripted games.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "halvenmoor/pathing/ZVAIContinentManager.h"

namespace pathtest {

// '.' land (type 4), '3' land of type 3, '~' water, ',' shallow, '^'
// terrain 9, 'E' edge land, 'T' a tree, 'A'/'B' buildings, 'w'/'v' wall
// pieces of players 1 and 2, 'G' a gate.
class UnitTerrain : public ZVAITerrainView {
public:
    static UnitTerrain FromRows(const std::vector<std::string>& rows)
    {
        UnitTerrain t;
        t.mWidth = static_cast<long>(rows.size());
        t.mCells.assign(static_cast<std::size_t>(t.mWidth * t.mWidth), '.');
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t x = 0; x < rows.size(); ++x)
                t.mCells[t.Index(static_cast<long>(x), t.mWidth - 1 - static_cast<long>(r))] = rows[r][x];
        return t;
    }
    static UnitTerrain Random(long width, unsigned seed)
    {
        UnitTerrain t;
        t.mWidth = width;
        t.mCells.resize(static_cast<std::size_t>(width * width));
        unsigned s = seed * 2654435761u + 11u;
        const char kinds[] = "....3333~~~~,,^";
        for (char& c : t.mCells) {
            s = s * 1664525u + 1013904223u;
            c = kinds[(s >> 16) % 15];
        }
        return t;
    }
    std::size_t Index(long x, long y) const { return static_cast<std::size_t>(y * mWidth + x); }
    char At(std::uint32_t x, std::uint32_t y) const { return mCells[Index(static_cast<long>(x), static_cast<long>(y))]; }

    long GetWidth() const override { return mWidth; }
    bool HasTile(std::uint32_t x, std::uint32_t y) const override { return x < mWidth && y < mWidth; }
    std::uint32_t GetTerrainType(std::uint32_t x, std::uint32_t y) const override
    {
        switch (At(x, y)) {
        case '~': return kzvTerrainWater;
        case ',': return kzvTerrainShallow;
        case '^': return kzvTerrainNine;
        case '3': return 3;
        default: return 4;
        }
    }
    bool IsEdgeTile(std::uint32_t x, std::uint32_t y) const override { return At(x, y) == 'E'; }
    // 'T' a tree of kind 1, 'K' one of kind 3.
    std::uint32_t GetForestKind(std::uint32_t x, std::uint32_t y) const override
    {
        return At(x, y) == 'T' ? 1 : At(x, y) == 'K' ? 3 : 0;
    }
    std::uint32_t GetTreeCount(std::uint32_t x, std::uint32_t y) const override { return GetForestKind(x, y) != 0 ? 1 : 0; }
    bool GetBlockingUnit(std::uint32_t x, std::uint32_t y, BlockingUnit& unit) const override
    {
        const char c = At(x, y);
        if (c == 'A' || c == 'B') {
            unit = BlockingUnit{c == 'A' ? 100 : 101, 1, false, false};
            return true;
        }
        if (c == 'w' || c == 'v') {
            // Every wall piece is a unit of its own.
            unit = BlockingUnit{static_cast<std::int32_t>(200 + Index(static_cast<long>(x), static_cast<long>(y))),
                                c == 'w' ? 1 : 2, false, true};
            return true;
        }
        if (c == 'G') {
            unit = BlockingUnit{300, 1, true, false};
            return true;
        }
        return false;
    }

    long GetSizeValue() const override { return mSizeValue < 0 ? mWidth : mSizeValue; }
    bool IsSmallGame() const override { return mSmallGame; }
    // For unit searches over the same tiles: land without buildings.
    bool IsTileOpen(std::uint32_t x, std::uint32_t y) const override
    {
        const char c = At(x, y);
        return c == '.' || c == '3' || c == ',';
    }
    void Put(long x0, long y0, long size, char c)
    {
        for (long x = x0; x < x0 + size; ++x)
            for (long y = y0; y < y0 + size; ++y) mCells[Index(x, y)] = c;
    }

    long mWidth = 0;
    long mSizeValue = -1;
    bool mSmallGame = false;
    std::vector<char> mCells;
};

} // namespace pathtest
