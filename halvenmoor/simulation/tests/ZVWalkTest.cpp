#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "corvane/file/FSMemoryFile.h"
#include "corvane/network/NEMPlayerInput.h"
#include "halvenmoor/simulation/ZVPhysics.h"
#include "halvenmoor/simulation/ZVSimulationClock.h"
#include "halvenmoor/simulation/ZVWalkScene.h"
#include "halvenmoor/units/ZVComplexUnit.h"
#include "halvenmoor/world/RTSTile.h"

namespace {

// Steps the simulation `steps` times (three per communications tick,
// twenty ticks a second) and returns the checksum after every step;
// `atStep` sees the simulation after each.
template <class Look>
std::vector<uint32_t> Run(ZVPhysics& physics, uint32_t steps, Look atStep)
{
    physics.Post(kphStart);
    std::vector<uint32_t> sums;
    while (sums.size() < steps) {
        if (physics.GetStepsToProcess() == 0)
            physics.QueueMessageLocked(new NEMPhysicsTick(3, 0, 20, false, false));
        do {
            const uint32_t before = physics.GetStepCount();
            physics.Tick();
            if (physics.GetStepCount() != before) {
                sums.push_back(physics.GenerateChecksum(false, 1));
                atStep(physics, physics.GetStepCount());
            }
        } while (physics.GetStepsToProcess() > 0 && sums.size() < steps);
    }
    physics.Post(kphStop);
    return sums;
}

std::vector<uint32_t> Continue(ZVPhysics& physics, uint32_t steps)
{
    return Run(physics, steps, [](ZVPhysics&, uint32_t) {});
}

// The scene's crossing orders walked for `steps` steps.
template <class Look, class LookPhysics>
std::vector<uint32_t> Walk(ZVWalkScene& scene, uint32_t steps, Look atStep, LookPhysics atPhysics)
{
    ZVPhysics physics(&scene, nullptr, nullptr, false);
    scene.OrderCrossing();
    return Run(physics, steps, [&](ZVPhysics& p, uint32_t step) {
        atStep(step);
        atPhysics(p, step);
    });
}

template <class Look>
std::vector<uint32_t> Walk(ZVWalkScene& scene, uint32_t steps, Look atStep)
{
    return Walk(scene, steps, atStep, [](ZVPhysics&, uint32_t) {});
}

} // namespace

TEST(Walk, ThirtyUnitsCrossTheStripAndArriveApartAndDry)
{
    ZVWalkScene scene(ZVWalkSceneOptions{});
    ASSERT_EQ(scene.GetUnits().size(), 30u);
    bool wet = false;
    uint32_t arrivedAt = 0;
    Walk(scene, 600, [&](uint32_t step) {
        wet = wet || scene.AnyOnWater();
        if (arrivedAt == 0 && scene.CountArrived() == 30) arrivedAt = step;
    });
    EXPECT_FALSE(wet);
    EXPECT_EQ(scene.CountArrived(), 30u);
    EXPECT_GT(arrivedAt, 0u);
    // Collisions keep bodies apart: touching pairs are pushed out again.
    EXPECT_GT(scene.GetSmallestSeparation(), 0.8f);
}

TEST(Walk, TwoRunsGiveTheSameChecksumEveryStep)
{
    std::vector<uint32_t> first, second;
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        first = Walk(scene, 300, [](uint32_t) {});
    }
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        second = Walk(scene, 300, [](uint32_t) {});
    }
    ASSERT_EQ(first.size(), 300u);
    EXPECT_EQ(first, second);
    // The walk changes the state: not every step sums alike.
    EXPECT_NE(first.front(), first.back());
}

TEST(Walk, ASaveAtStep200ReloadedWalksOnAlikeToStep600)
{
    std::vector<uint32_t> original, reloaded;
    FSMemoryFile saved;
    {
        ZVWalkScene scene(ZVWalkSceneOptions{});
        original = Walk(scene, 600, [&](uint32_t) {}, [&](ZVPhysics& physics, uint32_t step) {
            if (step == 200) {
                EXPECT_EQ(scene.SaveState(physics, saved), 0);
            }
        });
    }
    ASSERT_EQ(original.size(), 600u);
    {
        ZVWalkScene scene(ZVWalkSceneOptions{64, 0, true});
        ZVPhysics physics(&scene, nullptr, nullptr, false);
        saved.SetPosition(0, 0, false);
        ASSERT_EQ(scene.LoadState(physics, saved), 0);
        ASSERT_EQ(scene.GetUnitCount(), 30u);
        EXPECT_EQ(physics.GenerateChecksum(false, 1), original[199]);
        reloaded = Continue(physics, 400);
        EXPECT_EQ(scene.CountArrived(), 30u);
    }
    ASSERT_EQ(reloaded.size(), 400u);
    for (size_t i = 0; i < reloaded.size(); ++i) ASSERT_EQ(reloaded[i], original[200 + i]) << "step " << 201 + i;
}

namespace {

float Separation(const ZVComplexUnit& a, const ZVComplexUnit& b)
{
    const float dx = a.mLocation.GetX() - b.mLocation.GetX(), dy = a.mLocation.GetY() - b.mLocation.GetY();
    return std::sqrt(dx * dx + dy * dy) / ((a.mInnerCollisionRadius + b.mInnerCollisionRadius) * 0.5f);
}

} // namespace

