// The direct-unit-class calamity in a headless game on the sample data:
// the defection hands a share of the target owner's units of the target's
// class to the caster's player on its first update, at least one and at
// most all of them, and the same ones on two runs of one seed.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "halvenmoor/calamities/ZVCCDirectUnitClass.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kDefection = 49;
constexpr int32_t kSpearman = 20;

class HeadlessDirectUnitClass : public HeadlessCalamityGame {
protected:
    // The enemy's spearmen in a row; the ids of the player's spearmen after
    // the defection of the share.
    std::vector<uint32_t> Defect(int32_t count, float share)
    {
        ZVCCDirectUnitClass* sample = nullptr;
        EXPECT_TRUE(Manager().FindCalamityClass(kDefection, sample));
        if (sample == nullptr) return {};
        sample->mFloatParameters[0] = share;
        std::vector<ZVComplexUnit*> enemies;
        for (int32_t i = 0; i < count; ++i) enemies.push_back(Place(mEnemy, kSpearman, 70 + i, 70));
        for (const ZVComplexUnit* u : enemies) EXPECT_NE(u, nullptr);
        EXPECT_TRUE(Manager().CastUnitCalamity(kDefection, kNone, enemies[0]->GetID(), 1));
        RunUntil([] { return false; }, 2);
        std::vector<uint32_t> theirs;
        for (const ZVComplexUnit* u : Units(mPlayer, kSpearman)) theirs.push_back(u->GetTileX());
        EXPECT_EQ(Units(mEnemy, kSpearman).size() + theirs.size(), size_t(count));
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
        return theirs;
    }
};

} // namespace

TEST_F(HeadlessDirectUnitClass, TheDefectionTakesItsShareAtLeastOneAndAtMostAll)
{
    struct Case {
        int32_t count;
        float share;
        size_t converted;
    };
    for (const Case c : {Case{7, 0.3f, 3}, Case{1, 0.3f, 1}, Case{4, 0.0f, 1}, Case{2, 1.5f, 2}}) {
        SCOPED_TRACE(c.count);
        BeginGame();
        EXPECT_EQ(Defect(c.count, c.share).size(), c.converted) << c.share;
        End();
    }
}

TEST_F(HeadlessDirectUnitClass, TheSameSeedTakesTheSameUnits)
{
    std::vector<std::multiset<uint32_t>> runs;
    for (int run = 0; run < 2; ++run) {
        BeginGame();
        const std::vector<uint32_t> tiles = Defect(7, 0.3f);
        runs.emplace_back(tiles.begin(), tiles.end());
        End();
    }
    EXPECT_EQ(runs[0], runs[1]);
}
