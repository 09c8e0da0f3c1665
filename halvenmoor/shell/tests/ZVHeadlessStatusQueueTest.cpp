// A headless game on the built data: what the status box learns of a
// selected unit's improvement queue. A finished building of the local
// player shows the queue, with the improvement its owner's copy of the
// class holds; other units, another player's and an unfinished or fallen
// building show none.
#include <gtest/gtest.h>

#include "halvenmoor/shell/tests/HeadlessSampleGame.h"

#include <memory>
#include <vector>

#include "corvane/ui/UIButton.h"
#include "corvane/ui/UIForm.h"
#include "corvane/ui/UIManager.h"
#include "corvane/ui/tests/UITestSupport.h"
#include "halvenmoor/hud/ZVHUDImprovementQueue.h"
#include "halvenmoor/hud/ZVHUDServices.h"
#include "halvenmoor/hud/ZVHUDWorldViews.h"
#include "halvenmoor/hud/ZVUIFMGImprovementButtons.h"
#include "halvenmoor/hud/ZVUIFMGStatusBox.h"
#include "halvenmoor/tables/ZVButtonMedia.h"
#include "halvenmoor/players/ZVTechTree.h"
#include "halvenmoor/unitclasses/ZVUnitClassUpgrade.h"

namespace {

constexpr int32_t kVillagerClass = 2;
// A technology of the sample tree (the villager's) and one it lacks.
constexpr int32_t kKnownTechnology = 6101, kUnknownTechnology = 99999;

class HeadlessStatusQueue : public HeadlessSampleGame {
protected:
    ZVHUDStatusSubject Describe(const ZVComplexUnit& unit) const
    {
        ZVHUDStatusSubject out;
        ZVDescribeImprovementQueue(unit, mPlayer, out);
        return out;
    }
    ZVComplexUnit* Centre(ZVPlayer* owner) const
    {
        const std::vector<ZVComplexUnit*> centres = Units(owner, kTownCentreClass);
        return centres.empty() ? nullptr : centres.front();
    }
};

} // namespace

TEST_F(HeadlessStatusQueue, TheLocalPlayersBuildingShowsTheImprovementItsClassHolds)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* centre = Centre(mPlayer);
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(mPlayer->mTechTree->GetNode(kKnownTechnology), nullptr);
    ASSERT_EQ(mPlayer->mTechTree->GetNode(kUnknownTechnology), nullptr);
    ZVUnitClassUpgrade* upgrade = mPlayer->GetUnitClassUpgrade(kTownCentreClass);
    ASSERT_NE(upgrade, nullptr);

    ZVHUDStatusSubject s = Describe(*centre);
    EXPECT_TRUE(s.mQueuesImprovements);
    EXPECT_EQ(s.mQueuedImprovement, kzvNoImprovement) << "nothing held yet";
    EXPECT_FALSE(s.mQueuedImprovementKnown);

    struct Case {
        int32_t slot; // what the class's first slot holds
        int32_t shown;
        bool known;
    };
    const Case cases[] = {
        {kKnownTechnology, kKnownTechnology, true},
        {-kKnownTechnology, kKnownTechnology, true}, // read from a saved game, not applied yet
        {kUnknownTechnology, kUnknownTechnology, false},
        {kzvNoImprovement, kzvNoImprovement, false},
    };
    for (const Case& c : cases) {
        upgrade->mUpgradeSlots.at(0) = c.slot;
        s = Describe(*centre);
        EXPECT_TRUE(s.mQueuesImprovements) << c.slot;
        EXPECT_EQ(s.mQueuedImprovement, c.shown) << c.slot;
        EXPECT_EQ(s.mQueuedImprovementKnown, c.known) << c.slot;
    }
    // Only the first slot is the box's.
    upgrade->mUpgradeSlots.at(1) = kKnownTechnology;
    EXPECT_EQ(Describe(*centre).mQueuedImprovement, kzvNoImprovement);

    // The game's own way in: a medal given to the class.
    mPlayer->SetClassMedal(kTownCentreClass, 0, kKnownTechnology, centre);
    s = Describe(*centre);
    EXPECT_EQ(s.mQueuedImprovement, kKnownTechnology);
    EXPECT_TRUE(s.mQueuedImprovementKnown);
}

TEST_F(HeadlessStatusQueue, OtherUnitsAndOtherPlayersShowNoQueue)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* centre = Centre(mPlayer);
    ZVComplexUnit* enemyCentre = Centre(mEnemy);
    ASSERT_TRUE(centre != nullptr && enemyCentre != nullptr);
    mEnemy->GetUnitClassUpgrade(kTownCentreClass)->mUpgradeSlots.at(0) = kKnownTechnology;
    EXPECT_FALSE(Describe(*enemyCentre).mQueuesImprovements) << "another player's building";
    EXPECT_EQ(Describe(*enemyCentre).mQueuedImprovement, kzvNoImprovement);

    int32_t x = 0, y = 0;
    Ground(x, y);
    ZVComplexUnit* villager = Place(mPlayer, kVillagerClass, x, y);
    ASSERT_NE(villager, nullptr);
    mPlayer->GetUnitClassUpgrade(kVillagerClass)->mUpgradeSlots.at(0) = kKnownTechnology;
    EXPECT_FALSE(Describe(*villager).mQueuesImprovements) << "not a building";

    mPlayer->GetUnitClassUpgrade(kTownCentreClass)->mUpgradeSlots.at(0) = kKnownTechnology;
    centre->mConstructionComplete = 0;
    EXPECT_FALSE(Describe(*centre).mQueuesImprovements) << "still going up";
    centre->mConstructionComplete = 1;
    const auto hitPoints = centre->mHitPoints;
    centre->mHitPoints = 0;
    EXPECT_FALSE(Describe(*centre).mQueuesImprovements) << "fallen";
    centre->mHitPoints = hitPoints;
    EXPECT_TRUE(Describe(*centre).mQueuesImprovements);
    EXPECT_EQ(Describe(*centre).mQueuedImprovement, kKnownTechnology);
}

