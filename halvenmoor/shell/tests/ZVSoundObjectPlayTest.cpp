/*
 * Checks how a sound object's volume and pan follow from its place relative to the listener, and
 * what playing does when there is no sound engine. The listener is set through static calls and so
 * outlives a test, which is why the fixture clears it after each one. The second test follows the
 * use count through loading, failed plays and unloading.
 */
#include <gtest/gtest.h>

#include "halvenmoor/tables/ZVMedia.h"
#include "halvenmoor/shell/ZVSoundStart.h"

namespace {

class SoundObjectPlay : public ::testing::Test {
protected:
    void TearDown() override { ZVSoundObjectMedia::ClearListener(); }
};

} // namespace

TEST_F(SoundObjectPlay, PositionsFadeWithDistanceAndPanToTheListenersSides)
{
    float volume = 0, pan = 0, distance = 0;
    ZVSoundObjectMedia::GetPositionalParameters(GE3DPoint(100, 100, 0), 4.0f, volume, pan, distance);
    EXPECT_FLOAT_EQ(volume, 1.0f) << "no listener: full volume, in the middle";
    EXPECT_FLOAT_EQ(pan, 0.0f);

    ZVSoundObjectMedia::SetListener(GE3DPoint(10, 10, 5), GE3DPoint(0, 3, 0)); // right is +y
    struct Case {
        float x, y, factor;
        float volume, pan, distance;
    };
    // The rows fit a reach of ten times the factor. Factor 4 reaches 40, so a point 20 away has
    // volume 1 - 20/40 = 0.5, and 20 to the right gives pan 20/40 = 0.5. The first row's distance
    // of 0 shows that the listener's height of 5 does not count.
    const Case cases[] = {
        {10, 10, 4.0f, 1.0f, 0.0f, 0.0f},      // at the listener
        {10, 30, 4.0f, 0.5f, 0.5f, 20.0f},     // half the reach, to the right
        {10, -10, 4.0f, 0.5f, -0.5f, 20.0f},   // to the left
        {30, 10, 4.0f, 0.5f, 0.0f, 20.0f},     // straight ahead
        {10, 60, 4.0f, 0.0f, 1.0f, 50.0f},     // past the reach: silent, pan held at the side
        {10, 15, 1.0f, 0.5f, 0.5f, 5.0f},      // a smaller factor, a shorter reach
        {10, 15, 0.0f, 0.0f, 0.0f, 5.0f},      // no reach: only the listener's own point sounds
    };
    for (const Case& k : cases) {
        ZVSoundObjectMedia::GetPositionalParameters(GE3DPoint(k.x, k.y, 0), k.factor, volume, pan, distance);
        EXPECT_FLOAT_EQ(volume, k.volume) << k.x << "," << k.y;
        EXPECT_FLOAT_EQ(pan, k.pan) << k.x << "," << k.y;
        EXPECT_FLOAT_EQ(distance, k.distance) << k.x << "," << k.y;
    }
}

TEST_F(SoundObjectPlay, WithoutASoundEngineNothingPlaysAndUsesStayBalanced)
{
    // The expectations below hold only without an engine, so the test stops here if one is
    // present.
    ASSERT_EQ(gSoundManager, nullptr);
    ZVSoundObjectMedia bell("bell.wav", "", 0.8f, 0);
    EXPECT_EQ(bell.Play(1.0f, 0.0f), nullptr) << "not loaded";
    EXPECT_EQ(bell.Load(), 0);
    EXPECT_FLOAT_EQ(bell.GetVolume(), 0.8f);
    EXPECT_EQ(bell.Play(1.0f, 0.0f), nullptr) << "no engine";
    EXPECT_EQ(bell.PlayAndGetId(1.0f, 0.0f), -1);
    EXPECT_EQ(bell.PlayAt(GE3DPoint(1, 2, 0)), nullptr);
    EXPECT_EQ(bell.PlayDefault(), 9);
    // Load took the one use that is left; none of the plays above may add to it or take it away.
    EXPECT_EQ(bell.GetUseCount(), 1) << "playing once gives back its own use";
    bell.Unload();
    EXPECT_EQ(bell.GetUseCount(), 0);
    EXPECT_FLOAT_EQ(bell.GetVolume(), 0.0f);
    ZVSoundObjectMedia silent("", "", 1.0f, 0);
    EXPECT_EQ(silent.PlayDefault(), 9);
    EXPECT_EQ(silent.GetUseCount(), 0);
}
