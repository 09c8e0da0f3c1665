// A building's placement previews it in the world's ghost list: made when the
// placement starts, moved by the frame's copy step to the ground under the
// mouse, turned by the rotation key, placed where it stands and gone with the
// mode.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVUIPlacementPreview.h"
#include "halvenmoor/hud/tests/ZVWorldInputFixture.h"
#include "halvenmoor/unitclasses/ZVUnitClassKinds.h"
#include "halvenmoor/unitclasses/ZVUnitClassTable.h"
#include "halvenmoor/unitclasses/tests/UnitClassFixture.h"
#include "halvenmoor/units/ZVGhostUnit.h"
#include "halvenmoor/units/ZVUnit.h"
#include "halvenmoor/units/tests/TestUnits.h"
#include "halvenmoor/world/ZVMap.h"

using namespace worldinput;

namespace {

constexpr float kPi = 3.14159265f;
// Technologies 40 and 41 place classes 300 (3 x 3) and 301 (2 x 2).
constexpr uint32_t kThreeByThree = 40, kTwoByTwo = 41;
// The tile the placement test refuses (-1: none).
int32_t gRefusedX = -1;

// The in-game placement mode reads the previews, as the game's scene does.
class PreviewTargets : public ZVTargetingScene {
public:
    bool PickGroundPoint(const GE2DPoint&, ZVGroundPoint&) const override { return false; }
    bool OffersCommand(const ZVClickUnit&, uint32_t) const override { return false; }
    ZVPendingPlacement GetPendingPlacement() const override { return ZVGetPlacementPreview(); }
    void DeletePendingObjects() const override { ZVClearPlacementPreview(); }
};

class PlacementPreview : public WorldInputFixture {
protected:
    void SetUp() override
    {
        WorldInputFixture::SetUp();
        mMap = std::make_unique<ZVMap>(32, 32, 2, 0);
        ZVGetUnitServices().mMap = mMap.get();
        mPlayer = std::make_unique<TestPlayer>(UWideString("p"), 1);
        MakeClass(300, 3);
        MakeClass(301, 2);
        ZVPlacementPreviewWorld& world = ZVGetPlacementPreviewWorld();
        world.ghosts = &ghosts;
        world.placedClass = [this](uint32_t technology, int32_t& classID, RTSPlayer*& player) {
            if (technology != kThreeByThree && technology != kTwoByTwo) return false;
            classID = technology == kThreeByThree ? 300 : 301;
            player = mPlayer.get();
            return true;
        };
        world.define4Class = [](int32_t classID) { return classID == 301; };
        ZVGhostUnit::SetTileTest([](const RTSPlayer*, const ZVUnitClass&, int32_t x, int32_t) { return x != gRefusedX; });
        auto& hooks = form->GetHooks();
        hooks.buildTest = [](uint32_t, uint32_t) { return 0u; };
        hooks.createGhost = [](uint32_t technology) { ZVCreatePlacementPreview(technology); };
        hooks.ghostsFollowMouse = ZVMovePlacementPreview;
        ZVSetTargetingScene(&targets);
        ZVGetHUDServices().sendMessage = [](ZVMessage* m) { ZVUISendToAll(m); };
        scene.selection = {ZVClickUnit{}};
        scene.selection[0].mID = 7;
        scene.selection[0].mOwner = 1;
    }
    void TearDown() override
    {
        ZVSetTargetingScene(nullptr);
        ZVResetHUDServices();
        ZVGetPlacementPreviewWorld() = ZVPlacementPreviewWorld();
        ZVGhostUnit::SetTileTest(nullptr);
        gRefusedX = -1;
        ghosts.Clear();
        for (int32_t id : mIds) {
            gUnitClassTable[size_t(id)]->Dereference();
            gUnitClassTable[size_t(id)] = nullptr;
        }
        gUnitClassIds.clear();
        ZVGetUnitServices() = ZVUnitServices();
        WorldInputFixture::TearDown();
    }
    void MakeClass(int32_t id, int32_t side)
    {
        ZVUnitClass* c = ZVCreateUnitClass(MakeClassRecord(id, 2, "Preview" + std::to_string(id)), mSources);
        c->mTileSize = side;
        c->mClassFlags.Resize(kzvClassFlagCount, false);
        ZVRegisterUnitClass(c);
        c->Dereference();
        mIds.push_back(id);
    }
    // The screen point over the ground point (dx, dy) from the middle of the
    // map, where every tile around exists (the ground is the point / 10).
    GE2DPoint At(float dx, float dy) const
    {
        const float c = float(mMap->GetWidth() / 2);
        return GE2DPoint((c + dx) * 10.0f, (c + dy) * 10.0f);
    }
    int32_t Middle() const { return int32_t(mMap->GetWidth() / 2); }
    // The frame's copy step with the mouse at p.
    void Copy(GE2DPoint p)
    {
        form->GetHooks().rasterizerMouse = [p] { return p; };
        form->CopyData();
    }
    void ClickLeft(GE2DPoint p)
    {
        Press(Left(), p);
        Release(Left(), p);
        Pass();
    }
    // The lead preview's tile and heading.
    struct Lead {
        int32_t x = -1, y = -1;
        float heading = 0;
        bool valid = false;
    };
    Lead LeadGhost() const
    {
        Lead lead;
        bool first = true;
        ghosts.ForEach([&](const ZVGhostUnit& g) {
            if (!first) return;
            first = false;
            lead = {g.GetTileX(), g.GetTileY(), g.GetHeading(), g.IsValid()};
        });
        return lead;
    }

