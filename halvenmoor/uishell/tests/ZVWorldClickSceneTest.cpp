// A click on units of a headless world: the scene over the world describes
// its units, and a right click of three soldiers on an enemy gives the
// attack order a peer decodes.
#include <gtest/gtest.h>

#include "halvenmoor/unitclasses/tests/CombatFixture.h"
#include "corvane/thread/TMTime.h"
#include "halvenmoor/calamities/ZVCalamityManager.h"
#include "halvenmoor/render/RTSUnitParameters.h"
#include "halvenmoor/render/RTSUnitTechnique.h"
#include "halvenmoor/render/ZVUnitRenderLists.h"
#include "halvenmoor/uishell/ZVAMouseClick.h"
#include "halvenmoor/uishell/ZVUISelectionQueries.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"
#include "halvenmoor/uishell/ZVWorldClickScene.h"
#include "halvenmoor/uishell/tests/ZVClickSceneFixture.h"
#include "halvenmoor/shell/ZVGameSession.h"
#include "halvenmoor/world/ZVWorld.h"

// Puts a ZVWorldClickScene over units built by CombatFixture, with no window and no game session,
// and checks the records the scene makes of units and the messages a click sends. The fixture
// installs the scene for the ZVUI queries and replaces its lookups with lambdas, so a test
// prepares a click by filling `selected` and `under`. An issued order is read from the recorder
// after recorder->Pass() has run. gWorld and the installed scene outlive a test, so what SetUp
// changes there TearDown puts back.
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
        // Player numbers start at 1: number 1 gives mPlayers[0], while 0 or a number past the end
        // gives null.
        scene.playerByNumber = [this](uint32_t n) -> RTSPlayer* {
            return n >= 1 && n <= mPlayers.size() ? mPlayers[n - 1].get() : nullptr;
        };
        // The list is copied at the time of the call, so a test may still change `selected` after
        // SetUp.
        scene.selection = [this] { return selected; };
        // The point is ignored: whatever tile a test clicks, the target is `under`, and a null
        // `under` stands for bare ground.
        scene.pick = [this](const GE2DPoint&, bool target, bool) { return target ? under : nullptr; };
        ZVUISetClickScene(&scene);
    }
    void TearDown() override
    {
        // Held by pointer so that it can go here; as a plain member it would live on until after
        // the base TearDown.
        recorder.reset();
        // The scene is a member of the fixture, so the installed pointer would dangle once the
        // test object is destroyed.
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
    // Make takes positions relative to the fixture's origin and a player index: (3, 4) is
    // described as tile (23, 24), and index 0 as owner 1.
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

// Most resources are simple units (a bush, a tree, a mine): a click on
// their tile finds them as well as a full unit, while they hold something.
TEST_F(WorldClick, AResourceThatIsASimpleUnitIsFoundOnItsTileWhileItHoldsSomething)
{
    ZVUnitClass* bush = MakeClass(55, 1, 10);
    bush->mIsGatherable = 1;
    ZVUnit* berries = ZVUnit::CreateSimpleUnit(bush, kOrigin + 6.0f, kOrigin + 6.0f, mPlayers[0].get());
    ASSERT_NE(berries, nullptr);
    berries->SetID(0x7000001u);
    berries->mResourceType = 2;
    berries->mResourceAmount = 150;
    ASSERT_NE(berries->GetTile(), nullptr);
    // Listed on the tile only if creation has not done so already, which avoids a second entry for
    // the same unit.
    if (!berries->GetTile()->ContainsUnit(berries)) bush->AddToTile(*berries);
    const int32_t tx = berries->GetTileX(), ty = berries->GetTileY();
    // The scene reads the world's map, so the world takes the fixture's
    // over for this test and frees it at the end (no unit of the fixture
    // stands on it).
    ASSERT_EQ(gWorld.GetMap(), nullptr);
    gWorld.SetMap(mMap.release());
    // The three answers are kept as values and checked after the cleanup, since a failing ASSERT
    // returns at once and would leave the map in gWorld. `found` therefore still holds 150 after
    // the unit's amount is set to 0.
    const std::optional<ZVClickUnit> found = scene.ResourceOnTile(tx, ty);
    const std::optional<ZVClickUnit> beside = scene.ResourceOnTile(tx + 1, ty);
    berries->mResourceAmount = 0; // used up: nothing to gather there
    const std::optional<ZVClickUnit> usedUp = scene.ResourceOnTile(tx, ty);
    // The unit leaves its tile while the map still exists; the world gives the map up two steps
    // later.
    berries->RemoveFromWorld(0);
    berries->ReleaseReference();
    gWorld.SetMap(nullptr);
    // The unit services hold a map pointer of their own, which must not outlast the map.
    ZVGetUnitServices().mMap = nullptr;
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->mID, 0x7000001u);
    EXPECT_EQ(found->mClassID, 55u);
    EXPECT_TRUE(found->mIsGatherable);
    EXPECT_FALSE(found->mHasFullRecord);
    EXPECT_EQ(found->mResourceAmount, 150.0f);
    EXPECT_FALSE(beside.has_value());
    EXPECT_FALSE(usedUp.has_value());
}