// The in-game form's box, fed as the game feeds it: the queue's indicator
// and the first improvement button show the building's improvement with
// the button picture of its technology; the second button stays hidden.
TEST_F(HeadlessStatusQueue, TheInGameBoxShowsTheImprovementWithItsPicture)
{
    BeginTwoTownsApart();
    ASSERT_FALSE(HasFatalFailure());
    ZVComplexUnit* centre = Centre(mPlayer);
    ASSERT_NE(centre, nullptr);
    const ZVTechTreeNode* node = mPlayer->mTechTree->GetNode(kKnownTechnology);
    ASSERT_NE(node, nullptr);

    // The buttons' pictures, as the game on screen reads them.
    ZVButtonObjectMedia::LoadTable();
    ZVPlayer* local = mPlayer;
    ZVInstallHUDWorldViews({[local]() -> RTSPlayer* { return local; }, [] { return static_cast<ZVSelectedGroup*>(nullptr); }});
    ZVStatusSubjectHook() = [local](const ZVHUDStatusRequest& request, ZVHUDStatusSubject& out) {
        const auto* unit = dynamic_cast<const ZVComplexUnit*>(request.mUnit);
        if (unit == nullptr) return;
        out.mExists = out.mLive = out.mFull = true;
        ZVDescribeImprovementQueue(*unit, local, out);
    };
    uitest::Display display;
    auto manager = std::make_unique<UIManager>(&display, nullptr, 2, 32, nullptr, 0);
    auto form = std::make_unique<UIForm>(8, 1, manager.get(), 11, false);
    UIButton indicator(100, nullptr, nullptr, nullptr, GERectangle(0, 0, 61, 29), form.get(), 0, 0, 0, 0, false);
    ZVUIFMGUnitImprovementButton first(101, GERectangle(2, 1, 29, 28), form.get(), 1, nullptr);
    ZVUIFMGUnitImprovementButton second(102, GERectangle(32, 1, 59, 28), form.get(), 2, nullptr);
    ZVUIFMGStatusBox box(form.get());
    box.mQueueIndicator = &indicator;
    box.mImprovementButtons = {&first, &second};
    box.mInGameForm = true;

    mPlayer->SetClassMedal(kTownCentreClass, 0, kKnownTechnology, centre);
    box.SetUnit(centre);
    EXPECT_EQ(indicator.GetDisplayMode(), 1u);
    EXPECT_EQ(indicator.GetStringTableID(), 0u) << "the improvement's button speaks for it";
    EXPECT_EQ(first.GetDisplayMode(), 1u);
    EXPECT_EQ(first.GetImprovement(), kKnownTechnology);
    const size_t picture = node->mButtonIndex >= 0 ? size_t(node->mButtonIndex) : kzvMissingImprovementRecord;
    EXPECT_NE(first.GetButtonObject(), nullptr);
    EXPECT_EQ(first.GetButtonObject(), ZVButtonObjectMedia::Get(picture));
    EXPECT_NE(picture, kzvMissingImprovementRecord) << "the technology has a picture of its own";
    EXPECT_EQ(second.GetDisplayMode(), 0u);
    EXPECT_EQ(second.GetImprovement(), kzvNoImprovement);

    // The medal taken away: the indicator stays, with its own help.
    mPlayer->SetClassMedal(kTownCentreClass, 0, kzvNoImprovement, centre);
    box.SetUnit(centre);
    EXPECT_EQ(indicator.GetDisplayMode(), 1u);
    EXPECT_EQ(indicator.GetStringTableID(), kzvQueueIndicatorHelp);
    EXPECT_EQ(first.GetDisplayMode(), 0u);

    // The enemy's town centre, then nothing: the queue hides.
    mEnemy->SetClassMedal(kTownCentreClass, 0, kKnownTechnology, Centre(mEnemy));
    box.SetUnit(Centre(mEnemy));
    EXPECT_EQ(indicator.GetDisplayMode(), 0u);
    EXPECT_EQ(first.GetDisplayMode(), 0u);
    box.SetUnit(nullptr);
    EXPECT_EQ(indicator.GetDisplayMode(), 0u);

    first.ReleaseButtonObject();
    second.ReleaseButtonObject();
    ZVStatusSubjectHook() = nullptr;
    ZVGetHUDServices() = ZVHUDServices();
    ZVButtonObjectMedia::ClearTable();
}
