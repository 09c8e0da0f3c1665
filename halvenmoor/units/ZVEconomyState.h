#pragma once
// What a full unit carries for building, producing, gates and airports
// beyond the core record: the construction marks, the stock of launched
// weapons, the airport's next launch, and a gate part's line and door. The
// record lists its fields once (Visit): save, load, size, checksum and dump
// all walk that list.

#include <cstdint>

#include "corvane/graphics/GEColor.h"
#include "halvenmoor/units/ZVArchive.h"

struct ZVEconomyState {
    // The id of the aircraft the building launches next (none: all ones).
    uint32_t mNextLaunchId = 0xFFFFFFFFu;
    // Launched weapons held by the producer, and the stock's timer.
    int32_t mStockCount = 0;
    int32_t mStockTimer = 0;
    // A gate part: the direction of its line (1 to 4, 0 none) and how far
    // its door is open (0 closed to 1 open); a wall segment: which of its
    // corners it shows.
    int32_t mGateDirection = 0;
    float mOpenFraction = 0.0f;
    uint32_t mWallCornerMask = 0xFFFFFFFFu;
    // A foundation took its first construction hit (its start is charged).
    uint8_t mFirstHitMark = 0;

    template <class Archive>
    void Visit(Archive& a)
    {
        a.U32("Next Launch", mNextLaunchId);
        a.I32("Stock Count", mStockCount);
        a.I32("Stock Timer", mStockTimer);
        a.I32("Gate Direction", mGateDirection);
        a.F32("Open Fraction", mOpenFraction);
        a.U32("Wall Corner Mask", mWallCornerMask);
        a.Bool("First Hit Mark", mFirstHitMark);
        // Once the gate-site flag; it moved to the gate-site mark (2.44),
        // which the checksum leaves out. Written 0, read and dropped.
        uint8_t unused = 0;
        a.Bool("Reserved", unused);
        if (a.IsReading() && (mGateDirection < 0 || mGateDirection > 4 || !(mOpenFraction >= 0.0f) ||
                              !(mOpenFraction <= 1.0f) || mStockCount < 0))
            a.Fail();
    }
};

// A wall segment that can become the middle of a gate, marked while this
// machine's player places a gate: the flag, the direction of the gate line
// it would centre (1 to 4, 0 none) and the colour it is tinted with (green
// while marked, else white). Only the user interface writes it, and only
// the placement cursor and the render lists (which copy the colour into the
// unit's record) read it, so it stays out of the checksum; it is saved and
// dumped with the unit.
struct ZVGateSiteMark {
    uint8_t mSite = 0;
    int32_t mDirection = 0;
    GEColor mHighlight{1.0f, 1.0f, 1.0f};

    template <class Archive>
    void Visit(Archive& a)
    {
        a.Bool("Gate Site", mSite);
        a.I32("Gate Site Direction", mDirection);
        float r = mHighlight.GetRed(), g = mHighlight.GetGreen(), b = mHighlight.GetBlue();
        a.F32("Highlight Red", r);
        a.F32("Highlight Green", g);
        a.F32("Highlight Blue", b);
        if (!a.IsReading()) return;
        mHighlight = GEColor(r, g, b);
        const auto unit = [](float c) { return c >= 0.0f && c <= 1.0f; };
        if (mDirection < 0 || mDirection > 4 || !unit(r) || !unit(g) || !unit(b)) a.Fail();
    }
};