TEST_F(WorldClick, ThreeSoldiersOnAnEnemyAttackIt)
{
    ZVUnitClass* soldier = MakeClass(20, 4);
    for (float x : {0.0f, 1.0f, 2.0f}) selected.push_back(Make(soldier, x, 0, 0));
    // Player index 1 is the other side, which makes this unit an enemy of the local player.
    under = Make(soldier, 5, 5, 1);
    ZVAMouseClick* click = new ZVAMouseClick;
    click->IssueCommand(25, 25, true, 0, false, 0, false);
    click->IssueCommand(25, 25, true, 1, false, 0, false); // dropped: one is pending
    recorder->Pass();
    // Exactly one message: the three soldiers share a single order, and the second click added
    // none.
    ASSERT_EQ(recorder->Types(), std::vector<uint8_t>{kzvmtAttackUnit});
    const auto& attack = recorder->sent[0].As<ZVMAttackUnit>();
    EXPECT_EQ(attack.mTargetID, under->GetID());
    EXPECT_EQ(attack.mQueue, 0u);
    EXPECT_EQ(attack.mSpecialAction, 0u);
    click->Dereference();
}

} // namespace

namespace {

// With no selection callback the scene asks the current session. The first assertion matters
// because a session left over from elsewhere could supply units of its own, and the click would
// then have somebody to command.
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

namespace {

// Two lists are kept apart here: the class's command items answer OffersAbility, the ability slots
// of the class values answer CanUseTechnology. 900 stands only in the first and 700 only in the
// second, so mixing them up fails a check.
TEST_F(WorldClick, MembersOfferAbilitiesOfTheirClassAndUseWhatTheirClassValuesCast)
{
    ZVUnitClass* priest = MakeClass(44, 4);
    priest->mCommandItemIds = {900};
    ZVComplexUnit* unit = Make(priest, 2, 2, 0);
    unit->mAbilityPoints = 75;
    ZVUnitClassUpgrade stats(*priest);
    stats.mAbilityIds.fill(kzvEmptyTechSlot);
    stats.mAbilityIds[0] = 700;
    // The replacement values live on this test's stack, so the unit's own pointer is kept and put
    // back at the end.
    ZVUnitClassUpgrade* ownStats = unit->GetStats();
    unit->SetStats(&stats);
    selected = {unit};
    const std::vector<ZVClickUnit> selection = scene.GetSelection();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].mCharge, 75);
    EXPECT_TRUE(scene.OffersAbility(selection[0], 900));
    EXPECT_FALSE(scene.OffersAbility(selection[0], 700));
    EXPECT_TRUE(scene.CanUseTechnology(selection[0], 700));
    EXPECT_FALSE(scene.CanUseTechnology(selection[0], 900)) << "a player without a tree lists no class";
    EXPECT_EQ(ZVUIFindSelectedUnitForAbility(900)->mID, unit->GetID());
    ZVCalamityClass calamity;
    calamity.mType = 36;
    // The cost equals the unit's 75 points, which pins the limit: 75 is enough, and 74 further
    // down finds no caster.
    calamity.mCost = 75;
    ZVCalamityManager::GetSingleton().SetCalamityClass(calamity);
    EXPECT_EQ(ZVUIFindSelectedCaster(36, 700)->mID, unit->GetID());
    unit->mAbilityPoints = 74;
    EXPECT_EQ(ZVUIFindSelectedCaster(36, 700), std::nullopt);
    // The manager is a singleton, so the class registered here would otherwise be seen by later
    // tests.
    ZVCalamityManager::GetSingleton().ClearCalamityClasses();
    unit->SetStats(ownStats);
}

} // namespace

namespace {

// The commanded enemy's picture flashes for the moment after the click,
// through the record the graphics thread makes of it; the soldiers and a
// click on the ground mark nothing.
TEST_F(WorldClick, ARightClickOnAnEnemyMakesItsRecordFlash)
{
    ZVUnitClass* soldier = MakeClass(20, 4);
    for (float x : {0.0f, 1.0f, 2.0f}) selected.push_back(Make(soldier, x, 0, 0));
    under = Make(soldier, 5, 5, 1);
    // A fixed clock makes the time stamped on the target exactly 40000, from which the frame times
    // below are counted.
    TMFixTimeForTesting(true, 40000);
    ZVAMouseClick* click = new ZVAMouseClick;
    click->IssueCommand(25, 25, true, 0, false, 0, false);
    recorder->Pass();
    ASSERT_EQ(recorder->Types(), std::vector<uint8_t>{kzvmtAttackUnit});
    EXPECT_EQ(under->mLastCommandTime.load(), 40000u);
    for (ZVComplexUnit* own : selected) EXPECT_EQ(own->mLastCommandTime.load(), 0u);
    // The flash includes its last moment: 40350 is 350 after the stamp and still lit, 40351 is
    // not.
    const struct {
        uint32_t frameTime;
        bool lit;
    } frames[] = {{40000, true}, {40350, true}, {40351, false}};
    for (const auto& f : frames) {
        RTSUnitParameters record;
        record.mFrameTime = f.frameTime;
        record.mHighlightStartTime = ZVGetCommandFlashStart(under, f.frameTime);
        EXPECT_EQ(RTSIsHighlightLit(record), f.lit) << f.frameTime;
    }
    // On the ground: a move, and nobody flashes.
    ZVComplexUnit* bystander = Make(soldier, 7, 7, 1);
    under = nullptr;
    click->IssueCommand(26, 26, true, 0, false, 0, false);
    recorder->Pass();
    EXPECT_EQ(bystander->mLastCommandTime.load(), 0u);
    // The clock is process-wide and has to run freely again for other tests.
    TMFixTimeForTesting(false);
    click->Dereference();
}

} // namespace
