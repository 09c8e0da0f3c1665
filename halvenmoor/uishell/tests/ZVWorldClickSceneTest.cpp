// A click on units of a headless world: the scene over the world describes
// its units, and a right click of three soldiers on an enemy gives the
// attack order a peer decodes.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/world/ZVWorld.h"

extern ZVWorld gWorld;

namespace {

class WorldClick : public CombatFixture {
protected:
    void SetUp() override
    {
        CombatFixture::SetUp();
        savedLocal = gWorld.mLocalPlayer;
        gWorld.mLocalPlayer = 1;
        mPlayers[0]->SetRevealMap(true);
        scene.playerByNumber = [this](uint32_t n) -> RTSPlayer* {
            return n >= 1 && n <= mPlayers.size() ? mPlayers[n - 1].get() : nullptr;
        };
        scene.selection = [this] { return selected; };
        scene.pick = [this](const GE2DPoint&, bool target, bool) { return target ? under : nullptr; };
        ZVUISetClickScene(&scene);
    }
    void TearDown() override
    {
        recorder.reset();
        ZVUISetClickScene(nullptr);
        gWorld.mLocalPlayer = savedLocal;
        CombatFixture::TearDown();
    }
    ZVWorldClickScene scene{gWorld};
    std::unique_ptr<clicktest::MessageRecorder> recorder = std::make_unique<clicktest::MessageRecorder>();
    std::vector<ZVComplexUnit*> selected;
    ZVComplexUnit* under = nullptr;
    uint32_t savedLocal = 0;
};

TEST_F(WorldClick, UnitsAreDescribedFromTheirClassAndState)
{
    ZVUnitClass* house = MakeClass(31, 2, 500);
    ZVComplexUnit* unit = Make(house, 3, 4, 0);
    unit->mHitPoints = 120;
    const ZVClickUnit u = ZVWorldClickScene::Describe(*unit);
    EXPECT_EQ(u.mID, unit->GetID());
    EXPECT_EQ(u.mOwner, 1u);
    EXPECT_EQ(u.mClassID, 31u);
    EXPECT_EQ(u.mKind, 2u);
    EXPECT_EQ(u.mHitPoints, 120.0f);
    EXPECT_EQ(u.mMaxHitPoints, 500.0f);
    EXPECT_EQ(u.mTileX, 23);
    EXPECT_EQ(u.mTileY, 24);
    EXPECT_EQ(u.mIsBuilding, house->IsBuilding());
}

TEST_F(WorldClick, ThreeSoldiersOnAnEnemyAttackIt)
{
    ZVUnitClass* soldier = MakeClass(20, 4);
    for (float x : {0.0f, 1.0f, 2.0f}) selected.push_back(Make(soldier, x, 0, 0));
    under = Make(soldier, 5, 5, 1);
    ZVAMouseClick* click = new ZVAMouseClick;
    click->IssueCommand(25, 25, true, 0, false, 0, false);
    click->IssueCommand(25, 25, true, 1, false, 0, false); // dropped: one is pending
    recorder->Pass();
    ASSERT_EQ(recorder->Types(), std::vector<uint8_t>{kzvmtAttackUnit});
    const auto& attack = recorder->sent[0].As<ZVMAttackUnit>();
    EXPECT_EQ(attack.mTargetID, under->GetID());
    EXPECT_EQ(attack.mQueue, 0u);
    EXPECT_EQ(attack.mSpecialAction, 0u);
    click->Dereference();
}

} // namespace

namespace {

TEST_F(WorldClick, WithoutASessionNothingIsSelectedAndAClickSendsNothing)
{
    ASSERT_EQ(ZVGameSession::GetCurrent(), nullptr);
    scene.selection = nullptr; // the session's selection
    EXPECT_TRUE(scene.GetSelection().empty());
    ZVAMouseClick* click = new ZVAMouseClick;
    click->IssueCommand(25, 25, true, 0, false, 0, false);
    recorder->Pass();
    EXPECT_TRUE(recorder->sent.empty());
    click->Dereference();
}

} // namespace
