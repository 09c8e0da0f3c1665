#pragma once
// What a full unit carries for building, producing, gates and airports
// beyond the core record: the construction marks, the stock of launched
// weapons, the airport's next launch, and a gate part's line and door. The
// record lists its fields once (Visit): save, load, size, checksum and dump
// all walk that list.

#include <cstdint>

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
    // A wall segment that can become the middle of a gate (shown only while
    // the local player places a gate).
    uint8_t mGateSite = 0;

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
        a.Bool("Gate Site", mGateSite);
        if (a.IsReading() && (mGateDirection < 0 || mGateDirection > 4 || !(mOpenFraction >= 0.0f) ||
                              !(mOpenFraction <= 1.0f) || mStockCount < 0))
            a.Fail();
    }
};
