// The influence table: cells of 9 x 9 tiles, per-player and total entries
// that never fall below 0, rectangle sums and enemy sums by stance.
#include <gtest/gtest.h>

#include "halvenmoor/pathing/ZVInfluenceTable.h"
#include "halvenmoor/units/ZVComplexUnit.h"

namespace {

using P = U2DPoint<long>;
using R = U2DRectangle<long>;  // top, left, right, bottom

TEST(ZVInfluenceTable, CellsEntriesAndClamping)
{
    ZVInfluenceTable t(256, 4);
    EXPECT_EQ(t.GetRegionsX(), 29u);
    EXPECT_EQ(t.GetRegionsY(), 29u);
    EXPECT_EQ(t.GetTotalIndex(), 4u);
    t.Add(1, 5, 0, 0);
    t.Add(2, 3, 8, 8);    // same cell
    t.Add(2, 7, 255, 255);  // the last, partial cell
    t.Add(2, 4, 256, 3);  // off the grid: nothing
    t.Add(9, 4, 3, 3);    // no such player: nothing
    struct Case {
        uint32_t player;
        long cx, cy, mine, others;
    } cases[] = {
        {1, 0, 0, 5, 3}, {2, 0, 0, 3, 5}, {3, 0, 0, 0, 8}, {2, 28, 28, 7, 0}, {2, 29, 0, 0, 0}, {2, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.GetInfluence(c.player, c.cx, c.cy), c.mine) << c.player << " " << c.cx;
        EXPECT_EQ(t.GetOthersInfluence(c.player, c.cx, c.cy), c.others) << c.player << " " << c.cx;
    }
    // Removing more than was added leaves 0 in both entries.
    t.Add(1, -50, 4, 4);
    EXPECT_EQ(t.GetInfluence(1, 0, 0), 0);
    EXPECT_EQ(t.GetOthersInfluence(1, 0, 0), 0) << "the total is clamped too";
    // A unit without a class has no weight.
    ZVComplexUnit* u = ZVComplexUnit::CreateBlank();
    u->ResetFields(1, false);
    t.AddUnit(u, 40, 40);
    EXPECT_EQ(t.GetOthersInfluence(0, 4, 4), 0);
    u->ReleaseReference();
}

TEST(ZVInfluenceTable, RectangleAndEnemySums)
{
    ZVInfluenceTable t(90, 4);
    t.SetEnemyTest([](uint32_t a, uint32_t b) { return a != b && (a == 1 || b == 1); });  // 1 against all
    for (uint32_t p = 0; p < 4; ++p) t.Add(p, long(10 + p), 0, 0);  // cell (0, 0)
    t.Add(2, 100, 9, 9);                                          // cell (1, 1)
    EXPECT_EQ(t.SumInfluenceInRect(2, R(1, 0, 1, 0)), 112);
    EXPECT_EQ(t.SumInfluenceInRect(2, R(1, -3, 1, -3)), 112) << "cells off the grid count 0";
    EXPECT_EQ(t.SumOthersInfluenceInRect(2, R(1, -3, 1, -3)), 10 + 11 + 13) << "negative edges start at 0";
    EXPECT_EQ(t.SumOthersInfluenceInRect(2, R(0, 1, 1, 0)), 0) << "cell (1, 0) is empty";
    struct Case {
        uint32_t player;
        bool withZero;
        long cell00;
    } cases[] = {{1, false, 12 + 13}, {1, true, 10 + 12 + 13}, {2, false, 11}, {2, true, 11}, {0, true, 11}};
    for (const Case& c : cases)
        EXPECT_EQ(t.GetEnemyInfluence(c.player, P(0, 0), c.withZero), c.cell00) << c.player << " " << c.withZero;
    EXPECT_EQ(t.GetEnemyInfluence(1, P(10, 10), true), 0);
    EXPECT_EQ(t.GetEnemyInfluenceInRect(1, R(1, -1, 1, -1), false), 12 + 13 + 100);
}

} // namespace