    ZVGhostList ghosts;
    PreviewTargets targets;
    FixtureSources mSources;
    std::unique_ptr<ZVMap> mMap;
    std::unique_ptr<TestPlayer> mPlayer;
    std::vector<int32_t> mIds;
};

TEST_F(PlacementPreview, TheBuildingIsPlacedWhereItsPreviewStands)
{
    struct Case {
        uint32_t technology;
        float dx, dy;
        int32_t tileX, tileY; // from the middle: odd sides round, even ones take the ceiling
    };
    const Case cases[] = {
        {kThreeByThree, 0.2f, -0.8f, 0, -1},
        {kTwoByTwo, 0.2f, -0.8f, 1, 0},
        {kThreeByThree, -0.5f, 0.5f, 0, 1},
        {kTwoByTwo, -1.0f, 2.0f, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.technology << " " << c.dx << " " << c.dy);
        sent.clear();
        const GE2DPoint mouse = At(c.dx, c.dy);
        form->BeginBuildingPlacement(7, int32_t(c.technology));
        ASSERT_EQ(form->GetMode(), kzvModePlaceBuilding);
        ASSERT_EQ(ghosts.GetCount(), 1u);
        // Nothing stands on the ground before the first frame: a click waits.
        EXPECT_FALSE(ZVGetPlacementPreview().mPending);
        Copy(mouse);
        const Lead lead = LeadGhost();
        EXPECT_EQ(lead.x, Middle() + c.tileX);
        EXPECT_EQ(lead.y, Middle() + c.tileY);
        EXPECT_TRUE(lead.valid);
        ClickLeft(mouse);
        ASSERT_EQ(sent.size(), 1u);
        const auto& m = sent[0].As<ZVMBuildUnit>();
        EXPECT_EQ(m.mNodeID, c.technology);
        EXPECT_FLOAT_EQ(m.mX, float(Middle() + c.tileX));
        EXPECT_FLOAT_EQ(m.mY, float(Middle() + c.tileY));
        EXPECT_NEAR(m.mYaw, 0.0f, 1e-6f);
        EXPECT_EQ(form->GetMode(), 0);
        EXPECT_EQ(ghosts.GetCount(), 0u);
    }
}

TEST_F(PlacementPreview, ARefusedOrOffGroundSiteWaitsAndTheModesEndEmptiesTheList)
{
    form->BeginBuildingPlacement(7, int32_t(kThreeByThree));
    // Off the ground the preview stays, but a click places nothing.
    Copy(At(0, 0));
    Copy({-5, 160});
    EXPECT_EQ(LeadGhost().x, Middle());
    ClickLeft({-5, 160});
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), kzvModePlaceBuilding);
    // A refused tile under the footprint: the preview shows it, the click waits.
    gRefusedX = Middle() + 1;
    Copy(At(0, 0));
    EXPECT_FALSE(LeadGhost().valid);
    EXPECT_TRUE(ZVGetPlacementPreview().mWaiting);
    ClickLeft(At(0, 0));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(form->GetMode(), kzvModePlaceBuilding);
    // Moved clear of it, a click places.
    Copy(At(-2, 0));
    EXPECT_TRUE(LeadGhost().valid);
    EXPECT_FALSE(ZVGetPlacementPreview().mWaiting);
    ClickLeft(At(-2, 0));
    EXPECT_EQ(sent.size(), 1u);
    // A second building's placement replaces the preview; leaving the mode
    // (as the cancel key does) takes it away.
    EXPECT_EQ(ghosts.GetCount(), 0u);
    form->BeginBuildingPlacement(7, int32_t(kThreeByThree));
    form->BeginBuildingPlacement(7, int32_t(kTwoByTwo));
    EXPECT_EQ(ghosts.GetCount(), 1u);
    form->SetMode(0);
    EXPECT_EQ(ghosts.GetCount(), 0u);
    // A technology that places no class shows nothing.
    form->BeginBuildingPlacement(7, 99);
    EXPECT_EQ(ghosts.GetCount(), 0u);
}

TEST_F(PlacementPreview, TheRotationKeyTurnsThePreviewAndTheBuildingFacesItsWay)
{
    form->BeginBuildingPlacement(7, int32_t(kThreeByThree));
    Copy(At(0, 0));
    ZVUIEMGToggleGhostUnitRotations turn;
    turn.ProcessEvent(form.get(), nullptr);
    EXPECT_NEAR(LeadGhost().heading, kPi / 2, 1e-6f);
    // Shift keeps the placement going with the turned preview; the define-4
    // building ends it even so.
    HoldKey(225, true);
    ClickLeft(At(0, 0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NEAR(sent[0].As<ZVMBuildUnit>().mYaw, kPi / 2, 1e-6f);
    EXPECT_EQ(form->GetMode(), kzvModePlaceBuilding);
    EXPECT_EQ(ghosts.GetCount(), 1u);
    form->BeginBuildingPlacement(7, int32_t(kTwoByTwo));
    Copy(At(0, 0));
    sent.clear();
    ClickLeft(At(0, 0));
    HoldKey(225, false);
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(form->GetMode(), 0);
    EXPECT_EQ(ghosts.GetCount(), 0u);
}

} // namespace
