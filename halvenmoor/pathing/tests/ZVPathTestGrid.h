#pragma once
// Small hand-made and seeded random tile maps for the search tests, and a
// plain Dijkstra over the same moves (Boost.Graph) as the oracle.

#include <cstdint>
#include <string>
#include <vector>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>

#include "corvane/graphics/U2DPolygon.h"

struct ZVPathTestGrid {
    std::uint32_t mWidth = 0;
    std::vector<std::uint8_t> mBlocked;  // y * width + x
    mutable std::uint32_t mAsked = 0;

    explicit ZVPathTestGrid(std::uint32_t width) : mWidth(width), mBlocked(static_cast<std::size_t>(width) * width, 0) {}

    // Rows from the top (largest y) down; '#' blocked, anything else open.
    static ZVPathTestGrid FromRows(const std::vector<std::string>& rows)
    {
        ZVPathTestGrid g(static_cast<std::uint32_t>(rows.size()));
        for (std::uint32_t r = 0; r < rows.size(); ++r) {
            const std::uint32_t y = g.mWidth - 1 - r;
            for (std::uint32_t x = 0; x < g.mWidth && x < rows[r].size(); ++x) g.Set(x, y, rows[r][x] == '#');
        }
        return g;
    }

    // Seeded, with a small linear congruential generator of its own.
    static ZVPathTestGrid Random(std::uint32_t width, std::uint32_t seed, std::uint32_t blockedPercent)
    {
        ZVPathTestGrid g(width);
        std::uint32_t s = seed * 2654435761u + 12345u;
        for (std::uint8_t& b : g.mBlocked) {
            s = s * 1664525u + 1013904223u;
            b = ((s >> 16) % 100) < blockedPercent ? 1 : 0;
        }
        return g;
    }

    void Set(std::uint32_t x, std::uint32_t y, bool blocked) { mBlocked[static_cast<std::size_t>(y) * mWidth + x] = blocked; }
    bool Open(long x, long y) const
    {
        return x >= 0 && y >= 0 && x < static_cast<long>(mWidth) && y < static_cast<long>(mWidth) &&
               mBlocked[static_cast<std::size_t>(y) * mWidth + static_cast<std::size_t>(x)] == 0;
    }

    long GetWidth() const { return static_cast<long>(mWidth); }
    bool IsTileOpen(std::uint32_t x, std::uint32_t y) const
    {
        ++mAsked;
        return Open(static_cast<long>(x), static_cast<long>(y));
    }

    // Whether a step between neighbours is one the machines may take.
    bool StepAllowed(const U2DPoint<long>& a, const U2DPoint<long>& b, bool noCornerCutting) const
    {
        const long dx = b.x - a.x, dy = b.y - a.y;
        if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || (dx == 0 && dy == 0)) return false;
        if (!Open(a.x, a.y) || !Open(b.x, b.y)) return false;
        if (dx != 0 && dy != 0 && noCornerCutting) return Open(a.x + dx, a.y) || Open(a.x, a.y + dy);
        return true;
    }
};

// Costs of the cheapest routes (10 straight, 14 diagonal) from one tile to
// every tile; UINT32_MAX where unreachable.
inline std::vector<std::uint32_t> ZVOracleCosts(const ZVPathTestGrid& g, const U2DPoint<long>& from, bool noCornerCutting)
{
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, std::uint32_t>>;
    const long w = g.GetWidth();
    Graph graph(static_cast<std::size_t>(w * w));
    for (long y = 0; y < w; ++y)
        for (long x = 0; x < w; ++x)
            for (long dy = -1; dy <= 1; ++dy)
                for (long dx = -1; dx <= 1; ++dx)
                    if (g.StepAllowed(U2DPoint<long>(x, y), U2DPoint<long>(x + dx, y + dy), noCornerCutting))
                        boost::add_edge(static_cast<std::size_t>(y * w + x), static_cast<std::size_t>((y + dy) * w + x + dx),
                                        (dx != 0 && dy != 0) ? 14u : 10u, graph);
    std::vector<std::uint32_t> distance(static_cast<std::size_t>(w * w));
    boost::dijkstra_shortest_paths(graph, static_cast<std::size_t>(from.y * w + from.x),
                                   boost::distance_map(distance.data()).distance_inf(UINT32_MAX));
    return distance;
}
