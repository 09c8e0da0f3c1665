#include <gtest/gtest.h>

#include "halvenmoor/orders/ZVUUInfluence.h"
#include "halvenmoor/pathing/ZVInfluenceTable.h"

namespace {

// Players 1 and 2 are enemies; 3 is 1's ally; nature is 0.
bool Enemies(uint32_t a, uint32_t b)
{
    if (a == b) return false;
    return !((a == 1 && b == 3) || (a == 3 && b == 1));
}

} // namespace

TEST(EnemyInfluence, CountsEnemyCellsTouchedByTheTileRectangle)
{
    // 64 tiles: cells 0 .. 7 of 9 tiles each way.
    ZVInfluenceTable table(64, 4);
    table.SetEnemyTest(&Enemies);
    table.Add(2, 5, 20, 20);  // cell (2, 2)
    table.Add(3, 7, 21, 21);  // the ally, same cell
    table.Add(1, 11, 22, 22); // the player's own
    table.Add(0, 2, 60, 60);  // nature, cell (6, 6)
    table.Add(2, 3, 63, 1);   // cell (7, 0)
    struct Case {
        const char* what;
        ZVTargetArea rect;
        int32_t expected;
    };
    const Case cases[] = {
        {"one cell: the enemy only", {18, 18, 26, 26}, 5},
        {"edges given in either order", {26, 26, 18, 18}, 5},
        {"nature counts", {54, 54, 62, 62}, 2},
        {"the whole map", {0, 0, 63, 63}, 10},
        {"far past the grid is cut to it", {-1000, -1000, 100000, 100000}, 10},
        {"row 0 and column 7", {63, 0, 63, 0}, 3},
        {"wholly off the grid", {-30, -30, -1, -1}, 0},
        {"beyond the last cell", {80, 80, 90, 90}, 0},
        {"an empty area", {36, 36, 44, 44}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ZVUUCountEnemyInfluenceInArea(1, c.rect, &table), c.expected) << c.what;
    // The other side sees player 1 and its ally.
    EXPECT_EQ(ZVUUCountEnemyInfluenceInArea(2, ZVTargetArea{18, 18, 26, 26}, &table), 18);
    // Without a table nothing is known to be absent.
    EXPECT_EQ(ZVUUCountEnemyInfluenceInArea(1, ZVTargetArea{0, 0, 1, 1}, nullptr), 1);
}
