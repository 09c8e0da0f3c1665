#pragma once
// A goal's saved body written and read back into a fresh goal of its kind:
// the reading succeeds, its unit references resolve and the checksum is the
// same; every shorter body fails without reading past its end.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "halvenmoor/units/ZVArchive.h"

template <class Goal>
std::unique_ptr<Goal> RoundTripGoalBody(Goal& goal, uint32_t major = 2, uint32_t minor = 23)
{
    std::vector<uint8_t> bytes;
    ZVArchive w = ZVArchive::Writer(bytes);
    EXPECT_EQ(goal.VisitFields(w, major, minor), 0);
    auto back = std::make_unique<Goal>();
    ZVArchive r = ZVArchive::Reader(bytes.data(), bytes.size());
    EXPECT_EQ(back->VisitFields(r, major, minor), 0);
    EXPECT_EQ(back->ResolveUnitReferences(major, minor), 0);
    EXPECT_EQ(back->GetChecksum(), goal.GetChecksum());
    for (size_t n = 0; n < bytes.size(); ++n) {
        Goal cut;
        ZVArchive c = ZVArchive::Reader(bytes.data(), n);
        EXPECT_NE(cut.VisitFields(c, major, minor), 0) << n;
    }
    return back;
}
