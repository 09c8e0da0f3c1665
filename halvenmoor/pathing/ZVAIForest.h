#pragma once
// A forest: the tiles of one kind-4 path area with the counts of its three
// tree kinds and the dominant kind fixed when it was made. Cutting its trees
// now and then startles creatures out of it.

#include <cstdint>
#include <utility>
#include <vector>

#include "halvenmoor/pathing/ZVAIArea.h"

class ZVAITerrainView;
class ZVUnit;

// A whole number from low to high (inclusive) from the simulation's
// generator, drawn even when low equals high; low outside a game.
std::int32_t ZVAIDrawBetween(std::int32_t low, std::int32_t high);

// A forest's next time for creatures as a saved game keeps it: one of the
// forest's tiles and the time. The analysis is made again when a game is
// loaded; the tile finds the forest again.
struct ZVAIForestTime {
    std::int32_t mX = 0;
    std::int32_t mY = 0;
    std::uint32_t mTime = 0;
};

// What a saved game keeps of one forest. Felled trees take their tiles out
// of a forest one by one (its rows stay, its cell bounds are not refreshed,
// its counts drop, a forest cut in two stays one), while a new analysis
// would find the forests of the trees standing at the load, trees that grew
// since among them; so a loaded game takes back each forest's id,
// continent, serial, tree-kind counts, dominant kind, time for creatures,
// cell bounds, rows (the first and how many) and tiles, as runs of one row.
struct ZVAIForestRecord {
    std::uint16_t mID = 0, mContinentID = 0;
    // Its serial: one of the range apart (a forest a later analysis of the
    // running game found) is kept as it is; one of the count goes back
    // with the other areas' serials.
    std::uint32_t mSerial = 0;
    std::uint32_t mKindCounts[3] = {0, 0, 0};
    std::uint32_t mDominantKind = 0, mNextAmbientTime = 0;
    std::int32_t mCellTop = 0, mCellLeft = 0, mCellRight = 0, mCellBottom = 0;
    std::int32_t mFirstRow = 0;
    std::uint32_t mRowCount = 0;
    struct Run {
        std::int32_t mX = 0, mFirstY = 0, mLastY = 0;
    };
    std::vector<Run> mRuns;

    // The fields of fixed size, for a save and a load alike.
    template <class Fields, class Record> static void VisitFixed(Fields& f, Record& r)
    {
        f(r.mID)(r.mContinentID)(r.mSerial)(r.mKindCounts[0])(r.mKindCounts[1])(r.mKindCounts[2])(r.mDominantKind);
        f(r.mNextAmbientTime)(r.mCellTop)(r.mCellLeft)(r.mCellRight)(r.mCellBottom)(r.mFirstRow)(r.mRowCount);
    }
    static constexpr std::uint32_t kFixedBytes = 2 + 2 + 4 + 12 + 4 + 4 + 16 + 4 + 4;
};

// The forests of a game with the felled trees' mark on the analysis around
// them (each tile's shore value byte, x-major, as runs of one value).
struct ZVAIForestState {
    // 0: none kept (a file before them, or a game without an analysis).
    std::uint8_t mKept = 0;
    std::uint32_t mWidth = 0;
    // The forest table's size: the next forest id.
    std::uint32_t mTableSize = 0;
    std::vector<ZVAIForestRecord> mForests;
    std::vector<std::pair<std::int8_t, std::uint32_t>> mShoreRuns;
};

class ZVAIForest : public ZVAIArea {
public:
    ZVAIForest(std::uint16_t forestID, std::uint16_t continentID) : mContinentID(continentID), mForestID(forestID)
    {
        mKind = kzvAreaForest;
    }

    // 3 when any tile is of kind 3, else 2, else 1; unchanged with no counts.
    void UpdateDominantKind()
    {
        if (mKindCounts[2] > 0)
            mDominantKind = 3;
        else if (mKindCounts[1] > 0)
            mDominantKind = 2;
        else if (mKindCounts[0] > 0)
            mDominantKind = 1;
    }
    // The tile leaves the forest; its tree kind (read before) loses one count.
    bool RemoveTreeTile(const Point& tile, std::uint32_t treeKind)
    {
        const bool removed = ZVAIArea::RemoveTile(tile);
        if (removed && treeKind >= 1 && treeKind <= 3 && mKindCounts[treeKind - 1] > 0) --mKindCounts[treeKind - 1];
        return removed;
    }

    // When the forest holds the point: count creatures of the unit class
    // 327 come out of it among the trees within radius tiles of the point
    // (each on a tree, raised to three quarters of its height, or on the
    // tile drawn), drawing from the simulation's generator; true. False,
    // and nothing drawn, when the point lies outside the forest.
    bool ReleaseAmbientUnits(const Point& p, long radius, long count);

    // The trees standing on the forest's tiles (with edgeOnly, on the
    // outermost tiles of each column only), appended from the last tile;
    // nothing without a world map.
    void CollectTreeUnits(std::vector<ZVUnit*>& out, bool edgeOnly) const;

    // A saved forest's tiles back: the rows it kept (covering the tiles),
    // the hull of the tiles and the cell bounds as play left them.
    void RestoreTiles(const std::vector<Point>& tiles, long firstRow, std::size_t rowCount,
                      const U2DRectangle<long>& cellBounds)
    {
        mTiles.Create(tiles);
        mTiles.WidenRows(firstRow, rowCount);
        RebuildHull();
        mCellBounds = cellBounds;
    }

    std::uint32_t mKindCounts[3] = {0, 0, 0};
    // Simulation time (ms) before which no creatures come out.
    std::uint32_t mNextAmbientTime = 0;
    std::uint32_t mDominantKind = 0;
    std::uint16_t mContinentID = 0;
    std::uint16_t mForestID = 0;
};
