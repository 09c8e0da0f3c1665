// The artillery barrage in a headless game on the sample data: its caster
// is in barrage mode for its time, then the sweep follows at the same
// place in the next tick; a caster that dies or is told to stop ends it
// without the sweep; without a caster it is refused.

#include <gtest/gtest.h>

#include "halvenmoor/calamities/ZVCCArtilleryBarage.h"
#include "halvenmoor/shell/tests/HeadlessCalamityGame.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kBarrage = 27;
constexpr int32_t kCatapult = 23;

// The sweep's stand-in: it counts its starts and where they are aimed.
class SweepProbe : public ZVLocationCalamityClass {
public:
    SweepProbe()
    {
        mType = ZVCCArtilleryBarage::kFollowUpId;
        mDurationMs = 100.0f;
    }
    ZVCalamityClass* Clone() const override { return new SweepProbe(*this); }
    bool Start(ZVCalamity& calamity) override
    {
        ++sStarts;
        sAt = calamity.mTargetLocation;
        return true;
    }
    static inline int sStarts = 0;
    static inline GE3DPoint sAt{0, 0, 0};
};

class HeadlessArtilleryBarrage : public HeadlessCalamityGame {};

} // namespace

TEST_F(HeadlessArtilleryBarrage, TheSweepFollowsOnlyABarrageThatRanItsTime)
{
    BeginGame();
    Manager().SetCalamityClass(SweepProbe());
    struct Case {
        const char* what;
        int stop; // 0 runs on, 1 the caster dies, 2 it is told to stop
        int sweeps;
        int32_t x, y; // the target tile
    };
    for (const Case c : {Case{"runs its time", 0, 1, 70, 70}, Case{"its caster dies", 1, 0, 64, 64},
                         Case{"it is stopped", 2, 0, 62, 62}}) {
        SweepProbe::sStarts = 0;
        ZVComplexUnit* caster = Place(mPlayer, kCatapult, c.x, c.y - 2);
        ASSERT_NE(caster, nullptr) << c.what;
        // The caster's sight reaches the target from its first tick.
        RunUntil([] { return false; }, 1);
        ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kBarrage, caster->GetID(), c.x, c.y, 1)) << c.what;
        EXPECT_TRUE(caster->mFlags.Test(ZVCCArtilleryBarage::kBarrageFlag)) << c.what;
        RunUntil([] { return false; }, 3);
        if (c.stop == 1) caster->SetHitPoints(0, false);
        if (c.stop == 2) caster->mFlags.Clear(ZVCCArtilleryBarage::kBarrageFlag);
        RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 200);
        RunUntil([] { return false; }, 2);
        EXPECT_EQ(SweepProbe::sStarts, c.sweeps) << c.what;
        if (c.sweeps != 0) {
            EXPECT_FLOAT_EQ(SweepProbe::sAt.GetX(), float(c.x)) << c.what;
            EXPECT_FLOAT_EQ(SweepProbe::sAt.GetY(), float(c.y)) << c.what;
        }
        EXPECT_FALSE(caster->mFlags.Test(ZVCCArtilleryBarage::kBarrageFlag)) << c.what;
    }
    EXPECT_FALSE(Manager().CastLocationCalamityAtTile(kBarrage, kNone, 70, 70, 1)) << "no caster";
}

TEST_F(HeadlessArtilleryBarrage, TheBarrageFiresItsShotsOverItsGridAndKeepsTheReload)
{
    constexpr uint32_t kOneTimeBarrage = 58;
    BeginGame();
    ZVComplexUnit* caster = Place(mPlayer, kCatapult, 70, 66);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(caster->GetClass()->mProjectileClass, nullptr) << "the catapult shoots";
    const int32_t shot = caster->GetClass()->mProjectileClass->mId;
    RunUntil([] { return false; }, 1);
    const size_t before = Units(mPlayer, shot).size();
    caster->mCombat.mReloadTimer = 1234;
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(kOneTimeBarrage, caster->GetID(), 70, 70, 1));
    // Five shots (its first value) over the 3 x 3 grid, all within the
    // square of half-size 1.5 around the target, and the caster's own
    // reload as it was.
    const std::vector<ZVComplexUnit*> shots = Units(mPlayer, shot);
    EXPECT_EQ(shots.size() - before, 5u);
    EXPECT_EQ(caster->mCombat.mReloadTimer, 1234);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
    EXPECT_FALSE(Manager().CastLocationCalamityAtTile(kOneTimeBarrage, kNone, 70, 70, 1)) << "no caster";
}

TEST_F(HeadlessArtilleryBarrage, TheSweepFiresOnceAtEveryTileOfItsSquare)
{
    BeginGame();
    // Well inside the map's diamond of tiles, so that every tile of the
    // square is on the map (tiles off it take no shot).
    ZVComplexUnit* caster = Place(mPlayer, kCatapult, 64, 58);
    ASSERT_NE(caster, nullptr);
    ASSERT_NE(caster->GetClass()->mProjectileClass, nullptr);
    const int32_t shot = caster->GetClass()->mProjectileClass->mId;
    RunUntil([] { return false; }, 1);
    const size_t before = Units(mPlayer, shot).size();
    ASSERT_TRUE(Manager().CastLocationCalamityAtTile(ZVCCArtilleryBarage::kFollowUpId, caster->GetID(), 64, 64, 1));
    // The square of half-size 2: 25 tiles, one shot each.
    EXPECT_EQ(Units(mPlayer, shot).size() - before, 25u);
    RunUntil([] { return Manager().GetActiveCalamityCount() == 0; }, 100);
    EXPECT_EQ(Manager().GetActiveCalamityCount(), 0u);
}