// A unit ordered onto the tile of a unit that stands stops where it first
// touches it (its destination counts as reached), and the pushes that
// follow leave the two no closer than the point where a push stops
// moving: a push below 0.02 tiles a second moves nothing, so two foot
// soldiers (touching at 0.6) settle at least sqrt(0.36 - 0.02) apart,
// 0.97 of touching; the larger classes settle nearer to 1.
TEST(Walk, AUnitOrderedOntoAStandingUnitStopsAtItsEdgeAndBothSettleApart)
{
    const struct {
        uint32_t mover, stander;
        int32_t dy; // the stander's offset across the mover's line
    } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mover " << c.mover << " stander " << c.stander << " dy " << c.dy);
        ZVWalkScene scene(ZVWalkSceneOptions{32, 0, false});
        const int32_t y = scene.GetOrigin() + 12;
        const int32_t standX = scene.GetOrigin() + 20;
        ZVComplexUnit* stander = scene.AddUnit(c.stander, 1, float(standX), float(y + c.dy), 1.5707964f);
        ZVComplexUnit* mover = scene.AddUnit(c.mover, 0, float(scene.GetOrigin() + 10), float(y), -1.5707964f);
        ASSERT_NE(stander, nullptr);
        ASSERT_NE(mover, nullptr);
        ZVPhysics physics(&scene, nullptr, nullptr, false);
        ASSERT_TRUE(scene.OrderMove(*mover, standX, y + c.dy));
        float closest = 1000.0f;
        ::Run(physics, 720, [&](ZVPhysics&, uint32_t) { closest = std::min(closest, Separation(*mover, *stander)); });
        // The move is over: the mover stopped at the stander, within a
        // tile of its goal, instead of walking into it.
        EXPECT_EQ(scene.CountArrived(), 1u);
        EXPECT_TRUE(mover->mWaypoints.empty());
        EXPECT_EQ(mover->mVelocity, 0.0f);
        EXPECT_LT(mover->mLocation.GetX(), stander->mLocation.GetX());
        EXPECT_GE(closest, 0.95f);
        EXPECT_GE(Separation(*mover, *stander), 0.97f);
    }
}

// Two files of foot soldiers walk head-on past each other on lanes `lane`
// apart. The pushes between walkers on opposite lanes always point apart
// across the lanes, and each walker steers back only to its own lane, so
// no pair comes nearer than the lanes are apart; lanes a tile apart never
// touch. A file keeps its order (equal speeds, goals in the same order),
// so nobody walks through a file-mate either.
TEST(Walk, TwoFilesCrossingHeadOnComeNoNearerThanTheirLanes)
{
    for (const float lane : {1.0f, 0.5f, 0.3f}) {
        SCOPED_TRACE(testing::Message() << "lanes " << lane << " apart");
        ZVWalkScene scene(ZVWalkSceneOptions{48, 0, false});
        const float o = float(scene.GetOrigin()), y = o + 20.0f;
        std::vector<ZVComplexUnit*> units;
        for (int i = 0; i < 5; ++i) {
            units.push_back(scene.AddUnit(0, 0, o + 4.0f + 2.0f * float(i), y, -1.5707964f));
            units.push_back(scene.AddUnit(0, 1, o + 40.0f - 2.0f * float(i), y + lane, 1.5707964f));
        }
        // Straight to the goal on the own lane: one waypoint, off the tile
        // centres for the lanes under a tile apart.
        for (size_t i = 0; i < units.size(); ++i) {
            const int32_t k = int32_t(i / 2);
            const float goalX = i % 2 == 0 ? o + 30.0f + 2.0f * float(k) : o + 14.0f - 2.0f * float(k);
            const float goalY = i % 2 == 0 ? y : y + lane;
            ASSERT_TRUE(scene.OrderMove(*units[i], int32_t(goalX), ZVComplexUnit::TileOf(goalY)));
            units[i]->ClearWaypoints();
            units[i]->AddWaypoint(GE3DPoint(goalX, goalY, 0.0f), true);
        }
        ZVPhysics physics(&scene, nullptr, nullptr, false);
        float closest = 1000.0f;
        ::Run(physics, 1200, [&](ZVPhysics&, uint32_t) { closest = std::min(closest, scene.GetSmallestSeparation()); });
        EXPECT_EQ(scene.CountArrived(), 10u);
        EXPECT_GE(closest, std::min(lane, 0.6f) / 0.6f * 0.95f);
    }
}

// The scene's two blocks crossing head-on (no strip, so they meet over the
// whole front): the players' lanes are a tile apart, and no unit comes
// nearer than touching to one of the other block at any step of the walk.
TEST(Walk, TheCrossingBlocksPassEachOtherWithoutTouching)
{
    ZVWalkScene scene(ZVWalkSceneOptions{64, 250, false});
    float closest = 1000.0f;
    Walk(scene, 900, [&](uint32_t step) {
        if (step % 10 == 0) closest = std::min(closest, scene.GetSmallestSeparationBetweenPlayers());
    });
    EXPECT_GE(closest, 1.0f);
    EXPECT_LT(closest, 2.0f); // they did meet
}
