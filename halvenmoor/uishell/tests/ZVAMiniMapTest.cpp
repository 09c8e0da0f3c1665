/*
 * Runs the mini map's action against a made-up map of 64 by 64 tiles and checks where the camera
 * looks or which message is sent. SetUp fills the action's hooks with simple functions, so
 * expected values can be worked out by hand. Each test sets the point, mode and modifiers, calls
 * Execute, then reads mLastLook or the messages collected in sent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "halvenmoor/uishell/ZVAMiniMap.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"
#include "halvenmoor/world/ZVCameraControl.h"

using namespace clicktest;

namespace {

class MiniMapTest : public ClickFixture {
protected:
    void SetUp() override
    {
        ClickFixture::SetUp();
        // A mini map point is doubled to give the world point, so (15, 16) on the mini map is (30,
        // 32) in the world.
        minimap->toWorld = [](const GE2DPoint& p, float& x, float& y) {
            x = p.GetX() * 2;
            y = p.GetY() * 2;
        };
        minimap->hasTile = [](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < 64 && y < 64; };
        minimap->closestTile = [](float x, float y, int32_t& tx, int32_t& ty) {
            tx = std::clamp(static_cast<int32_t>(x), 0, 63);
            ty = std::clamp(static_cast<int32_t>(y), 0, 63);
        };
        minimap->terrainHeight = [](float, float) { return 1.0f; };
        // The camera may look no closer than 4 tiles to the west and south
        // edges, and 60 to the east and north ones.
        minimap->cameraBoundary = [](std::array<GE3DPlane, 4>& planes) {
            // Each plane is given as a point on it and a normal that points to the allowed side.
            planes[0] = GE3DPlane(GE3DPoint(4, 0, 0), GEVector(1, 0, 0));
            planes[1] = GE3DPlane(GE3DPoint(60, 0, 0), GEVector(-1, 0, 0));
            planes[2] = GE3DPlane(GE3DPoint(0, 4, 0), GEVector(0, 1, 0));
            planes[3] = GE3DPlane(GE3DPoint(0, 60, 0), GEVector(0, -1, 0));
            return true;
        };
        minimap->mCamera = &camera;
    }
    void TearDown() override
    {
        // The action is reference counted and released before the base fixture is torn down.
        minimap->Dereference();
        ClickFixture::TearDown();
    }
    ZVCameraControl camera;
    ZVAMiniMap* minimap = new ZVAMiniMap;
};

TEST_F(MiniMapTest, ALookAtACornerStaysInsideTheCameraBoundary)
{
    // (31.5, 31.5) doubles to (63, 63) and is held at 60 on both axes; (-20, 40) becomes (-40, 80)
    // and ends at (4, 60); (15, 16) lies inside and is only doubled.
    const struct {
        GE2DPoint at;
        float x, y;
    } cases[] = {{{0, 0}, 4, 4}, {{31.5f, 31.5f}, 60, 60}, {{15, 16}, 30, 32}, {{-20, 40}, 4, 60}};
    for (const auto& c : cases) {
        minimap->mPoint = c.at;
        minimap->mMode = 0;
        minimap->Execute();
        EXPECT_FLOAT_EQ(minimap->mLastLook.GetX(), c.x) << c.at.GetX();
        EXPECT_FLOAT_EQ(minimap->mLastLook.GetY(), c.y) << c.at.GetY();
    }
    EXPECT_TRUE(sent.empty()); // looks stay on this machine
}

TEST_F(MiniMapTest, AnOrderWithBuildingsSelectedSetsTheirRallyPoint)
{
    ZVClickUnit barracks = Unit(30, 1, 600, 2);
    barracks.mCommandFlags.set(5);
    scene.selection = {barracks};
    minimap->mPoint = GE2DPoint(10, 11);
    minimap->mMode = 1;
    // Modifier 1 shows up as mAppend in the message.
    minimap->mModifiers = 1;
    minimap->Execute();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtSetRallyGoal});
    const auto& rally = sent[0].As<ZVMSetRallyGoal>();
    EXPECT_EQ(rally.mX, 20.0f);
    EXPECT_EQ(rally.mY, 22.0f);
    EXPECT_EQ(rally.mTargetID, kzvNoUnit);
    EXPECT_EQ(rally.mAppend, 1u);

    // Soldiers move there, facing away from their centre; off the map to
    // the closest tile.
    sent.clear();
    scene.selection = {Unit(1, 1), Unit(3, 1)};
    // (100, 5) becomes (200, 10), which hasTile turns down; closestTile then holds x at 63 and
    // leaves y at 10.
    minimap->mPoint = GE2DPoint(100, 5);
    minimap->mModifiers = 0;
    minimap->Execute();
    ASSERT_EQ(Types(), std::vector<uint8_t>{kzvmtPathTo});
    const auto& move = sent[0].As<ZVMPathTo>();
    EXPECT_EQ(move.mX, 63.0f);
    EXPECT_EQ(move.mY, 10.0f);
    EXPECT_EQ(move.mShouldFace, 1u);
    // Mode 2 does nothing.
    minimap->mMode = 2;
    minimap->Execute();
    // The list was not cleared, so the one message is still the move from before.
    EXPECT_EQ(sent.size(), 1u);
}

} // namespace
